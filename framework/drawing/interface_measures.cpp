/*
 * Works out pixel sizes for captions, menu bars and gaps from the control font size and the
 * framework settings, fills bitmap headers, and chooses where a popup goes beside its anchor. The
 * caption and menu bar heights are held in two globals that start at 8, so frame_heights_compute
 * has to run at the start and again after a change of font size or height setting. The gap sizes
 * are worked out at each call, from the screen's resolution or a canvas's own point scale.
 */
#include "framework/drawing/interface_measures.h"

#include "framework/drawing/canvas.h"
#include "framework/drawing/drawing_internal.h"
#include "framework/drawing/gdi_wrappers.h"
#include "framework/drawing/interface_scaling.h"
#include "framework/drawing/interface_settings.h"
#include "framework/os/drawing/gdi.h"

#include <algorithm>
#include <cmath>

using drawing_internal::saturate;

namespace {

constexpr double INVERSE_72 = 0.01388888888889;

int32_t g_caption_height = 8;
int32_t g_menubar_height = 8;

// The clamp comes first because converting a double outside the int32_t range is undefined; the
// cast then drops the fraction, so 23.9 gives 23.
int32_t to_int(double v)
{
    return static_cast<int32_t>(std::clamp(v, -2.0e9, 2.0e9));
}

// Rounds up, so a part of a pixel counts as a whole one: a 16-pixel font with a gap factor setting
// of 0.25 gives 16 x 0.3 = 4.8, hence 5.
int32_t gap_square(double control_font_pixels)
{
    return std::max(1, to_int(std::ceil(control_font_pixels * gap_factor_scaled())));
}

struct Candidate {
    Rect rect;
    int64_t room = 0;
};

} // namespace

// ---- Measures ------------------------------------------------------------------------------------

void frame_heights_compute()
{
    // The control font size in pixels. At 16 and with both settings at 50, the caption gets 83 x
    // 16 x 0.0175 = 23.24, cut to 23, and the menu bar 83 x 16 x 0.016 = 21.248, cut to 21.
    const double d = screen_canvas_get().point_scale_get() * control_font_size_get();
    g_caption_height
        = std::max(8, to_int((interface_setting_number_get(SETTING_CAPTION_HEIGHT) + 33) * d * 0.0175));
    g_menubar_height
        = std::max(8, to_int((interface_setting_number_get(SETTING_MENUBAR_HEIGHT) + 33) * d * 0.016));
}

int32_t frame_caption_height_get()
{
    return g_caption_height;
}
int32_t frame_menubar_height_get()
{
    return g_menubar_height;
}

int32_t screen_gap_square_pixels_get()
{
    return gap_square(Canvas::points_to_screen_pixels(control_font_size_get()));
}

double Canvas::points_to_pixels(double points) const
{
    return m_point_scale * points;
}

double Canvas::pixels_to_points(double pixels) const
{
    return pixels / m_point_scale;
}

double Canvas::points_to_screen_pixels(double points)
{
    return gdi::dpi_y_get(screen_canvas_get().hdc_get()) * INVERSE_72 * points;
}

int32_t Canvas::gap_square_pixels_get() const
{
    return gap_square(points_to_pixels(control_font_size_get()));
}

Size Canvas::gap_size_get() const
{
    const int32_t side = gap_square_pixels_get();
    return Size { side, side };
}

int32_t Canvas::small_gap_get() const
{
    return em_pixels_get(0.16, this);
}

// ---- Small canvas operations -------------------------------------------------------------------------

int32_t Canvas::color_depth_get() const
{
    return gdi::bits_per_pixel_get(m_hdc);
}

void Canvas::stretch_mode_set(bool fast)
{
    gdi::stretch_mode_set(m_hdc, fast);
}

Color Canvas::text_color_get() const
{
    return os::is_null(m_hdc) ? Color(0u) : Color(os::text_color_get(m_hdc));
}

Color Canvas::text_color_set(Color color)
{
    return os::is_null(m_hdc) ? Color(0u) : Color(os::text_color_set(m_hdc, color.value()));
}

