#pragma once
// Regions: sets of pixels made of rectangles, ellipses, rounded rectangles and polygons, with the
// algebra of the drawing interface (and, or, xor, difference, copy). Backed by pixman, which stays
// inside the platform layer (region_internal.h reaches it).
//
// Coordinates are device pixels. Every shape constructor takes its bounding rectangle in the
// exclusive form of the drawing interface; ellipses and rounded rectangles keep that interface's
// rule that their shape covers one pixel less than the bounding rectangle on the right and bottom,
// so that {0, 0, 11, 11} gives an ellipse ten pixels across.

#include "framework/os/types.h"

#include <cstddef>
#include <vector>

namespace os {

// Modes of `Region::combine`.
constexpr int RGN_AND = 1;
constexpr int RGN_OR = 2;
constexpr int RGN_XOR = 3;
constexpr int RGN_DIFF = 4;
constexpr int RGN_COPY = 5;

// What a region operation reports about its result.
constexpr int REGION_ERROR = 0;
constexpr int NULLREGION = 1;
constexpr int SIMPLEREGION = 2;
constexpr int COMPLEXREGION = 3;

// Polygon fill modes.
constexpr int ALTERNATE = 1;
constexpr int WINDING = 2;

class Region {
public:
    Region();
    explicit Region(const Rect& rect);
    Region(const Region& other);
    Region(Region&& other) noexcept;
    Region& operator=(const Region& other);
    Region& operator=(Region&& other) noexcept;
    ~Region();

    static Region from_rects(const Rect* rects, std::size_t count);
    // The ellipse inside `box`, one pixel short on the right and bottom (see above).
    static Region ellipse(const Rect& box);
    // A rectangle with rounded corners whose corner ellipse is corner_width x corner_height.
    static Region round_rect(const Rect& box, int corner_width, int corner_height);
    // The pixels whose centres lie inside the polygon, by the fill mode (ALTERNATE or WINDING).
    static Region polygon(const Point* points, std::size_t count, int fill_mode);
    static Region polygons(const Point* points, const int* counts, std::size_t polygon_count, int fill_mode);

    // Queries.
    bool is_empty() const;
    int complexity() const; // NULLREGION, SIMPLEREGION or COMPLEXREGION
    Rect bounds_get() const; // {0,0,0,0} when empty
    bool contains(Point p) const;
    bool intersects(const Rect& rect) const;
    std::vector<Rect> rects_get() const; // in bands, top to bottom, left to right
    friend bool operator==(const Region& a, const Region& b);

    // Commands. Each returns the complexity of the result.
    int rect_set(const Rect& rect);
    int clear();
    int combine(const Region& a, const Region& b, int mode); // this = a <mode> b; REGION_ERROR for a bad mode
    int intersect(const Rect& rect);
    int unite(const Rect& rect);
    int subtract(const Rect& rect);
    int offset(int dx, int dy);

private:
    friend struct RegionAccess;
    // The pixman region, kept in place: a region is a value that the window system copies freely, so
    // it costs no allocation of its own (region.cpp checks that the size fits).
    alignas(8) unsigned char m_storage[24] {};
};

} // namespace os
