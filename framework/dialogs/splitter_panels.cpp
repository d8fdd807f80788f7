/*
 * Two panels that split their width between a left column and a right column with a draggable
 * splitter. ListSplitterPanel pairs a list of names with one editor: an entry's value lives in its
 * alias, and the editor is stored back before the current entry changes and loaded after it.
 * TreeSplitterPanel keeps a record of controls for its branches and shows those of the current
 * branch, stacked in the right column. Both place their columns with the same helper, and both
 * answer the minimize command by fitting the left column to its content.
 */
#include "framework/dialogs/splitter_panels.h"

#include "framework/controls/editbox/editbox.h"
#include "framework/controls/window.h"
#include "framework/core/code_page.h"
#include "framework/core/settings_archive.h"
#include "framework/window/menu.h"

#include <algorithm>

namespace {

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
    // With 150 pixels needed and 600 available the fraction is 0.25 + 0.01 = 0.26, and
    // columns_place makes the column 156 wide. The extra hundredth also makes up for the fraction
    // being cut to whole pixels there. A need of 400 is held to 0.5, which is 300 pixels.
    return splitter.fraction_set(std::min(0.5, double(needed) / double(available) + 0.01));
}

// Places three columns across the bounds: the left one at the splitter's fraction of the room left by
// the splitter, then the splitter, then the right one.
void columns_place(const Rect& b, SplitterControl& splitter, Control* left, Control* right, Rect* right_out)
{
    // A width of 606 with a 6 pixel splitter leaves a room of 600; at a fraction of 0.25 the left
    // column takes 150, the splitter 150 to 156 and the right column the rest up to 606. The
    // splitter is limited to the width, so the room cannot go negative in a very narrow panel.
    // Pixels lost to truncation fall to the right column.
    const int32_t width = b.right - b.left;
    const int32_t split = std::min(width, std::max(0, splitter.width_preferred_get()));
    const int32_t room = width - split;
    const int32_t left_width = int32_t(room * splitter.fraction_get());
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

void minimize_option_add(Menu& menu)
{
    menu.option_add(String("Minimize splitter\tDbl Clk"), COMMAND_SPLITTER_MINIMIZE, nullptr, 0);
}

// A double click on the splitter sends the same command as the menu option; the panels'
// command_handle turns it into splitter_minimize.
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
    // window_attached reads these options once to choose the list's buttons, so a call to
    // list_editable_set affects the buttons only before the panel first gets a window.
    m_list.options_set(listbox_option::USER_ADDS | listbox_option::USER_DELETES | listbox_option::USER_RENAMES |
                           listbox_option::USER_INSERTS,
                       true);
    subcontrol_add(&m_list);
    subcontrol_add(&m_splitter);
}

ListSplitterPanel::~ListSplitterPanel()
{
    if (m_editor)
        subcontrol_remove(m_editor.get());
    subcontrol_remove(&m_splitter);
    subcontrol_remove(&m_list);
}

// The editor is made on first use and can exist before the panel has a window; window_attached
// hands the window over in that case. The destructor and window_detached test m_editor directly,
// so that they do not create an editor just to let it go.
EditboxControl& ListSplitterPanel::editor_get()
{
    if (!m_editor) {
        m_editor = std::make_unique<EditboxControl>();
        m_editor->multi_line_set(true);
        subcontrol_add(m_editor.get());
        if (window_get())
            m_editor->window_set(window_get());
    }
    return *m_editor;
}

// The String holds wide characters when the editor is wide and bytes otherwise. It goes into the
// entry's alias in that form, and editor_load reads it back by the same test.
String ListSplitterPanel::editor_text_get()
{
    EditboxControl& editor = editor_get();
    if (!editor.wide_is())
        return editor.text_get();
    String wide;
    editor.text_wide_get(wide);
    return wide;
}

