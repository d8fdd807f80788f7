// The editbox's caret and selection: moving the caret by characters, words, lines and pages, the
// stream, word-growing and block selections, the keys and the mouse, the focus, the selection blink
// and the bookmark.

#include "framework/controls/editbox.h"
#include "framework/controls/editbox_units.h"
#include "framework/controls/window.h"
#include "framework/drawing/window_wrappers.h"
#include "framework/persistence/settings_store.h"
#include "framework/window/framework_worker.h"
#include "framework/window/keyboard.h"
#include "framework/window/message_table.h"
#include "framework/platform/ticks.h"

#include <algorithm>

using namespace control_state;
using namespace editbox_flags;
namespace units = editbox_units;

namespace {

constexpr int32_t SETTING_CARET_WIDTH = 101;
constexpr uint32_t TICK_MOUSE_SELECTION = 0x1;
constexpr uint32_t TICK_BLINK = 0x2;
constexpr uint32_t MOUSE_SECOND_PRESS = 0x400;
constexpr uint32_t BLINK_PHASE_MS = 200;
constexpr uint32_t VK_LBUTTON_CODE = 0x01;

} // namespace

void EditboxControl::beep() { interface_sound_play(String("SystemDefault")); }

// ---- Steps -----------------------------------------------------------------------------------------------

bool EditboxControl::line_break_at(int32_t position) const { return units::is_break(unit_at(position)); }

int32_t EditboxControl::step_left(int32_t position) const
{
    if (position <= 0)
        return 0;
    int32_t p = position - 1;
    if (p > 0) {
        const uint32_t u = unit_at(p), before = unit_at(p - 1);
        if ((u == '\n' && before == '\r') || (u == '\r' && before == '\n'))
            --p;
        else if (wide_is() && units::is_low_surrogate(u) && units::is_high_surrogate(before))
            --p;
    }
    return p;
}

int32_t EditboxControl::step_right(int32_t position) const
{
    const int32_t length = length_get();
    if (position >= length)
        return length;
    int32_t p = position + 1;
    if (p < length) {
        const uint32_t u = unit_at(position), after = unit_at(p);
        if ((u == '\r' && after == '\n') || (u == '\n' && after == '\r'))
            ++p;
        else if (wide_is() && units::is_high_surrogate(u) && units::is_low_surrogate(after))
            ++p;
    }
    return p;
}

bool EditboxControl::position_clamp(int32_t& position) const
{
    const int32_t old = position;
    if (mask_active()) {
        const int32_t snapped = mask_snap(position);
        if (snapped >= 0)
            position = snapped;
    }
    if (wide_is() && position > 0 && position < length_get() && units::is_low_surrogate(unit_at(position))
        && units::is_high_surrogate(unit_at(position - 1)))
        ++position;
    position = std::clamp(position, std::min(first_editable, length_get()), length_get());
    return position != old;
}

// ---- Selection -------------------------------------------------------------------------------------------

bool EditboxControl::stream_selection_exists() const
{
    return (selection_mode == EDITBOX_SELECT_STREAM || selection_mode == EDITBOX_SELECT_WORDS) && anchor >= 0
           && anchor != caret;
}

void EditboxControl::selection_clear()
{
    const bool had = selection_mode != EDITBOX_SELECT_NONE;
    selection_mode = EDITBOX_SELECT_NONE;
    anchor = -1;
    if (had) {
        if (Window* window = window_get())
            window->editbox_selection_changed(this);
        invalidate();
    }
}

bool EditboxControl::selection_set(int32_t new_anchor, int32_t new_caret)
{
    if (new_anchor == anchor && new_caret == caret && selection_mode != EDITBOX_SELECT_BLOCK)
        return false;
    if (new_anchor < 0 || !selection_allowed()) {
        selection_mode = EDITBOX_SELECT_NONE;
        anchor = -1;
    } else {
        position_clamp(new_anchor);
        anchor = new_anchor;
        if (selection_mode != EDITBOX_SELECT_WORDS)
            selection_mode = EDITBOX_SELECT_STREAM;
    }
    caret_move(new_caret, true);
    if (Window* window = window_get())
        window->editbox_selection_changed(this);
    invalidate();
    return true;
}

