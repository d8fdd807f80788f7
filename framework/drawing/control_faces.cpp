/*
 * Draws the small parts of controls onto a canvas. Check marks, caption buttons and radio buttons
 * start as indexed pictures computed here from plain geometry, wrapped as BMP files and registered
 * as program resources no later than the first cache miss. A draw call asks a FaceCache for its
 * colours: a hit returns the finished image, a miss loads the resource, sets the palette entries
 * and keeps the result. Meter bars, the crosshair and glyph boxes use no stored picture. The
 * caches and registered bytes are static state shared by the callers.
 */
#include "framework/drawing/control_faces.h"

#include "framework/drawing/bevels.h"
#include "framework/drawing/canvas.h"
#include "framework/drawing/command_image.h"
#include "framework/drawing/dib_bitmap.h"
#include "framework/drawing/drawing_internal.h"
#include "framework/drawing/image_drawing.h"
#include "framework/drawing/interface_scaling.h"
#include "framework/drawing/program_resources.h"
#include "framework/drawing/shapes.h"
#include "framework/drawing/surface.h"

#include <algorithm>
#include <array>
#include <cmath>
#include <memory>
#include <vector>

namespace {

// Distance from a point to a segment.
double segment_distance(double px, double py, double ax, double ay, double bx, double by)
{
    const double dx = bx - ax, dy = by - ay;
    // The point is projected onto the line and t clamped to 0..1, so beyond an end the distance is
    // to that end point. The ends must differ, as the squared length is the divisor.
    const double t = std::clamp(((px - ax) * dx + (py - ay) * dy) / (dx * dx + dy * dy), 0.0, 1.0);
    return std::hypot(px - (ax + t * dx), py - (ay + t * dy));
}

// The check mark: 36 x 36, 4 bits; 0 the box's fill, 1 the mark, 2 its lit upper edge, 3 its shaded
// lower edge.
DibBitmap check_mark_make()
{
    DibBitmap b;
    if (!b.create(36, 36, 4))
        return b;
    // create writes just the header; pixels further than 4.2 from the mark are not set below and
    // rely on this zero.
    b.pixels_clear();
    for (int32_t y = 0; y < 36; ++y)
        for (int32_t x = 0; x < 36; ++x) {
            const double cx = x + 0.5, cy = y + 0.5;
            // Two strokes sharing the corner (14, 26), so taking the nearer one joins them without
            // a seam.
            const double d
                = std::min(segment_distance(cx, cy, 7, 18, 14, 26), segment_distance(cx, cy, 14, 26, 29, 9));
            // Below 3 is the mark, from 3 to 4.2 its rim. On the long stroke the rim splits at cy
            // = 26 - (cx - 14): pixels (21, 12) and (21, 22) both lie about 3.3 away, and against
            // the limit 18.5 the first gets 2 and the second 3.
            if (d < 3.0)
                b.pixel_set(x, y, 1);
            else if (d < 4.2)
                b.pixel_set(x, y, cy < 18 + (cx - 7) * 0.2 && cx < 14 ? 2 : (cy < 26 - (cx - 14) ? 2 : 3));
        }
    return b;
}

// The caption-button face: 36 x 36, 4 bits; 0 outside the rounded square (transparent), 1 the face,
// 2 its lit top and left edge, 3 its shaded bottom and right edge.
DibBitmap caption_face_make()
{
    DibBitmap b;
    if (!b.create(36, 36, 4))
        return b;
    b.pixels_clear();
    constexpr double radius = 7;
    for (int32_t y = 0; y < 36; ++y)
        for (int32_t x = 0; x < 36; ++x) {
            // The nearest point of the inner square 7..29. Along a straight side one coordinate is
            // clamped and the depth is measured square to that side; in a corner both are, which
            // rounds it. Pixel (0, 0) is 9.2 from (7, 7), so its depth is -2.2 and it stays
            // outside.
            const double cx = std::clamp(x + 0.5, radius, 36 - radius),
                         cy = std::clamp(y + 0.5, radius, 36 - radius);
            const double d = radius - std::hypot(x + 0.5 - cx, y + 0.5 - cy); // depth inside the outline
            if (d < 0)
                continue;
            const int32_t edge = std::min({ x, y, 35 - x, 35 - y });
            // On the left side column 1 has depth 1.5 and belongs to the rim, column 2 has 2.5 and
            // is face. The diagonal x + y = 36 parts lit from shaded: (0, 18) is lit, (35, 18)
            // shaded.
            if (d >= 2.5 && edge >= 2)
                b.pixel_set(x, y, 1);
            else
                b.pixel_set(x, y, x + y < 36 ? 2 : 3);
        }
    return b;
}

// The radio button: 44 x 44, 8 bits; 17 outside (transparent), 18 the inside (the skin's radio interior),
// 0 the outline round it, 6 the dot. Unchecked, the dot takes the inside's colour and the button is empty.
DibBitmap radio_make()
{
    DibBitmap b;
    if (!b.create(44, 44, 8))
        return b;
    b.pixels_clear();
    for (int32_t y = 0; y < 44; ++y)
        for (int32_t x = 0; x < 44; ++x) {
            // Tested from the centre outwards, so the first limit that holds names the ring. Pixel
            // (40, 22) has r of about 18.5 and falls in the outline.
            const double r = std::hypot(x + 0.5 - 22, y + 0.5 - 22);
            int32_t index = 17;
            if (r <= 8.5)
                index = 6;
            else if (r <= 18)
                index = 18;
            else if (r <= 21.5)
                index = 0;
            // Outside pixels must be written too, because the cleared value 0 means the outline in
            // this picture.
            b.pixel_set(x, y, uint32_t(index));
        }
    return b;
}

struct StockFile {
    int32_t id;
    String bytes;
};

// Static, so the address given to program_resources_register stays valid until the program ends.
std::array<ProgramResource, 3>& stock_table()
{
    static std::array<ProgramResource, 3> table;
    return table;
}

// One cache of recoloured images, keyed by its colour pair; the newest 5 kept.
struct FaceCache {
    struct Entry {
        Color a;
        Color b;
        std::unique_ptr<CommandImage> image;
    };
    // Oldest first. A hit does not move its entry, so age counts from creation and not from the
    // last use.
    std::vector<Entry> entries;

