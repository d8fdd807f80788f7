#pragma once
// The drawing interface's own objects behind the handles, for the files of framework/os only.

#include "framework/os/drawing/font.h"
#include "framework/os/drawing/gdi.h"

#include <cairo.h>
#include <memory>
#include <optional>
#include <vector>

namespace os::gdi {

enum class Kind {
    Pen = OBJ_PEN,
    Brush = OBJ_BRUSH,
    Font = OBJ_FONT,
    Bitmap = OBJ_BITMAP,
    Region = OBJ_REGION
};

struct Object {
    explicit Object(Kind k)
        : kind(k)
    {
    }
    virtual ~Object() = default;
    Kind kind;
    std::uintptr_t id = 0;
    bool stock = false;
};

struct PenObject : Object {
    PenObject()
        : Object(Kind::Pen)
    {
    }
    int style = PS_SOLID; // the whole style word: type, end cap, join and style
    int width = 0; // 0 for a cosmetic pen
    Color color = 0;
    std::vector<std::uint32_t> runs;
    bool is_geometric() const { return (style & PS_TYPE_MASK) == PS_GEOMETRIC; }
    int basic_style() const { return style & PS_STYLE_MASK; }
};

struct BrushObject : Object {
    BrushObject()
        : Object(Kind::Brush)
    {
    }
    int style = BS_SOLID;
    Color color = 0;
    int hatch = 0;
    int pattern_width = 0;
    int pattern_height = 0;
    std::vector<std::uint32_t> pattern; // pixels of a pattern brush, rows top-down
};

struct BitmapObject : Object {
    BitmapObject()
        : Object(Kind::Bitmap)
    {
    }
    int width = 0;
    int height = 0;
    int bits = 32; // as created; 1 marks a monochrome bitmap
    std::vector<std::uint32_t> pixels; // the bitmap's own store (empty when it wraps outside memory)
    // Outside memory the bitmap draws into instead (a window's pixels); borrowed, with `external_stride`
    // pixels per row. Whoever lends it clears it before the memory goes.
    std::uint32_t* external = nullptr;
    int external_stride = 0;
    std::uint32_t* data() { return external ? external : pixels.data(); }
    bool has_pixels() const { return external ? width > 0 && height > 0 : !pixels.empty(); }
    int stride() const { return external ? external_stride : width; } // pixels per row
    std::uint32_t* row(int y) { return data() + std::ptrdiff_t(y) * stride(); }
};

struct RegionObject : Object {
    RegionObject()
        : Object(Kind::Region)
    {
    }
    Region region;
};

struct FontObject : Object {
    FontObject()
        : Object(Kind::Font)
    {
    }
    LogFont description;
};

std::uintptr_t object_register(std::shared_ptr<Object> object);
std::shared_ptr<Object> object_find(std::uintptr_t id);
template <typename T> std::shared_ptr<T> object_find_as(std::uintptr_t id, Kind kind)
{
    auto o = object_find(id);
    if (!o || o->kind != kind)
        return nullptr;
    return std::static_pointer_cast<T>(o);
}

// A surface the raster code reads or writes: 32-bit pixels, rows top-down.
struct Surface {
    std::uint32_t* pixels = nullptr;
    int width = 0;
    int height = 0;
    int stride = 0; // in pixels
    int bits = 32;
    std::uint32_t* row(int y) const { return pixels + std::ptrdiff_t(y) * stride; }
};

inline std::uint32_t pixel_of(Color c)
{
    return ((c & 0xFF) << 16) | (c & 0xFF00) | ((c >> 16) & 0xFF);
}
inline Color color_of(std::uint32_t p)
{
    return ((p & 0xFF) << 16) | (p & 0xFF00) | ((p >> 16) & 0xFF);
}

struct DcState {
    std::shared_ptr<PenObject> pen;
    std::shared_ptr<BrushObject> brush;
    std::shared_ptr<FontObject> font;
    std::shared_ptr<BitmapObject> bitmap;
    int map_mode = MM_TEXT;
    Point window_origin;
    Point viewport_origin;
    Size window_extent { 1, 1 };
    Size viewport_extent { 1, 1 };
    Point brush_origin;
    Point position;
    Color text_color = 0;
    Color bk_color = 0xFFFFFF;
    int bk_mode = OPAQUE;
    unsigned text_align = 0;
    int rop2 = R2_COPYPEN;
    int stretch_mode = BLACKONWHITE;
    int poly_fill_mode = ALTERNATE;
    int justify_extra = 0;
    int justify_count = 0;
    std::optional<Region> clip; // device pixels
};

struct PrintJob; // printer.cpp

enum class DcKind { Memory, Bitmap, Screen, Printer };

struct Dc {
    std::uintptr_t id = 0;
    DcKind kind = DcKind::Memory;
    DcState state;
    std::vector<DcState> saved;
    int dpi_x = 96;
    int dpi_y = 96;
    // Printer contexts: the page in device pixels and the printable area's offset.
    int page_width = 0;
    int page_height = 0;
    int offset_x = 0;
    int offset_y = 0;
    std::shared_ptr<PrintJob> job;
    // The area of a window a window context may reach (device pixels): the invalid region for painting
    // or the region the context was asked for. Selecting a clip region never widens it.
    std::optional<Region> system_clip;
    // Where drawing changed pixels, as one bounding rectangle in device pixels: a window context shows
    // only that when it is given back. None when nobody asks.
    std::optional<Rect> damage;
    void damage_add(const Rect& rect);
    cairo_t* vector = nullptr; // where text goes as outlines of glyphs instead of pixels (printing)
    // Path recording.
    bool path_open = false;
    bool path_closed = false;
    cairo_path_t* path = nullptr;
    cairo_t* path_cr = nullptr;

