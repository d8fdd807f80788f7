// Window timers on the headless virtual clock: a handler that runs a modal loop is not entered again
// for its id, a handler may destroy its window, and timers of a window without a handle do nothing.

#include "framework/window/window_timers.h"
#include "tests/window/window_fixture.h"

#include <memory>

namespace window_timers_test {

namespace {

    constexpr uint32_t OUTER_TIMER = 7;
    constexpr uint32_t CLOSE_TIMER = 8;

    // Closes itself when its timer fires.
    class ClosingWindow : public RecordingWindow {
    public:
        void timer(uint32_t id) override
        {
            ++ticks;
            if (id == CLOSE_TIMER)
                close(0);
        }
        int ticks = 0;
    };

    // Its timer handler opens a modal window that runs for a second while the outer timer keeps firing.
    class ModalTimerWindow : public RecordingWindow {
    public:
        void timer(uint32_t id) override
        {
            if (id != OUTER_TIMER)
                return;
            ++entries;
            ++depth;
            max_depth = std::max(max_depth, depth);
            if (entries == 1) {
                ClosingWindow modal;
                ASSERT_TRUE(modal.open());
                modal.timer_set(1000, CLOSE_TIMER);
                modal.modal_loop_run();
                modal_ticks = modal.ticks;
            } else {
                close(0);
            }
            --depth;
        }
        int entries = 0;
        int depth = 0;
        int max_depth = 0;
        int modal_ticks = 0;
    };

    class SelfDeletingWindow : public RecordingWindow {
    public:
        void timer(uint32_t) override { delete this; }
    };

} // namespace

using WindowTimersTest = FrameworkTest;

TEST_F(WindowTimersTest, AHandlerRunningAModalLoopIsNotEnteredAgainForItsId)
{
    ModalTimerWindow window;
    ASSERT_TRUE(window.open());
    window.timer_set(100, OUTER_TIMER);
    uint64_t start = clock().now_ms();
    EXPECT_EQ(window.message_loop_run(), 0);
    // The outer timer fired about ten times while the modal loop ran; none of them got in. The first
    // tick after the modal window closed entered again (and closed the outer window).
    EXPECT_EQ(window.max_depth, 1);
    EXPECT_EQ(window.entries, 2);
    EXPECT_EQ(window.modal_ticks, 1);
    EXPECT_GE(clock().now_ms() - start, 1100u);
    EXPECT_TRUE(window.running_timers_get().count() == 0 || !window.running_timers_get().find(OUTER_TIMER));
}

TEST_F(WindowTimersTest, AHandlerThatDestroysItsWindowIsSafe)
{
    auto* window = new SelfDeletingWindow;
    ASSERT_TRUE(window->open());
    os::WindowHandle handle = window->handle_get();
    window->timer_set(50, 3);
    clock().advance(60);
    os::Message message;
    while (os::message_peek(message, {}, 0, 0, os::PM_REMOVE))
        os::message_dispatch(message);
    EXPECT_FALSE(os::window_is_valid(handle));
}

TEST_F(WindowTimersTest, FrameworkTimersGoToTheirRoutinesOthersToTheWindow)
{
    RecordingWindow window;
    ASSERT_TRUE(window.open());
    os::WindowHandle w = window.handle_get();
    os::message_send(w, os::WM_TIMER, 4242, 0);
    EXPECT_EQ(window.log, (std::vector<std::string> { "timer 4242" }));
    // Hover tracking: the pointer is elsewhere, so the window hears that it left and tracking stops.
    window.log.clear();
    window.state_set(WINDOW_STATE_HOVER, true);
    os::cursor_position_set({ 1500, 900 });
    os::message_send(w, os::WM_TIMER, TIMER_HOVER, 0);
    EXPECT_FALSE(window.state_has(WINDOW_STATE_HOVER));
    EXPECT_TRUE(window.log.empty()); // mouse_leave is not recorded; the timer did not reach timer()
}

TEST_F(WindowTimersTest, ARoutineInstalledByItsOwnerStaysAndRuns)
{
    static int fades = 0;
    window_timer_handler_set(TIMER_FADE, [](WindowBase&) { ++fades; });
    window_timer_table_fill();
    RecordingWindow window;
    ASSERT_TRUE(window.open());
    os::message_send(window.handle_get(), os::WM_TIMER, TIMER_FADE, 0);
    EXPECT_EQ(fades, 1);
    EXPECT_TRUE(window.log.empty() || window.log.back() != "timer 11086");
}

TEST_F(WindowTimersTest, TimersOfAWindowWithoutAHandleDoNothing)
{
    RecordingWindow window;
    window.timer_set(10, 1);
    window.timer_kill(1);
    EXPECT_FALSE(window.has_handle());
    EXPECT_EQ(window.message_loop_run(), 0);
}

} // namespace window_timers_test
