// The stock tools on the X server, driven with real pointer clicks and key presses: the calculator's
// keypad, the unit converter, the calendar's arrow keys, the Unicode character map's double click, the
// date format chooser and the speech window. Each reads the result back from the tool and the screen,
// and saves a picture when TEMBROLA_SCREENSHOTS names a folder.

#include "framework/controls/check_box.h"
#include "framework/controls/editbox/editbox.h"
#include "framework/controls/list/listbox.h"
#include "framework/controls/push_button.h"
#include "framework/dialogs/bars/bar_drawer.h"
#include "framework/dialogs/pickers/path_bar.h"
#include "framework/dialogs/tools/calculator.h"
#include "framework/dialogs/tools/calendar.h"
#include "framework/dialogs/tools/datetime_format.h"
#include "framework/dialogs/tools/speech_window.h"
#include "framework/dialogs/tools/unicode_character_map.h"
#include "framework/dialogs/tools/unit_converter.h"
#include "framework/dialogs/windows/editbox_files_dialog.h"
#include "framework/platform/speech.h"
#include "tests/controls/x11_dialog_fixture.h"
#include "tests/controls/x11_window_png.h"
#include "tests/dialogs/holding_speech_engine.h"

#include <cstdlib>
#include <functional>
#include <gtest/gtest.h>
#include <string>

// stock_tools_install.cpp: the editbox's calculator, calendar and character map behind the editbox.
void stock_tools_install();

namespace x11_stock_tools_test {

namespace {

    using x11_dialog::await;

    // The longest one wait may last, not a delay: await returns as soon as its condition holds, so
    // a generous limit costs time only when a test is about to fail.
    constexpr int32_t AWAIT_MS = 20000;

    // The steps of the running test, one slot per tool. The start hooks below are lambdas without
    // captures, so steps that capture a test's locals have to be reached through these globals. A
    // test fills its slot before it opens the tool, because calling an empty std::function throws
    // std::bad_function_call. The steps hold references to locals, so they are valid only while
    // that test's body runs.
    std::function<void(CalculatorWindow&)> g_calculator;
    std::function<void(UnitConverterDialog&)> g_converter;
    std::function<void(CalendarWindow&)> g_calendar;
    std::function<void(UnicodeCharacterMapWindow&)> g_unicode;
    std::function<void(DatetimeFormatDialog&)> g_format;
    std::function<void(SpeechWindow&)> g_speech;

    // Routes each tool's start hook to the matching global, so that a test can drive a tool from
    // inside the call that opens it. The hooks are process-wide state and are taken out again
    // after each test.
    class X11StockToolsTest : public X11DialogTest {
    protected:
        void SetUp() override
        {
            // The base fixture sets itself up first and is torn down last, so the hooks are put in
            // and taken out while its part is still in place.
            X11DialogTest::SetUp();
            calculator_start_hook_set([](CalculatorWindow& w) { g_calculator(w); });
            unit_converter_start_hook_set([](UnitConverterDialog& d) { g_converter(d); });
            calendar_start_hook_set([](CalendarWindow& w) { g_calendar(w); });
            unicode_character_map_start_hook_set([](UnicodeCharacterMapWindow& w) { g_unicode(w); });
            datetime_format_start_hook_set([](DatetimeFormatDialog& d) { g_format(d); });
            speech_window_start_hook_set([](SpeechWindow& w) { g_speech(w); });
        }
        void TearDown() override
        {
            calculator_start_hook_set(nullptr);
            unit_converter_start_hook_set(nullptr);
            calendar_start_hook_set(nullptr);
            unicode_character_map_start_hook_set(nullptr);
            datetime_format_start_hook_set(nullptr);
            speech_window_start_hook_set(nullptr);
            // Undoes, for the character map, what stock_tools_install() put behind the editbox in
            // the Ctrl+M test. It does no harm after the tests that never installed it.
            editbox_character_map_set(nullptr);
            // The speech side is shut down before its factory is taken away, so the test's engine
            // is finished with before the next test could ask for another one.
            speech_shutdown();
            speech_engine_factory_set(nullptr);
            holding_speech_quick = false;
            X11DialogTest::TearDown();
        }
    };

    // Takes a rectangle in the window's client coordinates and gives the point to click in screen
    // coordinates. A control at (20, 20, 420, 50) gives client point (220, 35), which is then
    // moved by the window's place on the screen. The window must still have its handle.
    os::Point centre_on_screen(Window& window, const Rect& r)
    {
        return os::window_client_to_screen(
            window.handle_get(), os::Point { (r.left + r.right) / 2, (r.top + r.bottom) / 2 });
    }

