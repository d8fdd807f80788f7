/*
 * Builds two panels that split their area into a left column, a movable splitter and a right
 * column. One pairs a list of named entries with an editor: the text goes from editor to list
 * before the selection moves and from list to editor afterwards. The other pairs a tree with a
 * group showing the chosen branch's controls, which are kept in one record per branch. A new
 * choice is put to the window first, then the old controls are hidden and the new ones moved into
 * the group. Both panels share the column arrangement and the command that fits the splitter to
 * the left column.
 */
#include "framework/dialogs/bars/splitter_panels.h"

#include "framework/controls/balloon_help.h"
#include "framework/controls/editbox/editbox.h"
#include "framework/controls/row_layout.h"
#include "framework/controls/window.h"
#include "framework/core/code_page.h"
#include "framework/core/settings_archive.h"
#include "framework/drawing/interface_settings.h"
#include "framework/window/menu.h"

#include <algorithm>

namespace {

// Consulted only when m_animation is 1; with 2 the panel slides whatever the setting says.
constexpr int32_t SETTING_SLIDE_ANIMATION = 123;

// Widens the left column to what it needs: the fraction becomes min(0.5, needed / available + 0.01),
// available being the control's width less the splitter's. Nothing while the window is minimized or
// has no handle, nor when the control is no wider than its splitter.
bool splitter_fraction_fit(Control& panel, SplitterControl& splitter, int32_t needed)
{
    Window* window = panel.window_get();
    if (window == nullptr || window->is_minimized() || os::handle_value(window->handle_get()) == 0)
        return false;
    const Rect b = panel.bounds_get();
    const int32_t available = (b.right - b.left) - splitter.width_preferred_get();
    if (available <= 0)
        return false;
    // With 600 pixels available, a need of 180 gives 0.3 + 0.01 = 0.31, while a need of 400 is
    // held at 0.5. The extra hundredth leaves a little slack for the rounding to whole pixels.
    return splitter.fraction_set(std::min(0.5, double(needed) / double(available) + 0.01));
}

// Places three columns across the bounds: the left one at the splitter's fraction of the room left by
// the splitter, then the splitter, then the right one.
void columns_place(const Rect& b, SplitterControl& splitter, Control* left, Control* right, Rect* right_out)
{
    // Neighbouring columns share their edge coordinate. Bounds from 0 to 300 with a splitter of 6
    // and a fraction of 0.25 leave a room of 294: the left column runs from 0 to 73, the splitter
    // to 79 and the right column to 300.
    const int32_t width = b.right - b.left;
    // Held between 0 and the width, so that the room left for the columns cannot go negative.
    const int32_t split = std::min(width, std::max(0, splitter.width_preferred_get()));
    const int32_t room = width - split;
    const int32_t left_width = int32_t(room * splitter.fraction_get());
    // At least 1, even when the splitter takes up the whole width.
    splitter.drag_span_set(std::max(1, room));
    if (left)
        left->rect_set(Rect(b.left, b.top, b.left + left_width, b.bottom));
    splitter.rect_set(Rect(b.left + left_width, b.top, b.left + left_width + split, b.bottom));
    const Rect rest(b.left + left_width + split, b.top, b.right, b.bottom);
    if (right)
        right->rect_set(rest);
    if (right_out)
        *right_out = rest;
}

// Arranges the three columns in one row with the window's row layout (never wrapping the row, which
// would put the right column below the left one); without a window that can arrange, they are placed
// by hand.
void columns_arrange(Control& panel, SplitterControl& splitter, const ControlPosition (&columns)[3],
    uint32_t arrange_flags, Rect* right_out)
{
    const Rect b = panel.bounds_get();
    if (right_out)
        *right_out = Rect(b.right, b.top, b.right, b.bottom);
    if (Window* window = panel.window_get(); window && b.right > b.left) {
        ControlPositionList list;
        for (const ControlPosition& column : columns)
            list.add(column);
        uint32_t flags = arrange_flags | ARRANGE_NO_WRAP;
        // A hidden panel passes its state on, so that arranging the columns does not bring them
        // into view.
        if (panel.state_has(control_state::HIDDEN))
            flags |= ARRANGE_HIDE;
        // A negative result means the window could not arrange the row; control then falls through
        // to the placing by hand.
        if (window->arrange_rows(flags, list, b) >= 0) {
            if (right_out)
                *right_out = columns[2].control->bounds_get();
            return;
        }
    }
    columns_place(b, splitter, columns[0].control, columns[2].control, right_out);
}

// The list's layout flags: it always lets its row take the panel's height.
constexpr uint32_t LIST_COLUMN_FLAGS = ROW_ALWAYS_STRETCHES;

// The menu item sends the same command as a double click on the splitter, so both end up in the
// panel's command_handle.
void minimize_option_add(Menu& menu)
{
    menu.option_add(String("Minimize splitter\tDbl Clk"), COMMAND_SPLITTER_MINIMIZE, nullptr, 0);
}

void splitter_prepare(SplitterControl& splitter)
{
    splitter.vertical_set(true);
    splitter.double_click_command_set(COMMAND_SPLITTER_MINIMIZE);
}

} // namespace

