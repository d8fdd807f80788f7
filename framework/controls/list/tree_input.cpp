// The tree's input and tools: keys and type-ahead, clicks, double clicks and the slow-click rename,
// renaming in place, drag and drop of branches, the clipboard, the context menu and its commands,
// and the statistics (printing: tree_print.cpp).

#include "framework/controls/editbox/editbox.h"
#include "framework/controls/editbox/tree_branch_editor.h"
#include "framework/controls/list/tree.h"
#include "framework/controls/message_window.h"
#include "framework/controls/window.h"
#include "framework/core/code_page.h"
#include "framework/desktop/clipboard.h"
#include "framework/desktop/drag_data_object.h"
#include "framework/desktop/drop_info.h"
#include "framework/drawing/window_wrappers.h"
#include "framework/os/window/clock.h"
#include "framework/os/window/messages.h"
#include "framework/window/framework_worker.h"
#include "framework/window/keyboard.h"
#include "framework/window/message_table.h"

#include <algorithm>
#include <cmath>
#include <string>

using namespace wnd;

namespace {

// A bit in the set of tick reasons: mouse_left_click adds it and slow_rename_tick clears it. It
// must not share a bit with TICK_FADE, as both can be pending at once.
constexpr uint32_t TICK_SLOW_RENAME = 0x10;
// Milliseconds from the click on the current branch to the start of its rename. Until then a new
// press, a double click or a pointer movement can still call the rename off.
constexpr uint32_t SLOW_RENAME_MS = 1501;
constexpr uint32_t TICK_FADE = 0x2;

// Commands.
constexpr int32_t CMD_RENAME_END = 11080;
// An id put into the menu by context_menu_fill needs its own case in command_execute, because ids
// unknown there are passed on to Control::command_handle.
constexpr int32_t CMD_PARENT = 11110;
constexpr int32_t CMD_DELETE = 11153;
constexpr int32_t CMD_CHILD_NEW = 11165;
constexpr int32_t CMD_MAIN_NEW = 11167;
constexpr int32_t CMD_COLLAPSE_ALL = 11187;
constexpr int32_t CMD_EXPAND_ALL = 11189;
constexpr int32_t CMD_MOVE_UP = 11190;
constexpr int32_t CMD_MOVE_DOWN = 11192;
constexpr int32_t CMD_RENAME = 11193;
constexpr int32_t CMD_PASTE_EMPTY = 11194;
constexpr int32_t CMD_ALPHABETIZE = 11245;
constexpr int32_t CMD_ALPHABETIZE_MAIN = 11255;
constexpr int32_t CMD_COLLAPSABLE = 11273;
constexpr int32_t CMD_BRANCH_HELP = 11301;
constexpr int32_t CMD_STATISTICS = 11308;
constexpr int32_t CMD_PRINT = 11309;
constexpr int32_t CMD_SIBLING_NEW = 11352;
constexpr int32_t CMD_COLLAPSE_CHILDREN = 11396;
constexpr int32_t CMD_EXPAND_CHILDREN = 11397;
constexpr int32_t CMD_COPY_NAME = 11404;
constexpr int32_t CMD_TOGGLE = 11405;
constexpr int32_t CMD_COPY = 11429;
constexpr int32_t CMD_CUT = 11430;
constexpr int32_t CMD_PASTE = 11431;
constexpr int32_t CMD_AUTO_COLLAPSE = 11432;
constexpr int32_t CMD_AUTO_EXPAND = 11433;
constexpr int32_t CMD_AUTO_SWITCH = 11434;
constexpr int32_t CMD_DRAG_MODE = 11435;
constexpr int32_t CMD_TREE_OPTIONS = 11455;

// Folds only a to z, so 'q' becomes 'Q' while digits and signs keep their value. type_ahead uses
// it on both the typed key and the first unit of a name, which makes the match ignore case.
char ascii_upper(char16_t c)
{
    return (c >= u'a' && c <= u'z') ? char(c - u'a' + 'A') : char(c);
}

// Returns true even for a failure: the key counts as handled, and the sound is the only sign that
// nothing happened. Key handlers return its result directly, so a failed shortcut is not offered
// to anyone else.
bool error_sound(bool ok)
{
    if (!ok)
        sound_system_hand_play();
    return true;
}

} // namespace

uint32_t TreeControl::clipboard_format_get()
{
    // The format is registered on first use. Zero stands for "not registered yet", so a zero
    // result would be tried again at the next call.
    if (m_clipboard_format == 0)
        m_clipboard_format = clipboard_format_register(m_clipboard_format_name);
    return m_clipboard_format;
}

// ---- Renaming ----

bool TreeControl::rename_begin(TreeControlBranch* branch, uint8_t rename_flags)
{
    // Puts an editor over the row of the branch and returns while it is still open; the new name
    // is taken over later by rename_end. A null branch, a tree without a window or a disabled tree
    // starts nothing.
    Window* window = window_get();
    if (!branch || !window || !enabled_get())
        return false;
    // A rename already in progress is finished first, with its text accepted. If that name is
    // refused, its editor stays open and the new rename does not start.
    if (renaming_is() && !rename_end(false))
        return false;
    // rename_end works on m_current and not on a remembered branch, so the branch has to become
    // the current one before the editor opens.
    if (branch != m_current && !branch_select(branch, 0, TREE_REASON_RENAME))
        return false;
    // The row's box is needed for placing the editor, so the layout must be valid and the row
    // scrolled into view before the rectangle is computed.
    layout_make_valid(nullptr, tree_select::NO_SCROLL);
    branch_scroll_to(branch, 0, 0);
    // The editor of the previous rename is destroyed only now, long after its own handlers have
    // returned.
    m_retired_editor.reset();
    m_editor = std::make_unique<TreeBranchEditor>();
    // Bit 0x1 makes a cancelled rename delete the branch, and bit 0x2 sends branch_added_notify
    // once the name is accepted. Zero is the plain rename of an existing branch.
    m_rename_flags = rename_flags;
    // rename_end puts this horizontal position back, whatever scrolling the rename caused.
    m_saved_scroll_x = m_scroll_x;
    hot_set(nullptr);
    // The editor's rectangle is fixed below, so the scrollbars stay disabled until editor_close
    // enables them again.
    m_scrollbar_x.enabled_set(false);
    m_scrollbar_y.enabled_set(false);
    EditboxControl& editor = *m_editor;
    editor.wide_storage_set();
    subcontrol_add(&editor);
    editor.window_set(window);
    editor.font_copy(this);
    // The box is in tree coordinates and the scroll offset turns it into a position comparable
    // with m_content. The result is clipped to the content: with a top of 4, a row height of 20
    // and content starting at 10, the editor covers 10 to 23.
    const int32_t top = branch->box.top + m_scroll_offset.y;
    editor.rect_set(Rect(m_content.left, std::max(top, m_content.top), m_content.right,
        std::min(top + branch->row_height - 1, m_content.bottom)));
    editor.outline_set(m_text_colour.value());
    // The copy is made from pointer and length, which gives text_set_wide a string that surely
    // ends with a terminator.
    std::u16string units(branch->name.data_wide(), size_t(branch->name.length_wide()));
    editor.text_set_wide(units.c_str());
    editor.state_set(control_state::KEYS_TO_PARENT, true);
    editor.shown_set(true);
    editor.focus_set(true, true);
    // The window is told last, when the editor is already filled, shown and focused, so it can
    // adjust the finished editor.
    window->tree_rename_started(this, &editor);
    invalidate();
    return true;
}

