/*
 * Turns RTF into paragraphs of styled runs and turns those into positioned text items for one
 * width. rtf_read drives Reader over the bytes, then passes each finished paragraph to
 * paragraph_links_mark, which cuts its runs at link edges and adds the addresses to the document's
 * one list. rich_text_layout can then be run again for each new width, since it only reads the
 * document. The steps share one rule: a run's narrow and wide text have the same length, so an
 * offset found in one is valid in the other.
 */
#include "framework/dialogs/text/rich_text.h"

#include "framework/core/code_page.h"
#include "framework/drawing/canvas.h"
#include "framework/drawing/font_spec.h"
#include "framework/platform/text_links.h"

#include <algorithm>
#include <cmath>
#include <cstring>

// Reading map: rtf_read scans the text once, keeping a stack of character formats (one per group);
// control words change the top format or the paragraph, plain bytes append to the current run. A
// destination to skip sets the group's skip flag, which its inner groups inherit. Bytes are read in
// Windows-1252 and every character is kept as UTF-16 with its narrow copy. After the scan, each
// paragraph's text is searched for links and the runs are split where a link starts and ends.

namespace {

// Ten digits reach at most 9,999,999,999, which an int64_t holds easily, so number_read can add
// them up before it caps the result.
constexpr int32_t MAX_NUMBER_DIGITS = 10;
// Counts the default colour at index 0 too; entries beyond the limit are read but not stored.
constexpr int32_t MAX_COLORS = 1024;
constexpr int RTF_CODE_PAGE = 1252;

// The character state of one group. It is copied when a group opens and put back when the group
// closes, so a change made inside braces ends with them.
struct Format {
    uint32_t flags = 0;
    double size_points = 12.0;
    int32_t color_index = 0;
    int32_t unicode_skip = 1;
    // No control word clears this; only the closing brace does, by bringing back the outer group's
    // format.
    bool skip = false;
    bool color_table = false;
};

// Words are compared whole. Skipping "fldinst" drops a field's instruction, while the field's
// result, whose word is not listed, is read as ordinary text.
const char* const SKIPPED_DESTINATIONS[] = { "fonttbl", "stylesheet", "info", "pict", "header", "footer",
    "headerl", "headerr", "footerl", "footerr", "object", "listtable", "listoverridetable", "revtbl",
    "rsidtbl", "generator", "xmlnstbl", "themedata", "colorschememapping", "latentstyles", "datastore",
    "filetbl", "fldinst", "footnote", "nonshppict", "shp" };

bool is_skipped_destination(const std::string& word)
{
    for (const char* name : SKIPPED_DESTINATIONS)
        if (word == name)
            return true;
    return false;
}

class Reader {
public:
    Reader(const String& rtf, RichTextDocument& document)
        : m_text(rtf.data())
        , m_length(rtf.length())
        , m_document(document)
    {
    }

