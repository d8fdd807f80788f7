// A command image's renderings: their keys, the cache of the newest five, what a memory-release request
// and an explicit clear leave of it, and the icons made from renderings for canvases of each depth.

#include "framework/core/memory.h"
#include "framework/drawing/canvas.h"
#include "framework/drawing/command_image.h"
#include "framework/os/drawing/gdi.h"
#include "framework/os/drawing/icon.h"

#include <gtest/gtest.h>

namespace command_image_cache_test {

namespace {

    // Left half transparent, right half opaque dark green: by alpha at 32 bits, by the key colour (magenta)
    // at 24 bits.
    DibBitmap half_clear(int32_t width, int32_t height, int32_t bits)
    {
        DibBitmap b;
        EXPECT_TRUE(b.create(width, height, bits));
        // Pixel values have red in the low byte, so 0xFF006400 is alpha 255 with green 0x64 = 100;
        // as a 64-bit number it stays positive.
        for (int32_t y = 0; y < height; ++y)
            for (int32_t x = 0; x < width; ++x) {
                const bool clear = x < width / 2;
                if (bits == 32)
                    b.pixel_set(x, y, clear ? 0 : int64_t(0xFF006400));
                else
                    b.pixel_set(x, y, (clear ? Color(255, 0, 255) : Color(0, 100, 0)).value());
            }
        // At 32 bits no key colour is set, since alpha alone marks the clear half.
        if (bits != 32)
            b.transparent_color_set(Color(255, 0, 255));
        return b;
    }

    // The screen canvas at another colour depth for the life of the object.
    class ScreenDepth {
    public:
        // The old depth is read in the initializer, before the body replaces it. The destructor
        // puts it back even when a failed ASSERT leaves the test early, and an object made inside
        // a loop restores it before the next pass.
        explicit ScreenDepth(int bits)
            : m_old(os::screen_bits_per_pixel_get())
        {
            os::screen_device_set(os::Size { 0, 0 }, bits);
        }
        ~ScreenDepth() { os::screen_device_set(os::Size { 0, 0 }, m_old); }

    private:
        int m_old;
    };

    // A key packs four 16-bit fields: the scale times 256 on top (1.0 gives 256), the two sides,
    // and the depth at the bottom. An alpha rendering differs only in the bottom field, where
    // 0x8000 is added to the depth of 32.
    TEST(RenderingCache, KeysHoldScaleSizeAndDepth)
    {
        const uint64_t key = CommandImage::rendering_key_get(Size { 16, 16 }, 24, 1.0);
        EXPECT_EQ(key >> 48, 256u);
        EXPECT_EQ(key >> 32 & 0xFFFF, 16u);
        EXPECT_EQ(key >> 16 & 0xFFFF, 16u);
        EXPECT_EQ(key & 0xFFFF, 24u);
        const uint64_t alpha = CommandImage::alpha_rendering_key_get(Size { 16, 16 }, 1.0);
        EXPECT_EQ(alpha >> 16, key >> 16);
        EXPECT_EQ(alpha & 0xFFFF, 32u + 0x8000u);
        // The 32-bit rendering with alpha and the plain one of the same size do not share an entry.
        EXPECT_NE(alpha, CommandImage::rendering_key_get(Size { 16, 16 }, 32, 1.0));
    }

    TEST(RenderingCache, HitsReturnTheCachedRenderingAndMissesAddOne)
    {
        CommandImage image;
        image.bitmap_set(half_clear(8, 8, 24));
        const Canvas& screen = screen_canvas_get();
        DDBitmap* plain = image.rendering_get(screen, Size { 12, 12 }, 1.0);
        ASSERT_NE(plain, nullptr);
        EXPECT_EQ(image.rendering_get(screen, Size { 12, 12 }, 1.0), plain);
        EXPECT_EQ(image.rendering_count(), 1);
        struct Miss {
            Size size;
            double scale;
            bool alpha;
        };
        // Each row changes one part of the first request, the scale, one side or the alpha, and
        // must get an entry of its own. With the first that makes four, still under the limit of
        // five, so the plain rendering stays cached and its address can be compared.
        for (const Miss& miss : { Miss { { 12, 12 }, 0.5, false }, Miss { { 12, 13 }, 1.0, false },
                 Miss { { 12, 12 }, 1.0, true } }) {
            const int32_t before = image.rendering_count();
            DDBitmap* made = miss.alpha ? image.alpha_rendering_get(miss.size, miss.scale)
                                        : image.rendering_get(screen, miss.size, miss.scale);
            ASSERT_NE(made, nullptr);
            EXPECT_NE(made, plain);
            EXPECT_EQ(image.rendering_count(), before + 1);
            EXPECT_EQ(made->width(), miss.size.width);
            EXPECT_EQ(made->height(), miss.size.height);
        }
        EXPECT_TRUE(image.has_rendering(CommandImage::alpha_rendering_key_get(Size { 12, 12 }, 1.0)));
        EXPECT_EQ(image.alpha_rendering_get(Size { 0, 12 }, 1.0), nullptr);
    }

