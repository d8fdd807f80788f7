// Printing a help document as a book, in phases: the print area and the page-number band in device
// pixels; every topic laid out for the printer at the area's width (layout units, 1,440 per inch);
// each printable topic cut into pages; a table from link targets to page indexes, which fills in the
// page numbers printed after internal links; then the pages, in order or in reverse, each drawn from
// its topic's laid-out items moved up to the page's first line.

#include "framework/help/yrf_print.h"

#include "framework/containers/hash_table.h"
#include "framework/core/date_time.h"
#include "framework/drawing/canvas.h"
#include "framework/drawing/font_spec.h"
#include "framework/drawing/printing.h"
#include "framework/help/yrf_document.h"
#include "framework/help/yrf_drawing_canvas.h"

#include <algorithm>
#include <chrono>
#include <cmath>
#include <cstring>

namespace {

// Turns a help document into numbered sheets of paper, optionally followed by a table of contents
// and an index. yrf_document_print drives the work, and its phases pass their results on through
// the topics: pagination writes first_page, page_heights and printed_height, the link table is
// built from them, and drawing and the two lists read them. Page numbers are therefore known only
// after layout, so links are laid out with placeholder text that is replaced later.
// yrf_print_area_get and yrf_topic_paginate need no print job and can be called on their own. Once
// the job has begun, an abort or a failure abandons it.
constexpr int32_t LAYOUT_UNITS_PER_INCH = 1440;
constexpr double POINTS_TO_INCHES = 0.01388888888889;
constexpr int32_t STATUS_INTERVAL_MS = 200;

// The status line is renewed (and Abort checked) at most every 200 ms.
class StatusLine {
public:
    explicit StatusLine(const YRFPrintProgress& progress)
        : m_progress(progress)
    {
    }
    // False when the user aborted.
    bool show(const String& text, double fraction, bool always = false)
    {
        // Without a progress function nothing can abort. A call that comes too early also returns
        // true, so an abort is noticed only by a call that gets through; the first one does, and
        // so does each one with always set.
        if (!m_progress)
            return true;
        const auto now = std::chrono::steady_clock::now();
        if (!always && m_shown
            && std::chrono::duration_cast<std::chrono::milliseconds>(now - m_last).count()
                < STATUS_INTERVAL_MS)
            return true;
        m_shown = true;
        m_last = now;
        return m_progress(text, fraction);
    }

private:
    // Held by reference, so the function must outlive this object.
    const YRFPrintProgress& m_progress;
    bool m_shown = false;
    std::chrono::steady_clock::time_point m_last;
};

// All five numbers are passed on whether or not the format uses them, so a format may hold at most
// five placeholders, each for an int.
String status_text(const char* format, int32_t a, int32_t b = 0, int32_t c = 0, int32_t d = 0, int32_t e = 0)
{
    String text;
    text.assign_format(format, a, b, c, d, e);
    return text;
}

// Outside a kept-together block, only these kinds can move a page break up in yrf_topic_paginate;
// other elements there may be cut by the page's bottom.
bool is_text_kind(int32_t kind)
{
    return kind == DRAW_TEXT || kind == DRAW_BITMAP || kind == DRAW_TEXT_JUSTIFIED;
}

// The formatted page-number text of a format made by yrf_print_format.
String number_text(const String& format, int32_t number)
{
    String text;
    // An empty format means that no number is wanted, and the empty result carries that on to the
    // callers.
    if (!format.is_empty())
        text.assign_format(format.data(), number);
    return text;
}

// The levels of an entry: its text cut at each separator.
std::vector<String> levels_of(const String& text, char separator)
{
    std::vector<String> levels;
    int32_t start = 0;
    // The loop runs one step past the text so that the last piece is stored as well. There is thus
    // at least one level, an empty one for empty text, and a separator at the end adds an empty
    // last level.
    for (int32_t i = 0; i <= text.length(); ++i) {
        if (i == text.length() || text.data()[i] == separator) {
            String level;
            level.assign_bytes(text.data() + start, i - start);
            levels.push_back(std::move(level));
            start = i + 1;
        }
    }
    return levels;
}

// How many leading levels two entries share.
size_t levels_shared(const std::vector<String>& a, const std::vector<String>& b)
{
    size_t n = 0;
    while (n < a.size() && n < b.size() && a[n] == b[n])
        ++n;
    return n;
}

// Lists printed after the topics (the Table Of Contents and the Index): lines of text with a page
// number right-aligned at the end of their column and dot leaders up to it, filling columns from top
// to bottom and pages one after another. Everything is in layout units on the printer canvas.
class ListPrinter {
public:
    // The calls have an order: faces_set, then measure, then columns_set when more than one column
    // is wanted, then begin, the entries and end. Measuring has to follow the choice of face, and
    // begin and line place text by the measured heights.
    ListPrinter(Canvas& canvas, const Rect& area, double font_size, double entry_factor, int32_t pixel)
        : m_canvas(canvas)
        , m_area(area)
    {
        m_entry_font = FontSpec(String("Arial"), font_size_clamp(font_size * entry_factor), 0);
        m_heading_font = FontSpec(String("Arial"), font_size_clamp(font_size * 1.4), 0);
        m_pixel = pixel;
        columns_set(1, 0);
    }
    void faces_set(const String& face)
    {
        m_entry_font.face = face;
        m_heading_font.face = face;
    }
    // Measures the entry font; the line height is its height times the factor plus one pixel.
    void measure(double line_factor)
    {
        if (const FontData* font = m_canvas.font_push(m_entry_font, true)) {
            m_line_height = int32_t(std::ceil(font->height * line_factor + m_pixel));
            m_average = font->ave_char_width;
            m_widest = font->max_char_width;
            m_canvas.font_pop();
        }
        if (const FontData* font = m_canvas.font_push(m_heading_font, true)) {
            m_heading_height = font->height;
            m_canvas.font_pop();
        }
        // A line height of at least 1 keeps m_y moving down even when the font could not be
        // measured.
        m_line_height = std::max(m_line_height, 1);
    }
    // Never below 180 units, an eighth of an inch, so line can divide by it and its dot loop moves
    // forward even with an unmeasured font.
    int32_t dot_step() const { return std::max(3 * m_average, LAYOUT_UNITS_PER_INCH / 8); }
    int32_t widest() const { return m_widest; }
    void columns_set(int32_t count, int32_t gap)
    {
        m_columns = std::max(count, 1);
        m_gap = gap;
        // One gap is added before dividing because the last column has none after it. A width of
        // 10080 with 2 columns and a gap of 288 gives 10368 / 2 - 288 = 4896 per column.
        m_column_width = (m_area.width() + gap) / m_columns - gap;
    }
    // Starts the first page with the heading; false when the printer failed.
    bool begin(const char* heading)
    {
        if (!page_new())
            return false;
        m_canvas.font_push(m_heading_font, true);
        const Rect rect(m_area.left, m_y, m_area.right, m_y + m_heading_height - 1);
        m_canvas.text_draw(rect, heading, TEXT_CENTER, int32_t(std::strlen(heading)), nullptr);
        m_canvas.font_pop();
        m_y += 2 * m_heading_height;
        return true;
    }
    // One line at the indent: the text clipped `clip` units before the column's right edge; with a
    // number, the number right-aligned at that edge and dots between them.
    bool line(const String& text, int32_t indent, const String& number, int32_t clip)
    {
        // Rectangles include their bottom line, so a line that ends exactly on the area's bottom
        // still fits. A full column leads to the next one, and the last column to a new page,
        // where page_new starts again at column 0.
        if (m_y + m_line_height - 1 > m_area.bottom) {
            if (++m_column >= m_columns) {
                if (!page_end() || !page_new())
                    return false;
            } else {
                m_y = m_column_top;
            }
        }
        const int32_t left = m_area.left + m_column * (m_column_width + m_gap);
        const int32_t right = left + m_column_width - 1;
        m_canvas.font_push(m_entry_font, true);
        const Rect text_rect(left + indent, m_y, right - clip, m_y + m_line_height - 1);
        m_canvas.text_draw(text_rect, text.data(), TEXT_CENTER_VERTICAL, text.length(), nullptr);
        if (!number.is_empty()) {
            const Rect number_rect(left, m_y, right, m_y + m_line_height - 1);
            m_canvas.text_draw(
                number_rect, number.data(), TEXT_RIGHT | TEXT_CENTER_VERTICAL, number.length(), nullptr);
            const int32_t text_end
                = left + indent + m_canvas.text_size_gdi_get(text.data(), text.length()).width;
            const int32_t number_start
                = right - m_canvas.text_size_gdi_get(number.data(), number.length()).width;
            const int32_t step = dot_step();
            const int32_t dot_width = m_canvas.text_size_gdi_get(".", 1).width;
            // Dots stand at multiples of the step counted from the canvas's x 0, not from the end
            // of the text, so they line up from one line to the next. With a step of 180 and text
            // ending at 2000, the first dot is at 2160. They stop an average character short of
            // the number.
            for (int32_t x = (text_end / step + 1) * step; x + dot_width < number_start - m_average;
                 x += step) {
                const Rect dot(x, m_y, x + dot_width, m_y + m_line_height - 1);
                m_canvas.text_draw(dot, ".", TEXT_CENTER_VERTICAL, 1, nullptr);
            }
        }
        m_canvas.font_pop();
        m_y += m_line_height;
        return true;
    }
    // An entry of levels: the levels it shares with the previous entry are not repeated, each new one
    // has a line of its own, indented a quarter inch per level; the last one gets the page number
    // (an index from 0; none when negative). The entry then becomes the previous one.
    bool entry(std::vector<String>& levels, std::vector<String>& previous, int32_t page, int32_t clip)
    {
        // After Guide, Setup the entry Guide, Fonts starts at level 1 and prints only Fonts,
        // indented 360 units. An entry equal to the previous one prints nothing.
        for (size_t level = levels_shared(levels, previous); level < levels.size(); ++level) {
            String number;
            if (level + 1 == levels.size() && page >= 0)
                number.assign_format("%d", page + 1);
            if (!line(levels[level], int32_t(level) * (LAYOUT_UNITS_PER_INCH / 4), number, clip))
                return false;
        }
        // The swap leaves the older entry in levels, so the caller has to build levels anew for
        // its next entry.
        previous.swap(levels);
        return true;
    }
    bool end() { return !m_page_open || page_end(); }

private:
    bool page_new()
    {
        if (!m_canvas.page_start(true, true))
            return false;
        m_canvas.mapping_twips_set();
        m_page_open = true;
        m_column = 0;
        m_y = m_area.top;
        m_column_top = m_area.top;
        return true;
    }
    bool page_end()
    {
        // Cleared before the page is ended, so that end does not try to end the same page again
        // after a failure.
        m_page_open = false;
        return m_canvas.page_end(true, true);
    }

