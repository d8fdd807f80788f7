/*
 * Does the arithmetic on integer points and on rectangles whose right and bottom edges belong to
 * them, mostly by changing the object in place. A rectangle stores only its four edges, so its
 * size is derived again whenever it is needed, and code that moves one edge has to read the old
 * size or the old edge first. The fraction and factor methods turn their argument into whole
 * pixels and either hand that to the integer methods or set the edges themselves. Sums and
 * differences that could leave the 32-bit range are widened to 64 bits or to double in many
 * places, and two helpers supply halves that round toward minus infinity.
 */
#include "framework/core/geometry.h"

#include "framework/core/numeric.h"

#include <algorithm>
#include <climits>
#include <cmath>
#include <cstdint>
#include <cstdlib>

namespace {

int32_t shifted_half(int64_t value)
{
    // The shift rounds down where a division would truncate: -3 gives -2, while -3 / 2 gives -1.
    // Centring therefore behaves the same on both sides of the origin.
    return static_cast<int32_t>(value >> 1);
}

int32_t shifted_mean(int32_t a, int32_t b)
{
    // Widened before the addition, since two large coordinates can sum past the 32-bit range
    // although their mean fits.
    return shifted_half(int64_t(a) + b);
}

// Reads a signed decimal integer: leading blanks and a sign allowed, stops at the first non-digit.
int32_t read_int(const char* text)
{
    while (*text == ' ' || *text == '\t')
        ++text;
    bool negative = false;
    if (*text == '-' || *text == '+')
        negative = *text++ == '-';
    // Accumulated unsigned so that too many digits wrap around instead of overflowing a signed
    // integer. Text without a digit gives 0.
    uint32_t value = 0;
    while (*text >= '0' && *text <= '9')
        value = value * 10u + static_cast<uint32_t>(*text++ - '0');
    // Negating while still unsigned lets -2147483648 through, whose magnitude does not fit a
    // positive int32_t.
    return static_cast<int32_t>(negative ? 0u - value : value);
}

int32_t modulo_of(int32_t value, int32_t extent)
{
    // The 64-bit dividend keeps the smallest int32_t modulo -1 defined. The extent must not be
    // zero; Point::modulo checks that before calling.
    return static_cast<int32_t>(int64_t(value) % extent);
}

} // namespace

// ---- Point ----

void Point::negate()
{
    x = -x;
    y = -y;
}

double Point::distance_squared(Point other) const
{
    // Converted before subtracting, so points at opposite ends of the coordinate range do not
    // overflow.
    double dx = double(other.x) - x;
    double dy = double(other.y) - y;
    return dx * dx + dy * dy;
}

double Point::distance(Point other) const
{
    return std::sqrt(distance_squared(other));
}

void Point::min(Point other)
{
    x = other.x < x ? other.x : x;
    y = other.y < y ? other.y : y;
}

void Point::min(Size size)
{
    // The limit is the width or height itself, not the last pixel index: a Size of 10 by 10 still
    // lets x be 10.
    min(Point { size.width, size.height });
}

void Point::max(Point other)
{
    x = other.x > x ? other.x : x;
    y = other.y > y ? other.y : y;
}

void Point::max(Size size)
{
    max(Point { size.width, size.height });
}

void Point::modulo(Size size)
{
    if (size.width != 0)
        x = modulo_of(x, size.width);
    if (size.height != 0)
        y = modulo_of(y, size.height);
}

void Point::wrap(Size size)
{
    // After this each coordinate lies strictly between minus and plus a positive extent, so one
    // addition is enough. With a width of 10, -1 becomes 9, while -10 becomes 0 and needs no
    // addition.
    modulo(size);
    if (x < 0)
        x += size.width;
    if (y < 0)
        y += size.height;
}

double Point::bearing_to(Point other) const
{
    // A level target is handled first because the slope below divides by the vertical distance.
    // Two equal points also end here and give 90.
    if (other.y == y)
        return other.x < x ? 270 : 90;
    if (other.x == x)
        return other.y < y ? 0 : 180;
    // The angle is measured from the vertical, as if the target were above; the next steps mirror
    // it for a target below and bring negatives into range. One right and one down: 45, then 180 -
    // 45 = 135. One left and one up: -45, then 315.
    double a = atan_degrees((double(other.x) - x) / std::fabs(double(other.y) - y));
    if (other.y > y)
        a = 180 - a;
    if (a < 0)
        a += 360;
    return a;
}

