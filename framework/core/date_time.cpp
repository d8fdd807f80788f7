/*
 * Does the calendar, clock and time-zone arithmetic behind Date, TimeOfDay and DateTime. A Date
 * carries its year, month and day together with a running day number and a weekday: setters
 * compute the number from the calendar fields, while moving by days changes the number and
 * converts it back. Code that writes the calendar fields directly must call update_day_number
 * before it compares dates or reads the weekday. DateTime changes cascade from minutes to hours to
 * days. Zone offsets come from the C library as minutes east of UTC and are applied through that
 * same cascade.
 */
#include "framework/core/date_time.h"

#include <algorithm>
#include <climits>
#include <cmath>
#include <cstdlib>
#include <ctime>

namespace {

// The date reader in date_text.cpp matches these names whole or by their first three letters, so
// those letters must stay distinct within each table.
const char* const MONTH_NAMES[] = { "January", "February", "March", "April", "May", "June", "July", "August",
    "September", "October", "November", "December" };
const char* const WEEKDAY_NAMES[]
    = { "Sunday", "Monday", "Tuesday", "Wednesday", "Thursday", "Friday", "Saturday" };
const char* const WEEKDAY_ABBREVIATIONS[] = { "Sun", "Mon", "Tue", "Wed", "Thu", "Fri", "Sat" };

// The first day of the Gregorian calendar, 15 October 1582, as (year x 100 + month) x 100 + day.
constexpr int64_t GREGORIAN_START = 15821015;
constexpr int32_t GREGORIAN_START_YEAR = 1582;

// The calendar date of a day number by the classic floating-point method. It inverts
// julian_day_from_ymd for every day but 1 March 6700 (see date_from_julian_day).
void calendar_from_day_number(int32_t n, int32_t& year, int32_t& month, int32_t& day)
{
    // Day numbers here are one below the usual Julian day number, hence the added 1. As a trace, n
    // = 2451544 gives a = 2451545, alpha = 15, b = 2453082, c = 6715, d = 2452653 and e = 14,
    // which is 1 January 2000.
    double a = static_cast<double>(n) + 1.0;
    // 2299161 is the value of a for 15 October 1582. From that day on, the century days the
    // Gregorian calendar leaves out are added back, so the Julian steps below fit both calendars.
    if (a >= 2299161.0) {
        const double alpha = std::trunc((a - 1867216.25) * 2.7379070069885075e-05);
        a = a + 1.0 + alpha - std::trunc(alpha / 4.0);
    }
    // a = 1721423 is 31 December of 1 BC. Up to there the constant is 366 smaller, which lowers
    // the year by one, so that day gets the year -1 and not 0.
    const double b = a <= 1721423.0 ? a + 1158.0 : a + 1524.0;
    const double c = std::trunc((b - 122.1) * 0.0027378507871321013);
    const double d = std::trunc(c * 365.25);
    const double e = std::trunc((b - d) * 0.03267963176590926);
    day = static_cast<int32_t>(b - d - std::trunc(e * 30.6001));
    month = static_cast<int32_t>(e <= 13.0 ? e - 1.0 : e - 13.0);
    year = static_cast<int32_t>(c - 4715.0);
    // The count runs in years that start in March, so the computed year is right for January and
    // February and one too high for the other months.
    if (month >= 3)
        year -= 1;
}

// The year before or after, skipping the year 0 that the calendar does not have.
int32_t year_step(int32_t year, int32_t step)
{
    const int32_t result = year + step;
    return result == 0 ? result + step : result;
}

// Exact calendar date of a day number, found by searching the months around a first guess. Used where
// the floating-point method does not invert julian_day_from_ymd.
bool calendar_search(int32_t n, int32_t guess_year, int32_t& year, int32_t& month, int32_t& day)
{
    int32_t y = guess_year;
    // Moves the guess by a year at a time until n falls inside it. Four tries are enough only for
    // a guess that is already close.
    for (int attempt = 0; attempt < 4; ++attempt) {
        if (n < julian_day_from_ymd(y, 1, 1))
            y = year_step(y, -1);
        else if (n >= julian_day_from_ymd(year_step(y, 1), 1, 1))
            y = year_step(y, 1);
        else
            break;
    }
    // Going down from December, the first month that does not start after n is the one that holds
    // it.
    for (int32_t m = 12; m >= 1; --m) {
        const int32_t first = julian_day_from_ymd(y, m, 1);
        if (n >= first) {
            year = y;
            month = m;
            day = n - first + 1;
            // The result must convert back to n; otherwise the caller keeps its floating-point
            // date.
            return julian_day_from_ymd(year, month, day) == n;
        }
    }
    return false;
}

std::time_t time_now()
{
    return std::time(nullptr);
}

void date_time_from_tm(DateTime& target, const std::tm& parts)
{
    // struct tm counts years from 1900 and months from 0. set_ymd is used because the year is
    // already complete and must not go through the two-digit rule.
    target.date.set_ymd(parts.tm_year + 1900, parts.tm_mon + 1, parts.tm_mday);
    target.time.set(parts.tm_hour, parts.tm_min, parts.tm_sec);
}

// Local calendar years run from 1 AD upwards; there is no year 0, so 1 BC is the struct tm year 0.
int32_t tm_year_from_year(int32_t year)
{
    return (year < 0 ? year + 1 : year) - 1900;
}

// Adds n to a field with the carry rule of add_hours and add_minutes; returns the carry.
int32_t add_with_carry(int32_t& field, int32_t n, int32_t base)
{
    // Division truncates toward zero, so one correction by base suffices for a field that starts
    // in 0..base-1. For base 60, 30 plus -45 gives -15, which becomes 45 with carry -1; 30 plus
    // 100 gives 70, which becomes 10 with carry 2.
    int32_t carry = n / base;
    field += n % base;
    if (n <= 0 && field < 0) {
        field += base;
        carry -= 1;
    } else if (n > 0 && field > base - 1) {
        field -= base;
        carry += 1;
    }
    return carry;
}

} // namespace

