// The line model of topic layout.
//
// Text arrives in runs (the pending text of one formatting). A run is measured character by character
// (A + B + C widths with kerning) and walked from the cursor; a character that would end beyond the
// right limit breaks the line at the last break opportunity inside the run, or, when the run holds none,
// at the opportunity recorded between earlier runs (the elements after it move to the new line), or,
// for a word that fills a line of its own, just before the character. Ending a line sets its height to
// its tallest element, justifies it horizontally and aligns its elements vertically, then moves the
// cursor down by that height times the line spacing.

#include "framework/core/numeric.h"
#include "framework/drawing/font_data.h"
#include "framework/help/yrf_layout_internal.h"
#include "framework/help/yrf_properties.h"

#include <algorithm>
#include <cmath>

namespace {

constexpr char ERROR_OPEN[] = "<--- YRF ERROR: ";
constexpr char ERROR_CLOSE[] = " --->";
constexpr char NUMBER_SAMPLE[] = "123.  "; // sizes the bullets of numbered lists

// A line may break after any of these, not before: text_lay_out records the index following the
// character, so the hyphen of "well-known" stays at the end of the upper line.
bool is_break_character(char c)
{
    return c == ' ' || c == '-' || c == ';' || c == '>' || c == '\t' || c == '/' || c == '\\';
}

// Relies on the order of the item kinds: those below DRAW_TEXT only change drawing state and have
// no place on the line, so measuring, aligning and moving pass over them.
bool is_drawn(const DrawItem& item)
{
    return item.kind >= DRAW_TEXT;
}

// Positions are summed in 64 bits and clamped here, so huge indents or margins in a topic stop at
// the int32_t limits instead of overflowing.
int32_t saturate(int64_t value)
{
    return value < INT32_MIN ? INT32_MIN : (value > INT32_MAX ? INT32_MAX : int32_t(value));
}

void item_shift(DrawItem& item, int32_t dx, int32_t dy)
{
    item.rect.left = saturate(int64_t(item.rect.left) + dx);
    item.rect.right = saturate(int64_t(item.rect.right) + dx);
    item.rect.top = saturate(int64_t(item.rect.top) + dy);
    item.rect.bottom = saturate(int64_t(item.rect.bottom) + dy);
}

} // namespace

// Only a pointer to the page is kept, so the page must outlive the layout of the topic. The
// vertical position is not reset here, and neither are the topic and document counters.
void YRFLayout::topic_begin(RecordedDrawing& page)
{
    m_page = &page;
    page.clear();
    m_font = FontSpec();
    // Makes the first run write its font even when it equals the default FontSpec just assigned.
    m_font_written = false;
    m_measured = nullptr;
    // These count as the colours already in force, so text with foreground 0 and background -1
    // writes no colour item.
    m_last_colorf = 0;
    m_last_colorb = -1;
    m_list_indent = 0;
    m_lists.clear();
    m_bullet_pending = false;
    m_table_depth = 0;
    var_set(YRF_VAR_PARALINE, 0);
    line_new(0);
}

void YRFLayout::var_add(YRFFormatVariable which, int32_t amount)
{
    Var& variable = m_document.format_var(which);
    variable.set_int(saturate(int64_t(variable.to_int()) + amount));
}

// Other methods test these counts: a LINECHAR of zero lets text_lay_out split a word anywhere, and
// a PARACHAR above zero makes paragraph_end_if_content close the paragraph.
void YRFLayout::characters_count(int32_t n)
{
    for (YRFFormatVariable which : { YRF_VAR_DOCCHAR, YRF_VAR_TOPICCHAR, YRF_VAR_PARACHAR, YRF_VAR_LINECHAR })
        var_add(which, n);
}

// Returns a reference to m_spec, which the next call overwrites; a caller that needs the value
// longer must copy it, as font_item_write does into m_font.
const FontSpec& YRFLayout::font_spec_current()
{
    // Built in place: the face is copied only when it changes.
    const String& face = m_document.format_var(YRF_VAR_FACE).text_string();
    if (!(m_spec.face == face))
        m_spec.face = face;
    // YRF_VAR_FS holds twentieths of a point: 240 gives 12 points before clamping.
    m_spec.size = font_size_clamp(m_document.format_var(YRF_VAR_FS).to_double() / 20.0);
    m_spec.charset = var(YRF_VAR_CHARSET);
    uint32_t flags = 0;
    if (m_document.format_var(YRF_VAR_B).to_bool())
        flags |= FONT_BOLD;
    if (m_document.format_var(YRF_VAR_IT).to_bool())
        flags |= FONT_ITALIC;
    if (m_document.format_var(YRF_VAR_UL).to_bool())
        flags |= FONT_UNDERLINE;
    if (m_document.format_var(YRF_VAR_STRIKE).to_bool())
        flags |= FONT_STRIKE_OUT;
    m_spec.flags = flags;
    return m_spec;
}