// ---- ListSplitterPanel ----

ListSplitterPanel::ListSplitterPanel()
{
    type_set(CONTROL_TYPE_SPLIT_PANEL_B);
    state_set(control_state::TRANSPARENT, true);
    state_set(control_state::NOT_TAB_STOP, true);
    splitter_prepare(m_splitter);
    // The user may edit the list by default. window_attached reads these options to decide which
    // buttons the list gets.
    m_list.options_set(listbox_option::USER_ADDS | listbox_option::USER_DELETES | listbox_option::USER_RENAMES
            | listbox_option::USER_INSERTS,
        true);
    // The list and the editor take the window's keyboard focus themselves: the panel is no tab stop.
    m_list.state_set(control_state::FOCUS_ROOT, true);
    subcontrol_add(&m_list);
    subcontrol_add(&m_splitter);
}

// The parts are members of the panel, so they are taken off its list of subcontrols before they
// are destroyed. An editor that was never made is not created just to be removed.
ListSplitterPanel::~ListSplitterPanel()
{
    if (m_editor)
        subcontrol_remove(m_editor.get());
    subcontrol_remove(&m_splitter);
    subcontrol_remove(&m_list);
}

// Makes the editor on first use, so callers need no null check. An editor made after the panel
// joined its window is put on that window at once.
EditboxControl& ListSplitterPanel::editor_get()
{
    if (!m_editor) {
        m_editor = std::make_unique<EditboxControl>();
        m_editor->multi_line_set(true);
        m_editor->state_set(control_state::FOCUS_ROOT, true);
        subcontrol_add(m_editor.get());
        if (window_get())
            m_editor->window_set(window_get());
    }
    return *m_editor;
}

// The String holds the bytes of 16-bit characters when the editor is wide and narrow text
// otherwise. Whoever reads it must know which, as editor_load does by asking wide_is.
String ListSplitterPanel::editor_text_get()
{
    EditboxControl& editor = editor_get();
    if (!editor.wide_is())
        return editor.text_get();
    String wide;
    editor.text_wide_get(wide);
    return wide;
}

// Writes to the entry that is current at the time of the call, so it has to run before the
// selection moves. Without a selected entry it does nothing.
void ListSplitterPanel::editor_store()
{
    const int32_t current = m_list.current_index_get();
    if (current >= 0 && current < m_list.count_get())
        m_list.entry_alias_set(current, editor_text_get());
}

// The counterpart of editor_store. Without a selected entry the editor is emptied, and
// enable_update then disables it.
void ListSplitterPanel::editor_load()
{
    EditboxControl& editor = editor_get();
    const int32_t current = m_list.current_index_get();
    const String value
        = (current >= 0 && current < m_list.count_get()) ? m_list.entry_alias_get(current) : String();
    if (editor.wide_is())
        editor.text_set_wide(reinterpret_cast<const char16_t*>(value.data()));
    else
        editor.text_set(value.data());
    enable_update();
}

// The editor is usable only while an entry is selected, since editor_store would have nowhere to
// put text typed without one.
void ListSplitterPanel::enable_update()
{
    const bool enabled = enabled_get();
    m_list.enabled_set(enabled);
    const int32_t current = m_list.current_index_get();
    editor_get().enabled_set(enabled && current >= 0 && current < m_list.count_get());
}

// Replaces all entries; they come in the order of the table's buckets.
void ListSplitterPanel::entries_set(const NamedTextTable& table)
{
    m_list.entries_delete_all();
    for (auto* bucket = table.first_bucket(); bucket; bucket = bucket->next) {
        if (m_wide_names)
            m_list.entry_insert_wide(bucket->key, 0, bucket->value, 0);
        else
            m_list.entry_insert(bucket->key, 0, bucket->value, 0);
    }
    if (m_list.count_get() > 0)
        m_list.current_set(0, LIST_REASON_NONE);
    // Loaded explicitly after the selection, which also empties and disables the editor when the
    // table had no entries.
    editor_load();
}

void ListSplitterPanel::entries_get(NamedTextTable& table)
{
    // Without this, text typed since the last change of selection would be missing from the table.
    editor_store();
    const int32_t count = m_list.count_get();
    // About a quarter more buckets than entries: 7 entries give 10. The added one keeps the count
    // above zero for an empty list.
    table.set_bucket_count(int32_t((count + 1) * 1.25));
    for (int32_t i = 0; i < count; ++i)
        table.set(m_wide_names ? m_list.entry_text_wide_get(i) : m_list.entry_text_get(i),
            m_list.entry_alias_get(i));
}

// Call it before the panel first joins a window if the buttons are to match: they are added once,
// from the options set at that moment.
void ListSplitterPanel::list_editable_set(bool editable)
{
    m_list.options_set(listbox_option::USER_ADDS | listbox_option::USER_DELETES | listbox_option::USER_RENAMES
            | listbox_option::USER_INSERTS,
        editable);
}

