// The macro manager and the editbox statistics window on the X server: keys move through the macro
// table and a click on Play or Record ends the manager with the slot's answer; the statistics window
// shows the report as rows and Copy puts the report on the clipboard.

#include "framework/controls/editbox/editbox.h"
#include "framework/controls/editbox/editbox_macros.h"
#include "framework/controls/push_button.h"
#include "framework/desktop/clipboard.h"
#include "framework/dialogs/tools/macro_manager.h"
#include "framework/dialogs/windows/editbox_statistics_window.h"
#include "tests/controls/home_folder.h"
#include "tests/controls/x11_window_png.h"

#include <cstdlib>
#include <gtest/gtest.h>
#include <string>

namespace x11_macro_manager_test {

namespace {

    using x11_dialog::await;

    class X11MacroManagerTest : public X11DialogTest {
    protected:
        HomeFolder home;
    };

    // A control is there to click once the server shows it painted (its face, border and caption).
    bool shown_on_screen(Window& window, Control& control)
    {
        const os::WindowHandle handle = window.handle_get();
        return await(
            handle,
            [&] {
                // An image without width means that nothing could be read yet, so the wait goes
                // on.
                const x11_dialog::ScreenImage image
                    = x11_dialog::screen_read(x11_dialog::screen_rect_of(handle, control.bounds_get()));
                return image.width() > 0 && image.colours_in(image.rect) > 2;
            },
            20000);
    }

    // Answers false when the control was never painted or the click could not be made. Callers
    // then close the window by a posted command, so a failed click ends in a failed expectation
    // and not in a test that hangs.
    bool click(Window& window, Control& control)
    {
        return shown_on_screen(window, control)
            && x11_dialog::click_at(x11_dialog::control_centre_screen(window, control));
    }

    void screenshot(Window& window, const char* name)
    {
        if (const char* shot = std::getenv("TEMBROLA_SCREENSHOT"))
            x11_dialog::window_png_write(window.handle_get(), std::string(shot) + "." + name + ".png");
    }

    // The button is the input, set by the test before the manager opens; the other fields are what
    // manager_steps reports back.
    struct Script {
        int32_t button = 0; // the feature button to click: 2 Play, 3 Record
        bool focused = false;
        bool clicked = false;
        std::string row3;
        int32_t rows = 0;
    };
    Script g_script;

    // Records the table, moves to slot 3 by keys and clicks the chosen button. Each stage depends
    // on the one before, and a failure in any of them leads to the posted command at the end.
    void manager_steps(MacroManagerWindow& window)
    {
        const os::WindowHandle handle = window.handle_get();
        TableControl& table = window.table_get();
        g_script.rows = table.row_count_get();
        g_script.row3 = table.cell_text_get(3, 1).data();
        // May be null; the later conditions test it before use, so a missing button is reported as
        // a failure and not dereferenced.
        ButtonControl* button = table.feature_button_get(g_script.button);
        // Down from the first row to slot 3, as the user presses the keys.
        // Keys go to the table once the window is shown painted and holds the server's focus.
        const bool server = await(
                                handle, [&] { return x11_dialog::server_focus_in(handle); }, 20000)
            && button && shown_on_screen(window, *button);
        // Set after the wait, right before the keys, so that three times Down leads from row 0 to
        // exactly row 3.
        table.focus_row_set(0);
        const bool typed = server && x11_dialog::type(handle, "Down,Down,Down");
        g_script.focused = typed
            && await(
                handle, [&] { return table.focus_row_get() == 3; }, 20000);
        // Tells which stage failed: the focus or painting, the typing, or the keys' effect on the
        // table.
        if (!g_script.focused)
            ADD_FAILURE() << "server focus " << server << ", typed " << typed << ", row "
                          << table.focus_row_get();
        // Only the pass for Play takes the picture, since the pass for Record would write the same
        // file again.
        if (g_script.focused && g_script.button == 2)
            screenshot(window, "macro-manager");
        // A successful click ends the manager by itself and supplies the answer. Only without one
        // is a command posted, so that macro_manager_run can still return.
        g_script.clicked = g_script.focused && button && click(window, *button);
        if (!g_script.clicked)
            window.command_post(11022, 0);
    }

    TEST_F(X11MacroManagerTest, PlayAndRecordOnSlotThreeAnswerFourAndMinusFour)
    {
        ASSERT_TRUE(macro_text_write(3, String("Ctrl+C,A")));
        MacroManagerWindow::shown_hook_set(manager_steps);
        // A new Script also resets the recorded fields, so the second pass cannot succeed on
        // results of the first.
        g_script = Script { .button = 2 };
        // The answer is the slot plus one, 3 giving 4, and Record gives the same number negated.
        // Zero is thereby left for an end without either, as OK gives in the delete test.
        EXPECT_EQ(macro_manager_run(&main_window), 4);
        EXPECT_TRUE(g_script.focused);
        EXPECT_TRUE(g_script.clicked);
        EXPECT_EQ(g_script.rows, 11) << "slots 0 to 10";
        EXPECT_EQ(g_script.row3, "Ctrl+C,A");

        g_script = Script { .button = 3 };
        EXPECT_EQ(macro_manager_run(&main_window), -4);
        EXPECT_TRUE(g_script.clicked);
        MacroManagerWindow::shown_hook_set(nullptr);
        String stored;
        ASSERT_TRUE(macro_text_read(3, stored));
        EXPECT_STREQ(stored.data(), "Ctrl+C,A") << "Play and Record store the table as it is";
    }