// Compares with the font last written to the page, not the one last measured, since font_for may
// have measured a font that no item was written for.
const FontSpec& YRFLayout::font_item_write()
{
    const FontSpec& spec = font_spec_current();
    if (!m_font_written || !yrf_same_font(spec, m_font)) {
        m_page->artifact_add(DRAW_FONT)->font = spec;
        m_font = spec;
        m_font_written = true;
    }
    return spec;
}

const FontData* YRFLayout::font_current()
{
    return font_for(font_spec_current());
}

// A cache of one font, so that laying out many runs in the same formatting measures it once. A
// null result is not a hit: without a canvas each call tries again.
const FontData* YRFLayout::font_for(const FontSpec& spec)
{
    if (m_measured && yrf_same_font(spec, m_measured_spec))
        return m_measured;
    YRFCanvas* canvas = m_document.canvas();
    m_measured = canvas ? canvas->font_measure(spec) : nullptr;
    m_measured_spec = spec;
    return m_measured;
}

int32_t YRFLayout::line_height_current()
{
    return line_height_of(font_current());
}

int32_t YRFLayout::line_height_of(const FontData* font)
{
    if (font)
        return font->height + font->external_leading;
    // Without a canvas: the size in twentieths of a point is the height at 1,440 units per inch.
    return int32_t(std::ceil(m_document.format_var(YRF_VAR_FS).to_double()));
}

// Fills m_advances with one width per character, replacing what an earlier call left there.
// Kerning is added to the left character of a pair.
void YRFLayout::advances_measure(const FontData& font, const char* text, int32_t length)
{
    m_advances.resize(size_t(length));
    for (int32_t i = 0; i < length; ++i) {
        const uint8_t c = uint8_t(text[i]);
        const AbcWidth& abc = font.abc[c];
        int32_t advance = abc.b;
        // A negative overhang at either end of the run is not subtracted, so the ink stays within
        // the run's width. With a = -1, b = 6, c = -2 a character counts 3 inside a run but 6 when
        // it stands alone.
        advance += i == 0 ? std::max(abc.a, 0) : abc.a;
        advance += i == length - 1 ? std::max(abc.c, 0) : abc.c;
        if (i < length - 1)
            advance += font.kerning_get(c, uint8_t(text[i + 1]));
        m_advances[size_t(i)] = advance;
    }
}

int32_t YRFLayout::text_width(const FontData& font, const char* text, int32_t length)
{
    advances_measure(font, text, length);
    int64_t width = 0;
    for (int32_t advance : m_advances)
        width += advance;
    return saturate(width);
}

// content_bottom only grows, so this has to follow a move that may take an item further down;
// purely horizontal shifts don't need it.
void YRFLayout::item_moved(const DrawItem& item)
{
    m_page->content_bottom = std::max(m_page->content_bottom, item.rect.bottom);
}

// Places one piece of a run at the current vertical position. It does not advance YRF_VAR_CX;
// text_lay_out tracks that itself and stores it when the run is done.
void YRFLayout::text_element_add(const char* text, int32_t length, const int32_t* advances, int32_t left,
    int32_t right, int32_t line_height)
{
    const int32_t top = var(YRF_VAR_CY);
    m_page->text_add(
        Rect(left, top, right, saturate(int64_t(top) + line_height - 1)), text, length, advances, 0);
    m_line_started = true;
    characters_count(length);
}