// Writes the editor's text into the current entry. Without a current entry there is nowhere to
// keep the text, so nothing happens.
void ListSplitterPanel::editor_store()
{
    const int32_t current = m_list.current_index_get();
    if (current >= 0 && current < m_list.count_get())
        m_list.entry_alias_set(current, editor_text_get());
}

// Without a current entry the editor is emptied, and enable_update then disables it. The cast
// relies on the alias having been stored while the editor was wide, so the editor's kind must not
// change while entries are held.
void ListSplitterPanel::editor_load()
{
    EditboxControl& editor = editor_get();
    const int32_t current = m_list.current_index_get();
    const String value = (current >= 0 && current < m_list.count_get()) ? m_list.entry_alias_get(current) : String();
    if (editor.wide_is())
        editor.text_set_wide(reinterpret_cast<const char16_t*>(value.data()));
    else
        editor.text_set(value.data());
    enable_update();
}

void ListSplitterPanel::enable_update()
{
    const bool enabled = enabled_get();
    m_list.enabled_set(enabled);
    const int32_t current = m_list.current_index_get();
    editor_get().enabled_set(enabled && current >= 0 && current < m_list.count_get());
}

// Replaces the entries and their values; whatever the old ones held is lost unless entries_get was
// called before. editor_load also runs for an empty table, which clears and disables the editor.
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
    editor_load();
}

void ListSplitterPanel::entries_get(NamedTextTable& table)
{
    // The text of the current entry may so far be only in the editor, so it is stored before the
    // aliases are read.
    editor_store();
    const int32_t count = m_list.count_get();
    // A quarter more buckets than entries plus one: 7 entries give 8 * 1.25 = 10, and an empty
    // list still asks for 1.
    table.set_bucket_count(int32_t((count + 1) * 1.25));
    for (int32_t i = 0; i < count; ++i)
        table.set(m_wide_names ? m_list.entry_text_wide_get(i) : m_list.entry_text_get(i), m_list.entry_alias_get(i));
}

void ListSplitterPanel::list_editable_set(bool editable)
{
    m_list.options_set(listbox_option::USER_ADDS | listbox_option::USER_DELETES | listbox_option::USER_RENAMES |
                           listbox_option::USER_INSERTS,
                       editable);
}

bool ListSplitterPanel::entry_select(int32_t index)
{
    if (index < 0 || index >= m_list.count_get())
        return false;
    // The order matters: storing after the move would write the old entry's text into the new one.
    editor_store();
    m_list.current_set(index, LIST_REASON_NONE);
    editor_load();
    return true;
}

bool ListSplitterPanel::entry_select_by_name(const String& name)
{
    return entry_select(m_wide_names ? m_list.entry_find_text(name) : m_list.entry_find(name));
}

String ListSplitterPanel::entry_value_get(int32_t index)
{
    editor_store();
    return m_list.entry_alias_get(index);
}

// The window is needed for its measuring canvas. The width asked for is the widest entry plus the
// list's padding on both sides.
bool ListSplitterPanel::splitter_minimize()
{
    Window* window = window_get();
    if (window == nullptr)
        return false;
    const int32_t needed =
        m_list.widest_entry_get(window->measuring_canvas_get()) + m_list.padding_left_get() + m_list.padding_right_get();
    return splitter_fraction_fit(*this, m_splitter, needed);
}

// The editor borrows a name made from the panel's, such as "macros.edit" for "macros", so that its
// options are kept apart from the panel's own. Its former name is put back afterwards. A panel
// without a name has nothing to file its options under and returns false.
bool ListSplitterPanel::options_exchange(SettingsArchive& archive)
{
    if (name_get().is_empty())
        return false;
    const bool result = Control::options_exchange(archive);
    EditboxControl& editor = editor_get();
    const String editor_name = editor.name_get();
    editor.name_set(name_get() + ".edit");
    editor.options_exchange(archive);
    editor.name_set(editor_name);
    return result;
}

