#include "framework/drawing/canvas.h"
#include "framework/drawing/command_image.h"
#include "framework/drawing/control_faces.h"
#include "framework/drawing/dib_bitmap.h"
#include "framework/drawing/gdi_wrappers.h"
#include "framework/drawing/stock_images.h"
#include "framework/drawing/surface.h"
#include "framework/os/drawing/gdi.h"

#include <cstdlib>
#include <gtest/gtest.h>

namespace control_faces_test {

namespace {

    constexpr uint32_t WHITE = 0xFFFFFF;

    class ControlFaces : public testing::Test {
    protected:
        void SetUp() override
        {
            ASSERT_TRUE(canvas.create_for(screen_canvas_get(), Size { 80, 80 }));
            gdi::fill_rect_color(canvas.hdc_get(), Rect(0, 0, 79, 79), Color(WHITE));
        }
        uint32_t at(int32_t x, int32_t y) const { return os::pixel_get(canvas.hdc_get(), x, y); }
        // Pixels of the colour, or within a colour distance of it (scaled pictures blend their edges).
        int32_t count(const Rect& r, Color c, int32_t distance = 0) const
        {
            int32_t n = 0;
            for (int32_t y = r.top; y <= r.bottom; ++y)
                for (int32_t x = r.left; x <= r.right; ++x)
                    n += Color(at(x, y)).distance(c) <= distance;
            return n;
        }

        MemoryCanvas canvas;
    };

    TEST_F(ControlFaces, CheckBoxes)
    {
        const Color fill(250, 250, 200), mark(0, 90, 0);
        ASSERT_TRUE(checkbox_face_draw(canvas, Rect(0, 0, 39, 39), fill, mark, 0));
        EXPECT_EQ(at(0, 20), 0u); // border max(1, 40 / 20) = 2 pixels
        EXPECT_EQ(at(1, 20), 0u);
        EXPECT_EQ(at(20, 20), fill.value());
        EXPECT_EQ(count(Rect(0, 0, 39, 39), mark), 0);
        ASSERT_TRUE(checkbox_face_draw(canvas, Rect(40, 0, 79, 39), fill, mark, FACE_CHECKED));
        EXPECT_GT(count(Rect(46, 6, 73, 33), mark, 60), 40);
        EXPECT_EQ(at(47, 7), fill.value()); // the mark's corner keeps the fill
    }

    TEST_F(ControlFaces, RadioButtonsAndCaptionFaces)
    {
        const Color ring(40, 40, 160), dot(200, 0, 0);
        ASSERT_TRUE(radio_face_draw(canvas, Rect(0, 0, 43, 43), ring, dot, FACE_CHECKED));
        EXPECT_EQ(at(22, 22), dot.value());
        EXPECT_EQ(at(0, 0), WHITE); // outside the circle the background stays
        ASSERT_TRUE(radio_face_draw(canvas, Rect(0, 44, 35, 79), ring, dot, 0));
        // Unchecked: no dot, the button is empty: middle and inside are the inside colour given (within the
        // scaling's rounding).
        const uint32_t middle = at(18, 62), face = at(27, 62);
        for (int shift : { 0, 8, 16 })
            EXPECT_LE(std::abs(int((middle >> shift) & 0xFF) - int((face >> shift) & 0xFF)), 8)
                << std::hex << middle << " " << face;
        EXPECT_EQ(face, ring.value());
        // The outline all round, as a check box's frame: black round a light button, white round a dark one.
        ASSERT_TRUE(radio_face_draw(canvas, Rect(36, 36, 79, 79), Color(235, 235, 250), dot, 0));
        EXPECT_EQ(at(58, 37), Color(0u).value());
        EXPECT_EQ(at(37, 58), Color(0u).value());
        gdi::fill_rect_color(canvas.hdc_get(), Rect(36, 36, 79, 79), Color(0u));
        ASSERT_TRUE(radio_face_draw(canvas, Rect(36, 36, 79, 79), ring, dot, 0));
        EXPECT_EQ(at(58, 37), Color(255, 255, 255).value());
        ASSERT_TRUE(caption_face_draw(canvas, Rect(44, 0, 79, 35), Color(0, 128, 128)));
        EXPECT_EQ(at(62, 18), Color(0, 128, 128).value());
        EXPECT_EQ(at(44, 0), WHITE);
    }

