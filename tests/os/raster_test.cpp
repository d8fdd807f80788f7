#include "framework/os/drawing/gdi.h"
#include "tests/os/gdi_test_support.h"

#include <gtest/gtest.h>
#include <vector>

namespace raster_test {

using namespace os;
using os::test::TestSurface;

namespace {

    ObjectHandle brush_select(DeviceContextHandle dc, BrushHandle b)
    {
        return object_select(dc, object_of(b));
    }

} // namespace

TEST(Raster, EveryTernaryCodeFollowsItsTruthTable)
{
    // With pattern 0xF0, source 0xCC and destination 0xAA in every channel, the result of a code is
    // the code itself.
    for (int code = 0; code < 256; ++code) {
        SCOPED_TRACE(code);
        TestSurface dst(1, 1, 0xAAAAAA);
        TestSurface src(1, 1, 0xCCCCCC);
        BrushHandle pattern = brush_solid_create(0xF0F0F0);
        brush_select(dst.dc(), pattern);
        ASSERT_TRUE(bit_blt(dst.dc(), 0, 0, 1, 1, src.dc(), 0, 0, std::uint32_t(code) << 16));
        EXPECT_EQ(dst.at(0, 0), Color(code * 0x010101));
        object_delete(object_of(pattern));
    }
}

TEST(Raster, NamedCodesOnPatternAndDestination)
{
    struct Row {
        std::uint32_t rop;
        Color expected;
    } const rows[] = {
        { PATCOPY, 0xF0F0F0 },
        { PATINVERT, 0x5A5A5A },
        { DSTINVERT, 0x555555 },
        { BLACKNESS, 0 },
        { WHITENESS, 0xFFFFFF },
    };
    for (const Row& row : rows) {
        SCOPED_TRACE(row.rop);
        TestSurface dst(2, 2, 0xAAAAAA);
        BrushHandle pattern = brush_solid_create(0xF0F0F0);
        brush_select(dst.dc(), pattern);
        ASSERT_TRUE(pat_blt(dst.dc(), 0, 0, 2, 2, row.rop));
        EXPECT_EQ(dst.count(row.expected), 4);
        object_delete(object_of(pattern));
    }
}

TEST(Raster, FillCoversTheRectangleAndNothingMore)
{
    TestSurface s(12, 12);
    BrushHandle red = brush_solid_create(0x0000FF);
    ASSERT_TRUE(fill_rect(s.dc(), { 2, 3, 7, 9 }, red));
    EXPECT_EQ(s.bounds(0x0000FF), (Rect { 2, 3, 7, 9 }));
    EXPECT_EQ(s.count(0x0000FF), 5 * 6);
    EXPECT_FALSE(fill_rect(s.dc(), { 5, 5, 4, 9 }, red)); // inverted: nothing
    object_delete(object_of(red));
}

TEST(Raster, ClipRectUnderTwipsKeepsOneDevicePixel)
{
    // Twips at 96 pixels per inch: 15 logical units to the pixel.
    TestSurface s(40, 40);
    map_mode_set(s.dc(), MM_ANISOTROPIC);
    window_extent_set(s.dc(), { 1440, 1440 });
    viewport_extent_set(s.dc(), { 96, 96 });
    ASSERT_EQ(clip_rect_intersect(s.dc(), 150, 150, 165, 165), SIMPLEREGION);
    BrushHandle blue = brush_solid_create(0xFF0000);
    fill_rect(s.dc(), { 0, 0, 600, 600 }, blue);
    EXPECT_EQ(s.bounds(0xFF0000), (Rect { 10, 10, 11, 11 }));
    // The clip box comes back in logical units.
    Rect box;
    EXPECT_EQ(clip_box_get(s.dc(), box), SIMPLEREGION);
    EXPECT_EQ(box, (Rect { 150, 150, 165, 165 }));
    object_delete(object_of(blue));
}

TEST(Raster, RegionClipAndAlgebraUnderScaledMapping)
{
    // Logical units are half pixels; the clip is a device region less an excluded logical square.
    TestSurface s(20, 20);
    map_mode_set(s.dc(), MM_ANISOTROPIC);
    window_extent_set(s.dc(), { 2, 2 });
    viewport_extent_set(s.dc(), { 1, 1 });
    Region clip(Rect { 0, 0, 10, 10 });
    clip_select(s.dc(), &clip);
    EXPECT_EQ(clip_rect_exclude(s.dc(), 4, 4, 8, 8), COMPLEXREGION); // device (2,2)-(4,4)
    BrushHandle green = brush_solid_create(0x00FF00);
    fill_rect(s.dc(), { 0, 0, 40, 40 }, green);
    EXPECT_EQ(s.count(0x00FF00), 100 - 4);
    EXPECT_EQ(s.at(2, 2), 0xFFFFFFu);
    EXPECT_EQ(s.at(9, 9), 0x00FF00u);
    EXPECT_EQ(s.at(10, 9), 0xFFFFFFu);
    object_delete(object_of(green));
}

TEST(Raster, HatchesAlignToTheBrushOrigin)
{
    struct Row {
        int hatch;
        Point origin;
        Point on;
        Point off;
    } const rows[] = {
        { HS_HORIZONTAL, { 0, 0 }, { 3, 7 }, { 3, 6 } },
        { HS_HORIZONTAL, { 0, 3 }, { 3, 2 }, { 3, 7 } },
        { HS_VERTICAL, { 0, 0 }, { 7, 1 }, { 6, 1 } },
        { HS_VERTICAL, { 2, 0 }, { 1, 1 }, { 7, 1 } },
        { HS_FDIAGONAL, { 0, 0 }, { 5, 5 }, { 5, 4 } },
        { HS_BDIAGONAL, { 0, 0 }, { 2, 5 }, { 5, 5 } },
        { HS_CROSS, { 0, 0 }, { 7, 3 }, { 3, 3 } },
        { HS_DIAGCROSS, { 0, 0 }, { 6, 1 }, { 6, 2 } },
    };
    for (const Row& row : rows) {
        SCOPED_TRACE(row.hatch);
        TestSurface s(16, 16, 0xFFFFFF);
        bk_mode_set(s.dc(), TRANSPARENT);
        brush_origin_set(s.dc(), row.origin);
        BrushHandle h = brush_hatch_create(row.hatch, 0x000000);
        fill_rect(s.dc(), { 0, 0, 16, 16 }, h);
        EXPECT_EQ(s.at(row.on.x, row.on.y), 0u);
        EXPECT_EQ(s.at(row.on.x + 8, row.on.y + 8), 0u); // the pattern repeats every 8 pixels
        EXPECT_EQ(s.at(row.off.x, row.off.y), 0xFFFFFFu);
        object_delete(object_of(h));
    }
}

TEST(Raster, HatchBackgroundFollowsTheBackgroundMode)
{
    TestSurface s(8, 8, 0x00FF00);
    bk_color_set(s.dc(), 0x0000FF);
    BrushHandle h = brush_hatch_create(HS_HORIZONTAL, 0);
    fill_rect(s.dc(), { 0, 0, 8, 8 }, h);
    EXPECT_EQ(s.count(0x0000FF), 56); // opaque: the background colour between the lines
    bk_mode_set(s.dc(), TRANSPARENT);
    BrushHandle white = brush_solid_create(0xFFFFFF);
    fill_rect(s.dc(), { 0, 0, 8, 8 }, white);
    fill_rect(s.dc(), { 0, 0, 8, 8 }, h);
    EXPECT_EQ(s.count(0xFFFFFF), 56);
    object_delete(object_of(h));
    object_delete(object_of(white));
}

TEST(Raster, PatternBrushTilesFromTheBrushOrigin)
{
    // A 2 x 2 pattern, 24 bits, bottom-up: top row red, blue; bottom row green, white.
    std::vector<std::uint8_t> dib(40 + 2 * 8, 0);
    dib[0] = 40;
    dib[4] = 2;
    dib[8] = 2;
    dib[12] = 1;
    dib[14] = 24;
    std::uint8_t* px = dib.data() + 40;
    std::uint8_t const bottom[] = { 0, 255, 0, 255, 255, 255 };
    std::uint8_t const top[] = { 0, 0, 255, 255, 0, 0 };
    std::copy(bottom, bottom + 6, px);
    std::copy(top, top + 6, px + 8);
    BrushHandle b = brush_pattern_create(dib.data(), dib.size());
    ASSERT_NE(handle_value(b), 0u);
    TestSurface s(4, 4);
    fill_rect(s.dc(), { 0, 0, 4, 4 }, b);
    EXPECT_EQ(s.at(0, 0), 0x0000FFu);
    EXPECT_EQ(s.at(1, 0), 0xFF0000u);
    EXPECT_EQ(s.at(0, 1), 0x00FF00u);
    EXPECT_EQ(s.at(3, 3), 0xFFFFFFu);
    brush_origin_set(s.dc(), { 1, 0 });
    fill_rect(s.dc(), { 0, 0, 4, 4 }, b);
    EXPECT_EQ(s.at(1, 0), 0x0000FFu);
    EXPECT_EQ(s.at(0, 0), 0xFF0000u);
    object_delete(object_of(b));
}

TEST(Raster, GradientEndsLieOnTheVertices)
{
    TestSurface s(10, 4);
    TriVertex v[2];
    v[0] = { 0, 0, 0x0000, 0x0000, 0xFF00, 0 };
    v[1] = { 10, 4, 0xFF00, 0x0000, 0x0000, 0 };
    GradientRect r { 0, 1 };
    ASSERT_TRUE(gradient_fill(s.dc(), v, 2, &r, 1, GRADIENT_FILL_RECT_H));
    EXPECT_EQ(s.at(0, 0), 0xFF0000u); // blue at the first vertex
    EXPECT_EQ(s.at(9, 3), color_rgb(229, 0, 25)); // nine tenths of the way
    EXPECT_EQ(s.at(5, 2), color_rgb(127, 0, 127));
    ASSERT_TRUE(gradient_fill(s.dc(), v, 2, &r, 1, GRADIENT_FILL_RECT_V));
    EXPECT_EQ(s.at(9, 0), 0xFF0000u);
    EXPECT_EQ(s.at(0, 3), color_rgb(191, 0, 63)); // three quarters of the way
    GradientRect bad { 0, 5 };
    EXPECT_FALSE(gradient_fill(s.dc(), v, 2, &bad, 1, GRADIENT_FILL_RECT_H));
}

TEST(Raster, GradientTriangleCornersTakeTheirColours)
{
    TestSurface s(20, 20);
    TriVertex v[3];
    v[0] = { 0, 0, 0xFF00, 0, 0, 0 };
    v[1] = { 19, 0, 0, 0xFF00, 0, 0 };
    v[2] = { 0, 19, 0, 0, 0xFF00, 0 };
    GradientTriangle t { 0, 1, 2 };
    ASSERT_TRUE(gradient_fill(s.dc(), v, 3, &t, 1, GRADIENT_FILL_TRIANGLE));
    EXPECT_EQ(s.at(0, 0), color_rgb(255, 0, 0));
    EXPECT_EQ(s.at(19, 19), 0xFFFFFFu); // outside the triangle
}

TEST(Raster, StretchModes)
{
    TestSurface src(2, 2);
    src.raw_set(0, 0, 0x000000);
    src.raw_set(1, 0, 0x00FFFFFF);
    src.raw_set(0, 1, 0x00FF0000);
    src.raw_set(1, 1, 0x000000FF);
    // Halftone: 2 x 2 into 1 x 1 averages the four pixels.
    TestSurface one(1, 1);
    stretch_mode_set(one.dc(), HALFTONE);
    ASSERT_TRUE(stretch_blt(one.dc(), 0, 0, 1, 1, src.dc(), 0, 0, 2, 2, SRCCOPY));
    EXPECT_EQ(one.raw(0, 0) & 0xFFFFFF, 0x00804080u);
    // Colour on colour: 2 x 2 into 4 x 4 repeats each pixel twice.
    TestSurface big(4, 4);
    stretch_mode_set(big.dc(), COLORONCOLOR);
    ASSERT_TRUE(stretch_blt(big.dc(), 0, 0, 4, 4, src.dc(), 0, 0, 2, 2, SRCCOPY));
    EXPECT_EQ(big.raw(1, 1) & 0xFFFFFF, 0u);
    EXPECT_EQ(big.raw(2, 1) & 0xFFFFFF, 0xFFFFFFu);
    EXPECT_EQ(big.raw(3, 3) & 0xFFFFFF, 0x0000FFu);
    // A negative destination width mirrors: columns 4 - 4 .. 4 - 1 in reverse order.
    ASSERT_TRUE(stretch_blt(big.dc(), 4, 0, -4, 4, src.dc(), 0, 0, 2, 2, SRCCOPY));
    EXPECT_EQ(big.raw(3, 0) & 0xFFFFFF, 0u);
    EXPECT_EQ(big.raw(0, 0) & 0xFFFFFF, 0xFFFFFFu);
}

// Colour on colour shrinking takes, for each result pixel, the source pixel at the middle of its span:
// by whole factors (even and odd, from a source offset, with the destination's left column cut away by the
// surface's edge) and by a factor that is not whole.
TEST(Raster, NearestShrinkTakesThePixelAtTheMiddleOfEachSpan)
{
    struct Case {
        int sx, sw, tw, dx;
    };
    const Case cases[] = { { 0, 24, 12, 0 }, { 0, 24, 8, 0 }, { 0, 24, 6, 0 }, { 3, 12, 4, 0 },
        { 0, 24, 5, 0 }, { 1, 21, 7, -1 }, { 0, 24, 6, -2 } };
    TestSurface src(24, 6);
    for (int y = 0; y < 6; ++y)
        for (int x = 0; x < 24; ++x)
            src.raw_set(x, y, std::uint32_t(0x10000 * y + x + 1));
    for (const Case& c : cases) {
        SCOPED_TRACE(testing::Message() << c.sx << " " << c.sw << " " << c.tw << " " << c.dx);
        TestSurface dst(c.tw, 3, 0x777777);
        stretch_mode_set(dst.dc(), COLORONCOLOR);
        ASSERT_TRUE(stretch_blt(dst.dc(), c.dx, 0, c.tw, 3, src.dc(), c.sx, 0, c.sw, 6, SRCCOPY));
        for (int y = 0; y < 3; ++y)
            for (int x = 0; x < c.tw + c.dx; ++x) {
                const int i = x - c.dx;
                const int source_x = c.sx + (2 * i + 1) * c.sw / (2 * c.tw);
                const int source_y = (2 * y + 1) * 6 / (2 * 3);
                EXPECT_EQ(dst.raw(x, y) & 0xFFFFFF, src.raw(source_x, source_y) & 0xFFFFFF) << x << "," << y;
            }
    }
}

// Area averaging with uneven windows, shrinking (two or three source pixels per result pixel, partly
// covered ones weighted by their share) and enlarging (neighbours blended linearly), and with even ones
// (4 x 3 source pixels to each result pixel, the rows' weights 85, 85 and 86): the exact results.
TEST(Raster, HalftoneStretchWeightsPartlyCoveredPixels)
{
    struct Case {
        int sw, sh, tw, th;
        std::vector<std::uint32_t> expected;
    };
    const Case cases[] = {
        { 7, 5, 3, 2, { 0x5D6E7B, 0x938B7D, 0x717D7F, 0x689662, 0x9E8781, 0x7C79A1 } },
        { 3, 1, 7, 1, { 0x000000, 0x08111A, 0x1F4565, 0x3779B1, 0x4FAD8F, 0x66E16D, 0x6EF362 } },
        { 12, 6, 3, 2, { 0x6D8080, 0x757C6F, 0x938D88, 0x64878F, 0x82847D, 0x8B806C } },
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(testing::Message() << c.sw << "x" << c.sh << " to " << c.tw << "x" << c.th);
        TestSurface src(c.sw, c.sh);
        for (int i = 0; i < c.sw * c.sh; ++i)
            src.raw_set(i % c.sw, i / c.sw, std::uint32_t(i * 2654435761u) & 0x00FFFFFF);
        TestSurface dst(c.tw, c.th);
        stretch_mode_set(dst.dc(), HALFTONE);
        ASSERT_TRUE(stretch_blt(dst.dc(), 0, 0, c.tw, c.th, src.dc(), 0, 0, c.sw, c.sh, SRCCOPY));
        for (int i = 0; i < c.tw * c.th; ++i)
            EXPECT_EQ(dst.raw(i % c.tw, i / c.tw) & 0xFFFFFF, c.expected[std::size_t(i)]) << i;
    }
}

TEST(Raster, AlphaBlendOfPremultipliedPixels)
{
    TestSurface dst(2, 1, 0xFFFFFF);
    TestSurface src(2, 1);
    src.raw_set(0, 0, 0x80404040); // half-transparent dark grey, premultiplied
    src.raw_set(1, 0, 0x00000000); // fully transparent
    BlendFunction f { AC_SRC_OVER, 0, 255, AC_SRC_ALPHA };
    ASSERT_TRUE(alpha_blend(dst.dc(), 0, 0, 2, 1, src.dc(), 0, 0, 2, 1, f));
    EXPECT_EQ(dst.at(0, 0), 0xBFBFBFu);
    EXPECT_EQ(dst.at(1, 0), 0xFFFFFFu);
}

TEST(Raster, MonochromeConversionsUseTextAndBackgroundColours)
{
    BitmapHandle mono = bitmap_create(2, 1, 1);
    DeviceContextHandle mdc = dc_create_compatible(DeviceContextHandle {});
    object_select(mdc, object_of(mono));
    // Colour to monochrome: the source background colour becomes white, the rest black.
    TestSurface colour(2, 1, 0x00FF00);
    colour.raw_set(1, 0, 0x000000FF);
    bk_color_set(colour.dc(), 0x00FF00);
    ASSERT_TRUE(bit_blt(mdc, 0, 0, 2, 1, colour.dc(), 0, 0, SRCCOPY));
    // Monochrome to colour: white becomes the background colour, black the text colour.
    TestSurface out(2, 1);
    text_color_set(out.dc(), 0x0000FF);
    bk_color_set(out.dc(), 0xFF0000);
    ASSERT_TRUE(bit_blt(out.dc(), 0, 0, 2, 1, mdc, 0, 0, SRCCOPY));
    EXPECT_EQ(out.at(0, 0), 0xFF0000u);
    EXPECT_EQ(out.at(1, 0), 0x0000FFu);
    dc_delete(mdc);
    object_delete(object_of(mono));
}

TEST(Raster, OverlappingBlitOnOneSurfaceScrolls)
{
    TestSurface s(1, 4);
    for (int y = 0; y < 4; ++y)
        s.raw_set(0, y, std::uint32_t(y + 1));
    ASSERT_TRUE(bit_blt(s.dc(), 0, 1, 1, 3, s.dc(), 0, 0, SRCCOPY));
    EXPECT_EQ(s.raw(0, 1), 1u);
    EXPECT_EQ(s.raw(0, 2), 2u);
    EXPECT_EQ(s.raw(0, 3), 3u);
    ASSERT_TRUE(bit_blt(s.dc(), 0, 0, 1, 3, s.dc(), 0, 1, SRCCOPY));
    EXPECT_EQ(s.raw(0, 0), 1u);
    EXPECT_EQ(s.raw(0, 2), 3u);
}

TEST(Raster, HugeStretchComputesOnlyTheVisiblePart)
{
    TestSurface src(2, 2, 0x0000FF);
    for (int mode : { COLORONCOLOR, HALFTONE }) {
        SCOPED_TRACE(mode);
        TestSurface dst(4, 4);
        stretch_mode_set(dst.dc(), mode);
        ASSERT_TRUE(stretch_blt(dst.dc(), 0, 0, 100000000, 100000000, src.dc(), 0, 0, 2, 2, SRCCOPY));
        EXPECT_EQ(dst.count(0x0000FF), 16);
        // Mirrored, the visible corner is still the source's first pixel column.
        ASSERT_TRUE(stretch_blt(dst.dc(), 4, 0, -100000000, 4, src.dc(), 0, 0, 2, 2, NOTSRCCOPY));
        EXPECT_EQ(dst.count(0xFFFF00), 16);
    }
}

TEST(Raster, FrameOfARegionIsItsInnerBand)
{
    TestSurface s(16, 16);
    BrushHandle black = brush_solid_create(0);
    // A square with a 2 x 2 hole; the frame is two pixels wide and one high, inside the outline and
    // around the hole.
    Region r(Rect { 1, 1, 15, 15 });
    r.subtract({ 7, 7, 9, 9 });
    ASSERT_TRUE(region_frame(s.dc(), r, black, 2, 1));
    struct Row {
        Point p;
        bool inked;
    } const rows[] = {
        { { 1, 4 }, true }, { { 2, 4 }, true }, { { 3, 4 }, false }, // left band
        { { 4, 1 }, true }, { { 4, 2 }, false }, // top band
        { { 5, 7 }, true }, { { 6, 7 }, true }, { { 4, 7 }, false }, // beside the hole
        { { 7, 6 }, true }, { { 7, 5 }, false }, // above the hole
        { { 7, 7 }, false }, // the hole itself
    };
    for (const Row& row : rows) {
        SCOPED_TRACE(testing::Message() << row.p.x << "," << row.p.y);
        EXPECT_EQ(s.at(row.p.x, row.p.y), row.inked ? 0u : 0xFFFFFFu);
    }
    object_delete(object_of(black));
}

} // namespace raster_test
