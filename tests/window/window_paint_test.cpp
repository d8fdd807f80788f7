// Painting, layout, the caret and the pointer of a window on the headless window system: clicks and
// double clicks classified on an injected clock, drags started only once the pointer left the watched
// rectangle late enough, the wheel offered to child windows under the pointer, one paint per repaint
// request, WM_PRINT into a memory canvas, the caret across focus changes and one layout pass for
// requests that come together.

#include "framework/drawing/canvas.h"
#include "framework/drawing/interface_colors.h"
#include "framework/drawing/margins.h"
#include "framework/drawing/paint_buffer.h"
#include "framework/drawing/shapes.h"
#include "framework/os/drawing/gdi.h"
#include "framework/persistence/settings_store.h"
#include "framework/window/command_dispatch.h"
#include "framework/window/decoration.h"
#include "framework/window/message_table.h"
#include "framework/window/registered_messages.h"
#include "framework/window/window_timers.h"
#include "window_fixture.h"
#include "window_test_helpers.h"

#include <string>
#include <vector>

namespace window_paint_test {

namespace {

    // Colours here are in GDI order, with red in the low byte, and os::pixel_get returns them the
    // same way. surface_pixel reads 0x00RRGGBB instead, so a window filled with RED reads back as
    // 0xFF0000 there.
    constexpr uint32_t RED = 0x0000FF;
    constexpr uint32_t BLUE = 0xFF0000;

    // Upper case with no prefix and no leading zeros, so 0 becomes "0" and 224 becomes "E0". The
    // expected event strings depend on this form. Eight digits and the terminator fit well within
    // the 16 bytes.
    std::string hex(uint32_t value)
    {
        char text[16];
        snprintf(text, sizeof text, "%X", value);
        return text;
    }

    // Turns each pointer callback into one line of text, "what x,y flags" with the flags in hex,
    // so that a test can compare the kind, the order and the flags of all calls in a single vector
    // comparison.
    class PointerWindow : public RecordingWindow {
    public:
        void left_down(int32_t x, int32_t y, uint32_t flags) override { say("L down", x, y, flags); }
        void left_up(int32_t x, int32_t y, uint32_t flags) override { say("L up", x, y, flags); }
        void left_click(int32_t x, int32_t y, uint32_t flags) override { say("L click", x, y, flags); }
        void left_double_click(int32_t x, int32_t y, uint32_t flags) override
        {
            say("L double", x, y, flags);
        }
        void right_down(int32_t x, int32_t y, uint32_t flags) override { say("R down", x, y, flags); }
        void right_up(int32_t x, int32_t y, uint32_t flags) override { say("R up", x, y, flags); }
        void right_click(int32_t x, int32_t y, uint32_t flags) override { say("R click", x, y, flags); }
        void right_double_click(int32_t x, int32_t y, uint32_t flags) override
        {
            say("R double", x, y, flags);
        }
        // Notes the event only when it takes it. With route_takes left false the route leaves no
        // trace, and the click tests see just the button handlers in their lists.
        bool mouse_button_route(int32_t x, int32_t y, uint32_t flags) override
        {
            if (route_takes)
                say("routed", x, y, flags);
            return route_takes;
        }
        void mouse_button(MouseButton button, bool down, os::Point point, uint32_t flags) override
        {
            WindowBase::mouse_button(button, down, point, flags);
        }
        // Hands the move on to WindowBase, where the drag watch is evaluated; the drag test calls
        // this directly instead of sending messages.
        void mouse_move(int32_t x, int32_t y, uint32_t flags) override
        {
            WindowBase::mouse_move(x, y, flags);
        }
        // Adds " data" only if the pointer handed to drag_watch comes back unchanged as this
        // window. A left drag begun at 10,10 therefore reads "drag 10,10 0 data".
        void drag_begin(int32_t x, int32_t y, int32_t button, void* data) override
        {
            events.push_back("drag " + std::to_string(x) + "," + std::to_string(y) + " "
                + std::to_string(button) + (data == this ? " data" : ""));
        }

        std::vector<std::string> events;
        bool route_takes = false;

    private:
        void say(const char* what, int32_t x, int32_t y, uint32_t flags)
        {
            events.push_back(
                std::string(what) + " " + std::to_string(x) + "," + std::to_string(y) + " " + hex(flags));
        }
    };

    class WindowPaintTest : public FrameworkTest { };

    // ---- Clicks ----

    struct Step {
        MouseButton button;
        bool down;
        int32_t x, y;
        uint32_t after_ms; // the clock moves this far before the event
    };

    // One row of the click table: the steps are played in order into a fresh window, and events
    // must match the recorded lines exactly, including their number and order.
    struct ClickCase {
        const char* name;
        std::vector<Step> steps;
        std::vector<std::string> events;
    };

