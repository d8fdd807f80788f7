/*
 * Puts null, range and rectangle checks in front of platform drawing calls, so that a null context
 * gives false, zero, a default or an empty handle. Narrow text is converted to UTF-16 first and,
 * for measuring, then follows the wide path. Bitmaps are described by a 40-byte DIB header written
 * here byte by byte, and the same offsets are read back to size a caller's DIB. The DIB stretch at
 * the end goes through a replaceable primitive: when that reports a shortage of memory, the
 * picture is drawn again as a grid of tiles.
 */
#include "framework/drawing/gdi_wrappers.h"

#include "framework/core/code_page.h"
#include "framework/core/numeric.h"
#include "framework/drawing/drawing_internal.h"
#include "framework/drawing/gdi_wrappers_internal.h"
#include "framework/os/drawing/font.h"
#include "framework/os/drawing/gdi.h"

#include <cstring>
#include <vector>

using namespace drawing_internal;

namespace gdi {

namespace {

    constexpr int32_t BITMAP_SIDE_MAX = 32768;
    constexpr size_t HEADER_SIZE = 40;
    constexpr size_t HEADER_ROOM = 48; // header and two palette entries, as dib_bits_get wants

    // Puts the value together from single bytes, lowest first, so the pointer needs no alignment:
    // 28 00 00 00 (hex) gives 40.
    uint32_t read32(const uint8_t* p)
    {
        return uint32_t(p[0]) | uint32_t(p[1]) << 8 | uint32_t(p[2]) << 16 | uint32_t(p[3]) << 24;
    }
    uint16_t read16(const uint8_t* p)
    {
        return uint16_t(p[0] | p[1] << 8);
    }
    void write32(uint8_t* p, uint32_t v)
    {
        for (int i = 0; i < 4; ++i)
            p[i] = uint8_t(v >> (8 * i));
    }
    void write16(uint8_t* p, uint16_t v)
    {
        p[0] = uint8_t(v);
        p[1] = uint8_t(v >> 8);
    }

    // DIB rows are padded to whole 32-bit words: 3 pixels of 24 bits are 72 bits, (72 + 31) / 32 =
    // 3 words, so 12 bytes. The 64-bit type matters once the stride is multiplied by a height:
    // 32768 x 32768 at 32 bits is 2^32 bytes.
    int64_t dib_stride(int64_t width, int64_t bits)
    {
        return ((width * bits + 31) / 32) * 4;
    }

    // Fills the fields at their fixed offsets; the one plane is required by the format, and the
    // memset leaves the resolution and palette counts at zero. A negative height keeps its sign
    // through the cast and marks rows stored top-down.
    void header_write(uint8_t* h, int32_t width, int32_t height, int32_t bits, int64_t image_size)
    {
        std::memset(h, 0, HEADER_SIZE);
        write32(h, HEADER_SIZE);
        write32(h + 4, uint32_t(width));
        write32(h + 8, uint32_t(height));
        write16(h + 12, 1);
        write16(h + 14, uint16_t(bits));
        write32(h + 16, os::BI_RGB);
        write32(h + 20, uint32_t(image_size));
    }

    // Both widths and heights of a stretch, or false when a rectangle is inverted or too large.
    bool stretch_sizes(const Rect& dest, const Rect& source)
    {
        return rect_is_drawable(dest) && rect_is_drawable(source);
    }

