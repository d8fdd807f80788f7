// The debug window: what the program, the process, the screen and the framework measure, and a few
// tools for trying the window out.

#include "framework/controls/debug_window.h"

#include "framework/controls/dialog_hooks.h"
#include "framework/controls/editbox/editbox.h"
#include "framework/controls/message_window.h"
#include "framework/controls/push_button.h"
#include "framework/core/memory.h"
#include "framework/core/memory_stream.h"
#include "framework/drawing/image_file.h"
#include "framework/os/drawing/gdi.h"
#include "framework/platform/codecs/zlib_inflate.h"
#include "framework/platform/system_memory.h"

#include <chrono>
#include <cstdarg>
#include <cstdio>
#include <cstring>
#include <ctime>
#include <filesystem>
#include <fstream>
#include <stdexcept>
#include <sys/resource.h>
#include <sys/syscall.h>
#include <sys/utsname.h>
#include <unistd.h>
#include <vector>

namespace {

// Builds a text report about the program and its surroundings, shows it in a message window with a
// row of answer buttons, and runs the tool behind the button chosen. debug_window_show joins the
// two halves: it passes the text of debug_info_get to the message and hands the answer's number to
// debug_answer_run. Tools that live in other parts of the program are reached through function
// pointers kept here, so these must be set before the window is used. The reads from /proc tie the
// report to Linux.
DebugGreetingHook g_greeting = nullptr;
DebugExceptionHook g_exception = nullptr;
// The vector is built on the first call, so a hook added during another source file's static
// initialization still finds it ready.
std::vector<DebugDialogsResetHook>& dialogs_reset_hooks()
{
    static std::vector<DebugDialogsResetHook> hooks;
    return hooks;
}

// Monotonic start of the process, for the start-up time.
const std::chrono::steady_clock::time_point g_loaded = std::chrono::steady_clock::now();

// The position of a label is its DebugAnswer number, so both lists must change together: "Compact
// heap" is at index 6, as is DEBUG_ANSWER_COMPACT_HEAP.
const char* const ANSWERS[]
    = { "OK", "Test Help File", "Show Corvane Greeting", "Raise Exception", "Spell check balloon help",
          "Resize window", "Compact heap", "Reset dialogs", "Take screenshots", "Kill focus" };

// The attribute lets the compiler check the arguments against the format; it stands on a separate
// declaration because GCC rejects it in this place on a definition.
void line_add(String& out, const char* format, ...) __attribute__((format(printf, 2, 3)));
void line_add(String& out, const char* format, ...)
{
    char buffer[1024];
    va_list args;
    va_start(args, format);
    // Text beyond 1023 bytes is cut, and the terminator still fits.
    vsnprintf(buffer, sizeof buffer, format, args);
    va_end(args);
    out.append(String(buffer));
}

// Reads up to the end of the stream instead of asking for a size, since files in /proc report a
// size of 0. A file that cannot be opened gives an empty string.
std::string file_text(const char* path)
{
    std::ifstream in(path, std::ios::binary);
    return std::string(std::istreambuf_iterator<char>(in), std::istreambuf_iterator<char>());
}

std::string date_text(time_t when)
{
    char buffer[64];
    struct tm parts { };
    localtime_r(&when, &parts);
    strftime(buffer, sizeof buffer, "%Y-%m-%d %H:%M:%S", &parts);
    return buffer;
}

// The process's start as calendar time, from its start tick and the system's boot time.
time_t process_start_get()
{
    const std::string stat = file_text("/proc/self/stat");
    // The command name stands in parentheses and may itself hold spaces or parentheses, so only
    // the last ')' marks its end.
    const size_t close = stat.rfind(')');
    if (close == std::string::npos)
        return 0;
    // Field 22 (starttime) counts from field 3, the first after the command's closing parenthesis.
    size_t at = close + 2;
    // Nineteen steps lead from field 3 to field 22, each to the character after the next space.
    for (int field = 3; field < 22 && at != std::string::npos; ++field)
        at = stat.find(' ', at) + 1;
    const long long ticks = at ? std::atoll(stat.c_str() + at) : 0;
    const std::string uptime_text = file_text("/proc/uptime");
    const double uptime = std::atof(uptime_text.c_str());
    const long hz = sysconf(_SC_CLK_TCK);
    if (hz <= 0)
        return 0;
    // The age of the process is the uptime less its start, both counted from boot. With 100 ticks
    // a second, a start tick of 50000 is 500 s after boot; at an uptime of 800 s the process is
    // 300 s old, and that is taken from the present time.
    return time(nullptr) - time_t(uptime - double(ticks) / double(hz));
}

} // namespace

