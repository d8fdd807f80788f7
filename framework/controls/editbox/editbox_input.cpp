// The editbox's input: every key it answers, the mouse (clicks, double clicks, drag selection, block
// selection, automatic scrolling), the focus and its ticks.

#include "framework/controls/editbox/editbox.h"
#include "framework/controls/editbox/editbox_units.h"
#include "framework/controls/window.h"
#include "framework/drawing/window_wrappers.h"
#include "framework/platform/ticks.h"
#include "framework/window/keyboard.h"
#include "framework/window/message_table.h"

#include <algorithm>
#include <cmath>

using namespace control_state;
using namespace editbox_flags;
namespace units = editbox_units;

namespace {

// Turns keys, mouse events and ticks into caret moves, selections, edits and scrolling. A key runs
// down one ordered chain in key_down, from macros and Alt combinations over navigation to editing
// and typing; true means consumed, false leaves it to the caller. A left press sets caret, anchor
// and selection_mode and raises MOUSE_SELECTING, mouse_move extends the selection, and
// mouse_selection_end closes it. While the button is held, tick replays mouse_move at the current
// cursor position. A press inside a selection instead arms m_drag_armed and waits for a move or
// the release.
constexpr uint32_t TICK_MOUSE_SELECTION = 0x1;
constexpr uint32_t EDITBOX_INPUT_TICK_BLINK = 0x2;
constexpr uint32_t MOUSE_SECOND_PRESS = 0x400;
constexpr uint32_t BLINK_PHASE_MS = 200;
constexpr uint32_t VK_LBUTTON_CODE = 0x01;

} // namespace

// ---- Keys ------------------------------------------------------------------------------------------------

