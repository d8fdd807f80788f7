// The folder tree (mount points, their folders listed on demand, mounted network shares) and the
// "Choose Directory" window.

#include "framework/dialogs/pickers/directory_picker.h"

#include "framework/controls/error_box.h"
#include "framework/desktop/message_pumps.h"
#include "framework/dialogs/windows/wait_window.h"
#include "framework/drawing/stock_images.h"
#include "framework/persistence/ini_archive.h"
#include "framework/platform/directory.h"
#include "framework/platform/file_finder.h"
#include "framework/platform/path.h"

namespace {

// Lets the user choose a folder from a tree that reads the disk or the network only when a branch
// is opened. A branch that stands for a real folder of its own keeps that path in its data; the
// path of one below it is put together by climbing to the nearest such branch and joining the
// names on the way down. Network branches are tied by pointer to their records, so those records
// must stay in place while the links exist. The window lays out and builds its controls, opens,
// selects the starting folder and then runs, with OK following the tree's selection.
constexpr double DIRECTORY_PICKER_BUTTON_SCALE = 1.175;

using folder_text::join;
using folder_text::units_of;
using folder_text::wide_of;

bool is_separator(char16_t unit)
{
    return unit == u'/' || unit == u'\\';
}

bool blank(const std::u16string& name)
{
    // An empty name never enters the loop and so counts as blank too.
    for (char16_t unit : name)
        if (unit != u' ' && unit != u'\t')
            return false;
    return true;
}

void directory_picker_position_add(ControlPositionList& list, Control* control, uint32_t flags)
{
    ControlPosition entry;
    entry.control = control;
    entry.flags = flags;
    list.add(entry);
}

DirectoryPickerStartHook g_directory_picker_start_hook = nullptr;

} // namespace

void directory_picker_start_hook_set(DirectoryPickerStartHook hook)
{
    g_directory_picker_start_hook = hook;
}

// ---- DirectoryTree ----

DirectoryTree::DirectoryTree()
{
    options_set(tree_option::FURLERS_ALWAYS | tree_option::CASE_SENSITIVE, true);
    collapsable_set(true);
    Deque<String> mount_points;
    drive_list_get_wide(mount_points, DRIVE_EXISTS);
    for (int32_t i = 0; i < mount_points.count(); ++i)
        drive_add(*mount_points.at(i));
}

TreeControlBranch* DirectoryTree::drive_add(const String& mount_point_wide)
{
    // Null answers both an empty mount point and one already in the tree, so adding a mount point
    // twice does no harm.
    if (mount_point_wide.is_empty() || child_find(mount_point_wide, nullptr))
        return nullptr;
    TreeControlBranch* branch = branch_add(mount_point_wide, nullptr, tree_add::UNIQUE);
    // Non-empty data marks the branch as the start of a path; branch_folder() stops climbing here.
    if (branch)
        branch->data = mount_point_wide;
    return branch;
}

DirectoryTree::~DirectoryTree() = default;

std::u16string DirectoryTree::branch_folder(const TreeControlBranch* branch) const
{
    std::vector<const TreeControlBranch*> below;
    // For b below a below a branch with data /mnt, the climb collects b, then a, and the loop
    // joins them in reverse to /mnt/a/b. If no branch on the way has data, as with a network
    // server, the result is empty; a null branch gives the same.
    for (const TreeControlBranch* b = branch; b; b = b->parent) {
        if (!b->data.is_empty()) {
            std::u16string folder = units_of(b->data);
            for (size_t i = below.size(); i-- > 0;)
                join(folder, units_of(below[i]->name));
            return folder;
        }
        below.push_back(b);
    }
    return std::u16string();
}

void DirectoryTree::path_get_wide(String& out) const
{
    out = wide_of(branch_folder(current_get()));
}

void DirectoryTree::path_get(String& out) const
{
    String wide;
    path_get_wide(wide);
    wide_to_path(wide, out, 0);
}