// Ends the rename by dropping or accepting the text. A refused name returns false with the editor
// still open, so the user can correct it; callers such as rename_begin rely on that result.
// Without an editor there is nothing to end and the answer is true.
bool TreeControl::rename_end(bool cancel)
{
    if (!m_editor)
        return true;
    // Message boxes, window hooks and the editor's loss of focus can lead back into this method.
    // The inner call gives up here, so the outer one finishes with its editor and branch.
    if (m_rename_busy)
        return false;
    // The destructor clears the flag on each of the many return paths. A return that left it set
    // would block later renames from ending.
    struct Busy {
        bool& flag;
        explicit Busy(bool& f)
            : flag(f)
        {
            flag = true;
        }
        ~Busy() { flag = false; }
    } busy(m_rename_busy);
    // Shared by the paths that finish the rename. Focus is released while the editor is still a
    // subcontrol with a window, and only then is it detached.
    const auto editor_close = [this] {
        if (m_editor) {
            m_editor->focus_release(false);
            subcontrol_remove(m_editor.get());
            m_editor->window_set(nullptr);
            // Kept until the next rename: the editor may be ending the rename from its own handler.
            m_retired_editor = std::move(m_editor);
        }
        // Undoes the disabling done by rename_begin.
        m_scrollbar_x.enabled_set(true);
        m_scrollbar_y.enabled_set(true);
        invalidate();
    };
    // With no current branch there is nothing to name, so the editor is simply closed.
    TreeControlBranch* branch = m_current;
    if (!branch) {
        editor_close();
        return true;
    }
    // The text is read while m_editor still exists, since editor_close moves it away.
    String text = m_editor->text_get();
    String name;
    name.append_wide(text.data_wide(), text.length_wide());
    Window* window = window_get();
    // An unchanged name is treated like a cancel, so it passes no checks and sends no rename
    // events. The duplicate test further down would otherwise be run against the branch's own
    // name.
    if (cancel || name == branch->name) {
        editor_close();
        // The flags are copied and reset first, so they are already zero while branch_delete runs.
        const uint8_t flags = m_rename_flags;
        m_rename_flags = 0;
        // A cancelled rename deletes the branch when bit 0x1 is set. A branch that still has no
        // name is deleted in either case, so none is left behind as an empty row.
        if ((cancel && (flags & 0x1)) || branch->name.length_wide() == 0)
            branch_delete(branch);
        else
            branch_scroll_to(branch, 0, 0);
        m_scroll_x = m_saved_scroll_x;
        view_changed();
        return true;
    }
    // At this point the branch still has its old name and the editor is still open.
    event_ask(TREE_EVENT_RENAME, branch, 0);
    std::u16string units(name.data_wide(), size_t(name.length_wide()));
    // Each byte of m_illegal_chars is compared with the UTF-16 units of the name. The detour
    // through uint8_t matters above 127: byte 0xE9 has to match U+00E9, while a signed char would
    // be extended to 0xFFE9.
    for (int32_t i = 0; i < m_illegal_chars.length(); ++i) {
        const unsigned char ch = uint8_t(m_illegal_chars.data()[i]);
        if (units.find(char16_t(ch)) != std::u16string::npos) {
            String message;
            message.assign_format("A branch name cannot contain the character '%c' (%d).", ch, int32_t(ch));
            message_box_show("Illegal Character", message, 0, window, message_flags::ICON_WARNING);
            return false;
        }
    }
    // Only the table that holds the branch is searched, so the same name may occur under another
    // parent. The table is searched by name_key, the same key that rekey stores below.
    TreeBranchTable* table = table_of(branch);
    if (table && table->find_bucket(name_key(name))) {
        String narrow;
        // The %s in the message takes narrow text, so the name is converted to code page 1252,
        // with "?" for what that page lacks. Only the message is affected, not the name.
        string_wide_to_multibyte(name, narrow, 1252, "?", 0);
        String message;
        message.assign_format("There is already a branch named '%s'.", narrow.data());
        message_box_show("Already Exists", message, 0, window, message_flags::ICON_WARNING);
        return false;
    }
    // The window is asked after the built-in checks, so it sees only names that passed them. Its
    // true is a veto and leaves the editor open.
    if (window && window->tree_branch_renaming(branch, name))
        return false;
    // Reached only when a branch that had a name was emptied, as two empty names count as
    // unchanged above. Clearing the name deletes the branch.
    if (units.empty()) {
        editor_close();
        branch_delete(branch);
        return true;
    }
    editor_close();
    // Copied before the rekey, because tree_branch_renamed needs the old name after the branch has
    // received the new one.
    const String old_name = branch->name;
    hot_set(nullptr);
    // The rekey below returns the branch to use from then on, so members that may point to the old
    // one are cleared first. A new member that holds a branch pointer must be cleared here too.
    m_pressed = m_clicked = m_slow_rename = nullptr;
    m_current = nullptr;
    // From here on only renamed may be used, not branch. Without a table there is no key to change
    // and the branch stays where it is.
    TreeControlBranch* renamed
        = table ? table->rekey(table->bucket_of_value(branch), name_key(name)) : branch;
    if (!renamed)
        return false;
    renamed->name = name;
    layout_invalidate();
    // Set directly, so branch_select finds the branch already current; SAME_IS_TRUE is passed for
    // that case.
    m_current = renamed;
    branch_select(renamed, tree_select::SAME_IS_TRUE, TREE_REASON_RENAME);
    if (window)
        window->tree_branch_renamed(renamed, old_name);
    const uint8_t flags = m_rename_flags;
    m_rename_flags = 0;
    // A branch created with bit 0x2 is announced as added only now, when it has its final name and
    // key.
    if (flags & 0x2)
        branch_added_notify(renamed);
    m_scroll_x = m_saved_scroll_x;
    view_changed();
    return true;
}

// Takes Enter and Escape from the rename editor and leaves its other keys alone. Enter accepts the
// text and Escape cancels.
bool TreeControl::child_key_down(Control* child, int32_t key, uint32_t)
{
    if (!m_editor || child != m_editor.get())
        return false;
    if (key == KEY_ENTER || key == KEY_ESCAPE) {
        rename_end(key == KEY_ESCAPE);
        // If the name was refused the editor still exists, and focus_changed passes the focus
        // straight back to it.
        focus_set(true, true);
        return true;
    }
    return false;
}