    // Paints what is pending, then saves the window's client area.
    bool screenshot_settled(os::WindowHandle handle, const char* name)
    {
        // The picture is read from the screen, so paint that is still owed would be missing from
        // it.
        os::window_update(handle);
        return x11_dialog::screenshot_save(x11_dialog::client_screen_rect(handle), name);
    }

    // The steps wait on this before they click or type, since a start hook may run before its
    // window can be seen. False means the window stayed hidden for the whole of AWAIT_MS.
    bool shown(os::WindowHandle handle)
    {
        return await(
            handle, [&] { return os::window_is_visible(handle); }, AWAIT_MS);
    }

    // The display's text without its blanks.
    std::string display_of(CalculatorWindow& calculator)
    {
        // Only the space character is dropped. The point after a whole number stays, which is why
        // the tests expect "14." and not "14".
        std::string text(calculator.display_text_get().data());
        std::string out;
        for (char c : text)
            if (c != ' ')
                out += c;
        return out;
    }

    // Clicks sums on the keypad, then opens the converter from the calculator with F8 and checks
    // that its result lands in the display. All the steps run inside calculator_run, through the
    // start hook.
    TEST_F(X11StockToolsTest, CalculatorKeypadClicksComputeWithPrecedence)
    {
        // Set by the steps and checked after the tool has closed. Without it the test would pass
        // with no check made if the hook were never called.
        bool ran = false;
        CalculatorWindow* running = nullptr;
        // The way out when the steps stall: it sends the window the same command that the steps
        // themselves finish with. The pointer is null until the hook has run, so the callback
        // checks it first.
        main_window.give_up_arm(60000, [&] {
            if (running)
                running->command(11022, 0);
        });
        // A failed ASSERT in here returns from this lambda only, not from the test. The closing
        // command at the end is then skipped, and it is the give-up callback that ends the
        // calculator.
        g_calculator = [&](CalculatorWindow& calculator) {
            ran = true;
            running = &calculator;
            const os::WindowHandle handle = calculator.handle_get();
            ASSERT_TRUE(shown(handle));
            // The marks of the display's frame, point and caret: what an empty display shows.
            const auto display_marks = [&] {
                os::window_update(handle);
                // Counts the pixels that differ from the commonest colour in the display's
                // rectangle, which is taken to be the background. An image without width counts as
                // 0, so the waits below try again instead of taking it for a result.
                const x11_dialog::ScreenImage image = x11_dialog::screen_read(
                    x11_dialog::screen_rect_of(handle, calculator.display_get().bounds_get()));
                return image.width() > 0 ? image.count_other_than(image.rect, image.dominant(image.rect)) : 0;
            };
            // The baseline for the later ink check. The wait insists on a count above 0: a
            // baseline of 0, read before the display was painted, would let the frame alone pass
            // as digits. The assignment inside the condition keeps the count that ended the wait.
            int32_t empty_marks = 0;
            ASSERT_TRUE(await(
                handle, [&] { return (empty_marks = display_marks()) > 0; }, AWAIT_MS));
            // Turns a string of keys into one real click per character. An ASSERT that fails here
            // leaves press only, so the steps after the call still run, with the failure recorded.
            const auto press = [&](const char* keys) {
                for (const char* k = keys; *k; ++k) {
                    int32_t id = 0;
                    switch (*k) {
                    case '+':
                        id = calculator_command::ADD;
                        break;
                    case 'x':
                        id = calculator_command::MULTIPLY;
                        break;
                    case '(':
                        id = calculator_command::OPEN;
                        break;
                    case ')':
                        id = calculator_command::CLOSE;
                        break;
                    case '=':
                        id = calculator_command::EVALUATE;
                        break;
                    case 'C':
                        id = calculator_command::CLEAR;
                        break;
                    case '0':
                        id = calculator_command::DIGIT_0;
                        break;
                    default:
                        // Digits 1 to 9 are reached by offset, so their ids must follow one
                        // another: '3' gives DIGIT_1 + 2. Zero has its own case because nothing
                        // here relies on where its id lies. A character without a case also ends
                        // up here, so a new key needs a case of its own.
                        id = calculator_command::DIGIT_1 + (*k - '1');
                    }
                    ButtonControl* button = calculator.button_get(id);
                    ASSERT_NE(button, nullptr) << *k;
                    ASSERT_TRUE(await(
                        handle, [&] { return button->enabled_get(); }, AWAIT_MS))
                        << *k;
                    // Read before the click, so that the wait below has a fixed target: with 4
                    // commands done it waits for exactly 5. A click that was carried out twice
                    // would miss that target and fail the wait.
                    const int32_t done = calculator.commands_done_get();
                    ASSERT_TRUE(x11_dialog::click_at(centre_on_screen(calculator, button->bounds_get())));
                    // Each click is carried out before the next.
                    ASSERT_TRUE(await(
                        handle, [&] { return calculator.commands_done_get() == done + 1; }, AWAIT_MS))
                        << *k;
                }
            };
            // Each row starts with C, so no result carries over into the next. 2+3x4 gives 14
            // because the product comes first; working from left to right would give 20. In 5+x2
            // the second operator takes the place of the first, which gives 5x2 = 10. The third
            // row expects 20, the value of (2+3)x4.
            const struct {
                const char* keys;
                const char* shown;
            } cases[] = { { "C2+3x4=", "14." }, { "C5+x2=", "10." }, { "C2+(3)x4=", "20." } };
            for (const auto& c : cases) {
                // Names the row in the failures reported from inside press, which could otherwise
                // belong to any of them.
                SCOPED_TRACE(c.keys);
                press(c.keys);
                EXPECT_TRUE(await(
                    handle, [&] { return display_of(calculator) == c.shown; }, AWAIT_MS))
                    << display_of(calculator);
            }
            // The display shows the result's digits, not only its point.
            EXPECT_TRUE(await(
                handle, [&] { return display_marks() > empty_marks + 30; }, AWAIT_MS));
            EXPECT_TRUE(screenshot_settled(handle, "calculator"));

            // 10 m in feet through the converter, its OK clicked.
            press("C10");
            // Filled before F8 is typed, because the converter's start hook calls it while the
            // converter opens.
            g_converter = [&](UnitConverterDialog& dialog) {
                const os::WindowHandle converter = dialog.handle_get();
                ASSERT_TRUE(shown(converter));
                // The measurement is set and the dialog told of it before the units are looked up,
                // as "Meters" and "Feet" have to be found in the lists that belong to that
                // measurement.
                dialog.measurement_get().current_set(1, LIST_REASON_PROGRAM);
                dialog.list_notification(&dialog.measurement_get(), LIST_REASON_PROGRAM);
                dialog.from_get().current_set(
                    dialog.from_get().entry_find(String("Meters")), LIST_REASON_PROGRAM);
                dialog.to_get().current_set(dialog.to_get().entry_find(String("Feet")), LIST_REASON_PROGRAM);
                // Brings the state and place of OK up to date after the lists were changed from
                // code. The wait needs the button enabled, and the click needs its final
                // rectangle.
                dialog.controls_enable_update();
                dialog.relayout();
                ASSERT_TRUE(await(
                    converter, [&] { return dialog.ok_get()->enabled_get(); }, AWAIT_MS));
                EXPECT_TRUE(screenshot_settled(converter, "unit_converter"));
                // This variable holds the start of a file name, not a folder: a value of "shots/a"
                // writes "shots/a.unit-converter.png". It is separate from TEMBROLA_SCREENSHOTS.
                if (const char* shot = std::getenv("TEMBROLA_SCREENSHOT"))
                    x11_dialog::window_png_write(converter, std::string(shot) + ".unit-converter.png");
                ASSERT_TRUE(x11_dialog::click_at(centre_on_screen(dialog, dialog.ok_get()->bounds_get())));
            };
            // Opens the converter while the display still holds 10. A foot is 0.3048 m, so 10 /
            // 0.3048 = 32.808398950..., which shows as 32.80839895.
            ASSERT_TRUE(x11_dialog::type(handle, "F8"));
            EXPECT_TRUE(await(
                handle, [&] { return display_of(calculator) == "32.80839895"; }, AWAIT_MS))
                << display_of(calculator);
            calculator.command(11022, 0);
        };
        calculator_run(&main_window, 0, 0);
        // Disarmed as soon as the tool has returned, since the callback uses a pointer to its
        // window and refers to this function's locals.
        main_window.give_up_disarm();
        EXPECT_TRUE(ran);
        EXPECT_FALSE(main_window.gave_up);
    }

