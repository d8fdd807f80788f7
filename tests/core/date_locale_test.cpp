/*
 * Checks the locale-driven formatting of dates and times, from the free functions up to the
 * members of DateTime, Date and TimeOfDay. The small helpers run one formatting call and hand the
 * result back as a standard string, so most tests are tables of input, picture, flags and expected
 * text. Two pieces of shared state matter: the installed setting getters and the process
 * environment. Tests that change either put it back before they end, because the other
 * expectations rely on no getters being installed and on the locale the run started with.
 */
#include "framework/core/date_locale.h"
#include "framework/core/date_time.h"
#include "framework/core/string.h"
#include "tests/support/text_fixtures.h"

#include <cstdlib>
#include <gtest/gtest.h>
#include <locale.h>
#include <string>

// The test command runs under C.UTF-8 (LC_ALL), whose formats are "%m/%d/%y", "%H:%M:%S" and
// "%a %b %e %H:%M:%S %Y" with English names; every result below is pinned by that locale.

namespace date_locale_test {

namespace {

    // Copies by pointer and length, so the comparison covers the complete wide text and does not
    // depend on a terminator.
    std::u16string wide_of(const String& s)
    {
        return std::u16string(s.data_wide(), static_cast<size_t>(s.length_wide()));
    }

    // The output starts out non-empty on purpose. A formatter that merely returned on bad input
    // would leave "stale" behind, so the tests that expect "" also prove that the output is
    // cleared.
    std::string date_text(int32_t year, int32_t month, int32_t day, const char* format, uint32_t flags = 0)
    {
        String out("stale");
        date_text_format(out, year, month, day, format, flags);
        return text_of(out);
    }

    std::string time_text(
        int32_t hour, int32_t minute, int32_t second, const char* format, uint32_t flags = 0)
    {
        String out("stale");
        time_text_format(out, hour, minute, second, format, flags);
        return text_of(out);
    }

    // Overrides an environment variable for the lifetime of the object. The destructor brings back
    // the earlier state, also when a failed ASSERT leaves the test early.
    class ScopedVariable {
    public:
        ScopedVariable(const char* name, const char* value)
            : m_name(name)
        {
            // The old value has to be read and copied before setenv, which may invalidate the
            // pointer that getenv returned.
            const char* old = std::getenv(name);
            m_had_old = old != nullptr;
            if (old)
                m_old = old;
            setenv(name, value, 1);
        }
        ~ScopedVariable()
        {
            if (m_had_old)
                setenv(m_name.c_str(), m_old.c_str(), 1);
            else
                unsetenv(m_name.c_str());
        }

    private:
        std::string m_name;
        std::string m_old;
        // Keeps "was not set" apart from "was set to an empty string": the first is undone with
        // unsetenv, the second with setenv.
        bool m_had_old = false;
    };

    // A style can be asked for in two ways, by a flag with a null format or by a special format
    // value from date_format_style with no flags, and both must give the same text. The long style
    // keeps the order weekday, month, day, year of the locale's combined format, with full names
    // and without the time.
    TEST(DateTextFormat, StylesComeFromTheLocale)
    {
        struct Row {
            const char* format;
            uint32_t flags;
            const char* expected;
        };
        const Row rows[] = {
            { nullptr, 0, "12/14/26" },
            { nullptr, DATE_TEXT_SHORT, "12/14/26" },
            { date_format_style(DATE_FORMAT_VALUE_SHORT), 0, "12/14/26" },
            { nullptr, DATE_TEXT_LONG, "Monday December 14 2026" },
            { date_format_style(DATE_FORMAT_VALUE_LONG), 0, "Monday December 14 2026" },
            { nullptr, DATE_TEXT_YEAR_MONTH, "December 2026" },
            { date_format_style(DATE_FORMAT_VALUE_YEAR_MONTH), 0, "December 2026" },
            { nullptr, DATE_TEXT_SYSTEM_LOCALE | DATE_TEXT_SHORT, "12/14/26" },
        };
        for (const Row& row : rows) {
            SCOPED_TRACE(row.expected);
            EXPECT_EQ(date_text(2026, 12, 14, row.format, row.flags), row.expected);
        }
    }

