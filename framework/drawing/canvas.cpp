#include "framework/drawing/canvas.h"

#include "framework/core/memory.h"
#include "framework/drawing/drawing_internal.h"
#include "framework/drawing/gdi_wrappers.h"
#include "framework/os/drawing/gdi.h"

#include <cmath>

using namespace drawing_internal;

namespace {

constexpr double POINTS_PER_INCH_INVERSE = 0.01388888888889;
constexpr double POINT_SCALE_MIN = 0.00001;

int32_t scale_pixels(double scale)
{
    return std::max(1, static_cast<int32_t>(std::clamp(std::ceil(scale), 1.0, 1.0e6)));
}

int32_t round_half_away(double v)
{
    v = std::clamp(v, double(INT32_MIN), double(INT32_MAX));
    return static_cast<int32_t>(v < 0 ? std::ceil(v - 0.5) : std::floor(v + 0.5));
}

} // namespace

Canvas::Canvas()
{
    reset();
}

Canvas::~Canvas()
{
    release();
    m_live_tag = 0;
}

void Canvas::reset()
{
    m_live_tag = LIVE_TAG;
    m_hdc = os::DeviceContextHandle {};
    m_dc_kind = DC_KIND_NOT_OWNED;
    m_font_quality = 3;
    m_scaling = m_window_dc = m_keep_fonts = false;
    m_scale_x = m_scale_y = 1.0;
    m_pixel_width = m_pixel_height = 1;
    m_point_scale = 1.0;
    m_page_width = m_page_height = 0;
    m_printable_rect = Rect(0, 0, 0, 0);
    m_font_tables.clear();
    m_font_stack.clear();
    m_font_tables.push_back(std::make_unique<FontTable>());
}

void Canvas::scale_set(Size viewport, Size window)
{
    if (viewport.width <= 0 || viewport.height <= 0)
        return;
    m_scale_x = double(window.width) / viewport.width;
    m_scale_y = double(window.height) / viewport.height;
    m_pixel_width = scale_pixels(m_scale_x);
    m_pixel_height = scale_pixels(m_scale_y);
}

void Canvas::point_scale_set(double scale)
{
    m_point_scale = std::max(scale, POINT_SCALE_MIN);
}

// ---- Attaching a context -----------------------------------------------------------------------------

void Canvas::page_read()
{
    m_page_width = gdi::page_width_get(m_hdc);
    m_page_height = gdi::page_height_get(m_hdc);
    const int32_t left = gdi::physical_offset_x_get(m_hdc), top = gdi::physical_offset_y_get(m_hdc);
    m_printable_rect = Rect(left, top, saturate(int64_t { left } + gdi::dc_width_get(m_hdc) - 1),
        saturate(int64_t { top } + gdi::dc_height_get(m_hdc) - 1));
}

void Canvas::hdc_set(os::DeviceContextHandle dc)
{
    if (dc == m_hdc)
        return;
    release();
    m_hdc = dc;
    m_window_dc = false;
    const double point_scale_before = m_point_scale;
    if (!os::is_null(dc)) {
        m_scaling = gdi::map_mode_get(dc) == os::MM_ANISOTROPIC;
        page_read();
        if (m_scaling) {
            scale_set(viewport_extent_get(), window_extent_get());
        } else {
            m_scale_x = m_scale_y = 1.0;
            m_pixel_width = m_pixel_height = 1;
        }
        point_scale_set(m_scale_y * gdi::dpi_y_get(dc) * POINTS_PER_INCH_INVERSE);
    } else {
        m_scaling = false;
        m_printable_rect = Rect(0, 0, 0, 0);
    }
    if (!m_keep_fonts)
        font_table_current().clear();
    else if (m_point_scale != point_scale_before)
        font_tables_clear(); // the kept fonts were made for another resolution
    origin_reapply();
}

void Canvas::hdc_adopt(os::DeviceContextHandle dc)
{
    hdc_set(dc);
    m_dc_kind = DC_KIND_CREATED;
}

bool Canvas::screen_dc_get()
{
    hdc_set(gdi::dc_get(os::WindowHandle {}));
    m_dc_kind = DC_KIND_SCREEN;
    return !os::is_null(m_hdc);
}

