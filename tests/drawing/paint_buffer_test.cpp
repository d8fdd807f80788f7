/*
 * Checks the one paint buffer that windows share: when it is refused, how it grows and how a timer
 * releases it once it has gone unused. Preparing the buffer makes or enlarges it, notes the time
 * of use and starts the timer if none is running. The tests move a virtual clock forward, take the
 * timer's message from the queue and call paint_buffer_timer_fired() themselves, as the window's
 * default procedure knows nothing of the buffer.
 */
#include "framework/drawing/canvas.h"
#include "framework/drawing/paint_buffer.h"
#include "framework/os/window/clock.h"
#include "framework/os/window/messages.h"
#include "framework/os/window/window_system.h"

#include <gtest/gtest.h>

namespace paint_buffer_test {

namespace {

    class PaintBuffer : public testing::Test {
    protected:
        void SetUp() override
        {
            os::StartOptions options;
            // The window system keeps a pointer to the fixture's clock. TearDown stops the system
            // before the member is destroyed.
            options.clock = &clock;
            ASSERT_TRUE(os::window_system_start(os::BackendKind::Headless, options));
            os::WindowClass c;
            c.name = u"Paint Buffer Test";
            c.procedure = os::default_window_procedure;
            ASSERT_TRUE(os::window_class_register(c));
            os::WindowCreate create;
            create.class_name = c.name;
            create.style = os::WS_POPUP;
            create.size = { 200, 100 };
            window = os::window_create(create);
            ASSERT_FALSE(os::is_null(window));
            // The buffer outlives a single test, so each one starts by dropping it.
            paint_buffer_free();
        }
        void TearDown() override
        {
            // Freed while the window system and its timers still exist.
            paint_buffer_free();
            os::window_system_stop();
        }

        // True when the release timer's message is waiting for the window.
        bool timer_due()
        {
            os::Message m;
            return os::message_peek(m, window, os::WM_TIMER, os::WM_TIMER, os::PM_REMOVE)
                && m.wparam == PAINT_BUFFER_TIMER_ID;
        }

        os::VirtualClock clock { 5000 };
        os::WindowHandle window {};
    };

    TEST_F(PaintBuffer, RefusesCompositedWindowsAndEmptySizes)
    {
        EXPECT_FALSE(paint_buffer_prepare(window, WINDOW_FLAG_COMPOSITED, Size { 10, 10 }));
        EXPECT_FALSE(paint_buffer_prepare(window, 0, Size { 0, 10 }));
        EXPECT_FALSE(paint_buffer_prepare(window, 0, Size { 10, -3 }));
        EXPECT_TRUE(os::is_null(paint_buffer_get().hdc_get()));
    }

    TEST_F(PaintBuffer, GrowsAndKeepsOneBuffer)
    {
        ASSERT_TRUE(paint_buffer_prepare(window, 0, Size { 300, 200 }));
        const auto first = os::handle_value(paint_buffer_get().bitmap_get());
        ASSERT_TRUE(paint_buffer_prepare(window, 0, Size { 100, 100 }));
        EXPECT_EQ(os::handle_value(paint_buffer_get().bitmap_get()), first);
        // Wider but lower: the width grows to 400 and the height stays at 200.
        ASSERT_TRUE(paint_buffer_prepare(window, 0, Size { 400, 50 }));
        EXPECT_EQ(paint_buffer_get().size_get().width, 400);
        EXPECT_EQ(paint_buffer_get().size_get().height, 200);
    }

    TEST_F(PaintBuffer, FreedAfterThirtySecondsWithoutUse)
    {
        ASSERT_TRUE(paint_buffer_prepare(window, 0, Size { 50, 50 }));
        clock.advance(20000);
        // Using the buffer again renews its time of use but does not restart the timer, whose
        // first turn still comes 30 s after the first use.
        ASSERT_TRUE(paint_buffer_prepare(window, 0, Size { 50, 50 })); // used again
        clock.advance(10000);
        ASSERT_TRUE(timer_due()); // 30 s after the first use, 10 s after the last
        // 10 s without use is too short, so this turn keeps the buffer and the timer goes on. With
        // turns 30 s apart, a buffer can wait well over 30 s after its last use, here 40 s.
        paint_buffer_timer_fired();
        EXPECT_FALSE(os::is_null(paint_buffer_get().hdc_get()));
        clock.advance(30000); // the timer's next turn, 40 s after the last use
        ASSERT_TRUE(timer_due());
        paint_buffer_timer_fired();
        EXPECT_TRUE(os::is_null(paint_buffer_get().hdc_get()));
        clock.advance(60000);
        EXPECT_FALSE(timer_due()); // the timer stopped
        // The next use makes the buffer and starts the timer again.
        ASSERT_TRUE(paint_buffer_prepare(window, 0, Size { 50, 50 }));
        clock.advance(30000);
        EXPECT_TRUE(timer_due());
    }

    TEST_F(PaintBuffer, TheTimerRunsOnTheMainWindow)
    {
        // Static so that the lambda below can return it without a capture, as a plain function.
        static os::WindowHandle s_main;
        os::WindowCreate create;
        create.class_name = u"Paint Buffer Test";
        create.style = os::WS_POPUP;
        create.size = { 20, 20 };
        s_main = os::window_create(create);
        paint_buffer_main_window_hook_install([] { return s_main; });
        ASSERT_TRUE(paint_buffer_prepare(window, 0, Size { 50, 50 }));
        clock.advance(30000);
        os::Message m;
        EXPECT_TRUE(os::message_peek(m, s_main, os::WM_TIMER, os::WM_TIMER, os::PM_REMOVE));
        // The buffer was prepared for the fixture's window, yet with the hook in place that window
        // gets no timer message.
        EXPECT_FALSE(timer_due());
        paint_buffer_timer_fired();
        // The hook is shared by the whole process and would give later tests a window that is
        // gone.
        paint_buffer_main_window_hook_install(nullptr);
    }

    TEST_F(PaintBuffer, ATimerWhoseWindowIsGoneIsStartedAgainOnTheNextUse)
    {
        os::WindowCreate create;
        create.class_name = u"Paint Buffer Test";
        create.style = os::WS_POPUP;
        create.size = { 20, 20 };
        const os::WindowHandle other = os::window_create(create);
        ASSERT_TRUE(paint_buffer_prepare(other, 0, Size { 50, 50 })); // the timer runs on the other window
        // The timer goes with its window, while the buffer stays. The next use needs no larger
        // buffer, so it has to notice the lost timer by itself, or the buffer would never be
        // released.
        ASSERT_TRUE(os::window_destroy(other));
        ASSERT_TRUE(paint_buffer_prepare(window, 0, Size { 50, 50 }));
        clock.advance(30000);
        EXPECT_TRUE(timer_due());
    }

} // namespace

} // namespace paint_buffer_test
