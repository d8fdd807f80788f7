/*
 * Checks how device-independent bitmaps are parsed, loaded, edited, converted and drawn.
 * Malformed, truncated or unusual input is built byte by byte with header_make and handed to
 * DibHeader::parse, dib_size_get or memory_load, while the other tests start from
 * DibBitmap::create and set pixels directly. Pixel values hold red in the lowest byte, as Color
 * does, and Rect includes its right and bottom edges, so many expected numbers depend on both. The
 * tests share no state, except that the clipboard test starts the window system and stops it again
 * before its last check.
 */
#include "framework/drawing/canvas.h"
#include "framework/drawing/dib_bitmap.h"
#include "framework/drawing/gdi_wrappers.h"
#include "framework/os/drawing/gdi.h"
#include "framework/os/window/clipboard.h"
#include "framework/os/window/messages.h"
#include "framework/os/window/window_system.h"

#include <cstring>
#include <gtest/gtest.h>
#include <vector>

namespace dib_bitmap_test {

namespace {

    // Writes the value lowest byte first, as the DIB format stores it, whatever the byte order of
    // the host: 40 becomes 28 00 00 00 in hex. Nothing checks the position, so the buffer must
    // already hold at least at + 4 bytes.
    void put32(std::vector<uint8_t>& b, size_t at, uint32_t v)
    {
        for (int i = 0; i < 4; ++i)
            b[at + size_t(i)] = uint8_t(v >> (8 * i));
    }
    void put16(std::vector<uint8_t>& b, size_t at, uint16_t v)
    {
        b[at] = uint8_t(v);
        b[at + 1] = uint8_t(v >> 8);
    }

    // A header of the given size for a width x height image at `bits`, followed by `tail` bytes.
    std::vector<uint8_t> header_make(uint32_t size, int32_t width, int32_t height, int bits,
        uint32_t compression, uint32_t colors_used, size_t tail)
    {
        // The vector starts zero-filled, so palette entries, pixels and header fields not written
        // below read as 0. A caller that loads the result as a picture must make the tail large
        // enough for both palette and pixels.
        std::vector<uint8_t> b(size + tail);
        put32(b, 0, size);
        // The 12-byte core header has 16-bit dimensions and no fields for compression or colours
        // used, so those two arguments are ignored. The early return also matters for memory: with
        // no tail, the writes at offsets 16 and 32 would land outside the buffer.
        if (size == 12) {
            put16(b, 4, uint16_t(width));
            put16(b, 6, uint16_t(height));
            put16(b, 8, 1);
            put16(b, 10, uint16_t(bits));
            return b;
        }
        put32(b, 4, uint32_t(width));
        // A negative height keeps its two's complement bits, so -20 is stored as 0xFFFFFFEC. The
        // sign marks a top-down image.
        put32(b, 8, uint32_t(height));
        put16(b, 12, 1);
        put16(b, 14, uint16_t(bits));
        put32(b, 16, compression);
        put32(b, 32, colors_used);
        return b;
    }

    // One row of the parsing table: the first four fields go into header_make, the last three are
    // what parse must derive from them.
    struct HeaderCase {
        uint32_t size;
        int bits;
        uint32_t compression;
        uint32_t colors_used;
        int32_t palette_count;
        int32_t entry_size;
        // Counted from the start of the header: header size, plus 12 bytes of masks for bit
        // fields, plus palette count times entry size. For 40 bytes with 20 colours that is 40 +
        // 20 * 4 = 120.
        int32_t pixel_offset;
    };

