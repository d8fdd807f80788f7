#pragma once
// Two composite controls with a navigation column on the left, an upright splitter in the middle and the
// selected item's content on the right:
// - ListSplitterPanel: a list of named texts; the list holds the names (each entry keeps its text in its
//   alias) and an editbox on the right shows and edits the text of the selected name.
// - TreeSplitterPanel: a tree of branches, each branch owning a list of (control, layout flags) pairs
//   that are shown on the right while the branch is current.

#include "framework/containers/hash_table.h"
#include "framework/controls/control.h"
#include "framework/controls/divider.h"
#include "framework/controls/groupbox.h"
#include "framework/controls/list/listbox.h"
#include "framework/controls/list/tree.h"

#include <algorithm>
#include <cstdint>
#include <map>
#include <memory>
#include <utility>
#include <vector>

class EditboxControl;

// The entry of both splitters' menus, run also by a double click on the splitter.
inline constexpr int32_t COMMAND_SPLITTER_MINIMIZE = 11508;

using NamedTextTable = HashTable<String, String>;

class ListSplitterPanel : public Control {
public:
    ListSplitterPanel();
    ~ListSplitterPanel() override;

    ListboxControl& list_get() { return m_list; }
    SplitterControl& splitter_get() { return m_splitter; }
    // The editor, created on first use.
    EditboxControl& editor_get();

    bool wide_names_get() const { return m_wide_names; }
    void wide_names_set(bool wide) { m_wide_names = wide; }
    int32_t values_code_page_get() const { return m_values_code_page; }
    void values_code_page_set(int32_t code_page) { m_values_code_page = code_page; }
    // The list stands against the panel's left edge without the window's gap.
    void list_no_gap_set(bool no_gap) { m_list_no_gap = no_gap; }

    // Clears the list and inserts every pair of the table in its order; entry 0 becomes current.
    void entries_set(const NamedTextTable& table);
    // Stores the editor's text into the current entry and writes every pair into the table.
    void entries_get(NamedTextTable& table);
    // Sets or clears the list's add, delete, insert and rename permissions.
    void list_editable_set(bool editable);
    // Keep the editor's text in the current entry, make the entry current and load its text.
    bool entry_select(int32_t index);
    bool entry_select_by_name(const String& name);
    // The text stored for an entry (the editor's text for the current one is stored first).
    String entry_value_get(int32_t index);
    // Widens the list to its widest entry (at most half the control); false when nothing changed.
    bool splitter_minimize();

    bool options_exchange(SettingsArchive& archive) override;
    bool contents_exchange(SettingsArchive& archive) override;
    void child_selection_changing(Control* child, int32_t reason) override;
    bool child_selection_changed(Control* child, int32_t reason) override;
    bool command_handle(int32_t id) override;
    // An interface setting changed: the list is fitted to its entries again.
    void setting_changed(int32_t code, int32_t setting) override;
    // "Minimize splitter\tDbl Clk" in the context menu of every part of the panel.
    bool context_menu_options(Menu& menu, Point point, int32_t flags) override;
    void enabled_changed(bool enable) override;
    void window_attached() override;
    void window_detached() override;
    void layout() override;
    int32_t width_preferred_get() override;

private:
    void editor_store();
    void editor_load();
    void enable_update();
    String editor_text_get();

    ListboxControl m_list;
    SplitterControl m_splitter;
    std::unique_ptr<EditboxControl> m_editor;
    double m_min_list_width = 5.0; // control-font sizes
    bool m_wide_names = false;
    int32_t m_values_code_page = 65001;
    bool m_buttons_added = false;
    bool m_list_no_gap = false;
};

struct SplitterBranchRecord {
    std::vector<std::pair<Control*, uint32_t>> controls;
    double margins[4] = { -1.7e308, -1.7e308, -1.7e308, -1.7e308 };
    Control* focus = nullptr;
    String help_topic;
};

class TreeSplitterPanel : public Control {
public:
    static constexpr double MARGIN_NONE = -1.7e308;
    // A branch change that does not slide.
    static constexpr uint32_t CHANGE_NO_ANIMATION = 0x8000;
    static constexpr int32_t SLIDE_MS = 100;

    TreeSplitterPanel();
    ~TreeSplitterPanel() override;

    TreeControl& tree_get() { return m_tree; }
    SplitterControl& splitter_get() { return m_splitter; }
    GroupboxControl& left_group_get() { return m_left_group; }
    GroupboxControl& right_group_get() { return m_right_group; }
    void branch_margins_set(bool enabled, double margin)
    {
        m_branch_margins = enabled;
        m_default_margin = margin;
    }

    // ---- The left column ----
    // A control above the second tree (borrowed; null for none).
    void header_set(Control* header);
    Control* header_get() const { return m_header; }
    // A second tree below the first (borrowed; null for none). Its branches are pages like the first
    // tree's; choosing one clears the other tree's selection.
    void second_tree_set(TreeControl* tree);
    TreeControl* second_tree_get() const { return m_second_tree; }
    // Further controls at the bottom of the left column (borrowed).
    void left_control_add(Control* control);

