#pragma once

// The last line of defence: a state the program cannot go on from ends here. The report text goes to the
// display callback (standard error until the window system installs its message box) and the process
// ends through exit(1), so static destructors and exit steps still run. Nothing here returns.
//
// Only the first fatal error is shown: one raised while another is being handled (from a display or
// shutdown callback, or on another thread) exits with code 1 at once.

using FatalErrorDisplay = void (*)(const char* text);
using FatalErrorDisplayWide = void (*)(const char16_t* text);
using ShutdownCallback = void (*)(const char* text);

// Formats through the framework's formatter (framework/core/format.h) into a buffer of 4,096 bytes (a
// longer text is cut at 4,095), then fatal_error_exit. A format error shows the format itself.
[[noreturn]] void fatal_error_raise(const char* format, ...);
// The same for UTF-16 text: 4,096 units, cut at 4,095, then fatal_error_exit_wide.
[[noreturn]] void fatal_error_raise_wide(const char16_t* format, ...);
// "Internal Fatal Error\r\nModule: <module>\r\nLine: <line>"; module is a unit name such as "cv_core".
[[noreturn]] void internal_fatal_error_raise(const char* module, int line);
// Runs the shutdown callbacks and the display callback once, then exit(1).
[[noreturn]] void fatal_error_exit(const char* text);
// The UTF-16 form: the wide display callback, or the narrow one with the text in the ANSI code page.
// Runs no shutdown callbacks.
[[noreturn]] void fatal_error_exit_wide(const char16_t* text);

// True once a fatal error is being handled; message loops and idle work stop when it is set.
bool fatal_error_active();

// Install a display callback; each returns the callback it was given. A null callback shows nothing.
FatalErrorDisplay fatal_error_display_set(FatalErrorDisplay callback);
FatalErrorDisplayWide fatal_error_display_wide_set(FatalErrorDisplayWide callback);
// The displays in place from start-up until the window system replaces them: the text on standard
// error (converted to UTF-8), followed by a line feed.
void fatal_error_stderr_show(const char* text);
void fatal_error_stderr_show_wide(const char16_t* text);

// Shutdown callbacks run by the first fatal_error_exit. Adding fails (false) once 100 are waiting.
bool shutdown_callback_add(ShutdownCallback callback);
// Takes at most 100 callbacks from the head of the list, each removed before it is called with the
// text; an exception thrown by one is swallowed and the walk goes on.
void shutdown_callbacks_run(const char* text);

// True until the program's entry function clears it as its very last step.
bool framework_running_get();
void framework_running_clear(bool value);

// Stops in an attached debugger (SIGTRAP); without one the default action ends the process.
void debug_break();