    // Splits a total into n steps that add up exactly.
    std::vector<int32_t> even_steps(int32_t total, int32_t n)
    {
        // The tiled stretch relies on the steps adding up exactly, as otherwise its last tiles
        // would miss the far edge. n must be at least 1; the calls here pass 2, 4 and 6.
        EvenDivider divider;
        divider.start(total, n);
        std::vector<int32_t> steps(static_cast<size_t>(n));
        for (int32_t& step : steps)
            step = divider.next();
        return steps;
    }

} // namespace

// ---- Bitmaps and objects -------------------------------------------------------------------------

os::BitmapHandle dib_section_create(int32_t width, int32_t height, int32_t bits, const void* pixels)
{
    // A negative height is accepted as a top-down bitmap, with the same limit on its size. Of the
    // depths only 16, 24 and 32 pass, so the header needs no palette behind it.
    if (width <= 0 || width > BITMAP_SIDE_MAX || height == 0 || height > BITMAP_SIDE_MAX
        || height < -BITMAP_SIDE_MAX || (bits != 16 && bits != 24 && bits != 32))
        return os::BitmapHandle {};
    // The byte count uses the height without its sign: 10 x -4 at 24 bits has a stride of 32 and
    // so 128 bytes.
    const int64_t image_size = dib_stride(width, bits) * (height < 0 ? -int64_t { height } : height);
    uint8_t header[HEADER_SIZE];
    header_write(header, width, height, bits, image_size);
    return os::dib_section_create(header, sizeof header, pixels, pixels ? size_t(image_size) : 0);
}

os::BitmapHandle bitmap_copy_dib(os::BitmapHandle bitmap)
{
    return os::is_null(bitmap) ? os::BitmapHandle {} : os::bitmap_copy(bitmap);
}

os::BitmapHandle compatible_bitmap_create(DeviceContextHandle dc, Size size)
{
    if (os::is_null(dc) || size.width < 1 || size.height < 1 || size.width > BITMAP_SIDE_MAX
        || size.height > BITMAP_SIDE_MAX)
        return os::BitmapHandle {};
    // The depth is the context's own. A handle that is not null but no longer valid makes
    // bits_per_pixel_get answer 1, so a bitmap of depth 1 is then asked for.
    return os::bitmap_create(size.width, size.height, bits_per_pixel_get(dc));
}

Size bitmap_size_get(os::BitmapHandle bitmap, int32_t* bits)
{
    os::BitmapDescription d;
    // On failure the description is cleared, so the caller gets a size of 0 x 0 and, where asked
    // for, a depth of 0.
    if (os::is_null(bitmap) || !os::bitmap_description_get(bitmap, d))
        d = {};
    if (bits)
        *bits = d.bits_per_pixel;
    return Size { d.width, d.height };
}

void gdi_delete(ObjectHandle object)
{
    if (!os::is_null(object))
        os::object_delete(object);
}

void BitmapHandle::release()
{
    // A borrowed bitmap is only forgotten, not deleted. The holder ends up empty and marked as
    // owning, so a second release does nothing.
    if (owned)
        gdi_delete(os::object_of(handle));
    handle = os::BitmapHandle {};
    owned = true;
}

BrushHandle solid_brush_create(Color color)
{
    return os::brush_solid_create(color.value());
}

ObjectHandle object_select(DeviceContextHandle dc, ObjectHandle object)
{
    return os::is_null(dc) ? ObjectHandle {} : os::object_select(dc, object);
}

bool dc_object_replace(DeviceContextHandle dc, ObjectHandle object)
{
    // Selecting hands back the object that was in the context, and that one is deleted here. It
    // must therefore not be a shared object or one that somebody else still owns. On false nothing
    // was deleted, and the new object remains the caller's to free.
    const ObjectHandle displaced = gdi::object_select(dc, object);
    if (os::is_null(displaced))
        return false;
    os::object_delete(displaced);
    return true;
}

DeviceContextHandle dc_create_compatible(DeviceContextHandle dc)
{
    return os::dc_create_compatible(dc);
}

bool dc_delete(DeviceContextHandle dc)
{
    return !os::is_null(dc) && os::dc_delete(dc);
}

// Reads the whole bitmap as 32-bit pixels, rewrites the alpha byte in bands along the four sides
// and writes everything back. `edges` holds the four band widths, not coordinates; a width of 0
// leaves that side alone. Each band overwrites the alpha set before it, so in the corners the top
// and bottom bands win over the left and right ones.
bool bitmap_edges_fade(os::BitmapHandle bitmap, const Rect& edges, DeviceContextHandle)
{
    const Size size = bitmap_size_get(bitmap);
    if (size.width <= 0 || size.height <= 0 || edges.left < 0 || edges.top < 0 || edges.right < 0
        || edges.bottom < 0)
        return false;
    const int32_t w = size.width, h = size.height;
    uint8_t info[HEADER_ROOM] = {};
    header_write(info, w, h, 32, int64_t { w } * h * 4);
    std::vector<uint32_t> pixels(size_t(w) * size_t(h));
    // The positive height in the header asks for bottom-up rows, which the index calculation below
    // depends on. Fewer rows than h count as failure, before anything has been changed.
    if (os::dib_bits_get(bitmap, 0, h, pixels.data(), pixels.size() * 4, info, sizeof info) != h)
        return false;
    // Rows are bottom-up: row 0 is the bottom of the picture.
    const auto alpha_set = [&](int32_t x, int32_t y_from_top, int32_t alpha) {
        uint32_t& p = pixels[size_t(h - 1 - y_from_top) * size_t(w) + size_t(x)];
        p = (p & 0x00FFFFFF) | (uint32_t(alpha) << 24);
    };
    // Alpha grows inward from the outermost pixel, e = 0. A band of 4 gives 0, 63, 127 and 191,
    // and the clamp lifts the first to 1, so no pixel in a band becomes fully transparent.
    const auto band_alpha
        = [](int32_t band, int32_t e) { return std::clamp(static_cast<int32_t>(255.0 / band * e), 1, 255); };
    // The loop stops at the bitmap's width while the alpha still uses the full band, so on a
    // narrow bitmap the fade is cut short rather than squeezed.
    for (int32_t e = 0; e < std::min(edges.left, w); ++e)
        for (int32_t y = 0; y < h; ++y)
            alpha_set(e, y, band_alpha(edges.left, e));
    for (int32_t e = 0; e < std::min(edges.right, w); ++e)
        for (int32_t y = 0; y < h; ++y)
            alpha_set(w - 1 - e, y, band_alpha(edges.right, e));
    for (int32_t e = 0; e < std::min(edges.top, h); ++e)
        for (int32_t x = 0; x < w; ++x)
            alpha_set(x, e, band_alpha(edges.top, e));
    for (int32_t e = 0; e < std::min(edges.bottom, h); ++e)
        for (int32_t x = 0; x < w; ++x)
            alpha_set(x, h - 1 - e, band_alpha(edges.bottom, e));
    return os::dib_bits_set(bitmap, 0, h, pixels.data(), pixels.size() * 4, info, HEADER_SIZE) == h;
}

// ---- Drawing ---------------------------------------------------------------------------------------

bool dib_stretch_draw(DeviceContextHandle dc, const void* bits, const void* info, const Rect& dest,
    const Rect& source, uint32_t rop)
{
    // platform_stretch answers only Drawn or Failed, so through this entry the tiled fall-back is
    // not reached; it serves primitives that report OutOfMemory.
    return gdi_internal::dib_stretch_draw_using(
        gdi_internal::platform_stretch, nullptr, dc, bits, info, dest, source, rop);
}

bool alpha_blend(DeviceContextHandle dc, const Rect& dest, DeviceContextHandle source_dc, const Rect& source)
{
    if (os::is_null(dc) || os::is_null(source_dc) || !stretch_sizes(dest, source))
        return false;
    os::BlendFunction blend;
    blend.operation = os::AC_SRC_OVER;
    // 255 makes the constant factor neutral, leaving the blend to the alpha of the source's own
    // pixels.
    blend.constant_alpha = 255;
    blend.alpha_format = os::AC_SRC_ALPHA;
    return os::alpha_blend(dc, dest.left, dest.top, dest.width(), dest.height(), source_dc, source.left,
        source.top, source.width(), source.height(), blend);
}

void stretch_mode_set(DeviceContextHandle dc, bool fast)
{
    if (os::is_null(dc))
        return;
    if (fast) {
        os::stretch_mode_set(dc, os::COLORONCOLOR);
        return;
    }
    // Halftone patterns are aligned to the brush origin, so the origin is set after this mode is
    // chosen. An origin the caller had set before is replaced by 0, 0.
    os::stretch_mode_set(dc, os::HALFTONE);
    os::brush_origin_set(dc, os::Point { 0, 0 });
}

bool fill_rect_color(DeviceContextHandle dc, const Rect& rect, Color color)
{
    if (os::is_null(dc) || color.is_none())
        return false;
    // The brush lives only for this call and is deleted whether or not the fill worked. If it
    // could not be made, fill_rect returns false and gdi_delete ignores the empty handle.
    const BrushHandle brush = solid_brush_create(color);
    const bool ok = fill_rect(dc, rect, brush);
    gdi_delete(os::object_of(brush));
    return ok;
}

bool fill_rect(DeviceContextHandle dc, const Rect& rect, BrushHandle brush)
{
    if (os::is_null(dc) || os::is_null(brush) || !rect_is_drawable(rect))
        return false;
    return os::fill_rect(dc, os_rect_of(rect), brush);
}

bool rectangle_draw(DeviceContextHandle dc, const Rect& rect)
{
    if (os::is_null(dc) || !rect_is_drawable(rect))
        return false;
    const os::Rect r = os_rect_of(rect);
    return os::rectangle(dc, r.left, r.top, r.right, r.bottom);
}

void cross_draw(DeviceContextHandle dc, const Rect& rect)
{
    if (os::is_null(dc))
        return;
    // Draws both diagonals with the pen currently selected. The current position is changed, so a
    // caller that draws on with line_to has to call move_to first.
    os::move_to(dc, rect.left, rect.top);
    os::line_to(dc, rect.right, rect.bottom);
    os::move_to(dc, rect.right, rect.top);
    os::line_to(dc, rect.left, rect.bottom);
}

void move_to(DeviceContextHandle dc, Point point)
{
    if (!os::is_null(dc))
        os::move_to(dc, point.x, point.y);
}

bool pat_blt(DeviceContextHandle dc, const Rect& rect, uint32_t rop)
{
    if (os::is_null(dc) || !rect_is_drawable(rect))
        return false;
    return os::pat_blt(dc, rect.left, rect.top, rect.width(), rect.height(), rop);
}

bool bit_blt(DeviceContextHandle dc, Point point, Size size, DeviceContextHandle source_dc,
    Point source_point, uint32_t rop)
{
    if (os::is_null(dc) || os::is_null(source_dc))
        return false;
    return os::bit_blt(
        dc, point.x, point.y, size.width, size.height, source_dc, source_point.x, source_point.y, rop);
}

bool frame_region(DeviceContextHandle dc, RegionHandle region, BrushHandle brush, Size size)
{
    if (os::is_null(dc) || os::is_null(brush))
        return false;
    const os::Region* r = os::is_null(region) ? nullptr : os::region_get(region);
    // `size` is the thickness of the frame: its width for upright strokes, its height for level
    // ones. A handle that leads to no region gives false.
    return r && os::region_frame(dc, *r, brush, size.width, size.height);
}

// ---- Text ------------------------------------------------------------------------------------------

namespace {

