// Text output on a canvas: runs at a point, aligned and clipped runs in a rectangle, several lines,
// and captions with an accelerator.
//
// One run sends at most TEXT_RUN_MAX characters to the context; longer text goes out as several runs
// placed one after the other along the baseline, so nothing is cut.

#include "framework/core/c_string.h"
#include "framework/drawing/canvas.h"
#include "framework/drawing/drawing_internal.h"
#include "framework/drawing/gdi_wrappers.h"
#include "framework/os/drawing/font.h"
#include "framework/os/drawing/gdi.h"

#include <cmath>
#include <cstring>
#include <string>
#include <vector>

using namespace drawing_internal;

namespace {

// Replaces only the sentinel length by a measured one; other values, zero and negative ones
// included, pass through, so callers that need text must still test for length <= 0.
int32_t length_of(const char* text, int32_t length)
{
    return length == TEXT_LENGTH_TO_TERMINATOR ? cstr_length(text) : length;
}

int32_t length_of(const char16_t* text, int32_t length)
{
    return length == TEXT_LENGTH_TO_TERMINATOR ? wcstr_length(text) : length;
}

// Maps each byte to exactly one UTF-16 unit through the table, so a length or an advances array
// made for the bytes also fits the result.
std::u16string widened(const char* text, int32_t length)
{
    const char16_t* units = ansi_units();
    std::u16string wide(size_t(length), u'\0');
    // The cast to uint8_t matters: where char is signed, bytes above 127 would otherwise index
    // before the table.
    for (int32_t i = 0; i < length; ++i)
        wide[size_t(i)] = units[uint8_t(text[i])];
    return wide;
}

// Walks a caption in which '&' marks the next character: `run` gets each stretch of plain text, `mark`
// each marked character with the one after it (0 at the end). "&&" marks an '&'; a last '&' and a zero
// byte end the walk.
template <typename Run, typename Mark>
void mnemonic_walk(const char* text, int32_t length, Run run, Mark mark)
{
    // For "Sa&ve" the walk calls run("Sa"), then mark('v', 'e'), sets p to 4 and calls run("e").
    // The character handed over as the second argument of mark is not consumed; it opens the next
    // stretch.
    int32_t p = 0;
    for (;;) {
        const void* found = p < length ? std::memchr(text + p, '&', size_t(length - p)) : nullptr;
        const int32_t amp = found ? int32_t(static_cast<const char*>(found) - text) : length;
        // Two marks in a row leave nothing between them, so run never gets an empty stretch.
        if (amp > p)
            run(text + p, amp - p);
        // This also ends the walk when no '&' is left, because amp then equals length. Past this
        // test amp + 2 is at most length, so p cannot run beyond the text.
        if (amp + 1 >= length || text[amp + 1] == 0)
            return;
        mark(text[amp + 1], amp + 2 < length ? text[amp + 2] : char(0));
        p = amp + 2;
    }
}

// Sends the text in runs of at most TEXT_RUN_MAX units. The runs are measured first (by their
// advances when given, else by the context) and placed from the start of the whole text as the
// context's horizontal alignment asks, along the font's baseline direction.
bool runs_out(os::DeviceContextHandle dc, int32_t x, int32_t y, unsigned options, const os::Rect* clip,
    const char16_t* text, int32_t length, const int32_t* advances)
{
    // Text that fits one run is left to the context's own alignment, with no measuring and no
    // change of state.
    if (length <= TEXT_RUN_MAX)
        return os::ext_text_out(dc, x, y, options, clip, text, length, advances);
    // Holds the offset of each run from the start of the whole text. Sums are kept in 64 bits and
    // brought back to 32 only when a run is placed.
    std::vector<int64_t> starts;
    int64_t total = 0;
    for (int32_t at = 0; at < length; at += TEXT_RUN_MAX) {
        const int32_t n = std::min(TEXT_RUN_MAX, length - at);
        starts.push_back(total);
        if (advances) {
            for (int32_t i = 0; i < n; ++i)
                total += advances[at + i];
        } else {
            os::Size size;
            os::text_extent_get(dc, text + at, n, size);
            total += size.width;
        }
    }
    // The shift moves the start of the whole text relative to x: with a total of 1000 it is -1000
    // for right alignment, -500 for centred and 0 for left.
    const unsigned align = os::text_align_get(dc);
    int64_t shift = 0;
    if ((align & os::TA_HORIZONTAL_MASK) == os::TA_RIGHT)
        shift = -total;
    else if ((align & os::TA_HORIZONTAL_MASK) == os::TA_CENTER)
        shift = -total / 2;
    // Escapement counts tenths of a degree, so 900 gives a quarter turn: the cosine is 0, the sine
    // 1, and later runs move up by subtracting from y. If the font cannot be read, the runs are
    // laid out horizontally.
    double angle = 0;
    os::LogFont font;
    if (os::font_get(os::FontHandle(os::handle_value(os::object_current_get(dc, os::OBJ_FONT))), font))
        angle = font.escapement * 3.14159265358979323846 / 1800.0;
    // The alignment is now worked into the run positions, so the context must place each run by
    // its left end or it would be applied twice. The bits outside the horizontal mask stay as they
    // were, and the full setting is put back after the loop.
    os::text_align_set(dc, (align & ~os::TA_HORIZONTAL_MASK) | os::TA_LEFT);
    bool ok = true;
    for (size_t r = 0; r < starts.size(); ++r) {
        const int32_t at = int32_t(r) * TEXT_RUN_MAX;
        // Each position is rounded from the full offset rather than from the previous run, so
        // rounding errors do not add up along a slanted line.
        const double along = double(starts[r] + shift);
        const int32_t rx = saturate(x + std::llround(along * std::cos(angle)));
        const int32_t ry = saturate(y - std::llround(along * std::sin(angle)));
        // Only the first run fills the opaque rectangle: later ones would paint over the earlier runs.
        const unsigned run_options = r == 0 ? options : (options & ~os::ETO_OPAQUE);
        // The call stands before "&& ok" so that a failed run does not keep the later ones from
        // being sent; the result is still false if one of them failed.
        ok = os::ext_text_out(dc, rx, ry, run_options, clip, text + at, std::min(TEXT_RUN_MAX, length - at),
                 advances ? advances + at : nullptr)
            && ok;
    }
    os::text_align_set(dc, align);
    return ok;
}

// Counts "\r\n" and "\n\r" as one break each. "a\r\nb" gives 2, "a\n" gives 1 because a final
// break opens no further line, "\n\n" gives 2, and empty text gives 0.
template <typename Char> int32_t lines_count(const Char* text, int32_t length)
{
    if (!text)
        return 0;
    length = length_of(text, length);
    int32_t lines = 0, i = 0;
    // True while characters have been seen since the last break, so an unterminated last line is
    // still counted.
    bool pending = false;
    while (i < length) {
        const Char c = text[i];
        if (c == '\r' || c == '\n') {
            ++lines;
            pending = false;
            const Char other = c == '\r' ? '\n' : '\r';
            i += (i + 1 < length && text[i + 1] == other) ? 2 : 1;
        } else {
            pending = true;
            ++i;
        }
    }
    return lines + (pending ? 1 : 0);
}

// Calls draw(line start, line length, line index) for every line.
template <typename Char, typename Draw> void lines_walk(const Char* text, int32_t length, Draw draw)
{
    // Breaks are paired by the same rule as in lines_count, and the two must stay in step:
    // lines_draw centres by the count and places by the index given here. Empty lines are reported
    // too, with length 0.
    int32_t i = 0, line = 0;
    while (i < length) {
        const int32_t start = i;
        while (i < length && text[i] != '\r' && text[i] != '\n')
            ++i;
        draw(start, i - start, line++);
        if (i < length) {
            const Char other = text[i] == '\r' ? '\n' : '\r';
            i += (i + 1 < length && text[i + 1] == other) ? 2 : 1;
        }
    }
}

} // namespace

