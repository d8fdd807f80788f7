/*
 * Calls the gdi wrappers on small test surfaces and checks pixels, object lifetimes and return
 * values. A typical test builds a TestSurface, passes its context to a wrapper and reads the
 * outcome back through the surface or the os layer beneath. Two rectangle conventions meet here:
 * Rect in the fill, draw and blit wrappers includes its right and bottom edges, while os::Rect
 * excludes them. The stretch tests put callbacks in place of the platform call; these refuse wide
 * tiles or fail outright, and a shared TileLog records how the picture was split. Null handles are
 * passed throughout to pin down the fallback results.
 */
#include "framework/drawing/gdi_wrappers.h"
#include "framework/drawing/gdi_wrappers_internal.h"
#include "framework/os/drawing/gdi.h"
#include "framework/platform/last_error.h"
#include "tests/os/gdi_test_support.h"

#include <cstring>
#include <gtest/gtest.h>
#include <string>
#include <vector>

namespace gdi_wrappers_test {

namespace {

    using os::test::TestSurface;

    // Colours put red in the low byte (0xBBGGRR), whereas the words of a PixelBuffer are read as
    // 0xRRGGBB. The same red is therefore 0x0000FF here and 0xFF0000 in the DIB tests.
    constexpr os::Color RED = 0x0000FF;
    constexpr os::Color WHITE = 0xFFFFFF;

    TEST(GdiWrappers, FillRectCoversTheInclusiveRectangle)
    {
        TestSurface s(20, 20);
        // Edges 0 to 9 are both painted, which makes 10 x 10 = 100 pixels; the exclusive bounds
        // end at 10.
        EXPECT_TRUE(gdi::fill_rect_color(s.dc(), Rect(0, 0, 9, 9), Color(RED)));
        EXPECT_EQ(s.count(RED), 100);
        EXPECT_EQ(s.bounds(RED), (os::Rect { 0, 0, 10, 10 }));

        TestSurface t(20, 20);
        // The width is right - left + 1 = 4 - 5 + 1 = 0, so there is nothing to fill. The count
        // after these calls shows that a refused fill leaves the surface untouched.
        EXPECT_FALSE(gdi::fill_rect_color(t.dc(), Rect(5, 5, 4, 9), Color(RED)));
        EXPECT_FALSE(gdi::fill_rect_color(t.dc(), Rect(0, 0, 5, 5), COLOR_NONE));
        EXPECT_FALSE(gdi::fill_rect_color(gdi::DeviceContextHandle {}, Rect(0, 0, 5, 5), Color(RED)));
        EXPECT_FALSE(
            gdi::fill_rect_color(t.dc(), Rect(INT32_MIN, 0, INT32_MAX, 5), Color(RED))); // width overflows
        EXPECT_EQ(t.count(RED), 0);
    }

    TEST(GdiWrappers, ObjectReplaceDeletesWhatItDisplaced)
    {
        TestSurface s(4, 4);
        const os::PenHandle first = os::pen_create(os::PS_SOLID, 1, RED);
        const os::PenHandle second = os::pen_create(os::PS_SOLID, 2, RED);
        // Selecting returns the object that was in the context before. It is kept so that it can
        // go back in at the end of the test.
        const os::ObjectHandle stock = os::object_select(s.dc(), os::object_of(first));
        EXPECT_TRUE(gdi::dc_object_replace(s.dc(), os::object_of(second)));
        os::LogPen log;
        // The lookup fails because the replace deleted the displaced pen, so a caller must not use
        // or delete that handle afterwards.
        EXPECT_FALSE(os::pen_get(first, log));
        EXPECT_TRUE(os::pen_get(second, log));
        EXPECT_FALSE(gdi::dc_object_replace(gdi::DeviceContextHandle {}, os::object_of(second)));
        // The stock pen goes back first, so that the second pen is no longer selected when it is
        // deleted.
        os::object_select(s.dc(), stock);
        os::object_delete(os::object_of(second));
    }

