// Dates and times as text: the framework's own pattern letters, mail dates, zone texts, durations, and
// the readers of dates and times typed by people.

#include "framework/core/code_page.h"
#include "framework/core/date_locale.h"
#include "framework/core/date_time.h"
#include "framework/core/number_text.h"
#include "framework/core/string.h"

#include <cstdio>
#include <cstdlib>
#include <cstring>

namespace {

// One code letter stands for the short form, so 5 March 2021 comes out as "3/5/21".
constexpr const char* DATE_PATTERN_DEFAULT = "m/d/y";
// 14:07:09 on that day gives "3/5/21 2:07:09p": "ap" writes a single letter, and only "AP" writes
// "a.m." or "p.m.".
constexpr const char* DATE_TIME_PATTERN_DEFAULT = "m/d/y h:ii:ssap";

void append_cstr(String& out, const char* text)
{
    out.append_bytes(text, static_cast<int32_t>(std::strlen(text)));
}

// A text shorter than n is copied whole, so the empty name of an out-of-range month adds nothing.
void append_bytes_n(String& out, const char* text, int32_t n)
{
    const int32_t length = static_cast<int32_t>(std::strlen(text));
    out.append_bytes(text, length < n ? length : n);
}

void append_number(String& out, const char* format, int32_t value)
{
    char text[32];
    std::snprintf(text, sizeof text, format, value);
    append_cstr(out, text);
}

// DateOnly turns the time codes into plain text and enables Q; DateAndTime does the reverse, so a
// Q is copied there.
enum class Scope { DateAndTime, DateOnly };

// Writes one pattern code at p and returns how many pattern characters it used (0: not a code).
int32_t format_code(String& out, const DateTime& moment, const char* p, Scope scope)
{
    const Date& date = moment.date;
    const TimeOfDay& time = moment.time;
    const char c = p[0];
    // Reading p[1] stays inside the pattern because p[0] is not the terminator. At most two
    // letters are taken at once, so "ddd" on the 5th is "dd" followed by "d" and gives "055".
    const bool doubled = p[1] == c;
    switch (c) {
    case 'd':
        append_number(out, doubled ? "%02d" : "%d", date.day);
        return doubled ? 2 : 1;
    case 'D':
        out.append(doubled ? string_from_ordinal_words(date.day) : string_from_ordinal(date.day));
        return doubled ? 2 : 1;
    case 'm':
        append_number(out, doubled ? "%02d" : "%d", date.month);
        return doubled ? 2 : 1;
    case 'M':
        if (doubled)
            append_cstr(out, month_name(date.month));
        else
            append_bytes_n(out, month_name(date.month), 3);
        return doubled ? 2 : 1;
    case 'y':
        // "yy" is the four-digit year and "y" the last two digits. The remainder of a negative
        // year is negative, hence the abs: -44 gives 44.
        if (doubled)
            append_number(out, "%04d", date.year);
        else
            append_number(out, "%02d", std::abs(date.year % 100));
        return doubled ? 2 : 1;
    case 'Y':
        if (doubled) {
            out.append(number_words(date.year, NUMBER_WORDS_YEAR));
        } else {
            // The short form speaks the last two digits: for 2005 that is 5, so "Oh " goes before
            // the word for it.
            const int32_t last_two = std::abs(date.year % 100);
            if (last_two < 10)
                append_cstr(out, "Oh ");
            out.append(number_words(last_two, NUMBER_WORDS_PLAIN));
        }
        return doubled ? 2 : 1;
    case 'w':
        append_number(out, doubled ? "%02d" : "%d", date.weekday);
        return doubled ? 2 : 1;
    case 'W':
        // An invalid date writes no weekday, but the code still counts as used, so the letter W
        // does not turn up in the result.
        if (!date.is_invalid()) {
            if (doubled)
                append_cstr(out, weekday_name(date.weekday));
            else
                append_bytes_n(out, weekday_name(date.weekday), 3);
        }
        return doubled ? 2 : 1;
    case 'Q':
        if (scope != Scope::DateOnly)
            return 0;
        append_number(out, "Q%d", date.quarter());
        return 1;
    default:
        break;
    }
    // From here on the codes belong to the time. Returning 0 makes format_pattern copy the letter
    // as text.
    if (scope == Scope::DateOnly)
        return 0;
    switch (c) {
    case 'H':
        append_number(out, doubled ? "%02d" : "%d", time.hour);
        return doubled ? 2 : 1;
    case 'h': {
        // Midnight shows as 12 and 13 to 23 as 1 to 11; 12 stays, and an hour outside the clock is
        // printed unchanged.
        int32_t hour = time.hour;
        if (hour == 0)
            hour = 12;
        else if (hour >= 13 && hour <= 23)
            hour -= 12;
        append_number(out, doubled ? "%02d" : "%d", hour);
        return doubled ? 2 : 1;
    }
    case 'i':
        append_number(out, doubled ? "%02d" : "%d", time.minute);
        return doubled ? 2 : 1;
    case 's':
        append_number(out, doubled ? "%02d" : "%d", time.second);
        return doubled ? 2 : 1;
    case 'a':
        // An "a" alone is ordinary text; only the pair "ap" is a code.
        if (p[1] != 'p')
            return 0;
        append_cstr(out, time.hour < 12 ? "a" : "p");
        return 2;
    case 'A':
        if (p[1] != 'P')
            return 0;
        append_cstr(out, time.hour < 12 ? "a.m." : "p.m.");
        return 2;
    case 'b':
        // The offset is the one for this moment's own date and time, not for the present.
        out.append(moment.zone_text());
        return 1;
    default:
        return 0;
    }
}

// There is no quoting, so code letters inside words are replaced as well: on 5 March 2021 the
// pattern "day" gives "5a21". Callers must keep literal text free of code letters.
String format_pattern(const DateTime& moment, const char* pattern, Scope scope)
{
    String out;
    for (const char* p = pattern; *p;) {
        const int32_t used = format_code(out, moment, p, scope);
        if (used > 0) {
            p += used;
        } else {
            // Copying one byte and stepping over it guarantees that the loop moves on for anything
            // that is not a code.
            out.append_bytes(p, 1);
            ++p;
        }
    }
    return out;
}

// ---- Readers ----

bool is_blank(char c)
{
    return c == ' ' || c == '\t' || c == '\r' || c == '\n';
}

bool is_digit(char c)
{
    return c >= '0' && c <= '9';
}

bool is_letter(char c)
{
    return (c >= 'a' && c <= 'z') || (c >= 'A' && c <= 'Z');
}

bool is_separator(char c)
{
    return c == '/' || c == '.' || c == '-';
}

void skip_blanks(const char*& p)
{
    while (is_blank(*p))
        ++p;
}

// An optional sign and decimal digits; no digits read as 0.
int32_t read_number(const char*& p)
{
    bool negative = false;
    if (*p == '+' || *p == '-') {
        negative = *p == '-';
        ++p;
    }
    // Unsigned arithmetic lets an overlong digit run wrap around, where signed overflow would be
    // undefined. The sign is applied at the end for the same reason.
    uint32_t value = 0;
    while (is_digit(*p))
        value = value * 10u + static_cast<uint32_t>(*p++ - '0');
    return static_cast<int32_t>(negative ? 0u - value : value);
}

// Whether the text at p starts with the first n characters of name, ignoring case.
bool starts_with_nocase(const char* p, const char* name, size_t n)
{
    for (size_t i = 0; i < n; ++i) {
        char a = p[i];
        char b = name[i];
        if (a >= 'A' && a <= 'Z')
            a = static_cast<char>(a + 32);
        if (b >= 'A' && b <= 'Z')
            b = static_cast<char>(b + 32);
        // Two equal zero characters also end the comparison, so neither text is read past its
        // terminator, even when n is longer than both.
        if (a != b || a == 0)
            return false;
    }
    return true;
}

// Matches a name of the table (whole, else its first three letters) and steps over it; 0 for none.
int32_t match_name(const char*& p, const char* (*name_of)(int32_t), int32_t count)
{
    // The full name is tried before its three-letter form, so "March" is consumed whole and not
    // left as "ch". On no match p stays put, which lets the caller try another table at the same
    // place.
    for (int32_t index = 1; index <= count; ++index) {
        const char* name = name_of(index);
        const size_t length = std::strlen(name);
        if (starts_with_nocase(p, name, length)) {
            p += length;
            return index;
        }
        if (starts_with_nocase(p, name, 3)) {
            p += 3;
            return index;
        }
    }
    return 0;
}

bool skip_ordinal_suffix(const char*& p)
{
    static const char* const SUFFIXES[] = { "th", "st", "nd", "rd" };
    for (const char* suffix : SUFFIXES) {
        if (p[0] == suffix[0] && p[1] == suffix[1]) {
            p += 2;
            return true;
        }
    }
    return false;
}

// Date::parse without the failure handling: the position behind the date, or null.
const char* parse_date(const char* p, bool day_first, int32_t& year, int32_t& month, int32_t& day)
{
    skip_blanks(p);
    if (*p == 0)
        return nullptr;
    // A leading weekday is only stepped over and never checked against the date. If the letters
    // name no weekday, p has not moved and the month branch reads them.
    if (is_letter(*p) && match_name(p, weekday_name, 7) != 0) {
        if (*p == ',')
            ++p;
        skip_blanks(p);
    }
    if (is_letter(*p)) {
        month = match_name(p, month_name, 12);
        if (month == 0)
            return nullptr;
        skip_blanks(p);
        day = read_number(p);
        if (day == 0)
            return nullptr;
        skip_ordinal_suffix(p);
        if (*p == ',')
            ++p;
        skip_blanks(p);
        // The number after the day may turn out not to be a year, so its start is kept. In "March
        // 2021 10:30" the 2021 is read as the day and the 10 stops at a ':'; the result is 1 March
        // 2021, and the returned position lets the time reader start at "10:30".
        const char* before_year = p;
        year = read_number(p);
        if (year > 0 && *p != ':')
            return p;
        // "March 2021": the number was the year, and a number before a ':' is the hour of a time.
        year = day;
        day = 1;
        return before_year;
    }
    const int32_t first = read_number(p);
    // A zero covers both a written 0 and text without digits; neither can start a date.
    if (first == 0)
        return nullptr;
    skip_blanks(p);
    // Only the all-number form needs a separator. "15 March 2021" works without one, while a lone
    // number such as the 10 of "10:30" is refused below and left to the time reader.
    bool separated = false;
    if (is_separator(*p)) {
        ++p;
        separated = true;
    }
    if (is_letter(*p)) {
        day = first;
        month = match_name(p, month_name, 12);
        if (month == 0)
            return nullptr;
        // The separator has to be stepped over before read_number runs, which would otherwise take
        // the '-' of "15-Mar-2021" as a minus sign. A missing year reads as 0.
        if (is_separator(*p))
            ++p;
        else
            skip_blanks(p);
        year = read_number(p);
        return p;
    }
    if (!separated)
        return nullptr;
    const int32_t second = read_number(p);
    if (second == 0)
        return nullptr;
    // For "3/5/2021" this gives 5 March, or 3 May when day_first is set.
    day = day_first ? first : second;
    month = day_first ? second : first;
    if (is_separator(*p)) {
        ++p;
        year = read_number(p);
        // With day_first false, "2021-03-15" arrives here as month 2021, day 3, year 15, and the
        // three values are rotated into place. The test looks at month because that is where the
        // first number lands in this order.
        if (month > 1000 && year < 32) {
            // Year first: 2021-03-15.
            const int32_t old_year = year;
            year = month;
            month = day;
            day = old_year;
        }
    } else {
        // Two numbers mean month and year: "3/2021" was read as month 3, day 2021 and becomes 1
        // March 2021.
        year = day;
        day = 1;
    }
    return p;
}

} // namespace

