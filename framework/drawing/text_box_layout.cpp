// TextBox line layout: breaking lines, computing advances, justification and the re-layout after an
// edit.
//
// Map: layout_extend lays out lines from the end of what is laid out with line_break, one at a time,
// until the caller's line or position is reached; positions_compute then fills the advance of every
// unit of the new lines and their widths, flags and leads; justify_lines spreads the slack of justified
// lines. relayout_after_edit re-breaks the lines around an edit until a new line start meets an old one
// (shifted by the edit) with the same font state, and keeps the rest.

#include "framework/drawing/canvas.h"
#include "framework/drawing/font_data.h"
#include "framework/drawing/text_box.h"

#include <algorithm>
#include <cstdlib>
#include <cstring>

namespace {

bool text_box_layout_is_high_surrogate(uint32_t u)
{
    return u >= 0xD800 && u <= 0xDBFF;
}
bool text_box_layout_is_low_surrogate(uint32_t u)
{
    return u >= 0xDC00 && u <= 0xDFFF;
}

// Advances are stored in 16 bits, so an oversized one is held at the limit: 40000 becomes 32767,
// where a plain cast would turn it into -25536 and move the pen backwards.
int16_t advance16(int64_t v)
{
    return int16_t(std::clamp<int64_t>(v, -32768, 32767));
}

} // namespace

int32_t TextBox::wrap_limit_get() const
{
    return m_font.is_turned() ? m_height_limit : m_wrap_width;
}

// Updates the state for one code and returns true only when the font itself must be replaced. L, C
// and R change the alignment bits yet return false, as does a code that sets what is already set,
// so callers pop and push a font only when needed.
bool TextBox::escape_apply(uint32_t code, FontState& state) const
{
    const uint32_t before = state.flags & ~FONT_ALIGN_MASK;
    const double size_before = state.size_factor;
    switch (code) {
    case 'B':
        state.flags |= FONT_BOLD;
        break;
    case 'b':
        state.flags &= ~FONT_BOLD;
        break;
    case 'I':
        state.flags |= FONT_ITALIC;
        break;
    case 'i':
        state.flags &= ~FONT_ITALIC;
        break;
    case 'U':
        state.flags |= FONT_UNDERLINE;
        break;
    case 'u':
        state.flags &= ~FONT_UNDERLINE;
        break;
    case 'F':
        state.size_factor = 0.75;
        break;
    case 'f':
        state.size_factor = 1.25;
        break;
    case 'L':
        state.flags &= ~FONT_ALIGN_MASK;
        break;
    case 'C':
        state.flags = (state.flags & ~FONT_ALIGN_MASK) | FONT_ALIGN_CENTER;
        break;
    case 'R':
        state.flags = (state.flags & ~FONT_ALIGN_MASK) | FONT_ALIGN_RIGHT;
        break;
    default:
        break;
    }
    return (state.flags & ~FONT_ALIGN_MASK) != before || state.size_factor != size_before;
}

// Both units of an escape must lie before end: an escape character in the last place is ordinary
// text, and so is one followed by a unit that is neither a known code nor a second escape
// character.
TextBox::EscapeKind TextBox::escape_kind(int32_t q, int32_t end) const
{
    if (!m_escape_char || unit_at(q) != uint8_t(m_escape_char) || q + 1 >= end)
        return ESCAPE_NONE;
    const uint32_t code = unit_at(q + 1);
    if (code == uint8_t(m_escape_char))
        return ESCAPE_DOUBLED;
    // Both tests around strchr matter. It takes its argument as a char, so unit 0x142 would be cut
    // to 0x42 and pass for 'B', and it finds the terminating zero when asked for 0.
    return code < 128 && std::strchr("BbIiUuFfLCR", int(code)) && code != 0 ? ESCAPE_CODE : ESCAPE_NONE;
}

// Builds from the box's own font each time, so a size factor applies to m_font.size and never to
// an already scaled size. The alignment bits are masked out because they place lines and say
// nothing about the font.
FontSpec TextBox::state_spec(const FontState& state) const
{
    FontSpec spec = m_font;
    spec.flags = state.flags & ~FONT_ALIGN_MASK;
    if (state.size_factor != 1)
        spec.size = font_size_clamp(m_font.size * state.size_factor);
    return spec;
}

