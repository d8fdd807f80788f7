// Scroll bars of the text view and of lists on the X server: a text or a list longer than its view shows a
// vertical bar, and only then; a click in the bar's track pages, a drag of its thumb scrolls to where it is
// let go, a click on its arrow moves a line, and the bar follows the keys and the wheel. The view read back
// from the screen shows other lines once scrolled.

#include "framework/controls/list/listbox.h"
#include "framework/controls/scrollbar.h"
#include "framework/controls/text_view_window.h"
#include "framework/window/framework_gui.h"
#include "tests/controls/x11_dialog_fixture.h"

#include <functional>
#include <gtest/gtest.h>
#include <string>
#include <vector>

namespace x11_scroll_bars_test {

namespace {

    using x11_dialog::await;

    class X11ScrollBarsTest : public X11DialogTest { };

    // A point of a window's client area on the screen.
    os::Point on_screen(os::WindowHandle window, int32_t x, int32_t y)
    {
        return os::window_client_to_screen(window, os::Point { x, y });
    }

    // Presses the left button at one point and lets it go at another.
    bool drag(os::Point from, os::Point to)
    {
        return os::input_mouse_move_send(from) && os::input_mouse_button_send(0, false)
            && os::input_mouse_move_send(os::Point { from.x, (from.y + to.y) / 2 })
            && os::input_mouse_move_send(to) && os::input_mouse_button_send(0, true);
    }

    // The pixels of a part of a window as the screen shows them.
    std::vector<uint32_t> shown(os::WindowHandle window, const Rect& rect)
    {
        return x11_dialog::screen_read(x11_dialog::screen_rect_of(window, rect)).pixels;
    }

    // A list of songs shown in the window at a place.
    void list_show(ListboxControl& list, Window& window, int32_t songs, const Rect& place)
    {
        list.window_set(&window);
        for (int32_t i = 1; i <= songs; ++i)
            list.entry_insert(String(("Song " + std::to_string(i)).c_str()), i, String(), 0);
        list.shown_set(true);
        list.rect_set(place);
        list.layout();
    }

    // Whether a part of a window shows more than one colour (something is drawn there).
    bool drawn(os::WindowHandle window, const Rect& rect)
    {
        const os::Rect on = x11_dialog::screen_rect_of(window, rect);
        return x11_dialog::screen_read(on).colours_in(on) > 1;
    }

    // The bar's scrolling as the user does it, checked against the view's first line (`first`), which
    // the bar's value must follow.
    void scroll_by_the_bar(os::WindowHandle handle, ScrollbarControl& bar, const Rect& view,
        const std::function<int32_t()>& first, int32_t last_first)
    {
        ASSERT_EQ(first(), 0);
        const std::vector<uint32_t> top = shown(handle, view);
        // A click in the track below the thumb moves a page.
        Rect thumb = bar.thumb_rect_get();
        const Rect track = bar.track_get();
        const int32_t centre = (bar.bounds_get().left + bar.bounds_get().right) / 2;
        ASSERT_GT(track.bottom - thumb.bottom, 4) << "room below the thumb";
        ASSERT_TRUE(x11_dialog::click_at(on_screen(handle, centre, (thumb.bottom + track.bottom) / 2)));
        ASSERT_TRUE(await(handle, [&] { return first() > 0; })) << "a click in the track pages";
        EXPECT_EQ(bar.value_get(), first());
        EXPECT_TRUE(await(handle, [&] { return shown(handle, view) != top; }))
            << "the view shows other lines";

        // The thumb dragged to the end of the track (let go on the bar) shows the end.
        thumb = bar.thumb_rect_get();
        ASSERT_TRUE(drag(on_screen(handle, centre, (thumb.top + thumb.bottom) / 2),
            on_screen(handle, centre, track.bottom)));
        EXPECT_TRUE(await(handle, [&] { return first() == last_first; }))
            << "dragged to the end: " << first() << " of " << last_first;
        EXPECT_EQ(bar.value_get(), first());

        // A click on the first arrow moves one line back.
        const Rect arrow = bar.first_arrow_get();
        const int32_t before = first();
        ASSERT_TRUE(x11_dialog::click_at(on_screen(handle, centre, (arrow.top + arrow.bottom) / 2)));
        EXPECT_TRUE(await(handle, [&] { return first() == before - 1; })) << first();
        EXPECT_EQ(bar.value_get(), first());
    }