// Years before Christ are negative and there is no year 0. January and February count as months 13
// and 14 of the year before, which puts the leap day at the end of the counted year. 1 January
// 2000 gives 2451544.
int32_t julian_day_from_ymd(int32_t year, int32_t month, int32_t day)
{
    int64_t y = year;
    if (year < 0)
        y += 1;
    int64_t m = month;
    if (month <= 2) {
        m = month + 12;
        y -= 1;
    }
    int64_t g = 0;
    // The correction starts with the Gregorian calendar. For 15 October 1582, c is 15 and g is
    // -10, giving 2299160, the number right after the 2299159 of 4 October.
    if ((y * 100 + m) * 100 + day >= GREGORIAN_START) {
        const int64_t c = y / 100;
        g = c / 4 - c + 2;
    }
    const double years = std::trunc(static_cast<double>(y) * 365.25);
    // The factor is negative, so subtracting this value below adds the days of the months.
    const double months = std::trunc(static_cast<double>(m + 1) * -30.6001);
    return static_cast<int32_t>(static_cast<int64_t>(years - months) + g + day + 1720994);
}

int32_t weekday_from_day_number(int32_t n)
{
    // Day number 0 means no date, and weekday 0 has an empty name. Otherwise 1 is Sunday and 7
    // Saturday: 2451544 + 2 leaves 6, so 1 January 2000 is 7.
    if (n == 0)
        return 0;
    // A floored modulo, so that day numbers before the epoch of the count still give 1..7.
    int32_t r = static_cast<int32_t>((static_cast<int64_t>(n) + 2) % 7);
    if (r < 0)
        r += 7;
    return r + 1;
}

bool year_is_leap(int32_t year)
{
    // Before 1582 the Julian rule holds and each fourth year is a leap year: 1500 is one, 1700 is
    // not.
    if (year < GREGORIAN_START_YEAR)
        return year % 4 == 0;
    return year % 4 == 0 && (year % 100 != 0 || year % 400 == 0);
}

int32_t days_in_month(int32_t month, int32_t year)
{
    static const int32_t LENGTHS[] = { 31, 28, 31, 30, 31, 30, 31, 31, 30, 31, 30, 31 };
    // Length 0 for an impossible month also makes any positive day too large in a range check.
    if (month < 1 || month > 12)
        return 0;
    if (month == 2 && year_is_leap(year))
        return 29;
    return LENGTHS[month - 1];
}

int32_t quarter_of_month(int32_t month)
{
    return (month - 1) / 3 + 1;
}

