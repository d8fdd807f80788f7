// The canvas's device: binding and handing over contexts, device queries on memory and printer
// contexts, background modes, copying and capturing pixels, crosses and caption widths with '&'.

#include "framework/drawing/canvas.h"
#include "framework/drawing/dib_bitmap.h"
#include "framework/drawing/gdi_wrappers.h"
#include "framework/os/drawing/gdi.h"
#include "framework/os/drawing/printer.h"
#include "tests/drawing/text_box_test_support.h"
#include "tests/os/gdi_test_support.h"

#include <filesystem>
#include <gtest/gtest.h>
#include <unistd.h>

namespace canvas_device_test {

namespace {

    using os::test::TestSurface;

    // GDI colours keep red in the low byte, so this is pure red, while raw_set below takes red in
    // the third byte.
    constexpr os::Color RED = 0x0000FF;
    constexpr os::Color WHITE = 0xFFFFFF;

    // A canvas that counts how often its origin is applied again.
    class CountingCanvas : public Canvas {
    public:
        void origin_reapply() override { ++reapplied; }
        int reapplied = 0;
    };

    // A pair can be compared by EXPECT_EQ, which also prints both numbers when they differ.
    std::pair<int32_t, int32_t> sides(Size s)
    {
        return { s.width, s.height };
    }

    // The process id in the name keeps test processes running at the same time out of each other's
    // directory. Calling this again returns the same path, as create_directories accepts a
    // directory that already exists.
    std::filesystem::path scratch()
    {
        auto dir
            = std::filesystem::temp_directory_path() / ("cv_canvas_device_test_" + std::to_string(getpid()));
        std::filesystem::create_directories(dir);
        return dir;
    }

    TEST(CanvasDevice, BindingAnotherContextReappliesTheOriginAndEmptiesTheFonts)
    {
        TestSurface a(4, 4), b(4, 4);
        CountingCanvas c;
        c.dc_attach(a.dc());
        EXPECT_EQ(c.reapplied, 1);
        // The push puts one font into the table and the pop leaves it there, which gives the later
        // rebinding something to empty. Attaching the same context again must keep that entry;
        // attaching another one must drop it.
        ASSERT_NE(c.font_push(FontSpec(String("Arial"), 12, 0), false), nullptr);
        c.font_pop();
        c.dc_attach(a.dc()); // the same context: nothing at all
        EXPECT_EQ(c.reapplied, 1);
        EXPECT_EQ(c.font_table_get().count(), 1);
        c.dc_attach(b.dc());
        EXPECT_EQ(c.reapplied, 2);
        EXPECT_EQ(c.font_table_get().count(), 0);
        // Going to a null context counts as a change too: the origin is applied again and the
        // printable area becomes all zeros.
        c.dc_attach(os::DeviceContextHandle {});
        EXPECT_EQ(c.reapplied, 3);
        EXPECT_EQ(c.printable_rect_get(), Rect(0, 0, 0, 0));
    }

    TEST(CanvasDevice, AnOwnedContextIsDeletedADetachedOneIsLeftAlone)
    {
        {
            const os::DeviceContextHandle dc = os::dc_create_compatible(os::DeviceContextHandle {});
            Canvas owner;
            owner.dc_attach_owned(dc);
            EXPECT_EQ(owner.dc_kind_get(), DC_KIND_CREATED);
            owner.release();
            EXPECT_FALSE(os::dc_is_valid(dc));
        }
        // This context is detached before the canvas goes out of scope, so it must outlive the
        // canvas. Deleting it is then up to the test.
        const os::DeviceContextHandle dc = os::dc_create_compatible(os::DeviceContextHandle {});
        {
            Canvas c;
            c.dc_attach_owned(dc);
            EXPECT_EQ(c.dc_detach(), dc);
            EXPECT_TRUE(os::is_null(c.hdc_get()));
            EXPECT_EQ(c.dc_kind_get(), DC_KIND_NOT_OWNED);
            // A context bound later is not deleted on the old context's terms.
            TestSurface s(2, 2);
            // Detaching set the kind back to not owned. Had the created kind stayed behind,
            // release would delete the surface's own context here.
            c.dc_attach(s.dc());
            c.release();
            EXPECT_TRUE(os::dc_is_valid(s.dc()));
        }
        EXPECT_TRUE(os::dc_is_valid(dc));
        os::dc_delete(dc);
        Canvas none;
        EXPECT_TRUE(os::is_null(none.dc_detach()));
    }

