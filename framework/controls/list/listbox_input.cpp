// The interactive half of the listbox: keys, type-ahead, moving entries, clicks and drags, the
// context menu and its commands, the feature buttons, search, the clipboard, duplicates and the
// statistics.

#include "framework/controls/dialog_hooks.h"
#include "framework/controls/editbox/editbox.h"
#include "framework/controls/error_box.h"
#include "framework/controls/list/listbox.h"
#include "framework/controls/message_window.h"
#include "framework/controls/text_view_window.h"
#include "framework/controls/window.h"
#include "framework/desktop/clipboard.h"
#include "framework/desktop/drag_data_object.h"
#include "framework/desktop/drop_info.h"
#include "framework/drawing/window_wrappers.h"
#include "framework/os/window/messages.h"
#include "framework/window/framework_worker.h"
#include "framework/window/keyboard.h"
#include "framework/window/message_table.h"

#include <algorithm>
#include <cmath>
#include <map>
#include <string>

using namespace wnd;

namespace {

// Commands of the list's menu and feature buttons.
constexpr int32_t CMD_MOVE_UP = 11018;
constexpr int32_t CMD_MOVE_DOWN = 11019;
constexpr int32_t CMD_COPY_LIST = 11083;
constexpr int32_t CMD_DELETE_ALL = 11097;
constexpr int32_t CMD_CLEAR_SELECTION = 11157;
constexpr int32_t CMD_SEARCH_CONTINUE = 11173;
constexpr int32_t CMD_SEARCH = 11182;
constexpr int32_t CMD_COPY_ENTRY = 11219;
constexpr int32_t CMD_TOP = 11258;
constexpr int32_t CMD_DUPLICATES = 11261;
constexpr int32_t CMD_BOTTOM = 11280;
constexpr int32_t CMD_ADD = 11325;
constexpr int32_t CMD_DELETE_SELECTION = 11327;
constexpr int32_t CMD_INSERT = 11331;
constexpr int32_t CMD_RENAME = 11345;
constexpr int32_t CMD_SELECT_ALL = 11360;
constexpr int32_t CMD_STATISTICS = 11380;
constexpr int32_t CMD_ALPHABETIZE = 11415;

// Only mouse_move tests this bit, to tell a drag along the rows from plain hovering.
constexpr uint32_t MOUSE_LEFT_HELD = 0x8;
constexpr uint32_t FLAGS2_TOOLS_INLINE = 0x8;

char ascii_upper(char c)
{
    return (c >= 'a' && c <= 'z') ? char(c - 'a' + 'A') : c;
}
bool ascii_letter(char c)
{
    return (c >= 'a' && c <= 'z') || (c >= 'A' && c <= 'Z');
}

std::string lower_copy(const String& text)
{
    std::string out(text.data(), size_t(text.length()));
    for (char& c : out)
        if (c >= 'A' && c <= 'Z')
            c = char(c - 'A' + 'a');
    return out;
}

// The grave accents of a caption (its mnemonic marks) taken out for a balloon title.
String caption_plain(const String& caption)
{
    std::string out;
    for (int32_t i = 0; i < caption.length(); ++i)
        if (caption.data()[i] != '`')
            out += caption.data()[i];
    return String(out.c_str());
}

} // namespace

// ---- Process-wide search state ----

String& ListboxControl::search_text_get()
{
    // One string is shared by every list in the process, so a search typed in one list can be
    // continued in another.
    static String text;
    return text;
}

bool& ListboxControl::search_made_get()
{
    // Kept apart from the text because search() sets it even for an empty answer. It decides
    // whether a continued search may skip the question and whether the menu offers to continue.
    static bool made = false;
    return made;
}

// ---- Keys ----

bool ListboxControl::key_down(int32_t key, uint32_t modifiers)
{
    // Only the low three bits take part in the tests below, so higher bits cannot upset the
    // comparisons with 0 and INPUT_CTRL.
    const uint32_t mods = modifiers & 0x7;
    // While an entry is being renamed, Enter accepts the text and Escape drops it. Home and End
    // belong to the editor here, so this block must stay ahead of the navigation keys.
    if (editing_is()) {
        if (key == KEY_ENTER)
            return entry_edit_end(false, 0), true;
        if (key == KEY_ESCAPE)
            return entry_edit_end(true, 0), true;
        // The typing goes to the in-place editor (the list keeps the window's focus while it is open):
        // only the keys that leave the entry stay with the list.
        if (key != KEY_UP && key != KEY_DOWN && key != KEY_PAGE_UP && key != KEY_PAGE_DOWN)
            return m_editor->key_press(key, modifiers);
    }
    // Navigation needs at least one entry: with none, the upper bound count_get() - 1 would be -1,
    // and std::clamp is undefined when the upper bound lies below the lower one.
    if (count_get() > 0) {
        if (key == KEY_HOME || key == KEY_END) {
            current_set(key == KEY_HOME ? 0 : count_get() - 1, LIST_REASON_KEY);
            return true;
        }
        const bool paging = key == KEY_PAGE_UP || key == KEY_PAGE_DOWN;
        const bool stepping = key == KEY_UP || key == KEY_DOWN;
        if (paging || stepping) {
            // Moving off the entry accepts the typed text, just as Enter does.
            if (editing_is())
                entry_edit_end(false, 0);
            // With Alt the same four keys carry the entry itself instead of moving the selection.
            // If moving is not allowed the key is reported as unhandled rather than falling back
            // to plain navigation.
            if (mods & INPUT_ALT)
                return entry_move_key(key, mods);
            const bool up = key == KEY_PAGE_UP || key == KEY_UP;
            // Shift or Ctrl sends any of the four keys to the first or last entry; otherwise they
            // go by a page or by one. The target may overshoot and is clamped below: with 10
            // entries and index 9 current, Down gives 10 and ends at 9.
            int32_t target;
            if (mods & (INPUT_SHIFT | INPUT_CTRL))
                target = up ? 0 : count_get() - 1;
            else if (paging)
                target = up ? page_up_index_get() : page_down_index_get();
            else
                target = up ? m_current - 1 : m_current + 1;
            // With nothing current there is no position to step from, so whichever key was pressed
            // lands on the first entry.
            if (m_current < 0)
                target = 0;
            current_set(std::clamp(target, 0, count_get() - 1), LIST_REASON_KEY);
            return true;
        }
    }
    // The comma form reports the key as handled whatever the action returned, so a failed search
    // is not passed on as an unused key.
    if (key == key_function(3) && mods == 0)
        return search(true), true;
    if (mods == INPUT_CTRL) {
        if (key == 'A' && !(m_options & listbox_option::NO_SELECT_ALL))
            return select_all(false), true;
        if (key == 'F')
            return search(false), true;
        if (key == 'V')
            return clipboard_paste(), true;
    }
    // From here on only unmodified keys count, so Shift+Delete or Alt+Enter, for example, is left
    // to the caller.
    if (mods != 0)
        return false;
    // Enter starts a rename if the user may rename and an entry is current; otherwise it is only
    // reported through notify.
    if (key == KEY_ENTER) {
        if ((m_options & listbox_option::USER_RENAMES) && m_current >= 0)
            return entry_edit_begin(m_current, 0, LIST_REASON_ENTER), true;
        notify(LIST_REASON_ENTER);
        return true;
    }
    // Without ESCAPE_TO_OWNER the key stays unhandled, so the caller can still act on it.
    if (key == KEY_ESCAPE) {
        if (!(m_options & listbox_option::ESCAPE_TO_OWNER))
            return false;
        notify(LIST_REASON_ESCAPE);
        return true;
    }
    if (key == KEY_SPACE && multiple_is() && m_current >= 0)
        return entry_selected_toggle(m_current, LIST_REASON_KEY), true;
    if (key == KEY_INSERT && (m_options & (listbox_option::USER_ADDS | listbox_option::USER_INSERTS)))
        return entry_add_interactive(), true;
    if (key == KEY_DELETE && (m_options & listbox_option::USER_DELETES))
        return selection_delete(), true;
    // The range is tested before the cast to char, because a larger key code could be cut down to
    // a letter: 321 would become 65, which is 'A'.
    if (key >= 0 && key < 128 && ascii_letter(char(key)))
        return type_ahead(char(key));
    return false;
}

