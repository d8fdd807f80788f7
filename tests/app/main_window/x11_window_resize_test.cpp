// The main window changing size under a window manager (openbox, on an X server of the test's own), as a
// person meets it: a rating being typed into the Song Table keeps its editor on its cell when the window
// is restored from maximised, and the column headers stand over their columns.
// Pictures go to TEMBROLA_SCREENSHOTS when it names a folder.

#include "app/main_window/main_app.h"
#include "framework/controls/message_window.h"
#include "framework/controls/table/table.h"
#include "framework/os/window/messages.h"
#include "tests/app/x11_app_window_manager_fixture.h"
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

    class X11WindowResizeTest : public X11AppUnderWindowManagerTest {
    protected:
        void TearDown() override
        {
            message_window_shown_hook_set(nullptr);
            X11AppUnderWindowManagerTest::TearDown();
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

} // namespace

} // namespace x11_window_resize_test