    TEST(CanvasDevice, QueriesOnAMemoryContextAndWithoutOne)
    {
        TestSurface s(30, 20);
        Canvas c;
        EXPECT_EQ(sides(c.dpi_get()), sides(Size { 1, 1 })); // divisible without a context
        EXPECT_EQ(c.dpi_x_get(), 1);
        EXPECT_EQ(c.dpi_y_get(), 1);
        EXPECT_FALSE(c.background_transparent_get());
        // Without a context the setter's result is not the previous mode: the getter has just
        // reported false, yet true comes back.
        EXPECT_TRUE(c.background_transparent_set(false));
        c.dc_attach(s.dc());
        EXPECT_EQ(sides(c.size_get()), sides(Size { 30, 20 }));
        EXPECT_EQ(sides(c.dpi_get()), sides(Size { 96, 96 }));
        EXPECT_EQ(c.color_depth_get(), 32);
        EXPECT_FALSE(c.is_printer());
        EXPECT_EQ(sides(c.pixel_size_get()), sides(Size { 1, 1 }));
        // An inch has 1440 twips, and 1440 / 96 dots per inch = 15.
        c.mapping_twips_set(); // 15 twips a pixel
        EXPECT_EQ(sides(c.pixel_size_get()), sides(Size { 15, 15 }));
        c.mapping_anisotropic_set();
        c.extents_set(Size { 10, 10 }, Size { 25, 30 });
        // Across, 25 units over 10 pixels are 2.5 and are reported as 3; down, 30 over 10 are
        // exactly 3. A fraction is therefore not cut off.
        EXPECT_EQ(c.pixel_size_x_get(), 3);
        EXPECT_EQ(c.pixel_size_y_get(), 3);
    }

    TEST(CanvasDevice, APrinterContextReportsItsPageAndPutsTheOriginAtThePapersCorner)
    {
        const auto dir = scratch();
        os::PrinterSetup setup;
        setup.pdf_path = (dir / "queries.pdf").string();
        setup.dpi = 400;
        setup.page_width_inches = 12.5; // 5000 pixels: 4800 printable between two margins of 100
        setup.page_height_inches = 16.5;
        setup.unprintable_inches = 0.25;
        PrinterCanvas p;
        p.dc_attach_owned(os::printer_dc_create(setup));
        ASSERT_FALSE(os::is_null(p.hdc_get()));
        EXPECT_TRUE(p.is_printer());
        EXPECT_EQ(sides(p.dpi_get()), sides(Size { 400, 400 }));
        EXPECT_EQ(sides(p.size_get()), sides(Size { 5000, 6600 }));
        // At 400 dots per inch the margin is 0.25 x 400 = 100 pixels. Right and bottom are
        // inclusive, so they end at 5000 - 100 - 1 = 4899 and 6600 - 100 - 1 = 6499.
        EXPECT_EQ(p.printable_rect_get(), Rect(100, 100, 4899, 6499));
        EXPECT_EQ(p.color_depth_get(), 24);
        EXPECT_NEAR(p.point_scale_get(), 400.0 / 72, 1e-9);
        EXPECT_EQ(p.window_origin_device_get(), (Point { 100, 100 }));
        // Neither a reset nor a reapply may lose the margin offset, or output would shift by 100
        // pixels in each direction.
        p.origin_reset();
        p.origin_reapply();
        EXPECT_EQ(p.window_origin_device_get(), (Point { 100, 100 }));
        // The context that was given the PDF path is let go before the directory is removed.
        p.release();
        std::filesystem::remove_all(dir);
    }

