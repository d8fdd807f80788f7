#pragma once

#include "framework/containers/deque.h"
#include "framework/core/string.h"

#include <cstdint>

// The user's locale as the framework asks for it: a few locale items by their Windows numbers, the
// date and time patterns in the framework's own pattern letters (d, m, yy, h, i, s, AP or ap; see
// DateTime::format), and the locale's date pictures. The items come from the C library's locale data
// of the user's LC_TIME locale (LC_ALL, LC_TIME, then LANG) or, for the system default, of LANG.

inline constexpr int32_t LOCALE_USER_DEFAULT = 0x400;
inline constexpr int32_t LOCALE_SYSTEM_DEFAULT = 0x800;

// Items answered; any other item gives empty text (and 0 as a number).
inline constexpr uint32_t LOCALE_SLANGUAGE = 0x2;
inline constexpr uint32_t LOCALE_SDATE = 0x1D;
inline constexpr uint32_t LOCALE_STIME = 0x1E;
inline constexpr uint32_t LOCALE_SSHORTDATE = 0x1F;
inline constexpr uint32_t LOCALE_SLONGDATE = 0x20;
inline constexpr uint32_t LOCALE_IDATE = 0x21;
inline constexpr uint32_t LOCALE_S1159 = 0x28;
inline constexpr uint32_t LOCALE_S2359 = 0x29;
inline constexpr uint32_t LOCALE_STIMEFORMAT = 0x1003;
inline constexpr uint32_t LOCALE_SYEARMONTH = 0x1006;

// ANSI text of an item, at most 1,023 bytes; empty when the item is not known.
void locale_info_get(String& out, uint32_t item);
void locale_info_get_for(String& out, uint32_t item, int32_t locale);
int32_t locale_info_number_get(uint32_t item);

void locale_language_name_get(String& out);
void locale_language_name_get_for(String& out, int32_t locale);

// "d", "m", "yy" in the locale's order, joined by its date separator ("/" when it has none).
void locale_date_format_get(String& out);
bool locale_date_is_day_first();
// The locale's time format with m as i, tt as AP and then t as ap; "h:ii:ss AP" when it has none.
void locale_time_format_get(String& out);
// The date pattern, one blank, the time pattern.
void locale_datetime_format_get(String& out);

// Flags of the date pictures (the date-and-time text flags of framework/core/date_locale.h).
inline constexpr uint32_t DATE_FORMATS_SYSTEM_LOCALE = 0x1;
inline constexpr uint32_t DATE_FORMATS_SHORT = 0x2;
inline constexpr uint32_t DATE_FORMATS_LONG = 0x4;
inline constexpr uint32_t DATE_FORMATS_YEAR_MONTH = 0x8;
inline constexpr uint32_t DATE_FORMATS_WIDE = 0x400;

// Empties the list and fills it with the locale's date pictures of the kind the flags ask (short dates
// by default); UTF-16 with DATE_FORMATS_WIDE. The C library keeps one picture of each kind.
void date_formats_enumerate(Deque<String>& list, uint32_t flags);