void Point::move_toward(Point other, double distance)
{
    // The distance is not limited to the gap, so a longer step carries the point past the other
    // one.
    move_polar(bearing_to(other), distance);
}

bool Point::is_within(Point other, double distance) const
{
    double dx = std::fabs(double(other.x) - x);
    double dy = std::fabs(double(other.y) - y);
    // The straight distance is at least the longer component and at most the sum of both, so these
    // two tests settle many cases without a square root. A negative distance fails here.
    if (distance < dx || distance < dy)
        return false;
    if (distance >= dx + dy)
        return true;
    return distance >= std::sqrt(dx * dx + dy * dy);
}

void Point::move_polar(double angle, double distance)
{
    x += round_to_int(sin_degrees(angle) * distance);
    // Subtracted because y grows downward while 0 degrees points up.
    y -= round_to_int(distance * cos_degrees(angle));
}

void Point::scale(double f)
{
    scale_xy(f, f);
}

void Point::scale_xy(double fx, double fy)
{
    x = round_to_int(x * fx);
    y = round_to_int(y * fy);
}

void Point::divide(double f)
{
    if (f == 0)
        return;
    x = round_to_int(x * (1 / f));
    y = round_to_int(y * (1 / f));
}

void Point::divide_xy(double fx, double fy)
{
    // A zero in either divisor leaves both coordinates alone, not just the one it belongs to.
    if (fx == 0 || fy == 0)
        return;
    x = round_to_int(x / fx);
    y = round_to_int(y / fy);
}

// ---- Rect: construction and plain access ----

Rect::Rect(Point top_left, Point bottom_right)
{
    set(top_left, bottom_right);
}

void Rect::set(int32_t left_, int32_t top_, int32_t right_, int32_t bottom_)
{
    left = left_;
    top = top_;
    right = right_;
    bottom = bottom_;
}

void Rect::set(Point top_left, Point bottom_right)
{
    set(top_left.x, top_left.y, bottom_right.x, bottom_right.y);
}

// The last column is x + width_ - 1: x 5 and width 3 cover 5..7. A width of 0 puts right one below
// left, which is_valid reports as invalid.
void Rect::set_xywh(int32_t x, int32_t y, int32_t width_, int32_t height_)
{
    set(x, y, x + width_ - 1, y + height_ - 1);
}

void Rect::zero()
{
    set(0, 0, 0, 0);
}

bool Rect::near_equal(const Rect& other, int32_t tolerance) const
{
    // Differences are taken in 64 bits so that distant edges cannot wrap into a small value. The
    // tolerance itself still counts as near.
    return std::llabs(int64_t(left) - other.left) <= tolerance
        && std::llabs(int64_t(top) - other.top) <= tolerance
        && std::llabs(int64_t(right) - other.right) <= tolerance
        && std::llabs(int64_t(bottom) - other.bottom) <= tolerance;
}

bool Rect::parse(const char* text)
{
    if (!text)
        return false;
    const char* p = text;
    while (*p && *p != '-' && !(*p >= '0' && *p <= '9'))
        ++p;
    if (!*p)
        return false;
    // Collected here first, so a failure part way leaves the rectangle untouched.
    int32_t values[4];
    values[0] = read_int(p);
    const char* start = p;
    for (int i = 1; i < 4; ++i) {
        // The search starts at the previous number, not behind it, so whatever follows its digits
        // is skipped up to the comma.
        const char* comma = start;
        while (*comma && *comma != ',')
            ++comma;
        if (!*comma)
            return false;
        start = comma + 1;
        values[i] = read_int(start);
    }
    set(values[0], values[1], values[2], values[3]);
    return true;
}

// ---- Moving and comparing ----

void Rect::offset(int32_t dx, int32_t dy)
{
    left += dx;
    right += dx;
    top += dy;
    bottom += dy;
}