    // The id is not part of the key, so one cache must serve one picture, and recolour may depend
    // on nothing but a and b. The image belongs to the cache: use the pointer before another get
    // or a trim can drop it. A failed load returns null and stores nothing, so the next call tries
    // again.
    template <typename Recolour> CommandImage* get(int32_t id, Color a, Color b, Recolour recolour)
    {
        for (auto& e : entries)
            if (e.a == a && e.b == b)
                return e.image.get();
        stock_images_register();
        DibBitmap bitmap;
        if (!bitmap.binary_resource_load(id))
            return nullptr;
        // Works on a private copy of the bytes; the registered picture stays as it was for the
        // next colour pair.
        recolour(bitmap);
        drawing_internal::caches_listener_ensure();
        // Room is made before adding, so a sixth pair pushes out the first and the count stays at
        // 5.
        if (entries.size() >= 5)
            entries.erase(entries.begin());
        auto image = std::make_unique<CommandImage>();
        image->bitmap_set(bitmap);
        entries.push_back(Entry { a, b, std::move(image) });
        return entries.back().image.get();
    }
    // Keeps the newest entry; true when any went.
    bool trim()
    {
        if (entries.size() <= 1)
            return false;
        entries.erase(entries.begin(), entries.end() - 1);
        return true;
    }
};

// The frame of check boxes and radio buttons: black, as it reads on a light box; on a dark box (a
// dark skin, whose window is dark as well) black would vanish, so white is taken there.
Color face_frame_color(Color fill)
{
    return color_readable_text(fill, Color(0u), Color(255, 255, 255));
}

FaceCache g_check_mark_cache;
FaceCache g_caption_face_cache;
// With one cache for both states, checked and unchecked buttons would compete for the same five
// places.
FaceCache g_radio_checked_cache;
FaceCache g_radio_unchecked_cache;

} // namespace