NetworkResource* DirectoryTree::record_of(const TreeControlBranch* branch) const
{
    for (const auto& link : m_record_links)
        if (link.first == branch)
            return link.second;
    return nullptr;
}

void DirectoryTree::folder_list(TreeControlBranch* branch)
{
    std::u16string pattern = branch_folder(branch);
    // A branch without a folder, such as a share that is not mounted, has nothing to list.
    if (pattern.empty())
        return;
    join(pattern, u"*.*");
    FileFinder finder;
    FileInfoW entry;
    for (bool found = finder.find_first_wide(wide_of(pattern), &entry); found;
         found = finder.find_next_wide(&entry)) {
        if (!entry.is_directory())
            continue;
        const std::u16string name = units_of(entry.name);
        // The entries for the folder itself and its parent would let the tree descend without end.
        if (name == u"." || name == u"..")
            continue;
        branch_add(entry.name, branch, tree_add::UNIQUE);
    }
}

void DirectoryTree::branch_opening(TreeControlBranch* branch)
{
    // A branch is listed once; later openings show what was found then.
    if (!branch || (branch->flags & DIRECTORY_BRANCH_LISTED) == DIRECTORY_BRANCH_LISTED)
        return;
    wnd::WaitCursor wait;
    wait.start();
    // A network branch whose record can't be found falls through to folder_list().
    NetworkResource* record = (branch->flags & DIRECTORY_BRANCH_NETWORK) ? record_of(branch) : nullptr;
    if (record) {
        if (!record->enumerated && record->children.empty()) {
            std::vector<NetworkResource> shares;
            network_resources_enumerate_wide(shares, 0, record);
            // The shares must be in their final place before network_add() runs, because it keeps
            // pointers to container records.
            record->children = std::move(shares);
            record->enumerated = true;
            network_add(record->children, branch);
        }
    } else {
        folder_list(branch);
    }
    // Set even when nothing was found, so an empty folder is not read again on each opening.
    branch->flags |= DIRECTORY_BRANCH_LISTED;
    layout_invalidate();
    if (auto_expand_get())
        expand_path(branch);
    wait.stop();
}

bool DirectoryTree::network_add(std::vector<NetworkResource>& records, TreeControlBranch* parent)
{
    bool added = false;
    // The call stands before the || so that it is made for each record, even after one was added.
    // Records are taken by reference because their addresses are kept.
    for (NetworkResource& record : records)
        added = network_record_add(record, parent) || added;
    return added;
}

bool DirectoryTree::network_record_add(NetworkResource& record, TreeControlBranch* parent)
{
    if (!record.filled && record.remote_name.is_empty())
        return false;
    std::u16string name = units_of(record.remote_name);
    if (parent) {
        // Below a server the share goes by what follows the server's name.
        const std::u16string prefix = units_of(parent->name);
        // With the parent \\server, the name \\server\share loses the prefix and then the
        // separator, leaving share. A main branch has no parent and keeps its full name.
        if (!prefix.empty() && name.compare(0, prefix.size(), prefix) == 0)
            name.erase(0, prefix.size());
        if (!name.empty() && is_separator(name[0]))
            name.erase(0, 1);
    }
    bool added = false;
    TreeControlBranch* branch = nullptr;
    if (!name.empty() && !blank(name)) {
        branch = branch_add(wide_of(name), parent, tree_add::UNIQUE);
        if (branch) {
            added = true;
            // A container gets the flag and the link that branch_opening() needs to ask for its
            // contents. A share with a local name instead gets that folder as data, so it is
            // listed like a mount point.
            if (record.is_container()) {
                branch->flags |= DIRECTORY_BRANCH_NETWORK;
                m_record_links.emplace_back(branch, &record);
            } else if (!record.local_name.is_empty()) {
                branch->data = record.local_name;
            }
        }
    }
    if (!record.children.empty()) {
        // The children are added right below, so opening the branch must not enumerate them again.
        if (branch)
            branch->flags |= DIRECTORY_BRANCH_LISTED;
        // If the record got no branch, its children go under the parent rather than being lost.
        added = network_add(record.children, branch ? branch : parent) || added;
    }
    return added;
}

