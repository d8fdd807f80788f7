#pragma once

#include "framework/core/string.h"

#include <cstdint>

class ByteWriter;

// The log of a long operation (file tools, conversions, copies): a header naming the product and the
// operation, and a footer with "Operation completed" and the elapsed time; durations in words; the
// current date and time in the user's own pattern. Log text is UTF-16: the stream forms write it to a
// byte stream, the String forms append it.

// "%I64d millisecond%s" below a second, "%.1f seconds" below 100 seconds, then minutes and seconds,
// hours and minutes, days and hours.
String duration_text_format(int64_t milliseconds);
String duration_text_format_wide(int64_t milliseconds); // UTF-16, through the ANSI code page

// The one operation start tick of the process, set when a header is written.
void operation_timer_start();
uint32_t operation_elapsed_get();

// The product's name and version for log headers. The product identity installs the getter at
// start-up; without one the header leaves both out.
using ProductNameVersionGetter = void (*)(String& name, String& version);
void operation_log_product_getter_set(ProductNameVersionGetter getter);

inline constexpr uint32_t OPERATION_LOG_NO_NAME = 0x1;
inline constexpr uint32_t OPERATION_LOG_NO_VERSION = 0x2;
inline constexpr uint32_t OPERATION_LOG_NO_TIMER = 0x4;
inline constexpr uint32_t OPERATION_LOG_NO_LINE_BREAK = 0x8;
inline constexpr uint32_t OPERATION_LOG_NO_BLANK_LINES = 0x10;

// Header: the product's name and version (each followed by a blank), a line break, the operation text
// (UTF-16, may be null), " performed on " (or "Performed on " at the start of a line) with the date and
// time, and a line break; then the operation timer starts.
bool operation_log_header_write(const char16_t* operation, ByteWriter& stream, uint32_t flags);
void operation_log_header_append(const char16_t* operation, String& text, uint32_t flags);
// Footer: two blank lines (the String form first trims the text's trailing white space and adds three
// line breaks), "Operation completed: " with the date and time, "\r\nElapsed time: " and the duration.
bool operation_log_footer_write(ByteWriter& stream, uint32_t flags, int64_t elapsed_ms);
void operation_log_footer_append(String& text, uint32_t flags, int64_t elapsed_ms);
bool operation_log_footer_write_now(ByteWriter& stream, uint32_t flags);
void operation_log_footer_append_now(String& text, uint32_t flags);

// The local date and time now in the user's pattern (locale_datetime_format_get), or in a given
// pattern of the framework's letters; UTF-16.
void datetime_now_text_get(String& out);
void datetime_now_text_format(String& out, const char* pattern);
