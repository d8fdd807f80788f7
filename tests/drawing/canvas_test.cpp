/*
 * Checks the state a Canvas keeps around a device context: what it reads on attaching, what it
 * gives back on release, and how its stacks of objects, mappings, clips and origins unwind. Most
 * tests attach the context of a TestSurface with hdc_set, change it through the canvas, and read
 * the outcome from the getters, the raw context or the count of red pixels. Several canvases may
 * share one context, so a mapping set through one is seen by the next that attaches. A canvas
 * without a context is tested too, since its push and pop pairs must still balance.
 */
#include "framework/drawing/canvas.h"
#include "framework/drawing/gdi_wrappers.h"
#include "framework/os/drawing/font.h"
#include "framework/os/drawing/gdi.h"
#include "tests/os/gdi_test_support.h"

#include <gtest/gtest.h>

namespace canvas_test {

namespace {

    using os::test::TestSurface;

    // The channel order is 0x00BBGGRR, so red sits in the low byte. Read back from a 32-bit bitmap
    // the same red is 0xFF0000.
    constexpr os::Color RED = 0x0000FF;

    // Fills a large logical area red, whatever the mapping and clip.
    void flood(const Canvas& canvas)
    {
        // The area is far larger than any surface here even when scaled: at 15 units a pixel,
        // 100000 units still reach beyond 6600 pixels. So only the clip and the surface edge
        // decide how many pixels turn red.
        gdi::fill_rect_color(canvas.hdc_get(), Rect(-100000, -100000, 100000, 100000), Color(RED));
    }

    TEST(Canvas, ResetState)
    {
        Canvas c;
        EXPECT_TRUE(c.is_valid());
        EXPECT_TRUE(os::is_null(c.hdc_get()));
        EXPECT_EQ(c.scale_x_get(), 1.0);
        EXPECT_EQ(c.scale_y_get(), 1.0);
        EXPECT_EQ(c.pixel_width_get(), 1);
        EXPECT_EQ(c.pixel_height_get(), 1);
        EXPECT_EQ(c.point_scale_get(), 1.0);
        EXPECT_EQ(c.font_quality_get(), 3);
        EXPECT_EQ(c.font_table_count(), 1);
        EXPECT_EQ(c.dc_kind_get(), DC_KIND_NOT_OWNED);
        // A second font table and a changed point scale give reset() something to undo.
        c.font_table_push();
        c.point_scale_set(0);
        // A point scale of zero is replaced by a tiny positive value, so the scale remains usable
        // as a divisor.
        EXPECT_EQ(c.point_scale_get(), 0.00001);
        c.reset();
        EXPECT_EQ(c.font_table_count(), 1);
        EXPECT_EQ(c.point_scale_get(), 1.0);
    }

    TEST(Canvas, AttachingReadsTheContext)
    {
        TestSurface s(30, 20);
        Canvas c;
        c.hdc_set(s.dc());
        EXPECT_EQ(c.page_size_get().width, 30);
        EXPECT_EQ(c.page_size_get().height, 20);
        // Rect includes its right and bottom edges, so 30 by 20 pixels end at 29 and 19.
        EXPECT_EQ(c.printable_rect_get(), Rect(0, 0, 29, 19));
        EXPECT_FALSE(c.scaling_get());
        // An unscaled context has dpi / 72 pixels to a point, here 96 / 72 = 1.333.
        EXPECT_NEAR(c.point_scale_get(), 96.0 / 72, 1e-9);
        c.hdc_set(gdi::DeviceContextHandle {});
        EXPECT_EQ(c.printable_rect_get(), Rect(0, 0, 0, 0));
        EXPECT_TRUE(os::dc_is_valid(s.dc())); // not owned: left alone
    }

