// TextBox: what an editor asks of a laid-out box: the x of a position, the position under an x, a
// character's width, in-line formatting codes and the selection it paints and hit-tests.

#include "framework/drawing/canvas.h"
#include "framework/drawing/font_data.h"
#include "framework/drawing/text_box.h"

#include <algorithm>

namespace {

bool text_box_ops_is_unset(const Rect& r)
{
    return r.left == TEXT_BOX_UNSET;
}

} // namespace

TextBox::TextBox(TextBox&& other) noexcept
    : TextBox(static_cast<const TextBox&>(other))
{
    String::swap(m_text, other.m_text);
    String::swap(m_font.face, other.m_font.face);
    other.m_text.clear();
    other.m_font.face.clear();
    // The lines and advances left behind belong to the text that went.
    other.layout_clear();
}

bool TextBox::index_invalid(int32_t position) const
{
    if (m_encoding != TEXT_BOX_NARROW && m_encoding != TEXT_BOX_WIDE)
        return true;
    return position < 0 || position >= text_length_get();
}

int32_t TextBox::char_width_get(int32_t position)
{
    if (index_invalid(position) || !layout_to(INT32_MAX, position) || position >= int32_t(m_positions.size()))
        return -1;
    return m_positions[size_t(position)];
}

int32_t TextBox::x_in_line_get(int32_t position, int32_t line)
{
    if (line < 0 || !layout_to(line, INT32_MAX) || line > m_last_line)
        return -1;
    const TextBoxLine& l = m_lines[size_t(line)];
    std::u16string units;
    std::vector<os::TextUnitPlace> places;
    if (line_places_get(l, true, units, places)) {
        // The caret stands at the reading start of the unit at the position: its left edge in text
        // read left to right, its right edge in text read right to left; at the line's end, at the
        // reading end of the last unit.
        const int64_t i = std::max<int64_t>(int64_t { position } - l.start, 0);
        if (i < int64_t(places.size())) {
            const os::TextUnitPlace& u = places[size_t(i)];
            return u.right_to_left ? u.left + u.advance : u.left;
        }
        const os::TextUnitPlace& last = places.back();
        return last.right_to_left ? last.left : last.left + last.advance;
    }
    const int64_t count = std::min<int64_t>(int64_t { position } - l.start, l.count);
    const int64_t end = std::min<int64_t>(l.start + count, int64_t(m_positions.size()));
    int64_t x = 0;
    for (int64_t q = l.start; q < end; ++q)
        x += m_positions[size_t(q)];
    return int32_t(std::clamp<int64_t>(x, INT32_MIN, INT32_MAX));
}

int32_t TextBox::x_get(int32_t position, int32_t line)
{
    const int32_t x = x_in_line_get(position, line);
    if (x == -1)
        return -1;
    return int32_t(std::clamp<int64_t>(int64_t { x } + line_offset_get(line), INT32_MIN, INT32_MAX));
}

int32_t TextBox::line_offset_get(int32_t line)
{
    if (m_wrap_width == INT32_MAX || line < 0 || !layout_to(line, INT32_MAX) || line > m_last_line)
        return 0;
    return line_record_offset_get(&m_lines[size_t(line)]);
}

int32_t TextBox::line_record_offset_get(const TextBoxLine* line) const
{
    if (!line || m_wrap_width == INT32_MAX)
        return 0;
    const int64_t slack = int64_t { m_wrap_width } - line->width;
    int64_t offset = 0;
    if (line->start_flags & FONT_ALIGN_CENTER)
        offset = slack >> 1;
    else if (line->start_flags & FONT_ALIGN_RIGHT)
        offset = slack;
    return int32_t(std::clamp<int64_t>(offset, 0, INT32_MAX));
}