    TEST(CanvasDevice, OriginsPopTheSavedOneOrReportTheCurrent)
    {
        TestSurface s(4, 4);
        Canvas c;
        c.dc_attach(s.dc());
        // With nothing saved, a pop reports the current origin and changes nothing. A push returns
        // the origin it replaces, and the matching pop returns the one it restores.
        EXPECT_EQ(c.origin_pop(), (Point { 0, 0 }));
        EXPECT_EQ(c.origin_push(Point { 10, 20 }), (Point { 0, 0 }));
        EXPECT_EQ(c.window_origin_device_get(), (Point { 10, 20 }));
        EXPECT_EQ(c.origin_pop(), (Point { 0, 0 }));
        EXPECT_EQ(c.window_origin_device_get(), (Point { 0, 0 }));
        c.window_origin_set(Point { 7, 8 });
        c.origin_save();
        // After origin_save a reset goes to the saved (7, 8), not to (0, 0).
        EXPECT_EQ(c.origin_reset(), (Point { 7, 8 }));
        EXPECT_EQ(c.origin_get(), (Point { 7, 8 }));
        EXPECT_EQ(c.window_origin_device_get(), (Point { 7, 8 }));
    }

    TEST(CanvasDevice, BackgroundModesAndColours)
    {
        TestSurface s(4, 4);
        Canvas c;
        c.dc_attach(s.dc());
        // The mode is set directly on the context, so the first setter call has a known previous
        // mode to return: opaque, hence false.
        os::bk_mode_set(s.dc(), os::OPAQUE);
        EXPECT_FALSE(c.background_transparent_set(true));
        EXPECT_TRUE(c.background_transparent_get());
        EXPECT_TRUE(c.background_transparent_set(false));
        EXPECT_FALSE(c.background_transparent_get());
        c.background_color_set(Color(0x123456));
        EXPECT_FALSE(c.background_transparent_get());
        EXPECT_EQ(os::bk_color_get(s.dc()), 0x123456u);
        // No colour: transparent, the colour left as it was.
        c.background_color_set(Color(0xFFFFFFFF));
        EXPECT_TRUE(c.background_transparent_get());
        EXPECT_EQ(os::bk_color_get(s.dc()), 0x123456u);
        // Applying a colour leaves the mode alone.
        c.background_color_apply(Color(0x00FF00));
        EXPECT_TRUE(c.background_transparent_get());
        EXPECT_EQ(os::bk_color_get(s.dc()), 0x00FF00u);
    }

