/*
 * Checks the pixel sizes derived from the interface settings, the header data for bitmaps and the
 * placing of popups. Sizes start from the control font: its points times dpi / 72 give the em in
 * pixels, and a setting scales that. The dpi and the frame heights are shared by the whole
 * process, so a change of dpi is followed by a refresh of the screen canvas and, for the frame
 * heights, by a new computation before they are read. The bitmap and popup tests work on plain
 * numbers and need no screen.
 */
#include "drawing_test_support.h"
#include "framework/drawing/canvas.h"
#include "framework/drawing/interface_measures.h"
#include "framework/os/drawing/gdi.h"
#include "tests/os/gdi_test_support.h"

#include <gtest/gtest.h>

namespace interface_measures_test {

namespace {

    class InterfaceMeasures : public testing::Test {
    protected:
        // Later tests expect 96 dpi. This runs while the settings member still exists, as members
        // are destroyed after TearDown.
        void TearDown() override
        {
            os::screen_dpi_set(96);
            screen_canvas_refresh();
        }
        drawing_test::TestSettings settings;
    };

    TEST_F(InterfaceMeasures, CaptionAndMenuBarHeights)
    {
        // The first factor in the row comments is the setting plus 33: 50 gives 83, 100 gives 133
        // and 0 gives 33. The second is the 10 point font in pixels, such as 10 x 120 / 72 =
        // 16.67. With -33 the product is 0, and the lower limit of 8 applies.
        struct Row {
            int dpi;
            double caption_setting, menubar_setting;
            int32_t caption, menubar;
        } const rows[] = {
            { 96, 50, 50, 19, 17 }, // trunc(83 x 13.33 x 0.0175), trunc(83 x 13.33 x 0.016)
            { 144, 50, 50, 29, 26 }, // trunc(83 x 20 x 0.0175), trunc(83 x 20 x 0.016)
            { 96, -30, -33, 8, 8 }, // tiny results are raised to 8
            { 120, 100, 0, 38, 8 }, // trunc(133 x 16.67 x 0.0175) = 38; trunc(33 x 16.67 x 0.016) = 8
        };
        for (const Row& r : rows) {
            SCOPED_TRACE(r.dpi);
            os::screen_dpi_set(r.dpi);
            screen_canvas_refresh();
            settings.numbers[SETTING_CAPTION_HEIGHT] = r.caption_setting;
            settings.numbers[SETTING_MENUBAR_HEIGHT] = r.menubar_setting;
            frame_heights_compute();
            EXPECT_EQ(frame_caption_height_get(), r.caption);
            EXPECT_EQ(frame_menubar_height_get(), r.menubar);
        }
    }

    TEST_F(InterfaceMeasures, GapsOfACanvas)
    {
        // 11 points at 96 dpi are 14.67 pixels. The 0.3 in the comments below is the gap factor
        // 0.25 times 1.2.
        settings.numbers[SETTING_CONTROL_FONT_SIZE] = 11;
        os::test::TestSurface s(10, 10);
        Canvas c;
        c.hdc_set(s.dc());
        EXPECT_EQ(c.gap_square_pixels_get(), 5); // ceil(14.67 x 0.3)
        EXPECT_EQ(c.gap_size_get().width, 5);
        EXPECT_EQ(c.gap_size_get().height, 5);
        EXPECT_EQ(screen_gap_square_pixels_get(), 5);
        EXPECT_EQ(c.small_gap_get(), 2); // trunc(0.16 x 14.67)
        Canvas none;
        EXPECT_EQ(none.gap_square_pixels_get(), 4); // point scale 1: ceil(11 x 0.3)
        // A factor of 0 would leave no gap at all; the result is held at 1.
        settings.numbers[SETTING_GAP_FACTOR] = 0;
        EXPECT_EQ(c.gap_square_pixels_get(), 1);
    }

    TEST_F(InterfaceMeasures, SmallCanvasOperations)
    {
        os::test::TestSurface s(10, 10);
        Canvas c;
        // Without a device context the canvas answers with fixed values: depth 1 and black text,
        // and setting a colour returns black.
        EXPECT_EQ(c.color_depth_get(), 1);
        EXPECT_EQ(c.text_color_get().value(), 0u);
        EXPECT_EQ(c.text_color_set(Color(0x123456u)).value(), 0u);
        c.hdc_set(s.dc());
        EXPECT_EQ(c.color_depth_get(), 32);
        c.text_color_set(Color(0x123456u));
        // Setting returns the colour that was in force before, so a caller can put it back.
        EXPECT_EQ(c.text_color_set(Color(0x654321u)).value(), 0x123456u);
        EXPECT_EQ(c.text_color_get().value(), 0x654321u);
        c.stretch_mode_set(true);
        EXPECT_EQ(os::stretch_mode_get(s.dc()), os::COLORONCOLOR);
        c.stretch_mode_set(false);
        EXPECT_EQ(os::stretch_mode_get(s.dc()), os::HALFTONE);
        c.dc_kind_set(DC_KIND_WINDOW);
        EXPECT_EQ(c.dc_kind_get(), DC_KIND_WINDOW);
        // The context belongs to the surface s, so the kind is put back to "not owned" before c is
        // destroyed.
        c.dc_kind_set(DC_KIND_NOT_OWNED);
    }