bool EditboxControl::key_down(int32_t key, uint32_t modifiers)
{
    const uint32_t mods = modifiers & KEY_MODIFIER_MASK;
    const bool shift = mods & INPUT_SHIFT, ctrl = mods & INPUT_CTRL, alt = mods & INPUT_ALT;
    // A failed action beeps, but the key still counts as consumed.
    const auto acted = [this](bool ok) {
        if (!ok)
            beep();
        return true;
    };
    if (!password_is && macro_key(key, mods))
        return true;
    // Each path in this block returns, so an Alt combination never reaches navigation or typing.
    if (alt) {
        if (key == KEY_BACKSPACE && !shift && !ctrl)
            return acted(undo());
        if (ctrl && (key == KEY_PAD_ADD || key == KEY_PAD_SUBTRACT)) {
            if (edit_flags2 & editbox_flags2::NO_INTEGER_STEP)
                return false;
            return acted(!read_only_is() && integer_step(key == KEY_PAD_ADD ? 1 : -1));
        }
        if (key == 'S' && shift && !ctrl) {
            if (!(edit_flags2 & 0x100000))
                selection_speak();
            return true;
        }
        return tool_key(key, mods);
    }
    if (key == KEY_ENTER && enter_command != 0) {
        command_dispatch(enter_command, COMMAND_TO_WINDOW, this);
        return true;
    }
    const bool in_table = parent_control_get() && parent_control_get()->type_get() == CONTROL_TYPE_TABLE;
    if (multi_line_is() && (edit_flags & VIEWER)) {
        // A viewer has no caret to move: the keys scroll the text.
        const int32_t page = std::max(1, text_box.visible_count_get() - 1);
        // A page is one line less than the visible count: 20 visible lines scroll by 19, so one
        // line stays in view. Home and End without Ctrl break out and are refused further down.
        switch (key) {
        case KEY_UP:
            return scroll_lines(-1), true;
        case KEY_DOWN:
            return scroll_lines(1), true;
        case KEY_PAGE_UP:
            return scroll_lines(-page), true;
        case KEY_PAGE_DOWN:
            return scroll_lines(page), true;
        case KEY_HOME:
        case KEY_END:
            if (ctrl)
                return scroll_to_line(key == KEY_HOME ? 0 : std::max(0, text_box.lines_count() - 1), true),
                       true;
            break;
        default:
            break;
        }
    }
    if (multi_line_is() && !(edit_flags & VIEWER)) {
        if (key == KEY_PAGE_UP)
            return acted(page_up(mods));
        if (key == KEY_PAGE_DOWN)
            return acted(page_down(mods));
        if (key == KEY_UP) {
            if (in_table && caret_line_get() == 0)
                return false;
            return acted(caret_up(mods));
        }
        if (key == KEY_DOWN) {
            if (in_table && caret_line_get() >= text_box.lines_count() - 1)
                return false;
            return acted(caret_down(mods));
        }
    }
    // Letters that break out of this switch are offered to tool_key, and those it declines go on
    // down the chain. Ctrl+V and Ctrl+X take that way to the tests below the read-only check.
    if (ctrl && key >= 'A' && key <= 'Z') {
        switch (key) {
        case 'A':
            if (shift)
                break;
            select_all(false);
            return true;
        case 'B':
            if (shift)
                return bookmark_set();
            return bookmark_return();
        case 'C':
            if (shift)
                break;
            clipboard_copy(0);
            return true;
        case 'Q':
            if (read_only_is())
                return acted(false);
            return acted(line_delete(EDITBOX_CARET_POSITION, 0));
        case 'Y':
            return acted(!read_only_is() && redo());
        case 'Z':
            return acted(!read_only_is() && undo());
        case 'L':
        case 'U':
            if (shift && !(edit_flags & 0x80000)) {
                if (read_only_is())
                    return acted(false);
                return acted(case_convert(key == 'U'));
            }
            if (key == 'L' && !shift)
                return acted(calculator_show());
            break;
        case 'D':
            if (!shift)
                return acted(calendar_show());
            break;
        default:
            break;
        }
        if (tool_key(key, mods))
            return true;
    }
    if (key == KEY_INSERT) {
        if (ctrl)
            return clipboard_copy(0), true;
        if (shift)
            return read_only_is() ? acted(false) : acted(paste());
        if (edit_flags & OVERWRITE_ONLY)
            return acted(false);
        insert_mode_toggle();
        return true;
    }
    if (key == KEY_HOME || key == KEY_END) {
        if (edit_flags & VIEWER)
            return false;
        key == KEY_HOME ? caret_to_line_start(mods) : caret_to_line_end(mods);
        return true;
    }
    if (key == KEY_LEFT || key == KEY_RIGHT) {
        if (edit_flags & VIEWER)
            return false;
        // Only a bare caret at the very start or end gives the key up to the caller; with Shift or
        // a selection the arrow is still handled here.
        if (in_table && !shift && !selection_exists()
            && ((key == KEY_LEFT && caret == 0) || (key == KEY_RIGHT && caret >= length_get())))
            return false;
        if (ctrl)
            return acted(key == KEY_LEFT ? word_left(mods) : word_right(mods));
        return acted(key == KEY_LEFT ? caret_left(mods) : caret_right(mods));
    }
    // The keys below change the text. A read-only box returns false here without a beep, unlike
    // the keys above that test read_only_is themselves.
    if (read_only_is())
        return false;
    if (key == KEY_BACKSPACE) {
        if (mods == 0)
            return acted(character_delete(true));
        if (mods == INPUT_CTRL)
            return acted(word_delete_backward());
        return false;
    }
    if (key == KEY_TAB) {
        if (!(edit_flags & TAB_INSERTS))
            return false;
        if (ctrl)
            return false;
        // With a stream selection Tab works on lines and Shift is passed on; without one Shift+Tab
        // is left to the caller.
        if (stream_selection_exists())
            return acted(lines_indent(shift));
        if (shift)
            return false;
        return acted(character_insert('\t'));
    }
    if (key == KEY_ENTER) {
        // A single-line editbox leaves Enter to its window, which presses the default button.
        if ((mods & ~uint32_t(INPUT_SHIFT)) || !multi_line_is())
            return false;
        return acted(enter_key_handle());
    }
    if (ctrl && key == 'V' && !shift)
        return acted(paste());
    if ((ctrl && key == 'X' && !shift) || (shift && key == KEY_DELETE))
        return acted(cut());
    if (key == KEY_DELETE) {
        if (mods == 0)
            return acted(character_delete(false));
        if (mods == INPUT_CTRL) {
            word_delete_forward();
            return false;
        }
        return false;
    }
    if (ctrl)
        return false;
    // With minimum -10, '-' at caret 0 falls through and is typed, while at caret 2 it steps the
    // value down.
    if ((edit_flags2 & editbox_flags2::SPIN_BUTTONS) && (key == '+' || key == '-')) {
        // '-' at the start of a field that may hold negative numbers is the sign being typed.
        const bool sign_typed = key == '-' && caret == 0 && input_type != 1 && input_type != 5 && minimum < 0;
        if (!sign_typed)
            return acted(spin(key == '+' ? step : -step));
    }
    if (key < 0 || key >= 0x10000000 || key == KEY_ESCAPE)
        return false;
    uint32_t c = uint32_t(key);
    // A narrow box takes only characters that convert to exactly one byte. A '?' from the
    // conversion counts as "no counterpart", since the key itself was above 127. Codes above
    // 0xFFFF were cut to 16 bits by the cast and are refused.
    if (!wide_is() && c > 127) {
        String narrow;
        const char16_t unit = char16_t(c);
        String wide;
        wide.assign_wide(&unit, 1);
        wide_to_narrow(wide, narrow);
        if (narrow.length() != 1 || c > 0xFFFF)
            return false;
        c = uint8_t(narrow[0]);
        if (c == '?' && key != '?')
            return false;
    }
    if (c > (wide_is() ? 0xFFFFu : 0xFFu))
        return false;
    // Even in overwrite mode a character typed at the end or on a line break is inserted, since
    // overwriting there would swallow the break or run past the text.
    const bool at_break = caret >= length_get() || units::is_break(unit_at(caret));
    const bool inserting = insert_mode_get() || at_break;
    // Tested before the edit, so a number that would leave its range is reported and the text
    // stays as it was.
    if (typed_number_exceeds_range(c, !inserting)) {
        number_range_say();
        return true;
    }
    const bool ok = inserting ? character_insert(c) : character_overwrite(c);
    if (!ok)
        return acted(false);
    character_typed(c, mods);
    return true;
}