bool drawing_internal::face_caches_trim()
{
    bool released = false;
    // trim stands before the || so that it still runs for the remaining caches once one has
    // released something.
    for (FaceCache* cache :
        { &g_check_mark_cache, &g_caption_face_cache, &g_radio_checked_cache, &g_radio_unchecked_cache })
        released = cache->trim() || released;
    return released;
}

void stock_images_register()
{
    static bool registered = false;
    if (registered)
        return;
    // Set before the work, so a picture that could not be made is not attempted again.
    registered = true;
    // The resource entries hold bare pointers into these strings, which therefore must outlive
    // this call.
    static std::array<String, 3> files;
    const DibBitmap pictures[3] = { check_mark_make(), caption_face_make(), radio_make() };
    const int32_t ids[3] = { STOCK_IMAGE_CHECK_MARK, STOCK_IMAGE_CAPTION_FACE, STOCK_IMAGE_RADIO };
    for (size_t i = 0; i < 3; ++i) {
        // binary_resource_load expects a BMP file header, which a bare DIB lacks. If adding it
        // fails the entry is left empty, and bmp_file_load refuses it.
        files[i] = pictures[i].dib();
        if (!dib_to_bmp_file(files[i]))
            files[i].clear();
        // data() is taken after the header went in, since growing the string can move its bytes.
        stock_table()[i] = ProgramResource { RESOURCE_TYPE_BINARY, ids[i],
            reinterpret_cast<const uint8_t*>(files[i].data()), size_t(files[i].length()) };
    }
    program_resources_register(stock_table().data(), stock_table().size());
}

bool checkbox_face_draw(Canvas& canvas, const Rect& rect, Color fill, Color mark, uint32_t flags)
{
    // A box 40 high gets a frame of 2; below 40 the frame is 1.
    const int32_t t = std::max(1, rect.height() / 20);
    if (!rect_fill_bordered(canvas, rect, fill, face_frame_color(fill), t))
        return false;
    if (!(flags & FACE_CHECKED))
        return true;
    CommandImage* image = g_check_mark_cache.get(STOCK_IMAGE_CHECK_MARK, fill, mark, [&](DibBitmap& b) {
        // The mark is drawn opaque, so its background must match the box already filled
        // underneath.
        b.palette_set(0, fill);
        b.palette_set(1, mark);
        b.palette_set(2, mark.shade_get(0.15));
        b.palette_set(3, mark.shade_get(-0.15));
    });
    Rect inner = rect;
    // For a height of 40 this is 2 + 4 = 6 on each side. A box too small for it returns false with
    // the frame already drawn.
    inner.inset(t + rect.height() / 10);
    return image && inner.is_valid() && image_opaque_draw(canvas, *image, inner, 0, 1.0);
}

bool caption_face_draw(Canvas& canvas, const Rect& rect, Color color)
{
    CommandImage* image = g_caption_face_cache.get(STOCK_IMAGE_CAPTION_FACE, color, color, [&](DibBitmap& b) {
        b.palette_set(1, color);
        b.palette_set(2, color.shade_get(0.15));
        b.palette_set(3, color.shade_get(-0.15));
        b.transparent_index_set(0);
    });
    return image && image_transparent_draw(canvas, *image, rect, IMAGE_DRAW_TRANSPARENT, 1.0);
}

