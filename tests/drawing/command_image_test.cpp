/*
 * Follows a command image from the resource bytes it loads to the pixels it puts on a canvas. The
 * image looks its resource up by id in registered tables at first need, then makes renderings and
 * icons from the bitmap and caches them. Most pictures here have a magenta left half, the
 * transparent colour, and a green right half, so one pixel on each side shows whether transparency
 * worked. The resource tables and the composition cache are shared between tests, so a test that
 * registers tables takes them out again before the data they point to is gone.
 */
#include "framework/drawing/canvas.h"
#include "framework/drawing/command_image.h"
#include "framework/drawing/gdi_wrappers.h"
#include "framework/drawing/image_drawing.h"
#include "framework/drawing/image_file.h"
#include "framework/drawing/program_resources.h"
#include "framework/drawing/window_wrappers.h"
#include "framework/os/drawing/gdi.h"
#include "framework/os/drawing/icon.h"

#include <gtest/gtest.h>
#include <initializer_list>
#include <vector>

namespace command_image_test {

namespace {

    // A 24-bit picture: magenta (the transparent colour) on the left half, dark green on the right.
    DibBitmap keyed_fixture(int32_t width, int32_t height)
    {
        DibBitmap b;
        EXPECT_TRUE(b.create(width, height, 24));
        for (int32_t y = 0; y < height; ++y)
            for (int32_t x = 0; x < width; ++x)
                b.pixel_set(x, y, (x < width / 2 ? Color(255, 0, 255) : Color(0, 100, 0)).value());
        b.transparent_color_set(Color(255, 0, 255));
        return b;
    }

    TEST(CommandImage, RenderingKeys)
    {
        // The scale is stored as its truncated product with 256: 0.7 gives 179.2 and 0.703 gives
        // 179.97, so both become 179 and share a rendering.
        EXPECT_EQ(CommandImage::rendering_key(Size { 16, 8 }, 32, 0.7),
            CommandImage::rendering_key(Size { 16, 8 }, 32, 0.703));
        EXPECT_EQ(CommandImage::rendering_key(Size { 16, 8 }, 32, 0.7) >> 48, 179u);
        EXPECT_NE(CommandImage::rendering_key(Size { 16, 8 }, 32, 1.0),
            CommandImage::rendering_key(Size { 16, 8 }, 24, 1.0));
        // A negative side must not spill into the depth field, and a depth of 0 is stored as 1.
        EXPECT_EQ(CommandImage::rendering_key(Size { -3, 8 }, 0, 1.0) & 0xFFFF, 1u);
        EXPECT_EQ(CommandImage::rendering_key_argb(Size { 16, 8 }, 1.0) & 0xFFFF, 0x8020u);
    }

    TEST(CommandImage, SixSizesKeepTheLastFive)
    {
        CommandImage image;
        image.bitmap_set(keyed_fixture(8, 8));
        const Canvas& screen = screen_canvas_get();
        for (int32_t side = 10; side < 16; ++side)
            ASSERT_NE(image.render(screen, Size { side, side }, 1.0), nullptr);
        EXPECT_EQ(image.rendering_count(), 5);
        const uint64_t first = CommandImage::rendering_key(Size { 10, 10 }, screen.color_depth_get(), 1.0);
        EXPECT_FALSE(image.has_rendering(first));
        // Rendering side 10 again pushes out side 11, by now the oldest, which keeps the count at
        // 5.
        DDBitmap* again = image.render(screen, Size { 10, 10 }, 1.0);
        ASSERT_NE(again, nullptr);
        EXPECT_TRUE(image.has_rendering(first));
        EXPECT_EQ(image.render(screen, Size { 10, 10 }, 1.0), again); // a hit returns the cached one
        EXPECT_EQ(image.rendering_count(), 5);
        // The unset size is the bitmap's own and shares the entry of that explicit size.
        DDBitmap* own = image.render(screen, Size { INT32_MIN, INT32_MIN }, 1.0);
        EXPECT_EQ(own, image.render(screen, Size { 8, 8 }, 1.0));
        EXPECT_EQ(image.render(screen, Size { 0, 8 }, 1.0), nullptr);
        // Memory pressure keeps the newest rendering only; with one left nothing more is given back.
        EXPECT_TRUE(image.release_memory());
        EXPECT_EQ(image.rendering_count(), 1);
        EXPECT_FALSE(image.release_memory());
        EXPECT_EQ(image.rendering_count(), 1);
    }