bool ListSplitterPanel::entry_select(int32_t index)
{
    if (index < 0 || index >= m_list.count_get())
        return false;
    // The order matters: the editor's text belongs to the entry that is current now, and after the
    // selection moves it would be stored under the wrong one.
    editor_store();
    m_list.current_set(index, LIST_REASON_NONE);
    editor_load();
    return true;
}

// An index outside the list, such as a negative one, is turned down by entry_select.
bool ListSplitterPanel::entry_select_by_name(const String& name)
{
    return entry_select(m_wide_names ? m_list.entry_find_text(name) : m_list.entry_find(name));
}

// Stores the editor first, so that the value of the selected entry includes what was just typed.
// The index is not checked here.
String ListSplitterPanel::entry_value_get(int32_t index)
{
    editor_store();
    return m_list.entry_alias_get(index);
}

// The left column needs the width of the widest entry plus the list's padding on both sides; the
// measuring takes the window's canvas, hence no result without a window.
bool ListSplitterPanel::splitter_minimize()
{
    Window* window = window_get();
    if (window == nullptr)
        return false;
    const int32_t needed = m_list.widest_entry_get(window->measuring_canvas_get()) + m_list.padding_left_get()
        + m_list.padding_right_get();
    return splitter_fraction_fit(*this, m_splitter, needed);
}

// Settings are filed under the panel's name, so a panel without one has nothing to exchange. The
// result is that of the panel's own options; the editor's is not passed on.
bool ListSplitterPanel::options_exchange(SettingsArchive& archive)
{
    if (name_get().is_empty())
        return false;
    const bool result = Control::options_exchange(archive);
    EditboxControl& editor = editor_get();
    const String editor_name = editor.name_get();
    // The editor borrows a name made from the panel's for the exchange: a panel named "notes"
    // files the editor's settings under "notes.edit". Its own name is put back afterwards.
    editor.name_set(name_get() + ".edit");
    editor.options_exchange(archive);
    editor.name_set(editor_name);
    return result;
}

// Stores or loads the entries in a group named after the panel: a count, then a name and a value
// for each index. Text is kept in its narrow form, whatever form the list and editor use.
bool ListSplitterPanel::contents_exchange(SettingsArchive& archive)
{
    if (name_get().is_empty())
        return false;
    if (!archive.group_enter(name_get().data()))
        return false;
    const bool wide_values = editor_get().wide_is();
    // Names and values can differ in form, so each call says whether its text is wide. Wide text
    // goes through m_values_code_page; narrow text passes unchanged.
    auto to_stored = [this](const String& text, bool wide) {
        if (!wide)
            return text;
        String narrow;
        string_wide_to_multibyte(text, narrow, m_values_code_page, nullptr, 0);
        return narrow;
    };
    auto from_stored = [this](const String& text, bool wide) {
        if (!wide)
            return text;
        String converted;
        string_multibyte_to_wide(text, converted, m_values_code_page);
        return converted;
    };
    if (archive.is_storing()) {
        // The text in the editor is part of the contents and has to reach the list before the
        // entries are written.
        editor_store();
        const int32_t count = m_list.count_get();
        archive.int_write("NumEntries", count);
        for (int32_t i = 0; i < count; ++i) {
            archive.string_write(IndexedKey("N", i).data(),
                to_stored(
                    m_wide_names ? m_list.entry_text_wide_get(i) : m_list.entry_text_get(i), m_wide_names));
            archive.string_write(
                IndexedKey("V", i).data(), to_stored(m_list.entry_alias_get(i), wide_values));
        }
    } else {
        m_list.entries_delete_all();
        int32_t count = 0;
        archive.int_read("NumEntries", count);
        // The count comes from stored data, so it is bounded before it drives the loop; a negative
        // one becomes 0.
        count = std::clamp(count, 0, SettingsArchive::LOADED_COUNT_MAX);
        for (int32_t i = 0; i < count; ++i) {
            String name;
            String value;
            archive.string_read(IndexedKey("N", i).data(), name);
            archive.string_read(IndexedKey("V", i).data(), value);
            if (m_wide_names)
                m_list.entry_insert_wide(from_stored(name, true), 0, from_stored(value, wide_values), 0);
            else
                m_list.entry_insert(name, 0, from_stored(value, wide_values), 0);
        }
        if (m_list.count_get() > 0)
            m_list.current_set(0, LIST_REASON_NONE);
        editor_load();
    }
    // Both branches come through here, so each group entered is left again. Keep it that way when
    // adding an early return above.
    archive.group_leave();
    return true;
}

// Comes while the old entry is still current, so the editor's text is stored under the entry it
// belongs to.
void ListSplitterPanel::child_selection_changing(Control* child, int32_t reason)
{
    if (child == &m_list)
        editor_store();
    Control::child_selection_changing(child, reason);
}

