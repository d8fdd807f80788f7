// The drop-down list: opening, placing, closing, committing a choice, the drop button, keys, mouse and
// the wheel.

#include "framework/controls/editbox/combobox.h"
#include "framework/controls/message_window.h"
#include "framework/controls/window.h"
#include "framework/drawing/display_monitors.h"
#include "framework/persistence/settings_store.h"
#include "framework/window/framework_worker.h"
#include "framework/window/keyboard.h"
#include "framework/window/message_table.h"

#include <algorithm>

namespace {

constexpr int32_t SETTING_NO_FOCUS_HIGHLIGHT = 58;
constexpr int32_t SETTING_NO_WHEEL_CHOICE = 59;
constexpr int32_t COLOR_FOCUS_BACKGROUND = 13;
constexpr int32_t COLOR_FOCUS_TEXT = 14;
constexpr int32_t DROP_BUTTON_WIDTH_PERCENT = 90; // the drop button's width against the edit height

// ASCII letters alone count here; in key_down they open the list of a field that cannot be edited.
bool letter_is(int32_t key)
{
    return (key >= 'A' && key <= 'Z') || (key >= 'a' && key <= 'z');
}

// Drops from a text the trailing characters that occur in the separator.
void separator_trailing_strip(String& text, const String& separator)
{
    std::string s(text.data(), size_t(text.length()));
    const std::string sep(separator.data(), size_t(separator.length()));
    // The separator is used as a set of characters, not as one string: with "; " the text "red; ;"
    // loses ';', ' ' and ';' and becomes "red". An empty separator strips nothing.
    while (!s.empty() && sep.find(s.back()) != std::string::npos)
        s.pop_back();
    text = String(s.c_str());
}

} // namespace

// The window is created at the first opening and kept afterwards, since hide does not destroy it.
// Its 1 by 1 size lasts until show_at places it, and the no-activate style leaves the activation
// with the owner window.
bool ComboboxDropWindow::ready(Window& owner)
{
    if (has_handle())
        return true;
    WindowCreateOptions options;
    options.style = os::WS_POPUP;
    options.ex_style = os::WS_EX_TOOLWINDOW | os::WS_EX_NOACTIVATE;
    options.size = { 1, 1 };
    options.parent = owner.handle_get();
    return create(options) && has_handle();
}

// Serves both the first showing and moving a list that is already open; neither call activates the
// popup, so the field's window stays the active one.
void ComboboxDropWindow::show_at(const Rect& screen)
{
    os::window_position_set(handle_get(), os::HWND_TOP, screen.left, screen.top, screen.width(),
        screen.height(), os::SWP_NOACTIVATE);
    os::window_show(handle_get(), os::SW_SHOWNOACTIVATE);
    invalidate();
}

void ComboboxDropWindow::hide()
{
    if (has_handle())
        os::window_show(handle_get(), os::SW_HIDE);
}

// Null until list_place has run for the first time.
Window* ComboboxControl::list_window_get() const
{
    return m_popup.get();
}

// Edges are inclusive. With an edit part from 900 to 920, a work area from 0 to 1000 and a height
// of 200, there is room for 80 below and 900 above, so the list goes to 700..899. An empty
// rectangle (right < left) means there is no place for it.
Rect combobox_list_place(const Rect& edit, int32_t height, const Rect& work_area)
{
    const Rect none(0, 0, -1, -1);
    if (height <= 0 || edit.right < edit.left || work_area.right < work_area.left
        || work_area.bottom < work_area.top)
        return none;
    const int32_t room_below = work_area.bottom - edit.bottom;
    const int32_t room_above = edit.top - work_area.top;
    Rect placed(edit.left, edit.bottom + 1, edit.right, edit.bottom + height);
    // The list goes above when it does not fit below and there is more room above; on a tie it
    // stays below. Whatever still sticks out is cut off by the clamping that follows.
    if (room_below < height && room_above > room_below)
        placed = Rect(edit.left, edit.top - height, edit.right, edit.top - 1);
    placed.left = std::max(placed.left, work_area.left);
    placed.right = std::min(placed.right, work_area.right);
    placed.top = std::max(placed.top, work_area.top);
    placed.bottom = std::min(placed.bottom, work_area.bottom);
    if (placed.right < placed.left || placed.bottom < placed.top)
        return none;
    return placed;
}