// The font is pushed on the canvas's stack, so a caller that goes on to use it must pop it again;
// changing fonts in mid-line is a pop followed by another push.
FontData* TextBox::state_push(const FontState& state) const
{
    return m_canvas ? m_canvas->font_push(state_spec(state), true) : nullptr;
}

// Breaks one line from p and returns true when the text ran out, false when a line break or a wrap
// ended it. The caller has already pushed font; it and state are swapped in place, so the stack
// depth stays the same and the next call carries on from them. count is what the line shows,
// length the distance to the next line's start. Width, flags and lead are left to
// positions_compute.
bool TextBox::line_break(TextBoxLine& line, int32_t p, FontData*& font, FontState& state)
{
    const int32_t n = text_length_get();
    line.start = p;
    if (state.size_factor != 1) {
        // A size change lasts to the end of its line.
        state.size_factor = 1;
        m_canvas->font_pop();
        font = state_push(state);
    }
    // Reached for empty text and for text whose previous line ended exactly at its end, such as
    // one closing with a line break: the last line then exists but holds nothing.
    if (p >= n) {
        line.count = line.length = line.width = 0;
        line.reach = n + 1; // the end of the text was looked at: an append changes the line
        return true;
    }
    const bool wide = m_encoding == TEXT_BOX_WIDE;
    const int64_t limit = wrap_limit_get();
    const os::DeviceContextHandle hdc = m_canvas->hdc_get();
    int64_t x = 0;
    // The best place to wrap so far: break_position is where the next line would start and
    // break_count what this line would still show. break_state remembers the formatting there,
    // since codes read later may have to be undone.
    int32_t break_position = 0, break_count = 0; // 0: no break point
    FontState break_state = state;
    int32_t tab = tab_width_get(font);
    int32_t count = 0;
    bool first = true, previous_broke = false, previous_space = false;
    while (p < n) {
        uint32_t c = unit_at(p);
        if (c == '\n' || c == '\r') {
            // CR LF and LF CR are one break, while two equal units are two breaks. For "ab\r\n"
            // the count is 2 and the length 4.
            const uint32_t other = c == '\n' ? '\r' : '\n';
            ++p;
            if (p < n && unit_at(p) == other)
                ++p;
            line.count = count;
            line.length = p - line.start;
            line.reach = p + 1; // a unit after the break was looked at for a pair
            return false;
        }
        if (c == '\t') {
            // A tab directly after another break point leaves that point alone, so in a run of
            // tabs the break stays after the first one.
            if (!previous_broke) {
                break_position = p + 1;
                break_count = count + 1;
                break_state = state;
            }
            // Moves to the next stop, even from a position exactly on one: with stops every 40, x
            // = 95 goes to 120 and x = 80 goes to 120 as well. The limit is not tested here; the
            // next measured character does that.
            if (tab > 0)
                x = (x / tab + 1) * tab;
            ++p;
            ++count;
            first = false;
            previous_broke = true;
            previous_space = false;
            continue;
        }
        int32_t char_start = p, count_before = count;
        const EscapeKind kind = escape_kind(p, n);
        if (kind == ESCAPE_CODE) {
            if (escape_apply(unit_at(p + 1), state)) {
                m_canvas->font_pop();
                font = state_push(state);
                tab = tab_width_get(font);
            }
            p += 2;
            count += 2;
            previous_broke = previous_space = false;
            continue;
        }
        // char_start still points at the first of the two, so a wrap before this character takes
        // both to the next line.
        if (kind == ESCAPE_DOUBLED) {
            ++p; // the escape character twice is one character
            ++count;
        }
        // Without word wrap nothing is measured, and a line ends only at a line break or at the
        // end of the text.
        if (!m_word_wrap) {
            ++p;
            ++count;
            continue;
        }
        int32_t units = 1;
        const bool pair = wide && text_box_layout_is_high_surrogate(c) && p + 1 < n
            && text_box_layout_is_low_surrogate(unit_at(p + 1));
        if (pair)
            units = 2;
        // Only the first space of a run becomes the break point, and the count taken there leaves
        // the space out.
        if (c == ' ' && !previous_space) {
            break_position = char_start;
            break_count = count_before;
            break_state = state;
        }
        AbcWidth w;
        if (font->fixed_width > 0)
            w = AbcWidth { 0, font->fixed_width, 0 };
        else if (!wide)
            w = font->abc[c & 0xFF];
        else if (pair)
            w = font->pair_abc_wide_get(char16_t(c), char16_t(unit_at(p + 1)), hdc);
        else if (!text_box_layout_is_low_surrogate(c))
            w = font->char_abc_wide_get(char16_t(c), hdc);
        int64_t width = w.total();
        int64_t overhang = 0;
        if (font->fixed_width <= 0) {
            const uint32_t next = p + units < n ? unit_at(p + units) : 0;
            if (next > ' ')
                width += font->kerning_get(c, next);
            // Ink that sticks out past the advance must fit too, but is not added to x. With x =
            // 90, a width of 10, c = -3 and a limit of 100, the character needs 103 and wraps
            // although its advance alone would fit.
            if (w.c < 0)
                overhang = -w.c;
        }
        // The first character is accepted however wide it is. Without the count_before test a
        // limit narrower than one character would produce empty lines for ever.
        if (count_before > 0 && x + width + overhang > limit) {
            int32_t next_start = char_start;
            count = count_before;
            // A break point at line.start, as when the line opens with a space, would give a line
            // that makes no progress, so the cut then falls before the overflowing character.
            if (break_position > line.start) {
                next_start = break_position;
                count = break_count;
                // Escape codes met after the break point belong to the next line.
                if (break_state.flags != state.flags || break_state.size_factor != state.size_factor) {
                    state = break_state;
                    m_canvas->font_pop();
                    font = state_push(state);
                }
            }
            // One space at the new start is skipped; a second one too, counted with this line.
            if (next_start < n && unit_at(next_start) == ' ') {
                // With units 10 wide and a limit of 50, "aaa bbb" overflows at the second b: the
                // count is 3, the length 4 and the next line starts at b. With two spaces the
                // count is 4 and the length 5. Length exceeding count is what tells layout_extend
                // that another line follows.
                ++next_start;
                if (next_start < n && unit_at(next_start) == ' ') {
                    ++next_start;
                    ++count;
                }
            }
            line.count = count;
            line.length = next_start - line.start;
            // The overflowing character, the one after it (kerning) and the spaces skipped were looked at.
            line.reach = std::max(p + units + 1, next_start + 1);
            return false;
        }
        if (first && font->fixed_width <= 0 && w.a < 0)
            x = -w.a;
        x += width;
        previous_broke = c == ' ';
        // The caller's break_after can allow a break behind a character, which then stays on this
        // line, unlike a space, whose break point lies before it.
        if (c != ' ' && break_after && break_after(int32_t(c))) {
            break_position = p + units;
            break_count = count + units;
            break_state = state;
            previous_broke = true;
        }
        previous_space = c == ' ';
        first = false;
        p += units;
        count += units;
    }
    line.count = count;
    line.length = p - line.start;
    line.reach = n + 1;
    return true;
}