// Keeps the entries in a group named after the panel: NumEntries, then N0 and V0, N1 and V1 and so
// on for names and values. Wide text is converted to the code page m_values_code_page for storing
// and back when loading. Names and values are converted separately, since m_wide_names decides for
// the names and the editor's kind for the values.
bool ListSplitterPanel::contents_exchange(SettingsArchive& archive)
{
    if (name_get().is_empty())
        return false;
    if (!archive.group_enter(name_get().data()))
        return false;
    const bool wide_values = editor_get().wide_is();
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
    String key;
    if (archive.is_storing()) {
        editor_store();
        const int32_t count = m_list.count_get();
        archive.int_write("NumEntries", count);
        for (int32_t i = 0; i < count; ++i) {
            key.assign_format("N%d", i);
            archive.string_write(key.data(),
                                 to_stored(m_wide_names ? m_list.entry_text_wide_get(i) : m_list.entry_text_get(i),
                                           m_wide_names));
            key.assign_format("V%d", i);
            archive.string_write(key.data(), to_stored(m_list.entry_alias_get(i), wide_values));
        }
    } else {
        m_list.entries_delete_all();
        int32_t count = 0;
        archive.int_read("NumEntries", count);
        // The count comes from stored settings, so a negative one becomes 0 and a huge one is cut
        // to LOADED_COUNT_MAX before it drives the loop.
        count = std::clamp(count, 0, SettingsArchive::LOADED_COUNT_MAX);
        for (int32_t i = 0; i < count; ++i) {
            String name;
            String value;
            key.assign_format("N%d", i);
            archive.string_read(key.data(), name);
            key.assign_format("V%d", i);
            archive.string_read(key.data(), value);
            if (m_wide_names)
                m_list.entry_insert_wide(from_stored(name, true), 0, from_stored(value, wide_values), 0);
            else
                m_list.entry_insert(name, 0, from_stored(value, wide_values), 0);
        }
        if (m_list.count_get() > 0)
            m_list.current_set(0, LIST_REASON_NONE);
        editor_load();
    }
    // Balances group_enter; both the storing and the loading branch come through here.
    archive.group_leave();
    return true;
}

// Called while the list still has the old current entry, so the editor's text goes to the entry it
// belongs to. child_selection_changed then loads the new entry.
void ListSplitterPanel::child_selection_changing(Control* child, int32_t reason)
{
    if (child == &m_list)
        editor_store();
    Control::child_selection_changing(child, reason);
}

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
    editor_get().window_set(window);
    // The panel can be detached and attached again; the flag keeps a second attachment from adding
    // the buttons twice.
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
    enable_update();
}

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
    columns_place(bounds_get(), m_splitter, &m_list, &editor_get(), nullptr);
}

// The list's own preferred width, but no less than m_min_list_width font heights: a value of 10 at
// a font height of 16 gives at least 160 pixels. Without a window there is no font height and the
// minimum is 0.
int32_t ListSplitterPanel::width_preferred_get()
{
    Window* window = window_get();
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
    subcontrol_add(&m_tree);
    subcontrol_add(&m_splitter);
}

TreeSplitterPanel::~TreeSplitterPanel()
{
    // Branch controls still alive are let go by Control's own destructor.
    subcontrol_remove(&m_splitter);
    subcontrol_remove(&m_tree);
}

TreeControlBranch* TreeSplitterPanel::branch_add(const String& name, uint32_t flags, TreeControlBranch* parent)
{
    TreeControlBranch* branch = m_tree.branch_add(name, parent, flags | 0x4000);
    if (branch)
        record(branch);
    return branch;
}