// Example with ten units per character, a limit of 100 and no margins: "hello world" reaches 100
// after "worl", so "d" would overflow. The opportunity is 6, "hello " is placed from 0 to 60 and
// the line ends; "worl" then counts 40 on the new line and "d" fits at 50.
void YRFLayout::text_lay_out(const String& text)
{
    const int32_t n = text.length();
    if (!m_page || n <= 0)
        return;
    const char* bytes = text.data();

    // Font and colours, written only when they change.
    const FontSpec& spec = font_item_write();
    const int32_t colorf = var(YRF_VAR_COLORF);
    if (colorf != m_last_colorf) {
        m_page->text_color_add(Color(uint32_t(colorf)));
        m_last_colorf = colorf;
    }
    const int32_t colorb = var(YRF_VAR_COLORB);
    if (colorb != m_last_colorb) {
        m_page->background_color_add(Color(uint32_t(colorb)));
        m_last_colorb = colorb;
    }

    // A word alone on its line may be split anywhere; after text on the line it moves down whole.
    bool split_allowed = var(YRF_VAR_LINECHAR) == 0;
    // Must come before YRF_VAR_CX is read below, because it adds the margins to it and may draw a
    // bullet.
    line_start();

    const FontData* font = font_for(spec);
    const int32_t line_height = line_height_of(font);
    if (font) {
        advances_measure(*font, bytes, n);
    } else {
        // Without font data each character is taken as half the line height: 120 units for a size
        // of 240. The minimum of 1 keeps the cursor moving.
        m_advances.assign(size_t(n), std::max(1, line_height / 2));
    }
    std::vector<int32_t> advances;
    advances.swap(m_advances); // the bullet of a new line may measure text of its own
    const int32_t limit = right_limit();

    int32_t cx = var(YRF_VAR_CX);
    int64_t x = cx;
    int32_t run_start = 0; // first character of the run not yet placed in an element
    int32_t opportunity = -1; // break point after the last break character since run_start
    auto width_of = [&](int32_t from, int32_t to) {
        int64_t sum = 0;
        for (int32_t k = from; k < to; ++k)
            sum += advances[size_t(k)];
        return sum;
    };

    // The index advances only when a character is accepted. After a break the same character is
    // tested again on the new line. This ends because a break either places characters or sets
    // split_allowed, so that the next overflow can place some.
    for (int32_t i = 0; i < n;) {
        const char c = bytes[i];
        const int32_t advance = advances[size_t(i)];
        // A run that starts with a blank may itself go to the next line, leaving the earlier
        // elements where they are; the recorded index is where this run's element will be added.
        if (i == run_start && c == ' ')
            m_break_between = m_page->item_count();
        // Blanks never cause a break and may hang over the limit. The first character of a piece
        // is accepted untested, so even a limit narrower than one character makes progress.
        if (i > run_start && c != ' ' && x + advance > limit) {
            int32_t break_point = -1;
            if (opportunity > run_start)
                break_point = opportunity;
            else if (split_allowed)
                break_point = i;
            if (break_point > run_start) {
                const int64_t right = cx + width_of(run_start, break_point);
                text_element_add(bytes + run_start, break_point - run_start, advances.data() + run_start, cx,
                    saturate(right), line_height);
                // The piece has to be on the page before this call, which takes the line's height
                // and alignment from the elements it finds. It also resets YRF_VAR_CX, to which
                // line_start then adds the margins again.
                line_finish(true);
                line_start();
                cx = var(YRF_VAR_CX);
                run_start = break_point;
                opportunity = -1;
            } else {
                // Nothing of this run is placed yet: the elements after the opportunity recorded between
                // runs go down with it.
                const int32_t old_first = m_line_first;
                // With -1 the old line keeps all its elements and only this run goes down. An
                // opportunity at the very start of the line is refused, since using it would leave
                // an empty line behind.
                const int32_t moved = m_break_between > old_first && m_break_between <= m_page->item_count()
                    ? m_break_between
                    : -1;
                line_finish(true, moved);
                line_start();
                cx = var(YRF_VAR_CX);
                if (moved >= 0) {
                    const int32_t top = var(YRF_VAR_CY);
                    // Example, ten units per character and a limit of 100: "the " and "no" are
                    // placed and "tebook" overflows at its fifth letter. "the " stays, "no" moves
                    // from 40 to the new left edge 0, and the run continues at 20. The moved
                    // elements are set edge to edge, each starting at the right of the one before.
                    for (int32_t k = moved; k < m_page->item_count(); ++k) {
                        DrawItem& item = m_page->item_get(k);
                        if (!is_drawn(item))
                            continue;
                        item_shift(item, cx - item.rect.left, top - item.rect.top);
                        item_moved(item);
                        cx = item.rect.right;
                    }
                    var_set(YRF_VAR_CX, cx);
                }
            }
            // The word now begins its line as far as this run can arrange, so if it still
            // overflows it is split just before the character that doesn't fit.
            split_allowed = true;
            // The characters from run_start up to i were already accepted, so their width is
            // counted again from the new left edge.
            x = cx + width_of(run_start, i);
            continue;
        }
        x += advance;
        if (is_break_character(c))
            opportunity = i + 1;
        ++i;
    }
    if (run_start < n) {
        text_element_add(
            bytes + run_start, n - run_start, advances.data() + run_start, cx, saturate(x), line_height);
        cx = saturate(x);
        // The next run may be in another formatting and hold no opportunity of its own; this lets
        // it move down without taking this element along.
        if (is_break_character(bytes[n - 1]))
            m_break_between = m_page->item_count();
    }
    var_set(YRF_VAR_CX, cx);
    advances.swap(m_advances);
}

