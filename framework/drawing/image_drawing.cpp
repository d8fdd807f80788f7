/*
 * Draws bitmaps, memory contexts and icons onto a canvas by handing rectangles and a raster
 * operation to GDI. dib_draw_scaled draws directly when size and brightness already fit; otherwise
 * dib_scale_into builds a 24-bit picture that goes out through dib_draw and dib_draw_rect. There
 * the choice is between the bitmap's own masked drawing and a stretch with a brush selected on the
 * canvas, which has to be restored afterwards. The scaler keeps nothing between calls; the two
 * brushes are shared by the whole process.
 */
#include "framework/drawing/image_drawing.h"

#include "framework/drawing/canvas.h"
#include "framework/drawing/dd_bitmap.h"
#include "framework/drawing/dib_bitmap.h"
#include "framework/drawing/dib_bitmap_internal.h"
#include "framework/drawing/drawing_internal.h"
#include "framework/drawing/gdi_wrappers.h"
#include "framework/os/drawing/gdi.h"
#include "framework/os/drawing/icon.h"

#include <algorithm>
#include <cmath>
#include <vector>

using namespace dib_internal;

namespace {

// Bits 16 to 23 hold the truth table of brush (0xF0) and source (0xCC): 0xF0 & 0xCC = 0xC0 here,
// 0xF0 | 0xCC = 0xFC in the next one.
constexpr uint32_t ROP_MERGECOPY = 0x00C000CA; // source AND brush
constexpr uint32_t ROP_SOURCE_OR_BRUSH = 0x00FC008A;

// The process-wide grey and white brushes of dimmed and brightened drawing.
os::BrushHandle grey_brush()
{
    // Created at the first call and kept until the process ends, so a caller must not delete it.
    // ANDed with a pixel, 0x80 keeps just the top bit of a channel: 200 becomes 128 and 100
    // becomes 0.
    static const os::BrushHandle brush = gdi::solid_brush_create(Color(0x808080u));
    return brush;
}
os::BrushHandle white_brush()
{
    static const os::BrushHandle brush = gdi::solid_brush_create(Color(0xFFFFFFu));
    return brush;
}

// One destination pixel's source run along an axis, with the weights of its first and last pixels.
struct Run {
    // Both ends are inclusive source indexes. Pixels strictly between them weigh 1. When first
    // equals last the two weights are the same number and must be counted once.
    int32_t first = 0;
    int32_t last = 0;
    double first_weight = 0;
    double last_weight = 0;
};

// The scaler's runs: an accumulator advancing by `step` per destination pixel.
void runs_make(int32_t source, int32_t dest, double step, std::vector<Run>& runs)
{
    runs.resize(size_t(dest));
    // Source 3 to destination 2 gives step 1.5. Pixel 0 takes source 0 with weight 1 and source 1
    // with 0.5; pixel 1 takes source 1 with 0.5 and source 2 with 1. Each run's weights add up to
    // the step.
    double f = 0;
    for (int32_t i = 0; i < dest; ++i, f += step) {
        Run& r = runs[size_t(i)];
        r.first = std::min(int32_t(f), source - 1);
        // The last run ends at the source's far edge (f + step = 3 in a source of 3), one past the
        // last pixel. The clamp brings it back to pixel 2, whose weight then comes out as the full
        // 3 - 2 = 1.
        r.last = std::min(int32_t(f + step), source - 1);
        // When enlarging, the step is below 1 and a run may lie inside one pixel, so the step
        // itself caps the weight.
        r.first_weight = std::min(step, 1 - (f - r.first));
        r.last_weight = r.first == r.last ? r.first_weight : std::min(step, f + step - r.last);
    }
}

uint32_t channel_of(double v)
{
    // Gains above 1 can push a channel past 255, which would spill into the neighbouring channel
    // once shifted. The fraction is cut off, not rounded.
    return uint32_t(std::clamp(v, 0.0, 255.0));
}

} // namespace