// By now the list's current index is the new one, which is the entry the editor loads.
bool ListSplitterPanel::child_selection_changed(Control* child, int32_t reason)
{
    if (child == &m_list)
        editor_load();
    return Control::child_selection_changed(child, reason);
}

bool ListSplitterPanel::command_handle(int32_t id)
{
    if (id == COMMAND_SPLITTER_MINIMIZE) {
        splitter_minimize();
        return true;
    }
    return Control::command_handle(id);
}

// Fits the splitter again after a change of any setting, since the entries may have become wider
// or narrower.
void ListSplitterPanel::setting_changed(int32_t code, int32_t setting)
{
    Control::setting_changed(code, setting);
    splitter_minimize();
}

// Adds its item and returns false in either case, without calling the base class.
bool ListSplitterPanel::context_menu_options(Menu& menu, Point, int32_t)
{
    minimize_option_add(menu);
    return false;
}

void ListSplitterPanel::enabled_changed(bool enable)
{
    Control::enabled_changed(enable);
    enable_update();
}

void ListSplitterPanel::window_attached()
{
    Control::window_attached();
    Window* window = window_get();
    m_list.window_set(window);
    m_splitter.window_set(window);
    // Uses editor_get, so the editor exists at the latest from here on.
    editor_get().window_set(window);
    // The flag outlives a detach, so a panel that moves to another window does not get a second
    // set of buttons.
    if (!m_buttons_added) {
        m_buttons_added = true;
        const uint32_t options = m_list.options_get();
        if (options & listbox_option::USER_ADDS)
            m_list.add_button_add(0);
        if (options & listbox_option::USER_DELETES)
            m_list.delete_button_add(0);
        if (options & listbox_option::USER_RENAMES)
            m_list.rename_button_add(0);
    }
    // Brings the list and the editor, which may just have been made, into line with the panel's
    // state and the selection.
    enable_update();
}

// Tests m_editor directly rather than calling editor_get, which would make an editor just to take
// it off the window. The parts leave before the panel does.
void ListSplitterPanel::window_detached()
{
    if (m_editor)
        m_editor->window_set(nullptr);
    m_splitter.window_set(nullptr);
    m_list.window_set(nullptr);
    Control::window_detached();
}

void ListSplitterPanel::layout()
{
    // Left, splitter, right: columns_arrange relies on this order and takes the first and the last
    // as the two outer columns.
    const ControlPosition columns[3]
        = { { &m_list, m_list_no_gap ? LIST_COLUMN_FLAGS | ROW_NO_GAP_BEFORE : LIST_COLUMN_FLAGS },
              { &m_splitter, 0 }, { &editor_get(), ROW_NO_ROW_GAP | ROW_NO_GAP_BEFORE_END } };
    columns_arrange(*this, m_splitter, columns, 0, nullptr);
}

int32_t ListSplitterPanel::width_preferred_get()
{
    Window* window = window_get();
    // The least list width is given in font heights: a factor of 10 at a font height of 16 gives
    // 160 pixels. Without a window there is no font to measure by, and the list's own wish
    // decides.
    const int32_t minimum = window ? int32_t(m_min_list_width * window->control_font_height_get()) : 0;
    return std::max(m_list.width_preferred_get(), minimum);
}

// ---- TreeSplitterPanel ----

TreeSplitterPanel::TreeSplitterPanel()
{
    type_set(CONTROL_TYPE_SPLIT_PANEL);
    state_set(control_state::TRANSPARENT, true);
    state_set(control_state::NOT_TAB_STOP, true);
    splitter_prepare(m_splitter);
    m_right_group.state_set(control_state::NOT_TAB_STOP, true);
    m_left_group.state_set(control_state::NOT_TAB_STOP, true);
    subcontrol_add(&m_left_group);
    subcontrol_add(&m_splitter);
    subcontrol_add(&m_right_group);
    left_column_build();
}

TreeSplitterPanel::~TreeSplitterPanel()
{
    // The groups leave the window with their items (the shown branch's controls, the tree and the
    // borrowed parts of the left column) when they are destroyed; the hidden branches' controls leave
    // it with the panel.
    subcontrol_remove(&m_right_group);
    subcontrol_remove(&m_splitter);
    subcontrol_remove(&m_left_group);
}

// The header is borrowed, not owned. Passing null takes it out again, since the whole column is
// rebuilt.
void TreeSplitterPanel::header_set(Control* header)
{
    m_header = header;
    left_column_build();
}

void TreeSplitterPanel::second_tree_set(TreeControl* tree)
{
    m_second_tree = tree;
    left_column_build();
}

void TreeSplitterPanel::left_control_add(Control* control)
{
    if (control == nullptr)
        return;
    m_left_controls.push_back(control);
    left_column_build();
}

