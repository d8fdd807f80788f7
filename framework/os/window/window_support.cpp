// Helpers of the window system: text at the system boundary (UTF-8 and UTF-16), class-name comparison,
// rectangle intersection.

#include "framework/os/window/window_system_internal.h"

#include <algorithm>

namespace os::detail {

// Folds only A to Z, whatever the locale; any other letter, such as an accented one, must match
// exactly.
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

Rect rect_intersect(const Rect& a, const Rect& b)
{
    Rect r { std::max(a.left, b.left), std::max(a.top, b.top), std::min(a.right, b.right),
        std::min(a.bottom, b.bottom) };
    // Inputs that lie apart give crossed edges: 0..10 and 20..30 yield left 20, right 10. Callers
    // get a default rectangle instead.
    if (r.is_empty())
        return {};
    return r;
}

// The bounding box of both, so it also covers any gap between them.
Rect rect_union(const Rect& a, const Rect& b)
{
    // An empty input is left out, or its position would stretch the result: an empty one at 0 with
    // 50..60 would give 0..60.
    if (a.is_empty())
        return b;
    if (b.is_empty())
        return a;
    return { std::min(a.left, b.left), std::min(a.top, b.top), std::max(a.right, b.right),
        std::max(a.bottom, b.bottom) };
}

} // namespace os::detail
