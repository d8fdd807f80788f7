/*
 * Starts and stops a headless window system around each test and turns what a window is told into
 * lines of text that the test compares. Input or messages are queued by the test, messages_pump()
 * dispatches them, the window's procedure calls the virtual handlers, and these add to the log in
 * order of arrival. Since nothing runs on a real screen and time comes from a virtual clock, a
 * test has to pump after sending input and after advancing the clock before it looks at the log.
 */
#pragma once
// A headless window system with the framework started, and a window that records what it hears.

#include "framework/window/framework_gui.h"
#include "framework/window/window_base.h"
#include "framework/window/window_layer.h"

#include <gtest/gtest.h>
#include <string>
#include <vector>

// Handlers that go through note() report their event as handled; message_other() and shown()
// return false so that normal processing goes on. Tests steer the remaining answers through
// own_frame, closes and refuse.
class RecordingWindow : public WindowBase {
public:
    std::vector<std::string> log;

    // Opens a visible popup of 200 x 100 pixels at 50, 50, numbers the tests rely on. The handlers
    // can be called while create() still runs, so a test that wants a clean log clears it
    // afterwards.
    bool open(os::WindowHandle parent = {})
    {
        WindowCreateOptions options;
        options.title_wide = u"Recording";
        options.style = os::WS_POPUP | os::WS_VISIBLE;
        options.position = { 50, 50 };
        options.size = { 200, 100 };
        options.parent = parent;
        return create(options);
    }

    bool message_other(uint32_t message, os::WParam, os::LParam) override
    {
        // Logged but not claimed: returning false lets the default procedure answer, without which
        // messages such as WM_CLOSE would lose their normal effect.
        log.push_back("other " + std::to_string(message));
        return false;
    }
    bool command(int32_t id, os::LParam) override { return note("command " + std::to_string(id)); }
    bool app_command(int32_t command, uint32_t flags) override
    {
        return note("app " + std::to_string(command) + " " + std::to_string(flags));
    }
    void activated(bool on) override { note(on ? "activated" : "deactivated"); }
    void transients_close() override { note("transients close"); }
    void mouse_enter() override { note("mouse enter"); }
    void mouse_move(int32_t x, int32_t y, uint32_t flags) override
    {
        note("mouse move " + std::to_string(x) + "," + std::to_string(y) + " " + std::to_string(flags));
    }
    void mouse_button(MouseButton button, bool down, os::Point p, uint32_t flags) override
    {
        note("button " + std::to_string(int(button)) + (down ? " down " : " up ") + std::to_string(p.x) + ","
            + std::to_string(p.y) + " " + std::to_string(flags));
    }
    void wheel_vertical(int32_t notches, os::Point, uint32_t) override
    {
        note("wheel " + std::to_string(notches));
    }
    void wheel_horizontal(int32_t notches, os::Point, uint32_t) override
    {
        note("hwheel " + std::to_string(notches));
    }
    bool key_down(uint32_t key, os::LParam) override { return note("key down " + std::to_string(key)); }
    bool key_up(uint32_t key, os::LParam) override { return note("key up " + std::to_string(key)); }
    bool character(char32_t c, uint32_t) override { return note("char " + std::to_string(uint32_t(c))); }
    // Every close that reaches the window's question, with the flags it was asked with.
    bool close_query(uint32_t flags) override
    {
        // The CLOSE_QUERY bit is masked out, so the number in the log is made of the remaining
        // flags of the call.
        note("close " + std::to_string(flags & ~uint32_t(CLOSE_QUERY)));
        return closes;
    }
    bool shown(bool on, int32_t cause) override
    {
        note(std::string(on ? "shown " : "hidden ") + std::to_string(cause));
        return false;
    }
    bool suspend_refuse() override
    {
        note("suspend query");
        return refuse;
    }
    bool end_session_refuse() override
    {
        note("end session query");
        return refuse;
    }
    void end_session() override { note("end session"); }
    void power_event(os::WParam event) override { note("power " + std::to_string(event)); }
    bool device_changed(os::WParam, os::LParam) override
    {
        note("device");
        // The sense is turned round compared with the two queries above: refuse makes this handler
        // answer false.
        return !refuse;
    }
    void settings_changed() override { note("settings changed"); }
    void tray_left_up(os::WParam id) override { note("tray left up " + std::to_string(id)); }
    void tray_right_down(os::WParam id) override { note("tray right down " + std::to_string(id)); }
    void broadcast(os::WParam code, os::LParam argument) override
    {
        note("broadcast " + std::to_string(code) + " " + std::to_string(argument));
    }
    void window_menu_show(os::Point, bool keyboard) override { note(keyboard ? "menu keyboard" : "menu"); }
    void timer(uint32_t id) override { note("timer " + std::to_string(id)); }
    void destroyed() override { note("destroyed"); }
    void caret_restore() override { note("caret restore"); }
    void caret_suspend() override { note("caret suspend"); }
    void print(os::DeviceContextHandle dc) override { note("print " + std::to_string(os::handle_value(dc))); }
    bool moving(os::Rect& rect) override
    {
        note("moving");
        // Changes the rectangle as well as returning true, so a test can see whether the new left
        // edge gets back to the sender.
        rect.left = 0;
        return true;
    }
    bool notify(const NotifyHeader& header, os::LResult& result) override
    {
        note("notify " + std::to_string(header.code));
        // The reply goes out through the reference, and true says that it counts, so a test can
        // look for 55 as the answer to the notification.
        result = 55;
        return true;
    }
    bool has_own_frame() const override { return own_frame; }
    // Thickness for left, top, right and bottom, with the 20 at the top standing in for a caption.
    // It is the same whether own_frame is set or not.
    os::Rect frame_thickness_get() const override { return { 4, 20, 4, 4 }; }
    bool own_frame = false;

    bool closes = true;
    bool refuse = false;

private:
    // Returns true in all cases, so a handler can log its event and report it as handled in one
    // statement.
    bool note(std::string text)
    {
        log.push_back(std::move(text));
        return true;
    }
};

// Dispatches every message waiting in the queue (key messages also make their characters).
inline void messages_pump()
{
    os::Message message;
    // Peeking returns false on an empty queue instead of waiting, which ends the loop. Characters
    // made by the translation are queued too and are picked up by the same loop.
    while (os::message_peek(message, {}, 0, 0, os::PM_REMOVE)) {
        os::message_translate(message);
        os::message_dispatch(message);
    }
}

class FrameworkTest : public ::testing::Test {
protected:
    void SetUp() override
    {
        // If the start fails, ASSERT leaves SetUp() before the framework is initialised, and the
        // test body is skipped. TearDown() undoes the two steps in reverse order, the framework
        // before the window system it runs on.
        ASSERT_TRUE(os::window_system_start(os::BackendKind::Headless));
        framework_gui_init();
    }
    void TearDown() override
    {
        framework_gui_shutdown();
        os::window_system_stop();
    }
    // Usable between SetUp() and TearDown(), while the window system that owns the clock is
    // running.
    os::VirtualClock& clock() { return *os::window_system_virtual_clock_get(); }
};

// The same with the window layer's start-up steps installed: key tables, hotkeys, the keyboard hook,
// the interface command handler and the worker's stop.
class WindowLayerTest : public FrameworkTest {
protected:
    void SetUp() override
    {
        FrameworkGuiHooks hooks;
        // The hooks have to be in place before the base SetUp(), because that call runs
        // framework_gui_init(), whose steps they extend.
        window_layer_hooks_fill(hooks);
        framework_gui_hooks_set(hooks);
        FrameworkTest::SetUp();
    }
};