// Acts once per line, before the first thing is placed on it. Later calls return at once,
// otherwise the margins would be added again for each run.
void YRFLayout::line_start()
{
    if (m_line_started || var(YRF_VAR_LINECHAR) != 0)
        return;
    m_line_started = true;
    const bool first_line = var(YRF_VAR_PARALINE) == 0;
    if (first_line && m_bullet_pending && !m_lists.empty())
        bullet_draw();
    // With a list indent of 300, IL 200 and IH -100, the first line of a paragraph starts at 400
    // and the following ones at 500.
    int64_t margin = int64_t(m_list_indent) + var(YRF_VAR_IL);
    if (first_line)
        margin += var(YRF_VAR_IH);
    var_set(YRF_VAR_CX, saturate(var(YRF_VAR_CX) + margin));
}

// Draws in the strip that list_run reserved: it starts at the list's left_margin and is
// bullet_width wide, so the item's text begins right after it. YRF_VAR_CX is left alone.
void YRFLayout::bullet_draw()
{
    m_bullet_pending = false;
    OpenList& list = m_lists.back();
    font_item_write();
    const int32_t top = var(YRF_VAR_CY);
    const Rect box(list.left_margin, top, saturate(int64_t(list.left_margin) + list.bullet_width - 1),
        saturate(int64_t(top) + list.font_height - 1));
    if (list.type == 1) {
        const int32_t width = box.width();
        const int32_t height = box.height();
        // The square is the largest that fits in the box after 30% is taken off each side, centred
        // there: a box of 100 by 80 leaves 40 by 32, so the side is 32 with 4 units spare at left
        // and right.
        Rect inner(box.left + int32_t(std::lround(width * 0.3)), box.top + int32_t(std::lround(height * 0.3)),
            box.right - int32_t(std::lround(width * 0.3)), box.bottom - int32_t(std::lround(height * 0.3)));
        const int32_t side = std::min(inner.width(), inner.height());
        if (side > 0) {
            const int32_t left = inner.left + (inner.width() - side) / 2;
            const int32_t square_top = inner.top + (inner.height() - side) / 2;
            m_page->bullet_add(Rect(left, square_top, left + side - 1, square_top + side - 1),
                Color(uint32_t(var(YRF_VAR_COLORF))));
        }
    } else if (list.type == 2) {
        String number;
        number.assign_format("%d.  ", list.counter);
        // Aligned to the right, so that numbers of different lengths end at the same place, with
        // the two trailing blanks as the gap before the text.
        m_page->text_add(box, number.data(), number.length(), nullptr, DRAW_TEXT_RIGHT);
    }
    ++list.counter;
    // An innermost link opened before the item began would otherwise start at the bullet; moving
    // its first element past the items just added leaves the bullet outside it.
    if (!m_document.open_links().empty())
        m_document.open_links().back().first_element = m_page->item_count();
}

// Resets only what belongs to a single line. The vertical position and the line counters are the
// caller's business, as in line_finish.
void YRFLayout::line_new(int32_t first_element)
{
    var_set(YRF_VAR_CX, 0);
    var_set(YRF_VAR_LINECHAR, 0);
    var_set(YRF_VAR_TABI, 0);
    m_line_first = first_element;
    m_break_between = -1;
    m_line_started = false;
}

