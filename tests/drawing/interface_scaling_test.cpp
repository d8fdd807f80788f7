/*
 * Checks how font points, gaps and borders turn into pixels, how font descriptions are filled from
 * the settings, and how the enlarge and shrink commands change the font size. The conversions take
 * the dpi from the screen canvas and the factors from the settings; a canvas passed in adds its
 * own scale, and a null one means no extra scale. The commands write the new size back to the
 * settings, where the next conversion finds it. The command test also needs a running window
 * system, since it looks at the message queue.
 */
#include "drawing_test_support.h"
#include "framework/drawing/canvas.h"
#include "framework/drawing/interface_scaling.h"
#include "framework/os/drawing/gdi.h"
#include "framework/os/window/messages.h"
#include "framework/os/window/window_system.h"
#include "tests/os/gdi_test_support.h"

#include <gtest/gtest.h>

namespace interface_scaling_test {

namespace {

    class InterfaceScaling : public testing::Test {
    protected:
        void TearDown() override
        {
            os::screen_dpi_set(96);
            screen_canvas_refresh();
        }
        // The two calls belong together: the conversions go by the screen canvas, which takes up
        // the new dpi when it is refreshed.
        void dpi_set(int dpi)
        {
            os::screen_dpi_set(dpi);
            screen_canvas_refresh();
        }
        drawing_test::TestSettings settings; // ControlFontSize 10, GapFactor 0.25, borders 0.35 and 0.25
    };

    TEST_F(InterfaceScaling, ConversionsAt96_120And144Dpi)
    {
        // The whole em is cut off, not rounded: 120 x 10 / 72 = 16.67 gives 16. The gap is 0.3 of
        // the exact em, so 16.67 gives 5, where the cut-off 16 would give 4.8.
        struct Row {
            int dpi;
            double em_exact;
            int32_t em, line, gap, control_border, sizable_border, static_border;
        } const rows[] = {
            { 96, 96 * 10 / 72.0, 13, 1, 4, 1, 3, 3 },
            { 120, 120 * 10 / 72.0, 16, 1, 5, 2, 4, 3 },
            { 144, 144 * 10 / 72.0, 20, 1, 6, 2, 5, 4 },
        };
        for (const Row& r : rows) {
            SCOPED_TRACE(r.dpi);
            dpi_set(r.dpi);
            EXPECT_NEAR(em_pixels_exact_get(1, nullptr), r.em_exact, 1e-9);
            EXPECT_EQ(em_pixels_get(1, nullptr), r.em);
            EXPECT_EQ(em_line_width_get(nullptr), r.line);
            EXPECT_EQ(gap_pixels_get(1, nullptr), r.gap);
            EXPECT_EQ(control_border_pixels(), r.control_border);
            EXPECT_EQ(sizable_border_pixels(), r.sizable_border);
            EXPECT_EQ(static_border_pixels(), r.static_border);
        }
    }

    TEST_F(InterfaceScaling, ThinLinesFollowTheControlFont)
    {
        // The sizes sit on both sides of each step. At 96 dpi 22 points are 29.3 pixels and 23 are
        // 30.7, where the line becomes 2; 33 are 44 and 34 are 45.3, where it becomes 3. Even 2
        // points still give a line of 1.
        struct Row {
            double size;
            int32_t line;
        } const rows[] = { { 2, 1 }, { 10, 1 }, { 15, 1 }, { 22, 1 }, { 23, 2 }, { 33, 2 }, { 34, 3 } };
        for (const Row& r : rows) {
            SCOPED_TRACE(r.size);
            settings.numbers[SETTING_CONTROL_FONT_SIZE] = r.size;
            EXPECT_EQ(em_line_width_get(nullptr), r.line);
        }
        settings.numbers[SETTING_CONTROL_FONT_SIZE] = 15;
        EXPECT_EQ(em_pixels_get(1, nullptr), 20);
    }

    TEST_F(InterfaceScaling, AScaledCanvasScalesTheResults)
    {
        os::test::TestSurface s(10, 10);
        Canvas c;
        c.hdc_set(s.dc());
        EXPECT_EQ(gap_pixels_get(1, &c), 4);
        // 192 units per inch on a 96 dpi screen give a scale of 2, so the em of 13.33 becomes
        // 26.67 and the gap 8.
        c.mapping_units_set(Size { 192, 192 }); // two logical units per pixel
        EXPECT_DOUBLE_EQ(c.scale_y_get(), 2.0);
        EXPECT_NEAR(em_pixels_exact_get(1, &c), 2 * 96 * 10 / 72.0, 1e-9);
        EXPECT_EQ(gap_pixels_get(1, &c), 8);
        // A canvas that is not scaling leaves the gap alone even with a scale of its own.
        Canvas plain;
        plain.scale_set(Size { 1, 1 }, Size { 3, 3 });
        EXPECT_FALSE(plain.scaling_get());
        EXPECT_EQ(gap_pixels_get(1, &plain), 4);
        // The em does follow the scale, even with scaling off: 3 x 13.33 = 40.
        EXPECT_NEAR(em_pixels_exact_get(1, &plain), 3 * 96 * 10 / 72.0, 1e-9);
    }