    TEST(DibHeader, ParsesEachHeaderSize)
    {
        const HeaderCase cases[] = {
            { 12, 8, 0, 0, 256, 3, 12 + 768 }, // core header: three-byte entries
            { 12, 24, 0, 0, 0, 3, 12 },
            { 40, 4, 0, 0, 16, 4, 40 + 64 }, // colours-used 0: the full palette
            { 40, 8, 0, 20, 20, 4, 40 + 80 }, // colours-used given
            { 40, 16, 3, 0, 0, 4, 52 }, // bit fields add 12 bytes
            { 40, 32, 0, 0, 0, 4, 40 },
            { 124, 8, 0, 2, 2, 4, 124 + 8 }, // a V5 header parses like a 40-byte one
            { 124, 32, 3, 0, 0, 4, 136 },
        };
        for (const HeaderCase& c : cases) {
            SCOPED_TRACE(testing::Message() << c.size << " bytes, " << c.bits << " bits");
            // With a tail of 0 the buffer ends right after the header, yet parse must succeed. It
            // therefore needs neither palette nor pixels to be present, and pixel_offset may point
            // past the data it was given.
            const auto b = header_make(c.size, 7, 5, c.bits, c.compression, c.colors_used, 0);
            DibHeader h;
            ASSERT_TRUE(h.parse(b.data(), b.size()));
            EXPECT_EQ(h.width, 7);
            EXPECT_EQ(h.height, 5);
            EXPECT_EQ(h.palette_count, c.palette_count);
            EXPECT_EQ(h.palette_entry_size, c.entry_size);
            EXPECT_EQ(h.pixel_offset, c.pixel_offset);
        }
    }

    TEST(DibHeader, RefusesOtherSizesShortDataAndHugePalettes)
    {
        DibHeader h;
        EXPECT_FALSE(h.parse(nullptr, 40));
        auto b = header_make(40, 7, 5, 8, 0, 0, 0);
        EXPECT_FALSE(h.parse(b.data(), 39)); // shorter than the header it announces
        // The buffer now announces a 64-byte header while still holding 40 bytes.
        put32(b, 0, 64);
        EXPECT_FALSE(h.parse(b.data(), b.size()));
        EXPECT_EQ(h.width, 0);
        // At four bytes each, this many entries take 0x1FFFFFFFC bytes. Computed in 32 bits the
        // product would wrap to -4 and give a plausible pixel offset of 36, so the refusal depends
        // on the size being handled without wrapping.
        b = header_make(40, 7, 5, 8, 0, 0x7FFFFFFF, 0);
        EXPECT_FALSE(h.parse(b.data(), b.size())); // the pixels would lie beyond any buffer
    }

    TEST(DibSize, ReadsOnlyTheTwoCommonHeadersAndChecksLengths)
    {
        auto info = header_make(40, 300, -20, 24, 0, 0, 0);
        // The height comes back with its sign, so a caller that wants a number of rows has to take
        // the absolute value.
        Size s = dib_size_get(info.data(), info.size());
        EXPECT_EQ(s.width, 300);
        EXPECT_EQ(s.height, -20);
        // Twenty bytes do include the width and height fields at offsets 4 to 11, so the zero
        // result shows that having just those fields is not enough.
        EXPECT_EQ(dib_size_get(info.data(), 20).width, 0); // cut short: 0 x 0 rather than a read past the end
        auto core = header_make(12, 9, 4, 8, 0, 0, 0);
        EXPECT_EQ(dib_size_get(core.data(), core.size()).width, 9);
        // DibHeader::parse accepts this 124-byte header, but dib_size_get answers 0 for it. The
        // two are not interchangeable.
        auto v5 = header_make(124, 9, 4, 8, 0, 0, 0);
        EXPECT_EQ(dib_size_get(v5.data(), v5.size()).width, 0);
        // The same function also accepts a whole BMP file: after the "BM" signature it looks for
        // the info header 14 bytes in. The rest of the file header stays zero here and is not
        // needed for the size.
        std::vector<uint8_t> file(14 + 40);
        file[0] = 'B';
        file[1] = 'M';
        std::memcpy(file.data() + 14, info.data(), 40);
        EXPECT_EQ(dib_size_get(file.data(), file.size()).width, 300);
        EXPECT_EQ(dib_size_get(file.data(), 10).width, 0);
        EXPECT_EQ(dib_size_get(nullptr, 0).width, 0);
    }

