// Painting, the caret and the pointer of real windows on the X server: a repaint request paints once
// straight into the window's pixels, WM_PRINT paints into a memory canvas, the caret goes
// and comes back with the focus, and real button presses and wheel turns are classified and routed.

#include "framework/drawing/canvas.h"
#include "framework/drawing/shapes.h"
#include "framework/os/drawing/gdi.h"
#include "framework/window/framework_gui.h"
#include "framework/window/window_base.h"
#include "tests/window/x11_window_fixture.h"
#include "window_test_helpers.h"

#include <functional>
#include <gtest/gtest.h>
#include <string>
#include <vector>

namespace x11_window_paint_test {

namespace {

    // Each window here paints a fixed picture, a green square on red, and writes the input it is
    // told of into a list that a test compares with the exact sequence it expects. Painting and
    // focus are checked straight after the calls that cause them. Real input arrives through the
    // message queue, so those tests first run await, which dispatches messages until the events
    // have come or a timer gives up.
    constexpr uint32_t RED = 0x0000FF; // 0x00BBGGRR
    constexpr uint32_t GREEN = 0x00FF00;
    constexpr uintptr_t TIMER_GIVE_UP = 4242;

    class X11PaintWindow : public WindowBase {
    public:
        // Paints the whole client area whatever part is asked for. Rect includes its right and
        // bottom edges, hence the minus one: a 200 by 100 client is filled from 0, 0 to 199, 99,
        // and the green square covers pixels 10 to 19 each way.
        void paint(Canvas& canvas, const Rect&) override
        {
            ++paints;
            const Size size = client_size_get();
            rect_fill(canvas, Rect { 0, 0, size.width - 1, size.height - 1 }, Color(RED));
            rect_fill(canvas, Rect { 10, 10, 19, 19 }, Color(GREEN));
        }
        void left_up(int32_t, int32_t, uint32_t flags) override
        {
            events.push_back("up " + std::to_string(flags));
        }
        void left_click(int32_t, int32_t, uint32_t) override { events.push_back("click"); }
        void left_double_click(int32_t, int32_t, uint32_t) override { events.push_back("double"); }
        // Accepting the offer settles the turn, so no "wheel" entry is expected to follow it.
        bool wheel_offer_vertical(int32_t notches, os::Point, uint32_t) override
        {
            events.push_back("offered " + std::to_string(notches));
            return true;
        }
        void wheel_vertical(int32_t notches, os::Point, uint32_t) override
        {
            events.push_back("wheel " + std::to_string(notches));
        }
        void timer(uint32_t id) override { gave_up = gave_up || id == TIMER_GIVE_UP; }

        int paints = 0;
        bool gave_up = false;
        std::vector<std::string> events;
    };

    class X11WindowPaintTest : public X11FrameworkTest {
    protected:
        static bool open(X11PaintWindow& window, os::Rect place, WindowBase* parent)
        {
            return window_open_at(window, place, parent);
        }

        // Dispatches messages until the condition holds or the window's give-up timer (5 s) fires.
        static bool await(X11PaintWindow& window, const std::function<bool()>& done)
        {
            window.gave_up = false;
            // message_get blocks on an empty queue, so without this timer a condition that never
            // comes true could hang the test.
            os::timer_set(window.handle_get(), TIMER_GIVE_UP, 5000);
            os::Message message;
            while (!done() && !window.gave_up) {
                if (os::message_get(message) <= 0)
                    break;
                os::message_translate(message);
                os::message_dispatch(message);
            }
            os::timer_kill(window.handle_get(), TIMER_GIVE_UP);
            return done();
        }
    };

    TEST_F(X11WindowPaintTest, ARepaintRequestPaintsOnceAndPrintFillsAMemoryCanvas)
    {
        X11PaintWindow window;
        ASSERT_TRUE(open(window, { 40, 40, 240, 140 }, nullptr));
        // The paint from opening is flushed first, so the count covers just the two requests
        // below, which must merge into one paint.
        window.update_now();
        window.paints = 0;
        window.invalidate();
        window.invalidate();
        window.update_now();
        EXPECT_EQ(window.paints, 1);
        // The point 100, 50 lies outside the green square and 15, 15 inside it. Red reads 0xFF0000
        // here but 0x0000FF through pixel_get below; green is the same in both orders.
        EXPECT_EQ(surface_pixel(window.handle_get(), 100, 50), 0xFF0000u); // the surface holds 0x00RRGGBB
        EXPECT_EQ(surface_pixel(window.handle_get(), 15, 15), 0x00FF00u);

        MemoryCanvas memory;
        ASSERT_TRUE(memory.create_for(screen_canvas_get(), Size { 200, 100 }));
        os::message_send(
            window.handle_get(), os::WM_PRINT, os::WParam(os::handle_value(memory.hdc_get())), 0x4);
        EXPECT_EQ(uint32_t(os::pixel_get(memory.hdc_get(), 150, 80)), RED);
        EXPECT_EQ(uint32_t(os::pixel_get(memory.hdc_get(), 12, 12)), GREEN);
        window.close(CLOSE_FORCED | CLOSE_NO_FADE);
    }