bool radio_face_draw(Canvas& canvas, const Rect& rect, Color ring, Color dot, uint32_t flags)
{
    const bool checked = (flags & FACE_CHECKED) != 0;
    // Besides hiding the dot this makes the key (ring, ring), so unchecked buttons with different
    // dot colours share one image.
    if (!checked)
        dot = ring;
    FaceCache& cache = checked ? g_radio_checked_cache : g_radio_unchecked_cache;
    CommandImage* image = cache.get(STOCK_IMAGE_RADIO, ring, dot, [&](DibBitmap& b) {
        b.palette_set(18, ring);
        b.palette_set(6, dot);
        // The outline is drawn as the check box's frame is: a rim shaded from a light inside stays
        // nearly the window's colour and the button cannot be seen.
        b.palette_set(0, face_frame_color(ring));
        b.transparent_index_set(17);
    });
    if (!image)
        return false;
    if (flags & FACE_OPAQUE)
        return image_opaque_draw(canvas, *image, rect, IMAGE_DRAW_TRANSPARENT, 1.0);
    return image_transparent_draw(canvas, *image, rect, IMAGE_DRAW_TRANSPARENT, 1.0);
}

Rect meter_bar_rect(const Rect& inner, double fraction, uint32_t flags)
{
    Rect bar = inner;
    if (flags & METER_UPWARD)
        bar.top = bar.bottom - int32_t(inner.height() * fraction);
    else
        bar.right = std::max(bar.left, bar.left + int32_t(inner.width() * fraction) - 1);
    return bar;
}

bool meter_draw(Canvas& canvas, const Rect& rect, double fraction, int32_t border, const Surface& background,
    const Surface& bar, uint32_t flags)
{
    const double brightness = (flags & METER_DIMMED) ? 0.8 : 1.0;
    if (!surface_box_draw(canvas, rect, background, border, flags, brightness))
        return false;
    Rect inner = rect;
    // A negative border counts as 0 here; otherwise the bar could reach outside the box.
    inner.inset(std::max(0, border));
    if (!inner.is_valid())
        return false;
    // An empty meter is a success with just its box drawn. It must leave here because
    // meter_bar_rect gives at least one column.
    if (fraction <= 0)
        return true;
    return surface_fill(canvas, meter_bar_rect(inner, fraction, flags), bar, brightness, 0);
}

bool crosshair_draw(Canvas& canvas, int32_t x, int32_t y, Color color)
{
    // Four arms around an open centre: g is where an arm begins and a where it ends, measured from
    // the point. Sizes follow the em, so the marker grows with the text.
    const int32_t t = std::max(1, em_pixels_get(0.06, &canvas)), g = em_pixels_get(0.15, &canvas);
    const int32_t a = em_pixels_get(0.6, &canvas);
    bool ok = rect_fill(canvas, Rect(x, y - a, x + t - 1, y - g), color);
    // The call stands before && ok, so the other arms are drawn even when one fails.
    ok = rect_fill(canvas, Rect(x, y + g, x + t - 1, y + a), color) && ok;
    ok = rect_fill(canvas, Rect(x - a, y, x - g, y + t - 1), color) && ok;
    return rect_fill(canvas, Rect(x + g, y, x + a, y + t - 1), color) && ok;
}

bool glyph_box_draw(Canvas& canvas, const Rect& rect, GlyphId glyph, Color glyph_color,
    const Surface& surface, int32_t border, uint32_t flags, double size_factor, double brightness)
{
    // The three glyph flags are this function's own and are taken out before the rest go to the
    // box. The box keeps full brightness; the brightness argument dims or lights the glyph alone.
    if (!surface_box_draw(canvas, rect, surface, border,
            flags & ~(GLYPH_BOX_PRESSED | GLYPH_BOX_SQUARE | GLYPH_BOX_NO_INSET), 1.0))
        return false;
    Rect r = rect;
    if (!(flags & GLYPH_BOX_NO_INSET))
        r.inset(border);
    if (size_factor > 0)
        r.inset_fraction(size_factor);
    if (flags & GLYPH_BOX_SQUARE)
        r.square_centered();
    // The box is already drawn, so a pressed button moves just its glyph, by one canvas pixel each
    // way.
    if (flags & GLYPH_BOX_PRESSED)
        r.offset(canvas.pixel_width_get(), canvas.pixel_height_get());
    return glyph_draw(canvas, glyph, r, glyph_color.lightness_scaled(brightness));
}