    // A given length is returned untouched, even a negative one; the callers reject anything of 0
    // or less. Only TEXT_TO_TERMINATOR starts the scan, which stops one short of that value so
    // that a counted length cannot be mistaken for it.
    int32_t wide_length(const char16_t* text, int32_t length)
    {
        if (length != TEXT_TO_TERMINATOR)
            return length;
        int32_t n = 0;
        while (text[n] && n < TEXT_TO_TERMINATOR - 1)
            ++n;
        return n;
    }

    int32_t narrow_length(const char* text, int32_t length)
    {
        return length == TEXT_TO_TERMINATOR ? static_cast<int32_t>(std::strlen(text)) : length;
    }

    String narrow_to_wide(const char* text, int32_t length)
    {
        String wide;
        // A failed conversion leaves an empty string, so the callers draw nothing or measure a
        // zero size instead of using half-converted text.
        if (!multibyte_to_wide(text, length, wide, ansi_code_page_get()))
            wide.clear();
        return wide;
    }

    Size line_extent(DeviceContextHandle dc, const char16_t* text, int32_t length)
    {
        os::Size s;
        if (!os::text_extent_get(dc, text, length, s))
            return Size {};
        return Size { s.width, s.height };
    }

} // namespace

bool text_out_wide(DeviceContextHandle dc, int32_t x, int32_t y, const char16_t* text, int32_t length)
{
    if (os::is_null(dc) || !text)
        return false;
    length = wide_length(text, length);
    if (length <= 0)
        return false;
    // Text beyond TEXT_OUT_MAX units is cut off, and the result still reports whether the
    // shortened text was drawn.
    return os::text_out(dc, x, y, text, std::min(length, TEXT_OUT_MAX));
}

bool text_out(DeviceContextHandle dc, int32_t x, int32_t y, const char* text, int32_t length)
{
    if (os::is_null(dc) || !text)
        return false;
    length = narrow_length(text, length);
    if (length <= 0)
        return false;
    // The limit is applied twice, here in bytes and below in UTF-16 units, because conversion can
    // change the count.
    const String wide = narrow_to_wide(text, std::min(length, TEXT_OUT_MAX));
    return wide.length_wide() > 0
        && os::text_out(dc, x, y, wide.data_wide(), std::min(wide.length_wide(), TEXT_OUT_MAX));
}

Size text_extent_get_wide(DeviceContextHandle dc, const char16_t* text, int32_t length, bool multi_line)
{
    if (os::is_null(dc) || !text)
        return Size {};
    length = wide_length(text, length);
    if (length <= 0)
        return Size {};
    // Extra spacing left from an earlier text_justification_set would be counted in the width, so
    // it is cleared first. It is not put back: a caller that justifies text must set it after
    // measuring.
    os::text_justification_set(dc, 0, 0);
    if (!multi_line)
        return line_extent(dc, text, length);
    Size total;
    int32_t start = 0;
    // The width is that of the widest line, the height the sum of all lines. In "ab", CR LF, CR
    // LF, "c" the lines start at 0, 4 and 6, the middle one being empty, so three heights are
    // added. A break at the very end adds no further line, since start then reaches length.
    while (start < length) {
        int32_t end = start;
        while (end < length && text[end] != u'\r' && text[end] != u'\n')
            ++end;
        Size line = line_extent(dc, text + start, end - start);
        if (end == start) {
            // An empty line is as high as a line of the font.
            os::TextMetrics metrics;
            line.height = os::text_metrics_get(dc, metrics) ? metrics.height : 0;
        }
        total.width = std::max(total.width, line.width);
        total.height += line.height;
        // CR LF is one break; a lone CR or a lone LF ends a line as well.
        if (end < length && text[end] == u'\r' && end + 1 < length && text[end + 1] == u'\n')
            ++end;
        start = end + 1;
    }
    return total;
}

Size text_extent_get(DeviceContextHandle dc, const char* text, int32_t length, bool multi_line)
{
    if (os::is_null(dc) || !text)
        return Size {};
    length = narrow_length(text, length);
    if (length <= 0)
        return Size {};
    const String wide = narrow_to_wide(text, length);
    return text_extent_get_wide(dc, wide.data_wide(), wide.length_wide(), multi_line);
}

int32_t char_width_get(DeviceContextHandle dc, char16_t first, char16_t second)
{
    if (os::is_null(dc))
        return 0;
    os::text_justification_set(dc, 0, 0);
    uint32_t code = first;
    // A surrogate pair is joined into one code point: D83D DE00 gives 10000 + (3D << 10) + 200 =
    // 1F600 (hex). Without a matching second unit only the first is measured and the second is
    // ignored.
    if (first >= 0xD800 && first <= 0xDBFF && second >= 0xDC00 && second <= 0xDFFF)
        code = 0x10000 + ((uint32_t(first) - 0xD800) << 10) + (uint32_t(second) - 0xDC00);
    int width = 0;
    return os::char_widths_get(dc, code, code, &width) ? width : 0;
}

int32_t char_width_get_single(DeviceContextHandle dc, char16_t unit)
{
    return char_width_get(dc, unit, 0);
}

void text_justification_set(DeviceContextHandle dc, int32_t extra, int32_t count)
{
    if (!os::is_null(dc))
        os::text_justification_set(dc, extra, count);
}

void text_align_set(DeviceContextHandle dc, uint32_t align)
{
    if (!os::is_null(dc))
        os::text_align_set(dc, align);
}

void bk_color_set(DeviceContextHandle dc, Color color)
{
    if (!os::is_null(dc))
        os::bk_color_set(dc, color.value());
}

bool bk_transparent_get(DeviceContextHandle dc)
{
    // A null context counts as transparent, which matches the answer of bk_transparent_set.
    return os::is_null(dc) || os::bk_mode_get(dc) != os::OPAQUE;
}

bool bk_transparent_set(DeviceContextHandle dc, bool transparent)
{
    if (os::is_null(dc))
        return true;
    // The platform call returns the mode it replaced, so the result says whether the background
    // was transparent before. Passing it to a later call restores that state.
    return os::bk_mode_set(dc, transparent ? os::TRANSPARENT : os::OPAQUE) != os::OPAQUE;
}

int32_t map_mode_get(DeviceContextHandle dc)
{
    return os::is_null(dc) ? os::MM_TEXT : os::map_mode_get(dc);
}

void map_mode_set(DeviceContextHandle dc, int32_t mode)
{
    if (!os::is_null(dc))
        os::map_mode_set(dc, mode);
}

void extent_ratio_get(WindowHandle window, double& x_ratio, double& y_ratio)
{
    // Both ratios start at 1 and stay there when the window or its context is missing, or when a
    // viewport extent of 0 would mean dividing by zero. A window extent of 200 over a viewport
    // extent of 100 gives 2 logical units per device unit.
    x_ratio = y_ratio = 1;
    if (os::is_null(window))
        return;
    const DeviceContextHandle dc = dc_get(window);
    if (os::is_null(dc))
        return;
    const os::Size w = os::window_extent_get(dc);
    const os::Size v = os::viewport_extent_get(dc);
    if (v.width != 0)
        x_ratio = double(w.width) / v.width;
    if (v.height != 0)
        y_ratio = double(w.height) / v.height;
    // Pairs with dc_get above; both must be given the same window, because the window decides how
    // the context is returned.
    dc_release(window, dc);
}

// ---- Clipping and regions --------------------------------------------------------------------------

bool clip_region_intersect(DeviceContextHandle dc, RegionHandle region)
{
    const os::Region* r = os::is_null(region) ? nullptr : os::region_get(region);
    return !os::is_null(dc) && r && os::clip_combine(dc, r, os::RGN_AND) != os::REGION_ERROR;
}

RegionHandle clip_region_get(DeviceContextHandle dc)
{
    os::Region clip;
    if (os::is_null(dc) || !os::clip_region_get(dc, clip))
        return RegionHandle {};
    // The result is a new region that the caller must delete. An empty handle means no clip was
    // obtained, and clip_region_select takes an empty handle as no clip, so the two can be used to
    // save and restore.
    return os::region_create(clip);
}

bool clip_region_select(DeviceContextHandle dc, RegionHandle region)
{
    if (os::is_null(dc))
        return false;
    const os::Region* r = os::is_null(region) ? nullptr : os::region_get(region);
    // An empty handle is a request to remove the clip, but a handle that leads to no region is an
    // error. Without this test both would arrive as a null pointer, and a stale handle would lift
    // the clipping.
    if (!os::is_null(region) && !r)
        return false;
    return os::clip_select(dc, r) != os::REGION_ERROR;
}

bool clip_box_get(DeviceContextHandle dc, Rect& rect)
{
    os::Rect box;
    const int kind = os::is_null(dc) ? os::REGION_ERROR : os::clip_box_get(dc, box);
    // An empty clip is reported like an error: false, with an unlimited rectangle. The rectangle
    // alone therefore does not tell a caller that nothing can be drawn.
    if (kind == os::REGION_ERROR || kind == os::NULLREGION) {
        rect = Rect(UNLIMITED_LOW, UNLIMITED_LOW, UNLIMITED_HIGH, UNLIMITED_HIGH);
        return false;
    }
    rect = rect_of(box);
    return true;
}

RegionHandle region_rect_create(int32_t left, int32_t top, int32_t right, int32_t bottom)
{
    return os::region_rect_create(left, top, right, bottom);
}

RegionHandle region_rect_create_indirect(const Rect& rect)
{
    return region_rect_create(rect.left, rect.top, rect.right, rect.bottom);
}

RegionHandle region_ellipse_create(const Rect& rect)
{
    return os::region_create(os::Region::ellipse(os::Rect { rect.left, rect.top, rect.right, rect.bottom }));
}

RegionHandle region_round_rect_create(const Rect& rect, Size corner)
{
    return os::region_create(os::Region::round_rect(
        os::Rect { rect.left, rect.top, rect.right, rect.bottom }, corner.width, corner.height));
}

bool region_offset(RegionHandle region, Point offset)
{
    os::Region* r = os::is_null(region) ? nullptr : os::region_get(region);
    if (!r)
        return false;
    // The region is moved in place, so whoever else uses this handle sees the new position.
    if (offset.x != 0 || offset.y != 0)
        r->offset(offset.x, offset.y);
    return true;
}

bool region_equal(RegionHandle a, RegionHandle b)
{
    const os::Region* ra = os::is_null(a) ? nullptr : os::region_get(a);
    const os::Region* rb = os::is_null(b) ? nullptr : os::region_get(b);
    // Regions are compared by content, not by handle. Two empty handles are not equal, as both
    // sides must lead to a region.
    return ra && rb && *ra == *rb;
}

bool region_subtract(RegionHandle out, RegionHandle a, RegionHandle b)
{
    if (os::is_null(out) || os::is_null(a) || os::is_null(b))
        return false;
    // `out` must already be a region; its content becomes a without b. An empty difference is
    // still a success, since only REGION_ERROR gives false.
    return os::region_combine(out, a, b, os::RGN_DIFF) != os::REGION_ERROR;
}

// ---- Device capabilities ---------------------------------------------------------------------------

namespace {

