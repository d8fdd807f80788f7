// The main window changing size under a window manager (openbox, on an X server of the test's own) and
// pages taller than their room, as a person meets them: a rating being typed into the Song Table keeps
// its editor on its cell when the window is restored from maximised, and the column headers stand over
// their columns; the Details page of a small window scrolls by the wheel, over its fields and over its
// scroll bar, and nothing of it is painted outside the page.
// Pictures go to TEMBROLA_SCREENSHOTS when it names a folder.

#include "app/main_window/main_app.h"
#include "framework/controls/groupbox.h"
#include "framework/controls/message_window.h"
#include "framework/controls/scrollbar.h"
#include "framework/controls/table/table.h"
#include "framework/os/window/messages.h"
#include "tests/app/x11_managed_app_fixture.h"
#include "tests/controls/x11_dpi_server.h"

#include <cstdlib>
#include <gtest/gtest.h>
#include <string>
#include <vector>

namespace x11_window_resize_test {

namespace {

    using x11_dialog::ScreenImage;

    constexpr int32_t AWAIT_MS = 20000;

    using x11_dpi::picture_keep;
    using x11_dpi::settle;

    std::string describe(const Rect& r)
    {
        return "(" + std::to_string(r.left) + "," + std::to_string(r.top) + ")-(" + std::to_string(r.right)
            + "," + std::to_string(r.bottom) + ")";
    }

    // A key as a hand presses it: down, a pause, up, a pause; the window's loop runs all the while.
    bool key_press(os::WindowHandle handle, uint32_t key)
    {
        if (!os::input_key_send(key, false))
            return false;
        settle(handle, 60);
        if (!os::input_key_send(key, true))
            return false;
        settle(handle, 60);
        return true;
    }

    // The main window once it has painted all it has to.
    bool painted(MainApp& app)
    {
        return x11_dialog::await(
            app.handle_get(), [&] { return x11_dialog::paint_settled(app); }, AWAIT_MS);
    }

    std::vector<std::string> g_said;
    void message_answer(MessageWindow& window)
    {
        const String text = window.message_pane().text_get();
        g_said.push_back(window.message_pane().wide_is() ? utf8_from_wide(text) : std::string(text.data()));
        window.command_post(COMMAND_MESSAGE_ANSWER_FIRST, 0);
    }

    class X11WindowResizeTest : public X11ManagedAppTest {
    protected:
        void TearDown() override
        {
            message_window_shown_hook_set(nullptr);
            X11ManagedAppTest::TearDown();
        }
    };