    TEST(DibBitmap, RowOrderFollowsTheHeightsSign)
    {
        for (const int32_t height : { 10, -10 }) {
            // Colours used is 0 at 8 bits, which means a full palette of 256 four-byte entries.
            // The pixels therefore start at 40 + 1024, and ten rows of four bytes fill the tail
            // exactly.
            auto b = header_make(40, 4, height, 8, 0, 0, 4 * 256 + 4 * 10);
            const size_t pixels = 40 + 1024;
            b[pixels + 4 * 9] = 77; // stored row 9
            DibBitmap bitmap;
            ASSERT_TRUE(bitmap.memory_load(b.data(), b.size()));
            // Bottom-up: stored row 9 is pixel row 0; top-down: it is pixel row 9.
            EXPECT_EQ(bitmap.pixel_get(0, height > 0 ? 0 : 9), 77);
            EXPECT_EQ(bitmap.pixel_get(0, height > 0 ? 9 : 0), 0);
        }
    }

    TEST(DibBitmap, PixelAccessIsBoundsChecked)
    {
        DibBitmap b;
        ASSERT_TRUE(b.create(3, 2, 4));
        b.pixels_clear();
        EXPECT_TRUE(b.pixel_set(2, 1, 9));
        EXPECT_EQ(b.pixel_get(2, 1), 9);
        EXPECT_EQ(b.pixel_get(1, 1), 0);
        EXPECT_FALSE(b.pixel_set(3, 0, 1));
        EXPECT_FALSE(b.pixel_set(-1, 0, 1));
        EXPECT_FALSE(b.pixel_set(0, 2, 1));
        EXPECT_EQ(b.pixel_get(3, 0), -1); // below 8 bits outside reads -1
        DibBitmap wide;
        ASSERT_TRUE(wide.create(2, 2, 24));
        // From 24 bits up a position outside reads 0, which is also the value of black, so the
        // result alone can't tell a caller that the position was wrong.
        EXPECT_EQ(wide.pixel_get(0, 5), 0);
        // A buffer cut short of its rows: the missing rows are neither read nor written.
        auto raw = header_make(40, 4, 4, 32, 0, 0, 16);
        // Four rows of four 32-bit pixels need 64 bytes, but the tail holds 16, which is one row.
        // The height is positive, so that one stored row is the bottom one, y = 3.
        DibBitmap shortened;
        ASSERT_TRUE(shortened.memory_load(raw.data(), raw.size()));
        EXPECT_FALSE(shortened.is_complete());
        EXPECT_TRUE(shortened.pixel_set(0, 3, 5)); // stored row 0 exists
        EXPECT_FALSE(shortened.pixel_set(0, 0, 5)); // stored row 3 does not
        // Loading tolerates missing rows, but drawing refuses the whole picture instead of
        // painting the part that exists.
        EXPECT_FALSE(shortened.draw_all(screen_canvas_get().hdc_get(), Rect(0, 0, 3, 3)));
    }

    TEST(DibBitmap, RawValuesOfEachDepth)
    {
        DibBitmap b;
        ASSERT_TRUE(b.create(2, 1, 32));
        // As a pixel value this is alpha 0x80, blue 0x11, green 0x22 and red 0x33. In memory the
        // order is blue, green, red, alpha, so pixel_set and pixel_get swap red and blue compared
        // with the raw bytes.
        b.pixel_set(0, 0, 0x80112233);
        EXPECT_EQ(b.pixel_get(0, 0), 0x80112233);
        EXPECT_EQ(b.pixels()[0], 0x11); // stored blue first
        EXPECT_EQ(b.pixels()[2], 0x33);
        EXPECT_EQ(b.pixels()[3], 0x80);
        ASSERT_TRUE(b.create(2, 1, 16));
        EXPECT_EQ(b.value_color_get(0x7C00).value(), color_from_rgb555(0x7C00).value());
        ASSERT_TRUE(b.create(2, 1, 8));
        EXPECT_TRUE(b.palette_set(3, Color(10, 20, 30)));
        EXPECT_EQ(b.value_color_get(3).value(), Color(10, 20, 30).value());
        // An index beyond the 256 entries gives the "none" colour, not black or a wrapped entry.
        EXPECT_TRUE(b.value_color_get(300).is_none());
    }