bool DirectoryTree::network_search(bool report_none)
{
    WindowBase* owner = window_get();
    wait_window_open(owner, "Network", "Searching Network...", 0, stock_image_named("Network"));
    // Records and links are cleared together, since a link left behind would point to a record
    // that no longer exists.
    m_network_resources.clear();
    m_record_links.clear();
    std::vector<NetworkResource> servers;
    network_resources_enumerate_wide(servers, 0, nullptr);
    for (NetworkResource& server : servers)
        m_network_resources.push_back(std::move(server));
    // The records stay in the deque (the branches point at them), so each is added from there.
    bool added = false;
    for (NetworkResource& record : m_network_resources)
        added = network_record_add(record, nullptr) || added;
    // Closed before the error box can appear, so the two are not on screen together.
    wait_window_close();
    if (!added) {
        m_network_resources.clear();
        m_record_links.clear();
        if (report_none)
            error_box_show(owner, 0, String("Sorry, no network computers could be found."), "Network");
    }
    layout_invalidate();
    return added;
}

bool DirectoryTree::folder_select(const String& path_wide)
{
    const std::u16string path = units_of(path_wide);
    // The main branch whose folder is the longest leading part of the path.
    TreeControlBranch* node = nullptr;
    size_t used = 0;
    for (auto* b = main_branches_get().first_bucket(); b; b = b->next) {
        TreeControlBranch& root = b->value;
        std::u16string folder = units_of(root.data);
        // Branches without a folder, such as network servers, cannot start a path.
        if (folder.empty() || path.compare(0, folder.size(), folder) != 0)
            continue;
        // The match must end at a whole name: /mnt fits /mnt/x but not /mnt2/x. A folder ending in
        // a slash, such as /, already has its boundary. Equal sizes are tested first, so the index
        // stays inside the path.
        const bool boundary
            = path.size() == folder.size() || folder.back() == u'/' || path[folder.size()] == u'/';
        // With both / and /mnt in the tree, /mnt/x starts from /mnt.
        if (boundary && (!node || folder.size() > used)) {
            node = &root;
            used = folder.size();
        }
    }
    if (!node)
        return false;
    size_t start = used;
    while (start < path.size()) {
        // Skips the slash after the last name, and repeated ones, so /a//b is read as /a/b.
        while (start < path.size() && path[start] == u'/')
            ++start;
        if (start >= path.size())
            break;
        size_t end = path.find(u'/', start);
        if (end == std::u16string::npos)
            end = path.size();
        // The children are not in the tree until the branch has been listed, so this comes before
        // the lookup.
        branch_opening(node);
        TreeControlBranch* child = child_find(wide_of(path.substr(start, end - start)), node);
        // A missing folder ends the descent, and the deepest one found is selected: /home/a/b with
        // no a under home selects /home.
        if (!child)
            break;
        node = child;
        start = end;
    }
    return branch_select(node, tree_select::SAME_IS_TRUE, TREE_REASON_PROGRAM);
}

// ---- DirectoryPicker ----

DirectoryPicker::DirectoryPicker()
{
    m_ok.ok_setup();
    m_ok.default_set(true);
    m_ok.font_scale_set(DIRECTORY_PICKER_BUTTON_SCALE);
    m_cancel.cancel_setup();
    m_cancel.font_scale_set(DIRECTORY_PICKER_BUTTON_SCALE);
    m_network_button.setup("Add Network Resources", stock_image_named("Network"), COMMAND_NETWORK_SEARCH,
        "Search for network computers.");
    m_tree.name_set("Tree");
    icon_set(stock_image_named("Browse"));
    builder_get().focus_control_set(&m_tree);
}

DirectoryPicker::~DirectoryPicker()
{
    controls_release_and_close();
}