void Rect::offset_diagonal(int32_t n)
{
    offset(n, n);
}

Rect Rect::operator+(Point p) const
{
    Rect moved = *this;
    moved.offset(p.x, p.y);
    return moved;
}

Rect& Rect::operator+=(Point p)
{
    offset(p.x, p.y);
    return *this;
}

Rect& Rect::operator-=(Point p)
{
    offset(-p.x, -p.y);
    return *this;
}

void Rect::move_left_to(int32_t x)
{
    // The right edge has to move first, because the shift is computed from the old left edge.
    right += x - left;
    left = x;
}

void Rect::move_top_to(int32_t y)
{
    bottom += y - top;
    top = y;
}

void Rect::move_to_origin()
{
    // Subtract before the left and top edges are cleared; afterwards the shift would be lost.
    right -= left;
    bottom -= top;
    left = 0;
    top = 0;
}

void Rect::center_on(Point p)
{
    int32_t w = width();
    int32_t h = height();
    // With an even size the extra pixel falls on the left and top: width 4 at x 10 covers 8..11.
    left = p.x - w / 2;
    top = p.y - h / 2;
    right = left + w - 1;
    bottom = top + h - 1;
}

void Rect::center_width_at(int32_t x)
{
    set_horizontal_centered(x, width());
}

void Rect::set_horizontal_centered(int32_t x, int32_t w)
{
    left = x - shifted_half(w);
    right = left + w - 1;
}

void Rect::center_height_at(int32_t y)
{
    set_vertical_centered(y, height());
}

void Rect::set_vertical_centered(int32_t y, int32_t h)
{
    top = y - shifted_half(h);
    bottom = top + h - 1;
}

Point Rect::anchor_point(int32_t code) const
{
    // Rounding down keeps the centre at the same offset wherever the rectangle lies: 0..3 gives 1
    // and -3..0 gives -2, both one column in from the left.
    int32_t cx = shifted_mean(left, right);
    int32_t cy = shifted_mean(top, bottom);
    switch (code) {
    case 1:
        return { cx, top };
    case 2:
        return { right, top };
    case 3:
        return { right, cy };
    case 4:
        return { right, bottom };
    case 5:
        return { cx, bottom };
    case 6:
        return { left, bottom };
    case 7:
        return { left, cy };
    case 8:
        return { left, top };
    default:
        return { cx, cy };
    }
}

bool Rect::contains(Point p) const
{
    return left <= p.x && p.x <= right && top <= p.y && p.y <= bottom;
}

bool Rect::contains_rect(const Rect& other) const
{
    return other.left >= left && other.top >= top && other.right <= right && other.bottom <= bottom;
}

bool Rect::overlaps(const Rect& other) const
{
    // Sharing one edge column or row is already an overlap: 0..4 meets 4..8 but not 5..8.
    return right >= other.left && bottom >= other.top && other.right >= left && other.bottom >= top;
}

void Rect::intersect(const Rect& other)
{
    left = other.left > left ? other.left : left;
    top = other.top > top ? other.top : top;
    right = other.right < right ? other.right : right;
    bottom = other.bottom < bottom ? other.bottom : bottom;
}

void Rect::unite(const Rect& other)
{
    // No rectangle counts as empty here. Starting from a default Rect pulls the pixel at the
    // origin into the result.
    left = other.left < left ? other.left : left;
    top = other.top < top ? other.top : top;
    right = other.right > right ? other.right : right;
    bottom = other.bottom > bottom ? other.bottom : bottom;
}

int64_t Rect::intersection_area(const Rect& other) const
{
    Rect common = *this;
    common.intersect(other);
    if (!common.is_valid())
        return 0;
    // Each side is at most 2^32, so the product can pass the 64-bit range; it saturates.
    const uint64_t width = uint64_t(int64_t(common.right) - common.left + 1);
    const uint64_t height = uint64_t(int64_t(common.bottom) - common.top + 1);
    // Dividing tests for overflow without causing it. The height is at least 1 because the common
    // part passed is_valid.
    if (width > uint64_t(INT64_MAX) / height)
        return INT64_MAX;
    return int64_t(width * height);
}

