#pragma once
// The flat layer over the platform layer's device contexts, bitmaps, brushes, clipping, regions, text
// output and device capabilities that the canvas and the bitmap classes use for the simple things.
//
// Every function accepts a missing handle and answers a neutral value instead of calling the platform
// layer; rectangles are the framework's inclusive `Rect`s (an inverted one, right < left or
// bottom < top, draws nothing and the call returns false) unless a function says it takes the
// exclusive form. Nothing is raised; failures are false, none or 0.

#include "framework/core/geometry.h"
#include "framework/drawing/color.h"
#include "framework/os/drawing/gdi_handles.h"

#include <cstdint>

namespace gdi {

using os::BrushHandle;
using os::DeviceContextHandle;
using os::ObjectHandle;
using os::RegionHandle;
using os::WindowHandle;

// ---- Bitmaps and objects -------------------------------------------------------------------------

// A device-independent bitmap of 16, 24 or 32 bits per pixel, bottom-up for a positive height; when
// `pixels` is given, the image's bytes (rows padded to 4 bytes) are copied into it.
os::BitmapHandle dib_section_create(int32_t width, int32_t height, int32_t bits, const void* pixels);
os::BitmapHandle bitmap_copy_dib(os::BitmapHandle bitmap);
// None without a device context or for a side above 32768 or below 1.
os::BitmapHandle compatible_bitmap_create(DeviceContextHandle dc, Size size);
// Width and height, and the bits per pixel through `bits` when asked; 0 x 0 (and 0 bits) on failure.
Size bitmap_size_get(os::BitmapHandle bitmap, int32_t* bits = nullptr);
void gdi_delete(ObjectHandle object);
BrushHandle solid_brush_create(Color color);
ObjectHandle object_select(DeviceContextHandle dc, ObjectHandle object);
// Selects the object and deletes the one it displaced; true when one was displaced.
bool dc_object_replace(DeviceContextHandle dc, ObjectHandle object);
DeviceContextHandle dc_create_compatible(DeviceContextHandle dc);
bool dc_delete(DeviceContextHandle dc);

// A bitmap that may or may not be owned by its holder (the raw handle is os::BitmapHandle).
class BitmapHandle {
public:
    BitmapHandle() = default;
    BitmapHandle(os::BitmapHandle bitmap, bool is_owned)
        : handle(bitmap)
        , owned(is_owned)
    {
    }
    ~BitmapHandle() { release(); }
    BitmapHandle(const BitmapHandle&) = delete;
    BitmapHandle& operator=(const BitmapHandle&) = delete;

    // Deletes the bitmap when owned; afterwards the holder is empty and owned.
    void release();

