#pragma once
// The "Raise Exception" diagnostics dialog: the user picks one of thirteen failure kinds and the program
// really fails that way, so that the fatal-error exit, the out-of-memory report and the crash report can
// be tried on a running copy. On Linux the processor faults are the real signals (SIGSEGV, SIGFPE,
// SIGABRT) that the crash report catches.

#include <cstddef>
#include <cstdint>

class Window;

inline constexpr int32_t RAISE_EXCEPTION_KIND_COUNT = 13;
inline constexpr size_t RAISE_EXCEPTION_EXHAUSTION_SIZE = 1234567;

// The list texts, in list order ("Access violation/read" ... "Direct call of the exception handler").
const char* raise_exception_kind_name(int32_t kind);

// Fails the named way; returns only for a kind outside 0..12.
void raise_exception_kind(int32_t kind);

// Shows the dialog over the owner; on OK the pending non-input messages are processed and the chosen
// kind is raised. False when cancelled.
bool raise_exception_dialog_run(Window* owner);