    struct DeleteSeen {
        int32_t rows_after_add = 0;
        int32_t rows_after_slot5 = 0;
        int32_t rows_after_slot12 = 0;
        std::string slot_cell;
        std::string macro_cell;
        int32_t count_before_ok = 0;
    };
    DeleteSeen g_delete;

    // Starts from the 11 rows of slots 0 to 10 and adds three, up to slot 13. Deleting slot 5 must
    // change nothing, while deleting slot 12 moves the row behind it up.
    void delete_steps(MacroManagerWindow& window)
    {
        TableControl& table = window.table_get();
        for (int i = 0; i < 3; ++i) {
            window.command(MacroManagerWindow::COMMAND_ADD, 0);
            // Finishes the cell edit after each added row, so that the next command does not meet
            // an open one.
            table.cell_edit_end(true);
        }
        g_delete.rows_after_add = table.row_count_get();
        // Marks the last row. After slot 12 is deleted the mark must be found in row 12, with the
        // slot cell beside it renumbered from 13 to 12.
        table.cell_text_set(13, 1, String("x"));
        table.focus_row_set(5);
        window.command(MacroManagerWindow::COMMAND_DELETE, 0);
        g_delete.rows_after_slot5 = table.row_count_get();
        table.focus_row_set(12);
        window.command(MacroManagerWindow::COMMAND_DELETE, 0);
        g_delete.rows_after_slot12 = table.row_count_get();
        g_delete.slot_cell = table.cell_text_get(12, 0).data();
        g_delete.macro_cell = table.cell_text_get(12, 1).data();
        // Asks the stored macros and not the table: the table has 13 rows by now, but the store
        // must still count 11.
        g_delete.count_before_ok = macro_count_get();
        // Posted and not run at once, so the command is handled after this hook has returned.
        window.command_post(11021, 0); // OK
    }

    TEST_F(X11MacroManagerTest, DeleteKeepsHotkeySlotsAndOkStores)
    {
        MacroManagerWindow::shown_hook_set(delete_steps);
        EXPECT_EQ(macro_manager_run(&main_window), 0);
        MacroManagerWindow::shown_hook_set(nullptr);
        EXPECT_EQ(g_delete.rows_after_add, 14);
        EXPECT_EQ(g_delete.rows_after_slot5, 14) << "slot 5 owns a hotkey";
        EXPECT_EQ(g_delete.rows_after_slot12, 13);
        EXPECT_EQ(g_delete.slot_cell, "12") << "renumbered";
        EXPECT_EQ(g_delete.macro_cell, "x");
        EXPECT_EQ(g_delete.count_before_ok, 11) << "nothing stored before OK";
        // After OK the store has the table's 13 slots, and the text entered in row 13 is read back
        // from slot 12.
        EXPECT_EQ(macro_count_get(), 13);
        String stored;
        ASSERT_TRUE(macro_text_read(12, stored));
        EXPECT_STREQ(stored.data(), "x");
    }

    struct StatisticsSeen {
        int32_t rows = 0;
        std::string first_name;
        std::string words;
        bool copied = false;
        bool closed = false;
    };
    StatisticsSeen g_statistics;

    // Reads the report from the table, then clicks Copy and last Close, because the window is gone
    // after that.
    void statistics_steps(EditboxStatisticsWindow& window)
    {
        TableControl& table = window.table_get();
        g_statistics.rows = table.row_count_get();
        // row_at turns a place on the screen into a row, which makes this the first row as sorted.
        // The loop below needs no order, since it finds its row by name.
        g_statistics.first_name = table.cell_text_get(table.row_at(0), 0).data();
        for (int32_t r = 0; r < table.row_count_get(); ++r)
            if (std::string(table.cell_text_get(r, 0).data()) == "All/Words")
                g_statistics.words = table.cell_text_get(r, 1).data();
        ButtonControl* copy = nullptr;
        ButtonControl* close = nullptr;
        // The buttons are found by caption; the cast skips controls of other kinds. One that is
        // not found stays null, and the conditions below then count as failed.
        for (Control* control : window.controls_get())
            if (auto* button = dynamic_cast<ButtonControl*>(control)) {
                if (std::string(button->text_get().data()) == "Copy")
                    copy = button;
                else if (std::string(button->text_get().data()) == "Close")
                    close = button;
            }
        const os::WindowHandle handle = window.handle_get();
        // Needs both the click and text on the clipboard afterwards. What the text says is checked
        // by the test once the window has closed.
        g_statistics.copied = copy && click(window, *copy)
            && await(
                handle,
                [] {
                    String text;
                    wnd::clipboard_unicode_text_get(text);
                    return text.length_wide() > 0;
                },
                20000);
        screenshot(window, "editbox-statistics");
        g_statistics.closed = close && click(window, *close);
        if (!g_statistics.closed)
            window.command_post(EditboxStatisticsWindow::COMMAND_CLOSE, 0);
    }