// While a rename is open the editor must hold the keyboard, so focus given to the tree is handed
// on to it.
void TreeControl::focus_changed(bool focused)
{
    if (focused && m_editor)
        m_editor->focus_set(true, true);
    feature_buttons_update();
}

void TreeControl::hidden_changed(bool hide)
{
    Control::hidden_changed(hide);
    // Hiding cancels the rename instead of accepting it: the cancel path runs no name checks, so
    // no message box appears for a tree that is no longer visible.
    if (hide && m_editor)
        rename_end(true);
}

// ---- Keys ----

bool TreeControl::key_down(int32_t key, uint32_t modifiers)
{
    // Only the low three bits take part in the shortcut tests; anything else in modifiers is
    // ignored, so the exact comparisons below hold.
    const uint32_t mods = modifiers & 0x7;
    // During a rename no shortcut of the tree may run, since deleting or moving the branch would
    // pull it away from under the editor. Only the two keys that end the rename are handled.
    if (m_editor) {
        if (key == KEY_ENTER || key == KEY_ESCAPE) {
            rename_end(key == KEY_ESCAPE);
            focus_set(true, true);
            return true;
        }
        return false;
    }
    // Plain letters go to type_ahead, whose result is returned as it is: a letter without a match
    // makes no sound and is left for others to handle.
    if (mods == 0 && key < 128 && ((key >= 'A' && key <= 'Z') || (key >= 'a' && key <= 'z')))
        return type_ahead(char(key));
    const bool shift = mods & INPUT_SHIFT, ctrl = mods & INPUT_CTRL, alt = mods & INPUT_ALT;
    // Modifiers are deliberately not tested for these keys, because many keyboard layouts need
    // Shift to type '+'.
    if ((key == KEY_PAD_ADD || key == '+' || key == KEY_PAD_SUBTRACT || key == '-') && m_collapsable) {
        const bool expand = key == KEY_PAD_ADD || key == '+';
        // A branch that is already in the wanted state, or has no children, gives the error sound
        // instead of being toggled the wrong way.
        if (!m_current || m_current->expanded() == expand || m_current->children_count() == 0)
            return error_sound(false);
        return error_sound(expand_toggle(m_current));
    }
    if (mods == INPUT_CTRL) {
        switch (key) {
        case 'A':
            // Returning false leaves the key unhandled, so it can serve another purpose when the
            // tree does not use it.
            if (m_options & tree_option::NO_CTRL_A)
                return false;
            alphabetize_toggle(m_current);
            return true;
        case 'C':
        case 'X':
            if (!(m_options & tree_option::CLIPBOARD))
                return false;
            return error_sound(m_current && branch_copy(m_current, key == 'X'));
        case 'R':
            return error_sound(renaming_allowed(m_current) && rename_begin(m_current, 0));
        case 'S':
            // Bit 0x1 of m_flags2 switches this shortcut off; context_menu_fill tests the same bit
            // and then leaves "Ctrl+S" out of the menu text.
            if (m_flags2 & 0x1)
                return false;
            statistics_run();
            return true;
        case 'V':
            if (!(m_options & tree_option::CLIPBOARD))
                return false;
            return error_sound(clipboard_paste(0));
        default:
            break;
        }
    }
    // The modifiers are compared exactly, so this does not collide with plain Ctrl+V above.
    // TREE_INSERT_EMPTY is what the menu offers as pasting the empty branch structure.
    if (mods == (INPUT_CTRL | INPUT_SHIFT) && key == 'V' && (m_options & tree_option::CLIPBOARD))
        return error_sound(clipboard_paste(TREE_INSERT_EMPTY));
    if (key == KEY_INSERT) {
        // Insert adds a child to the current branch, or a main branch when there is none.
        // Alt+Insert passes no parent even with a current branch, and Shift+Insert adds a sibling.
        if (mods == 0)
            return error_sound(
                m_current ? branch_new(m_current, nullptr, 0) : branch_new(nullptr, nullptr, 0));
        if (mods == INPUT_ALT)
            return error_sound(branch_new(nullptr, nullptr, 0));
        if (mods == INPUT_SHIFT)
            return error_sound(sibling_new());
    }
    if (key == KEY_DELETE && mods == INPUT_ALT)
        return error_sound(current_delete_ask());
    // Navigation.
    int32_t kind = -1;
    // The keys below only choose a kind for navigate, and the numbers must agree with it.
    // Different keys share kinds: Ctrl+Page Up gives 0 like Ctrl+Home, and Alt+Page Down gives 6
    // like plain Down. Only Home and End set flags.
    uint32_t flags = 0;
    switch (key) {
    case KEY_HOME:
        kind = (shift || ctrl) ? 0 : 1;
        flags = 2;
        break;
    case KEY_END:
        kind = (shift || ctrl) ? 10 : 9;
        flags = 2;
        break;
    case KEY_PAGE_UP:
        kind = ctrl ? 0 : (alt ? 5 : 2);
        break;
    case KEY_PAGE_DOWN:
        kind = ctrl ? 10 : (alt ? 6 : 8);
        break;
    case KEY_UP:
        // Alt turns the arrow from moving the selection into moving the branch itself among its
        // siblings.
        if (alt)
            return error_sound(branch_move_up(m_current));
        kind = (shift || ctrl) ? 11 : 5;
        break;
    case KEY_DOWN:
        if (alt)
            return error_sound(branch_move_down(m_current));
        kind = (shift || ctrl) ? 12 : 6;
        break;
    case KEY_LEFT:
        // Left first collapses an open branch and navigates only when there is nothing to
        // collapse. On an open branch with children, the first press closes it and the second goes
        // on with kind 4.
        if (m_current && m_current->expanded() && m_current->children_count() > 0 && m_collapsable)
            return error_sound(expand_toggle(m_current));
        kind = 4;
        break;
    case KEY_RIGHT:
        // The counterpart of Left: a closed branch with children is opened first, and the next
        // press navigates with kind 7.
        if (m_current && !m_current->expanded() && m_current->children_count() > 0)
            return error_sound(expand_toggle(m_current));
        kind = 7;
        break;
    case KEY_ENTER:
        if (mods == 0 && m_current) {
            // Enter toggles a branch that has children in a collapsable tree; for other branches
            // it starts a rename if that is allowed. With a modifier held it is left unhandled.
            if (m_collapsable && m_current->children_count() > 0)
                return error_sound(expand_toggle(m_current));
            return error_sound(renaming_allowed(m_current) && rename_begin(m_current, 0));
        }
        return false;
    default:
        return false;
    }
    return error_sound(navigate(kind, flags, TREE_REASON_KEY));
}

