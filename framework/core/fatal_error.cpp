#include "framework/core/fatal_error.h"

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

std::atomic<bool> g_fatal_error_flag{false};
std::atomic<bool> g_framework_running{true};
std::atomic<FatalErrorDisplay> g_display{fatal_error_stderr_show};
std::atomic<FatalErrorDisplayWide> g_display_wide{fatal_error_stderr_show_wide};

// The shutdown callbacks: a fixed ring of slots, so the fatal path allocates nothing.
ShutdownCallback g_shutdown_callbacks[SHUTDOWN_CALLBACKS_MAX] = {};
int g_shutdown_first = 0;
int g_shutdown_count = 0;

void write_all(const char* bytes, size_t length)
{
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

// Windows-1252 bytes 0x80..0x9F; the five undefined ones stay the C1 controls of the same value.
constexpr char16_t k_cp1252_high[32] = {
    0x20AC, 0x0081, 0x201A, 0x0192, 0x201E, 0x2026, 0x2020, 0x2021, 0x02C6, 0x2030, 0x0160, 0x2039, 0x0152, 0x008D, 0x017D, 0x008F,
    0x0090, 0x2018, 0x2019, 0x201C, 0x201D, 0x2022, 0x2013, 0x2014, 0x02DC, 0x2122, 0x0161, 0x203A, 0x0153, 0x009D, 0x017E, 0x0178,
};

// Appends the UTF-8 form of one code point to a fixed buffer; returns the new fill.
size_t put_utf8(char* out, size_t used, size_t room, char32_t code)
{
    char bytes[4];
    size_t count;
    if (code < 0x80) {
        bytes[0] = static_cast<char>(code);
        count = 1;
    } else if (code < 0x800) {
        bytes[0] = static_cast<char>(0xC0 | (code >> 6));
        bytes[1] = static_cast<char>(0x80 | (code & 0x3F));
        count = 2;
    } else if (code < 0x10000) {
        bytes[0] = static_cast<char>(0xE0 | (code >> 12));
        bytes[1] = static_cast<char>(0x80 | ((code >> 6) & 0x3F));
        bytes[2] = static_cast<char>(0x80 | (code & 0x3F));
        count = 3;
    } else {
        bytes[0] = static_cast<char>(0xF0 | (code >> 18));
        bytes[1] = static_cast<char>(0x80 | ((code >> 12) & 0x3F));
        bytes[2] = static_cast<char>(0x80 | ((code >> 6) & 0x3F));
        bytes[3] = static_cast<char>(0x80 | (code & 0x3F));
        count = 4;
    }
    if (used + count > room)
        return used;
    memcpy(out + used, bytes, count);
    return used + count;
}

} // namespace

void fatal_error_raise(const char* format, ...)
{
    char text[FATAL_TEXT_SIZE];
    va_list arguments;
    va_start(arguments, format);
    vsnprintf(text, sizeof text, format, arguments);
    va_end(arguments);
    text[FATAL_TEXT_SIZE - 1] = 0;
    fatal_error_exit(text);
}

void internal_fatal_error_raise(const char* module, int line)
{
    fatal_error_raise("Internal Fatal Error\r\nModule: %s\r\nLine: %d", module, line);
}

void fatal_error_exit(const char* text)
{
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
            // Down to Windows-1252 with '?' for what it cannot hold, in a buffer of the narrow size.
            char narrow[FATAL_TEXT_SIZE];
            int used = 0;
            for (const char16_t* unit = text; unit && *unit && used < FATAL_TEXT_SIZE - 1; ++unit) {
                char16_t code = *unit;
                char byte = '?';
                if (code < 0x80 || (code >= 0xA0 && code <= 0xFF)) {
                    byte = static_cast<char>(code);
                } else {
                    for (int i = 0; i < 32; ++i) {
                        if (k_cp1252_high[i] == code) {
                            byte = static_cast<char>(0x80 + i);
                            break;
                        }
                    }
                }
                narrow[used++] = byte;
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
    // Narrow text is Windows-1252; standard error takes UTF-8. Worst case three bytes per byte.
    char out[FATAL_TEXT_SIZE * 3 + 1];
    size_t used = 0;
    for (const unsigned char* byte = reinterpret_cast<const unsigned char*>(text ? text : ""); *byte; ++byte) {
        char32_t code = *byte;
        if (code >= 0x80 && code < 0xA0)
            code = k_cp1252_high[code - 0x80];
        used = put_utf8(out, used, sizeof out - 1, code);
    }
    out[used++] = '\n';
    write_all(out, used);
}

void fatal_error_stderr_show_wide(const char16_t* text)
{
    char out[FATAL_TEXT_SIZE * 3 + 1];
    size_t used = 0;
    for (const char16_t* unit = text ? text : u""; *unit; ++unit) {
        char32_t code = *unit;
        if (code >= 0xD800 && code < 0xDC00 && unit[1] >= 0xDC00 && unit[1] < 0xE000) {
            code = 0x10000 + ((code - 0xD800) << 10) + (unit[1] - 0xDC00);
            ++unit;
        } else if (code >= 0xD800 && code < 0xE000) {
            code = 0xFFFD;
        }
        used = put_utf8(out, used, sizeof out - 1, code);
    }
    out[used++] = '\n';
    write_all(out, used);
}

bool shutdown_callback_add(ShutdownCallback callback)
{
    if (!callback || g_shutdown_count >= SHUTDOWN_CALLBACKS_MAX)
        return false;
    g_shutdown_callbacks[(g_shutdown_first + g_shutdown_count) % SHUTDOWN_CALLBACKS_MAX] = callback;
    ++g_shutdown_count;
    return true;
}

void shutdown_callbacks_run(const char* text)
{
    for (int taken = 0; taken < SHUTDOWN_CALLBACKS_MAX && g_shutdown_count > 0; ++taken) {
        ShutdownCallback callback = g_shutdown_callbacks[g_shutdown_first];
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
    g_framework_running.store(value);
}

void debug_break()
{
    std::raise(SIGTRAP);
}