bool ListboxControl::type_ahead(char ch)
{
    // The scan starts at the top for each key, not after the current entry, so pressing the same
    // letter again finds the same entry.
    if (!ascii_letter(ch))
        return false;
    const char letter = ascii_upper(ch);
    const bool sorted = m_options & listbox_option::SORTED;
    for (int32_t i = 0; i < count_get(); ++i) {
        const String& text = entry_get(i)->text;
        if (text.is_empty())
            continue;
        const char first = ascii_upper(text.data()[0]);
        // A sorted list also accepts the first entry whose initial letter lies beyond the one
        // typed. With Apple, Cherry and Plum, 'B' goes to Cherry if the list is sorted and finds
        // nothing if it is not. Initials that are not letters never match.
        if (first == letter || (sorted && ascii_letter(first) && first > letter)) {
            current_set(i, LIST_REASON_KEY);
            scroll_to(i, 1);
            return true;
        }
    }
    return false;
}

bool ListboxControl::entry_move_key(int32_t key, uint32_t modifiers)
{
    // A sorted list refuses moves because its order comes from the texts. Alt is required even
    // when the call comes from a command, which is why command_execute passes INPUT_ALT itself.
    if (!(m_options & listbox_option::USER_MOVES) || (m_options & listbox_option::SORTED) || m_current < 0
        || !(modifiers & INPUT_ALT))
        return false;
    // Shift or Ctrl matters only to the page keys here; Up and Down move the entry by one place
    // either way.
    const bool far = modifiers & (INPUT_SHIFT | INPUT_CTRL);
    const int32_t last = count_get() - 1;
    int32_t target;
    if (key == KEY_PAGE_UP)
        target = far ? 0 : page_up_index_get();
    else if (key == KEY_PAGE_DOWN)
        target = far ? last : page_down_index_get();
    else if (key == KEY_UP)
        target = std::max(0, m_current - 1);
    else if (key == KEY_DOWN)
        target = std::min(last, m_current + 1);
    else
        return false;
    // An entry already at the edge has nowhere to go. Returning false leaves the key unhandled and
    // spares the window a question about a move that changes nothing.
    if (target == m_current)
        return false;
    Window* window = window_get();
    // The window may claim the move by returning true. The key then counts as handled, and nothing
    // is changed here.
    if (window && window->list_entry_moving(this, m_current, target))
        return true;
    if (!entry_move(m_current, target))
        return false;
    // The current index follows the entry to its new place, so repeated presses keep carrying the
    // same entry.
    m_current = target;
    scroll_to(m_current, 0);
    invalidate();
    return true;
}

// ---- Mouse ----

int32_t ListboxControl::select_at_point(int32_t x, int32_t y, uint32_t modifiers, int32_t reason)
{
    // Shared by the press, release, click, double click and right click handlers. Returns the
    // entry's index, or -1 if the point hits no entry, a change is already under way or the list
    // did not survive its own notifications.
    const int32_t index = entry_at_point(x, y);
    if (index < 0 || index >= count_get() || m_busy)
        return -1;
    // The serial is taken before anything that may run outside code. Once is_same fails, no member
    // may be touched, which is why those exits leave the busy flag alone.
    const int32_t serial = serial_get();
    m_busy = true;
    selection_change_begin(reason);
    if (!is_same(this, serial))
        return -1;
    // The calls below take the busy flag themselves; the reports of this change are ours.
    m_busy = false;
    if (!multiple_is()) {
        // The inner changes carry LIST_REASON_NONE because the real reason goes out with
        // selection_change_begin and selection_change_end.
        current_set(index, LIST_REASON_NONE);
    } else {
        const bool right = reason == LIST_REASON_RIGHT_CLICK;
        const bool shift = modifiers & INPUT_SHIFT;
        // A plain click drops the other selected entries. A right click on an entry that is
        // already selected keeps them, so the context menu can act on the whole selection.
        if (!(modifiers & (INPUT_SHIFT | INPUT_CTRL)) && !(m_options & listbox_option::CLICK_KEEPS_OTHERS)
            && !(right && entry_selected_get(index)))
            selection_clear(false);
        // Shift extends from a selected entry before the click, or failing that from one after it.
        // If 6 is clicked and previous_selected gives 2, entries 3 to 6 are selected. If 5 is
        // clicked, nothing lies before it and next_selected gives 8, entries 5 to 7 are. With
        // neither, the click acts on the single entry.
        const int32_t before = shift ? previous_selected(index) : -1;
        const int32_t after = shift && before < 0 ? next_selected(index) : -1;
        if (before >= 0 || after >= 0) {
            const int32_t from = before >= 0 ? before + 1 : index;
            const int32_t to = before >= 0 ? index : after - 1;
            for (int32_t i = from; i <= to; ++i)
                entry_selected_set(i, true);
        } else {
            m_current = index;
            // A right click must leave the entry selected, so it sets the state; toggling would
            // deselect an entry that was selected already.
            if (right)
                entry_selected_set_notify(index, true, LIST_REASON_NONE);
            else
                entry_selected_toggle(index, LIST_REASON_NONE);
            scroll_to(index, 0);
        }
        feature_buttons_update();
    }
    if (!is_same(this, serial))
        return -1;
    // The flag is raised again around the closing report, so a handler that calls back into this
    // method is turned away. It is lowered only if the list still exists.
    m_busy = true;
    selection_change_end(reason);
    if (is_same(this, serial))
        m_busy = false;
    return index;
}