// ---- Formatting ----

const char* date_pattern_default_get()
{
    return DATE_PATTERN_DEFAULT;
}

const char* date_time_pattern_default_get()
{
    return DATE_TIME_PATTERN_DEFAULT;
}

// A null or empty pattern selects the default one. Q is not a code here; use format_date for
// quarters.
String DateTime::format(const char* pattern) const
{
    return format_pattern(
        *this, pattern && *pattern ? pattern : DATE_TIME_PATTERN_DEFAULT, Scope::DateAndTime);
}

String DateTime::format_date(const char* pattern) const
{
    return format_pattern(*this, pattern && *pattern ? pattern : DATE_PATTERN_DEFAULT, Scope::DateOnly);
}

String DateTime::format_wide(const char* pattern) const
{
    // The pattern codes work on narrow text only, so the result is built as ANSI text first and
    // converted as a whole.
    String text = format(pattern);
    String wide;
    string_multibyte_to_wide(text, wide, CP_ACP);
    return wide;
}

String Date::format_locale(const char* format, uint32_t flags) const
{
    String text;
    if (!is_invalid())
        date_text_format(text, year, month, day, format, flags);
    return text;
}

String TimeOfDay::format_locale(const char* format, uint32_t flags) const
{
    String text;
    if (!is_invalid())
        time_text_format(text, hour, minute, second, format, flags);
    return text;
}