// Selects the next sibling of the current branch whose name starts with the letter, wrapping round
// at the end. With siblings Ant, Bear, Bat and Cow and Bear current, 'b' selects Bat and a second
// 'b' wraps to Bear.
bool TreeControl::type_ahead(char ch)
{
    const char letter = ascii_upper(char16_t(uint8_t(ch)));
    if (letter < 'A' || letter > 'Z')
        return false;
    layout_make_valid(nullptr, tree_select::NO_SCROLL);
    const auto starts = [letter](const TreeControlBranch* b) {
        return b->name.length_wide() > 0 && ascii_upper(b->name.data_wide()[0]) == letter;
    };
    // The siblings of the current branch in shown order.
    TreeControlBranch* first = m_current;
    // Without a current branch the search starts from the first shown one, and the loop below goes
    // back to the first of its siblings.
    if (!first)
        first = m_shown_first;
    while (first && previous_sibling(first))
        first = previous_sibling(first);
    TreeControlBranch* found = nullptr;
    // First pass: from the branch after the current one to the end, so that repeating a letter
    // moves on instead of staying put.
    for (TreeControlBranch* b = m_current ? next_sibling(m_current) : first; b && !found; b = next_sibling(b))
        if (starts(b))
            found = b;
    // Second pass: from the first sibling up to the current branch, which is excluded. If the
    // current branch is the only match, nothing is found and the key stays unhandled.
    for (TreeControlBranch* b = first; b && !found && b != m_current; b = next_sibling(b))
        if (starts(b))
            found = b;
    if (!found)
        return false;
    branch_select(found, tree_select::SCROLL_OFFSPRING, TREE_REASON_KEY);
    return true;
}

// ---- Mouse ----

bool TreeControl::mouse_left_down(int32_t x, int32_t y, uint32_t)
{
    // A new press ends a pending slow rename, whichever branch it hits.
    m_slow_rename = nullptr;
    bool on_furler = false;
    // Remembered for the events that follow: mouse_left_click compares the release with it and
    // drag_start takes it as the branch to drag.
    m_pressed = branch_at_point(x, y, &on_furler);
    Window* window = window_get();
    // Only a branch that was already current can be dragged from its label, so the press that
    // first selects a branch does not begin a drag.
    if (!m_editor && m_pressed && m_pressed == m_current && (m_options & tree_option::DRAG_AND_DROP)
        && m_drag_mode != 0 && window)
        window->drag_watch(0, m_pressed->label_rect, this);
    return m_pressed != nullptr;
}

bool TreeControl::mouse_left_click(int32_t x, int32_t y, uint32_t modifiers)
{
    if (!enabled_get())
        return false;
    // Clicks with a modifier listed in m_click_modifiers are declined, which leaves them to
    // whoever else wants them.
    if (modifiers & uint32_t(m_click_modifiers) & 0x7)
        return false;
    if (m_editor) {
        // A click inside the editor belongs to the editor. A click elsewhere accepts the text, as
        // Enter would, and then goes on as a normal click.
        const Rect& r = m_editor->bounds_get();
        if (x >= r.left && x <= r.right && y >= r.top && y <= r.bottom)
            return false;
        rename_end(false);
    }
    // The strip between the control's top and the content holds no branches, so a click there only
    // takes the focus.
    if (y < m_content.top && y >= bounds_get().top) {
        focus_set(true, true);
        return true;
    }
    bool on_furler = false;
    TreeControlBranch* branch = branch_at_point(x, y, &on_furler);
    // With CLICK_KEEPS_FOCUS set, the tree takes the focus only if no other control in its window
    // has it.
    if (!(m_options & tree_option::CLICK_KEEPS_FOCUS) || !(window_get() && window_get()->focus_control_get()))
        focus_set(true, true);
    if (!branch) {
        // A click beside a label still selects the branch of that row; below the last row nothing
        // changes.
        if (TreeControlBranch* row = row_at_point(x, y))
            branch_select(row, 0, TREE_REASON_MOUSE);
        return true;
    }
    // A click on the furler toggles without selecting. Clearing m_clicked makes
    // mouse_left_double_click treat a quick second click as another single one, so rapid clicks
    // toggle each time.
    if (on_furler) {
        if (m_collapsable)
            expand_toggle(branch);
        m_clicked = nullptr;
        return true;
    }
    // The button went down on one branch and came up on another, so neither is selected.
    if (branch != m_pressed && m_pressed)
        return true;
    // Must be read before branch_select, which makes the branch current and would make each first
    // click look like a second one.
    const bool was_current = branch == m_current;
    m_clicked = m_clicked && m_clicked != branch ? nullptr : branch;
    branch_select(branch, 0, TREE_REASON_MOUSE);
    if (was_current && (m_options & tree_option::SLOW_CLICK_RENAMES) && renaming_allowed(branch)) {
        // Arms the slow rename on a click on the branch that was already current. slow_rename_tick
        // opens the editor later; the point is kept so that mouse_move can tell a real movement
        // from a repeated event.
        m_slow_rename = branch;
        m_slow_rename_point = Point { x, y };
        m_slow_rename_time = os::tick_count_get();
        tick_reasons_add(TICK_SLOW_RENAME);
        tick_start();
    }
    return true;
}

bool TreeControl::mouse_left_double_click(int32_t x, int32_t y, uint32_t modifiers)
{
    if (!enabled_get() || m_editor)
        return false;
    // The first click of the pair may have armed the slow rename, which must not open an editor
    // after the double click.
    m_slow_rename = nullptr;
    bool on_furler = false;
    TreeControlBranch* branch = branch_at_point(x, y, &on_furler);
    // The two clicks did not land on the same remembered branch, so this one is handled as an
    // ordinary click.
    if (branch != m_clicked) {
        m_clicked = nullptr;
        return mouse_left_click(x, y, modifiers);
    }
    m_clicked = nullptr;
    if (!branch)
        return false;
    if (on_furler) {
        if (m_collapsable)
            expand_toggle(branch);
        return true;
    }
    // The state is noted before the event. If a handler expands or collapses the branch itself
    // without reporting the event as consumed, the difference shows and the default toggle does
    // not undo its work.
    const uint32_t before = branch->flags & tree_branch::EXPANDED;
    const bool consumed = event_tell(TREE_EVENT_DOUBLE_CLICK, branch, 0);
    if (!consumed && m_collapsable && !(m_options & tree_option::DOUBLE_CLICK_KEEPS)
        && (branch->flags & tree_branch::EXPANDED) == before)
        expand_toggle(branch);
    return true;
}

// Selects the branch under the pointer, because context_menu_fill builds its entries from
// m_current. On empty space the selection is cleared, so the menu has no branch entries. The false
// result leaves the click open for further handling.
bool TreeControl::mouse_right_click(int32_t x, int32_t y, uint32_t)
{
    if (!enabled_get())
        return false;
    if (TreeControlBranch* branch = branch_at_point(x, y, nullptr))
        branch_select(branch, 0, TREE_REASON_MOUSE);
    else
        selection_clear();
    return false;
}

