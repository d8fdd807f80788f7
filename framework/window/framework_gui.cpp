// Start-up and shutdown of the framework's interface. Start-up runs its steps in a fixed order; shutdown
// takes back what start-up set up, last first. The tables, the registered message numbers and the window
// classes stay for the rest of the process.

#include "framework/window/framework_gui.h"

#include "framework/containers/list.h"
#include "framework/core/code_page.h"
#include "framework/drawing/canvas.h"
#include "framework/drawing/interface_measures.h"
#include "framework/drawing/paint_buffer.h"
#include "framework/drawing/stock_images.h"
#include "framework/os/drawing/gdi.h"
#include "framework/os/drawing/gdi_constants.h"
#include "framework/os/text_shown.h"
#include "framework/os/utf.h"
#include "framework/os/window/capabilities.h"
#include "framework/persistence/framework_folders.h"
#include "framework/persistence/settings_store.h"
#include "framework/platform/file_operations.h"
#include "framework/platform/process.h"
#include "framework/platform/screen_metrics.h"
#include "framework/skins/skin_files.h"
#include "framework/window/message_table.h"
#include "framework/window/registered_messages.h"
#include "framework/window/window_base.h"
#include "framework/window/window_class.h"
#include "framework/window/window_timers.h"

#include <atomic>
#include <cstdio>
#include <vector>

namespace {

struct GuiState {
    bool started = false;
    bool shutting_down = false;
    // True only while a window system started by framework_gui_init is running; shutdown leaves
    // one started by the caller alone.
    bool window_system_ours = false;
    bool keyboard_hook_installed = false;
    uint32_t capabilities = 0;
    os::CursorHandle cursors[CURSOR_SLOT_COUNT] {};
    os::CursorHandle current_cursor {};
    os::BrushHandle black_brush {};
    os::BrushHandle grey_brush {};
    os::BrushHandle white_brush {};
    os::PenHandle black_pen {};
    String class_name;
    FrameworkGuiHooks hooks;
};

GuiState& gui()
{
    // Made on first use and never destroyed, so code that runs in exit handlers or static
    // destructors can still read it.
    static auto* const state = new GuiState;
    return *state;
}

struct ExitLaunch {
    String file;
    String parameters;
    String verb;
    String folder;
};

ExitLaunch& exit_launch()
{
    static auto* const launch = new ExitLaunch;
    return *launch;
}

// Paths to delete at exit: narrow and UTF-16.
std::vector<String>& exit_files(bool wide)
{
    // Both lists are made on the first call and never freed; the flag picks one, because each
    // encoding needs its own delete call in exit_files_delete.
    static auto* const narrow = new std::vector<String>;
    static auto* const wide_list = new std::vector<String>;
    return wide ? *wide_list : *narrow;
}

// Atomic, so it may be set and read from different threads without a lock.
std::atomic<bool> g_unattended { false };
uint32_t g_start_tick = 0;
int32_t g_show_mode = os::SW_SHOWNORMAL;
uint32_t g_last_input_tick = 0;
uint32_t g_last_key_tick = 0;
uint32_t g_last_mouse_tick = 0;
WindowBase* g_main_window = nullptr;
WindowBase* g_focus_window = nullptr;

void run(void (*step)())
{
    if (step)
        step();
}

// Passed as a function to the paint buffer hook, so each call sees the main window of that moment;
// an empty handle means there is none.
os::WindowHandle main_window_handle()
{
    WindowBase* main = main_framework_window_get();
    return main ? main->handle_get() : os::WindowHandle {};
}

void cursors_load()
{
    // The entries must stay in CursorSlot order, since the index is the slot: entry 12 is the hand
    // for CURSOR_HAND. A slot added to the enum without an entry here would be loaded as 0.
    static constexpr int system_cursors[CURSOR_SLOT_COUNT] = { os::IDC_ARROW, os::IDC_APPSTARTING, os::IDC_NO,
        os::IDC_CROSS, os::IDC_IBEAM, os::IDC_SIZEALL, os::IDC_SIZENESW, os::IDC_SIZENS, os::IDC_SIZENWSE,
        os::IDC_SIZEWE, os::IDC_UPARROW, os::IDC_WAIT, os::IDC_HAND, os::IDC_HELP };
    GuiState& g = gui();
    for (int32_t slot = 0; slot < CURSOR_SLOT_COUNT; ++slot)
        g.cursors[slot] = os::cursor_load(system_cursors[slot]);
    // A hand or help cursor that did not load becomes the arrow, so the arrow's slot has to be
    // filled before this loop.
    for (int32_t slot : { CURSOR_HAND, CURSOR_HELP }) {
        if (os::is_null(g.cursors[slot]))
            g.cursors[slot] = g.cursors[CURSOR_ARROW];
    }
    g.current_cursor = g.cursors[CURSOR_ARROW];
}

void stock_objects_create()
{
    GuiState& g = gui();
    g.black_brush = os::brush_solid_create(0x000000);
    g.grey_brush = os::brush_solid_create(0x808080);
    g.white_brush = os::brush_solid_create(0xFFFFFF);
    g.black_pen = os::pen_create(os::PS_SOLID, 0, 0x000000);
}

void stock_objects_delete()
{
    GuiState& g = gui();
    for (os::ObjectHandle object : { os::ObjectHandle(g.black_brush), os::ObjectHandle(g.grey_brush),
             os::ObjectHandle(g.white_brush), os::ObjectHandle(g.black_pen) }) {
        if (!os::is_null(object))
            os::object_delete(object);
    }
    // Cleared so that the getters give empty handles after shutdown and not deleted ones.
    g.black_brush = {};
    g.grey_brush = {};
    g.white_brush = {};
    g.black_pen = {};
}

} // namespace

