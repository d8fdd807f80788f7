#include "framework/drawing/bevels.h"
#include "framework/drawing/canvas.h"
#include "framework/drawing/gdi_wrappers.h"
#include "framework/drawing/surface.h"
#include "framework/os/drawing/gdi.h"
#include "framework/persistence/settings_store.h"
#include "tests/drawing/drawing_test_support.h"

#include <gtest/gtest.h>

namespace bevels_test {

namespace {

    constexpr uint32_t WHITE = 0xFFFFFF;

    class Bevels : public testing::Test {
    protected:
        void SetUp() override
        {
            ASSERT_TRUE(canvas.create_for(screen_canvas_get(), Size { 40, 40 }));
            gdi::fill_rect_color(canvas.hdc_get(), Rect(0, 0, 39, 39), Color(WHITE));
        }
        uint32_t at(int32_t x, int32_t y) const { return os::pixel_get(canvas.hdc_get(), x, y); }

        MemoryCanvas canvas;
        const Color base { 100, 120, 140 };
    };

    TEST_F(Bevels, SquareBevelLimitsItsThickness)
    {
        ASSERT_TRUE(bevel_square_draw(canvas, Rect(0, 0, 4, 4), Color(255, 0, 0), Color(0, 0, 255), 4));
        EXPECT_EQ(at(1, 1), Color(255, 0, 0).value()); // thickness 2: rows and columns 0 and 1
        EXPECT_EQ(at(2, 2), WHITE);
        EXPECT_EQ(at(4, 2), Color(0, 0, 255).value());
        EXPECT_EQ(at(2, 4), Color(0, 0, 255).value());
        EXPECT_EQ(at(0, 4), Color(255, 0, 0).value()); // the left band runs to the bottom
        EXPECT_FALSE(bevel_square_draw(canvas, Rect(0, 0, 1, 1), Color(0u), Color(0u), 3));
    }

    TEST_F(Bevels, RaisedAndSunkenShading)
    {
        ASSERT_TRUE(bevel_draw(canvas, Rect(0, 0, 9, 9), base, 0, 2));
        EXPECT_EQ(at(0, 5), base.shade_get(0.15).value());
        EXPECT_EQ(at(9, 5), base.shade_get(-0.15).value());
        ASSERT_TRUE(bevel_draw(canvas, Rect(10, 0, 19, 9), base, BORDER_SUNKEN, 2));
        EXPECT_EQ(at(10, 5), base.shade_get(-0.15).value());
        // Flag 0x2 with a thickness of one device pixel draws only the black edge.
        ASSERT_TRUE(bevel_draw(canvas, Rect(20, 0, 29, 9), base, BORDER_BLACK_EDGE, 1));
        EXPECT_EQ(at(20, 5), 0u);
        EXPECT_EQ(at(21, 5), WHITE);
    }

    TEST_F(Bevels, RoundedBevelFollowsThePill)
    {
        const Color L = base.shade_get(0.15), D = base.shade_get(-0.15);
        ASSERT_TRUE(bevel_draw(canvas, Rect(0, 0, 39, 19), base, BORDER_ROUNDED, 3));
        EXPECT_EQ(at(0, 0), WHITE); // outside the rounded end
        EXPECT_EQ(at(20, 0), L.value()); // the top edge in the lit colour
        EXPECT_EQ(at(20, 19), D.value()); // the bottom edge in the shaded colour
        EXPECT_EQ(at(20, 10), WHITE); // the inside is left alone
        // A surface box with round ends: the corners keep the background.
        Surface s;
        s.color1 = Color(10, 200, 10);
        ASSERT_TRUE(surface_box_draw(canvas, Rect(0, 20, 39, 39), s, 2, SURFACE_ROUND_ENDS, 1.0));
        EXPECT_EQ(at(0, 20), WHITE);
        EXPECT_EQ(at(20, 30), Color(10, 200, 10).value());
    }