// ---- The embedded list ----

void ComboboxList::current_forget()
{
    // Takes away the current row but leaves the SELECTED flags, so callers that want nothing
    // marked also call selection_clear.
    if (m_current < 0)
        return;
    const int32_t old = m_current;
    m_current = -1;
    entry_repaint(old);
}

// Moves the choice without notifying anyone, which lets list_cancel put the old row back without
// it counting as a new choice. An index out of range, or the one already current, changes nothing.
void ComboboxList::current_put(int32_t index)
{
    if (index < 0 || index >= count_get() || index == m_current)
        return;
    const int32_t old = m_current;
    if (!multiple_is()) {
        // The old index may be -1, hence the null test; the new index was checked above.
        if (ListboxEntry* entry = entry_get(old))
            entry->flags &= ~listbox_entry::SELECTED;
        entry_get(index)->flags |= listbox_entry::SELECTED;
    }
    m_current = index;
    entry_repaint(old);
    entry_repaint(index);
}

// Letters gather in m_typed and the whole of it is searched first. With entries "Brown" and
// "Green", 'B' and 'r' find "Brown"; a following 'G' makes "BrG", which finds nothing, so the
// second pass searches "G" alone and finds "Green". When that fails too, the collected text is
// emptied and the caller beeps.
bool ComboboxList::type_ahead(uint32_t character)
{
    // One character must fit one UTF-16 unit, as it is stored in a single char16_t.
    if (character == 0 || character > 0xFFFF)
        return false;
    m_typed.push_back(char16_t(character));
    for (int pass = 0; pass < 2; ++pass) {
        const String typed(m_typed.c_str());
        const int32_t found = entry_find_prefix_wide(typed);
        if (found >= 0) {
            if (found != m_current)
                current_set(found, LIST_REASON_SEARCH);
            return true;
        }
        // Nothing begins so: the letter starts a new search.
        m_typed.assign(1, char16_t(character));
    }
    m_typed.clear();
    return false;
}

void ComboboxList::child_selection_changing(Control* child, int32_t reason)
{
    if (child == this)
        m_owner.child_selection_changing(this, reason);
}

bool ComboboxList::child_selection_changed(Control* child, int32_t reason)
{
    return child == this && m_owner.child_selection_changed(this, reason);
}

void ComboboxList::child_entries_deleted(Control* child, int32_t index)
{
    if (child != this)
        return;
    // The window is given the drop-down as the source, not the list embedded in it.
    if (Window* window = m_owner.window_get())
        window->list_entry_deleted(&m_owner, index);
}

bool ComboboxList::key_down(int32_t key, uint32_t modifiers)
{
    // Keys that reach the list take the same path as those the field gets while the list is open.
    return m_owner.list_key(key, modifiers);
}

bool ComboboxList::mouse_left_down(int32_t x, int32_t y, uint32_t)
{
    // A press only marks the row; the release on a row chooses it.
    const int32_t index = entry_at_point(x, y);
    if (index >= 0 && index != m_current)
        current_set(index, LIST_REASON_NONE);
    return true;
}

bool ComboboxList::mouse_left_up(int32_t x, int32_t y, uint32_t)
{
    const int32_t index = entry_at_point(x, y);
    // A release beside the rows chooses nothing and leaves the list open.
    if (index < 0 || index >= count_get())
        return true;
    // The pointer may have moved to another row since the press, so the row under the release
    // becomes current before the click is reported.
    if (index != m_current)
        current_set(index, LIST_REASON_NONE);
    // LIST_REASON_CLICK is what child_selection_changed answers with selection_commit; the
    // LIST_REASON_NONE used above commits nothing.
    notify(LIST_REASON_CLICK);
    return true;
}

