/*
 * Pins how dates, times, zone offsets and durations are written as text and how dates and times
 * are read back. The writing tests build a moment with make_moment and compare the result of a
 * letter pattern; the reading tests check the parsed fields, the success value and how far the
 * reader got. Results that depend on the local time zone are produced under a ScopedZone. The last
 * test joins both directions by parsing text that the formatter has just written.
 */
#include "framework/core/date_time.h"
#include "framework/core/string.h"
#include "tests/support/text_fixtures.h"

#include <cstdlib>
#include <ctime>
#include <gtest/gtest.h>
#include <string>

namespace date_text_test {

namespace {

    // Sets the fields without any check of its own, so the values given are what the formatter
    // sees.
    DateTime make_moment(
        int32_t year, int32_t month, int32_t day, int32_t hour, int32_t minute, int32_t second)
    {
        DateTime moment;
        moment.date.set_ymd(year, month, day);
        moment.time.set(hour, minute, second);
        return moment;
    }

    // Case matters and a doubled letter asks for the longer form: m and mm are month numbers, M
    // and MM month names, and minutes are i. A run of letters is taken in pairs from the left, so
    // yyy is yy then y, giving 2021 and 21, and ddd is dd then d, giving 05 and 5. Weekdays count
    // from Sunday as 1, which makes Friday 6. Letters without a meaning are copied.
    TEST(DateText, PatternLetters)
    {
        const DateTime moment = make_moment(2021, 3, 5, 14, 3, 9); // a Friday
        struct Row {
            const char* pattern;
            const char* text;
        } rows[] = {
            { "d/dd", "5/05" },
            { "m/mm", "3/03" },
            { "M MM", "Mar March" },
            { "y yy", "21 2021" },
            { "w ww W WW", "6 06 Fri Friday" },
            { "H:HH h:hh i:ii s:ss", "14:14 2:02 3:03 9:09" },
            { "ap AP", "p p.m." },
            { "D DD", "5th Fifth" },
            { "Y", "Twenty One" },
            { "YY", "Twenty Twenty One" },
            { "x Q a A", "x Q a A" },
            { "dd", "05" },
            { "yyy", "202121" },
            { "d", "5" },
            { "ddd", "055" },
        };
        for (const Row& row : rows) {
            SCOPED_TRACE(row.pattern);
            EXPECT_EQ(text_of(moment.format(row.pattern)), row.text);
        }
        // A null and an empty pattern both select the default layout, in which month, day and hour
        // are not padded but minutes and seconds are.
        EXPECT_EQ(text_of(moment.format(nullptr)), "3/5/21 2:03:09p");
        EXPECT_EQ(text_of(moment.format("")), "3/5/21 2:03:09p");
    }

    // The offset belongs to the moment being printed and not to the day the test runs: Berlin
    // gives +0100 for March 5 and +0200 for July 5.
    TEST(DateText, ZoneLetter)
    {
        ScopedZone zone("Europe/Berlin");
        const DateTime moment = make_moment(2021, 3, 5, 14, 3, 9);
        EXPECT_EQ(text_of(moment.format("dd M yy HH:ii:ss b")), "05 Mar 2021 14:03:09 +0100");
        EXPECT_EQ(text_of(moment.format_mail_short()), "05 Mar 2021 14:03:09 +0100");
        const DateTime summer = make_moment(2021, 7, 5, 14, 3, 9);
        EXPECT_EQ(text_of(summer.zone_text()), "+0200");
    }

    // Hour 0 becomes 12 with the morning marker, 12 stays 12 with the afternoon marker, and later
    // hours lose 12, so 23 prints as 11. Small ap gives one letter, capital AP the dotted form.
    TEST(DateText, TwelveHourClock)
    {
        struct Row {
            int32_t hour, minute;
            const char* pattern;
            const char* text;
        } rows[] = {
            { 0, 5, "hh:ii ap", "12:05 a" },
            { 13, 0, "h:ii AP", "1:00 p.m." },
            { 12, 0, "h ap", "12 p" },
            { 11, 59, "h AP", "11 a.m." },
            { 23, 0, "hh", "11" },
        };
        for (const Row& row : rows) {
            SCOPED_TRACE(row.text);
            EXPECT_EQ(
                text_of(make_moment(2021, 1, 1, row.hour, row.minute, 0).format(row.pattern)), row.text);
        }
    }