    bool read()
    {
        if (m_length > RTF_MAX_INPUT || m_length < 5 || std::memcmp(m_text, "{\\rtf", 5) != 0)
            return false;
        // Index 0 has to exist before any text arrives, as it is the colour of text without a
        // "\cf". Likewise character_add writes to the last paragraph, so there must be one from
        // the start.
        m_colors.push_back(Color(0));
        m_document.paragraphs.emplace_back();
        std::vector<Format> stack;
        Format format;
        while (m_at < m_length) {
            const char c = m_text[m_at];
            if (c == '{') {
                if (int32_t(stack.size()) >= RTF_MAX_DEPTH)
                    return false;
                // The outer format is saved and the current one carries on as the inner group's,
                // which is how a skip reaches nested groups.
                stack.push_back(format);
                format.color_table = false;
                ++m_at;
            } else if (c == '}') {
                if (stack.empty())
                    return false;
                format = stack.back();
                stack.pop_back();
                ++m_at;
                // Whatever follows the outer group is ignored. Input that ends with groups still
                // open is accepted with the text read so far.
                if (stack.empty())
                    break; // the document's own group has ended
            } else if (c == '\\') {
                ++m_at;
                control_read(format);
            } else if (c == '\r' || c == '\n') {
                // Line breaks in the RTF source only wrap the file and are no part of the text;
                // "\par" and its like make the real ones.
                ++m_at;
            } else {
                ++m_at;
                if (format.color_table) {
                    // Inside the colour table plain bytes are not text: a semicolon closes an
                    // entry and the rest is dropped.
                    if (c == ';')
                        color_end();
                } else {
                    byte_add(format, uint8_t(c));
                }
            }
        }
        return true;
    }

private:
    // Handles one control, with m_at just past its backslash. A character that is no letter is a
    // complete symbol by itself; letters form a word, which may carry a number.
    void control_read(Format& format)
    {
        if (m_at >= m_length)
            return;
        const char c = m_text[m_at];
        if (!std::isalpha(uint8_t(c))) {
            ++m_at;
            switch (c) {
            case '\\':
            case '{':
            case '}':
                character_add(format, char16_t(c));
                break;
            case '~':
                character_add(format, u'\u00A0');
                break;
            case '-':
                break; // an optional hyphen
            case '_':
                character_add(format, u'-');
                break;
            case '*':
                // The whole group is skipped whatever word comes next, even one that word_apply
                // knows.
                format.skip = true;
                break;
            case '\'':
                hex_read(format);
                break;
            case '\r':
            case '\n':
                paragraph_end(format);
                break;
            default:
                break;
            }
            return;
        }
        std::string word;
        while (m_at < m_length && std::isalpha(uint8_t(m_text[m_at])) && word.size() < 32)
            word += m_text[m_at++];
        while (m_at < m_length && std::isalpha(uint8_t(m_text[m_at])))
            ++m_at; // an over-long word is read as its first 32 letters
        bool has_number = false;
        const int32_t number = number_read(has_number);
        // One blank after a word only ends it and is swallowed; a second one is text, so "\b  x"
        // yields " x".
        if (m_at < m_length && m_text[m_at] == ' ')
            ++m_at;
        word_apply(format, word, has_number, number);
    }

    // Reads an optional signed number and reports through has_number whether there was one, so
    // that "\b" and "\b0" can be told apart. A minus counts only with a digit after it; otherwise
    // it stays in place as text. Digits past the tenth are consumed but ignored, and the cap at
    // 0x7fffffff means that negating cannot overflow.
    int32_t number_read(bool& has_number)
    {
        bool negative = false;
        if (m_at < m_length && m_text[m_at] == '-' && m_at + 1 < m_length
            && std::isdigit(uint8_t(m_text[m_at + 1]))) {
            negative = true;
            ++m_at;
        }
        int64_t value = 0;
        int32_t digits = 0;
        while (m_at < m_length && std::isdigit(uint8_t(m_text[m_at]))) {
            if (digits < MAX_NUMBER_DIGITS)
                value = value * 10 + (m_text[m_at] - '0');
            ++digits;
            ++m_at;
        }
        has_number = digits > 0;
        value = std::min<int64_t>(value, 0x7fffffff);
        return int32_t(negative ? -value : value);
    }

    // Needs two hex digits: "\'e9" gives 14 * 16 + 9 = 233. With fewer, nothing is added, and a
    // single valid digit is still consumed.
    void hex_read(Format& format)
    {
        int32_t value = 0;
        for (int32_t i = 0; i < 2; ++i) {
            if (m_at >= m_length || !std::isxdigit(uint8_t(m_text[m_at])))
                return;
            const char h = char(std::tolower(uint8_t(m_text[m_at++])));
            value = value * 16 + (h <= '9' ? h - '0' : h - 'a' + 10);
        }
        byte_add(format, value);
    }

    void unicode_add(Format& format, int32_t value)
    {
        if (value < 0)
            value += 65536;
        if (value > 0 && value < 65536)
            character_add(format, char16_t(value));
        // The stand-in characters that follow for readers without Unicode are skipped.
        for (int32_t i = 0; i < format.unicode_skip && m_at < m_length; ++i) {
            if (m_text[m_at] == '\\' && m_at + 1 < m_length && m_text[m_at + 1] == '\'')
                m_at = std::min(m_length, m_at + 4);
            else if (m_text[m_at] == '{' || m_text[m_at] == '}' || m_text[m_at] == '\\')
                break;
            else
                ++m_at;
        }
    }

