#include "framework/drawing/image_file.h"
#include "framework/drawing/image_file_internal.h"
#include "framework/platform/file_operations.h"
#include "framework/platform/path.h"

#include <cstdlib>
#include <cstring>
#include <fstream>
#include <gtest/gtest.h>
#include <string>
#include <vector>
#include <zlib.h>

namespace image_file_test {

namespace {

    // A 32-bit picture with four alpha levels.
    DibBitmap argb_fixture()
    {
        DibBitmap b;
        EXPECT_TRUE(b.create(4, 3, 32));
        const uint32_t alphas[] = { 0x00, 0x40, 0xC0, 0xFF };
        for (int32_t y = 0; y < 3; ++y)
            for (int32_t x = 0; x < 4; ++x)
                b.pixel_set(x, y, alphas[x] << 24 | uint32_t(y * 60) << 16 | 0x8000 | uint32_t(x * 50));
        return b;
    }

    // An 8-bit picture whose index 2 is transparent.
    DibBitmap indexed_fixture()
    {
        DibBitmap b;
        EXPECT_TRUE(b.create(6, 4, 8));
        b.palette_set(0, Color(200, 0, 0));
        b.palette_set(1, Color(0, 200, 0));
        b.palette_set(2, Color(255, 0, 255));
        b.pixels_clear();
        for (int32_t y = 0; y < 4; ++y)
            for (int32_t x = 0; x < 6; ++x)
                b.pixel_set(x, y, x < 2 ? 2 : (y % 2));
        b.transparent_index_set(2);
        return b;
    }

    // A square 32-bit picture (icons are square), transparent in its left column.
    DibBitmap icon_fixture()
    {
        DibBitmap b;
        EXPECT_TRUE(b.create(16, 16, 32));
        for (int32_t y = 0; y < 16; ++y)
            for (int32_t x = 0; x < 16; ++x)
                b.pixel_set(x, y, x == 0 ? 0u : 0xFF0080FFu);
        return b;
    }

    // Two colour halves, left red and right blue, for orientation checks.
    DibBitmap halves_fixture(int32_t width, int32_t height)
    {
        DibBitmap b;
        EXPECT_TRUE(b.create(width, height, 24));
        for (int32_t y = 0; y < height; ++y)
            for (int32_t x = 0; x < width; ++x)
                b.pixel_set(x, y, (x < width / 2 ? Color(255, 0, 0) : Color(0, 0, 255)).value());
        return b;
    }

    // An APP1 segment with one EXIF entry, Orientation = `value`, put after the JPEG's start marker.
    String exif_orientation_insert(const String& jpeg, uint16_t value)
    {
        const uint8_t app1[] = { 0xFF, 0xE1, 0x00, 0x22, 'E', 'x', 'i', 'f', 0, 0, 'I', 'I', 0x2A, 0, 8, 0, 0,
            0, 1, 0, 0x12, 0x01, 3, 0, 1, 0, 0, 0, uint8_t(value), uint8_t(value >> 8), 0, 0, 0, 0, 0, 0 };
        String out = jpeg;
        EXPECT_TRUE(out.replace_bytes(2, 0, app1, sizeof app1));
        return out;
    }

    // The headers of a 24-bit uncompressed BMP of that size, zeros after them up to the length.
    std::vector<uint8_t> bmp_header_only(uint32_t width, uint32_t height, size_t length)
    {
        std::vector<uint8_t> bmp(length);
        bmp[0] = 'B';
        bmp[1] = 'M';
        bmp[10] = 54;
        bmp[14] = 40;
        for (int i = 0; i < 4; ++i) {
            bmp[size_t(18 + i)] = uint8_t(width >> (8 * i));
            bmp[size_t(22 + i)] = uint8_t(height >> (8 * i));
        }
        bmp[26] = 1;
        bmp[28] = 24;
        return bmp;
    }

    void put32_le(std::vector<uint8_t>& out, size_t at, uint32_t value)
    {
        for (int i = 0; i < 4; ++i)
            out[at + size_t(i)] = uint8_t(value >> (8 * i));
    }