bool ListboxControl::mouse_left_down(int32_t x, int32_t y, uint32_t modifiers)
{
    // A new press discards whatever an earlier drag left to be completed on release.
    m_pending_select = false;
    if (editing_is())
        return false;
    // A disabled list answers with a sound and still claims the press.
    if (!enabled_get()) {
        sound_system_hand_play();
        return true;
    }
    if (m_scrollbar.state_has(control_state::HOLDS_CAPTURE))
        return false;
    int32_t index;
    // With SELECT_ON_PRESS the selection changes as soon as the button goes down. Otherwise the
    // press only finds the entry, and selecting is left to mouse_left_click or mouse_left_up. Alt
    // suppresses the early selection.
    if ((m_options & listbox_option::SELECT_ON_PRESS) && !(modifiers & INPUT_ALT)) {
        index = select_at_point(x, y, modifiers, LIST_REASON_CLICK);
        focus_set(true, true);
    } else {
        index = entry_at_point(x, y);
        // entry_at_point can give an index past the last entry, which counts here as hitting
        // nothing.
        if (index >= count_get())
            index = -1;
    }
    Window* window = window_get();
    // A drag is armed only on a selected entry, since drag_data_fill_entries collects the
    // selection and the pressed entry should be part of what is carried. The format -32768 turns
    // dragging off.
    if (index >= 0 && entry_selected_get(index) && m_drag_format != -32768 && window)
        window->drag_watch(0, entry_rect_get(index), this);
    return index >= 0;
}

bool ListboxControl::mouse_left_up(int32_t x, int32_t y, uint32_t modifiers)
{
    if (editing_is() || !usable_get())
        return false;
    // With SELECT_ON_PRESS the press has done the work, so the release is claimed without
    // selecting a second time.
    if (m_scrollbar.state_has(control_state::HOLDS_CAPTURE) || state_has(control_state::MENU_OPEN)
        || (m_options & listbox_option::SELECT_ON_PRESS))
        return true;
    const bool in_heading = heading_height_get() > 0 && y < content_rect_get().top;
    if (!in_heading) {
        if (modifiers & INPUT_ALT)
            return true;
        // The flag is set only by mouse_move, when a drag with the left button held changed the
        // current entry. The release then completes that drag as an ordinary click; without it the
        // release is not claimed.
        if (!m_pending_select)
            return false;
        m_pending_select = false;
        select_at_point(x, y, modifiers, LIST_REASON_CLICK);
    }
    focus_set(true, true);
    return true;
}

bool ListboxControl::mouse_left_click(int32_t x, int32_t y, uint32_t modifiers)
{
    m_pending_select = false;
    if (editing_is() || !usable_get())
        return false;
    if (state_has(control_state::MENU_OPEN))
        return true;
    // Taking the focus may run handlers that destroy the list, so its identity is checked before
    // any member is used again.
    const int32_t serial = serial_get();
    focus_set(true, true);
    if (!is_same(this, serial))
        return true;
    const bool in_heading = heading_height_get() > 0 && y < content_rect_get().top;
    if (!in_heading) {
        // Remembered for mouse_left_double_click, which acts only if both clicks fell on the same
        // entry.
        m_press_index = entry_at_point(x, y);
        if (m_press_index >= count_get())
            m_press_index = -1;
        // An Alt click takes the focus and records the entry but leaves the selection as it was.
        if (!(modifiers & INPUT_ALT))
            select_at_point(x, y, modifiers, LIST_REASON_CLICK);
    }
    return true;
}

bool ListboxControl::mouse_left_double_click(int32_t x, int32_t y, uint32_t)
{
    if (!enabled_get() || m_busy)
        return false;
    const int32_t index = entry_at_point(x, y);
    if (index < 0 || index >= count_get() || index != m_press_index)
        return false;
    // Used up here, so another double click needs a fresh single click first.
    m_press_index = -1;
    // In a multiple list the first click may have toggled the entry off. It is then selected
    // again, and the double click goes on only with DOUBLE_CLICK_UNSELECTED. In a single list,
    // being the current entry is enough.
    if (!entry_selected_get(index) && !(multiple_is() ? false : m_current == index)) {
        const int32_t serial = serial_get();
        select_at_point(x, y, 0, LIST_REASON_CLICK);
        if (!is_same(this, serial) || !(m_options & listbox_option::DOUBLE_CLICK_UNSELECTED))
            return true;
    }
    if (m_options & listbox_option::DOUBLE_CLICK_RENAMES) {
        entry_edit_begin(index, 0, LIST_REASON_DOUBLE_CLICK);
        return true;
    }
    const int32_t serial = serial_get();
    // The notification goes first and may consume the double click or destroy the list. The
    // configured command is sent only if neither happened.
    const bool consumed = notify(LIST_REASON_DOUBLE_CLICK);
    if (!consumed && is_same(this, serial) && m_double_click_command != COMMAND_NONE)
        command_dispatch(m_double_click_command, COMMAND_TO_WINDOW, this);
    return true;
}