    TEST_F(X11WindowPaintTest, TheCaretFollowsTheFocusAway)
    {
        X11PaintWindow window, other;
        ASSERT_TRUE(open(window, { 40, 40, 240, 140 }, nullptr));
        ASSERT_TRUE(open(other, { 300, 40, 400, 140 }, nullptr));
        os::window_focus_set(window.handle_get());
        ASSERT_TRUE(window.caret_create_at(Rect { 20, 30, 21, 45 }));
        EXPECT_TRUE(os::caret_is_visible());
        os::window_focus_set(other.handle_get());
        EXPECT_FALSE(os::caret_is_visible());
        // Refused without the focus, and the refusal leaves the earlier caret's place alone: it
        // returns at 20, 30 below.
        EXPECT_FALSE(window.caret_create(2, 10));
        os::window_focus_set(window.handle_get());
        EXPECT_TRUE(os::caret_is_visible());
        EXPECT_EQ(os::caret_position_get(), (os::Point { 20, 30 }));
        window.caret_destroy();
        other.close(CLOSE_FORCED | CLOSE_NO_FADE);
        window.close(CLOSE_FORCED | CLOSE_NO_FADE);
    }

    TEST_F(X11WindowPaintTest, RealPressesBecomeAClickAndADoubleClick)
    {
        X11PaintWindow window;
        ASSERT_TRUE(open(window, { 60, 60, 260, 160 }, nullptr));
        os::window_active_set(window.handle_get());
        // The window's own clock keeps the classification from depending on how busy the machine is.
        os::VirtualClock clock(10000);
        window.click_clock_set(&clock);
        ASSERT_TRUE(os::input_mouse_move_send(
            os::window_client_to_screen(window.handle_get(), os::Point { 50, 50 })));
        for (int i = 0; i < 2; ++i) {
            const size_t before = window.events.size();
            ASSERT_TRUE(os::input_mouse_button_send(0, false));
            ASSERT_TRUE(os::input_mouse_button_send(0, true));
            // Each press and release yields two entries, the release and its classification, so
            // the list must grow from 0 to 2, then from 2 to 4.
            ASSERT_TRUE(await(window, [&] { return window.events.size() >= before + 2; }));
            // The test moves the clock here and nowhere else, so the second press comes at 10100
            // against 10000 for the first, close enough to make a double click.
            clock.advance(100);
        }
        EXPECT_EQ(window.events, (std::vector<std::string> { "up 96", "click", "up 224", "double" }));
        window.close(CLOSE_FORCED | CLOSE_NO_FADE);
    }

    TEST_F(X11WindowPaintTest, AWheelTurnOverAChildIsOfferedToIt)
    {
        X11PaintWindow top, child;
        ASSERT_TRUE(open(top, { 60, 60, 360, 260 }, nullptr));
        ASSERT_TRUE(open(child, { 20, 20, 120, 120 }, &top));
        // The parent is the active window while the pointer stands over the child, so the
        // pointer's place must decide who gets the turn.
        os::window_active_set(top.handle_get());
        ASSERT_TRUE(
            os::input_mouse_move_send(os::window_client_to_screen(child.handle_get(), os::Point { 30, 30 })));
        ASSERT_TRUE(os::input_wheel_send(-1, false));
        // Stops on an entry from either window, so a turn that went to the parent fails in the
        // checks below without waiting for the timeout.
        ASSERT_TRUE(await(top, [&] { return !child.events.empty() || !top.events.empty(); }));
        // Sent as -1 and reported as 1: the sign turns over on the way.
        EXPECT_EQ(child.events, (std::vector<std::string> { "offered 1" }));
        EXPECT_TRUE(top.events.empty());
        child.close(CLOSE_FORCED | CLOSE_NO_FADE);
        top.close(CLOSE_FORCED | CLOSE_NO_FADE);
    }

} // namespace

} // namespace x11_window_paint_test
