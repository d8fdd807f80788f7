// TextBox: settings, text editing, layout queries and the character iterator. The line breaking
// itself is in text_box_layout.cpp.

#include "framework/drawing/text_box.h"

#include "framework/core/c_string.h"
#include "framework/core/code_page.h"
#include "framework/drawing/canvas.h"
#include "framework/drawing/drawing_internal.h"
#include "framework/drawing/font_data.h"
#include "framework/drawing/gdi_wrappers.h"

#include <algorithm>
#include <cmath>
#include <cstring>

namespace {

// Holds a text as bytes or UTF-16 units and answers questions about the lines it breaks into.
// Setters and edits invalidate cached state: a setting the lines depend on drops the whole layout,
// while an edit passes through units_replace, which keeps the text, the per-unit advances in
// m_positions and the lines in step. Queries call layout_to, which extends m_lines only as far as
// needed, with m_last_line as the index of the last valid line, or -1. The iterator then walks a
// line unit by unit, joining escape codes and surrogate pairs, and reads or stores each
// character's advance.
constexpr const char* BREAK_AFTER_DEFAULT = " -;>\t/\\";

bool text_box_is_high_surrogate(uint32_t u)
{
    return u >= 0xD800 && u <= 0xDBFF;
}
bool text_box_is_low_surrogate(uint32_t u)
{
    return u >= 0xDC00 && u <= 0xDFFF;
}

// A negative length (or INT32_MAX) means up to the terminating zero.
int32_t text_box_length_of(const char* text, int32_t length)
{
    // Null counts as empty whatever length was given, so callers may pass their length on
    // unchecked.
    if (!text)
        return 0;
    // Any other length is taken as given, so such a text needs no terminating zero.
    return length < 0 || length == INT32_MAX ? cstr_length(text) : length;
}

int32_t text_box_length_of(const char16_t* text, int32_t length)
{
    if (!text)
        return 0;
    return length < 0 || length == INT32_MAX ? wcstr_length(text) : length;
}

} // namespace

TextBox::TextBox()
{
    // The members already have initial values in the class; reset adds the default font and the
    // break_after function.
    reset();
}

void TextBox::reset()
{
    // The text goes first because layout_clear, at the end, sizes m_positions from the text's
    // length.
    m_text.clear();
    m_layout_busy = false;
    m_encoding = TEXT_BOX_NARROW;
    m_canvas = nullptr;
    m_font = FontSpec();
    m_font.set(String("Arial"), 11.0, 0);
    m_alignment = TEXT_BOX_LEFT;
    m_max_lines = m_height_limit = m_wrap_width = INT32_MAX;
    m_password = m_single_line = false;
    m_line_spacing = 1.0;
    m_escape_char = 0;
    m_tab_value = 100.0;
    m_tab_kind = 0;
    m_first_line = 0;
    m_word_wrap = true;
    m_scrollable = false;
    // The lower bound matters because strchr finds the terminating zero when asked for 0. The
    // upper bound keeps UTF-16 units from matching by their low byte: 0x2020 would otherwise be
    // taken for the space 0x20.
    break_after
        = [](int32_t c) { return c > 0 && c < 256 && std::strchr(BREAK_AFTER_DEFAULT, c) != nullptr; };
    colors[0] = Color(0);
    colors[1] = COLOR_NONE;
    colors[2] = Color(0);
    colors[3] = Color(0x00D2D2);
    colors[4] = Color(0x0000FF);
    block_selection = Rect(TEXT_BOX_UNSET, TEXT_BOX_UNSET, TEXT_BOX_UNSET, TEXT_BOX_UNSET);
    block_highlight_rect = block_selection;
    // Clears the selection members that are not assigned directly here.
    selection_clear();
    scroll_x = 0;
    vertical_centre = fill_background = false;
    m_it_pos = m_it_char = m_it_line = INT32_MAX;
    m_it_left = m_it_extra = 0;
    layout_clear();
}

// ---- Settings --------------------------------------------------------------------------------------------

void TextBox::caches_clear()
{
    // In these caches -1 means not measured yet; the getters fill them again on demand.
    m_natural_width = m_font_height = m_line_height = m_half_leading = -1;
}