// ---- Placing, opening and closing ----

Rect ComboboxControl::edit_screen_rect_get()
{
    // The bounds are relative to the window's client area; adding its origin gives screen
    // coordinates, which the popup needs. Without a window they are returned unshifted.
    Rect r = bounds_get();
    if (Window* window = window_get()) {
        const Point origin = window->client_origin_screen_get();
        r = Rect(r.left + origin.x, r.top + origin.y, r.right + origin.x, r.bottom + origin.y);
    }
    return r;
}

Rect ComboboxControl::list_work_area_get()
{
    Window* window = window_get();
    return window && window->has_handle() ? window->work_area_get() : work_area_get();
}

// Used by list_open before showing and by layout to follow the field while the list is open. False
// means the list cannot be shown: no window handle, no popup or no room.
bool ComboboxControl::list_place()
{
    Window* window = window_get();
    if (!window || !window->has_handle())
        return false;
    if (!m_popup)
        m_popup = std::make_unique<ComboboxDropWindow>();
    if (!m_popup->ready(*window))
        return false;
    // The rows are measured in the popup's fonts.
    if (list.window_get() != m_popup.get())
        list.window_set(m_popup.get());
    // At least one row and at most visible_rows: with visible_rows 8, 3 entries give 3 rows and 30
    // give 8.
    const int32_t rows = std::max(1, std::min(list.count_get(), visible_rows));
    const Rect placed
        = combobox_list_place(edit_screen_rect_get(), list.height_for_rows(rows), list_work_area_get());
    if (placed.right < placed.left)
        return false;
    m_list_screen = placed;
    // Inside the popup the list starts at 0,0; the -1 is there because right and bottom are
    // inclusive.
    list.rect_set(Rect(0, 0, placed.width() - 1, placed.height() - 1));
    list.layout();
    // During list_open this is still false, so the popup stays hidden until the current row has
    // been settled.
    if (m_list_shown)
        m_popup->show_at(placed);
    return true;
}

void ComboboxControl::list_open(bool appending)
{
    // BUSY keeps calls made from within an opening or closing from starting another one.
    if (m_list_shown || !usable_get() || (combo_flags_value & combo_flags::BUSY))
        return;
    append_mode = appending;
    const int32_t serial = serial_get();
    // The notice comes before the count is tested, so a handler can fill the list at the moment it
    // is needed. The handler may also destroy the control, which is why the serial is compared
    // before any member is touched.
    list_shown_notify(true);
    if (!is_same(this, serial) || list.count_get() == 0 || !list_place())
        return;
    combo_flags_value |= combo_flags::BUSY;
    if (editable_is()) {
        // With WRITE_TEXT the field's text overwrites the current entry's text. Otherwise the
        // earlier choice is dropped and the entry matching the text becomes current, or none when
        // nothing matches.
        if (combo_flags_value & combo_flags::WRITE_TEXT) {
            if (list.current_index_get() >= 0) {
                if (wide_is())
                    list.entry_text_wide_set(list.current_index_get(), text_get());
                else
                    list.entry_text_set(list.current_index_get(), text_get());
            }
        } else {
            list.selection_clear(true);
            list.current_forget();
            const int32_t match = matching_entry_find();
            if (match >= 0)
                list.current_set(match, LIST_REASON_NONE);
        }
    }
    list.type_ahead_reset();
    list.options_set(listbox_option::NO_HOVER, true);
    list.shown_set(true);
    m_list_shown = true;
    m_popup->show_at(m_list_screen);
    // Taken after the matching above, so list_cancel returns to the row shown at opening and
    // list_key can tell whether the user moved away from it.
    index_at_open = list.current_index_get();
    list.current_scroll(1);
    list.invalidate();
    combo_flags_value &= ~combo_flags::BUSY;
}

