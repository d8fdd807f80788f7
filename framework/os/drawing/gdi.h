#pragma once
// The drawing interface of the platform layer: pens, brushes, regions and bitmaps as handles,
// device contexts with their state, mapping modes and clipping, and the raster and shape
// operations the framework's canvas draws with.
//
// A device context draws into a bitmap held in client memory: 32 bits per pixel, rows top-down,
// each pixel 0xAARRGGBB (bytes blue, green, red, alpha). Raster operations, lines, fills and
// stretching are computed here, pixel by pixel as the interface defines them; wide pens are
// stroked by Cairo without antialiasing. Coordinates passed in are logical units of the context's
// mapping; rectangles are exclusive on the right and bottom (`os::Rect`).
//
// Handles are ids looked up in a process-wide table: a deleted or unknown handle is simply not
// found, and the call reports failure. Everything here runs on the user-interface thread.
// Fonts and text are in font.h, printing in printer.h.

#include "framework/os/drawing/gdi_constants.h"
#include "framework/os/drawing/gdi_handles.h"
#include "framework/os/drawing/region.h"
#include "framework/os/types.h"

#include <cstddef>
#include <cstdint>

namespace os {

// What `object_kind_get` reports.
constexpr int OBJ_PEN = 1;
constexpr int OBJ_BRUSH = 2;
constexpr int OBJ_FONT = 6;
constexpr int OBJ_BITMAP = 7;
constexpr int OBJ_REGION = 8;

struct LogPen {
    int style = PS_SOLID;
    int width = 0;
    Color color = 0;
};

struct LogBrush {
    int style = BS_SOLID;
    Color color = 0;
    int hatch = 0;
};

struct BitmapDescription {
    int width = 0;
    int height = 0;
    int bits_per_pixel = 0;
};

// Direct access to a bitmap's pixels (for showing a finished buffer on a display).
struct PixelBuffer {
    std::uint32_t* pixels = nullptr;
    int width = 0;
    int height = 0;
    int stride_bytes = 0;
};

struct TriVertex {
    std::int32_t x = 0;
    std::int32_t y = 0;
    std::uint16_t red = 0;
    std::uint16_t green = 0;
    std::uint16_t blue = 0;
    std::uint16_t alpha = 0;
};
struct GradientRect {
    std::uint32_t upper_left = 0;
    std::uint32_t lower_right = 0;
};
struct GradientTriangle {
    std::uint32_t vertex1 = 0;
    std::uint32_t vertex2 = 0;
    std::uint32_t vertex3 = 0;
};

struct BlendFunction {
    std::uint8_t operation = AC_SRC_OVER;
    std::uint8_t flags = 0;
    std::uint8_t constant_alpha = 255;
    std::uint8_t alpha_format = 0;
};

// ---- Objects ---------------------------------------------------------------------------------

// A pen of a basic style. A width of 0 or 1 makes a cosmetic pen (one pixel whatever the mapping);
// wider pens are geometric with round ends. No pen is made for a colour above 0xFFFFFF.
PenHandle pen_create(int style, int width, Color color);
// A pen with type, end cap and join bits; PS_USERSTYLE takes its dash runs from `runs` (in pixels for
// a cosmetic pen, logical units for a geometric one). Fails for a user style without runs or with runs
// that are all zero.
PenHandle pen_create_ext(
    int style, int width, const LogBrush& brush, const std::uint32_t* runs, std::size_t run_count);
bool pen_get(PenHandle pen, LogPen& out);

BrushHandle brush_solid_create(Color color);
BrushHandle brush_hatch_create(int hatch_style, Color color);
BrushHandle brush_null_create();
// A pattern brush from a packed device-independent bitmap (header, masks, palette, pixels).
BrushHandle brush_pattern_create(const void* packed_dib, std::size_t length);
BrushHandle brush_create(const LogBrush& description); // BS_SOLID, BS_NULL or BS_HATCHED
bool brush_get(BrushHandle brush, LogBrush& out);

RegionHandle region_create(const Region& region);
RegionHandle region_rect_create(int left, int top, int right, int bottom);
// The region object itself, for the algebra of region.h; null for an unknown handle.
Region* region_get(RegionHandle region);
int region_combine(RegionHandle out, RegionHandle a, RegionHandle b, int mode);

// A device-dependent bitmap: 32-bit pixels, or a monochrome bitmap for 1 bit per pixel (blits into
// and out of it convert colours by the contexts' text and background colours). Pixels start black.
BitmapHandle bitmap_create(int width, int height, int bits_per_pixel);
// A bitmap from a bitmap description (the header bytes of a packed DIB, with masks and palette);
// `pixels` (may be null) are decoded into it. The height's sign decides the row order of `pixels`.
// Every call that takes DIB bytes is given their lengths and fails when they fall short.
BitmapHandle dib_section_create(
    const void* info, std::size_t info_length, const void* pixels, std::size_t pixels_length);
// A 32-bit bitmap over memory it does not own: `pixels` rows top-down, `stride_bytes` apart (a multiple
// of 4, at least width x 4). Drawing into it writes that memory directly, so a window's pixel buffer and
// a bitmap can be one store. The memory must outlive the bitmap and every context that selects it.
BitmapHandle bitmap_create_for_memory(void* pixels, int width, int height, int stride_bytes);
bool bitmap_description_get(BitmapHandle bitmap, BitmapDescription& out);
BitmapHandle bitmap_copy(BitmapHandle bitmap); // a new bitmap with the same size, depth and pixels
PixelBuffer bitmap_pixels_get(BitmapHandle bitmap);

ObjectHandle stock_object_get(int index);
int object_kind_get(ObjectHandle object); // 0 for an unknown handle
// Deletes the object. A context that still has it selected keeps using it until something else is
// selected. Stock objects are never deleted (the call succeeds and does nothing).
bool object_delete(ObjectHandle object);

// ---- Device contexts ---------------------------------------------------------------------------

// The screen's resolution as device contexts report it (LOGPIXELSX/Y); 96 unless set.
void screen_dpi_set(int dpi);
int screen_dpi_get();
// The size (the primary monitor's) and depth a screen context reports (HORZRES, VERTRES, BITSPIXEL);
// 1920 x 1080 at 32 bits unless set. The window system sets them from the display.
void screen_device_set(Size size, int bits_per_pixel);
Size screen_device_size_get();
int screen_bits_per_pixel_get();
// A memory context with a 1 x 1 monochrome bitmap selected, like a context compatible with the
// reference (the reference may be null: the screen).
DeviceContextHandle dc_create_compatible(DeviceContextHandle reference);
// A context that draws into the given bitmap for as long as it lives (a window's back buffer).
DeviceContextHandle dc_create_for_bitmap(BitmapHandle target);
// A context on no pixels with the screen's capabilities (what a screen context answers).
DeviceContextHandle dc_create_screen();
bool dc_delete(DeviceContextHandle dc);
bool dc_is_valid(DeviceContextHandle dc);

// Selects a pen, brush, font or bitmap and returns the one it replaced; a region becomes the clip
// region (a copy) and the null handle is returned. A failure returns the null handle.
ObjectHandle object_select(DeviceContextHandle dc, ObjectHandle object);
ObjectHandle object_current_get(DeviceContextHandle dc, int kind);
int dc_save(DeviceContextHandle dc); // the new level, 0 on failure
bool dc_restore(DeviceContextHandle dc, int level); // negative: relative to the current level
int device_caps_get(DeviceContextHandle dc, int index);

Color text_color_set(DeviceContextHandle dc, Color color); // each setter returns the previous value
Color text_color_get(DeviceContextHandle dc);
Color bk_color_set(DeviceContextHandle dc, Color color);
Color bk_color_get(DeviceContextHandle dc);
int bk_mode_set(DeviceContextHandle dc, int mode);
int bk_mode_get(DeviceContextHandle dc);
unsigned text_align_set(DeviceContextHandle dc, unsigned align);
unsigned text_align_get(DeviceContextHandle dc);
int rop2_set(DeviceContextHandle dc, int rop2);
int rop2_get(DeviceContextHandle dc);
int stretch_mode_set(DeviceContextHandle dc, int mode);
int stretch_mode_get(DeviceContextHandle dc);
int poly_fill_mode_set(DeviceContextHandle dc, int mode);
Point brush_origin_set(DeviceContextHandle dc, Point origin); // device pixels
bool text_justification_set(DeviceContextHandle dc, int extra, int break_count);

// Mapping: device = (logical - window origin) x viewport extent / window extent + viewport origin.
int map_mode_set(DeviceContextHandle dc, int mode);
int map_mode_get(DeviceContextHandle dc);
bool window_origin_set(DeviceContextHandle dc, Point origin, Point* previous = nullptr);
Point window_origin_get(DeviceContextHandle dc);
bool viewport_origin_set(DeviceContextHandle dc, Point origin, Point* previous = nullptr);
Point viewport_origin_get(DeviceContextHandle dc);
bool window_extent_set(DeviceContextHandle dc, Size extent, Size* previous = nullptr);
Size window_extent_get(DeviceContextHandle dc);
bool viewport_extent_set(DeviceContextHandle dc, Size extent, Size* previous = nullptr);
Size viewport_extent_get(DeviceContextHandle dc);
bool logical_to_device(DeviceContextHandle dc, Point* points, std::size_t count);
bool device_to_logical(DeviceContextHandle dc, Point* points, std::size_t count);

// Clipping. Regions are in device pixels; rectangles in logical units. Each returns the complexity
// of the new clip (REGION_ERROR on failure).
int clip_select(DeviceContextHandle dc, const Region* region); // null removes clipping
int clip_combine(DeviceContextHandle dc, const Region* region, int mode);
int clip_rect_intersect(DeviceContextHandle dc, int left, int top, int right, int bottom);
int clip_rect_exclude(DeviceContextHandle dc, int left, int top, int right, int bottom);
int clip_offset(DeviceContextHandle dc, int dx, int dy);
bool clip_region_get(DeviceContextHandle dc, Region& out); // false when no clip region is set
int clip_box_get(DeviceContextHandle dc, Rect& out); // logical units
bool rect_visible(DeviceContextHandle dc, const Rect& rect);
bool point_visible(DeviceContextHandle dc, int x, int y);

// ---- Lines and shapes (selected pen, selected brush, binary raster operation) ----------------------

bool move_to(DeviceContextHandle dc, int x, int y, Point* previous = nullptr);
bool line_to(DeviceContextHandle dc, int x, int y);
bool polyline(DeviceContextHandle dc, const Point* points, std::size_t count);
bool polygon(DeviceContextHandle dc, const Point* points, std::size_t count);
bool rectangle(DeviceContextHandle dc, int left, int top, int right, int bottom);
bool ellipse(DeviceContextHandle dc, int left, int top, int right, int bottom);
bool round_rect(
    DeviceContextHandle dc, int left, int top, int right, int bottom, int corner_width, int corner_height);
// The arc of the ellipse in the box, counter-clockwise from the ray toward the start point to the
// ray toward the end point; equal points give the whole ellipse.
bool arc(DeviceContextHandle dc, int left, int top, int right, int bottom, int start_x, int start_y,
    int end_x, int end_y);
bool pixel_set(DeviceContextHandle dc, int x, int y, Color color);
Color pixel_get(DeviceContextHandle dc, int x, int y); // CLR_INVALID outside the bitmap or clip

// ---- Fills and blits -------------------------------------------------------------------------------

bool fill_rect(DeviceContextHandle dc, const Rect& rect, BrushHandle brush);
bool region_fill(DeviceContextHandle dc, const Region& region, BrushHandle brush); // logical units
bool region_paint(DeviceContextHandle dc, const Region& region); // selected brush
bool region_frame(DeviceContextHandle dc, const Region& region, BrushHandle brush, int width, int height);
bool region_invert(DeviceContextHandle dc, const Region& region);
bool pat_blt(DeviceContextHandle dc, int x, int y, int width, int height, std::uint32_t rop);
bool bit_blt(DeviceContextHandle dc, int x, int y, int width, int height, DeviceContextHandle source,
    int source_x, int source_y, std::uint32_t rop);
bool stretch_blt(DeviceContextHandle dc, int x, int y, int width, int height, DeviceContextHandle source,
    int source_x, int source_y, int source_width, int source_height, std::uint32_t rop);
// Draws a rectangle of a packed DIB's pixels. `source_y` counts from the bottom row for bottom-up
// bitmaps (positive height) and from the top row for top-down ones. Bottom-up pixels may be
// run-length compressed (BI_RLE8, BI_RLE4); `pixels_length` then bounds the stream. Returns the
// number of source rows drawn, 0 on failure.
int dib_stretch(DeviceContextHandle dc, int x, int y, int width, int height, int source_x, int source_y,
    int source_width, int source_height, const void* pixels, std::size_t pixels_length, const void* info,
    std::size_t info_length, std::uint32_t rop);
// Reads rows of a bitmap into DIB form at 16, 24 or 32 bits per pixel. `info` holds a header whose
// width, height (sign: row order), bit count and compression describe the wanted form; with
// `pixels` null only the header's image size is filled in. `info` has room for the header and two
// palette entries (48 bytes). Returns the rows read, 0 on failure.
int dib_bits_get(BitmapHandle bitmap, int first_row, int rows, void* pixels, std::size_t pixels_capacity,
    void* info, std::size_t info_capacity);
// Writes rows of DIB pixels into a bitmap; returns the rows written. Compressed pixels (BI_RLE8,
// BI_RLE4) are one stream for the whole image, of which the rows from `first_row` are written.
int dib_bits_set(BitmapHandle bitmap, int first_row, int rows, const void* pixels, std::size_t pixels_length,
    const void* info, std::size_t info_length);
bool alpha_blend(DeviceContextHandle dc, int x, int y, int width, int height, DeviceContextHandle source,
    int source_x, int source_y, int source_width, int source_height, BlendFunction blend);
// Rectangles (GRADIENT_FILL_RECT_H or _V; `mesh` holds GradientRect records) or triangles
// (GRADIENT_FILL_TRIANGLE; GradientTriangle records). A vertex's colour lies exactly on its
// coordinate: a rectangle from x0 to x1 paints column x0 in the first colour and column x1 - 1 in
// the colour (x1 - 1 - x0) / (x1 - x0) of the way to the second.
bool gradient_fill(DeviceContextHandle dc, const TriVertex* vertices, std::size_t vertex_count,
    const void* mesh, std::size_t mesh_count, std::uint32_t mode);

// ---- Paths -----------------------------------------------------------------------------------------
// Between path_begin and path_end, lines, polygons, rectangles and text output add outlines to the
// path instead of drawing. path_stroke_fill then fills the path with the selected brush's colour
// and strokes it with the selected pen.
bool path_begin(DeviceContextHandle dc);
bool path_end(DeviceContextHandle dc);
bool path_abort(DeviceContextHandle dc);
bool path_stroke_fill(DeviceContextHandle dc);
bool path_fill(DeviceContextHandle dc);
bool path_stroke(DeviceContextHandle dc);

} // namespace os