    TEST_F(WindowPaintTest, PressesAndReleasesAreClassifiedByTimeAndDistance)
    {
        // 96 dots per inch: points within 9 pixels are near.
        ASSERT_EQ(WindowBase::click_tolerance_get(), 9);
        constexpr auto L = MouseButton::Left;
        constexpr auto R = MouseButton::Right;
        // In these rows a release carries 0x20, plus 0x40 if it counts as a click and 0x80 if it
        // completes a double click; a press that may become a double click carries 0x400. Distance
        // is measured in a straight line: from 10,10 to 16,18 is 6 and 8 pixels, each below 9, yet
        // 10 together, so that release is no click.
        const std::vector<ClickCase> cases = {
            { "quick click", { { L, true, 10, 10, 0 }, { L, false, 10, 10, 100 } },
                { "L down 10,10 0", "L up 10,10 60", "L click 10,10 60" } },
            { "release 500 ms late is no click", { { L, true, 10, 10, 0 }, { L, false, 10, 10, 500 } },
                { "L down 10,10 0", "L up 10,10 20" } },
            { "release within 9 pixels clicks", { { L, true, 10, 10, 0 }, { L, false, 19, 10, 10 } },
                { "L down 10,10 0", "L up 19,10 60", "L click 19,10 60" } },
            { "release 10 pixels away is no click", { { L, true, 10, 10, 0 }, { L, false, 16, 18, 10 } },
                { "L down 10,10 0", "L up 16,18 20" } },
            { "double click",
                { { L, true, 10, 10, 0 }, { L, false, 10, 10, 50 }, { L, true, 12, 11, 100 },
                    { L, false, 12, 11, 50 } },
                { "L down 10,10 0", "L up 10,10 60", "L click 10,10 60", "L down 12,11 400", "L up 12,11 E0",
                    "L double 12,11 E0" } },
            { "second click after a second is a new click",
                { { L, true, 10, 10, 0 }, { L, false, 10, 10, 50 }, { L, true, 10, 10, 1000 },
                    { L, false, 10, 10, 60 } },
                { "L down 10,10 0", "L up 10,10 60", "L click 10,10 60", "L down 10,10 0", "L up 10,10 60",
                    "L click 10,10 60" } },
            { "second press in time but released a second after the first click",
                { { L, true, 10, 10, 0 }, { L, false, 10, 10, 50 }, { L, true, 10, 10, 900 },
                    { L, false, 10, 10, 100 } },
                { "L down 10,10 0", "L up 10,10 60", "L click 10,10 60", "L down 10,10 400", "L up 10,10 60",
                    "L click 10,10 60" } },
            { "second click elsewhere is a new click",
                { { L, true, 10, 10, 0 }, { L, false, 10, 10, 50 }, { L, true, 40, 10, 50 },
                    { L, false, 40, 10, 50 } },
                { "L down 10,10 0", "L up 10,10 60", "L click 10,10 60", "L down 40,10 0", "L up 40,10 60",
                    "L click 40,10 60" } },
            { "a third click starts again",
                { { L, true, 10, 10, 0 }, { L, false, 10, 10, 50 }, { L, true, 10, 10, 50 },
                    { L, false, 10, 10, 50 }, { L, true, 10, 10, 50 }, { L, false, 10, 10, 50 } },
                { "L down 10,10 0", "L up 10,10 60", "L click 10,10 60", "L down 10,10 400", "L up 10,10 E0",
                    "L double 10,10 E0", "L down 10,10 0", "L up 10,10 60", "L click 10,10 60" } },
            { "buttons keep their own clicks",
                { { L, true, 10, 10, 0 }, { L, false, 10, 10, 50 }, { R, true, 10, 10, 50 },
                    { R, false, 10, 10, 50 } },
                { "L down 10,10 0", "L up 10,10 60", "L click 10,10 60", "R down 10,10 0", "R up 10,10 60",
                    "R click 10,10 60" } },
        };
        for (const ClickCase& c : cases) {
            SCOPED_TRACE(c.name);
            // A new window and clock for each row, because a window remembers its previous click
            // and would otherwise take the first press of a row for the second half of a double
            // click.
            PointerWindow window;
            ASSERT_TRUE(window.open());
            os::VirtualClock clock(5000);
            window.click_clock_set(&clock);
            for (const Step& step : c.steps) {
                // The gap is applied before the event, so the steps add up. In the "double click"
                // row the events fall at 0, 50, 150 and 200 ms after the start.
                clock.advance(step.after_ms);
                // The incoming flags are 0, so whatever flags show up in the events were added by
                // the classification itself.
                window.mouse_button_process(step.button, step.down, 0, os::Point { step.x, step.y });
            }
            EXPECT_EQ(window.events, c.events);
        }
    }

    // The release reaches the route with 60, so time and distance are judged before the route is
    // asked. Once the route takes an event, no down, up or click handler runs for it, and the list
    // holds just the two routed lines.
    TEST_F(WindowPaintTest, TheRouteSeesEveryButtonEventFirstAndCanTakeIt)
    {
        PointerWindow window;
        ASSERT_TRUE(window.open());
        os::VirtualClock clock(5000);
        window.click_clock_set(&clock);
        window.route_takes = true;
        window.mouse_button_process(MouseButton::Left, true, 0, os::Point { 3, 4 });
        clock.advance(10);
        window.mouse_button_process(MouseButton::Left, false, 0, os::Point { 3, 4 });
        EXPECT_EQ(window.events, (std::vector<std::string> { "routed 3,4 0", "routed 3,4 60" }));
    }

    TEST_F(WindowPaintTest, ButtonMessagesReachTheClassification)
    {
        PointerWindow window;
        ASSERT_TRUE(window.open());
        // The position is packed with x in the low word and y in the high word: 0x00070005 is 5,7.
        // The window runs on its own clock here, and the two messages follow each other directly,
        // so they count as a click.
        os::message_send(window.handle_get(), os::WM_LBUTTONDOWN, os::MK_LBUTTON, 0x00070005);
        // The release carries no key state since the button is already up. The 8 recorded for the
        // press is what the message handler made of MK_LBUTTON, and it is gone from the release.
        os::message_send(window.handle_get(), os::WM_LBUTTONUP, 0, 0x00070005);
        EXPECT_EQ(
            window.events, (std::vector<std::string> { "L down 5,7 8", "L up 5,7 60", "L click 5,7 60" }));
    }