    TEST(DibBitmap, LoadingFailuresClearOrKeep)
    {
        DibBitmap b;
        uint8_t only_header[14] = { 'B', 'M' };
        EXPECT_FALSE(b.bmp_file_load(only_header, sizeof only_header)); // nothing after the file header
        EXPECT_TRUE(b.is_empty());
        EXPECT_FALSE(b.bmp_file_load("XY0123456789012345", 18));
        std::vector<uint8_t> bad(60);
        // 77 is not a header size that the parser knows, and it is also more than the 60 bytes
        // supplied.
        put32(bad, 0, 77);
        EXPECT_FALSE(b.memory_load(bad.data(), bad.size()));
        EXPECT_TRUE(b.dib().is_empty());
    }

    TEST(DibBitmap, PaletteLimits)
    {
        DibBitmap b;
        ASSERT_TRUE(b.create(4, 4, 4));
        EXPECT_FALSE(b.palette_set(300, Color(1, 2, 3)));
        EXPECT_FALSE(b.palette_set(20, Color(1, 2, 3))); // 4 bits: 16 entries
        EXPECT_TRUE(b.palette_set(15, Color(1, 2, 3)));
        // Two palette entries take 8 bytes, and two rows of two 8-bit pixels, each padded to four
        // bytes, take the other 8.
        auto raw = header_make(40, 2, 2, 8, 0, 2, 8 + 8);
        ASSERT_TRUE(b.memory_load(raw.data(), raw.size()));
        b.pixel_set(1, 1, 1);
        // Four new entries push the pixels 16 bytes further back, from offset 48 to 64. The pixel
        // set just before must move along with them, which the pixel_get below confirms.
        ASSERT_TRUE(b.palette_set(5, Color(9, 9, 9))); // grows 2 -> 6 entries in front of the pixels
        EXPECT_EQ(b.header().palette_count, 6);
        EXPECT_EQ(b.header().pixel_offset, 40 + 24);
        EXPECT_EQ(b.pixel_get(1, 1), 1);
        DibBitmap deep;
        ASSERT_TRUE(deep.create(2, 2, 24));
        // A 24-bit bitmap has no palette, so even entry 0 is refused.
        EXPECT_FALSE(deep.palette_set(0, Color(0u)));
    }

    TEST(DibBitmap, AverageColour)
    {
        DibBitmap b;
        ASSERT_TRUE(b.create(2, 1, 32));
        b.pixel_set(0, 0, 0);
        b.pixel_set(1, 0, 0);
        EXPECT_TRUE(b.average_color_get().is_none()); // all transparent
        ASSERT_TRUE(b.create(2, 1, 24));
        b.pixel_set(0, 0, Color(100, 0, 0).value());
        b.pixel_set(1, 0, Color(0, 0, 50).value());
        // Each channel is averaged on its own: (100 + 0) / 2 = 50 for red and (0 + 50) / 2 = 25
        // for blue.
        EXPECT_EQ(b.average_color_get().value(), Color(50, 0, 25).value());
        // At 24 bits the transparent "index" is a colour value, not a palette position. The blue
        // pixel then drops out of the average, leaving red 100 alone.
        b.transparent_index_set(int32_t(Color(0, 0, 50).value()));
        DibBitmap copy(b); // copying resets the cache
        EXPECT_EQ(copy.average_color_get().value(), Color(100, 0, 0).value());
    }