void debug_greeting_hook_set(DebugGreetingHook hook)
{
    g_greeting = hook;
}
void debug_exception_hook_set(DebugExceptionHook hook)
{
    g_exception = hook;
}
void debug_dialogs_reset_hook_add(DebugDialogsResetHook hook)
{
    // Null is dropped here, so the reset loop can call each entry without a test. A hook added
    // twice runs twice.
    if (hook)
        dialogs_reset_hooks().push_back(hook);
}

String Window::debug_info_get()
{
    String out;
    // Both macros expand when this source file is compiled, so the line does not change when only
    // other files are rebuilt.
    line_add(out, "App built: %s %s\r\n", __DATE__, __TIME__);
    // The overloads that take an error code report a failure here instead of throwing, so a failed
    // lookup costs one value and not the whole report.
    std::error_code error;
    const std::filesystem::path exe = std::filesystem::read_symlink("/proc/self/exe", error);
    line_add(out, "Location: %s\r\n", error ? "(unknown)" : exe.c_str());
    const auto size = error ? 0 : std::filesystem::file_size(exe, error);
    line_add(out, "File size: %lld\r\n", error ? -1LL : (long long)size);
    std::string arguments = file_text("/proc/self/cmdline");
    // The kernel separates the arguments with NUL bytes, at the first of which %s would stop.
    for (char& c : arguments)
        if (c == '\0')
            c = ' ';
    line_add(out, "Arguments: %s\r\n", arguments.c_str());
    errno = 0;
    const int process_priority = getpriority(PRIO_PROCESS, 0);
    line_add(out, "Process priority: %d\r\n", process_priority);
    // On Linux each thread has its own nice value, and PRIO_PROCESS also accepts a thread id.
    const int thread_priority = getpriority(PRIO_PROCESS, id_t(syscall(SYS_gettid)));
    line_add(out, "Thread priority: %d\r\n", thread_priority);
    line_add(out, "Start date: %s\r\n", date_text(process_start_get()).c_str());
    struct rusage usage { };
    getrusage(RUSAGE_SELF, &usage);
    // Microseconds are cut to milliseconds and padded to three digits: 2 s and 45000 µs print as
    // 2.045.
    line_add(out, "Kernel time: %ld.%03ld s\r\n", long(usage.ru_stime.tv_sec),
        long(usage.ru_stime.tv_usec / 1000));
    line_add(
        out, "User time: %ld.%03ld s\r\n", long(usage.ru_utime.tv_sec), long(usage.ru_utime.tv_usec / 1000));
    const auto since
        = std::chrono::duration_cast<std::chrono::milliseconds>(std::chrono::steady_clock::now() - g_loaded);
    line_add(out, "Running since start-up: %lld ms\r\n", (long long)since.count());
    Control* focus = focus_control_get();
    // Only the low 32 bits of the address are printed, to fit %08X; no focus gives zeros and an
    // empty name.
    line_add(out, "Focus control: %08X %s\r\n", unsigned(reinterpret_cast<uintptr_t>(focus) & 0xFFFFFFFFu),
        focus ? focus->name_get().data() : "");
    line_add(out, "Screen DPI: %d\r\n", os::screen_dpi_get());
    const os::Point mouse = os::cursor_position_get();
    line_add(out, "Mouse position: %d,%d\r\n", mouse.x, mouse.y);
    line_add(out, "Border thickness: %d\r\n", border_thickness_get());
    line_add(out, "Caption height: %d\r\n", caption_height_get());
    const os::Rect frame = frame_thickness_get();
    line_add(out, "Frame: %d,%d,%d,%d\r\n", frame.left, frame.top, frame.right, frame.bottom);
    const os::Size screen = os::screen_size_get();
    const double char_width = control_char_width_get();
    const int32_t line_height = control_font_height_get();
    for (const StandardWindowSize& size : STANDARD_WINDOW_SIZES)
        line_add(out, "CW_%s/WCW_%s: %dx%d/%dx%d\r\n", size.name, size.name,
            int32_t(screen.width * size.fraction), int32_t(screen.height * size.fraction),
            int32_t(size.chars * char_width), size.lines * line_height);
    struct utsname system { };
    if (uname(&system) == 0)
        line_add(out, "OS: %s %s %s\r\n", system.sysname, system.release, system.version);
    const char* temp = getenv("TMPDIR");
    // An empty TMPDIR counts as unset.
    line_add(out, "System folder: /usr\r\nTemporary folder: %s\r\n", temp && *temp ? temp : "/tmp");
    line_add(out, "Working folder: %s\r\n", std::filesystem::current_path(error).c_str());
    line_add(out, "Compiler: g++ %s, C++ %ld\r\n", __VERSION__, long(__cplusplus));
    line_add(out, "zlib: %s\r\n", zlib_version_get(nullptr));
    line_add(out, "FreeImage: %s\r\n", image_library_version().data());
    debug_report_append(out);
    return out;
}