void YRFLayout::line_restart()
{
    line_new(element_count());
}

// Moves down by one line of the current font while the open line keeps its elements and horizontal
// position, unlike line_finish, which measures and aligns the line and begins a new one.
void YRFLayout::line_feed()
{
    const double spacing = m_document.format_var(YRF_VAR_LS).to_double();
    var_set(YRF_VAR_CY, saturate(var(YRF_VAR_CY) + int64_t(std::ceil(line_height_current() * spacing))));
    for (YRFFormatVariable which : { YRF_VAR_DOCLINE, YRF_VAR_TOPICLINE, YRF_VAR_PARALINE })
        var_add(which, 1);
}

// The limit is the index of the first element that belongs to the next line; a negative one takes
// all up to the end of the page. Elements from the limit on are neither measured nor aligned here
// and become the start of the new line.
void YRFLayout::line_finish(bool wrapped, int32_t limit)
{
    if (!m_page)
        return;
    const int32_t count = m_page->item_count();
    const int32_t end = limit >= 0 && limit <= count ? limit : count;
    int32_t height = 0;
    int32_t first_drawn = -1;
    int32_t last_drawn = -1;
    for (int32_t k = m_line_first; k < end; ++k) {
        const DrawItem& item = m_page->item_get(k);
        if (!is_drawn(item))
            continue;
        height = std::max(height, item.rect.height());
        if (first_drawn < 0)
            first_drawn = k;
        last_drawn = k;
    }
    // A line with nothing drawn still takes the height of the current font, so empty paragraphs
    // leave a gap.
    if (first_drawn < 0)
        height = line_height_current();

    const int32_t mode = var(YRF_VAR_J);
    if (mode != 0 && last_drawn >= 0) {
        // Nothing is shifted when the line already reaches or passes the limit.
        const int64_t spare = int64_t(right_limit()) - m_page->right_edge_get(last_drawn);
        // Stretching applies to wrapped lines only: a paragraph's last line keeps its alignment.
        if (spare > 0 && spare < INT32_MAX && (mode == 1 || mode == 2 || wrapped))
            justify(first_drawn, last_drawn, int32_t(spare), mode);
    }

    const int32_t align = var(YRF_VAR_ALIGNY);
    if ((align == 1 || align == 2) && first_drawn >= 0) {
        for (int32_t k = first_drawn; k <= last_drawn; ++k) {
            DrawItem& item = m_page->item_get(k);
            if (!is_drawn(item) || item.rect.height() >= height)
                continue;
            const int32_t room = height - item.rect.height();
            item_shift(item, 0, align == 1 ? room : room / 2);
            item_moved(item);
        }
    }

    line_new(end);
    const double spacing = m_document.format_var(YRF_VAR_LS).to_double();
    // Rounded up, so a fractional spacing never makes lines overlap by a unit: 15 at a spacing of
    // 1.5 moves down 23.
    var_set(YRF_VAR_CY, saturate(var(YRF_VAR_CY) + int64_t(std::ceil(height * spacing))));
    for (YRFFormatVariable which : { YRF_VAR_DOCLINE, YRF_VAR_TOPICLINE, YRF_VAR_PARALINE })
        var_add(which, 1);
}

