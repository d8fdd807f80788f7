// Real windows on the X server: opened, shown, minimised into the framework's state and back, closed;
// the system's minimise turned into the framework's; the main window closed from inside a modal
// dialog's loop; a framed child window inside a framed child window sized where it stands.

#include "framework/window/framework_gui.h"
#include "framework/window/window_base.h"
#include "tests/os/x11_test_support.h"
#include "tests/window/x11_window_fixture.h"

#include <functional>
#include <gtest/gtest.h>

namespace x11_window_base_test {

namespace {

    // A test gets inside a running message loop through this message: it is posted to a window,
    // the loop dispatches it, and message_other hands it to the window's on_run callback, so
    // whatever the callback does happens within that loop. The window class also writes what the
    // framework reports into a log, which is compared whole, so a missing, repeated or extra
    // report fails the test.
    constexpr uint32_t WM_RUN = os::WM_USER + 9;
    constexpr uint32_t SIZABLE
        = OPEN_CAPTION | OPEN_SYSTEM_MENU | OPEN_MAXIMIZE_BOX | OPEN_MINIMIZE_BOX | OPEN_SIZABLE;

    class X11Window : public WindowBase {
    public:
        std::function<void(X11Window&)> on_run;
        std::vector<std::string> log;

        bool message_other(uint32_t message, os::WParam, os::LParam) override
        {
            if (message == WM_RUN && on_run)
                on_run(*this);
            return message == WM_RUN;
        }
        void minimized_changed(bool minimized, uint32_t) override
        {
            log.push_back(minimized ? "minimized" : "restored");
        }
        void closed() override { log.push_back("closed"); }
        // Posts instead of calling on_run directly, so the callback waits until a loop takes it. A
        // modal dialog needs this: modal_run does not return while the dialog's loop runs, so its
        // caller has no later moment to post.
        void opened() override
        {
            if (post_on_open)
                os::message_post(handle_get(), WM_RUN, 0, 0);
        }
        bool post_on_open = false;
    };

    class X11WindowBaseTest : public X11FrameworkTest { };

    TEST_F(X11WindowBaseTest, ARealWindowOpensMinimisesRestoresAndCloses)
    {
        X11Window window;
        window.title_set_wide(String(u"Window Base"));
        ASSERT_TRUE(window.open(SIZABLE | OPEN_ACTIVATE));
        // Kept in a local because the window gives up its handle on closing, and the last check
        // still asks the system about the old one.
        os::WindowHandle handle = window.handle_get();
        EXPECT_TRUE(os::window_is_visible(handle));
        EXPECT_EQ(os::window_text_get(handle), u"Window Base");
        EXPECT_FALSE(os::window_rect_get(handle).is_empty());

        ASSERT_TRUE(window.minimize_set(true, SHOW_FLAG_QUIET));
        EXPECT_TRUE(window.is_minimized());
        EXPECT_TRUE(os::window_is_minimized(handle));
        ASSERT_TRUE(window.minimize_set(false, SHOW_FLAG_QUIET));
        EXPECT_FALSE(window.is_minimized());
        EXPECT_FALSE(os::window_is_minimized(handle));
        EXPECT_TRUE(os::window_is_visible(handle));

        // The system's own minimise becomes the framework's.
        window.log.clear();
        os::window_show(handle, os::SW_MINIMIZE);
        EXPECT_TRUE(window.is_minimized());
        EXPECT_EQ(window.log, (std::vector<std::string> { "minimized" }));
        // Sent, not posted: it is handled before the call returns, so the state can be checked
        // without running a loop.
        os::message_send(handle, os::WM_SYSCOMMAND, os::SC_RESTORE, 0);
        EXPECT_FALSE(window.is_minimized());

        window.log.clear();
        ASSERT_TRUE(window.close());
        EXPECT_EQ(window.log, (std::vector<std::string> { "closed" }));
        EXPECT_FALSE(window.has_handle());
        EXPECT_FALSE(os::window_is_valid(handle));
    }