    TEST_F(X11ScrollBarsTest, TheTextViewShowsABarThatScrollsItsText)
    {
        std::string text;
        for (int32_t i = 1; i <= 200; ++i)
            text += "Line " + std::to_string(i) + " of the report\r\n";
        TextViewWindow* window = text_view_show(
            &main_window, String("Report"), String(text.c_str()), nullptr, text_view_flags::LEAVE_OPEN);
        ASSERT_NE(window, nullptr);
        const os::WindowHandle handle = window->handle_get();
        ASSERT_TRUE(await(handle, [&] { return x11_dialog::server_focus_in(handle); }));
        TextViewPane& pane = window->pane();
        ScrollbarControl& bar = pane.vertical_bar_get();
        ASSERT_TRUE(await(handle, [&] { return bar.visible_get(); })) << "the long text has a bar";
        const Rect b = bar.bounds_get(), p = pane.bounds_get();
        EXPECT_EQ(b.right, p.right - pane.padding_get()) << "at the pane's right edge";
        EXPECT_GT(b.bottom - b.top, (p.bottom - p.top) / 2);
        EXPECT_LT(pane.text_rect_get().right, b.left) << "the text stops short of the bar";
        EXPECT_TRUE(bar.scrollable_is());
        const int32_t lines = pane.text_box.lines_count(), page = pane.text_box.page_lines_get();
        EXPECT_EQ(bar.button_size_get(), page) << "the thumb shows the page of " << lines << " lines";
        EXPECT_TRUE(await(handle, [&] { return drawn(handle, b); })) << "the bar is drawn";

        scroll_by_the_bar(
            handle, bar, pane.text_rect_get(), [&] { return pane.text_box.first_line_get(); }, lines - page);

        // The keys and the wheel move the bar with the text.
        ASSERT_TRUE(x11_dialog::type(handle, "Ctrl+Home"));
        EXPECT_TRUE(
            await(handle, [&] { return pane.text_box.first_line_get() == 0 && bar.value_get() == 0; }));
        ASSERT_TRUE(os::input_mouse_move_send(x11_dialog::control_centre_screen(*window, pane)));
        ASSERT_TRUE(os::input_wheel_send(-3, false));
        EXPECT_TRUE(await(handle, [&] { return pane.text_box.first_line_get() > 0; }));
        EXPECT_EQ(bar.value_get(), pane.text_box.first_line_get());
        delete window;

        // A text that fits has no bar.
        TextViewWindow* short_view = text_view_show(&main_window, String("Note"),
            String("One line\r\nTwo lines\r\n"), nullptr, text_view_flags::LEAVE_OPEN);
        ASSERT_NE(short_view, nullptr);
        EXPECT_TRUE(
            await(short_view->handle_get(), [&] { return short_view->pane().text_box.lines_count() > 0; }));
        EXPECT_FALSE(short_view->pane().vertical_bar_get().visible_get());
        delete short_view;
    }

    TEST_F(X11ScrollBarsTest, AListShowsABarThatScrollsItsRows)
    {
        const os::WindowHandle handle = main_window.handle_get();
        ListboxControl list;
        list_show(list, main_window, 100, Rect(20, 20, 319, 419));
        main_window.invalidate();
        ScrollbarControl& bar = list.scrollbar_get();
        ASSERT_TRUE(bar.visible_get()) << "100 rows do not fit";
        EXPECT_EQ(bar.bounds_get().right, list.bounds_get().right);
        EXPECT_LT(list.rows_rect_get().right, bar.bounds_get().left) << "the rows stop short of the bar";
        ASSERT_TRUE(await(handle, [&] { return drawn(handle, bar.bounds_get()); })) << "the bar is drawn";

        scroll_by_the_bar(
            handle, bar, list.rows_rect_get(), [&] { return list.top_get(); },
            list.count_get() - list.rows_full_get());

        // A list that fits has no bar.
        ListboxControl few;
        list_show(few, main_window, 3, Rect(400, 20, 699, 419));
        EXPECT_FALSE(few.scrollbar_get().visible_get());
        few.window_set(nullptr);
        list.window_set(nullptr);
    }

} // namespace

} // namespace x11_scroll_bars_test