bool Canvas::screen_dc_refresh()
{
    if (m_dc_kind != DC_KIND_SCREEN)
        return false;
    release();
    return screen_dc_get();
}

bool Canvas::window_dc_get(os::WindowHandle window)
{
    if (os::is_null(window))
        return false;
    const os::DeviceContextHandle dc = gdi::dc_get(window);
    if (os::is_null(dc))
        return false;
    hdc_set(dc);
    m_dc_kind = DC_KIND_WINDOW;
    m_window_dc = false;
    return true;
}

bool Canvas::window_frame_dc_get(os::WindowHandle window, os::RegionHandle region)
{
    if (os::is_null(window))
        return false;
    const os::DeviceContextHandle dc = gdi::window_dc_get(window, region);
    if (os::is_null(dc))
        return false;
    hdc_set(dc);
    m_dc_kind = DC_KIND_WINDOW;
    m_window_dc = true;
    return true;
}

void Canvas::window_dc_release(os::WindowHandle window)
{
    if (!m_keep_fonts)
        font_tables_clear();
    gdi::dc_release(window, m_hdc);
    m_hdc = os::DeviceContextHandle {};
    m_dc_kind = DC_KIND_NOT_OWNED;
}

void Canvas::release()
{
    if (os::is_null(m_hdc))
        return;
    if (!m_keep_fonts)
        font_tables_clear();
    if (m_dc_kind == DC_KIND_CREATED)
        gdi::dc_delete(m_hdc);
    else if (m_dc_kind == DC_KIND_SCREEN)
        gdi::dc_release(os::WindowHandle {}, m_hdc);
    m_hdc = os::DeviceContextHandle {};
    m_dc_kind = DC_KIND_NOT_OWNED;
}

bool Canvas::dc_create_compatible(os::DeviceContextHandle reference)
{
    os::DeviceContextHandle dc = gdi::dc_create_compatible(reference);
    if (os::is_null(dc)) {
        // Out of contexts: let the caches give memory back, then try once more if this canvas survived.
        memory_release_all();
        if (!is_valid())
            return false;
        dc = gdi::dc_create_compatible(reference);
        if (os::is_null(dc))
            return false;
    }
    hdc_adopt(dc);
    return true;
}

bool Canvas::dc_create_screen_compatible()
{
    return dc_create_compatible(screen_canvas_get().hdc_get());
}

os::BitmapHandle Canvas::bitmap_compatible_create(os::DeviceContextHandle reference, Size size)
{
    const os::BitmapHandle bitmap = gdi::compatible_bitmap_create(reference, size);
    if (os::is_null(bitmap) || os::is_null(m_hdc))
        return bitmap;
    gdi::gdi_delete(gdi::object_select(m_hdc, os::object_of(bitmap)));
    m_page_width = size.width;
    m_page_height = size.height;
    return bitmap;
}

os::BitmapHandle Canvas::dib_canvas_create(Size size, int32_t bits_per_pixel, const void* initial_bits)
{
    const os::BitmapHandle bitmap
        = gdi::dib_section_create(size.width, size.height, bits_per_pixel, initial_bits);
    if (os::is_null(bitmap))
        return bitmap;
    if (!dc_create_screen_compatible()) {
        gdi::gdi_delete(os::object_of(bitmap));
        return os::BitmapHandle {};
    }
    gdi::gdi_delete(gdi::object_select(m_hdc, os::object_of(bitmap)));
    page_read();
    return bitmap;
}

// ---- Save stacks -------------------------------------------------------------------------------------

void Canvas::object_select(os::ObjectHandle object)
{
    // Without a context the push still happens, so that the pairs stay balanced.
    m_pen_stack.add(os::is_null(m_hdc) ? os::ObjectHandle {} : os::object_select(m_hdc, object));
}

void Canvas::object_restore()
{
    if (m_pen_stack.count() == 0)
        return;
    const os::ObjectHandle previous = *m_pen_stack.last();
    m_pen_stack.remove_last();
    if (!os::is_null(m_hdc) && !os::is_null(previous))
        os::object_select(m_hdc, previous);
}