void DirectoryPicker::layout_prepare()
{
    // Called again after a network search, so the earlier rows are cleared first.
    m_row_list.clear();
    ControlPositionList list;
    directory_picker_position_add(list, &m_prompt, ROW_NEW);
    directory_picker_position_add(list, &m_tree, ROW_NEW);
    // After the search the row is skipped, which closes the gap left by the hidden button.
    directory_picker_position_add(list, &m_network_button, ROW_NEW | (m_network_searched ? ROW_SKIP : 0));
    directory_picker_position_add(list, &m_divider, ROW_NEW);
    directory_picker_position_add(list, &m_ok, ROW_COLLECT_BUTTONS | ROW_NEW);
    directory_picker_position_add(list, &m_cancel, 0);
    ControlPosition end;
    list.add(end);
    m_row_list = list;
}

void DirectoryPicker::build()
{
    DialogWindow::build();
    for (int32_t i = 0; i < m_row_list.count(); ++i) {
        Control* control = m_row_list.data()[i].control;
        // The entry that ends the list has no control, hence the null test.
        if (control && control->window_get() != this)
            control->window_set(this);
    }
    // Loads the stored state, once the controls belong to this window.
    settings_exchange(false);
    controls_enable_update();
}

// The argument is true for storing, the reverse of the colour picker's method of the same name,
// whose argument is true for loading.
void DirectoryPicker::settings_exchange(bool saving)
{
    INI_Archive archive;
    if (archive.file().is_empty() || !archive.enter_path("DirectoryPicker"))
        return;
    archive.storing_set(saving);
    state_exchange(archive, 0);
}

void DirectoryPicker::closing_done()
{
    settings_exchange(true);
    DialogWindow::closing_done();
}

bool DirectoryPicker::run(WindowBase* owner, const String& initial_path, bool wide)
{
    // Fills the row list that build() walks, so it has to come before the window is opened.
    layout_prepare();
    show_mode_set(DIALOG_SHOW_RESTORE);
    keep_values_set(true);
    if (!open(owner, "Choose Directory"))
        return false;
    String path_wide = initial_path;
    // The tree works on UTF-16 paths, so a narrow one is converted first; an empty path selects
    // nothing.
    if (!wide)
        path_to_wide(initial_path, path_wide, 0);
    if (!path_wide.is_empty())
        m_tree.folder_select(path_wide);
    controls_enable_update();
    // The run() without arguments is the modal run itself, not a repeat of this method.
    return run() == DIALOG_RESULT_OK;
}

void DirectoryPicker::before_modal()
{
    // The starting folder has been selected by now, so the hook finds the tree as the user would.
    DialogWindow::before_modal();
    if (g_directory_picker_start_hook)
        g_directory_picker_start_hook(*this);
}

void DirectoryPicker::controls_enable_update()
{
    DialogWindow::controls_enable_update();
    // OK needs a selected branch; tree_event_notify() calls this again for each event of the tree.
    m_ok.enabled_set(m_tree.current_get() != nullptr);
}

bool DirectoryPicker::command(int32_t id, os::LParam argument)
{
    if (id == COMMAND_NETWORK_SEARCH) {
        // The search is made once per picker, whether or not it finds anything; a repeated command
        // is taken as handled.
        if (m_network_searched)
            return true;
        m_tree.network_search(true);
        // Set before layout_prepare(), which reads it to leave out the button's row.
        m_network_searched = true;
        m_network_button.hidden_set(true);
        layout_prepare();
        relayout();
        return true;
    }
    return DialogWindow::command(id, argument);
}

bool DirectoryPicker::tree_event_notify(Control* control, int32_t event, void* branch, uint32_t flags)
{
    // The base class handles the event first, and its answer is returned unchanged after OK has
    // been updated.
    const bool result = DialogWindow::tree_event_notify(control, event, branch, flags);
    if (control == &m_tree)
        controls_enable_update();
    return result;
}