int32_t EditboxControl::selection_start_get() const { return stream_selection_exists() ? std::min(anchor, caret) : caret; }

int32_t EditboxControl::selection_end_get() const { return stream_selection_exists() ? std::max(anchor, caret) : caret; }

bool EditboxControl::selection_get(int32_t& anchor_out, int32_t& caret_out) const
{
    anchor_out = stream_selection_exists() ? anchor : -1;
    caret_out = caret;
    return selection_mode != EDITBOX_SELECT_NONE;
}

void EditboxControl::selection_ordered_get(int32_t& first, int32_t& last) const
{
    first = selection_start_get();
    last = selection_end_get();
}

int32_t EditboxControl::caret_column_get() { return caret - text_box.line_start_get(caret_line_get()); }

int32_t EditboxControl::anchor_line_get() { return stream_selection_exists() ? text_box.line_of_char(anchor) : -1; }

bool EditboxControl::select_all(bool caret_at_end)
{
    if (length_get() == 0 || !selection_allowed())
        return false;
    selection_mode = EDITBOX_SELECT_STREAM;
    if (caret_at_end)
        return selection_set(first_editable, length_get());
    return selection_set(length_get(), first_editable);
}

bool EditboxControl::whole_text_selected() const
{
    return stream_selection_exists() && selection_start_get() <= first_editable && selection_end_get() >= length_get();
}

bool EditboxControl::whole_text_selected_loose() const
{
    return stream_selection_exists() && selection_start_get() <= first_editable
           && selection_end_get() >= length_get() - 2;
}

EditboxSelection EditboxControl::selection_block_get() const
{
    return EditboxSelection{caret, selection_mode, anchor, block_start, block_end};
}

void EditboxControl::selection_block_set(const EditboxSelection& block)
{
    caret = std::clamp(block.caret, 0, length_get());
    selection_mode = block.selection_mode;
    anchor = block.anchor < 0 ? -1 : std::min(block.anchor, length_get());
    block_start = block.block_start;
    block_end = block.block_end;
    caret_line_forget();
}

void EditboxControl::block_select(Point first, Point second)
{
    if (!selection_allowed() || !multi_line_is())
        return;
    selection_mode = EDITBOX_SELECT_BLOCK;
    anchor = -1;
    block_start = first;
    block_end = second;
    invalidate();
}

void EditboxControl::block_rows(int32_t& first_line, int32_t& last_line, int32_t& left, int32_t& right)
{
    const int32_t height = std::max(1, text_box.line_height_get());
    first_line = std::max(0, std::min(block_start.y, block_end.y) / height);
    last_line = std::max(0, std::max(block_start.y, block_end.y) / height);
    last_line = std::min(last_line, std::max(0, text_box.lines_count() - 1));
    first_line = std::min(first_line, last_line);
    left = std::min(block_start.x, block_end.x);
    right = std::max(block_start.x, block_end.x);
}

void EditboxControl::selection_text_get(String& out)
{
    out.clear();
    if (selection_mode == EDITBOX_SELECT_BLOCK) {
        int32_t first_line = 0, last_line = 0, left = 0, right = 0;
        block_rows(first_line, last_line, left, right);
        const std::u16string all = units::of(text_get(), wide_is());
        std::u16string result;
        for (int32_t line = first_line; line <= last_line; ++line) {
            const int32_t from = text_box.position_at_x(line, left);
            const int32_t to = std::max(from, text_box.position_at_x(line, right));
            if (from >= 0)
                result += all.substr(size_t(from), size_t(to - from));
            result += u"\r\n";
        }
        out = units::to_string(result, wide_is());
        return;
    }
    if (!stream_selection_exists())
        return;
    const int32_t first = selection_start_get();
    const int32_t last = std::min(selection_end_get(), length_get());
    out = wide_is() ? text_get().mid_wide(first, last - first) : text_get().mid(first, last - first);
}

void EditboxControl::selection_text_wide_get(String& out)
{
    String own;
    selection_text_get(own);
    if (wide_is())
        out = own;
    else
        narrow_to_wide(own, out);
}

