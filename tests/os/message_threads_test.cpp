// The window system and other threads: sends released by stopping, posting from many threads while the
// system stops, and the bounded queue of thread messages. These tests also run under ThreadSanitizer
// (tools/test.sh builds them in a tree of their own).

#include "framework/os/window/window_system.h"
#include "framework/os/window/window_system_internal.h"

#include <atomic>
#include <gtest/gtest.h>
#include <thread>
#include <vector>

namespace message_threads_test {

using namespace os;

namespace {

    std::atomic<int> g_handled { 0 };

    LResult counting_procedure(WindowHandle window, std::uint32_t message, WParam wparam, LParam lparam)
    {
        if (message >= WM_USER) {
            ++g_handled;
            return 1;
        }
        return default_window_procedure(window, message, wparam, lparam);
    }

    class MessageThreadsTest : public ::testing::Test {
    protected:
        void SetUp() override
        {
            g_handled = 0;
            ASSERT_TRUE(window_system_start(BackendKind::Headless));
            WindowClass c;
            c.name = u"Thread Window";
            c.procedure = counting_procedure;
            ASSERT_TRUE(window_class_register(c));
            WindowCreate create;
            create.class_name = u"Thread Window";
            create.style = WS_POPUP;
            window = window_create(create);
            ASSERT_FALSE(is_null(window));
        }
        void TearDown() override { window_system_stop(); }

        // The number of sends from other threads that wait for the GUI thread.
        static std::size_t sends_waiting()
        {
            detail::State* s = detail::state_get();
            std::lock_guard guard(s->queue_lock);
            return s->sent.size();
        }

        WindowHandle window {};
    };

    TEST_F(MessageThreadsTest, StoppingReleasesThreadsWaitingInASendWithAFailure)
    {
        // Two senders wait while the GUI thread does not read its queue; stopping fails both sends, and a
        // send that comes after the stop fails at once.
        std::atomic<int> returned { 0 };
        std::vector<LResult> results(2, -1);
        std::vector<std::thread> senders;
        for (int i = 0; i < 2; ++i) {
            senders.emplace_back([&, i] {
                results[std::size_t(i)] = message_send(window, WM_USER + 1, 0, 0);
                ++returned;
            });
        }
        while (sends_waiting() < 2)
            std::this_thread::yield(); // the senders are on their way; nothing else can be awaited
        EXPECT_EQ(returned.load(), 0);
        window_system_stop();
        for (std::thread& t : senders)
            t.join();
        EXPECT_EQ(results, (std::vector<LResult> { 0, 0 }));
        EXPECT_EQ(g_handled.load(), 0);
        EXPECT_EQ(message_send(window, WM_USER + 1, 0, 0), 0);
    }

    TEST_F(MessageThreadsTest, AProcedureThatStopsTheSystemReleasesItsSender)
    {
        WindowClass c;
        c.name = u"Stopping Window";
        c.procedure = [](WindowHandle w, std::uint32_t m, WParam wp, LParam lp) -> LResult {
            if (m == WM_USER + 2) {
                window_system_stop();
                return 99;
            }
            return default_window_procedure(w, m, wp, lp);
        };
        ASSERT_TRUE(window_class_register(c));
        WindowCreate create;
        create.class_name = u"Stopping Window";
        create.style = WS_POPUP;
        WindowHandle stopper = window_create(create);
        std::atomic<LResult> result { -1 };
        std::thread sender([&] { result = message_send(stopper, WM_USER + 2, 0, 0); });
        while (sends_waiting() < 1)
            std::this_thread::yield();
        Message m;
        EXPECT_FALSE(message_peek(m, {}, 0, 0, PM_REMOVE)); // handles the send, which stops everything
        sender.join();
        EXPECT_EQ(result.load(), 0);
        EXPECT_FALSE(window_system_is_running());
    }

    TEST_F(MessageThreadsTest, PostingAndSendingFromManyThreadsWhileTheSystemStops)
    {
        std::atomic<bool> stop_requested { false };
        std::atomic<int> refused_after_stop { 0 };
        std::vector<std::thread> threads;
        for (int i = 0; i < 6; ++i) {
            threads.emplace_back([&, i] {
                for (;;) {
                    bool stopping = stop_requested.load();
                    bool ok = false;
                    switch (i % 3) {
                    case 0:
                        ok = message_post(window, WM_USER + 3, WParam(i), 0);
                        break;
                    case 1:
                        ok = thread_message_post(WM_USER + 4, WParam(i), 0);
                        break;
                    default:
                        ok = message_send(window, WM_USER + 5, WParam(i), 0) != 0;
                        break;
                    }
                    if (stopping && !ok) {
                        ++refused_after_stop;
                        return;
                    }
                }
            });
        }
        // Let the GUI thread take some of the traffic, then stop under it.
        Message m;
        for (int taken = 0; taken < 200;) {
            if (message_peek(m, {}, 0, 0, PM_REMOVE)) {
                message_dispatch(m);
                ++taken;
            } else {
                message_wait();
            }
        }
        stop_requested = true;
        window_system_stop();
        for (std::thread& t : threads)
            t.join();
        EXPECT_EQ(refused_after_stop.load(), 6);
    }

    TEST_F(MessageThreadsTest, ThreadMessagesAreRefusedOnceTenThousandWait)
    {
        std::thread poster([] {
            for (int i = 0; i < 10000; ++i)
                ASSERT_TRUE(thread_message_post(WM_USER + 6, WParam(i), 0)) << i;
            EXPECT_FALSE(thread_message_post(WM_USER + 6, 10000, 0));
            EXPECT_FALSE(message_post({}, WM_USER + 6, 10000, 0)); // the same queue, by another name
        });
        poster.join();
        Message m;
        ASSERT_TRUE(message_peek(m, {}, 0, 0, PM_REMOVE));
        EXPECT_EQ(m.wparam, 0u);
        EXPECT_TRUE(thread_message_post(WM_USER + 6, 10000, 0)); // room for one again
    }

} // namespace

} // namespace message_threads_test
