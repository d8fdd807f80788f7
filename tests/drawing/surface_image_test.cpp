// A surface's image: owned or borrowed, made from pixels, copied from another surface, its average
// colour and the size it is drawn at.

#include "framework/drawing/command_image.h"
#include "framework/drawing/dib_bitmap.h"
#include "framework/drawing/surface.h"

#include <gtest/gtest.h>
#include <vector>

namespace surface_image_test {

namespace {

    // Blue on the top half, red on the bottom half.
    DibBitmap two_colours(int32_t width, int32_t height)
    {
        DibBitmap b;
        // A fatal ASSERT_TRUE would not compile here, because it returns without a value and this
        // function has to return a bitmap.
        EXPECT_TRUE(b.create(width, height, 24));
        // height / 2 rounds down, so an odd height has its extra row in red: 3 rows give one blue
        // and two red.
        for (int32_t y = 0; y < height; ++y)
            for (int32_t x = 0; x < width; ++x)
                b.pixel_set(x, y, (y < height / 2 ? Color(0, 0, 200) : Color(200, 0, 0)).value());
        return b;
    }

    TEST(SurfaceImage, CreateBorrowAndRelease)
    {
        CommandImage shared;
        shared.bitmap_set(two_colours(4, 4));
        Surface s;
        EXPECT_EQ(s.image.get(), nullptr);
        CommandImage* own = s.image_create();
        ASSERT_NE(own, nullptr);
        EXPECT_TRUE(s.image.is_owned());
        EXPECT_TRUE(own->is_empty());
        // Borrowing lets the own image go; releasing a borrowed one leaves it to its owner.
        s.image_borrow(&shared);
        EXPECT_EQ(s.image.get(), &shared);
        EXPECT_FALSE(s.image.is_owned());
        s.image_release();
        EXPECT_EQ(s.image.get(), nullptr);
        // The picture still has its 4 columns after the release, so the surface did not destroy
        // what it does not own.
        EXPECT_EQ(shared.bitmap.width(), 4);

        // Reset keeps the image, clear drops it.
        s.image_borrow(&shared);
        s.ctype = 4;
        s.bright = 0.5;
        s.reset();
        EXPECT_EQ(s.ctype, 0);
        EXPECT_EQ(s.bright, 1.0);
        EXPECT_EQ(s.image.get(), &shared);
        s.clear();
        EXPECT_EQ(s.image.get(), nullptr);
    }

    TEST(SurfaceImage, PixelsMakeAnOwnImageAndNoPixelsNone)
    {
        Surface s;
        const DibBitmap pixels = two_colours(6, 4);
        s.image_pixels_set(&pixels);
        ASSERT_NE(s.image.get(), nullptr);
        EXPECT_TRUE(s.image.is_owned());
        EXPECT_EQ(s.image.get()->bitmap.width(), 6);
        // Row 3 of 4 lies in the lower half, so red here shows that the rows were not turned
        // upside down on the way.
        EXPECT_EQ(s.image.get()->bitmap.pixel_color_get(0, 3).value(), Color(200, 0, 0).value());
        const DibBitmap empty;
        // A bitmap that was never created counts as no pixels: the surface's image goes instead of
        // being replaced by an empty one. The pixels are set again afterwards so that null, too,
        // has an image to drop.
        s.image_pixels_set(&empty);
        EXPECT_EQ(s.image.get(), nullptr);
        s.image_pixels_set(&pixels);
        s.image_pixels_set(nullptr);
        EXPECT_EQ(s.image.get(), nullptr);
    }

    TEST(SurfaceImage, CopyingFromAnotherSurface)
    {
        const DibBitmap pixels = two_colours(4, 2);
        Surface source, target;
        source.image_pixels_set(&pixels);
        CommandImage* before = source.image.get();

        // Dropping the old image before copying would lose the very pixels to be copied when
        // source and target are one. The unchanged pointer shows that the image was not rebuilt
        // either.
        source.image_copy_from(source); // itself: nothing changes
        EXPECT_EQ(source.image.get(), before);

        target.image_copy_from(source);
        ASSERT_NE(target.image.get(), nullptr);
        EXPECT_NE(target.image.get(), source.image.get());
        EXPECT_TRUE(target.image.is_owned());
        EXPECT_EQ(target.image.get()->bitmap.width(), 4);

        // From a surface without an image: this one's goes.
        Surface bare;
        target.image_copy_from(bare);
        EXPECT_EQ(target.image.get(), nullptr);

        // Both borrowing one image: the copy is an own image of the same pixels.
        CommandImage shared;
        shared.bitmap_set(pixels);
        source.image_borrow(&shared);
        target.image_borrow(&shared);
        // Two surfaces can hold the same image without being the same surface, so equal image
        // pointers are no ground for skipping the copy.
        target.image_copy_from(source);
        EXPECT_TRUE(target.image.is_owned());
        EXPECT_NE(target.image.get(), &shared);
        EXPECT_EQ(target.image.get()->bitmap.height(), 2);
    }

