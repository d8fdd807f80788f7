// Start-up and shutdown of the interface: one start-up per process, shutdown taking back what start-up
// did in reverse, the cursor table, the tables and registered messages, and the files deleted at exit.

#include "framework/desktop/window_services.h"
#include "framework/drawing/canvas.h"
#include "framework/drawing/interface_colors.h"
#include "framework/skins/skin_colors.h"
#include "framework/skins/skin_files.h"
#include "framework/window/framework_gui.h"
#include "framework/window/message_table.h"
#include "framework/window/registered_messages.h"
#include "framework/window/window_class.h"
#include "framework/window/window_timers.h"
#include "tests/persistence/persistence_test_home.h"

#include <cstdlib>
#include <fcntl.h>
#include <gtest/gtest.h>
#include <string>
#include <unistd.h>
#include <vector>

namespace framework_gui_test {

namespace {

    // The hooks append their names here as start-up and shutdown call them, so a test can compare
    // both which steps ran and their order. The interface and the window system are state of the
    // whole process: each test that starts them has to shut them down again, or the next one would
    // not begin from a stopped state.
    std::vector<std::string> g_steps;

    // Does nothing; it is there so that start-up has a keyboard hook to install.
    bool keyboard_hook(const os::Message&)
    {
        return false;
    }

