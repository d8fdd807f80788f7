/*
 * Checks the calendar and clock arithmetic behind Date, TimeOfDay and DateTime. A Date carries
 * year, month and day together with a day number and a weekday, and many tests verify that these
 * still agree after a conversion or a change. Setting fields does not reject bad values, so
 * validity is asked for separately through is_invalid. The later tests go on to differences
 * between moments and to local time against UTC, where a ScopedZone fixes the zone.
 */
#include "framework/core/date_time.h"
#include "tests/support/text_fixtures.h"

#include <cstdlib>
#include <ctime>
#include <gtest/gtest.h>
#include <string>

namespace date_time_test {

namespace {

    // Goes through set_ymd, which keeps the year as given; set would move a small year such as 1
    // into a nearby century. Impossible days such as 31 April are kept too, and some tests depend
    // on that.
    Date make_date(int32_t year, int32_t month, int32_t day)
    {
        Date date;
        date.set_ymd(year, month, day);
        return date;
    }

    DateTime make_moment(
        int32_t year, int32_t month, int32_t day, int32_t hour, int32_t minute, int32_t second)
    {
        DateTime moment;
        moment.date.set_ymd(year, month, day);
        moment.time.set(hour, minute, second);
        return moment;
    }

    // Sets TZ for one test and puts the old value back afterwards.
    TEST(DateTime, DayNumbersOfReferenceDates)
    {
        // The day number runs without gaps where the calendar has them: 4 and 15 October 1582 are
        // neighbours, and so are the last day of year -1 and the first of year 1, as there is no
        // year 0. Weekdays run from 1 for Sunday to 7 for Saturday. 1 January 2000 is 2451544
        // here, one less than its usual Julian day number.
        struct Row {
            int32_t year, month, day, day_number, weekday;
        } rows[] = {
            { 2000, 1, 1, 2451544, 7 },
            { 1970, 1, 1, 2440587, 5 },
            { 1582, 10, 4, 2299159, 5 },
            { 1582, 10, 15, 2299160, 6 },
            { 1, 1, 1, 1721423, 7 },
            { -1, 12, 31, 1721422, 6 },
        };
        for (const Row& row : rows) {
            SCOPED_TRACE(
                std::to_string(row.year) + "-" + std::to_string(row.month) + "-" + std::to_string(row.day));
            const Date date = make_date(row.year, row.month, row.day);
            EXPECT_EQ(date.day_number, row.day_number);
            EXPECT_EQ(date.weekday, row.weekday);
            // The way back must give the same three fields, including a negative year.
            Date back;
            back.set_day_number(row.day_number);
            EXPECT_EQ(back.year, row.year);
            EXPECT_EQ(back.month, row.month);
            EXPECT_EQ(back.day, row.day);
        }
    }

    TEST(DateTime, RoundTripOverTheWholeSupportedRange)
    {
        // Every day from 4713 BC to the end of AD 10000: the day number gives a valid date that gives the
        // same day number back, and consecutive day numbers are consecutive dates.
        const int32_t last = julian_day_from_ymd(10000, 12, 31);
        Date previous;
        // The day before the loop's first one, so that the comparison with the previous date works
        // from the first pass.
        previous.set_day_number(1);
        for (int32_t n = 2; n <= last; ++n) {
            Date date;
            date.set_day_number(n);
            // The loop covers more than five million days, so ASSERT ends it at the first wrong
            // one instead of reporting every later day as well; the number is printed to identify
            // it.
            ASSERT_FALSE(date.is_invalid()) << n;
            ASSERT_EQ(julian_day_from_ymd(date.year, date.month, date.day), n) << n;
            // Exactly four kinds of step are allowed between neighbours: the next day, the first
            // of the next month, the first of the next year, and the jump of October 1582.
            const bool next_day
                = date.year == previous.year && date.month == previous.month && date.day == previous.day + 1;
            const bool next_month
                = date.year == previous.year && date.month == previous.month + 1 && date.day == 1;
            // Year -1 is followed directly by year 1, so this step counts as a change of year
            // although the numbers differ by 2.
            const bool next_year = (date.year == previous.year + 1 || (previous.year == -1 && date.year == 1))
                && date.month == 1 && date.day == 1;
            const bool calendar_reform
                = previous.year == 1582 && previous.month == 10 && previous.day == 4 && date.day == 15;
            ASSERT_TRUE(next_day || next_month || next_year || calendar_reform) << n;
            previous = date;
        }
    }