// The focus control is the one that child_tree_event gives the focus to when the branch is reached
// by key. Margins are written only when branch margins are on and a default is set; otherwise the
// record's own stay.
TreeControlBranch* TreeSplitterPanel::page_add(TreeControlBranch* parent, const String& caption,
                                               const String& help_topic, uint32_t flags, Control* focus)
{
    TreeControlBranch* branch = m_tree.branch_add_narrow(caption, parent, flags);
    if (branch == nullptr)
        return nullptr;
    SplitterBranchRecord& rec = record(branch);
    rec.focus = focus;
    rec.help_topic = help_topic;
    if (m_branch_margins && m_default_margin != MARGIN_NONE)
        std::fill(std::begin(rec.margins), std::end(rec.margins), m_default_margin);
    return branch;
}

// Walks a path such as "Edit\Fonts", finding or adding one branch per part below the branch before
// it. The first part ends at 4 and the next starts at 5; after "Fonts" start is 11, beyond the
// length of 10, and the loop ends. Empty parts are skipped, so doubled or leading backslashes add
// nothing, and an empty path returns null. If a part cannot be added, the branches made before it
// stay.
TreeControlBranch* TreeSplitterPanel::page_path_add(const String& path)
{
    TreeControlBranch* branch = nullptr;
    const char* text = path.data();
    const int32_t length = path.length();
    int32_t start = 0;
    while (start <= length) {
        int32_t end = start;
        while (end < length && text[end] != '\\')
            ++end;
        if (end > start) {
            String part;
            part.assign_bytes(text + start, end - start);
            TreeControlBranch* child = m_tree.child_find_or_add(branch, part);
            if (child == nullptr)
                return nullptr;
            record(child).focus = nullptr;
            branch = child;
        }
        start = end + 1;
    }
    return branch;
}

// Ties a control to a branch. It becomes the panel's subcontrol and gets the window at once, but
// stays hidden unless its branch is the current one. The flags are kept for layout, where 8 on the
// last control makes it fill the column. The order of the calls is the order from top to bottom.
void TreeSplitterPanel::branch_control_add(TreeControlBranch* branch, Control* control, uint32_t flags)
{
    if (branch == nullptr || control == nullptr)
        return;
    record(branch).controls.emplace_back(control, flags);
    subcontrol_add(control);
    if (window_get() && control->window_get() != window_get())
        control->window_set(window_get());
    control->hidden_set(branch != m_current);
    if (branch == m_current)
        layout();
}

void TreeSplitterPanel::branch_controls_add_list(TreeControlBranch* branch,
                                                 const std::vector<std::pair<Control*, uint32_t>>& pairs)
{
    for (const auto& pair : pairs)
        branch_control_add(branch, pair.first, pair.second);
}

void TreeSplitterPanel::branch_controls_add(TreeControlBranch* branch,
                                            std::initializer_list<std::pair<Control*, uint32_t>> pairs)
{
    for (const auto& pair : pairs)
        branch_control_add(branch, pair.first, pair.second);
}

const SplitterBranchRecord* TreeSplitterPanel::branch_record_get(const TreeControlBranch* branch) const
{
    auto found = m_records.find(branch);
    return found == m_records.end() ? nullptr : &found->second;
}

int32_t TreeSplitterPanel::branch_control_count(const TreeControlBranch* branch) const
{
    const SplitterBranchRecord* rec = branch_record_get(branch);
    return rec ? int32_t(rec->controls.size()) : 0;
}

void TreeSplitterPanel::branch_hide(TreeControlBranch* branch)
{
    auto found = m_records.find(branch);
    if (found == m_records.end())
        return;
    Window* window = window_get();
    for (auto& pair : found->second.controls) {
        if (!Control::is_valid(pair.first))
            continue;
        // The focus is noted before the control is hidden, so that coming back to this branch by
        // key returns to the control last used.
        if (window && window->focus_control_get() == pair.first)
            found->second.focus = pair.first;
        pair.first->hidden_set(true);
    }
}

