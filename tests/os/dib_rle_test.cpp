#include "framework/os/drawing/gdi.h"
#include "tests/os/gdi_test_support.h"

#include <cstdint>
#include <gtest/gtest.h>
#include <vector>

namespace dib_rle_test {

using namespace os;
using os::test::TestSurface;

namespace {

    void put32(std::vector<std::uint8_t>& b, std::size_t at, std::uint32_t v)
    {
        for (int i = 0; i < 4; ++i)
            b[at + std::size_t(i)] = std::uint8_t(v >> (8 * i));
    }

    // Palette entry i is 0x00RRGGBB with every channel 0x10 x i.
    std::uint32_t entry(int i)
    {
        return std::uint32_t(i) * 0x101010;
    }

    std::vector<std::uint8_t> rle_header(
        int width, int height, int bits, std::uint32_t compression, std::size_t data_size)
    {
        const int colors = 1 << bits;
        std::vector<std::uint8_t> h(40 + 4 * std::size_t(colors), 0);
        put32(h, 0, 40);
        put32(h, 4, std::uint32_t(width));
        put32(h, 8, std::uint32_t(height));
        h[12] = 1;
        h[14] = std::uint8_t(bits);
        put32(h, 16, compression);
        put32(h, 20, std::uint32_t(data_size));
        for (int i = 0; i < colors; ++i)
            put32(h, 40 + 4 * std::size_t(i), entry(i));
        return h;
    }

    // The palette indices of the bitmap's rows, top row first (by the palette rule above).
    std::vector<int> indices_of(BitmapHandle bitmap)
    {
        PixelBuffer b = bitmap_pixels_get(bitmap);
        std::vector<int> out;
        for (int y = 0; y < b.height; ++y)
            for (int x = 0; x < b.width; ++x)
                out.push_back(int((b.pixels[y * b.width + x] & 0xFF) / 0x10));
        return out;
    }