    TEST(Canvas, ReattachingTheSameContextKeepsTheFonts)
    {
        TestSurface a(4, 4), b(4, 4);
        Canvas c;
        c.hdc_set(a.dc());
        ASSERT_NE(c.font_push(FontSpec(String("Arial"), 12, 0), false), nullptr);
        // Popping deselects the font but leaves it cached in the current table, which is why the
        // count is still 1 after attaching the same context again.
        c.font_pop();
        c.hdc_set(a.dc());
        EXPECT_EQ(c.font_table_current().count(), 1);
        // Another context empties the table, because keep_fonts_set has not been turned on yet.
        // With it on, the same change of context further down keeps the entry.
        c.hdc_set(b.dc());
        EXPECT_EQ(c.font_table_current().count(), 0);
        c.keep_fonts_set(true);
        ASSERT_NE(c.font_push(FontSpec(String("Arial"), 12, 0), false), nullptr);
        c.font_pop();
        c.hdc_set(a.dc());
        EXPECT_EQ(c.font_table_current().count(), 1);
        // Keeping is switched off before release, so that release empties the table.
        c.keep_fonts_set(false);
        c.release();
        EXPECT_EQ(c.font_table_current().count(), 0);
    }

    TEST(Canvas, ReleaseGivesBackByKind)
    {
        Canvas created;
        const gdi::DeviceContextHandle dc = os::dc_create_compatible(gdi::DeviceContextHandle {});
        // Adopting hands the context over to the canvas: unlike one attached with hdc_set, it is
        // deleted by release, and the kind falls back to not owned.
        created.hdc_adopt(dc);
        EXPECT_EQ(created.dc_kind_get(), DC_KIND_CREATED);
        created.release();
        EXPECT_FALSE(os::dc_is_valid(dc));
        EXPECT_EQ(created.dc_kind_get(), DC_KIND_NOT_OWNED);

        Canvas screen;
        ASSERT_TRUE(screen.screen_dc_get());
        EXPECT_EQ(screen.dc_kind_get(), DC_KIND_SCREEN);
        // The handle is copied first so that its validity can still be asked after the canvas has
        // let go of it.
        const gdi::DeviceContextHandle screen_dc = screen.hdc_get();
        EXPECT_EQ(screen.page_size_get().width, 1920);
        screen.release();
        EXPECT_FALSE(os::dc_is_valid(screen_dc));

        Canvas destroyed_owner;
        {
            Canvas inner;
            ASSERT_TRUE(inner.dc_create_compatible(gdi::DeviceContextHandle {}));
            // The outer canvas borrows the context and detaches before the inner one, which owns
            // it, is destroyed at the end of the block. Detaching must not delete the context, or
            // the inner canvas would be left to release a dead handle.
            destroyed_owner.hdc_set(inner.hdc_get());
            destroyed_owner.hdc_set(gdi::DeviceContextHandle {}); // not owned by this one
        }
        EXPECT_FALSE(Canvas().window_dc_get(gdi::WindowHandle {}));
    }

    TEST(Canvas, CompatibleContextFailsCleanlyForABadReference)
    {
        Canvas c;
        // The number is no real context, so creation fails. The canvas has to stay empty but
        // usable, as the successful creation just below shows.
        EXPECT_FALSE(c.dc_create_compatible(gdi::DeviceContextHandle(12345678)));
        EXPECT_TRUE(c.is_valid());
        EXPECT_TRUE(os::is_null(c.hdc_get()));
        EXPECT_TRUE(c.dc_create_screen_compatible());
        EXPECT_EQ(c.dc_kind_get(), DC_KIND_CREATED);
    }