void TreeControl::mouse_enter(int32_t, int32_t, uint32_t)
{
    m_pressed = m_clicked = nullptr;
    // Mode 3 fades in any case, mode 2 only while setting 122 is on; other modes do not fade.
    const bool fades = m_fade_mode == 3 || (m_fade_mode == 2 && setting_get_bool(122));
    // States 1 and 2 are left alone, so entering again does not restart a fade that has already
    // begun or finished in this direction.
    if (fades && m_fade_state != 1 && m_fade_state != 2) {
        m_fade_state = 2;
        m_fade_start = os::tick_count_get();
        tick_reasons_add(TICK_FADE);
        tick_start();
    }
}

// Drops the pending rename, so no editor opens once the pointer has left, and starts the opposite
// fade. State 3 is the mirror of state 2 in mouse_enter, with 0 and 3 left undisturbed.
void TreeControl::mouse_leave()
{
    m_slow_rename = nullptr;
    hot_set(nullptr);
    const bool fades = m_fade_mode == 3 || (m_fade_mode == 2 && setting_get_bool(122));
    if (fades && m_fade_state != 0 && m_fade_state != 3) {
        m_fade_state = 3;
        m_fade_start = os::tick_count_get();
        tick_reasons_add(TICK_FADE);
        tick_start();
    }
}

bool TreeControl::mouse_move(int32_t x, int32_t y, uint32_t)
{
    // Movement by even one pixel calls off the slow rename, but a move event at the same position
    // does not.
    if (m_slow_rename && (x != m_slow_rename_point.x || y != m_slow_rename_point.y))
        m_slow_rename = nullptr;
    // During a rename the hot branch stays as it is, and during a drag none is shown as hot.
    if (!m_editor)
        hot_set(m_dragging ? nullptr : branch_at_point(x, y, nullptr));
    return false;
}

bool TreeControl::wheel(int32_t, int32_t, double delta)
{
    // Left unhandled when there is nothing to scroll, so that a surrounding control can use the
    // wheel. During a rename the rows must not move away from the editor.
    if (m_editor || !m_need_y)
        return false;
    // With rows 20 high, 3 lines per step and a delta of 1.0 the step is 60; a delta of 0.5 gives
    // 30. A positive delta lowers m_scroll_y and so moves towards the top.
    const int32_t step = int32_t(std::lround(m_cache.row_height * delta * wheel_scroll_lines_get()));
    scroll_y_set(m_scroll_y - step);
    return true;
}

// ---- Slow rename tick (the fade and hot frames are in tree_view.cpp) ----

void TreeControl::slow_rename_tick()
{
    // The places that call off the rename only clear m_slow_rename. The tick reason is removed
    // here, at the next tick.
    if (!m_slow_rename) {
        tick_reason_clear(TICK_SLOW_RENAME);
        return;
    }
    if (os::tick_count_get() - m_slow_rename_time >= SLOW_RENAME_MS) {
        TreeControlBranch* branch = m_slow_rename;
        // Cleared before rename_begin, so the rename is started once and a later tick finds
        // nothing to do.
        m_slow_rename = nullptr;
        tick_reason_clear(TICK_SLOW_RENAME);
        rename_begin(branch, 0);
    }
}

// ---- Clipboard ----

bool TreeControl::branch_copy(TreeControlBranch* branch, bool cut)
{
    if (!branch)
        return false;
    // The event goes out before the stream is taken, so changes a handler makes to the branch are
    // included in the copy.
    event_ask(TREE_EVENT_COPY, branch, 0);
    if (!clipboard_set(branch_stream_get(branch), clipboard_format_get(), 0))
        return false;
    // A cut deletes the branch only after the clipboard has accepted it, so a failure leaves the
    // tree as it was.
    if (cut)
        branch_delete(branch);
    return true;
}

bool TreeControl::clipboard_paste(uint32_t flags)
{
    String data;
    // Fails when the clipboard holds no data in the tree's own format. Otherwise the branches go
    // to the current branch, or are inserted with a null target if there is none.
    if (!clipboard_get(data, clipboard_format_get()))
        return false;
    return stream_insert(m_current, data, flags, nullptr);
}

// ---- Drag and drop ----

bool TreeControl::drag_data_fill(void*, DragDataObject& data, TreeControlBranch* branch)
{
    // A drag carries the same stream and format as a copy to the clipboard, so tree_branch_drop
    // and clipboard_paste read the same data.
    data.format_add(clipboard_format_get(), branch_stream_get(branch));
    return true;
}

// Runs the whole drag and returns after the drop. A move to another place is completed here by
// deleting the branch, while a move within the tree is completed in branch_drop_stream.
bool TreeControl::drag_start(int32_t x, int32_t y, uint32_t)
{
    TreeControlBranch* branch = m_pressed ? m_pressed : branch_at_point(x, y, nullptr);
    if (m_drag_mode == 0 || !branch)
        return false;
    // The tree itself and each control around it can refuse the drag by returning false; the
    // window hook below refuses it with true.
    for (Control* c = this; c; c = c->parent_control_get())
        if (!c->child_branch_drag_query(this, branch))
            return false;
    Window* window = window_get();
    if (window && window->tree_drag_beginning(this, branch))
        return false;
    hot_set(nullptr);
    balloon_help_hide_for();
    // The branch is remembered by path and not by pointer, since the tree can change while the
    // drag runs. An empty path later means that there is nothing left to remove.
    m_drag_path = branch_path_get(branch, 2);
    DragDataObject object;
    object.allowed_effects = m_drag_mode == 2 ? os::DROPEFFECT_COPY : os::DROPEFFECT_MOVE;
    drag_data_fill(nullptr, object, branch);
    drag_started();
    m_dragging = true;
    // The control can be destroyed while drag_run is working. The serial is taken beforehand, and
    // if it no longer matches, the method returns without touching a member.
    const int32_t serial = serial_get();
    const bool taken = drag_run(object);
    if (!is_same(this, serial))
        return true;
    m_dragging = false;
    // A move to somewhere else takes the branch away here; a move within this tree was done by the drop.
    if (taken && object.allowed_effects == os::DROPEFFECT_MOVE && !m_drag_path.is_empty())
        if (TreeControlBranch* moved = branch_find(m_drag_path, 0))
            branch_delete(moved);
    m_drag_path = String();
    return true;
}

// Sets the drag state without running drag_start; null ends it. Flag and path change together
// because branch_drop_stream needs both to find the dragged branch.
void TreeControl::dragging_set(TreeControlBranch* branch)
{
    m_dragging = branch != nullptr;
    m_drag_path = branch ? branch_path_get(branch, 2) : String();
}