void framework_gui_hooks_set(const FrameworkGuiHooks& hooks)
{
    // Replaces the whole set: a step left null here drops the one installed before. Start-up and
    // shutdown read the set as they reach each step, so a change made after framework_gui_init
    // affects only the steps still to run.
    gui().hooks = hooks;
}

FrameworkGuiHooks framework_gui_hooks_standard()
{
    FrameworkGuiHooks hooks;
    hooks.settings_startup = [] {
        settings_startup();
        global_ini_check();
        settings_register_all();
        skins_startup();
    };
    hooks.skin_load = skin_startup_load;
    return hooks;
}

void framework_gui_init()
{
    GuiState& g = gui();
    if (g.started)
        return;
    // Set before any step runs, so a step that calls framework_gui_init again returns at once. It
    // also means that framework_gui_is_started is true while start-up is still under way.
    g.started = true;
    g.shutting_down = false;
    // The program's own display connection stands for its instance: made here unless the caller made it.
    if (!os::window_system_is_running()) {
        os::window_system_start_auto();
        g.window_system_ours = true;
    }
    run(g.hooks.crash_filter_install);
    // No object-linking library to bring up: drag and drop need no set-up on X11.
    screen_canvas_refresh();
    screen_metrics_refresh();
    frame_heights_compute();
    framework_messages_register();
    // Settings come before the skin: the standard steps first check globals.ini, register the
    // settings and start the skin layer, and only then load a skin.
    run(g.hooks.settings_startup);
    // Every window reloads the current colours when another window changed the skin.
    broadcast_receiver_set(skins_broadcast_receive);
    run(g.hooks.skin_load);
    run(g.hooks.command_handler_add);
    ::window_class_register_wide(window_procedure, FRAMEWORK_WINDOW_CLASS, {}, CLASS_STYLE_DEFAULT);
    g.class_name = FRAMEWORK_WINDOW_CLASS;
    ::window_class_register(window_procedure, BALLOON_HELP_CLASS, {}, CLASS_STYLE_POPUP);
    ::window_class_register(window_procedure, MENU_CLASS, {}, CLASS_STYLE_POPUP);
    uint32_t display = os::display_capabilities_get();
    // Translates the display's flags into the framework's own bits, so callers do not depend on
    // the os values: shape and opacity alone give 0x1 | 0x8 = 0x9.
    g.capabilities = ((display & os::DISPLAY_SHAPE) ? uint32_t(CAPABILITY_SHAPE) : 0u)
        | ((display & os::DISPLAY_MONITORS) ? uint32_t(CAPABILITY_MONITORS) : 0u)
        | ((display & os::DISPLAY_SYNTHETIC_INPUT) ? uint32_t(CAPABILITY_SYNTHETIC) : 0u)
        | ((display & os::DISPLAY_OPACITY) ? uint32_t(CAPABILITY_OPACITY) : 0u);
    cursors_load();
    stock_objects_create();
    stock_images_load(); // the message windows' icons, their answers' pictures, the balloon's image
    run(g.hooks.key_tables_fill);
    key_messages_register();
    message_table_fill();
    window_timer_table_fill();
    message_table_wheel_add();
    paint_buffer_main_window_hook_install(main_window_handle);
    // The hook goes in only with both key message numbers at hand, so key_messages_register has to
    // run earlier. The flag tells shutdown whether there is a hook to take out.
    if (g.hooks.keyboard_hook && key_up_message_get() && key_down_message_get()) {
        os::keyboard_hook_set(g.hooks.keyboard_hook);
        g.keyboard_hook_installed = true;
    }
    // One reading serves both ticks, so idle time counts from start-up and not from 0.
    uint32_t now = os::tick_count_get();
    g_last_input_tick = now;
    g_last_key_tick = now;
}

