#pragma once

#include "framework/core/string.h"

#include <cstdarg>
#include <cstdint>

// printf-style formatting through the framework's own formatter, for narrow text and for UTF-16 text
// (the C library cannot format char16_t). The language is printf's with the Windows run time's additions
// that callers use: length modifiers h, hh, l, ll, L, j, z, t, I, I32 and I64. In narrow formats %s and
// %c take narrow text and %S and %C UTF-16; in UTF-16 formats it is the other way round; %hs and %hc are
// always narrow, %ls, %lc, %ws and %wc always UTF-16; text of the other width goes through the ANSI code
// page (a character it lacks becomes '?'). Conversions: d i u o x X c C s S f F e E g G a A p and %%;
// %n and unknown conversions are format errors. %p writes every hexadecimal digit of the pointer.
//
// Formatting into a String or onto a writer goes through a work buffer of FORMAT_BUFFER_CHARS characters:
// one call produces at most 65,535 characters and a longer output is cut there, never overflowed.

inline constexpr int32_t FORMAT_BUFFER_CHARS = 65536;

// Into a caller's buffer, zero-terminated; the count written without the zero, or -1 for a format error.
// The unlimited forms trust the caller's buffer to be large enough.
int32_t cstr_format(char* buffer, const char* format, ...);
int32_t cstr_format_v(char* buffer, const char* format, va_list arguments);
int32_t wcstr_format(char16_t* buffer, const char16_t* format, ...);
int32_t wcstr_format_v(char16_t* buffer, const char16_t* format, va_list arguments);

// Bounded forms: at most capacity - 1 characters and the zero (nothing for a capacity of 0). The result
// is the number of characters written, or -1 for a format error.
int32_t cstr_format_bounded_v(char* buffer, int32_t capacity, const char* format, va_list arguments);
int32_t wcstr_format_bounded_v(char16_t* buffer, int32_t capacity, const char16_t* format, va_list arguments);

// New Strings.
String string_format(const char* format, ...);
String string_format_v(const char* format, va_list arguments);
String string_format_wide(const char16_t* format, ...);
String string_format_wide_v(const char16_t* format, va_list arguments);