void Canvas::brush_select(os::BrushHandle brush)
{
    os::BrushHandle previous {};
    if (!os::is_null(m_hdc))
        previous = os::BrushHandle(os::handle_value(os::object_select(m_hdc, os::object_of(brush))));
    m_brush_stack.add(previous);
}

void Canvas::brush_restore()
{
    if (m_brush_stack.count() == 0)
        return;
    const os::BrushHandle previous = *m_brush_stack.last();
    m_brush_stack.remove_last();
    if (!os::is_null(m_hdc) && !os::is_null(previous))
        os::object_select(m_hdc, os::object_of(previous));
}

void Canvas::font_table_push(std::unique_ptr<FontTable> table)
{
    m_font_tables.push_back(table ? std::move(table) : std::make_unique<FontTable>());
}

std::unique_ptr<FontTable> Canvas::font_table_detach()
{
    if (m_font_tables.size() <= 1)
        return nullptr;
    std::unique_ptr<FontTable> top = std::move(m_font_tables.back());
    m_font_tables.pop_back();
    return top;
}

void Canvas::font_tables_swap(Canvas& other)
{
    m_font_tables.swap(other.m_font_tables);
}

void Canvas::font_table_pop()
{
    if (m_font_tables.size() > 1)
        m_font_tables.pop_back();
}

void Canvas::font_tables_clear()
{
    for (auto& table : m_font_tables)
        table->clear();
}

// ---- Mapping -----------------------------------------------------------------------------------------

Size Canvas::window_extent_get() const
{
    if (!m_scaling || os::is_null(m_hdc))
        return Size {};
    const os::Size s = os::window_extent_get(m_hdc);
    return Size { s.width, s.height };
}

Size Canvas::viewport_extent_get() const
{
    if (!m_scaling || os::is_null(m_hdc))
        return Size {};
    const os::Size s = os::viewport_extent_get(m_hdc);
    return Size { s.width, s.height };
}

void Canvas::mapping_push()
{
    MappingMode saved;
    saved.mode = gdi::map_mode_get(m_hdc);
    if (saved.mode == os::MM_ANISOTROPIC && !os::is_null(m_hdc)) {
        const os::Size w = os::window_extent_get(m_hdc), v = os::viewport_extent_get(m_hdc);
        saved.window_extent = Size { w.width, w.height };
        saved.viewport_extent = Size { v.width, v.height };
    }
    saved.point_scale = m_point_scale;
    m_mapping_stack.add(saved);
    font_table_push();
}

void Canvas::mapping_pop()
{
    if (m_mapping_stack.count() == 0)
        return;
    const MappingMode saved = *m_mapping_stack.last();
    if (saved.mode == os::MM_ANISOTROPIC) {
        mapping_anisotropic_set();
        extents_set(saved.viewport_extent, saved.window_extent);
    } else {
        mapping_text_set();
    }
    point_scale_set(saved.point_scale);
    font_table_pop();
    m_mapping_stack.remove_last();
}

void Canvas::mapping_text_set()
{
    gdi::map_mode_set(m_hdc, os::MM_TEXT);
    m_scaling = false;
    // The screen canvas itself is under MM_TEXT: its point scale is its own.
    m_point_scale = this == &screen_canvas_get() ? m_point_scale : screen_canvas_get().point_scale_get();
    m_scale_x = m_scale_y = 1.0;
    m_pixel_width = m_pixel_height = 1;
}

void Canvas::mapping_push_text()
{
    mapping_push();
    mapping_text_set();
}

void Canvas::mapping_anisotropic_set()
{
    gdi::map_mode_set(m_hdc, os::MM_ANISOTROPIC);
    m_scaling = true;
}

void Canvas::extents_set(Size viewport, Size window)
{
    if (!m_scaling)
        return;
    if (!os::is_null(m_hdc)) {
        os::window_extent_set(m_hdc, os::Size { window.width, window.height });
        os::viewport_extent_set(m_hdc, os::Size { viewport.width, viewport.height });
    }
    scale_set(viewport, window);
}

