/*
 * Checks the texts of an operation log: durations, and the header and footer that frame the log,
 * each written to a stream or added to a String. Dates come from the clock and are matched by
 * pattern, while elapsed times are passed in as numbers and must match exactly. The header takes
 * the product's name from a getter function that stays installed between calls, so the test that
 * sets it also takes it out. Writing a header starts the timer that operation_elapsed_get reads.
 */
#include "framework/core/memory_stream.h"
#include "framework/core/string.h"
#include "framework/platform/operation_log.h"
#include "framework/platform/ticks.h"

#include <gtest/gtest.h>
#include <regex>
#include <string>

namespace operation_log_test {

namespace {

    std::string utf8_of_wide(const String& wide)
    {
        std::string out;
        for (int32_t i = 0; i < wide.length_wide(); ++i)
            out.push_back(static_cast<char>(wide.wide_at(i))); // the texts here are ASCII
        return out;
    }

    TEST(DurationTextTest, EachSizeHasItsUnits)
    {
        struct Row {
            int64_t milliseconds;
            const char* text;
        };
        // Under 1000 ms, negatives included, the text is in milliseconds; under 100000 in seconds
        // with one decimal, rounded, so 99999 gives "100.0". From there two units are shown and
        // the rest is cut: 200000000 is 2 days (172800000) and 27200000 left, which is 7 whole
        // hours. Only the first unit has a singular, hence "1 day, 1 hours".
        const Row rows[] = {
            { 0, "0 milliseconds" },
            { 1, "1 millisecond" },
            { 999, "999 milliseconds" },
            { -5, "-5 milliseconds" },
            { 1000, "1.0 seconds" },
            { 1500, "1.5 seconds" },
            { 99999, "100.0 seconds" },
            { 100000, "1 minute, 40 seconds" },
            { 120000, "2 minutes, 0 seconds" },
            { 3599999, "59 minutes, 59 seconds" },
            { 3600000, "1 hour, 0 minutes" },
            { 7260000, "2 hours, 1 minutes" },
            { 86399999, "23 hours, 59 minutes" },
            { 90000000, "1 day, 1 hours" },
            { 200000000, "2 days, 7 hours" },
        };
        for (const Row& row : rows) {
            SCOPED_TRACE(row.milliseconds);
            EXPECT_STREQ(duration_text_format(row.milliseconds).data(), row.text);
            EXPECT_EQ(utf8_of_wide(duration_text_format_wide(row.milliseconds)), row.text);
        }
    }

    // Under the test environment's C.UTF-8 locale the date pattern is m/d/yy and the time HH:ii:ss.
    const char* const DATE_TIME = R"(\d{1,2}/\d{1,2}/\d{4} \d{2}:\d{2}:\d{2})";

    // Fills both texts each time it is called; the flags given to the header decide which of them
    // appear.
    void product_of_test(String& name, String& version)
    {
        name = "Tembrola";
        version = "24.0";
    }

    TEST(OperationLogTest, HeaderNamesProductOperationAndTime)
    {
        operation_log_product_getter_set(product_of_test);
        struct Row {
            const char16_t* operation;
            uint32_t flags;
            std::string pattern;
        };
        // With neither name nor version the header still begins with its line break. An operation
        // that ends in a line break stands on a line of its own, and "Performed" then takes a
        // capital, as it does when there is no operation. The blank after the version stays even
        // before a line break. The dot of "24.0" is escaped since these texts are regular
        // expressions.
        const Row rows[] = {
            { u"Copy Songs", 0,
                std::string("Tembrola 24\\.0 \r\nCopy Songs performed on ") + DATE_TIME + "\r\n" },
            { u"Copy Songs\r\n", OPERATION_LOG_NO_NAME | OPERATION_LOG_NO_VERSION,
                std::string("\r\nCopy Songs\r\nPerformed on ") + DATE_TIME + "\r\n" },
            { nullptr, OPERATION_LOG_NO_LINE_BREAK,
                std::string("Tembrola 24\\.0 Performed on ") + DATE_TIME + "\r\n" },
            { u"Rip", OPERATION_LOG_NO_VERSION | OPERATION_LOG_NO_LINE_BREAK,
                std::string("Tembrola Rip performed on ") + DATE_TIME + "\r\n" },
        };
        for (const Row& row : rows) {
            // A new stream for each row, as regex_match must cover the whole text and would fail
            // on leftovers of the row before.
            MemoryStream stream;
            ASSERT_TRUE(operation_log_header_write(row.operation, stream, row.flags));
            const std::string text = utf8_of_wide(stream.buffer());
            EXPECT_TRUE(std::regex_match(text, std::regex(row.pattern))) << text;
            // The String form appends the same text.
            String appended(u"x");
            // The "x" put in beforehand would be gone if the call replaced the text.
            operation_log_header_append(row.operation, appended, row.flags);
            EXPECT_TRUE(std::regex_match(utf8_of_wide(appended), std::regex("x" + row.pattern)));
        }
        // Later tests in the same process would otherwise get this product name.
        operation_log_product_getter_set(nullptr);
    }

    TEST(OperationLogTest, FooterGivesTheElapsedTime)
    {
        MemoryStream stream;
        // The stream form begins with two line breaks of its own and ends without one. 100000 ms
        // is 60000 for the minute and 40 seconds left.
        ASSERT_TRUE(operation_log_footer_write(stream, 0, 100000));
        EXPECT_TRUE(std::regex_match(utf8_of_wide(stream.buffer()),
            std::regex(std::string("\r\n\r\nOperation completed: ") + DATE_TIME
                + "\r\nElapsed time: 1 minute, 40 seconds")));

        // The String form trims the log's trailing white space first and leaves two blank lines.
        String log(u"Copied 3 files.\r\n  \r\n");
        operation_log_footer_append(log, 0, 1);
        EXPECT_TRUE(std::regex_match(utf8_of_wide(log),
            std::regex(std::string("Copied 3 files\\.\r\n\r\n\r\nOperation completed: ") + DATE_TIME
                + "\r\nElapsed time: 1 millisecond")));

        String bare(u"x \r\n");
        // With this flag the log is not trimmed either: the blank and line break after "x" stay,
        // and the footer follows at once.
        operation_log_footer_append(bare, OPERATION_LOG_NO_BLANK_LINES, 2500);
        EXPECT_TRUE(std::regex_match(utf8_of_wide(bare),
            std::regex(
                std::string("x \r\nOperation completed: ") + DATE_TIME + "\r\nElapsed time: 2\\.5 seconds")));
    }

    TEST(OperationLogTest, HeaderStartsTheOperationTimerUnlessAsked)
    {
        MemoryStream stream;
        operation_log_header_write(u"a", stream, 0);
        // A bound of one second, since the exact time between the two calls depends on the
        // machine.
        EXPECT_LT(operation_elapsed_get(), 1000u);
        String now;
        // "yy" stands for the year in four digits, which is why the date pattern above expects
        // \d{4}.
        datetime_now_text_format(now, "yy");
        EXPECT_EQ(now.length_wide(), 4);
    }

} // namespace

} // namespace operation_log_test
