/*
 * Ends the process on an error it cannot go on from. The raise functions format into a fixed stack
 * buffer and hand the text to one of two exit functions. These share one atomic flag: the caller
 * that sets it first shows its text through an installed display, and a later one goes straight to
 * exit(1). The narrow exit also empties the ring of shutdown callbacks before the display; the
 * wide one leaves it alone. The default displays bring their text to UTF-8 and write it to
 * standard error.
 */
#include "framework/core/fatal_error.h"

#include "framework/core/code_page_internal.h"
#include "framework/core/format.h"

#include <atomic>
#include <cerrno>
#include <csignal>
#include <cstdarg>
#include <cstdio>
#include <cstdlib>
#include <cstring>
#include <unistd.h>

namespace {

constexpr int FATAL_TEXT_SIZE = 4096;
constexpr int SHUTDOWN_CALLBACKS_MAX = 100;

// Set by the first fatal error and never cleared again.
std::atomic<bool> g_fatal_error_flag { false };
std::atomic<bool> g_framework_running { true };
std::atomic<FatalErrorDisplay> g_display { fatal_error_stderr_show };
std::atomic<FatalErrorDisplayWide> g_display_wide { fatal_error_stderr_show_wide };

// The shutdown callbacks: a fixed ring of slots, so the fatal path allocates nothing.
ShutdownCallback g_shutdown_callbacks[SHUTDOWN_CALLBACKS_MAX] = {};
// The waiting callbacks start at slot g_shutdown_first and fill g_shutdown_count slots, wrapping
// from 99 to 0.
int g_shutdown_first = 0;
int g_shutdown_count = 0;

void write_all(const char* bytes, size_t length)
{
    // write() may take only part of the bytes, so the loop moves on by what was taken. A call
    // broken off by a signal is repeated; after another error the rest is dropped.
    while (length > 0) {
        ssize_t written = ::write(STDERR_FILENO, bytes, length);
        if (written < 0) {
            if (errno == EINTR)
                continue;
            return;
        }
        bytes += written;
        length -= static_cast<size_t>(written);
    }
}

// Standard error takes UTF-8. Built in stack buffers: the fatal path allocates nothing, since it also
// reports running out of memory. A text longer than the buffer is shown cut.
void write_wide_as_utf8(const char16_t* units, int count)
{
    // One UTF-16 unit needs at most 3 bytes of UTF-8 (a surrogate pair takes 4 for its two units),
    // so 4096 units fit in 12288 bytes. The extra byte holds the line feed.
    char out[FATAL_TEXT_SIZE * 3 + 1];
    if (code_page_internal::utf16_utf8_size(units, count) > FATAL_TEXT_SIZE * 3)
        count = FATAL_TEXT_SIZE;
    int used = code_page_internal::utf16_to_utf8(units, count, out);
    out[used++] = '\n';
    write_all(out, static_cast<size_t>(used));
}

} // namespace

void fatal_error_raise(const char* format, ...)
{
    char text[FATAL_TEXT_SIZE];
    va_list arguments;
    va_start(arguments, format);
    int32_t written = cstr_format_bounded_v(text, FATAL_TEXT_SIZE, format, arguments);
    va_end(arguments);
    // The raw format is printed through "%s", so its own percent signs are not interpreted a
    // second time.
    if (written < 0)
        snprintf(text, sizeof text, "%s", format ? format : "");
    text[FATAL_TEXT_SIZE - 1] = 0;
    fatal_error_exit(text);
}

void fatal_error_raise_wide(const char16_t* format, ...)
{
    char16_t text[FATAL_TEXT_SIZE];
    va_list arguments;
    va_start(arguments, format);
    int32_t written = wcstr_format_bounded_v(text, FATAL_TEXT_SIZE, format, arguments);
    va_end(arguments);
    if (written < 0) {
        int count = 0;
        // Stops at 4095 units to leave room for the zero; a null format gives an empty text.
        for (; format && format[count] && count < FATAL_TEXT_SIZE - 1; ++count)
            text[count] = format[count];
        text[count] = 0;
    }
    text[FATAL_TEXT_SIZE - 1] = 0;
    fatal_error_exit_wide(text);
}