    TEST(CanvasDevice, BlitAndCaptureCopyPixels)
    {
        TestSurface source(6, 6), target(6, 6);
        source.raw_set(2, 3, 0x00FF0000); // red as 0xAARRGGBB
        Canvas from, to, none;
        from.dc_attach(source.dc());
        to.dc_attach(target.dc());
        EXPECT_FALSE(to.blit_from(none, Point { 0, 0 }, Size { 2, 2 }, Point { 0, 0 }, os::SRCCOPY));
        EXPECT_FALSE(none.blit_from(from, Point { 0, 0 }, Size { 2, 2 }, Point { 0, 0 }, os::SRCCOPY));
        ASSERT_TRUE(to.blit_from(from, Point { 2, 3 }, Size { 1, 1 }, Point { 4, 5 }, os::SRCCOPY));
        EXPECT_EQ(target.at(4, 5), RED);
        // One red pixel in the whole target shows that the copy was limited to the 1 x 1 size
        // asked for.
        EXPECT_EQ(target.count(RED), 1);

        // Rect edges are inclusive, so columns 1 to 4 and rows 2 to 4 make a picture of 4 x 3. A
        // right or bottom edge one less than its opposite is already refused, since it leaves no
        // pixel.
        struct Row {
            const char* name;
            Rect rect;
            bool ok;
            Size size;
        } const rows[] = {
            { "one pixel", Rect(2, 3, 2, 3), true, Size { 1, 1 } },
            { "a block", Rect(1, 2, 4, 4), true, Size { 4, 3 } },
            { "inverted across", Rect(3, 3, 2, 3), false, Size {} },
            { "inverted down", Rect(2, 3, 2, 2), false, Size {} },
        };
        for (const Row& row : rows) {
            SCOPED_TRACE(row.name);
            DibBitmap picture;
            ASSERT_EQ(from.rect_capture(picture, row.rect), row.ok);
            if (!row.ok)
                continue;
            EXPECT_EQ(picture.width(), row.size.width);
            EXPECT_EQ(picture.height(), row.size.height);
            EXPECT_EQ(picture.bits(), 24);
            // The picture counts from the captured corner: red at (2, 3) lies at (1, 1) in the
            // block that starts at (1, 2).
            EXPECT_EQ(picture.pixel_color_get(2 - row.rect.left, 3 - row.rect.top), Color(RED));
        }
        DibBitmap nothing;
        EXPECT_FALSE(none.rect_capture(nothing, Rect(0, 0, 1, 1)));
    }

    // Red pixels in one column of the surface.
    int red_in_column(const TestSurface& s, int x, int height)
    {
        int n = 0;
        for (int y = 0; y < height; ++y)
            n += s.at(x, y) == RED;
        return n;
    }

    TEST(CanvasDevice, CrossesDrawBothDiagonals)
    {
        TestSurface s(12, 12);
        Canvas c;
        c.dc_attach(s.dc());
        os::PenHandle pen = os::pen_create(os::PS_SOLID, 1, RED);
        c.object_select(os::object_of(pen));
        c.cross_draw(Rect(5, 5, 4, 9)); // inverted: nothing
        EXPECT_EQ(s.count(RED), 0);
        c.cross_draw(Rect(1, 1, 9, 9));
        // GDI does not delete a pen properly while it is selected into a context, so the previous
        // one is put back first.
        c.object_restore();
        os::object_delete(os::object_of(pen));
        EXPECT_EQ(s.at(1, 1), RED);
        EXPECT_EQ(s.at(8, 8), RED);
        // On the rising diagonal of this box x + y = 10, which holds for (8, 2) and (2, 8); the
        // two points before lie on the falling one, where x = y.
        EXPECT_EQ(s.at(8, 2), RED);
        EXPECT_EQ(s.at(2, 8), RED);
        EXPECT_EQ(s.at(1, 9), WHITE); // the pen stops short of the end point
        Canvas none;
        // No result is checked here: the calls have to return normally on a canvas without a
        // context.
        none.cross_draw(Rect(1, 1, 9, 9));
        none.move_to(Point { 3, 3 });
    }