    TEST(SurfaceImage, CopiesShareABorrowedImageAndCopyAnOwnedOne)
    {
        CommandImage shared;
        shared.bitmap_set(two_colours(2, 2));
        Surface borrowing;
        borrowing.image_borrow(&shared);
        const Surface a(borrowing);
        EXPECT_EQ(a.image.get(), &shared);

        const DibBitmap pixels = two_colours(3, 3);
        Surface owning;
        owning.image_pixels_set(&pixels);
        Surface b;
        // Assignment is tried here, copy construction above. A borrowed pointer can be shared
        // because another object owns the image; an owned one has to be duplicated, or two
        // surfaces would own the same image.
        b = owning;
        ASSERT_NE(b.image.get(), nullptr);
        EXPECT_NE(b.image.get(), owning.image.get());
        EXPECT_EQ(b.image.get()->bitmap.width(), 3);
    }

    TEST(SurfaceImage, AverageColour)
    {
        Surface s;
        EXPECT_TRUE(s.image_average_color_get().is_none());
        const DibBitmap pixels = two_colours(4, 4);
        s.image_pixels_set(&pixels);
        // Half of the 16 pixels have 200 in red and the other half 200 in blue, so each of these
        // channels averages 8 x 200 / 16 = 100.
        const Color average = s.image_average_color_get();
        EXPECT_EQ(average.red(), 100);
        EXPECT_EQ(average.green(), 0);
        EXPECT_EQ(average.blue(), 100);
    }

    TEST(SurfaceImage, DrawnSizeFromTheAreaAndTheImage)
    {
        // A top-down picture of 32 by 48 pixels (height -48 in its header).
        std::vector<uint8_t> packed(40 + size_t(dib_stride(32, 24)) * 48, 0);
        // A row of 32 pixels at 3 bytes is 96 bytes, already a multiple of 4, so 48 rows take 4608
        // bytes behind the 40-byte header.
        dib_info_header_write(32, -48, 24, packed.data(), dib_stride(32, 24) * 48);
        CommandImage picture;
        ASSERT_TRUE(picture.bitmap.memory_load(packed.data(), packed.size()));
        // The loaded header keeps the minus sign, so the drawn size has to use the absolute height
        // to arrive at the 48 and 72 expected below.
        ASSERT_EQ(picture.bitmap.header().height, -48);

        struct Case {
            int32_t width, height;
            bool width_fraction, height_fraction;
            float widthf, heightf;
            bool with_image;
            Size expected;
        };
        // The area is 200 by 100. Negative sizes are percentages of it: -50 gives 100 wide, -25
        // gives 25 high. An unset side takes the image's size, or stays unset without an image.
        // With the fraction flags the factors scale the image, 0.5 x 32 = 16 and 1.5 x 48 = 72,
        // and the 10 and 20 are ignored. Plain positive sizes such as 7 and 9 are used as they
        // are.
        const Case cases[] = {
            { -50, SURFACE_SIZE_UNSET, false, false, 1.0f, 1.0f, true, { 100, 48 } },
            { SURFACE_SIZE_UNSET, -25, false, false, 1.0f, 1.0f, true, { 32, 25 } },
            { 10, 20, true, true, 0.5f, 1.5f, true, { 16, 72 } },
            { -50, SURFACE_SIZE_UNSET, false, false, 1.0f, 1.0f, false, { 100, SURFACE_SIZE_UNSET } },
            { 7, 9, false, false, 1.0f, 1.0f, true, { 7, 9 } },
        };
        for (const Case& c : cases) {
            Surface s;
            s.width = c.width;
            s.height = c.height;
            s.width_is_fraction = c.width_fraction;
            s.height_is_fraction = c.height_fraction;
            s.widthf = c.widthf;
            s.heightf = c.heightf;
            if (c.with_image)
                s.image_borrow(&picture);
            const Size size = s.image_size_get(Size { 200, 100 });
            EXPECT_EQ(size.width, c.expected.width) << c.width << " " << c.height;
            EXPECT_EQ(size.height, c.expected.height) << c.width << " " << c.height;
        }
    }

} // namespace

} // namespace surface_image_test