    // ---- Drags ----

    struct DragCase {
        const char* name;
        // Counted from the press, which happens at the same clock reading as the start of the
        // watch. The table puts the limit between 150 ms, too early, and 200 ms, late enough.
        uint32_t after_ms;
        int32_t x, y;
        // The buttons reported as held during the move. The watch follows the left button, so a
        // move without INPUT_LEFT_BUTTON means that the button was released unnoticed.
        uint32_t flags;
        bool starts;
    };

    TEST_F(WindowPaintTest, ADragStartsOnlyOutsideTheRectangleAndLateEnough)
    {
        const std::vector<DragCase> cases = {
            { "outside after 200 ms", 200, 40, 40, INPUT_LEFT_BUTTON, true },
            { "a quick flick", 150, 40, 40, INPUT_LEFT_BUTTON, false },
            { "inside late", 400, 12, 12, INPUT_LEFT_BUTTON, false },
            { "button already up", 400, 40, 40, 0, false },
            { "another button", 400, 40, 40, INPUT_RIGHT_BUTTON, false },
        };
        for (const DragCase& c : cases) {
            SCOPED_TRACE(c.name);
            PointerWindow window;
            ASSERT_TRUE(window.open());
            os::VirtualClock clock(5000);
            window.click_clock_set(&clock);
            // The press comes first because the drag reports where the button went down, 10,10,
            // and not the point 40,40 at which the pointer was found outside.
            window.mouse_button_process(MouseButton::Left, true, INPUT_LEFT_BUTTON, os::Point { 10, 10 });
            // Button 0 is the left one. The rectangle includes its edges and reaches 4 pixels from
            // the press on each side, so 12,12 is inside however long the wait and 40,40 is
            // outside.
            window.drag_watch(0, Rect { 6, 6, 14, 14 }, &window);
            // Drops the "L down" line of the press, so the list compared below can hold nothing
            // but a drag.
            window.events.clear();
            clock.advance(c.after_ms);
            window.mouse_move(c.x, c.y, c.flags);
            EXPECT_EQ(window.events,
                c.starts ? std::vector<std::string> { "drag 10,10 0 data" } : std::vector<std::string> {});
            // Once started, or once the button is seen up, the watch is over.
            const bool over = c.starts || !(c.flags & INPUT_LEFT_BUTTON);
            // -1 means that no button is watched. A quick flick or a move inside the rectangle
            // leaves the watch on button 0, while the rows without the left button end it though
            // no drag started.
            EXPECT_EQ(window.drag_watch_button_get(), over ? -1 : 0);
        }
    }

    TEST_F(WindowPaintTest, AReleaseEndsTheDragWatch)
    {
        PointerWindow window;
        ASSERT_TRUE(window.open());
        window.mouse_button_process(MouseButton::Left, true, 0, os::Point { 10, 10 });
        // The watch begins after the press and is still running when the release arrives, so the
        // -1 below comes from the release and not from a missing watch.
        window.drag_watch(0, Rect { 6, 6, 14, 14 }, nullptr);
        window.mouse_button_process(MouseButton::Left, false, 0, os::Point { 10, 10 });
        EXPECT_EQ(window.drag_watch_button_get(), -1);
    }

    // ---- The wheel ----

    class WheelWindow : public WindowBase {
    public:
        // The log is held by reference and shared by all windows of a test, which is what makes
        // the order between windows visible. It has to outlive them, so the tests declare it
        // before the windows.
        WheelWindow(std::string name, std::vector<std::string>& log)
            : m_name(std::move(name))
            , m_log(log)
        {
        }
        bool open_at(os::Rect place, WindowBase* parent) { return window_open_at(*this, place, parent); }
        // The answer decides how far the turn travels: true ends the search here, false passes it
        // on to the next candidate.
        bool wheel_offer_vertical(int32_t notches, os::Point, uint32_t) override
        {
            m_log.push_back(m_name + " offered " + std::to_string(notches));
            return takes;
        }
        // Reached in the top window when no child accepted the offer, so "turns" in the log marks
        // the fallback and "offered" marks the search.
        void wheel_vertical(int32_t notches, os::Point, uint32_t) override
        {
            m_log.push_back(m_name + " turns " + std::to_string(notches));
        }
        void wheel_horizontal(int32_t notches, os::Point, uint32_t) override
        {
            m_log.push_back(m_name + " sideways " + std::to_string(notches));
        }
        bool takes = false;

    private:
        std::string m_name;
        std::vector<std::string>& m_log;
    };