    TEST(CanvasDevice, AnAutomaticCrossTakesAQuarterOfItsInsetSide)
    {
        // 100 x 40 insets by 8 and 3 to 84 x 34: a pen (34 + 3) / 4 = 9 pixels wide. A column a quarter of
        // the way along cuts both strokes, each 9 / cos(atan(34 / 84)) pixels tall there.
        TestSurface s(100, 40);
        Canvas c;
        c.dc_attach(s.dc());
        const int pen_before = c.pen_stack_depth();
        c.cross_draw_coloured(Rect(0, 0, 99, 39), Color(RED), Canvas::CROSS_WIDTH_AUTOMATIC);
        EXPECT_EQ(c.pen_stack_depth(), pen_before);
        // Column 8 + 84 / 4 = 29 crosses two separate strokes. The factor 1.0787 is 1 /
        // cos(atan(34 / 84)), so about 19.4 red pixels are expected, and the tolerance of 2 allows
        // for rounding at the stroke edges.
        EXPECT_NEAR(red_in_column(s, 8 + 21, 40), 2 * 9 * 1.0787, 2.0);
        EXPECT_EQ(red_in_column(s, 2, 40), 0); // inside the inset

        // Explicit widths are taken as given; a 2 x 2 box gets width 1.
        TestSurface thin(100, 40);
        Canvas t;
        t.dc_attach(thin.dc());
        // This is the 84 x 34 box that the automatic case reached after its inset, so the same
        // column can be compared: a few pixels instead of about 19.
        t.cross_draw_coloured(Rect(8, 3, 91, 36), Color(RED), 1);
        EXPECT_LE(red_in_column(thin, 8 + 21, 40), 4);
        TestSurface tiny(4, 4);
        Canvas small;
        small.dc_attach(tiny.dc());
        small.cross_draw_coloured(Rect(1, 1, 2, 2), Color(RED), Canvas::CROSS_WIDTH_AUTOMATIC);
        // For a side of 2 the width is (2 + 3) / 4 = 1 in whole numbers, so the pen does not
        // shrink to nothing.
        EXPECT_GE(tiny.count(RED), 1);
        EXPECT_LE(tiny.count(RED), 4);
        // No colour: no pen, nothing drawn.
        small.cross_draw_coloured(Rect(0, 0, 3, 3), Color(0xFFFFFFFF), 1);
        EXPECT_EQ(tiny.at(0, 3), WHITE);
    }

    TEST(CanvasDevice, MnemonicWidthsCountTheMarkedCharacterWithItsKerning)
    {
        drawing_test::FakeFonts fonts(16, 16);
        Canvas& c = fonts.canvas;
        Canvas bare;
        EXPECT_EQ(bare.mnemonic_text_width_get(String("&File")), 0); // no font at all
        FontData* f = c.font_push(FontSpec(String("Fake"), 11, 0), true);
        ASSERT_NE(f, nullptr);
        // F differs from the 10 units of the other characters, so a sum that skipped the marked
        // letter or took the default width would be noticed.
        f->widths['F'] = 12;
        f->kerning_add(u'F', u'i', -3);
        // F is 12, its pair with i takes off 3, and i, l and e add 10 each: 39.
        const int32_t file = 12 - 3 + 30;
        // A single & adds no width, and F and i still kern as neighbours. A doubled && counts as
        // one visible & of 10 units, so "a&&b" is 3 x 10 = 30. A lone or trailing & adds nothing.
        struct Row {
            const char* text;
            int32_t width;
        } const rows[] = {
            { "&File", file },
            { "File", file },
            { "Fi&le", file },
            { "File&", file },
            { "&&File", 10 + file },
            { "a&&b", 30 },
            { "&", 0 },
            { "", 0 },
        };
        for (const Row& row : rows) {
            SCOPED_TRACE(row.text);
            EXPECT_EQ(c.mnemonic_text_width_get(String(row.text)), row.width);
        }
        c.font_pop();
    }

    TEST(CanvasDevice, ObjectSelectionHandsBackTheDisplacedObject)
    {
        TestSurface s(4, 4);
        Canvas c, none;
        c.dc_attach(s.dc());
        const os::PenHandle pen = os::pen_create(os::PS_SOLID, 1, RED);
        const os::ObjectHandle before = os::object_current_get(s.dc(), os::OBJ_PEN);
        // Null comes back both for a null object and for a canvas without a context, so a caller
        // has nothing to restore in either case.
        EXPECT_TRUE(os::is_null(dc_object_select(c, os::ObjectHandle {})));
        EXPECT_TRUE(os::is_null(dc_object_select(none, os::object_of(pen))));
        EXPECT_EQ(dc_object_select(c, os::object_of(pen)), before);
        // Putting the first pen back also frees the test's pen for deletion.
        EXPECT_EQ(dc_object_select(c, before), os::object_of(pen));
        os::object_delete(os::object_of(pen));
    }

} // namespace

} // namespace canvas_device_test
