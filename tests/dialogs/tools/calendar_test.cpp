// The calendar on the headless window system: arrow moves within the month's grid, month and year moves
// with their day rules, the grid's cells, Store and the refused Store.

#include "framework/dialogs/tools/calendar.h"
#include "framework/window/keyboard.h"
#include "tests/dialogs/stock_tool_fixture.h"

#include <functional>

namespace calendar_test {

namespace {

    namespace command = calendar_command;

    // A test assigns its code here before it calls calendar_run, and the start hook runs it
    // against the open window. The lambdas may capture test locals by reference, so TearDown
    // empties this before the next test.
    std::function<void(CalendarWindow&)> g_on_start;

    class CalendarTest : public StockToolTest {
    protected:
        void SetUp() override
        {
            StockToolTest::SetUp();
            // The hook stays the same for the whole test and looks up g_on_start at call time, so
            // a test can assign its code after SetUp. The check matters because calling an empty
            // std::function throws.
            calendar_start_hook_set([](CalendarWindow& w) {
                if (g_on_start)
                    g_on_start(w);
            });
        }
        void TearDown() override
        {
            calendar_start_hook_set(nullptr);
            g_on_start = nullptr;
            StockToolTest::TearDown();
        }
    };

    // Goes through set_ymd rather than the fields because the weekday has to be filled in too; the
    // cells test reads it from the result.
    Date ymd(int32_t year, int32_t month, int32_t day)
    {
        Date date;
        date.set_ymd(year, month, day);
        return date;
    }

    // A sum outside the month wraps by 28 or 35. Both are whole weeks, so the day lands in the
    // weekday column that the plain sum would have had: 28 + 1 = 29 in a 28-day month becomes 29 -
    // 28 = 1.
    TEST(CalendarMoves, ArrowsStayInTheMonthsGrid)
    {
        const struct {
            int32_t day, delta, length, expected;
        } cases[] = {
            { 31, 1, 31, 4 }, // 32 is below 36: 32 - 28
            { 30, 7, 31, 2 }, // 37 - 35
            { 30, 7, 30, 2 },
            { 3, -7, 31, 31 }, // -4 + 35
            { 3, -7, 30, 24 }, // 31 is past a 30-day month: -4 + 28
            { 1, -1, 28, 28 }, // 0 + 35 is past the end: 0 + 28
            { 28, 1, 28, 1 },
            { 15, 7, 31, 22 },
            { 15, -1, 31, 14 },
        };
        for (const auto& c : cases) {
            // The EXPECT lets the loop go on after a failure, so the trace has to say which case
            // failed.
            SCOPED_TRACE(
                std::to_string(c.day) + " by " + std::to_string(c.delta) + " in " + std::to_string(c.length));
            EXPECT_EQ(calendar_day_move(c.day, c.delta, c.length), c.expected);
        }
    }

    // Two different day rules: a month move keeps a last day last, even when that raises the day
    // number, while a year move changes the day just when 29 February does not exist in the target
    // year. 2024 - 4 = 2020 is a leap year, so the 29th survives there.
    TEST(CalendarMoves, MonthsKeepTheLastDayAndYearsClampTheLeapDay)
    {
        const struct {
            Date from;
            // A zero means that the move is not called at all, so each case exercises one
            // function.
            int32_t months, years;
            Date expected;
        } cases[] = {
            { ymd(2023, 1, 31), 1, 0, ymd(2023, 2, 28) },
            { ymd(2024, 1, 31), 1, 0, ymd(2024, 2, 29) },
            { ymd(2023, 2, 28), 1, 0, ymd(2023, 3, 31) }, // the last day stays the last day
            { ymd(2023, 4, 30), 1, 0, ymd(2023, 5, 31) },
            { ymd(2023, 5, 15), 1, 0, ymd(2023, 6, 15) },
            { ymd(2023, 12, 10), 1, 0, ymd(2024, 1, 10) },
            { ymd(2023, 1, 10), -1, 0, ymd(2022, 12, 10) },
            { ymd(2024, 2, 29), 0, 1, ymd(2025, 2, 28) }, // a valid date, not an empty one
            { ymd(2024, 2, 29), 0, -4, ymd(2020, 2, 29) },
            { ymd(2023, 7, 14), 0, -1, ymd(2022, 7, 14) },
        };
        for (const auto& c : cases) {
            // The moves change the date in place, so they work on a copy and the table entry stays
            // as it is.
            Date date = c.from;
            SCOPED_TRACE(std::to_string(date.year) + "-" + std::to_string(date.month) + "-"
                + std::to_string(date.day));
            if (c.months != 0)
                calendar_month_move(date, c.months);
            if (c.years != 0)
                calendar_year_move(date, c.years);
            EXPECT_FALSE(date.is_invalid());
            EXPECT_EQ(date.compare(c.expected), 0) << date.year << "-" << date.month << "-" << date.day;
        }
    }