    // The number of letters selects the form: for 2005, y gives 5, yy gives 05 and five letters
    // still give 2005. Quoted text is copied, and a doubled quote stands for one quote both inside
    // quotes ('it''s' gives it's) and outside them (''d'' gives '5'). A missing closing quote
    // makes the rest of the picture literal. An era code yields nothing, but the space after it
    // stays, hence " 2021".
    TEST(DateTextFormat, PicturesUseTheLocaleNames)
    {
        struct Row {
            int32_t year, month, day;
            const char* picture;
            const char* expected;
        };
        const Row rows[] = {
            { 2026, 12, 14, "dddd, MMMM d, yyyy", "Monday, December 14, 2026" },
            { 2026, 12, 14, "ddd dd MMM yy", "Mon 14 Dec 26" },
            { 2005, 3, 5, "d/M/y", "5/3/5" },
            { 2005, 3, 5, "dd.MM.yy", "05.03.05" },
            { 2005, 3, 5, "yyyyy-MM-dd", "2005-03-05" },
            { 2021, 3, 5, "'Day' d 'of' MMMM", "Day 5 of March" },
            { 2021, 3, 5, "'it''s' d", "it's 5" },
            { 2021, 3, 5, "''d''", "'5'" },
            { 2021, 3, 5, "d hh:mm tt", "5 hh:mm tt" }, // time letters are text in a date picture
            { 2021, 3, 5, "gg yyyy", " 2021" }, // the locale has no eras
            { 2021, 3, 5, "", "" },
            { 2021, 3, 5, "'unterminated d", "unterminated d" },
            { 1582, 10, 15, "dddd", "Friday" },
        };
        for (const Row& row : rows) {
            SCOPED_TRACE(row.picture);
            EXPECT_EQ(date_text(row.year, row.month, row.day, row.picture), row.expected);
        }
    }

    // "May" is already the full name, so the dot that marks an abbreviation goes away with it,
    // while "Jan." keeps its dot. The quoted 'May.' shows that the rule follows the MMM code in
    // the picture and not the letters in the result.
    TEST(DateTextFormat, MonthAbbreviationDotIsDroppedAfterMay)
    {
        EXPECT_EQ(date_text(2021, 5, 5, "d MMM. yyyy"), "5 May 2021");
        EXPECT_EQ(date_text(2021, 1, 5, "d MMM. yyyy"), "5 Jan. 2021");
        // Without the code and its dot the text stays as written.
        EXPECT_EQ(date_text(2021, 5, 5, "'May.' d"), "May. 5");
    }

    // Covers a month above and below the range, 29 February in a common year, 30 February in a
    // leap year and the year 0. The last line is the counterpart: 29 February 2020 exists and
    // prints its day.
    TEST(DateTextFormat, InvalidDatesGiveEmptyText)
    {
        EXPECT_EQ(date_text(2021, 13, 1, "d"), "");
        EXPECT_EQ(date_text(2021, 0, 1, "d"), "");
        EXPECT_EQ(date_text(2021, 2, 29, "d"), "");
        EXPECT_EQ(date_text(2020, 2, 30, "d"), "");
        EXPECT_EQ(date_text(0, 1, 1, "d"), "");
        EXPECT_EQ(date_text(2020, 2, 29, "d"), "29");
    }

    TEST(DateTextFormat, WideAndNarrowResults)
    {
        String out;
        date_text_format(out, 2026, 12, 14, u"d '\u00e9' MMMM", DATE_TEXT_WIDE);
        EXPECT_EQ(wide_of(out), u"14 \u00e9 December");
        date_text_format(out, 2026, 12, 14, u"d '\u00e9' MMMM", 0);
        EXPECT_EQ(text_of(out), "14 \xe9 December"); // ANSI text
        date_text_format(out, 2026, 12, 14, "d '\xe9'", DATE_TEXT_WIDE);
        EXPECT_EQ(wide_of(out), u"14 \u00e9");
        // With no picture the locale's own format must be delivered as wide text too.
        date_text_format(out, 2026, 12, 14, nullptr, DATE_TEXT_WIDE);
        EXPECT_EQ(wide_of(out), u"12/14/26");
    }

    // The limit counts the characters of the result, not those of the picture: the quotes are not
    // counted. For narrow text 1022 letters plus "5" make 1023 and fit, while dd gives "05" and
    // 1024, which is too long. For wide text the same step goes from 511 to 512. An overlong
    // result is dropped as a whole, not cut off.
    TEST(DateTextFormat, OverlongResultsGiveEmptyText)
    {
        const std::string narrow_fits = "'" + std::string(1022, 'x') + "'d";
        const std::string narrow_over = "'" + std::string(1022, 'x') + "'dd";
        EXPECT_EQ(date_text(2021, 3, 5, narrow_fits.c_str()).size(), 1023u);
        EXPECT_EQ(date_text(2021, 3, 5, narrow_over.c_str()), "");

        const std::u16string wide_fits = u"'" + std::u16string(510, u'x') + u"'d";
        const std::u16string wide_over = u"'" + std::u16string(510, u'x') + u"'dd";
        String out;
        date_text_format(out, 2021, 3, 5, wide_fits.c_str(), DATE_TEXT_WIDE);
        EXPECT_EQ(out.length_wide(), 511);
        date_text_format(out, 2021, 3, 5, wide_over.c_str(), DATE_TEXT_WIDE);
        EXPECT_TRUE(out.is_empty());
    }