int32_t current_year()
{
    const std::time_t now = time_now();
    std::tm parts {};
    if (!localtime_r(&now, &parts))
        return 1970;
    return parts.tm_year + 1900;
}

const char* month_name(int32_t month)
{
    // The text is static and must not be freed. An index out of range gives an empty text, not
    // null, so callers can print or measure it unchecked.
    return month >= 1 && month <= 12 ? MONTH_NAMES[month - 1] : "";
}

const char* weekday_name(int32_t weekday)
{
    return weekday >= 1 && weekday <= 7 ? WEEKDAY_NAMES[weekday - 1] : "";
}

const char* weekday_abbreviation(int32_t weekday)
{
    return weekday >= 1 && weekday <= 7 ? WEEKDAY_ABBREVIATIONS[weekday - 1] : "";
}

// ---- Date ----

void date_from_julian_day(Date& date)
{
    const int32_t n = date.day_number;
    // 0 is the mark for no date; month 0 makes is_invalid true.
    if (n == 0) {
        date.month = 0;
        date.day = 0;
        date.year = 0;
        return;
    }
    int32_t year = 0;
    int32_t month = 0;
    int32_t day = 0;
    calendar_from_day_number(n, year, month, day);
    // The floating-point method gives 29 February 6700 for the day of 1 March 6700 (a date that does
    // not exist); where it does not invert julian_day_from_ymd, the exact search decides.
    if (julian_day_from_ymd(year, month, day) != n || day < 1 || day > days_in_month(month, year)) {
        int32_t exact_year = 0;
        int32_t exact_month = 0;
        int32_t exact_day = 0;
        if (calendar_search(n, year, exact_year, exact_month, exact_day)) {
            year = exact_year;
            month = exact_month;
            day = exact_day;
        }
    }
    date.year = year;
    date.month = month;
    date.day = day;
    date.weekday = weekday_from_day_number(n);
}

// Takes the year literally, so 21 means the year 21. Use set for years that may have two digits.
void Date::set_ymd(int32_t new_year, int32_t new_month, int32_t new_day)
{
    year = new_year;
    month = new_month;
    day = new_day;
    update_day_number();
}

void Date::set(int32_t new_year, int32_t new_month, int32_t new_day)
{
    year = new_year;
    month = new_month;
    day = new_day;
    resolve_two_digit_year();
    update_day_number();
}

void Date::set_year(int32_t new_year)
{
    year = new_year;
    update_day_number();
}

void Date::set_day(int32_t new_day)
{
    // The number moves by the difference to the old day, so this must run before day is
    // overwritten and relies on day_number already matching the date. The new day is not checked
    // against the month's length.
    day_number += new_day - day;
    day = new_day;
    update_weekday();
}

void Date::set_day_number(int32_t n)
{
    day_number = n;
    date_from_julian_day(*this);
}

void Date::set_today()
{
    DateTime now = DateTime::now();
    *this = now.date;
}

void Date::update_day_number()
{
    // Without a month there is nothing to count from, so day_number and weekday keep their values.
    if (month <= 0)
        return;
    day_number = julian_day_from_ymd(year, month, day);
    update_weekday();
}

void Date::update_weekday()
{
    weekday = weekday_from_day_number(day_number);
}

void Date::resolve_two_digit_year()
{
    // Only the years 0..100 are two-digit years; years before Christ and the no-date mark stay.
    if (year < 0 || year > 100)
        return;
    const int32_t now = current_year();
    // Picks the century that puts the year closest to now; b is the distance within the current
    // century. In 2024, 21 gives b = -3 and stays 2021, while 80 gives b = 56, is nearer at -44
    // and becomes 1980. In 2080, 10 becomes 2110. A tie goes to the later year.
    const int32_t b = year - now % 100;
    int32_t k = 0;
    if (std::min(std::abs(b - 100), std::abs(b)) >= std::abs(b + 100))
        k = 100;
    else if (std::abs(b - 100) < std::abs(b))
        k = -100;
    year = year + 100 * (now / 100) + k;
}

Date Date::first_of_month() const
{
    Date result;
    if (is_invalid())
        return result;
    result.set_ymd(year, month, 1);
    return result;
}

