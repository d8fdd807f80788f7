#include "framework/os/drawing/gdi.h"
#include "tests/os/gdi_test_support.h"

#include <cstring>
#include <gtest/gtest.h>
#include <vector>

namespace dib_test {

using namespace os;
using os::test::TestSurface;

namespace {

    void put32(std::vector<std::uint8_t>& b, std::size_t at, std::uint32_t v)
    {
        for (int i = 0; i < 4; ++i)
            b[at + std::size_t(i)] = std::uint8_t(v >> (8 * i));
    }

    // A 40-byte header for a width x height bitmap (negative height: top-down), optional masks, then
    // the palette.
    std::vector<std::uint8_t> header(int width, int height, int bits, std::uint32_t compression = BI_RGB,
        const std::vector<std::uint32_t>& masks = {}, const std::vector<std::uint32_t>& palette = {})
    {
        std::vector<std::uint8_t> h(40, 0);
        put32(h, 0, 40);
        put32(h, 4, std::uint32_t(width));
        put32(h, 8, std::uint32_t(height));
        h[12] = 1;
        h[14] = std::uint8_t(bits);
        put32(h, 16, compression);
        put32(h, 32, std::uint32_t(palette.size()));
        for (auto m : masks) {
            h.resize(h.size() + 4);
            put32(h, h.size() - 4, m);
        }
        for (auto p : palette) {
            h.resize(h.size() + 4);
            put32(h, h.size() - 4, p);
        }
        return h;
    }

} // namespace

TEST(Dib, EveryDepthDecodesInBothRowOrders)
{
    // Two rows of two pixels: top row (red, green), bottom row (blue, white), written in the
    // stored order for each row direction.
    const Color want[2][2] = { { 0x0000FF, 0x00FF00 }, { 0xFF0000, 0xFFFFFF } };
    const std::vector<std::uint32_t> palette
        = { 0x00FF0000, 0x0000FF00, 0x000000FF, 0x00FFFFFF }; // red, green, blue, white
    struct Row {
        const char* name;
        int bits;
        std::uint32_t compression;
        std::vector<std::uint32_t> masks;
        std::vector<std::uint32_t> palette;
        std::vector<std::uint8_t> top; // stored bytes of the top row (padded to 4)
        std::vector<std::uint8_t> bottom; // stored bytes of the bottom row
    } const rows[] = {
        { "2 bits", 2, BI_RGB, {}, palette, { 0x10, 0, 0, 0 }, { 0xB0, 0, 0, 0 } },
        { "4 bits", 4, BI_RGB, {}, palette, { 0x01, 0, 0, 0 }, { 0x23, 0, 0, 0 } },
        { "8 bits", 8, BI_RGB, {}, palette, { 0, 1, 0, 0 }, { 2, 3, 0, 0 } },
        { "16 bits 5-5-5", 16, BI_RGB, {}, {}, { 0x00, 0x7C, 0xE0, 0x03 }, { 0x1F, 0x00, 0xFF, 0x7F } },
        { "16 bits 5-6-5", 16, BI_BITFIELDS, { 0xF800, 0x07E0, 0x001F }, {}, { 0x00, 0xF8, 0xE0, 0x07 },
            { 0x1F, 0x00, 0xFF, 0xFF } },
        { "24 bits", 24, BI_RGB, {}, {}, { 0, 0, 255, 0, 255, 0, 0, 0 }, { 255, 0, 0, 255, 255, 255, 0, 0 } },
        { "32 bits", 32, BI_RGB, {}, {}, { 0, 0, 255, 0, 0, 255, 0, 0 }, { 255, 0, 0, 0, 255, 255, 255, 0 } },
        { "32 bits fields", 32, BI_BITFIELDS, { 0x000000FF, 0x0000FF00, 0x00FF0000 }, {},
            { 255, 0, 0, 0, 0, 255, 0, 0 }, { 0, 0, 255, 0, 255, 255, 255, 0 } },
    };
    for (const Row& row : rows) {
        for (bool top_down : { false, true }) {
            SCOPED_TRACE(testing::Message() << row.name << (top_down ? " top-down" : " bottom-up"));
            std::vector<std::uint8_t> info
                = header(2, top_down ? -2 : 2, row.bits, row.compression, row.masks, row.palette);
            std::vector<std::uint8_t> pixels = top_down ? row.top : row.bottom;
            const std::vector<std::uint8_t>& second = top_down ? row.bottom : row.top;
            pixels.insert(pixels.end(), second.begin(), second.end());
            BitmapHandle b = dib_section_create(info.data(), info.size(), pixels.data(), pixels.size());
            ASSERT_NE(handle_value(b), 0u);
            DeviceContextHandle dc = dc_create_for_bitmap(b);
            for (int y = 0; y < 2; ++y)
                for (int x = 0; x < 2; ++x)
                    EXPECT_EQ(pixel_get(dc, x, y), want[y][x]) << x << "," << y;
            // Drawing the same pixels through a stretch gives the same picture.
            TestSurface s(2, 2, 0x123456);
            EXPECT_EQ(dib_stretch(s.dc(), 0, 0, 2, 2, 0, 0, 2, 2, pixels.data(), pixels.size(), info.data(),
                          info.size(), SRCCOPY),
                2);
            for (int y = 0; y < 2; ++y)
                for (int x = 0; x < 2; ++x)
                    EXPECT_EQ(s.at(x, y), want[y][x]) << x << "," << y;
            dc_delete(dc);
            object_delete(object_of(b));
        }
    }
}

TEST(Dib, OneBitPixelsComeFromThePalette)
{
    // 9 pixels wide: the ninth pixel sits in the second byte's top bit.
    std::vector<std::uint8_t> info = header(9, -1, 1, BI_RGB, {}, { 0x00000000, 0x00FF0000 });
    std::uint8_t const pixels[4] = { 0x80, 0x80, 0, 0 };
    TestSurface s(9, 1);
    ASSERT_EQ(
        dib_stretch(s.dc(), 0, 0, 9, 1, 0, 0, 9, 1, pixels, sizeof pixels, info.data(), info.size(), SRCCOPY),
        1);
    EXPECT_EQ(s.at(0, 0), 0x0000FFu);
    EXPECT_EQ(s.at(1, 0), 0u);
    EXPECT_EQ(s.at(8, 0), 0x0000FFu);
}

TEST(Dib, SourceRowsCountFromTheBottomOfABottomUpBitmap)
{
    // A 1 x 3 bottom-up bitmap stored bottom first: blue (bottom), green, red (top).
    std::vector<std::uint8_t> info = header(1, 3, 24);
    std::uint8_t const pixels[12] = { 255, 0, 0, 0, 0, 255, 0, 0, 0, 0, 255, 0 };
    TestSurface s(1, 1);
    EXPECT_EQ(
        dib_stretch(s.dc(), 0, 0, 1, 1, 0, 0, 1, 1, pixels, sizeof pixels, info.data(), info.size(), SRCCOPY),
        1);
    EXPECT_EQ(s.at(0, 0), 0xFF0000u); // row 0 from the bottom
    dib_stretch(s.dc(), 0, 0, 1, 1, 0, 2, 1, 1, pixels, sizeof pixels, info.data(), info.size(), SRCCOPY);
    EXPECT_EQ(s.at(0, 0), 0x0000FFu);
}

TEST(Dib, ReadBackInStoredOrderWithPaddedRows)
{
    TestSurface s(3, 2, 0x000000);
    pixel_set(s.dc(), 0, 0, 0x0000FF); // top-left red
    pixel_set(s.dc(), 2, 1, 0xFF0000); // bottom-right blue
    std::vector<std::uint8_t> info = header(3, 2, 24);
    info.resize(48);
    ASSERT_EQ(dib_bits_get(s.bitmap(), 0, 2, nullptr, 0, info.data(), info.size()), 1);
    EXPECT_EQ(info[20], 24); // image size: two rows of 12 bytes (9 padded to 12)
    std::vector<std::uint8_t> pixels(24, 0xEE);
    EXPECT_EQ(dib_bits_get(s.bitmap(), 0, 2, pixels.data(), 23, info.data(), info.size()), 0); // no room
    ASSERT_EQ(dib_bits_get(s.bitmap(), 0, 2, pixels.data(), pixels.size(), info.data(), info.size()), 2);
    // Bottom-up: the first stored row is the bottom one.
    EXPECT_EQ(pixels[6], 255); // blue of the bottom-right pixel
    EXPECT_EQ(pixels[9], 0); // padding is zeroed
    EXPECT_EQ(pixels[12 + 2], 255); // red of the top-left pixel
    // Writing them back into another bitmap reproduces the picture.
    TestSurface t(3, 2, 0x777777);
    EXPECT_EQ(
        dib_bits_set(t.bitmap(), 0, 2, pixels.data(), 12, info.data(), info.size()), 0); // one row short
    ASSERT_EQ(dib_bits_set(t.bitmap(), 0, 2, pixels.data(), pixels.size(), info.data(), info.size()), 2);
    EXPECT_EQ(t.at(0, 0), 0x0000FFu);
    EXPECT_EQ(t.at(2, 1), 0xFF0000u);
    EXPECT_EQ(t.at(1, 0), 0u);
}

TEST(Dib, BadHeadersAreRefused)
{
    std::vector<std::uint8_t> info = header(2, 2, 24);
    std::uint8_t pixels[16] = {};
    TestSurface s(2, 2);
    EXPECT_EQ(
        dib_stretch(s.dc(), 0, 0, 2, 2, 0, 0, 2, 2, pixels, sizeof pixels, info.data(), info.size(), SRCCOPY),
        2);
    // Pixels or header shorter than they claim to be.
    EXPECT_EQ(dib_stretch(s.dc(), 0, 0, 2, 2, 0, 0, 2, 2, pixels, 15, info.data(), info.size(), SRCCOPY), 0);
    EXPECT_EQ(
        dib_stretch(s.dc(), 0, 0, 2, 2, 0, 0, 2, 2, pixels, sizeof pixels, info.data(), 39, SRCCOPY), 0);
    put32(info, 0, 44); // unknown header size
    EXPECT_EQ(
        dib_stretch(s.dc(), 0, 0, 2, 2, 0, 0, 2, 2, pixels, sizeof pixels, info.data(), info.size(), SRCCOPY),
        0);
    info = header(2, 2, 7);
    EXPECT_EQ(
        dib_stretch(s.dc(), 0, 0, 2, 2, 0, 0, 2, 2, pixels, sizeof pixels, info.data(), info.size(), SRCCOPY),
        0);
    info = header(2, 2, 8, BI_RLE8);
    EXPECT_EQ(handle_value(dib_section_create(info.data(), info.size(), nullptr, 0)), 0u);
    // An 8-bit header whose palette runs past the given bytes.
    info = header(2, 2, 8);
    EXPECT_EQ(handle_value(dib_section_create(info.data(), info.size(), nullptr, 0)), 0u);
}

TEST(Dib, CoreHeaderWithThreeBytePalette)
{
    // 12-byte header, 8 bits, a 256-entry palette of three-byte entries.
    std::vector<std::uint8_t> info(12 + 256 * 3, 0);
    info[0] = 12;
    info[4] = 1;
    info[6] = 1;
    info[8] = 1;
    info[10] = 8;
    info[12 + 5 * 3 + 1] = 0xFF; // entry 5 is green
    std::uint8_t const pixels[4] = { 5, 0, 0, 0 };
    TestSurface s(1, 1);
    ASSERT_EQ(
        dib_stretch(s.dc(), 0, 0, 1, 1, 0, 0, 1, 1, pixels, sizeof pixels, info.data(), info.size(), SRCCOPY),
        1);
    EXPECT_EQ(s.at(0, 0), 0x00FF00u);
}

} // namespace dib_test