// Stops at whichever target comes first, the line or the position, so passing INT32_MAX for one
// leaves the other in charge. True can also mean that the text ran out before the target, so a
// caller must still compare its line with m_last_line, as x_in_line_get does.
bool TextBox::layout_extend(int32_t line, int32_t position)
{
    if (wrap_limit_get() < 1 || line < 0 || position < 0)
        return false;
    if (m_last_line >= line)
        return true;
    if (!m_canvas || os::is_null(m_canvas->hdc_get()))
        return false;
    const int32_t n = text_length_get();
    m_positions.resize(size_t(n), 0);
    int32_t p = 0;
    if (m_last_line >= 0) {
        if (m_single_line)
            return true;
        const TextBoxLine& last = m_lines[size_t(m_last_line)];
        const int32_t end = last.start + last.length;
        if (position < end)
            return true;
        // A last line that spans more than it shows ended at a line break or a wrap, so one more line
        // (empty when the text ends there) follows it.
        if (end >= n && last.count >= last.length) {
            m_lines.resize(size_t(m_last_line + 1));
            return true;
        }
        // If layout stopped after the first line of "ab\n", that line has count 2 and length 3, so
        // p becomes 3 and line_break adds the empty last line.
        p = end;
    }
    const int32_t first_new = m_last_line + 1;
    m_lines.resize(size_t(first_new));
    // The whole text becomes one line without going through line_break, so any line breaks in it
    // count as shown units, and the line is not justified.
    if (m_single_line) {
        TextBoxLine one;
        one.count = one.length = n;
        m_lines.assign(1, one);
        positions_compute(0, 0);
        m_last_line = 0;
        return true;
    }
    FontState state;
    state.flags = first_new > 0 ? m_lines[size_t(first_new - 1)].end_flags
                                : (m_font.flags & ~FONT_ALIGN_MASK) | text_alignment_to_flags(m_alignment);
    FontData* font = state_push(state);
    if (!font)
        return false;
    for (;;) {
        TextBoxLine made;
        const bool done = line_break(made, p, font, state);
        m_lines.push_back(made);
        p = made.start + made.length;
        if (done || int32_t(m_lines.size()) - 1 >= line || p > position)
            break;
    }
    m_canvas->font_pop();
    const int32_t last = int32_t(m_lines.size()) - 1;
    // The order matters: justification spreads the difference between the target and the width
    // measured here. m_last_line moves only afterwards, when the new lines are complete.
    positions_compute(first_new, last);
    lines_justify(first_new, last);
    m_last_line = last;
    return true;
}