    void word_apply(Format& format, const std::string& word, bool has_number, int32_t number)
    {
        // A switch word without a number, or with any number but 0, turns its style on: "\b" and
        // "\b1" set bold, "\b0" clears it.
        const bool on = !has_number || number != 0;
        if (is_skipped_destination(word)) {
            format.skip = true;
        } else if (word == "colortbl") {
            format.color_table = true;
            m_red = m_green = m_blue = 0;
        } else if (format.color_table) {
            if (word == "red")
                m_red = std::clamp(number, 0, 255);
            else if (word == "green")
                m_green = std::clamp(number, 0, 255);
            else if (word == "blue")
                m_blue = std::clamp(number, 0, 255);
        } else if (word == "par" || word == "sect") {
            paragraph_end(format);
        } else if (word == "line") {
            paragraph_end(format);
        } else if (word == "tab") {
            character_add(format, u'\t');
        } else if (word == "b") {
            format.flags = on ? format.flags | FONT_BOLD : format.flags & ~FONT_BOLD;
        } else if (word == "i") {
            format.flags = on ? format.flags | FONT_ITALIC : format.flags & ~FONT_ITALIC;
        } else if (word == "ul") {
            format.flags = on ? format.flags | FONT_UNDERLINE : format.flags & ~FONT_UNDERLINE;
        } else if (word == "ulnone") {
            format.flags &= ~FONT_UNDERLINE;
        } else if (word == "plain") {
            format.flags = 0;
            format.size_points = 12.0;
            format.color_index = 0;
        } else if (word == "fs" && has_number) {
            // The number is in half points: "\fs24" is 12 points, and the clamp allows 2 to 200
            // points.
            format.size_points = std::clamp(number, 4, 400) / 2.0;
        } else if (word == "cf" && has_number) {
            // An index with no entry in the table is allowed here; character_add falls back to
            // Color(0) for it.
            format.color_index = std::clamp(number, 0, MAX_COLORS);
        } else if (word == "uc" && has_number) {
            format.unicode_skip = std::clamp(number, 0, 8);
        } else if (word == "u" && has_number) {
            unicode_add(format, number);
        } else if (word == "emdash") {
            character_add(format, u'\u2014');
        } else if (word == "endash") {
            character_add(format, u'\u2013');
        } else if (word == "bullet") {
            character_add(format, u'\u2022');
        } else if (word == "lquote") {
            character_add(format, u'\u2018');
        } else if (word == "rquote") {
            character_add(format, u'\u2019');
        } else if (word == "ldblquote") {
            character_add(format, u'\u201C');
        } else if (word == "rdblquote") {
            character_add(format, u'\u201D');
        }
    }

    // Closes one entry. For "{\colortbl;\red255;}" the first semicolon stores nothing and the
    // second stores 0x0000FF at index 1, the number "\cf1" refers to. The components are then
    // zeroed, so one that the next entry leaves out is 0.
    void color_end()
    {
        // The table's first entry, usually empty, stands for the default colour (index 0).
        if (m_color_entries++ > 0 && int32_t(m_colors.size()) < MAX_COLORS)
            m_colors.push_back(Color(uint32_t(m_red) | uint32_t(m_green) << 8 | uint32_t(m_blue) << 16));
        m_red = m_green = m_blue = 0;
    }

    // A byte of the text, in Windows-1252.
    void byte_add(const Format& format, int32_t byte)
    {
        char16_t unit = u'?';
        (void)char_to_wide_char(byte & 0xFF, &unit, RTF_CODE_PAGE);
        character_add(format, unit);
    }