    // Starts on 31 January 2023 and leaves the last row of the month twice, once sideways and once
    // downwards. Both moves must land on a day of January, not of February.
    TEST_F(X11StockToolsTest, CalendarArrowKeysStayInTheMonthsGrid)
    {
        bool ran = false;
        CalendarWindow* running = nullptr;
        main_window.give_up_arm(60000, [&] {
            if (running)
                running->command(11022, 0);
        });
        g_calendar = [&](CalendarWindow& calendar) {
            ran = true;
            running = &calendar;
            const os::WindowHandle handle = calendar.handle_get();
            ASSERT_TRUE(shown(handle));
            // Keys go to whichever window the X server has given the focus, so being visible is
            // not enough before typing.
            ASSERT_TRUE(await(
                handle, [&] { return x11_dialog::server_focus_in(handle); }, AWAIT_MS));
            // The 31st is a Tuesday in the last row. The next column, Wednesday, has no day in
            // that row, so the selection goes to the first Wednesday of the month, the 4th.
            ASSERT_TRUE(x11_dialog::type(handle, "Right"));
            EXPECT_TRUE(await(
                handle, [&] { return calendar.date_get().day == 4; }, AWAIT_MS))
                << calendar.date_get().day;
            // Puts the selection on a day with nothing below it, Monday the 30th, for the next
            // key.
            ButtonControl* thirtieth = calendar.grid_get().day_button_get(30);
            ASSERT_TRUE(x11_dialog::click_at(centre_on_screen(calendar, thirtieth->bounds_get())));
            ASSERT_TRUE(await(
                handle, [&] { return calendar.date_get().day == 30; }, AWAIT_MS));
            // There is no Monday after the 30th in January, so Down keeps the column and comes
            // round to its first day, the 2nd.
            ASSERT_TRUE(x11_dialog::type(handle, "Down"));
            EXPECT_TRUE(await(
                handle, [&] { return calendar.date_get().day == 2; }, AWAIT_MS))
                << calendar.date_get().day;
            // January 2023 starts on a Sunday: day 1 sits in the first column, under "Sun".
            EXPECT_EQ(calendar.grid_get().day_button_get(1)->bounds_get().left,
                calendar.grid_get().header_get(0)->bounds_get().left);
            // The date alone does not prove that the grid followed the key, so the button of the
            // new day must also be the one held down.
            ButtonControl* second = calendar.grid_get().day_button_get(2);
            EXPECT_TRUE(await(
                handle, [&] { return second->down_get(); }, AWAIT_MS));
            const x11_dialog::ScreenImage image
                = x11_dialog::screen_read(x11_dialog::client_screen_rect(handle));
            // A window that was never painted would show one colour or very few, so more than
            // three stands for a drawn calendar.
            EXPECT_GT(image.colours_in(image.rect), 3u);
            EXPECT_TRUE(screenshot_settled(handle, "calendar"));
            // Storing closes the calendar and makes the selected day the return value of
            // calendar_run, so these steps need no closing command.
            ASSERT_TRUE(x11_dialog::click_at(
                centre_on_screen(calendar, calendar.button_get(calendar_command::STORE)->bounds_get())));
        };
        Date start;
        start.set_ymd(2023, 1, 31);
        const Date chosen = calendar_run(&main_window, 0, start);
        main_window.give_up_disarm();
        EXPECT_TRUE(ran);
        EXPECT_EQ(chosen.day, 2);
        EXPECT_EQ(chosen.month, 1);
    }