// The combined formatter needs both halves to be valid. Otherwise the valid half is formatted
// alone, and two invalid halves give empty text.
String DateTime::format_locale(const char* date_format, const char* time_format, uint32_t flags) const
{
    const bool date_valid = !date.is_invalid();
    const bool time_valid = !time.is_invalid();
    if (date_valid && time_valid) {
        String text;
        date_time_text_format(text, date.year, date.month, date.day, time.hour, time.minute, time.second,
            date_format, time_format, flags);
        return text;
    }
    if (date_valid)
        return date.format_locale(date_format, flags);
    if (time_valid)
        return time.format_locale(time_format, flags);
    return String();
}

// A moment with a time gives text such as "05 Mar 2021 14:07:09 +0100". Without a valid time the
// zone is dropped too, leaving "05 Mar 2021".
String DateTime::format_mail_short() const
{
    if (!time.is_invalid())
        return format("dd M yy HH:ii:ss b");
    if (!date.is_invalid())
        return format("dd M yy");
    return String();
}

String DateTime::zone_text() const
{
    return time_zone_offset_text(zone_bias());
}

// Positive minutes are east of UTC: 330 gives "+0530" and -90 gives "-0130". The sign is written
// apart from the digits, so -30 keeps it and becomes "-0030".
String time_zone_offset_text(int32_t minutes)
{
    // Widening before the negation keeps the smallest int32_t from overflowing.
    const int64_t magnitude = minutes < 0 ? -int64_t(minutes) : int64_t(minutes);
    char text[32];
    std::snprintf(text, sizeof text, "%c%02lld%02lld", minutes >= 0 ? '+' : '-',
        static_cast<long long>(magnitude / 60), static_cast<long long>(magnitude % 60));
    String result;
    result.assign_bytes(text, static_cast<int32_t>(std::strlen(text)));
    return result;
}

