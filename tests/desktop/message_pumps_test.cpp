// The counted wait cursor and its holds, the tokens, the taskbar arithmetic and the message pumps over
// the headless window system.

#include "framework/desktop/message_pumps.h"
#include "framework/os/window/window_system.h"

#include <gtest/gtest.h>
#include <vector>

namespace message_pumps_test {

namespace {

    using namespace wnd;

    // The recorded messages in the order of their dispatch. SetUp empties it, and a test that
    // checks two rounds clears it in between.
    std::vector<uint32_t> g_seen;

    // Records input and everything from WM_USER up, which includes registered messages, and leaves
    // out the system's other traffic. Each message still goes on to the default procedure.
    os::LResult counting_procedure(
        os::WindowHandle window, std::uint32_t message, os::WParam wparam, os::LParam lparam)
    {
        if (message >= os::WM_USER || message_is_input(message))
            g_seen.push_back(message);
        return os::default_window_procedure(window, message, wparam, lparam);
    }

    class MessagePumpsTest : public ::testing::Test {
    protected:
        void SetUp() override
        {
            ASSERT_TRUE(os::window_system_start(os::BackendKind::Headless));
            os::WindowClass c;
            c.name = u"Pump Window";
            c.procedure = counting_procedure;
            ASSERT_TRUE(os::window_class_register(c));
            os::WindowCreate create;
            create.class_name = c.name;
            create.size = { 100, 100 };
            window = os::window_create(create);
            ASSERT_NE(window, os::WindowHandle {});
            // Creating the window may queue messages of its own. They are dispatched and forgotten
            // here, so the counts in the tests cover only what the tests post.
            os::Message m;
            while (os::message_peek(m, {}, 0, 0, os::PM_REMOVE))
                os::message_dispatch(m);
            g_seen.clear();
            // The tests compare handles, so they rely on the wait cursor and the arrow being told
            // apart by their handles alone.
            wait = os::cursor_load(os::IDC_WAIT);
            arrow = os::cursor_load(os::IDC_ARROW);
            current_cursor_set(arrow);
            wnd::cursor_set({});
        }
        // The quit flag, the wait count and the hold count live outside the fixture. Each is
        // brought back to rest here, even after a failed test, because the next test would
        // otherwise start with them.
        void TearDown() override
        {
            pump_quit_set(false);
            while (wait_cursor_active())
                wait_cursor_end();
            while (cursor_held())
                cursor_hold_end();
            os::window_system_stop();
        }
        os::WindowHandle window {};
        os::CursorHandle wait {};
        os::CursorHandle arrow {};
    };

    TEST_F(MessagePumpsTest, NestedWaitsNeedAsManyEnds)
    {
        wait_cursor_begin();
        wait_cursor_begin();
        EXPECT_EQ(os::cursor_get(), wait);
        wait_cursor_end();
        EXPECT_EQ(os::cursor_get(), wait);
        wait_cursor_end();
        EXPECT_EQ(os::cursor_get(), arrow);
        // An end without a begin leaves the count at 0. If it went to -1, the next begin would
        // only bring it back to 0 and show no wait cursor.
        wait_cursor_end(); // unbalanced: ignored
        EXPECT_EQ(wait_cursor_count(), 0);
    }

    TEST_F(MessagePumpsTest, ACursorSetDuringAWaitShowsWhenTheWaitEnds)
    {
        const os::CursorHandle hand = os::cursor_load(os::IDC_HAND);
        WaitCursor token;
        token.start();
        // During a wait the new cursor is only remembered, and the wait cursor stays on the
        // screen.
        wnd::cursor_set(hand);
        EXPECT_EQ(os::cursor_get(), wait);
        // A hold suspends the wait without ending it: the remembered cursor shows until the hold
        // ends, then the wait cursor returns.
        cursor_hold_begin();
        EXPECT_EQ(os::cursor_get(), hand);
        cursor_hold_end();
        EXPECT_EQ(os::cursor_get(), wait);
        token.stop();
        // Stopping a token twice ends its wait only once, so it cannot take away a wait that
        // someone else began.
        token.stop();
        EXPECT_EQ(os::cursor_get(), hand);
        EXPECT_EQ(wait_cursor_count(), 0);
    }

    TEST_F(MessagePumpsTest, ABusyIndicatorWithoutCursorLeavesTheCursor)
    {
        BusyIndicator quiet;
        // With no_cursor set the indicator counts as busy but adds nothing to the wait count, so
        // it leaves the cursor alone.
        quiet.no_cursor = true;
        quiet.start();
        EXPECT_TRUE(quiet.is_busy());
        EXPECT_FALSE(wait_cursor_active());
        BusyIndicator busy;
        busy.start();
        // A second start of the same indicator adds no second wait, which is why a single stop
        // brings the count back to 0.
        busy.start();
        EXPECT_EQ(wait_cursor_count(), 1);
        busy.stop();
        quiet.stop();
        EXPECT_EQ(wait_cursor_count(), 0);
    }