    TEST(RenderingCache, AddingKeepsTheNewestUpToTheLimitAndTakesTheTransparentColour)
    {
        CommandImage image;
        image.bitmap_set(half_clear(4, 4, 24));
        // Entries are added by key alone, without drawing. With the default limit of 5, adding key
        // 6 pushes out key 1, the oldest.
        for (uint64_t key = 1; key <= 6; ++key)
            image.rendering_add(key);
        EXPECT_EQ(image.rendering_count(), 5);
        EXPECT_FALSE(image.has_rendering(1));
        EXPECT_TRUE(image.has_rendering(2));
        EXPECT_TRUE(image.has_rendering(6));
        EXPECT_EQ(image.rendering_add(7).transparent_color_get().value(), Color(255, 0, 255).value());

        // A palette picture's transparent index gives the palette colour.
        DibBitmap indexed;
        ASSERT_TRUE(indexed.create(4, 4, 8));
        ASSERT_TRUE(indexed.palette_set(3, Color(10, 20, 30)));
        indexed.transparent_index_set(3);
        CommandImage palette;
        palette.bitmap_set(indexed);
        // The limit belongs to the image: with 2, the third added entry already pushes one out.
        palette.cache_limit = 2;
        EXPECT_EQ(palette.rendering_add(1).transparent_color_get().value(), Color(10, 20, 30).value());
        palette.rendering_add(2);
        palette.rendering_add(3);
        EXPECT_EQ(palette.rendering_count(), 2);
    }

    TEST(RenderingCache, AMemoryReleaseKeepsTheNewestAndTheNextGetRendersAgain)
    {
        const Canvas& screen = screen_canvas_get();
        CommandImage three, one;
        three.bitmap_set(half_clear(8, 8, 24));
        one.bitmap_set(half_clear(8, 8, 24));
        // Sides 10, 11 and 12 are rendered in this order, so 12 is the newest and the one a
        // release must keep.
        for (int32_t side : { 10, 11, 12 })
            ASSERT_NE(three.rendering_get(screen, Size { side, side }, 1.0), nullptr);
        ASSERT_NE(one.rendering_get(screen, Size { 10, 10 }, 1.0), nullptr);
        // With a single rendering there is nothing to give back, so the result is false. The
        // general release below still returns true, because the other image drops two.
        EXPECT_FALSE(one.release_memory());
        EXPECT_EQ(one.rendering_count(), 1);

        // The request reaches the image through the framework's listener registry.
        EXPECT_TRUE(memory_release_all());
        EXPECT_EQ(three.rendering_count(), 1);
        EXPECT_TRUE(three.has_rendering(
            CommandImage::rendering_key_get(Size { 12, 12 }, screen.color_depth_get(), 1.0)));
        const uint64_t oldest
            = CommandImage::rendering_key_get(Size { 10, 10 }, screen.color_depth_get(), 1.0);
        EXPECT_FALSE(three.has_rendering(oldest));
        // The 10 x 10 rendering was dropped, so it is drawn from the bitmap again and the count
        // goes from 1 to 2. Column 9 is the last one, in the opaque half; scaling 8 pixels to 10
        // may shift its green a little, hence the tolerance.
        DDBitmap* again = three.rendering_get(screen, Size { 10, 10 }, 1.0);
        ASSERT_NE(again, nullptr);
        const Color right(os::pixel_get(again->hdc_get(), 9, 0));
        EXPECT_EQ(right.red(), 0);
        EXPECT_NEAR(right.green(), 100, 2);
        EXPECT_EQ(three.rendering_count(), 2);

        // Clearing drops every rendering and icon; the next get renders afresh.
        ASSERT_FALSE(os::is_null(three.icon_get(screen, Size { 16, 16 }, 1.0)));
        // An icon is made first so that the clear has one to drop. A memory release, in contrast,
        // leaves the icons in place.
        three.renderings_clear();
        EXPECT_EQ(three.rendering_count(), 0);
        EXPECT_EQ(three.icon_count(), 0);
        ASSERT_NE(three.rendering_get(screen, Size { 10, 10 }, 1.0), nullptr);
        EXPECT_EQ(three.rendering_count(), 1);
    }

