/*
 * Converts between tick counts, calendar fields, file stamps and DateTime, using integer
 * arithmetic for the calendar. Conversions meet in SystemTime: filetime_to_systemtime and
 * systemtime_to_filetime do the arithmetic through a day count relative to 1970, and most others
 * copy fields before or after them. The zone shifts take a detour through DateTime, which holds
 * whole seconds here, and so carry the fraction separately. Failures show as false, an empty
 * stamp, a default DateTime or, in the zone shifts, the unchanged input.
 */
#include "framework/platform/file_time.h"

namespace {

// Ticks between 1601-01-01 and 1970-01-01.
constexpr uint64_t UNIX_EPOCH_TICKS = 116444736000000000ULL;
constexpr uint64_t TICKS_PER_SECOND = 10000000ULL;

// Days since 1970-01-01 in the Gregorian calendar. The year is counted from March, so that a leap
// day comes last and month lengths follow one formula. For 1970-01-01, y becomes 1969, era 4, yoe
// 369, doy 306 and doe 135080; 584388 + 135080 - 719468 gives 0.
int64_t days_from_civil(int64_t y, int64_t m, int64_t d)
{
    y -= m <= 2;
    // Division truncates toward zero, so negative years are lowered first to round down and keep
    // yoe within 0 to 399.
    const int64_t era = (y >= 0 ? y : y - 399) / 400;
    const int64_t yoe = y - era * 400;
    const int64_t doy = (153 * (m + (m > 2 ? -3 : 9)) + 2) / 5 + d - 1;
    const int64_t doe = yoe * 365 + yoe / 4 - yoe / 100 + doy;
    return era * 146097 + doe - 719468;
}

// Inverse of days_from_civil, through the same 400-year eras of 146097 days and years starting in
// March.
void civil_from_days(int64_t z, int32_t& y, int32_t& m, int32_t& d)
{
    z += 719468;
    const int64_t era = (z >= 0 ? z : z - 146096) / 146097;
    const int64_t doe = z - era * 146097;
    // The corrections take out leap days before dividing by 365. On the last day of an era, doe
    // 146096, this is (146096 - 100 + 4 - 1) / 365 = 399; without the last term it would give 400.
    const int64_t yoe = (doe - doe / 1460 + doe / 36524 - doe / 146096) / 365;
    const int64_t doy = doe - (365 * yoe + yoe / 4 - yoe / 100);
    const int64_t mp = (5 * doy + 2) / 153;
    d = int32_t(doy - (153 * mp + 2) / 5 + 1);
    m = int32_t(mp < 10 ? mp + 3 : mp - 9);
    y = int32_t(yoe + era * 400 + (m <= 2));
}

} // namespace

FileTime filetime_from_unix(int64_t seconds, int64_t nanoseconds)
{
    FileTime time;
    int64_t ticks = seconds * int64_t(TICKS_PER_SECOND) + nanoseconds / 100 + int64_t(UNIX_EPOCH_TICKS);
    // Times before 1601 cannot be held in unsigned ticks and become 0.
    time.ticks = ticks < 0 ? 0 : uint64_t(ticks);
    return time;
}

bool filetime_to_unix(const FileTime& time, int64_t& seconds, int64_t& nanoseconds)
{
    int64_t ticks = int64_t(time.ticks) - int64_t(UNIX_EPOCH_TICKS);
    // Rounds down, so that nanoseconds never come out negative: one tick before 1970 gives second
    // -1 and 999999900 nanoseconds.
    seconds
        = ticks >= 0 ? ticks / int64_t(TICKS_PER_SECOND) : -((-ticks + 9999999) / int64_t(TICKS_PER_SECOND));
    nanoseconds = (ticks - seconds * int64_t(TICKS_PER_SECOND)) * 100;
    return true;
}

bool filetime_to_systemtime(const FileTime& time, SystemTime& out)
{
    if (time.ticks >= 0x8000000000000000ULL)
        return false;
    uint64_t seconds = time.ticks / TICKS_PER_SECOND;
    int64_t days = int64_t(seconds / 86400) - 134774; // days from 1601 to 1970
    uint64_t rest = seconds % 86400;
    civil_from_days(days, out.year, out.month, out.day);
    // The remainder can be as low as -6 for days before 1970; adding 11 keeps the sum positive and
    // makes day 0 give 4, Thursday.
    out.day_of_week = int32_t(((days % 7) + 11) % 7); // 1970-01-01 was a Thursday
    out.hour = int32_t(rest / 3600);
    out.minute = int32_t(rest / 60 % 60);
    out.second = int32_t(rest % 60);
    out.milliseconds = int32_t(time.ticks % TICKS_PER_SECOND / 10000);
    return true;
}

