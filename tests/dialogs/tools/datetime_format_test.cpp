// The date and time format chooser: the stored choice without the question, the question with its
// samples, Cancel keeping the stored choice, and the "(default)" entry.

#include "framework/controls/check_box.h"
#include "framework/controls/list/listbox.h"
#include "framework/dialogs/tools/datetime_format.h"
#include "framework/dialogs/windows/choice_windows.h"
#include "framework/persistence/framework_folders.h"
#include "framework/persistence/settings_store.h"
#include "tests/dialogs/stock_tool_fixture.h"

#include <functional>

namespace datetime_format_test {

namespace {

    // The test's code for the open dialog, to be set before datetime_format_choose; it ends the
    // dialog by sending a command.
    std::function<void(DatetimeFormatDialog&)> g_on_start;
    // Counts the dialogs shown, which is how a test proves that the stored format was used without
    // asking.
    int g_shown = 0;

    class DatetimeFormatTest : public StockToolTest {
    protected:
        void SetUp() override
        {
            StockToolTest::SetUp();
            g_shown = 0;
            datetime_format_start_hook_set([](DatetimeFormatDialog& dialog) {
                // Counted before the check, so a dialog is noticed even when no test code is set.
                ++g_shown;
                if (g_on_start)
                    g_on_start(dialog);
            });
        }
        void TearDown() override
        {
            datetime_format_start_hook_set(nullptr);
            g_on_start = nullptr;
            // Tests here switch the question off, by the box or directly; switching it on again
            // keeps that from reaching later tests.
            prompt_date_format_set(true);
            StockToolTest::TearDown();
        }
        // A fixed moment, 9 March 2024 at 14:05:07, so that the samples in the list can be
        // computed again and compared.
        DateTime moment()
        {
            DateTime m;
            m.date.set_ymd(2024, 3, 9);
            m.time.set(14, 5, 7);
            return m;
        }
    };

    TEST(DatetimePatterns, TheTableInListOrder)
    {
        EXPECT_STREQ(datetime_pattern_get(0), "m/d/y");
        EXPECT_STREQ(datetime_pattern_get(24), "yy-mm-ddTHH:ii:ss");
        EXPECT_STREQ(datetime_pattern_get(25), "yy-mm-dd");
        // The valid indexes run from 0 to 25; the first one past either end gives null.
        EXPECT_EQ(datetime_pattern_get(26), nullptr);
        EXPECT_EQ(datetime_pattern_get(-1), nullptr);
    }

    // The first call asks and stores both the format and the cleared box; the second has to answer
    // from what was stored.
    TEST_F(DatetimeFormatTest, OkStoresTheChoiceAndTheAlwaysAskBox)
    {
        g_on_start = [&](DatetimeFormatDialog& dialog) {
            ASSERT_EQ(dialog.list_get().count_get(), DATETIME_PATTERN_COUNT);
            // The list shows the moment written in each format, not the pattern text.
            EXPECT_EQ(dialog.list_get().entry_text_get(25), moment().format("yy-mm-dd"));
            ASSERT_NE(dialog.always_ask_get(), nullptr);
            EXPECT_TRUE(dialog.always_ask_get()->checked_get());
            dialog.list_get().current_set(25, 0);
            dialog.always_ask_get()->checked_set(false, 0);
            dialog.command(11021, 0);
        };
        String pattern;
        ASSERT_TRUE(datetime_format_choose(nullptr, pattern, moment(), nullptr, nullptr, 0));
        EXPECT_STREQ(pattern.data(), "yy-mm-dd");
        // What is stored is the index into the pattern table; the fallback of -1 would show that
        // nothing was written.
        EXPECT_EQ(global_ini_read_int("Editbox", "InsertDT", -1), 25);
        EXPECT_FALSE(prompt_date_format_get());
        // Not asking any more: the stored format, no dialog.
        g_on_start = [](DatetimeFormatDialog& dialog) { dialog.command(11022, 0); };
        // Cleared so that the pattern below has to come from the second call. If the dialog did
        // open, the new hook would cancel it and the ASSERT would fail.
        pattern = String();
        ASSERT_TRUE(datetime_format_choose(nullptr, pattern, moment(), nullptr, nullptr, 0));
        EXPECT_STREQ(pattern.data(), "yy-mm-dd");
        EXPECT_EQ(g_shown, 1);
    }

