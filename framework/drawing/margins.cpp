/*
 * Converts margins to pixels, with one set of methods for em lengths and one for gap units. The em
 * methods cut fractions off, while the gap methods round to the nearest pixel. The totals convert
 * the summed lengths, so they can differ from the sum of the converted sides: at 16 pixels per em,
 * two sides of 0.1 give 1 each, but 3 together.
 */
#include "framework/drawing/margins.h"

#include "framework/drawing/interface_scaling.h"

int32_t Margins::left_get(const Canvas* canvas) const
{
    return em_pixels_get(left, canvas);
}
int32_t Margins::top_get(const Canvas* canvas) const
{
    return em_pixels_get(top, canvas);
}
int32_t Margins::right_get(const Canvas* canvas) const
{
    return em_pixels_get(right, canvas);
}
int32_t Margins::bottom_get(const Canvas* canvas) const
{
    return em_pixels_get(bottom, canvas);
}
// The sums convert once, so that they do not carry two roundings.
int32_t Margins::horizontal_get(const Canvas* canvas) const
{
    return em_pixels_get(left + right, canvas);
}
int32_t Margins::vertical_get(const Canvas* canvas) const
{
    return em_pixels_get(top + bottom, canvas);
}
// The rectangle only carries the four margins; it is not an area, so its width and height mean
// nothing.
Rect Margins::rect_get(const Canvas* canvas) const
{
    return Rect { left_get(canvas), top_get(canvas), right_get(canvas), bottom_get(canvas) };
}
Size Margins::size_get(const Canvas* canvas) const
{
    return Size { horizontal_get(canvas), vertical_get(canvas) };
}

int32_t Margins::left_gap_get(const Canvas& window) const
{
    return gap_pixels_get(left, &window);
}
// Vertical gaps also follow the canvas's scale_x, because gap_pixels_get uses that one scale for
// both directions.
int32_t Margins::top_gap_get(const Canvas& window) const
{
    return gap_pixels_get(top, &window);
}
int32_t Margins::right_gap_get(const Canvas& window) const
{
    return gap_pixels_get(right, &window);
}
int32_t Margins::bottom_gap_get(const Canvas& window) const
{
    return gap_pixels_get(bottom, &window);
}
int32_t Margins::horizontal_gap_get(const Canvas& window) const
{
    return gap_pixels_get(left + right, &window);
}
int32_t Margins::vertical_gap_get(const Canvas& window) const
{
    return gap_pixels_get(top + bottom, &window);
}
Rect Margins::rect_gap_get(const Canvas& window) const
{
    return Rect { left_gap_get(window), top_gap_get(window), right_gap_get(window), bottom_gap_get(window) };
}
