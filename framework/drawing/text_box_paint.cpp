// Painting a TextBox: the selection highlight, the background and the text of the visible lines, sent
// to the canvas in runs with the box's own advances.

#include "framework/drawing/canvas.h"
#include "framework/drawing/font_data.h"
#include "framework/drawing/gdi_wrappers.h"
#include "framework/drawing/text_box.h"

#include <algorithm>

namespace {

// Largest right or bottom edge a clip rectangle gets. With a wrap width of INT32_MAX the right
// edge takes this value directly, so no sum with x is needed.
constexpr int32_t CLIP_MAX = 32700;
constexpr int32_t RUN_CHARACTERS_MAX = 500; // narrow text
constexpr int32_t RUN_UNITS_MAX = 510; // UTF-16 text
// Compared after an advance has been added, so a run may end wider than this by part of its last
// character.
constexpr int32_t RUN_PIXELS_MAX = 30000;

// One edge is enough to test, because the rectangles reset in these methods get TEXT_BOX_UNSET in
// all four edges at once.
bool is_unset(const Rect& r)
{
    return r.left == TEXT_BOX_UNSET;
}

} // namespace

// Clears what the last paint recorded, lays out as far as the last visible line and leaves the
// drawing to lines_paint with the box's normal text colour.
void TextBox::paint(Canvas& canvas, int32_t x, int32_t y)
{
    // Slot 0 holds the highlight of the first selected line, slot 1 the lines between and slot 2
    // the last line. They must start unset, since lines_paint widens a slot that is already set.
    for (Rect& r : highlight_rects)
        r = Rect(TEXT_BOX_UNSET, TEXT_BOX_UNSET, TEXT_BOX_UNSET, TEXT_BOX_UNSET);
    block_highlight_rect = Rect(TEXT_BOX_UNSET, TEXT_BOX_UNSET, TEXT_BOX_UNSET, TEXT_BOX_UNSET);
    const int64_t last = int64_t { m_first_line } + visible_count_get() - 1;
    layout_to(int32_t(std::clamp<int64_t>(last, 0, INT32_MAX)), INT32_MAX);
    lines_paint(canvas, x, y, colors[0], false);
}