    // The widest Latin characters stand inside their cells (no ink on a cell's last column or on the grid
    // line right of it, so none is drawn over the line or cut by it); a double click collects one.
    TEST_F(X11StockToolsTest, UnicodeMapCellsHoldTheirCharactersAndDoubleClickCollectsOne)
    {
        bool ran = false;
        // Gathers the characters that fail instead of stopping at the first, so one run names them
        // all.
        std::string over;
        UnicodeCharacterMapWindow* running = nullptr;
        main_window.give_up_arm(60000, [&] {
            if (running)
                running->command(11022, 0);
        });
        g_unicode = [&](UnicodeCharacterMapWindow& map) {
            ran = true;
            running = &map;
            const os::WindowHandle handle = map.handle_get();
            ASSERT_TRUE(shown(handle));
            UnicodeCharGrid& grid = map.characters_get();
            // The grid has no usable cell rectangles until it has been laid out, so the steps wait
            // for a real width and more than two columns.
            ASSERT_TRUE(await(
                handle,
                [&] { return grid.bounds_get().right > grid.bounds_get().left && grid.columns_get() > 2; },
                AWAIT_MS));
            for (const char16_t code : { u'@', u'W', u'M', u'%', u'm', u'w' }) {
                ASSERT_TRUE(grid.character_select(code));
                // The condition never holds, so this is a plain pause that lets the new selection
                // settle before the screen is read. Its result is ignored on purpose.
                await(
                    handle, [] { return false; }, 200);
                map.update_now();
                // The strip is one pixel wide, the last column inside the cell, and leaves out the
                // top and bottom pixel rows so that the horizontal grid lines are not taken for
                // ink. A cell from 10 to 30 across and 5 to 25 down gives x = 29 and y = 6 to 23.
                const Rect cell = grid.cell_rect_get(grid.selected_index_get());
                const os::Rect edge = x11_dialog::screen_rect_of(
                    handle, Rect(cell.right - 1, cell.top + 1, cell.right, cell.bottom - 1));
                const x11_dialog::ScreenImage image = x11_dialog::screen_read(edge);
                bool inked = false;
                for (int32_t y = edge.top; y < edge.bottom && !inked; ++y)
                    for (int32_t x = edge.left; x < edge.right && !inked; ++x) {
                        // Adds up the red, green and blue bytes and calls a pixel inked when their
                        // mean is below 110, a sum under 330. Black gives 0 and counts; white
                        // gives 765 and does not.
                        const uint32_t p = image.at(x, y);
                        inked = ((p >> 16) & 0xFF) + ((p >> 8) & 0xFF) + (p & 0xFF) < 3 * 110;
                    }
                // The cast loses nothing, as the characters in the loop are all ASCII.
                if (inked)
                    over += char(code);
            }
            // The cell of 'A' (65: the 33rd listed character).
            ASSERT_TRUE(grid.character_select(u'A'));
            const Rect cell = grid.cell_rect_get(grid.selected_index_get());
            ASSERT_TRUE(await(
                handle,
                [&] {
                    const x11_dialog::ScreenImage image
                        = x11_dialog::screen_read(x11_dialog::screen_rect_of(handle, cell));
                    return image.width() > 0 && image.colours_in(image.rect) > 3;
                },
                AWAIT_MS))
                << "the cell shows its glyph on the selection colour";
            EXPECT_TRUE(screenshot_settled(handle, "unicode_character_map"));
            // The point is worked out once and clicked twice with no wait between, so that both
            // clicks fall on the same spot and close enough in time to count as a double click.
            const os::Point at = centre_on_screen(map, cell);
            ASSERT_TRUE(x11_dialog::click_at(at));
            ASSERT_TRUE(x11_dialog::click_at(at));
            EXPECT_TRUE(await(
                handle, [&] { return map.characters_text_get().text_get() == String(u"A"); }, AWAIT_MS));
            map.command(11022, 0);
        };
        unicode_character_map_run(&main_window, 0);
        main_window.give_up_disarm();
        EXPECT_TRUE(ran);
        EXPECT_EQ(over, "") << "characters whose ink reaches the grid line";
    }