    TEST(CalendarMoves, CellsStartInTheFirstDaysColumn)
    {
        // February 2015 starts on a Sunday and fills exactly four rows.
        const Date first = ymd(2015, 2, 1);
        // Weekdays count from 1 for Sunday. The cells below assume this start, so a wrong weekday
        // ends the test here.
        ASSERT_EQ(first.weekday, 1);
        // Starting at -1 makes an output that is never written fail against the expected 0.
        int32_t row = -1, column = -1;
        calendar_cell(1, first.weekday, row, column);
        EXPECT_EQ(row, 0);
        EXPECT_EQ(column, 0);
        // Rows and columns count from 0: day 28 is 27 days after the first, and 27 = 3 * 7 + 6
        // gives row 3, column 6.
        calendar_cell(28, first.weekday, row, column);
        EXPECT_EQ(row, 3);
        EXPECT_EQ(column, 6);
        calendar_cell(1, 4, row, column); // a Wednesday
        EXPECT_EQ(column, 3);
        // Weekday 4 leaves three empty cells before day 1, so day 5 has index 3 + 4 = 7, the first
        // cell of the second row.
        calendar_cell(5, 4, row, column);
        EXPECT_EQ(row, 1);
        EXPECT_EQ(column, 0);
    }

    // The date goes from 31 January 2023 to the 4th, the 30th and the 2nd, then to 2 February 2023
    // and 2 February 2024, which Store returns. Each step starts from the date the one before it
    // left, so their order matters.
    TEST_F(CalendarTest, KeysAndButtonsMoveTheSelectedDate)
    {
        // The expectations sit in the hook's code; without this flag the test could not tell that
        // they had run.
        bool ran = false;
        g_on_start = [&](CalendarWindow& calendar) {
            ran = true;
            EXPECT_EQ(calendar.date_get().compare(ymd(2023, 1, 31)), 0);
            EXPECT_TRUE(calendar.grid_get().day_button_get(31)->down_get())
                << "the selected day is drawn selected";
            EXPECT_TRUE(calendar.key_unhandled(KEY_RIGHT, 0));
            EXPECT_EQ(calendar.date_get().day, 4);
            EXPECT_FALSE(calendar.grid_get().day_button_get(31)->down_get());
            // A day button's command is the day number itself. From the 30th, Down gives 37 - 35 =
            // 2; had the click been ignored, the 4th would have moved to the 11th.
            calendar.command(30, 0); // the day button
            EXPECT_TRUE(calendar.key_unhandled(KEY_DOWN, 0));
            EXPECT_EQ(calendar.date_get().day, 2);
            EXPECT_TRUE(calendar.key_unhandled(KEY_PAGE_DOWN, 0));
            EXPECT_EQ(calendar.date_get().month, 2);
            // 2024 is a leap year, so the grid checks below expect a visible 29th and a hidden
            // 30th.
            calendar.command(command::YEAR_NEXT, 0);
            EXPECT_EQ(calendar.date_get().year, 2024);
            EXPECT_TRUE(calendar.key_unhandled(KEY_TAB, 0)) << "Tab is swallowed";
            EXPECT_FALSE(calendar.grid_get().day_button_get(30)->visible_get()) << "February has no 30th";
            EXPECT_TRUE(calendar.grid_get().day_button_get(29)->visible_get());
            EXPECT_FALSE(calendar.title_get().text_get().is_empty());
            calendar.command(command::STORE, 0);
        };
        const Date chosen = calendar_run(nullptr, 0, ymd(2023, 1, 31));
        EXPECT_TRUE(ran);
        EXPECT_EQ(chosen.compare(ymd(2024, 2, 2)), 0);
    }

    TEST_F(CalendarTest, StoreIsRefusedWithOptionOneAndAnInvalidStartIsToday)
    {
        g_on_start = [](CalendarWindow& calendar) {
            Date today;
            today.set_today();
            EXPECT_EQ(calendar.date_get().compare(today), 0);
            EXPECT_FALSE(calendar.button_get(command::STORE)->enabled_get());
            // Sends the command directly, past the disabled button, to show that the window itself
            // refuses to store.
            calendar.command(command::STORE, 0);
            EXPECT_FALSE(calendar.stored_get());
            // Ends the run without a stored date, which calendar_run reports as an invalid one,
            // although the window showed today.
            calendar.command(11022, 0);
        };
        EXPECT_TRUE(calendar_run(nullptr, calendar_options::NO_STORE, Date()).is_invalid());
    }

} // namespace

} // namespace calendar_test
