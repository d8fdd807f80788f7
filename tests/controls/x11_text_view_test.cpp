// The text view window on the X server: a text longer than the window is reached by Page Down (typed at
// once, while the pointer rests outside the window), Ctrl+End, Ctrl+Home and the wheel, and the pane shows
// its scroll bar.

#include "framework/controls/text_view_window.h"
#include "framework/window/framework_gui.h"
#include "tests/controls/x11_dialog_fixture.h"

#include <gtest/gtest.h>
#include <string>

namespace x11_text_view_test {

namespace {

    using x11_dialog::await;

    class X11TextViewTest : public X11DialogTest { };

    TEST_F(X11TextViewTest, KeysAndTheWheelScrollALongText)
    {
        // The pointer rests in a corner of the screen, away from where the window opens: the first key
        // typed must reach the window all the same.
        const os::Size screen = os::screen_size_get();
        ASSERT_TRUE(os::input_mouse_move_send(os::Point { screen.width - 1, screen.height - 1 }));
        std::string text;
        for (int32_t i = 1; i <= 300; ++i)
            text += "Line " + std::to_string(i) + " of the import report\r\n";
        TextViewWindow* window = text_view_show(
            &main_window, String("Report"), String(text.c_str()), nullptr, text_view_flags::LEAVE_OPEN);
        ASSERT_NE(window, nullptr);
        os::WindowHandle const handle = window->handle_get();
        ASSERT_TRUE(await(handle, [&] { return x11_dialog::server_focus_in(handle); }));
        TextViewPane& pane = window->pane();
        EXPECT_TRUE(await(handle, [&] { return pane.vertical_bar_shown; }))
            << "the long text has a scroll bar";
        EXPECT_EQ(pane.text_box.first_line_get(), 0);

        ASSERT_TRUE(x11_dialog::type(handle, "PgDn"));
        EXPECT_TRUE(await(handle, [&] { return pane.text_box.first_line_get() > 0; })) << "Page Down scrolls";
        ASSERT_TRUE(x11_dialog::type(handle, "Ctrl+End"));
        EXPECT_TRUE(await(handle, [&] { return pane.text_box.first_line_get() > 250; }))
            << "Ctrl+End shows the end: " << pane.text_box.first_line_get();
        ASSERT_TRUE(x11_dialog::type(handle, "Ctrl+Home"));
        EXPECT_TRUE(await(handle, [&] { return pane.text_box.first_line_get() == 0; }));

        // The wheel over the text scrolls it down.
        ASSERT_TRUE(os::input_mouse_move_send(x11_dialog::control_centre_screen(*window, pane)));
        ASSERT_TRUE(os::input_wheel_send(-3, false));
        EXPECT_TRUE(await(handle, [&] { return pane.text_box.first_line_get() > 0; }))
            << "the wheel scrolls: " << pane.text_box.first_line_get();
        delete window;
    }

} // namespace

} // namespace x11_text_view_test