    TEST(GdiWrappers, RectangleAndCrossUseInclusiveEdges)
    {
        TestSurface s(12, 12);
        os::object_select(s.dc(), os::object_of(os::stock_object_get(os::BLACK_PEN)));
        // The null brush leaves the interior unpainted, so the black bounds come from the outline
        // alone. Its inclusive edge at 5 shows up as 6 in the exclusive bounds.
        os::object_select(s.dc(), os::object_of(os::stock_object_get(os::NULL_BRUSH)));
        EXPECT_TRUE(gdi::rectangle_draw(s.dc(), Rect(1, 1, 5, 5)));
        EXPECT_EQ(s.bounds(0), (os::Rect { 1, 1, 6, 6 }));
        TestSurface c(12, 12);
        os::object_select(c.dc(), os::object_of(os::stock_object_get(os::BLACK_PEN)));
        // One line runs down the diagonal x = y and the other along x + y = 9, which is why (9, 0)
        // and (1, 8) are black.
        gdi::cross_draw(c.dc(), Rect(0, 0, 9, 9));
        EXPECT_EQ(c.at(0, 0), 0u);
        EXPECT_EQ(c.at(9, 0), 0u);
        EXPECT_EQ(c.at(1, 8), 0u); // lines stop short of their end point
        EXPECT_EQ(c.at(5, 5), 0u);
    }

    TEST(GdiWrappers, CompatibleBitmapsRefuseHugeOrMissingInput)
    {
        TestSurface s(4, 4);
        // A single long side is enough for a refusal: 40000 x 10 is only 400000 pixels in area.
        EXPECT_TRUE(os::is_null(gdi::compatible_bitmap_create(s.dc(), Size { 40000, 10 })));
        EXPECT_TRUE(os::is_null(gdi::compatible_bitmap_create(s.dc(), Size { -1, 10 })));
        EXPECT_TRUE(os::is_null(gdi::compatible_bitmap_create(gdi::DeviceContextHandle {}, Size { 10, 10 })));
        gdi::BitmapHandle b(gdi::compatible_bitmap_create(s.dc(), Size { 30, 20 }), true);
        int32_t bits = 0;
        const Size size = gdi::bitmap_size_get(b.handle, &bits);
        EXPECT_EQ(size.width, 30);
        EXPECT_EQ(size.height, 20);
        EXPECT_EQ(bits, 32);
        b.release();
        EXPECT_TRUE(os::is_null(b.handle));
        // Starts at a value other than 0, so that the check below proves the depth is written even
        // for a null bitmap.
        bits = 7;
        EXPECT_EQ(gdi::bitmap_size_get(os::BitmapHandle {}, &bits).width, 0);
        EXPECT_EQ(bits, 0);
    }

    TEST(GdiWrappers, DibSectionsCopyTheirPixels)
    {
        // Bottom-up, 24 bits: the first row of bytes is the bottom row of the picture.
        const uint8_t pixels[]
            = { 0, 0, 255, 0, 0, 0, 0, 0, 255, 255, 255, 0, 0, 0, 0, 0 }; // rows padded to 8 bytes
        gdi::BitmapHandle b(gdi::dib_section_create(2, 2, 24, pixels), true);
        ASSERT_FALSE(os::is_null(b.handle));
        // The buffer is read from the top row down, the reverse of the source bytes. Index 0
        // therefore holds the white pixel from byte 8, and index 2 holds the first pixel, whose
        // bytes 0, 0, 255 are blue, green and red.
        os::PixelBuffer buffer = os::bitmap_pixels_get(b.handle);
        EXPECT_EQ(buffer.pixels[0] & 0xFFFFFF, 0xFFFFFFu); // top left
        EXPECT_EQ(buffer.pixels[2] & 0xFFFFFF, 0xFF0000u); // bottom left, red as 0xRRGGBB
        // A width of 0, a depth of 7 bits and a side of 40000 are each refused with a null handle.
        EXPECT_TRUE(os::is_null(gdi::dib_section_create(0, 2, 24, nullptr)));
        EXPECT_TRUE(os::is_null(gdi::dib_section_create(2, 2, 7, nullptr)));
        EXPECT_TRUE(os::is_null(gdi::dib_section_create(40000, 2, 32, nullptr)));
        // The copy keeps the row order: index 2 is still the red pixel at the bottom left.
        gdi::BitmapHandle copy(gdi::bitmap_copy_dib(b.handle), true);
        EXPECT_EQ(os::bitmap_pixels_get(copy.handle).pixels[2] & 0xFFFFFF, 0xFF0000u);
    }