    // Maximised, a person clicks a song's Rating cell and types 55 without confirming it, then restores
    // the window with the window manager. The editor stands on its cell, where the screen shows it, and
    // every column header stands over its column; Enter keeps the 55 the person sees.
    TEST_F(X11WindowResizeTest, ACellEditorAndTheHeadersFollowTheColumnsWhenTheWindowIsRestored)
    {
        MainApp app;
        ASSERT_TRUE(main_window_ready(app));
        const os::WindowHandle handle = app.handle_get();
        ASSERT_TRUE(
            songs_shown_first_focused(app, { "/m/A/B/1 One.mp3", "/m/A/B/2 Two.mp3", "/m/A/B/3 Three.mp3" }));
        g_said.clear();
        message_window_shown_hook_set(message_answer);
        ASSERT_TRUE(painted(app));
        const os::Rect frame = os::window_rect_get(handle);
        const uint64_t native
            = x11_window_manager::window_at((frame.left + frame.right) / 2, (frame.top + frame.bottom) / 2);
        ASSERT_NE(native, 0u);
        ASSERT_TRUE(x11_window_manager::maximize_ask(native));
        ASSERT_TRUE(x11_dialog::await(
            handle, [&] { return os::window_rect_get(handle).width() > 1800; }, AWAIT_MS));
        ASSERT_TRUE(painted(app));

        TableControl& table = app.song_table;
        const Rect wide_cell = table.cell_rect_get(1, SONG_COLUMN_RATING1);
        ASSERT_TRUE(x11_dialog::click_at(os::window_client_to_screen(handle,
            os::Point { (wide_cell.left + wide_cell.right) / 2, (wide_cell.top + wide_cell.bottom) / 2 })));
        ASSERT_TRUE(x11_dialog::await(handle, [&] { return table.cell_editing_is(1, SONG_COLUMN_RATING1); }));
        for (const uint32_t key : { os::VK_END, os::VK_BACK, os::VK_BACK, uint32_t('5'), uint32_t('5') })
            ASSERT_TRUE(key_press(handle, key));
        ASSERT_NE(table.editor_get(), nullptr);
        ASSERT_TRUE(x11_dialog::await(handle, [&] { return table.editor_get()->text_get() == String("55"); }))
            << table.editor_get()->text_get().data();

        ASSERT_TRUE(x11_window_manager::restore_ask(native));
        ASSERT_TRUE(x11_dialog::await(
            handle, [&] { return os::window_rect_get(handle).width() < 1200; }, AWAIT_MS));
        ASSERT_TRUE(painted(app));
        settle(handle, 300);
        ASSERT_TRUE(painted(app));
        picture_keep(handle, "resized-table-editing");
        ASSERT_TRUE(table.cell_editing_is(1, SONG_COLUMN_RATING1)) << "the edit ended";

        // The editor is on its cell, inside the window.
        const Rect cell = table.cell_rect_get(1, SONG_COLUMN_RATING1);
        const Rect editor = table.editor_get()->bounds_get();
        EXPECT_EQ(editor.left, cell.left) << describe(editor) << " for the cell " << describe(cell);
        EXPECT_EQ(editor.top, cell.top) << describe(editor) << " for the cell " << describe(cell);
        EXPECT_EQ(editor.bottom, cell.bottom) << describe(editor) << " for the cell " << describe(cell);
        EXPECT_GE(editor.right, cell.right) << describe(editor) << " for the cell " << describe(cell);
        const os::Rect client = os::window_client_rect_get(handle);
        EXPECT_LT(editor.right, client.right) << describe(editor) << " is outside the window";
        // The screen shows it there: the editor's dark frame runs down the cell's left edge, where a
        // cell that is not edited shows the row's light background.
        const ScreenImage shown = x11_dialog::screen_read(x11_dialog::screen_rect_of(handle, cell));
        ASSERT_GT(shown.width(), 0);
        int32_t dark = 0;
        for (int32_t y = shown.rect.top; y < shown.rect.bottom; ++y) {
            const uint32_t p = shown.at(shown.rect.left, y);
            dark += ((p >> 16) & 0xFF) < 0x60 && ((p >> 8) & 0xFF) < 0x60 && (p & 0xFF) < 0x60;
        }
        EXPECT_GT(dark, shown.height() / 2) << "the screen shows no editor on the cell";

        // Every header stands over its column.
        for (int32_t c = 0; c < table.column_count_get(); ++c) {
            const TableColumn* column = table.column_get(c);
            if (!column->shown_is())
                continue;
            const Rect top_cell = table.cell_rect_get(0, c);
            const Rect header = column->header.bounds_get();
            SCOPED_TRACE(c);
            EXPECT_EQ(header.left, top_cell.left) << describe(header) << " over " << describe(top_cell);
            EXPECT_EQ(header.width(), column->width) << describe(header);
        }

        // Enter keeps what the person sees in the editor.
        ASSERT_TRUE(key_press(handle, os::VK_RETURN));
        EXPECT_TRUE(
            x11_dialog::await(handle, [&] { return !table.cell_editing_is(1, SONG_COLUMN_RATING1); }));
        settle(handle, 300);
        EXPECT_EQ(table.cell_number_get(1, SONG_COLUMN_RATING1), 55);
        EXPECT_TRUE(g_said.empty()) << g_said.front();
        main_window_close(app);
    }

    // The screen's part of a rectangle of the main window's client area.
    ScreenImage client_read(MainApp& app, const Rect& r)
    {
        return x11_dialog::screen_read(x11_dialog::screen_rect_of(app.handle_get(), r));
    }