    TEST_F(ControlFaces, MeterBars)
    {
        const Rect inner(2, 2, 41, 11);
        EXPECT_EQ(meter_bar_rect(inner, 1.0, 0), inner);
        EXPECT_EQ(meter_bar_rect(inner, 0.5, 0), Rect(2, 2, 21, 11));
        EXPECT_EQ(meter_bar_rect(inner, 0.5, METER_UPWARD), Rect(2, 6, 41, 11));
        Surface background, bar;
        background.color1 = Color(200, 200, 200);
        bar.color1 = Color(0, 0, 200);
        ASSERT_TRUE(meter_draw(canvas, Rect(0, 0, 43, 13), 0, 2, background, bar, 0));
        EXPECT_EQ(count(Rect(2, 2, 41, 11), bar.color1), 0);
        EXPECT_EQ(at(20, 6), Color(200, 200, 200).value());
        ASSERT_TRUE(meter_draw(canvas, Rect(0, 0, 43, 13), 1.0, 2, background, bar, 0));
        EXPECT_EQ(count(Rect(2, 2, 41, 11), bar.color1), 40 * 10);
    }

    TEST_F(ControlFaces, CrosshairAndGlyphBox)
    {
        ASSERT_TRUE(crosshair_draw(canvas, 40, 40, Color(255, 0, 0)));
        EXPECT_EQ(at(40, 40), WHITE); // the gap around the point
        EXPECT_GT(count(Rect(30, 30, 50, 50), Color(255, 0, 0)), 4);
        Surface box;
        box.color1 = Color(220, 220, 220);
        ASSERT_TRUE(glyph_box_draw(canvas, Rect(0, 0, 19, 19), GLYPH_MINUS, Color(0u), box, 2, 0, 0.0, 1.0));
        EXPECT_EQ(at(10, 10), 0u); // the minus bar through the middle
        EXPECT_EQ(at(10, 4), Color(220, 220, 220).value());
    }

} // namespace

namespace {

    // The stock images are our own pictures among the program's resources, bound by number and decoded on
    // first use; a few characteristic pixels show each one was drawn.
    TEST(StockImages, EachIsBoundToItsResourceAndShowsItsPicture)
    {
        stock_images_load();
        struct Row {
            StockImage image;
            int32_t x, y;
            uint32_t rgb; // 0x00BBGGRR of an opaque pixel, as the bitmap holds it
        } const rows[] = {
            { StockImage::MessageError, 6, 16, 0x2A30D0 }, // the red disc
            { StockImage::MessageError, 16, 16, 0xFFFFFF }, // the cross in its middle
            { StockImage::MessageInformation, 16, 20, 0xFFFFFF }, // the letter's bar
            { StockImage::MessageWarning, 16, 27, 0x1EC3F2 }, // the yellow triangle's base
            { StockImage::MessageStop, 16, 16, 0xFFFFFF }, // the bar across the octagon
            { StockImage::AnswerAbort, 16, 16, 0x2A30D0 },
            { StockImage::AnswerContinue, 12, 16, 0x3A9A2A },
        };
        for (const Row& row : rows) {
            CommandImage& image = stock_image_get(row.image);
            ASSERT_FALSE(image.is_empty()) << int(row.image);
            EXPECT_EQ(image.bitmap.width(), STOCK_IMAGE_SIZE);
            const uint32_t argb = image.bitmap.pixel_argb_get(row.x, row.y);
            EXPECT_EQ(argb >> 24, 0xFFu) << int(row.image);
            EXPECT_EQ(argb & 0xFFFFFF, row.rgb) << int(row.image);
        }
        // The corners of a disc stay clear; a second load changes nothing.
        EXPECT_EQ(stock_image_get(StockImage::MessageError).bitmap.pixel_argb_get(0, 0) >> 24, 0u);
        stock_images_load();
        EXPECT_FALSE(stock_image_get(StockImage::AnswerOk).is_empty());
        DibBitmap again;
        ASSERT_TRUE(again.bitmap_resource_load(STOCK_IMAGE_RESOURCE_FIRST + int32_t(StockImage::AnswerOk)));
        EXPECT_EQ(again.width(), STOCK_IMAGE_SIZE);
    }

} // namespace

} // namespace control_faces_test