// Leaves the current row where it is; list_cancel is the variant that restores it. BUSY is cleared
// before the focus moves and the notices go out, so their handlers find a list that is fully
// closed.
void ComboboxControl::list_close()
{
    if (!m_list_shown || (combo_flags_value & combo_flags::BUSY))
        return;
    combo_flags_value |= combo_flags::BUSY;
    list.shown_set(false);
    m_list_shown = false;
    if (m_popup)
        m_popup->hide();
    drop_button.down_set(false, 0);
    combo_flags_value &= ~combo_flags::BUSY;
    // Moving the focus and each notice can run code that destroys the control, so the serial is
    // compared again after each of them.
    const int32_t serial = serial_get();
    if (has_focus() || list.has_focus())
        focus_request(true);
    if (!is_same(this, serial))
        return;
    list_shown_notify(false);
    if (is_same(this, serial))
        window_command(COMMAND_COMBO_CLOSED, this);
}

void ComboboxControl::list_cancel()
{
    if (!m_list_shown)
        return;
    list_close();
    // list_close refuses while BUSY is set; the choice then stays untouched because the list is
    // still open.
    if (m_list_shown)
        return;
    // The list may have shrunk while open, so the remembered index is checked again. If nothing
    // was current at opening, a single-choice list goes back to no choice, while a multiple-choice
    // list keeps its marks.
    if (index_at_open >= 0 && index_at_open < list.count_get()) {
        list.current_put(index_at_open);
    } else if (!list.multiple_is()) {
        list.current_forget();
        list.selection_clear(true);
    }
}

// Closing by the toggle counts as a cancel: a row reached meanwhile is not taken over.
void ComboboxControl::list_toggle()
{
    if (m_list_shown)
        list_cancel();
    else
        list_open(false);
}

// Turns the current row into the field's text, closes a single-choice list and then reports the
// choice. Without a current row it merely closes. KEEP_TEXT skips the text but not the closing and
// the reports.
void ComboboxControl::selection_commit(int32_t kind)
{
    const int32_t current = list.current_index_get();
    const ListboxEntry* entry = list.entry_get(current);
    if (!entry) {
        list_close();
        return;
    }
    // Copied, so the entry's texts stay usable even if a later call changes the list.
    const ListboxEntry chosen = *entry;
    if (!(combo_flags_value & combo_flags::KEEP_TEXT)) {
        if (list.multiple_is()) {
            text_set_quiet(selected_texts_joined(), false);
        } else {
            undo_record_push();
            String text;
            bool wide = false;
            if (number_entries) {
                const char* p = chosen.text.data();
                // Takes the first number out of the entry: "Size 12 pt" gives "12" and "about -5"
                // gives "-5". A '-' counts as a sign wherever it is met first, so "A-4" gives
                // "-4". Without digits the result is "0", and digits beyond the range stop at
                // 2147483647.
                while (*p && *p != '-' && (*p < '0' || *p > '9'))
                    ++p;
                const bool negative = *p == '-';
                long long value = 0;
                for (const char* q = p + (negative ? 1 : 0); *q >= '0' && *q <= '9'; ++q)
                    value = std::min<long long>(value * 10 + (*q - '0'), INT32_MAX);
                text = String(std::to_string(negative ? -value : value).c_str());
            } else if (wide_is()) {
                wide = true;
                text = chosen.has_wide() ? chosen.text_wide : String();
                if (!chosen.has_wide())
                    narrow_to_wide(chosen.text, text);
            } else {
                text = chosen.text;
            }
            // The entry joins what is already there: "red" with separator "; " and entry "blue"
            // gives "red; blue". A separator already typed at the end is stripped first, so "red;
            // " gives the same, and an empty field gets no leading separator. The joining is done
            // in narrow text, hence the conversion of a wide entry.
            if (append_mode) {
                String prepared;
                text_narrow_get(prepared);
                if (wide)
                    wide_to_narrow(text, text);
                if (prepared.length() > 0) {
                    separator_trailing_strip(prepared, separator);
                    prepared.append(separator);
                }
                // With no quote_characters each appended entry is quoted; otherwise just one that
                // contains any of them. If a blank is among them, "light blue" is quoted and
                // "blue" is not. An empty quote turns quoting off.
                bool needs_quote = quote_characters.length() == 0;
                for (int32_t i = 0; !needs_quote && i < quote_characters.length(); ++i)
                    needs_quote
                        = std::string(text.data()).find(quote_characters.data()[i]) != std::string::npos;
                if (needs_quote && quote.length() > 0) {
                    prepared.append(quote);
                    prepared.append(text);
                    prepared.append(quote);
                } else {
                    prepared.append(text);
                }
                text_set_quiet(prepared, false);
                caret_move(length_get(), true);
            } else {
                text_set_quiet(text, wide);
            }
        }
    }
    const int32_t serial = serial_get();
    // A multiple-choice list stays open so that more rows can be marked.
    if (!list.multiple_is())
        list_close();
    if (!is_same(this, serial))
        return;
    feature_buttons_update();
    choice_changed_notify(kind);
    // The pick command goes last and needs a fresh serial check, since the handler of the change
    // notice may have removed the control.
    if (is_same(this, serial) && pick_command != COMMAND_NONE)
        window_command(pick_command, this);
}