void TextBox::layout_clear()
{
    m_lines.clear();
    // One advance per text unit, all zero until the lines are laid out again. Keeping this size
    // equal to the text's length lets the iterator index it by position.
    m_positions.assign(size_t(text_length_get()), 0);
    m_last_line = -1;
    caches_clear();
}

void TextBox::canvas_set(Canvas* canvas)
{
    if (canvas == m_canvas)
        return;
    // Another canvas may measure the same font differently, so the lines and cached heights go.
    // The text is unchanged, so m_positions keeps its size.
    m_canvas = canvas;
    caches_clear();
    m_lines.clear();
    m_last_line = -1;
}

void TextBox::width_set(int32_t wrap_width)
{
    layout_setting_change(m_wrap_width, wrap_width);
}

void TextBox::height_limit_set(int32_t height)
{
    if (height == m_height_limit)
        return;
    m_height_limit = height;
    // The lines are dropped only for a turned font. Queries such as page_lines_get and
    // max_height_get read the limit afresh on each call and need no invalidation.
    if (m_font.is_turned())
        layout_clear();
}

void TextBox::max_lines_set(int32_t lines)
{
    // Applied when a page or a height is computed, so the lines already laid out stay valid.
    m_max_lines = lines;
}

void TextBox::line_spacing_set(double spacing)
{
    if (spacing == m_line_spacing)
        return;
    m_line_spacing = spacing;
    // Spacing changes the distance between lines, not their breaks or widths, so only the two
    // values derived from it are measured again.
    m_line_height = m_half_leading = -1;
}

void TextBox::alignment_set(int32_t alignment)
{
    layout_setting_change(m_alignment, alignment);
}

void TextBox::face_set(const String& face)
{
    if (face == m_font.face)
        return;
    m_font.face = face;
    layout_clear();
}

void TextBox::font_set(const FontSpec& spec)
{
    m_font = spec;
    layout_clear();
}

void TextBox::font_size_set(double points)
{
    // Clamped before the comparison, so an out-of-range size that lands on the current one keeps
    // the layout.
    points = font_size_clamp(points);
    if (points == m_font.size)
        return;
    m_font.size = points;
    layout_clear();
}

void TextBox::font_flags_set(uint32_t flags)
{
    layout_setting_change(m_font.flags, flags);
}

void TextBox::tab_set(double value, int32_t kind)
{
    if (value == m_tab_value && kind == m_tab_kind)
        return;
    m_tab_value = value;
    m_tab_kind = kind;
    layout_clear();
}

void TextBox::password_set(bool on)
{
    layout_setting_change(m_password, on);
}

void TextBox::single_line_set(bool on)
{
    layout_setting_change(m_single_line, on);
}

void TextBox::word_wrap_set(bool on)
{
    layout_setting_change(m_word_wrap, on);
}

void TextBox::escape_char_set(char escape)
{
    layout_setting_change(m_escape_char, escape);
}

void TextBox::encoding_set(int32_t encoding)
{
    m_encoding = encoding;
    // The stored bytes would mean different units under another encoding, so they cannot be kept.
    // The text is dropped even when the encoding passed is the current one.
    m_text.clear();
    layout_clear();
}

void TextBox::scrollable_set(bool on)
{
    m_scrollable = on;
    // Scrolling starts from the top again whether it is switched on or off; with it off,
    // first_line_set cannot move the first line away from 0.
    m_first_line = 0;
}

void TextBox::first_line_set(int32_t line)
{
    // Only the lower bound is enforced here; a line beyond the end of the text is stored as given.
    if (m_scrollable)
        m_first_line = std::max(line, 0);
}

// ---- Text ------------------------------------------------------------------------------------------------

int32_t TextBox::text_length_get() const
{
    if (m_encoding == TEXT_BOX_NARROW)
        return m_text.length();
    // The string counts bytes, and a UTF-16 unit takes two: 10 bytes are 5 units.
    if (m_encoding == TEXT_BOX_WIDE)
        return m_text.length() / 2;
    // With any other encoding value the box behaves as if it were empty.
    return 0;
}

