#pragma once

#include <cstdint>

class String;

// The framework's own calendar. A Date keeps a running day number beside year, month, day and weekday:
// the day number is the Julian Day Number minus one (2000-01-01 is 2451544, 1970-01-01 is 2440587), with
// the Julian calendar before 15 October 1582 and the Gregorian calendar from that day on, so differences of
// dates are plain subtractions. Negative years are years before Christ (-1 is 1 BC; there is no year 0).
// The layout (five 32-bit fields, then three for the time) is stored by other formats: keep it.

inline constexpr int32_t DATE_NO_YEAR = INT32_MIN; // a year of 0x80000000: no date
inline constexpr int32_t DATE_NO_NUMBER = INT32_MIN; // what a number asked of an invalid date gives

// Calendar arithmetic on plain numbers.
int32_t julian_day_from_ymd(int32_t year, int32_t month, int32_t day);
int32_t weekday_from_day_number(int32_t n); // 0 for 0, else 1 = Sunday .. 7 = Saturday
bool year_is_leap(int32_t year);
int32_t days_in_month(int32_t month, int32_t year); // 0 for a month outside 1..12
int32_t quarter_of_month(int32_t month);
int32_t current_year(); // the local year now

struct Date;
// Fills month, day, year and weekday from the Date's day number (a day number of 0: all three 0).
void date_from_julian_day(Date& date);

// Fixed English names; any index outside the table gives "".
const char* month_name(int32_t month); // 1..12
const char* weekday_name(int32_t weekday); // 1..7, 1 = Sunday
const char* weekday_abbreviation(int32_t weekday);

struct Date {
    int32_t day_number = 0; // 0: no day
    int32_t month = 0; // 1..12
    int32_t day = 0; // 1..31
    int32_t year = 0; // DATE_NO_YEAR: no date
    int32_t weekday = 0; // 1 = Sunday .. 7 = Saturday; 0 when no day number was ever set

    // Setting; each ends with day number and weekday consistent.
    void set_ymd(int32_t new_year, int32_t new_month, int32_t new_day);
    void set(int32_t new_year, int32_t new_month, int32_t new_day); // resolves a two-digit year first
    void set_year(int32_t new_year);
    void set_day(int32_t new_day);
    void set_day_number(int32_t n);
    void set_today();
    void update_day_number(); // no change when month <= 0; year, month and day are not normalised
    void update_weekday();
    void resolve_two_digit_year(); // years 0..100 move to the century nearest to the current year
    Date first_of_month() const; // empty when this one is invalid

    // Queries.
    bool is_invalid() const;
    int32_t month_length() const;
    int32_t quarter() const; // DATE_NO_NUMBER for an invalid date
    int compare(const Date& other) const; // -1, 0, 1; invalid dates are equal and come first

    // Arithmetic.
    void add_days(int32_t n);
    void add_months(int32_t n); // the day is clamped to the new month's length
    void add_years(int32_t n); // not clamped: 29 February + 1 year is an invalid Date

    // Text (date_text.cpp). parse gives the position behind the date, or null with the Date emptied.
    const char* parse(const char* text, bool day_first);
    const char* parse_resolved(const char* text, bool day_first);
    // In the locale's format (date_locale.h: format text, style value or null; DATE_TEXT_* flags);
    // empty for an invalid date.
    String format_locale(const char* format, uint32_t flags) const;
};

// Hour, minute and second; any value out of range (-1 above all) means no time.
struct TimeOfDay {
    int32_t hour = -1;
    int32_t minute = -1;
    int32_t second = -1;

    void set(int32_t new_hour, int32_t new_minute, int32_t new_second)
    {
        hour = new_hour;
        minute = new_minute;
        second = new_second;
    }
    void set_none() { set(-1, -1, -1); }
    bool is_invalid() const;
    int compare(const TimeOfDay& other) const; // no time compares equal to midnight

    // Text (date_text.cpp). The cursor form moves the cursor behind what it read; the other form
    // reads from the start of the text.
    bool parse(const char** cursor);
    bool parse(const char* text);
    // In the locale's format (date_locale.h); empty for no time.
    String format_locale(const char* format, uint32_t flags) const;
};

// A Date followed by a TimeOfDay. Fresh: the empty date and no time.
struct DateTime {
    Date date;
    TimeOfDay time;

    static DateTime now();
    static DateTime now_utc();
    void set_now(); // the local date and time, whole seconds
    void set_now_utc(); // the UTC date and time, whole seconds

    int compare(const DateTime& other) const;
    int64_t total_seconds() const;
    int64_t seconds_between(const DateTime& other) const; // this minus other
    int32_t minutes_between(const DateTime& other) const; // truncated toward zero
    static int32_t minutes_since(const DateTime& t); // local now minus t
    static int64_t seconds_since_utc(const DateTime& t); // UTC now minus t

    void add_hours(int32_t n);
    void add_minutes(int32_t n);

    // Time zones: minutes east of UTC, so local time = UTC + offset. Daylight saving comes from the
    // system's time-zone database (TZ).
    int32_t zone_bias() const; // the offset on this date (an invalid date: now; no time: at noon)
    void to_utc(); // only when date and time are both valid
    void to_local();

    // Text (date_text.cpp). A null or empty pattern means the default.
    String format(const char* pattern = nullptr) const;
    String format_date(const char* pattern = nullptr) const;
    String format_wide(const char* pattern = nullptr) const;
    String format_mail_short() const;
    String zone_text() const;
    bool parse(const char* text, bool day_first);
    // In the locale's format (date_locale.h): only the valid parts; a blank between date and time.
    String format_locale(const char* date_format, const char* time_format, uint32_t flags) const;
};

// Offsets of the local time zone in minutes east of UTC, from the system's time-zone database.
int32_t time_zone_bias_minutes(); // now
// The offset that holds at a local date and time (a date without a valid time is taken at noon);
// an invalid date gives the offset of now.
int32_t time_zone_bias_for_date(const DateTime& local);

// ---- Date and time text (date_text.cpp) ----

const char* date_pattern_default_get(); // "m/d/y"
const char* date_time_pattern_default_get(); // "m/d/y h:ii:ssap"
String date_text_mail(); // "%d %s %d %02d:%02d:%02d %s" of the local time now
String date_time_text_now(const char* pattern);
String time_zone_offset_text(int32_t minutes); // "+0100", "-0530"; '+' for zero
String time_zone_text_now(int32_t extra_minutes);

inline constexpr uint32_t DURATION_OMIT_ZERO = 1; // leave out a second part that is zero
// Writes the duration text into buffer (at least 64 bytes) and returns buffer.
char* duration_text(char* buffer, int64_t seconds, uint32_t flags);