void EditboxControl::selection_blink_set(bool on)
{
    if (on) {
        if (!selection_exists())
            return;
        edit_flags2 = (edit_flags2 | editbox_flags2::BLINKING) & ~editbox_flags2::BLINK_DIM;
        blink_tick = tick_count_get();
        tick_reasons_add(TICK_BLINK);
        return;
    }
    edit_flags2 &= ~(editbox_flags2::BLINKING | editbox_flags2::BLINK_DIM);
    tick_reason_clear(TICK_BLINK);
    selection_area_invalidate();
}

// ---- Insert mode -----------------------------------------------------------------------------------------

void EditboxControl::insert_mode_toggle()
{
    insert_mode_global = !insert_mode_global;
    caret_update(false);
}

bool EditboxControl::insert_mode_get() const { return insert_mode_global && !(edit_flags & OVERWRITE_ONLY); }

// ---- The caret -------------------------------------------------------------------------------------------

int32_t EditboxControl::caret_line_get()
{
    if (!multi_line_is())
        return 0;
    if (caret_line_cache < 0)
        caret_line_cache = std::max(0, text_box.line_of_char(caret));
    return caret_line_cache;
}

bool EditboxControl::caret_move(int32_t position, bool update)
{
    if (mask_active() && mask_snap(position) < 0)
        return false;
    position_clamp(position);
    if (Window* window = window_get(); window && window->caret_moving(this, position))
        return false;
    position = std::clamp(position, 0, length_get());
    const bool changed = position != caret;
    caret = position;
    caret_line_forget();
    desired_x = caret_x_get(caret);
    caret_into_view();
    if (update || changed)
        caret_update(false);
    if (selection_exists())
        invalidate();
    if (Window* window = window_get())
        window->caret_moved(this);
    return changed;
}

bool EditboxControl::caret_move_in_line(int32_t line, int32_t position, bool update)
{
    const int32_t keep_x = desired_x;
    if (const TextBoxLine* record = text_box.line_get(line))
        position = std::clamp(position, record->start, record->start + record->count);
    const bool changed = caret_move(position, update);
    desired_x = keep_x;
    caret_line_cache = text_box.line_of_char(caret) == line ? line : -1;
    return changed;
}

bool EditboxControl::extend_or_collapse(uint32_t flags, int32_t target)
{
    const int32_t old = caret;
    if ((flags & INPUT_SHIFT) && selection_allowed()) {
        if (selection_mode == EDITBOX_SELECT_BLOCK)
            selection_mode = EDITBOX_SELECT_NONE;
        const int32_t from = stream_selection_exists() ? anchor : caret;
        if (selection_mode == EDITBOX_SELECT_NONE)
            selection_mode = EDITBOX_SELECT_STREAM;
        selection_set(from, target);
    } else {
        selection_clear();
        caret_move(target, true);
    }
    return caret != old;
}

bool EditboxControl::caret_to_line(int32_t line, uint32_t flags)
{
    int32_t position = text_box.position_at_x(line, desired_x);
    if (position < 0)
        return false;
    if (const TextBoxLine* record = text_box.line_get(line))
        position = std::clamp(position, record->start, record->start + record->count);
    const int32_t keep_x = desired_x;
    const bool moved = extend_or_collapse(flags, position);
    desired_x = keep_x;
    caret_line_cache = -1;
    return moved || caret_line_get() == line;
}

bool EditboxControl::caret_left(uint32_t flags)
{
    const bool shift = (flags & INPUT_SHIFT) != 0;
    if (!shift) {
        if (stream_selection_exists()) {
            const int32_t start = selection_start_get();
            selection_clear();
            caret_move(start, true);
            return true;
        }
        if (selection_mode == EDITBOX_SELECT_BLOCK)
            selection_clear();
    }
    if (caret <= first_editable) {
        if (!shift)
            selection_clear();
        return false;
    }
    return extend_or_collapse(flags, step_left(caret));
}