void framework_gui_shutdown()
{
    GuiState& g = gui();
    if (!g.started)
        return;
    // Raised before anything is taken down, so code asking framework_shutting_down_get sees it
    // during each step. It stays true afterwards; only another framework_gui_init clears it.
    g.shutting_down = true;
    if (g.keyboard_hook_installed) {
        os::keyboard_hook_set(nullptr);
        g.keyboard_hook_installed = false;
    }
    run(g.hooks.balloon_help_destroy);
    // The paint buffer, screen canvas, brushes and pen are released before the window system is
    // stopped further down.
    paint_buffer_free();
    screen_canvas_get().release();
    stock_objects_delete();
    run(g.hooks.crash_filter_remove);
    if (os::window_system_is_running())
        os::cursor_set(g.cursors[CURSOR_ARROW]);
    g.current_cursor = g.cursors[CURSOR_ARROW];
    if (g.window_system_ours) {
        os::window_system_stop();
        g.window_system_ours = false;
    }
    g.started = false;
}

bool framework_gui_is_started()
{
    return gui().started;
}
bool framework_shutting_down_get()
{
    return gui().shutting_down;
}

void framework_unattended_set(bool on)
{
    g_unattended.store(on);
}

bool framework_unattended_get()
{
    return g_unattended.load();
}

std::string text_line_breaks_joined(std::string_view text)
{
    // A run of breaks only sets a flag, and the blank is written when the next ordinary character
    // arrives. With a break before "ab", two between "ab" and "cd" and one at the end, the result
    // is "ab cd": the leading break finds the line empty, and the last one is never followed by a
    // character. UTF-8 text stays whole, as no byte of a multi-byte character equals CR or LF.
    std::string line;
    bool blank_pending = false;
    for (const char c : text) {
        if (c == '\r' || c == '\n') {
            blank_pending = !line.empty();
            continue;
        }
        if (blank_pending)
            line += ' ';
        blank_pending = false;
        line += c;
    }
    return line;
}

void framework_unattended_report(const WindowBase& window, const std::string& text)
{
    // The wide title is preferred; a window with only a narrow one has it converted from
    // Windows-1252 first.
    String title = window.title_wide_get();
    if (title.is_empty() && !window.title_get().is_empty())
        (void)multibyte_to_wide(
            window.title_get().data(), window.title_get().length(), title, CODE_PAGE_WINDOWS_1252);
    // One line per message, so that a log read line by line keeps each message whole, and whatever values
    // it holds shown as text: a control character in a file name is an escape here, never the terminal's.
    const std::string line = os::text_line_shown(os::utf16_to_utf8(
                                 std::u16string_view(title.data_wide(), size_t(title.length_wide()))))
        + ": " + os::text_line_shown(text, os::LineBreaks::Joined) + "\n";
    (void)!std::fwrite(line.data(), 1, line.size(), stderr);
    std::fflush(stderr);
}

int32_t framework_gui_exit(int32_t main_result)
{
    GuiState& g = gui();
    // The order matters: the steps that close windows run before framework_gui_shutdown can stop
    // the window system, and the new program starts last, after the queued files were dealt with.
    // balloon_help_destroy is called again inside shutdown when the framework was started, so that
    // step must cope with a second call.
    run(g.hooks.framework_worker_stop);
    run(g.hooks.balloon_help_destroy);
    run(g.hooks.popup_menu_close);
    exit_files_delete();
    framework_gui_shutdown();
    program_at_exit_run();
    return main_result;
}