// Modes 1 and 2 shift the whole line, to the centre or to the right. Modes 3 and 4 widen
// characters, in two passes: the first counts the places that can grow, the second hands out the
// spare width among them.
void YRFLayout::justify(int32_t first, int32_t last, int32_t spare, int32_t mode)
{
    if (mode == 1 || mode == 2) {
        const int32_t shift = mode == 1 ? spare / 2 : spare;
        for (int32_t k = first; k <= last; ++k) {
            DrawItem& item = m_page->item_get(k);
            if (is_drawn(item))
                item_shift(item, shift, 0);
        }
        return;
    }
    if (mode != 3 && mode != 4)
        return;
    // The spare width goes to the characters (3) or the blanks (4) of the line's text runs.
    int32_t slots = 0;
    for (int32_t k = first; k <= last; ++k) {
        const DrawItem& item = m_page->item_get(k);
        if (item.kind != DRAW_TEXT || item.widths.empty())
            continue;
        for (int32_t c = 0; c < item.text.length(); ++c)
            slots += mode == 3 || item.text.data()[c] == ' ' ? 1 : 0;
    }
    // A line of one word has no blanks to widen in mode 4 and stays as it is; this also keeps the
    // divider from being started with zero slots.
    if (slots == 0)
        return;
    EvenDivider divider;
    divider.start(spare, slots);
    int32_t growth = 0;
    for (int32_t k = first; k <= last; ++k) {
        DrawItem& item = m_page->item_get(k);
        if (item.kind != DRAW_TEXT || item.widths.empty())
            continue;
        int32_t own = 0;
        for (int32_t c = 0; c < item.text.length() && size_t(c) < item.widths.size(); ++c) {
            if (mode == 3 || item.text.data()[c] == ' ') {
                const int32_t share = divider.next();
                item.widths[size_t(c)] += share;
                own += share;
            }
        }
        // growth is what the earlier runs gained and own what this one gained. If the first run
        // gains 5 and the second 3, the first keeps its left edge and ends 5 further right, the
        // second starts 5 further right and ends 8 further right.
        item.rect.left += growth;
        item.rect.right += growth + own;
        growth += own;
    }
}

// Passing false keeps the last line from being stretched. The line counter must be cleared after
// line_finish, which adds one to it; at zero it tells line_start to use the first-line indent and
// draw a pending bullet.
void YRFLayout::paragraph_end()
{
    line_finish(false);
    var_add(YRF_VAR_DOCPARA, 1);
    var_add(YRF_VAR_TOPICPARA, 1);
    var_set(YRF_VAR_PARALINE, 0);
    var_set(YRF_VAR_PARACHAR, 0);
    if (m_page && !m_document.is_suppressed())
        m_page->paragraph_end_add();
}

// Lets list commands start on a fresh paragraph without adding an empty one when nothing was
// written. Pending text is flushed first, so that it ends up in the paragraph being closed.
void YRFLayout::paragraph_end_if_content()
{
    if (!m_document.pending_text().is_empty() || var(YRF_VAR_PARACHAR) > 0) {
        m_document.flush();
        paragraph_end();
    }
}

void YRFLayout::tab_next()
{
    // The margins must be in the position before it is compared with the stops; added later, they
    // would push the text beyond the stop chosen.
    line_start();
    const int32_t cx = var(YRF_VAR_CX);
    const int32_t first = std::max(var(YRF_VAR_TABI), 0);
    for (int32_t k = first; k < 10; ++k) {
        // Needs the ten tab variables to have consecutive values. YRF_VAR_TABI holds the index
        // after the last stop used, so a stop is not used twice on one line.
        const int32_t stop = var(YRFFormatVariable(YRF_VAR_TAB0 + k));
        if (stop > cx) {
            var_set(YRF_VAR_CX, stop);
            var_set(YRF_VAR_TABI, k + 1);
            return;
        }
    }
    // Past the ten explicit stops: every tabd after the last of them.
    const int64_t distance = var(YRF_VAR_TABD);
    // Without a positive distance there is no further stop and the position stays; this also
    // guards the division below.
    if (distance <= 0)
        return;
    const int64_t base = var(YRFFormatVariable(YRF_VAR_TAB0 + 9));
    int64_t steps = cx >= base ? (int64_t(cx) - base) / distance + 1 : 1;
    // With the last explicit stop at 0, a distance of 720 and the position at 1000, steps is 2:
    // the tab goes to 1440 and TABI becomes 12. The next tab then takes at least step 12 - 9 = 3,
    // which is 2160, even if the position was moved back meanwhile.
    steps = std::max<int64_t>(steps, int64_t(first) - 9);
    var_set(YRF_VAR_CX, saturate(base + steps * distance));
    var_set(YRF_VAR_TABI, saturate(9 + steps + 1));
}