    TEST_F(InterfaceMeasures, DibSectionInfo)
    {
        DibSectionInfo info;
        // A row is padded to a multiple of 4 bytes: 10 pixels of 2 bytes are 20 already, while 3
        // pixels of 3 bytes are 9 and become 12. The result is the size of all rows in bytes.
        EXPECT_EQ(info.set(10, 4, 16), 80u); // stride 20 x 4
        // A negative height means that the top row comes first in memory.
        EXPECT_EQ(info.height, -4);
        // 16-bit pixels are described by bit fields, five bits each for red, green and blue.
        EXPECT_EQ(info.compression, 3u);
        EXPECT_EQ(info.masks[0], 0x7C00u);
        EXPECT_EQ(info.masks[1], 0x03E0u);
        EXPECT_EQ(info.masks[2], 0x001Fu);
        EXPECT_EQ(info.colors_used, 1u);
        EXPECT_EQ(info.set(3, 2, 24), 24u); // stride 12
        EXPECT_EQ(info.compression, 0u);
        // The same object is used again, so the masks of the 16-bit call must have been cleared.
        EXPECT_EQ(info.masks[0], 0u);
        EXPECT_EQ(info.set(0, 2, 24), 0u);
        // 100000 x 100000 x 4 bytes is 40,000,000,000, more than 32 bits can hold, and is refused
        // with 0 rather than wrapped.
        EXPECT_EQ(info.set(100000, 100000, 32), 0u);
    }

    TEST_F(InterfaceMeasures, PopupPlacement)
    {
        // Right and bottom edges are inclusive: this screen is 1000 x 800, and a popup 200 high
        // that starts at 120 ends at 319.
        const Rect screen(0, 0, 999, 799);
        // Without a clip flag a popup is moved to fit and shrunk only where it exceeds the screen:
        // 900 high becomes 800. With a clip flag it stays at the anchor and loses what sticks out:
        // 600 high below an anchor ending at 369 keeps rows 370 to 799. The rows with INT32_MAX
        // check that adding sizes and edges does not overflow.
        struct Row {
            const char* name;
            Rect anchor;
            Size size;
            uint32_t flags;
            Rect expected;
        } const rows[] = {
            { "below, left-aligned", Rect(100, 100, 199, 119), Size { 150, 200 }, 0,
                Rect(100, 120, 249, 319) },
            { "right-aligned", Rect(100, 100, 199, 119), Size { 150, 200 }, POPUP_ALIGN_RIGHT,
                Rect(50, 120, 199, 319) },
            { "centred", Rect(100, 100, 199, 119), Size { 150, 200 }, POPUP_CENTER, Rect(75, 120, 224, 319) },
            { "above when there is more room", Rect(100, 700, 199, 719), Size { 150, 200 }, 0,
                Rect(100, 500, 249, 699) },
            { "preferred above", Rect(100, 300, 199, 319), Size { 150, 200 }, POPUP_PREFER_ABOVE,
                Rect(100, 100, 249, 299) },
            { "beside, to the right", Rect(100, 100, 199, 119), Size { 150, 200 }, POPUP_BESIDE,
                Rect(200, 100, 349, 299) },
            { "beside, to the left", Rect(900, 100, 949, 119), Size { 150, 200 }, POPUP_BESIDE,
                Rect(750, 100, 899, 299) },
            { "moved inside", Rect(950, 100, 999, 119), Size { 150, 200 }, 0, Rect(850, 120, 999, 319) },
            { "too tall either way: the larger side, shrunk", Rect(100, 350, 199, 369), Size { 150, 900 }, 0,
                Rect(100, 0, 249, 799) },
            { "clipped to the bounds", Rect(-50, 100, 49, 119), Size { 150, 200 }, POPUP_CLIP_HORIZONTAL,
                Rect(0, 120, 99, 319) },
            { "clipped vertically", Rect(100, 350, 199, 369), Size { 150, 600 }, POPUP_CLIP_VERTICAL,
                Rect(100, 370, 249, 799) },
            { "huge: the bounds", Rect(100, 350, 199, 369), Size { INT32_MAX, INT32_MAX }, POPUP_CENTER,
                Rect(0, 0, 999, 799) },
            { "anchor at the end of the range", Rect(INT32_MAX - 5, INT32_MAX - 5, INT32_MAX, INT32_MAX),
                Size { 10, 10 }, POPUP_BESIDE, Rect(990, 790, 999, 799) },
            { "above has room", Rect(100, 650, 199, 669), Size { 150, 400 }, POPUP_CLIP_VERTICAL,
                Rect(100, 250, 249, 649) },
        };
        for (const Row& r : rows) {
            SCOPED_TRACE(r.name);
            const Rect placed = popup_rect_place(screen, r.anchor, r.size, r.flags);
            EXPECT_EQ(placed, r.expected)
                << placed.left << "," << placed.top << "," << placed.right << "," << placed.bottom;
        }
    }

} // namespace

} // namespace interface_measures_test