// ---- Mouse -----------------------------------------------------------------------------------------------

void EditboxControl::word_bounds_at(int32_t position, int32_t& start, int32_t& end) const
{
    // The empty range at position is the answer when no word is found or the bounds come back
    // inverted, so callers need no failure case.
    start = end = position;
    const uint32_t option = (edit_flags2 & editbox_flags2::WORD_SCAN_OPTION) ? 1 : 0;
    const String& text = text_box.text_string();
    const bool found = wide_is() ? text.word_bounds_wide(position, &start, &end, option)
                                 : text.word_bounds(position, &start, &end, option);
    if (!found || start < 0 || end < start) {
        start = end = position;
        return;
    }
    end = std::min(end, length_get());
}

// The line count is delta times the wheel setting, rounded: a delta of 0.5 at 3 lines gives 1.5,
// so 2 lines up. A setting of 0 or less counts as 1, and the clamp keeps the cast to 32 bits in
// range.
bool EditboxControl::wheel(int32_t, int32_t, double delta)
{
    if (!multi_line_is() || delta == 0)
        return false;
    const int64_t lines = std::llround(std::fabs(delta) * std::max(1, wnd::wheel_scroll_lines_get()));
    // A turn away from the user (positive) shows the lines above.
    scroll_lines(int32_t(std::clamp<int64_t>(delta > 0 ? -lines : lines, -INT32_MAX, INT32_MAX)));
    return true;
}

bool EditboxControl::mouse_left_down(int32_t x, int32_t y, uint32_t flags)
{
    if (ButtonControl* button = feature_button_at(x, y))
        return button->mouse_left_down(x, y, flags);
    if (!enabled_get()) {
        beep();
        return true;
    }
    const int32_t position = position_at_point(x, y, true);
    if (position < 0)
        return true;
    const uint32_t press_mods = flags & KEY_MODIFIER_MASK;
    if (press_mods == 0 && !(flags & MOUSE_SECOND_PRESS) && stream_selection_exists() && text_drag_enabled()
        && position >= selection_start_get() && position < selection_end_get()) {
        // A press inside the selection may start a drag; without one the release drops the selection.
        m_drag_armed = true;
        return true;
    }
    // Both values are read before caret_move changes the state: a Shift press needs the old caret
    // as its anchor.
    const int32_t old_caret = caret;
    const bool had_stream = stream_selection_exists();
    caret_move(position, true);
    desired_x = point_to_text(Point { x, y }).x;
    const uint32_t mods = flags & KEY_MODIFIER_MASK;
    if (selection_allowed()) {
        // Without Shift or Alt the anchor lands on the caret, an empty selection that grows with
        // the mouse. With Shift and no stream, caret 4 and a press at 10 give the range 4 to 10;
        // an existing stream keeps its anchor.
        if (!(mods & (INPUT_SHIFT | INPUT_ALT))) {
            anchor = position;
            selection_mode = (flags & MOUSE_SECOND_PRESS) ? EDITBOX_SELECT_WORDS : EDITBOX_SELECT_STREAM;
        } else if ((mods & INPUT_SHIFT) && !had_stream) {
            anchor = old_caret;
            selection_mode = EDITBOX_SELECT_STREAM;
        } else if (mods == INPUT_ALT && multi_line_is()) {
            const Point p = point_to_text(Point { x, y });
            block_select(p, p);
        }
    }
    // A box marked focused while the window's keys go elsewhere (a container above it holds them) takes
    // them too.
    if ((!has_focus() || !window_focus_holds()) && !state_has(NOT_TAB_STOP)) {
        if (Control* parent = parent_control_get())
            parent->focus_set(true, true);
        focus_set(true, true);
    }
    if (selection_allowed()) {
        // mouse_move extends the selection only while this flag is set, and the tick reason lets
        // tick drive it while the mouse stands still. The countdown of 2 delays the first
        // automatic scroll.
        edit_flags |= MOUSE_SELECTING;
        autoscroll_countdown = 2;
        tick_reasons_add(TICK_MOUSE_SELECTION);
    }
    invalidate();
    return true;
}

