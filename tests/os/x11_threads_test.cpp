// Worker threads that post to other processes under the X server while the GUI thread makes and
// destroys windows: the posts read the native window table and the last X error, which the GUI thread
// changes. Also runs under ThreadSanitizer.

#include "framework/os/window/window_system.h"
#include "tests/os/x11_test_support.h"

#include <atomic>
#include <gtest/gtest.h>
#include <thread>
#include <vector>

namespace x11_threads_test {

using namespace os;
using namespace x11_test;

namespace {

    // The workers pass their index, 0 to 2, as wparam, so 99 marks the one closing message that
    // the GUI thread posts at the end.
    constexpr WParam LAST = 99;
    std::atomic<bool> g_last_seen { false };

    TEST(X11Threads, PostsToOtherProcessesFromWorkersWhileWindowsComeAndGo)
    {
        // Another process's framework window, which the workers post to and broadcast at.
        Peer peer([](int fd) {
            if (!window_system_start(BackendKind::X11))
                return;
            WindowClass c;
            c.name = u"Thread Peer";
            c.procedure = [](WindowHandle w, std::uint32_t m, WParam wp, LParam lp) -> LResult {
                // The peer does not register the message's name itself, so it takes any number of
                // the registered range. The range check keeps a system message whose wparam
                // happens to be 99 from ending it early.
                if (m >= REGISTERED_MESSAGE_FIRST && wp == LAST)
                    g_last_seen = true;
                return default_window_procedure(w, m, wp, lp);
            };
            (void)window_class_register(c);
            WindowCreate create;
            create.class_name = u"Thread Peer";
            create.title = u"Thread Peer";
            create.style = WS_POPUP;
            WindowHandle w = window_create(create);
            // Reported after the window exists, because the test looks the window up by its title
            // as soon as it has read this word.
            report(fd, "ready");
            pump_until(
                w, [] { return g_last_seen.load(); }, 10000);
            window_system_stop();
        });
        ASSERT_TRUE(peer.said("ready", 10000));
        ASSERT_TRUE(window_system_start(BackendKind::X11));
        std::uint32_t message = message_register("Tembrola Thread Test");
        ASSERT_NE(message, 0u);
        WindowHandle foreign = window_find(u"Thread Peer", nullptr);
        ASSERT_FALSE(is_null(foreign));
        WindowClass c;
        c.name = u"Thread Window";
        c.procedure = plain_procedure;
        ASSERT_TRUE(window_class_register(c));

        std::atomic<bool> done { false };
        std::atomic<int> posted { 0 };
        std::vector<std::thread> workers;
        for (int i = 0; i < 3; ++i) {
            // The index is copied because the loop changes it while the thread runs; the flags,
            // the message number and the peer's handle are shared by reference.
            workers.emplace_back([&, i] {
                while (!done.load()) {
                    // Worker 0 broadcasts and workers 1 and 2 post straight to the peer's window,
                    // so both ways of posting run beside the window changes below.
                    bool ok = i == 0 ? message_post(HWND_BROADCAST, message, WParam(i), 0)
                                     : message_post(foreign, message, WParam(i), 0);
                    if (ok)
                        ++posted;
                }
            });
        }
        WindowCreate create;
        create.class_name = u"Thread Window";
        create.style = WS_POPUP | WS_VISIBLE;
        create.size = { 20, 20 };
        // Each round adds a window and removes it again, with its pending messages dispatched in
        // between, so the window table keeps changing under the workers.
        for (int round = 0; round < 40; ++round) {
            WindowHandle w = window_create(create);
            ASSERT_FALSE(is_null(w));
            Message m;
            while (message_peek(m, {}, 0, 0, PM_REMOVE))
                message_dispatch(m);
            window_destroy(w);
        }
        // Must come before the joins: the workers leave their loops on this flag alone.
        done = true;
        for (std::thread& t : workers)
            t.join();
        // Single posts may fail, but if all of them did, the test would have exercised nothing.
        EXPECT_GT(posted.load(), 0);
        EXPECT_TRUE(message_post(foreign, message, LAST, 0)); // the peer may go
        window_system_stop();
    }

} // namespace

} // namespace x11_threads_test