bool EditboxControl::caret_right(uint32_t flags)
{
    const bool shift = (flags & INPUT_SHIFT) != 0;
    if (!shift) {
        if (stream_selection_exists()) {
            const int32_t end = selection_end_get();
            selection_clear();
            caret_move(end, true);
            return true;
        }
        if (selection_mode == EDITBOX_SELECT_BLOCK)
            selection_clear();
    }
    if (caret >= length_get()) {
        if (!shift)
            selection_clear();
        return false;
    }
    return extend_or_collapse(flags, step_right(caret));
}

bool EditboxControl::word_left(uint32_t flags)
{
    int32_t target = caret;
    if (!text_box.word_previous(target, 1) || target >= caret)
        target = 0;
    return extend_or_collapse(flags, std::max(target, first_editable));
}

bool EditboxControl::word_right(uint32_t flags)
{
    int32_t target = caret;
    if (!text_box.word_next(target, 2) || target <= caret)
        target = length_get();
    return extend_or_collapse(flags, target);
}

bool EditboxControl::caret_to_line_start(uint32_t flags)
{
    if (flags & INPUT_CTRL) {
        if (caret == first_editable)
            scroll_to_line(0, true);
        return caret_to_start(flags);
    }
    const int32_t start = std::max(first_editable, text_box.line_start_get(caret_line_get()));
    return extend_or_collapse(flags, start);
}

bool EditboxControl::caret_to_line_end(uint32_t flags)
{
    if (flags & INPUT_CTRL)
        return caret_to_end(flags);
    int32_t end = length_get();
    if (const TextBoxLine* record = text_box.line_get(caret_line_get()))
        end = record->start + record->count;
    while (end > 0 && end <= length_get() && units::is_break(unit_at(end - 1)) && end > text_box.line_start_get(caret_line_get()))
        --end;
    return extend_or_collapse(flags, end);
}

bool EditboxControl::vertical_boundary(bool at_edge, uint32_t flags)
{
    if (!at_edge)
        return false;
    if (!(flags & INPUT_SHIFT) && selection_exists()) {
        selection_clear();
        return true;
    }
    return false;
}

bool EditboxControl::caret_up(uint32_t flags)
{
    if (!multi_line_is() || (flags & INPUT_ALT))
        return false;
    if (flags & INPUT_CTRL)
        return scroll_lines(-1);
    const int32_t line = caret_line_get();
    if (line <= 0)
        return vertical_boundary(true, flags);
    return caret_to_line(line - 1, flags);
}

bool EditboxControl::caret_down(uint32_t flags)
{
    if (!multi_line_is() || (flags & INPUT_ALT))
        return false;
    if (flags & INPUT_CTRL)
        return scroll_lines(1);
    const int32_t line = caret_line_get();
    if (line >= text_box.lines_count() - 1)
        return vertical_boundary(true, flags);
    return caret_to_line(line + 1, flags);
}

bool EditboxControl::page_up(uint32_t flags)
{
    if (!multi_line_is())
        return false;
    const int32_t line = caret_line_get();
    if (line <= 0) {
        vertical_boundary(true, flags);
        return false;
    }
    const int32_t visible = std::max(1, text_box.visible_count_get());
    const int32_t target = (flags & INPUT_CTRL) ? 0 : std::max(0, line - visible + 1);
    return caret_to_line(target, flags & ~uint32_t(INPUT_CTRL));
}

bool EditboxControl::page_down(uint32_t flags)
{
    if (!multi_line_is())
        return false;
    const int32_t line = caret_line_get();
    const int32_t last = text_box.lines_count() - 1;
    if (line >= last) {
        vertical_boundary(true, flags);
        return false;
    }
    const int32_t visible = std::max(1, text_box.visible_count_get());
    const int32_t target = (flags & INPUT_CTRL) ? last : std::min(last, line + visible - 1);
    return caret_to_line(target, flags & ~uint32_t(INPUT_CTRL));
}

bool EditboxControl::caret_to_start(uint32_t flags) { return extend_or_collapse(flags, first_editable); }

bool EditboxControl::caret_to_end(uint32_t flags) { return extend_or_collapse(flags, length_get()); }

bool EditboxControl::caret_to_point(Point point)
{
    int32_t line = 0;
    const int32_t position = position_at_point(point.x, point.y, true, &line);
    if (position < 0)
        return false;
    const bool moved = caret_move(position, true);
    desired_x = point_to_text(point).x;
    return moved;
}