uint32_t TextBox::unit_at(int32_t position) const
{
    if (position < 0 || position >= text_length_get())
        return 0;
    if (m_encoding == TEXT_BOX_WIDE)
        return m_text.data_wide()[position];
    // The cast keeps bytes above 0x7F positive: 0xE9 comes out as 233 and not as a huge
    // sign-extended number.
    return uint8_t(m_text.data()[position]);
}

void TextBox::text_changed()
{
    // For a text replaced as a whole. The font and line heights depend on the font, not on the
    // text, so those caches are kept.
    m_lines.clear();
    m_last_line = -1;
    m_positions.assign(size_t(text_length_get()), 0);
    m_natural_width = -1;
}

String TextBox::units_of_narrow(const char* text, int32_t length) const
{
    String out;
    if (m_encoding == TEXT_BOX_WIDE) {
        const char16_t* units = drawing_internal::ansi_units();
        char16_t* p = out.set_length_exact_wide(length);
        // Each byte indexes the table of ANSI units and gives exactly one UTF-16 unit, so the
        // length is the same before and after. Without the cast, bytes above 0x7F could index
        // before the table.
        for (int32_t i = 0; i < length; ++i)
            p[i] = units[uint8_t(text[i])];
    } else {
        out.assign_bytes(text, length);
    }
    return out;
}

String TextBox::units_of_wide(const char16_t* text, int32_t length) const
{
    String out;
    if (m_encoding == TEXT_BOX_WIDE) {
        out.assign_wide(text, length);
    } else {
        // One byte per unit, so positions keep their meaning; what the code page lacks becomes '?'.
        char* p = out.set_length_exact(length);
        for (int32_t i = 0; i < length; ++i)
            if (!wide_char_to_char(text[i], &p[i], ansi_code_page_get()))
                p[i] = '?';
    }
    return out;
}

void TextBox::text_set(const String& text)
{
    m_text = text;
    // A wide box needs whole units, so an odd last byte is cut off: 7 bytes become 6, which is 3
    // units.
    if (m_encoding == TEXT_BOX_WIDE && (m_text.length() & 1))
        m_text.set_length(m_text.length() - 1);
    text_changed();
}

void TextBox::text_set_narrow(const char* text, int32_t length)
{
    m_text = units_of_narrow(text ? text : "", text_box_length_of(text, length));
    text_changed();
}

void TextBox::text_set_wide(const char16_t* text, int32_t length)
{
    m_text = units_of_wide(text ? text : u"", text_box_length_of(text, length));
    text_changed();
}

void TextBox::units_append(const String& units)
{
    // Taken before the append: it is where the new units begin, and the line dropping below needs
    // that old end.
    const int32_t end = text_length_get();
    m_text.append(units);
    m_positions.resize(size_t(text_length_get()), 0);
    // The last line may continue into the new text, so it is broken again, as are earlier lines
    // whose breaking looked as far as the old end. Lines before those keep their breaks and
    // advances.
    if (m_last_line >= 0)
        lines_drop_from(m_last_line, end);
    m_natural_width = -1;
}

void TextBox::text_append(const char* text, int32_t length)
{
    length = text_box_length_of(text, length);
    if (length <= 0)
        return;
    // An empty box has no layout worth keeping, so the text is simply set.
    if (text_length_get() == 0)
        text_set_narrow(text, length);
    else
        units_append(units_of_narrow(text, length));
}

void TextBox::text_append_wide(const char16_t* text, int32_t length)
{
    length = text_box_length_of(text, length);
    if (length <= 0)
        return;
    if (text_length_get() == 0)
        text_set_wide(text, length);
    else
        units_append(units_of_wide(text, length));
}