    TEST(Canvas, DibCanvasDrawsIntoItsBitmap)
    {
        // One 32-bit value per pixel, 8 * 4 = 32 in all, so the rows need no padding.
        const uint32_t initial[8 * 4] = {};
        Canvas c;
        const os::BitmapHandle bitmap = c.dib_canvas_create(Size { 8, 4 }, 32, initial);
        ASSERT_FALSE(os::is_null(bitmap));
        EXPECT_EQ(c.page_size_get().width, 8);
        // With inclusive edges this fills columns 0 to 1 and rows 0 to 1, and pixels[0] is the
        // top-left one of them.
        gdi::fill_rect_color(c.hdc_get(), Rect(0, 0, 1, 1), Color(RED));
        EXPECT_EQ(os::bitmap_pixels_get(bitmap).pixels[0] & 0xFFFFFF, 0xFF0000u);
        // The bitmap belongs to the caller, but the canvas comes first: a bitmap cannot be deleted
        // while it is still selected into a context.
        c.release();
        os::object_delete(os::object_of(bitmap));

        Canvas d;
        ASSERT_TRUE(d.dc_create_screen_compatible());
        const os::BitmapHandle compatible = d.bitmap_compatible_create(d.hdc_get(), Size { 6, 5 });
        ASSERT_FALSE(os::is_null(compatible));
        // The page size follows the bitmap just created, not the screen that the context is
        // compatible with.
        EXPECT_EQ(d.page_size_get().height, 5);
        d.release();
        os::object_delete(os::object_of(compatible));
    }

    TEST(Canvas, ObjectAndBrushStacksStayBalanced)
    {
        TestSurface s(4, 4);
        Canvas c;
        c.hdc_set(s.dc());
        const os::ObjectHandle original = os::object_current_get(s.dc(), os::OBJ_PEN);
        const os::PenHandle red = os::pen_create(os::PS_SOLID, 1, RED);
        // Selecting pushes the previous pen on the pen stack, and object_restore selects it back
        // into the context.
        c.object_select(os::object_of(red));
        EXPECT_EQ(os::handle_value(os::object_current_get(s.dc(), os::OBJ_PEN)), os::handle_value(red));
        c.object_restore();
        EXPECT_EQ(os::handle_value(os::object_current_get(s.dc(), os::OBJ_PEN)), os::handle_value(original));
        c.object_restore(); // empty: nothing
        EXPECT_EQ(c.pen_stack_depth(), 0);

        const os::BrushHandle brush = os::brush_solid_create(RED);
        c.brush_select(brush);
        EXPECT_EQ(c.brush_stack_depth(), 1);
        c.brush_restore();
        c.brush_restore();
        EXPECT_EQ(c.brush_stack_depth(), 0);

        Canvas none;
        // The push happens even though there is nothing to select into. Otherwise the matching
        // restore could take an entry that belongs to an outer pair.
        none.object_select(os::object_of(red)); // still pushed without a context
        EXPECT_EQ(none.pen_stack_depth(), 1);
        none.object_restore();
        EXPECT_EQ(none.pen_stack_depth(), 0);
        // Pen and brush are deleted only after the restores, when the context no longer has them
        // selected.
        os::object_delete(os::object_of(red));
        os::object_delete(os::object_of(brush));
    }

    TEST(Canvas, MappingModes)
    {
        // The scale is 1440 twips to the inch divided by the dpi, and pixel is that scale rounded
        // up to a whole unit. At 100 dpi this gives 1440 / 100 = 14.4 and so 15.
        struct Row {
            int dpi;
            double scale;
            int32_t pixel;
        } const rows[] = { { 96, 15, 15 }, { 120, 12, 12 }, { 144, 10, 10 }, { 100, 14.4, 15 } };
        for (const Row& r : rows) {
            SCOPED_TRACE(r.dpi);
            // The surface's context takes its dpi when it is created, so the screen value is
            // changed only around that line. It goes back to 96 at once because the setting
            // outlives this loop.
            os::screen_dpi_set(r.dpi);
            TestSurface s(20, 20);
            os::screen_dpi_set(96);
            Canvas c;
            c.hdc_set(s.dc());
            // Pushing a mapping also pushes a font table, and mapping_pop drops both together,
            // which takes the count from 2 back to 1.
            c.mapping_push();
            EXPECT_EQ(c.font_table_count(), 2);
            c.mapping_twips_set();
            EXPECT_TRUE(c.scaling_get());
            EXPECT_DOUBLE_EQ(c.scale_x_get(), r.scale);
            EXPECT_EQ(c.pixel_width_get(), r.pixel);
            EXPECT_EQ(c.pixel_height_get(), r.pixel);
            // A point is 1440 / 72 = 20 twips whatever the dpi, so this value is the same for each
            // row.
            EXPECT_EQ(c.point_scale_get(), 20.0);
            EXPECT_EQ(c.window_extent_get().width, 1440);
            EXPECT_EQ(c.viewport_extent_get().height, r.dpi);
            c.mapping_pop();
            EXPECT_FALSE(c.scaling_get());
            EXPECT_EQ(gdi::map_mode_get(s.dc()), os::MM_TEXT);
            EXPECT_EQ(c.scale_x_get(), 1.0);
            EXPECT_NEAR(c.point_scale_get(), r.dpi / 72.0, 1e-9);
            EXPECT_EQ(c.font_table_count(), 1);
            // The recorded extent returns to its value from before the push, which is 0 because no
            // scaled mapping had been set.
            EXPECT_EQ(c.window_extent_get().width, 0);
        }
    }