    // 6700 is divisible by 100 but not by 400, so its February has 28 days and the day after the
    // 28th is 1 March.
    TEST(DateTime, FirstOfMarch6700ComesBackAsItself)
    {
        // The floating-point conversion alone would give 29 February 6700, a day that does not exist.
        const Date date = make_date(6700, 3, 1);
        Date back;
        back.set_day_number(date.day_number);
        EXPECT_EQ(back.month, 3);
        EXPECT_EQ(back.day, 1);
        EXPECT_FALSE(back.is_invalid());
    }

    // The rule changes with the calendar. After the reform a century year is a leap year only if
    // 400 divides it, so 1900 is not and 2000 is. 1500 lies before the reform, where every fourth
    // year counts. A month outside 1 to 12 has length 0.
    TEST(DateTime, LeapYearsAndMonthLengths)
    {
        EXPECT_FALSE(year_is_leap(1900));
        EXPECT_TRUE(year_is_leap(1600));
        EXPECT_TRUE(year_is_leap(2000));
        EXPECT_TRUE(year_is_leap(1500));
        EXPECT_TRUE(year_is_leap(-4));
        EXPECT_FALSE(year_is_leap(-1));
        EXPECT_EQ(days_in_month(2, 2024), 29);
        EXPECT_EQ(days_in_month(2, 2023), 28);
        EXPECT_EQ(days_in_month(13, 2023), 0);
        EXPECT_EQ(days_in_month(0, 2023), 0);
    }

    // The tables count from 1, with Sunday as the first weekday. An index outside them gives an
    // empty string and not a null pointer, so the result can be used as text without a check.
    TEST(DateTime, NamesOutsideTheirTablesAreEmpty)
    {
        EXPECT_STREQ(month_name(1), "January");
        EXPECT_STREQ(month_name(12), "December");
        EXPECT_STREQ(month_name(13), "");
        EXPECT_STREQ(weekday_name(1), "Sunday");
        EXPECT_STREQ(weekday_abbreviation(7), "Sat");
        EXPECT_STREQ(weekday_name(0), "");
    }

    TEST(DateTime, Validity)
    {
        Date no_year = make_date(2021, 3, 5);
        // Written straight into the field, so month, day and day number still describe a real day.
        // The marker for a missing year must be enough to make the date invalid.
        no_year.year = DATE_NO_YEAR;
        EXPECT_TRUE(no_year.is_invalid());
        EXPECT_TRUE(Date().is_invalid());
        EXPECT_TRUE(make_date(2021, 4, 31).is_invalid());
        EXPECT_TRUE(make_date(2023, 2, 29).is_invalid());
        EXPECT_FALSE(make_date(2024, 2, 29).is_invalid());
        TimeOfDay time;
        EXPECT_TRUE(time.is_invalid());
        time.set(23, 59, 59);
        EXPECT_FALSE(time.is_invalid());
        // 24:00:00 is not accepted as another way to write the end of the day; 23:59:59 is the
        // last valid time.
        time.set(24, 0, 0);
        EXPECT_TRUE(time.is_invalid());
    }

    // For an impossible day the fields and the day number part ways: the fields keep 31 April
    // while the number runs on into the next month. Code that works with day_number alone would
    // not notice, so is_invalid has to be asked first.
    TEST(DateTime, ThirtyFirstOfAprilGetsTheDayNumberOfFirstOfMay)
    {
        const Date date = make_date(2021, 4, 31);
        EXPECT_EQ(date.day_number, make_date(2021, 5, 1).day_number);
        EXPECT_EQ(date.month, 4);
        EXPECT_EQ(date.day, 31);
    }

