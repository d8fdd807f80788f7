/*
 * Checks regions as sets of pixels: building them from rectangles, ellipses, rounded rectangles
 * and polygons, combining them, and comparing them. Results are judged through bounds, complexity,
 * single points and, where the exact shape matters, the number of pixels covered. Coordinates are
 * half-open, so the right and bottom edges lie just outside. Several tests write a result into one
 * of its own operands, which must work as if the operand had been read first.
 */
#include "framework/os/drawing/region.h"

#include <gtest/gtest.h>

namespace region_test {

using namespace os;

namespace {

    // Adds up the areas of the rectangles, which equals the number of pixels as long as the
    // rectangles do not overlap. An overlap would be counted twice and show up in the tests that
    // expect exact counts.
    int pixel_count(const Region& r)
    {
        int n = 0;
        for (const Rect& b : r.rects_get())
            n += b.width() * b.height();
        return n;
    }

} // namespace

TEST(Region, RectangleCoversItsExclusiveBox)
{
    Region r(Rect { 2, 3, 12, 8 });
    EXPECT_EQ(r.complexity(), SIMPLEREGION);
    EXPECT_EQ(r.bounds_get(), (Rect { 2, 3, 12, 8 }));
    EXPECT_TRUE(r.contains({ 11, 7 }));
    EXPECT_FALSE(r.contains({ 12, 7 }));
    // Left equals right, so the width is zero and the region is empty although its height is 4.
    EXPECT_TRUE(Region(Rect { 5, 5, 5, 9 }).is_empty());
}

TEST(Region, CombineModes)
{
    Region a(Rect { 0, 0, 10, 10 });
    Region b(Rect { 5, 5, 15, 15 });
    // Both squares have 100 pixels and share the 25 from (5,5) to (10,10). That gives 100 + 100 -
    // 25 = 175 for the union, 150 without the shared part, and 75 for the first less the second.
    // RGN_COPY takes the first operand and ignores the other.
    struct Row {
        int mode;
        int complexity;
        int pixels;
    } const rows[] = {
        { RGN_AND, SIMPLEREGION, 25 },
        { RGN_OR, COMPLEXREGION, 175 },
        { RGN_XOR, COMPLEXREGION, 150 },
        { RGN_DIFF, COMPLEXREGION, 75 },
        { RGN_COPY, SIMPLEREGION, 100 },
    };
    for (const Row& row : rows) {
        SCOPED_TRACE(row.mode);
        Region out;
        EXPECT_EQ(out.combine(a, b, row.mode), row.complexity);
        EXPECT_EQ(pixel_count(out), row.pixels);
    }
    Region out;
    // 9 is none of the modes above, and it is reported as an error instead of being treated as one
    // of them.
    EXPECT_EQ(out.combine(a, b, 9), REGION_ERROR);
}

TEST(Region, CombineIntoAnOperand)
{
    Region a(Rect { 0, 0, 10, 10 });
    a.combine(a, Region(Rect { 5, 0, 20, 10 }), RGN_OR);
    EXPECT_EQ(a.bounds_get(), (Rect { 0, 0, 20, 10 }));
    // The two rectangles have the same rows and overlap in columns 5 to 9, so the union must be
    // joined into one rectangle and count as simple.
    EXPECT_EQ(a.complexity(), SIMPLEREGION);
}

TEST(Region, EllipseIsOnePixelShortOnRightAndBottom)
{
    // A box of {0,0,11,11} gives an ellipse ten pixels across (0..9), symmetric about its centre.
    Region e = Region::ellipse({ 0, 0, 11, 11 });
    EXPECT_EQ(e.bounds_get(), (Rect { 0, 0, 10, 10 }));
    for (int y = 0; y < 10; ++y)
        for (int x = 0; x < 10; ++x) {
            SCOPED_TRACE(testing::Message() << x << "," << y);
            EXPECT_EQ(e.contains({ x, y }), e.contains({ 9 - x, y }));
            // Swapping x and y is allowed because the box is square. Together with the left-right
            // mirror above, it also proves the top-bottom one.
            EXPECT_EQ(e.contains({ x, y }), e.contains({ y, x }));
        }
    EXPECT_FALSE(e.contains({ 0, 0 }));
    EXPECT_TRUE(e.contains({ 0, 5 }));
    EXPECT_TRUE(e.contains({ 5, 9 }));
}

TEST(Region, RoundRectKeepsStraightEdgesBetweenCorners)
{
    // The box loses one pixel on the right and bottom, as with ellipses. Points in the middle of
    // an edge are inside, while the corner pixels are cut away.
    Region r = Region::round_rect({ 0, 0, 21, 11 }, 6, 6);
    EXPECT_EQ(r.bounds_get(), (Rect { 0, 0, 20, 10 }));
    EXPECT_TRUE(r.contains({ 10, 0 }));
    EXPECT_TRUE(r.contains({ 0, 5 }));
    EXPECT_FALSE(r.contains({ 0, 0 }));
    EXPECT_FALSE(r.contains({ 19, 9 }));
}

TEST(Region, PolygonFillModes)
{
    const Point square[] = { { 0, 0 }, { 10, 0 }, { 10, 10 }, { 0, 10 } };
    Region s = Region::polygon(square, 4, ALTERNATE);
    EXPECT_EQ(s.bounds_get(), (Rect { 0, 0, 10, 10 }));
    EXPECT_EQ(pixel_count(s), 100);

    // Two overlapping squares walked in the same direction: the overlap is a hole in alternate mode
    // and filled in winding mode.
    const Point both[]
        = { { 0, 0 }, { 10, 0 }, { 10, 10 }, { 0, 10 }, { 5, 5 }, { 15, 5 }, { 15, 15 }, { 5, 15 } };
    // Splits the flat point array into two polygons of four points each.
    const int counts[] = { 4, 4 };
    Region alternate = Region::polygons(both, counts, 2, ALTERNATE);
    Region winding = Region::polygons(both, counts, 2, WINDING);
    EXPECT_FALSE(alternate.contains({ 7, 7 }));
    EXPECT_TRUE(winding.contains({ 7, 7 }));
    // The overlap has 25 pixels. Alternate mode drops it from both squares, 200 - 2 * 25 = 150;
    // winding mode counts it once, 200 - 25 = 175.
    EXPECT_EQ(pixel_count(alternate), 150);
    EXPECT_EQ(pixel_count(winding), 175);
}

TEST(Region, OffsetAndEquality)
{
    Region a(Rect { 0, 0, 4, 4 });
    Region b(Rect { 3, 2, 7, 6 });
    EXPECT_FALSE(a == b);
    a.offset(3, 2);
    EXPECT_TRUE(a == b);
    // Empty regions are equal wherever their rectangle stood.
    EXPECT_TRUE(Region() == Region(Rect { 1, 1, 1, 1 }));
}

TEST(Region, PillFromRectangleAndTwoEllipses)
{
    // A 40 x 20 pill with end caps 10 pixels wide: the middle is inset by 5 on each side.
    const Rect r { 0, 0, 40, 20 };
    Region pill(Rect { 5, 0, 35, 20 });
    // The ellipse's box is one pixel larger than the cap, 11 by 21, to make up for the missing
    // right and bottom pixel; it fills columns 0 to 9 and rows 0 to 19.
    pill.combine(pill, Region::ellipse({ 0, 0, 11, 21 }), RGN_OR);
    pill.combine(pill, Region::ellipse({ 30, 0, 41, 21 }), RGN_OR);
    EXPECT_EQ(pill.bounds_get(), r);
    EXPECT_FALSE(pill.contains({ 0, 0 }));
    EXPECT_TRUE(pill.contains({ 0, 10 }));
    EXPECT_TRUE(pill.contains({ 39, 10 }));
}

TEST(Region, AnEmptyRegionNeverFilledActsAsAnyEmptyRegion)
{
    // Regions made empty in each way, among them ones that were never filled, and one emptied.
    Region emptied(Rect { 1, 1, 4, 4 });
    // The subtracted rectangle covers the whole region, so this one becomes empty by calculation
    // and not by how it was made.
    emptied.subtract({ 0, 0, 5, 5 });
    const Region made_empty[] = { Region(), Region(Rect { 3, 3, 3, 9 }), Region(Region()), emptied };
    const Rect box { 2, 2, 6, 5 };
    for (const Region& empty : made_empty) {
        EXPECT_TRUE(empty.is_empty());
        EXPECT_EQ(empty.complexity(), NULLREGION);
        EXPECT_EQ(empty.bounds_get(), Rect {});
        EXPECT_FALSE(empty.contains({ 0, 0 }));
        EXPECT_FALSE(empty.intersects(box));
        EXPECT_TRUE(empty.rects_get().empty());
        EXPECT_TRUE(empty == Region());
        EXPECT_FALSE(empty == Region(box));
        for (const int mode : { RGN_AND, RGN_OR, RGN_XOR, RGN_DIFF, RGN_COPY }) {
            Region out(empty);
            out.combine(out, Region(box), mode);
            // The expected value starts from a zero-area rectangle. With an empty first operand,
            // RGN_OR and RGN_XOR give the box, and the other modes stay empty.
            Region expected(Rect { 0, 0, 0, 0 });
            expected.combine(Region(Rect { 0, 0, 0, 0 }), Region(box), mode);
            EXPECT_TRUE(out == expected) << mode;
        }
        Region copy(empty), moved(std::move(copy));
        EXPECT_EQ(moved.offset(3, 3), NULLREGION);
        EXPECT_EQ(moved.intersect(box), NULLREGION);
        EXPECT_EQ(moved.clear(), NULLREGION);
        // A cleared region can be filled again. The assignment below then replaces this filled
        // state with an empty one.
        EXPECT_EQ(moved.unite(box), SIMPLEREGION);
        EXPECT_EQ(moved.bounds_get(), box);
        moved = empty;
        EXPECT_TRUE(moved.is_empty());
    }
}

} // namespace region_test