    Canvas& m_canvas;
    Rect m_area;
    FontSpec m_entry_font;
    FontSpec m_heading_font;
    // One device pixel in layout units, added to each line's height.
    int32_t m_pixel = 1;
    int32_t m_line_height = 1;
    int32_t m_heading_height = 0;
    int32_t m_average = 0;
    int32_t m_widest = 0;
    int32_t m_columns = 1;
    int32_t m_gap = 0;
    int32_t m_column_width = 0;
    int32_t m_column = 0;
    int32_t m_column_top = 0;
    int32_t m_y = 0;
    bool m_page_open = false;
};

// Empty text counts as blank too, so a topic without a title gets no line in the Table Of
// Contents.
bool is_blank(const String& text)
{
    for (int32_t i = 0; i < text.length(); ++i) {
        const char c = text.data()[i];
        if (c != ' ' && c != '\t' && c != '\r' && c != '\n')
            return false;
    }
    return true;
}

} // namespace

// Puts number in place of the first '?' and doubles each '%', because the result is used as a
// format later. "Page ? (50%)" with "%d" becomes "Page %d (50%%)", which prints as "Page 7 (50%)"
// for 7. Further question marks stay as text. Without a '?' the result is empty, which callers
// take as no number.
String yrf_print_format(const String& format, const char* number)
{
    const int32_t question = format.find_char('?');
    String out;
    if (question < 0)
        return out;
    for (int32_t i = 0; i < format.length(); ++i) {
        const char c = format.data()[i];
        if (i == question)
            out.append(number);
        else if (c == '%')
            out.append("%%");
        else
            out.append_bytes(&c, 1);
    }
    return out;
}