    TEST_F(DatetimeFormatTest, AStoredIndexOutsideTheTableAsksAndCancelKeepsIt)
    {
        // With the question off, the index 40, beyond the last entry 25, is the one reason left
        // for the dialog to appear.
        prompt_date_format_set(false);
        global_ini_write_int("Editbox", "InsertDT", 40);
        g_on_start = [](DatetimeFormatDialog& dialog) { dialog.command(11022, 0); };
        String pattern("unchanged");
        EXPECT_FALSE(datetime_format_choose(nullptr, pattern, moment(), nullptr, nullptr, 0));
        EXPECT_EQ(g_shown, 1);
        EXPECT_STREQ(pattern.data(), "unchanged");
        // Cancel does not repair the bad index, so it stays as it was.
        EXPECT_EQ(global_ini_read_int("Editbox", "InsertDT", -1), 40);
    }

    TEST_F(DatetimeFormatTest, TheDefaultEntryHeadsTheListWithAnEmptyPattern)
    {
        g_on_start = [](DatetimeFormatDialog& dialog) {
            EXPECT_EQ(dialog.always_ask_get(), nullptr) << "asking is forced";
            // The extra entry takes index 0, so each table pattern sits one place further down the
            // list than in the table.
            ASSERT_EQ(dialog.list_get().count_get(), DATETIME_PATTERN_COUNT + 1);
            EXPECT_STREQ(dialog.list_get().entry_text_get(0).data(), "(default)");
            dialog.list_get().current_set(0, 0);
            dialog.command(11021, 0);
        };
        // Starts non-empty, so the empty result has to come from choosing the default entry.
        String pattern("x");
        EXPECT_TRUE(datetime_format_choose(nullptr, pattern, moment(), nullptr, nullptr,
            datetime_format_options::ALWAYS_ASK | datetime_format_options::DEFAULT_ENTRY));
        EXPECT_TRUE(pattern.is_empty());
    }

    TEST_F(DatetimeFormatTest, TheVariableButtonInsertsTheChosenVariableAtTheCaret)
    {
        DialogWindow window;
        auto* box = new VariableEditbox();
        window.builder_get().control_add(box, ROW_NEW);
        ASSERT_TRUE(window.open(nullptr, String("Header")));
        // Switches the box to wide storage before the wide text is set.
        box->wide_storage_set();
        box->text_set_wide(u"Page  of 9");
        // Position 5 lies between the two blanks after "Page", so inserting "{page}" leaves one
        // blank on either side.
        box->caret_move(5, true);
        ASSERT_EQ(box->feature_button_count(), 1);
        EXPECT_EQ(box->feature_button_get(0)->command_get(BUTTON_CLICK), COMMAND_VARIABLE_INSERT);
        // Static, so that the hook's lambda can use it without a capture; the assignment below
        // resets it when the test is repeated in one process.
        static int offered = 0;
        offered = 0;
        choice_window_start_hook_set([](DialogWindow& dialog) {
            // Casting to a reference throws if another kind of window opens, so the test cannot go
            // on with the wrong one.
            auto& choice = dynamic_cast<ListChoiceWindow&>(dialog);
            offered = choice.list_get().count_get();
            choice.list_get().current_set(4, LIST_REASON_CLICK); // "{page}"
            choice.command(11021, 0);
        });
        // The choice window opens and closes inside this call, so the hook has to be in place
        // before it.
        EXPECT_TRUE(box->command_execute(COMMAND_VARIABLE_INSERT));
        choice_window_start_hook_set(nullptr);
        EXPECT_EQ(offered, EDITBOX_VARIABLE_COUNT);
        EXPECT_EQ(box->text_get(), String(u"Page {page} of 9"));
        choice_window_start_hook_set([](DialogWindow& dialog) { dialog.command(11022, 0); });
        // The second hook cancels, so the false result and the unchanged text below belong
        // together.
        EXPECT_FALSE(box->variable_choose()) << "cancelled: nothing inserted";
        choice_window_start_hook_set(nullptr);
        EXPECT_EQ(box->text_get(), String(u"Page {page} of 9"));
        (void)window.close(CLOSE_FORCED | CLOSE_NO_FADE);
    }

} // namespace

} // namespace datetime_format_test
