/*
 * Checks how bitmaps are scaled, dimmed, brightened and drawn with a transparent colour, using
 * pictures of a few pixels whose results can be worked out by hand. The scaler tests read the
 * resulting DIB directly, while the drawing tests paint on a MemoryCanvas and read its pixels
 * back. The last test follows a DDBitmap through its life: creation, a mask made on request,
 * transparent drawing, re-rendering from a DIB and release. Its order matters, because making the
 * mask also changes the picture.
 */
#include "framework/drawing/canvas.h"
#include "framework/drawing/dd_bitmap.h"
#include "framework/drawing/dib_bitmap.h"
#include "framework/drawing/gdi_wrappers.h"
#include "framework/drawing/image_drawing.h"
#include "framework/os/drawing/gdi.h"

#include <gtest/gtest.h>

namespace image_drawing_test {

namespace {

    DibBitmap solid_fixture(int32_t width, int32_t height, Color color)
    {
        DibBitmap b;
        // Uses EXPECT because the ASSERT macros return without a value and so cannot stand in a
        // function that returns a bitmap.
        EXPECT_TRUE(b.create(width, height, 24));
        for (int32_t y = 0; y < height; ++y)
            for (int32_t x = 0; x < width; ++x)
                b.pixel_set(x, y, color.value());
        return b;
    }

    struct ScalerCase {
        const char* name;
        int32_t source_size;
        int32_t dest_size;
        uint32_t flags;
        uint32_t expected_channel;
    };

    TEST(ImageScaler, AveragesBrightensAndDims)
    {
        // 2 x 2 -> 1 x 1: the average of 10, 20, 30, 41 is 25.25, truncated.
        DibBitmap four;
        ASSERT_TRUE(four.create(2, 2, 24));
        const uint32_t values[] = { 10, 20, 30, 41 };
        // Lays the values out row by row: i = 2 goes to column 0 of row 1.
        for (int i = 0; i < 4; ++i)
            four.pixel_set(i % 2, i / 2, values[i]);
        DibBitmap out;
        ASSERT_TRUE(dib_scale_into(four, 1, 1, 0, 1.0, out));
        EXPECT_EQ(out.pixel_get(0, 0) & 0xFF, 25);
        // The dimmed result of 178 is roughly 70 % of 255.
        const ScalerCase cases[] = {
            { "1x1 to 2x2 keeps the colour", 1, 2, 0, 7 },
            { "1x1 to 3x3 loses to truncation", 1, 3, 0, 6 },
            { "dimmed white", 1, 1, IMAGE_DRAW_DIMMED, 178 },
            { "brightened white stays", 1, 1, IMAGE_DRAW_BRIGHTENED, 255 },
        };
        for (const ScalerCase& c : cases) {
            SCOPED_TRACE(c.name);
            // Cases with a flag start from white and the plain ones from a channel of 7, a value
            // small enough for the loss of a single step to show.
            const int32_t channel = c.flags ? 255 : 7;
            const DibBitmap source
                = solid_fixture(c.source_size, c.source_size, Color(channel, channel, channel));
            ASSERT_TRUE(dib_scale_into(source, c.dest_size, c.dest_size, c.flags, 1.0, out));
            // Checks the last and the first pixel, so an error that builds up across the target
            // would be noticed.
            EXPECT_EQ(uint32_t(out.pixel_get(c.dest_size - 1, c.dest_size - 1)) & 0xFF, c.expected_channel);
            EXPECT_EQ(uint32_t(out.pixel_get(0, 0)) & 0xFF, c.expected_channel);
        }
    }

