/*
 * Checks the text form of a surface, its average colour and image size, and the pixels that
 * gradient, surface and tile fills leave behind. The plain tests work on Surface values alone and
 * need no canvas. The painting tests draw into a 500 x 120 memory canvas made to match the screen
 * and read single pixels back from it. The switch for the gradient primitive is set by a free
 * function and not on the canvas, so a test that turns it off would change later tests if the
 * fixture did not turn it on again.
 */
#include "framework/drawing/canvas.h"
#include "framework/drawing/command_image.h"
#include "framework/drawing/dd_bitmap.h"
#include "framework/drawing/gdi_wrappers.h"
#include "framework/drawing/surface.h"
#include "framework/os/drawing/gdi.h"

#include <gtest/gtest.h>
#include <string>

namespace surface_test {

namespace {

    // Copies the characters into a std::string, so that EXPECT_EQ compares contents and not
    // pointers.
    std::string text_of(const Surface& s)
    {
        String out;
        s.text_get(out);
        return out.data();
    }

    TEST(Surface, TextFormsRoundTrip)
    {
        // The whole string is compared, so these texts must already have the key order, number
        // format and quotes that text_get writes.
        const char* texts[] = {
            "12,34,56",
            "50,114,210;ctype=4;color2='50,114,210';color3='96,146,220'",
            "1,2,3;ctype=11;color2='4,5,6';color3='7,8,9';color4='10,11,12'",
            "1,2,3;itype=3;width=40;heightf=0.5;offsetx=2;offsetd=-3;imagefile='/tmp/tile.png';bright=0.8",
            "1,2,3;ctype=2;color2='9,9,9';itype=1;stock=4",
        };
        for (const char* text : texts) {
            SCOPED_TRACE(text);
            Surface s;
            ASSERT_TRUE(s.parse(String(text)));
            EXPECT_EQ(text_of(s), text);
        }
        Surface s;
        ASSERT_TRUE(s.parse(String("12,34,56")));
        // A text that gives one colour and no ctype or itype is a plain fill with that colour.
        EXPECT_TRUE(s.is_solid(Color(12, 34, 56)));
    }

    TEST(Surface, WhatTheTextKeepsAndDrops)
    {
        Surface s;
        s.color1 = Color(1, 2, 3);
        s.ctype = 4;
        s.color4 = Color(9, 9, 9); // type 4 has no fourth colour
        EXPECT_EQ(text_of(s).find("color4"), std::string::npos);
        s.ctype = 0;
        s.bright = 0.8; // without an image the brightness is not written
        Surface back;
        ASSERT_TRUE(back.parse(String(text_of(s).c_str())));
        EXPECT_EQ(back.bright, 1.0);
        // Stock 0 counts as no stock: the image file is read, and stock 0 is written back.
        ASSERT_TRUE(back.parse(String("0,0,0;itype=1;stock=0;imagefile='a.png'")));
        EXPECT_EQ(back.stock, 0);
        EXPECT_STREQ(back.imagefile.data(), "a.png");
        // The file name is not written back: with itype=1 the text carries the stock key alone,
        // although imagefile still holds a.png.
        EXPECT_EQ(text_of(back), "0,0,0;itype=1;stock=0");
        // An entry without a key makes the whole parse fail, even after a valid colour.
        EXPECT_FALSE(back.parse(String("1,2,3;=")));
    }

    TEST(Surface, AverageColourAndImageSize)
    {
        Surface s;
        s.ctype = 5;
        s.color1 = Color(0, 0, 0);
        s.color2 = Color(100, 0, 0);
        s.color3 = Color(200, 0, 0);
        // (0 + 100 + 100 + 200) / 4 = 100.
        EXPECT_EQ(s.average_color_get().red(), 100); // colours 1, 2, 2, 3
        s.ctype = 0;
        EXPECT_EQ(s.average_color_get().value(), Color(0, 0, 0).value());
        // A negative size is a percentage of the image's own, a positive one is in pixels: 50% of
        // 200 gives 100, and 30 replaces the 80.
        s.width = -50;
        s.height = 30;
        const Size size = s.image_size_get(Size { 200, 80 });
        EXPECT_EQ(size.width, 100);
        EXPECT_EQ(size.height, 30);
    }

    class SurfacePaint : public testing::Test {
    protected:
        // A failed assertion here keeps the test body from running, so the tests may rely on the
        // canvas.
        void SetUp() override { ASSERT_TRUE(canvas.create_for(screen_canvas_get(), Size { 500, 120 })); }
        void TearDown() override { gradient_primitive_enable(true); }
        uint32_t at(int32_t x, int32_t y) const { return os::pixel_get(canvas.hdc_get(), x, y); }

        MemoryCanvas canvas;
    };