int32_t text_lines_count(const char* text, int32_t length)
{
    return lines_count(text, length);
}
int32_t text_lines_count_wide(const char16_t* text, int32_t length)
{
    return lines_count(text, length);
}

// Byte text and aligned text both end up here, and this is where clipping, opaque fill and kerning
// become arguments for runs_out. False means either unusable arguments or a failed output call.
bool Canvas::text_out_wide(int32_t x, int32_t y, const char16_t* text, const Rect& clip, uint32_t flags,
    int32_t length, const int32_t* advances)
{
    if (os::is_null(m_hdc) || !text)
        return false;
    length = length_of(text, length);
    if (length <= 0)
        return false;
    unsigned options = 0;
    os::Rect device_clip {};
    if (!(flags & TEXT_NO_CLIP)) {
        // Only reversed edges are refused; a rectangle whose edges coincide passes.
        if (clip.right < clip.left || clip.bottom < clip.top)
            return false;
        device_clip = os_rect_of(clip);
        options |= os::ETO_CLIPPED;
    }
    if (flags & TEXT_OPAQUE)
        options |= os::ETO_OPAQUE;
    // Declared outside the block because advances may point into it until runs_out has returned.
    std::vector<int32_t> kerned;
    FontData* font = font_current_get();
    // Advances from the caller win over kerning, and without filled metrics the text goes out with
    // the context's own spacing.
    if ((flags & TEXT_KERNING) && !advances && font && font->metrics_filled) {
        kerned.resize(size_t(length));
        int32_t overhang = 0;
        font->advances_wide_get(text, length, kerned.data(), &overhang, m_hdc);
        advances = kerned.data();
        // The addition is done in 64 bits and saturated, so a position near the edge of the range
        // cannot wrap round.
        x = saturate(int64_t { x } + overhang);
    }
    return runs_out(m_hdc, x, y, options, options ? &device_clip : nullptr, text, length, advances);
}