bool ListboxControl::mouse_right_down(int32_t x, int32_t y, uint32_t)
{
    if (editing_is() || !enabled_get())
        return false;
    const int32_t index = entry_at_point(x, y);
    Window* window = window_get();
    // The first argument is 1 here and 0 for the left button. The press itself is never claimed,
    // whether or not a drag is being watched for.
    if (index >= 0 && index < count_get() && entry_selected_get(index) && m_drag_format != -32768 && window)
        window->drag_watch(1, entry_rect_get(index), this);
    return false;
}

bool ListboxControl::mouse_right_click(int32_t x, int32_t y, uint32_t modifiers)
{
    // Any of the three modifiers, or RIGHT_CLICK_KEEPS, leaves the selection untouched by a right
    // click.
    if (!enabled_get() || (modifiers & 0x7) || (m_options & listbox_option::RIGHT_CLICK_KEEPS))
        return false;
    // In a checklist the selected entries are the checked ones, so a right click goes through
    // current_set_at_point rather than select_at_point, which would clear and set checks.
    if (m_options & listbox_option::CHECKLIST)
        current_set_at_point(x, y, LIST_REASON_RIGHT_CLICK);
    else
        select_at_point(x, y, modifiers, LIST_REASON_RIGHT_CLICK);
    return false; // the context menu follows
}

void ListboxControl::mouse_enter(int32_t, int32_t, uint32_t)
{
    m_pending_select = false;
}

void ListboxControl::mouse_leave()
{
    hot_set(-1);
}

bool ListboxControl::mouse_move(int32_t x, int32_t y, uint32_t modifiers)
{
    if (!enabled_get() || m_scrollbar.state_has(control_state::HOLDS_CAPTURE)
        || (m_options & listbox_option::NO_HOVER))
        return false;
    // While another control holds the mouse capture, its movements must not highlight or select
    // anything here.
    Control* holder = capture_holder_find();
    if (holder && holder != this)
        return false;
    int32_t index = entry_at_point(x, y);
    if (index >= count_get())
        index = -1;
    if (index < 0) {
        hot_set(-1);
        return false;
    }
    // In a single list the selection follows the mouse while the left button is held. Each change
    // marks a pending selection, which mouse_left_up later reports as a click.
    if ((modifiers & MOUSE_LEFT_HELD) && !multiple_is()) {
        if (index != m_current && current_set(index, LIST_REASON_DRAG))
            m_pending_select = true;
        return true;
    }
    Window* window = window_get();
    // Highlighting pauses while a popup menu is open, which keeps the effect of the hot_set(-1) at
    // the end of context_menu_fill.
    if (m_animated_hover && !(window && window->popup_menu_is_open()))
        hot_set(index);
    return false;
}

bool ListboxControl::wheel(int32_t, int32_t, double delta)
{
    // If all entries fit, there is nothing to scroll and the wheel is left to the caller.
    if (m_rows_full >= count_get())
        return false;
    // Without a scroll bar the top index is moved directly, and a positive delta goes towards the
    // start. With 3 lines and a delta of 0.5, 1.5 rounds to 2, so a top of 10 becomes 8.
    if (m_options & listbox_option::NO_SCROLLBAR)
        top_set(m_top - int32_t(std::lround(wheel_scroll_lines_get() * delta)));
    else
        m_scrollbar.wheel(0, 0, delta);
    invalidate();
    return true;
}

bool ListboxControl::hit_test(int32_t x, int32_t y)
{
    // The heading lies above the rows and counts as part of the list. All four edges are
    // inclusive.
    const Rect rows = rows_rect_get();
    const int32_t heading_top = rows.top - heading_height_get();
    return x >= rows.left && x <= rows.right && y >= std::min(heading_top, rows.top) && y <= rows.bottom;
}

bool ListboxControl::text_set(const char* text)
{
    // Chooses the entry with this text rather than changing any text; null is looked up as an
    // empty string. The second test makes it a success when the entry was already current and
    // current_set had nothing to change.
    const int32_t index = entry_find(String(text ? text : ""));
    return index >= 0 && (current_set(index, LIST_REASON_PROGRAM) || m_current == index);
}

void ListboxControl::focus_changed(bool focused)
{
    if (focused && editing_is())
        return;
    feature_buttons_update();
}

String ListboxControl::diagnostics_text_get() const
{
    String out;
    out.append_format("List selection index: %d\r\n", m_current);
    out.append_format("List selection ID: %d\r\n", current_id_get());
    out.append_format("List selection alias: %s\r\n", current_alias_get().data());
    return out;
}

// ---- Drag and drop ----

bool ListboxControl::drag_data_fill_entries(DragDataObject& object)
{
    // Only these two layouts can be built from the entries: 1 gives lines of text, 15 gives a run
    // of zero-terminated strings. Any other format has to be supplied by drag_data_fill.
    if (m_drag_format != 1 && m_drag_format != 15)
        return false;
    String data;
    const auto append_text = [&](const String& text) {
        if (m_drag_wide)
            data.append_wide(text.data_wide(), text.length_wide());
        else
            data.append(text);
    };
    const auto append_zero = [&] {
        if (m_drag_wide)
            data.append_wide_char(0);
        else
            data.append_bytes("", 1);
    };
    for (int32_t i = 0; i < count_get(); ++i) {
        // In a single list the current entry counts as selected even if it is not marked so.
        if (!entry_selected_get(i) && !(!multiple_is() && i == m_current))
            continue;
        String text;
        if (!entry_drag_text_get(i, text))
            continue;
        if (m_drag_format == 1) {
            append_text(text);
            if (m_drag_wide)
                data.append_wide(u"\r\n", 2);
            else
                data.append("\r\n");
        } else if (m_drag_wide ? text.length_wide() > 0 : text.length() > 0) {
            // Each string ends in a zero and a further zero closes the run, so "a" and "bc" become
            // a, 0, b, c, 0, 0. Empty texts are left out because their lone zero would look like
            // the end of the run.
            append_text(text);
            append_zero();
        }
    }
    // Tested before the closing zero is added, since that zero would make an empty result look
    // filled.
    if (data.is_empty())
        return false;
    if (m_drag_format == 15)
        append_zero();
    // Wide text needs its own clipboard format number. Format 15 keeps its number, and the flag
    // passed to format_add tells whether its characters are wide.
    const uint32_t format
        = m_drag_format == 1 && m_drag_wide ? wnd::CLIPBOARD_UNICODETEXT : uint32_t(m_drag_format);
    object.format_add(format, data, m_drag_wide);
    return true;
}

