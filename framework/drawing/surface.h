#pragma once
// How the framework fills an area: a solid colour, one of thirteen gradients of up to four colours, or
// an image stretched, centred or tiled over it, with a brightness. Every interface colour of a skin is
// a Surface; it is stored as one line of text ("50,114,210;ctype=4;color2='50,114,210';...").
//
// Also here: the canvas operations that paint gradients and surfaces, and image tiling.

#include "framework/containers/pointer_holder.h"
#include "framework/core/geometry.h"
#include "framework/core/string.h"
#include "framework/drawing/color.h"
#include "framework/os/drawing/gdi_handles.h"

#include <cstdint>

class Canvas;
class CommandImage;
class DDBitmap;
class DibBitmap;

inline constexpr int32_t SURFACE_SIZE_UNSET = INT32_MIN;
// The colour painted where an image surface has no image.
inline constexpr uint32_t SURFACE_MISSING_IMAGE_COLOR = 0x6E00FF; // RGB(255, 0, 110)
// Tiling stops after the row in which this many blits were exceeded.
inline constexpr int32_t SURFACE_TILE_BLITS_MAX = 5000;

// SurfaceDrawFlags
inline constexpr uint32_t SURFACE_ROUND_ENDS = 0x10;
inline constexpr uint32_t SURFACE_TILE_FROM_ORIGIN = 0x200;

struct Surface {
    // Colour types.
    static constexpr int32_t SOLID = 0;
    static constexpr int32_t TYPE_MAX = 13;
    // Image types.
    static constexpr int32_t IMAGE_NONE = 0;
    static constexpr int32_t IMAGE_STRETCH = 1;
    static constexpr int32_t IMAGE_CENTRE = 2;
    static constexpr int32_t IMAGE_TILE = 3;

    Surface();
    ~Surface();
    // A borrowed image is shared by the copy, an owned one copied.
    Surface(const Surface& other);
    Surface& operator=(const Surface& other);

    bool uses_color3() const { return ctype >= 3 && ctype <= 13 && ctype != 10; }
    bool uses_color4() const
    {
        return ctype == 3 || ctype == 6 || ctype == 7 || ctype == 8 || ctype == 9 || ctype == 11;
    }
    bool is_solid(Color color) const { return ctype == 0 && itype == 0 && color1 == color; }
    Color average_color_get() const;
    // The image's size for an area: negative sizes are percentages of the area, unset ones the image's.
    Size image_size_get(Size area) const;
    // The average colour of the image's pixels; Color::NONE without an image.
    Color image_average_color_get() const;

    // ---- The image ----
    // Lets go of the image (destroyed when owned) and owns a new empty one.
    CommandImage* image_create();
    void image_release();
    void image_borrow(CommandImage* borrowed);
    // An own image with a copy of the pixels; without pixels (none, or no width) no image.
    void image_pixels_set(const DibBitmap* pixels);
    // An own copy of the other surface's image pixels, or no image when it has none.
    void image_copy_from(const Surface& other);

    void reset();
    void clear();
    void solid_keep();
    void solid_set(Color color);
    void vertical_gradient4_set(Color c1, Color c2, Color c3, Color c4);

    // The one-line text form; parse starts from a reset Surface.
    bool parse(const String& text);
    void text_get(String& out) const;

    int32_t ctype = 0;
    int32_t itype = 0;
    Color color1 { 0u };
    Color color2 { 0u };
    Color color3 { 0u };
    Color color4 { 0u };
    int32_t width = SURFACE_SIZE_UNSET;
    int32_t height = SURFACE_SIZE_UNSET;
    int32_t offsetx = 0;
    int32_t offsety = 0;
    int32_t offsetd = 0;
    // Owned, or borrowed from the skin's texture table, which loads it from `stock` or `imagefile`.
    PointerHolder<CommandImage> image;
    String imagefile;
    int32_t stock = -1;
    double bright = 1.0;
    float widthf = 1.0f;
    float heightf = 1.0f;
    bool width_is_fraction = false;
    bool height_is_fraction = false;
};

// ---- Gradients (inclusive rectangles; false without a context or for an empty rectangle) ----
bool gradient_fill(Canvas& canvas, const Rect& rect, Color c1, Color c2, bool horizontal);
bool gradient_two_h_fill(Canvas& canvas, const Rect& rect, Color c1, Color c2, Color c3);
bool gradient_two_v_fill(Canvas& canvas, const Rect& rect, Color c1, Color c2, Color c3);
bool gradient_thirds_h_fill(Canvas& canvas, const Rect& rect, Color c1, Color c2, Color c3, Color c4);
bool gradient_thirds_v_fill(Canvas& canvas, const Rect& rect, Color c1, Color c2, Color c3, Color c4);
bool gradient_halves_h_fill(Canvas& canvas, const Rect& rect, Color c1, Color c2, Color c3, Color c4);
bool gradient_halves_v_fill(Canvas& canvas, const Rect& rect, Color c1, Color c2, Color c3, Color c4);
bool gradient_mesh_fill(Canvas& canvas, const Rect& rect, Color top_left, Color top_right, Color bottom_left,
    Color bottom_right, Color centre);
bool gradient_corners_fill(
    Canvas& canvas, const Rect& rect, Color top_left, Color top_right, Color bottom_left, Color bottom_right);
bool gradient_center_fill(Canvas& canvas, const Rect& rect, Color c1, Color c2);
bool gradient_edges_mesh_fill(
    Canvas& canvas, const Rect& rect, Color left, Color top, Color right, Color bottom, Color centre);
bool gradient_edges_fill(Canvas& canvas, const Rect& rect, Color left, Color top, Color right, Color bottom);
bool gradient_diagonal_fill(Canvas& canvas, const Rect& rect, Color c1, Color c2, Color c3);
bool gradient_antidiagonal_fill(Canvas& canvas, const Rect& rect, Color c1, Color c2, Color c3);
// The platform's gradient primitive is used when available; tests turn it off to exercise the
// band-by-band and block-by-block fallbacks.
void gradient_primitive_enable(bool enabled);

// ---- Surfaces and tiles ----
bool surface_fill(Canvas& canvas, const Rect& rect, const Surface& surface, double factor, uint32_t flags);
bool image_tile(Canvas& canvas, const Rect& rect, CommandImage& image, Size size, Point offset,
    int32_t row_shift, double factor, uint32_t flags);
bool bitmap_tile(Canvas& canvas, const Rect& rect, DDBitmap& bitmap, int32_t offset_x, int32_t offset_y,
    int32_t row_shift, uint32_t flags);
// The blits the last bitmap_tile made (for tests).
int32_t bitmap_tile_blit_count();
