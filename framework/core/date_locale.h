#pragma once

#include "framework/core/string.h"

#include <cstddef>
#include <cstdint>

// Dates and times in the user's own locale format. The locale is the user's LC_TIME locale (LC_ALL, then
// LC_TIME, then LANG, as the C library resolves them for this call only; the process locale is never
// touched); its date and time formats and its month, weekday and a.m./p.m. names come from the C library.
//
// A caller may give its own picture format instead of a style. Picture letters (runs of one letter):
//   dates: d day, dd day with a leading zero, ddd weekday abbreviation, dddd weekday name; M month, MM
//          month with a leading zero, MMM month abbreviation, MMMM month name; y last two digits of the
//          year without, yy with a leading zero, yyyy (three or more letters) the whole year; g, gg the
//          locale's era name (nothing where the locale has no eras);
//   times: h, hh 12-hour clock; H, HH 24-hour clock; m, mm minutes; s, ss seconds (doubled: leading
//          zero); t the first character of the a.m./p.m. name, tt the whole name.
// Text in single quotes is copied as it stands ('' inside it is one quote); any other character is
// copied. A date picture copies time letters and a time picture date letters. Month names after a day
// number take the locale's form for dates ("14 de diciembre"), standing alone its nominative form.
//
// The results are ANSI text, or UTF-16 under DATE_TEXT_WIDE. A date that is not a real calendar date, or a
// time out of range, gives empty text; so does a result longer than 1,023 bytes (511 UTF-16 units).

inline constexpr uint32_t DATE_TEXT_SYSTEM_LOCALE = 0x1; // the system default locale (LANG, else "C")
inline constexpr uint32_t DATE_TEXT_SHORT = 0x2; // the locale's short date
inline constexpr uint32_t DATE_TEXT_LONG = 0x4; // the locale's long date
inline constexpr uint32_t DATE_TEXT_YEAR_MONTH = 0x8; // the locale's month and year
// Time flags (bits 4 to 7).
inline constexpr uint32_t TIME_TEXT_NO_MINUTES_OR_SECONDS = 0x10;
inline constexpr uint32_t TIME_TEXT_NO_SECONDS = 0x20;
inline constexpr uint32_t TIME_TEXT_NO_MARKER = 0x40;
inline constexpr uint32_t TIME_TEXT_24_HOUR = 0x80;
// Combined date and time.
inline constexpr uint32_t DATE_TIME_TEXT_NO_DATE = 0x100;
inline constexpr uint32_t DATE_TIME_TEXT_NO_TIME = 0x200;
inline constexpr uint32_t DATE_TEXT_WIDE = 0x400; // UTF-16 result
// The date format comes from one of the two stored date-format settings.
inline constexpr uint32_t DATE_TEXT_SETTING_FIRST = 0x800;
inline constexpr uint32_t DATE_TEXT_SETTING_SECOND = 0x1000;

// A style may also be given as the format value -1 (short), -2 (long) or -3 (year and month).
inline const char* date_format_style(int32_t value)
{
    return reinterpret_cast<const char*>(static_cast<intptr_t>(value));
}
inline constexpr int32_t DATE_FORMAT_VALUE_SHORT = -1;
inline constexpr int32_t DATE_FORMAT_VALUE_LONG = -2;
inline constexpr int32_t DATE_FORMAT_VALUE_YEAR_MONTH = -3;

// A null format (and no style) means the short date, or the locale's time format for times. When the
// format text holds "MMM." the text "May." in the result becomes "May" (May needs no abbreviation dot).
// Narrow format texts are ANSI text.
void date_text_format(
    String& out, int32_t year, int32_t month, int32_t day, const char* format, uint32_t flags);
void date_text_format(
    String& out, int32_t year, int32_t month, int32_t day, const char16_t* format, uint32_t flags);
void time_text_format(
    String& out, int32_t hour, int32_t minute, int32_t second, const char* format, uint32_t flags);
void time_text_format(
    String& out, int32_t hour, int32_t minute, int32_t second, const char16_t* format, uint32_t flags);
inline void date_text_format(
    String& out, int32_t year, int32_t month, int32_t day, std::nullptr_t, uint32_t flags)
{
    date_text_format(out, year, month, day, static_cast<const char*>(nullptr), flags);
}
inline void time_text_format(
    String& out, int32_t hour, int32_t minute, int32_t second, std::nullptr_t, uint32_t flags)
{
    time_text_format(out, hour, minute, second, static_cast<const char*>(nullptr), flags);
}
// The date text (unless DATE_TIME_TEXT_NO_DATE), one blank when both parts are not empty, then the time
// text (unless DATE_TIME_TEXT_NO_TIME).
void date_time_text_format(String& out, int32_t year, int32_t month, int32_t day, int32_t hour,
    int32_t minute, int32_t second, const char* date_format, const char* time_format, uint32_t flags);

// The two stored date-format settings are read through getters that the settings layer installs. Without
// getters, or when a getter gives empty text, the format given by the other flags applies.
using DateFormatSettingGetter = String (*)();
void date_format_setting_getters_set(DateFormatSettingGetter first, DateFormatSettingGetter second);

// The locale's own pictures, in the picture letters above: its short date, long date, month and year,
// and time format. ANSI text, or UTF-16 under DATE_TEXT_WIDE; DATE_TEXT_SYSTEM_LOCALE for the system's
// default locale.
enum class LocalePicture { ShortDate, LongDate, YearMonth, Time };
String locale_picture_get(LocalePicture which, uint32_t flags);
