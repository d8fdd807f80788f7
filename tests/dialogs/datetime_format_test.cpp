// The date and time format chooser: the stored choice without the question, the question with its
// samples, Cancel keeping the stored choice, and the "(default)" entry.

#include "framework/dialogs/datetime_format.h"

#include "framework/controls/check_box.h"
#include "framework/controls/list/listbox.h"
#include "framework/persistence/framework_folders.h"
#include "framework/persistence/settings_store.h"
#include "tests/dialogs/stock_tool_fixture.h"

#include <functional>

namespace {

// What the current test does with the dialog once it starts. The hook from SetUp calls it when it
// is set, so a test that expects the question must send a command from here to end it.
std::function<void(DatetimeFormatDialog&)> g_on_start;
// Dialogs started since SetUp. The hook counts before it looks at g_on_start, so a dialog that
// nobody expected is counted too.
int g_shown = 0;

class DatetimeFormatTest : public StockToolTest {
protected:
    void SetUp() override
    {
        StockToolTest::SetUp();
        g_shown = 0;
        datetime_format_start_hook_set([](DatetimeFormatDialog& dialog) {
            ++g_shown;
            if (g_on_start)
                g_on_start(dialog);
        });
    }
    void TearDown() override
    {
        datetime_format_start_hook_set(nullptr);
        g_on_start = nullptr;
        // Two tests turn asking off, one through the box and one directly, so it is turned on
        // again here.
        prompt_date_format_set(true);
        StockToolTest::TearDown();
    }
    DateTime moment()
    {
        // A fixed moment gives the same sample texts on each run. Month, day, minute and second
        // have one digit, so padding shows in a formatted text.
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
    // 25 is the last index. One past it and -1 both answer null instead of reading outside the
    // table.
    EXPECT_EQ(datetime_pattern_get(26), nullptr);
    EXPECT_EQ(datetime_pattern_get(-1), nullptr);
}

TEST_F(DatetimeFormatTest, OkStoresTheChoiceAndTheAlwaysAskBox)
{
    g_on_start = [&](DatetimeFormatDialog& dialog) {
        ASSERT_EQ(dialog.list_get().count_get(), DATETIME_PATTERN_COUNT);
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
    // What is stored is the place in the table, not the pattern's text: 25 stands for "yy-mm-dd".
    // The fallback -1 tells a missing entry from a stored one.
    EXPECT_EQ(global_ini_read_int("Editbox", "InsertDT", -1), 25);
    EXPECT_FALSE(prompt_date_format_get());
    // Not asking any more: the stored format, no dialog.
    g_on_start = [](DatetimeFormatDialog& dialog) { dialog.command(11022, 0); };
    pattern = String();
    ASSERT_TRUE(datetime_format_choose(nullptr, pattern, moment(), nullptr, nullptr, 0));
    EXPECT_STREQ(pattern.data(), "yy-mm-dd");
    // Still the one dialog of the first call. A second one would have been cancelled by the new
    // g_on_start, and the call would have failed.
    EXPECT_EQ(g_shown, 1);
}

TEST_F(DatetimeFormatTest, AStoredIndexOutsideTheTableAsksAndCancelKeepsIt)
{
    prompt_date_format_set(false);
    // Asking is off, but 40 lies beyond the last index 25 and names no pattern, so the question
    // has to come anyway.
    global_ini_write_int("Editbox", "InsertDT", 40);
    g_on_start = [](DatetimeFormatDialog& dialog) { dialog.command(11022, 0); };
    String pattern("unchanged");
    EXPECT_FALSE(datetime_format_choose(nullptr, pattern, moment(), nullptr, nullptr, 0));
    EXPECT_EQ(g_shown, 1);
    EXPECT_STREQ(pattern.data(), "unchanged");
    EXPECT_EQ(global_ini_read_int("Editbox", "InsertDT", -1), 40);
}

TEST_F(DatetimeFormatTest, TheDefaultEntryHeadsTheListWithAnEmptyPattern)
{
    g_on_start = [](DatetimeFormatDialog& dialog) {
        EXPECT_EQ(dialog.always_ask_get(), nullptr) << "asking is forced";
        ASSERT_EQ(dialog.list_get().count_get(), DATETIME_PATTERN_COUNT + 1);
        EXPECT_STREQ(dialog.list_get().entry_text_get(0).data(), "(default)");
        dialog.list_get().current_set(0, 0);
        dialog.command(11021, 0);
    };
    // Starts with a text, so an empty pattern afterwards can only have been written by the call.
    String pattern("x");
    EXPECT_TRUE(datetime_format_choose(nullptr, pattern, moment(), nullptr, nullptr,
                                       datetime_format_options::ALWAYS_ASK | datetime_format_options::DEFAULT_ENTRY));
    EXPECT_TRUE(pattern.is_empty());
}

} // namespace