    // An 8-bit run-length BMP of that size with one palette entry: the run-length data given, zeros up to
    // the length.
    std::vector<uint8_t> bmp_rle8(
        uint32_t width, uint32_t height, const std::vector<uint8_t>& runs, size_t length)
    {
        std::vector<uint8_t> bmp(std::max(length, 14 + 40 + 4 + runs.size()));
        bmp[0] = 'B';
        bmp[1] = 'M';
        put32_le(bmp, 2, uint32_t(bmp.size()));
        put32_le(bmp, 10, 14 + 40 + 4);
        put32_le(bmp, 14, 40);
        put32_le(bmp, 18, width);
        put32_le(bmp, 22, height);
        bmp[26] = 1;
        bmp[28] = 8;
        put32_le(bmp, 30, 1); // run-length, 8 bits
        put32_le(bmp, 34, uint32_t(runs.size()));
        put32_le(bmp, 46, 1); // one colour
        bmp[54 + 1] = 0x80; // the colour, green
        std::copy(runs.begin(), runs.end(), bmp.begin() + 58);
        return bmp;
    }

    void chunk_append(std::string& png, const char* type, const std::string& data)
    {
        const uint32_t length = uint32_t(data.size());
        for (int i = 3; i >= 0; --i)
            png.push_back(char(length >> (8 * i)));
        std::string body = std::string(type, 4) + data;
        png += body;
        const uint32_t crc
            = uint32_t(crc32(0, reinterpret_cast<const Bytef*>(body.data()), uInt(body.size())));
        for (int i = 3; i >= 0; --i)
            png.push_back(char(crc >> (8 * i)));
    }

    // A grey PNG of that size and bit depth whose rows are all zero, compressed as far as deflate goes.
    std::string png_blank(uint32_t width, uint32_t height, uint8_t depth)
    {
        std::string png("\x89PNG\r\n\x1a\n", 8);
        std::string header;
        for (const uint32_t side : { width, height })
            for (int i = 3; i >= 0; --i)
                header.push_back(char(side >> (8 * i)));
        header += std::string { char(depth), 0, 0, 0, 0 };
        chunk_append(png, "IHDR", header);
        const std::vector<uint8_t> row(1 + (size_t(width) * depth + 7) / 8, 0);
        z_stream z {};
        EXPECT_EQ(deflateInit(&z, Z_BEST_COMPRESSION), Z_OK);
        std::string idat;
        std::vector<uint8_t> out(1 << 16);
        for (uint32_t y = 0; y <= height; ++y) {
            const bool last = y == height;
            z.next_in = const_cast<Bytef*>(row.data());
            z.avail_in = last ? 0 : uInt(row.size());
            do {
                z.next_out = out.data();
                z.avail_out = uInt(out.size());
                deflate(&z, last ? Z_FINISH : Z_NO_FLUSH);
                idat.append(reinterpret_cast<const char*>(out.data()), out.size() - z.avail_out);
            } while (z.avail_out == 0);
        }
        deflateEnd(&z);
        chunk_append(png, "IDAT", idat);
        chunk_append(png, "IEND", std::string());
        return png;
    }

    bool near_color(Color a, Color b, int tolerance)
    {
        return std::abs(a.red() - b.red()) <= tolerance && std::abs(a.green() - b.green()) <= tolerance
            && std::abs(a.blue() - b.blue()) <= tolerance;
    }

    TEST(ImageFile, PngWithAlphaRoundTrips)
    {
        const DibBitmap source = argb_fixture();
        String png;
        ASSERT_TRUE(image_encode(png, source, "picture.png"));
        DibBitmap back;
        int32_t format = -1;
        ASSERT_TRUE(image_load_memory(png, back, 0, 0, 0, &format));
        EXPECT_EQ(format, IMAGE_FORMAT_PNG);
        ASSERT_EQ(back.bits(), 32);
        for (int32_t y = 0; y < 3; ++y)
            for (int32_t x = 0; x < 4; ++x)
                EXPECT_EQ(back.pixel_get(x, y), source.pixel_get(x, y)) << x << "," << y;
        // Down to 24 bits: the pixels under alpha 128 are marked in the mask.
        ASSERT_TRUE(image_load_memory(png, back, 0, 0, 24));
        EXPECT_EQ(back.bits(), 24);
        EXPECT_TRUE(back.mask_bit_get(0, 0));
        EXPECT_TRUE(back.mask_bit_get(1, 2));
        EXPECT_FALSE(back.mask_bit_get(2, 1));
    }