    TEST(Canvas, NestedMappingsRestoreTheirExtents)
    {
        TestSurface s(20, 20);
        Canvas c;
        c.hdc_set(s.dc());
        // The size is in units per inch: at 96 dpi a pixel is 1000 / 96 = 10.42 units wide, and a
        // point is 1000 / 72 = 13.89 units.
        c.mapping_units_set(Size { 1000, 1000 });
        EXPECT_NEAR(c.point_scale_get(), 1000 * 0.01388888888889, 1e-9);
        // This saves the scaled mapping and goes to plain pixels in one call. The point scale is
        // then taken from the shared screen canvas.
        c.mapping_push_text();
        EXPECT_FALSE(c.scaling_get());
        EXPECT_EQ(c.point_scale_get(), screen_canvas_get().point_scale_get());
        c.mapping_pop();
        EXPECT_TRUE(c.scaling_get());
        EXPECT_EQ(c.window_extent_get().width, 1000);
        EXPECT_NEAR(c.scale_x_get(), 1000.0 / 96, 1e-9);
        c.mapping_pop(); // empty: nothing
        EXPECT_TRUE(c.scaling_get());

        // A second canvas takes the first one's mapping, and drops a scaled one for an unscaled source.
        TestSurface t(20, 20);
        Canvas d;
        d.hdc_set(t.dc());
        d.mapping_copy(c);
        EXPECT_TRUE(d.scaling_get());
        EXPECT_EQ(d.window_extent_get().width, 1000);
        Canvas plain;
        d.mapping_copy(plain);
        EXPECT_FALSE(d.scaling_get());

        // Attaching a context that is already scaled reads its scale.
        Canvas e;
        // The surface's context still carries the mapping that c gave it, so e finds it there
        // without setting anything itself.
        e.hdc_set(s.dc());
        EXPECT_TRUE(e.scaling_get());
        EXPECT_NEAR(e.scale_y_get(), 1000.0 / 96, 1e-9);
        EXPECT_NEAR(e.point_scale_get(), 1000.0 / 96 * 96 * 0.01388888888889, 1e-9);
    }

    TEST(Canvas, AOnePixelClipKeepsOneDevicePixelUnderEveryMapping)
    {
        for (const bool twips : { false, true }) {
            SCOPED_TRACE(twips ? "twips" : "text");
            TestSurface s(20, 20);
            Canvas c;
            c.hdc_set(s.dc());
            if (twips)
                c.mapping_twips_set();
            const int32_t unit = twips ? 15 : 1;
            // Left equals right and top equals bottom, which with inclusive edges means one device
            // pixel. In twips the rectangle is (45, 60), or pixel (3, 4) at 15 units each. The far
            // edge must grow by a whole pixel of 15 units, since 46 / 15 still falls in pixel 3
            // and would leave the clip empty.
            ASSERT_TRUE(c.clip_rect_intersect(Rect(3 * unit, 4 * unit, 3 * unit, 4 * unit)));
            flood(c);
            EXPECT_EQ(s.count(RED), 1);
            EXPECT_EQ(s.at(3, 4), RED);
        }
    }