    TEST_F(Bevels, GradedRidgeRings)
    {
        // Thickness 3: rings 0, 1, 2 with fractions 1, 0.5 and 0 (m = 2).
        ASSERT_TRUE(frame_draw(canvas, Rect(0, 0, 19, 19), 5, base, 3, 0));
        const Color middle = base.shade_get(0.15), edge = base.shade_get(-0.15);
        EXPECT_EQ(at(0, 10), edge.value());
        EXPECT_EQ(at(1, 10), color_interpolate(0.5, middle, edge).value());
        EXPECT_EQ(at(2, 10), middle.value());
        EXPECT_EQ(at(3, 10), WHITE);
        // Flat frame with the black ring.
        ASSERT_TRUE(frame_draw(canvas, Rect(20, 20, 39, 39), 0, base, 3, BORDER_BLACK_EDGE));
        EXPECT_EQ(at(20, 30), 0u);
        EXPECT_EQ(at(22, 30), base.value());
        EXPECT_EQ(at(23, 30), WHITE);
    }

    TEST_F(Bevels, SurfaceBorders)
    {
        // Plain bands only: the enhanced borders' corner details are off for this test.
        Var off;
        off.set_bool(0);
        setting_write(30, off, SETTING_WRITE_NO_STORE | SETTING_WRITE_NO_ANNOUNCE);
        Surface s;
        s.ctype = 10; // a plain bevel of colour 1
        s.color1 = base;
        s.color2 = Color(0, 0, 0);
        ASSERT_TRUE(surface_border_draw(canvas, Rect(0, 0, 9, 9), s, 2, 0, 1.0));
        EXPECT_EQ(at(0, 5), base.shade_get(0.15).value());
        // A horizontal two-colour gradient border: the top band runs from light colour 1 to light colour 2.
        s.ctype = 1;
        s.color1 = Color(0, 0, 0);
        s.color2 = Color(200, 200, 200);
        ASSERT_TRUE(surface_border_draw(canvas, Rect(10, 10, 39, 39), s, 3, 0, 1.0));
        EXPECT_EQ(at(10, 10), s.color1.shade_get(0.15).value());
        EXPECT_EQ(at(11, 20), s.color1.shade_get(0.15).value()); // the left band: light colour 1
        EXPECT_EQ(at(38, 20), s.color2.shade_get(-0.15).value()); // the right band: dark colour 2
        EXPECT_EQ(at(20, 20), WHITE);
        EXPECT_FALSE(surface_border_draw(canvas, Rect(0, 0, 9, 9), s, 0, 0, 1.0));
    }

    TEST_F(Bevels, Faces)
    {
        ASSERT_TRUE(rect_fill_bordered(canvas, Rect(0, 0, 9, 9), Color(255, 0, 0), Color(0, 0, 255), 2));
        EXPECT_EQ(at(1, 5), Color(0, 0, 255).value());
        EXPECT_EQ(at(5, 5), Color(255, 0, 0).value());
        ASSERT_TRUE(bevel_fill(canvas, Rect(10, 0, 19, 9), 2, base, 0));
        EXPECT_EQ(at(10, 0), base.shade_get(0.15).value());
        EXPECT_EQ(at(19, 9), base.shade_get(-0.15).value());
        ASSERT_TRUE(bevel_fill(canvas, Rect(20, 0, 39, 8), 4, base, 2));
        EXPECT_EQ(at(30, 4), base.shade_get(0.15).value()); // the middle row
        EXPECT_EQ(at(30, 0), 0u); // the black border
    }

} // namespace

namespace {

    TEST(BevelsEnhanced, ThickBevelsGetEdgesMitresAndDiagonals)
    {
        drawing_test::TestSettings settings;
        MemoryCanvas canvas;
        ASSERT_TRUE(canvas.create_for(screen_canvas_get(), Size { 20, 20 }));
        gdi::fill_rect_color(canvas.hdc_get(), Rect(0, 0, 19, 19), Color(0xFFFFFFu));
        const Color base(100, 120, 140), L = base.shade_get(0.15), D = base.shade_get(-0.15);
        settings.numbers[30] = 0;
        ASSERT_TRUE(bevel_draw(canvas, Rect(0, 0, 19, 19), base, 0, 4));
        EXPECT_EQ(os::pixel_get(canvas.hdc_get(), 3, 10), L.value()); // plain: the left band is all L
        settings.numbers[30] = 1;
        ASSERT_TRUE(bevel_draw(canvas, Rect(0, 0, 19, 19), base, 0, 4));
        // The left band's innermost column is the base colour shaded by -0.07 (raised).
        EXPECT_EQ(os::pixel_get(canvas.hdc_get(), 3, 10), base.shade_get(-0.07).value());
        EXPECT_EQ(os::pixel_get(canvas.hdc_get(), 1, 10), L.value());
        // The corner diagonal at the top-left in L shaded by -0.17.
        EXPECT_EQ(os::pixel_get(canvas.hdc_get(), 1, 1), L.shade_get(-0.17).value());
        // The mitre: the left band's bottom end belongs to the shaded colour, and the corner diagonal
        // there is D shaded by -0.17 (raised).
        EXPECT_EQ(os::pixel_get(canvas.hdc_get(), 3, 19), D.value());
        EXPECT_EQ(os::pixel_get(canvas.hdc_get(), 0, 19), D.shade_get(-0.17).value());
    }