// Empties the group and adds everything afresh from top to bottom: the tree, the header, the
// second tree, then the further controls. Each setter can therefore change its own field and call
// this.
void TreeSplitterPanel::left_column_build()
{
    m_left_group.clear();
    const bool more = m_header || m_second_tree || !m_left_controls.empty();
    // The tree's flags depend on whether anything follows it: the tree leaves out its row gap when
    // it stands alone.
    m_left_group.item_add(&m_tree, more ? ROW_NEW : ROW_NEW | ROW_NO_ROW_GAP);
    if (m_header)
        m_left_group.item_add(m_header, ROW_NEW | ROW_NO_ROW_GAP_END);
    if (m_second_tree)
        m_left_group.item_add(m_second_tree, m_left_controls.empty() ? ROW_NEW | ROW_NO_ROW_GAP : ROW_NEW);
    for (size_t i = 0; i < m_left_controls.size(); ++i)
        m_left_group.item_add(
            m_left_controls[i], i + 1 == m_left_controls.size() ? ROW_NEW | ROW_NO_ROW_GAP : ROW_NO_ROW_GAP);
    // While the panel is not shown the layout can wait, as shown_changed builds the column again
    // when it appears.
    if (state_has(control_state::SHOWN))
        layout();
}

// Kept for layout(), in the order left, splitter, right; nothing moves until the next layout.
void TreeSplitterPanel::column_flags_set(uint32_t left, uint32_t splitter, uint32_t right)
{
    m_column_flags[0] = left;
    m_column_flags[1] = splitter;
    m_column_flags[2] = right;
}

TreeControlBranch* TreeSplitterPanel::branch_add(
    const String& name, uint32_t flags, TreeControlBranch* parent)
{
    // Can return null, in which case no record is made.
    TreeControlBranch* branch = m_tree.branch_add(name, parent, flags | 0x4000);
    if (branch)
        record(branch);
    return branch;
}

// Adds a branch and fills in its record, so that focus and help topic are known before any
// controls are added.
TreeControlBranch* TreeSplitterPanel::page_add(TreeControlBranch* parent, const String& caption,
    const String& help_topic, uint32_t flags, Control* focus)
{
    TreeControlBranch* branch = m_tree.branch_add_narrow(caption, parent, flags);
    if (branch == nullptr)
        return nullptr;
    SplitterBranchRecord& rec = record(branch);
    rec.focus = focus;
    rec.help_topic = help_topic;
    // Branches keep MARGIN_NONE unless margins are in use and a default is set; branch_show reads
    // MARGIN_NONE as 1.0.
    if (m_branch_margins && m_default_margin != MARGIN_NONE)
        std::fill(std::begin(rec.margins), std::end(rec.margins), m_default_margin);
    return branch;
}

// Finds or adds one branch for each part of a path split at backslashes and returns the deepest.
// Empty parts are skipped, so a doubled or trailing backslash adds nothing, and an empty path
// gives null.
TreeControlBranch* TreeSplitterPanel::page_path_add(const String& path)
{
    TreeControlBranch* branch = nullptr;
    const char* text = path.data();
    const int32_t length = path.length();
    int32_t start = 0;
    // At the last part end equals length, so start becomes length + 1 and the loop stops.
    while (start <= length) {
        int32_t end = start;
        while (end < length && text[end] != '\\')
            ++end;
        if (end > start) {
            String part;
            part.assign_bytes(text + start, end - start);
            TreeControlBranch* child = m_tree.child_find_or_add(branch, part);
            // Branches made for earlier parts of the path stay in the tree.
            if (child == nullptr)
                return nullptr;
            // Applies to branches found as well as to new ones: a focus remembered earlier is
            // forgotten.
            record(child).focus = nullptr;
            branch = child;
        }
        start = end + 1;
    }
    return branch;
}

// The control is recorded in either case. For the branch on show it goes straight into the right
// group; otherwise the panel holds it hidden until branch_show moves it there.
void TreeSplitterPanel::branch_control_add(TreeControlBranch* branch, Control* control, uint32_t flags)
{
    if (branch == nullptr || control == nullptr)
        return;
    record(branch).controls.emplace_back(control, flags);
    if (branch == m_current) {
        m_right_group.item_add(control, flags);
        // The new control follows the group's own state, so that it does not show while the group
        // is hidden.
        control->hidden_set(m_right_group.state_has(control_state::HIDDEN));
        m_right_group.layout();
        return;
    }
    // Kept by the panel, hidden, until its branch is shown.
    subcontrol_add(control);
    if (window_get() && control->window_get() != window_get())
        control->window_set(window_get());
    control->hidden_set(true);
}

// Goes through branch_control_add one by one, so a null control is skipped and the rest are still
// added.
void TreeSplitterPanel::branch_controls_add_list(
    TreeControlBranch* branch, const std::vector<std::pair<Control*, uint32_t>>& pairs)
{
    for (const auto& pair : pairs)
        branch_control_add(branch, pair.first, pair.second);
}

void TreeSplitterPanel::branch_controls_add(
    TreeControlBranch* branch, std::initializer_list<std::pair<Control*, uint32_t>> pairs)
{
    for (const auto& pair : pairs)
        branch_control_add(branch, pair.first, pair.second);
}