    TEST(CommandImage, RenderingsAreScaledWithTheTransparentColourKept)
    {
        CommandImage image;
        image.bitmap_set(keyed_fixture(4, 2));
        DDBitmap* r = image.render(screen_canvas_get(), Size { 8, 4 }, 1.0);
        ASSERT_NE(r, nullptr);
        EXPECT_EQ(r->transparent_color_get().value(), Color(255, 0, 255).value());
        // Pixel (7, 3) is the bottom right corner, well away from the middle, where scaling could
        // blend the two colours.
        EXPECT_EQ(os::pixel_get(r->hdc_get(), 7, 3), Color(0, 100, 0).value());
        // A scale of 0.5 halves the brightness, green 100 to 50. It is part of the key, so this
        // makes a second entry beside the full one.
        DDBitmap* dim = image.render(screen_canvas_get(), Size { 8, 4 }, 0.5);
        ASSERT_NE(dim, nullptr);
        EXPECT_EQ(os::pixel_get(dim->hdc_get(), 7, 3), Color(0, 50, 0).value());
        EXPECT_EQ(image.rendering_count(), 2);
        // An ARGB rendering of a keyed picture: the key is fully transparent.
        DDBitmap* argb = image.render_argb(Size { 8, 4 }, 1.0);
        ASSERT_NE(argb, nullptr);
        // The pixels run row by row, eight to a row: index 0 is the keyed corner, zero in colour
        // as well as alpha, and index 7 the opaque right edge, with its alpha in the top byte.
        const os::PixelBuffer pixels = os::bitmap_pixels_get(argb->bitmap_get());
        ASSERT_NE(pixels.pixels, nullptr);
        EXPECT_EQ(pixels.pixels[0], 0u);
        EXPECT_EQ(pixels.pixels[7] >> 24, 0xFFu);
        // A copy takes the bitmap and its key colour but none of the cached renderings.
        CommandImage copy(image);
        EXPECT_EQ(copy.rendering_count(), 0);
        EXPECT_EQ(copy.bitmap.transparent_color_get().value(), Color(255, 0, 255).value());
    }

    TEST(CommandImage, LoadsItsResourceOnceAndNeverRetries)
    {
        // No table holds 4711 yet, so the first is_empty() tries the load, fails and sets the id
        // to -1. With the id gone, registering the resource later cannot reach this image.
        CommandImage missing;
        missing.resource_id = 4711;
        missing.resource_kind = CommandImage::KIND_BINARY;
        EXPECT_TRUE(missing.is_empty());
        EXPECT_EQ(missing.resource_id, -1);
        String png;
        ASSERT_TRUE(image_encode(png, keyed_fixture(6, 3), "x.png"));
        const DibBitmap packed = keyed_fixture(5, 2);
        // The table points into the encoded picture and the packed bitmap, so both must live until
        // it is unregistered. A binary resource holds a whole image file, a bitmap resource the
        // bytes that dib() gives.
        const ProgramResource table[] = {
            { RESOURCE_TYPE_BINARY, 4711, reinterpret_cast<const uint8_t*>(png.data()),
                size_t(png.length()) },
            { RESOURCE_TYPE_BITMAP, 4712, reinterpret_cast<const uint8_t*>(packed.dib().data()),
                size_t(packed.dib().length()) },
        };
        program_resources_register(table, 2);
        EXPECT_TRUE(missing.is_empty()); // the failed load is not tried again
        CommandImage binary;
        binary.resource_id = 4711;
        binary.resource_kind = CommandImage::KIND_BINARY;
        EXPECT_FALSE(binary.is_empty());
        EXPECT_EQ(binary.bitmap.width(), 6);
        CommandImage bitmap;
        bitmap.resource_id = 4712;
        EXPECT_FALSE(bitmap.is_empty());
        EXPECT_EQ(bitmap.bitmap.width(), 5);
        program_resources_unregister(table);
        uint32_t unused = 0;
        EXPECT_FALSE(
            program_resource_find(RESOURCE_TYPE_BINARY, 4711, nullptr, reinterpret_cast<size_t*>(&unused)));
    }