bool EditboxControl::caret_step(int32_t count)
{
    const int32_t line = caret_line_get();
    return caret_move_in_line(line, caret + count, true);
}

int32_t EditboxControl::caret_x_get(int32_t position)
{
    if (!window_get() && !text_box.canvas_get())
        return 0;
    const int32_t line = multi_line_is() ? std::max(0, text_box.line_of_char(position)) : 0;
    return std::max(0, text_box.x_get(position, line));
}

int32_t EditboxControl::caret_y_get(int32_t line)
{
    return multi_line_is() ? line * std::max(0, text_box.line_height_get()) : 0;
}

void EditboxControl::caret_update(bool remember_x)
{
    if ((edit_flags & VIEWER) || !visible_get())
        return;
    if (!has_focus()) {
        if (state_has(OWNS_CARET))
            caret_hide();
        return;
    }
    caret_show(caret_x_get(caret), caret_y_get(caret_line_get()), remember_x);
}

void EditboxControl::caret_show(int32_t x, int32_t y, bool remember_x)
{
    if (state_has(OWNS_CARET))
        caret_hide();
    if (edit_flags & VIEWER)
        return;
    Window* window = window_get();
    if (!window)
        return;
    if (remember_x)
        desired_x = x;
    const double em = window->points_to_pixels(font_get().size > 0 ? font_get().size : 10);
    int32_t width = std::clamp(int32_t(setting_get_double(SETTING_CARET_WIDTH) * em + 0.5), 1, 99);
    if (!insert_mode_get() && caret < length_get())
        width = std::max(width, text_box.char_width_get(caret));
    const int32_t left = x + text_rect.left - text_box.scroll_x;
    const int32_t top = y - text_box.first_line_get() * std::max(0, text_box.line_height_get()) + text_rect.top;
    const int32_t height = std::min(std::max(1, text_box.font_height_get()), text_rect.bottom - top + 1);
    if (height <= 0 || left < text_rect.left - width || left > text_rect.right + 1 || top < text_rect.top)
        return;
    if (!wnd::caret_create(window->handle_get(), width, height))
        return;
    wnd::caret_position_set(left, top);
    wnd::caret_show(window->handle_get());
    state_set(OWNS_CARET, true);
}

void EditboxControl::caret_hide()
{
    if (!state_has(OWNS_CARET))
        return;
    state_set(OWNS_CARET, false);
    wnd::caret_destroy();
}

// ---- Bookmark --------------------------------------------------------------------------------------------

bool EditboxControl::bookmark_set()
{
    bookmark_caret = caret;
    bookmark_scroll_x = text_box.scroll_x;
    bookmark_first_line = text_box.first_line_get();
    return true;
}

bool EditboxControl::bookmark_return()
{
    if (bookmark_caret < 0)
        return false;
    scroll_to_line(bookmark_first_line, true);
    if (!text_box.word_wrap_get())
        text_box.scroll_x = std::max(0, bookmark_scroll_x);
    selection_clear();
    caret_move(bookmark_caret, true);
    invalidate();
    return true;
}

// ---- Keys ------------------------------------------------------------------------------------------------

bool EditboxControl::key_down(int32_t key, uint32_t modifiers)
{
    const uint32_t mods = modifiers & KEY_MODIFIER_MASK;
    const bool shift = mods & INPUT_SHIFT, ctrl = mods & INPUT_CTRL, alt = mods & INPUT_ALT;
    const auto acted = [this](bool ok) {
        if (!ok)
            beep();
        return true;
    };
    if (!password_is && macro_key(key, mods))
        return true;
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
        if (in_table && !shift && !selection_exists()
            && ((key == KEY_LEFT && caret == 0) || (key == KEY_RIGHT && caret >= length_get())))
            return false;
        if (ctrl)
            return acted(key == KEY_LEFT ? word_left(mods) : word_right(mods));
        return acted(key == KEY_LEFT ? caret_left(mods) : caret_right(mods));
    }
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
        if (stream_selection_exists())
            return acted(lines_indent(shift));
        if (shift)
            return false;
        return acted(character_insert('\t'));
    }
    if (key == KEY_ENTER) {
        if (mods & ~uint32_t(INPUT_SHIFT))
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
    if (key < 0 || key >= 0x10000000 || key == KEY_ESCAPE)
        return false;
    uint32_t c = uint32_t(key);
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
    const bool at_break = caret >= length_get() || units::is_break(unit_at(caret));
    const bool ok = (insert_mode_get() || at_break) ? character_insert(c) : character_overwrite(c);
    if (!ok)
        return acted(false);
    character_typed(c, mods);
    return true;
}