    // A 2 by 2 bitmap with a BITMAPV5 header, 32 bits with bit fields and alpha, bottom-up, as image
    // editors write it: rows (bottom first) blue opaque, red at alpha 0x80; green opaque, white clear.
    std::string bmp_v5_fixture(uint32_t alpha_mask)
    {
        std::string out;
        auto put16 = [&](uint16_t v) {
            out.push_back(char(v));
            out.push_back(char(v >> 8));
        };
        auto put32 = [&](uint32_t v) {
            put16(uint16_t(v));
            put16(uint16_t(v >> 16));
        };
        const uint32_t pixels = 2 * 2 * 4;
        out += "BM";
        put32(14 + 124 + pixels);
        put32(0);
        put32(14 + 124);
        put32(124); // BITMAPV5HEADER
        put32(2); // width
        put32(2); // height: bottom-up
        put16(1); // planes
        put16(32); // bits
        put32(3); // BI_BITFIELDS
        put32(pixels);
        put32(2835);
        put32(2835);
        put32(0);
        put32(0);
        put32(0x00FF0000); // red
        put32(0x0000FF00); // green
        put32(0x000000FF); // blue
        put32(alpha_mask);
        put32(0x73524742); // 'sRGB'
        out.append(36 + 12, '\0'); // endpoints, gamma
        put32(4); // intent
        put32(0);
        put32(0);
        put32(0);
        put32(0xFF0000FF); // bottom row: blue, opaque
        put32(0x80FF0000); // red at half alpha
        put32(0xFF00FF00); // top row: green, opaque
        put32(0x00FFFFFF); // white, clear
        return out;
    }

    TEST(ImageFile, BitmapsWithAFifthVersionHeaderAndAlphaLoad)
    {
        const std::string bytes = bmp_v5_fixture(0xFF000000);
        DibBitmap back;
        int32_t format = -1;
        ASSERT_TRUE(image_load_memory(bytes.data(), bytes.size(), back, 0, 0, 32, &format));
        EXPECT_EQ(format, IMAGE_FORMAT_BMP);
        ASSERT_EQ(back.width(), 2);
        ASSERT_EQ(back.height(), 2);
        // 0xAABBGGRR, top row first.
        EXPECT_EQ(back.pixel_argb_get(0, 0), 0xFF00FF00u);
        EXPECT_EQ(back.pixel_argb_get(1, 0) >> 24, 0u);
        EXPECT_EQ(back.pixel_argb_get(0, 1), 0xFFFF0000u);
        EXPECT_EQ(back.pixel_argb_get(1, 1), 0x800000FFu);
        // Without an alpha mask the pixels are opaque.
        const std::string opaque = bmp_v5_fixture(0);
        ASSERT_TRUE(image_load_memory(opaque.data(), opaque.size(), back, 0, 0, 32, &format));
        EXPECT_EQ(back.pixel_argb_get(1, 1), 0xFF0000FFu);
    }

    TEST(ImageFile, GifKeepsItsTransparentIndex)
    {
        String gif;
        ASSERT_TRUE(image_encode(gif, indexed_fixture(), "a.GIF"));
        DibBitmap back;
        int32_t format = 0;
        ASSERT_TRUE(image_load_memory(gif, back, 0, 0, 0, &format));
        EXPECT_EQ(format, IMAGE_FORMAT_GIF);
        ASSERT_EQ(back.bits(), 8);
        EXPECT_EQ(back.transparent_index_get(), 2);
        EXPECT_EQ(back.transparent_color_get().value(), Color(255, 0, 255).value());
        EXPECT_EQ(back.pixel_get(0, 0), 2);
        EXPECT_EQ(back.pixel_color_get(3, 1).value(), Color(0, 200, 0).value());
        // Converted to 24 bits: a mask of the transparent pixels, no index.
        ASSERT_TRUE(image_load_memory(gif, back, 0, 0, 24));
        EXPECT_EQ(back.transparent_index_get(), -1);
        EXPECT_TRUE(back.mask_bit_get(1, 3));
        EXPECT_FALSE(back.mask_bit_get(2, 3));
        EXPECT_EQ(image_page_count(gif.data(), size_t(gif.length())), 1);
    }

    TEST(ImageFile, JpegOrientationSixLoadsUpright)
    {
        String jpeg;
        ASSERT_TRUE(image_encode(jpeg, halves_fixture(32, 16), "photo.jpg", 95));
        const String turned = exif_orientation_insert(jpeg, 6);
        DibBitmap back;
        ASSERT_TRUE(image_load_memory(turned, back));
        ASSERT_EQ(back.width(), 16);
        ASSERT_EQ(back.height(), 32);
        // Turned clockwise: the left half (red) is now the top half.
        EXPECT_TRUE(near_color(back.pixel_color_get(8, 4), Color(255, 0, 0), 24));
        EXPECT_TRUE(near_color(back.pixel_color_get(8, 28), Color(0, 0, 255), 24));
        // Orientation 1 leaves it as it is.
        ASSERT_TRUE(image_load_memory(exif_orientation_insert(jpeg, 1), back));
        EXPECT_EQ(back.width(), 32);
    }