bool ListboxControl::drag_start(int32_t, int32_t, uint32_t)
{
    if (m_drag_format == -32768)
        return false;
    DragDataObject object;
    object.allowed_effects = uint32_t(m_drag_effects);
    // drag_data_fill gets the first chance to supply data; the entries are used only if it
    // declines.
    if (!drag_data_fill(object) && !drag_data_fill_entries(object))
        return false;
    if (drag_refused())
        return false;
    drag_started();
    // The list may be gone by the time the drag has run, and drag_end may delete entries, so the
    // serial is checked in between.
    const int32_t serial = serial_get();
    drag_run(object);
    if (is_same(this, serial))
        drag_end(int32_t(object.allowed_effects));
    return true;
}

void ListboxControl::drag_end(int32_t effect)
{
    // The entries are removed only if the low three bits equal exactly 2. A combined value such as
    // 3 leaves them in place.
    if ((effect & 7) == 2)
        selection_delete();
}

bool ListboxControl::drop_accept_query(DropInfo& drop)
{
    // Files are taken as a copy if the list accepts them; every other kind of data is decided by
    // the base class.
    if (drop.format_available(wnd::CLIPBOARD_HDROP) && state_has(control_state::ACCEPTS_FILES)) {
        drop.effect_set(os::DROPEFFECT_COPY);
        return true;
    }
    return Control::drop_accept_query(drop);
}

// ---- The context menu ----

bool ListboxControl::context_menu_options(Menu& menu, Point, int32_t)
{
    context_menu_fill(menu);
    return false;
}

void ListboxControl::context_menu_fill(Menu& menu)
{
    // A disabled list, or one with a rename open, adds nothing to the menu.
    if (!enabled_get() || editing_is())
        return;
    Window* window = window_get();
    child_menu_begin(0);
    // The window is called at three points, here, before the tools and at the end, so it can place
    // its own options among the list's.
    if (window)
        window->list_menu_begin(this);
    menu.separator_add();
    const int32_t count = count_get();
    const bool sorted = m_options & listbox_option::SORTED;
    if ((m_options & listbox_option::MENU_ALPHABETIZE) && count > 1 && !sorted) {
        // Sorting is offered only if it would change something. The loop stops at the first pair
        // out of order, and equal keys count as ordered.
        bool in_order = true;
        for (int32_t i = 1; i < count && in_order; ++i)
            in_order = text_key(*entry_get(i - 1)) <= text_key(*entry_get(i));
        if (!in_order)
            menu.option_add("Alphabetize list", CMD_ALPHABETIZE, nullptr, 0);
    }
    if ((m_options & listbox_option::USER_RENAMES) && m_current >= 0)
        menu.option_add("Rename entry\tEnter", CMD_RENAME, nullptr, 0);
    if (m_options & listbox_option::USER_ADDS)
        menu.option_add("Add entry\tIns", CMD_INSERT, nullptr, 0);
    else if (m_options & listbox_option::USER_INSERTS)
        menu.option_add("Insert entry\tIns", CMD_INSERT, nullptr, 0);
    if (m_current >= 0 && !multiple_is() && (m_options & listbox_option::MENU_CLEAR))
        menu.option_add("Clear selection", CMD_CLEAR_SELECTION, nullptr, 0);
    if ((m_options & listbox_option::USER_DELETES) && m_current >= 0) {
        String text;
        text.assign_format("Delete selection%s\tDel", multiple_is() && selection_count() > 1 ? "s" : "");
        menu.option_add(text, CMD_DELETE_SELECTION, nullptr, 0);
    }
    if (m_options & listbox_option::MENU_DELETE_ALL)
        menu.option_add("Delete all", CMD_DELETE_ALL, nullptr, 0);
    if ((m_options & listbox_option::USER_MOVES) && m_current >= 0) {
        // These options carry a key and modifier instead of a command id, matching what key_down
        // passes on to entry_move_key.
        menu.keystroke_option_add("Move selection up\tAlt+Up", KEY_UP, INPUT_ALT, nullptr, 0);
        menu.keystroke_option_add("Move selection down\tAlt+Down", KEY_DOWN, INPUT_ALT, nullptr, 0);
    }
    const bool checklist = m_options & listbox_option::CHECKLIST;
    if (count > 0 && multiple_is()) {
        String text(checklist ? "Check all" : "Select all");
        // The shortcut is shown only when key_down would honour it; the option itself is offered
        // either way.
        if (!(m_options & listbox_option::NO_SELECT_ALL))
            text.append("\tCtrl+A");
        menu.option_add(text, CMD_SELECT_ALL, nullptr, 0);
        // A checklist can have checked entries without a current one, so there the option does not
        // depend on m_current.
        if ((m_options & listbox_option::MENU_CLEAR) && (m_current >= 0 || checklist))
            menu.option_add(checklist ? "Uncheck all" : "Deselect all", CMD_CLEAR_SELECTION, nullptr, 0);
    }
    if (count > 1 && m_current >= 0) {
        if (m_current > 0)
            menu.option_add("Top of list\tHome", CMD_TOP, nullptr, 0);
        if (m_current < count - 1)
            menu.option_add("Bottom of list\tEnd", CMD_BOTTOM, nullptr, 0);
    }
    if (window)
        window->list_menu_middle(this);
    if (count > 0 && !(m_options & listbox_option::NO_TOOLS)) {
        // The tools go straight into this menu after a separator, or into a submenu. They are
        // skipped if no submenu could be made.
        Menu* tools = &menu;
        if (m_flags2 & FLAGS2_TOOLS_INLINE)
            menu.separator_add();
        else
            tools = menu.submenu_add("Listbox tools", nullptr, 0);
        if (tools) {
            if (m_current >= 0)
                tools->option_add("Copy entry text", CMD_COPY_ENTRY, nullptr, 0);
            tools->option_add("Copy entire list", CMD_COPY_LIST, nullptr, 0);
            // Tests the same option and clipboard state as clipboard_paste, so the entry does not
            // appear where pasting would only sound an error.
            if ((m_options & listbox_option::USER_PASTES) && clipboard_text_available())
                tools->keystroke_option_add("Paste clipboard into list\tCtrl+V", 'V', INPUT_CTRL, nullptr, 0);
            if (!(m_options & listbox_option::NO_SEARCH)) {
                tools->option_add("Search list\tCtrl+F", CMD_SEARCH, nullptr, 0);
                if (search_made_get())
                    tools->option_add("Search/continue\tF3", CMD_SEARCH_CONTINUE, nullptr, 0);
            }
            tools->option_add("Statistics", CMD_STATISTICS, nullptr, 0);
        }
    }
    child_menu_end(0);
    if (window)
        window->list_menu_end(this);
    hot_set(-1);
}

