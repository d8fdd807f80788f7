#pragma once
// Start-up and shutdown of the framework's interface, and the process-wide state every window relies
// on: the window classes, cursors, stock brushes and pen, the message and timer tables, the registered
// messages, the input ticks and the at-exit work.
//
// `framework_gui_init` runs once, on the thread that will own every window, before the first window is
// made; it starts the platform window system when nobody started it yet. `framework_gui_shutdown` undoes
// what start-up did, in reverse, and stops the window system only when start-up started it. The tables,
// the classes and the registered message numbers stay for the rest of the process.
//
// Parts of the interface that come later (the crash filter, settings and skin, the command handler, the
// key tables and the keyboard hook, balloon help) plug into start-up and shutdown through
// `FrameworkGuiHooks`, installed before `framework_gui_init` (window_layer.h fills the window layer's own).

#include "framework/core/string.h"
#include "framework/os/drawing/gdi_handles.h"
#include "framework/os/types.h"
#include "framework/os/window/window_system.h"

#include <cstdint>
#include <string>
#include <string_view>

class WindowBase;

// Cursor slots of the cursor table, in the order start-up loads them.
enum CursorSlot : int32_t {
    CURSOR_ARROW = 0,
    CURSOR_APPSTARTING,
    CURSOR_NO,
    CURSOR_CROSS,
    CURSOR_IBEAM,
    CURSOR_SIZEALL,
    CURSOR_SIZENESW,
    CURSOR_SIZENS,
    CURSOR_SIZENWSE,
    CURSOR_SIZEWE,
    CURSOR_UPARROW,
    CURSOR_WAIT,
    CURSOR_HAND,
    CURSOR_HELP,
    CURSOR_SLOT_COUNT,
};

// What the display offers beyond the basics; features that need a missing one stay off.
enum FrameworkCapability : uint32_t {
    CAPABILITY_SHAPE = 0x1, // shaped windows
    CAPABILITY_MONITORS = 0x2, // a list of monitors (Xrandr)
    CAPABILITY_SYNTHETIC = 0x4, // synthetic input for other programs (XTest)
    CAPABILITY_OPACITY = 0x8, // see-through top-level windows
};

// Steps of other parts of the interface. Each may be null; a start step runs at its place in start-up,
// a stop step at its place in shutdown.
struct FrameworkGuiHooks {
    void (*crash_filter_install)() = nullptr; // the crash report routine and the out-of-memory handler
    void (*crash_filter_remove)() = nullptr;
    void (*settings_startup)() = nullptr; // folders, the global settings file, named settings
    void (*skin_load)() = nullptr; // the user's skin, then a newer shared one
    void (*command_handler_add)() = nullptr; // the interface command handler
    void (*key_tables_fill)() = nullptr; // the character and numeric-keypad tables
    os::KeyboardHook keyboard_hook = nullptr; // installed when both key messages were registered
    void (*balloon_help_destroy)() = nullptr; // the delay timer and the popup
    void (*popup_menu_close)() = nullptr; // a popup menu window still open at exit
    void (*framework_worker_stop)() = nullptr; // stops the framework worker and waits for it
};
void framework_gui_hooks_set(const FrameworkGuiHooks& hooks);
// The framework's own steps, for a program to start from: settings_startup sets up the framework folders
// and globals.ini, registers the named settings and runs the skin layer's start-up (hot keys, first-start
// copies, upgrade); skin_load loads settings.ini as the current skin, then a newer version of the stock
// skin in use. Start-up itself always makes the skin layer receive the skin-changed broadcast.
FrameworkGuiHooks framework_gui_hooks_standard();

// Runs the start-up once per process; later calls do nothing.
void framework_gui_init();
// Runs the shutdown once after a start-up; without one it does nothing.
void framework_gui_shutdown();
bool framework_gui_is_started();
// True from the first step of shutdown on; loops and timers stop then.
bool framework_shutting_down_get();

// Nobody sits at the program: a command-line job run on the headless window system because there is no
// display. Every message window then writes "caption: text" on standard error and takes its default
// answer (Cancel where it has one) at once, and any other window that would wait for the user closes at
// once with its caption on standard error. Only the program's own main function turns it on; tests run
// on the headless window system without it and answer windows through their hooks.
void framework_unattended_set(bool on);
bool framework_unattended_get();
// Writes "caption: text" on standard error, the caption being the window's title and the text (UTF-8)
// on one line: its line breaks joined, its control characters and those that draw nothing or turn the
// writing direction as escapes (os::text_line_shown).
void framework_unattended_report(const WindowBase& window, const std::string& text);
// The text on one line: each run of line breaks (CR, LF) inside it becomes one blank, and those at its
// ends go.
std::string text_line_breaks_joined(std::string_view text);

// The program's own end: the tail of the process entry after the application's main function returned
// (stops the framework worker, balloon help and popup menus, deletes the files queued for exit, shuts the
// framework down and starts the at-exit launch). Gives back the main function's result.
int32_t framework_gui_exit(int32_t main_result);

// The program to start when the process ends: file, parameters and working folder (UTF-16); an empty file
// means none. The verb is kept for the caller's sake: on Linux a file is started or opened with the
// desktop's opener whatever the verb.
void program_at_exit_set(const String& file_wide, const String& parameters_wide, const String& verb_wide,
    const String& folder_wide);
// Starts the at-exit launch when its file is set, then forgets it. True when a program was started.
bool program_at_exit_run();
// Queues a temporary file to delete when the process ends (narrow or UTF-16 path).
void exit_file_add(const String& path);
void exit_file_add_wide(const String& path_wide);
// Deletes the queued files now and empties the queues.
void exit_files_delete();

// ---- Getters --------------------------------------------------------------------------------------------

uint32_t framework_capabilities_get();
os::CursorHandle framework_cursor_get(int32_t slot); // the arrow for a slot out of range
// The cursor that cursor_set re-applies when given none.
os::CursorHandle framework_cursor_current_get();
os::BrushHandle framework_brush_black_get();
os::BrushHandle framework_brush_grey_get();
os::BrushHandle framework_brush_white_get();
os::PenHandle framework_pen_black_get();
String framework_window_class_name_get();

uint32_t start_tick_get();
void start_tick_set(uint32_t tick);
int32_t show_mode_get();
void show_mode_set(int32_t mode);
uint32_t last_input_tick_get();
uint32_t last_key_tick_get();
uint32_t last_mouse_tick_get();
void last_input_tick_set(uint32_t tick);
void last_key_tick_set(uint32_t tick); // also the last input tick
void last_mouse_tick_set(uint32_t tick); // also the last input tick

WindowBase* main_framework_window_get();
void main_framework_window_set(WindowBase* window);
WindowBase* focus_window_get();
void focus_window_set(WindowBase* window);