    TEST(ImageFile, ExifOrientationIsReadWithoutTheLibrarysParser)
    {
        using image_file_internal::exif_orientation_read;
        const uint8_t little[] = { 'E', 'x', 'i', 'f', 0, 0, 'I', 'I', 42, 0, 8, 0, 0, 0, 1, 0, 0x12, 0x01, 3,
            0, 1, 0, 0, 0, 8, 0, 0, 0, 0, 0, 0, 0 };
        EXPECT_EQ(exif_orientation_read(little, sizeof little), 8);
        const uint8_t big[] = { 'E', 'x', 'i', 'f', 0, 0, 'M', 'M', 0, 42, 0, 0, 0, 8, 0, 1, 0x01, 0x12, 0, 3,
            0, 0, 0, 1, 0, 3, 0, 0, 0, 0, 0, 0 };
        EXPECT_EQ(exif_orientation_read(big, sizeof big), 3);
        EXPECT_EQ(exif_orientation_read(little, 20), 0); // the entry is cut off
        uint8_t far[sizeof little];
        std::memcpy(far, little, sizeof little);
        far[10] = 0xF0; // IFD beyond the data
        EXPECT_EQ(exif_orientation_read(far, sizeof far), 0);
        // A stream whose segments run past its end is refused before decoding.
        const uint8_t broken[] = { 0xFF, 0xD8, 0xFF, 0xE1, 0x10, 0x00, 'E', 'x' };
        String out;
        int32_t orientation = 0;
        EXPECT_FALSE(image_file_internal::jpeg_metadata_strip(broken, sizeof broken, out, orientation));
        DibBitmap back;
        EXPECT_FALSE(image_load_memory(broken, sizeof broken, back));
        // An EXIF block that the library's own reader crashed on loads as a picture without metadata.
        String jpeg;
        ASSERT_TRUE(image_encode(jpeg, halves_fixture(8, 8), "x.jpg"));
        String hostile = exif_orientation_insert(jpeg, 6);
        hostile.buffer()[20] = char(0xFF); // entry count 0xFF01 with the tag bytes garbled
        hostile.buffer()[21] = char(0xFF);
        EXPECT_TRUE(image_load_memory(hostile, back));
        EXPECT_EQ(back.width(), 8);
    }

    TEST(ImageFile, SizeResolutionAndResizing)
    {
        int32_t w = 200, h = -1;
        EXPECT_FALSE(image_size_resolve(Size { 400, 300 }, w, h));
        EXPECT_EQ(h, 150);
        w = -1;
        h = -1;
        EXPECT_TRUE(image_size_resolve(Size { 400, 300 }, w, h));
        w = 0;
        h = 60;
        image_size_resolve(Size { 400, 300 }, w, h);
        EXPECT_EQ(w, 400);
        String png;
        ASSERT_TRUE(image_encode(png, halves_fixture(40, 30), "x.png"));
        DibBitmap back;
        ASSERT_TRUE(image_load_memory(png, back, 20, -1, 32));
        EXPECT_EQ(back.width(), 20);
        EXPECT_EQ(back.height(), 15);
        EXPECT_EQ(back.bits(), 32);
    }

    TEST(ImageFile, EncodingChoices)
    {
        const DibBitmap argb = argb_fixture();
        String out;
        ASSERT_TRUE(image_encode(out, argb, "x.jpg"));
        DibBitmap back;
        ASSERT_TRUE(image_load_memory(out, back));
        EXPECT_EQ(back.bits(), 24);
        ASSERT_TRUE(image_encode(out, argb, "page.HTML"));
        EXPECT_EQ(std::string(out.data()).rfind("<img src=\"data:image/png;base64,", 0), 0u);
        EXPECT_EQ(std::string(out.data()).substr(size_t(out.length()) - 11), "\" border=0>");
        EXPECT_FALSE(image_encode(out, argb, "x.qqq"));
        EXPECT_TRUE(out.is_empty());
        EXPECT_FALSE(image_encode(out, DibBitmap(), "x.png"));
        EXPECT_FALSE(image_data_uri(argb, out, IMAGE_FORMAT_TIFF));
        ASSERT_TRUE(image_data_uri(argb, out, 0));
        EXPECT_EQ(std::string(out.data()).rfind("data:image/png;base64,", 0), 0u);
        ASSERT_TRUE(image_html_tag(argb, out, IMAGE_FORMAT_PNG, 0, 16, -1, "alt=x"));
        EXPECT_NE(std::string(out.data()).find("\" border=0 width=16 alt=x>"), std::string::npos);
        ASSERT_TRUE(image_encode(out, argb, "x.png", IMAGE_PNG_QUANTIZE));
        ASSERT_TRUE(image_load_memory(out, back));
        EXPECT_EQ(back.bits(), 8);
    }