// The old branch is hidden while it is still m_current, and m_current changes before layout, which
// places the controls of the new one. Null leaves the right column empty. Showing the current
// branch again returns at once, so a repeated call costs no layout.
void TreeSplitterPanel::branch_show(TreeControlBranch* branch)
{
    if (branch == m_current)
        return;
    branch_hide(m_current);
    m_current = branch;
    if (branch)
        for (auto& pair : record(branch).controls)
            if (Control::is_valid(pair.first))
                pair.first->hidden_set(false);
    layout();
    invalidate();
}

// Searches the records for the control's branch and brings that branch up. If selecting it has
// already shown it through child_tree_event, branch_show returns at once. The focus is requested
// last, when the control is no longer hidden. False means that no branch holds the control.
bool TreeSplitterPanel::control_make_visible(Control* control)
{
    for (auto& [branch, rec] : m_records) {
        for (auto& pair : rec.controls) {
            if (pair.first != control)
                continue;
            TreeControlBranch* target = const_cast<TreeControlBranch*>(branch);
            m_tree.branch_select(target, tree_select::EXPAND, TREE_REASON_PROGRAM);
            branch_show(target);
            control->focus_request(true);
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

bool TreeSplitterPanel::context_menu_options(Menu& menu, Point, int32_t)
{
    minimize_option_add(menu);
    return false;
}

bool TreeSplitterPanel::child_tree_event(Control* child, int32_t event, void* branch, uint32_t flags)
{
    // Acts on the events from TREE_REASON_PROGRAM to TREE_REASON_MOUSE, so these constants must
    // stay in one unbroken range. Of them, only a selection by key moves the focus into the
    // branch's controls.
    if (child == &m_tree && event >= TREE_REASON_PROGRAM && event <= TREE_REASON_MOUSE) {
        branch_show(m_tree.current_get());
        if (event == TREE_REASON_KEY && m_current) {
            Control* focus = record(m_current).focus;
            if (focus)
                focus->focus_request(true);
        }
    }
    return Control::child_tree_event(child, event, branch, flags);
}

void TreeSplitterPanel::window_attached()
{
    Control::window_attached();
    Window* window = window_get();
    m_tree.window_set(window);
    m_splitter.window_set(window);
    // Controls of hidden branches get the window too, so branch_show only has to unhide them.
    // Controls that no longer exist are passed over.
    for (auto& [branch, rec] : m_records)
        for (auto& pair : rec.controls)
            if (Control::is_valid(pair.first) && pair.first->window_get() != window)
                pair.first->window_set(window);
}

void TreeSplitterPanel::window_detached()
{
    for (auto& [branch, rec] : m_records)
        for (auto& pair : rec.controls)
            if (Control::is_valid(pair.first))
                pair.first->window_set(nullptr);
    m_splitter.window_set(nullptr);
    m_tree.window_set(nullptr);
    Control::window_detached();
}

// Stacks the current branch's controls from the top of the right column. In a column from 0 to
// 300, controls 40 and 60 high take 0 to 40 and 40 to 100, and a last one with flag 8 takes 100 to
// 300. Other branches are not placed here; branch_show lays them out when they become current.
void TreeSplitterPanel::layout()
{
    Rect right;
    columns_place(bounds_get(), m_splitter, &m_tree, nullptr, &right);
    if (m_current == nullptr)
        return;
    auto& controls = record(m_current).controls;
    int32_t top = right.top;
    for (size_t i = 0; i < controls.size(); ++i) {
        Control* control = controls[i].first;
        if (!Control::is_valid(control))
            continue;
        const int32_t width = right.right - right.left;
        // The last control takes the rest of the column when it asks to fill (flag 8).
        const bool fill = i + 1 == controls.size() && (controls[i].second & 8);
        const int32_t height = fill ? std::max(0, right.bottom - top) : control->height_preferred_get(width);
        // Both edges stop at the column's bottom, so a control that no longer fits is cut off or
        // gets no height instead of running out of the panel.
        control->rect_set(Rect(right.left, top, right.right, std::min(right.bottom, top + height)));
        top = std::min(right.bottom, top + height);
    }
}
