/*
 * Checks the handle-based drawing objects by making, selecting, reading back and deleting pens,
 * brushes, bitmaps and device contexts. A refused creation shows up as a handle value of 0, and
 * calls on a deleted brush report failure. Where an effect is visible only in pixels, the test
 * draws through the context of a small TestSurface and reads its bitmap. A context carries its
 * selection, saved states and mapping from one call to the next, so the order of calls matters.
 */
#include "framework/os/drawing/gdi.h"
#include "tests/os/gdi_test_support.h"

#include <gtest/gtest.h>

namespace gdi_objects_test {

using namespace os;
using os::test::TestSurface;

TEST(GdiObjects, PensByStyleAndWidth)
{
    // kept_width and geometric are compared only for pens that are made; a row with made false
    // ends at the zero handle.
    struct Row {
        int style;
        int width;
        bool made;
        int kept_width;
        bool geometric;
    } const rows[] = {
        { PS_SOLID, 5, true, 5, true },
        { PS_DASH, 1, true, 1, false },
        { PS_DASH, 3, true, 3, true },
        { PS_NULL, 0, true, 0, false },
        { PS_USERSTYLE, 1, false, 0, false }, // needs its runs
        { 9, 1, false, 0, false },
    };
    for (const Row& row : rows) {
        SCOPED_TRACE(testing::Message() << row.style << "/" << row.width);
        PenHandle p = pen_create(row.style, row.width, 0x123456);
        ASSERT_EQ(handle_value(p) != 0, row.made);
        if (!row.made)
            continue;
        LogPen lp;
        ASSERT_TRUE(pen_get(p, lp));
        EXPECT_EQ(lp.width, row.kept_width);
        // Width decides the type of a dashed pen: at 1 it is not geometric, at 3 it is.
        EXPECT_EQ((lp.style & PS_TYPE_MASK) == PS_GEOMETRIC, row.geometric);
        EXPECT_EQ(lp.color, 0x123456u);
        object_delete(object_of(p));
    }
    EXPECT_EQ(handle_value(pen_create(PS_SOLID, 1, 0x1000000)), 0u); // no colour, no pen
}

TEST(GdiObjects, UserStylePens)
{
    const LogBrush ink { BS_SOLID, 0, 0 };
    // Runs alternate between drawn and blank lengths. A single zero among them is accepted, but
    // the array of four zeros below is refused.
    std::uint32_t const runs[4] = { 2, 4, 2, 0 };
    PenHandle p = pen_create_ext(PS_GEOMETRIC | PS_ENDCAP_FLAT | PS_USERSTYLE, 3, ink, runs, 4);
    EXPECT_NE(handle_value(p), 0u);
    std::uint32_t const zero[4] = { 0, 0, 0, 0 };
    EXPECT_EQ(handle_value(pen_create_ext(PS_GEOMETRIC | PS_USERSTYLE, 3, ink, zero, 4)), 0u);
    EXPECT_EQ(handle_value(pen_create_ext(PS_COSMETIC | PS_SOLID, 3, ink, nullptr, 0)),
        0u); // cosmetic: width 1 only
    // A cosmetic user-style pen draws its runs in pixels.
    PenHandle dotted = pen_create_ext(PS_COSMETIC | PS_USERSTYLE, 1, ink, runs, 2);
    TestSurface s(12, 1);
    // Transparent mode leaves the gaps unpainted, so the white read at x = 2 is the surface's own
    // fill.
    bk_mode_set(s.dc(), TRANSPARENT);
    object_select(s.dc(), object_of(dotted));
    move_to(s.dc(), 0, 0);
    line_to(s.dc(), 12, 0);
    // Runs 2 and 4 repeat every 6 pixels: 0 and 1 are black, 2 to 5 stay blank, and 6 starts the
    // next dash.
    EXPECT_EQ(s.at(1, 0), 0u);
    EXPECT_EQ(s.at(2, 0), 0xFFFFFFu);
    EXPECT_EQ(s.at(6, 0), 0u);
    object_delete(object_of(p));
    object_delete(object_of(dotted));
}

TEST(GdiObjects, DeletedHandlesAreNotFound)
{
    BrushHandle b = brush_solid_create(0xFF);
    EXPECT_EQ(object_kind_get(object_of(b)), OBJ_BRUSH);
    EXPECT_TRUE(object_delete(object_of(b)));
    EXPECT_EQ(object_kind_get(object_of(b)), 0);
    EXPECT_FALSE(object_delete(object_of(b)));
    LogBrush lb;
    EXPECT_FALSE(brush_get(b, lb));
    TestSurface s(2, 2);
    EXPECT_FALSE(fill_rect(s.dc(), { 0, 0, 2, 2 }, b));
    // Stock objects stay whatever happens.
    ObjectHandle white = stock_object_get(WHITE_BRUSH);
    // Deleting a stock object reports success yet removes nothing, unlike the second delete of the
    // ordinary brush above.
    EXPECT_TRUE(object_delete(white));
    EXPECT_EQ(object_kind_get(white), OBJ_BRUSH);
}

TEST(GdiObjects, ASelectedObjectOutlivesItsHandle)
{
    TestSurface s(4, 4);
    BrushHandle red = brush_solid_create(0x0000FF);
    ObjectHandle previous = object_select(s.dc(), object_of(red));
    EXPECT_EQ(previous, stock_object_get(WHITE_BRUSH));
    // The handle goes while the brush is still selected; the context must keep the brush usable,
    // so the fill turns all 4 x 4 = 16 pixels red.
    object_delete(object_of(red));
    EXPECT_TRUE(pat_blt(s.dc(), 0, 0, 4, 4, PATCOPY));
    EXPECT_EQ(s.count(0x0000FF), 16);
}

TEST(GdiObjects, SaveAndRestoreTheContextState)
{
    TestSurface s(4, 4);
    text_color_set(s.dc(), 0x111111);
    EXPECT_EQ(dc_save(s.dc()), 1);
    text_color_set(s.dc(), 0x222222);
    map_mode_set(s.dc(), MM_ANISOTROPIC);
    Region clip(Rect { 0, 0, 1, 1 });
    clip_select(s.dc(), &clip);
    EXPECT_EQ(dc_save(s.dc()), 2);
    // Going back to level 1 drops level 2 as well and uses up level 1 itself, which is why the
    // second restore fails.
    ASSERT_TRUE(dc_restore(s.dc(), 1));
    EXPECT_EQ(text_color_get(s.dc()), 0x111111u);
    EXPECT_EQ(map_mode_get(s.dc()), MM_TEXT);
    Region none;
    // No clip was set when level 1 was saved, so none may remain.
    EXPECT_FALSE(clip_region_get(s.dc(), none));
    EXPECT_FALSE(dc_restore(s.dc(), 1)); // nothing saved any more
}

TEST(GdiObjects, MappingRoundTrips)
{
    TestSurface s(4, 4);
    // The scalable mode comes first, because extents set in MM_TEXT do not take effect.
    map_mode_set(s.dc(), MM_ANISOTROPIC);
    window_extent_set(s.dc(), { 1440, 1440 });
    viewport_extent_set(s.dc(), { 96, 96 });
    window_origin_set(s.dc(), { 150, 300 });
    Point p[2] = { { 150, 300 }, { 1650, 1800 } };
    ASSERT_TRUE(logical_to_device(s.dc(), p, 2));
    EXPECT_EQ(p[0], (Point { 0, 0 }));
    // Each axis subtracts the window origin and scales by 96 / 1440, that is 1 / 15: (1650 - 150)
    // / 15 = 100 and (1800 - 300) / 15 = 100.
    EXPECT_EQ(p[1], (Point { 100, 100 }));
    ASSERT_TRUE(device_to_logical(s.dc(), p, 2));
    EXPECT_EQ(p[1], (Point { 1650, 1800 }));
    // Extents stay fixed outside the scalable modes, and a zero extent is refused.
    EXPECT_FALSE(window_extent_set(s.dc(), { 0, 5 }));
    map_mode_set(s.dc(), MM_TEXT);
    window_extent_set(s.dc(), { 7, 7 });
    EXPECT_EQ(window_extent_get(s.dc()), (Size { 1, 1 }));
}

TEST(GdiObjects, DeviceCapabilitiesAndCompatibleContexts)
{
    screen_dpi_set(120);
    DeviceContextHandle screen = dc_create_screen();
    EXPECT_EQ(device_caps_get(screen, LOGPIXELSY), 120);
    EXPECT_EQ(device_caps_get(screen, BITSPIXEL), 32);
    DeviceContextHandle memory = dc_create_compatible(screen);
    EXPECT_EQ(device_caps_get(memory, LOGPIXELSX), 120);
    BitmapHandle b = bitmap_create(30, 20, 32);
    ObjectHandle first = object_select(memory, object_of(b));
    EXPECT_EQ(object_kind_get(first), OBJ_BITMAP); // the context's own 1 x 1 bitmap
    BitmapDescription d;
    ASSERT_TRUE(bitmap_description_get(BitmapHandle(handle_value(first)), d));
    EXPECT_EQ(d.bits_per_pixel, 1);
    // The horizontal size of a memory context follows the selected bitmap, here 30 pixels wide.
    EXPECT_EQ(device_caps_get(memory, HORZRES), 30);
    EXPECT_EQ(handle_value(bitmap_create(40000, 10, 32)), 0u);
    dc_delete(memory);
    dc_delete(screen);
    EXPECT_FALSE(dc_is_valid(screen));
    object_delete(object_of(b));
    object_delete(first);
    // The resolution is not tied to one context, so 96 is set again for whatever runs next.
    screen_dpi_set(96);
}

TEST(GdiObjects, BitmapCopiesAreIndependent)
{
    TestSurface s(3, 2, 0x0000FF);
    BitmapHandle copy = bitmap_copy(s.bitmap());
    ASSERT_NE(handle_value(copy), 0u);
    // The source changes after the copy; the copy must still hold the red fill.
    pixel_set(s.dc(), 0, 0, 0x00FF00);
    DeviceContextHandle dc = dc_create_for_bitmap(copy);
    EXPECT_EQ(pixel_get(dc, 0, 0), 0x0000FFu);
    BitmapDescription d;
    ASSERT_TRUE(bitmap_description_get(copy, d));
    EXPECT_EQ(d.width, 3);
    EXPECT_EQ(d.height, 2);
    dc_delete(dc);
    object_delete(object_of(copy));
    EXPECT_EQ(handle_value(bitmap_copy(BitmapHandle {})), 0u);
}

} // namespace gdi_objects_test
