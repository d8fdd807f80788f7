/*
 * Builds small icons from raw mask and image bytes, draws them onto a TestSurface and compares the
 * resulting pixels. Two helpers pack the bytes: one makes a single 24-bit row with a chosen mask,
 * the other a 2 x 2 icon with 32-bit pixels. The tests then vary flags, size, alpha, background
 * brush, mapping and clip, and finish with input that must be refused. Image words are 0xAARRGGBB
 * while surface colours are 0x00BBGGRR, so expected values often look swapped.
 */
#include "framework/os/drawing/icon.h"
#include "tests/os/gdi_test_support.h"

#include <cstdint>
#include <gtest/gtest.h>
#include <vector>

namespace icon_test {

using namespace os;
using os::test::TestSurface;

namespace {

    // A 24-bit icon of one row: pixel i has mask bit mask[i] and colour colors[i] (0x00BBGGRR).
    IconHandle row_icon(const std::vector<int>& mask, const std::vector<Color>& colors)
    {
        const int w = int(colors.size());
        // Rows are padded to 16 bits. Four pixels need 2 mask bytes and 12 image bytes; three
        // pixels would need 9 image bytes and get 10.
        std::vector<std::uint8_t> and_bits(((w + 15) / 16) * 2, 0);
        std::vector<std::uint8_t> xor_bits(((w * 24 + 15) / 16) * 2, 0);
        for (int i = 0; i < w; ++i) {
            if (mask[std::size_t(i)])
                and_bits[std::size_t(i / 8)] |= std::uint8_t(0x80 >> (i % 8));
            xor_bits[std::size_t(3 * i)] = color_blue(colors[std::size_t(i)]);
            xor_bits[std::size_t(3 * i + 1)] = color_green(colors[std::size_t(i)]);
            xor_bits[std::size_t(3 * i + 2)] = color_red(colors[std::size_t(i)]);
        }
        return icon_create(w, 1, 24, and_bits.data(), and_bits.size(), xor_bits.data(), xor_bits.size());
    }