    TEST_F(SurfacePaint, BandFallbackOfTheTwoColourGradient)
    {
        gradient_primitive_enable(false);
        ASSERT_TRUE(gradient_fill(canvas, Rect(0, 0, 447, 0), Color(0, 0, 0), Color(224, 0, 0), true));
        // 448 pixels: bands of 2 pixels, 224 steps of one.
        EXPECT_EQ(at(0, 0), at(1, 0));
        EXPECT_NE(at(1, 0), at(2, 0));
        EXPECT_EQ(at(447, 0), Color(224, 0, 0).value());
        // The second band, pixels 2 and 3, has red 2 and the last has 224: both fit a band n that
        // has taken n of the steps, not n - 1.
        EXPECT_EQ(at(2, 0), Color(2, 0, 0).value());
        // Cut by the clip: the colours keep their places.
        canvas.clip_push_rect(Rect(224, 1, 447, 1));
        ASSERT_TRUE(gradient_fill(canvas, Rect(0, 1, 447, 1), Color(0, 0, 0), Color(224, 0, 0), true));
        // The clip lets through row 1 only, so it must go before the fills further down. Row 0,
        // painted without it, is the reference: a gradient restarted at the clip's edge would give
        // about 76 at pixel 300, not about 151.
        canvas.clip_pop();
        EXPECT_NEAR(Color(at(300, 1)).red(), Color(at(300, 0)).red(), 1);
        // The mesh fallback: blocks in the bilinear mix of the corners.
        ASSERT_TRUE(gradient_corners_fill(canvas, Rect(0, 10, 15, 25), Color(255, 0, 0), Color(0, 255, 0),
            Color(0, 0, 255), Color(0, 0, 0)));
        EXPECT_EQ(at(0, 10), Color(255, 0, 0).value());
        // The edges form without the primitive is the centre colour.
        ASSERT_TRUE(gradient_edges_fill(canvas, Rect(20, 10, 29, 19), Color(200, 0, 0), Color(0, 200, 0),
            Color(0, 0, 200), Color(200, 200, 200)));
        // Each channel has two edges at 200 and two at 0: 400 / 4 = 100.
        EXPECT_EQ(at(20, 10), Color(100, 100, 100).value());
    }

    TEST_F(SurfacePaint, EveryLayoutPaintsItsCorners)
    {
        Surface s;
        s.color1 = Color(200, 0, 0);
        s.color2 = Color(0, 200, 0);
        s.color3 = Color(0, 0, 200);
        s.color4 = Color(200, 200, 0);
        for (int32_t type = 0; type <= 14; ++type) {
            SCOPED_TRACE(type);
            s.ctype = type;
            // Back to white before each type, so that pixels left by the previous layout cannot
            // pass for this one's. None of the four colours is white.
            gdi::fill_rect_color(canvas.hdc_get(), Rect(0, 0, 99, 99), Color(255, 255, 255));
            ASSERT_TRUE(surface_fill(canvas, Rect(0, 0, 99, 99), s, 1.0, 0));
            EXPECT_NE(at(0, 0), 0xFFFFFFu);
            EXPECT_NE(at(99, 99), 0xFFFFFFu);
        }
        s.ctype = 1;
        gdi::fill_rect_color(canvas.hdc_get(), Rect(0, 0, 99, 99), Color(255, 255, 255));
        ASSERT_TRUE(surface_fill(canvas, Rect(0, 0, 99, 99), s, 1.0, 0));
        EXPECT_EQ(at(0, 50), Color(200, 0, 0).value());
        s.itype = Surface::IMAGE_TILE; // no image: the warning colour and false
        EXPECT_FALSE(surface_fill(canvas, Rect(0, 0, 9, 9), s, 1.0, 0));
        EXPECT_EQ(at(5, 5), SURFACE_MISSING_IMAGE_COLOR);
    }

    TEST_F(SurfacePaint, TilingIsCappedAndJoinsFromTheOrigin)
    {
        DDBitmap dot;
        ASSERT_TRUE(dot.create_compatible(screen_canvas_get(), Size { 1, 1 }));
        gdi::fill_rect_color(dot.hdc_get(), Rect(0, 0, 0, 0), Color(0, 0, 255));
        gdi::fill_rect_color(canvas.hdc_get(), Rect(0, 0, 99, 99), Color(255, 255, 255));
        ASSERT_TRUE(bitmap_tile(canvas, Rect(0, 0, 99, 99), dot, 0, 0, 0, 0));
        // A row takes 100 copies. Row 49 brings the count to exactly 5,000, which is not yet past
        // the cap, so row 50 is painted too and row 51 stays white.
        EXPECT_EQ(bitmap_tile_blit_count(), 5100); // stops after the row that passed 5,000
        EXPECT_EQ(at(50, 50), Color(0, 0, 255).value());
        EXPECT_EQ(at(50, 51), 0xFFFFFFu);
        // A 4 x 1 tile of four colours: neighbouring rectangles tiled from the origin join seamlessly.
        DDBitmap strip;
        ASSERT_TRUE(strip.create_compatible(screen_canvas_get(), Size { 4, 1 }));
        for (int32_t x = 0; x < 4; ++x)
            gdi::fill_rect_color(strip.hdc_get(), Rect(x, 0, x, 0), Color(x * 60, 0, 0));
        // Row 0, tiled in one piece, is the reference for the two halves in row 1. The cut at 10
        // is no multiple of the tile width 4, so the right half has to begin inside a tile, at
        // column 10 % 4 = 2.
        ASSERT_TRUE(bitmap_tile(canvas, Rect(0, 0, 19, 0), strip, 0, 0, 0, SURFACE_TILE_FROM_ORIGIN));
        ASSERT_TRUE(bitmap_tile(canvas, Rect(0, 1, 9, 1), strip, 0, 0, 0, SURFACE_TILE_FROM_ORIGIN));
        ASSERT_TRUE(bitmap_tile(canvas, Rect(10, 1, 19, 1), strip, 0, 0, 0, SURFACE_TILE_FROM_ORIGIN));
        for (int32_t x = 0; x < 20; ++x)
            EXPECT_EQ(at(x, 1), at(x, 0)) << x;
        // Without the flag the strip starts at the rectangle's left edge: pixel 10 shows column 0,
        // red 0, where the origin form shows red 120.
        ASSERT_TRUE(bitmap_tile(canvas, Rect(10, 2, 19, 2), strip, 0, 0, 0, 0)); // from the corner instead
        EXPECT_EQ(at(10, 2), Color(0, 0, 0).value());
    }

} // namespace

} // namespace surface_test