    // An unset date sorts before 1 January of year 1 and equals another unset one. An unset time
    // compares as midnight in both directions, so a result of 0 does not prove that both times are
    // set.
    TEST(DateTime, Comparison)
    {
        EXPECT_EQ(Date().compare(Date()), 0);
        EXPECT_EQ(Date().compare(make_date(1, 1, 1)), -1);
        EXPECT_EQ(make_date(2021, 1, 2).compare(make_date(2021, 1, 1)), 1);
        TimeOfDay none;
        TimeOfDay midnight;
        midnight.set(0, 0, 0);
        TimeOfDay noon;
        noon.set(12, 0, 0);
        EXPECT_EQ(none.compare(midnight), 0);
        EXPECT_EQ(midnight.compare(none), 0);
        EXPECT_EQ(none.compare(noon), -1);
        EXPECT_EQ(noon.compare(none), 1);
        // The dates are equal, so the time decides, by one second.
        EXPECT_EQ(make_moment(2021, 1, 1, 10, 0, 0).compare(make_moment(2021, 1, 1, 9, 59, 59)), 1);
    }

    // One minute before midnight on 1 March 2024 is 23:59 on 29 February, as 2024 is a leap year.
    // From 23:30 on 31 December, 90 minutes lead to 25:00, that is 01:00 of the next year. A shift
    // of exactly 48 hours must move the day by two and leave the time alone.
    TEST(DateTime, AddMinutesCarriesIntoTheDay)
    {
        DateTime moment = make_moment(2024, 3, 1, 0, 0, 0);
        moment.add_minutes(-1);
        EXPECT_EQ(moment.date.month, 2);
        EXPECT_EQ(moment.date.day, 29);
        EXPECT_EQ(moment.time.hour, 23);
        EXPECT_EQ(moment.time.minute, 59);

        moment = make_moment(2021, 12, 31, 23, 30, 0);
        moment.add_minutes(90);
        EXPECT_EQ(moment.date.year, 2022);
        EXPECT_EQ(moment.date.day, 1);
        EXPECT_EQ(moment.time.hour, 1);
        EXPECT_EQ(moment.time.minute, 0);

        moment = make_moment(2021, 6, 15, 10, 0, 0);
        moment.add_hours(-48);
        EXPECT_EQ(moment.date.day, 13);
        EXPECT_EQ(moment.time.hour, 10);
    }

    // Adding days beyond the range of the day count stops at its ends: the date stays valid and never
    // wraps to the other end of the calendar.
    TEST(DateTime, AddDaysStopsAtTheEndsOfTheDayCount)
    {
        Date date;
        date.set_ymd(2024, 1, 1);
        // The start is already a positive day number, so the sum does not fit into 32 bits and has
        // to be limited before it is stored.
        date.add_days(INT32_MAX);
        EXPECT_EQ(date.day_number, INT32_MAX);
        EXPECT_FALSE(date.is_invalid());
        EXPECT_GT(date.year, 5000000);
        EXPECT_EQ(date.weekday, weekday_from_day_number(INT32_MAX));

        date.set_ymd(2024, 1, 1);
        date.add_days(INT32_MIN);
        // One step of INT32_MIN does not reach the lower end, because the date starts at day
        // 2460310 and lands that far above it. Only the second step goes past the end and must
        // stop there.
        date.add_days(INT32_MIN);
        EXPECT_EQ(date.day_number, INT32_MIN);
        EXPECT_LT(date.year, -5000000);

        date.set_ymd(2024, 1, 1);
        const int32_t start = date.day_number;
        // Reaches the upper end exactly, without being cut off. Going back by the same amount must
        // then restore the date, so conversion at the very end of the range loses nothing.
        date.add_days(INT32_MAX - start);
        EXPECT_EQ(date.day_number, INT32_MAX);
        date.add_days(-(INT32_MAX - start));
        EXPECT_EQ(date.year, 2024);
        EXPECT_EQ(date.month, 1);
        EXPECT_EQ(date.day, 1);
    }

