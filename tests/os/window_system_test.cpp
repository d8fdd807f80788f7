// The window system on the headless backend: retrieval order, waking, sending across threads, timers,
// paint synthesis (and none for windows nobody sees), nested loops and WM_QUIT, creation and activation
// messages, mouse and keyboard input.

#include "framework/os/drawing/gdi.h"
#include "framework/os/window/clipboard.h"
#include "framework/os/window/window_dc.h"
#include "framework/os/window/window_system.h"

#include <atomic>
#include <chrono>
#include <functional>
#include <gtest/gtest.h>
#include <thread>

namespace window_system_test {

using namespace os;

namespace {

    // One message as the procedure received it. Tests compare the order and the arguments of these
    // records, so the window is kept too: all windows of a test write into the same log.
    struct Logged {
        WindowHandle window;
        std::uint32_t message;
        WParam wparam;
        LParam lparam;
    };

    // Filled only by test_procedure, so a message that a test peeks and does not dispatch never
    // shows up here. Creation writes to it as well, which is why tests clear it after creating
    // their windows and before the step they measure.
    std::vector<Logged> g_log;
    // Per-test override of the procedure. A value, even 0, is the final answer to the message;
    // nullopt, or an empty function, hands the message on to the default procedure.
    std::function<std::optional<LResult>(WindowHandle, std::uint32_t, WParam, LParam)> g_handler;

    LResult test_procedure(WindowHandle window, std::uint32_t message, WParam wparam, LParam lparam)
    {
        // Logging comes before the handler runs, so messages answered by the handler are recorded
        // too, and a message that causes others stands ahead of them in the log.
        g_log.push_back({ window, message, wparam, lparam });
        if (g_handler) {
            // The test is on the optional and not on the number inside it, so a handler can answer
            // 0 without falling through to the default procedure.
            if (std::optional<LResult> result = g_handler(window, message, wparam, lparam))
                return *result;
        }
        return default_window_procedure(window, message, wparam, lparam);
    }

    // Picks the wanted messages of one window out of the log. Log order and repeats are kept, so
    // comparing the result with a list checks the order and also that no message came twice.
    std::vector<std::uint32_t> logged_messages(
        WindowHandle window, std::initializer_list<std::uint32_t> wanted)
    {
        std::vector<std::uint32_t> out;
        for (const Logged& l : g_log) {
            if (l.window == window && std::find(wanted.begin(), wanted.end(), l.message) != wanted.end())
                out.push_back(l.message);
        }
        return out;
    }

    // Gives each test a freshly started headless system with one registered class, and stops it
    // afterwards. The log and the handler are globals that outlive a test, so the fixture resets
    // them.
    class WindowSystemTest : public ::testing::Test {
    protected:
        void SetUp() override
        {
            g_log.clear();
            g_handler = nullptr;
            // A fatal failure in SetUp makes GoogleTest skip the test body, so no test runs
            // against a system that did not start.
            ASSERT_TRUE(window_system_start(BackendKind::Headless));
            WindowClass c;
            c.name = u"Test Window";
            c.procedure = test_procedure;
            // Without this style a second quick press would arrive as a plain button down; the
            // double-click test depends on it.
            c.style = CS_DBLCLKS;
            ASSERT_TRUE(window_class_register(c));
        }

        void TearDown() override
        {
            window_system_stop();
            g_handler = nullptr;
        }

        // The rectangle is given by its edges, on the screen for a top-level window. The default
        // popup has no frame, so its client area starts at the window's own corner, and tests can
        // compute client points by subtracting left and top.
        WindowHandle create(Rect rect = { 100, 100, 500, 400 }, std::uint32_t style = WS_POPUP | WS_VISIBLE,
            WindowHandle parent = {})
        {
            WindowCreate create;
            create.class_name = u"Test Window";
            create.title = u"Test";
            create.style = style;
            create.position = { rect.left, rect.top };
            // Edges become a size here: the default { 100, 100, 500, 400 } gives a window of 400
            // by 300.
            create.size = { rect.width(), rect.height() };
            create.parent = parent;
            return window_create(create);
        }

        // Takes and dispatches every message that is there now, without waiting.
        void pump()
        {
            Message m;
            // The loop ends only when nothing more can be retrieved. A handler that answers
            // WM_PAINT without validating would therefore keep it running, since the paint message
            // is made again each time.
            while (message_peek(m, {}, 0, 0, PM_REMOVE)) {
                // WM_QUIT is taken out but not dispatched, and whatever is still queued behind it
                // stays there.
                if (m.message == WM_QUIT)
                    break;
                message_translate(m);
                message_dispatch(m);
            }
        }
    };

    // The sources are made ready in a different order from the expected one: timer, paint, quit,
    // key, post. The result can then only come from the ranking of the sources, not from their
    // age.
    TEST_F(WindowSystemTest, RetrievalOrderIsPostedInputQuitPaintTimer)
    {
        WindowHandle w = create();
        ASSERT_FALSE(is_null(w));
        pump();
        window_focus_set(w);
        pump();
        ASSERT_TRUE(timer_set(w, 7, 10));
        // The timer has a 10 ms period, so after 50 ms it is due before anything else below has
        // been queued.
        window_system_virtual_clock_get()->advance(50);
        window_invalidate(w, nullptr);
        quit_post(0);
        ASSERT_TRUE(input_key_send('A', false));
        ASSERT_TRUE(message_post(w, WM_USER, 1, 2));

        std::vector<std::uint32_t> order;
        Message m;
        // message_peek reports WM_QUIT like any other message, unlike message_get, whose result of
        // 0 would end the loop here before paint and timer were seen.
        while (message_peek(m, {}, 0, 0, PM_REMOVE)) {
            order.push_back(m.message);
            // Paint ranks above the timer and comes back until the area is validated; without this
            // the loop would take WM_PAINT forever and never reach WM_TIMER.
            if (m.message == WM_PAINT)
                window_validate(w, nullptr);
            if (m.message == WM_TIMER)
                break;
        }
        EXPECT_EQ(order, (std::vector<std::uint32_t> { WM_USER, WM_KEYDOWN, WM_QUIT, WM_PAINT, WM_TIMER }));
    }

    TEST_F(WindowSystemTest, PostingFromAnotherThreadWakesABlockedLoop)
    {
        WindowHandle w = create();
        pump();
        std::thread poster([w] {
            // The delay gives the main thread time to block in message_get. Should it be slower
            // than that, the message is already queued when it gets there, and the expectations
            // hold just the same.
            std::this_thread::sleep_for(std::chrono::milliseconds(50));
            message_post(w, WM_USER + 5, 42, 0);
        });
        Message m;
        // 1 means an ordinary message was taken; WM_QUIT would give 0.
        ASSERT_EQ(message_get(m), 1);
        poster.join();
        EXPECT_EQ(m.message, WM_USER + 5);
        EXPECT_EQ(m.wparam, 42u);
        EXPECT_EQ(m.window, w);
    }