// Replays the escape codes over lines already broken, starting from the end_flags of the line
// before first. That line must therefore have been computed already, and a range is worked through
// in order because each line hands its state to the next.
void TextBox::positions_compute(int32_t first, int32_t last)
{
    if (first > last || !m_canvas)
        return;
    FontState state;
    state.flags = first > 0 ? m_lines[size_t(first - 1)].end_flags
                            : (m_font.flags & ~FONT_ALIGN_MASK) | text_alignment_to_flags(m_alignment);
    FontData* font = state_push(state);
    if (!font)
        return;
    const bool wide = m_encoding == TEXT_BOX_WIDE;
    const os::DeviceContextHandle hdc = m_canvas->hdc_get();
    const int32_t n = text_length_get();
    m_positions.resize(size_t(n), 0);
    auto refont = [&] {
        m_canvas->font_pop();
        font = state_push(state);
    };
    for (int32_t i = first; i <= last; ++i) {
        TextBoxLine& line = m_lines[size_t(i)];
        if (state.size_factor != 1) {
            state.size_factor = 1;
            refont();
        }
        const int32_t end = std::min(line.start + line.count, n);
        // Units that get no advance below, such as escape codes, line breaks and skipped spaces,
        // must read as 0, because the x of a position is a plain sum over m_positions.
        std::fill(m_positions.begin() + std::min(line.start, n),
            m_positions.begin() + std::min(line.start + line.length, n), int16_t(0));
        int32_t q = line.start;
        // Codes that open a line are applied before start_flags is taken, so an alignment code
        // there places this very line. One met later reaches only end_flags and takes effect from
        // the next line.
        while (escape_kind(q, end) == ESCAPE_CODE) {
            if (escape_apply(unit_at(q + 1), state))
                refont();
            q += 2;
        }
        line.start_flags = state.flags;
        line.lead = 0;
        const int32_t tab = tab_width_get(font);
        int64_t pen = 0, overhang = 0;
        bool first_char = true;
        while (q < end) {
            const uint32_t c = unit_at(q);
            const EscapeKind kind = escape_kind(q, end);
            if (kind == ESCAPE_CODE) {
                if (escape_apply(unit_at(q + 1), state))
                    refont();
                q += 2;
                continue;
            }
            if (kind == ESCAPE_DOUBLED)
                ++q; // the first of two escape characters has no advance
            if (c == '\t') {
                const int64_t advance = tab > 0 ? (pen / tab + 1) * tab - pen : 0;
                m_positions[size_t(q)] = advance16(advance);
                pen += advance;
                overhang = std::max<int64_t>(overhang - advance, 0);
                first_char = false;
                ++q;
                continue;
            }
            // In a password box each unit is measured as its own '*', so surrogate pairs are not
            // joined.
            const bool pair = wide && !m_password && text_box_layout_is_high_surrogate(c) && q + 1 < end
                && text_box_layout_is_low_surrogate(unit_at(q + 1));
            const int32_t units = pair ? 2 : 1;
            AbcWidth w;
            if (m_password)
                w = AbcWidth { 0, font->fixed_width > 0 ? font->fixed_width : font->abc[uint8_t('*')].total(),
                    0 };
            else if (font->fixed_width > 0)
                w = AbcWidth { 0, font->fixed_width, 0 };
            else if (!wide)
                w = font->abc[c & 0xFF];
            else if (pair)
                w = font->pair_abc_wide_get(char16_t(c), char16_t(unit_at(q + 1)), hdc);
            else if (!text_box_layout_is_low_surrogate(c))
                w = font->char_abc_wide_get(char16_t(c), hdc);
            int64_t advance = w.total();
            const bool proportional = !m_password && font->fixed_width <= 0;
            if (proportional && q + units < end) {
                const uint32_t next = unit_at(q + units);
                if (next > ' ')
                    advance += font->kerning_get(c, next);
            }
            // A first glyph reaching left of its origin pushes the pen right by that amount. The
            // shift is in no unit's advance, so it is kept in lead.
            if (first_char && proportional && w.a < 0) {
                pen = -w.a;
                line.lead = int16_t(std::min(-w.a, 32767));
            }
            m_positions[size_t(q)] = advance16(advance);
            if (pair)
                m_positions[size_t(q + 1)] = 0;
            pen += advance;
            // Tracks how far ink reaches beyond the pen. If an earlier glyph sticks out by 5 and
            // the next advances only 2 with no overhang of its own, 3 remain and are added to the
            // line's width.
            overhang = std::max<int64_t>(overhang - advance, w.c < 0 ? -w.c : 0);
            first_char = false;
            q += units;
        }
        std::u16string units;
        std::vector<os::TextUnitPlace> places;
        // Comes after start_flags is set, because line_places_get chooses its font from it. If the
        // placing fails, the advances computed unit by unit above stand.
        if (line_is_shaped(line) && line_places_get(line, false, units, places)) {
            // The run as shaped: its units' own parts of it.
            pen = overhang = 0;
            line.lead = 0;
            for (size_t i = 0; i < places.size(); ++i) {
                m_positions[size_t(line.start) + i] = advance16(places[i].advance);
                pen += places[i].advance;
            }
        }
        line.width = int32_t(std::clamp<int64_t>(pen + overhang, INT32_MIN, INT32_MAX));
        line.end_flags = state.flags;
    }
    m_canvas->font_pop();
}