void EditboxControl::autoscroll_step(int32_t x)
{
    autoscroll_countdown = 2;
    if (multi_line_is() && text_box.visible_count_get() > 3) {
        const int32_t line = caret_line_get(), first = text_box.first_line_get();
        if (line <= first)
            scroll_lines(-1);
        else if (line >= first + text_box.visible_count_get() - 1)
            scroll_lines(1);
    }
    if (!multi_line_is() || !text_box.word_wrap_get()) {
        if (x < text_rect.left)
            caret_step(-1);
        else if (x > text_rect.right)
            caret_step(1);
    }
}

// Bit 0x8 stands for the held left button; tick passes the same bit. An armed drag is settled
// first, and automatic scrolling runs before the position is looked up, so that position belongs
// to the scrolled text.
bool EditboxControl::mouse_move(int32_t x, int32_t y, uint32_t flags)
{
    if (m_drag_armed) {
        const int32_t position = position_at_point(x, y, true);
        if (!(flags & 0x8)) {
            m_drag_armed = false;
        } else if (position < selection_start_get() || position > selection_end_get()) {
            m_drag_armed = false;
            drag_start(x, y, flags);
        }
        return true;
    }
    if (!(edit_flags & MOUSE_SELECTING))
        return false;
    // tick lowers the countdown before it calls here and autoscroll_step sets it back to 2, so a
    // held button scrolls on every second tick, however often the mouse moves.
    if ((flags & 0x8) && autoscroll_countdown <= 0)
        autoscroll_step(x);
    if (!(flags & 0x8)) {
        mouse_selection_end();
        return true;
    }
    if (selection_mode == EDITBOX_SELECT_BLOCK) {
        block_end = point_to_text(Point { x, y });
        invalidate();
        return true;
    }
    int32_t position = position_at_point(x, y, true);
    if (position < 0)
        return true;
    // Keeps the word picked first inside the selection. With that word at 10 to 15 and the anchor
    // at 10, moving to 22 in a word 20 to 25 gives 10 to 25; moving to 3 in a word 2 to 6 flips
    // the anchor to 15 and puts the caret at 2.
    if (selection_mode == EDITBOX_SELECT_WORDS) {
        int32_t start = 0, end = 0;
        word_bounds_at(position, start, end);
        if (position < anchor) {
            anchor = std::max(anchor, m_word_end);
            position = start;
        } else {
            anchor = std::min(anchor, m_word_start);
            position = std::max(end, position);
        }
        if (position < m_word_start && anchor < m_word_end)
            anchor = m_word_end;
        if (position >= m_word_end && anchor > m_word_start)
            anchor = m_word_start;
    }
    caret_move(position, true);
    if (Window* window = window_get())
        window->editbox_selection_changed(this);
    invalidate();
    return true;
}

// Does nothing when no mouse selection is running, so release, focus loss and tick can all call
// it. A click without a move leaves anchor equal to caret, and that empty selection becomes none;
// a block keeps its mode.
void EditboxControl::mouse_selection_end()
{
    if (!(edit_flags & MOUSE_SELECTING))
        return;
    edit_flags &= ~MOUSE_SELECTING;
    tick_reason_clear(TICK_MOUSE_SELECTION);
    if (selection_mode != EDITBOX_SELECT_BLOCK && anchor == caret) {
        selection_mode = EDITBOX_SELECT_NONE;
        anchor = -1;
    }
}