uint32_t DibSectionInfo::set(int32_t w, int32_t h, int32_t bits)
{
    *this = DibSectionInfo {};
    if (w < 1 || h < 1 || bits < 1 || bits > 32)
        return 0;
    // Rows are padded to whole 32-bit units: 10 pixels at 24 bits are 240 bits, which take 8 units
    // or 32 bytes.
    const int64_t stride = ((int64_t { w } * bits + 31) / 32) * 4;
    const int64_t size = stride * h;
    if (size > UINT32_MAX)
        return 0;
    width = w;
    height = -h;
    bit_count = static_cast<uint16_t>(bits);
    image_size = static_cast<uint32_t>(size);
    if (bits == 16) {
        compression = os::BI_BITFIELDS;
        masks[0] = 0x7C00;
        masks[1] = 0x03E0;
        masks[2] = 0x001F;
        colors_used = 1;
    } else {
        compression = os::BI_RGB;
    }
    return image_size;
}

// ---- Popups ----------------------------------------------------------------------------------------

Rect popup_rect_place(const Rect& bounds, const Rect& anchor, Size size, uint32_t flags)
{
    // Computed in 64 bits: a huge size or an anchor at the edge of the coordinate range cannot overflow.
    const int64_t w = std::max(size.width, 1), h = std::max(size.height, 1);
    const auto make = [](int64_t left, int64_t top, int64_t width, int64_t height) {
        // Kept whole inside the coordinate range, so that it keeps its size.
        left = std::clamp<int64_t>(left, INT32_MIN, INT32_MAX - width + 1);
        top = std::clamp<int64_t>(top, INT32_MIN, INT32_MAX - height + 1);
        return Rect(saturate(left), saturate(top), saturate(left + width - 1), saturate(top + height - 1));
    };
    Candidate first, second;
    if (flags & POPUP_BESIDE) {
        first.rect = make(int64_t { anchor.right } + 1, anchor.top, w, h);
        // Edges are inclusive, so the popup's right edge is anchor.right + w. A room of 0 is an
        // exact fit, and a negative room tells how many pixels stick out.
        first.room = int64_t { bounds.right } - (int64_t { anchor.right } + w);
        second.rect = make(int64_t { anchor.left } - w, anchor.top, w, h); // right edge at anchor.left - 1
        second.room = int64_t { anchor.left } - w - bounds.left;
    } else {
        // For an anchor from 100 to 199 and a width of 60, centring gives a left of 120 and right
        // alignment 140. POPUP_CENTER wins when both flags are set.
        int64_t left = anchor.left;
        if (flags & POPUP_CENTER)
            left = anchor.left + (int64_t { anchor.right } - anchor.left + 1 - w) / 2;
        else if (flags & POPUP_ALIGN_RIGHT)
            left = int64_t { anchor.right } - w + 1;
        first.rect = make(left, int64_t { anchor.bottom } + 1, w, h);
        first.room = int64_t { bounds.bottom } - (int64_t { anchor.bottom } + h);
        second.rect = make(left, int64_t { anchor.top } - h, w, h); // bottom edge at anchor.top - 1
        second.room = int64_t { anchor.top } - h - bounds.top;
    }
    if (flags & POPUP_PREFER_ABOVE)
        std::swap(first, second);
    // The preferred side loses only when the popup does not fit there and the other side has more
    // room; a tie stays with the preferred side. With rooms of -100 and 680 the second is taken.
    const bool take_first = first.room >= 0 || (second.room < 0 && first.room >= second.room);
    Rect result = take_first ? first.rect : second.rect;
    // Clipping gives up size where the popup sticks out of the bounds, so it has to come before
    // fit_inside, which then receives the reduced rectangle.
    if (flags & POPUP_CLIP_HORIZONTAL) {
        result.left = std::max(result.left, bounds.left);
        result.right = std::min(result.right, bounds.right);
    }
    if (flags & POPUP_CLIP_VERTICAL) {
        result.top = std::max(result.top, bounds.top);
        result.bottom = std::min(result.bottom, bounds.bottom);
    }
    result.fit_inside(bounds);
    return result;
}