// Computes kerning from the bytes with the font's byte method, then widens the text and hands over
// to text_out_wide.
bool Canvas::text_out(int32_t x, int32_t y, const char* text, const Rect& clip, uint32_t flags,
    int32_t length, const int32_t* advances)
{
    if (os::is_null(m_hdc) || !text)
        return false;
    length = length_of(text, length);
    // This must come before the buffers are sized, since a negative length cast to size_t would
    // ask for a huge allocation.
    if (length <= 0)
        return false;
    std::vector<int32_t> kerned;
    FontData* font = font_current_get();
    if ((flags & TEXT_KERNING) && !advances && font && font->metrics_filled) {
        kerned.resize(size_t(length));
        int32_t overhang = 0;
        font->advances_get(text, length, kerned.data(), &overhang);
        advances = kerned.data();
        x = saturate(int64_t { x } + overhang);
    }
    const std::u16string wide = widened(text, length);
    // The kerning flag is cleared because the advances and the overhang shift are already settled
    // here.
    return text_out_wide(x, y, wide.data(), clip, flags & ~TEXT_KERNING, length, advances);
}

namespace {

// The start of a text of the given size in the rectangle by the alignment flags.
Point aligned_origin(const Rect& rect, Size size, uint32_t flags, int32_t baseline_raise)
{
    // In a rectangle from 10 to 109, a text 50 wide starts at 34 when centred (69 / 2 = 34.5,
    // floored) and at 59 when right-aligned. If both flags are set, centring wins. Text wider than
    // the rectangle starts at the left edge, so its beginning stays visible.
    Point p { rect.left, rect.top };
    if (flags & TEXT_CENTER)
        p.x = std::max(
            rect.left, int32_t(std::floor((int64_t { rect.left } + rect.right - size.width) / 2.0)));
    else if (flags & TEXT_RIGHT)
        p.x = std::max(rect.left, saturate(int64_t { rect.right } - size.width));
    if (flags & TEXT_CENTER_VERTICAL) {
        // Dividing by 2.0 and flooring rounds down for negative coordinates as well, where integer
        // division would round toward zero. The raise is taken off before the limit to the top
        // edge, so it cannot lift the text out of the rectangle.
        p.y = int32_t(std::floor((int64_t { rect.top } + rect.bottom - size.height) / 2.0)) - baseline_raise;
        p.y = std::max(p.y, rect.top);
    }
    return p;
}

} // namespace

// Finds the starting point from the measured size and the flags, then draws with the same
// rectangle as the clip. Left and top alignment needs no size, so the text is not measured for it.
bool Canvas::text_draw(
    const Rect& rect, const char* text, uint32_t flags, int32_t length, const int32_t* advances)
{
    if (!text || rect.right < rect.left || rect.bottom < rect.top)
        return false;
    length = length_of(text, length);
    Size size;
    int32_t raise = 0;
    if (flags & (TEXT_CENTER_VERTICAL | TEXT_CENTER | TEXT_RIGHT)) {
        size = text_size_gdi_get(text, length);
        FontData* font = font_current_get();
        // A turned font runs along the other axis, so its measured width and height trade places
        // before alignment.
        if (font && font->spec.is_turned())
            std::swap(size.width, size.height);
        if ((flags & TEXT_BASELINE_CORRECTION) && font)
            raise = font->leading_third_get();
    }
    const Point p = aligned_origin(rect, size, flags, raise);
    return text_out(p.x, p.y, text, rect, flags, length, advances);
}

