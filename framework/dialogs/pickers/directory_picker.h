#pragma once
// The folder tree and the "Choose Directory" window around it.
//
// DirectoryTree shows the mounted file systems of the machine as its main branches (each named by its
// mount point) and, on request, the network servers whose shares are mounted here. It lists the
// subfolders of a branch only when the branch is first opened. The folder of a branch is the folder of
// the nearest branch that carries one (a mount point or a mounted share, kept in the branch's data)
// followed by the names below it, joined with '/'. A network server is no folder: its path is empty.

#include "framework/controls/divider.h"
#include "framework/controls/editbox/static_editbox.h"
#include "framework/controls/list/tree.h"
#include "framework/controls/push_button.h"
#include "framework/dialogs/builder/dialog_window.h"
#include "framework/platform/network_resource.h"

#include <deque>
#include <string>
#include <utility>
#include <vector>

inline constexpr int32_t COMMAND_NETWORK_SEARCH = 11235;

// UTF-16 folder texts as the folder windows handle them.
namespace folder_text {
inline std::u16string units_of(const String& wide)
{
    return std::u16string(wide.data_wide(), size_t(wide.length_wide()));
}
inline String wide_of(const std::u16string& units)
{
    String out;
    out.assign_wide(units.data(), int32_t(units.size()));
    return out;
}
// Appends a name to a folder with one '/' between them.
inline void join(std::u16string& folder, const std::u16string& name)
{
    if (folder.empty() || folder.back() != u'/')
        folder += u'/';
    folder += name;
}
} // namespace folder_text
// Branch flags of the folder tree: a network server (container) and a branch whose children are listed.
inline constexpr uint32_t DIRECTORY_BRANCH_NETWORK = 0x1;
inline constexpr uint32_t DIRECTORY_BRANCH_LISTED = 0x90000;

class DirectoryTree : public TreeControl {
public:
    DirectoryTree();
    ~DirectoryTree() override;

    // Adds a main branch for a mounted file system (UTF-16 mount point); null when it is there already.
    TreeControlBranch* drive_add(const String& mount_point_wide);
    // The folder of the selected branch, UTF-16 or in the narrow path form; empty without one.
    void path_get_wide(String& out) const;
    void path_get(String& out) const;
    // The folder of a branch as UTF-16 units (empty for a network server).
    std::u16string branch_folder(const TreeControlBranch* branch) const;
    // Selects the branch of a folder (UTF-16 path), listing the branches on the way; a folder that is not
    // there selects its nearest listed ancestor. False when no main branch holds the path.
    bool folder_select(const String& path_wide);
    // Looks for the mounted network servers and adds them with their shares; true when any was added.
    bool network_search(bool report_none);
    // Lists the children of a branch when it has not been listed yet (the branch-open operation).
    void branch_opening(TreeControlBranch* branch) override;

    const std::deque<NetworkResource>& network_resources_get() const { return m_network_resources; }

private:
    bool network_add(std::vector<NetworkResource>& records, TreeControlBranch* parent);
    bool network_record_add(NetworkResource& record, TreeControlBranch* parent);
    NetworkResource* record_of(const TreeControlBranch* branch) const;
    void folder_list(TreeControlBranch* branch);

    std::deque<NetworkResource> m_network_resources;
    std::vector<std::pair<const TreeControlBranch*, NetworkResource*>> m_record_links;
};

class DirectoryPicker : public DialogWindow {
public:
    DirectoryPicker();
    ~DirectoryPicker() override;

    // Opens the window for the owner, selects the initial folder (narrow path form, or UTF-16 when
    // `wide`) and runs it; true when it closed with OK.
    bool run(WindowBase* owner, const String& initial_path, bool wide = false);
    using DialogWindow::run;
    void settings_exchange(bool saving);

    StaticEditbox& prompt_get() { return m_prompt; }
    DirectoryTree& tree_get() { return m_tree; }
    ButtonControl& ok_get() { return m_ok; }
    ButtonControl& network_button_get() { return m_network_button; }
    bool network_searched_get() const { return m_network_searched; }

    void build() override;
    void before_modal() override;
    void controls_enable_update() override;
    bool command(int32_t id, os::LParam argument) override;
    bool tree_event_notify(Control* control, int32_t event, void* branch, uint32_t flags) override;
    void closing_done() override;

private:
    void layout_prepare();

    StaticEditbox m_prompt;
    DirectoryTree m_tree;
    DividerControl m_divider;
    ButtonControl m_ok;
    ButtonControl m_cancel;
    ButtonControl m_network_button;
    bool m_network_searched = false;
};

// A hook tests use: called with each picker as its modal loop is about to start (null: none).
using DirectoryPickerStartHook = void (*)(DirectoryPicker& picker);
void directory_picker_start_hook_set(DirectoryPickerStartHook hook);
