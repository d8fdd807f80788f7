// The modal loop: idle steps until they are done, then a blocking wait that only the End-Idle message
// ends; a close inside a dispatched message ends the loop at once; WM_QUIT ends only the inner loop.

#include "framework/window/registered_messages.h"
#include "tests/window/window_fixture.h"

namespace message_loop_test {

namespace {

    constexpr uint32_t WM_STEP = os::WM_USER + 1;
    constexpr uint32_t WM_CLOSE_NOW = os::WM_USER + 2;
    constexpr uint32_t WM_NESTED = os::WM_USER + 3;
    constexpr uint32_t WM_AFTER = os::WM_USER + 4;

    class IdleWindow : public RecordingWindow {
    public:
        bool idle() override
        {
            log.push_back("idle");
            if (always_idle && ++idle_calls == 50)
                close(0);
            if (idle_work > 0)
                --idle_work;
            return always_idle || idle_work > 0;
        }
        bool message_other(uint32_t message, os::WParam wparam, os::LParam) override
        {
            if (message == WM_STEP)
                log.push_back("step " + std::to_string(wparam));
            if (message == WM_CLOSE_NOW)
                close(0);
            if (message == WM_NESTED) {
                IdleWindow inner;
                EXPECT_TRUE(inner.open());
                os::quit_post(7);
                inner_result = inner.message_loop_run();
                inner_closed = !inner.has_handle();
                os::message_post(handle_get(), WM_CLOSE_NOW, 0, 0);
            }
            return true;
        }
        void timer(uint32_t id) override
        {
            timer_kill(id);
            log.push_back("timer " + std::to_string(id));
            if (id == 1) {
                for (os::WParam i = 0; i < 3; ++i)
                    os::message_post(handle_get(), WM_STEP, i, 0);
            } else if (id == 2) {
                idle_work = 2;
                idle_resume_post();
            } else if (id == 3) {
                close(0);
            }
        }
        int idle_work = 0;
        bool always_idle = false;
        int idle_calls = 0;
        int inner_result = -1;
        bool inner_closed = false;
    };

    constexpr uint32_t WM_MEANWHILE = os::WM_USER + 5;
    constexpr uint32_t TIMER_QUESTION = 4;

    // A window that waits in its loop; its timer opens a window whose loop runs over it (a question),
    // and a message handled in that loop hands this window idle work.
    class OwnerWindow : public IdleWindow {
    public:
        void timer(uint32_t id) override
        {
            if (id != TIMER_QUESTION) {
                IdleWindow::timer(id);
                return;
            }
            timer_kill(id);
            log.push_back("timer " + std::to_string(id));
            depths.emplace_back(os::message_dispatch_depth_get(), message_loops_running_get());
            QuestionWindow question(*this);
            EXPECT_TRUE(question.open());
            os::message_post(question.handle_get(), WM_MEANWHILE, 0, 0);
            (void)question.message_loop_run();
            log.push_back("answered");
            answered = true;
        }
        // The work handed over while the question was open ends the run.
        bool idle() override
        {
            const bool more = IdleWindow::idle();
            if (answered)
                close(0);
            return more;
        }
        bool answered = false;
        class QuestionWindow : public RecordingWindow {
        public:
            explicit QuestionWindow(OwnerWindow& owner)
                : m_owner(owner)
            {
            }
            bool message_other(uint32_t message, os::WParam, os::LParam) override
            {
                if (message == WM_CLOSE_NOW)
                    close(0);
                if (message != WM_MEANWHILE)
                    return false;
                m_owner.depths.emplace_back(os::message_dispatch_depth_get(), message_loops_running_get());
                m_owner.idle_work = 1;
                m_owner.idle_request();
                // A posted End-Idle is taken by this loop, which runs on: it never reaches the owner's.
                idle_resume_post();
                os::message_post(handle_get(), WM_CLOSE_NOW, 0, 0);
                return true;
            }

