#pragma once
// Image files for the preview tests, written into a test's folder: a GIF of three frames
// (each a 6 x 4 picture of one colour, so that a frame is told by its pixels) and a single PNG.

#include "framework/drawing/dib_bitmap.h"
#include "framework/drawing/image_file.h"
#include "tests/platform/platform_test_folder.h"

#include <gtest/gtest.h>
#include <string>

namespace image_fixtures {

// The frames' colours (0x00BBGGRR); none holds the byte 0x2C, so the first ',' of an encoded file is
// its image descriptor.
inline constexpr uint32_t FRAME_COLORS[3] = { 0x0000C8, 0x00C800, 0xC80000 };

inline DibBitmap frame_picture(int32_t frame)
{
    DibBitmap b;
    EXPECT_TRUE(b.create(6, 4, 8));
    for (int32_t i = 0; i < 3; ++i)
        b.palette_set(i, Color(FRAME_COLORS[i]));
    b.pixels_clear();
    for (int32_t y = 0; y < 4; ++y)
        for (int32_t x = 0; x < 6; ++x)
            b.pixel_set(x, y, frame);
    return b;
}

// Three one-frame GIFs of one palette joined: the first file's header and colour table, each file's
// image blocks, one trailer.
inline std::string three_frame_gif()
{
    std::string out;
    for (int32_t frame = 0; frame < 3; ++frame) {
        String gif;
        EXPECT_TRUE(image_encode(gif, frame_picture(frame), "f.gif"));
        const std::string bytes(gif.data(), size_t(gif.length()));
        const size_t descriptor = bytes.find(',');
        EXPECT_NE(descriptor, std::string::npos);
        if (frame == 0)
            out = bytes.substr(0, descriptor);
        out += bytes.substr(descriptor, bytes.size() - descriptor - 1); // without the trailer ';'
    }
    return out + ";";
}

// Writes a file into the folder and answers its path as UTF-16 text.
inline String file_write(const TestFolder& folder, const char* name, const std::string& bytes)
{
    folder.write(name, bytes);
    return folder.wide(name);
}

inline std::string png_bytes()
{
    String png;
    EXPECT_TRUE(image_encode(png, frame_picture(1), "p.png"));
    return std::string(png.data(), size_t(png.length()));
}

} // namespace image_fixtures