String time_zone_text_now(int32_t extra_minutes)
{
    return time_zone_offset_text(time_zone_bias_minutes() + extra_minutes);
}

String date_text_mail()
{
    const DateTime now = DateTime::now();
    // The array is zero-filled and one byte longer than the copy, because strncpy adds no
    // terminator when it cuts a name off at three characters.
    char month[4] = {};
    std::strncpy(month, month_name(now.date.month), 3);
    const String zone = time_zone_text_now(0);
    char text[96];
    std::snprintf(text, sizeof text, "%d %s %d %02d:%02d:%02d %s", now.date.day, month, now.date.year,
        now.time.hour, now.time.minute, now.time.second, zone.data());
    String result;
    result.assign_bytes(text, static_cast<int32_t>(std::strlen(text)));
    return result;
}

String date_time_text_now(const char* pattern)
{
    return DateTime::now().format(pattern);
}

// Shows the two largest units and drops the rest without rounding: 3,661 seconds give "1 hour, 1
// minute". DURATION_OMIT_ZERO leaves out a second part of 0, so 7,200 gives "2 hours" instead of
// "2 hours, 0 minutes". The result is the caller's own buffer.
char* duration_text(char* buffer, int64_t seconds, uint32_t flags)
{
    const bool omit_zero = flags & DURATION_OMIT_ZERO;
    const auto plural = [](int64_t n) { return n == 1 ? "" : "s"; };
    const long long t = seconds;
    // The size is assumed, not passed in: the caller's buffer must hold at least 64 bytes.
    constexpr size_t SIZE = 64;
    // Seconds run on to 99, so 90 stays "90 seconds" and 100 becomes "1 minute, 40 seconds".
    // Negative values take this branch too.
    if (t < 100) {
        std::snprintf(buffer, SIZE, "%lld seconds", t);
    } else if (t < 3600) {
        const long long minutes = t / 60;
        const long long rest = t % 60;
        if (rest == 0 && omit_zero)
            std::snprintf(buffer, SIZE, "%lld minute%s", minutes, plural(minutes));
        else
            std::snprintf(
                buffer, SIZE, "%lld minute%s, %lld second%s", minutes, plural(minutes), rest, plural(rest));
    } else if (t < 86400) {
        const long long hours = t / 3600;
        const long long rest = t % 3600 / 60;
        if (rest == 0 && omit_zero)
            std::snprintf(buffer, SIZE, "%lld hour%s", hours, plural(hours));
        else
            std::snprintf(
                buffer, SIZE, "%lld hour%s, %lld minute%s", hours, plural(hours), rest, plural(rest));
    } else {
        const long long days = t / 86400;
        const long long rest = t % 86400 / 3600;
        if (rest == 0 && omit_zero)
            std::snprintf(buffer, SIZE, "%lld day%s", days, plural(days));
        else
            std::snprintf(buffer, SIZE, "%lld day%s, %lld hour%s", days, plural(days), rest, plural(rest));
    }
    return buffer;
}