    TEST_F(InterfaceScaling, BordersAreClamped)
    {
        // Upper limits differ, 100 for the sizable border and 80 for the static one. Below, zero
        // and negative settings still give a border of 1 pixel.
        settings.numbers[SETTING_SIZABLE_BORDER_THICKNESS] = 500;
        settings.numbers[SETTING_STATIC_BORDER_THICKNESS] = 500;
        EXPECT_EQ(sizable_border_pixels(), 100);
        EXPECT_EQ(static_border_pixels(), 80);
        settings.numbers[SETTING_SIZABLE_BORDER_THICKNESS] = 0;
        settings.numbers[SETTING_STATIC_BORDER_THICKNESS] = -4;
        EXPECT_EQ(sizable_border_pixels(), 1);
        EXPECT_EQ(static_border_pixels(), 1);
        settings.numbers[SETTING_BORDER_THICKNESS] = 0;
        EXPECT_EQ(control_border_pixels(), 1);
        EXPECT_DOUBLE_EQ(gap_factor_scaled(), 0.25 * 1.2);
    }

    TEST_F(InterfaceScaling, FontSpecsFromTheSettings)
    {
        settings.texts[SETTING_CONTROL_FONT_FACE] = "Liberation Sans";
        settings.texts[SETTING_MENU_FONT_FACE] = "DejaVu Sans";
        settings.numbers[SETTING_CONTROL_FONT_BOLD] = 1;
        settings.numbers[SETTING_CONTROL_FONT_CHARSET] = 204;
        // Above the limit: the font description gets 200.
        settings.numbers[SETTING_CONTROL_FONT_SIZE] = 300;
        FontSpec control;
        control_font_spec_fill(control);
        EXPECT_STREQ(control.face.data(), "Liberation Sans");
        EXPECT_EQ(control.size, 200.0);
        EXPECT_EQ(control.flags, FONT_BOLD);
        EXPECT_EQ(control.charset, 204);
        settings.numbers[SETTING_CONTROL_FONT_SIZE] = 10;
        FontSpec menu;
        menu_font_spec_fill(menu, 0.5);
        EXPECT_STREQ(menu.face.data(), "DejaVu Sans");
        // The bracket comes to 1, so the menu font is 10 x 1.08 = 10.8 points, halved here to 5.4
        // by the scale argument.
        EXPECT_DOUBLE_EQ(menu.size, 10 * (0.25 * 3 + 0.25) * 1.08 * 0.5);
        // Bold is set for the control font, and the menu font takes it over; only the face has a
        // setting of its own here.
        EXPECT_EQ(menu.flags, FONT_BOLD);
        // 10.8 x 0.01 would be 0.108 points; the size is raised to 2.
        menu_font_spec_fill(menu, 0.01);
        EXPECT_EQ(menu.size, 2.0);
    }

    TEST_F(InterfaceScaling, SizeCommandsStepHalfAPointAndDropHeldKeys)
    {
        ASSERT_TRUE(os::window_system_start(os::BackendKind::Headless));
        os::WindowClass c;
        c.name = u"Scaling Test";
        c.procedure = os::default_window_procedure;
        ASSERT_TRUE(os::window_class_register(c));
        os::WindowCreate create;
        create.class_name = c.name;
        create.style = os::WS_POPUP;
        create.size = { 20, 20 };
        const os::WindowHandle window = os::window_create(create);
        // Two key messages stand for a key held down, and the WM_USER message for other work in
        // the queue. The command must discard the first kind, or each waiting repeat could change
        // the size again, and leave the second.
        ASSERT_TRUE(os::message_post(window, os::WM_KEYDOWN, 0x7A, 0));
        ASSERT_TRUE(os::message_post(window, os::WM_KEYDOWN, 0x7A, 0));
        ASSERT_TRUE(os::message_post(window, os::WM_USER, 0, 0));

        EXPECT_TRUE(interface_size_command(COMMAND_INTERFACE_ENLARGE));
        EXPECT_DOUBLE_EQ(control_font_size_get(), 10.5);
        os::Message m;
        // Looks without removing, over the whole range of keyboard messages.
        EXPECT_FALSE(
            os::message_peek(m, os::WindowHandle {}, os::WM_KEYFIRST, os::WM_KEYLAST, os::PM_NOREMOVE));
        EXPECT_TRUE(
            os::message_peek(m, os::WindowHandle {}, os::WM_USER, os::WM_USER, os::PM_REMOVE)); // kept

        EXPECT_TRUE(interface_size_command(COMMAND_INTERFACE_SHRINK));
        EXPECT_DOUBLE_EQ(control_font_size_get(), 10.0);
        // At the ends of the range, 50 and 2, a further step leaves the size as it is.
        settings.numbers[SETTING_CONTROL_FONT_SIZE] = 50;
        interface_size_command(COMMAND_INTERFACE_ENLARGE);
        EXPECT_DOUBLE_EQ(control_font_size_get(), 50.0);
        settings.numbers[SETTING_CONTROL_FONT_SIZE] = 2;
        interface_size_command(COMMAND_INTERFACE_SHRINK);
        EXPECT_DOUBLE_EQ(control_font_size_get(), 2.0);
        EXPECT_FALSE(interface_size_command(11123));
        // One write for each of the four accepted commands, including the two that ran into a
        // limit. The unknown command wrote nothing, and the direct changes to numbers above are
        // not counted.
        EXPECT_EQ(settings.writes, 4);
        os::window_system_stop();
    }

} // namespace

} // namespace interface_scaling_test
