#pragma once
// The debug window's answers (Ctrl+Alt+G in any Window) and the hooks for what other parts of the program
// provide: the first-run window and the exception test.

#include <cstdint>

class Window;

// The answers after OK, in the order the window shows them.
enum DebugAnswer : int32_t {
    DEBUG_ANSWER_OK = 0,
    DEBUG_ANSWER_TEST_HELP = 1,
    DEBUG_ANSWER_GREETING = 2,
    DEBUG_ANSWER_RAISE_EXCEPTION = 3,
    DEBUG_ANSWER_SPELL_CHECK_HELP = 4,
    DEBUG_ANSWER_RESIZE = 5,
    DEBUG_ANSWER_COMPACT_HEAP = 6,
    DEBUG_ANSWER_RESET_DIALOGS = 7,
    DEBUG_ANSWER_SCREENSHOTS = 8,
    DEBUG_ANSWER_KILL_FOCUS = 9,
};

// The five standard window sizes: a fraction of the screen each way, or characters by lines.
struct StandardWindowSize {
    const char* name; // "TINY" ... "HUGE"
    double fraction;
    int32_t chars;
    int32_t lines;
};
inline constexpr StandardWindowSize STANDARD_WINDOW_SIZES[5] = {
    { "TINY", 0.333, 70, 15 },
    { "SMALL", 0.41, 85, 19 },
    { "MEDIUM", 0.5, 104, 24 },
    { "LARGE", 0.65, 135, 31 },
    { "HUGE", 0.8, 167, 38 },
};

// Shows the framework's first-run window, where the user picks a skin and a font; without one the
// debug window says it is not available.
using DebugGreetingHook = void (*)(Window& window);
void debug_greeting_hook_set(DebugGreetingHook hook);
// The exception test: by default it throws, for the program's handler of unhandled faults to catch.
using DebugExceptionHook = void (*)();
void debug_exception_hook_set(DebugExceptionHook hook);
// Clears the stored positions and sizes of the framework's tool windows (font picker, picture pickers);
// each part that keeps one registers its clearing here.
using DebugDialogsResetHook = void (*)();
void debug_dialogs_reset_hook_add(DebugDialogsResetHook hook);