void yrf_print_settings_bound(YRFPrintSettings& settings)
{
    const YRFPrintSettings defaults;
    auto bound = [](double& value, double fallback, double low, double high) {
        // The test for finite values comes first because clamp would hand a NaN back unchanged.
        value = std::isfinite(value) ? std::clamp(value, low, high) : fallback;
    };
    bound(settings.font_size, defaults.font_size, FONT_SIZE_MIN, FONT_SIZE_MAX);
    bound(settings.margin_left, defaults.margin_left, 0, YRF_PRINT_MARGIN_MAX);
    bound(settings.margin_right, defaults.margin_right, 0, YRF_PRINT_MARGIN_MAX);
    bound(settings.margin_top, defaults.margin_top, 0, YRF_PRINT_MARGIN_MAX);
    bound(settings.margin_bottom, defaults.margin_bottom, 0, YRF_PRINT_MARGIN_MAX);
    // Position 0 is valid and means no page number; 1 to 3 put it at the top and 4 to 6 at the
    // bottom.
    if (settings.numbering_position < 0 || settings.numbering_position > 6)
        settings.numbering_position = defaults.numbering_position;
}

bool yrf_print_area_get(const YRFPrintSettings& given, const Rect& printable, const Size& paper,
    int32_t dpi_x, int32_t dpi_y, YRFPrintArea& out)
{
    // The settings may come from a side file: they are held to what the sums below can take.
    YRFPrintSettings settings = given;
    yrf_print_settings_bound(settings);
    out = YRFPrintArea();
    Rect& area = out.area;
    // Margins count from the paper's edge, but the area never reaches outside the printable
    // rectangle. At 600 dpi a left margin of 0.25 inch is pixel 150, and a printable left of 200
    // would win over it.
    area.left = std::max(printable.left, int32_t(dpi_x * settings.margin_left));
    area.top = std::max(printable.top, int32_t(dpi_y * settings.margin_top));
    area.right = std::min(printable.right, int32_t(paper.width - dpi_x * settings.margin_right));
    // The bottom margin is at least half an inch, whatever the settings say.
    area.bottom
        = std::min(printable.bottom, int32_t(paper.height - dpi_y * std::max(settings.margin_bottom, 0.5)));
    if (area.right < area.left || area.bottom < area.top)
        return false;

    // The page-number band.
    const double font_size = font_size_clamp(settings.font_size);
    const String number_format = yrf_print_format(settings.numbering_format, "%d");
    const int32_t position = settings.numbering_position;
    out.number_flags = TEXT_CENTER_VERTICAL;
    out.numbered = !number_format.is_empty() && position >= 1 && position <= 6;
    if (out.numbered) {
        // The height of one line of the number's font in pixels, rounded up: 11 points at 600 dpi
        // are 91.67, so 92. The area gives up two such bands, one for the number and one left
        // blank between it and the text. With the bottom at 6299, the number takes 6208 to 6299
        // and the text ends at 6115.
        const int32_t band = int32_t(std::ceil(font_size * POINTS_TO_INCHES * dpi_y));
        if (position >= 4) {
            out.number_rect = Rect(area.left, area.bottom - band + 1, area.right, area.bottom);
            area.bottom -= 2 * band;
        } else {
            out.number_rect = Rect(area.left, area.top, area.right, area.top + band - 1);
            area.top += 2 * band;
        }
        // Within each group of three the order is left, centre, right: position 5 gives column 1,
        // centred, and position 6 gives column 2, right-aligned.
        const int32_t column = (position - 1) % 3;
        out.number_flags |= column == 1 ? TEXT_CENTER : column == 2 ? TEXT_RIGHT : 0;
        if (area.bottom < area.top)
            return false;
    }
    return true;
}