    TEST(Canvas, ClipExcludeLeavesTheInclusiveRectangle)
    {
        TestSurface s(10, 10);
        Canvas c;
        c.hdc_set(s.dc());
        ASSERT_TRUE(c.clip_rect_exclude(Rect(2, 2, 4, 4)));
        flood(c);
        // Columns and rows 2 to 4 inclusive are 3 by 3 pixels, so 9 of the 100 stay unpainted.
        EXPECT_EQ(s.count(RED), 100 - 9);
    }

    TEST(Canvas, ClipStackWithAPushedNullClip)
    {
        TestSurface s(10, 10);
        Canvas c;
        c.hdc_set(s.dc());
        EXPECT_FALSE(c.clip_pop()); // empty: nothing
        ASSERT_TRUE(c.clip_push_rect(Rect(0, 0, 4, 4))); // saves "no clip"
        ASSERT_TRUE(c.clip_push_rect(Rect(2, 2, 9, 9)));
        // The second push intersects with the first rather than replacing it: 0 to 4 and 2 to 9
        // share 2 to 4, which is 3 by 3 pixels.
        flood(c);
        EXPECT_EQ(s.count(RED), 9);
        ASSERT_TRUE(c.clip_pop());
        Rect box;
        ASSERT_TRUE(c.clip_box_get(box));
        EXPECT_EQ(box, Rect(0, 0, 4, 4));
        ASSERT_TRUE(c.clip_pop());
        // Popping the first entry must remove the clip altogether, not set a region that happens
        // to cover the surface.
        EXPECT_TRUE(os::is_null(gdi::clip_region_get(s.dc())));
        flood(c);
        EXPECT_EQ(s.count(RED), 100);
        EXPECT_EQ(c.clip_stack_depth(), 0);
    }

    TEST(Canvas, ClipPushClearAndEmptyClips)
    {
        TestSurface s(10, 10);
        Canvas c;
        c.hdc_set(s.dc());
        c.clip_rect_intersect(Rect(0, 0, 1, 1));
        // The 2 by 2 clip is saved and then lifted, so the flood reaches all 100 pixels until the
        // pop brings it back.
        ASSERT_TRUE(c.clip_push_clear());
        flood(c);
        EXPECT_EQ(s.count(RED), 100);
        ASSERT_TRUE(c.clip_pop());
        Rect box;
        ASSERT_TRUE(c.clip_box_get(box));
        EXPECT_EQ(box, Rect(0, 0, 1, 1));
        EXPECT_TRUE(c.rect_invisible(Rect(5, 5, 6, 6)));
        // The rectangle shares only pixel (1, 1) with the clip, and that inclusive corner is
        // enough to make it visible.
        EXPECT_FALSE(c.rect_invisible(Rect(1, 1, 6, 6)));
        // Here right is less than left, and an inverted rectangle counts as invisible although its
        // left edge lies inside the clip.
        EXPECT_TRUE(c.rect_invisible(Rect(1, 1, 0, 6)));
        c.clip_rect_exclude(Rect(0, 0, 1, 1));
        // Excluding the whole remaining clip leaves it empty. The call then returns false yet
        // still writes the widest possible box, so callers have to check the result before using
        // it.
        EXPECT_FALSE(c.clip_box_get(box));
        EXPECT_EQ(box, Rect(INT32_MIN, INT32_MIN, INT32_MAX, INT32_MAX));

        Canvas none;
        EXPECT_FALSE(none.clip_push());
        EXPECT_FALSE(none.clip_rect_intersect(Rect(0, 0, 1, 1)));
        EXPECT_FALSE(none.clip_box_get(box));
        // With no context every other clip call here fails, while visibility answers true for
        // invisible, so callers skip the drawing.
        EXPECT_TRUE(none.rect_invisible(Rect(0, 0, 1, 1)));
    }