    TEST(ImageScaler, BlocksUnderFortyFivePercentOpaqueStayTransparent)
    {
        DibBitmap source;
        ASSERT_TRUE(source.create(10, 1, 8));
        source.palette_set(0, Color(0, 0, 200));
        source.palette_set(1, Color(255, 0, 255));
        for (int32_t x = 0; x < 10; ++x)
            source.pixel_set(x, 0, x < 4 ? 0 : 1); // 40 % opaque
        // Palette index 1, the magenta entry, becomes the key; pixels with that index count as
        // transparent.
        source.transparent_index_set(1);
        DibBitmap out;
        ASSERT_TRUE(dib_scale_into(source, 1, 1, 0, 1.0, out));
        // A block with too little cover gets its mask bit set and a colour of 0, not the key
        // colour.
        EXPECT_TRUE(out.mask_bit_get(0, 0));
        EXPECT_EQ(out.pixel_get(0, 0), 0);
        // With this flag the same block is filled with the key's own palette colour and loses its
        // mask bit.
        ASSERT_TRUE(dib_scale_into(source, 1, 1, IMAGE_DRAW_FILL_KEYED, 1.0, out));
        EXPECT_FALSE(out.mask_bit_get(0, 0)); // filled: nothing left transparent
        EXPECT_EQ(out.pixel_get(0, 0), Color(255, 0, 255).value());
        source.pixel_set(4, 0, 0); // 50 %: covered, in the opaque pixels' own colour
        // Five of ten pixels now pass the threshold. Only they enter the average, so the result is
        // exactly 0, 0, 200; mixing in the key would have given about 127, 0, 227.
        ASSERT_TRUE(dib_scale_into(source, 1, 1, 0, 1.0, out));
        EXPECT_FALSE(out.mask_bit_get(0, 0));
        EXPECT_EQ(out.pixel_get(0, 0), Color(0, 0, 200).value());
    }

    TEST(ImageDrawing, ScaledDrawingOverABackground)
    {
        MemoryCanvas m;
        ASSERT_TRUE(m.create_for(screen_canvas_get(), Size { 4, 4 }));
        gdi::fill_rect_color(m.hdc_get(), Rect(0, 0, 3, 3), Color(0, 255, 0));
        DibBitmap source;
        ASSERT_TRUE(source.create(2, 1, 8));
        source.palette_set(0, Color(200, 0, 0));
        source.palette_set(1, Color(255, 0, 255));
        source.pixel_set(0, 0, 0);
        source.pixel_set(1, 0, 1);
        source.transparent_index_set(1);
        // The target is 4 x 2 pixels, twice the source each way: columns 0 and 1 come from the red
        // pixel, columns 2 and 3 from the key.
        ASSERT_TRUE(dib_draw_scaled(m, source, Rect(0, 0, 3, 1), 0, 1.0));
        EXPECT_EQ(os::pixel_get(m.hdc_get(), 0, 0), Color(200, 0, 0).value());
        EXPECT_EQ(os::pixel_get(m.hdc_get(), 3, 1), Color(0, 255, 0).value()); // the key shows the background
        EXPECT_EQ(os::pixel_get(m.hdc_get(), 0, 2), Color(0, 255, 0).value()); // outside the rectangle
        Canvas none;
        // A default-constructed canvas is refused, and so is a rectangle whose right edge of -1
        // makes it 0 pixels wide.
        EXPECT_FALSE(dib_draw_scaled(none, source, Rect(0, 0, 3, 1), 0, 1.0));
        EXPECT_FALSE(dib_draw_scaled(m, source, Rect(0, 0, -1, 1), 0, 1.0));
    }

    TEST(ImageDrawing, DimmedAndBrightenedDirectDrawing)
    {
        MemoryCanvas m;
        ASSERT_TRUE(m.create_for(screen_canvas_get(), Size { 2, 1 }));
        DibBitmap white = solid_fixture(1, 1, Color(0xFFFFFFu));
        DibBitmap black = solid_fixture(1, 1, Color(0u));
        // Drawing directly dims white to 0x80 = 128, not to the 178 that the scaler gives, so the
        // two paths are not interchangeable.
        ASSERT_TRUE(dib_draw(m, white, Rect(0, 0, 0, 0), IMAGE_DRAW_DIMMED));
        EXPECT_EQ(os::pixel_get(m.hdc_get(), 0, 0), 0x808080u);
        // Brightening turns black fully white on this path.
        ASSERT_TRUE(dib_draw(m, black, Rect(1, 0, 1, 0), IMAGE_DRAW_BRIGHTENED));
        EXPECT_EQ(os::pixel_get(m.hdc_get(), 1, 0), 0xFFFFFFu);
        // The drawing calls must leave the brush stack as they found it, with nothing still
        // pushed.
        EXPECT_EQ(m.brush_stack_depth(), 0);
        // A packed DIB straight from its bytes; a short one is refused.
        const String& bytes = white.dib();
        ASSERT_TRUE(packed_dib_draw(m, bytes.data(), size_t(bytes.length()), Rect(0, 0, 1, 0)));
        EXPECT_EQ(os::pixel_get(m.hdc_get(), 1, 0), 0xFFFFFFu);
        // One byte less than the full length is enough for a refusal, so the size passed in has to
        // be exact or larger.
        EXPECT_FALSE(packed_dib_draw(m, bytes.data(), size_t(bytes.length()) - 1, Rect(0, 0, 1, 0)));
    }