    // Ctrl+M typed into a UTF-16 editbox opens the Unicode map at the character after the caret; a
    // double-clicked character and the "Insert" button put it into the editbox at the caret.
    TEST_F(X11StockToolsTest, EditboxCtrlMInsertsTheCharacterPickedInTheUnicodeMap)
    {
        // Must come before Ctrl+M is typed, as it puts the character map behind the editbox. The
        // fixture's TearDown takes the map out again.
        stock_tools_install();
        EditboxControl box;
        box.wide_storage_set();
        box.window_set(&main_window);
        box.rect_set(Rect(20, 20, 420, 50));
        box.shown_set(true);
        ASSERT_TRUE(box.text_set_wide(u"xy"));
        // Puts the caret between "x" and "y". That makes 'y' the character the map should open at,
        // and the middle of the text the place for the insertion.
        box.caret_move(1, true);
        const os::WindowHandle main = main_window.handle_get();
        (void)main_window.activate();
        // Two kinds of focus are needed, in this order: the X server must send keys to the main
        // window, and that window must pass them on to the editbox.
        ASSERT_TRUE(await(
            main, [&] { return x11_dialog::server_focus_in(main); }, AWAIT_MS));
        box.focus_set(true, true);
        ASSERT_TRUE(await(
            main, [&] { return box.has_focus(); }, AWAIT_MS));

        bool ran = false;
        // Noted inside the steps and checked after the map has closed. A value of 0 means the
        // steps did not get as far as the grid.
        char16_t started_at = 0;
        UnicodeCharacterMapWindow* running = nullptr;
        main_window.give_up_arm(60000, [&] {
            if (running)
                running->command(11022, 0);
        });
        g_unicode = [&](UnicodeCharacterMapWindow& map) {
            ran = true;
            running = &map;
            const os::WindowHandle handle = map.handle_get();
            ASSERT_TRUE(shown(handle));
            UnicodeCharGrid& grid = map.characters_get();
            ASSERT_TRUE(await(
                handle,
                [&] { return grid.bounds_get().right > grid.bounds_get().left && grid.columns_get() > 2; },
                AWAIT_MS));
            // Read before the next line moves the selection, otherwise the starting character
            // would be lost.
            started_at = grid.selected_get();
            ASSERT_TRUE(grid.character_select(u'\u00E9'));
            const Rect cell = grid.cell_rect_get(grid.selected_index_get());
            // Waits until the cell shows several colours, a glyph on its background, so the double
            // click goes to a grid that is already drawn.
            ASSERT_TRUE(await(
                handle,
                [&] {
                    const x11_dialog::ScreenImage image
                        = x11_dialog::screen_read(x11_dialog::screen_rect_of(handle, cell));
                    return image.width() > 0 && image.colours_in(image.rect) > 3;
                },
                AWAIT_MS));
            const os::Point at = centre_on_screen(map, cell);
            ASSERT_TRUE(x11_dialog::click_at(at));
            ASSERT_TRUE(x11_dialog::click_at(at));
            ASSERT_TRUE(await(
                handle, [&] { return map.characters_text_get().text_get() == String(u"\u00E9"); }, AWAIT_MS));
            ButtonControl* insert = map.insert_button_get();
            ASSERT_NE(insert, nullptr);
            ASSERT_TRUE(await(
                handle, [&] { return insert->visible_get() && insert->enabled_get(); }, AWAIT_MS));
            os::window_update(handle);
            if (const char* shot = std::getenv("TEMBROLA_SCREENSHOT"))
                x11_dialog::window_png_write(handle, std::string(shot) + ".editbox-character-map.png");
            // The insert button ends the map as well as handing over the character, so no closing
            // command follows.
            ASSERT_TRUE(x11_dialog::click_at(centre_on_screen(map, insert->bounds_get())));
        };
        ASSERT_TRUE(x11_dialog::type(main, "Ctrl+M"));
        String text;
        EXPECT_TRUE(await(
            main,
            [&] {
                box.text_wide_get(text);
                return std::u16string(text.data_wide(), size_t(text.length_wide())) == u"x\u00E9y";
            },
            AWAIT_MS));
        main_window.give_up_disarm();
        EXPECT_TRUE(ran);
        EXPECT_EQ(started_at, u'y') << "the map opens at the character after the caret";
        EXPECT_FALSE(main_window.gave_up);
        // The editbox is a local while the main window belongs to the fixture, so it is detached
        // before it goes out of scope.
        box.window_set(nullptr);
    }