    TEST_F(WindowSystemTest, SendingFromAnotherThreadRunsOnTheGuiThreadAndReturnsTheResult)
    {
        WindowHandle w = create();
        pump();
        std::thread::id handled_on;
        // Runs inside message_get on the main thread while the sender waits for its answer. That
        // is why it can record the thread it runs on, to be compared with the test's own thread at
        // the end.
        g_handler
            = [&](WindowHandle, std::uint32_t message, WParam wparam, LParam) -> std::optional<LResult> {
            if (message != WM_USER + 9)
                return std::nullopt;
            handled_on = std::this_thread::get_id();
            return LResult(wparam * 2);
        };
        std::atomic<LResult> result { 0 };
        std::thread sender([&] {
            // The sender blocks here until the main thread has run the handler, which doubles 21
            // to 42.
            result = message_send(w, WM_USER + 9, 21, 0);
            // message_get does not return for a sent message, so this post is what lets the main
            // thread go on. It is made only after the send has returned, so its arrival also shows
            // that the send was finished.
            message_post(w, WM_USER + 10, 0, 0);
        });
        Message m;
        ASSERT_EQ(message_get(m), 1); // the sent message is handled inside, then the post arrives
        // Joining first makes sure the result has been stored before it is read.
        sender.join();
        EXPECT_EQ(m.message, WM_USER + 10);
        EXPECT_EQ(result.load(), 42);
        EXPECT_EQ(handled_on, std::this_thread::get_id());
    }

    TEST_F(WindowSystemTest, SendingOnTheGuiThreadIsADirectCall)
    {
        WindowHandle w = create();
        g_log.clear();
        g_handler = [](WindowHandle, std::uint32_t message, WParam, LParam) -> std::optional<LResult> {
            return message == WM_USER ? std::optional<LResult>(77) : std::nullopt;
        };
        // The answer is there on return, without any message loop having run.
        EXPECT_EQ(message_send(w, WM_USER, 0, 0), 77);
        EXPECT_EQ(logged_messages(w, { WM_USER }).size(), 1u);
        Message m;
        // Looks for a queued copy: a send on the window's own thread must call the procedure and
        // leave nothing behind in the queue.
        EXPECT_FALSE(message_peek(m, {}, WM_USER, WM_USER, PM_REMOVE));
    }

    TEST_F(WindowSystemTest, TimerFiresOnTheVirtualClockWithItsMessageTime)
    {
        WindowHandle w = create();
        pump();
        VirtualClock* clock = window_system_virtual_clock_get();
        std::uint64_t start = clock->now_ms();
        ASSERT_TRUE(timer_set(w, 11320, 250));
        Message m;
        // With nothing but a timer to wait for, the headless loop moves the virtual clock to the
        // due time instead of sleeping. That is why the time can be compared exactly below.
        ASSERT_EQ(message_get(m), 1);
        EXPECT_EQ(m.message, WM_TIMER);
        EXPECT_EQ(m.wparam, 11320u);
        // The clock counts in 64 bits but a message carries a 32-bit time, so the expected value
        // is cut down the same way.
        EXPECT_EQ(m.time, std::uint32_t(start + 250));
        // Reports the time of the message retrieved last, not the current time.
        EXPECT_EQ(message_time_get(), m.time);
    }

    TEST_F(WindowSystemTest, ATimerHasOnePendingMessagePerWindowAndId)
    {
        WindowHandle w = create();
        WindowHandle other = create({ 0, 0, 50, 50 });
        pump();
        ASSERT_TRUE(timer_set(w, 1, 100));
        ASSERT_TRUE(timer_set(w, 2, 100));
        ASSERT_TRUE(timer_set(other, 1, 100));
        window_system_virtual_clock_get()->advance(1000); // ten periods pass without a retrieval

        std::vector<std::pair<WindowHandle, WParam>> fired;
        Message m;
        // The timer messages are taken without dispatching, and the loop must end by itself: ticks
        // missed during the ten periods are not made up for.
        while (message_peek(m, {}, WM_TIMER, WM_TIMER, PM_REMOVE))
            fired.emplace_back(m.window, m.wparam);
        // One message for each pair of window and id: (w, 1), (w, 2) and (other, 1), not ten for
        // each. The order among timers that are due together is not fixed here, so the pairs are
        // searched for instead of compared as a list.
        ASSERT_EQ(fired.size(), 3u);
        EXPECT_NE(std::find(fired.begin(), fired.end(), std::make_pair(w, WParam(1))), fired.end());
        EXPECT_NE(std::find(fired.begin(), fired.end(), std::make_pair(w, WParam(2))), fired.end());
        EXPECT_NE(std::find(fired.begin(), fired.end(), std::make_pair(other, WParam(1))), fired.end());
    }

    TEST_F(WindowSystemTest, SettingATimerAgainRestartsItAndKillingItRemovesThePendingTick)
    {
        WindowHandle w = create();
        pump();
        VirtualClock* clock = window_system_virtual_clock_get();
        ASSERT_TRUE(timer_set(w, 5, 100));
        clock->advance(90);
        ASSERT_TRUE(timer_set(w, 5, 100)); // restarts: due 100 ms from now
        // 110 ms after the first setting, which would have fired at 100. The second setting, made
        // at 90, moved the due time to 190.
        clock->advance(20);
        Message m;
        EXPECT_FALSE(message_peek(m, {}, WM_TIMER, WM_TIMER, PM_REMOVE));
        // Reaches 190 ms exactly, so the restarted timer is due now.
        clock->advance(80);
        // PM_NOREMOVE leaves the tick pending, so that the kill below has something to remove.
        EXPECT_TRUE(message_peek(m, {}, WM_TIMER, WM_TIMER, PM_NOREMOVE));
        EXPECT_TRUE(timer_kill(w, 5));
        EXPECT_FALSE(message_peek(m, {}, WM_TIMER, WM_TIMER, PM_REMOVE));
        // The timer is gone already, and killing an unknown one reports false.
        EXPECT_FALSE(timer_kill(w, 5));
    }

    TEST_F(WindowSystemTest, TimersOfADestroyedWindowStop)
    {
        WindowHandle w = create();
        pump();
        ASSERT_TRUE(timer_set(w, 5, 10));
        ASSERT_TRUE(window_destroy(w));
        window_system_virtual_clock_get()->advance(100);
        Message m;
        // Peeks without a filter, so it covers more than the timer: the destroyed window must have
        // left no other message to retrieve either.
        EXPECT_FALSE(message_peek(m, {}, 0, 0, PM_REMOVE));
        // A timer cannot be set for a window that no longer exists.
        EXPECT_FALSE(timer_set(w, 5, 10));
    }

