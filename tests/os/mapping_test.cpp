#include "framework/os/drawing/gdi.h"
#include "tests/os/gdi_test_support.h"

#include <gtest/gtest.h>

namespace mapping_test {

using namespace os;
using os::test::TestSurface;

TEST(Mapping, IsotropicShrinksTheViewportExtentOfTheLargerUnit)
{
    struct Row {
        Size window;
        Size viewport;
        Size expected;
    } const rows[] = {
        { { 100, 100 }, { 400, 200 }, { 200, 200 } },
        { { 100, 100 }, { 200, -400 }, { 200, -200 } }, // the sign stays: y still grows upward
        { { 100, 50 }, { 400, 400 }, { 400, 200 } }, { { -100, 100 }, { -300, 600 }, { -300, 300 } },
        { { 3, 3 }, { 10, 7 }, { 7, 7 } },
        { { 100, 100 }, { 300, 300 }, { 300, 300 } }, // already square: unchanged
        { { 1000000, 1 }, { 1, 1000000 }, { 1, 1 } }, // never below one pixel
    };
    for (const Row& row : rows) {
        SCOPED_TRACE(::testing::Message() << row.window.width << "x" << row.window.height << " "
                                          << row.viewport.width << "x" << row.viewport.height);
        TestSurface s(4, 4);
        map_mode_set(s.dc(), MM_ISOTROPIC);
        ASSERT_TRUE(window_extent_set(s.dc(), row.window));
        ASSERT_TRUE(viewport_extent_set(s.dc(), row.viewport));
        EXPECT_EQ(viewport_extent_get(s.dc()), row.expected);
        EXPECT_EQ(window_extent_get(s.dc()), row.window);
    }
}

TEST(Mapping, IsotropicUnitsAreTheSameSizeOnBothAxes)
{
    TestSurface s(4, 4);
    map_mode_set(s.dc(), MM_ISOTROPIC);
    window_extent_set(s.dc(), { 100, 100 });
    viewport_extent_set(s.dc(), { 400, 200 });
    Point p[] = { { 50, 50 }, { -10, 30 } };
    ASSERT_TRUE(logical_to_device(s.dc(), p, 2));
    EXPECT_EQ(p[0], (Point { 100, 100 }));
    EXPECT_EQ(p[1], (Point { -20, 60 }));
}

TEST(Mapping, IsotropicAdjustsWhicheverExtentIsSetAndOnEnteringTheMode)
{
    TestSurface s(4, 4);
    map_mode_set(s.dc(), MM_ISOTROPIC);
    // Setting the viewport first squares it against the window extent it finds ...
    viewport_extent_set(s.dc(), { 400, 200 });
    EXPECT_EQ(viewport_extent_get(s.dc()), (Size { 200, 200 }));
    // ... and a later window extent squares the viewport again.
    window_extent_set(s.dc(), { 100, 200 });
    EXPECT_EQ(viewport_extent_get(s.dc()), (Size { 100, 200 }));

    // The anisotropic mode keeps what it is given; switching to isotropic squares it.
    TestSurface a(4, 4);
    map_mode_set(a.dc(), MM_ANISOTROPIC);
    window_extent_set(a.dc(), { 100, 100 });
    viewport_extent_set(a.dc(), { 400, 200 });
    EXPECT_EQ(viewport_extent_get(a.dc()), (Size { 400, 200 }));
    EXPECT_EQ(map_mode_set(a.dc(), MM_ISOTROPIC), MM_ANISOTROPIC);
    EXPECT_EQ(window_extent_get(a.dc()), (Size { 100, 100 }));
    EXPECT_EQ(viewport_extent_get(a.dc()), (Size { 200, 200 }));
}

} // namespace mapping_test