void program_at_exit_set(const String& file_wide, const String& parameters_wide, const String& verb_wide,
    const String& folder_wide)
{
    ExitLaunch& launch = exit_launch();
    launch.file = file_wide;
    launch.parameters = parameters_wide;
    launch.verb = verb_wide;
    launch.folder = folder_wide;
}

bool program_at_exit_run()
{
    ExitLaunch& launch = exit_launch();
    if (launch.file.is_empty())
        return false;
    // The file is one argument, quoted, and the parameters follow; no shell ever reads the line.
    String command_line;
    // The quotes keep a path with blanks as one argument: file /opt/my app/run with parameters -x
    // gives "/opt/my app/run" -x.
    command_line.append_wide_char(u'"');
    command_line.append_wide(launch.file.data_wide(), launch.file.length_wide());
    command_line.append_wide_char(u'"');
    if (!launch.parameters.is_empty()) {
        command_line.append_wide_char(u' ');
        command_line.append_wide(launch.parameters.data_wide(), launch.parameters.length_wide());
    }
    uint32_t result = process_run_wide(command_line, 0, launch.folder, nullptr);
    // Clearing the file is what forgets the launch, whether or not it started, so a second call
    // returns false and starts nothing.
    launch.file.clear();
    return result != PROCESS_NOT_STARTED;
}

void exit_file_add(const String& path)
{
    exit_files(false).push_back(path);
}

void exit_file_add_wide(const String& path_wide)
{
    exit_files(true).push_back(path_wide);
}

void exit_files_delete()
{
    // Deletion at the next restart does not exist here; a file still in use on Linux is deleted anyway.
    for (const String& path : exit_files(false))
        (void)file_delete(path, 0);
    for (const String& path : exit_files(true))
        (void)file_delete_wide(path, 0);
    // Emptied whatever the deletions returned, so a file that could not be deleted is not tried
    // again.
    exit_files(false).clear();
    exit_files(true).clear();
}

uint32_t framework_capabilities_get()
{
    return gui().capabilities;
}

os::CursorHandle framework_cursor_get(int32_t slot)
{
    GuiState& g = gui();
    // Checked on both sides because the slot indexes an array of 14 entries: -1 and 14 both give
    // the arrow.
    if (slot < 0 || slot >= CURSOR_SLOT_COUNT)
        return g.cursors[CURSOR_ARROW];
    return g.cursors[slot];
}

os::CursorHandle framework_cursor_current_get()
{
    return gui().current_cursor;
}
os::BrushHandle framework_brush_black_get()
{
    return gui().black_brush;
}
os::BrushHandle framework_brush_grey_get()
{
    return gui().grey_brush;
}
os::BrushHandle framework_brush_white_get()
{
    return gui().white_brush;
}
os::PenHandle framework_pen_black_get()
{
    return gui().black_pen;
}
String framework_window_class_name_get()
{
    return gui().class_name;
}

uint32_t start_tick_get()
{
    return g_start_tick;
}
void start_tick_set(uint32_t tick)
{
    g_start_tick = tick;
}
int32_t show_mode_get()
{
    return g_show_mode;
}
void show_mode_set(int32_t mode)
{
    g_show_mode = mode;
}
uint32_t last_input_tick_get()
{
    return g_last_input_tick;
}
uint32_t last_key_tick_get()
{
    return g_last_key_tick;
}
uint32_t last_mouse_tick_get()
{
    return g_last_mouse_tick;
}
void last_input_tick_set(uint32_t tick)
{
    g_last_input_tick = tick;
}

void last_key_tick_set(uint32_t tick)
{
    g_last_key_tick = tick;
    g_last_input_tick = tick;
}

void last_mouse_tick_set(uint32_t tick)
{
    g_last_mouse_tick = tick;
    g_last_input_tick = tick;
}

WindowBase* main_framework_window_get()
{
    // Checked at each read, so a window destroyed without a call to the setter gives null and not
    // a stale pointer. focus_window_get works the same way.
    return WindowBase::is_valid(g_main_window) ? g_main_window : nullptr;
}
void main_framework_window_set(WindowBase* window)
{
    g_main_window = window;
}
WindowBase* focus_window_get()
{
    return WindowBase::is_valid(g_focus_window) ? g_focus_window : nullptr;
}
void focus_window_set(WindowBase* window)
{
    g_focus_window = window;
}
