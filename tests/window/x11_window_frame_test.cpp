// The frame on the X server: the pointer over a caption button and a click on it, typed through the
// server's test extension, end in the framework's operations.

#include "framework/drawing/interface_measures.h"
#include "framework/window/framework_gui.h"
#include "framework/window/window_base.h"
#include "tests/window/x11_window_fixture.h"

#include <chrono>
#include <functional>
#include <gtest/gtest.h>
#include <string>
#include <vector>

namespace x11_window_frame_test {

namespace {

    constexpr uint32_t FRAMED
        = OPEN_CAPTION | OPEN_SYSTEM_MENU | OPEN_MAXIMIZE_BOX | OPEN_MINIMIZE_BOX | OPEN_SIZABLE;
    constexpr uintptr_t TICKER = 4243;

    class X11FrameWindow : public WindowBase {
    public:
        std::vector<std::string> log;
        bool close_query(uint32_t) override
        {
            log.push_back("close query");
            return true;
        }
        void timer(uint32_t) override { }
    };

    // Runs the message loop until `done` holds or five seconds passed; a short timer keeps it turning.
    bool pump_until(WindowBase& window, const std::function<bool()>& done)
    {
        os::WindowHandle ticker = window.handle_get();
        os::timer_set(ticker, TICKER, 20);
        const auto deadline = std::chrono::steady_clock::now() + std::chrono::seconds(5);
        os::Message m;
        while (!done() && std::chrono::steady_clock::now() < deadline) {
            if (os::message_get(m) <= 0)
                break;
            os::message_translate(m);
            os::message_dispatch(m);
        }
        if (WindowBase::is_valid(&window) && window.has_handle())
            os::timer_kill(ticker, TICKER);
        return done();
    }

    class X11FrameTest : public X11FrameworkTest { };

} // namespace

TEST_F(X11FrameTest, HoverAndAClickOnTheCaptionButtonsReachTheFramework)
{
    X11FrameWindow window;
    window.title_set_wide(String(u"Frame"));
    ASSERT_TRUE(window.open(FRAMED | OPEN_ACTIVATE));
    os::WindowHandle handle = window.handle_get();
    ASSERT_TRUE(os::window_move(handle, { 200, 150, 600, 450 }));
    ASSERT_TRUE(pump_until(window, [&] { return os::window_active_get() == handle; }));
    const CaptionLayout layout = window.caption_layout_get();
    ASSERT_GT(layout.close.width(), 0);
    auto screen_center = [](const os::Rect& r) {
        return os::Point { 200 + (r.left + r.right) / 2, 150 + (r.top + r.bottom) / 2 };
    };

    // The pointer over the minimise button lights it.
    ASSERT_TRUE(os::input_mouse_move_send(screen_center(layout.minimize)));
    EXPECT_TRUE(pump_until(window, [&] { return window.hover_zone_get() == FRAME_ZONE_MINIMIZE; }));

    // A click on the close button asks the window and closes it.
    ASSERT_TRUE(os::input_mouse_move_send(screen_center(layout.close)));
    ASSERT_TRUE(pump_until(window, [&] { return window.hover_zone_get() == FRAME_ZONE_CLOSE; }));
    ASSERT_TRUE(os::input_mouse_button_send(0, false));
    ASSERT_TRUE(pump_until(window, [&] { return window.pressed_zone_get() == FRAME_ZONE_CLOSE; }));
    ASSERT_TRUE(os::input_mouse_button_send(0, true));
    EXPECT_TRUE(pump_until(window, [&] { return !window.has_handle(); }));
    EXPECT_EQ(window.log, (std::vector<std::string> { "close query" }));
}

} // namespace x11_window_frame_test