    TEST(BevelsEnhanced, GradientBordersGetInnerEdges)
    {
        drawing_test::TestSettings settings;
        MemoryCanvas canvas;
        ASSERT_TRUE(canvas.create_for(screen_canvas_get(), Size { 30, 30 }));
        const Color c(90, 130, 170);
        const Color colors[2] = { c, c };
        const auto at = [&](int32_t x, int32_t y) { return os::pixel_get(canvas.hdc_get(), x, y); };
        for (const int on : { 0, 1 }) {
            SCOPED_TRACE(on);
            settings.numbers[30] = on;
            gdi::fill_rect_color(canvas.hdc_get(), Rect(0, 0, 29, 29), Color(0xFFFFFFu));
            ASSERT_TRUE(gradient_border_draw(canvas, Rect(0, 0, 29, 29), colors, 2, false, 4, 0));
            const Color light = c.shade_get(0.15), dark = c.shade_get(-0.15);
            // Raised: the top and left inner lines in the base colour, the right one in the dark colour,
            // all shaded by -0.07.
            EXPECT_EQ(at(15, 3), (on ? c.shade_get(-0.07) : light).value());
            EXPECT_EQ(at(3, 15), (on ? c.shade_get(-0.07) : light).value());
            EXPECT_EQ(at(26, 15), (on ? dark.shade_get(-0.07) : dark).value());
            EXPECT_EQ(at(15, 1), light.value());
            EXPECT_EQ(at(15, 15), 0xFFFFFFu);
        }
    }

} // namespace

namespace {

    class Strips : public testing::Test {
    protected:
        void SetUp() override
        {
            ASSERT_TRUE(canvas.create_for(screen_canvas_get(), Size { 30, 30 }));
            gdi::fill_rect_color(canvas.hdc_get(), Rect(0, 0, 29, 29), Color(0xFFFFFFu));
        }
        uint32_t at(int32_t x, int32_t y) const { return os::pixel_get(canvas.hdc_get(), x, y); }
        MemoryCanvas canvas;
    };

    TEST_F(Strips, CentreTypeStripsAndRings)
    {
        Surface s;
        s.ctype = 10;
        s.color1 = Color(100, 100, 100);
        s.color2 = Color(0, 0, 200);
        // At p = 0.2 both halves are solid colour 1, shaded -0.1 above and +0.15 below the middle.
        ASSERT_TRUE(surface_strip_draw(canvas, Rect(0, 0, 29, 9), s, 0.2));
        EXPECT_EQ(at(15, 0), s.color1.shade_get(-0.1).value());
        EXPECT_EQ(at(15, 9), s.color1.shade_get(0.15).value());
        // At p = 0.5 the middle third is colour 2.
        ASSERT_TRUE(surface_strip_draw(canvas, Rect(0, 10, 29, 19), s, 0.5));
        EXPECT_EQ(at(15, 10), s.color2.shade_get(-0.1).value());
        s.ctype = 14;
        EXPECT_FALSE(surface_strip_draw(canvas, Rect(0, 20, 29, 29), s, 0.5));
        EXPECT_EQ(at(15, 25), 0xFFFFFFu);
        // A ring leaves its inside and its exclusion alone.
        const Rect gap(10, 18, 14, 22);
        ASSERT_TRUE(ring_fill(canvas, Rect(0, 20, 29, 29), Color(255, 0, 0), 2, &gap, 0, 0, 0));
        EXPECT_EQ(at(20, 20), Color(255, 0, 0).value());
        EXPECT_EQ(at(12, 20), 0xFFFFFFu); // excluded
        EXPECT_EQ(at(15, 25), 0xFFFFFFu); // inside
        EXPECT_FALSE(ring_fill(canvas, Rect(0, 20, 29, 29), Color(255, 0, 0), 0, nullptr, 0, 0, 0));
    }

} // namespace

} // namespace bevels_test
