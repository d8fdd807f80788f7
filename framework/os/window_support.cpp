// Helpers of the window system: text at the system boundary (UTF-8 and UTF-16), class-name comparison,
// rectangle intersection.

#include "framework/os/window_system_internal.h"

#include <algorithm>

namespace os::detail {

// Compares text without regard to ASCII case, converts between UTF-16 and UTF-8, and intersects
// rectangles. The functions share no state and depend on no call order. Neither conversion reports
// an error: ill-formed input becomes U+FFFD, so such text does not survive a round trip. The
// comparison folds only A to Z, so accented letters must match exactly.
bool ascii_equal_nocase(std::u16string_view a, std::u16string_view b)
{
    if (a.size() != b.size())
        return false;
    for (std::size_t i = 0; i < a.size(); ++i) {
        char16_t x = a[i], y = b[i];
        if (x >= u'A' && x <= u'Z')
            x = char16_t(x - u'A' + u'a');
        if (y >= u'A' && y <= u'Z')
            y = char16_t(y - u'A' + u'a');
        if (x != y)
            return false;
    }
    return true;
}

std::string utf16_to_utf8(std::u16string_view text)
{
    std::string out;
    out.reserve(text.size());
    for (std::size_t i = 0; i < text.size(); ++i) {
        char32_t c = text[i];
        // The bounds test comes before the look at the next unit, so a high surrogate ending the
        // text counts as lone. D83D DE00 gives 10000 + F400 + 200 = 1F600 (hex).
        if (c >= 0xD800 && c <= 0xDBFF && i + 1 < text.size() && text[i + 1] >= 0xDC00 && text[i + 1] <= 0xDFFF) {
            c = 0x10000 + ((c - 0xD800) << 10) + (text[i + 1] - 0xDC00);
            ++i;
        } else if (c >= 0xD800 && c <= 0xDFFF) {
            c = 0xFFFD; // a lone surrogate cannot be written in UTF-8
        }
        if (c < 0x80) {
            out += char(c);
        } else if (c < 0x800) {
            out += char(0xC0 | (c >> 6));
            out += char(0x80 | (c & 0x3F));
        } else if (c < 0x10000) {
            out += char(0xE0 | (c >> 12));
            out += char(0x80 | ((c >> 6) & 0x3F));
            out += char(0x80 | (c & 0x3F));
        } else {
            out += char(0xF0 | (c >> 18));
            out += char(0x80 | ((c >> 12) & 0x3F));
            out += char(0x80 | ((c >> 6) & 0x3F));
            out += char(0x80 | (c & 0x3F));
        }
    }
    return out;
}

std::u16string utf8_to_utf16(std::string_view text)
{
    std::u16string out;
    out.reserve(text.size());
    std::size_t i = 0;
    while (i < text.size()) {
        unsigned char b = static_cast<unsigned char>(text[i]);
        char32_t c = 0xFFFD;
        std::size_t length = 1;
        if (b < 0x80) {
            // C0 and C1 could only start overlong forms, and F5 upwards would pass U+10FFFF.
            c = b;
        } else if (b >= 0xC2 && b < 0xF5) {
            std::size_t need = b < 0xE0 ? 2 : b < 0xF0 ? 3 : 4;
            if (i + need <= text.size()) {
                // Keeps the lead byte's payload: 5, 4 or 3 bits for lengths 2, 3 and 4.
                char32_t value = b & (0xFF >> (need + 1));
                bool good = true;
                for (std::size_t k = 1; k < need; ++k) {
                    unsigned char t = static_cast<unsigned char>(text[i + k]);
                    if ((t & 0xC0) != 0x80) {
                        good = false;
                        break;
                    }
                    value = (value << 6) | (t & 0x3F);
                }
                // Smallest value by sequence length, which rejects overlong forms: E0 80 80
                // decodes to 0, below 0x800.
                char32_t const minimum[] = { 0, 0, 0x80, 0x800, 0x10000 };
                if (good && value >= minimum[need] && value <= 0x10FFFF && !(value >= 0xD800 && value <= 0xDFFF)) {
                    c = value;
                    length = need;
                }
            }
        }
        if (c >= 0x10000) {
            out += char16_t(0xD800 + ((c - 0x10000) >> 10));
            out += char16_t(0xDC00 + ((c - 0x10000) & 0x3FF));
        } else {
            out += char16_t(c);
        }
        // A failed sequence advances one byte only, so the bytes after it are read afresh: E2 82
        // 41 gives U+FFFD, U+FFFD, A.
        i += length;
    }
    return out;
}

Rect rect_intersect(Rect const& a, Rect const& b)
{
    Rect r { std::max(a.left, b.left), std::max(a.top, b.top), std::min(a.right, b.right), std::min(a.bottom, b.bottom) };
    // Rectangles that lie apart give crossed edges here; callers get a default rectangle instead.
    if (r.is_empty())
        return {};
    return r;
}

} // namespace os::detail