// Returns the height of each page in layout units, from top to bottom; a page starts where the one
// before it ends. No page is higher than page_height, and an empty topic or a page_height of 0 or
// less gives no pages.
std::vector<int32_t> yrf_topic_paginate(
    const RecordedDrawing& page, int32_t height, int32_t page_height, int32_t pixel)
{
    std::vector<int32_t> pages;
    if (page_height <= 0)
        return pages;
    int64_t page_top = 0;
    while (page_top < height) {
        int64_t page_height_found = 0;
        // The second attempt ignores kept-together blocks. It is needed when a block starts less
        // than a pixel below the page's top: moving the whole block on would leave a page without
        // height.
        for (int32_t attempt = 0; attempt < 2 && page_height_found < 1; ++attempt) {
            const bool keep_blocks = attempt == 0;
            const int64_t candidate = page_top + page_height - 1;
            int64_t bottom = candidate;
            bool in_block = false;
            int64_t block_top = 0;
            bool block_started = false;
            for (int32_t k = 0; k < page.item_count(); ++k) {
                const DrawItem& item = page.item_get(k);
                if (item.kind == DRAW_KEEP_ON && keep_blocks) {
                    in_block = true;
                    block_started = false;
                    continue;
                }
                if (item.kind == DRAW_KEEP_OFF) {
                    in_block = false;
                    continue;
                }
                // Inside a kept block each drawn kind counts, as lines and boxes there belong with
                // the text; outside, only text and bitmaps do.
                if (item.kind < DRAW_TEXT || (!in_block && !is_text_kind(item.kind)))
                    continue;
                if (in_block && !block_started) {
                    block_top = item.rect.top;
                    block_started = true;
                }
                // An element that the page's bottom would cut and that starts in the lower half of the page
                // goes to the next page, with its kept-together block when that began below the page top.
                if (item.rect.top <= candidate && candidate < item.rect.bottom
                    && (candidate + page_top) / 2 < item.rect.top) {
                    // With page_top 0, page_height 10000 and pixel 3, an element from 9900 to
                    // 10100 crosses the candidate 9999, so bottom becomes 9897 and the page is
                    // 9898 high. If its block began at 9000, the page would end at 8997. A block
                    // that already starts at the page's top cannot move, so the break falls before
                    // the element itself.
                    const int64_t top
                        = in_block && block_started && block_top > page_top ? block_top : item.rect.top;
                    bottom = std::min(bottom, top - pixel);
                }
            }
            page_height_found = bottom - page_top + 1;
        }
        // Without progress in either attempt the loop would never end.
        if (page_height_found < 1)
            break;
        pages.push_back(int32_t(page_height_found));
        page_top += page_height_found;
    }
    return pages;
}

