// The editbox's caret and selection: moving the caret by characters, words, lines and pages, the
// stream, word-growing and block selections, the selection blink and the bookmark.

#include "framework/controls/editbox/editbox.h"
#include "framework/controls/editbox/editbox_units.h"
#include "framework/controls/window.h"
#include "framework/drawing/window_wrappers.h"
#include "framework/persistence/settings_store.h"
#include "framework/platform/ticks.h"
#include "framework/window/framework_worker.h"
#include "framework/window/keyboard.h"
#include "framework/window/message_table.h"

#include <algorithm>

using namespace control_state;
using namespace editbox_flags;
namespace units = editbox_units;

namespace {

// Number of the setting holding the caret width as a fraction of the font's em size. caret_show
// multiplies it by the em in pixels.
constexpr int32_t SETTING_CARET_WIDTH = 101;
// The reason bit under which the selection blink asks for ticks. selection_blink_set adds and
// clears this bit, so other tick reasons keep running.
constexpr uint32_t TICK_BLINK = 0x2;

} // namespace

void EditboxControl::beep()
{
    interface_sound_play(String("SystemDefault"));
}

// ---- Steps -----------------------------------------------------------------------------------------------

bool EditboxControl::line_break_at(int32_t position) const
{
    return units::is_break(unit_at(position));
}

int32_t EditboxControl::step_left(int32_t position) const
{
    // Steps over one character, which may take two units. A line break pair in either order counts
    // as one, and so does a surrogate pair in wide storage. In "a\r\nb", position 3 gives p = 2,
    // finds '\n' after '\r' and returns 1, so the caret does not come to rest inside the break.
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
    // Mirror of step_left: looks at the unit at the position and the one after it. In "a\r\nb",
    // position 1 goes to 3. At or past the end it returns the length, so a position that is too
    // large is also brought back into the text.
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
    // With an input mask the position first snaps to a place the mask accepts. A negative answer
    // means there is none, and the position is then left for the range check below.
    if (mask_active()) {
        const int32_t snapped = mask_snap(position);
        if (snapped >= 0)
            position = snapped;
    }
    // A position between the two halves of a surrogate pair moves forward past the pair, so that
    // editing there cannot split a character.
    if (wide_is() && position > 0 && position < length_get() && units::is_low_surrogate(unit_at(position))
        && units::is_high_surrogate(unit_at(position - 1)))
        ++position;
    // first_editable is itself limited to the length, because std::clamp needs its lower bound not
    // to exceed the upper one, and the text may be shorter than the protected start.
    position = std::clamp(position, std::min(first_editable, length_get()), length_get());
    return position != old;
}

// ---- Selection -------------------------------------------------------------------------------------------

bool EditboxControl::stream_selection_exists() const
{
    // A stream or word selection counts as existing when its anchor is set and differs from the
    // caret. With both at the same place the mode may still be set, but nothing is selected.
    return (selection_mode == EDITBOX_SELECT_STREAM || selection_mode == EDITBOX_SELECT_WORDS) && anchor >= 0
        && anchor != caret;
}

void EditboxControl::selection_clear()
{
    // Remembers whether a mode was set, so clearing when nothing was selected causes neither a
    // window notification nor a repaint. The caret stays where it is.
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
    // An unchanged pair does nothing and returns false. A block selection goes on in any case,
    // because its extent lies in the two corner points and not in anchor and caret.
    if (new_anchor == anchor && new_caret == caret && selection_mode != EDITBOX_SELECT_BLOCK)
        return false;
    // A negative anchor, or an editbox that allows no selection, turns the call into a plain caret
    // move without a selection.
    if (new_anchor < 0 || !selection_allowed()) {
        selection_mode = EDITBOX_SELECT_NONE;
        anchor = -1;
    } else {
        position_clamp(new_anchor);
        anchor = new_anchor;
        // Word mode survives, so a selection growing by words keeps its mode while it is extended.
        // Other modes, block included, become a stream selection.
        if (selection_mode != EDITBOX_SELECT_WORDS)
            selection_mode = EDITBOX_SELECT_STREAM;
    }
    // caret_move may refuse the position, in which case the new anchor stands with the old caret.
    // The true returned below therefore does not prove that the caret moved; extend_or_collapse
    // compares positions for that.
    caret_move(new_caret, true);
    if (Window* window = window_get())
        window->editbox_selection_changed(this);
    invalidate();
    return true;
}