bool ListboxControl::command_handle(int32_t id)
{
    return command_execute(id);
}

bool ListboxControl::command_execute(int32_t id)
{
    // A known command returns true even if its action did nothing; ids not listed go to the base
    // class.
    switch (id) {
    case CMD_MOVE_UP:
        return entry_move_key(KEY_UP, INPUT_ALT), true;
    case CMD_MOVE_DOWN:
        return entry_move_key(KEY_DOWN, INPUT_ALT), true;
    case CMD_COPY_LIST:
        return list_copy("\r\n"), true;
    case CMD_DELETE_ALL:
        return entries_delete_all(), true;
    case CMD_CLEAR_SELECTION:
        return selection_clear(false), true;
    case CMD_SEARCH_CONTINUE:
        return search(true), true;
    case CMD_SEARCH:
        return search(false), true;
    case CMD_COPY_ENTRY:
        return entry_copy(), true;
    case CMD_TOP:
        return current_set(0, LIST_REASON_HOME_END), true;
    case CMD_BOTTOM:
        return current_set(count_get() - 1, LIST_REASON_HOME_END), true;
    case CMD_DUPLICATES:
        return duplicates_show(), true;
    case CMD_ADD:
        return entry_add_interactive(), true;
    case CMD_DELETE_SELECTION:
        return selection_delete(), true;
    case CMD_INSERT:
        // The option is tested again here because the command can arrive by a way other than the
        // menu, which offers it only when allowed.
        if (m_options & (listbox_option::USER_ADDS | listbox_option::USER_INSERTS))
            entry_add_interactive();
        return true;
    case CMD_RENAME:
        if (m_current >= 0)
            entry_edit_begin(m_current, 0, LIST_REASON_ENTER);
        return true;
    case CMD_SELECT_ALL:
        return select_all(false), true;
    case CMD_STATISTICS:
        return statistics_show(), true;
    case CMD_ALPHABETIZE:
        return sort(), invalidate(), true;
    default:
        return Control::command_handle(id);
    }
}

// ---- Feature buttons ----

ButtonControl* ListboxControl::feature_button_add(
    const String& caption, int32_t command, const String& tip, uint32_t rule, CommandImage* image)
{
    // The shorter overload creates the button; this one adds the focus state, image, balloon help
    // and visibility.
    ButtonControl* button = feature_button_add(caption, command, rule);
    button->state_set(control_state::OUTSIDE_FOCUS_CHAIN | control_state::FOCUS_ROOT, true);
    if (image)
        button->image_set(image);
    if (!tip.is_empty()) {
        const String title = caption_plain(caption);
        button->balloon_help_set(title.data(), tip.data(), nullptr, 0);
    }
    // A button added while the list is hidden has to start hidden as well.
    if (!visible_get())
        button->hidden_set(true);
    return button;
}

ButtonControl* ListboxControl::check_all_button_add(int32_t)
{
    return feature_button_add("Check All", CMD_SELECT_ALL, "Select all entries in the list.", 0, nullptr);
}

ButtonControl* ListboxControl::uncheck_all_button_add(int32_t)
{
    return feature_button_add(
        "Uncheck All", CMD_CLEAR_SELECTION, "Deselect all entries in the list.", 0, nullptr);
}

ButtonControl* ListboxControl::add_button_add(int32_t style)
{
    ButtonControl* button = feature_button_add("Add", CMD_ADD, "Add a new entry to the list.", 0, nullptr);
    if (style == 2)
        button->icon_set(2);
    return button;
}

ButtonControl* ListboxControl::menu_button_add()
{
    // The empty tip means no balloon help is attached.
    ButtonControl* button = feature_button_add(String(), COMMAND_MENU_BUTTON, String(), 0, nullptr);
    button->icon_set(77);
    button->state_set(control_state::WIDTH_MAXIMUM, true);
    return button;
}

ButtonControl* ListboxControl::delete_button_add(int32_t style)
{
    ButtonControl* button = feature_button_add("Delete", CMD_DELETE_SELECTION, "Delete the current entry.",
        listbox_feature::WHILE_SELECTION, nullptr);
    if (style == 2)
        button->icon_set(3);
    return button;
}

void ListboxControl::move_buttons_add(int32_t style)
{
    ButtonControl* up = feature_button_add(style == 3 ? String() : String("Move Up"), CMD_MOVE_UP,
        "Move the current entry up.", listbox_feature::WHILE_SELECTION, nullptr);
    ButtonControl* down = feature_button_add(style == 3 ? String() : String("Move Down"), CMD_MOVE_DOWN,
        "Move the current entry down.", listbox_feature::WHILE_SELECTION, nullptr);
    if (style == 2) {
        up->icon_set(35);
        down->icon_set(39);
    }
    // Without this option entry_move_key refuses every move and the buttons would do nothing.
    // Setting it also enables the Alt keys and the move options of the menu.
    m_options |= listbox_option::USER_MOVES;
}

ButtonControl* ListboxControl::rename_button_add(int32_t style)
{
    ButtonControl* button = feature_button_add("Rename", CMD_RENAME,
        "Rename the current entry.  Press Enter when you are done.", listbox_feature::WHILE_SELECTION,
        nullptr);
    if (style == 2)
        button->icon_set(44);
    return button;
}