    // Under the pointer lie inner, its parent outer, and other, a sibling that overlaps outer. The
    // search asks a child's own children before the child, hence inner, outer, other. The window
    // elsewhere starts at 250,150, away from the pointer, and must not appear in any log; top is
    // not offered the turn but handles what is left.
    TEST_F(WindowPaintTest, TheWheelIsOfferedToTheChildrenUnderThePointerDepthFirst)
    {
        struct Case {
            const char* name;
            bool inner_takes, outer_takes;
            std::vector<std::string> log;
        };
        const std::vector<Case> cases = {
            { "the innermost takes it", true, false, { "inner offered 2" } },
            { "its parent takes it", false, true, { "inner offered 2", "outer offered 2" } },
            { "nobody takes it", false, false,
                { "inner offered 2", "outer offered 2", "other offered 2", "top turns 2" } },
        };
        for (const Case& c : cases) {
            SCOPED_TRACE(c.name);
            std::vector<std::string> log;
            WheelWindow top("top", log), outer("outer", log), inner("inner", log), other("other", log),
                elsewhere("elsewhere", log);
            ASSERT_TRUE(top.open_at({ 100, 100, 400, 300 }, nullptr));
            ASSERT_TRUE(outer.open_at({ 0, 0, 150, 150 }, &top));
            ASSERT_TRUE(inner.open_at({ 10, 10, 60, 60 }, &outer));
            ASSERT_TRUE(other.open_at({ 0, 0, 200, 200 }, &top));
            ASSERT_TRUE(elsewhere.open_at({ 250, 150, 300, 200 }, &top));
            inner.takes = c.inner_takes;
            outer.takes = c.outer_takes;
            // WM_MOUSEWHEEL carries its position in screen coordinates, unlike the button
            // messages, so the point inside inner has to be converted first.
            os::Point const screen = os::window_client_to_screen(inner.handle_get(), os::Point { 5, 5 });
            // Two notches towards the user, sent to the innermost window: they go up to its top window first.
            os::WParam const down_two = os::WParam(uint16_t(int16_t(-2 * os::WHEEL_DELTA))) << 16;
            // Each coordinate is cut to 16 bits before packing. Without that, a negative x would
            // spread its sign bits over the word that holds y.
            os::LParam const at = os::LParam((uint32_t(uint16_t(screen.y)) << 16) | uint16_t(screen.x));
            // A turn towards the user is negative in the message: two notches are -240, or 0xFF10
            // in the high word. The windows are told 2, so the framework's notch count has the
            // opposite sign and is already divided by WHEEL_DELTA.
            os::message_send(inner.handle_get(), os::WM_MOUSEWHEEL, down_two, at);
            EXPECT_EQ(log, c.log);
        }
    }

    TEST_F(WindowPaintTest, AHorizontalTurnNobodyTakesReachesTheWindow)
    {
        std::vector<std::string> log;
        WheelWindow top("top", log), child("child", log);
        ASSERT_TRUE(top.open_at({ 100, 100, 400, 300 }, nullptr));
        ASSERT_TRUE(child.open_at({ 0, 0, 50, 50 }, &top));
        // The first argument selects the horizontal wheel. The point lies clear of the child,
        // whose area is 50 by 50 in the corner, so the top window gets the turn with its count of
        // 3 unchanged.
        top.wheel_process(true, 3, os::Point { 350, 250 }, 0);
        EXPECT_EQ(log, (std::vector<std::string> { "top sideways 3" }));
    }

    // ---- Painting ----

    class PaintWindow : public RecordingWindow {
    public:
        // Draws the same full picture whatever area it is given, which lets a test tell whether
        // the framework limits the drawing. Rect includes its right and bottom edges, so
        // 0,0,199,99 covers 200 by 100 pixels and the blue square covers 5 to 14 both ways.
        void paint(Canvas& canvas, const Rect& area) override
        {
            ++paints;
            last_area = area;
            rect_fill(canvas, Rect { 0, 0, 199, 99 }, Color(fill));
            rect_fill(canvas, Rect { 5, 5, 14, 14 }, Color(BLUE));
        }
        // Declaring paint with a canvas hides the inherited overload without arguments; this
        // override keeps both callable on the type.
        void paint() override { WindowBase::paint(); }
        void print(os::DeviceContextHandle dc) override { WindowBase::print(dc); }
        void caret_restore() override { WindowBase::caret_restore(); }
        void caret_suspend() override { WindowBase::caret_suspend(); }
        // Only counts and does not call the base, so a layout pass here moves nothing and the
        // tests see purely how often a pass runs.
        void layout() override { ++layouts; }
        void after_layout() override { ++after_layouts; }
        bool command(int32_t id, os::LParam argument) override { return WindowBase::command(id, argument); }
        uint32_t fill = RED;
        int paints = 0;
        int layouts = 0;
        int after_layouts = 0;
        Rect last_area;
    };

    // Gives each test an open window with nothing left to paint. The pump delivers what opening
    // posted, and only then is paints set to zero; the other counters are not reset, so tests that
    // count layouts clear that one themselves.
    struct PaintWindowTest : WindowPaintTest {
        void SetUp() override
        {
            WindowPaintTest::SetUp();
            ASSERT_TRUE(window.open());
            messages_pump();
            window.paints = 0;
        }
        void TearDown() override
        {
            // The window is a member and is destroyed only after TearDown, so it is closed here,
            // while the base fixture is still set up.
            window.close(CLOSE_FORCED | CLOSE_NO_FADE);
            WindowPaintTest::TearDown();
        }
        PaintWindow window;
    };