    TEST(ImageFile, ExtensionsAndFormatCodes)
    {
        EXPECT_TRUE(image_is_extension(".JPG"));
        EXPECT_TRUE(image_is_extension("tiff"));
        EXPECT_FALSE(image_is_extension("webp"));
        EXPECT_FALSE(image_is_extension(nullptr));
        EXPECT_TRUE(image_is_extension_wide(String(u".Png")));
        for (int32_t code : { 1, 2, 3, 4, 5, 7 })
            EXPECT_EQ(image_format_from_library(image_format_to_library(code)), code);
        EXPECT_EQ(image_format_to_library(6), -1);
        EXPECT_FALSE(image_library_version().is_empty());
    }

    // A directory of the given 16-byte entries, each entry's image a PNG signature of 8 bytes placed one
    // after the other behind the directory (offsets filled in here); `missing` bytes are cut off the end.
    std::vector<uint8_t> icon_directory_make(std::vector<std::vector<uint8_t>> entries, size_t missing = 0)
    {
        static const uint8_t png[8] = { 0x89, 'P', 'N', 'G', '\r', '\n', 0x1A, '\n' };
        const size_t start = 6 + 16 * entries.size();
        std::vector<uint8_t> b(start + 8 * entries.size());
        b[2] = 1;
        b[4] = uint8_t(entries.size());
        for (size_t i = 0; i < entries.size(); ++i) {
            entries[i][8] = 8;
            entries[i][12] = uint8_t(start + 8 * i);
            std::memcpy(b.data() + 6 + 16 * i, entries[i].data(), 16);
            std::memcpy(b.data() + start + 8 * i, png, 8);
        }
        b.resize(b.size() - missing);
        return b;
    }

    TEST(ImageFile, IconDirectoryScoresAndChecks)
    {
        // 16 x 16 at 32 bits scores 288; 48 x 48 at 8 bits 2312; 0 x 0 counts as 256 x 256.
        const std::vector<uint8_t> small = { 16, 16, 0, 0, 1, 0, 32, 0, 0, 0, 0, 0, 0, 0, 0, 0 };
        const std::vector<uint8_t> large = { 48, 48, 0, 0, 1, 0, 8, 0, 0, 0, 0, 0, 0, 0, 0, 0 };
        const std::vector<uint8_t> huge = { 0, 0, 0, 0, 1, 0, 8, 0, 0, 0, 0, 0, 0, 0, 0, 0 };
        IconDirectory d;
        auto bytes = icon_directory_make({ small, large });
        ASSERT_TRUE(d.read(bytes.data(), bytes.size()));
        EXPECT_EQ(d.best_entry_get(), 1);
        EXPECT_EQ(d.images[1].length(), 8);
        bytes = icon_directory_make({ small, large, huge }, 1);
        EXPECT_FALSE(d.read(bytes.data(), bytes.size())); // the third image runs past the data
        bytes = icon_directory_make({ small, large, huge });
        ASSERT_TRUE(d.read(bytes.data(), bytes.size()));
        EXPECT_EQ(d.best_entry_get(), 2);
        bytes[0] = 1; // reserved must be 0
        EXPECT_FALSE(d.read(bytes.data(), bytes.size()));
        bytes = icon_directory_make({ small });
        bytes[6 + 16 + 1] = 'Q'; // neither a PNG nor a bitmap header
        EXPECT_FALSE(d.read(bytes.data(), bytes.size()));
        bytes = icon_directory_make({});
        ASSERT_TRUE(d.read(bytes.data(), bytes.size()));
        EXPECT_EQ(d.best_entry_get(), -1);
        EXPECT_FALSE(d.read(bytes.data(), 5));
    }