// The common path of inserting, erasing and replacing. Position and counts are in units, and the
// caller has already brought them within the text.
bool TextBox::units_replace(int32_t position, int32_t removed, const String& units, int32_t inserted)
{
    const int32_t unit_size = m_encoding == TEXT_BOX_WIDE ? 2 : 1;
    // The string works in bytes, so units are scaled: position 3 in a wide box is byte 6. On
    // failure it returns before the advances or lines are touched.
    if (!m_text.replace_bytes(position * unit_size, removed * unit_size, units.data(), inserted * unit_size))
        return false;
    // Erasing and inserting at the same place keeps the advances behind the edit attached to their
    // own units. Replacing 2 units at 5 with 3 moves the old entry 7 to 8, and entries 5 to 7
    // start at zero.
    if (int32_t(m_positions.size()) >= position + removed) {
        m_positions.erase(m_positions.begin() + position, m_positions.begin() + position + removed);
        m_positions.insert(m_positions.begin() + position, size_t(inserted), int16_t(0));
    }
    // Brings the array to the new text length even when it was too short for the splice above.
    m_positions.resize(size_t(text_length_get()), 0);
    m_natural_width = -1;
    // Must come last, since it works on the new text and on advances already shifted to match it.
    relayout_after_edit(position, removed, inserted);
    return true;
}

bool TextBox::insert(int32_t position, const char* text, int32_t length)
{
    length = text_box_length_of(text, length);
    // Nothing to insert gives false, whereas erase reports success when there is nothing to
    // remove.
    if (length <= 0)
        return false;
    position = std::clamp(position, 0, text_length_get());
    return units_replace(position, 0, units_of_narrow(text, length), length);
}

bool TextBox::insert_wide(int32_t position, const char16_t* text, int32_t length)
{
    length = text_box_length_of(text, length);
    if (length <= 0)
        return false;
    position = std::clamp(position, 0, text_length_get());
    return units_replace(position, 0, units_of_wide(text, length), length);
}

bool TextBox::erase(int32_t position, int32_t n)
{
    const int32_t total = text_length_get();
    if (position < 0 || position > total)
        return false;
    // Limited to what follows the position, so a large n erases to the end of the text.
    n = std::clamp(n, 0, total - position);
    if (n == 0)
        return true;
    return units_replace(position, n, String(), 0);
}

bool TextBox::units_replace_cut(
    int32_t position, int32_t n, const String& units, int32_t length, int32_t max_length)
{
    const int32_t total = text_length_get();
    if (position < 0 || position > total)
        return false;
    n = std::clamp(n, 0, total - position);
    if (!units_replace(position, n, units, length))
        return false;
    // The cut is made at the end of the whole text, not in the inserted part. With 10 units, 2
    // replaced by 4 and a limit of 10, the text grows to 12 and loses its last 2 units. A negative
    // limit means no cut.
    if (max_length >= 0 && text_length_get() > max_length)
        erase(max_length, text_length_get() - max_length);
    return true;
}

bool TextBox::replace(const char* source, int32_t position, int32_t n, int32_t max_length)
{
    const int32_t length = text_box_length_of(source, -1);
    // A null source has length 0 and works as an empty text, so the call then just removes the n
    // units.
    return units_replace_cut(position, n, units_of_narrow(source ? source : "", length), length, max_length);
}

bool TextBox::replace_wide(const char16_t* source, int32_t position, int32_t n, int32_t max_length)
{
    const int32_t length = text_box_length_of(source, -1);
    return units_replace_cut(position, n, units_of_wide(source ? source : u"", length), length, max_length);
}

bool TextBox::char_replace(int32_t position, char c)
{
    // Unlike insert, the position just after the last unit is refused, since there is no unit
    // there to replace.
    if (position < 0 || position >= text_length_get())
        return false;
    return units_replace(position, 1, units_of_narrow(&c, 1), 1);
}

void TextBox::trim_end()
{
    int32_t end = text_length_get();
    while (end > 0) {
        const uint32_t u = unit_at(end - 1);
        if (u != ' ' && u != '\t' && u != '\r' && u != '\n')
            break;
        --end;
    }
    // The blanks are counted first and erased in one edit, so the layout is adjusted once and not
    // for every unit.
    if (end < text_length_get())
        erase(end, text_length_get() - end);
}

bool TextBox::word_next(int32_t& position, uint32_t flags) const
{
    // The position is moved by the string itself, in the variant that matches the box's unit size.
    if (m_encoding == TEXT_BOX_NARROW)
        return m_text.next_word(position, flags);
    if (m_encoding == TEXT_BOX_WIDE)
        return m_text.next_word_wide(position, flags);
    return false;
}