    TEST(TaskbarProgress, FractionsAreClampedToThousandths)
    {
        EXPECT_EQ(taskbar_progress_thousandths(1.7), 1000u);
        EXPECT_EQ(taskbar_progress_thousandths(-0.2), 0u);
        // 0.4567 gives 456.7 thousandths, which is cut to 456, not rounded up.
        EXPECT_EQ(taskbar_progress_thousandths(0.4567), 456u);
        // There is no taskbar to reach in this test, and both calls report that by returning
        // false.
        EXPECT_FALSE(taskbar_init());
        EXPECT_FALSE(taskbar_progress_fraction_set(0.5));
    }

    TEST_F(MessagePumpsTest, OneRoundDispatchesAtMost100)
    {
        // 250 messages take three rounds of 100, 100 and 50; the fourth finds the queue empty and
        // returns 0.
        for (int i = 0; i < 250; ++i)
            ASSERT_TRUE(wnd::message_post(window, os::WM_USER + 1, 0, 0));
        EXPECT_EQ(messages_pump(), 100);
        EXPECT_EQ(g_seen.size(), 100u);
        EXPECT_EQ(messages_pump(), 100);
        EXPECT_EQ(messages_pump(), 50);
        EXPECT_EQ(messages_pump(), 0);
    }

    TEST_F(MessagePumpsTest, TheQuitFlagStopsPumping)
    {
        ASSERT_TRUE(wnd::message_post(window, os::WM_USER + 1, 0, 0));
        pump_quit_set(true);
        // The flag is honoured before a message is taken, so the posted one stays in the queue and
        // is dispatched once the flag is cleared.
        EXPECT_EQ(messages_pump(), 0);
        EXPECT_EQ(messages_pump_for(200), 0);
        pump_quit_set(false);
        EXPECT_EQ(messages_pump(), 1);
    }

    // Non-input pumping acts on no click or key, and loses none: they wait for the next full pump.
    TEST_F(MessagePumpsTest, NonInputPumpingLeavesClicksAndKeystrokesWaiting)
    {
        key_messages_register();
        // Asking for the name again gives the number of the registered key message, so the test
        // can post it like a real keystroke.
        const uint32_t key_down = window_message_register("Corvane KeyDown");
        ASSERT_NE(key_down, 0u);
        ASSERT_TRUE(wnd::message_post(window, os::WM_LBUTTONDOWN, 0, 0));
        ASSERT_TRUE(wnd::message_post(window, os::WM_USER + 1, 0, 0));
        ASSERT_TRUE(wnd::message_post(window, os::WM_KEYDOWN, 'A', 0));
        ASSERT_TRUE(wnd::message_post(window, key_down, 0, 0));
        ASSERT_TRUE(wnd::message_post(window, os::WM_NCMOUSEMOVE, 0, 0));
        ASSERT_TRUE(wnd::message_post(window, os::WM_USER + 2, 0, 0));
        // Of the six messages posted, only the two from the WM_USER range are dispatched. The
        // click, the two key messages and the mouse move are held back.
        EXPECT_EQ(messages_pump_noninput_for(0), 2);
        EXPECT_EQ(g_seen, (std::vector<uint32_t> { os::WM_USER + 1, os::WM_USER + 2 }));
        // Waiting longer changes nothing: the four held messages neither count nor get through.
        EXPECT_EQ(messages_pump_noninput_for(50), 0);
        g_seen.clear();
        EXPECT_EQ(messages_pump(), 4);
        // The registered key message was posted before the mouse move but arrives after it.
        // Non-input pumping keeps such a message but not its place in the queue.
        EXPECT_EQ(g_seen,
            (std::vector<uint32_t> { os::WM_LBUTTONDOWN, os::WM_KEYDOWN, os::WM_NCMOUSEMOVE, key_down }));
    }

    TEST_F(MessagePumpsTest, DiscardingRemovesOnlyTheRange)
    {
        ASSERT_TRUE(wnd::message_post(window, os::WM_KEYDOWN, 'A', 0));
        ASSERT_TRUE(wnd::message_post(window, os::WM_MOUSEMOVE, 0, 0));
        ASSERT_TRUE(wnd::message_post(window, os::WM_COMMAND, 5, 0));
        ASSERT_TRUE(wnd::message_post(window, os::WM_USER + 3, 0, 0));
        // The key and the mouse move are removed and counted. The command stays for the next call,
        // which leaves only WM_USER + 3 to be pumped.
        EXPECT_EQ(input_messages_discard(), 2);
        command_messages_discard();
        EXPECT_TRUE(message_pump_one(window));
        EXPECT_FALSE(message_pump_one(window));
        EXPECT_EQ(g_seen, (std::vector<uint32_t> { os::WM_USER + 3 }));
        // An empty window handle is refused: posting returns false and sending returns 0.
        EXPECT_FALSE(wnd::message_post(os::WindowHandle {}, os::WM_USER, 0, 0));
        EXPECT_EQ(wnd::message_send(os::WindowHandle {}, os::WM_USER, 0, 0), 0);
    }

} // namespace

} // namespace message_pumps_test