// ---- Reports of the list ----

void ComboboxControl::child_selection_changing(Control* child, int32_t reason)
{
    // Moving through the rows by key or by a press has other reasons and is not announced as a
    // coming change.
    if (child == &list && (reason == LIST_REASON_CLICK || reason == LIST_REASON_ENTER))
        choice_changing_notify(2);
}

bool ComboboxControl::child_selection_changed(Control* child, int32_t reason)
{
    if (child != &list)
        return false;
    if (reason == LIST_REASON_CLICK || reason == LIST_REASON_ENTER) {
        list.invalidate();
        selection_commit(2);
        return true;
    }
    // Escape arrives here as a reason from list_key and undoes the moves made while the list was
    // open.
    if (reason == LIST_REASON_ESCAPE) {
        list_cancel();
        return true;
    }
    return false;
}

// ---- The drop button ----

Rect ComboboxControl::drop_button_rect_get() const
{
    const Rect& content = content_rect_get();
    const int32_t height = content.bottom - content.top + 1;
    // A content height of 20 gives a width of 18; with the right edge at 199 the button covers
    // 182..199.
    const int32_t width = std::max(1, height * DROP_BUTTON_WIDTH_PERCENT / 100);
    return Rect(content.right - width + 1, content.top, content.right, content.bottom);
}

void ComboboxControl::feature_buttons_update()
{
    EditboxControl::feature_buttons_update();
    // LIST_ONLY_BUILT keeps the button for an empty list, which the notice in list_open can still
    // fill.
    const bool wanted
        = !multi_line_is() && (list.count_get() > 0 || (combo_flags_value & combo_flags::LIST_ONLY_BUILT));
    const bool was_visible = drop_button.visible_get();
    // Without a list to drop the button is kept hidden, not only unshown: showing the field shows its
    // subcontrols after this has run, and would bring the button back.
    drop_button.hidden_set(!wanted || state_has(control_state::HIDDEN));
    const bool shown = visible_get() && wanted;
    if (drop_button.visible_get() != shown)
        drop_button.shown_set(shown);
    // layout calls this method itself, so a request without a change of visibility would ask for a
    // new layout after each layout.
    if (drop_button.visible_get() != was_visible && window_get())
        layout_request();
}

void ComboboxControl::layout()
{
    EditboxControl::layout();
    // An open list follows the field to its new place, and closes when there is no room for it any
    // more.
    if (m_list_shown) {
        drop_button.down_set(false, 0);
        list.options_set(listbox_option::NO_HOVER, true);
        if (!list_place())
            list_close();
    }
    feature_buttons_update();
    if (!drop_button.visible_get() || !window_get())
        return;
    const Rect button = drop_button_rect_get();
    // In a field too narrow for both, the text keeps the room and the button is not placed.
    if (button.left <= text_rect.left)
        return;
    drop_button.rect_set(button);
    drop_button.layout();
    // Must follow the base layout, which sets text_rect; the text then ends one pixel before the
    // button.
    text_rect.right = std::min(text_rect.right, button.left - 1);
}