// Returns the index of the new item, or -1 when no page is being laid out. The position and the
// character counts don't change; the caller supplies the rectangle.
int32_t YRFLayout::element_add(const YRFElement& element)
{
    if (!m_page)
        return -1;
    const int32_t index = m_page->item_count();
    const Rect rect(element.left, element.top, element.right, element.bottom);
    switch (element.kind) {
    case YRF_ELEMENT_PEN:
        m_page->pen_add(element.style, Color(uint32_t(element.color)), element.width);
        break;
    case YRF_ELEMENT_BRUSH:
        if (element.style == BRUSH_KIND_PATTERN)
            m_page->pattern_brush_add(element.data);
        else
            m_page->brush_add(element.style, Color(uint32_t(element.color)));
        break;
    case YRF_ELEMENT_KEEP_ON:
    case YRF_ELEMENT_KEEP_OFF:
        m_page->keep_add(element.kind == YRF_ELEMENT_KEEP_ON);
        break;
    case YRF_ELEMENT_PICTURE:
        m_page->image_add(rect, element.data);
        break;
    default:
        m_page->shape_add(element.kind, rect);
        break;
    }
    // Once something is drawn, line_start no longer adds margins or a bullet on this line. Pens,
    // brushes and keep marks leave the line unstarted.
    if (element.kind >= DRAW_TEXT)
        m_line_started = true;
    return index;
}

void YRFLayout::error_show(const String& message)
{
    // The marker is text like any other, shown even while hide is on, but not inside a block of an \if
    // that is not taken.
    Var& hide = m_document.format_var(YRF_VAR_HIDE);
    const bool hidden = hide.to_bool();
    if (hidden) {
        // Text gathered while hide was on has to be flushed before hide is cleared, or it would
        // appear together with the message.
        m_document.flush();
        hide.set_bool(0);
    }
    if (!m_document.is_suppressed()) {
        String& pending = m_document.pending_text();
        pending.append(ERROR_OPEN);
        pending.append(message);
        pending.append(ERROR_CLOSE);
    }
    if (hidden) {
        // The message must likewise be flushed before hide is set again, otherwise it would be
        // hidden with the text that follows.
        m_document.flush();
        hide.set_bool(1);
    }
}

// Type 0 closes the innermost list, any other type opens one inside the current list. False means
// that the properties could not be parsed; the open lists and the indent are then unchanged,
// though the paragraph before has been ended.
bool YRFLayout::list_run(YRFCommand& command)
{
    paragraph_end_if_content();
    m_document.flush();
    const int32_t type = command.int_get(0);
    if (type == 0) {
        if (m_lists.empty()) {
            m_document.runtime_error("Unexpected end of list");
            return true;
        }
        m_list_indent = m_lists.back().saved_indent;
        m_lists.pop_back();
        m_bullet_pending = false;
        return true;
    }
    OpenList list;
    list.type = type;
    const FontData* font = font_current();
    list.font_height = font ? font->height : line_height_current();
    list.saved_indent = m_list_indent;
    // The same sum as in line_start, taken before the indent grows by the bullet's width. With IL
    // 200, no other indent and a bullet 300 wide, the bullet starts at 200 and the text at 500.
    int64_t margin = int64_t(m_list_indent) + var(YRF_VAR_IL);
    if (var(YRF_VAR_PARALINE) == 0)
        margin += var(YRF_VAR_IH);
    list.left_margin = saturate(margin);
    YRFOpenList properties;
    if (!m_document.list_properties_parse(properties, command.text_get(1)))
        return false;
    list.spacing = properties.spacing;
    if (properties.bullet_width != YRF_BULLET_WIDTH_UNSET)
        list.bullet_width = properties.bullet_width;
    else if (type == 1)
        list.bullet_width = list.font_height;
    else if (type == 2)
        list.bullet_width = font ? text_width(*font, NUMBER_SAMPLE, int32_t(sizeof NUMBER_SAMPLE - 1))
                                 : list.font_height * 3;
    else
        list.bullet_width = m_document.default_indent_left(); // a kind of list that draws no bullet
    m_list_indent = saturate(int64_t(m_list_indent) + list.bullet_width);
    m_lists.push_back(list);
    // The first item gets its bullet from opening the list; list_item is needed only for the ones
    // after it.
    m_bullet_pending = true;
    var_set(YRF_VAR_CY, saturate(int64_t(var(YRF_VAR_CY)) + list.spacing));
    return true;
}

// The bullet is only marked here and drawn by line_start when the item's first content arrives, so
// it uses the font and colour in force then. Outside a list no space is added and no bullet
// appears.
void YRFLayout::list_item()
{
    paragraph_end_if_content();
    m_bullet_pending = true;
    if (!m_lists.empty())
        var_set(YRF_VAR_CY, saturate(int64_t(var(YRF_VAR_CY)) + m_lists.back().spacing));
}