    // Replaces the framework's steps with ones that only note that they ran. The keyboard hook
    // leaves no entry, so it is missing from the lists the tests expect.
    FrameworkGuiHooks recording_hooks()
    {
        FrameworkGuiHooks hooks;
        hooks.crash_filter_install = [] { g_steps.push_back("crash filter on"); };
        hooks.crash_filter_remove = [] { g_steps.push_back("crash filter off"); };
        hooks.settings_startup = [] { g_steps.push_back("settings"); };
        hooks.skin_load = [] { g_steps.push_back("skin"); };
        hooks.command_handler_add = [] { g_steps.push_back("command handler"); };
        hooks.key_tables_fill = [] { g_steps.push_back("key tables"); };
        hooks.balloon_help_destroy = [] { g_steps.push_back("balloon help off"); };
        hooks.keyboard_hook = keyboard_hook;
        return hooks;
    }

} // namespace

TEST(FrameworkGui, StartUpRunsOnceAndShutdownUndoesItInReverse)
{
    // This test lets the framework start the window system itself, so no X display may be offered
    // to it from the environment.
    unsetenv("DISPLAY");
    g_steps.clear();
    framework_gui_hooks_set(recording_hooks());
    framework_gui_shutdown(); // without a start-up: nothing
    EXPECT_TRUE(g_steps.empty());
    EXPECT_FALSE(os::window_system_is_running());

    framework_gui_init();
    ASSERT_TRUE(framework_gui_is_started());
    EXPECT_TRUE(os::window_system_is_running());
    // The order is part of the check: the crash filter comes first, and the settings are read
    // before the skin is loaded.
    std::vector<std::string> started
        = { "crash filter on", "settings", "skin", "command handler", "key tables" };
    EXPECT_EQ(g_steps, started);
    // Kept to compare after the second start-up, which must neither run a step again nor replace
    // the cursors.
    os::CursorHandle arrow = framework_cursor_get(CURSOR_ARROW);

    framework_gui_init();
    EXPECT_EQ(g_steps, started);
    EXPECT_EQ(framework_cursor_get(CURSOR_ARROW), arrow);

    g_steps.clear();
    framework_gui_shutdown();
    // Of the recorded start-up steps only the crash filter has one that undoes it. It went on
    // first and so comes off last, after the balloon help.
    EXPECT_EQ(g_steps, (std::vector<std::string> { "balloon help off", "crash filter off" }));
    EXPECT_FALSE(framework_gui_is_started());
    // Start-up made the window system, so shutdown stopped it.
    EXPECT_FALSE(os::window_system_is_running());
    // The tables and the registered numbers stay for the rest of the process.
    EXPECT_NE(message_handler_find(os::WM_TIMER), nullptr);
    EXPECT_NE(end_idle_message_get(), 0u);
}

TEST(FrameworkGui, AWindowSystemStartedByTheCallerIsLeftRunning)
{
    // Started before the framework, so start-up finds a window system already running and shutdown
    // has to leave it to its owner.
    ASSERT_TRUE(os::window_system_start(os::BackendKind::Headless));
    framework_gui_init();
    EXPECT_TRUE(window_class_is_registered(FRAMEWORK_WINDOW_CLASS));
    EXPECT_TRUE(window_class_is_registered(BALLOON_HELP_CLASS));
    EXPECT_TRUE(window_class_is_registered(MENU_CLASS));
    EXPECT_TRUE(framework_window_class_name_get().equals(String("Corvane Window/W")));
    EXPECT_FALSE(os::is_null(screen_canvas_get().hdc_get()));
    framework_gui_shutdown();
    // The screen canvas has a device context only between start-up and shutdown, even though the
    // window system itself is still running.
    EXPECT_TRUE(os::is_null(screen_canvas_get().hdc_get()));
    EXPECT_TRUE(os::window_system_is_running());
    // The test started the window system, so stopping it falls to the test.
    os::window_system_stop();
}

TEST(FrameworkGui, EveryCursorSlotIsFilledAndShutdownShowsTheArrow)
{
    ASSERT_TRUE(os::window_system_start(os::BackendKind::Headless));
    framework_gui_init();
    for (int32_t slot = 0; slot < CURSOR_SLOT_COUNT; ++slot) {
        SCOPED_TRACE(slot);
        EXPECT_FALSE(os::is_null(framework_cursor_get(slot)));
    }
    // A slot number with no cursor of its own gives the arrow instead of a null handle.
    EXPECT_EQ(framework_cursor_get(99), framework_cursor_get(CURSOR_ARROW));
    EXPECT_EQ(framework_cursor_current_get(), framework_cursor_get(CURSOR_ARROW));
    // The arrow was already the current cursor, so another one is shown first; otherwise the check
    // after shutdown would pass without shutdown doing anything.
    os::cursor_set(framework_cursor_get(CURSOR_WAIT));
    framework_gui_shutdown();
    // The cursor table is read after shutdown here, so its handles have to outlast it.
    EXPECT_EQ(os::cursor_get(), framework_cursor_get(CURSOR_ARROW));
    os::window_system_stop();
}

TEST(FrameworkGui, StartUpFillsTheTablesAndRegistersTheFrameworkMessages)
{
    ASSERT_TRUE(os::window_system_start(os::BackendKind::Headless));
    framework_gui_hooks_set(recording_hooks());
    framework_gui_init();
    // Message numbers registered by name start at 0xC000, above the fixed system and private ones;
    // a smaller value, 0 included, would mean the registration failed.
    for (uint32_t message : { end_idle_message_get(), tray_message_get(), settings_broadcast_message_get(),
             key_up_message_get(), key_down_message_get() })
        EXPECT_GE(message, 0xC000u);
    // Registering the same name again gives the same number, which is how separate programs agree
    // on a message.
    EXPECT_EQ(os::message_register(END_IDLE_MESSAGE_NAME), end_idle_message_get());
    // Both key messages were registered, so the keyboard hook was installed; the wheel messages are
    // mapped, the registered wheel message once.
    for (uint32_t message : { uint32_t(os::WM_MOUSEWHEEL), uint32_t(os::WM_MOUSEHWHEEL), tray_message_get(),
             settings_broadcast_message_get(), key_up_message_get(), key_down_message_get(),
             os::message_register("MSWHEEL_ROLLMSG"), os::message_register("TaskbarCreated") })
        EXPECT_NE(message_handler_find(message), nullptr) << message;
    // The registered wheel message shares the handler of WM_MOUSEWHEEL, so both kinds of wheel
    // input take one path.
    EXPECT_EQ(message_handler_find(os::message_register("MSWHEEL_ROLLMSG")),
        message_handler_find(os::WM_MOUSEWHEEL));
    for (uint32_t id : { TIMER_HOVER, TIMER_FADE, TIMER_MEMORY_CANVAS, TIMER_TICK_LISTENERS })
        EXPECT_NE(window_timer_handler_find(id), nullptr) << id;
    EXPECT_FALSE(os::is_null(framework_brush_grey_get()));
    EXPECT_FALSE(os::is_null(framework_pen_black_get()));
    // No key has been pressed, so the tick must have been set by start-up.
    EXPECT_NE(last_key_tick_get(), 0u);
    // The headless display has no shapes; it has monitors and synthetic input.
    EXPECT_EQ(framework_capabilities_get() & CAPABILITY_SHAPE, 0u);
    // Each capability is masked out and tested alone, so other bits may be set without failing the
    // test.
    EXPECT_NE(framework_capabilities_get() & CAPABILITY_MONITORS, 0u);
    framework_gui_shutdown();
    os::window_system_stop();
}

TEST(FrameworkGui, FilesQueuedForExitAreDeleted)
{
    std::string folder = std::string(getenv("HOME") ? getenv("HOME") : "/tmp");
    std::string narrow = folder + "/exit-narrow.tmp";
    std::string wide = folder + "/exit-wide.tmp";
    // The files are really created first; without that, the checks for their absence below would
    // pass even if nothing had been deleted.
    for (const std::string& path : { narrow, wide })
        ::close(::open(path.c_str(), O_CREAT | O_WRONLY, 0600));
    exit_file_add(String(narrow.c_str()));
    String wide_path;
    // Widening byte by byte gives the right path only for ASCII, where a byte and its UTF-16 unit
    // have the same value.
    for (char c : wide)
        wide_path.append_wide_char(char16_t(c));
    exit_file_add_wide(wide_path);
    // Returns the exit code it was given instead of ending the process, so the deletions can be
    // checked afterwards.
    int32_t result = framework_gui_exit(42);
    EXPECT_EQ(result, 42);
    EXPECT_NE(access(narrow.c_str(), F_OK), 0);
    EXPECT_NE(access(wide.c_str(), F_OK), 0);
    // The exit work has been done by now, so asking for it again gives false.
    EXPECT_FALSE(program_at_exit_run());
}

// The framework's own steps in a fresh home: the skin layer starts (hot keys, the upgrade stamp, the
// default colours), and a skin change announced by another process makes this one reload the colours.
class FrameworkGuiStandard : public TempHome { };

TEST_F(FrameworkGuiStandard, TheFrameworkStepsInstallTheSkinLayer)
{
    const FrameworkGuiHooks hooks = framework_gui_hooks_standard();
    EXPECT_EQ(hooks.skin_load, &skin_startup_load);
    ASSERT_TRUE(os::window_system_start(os::BackendKind::Headless));
    framework_gui_hooks_set(hooks);
    framework_gui_init();
    // The same key is bound twice and told apart by its modifiers: 11121 with 0 and 11098 with 2.
    EXPECT_EQ(global_hotkey_find(FRAMEWORK_KEY_F11, 0), 11121);
    EXPECT_EQ(global_hotkey_find(FRAMEWORK_KEY_F11, 2), 11098);
    EXPECT_NE(home.read(user_relative("globals.ini")).find("Version=15.0"), std::string::npos);
    EXPECT_EQ(interface_color_get(0), Color(0xF0F0F0u));

    // The first colour is committed and the second only set. The broadcast must throw the second
    // away and bring back 0x030201, which shows that the colours are read again from what was
    // committed.
    colour_set(0, Color(0x030201u));
    colours_commit();
    colour_set(0, Color(0x0000FFu));
    broadcast_receive(SKIN_CHANGED_BROADCAST, 0);
    EXPECT_EQ(colour_rgb_get(0), 0x030201);
    broadcast_receive(0x46053174, 0);
    EXPECT_EQ(colour_rgb_get(0), 0x030201);

    framework_gui_shutdown();
    os::window_system_stop();
    // Hot keys belong to the process, so those the skin layer added are cleared before another
    // test can find them.
    global_hotkeys_clear();
}

} // namespace framework_gui_test
