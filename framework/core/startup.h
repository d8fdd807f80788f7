#pragma once

#include <new>

// The framework's globals are built before main by start-up steps and destroyed after it by exit steps.
// Each module registers one row of steps; the rows run in the fixed module order below (inside a module
// by their position, then in the order they registered), each step's exit step is placed on the run
// time's at-exit list as soon as the step has run, so the exit steps run in reverse order: the last
// thing built is the first destroyed. A step may rely only on modules that start before it, except
// through construct-on-first-use (as the memory-listener registry does).
//
// The rows are collected by constructors that run before every ordinary static constructor, and the
// table runs right after them, still before any ordinary global of any module is built.

enum class StartupModule : int {
    Application,
    Settings,
    InterfaceEditor,
    Drawing,
    Core,
    Dialogs,
    Dns,
    Encodings,
    FreeImage,
    Help,
    Win32Utilities,
    Platform,
    WindowSystem,
};

// One step: start builds a group of globals; stop (may be null) destroys them at exit.
struct StartupStep {
    const char* name;
    void (*start)();
    void (*stop)();
};

// A module's row: its steps in the order they run. Declare one at namespace scope with
// STARTUP_ROW(variable, module, position, steps).
class StartupRow {
public:
    template <int N>
    StartupRow(StartupModule module, int position, const StartupStep (&steps)[N])
        : StartupRow(module, position, steps, N)
    {
    }
    StartupRow(StartupModule module, int position, const StartupStep* steps, int count);
};

// Priorities of the run time's ordered initialisation: rows register first, the table runs next.
#define STARTUP_ROW_PRIORITY 101
#define STARTUP_RUN_PRIORITY 102
#define STARTUP_ROW(variable, module, position, steps)                                                       \
    static StartupRow variable __attribute__((init_priority(STARTUP_ROW_PRIORITY))) (module, position, steps)

// True once the table has run (from then on a newly registered row runs at once).
bool startup_table_has_run();
// The names of the steps run so far, in order, for tests and diagnostics; count of them.
int startup_steps_run_count();
const char* startup_step_run_name(int index);

// Storage for one global that a start-up step builds in place and its exit step destroys.
template <typename T> class StartupGlobal {
public:
    void construct() { new (m_storage) T(); }
    void destroy() { get().~T(); }
    T& get() { return *std::launder(reinterpret_cast<T*>(m_storage)); }
    T* operator->() { return &get(); }

private:
    alignas(T) unsigned char m_storage[sizeof(T)] = {};
};