// Scrolls by one row when the pointer is over the first or last fully visible row during a drag.
// It returns true only if the view moved.
bool TreeControl::drag_scroll_at(int32_t y)
{
    if (!m_dragging || !m_need_y || !layout_valid())
        return false;
    const uint32_t now = os::tick_count_get();
    // At most one step per 250 milliseconds. The time is noted only after a real scroll, so calls
    // without effect do not delay the next step.
    if (now - m_switch_tick < 250)
        return false;
    // The content edges are inclusive: 10 to 209 gives a height of 200. The line below converts
    // the pointer to tree coordinates, so y = 15 with a scroll position of 100 becomes 105.
    const int32_t view_h = m_content.bottom - m_content.top + 1;
    const int32_t ty = y - m_content.top + m_scroll_y;
    TreeControlBranch* first = nullptr;
    TreeControlBranch* last = nullptr;
    // Rows cut off at an edge do not count. With rows of 20, a scroll position of 50 and a height
    // of 100, first is the row at 60 and last the one at 120.
    for (TreeControlBranch* b = m_shown_first; b; b = b->next_shown) {
        if (!first && b->box.top >= m_scroll_y)
            first = b;
        if (b->box.bottom < m_scroll_y + view_h)
            last = b;
    }
    bool scrolled = false;
    // The step is the height of the neighbouring row that comes into view, as rows can differ in
    // height. At either end of the list the row's own height is used.
    if (first && ty >= first->box.top && ty <= first->box.bottom)
        scrolled = scroll_y_set(
            m_scroll_y - (first->previous_shown ? first->previous_shown->row_height : first->row_height));
    else if (last && ty >= last->box.top && ty <= last->box.bottom)
        scrolled
            = scroll_y_set(m_scroll_y + (last->next_shown ? last->next_shown->row_height : last->row_height));
    if (scrolled)
        m_switch_tick = now;
    return scrolled;
}

bool TreeControl::drop_accept_query(DropInfo& drop)
{
    if (!usable_get())
        return false;
    // Scrolling comes before the hit test, because it changes which branch lies under the pointer.
    drag_scroll_at(drop.position.y);
    TreeControlBranch* branch = branch_at_point(drop.position.x, drop.position.y, nullptr);
    if ((m_options & tree_option::DROPS_ON_BRANCHES) && !branch)
        return false;
    // Auto-switch selects and expands the branch under the pointer, so its children can be reached
    // during the same drag. Otherwise the drag is treated like a plain mouse movement.
    if (m_auto_switch && branch)
        branch_select(branch, tree_select::EXPAND, TREE_REASON_PROGRAM);
    else
        mouse_move(drop.position.x, drop.position.y, 0);
    if (drop.format_available(clipboard_format_get())) {
        // A move is offered only for a drag that began in this tree and is not in copy mode.
        // Branches from elsewhere are copied.
        drop.effect_set(m_drag_mode == 2 || !m_dragging ? os::DROPEFFECT_COPY : os::DROPEFFECT_MOVE);
        return true;
    }
    return Control::drop_accept_query(drop);
}

bool TreeControl::branch_drop_stream(
    const String& stream, TreeControlBranch* target, bool move, bool on_empty_space)
{
    // Null when the stream comes from outside this tree; the checks and the removal below then do
    // not apply.
    TreeControlBranch* dragged
        = m_dragging && !m_drag_path.is_empty() ? branch_find(m_drag_path, 0) : nullptr;
    if (dragged) {
        // Refuses drops that are impossible or change nothing. With A containing B and B
        // containing C, B cannot be dropped on itself, on C inside it, or on its present parent A;
        // a main branch cannot be dropped on empty space.
        if (target == dragged || contains(dragged, target) || (target && target == dragged->parent)
            || (on_empty_space && !dragged->parent)) {
            sound_system_hand_play();
            return false;
        }
    }
    TreeControlBranch* inserted = nullptr;
    // The new copy is inserted before the old branch is removed, so a failed insertion loses
    // nothing.
    if (!stream_insert(target, stream, TREE_INSERT_SELECT, &inserted))
        return false;
    if (dragged && move) {
        // Clearing the member tells drag_start that the move is already done; otherwise it would
        // look up the path again and delete a second time.
        const String path = m_drag_path;
        m_drag_path = String();
        if (TreeControlBranch* old = branch_find(path, 0))
            if (old != inserted)
                branch_delete(old);
    }
    return true;
}

bool TreeControl::tree_branch_drop(DropInfo& drop)
{
    String data;
    if (!drop.data_get(clipboard_format_get(), data))
        return false;
    TreeControlBranch* target = branch_at_point(drop.position.x, drop.position.y, nullptr);
    // The low three bits hold the copy, move and link effects; only an exact move lets the old
    // branch be removed. A drop that hits no branch passes a null target and counts as empty
    // space.
    const uint32_t effect = drop.drop_effect & 7;
    return branch_drop_stream(data, target, effect == os::DROPEFFECT_MOVE, target == nullptr);
}

// ---- The context menu ----

bool TreeControl::context_menu_options(Menu& menu, Point, int32_t)
{
    context_menu_fill(menu);
    return false;
}