// Looks the branch up without adding anything; null means that the branch has no record.
const SplitterBranchRecord* TreeSplitterPanel::branch_record_get(const TreeControlBranch* branch) const
{
    auto found = m_records.find(branch);
    return found == m_records.end() ? nullptr : &found->second;
}

SplitterBranchRecord* TreeSplitterPanel::branch_record_get(const TreeControlBranch* branch)
{
    auto found = m_records.find(branch);
    return found == m_records.end() ? nullptr : &found->second;
}

int32_t TreeSplitterPanel::branch_control_count(const TreeControlBranch* branch) const
{
    const SplitterBranchRecord* rec = branch_record_get(branch);
    return rec ? int32_t(rec->controls.size()) : 0;
}

// Remembers the focus, hides the branch's controls and moves them from the right group back to the
// panel. A branch without a record, such as null when nothing is shown, is left alone.
void TreeSplitterPanel::branch_hide(TreeControlBranch* branch)
{
    SplitterBranchRecord* rec = branch_record_get(branch);
    if (rec == nullptr)
        return;
    Window* window = window_get();
    Control* focus = window ? window->focus_control_get() : nullptr;
    for (auto& pair : rec->controls) {
        // A recorded control may have been destroyed by its owner meanwhile, so each is checked
        // before it is used.
        if (!Control::is_valid(pair.first))
            continue;
        // The focus may sit deep inside a recorded control; the inner one is noted, so that it can
        // be given the focus again later.
        if (focus && (focus == pair.first || focus->ancestor_is(pair.first)))
            rec->focus = focus;
        pair.first->hidden_set(true);
    }
    // The group lets go of its items before the panel takes them over below.
    m_right_group.clear();
    // The panel keeps the branch's controls while they are out of view.
    for (auto& pair : rec->controls)
        if (Control::is_valid(pair.first))
            subcontrol_add(pair.first);
}

// Does the exchange itself, without asking or telling anyone; branch_switch adds the slide and the
// notices. Null leaves the right column empty.
void TreeSplitterPanel::branch_show(TreeControlBranch* branch)
{
    if (branch == m_current)
        return;
    branch_hide(m_current);
    m_current = branch;
    m_right_group.clear();
    if (branch == nullptr) {
        invalidate();
        return;
    }
    SplitterBranchRecord& rec = record(branch);
    if (m_branch_margins) {
        const auto margin = [](double value) { return value == MARGIN_NONE ? 1.0 : value; };
        m_right_group.margins_set(Margins {
            margin(rec.margins[0]), margin(rec.margins[1]), margin(rec.margins[2]), margin(rec.margins[3]) });
    }
    // Read once and given to each control, so that filling a hidden group does not bring its
    // controls into view.
    const bool hidden = m_right_group.state_has(control_state::HIDDEN);
    for (size_t i = 0; i < rec.controls.size(); ++i) {
        Control* control = rec.controls[i].first;
        if (!Control::is_valid(control))
            continue;
        // With m_last_fills the last recorded control alone gets the extra bit: the third of
        // three, at index 2. The record keeps its own flags, so the bit moves on when another
        // control is added.
        const uint32_t flags
            = rec.controls[i].second | ((m_last_fills && i + 1 == rec.controls.size()) ? 8u : 0u);
        m_right_group.item_add(control, flags);
        control->hidden_set(hidden);
    }
    m_right_group.layout();
    invalidate();
}

// Climbs to the top of the branch's line and looks for that address among the second tree's main
// branches. A branch not found there is taken to belong to the first tree.
TreeControl* TreeSplitterPanel::tree_of(const TreeControlBranch* branch)
{
    if (branch == nullptr)
        return nullptr;
    const TreeControlBranch* top = branch;
    while (top->parent)
        top = top->parent;
    if (m_second_tree)
        for (auto* bucket = m_second_tree->main_branches_get().first_bucket(); bucket; bucket = bucket->next)
            if (&bucket->value == top)
                return m_second_tree;
    return &m_tree;
}

// Both branches must be non-null, as there would be no tree to compare them in; branch_switch
// tests this before it asks.
bool TreeSplitterPanel::branch_after(const TreeControlBranch* branch, const TreeControlBranch* other) const
{
    // The cast is needed because tree_of is not const; it changes nothing in the panel.
    auto* self = const_cast<TreeSplitterPanel*>(this);
    TreeControl* tree = self->tree_of(branch);
    TreeControl* other_tree = self->tree_of(other);
    if (tree != other_tree)
        return tree == m_second_tree; // the second tree stands below the first
    return tree->shown_order_compare(branch, other) > 0;
}

bool TreeSplitterPanel::branch_change_allowed(TreeControlBranch* branch, int32_t reason, uint32_t flags)
{
    Window* window = window_get();
    if (window == nullptr)
        return true;
    // Holds the branch being asked about while the window decides, since the call itself does not
    // carry it. It is cleared again whatever the answer.
    m_pending = branch;
    const bool allowed = window->panel_page_changing(this, reason, flags);
    m_pending = nullptr;
    return allowed;
}