    // The single way into the document's text, for plain bytes, escapes and named characters
    // alike, so the skip test here covers them all. A run is started only when a character arrives
    // in a look that differs from the last run's; format changes with no text between them
    // therefore leave no empty runs.
    void character_add(const Format& format, char16_t unit)
    {
        if (format.skip || format.color_table)
            return;
        RichTextParagraph& paragraph = m_document.paragraphs.back();
        const Color color
            = size_t(format.color_index) < m_colors.size() ? m_colors[size_t(format.color_index)] : Color(0);
        if (paragraph.runs.empty() || paragraph.runs.back().font_flags != format.flags
            || paragraph.runs.back().size_points != format.size_points
            || paragraph.runs.back().color != color) {
            RichTextRun run;
            run.font_flags = format.flags;
            run.size_points = format.size_points;
            run.color = color;
            paragraph.runs.push_back(std::move(run));
        }
        char narrow = '?';
        (void)wide_char_to_char(unit, &narrow, RTF_CODE_PAGE);
        // Exactly one byte goes with each unit. Splitting runs at links cuts both strings at the
        // same offsets and depends on this.
        paragraph.runs.back().text.append_bytes(&narrow, 1);
        paragraph.runs.back().wide.push_back(unit);
    }

    void paragraph_end(const Format& format)
    {
        if (format.skip)
            return;
        // Opens the next paragraph rather than closing this one, so a text ending in "\par" has an
        // empty last paragraph.
        m_document.paragraphs.emplace_back();
    }

    const char* m_text;
    int32_t m_length;
    int32_t m_at = 0;
    RichTextDocument& m_document;
    std::vector<Color> m_colors;
    int32_t m_color_entries = 0;
    int32_t m_red = 0, m_green = 0, m_blue = 0;
};

// Splits the paragraph's runs where links start and end, and marks the runs inside links.
void paragraph_links_mark(RichTextParagraph& paragraph, std::vector<String>& links)
{
    // The search runs over the joined text of all runs, so an address is found whole even when its
    // formatting changes partway.
    const String text = paragraph.text_get();
    struct Span {
        int32_t start, end, link;
    };
    std::vector<Span> spans;
    int32_t position = 0;
    String found;
    while (text_url_next_find(text, position, &found, URL_FIND_MAILTO | URL_FIND_WWW)) {
        // At least 1, so the search position moves forward on every round and the loop ends. Spans
        // therefore come out in order and do not overlap.
        const int32_t length = std::max(1, found.length());
        spans.push_back(Span { position, position + length, int32_t(links.size()) });
        links.push_back(found);
        position += length;
    }
    if (spans.empty())
        return;
    std::vector<RichTextRun> out;
    int32_t run_start = 0;
    for (RichTextRun& run : paragraph.runs) {
        const int32_t run_end = run_start + run.text.length();
        int32_t at = run_start;
        // Each round takes the longest piece that lies wholly inside or outside a link. With runs
        // 0-10 and 10-20 and a link at 6-14, the pieces are 0-6, 6-10, 10-14 and 14-20, the middle
        // two carrying the link.
        while (at < run_end) {
            int32_t next = run_end, link = RICH_TEXT_NO_LINK;
            for (const Span& span : spans) {
                if (at >= span.start && at < span.end) {
                    next = std::min(run_end, span.end);
                    link = span.link;
                    break;
                }
                if (span.start > at)
                    next = std::min(next, span.start);
            }
            RichTextRun segment = run;
            segment.text.assign_bytes(run.text.data() + (at - run_start), next - at);
            segment.wide = run.wide.substr(size_t(at - run_start), size_t(next - at));
            segment.link = link;
            out.push_back(std::move(segment));
            at = next;
        }
        run_start = run_end;
    }
    paragraph.runs = std::move(out);
}

} // namespace

String RichTextParagraph::text_get() const
{
    String text;
    for (const RichTextRun& run : runs)
        text.append(run.text);
    return text;
}

std::u16string RichTextParagraph::text_wide_get() const
{
    std::u16string text;
    for (const RichTextRun& run : runs)
        text += run.wide;
    return text;
}

std::u16string RichTextDocument::text_wide_get() const
{
    std::u16string text;
    for (size_t i = 0; i < paragraphs.size(); ++i) {
        if (i)
            text += u"\r\n";
        text += paragraphs[i].text_wide_get();
    }
    return text;
}

String RichTextDocument::text_get() const
{
    String text;
    for (size_t i = 0; i < paragraphs.size(); ++i) {
        if (i)
            text.append(String("\r\n"));
        text.append(paragraphs[i].text_get());
    }
    return text;
}