bool EditboxControl::mouse_left_up(int32_t x, int32_t y, uint32_t flags)
{
    // The button that took the press also gets the release, wherever the pointer is by then.
    if (ButtonControl* button = feature_button_down())
        return button->mouse_left_up(x, y, flags);
    if (m_drag_armed) {
        // A click into the selection that did not become a drag.
        m_drag_armed = false;
        selection_clear();
        // A negative result of position_at_point becomes the start of the text. Focus is set here
        // because the arming press returned before it reached the focus code.
        caret_move(std::max(0, position_at_point(x, y, true)), true);
        if (!has_focus())
            focus_set(true, true);
        return true;
    }
    mouse_selection_end();
    return true;
}

// Picks a word, or the whole line when Shift is held or the click lies right of the line's text; a
// line starting at 40 with length 12 gives 40 to 52. The range is kept in m_word_start and
// m_word_end, around which mouse_move then extends by words.
bool EditboxControl::mouse_left_double_click(int32_t x, int32_t y, uint32_t flags)
{
    const uint32_t mods = flags & KEY_MODIFIER_MASK;
    if ((mods & (INPUT_CTRL | INPUT_ALT)) || length_get() == 0 || !selection_allowed())
        return false;
    int32_t line = 0;
    const int32_t position = position_at_point(x, y, true, &line);
    if (position < 0)
        return false;
    const TextBoxLine* record = text_box.line_get(line);
    const bool beyond
        = record && point_to_text(Point { x, y }).x >= record->width + text_box.line_offset_get(line);
    int32_t start = 0, end = 0;
    if ((mods & INPUT_SHIFT) || beyond) {
        start = record ? record->start : 0;
        end = record ? record->start + record->length : length_get();
    } else {
        word_bounds_at(position, start, end);
    }
    m_word_start = start;
    m_word_end = end;
    selection_mode = EDITBOX_SELECT_WORDS;
    anchor = -1;
    selection_set(start, end);
    return true;
}

// Returns false even after moving the caret, so the press still counts as unhandled. A stream
// selection blocks the move.
bool EditboxControl::mouse_right_down(int32_t x, int32_t y, uint32_t flags)
{
    if ((edit_flags & RIGHT_CLICK_MOVES_CARET) && (flags & KEY_MODIFIER_MASK) == 0
        && !stream_selection_exists())
        caret_to_point(Point { x, y });
    return false;
}

// ---- Focus and ticks -------------------------------------------------------------------------------------

void EditboxControl::focus_changed(bool gained)
{
    feature_buttons_update();
    if (gained) {
        caret_move(caret, true);
        caret_update(false);
    } else {
        // Also stops the selection ticks, which would otherwise go on following the mouse without
        // the focus.
        mouse_selection_end();
        caret_hide();
    }
    invalidate();
}

void EditboxControl::focus_tabbed_in()
{
    // An existing selection is left alone, and text in front of first_editable stays out of the
    // new one.
    if (!(edit_flags & SELECT_ON_TAB) || selection_exists() || length_get() == 0 || !selection_allowed()
        || !usable_get())
        return;
    selection_mode = EDITBOX_SELECT_STREAM;
    selection_set(length_get(), first_editable);
}

void EditboxControl::tick()
{
    const uint32_t reasons = tick_reasons_get();
    if (reasons & EDITBOX_INPUT_TICK_BLINK) {
        if (!selection_exists()) {
            selection_blink_set(false);
        } else {
            // The signed difference survives the wrap of the 32-bit tick count. A flip at 1000
            // sets blink_tick to 1200: at 1100 the gap is -100 and nothing happens, at 1400 it is
            // 200 and the selection flips again.
            const uint32_t now = tick_count_get();
            const int32_t gap = int32_t(now - blink_tick);
            // blink_tick is set a phase ahead, so the next flip comes two phases later; a tick count
            // that went back by more than a phase (a clock change) flips at once.
            if (gap >= int32_t(BLINK_PHASE_MS) || gap < -int32_t(BLINK_PHASE_MS)) {
                blink_tick = now + BLINK_PHASE_MS;
                edit_flags2 ^= editbox_flags2::BLINK_DIM;
                selection_area_invalidate();
            }
        }
    }
    if ((reasons & TICK_MOUSE_SELECTION) && (edit_flags & MOUSE_SELECTING)) {
        Window* window = window_get();
        // The button is polled, so a selection also ends when its release never arrived here as an
        // event.
        if (!window || !(wnd::key_async_state(VK_LBUTTON_CODE) & 0x8000)) {
            mouse_selection_end();
            return;
        }
        if (autoscroll_countdown > 0)
            --autoscroll_countdown;
        const os::Point screen = os::cursor_position_get();
        const os::Point client = os::window_screen_to_client(window->handle_get(), screen);
        mouse_move(client.x, client.y, 0x8);
    }
}