int32_t TextBox::position_at_x(int32_t line, int32_t x)
{
    if (line < 0)
        return 0;
    if (!layout_to(line, INT32_MAX))
        return -1;
    if (line > m_last_line)
        return text_length_get();
    const TextBoxLine& l = m_lines[size_t(line)];
    int64_t c = line_record_offset_get(&l);
    std::u16string units;
    std::vector<os::TextUnitPlace> places;
    if (line_places_get(l, true, units, places)) {
        // The unit under x (the nearest one past either end), and the side of it x is on: the half
        // read first puts the caret before it.
        const int64_t at = int64_t { x } - c;
        size_t best = 0;
        int64_t best_distance = INT64_MAX;
        for (size_t i = 0; i < places.size(); ++i) {
            const os::TextUnitPlace& u = places[i];
            if (u.advance <= 0)
                continue;
            const int64_t distance = at < u.left ? u.left - at
                : at >= u.left + u.advance       ? at - (u.left + u.advance) + 1
                                                 : 0;
            if (distance < best_distance) {
                best = i;
                best_distance = distance;
            }
        }
        const os::TextUnitPlace& u = places[best];
        const bool left_half = at < u.left + u.advance / 2;
        size_t after = best + (left_half == u.right_to_left ? 1 : 0);
        while (after < places.size() && places[after].advance == 0)
            ++after; // not between the halves of a pair or inside a cluster's marks
        return l.start + int32_t(after);
    }
    for (int32_t i = 0; i < l.count; ++i) {
        const int32_t p = l.start + i;
        if (p >= int32_t(m_positions.size()))
            return p;
        const int32_t w = m_positions[size_t(p)];
        if (x < c + (w >> 1))
            return p;
        c += w;
    }
    return l.start + l.count;
}

bool TextBox::shaped_spans_get(
    const TextBoxLine& line, int32_t first, int32_t last, const std::function<void(int32_t, int32_t)>& span)
{
    std::u16string units;
    std::vector<os::TextUnitPlace> places;
    if (!line_places_get(line, true, units, places))
        return false;
    std::vector<std::pair<int32_t, int32_t>> spans;
    for (size_t i = 0; i < places.size(); ++i) {
        const int64_t unit = int64_t { line.start } + int64_t(i);
        if (unit >= first && unit <= last && places[i].advance > 0)
            spans.push_back({ places[i].left, places[i].left + places[i].advance });
    }
    std::sort(spans.begin(), spans.end());
    for (size_t i = 0; i < spans.size();) {
        size_t j = i + 1;
        int32_t right = spans[i].second;
        while (j < spans.size() && spans[j].first <= right)
            right = std::max(right, spans[j++].second);
        span(spans[i].first, right);
        i = j;
    }
    return true;
}

void TextBox::widths_invalidate_from(int32_t position)
{
    const int32_t n = text_length_get();
    m_positions.resize(size_t(n), 0);
    const int32_t from = int32_t(std::clamp<int64_t>(int64_t { position } + 1, 0, n));
    std::fill(m_positions.begin() + from, m_positions.end(), int16_t(0));
}

FontData* TextBox::format_code_apply(
    Canvas& canvas, uint32_t code, FontSpec& run_font, int32_t* alignment, bool fill_metrics)
{
    switch (code) {
    case 'L':
    case 'C':
    case 'R':
        if (alignment)
            *alignment = code == 'L' ? TEXT_BOX_LEFT : code == 'C' ? TEXT_BOX_CENTER : TEXT_BOX_RIGHT;
        return canvas.font_current_get();
    case 'B':
    case 'b':
    case 'I':
    case 'i':
    case 'U':
    case 'u':
    case 'F':
    case 'f':
        break;
    default:
        return canvas.font_current_get();
    }
    // The layout's own rules, on this run font: sizes always from the box's font, so that two F codes in
    // a row make the same size as one.
    FontState state;
    state.flags = run_font.flags;
    escape_apply(code, state);
    run_font.flags = state.flags;
    if (state.size_factor != 1)
        run_font.size = font_size_clamp(m_font.size * state.size_factor);
    canvas.font_pop();
    return canvas.font_push(run_font, fill_metrics);
}

void TextBox::selection_clear()
{
    selection_start = selection_end = TEXT_BOX_UNSET;
    selection_start_line_given = selection_end_line_given = TEXT_BOX_UNSET;
    block_selection.left = TEXT_BOX_UNSET;
}

void TextBox::stream_selection_set(int32_t start, int32_t end, int32_t start_line, int32_t end_line)
{
    selection_start = start;
    selection_end = end;
    selection_start_line_given = start_line;
    selection_end_line_given = end_line;
    block_selection.left = TEXT_BOX_UNSET;
}

void TextBox::block_selection_set(Point first, Point second)
{
    selection_clear();
    block_selection = Rect(first.x, first.y, second.x, second.y);
}

bool TextBox::selection_hit(Point point) const
{
    if (!text_box_ops_is_unset(block_selection))
        return !text_box_ops_is_unset(block_highlight_rect) && block_highlight_rect.contains(point);
    if (index_invalid(selection_start))
        return false;
    return std::any_of(std::begin(highlight_rects), std::end(highlight_rects),
        [&](const Rect& r) { return !text_box_ops_is_unset(r) && r.contains(point); });
}