bool TextBox::word_previous(int32_t& position, uint32_t flags) const
{
    if (m_encoding == TEXT_BOX_NARROW)
        return m_text.previous_word(position, flags);
    if (m_encoding == TEXT_BOX_WIDE)
        return m_text.previous_word_wide(position, flags);
    return false;
}

// ---- Layout queries --------------------------------------------------------------------------------------

bool TextBox::layout_to(int32_t line, int32_t position)
{
    // A query made while a layout is running is refused here instead of starting a second layout
    // over the same lines; it then sees only what m_last_line covers so far.
    if (m_layout_busy)
        return false;
    m_layout_busy = true;
    const bool ok = layout_extend(line, position);
    m_layout_busy = false;
    return ok;
}

int32_t TextBox::lines_count()
{
    // These cases are answered without a layout, so m_last_line may still be -1 although the count
    // is 1.
    if (m_single_line || text_length_get() == 0)
        return 1;
    layout_to(INT32_MAX, INT32_MAX);
    // Gives 0 when no line could be laid out, as m_last_line is then still -1.
    return m_last_line + 1;
}

int32_t TextBox::lines_count_trimmed()
{
    const int32_t n = lines_count();
    // Does not count an empty last line. Comparing m_last_line first protects the index, because
    // lines_count can return 1 with no line laid out.
    if (n > 0 && m_last_line == n - 1 && m_lines[size_t(n - 1)].count == 0)
        return n - 1;
    return n;
}

int32_t TextBox::line_of_char(int32_t position)
{
    if (m_single_line || position <= 0)
        return 0;
    // The position after the last unit, where a caret can stand, belongs to the last line.
    if (position >= text_length_get())
        return std::max(lines_count() - 1, 0);
    layout_to(INT32_MAX, position);
    if (m_last_line < 0)
        return 0;
    // The last line whose start is at or before the position.
    auto it = std::upper_bound(m_lines.begin(), m_lines.begin() + m_last_line + 1, position,
        [](int32_t p, const TextBoxLine& l) { return p < l.start; });
    return it == m_lines.begin() ? 0 : int32_t(it - m_lines.begin()) - 1;
}

int32_t TextBox::column_of_char(int32_t position)
{
    return position - line_start_get(line_of_char(position));
}

// The pointer leads into m_lines, so a further layout or an edit can make it invalid; copy what is
// needed before calling anything that may lay out lines.
const TextBoxLine* TextBox::line_get(int32_t line)
{
    if (line < 0)
        return nullptr;
    if (line > m_last_line)
        layout_to(line, INT32_MAX);
    return line <= m_last_line ? &m_lines[size_t(line)] : nullptr;
}

int32_t TextBox::line_start_get(int32_t line)
{
    const TextBoxLine* l = line_get(line);
    return l ? l->start : -1;
}

int32_t TextBox::line_count_get(int32_t line)
{
    const TextBoxLine* l = line_get(line);
    return l ? l->count : -1;
}

int32_t TextBox::line_last_char(int32_t line)
{
    const TextBoxLine* l = line_get(line);
    // For an empty line this is the unit before its start: start 10 and count 0 give 9.
    return l ? l->start + l->count - 1 : -1;
}

String TextBox::line_text_get(int32_t line)
{
    const TextBoxLine* l = line_get(line);
    if (!l)
        return String();
    return m_encoding == TEXT_BOX_WIDE ? m_text.mid_wide(l->start, l->count) : m_text.mid(l->start, l->count);
}

// Being const, it reports only lines already there and gives -1 for one that line_get would still
// lay out.
int32_t TextBox::line_start_laid_out(int32_t line) const
{
    return line >= 0 && line <= m_last_line ? m_lines[size_t(line)].start : -1;
}

int32_t TextBox::last_laid_out_char() const
{
    if (m_last_line < 0)
        return -1;
    if (text_length_get() <= 1)
        return 0;
    const TextBoxLine& l = m_lines[size_t(m_last_line)];
    // Based on the units shown, so a line break or wrap spaces at the end of that line are not
    // included.
    return l.start + l.count - 1;
}