    TEST_F(PaintWindowTest, EachRepaintRequestPaintsOnce)
    {
        // Both requests mark the same area as invalid and merge into it, so one paint serves them.
        // The later request shows that a paint also comes through the message loop, without
        // update_now.
        window.invalidate();
        window.invalidate();
        window.update_now();
        EXPECT_EQ(window.paints, 1);
        window.update_now(); // nothing is left to paint
        EXPECT_EQ(window.paints, 1);
        window.invalidate();
        messages_pump();
        EXPECT_EQ(window.paints, 2);
        // The paint went onto the window: red with a blue square.
        EXPECT_EQ(surface_pixel(window.handle_get(), 50, 50), 0xFF0000u);
        EXPECT_EQ(surface_pixel(window.handle_get(), 8, 8), 0x0000FFu);
    }

    // A window paints straight into its own pixel store, which is shown when painting ends: no second
    // buffer of the window's size is made, and what the window draws beyond the area to repaint leaves
    // the pixels outside that area as they were.
    TEST_F(PaintWindowTest, APaintGoesStraightIntoTheWindowWithinItsArea)
    {
        // The buffer is shared, so one left over from earlier painting would hide the difference.
        // After freeing it, a device context that is still null proves that this paint did not ask
        // for a buffer.
        paint_buffer_free();
        window.invalidate();
        window.update_now();
        ASSERT_EQ(window.paints, 1);
        EXPECT_TRUE(os::is_null(paint_buffer_get().hdc_get())) << "a paint buffer was made";
        EXPECT_EQ(surface_pixel(window.handle_get(), 50, 50), 0xFF0000u);
        // Pure green reads the same in either byte order, so this value also serves as the
        // expected surface pixel. The first paint was red, which makes old and new pixels easy to
        // tell apart.
        window.fill = 0x00FF00;
        window.invalidate_rect(Rect { 20, 20, 29, 29 });
        window.update_now();
        ASSERT_EQ(window.paints, 2);
        struct Case {
            int32_t x, y;
            uint32_t pixel;
        };
        // The points sit on both sides of the border: 20 and 29 are the first and last repainted
        // pixels, 19 and 30 the nearest ones that must stay red although paint filled the whole
        // client area with green.
        for (const Case& c : { Case { 20, 20, 0x00FF00u }, Case { 29, 29, 0x00FF00u },
                 Case { 25, 25, 0x00FF00u }, Case { 19, 19, 0xFF0000u }, Case { 30, 30, 0xFF0000u },
                 Case { 50, 50, 0xFF0000u }, Case { 8, 8, 0x0000FFu } })
            EXPECT_EQ(surface_pixel(window.handle_get(), c.x, c.y), c.pixel) << c.x << ", " << c.y;
        EXPECT_TRUE(os::is_null(paint_buffer_get().hdc_get()));
    }

    TEST_F(PaintWindowTest, APartlyUnpaintedWindowIsNotInvalidatedAgainUntilItPaints)
    {
        // The first request sets the mark WINDOW_STATE2_PARTLY_UNPAINTED. While it is set, further
        // requests are taken as already covered and do not reach the window system.
        window.invalidate();
        os::window_validate(window.handle_get(), nullptr); // someone else took the invalid area away
        window.invalidate();
        window.update_now();
        EXPECT_EQ(window.paints, 0);
        window.invalidate_rect(Rect { 0, 0, 9, 9 }); // the mark holds for rectangles too
        window.update_now();
        EXPECT_EQ(window.paints, 0);
        // A paint would normally clear the mark. None came, as the invalid area had been validated
        // from outside, so the test clears it by hand and the next request works again.
        window.state2_set(WINDOW_STATE2_PARTLY_UNPAINTED, false);
        window.invalidate_rect(Rect { 0, 0, 9, 9 });
        window.update_now();
        EXPECT_EQ(window.paints, 1);
        // The update rectangle grown by one pixel, clipped to the client area.
        EXPECT_EQ(window.last_area, (Rect { 0, 0, 10, 10 }));
    }

    TEST_F(PaintWindowTest, FrozenOrHiddenWindowsDoNotPaintNow)
    {
        window.paint_freeze_set(true);
        window.invalidate();
        window.update_now();
        EXPECT_EQ(window.paints, 0);
        // The freeze is lifted before the window is hidden, so the second check does not rest on
        // it.
        window.paint_freeze_set(false);
        window.show(false);
        window.update_now();
        EXPECT_EQ(window.paints, 0);
    }

    TEST_F(PaintWindowTest, PrintPaintsTheWholeClientIntoAMemoryCanvas)
    {
        MemoryCanvas memory;
        ASSERT_TRUE(memory.create_for(screen_canvas_get(), Size { 200, 100 }));
        // Green is in neither part of the picture, so a pixel that the print failed to cover would
        // show.
        rect_fill(memory, Rect { 0, 0, 199, 99 }, Color(uint32_t(0x00FF00)));
        constexpr os::LParam PRF_CLIENT = 0x4;
        // The device context travels as a number in WPARAM. No area has been invalidated, so the
        // single paint is caused by the print request alone.
        os::message_send(
            window.handle_get(), os::WM_PRINT, os::WParam(os::handle_value(memory.hdc_get())), PRF_CLIENT);
        EXPECT_EQ(window.paints, 1);
        EXPECT_EQ(uint32_t(os::pixel_get(memory.hdc_get(), 100, 50)), RED);
        // 9,9 lies inside the blue square, and 199,99 below is the last pixel of the client area,
        // which shows that the print reaches the far corner.
        EXPECT_EQ(uint32_t(os::pixel_get(memory.hdc_get(), 9, 9)), BLUE);
        EXPECT_EQ(uint32_t(os::pixel_get(memory.hdc_get(), 199, 99)), RED);
    }