    // A day that the target month lacks is reduced to its last day: 30 January 2023 plus one month
    // is 28 February. The last day of a month stays the last day, so 30 April becomes 31 May and
    // 28 February 2023 becomes 31 March. Month counts carry into the year both ways: 13 months
    // before May 2021 is April 2020.
    TEST(DateTime, AddMonths)
    {
        struct Row {
            int32_t year, month, day, months, want_year, want_month, want_day;
        } rows[] = {
            { 2023, 1, 31, 1, 2023, 2, 28 },
            { 2024, 1, 31, 1, 2024, 2, 29 },
            { 2023, 1, 30, 1, 2023, 2, 28 },
            { 2021, 4, 30, 1, 2021, 5, 31 },
            { 2021, 5, 15, -13, 2020, 4, 15 },
            { 2023, 2, 28, 1, 2023, 3, 31 },
            { 2021, 11, 10, 3, 2022, 2, 10 },
            { 2021, 1, 10, -1, 2020, 12, 10 },
        };
        for (const Row& row : rows) {
            SCOPED_TRACE(std::to_string(row.month) + "/" + std::to_string(row.day) + " + "
                + std::to_string(row.months));
            Date date = make_date(row.year, row.month, row.day);
            date.add_months(row.months);
            EXPECT_EQ(date.year, row.want_year);
            EXPECT_EQ(date.month, row.want_month);
            EXPECT_EQ(date.day, row.want_day);
            // Catches a change of the fields that forgets to renew the day number.
            EXPECT_EQ(date.day_number, make_date(row.want_year, row.want_month, row.want_day).day_number);
        }
    }

    // Unlike add_months, this changes only the year: 29 February 2024 becomes 29 February 2025,
    // which is invalid and whose day number is that of 1 March.
    TEST(DateTime, AddYearsDoesNotClamp)
    {
        Date date = make_date(2024, 2, 29);
        date.add_years(1);
        EXPECT_TRUE(date.is_invalid());
        EXPECT_EQ(date.day_number, make_date(2025, 3, 1).day_number);
    }

    // The expected year is worked out here independently from the current one. If that were 2030,
    // 99 would become 1999, 31 years away, and not 2099, 69 years away. The value 100 is still
    // resolved like the two-digit years.
    TEST(DateTime, TwoDigitYearsGoToTheNearestCentury)
    {
        const int32_t now = current_year();
        const int32_t century = now / 100 * 100;
        for (int32_t two_digits : { 0, 5, 49, 50, 51, 99, 100 }) {
            SCOPED_TRACE(two_digits);
            Date date;
            date.set(two_digits, 1, 1);
            int32_t best = 0;
            for (int32_t k : { -100, 0, 100 }) {
                const int32_t candidate = century + two_digits + k;
                // best is 0 until the first candidate is taken. On a tie the later year wins: in
                // 2000, the input 50 would be 50 years from both 1950 and 2050 and give 2050.
                if (best == 0 || std::abs(candidate - now) < std::abs(best - now)
                    || (std::abs(candidate - now) == std::abs(best - now) && candidate > best))
                    best = candidate;
            }
            EXPECT_EQ(date.year, best);
        }
        Date old;
        // A year with more digits is taken as written, however far away it is.
        old.set(1066, 10, 14);
        EXPECT_EQ(old.year, 1066);
    }

    // The moments are 90 seconds apart across the end of February. Minutes are cut towards zero in
    // both directions, giving 1 and -1, not -2. A moment with nothing set counts as 0 seconds.
    TEST(DateTime, SecondsAndMinutesBetween)
    {
        const DateTime a = make_moment(2021, 3, 1, 0, 0, 30);
        const DateTime b = make_moment(2021, 2, 28, 23, 59, 0);
        EXPECT_EQ(a.seconds_between(b), 90);
        EXPECT_EQ(a.minutes_between(b), 1);
        EXPECT_EQ(b.minutes_between(a), -1);
        EXPECT_EQ(DateTime().total_seconds(), 0);
    }