// Shaping covers the whole line or none of it. A tab or any escape rules it out, which keeps a
// shaped line in a single font and its units matched one to one with the text from line.start. The
// scan cannot stop at the first unit needing shaping, since a later tab still decides.
bool TextBox::line_is_shaped(const TextBoxLine& line) const
{
    if (m_encoding != TEXT_BOX_WIDE || m_password || line.count <= 0)
        return false;
    const int32_t end = std::min(line.start + line.count, text_length_get());
    bool shaped = false;
    for (int32_t q = line.start; q < end; ++q) {
        const uint32_t c = unit_at(q);
        if (c == '\t' || escape_kind(q, end) != ESCAPE_NONE)
            return false;
        const char16_t unit = char16_t(c);
        shaped = shaped || os::text_needs_shaping(&unit, 1);
    }
    return shaped;
}

// With laid_out false the run is placed at its natural advances; with true it is fitted to those
// in m_positions, justification included, so carets and hit tests agree with the laid-out line. On
// success places has one entry per shown unit and is not empty.
bool TextBox::line_places_get(
    const TextBoxLine& line, bool laid_out, std::u16string& units, std::vector<os::TextUnitPlace>& places)
{
    if (!line_is_shaped(line) || !m_canvas || os::is_null(m_canvas->hdc_get()))
        return false;
    const int32_t end = std::min(line.start + line.count, text_length_get());
    units.clear();
    std::vector<int> advances;
    for (int32_t q = line.start; q < end; ++q) {
        units.push_back(char16_t(unit_at(q)));
        advances.push_back(q < int32_t(m_positions.size()) ? m_positions[size_t(q)] : 0);
    }
    places.assign(units.size(), {});
    FontState state;
    state.flags = line.start_flags;
    if (!state_push(state))
        return false;
    const bool ok = os::text_units_place(m_canvas->hdc_get(), units.data(), int(units.size()),
        laid_out ? advances.data() : nullptr, places.data());
    m_canvas->font_pop();
    return ok;
}