bool dib_draw_rect(Canvas& canvas, DibBitmap& bitmap, const Rect& dest, const Rect& source, uint32_t flags)
{
    const os::DeviceContextHandle dc = canvas.hdc_get();
    if (os::is_null(dc) || bitmap.width() < 1)
        return false;
    // The transparent path comes first and ignores the dimmed and brightened flags.
    if (flags & IMAGE_DRAW_TRANSPARENT)
        return bitmap.draw(dc, dest, source);
    if (!bitmap.is_complete() || bitmap.header_size() < int32_t(INFO_HEADER_SIZE))
        return false;
    uint32_t rop = ROP_SRCCOPY;
    bool brush = false;
    // Dimmed wins when both flags are set. The brush has to be on the canvas before the stretch,
    // because the raster operation combines the source with the selected brush.
    if (flags & IMAGE_DRAW_DIMMED) {
        canvas.brush_select(grey_brush());
        rop = ROP_MERGECOPY;
        brush = true;
    } else if (flags & IMAGE_DRAW_BRIGHTENED) {
        canvas.brush_select(white_brush());
        rop = ROP_SOURCE_OR_BRUSH;
        brush = true;
    }
    // Stretched DIB rows count from the bottom of a bottom-up bitmap.
    Rect from = source;
    // Rows 2 to 4 of a 10-row bottom-up bitmap become 9 - 4 = 5 to 9 - 2 = 7. A height that is not
    // positive leaves the rows as given.
    if (bitmap.header().height > 0) {
        from.top = bitmap.height() - 1 - source.bottom;
        from.bottom = bitmap.height() - 1 - source.top;
    }
    const bool ok = gdi::dib_stretch_draw(dc, bitmap.pixels(), bitmap.dib().data(), dest, from, rop);
    // Restored whether or not the stretch succeeded, so a failed draw does not leave the grey or
    // white brush on the canvas.
    if (brush)
        canvas.brush_restore();
    return ok;
}

bool dib_draw(Canvas& canvas, DibBitmap& bitmap, const Rect& dest, uint32_t flags)
{
    // Rectangles include their right and bottom edges, hence the size minus one.
    return dib_draw_rect(canvas, bitmap, dest, Rect(0, 0, bitmap.width() - 1, bitmap.height() - 1), flags);
}

bool packed_dib_draw(Canvas& canvas, const void* bytes, size_t length, const Rect& dest)
{
    DibHeader header;
    if (os::is_null(canvas.hdc_get()) || !header.parse(bytes, length) || header.width <= 0
        || header.palette_entry_size != 4)
        return false;
    // The pixel offset and the image size are added in 64 bits and held against the length, so the
    // stretch is not given rows that run past the caller's bytes.
    const int64_t image = dib_image_size(header.width, header.height, int32_t(header.bits_per_pixel));
    if (image <= 0 || header.pixel_offset + image > int64_t(length))
        return false;
    return gdi::dib_stretch_draw(canvas.hdc_get(), static_cast<const uint8_t*>(bytes) + header.pixel_offset,
        bytes, dest, Rect(0, 0, header.width - 1, header.rows() - 1), ROP_SRCCOPY);
}