// The way in for changes made by the program: asks the window, moves the tree's selection, then
// switches. A call made while another change is running is refused.
bool TreeSplitterPanel::branch_change(TreeControlBranch* branch, int32_t reason, uint32_t flags)
{
    if (branch == m_current)
        return true;
    if (m_changing || !branch_change_allowed(branch, reason, flags))
        return false;
    // The tree shows the choice too; its own notices are the panel's and are not taken again.
    if (TreeControl* tree = tree_of(branch); tree && branch && tree->current_get() != branch) {
        // While the flag is set, the tree's events pass by without asking the window a second time
        // or switching. It has to be cleared before branch_switch, which returns at once when it
        // finds it set.
        m_changing = true;
        tree->branch_select(branch, tree_select::EXPAND, reason);
        m_changing = false;
    }
    branch_switch(branch, reason, flags);
    return m_current == branch;
}

// Carries out a change that has already been allowed; it does not ask the window, so callers must
// do that first.
void TreeSplitterPanel::branch_switch(TreeControlBranch* branch, int32_t reason, uint32_t flags)
{
    if (branch == m_current || m_changing)
        return;
    Window* window = window_get();
    // Clearing the other tree's selection raises events of its own, which must not start another
    // change.
    m_changing = true;
    // A choice in one tree leaves the other without a selection.
    if (TreeControl* tree = tree_of(branch)) {
        TreeControl* other = tree == &m_tree ? m_second_tree : &m_tree;
        if (other && other->current_get())
            other->selection_clear();
    }
    const bool animate
        = m_animation == 2 || (m_animation == 1 && interface_setting_bool_get(SETTING_SLIDE_ANIMATION));
    // Sliding needs something on both sides and a visible panel on a real window; showing the
    // first branch or clearing the last one is done at once.
    const bool slide = animate && !(flags & CHANGE_NO_ANIMATION) && window && window->has_handle()
        && visible_get() && m_current != nullptr && branch != nullptr;
    // The slides and the notice to the window can run code that destroys the panel. After each of
    // them the serial number is compared, and on a mismatch the method leaves without touching a
    // member, m_changing included.
    const int32_t serial = serial_get();
    if (slide) {
        // Up when the new branch comes later in the trees, down otherwise; the old branch's controls
        // leave, then the new branch's arrive, each over half the time.
        const int32_t direction = branch_after(branch, m_current) ? 1 : 3;
        m_right_group.children_slide(direction, SLIDE_MS / 2, false, nullptr);
        if (!is_same(this, serial))
            return;
        branch_show(branch);
        m_right_group.children_slide(direction, SLIDE_MS / 2, true, nullptr);
        if (!is_same(this, serial))
            return;
    } else {
        branch_show(branch);
    }
    // Cleared before the window is told, so that the window may open another branch in answer to
    // the notice.
    m_changing = false;
    if (window) {
        balloon_help_hide();
        window->panel_page_changed(this, reason, flags);
        if (!is_same(this, serial))
            return;
    }
    // Focus follows a choice made by key. The record is looked up afresh, because the window may
    // have changed the branch during the notice.
    if (reason == TREE_REASON_KEY && m_current)
        if (Control* focus = record(m_current).focus; focus && Control::is_valid(focus))
            focus->focus_request(true);
}

// Finds the branch whose record lists the control, opens it without a slide and asks for the
// focus. False if no branch has the control or the window refuses the change.
bool TreeSplitterPanel::control_make_visible(Control* control)
{
    for (auto& [branch, rec] : m_records) {
        for (auto& pair : rec.controls) {
            if (pair.first != control)
                continue;
            // The records are keyed by const pointers, while opening a branch needs a writable
            // one.
            TreeControlBranch* target = const_cast<TreeControlBranch*>(branch);
            if (!branch_change(target, TREE_REASON_PROGRAM, CHANGE_NO_ANIMATION))
                return false;
            control->focus_request(true);
            // Leaving here also matters for the loop: opening the branch can run other code, and
            // the records are not walked any further after it.
            return true;
        }
    }
    return false;
}

String TreeSplitterPanel::diagnostics_get() const
{
    String text;
    String line;
    line.assign_format("Current path: %s\r\n", m_tree.branch_path_get_narrow(m_current, 0).data());
    text.append(line);
    line.assign_format("Controls on this branch: %d\r\n", branch_control_count(m_current));
    text.append(line);
    return text;
}

// Goes by the first tree alone; a wider second tree or header does not count.
bool TreeSplitterPanel::splitter_minimize()
{
    return splitter_fraction_fit(*this, m_splitter, m_tree.total_width_get());
}

bool TreeSplitterPanel::command_handle(int32_t id)
{
    if (id == COMMAND_SPLITTER_MINIMIZE) {
        splitter_minimize();
        return true;
    }
    return Control::command_handle(id);
}