    // A resource made at its first use: nothing is made before it is looked up; one that cannot
    // be made is not found, and the search goes on to earlier tables.
    TEST(ProgramResources, AMadeResourceIsMadeOnlyWhenLookedUp)
    {
        // Static, so that the lambda can use both without a capture. The counter is set to 0 again
        // below because a static keeps its value when the test is repeated in the same run.
        static int s_made = 0;
        static const DibBitmap s_packed = keyed_fixture(7, 3);
        s_made = 0;
        const auto make = [](int32_t id, const uint8_t** bytes, size_t* length) {
            if (id != 4721)
                return false;
            ++s_made;
            *bytes = reinterpret_cast<const uint8_t*>(s_packed.dib().data());
            *length = size_t(s_packed.dib().length());
            return true;
        };
        const uint8_t earlier_bytes[] = { 1, 2, 3 };
        const ProgramResource earlier[] = { { RESOURCE_TYPE_BITMAP, 4722, earlier_bytes, 3 } };
        const ProgramResource table[] = { { RESOURCE_TYPE_BITMAP, 4721, nullptr, 0, make },
            { RESOURCE_TYPE_BITMAP, 4722, nullptr, 0, make } };
        // The order of registration matters: the table registered last is searched first, so its
        // 4722 is asked before the fixed bytes, and only its refusal lets them be found.
        program_resources_register(earlier, 1);
        program_resources_register(table, 2);
        EXPECT_EQ(s_made, 0);
        CommandImage image;
        image.resource_id = 4721;
        // The load behind is_empty() makes the resource once; the direct look-up below makes it a
        // second time, hence the count of 2.
        EXPECT_FALSE(image.is_empty());
        EXPECT_EQ(image.bitmap.width(), 7);
        const uint8_t* bytes = nullptr;
        size_t length = 0;
        EXPECT_TRUE(program_resource_find(RESOURCE_TYPE_BITMAP, 4721, &bytes, &length));
        EXPECT_EQ(bytes, reinterpret_cast<const uint8_t*>(s_packed.dib().data()));
        EXPECT_EQ(s_made, 2); // the maker keeps what it made: each look-up asks it
        EXPECT_TRUE(program_resource_find(RESOURCE_TYPE_BITMAP, 4722, &bytes, &length));
        EXPECT_EQ(bytes, earlier_bytes);
        EXPECT_EQ(length, 3u);
        program_resources_unregister(table);
        program_resources_unregister(earlier);
    }

    // A bound resource of a known size is sized and accepted without being made; the first use that
    // needs its pixels makes it, and from then on the bitmap answers.
    TEST(CommandImage, AKnownSizeAnswersWithoutDrawing)
    {
        static int s_made = 0;
        static const DibBitmap s_packed = keyed_fixture(7, 3);
        s_made = 0;
        const auto make = [](int32_t, const uint8_t** bytes, size_t* length) {
            ++s_made;
            *bytes = reinterpret_cast<const uint8_t*>(s_packed.dib().data());
            *length = size_t(s_packed.dib().length());
            return true;
        };
        const ProgramResource table[] = { { RESOURCE_TYPE_BITMAP, 4731, nullptr, 0, make } };
        program_resources_register(table, 1);
        CommandImage image;
        image.resource_id = 4731;
        // The stated size differs from the 7 x 3 bitmap, so each answer shows whether it came from
        // this setting or from the pixels.
        image.resource_size = Size { 16, 16 };
        EXPECT_FALSE(image.is_absent());
        EXPECT_EQ(image.size_get().width, 16);
        EXPECT_EQ(image.size_get().height, 16);
        EXPECT_EQ(s_made, 0);
        // Reading the bitmap member does not load anything; is_empty() does. The checks that
        // expect nothing made therefore have to come before it.
        EXPECT_TRUE(image.bitmap.is_empty());
        EXPECT_FALSE(image.is_empty());
        EXPECT_EQ(s_made, 1);
        EXPECT_EQ(image.size_get().width, 7);
        EXPECT_EQ(image.size_get().height, 3);

        CommandImage unsized;
        unsized.resource_id = 4731;
        EXPECT_EQ(unsized.size_get().width, 7); // made to be measured
        EXPECT_EQ(s_made, 2);

        CommandImage missing; // a size does not make a missing resource appear
        missing.resource_id = 4732;
        missing.resource_size = Size { 16, 16 };
        // Before the first load an id counts as present. is_empty() tries the load, and after its
        // failure the image is absent and the stated 16 x 16 no longer counts.
        EXPECT_FALSE(missing.is_absent());
        EXPECT_TRUE(missing.is_empty());
        EXPECT_TRUE(missing.is_absent());
        EXPECT_EQ(missing.size_get().width, 0);
        program_resources_unregister(table);
    }