    // The pixels of an image outside a rectangle of the screen.
    std::vector<uint32_t> outside_tab(const ScreenImage& image, const os::Rect& tab)
    {
        std::vector<uint32_t> kept;
        for (int32_t y = image.rect.top; y < image.rect.bottom; ++y)
            for (int32_t x = image.rect.left; x < image.rect.right; ++x)
                if (x < tab.left || x >= tab.right || y < tab.top || y >= tab.bottom)
                    kept.push_back(image.at(x, y));
        return kept;
    }

    // Where the pointer goes over a control of the main window.
    bool pointer_to(MainApp& app, const Rect& r)
    {
        return os::input_mouse_move_send(os::window_client_to_screen(
            app.handle_get(), os::Point { (r.left + r.right) / 2, (r.top + r.bottom) / 2 }));
    }

    // Turns the wheel one notch at a time (towards the user: down) and waits for the page to move.
    bool wheel_turn(MainApp& app, GroupboxControl& page, int32_t notches)
    {
        const int32_t before = page.scroll_offset_get();
        for (int32_t i = 0; i < std::abs(notches); ++i) {
            if (!os::input_wheel_send(notches < 0 ? -1 : 1, false))
                return false;
            settle(app.handle_get(), 80);
        }
        return x11_dialog::await(
            app.handle_get(), [&] { return page.scroll_offset_get() != before; }, 3000);
    }