void TextBox::lines_justify(int32_t first, int32_t last)
{
    if (m_wrap_width == INT32_MAX
        || (m_alignment != TEXT_BOX_JUSTIFY_CHARS && m_alignment != TEXT_BOX_JUSTIFY_WORDS))
        return;
    for (int32_t i = std::max(first, 0); i <= last && i < int32_t(m_lines.size()); ++i)
        justify_line(m_lines[size_t(i)], m_wrap_width, m_alignment == TEXT_BOX_JUSTIFY_WORDS);
}

// Changes the advances but not line.width, so it must run once for each fresh measurement: a
// second call would spread the same slack again. A line wider than the target is squeezed, and
// then between characters even when words is set.
void TextBox::justify_line(TextBoxLine& line, int32_t target, bool words)
{
    const int64_t d = int64_t { target } - line.width;
    if (d == 0 || line.count <= 0)
        return;
    const bool wide = m_encoding == TEXT_BOX_WIDE;
    std::vector<int32_t> characters, spaces;
    const int32_t end = std::min(line.start + line.count, text_length_get());
    for (int32_t q = line.start; q < end;) {
        const EscapeKind kind = escape_kind(q, end);
        if (kind == ESCAPE_CODE) {
            q += 2;
            continue;
        }
        // Steps to the second escape character, the one that carries the advance.
        if (kind == ESCAPE_DOUBLED)
            ++q;
        const uint32_t c = unit_at(q);
        characters.push_back(q);
        if (c == ' ')
            spaces.push_back(q);
        q += (wide && text_box_layout_is_high_surrogate(c) && q + 1 < end
                 && text_box_layout_is_low_surrogate(unit_at(q + 1)))
            ? 2
            : 1;
    }
    const bool by_words = words && d >= 0 && !spaces.empty();
    const std::vector<int32_t>& targets = by_words ? spaces : characters;
    // Every space takes a share, but among characters the last one takes none, as widening it
    // would only add room after it.
    const int64_t n = by_words ? int64_t(spaces.size()) : int64_t(characters.size()) - 1;
    if (n <= 0)
        return;
    // Spreads the remainder evenly instead of piling it at one end. For d = 8 and n = 5, q is 1
    // and r is 3, and the additions are 1, 2, 1, 2, 2. Division truncates towards zero, so a
    // negative d gives the same pattern with the signs turned.
    const int64_t q = d / n, r = d % n;
    int64_t sum = 0;
    for (int64_t k = 0; k < n; ++k) {
        int64_t add = q;
        sum += std::llabs(r);
        if (sum >= n) {
            add += r > 0 ? 1 : -1;
            sum -= n;
        }
        int16_t& advance = m_positions[size_t(targets[size_t(k)])];
        advance = advance16(advance + add);
    }
}

// reach is one past the last unit a line's breaking depended on: a line with reach 7 falls to an
// edit at 6 but survives one at 7. What is dropped is rebuilt by layout_extend from the new
// m_last_line, which is -1 when nothing is left.
void TextBox::lines_drop_from(int32_t line, int32_t position)
{
    // Earlier lines whose breaking looked at the edited units go too.
    line = std::clamp(line, 0, int32_t(m_lines.size()));
    while (line > 0 && m_lines[size_t(line - 1)].reach > position)
        --line;
    m_last_line = line - 1;
    m_lines.resize(size_t(line));
}