bool yrf_document_print(YRFDocument& document, const YRFPrintSettings& given, PrintJobBase& job,
    const std::function<bool(int32_t topic)>& selected, const YRFPrintProgress& progress)
{
    YRFPrintSettings settings = given;
    yrf_print_settings_bound(settings);
    const int32_t topic_count = document.topic_count();
    if (topic_count == 0)
        return false;
    StatusLine status(progress);
    // What printing changes in the document comes back when it ends, however it ends; the pages laid
    // out for the printer are dropped.
    struct Restore {
        // The members take their values when restore is created, so this has to happen before the
        // first set call on the document. The link target text is not saved but emptied.
        YRFDocument& document;
        YRFCanvas* canvas = document.canvas();
        int32_t width = document.layout_width();
        YRFFontSpec font = document.default_font();
        ~Restore()
        {
            document.set_link_target_text(String());
            document.set_canvas(canvas);
            document.set_layout_width(width);
            document.set_default_font(font.face, font.size);
            document.pages_clear();
        }
    } restore { document };
    // No job exists yet, so an abort here just returns. From print_job_begin on, early exits go
    // through fail, which abandons the job.
    if (!status.show(String("Initializing printer"), 0.0, true)
        || !status.show(String("Starting print job..."), 0.0, true))
        return false;

    // 1. The job.
    String name;
    name.assign_widened_cstr("YRF Document");
    if (!print_job_begin(job, name))
        return false;
    Canvas& canvas = job.printer_canvas;
    auto fail = [&] {
        print_job_abandon(job);
        return false;
    };
    if (!status.show(String("Calculating layout..."), 0.01, true))
        return fail();

    // 2. Units: layout units per device pixel.
    const int32_t dpi_x = std::max(canvas.dpi_x_get(), 1);
    const int32_t dpi_y = std::max(canvas.dpi_y_get(), 1);
    // At 600 dpi one pixel is 2.4 layout units.
    const double scale_x = double(LAYOUT_UNITS_PER_INCH) / dpi_x;
    const double scale_y = double(LAYOUT_UNITS_PER_INCH) / dpi_y;

    // 3. The print area and the page-number band in device pixels, in page coordinates.
    YRFPrintArea placed;
    if (!yrf_print_area_get(
            settings, canvas.printable_rect_get(), canvas.page_size_get(), dpi_x, dpi_y, placed)) {
        printer_error_show(job.owner, "Error: invalid print area", true);
        return fail();
    }
    Rect area = placed.area;
    const Rect number_rect = placed.number_rect;
    const uint32_t number_flags = placed.number_flags;
    const bool numbered = placed.numbered;
    const double font_size = font_size_clamp(settings.font_size);
    const String number_format = yrf_print_format(settings.numbering_format, "%d");

    // 5. The area in layout units; the document measures on the printer.
    auto to_layout = [](int32_t pixels, double scale) { return int32_t(std::lround(pixels * scale)); };
    // The right and bottom edges are scaled as the pixel after them and then reduced by 1, so an
    // inclusive rectangle keeps its full width. At 600 dpi pixels 300 to 4499 become 720 to 10799,
    // which is 10080 units or 7 inches.
    const Rect area_layout(to_layout(area.left, scale_x), to_layout(area.top, scale_y),
        to_layout(area.right + 1, scale_x) - 1, to_layout(area.bottom + 1, scale_y) - 1);
    const int32_t page_height = area_layout.height();
    // The page number of a link's target goes with the link: its blanks do not break.
    String hardlink;
    for (int32_t i = 0; i < settings.hardlink_format.length(); ++i) {
        const char c
            = settings.hardlink_format.data()[i] == ' ' ? char(0xA0) : settings.hardlink_format.data()[i];
        hardlink.append_bytes(&c, 1);
    }
    // Page numbers do not exist before layout, so each internal link reserves the room of a
    // two-digit number; phase 9 puts the real one in.
    const String reserved = yrf_print_format(hardlink, "99");
    String reserved_text; // the formatter's text: "%%" stands for '%'
    reserved_text.assign_format(reserved.is_empty() ? "" : reserved.data());
    document.set_link_target_text(reserved_text);
    canvas.mapping_twips_set();
    YRFDrawingCanvas measuring(canvas);
    // Canvas, width, font and link text must all be set before the first topic_layout, as the line
    // breaks depend on them.
    document.set_canvas(&measuring);
    document.set_layout_width(area_layout.width());
    document.set_default_font(document.default_font().face, font_size);

    // 6. Every topic laid out for the printer.
    for (int32_t n = 0; n < topic_count; ++n) {
        // The progress fractions are shared out among the phases: layout runs from 0.02 to 0.52,
        // so topic 5 of 10 shows 0.27.
        if (!status.show(status_text("Confecting topic %d", n), 0.02 + 0.5 * n / topic_count))
            return fail();
        document.topic_layout(n, true);
    }

    // 7. Pages.
    const int32_t pixel = int32_t(std::ceil(double(LAYOUT_UNITS_PER_INCH) / dpi_x));
    int32_t total_pages = 0;
    for (int32_t n = 0; n < topic_count; ++n) {
        YRFTopic& topic = *document.topic_get(n);
        if (topic.noprint)
            continue;
        if (!status.show(status_text("Dividing pages for topic %d", n), 0.52 + 0.02 * n / topic_count))
            return fail();
        const RecordedDrawing& page = *document.topic_page_get(n);
        // An index from 0; the printed number is one higher. A topic without content adds no
        // pages, so the topic after it gets the same first_page.
        topic.first_page = total_pages;
        const int32_t height = page.item_count() > 0 ? page.content_bottom + 1 : 0;
        topic.page_heights = yrf_topic_paginate(page, height, page_height, pixel);
        topic.printed_height = 0;
        for (int32_t h : topic.page_heights)
            topic.printed_height += h;
        total_pages += int32_t(topic.page_heights.size());
    }

    // 8. Where each link target is printed.
    HashTable<int32_t, String> anchors;
    anchors.set_bucket_count(int32_t((total_pages + topic_count + 1) * 1.25));
    for (int32_t n = 0; n < topic_count; ++n) {
        YRFTopic& topic = *document.topic_get(n);
        // Topics that are not printed enter no targets, so a link to one finds nothing in phase 9
        // and loses its reserved text.
        if (topic.noprint)
            continue;
        if (!status.show(
                status_text("Building anchor hash table for topic %d", n), 0.54 + 0.02 * n / topic_count))
            return fail();
        String key;
        key.assign_format("topic:%d", n);
        anchors.set(key, topic.first_page);
        if (!topic.layout)
            continue;
        for (auto* bucket = topic.layout->anchors.first_bucket(); bucket; bucket = bucket->next) {
            int32_t index = 0;
            int64_t top = 0;
            // Ends with the last page whose top is not below the anchor. With heights 9898 and
            // 10000, an anchor at 12000 passes both tops, 0 and 9898, and gets index 1. An anchor
            // beyond the last page stays on that page.
            for (size_t p = 0; p < topic.page_heights.size(); ++p) {
                if (bucket->value >= top)
                    index = int32_t(p);
                top += topic.page_heights[p];
            }
            anchors.set(bucket->key, topic.first_page + index);
        }
    }

    // 9. Page numbers after internal links.
    const String hardlink_format = yrf_print_format(settings.hardlink_format, "%d");
    for (int32_t n = 0; n < topic_count; ++n) {
        YRFTopic& topic = *document.topic_get(n);
        if (topic.noprint || !topic.layout)
            continue;
        if (!status.show(status_text("Connecting hyperlinks for topic %d", n), 0.56 + 0.02 * n / topic_count))
            return fail();
        RecordedDrawing& page = topic.layout->page;
        for (const YRFLink& link : topic.layout->links) {
            if (link.target_element < 0 || link.target_element >= page.item_count())
                continue;
            // A target of "i" refers to an index keyword, named by the link's own text: "Fonts" is
            // looked up as "i:fonts". Since the lookup is in lower case, the keys in the table
            // must be in lower case as well.
            String key = link.target.equals_cstr("i") ? String("i:") : String();
            key.append(link.target.equals_cstr("i") ? link.text : link.target);
            key.lowercase_ascii();
            DrawItem& item = page.item_get(link.target_element);
            const int32_t* target = anchors.find(key);
            // The item keeps its place and rectangle, so nothing on the laid-out page moves and
            // the element indexes of the other links stay valid. Without a target it is only
            // emptied.
            item.text = target ? number_text(hardlink_format, *target + 1) : String();
            if (target && !item.text.is_empty()) {
                // The leading blank of the reserved text stays.
                String spaced(" ");
                spaced.append(item.text);
                item.text = spaced;
            }
            // The widths belonged to the reserved text, and the new text may have another length.
            item.widths.clear();
            item.kind = DRAW_TEXT_JUSTIFIED;
        }
    }

    // 10. The pages, each with its own number.
    FontSpec number_font(document.default_font().face, font_size, 0);
    const Rect number_layout(to_layout(number_rect.left, scale_x), to_layout(number_rect.top, scale_y),
        to_layout(number_rect.right + 1, scale_x) - 1, to_layout(number_rect.bottom + 1, scale_y) - 1);
    int32_t pages_done = 0;
    for (int32_t step = 0; step < topic_count; ++step) {
        const int32_t n = settings.reverse ? topic_count - 1 - step : step;
        YRFTopic& topic = *document.topic_get(n);
        // The selection is applied only here. Topics left out still count in the page numbers, in
        // total_pages and in both lists, so a partial printout carries the numbers of the whole
        // book.
        if (topic.noprint || (selected && !selected(n)))
            continue;
        RecordedDrawing& page = *document.topic_page_get(n);
        const int32_t topic_pages = int32_t(topic.page_heights.size());
        std::vector<int64_t> tops(size_t(topic_pages), 0);
        for (int32_t p = 1; p < topic_pages; ++p)
            tops[size_t(p)] = tops[size_t(p) - 1] + topic.page_heights[size_t(p) - 1];
        for (int32_t k = 0; k < topic_pages; ++k) {
            // Reversing both topics and their pages gives one descending run: topics of 3 and 2
            // pages come out as 5, 4, 3, 2, 1. The number itself does not depend on the order.
            const int32_t p = settings.reverse ? topic_pages - 1 - k : k;
            const int32_t height = topic.page_heights[size_t(p)];
            const int32_t number = topic.first_page + p + 1;
            if (height <= 0)
                continue;
            if (!status.show(status_text("Printing page #%d of %d (topic #%d page #%d of %d)", number,
                                 total_pages, n + 1, p + 1, topic_pages),
                    0.58 + 0.39 * pages_done / std::max(total_pages, 1)))
                return fail();
            if (!canvas.page_start(true, true))
                return fail();
            canvas.mapping_twips_set();
            // The clip ends at this page's own cut, so an element moved on to the next page does
            // not show here as well.
            const Rect clip(
                area_layout.left, area_layout.top, area_layout.right, area_layout.top + height - 1);
            canvas.clip_push_rect(clip);
            // Only a topic that fits on one page is placed vertically by its jy; a longer one
            // starts at the top of the area.
            const int32_t offset = topic.printed_height > page_height
                ? 0
                : yrf_justify_offset(topic.jy, page.content_bottom + 1, page_height);
            // The offset is the point of the topic that lands on the canvas's origin. For a page
            // that starts at 9898 with the area's top at 720 it is 9178, which puts the page's
            // first line at 720.
            page.offset = Point { -area_layout.left, int32_t(tops[size_t(p)]) - area_layout.top - offset };
            page.play(&canvas);
            // The recorded page belongs to the document, so the shift is taken back after each
            // use.
            page.offset = Point {};
            canvas.clip_pop();
            if (numbered && !topic.suppress) {
                const String text = number_text(number_format, number);
                if (canvas.font_push(number_font, true)) {
                    canvas.text_draw(number_layout, text.data(), number_flags, text.length(), nullptr);
                    canvas.font_pop();
                }
            }
            if (!canvas.page_end(true, true))
                return fail();
            ++pages_done;
        }
    }

    // 11. The Table Of Contents: every listed topic's entry, its levels cut at backslashes.
    if (settings.print_toc) {
        if (!status.show(String("Printing Table of Contents"), 0.98, true))
            return fail();
        ListPrinter list(canvas, area_layout, font_size, 1.2, pixel);
        list.faces_set(document.default_font().face);
        list.measure(1.2);
        if (!list.begin("Table Of Contents"))
            return fail();
        std::vector<String> previous;
        for (int32_t n = 0; n < topic_count; ++n) {
            const YRFTopic& topic = *document.topic_get(n);
            if (topic.noprint || topic.ofptoc || is_blank(topic.title))
                continue;
            std::vector<String> levels = levels_of(topic.title, '\\');
            // The clip of five widest characters keeps long titles clear of the page number. A
            // title such as Guide\Setup prints Guide without a number and Setup below it with one.
            if (!list.entry(levels, previous, topic.first_page, 5 * list.widest()))
                return fail();
        }
        if (!list.end())
            return fail();
    }

    // 12. The Index: every keyword in the order of its sort key, in columns of three inches.
    if (settings.print_index) {
        if (!status.show(String("Printing Index"), 0.99, true))
            return fail();
        ListPrinter list(canvas, area_layout, font_size, 1.0, pixel);
        list.faces_set(document.default_font().face);
        list.measure(1.0);
        // The division rounds down: a width of 10080 gives 2 columns, and one below 4320 gives 0,
        // which columns_set raises to 1.
        list.columns_set(area_layout.width() / 4320, 288);
        std::vector<YRFIndexKeyword> keywords;
        for (auto* bucket = document.index_keywords().first_bucket(); bucket; bucket = bucket->next) {
            // A copy, so that building the sort key leaves the document's keyword as it is.
            YRFIndexKeyword keyword = bucket->value;
            for (int32_t i = 0; i < keyword.keyword.length(); ++i) {
                const char c = keyword.keyword.data()[i];
                if (c == '"')
                    continue;
                // A tab sorts before a blank and before letters, so "fonts,size" follows "fonts"
                // directly and comes ahead of "fonts list". ListPrinter::entry relies on this,
                // because it compares an entry only with the one before it.
                const char sorted = c == ',' ? '\t' : (c >= 'A' && c <= 'Z' ? char(c - 'A' + 'a') : c);
                keyword.sort_key.append_bytes(&sorted, 1);
            }
            keywords.push_back(std::move(keyword));
        }
        std::stable_sort(
            keywords.begin(), keywords.end(), [](const YRFIndexKeyword& a, const YRFIndexKeyword& b) {
                return a.sort_key.compare(b.sort_key) < 0;
            });
        if (!list.begin("Index"))
            return fail();
        std::vector<String> previous;
        for (const YRFIndexKeyword& keyword : keywords) {
            // The printed levels come from the keyword itself, so capitals and quotes stay; the
            // sort key only decides the order.
            std::vector<String> levels = levels_of(keyword.keyword, ',');
            String key("i:");
            key.append(keyword.keyword);
            key.lowercase_ascii();
            const int32_t* page = anchors.find(key);
            // A keyword without a target in the table is still listed, with -1 so that it gets no
            // number.
            if (!list.entry(levels, previous, page ? *page : -1, 0))
                return fail();
        }
        if (!list.end())
            return fail();
    }

    // 13. The end of the job.
    return print_job_end(job);
}