    // 11, 12 and 13 take "th" although they end in 1, 2 and 3, while 22 takes "nd". Y spells only
    // the last two digits, with "Oh" in front of values below ten, so 2000 gives "Oh Zero". YY
    // spells both halves, 1984 as 19 and 84.
    TEST(DateText, OrdinalDaysAndYearWords)
    {
        struct Row {
            int32_t year, day;
            const char* pattern;
            const char* text;
        } rows[] = {
            { 2021, 11, "D", "11th" },
            { 2021, 12, "D", "12th" },
            { 2021, 13, "D", "13th" },
            { 2021, 22, "D", "22nd" },
            { 2021, 22, "DD", "Twenty Second" },
            { 2005, 1, "Y", "Oh Five" },
            { 2000, 1, "Y", "Oh Zero" },
            { 1984, 1, "YY", "Nineteen Eighty Four" },
        };
        for (const Row& row : rows) {
            SCOPED_TRACE(row.text);
            EXPECT_EQ(text_of(make_moment(row.year, 1, row.day, 0, 0, 0).format(row.pattern)), row.text);
        }
    }

    // In format_date the letters for time and zone are plain text, and Q is the quarter: August
    // falls in the third. In format it is the other way round, and Q is copied.
    TEST(DateText, DateOnlyPatterns)
    {
        const DateTime moment = make_moment(2021, 8, 9, 14, 3, 9);
        EXPECT_EQ(text_of(moment.format_date("Q yy H:i:s ap b")), "Q3 2021 H:i:s ap b");
        EXPECT_EQ(text_of(moment.format_date(nullptr)), "8/9/21");
        EXPECT_EQ(text_of(moment.format("Q")), "Q");
    }

    // Formatting does not refuse invalid values. Month 13 has no name and the date no weekday
    // name, so both come out empty, and the time that was never set prints its stored -1 even for
    // the two-digit letters.
    TEST(DateText, InvalidPartsPrintAsTheyStand)
    {
        DateTime moment;
        moment.date.set_ymd(2021, 13, 1);
        EXPECT_EQ(text_of(moment.format("M|W|HH:ii")), "||-1:-1");
        // The mail form, by contrast, leaves invalid parts out: nothing at all for an empty
        // moment, and no time or zone when only the date is set.
        EXPECT_EQ(text_of(DateTime().format_mail_short()), "");
        DateTime date_only;
        date_only.date.set_ymd(2021, 3, 5);
        EXPECT_EQ(text_of(date_only.format_mail_short()), "05 Mar 2021");
    }

    // The wide variant takes the same narrow pattern and differs only in the kind of text it
    // returns.
    TEST(DateText, WideFormat)
    {
        const DateTime moment = make_moment(2021, 3, 5, 14, 3, 9);
        const String wide = moment.format_wide("MM d");
        EXPECT_EQ(std::u16string(wide.data_wide(), static_cast<size_t>(wide.length_wide())), u"March 5");
    }

    // INT32_MIN has no positive counterpart in 32 bits, so the magnitude must be taken without a
    // plain negation. 2147483648 minutes are 35791394 hours and 8 minutes; for INT32_MAX 7 minutes
    // remain. The hour part grows beyond two digits as needed.
    TEST(DateText, ZoneTextOfTheExtremeOffsets)
    {
        EXPECT_EQ(text_of(time_zone_offset_text(INT32_MIN)), "-3579139408");
        EXPECT_EQ(text_of(time_zone_offset_text(INT32_MAX)), "+3579139407");
    }

    // The sign is written once, for the whole offset: -330 minutes are 5 hours and 30 minutes,
    // giving -0530. Zero counts as positive.
    TEST(DateText, ZoneTexts)
    {
        EXPECT_EQ(text_of(time_zone_offset_text(60)), "+0100");
        EXPECT_EQ(text_of(time_zone_offset_text(-330)), "-0530");
        EXPECT_EQ(text_of(time_zone_offset_text(0)), "+0000");
        ScopedZone zone("UTC");
        EXPECT_EQ(text_of(time_zone_text_now(-90)), "-0130");
        const std::string mail = text_of(date_text_mail());
        // Only the end of the mail date is compared, because the text before it follows the clock.
        EXPECT_EQ(mail.substr(mail.size() - 6), " +0000");
    }

