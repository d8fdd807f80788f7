// The text view window on the X server: a text longer than the window is reached by Page Down (typed at
// once, while the pointer rests outside the window), Ctrl+End, Ctrl+Home and the wheel, and the pane shows
// its scroll bar; a short text with the row of buttons opens wide enough to show each of its lines whole.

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

    // A short text with the Copy, Print, Save As and Exit buttons (the update check's revision history): the
    // window opens as wide as the text's longest line, so that no line is broken, and the screen shows the
    // pane that wide.
    TEST_F(X11TextViewTest, AShortTextOpensWideEnoughForItsLongestLine)
    {
        using namespace text_view_flags;
        const char* const text
            = "What is new in 24.1:\n\n- Faster library scans\n- Gapless playback for FLAC\n"
              "- The equaliser remembers its presets and the loudness of every song\n";
        TextViewWindow* window = text_view_show(&main_window, String("Check for Update"), String(text),
            nullptr, LEAVE_OPEN | COPY_BUTTON | PRINT_BUTTON | SAVE_AS_BUTTON | EXIT_BUTTON);
        ASSERT_NE(window, nullptr);
        os::WindowHandle const handle = window->handle_get();
        ASSERT_TRUE(await(handle, [&] { return x11_dialog::server_focus_in(handle); }));
        TextViewPane& pane = window->pane();
        TextBox whole(pane.text_box);
        whole.width_set(INT32_MAX);
        const int32_t longest = whole.natural_width_get();
        EXPECT_GT(longest, 20 * window->control_font_height_get() / 2) << "the longest line is measured";
        EXPECT_EQ(pane.text_box.lines_count(), whole.lines_count())
            << "no line is broken: the pane wraps at " << pane.text_box.width_get()
            << ", the longest line is " << longest << " wide";
        // On the screen: the pane's text area reaches past the longest line, and the window's right edge
        // lies beyond it.
        const os::Rect client = x11_dialog::client_screen_rect(handle);
        const os::Rect shown = x11_dialog::screen_rect_of(handle, pane.bounds_get());
        EXPECT_GE(shown.right - shown.left, longest) << "the pane on the screen";
        EXPECT_LE(shown.right, client.right);
        x11_dialog::ScreenImage image;
        ASSERT_TRUE(await(handle, [&] {
            image = x11_dialog::screen_read(client);
            return image.colours_in(shown) > 2;
        })) << "the pane is drawn";
        // The last line ends inside the pane: the pane's background runs on to its right of it.
        const uint32_t back = image.dominant(shown);
        EXPECT_EQ(image.count_other_than(
                      { shown.left + longest + 8, shown.top + 2, shown.right - 2, shown.bottom - 2 }, back),
            0)
            << "nothing but the pane's background right of the text";
        EXPECT_TRUE(x11_dialog::screenshot_save(client, "text_view_short_text"));
        delete window;
    }

} // namespace

} // namespace x11_text_view_test