void ComboboxControl::child_button_pressed(Control* child)
{
    if (child != &drop_button)
        return;
    // Taking the focus can run handlers that destroy the control, so the list is toggled after the
    // serial has been compared.
    const int32_t serial = serial_get();
    focus_request(true);
    if (is_same(this, serial))
        list_toggle();
}

void ComboboxControl::shown_changed(bool shown)
{
    // The list lives in a popup of its own and would stay on screen after the field is gone, so it
    // is cancelled first.
    if (!shown)
        list_cancel();
    EditboxControl::shown_changed(shown);
    feature_buttons_update();
}

void ComboboxControl::shown_applied(bool hidden)
{
    EditboxControl::shown_applied(hidden);
    feature_buttons_update();
}

void ComboboxControl::enabled_changed(bool enable)
{
    if (!enable)
        list_cancel();
    EditboxControl::enabled_changed(enable);
}

void ComboboxControl::broadcast(int32_t x, int32_t y)
{
    list_cancel();
    EditboxControl::broadcast(x, y);
}

void ComboboxControl::focus_changed(bool gained)
{
    // The highlight applies to a field that cannot be edited and whose focus colour pair still has
    // these two ids; a field given other focus colours keeps them unhighlighted.
    if (!editable_is() && color_id_get(COLOR_PAIR_FOCUS, false) == COLOR_FOCUS_BACKGROUND
        && color_id_get(COLOR_PAIR_FOCUS, true) == COLOR_FOCUS_TEXT
        && !setting_get_bool(SETTING_NO_FOCUS_HIGHLIGHT))
        highlight_set(gained);
    EditboxControl::focus_changed(gained);
}

void ComboboxControl::group_focus_taken()
{
    if (!editable_is())
        list_open(false);
    else
        EditboxControl::group_focus_taken();
}

int32_t ComboboxControl::width_preferred_get()
{
    Window* window = window_get();
    // Without a window there are no fonts to measure with, so a fixed width is answered.
    if (!window)
        return 30;
    const int32_t em = std::max(1, line_height_get());
    int32_t buttons = drop_button.visible_get() ? drop_button.width_preferred_get() : 0;
    int32_t width = buttons + 4 * em;
    // The widest entry replaces the default of four line heights plus button. With a line height
    // of 16, a button of 18, a widest entry of 120 and a padding of 3, the default is 82 and this
    // gives 126.
    if (combo_flags_value & combo_flags::WIDEST_ENTRY)
        width = std::max(list.preferred_width_get(window), buttons + em) + 2 * padding_get();
    return width;
}

bool ComboboxControl::command_handle(int32_t id)
{
    switch (id) {
    case COMMAND_COMBO_APPEND_OPEN:
        list_open(true);
        return true;
    case COMMAND_COMBO_OPEN:
        list_open(false);
        return true;
    case COMMAND_COMBO_CLEAR_CHOICE:
        selection_clear(4);
        return true;
    case COMMAND_COMBO_CLEAR_LIST:
        // An empty list is not asked about; a refusal still counts as handled.
        if (list.count_get() > 0 && list_clear_confirm())
            list_clear();
        return true;
    default:
        return EditboxControl::command_handle(id);
    }
}

bool ComboboxControl::list_clear_confirm()
{
    return message_box_yes_no(String("Clear List"),
        String("This will delete all entries in the drop-down list."), 0, window_get(),
        message_flags::ICON_QUESTION);
}

bool ComboboxControl::context_menu_options(Menu& menu, Point point, int32_t flags)
{
    return EditboxControl::context_menu_options(menu, point, flags);
}