void Window::debug_window_show()
{
    LongMessageWindow message;
    for (const char* label : ANSWERS) {
        MessageAnswer answer;
        answer.label = label;
        message.answer_add(answer);
    }
    const int32_t answer
        = message.run(this, "Corvane Debug Window", "Debug Info", debug_info_get(), 0x617010);
    // The window may have gone while the message was up, so it is tested before its members are
    // used.
    if (is_valid(this))
        debug_answer_run(answer);
}

// True for each tool's answer, even when the tool was cancelled or had nothing to do; false for OK
// and for unknown numbers.
bool Window::debug_answer_run(int32_t answer)
{
    switch (answer) {
    case DEBUG_ANSWER_TEST_HELP:
        diagnostics_write();
        return true;
    case DEBUG_ANSWER_GREETING:
        if (g_greeting)
            g_greeting(*this);
        else
            message_box_show("Corvane Debug Window", "The first-run window is not available.", 0, this, 0);
        return true;
    case DEBUG_ANSWER_RAISE_EXCEPTION:
        // Without a hook the exception leaves this method and debug_window_show, as neither
        // catches it.
        if (g_exception)
            g_exception();
        else
            throw std::runtime_error("Corvane exception test");
        return true;
    case DEBUG_ANSWER_SPELL_CHECK_HELP:
        help_texts_spell_check();
        return true;
    case DEBUG_ANSWER_RESIZE: {
        int32_t width = 0, height = 0;
        auto ask = control_dialog_hooks().window_size_ask;
        // Validity is tested last because the window can go while the question is open.
        if (!ask || !ask(*this, width, height) || !is_valid(this))
            return true;
        if (width <= 0 || height <= 0 || !has_handle())
            return true;
        if (is_maximized())
            unmaximize(0);
        const os::Rect now = os::window_rect_get(handle_get());
        // Right and bottom are inclusive, hence the -1: a width of 800 from left 100 ends at 899.
        // The top left corner stays where it is.
        rect_set(Rect { now.left, now.top, now.left + width - 1, now.top + height - 1 }, 0);
        return true;
    }
    case DEBUG_ANSWER_COMPACT_HEAP:
        memory_release_all();
        memory_compact();
        return true;
    case DEBUG_ANSWER_RESET_DIALOGS:
        for (DebugDialogsResetHook hook : dialogs_reset_hooks())
            hook();
        position_reset();
        if (is_valid(this))
            position_restore();
        return true;
    case DEBUG_ANSWER_SCREENSHOTS: {
        // Remembered so that the window can be put back if taking the screenshots changes its
        // maximized state.
        const bool maximized = is_maximized();
        screenshots_prepare();
        if (!is_valid(this))
            return true;
        update_now();
        (void)screenshots_make();
        if (is_valid(this) && has_handle() && maximized != is_maximized())
            maximized ? maximize(0) : unmaximize(0);
        return true;
    }
    case DEBUG_ANSWER_KILL_FOCUS:
        focus_clear(true);
        return true;
    default:
        return false;
    }
}