// Builds the menu from the current state at each opening. Entries follow the same permissions as
// the keys, and the window hooks in between let the owner add its own.
void TreeControl::context_menu_fill(Menu& menu)
{
    if (!enabled_get() || m_editor)
        return;
    Window* window = window_get();
    // Despite its name, a true result from this hook means that the tree adds nothing to the menu.
    if (window && window->tree_menu_wanted(this))
        return;
    if (window)
        window->tree_menu_begin(this, m_current, menu);
    TreeControlBranch* c = m_current;
    const bool clipboard = m_options & tree_option::CLIPBOARD;
    if (c) {
        if (!c->help_topic.is_empty())
            menu.option_add("Branch help\tF1", CMD_BRANCH_HELP, nullptr, 0);
        if (clipboard) {
            menu.option_add("Copy branch to clipboard\tCtrl+C", CMD_COPY, nullptr, 0);
            menu.option_add("Cut branch to clipboard\tCtrl+X", CMD_CUT, nullptr, 0);
        }
        if (deleting_allowed(c))
            menu.option_add("Delete branch\tAlt+Del", CMD_DELETE, nullptr, 0);
        if (adding_allowed(c)) {
            menu.option_add("Insert child branch\tIns", CMD_CHILD_NEW, nullptr, 0);
            menu.option_add("Insert sibling branch\tShift+Ins", CMD_SIBLING_NEW, nullptr, 0);
        }
        if (moving_allowed(c)) {
            // Moving is offered only in a direction where there is a sibling to pass.
            if (previous_sibling(c))
                menu.option_add("Move branch up\tAlt+Up", CMD_MOVE_UP, nullptr, 0);
            if (next_sibling(c))
                menu.option_add("Move branch down\tAlt+Down", CMD_MOVE_DOWN, nullptr, 0);
        }
        if (renaming_allowed(c))
            menu.option_add("Rename branch\tCtrl+R", CMD_RENAME, nullptr, 0);
        if (!(m_options & tree_option::NO_BRANCH_OPTIONS)) {
            Menu* options = menu.submenu_add("Branch options", nullptr, 0);
            if (options) {
                // Sorting needs at least two children.
                if (c->children_count() > 1) {
                    String text("Alphabetize");
                    // The shortcut is shown only when it would work: Ctrl+A must not be switched
                    // off and the tree must have the focus.
                    if (!(m_options & tree_option::NO_CTRL_A) && has_focus())
                        text.append("\tCtrl+A");
                    MenuOption* option = options->option_add(text, CMD_ALPHABETIZE, nullptr, 0);
                    if (option)
                        option->checked_set(c->flags & tree_branch::ALPHABETIZED);
                }
                if (window)
                    window->tree_menu_branch_options(this, *options);
            }
        }
        Menu* tools = menu.submenu_add("Branch tools", nullptr, 0);
        if (tools) {
            tools->option_add("Copy branch name", CMD_COPY_NAME, nullptr, 0);
            if (c->children_count() > 0) {
                tools->option_add("Collapse all children", CMD_COLLAPSE_CHILDREN, nullptr, 0);
                tools->option_add("Expand all children", CMD_EXPAND_CHILDREN, nullptr, 0);
            }
            if (c->parent)
                tools->option_add("Go to parent branch", CMD_PARENT, nullptr, 0);
            if (window)
                window->tree_menu_branch_tools(this, c, *tools);
        }
        menu.separator_add();
    }
    if (m_options & tree_option::USER_ADDS_MAIN)
        menu.option_add("Insert main branch\tAlt+Ins", CMD_MAIN_NEW, nullptr, 0);
    // Bit 0x2 puts Statistics here at the top level; without it the entry goes into the tree tools
    // below, so it appears once at most.
    if (m_flags2 & 0x2)
        menu.option_add((m_flags2 & 0x1) ? "Statistics" : "Statistics\tCtrl+S", CMD_STATISTICS, nullptr, 0);
    // Pasting is offered only while the clipboard holds the tree's own format, and it does not
    // need a current branch.
    if (clipboard && clipboard_format_available(clipboard_format_get())) {
        menu.option_add("Paste clipboard onto branch\tCtrl+V", CMD_PASTE, nullptr, 0);
        menu.option_add("Paste empty branch structure\tCtrl+Shift+V", CMD_PASTE_EMPTY, nullptr, 0);
    }
    if (Menu* options = menu.submenu_add("Tree options", nullptr, CMD_TREE_OPTIONS)) {
        // The check options are given the addresses of the members, so the menu changes the
        // setting itself. command_execute only does the follow-up work, and the tree must outlive
        // the menu.
        options->check_option_add("Alphabetize main branches", CMD_ALPHABETIZE_MAIN, &m_alphabetize_main, 0);
        if (m_collapsable) {
            options->check_option_add("Auto-Collapse", CMD_AUTO_COLLAPSE, &m_auto_collapse, 0);
            options->check_option_add("Auto-Expand", CMD_AUTO_EXPAND, &m_auto_expand, 0);
        }
        if (!m_auto_switch_hidden)
            options->check_option_add("Auto-Switch while dragging", CMD_AUTO_SWITCH, &m_auto_switch, 0);
        if (m_options & tree_option::DRAG_AND_DROP) {
            // The values are those drag_start tests in m_drag_mode: 0 blocks dragging, 2 copies
            // and 1 moves. The null entry ends the list.
            static const MenuRadioChoice modes[]
                = { { "Disabled", 0 }, { "Move", 1 }, { "Copy", 2 }, { nullptr, 0 } };
            options->radio_submenu_add("Drag and drop", &m_drag_mode, CMD_DRAG_MODE, nullptr, modes);
        }
        if (m_options & tree_option::COLLAPSABLE_CHOICE)
            options->check_option_add("Collapsable", CMD_COLLAPSABLE, &m_collapsable, 0);
        if (window)
            window->tree_menu_tree_options(this, *options);
    }
    if (m_branches.count() > 0) {
        Menu* tools
            = (m_options & tree_option::TOOLS_INLINE) ? &menu : menu.submenu_add("Tree tools", nullptr, 0);
        if (tools) {
            // Without a second level there is nothing to collapse or expand.
            if (m_collapsable && m_cache.deepest > 0) {
                bool expanded = false, collapsed = false;
                // Looks for both states among branches with children, shown or not. A mixed tree
                // gets both commands, a fully expanded one only the collapse command.
                for (TreeControlBranch* b = m_all_first; b; b = b->next_all)
                    if (b->children_count() > 0)
                        (b->expanded() ? expanded : collapsed) = true;
                if (expanded)
                    tools->option_add("Collapse all branches", CMD_COLLAPSE_ALL, nullptr, 0);
                if (collapsed)
                    tools->option_add("Expand all branches", CMD_EXPAND_ALL, nullptr, 0);
            }
            if (m_options & tree_option::PRINT)
                tools->option_add("Print tree", CMD_PRINT, nullptr, 0);
            if (!(m_flags2 & 0x2))
                tools->option_add(
                    (m_flags2 & 0x1) ? "Statistics" : "Statistics\tCtrl+S", CMD_STATISTICS, nullptr, 0);
            if (window)
                window->tree_menu_tree_tools(this, *tools);
        }
    }
    // Submenus that stayed empty are left out.
    for (int32_t i = menu.count() - 1; i >= 0; --i) {
        MenuOption* option = menu.option_get(i);
        if (option && option->submenu && option->submenu->count() == 0)
            menu.option_remove(i);
    }
    if (!window || !window->tree_menu_filled(this))
        hot_set(nullptr);
}

bool TreeControl::command_handle(int32_t id)
{
    return command_execute(id);
}