    TEST_F(WindowSystemTest, PaintIsMadeFromTheInvalidAreaAndStopsOnceValidated)
    {
        WindowHandle w = create();
        pump();
        Rect a { 10, 10, 20, 20 };
        Rect b { 15, 15, 40, 30 };
        window_invalidate(w, &a);
        window_invalidate(w, &b);
        std::vector<PaintInfo> paints;
        // Paints in the regular way: window_paint_begin fills in the area to paint, and after the
        // pair the window has no update area left. The infos are kept so that the area can be
        // checked after the pump.
        g_handler
            = [&](WindowHandle window, std::uint32_t message, WParam, LParam) -> std::optional<LResult> {
            if (message != WM_PAINT)
                return std::nullopt;
            PaintInfo info;
            window_paint_begin(window, info);
            paints.push_back(info);
            window_paint_end(window, info);
            return 0;
        };
        pump();
        ASSERT_EQ(paints.size(), 1u); // two invalidations, one paint
        // The bounding box of both rectangles: left and top come from a, right and bottom from b.
        EXPECT_EQ(paints[0].rect, (Rect { 10, 10, 40, 30 }));
        // Summing the rectangles shows whether the region is the exact union without overlaps: 100
        // for a, 375 for b, less the shared 5 by 5 square, is 450. The bounding box would give 30
        // * 20 = 600.
        long area = 0;
        for (const Rect& r : paints[0].region.rects_get())
            area += long(r.width()) * r.height();
        EXPECT_EQ(area, 100 + 25 * 15 - 25); // the union, with the overlap counted once
        Rect dummy;
        // False means that there is no update area, so the second pump finds nothing to paint.
        EXPECT_FALSE(window_update_rect_get(w, dummy));
        pump();
        EXPECT_EQ(paints.size(), 1u);
    }

    TEST_F(WindowSystemTest, InvalidationIsClippedToTheClientAreaAndHiddenWindowsAreNotPainted)
    {
        WindowHandle w = create({ 0, 0, 100, 50 });
        pump();
        Rect outside { 90, 40, 300, 300 };
        window_invalidate(w, &outside);
        Rect update;
        ASSERT_TRUE(window_update_rect_get(w, update));
        // The client area is 100 by 50, so only the corner from (90, 40) to (100, 50) remains of
        // the rectangle.
        EXPECT_EQ(update, (Rect { 90, 40, 100, 50 }));
        window_show(w, SW_HIDE);
        // The window is now hidden with an update area from before and a fresh invalidation on
        // top; neither may lead to a paint message.
        window_invalidate(w, nullptr);
        // The first pump may have logged a paint from when the window was shown, so the log has to
        // start empty here.
        g_log.clear();
        pump();
        EXPECT_TRUE(logged_messages(w, { WM_PAINT }).empty());
    }

    TEST_F(WindowSystemTest, AProcedureThatDoesNotValidateIsAskedToPaintAgain)
    {
        WindowHandle w = create();
        pump();
        // Claims to have handled WM_PAINT but validates nothing, so the update area stays and the
        // next peek makes the message again.
        g_handler = [](WindowHandle, std::uint32_t message, WParam, LParam) -> std::optional<LResult> {
            return message == WM_PAINT ? std::optional<LResult>(0) : std::nullopt;
        };
        window_invalidate(w, nullptr);
        Message m;
        ASSERT_TRUE(message_peek(m, {}, 0, 0, PM_REMOVE));
        EXPECT_EQ(m.message, WM_PAINT);
        message_dispatch(m);
        ASSERT_TRUE(message_peek(m, {}, 0, 0, PM_REMOVE));
        EXPECT_EQ(m.message, WM_PAINT);
        // Called directly to get past the handler above. The default treatment of WM_PAINT
        // validates the window, which ends the repetition.
        default_window_procedure(w, WM_PAINT, 0, 0);
        EXPECT_FALSE(message_peek(m, {}, 0, 0, PM_REMOVE));
    }

    // Runs one message loop inside a handler of another. The first quit must be used up by the
    // inner loop, so that the outer one goes on until it gets a quit of its own.
    TEST_F(WindowSystemTest, QuitEndsOnlyTheInnermostLoop)
    {
        WindowHandle w = create();
        pump();
        std::vector<std::string> events;
        // Returns the exit code given to quit_post, which WM_QUIT carries in its wparam, or -1
        // when message_get reports an error.
        auto run_loop = [&]() -> int {
            Message m;
            int got;
            while ((got = message_get(m)) > 0)
                message_dispatch(m);
            return got < 0 ? -1 : int(m.wparam);
        };
        g_handler
            = [&](WindowHandle window, std::uint32_t message, WParam, LParam) -> std::optional<LResult> {
            // Dispatched by the outer loop. It queues the message that will quit the inner loop,
            // then blocks in that loop until code 7 comes back.
            if (message == WM_USER + 1) {
                events.push_back("inner start");
                message_post(window, WM_USER + 2, 0, 0);
                int code = run_loop();
                events.push_back("inner end " + std::to_string(code));
                // Posted only after the inner loop has ended, so just the outer loop can deliver
                // it. Had the first quit still been in force, the outer loop would have returned 7
                // and this message would never have been handled.
                message_post(window, WM_USER + 3, 0, 0);
                return 0;
            }
            if (message == WM_USER + 2) {
                quit_post(7);
                return 0;
            }
            if (message == WM_USER + 3) {
                events.push_back("outer goes on");
                quit_post(3);
                return 0;
            }
            return std::nullopt;
        };
        message_post(w, WM_USER + 1, 0, 0);
        int outer = run_loop();
        EXPECT_EQ(outer, 3);
        EXPECT_EQ(events, (std::vector<std::string> { "inner start", "inner end 7", "outer goes on" }));
    }

    TEST_F(WindowSystemTest, CreationSendsItsMessagesInOrderAndARefusalFailsIt)
    {
        g_log.clear();
        // Created without WS_VISIBLE, so that showing and activating the window add nothing to the
        // sequence.
        WindowHandle w = create({ 0, 0, 10, 10 }, WS_POPUP);
        ASSERT_FALSE(is_null(w));
        EXPECT_EQ(
            logged_messages(w, { WM_GETMINMAXINFO, WM_NCCREATE, WM_NCCALCSIZE, WM_CREATE, WM_SIZE, WM_MOVE }),
            (std::vector<std::uint32_t> {
                WM_GETMINMAXINFO, WM_NCCREATE, WM_NCCALCSIZE, WM_CREATE, WM_SIZE, WM_MOVE }));

        // Answering WM_CREATE with -1 refuses the window, and window_create must then return a
        // null handle.
        g_handler = [](WindowHandle, std::uint32_t message, WParam, LParam) -> std::optional<LResult> {
            return message == WM_CREATE ? std::optional<LResult>(-1) : std::nullopt;
        };
        EXPECT_TRUE(is_null(create()));
        WindowCreate unknown;
        unknown.class_name = u"No Such Class";
        EXPECT_TRUE(is_null(window_create(unknown)));
    }

