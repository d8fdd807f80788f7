// Region algebra on inclusive rectangles: unions, differences, capsules, polygons and offsets.

#include "framework/drawing/drawing_region.h"
#include "framework/os/drawing/gdi.h"

#include <gtest/gtest.h>

namespace drawing_region_combine_test {

namespace {

    // Call it only on a Region that holds a handle, since the looked-up pointer is dereferenced as
    // it is.
    const os::Region& native(const Region& r)
    {
        return *os::region_get(r.handle_get());
    }
    bool has(const Region& r, int x, int y)
    {
        return native(r).contains(os::Point { x, y });
    }

    // The copy is checked by changing it: a later addition to r must not show up in the region it
    // was filled from.
    TEST(RegionAlgebra, AddingToAnEmptyRegionCopiesTheOther)
    {
        Region other;
        ASSERT_TRUE(other.rect_set_inclusive(Rect(2, 2, 5, 5)));
        Region r;
        ASSERT_TRUE(r.region_add(other));
        ASSERT_FALSE(r.is_empty());
        EXPECT_NE(os::handle_value(r.handle_get()), os::handle_value(other.handle_get()));
        EXPECT_TRUE(r.rect_add(Rect(10, 10, 11, 11)));
        EXPECT_TRUE(has(r, 11, 11));
        EXPECT_FALSE(has(other, 11, 11)); // the other keeps its own region
        // Inclusive 2..5 is held natively as 2..6, the right and bottom edges lying one past the
        // last pixel.
        EXPECT_EQ(native(other).bounds_get(), (os::Rect { 2, 2, 6, 6 }));
        Region none;
        // Adding an empty region succeeds and changes nothing. The bounds still run from 2 to 12,
        // spanning both squares and the gap between them.
        EXPECT_TRUE(r.region_add(none));
        EXPECT_EQ(native(r).bounds_get(), (os::Rect { 2, 2, 12, 12 }));
    }

    TEST(RegionAlgebra, SubtractionNeedsBothRegionsAndAValidRectangle)
    {
        Region r;
        Region hole;
        ASSERT_TRUE(hole.rect_set_inclusive(Rect(0, 0, 1, 1)));
        // Subtracting fails when either side is empty: here the region itself, further down the
        // one to take away.
        EXPECT_FALSE(r.region_subtract(hole)); // this one is empty
        ASSERT_TRUE(r.rect_set_inclusive(Rect(0, 0, 9, 9)));
        Region none;
        EXPECT_FALSE(r.region_subtract(none));
        struct Case {
            Rect rect;
            bool done;
        } const cases[] = {
            { Rect(4, 4, 3, 6), false }, // right < left
            { Rect(4, 6, 6, 4), false }, // bottom < top
            { Rect(4, 4, 4, 4), true }, // one pixel
        };
        // The rows work on the same region, so the one that really removes pixel (4, 4) has to
        // stay last; the refused rows before it must leave that pixel in place.
        for (const Case& c : cases) {
            SCOPED_TRACE(c.rect.left * 1000 + c.rect.right);
            EXPECT_EQ(r.rect_subtract(c.rect), c.done);
            EXPECT_EQ(has(r, 4, 4), !c.done);
            EXPECT_TRUE(has(r, 5, 5));
        }
        ASSERT_TRUE(r.region_subtract(hole));
        EXPECT_FALSE(has(r, 1, 1));
        EXPECT_TRUE(has(r, 2, 2));
    }

    TEST(RegionAlgebra, CapsuleSubtractLeavesTheCornersOfARectangle)
    {
        // A 40 x 10 rectangle with half-circle ends (a = 5): the corners stay, the middle goes.
        Region r;
        // Half of the height of 10 gives the 5 of the round ends, so the straight middle runs from
        // x 5 to 34 and takes the full height there.
        ASSERT_TRUE(r.rect_set_inclusive(Rect(0, 0, 39, 9)));
        ASSERT_TRUE(r.capsule_subtract(Rect(0, 0, 39, 9), 0.5));
        EXPECT_TRUE(has(r, 0, 0));
        EXPECT_TRUE(has(r, 39, 9));
        EXPECT_FALSE(has(r, 20, 0));
        EXPECT_FALSE(has(r, 20, 9));
        EXPECT_FALSE(has(r, 0, 5)); // the round ends reach the edges half way down
        EXPECT_FALSE(has(r, 39, 5));
        // A capsule wider than its rectangle's middle collapses to the ends.
        Region narrow;
        // Half of the height of 30 is 15, more than the whole width of 10, so no straight middle
        // is left between the ends.
        ASSERT_TRUE(narrow.rect_set_inclusive(Rect(0, 0, 9, 29)));
        ASSERT_TRUE(narrow.capsule_subtract(Rect(0, 0, 9, 29), 0.5));
        EXPECT_FALSE(has(narrow, 4, 15));
        EXPECT_TRUE(has(narrow, 0, 0));
    }

    TEST(RegionAlgebra, EllipsesAndPolygonsAreAdded)
    {
        Region r;
        ASSERT_TRUE(r.ellipse_add(Rect(0, 0, 9, 9)));
        EXPECT_EQ(native(r).bounds_get(), (os::Rect { 0, 0, 10, 10 }));
        EXPECT_FALSE(has(r, 0, 0));
        // The slanted side joins (30, 0) and (20, 10), where x + y is 30: (21, 1) with 22 lies
        // inside, (29, 9) with 38 outside. The ellipse added before must survive the polygon.
        FlatVector<Point> triangle;
        triangle.add(Point { 20, 0 });
        triangle.add(Point { 30, 0 });
        triangle.add(Point { 20, 10 });
        ASSERT_TRUE(r.polygon_add(triangle, false));
        EXPECT_TRUE(has(r, 5, 5));
        EXPECT_TRUE(has(r, 21, 1));
        EXPECT_FALSE(has(r, 29, 9));
    }

    TEST(RegionAlgebra, OffsetMovesAndAnEmptyRegionFails)
    {
        Region r;
        // Moving by nothing succeeds even without a region; a real move needs one.
        EXPECT_TRUE(r.offset(Point { 0, 0 }));
        EXPECT_FALSE(r.offset(Point { 1, 1 }));
        ASSERT_TRUE(r.rect_set_inclusive(Rect(0, 0, 3, 3)));
        ASSERT_TRUE(r.offset(Point { 10, -2 }));
        // Native 0..4 moved by 10 and -2 becomes 10..14 and -2..2, so negative coordinates are
        // kept and not clipped.
        EXPECT_EQ(native(r).bounds_get(), (os::Rect { 10, -2, 14, 2 }));
    }

} // namespace

} // namespace drawing_region_combine_test