    // ---- Layout ----

    TEST_F(PaintWindowTest, TwoRelayoutRequestsRunOnePass)
    {
        // Opening the window may already have run a pass, and SetUp resets only the paint count.
        window.layouts = 0;
        window.relayout();
        window.relayout();
        EXPECT_TRUE(window.layout_pending());
        EXPECT_EQ(window.layouts, 0); // posted, not run
        messages_pump();
        EXPECT_EQ(window.layouts, 1);
        EXPECT_EQ(window.after_layouts, 1);
        EXPECT_FALSE(window.layout_pending());
        EXPECT_FALSE(window.layout_needed_get());
    }

    TEST_F(PaintWindowTest, AFrozenLayoutIsNotRequested)
    {
        window.layouts = 0;
        // Frozen before the request, so the request is dropped and not merely postponed: nothing
        // is pending afterwards and the pump finds no pass to run.
        window.layout_frozen_set(true);
        window.relayout();
        messages_pump();
        EXPECT_EQ(window.layouts, 0);
        EXPECT_FALSE(window.layout_pending());
    }

    TEST_F(PaintWindowTest, APendingLayoutRunsBeforeThePaint)
    {
        window.layouts = 0;
        window.relayout();
        window.invalidate();
        window.update_now(); // the pass runs; the paint waits for the next WM_PAINT
        EXPECT_EQ(window.layouts, 1);
        messages_pump();
        // The posted request still goes through the pump, but its pass has already run in
        // update_now, so it must not run a second time.
        EXPECT_EQ(window.layouts, 1);
        EXPECT_EQ(window.paints, 1);
    }

    // A layout frozen while its pass is pending cannot run before the paint: the window paints anyway
    // rather than leave its invalid area in place (which would ask for WM_PAINT without end).
    TEST_F(PaintWindowTest, APendingLayoutThatIsFrozenDoesNotHoldUpThePaint)
    {
        window.layouts = 0;
        window.relayout();
        window.layout_frozen_set(true);
        window.invalidate();
        window.update_now();
        EXPECT_EQ(window.paints, 1);
        EXPECT_EQ(window.layouts, 0);
        os::Rect rest;
        EXPECT_FALSE(os::window_update_rect_get(window.handle_get(), rest)); // nothing left invalid
        // A request made before the freeze is kept, in contrast to one made during it, so the pass
        // follows once the layout is released.
        window.layout_frozen_set(false);
        messages_pump();
        EXPECT_EQ(window.layouts, 1);
    }

    TEST_F(PaintWindowTest, ASizeChangeLaysOutAtOnce)
    {
        window.layouts = 0;
        // The new size differs from the one at opening, and the layout runs inside this call,
        // before any message is pumped. The count after the pump shows that no second pass was
        // posted as well.
        os::window_move(window.handle_get(), os::Rect { 50, 50, 300, 200 });
        EXPECT_EQ(window.layouts, 1);
        messages_pump();
        EXPECT_EQ(window.layouts, 1);
    }

    // The content is the client area less a cut for each named rectangle. The band is 200 wide and
    // 20 high, so it is thinnest vertically and moves the top from 0 to 20; the strip is thinnest
    // horizontally and moves the right edge from 199 to 179. Removing a rectangle gives its side
    // back, so the cuts are worked out from the rectangles still registered.
    TEST_F(PaintWindowTest, NamedRectanglesCutTheContentFromTheirThinnestSide)
    {
        EXPECT_EQ(window.content_rect_get(), (Rect { 0, 0, 199, 99 }));
        window.named_rect_set(1, Rect { 0, 0, 199, 19 }); // a band along the top
        EXPECT_EQ(window.content_rect_get(), (Rect { 0, 20, 199, 99 }));
        window.named_rect_set(2, Rect { 180, 0, 210, 99 }); // a strip on the right, beyond the edge
        EXPECT_EQ(window.content_rect_get(), (Rect { 0, 20, 179, 99 }));
        window.named_rect_remove(1);
        EXPECT_EQ(window.content_rect_get(), (Rect { 0, 0, 179, 99 }));
    }

    // ---- The caret ----

    TEST_F(PaintWindowTest, TheCaretIsSuspendedWhileTheFocusIsAwayAndRestoredAfter)
    {
        RecordingWindow other;
        ASSERT_TRUE(other.open());
        os::window_focus_set(other.handle_get());
        EXPECT_FALSE(window.caret_create(2, 14)); // no focus, no caret
        EXPECT_FALSE(window.state_has(WINDOW_STATE_CARET));

        os::window_focus_set(window.handle_get());
        // The size comes from a rectangle that includes its edges: 30 to 31 is 2 wide and 40 to 53
        // is 14 high.
        ASSERT_TRUE(window.caret_create_at(Rect { 30, 40, 31, 53 }));
        EXPECT_EQ(window.caret_size_get().width, 2);
        EXPECT_EQ(window.caret_size_get().height, 14);
        EXPECT_TRUE(os::caret_is_visible());
        window.caret_move(33, 40);
        EXPECT_EQ(os::caret_position_get(), (os::Point { 33, 40 }));

        os::window_focus_set(other.handle_get());
        EXPECT_FALSE(os::caret_is_visible());
        EXPECT_TRUE(window.state_has(WINDOW_STATE_CARET)); // kept for the restore
        // The move is refused and not remembered for later, so the position stays 33,40 and the
        // caret returns there with the focus, not at 90,90.
        window.caret_move(90, 90); // without the focus nothing moves
        EXPECT_EQ(window.caret_position_get(), (Point { 33, 40 }));

        os::window_focus_set(window.handle_get());
        EXPECT_TRUE(os::caret_is_visible());
        EXPECT_EQ(os::caret_position_get(), (os::Point { 33, 40 }));

        window.caret_destroy();
        // Both bits are tested together, so this fails if either one survives the destruction.
        EXPECT_FALSE(window.state_has(WINDOW_STATE_CARET | WINDOW_STATE_CARET_SHOWN));
        EXPECT_FALSE(os::caret_is_visible());
        // The window has the focus at this point, so it is the negative width that makes the call
        // fail.
        EXPECT_FALSE(window.caret_create(-1, 5));
    }