bool Date::is_invalid() const
{
    // The weekday is checked too, so fields filled in by hand do not make a valid date until
    // update_day_number has set it.
    return year == DATE_NO_YEAR || month < 1 || month > 12 || weekday < 1 || weekday > 7 || day < 1
        || day > days_in_month(month, year);
}

int32_t Date::month_length() const
{
    return days_in_month(month, year);
}

int32_t Date::quarter() const
{
    return is_invalid() ? DATE_NO_NUMBER : quarter_of_month(month);
}

int Date::compare(const Date& other) const
{
    const bool invalid = is_invalid();
    const bool other_invalid = other.is_invalid();
    // Two invalid dates are equal, and an invalid date sorts before a valid one.
    if (invalid || other_invalid)
        return invalid == other_invalid ? 0 : (invalid ? -1 : 1);
    if (day_number == other.day_number)
        return 0;
    return day_number < other.day_number ? -1 : 1;
}

void Date::add_days(int32_t n)
{
    // The day count stops at its ends instead of wrapping to the other end of the calendar.
    day_number = static_cast<int32_t>(std::clamp<int64_t>(int64_t(day_number) + n, INT32_MIN, INT32_MAX));
    date_from_julian_day(*this);
}

void Date::add_months(int32_t n)
{
    // Has to be read before month and year change. A date on the last day of its month stays on
    // the last day: 28 February 2021 plus one month is 31 March, and 31 January 2021 plus one is
    // 28 February.
    const int32_t old_length = month_length();
    const int32_t q = n / 12;
    const int32_t r = n % 12;
    year += q;
    if (r < 0) {
        // Going back past January borrows a year: March minus 5 becomes month 15 of the year
        // before, then 10, October.
        if (-r >= month) {
            year -= 1;
            month += 12;
        }
        month += r;
    } else {
        month += r;
        if (month > 12) {
            month -= 12;
            year += 1;
        }
    }
    const int32_t new_length = month_length();
    if (day == old_length || day > new_length)
        day = new_length;
    update_day_number();
}

void Date::add_years(int32_t n)
{
    year += n;
    update_day_number();
}

// ---- TimeOfDay ----

bool TimeOfDay::is_invalid() const
{
    // As unsigned values negative numbers become huge, so one comparison checks both ends of each
    // range.
    return static_cast<uint32_t>(hour) > 23 || static_cast<uint32_t>(minute) > 59
        || static_cast<uint32_t>(second) > 59;
}

int TimeOfDay::compare(const TimeOfDay& other) const
{
    const bool invalid = is_invalid();
    const bool other_invalid = other.is_invalid();
    const auto is_midnight = [](const TimeOfDay& t) { return t.hour == 0 && t.minute == 0 && t.second == 0; };
    // An invalid time counts as midnight: it equals 00:00:00 and another invalid time, and sorts
    // before the rest.
    if (invalid)
        return other_invalid || is_midnight(other) ? 0 : -1;
    if (other_invalid)
        return is_midnight(*this) ? 0 : 1;
    if (hour != other.hour)
        return hour < other.hour ? -1 : 1;
    if (minute != other.minute)
        return minute < other.minute ? -1 : 1;
    if (second != other.second)
        return second < other.second ? -1 : 1;
    return 0;
}

// ---- DateTime ----

DateTime DateTime::now()
{
    DateTime result;
    result.set_now();
    return result;
}

DateTime DateTime::now_utc()
{
    DateTime result;
    result.set_now_utc();
    return result;
}

void DateTime::set_now()
{
    const std::time_t now = time_now();
    std::tm parts {};
    // If the conversion fails, the object keeps its old value.
    if (localtime_r(&now, &parts))
        date_time_from_tm(*this, parts);
}

void DateTime::set_now_utc()
{
    const std::time_t now = time_now();
    std::tm parts {};
    if (gmtime_r(&now, &parts))
        date_time_from_tm(*this, parts);
}

int DateTime::compare(const DateTime& other) const
{
    const int result = date.compare(other.date);
    return result != 0 ? result : time.compare(other.time);
}

int64_t DateTime::total_seconds() const
{
    int64_t total = 0;
    // An invalid half counts as 0. The cast comes before the multiplication because day numbers
    // around 2.4 million times 86,400 do not fit in 32 bits. The total has no fixed epoch of its
    // own, so use it for differences.
    if (!date.is_invalid())
        total = static_cast<int64_t>(date.day_number) * 86400;
    if (!time.is_invalid())
        total += time.hour * 3600 + time.minute * 60 + time.second;
    return total;
}