// ---- Mouse -----------------------------------------------------------------------------------------------

void EditboxControl::word_bounds_at(int32_t position, int32_t& start, int32_t& end) const
{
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

bool EditboxControl::mouse_left_down(int32_t x, int32_t y, uint32_t flags)
{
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
    const int32_t old_caret = caret;
    const bool had_stream = stream_selection_exists();
    caret_move(position, true);
    desired_x = point_to_text(Point{x, y}).x;
    const uint32_t mods = flags & KEY_MODIFIER_MASK;
    if (selection_allowed()) {
        if (!(mods & (INPUT_SHIFT | INPUT_ALT))) {
            anchor = position;
            selection_mode = (flags & MOUSE_SECOND_PRESS) ? EDITBOX_SELECT_WORDS : EDITBOX_SELECT_STREAM;
        } else if ((mods & INPUT_SHIFT) && !had_stream) {
            anchor = old_caret;
            selection_mode = EDITBOX_SELECT_STREAM;
        } else if (mods == INPUT_ALT && multi_line_is()) {
            const Point p = point_to_text(Point{x, y});
            block_select(p, p);
        }
    }
    if (!has_focus() && !state_has(NOT_TAB_STOP)) {
        if (Control* parent = parent_control_get())
            parent->focus_set(true, true);
        focus_set(true, true);
    }
    if (selection_allowed()) {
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
    if ((flags & 0x8) && autoscroll_countdown <= 0)
        autoscroll_step(x);
    if (!(flags & 0x8)) {
        mouse_selection_end();
        return true;
    }
    if (selection_mode == EDITBOX_SELECT_BLOCK) {
        block_end = point_to_text(Point{x, y});
        invalidate();
        return true;
    }
    int32_t position = position_at_point(x, y, true);
    if (position < 0)
        return true;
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

bool EditboxControl::mouse_left_up(int32_t x, int32_t y, uint32_t)
{
    if (m_drag_armed) {
        // A click into the selection that did not become a drag.
        m_drag_armed = false;
        selection_clear();
        caret_move(std::max(0, position_at_point(x, y, true)), true);
        if (!has_focus())
            focus_set(true, true);
        return true;
    }
    mouse_selection_end();
    return true;
}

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
    const bool beyond = record && point_to_text(Point{x, y}).x >= record->width + text_box.line_offset_get(line);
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

bool EditboxControl::mouse_right_down(int32_t x, int32_t y, uint32_t flags)
{
    if ((edit_flags & RIGHT_CLICK_MOVES_CARET) && (flags & KEY_MODIFIER_MASK) == 0 && !stream_selection_exists())
        caret_to_point(Point{x, y});
    return false;
}

// ---- Focus and ticks -------------------------------------------------------------------------------------

void EditboxControl::focus_changed(bool gained)
{
    if (gained) {
        caret_move(caret, true);
        caret_update(false);
    } else {
        mouse_selection_end();
        caret_hide();
    }
    invalidate();
}

void EditboxControl::focus_tabbed_in()
{
    if (!(edit_flags & SELECT_ON_TAB) || selection_exists() || length_get() == 0 || !selection_allowed()
        || !usable_get())
        return;
    selection_mode = EDITBOX_SELECT_STREAM;
    selection_set(length_get(), first_editable);
}

void EditboxControl::tick()
{
    const uint32_t reasons = tick_reasons_get();
    if (reasons & TICK_BLINK) {
        if (!selection_exists()) {
            selection_blink_set(false);
        } else {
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