int32_t EditboxControl::selection_start_get() const
{
    // Without a stream selection both start and end give the caret, so callers get an empty range
    // at the caret and need no special case. This holds for a block selection too.
    return stream_selection_exists() ? std::min(anchor, caret) : caret;
}

int32_t EditboxControl::selection_end_get() const
{
    return stream_selection_exists() ? std::max(anchor, caret) : caret;
}

bool EditboxControl::selection_get(int32_t& anchor_out, int32_t& caret_out) const
{
    // The anchor comes out as -1 unless a stream selection exists, while the result reports
    // whether a mode is set. A block selection therefore returns true together with an anchor of
    // -1.
    anchor_out = stream_selection_exists() ? anchor : -1;
    caret_out = caret;
    return selection_mode != EDITBOX_SELECT_NONE;
}

void EditboxControl::selection_ordered_get(int32_t& first, int32_t& last) const
{
    first = selection_start_get();
    last = selection_end_get();
}

int32_t EditboxControl::caret_column_get()
{
    // The column is counted in text units from the start of the caret's line, beginning at 0.
    return caret - text_box.line_start_get(caret_line_get());
}

int32_t EditboxControl::anchor_line_get()
{
    return stream_selection_exists() ? text_box.line_of_char(anchor) : -1;
}

bool EditboxControl::select_all(bool caret_at_end)
{
    if (length_get() == 0 || !selection_allowed())
        return false;
    // The mode is put to stream first because selection_set would otherwise keep word mode.
    selection_mode = EDITBOX_SELECT_STREAM;
    // The anchor takes the opposite end from the caret. The protected text before first_editable
    // stays outside the selection in both directions.
    if (caret_at_end)
        return selection_set(first_editable, length_get());
    return selection_set(length_get(), first_editable);
}

bool EditboxControl::whole_text_selected() const
{
    return stream_selection_exists() && selection_start_get() <= first_editable
        && selection_end_get() >= length_get();
}

bool EditboxControl::whole_text_selected_loose() const
{
    // Accepts a selection ending up to two units short of the end, so leaving out a final "\r\n"
    // still counts as everything. With a length of 10, an end of 8 is enough.
    return stream_selection_exists() && selection_start_get() <= first_editable
        && selection_end_get() >= length_get() - 2;
}

EditboxSelection EditboxControl::selection_block_get() const
{
    return EditboxSelection { caret, selection_mode, anchor, block_start, block_end };
}

void EditboxControl::selection_block_set(const EditboxSelection& block)
{
    // Restores a selection taken by selection_block_get, limiting caret and anchor to the present
    // length because the text may have become shorter since. The fields are written directly, so
    // neither the window callbacks nor a repaint follow from here.
    caret = std::clamp(block.caret, 0, length_get());
    selection_mode = block.selection_mode;
    anchor = block.anchor < 0 ? -1 : std::min(block.anchor, length_get());
    block_start = block.block_start;
    block_end = block.block_end;
    // The remembered line belonged to the previous caret and has to be worked out again.
    caret_line_forget();
}

void EditboxControl::block_select(Point first, Point second)
{
    if (!selection_allowed() || !multi_line_is())
        return;
    // A block is held as two corner points in text pixels. The anchor goes to -1 so that code
    // looking for a stream selection finds none.
    selection_mode = EDITBOX_SELECT_BLOCK;
    anchor = -1;
    block_start = first;
    block_end = second;
    invalidate();
}