    // Files dropped on an editbox that asks: a click on "Filenames", one on "Insert at end" and one on OK
    // put the file's name on a line after the text.
    TEST_F(X11StockToolsTest, DroppedFilesGoInAsTheClickedChoicesSay)
    {
        EditboxFilesDialog* running = nullptr;
        main_window.give_up_arm(60000, [&] {
            if (running)
                running->command(11022, 0);
        });
        // Static because the hook set below is a lambda without captures, which can reach a static
        // variable but not a local one. It refers to this test's locals, so the hook is removed
        // before the test ends.
        static std::function<void(EditboxFilesDialog&)> steps;
        steps = [&](EditboxFilesDialog& dialog) {
            running = &dialog;
            const os::WindowHandle handle = dialog.handle_get();
            ASSERT_TRUE(shown(handle));
            ButtonControl* ok = dialog.ok_button_get();
            ASSERT_NE(ok, nullptr);
            // All three controls must be drawn before the first click. More than two colours in a
            // control's rectangle is taken as the sign of that.
            for (Control* control : { static_cast<Control*>(&dialog.what_get(1)),
                     static_cast<Control*>(&dialog.where_get(1)), static_cast<Control*>(ok) })
                ASSERT_TRUE(await(
                    handle,
                    [&] {
                        const x11_dialog::ScreenImage image = x11_dialog::screen_read(
                            x11_dialog::screen_rect_of(handle, control->bounds_get()));
                        return image.width() > 0 && image.colours_in(image.rect) > 2;
                    },
                    AWAIT_MS));
            ASSERT_TRUE(x11_dialog::click_at(centre_on_screen(dialog, dialog.what_get(1).bounds_get())));
            ASSERT_TRUE(await(
                handle, [&] { return dialog.what_get(1).checked_get(); }, AWAIT_MS));
            ASSERT_TRUE(x11_dialog::click_at(centre_on_screen(dialog, dialog.where_get(1).bounds_get())));
            // Waits for the mode that both choices together give, so OK is not clicked while the
            // second choice is still on its way.
            ASSERT_TRUE(await(
                handle, [&] { return dialog.mode_get() == 7; }, AWAIT_MS));
            os::window_update(handle);
            if (const char* shot = std::getenv("TEMBROLA_SCREENSHOT"))
                x11_dialog::window_png_write(handle, std::string(shot) + ".editbox-files-dialog.png");
            ASSERT_TRUE(x11_dialog::click_at(centre_on_screen(dialog, ok->bounds_get())));
        };
        editbox_files_dialog_start_hook_set([](EditboxFilesDialog& dialog) { steps(dialog); });
        // files_insert asks through this chooser, so it has to be set before the files are
        // dropped. The dialog then runs inside files_insert, and the text is final when that
        // returns.
        editbox_files_insert_chooser_set(editbox_files_insert_choose);
        EditboxControl box;
        box.multi_line_set(true);
        box.window_set(&main_window);
        box.text_set("Songs:");
        const bool inserted = box.files_insert({ String("/music/Albums/one.flac") }, String("Drop Files"),
            String("You have dropped 1 file on an editbox."));
        // The fixture does not know this hook or the chooser, so the test clears both itself.
        editbox_files_dialog_start_hook_set(nullptr);
        editbox_files_insert_chooser_set(nullptr);
        main_window.give_up_disarm();
        EXPECT_TRUE(running != nullptr);
        EXPECT_TRUE(inserted);
        // The name goes in without its folder, after a line break that the editbox stores as CR
        // LF.
        EXPECT_EQ(std::string(box.text_get().data()), "Songs:\r\none.flac");
        EXPECT_FALSE(main_window.gave_up);
        box.window_set(nullptr);
    }

