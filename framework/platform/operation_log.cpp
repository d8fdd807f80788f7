/*
 * Writes the header and footer of an operation log as UTF-16 text and measures the time between
 * them. The header takes the product's identity from the installed getter and, unless told not to,
 * stores the start tick as its last step; the footer forms ending in _now read that tick back, so
 * they need a header or operation_timer_start before them. The append forms run the stream forms
 * into a MemoryStream and add its buffer to the text. The start tick and the getter are shared by
 * the whole process, so overlapping operations measure from the latest start.
 */
#include "framework/platform/operation_log.h"

#include "framework/core/byte_stream.h"
#include "framework/core/code_page.h"
#include "framework/core/date_time.h"
#include "framework/core/format.h"
#include "framework/core/memory_stream.h"
#include "framework/platform/locale_info.h"
#include "framework/platform/ticks.h"

#include <atomic>

namespace {

std::atomic<uint32_t> g_operation_start { 0 };
std::atomic<ProductNameVersionGetter> g_product { nullptr };

const char* plural(int64_t n)
{
    return n == 1 ? "" : "s";
}

bool write_wide(ByteWriter& stream, const char16_t* text)
{
    return stream.write_wide(text, 0x7fffffff);
}

// Empty text counts as written, so a part without content does not turn a caller's result false.
bool write_wide(ByteWriter& stream, const String& text)
{
    return text.is_empty() || stream.write(text.data(), text.length());
}

// Narrow text of the ANSI code page to UTF-16.
String wide_of_ansi(const String& text)
{
    String wide;
    string_multibyte_to_wide(text, wide, CP_ACP);
    return wide;
}

} // namespace

String duration_text_format(int64_t n)
{
    if (n < 1000)
        return string_format("%I64d millisecond%s", n, plural(n));
    if (n < 100000)
        return string_format("%.1f seconds", double(n) / 1000.0);
    // Integer division drops the remainder at each step: 100000 ms gives s = 100 and m = 1, hence
    // "1 minute, 40 seconds"; 183600000 ms gives h = 51 and d = 2, hence "2 days, 3 hours".
    const int64_t s = n / 1000;
    const int64_t m = s / 60;
    if (s < 3600)
        return string_format("%I64d minute%s, %I64d seconds", m, plural(m), s - 60 * m);
    const int64_t h = m / 60;
    if (m < 1440)
        return string_format("%I64d hour%s, %I64d minutes", h, plural(h), m - 60 * h);
    const int64_t d = h / 24;
    return string_format("%I64d day%s, %I64d hours", d, plural(d), h - 24 * d);
}

String duration_text_format_wide(int64_t milliseconds)
{
    return wide_of_ansi(duration_text_format(milliseconds));
}

void operation_timer_start()
{
    g_operation_start = tick_count_get();
}

uint32_t operation_elapsed_get()
{
    return ticks_elapsed(g_operation_start);
}

void operation_log_product_getter_set(ProductNameVersionGetter getter)
{
    g_product = getter;
}

void datetime_now_text_format(String& out, const char* pattern)
{
    out = wide_of_ansi(DateTime::now().format(pattern));
}

void datetime_now_text_get(String& out)
{
    String pattern;
    locale_datetime_format_get(pattern);
    datetime_now_text_format(out, pattern.data());
}

bool operation_log_header_write(const char16_t* operation, ByteWriter& stream, uint32_t flags)
{
    String name;
    String version;
    // The pointer is loaded once, so the test and the call use the same getter even if another
    // thread replaces it in between.
    if (ProductNameVersionGetter getter = g_product.load())
        getter(name, version);
    bool ok = true;
    // Here and below "&& ok" stands last, so later parts are still written after a failure while
    // the result stays false.
    if (!(flags & OPERATION_LOG_NO_NAME) && !name.is_empty())
        ok = write_wide(stream, wide_of_ansi(name)) && write_wide(stream, u" ") && ok;
    if (!(flags & OPERATION_LOG_NO_VERSION) && !version.is_empty())
        ok = write_wide(stream, wide_of_ansi(version)) && write_wide(stream, u" ") && ok;
    if (!(flags & OPERATION_LOG_NO_LINE_BREAK))
        ok = write_wide(stream, u"\r\n") && ok;
    char16_t last = 0;
    if (operation && operation[0]) {
        ok = write_wide(stream, operation) && ok;
        for (const char16_t* p = operation; *p; ++p)
            last = *p;
    }
    // A line that begins with the phrase gets a capital; after the operation's name it runs on.
    const bool line_start = last == 0 || last == u'\r' || last == u'\n';
    // Only the first letter depends on the position: "Copy" gives "Copy performed on", "Copy\r\n"
    // gives "Performed on" on the next line.
    ok = write_wide(stream, line_start ? u"P" : u" p") && ok;
    String now;
    datetime_now_text_get(now);
    ok = write_wide(stream, u"erformed on ") && write_wide(stream, now) && write_wide(stream, u"\r\n") && ok;
    // Started after the writing, so the time spent on the header is not counted.
    if (!(flags & OPERATION_LOG_NO_TIMER))
        operation_timer_start();
    return ok;
}

void operation_log_header_append(const char16_t* operation, String& text, uint32_t flags)
{
    MemoryStream stream;
    operation_log_header_write(operation, stream, flags);
    text.append(stream.buffer());
}

bool operation_log_footer_write(ByteWriter& stream, uint32_t flags, int64_t elapsed_ms)
{
    bool ok = true;
    if (!(flags & OPERATION_LOG_NO_BLANK_LINES))
        ok = write_wide(stream, u"\r\n\r\n");
    String now;
    datetime_now_text_get(now);
    ok = write_wide(stream, u"Operation completed: ") && write_wide(stream, now) && ok;
    ok = write_wide(stream, u"\r\nElapsed time: ")
        && write_wide(stream, duration_text_format_wide(elapsed_ms)) && ok;
    return ok;
}

void operation_log_footer_append(String& text, uint32_t flags, int64_t elapsed_ms)
{
    if (!(flags & OPERATION_LOG_NO_BLANK_LINES)) {
        // Trimming first keeps the gap before the footer the same however many line breaks the
        // text ended with.
        text.trim_end_wide();
        text.append_wide(u"\r\n\r\n\r\n", 6);
    }
    MemoryStream stream;
    // The gap is already in the text, so the stream form is told not to write its own.
    operation_log_footer_write(stream, flags | OPERATION_LOG_NO_BLANK_LINES, elapsed_ms);
    text.append(stream.buffer());
}

bool operation_log_footer_write_now(ByteWriter& stream, uint32_t flags)
{
    return operation_log_footer_write(stream, flags, operation_elapsed_get());
}

void operation_log_footer_append_now(String& text, uint32_t flags)
{
    operation_log_footer_append(text, flags, operation_elapsed_get());
}