// Any setting may change the font and with it the tree's width, so the splitter is fitted again
// each time.
void TreeSplitterPanel::setting_changed(int32_t code, int32_t setting)
{
    Control::setting_changed(code, setting);
    splitter_minimize();
}

bool TreeSplitterPanel::context_menu_options(Menu& menu, Point, int32_t)
{
    minimize_option_add(menu);
    return false;
}

// The tree asks before its selection moves, and false stops it. This covers choices made in the
// tree itself; those made by the program through branch_change have been put to the window there.
bool TreeSplitterPanel::child_tree_event_query(Control* child, int32_t event, void* branch, uint32_t flags)
{
    const bool ours = child == &m_tree || (m_second_tree && child == m_second_tree);
    // The range test relies on the values from TREE_REASON_PROGRAM to TREE_REASON_MOUSE being
    // consecutive reasons for a new selection. Other events go straight to the base class.
    if (ours && !m_changing && event >= TREE_REASON_PROGRAM && event <= TREE_REASON_MOUSE) {
        if (Window* window = window_get()) {
            m_pending = static_cast<TreeControlBranch*>(branch);
            const bool allowed = window->panel_page_changing(this, event, flags);
            m_pending = nullptr;
            if (!allowed)
                return false;
        }
    }
    return Control::child_tree_event_query(child, event, branch, flags);
}

bool TreeSplitterPanel::child_tree_event(Control* child, int32_t event, void* branch, uint32_t flags)
{
    const bool ours = child == &m_tree || (m_second_tree && child == m_second_tree);
    if (ours && !m_changing && event >= TREE_REASON_PROGRAM && event <= TREE_REASON_MOUSE) {
        // The window had its say when the tree asked (child_tree_event_query).
        const int32_t serial = serial_get();
        // Takes the tree's current branch rather than the one passed with the event, so the panel
        // follows what the tree now shows.
        branch_switch(static_cast<TreeControl*>(child)->current_get(), event, 0);
        // The panel is gone, so the base class must not be called on it.
        if (!is_same(this, serial))
            return true;
    }
    return Control::child_tree_event(child, event, branch, flags);
}

void TreeSplitterPanel::window_attached()
{
    Control::window_attached();
    Window* window = window_get();
    m_left_group.window_set(window);
    m_splitter.window_set(window);
    m_right_group.window_set(window);
    // Controls of hidden branches are in neither group and have to be taken along one by one.
    // Those already on the window, as the shown branch's may be through the right group, are
    // skipped.
    for (auto& [branch, rec] : m_records)
        for (auto& pair : rec.controls)
            if (Control::is_valid(pair.first) && pair.first->window_get() != window)
                pair.first->window_set(window);
    left_column_build();
}

// The reverse of attaching: the recorded controls first, then the groups and the splitter, and the
// panel itself last.
void TreeSplitterPanel::window_detached()
{
    for (auto& [branch, rec] : m_records)
        for (auto& pair : rec.controls)
            if (Control::is_valid(pair.first))
                pair.first->window_set(nullptr);
    m_right_group.window_set(nullptr);
    m_splitter.window_set(nullptr);
    m_left_group.window_set(nullptr);
    Control::window_detached();
}

// Makes up for the layout that left_column_build leaves out while the panel is not shown.
void TreeSplitterPanel::shown_changed(bool shown)
{
    Control::shown_changed(shown);
    if (shown)
        left_column_build();
}

void TreeSplitterPanel::layout()
{
    const ControlPosition columns[3] = { { &m_left_group, m_column_flags[0] },
        { &m_splitter, m_column_flags[1] }, { &m_right_group, m_column_flags[2] } };
    columns_arrange(*this, m_splitter, columns,
        m_plain_arrange ? ARRANGE_NO_GAP_BEFORE | ARRANGE_NO_ROW_GAP : 0, nullptr);
    // Placed by hand (no window to arrange them), the groups still lay out their items.
    m_left_group.layout();
    m_right_group.layout();
    // The tree's column widens until the tree's widest item shows (up to half the panel; past that the
    // tree scrolls sideways), as after a change of its font.
    const int32_t shortfall = m_tree.total_width_get() - m_tree.tree_content_get().width();
    if (shortfall > 0 && !m_widening && m_tree.visible_get() && m_splitter.fraction_get() < 0.5) {
        // Keeps the nested layout() from widening again, so there is at most one further pass even
        // if the tree is still too narrow after it.
        m_widening = true;
        const Rect column = m_left_group.bounds_get();
        if (splitter_fraction_fit(*this, m_splitter, column.width() + shortfall))
            layout();
        m_widening = false;
    }
}

// A width set by hand wins. Otherwise it is six font heights, 96 pixels at a height of 16, or 0
// without a window to ask.
int32_t TreeSplitterPanel::width_preferred_get()
{
    if (m_preferred_width > 0)
        return m_preferred_width;
    Window* window = window_get();
    return window ? 6 * window->control_font_height_get() : 0;
}