    ~Dc();

    Surface surface_get() const;
    // Mapping.
    bool is_scaled() const { return state.map_mode != MM_TEXT; }
    double scale_x() const
    {
        return is_scaled() ? double(state.viewport_extent.width) / state.window_extent.width : 1.0;
    }
    double scale_y() const
    {
        return is_scaled() ? double(state.viewport_extent.height) / state.window_extent.height : 1.0;
    }
    int to_device_x(int x) const;
    int to_device_y(int y) const;
    Point to_device(Point p) const { return { to_device_x(p.x), to_device_y(p.y) }; }
    Rect rect_to_device(const Rect& r) const; // normalised
    int from_device_x(int x) const;
    int from_device_y(int y) const;
    // The whole drawing surface in device pixels: the bitmap, the printer's page or the screen.
    Rect bounds_get() const;
    // The pixels a drawing operation may touch: the clip region within the surface, device pixels.
    Region clip_effective() const;
};

Dc* dc_find(DeviceContextHandle dc);

// Raster helpers shared by the drawing files.
std::uint32_t rop3_apply(std::uint8_t code, std::uint32_t p, std::uint32_t s, std::uint32_t d);
std::uint8_t rop3_from_rop2(int rop2);
// Paints the device-pixel area (already clipped) with the brush by the ternary code.
void area_paint(Dc& dc, const Region& area, const BrushObject* brush, std::uint8_t rop_code);
// Cairo on the context's pixels, clipped to the effective clip; null when there are no pixels.
cairo_t* cairo_for(Dc& dc, cairo_antialias_t antialias);

} // namespace os::gdi

namespace os::gdi {

// A parsed bitmap description (the header of a packed DIB).
struct DibFormat {
    int width = 0;
    int height = 0; // row count
    bool top_down = false;
    int bits = 0;
    std::uint32_t compression = BI_RGB;
    std::uint32_t masks[4] = {}; // red, green, blue, alpha (bit fields)
    std::vector<std::uint32_t> palette; // 0x00RRGGBB
    int stride = 0; // bytes per row
    std::size_t pixel_offset = 0; // header, masks and palette
    std::size_t image_size() const { return std::size_t(stride) * std::size_t(height); }
};
// Parses the header (12, 40, 52, 56, 108 or 124 bytes) with its masks and palette. `available`
// is how many bytes may be read. Run-length-compressed bitmaps (bottom-up only) are accepted when
// `run_length` is set, else refused.
bool dib_format_parse(const void* info, std::size_t available, DibFormat& out, bool run_length = false);
// Expands the run-length-compressed pixels `data` of a BI_RLE8 or BI_RLE4 format into plain stored
// rows of the same depth and marks the format BI_RGB. False for any other format.
bool dib_rle_expand(DibFormat& format, const void* data, std::size_t length, std::vector<std::uint8_t>& out);
// Decodes `count` pixels from column x0 of one stored row into 0xAARRGGBB (alpha 0 unless the
// format has alpha: 32 bits without masks keep their fourth byte).
void dib_row_decode(const DibFormat& format, const std::uint8_t* row, std::uint32_t* out, int x0, int count);
// The stored row holding image row y (counted from the top).
inline const std::uint8_t* dib_row(const DibFormat& f, const void* pixels, int y)
{
    int stored = f.top_down ? y : f.height - 1 - y;
    return static_cast<const std::uint8_t*>(pixels) + std::size_t(stored) * std::size_t(f.stride);
}

} // namespace os::gdi