FontData* TextBox::font_push(Canvas& canvas) const
{
    return canvas.font_push(m_font, true);
}

int32_t TextBox::font_height_get()
{
    if (m_font_height > 0)
        return m_font_height;
    if (!m_canvas)
        return -1;
    const int32_t height = m_canvas->font_height_get(m_font);
    // Only a usable height is cached; after a failure the next call measures again.
    if (height > 0)
        m_font_height = height;
    return height;
}

int32_t TextBox::line_height_get()
{
    if (!m_canvas)
        return -1;
    if (m_line_height < 0) {
        const int32_t font_height = font_height_get();
        if (font_height < 0)
            return -1;
        // A font height of 15 with spacing 1.5 gives 22.5, rounded to 23, and a half leading of
        // (23 - 15) >> 1 = 4. With spacing below 1 the line is lower than the font and the half
        // leading stays 0.
        m_line_height = int32_t(std::lround(font_height * m_line_spacing));
        m_half_leading = std::max(0, (m_line_height - font_height) >> 1);
    }
    return m_line_height;
}

int32_t TextBox::lines_height(int32_t n)
{
    if (n <= 0)
        return 0;
    // Multiplied in 64 bits and capped, since n may be as large as INT32_MAX. An unknown line
    // height of -1 counts as 0.
    return int32_t(std::min<int64_t>(int64_t { n } * std::max(line_height_get(), 0), INT32_MAX));
}

int32_t TextBox::line_y_get(int32_t line)
{
    // Measured from the first visible line, so lines scrolled off above have a negative y.
    return line_height_get() * (line - m_first_line);
}

int32_t TextBox::page_lines_get()
{
    const int32_t height = line_height_get();
    if (m_height_limit == INT32_MAX || height <= 0)
        return m_max_lines;
    // The first line needs only the font height, each further one a full line height. With a limit
    // of 100, a font height of 16 and a line height of 20, (100 - 16) / 20 = 4, plus 1 gives 5
    // lines, which take 96 pixels. A limit too low for one line still gives 1, unless max_lines is
    // smaller.
    return std::min(m_max_lines, std::max(0, (m_height_limit - font_height_get()) / height) + 1);
}

int32_t TextBox::visible_count_get()
{
    const int32_t page = page_lines_get();
    // Added in 64 bits because the page is INT32_MAX lines when nothing limits it, and adding the
    // first line would overflow.
    layout_to(int32_t(std::min<int64_t>(int64_t { m_first_line } + page - 1, INT32_MAX)), INT32_MAX);
    return std::min(page, m_last_line + 1);
}

int32_t TextBox::lines_below_get()
{
    return lines_count() - visible_count_get();
}

int32_t TextBox::visible_height_get()
{
    // The last line of a page may reach below the height limit, so the result is cut to it.
    return std::clamp(lines_height(visible_count_get()), 0, std::max(m_height_limit, 0));
}

int32_t TextBox::max_height_get()
{
    // INT32_MAX stands for no limit and is returned as such when neither the lines nor the height
    // are limited; otherwise the smaller one counts.
    int64_t h = INT32_MAX;
    if (m_max_lines != INT32_MAX)
        h = lines_height(m_max_lines);
    if (m_height_limit != INT32_MAX)
        h = std::min<int64_t>(h, m_height_limit);
    return int32_t(std::max<int64_t>(h, 0));
}

bool TextBox::line_visible(int32_t line)
{
    return line >= m_first_line && line <= m_first_line + visible_count_get();
}

bool TextBox::line_range_visible(int32_t last, int32_t first)
{
    return first >= m_first_line && last <= m_first_line + visible_count_get();
}

// Gives the widest line in the range, whose ends are first brought within the laid-out lines.
int32_t TextBox::width_range_get(int32_t first, int32_t last)
{
    layout_to(last, INT32_MAX);
    first = std::clamp(first, 0, std::max(m_last_line, 0));
    last = std::clamp(last, 0, m_last_line);
    int32_t widest = 0;
    for (int32_t i = first; i <= last; ++i)
        widest = std::max(widest, m_lines[size_t(i)].width);
    return widest;
}