    int32_t caps(DeviceContextHandle dc, int index, int32_t missing)
    {
        // `missing` stands in for a null or invalid context. The callers pass 0 for screen sizes
        // and offsets but 1 for depth, page size and resolution, so a missing context does not put
        // a zero into a division by those.
        return os::is_null(dc) || !os::dc_is_valid(dc) ? missing : os::device_caps_get(dc, index);
    }

} // namespace

int32_t bits_per_pixel_get(DeviceContextHandle dc)
{
    return caps(dc, os::BITSPIXEL, 1);
}
int32_t dc_width_get(DeviceContextHandle dc)
{
    return caps(dc, os::HORZRES, 0);
}
int32_t dc_height_get(DeviceContextHandle dc)
{
    return caps(dc, os::VERTRES, 0);
}
int32_t physical_offset_x_get(DeviceContextHandle dc)
{
    return caps(dc, os::PHYSICALOFFSETX, 0);
}
int32_t physical_offset_y_get(DeviceContextHandle dc)
{
    return caps(dc, os::PHYSICALOFFSETY, 0);
}

int32_t page_width_get(DeviceContextHandle dc)
{
    const int32_t physical = caps(dc, os::PHYSICALWIDTH, 1);
    // A device without a physical page size, such as a screen, falls back to its drawable width.
    // With no context the first query already gives 1, and that is the result.
    return physical > 0 ? physical : caps(dc, os::HORZRES, 1);
}

int32_t page_height_get(DeviceContextHandle dc)
{
    const int32_t physical = caps(dc, os::PHYSICALHEIGHT, 1);
    return physical > 0 ? physical : caps(dc, os::VERTRES, 1);
}

int32_t dpi_x_get(DeviceContextHandle dc)
{
    return caps(dc, os::LOGPIXELSX, 1);
}
int32_t dpi_y_get(DeviceContextHandle dc)
{
    return caps(dc, os::LOGPIXELSY, 1);
}
Size dpi_get(DeviceContextHandle dc)
{
    return Size { dpi_x_get(dc), dpi_y_get(dc) };
}

} // namespace gdi