void Rect::normalize()
{
    if (right < left) {
        int32_t swap = left;
        left = right;
        right = swap;
    }
    if (bottom < top) {
        int32_t swap = top;
        top = bottom;
        bottom = swap;
    }
}

double Rect::diagonal_squared() const
{
    // Counts pixels, edges included, unlike Point::distance between the corners: 0..2 by 0..3 is 3
    // by 4, so the square is 25 and the diagonal 5.
    double w = double(right) - left + 1;
    double h = double(bottom) - top + 1;
    return w * w + h * h;
}

double Rect::diagonal() const
{
    return std::sqrt(diagonal_squared());
}

// ---- Shrinking, centring and alignment ----

void Rect::inset_horizontal(int32_t n)
{
    left += n;
    right -= n;
    // Insetting 0..3 by 3 gives 3..0, which collapses to the single column 1 rather than an
    // invalid span.
    if (left > right)
        left = right = shifted_mean(left, right);
}

void Rect::inset_vertical(int32_t n)
{
    top += n;
    bottom -= n;
    if (top > bottom)
        top = bottom = shifted_mean(top, bottom);
}

void Rect::inset(int32_t n)
{
    inset_horizontal(n);
    inset_vertical(n);
}

void Rect::inset_xy(int32_t dx, int32_t dy)
{
    inset_horizontal(dx);
    inset_vertical(dy);
}

void Rect::inset_horizontal_fraction(double f)
{
    // The fraction applies to each side, so 0.25 of a width of 100 takes 25 from the left and 25
    // from the right and leaves 50.
    inset_horizontal(round_to_int(width() * f));
}

void Rect::inset_vertical_fraction(double f)
{
    inset_vertical(round_to_int(height() * f));
}

void Rect::inset_fraction(double f)
{
    inset_horizontal_fraction(f);
    inset_vertical_fraction(f);
}

void Rect::deflate(const Rect& margins)
{
    // The argument serves as four separate amounts, one for each side, not as an area.
    left += margins.left;
    top += margins.top;
    right -= margins.right;
    bottom -= margins.bottom;
}

void Rect::center_width(int32_t w)
{
    // Splits the spare pixels evenly: 0..9 to width 4 gives (9 - 4 + 1) >> 1 = 3, so 3..6. A
    // larger w widens the rectangle around its centre.
    left = shifted_half(int64_t(left) + right - w + 1);
    right = left + w - 1;
}

void Rect::center_height(int32_t h)
{
    top = shifted_half(int64_t(top) + bottom - h + 1);
    bottom = top + h - 1;
}

bool Rect::try_center_width(int32_t w)
{
    // right - left is one less than the width, so an equal width is refused too: 0..9 with w 10
    // compares 9 with 10.
    if (int64_t(right) - left < w)
        return false;
    center_width(w);
    return true;
}

bool Rect::try_center_height(int32_t h)
{
    if (int64_t(bottom) - top < h)
        return false;
    center_height(h);
    return true;
}

bool Rect::try_center_size(Size size)
{
    try_center_width(size.width);
    return try_center_height(size.height);
}

bool Rect::align_right_width(int32_t w)
{
    if (int64_t(right) - left < w)
        return false;
    left = right - w + 1;
    return true;
}

bool Rect::align_width(char letter, int32_t w)
{
    if (letter == 'a')
        return try_center_width(w);
    if (letter == 'b')
        return align_right_width(w);
    // Only ever moves the right edge inward. The result is true even when the rectangle was
    // already narrow enough and nothing changed.
    int32_t last = left + w - 1;
    if (last < right)
        right = last;
    return true;
}

void Rect::center_size(Size size)
{
    // Without the + 1 of center_width the result can lie one pixel further left: 0..9 to width 4
    // gives 5 / 2 = 2, so 2..5 instead of 3..6. The two are not interchangeable.
    left = static_cast<int32_t>((int64_t(left) + right - size.width) / 2);
    top = static_cast<int32_t>((int64_t(top) + bottom - size.height) / 2);
    right = left + size.width - 1;
    bottom = top + size.height - 1;
}