    // Below 100 the text is plain seconds, with a fixed plural and also for negative values. From
    // 100 on the two largest units are shown and the rest is dropped: 90061 seconds are 1 day, 1
    // hour, 1 minute and 1 second, and print as "1 day, 1 hour". With flag 1 a second unit of zero
    // is left out, so 3600 gives "1 hour" instead of "1 hour, 0 minutes".
    TEST(DateText, Durations)
    {
        struct Row {
            int64_t seconds;
            uint32_t flags;
            const char* text;
        } rows[] = {
            { 99, 0, "99 seconds" },
            { 1, 0, "1 seconds" },
            { -5, 0, "-5 seconds" },
            { 100, 0, "1 minute, 40 seconds" },
            { 120, 1, "2 minutes" },
            { 121, 0, "2 minutes, 1 second" },
            { 3600, 0, "1 hour, 0 minutes" },
            { 3600, 1, "1 hour" },
            { 7260, 0, "2 hours, 1 minute" },
            { 90061, 0, "1 day, 1 hour" },
            { 172800, 1, "2 days" },
            { 172800, 0, "2 days, 0 hours" },
        };
        for (const Row& row : rows) {
            SCOPED_TRACE(row.text);
            char buffer[64];
            EXPECT_STREQ(duration_text(buffer, row.seconds, row.flags), row.text);
        }
    }

    // A result means that the text had the shape of a date, not that the date exists: 13/45/2021
    // is found and stored as it stands. A weekday in front is skipped without comparison; 3 March
    // 2021 was a Wednesday, yet "Tue" and "Monday" are accepted. Month and year alone give day 1.
    // Month 0, an unknown month name, blanks and a lone number are refused.
    TEST(DateText, ReadingDates)
    {
        const int32_t century = current_year() / 100 * 100;
        struct Row {
            const char* text;
            bool day_first;
            bool found;
            int32_t year, month, day;
        } rows[] = {
            { "Tue, 3 Mar 2021", false, true, 2021, 3, 3 },
            { "March 3rd, 2021", false, true, 2021, 3, 3 },
            { "Monday, March 3rd, 2021", false, true, 2021, 3, 3 },
            { "2021-03-15", false, true, 2021, 3, 15 },
            { "15 March 2021", false, true, 2021, 3, 15 },
            { "15-Mar-2021", false, true, 2021, 3, 15 },
            { "March 2021", false, true, 2021, 3, 1 },
            { "3/2021", false, true, 2021, 3, 1 },
            { "3.15.2021", false, true, 2021, 3, 15 },
            { "13/45/2021", false, true, 2021, 13, 45 },
            { "0/5/2021", false, false, 0, 0, 0 },
            { "Foo 3, 2021", false, false, 0, 0, 0 },
            { "  ", false, false, 0, 0, 0 },
            { "42", false, false, 0, 0, 0 },
        };
        for (const Row& row : rows) {
            SCOPED_TRACE(row.text);
            // Each row gets a fresh Date, so the zeros expected for refused text show that a
            // failed read leaves the fields unset.
            Date date;
            const char* end = date.parse_resolved(row.text, row.day_first);
            EXPECT_EQ(end != nullptr, row.found);
            EXPECT_EQ(date.year, row.year);
            EXPECT_EQ(date.month, row.month);
            EXPECT_EQ(date.day, row.day);
        }
        // Two-digit years resolve to the nearest century.
        Date date;
        ASSERT_NE(date.parse_resolved("3/15/21", false), nullptr);
        // The full year depends on the year in which the test runs, so only its last two digits
        // and its distance from the present are checked.
        EXPECT_EQ(date.year % 100, 21);
        EXPECT_LE(std::abs(date.year - current_year()), 50);
        EXPECT_EQ(date.month, 3);
        EXPECT_EQ(date.day, 15);
        EXPECT_FALSE(date.is_invalid());
        ASSERT_NE(date.parse_resolved("15/3/21", true), nullptr);
        EXPECT_EQ(date.month, 3);
        EXPECT_EQ(date.day, 15);
        // Year first reads only without day_first.
        ASSERT_NE(date.parse_resolved("2021-03-15", true), nullptr);
        // The call still returns a position here, so a caller has to check is_invalid as well as
        // the pointer.
        EXPECT_TRUE(date.is_invalid());
        (void)century;
        const char* text = "3/15/2021 rest";
        // The returned pointer is just past the nine characters of the date, which lets a caller
        // continue reading there.
        EXPECT_EQ(date.parse(text, false), text + 9);
        EXPECT_EQ(date.parse(nullptr, false), nullptr);
    }

