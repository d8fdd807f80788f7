/*
 * Creates fonts from font specs, and measures and draws single lines of UTF-16 text directly on a
 * device context. Measuring and drawing use whatever font the caller has selected there, and
 * narrow text must pass through wide_of first.
 */
#include "framework/drawing/platform_text_internal.h"

#include "framework/core/code_page.h"
#include "framework/os/drawing/font.h"
#include "framework/os/drawing/gdi.h"
#include "framework/os/drawing/gdi_constants.h"

#include <algorithm>
#include <cmath>

namespace platform_text {

os::FontHandle font_create(const FontSpec& spec, int32_t dpi)
{
    os::LogFont description;
    const double size = std::clamp(spec.size, FONT_SIZE_MIN, FONT_SIZE_MAX);
    // A negative height asks for the character height without the internal leading. 12 points at
    // 96 dpi give 16 pixels, so -16.
    description.height = -static_cast<int32_t>(std::lround(size * std::max(1, dpi) / 72.0));
    description.weight = (spec.flags & (FONT_BOLD | FONT_HEAVY)) != 0 ? os::FW_BOLD : os::FW_NORMAL;
    description.italic = (spec.flags & FONT_ITALIC) != 0;
    description.underline = (spec.flags & FONT_UNDERLINE) != 0;
    description.strike_out = (spec.flags & FONT_STRIKE_OUT) != 0;
    const std::u16string face = wide_of(spec.face);
    // The platform's face name holds 32 units with its terminator, so a longer name is cut to 31.
    std::copy_n(face.begin(), std::min<size_t>(face.size(), 31), description.face);
    return os::font_create(description);
}

std::u16string wide_of(const String& text)
{
    String wide;
    multibyte_to_wide(text.data(), text.length(), wide, 0);
    return std::u16string(wide.data_wide(), size_t(wide.length_wide()));
}

int32_t text_width(os::DeviceContextHandle dc, const std::u16string& text)
{
    os::Size extent;
    return !text.empty() && os::text_extent_get(dc, text.data(), int(text.size()), extent) ? extent.width : 0;
}

void line_draw(os::DeviceContextHandle dc, const Rect& rect, const std::u16string& text, int32_t flags,
               const int32_t* advances)
{
    if (text.empty() || !rect.is_valid())
        return;
    int32_t width = 0;
    if (advances != nullptr) {
        for (size_t i = 0; i < text.size(); ++i)
            width += advances[i];
    } else {
        width = text_width(dc, text);
    }
    int32_t x = rect.left;
    // The rectangle includes its right edge, hence the + 1: with right 99 and width 40 the text
    // starts at 60 and fills 60 to 99. Flag 0x10 wins when both are set.
    if ((flags & 0x10) != 0)
        x = rect.right + 1 - width;
    else if ((flags & 0x8) != 0)
        x = rect.left + (rect.width() - width) / 2;
    const os::Rect clip { rect.left, rect.top, rect.right + 1, rect.bottom + 1 };
    os::text_align_set(dc, os::TA_LEFT | os::TA_TOP);
    os::ext_text_out(dc, x, rect.top, os::ETO_CLIPPED, &clip, text.data(), int(text.size()), advances);
}

} // namespace platform_text