// ---- The stretch with its tiled fall-back --------------------------------------------------------------

namespace gdi_internal {

// The lengths of a packed DIB's header block (header, masks, palette) and pixel bytes, from its header.
bool dib_lengths_get(const void* info, size_t& info_length, size_t& pixels_length)
{
    const auto* h = static_cast<const uint8_t*>(info);
    const uint32_t header_size = gdi::read32(h);
    // Tested before the other fields are read: they all lie within the first 40 bytes, so a
    // shorter header type must be turned away here.
    if (header_size < gdi::HEADER_SIZE || header_size > 1024)
        return false;
    const int64_t width = int32_t(gdi::read32(h + 4));
    const int64_t height = int32_t(gdi::read32(h + 8));
    const int32_t bits = gdi::read16(h + 14);
    const uint32_t compression = gdi::read32(h + 16);
    const uint32_t colors_used = gdi::read32(h + 32);
    // These limits keep the products below well inside 64 bits and the shift by `bits` in range. A
    // negative height, meaning top-down rows, is allowed.
    if (width <= 0 || width > gdi::BITMAP_SIDE_MAX || height == 0 || height < -gdi::BITMAP_SIDE_MAX
        || height > gdi::BITMAP_SIDE_MAX || bits <= 0 || bits > 32 || colors_used > 256)
        return false;
    int64_t length = header_size;
    // Only the 40-byte header is followed by separate colour masks, three or four of 4 bytes each;
    // longer headers contain them, so nothing is added for those.
    if (header_size == gdi::HEADER_SIZE && compression == os::BI_BITFIELDS)
        length += 12;
    else if (header_size == gdi::HEADER_SIZE && compression == os::BI_ALPHABITFIELDS)
        length += 16;
    // A palette entry takes 4 bytes, and a count of 0 means the full palette for depths up to 8.
    // An 8-bit DIB with a 40-byte header and count 0 thus has 40 + 4 * 256 = 1064 bytes before its
    // pixels.
    length += 4 * int64_t(colors_used ? colors_used : (bits <= 8 ? 1u << bits : 0u));
    info_length = size_t(length);
    const bool run_length = compression == os::BI_RLE8 || compression == os::BI_RLE4;
    // The length of run-length data does not follow from the dimensions, so the header's image
    // size is used. Otherwise it is stride times rows: 5 x -2 at 8 bits gives 8 * 2 = 16 bytes.
    pixels_length = run_length ? gdi::read32(h + 20)
                               : size_t(gdi::dib_stride(width, bits) * (height < 0 ? -height : height));
    return true;
}

StretchResult platform_stretch(
    void*, os::DeviceContextHandle dc, const StretchCall& c, const void* bits, const void* info, uint32_t rop)
{
    size_t info_length = 0, pixels_length = 0;
    if (!dib_lengths_get(info, info_length, pixels_length))
        return StretchResult::Failed;
    const int rows = os::dib_stretch(dc, c.x, c.y, c.width, c.height, c.source_x, c.source_y, c.source_width,
        c.source_height, bits, pixels_length, info, info_length, rop);
    // The platform layer reports no shortage of memory of its own: a failure is final.
    return rows > 0 ? StretchResult::Drawn : StretchResult::Failed;
}

bool dib_stretch_draw_using(StretchPrimitive primitive, void* context, os::DeviceContextHandle dc,
    const void* bits, const void* info, const Rect& dest, const Rect& source, uint32_t rop)
{
    if (os::is_null(dc) || !bits || !info || !gdi::stretch_sizes(dest, source))
        return false;
    const StretchCall whole { dest.left, dest.top, dest.width(), dest.height(), source.left, source.top,
        source.width(), source.height() };
    // The whole picture is tried first. Drawn and Failed are both final; only OutOfMemory leads on
    // to the tiles.
    const StretchResult first = primitive(context, dc, whole, bits, info, rop);
    if (first != StretchResult::OutOfMemory)
        return first == StretchResult::Drawn;
    // Out of memory: draw in ever finer grids. Tile rows go down the destination while the source rows
    // are taken upward from the source's bottom edge, as DIB rows count from the bottom.
    for (const int32_t n : { 2, 4, 6 }) {
        // Destination and source are cut into the same number of steps, so a tile's row and column
        // index pick matching parts of both even when their sizes differ.
        const std::vector<int32_t> dest_w = gdi::even_steps(whole.width, n),
                                   dest_h = gdi::even_steps(whole.height, n);
        const std::vector<int32_t> source_w = gdi::even_steps(whole.source_width, n);
        const std::vector<int32_t> source_h = gdi::even_steps(whole.source_height, n);
        bool all_drawn = true;
        int32_t y = whole.y, source_y_end = whole.source_y + whole.source_height;
        for (int32_t row = 0; row < n && all_drawn; ++row) {
            int32_t x = whole.x, source_x = whole.source_x;
            // With a source from 0 to 100 and n = 2, the top destination row takes source rows
            // from 50 and the next one from 0. Walking both downward would swap the halves of the
            // picture.
            const int32_t source_y = source_y_end - source_h[size_t(row)];
            for (int32_t column = 0; column < n && all_drawn; ++column) {
                const StretchCall tile { x, y, dest_w[size_t(column)], dest_h[size_t(row)], source_x,
                    source_y, source_w[size_t(column)], source_h[size_t(row)] };
                // Any answer but Drawn, not just a shortage of memory, gives up this grid. The
                // next finer one starts again at the first tile.
                all_drawn = primitive(context, dc, tile, bits, info, rop) == StretchResult::Drawn;
                x += dest_w[size_t(column)];
                source_x += source_w[size_t(column)];
            }
            y += dest_h[size_t(row)];
            source_y_end = source_y;
        }
        if (all_drawn)
            return true;
    }
    // Even the grid of 6 x 6 tiles was not completed. Tiles drawn before the failure stay on the
    // destination.
    return false;
}

} // namespace gdi_internal