bool Canvas::text_draw_wide(
    const Rect& rect, const char16_t* text, uint32_t flags, int32_t length, const int32_t* advances)
{
    if (!text || rect.right < rect.left || rect.bottom < rect.top)
        return false;
    length = length_of(text, length);
    Size size;
    if (flags & (TEXT_CENTER_VERTICAL | TEXT_CENTER | TEXT_RIGHT)) {
        size = text_size_gdi_wide_get(text, length);
        FontData* font = font_current_get();
        if (font && font->spec.is_turned())
            std::swap(size.width, size.height);
    }
    // The raise is fixed at 0 in the wide form, so TEXT_BASELINE_CORRECTION does not move the text
    // here.
    const Point p = aligned_origin(rect, size, flags, 0);
    return text_out_wide(p.x, p.y, text, rect, flags, length, advances);
}

// Returns how many units to keep in front of an ellipsis, or the full length when the text fits
// uncut. The ellipsis itself is not counted in the result.
int32_t Canvas::text_ellipsis_length_wide(const char16_t* text, int32_t length, int32_t width)
{
    if (!text)
        return 0;
    length = length_of(text, length);
    if (text_size_gdi_wide_get(text, length).width <= width)
        return length;
    // This is negative when even the ellipsis is wider than the space; the search then ends at 0
    // and only the ellipsis remains.
    const int32_t room = width - text_size_gdi_wide_get(u"\u2026", 1).width;
    // Widths grow with the length, so the longest start that fits is found by halving.
    int32_t low = 0, high = length;
    while (low < high) {
        // The middle is rounded up so that low = middle makes progress. With low 3 and high 4,
        // rounding down would give 3 again and the loop would not end.
        const int32_t middle = (low + high + 1) / 2;
        if (text_size_gdi_wide_get(text, middle).width <= room)
            low = middle;
        else
            high = middle - 1;
    }
    // A cut after a high surrogate would leave half a character, so that half is dropped too.
    if (low > 0 && low < length && text[low - 1] >= 0xD800 && text[low - 1] <= 0xDBFF)
        --low;
    // Blanks before the cut go as well, so the ellipsis follows directly on the last kept word.
    while (low > 0 && text[low - 1] == u' ')
        --low;
    return low;
}

bool Canvas::text_draw_ellipsis_wide(const Rect& rect, const char16_t* text, uint32_t flags, int32_t length)
{
    if (!text || rect.right < rect.left || rect.bottom < rect.top)
        return false;
    length = length_of(text, length);
    // Both edges belong to the rectangle, hence the + 1: edges 10 and 109 give a width of 100.
    const int32_t kept = text_ellipsis_length_wide(text, length, rect.right - rect.left + 1);
    if (kept == length)
        return text_draw_wide(rect, text, flags, length, nullptr);
    std::u16string cut(text, size_t(kept));
    cut += u'\u2026';
    // Cut text starts at the left edge whatever horizontal alignment was asked for; vertical
    // centring is kept.
    return text_draw_wide(
        rect, cut.data(), flags & ~(TEXT_CENTER | TEXT_RIGHT), int32_t(cut.size()), nullptr);
}

namespace {

// Characters other than 'a' and 'b' mean left alignment; the text is centred vertically in each
// case.
uint32_t alignment_flags(char alignment)
{
    if (alignment == 'a')
        return TEXT_CENTER_VERTICAL | TEXT_CENTER;
    if (alignment == 'b')
        return TEXT_CENTER_VERTICAL | TEXT_RIGHT;
    return TEXT_CENTER_VERTICAL;
}

} // namespace

bool Canvas::text_draw_aligned(
    const Rect& rect, const char* text, char alignment, int32_t length, const int32_t* advances)
{
    return text_draw(rect, text, alignment_flags(alignment), length, advances);
}

bool Canvas::text_draw_aligned_wide(
    const Rect& rect, const char16_t* text, char alignment, int32_t length, const int32_t* advances)
{
    return text_draw_wide(rect, text, alignment_flags(alignment), length, advances);
}

// The empty rectangle is only a placeholder, since TEXT_NO_CLIP keeps it from being read.
bool Canvas::text_out_at(int32_t x, int32_t y, const char* text, int32_t length)
{
    return text_out(x, y, text, Rect(), TEXT_NO_CLIP | TEXT_KERNING, length, nullptr);
}

// Bypasses text_out, so this path adds no kerning and does not split long text into runs.
bool Canvas::text_out_plain(int32_t x, int32_t y, const char* text, int32_t length)
{
    return gdi::text_out(m_hdc, x, y, text, length);
}

bool Canvas::text_out_plain_wide(int32_t x, int32_t y, const char16_t* text, int32_t length)
{
    return gdi::text_out_wide(m_hdc, x, y, text, length);
}