    TEST(DibBitmap, BlitConvertsBetweenDepthsAndComposites)
    {
        DibBitmap indexed;
        ASSERT_TRUE(indexed.create(2, 2, 8));
        indexed.palette_set(0, Color(0, 0, 0));
        indexed.palette_set(1, Color(250, 10, 10));
        indexed.pixels_clear();
        indexed.pixel_set(1, 1, 1);
        DibBitmap rgb;
        ASSERT_TRUE(rgb.create(3, 3, 24));
        rgb.pixels_clear();
        // The arguments after the source are the source corner, the target corner, then width and
        // height. Source (0, 0) lands on (1, 1), and the 5 x 5 request shrinks to the 2 x 2 pixels
        // that both bitmaps can supply, so source (1, 1) ends up at (2, 2).
        ASSERT_TRUE(rgb.blit(indexed, 0, 0, 1, 1, 5, 5, false)); // cut to what fits
        EXPECT_EQ(rgb.pixel_get(2, 2), Color(250, 10, 10).value());
        EXPECT_EQ(rgb.pixel_get(1, 1), 0);
        // And back: the nearest palette entry.
        rgb.pixel_set(0, 0, Color(240, 20, 0).value());
        ASSERT_TRUE(indexed.blit(rgb, 0, 0, 0, 0, 1, 1, false));
        EXPECT_EQ(indexed.pixel_get(0, 0), 1);
        EXPECT_FALSE(rgb.blit(indexed, 0, 0, 3, 3, 1, 1, false)); // no overlap
        // 32 bits: "over" compositing.
        DibBitmap under, over;
        ASSERT_TRUE(under.create(1, 1, 32));
        ASSERT_TRUE(over.create(1, 1, 32));
        under.pixel_set(0, 0, 0xFF0000FF); // opaque red
        over.pixel_set(0, 0, 0x80FF0000); // half blue
        // Alpha 0x80 is 128 of 255, so blue contributes 128 and the red beneath keeps the
        // remaining 127. The tolerance of 1 allows for rounding, while the alpha must stay fully
        // opaque.
        ASSERT_TRUE(under.blit(over, 0, 0, 0, 0, 1, 1, true));
        const auto v = uint32_t(under.pixel_get(0, 0));
        EXPECT_NEAR(int(v & 0xFF), 127, 1);
        EXPECT_NEAR(int(v >> 16 & 0xFF), 128, 1);
        EXPECT_EQ(v >> 24, 255u);
    }

    TEST(DibBitmap, ResampleBoxFilter)
    {
        DibBitmap b;
        ASSERT_TRUE(b.create(2, 2, 24));
        b.pixel_set(0, 0, Color(10, 20, 30).value());
        b.pixel_set(1, 0, Color(20, 20, 30).value());
        b.pixel_set(0, 1, Color(30, 20, 30).value());
        b.pixel_set(1, 1, Color(41, 20, 30).value());
        DibBitmap out;
        ASSERT_TRUE(b.resample(1, 1, 24, 1.0, &out));
        EXPECT_EQ(out.pixel_get(0, 0), Color(25, 20, 30).value()); // 101 / 4 truncated
        EXPECT_EQ(out.transparent_index_get(), -1);
        EXPECT_FALSE(b.resample(1, 1, 16, 1.0, &out));
        // Unset dimensions stand for the source's own size, so at scale 1.0 each pixel is carried
        // over unchanged.
        ASSERT_TRUE(b.resample(DIB_SIZE_UNSET, DIB_SIZE_UNSET, 24, 1.0, &out)); // a copy
        EXPECT_EQ(out.pixel_get(1, 1), Color(41, 20, 30).value());
        // A transparent colour: blocks less than 45 % opaque come out in that colour.
        DibBitmap keyed;
        ASSERT_TRUE(keyed.create(10, 1, 24));
        const Color key(255, 0, 255);
        for (int x = 0; x < 10; ++x)
            keyed.pixel_set(x, 0, (x < 4 ? Color(100, 100, 100) : key).value());
        keyed.transparent_color_set(key);
        ASSERT_TRUE(keyed.resample(1, 1, 32, 1.0, &out));
        EXPECT_EQ(uint32_t(out.pixel_get(0, 0)) & 0xFFFFFF, key.value()); // 40 % opaque
        EXPECT_EQ(out.transparent_index_get(), int32_t(key.value()));
        // A fifth opaque pixel lifts the block to 50 %, above the limit. Only the opaque pixels
        // enter the colour, so it stays 100 (0x64) without a tint of the key, and the alpha is 255
        // / 2 truncated to 0x7F.
        keyed.pixel_set(4, 0, Color(100, 100, 100).value());
        ASSERT_TRUE(keyed.resample(1, 1, 32, 1.0, &out)); // 50 %: the opaque pixels' colour, half alpha
        EXPECT_EQ(uint32_t(out.pixel_get(0, 0)), 0x7F646464u);
    }

