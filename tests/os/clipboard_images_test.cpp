// Clipboard images as BMP and PNG files, and file lists and bitmaps kept by the headless clipboard.

#include "framework/os/window/clipboard.h"
#include "framework/os/window/drop.h"
#include "framework/os/window/window_system.h"
#include "framework/os/window/window_system_internal.h"

#include <gtest/gtest.h>

namespace clipboard_images_test {

using namespace os;
using namespace os::detail;

namespace {

    // Appends lowest byte first whatever the host's byte order, so 40 becomes 28 00 00 00.
    void put32(std::string& out, std::uint32_t v)
    {
        for (int i = 0; i < 4; ++i)
            out += char((v >> (8 * i)) & 0xFF);
    }

    // A bottom-up 32-bit bitmap, 2 x 2, with the given pixels (0xAARRGGBB, top row first).
    std::string dib_2x2(std::uint32_t top_left, std::uint32_t top_right, std::uint32_t bottom_left,
        std::uint32_t bottom_right)
    {
        std::string dib;
        // Header size, width and height; the positive height is what marks the rows as bottom-up.
        for (std::uint32_t v : { 40u, 2u, 2u })
            put32(dib, v);
        // One plane and 32 bits per pixel, as two 16-bit fields. The explicit length matters:
        // without it the string would end at the first zero byte and the header would come out
        // short.
        dib += std::string("\x01\x00\x20\x00", 4);
        put32(dib, 0); // BI_RGB
        // 2 x 2 pixels of 4 bytes; 32-bit rows need no padding.
        put32(dib, 16); // image size
        // Four more zero fields bring the header to its full 40 bytes, so the whole bitmap is 56.
        for (int i = 0; i < 4; ++i)
            put32(dib, 0);
        for (std::uint32_t v : { bottom_left, bottom_right, top_left, top_right })
            put32(dib, v);
        return dib;
    }

    TEST(ClipboardImages, BitmapsBecomeBmpFilesAndBack)
    {
        std::string dib = dib_2x2(0x00FF0000, 0x0000FF00, 0x000000FF, 0x00FFFFFF);
        std::optional<std::string> bmp = dib_to_bmp_file(dib);
        // Stops the test here on failure, since the lines below dereference the optional.
        ASSERT_TRUE(bmp);
        EXPECT_EQ(bmp->substr(0, 2), "BM");
        EXPECT_EQ(bmp->size(), 14 + dib.size());
        // 14 + 40 = 54, which fits in the low byte of the little-endian offset at byte 10.
        EXPECT_EQ(static_cast<unsigned char>((*bmp)[10]), 54u); // the rows start after both headers
        EXPECT_EQ(bmp_file_to_dib(*bmp), dib);

        // A file whose rows start later than the headers end: the gap is dropped.
        std::string gapped = bmp->substr(0, 54) + "GAP!" + bmp->substr(54);
        // 54 plus the 4 gap bytes; the higher offset bytes stay zero.
        gapped[10] = char(58);
        EXPECT_EQ(bmp_file_to_dib(gapped), dib);
    }

    TEST(ClipboardImages, BadBmpFilesAndBitmapsAreRefused)
    {
        std::string dib = dib_2x2(0, 0, 0, 0);
        std::string bmp = *dib_to_bmp_file(dib);
        std::string wrong_magic = bmp;
        wrong_magic[0] = 'X';
        std::string offset_past_end = bmp;
        // Moves the offset to 240, far beyond the 70 bytes of the file.
        offset_past_end[10] = char(0xF0);
        struct Row {
            const char* what;
            std::string bytes;
        };
        const Row files[] = {
            { "empty", "" },
            { "not a BMP", wrong_magic },
            { "rows cut short", bmp.substr(0, bmp.size() - 1) },
            { "offset past the end", offset_past_end },
        };
        for (const Row& row : files) {
            SCOPED_TRACE(row.what);
            EXPECT_FALSE(bmp_file_to_dib(row.bytes));
        }
        // 52 bytes: a whole header, but only 12 of the 16 pixel bytes it calls for.
        EXPECT_FALSE(dib_to_bmp_file(dib.substr(0, dib.size() - 4)));
        // Ends inside the 40-byte header.
        EXPECT_FALSE(dib_to_png(dib.substr(0, 30)));
        EXPECT_FALSE(png_to_dib("\x89PNG but not really"));
    }

    TEST(ClipboardImages, BitmapsTravelAsPngKeepingColoursAndAlpha)
    {
        struct Row {
            const char* what;
            std::string dib;
            std::string expected;
        };
        // One nonzero alpha byte decides for the whole bitmap: in the second row the 0x00000000
        // pixel stays transparent, while in the first each alpha becomes FF.
        const Row rows[] = {
            // Without alpha anywhere the bitmap is opaque.
            { "opaque", dib_2x2(0x00FF0000, 0x0000FF00, 0x000000FF, 0x00102030),
                dib_2x2(0xFFFF0000, 0xFF00FF00, 0xFF0000FF, 0xFF102030) },
            { "with alpha", dib_2x2(0xFFFF0000, 0x00000000, 0x800000FF, 0xFF102030),
                dib_2x2(0xFFFF0000, 0x00000000, 0x800000FF, 0xFF102030) },
        };
        for (const Row& row : rows) {
            SCOPED_TRACE(row.what);
            std::optional<std::string> png = dib_to_png(row.dib);
            ASSERT_TRUE(png);
            // Byte 0 of the signature is 0x89, so the letters start at 1.
            EXPECT_EQ(png->substr(1, 3), "PNG");
            // Compares header bytes as well as pixels, so the result must again be a bottom-up
            // 32-bit bitmap with a 40-byte header.
            EXPECT_EQ(png_to_dib(*png), row.expected);
        }
    }

    TEST(ClipboardImages, TheHeadlessClipboardKeepsFileListsAndBitmaps)
    {
        ASSERT_TRUE(window_system_start(BackendKind::Headless));
        std::string files = file_list_to_drop_files({ u"/music/a.mp3", u"/music/\u00e9.flac" });
        std::string dib = dib_2x2(1, 2, 3, 4);
        ASSERT_TRUE(clipboard_set({ { CF_HDROP, files }, { CF_DIB, dib } }));
        EXPECT_TRUE(clipboard_has(CF_HDROP));
        EXPECT_TRUE(clipboard_has(CF_DIB));
        // Neither format offered is text, so no text format may appear.
        EXPECT_FALSE(clipboard_has(CF_UNICODETEXT));
        EXPECT_EQ(clipboard_get(CF_HDROP), files);
        EXPECT_EQ(clipboard_get(CF_DIB), dib);
        window_system_stop();
    }

} // namespace

} // namespace clipboard_images_test