    TEST(CommandImage, IconMasksTheTransparentColour)
    {
        CommandImage image;
        image.bitmap_set(keyed_fixture(8, 8));
        const os::IconHandle icon = image.icon_get(screen_canvas_get(), Size { 8, 8 }, 1.0);
        ASSERT_FALSE(os::is_null(icon));
        EXPECT_EQ(os::handle_value(image.icon_get(screen_canvas_get(), Size { 8, 8 }, 1.0)),
            os::handle_value(icon));
        EXPECT_EQ(image.icon_count(), 1);
        os::IconPixels pixels;
        ASSERT_TRUE(os::icon_pixels_get(icon, pixels));
        EXPECT_EQ(pixels.width, 8);
        EXPECT_EQ(pixels.mask[0], 1); // magenta: masked
        EXPECT_EQ(pixels.image[0] & 0xFFFFFF, 0u); // and its colour zeroed
        EXPECT_EQ(pixels.mask[7], 0); // green: drawn
        EXPECT_EQ(pixels.image[7] & 0xFFFFFF, 0x006400u); // 0xRRGGBB
    }

    TEST(CommandImage, DrawingModes)
    {
        MemoryCanvas m;
        ASSERT_TRUE(m.create_for(screen_canvas_get(), Size { 8, 2 }));
        // Right and bottom edges are inclusive: (0, 0, 7, 1) covers the whole 8 x 2 canvas. Blue
        // is neither of the picture's colours, so it shows where nothing was drawn.
        gdi::fill_rect_color(m.hdc_get(), Rect(0, 0, 7, 1), Color(0, 0, 255));
        CommandImage image;
        image.bitmap_set(keyed_fixture(4, 2));
        // Mode 0 at its own size: the pixels as they are.
        ASSERT_TRUE(image_draw(m, image, Rect(0, 0, 3, 1), 0, 0, 1.0));
        EXPECT_EQ(os::pixel_get(m.hdc_get(), 0, 0), Color(255, 0, 255).value());
        EXPECT_EQ(image.rendering_count(), 0);
        // Transparent over the background without the alpha path: the key lets the blue through.
        ASSERT_TRUE(
            image_draw(m, image, Rect(4, 0, 7, 1), IMAGE_DRAW_TRANSPARENT | IMAGE_DRAW_NO_ALPHA, 2, 1.0));
        EXPECT_EQ(os::pixel_get(m.hdc_get(), 4, 0), Color(0, 0, 255).value());
        EXPECT_EQ(os::pixel_get(m.hdc_get(), 7, 1), Color(0, 100, 0).value());
        // This cache belongs to no single image, so a count of 1 needs it to be empty beforehand;
        // the test clears it again at its end.
        EXPECT_EQ(image_composition_cache_count(), 1);
        // Opaque with transparency through the cached rendering's mask.
        gdi::fill_rect_color(m.hdc_get(), Rect(0, 0, 7, 1), Color(0, 0, 255));
        // The 4 x 2 picture is stretched to 8 x 2, which moves the colour edge to x = 4: pixel 1
        // lies in the keyed half, pixel 6 in the green one.
        ASSERT_TRUE(image_opaque_draw(m, image, Rect(0, 0, 7, 1), IMAGE_DRAW_TRANSPARENT, 1.0));
        EXPECT_EQ(os::pixel_get(m.hdc_get(), 1, 1), Color(0, 0, 255).value());
        EXPECT_EQ(os::pixel_get(m.hdc_get(), 6, 1), Color(0, 100, 0).value());
        // A 32-bit picture goes through alpha blending.
        DibBitmap argb;
        ASSERT_TRUE(argb.create(2, 1, 32));
        // Pixel values have red in the low byte, so 0xFF0000FF is opaque red. The 0 is fully
        // transparent and must leave the blue of the last fill.
        argb.pixel_set(0, 0, 0);
        argb.pixel_set(1, 0, 0xFF0000FF);
        image.bitmap_set(argb);
        ASSERT_TRUE(image_draw(m, image, Rect(0, 0, 1, 0), IMAGE_DRAW_TRANSPARENT, 2, 1.0));
        EXPECT_EQ(os::pixel_get(m.hdc_get(), 0, 0), Color(0, 0, 255).value());
        EXPECT_EQ(os::pixel_get(m.hdc_get(), 1, 0), Color(255, 0, 0).value());
        image_composition_cache_clear();
        Canvas none;
        EXPECT_FALSE(image_draw(none, image, Rect(0, 0, 1, 0), 0, 1, 1.0));
    }