    TEST(GdiWrappers, EdgeFadeSetsOnlyTheAlphaOfTheBands)
    {
        // The alpha starts at 255, so a lower value found later must come from the fade, and the
        // colour bytes can be checked for staying as they were.
        std::vector<uint32_t> pixels(10 * 3, 0xFF112233u);
        gdi::BitmapHandle b(gdi::dib_section_create(10, 3, 32, pixels.data()), true);
        // The Rect is not an area here: its four members are the band widths along the left, top,
        // right and bottom edges, and 0 means no band. This call fades 4 columns on the left.
        ASSERT_TRUE(gdi::bitmap_edges_fade(b.handle, Rect(4, 0, 0, 0), gdi::DeviceContextHandle {}));
        const os::PixelBuffer buffer = os::bitmap_pixels_get(b.handle);
        // The ramp over a band of 4 matches 255 * x / 4, truncated: 63, 127 and 191 for x = 1 to
        // 3. The outermost column gets 1 where the formula gives 0, and columns past the band keep
        // 255.
        const uint32_t expected[] = { 1, 63, 127, 191, 255, 255 };
        for (int y = 0; y < 3; ++y)
            for (int x = 0; x < 6; ++x) {
                SCOPED_TRACE(testing::Message() << x << "," << y);
                EXPECT_EQ(buffer.pixels[y * 10 + x] >> 24, expected[x]);
                EXPECT_EQ(buffer.pixels[y * 10 + x] & 0xFFFFFF, 0x112233u);
            }
        // The bottom band, crossing the left band: the later band wins.
        ASSERT_TRUE(gdi::bitmap_edges_fade(b.handle, Rect(0, 0, 0, 2), gdi::DeviceContextHandle {}));
        EXPECT_EQ(buffer.pixels[2 * 10 + 0] >> 24, 1u);
        EXPECT_EQ(buffer.pixels[2 * 10 + 5] >> 24, 1u);
        // In a band of 2 rows, the row one step in from the edge gets 255 * 1 / 2 = 127. Row 0
        // lies outside the band and keeps its 255.
        EXPECT_EQ(buffer.pixels[1 * 10 + 5] >> 24, 127u);
        EXPECT_EQ(buffer.pixels[0 * 10 + 5] >> 24, 255u);
        EXPECT_FALSE(
            gdi::bitmap_edges_fade(os::BitmapHandle {}, Rect(1, 1, 1, 1), gdi::DeviceContextHandle {}));
    }

    // A 64 x 48 bottom-up 32-bit picture with a different colour in every pixel.
    struct Picture {
        Picture()
        {
            // Builds a 40-byte BITMAPINFOHEADER by hand: its own size at offset 0, width at 4,
            // height at 8, planes at 12 and bits per pixel at 14. The zeroed rest means, among
            // other things, no compression. A positive height marks the rows as bottom-up. Writing
            // single bytes for the size, planes and depth relies on little-endian order.
            std::memset(info, 0, sizeof info);
            info[0] = 40;
            const int32_t w = 64, h = 48;
            std::memcpy(info + 4, &w, 4);
            std::memcpy(info + 8, &h, 4);
            info[12] = 1;
            info[14] = 32;
            // Blue carries the column and green the row, so a misplaced tile shows up in the pixel
            // comparison. The largest values, 63 * 4 = 252 and 47 * 5 = 235, still fit their byte
            // and do not spill into the next channel.
            for (int y = 0; y < 48; ++y)
                for (int x = 0; x < 64; ++x)
                    pixels[size_t(y * 64 + x)] = uint32_t(x * 4) | uint32_t(y * 5) << 8 | 0x800000u;
        }
        uint8_t info[40];
        // Sized by its initializer, which runs before the constructor body that writes into it by
        // index.
        std::vector<uint32_t> pixels = std::vector<uint32_t>(64 * 48);
    };