    // In a window of 900 x 520 the Details page is taller than its room. The wheel scrolls it, over a
    // field, over a slider (which keeps its value) and over the page's scroll bar; scrolled, nothing of
    // it shows below the page, and after another folder and Details again nothing of it shows over the
    // folder buttons.
    TEST_F(X11WindowResizeTest, TheWheelScrollsTheDetailsPageAndNothingOfItIsPaintedOutsideIt)
    {
        MainApp app;
        ASSERT_TRUE(main_window_ready(app));
        const os::WindowHandle handle = app.handle_get();
        os::window_position_set(handle, os::HWND_TOP, 20, 20, 900, 520, 0);
        ASSERT_TRUE(x11_dialog::await(
            handle, [&] { return os::window_rect_get(handle).height() == 520; }, AWAIT_MS));
        const Rect details_tab = app.drawer.folder_get(TAB_DETAILS)->tab.rect;
        const Rect songs_tab = app.drawer.folder_get(TAB_SONGS)->tab.rect;
        ASSERT_TRUE(painted(app));
        ASSERT_TRUE(x11_dialog::click_at(os::window_client_to_screen(handle,
            os::Point {
                (details_tab.left + details_tab.right) / 2, (details_tab.top + details_tab.bottom) / 2 })));
        ASSERT_TRUE(x11_dialog::await(handle, [&] { return app.drawer.current_get() == TAB_DETAILS; }));
        GroupboxControl& page = *app.drawer.folder_get(TAB_DETAILS)->panel;
        ASSERT_TRUE(x11_dialog::await(handle, [&] { return page.scrolling_get(); })) << "the page fits";
        settle(handle, 600); // the folder's slide
        ASSERT_TRUE(painted(app));
        const Rect b = page.bounds_get();
        const Rect client = app.content_rect_get();
        // Above the page: the folder buttons; below it: the rest of the window.
        const Rect above(client.left, app.drawer.bounds_get().top, client.right, b.top - 1);
        const Rect below(
            client.left, b.bottom + 1, client.right, os::window_client_rect_get(handle).bottom - 1);
        ASSERT_GT(below.height(), 2);
        // The pointer rests on the page's scroll bar whenever the screen is read: the open folder's
        // button, which shows the pointer and the keys, is left out of the comparison.
        const os::Rect open_tab = x11_dialog::screen_rect_of(handle, details_tab);
        ASSERT_TRUE(pointer_to(app, page.scrollbar_get().bounds_get()));
        settle(handle, 300);
        ASSERT_TRUE(painted(app));
        const ScreenImage above_before = client_read(app, above);
        const ScreenImage below_before = client_read(app, below);
        picture_keep(handle, "details-page-top");

        // Over a field.
        Control* field = app.option_controls.control_get("UnratedRating");
        ASSERT_NE(field, nullptr);
        ASSERT_TRUE(pointer_to(app, field->bounds_get()));
        settle(handle, 100);
        EXPECT_TRUE(wheel_turn(app, page, -2)) << "the wheel over a field does not scroll the page";
        // Over a slider, which keeps its value.
        auto* slider = dynamic_cast<ScrollbarControl*>(app.option_controls.control_get("RatingFactor"));
        ASSERT_NE(slider, nullptr);
        const int32_t slider_value = slider->value_get();
        Rect slider_shown = slider->bounds_get();
        slider_shown.intersect(page.item_area_get());
        if (slider_shown.height() > 4) {
            ASSERT_TRUE(pointer_to(app, slider_shown));
            settle(handle, 100);
            EXPECT_TRUE(wheel_turn(app, page, -1)) << "the wheel over a slider does not scroll the page";
            EXPECT_EQ(slider->value_get(), slider_value) << "the wheel meant for the page moved a slider";
        }
        // Over the page's scroll bar: up to the top, down to the end and a notch back.
        ASSERT_TRUE(pointer_to(app, page.scrollbar_get().bounds_get()));
        settle(handle, 100);
        EXPECT_TRUE(wheel_turn(app, page, 30)) << "the wheel up over the scroll bar does not scroll the page";
        EXPECT_EQ(page.scroll_offset_get(), 0);
        EXPECT_TRUE(wheel_turn(app, page, -30))
            << "the wheel down over the scroll bar does not scroll the page";
        const int32_t bottom = page.scroll_offset_get();
        EXPECT_EQ(bottom, page.scroll_maximum_get() + 1 - page.scroll_page_get());
        EXPECT_TRUE(wheel_turn(app, page, 1));
        EXPECT_LT(page.scroll_offset_get(), bottom);
        ASSERT_TRUE(painted(app));
        settle(handle, 200);
        ASSERT_TRUE(painted(app));
        picture_keep(handle, "details-page-scrolled");
        EXPECT_EQ(client_read(app, below).pixels, below_before.pixels)
            << "the scrolled page shows below itself";
        EXPECT_EQ(outside_tab(client_read(app, above), open_tab), outside_tab(above_before, open_tab))
            << "the scrolled page shows above itself";

        // Another folder and back, by their buttons: the page keeps its place, inside itself.
        ASSERT_TRUE(x11_dialog::click_at(os::window_client_to_screen(handle,
            os::Point { (songs_tab.left + songs_tab.right) / 2, (songs_tab.top + songs_tab.bottom) / 2 })));
        ASSERT_TRUE(x11_dialog::await(handle, [&] { return app.drawer.current_get() == TAB_SONGS; }))
            << "the click on the Songs button did not reach it";
        settle(handle, 600);
        ASSERT_TRUE(x11_dialog::click_at(os::window_client_to_screen(handle,
            os::Point {
                (details_tab.left + details_tab.right) / 2, (details_tab.top + details_tab.bottom) / 2 })));
        ASSERT_TRUE(x11_dialog::await(handle, [&] { return app.drawer.current_get() == TAB_DETAILS; }))
            << "the click on the Details button did not reach it";
        ASSERT_TRUE(pointer_to(app, page.scrollbar_get().bounds_get()));
        settle(handle, 600);
        ASSERT_TRUE(painted(app));
        picture_keep(handle, "details-page-again");
        EXPECT_GT(page.scroll_offset_get(), 0);
        EXPECT_EQ(outside_tab(client_read(app, above), open_tab), outside_tab(above_before, open_tab))
            << "the page shows over the folder buttons";
        EXPECT_EQ(client_read(app, below).pixels, below_before.pixels) << "the page shows below itself";
        main_window_close(app);
    }

} // namespace

} // namespace x11_window_resize_test