// ---- Search ----

bool ListboxControl::search(bool continuing)
{
    String& text = search_text_get();
    if (!continuing || !search_made_get()) {
        // The dialog works on a copy that starts with the last search text, so cancelling leaves
        // the shared text as it was. A continued search asks too if none has been made yet.
        String asked = text;
        auto ask = control_dialog_hooks().text_ask;
        if (!ask
            || !ask(
                window_get(), String("Search List"), String("Enter the text to search for:"), 1024, asked))
            return false;
        text = asked;
    }
    search_made_get() = true;
    const int32_t count = count_get();
    if (count == 0 || text.is_empty())
        return false;
    const std::string needle = lower_copy(text);
    // The search begins after the current entry and wraps round, trying the current one last. With
    // 5 entries and index 3 current the order is 4, 0, 1, 2, 3.
    int32_t start = m_current + 1;
    if (start >= count || start < 0)
        start = 0;
    for (int32_t n = 0; n < count; ++n) {
        const int32_t i = (start + n) % count;
        // The text may occur anywhere in the entry. Case is ignored for A to Z only; other
        // characters must match exactly.
        if (lower_copy(entry_get(i)->text).find(needle) != std::string::npos) {
            current_set(i, LIST_REASON_SEARCH);
            return true;
        }
    }
    error_box_format(window_get(), 0, "No occurrences of \"%s\" found.", text.data());
    return false;
}

// ---- Clipboard ----

bool ListboxControl::entry_copy()
{
    const String text = entry_text_wide_get(m_current);
    if (m_current < 0 || text.length_wide() == 0)
        return false;
    return clipboard_unicode_text_set(text, 0);
}

bool ListboxControl::list_copy(const String& separator)
{
    String all;
    String separator_wide;
    // The cast to an unsigned byte keeps values above 127 from being sign-extended where char is
    // signed: 0xE9 stays 0xE9 instead of becoming 0xFFE9.
    for (int32_t i = 0; i < separator.length(); ++i)
        separator_wide.append_wide_char(char16_t(uint8_t(separator.data()[i])));
    for (int32_t i = 0; i < count_get(); ++i) {
        const String text = entry_text_wide_get(i);
        all.append_wide(text.data_wide(), text.length_wide());
        // The separator follows each entry, the last one included.
        all.append_wide(separator_wide.data_wide(), separator_wide.length_wide());
    }
    return clipboard_unicode_text_set(all, 0);
}

bool ListboxControl::clipboard_paste()
{
    String text;
    // A list without USER_PASTES leaves the text empty and so ends in the same sound as an empty
    // clipboard. Ctrl+V relies on this test, as key_down makes none of its own.
    if ((m_options & listbox_option::USER_PASTES) && clipboard_text_available())
        clipboard_text_get(text);
    if (text.is_empty()) {
        sound_system_hand_play();
        return false;
    }
    std::vector<String> parts;
    std::string part;
    std::string separators(m_paste_separators.data(), size_t(m_paste_separators.length()));
    const auto flush = [&] {
        if (!part.empty())
            parts.emplace_back(part.c_str());
        part.clear();
    };
    for (int32_t i = 0; i < text.length(); ++i) {
        const char c = text.data()[i];
        // Line breaks always separate, together with the list's own separators. Empty pieces are
        // dropped, so the pair \r\n makes no blank entry: with ';' as a separator, "a\r\n\r\nb;c"
        // gives a, b and c.
        if (c == '\r' || c == '\n' || separators.find(c) != std::string::npos)
            flush();
        else
            part += c;
    }
    // The last piece usually has no separator behind it and would be lost without this call.
    flush();
    entries_insert_list(parts);
    invalidate();
    return true;
}

void ListboxControl::entries_insert_list(const std::vector<String>& texts)
{
    if (!(m_options & listbox_option::SORTED) && m_current >= 0) {
        // New entries go in front of the current one. The position advances only after a
        // successful insertion, which keeps their order without gaps: from 2, with the second of
        // three texts refused, the others land at 2 and 3.
        int32_t position = m_current;
        for (const String& text : texts)
            if (text_acceptable(text, false) && entry_insert_at(text, position, 0, String()))
                ++position;
        return;
    }
    // A sorted list, or one with no current entry, gives no place to insert at, so entries_set
    // handles the texts.
    entries_set(texts, 0);
}

// ---- Duplicates and statistics ----

String ListboxControl::duplicates_text_get() const
{
    std::map<std::string, int32_t> seen;
    std::vector<std::string> order;
    for (int32_t i = 0; i < count_get(); ++i) {
        const String& t = entry_get(i)->text;
        const std::string key(t.data(), size_t(t.length()));
        // Testing for exactly 2 lists a text once however often it recurs, in the order of the
        // second occurrences: a, b, b, a, a gives b, then a. Unlike the search, the comparison
        // respects case.
        if (++seen[key] == 2)
            order.push_back(key);
    }
    if (order.empty())
        return String("There are no duplicates.");
    String out("The following duplicates were found:\r\n");
    for (const std::string& text : order) {
        out.append(String(text.c_str()));
        out.append("\r\n");
    }
    return out;
}

void ListboxControl::duplicates_show()
{
    text_view_show(window_get(), "Duplicates", duplicates_text_get(), nullptr, 0);
}

String ListboxControl::statistics_text_get() const
{
    String out;
    const int32_t count = count_get();
    out.append_format("Number of entries:\t%d\r\n", count);
    if (count > 0) {
        if (multiple_is())
            out.append_format("Number of selected entries:\t%d\r\n", selection_count());
        // The sum is 64 bits wide so that many long entries cannot overflow it. The starting value
        // of shortest never shows, because at least one entry replaces it.
        int64_t sum = 0;
        int32_t shortest = INT32_MAX;
        int32_t longest = 0;
        for (int32_t i = 0; i < count; ++i) {
            const int32_t length = entry_get(i)->text.length();
            sum += length;
            shortest = std::min(shortest, length);
            longest = std::max(longest, length);
        }
        // Dividing as double keeps the fraction: lengths 3, 4 and 4 give 3.67. The count is known
        // to be above zero here.
        out.append_format("Average entry length:\t%.2f\r\n", double(sum) / count);
        out.append_format("Shortest entry length:\t%d\r\n", shortest);
        out.append_format("Longest entry length:\t%d\r\n", longest);
        if (m_current >= 0) {
            // Shown counting from 1, whereas diagnostics_text_get gives the raw index from 0.
            out.append_format("Currently selected index:\t%d\r\n", m_current + 1);
            const int32_t length = entry_get(m_current)->text.length();
            if (length > 0)
                out.append_format("Length of current selection:\t%d\r\n", length);
        }
    }
    std::string text(out.data(), size_t(out.length()));
    // Each line above ends in a break; the last one is removed so the message has no blank line at
    // the bottom.
    while (!text.empty() && (text.back() == '\n' || text.back() == '\r'))
        text.pop_back();
    return String(text.c_str());
}