bool dib_scale_into(
    const DibBitmap& bitmap, int32_t width, int32_t height, uint32_t flags, double brightness, DibBitmap& out)
{
    if (bitmap.is_empty() || width <= 0 || height <= 0 || !out.create(width, height, 24))
        return false;
    // Destination pixels the loops below do not write keep this cleared value.
    out.pixels_clear();
    if (flags & IMAGE_DRAW_DIMMED)
        brightness *= IMAGE_DIMMED_GAIN;
    else if (flags & IMAGE_DRAW_BRIGHTENED)
        brightness *= IMAGE_BRIGHTENED_GAIN;
    const int32_t sw = bitmap.width(), sh = bitmap.height();
    // Source pixels per destination pixel on each axis; sx * sy is the source area behind one
    // destination pixel.
    const double sx = double(sw) / width, sy = double(sh) / height;
    std::vector<Run> columns, rows;
    runs_make(sw, width, sx, columns);
    runs_make(sh, height, sy, rows);
    const int32_t key = bitmap.transparent_index_get();
    const bool keyed = key >= 0;
    const bool fill_keyed = (flags & IMAGE_DRAW_FILL_KEYED) != 0;
    // The mask starts out fully transparent and the loop clears the bit of each pixel it covers.
    // With the fill flag it starts opaque, since uncovered pixels then get a colour too.
    if (keyed && !out.mask_fill(!fill_keyed))
        return false;
    const Color key_color = keyed ? bitmap.value_color_get(key) : COLOR_NONE;
    const bool wide = bitmap.bits() == 32;
    // Halving both sides gives an area of 4 and a threshold of 1.8: a block with one opaque source
    // pixel stays transparent, one with two is drawn.
    const double threshold = IMAGE_COVERED_SHARE * sx * sy;
    const double plain_gain = brightness / (sx * sy);
    std::vector<uint32_t> raw(static_cast<size_t>(sw)), colors(static_cast<size_t>(sw));
    // Four running sums per destination pixel: red, green, blue and opaque weight. They are zeroed
    // for each destination row.
    std::vector<double> sums(size_t(width) * 4);
    for (int32_t y = 0; y < height; ++y) {
        const Run& rr = rows[size_t(y)];
        std::fill(sums.begin(), sums.end(), 0.0);
        for (int32_t v = rr.first; v <= rr.last; ++v) {
            const double wy = v == rr.first ? rr.first_weight : (v == rr.last ? rr.last_weight : 1.0);
            // A source row that cannot be decoded adds neither colour nor weight.
            if (!bitmap.row_decode(v, raw.data(), colors.data()))
                continue;
            for (int32_t x = 0; x < width; ++x) {
                const Run& cr = columns[size_t(x)];
                double red = 0, green = 0, blue = 0, weight = 0;
                const auto add = [&](int32_t u, double w) {
                    if (keyed && raw[size_t(u)] == uint32_t(key))
                        return;
                    const uint32_t c = colors[size_t(u)];
                    // Below 32 bits a value over 0xFFFFFF is not a colour and is left out. A
                    // 32-bit pixel may use its top byte, so it is exempt.
                    if (!wide && c > 0xFFFFFF)
                        return;
                    red += w * (c & 0xFF);
                    green += w * (c >> 8 & 0xFF);
                    blue += w * (c >> 16 & 0xFF);
                    weight += w;
                };
                add(cr.first, cr.first_weight);
                // A one-pixel run was already counted by its first weight; adding its last would
                // count it twice.
                if (cr.last != cr.first) {
                    // The whole pixels between the two ends weigh 1: summed as integers.
                    uint64_t r = 0, g = 0, b = 0, n = 0;
                    for (int32_t u = cr.first + 1; u < cr.last; ++u) {
                        const uint32_t c = colors[size_t(u)];
                        if ((keyed && raw[size_t(u)] == uint32_t(key)) || (!wide && c > 0xFFFFFF))
                            continue;
                        r += c & 0xFF;
                        g += c >> 8 & 0xFF;
                        b += c >> 16 & 0xFF;
                        ++n;
                    }
                    red += double(r);
                    green += double(g);
                    blue += double(b);
                    weight += double(n);
                    add(cr.last, cr.last_weight);
                }
                double* s = &sums[size_t(x) * 4];
                s[0] += wy * red;
                s[1] += wy * green;
                s[2] += wy * blue;
                s[3] += wy * weight;
            }
        }
        for (int32_t x = 0; x < width; ++x) {
            const double* s = &sums[size_t(x) * 4];
            if (!keyed) {
                // Red sits in the low byte of the decoded colour but in bits 16 to 23 of the value
                // written, so the channels change places here.
                out.pixel_set(x, y,
                    channel_of(plain_gain * s[2]) << 16 | channel_of(plain_gain * s[1]) << 8
                        | channel_of(plain_gain * s[0]));
                continue;
            }
            if (s[3] < threshold) {
                if (fill_keyed && !key_color.is_none())
                    out.pixel_set(x, y, key_color.value());
                continue;
            }
            // Divides by the opaque weight alone, so keyed pixels do not darken the edge: with 3
            // of 4 pixels opaque, the average is that of those 3.
            const double g = brightness / s[3];
            out.pixel_set(
                x, y, channel_of(g * s[2]) << 16 | channel_of(g * s[1]) << 8 | channel_of(g * s[0]));
            out.mask_bit_set(x, y, false);
        }
    }
    return true;
}