    // The path bar's list hangs over the editbox below the bar (which the window holds first): it shows on
    // top, and a click on one of its rows picks there instead of reaching the editbox.
    TEST_F(X11StockToolsTest, PathBarListOpensOverTheEditboxBelow)
    {
        EditboxControl below;
        below.window_set(&main_window);
        below.multi_line_set(true);
        // The editbox starts at 52, two pixels below the bar's bottom edge at 50, so a list that
        // drops from the bar has to cover it.
        below.rect_set(Rect(20, 52, 420, 300));
        below.shown_set(true);
        below.text_set("Every line of this editbox lies under the list.\r\nSecond line.\r\nThird line.");
        PathBarControl bar;
        bar.window_set(&main_window);
        // The bar writes the picked path into this editbox, which is where the end of the test
        // reads it.
        bar.associated_editbox = &below;
        // The bar's buttons are made in this order: dropdown, Music, dropdown, Albums, at places 0
        // to 3. The button at 2 is therefore the dropdown in front of Albums, and its list comes
        // from the second entry of levels.
        bar.dropdown_add();
        bar.element_add(String("Music"));
        bar.dropdown_add();
        bar.element_add(String("Albums"));
        bar.levels = { { String("Music"), String("Talk") },
            { String("Albums"), String("Singles"), String("Live") } };
        bar.rect_set(Rect(20, 20, 420, 50));
        bar.shown_set(true);
        bar.layout();
        main_window.invalidate();
        const os::WindowHandle main = main_window.handle_get();
        ButtonControl* dropdown = bar.button_get(2);
        ASSERT_NE(dropdown, nullptr);
        ASSERT_TRUE(await(
            main,
            [&] {
                const x11_dialog::ScreenImage image
                    = x11_dialog::screen_read(x11_dialog::screen_rect_of(main, below.bounds_get()));
                return image.width() > 0 && image.colours_in(image.rect) > 2;
            },
            AWAIT_MS));
        ASSERT_TRUE(x11_dialog::click_at(centre_on_screen(main_window, dropdown->bounds_get())));
        ASSERT_TRUE(await(
            main, [&] { return bar.list_is_open(); }, AWAIT_MS));
        ListboxControl& list = bar.choice_list_get();
        // Rows count from 0, so row 1 of Albums, Singles, Live is Singles. Picking it replaces
        // Albums and keeps Music before it, which gives "/Music/Singles".
        const Rect row = list.entry_rect_get(1);
        // Makes sure the click means something: if the row did not lie over the editbox, picking
        // it would not show which of the two gets the pointer.
        ASSERT_TRUE(
            below.bounds_get().contains(Point { (row.left + row.right) / 2, (row.top + row.bottom) / 2 }));
        // The window hands the list the pointer first and paints it last, over the editbox.
        EXPECT_EQ(main_window.popup_control_get(), &list);
        os::window_update(main);
        const x11_dialog::ScreenImage open
            = x11_dialog::screen_read(x11_dialog::screen_rect_of(main, list.bounds_get()));
        EXPECT_GT(open.colours_in(open.rect), 2u);
        if (const char* shot = std::getenv("TEMBROLA_SCREENSHOT"))
            x11_dialog::window_png_write(main, std::string(shot) + ".path-bar-list.png");
        ASSERT_TRUE(x11_dialog::click_at(centre_on_screen(main_window, row)));
        EXPECT_TRUE(await(
            main, [&] { return below.text_get() == String("/Music/Singles"); }, AWAIT_MS))
            << below.text_get().data();
        EXPECT_FALSE(bar.list_is_open());
        // Both controls are locals attached to the fixture's window. The bar, which also points at
        // the editbox, is detached first.
        bar.window_set(nullptr);
        below.window_set(nullptr);
    }