// Paints in a fixed order: background, selection highlight, block highlight, then text. With
// text_only set, all but the text is left out and the whole text takes text_color, selected or
// not.
void TextBox::lines_paint(Canvas& canvas, int32_t x, int32_t y, Color text_color, bool text_only)
{
    if (os::is_null(canvas.hdc_get()))
        return;
    const int32_t line_height = std::max(line_height_get(), 0);
    // Spare height is split evenly: a limit of 100 with 60 of text gives d = 40 and moves y down
    // by 20. Text taller than the limit keeps its y, so its beginning stays in view.
    if (vertical_centre && !m_font.is_turned() && m_height_limit != INT32_MAX) {
        const int64_t d = int64_t { m_height_limit } - text_height_with_margins();
        if (d > 0)
            y = int32_t(std::min<int64_t>(y + d / 2, INT32_MAX));
    }
    const int64_t height = max_height_get() == INT32_MAX ? visible_height_get() : max_height_get();
    // Edges are inclusive, hence the - 1: x = 10 with a wrap width of 100 gives a right edge of
    // 109.
    const int32_t right = m_wrap_width == INT32_MAX
        ? CLIP_MAX
        : int32_t(std::min<int64_t>(CLIP_MAX, int64_t { x } + m_wrap_width - 1));
    const int32_t bottom = int32_t(std::min<int64_t>(CLIP_MAX, int64_t { y } + height - 1));
    const Rect clip(x, y, right, bottom);
    canvas.clip_push_rect(clip);
    // paint_line_runs reads this clip to skip text outside it. It is unset again at the end, so
    // that a later call from elsewhere falls back to the canvas's clip.
    m_paint_clip = clip;
    const os::DeviceContextHandle dc = canvas.hdc_get();
    // The text goes over the highlight and the background already painted.
    const bool was_transparent = gdi::bk_transparent_set(dc, true);
    const int32_t visible = visible_count_get();
    // With no visible lines last is first - 1, an empty range that visible_lines_draw turns away.
    const int32_t first = m_first_line, last = m_first_line + visible - 1;

    if (!text_only && fill_background && colors[1] != COLOR_NONE)
        gdi::fill_rect_color(dc, clip, colors[1]);
    // Both ends belong to the selection, so equal start and end values select one unit.
    const bool has_selection = selection_start != TEXT_BOX_UNSET && selection_end != TEXT_BOX_UNSET
        && selection_end >= selection_start;
    if (!text_only && has_selection && visible > 0) {
        const int32_t start_line = selection_start_line();
        const int32_t end_line = selection_end_line();
        // The left edge of a unit on its line, and the right edge of a unit.
        auto unit_left = [&](int32_t line, int32_t unit) {
            const TextBoxLine* l = line_get(line);
            int64_t pen = int64_t { x } + l->lead - scroll_x;
            for (int32_t q = l->start; q < unit && q < int32_t(m_positions.size()); ++q)
                pen += m_positions[size_t(q)];
            return int32_t(std::clamp<int64_t>(pen, INT32_MIN, INT32_MAX));
        };
        // Gives an inclusive edge: a unit starting at 20 with an advance of 8 ends at 27. A unit
        // outside the known positions counts as having no width.
        auto unit_right = [&](int32_t line, int32_t unit) {
            const int32_t advance
                = unit >= 0 && unit < int32_t(m_positions.size()) ? m_positions[size_t(unit)] : 0;
            return unit_left(line, unit) + advance - 1;
        };
        // Grows the slot to the smallest rectangle around everything highlighted in it, so the
        // middle lines of a long selection end up as one rectangle.
        auto keep = [&](const Rect& r, int32_t slot) {
            Rect& kept = highlight_rects[slot];
            if (is_unset(kept))
                kept = r;
            else
                kept = Rect(std::min(kept.left, r.left), std::min(kept.top, r.top),
                    std::max(kept.right, r.right), std::max(kept.bottom, r.bottom));
        };
        // Lines the editor gives may lie past the laid-out ones; those have nothing to highlight.
        for (int32_t line = std::max(start_line, first); line <= std::min({ end_line, last, m_last_line });
             ++line) {
            const int32_t top = y + line_height * (line - first);
            // Starts as the full width of the line. The first selected line then moves the left
            // edge and the last one the right edge, while lines between keep both.
            Rect r(x, top, right, top + line_height - 1);
            // A selection within one line goes to slot 0, as the start line is tested first.
            const int32_t slot_of_line = line == start_line ? 0 : line == end_line ? 2 : 1;
            const TextBoxLine& l = m_lines[size_t(line)];
            // A shaped line highlights the selected units where they are drawn, in as many stretches.
            if (shaped_spans_get(l, selection_start, selection_end, [&](int32_t left, int32_t right) {
                    // The stretch is given relative to the start of the line with an exclusive
                    // right end, so 1 is taken off to make an inclusive rectangle.
                    const int32_t base = x + l.lead - scroll_x;
                    const Rect unit(base + left, top, base + right - 1, top + line_height - 1);
                    gdi::fill_rect_color(dc, unit, colors[4]);
                    keep(unit, slot_of_line);
                }))
                continue;
            int32_t slot = 1;
            if (line == start_line) {
                r.left = unit_left(line, selection_start);
                slot = 0;
            }
            if (line == end_line) {
                r.right = unit_right(line, selection_end);
                if (line != start_line)
                    slot = 2;
            }
            gdi::fill_rect_color(dc, r, colors[4]);
            keep(r, slot);
        }
    }
    Rect block = block_selection;
    // Besides leaving out the unset case, this keeps the divisions by line_height below from
    // dividing by zero.
    const bool has_block = !text_only && block.left != TEXT_BOX_UNSET && line_height > 0;
    if (has_block) {
        // The block may have been dragged in any direction, so its edges are put in order before
        // the rounding, which relies on top being the smaller one.
        if (block.left > block.right)
            std::swap(block.left, block.right);
        if (block.top > block.bottom)
            std::swap(block.top, block.bottom);
        // Widens the block to line boundaries, top down and bottom up: with a line height of 16, a
        // top of 20 becomes 16 and a bottom of 40 becomes 48.
        block.top = block.top / line_height * line_height;
        block.bottom = (block.bottom + line_height - 1) / line_height * line_height;
        // The block is held in coordinates of the whole unscrolled text, so the horizontal scroll
        // and the lines above the first visible one are taken off to reach the canvas.
        const int32_t dx = x - scroll_x, dy = y - line_height * first;
        block = Rect(block.left + dx, block.top + dy, block.right + dx, block.bottom + dy);
        gdi::fill_rect_color(dc, block, colors[4]);
        block_highlight_rect = block;
    }
    // Has to be set before drawing, because paint_line_runs changes the colour just at the borders
    // of a selection and otherwise uses what it finds.
    canvas.text_color_set(text_color);
    visible_lines_draw(canvas, x, y, first, last, text_color, !text_only);
    // Draws the same lines a second time in the selected text colour, with the clip letting
    // through just the part inside the block. The pop belongs to a push that succeeded.
    if (has_block && canvas.clip_push_rect(block)) {
        canvas.text_color_set(colors[3]);
        visible_lines_draw(canvas, x, y, first, last, colors[3], false);
        canvas.clip_pop();
    }
    gdi::bk_transparent_set(dc, was_transparent);
    m_paint_clip = Rect(TEXT_BOX_UNSET, TEXT_BOX_UNSET, TEXT_BOX_UNSET, TEXT_BOX_UNSET);
    canvas.clip_pop();
}