    os::BitmapHandle handle {};
    bool owned = true;
};

// Window contexts: the context of a window's client area; with `frame` the whole window, limited to
// `region` when one is given. A null window is the screen. dc_release gives the context back and
// sets the last error to ERROR_INVALID_PARAMETER when there is none.
DeviceContextHandle dc_get(WindowHandle window);
DeviceContextHandle window_dc_get(WindowHandle window, RegionHandle region);
bool dc_release(WindowHandle window, DeviceContextHandle dc);

// Makes the alpha of the bands along the edges of a 32-bit bitmap fade out toward the outside.
// `edges` holds the widths of the left, top, right and bottom bands.
bool bitmap_edges_fade(os::BitmapHandle bitmap, const Rect& edges, DeviceContextHandle dc);

// ---- Drawing ---------------------------------------------------------------------------------------

// Draws the source rectangle of a packed DIB (its header `info`, its pixel bytes `bits`) into the
// destination. When the platform runs out of memory the picture is drawn in tiles.
bool dib_stretch_draw(DeviceContextHandle dc, const void* bits, const void* info, const Rect& dest,
    const Rect& source, uint32_t rop);
bool alpha_blend(DeviceContextHandle dc, const Rect& dest, DeviceContextHandle source_dc, const Rect& source);
void stretch_mode_set(DeviceContextHandle dc, bool fast);
bool fill_rect_color(DeviceContextHandle dc, const Rect& rect, Color color);
bool fill_rect(DeviceContextHandle dc, const Rect& rect, BrushHandle brush);
bool rectangle_draw(DeviceContextHandle dc, const Rect& rect);
void cross_draw(DeviceContextHandle dc, const Rect& rect);
void move_to(DeviceContextHandle dc, Point point);
bool pat_blt(DeviceContextHandle dc, const Rect& rect, uint32_t rop);
bool bit_blt(DeviceContextHandle dc, Point point, Size size, DeviceContextHandle source_dc,
    Point source_point, uint32_t rop);
bool frame_region(DeviceContextHandle dc, RegionHandle region, BrushHandle brush, Size size);

// Text. A length of TEXT_TO_TERMINATOR means up to the terminating zero; narrow text is in the ANSI
// code page. At most TEXT_OUT_MAX characters are drawn.
inline constexpr int32_t TEXT_TO_TERMINATOR = 0x7FFFFFFF;
inline constexpr int32_t TEXT_OUT_MAX = 8192;
bool text_out(DeviceContextHandle dc, int32_t x, int32_t y, const char* text, int32_t length);
bool text_out_wide(DeviceContextHandle dc, int32_t x, int32_t y, const char16_t* text, int32_t length);
// Multi-line: the widest line and the sum of the lines' heights, lines split at CR, LF or CR LF.
Size text_extent_get(DeviceContextHandle dc, const char* text, int32_t length, bool multi_line);
Size text_extent_get_wide(DeviceContextHandle dc, const char16_t* text, int32_t length, bool multi_line);
// One character given as one UTF-16 unit or a surrogate pair.
int32_t char_width_get(DeviceContextHandle dc, char16_t first, char16_t second);
int32_t char_width_get_single(DeviceContextHandle dc, char16_t unit);
void text_justification_set(DeviceContextHandle dc, int32_t extra, int32_t count);
void text_align_set(DeviceContextHandle dc, uint32_t align);
void bk_color_set(DeviceContextHandle dc, Color color);
bool bk_transparent_get(DeviceContextHandle dc);
// Returns whether the previous mode was transparent (true without a device context).
bool bk_transparent_set(DeviceContextHandle dc, bool transparent);
int32_t map_mode_get(DeviceContextHandle dc);
void map_mode_set(DeviceContextHandle dc, int32_t mode);
// Window extent over viewport extent of the window's context; 1 and 1 without a window.
void extent_ratio_get(WindowHandle window, double& x_ratio, double& y_ratio);

// ---- Clipping and regions --------------------------------------------------------------------------

bool clip_region_intersect(DeviceContextHandle dc, RegionHandle region);
// A new region holding the clip region (device pixels); none when no clip region is set.
RegionHandle clip_region_get(DeviceContextHandle dc);
bool clip_region_select(DeviceContextHandle dc, RegionHandle region);
// The clip box (inclusive, logical units). Without a context, or with an empty clip, the rectangle is
// the unlimited one and the result false.
bool clip_box_get(DeviceContextHandle dc, Rect& rect);
inline constexpr int32_t UNLIMITED_LOW = INT32_MIN;
inline constexpr int32_t UNLIMITED_HIGH = INT32_MAX;
// These take the exclusive form and pass it on unchanged.
RegionHandle region_rect_create(int32_t left, int32_t top, int32_t right, int32_t bottom);
RegionHandle region_rect_create_indirect(const Rect& rect);
RegionHandle region_ellipse_create(const Rect& rect);
RegionHandle region_round_rect_create(const Rect& rect, Size corner);
bool region_offset(RegionHandle region, Point offset);
bool region_equal(RegionHandle a, RegionHandle b);
bool region_subtract(RegionHandle out, RegionHandle a, RegionHandle b);

// ---- Device capabilities (the value for a missing context in brackets) ----------------------------

int32_t bits_per_pixel_get(DeviceContextHandle dc); // [1]
int32_t dc_width_get(DeviceContextHandle dc); // [0]
int32_t dc_height_get(DeviceContextHandle dc); // [0]
int32_t physical_offset_x_get(DeviceContextHandle dc); // [0]
int32_t physical_offset_y_get(DeviceContextHandle dc); // [0]
int32_t page_width_get(DeviceContextHandle dc); // [1]; the resolution when the physical size is 0
int32_t page_height_get(DeviceContextHandle dc); // [1]
int32_t dpi_x_get(DeviceContextHandle dc); // [1]
int32_t dpi_y_get(DeviceContextHandle dc); // [1]
Size dpi_get(DeviceContextHandle dc);

} // namespace gdi
