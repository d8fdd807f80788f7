#pragma once

#include "framework/core/date_time.h"
#include "framework/core/string.h"

#include <cstdint>

// File times. FileTime counts 100-nanosecond ticks since 1 January 1601 UTC (or local time where a
// function says so); SystemTime is its broken-down form. FileStamp is the framework's plain record of
// a file time: month 0 means no date, hour -1 no time; an empty stamp has both.

struct FileTime {
    uint64_t ticks = 0;
};

struct SystemTime {
    int32_t year = 0;
    int32_t month = 0;
    int32_t day_of_week = 0; // 0 = Sunday
    int32_t day = 0;
    int32_t hour = 0;
    int32_t minute = 0;
    int32_t second = 0;
    int32_t milliseconds = 0;
};

struct FileStamp {
    int32_t year = 0;
    int32_t month = 0;
    int32_t day = 0;
    int32_t hour = -1;
    int32_t minute = 0;
    int32_t second = 0;

    bool has_date() const { return month != 0; }
    bool has_time() const { return hour >= 0; }
};

// Seconds and nanoseconds since 1970 (UTC) and back.
FileTime filetime_from_unix(int64_t seconds, int64_t nanoseconds);
bool filetime_to_unix(const FileTime& time, int64_t& seconds, int64_t& nanoseconds);

bool filetime_to_systemtime(const FileTime& time, SystemTime& out);
bool systemtime_to_filetime(const SystemTime& time, FileTime& out);

bool file_stamp_to_systemtime(const FileStamp& stamp, SystemTime* out);
bool file_stamp_to_filetime(const FileStamp& stamp, FileTime* out);
FileStamp file_stamp_from_systemtime(const SystemTime& time);
FileStamp file_stamp_from_filetime(const FileTime& time);
FileStamp file_stamp_from_filetime_local(const FileTime& time);
DateTime file_stamp_to_datetime(const FileStamp& stamp);
String file_stamp_text(const FileStamp& stamp);
// Three-way: a stamp without a date sorts after one with a date, one without a time after one with
// a time; otherwise the difference in seconds, where less than 2 seconds counts as equal.
int32_t file_stamp_compare(const FileStamp& a, const FileStamp& b);

DateTime filetime_to_datetime(const FileTime& time);
bool filetime_from_datetime(const DateTime& datetime, FileTime& out);
// Shifted by the zone offset that applies on that date (its daylight saving, not today's).
FileTime filetime_utc_to_local(const FileTime& time);
FileTime filetime_local_to_utc(const FileTime& time);