// Expects the text to be changed already while m_lines still holds the old starts: line_break
// reads the new text, and old starts are translated by the difference in length.
void TextBox::relayout_after_edit(int32_t position, int32_t removed, int32_t inserted)
{
    const int32_t len = inserted - removed;
    m_natural_width = -1;
    if (m_single_line || !m_canvas || os::is_null(m_canvas->hdc_get())
        || text_length_get() < TEXT_BOX_INCREMENTAL_MIN) {
        m_lines.clear();
        m_last_line = -1;
        return;
    }
    if (m_last_line < 0)
        return;
    const TextBoxLine& last = m_lines[size_t(m_last_line)];
    if (position >= last.start + last.length) {
        lines_drop_from(m_last_line, position);
        return;
    }
    auto it = std::upper_bound(m_lines.begin(), m_lines.begin() + m_last_line + 1, position,
        [](int32_t p, const TextBoxLine& l) { return p < l.start; });
    const int32_t holder = it == m_lines.begin() ? 0 : int32_t(it - m_lines.begin()) - 1;
    // This close to the end there is next to nothing to keep, so the tail is dropped and laid out
    // on demand.
    if (holder >= m_last_line - 1) {
        lines_drop_from(std::max(holder - 1, 0), position);
        return;
    }
    // Where an old line start lies in the new text; -1 inside the removed units.
    auto shifted = [&](int32_t k) {
        // With position 10, 3 units removed and 5 inserted, an old start at 12 gives -1 and one at
        // 13 gives 15.
        const int32_t s = m_lines[size_t(k)].start;
        if (s < position)
            return s;
        return s >= position + removed ? s + len : -1;
    };
    // Begins a line early because an edit can shorten a word enough for it to move up to the line
    // before.
    int32_t from = std::max(holder - 1, 0);
    while (from > 0 && m_lines[size_t(from - 1)].reach > position)
        --from;
    const int32_t edit_end = position + inserted;
    // The state entering the first line laid out again, as a full layout has it: after the line before.
    FontState state;
    state.flags = from > 0 ? m_lines[size_t(from - 1)].end_flags
                           : (m_font.flags & ~FONT_ALIGN_MASK) | text_alignment_to_flags(m_alignment);
    FontData* font = state_push(state);
    if (!font) {
        m_lines.clear();
        m_last_line = -1;
        return;
    }
    std::vector<TextBoxLine> fresh;
    int32_t p = m_lines[size_t(from)].start;
    int32_t k = from + 1;
    bool spliced = false;
    for (;;) {
        TextBoxLine made;
        const bool done = line_break(made, p, font, state);
        fresh.push_back(made);
        const int32_t next = made.start + made.length;
        if (done)
            break;
        // New and old starts both only grow, so k never has to go back. Starts inside the removed
        // units give -1 and are passed over here.
        while (k <= m_last_line && shifted(k) < next)
            ++k;
        // Until the new lines have passed the inserted text, a matching start proves nothing, as
        // the units ahead still differ.
        if (next >= edit_end) {
            if (k > m_last_line)
                break; // past what was laid out: the rest is laid out when asked for
            // An equal start is not enough: if the edit added a bold code, say, the old lines
            // would have been measured in another font. Size need not be compared, because
            // line_break resets it at each line start.
            if (shifted(k) == next && m_lines[size_t(k - 1)].end_flags == state.flags) {
                spliced = true;
                break;
            }
        }
        p = next;
    }
    m_canvas->font_pop();
    std::vector<TextBoxLine> kept;
    uint32_t kept_entry_flags = 0;
    if (spliced) {
        kept_entry_flags = m_lines[size_t(k - 1)].end_flags;
        // Copied out before m_lines is cut back to from, which would destroy them.
        kept.assign(m_lines.begin() + k, m_lines.begin() + m_last_line + 1);
        for (TextBoxLine& l : kept) {
            l.start += len;
            l.reach += len;
        }
    }
    m_lines.resize(size_t(from));
    m_lines.insert(m_lines.end(), fresh.begin(), fresh.end());
    m_lines.insert(m_lines.end(), kept.begin(), kept.end());
    m_last_line = int32_t(m_lines.size()) - 1;
    const int32_t fresh_last = from + int32_t(fresh.size()) - 1;
    positions_compute(from, fresh_last);
    lines_justify(from, fresh_last);
    if (spliced && m_lines[size_t(fresh_last)].end_flags != kept_entry_flags) {
        // The kept lines were laid out from another state (a code at the join changed): they are laid
        // out again when asked for.
        m_lines.resize(size_t(fresh_last + 1));
        m_last_line = fresh_last;
    }
}
