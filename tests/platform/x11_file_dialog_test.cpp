// The real chooser on the test X server: it starts with the argument vector we build, shows its window
// under our title, and closing it comes back as a cancel. Choosing itself is tested with
// a fake chooser (file_dialog_test): keystrokes into another program's window cannot be timed safely.

#include "framework/platform/file_dialog.h"
#include "framework/platform/last_error.h"
#include "framework/platform/shell.h"
#include "tests/platform/platform_test_folder.h"

#include <X11/Xlib.h>
#include <X11/Xutil.h>
#include <atomic>
#include <chrono>
#include <cstdlib>
#include <gtest/gtest.h>
#include <string>
#include <thread>

namespace x11_file_dialog_test {

namespace {

    constexpr auto WINDOW_WAIT = std::chrono::seconds(30);
    constexpr auto POLL_SLICE = std::chrono::milliseconds(20);

    int errors_tolerated(Display*, XErrorEvent*)
    {
        return 0;
    } // windows of other clients come and go

    ::Window window_find(Display* display, ::Window window, const std::string& title)
    {
        char* name = nullptr;
        if (XFetchName(display, window, &name) && name) {
            const bool match = title == name;
            XFree(name);
            if (match)
                return window;
        }
        ::Window root = 0;
        ::Window parent = 0;
        ::Window* children = nullptr;
        unsigned count = 0;
        if (!XQueryTree(display, window, &root, &parent, &children, &count))
            return 0;
        ::Window found = 0;
        for (unsigned i = 0; i < count && !found; ++i)
            found = window_find(display, children[i], title);
        if (children)
            XFree(children);
        return found;
    }

    // Waits for a mapped window with the title, then asks it to close as a window manager would
    // (WM_DELETE_WINDOW), as a user pressing its close button does. Reports whether the window came.
    bool window_close_when_shown(const std::string& title)
    {
        Display* display = XOpenDisplay(nullptr);
        if (!display)
            return false;
        XSetErrorHandler(errors_tolerated);
        const auto deadline = std::chrono::steady_clock::now() + WINDOW_WAIT;
        ::Window window = 0;
        bool shown = false;
        while (!shown && std::chrono::steady_clock::now() < deadline) {
            window = window_find(display, DefaultRootWindow(display), title);
            XWindowAttributes attributes {};
            shown = window && XGetWindowAttributes(display, window, &attributes)
                && attributes.map_state == IsViewable;
            if (!shown)
                std::this_thread::sleep_for(POLL_SLICE);
        }
        if (shown) {
            XEvent event {};
            event.xclient.type = ClientMessage;
            event.xclient.window = window;
            event.xclient.message_type = XInternAtom(display, "WM_PROTOCOLS", False);
            event.xclient.format = 32;
            event.xclient.data.l[0] = long(XInternAtom(display, "WM_DELETE_WINDOW", False));
            event.xclient.data.l[1] = CurrentTime;
            XSendEvent(display, window, False, NoEventMask, &event);
            XSync(display, False);
        }
        XCloseDisplay(display);
        return shown;
    }

    // The real chooser's exit code, seen through a runner that wraps the real one.
    std::atomic<int32_t> g_exit_code { -1 };
    ChooserRunner g_real_runner = nullptr;

    bool recording_runner(const std::vector<std::string>& arguments, std::string& output, int32_t& exit_code)
    {
        const bool ran = g_real_runner(arguments, output, exit_code);
        g_exit_code = ran ? exit_code : -2;
        return ran;
    }

    class X11FileDialogTest : public testing::Test {
    protected:
        void SetUp() override
        {
            ASSERT_NE(std::getenv("DISPLAY"), nullptr);
            m_title = "Chooser test " + std::to_string(getpid());
            m_folder.write("pick-me.txt", "x");
            m_folder.write("other.log", "x");
        }
        TestFolder m_folder;
        std::string m_title;
    };

    TEST_F(X11FileDialogTest, TheRealChooserTakesOurArgumentsAndShowsItsWindow)
    {
        g_real_runner = chooser_runner_set(recording_runner);
        const String folder = m_folder.wide("");
        String title;
        title.assign_widened_cstr(m_title.c_str());

        bool came = false;
        std::thread watcher([&] { came = window_close_when_shown(m_title); });
        String path = folder;
        const bool chosen = file_dialog_run(os::WindowHandle {}, FILE_DIALOG_MUST_EXIST, path,
            String(u"Text|*.txt|All|*.*"), String(), title);
        watcher.join();
        chooser_runner_set(nullptr);
        EXPECT_TRUE(came);
        // Closed without a choice: exit code 1, a cancel that leaves the path alone.
        EXPECT_EQ(g_exit_code.load(), 1);
        EXPECT_FALSE(chosen);
        EXPECT_EQ(last_error_get(), ERROR_CANCELLED);
        EXPECT_TRUE(path.equals_wide(folder));
    }

} // namespace

} // namespace x11_file_dialog_test