bool systemtime_to_filetime(const SystemTime& time, FileTime& out)
{
    // The month is checked before days_in_month uses it. The day_of_week field is ignored, and out
    // stays untouched on failure.
    if (time.year < 1601 || time.year > 30827 || time.month < 1 || time.month > 12 || time.day < 1
        || time.day > days_in_month(time.month, time.year) || time.hour < 0 || time.hour > 23
        || time.minute < 0 || time.minute > 59 || time.second < 0 || time.second > 59 || time.milliseconds < 0
        || time.milliseconds > 999)
        return false;
    int64_t days = days_from_civil(time.year, time.month, time.day) + 134774;
    int64_t seconds = days * 86400 + time.hour * 3600 + time.minute * 60 + time.second;
    out.ticks = uint64_t(seconds) * TICKS_PER_SECOND + uint64_t(time.milliseconds) * 10000;
    return true;
}

bool file_stamp_to_systemtime(const FileStamp& stamp, SystemTime* out)
{
    if (!out)
        return false;
    *out = SystemTime();
    out->year = stamp.year;
    out->month = stamp.month;
    out->day = stamp.day;
    out->hour = stamp.hour;
    out->minute = stamp.minute;
    out->second = stamp.second;
    return true;
}

// A stamp lacking its date or its time fails here, since systemtime_to_filetime refuses month 0
// and hour -1.
bool file_stamp_to_filetime(const FileStamp& stamp, FileTime* out)
{
    SystemTime time;
    return out && file_stamp_to_systemtime(stamp, &time) && systemtime_to_filetime(time, *out);
}

FileStamp file_stamp_from_systemtime(const SystemTime& time)
{
    FileStamp stamp;
    stamp.year = time.year;
    stamp.month = time.month;
    stamp.day = time.day;
    stamp.hour = time.hour;
    stamp.minute = time.minute;
    stamp.second = time.second;
    return stamp;
}

FileStamp file_stamp_from_filetime(const FileTime& time)
{
    SystemTime system;
    if (!filetime_to_systemtime(time, system))
        return FileStamp();
    return file_stamp_from_systemtime(system);
}

FileStamp file_stamp_from_filetime_local(const FileTime& time)
{
    return file_stamp_from_filetime(filetime_utc_to_local(time));
}

DateTime file_stamp_to_datetime(const FileStamp& stamp)
{
    DateTime datetime;
    // Either part missing leaves both unset: a stamp with only a date also gives the default
    // DateTime.
    if (stamp.month == 0 || stamp.hour < 0)
        return datetime;
    datetime.date.set_ymd(stamp.year, stamp.month, stamp.day);
    datetime.time.set(stamp.hour, stamp.minute, stamp.second);
    return datetime;
}

String file_stamp_text(const FileStamp& stamp)
{
    String text;
    text.assign_format("%d/%02d/%02d %02d:%02d:%02d", stamp.year, stamp.month, stamp.day, stamp.hour,
        stamp.minute, stamp.second);
    return text;
}

int32_t file_stamp_compare(const FileStamp& a, const FileStamp& b)
{
    if (!a.has_date() || !b.has_date())
        return a.has_date() == b.has_date() ? 0 : a.has_date() ? -1 : 1;
    if (a.year != b.year)
        return a.year < b.year ? -1 : 1;
    if (a.month != b.month)
        return a.month < b.month ? -1 : 1;
    if (a.day != b.day)
        return a.day < b.day ? -1 : 1;
    if (!a.has_time() || !b.has_time())
        return a.has_time() == b.has_time() ? 0 : a.has_time() ? -1 : 1;
    int32_t difference = (a.hour - b.hour) * 3600 + (a.minute - b.minute) * 60 + (a.second - b.second);
    // The tolerance works within one day only: 23:59:59 and 00:00:00 of the next day already
    // differ by date and give -1.
    if (difference > -2 && difference < 2)
        return 0;
    return difference;
}

DateTime filetime_to_datetime(const FileTime& time)
{
    SystemTime system;
    DateTime datetime;
    if (!filetime_to_systemtime(time, system))
        return datetime;
    datetime.date.set_ymd(system.year, system.month, system.day);
    datetime.time.set(system.hour, system.minute, system.second);
    return datetime;
}

bool filetime_from_datetime(const DateTime& datetime, FileTime& out)
{
    if (datetime.date.is_invalid() || datetime.time.is_invalid())
        return false;
    SystemTime system;
    system.year = datetime.date.year;
    system.month = datetime.date.month;
    system.day = datetime.date.day;
    system.hour = datetime.time.hour;
    system.minute = datetime.time.minute;
    system.second = datetime.time.second;
    return systemtime_to_filetime(system, out);
}

FileTime filetime_utc_to_local(const FileTime& time)
{
    DateTime datetime = filetime_to_datetime(time);
    if (datetime.date.is_invalid())
        return time;
    datetime.to_local();
    FileTime out;
    if (!filetime_from_datetime(datetime, out))
        return time;
    // DateTime carried whole seconds only, so the fraction of the original is put back.
    out.ticks += time.ticks % TICKS_PER_SECOND;
    return out;
}

FileTime filetime_local_to_utc(const FileTime& time)
{
    DateTime datetime = filetime_to_datetime(time);
    if (datetime.date.is_invalid())
        return time;
    datetime.to_utc();
    FileTime out;
    if (!filetime_from_datetime(datetime, out))
        return time;
    out.ticks += time.ticks % TICKS_PER_SECOND;
    return out;
}