        private:
            OwnerWindow& m_owner;
        };
        std::vector<std::pair<int, int32_t>> depths; // dispatches and loops running, as handled
    };

} // namespace

using MessageLoopTest = FrameworkTest;

// Idle work a window is handed while a loop of another window runs over its own (a question waits) is
// done once its own loop is back, before that loop waits for the next message; the depths of message
// handling and of loops say where a message is handled.
TEST_F(MessageLoopTest, IdleWorkAskedForWhileAnotherLoopRanIsDoneWhenTheOwnLoopIsBack)
{
    EXPECT_EQ(WindowBase::message_loops_running_get(), 0);
    EXPECT_EQ(os::message_dispatch_depth_get(), 0);
    OwnerWindow window;
    ASSERT_TRUE(window.open());
    window.timer_set(100, TIMER_QUESTION);
    // Without the idle step the run would wait for ever: this timer ends it (and the test fails).
    window.timer_set(20000, 3);
    window.log.clear();
    EXPECT_EQ(window.message_loop_run(), 0);
    std::vector<std::string> seen;
    for (const std::string& entry : window.log)
        if (entry == "idle" || entry == "answered" || entry.rfind("timer", 0) == 0)
            seen.push_back(entry);
    // The loop starts idle and then waits; the question's loop runs inside the timer's message; the
    // idle work comes as soon as the question is answered.
    const std::vector<std::string> expected = { "idle", "timer 4", "answered", "idle" };
    EXPECT_EQ(seen, expected);
    EXPECT_EQ(window.depths, (std::vector<std::pair<int, int32_t>> { { 1, 1 }, { 2, 2 } }));
    EXPECT_EQ(WindowBase::message_loops_running_get(), 0);
    EXPECT_EQ(os::message_dispatch_depth_get(), 0);
}

TEST_F(MessageLoopTest, IdleRunsUntilDoneThenOnlyEndIdleResumesIt)
{
    IdleWindow window;
    ASSERT_TRUE(window.open());
    window.log.clear();
    window.idle_work = 3;
    window.timer_set(50, 1);
    window.timer_set(100, 2);
    window.timer_set(150, 3);
    EXPECT_EQ(window.message_loop_run(), 0);
    std::vector<std::string> expected = {
        "idle",
        "idle",
        "idle", // three steps, the last one reports done
        "timer 1",
        "step 0",
        "step 1",
        "step 2", // dispatched while blocked: no idle calls
        "timer 2",
        "idle",
        "idle", // End-Idle resumed idle work
        "timer 3",
    };
    // Paint and other messages of the window system may come between; the order of these is what counts.
    std::vector<std::string> seen;
    for (const std::string& entry : window.log) {
        if (entry == "idle" || entry.rfind("timer", 0) == 0 || entry.rfind("step", 0) == 0)
            seen.push_back(entry);
    }
    EXPECT_EQ(seen, expected);
    EXPECT_GT(startup_duration_get(), 0u);
}

TEST_F(MessageLoopTest, AnIdleOperationThatAlwaysHasWorkRunsUntilTheWindowCloses)
{
    IdleWindow window;
    ASSERT_TRUE(window.open());
    window.always_idle = true;
    EXPECT_EQ(window.message_loop_run(), 0);
    EXPECT_EQ(window.idle_calls, 50);
}

TEST_F(MessageLoopTest, ACloseInsideADispatchEndsTheLoopBeforeTheNextMessage)
{
    // The first loop of the process handles what start-up left waiting before it starts; get it done.
    IdleWindow first;
    ASSERT_TRUE(first.open());
    os::message_post(first.handle_get(), WM_CLOSE_NOW, 0, 0);
    EXPECT_EQ(first.message_loop_run(), 0);

    IdleWindow window;
    ASSERT_TRUE(window.open());
    os::message_post(window.handle_get(), WM_CLOSE_NOW, 0, 0);
    os::thread_message_post(WM_AFTER, 0, 0);
    EXPECT_EQ(window.message_loop_run(), 0);
    os::Message message;
    ASSERT_TRUE(os::message_peek(message, {}, WM_AFTER, WM_AFTER, os::PM_REMOVE));
}

TEST_F(MessageLoopTest, WmQuitEndsOnlyTheInnerLoop)
{
    // Closing the main window would end the program with WM_QUIT; the windows here are not it.
    RecordingWindow main_window;
    ASSERT_TRUE(main_window.open());
    IdleWindow outer;
    ASSERT_TRUE(outer.open());
    os::message_post(outer.handle_get(), WM_NESTED, 0, 0);
    EXPECT_EQ(outer.message_loop_run(), 0);
    EXPECT_EQ(outer.inner_result, 7);
    EXPECT_FALSE(outer.inner_closed); // the inner window was still open when its loop ended
    os::Message message;
    EXPECT_FALSE(os::message_peek(message, {}, os::WM_QUIT, os::WM_QUIT, os::PM_REMOVE));
}

TEST_F(MessageLoopTest, ALoopWithoutAWindowOrWhileShuttingDownReturnsAtOnce)
{
    IdleWindow window;
    EXPECT_EQ(window.message_loop_run(), 0);
    ASSERT_TRUE(window.open());
    framework_gui_shutdown();
    EXPECT_EQ(window.message_loop_run(), 0);
    EXPECT_TRUE(window.log.empty() || window.log.back() != "idle");
}

} // namespace message_loop_test