// ---- Reading ----

const char* Date::parse(const char* text, bool day_first)
{
    *this = Date();
    if (!text)
        return nullptr;
    // parse_date may fill in some parts before it fails, so it works on locals; a failed read then
    // leaves the reset date and not half of a new one.
    int32_t new_year = 0;
    int32_t new_month = 0;
    int32_t new_day = 0;
    const char* end = parse_date(text, day_first, new_year, new_month, new_day);
    if (!end)
        return nullptr;
    // Only these three fields are stored. They are not range-checked, and day_number and weekday
    // are not computed from them here; parse_resolved does that, after which is_invalid can judge
    // the date.
    year = new_year;
    month = new_month;
    day = new_day;
    return end;
}

const char* Date::parse_resolved(const char* text, bool day_first)
{
    const char* end = parse(text, day_first);
    if (end) {
        // The year must be expanded first, since the day number and weekday are computed from it.
        resolve_two_digit_year();
        update_day_number();
    }
    return end;
}

// The cursor moves only once an hour and a ':' have been found, so a caller can try something else
// at the same place after an earlier failure. Values out of range, as in "25:00", are stored and
// the cursor still advances, but the result is false.
bool TimeOfDay::parse(const char** cursor)
{
    const char* p = cursor ? *cursor : nullptr;
    if (!p) {
        set_none();
        return false;
    }
    skip_blanks(p);
    if (!is_digit(*p)) {
        set_none();
        return false;
    }
    const int32_t new_hour = read_number(p);
    if (*p != ':') {
        set_none();
        return false;
    }
    ++p;
    hour = new_hour;
    minute = read_number(p);
    skip_blanks(p);
    second = 0;
    if (*p == ':') {
        ++p;
        second = read_number(p);
        skip_blanks(p);
    }
    int mark = 0; // 1 a.m., 2 p.m.
    if (*p == 'a' || *p == 'A')
        mark = 1;
    else if (*p == 'p' || *p == 'P')
        mark = 2;
    if (mark != 0) {
        ++p;
        // 12 a.m. is hour 0 and 12 p.m. stays 12; other p.m. hours below 12 gain 12, so "2:05p" is
        // 14:05. An hour already on the 24-hour clock, as in "14:05 pm", is left alone.
        if (mark == 1 && hour == 12)
            hour = 0;
        else if (mark == 2 && hour < 12)
            hour += 12;
        // The dots and the m are each optional, so "p", "pm" and "p.m." are all consumed.
        if (*p == '.')
            ++p;
        if (*p == 'm') {
            ++p;
            if (*p == '.')
                ++p;
        }
    }
    *cursor = p;
    return !is_invalid();
}

// The end position is dropped, so text after the time is ignored.
bool TimeOfDay::parse(const char* text)
{
    const char* cursor = text;
    return parse(&cursor);
}

// Succeeds only with a valid time. A text holding just a date returns false but leaves that date
// set, and a text holding just a time returns true with the date reset.
bool DateTime::parse(const char* text, bool day_first)
{
    const char* p = date.parse_resolved(text, day_first);
    if (p) {
        if (*p == ',' || *p == ':')
            ++p;
    } else {
        // No date was found, so the time is looked for from the start of the text.
        p = text;
    }
    if (!time.parse(&p))
        return false;
    skip_blanks(p);
    // A zone of +0000 is a zone too: only a sign without digits leaves the time as it stands.
    if ((*p == '+' || *p == '-') && is_digit(p[1])) {
        const int32_t z = read_number(p);
        {
            // The zone is written as hhmm: +0530 reads as 530 and splits into 5 and 30. Division
            // and remainder both keep the sign, so -0130 becomes -1 and -30, which is -90 minutes.
            const int32_t q = z / 100;
            const int32_t r = z % 100;
            // Converts the written zone to local time. With a local offset of 60 minutes, "10:00
            // +0530" moves by 60 - 330 = -270 minutes and becomes 05:30.
            add_minutes(zone_bias() - (q * 60 + r));
        }
    }
    return true;
}