int32_t TextBox::natural_width_get()
{
    if (m_natural_width < 0) {
        // Laid out whole (a single line too: counting its lines lays nothing out).
        layout_to(INT32_MAX, INT32_MAX);
        if (m_last_line < 0)
            return 0; // nothing to measure with yet: measured again next time
        m_natural_width = width_range_get(0, m_last_line);
    }
    return m_natural_width;
}

int32_t TextBox::visible_width_get()
{
    return width_range_get(m_first_line, m_first_line + std::max(visible_count_get() - 1, 0));
}

int32_t TextBox::text_height_get()
{
    // With a negative wrap width the text counts as one line high, and nothing is laid out.
    if (m_wrap_width < 0)
        return line_height_get();
    return lines_height(lines_count());
}

int32_t TextBox::box_height_get()
{
    // Lines of a turned font run along the box's height, so the widest line decides how high the
    // box is.
    return m_font.is_turned() ? natural_width_get() : text_height_get();
}

namespace {

int32_t vertical_margins(const Canvas* canvas, const Margins& margins)
{
    // The two margins are added in points and rounded once, which avoids adding up two rounding
    // errors. Without a canvas there is no scale to convert with, so they count as 0.
    return canvas ? int32_t(std::lround(canvas->points_to_pixels(margins.top + margins.bottom))) : 0;
}

} // namespace

int32_t TextBox::text_height_with_margins()
{
    return text_height_get() + vertical_margins(m_canvas, margins);
}

int32_t TextBox::box_height_with_margins()
{
    return box_height_get() + vertical_margins(m_canvas, margins);
}

int32_t TextBox::tab_width_get(const FontData* font) const
{
    double width = 0;
    // The kind gives the value's unit: 0 is pixels, 1 is divided by the canvas scale, 2 is
    // multiplied by dots per inch and scale, and 3 counts typical character widths. For kind 2, a
    // value of 0.5 at 96 dpi and scale 1 gives 48 pixels; without a canvas 100 dots per inch are
    // assumed.
    switch (m_tab_kind) {
    case 0:
        width = std::round(m_tab_value);
        break;
    case 1:
        width = std::round(m_tab_value / (m_canvas ? m_canvas->scale_x_get() : 1));
        break;
    case 2:
        width = std::round(
            m_tab_value * (m_canvas ? gdi::dpi_x_get(m_canvas->hdc_get()) * m_canvas->scale_x_get() : 100));
        break;
    case 3:
        // Without a canvas the font's average character width is used alone and the value is
        // ignored.
        width = std::round(m_canvas && font ? font->typical_char_width_get() * m_tab_value
                                            : (font ? font->ave_char_width : 0));
        break;
    default:
        break;
    }
    // Bounded before the conversion, as converting a double outside the integer's range is
    // undefined.
    int64_t w = int64_t(std::clamp(width, -1.0e9, 1.0e9));
    // When wrapping, a tab is never wider than the line, unless the minimum of 1 below applies.
    if (m_word_wrap)
        w = std::min<int64_t>(w, m_wrap_width);
    return int32_t(std::max<int64_t>(w, 1));
}

int32_t TextBox::selection_start_line()
{
    if (selection_start == TEXT_BOX_UNSET)
        return -1;
    // A line given by the editor is used as it is and spares the layout that line_of_char may
    // need.
    return selection_start_line_given != TEXT_BOX_UNSET ? selection_start_line_given
                                                        : line_of_char(selection_start);
}

int32_t TextBox::selection_end_line()
{
    if (selection_end == TEXT_BOX_UNSET)
        return -1;
    return selection_end_line_given != TEXT_BOX_UNSET ? selection_end_line_given
                                                      : line_of_char(selection_end);
}

// ---- The iterator ----------------------------------------------------------------------------------------

bool TextBox::iterator_line_set(int32_t line)
{
    const TextBoxLine* l = line_get(line);
    if (!l) {
        // INT32_MAX lies outside m_positions, so position_get then gives 0 and position_set stores
        // nothing. The line and the units left keep their former values.
        m_it_pos = m_it_char = INT32_MAX;
        return false;
    }
    m_it_line = line;
    m_it_pos = l->start;
    m_it_char = l->start;
    m_it_left = l->count;
    m_it_extra = 0;
    return true;
}