void ListboxControl::statistics_show()
{
    if (!visible_get())
        return;
    Window* window = window_get();
    if (window)
        window->transients_close();
    message_box_show("Listbox Statistics", statistics_text_get(), 0, window, message_flags::ICON_INFORMATION);
}

// ---- Renaming in place ----

bool ListboxControl::entry_edit_begin(int32_t index, uint32_t flags, int32_t reason)
{
    Window* window = window_get();
    // The order matters: an open rename is finished first, which may delete a refused new entry,
    // and only then is the index checked. If that rename cannot be closed, no new one starts.
    if (!window || !entry_edit_end(false, 0) || !entry_get(index))
        return false;
    current_set(index, reason);
    // The window can stop the rename by returning true. The entry has already become current by
    // then and stays so.
    if (window->list_entry_renaming(this, index))
        return false;
    scroll_to(index, 0);
    m_editor = std::make_unique<EditboxControl>();
    m_edited_index = index;
    // Marks an entry that exists only for this edit, so that cancelling deletes it. It has to be
    // set after the earlier entry_edit_end, which clears it.
    options_set(listbox_option::EDITED_IS_NEW, flags & 0x1);
    EditboxControl& editor = *m_editor;
    const ListboxEntry* entry = entry_get(index);
    // Wide editing is used if the entry already holds wide text or the list asks for it. The mode
    // is read back in entry_edit_end to choose how the text is stored.
    const bool wide = entry->has_wide() || (m_flags2 & 0x2);
    if (wide)
        editor.wide_storage_set();
    subcontrol_add(&editor);
    editor.window_set(window);
    editor.font_copy(this);
    editor.rect_set(entry_rect_get(index));
    if (wide) {
        const String text = entry_text_wide_get(index);
        const std::u16string units(text.data_wide(), size_t(text.length_wide()));
        editor.text_set_wide(units.c_str());
    } else {
        editor.text_set(entry->text.data());
    }
    if (!(m_flags2 & 0x1))
        editor.outline_set(editor.text_color_get().value());
    // Lets Enter and Escape reach child_key_down when the editor itself has the focus.
    editor.state_set(control_state::KEYS_TO_PARENT, true);
    editor.shown_set(true);
    editor.focus_set(true, true);
    invalidate();
    // The editor is placed once over the entry's rectangle, so the bar stays disabled until
    // entry_edit_end enables it again.
    m_scrollbar.enabled_set(false);
    window->list_rename_started(this, index);
    return true;
}

bool ListboxControl::entry_edit_end(bool cancel, uint32_t flags)
{
    // Having no rename open counts as success, which lets callers use this freely before starting
    // something else.
    if (!m_editor) {
        m_edited_index = -1;
        return true;
    }
    // This bit guards against re-entry: the calls to the window and the focus changes below could
    // try to end the same edit again. Every exit after it is set has to clear it.
    if (m_flags2 & 0x10)
        return false;
    m_flags2 |= 0x10;
    const int32_t index = m_edited_index;
    const bool wide = m_editor->wide_is();
    const String text = m_editor->text_get();
    Window* window = window_get();
    // The window may refuse to end the rename. The editor then stays open with its text, and the
    // caller gets false.
    if (window && window->list_rename_ending(this, index, text, wide, cancel)) {
        m_flags2 &= ~0x10u;
        return false;
    }
    if (!cancel && entry_get(index)) {
        // Text that is not acceptable turns the ending into a cancel, with a sound. The old text
        // stays, and an entry that was new is deleted below.
        if (text_acceptable(text, wide))
            wide ? entry_text_wide_set(index, text) : entry_text_set(index, text);
        else {
            cancel = true;
            sound_system_hand_play();
        }
    }
    // Noted before the deletion, so that a neighbouring entry can be made current afterwards.
    const int32_t current = m_current;
    const bool drop_new = cancel && (m_options & listbox_option::EDITED_IS_NEW);
    if (drop_new)
        entry_delete(index, listbox_delete::NO_CURRENT);
    // The editor gives up the focus and is detached from the list and the window before it is
    // destroyed, so neither is left holding a pointer to it.
    m_editor->focus_release(false);
    subcontrol_remove(m_editor.get());
    m_editor->window_set(nullptr);
    m_editor.reset();
    m_edited_index = -1;
    m_options &= ~listbox_option::EDITED_IS_NEW;
    if (drop_new && count_get() > 0) {
        // The old index may now name a different entry, so it is reset first to make current_set
        // see a change. If the last of 4 entries was dropped, 3 is clamped to 2.
        m_current = -1;
        current_set(std::clamp(current, 0, count_get() - 1), LIST_REASON_PROGRAM);
    }
    m_scrollbar.enabled_set(true);
    // Flag 0x1 is for callers that do not want the focus drawn back to the list.
    if (!(flags & 0x1))
        focus_set(true, true);
    if (window)
        window->list_entry_renamed(this, index, cancel);
    m_flags2 &= ~0x10u;
    invalidate();
    return true;
}

bool ListboxControl::child_key_down(Control* child, int32_t key, uint32_t)
{
    // Only keys from the open editor are of interest; those of other children are left alone.
    if (!m_editor || child != m_editor.get())
        return false;
    if (key == KEY_ENTER || key == KEY_ESCAPE) {
        entry_edit_end(key == KEY_ESCAPE, 0);
        return true;
    }
    return false;
}