    // ---- Icons from the program's resources ----

    // An icon file of 32-bit entries, each a square of the side in one colour (0xRRGGBB) but for a white
    // top quarter, with its right half transparent (alpha 0 and mask bits set).
    struct IconEntry {
        int32_t side;
        uint32_t rgb;
    };
    std::vector<uint8_t> icon_file(std::initializer_list<IconEntry> entries)
    {
        // Icon files are little-endian, so the low byte goes first; put32() builds on this with
        // the low half first.
        auto put16 = [](std::vector<uint8_t>& v, uint32_t x) {
            v.push_back(uint8_t(x));
            v.push_back(uint8_t(x >> 8));
        };
        auto put32 = [&](std::vector<uint8_t>& v, uint32_t x) {
            put16(v, x & 0xFFFF);
            put16(v, x >> 16);
        };
        std::vector<uint8_t> file, images;
        put16(file, 0);
        put16(file, 1);
        put16(file, uint32_t(entries.size()));
        // Image data starts after the 6-byte header and one 16-byte directory entry per image: at
        // 6 + 48 = 54 for three.
        const size_t first = 6 + 16 * entries.size();
        for (const IconEntry& e : entries) {
            std::vector<uint8_t> image;
            // The bitmap header has 40 bytes: its own size, the sides, planes and depth, then six
            // zero fields. The height is doubled because it counts colour rows and mask rows
            // together, 32 for a side of 16.
            for (uint32_t field : { 40u, uint32_t(e.side), uint32_t(2 * e.side) })
                put32(image, field);
            put16(image, 1);
            put16(image, 32);
            for (int i = 0; i < 6; ++i)
                put32(image, 0);
            // Since the bottom row comes first, the white top quarter is written last: rows 12 to
            // 15 for a side of 16.
            for (int32_t y = 0; y < e.side; ++y) // colour rows, bottom-up
                for (int32_t x = 0; x < e.side; ++x)
                    put32(image,
                        x >= e.side / 2                ? 0u
                            : y >= e.side - e.side / 4 ? 0xFFFFFFFFu
                                                       : (0xFF000000u | e.rgb));
            // Mask rows hold one bit per pixel and are padded to 4 bytes: sides 16 and 32 take 4
            // bytes, side 48 takes 8.
            const int32_t mask_stride = (e.side + 31) / 32 * 4;
            for (int32_t y = 0; y < e.side; ++y)
                for (int32_t b = 0; b < mask_stride; ++b) {
                    // The highest bit is the leftmost pixel. A side of 16 gives the bytes 00 FF 00
                    // 00: pixels 8 to 15 set, the padding clear.
                    uint8_t bits = 0;
                    for (int32_t i = 0; i < 8; ++i)
                        if (b * 8 + i >= e.side / 2 && b * 8 + i < e.side)
                            bits |= uint8_t(0x80 >> i);
                    image.push_back(bits);
                }
            file.push_back(uint8_t(e.side));
            file.push_back(uint8_t(e.side));
            file.push_back(0);
            file.push_back(0);
            put16(file, 1);
            put16(file, 32);
            put32(file, uint32_t(image.size()));
            // The offset uses the size of the images gathered so far, so it has to be written
            // before this one is appended. A 16-pixel image has 40 + 1024 + 64 = 1128 bytes, so
            // the second of three starts at 54 + 1128 = 1182.
            put32(file, uint32_t(first + images.size()));
            images.insert(images.end(), image.begin(), image.end());
        }
        file.insert(file.end(), images.begin(), images.end());
        return file;
    }