    // Passed through the stretch code as an untyped context pointer and cast back in the
    // callbacks, so a test must hand over the address of a TileLog to those that use it.
    struct TileLog {
        std::vector<gdi_internal::StretchCall> drawn;
        int refused = 0;
    };

    // Refuses, for lack of memory, any stretch wider than 16 pixels.
    gdi_internal::StretchResult small_tiles_only(void* context, os::DeviceContextHandle dc,
        const gdi_internal::StretchCall& call, const void* bits, const void* info, uint32_t rop)
    {
        auto* log = static_cast<TileLog*>(context);
        if (call.width > 16) {
            ++log->refused;
            // OutOfMemory is the result that makes the caller split the picture and try again;
            // Failed ends the whole draw instead.
            return gdi_internal::StretchResult::OutOfMemory;
        }
        // Only accepted calls are logged, in drawing order, which the tests rely on when they pick
        // tiles by index.
        log->drawn.push_back(call);
        // Accepted tiles really are drawn, so the tiled surface can be compared with the direct
        // one.
        return gdi_internal::platform_stretch(nullptr, dc, call, bits, info, rop);
    }

    TEST(GdiWrappers, StretchOutOfMemoryIsDrawnInTiles)
    {
        Picture picture;
        // The two surfaces receive the same picture, one in a single stretch and one through the
        // refusing callback, and must end up identical.
        TestSurface direct(64, 48), tiled(64, 48);
        const Rect whole(0, 0, 63, 47);
        ASSERT_TRUE(gdi::dib_stretch_draw(
            direct.dc(), picture.pixels.data(), picture.info, whole, whole, os::SRCCOPY));

        TileLog log;
        ASSERT_TRUE(gdi_internal::dib_stretch_draw_using(small_tiles_only, &log, tiled.dc(),
            picture.pixels.data(), picture.info, whole, whole, os::SRCCOPY));
        EXPECT_EQ(log.refused, 2); // the whole picture, then the first tile of the 2 x 2 grid
        // The grid doubles after a refusal: one tile 64 wide, then 2 x 2 tiles 32 wide, then 4 x 4
        // tiles that pass the limit of 16. Those measure 64 / 4 = 16 by 48 / 4 = 12.
        ASSERT_EQ(log.drawn.size(), 16u);
        for (const auto& tile : log.drawn) {
            EXPECT_EQ(tile.width, 16);
            EXPECT_EQ(tile.height, 12);
        }
        // Destination rows go down while source rows come up from the bottom-up picture's far edge.
        EXPECT_EQ(log.drawn[0].y, 0);
        // For a bottom-up source the row is counted from the bottom: 48 - 0 - 12 = 36 for the top
        // tile and 48 - 36 - 12 = 0 for the last one.
        EXPECT_EQ(log.drawn[0].source_y, 36);
        EXPECT_EQ(log.drawn[15].y, 36);
        EXPECT_EQ(log.drawn[15].source_y, 0);
        for (int y = 0; y < 48; ++y)
            for (int x = 0; x < 64; ++x)
                ASSERT_EQ(tiled.at(x, y), direct.at(x, y)) << x << "," << y;
    }

    // Accepts tiles up to 20 wide and only records them. Nothing is painted, so the test that uses
    // it can judge sizes but not pixels.
    gdi_internal::StretchResult uneven(void* context, os::DeviceContextHandle,
        const gdi_internal::StretchCall& call, const void*, const void*, uint32_t)
    {
        auto* log = static_cast<TileLog*>(context);
        if (call.width > 20) {
            ++log->refused;
            return gdi_internal::StretchResult::OutOfMemory;
        }
        log->drawn.push_back(call);
        return gdi_internal::StretchResult::Drawn;
    }