    TEST_F(WindowSystemTest, TheNonClientSizeAnswerSetsTheClientArea)
    {
        // A window that draws its own frame: 5 pixels of border and a 20-pixel caption.
        int32_t border = 5;
        // border is captured by reference, so raising it to 7 later changes the answer to the next
        // WM_NCCALCSIZE without a new handler.
        g_handler
            = [&](WindowHandle, std::uint32_t message, WParam, LParam lparam) -> std::optional<LResult> {
            if (message != WM_NCCALCSIZE)
                return std::nullopt;
            // rects[0] comes in as the window's proposed rectangle and is shrunk in place to the
            // client area. Its edges are what later decides the client size and origin.
            auto* size = reinterpret_cast<NonClientSize*>(lparam);
            size->rects[0].left += border;
            size->rects[0].right -= border;
            size->rects[0].top += 20 + border;
            size->rects[0].bottom -= border;
            return 0;
        };
        WindowHandle w = create({ 100, 100, 300, 250 });
        // The window is 200 by 150: the width loses 5 on both sides, giving 190, and the height
        // loses 25 at the top and 5 at the bottom, giving 120.
        EXPECT_EQ(window_client_rect_get(w), (Rect { 0, 0, 190, 120 }));
        EXPECT_EQ(window_client_to_screen(w, { 0, 0 }), (Point { 105, 125 }));
        ASSERT_TRUE(window_move(w, { 0, 0, 400, 300 }));
        // The move also asks for the client area anew: 400 - 10 = 390 and 300 - 30 = 270.
        EXPECT_EQ(window_client_rect_get(w), (Rect { 0, 0, 390, 270 }));
        // The surface covers the whole window with its frame, so it has the window's size and not
        // that of the client area.
        WindowSurface surface = window_surface_get(w);
        EXPECT_EQ(surface.width, 400);
        EXPECT_EQ(surface.height, 300);
        // A thicker frame, applied without a size (the frame change): the client area is smaller, and
        // the window hears of its new size.
        border = 7;
        // Drops the size messages from creating and moving, so that the one found below can only
        // come from the frame change.
        g_log.clear();
        // The zeros are not used, since the flags keep position and size. SWP_FRAMECHANGED is what
        // makes the system send WM_NCCALCSIZE again although the rectangle stays the same.
        ASSERT_TRUE(window_position_set(
            w, {}, 0, 0, 0, 0, SWP_NOSIZE | SWP_NOMOVE | SWP_NOZORDER | SWP_NOACTIVATE | SWP_FRAMECHANGED));
        // With a border of 7 the width is 400 - 14 = 386, and the height is 300 - 27 - 7 = 266.
        EXPECT_EQ(window_client_rect_get(w), (Rect { 0, 0, 386, 266 }));
        const auto sized = std::find_if(g_log.begin(), g_log.end(),
            [&](const Logged& l) { return l.window == w && l.message == WM_SIZE; });
        // Has to be fatal, because the next line reads through the iterator.
        ASSERT_NE(sized, g_log.end()) << "no size message after the frame change";
        // WM_SIZE packs the client width into the low 16 bits and the height into the 16 bits
        // above.
        EXPECT_EQ(sized->lparam, LParam(386 | (266 << 16)));
    }

    TEST_F(WindowSystemTest, DestroyingSendsDestroyParentFirstAndFinalDestroyChildFirst)
    {
        WindowHandle parent = create();
        WindowHandle child = create({ 0, 0, 10, 10 }, WS_CHILD | WS_VISIBLE, parent);
        ASSERT_FALSE(is_null(child));
        g_log.clear();
        ASSERT_TRUE(window_destroy(parent));
        std::vector<std::pair<WindowHandle, std::uint32_t>> order;
        // The order between two windows matters here, so the log is walked directly;
        // logged_messages would show only one window at a time.
        for (const Logged& l : g_log) {
            if (l.message == WM_DESTROY || l.message == WM_NCDESTROY)
                order.emplace_back(l.window, l.message);
        }
        // WM_DESTROY goes down the tree while the children still exist, and WM_NCDESTROY comes
        // back up, so a parent's last message arrives after those of its children.
        EXPECT_EQ(order,
            (std::vector<std::pair<WindowHandle, std::uint32_t>> { { parent, WM_DESTROY },
                { child, WM_DESTROY }, { child, WM_NCDESTROY }, { parent, WM_NCDESTROY } }));
        // The child was never destroyed by name; it went with its parent. Posting to a destroyed
        // window is refused and reports false.
        EXPECT_FALSE(window_is_valid(child));
        EXPECT_FALSE(message_post(parent, WM_USER, 0, 0));
    }

    TEST_F(WindowSystemTest, ActivationAndFocusMessagesGoToTheOldWindowFirst)
    {
        WindowHandle a = create({ 0, 0, 50, 50 });
        // Created hidden, so that a stays the active window until b is shown below.
        WindowHandle b = create({ 60, 0, 110, 50 }, WS_POPUP);
        pump();
        ASSERT_EQ(window_active_get(), a);
        ASSERT_EQ(window_focus_get(), a);
        g_log.clear();
        window_show(b, SW_SHOW);
        std::vector<std::pair<WindowHandle, std::uint32_t>> order;
        for (const Logged& l : g_log) {
            if (l.message == WM_NCACTIVATE || l.message == WM_ACTIVATE || l.message == WM_KILLFOCUS
                || l.message == WM_SETFOCUS)
                order.emplace_back(l.window, l.message);
        }
        // Three steps: the old window is deactivated, the new one is activated, and only then does
        // the focus move. Within each step the non-client message precedes the client one, and the
        // loss precedes the gain.
        EXPECT_EQ(order,
            (std::vector<std::pair<WindowHandle, std::uint32_t>> { { a, WM_NCACTIVATE }, { a, WM_ACTIVATE },
                { b, WM_NCACTIVATE }, { b, WM_ACTIVATE }, { a, WM_KILLFOCUS }, { b, WM_SETFOCUS } }));
        EXPECT_EQ(window_active_get(), b);
        EXPECT_EQ(window_focus_get(), b);
    }