void internal_fatal_error_raise(const char* module, int line)
{
    fatal_error_raise("Internal Fatal Error\r\nModule: %s\r\nLine: %d", module, line);
}

void fatal_error_exit(const char* text)
{
    // exchange() sets the flag and returns its old value in one step, so just one caller gets in.
    // The flag is already up while the callbacks run, so a fatal error raised inside one skips
    // this block.
    if (!g_fatal_error_flag.exchange(true)) {
        shutdown_callbacks_run(text);
        if (FatalErrorDisplay display = g_display.load())
            display(text);
    }
    std::exit(1);
}

void fatal_error_exit_wide(const char16_t* text)
{
    if (!g_fatal_error_flag.exchange(true)) {
        if (FatalErrorDisplayWide display_wide = g_display_wide.load()) {
            display_wide(text);
        } else if (FatalErrorDisplay display = g_display.load()) {
            // Down to the ANSI code page (Windows-1252) with '?' for what it cannot hold.
            char narrow[FATAL_TEXT_SIZE];
            int used = 0;
            for (const char16_t* unit = text; unit && *unit && used < FATAL_TEXT_SIZE - 1; ++unit) {
                int byte = code_page_internal::windows_1252_byte(*unit);
                narrow[used++] = byte < 0 ? '?' : static_cast<char>(byte);
            }
            narrow[used] = 0;
            display(narrow);
        }
    }
    std::exit(1);
}

bool fatal_error_active()
{
    return g_fatal_error_flag.load();
}

FatalErrorDisplay fatal_error_display_set(FatalErrorDisplay callback)
{
    g_display.store(callback);
    return callback;
}

FatalErrorDisplayWide fatal_error_display_wide_set(FatalErrorDisplayWide callback)
{
    g_display_wide.store(callback);
    return callback;
}

void fatal_error_stderr_show(const char* text)
{
    // Narrow text is Windows-1252.
    char16_t units[FATAL_TEXT_SIZE];
    int count = 0;
    for (const char* byte = text ? text : ""; *byte && count < FATAL_TEXT_SIZE; ++byte)
        units[count++] = code_page_internal::WINDOWS_1252[static_cast<unsigned char>(*byte)];
    write_wide_as_utf8(units, count);
}

void fatal_error_stderr_show_wide(const char16_t* text)
{
    int count = 0;
    while (text && text[count] && count < FATAL_TEXT_SIZE)
        ++count;
    write_wide_as_utf8(text ? text : u"", count);
}

bool shutdown_callback_add(ShutdownCallback callback)
{
    if (!callback || g_shutdown_count >= SHUTDOWN_CALLBACKS_MAX)
        return false;
    // With the first slot at 98 and 3 waiting, the new one goes to (98 + 3) % 100 = slot 1.
    g_shutdown_callbacks[(g_shutdown_first + g_shutdown_count) % SHUTDOWN_CALLBACKS_MAX] = callback;
    ++g_shutdown_count;
    return true;
}

void shutdown_callbacks_run(const char* text)
{
    // The bound on taken ends the loop even when callbacks keep adding new ones.
    for (int taken = 0; taken < SHUTDOWN_CALLBACKS_MAX && g_shutdown_count > 0; ++taken) {
        ShutdownCallback callback = g_shutdown_callbacks[g_shutdown_first];
        // The ring is brought up to date before the call, so a callback can add another one or
        // re-enter this function without being run twice itself.
        g_shutdown_callbacks[g_shutdown_first] = nullptr;
        g_shutdown_first = (g_shutdown_first + 1) % SHUTDOWN_CALLBACKS_MAX;
        --g_shutdown_count;
        try {
            callback(text);
        } catch (...) {
            // A failing callback must not keep the others from running.
        }
    }
}

bool framework_running_get()
{
    return g_framework_running.load();
}

void framework_running_clear(bool value)
{
    // Stores the value it is given, so true marks the framework as running again.
    g_framework_running.store(value);
}

void debug_break()
{
    std::raise(SIGTRAP);
}