    TEST(IconResourceLoad, TheProgramsIconAtTheSystemSize)
    {
        // Each size has its own colour, so the loaded icon's colour tells which entry was chosen:
        // green for 5101 is the 32-pixel one. 5102 has only a 16-pixel entry, which has to be
        // enlarged.
        const std::vector<uint8_t> three
            = icon_file({ { 16, 0xFF0000 }, { 32, 0x00FF00 }, { 48, 0x0000FF } });
        const std::vector<uint8_t> small = icon_file({ { 16, 0x0000FF } });
        const ProgramResource table[] = {
            { RESOURCE_TYPE_ICON, 5101, three.data(), three.size() },
            { RESOURCE_TYPE_ICON, 5102, small.data(), small.size() },
            { RESOURCE_TYPE_BINARY, 5103, three.data(), three.size() }, // not an icon resource
        };
        program_resources_register(table, 3);
        struct Row {
            int32_t id;
            uint32_t rgb; // of the opaque left half
        } const rows[] = { { 5101, 0x00FF00 }, { 5102, 0x0000FF } };
        for (const Row& row : rows) {
            IconResource icon;
            ASSERT_TRUE(icon.load(row.id)) << row.id;
            EXPECT_FALSE(icon.owned);
            os::IconPixels pixels;
            ASSERT_TRUE(os::icon_pixels_get(icon.handle, pixels));
            EXPECT_EQ(pixels.width, os::ICON_DEFAULT_SIZE);
            EXPECT_EQ(pixels.height, os::ICON_DEFAULT_SIZE);
            // Row 2 lies in the white top quarter and row 20 below it. Column 4 is in the opaque
            // left half; the last mask check is 3 pixels from the right edge, in the transparent
            // half.
            EXPECT_EQ(pixels.image[size_t(2 * pixels.width + 4)], 0xFFFFFFFFu) << row.id; // rows top-down
            EXPECT_EQ(pixels.image[size_t(20 * pixels.width + 4)], 0xFF000000u | row.rgb) << row.id;
            EXPECT_EQ(pixels.mask[size_t(5 * pixels.width + 4)], 0) << row.id;
            EXPECT_EQ(pixels.mask[size_t(5 * pixels.width + pixels.width - 3)], 1) << row.id;
            // Loading again gives the same shared icon; releasing a loaded icon leaves it alive.
            IconResource again;
            ASSERT_TRUE(again.load(row.id));
            EXPECT_EQ(os::handle_value(again.handle), os::handle_value(icon.handle));
            again.release();
            EXPECT_TRUE(os::icon_pixels_get(icon.handle, pixels));
            EXPECT_EQ(os::handle_value(wnd::icon_load(row.id)), os::handle_value(icon.handle)) << row.id;
        }

        // An unknown id, or one of another type, fails and leaves the entry empty, even one that held an
        // icon.
        IconResource entry;
        const uint8_t mask[2 * 2] = {}, colors[2 * 2 * 4] = {};
        ASSERT_TRUE(entry.create(Size { 2, 2 }, 32, mask, sizeof mask, colors, sizeof colors));
        // The first pass starts with the created icon, the second with an entry already emptied.
        // 5103 is registered, but as binary data: the type is part of the look-up.
        for (int32_t id : { 4999, 5103 }) {
            EXPECT_FALSE(entry.load(id)) << id;
            EXPECT_TRUE(os::is_null(wnd::icon_load(id))) << id;
            EXPECT_TRUE(os::is_null(entry.handle));
            EXPECT_FALSE(entry.owned);
        }
        // Bytes that are not an icon file fail too.
        const uint8_t junk[] = { 0, 0, 1, 0, 1, 0, 16, 16 };
        const ProgramResource bad[] = { { RESOURCE_TYPE_ICON, 5104, junk, sizeof junk } };
        program_resources_register(bad, 1);
        EXPECT_FALSE(entry.load(5104));
        EXPECT_TRUE(os::is_null(entry.handle));
        program_resources_unregister(bad);
        program_resources_unregister(table);
        // 5101 loaded before, but once its table is gone the id is unknown again, even though its
        // icon was shared.
        EXPECT_FALSE(entry.load(5101));
    }

} // namespace

} // namespace command_image_test