    TEST_F(WindowSystemTest, MouseMessagesFollowTheHitTestAndTheCapture)
    {
        // The top 20 pixels are the caption the window draws itself.
        g_handler = [](WindowHandle window, std::uint32_t message, WParam,
                        LParam lparam) -> std::optional<LResult> {
            if (message != WM_NCHITTEST)
                return std::nullopt;
            // Both coordinates are signed 16-bit halves of lparam. Without the narrowing casts, a
            // point left of or above the screen origin would turn into a large positive number.
            Point p { std::int16_t(lparam & 0xFFFF), std::int16_t((lparam >> 16) & 0xFFFF) };
            Rect r = window_rect_get(window);
            return p.y < r.top + 20 ? HTCAPTION : HTCLIENT;
        };
        WindowHandle w = create({ 100, 100, 300, 300 });
        pump();

        // A press in the client area carries the button state and client coordinates: (150, 150)
        // less the corner (100, 100) is (50, 50). A press on the caption carries the hit-test code
        // and screen coordinates, so (150, 105) stays as it is.
        struct Row {
            Point at;
            std::uint32_t message;
            WParam wparam;
            LParam lparam;
        };
        const Row rows[] = {
            { { 150, 150 }, WM_LBUTTONDOWN, MK_LBUTTON, (50 << 16) | 50 },
            { { 150, 105 }, WM_NCLBUTTONDOWN, HTCAPTION, (105 << 16) | 150 },
        };
        for (const Row& row : rows) {
            SCOPED_TRACE(row.message);
            input_mouse_move_send(row.at);
            // Button 0 is the left one, and the flag tells whether it is being released, so false
            // is a press.
            input_mouse_button_send(0, false);
            Message m;
            std::vector<Message> taken;
            // The messages are taken but not dispatched: dispatching the press on the caption
            // would start dragging the window. The mouse move may come first, so the press is
            // looked for at the end of the list.
            while (message_peek(m, {}, 0, 0, PM_REMOVE))
                taken.push_back(m);
            ASSERT_FALSE(taken.empty());
            EXPECT_EQ(taken.back().message, row.message);
            EXPECT_EQ(taken.back().wparam, row.wparam);
            EXPECT_EQ(taken.back().lparam, row.lparam);
            input_mouse_button_send(0, true);
            pump();
            // Leaves a long gap before the next press, so that it cannot count as the second half
            // of a double click.
            window_system_virtual_clock_get()->advance(1000);
        }

        // With the capture, even a point outside the window is reported to it, in client coordinates.
        mouse_capture_set(w);
        input_mouse_move_send({ 20, 30 });
        Message m;
        ASSERT_TRUE(message_peek(m, {}, 0, 0, PM_REMOVE));
        EXPECT_EQ(m.message, WM_MOUSEMOVE);
        EXPECT_EQ(m.window, w);
        // 20 - 100 = -80 and 30 - 100 = -70. Client coordinates go negative to the left of and
        // above the window, so the halves are read back as signed numbers.
        EXPECT_EQ(std::int16_t(m.lparam & 0xFFFF), -80);
        EXPECT_EQ(std::int16_t(m.lparam >> 16), -70);
        EXPECT_TRUE(mouse_capture_release());
    }

    TEST_F(WindowSystemTest, DraggingTheCaptionMovesTheWindowAndEscapePutsItBack)
    {
        // The window draws its own caption: the top 20 pixels.
        g_handler = [](WindowHandle window, std::uint32_t message, WParam,
                        LParam lparam) -> std::optional<LResult> {
            if (message != WM_NCHITTEST)
                return std::nullopt;
            Point p { std::int16_t(lparam & 0xFFFF), std::int16_t((lparam >> 16) & 0xFFFF) };
            return p.y < window_rect_get(window).top + 20 ? HTCAPTION : HTCLIENT;
        };
        WindowHandle w = create({ 100, 100, 300, 300 });
        pump();
        g_log.clear();
        // Row 110 lies above 100 + 20, so the hit test answers HTCAPTION. The whole gesture is
        // queued before the pump; dispatching the press starts the drag, which then takes the move
        // and the release from the queue.
        input_mouse_move_send({ 150, 110 });
        input_mouse_button_send(0, false);
        input_mouse_move_send({ 180, 150 });
        input_mouse_button_send(0, true);
        pump();
        // The pointer went from (150, 110) to (180, 150), so the window moves by 30 and 40 and
        // keeps its size.
        EXPECT_EQ(window_rect_get(w), (Rect { 130, 140, 330, 340 }));
        EXPECT_EQ(logged_messages(w, { WM_ENTERSIZEMOVE, WM_MOVING, WM_EXITSIZEMOVE }),
            (std::vector<std::uint32_t> { WM_ENTERSIZEMOVE, WM_MOVING, WM_EXITSIZEMOVE }));
        // The drag must give up the mouse capture when it ends, or later input would still go to
        // this window.
        EXPECT_TRUE(is_null(mouse_capture_get()));

        // The window's top is now 140, so 145 is on the caption again and a second drag begins.
        input_mouse_move_send({ 150, 145 });
        input_mouse_button_send(0, false);
        input_mouse_move_send({ 400, 400 });
        input_key_send(VK_ESCAPE, false);
        pump();
        // Escape goes back to where this drag began, not to where the window was created.
        EXPECT_EQ(window_rect_get(w), (Rect { 130, 140, 330, 340 }));
        // Escape ended the drag with the button still down; the release brings the simulated mouse
        // back to rest.
        input_mouse_button_send(0, true);
        pump();
    }

    TEST_F(WindowSystemTest, DraggingABorderSizesTheWindow)
    {
        g_handler = [](WindowHandle window, std::uint32_t message, WParam,
                        LParam lparam) -> std::optional<LResult> {
            if (message != WM_NCHITTEST)
                return std::nullopt;
            Point p { std::int16_t(lparam & 0xFFFF), std::int16_t((lparam >> 16) & 0xFFFF) };
            // The last 4 pixels on the right count as the border: with the right edge at 300, the
            // press at 298 is past 296 and answers HTRIGHT.
            return p.x >= window_rect_get(window).right - 4 ? HTRIGHT : HTCLIENT;
        };
        WindowHandle w = create({ 100, 100, 300, 300 });
        pump();
        input_mouse_move_send({ 298, 200 });
        input_mouse_button_send(0, false);
        input_mouse_move_send({ 348, 260 });
        input_mouse_button_send(0, true);
        pump();
        // The pointer moves by 50 and 60, but dragging the right border uses only the horizontal
        // part: the right edge goes from 300 to 350 and the height stays 200.
        EXPECT_EQ(window_rect_get(w), (Rect { 100, 100, 350, 300 }));
        EXPECT_EQ(window_client_rect_get(w), (Rect { 0, 0, 250, 200 }));
    }

    TEST_F(WindowSystemTest, ASecondQuickPressIsADoubleClickForAClassThatAsksForIt)
    {
        WindowHandle w = create();
        pump();
        input_mouse_move_send({ 200, 200 });
        std::vector<std::uint32_t> presses;
        for (int i = 0; i < 2; ++i) {
            input_mouse_button_send(0, false);
            input_mouse_button_send(0, true);
            // Only 100 ms pass between the presses and the pointer does not move, so the second
            // press counts as a double click.
            window_system_virtual_clock_get()->advance(100);
        }
        Message m;
        // WM_LBUTTONUP lies between the two ends of this range, which is why the releases appear
        // in the list as well.
        while (message_peek(m, w, WM_LBUTTONDOWN, WM_LBUTTONDBLCLK, PM_REMOVE))
            presses.push_back(m.message);
        // The double click replaces the second button down and is not added to it; both releases
        // still come.
        EXPECT_EQ(presses,
            (std::vector<std::uint32_t> { WM_LBUTTONDOWN, WM_LBUTTONUP, WM_LBUTTONDBLCLK, WM_LBUTTONUP }));
    }