    TEST(ImageFile, IconsLoadTheirBestEntry)
    {
        String ico;
        ASSERT_TRUE(image_encode(ico, icon_fixture(), "x.ico"));
        DibBitmap back;
        ASSERT_TRUE(image_load_memory(ico, back));
        EXPECT_EQ(back.width(), 16);
        EXPECT_EQ(back.bits(), 32);
        EXPECT_EQ(uint32_t(back.pixel_get(5, 5)), 0xFF0080FFu);
        EXPECT_EQ(uint32_t(back.pixel_get(0, 5)) >> 24, 0u);
        // An entry whose size runs past the data is refused before the library reads it.
        String bad = ico;
        bad.buffer()[6 + 8] = char(0xFF);
        bad.buffer()[6 + 9] = char(0xFF);
        EXPECT_FALSE(image_load_memory(bad, back));
        // An image header whose depth differs from its entry's is refused: the library would copy rows of
        // one depth into a bitmap of the other.
        String mismatched = ico;
        const uint32_t offset = uint8_t(ico.byte_at(18)) | uint32_t(uint8_t(ico.byte_at(19))) << 8;
        ASSERT_EQ(ico.byte_at(int32_t(offset) + 14), 32);
        mismatched.buffer()[offset + 14] = 24;
        EXPECT_FALSE(image_load_memory(mismatched, back));
        // Its height must be twice the entry's (colour rows and mask rows).
        String flat = ico;
        flat.buffer()[offset + 8] = 16;
        EXPECT_FALSE(image_load_memory(flat, back));
    }

    TEST(ImageFile, HostileAndTruncatedInput)
    {
        DibBitmap back;
        EXPECT_FALSE(image_load_memory(nullptr, 10, back));
        EXPECT_FALSE(image_load_memory("not an image at all", 19, back));
        String png;
        ASSERT_TRUE(image_encode(png, halves_fixture(64, 64), "x.png"));
        EXPECT_FALSE(image_load_memory(png.data(), size_t(png.length()) / 2, back));
        // A BMP announcing 20000 x 20000 pixels is refused without decoding.
        const std::vector<uint8_t> bmp = bmp_header_only(20000, 20000, 14 + 40 + 16);
        EXPECT_FALSE(image_load_memory(bmp.data(), bmp.size(), back));
        // A GIF whose frame is far larger than its screen is measured by the frame.
        String gif;
        ASSERT_TRUE(image_encode(gif, indexed_fixture(), "x.gif"));
        const int32_t descriptor = gif.find_char(',');
        ASSERT_GT(descriptor, 0);
        const auto frame = image_file_internal::gif_declared_size(
            reinterpret_cast<const uint8_t*>(gif.data()), size_t(gif.length()));
        EXPECT_TRUE(frame.is_known && frame.is_present);
        EXPECT_EQ(frame.width * frame.height, 24);
        gif.buffer()[descriptor + 5] = char(0xFF);
        gif.buffer()[descriptor + 6] = char(0xFF);
        gif.buffer()[descriptor + 7] = char(0xFF);
        gif.buffer()[descriptor + 8] = char(0xFF);
        EXPECT_FALSE(image_load_memory(gif, back));
        // Asking for a size over the cap fails as well.
        EXPECT_FALSE(image_load_memory(png, back, 30000, 30000, 24));
        // A lowered limit refuses what fits the default one.
        image_pixels_limit_set(64 * 63);
        EXPECT_FALSE(image_load_memory(png, back));
        image_pixels_limit_set(0);
        EXPECT_TRUE(image_load_memory(png, back));
    }

