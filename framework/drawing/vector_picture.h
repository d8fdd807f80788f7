#pragma once
// A small picture drawn from shapes (discs, rings, strokes, convex polygons) with one pixel of smoothing
// at every edge, on a transparent square. Stock images and the application's command pictures are made
// with it once at start-up and kept among the program's bitmap resources.

#include "framework/drawing/dib_bitmap.h"

#include <array>
#include <cstdint>
#include <vector>

struct PictureSegment {
    double ax, ay, bx, by;
};

class VectorPicture {
public:
    explicit VectorPicture(int32_t side);

    int32_t side() const { return m_side; }
    void disc(double cx, double cy, double r, uint32_t rgb);
    // A circle's outline of the given line width.
    void ring(double cx, double cy, double r, double width, uint32_t rgb);
    // Lines with round ends.
    void strokes(const std::vector<PictureSegment>& segments, double width, uint32_t rgb);
    // A convex polygon, its points in clockwise order on the screen.
    void polygon(const std::vector<std::array<double, 2>>& points, uint32_t rgb);
    // An axis-aligned rectangle with rounded corners.
    void box(double left, double top, double right, double bottom, double radius, uint32_t rgb);
    // A 32-bit bitmap of the picture (transparent where nothing was drawn); empty when it cannot be made.
    DibBitmap bitmap() const;

private:
    template <typename Distance> void fill(uint32_t rgb, Distance distance);
    void blend(int32_t x, int32_t y, uint32_t rgb, double alpha);

    int32_t m_side = 0;
    std::vector<uint32_t> m_pixels; // straight (not premultiplied) 0xAARRGGBB, row by row
};