    TEST_F(WindowSystemTest, InputToADisabledWindowIsDropped)
    {
        WindowHandle w = create();
        pump();
        window_enable(w, false);
        input_mouse_move_send({ 200, 200 });
        input_mouse_button_send(0, false);
        Message m;
        // The filter covers the mouse messages for all windows, so the input must not have been
        // passed on to another window either.
        EXPECT_FALSE(message_peek(m, {}, WM_MOUSEFIRST, WM_MOUSELAST, PM_REMOVE));
    }

    TEST_F(WindowSystemTest, MouseMovesAreMergedToTheLatestPosition)
    {
        WindowHandle w = create();
        pump();
        // Nine moves, from x = 110 to x = 190, are sent without a retrieval between them.
        for (int x = 110; x < 200; x += 10)
            input_mouse_move_send({ x, 150 });
        std::vector<LParam> moves;
        Message m;
        while (message_peek(m, w, WM_MOUSEMOVE, WM_MOUSEMOVE, PM_REMOVE))
            moves.push_back(m.lparam);
        ASSERT_EQ(moves.size(), 1u);
        // The last position wins: 190 less the window's left edge at 100 is 90.
        EXPECT_EQ(moves[0] & 0xFFFF, 90);
    }

    TEST_F(WindowSystemTest, PeekFiltersByWindowRangeAndKind)
    {
        WindowHandle a = create({ 0, 0, 50, 50 });
        WindowHandle b = create({ 60, 0, 110, 50 });
        pump();
        message_post(a, WM_USER + 1, 0, 0);
        message_post(b, WM_USER + 2, 0, 0);
        message_post(a, WM_APP, 0, 0);
        Message m;
        // The message for b is found although one for a was posted earlier; the window filter
        // passes over that one and leaves it queued.
        ASSERT_TRUE(message_peek(m, b, 0, 0, PM_REMOVE));
        EXPECT_EQ(m.message, WM_USER + 2);
        // PM_NOREMOVE keeps WM_APP in the queue, where it stays behind the older WM_USER + 1.
        ASSERT_TRUE(message_peek(m, {}, WM_APP, WM_APP, PM_NOREMOVE));
        EXPECT_EQ(m.window, a);
        window_invalidate(a, nullptr);
        // Restricted to paint, the peek may return a paint message or nothing; the expectation
        // fails only if one of the waiting posted messages gets through.
        EXPECT_FALSE(message_peek(m, {}, 0, 0, PM_REMOVE | PM_QS_PAINT) && m.message != WM_PAINT);
        ASSERT_TRUE(message_peek(m, {}, 0, 0, PM_REMOVE | PM_QS_POSTMESSAGE));
        // The oldest posted message still waiting. Reading it here also shows that the earlier
        // filtered peeks did not remove it.
        EXPECT_EQ(m.message, WM_USER + 1);
    }

    TEST_F(WindowSystemTest, TheClipboardMakesEachTextFormatFromTheOther)
    {
        // Only Unicode text is stored. Asking for CF_TEXT must convert it to Windows-1252, where
        // the e with acute accent is byte E9 and the euro sign is byte 80.
        ASSERT_TRUE(clipboard_text_set(u"Caf\u00e9 \u20ac"));
        std::optional<std::string> narrow = clipboard_get(CF_TEXT);
        ASSERT_TRUE(narrow);
        // The terminating zero is part of the clipboard data, so it has to be appended to the
        // expected string.
        EXPECT_EQ(*narrow, std::string("Caf\xe9 \x80", 6) + '\0');
        // The other direction: bytes 93 and 94 are the curly quotation marks of Windows-1252. The
        // text read back has no terminator.
        ASSERT_TRUE(clipboard_set({ { CF_TEXT, std::string("\x93quoted\x94", 8) + '\0' } }));
        EXPECT_EQ(clipboard_text_get(), std::u16string(u"\u201cquoted\u201d"));
        // Text is converted only into the other text format; a file list is not made from it.
        EXPECT_FALSE(clipboard_has(CF_HDROP));
    }

    TEST_F(WindowSystemTest, ClipboardListenersHearOfChanges)
    {
        WindowHandle w = create();
        pump();
        ASSERT_TRUE(clipboard_listener_add(w));
        ASSERT_TRUE(clipboard_text_set(u"x"));
        Message m;
        // The notice waits in the listener's queue, so it can be peeked like a posted message.
        ASSERT_TRUE(message_peek(m, w, WM_CLIPBOARDUPDATE, WM_CLIPBOARDUPDATE, PM_REMOVE));
    }

    TEST_F(WindowSystemTest, OnlyTopLevelWindowsHaveAnOpacity)
    {
        WindowHandle top = create();
        WindowHandle child = create({ 0, 0, 10, 10 }, WS_CHILD | WS_VISIBLE, top);
        // 255 is fully opaque, the value of a window whose opacity was never set. A child and a
        // destroyed window report it as well.
        EXPECT_EQ(window_opacity_get(top), 255);
        ASSERT_TRUE(window_opacity_set(top, 64));
        EXPECT_EQ(window_opacity_get(top), 64);
        EXPECT_FALSE(window_opacity_set(child, 64));
        EXPECT_EQ(window_opacity_get(child), 255);
        window_destroy(top);
        EXPECT_EQ(window_opacity_get(top), 255);
    }

    TEST_F(WindowSystemTest, OnlyTopLevelWindowsAskForTheWindowManagersFrame)
    {
        WindowHandle top = create();
        WindowHandle child = create({ 0, 0, 10, 10 }, WS_CHILD | WS_VISIBLE, top);
        EXPECT_FALSE(window_decorations_get(top)); // the framework draws its own frame by default
        ASSERT_TRUE(window_decorations_set(top, true));
        EXPECT_TRUE(window_decorations_get(top));
        // The window manager's frame lies outside: the window keeps its rectangle and client area.
        EXPECT_EQ(window_client_screen_rect_get(top), window_rect_get(top));
        ASSERT_TRUE(window_decorations_set(top, false));
        EXPECT_FALSE(window_decorations_get(top));
        EXPECT_FALSE(window_decorations_set(child, true));
        EXPECT_FALSE(window_decorations_get(child));
        window_destroy(top);
        // The handle was a top-level window until the line above; once destroyed, it is refused
        // like a child.
        EXPECT_FALSE(window_decorations_set(top, true));
    }