    TEST(Canvas, RegionClipsAreShiftedByTheWindowOrigin)
    {
        TestSurface s(20, 20);
        Canvas c;
        c.hdc_set(s.dc());
        os::window_origin_set(s.dc(), os::Point { 10, 10 });
        const gdi::RegionHandle logical = gdi::region_rect_create(10, 10, 15, 15);
        // Clip regions are held in device pixels, so the logical region is moved by the window
        // origin: 10 to 15 minus 10 gives 0 to 5. Regions and os::Rect exclude their right and
        // bottom edges, unlike Rect.
        ASSERT_TRUE(c.clip_push_region(logical));
        flood(c);
        EXPECT_EQ(s.bounds(RED), (os::Rect { 0, 0, 5, 5 }));
        // The clip is popped before the canvas changes context, because the saved entry belongs to
        // the old one.
        c.clip_pop();
        TestSurface t(20, 20);
        c.hdc_set(t.dc());
        os::window_origin_set(t.dc(), os::Point { 10, 10 });
        ASSERT_TRUE(c.clip_push_region_raw(logical)); // device pixels as given
        flood(c);
        EXPECT_EQ(t.bounds(RED), (os::Rect { 10, 10, 15, 15 }));
        c.clip_pop();
        EXPECT_FALSE(c.clip_region_intersect(gdi::RegionHandle {}));
        // One region served both pushes and is still the caller's to delete.
        gdi::gdi_delete(os::object_of(logical));
    }

    TEST(Canvas, OriginStackRestoresInLastInFirstOutOrder)
    {
        TestSurface s(20, 20);
        Canvas c;
        c.hdc_set(s.dc());
        // Nothing saved: the current origin, unchanged.
        os::window_origin_set(s.dc(), os::Point { 3, 4 });
        EXPECT_EQ(c.origin_pop(), (Point { 3, 4 }));
        EXPECT_EQ(c.window_origin_device_get(), (Point { 3, 4 }));
        // Returns the origin it replaces and sets (0, 0), which the next push reports as the
        // previous one.
        EXPECT_EQ(c.origin_reset(), (Point { 3, 4 }));

        EXPECT_EQ(c.origin_push(Point { 10, 20 }), (Point { 0, 0 }));
        c.origin_save(); // (10, 20) kept, unchanged
        EXPECT_EQ(c.origin_push(Point { -5, 7 }), (Point { 10, 20 }));
        EXPECT_EQ(c.origin_stack_depth(), 3);
        // Drawing at logical (0, 0) lands at the device pixel of minus the origin.
        c.origin_push(Point { -5, -7 });
        gdi::fill_rect_color(c.hdc_get(), Rect(0, 0, 0, 0), Color(RED));
        EXPECT_EQ(s.at(5, 7), RED);
        // This takes the top entry off the stack as well as returning it. Four origins were saved,
        // and this call with the three pops below brings the depth to 0.
        EXPECT_EQ(c.origin_get(), (Point { -5, 7 }));
        EXPECT_EQ(c.origin_pop(), (Point { 10, 20 }));
        EXPECT_EQ(c.window_origin_device_get(), (Point { 10, 20 }));
        EXPECT_EQ(c.origin_pop(), (Point { 10, 20 }));
        EXPECT_EQ(c.origin_pop(), (Point { 0, 0 }));
        EXPECT_EQ(c.window_origin_device_get(), (Point { 0, 0 }));
        EXPECT_EQ(c.origin_stack_depth(), 0);

        // Without a context the pairs stay balanced on (0, 0) and nothing is set.
        Canvas none;
        EXPECT_EQ(none.origin_push(Point { 10, 20 }), (Point { 0, 0 }));
        none.origin_save();
        EXPECT_EQ(none.origin_stack_depth(), 2);
        EXPECT_EQ(none.window_origin_set(Point { 1, 1 }), (Point { 0, 0 }));
        EXPECT_EQ(none.origin_pop(), (Point { 0, 0 }));
        EXPECT_EQ(none.origin_pop(), (Point { 0, 0 }));
        EXPECT_EQ(none.origin_stack_depth(), 0);
    }