void TextBox::visible_lines_draw(Canvas& canvas, int32_t x, int32_t y, int32_t first, int32_t last,
    Color text_color, bool selection_colouring)
{
    // The record describes the latest pass alone; a second pass for a block selection replaces
    // that of the first.
    m_runs.clear();
    if (os::is_null(canvas.hdc_get()) || last < first || !layout_to(std::max(last, 0), INT32_MAX))
        return;
    // The layout above still ran with the box's own measuring canvas. During the drawing m_canvas
    // is the canvas being painted, and the old pointer must be put back afterwards.
    Canvas* measuring = m_canvas;
    m_canvas = &canvas;
    paint_line_runs(canvas, x, y, first, std::min(last, m_last_line), text_color, selection_colouring);
    m_canvas = measuring;
}

// Walks the characters of each line, collecting them with their advances, and sends them as a run
// when the font or colour changes, a limit is reached or the line ends. Expects the lines up to
// last to be laid out.
void TextBox::paint_line_runs(Canvas& canvas, int32_t x, int32_t y, int32_t first, int32_t last,
    Color text_color, bool selection_colouring)
{
    const bool wide = m_encoding == TEXT_BOX_WIDE;
    const int32_t line_height = std::max(line_height_get(), 0);
    // The box's own clip while the box paints itself, else the canvas's.
    Rect clip = m_paint_clip;
    if (is_unset(clip))
        canvas.clip_box_get(clip);
    const int32_t box_width = m_wrap_width == INT32_MAX ? natural_width_get() : m_wrap_width;
    const bool has_selection = selection_colouring && selection_start != TEXT_BOX_UNSET
        && selection_end != TEXT_BOX_UNSET && selection_end >= selection_start;
    if (first > last || first > m_last_line)
        return;
    FontState state;
    // Each line stores the font flags it begins with, so painting can start at any line without
    // going through the escapes of those before it.
    state.flags = m_lines[size_t(std::max(first, 0))].start_flags;
    // From here one font stays pushed on the canvas: each change pops it before pushing the next,
    // and the end of the method pops the last.
    if (!state_push(state))
        return;

    std::vector<char> narrow;
    std::vector<char16_t> units;
    std::vector<int32_t> advances;
    // run_x is where the pending run begins and run_pixels the sum of its advances. Both go with
    // the buffers above, so run_x has to be set anew after a flush within a line.
    int64_t run_x = 0, run_pixels = 0;
    int32_t line_y = y;
    auto flush = [&] {
        const int32_t n = int32_t(advances.size());
        // A run that begins beyond the right edge of the clip is neither drawn nor recorded, but
        // its buffers are still cleared.
        if (n > 0 && run_x <= clip.right) {
            const int32_t at = int32_t(std::clamp<int64_t>(run_x, INT32_MIN, INT32_MAX));
            if (wide)
                canvas.text_out_wide(at, line_y, units.data(), Rect(), TEXT_NO_CLIP, n, advances.data());
            else
                canvas.text_out(at, line_y, narrow.data(), Rect(), TEXT_NO_CLIP, n, advances.data());
            m_runs.push_back(RunRecord { n, int32_t(std::min<int64_t>(run_pixels, INT32_MAX)) });
        }
        narrow.clear();
        units.clear();
        advances.clear();
        run_pixels = 0;
    };

    for (int32_t line = std::max(first, 0); line <= last; ++line) {
        const TextBoxLine& l = m_lines[size_t(line)];
        line_y = y + line_height * (line - first);
        // Pushes a new font only if the line needs another one than the previous line ended with.
        // Alignment is masked out, as it is read from the line itself and does not affect the
        // font.
        if ((state.flags & ~FONT_ALIGN_MASK) != (l.start_flags & ~FONT_ALIGN_MASK)
            || state.size_factor != 1) {
            state.flags = l.start_flags;
            state.size_factor = 1;
            canvas.font_pop();
            state_push(state);
        }
        int64_t pen = int64_t { x } + l.lead - scroll_x;
        if (l.start_flags & FONT_ALIGN_CENTER)
            pen += (int64_t { box_width } - l.width) / 2;
        else if (l.start_flags & FONT_ALIGN_RIGHT)
            pen += int64_t { box_width } - l.width;
        run_x = pen;
        // started turns true at the first character that reaches into the clip; selected tells
        // which of the two text colours is set on the canvas.
        bool started = false, selected = false;
        if (!iterator_line_set(line))
            break;
        if (line_is_shaped(l)) {
            // One run, so that its letters join and read in their order; the selected units again in the
            // selected text colour, clipped to where they are drawn.
            flush();
            const int32_t n = std::min(l.count, int32_t(m_positions.size()) - l.start);
            std::u16string shown;
            int64_t width = 0;
            for (int32_t i = 0; i < n; ++i) {
                shown.push_back(char16_t(unit_at(l.start + i)));
                advances.push_back(m_positions[size_t(l.start + i)]);
                width += advances.back();
            }
            const int32_t at = int32_t(std::clamp<int64_t>(pen, INT32_MIN, INT32_MAX));
            canvas.text_out_wide(at, line_y, shown.data(), Rect(), TEXT_NO_CLIP, n, advances.data());
            if (has_selection) {
                canvas.text_color_set(colors[3]);
                shaped_spans_get(l, selection_start, selection_end, [&](int32_t left, int32_t right) {
                    if (canvas.clip_push_rect(
                            Rect(at + left, line_y, at + right - 1, line_y + line_height - 1))) {
                        canvas.text_out_wide(
                            at, line_y, shown.data(), Rect(), TEXT_NO_CLIP, n, advances.data());
                        canvas.clip_pop();
                    }
                });
                canvas.text_color_set(text_color);
            }
            m_runs.push_back(RunRecord { n, int32_t(std::min<int64_t>(width, INT32_MAX)) });
            // The buffer is shared with the unshaped lines, whose first run would otherwise begin
            // with these advances.
            advances.clear();
            continue;
        }
        for (int32_t c = char_next(); c >= 0; c = char_next()) {
            // Values from TEXT_BOX_ESCAPE_BASE up are formatting escapes, not text. Pending text
            // is sent first, because it still belongs to the font in use before the escape.
            if (c >= TEXT_BOX_ESCAPE_BASE) {
                flush();
                run_x = pen;
                if (escape_apply(uint32_t(c - TEXT_BOX_ESCAPE_BASE), state)) {
                    canvas.font_pop();
                    state_push(state);
                }
                continue;
            }
            const int32_t unit = m_it_char;
            int32_t advance = position_get();
            // Characters that end left of the clip just move the pen: with the clip starting at
            // 100, one at 90 with an advance of 8 is passed over.
            if (!started && pen + advance <= clip.left) {
                pen += advance;
                run_x = pen;
                continue;
            }
            started = true;
            if (has_selection) {
                const bool inside = unit >= selection_start && unit <= selection_end;
                // A run has a single colour, so what was collected goes out in the old colour
                // before the new one is set.
                if (inside != selected) {
                    flush();
                    run_x = pen;
                    selected = inside;
                    canvas.text_color_set(inside ? colors[3] : text_color);
                }
            }
            const int32_t shown = m_password ? '*' : c == '\t' ? ' ' : c;
            if (wide) {
                units.push_back(char16_t(shown));
                advances.push_back(advance);
                // The character's further units get an advance of 0, which keeps both buffers
                // equally long and leaves the whole width on its first unit.
                for (int32_t e = 0; e < m_it_extra; ++e) {
                    units.push_back(char16_t(unit_at(unit + 1 + e)));
                    advances.push_back(0);
                }
            } else {
                narrow.push_back(char(shown));
                advances.push_back(advance);
            }
            pen += advance;
            run_pixels += advance;
            const int32_t n = int32_t(advances.size());
            // Tested after the character is complete, so its units are never divided between two
            // runs.
            if ((wide ? n > RUN_UNITS_MAX - 1 : n >= RUN_CHARACTERS_MAX) || run_pixels >= RUN_PIXELS_MAX) {
                flush();
                run_x = pen;
            }
        }
        flush();
        // Each line starts with selected false, so the normal colour must be back before the next
        // one.
        if (selected)
            canvas.text_color_set(text_color);
    }
    canvas.font_pop();
}
