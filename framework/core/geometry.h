#pragma once

#include <cstdint>

// The plain geometry records: positions, extents and areas on the integer pixel grid, copied by value.
// A Rect is inclusive on all four sides: it covers columns left..right and rows top..bottom, so its
// width is right - left + 1 and the all-zero Rect is the single pixel at the origin. "Shifted" halves
// below are arithmetic shifts (toward minus infinity); "/ 2" truncates toward zero; rounding is to the
// nearest integer with halves away from zero.

struct Size {
    int32_t width = 0;
    int32_t height = 0;
};

struct Point {
    int32_t x = 0;
    int32_t y = 0;

    bool operator==(const Point&) const = default;

    void negate();
    double distance_squared(Point other) const;
    double distance(Point other) const;
    // Componentwise minimum or maximum, in place.
    void min(Point other);
    void min(Size size);
    void max(Point other);
    void max(Size size);
    // Remainders take the sign of the dividend; a zero extent leaves its coordinate.
    void modulo(Size size);
    // modulo, then a negative coordinate gets the extent added.
    void wrap(Size size);
    // Degrees clockwise from straight up (smaller y), 0 to below 360.
    double bearing_to(Point other) const;
    void move_toward(Point other, double distance);
    bool is_within(Point other, double distance) const;
    // 0 degrees points up, 90 to the right.
    void move_polar(double angle, double distance);
    void scale(double f);
    void scale_xy(double fx, double fy);
    void divide(double f);
    void divide_xy(double fx, double fy);
};

struct Rect {
    int32_t left = 0;
    int32_t top = 0;
    int32_t right = 0;
    int32_t bottom = 0;

    Rect() = default;
    Rect(int32_t left_, int32_t top_, int32_t right_, int32_t bottom_)
        : left(left_)
        , top(top_)
        , right(right_)
        , bottom(bottom_)
    {
    }
    Rect(Point top_left, Point bottom_right);

    bool operator==(const Rect&) const = default;

    int32_t width() const { return right - left + 1; }
    int32_t height() const { return bottom - top + 1; }
    bool is_valid() const { return right >= left && bottom >= top; }

    void set(int32_t left_, int32_t top_, int32_t right_, int32_t bottom_);
    void set(Point top_left, Point bottom_right);
    void set_xywh(int32_t x, int32_t y, int32_t width_, int32_t height_);
    void zero();
    bool near_equal(const Rect& other, int32_t tolerance) const;
    // Reads "left,top,right,bottom" in decimal; a word may stand before the numbers. The order of the
    // sides is not checked. False (and no change) when a number or a comma is missing.
    bool parse(const char* text);

    void offset(int32_t dx, int32_t dy);
    void offset_diagonal(int32_t n);
    Rect operator+(Point p) const;
    Rect& operator+=(Point p);
    Rect& operator-=(Point p);
    void move_left_to(int32_t x);
    void move_top_to(int32_t y);
    void move_to_origin();
    void center_on(Point p);
    void center_width_at(int32_t x);
    void set_horizontal_centered(int32_t x, int32_t w);
    void center_height_at(int32_t y);
    void set_vertical_centered(int32_t y, int32_t h);
    // 1 top centre, 2 top right, 3 right centre, 4 bottom right, 5 bottom centre, 6 bottom left,
    // 7 left centre, 8 top left, any other code the centre.
    Point anchor_point(int32_t code) const;
    bool contains(Point p) const;
    bool contains_rect(const Rect& other) const;
    bool overlaps(const Rect& other) const;
    // In place; without an overlap the result is left invalid.
    void intersect(const Rect& other);
    void unite(const Rect& other);
    int64_t intersection_area(const Rect& other) const;
    void normalize();
    double diagonal_squared() const;
    double diagonal() const;

    // When the sides cross, both become the shifted mean.
    void inset_horizontal(int32_t n);
    void inset_vertical(int32_t n);
    void inset(int32_t n);
    void inset_xy(int32_t dx, int32_t dy);
    void inset_horizontal_fraction(double f);
    void inset_vertical_fraction(double f);
    void inset_fraction(double f);
    // Crossing sides are not treated.
    void deflate(const Rect& margins);
    void center_width(int32_t w);
    void center_height(int32_t h);
    // False and no change unless the rectangle is wider (taller) than w (h).
    bool try_center_width(int32_t w);
    bool try_center_height(int32_t h);
    bool try_center_size(Size size);
    bool align_right_width(int32_t w);
    // 'a' centres, 'b' aligns right, any other letter keeps the leftmost w columns (never widens).
    bool align_width(char letter, int32_t w);
    void center_size(Size size);
    Rect centered_size(Size size) const;
    // The largest band of the Size's proportions, centred.
    void fit_aspect(Size size);
    int32_t square_centered();
    int32_t square_top_left();
    void square_at(Point p, int32_t side);
    void square_at_center(int32_t side);
    // Widens and heightens the rectangle to at least the size, keeping its top-left corner.
    void grow_to_size(Size size);
    // Moves and if needed shrinks the rectangle into another; true when it changed.
    bool fit_inside(const Rect& other);
    // Cuts the cheapest side so that the rectangle no longer overlaps another.
    void exclude(const Rect& other);

    void scale(double f);
    void scale_xy(double fx, double fy);
    void divide_xy(double fx, double fy);
    // The result covers every pixel that the scaled area touches.
    void divide_outward(double fx, double fy);
    void scale_width_from_left(double f);
    void scale_width_from_right(double f);
    void scale_width_centered(double f);
    void scale_height_from_top(double f);
    void scale_height_from_bottom(double f);
    void scale_height_centered(double f);
    // One step of an animation toward the target.
    void move_toward(const Rect& target, double t);
    int32_t x_at(double f) const;
    int32_t y_at(double f) const;
    Point point_at(double fx, double fy) const;
};
