/*
 * Fills region holders with rectangles, ellipses, rounded rectangles, polygons and pills, then
 * looks through the handle at the native region to check its bounds and single pixels. The
 * inclusive forms name the last pixel covered, while native bounds end one past it, so many
 * expected values are one larger than the input. Setting a shape replaces what the holder had,
 * which lets one holder serve several checks in a row.
 */
#include "framework/drawing/drawing_region.h"
#include "framework/os/drawing/gdi.h"

#include <gtest/gtest.h>

namespace drawing_region_test {

namespace {

    // The holder must have a handle: the pointer found for it is dereferenced unchecked.
    const os::Region& native(const Region& r)
    {
        return *os::region_get(r.handle_get());
    }

    TEST(Regions, CopyFromANullRegionEmptiesTheHolder)
    {
        Region r;
        ASSERT_TRUE(r.rect_set_inclusive(Rect(0, 0, 9, 9)));
        // Copying from a null handle counts as success and drops the rectangle set above.
        EXPECT_TRUE(r.copy_from(os::RegionHandle {}));
        EXPECT_TRUE(r.is_empty());
        Region source;
        source.rect_set(Rect(2, 3, 7, 8));
        EXPECT_TRUE(r.copy_from(source.handle_get()));
        // The plain rectangle form takes right and bottom as exclusive, so 7 and 8 come back
        // unchanged. The differing handles show that the copy is a region of its own.
        EXPECT_EQ(native(r).bounds_get(), (os::Rect { 2, 3, 7, 8 }));
        EXPECT_NE(os::handle_value(r.handle_get()), os::handle_value(source.handle_get()));
    }

    TEST(Regions, EnsureMakesAnEmptyRegionOnce)
    {
        Region r;
        ASSERT_TRUE(r.ensure());
        const auto first = os::handle_value(r.handle_get());
        EXPECT_TRUE(native(r).is_empty());
        // The second call must keep the handle; making a new region would lose whatever had been
        // put in the first.
        ASSERT_TRUE(r.ensure());
        EXPECT_EQ(os::handle_value(r.handle_get()), first);
    }

    TEST(Regions, InclusiveFormsCoverTheirEdges)
    {
        Region r;
        ASSERT_TRUE(r.rect_set_inclusive(Rect(0, 0, 9, 4)));
        EXPECT_EQ(native(r).bounds_get(), (os::Rect { 0, 0, 10, 5 }));
        ASSERT_TRUE(r.ellipse_set_inclusive(Rect(0, 0, 9, 9)));
        EXPECT_EQ(native(r).bounds_get(), (os::Rect { 0, 0, 10, 10 }));
        // The plain ellipse ends one pixel earlier than a plain rectangle would: 11 is needed here
        // to get the bounds of 10 that the inclusive form gives for 9.
        ASSERT_TRUE(r.ellipse_set(Rect(0, 0, 11, 11)));
        EXPECT_EQ(native(r).bounds_get(), (os::Rect { 0, 0, 10, 10 }));
        ASSERT_TRUE(r.round_rect_set_inclusive(Rect(0, 0, 9, 9), 4, 4));
        EXPECT_EQ(native(r).bounds_get(), (os::Rect { 0, 0, 10, 10 }));
        // The rounding cuts the corner pixel off but leaves the middle of the top edge.
        EXPECT_FALSE(native(r).contains(os::Point { 0, 0 }));
        EXPECT_TRUE(native(r).contains(os::Point { 5, 0 }));
    }

    TEST(Regions, Polygons)
    {
        // The long side is where x + y is 10, so (1, 1) is inside and (8, 8), with a sum of 16, is
        // outside.
        const Point triangle[] = { { 0, 0 }, { 10, 0 }, { 0, 10 } };
        Region r;
        ASSERT_TRUE(r.polygon_set(triangle, 3, false));
        EXPECT_TRUE(native(r).contains(os::Point { 1, 1 }));
        EXPECT_FALSE(native(r).contains(os::Point { 8, 8 }));
        FlatVector<Point> empty;
        r.polygon_set_from_list(empty, true);
        // An empty list may leave either no region or a region without pixels. The holder is asked
        // first, so that native() isn't reached without a handle.
        EXPECT_TRUE(r.is_empty() || native(r).is_empty());
    }

    TEST(Regions, PillHasRoundEndsOfTheFractionOfItsHeight)
    {
        Region pill;
        ASSERT_TRUE(pill.pill_set(Rect(10, 0, 49, 19), 0.25)); // 40 x 20: w = 5
        const os::Region& r = native(pill);
        // A quarter of the height of 20 is 5, which puts the straight middle at 10 + 5 = 15 to 49
        // - 5 = 44.
        EXPECT_EQ(r.bounds_get(), (os::Rect { 10, 0, 50, 20 }));
        // The middle part runs from left + 5 to right - 5 over the full height.
        for (int x = 15; x <= 44; ++x) {
            EXPECT_TRUE(r.contains(os::Point { x, 0 })) << x;
            EXPECT_TRUE(r.contains(os::Point { x, 19 })) << x;
        }
        EXPECT_FALSE(r.contains(os::Point { 11, 0 })); // the rounded corners
        EXPECT_FALSE(r.contains(os::Point { 48, 19 }));
        // The end ellipses are 10 pixels wide: the left one covers x 10..19.
        EXPECT_TRUE(r.contains(os::Point { 10, 10 }));
        // The end ellipse touches the left edge only near half height, so (10, 10) is covered and
        // the corner above it is not.
        EXPECT_FALSE(r.contains(os::Point { 10, 0 }));
        EXPECT_TRUE(r.contains(os::Point { 49, 10 }));
        Region ellipse;
        ellipse.ellipse_set_inclusive(Rect(10, 0, 19, 19));
        EXPECT_EQ(native(ellipse).bounds_get().width(), 10);
    }

} // namespace

} // namespace drawing_region_test