    TEST(Canvas, ScaledOriginsAreInLayoutUnits)
    {
        TestSurface s(20, 20);
        Canvas c;
        c.hdc_set(s.dc());
        c.mapping_twips_set(); // 15 twips a pixel at 96 dpi
        // The point is multiplied by the scale before it is set, (2 * 15, 3 * 15) = (30, 45),
        // while the previous origin is returned in layout units.
        EXPECT_EQ(c.origin_push_scaled(Point { 2, 3 }), (Point { 0, 0 }));
        EXPECT_EQ(c.window_origin_device_get(), (Point { 30, 45 }));
        c.origin_push(Point { -44, 100 }); // 44 / 15 = 2.93 rounds to 3; 100 / 15 = 6.67 rounds to 7
        EXPECT_EQ(c.origin_push_scaled(Point { 0, 0 }), (Point { -3, 7 }));
        // Converting back gives -3 * 15 = -45 and 7 * 15 = 105, not the -44 and 100 that were set:
        // rounding to whole layout units loses the remainder.
        EXPECT_EQ(scale_point_apply(c, Point { -3, 7 }), (Point { -45, 105 }));
        c.origin_pop();
        c.origin_pop();
        EXPECT_EQ(c.origin_pop(), (Point { 0, 0 }));

        // A zero scale leaves the point alone instead of dividing by zero.
        c.scale_set(Size { 96, 96 }, Size { 0, 0 });
        EXPECT_EQ(scale_point_unapply(c, Point { 9, 9 }), (Point { 9, 9 }));
        // Without scaling the conversions change nothing.
        Canvas plain;
        plain.hdc_set(s.dc());
        // The context still has the twips mapping from c, which attaching reads, so plain has to
        // switch to text mapping before its conversions change nothing.
        plain.mapping_text_set();
        EXPECT_EQ(scale_point_apply(plain, Point { 9, -9 }), (Point { 9, -9 }));
        EXPECT_EQ(scale_point_unapply(plain, Point { 9, -9 }), (Point { 9, -9 }));
    }

    TEST(Canvas, ScalesAndTheirWholePixelFactors)
    {
        // Each scale is the second size over the first, and the pixel factor is that rounded up: 3
        // / 2 = 1.5 becomes 2, and 2 / 4 = 0.5 becomes 1. If either side of the first size is zero
        // or negative, both axes keep their old scale.
        struct Case {
            Size first;
            Size second;
            double scale_x;
            double scale_y;
            int32_t pixel_width;
            int32_t pixel_height;
        } const cases[] = {
            { Size { 2, 4 }, Size { 3, 2 }, 1.5, 0.5, 2, 1 },
            { Size { 0, 4 }, Size { 3, 2 }, 1.0, 1.0, 1, 1 }, // no width: nothing changes
            { Size { 4, -1 }, Size { 3, 2 }, 1.0, 1.0, 1, 1 },
            { Size { 1, 1 }, Size { 3, 4 }, 3.0, 4.0, 3, 4 },
        };
        for (const Case& c : cases) {
            SCOPED_TRACE(c.first.width * 100 + c.first.height);
            Canvas canvas;
            canvas.scale_set(c.first, c.second);
            EXPECT_EQ(canvas.scale_x_get(), c.scale_x);
            EXPECT_EQ(canvas.scale_y_get(), c.scale_y);
            EXPECT_EQ(canvas.pixel_width_get(), c.pixel_width);
            EXPECT_EQ(canvas.pixel_height_get(), c.pixel_height);
        }
    }

    TEST(Canvas, PathsNeedAContext)
    {
        TestSurface s(10, 10);
        Canvas c;
        EXPECT_FALSE(c.path_begin());
        c.hdc_set(s.dc());
        EXPECT_TRUE(c.path_begin());
        // Drawn through the raw context, yet it still becomes part of the path, because the
        // context and not the canvas records it.
        os::rectangle(s.dc(), 1, 1, 5, 5);
        EXPECT_TRUE(c.path_end());
        EXPECT_TRUE(c.path_stroke_fill());
    }

    TEST(Canvas, PrinterCanvasIsAPrinter)
    {
        PrinterCanvas p;
        // No context is attached, so the answer comes from the type of canvas and not from the
        // device.
        EXPECT_TRUE(p.is_printer());
        EXPECT_FALSE(Canvas().is_printer());
    }

} // namespace

} // namespace canvas_test