    // A 2 x 2 32-bit icon, opaque mask, pixels given as 0xAARRGGBB.
    IconHandle quad_icon(std::uint32_t const (&pixels)[4])
    {
        std::uint8_t const and_bits[4] = {};
        // Bytes go in lowest first, so each pixel is stored as blue, green, red, alpha.
        std::vector<std::uint8_t> xor_bits;
        for (std::uint32_t p : pixels)
            for (int b = 0; b < 4; ++b)
                xor_bits.push_back(std::uint8_t(p >> (8 * b)));
        return icon_create(2, 2, 32, and_bits, sizeof and_bits, xor_bits.data(), xor_bits.size());
    }

} // namespace

TEST(Icon, MaskThenImageByFlags)
{
    // Mask clear + colour: the colour; mask set + black: the destination; mask set + white: the
    // destination inverted; mask clear + black: black.
    IconHandle icon = row_icon({ 0, 1, 1, 0 }, { 0x0000FF, 0x000000, 0xFFFFFF, 0x000000 });
    ASSERT_TRUE(handle_value(icon));
    const Color d = 0x123456, inv = 0xEDCBA9;
    // DI_MASK alone gives black where the mask is clear and the destination where it is set.
    // DI_IMAGE alone shows the image colours, whatever the mask says.
    struct Row {
        unsigned flags;
        Color expected[4];
    } const rows[] = {
        { DI_NORMAL, { 0x0000FF, d, inv, 0 } },
        { DI_MASK, { 0, d, d, 0 } },
        { DI_IMAGE, { 0x0000FF, 0, 0xFFFFFF, 0 } },
    };
    for (const Row& row : rows) {
        SCOPED_TRACE(row.flags);
        TestSurface s(6, 1, d);
        ASSERT_TRUE(icon_draw(s.dc(), 1, 0, icon, 0, 0, 0, BrushHandle {}, row.flags));
        // The icon covers x = 1 to 4; the pixels on either side catch drawing outside it.
        EXPECT_EQ(s.at(0, 0), d);
        for (int i = 0; i < 4; ++i)
            EXPECT_EQ(s.at(1 + i, 0), row.expected[i]) << i;
        EXPECT_EQ(s.at(5, 0), d);
    }
    EXPECT_TRUE(icon_destroy(icon));
}

TEST(Icon, StretchesToTheAskedSizeAndDefaultSize)
{
    // The alpha bytes are all zero, yet the pixels must come out opaque. Zero alpha hides a pixel
    // in the next test, where other pixels carry alpha.
    IconHandle icon = quad_icon({ 0x0000FF, 0x00FF00, 0xFF0000, 0xFFFFFF });
    TestSurface s(40, 40, 0);
    ASSERT_TRUE(icon_draw(s.dc(), 2, 2, icon, 4, 6, 0, BrushHandle {}, DI_NORMAL));
    // Stretching 2 x 2 to 4 x 6 makes each icon pixel 2 wide and 3 high, so the first covers { 2,
    // 2, 4, 5 }.
    EXPECT_EQ(s.bounds(0xFF0000), (Rect { 2, 2, 4, 5 })); // blue 0xFF in the low byte of the pixel
    EXPECT_EQ(s.bounds(0x00FF00), (Rect { 4, 2, 6, 5 }));
    EXPECT_EQ(s.bounds(0x0000FF), (Rect { 2, 5, 4, 8 }));
    EXPECT_EQ(s.bounds(0xFFFFFF), (Rect { 4, 5, 6, 8 }));

    TestSurface big(40, 40, 0);
    // With DI_DEFAULTSIZE a size of 0 means 32 x 32; without that flag the other tests get the
    // icon's own size.
    ASSERT_TRUE(icon_draw(big.dc(), 0, 0, icon, 0, 0, 0, BrushHandle {}, DI_NORMAL | DI_DEFAULTSIZE));
    EXPECT_EQ(big.bounds_not(0), (Rect { 0, 0, 32, 32 }));
    icon_destroy(icon);
}

TEST(Icon, AlphaIsBlendedOverTheDestination)
{
    // The second pixel is white with alpha 0, so any colour added in spite of its alpha would
    // show. For the third, 0xFF * 0x80 / 0xFF gives 0x80 over black.
    IconHandle icon = quad_icon({ 0xFF0000FF, 0x00FFFFFF, 0x80FFFFFF, 0xFF00FF00 });
    TestSurface s(2, 2, 0);
    ASSERT_TRUE(icon_draw(s.dc(), 0, 0, icon, 0, 0, 0, BrushHandle {}, DI_NORMAL));
    EXPECT_EQ(s.at(0, 0), Color(0xFF0000));
    EXPECT_EQ(s.at(1, 0), Color(0)); // alpha 0 leaves the destination
    EXPECT_EQ(s.at(0, 1), Color(0x808080)); // half way to white
    EXPECT_EQ(s.at(1, 1), Color(0x00FF00));
    icon_destroy(icon);
}

TEST(Icon, BackgroundBrushFillsWhatTheMaskLetsThrough)
{
    IconHandle icon = row_icon({ 1, 0 }, { 0, 0x00FF00 });
    BrushHandle yellow = brush_solid_create(0x00FFFF);
    TestSurface s(4, 1, 0x123456);
    ASSERT_TRUE(icon_draw(s.dc(), 1, 0, icon, 0, 0, 0, yellow, DI_NORMAL));
    EXPECT_EQ(s.at(0, 0), Color(0x123456));
    // The mask is set and the image black here, so the brush shows instead of the old destination.
    // The outer pixels show that it fills no more than the icon's area.
    EXPECT_EQ(s.at(1, 0), Color(0x00FFFF));
    EXPECT_EQ(s.at(2, 0), Color(0x00FF00));
    EXPECT_EQ(s.at(3, 0), Color(0x123456));
    object_delete(object_of(yellow));
    icon_destroy(icon);
}

TEST(Icon, FollowsMappingAndClip)
{
    IconHandle icon = quad_icon({ 0x0000FF, 0x0000FF, 0x0000FF, 0x0000FF });
    TestSurface s(20, 20, 0);
    map_mode_set(s.dc(), MM_ANISOTROPIC);
    window_extent_set(s.dc(), { 1, 1 });
    viewport_extent_set(s.dc(), { 2, 2 });
    ASSERT_TRUE(icon_draw(s.dc(), 1, 1, icon, 3, 3, 0, BrushHandle {}, DI_NORMAL));
    // One logical unit is two pixels: position 1 becomes 2 and size 3 becomes 6, so the far edge
    // is at 8.
    EXPECT_EQ(s.bounds(0xFF0000), (Rect { 2, 2, 8, 8 }));

    TestSurface c(20, 20, 0);
    clip_rect_intersect(c.dc(), 0, 0, 3, 20);
    ASSERT_TRUE(icon_draw(c.dc(), 0, 0, icon, 8, 8, 0, BrushHandle {}, DI_NORMAL));
    EXPECT_EQ(c.bounds(0xFF0000), (Rect { 0, 0, 3, 8 }));
    icon_destroy(icon);
}

TEST(Icon, RefusesBadInput)
{
    std::uint8_t const bits[64] = {};
    EXPECT_FALSE(handle_value(icon_create(2, 2, 8, bits, 64, bits, 64))); // no palette for 8 bits
    EXPECT_FALSE(handle_value(icon_create(0, 2, 24, bits, 64, bits, 64)));
    EXPECT_FALSE(handle_value(icon_create(2, 2, 24, bits, 3, bits, 64))); // mask rows are 2 bytes each
    EXPECT_FALSE(handle_value(icon_create(2, 2, 24, bits, 4, bits, 11))); // image rows are 6 bytes each
    // Two image rows need 12 bytes; 16 are accepted, so spare bytes are no error while the 11
    // above are too few.
    IconHandle icon = icon_create(2, 2, 24, bits, 4, bits, 16);
    ASSERT_TRUE(handle_value(icon));
    IconPixels pixels;
    ASSERT_TRUE(icon_pixels_get(icon, pixels));
    EXPECT_EQ(pixels.width, 2);
    EXPECT_EQ(pixels.image.size(), 4u);
    TestSurface s(4, 4);
    EXPECT_FALSE(icon_draw(s.dc(), 0, 0, icon, 0, 0, 1, BrushHandle {}, DI_NORMAL)); // one frame only
    // Flags of 0 ask for neither mask nor image, and the draw is refused.
    EXPECT_FALSE(icon_draw(s.dc(), 0, 0, icon, 0, 0, 0, BrushHandle {}, 0));
    EXPECT_FALSE(icon_draw(DeviceContextHandle {}, 0, 0, icon, 0, 0, 0, BrushHandle {}, DI_NORMAL));
    EXPECT_TRUE(icon_destroy(icon));
    EXPECT_FALSE(icon_destroy(icon));
    EXPECT_FALSE(icon_pixels_get(icon, pixels));
    EXPECT_FALSE(icon_draw(s.dc(), 0, 0, icon, 0, 0, 0, BrushHandle {}, DI_NORMAL));
}

} // namespace icon_test