    TEST(DibBitmap, ArgbResampleKeyedAndFlattened)
    {
        DibBitmap b;
        ASSERT_TRUE(b.create(2, 1, 32));
        b.pixel_set(0, 0, 0xFF0000C8); // opaque red 200
        b.pixel_set(1, 0, 0); // transparent
        DibBitmap out;
        // The colour is weighted by alpha, so the transparent pixel does not darken it: red stays
        // 200 (0xC8) instead of falling to 100, and only the alpha is halved.
        ASSERT_TRUE(b.resample_argb(1, 1, 1.0, &out, false));
        EXPECT_EQ(uint32_t(out.pixel_get(0, 0)), 0x7F0000C8u); // colour of the opaque part, half alpha
        ASSERT_TRUE(b.resample_argb(1, 1, 1.0, &out, true));
        // With the last argument true the colour is multiplied by its alpha: 200 * 127 / 255 is
        // 99.6, truncated to 99.
        EXPECT_EQ(uint32_t(out.pixel_get(0, 0)) & 0xFF, 99u); // premultiplied
        // 32 -> 24 goes through the keyed conversion with threshold 115.
        ASSERT_TRUE(b.resample(1, 1, 24, 1.0, &out)); // alpha 127 stays
        EXPECT_EQ(out.pixel_get(0, 0), Color(200, 0, 0).value());
        DibBitmap thin;
        ASSERT_TRUE(thin.create(3, 1, 32));
        thin.pixel_set(0, 0, 0xFF0000C8);
        thin.pixel_set(1, 0, 0);
        thin.pixel_set(2, 0, 0);
        // One opaque pixel in three gives 255 / 3 = 85, below 115, so the result turns into the
        // key colour. The 127 of the previous case was just above the limit.
        ASSERT_TRUE(thin.resample(1, 1, 24, 1.0, &out)); // alpha 85: the key
        EXPECT_EQ(out.pixel_get(0, 0), DIB_DEFAULT_KEY);
        // Passing COLOR_NONE as the key selects DIB_DEFAULT_KEY, which is also recorded as the
        // transparent colour of the output.
        ASSERT_TRUE(b.to_24_keyed(&out, 128, COLOR_NONE));
        EXPECT_EQ(out.bits(), 24);
        EXPECT_EQ(out.pixel_get(1, 0), Color(247, 8, 221).value());
        EXPECT_EQ(out.transparent_index_get(), int32_t(DIB_DEFAULT_KEY));
        EXPECT_EQ(out.pixel_get(0, 0), Color(200, 0, 0).value());
        b.pixel_set(1, 0, 0x800000FF);
        // Without a background colour the picture is flattened onto white: half-transparent red
        // keeps red at 255, while green takes 255 * 127 / 255 = 127 from the white behind it.
        ASSERT_TRUE(b.flatten(&out, COLOR_NONE));
        EXPECT_EQ(out.pixel_get(0, 0), Color(200, 0, 0).value());
        const Color half(static_cast<uint32_t>(out.pixel_get(1, 0)));
        EXPECT_EQ(half.red(), 255);
        EXPECT_NEAR(half.green(), 127, 1);
    }