    // The getters return pictures whose results cannot be confused, 2021.05.05 and 5 May 2021, so
    // a test can tell which one was asked.
    String first_setting()
    {
        return String("yyyy.MM.dd");
    }
    String second_setting()
    {
        return String("d MMM. yyyy");
    }
    // Stands for a setting that exists but holds no picture, in which case the remaining flags
    // choose the format.
    String empty_setting()
    {
        return String();
    }

    // The steps build on each other: first without getters, then with both installed, then with
    // getters that return empty text.
    TEST(DateTextFormat, StoredSettingsGiveTheFormat)
    {
        // Nothing installed: the other flags decide.
        EXPECT_EQ(date_text(2021, 5, 5, "d", DATE_TEXT_SETTING_FIRST), "5");
        // The getters are held outside this test, so they stay in force for later calls until they
        // are replaced.
        date_format_setting_getters_set(first_setting, second_setting);
        // A stored setting wins over the picture passed by the caller: "d" alone would give "5".
        // Without a setting flag, two lines down, the passed picture counts again.
        EXPECT_EQ(date_text(2021, 5, 5, "d", DATE_TEXT_SETTING_FIRST), "2021.05.05");
        EXPECT_EQ(date_text(2021, 5, 5, nullptr, DATE_TEXT_SETTING_SECOND), "5 May 2021");
        EXPECT_EQ(date_text(2021, 5, 5, "d", 0), "5");
        date_format_setting_getters_set(empty_setting, empty_setting);
        EXPECT_EQ(
            date_text(2021, 5, 5, nullptr, DATE_TEXT_SETTING_FIRST | DATE_TEXT_LONG), "Wednesday May 5 2021");
        // Removes the getters again. Otherwise later tests, and a repeated run of this one, would
        // not start from the state its first check expects.
        date_format_setting_getters_set(nullptr, nullptr);
    }

    // Hours 0 and 12 both show as 12 on the twelve-hour clock, and a single t gives only the first
    // letter of the marker. Flags that remove a part also remove its separator: hh:mm:ss tt
    // without seconds is 01:00 PM, and tt hh:mm without the marker is 01:00 with no leading space.
    // TIME_TEXT_24_HOUR turns hh into 13 and drops the marker. Out-of-range values, including the
    // -1 of an unset time, give empty text.
    TEST(TimeTextFormat, LocaleFormatPicturesAndFlags)
    {
        struct Row {
            int32_t hour, minute, second;
            const char* format;
            uint32_t flags;
            const char* expected;
        };
        const Row rows[] = {
            { 14, 3, 9, nullptr, 0, "14:03:09" },
            { 0, 5, 0, "h:mm tt", 0, "12:05 AM" },
            { 12, 0, 0, "h t", 0, "12 P" },
            { 13, 0, 7, "hh:mm:ss tt", 0, "01:00:07 PM" },
            { 13, 0, 7, "H:m:s", 0, "13:0:7" },
            { 13, 0, 7, "hh:mm:ss tt", TIME_TEXT_NO_SECONDS, "01:00 PM" },
            { 13, 0, 7, "hh:mm:ss tt", TIME_TEXT_NO_MINUTES_OR_SECONDS, "01 PM" },
            { 13, 0, 7, "hh:mm:ss tt", TIME_TEXT_NO_MARKER, "01:00:07" },
            { 13, 0, 7, "hh:mm:ss tt", TIME_TEXT_24_HOUR, "13:00:07" },
            { 13, 0, 7, "tt hh:mm", TIME_TEXT_NO_MARKER, "01:00" },
            { 14, 3, 9, nullptr, TIME_TEXT_NO_SECONDS, "14:03" },
            { 13, 0, 7, "HH 'h' d MMMM", 0, "13 h d MMMM" }, // date letters are text in a time picture
            { 24, 0, 0, "H", 0, "" },
            { 23, 60, 0, "H", 0, "" },
            { -1, -1, -1, "H", 0, "" },
        };
        for (const Row& row : rows) {
            // A null format selects the locale's format, so the trace shows a label in its place.
            SCOPED_TRACE(row.format ? row.format : "(locale)");
            EXPECT_EQ(time_text(row.hour, row.minute, row.second, row.format, row.flags), row.expected);
        }
    }