int64_t DateTime::seconds_between(const DateTime& other) const
{
    return total_seconds() - other.total_seconds();
}

int32_t DateTime::minutes_between(const DateTime& other) const
{
    // Partial minutes are cut toward zero: 90 seconds give 1 and -90 give -1.
    return static_cast<int32_t>(seconds_between(other) / 60);
}

int32_t DateTime::minutes_since(const DateTime& t)
{
    // Compares with the local clock, so t must be local time; seconds_since_utc expects UTC.
    return now().minutes_between(t);
}

int64_t DateTime::seconds_since_utc(const DateTime& t)
{
    return now_utc().seconds_between(t);
}

void DateTime::add_hours(int32_t n)
{
    const int32_t days = add_with_carry(time.hour, n, 24);
    // Without a carry the date is not touched, so a time that has no date can still be moved
    // within its day.
    if (days != 0)
        date.add_days(days);
}

void DateTime::add_minutes(int32_t n)
{
    // 23:50 plus 20 minutes gives minute 70, which becomes 10 with carry 1; add_hours then turns
    // hour 24 into 0 and moves the date on by a day.
    const int32_t hours = add_with_carry(time.minute, n, 60);
    if (hours != 0)
        add_hours(hours);
}

int32_t DateTime::zone_bias() const
{
    return time_zone_bias_for_date(*this);
}

void DateTime::to_utc()
{
    if (date.is_invalid() || time.is_invalid())
        return;
    // The offset is worked out from the local time before anything changes. At +60, 00:30 becomes
    // 23:30 of the day before.
    add_minutes(-zone_bias());
}

void DateTime::to_local()
{
    if (date.is_invalid() || time.is_invalid()) {
        add_minutes(zone_bias());
        return;
    }
    // The offset is the one that holds at this UTC moment, so a moment just after a change of the
    // offset gets the new one (taking the UTC time as a local time would be off by the change).
    std::tm parts {};
    parts.tm_year = tm_year_from_year(date.year);
    parts.tm_mon = date.month - 1;
    parts.tm_mday = date.day;
    parts.tm_hour = time.hour;
    parts.tm_min = time.minute;
    parts.tm_sec = time.second;
    const std::time_t moment = timegm(&parts);
    std::tm local {};
    // timegm reads the fields as UTC. Its failure value -1 is also the last second before 1970,
    // which therefore takes the fallback as well.
    if (moment == static_cast<std::time_t>(-1) || !localtime_r(&moment, &local)) {
        add_minutes(zone_bias());
        return;
    }
    add_minutes(static_cast<int32_t>(local.tm_gmtoff / 60));
}

// ---- Time zones ----

int32_t time_zone_bias_minutes()
{
    const std::time_t now = time_now();
    std::tm parts {};
    if (!localtime_r(&now, &parts))
        return 0;
    // tm_gmtoff is in seconds east of UTC and includes daylight saving time when that is in force
    // now.
    return static_cast<int32_t>(parts.tm_gmtoff / 60);
}

int32_t time_zone_bias_for_date(const DateTime& local)
{
    if (local.date.is_invalid())
        return time_zone_bias_minutes();
    std::tm parts {};
    parts.tm_year = tm_year_from_year(local.date.year);
    parts.tm_mon = local.date.month - 1;
    parts.tm_mday = local.date.day;
    if (local.time.is_invalid()) {
        // A date without a time is judged at noon, away from the night hours in which offsets
        // usually change.
        parts.tm_hour = 12;
    } else {
        parts.tm_hour = local.time.hour;
        parts.tm_min = local.time.minute;
        parts.tm_sec = local.time.second;
    }
    // -1 lets the C library decide whether daylight saving time applies to this date; 0 would
    // state that it does not.
    parts.tm_isdst = -1;
    const std::time_t moment = mktime(&parts);
    std::tm resolved {};
    if (moment == static_cast<std::time_t>(-1) || !localtime_r(&moment, &resolved))
        return time_zone_bias_minutes();
    return static_cast<int32_t>(resolved.tm_gmtoff / 60);
}