namespace {

// Without filled metrics the height comes from measuring a sample letter on the canvas.
int32_t line_height_of(Canvas& canvas)
{
    FontData* font = canvas.font_current_get();
    if (font && font->metrics_filled)
        return font->height;
    return canvas.text_size_gdi_wide_get(u"X", 1).height;
}

// Shared by the byte and wide forms; draw receives each visible line with its own rectangle and
// the adjusted flags.
template <typename Char, typename Draw>
bool lines_draw(Canvas& canvas, const Rect& rect, const Char* text, uint32_t flags, int32_t length, Draw draw)
{
    if (os::is_null(canvas.hdc_get()) || !text)
        return false;
    length = length_of(text, length);
    const int32_t height = line_height_of(canvas);
    int64_t top = rect.top;
    if (flags & TEXT_CENTER_VERTICAL) {
        const int64_t block = int64_t { height } * lines_count(text, length);
        // With a rectangle from 0 to 99 and three lines of height 20, the block is 60 high and
        // starts at 19, so the lines stand at 19, 39 and 59. A block taller than the rectangle
        // starts at its top.
        top = std::max<int64_t>(rect.top, (int64_t { rect.top } + rect.bottom - block) / 2);
        // The flag must go, because each line's rectangle reaches down to the common bottom and
        // the line would be centred in it a second time.
        flags &= ~TEXT_CENTER_VERTICAL;
    }
    lines_walk(text, length, [&](int32_t start, int32_t n, int32_t line) {
        const int64_t y = top + int64_t { height } * line;
        // Skipped empty lines still take up their height, since y comes from the line index. A
        // line that starts inside the rectangle is drawn even if it does not fit fully; the clip
        // cuts it.
        if (y > rect.bottom || n <= 0)
            return;
        draw(Rect(rect.left, saturate(y), rect.right, rect.bottom), text + start, flags, n);
    });
    // True means the arguments were usable; failures of single lines are not reported.
    return true;
}

} // namespace

bool Canvas::text_lines_draw(const Rect& rect, const char* text, uint32_t flags, int32_t length)
{
    return lines_draw(*this, rect, text, flags, length,
        [&](const Rect& r, const char* t, uint32_t f, int32_t n) { text_draw(r, t, f, n, nullptr); });
}

bool Canvas::text_lines_draw_wide(const Rect& rect, const char16_t* text, uint32_t flags, int32_t length)
{
    return lines_draw(
        *this, rect, text, flags, length, [&](const Rect& r, const char16_t* t, uint32_t f, int32_t n) {
            text_draw_wide(r, t, f, n, nullptr);
        });
}

// Draws the caption from left to right with x as a pen position that both callbacks share and
// advance. The '&' markers are neither drawn nor given any width.
bool Canvas::text_out_accelerated(int32_t x, int32_t y, const char* text)
{
    if (os::is_null(m_hdc) || !text)
        return false;
    FontData* font = font_current_get();
    const int32_t height = line_height_of(*this);
    auto width_of = [&](const char* run, int32_t n) {
        return font && font->metrics_filled ? font->text_width_get(run, n) : text_size_gdi_get(run, n).width;
    };
    mnemonic_walk(
        text, cstr_length(text),
        [&](const char* run, int32_t n) {
            text_out_at(x, y, run, n);
            x = saturate(int64_t { x } + width_of(run, n));
        },
        [&](char c, char next) {
            text_out_plain(x, y, &c, 1);
            const int32_t w = width_of(&c, 1);
            // The underline is one pixel high: with x 20, y 10, height 16 and width 7 it covers
            // columns 20 to 26 in row 24. It takes the context's text colour, so it matches the
            // letter.
            if (w > 0)
                gdi::fill_rect_color(m_hdc, Rect(x, y + height - 2, x + w - 1, y + height - 2),
                    Color(os::text_color_get(m_hdc)));
            // The marked character and the text after it are drawn by separate calls, so the
            // kerning between them has to be added to the pen here.
            const int32_t kern = font && next ? font->kerning_get(uint8_t(c), uint8_t(next)) : 0;
            x = saturate(int64_t { x } + w + kern);
        });
    return true;
}

// Adds up widths by the same split as text_out_accelerated, in 64 bits and saturated at the end.
// It works from the current font's tables only, so without a font the result is 0.
int32_t Canvas::mnemonic_text_width_get(const String& text)
{
    const FontData* font = font_current_get();
    if (!font)
        return 0;
    int64_t total = 0;
    mnemonic_walk(
        text.data(), text.length(),
        [&](const char* run, int32_t n) { total += font->text_width_get(run, n); },
        [&](char c, char next) {
            total += font->widths[uint8_t(c)] + font->kerning_get(uint8_t(c), uint8_t(next));
        });
    return saturate(total);
}