void ComboboxControl::options_menu_head_add(Menu& menu)
{
    // The menu entry is bound to auto_complete itself and has no command, so command_handle needs
    // no case for it.
    if (!m_list_shown && enabled_get() && (combo_flags_value & combo_flags::AUTO_COMPLETE_OPTION))
        menu.check_option_add(String("Auto-complete"), COMMAND_NONE, &auto_complete, 0);
}

void ComboboxControl::context_menu_tail_add(Menu& menu)
{
    if (m_list_shown || !enabled_get())
        return;
    // Offered under the same flags as the Delete key in key_down, and only when there is text to
    // clear.
    if (!editable_is() && (combo_flags_value & combo_flags::DELETE_CLEARS) && !text_empty_is())
        menu.option_add(String("Clear selection\tDel"), COMMAND_COMBO_CLEAR_CHOICE, nullptr, 0);
    if ((combo_flags_value & combo_flags::CLEAR_LIST_OPTION) && list.count_get() > 0) {
        menu.separator_add();
        menu.option_add(String("Clear list"), COMMAND_COMBO_CLEAR_LIST, nullptr, 0);
    }
}

// ---- Keys, mouse and wheel ----

bool ComboboxControl::in_table() const
{
    // The whole chain of parents is searched, so a drop-down nested deeper inside a table's cell
    // counts too.
    for (Control* p = parent_control_get(); p; p = p->parent_control_get())
        if (p->type_get() == CONTROL_TYPE_TABLE)
            return true;
    return false;
}

// Handles keys while the list is open. Movement keys only change the current row; the text follows
// when Enter or an opening key commits it. False leaves the key to the caller.
bool ComboboxControl::list_key(int32_t key, uint32_t modifiers)
{
    const uint32_t mods = modifiers & KEY_MODIFIER_MASK;
    if ((key == KEY_UP && mods == INPUT_ALT) || (key == KEY_DOWN && mods == INPUT_ALT)
        || (key == key_function(4) && !mods)) {
        // Closing by the opening keys keeps the entry chosen meanwhile.
        if (list.current_index_get() >= 0 && list.current_index_get() != index_at_open)
            list.notify(LIST_REASON_ENTER);
        else
            list_cancel();
        return true;
    }
    if (mods & (INPUT_CTRL | INPUT_ALT))
        return false;
    const int32_t count = list.count_get(), current = list.current_index_get();
    // -2 stands for "no movement key". -1 cannot, because Up from row 0 yields it and is then
    // clamped back to 0.
    int32_t target = -2;
    switch (key) {
    case KEY_DOWN:
        target = current < 0 ? 0 : current + 1;
        break;
    case KEY_UP:
        target = current < 0 ? 0 : current - 1;
        break;
    case KEY_HOME:
        target = 0;
        break;
    case KEY_END:
        target = count - 1;
        break;
    case KEY_PAGE_DOWN:
        target = list.page_down_index_get();
        break;
    case KEY_PAGE_UP:
        target = list.page_up_index_get();
        break;
    case KEY_ENTER:
        if (current >= 0)
            list.notify(LIST_REASON_ENTER);
        else
            list_close();
        return true;
    case KEY_ESCAPE:
        list.notify(LIST_REASON_ESCAPE);
        return true;
    default:
        break;
    }
    if (target != -2) {
        // The inner maximum keeps the clamp's upper bound from falling below its lower one when
        // the list is empty. Down on the last of 5 rows gives 5, clamped to 4, so nothing changes.
        target = std::clamp(target, 0, std::max(0, count - 1));
        if (count > 0 && target != current)
            list.current_set(target, LIST_REASON_KEY);
        return true;
    }
    // type_ahead refuses characters above 0xFFFF itself, which ends in the beep.
    if (key > 0 && key < 0x10000000 && key >= ' ') {
        if (!list.type_ahead(uint32_t(key)))
            beep();
        return true;
    }
    return false;
}