    TEST(GdiWrappers, StretchTilesDifferByAtMostOnePixelAndAddUp)
    {
        Picture picture;
        TestSurface s(70, 70);
        TileLog log;
        // The inclusive rectangles make a 63 x 53 target and a 41 x 31 source. None of these
        // divides evenly by 4, so the tiles cannot all be the same size.
        ASSERT_TRUE(gdi_internal::dib_stretch_draw_using(uneven, &log, s.dc(), picture.pixels.data(),
            picture.info, Rect(0, 0, 62, 52), Rect(0, 0, 40, 30), os::SRCCOPY));
        ASSERT_EQ(log.drawn.size(), 16u);
        int width_sum = 0, height_sum = 0, min_w = 100, max_w = 0;
        // Tiles are logged row by row, so entries 0 to 3 form the top row, and entries 0, 4, 8 and
        // 12 form the left column. Summing widths along one and heights along the other reveals
        // gaps or overlaps.
        for (int i = 0; i < 4; ++i) {
            width_sum += log.drawn[size_t(i)].width;
            height_sum += log.drawn[size_t(i * 4)].height;
        }
        for (const auto& tile : log.drawn) {
            min_w = std::min(min_w, tile.width);
            max_w = std::max(max_w, tile.width);
        }
        EXPECT_EQ(width_sum, 63);
        EXPECT_EQ(height_sum, 53);
        // Four widths that add up to 63 and differ by at most one must be one 15 and three 16s. A
        // rounding scheme that left the whole remainder to one tile would break this.
        EXPECT_LE(max_w - min_w, 1);
    }

    // Never touches its context, which is why the test may pass a null pointer for it.
    gdi_internal::StretchResult always_fails(
        void*, os::DeviceContextHandle, const gdi_internal::StretchCall&, const void*, const void*, uint32_t)
    {
        return gdi_internal::StretchResult::Failed;
    }

    TEST(GdiWrappers, StretchFailsAtOnceForOtherErrorsAndBadInput)
    {
        Picture picture;
        TestSurface s(8, 8);
        EXPECT_FALSE(gdi_internal::dib_stretch_draw_using(always_fails, nullptr, s.dc(),
            picture.pixels.data(), picture.info, Rect(0, 0, 7, 7), Rect(0, 0, 7, 7), os::SRCCOPY));
        // The target runs from 5 to 4 and is therefore 0 pixels wide, which is refused.
        EXPECT_FALSE(gdi::dib_stretch_draw(
            s.dc(), picture.pixels.data(), picture.info, Rect(5, 0, 4, 7), Rect(0, 0, 7, 7), os::SRCCOPY));
        EXPECT_FALSE(gdi::dib_stretch_draw(gdi::DeviceContextHandle {}, picture.pixels.data(), picture.info,
            Rect(0, 0, 7, 7), Rect(0, 0, 7, 7), os::SRCCOPY));
    }

    TEST(GdiWrappers, TextOutDrawsAtMost8192Characters)
    {
        TestSurface s(50, 20);
        // In this mode text starts at the current position and moves it to the end of what was
        // drawn. That makes the drawn length measurable even though it runs far past the 50-pixel
        // surface.
        os::text_align_set(s.dc(), os::TA_UPDATECP);
        const int32_t width = gdi::char_width_get_single(s.dc(), u'a');
        ASSERT_GT(width, 0);
        const std::u16string text(10000, u'a');
        EXPECT_TRUE(gdi::text_out_wide(s.dc(), 0, 0, text.c_str(), 10000));
        os::Point position;
        // Hands back the old position and resets it to 0, 0 in the same call. The reset matters
        // for the next output, which would otherwise start where this one ended.
        os::move_to(s.dc(), 0, 0, &position);
        EXPECT_EQ(position.x, 8192 * width);

        const std::string narrow(10000, 'a');
        // With TEXT_TO_TERMINATOR the length comes from the terminating zero, and the limit of
        // 8192 still applies to it.
        EXPECT_TRUE(gdi::text_out(s.dc(), 0, 0, narrow.c_str(), gdi::TEXT_TO_TERMINATOR));
        os::move_to(s.dc(), 0, 0, &position);
        EXPECT_EQ(position.x, 8192 * width);

        // A length of 0 draws nothing and reports failure, and so does a negative length such as
        // -3.
        EXPECT_FALSE(gdi::text_out(s.dc(), 0, 0, "abc", 0));
        EXPECT_FALSE(gdi::text_out(s.dc(), 0, 0, "abc", -3));
        EXPECT_FALSE(gdi::text_out(gdi::DeviceContextHandle {}, 0, 0, "abc", 3));
    }