    // A multi-line box of the main window holding the text; its statistics shown (each time the box is
    // asked) with the hook watching them.
    class StatisticsBox {
    public:
        StatisticsBox(Window& window, const char* text, EditboxStatisticsWindow::ShownHook hook)
        {
            editbox_statistics_window_set(editbox_statistics_window_show);
            EditboxStatisticsWindow::shown_hook_set(hook);
            box.window_set(&window);
            box.shown_set(true);
            box.multi_line_set(true);
            box.text_set(text);
        }
        // The body runs before the box is destroyed, so the box is detached from the window while
        // it still exists. The hook goes too, and a later statistics window does not run these
        // steps.
        ~StatisticsBox()
        {
            EditboxStatisticsWindow::shown_hook_set(nullptr);
            box.window_set(nullptr);
        }
        EditboxControl box;
    };

    TEST_F(X11MacroManagerTest, StatisticsWindowShowsTheReportAndCopiesIt)
    {
        // The inner block ends the box and its hook before the results are checked.
        g_statistics = StatisticsSeen {};
        {
            StatisticsBox statistics(main_window, "One two three.\r\nFour five six seven.", statistics_steps);
            EXPECT_TRUE(statistics.box.statistics_menu_show());
        }
        EXPECT_GT(g_statistics.rows, 10);
        EXPECT_EQ(g_statistics.first_name, "All/Characters") << "sorted by name";
        // Three words in the first line and four in the second.
        EXPECT_EQ(g_statistics.words, "7");
        EXPECT_TRUE(g_statistics.copied);
        EXPECT_TRUE(g_statistics.closed);
        String copied;
        wnd::clipboard_unicode_text_get(copied);
        const std::u16string text(copied.data_wide(), size_t(copied.length_wide()));
        // A search from the end that may start only at position 0 tests for a beginning. The 36
        // characters are 14 in the first line, 2 for the line break and 20 in the second.
        EXPECT_EQ(text.rfind(u"All/Characters:\t36\r\n", 0), 0u);
    }

    // Escape typed into the statistics window closes it, from its table and from its Copy button (the
    // window then ends with neither Close clicked nor the close posted).
    struct EscapeSeen {
        bool from_button = false; // where the focus is when Escape is typed
        bool focused = false;
        bool closed = false;
    };
    EscapeSeen g_escape;

    void statistics_escaped(EditboxStatisticsWindow& window)
    {
        const os::WindowHandle handle = window.handle_get();
        // Moves the focus only for the pass from the button; otherwise the focus stays where the
        // window put it when it opened.
        if (g_escape.from_button)
            for (Control* control : window.controls_get())
                if (auto* button = dynamic_cast<ButtonControl*>(control);
                    button && std::string(button->text_get().data()) == "Copy")
                    window.focus_set(button, true);
        // Waits for the focus and for the painting to settle, so Escape is not typed into a window
        // that is still appearing.
        g_escape.focused = await(
            handle, [&] { return x11_dialog::server_focus_in(handle) && x11_dialog::paint_settled(window); },
            20000);
        screenshot(
            window, g_escape.from_button ? "editbox-statistics-escape-button" : "editbox-statistics-escape");
        // The owner ticks the wait: the window it waits on goes away.
        const os::WindowHandle owner = window.owner_get() ? window.owner_get()->handle_get() : handle;
        // A window that has lost its handle and one that is just closing both count, as the wait
        // may look at either moment.
        g_escape.closed = g_escape.focused && x11_dialog::type(handle, "Escape")
            && await(
                owner, [&] { return !window.has_handle() || window.is_closing(); }, 20000);
        // Closes a window that Escape left open, so that statistics_menu_show returns and the
        // failure can be reported.
        if (!g_escape.closed && window.has_handle())
            window.command_post(EditboxStatisticsWindow::COMMAND_CLOSE, 0);
    }

    TEST_F(X11MacroManagerTest, StatisticsWindowClosesOnEscape)
    {
        // One box serves both passes, and each call of statistics_menu_show opens a new window
        // with the same hook.
        StatisticsBox statistics(main_window, "One two three.", statistics_escaped);
        for (const bool from_button : { false, true }) {
            SCOPED_TRACE(from_button ? "from the Copy button" : "from the table");
            g_escape = EscapeSeen {};
            // Set after the reset, which would otherwise turn it back to false.
            g_escape.from_button = from_button;
            EXPECT_TRUE(statistics.box.statistics_menu_show());
            EXPECT_TRUE(g_escape.focused);
            EXPECT_TRUE(g_escape.closed) << "Escape left the window open";
        }
    }

} // namespace

} // namespace x11_macro_manager_test