    // ---- Decorations ----

    class CountingDecoration : public Decoration {
    public:
        // Fills its whole rectangle in one colour, so a single pixel inside tells whether the
        // decoration was drawn.
        void draw_step(Canvas& canvas, const Rect& rect, uint32_t) override
        {
            ++draws;
            rect_fill(canvas, rect, Color(BLUE));
        }
        // Keeps the elapsed times as well as their number, so a skipped tick shows up as a longer
        // interval in the next one.
        void tick_step(uint32_t elapsed) override { ticks.push_back(elapsed); }
        int draws = 0;
        std::vector<uint32_t> ticks;
    };

    TEST_F(PaintWindowTest, TimedDecorationsTickOnTheWindowsTimerAndPaintOverTheContent)
    {
        CountingDecoration busy;
        // A duration makes a decoration timed, and the window counts those separately: the count
        // stays 1 with two attached, while the ids 0 and 1 are given to both kinds.
        busy.duration_set(100);
        busy.rect_set(Rect { 150, 50, 159, 59 });
        busy.attach(&window);
        EXPECT_EQ(busy.id_get(), 0);
        EXPECT_EQ(window.timed_decorations_count(), 1);
        CountingDecoration still; // untimed: ticks with every tick, but the default paint leaves it out
        still.attach(&window);
        EXPECT_EQ(still.id_get(), 1);

        // The timer runs at 50 ms; a tick comes only when the duration has passed since the previous one.
        const uint32_t start = os::tick_count_get();
        // The three calls fall at 0, 50 and 110 ms. The timed decoration skips the one at 50, as
        // 50 is below its 100, and then receives 110, the time since its own last tick; the
        // untimed one receives 0, 50 and 60.
        window.decorations_tick();
        clock().advance(50);
        window.decorations_tick();
        clock().advance(60);
        window.decorations_tick();
        EXPECT_EQ(busy.ticks, (std::vector<uint32_t> { 0, 110 }));
        EXPECT_EQ(still.ticks, (std::vector<uint32_t> { 0, 50, 60 }));
        EXPECT_GE(os::tick_count_get() - start, 110u);

        // PaintWindow draws its own picture without calling the base, which would leave
        // decorations out. This goes back to the base paint, which draws the background and then
        // the decorations.
        struct PlainWindow : PaintWindow {
            void paint(Canvas& canvas, const Rect& area) override { WindowBase::paint(canvas, area); }
        };
        PlainWindow plain;
        ASSERT_TRUE(plain.open());
        // A decoration belongs to one window at a time, so attaching it elsewhere also takes it
        // off the first window's list, as the two counts show.
        busy.attach(&plain); // leaves the first window
        EXPECT_EQ(window.timed_decorations_count(), 0);
        EXPECT_EQ(plain.timed_decorations_count(), 1);
        plain.invalidate();
        plain.update_now();
        EXPECT_EQ(busy.draws, 1);
        EXPECT_EQ(still.draws, 0);
        EXPECT_EQ(surface_pixel(plain.handle_get(), 155, 55), 0x0000FFu); // the surface holds 0x00RRGGBB
        // Around it the window's background.
        const Color background = interface_color_get(INTERFACE_COLOR_WINDOW_BACKGROUND);
        // Puts the components in the surface's order, with red in the high byte, so the colour can
        // be compared with surface_pixel.
        const uint32_t background_rgb
            = uint32_t(background.red() << 16 | background.green() << 8 | background.blue());
        EXPECT_EQ(surface_pixel(plain.handle_get(), 100, 20), background_rgb);
        busy.detach();
        EXPECT_EQ(busy.window_get(), nullptr);
        EXPECT_EQ(plain.timed_decorations_count(), 0);
        plain.close(CLOSE_FORCED | CLOSE_NO_FADE);
    }

    TEST_F(PaintWindowTest, DetachingClosesTheDecorationsOwnWindow)
    {
        // Detaching closes the window behind the object but does not delete the object: it can
        // still be asked for its handle, and the test deletes it. The inner block makes sure the
        // decoration is gone before that.
        auto* owned = new RecordingWindow;
        ASSERT_TRUE(owned->open());
        {
            CountingDecoration busy;
            busy.owned_window_set(owned);
            busy.attach(&window);
            busy.detach();
            EXPECT_FALSE(owned->has_handle());
        }
        delete owned;
    }

    // ---- Interface changes ----