    TEST(ImageFile, DeclaredSizesMustFitTheDataBeforeDecoding)
    {
        DibBitmap back;
        // A 70-byte BMP declaring 16000 x 16000 uncompressed pixels (within the pixel limit).
        const std::vector<uint8_t> bmp = bmp_header_only(16000, 16000, 70);
        EXPECT_FALSE(image_load_memory(bmp.data(), bmp.size(), back));
        auto declared = image_file_internal::bmp_declared_size(bmp.data(), bmp.size());
        EXPECT_TRUE(declared.is_known);
        EXPECT_FALSE(declared.is_present);
        // Declared sizes whose bytes per row times rows overflow are refused, not wrapped (the largest
        // width, with the largest height and with the most negative one).
        for (const uint32_t height : { 0x7FFFFFFFu, 0x80000000u }) {
            const std::vector<uint8_t> huge = bmp_header_only(0x7FFFFFFF, height, 70);
            declared = image_file_internal::bmp_declared_size(huge.data(), huge.size());
            EXPECT_TRUE(declared.is_known);
            EXPECT_FALSE(declared.is_present);
            EXPECT_FALSE(image_load_memory(huge.data(), huge.size(), back));
        }
        // A whole small BMP still loads, top-down rows included.
        String small;
        ASSERT_TRUE(image_encode(small, halves_fixture(5, 3), "x.bmp"));
        declared = image_file_internal::bmp_declared_size(
            reinterpret_cast<const uint8_t*>(small.data()), size_t(small.length()));
        EXPECT_TRUE(declared.is_present);
        EXPECT_EQ(declared.width, 5);
        EXPECT_TRUE(image_load_memory(small, back));
        EXPECT_FALSE(image_load_memory(small.data(), size_t(small.length()) - 3, back));
        small.buffer()[25] = char(0xFF);
        small.buffer()[24] = char(0xFF);
        small.buffer()[23] = char(0xFF);
        small.buffer()[22] = char(0xFD); // height -3
        EXPECT_TRUE(image_load_memory(small, back));

        // A truncated PNG declaring 16384 x 16383 pixels: no deflate stream that short makes that many rows.
        String png;
        ASSERT_TRUE(image_encode(png, halves_fixture(64, 64), "x.png"));
        const auto* bytes = reinterpret_cast<const uint8_t*>(png.data());
        declared = image_file_internal::png_declared_size(bytes, size_t(png.length()));
        EXPECT_TRUE(declared.is_known && declared.is_present);
        EXPECT_EQ(declared.height, 64);
        String huge = png;
        const uint8_t size_bytes[8] = { 0, 0, 0x40, 0, 0, 0, 0x3F, 0xFF };
        std::memcpy(huge.buffer() + 16, size_bytes, 8);
        declared = image_file_internal::png_declared_size(
            reinterpret_cast<const uint8_t*>(huge.data()), size_t(huge.length()));
        EXPECT_TRUE(declared.is_known);
        EXPECT_EQ(declared.width * declared.height, int64_t { 16384 } * 16383);
        EXPECT_FALSE(declared.is_present);
        EXPECT_FALSE(image_load_memory(huge, back));
    }

    // Image bombs: a few bytes whose header announces a huge picture, which the library would allocate in
    // full and fill with whatever the data lacks.
    TEST(ImageFile, BombsAreRefusedBeforeTheirPixelsAreAllocated)
    {
        const std::vector<uint8_t> end_of_bitmap = { 0x00, 0x01 };
        const std::vector<uint8_t> rle_huge = bmp_rle8(16000, 16000, end_of_bitmap, 64);
        const std::vector<uint8_t> rle_large = bmp_rle8(4000, 4000, end_of_bitmap, 64);
        const std::string png = png_blank(16000, 16000, 8);
        EXPECT_LT(png.size(), 300000u);
        String jpeg;
        ASSERT_TRUE(image_encode(jpeg, halves_fixture(8, 8), "x.jpg"));
        const int32_t frame = jpeg.find("\xFF\xC0");
        ASSERT_GT(frame, 0);
        const uint8_t eight_thousand[4] = { 0x1F, 0x40, 0x1F, 0x40 }; // height, width
        std::memcpy(jpeg.buffer() + frame + 5, eight_thousand, 4);
        String gif;
        ASSERT_TRUE(image_encode(gif, indexed_fixture(), "x.gif"));
        const int32_t descriptor = gif.find_char(',');
        ASSERT_GT(descriptor, 0);
        const uint8_t gif_size[4] = { 0x40, 0x1F, 0x40, 0x1F }; // width, height
        std::memcpy(gif.buffer() + descriptor + 5, gif_size, 4);
        const struct {
            const char* name;
            std::string bytes;
            bool within_pixel_limit; // refused only because the data cannot make that many pixels
        } rows[] = {
            { "64-byte run-length BMP of 16000 x 16000", std::string(rle_huge.begin(), rle_huge.end()),
                false },
            { "64-byte run-length BMP of 4000 x 4000", std::string(rle_large.begin(), rle_large.end()),
                true },
            { "PNG of 16000 x 16000 zero rows", png, false },
            { "JPEG of 8 x 8 announcing 8000 x 8000", std::string(jpeg.data(), size_t(jpeg.length())), true },
            { "GIF frame announcing 8000 x 8000", std::string(gif.data(), size_t(gif.length())), true },
        };
        for (const auto& row : rows) {
            SCOPED_TRACE(row.name);
            DibBitmap back;
            EXPECT_FALSE(image_load_memory(row.bytes.data(), row.bytes.size(), back));
            EXPECT_TRUE(back.is_empty());
            // A caller asking for the most pixels gets no more out of data that cannot make them.
            if (row.within_pixel_limit) {
                EXPECT_FALSE(image_load_memory(
                    row.bytes.data(), row.bytes.size(), back, 0, 0, 0, nullptr, IMAGE_PIXELS_MAX));
            }
        }
        // A genuine run-length bitmap still loads: two rows of eight pixels of colour 0.
        const std::vector<uint8_t> runs = { 0x08, 0x00, 0x00, 0x00, 0x08, 0x00, 0x00, 0x01 };
        const std::vector<uint8_t> small = bmp_rle8(8, 2, runs, 0);
        DibBitmap back;
        ASSERT_TRUE(image_load_memory(small.data(), small.size(), back));
        EXPECT_EQ(back.width(), 8);
        EXPECT_EQ(back.height(), 2);
    }

