/*
 * Pins down the integer arithmetic of Rect, Point and Size, above all the inclusive edges and the
 * way halves are rounded. In-place operations run from a table: a start rectangle is copied,
 * changed through a function pointer and compared with the expected edges. Separate tests cover
 * operations whose return value reports a refusal or a change, results at the limits of the
 * integer range, parsing, and compass-style point movement. The expected numbers matter because
 * similar operations round differently.
 */
#include "framework/core/geometry.h"

#include <gtest/gtest.h>
#include <ostream>

namespace geometry_test {

// Printers so a failing comparison shows the coordinates.
void PrintTo(const Rect& r, std::ostream* out)
{
    *out << "(" << r.left << "," << r.top << "," << r.right << "," << r.bottom << ")";
}

void PrintTo(const Point& p, std::ostream* out)
{
    *out << "(" << p.x << "," << p.y << ")";
}

// The right and bottom edges belong to the rectangle, so width is right - left + 1 and an all-zero
// Rect measures 1 by 1. For set_xywh(5, 6, 10, 4) the right edge is 5 + 10 - 1 = 14 and the bottom
// 6 + 4 - 1 = 9.
TEST(GeometryTest, RectsAreInclusive)
{
    Rect r;
    r.zero();
    EXPECT_EQ(r.width(), 1);
    EXPECT_EQ(r.height(), 1);
    r.set_xywh(5, 6, 10, 4);
    EXPECT_EQ(r, Rect(5, 6, 14, 9));
    EXPECT_EQ(Rect(Point { 1, 2 }, Point { 3, 4 }), Rect(1, 2, 3, 4));
    // The tolerance applies to each edge separately: no edge here is off by more than 1, while the
    // next case moves the left edge by 2.
    EXPECT_TRUE(Rect(0, 0, 9, 9).near_equal(Rect(1, -1, 10, 8), 1));
    EXPECT_FALSE(Rect(0, 0, 9, 9).near_equal(Rect(2, 0, 9, 9), 1));
}

TEST(GeometryTest, InPlaceOperations)
{
    struct Row {
        const char* name;
        Rect start;
        // A plain function pointer, so the lambdas in the table cannot capture anything.
        void (*change)(Rect&);
        Rect expected;
    };
    // Insets that would cross collapse to the midpoint, rounded down: 0..9 gives 4 and -9..0 gives
    // -5. Fractions round halves away from zero: a quarter of width 10 is 2.5, so inset_fraction
    // moves each side by 3. divide_outward instead takes the floor of the near edge and the
    // ceiling of the far one, turning 1..3 over 2 into 0..2, where divide_xy gives 1..2. A zero
    // divisor on one axis leaves both axes alone, and a negative scale leaves the edges inverted.
    const Row rows[] = {
        { "center_width", { 0, 0, 9, 0 }, [](Rect& r) { r.center_width(4); }, { 3, 0, 6, 0 } },
        { "center_size", { 0, 0, 9, 9 },
            [](Rect& r) {
                // Of the 6 spare columns, 2 end up on the left and 4 on the right, whereas
                // center_width(4) leaves 3 on both sides; the two are not interchangeable.
                r.center_size({ 4, 4 });
            },
            { 2, 2, 5, 5 } },
        { "inset_horizontal crossing", { 0, 0, 9, 0 }, [](Rect& r) { r.inset_horizontal(6); },
            { 4, 0, 4, 0 } },
        { "inset_horizontal crossing negative", { -9, 0, 0, 0 }, [](Rect& r) { r.inset_horizontal(6); },
            { -5, 0, -5, 0 } },
        { "inset", { 0, 0, 9, 9 }, [](Rect& r) { r.inset(2); }, { 2, 2, 7, 7 } },
        { "inset_xy", { 0, 0, 9, 9 }, [](Rect& r) { r.inset_xy(1, 3); }, { 1, 3, 8, 6 } },
        { "inset_fraction", { 0, 0, 9, 19 }, [](Rect& r) { r.inset_fraction(0.25); }, { 3, 5, 6, 14 } },
        { "deflate", { 0, 0, 9, 9 },
            [](Rect& r) {
                // The margins are in the order left, top, right, bottom: the right edge becomes 9
                // - 3 = 6 and the bottom 9 - 4 = 5.
                r.deflate({ 1, 2, 3, 4 });
            },
            { 1, 2, 6, 5 } },
        { "offset", { 0, 0, 9, 9 }, [](Rect& r) { r.offset(3, -2); }, { 3, -2, 12, 7 } },
        { "offset_diagonal", { 0, 0, 9, 9 }, [](Rect& r) { r.offset_diagonal(2); }, { 2, 2, 11, 11 } },
        { "move_left_to", { 5, 5, 9, 9 }, [](Rect& r) { r.move_left_to(0); }, { 0, 5, 4, 9 } },
        { "move_top_to", { 5, 5, 9, 9 }, [](Rect& r) { r.move_top_to(1); }, { 5, 1, 9, 5 } },
        { "move_to_origin", { 5, 6, 9, 9 }, [](Rect& r) { r.move_to_origin(); }, { 0, 0, 4, 3 } },
        { "center_on", { 0, 0, 9, 4 },
            [](Rect& r) {
                // The size of 10 by 5 is kept: left is 20 - 5 = 15, and top is 20 - 2 = 18 because
                // half of 5 is truncated.
                r.center_on({ 20, 20 });
            },
            { 15, 18, 24, 22 } },
        { "center_width_at", { 0, 0, 9, 0 }, [](Rect& r) { r.center_width_at(-1); }, { -6, 0, 3, 0 } },
        { "set_vertical_centered", { 0, 0, 0, 0 }, [](Rect& r) { r.set_vertical_centered(10, 5); },
            { 0, 8, 0, 12 } },
        { "intersect without overlap stays invalid", { 0, 0, 4, 4 },
            [](Rect& r) {
                // Takes the larger left and the smaller right without clamping, so disjoint input
                // gives 6..4. A caller must test for inverted edges before using the result.
                r.intersect({ 6, 6, 9, 9 });
            },
            { 6, 6, 4, 4 } },
        { "unite", { 0, 0, 4, 4 },
            [](Rect& r) {
                r.unite({ 6, -1, 9, 2 });
            },
            { 0, -1, 9, 4 } },
        { "normalize", { 9, 8, 0, 1 }, [](Rect& r) { r.normalize(); }, { 0, 1, 9, 8 } },
        { "square_centered tall", { 0, 0, 3, 9 }, [](Rect& r) { EXPECT_EQ(r.square_centered(), 4); },
            { 0, 3, 3, 6 } },
        { "square_centered wide", { 0, 0, 9, 3 }, [](Rect& r) { EXPECT_EQ(r.square_centered(), 4); },
            { 3, 0, 6, 3 } },
        { "square_top_left", { 0, 0, 9, 3 }, [](Rect& r) { EXPECT_EQ(r.square_top_left(), 4); },
            { 0, 0, 3, 3 } },
        { "square_at", { 0, 0, 0, 0 },
            [](Rect& r) {
                // Half of side 5 truncates to 2, so the square runs from 10 - 2 = 8 to 8 + 5 - 1 =
                // 12.
                r.square_at({ 10, 10 }, 5);
            },
            { 8, 8, 12, 12 } },
        { "square_at_center", { 0, 0, 9, 9 }, [](Rect& r) { r.square_at_center(2); }, { 3, 3, 4, 4 } },
        { "fit_aspect wide box", { 0, 0, 19, 9 },
            [](Rect& r) {
                // The box is 20 by 10, so its height limits the square to 10; the 10 spare columns
                // are split evenly, giving 5..14.
                r.fit_aspect({ 1, 1 });
            },
            { 5, 0, 14, 9 } },
        { "fit_aspect tall box", { 0, 0, 9, 19 },
            [](Rect& r) {
                r.fit_aspect({ 1, 1 });
            },
            { 0, 5, 9, 14 } },
        { "fit_aspect invalid size", { 0, 0, 9, 19 },
            [](Rect& r) {
                // A zero width gives no usable ratio, so the rectangle stays as it was.
                r.fit_aspect({ 0, 1 });
            },
            { 0, 0, 9, 19 } },
        { "divide_outward", { 1, 1, 3, 3 }, [](Rect& r) { r.divide_outward(2, 2); }, { 0, 0, 2, 2 } },
        { "divide_xy", { 1, 1, 3, 3 }, [](Rect& r) { r.divide_xy(2, 2); }, { 1, 1, 2, 2 } },
        { "divide_xy by zero", { 1, 1, 3, 3 }, [](Rect& r) { r.divide_xy(0, 2); }, { 1, 1, 3, 3 } },
        { "scale_xy", { 1, 2, 3, 4 }, [](Rect& r) { r.scale_xy(2.5, -1); }, { 3, -2, 8, -4 } },
        { "scale_width_from_left", { 0, 0, 9, 0 }, [](Rect& r) { r.scale_width_from_left(0.5); },
            { 0, 0, 4, 0 } },
        { "scale_width_from_right", { 0, 0, 9, 0 }, [](Rect& r) { r.scale_width_from_right(0.5); },
            { 5, 0, 9, 0 } },
        { "scale_width_centered", { 0, 0, 9, 0 }, [](Rect& r) { r.scale_width_centered(0.4); },
            { 3, 0, 6, 0 } },
        { "scale_height_from_bottom", { 0, 0, 0, 9 }, [](Rect& r) { r.scale_height_from_bottom(0.3); },
            { 0, 7, 0, 9 } },
        { "move_toward", { 0, 0, 10, 10 },
            [](Rect& r) {
                // Each edge travels a quarter of its own distance: left 2.5 rounds to 3, top is 5,
                // right is 10 + 5 = 15, and bottom is already there. The size may therefore
                // change.
                r.move_toward({ 10, 20, 30, 10 }, 0.25);
            },
            { 3, 5, 15, 10 } },
        { "exclude cuts the cheapest side", { 0, 0, 9, 9 },
            [](Rect& r) {
                // Column 7 belongs to the target, so the right edge stops at 6 and 3 columns are
                // lost.
                r.exclude({ 7, -5, 20, 20 });
            },
            { 0, 0, 6, 9 } },
        { "exclude cuts the left", { 0, 0, 9, 9 },
            [](Rect& r) {
                r.exclude({ -5, -5, 2, 20 });
            },
            { 3, 0, 9, 9 } },
        { "exclude tie prefers the bottom", { 0, 0, 9, 9 },
            [](Rect& r) {
                // Cutting the right or the bottom would each lose 5, so the order of preference
                // decides.
                r.exclude({ 5, 5, 20, 20 });
            },
            { 0, 0, 9, 4 } },
        { "exclude covering target", { 0, 0, 9, 9 },
            [](Rect& r) {
                // No cut would leave anything over, so the rectangle is kept whole instead of
                // being emptied.
                r.exclude({ -1, -1, 10, 10 });
            },
            { 0, 0, 9, 9 } },
        { "exclude distant target", { 0, 0, 9, 9 },
            [](Rect& r) {
                r.exclude({ 20, 20, 30, 30 });
            },
            { 0, 0, 9, 9 } },
    };
    // The trace also names the row when an EXPECT inside one of the lambdas fails.
    for (const Row& row : rows) {
        SCOPED_TRACE(row.name);
        Rect r = row.start;
        row.change(r);
        EXPECT_EQ(r, row.expected);
    }
}

TEST(GeometryTest, TryCentreAndAlignRefuseARectangleNotWiderThanW)
{
    // A width equal to the request counts as a refusal and changes nothing. With width 5, the one
    // spare column halves to 0, so centering gives 0..3, while right alignment keeps the edge at 4
    // and moves left to 1.
    Rect exact(0, 0, 3, 0);
    EXPECT_FALSE(exact.try_center_width(4));
    EXPECT_FALSE(exact.align_right_width(4));
    EXPECT_EQ(exact, Rect(0, 0, 3, 0));
    Rect wider(0, 0, 4, 0);
    EXPECT_TRUE(wider.try_center_width(4));
    EXPECT_EQ(wider, Rect(0, 0, 3, 0));
    Rect right(0, 0, 4, 0);
    EXPECT_TRUE(right.align_right_width(4));
    EXPECT_EQ(right, Rect(1, 0, 4, 0));
    Rect kept(0, 0, 3, 0);
    // Returns true even though a request of 10 leaves the width of 4 unchanged, so the result does
    // not tell whether anything moved.
    EXPECT_TRUE(kept.align_width('x', 10));
    EXPECT_EQ(kept, Rect(0, 0, 3, 0)) << "never widens";
    kept.align_width('x', 2);
    EXPECT_EQ(kept, Rect(0, 0, 1, 0));
    Rect both(0, 0, 9, 9);
    EXPECT_TRUE(both.try_center_size({ 4, 4 }));
    EXPECT_EQ(both, Rect(3, 3, 6, 6));
}

TEST(GeometryTest, FitInside)
{
    // Too wide at 36 columns, it is clipped to the bounds; the next one fits and is shifted with
    // its size of 4 by 3 intact. The return value says whether the rectangle changed.
    Rect wide(-5, 0, 30, 5);
    EXPECT_TRUE(wide.fit_inside(Rect(0, 0, 9, 9)));
    EXPECT_EQ(wide, Rect(0, 0, 9, 5));
    Rect outside(15, 12, 18, 14);
    EXPECT_TRUE(outside.fit_inside(Rect(0, 0, 9, 9)));
    EXPECT_EQ(outside, Rect(6, 7, 9, 9));
    Rect inside(2, 2, 4, 4);
    EXPECT_FALSE(inside.fit_inside(Rect(0, 0, 9, 9)));
}

TEST(GeometryTest, GrowToSizeOnlyGrows)
{
    Rect r(10, 20, 14, 22);
    r.grow_to_size(Size { 10, 2 });
    EXPECT_EQ(r, Rect(10, 20, 19, 22));
    r.grow_to_size(Size { 1, 1 });
    EXPECT_EQ(r, Rect(10, 20, 19, 22));
    // A width of 100 would push the right edge past the integer range, so it stops at INT32_MAX.
    Rect edge(INT32_MAX - 1, 0, INT32_MAX - 1, 0);
    edge.grow_to_size(Size { 100, 1 });
    EXPECT_EQ(edge.right, INT32_MAX);
}

// Areas of rectangles that span most of the coordinate range do not fit 64 bits; they saturate rather
// than wrap to a negative area.
TEST(GeometryTest, IntersectionAreaOfNearFullRangeRectangles)
{
    // Each side spans 2^32 values, so the area is 2^64.
    const Rect full(INT32_MIN, INT32_MIN, INT32_MAX, INT32_MAX);
    EXPECT_EQ(full.intersection_area(full), INT64_MAX);
    EXPECT_EQ(full.intersection_area(Rect(INT32_MIN, 0, INT32_MAX, 0)), int64_t(1) << 32);
    EXPECT_EQ(full.intersection_area(Rect(INT32_MIN, INT32_MIN + 1, INT32_MAX, INT32_MAX)), INT64_MAX);
    // 2^32 columns by 2^30 rows make 2^62, which still fits and must come out exact, not
    // saturated.
    const Rect wide_half(INT32_MIN, 0, INT32_MAX, (1 << 30) - 1);
    EXPECT_EQ(full.intersection_area(wide_half), int64_t(1) << 62);
    EXPECT_EQ(full.intersection_area(Rect(0, 0, 9, 5)), 60);
}

TEST(GeometryTest, Queries)
{
    const Rect r(0, 0, 9, 5);
    EXPECT_TRUE(r.contains({ 9, 5 }));
    EXPECT_FALSE(r.contains({ 10, 5 }));
    EXPECT_TRUE(r.contains_rect({ 0, 0, 9, 5 }));
    EXPECT_FALSE(r.contains_rect({ 0, 0, 10, 5 }));
    // One shared corner cell is an overlap, while starting at column 10, directly beside the edge,
    // is not.
    EXPECT_TRUE(r.overlaps({ 9, 5, 20, 20 }));
    EXPECT_FALSE(r.overlaps({ 10, 0, 20, 20 }));
    // Columns 5..9 and rows 3..5 are shared, 5 by 3 cells.
    EXPECT_EQ(r.intersection_area({ 5, 3, 20, 20 }), 15);
    EXPECT_EQ(r.intersection_area({ 10, 3, 20, 20 }), 0);
    // Uses the inclusive sizes: 10 squared plus 6 squared.
    EXPECT_DOUBLE_EQ(r.diagonal_squared(), 136);
    // Fractions outside 0 to 1 are clamped, so the result stays on the rectangle.
    EXPECT_EQ(r.x_at(1.0), 9);
    EXPECT_EQ(r.x_at(-0.5), 0);
    EXPECT_EQ(r.x_at(0.5), 5);
    EXPECT_EQ(r.y_at(2), 5);
    EXPECT_EQ(r.point_at(0, 1), (Point { 0, 5 }));
    EXPECT_EQ((r + Point { 1, 1 }), Rect(1, 1, 10, 6));
    Rect moved = r;
    moved += Point { 2, 3 };
    moved -= Point { 1, 1 };
    EXPECT_EQ(moved, Rect(1, 2, 10, 7));
    // Codes 1 to 8 run clockwise from the top middle to the top left, and 0 is the center.
    // Midpoints truncate, giving x = 4, where x_at(0.5) gives 5.
    const std::pair<int32_t, Point> anchors[]
        = { { 1, { 4, 0 } }, { 2, { 9, 0 } }, { 3, { 9, 2 } }, { 4, { 9, 5 } }, { 5, { 4, 5 } },
              { 6, { 0, 5 } }, { 7, { 0, 2 } }, { 8, { 0, 0 } }, { 0, { 4, 2 } } };
    for (auto [code, expected] : anchors) {
        SCOPED_TRACE(code);
        EXPECT_EQ(r.anchor_point(code), expected);
    }
}

TEST(GeometryTest, Parse)
{
    struct Row {
        const char* text;
        bool ok;
        Rect expected;
    };
    // Text before the first number is skipped and spaces around commas are accepted, but
    // semicolons or fewer than four numbers fail. Inverted edges are taken as written, without
    // normalizing.
    const Row rows[] = {
        { "-5,10,20,30", true, { -5, 10, 20, 30 } },
        { "Maximized 1, 2 ,3,4", true, { 1, 2, 3, 4 } },
        { "-5;10;20;30", false, { 7, 7, 7, 7 } },
        { "no numbers", false, { 7, 7, 7, 7 } },
        { "1,2,3", false, { 7, 7, 7, 7 } },
        { "9,8,1,2", true, { 9, 8, 1, 2 } },
    };
    for (const Row& row : rows) {
        SCOPED_TRACE(row.text);
        // The sevens show that a failed parse leaves the rectangle untouched.
        Rect r(7, 7, 7, 7);
        EXPECT_EQ(r.parse(row.text), row.ok);
        EXPECT_EQ(r, row.expected);
    }
}

TEST(GeometryTest, Points)
{
    struct BearingRow {
        Point to;
        double degrees;
    };
    // Degrees run clockwise from straight up, and y grows downwards, so (0, -5) is 0 and (5, 0) is
    // 90. Coinciding points give 90.
    const BearingRow bearings[] = { { { 0, -5 }, 0 }, { { 5, 0 }, 90 }, { { 0, 5 }, 180 }, { { -5, 0 }, 270 },
        { { 0, 0 }, 90 }, { { 5, -5 }, 45 }, { { 5, 5 }, 135 }, { { -5, 5 }, 225 }, { { -5, -5 }, 315 } };
    for (const BearingRow& row : bearings) {
        SCOPED_TRACE(testing::Message() << row.to.x << "," << row.to.y);
        EXPECT_NEAR((Point { 0, 0 }.bearing_to(row.to)), row.degrees, 1e-6);
    }
    Point p { 0, 0 };
    p.move_polar(90, 10);
    EXPECT_EQ(p, (Point { 10, 0 }));
    p.move_polar(0, 10);
    EXPECT_EQ(p, (Point { 10, -10 }));
    Point walker { 0, 0 };
    // The second argument is a distance here, not a fraction as in Rect::move_toward: 10 units of
    // the 100.
    walker.move_toward({ 0, 100 }, 10);
    EXPECT_EQ(walker, (Point { 0, 10 }));

    // The 3-4-5 triangle puts the point at distance 5 exactly, and the limit itself counts as
    // within.
    EXPECT_TRUE((Point { 0, 0 }).is_within({ 3, 4 }, 5));
    EXPECT_FALSE((Point { 0, 0 }).is_within({ 3, 4 }, 4.9));
    EXPECT_FALSE((Point { 0, 0 }).is_within({ 6, 0 }, 5));
    EXPECT_TRUE((Point { 0, 0 }).is_within({ 2, 2 }, 4));

    // The remainder keeps the sign of the coordinate, -7 giving -2, and a zero divisor skips that
    // axis. wrap below instead brings -7 up to 3, into the range 0 to 4.
    Point m { -7, 7 };
    m.modulo({ 5, 0 });
    EXPECT_EQ(m, (Point { -2, 7 }));
    Point w { -7, 12 };
    w.wrap({ 5, 5 });
    EXPECT_EQ(w, (Point { 3, 2 }));
    // Halves round away from zero on both sides: 1.5 becomes 2 and -1.5 becomes -2.
    Point s { 3, -3 };
    s.scale(0.5);
    EXPECT_EQ(s, (Point { 2, -2 }));
    Point d { 3, 5 };
    d.divide(2);
    EXPECT_EQ(d, (Point { 2, 3 }));
    d.divide(0);
    EXPECT_EQ(d, (Point { 2, 3 }));
    Point lo { 5, 1 };
    lo.min(Point { 3, 4 });
    EXPECT_EQ(lo, (Point { 3, 1 }));
    // The width is compared with x and the height with y: 4 replaces 3, while 1 stays above 0.
    lo.max(Size { 4, 0 });
    EXPECT_EQ(lo, (Point { 4, 1 }));
    lo.negate();
    EXPECT_EQ(lo, (Point { -4, -1 }));
    EXPECT_DOUBLE_EQ((Point { 0, 0 }).distance({ 3, 4 }), 5);
}

} // namespace geometry_test