void EditboxControl::block_rows(int32_t& first_line, int32_t& last_line, int32_t& left, int32_t& right)
{
    // The height is at least 1 because it is the divisor below. The corners may come in either
    // order: with a height of 16 and y values of 40 and 8, the rows run from 8 / 16 = 0 to 40 / 16
    // = 2.
    const int32_t height = std::max(1, text_box.line_height_get());
    first_line = std::max(0, std::min(block_start.y, block_end.y) / height);
    last_line = std::max(0, std::max(block_start.y, block_end.y) / height);
    // The last row is limited to the existing lines and the first row then to the last, so
    // first_line <= last_line holds even for a block dragged below the text.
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
            // Each row is cut at the same two x positions, so rows can differ in their number of
            // characters. The end is raised to at least the start, which keeps the count from
            // becoming negative.
            const int32_t from = text_box.position_at_x(line, left);
            const int32_t to = std::max(from, text_box.position_at_x(line, right));
            if (from >= 0)
                result += all.substr(size_t(from), size_t(to - from));
            // The break is added after each row, the last one included, and also for a row that
            // gave no position.
            result += u"\r\n";
        }
        out = units::to_string(result, wide_is());
        return;
    }
    // An empty or missing selection leaves the result empty, since out was cleared at the top.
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
    // Text in wide storage is already in the wanted form; narrow text is converted.
    if (wide_is())
        out = own;
    else
        narrow_to_wide(own, out);
}

void EditboxControl::selection_blink_set(bool on)
{
    // Starting needs a selection, and it clears the dim bit and takes the current tick so the
    // blink begins a full period in the normal state. Stopping works at any time and repaints, so
    // a selection caught in its dim phase does not stay that way.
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
    // The caret is drawn again because its width depends on the mode: caret_show widens it to the
    // whole character when overwriting.
    caret_update(false);
}

bool EditboxControl::insert_mode_get() const
{
    // An editbox with OVERWRITE_ONLY reports overwriting whatever the toggled mode says.
    return insert_mode_global && !(edit_flags & OVERWRITE_ONLY);
}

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
    // The single path for ordinary caret moves. False means either that the move was refused, by
    // the mask here or by the window below, or that the caret was already there.
    if (mask_active() && mask_snap(position) < 0)
        return false;
    position_clamp(position);
    if (Window* window = window_get(); window && window->caret_moving(this, position))
        return false;
    // The range is checked again after the window's callback has run, so the caret cannot be
    // stored outside the text.
    position = std::clamp(position, 0, length_get());
    const bool changed = position != caret;
    caret = position;
    // Both values derived from the old caret are dropped once the new one is stored. The wanted
    // column for vertical moves is measured again when desired_x_get is next asked.
    caret_line_forget();
    desired_x = DESIRED_X_AT_CARET;
    caret_into_view();
    if (update || changed)
        caret_update(false);
    // The highlight of a stream selection reaches to the caret, so moving the caret changes what
    // has to be painted.
    if (selection_exists())
        invalidate();
    if (Window* window = window_get())
        window->caret_moved(this);
    return changed;
}

bool EditboxControl::caret_move_in_line(int32_t line, int32_t position, bool update)
{
    // Read before the move, because caret_move resets desired_x. It is put back afterwards.
    const int32_t keep_x = desired_x_get();
    if (const TextBoxLine* record = text_box.line_get(line))
        position = std::clamp(position, record->start, record->start + record->count);
    const bool changed = caret_move(position, update);
    desired_x = keep_x;
    // The line is remembered if the text box agrees that the caret is on it. Otherwise the cache
    // is left unknown, so that a move refused or changed by caret_move does not leave a wrong line
    // behind.
    caret_line_cache = text_box.line_of_char(caret) == line ? line : -1;
    return changed;
}