bool ComboboxControl::key_down(int32_t key, uint32_t modifiers)
{
    const uint32_t mods = modifiers & KEY_MODIFIER_MASK;
    // Tested before the open list gets its keys, so Delete clears the choice whether the list is
    // open or not.
    if (key == KEY_DELETE && !editable_is() && (combo_flags_value & combo_flags::DELETE_CLEARS)) {
        selection_clear(4);
        return true;
    }
    if (m_list_shown)
        return list_key(key, modifiers);
    if ((key == KEY_DOWN && mods == INPUT_ALT) || (key == key_function(4) && !mods)) {
        list_open(false);
        return true;
    }
    if (!mods) {
        // Inside a table a plain Down is left to the base class, and Enter opens the list instead.
        if (key == KEY_DOWN && !(combo_flags_value & combo_flags::NO_DOWN_OPEN) && !in_table()) {
            list_open(false);
            return true;
        }
        if (key == KEY_ENTER && in_table() && !multi_line_is()) {
            list_open(false);
            return true;
        }
    }
    if (!(mods & (INPUT_CTRL | INPUT_ALT)) && letter_is(key) && !editable_is()) {
        list_open(false);
        // list_open can refuse, for instance with an empty list, so the letter is searched only
        // when the list is really open. Shift does not prevent this, Ctrl and Alt do.
        if (m_list_shown && !list.type_ahead(uint32_t(key)))
            beep();
        return true;
    }
    return EditboxControl::key_down(key, modifiers);
}

bool ComboboxControl::mouse_left_down(int32_t x, int32_t y, uint32_t flags)
{
    // The button is tried first; after that a field that cannot be edited acts as one large
    // button, while an editable one treats the press as a caret or selection press.
    if (drop_button.visible_get()) {
        const Rect& b = drop_button.bounds_get();
        if (x >= b.left && x <= b.right && y >= b.top && y <= b.bottom)
            return drop_button.mouse_left_down(x, y, flags);
    }
    if (editable_is())
        return EditboxControl::mouse_left_down(x, y, flags);
    if (!enabled_get()) {
        sound_system_hand_play();
        return true;
    }
    const int32_t serial = serial_get();
    focus_request(true);
    if (is_same(this, serial))
        list_toggle();
    return true;
}

bool ComboboxControl::wheel(int32_t x, int32_t y, double amount)
{
    if (multi_line_is() || m_list_shown || setting_get_bool(SETTING_NO_WHEEL_CHOICE) || list.count_get() == 0)
        return EditboxControl::wheel(x, y, amount);
    int32_t current = list.current_index_get();
    // Without a current row the wheel starts at the entry matching the text, or at the first one,
    // and does not step yet.
    if (current < 0)
        current = std::max(0, matching_entry_find());
    else
        current += amount > 0 ? -1 : 1; // away from the user: the entry above
    // There is no wrapping: rolling on from the last of 3 rows gives 3, which selects nothing, yet
    // the wheel still counts as used.
    if (current >= 0 && current < list.count_get())
        entry_select_notify(current, 2);
    return true;
}

// Completes the text as it is typed: "Gr" with an entry "Green" becomes "Green" with "een"
// selected, so the next character typed replaces the proposal. It needs the caret at the end, no
// selection and narrow text, whose positions are bytes.
void ComboboxControl::character_typed(uint32_t, uint32_t)
{
    if (!auto_complete || selection_exists() || caret != length_get() || wide_is() || length_get() == 0)
        return;
    String typed;
    text_narrow_get(typed);
    const int32_t found = list.entry_find_prefix(typed);
    if (found < 0)
        return;
    const String full = list.entry_text_get(found);
    // An entry no longer than the typed text has nothing to add.
    if (full.length() <= typed.length())
        return;
    const int32_t start = typed.length();
    // The typed part is kept as it stands and only the rest comes from the entry.
    text_set_quiet(
        String(std::string(typed.data(), size_t(start)).append(full.data() + start).c_str()), false);
    selection_set(start, length_get());
}