Rect Rect::centered_size(Size size) const
{
    Rect result = *this;
    result.center_size(size);
    return result;
}

void Rect::fit_aspect(Size size)
{
    if (!is_valid() || size.width <= 0 || size.height <= 0)
        return;
    int64_t w = width();
    int64_t h = height();
    // The larger ratio marks the side with room to spare, and only that side is cut. A 100 by 100
    // area with a Size of 4 by 3 compares 33.3 with 25, keeps its width and gets the height 3 *
    // 100 / 4 = 75.
    if (double(h) / size.height > double(w) / size.width)
        center_height(static_cast<int32_t>(size.height * w / size.width));
    else
        center_width(static_cast<int32_t>(size.width * h / size.height));
}

int32_t Rect::square_centered()
{
    int32_t w = width();
    int32_t h = height();
    // The longer side is cut to the shorter one, whose length is returned: 0..9 by 0..3 becomes
    // columns 3..6 and returns 4.
    if (w < h) {
        top += (h - w) / 2;
        bottom = top + w - 1;
        return w;
    }
    if (h < w) {
        left += (w - h) / 2;
        right = left + h - 1;
    }
    return h;
}

int32_t Rect::square_top_left()
{
    int32_t w = width();
    int32_t h = height();
    if (h < w) {
        right = left + h - 1;
        return h;
    }
    bottom = top + w - 1;
    return w;
}

void Rect::square_at(Point p, int32_t side)
{
    left = p.x - shifted_half(side);
    top = p.y - shifted_half(side);
    right = left + side - 1;
    bottom = top + side - 1;
}

void Rect::square_at_center(int32_t side)
{
    square_at(Point { shifted_mean(left, right), shifted_mean(top, bottom) }, side);
}

namespace {

// One direction of fit_inside: low..high into other_low..other_high.
bool fit_span(int32_t& low, int32_t& high, int32_t other_low, int32_t other_high)
{
    int64_t w = int64_t(high) - low + 1;
    int64_t other_w = int64_t(other_high) - other_low + 1;
    // The span keeps its length unless the other is shorter. Fitting 0..9 into 5..8 gives length
    // 4, upper 5 and the result 5..8; fitting 7..9 into 0..8 only slides it to 6..8.
    int64_t new_w = w < other_w ? w : other_w;
    int64_t upper = int64_t(other_high) - new_w + 1;
    int64_t new_low = low < other_low ? other_low : (low < upper ? low : upper);
    if (new_low == low && new_w == w)
        return false;
    low = static_cast<int32_t>(new_low);
    high = static_cast<int32_t>(new_low + new_w - 1);
    return true;
}

} // namespace

void Rect::grow_to_size(Size size)
{
    // Computed in 64 bits and capped at the largest coordinate. Taking the maximum with the
    // present edge means a smaller size never shrinks the rectangle.
    const int64_t r = int64_t(left) + size.width - 1, b = int64_t(top) + size.height - 1;
    right = static_cast<int32_t>(std::max<int64_t>(right, std::min<int64_t>(r, INT32_MAX)));
    bottom = static_cast<int32_t>(std::max<int64_t>(bottom, std::min<int64_t>(b, INT32_MAX)));
}

bool Rect::fit_inside(const Rect& other)
{
    // Both directions run before the results are combined; calling them inside the || would skip
    // the vertical one after a horizontal change.
    bool horizontal = fit_span(left, right, other.left, other.right);
    bool vertical = fit_span(top, bottom, other.top, other.bottom);
    return horizontal || vertical;
}