    class ChangeWindow : public PaintWindow {
    public:
        // Counts first and then lets the base handle the change, so the framework's own reaction
        // still takes place.
        void settings_changed() override
        {
            ++settings_changes;
            WindowBase::settings_changed();
        }
        void broadcast(os::WParam code, os::LParam argument) override
        {
            WindowBase::broadcast(code, argument);
        }
        void interface_changed() override { ++interface_changes; }
        int settings_changes = 0;
        int interface_changes = 0;
    };

    TEST_F(WindowPaintTest, ASettingChangeReachesEveryChildWindowOnce)
    {
        ChangeWindow parent, child;
        ASSERT_TRUE(parent.open());
        ASSERT_TRUE(child.open());
        // The child is opened as a window of its own and joined to the parent afterwards. The
        // messages below go to the parent alone, so the child's counts come from the parent
        // passing the change on.
        child.parent_set(&parent);
        os::message_send(parent.handle_get(), os::WM_SETTINGCHANGE, 0, 0);
        EXPECT_EQ(parent.settings_changes, 1);
        EXPECT_EQ(child.settings_changes, 1);
        messages_pump();
        // A display change is treated like a settings change: it raises the same counter in both
        // windows, from 1 to 2.
        os::message_send(parent.handle_get(), os::WM_DISPLAYCHANGE, 0, 0);
        EXPECT_EQ(parent.settings_changes, 2);
        EXPECT_EQ(child.settings_changes, 2);
    }

    TEST_F(WindowPaintTest, AnInterfaceRefreshRepaintsTheWindow)
    {
        ChangeWindow window;
        ASSERT_TRUE(window.open());
        messages_pump();
        window.paints = 0;
        // The message number is obtained at run time, so it is asked for instead of written as a
        // constant. The handler runs within the send, while the repaint it requests waits for the
        // pump.
        os::message_send(
            window.handle_get(), settings_broadcast_message_get(), BROADCAST_INTERFACE_REFRESH, 0);
        EXPECT_EQ(window.interface_changes, 1);
        messages_pump();
        EXPECT_EQ(window.paints, 1);
    }

    TEST_F(WindowPaintTest, ASettingThatAsksForARepaintRepaints)
    {
        int32_t number = -1;
        int32_t cursor = 0;
        // The cursor is moved on by the calls and identifies the setting just returned, so its
        // value at the match is the number to broadcast. number stays -1 if the loop finds none.
        for (Corvane_Setting* setting = settings_first(cursor); setting; setting = settings_next(cursor)) {
            // Compared for equality, not as a bit test: a setting that asks for more than a
            // repaint could also cause a layout, and the zero expected for layouts would fail.
            if (setting->flags == SETTING_REPAINT) {
                number = cursor;
                break;
            }
        }
        if (number < 0)
            GTEST_SKIP() << "no setting asks for a repaint alone";
        ChangeWindow window;
        ASSERT_TRUE(window.open());
        messages_pump();
        window.paints = 0;
        window.layouts = 0;
        os::message_send(
            window.handle_get(), settings_broadcast_message_get(), BROADCAST_SETTING_APPLY, number);
        messages_pump();
        EXPECT_EQ(window.paints, 1);
        EXPECT_EQ(window.layouts, 0);
    }

    TEST_F(PaintWindowTest, AFullRefreshForgetsTheNamedRectanglesAndLaysOutAgain)
    {
        // This cuts 20 rows off the top, so the full content rectangle seen after the refresh
        // proves that the registration was dropped.
        window.named_rect_set(1, Rect { 0, 0, 199, 19 });
        messages_pump();
        window.layouts = 0;
        window.paints = 0;
        window.refresh();
        messages_pump();
        EXPECT_EQ(window.content_rect_get(), (Rect { 0, 0, 199, 99 }));
        EXPECT_EQ(window.layouts, 1);
        EXPECT_EQ(window.paints, 1);
    }

    // The separator " - " belongs between two parts, so an empty title or subtitle must leave
    // neither a leading nor a trailing dash.
    TEST_F(PaintWindowTest, TitlesJoinTheirPartsOnlyWhereBothAreThere)
    {
        struct Case {
            const char16_t* title;
            const char16_t* subtitle;
            const char16_t* joined;
        };
        for (const Case& c : { Case { u"Library", u"Songs", u"Library - Songs" },
                 Case { u"", u"Songs", u"Songs" }, Case { u"Library", u"", u"Library" } }) {
            window.title_set_wide_parts(String(c.title), String(c.subtitle));
            EXPECT_EQ(os::window_text_get(window.handle_get()), std::u16string(c.joined));
        }
    }

    // ---- Margins ----

    TEST(MarginsTest, SumsAndRectanglesConvertTheLengths)
    {
        // The lengths are fractions in a unit that the getters convert. The checks compare the
        // getters with one another, so no converted value is written into the test.
        Margins margins { 1, 0.5, 2, 0.5 };
        EXPECT_EQ(margins.horizontal_get(), margins.size_get().width);
        EXPECT_EQ(margins.rect_get().left, margins.left_get());
        EXPECT_GT(margins.horizontal_get(), margins.left_get());
        Margins copy;
        copy = margins;
        EXPECT_EQ(copy, margins);
        // Cleared after the comparison, so the copy is first shown equal to its source and then
        // shown to fall back to zero sizes and a default rectangle.
        copy.clear();
        EXPECT_EQ(copy.horizontal_get(), 0);
        EXPECT_EQ(copy.rect_get(), Rect {});
    }

} // namespace

} // namespace window_paint_test