    TEST(GdiWrappers, MultiLineExtentIsTheWidestLineAndTheSumOfHeights)
    {
        TestSurface s(10, 10);
        // Measured as a single line, this is the yardstick for the checks below, so they do not
        // depend on the pixel sizes of the selected font.
        const Size one = gdi::text_extent_get(s.dc(), "abcd", gdi::TEXT_TO_TERMINATOR, false);
        const Size two = gdi::text_extent_get(s.dc(), "ab\r\nabcd", gdi::TEXT_TO_TERMINATOR, true);
        ASSERT_GT(one.height, 0);
        EXPECT_EQ(two.width, one.width);
        EXPECT_EQ(two.height, 2 * one.height);
        // A bare line feed breaks a line just like the pair above. The wider line now comes first,
        // so a result taken from the last line would be caught.
        const Size lf = gdi::text_extent_get_wide(s.dc(), u"abcd\nab", gdi::TEXT_TO_TERMINATOR, true);
        EXPECT_EQ(lf.width, one.width);
        EXPECT_EQ(lf.height, 2 * one.height);
        // The count of 2 stops before the line break, so only "ab" is measured and the height
        // stays that of one line.
        const Size single = gdi::text_extent_get(s.dc(), "ab\r\nabcd", 2, true);
        EXPECT_LT(single.width, one.width);
        EXPECT_EQ(single.height, one.height);
        EXPECT_EQ(gdi::text_extent_get(gdi::DeviceContextHandle {}, "ab", 2, false).width, 0);
    }

    TEST(GdiWrappers, CharacterWidthsTakeSurrogatePairsAsOne)
    {
        TestSurface s(10, 10);
        EXPECT_GT(gdi::char_width_get(s.dc(), u'M', 0), 0);
        // The second unit only counts when the two form a surrogate pair. An x after M does not,
        // so the width is that of M alone.
        EXPECT_EQ(gdi::char_width_get(s.dc(), u'M', u'x'), gdi::char_width_get_single(s.dc(), u'M'));
        EXPECT_EQ(gdi::char_width_get(gdi::DeviceContextHandle {}, u'M', 0), 0);
    }

    TEST(GdiWrappers, ClipBox)
    {
        TestSurface s(30, 20);
        Rect box;
        EXPECT_TRUE(gdi::clip_box_get(s.dc(), box));
        EXPECT_EQ(box, Rect(0, 0, 29, 19));
        // Equal left and right edges make an empty rectangle, and the intersection leaves nothing
        // to draw on.
        os::clip_rect_intersect(s.dc(), 5, 5, 5, 5);
        EXPECT_FALSE(gdi::clip_box_get(s.dc(), box));
        // After a failure the box spans the whole int32 range and is not empty, so a caller has to
        // look at the return value to tell that nothing is visible.
        EXPECT_EQ(box, Rect(INT32_MIN, INT32_MIN, INT32_MAX, INT32_MAX));
        EXPECT_FALSE(gdi::clip_box_get(gdi::DeviceContextHandle {}, box));
    }