    // ---- Layout ----
    // The layout flags of the three columns (left, splitter, right).
    void column_flags_set(uint32_t left, uint32_t splitter, uint32_t right);
    uint32_t column_flags_get(int32_t column) const { return m_column_flags[std::clamp(column, 0, 2)]; }
    // Arranges the three columns without outer margins.
    void plain_arrange_set(bool plain) { m_plain_arrange = plain; }
    // The preferred width in pixels; 0: six control-font sizes.
    void preferred_width_set(int32_t pixels) { m_preferred_width = pixels; }
    // The last control of a shown branch takes the rest of the right column.
    void last_fills_set(bool fills) { m_last_fills = fills; }

    // 0 no slide, 1 as the framework's slide setting says, 2 always.
    void animation_set(int32_t mode) { m_animation = mode; }
    int32_t animation_get() const { return m_animation; }

    // ---- Pages ----
    // Adds a branch, always with the branch flag 0x4000.
    TreeControlBranch* branch_add(const String& name, uint32_t flags, TreeControlBranch* parent);
    // Adds a branch with a narrow caption under the parent (top level without one) and keeps its focus
    // control and help topic; null when the tree refused it.
    TreeControlBranch* page_add(TreeControlBranch* parent, const String& caption, const String& help_topic,
        uint32_t flags, Control* focus);
    TreeControlBranch* page_add(
        const String& caption, const String& help_topic, uint32_t flags, Control* focus)
    {
        return page_add(nullptr, caption, help_topic, flags, focus);
    }
    // Walks a backslash-separated path from the top level, adding what is missing; the last branch, null
    // for an empty path.
    TreeControlBranch* page_path_add(const String& path);
    // Appends a pair to the branch's controls; the control is hidden until its branch is shown.
    void branch_control_add(TreeControlBranch* branch, Control* control, uint32_t flags);
    // Appends every pair of the list in order, the last one included.
    void branch_controls_add_list(
        TreeControlBranch* branch, const std::vector<std::pair<Control*, uint32_t>>& pairs);
    void branch_controls_add(
        TreeControlBranch* branch, std::initializer_list<std::pair<Control*, uint32_t>> pairs);
    // The record of a branch (null for a branch the panel does not know).
    const SplitterBranchRecord* branch_record_get(const TreeControlBranch* branch) const;
    SplitterBranchRecord* branch_record_get(const TreeControlBranch* branch);
    int32_t branch_control_count(const TreeControlBranch* branch) const;
    TreeControlBranch* branch_current_get() const { return m_current; }
    // The branch a change is about to show, while the window is asked whether it may (else null).
    TreeControlBranch* branch_pending_get() const { return m_pending; }
    // Hides the current branch's controls and shows those of the branch in the right group.
    void branch_show(TreeControlBranch* branch);
    // Changes to the branch the way a choice in a tree does: the window may veto (false), the other
    // tree's selection is cleared, the right group slides unless flag CHANGE_NO_ANIMATION, the window
    // is told, and a change by the keyboard (reason TREE_REASON_KEY) focuses the branch's focus control.
    bool branch_change(TreeControlBranch* branch, int32_t reason, uint32_t flags);
    // Selects the branch holding the control (nested branches too) without sliding and focuses the
    // control.
    bool control_make_visible(Control* control);
    String diagnostics_get() const;
    // Widens the tree's column to the tree's width (at most half the control); false when nothing
    // changed.
    bool splitter_minimize();

    bool command_handle(int32_t id) override;
    // An interface setting changed: the tree's column is fitted to the tree again.
    void setting_changed(int32_t code, int32_t setting) override;
    bool context_menu_options(Menu& menu, Point point, int32_t flags) override;
    bool child_tree_event_query(Control* child, int32_t event, void* branch, uint32_t flags) override;
    bool child_tree_event(Control* child, int32_t event, void* branch, uint32_t flags) override;
    void window_attached() override;
    void window_detached() override;
    void shown_changed(bool shown) override;
    void layout() override;
    int32_t width_preferred_get() override;

private:
    SplitterBranchRecord& record(TreeControlBranch* branch) { return m_records[branch]; }
    void branch_hide(TreeControlBranch* branch);
    void left_column_build();
    // Asks the window whether the panel may change to the branch.
    bool branch_change_allowed(TreeControlBranch* branch, int32_t reason, uint32_t flags);
    // The change itself, once allowed.
    void branch_switch(TreeControlBranch* branch, int32_t reason, uint32_t flags);
    // Whether the branch comes after the other in the order the trees show them.
    bool branch_after(const TreeControlBranch* branch, const TreeControlBranch* other) const;
    TreeControl* tree_of(const TreeControlBranch* branch);

    TreeControl m_tree;
    GroupboxControl m_left_group;
    SplitterControl m_splitter;
    GroupboxControl m_right_group;
    Control* m_header = nullptr;
    TreeControl* m_second_tree = nullptr;
    std::vector<Control*> m_left_controls;
    std::map<const TreeControlBranch*, SplitterBranchRecord> m_records;
    TreeControlBranch* m_current = nullptr;
    TreeControlBranch* m_pending = nullptr;
    bool m_branch_margins = false;
    double m_default_margin = MARGIN_NONE;
    uint32_t m_column_flags[3] = { 0, 0, 8 };
    bool m_plain_arrange = false;
    bool m_last_fills = false;
    int32_t m_preferred_width = 0;
    int32_t m_animation = 1;
    bool m_changing = false;
    bool m_widening = false; // the layout is widening the tree's column
};