    TEST(DDBitmap, MasksItsTransparentColourAndRenders)
    {
        MemoryCanvas target;
        ASSERT_TRUE(target.create_for(screen_canvas_get(), Size { 4, 1 }));
        gdi::fill_rect_color(target.hdc_get(), Rect(0, 0, 3, 0), Color(0, 0, 255));
        DDBitmap picture;
        EXPECT_FALSE(picture.create_compatible(screen_canvas_get(), Size { 0, 1 }));
        ASSERT_TRUE(picture.create_compatible(screen_canvas_get(), Size { 4, 1 }));
        // Magenta background with one near-magenta pixel (distance 7) and one at distance 8.
        gdi::fill_rect_color(picture.hdc_get(), Rect(0, 0, 3, 0), Color(255, 0, 255));
        // The distance adds up the channel differences: 5 + 2 + 0 = 7 here and 5 + 3 + 0 = 8 for
        // the next pixel. The first still counts as transparent, the second does not.
        gdi::fill_rect_color(picture.hdc_get(), Rect(1, 0, 1, 0), Color(250, 2, 255));
        gdi::fill_rect_color(picture.hdc_get(), Rect(2, 0, 2, 0), Color(250, 3, 255));
        gdi::fill_rect_color(picture.hdc_get(), Rect(3, 0, 3, 0), Color(0, 128, 0));
        EXPECT_TRUE(os::is_null(picture.mask_get(screen_canvas_get()))); // no transparent colour
        EXPECT_EQ(os::pixel_get(picture.hdc_get(), 0, 0), 0xFF00FFu); // left unchanged
        // Has to come before the mask is requested, since without a transparent colour there is
        // none.
        picture.transparent_color_set(Color(255, 0, 255));
        const os::DeviceContextHandle mask = picture.mask_get(screen_canvas_get());
        ASSERT_FALSE(os::is_null(mask));
        EXPECT_EQ(
            os::handle_value(picture.mask_get(screen_canvas_get())), os::handle_value(mask)); // made once
        // The mask is white where the picture is transparent and black where it is opaque. Making
        // it also blackens the transparent pixels in the picture itself, so the original magenta
        // can no longer be read from there.
        const uint32_t expected_mask[] = { 0xFFFFFF, 0xFFFFFF, 0, 0 };
        const uint32_t expected_picture[] = { 0, 0, Color(250, 3, 255).value(), Color(0, 128, 0).value() };
        for (int x = 0; x < 4; ++x) {
            SCOPED_TRACE(x);
            EXPECT_EQ(os::pixel_get(mask, x, 0), expected_mask[x]);
            EXPECT_EQ(os::pixel_get(picture.hdc_get(), x, 0), expected_picture[x]);
        }
        ASSERT_TRUE(ddb_draw(target, picture, Rect(0, 0, 3, 0), IMAGE_DRAW_TRANSPARENT));
        // Blue sits in the high byte of these values, so 0xFF0000 is the blue of the target.
        EXPECT_EQ(os::pixel_get(target.hdc_get(), 0, 0), 0xFF0000u); // the target shows through
        EXPECT_EQ(os::pixel_get(target.hdc_get(), 3, 0), 0x008000u);
        // Rendering a DIB through the scaler at twice its size.
        const DibBitmap red = solid_fixture(1, 1, Color(255, 0, 0));
        // Rendering replaces the old 4 x 1 content, and the bitmap takes on the requested 2 x 2
        // size.
        ASSERT_TRUE(picture.render_dib_section(screen_canvas_get(), red, Size { 2, 2 }, 1.0));
        EXPECT_EQ(picture.width(), 2);
        EXPECT_EQ(os::pixel_get(picture.hdc_get(), 1, 1), Color(255, 0, 0).value());
        picture.release();
        EXPECT_TRUE(picture.is_empty());
    }

} // namespace

} // namespace image_drawing_test