bool rtf_read(const String& rtf, RichTextDocument& out)
{
    RichTextDocument document;
    Reader reader(rtf, document);
    if (!reader.read()) {
        out.clear();
        return false;
    }
    // Links are numbered across the whole document, so every paragraph appends to the same list.
    for (RichTextParagraph& paragraph : document.paragraphs)
        paragraph_links_mark(paragraph, document.links);
    out = std::move(document);
    return true;
}

void rich_text_layout(const RichTextDocument& document, Rendition& rendition, int32_t width,
    int32_t margin_left, int32_t margin_right, Canvas& measure, const String& face)
{
    rendition.clear();
    const int32_t left = margin_left;
    // Keeps the line at least one unit wide when the margins use up the whole width.
    const int32_t right = std::max(left + 1, width - margin_right);
    int32_t y = 0;
    for (const RichTextParagraph& paragraph : document.paragraphs) {
        int32_t x = left;
        int32_t line_height = 0;
        int32_t line_top = y;
        // Each segment (a word with the blanks after it) goes on the line while it fits; a line starts
        // with at least one segment, so an over-long word stands alone on its line.
        struct Placed {
            const RichTextRun* run;
            int32_t start, length, x, width;
        };
        std::vector<Placed> line;
        // Emits the collected segments and moves down a line. Items wait until here because the
        // line's height is known only once its last segment is in; all of them get that full
        // height. A height of 0 means an empty paragraph, which takes the height of a 12-point
        // line.
        auto line_flush = [&] {
            int32_t height = line_height;
            if (height == 0) {
                FontSpec font(face, 12.0, 0);
                height = std::max(1, measure.font_height_get(font));
            }
            for (const Placed& p : line) {
                FontSpec font(
                    face, p.run->size_points, p.run->font_flags | (p.run->link >= 0 ? FONT_UNDERLINE : 0));
                rendition.font_add(font);
                rendition.text_color_add(p.run->link >= 0 ? RICH_TEXT_LINK_COLOR : p.run->color);
                DrawItem* item
                    = rendition.text_add_wide(Rect(p.x, line_top, p.x + p.width - 1, line_top + height - 1),
                        p.run->wide.data() + p.start, p.length, nullptr, 0);
                if (item && p.run->link >= 0)
                    item->link = p.run->link + 2;
            }
            line.clear();
            y = line_top + height;
            line_top = y;
            x = left;
            line_height = 0;
        };
        for (const RichTextRun& run : paragraph.runs) {
            FontSpec font(face, run.size_points, run.font_flags);
            const int32_t height = std::max(1, measure.font_height_get(font));
            // A run whose font cannot be selected is left out; skipping ahead also passes over
            // font_pop, which must pair with a successful push.
            if (!measure.font_push(font, false))
                continue;
            const char16_t* text = run.wide.data();
            const int32_t n = int32_t(run.wide.size());
            int32_t at = 0;
            while (at < n) {
                int32_t end = at;
                while (end < n && text[end] != u' ' && text[end] != u'\t')
                    ++end;
                while (end < n && (text[end] == u' ' || text[end] == u'\t'))
                    ++end;
                const int32_t segment_width = measure.text_width_gdi_wide_get(text + at, end - at);
                // With right at 1000 and x at 800, a segment 250 wide would end at 1050 and goes
                // to the next line; one 200 wide just fits. Blanks after the word count in its
                // width. The flush must precede the push and the height update, so the segment
                // takes the new x and does not raise the line it left.
                if (x + segment_width > right && !line.empty())
                    line_flush();
                // The rectangle gets a width of at least 1, while x advances by the measured
                // width, so the next segment is not shifted.
                line.push_back(Placed { &run, at, end - at, x, std::max(1, segment_width) });
                line_height = std::max(line_height, height);
                x += segment_width;
                at = end;
            }
            measure.font_pop();
        }
        // Emits the last line, and for a paragraph without text makes its blank one.
        line_flush();
        rendition.paragraph_end_add();
    }
    rendition.content_bottom = y;
}