// Returns a unit, an escape code raised by TEXT_BOX_ESCAPE_BASE, or one of the two end values.
// iterator_line_set must have chosen a line first.
int32_t TextBox::char_next()
{
    m_it_extra = 0;
    if (m_it_left <= 0) {
        // At the end of a line the iterator already moves to the next one, so the call after
        // END_OF_LINE reads that line's first character. The INT32_MAX test covers an iterator
        // with no line set and keeps the addition from overflowing.
        if (m_it_line == INT32_MAX || !iterator_line_set(m_it_line + 1))
            return TEXT_BOX_END_OF_TEXT;
        return TEXT_BOX_END_OF_LINE;
    }
    const int32_t p = m_it_pos;
    const uint32_t c = unit_at(p);
    m_it_char = p;
    // The iterator does not move past a break, so repeated calls give the same answer until
    // another line is set.
    if (c == '\r' || c == '\n')
        return TEXT_BOX_END_OF_TEXT;
    const EscapeKind kind = escape_kind(p, p + m_it_left);
    if (kind != ESCAPE_NONE) {
        const uint32_t code = unit_at(p + 1);
        m_it_pos += 2;
        m_it_left -= 2;
        // The advance belongs to the second unit, the code letter, not to the escape character.
        m_it_char = p + 1;
        // The code B (0x42) comes as 0x10042, above every 16-bit unit, so it cannot be mistaken
        // for text. A doubled escape character comes as the plain character.
        return kind == ESCAPE_DOUBLED ? int32_t(code) : int32_t(code) + TEXT_BOX_ESCAPE_BASE;
    }
    m_it_pos += 1;
    m_it_left -= 1;
    // Both halves must lie within the line. Only the high half is returned, and m_it_extra tells
    // the caller that a second unit belongs to it. In a password box each unit is a character of
    // its own.
    if (m_encoding == TEXT_BOX_WIDE && !m_password && text_box_is_high_surrogate(c) && m_it_left > 0
        && text_box_is_low_surrogate(unit_at(m_it_pos))) {
        m_it_pos += 1;
        m_it_left -= 1;
        m_it_extra = 1;
    }
    return int32_t(c);
}

int32_t TextBox::char_peek()
{
    // Answered without trying the next line, so it gives END_OF_LINE even at the end of the text,
    // where char_next gives END_OF_TEXT.
    if (m_it_left <= 0)
        return TEXT_BOX_END_OF_LINE;
    // char_next changes these five members, so all are put back and the next read returns the same
    // character.
    const int32_t pos = m_it_pos, chr = m_it_char, line = m_it_line, left = m_it_left, extra = m_it_extra;
    const int32_t c = char_next();
    m_it_pos = pos;
    m_it_char = chr;
    m_it_line = line;
    m_it_left = left;
    m_it_extra = extra;
    return c;
}

int32_t TextBox::position_get() const
{
    if (m_it_char < 0 || m_it_char >= int32_t(m_positions.size()))
        return 0;
    return m_positions[size_t(m_it_char)];
}

void TextBox::position_set(int32_t advance)
{
    if (m_it_char < 0 || m_it_char >= int32_t(m_positions.size()))
        return;
    // Advances are stored in 16 bits; a larger one is limited instead of wrapping round to a
    // negative number.
    m_positions[size_t(m_it_char)] = int16_t(std::clamp(advance, -32768, 32767));
    // The whole advance of a surrogate pair sits on its first unit, so adding up the units of a
    // line counts the pair once.
    if (m_it_extra > 0 && m_it_char + 1 < int32_t(m_positions.size()))
        m_positions[size_t(m_it_char + 1)] = 0;
}

void TextBox::positions_zero_back(int32_t n)
{
    // Covers the n units just before the next one to read, stopping at the start of the text and
    // at the end of the array.
    for (int32_t i = std::max(0, m_it_pos - n); i < m_it_pos && i < int32_t(m_positions.size()); ++i)
        m_positions[size_t(i)] = 0;
}