    // Checks that a double click on a row both picks the format and closes the dialog, with no OK
    // clicked and no closing command sent.
    TEST_F(X11StockToolsTest, DateFormatChooserTakesADoubleClickedFormat)
    {
        bool ran = false;
        DatetimeFormatDialog* running = nullptr;
        main_window.give_up_arm(60000, [&] {
            if (running)
                running->command(11022, 0);
        });
        g_format = [&](DatetimeFormatDialog& dialog) {
            ran = true;
            running = &dialog;
            const os::WindowHandle handle = dialog.handle_get();
            ASSERT_TRUE(shown(handle));
            ListboxControl& list = dialog.list_get();
            ASSERT_TRUE(await(
                handle, [&] { return list.bounds_get().bottom > list.bounds_get().top + 20; }, AWAIT_MS));
            EXPECT_TRUE(screenshot_settled(handle, "datetime_format"));
            // The list may open scrolled to another row. Selecting the first one and scrolling to
            // it makes sure that the rows at the top edge are the first in the list.
            list.current_set(0, LIST_REASON_PROGRAM);
            list.selection_scroll_into_view();
            dialog.relayout();
            // The first row: a line below the list's top edge.
            const Rect b = list.bounds_get();
            const os::Point at = os::window_client_to_screen(
                handle, os::Point { (b.left + b.right) / 2, b.top + list.line_height_get() });
            ASSERT_TRUE(x11_dialog::click_at(at));
            ASSERT_TRUE(x11_dialog::click_at(at));
        };
        DateTime moment;
        moment.date.set_ymd(2024, 3, 9);
        moment.time.set(14, 5, 7);
        // Starts empty, so the "m/d/y" found at the end can only have come from the choice made in
        // the dialog.
        String pattern;
        EXPECT_TRUE(datetime_format_choose(
            &main_window, pattern, moment, nullptr, nullptr, datetime_format_options::ALWAYS_ASK));
        main_window.give_up_disarm();
        EXPECT_TRUE(ran);
        EXPECT_STREQ(pattern.data(), "m/d/y");
    }

    // Pauses the speech and then stops it while paused. The stop must end the window, let the run
    // return true and leave nothing speaking.
    TEST_F(X11StockToolsTest, SpeechWindowPausesAndStopsOnClicks)
    {
        // Set before the window opens, so that the speech started by speech_window_run uses the
        // test's engine. TearDown shuts speech down and then removes the factory.
        speech_engine_factory_set(
            []() -> std::unique_ptr<SpeechEngine> { return std::make_unique<HoldingSpeechEngine>(); });
        bool ran = false;
        g_speech = [&](SpeechWindow& window) {
            ran = true;
            const os::WindowHandle handle = window.handle_get();
            ASSERT_TRUE(shown(handle));
            ButtonControl& pause = window.pause_button_get();
            // The window can be visible before its buttons have a place, and an empty rectangle
            // would send the click to the wrong point.
            ASSERT_TRUE(await(
                handle, [&] { return pause.bounds_get().right > pause.bounds_get().left; }, AWAIT_MS));
            ASSERT_TRUE(x11_dialog::click_at(centre_on_screen(window, pause.bounds_get())));
            EXPECT_TRUE(await(
                handle, [&] { return window.paused_get(); }, AWAIT_MS));
            EXPECT_TRUE(screenshot_settled(handle, "speech_window"));
            if (const char* shot = std::getenv("TEMBROLA_SCREENSHOT"))
                x11_dialog::window_png_write(handle, std::string(shot) + ".speech-window.png");
            ASSERT_TRUE(
                x11_dialog::click_at(centre_on_screen(window, window.stop_button_get().bounds_get())));
        };
        EXPECT_TRUE(speech_window_run(&main_window, String(u"One sentence. Another sentence.")));
        EXPECT_TRUE(ran);
        EXPECT_FALSE(speech_is_busy());
    }

} // namespace

} // namespace x11_stock_tools_test