    TEST(GdiWrappers, ClipRegionsAndRegionAlgebra)
    {
        TestSurface s(30, 20);
        EXPECT_TRUE(os::is_null(gdi::clip_region_get(s.dc())));
        const gdi::RegionHandle a = gdi::region_rect_create(0, 0, 10, 10);
        // Region coordinates exclude the right and bottom edges, even when they arrive in a Rect:
        // this covers columns 5 to 9, with no 1 added as in fill_rect_color. The comparison with
        // the shifted region further down depends on it.
        const gdi::RegionHandle b = gdi::region_rect_create_indirect(Rect(5, 0, 10, 10));
        // The region that receives a result must already exist, so an empty one is made to be
        // overwritten.
        const gdi::RegionHandle out = gdi::region_rect_create(0, 0, 0, 0);
        EXPECT_TRUE(gdi::region_subtract(out, a, b));
        const gdi::RegionHandle left = gdi::region_rect_create(0, 0, 5, 10);
        EXPECT_TRUE(gdi::region_equal(out, left));
        EXPECT_FALSE(gdi::region_subtract(out, a, gdi::RegionHandle {}));
        // The region is moved in place, from columns 0 to 4 to columns 5 to 9, where it equals b.
        EXPECT_TRUE(gdi::region_offset(left, Point { 5, 0 }));
        EXPECT_TRUE(gdi::region_equal(left, b));
        EXPECT_TRUE(gdi::region_offset(left, Point { 0, 0 }));
        EXPECT_FALSE(gdi::region_offset(gdi::RegionHandle {}, Point { 1, 1 }));

        EXPECT_TRUE(gdi::clip_region_select(s.dc(), a));
        // The handle returned here is separate from a and belongs to the caller, who deletes it
        // along with the others at the end.
        const gdi::RegionHandle clip = gdi::clip_region_get(s.dc());
        EXPECT_TRUE(gdi::region_equal(clip, a));
        EXPECT_TRUE(gdi::clip_region_intersect(s.dc(), b));
        EXPECT_FALSE(gdi::clip_region_intersect(s.dc(), gdi::RegionHandle {}));
        // Filling the whole surface makes the clip visible: only the overlap of a and b, columns 5
        // to 9 and rows 0 to 9, turns red.
        EXPECT_TRUE(gdi::fill_rect_color(s.dc(), Rect(0, 0, 29, 19), Color(RED)));
        EXPECT_EQ(s.bounds(RED), (os::Rect { 5, 0, 10, 10 }));
        // Selecting a null region removes the clip, so asking for it afterwards gives a null
        // handle again.
        EXPECT_TRUE(gdi::clip_region_select(s.dc(), gdi::RegionHandle {}));
        EXPECT_TRUE(os::is_null(gdi::clip_region_get(s.dc())));

        const gdi::RegionHandle ellipse = gdi::region_ellipse_create(Rect(0, 0, 11, 11));
        // The ellipse ends one pixel short of the rectangle's 11 on the right and at the bottom.
        EXPECT_EQ(os::region_get(ellipse)->bounds_get(), (os::Rect { 0, 0, 10, 10 }));
        const gdi::RegionHandle round = gdi::region_round_rect_create(Rect(0, 0, 11, 11), Size { 4, 4 });
        EXPECT_FALSE(os::region_get(round)->contains(os::Point { 0, 0 }));
        for (auto r : { a, b, out, left, clip, ellipse, round })
            gdi::gdi_delete(os::object_of(r));
    }

    TEST(GdiWrappers, FrameRegion)
    {
        TestSurface s(12, 12);
        const gdi::RegionHandle r = gdi::region_rect_create(2, 2, 10, 10);
        const gdi::BrushHandle brush = gdi::solid_brush_create(Color(RED));
        EXPECT_TRUE(gdi::frame_region(s.dc(), r, brush, Size { 1, 1 }));
        // An outline one pixel thick around 8 x 8 pixels has 4 * 8 - 4 = 28 of them, since each
        // corner belongs to two sides.
        EXPECT_EQ(s.count(RED), 28); // the outline of 8 x 8 pixels
        EXPECT_EQ(s.at(5, 5), WHITE);
        EXPECT_FALSE(gdi::frame_region(s.dc(), gdi::RegionHandle {}, brush, Size { 1, 1 }));
        gdi::gdi_delete(os::object_of(r));
        gdi::gdi_delete(os::object_of(brush));
    }