    TEST(DibBitmap, CheckerboardAndLowAlpha)
    {
        DibBitmap b;
        ASSERT_TRUE(b.create(4, 1, 32));
        for (int x = 0; x < 4; ++x)
            b.pixel_set(x, 0, 0);
        b.pixel_set(3, 0, 0x80000000);
        // Cells are two pixels wide, so x = 0 and 1 lie on white and x = 2 and 3 on grey 224. At x
        // = 3 the black pixel lets 224 * 127 / 255 = 111 (0x6F) through.
        ASSERT_TRUE(b.checkerboard(2));
        EXPECT_EQ(uint32_t(b.pixel_get(0, 0)), 0xFFFFFFFFu);
        EXPECT_EQ(uint32_t(b.pixel_get(2, 0)), 0xFFE0E0E0u);
        EXPECT_EQ(uint32_t(b.pixel_get(3, 0)), 0xFF6F6F6Fu); // black at alpha 128 over grey 224
        DibBitmap low;
        ASSERT_TRUE(low.create(2, 2, 8));
        EXPECT_FALSE(low.checkerboard(2));
        ASSERT_TRUE(low.create(1, 1, 32));
        low.pixel_set(0, 0, 0x10000000);
        // The limit is inclusive: a pixel whose alpha equals 0x10 is replaced by the whole fill
        // colour, alpha byte included.
        ASSERT_TRUE(low.low_alpha_fill(Color(0xFF112233u), 0x10));
        EXPECT_EQ(uint32_t(low.pixel_get(0, 0)), 0xFF112233u);
    }

    TEST(DibBitmap, MasksAndCropping)
    {
        DibBitmap b;
        ASSERT_TRUE(b.create(10, 3, 8));
        b.pixels_clear();
        b.palette_set(1, Color(1, 1, 1));
        b.pixel_set(9, 2, 1);
        b.transparent_index_set(1);
        ASSERT_TRUE(b.mask_build());
        // A set mask bit marks a transparent pixel, not an opaque one.
        EXPECT_TRUE(b.mask_bit_get(9, 2));
        EXPECT_FALSE(b.mask_bit_get(8, 2));
        EXPECT_FALSE(b.mask_bit_get(10, 2));
        EXPECT_EQ(b.mask_offset_get(), 48);
        DibBitmap part;
        // The rectangle reaches past the 10 x 3 bitmap and is cut to x 8 to 9 and y 1 to 2. Source
        // pixel (9, 2) thus becomes (1, 1) of the part, which also inherits the transparent index.
        ASSERT_TRUE(b.crop_to(Rect(8, 1, 20, 20), part));
        EXPECT_EQ(part.width(), 2);
        EXPECT_EQ(part.height(), 2);
        EXPECT_EQ(part.pixel_get(1, 1), 1);
        EXPECT_EQ(part.transparent_index_get(), 1);
        EXPECT_FALSE(b.crop_to(Rect(20, 20, 30, 30), part));
        DibBitmap rgb;
        ASSERT_TRUE(rgb.create(2, 1, 24));
        EXPECT_FALSE(rgb.mask_build()); // neither index nor colour
        // Filling needs no transparent index or colour, so it works where mask_build has just
        // failed.
        EXPECT_TRUE(rgb.mask_fill(true));
        EXPECT_TRUE(rgb.mask_bit_get(1, 0));
    }