    // The last column is the number of characters read. A marker counts with the space before it
    // and its dots, so "10:30 p.m." uses all 10, while the x after 7:05:09 is left alone. 25:00 is
    // read and stored but reported as invalid. "7pm" has no colon and is no time: the cursor stays
    // put and the fields remain -1.
    TEST(DateText, ReadingTimes)
    {
        struct Row {
            const char* text;
            bool valid;
            int32_t hour, minute, second;
            int32_t consumed;
        } rows[] = {
            { "12:30am", true, 0, 30, 0, 7 },
            { "12:30 PM", true, 12, 30, 0, 7 },
            { "10:30pm", true, 22, 30, 0, 7 },
            { "10:30 p.m.", true, 22, 30, 0, 10 },
            { "7:05:09 AM", true, 7, 5, 9, 9 },
            { "7:05:09x", true, 7, 5, 9, 7 },
            { "25:00", false, 25, 0, 0, 5 },
            { "7pm", false, -1, -1, -1, 0 },
            { "  x", false, -1, -1, -1, 0 },
        };
        for (const Row& row : rows) {
            SCOPED_TRACE(row.text);
            TimeOfDay time;
            // The parser moves this copy, so the distance from row.text gives the characters it
            // used.
            const char* cursor = row.text;
            EXPECT_EQ(time.parse(&cursor), row.valid);
            EXPECT_EQ(time.hour, row.hour);
            EXPECT_EQ(time.minute, row.minute);
            EXPECT_EQ(time.second, row.second);
            EXPECT_EQ(cursor - row.text, row.consumed);
            TimeOfDay again;
            EXPECT_EQ(again.parse(row.text), row.valid);
        }
        // The typed variable picks the overload that takes a cursor; a bare nullptr would fit the
        // text overload equally well and not compile.
        const char** none = nullptr;
        TimeOfDay time;
        EXPECT_FALSE(time.parse(none));
    }

    // The return value follows the time: "14:05" succeeds without a date, while "3/15/2021" fails
    // although its date was read. An offset in the text is subtracted to reach UTC, so 10:30 -0500
    // becomes 15:30 and 23:30 +0130 becomes 22:00.
    TEST(DateText, ReadingDatesAndTimes)
    {
        ScopedZone zone("UTC");
        DateTime moment;
        EXPECT_TRUE(moment.parse("3/15/2021 10:30 -0500", false));
        EXPECT_EQ(moment.date.day, 15);
        EXPECT_EQ(moment.time.hour, 15);
        EXPECT_EQ(moment.time.minute, 30);

        EXPECT_TRUE(moment.parse("Tue, 3 Mar 2021 23:30:00 +0130", false));
        EXPECT_EQ(moment.date.day, 3);
        EXPECT_EQ(moment.time.hour, 22);
        EXPECT_EQ(moment.time.minute, 0);

        EXPECT_TRUE(moment.parse("14:05", false));
        // The same object still held a valid date from the previous call, so this shows that
        // parsing clears parts the new text does not contain.
        EXPECT_TRUE(moment.date.is_invalid());
        EXPECT_EQ(moment.time.hour, 14);

        EXPECT_FALSE(moment.parse("3/15/2021", false));
        EXPECT_EQ(moment.date.day, 15);
        EXPECT_TRUE(moment.time.is_invalid());

        EXPECT_TRUE(moment.parse("March 3 10:30", false));
        // A month name with a single number is read like "March 2021", as the first of the month;
        // the 3 does not become the day.
        EXPECT_EQ(moment.date.day, 1);
        EXPECT_EQ(moment.date.month, 3);
        EXPECT_EQ(moment.time.hour, 10);
    }

    // The result is in local time and not in UTC: Sydney is 11 hours ahead in January, so 10:00
    // +0000 is stored as 21:00.
    TEST(DateText, ReadingAZoneMovesIntoLocalTime)
    {
        ScopedZone zone("Australia/Sydney");
        DateTime moment;
        EXPECT_TRUE(moment.parse("1/15/2021 10:00 +0000", false));
        EXPECT_EQ(moment.time.hour, 21);
    }

    // The text in between is "3/15/2021 2:05:09p". The four-digit year keeps the test independent
    // of the current century, and the single-letter marker must be understood by the reader to get
    // from 2 back to 14.
    TEST(DateText, FormatAndParseRoundTrip)
    {
        const DateTime moment = make_moment(2021, 3, 15, 14, 5, 9);
        DateTime back;
        EXPECT_TRUE(back.parse(text_of(moment.format("m/d/yy h:ii:ssap")).c_str(), false));
        EXPECT_EQ(back.compare(moment), 0);
    }

} // namespace

} // namespace date_text_test