    TEST(DateTime, QuarterAndFirstOfMonth)
    {
        EXPECT_EQ(make_date(2021, 3, 31).quarter(), 1);
        EXPECT_EQ(make_date(2021, 10, 1).quarter(), 4);
        // Without a valid month there is no quarter, and the result is a marker value that callers
        // must test for before using it as a number.
        EXPECT_EQ(Date().quarter(), DATE_NO_NUMBER);
        const Date first = make_date(2021, 3, 17).first_of_month();
        EXPECT_EQ(first.day, 1);
        // The copy has to get a new day number as well, not just day 1.
        EXPECT_EQ(first.day_number, make_date(2021, 3, 1).day_number);
        EXPECT_TRUE(Date().first_of_month().is_invalid());
    }

    // Offsets are minutes to be added to UTC, positive in the east, and they are chosen by the
    // moment's own date and time. In Berlin 01:30 on 28 March 2021 is still 60, and 03:30 is
    // already 120, because the clock skips from 02:00 to 03:00. Kolkata with 330 shows that
    // offsets need not be whole hours.
    TEST(DateTime, ZoneOffsetsFollowTheTimeZoneDatabase)
    {
        struct Row {
            const char* zone;
            DateTime local;
            int32_t offset;
        } rows[] = {
            { "UTC", make_moment(2021, 7, 1, 12, 0, 0), 0 },
            { "Europe/Berlin", make_moment(2021, 1, 15, 12, 0, 0), 60 },
            { "Europe/Berlin", make_moment(2021, 7, 15, 12, 0, 0), 120 },
            // The change to summer time at 02:00 on the last Sunday of March, by the hour.
            { "Europe/Berlin", make_moment(2021, 3, 28, 1, 30, 0), 60 },
            { "Europe/Berlin", make_moment(2021, 3, 28, 3, 30, 0), 120 },
            // Southern hemisphere: summer time runs across the turn of the year.
            { "Australia/Sydney", make_moment(2021, 1, 15, 12, 0, 0), 660 },
            { "Australia/Sydney", make_moment(2021, 7, 15, 12, 0, 0), 600 },
            { "America/New_York", make_moment(2021, 1, 15, 12, 0, 0), -300 },
            { "Asia/Kolkata", make_moment(2021, 1, 15, 12, 0, 0), 330 },
        };
        for (const Row& row : rows) {
            SCOPED_TRACE(row.zone);
            // Created inside the loop, so each zone ends before the next row sets its own.
            ScopedZone zone(row.zone);
            EXPECT_EQ(row.local.zone_bias(), row.offset);
        }
    }

    // The offset must be looked up again for the way back. The trip out uses 120 minutes, but at
    // 01:30 UTC on 31 October the offset is 60, which gives 02:30; keeping the old one would give
    // 03:30.
    TEST(DateTime, ToUtcAndBackAcrossTheChangeOfOffset)
    {
        ScopedZone zone("Europe/Berlin");
        DateTime moment = make_moment(2021, 10, 31, 1, 30, 0); // UTC: 23:30 the day before, summer time
        moment.to_utc();
        EXPECT_EQ(moment.date.day, 30);
        EXPECT_EQ(moment.time.hour, 23);
        moment.add_hours(2); // 01:30 UTC: winter time already holds
        moment.to_local();
        EXPECT_EQ(moment.date.day, 31);
        EXPECT_EQ(moment.time.hour, 2);
        EXPECT_EQ(moment.time.minute, 30);
    }

    // With no time set the offset still needs an hour to be looked up for. Sydney is on summer
    // time that day, hence 11 hours or 660 minutes.
    TEST(DateTime, DateWithoutTimeTakesTheOffsetAtNoon)
    {
        ScopedZone zone("Australia/Sydney");
        DateTime moment;
        moment.date = make_date(2021, 1, 10);
        EXPECT_EQ(moment.zone_bias(), 660);
    }

    // The clock cannot be pinned, so the local moment is checked only for validity and for
    // agreeing with current_year, and the UTC one only for a valid date.
    TEST(DateTime, NowIsValid)
    {
        const DateTime now = DateTime::now();
        EXPECT_FALSE(now.date.is_invalid());
        EXPECT_FALSE(now.time.is_invalid());
        EXPECT_EQ(now.date.year, current_year());
        const DateTime utc = DateTime::now_utc();
        EXPECT_FALSE(utc.date.is_invalid());
    }

} // namespace

} // namespace date_time_test
