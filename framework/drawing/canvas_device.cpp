// The canvas's device: handing the context over, the device's resolution and background, copying and
// capturing pixels, and the cross of a crossed-out box.

#include "framework/drawing/canvas.h"
#include "framework/drawing/dd_bitmap.h"
#include "framework/drawing/dib_bitmap.h"
#include "framework/drawing/drawing_internal.h"
#include "framework/drawing/gdi_wrappers.h"
#include "framework/drawing/pen.h"
#include "framework/os/drawing/gdi.h"

#include <algorithm>

namespace {

// The inset of a cross of automatic width, a fraction of the rectangle's size on each side.
constexpr double CROSS_INSET = 0.08;

} // namespace

// Leaves the canvas with a null handle, so methods that test m_hdc, such as font_push and
// rect_capture, do nothing until a context is bound again.
os::DeviceContextHandle Canvas::dc_detach()
{
    const os::DeviceContextHandle dc = m_hdc;
    m_hdc = os::DeviceContextHandle {};
    // Whoever takes the context over gives it back; a later binding must not delete it here.
    m_dc_kind = DC_KIND_NOT_OWNED;
    return dc;
}

Size Canvas::dpi_get() const
{
    return gdi::dpi_get(m_hdc);
}

int32_t Canvas::dpi_x_get() const
{
    return gdi::dpi_x_get(m_hdc);
}

int32_t Canvas::dpi_y_get() const
{
    return gdi::dpi_y_get(m_hdc);
}

// Without a context the answer is false, the same as for an opaque background.
bool Canvas::background_transparent_get() const
{
    return !os::is_null(m_hdc) && gdi::bk_transparent_get(m_hdc);
}

bool Canvas::background_transparent_set(bool transparent)
{
    return gdi::bk_transparent_set(m_hdc, transparent);
}

void Canvas::background_color_apply(Color color)
{
    gdi::bk_color_set(m_hdc, color);
}

// A colour of none only switches the background mode and leaves the context's background colour as
// it was. Any other colour must also make the mode opaque, since GDI does not fill behind text
// while the mode is transparent.
void Canvas::background_color_set(Color color)
{
    if (color.is_none()) {
        background_transparent_set(true);
        return;
    }
    background_transparent_set(false);
    background_color_apply(color);
}

bool Canvas::blit_from(const Canvas& source, Point source_point, Size size, Point destination, uint32_t rop)
{
    return gdi::bit_blt(m_hdc, destination, size, source.hdc_get(), source_point, rop);
}

bool DDBitmap::canvas_copy(const Canvas& canvas, const Rect& rect)
{
    // The rectangle's right and bottom edges are inclusive, hence the + 1: left 10 and right 19
    // give a width of 10. The subtraction runs in 64 bits so that far-apart edges cannot overflow
    // before saturate brings the result back to 32.
    const Size size { drawing_internal::saturate(int64_t { rect.right } - rect.left + 1),
        drawing_internal::saturate(int64_t { rect.bottom } - rect.top + 1) };
    if (!create_dib_section(size, canvas.color_depth_get()))
        return false;
    gdi::bit_blt(
        hdc_get(), Point { 0, 0 }, size, canvas.hdc_get(), Point { rect.left, rect.top }, os::SRCCOPY);
    return true;
}

bool Canvas::rect_capture(DibBitmap& out, const Rect& rect)
{
    // Only an inverted rectangle is refused; with inclusive edges, left equal to right is still
    // one pixel wide.
    if (os::is_null(m_hdc) || rect.right < rect.left || rect.bottom < rect.top)
        return false;
    DDBitmap copy;
    return copy.canvas_copy(*this, rect) && out.hbitmap_load(copy.bitmap_get(), copy.hdc_get(), 24);
}

void Canvas::move_to(Point point)
{
    gdi::move_to(m_hdc, point);
}

void Canvas::cross_draw(const Rect& rect)
{
    if (rect.right < rect.left || rect.bottom < rect.top)
        return;
    gdi::cross_draw(m_hdc, rect);
}

void Canvas::cross_draw_coloured(const Rect& rect, Color color, int32_t width)
{
    Rect r = rect;
    // The inset comes first, so the automatic thickness follows the reduced rectangle: a quarter
    // of its shorter side, rounded up and at least 1. A shorter side of 10 gives (10 + 3) / 4 = 3.
    // A width passed explicitly skips both steps and the cross reaches the full rectangle.
    if (width == CROSS_WIDTH_AUTOMATIC) {
        r.inset_fraction(CROSS_INSET);
        width = std::max(1, (std::min(r.width(), r.height()) + 3) / 4);
    }
    Pen pen;
    pen.geometric_create(color, width);
    if (pen.is_empty())
        return;
    // The pen is local to this call, so it has to be out of the context again before the function
    // returns.
    object_select(os::object_of(pen.handle_get()));
    cross_draw(r);
    object_restore();
}

os::ObjectHandle dc_object_select(Canvas& canvas, os::ObjectHandle object)
{
    // A null result means nothing was selected, so there is no earlier object to put back.
    if (os::is_null(object) || os::is_null(canvas.hdc_get()))
        return os::ObjectHandle {};
    return gdi::object_select(canvas.hdc_get(), object);
}