    TEST(ImageFile, PicturesOverTheDefaultLimitLoadOnlyWhenTheCallerAsksForMore)
    {
        // 8200 x 8200 one-bit pixels: 67.2 million, just over 64 megapixels, in about eight kilobytes.
        const std::string png = png_blank(8200, 8200, 1);
        DibBitmap back;
        EXPECT_FALSE(image_load_memory(png.data(), png.size(), back));
        ASSERT_TRUE(image_load_memory(png.data(), png.size(), back, 0, 0, 0, nullptr, 70'000'000));
        EXPECT_EQ(back.width(), 8200);
        EXPECT_EQ(back.height(), 8200);
        // A size asked for beyond the caller's own limit is refused as well.
        EXPECT_FALSE(image_load_memory(png.data(), png.size(), back, 9000, 9000, 0, nullptr, 80'000'000));
    }

    TEST(ImageFile, SavesAndLoadsFiles)
    {
        const char* tmp = std::getenv("TMPDIR");
        const std::string path = std::string(tmp && *tmp ? tmp : "/tmp") + "/cv_image_file_test_"
            + std::to_string(::testing::UnitTest::GetInstance()->random_seed()) + ".gif";
        ASSERT_TRUE(image_save(String(path.c_str()), indexed_fixture()));
        DibBitmap back;
        ASSERT_TRUE(image_load_file(String(path.c_str()), back));
        EXPECT_EQ(back.transparent_index_get(), 2);
        String wide;
        ASSERT_TRUE(path_to_wide(String(path.c_str()), wide));
        EXPECT_EQ(image_page_count_wide(wide), 1);
        ASSERT_TRUE(image_load_page(wide, 0, back));
        EXPECT_EQ(back.width(), 6);
        EXPECT_FALSE(image_load_page(wide, 3, back));
        std::remove(path.c_str());
        EXPECT_FALSE(image_load_file(String(path.c_str()), back));
    }

    // With CV_IMAGE_SEEDS_DIR set, writes the fuzz target's seed files from the fixtures above.
    TEST(ImageFile, SeedsForTheLoaderFuzzTarget)
    {
        const char* dir = std::getenv("CV_IMAGE_SEEDS_DIR");
        if (!dir)
            GTEST_SKIP() << "CV_IMAGE_SEEDS_DIR not set";
        struct Seed {
            const char* name;
            DibBitmap bitmap;
            int32_t flags;
        };
        const Seed seeds[] = { { "argb.png", argb_fixture(), 0 }, { "indexed.gif", indexed_fixture(), 0 },
            { "halves.jpg", halves_fixture(16, 8), 90 }, { "halves.bmp", halves_fixture(5, 3), 0 },
            { "indexed.bmp", indexed_fixture(), 0 }, { "icon.ico", icon_fixture(), 0 } };
        for (const Seed& s : seeds) {
            String bytes;
            ASSERT_TRUE(image_encode(bytes, s.bitmap, s.name, s.flags));
            if (std::strcmp(s.name, "halves.jpg") == 0)
                bytes = exif_orientation_insert(bytes, 6);
            std::ofstream(std::string(dir) + "/" + s.name, std::ios::binary)
                .write(bytes.data(), bytes.length());
        }
    }

} // namespace

} // namespace image_file_test