    TEST_F(WindowSystemTest, FindingAWindowByClassAndCaption)
    {
        WindowHandle w = create();
        // The class name is compared without regard to case, while the caption must match exactly,
        // as the search for the lower-case caption below shows. A null class name matches a window
        // of any class.
        EXPECT_EQ(window_find(u"test window", u"Test"), w);
        EXPECT_EQ(window_find(nullptr, u"Test"), w);
        EXPECT_TRUE(is_null(window_find(u"Test Window", u"test")));
        window_text_set(w, u"Renamed");
        EXPECT_EQ(window_text_get(w), u"Renamed");
        EXPECT_EQ(window_find(u"Test Window", u"Renamed"), w);
    }

    TEST_F(WindowSystemTest, TheKeyboardHookSeesKeysFirstAndMaySwallowThem)
    {
        WindowHandle w = create();
        pump();
        // Static storage lets the hook lambda use the list without capturing it. The list then
        // outlives the test body, so it is emptied before use.
        static std::vector<WParam> hooked;
        hooked.clear();
        keyboard_hook_set([](const Message& m) {
            hooked.push_back(m.wparam);
            // The return value decides: true swallows the key, which then never reaches a window,
            // and false lets it pass.
            return m.wparam == VK_F5; // F5 is swallowed
        });
        input_key_send(VK_F5, false);
        input_key_send('Q', false);
        std::vector<WParam> arrived;
        Message m;
        while (message_peek(m, w, WM_KEYDOWN, WM_KEYDOWN, PM_REMOVE))
            arrived.push_back(m.wparam);
        // The hook saw both keys, but only Q went on to the window.
        EXPECT_EQ(hooked, (std::vector<WParam> { VK_F5, 'Q' }));
        EXPECT_EQ(arrived, (std::vector<WParam> { 'Q' }));
        // Takes the hook out again, so that it does not see keys sent later.
        keyboard_hook_set(nullptr);
    }

    TEST_F(WindowSystemTest, TheCaretBelongsToOneWindowAndCountsItsHides)
    {
        WindowHandle w = create();
        pump();
        // There is no caret yet, so there is nothing to show.
        EXPECT_FALSE(caret_show(w));
        ASSERT_TRUE(caret_create(w, 2, 16));
        EXPECT_FALSE(caret_is_visible()); // a new caret starts hidden
        EXPECT_TRUE(caret_show(w));
        EXPECT_TRUE(caret_is_visible());
        // Hides add up: after two of them, the single show below still leaves one outstanding.
        EXPECT_TRUE(caret_hide(w));
        EXPECT_TRUE(caret_hide(w));
        EXPECT_TRUE(caret_show(w));
        EXPECT_FALSE(caret_is_visible()); // hidden twice, shown once
        EXPECT_TRUE(caret_position_set({ 5, 7 }));
        EXPECT_EQ(caret_position_get(), (Point { 5, 7 }));
        window_destroy(w);
        EXPECT_FALSE(caret_destroy()); // it went with its window
    }

    TEST_F(WindowSystemTest, KeystrokesGoOnlyToTheNamedWindow)
    {
        WindowHandle a = create({ 0, 0, 50, 50 });
        WindowHandle b = create({ 60, 0, 110, 50 });
        pump();
        // b was created visible after a and nothing has activated a since, so these keys reach a
        // because it was named and not because it had the focus.
        ASSERT_TRUE(keystrokes_send(a, { { 'X', false }, { 'X', true } }));
        std::vector<WindowHandle> targets;
        Message m;
        while (message_peek(m, {}, WM_KEYFIRST, WM_KEYLAST, PM_REMOVE))
            targets.push_back(m.window);
        // One entry for the press and one for the release. The messages are not translated here,
        // so no character message joins them.
        EXPECT_EQ(targets, (std::vector<WindowHandle> { a, a }));
        // A handle that belongs to no window makes the call fail.
        EXPECT_FALSE(keystrokes_send(WindowHandle(0x7777777), { { 'X', false } }));
        (void)b;
    }

} // namespace

namespace {

    TEST_F(WindowSystemTest, TheCaretBlinksOnATimerWhileItIsShown)
    {
        WindowHandle w = create();
        pump();
        VirtualClock* clock = window_system_virtual_clock_get();
        ASSERT_NE(clock, nullptr);
        ASSERT_TRUE(caret_create(w, 2, 16));
        EXPECT_FALSE(caret_is_lit()); // created hidden
        ASSERT_TRUE(caret_blink_time_set(300));
        ASSERT_TRUE(caret_show(w));
        EXPECT_TRUE(caret_is_lit());
        Message m;
        struct Step {
            std::uint64_t advance_ms;
            bool lit;
        };
        // The times add up from the moment the caret was shown: lit at 299 ms, dark at 300, lit at
        // 600 and dark at 900. The first step checks that the blink does not come one millisecond
        // early.
        for (Step step : { Step { 299, true }, Step { 1, false }, Step { 300, true }, Step { 300, false } }) {
            SCOPED_TRACE(step.advance_ms);
            clock->advance(step.advance_ms);
            EXPECT_FALSE(message_peek(m, {}, 0, 0, PM_REMOVE)); // the blink makes no message
            EXPECT_EQ(caret_is_lit(), step.lit);
        }
        // Moving the caret starts the blink over, lit; hiding it stops the timer.
        ASSERT_TRUE(caret_position_set({ 5, 5 }));
        // The last step left the caret dark, so being lit here comes from the move.
        EXPECT_TRUE(caret_is_lit());
        ASSERT_TRUE(caret_hide(w));
        clock->advance(1000);
        EXPECT_FALSE(message_peek(m, {}, 0, 0, PM_REMOVE));
        // Also restarts the blink period, which is why the wait below ends a full 300 ms from now.
        ASSERT_TRUE(caret_show(w));
        EXPECT_TRUE(caret_is_lit());
        // A waiting loop sleeps until the blink is due: the virtual clock moves exactly there.
        std::uint64_t before = clock->now_ms();
        // No message is due, yet the wait must not pass over the blink: it counts as a time to
        // wake at, like a timer.
        message_wait();
        EXPECT_EQ(clock->now_ms(), before + 300);
        EXPECT_TRUE(caret_blink_time_set(0xFFFFFFFF)); // never blinks: stays lit
        clock->advance(5000);
        EXPECT_FALSE(message_peek(m, {}, 0, 0, PM_REMOVE));
        EXPECT_TRUE(caret_is_lit());
        EXPECT_EQ(caret_blink_time_get(), 0xFFFFFFFFu);
    }