void Canvas::mapping_twips_set()
{
    mapping_anisotropic_set();
    extents_set(gdi::dpi_get(m_hdc), Size { 1440, 1440 });
    point_scale_set(20);
}

void Canvas::mapping_units_set(Size units_per_inch)
{
    mapping_anisotropic_set();
    extents_set(gdi::dpi_get(m_hdc), units_per_inch);
    point_scale_set(units_per_inch.height * POINTS_PER_INCH_INVERSE);
}

void Canvas::mapping_copy(const Canvas& other)
{
    if (other.m_scaling) {
        mapping_anisotropic_set();
        extents_set(other.viewport_extent_get(), other.window_extent_get());
        point_scale_set(other.m_point_scale);
    } else if (m_scaling) {
        mapping_text_set();
    }
}

void Canvas::scales_get(double* scale_x, double* scale_y) const
{
    if (scale_x)
        *scale_x = m_scale_x;
    if (scale_y)
        *scale_y = m_scale_y;
}

double Canvas::dpi_x_scaled_get() const
{
    return gdi::dpi_x_get(m_hdc) * m_scale_x;
}

double Canvas::dpi_y_scaled_get() const
{
    return gdi::dpi_y_get(m_hdc) * m_scale_y;
}

int32_t Canvas::logical_to_device_x(int32_t x) const
{
    return m_scaling ? round_half_away(x / m_scale_x) : x;
}

int32_t Canvas::logical_to_device_y(int32_t y) const
{
    return m_scaling ? round_half_away(y / m_scale_y) : y;
}

Point Canvas::window_origin_get() const
{
    if (os::is_null(m_hdc))
        return Point {};
    const os::Point origin = os::window_origin_get(m_hdc);
    return Point { logical_to_device_x(origin.x), logical_to_device_y(origin.y) };
}

Point Canvas::window_origin_set(Point origin)
{
    if (os::is_null(m_hdc))
        return Point {};
    os::Point previous {};
    if (!os::window_origin_set(m_hdc, os::Point { origin.x, origin.y }, &previous))
        return Point {};
    return Point { previous.x, previous.y };
}

Point Canvas::window_origin_device_get() const
{
    if (os::is_null(m_hdc))
        return Point {};
    const os::Point origin = os::window_origin_get(m_hdc);
    return Point { origin.x, origin.y };
}

Point Canvas::origin_push(Point origin)
{
    const Point previous = window_origin_set(origin);
    m_origin_stack.add(previous);
    return previous;
}

void Canvas::origin_save()
{
    m_origin_stack.add(window_origin_device_get());
}

Point Canvas::origin_push_scaled(Point origin)
{
    return scale_point_unapply(*this, origin_push(scale_point_apply(*this, origin)));
}

Point Canvas::origin_pop()
{
    if (m_origin_stack.count() == 0)
        return window_origin_device_get();
    const Point saved = *m_origin_stack.last();
    m_origin_stack.remove_last();
    window_origin_set(saved);
    return saved;
}

Point scale_point_apply(const Canvas& canvas, Point point)
{
    if (!canvas.scaling_get())
        return point;
    return Point { round_half_away(point.x * canvas.scale_x_get()),
        round_half_away(point.y * canvas.scale_y_get()) };
}

Point scale_point_unapply(const Canvas& canvas, Point point)
{
    if (!canvas.scaling_get() || canvas.scale_x_get() == 0 || canvas.scale_y_get() == 0)
        return point;
    return Point { round_half_away(point.x / canvas.scale_x_get()),
        round_half_away(point.y / canvas.scale_y_get()) };
}

// ---- Clipping ----------------------------------------------------------------------------------------

bool Canvas::clip_rect_intersect(const Rect& rect)
{
    if (os::is_null(m_hdc))
        return false;
    // The inclusive right and bottom edges stay inside: one device pixel further.
    const int32_t e = m_scaling ? m_pixel_width : 1, f = m_scaling ? m_pixel_height : 1;
    return os::clip_rect_intersect(m_hdc, rect.left, rect.top, saturate(int64_t { rect.right } + e),
               saturate(int64_t { rect.bottom } + f))
        != os::REGION_ERROR;
}