bool EditboxControl::extend_or_collapse(uint32_t flags, int32_t target)
{
    const int32_t old = caret;
    // With Shift the existing anchor is kept, or the caret becomes the anchor. From caret 5, a
    // target of 8 selects 5 to 8, and a further target of 9 selects 5 to 9. Without Shift the
    // selection is dropped and the caret moves alone.
    if ((flags & INPUT_SHIFT) && selection_allowed()) {
        // A block has no anchor to extend from, so it is given up and a stream selection starts at
        // the caret.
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
    // Keeping the wanted x across the move lets the caret pass through a short line and return to
    // its former column on the next long one.
    const int32_t keep_x = desired_x_get();
    int32_t position = text_box.position_at_x(line, keep_x);
    if (position < 0)
        return false;
    if (const TextBoxLine* record = text_box.line_get(line))
        position = std::clamp(position, record->start, record->start + record->count);
    const bool moved = extend_or_collapse(flags, position);
    desired_x = keep_x;
    caret_line_cache = -1;
    // Reaching the line counts as success even when the caret position did not change. The cache
    // was cleared just before, so the line is looked up afresh.
    return moved || caret_line_get() == line;
}

bool EditboxControl::caret_left(uint32_t flags)
{
    return caret_sideways(false, flags);
}

bool EditboxControl::caret_right(uint32_t flags)
{
    return caret_sideways(true, flags);
}

bool EditboxControl::caret_sideways(bool right, uint32_t flags)
{
    const bool shift = (flags & INPUT_SHIFT) != 0;
    // For a selection from 3 to 7, Right without Shift puts the caret at 7, not 8. A block is
    // cleared and the step then goes on as usual.
    if (!shift) {
        if (stream_selection_exists()) {
            // Without Shift a stream selection collapses to its end on that side and the key is done.
            const int32_t edge = right ? selection_end_get() : selection_start_get();
            selection_clear();
            caret_move(edge, true);
            return true;
        }
        if (selection_mode == EDITBOX_SELECT_BLOCK)
            selection_clear();
    }
    // At the edge of the editable text there is nowhere to go, and false tells the caller that the
    // key moved nothing.
    if (right ? caret >= length_get() : caret <= first_editable) {
        if (!shift)
            selection_clear();
        return false;
    }
    return extend_or_collapse(flags, right ? step_right(caret) : step_left(caret));
}

bool EditboxControl::word_left(uint32_t flags)
{
    int32_t target = caret;
    // If no earlier word is found, or the search makes no progress, the target becomes the start
    // of the text. The protected start is then applied as the lower limit.
    if (!text_box.word_previous(target, 1) || target >= caret)
        target = 0;
    return extend_or_collapse(flags, std::max(target, first_editable));
}

bool EditboxControl::word_right(uint32_t flags)
{
    int32_t target = caret;
    // The same fallback as in word_left, towards the end of the text.
    if (!text_box.word_next(target, 2) || target <= caret)
        target = length_get();
    return extend_or_collapse(flags, target);
}

bool EditboxControl::caret_to_line_start(uint32_t flags)
{
    if (flags & INPUT_CTRL) {
        // When the caret is already at the start, the view is also scrolled to the first line, so
        // that protected text before the caret comes into sight.
        if (caret == first_editable)
            scroll_to_line(0, true);
        return caret_to_start(flags);
    }
    // On the line holding the protected text, the line start means the first editable position.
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
    // Steps back over line break units so the caret stops before the break. A line starting at 10
    // with 6 units ending in "\r\n" gives 16, then 14. The test against the line start stops the
    // loop on a line that holds just a break.
    while (end > 0 && end <= length_get() && units::is_break(unit_at(end - 1))
        && end > text_box.line_start_get(caret_line_get()))
        --end;
    return extend_or_collapse(flags, end);
}

bool EditboxControl::vertical_boundary(bool at_edge, uint32_t flags)
{
    if (!at_edge)
        return false;
    // An arrow key without Shift on the first or last line still has one effect: it drops the
    // selection, and that counts as handled.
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
    // With Ctrl the view scrolls and the caret is not moved from here. Alt combinations are
    // declined above so that others can use them.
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
    // On the first line the result is false whether or not a selection was dropped, unlike
    // caret_up.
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

bool EditboxControl::caret_to_start(uint32_t flags)
{
    return extend_or_collapse(flags, first_editable);
}

bool EditboxControl::caret_to_end(uint32_t flags)
{
    return extend_or_collapse(flags, length_get());
}

bool EditboxControl::caret_to_point(Point point)
{
    int32_t line = 0;
    const int32_t position = position_at_point(point.x, point.y, true, &line);
    if (position < 0)
        return false;
    const bool moved = caret_move(position, true);
    // The wanted column is the x of the point itself, not that of the character found, so moving
    // up or down afterwards follows the place pointed at. The selection is left to the caller.
    desired_x = point_to_text(point).x;
    return moved;
}

bool EditboxControl::caret_step(int32_t count)
{
    const int32_t line = caret_line_get();
    // The step is held within the current line, so a large count stops at the line's edge.
    return caret_move_in_line(line, caret + count, true);
}

int32_t EditboxControl::desired_x_get()
{
    // Measured at first need and then kept, so a run of vertical moves works with one column.
    if (desired_x == DESIRED_X_AT_CARET)
        desired_x = caret_x_get(caret);
    return desired_x;
}

int32_t EditboxControl::caret_x_get(int32_t position)
{
    // Without a window or a canvas there is nothing to measure text with, so the answer is 0.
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
    // An editbox without focus gives up the caret if it owns it and does not show a new one.
    if (!has_focus()) {
        if (state_has(OWNS_CARET))
            caret_hide();
        return;
    }
    caret_show(caret_x_get(caret), caret_y_get(caret_line_get()), remember_x);
}

void EditboxControl::caret_show(int32_t x, int32_t y, bool remember_x)
{
    // The old caret goes before a new one is made, since width and height are fixed at creation.
    // Each early return below therefore leaves no caret on the screen.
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
    // Rounded to whole pixels and held between 1 and 99. A setting of 0.1 with an em of 16 pixels
    // gives 1.6 + 0.5, cut to 2.
    int32_t width = std::clamp(int32_t(setting_get_double(SETTING_CARET_WIDTH) * em + 0.5), 1, 99);
    // When overwriting, the caret covers the character it would replace. At the end of the text
    // there is none, so the normal width stays.
    if (!insert_mode_get() && caret < length_get())
        width = std::max(width, text_box.char_width_get(caret));
    const int32_t left = x + text_rect.left - text_box.scroll_x;
    const int32_t top
        = y - text_box.first_line_get() * std::max(0, text_box.line_height_get()) + text_rect.top;
    // The height is cut at the bottom of the text area, and a caret outside the area is not
    // created at all.
    const int32_t height = std::min(std::max(1, text_box.font_height_get()), text_rect.bottom - top + 1);
    if (height <= 0 || left < text_rect.left - width || left > text_rect.right + 1 || top < text_rect.top)
        return;
    if (!wnd::caret_create(window->handle_get(), width, height))
        return;
    wnd::caret_position_set(left, top);
    wnd::caret_show(window->handle_get());
    // Set after creation has succeeded, so caret_hide does not destroy a caret this editbox does
    // not own.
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
    // Keeps the view along with the caret, so that returning shows the same part of the text.
    bookmark_caret = caret;
    bookmark_scroll_x = text_box.scroll_x;
    bookmark_first_line = text_box.first_line_get();
    return true;
}

bool EditboxControl::bookmark_return()
{
    // A negative position means no bookmark has been set.
    if (bookmark_caret < 0)
        return false;
    // The view is restored before the caret moves, because caret_move brings the caret into view
    // and can correct the scrolling if the text has changed. It also limits a bookmark lying past
    // the present end.
    scroll_to_line(bookmark_first_line, true);
    if (!text_box.word_wrap_get())
        text_box.scroll_x = std::max(0, bookmark_scroll_x);
    selection_clear();
    caret_move(bookmark_caret, true);
    invalidate();
    return true;
}