    std::vector<int> decode_set(
        int width, int height, int bits, std::uint32_t compression, const std::vector<std::uint8_t>& data)
    {
        BitmapHandle b = bitmap_create(width, height, 32);
        const auto h = rle_header(width, height, bits, compression, data.size());
        std::vector<int> out;
        if (dib_bits_set(b, 0, height, data.data(), data.size(), h.data(), h.size()) == height)
            out = indices_of(b);
        object_delete(object_of(b));
        return out;
    }

} // namespace

TEST(DibRle, EightBitRunsEscapesAndDeltaFromTheBottomRow)
{
    const std::vector<std::uint8_t> data = {
        0x02, 0x01, 0x02, 0x02, 0x00, 0x00, // bottom row: 1 1 2 2, end of line
        0x00, 0x03, 0x03, 0x04, 0x05, 0x00, 0x01, 0x06, // literal 3 4 5 (padded), then 6
        0x00, 0x00, // end of line
        0x00, 0x02, 0x02, 0x00, // two right, same row: x = 2 of the top row
        0x02, 0x07, 0x00, 0x01, // 7 7, end of bitmap
    };
    const std::vector<int> expected = { 0, 0, 7, 7, 3, 4, 5, 6, 1, 1, 2, 2 };
    EXPECT_EQ(decode_set(4, 3, 8, BI_RLE8, data), expected);

    // Drawn directly the same way.
    TestSurface s(4, 3, 0xFFFFFF);
    const auto h = rle_header(4, 3, 8, BI_RLE8, data.size());
    EXPECT_EQ(
        dib_stretch(s.dc(), 0, 0, 4, 3, 0, 0, 4, 3, data.data(), data.size(), h.data(), h.size(), SRCCOPY),
        3);
    EXPECT_EQ(indices_of(s.bitmap()), expected);
}

TEST(DibRle, FourBitRunsAlternateHalvesAndLiteralsArePadded)
{
    const std::vector<std::uint8_t> data = {
        0x03,
        0x12, // 1 2 1
        0x00,
        0x03,
        0x34,
        0x50, // literal 3 4 5: two bytes, already even; 5 falls off the row
        0x00,
        0x00, //
        0x00,
        0x05,
        0x98,
        0x76,
        0x50,
        0x00, // literal 9 8 7 6 5: three bytes and one of padding
        0x00,
        0x01,
    };
    EXPECT_EQ(decode_set(5, 2, 4, BI_RLE4, data), (std::vector<int> { 9, 8, 7, 6, 5, 1, 2, 1, 3, 4 }));
}

TEST(DibRle, HostileStreamsStayInsideTheImageAndTheData)
{
    struct Row {
        const char* what;
        std::vector<std::uint8_t> data;
        std::vector<int> expected; // 3 x 2, top row first
    } const rows[] = {
        { "run longer than the row", { 0xFF, 0x01, 0x00, 0x00, 0x01, 0x02 }, { 2, 0, 0, 1, 1, 1 } },
        { "delta above the top", { 0x00, 0x02, 0x00, 0xFF, 0x01, 0x05 }, { 0, 0, 0, 0, 0, 0 } },
        { "delta past the right edge", { 0x00, 0x02, 0xFF, 0x00, 0x02, 0x05, 0x00, 0x00, 0x01, 0x03 },
            { 3, 0, 0, 0, 0, 0 } },
        { "literal past the data", { 0x01, 0x04, 0x00, 0x09, 0x01, 0x02 }, { 0, 0, 0, 4, 0, 0 } },
        { "delta cut short", { 0x01, 0x04, 0x00, 0x02, 0x01 }, { 0, 0, 0, 4, 0, 0 } },
        { "no end of bitmap", { 0x03, 0x06, 0x00, 0x00, 0x03, 0x07 }, { 7, 7, 7, 6, 6, 6 } },
        { "lines past the top", { 0x00, 0x00, 0x00, 0x00, 0x00, 0x00, 0x03, 0x08 }, { 0, 0, 0, 0, 0, 0 } },
        { "odd byte at the end", { 0x02, 0x05, 0x00 }, { 0, 0, 0, 5, 5, 0 } },
    };
    for (const Row& row : rows) {
        SCOPED_TRACE(row.what);
        // The data is copied to a block of its exact size so that a read past it is caught.
        const std::vector<std::uint8_t> exact(row.data.begin(), row.data.end());
        EXPECT_EQ(decode_set(3, 2, 8, BI_RLE8, exact), row.expected);
    }
}

TEST(DibRle, RefusedWhereCompressionIsNotAllowed)
{
    const std::vector<std::uint8_t> data = { 0x02, 0x01, 0x00, 0x01 };
    BitmapHandle b = bitmap_create(2, 1, 32);
    // Top-down compressed bitmaps do not exist; the depth must match the compression.
    auto top_down = rle_header(2, -1, 8, BI_RLE8, data.size());
    EXPECT_EQ(dib_bits_set(b, 0, 1, data.data(), data.size(), top_down.data(), top_down.size()), 0);
    auto wrong_depth = rle_header(2, 1, 4, BI_RLE8, data.size());
    EXPECT_EQ(dib_bits_set(b, 0, 1, data.data(), data.size(), wrong_depth.data(), wrong_depth.size()), 0);
    // A bitmap's own pixels are never compressed.
    auto good = rle_header(2, 1, 8, BI_RLE8, data.size());
    EXPECT_FALSE(handle_value(dib_section_create(good.data(), good.size(), data.data(), data.size())));
    std::vector<std::uint8_t> packed = good;
    packed.insert(packed.end(), data.begin(), data.end());
    EXPECT_FALSE(handle_value(brush_pattern_create(packed.data(), packed.size())));
    object_delete(object_of(b));
}

TEST(DibRle, AStreamForAnImageTooLargeToExpandIsRefused)
{
    const std::vector<std::uint8_t> data = { 0x00, 0x01 };
    const auto h = rle_header(65536, 65536, 8, BI_RLE8, data.size());
    TestSurface s(2, 2);
    EXPECT_EQ(
        dib_stretch(s.dc(), 0, 0, 2, 2, 0, 0, 2, 2, data.data(), data.size(), h.data(), h.size(), SRCCOPY),
        0);
}

} // namespace dib_rle_test