bool Canvas::clip_rect_exclude(const Rect& rect)
{
    if (os::is_null(m_hdc))
        return false;
    const int32_t e = m_scaling ? m_pixel_width : 1, f = m_scaling ? m_pixel_height : 1;
    return os::clip_rect_exclude(m_hdc, rect.left, rect.top, saturate(int64_t { rect.right } + e),
               saturate(int64_t { rect.bottom } + f))
        != os::REGION_ERROR;
}

bool Canvas::clip_region_and(os::RegionHandle region)
{
    return !os::is_null(m_hdc) && gdi::clip_region_intersect(m_hdc, region);
}

bool Canvas::clip_region_intersect(os::RegionHandle region)
{
    if (os::is_null(m_hdc) || os::is_null(region))
        return false;
    const Point origin = window_origin_get();
    if (origin.x == 0 && origin.y == 0)
        return clip_region_and(region);
    const os::RegionHandle copy = os::region_rect_create(0, 0, 0, 0);
    bool ok = os::region_combine(copy, region, os::RegionHandle {}, os::RGN_COPY) != os::REGION_ERROR
        && gdi::region_offset(copy, Point { -origin.x, -origin.y }) && clip_region_and(copy);
    gdi::gdi_delete(os::object_of(copy));
    return ok;
}

bool Canvas::clip_set(os::RegionHandle region)
{
    return !os::is_null(m_hdc) && gdi::clip_region_select(m_hdc, region);
}

bool Canvas::clip_box_get(Rect& out) const
{
    return gdi::clip_box_get(m_hdc, out);
}

bool Canvas::rect_invisible(const Rect& rect) const
{
    if (os::is_null(m_hdc) || rect.right < rect.left || rect.bottom < rect.top)
        return true;
    return !os::rect_visible(m_hdc, os_rect_of(rect));
}

bool Canvas::clip_push()
{
    if (os::is_null(m_hdc))
        return false;
    m_clip_stack.add(gdi::clip_region_get(m_hdc));
    return true;
}

bool Canvas::clip_pop()
{
    if (m_clip_stack.count() == 0)
        return false;
    const os::RegionHandle saved = *m_clip_stack.last();
    m_clip_stack.remove_last();
    const bool ok = clip_set(saved);
    gdi::gdi_delete(os::object_of(saved));
    return ok;
}

bool Canvas::clip_push_rect(const Rect& rect)
{
    return clip_push() && clip_rect_intersect(rect);
}

bool Canvas::clip_push_region(os::RegionHandle region)
{
    return clip_push() && clip_region_intersect(region);
}

bool Canvas::clip_push_region_raw(os::RegionHandle region)
{
    return clip_push() && clip_region_and(region);
}

bool Canvas::clip_push_clear()
{
    return clip_push() && clip_clear();
}

// ---- Paths -------------------------------------------------------------------------------------------

bool Canvas::path_begin()
{
    return !os::is_null(m_hdc) && os::path_begin(m_hdc);
}
bool Canvas::path_end()
{
    return !os::is_null(m_hdc) && os::path_end(m_hdc);
}
bool Canvas::path_stroke_fill()
{
    return !os::is_null(m_hdc) && os::path_stroke_fill(m_hdc);
}

// ---- Printer canvas ----------------------------------------------------------------------------------

void PrinterCanvas::origin_reapply()
{
    if (!os::is_null(hdc_get()))
        os::window_origin_set(hdc_get(), os::Point { printable_rect_get().left, printable_rect_get().top });
}

// ---- Bitmap canvas -----------------------------------------------------------------------------------

void BitmapCanvas::free()
{
    release();
    gdi::gdi_delete(os::object_of(m_bitmap));
    m_bitmap = os::BitmapHandle {};
}

// ---- The screen canvas -------------------------------------------------------------------------------

Canvas& screen_canvas_get()
{
    static Canvas* screen = [] {
        auto* canvas = new Canvas(); // lives for the whole process
        canvas->screen_dc_get();
        return canvas;
    }();
    return *screen;
}

void screen_canvas_refresh()
{
    Canvas& screen = screen_canvas_get();
    screen.release();
    screen.screen_dc_get();
}