    // One space joins the two parts, and only when both are present. Month 13 makes the date drop
    // out, and the result is then "2 PM" without a space in front, just as if the date had been
    // switched off by its flag. DATE_TEXT_WIDE applies to the joined text as a whole.
    TEST(DateTimeTextFormat, JoinsTheValidParts)
    {
        String out;
        date_time_text_format(out, 2026, 12, 14, 14, 3, 9, nullptr, nullptr, 0);
        EXPECT_EQ(text_of(out), "12/14/26 14:03:09");
        date_time_text_format(out, 2026, 12, 14, 14, 3, 9, "d MMM", "h tt", DATE_TIME_TEXT_NO_DATE);
        EXPECT_EQ(text_of(out), "2 PM");
        date_time_text_format(out, 2026, 12, 14, 14, 3, 9, "d MMM", "h tt", DATE_TIME_TEXT_NO_TIME);
        EXPECT_EQ(text_of(out), "14 Dec");
        date_time_text_format(out, 2026, 13, 14, 14, 3, 9, "d MMM", "h tt", 0);
        EXPECT_EQ(text_of(out), "2 PM");
        date_time_text_format(out, 2026, 12, 14, 14, 3, 9, "d MMM", "h tt", DATE_TEXT_WIDE);
        EXPECT_EQ(wide_of(out), u"14 Dec 2 PM");
    }

    // Walks one object through its states: nothing set, date only, both, time only, nothing in the
    // time. The order of the statements matters, since each check relies on what the lines before
    // it set or cleared.
    TEST(FormatLocale, MembersFormatOnlyTheValidParts)
    {
        DateTime moment;
        EXPECT_EQ(text_of(moment.format_locale("d", "H", 0)), "");
        moment.date.set_ymd(2021, 3, 5);
        EXPECT_EQ(text_of(moment.format_locale("d MMMM", "HH:mm", 0)), "5 March");
        EXPECT_EQ(text_of(moment.date.format_locale(nullptr, DATE_TEXT_LONG)), "Friday March 5 2021");
        moment.time.set(9, 30, 0);
        EXPECT_EQ(text_of(moment.format_locale("d MMMM", "HH:mm", 0)), "5 March 09:30");
        EXPECT_EQ(text_of(moment.time.format_locale("h:mm tt", 0)), "9:30 AM");
        // A default Date is invalid, so assigning one takes the date out of the joined text.
        moment.date = Date();
        EXPECT_EQ(text_of(moment.format_locale("d MMMM", "HH:mm", 0)), "09:30");
        moment.time.set_none();
        EXPECT_EQ(text_of(moment.time.format_locale("H", 0)), "");
    }

    // With a real locale installed, its own names and formats are used; without one there is nothing to show.
    TEST(DateTextFormat, RealLocaleWhenInstalled)
    {
        // Systems spell the same locale differently, so the first name that can be opened is used.
        const char* candidates[] = { "de_DE.UTF-8", "de_DE.utf8", "de_DE" };
        const char* found = nullptr;
        for (const char* name : candidates) {
            // The probe only asks whether the locale can be opened. It is freed at once, because
            // the formatter is told about the locale through the environment.
            locale_t probe = newlocale(LC_TIME_MASK, name, static_cast<locale_t>(nullptr));
            if (probe != static_cast<locale_t>(nullptr)) {
                freelocale(probe);
                found = name;
                break;
            }
        }
        if (found == nullptr)
            GTEST_SKIP() << "no German locale installed";
        // Must be in place before the first formatting call and live until the last one. The test
        // makes no setlocale call, so the formatter has to pick the locale up from the variable.
        ScopedVariable all("LC_ALL", found);
        String out;
        date_text_format(out, 2026, 12, 14, u"dddd, d. MMMM yyyy", DATE_TEXT_WIDE);
        EXPECT_EQ(wide_of(out), u"Montag, 14. Dezember 2026");
        date_text_format(out, 2026, 3, 14, nullptr, DATE_TEXT_WIDE | DATE_TEXT_YEAR_MONTH);
        EXPECT_EQ(wide_of(out), u"M\u00e4rz 2026");
        date_text_format(out, 2026, 12, 14, nullptr, DATE_TEXT_SHORT);
        EXPECT_EQ(text_of(out), "14.12.2026");
        // The system default locale is LANG's (C.UTF-8 here), not LC_ALL's.
        date_text_format(out, 2026, 12, 14, "MMMM", DATE_TEXT_SYSTEM_LOCALE);
        EXPECT_EQ(text_of(out), "December");
    }

} // namespace

} // namespace date_locale_test