    TEST_F(WindowSystemTest, TheLastActivePopupIsTheOwnedWindowActiveLast)
    {
        WindowHandle owner = create({ 0, 0, 300, 300 });
        WindowCreate popup_create;
        popup_create.class_name = u"Test Window";
        popup_create.style = WS_POPUP | WS_VISIBLE;
        popup_create.size = { 100, 100 };
        popup_create.parent = owner; // a top-level window's owner
        WindowHandle popup = window_create(popup_create);
        popup_create.parent = popup;
        // Makes a chain in which owner owns popup and popup owns second. The answers below must
        // follow the ownership through more than one step.
        WindowHandle second = window_create(popup_create); // owned by the popup, so by the owner too
        WindowHandle stranger = create({ 400, 0, 500, 100 });
        pump();

        window_active_set(owner);
        // The owner itself was active last, so it is its own answer even though it has visible
        // popups.
        EXPECT_EQ(window_last_active_popup_get(owner), owner);
        window_active_set(second);
        EXPECT_EQ(window_last_active_popup_get(owner), second);
        EXPECT_EQ(window_last_active_popup_get(popup), second);
        window_active_set(stranger);
        // stranger is outside the chain, so activating it leaves the owner's record alone.
        EXPECT_EQ(window_last_active_popup_get(owner), second); // activating others changes nothing here
        window_show(second, SW_HIDE);
        // The other popup is still visible, but it was not the one active last, so the answer
        // falls back to the owner and not to popup.
        EXPECT_EQ(window_last_active_popup_get(owner), owner); // a hidden popup is no answer
        window_active_set(popup);
        EXPECT_EQ(window_last_active_popup_get(owner), popup);
        window_destroy(popup);
        EXPECT_EQ(window_last_active_popup_get(owner), owner);
        // A handle without a window gives null instead of being returned as its own answer.
        EXPECT_TRUE(is_null(window_last_active_popup_get(WindowHandle(12345))));
    }

    TEST_F(WindowSystemTest, MediaAndBrowserKeysBecomeApplicationCommandsThatChildrenPassUp)
    {
        WindowHandle top = create();
        WindowHandle child = create({ 10, 10, 50, 50 }, WS_CHILD | WS_VISIBLE, top);
        pump();
        // Keys go to the focus window, so the command has to start at the child for its way up to
        // the parent to be seen.
        window_focus_set(child);
        pump();
        struct Row {
            std::uint32_t virtual_key;
            std::uint32_t command;
        };
        for (Row row : { Row { VK_MEDIA_PLAY_PAUSE, APPCOMMAND_MEDIA_PLAY_PAUSE },
                 Row { VK_MEDIA_NEXT_TRACK, APPCOMMAND_MEDIA_NEXTTRACK },
                 Row { VK_BROWSER_BACK, APPCOMMAND_BROWSER_BACKWARD },
                 Row { VK_BROWSER_FORWARD, APPCOMMAND_BROWSER_FORWARD },
                 Row { VK_VOLUME_UP, APPCOMMAND_VOLUME_UP },
                 Row { VK_LAUNCH_MEDIA_SELECT, APPCOMMAND_LAUNCH_MEDIA_SELECT } }) {
            SCOPED_TRACE(row.virtual_key);
            g_log.clear();
            ASSERT_TRUE(input_key_send(row.virtual_key, false));
            ASSERT_TRUE(input_key_send(row.virtual_key, true));
            pump();
            std::vector<Logged> commands;
            for (const Logged& l : g_log) {
                if (l.message == WM_APPCOMMAND)
                    commands.push_back(l);
            }
            // Press and release together make one command, not two. The child does not handle it,
            // so the default procedure passes it on to the parent, which makes two log entries.
            ASSERT_EQ(commands.size(), 2u); // the focus window, then its parent
            EXPECT_EQ(commands[0].window, child);
            EXPECT_EQ(commands[1].window, top);
            // The command is in the upper half of lparam. Its top four bits tell the kind of input
            // device, so the mask keeps only the twelve bits of the command.
            EXPECT_EQ(std::uint32_t(commands[0].lparam >> 16) & 0xFFF, row.command);
            // wparam names the window the command was first meant for.
            EXPECT_EQ(commands[0].wparam, WParam(handle_value(child)));
        }
    }

    // A job without a display: its windows are laid out as always but keep no pixels and are never
    // painted, whatever invalidates them; a context on one draws nothing.
    TEST(UnseenWindows, AreLaidOutButNeverPaintedAndKeepNoPixels)
    {
        // This test does not use the fixture, because the system has to be started with other
        // options. It therefore registers its own class, clears the log and stops the system
        // itself.
        StartOptions options;
        options.unseen = true;
        ASSERT_TRUE(window_system_start(BackendKind::Headless, options));
        WindowClass c;
        c.name = u"Unseen Window";
        c.procedure = test_procedure;
        // These styles invalidate the whole client area on every size change, so the resize below
        // is one more reason to paint that must come to nothing.
        c.style = CS_HREDRAW | CS_VREDRAW;
        ASSERT_TRUE(window_class_register(c));
        g_log.clear();
        WindowCreate create;
        create.class_name = u"Unseen Window";
        // The caption and the thick frame would normally bring WM_NCPAINT, so the check below
        // covers the frame as well as the client area.
        create.style = WS_CAPTION | WS_THICKFRAME | WS_VISIBLE;
        create.position = { 10, 10 };
        create.size = { 400, 300 };
        WindowHandle w = window_create(create);
        ASSERT_FALSE(is_null(w));
        // The same structure is used again for the child: the class name and the position (10, 10)
        // carry over, while style, parent and size are replaced.
        create.style = WS_CHILD | WS_VISIBLE | WS_BORDER;
        create.parent = w;
        create.size = { 100, 50 };
        WindowHandle child = window_create(create);
        ASSERT_FALSE(is_null(child));
        window_invalidate(w, nullptr, true);
        EXPECT_TRUE(window_position_set(w, {}, 0, 0, 640, 480, SWP_NOZORDER));
        // Normally forces a pending paint at once, without waiting for the loop; here there must
        // be nothing pending.
        window_update(w);
        Message m;
        while (message_peek(m, {}, 0, 0, PM_REMOVE))
            message_dispatch(m);
        EXPECT_TRUE(logged_messages(w, { WM_PAINT, WM_NCPAINT, WM_ERASEBKGND }).empty());
        EXPECT_TRUE(logged_messages(child, { WM_PAINT, WM_NCPAINT, WM_ERASEBKGND }).empty());
        // Layout goes on as usual, so the size messages still arrive and the client area further
        // down has a real width.
        EXPECT_TRUE(logged_messages(w, { WM_SIZE }).size() >= 1u);
        Rect update;
        EXPECT_FALSE(window_update_rect_get(w, update));
        EXPECT_EQ(window_surface_get(w).pixels, nullptr);
        EXPECT_EQ(window_surface_get(child).pixels, nullptr);
        EXPECT_GT(window_client_rect_get(w).width(), 0);
        // A context is still handed out for a window without pixels, and it has to be released
        // like any other.
        DeviceContextHandle dc = window_dc_get(w);
        BrushHandle brush = brush_solid_create(0xFF);
        (void)fill_rect(dc, { 0, 0, 10, 10 }, brush); // nothing to draw into, and no crash
        object_delete(object_of(brush));
        EXPECT_TRUE(window_dc_release(w, dc));
        // No TearDown runs for this test, and the system must not stay started with the unseen
        // option for whatever test comes next.
        window_system_stop();
    }

} // namespace

} // namespace window_system_test