    TEST(GdiWrappers, ModesAndBackground)
    {
        TestSurface s(4, 4);
        EXPECT_FALSE(gdi::bk_transparent_get(s.dc()));
        // The setter returns the previous state, not success: false here because the background
        // was opaque, then true on the way back. Without a context it returns true.
        EXPECT_FALSE(gdi::bk_transparent_set(s.dc(), true));
        EXPECT_TRUE(gdi::bk_transparent_get(s.dc()));
        EXPECT_TRUE(gdi::bk_transparent_set(s.dc(), false));
        EXPECT_TRUE(gdi::bk_transparent_set(gdi::DeviceContextHandle {}, false));
        EXPECT_EQ(gdi::map_mode_get(gdi::DeviceContextHandle {}), os::MM_TEXT);
        gdi::map_mode_set(s.dc(), os::MM_ANISOTROPIC);
        EXPECT_EQ(gdi::map_mode_get(s.dc()), os::MM_ANISOTROPIC);
        gdi::stretch_mode_set(s.dc(), true);
        EXPECT_EQ(os::stretch_mode_get(s.dc()), os::COLORONCOLOR);
        gdi::stretch_mode_set(s.dc(), false);
        EXPECT_EQ(os::stretch_mode_get(s.dc()), os::HALFTONE);
        // Both start at 0, so the 1.0 found afterwards must have been written by the call, even
        // though there is no window.
        double x = 0, y = 0;
        gdi::extent_ratio_get(gdi::WindowHandle {}, x, y);
        EXPECT_EQ(x, 1.0);
        EXPECT_EQ(y, 1.0);
    }

    TEST(GdiWrappers, DeviceCapabilitiesWithAndWithoutAContext)
    {
        // Without a context the sizes and the offset are 0, but the depth, page size and
        // resolution are 1, so code that divides by them still works.
        const gdi::DeviceContextHandle none {};
        EXPECT_EQ(gdi::bits_per_pixel_get(none), 1);
        EXPECT_EQ(gdi::dc_width_get(none), 0);
        EXPECT_EQ(gdi::dc_height_get(none), 0);
        EXPECT_EQ(gdi::physical_offset_x_get(none), 0);
        EXPECT_EQ(gdi::page_width_get(none), 1);
        EXPECT_EQ(gdi::page_height_get(none), 1);
        EXPECT_EQ(gdi::dpi_x_get(none), 1);
        EXPECT_EQ(gdi::dpi_get(none).height, 1);
        TestSurface s(30, 20);
        EXPECT_EQ(gdi::bits_per_pixel_get(s.dc()), 32);
        EXPECT_EQ(gdi::dc_width_get(s.dc()), 30);
        EXPECT_EQ(gdi::page_width_get(s.dc()), 30); // no physical page: the resolution
        EXPECT_EQ(gdi::page_height_get(s.dc()), 20);
        EXPECT_EQ(gdi::dpi_y_get(s.dc()), os::screen_dpi_get());
    }

    TEST(GdiWrappers, ScreenContextsAndTheirRelease)
    {
        const gdi::DeviceContextHandle screen = gdi::dc_get(gdi::WindowHandle {});
        ASSERT_FALSE(os::is_null(screen));
        // Relies on the screen of the test platform being 1920 pixels wide.
        EXPECT_EQ(gdi::dc_width_get(screen), 1920);
        EXPECT_TRUE(gdi::dc_release(gdi::WindowHandle {}, screen));
        // Cleared first, so that the code read below can only come from the failed release.
        last_error_set(0);
        EXPECT_FALSE(gdi::dc_release(gdi::WindowHandle {}, gdi::DeviceContextHandle {}));
        EXPECT_EQ(last_error_get(), ERROR_INVALID_PARAMETER);
    }

    TEST(GdiWrappers, BlitsNeedBothContexts)
    {
        TestSurface source(4, 4, RED), target(4, 4);
        EXPECT_TRUE(gdi::bit_blt(
            target.dc(), Point { 1, 1 }, Size { 2, 2 }, source.dc(), Point { 0, 0 }, os::SRCCOPY));
        EXPECT_EQ(target.count(RED), 4);
        EXPECT_FALSE(gdi::bit_blt(target.dc(), Point { 1, 1 }, Size { 2, 2 }, gdi::DeviceContextHandle {},
            Point { 0, 0 }, os::SRCCOPY));
        EXPECT_TRUE(gdi::pat_blt(target.dc(), Rect(0, 0, 3, 3), os::BLACKNESS));
        EXPECT_EQ(target.count(0), 16);
        // Right edge 2 lies before left edge 3, so the width is 0 and the call is refused.
        EXPECT_FALSE(gdi::pat_blt(target.dc(), Rect(3, 0, 2, 3), os::WHITENESS));
    }

} // namespace

} // namespace gdi_wrappers_test