bool dib_draw_scaled(
    Canvas& canvas, const DibBitmap& bitmap, const Rect& dest, uint32_t flags, double brightness)
{
    if (os::is_null(canvas.hdc_get()) || !drawing_internal::rect_is_drawable(dest))
        return false;
    // The direct route needs equal size, brightness exactly 1 and neither brightness flag;
    // otherwise the scaler has to compute the pixels.
    if (brightness == 1.0 && dest.width() == bitmap.width() && dest.height() == bitmap.height()
        && !(flags & (IMAGE_DRAW_BRIGHTENED | IMAGE_DRAW_DIMMED))) {
        DibBitmap& direct = const_cast<DibBitmap&>(bitmap);
        return dib_draw(canvas, direct, dest, flags);
    }
    DibBitmap scaled;
    if (!dib_scale_into(bitmap, dest.width(), dest.height(), flags, brightness, scaled))
        return false;
    // Brightness is already in the scaled pixels, so the caller's flags are not passed on. A mask
    // exists just when the source had a transparent index, and then decides the drawing mode.
    return dib_draw(canvas, scaled, dest, scaled.has_mask() ? uint32_t { IMAGE_DRAW_TRANSPARENT } : 0u);
}

bool ddb_draw(Canvas& canvas, DDBitmap& bitmap, const Rect& dest, uint32_t flags)
{
    const os::DeviceContextHandle dc = canvas.hdc_get();
    if (os::is_null(dc) || bitmap.is_empty() || !drawing_internal::rect_is_drawable(dest))
        return false;
    const Size size = bitmap.size_get();
    const auto blit = [&](os::DeviceContextHandle source, uint32_t rop) {
        return os::stretch_blt(
            dc, dest.left, dest.top, dest.width(), dest.height(), source, 0, 0, size.width, size.height, rop);
    };
    if (flags & IMAGE_DRAW_TRANSPARENT) {
        const os::DeviceContextHandle mask = bitmap.mask_get(canvas);
        if (!os::is_null(mask)) {
            // ANDing the mask keeps the destination where the mask is white and blackens it where
            // it is black; ORing the bitmap then fills the black part. The second blit runs even
            // when the first failed, and both must succeed for true.
            const bool masked = blit(mask, ROP_SRCAND);
            return blit(bitmap.hdc_get(), ROP_SRCPAINT) && masked;
        }
    }
    // Also reached when transparency was asked for but the bitmap has no mask: it is then copied
    // opaquely.
    return blit(bitmap.hdc_get(), ROP_SRCCOPY);
}

bool stretch_from(Canvas& canvas, os::DeviceContextHandle source, const Rect& source_rect, const Rect& dest)
{
    if (os::is_null(canvas.hdc_get()) || os::is_null(source) || !drawing_internal::rect_is_drawable(dest)
        || !drawing_internal::rect_is_drawable(source_rect))
        return false;
    return os::stretch_blt(canvas.hdc_get(), dest.left, dest.top, dest.width(), dest.height(), source,
        source_rect.left, source_rect.top, source_rect.width(), source_rect.height(), ROP_SRCCOPY);
}

bool memory_canvas_blit_to(MemoryCanvas& canvas, os::DeviceContextHandle dest, Point point, Size size)
{
    if (os::is_null(canvas.hdc_get()) || os::is_null(dest))
        return false;
    const Size own = canvas.size_get();
    size.width = std::min(size.width, own.width);
    size.height = std::min(size.height, own.height);
    // With scaling on, the size is turned into the canvas's logical units: 300 at a scale of 1.5
    // becomes 200. Rounding can bring a small size to 0, so the check for an empty size follows.
    if (canvas.scaling_get()) {
        size.width = int32_t(std::lround(size.width / canvas.scale_x_get()));
        size.height = int32_t(std::lround(size.height / canvas.scale_y_get()));
    }
    if (size.width <= 0 || size.height <= 0)
        return false;
    // Blit coordinates are logical. Adding each context's window origin cancels its shift, so the
    // copy starts at the canvas's top-left corner and lands at the point as if neither origin had
    // moved.
    const os::Point dest_origin = os::window_origin_get(dest);
    const os::Point source_origin = os::window_origin_get(canvas.hdc_get());
    return os::bit_blt(dest, point.x + dest_origin.x, point.y + dest_origin.y, size.width, size.height,
        canvas.hdc_get(), source_origin.x, source_origin.y, ROP_SRCCOPY);
}

bool icon_draw(Canvas& canvas, const Rect& rect, os::IconHandle icon, os::BrushHandle background)
{
    if (os::is_null(canvas.hdc_get()) || os::is_null(icon) || !drawing_internal::rect_is_drawable(rect))
        return false;
    return os::icon_draw(canvas.hdc_get(), rect.left, rect.top, icon, rect.width(), rect.height(), 0,
        background, os::DI_NORMAL);
}