    TEST(DibBitmap, BmpFileRoundTrip)
    {
        DibBitmap b;
        ASSERT_TRUE(b.create(3, 2, 24));
        b.pixel_set(2, 1, Color(1, 2, 3).value());
        String file = b.dib();
        // Converts the string in place by putting the 14-byte file header in front, so it works on
        // a copy and b keeps its plain DIB.
        ASSERT_TRUE(dib_to_bmp_file(file));
        EXPECT_EQ(file.length(), b.dib().length() + 14);
        // Offset 10 of a BMP file holds the position of the pixels. The value 54 fits in its
        // lowest byte, so checking one byte is enough.
        EXPECT_EQ(file.byte_at(10), 14 + 40);
        DibBitmap back;
        ASSERT_TRUE(back.bmp_file_load(file.data(), size_t(file.length())));
        EXPECT_EQ(back.pixel_get(2, 1), Color(1, 2, 3).value());
    }

    TEST(DibBitmap, DrawsOntoAContextWithAndWithoutTransparency)
    {
        MemoryCanvas m;
        ASSERT_TRUE(m.create_for(screen_canvas_get(), Size { 4, 2 }));
        // Green occurs nowhere in the bitmap's palette, so a green pixel after drawing can only be
        // background left untouched.
        gdi::fill_rect_color(m.hdc_get(), Rect(0, 0, 3, 1), Color(0, 255, 0));
        DibBitmap b;
        ASSERT_TRUE(b.create(2, 1, 8));
        b.palette_set(0, Color(255, 0, 0));
        b.palette_set(1, Color(0, 0, 255));
        b.pixels_clear();
        b.pixel_set(1, 0, 1);
        ASSERT_TRUE(b.draw_all(m.hdc_get(), Rect(0, 0, 1, 0)));
        EXPECT_EQ(os::pixel_get(m.hdc_get(), 0, 0), Color(255, 0, 0).value());
        EXPECT_EQ(os::pixel_get(m.hdc_get(), 1, 0), Color(0, 0, 255).value());
        b.transparent_index_set(1);
        ASSERT_TRUE(b.draw_all(m.hdc_get(), Rect(0, 1, 1, 1)));
        EXPECT_EQ(os::pixel_get(m.hdc_get(), 0, 1), Color(255, 0, 0).value());
        EXPECT_EQ(os::pixel_get(m.hdc_get(), 1, 1), Color(0, 255, 0).value()); // the background shows through
        EXPECT_EQ(b.value_color_get(1).value(), Color(0, 0, 255).value()); // palette restored
        // Platform bitmaps read back at 24 bits.
        DibBitmap captured;
        ASSERT_TRUE(captured.hbitmap_load(m.bitmap_get(), os::DeviceContextHandle {}, 24));
        EXPECT_EQ(captured.width(), 4);
        EXPECT_EQ(captured.pixel_get(1, 1), Color(0, 255, 0).value());
    }

    TEST(DibBitmap, ClipboardCopyShowsTheTransparentEntryWhite)
    {
        ASSERT_TRUE(os::window_system_start(os::BackendKind::Headless));
        DibBitmap b;
        ASSERT_TRUE(b.create(2, 1, 8));
        b.palette_set(0, Color(10, 20, 30));
        b.palette_set(1, Color(255, 0, 255));
        b.transparent_index_set(1);
        // The clipboard's DIB format has no notion of a transparent index, so that entry is
        // exported as white. The change is confined to the copy operation, and the bitmap's own
        // palette has its magenta back afterwards.
        ASSERT_TRUE(b.clipboard_copy());
        const auto copied = os::clipboard_get(os::CF_DIB);
        ASSERT_TRUE(copied);
        DibBitmap back;
        // Clipboard data is a bare DIB without the 14-byte file header, hence memory_load and not
        // bmp_file_load.
        ASSERT_TRUE(back.memory_load(copied->data(), copied->size()));
        EXPECT_EQ(back.value_color_get(1).value(), 0xFFFFFFu);
        EXPECT_EQ(back.value_color_get(0).value(), Color(10, 20, 30).value());
        EXPECT_EQ(b.value_color_get(1).value(), Color(255, 0, 255).value()); // restored
        os::window_system_stop();
        EXPECT_FALSE(DibBitmap().clipboard_copy());
    }

} // namespace

} // namespace dib_bitmap_test