    TEST_F(X11WindowBaseTest, ClosingTheMainWindowInsideAModalLoopEndsBothLoops)
    {
        X11Window main_window;
        ASSERT_TRUE(main_window.open(SIZABLE | OPEN_ACTIVATE));
        ASSERT_EQ(main_framework_window_get(), &main_window);
        X11Window dialog;
        dialog.post_on_open = true;
        // Starts at -1 so that the 0 expected below proves modal_run returned; 0 also differs from
        // the main window's 3, which must not come out as the dialog's result.
        int32_t dialog_result = -1;
        bool owner_disabled = false;
        // Inside the dialog's loop, which runs inside the main window's: the main window closes.
        dialog.on_run = [&](X11Window&) {
            owner_disabled = !os::window_is_enabled(main_window.handle_get());
            // Set before the close, since the WM_QUIT that follows has to carry this 3.
            main_window.modal_result_set(3);
            EXPECT_TRUE(main_window.close());
        };
        main_window.on_run = [&](X11Window&) {
            dialog_result = dialog.modal_run(&main_window, OPEN_CAPTION | OPEN_SYSTEM_MENU, 0);
        };
        // Waits in the queue until message_loop_run starts; the nesting is then main loop,
        // main_window.on_run, modal_run, dialog loop, dialog.on_run.
        os::message_post(main_window.handle_get(), WM_RUN, 0, 0);
        EXPECT_EQ(main_window.message_loop_run(), 0);
        EXPECT_FALSE(main_window.has_handle());
        EXPECT_FALSE(dialog.has_handle());
        EXPECT_TRUE(owner_disabled);
        EXPECT_EQ(dialog_result, 0);
        EXPECT_EQ(dialog.log, (std::vector<std::string> { "closed" }));
        // The program's loop hears the main window's result.
        os::Message message;
        bool quit = false;
        // Peeking does not block: with no WM_QUIT queued the loop ends with quit still false, and
        // the test fails instead of hanging.
        while (!quit && os::message_peek(message, {}, 0, 0, os::PM_REMOVE)) {
            if (message.message == os::WM_QUIT) {
                quit = true;
                EXPECT_EQ(message.wparam, os::WParam(3));
            }
        }
        EXPECT_TRUE(quit);
    }

    TEST_F(X11WindowBaseTest, AChildInsideAChildKeepsItsPlaceWhenItsClientAreaIsSized)
    {
        X11Window outer, middle, inner;
        ASSERT_TRUE(outer.open(SIZABLE | OPEN_SHOW));
        ASSERT_TRUE(os::window_move(outer.handle_get(), { 100, 100, 700, 600 }));
        middle.parent_set(&outer);
        ASSERT_TRUE(middle.open(OPEN_CHILD | OPEN_CAPTION | OPEN_BORDER | OPEN_SHOW));
        ASSERT_TRUE(os::window_move(middle.handle_get(), { 30, 40, 430, 390 }));
        inner.parent_set(&middle);
        ASSERT_TRUE(inner.open(OPEN_CHILD | OPEN_CAPTION | OPEN_BORDER | OPEN_SHOW));
        ASSERT_TRUE(os::window_move(inner.handle_get(), { 20, 25, 220, 185 }));

        // A child's rectangle is given relative to its parent's client area, while window_rect_get
        // answers in screen coordinates, so the expected corner is middle's client origin plus
        // (20, 25).
        const os::Point origin = os::window_client_to_screen(middle.handle_get(), { 0, 0 });
        const os::Point place { origin.x + 20, origin.y + 25 };
        inner.client_size_set({ 150, 90 });
        const os::Rect sized = os::window_rect_get(inner.handle_get());
        EXPECT_EQ(sized.left, place.x) << "the size change left the window where it was";
        EXPECT_EQ(sized.top, place.y);
        EXPECT_EQ(os::window_client_rect_get(inner.handle_get()).right, 150);
        EXPECT_EQ(os::window_client_rect_get(inner.handle_get()).bottom, 90);

        // The server has the window there as well.
        Display* display = XOpenDisplay(nullptr);
        ASSERT_NE(display, nullptr);
        const os::Point inside { place.x + 3, place.y + 3 };
        EXPECT_TRUE(x11_test::pump_until(
            outer.handle_get(),
            [&] {
                XSync(display, False);
                return x11_test::native_at(display, inside).second == place;
            },
            20000))
            << x11_test::native_at(display, inside).second.x << ","
            << x11_test::native_at(display, inside).second.y;
        XCloseDisplay(display);
        EXPECT_TRUE(outer.close());
    }

} // namespace

} // namespace x11_window_base_test
