// Helpers of the window system: text at the system boundary (UTF-8 and UTF-16), class-name comparison,
// and the lists of non-overlapping rectangles that hold invalid areas.

#include "framework/os/window_system_internal.h"

#include <algorithm>

namespace os::detail {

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
            c = b;
        } else if (b >= 0xC2 && b < 0xF5) {
            std::size_t need = b < 0xE0 ? 2 : b < 0xF0 ? 3 : 4;
            if (i + need <= text.size()) {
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
        i += length;
    }
    return out;
}

Rect rect_intersect(Rect const& a, Rect const& b)
{
    Rect r { std::max(a.left, b.left), std::max(a.top, b.top), std::min(a.right, b.right), std::min(a.bottom, b.bottom) };
    if (r.is_empty())
        return {};
    return r;
}

Rect rect_bounds(std::vector<Rect> const& list)
{
    if (list.empty())
        return {};
    Rect r = list.front();
    for (Rect const& x : list) {
        r.left = std::min(r.left, x.left);
        r.top = std::min(r.top, x.top);
        r.right = std::max(r.right, x.right);
        r.bottom = std::max(r.bottom, x.bottom);
    }
    return r;
}

namespace {

// The parts of `from` outside `cut`, as up to four rectangles.
void rect_cut(Rect const& from, Rect const& cut, std::vector<Rect>& out)
{
    Rect i = rect_intersect(from, cut);
    if (i.is_empty()) {
        out.push_back(from);
        return;
    }
    if (from.top < i.top)
        out.push_back({ from.left, from.top, from.right, i.top });
    if (i.bottom < from.bottom)
        out.push_back({ from.left, i.bottom, from.right, from.bottom });
    if (from.left < i.left)
        out.push_back({ from.left, i.top, i.left, i.bottom });
    if (i.right < from.right)
        out.push_back({ i.right, i.top, from.right, i.bottom });
}

constexpr std::size_t INVALID_RECTS_MAX = 64;

} // namespace

void rect_list_add(std::vector<Rect>& list, Rect const& rect)
{
    if (rect.is_empty())
        return;
    // Keep the list free of overlaps: add only the parts of the new rectangle not yet covered.
    std::vector<Rect> pieces { rect };
    for (Rect const& have : list) {
        std::vector<Rect> next;
        for (Rect const& piece : pieces)
            rect_cut(piece, have, next);
        pieces.swap(next);
        if (pieces.empty())
            return;
    }
    list.insert(list.end(), pieces.begin(), pieces.end());
    if (list.size() > INVALID_RECTS_MAX) {
        Rect bounds = rect_bounds(list);
        list.assign(1, bounds);
    }
}

void rect_list_subtract(std::vector<Rect>& list, Rect const& rect)
{
    std::vector<Rect> next;
    for (Rect const& have : list)
        rect_cut(have, rect, next);
    list.swap(next);
}

} // namespace os::detail