    TEST(RenderingCache, SourceResetRestoresTheDefaults)
    {
        CommandImage image;
        EXPECT_EQ(image.cache_limit, 5);
        EXPECT_EQ(image.resource_id, -1);
        EXPECT_EQ(image.resource_kind, CommandImage::KIND_BITMAP);
        // The three settings get values other than their defaults, so that the reset has something
        // to undo; an id of -1 names no resource.
        image.cache_limit = 32;
        image.resource_id = 2169;
        image.resource_kind = CommandImage::KIND_BINARY;
        image.source_reset();
        EXPECT_EQ(image.cache_limit, 5);
        EXPECT_EQ(image.resource_id, -1);
        EXPECT_EQ(image.resource_kind, CommandImage::KIND_BITMAP);
    }

    TEST(ImageIcons, SizesAndDepthsFollowTheCanvas)
    {
        struct Case {
            int screen_bits;
            int32_t image_bits;
            int expected_bits;
        };
        // The icon's depth follows the screen, not the picture: a 24-bit picture on a 32-bit
        // screen gives a 32-bit icon. An 8-bit screen gets a 16-bit icon.
        for (const Case c : { Case { 32, 32, 32 }, Case { 32, 24, 32 }, Case { 24, 32, 24 },
                 Case { 24, 24, 24 }, Case { 16, 32, 16 }, Case { 16, 24, 16 }, Case { 8, 24, 16 } }) {
            // Declared before the image and so destroyed after it: the image's renderings and
            // icons go while the depth they were made for still holds.
            ScreenDepth depth(c.screen_bits);
            CommandImage image;
            image.bitmap_set(half_clear(8, 8, c.image_bits));
            for (int32_t side : { 16, 24, 32, 48 }) {
                const os::IconHandle icon = image.icon_get(screen_canvas_get(), Size { side, side }, 1.0);
                ASSERT_FALSE(os::is_null(icon)) << c.screen_bits << "/" << c.image_bits << " " << side;
                os::IconPixels pixels;
                ASSERT_TRUE(os::icon_pixels_get(icon, pixels));
                EXPECT_EQ(pixels.width, side);
                EXPECT_EQ(pixels.height, side);
                EXPECT_EQ(pixels.bits_per_pixel, c.expected_bits) << c.screen_bits << "/" << c.image_bits;
                // Both index the first row, with one entry per pixel: 0 is the clear left edge and
                // side - 1 the opaque right edge.
                const size_t right = size_t(side - 1), left = 0;
                if (c.expected_bits == 32 && c.image_bits == 32) {
                    // Alpha carries the transparency; the mask stays clear.
                    EXPECT_EQ(pixels.mask[left], 0);
                    EXPECT_EQ(pixels.image[left] >> 24, 0u);
                    EXPECT_EQ(pixels.image[right] >> 24, 0xFFu);
                } else {
                    // Unless picture and icon both have 32 bits, the mask marks the clear pixel
                    // with 1 and its colour is zeroed, so no magenta is left in the icon.
                    EXPECT_EQ(pixels.mask[left], 1) << c.screen_bits << "/" << c.image_bits;
                    EXPECT_EQ(pixels.image[left] & 0xFFFFFF, 0u);
                    EXPECT_EQ(pixels.mask[right], 0);
                }
            }
            EXPECT_EQ(image.icon_count(), 4);
        }
    }

    TEST(ImageIcons, ACachedIconNeedsNoRendering)
    {
        CommandImage image;
        image.bitmap_set(half_clear(8, 8, 24));
        const Canvas& screen = screen_canvas_get();
        const os::IconHandle first = image.icon_get(screen, Size { 16, 16 }, 1.0);
        ASSERT_FALSE(os::is_null(first));
        // Making the 16 x 16 icon left a rendering behind. The 20 x 20 one has to come second: it
        // is then the newest, and the release drops the rendering the icon was made from.
        ASSERT_NE(image.rendering_get(screen, Size { 20, 20 }, 1.0), nullptr);
        EXPECT_TRUE(image.release_memory()); // only the 20 x 20 rendering is left
        // The same handle comes back and the rendering count stays 1, so the icon was found
        // without drawing 16 x 16 again.
        EXPECT_EQ(os::handle_value(image.icon_get(screen, Size { 16, 16 }, 1.0)), os::handle_value(first));
        EXPECT_EQ(image.rendering_count(), 1);
        EXPECT_EQ(image.icon_count(), 1);
        // Nothing to make: no icon and nothing cached.
        EXPECT_TRUE(os::is_null(image.icon_get(screen, Size { 0, 16 }, 1.0)));
        // A failed request must not leave a null icon in the cache, or the counts below would
        // rise.
        CommandImage empty;
        EXPECT_TRUE(os::is_null(empty.icon_get(screen, Size { 16, 16 }, 1.0)));
        EXPECT_EQ(empty.icon_count(), 0);
        EXPECT_EQ(image.icon_count(), 1);
    }

} // namespace

} // namespace command_image_cache_test