void Rect::exclude(const Rect& other)
{
    constexpr int64_t NO_CUT = INT32_MAX;
    for (int pass = 0; pass < 4; ++pass) {
        // One cut puts the rectangle beside the other, so the following pass normally leaves here.
        if (other.left > right || other.right < left || other.top > bottom || other.bottom < top)
            return;
        // Candidates in the order that wins a tie: bottom, top, right, left.
        int64_t costs[4] = {
            other.top >= top ? int64_t(bottom) - other.top : NO_CUT,
            other.bottom <= bottom ? int64_t(other.bottom) - top : NO_CUT,
            other.left >= left ? int64_t(right) - other.left : NO_CUT,
            other.right <= right ? int64_t(other.right) - left : NO_CUT,
        };
        // Kept apart from the costs because a genuine cost can be as large as NO_CUT. A side may
        // be cut only if the other does not reach beyond the opposite side.
        bool conditions[4]
            = { other.top >= top, other.bottom <= bottom, other.left >= left, other.right <= right };
        int best = -1;
        for (int i = 0; i < 4; ++i) {
            // For 0..9 by 0..9 against columns 7..20 and rows 5..6 the costs are 4 for the bottom,
            // 6 for the top and 2 for the right, while the left is ruled out; the right edge
            // becomes 6.
            if (conditions[i] && (best < 0 || costs[i] < costs[best]))
                best = i;
        }
        switch (best) {
        case 0:
            bottom = other.top - 1;
            break;
        case 1:
            top = other.bottom + 1;
            break;
        case 2:
            right = other.left - 1;
            break;
        case 3:
            left = other.right + 1;
            break;
        default:
            return; // the other covers the rectangle on every side
        }
    }
}

// ---- Scaling ----

void Rect::scale(double f)
{
    scale_xy(f, f);
}

void Rect::scale_xy(double fx, double fy)
{
    // Scales the edges as coordinates, not the pixel count: 0..9 by 2 becomes 0..18, whereas
    // scale_width_from_left makes it 0..19.
    left = round_to_int(left * fx);
    right = round_to_int(right * fx);
    top = round_to_int(top * fy);
    bottom = round_to_int(bottom * fy);
}

void Rect::divide_xy(double fx, double fy)
{
    if (fx == 0 || fy == 0)
        return;
    scale_xy(1 / fx, 1 / fy);
}

void Rect::divide_outward(double fx, double fy)
{
    if (fx == 0 || fy == 0)
        return;
    // Rounding the near edges down and the far edges up can only enlarge the area: 5..9 divided by
    // 2 gives 2.5 and 4.5, so 2..5.
    left = floor_to_int(left * (1 / fx));
    top = floor_to_int(top * (1 / fy));
    right = ceil_to_int(right * (1 / fx));
    bottom = ceil_to_int(bottom * (1 / fy));
}

void Rect::scale_width_from_left(double f)
{
    right = left + round_to_int(width() * f) - 1;
}

void Rect::scale_width_from_right(double f)
{
    // The right edge stays fixed; the + 1 makes up for both edges being counted.
    left = right - round_to_int(width() * f) + 1;
}

void Rect::scale_width_centered(double f)
{
    center_width(round_to_int(width() * f));
}

void Rect::scale_height_from_top(double f)
{
    bottom = top + round_to_int(height() * f) - 1;
}

void Rect::scale_height_from_bottom(double f)
{
    top = bottom - round_to_int(height() * f) + 1;
}

void Rect::scale_height_centered(double f)
{
    center_height(round_to_int(height() * f));
}

void Rect::move_toward(const Rect& target, double t)
{
    // Each edge covers the fraction t of its own remaining gap, so repeated calls slow down near
    // the target: with t 0.5 an edge going from 0 to 10 passes 5, 8 and 9.
    left += round_to_int((double(target.left) - left) * t);
    top += round_to_int((double(target.top) - top) * t);
    right += round_to_int((double(target.right) - right) * t);
    bottom += round_to_int((double(target.bottom) - bottom) * t);
}

int32_t Rect::x_at(double f) const
{
    // The fraction spans right - left, so 0 gives the left column and 1 the right one; 0.5 of 0..9
    // is 4.5 and gives 5. Fractions outside that range are clamped to the nearer edge.
    int64_t x = int64_t(round_to_int((double(right) - left) * f)) + left;
    return static_cast<int32_t>(x < left ? left : (x > right ? right : x));
}

int32_t Rect::y_at(double f) const
{
    int64_t y = int64_t(round_to_int((double(bottom) - top) * f)) + top;
    return static_cast<int32_t>(y < top ? top : (y > bottom ? bottom : y));
}

Point Rect::point_at(double fx, double fy) const
{
    return Point { x_at(fx), y_at(fy) };
}