// Carries out a menu command. A known id returns true even if its action failed; the comma
// expressions drop the result, and unlike the keys only the two commands for all branches give the
// error sound.
bool TreeControl::command_execute(int32_t id)
{
    TreeControlBranch* c = m_current;
    switch (id) {
    case CMD_RENAME_END:
        return rename_end(false), true;
    // Nothing is left to do for these, as the menu has already written the new value into the
    // member.
    case CMD_AUTO_COLLAPSE:
    case CMD_AUTO_EXPAND:
    case CMD_AUTO_SWITCH:
    case CMD_DRAG_MODE:
        return true;
    case CMD_PARENT:
        return c && c->parent && branch_select(c->parent, 0, TREE_REASON_PARENT), true;
    case CMD_DELETE:
        return current_delete_ask(), true;
    case CMD_CHILD_NEW:
        return child_new(), true;
    case CMD_MAIN_NEW:
        return main_new(), true;
    case CMD_SIBLING_NEW:
        return sibling_new(), true;
    case CMD_COLLAPSE_ALL:
        // The argument means collapse, not expand: true closes the branches and false opens them.
        // The same holds for subtree_expand_set below.
        return error_sound(all_expand_set(true));
    case CMD_EXPAND_ALL:
        return error_sound(all_expand_set(false));
    case CMD_MOVE_UP:
        return branch_move_up(c), true;
    case CMD_MOVE_DOWN:
        return branch_move_down(c), true;
    case CMD_RENAME:
        return renaming_allowed(c) && rename_begin(c, 0), true;
    case CMD_PASTE_EMPTY:
    case CMD_PASTE:
        // The option is tested here as well as in the menu, so the command has no effect while
        // clipboard use is off.
        if (m_options & tree_option::CLIPBOARD)
            clipboard_paste(id == CMD_PASTE_EMPTY ? TREE_INSERT_EMPTY : 0);
        return true;
    case CMD_ALPHABETIZE:
        return alphabetize_toggle(c), true;
    case CMD_ALPHABETIZE_MAIN:
        // The menu has already changed m_alphabetize_main; a new layout is needed for the order to
        // show it.
        return layout_invalidate(), true;
    case CMD_COLLAPSABLE:
        // When collapsing has just been switched off, all branches are expanded, since furler
        // clicks no longer open a closed one.
        if (!m_collapsable)
            subtree_expand_set(false, nullptr);
        layout_invalidate();
        return true;
    case CMD_BRANCH_HELP:
        // The branch's topic is appended to that of the tree, so it holds only the last part of
        // the full topic.
        if (c && !c->help_topic.is_empty())
            help_show(help_topic_get() + c->help_topic);
        return true;
    case CMD_STATISTICS:
        return statistics_run(), true;
    case CMD_PRINT:
        return print_run(String()), true;
    case CMD_COLLAPSE_CHILDREN:
        return subtree_expand_set(true, c), true;
    case CMD_EXPAND_CHILDREN:
        return subtree_expand_set(false, c), true;
    case CMD_COPY_NAME:
        if (c)
            clipboard_unicode_text_set(c->name, 0);
        return true;
    case CMD_TOGGLE:
        return expand_toggle(c), true;
    case CMD_COPY:
    case CMD_CUT:
        if (m_options & tree_option::CLIPBOARD)
            branch_copy(c, id == CMD_CUT);
        return true;
    default:
        return Control::command_handle(id);
    }
}

// ---- Statistics and diagnostics ----

void TreeControl::statistics_fill(TreeStatistics& s)
{
    // Forces a fresh layout, so that m_shown_count is current. A tree that is not visible is not
    // laid out.
    layout_invalidate();
    const bool shown = visible_get();
    if (shown)
        layout_make_valid(nullptr, tree_select::NO_SCROLL);
    s.branches = descendants_count(nullptr);
    // -1 marks the count as not applicable, and statistics_text_get then leaves out its line. In a
    // tree that cannot collapse it would say nothing new.
    s.shown = m_collapsable && shown ? m_shown_count : -1;
    // The tree is walked with two parallel stacks instead of recursion; each push and pop must be
    // done on both, so that a table keeps its depth.
    std::vector<const TreeBranchTable*> tables { &m_branches };
    std::vector<int32_t> depths { 0 };
    s.depth = 0;
    s.childless = 0;
    while (!tables.empty()) {
        const TreeBranchTable* table = tables.back();
        const int32_t depth = depths.back();
        tables.pop_back();
        depths.pop_back();
        for (auto* b = table->first_bucket(); b; b = b->next) {
            // Main branches have depth 1. For a main branch A with one child B, A gives 1 and
            // pushes its children with depth 1, B then gives 2, and only B counts as childless.
            s.depth = std::max(s.depth, depth + 1);
            if (b->value.children_count() == 0) {
                ++s.childless;
            } else {
                tables.push_back(b->value.children.get());
                depths.push_back(depth + 1);
            }
        }
    }
    s.current_children = m_current ? m_current->children_count() : 0;
    s.current_descendants = m_current ? descendants_count(m_current) : 0;
}

String TreeControl::statistics_text_get(const TreeStatistics& s) const
{
    String text;
    text.append_format("Number of branches:\t%d\r\n", s.branches);
    // Skips the line for the -1 that statistics_fill sets.
    if (s.shown != -1)
        text.append_format("Number of visible branches:\t%d\r\n", s.shown);
    text.append_format("Greatest depth:\t%d\r\n", s.depth);
    text.append_format("Childless branches:\t%d\r\n", s.childless);
    if (m_current && s.current_children > 0) {
        text.append_format("Focus branch's children:\t%d\r\n", s.current_children);
        // The second line is left out when it would repeat the first: three children without
        // children of their own give only the children line.
        if (s.current_descendants != s.current_children)
            text.append_format("Focus branch's descendents:\t%d\r\n", s.current_descendants);
    }
    return text;
}

// The order is fixed: the begin hook runs before the counting, and the two text hooks enclose the
// standard lines, so they can put text before and after them.
void TreeControl::statistics_run()
{
    TreeStatistics statistics;
    statistics_begin(statistics);
    statistics_fill(statistics);
    String text;
    statistics_text_begin(statistics, text);
    text.append(statistics_text_get(statistics));
    statistics_text_end(text);
    statistics_show(text);
}

void TreeControl::statistics_show(const String& text)
{
    message_box_show("Tree Statistics", text, 0, window_get(), message_flags::ICON_INFORMATION);
}

String TreeControl::diagnostics_text_get()
{
    // The measurements below come from the layout, so it has to be valid before they are read.
    layout_make_valid(nullptr, tree_select::NO_SCROLL);
    String out;
    out.append_format("Tree branch height: %d\r\n", m_cache.row_height);
    out.append_format("Tree text height: %d\r\n", m_cache.text_height);
    out.append_format("Tree furler width: %d\r\n", m_cache.furler_size);
    out.append_format("Tree furler margin: %d\r\n", m_cache.furler_inset);
    out.append_format("Tree level width: %d\r\n", m_cache.level_width);
    if (TreeControlBranch* c = m_current) {
        out.append_format("Focus branch height: %d\r\n", c->row_height);
        out.append_format("Focus branch text height: %d\r\n", c->text_height);
        out.append_format("Focus branch offspring height: %d\r\n", c->offspring_height);
        // Both edges of the box belong to it, hence the + 1: left 10 and right 109 give a width of
        // 100.
        out.append_format("Focus branch position: %d,%d,%d,%d (%d,%d)\r\n", c->box.left, c->box.top,
            c->box.right, c->box.bottom, c->box.right - c->box.left + 1, c->box.bottom - c->box.top + 1);
    }
    return out;
}
