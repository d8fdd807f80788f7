/*
 * Checks the two EWMH calls, listing windows and showing the desktop, against a live X server. The
 * fixture's own connection acts as the other side: it writes the root property the listing reads,
 * or receives the message the desktop request sends. Whatever it writes must be synced before a
 * call under test. The last test needs no server and points DISPLAY at a display expected not to
 * exist.
 */
#include "framework/os/x11/ewmh.h"

#include <gtest/gtest.h>

// After the test framework: Xlib's macros (None, Bool) would clash with its names.
#include <X11/Xatom.h>
#include <X11/Xlib.h>
#include <algorithm>
#include <cstdlib>
#include <string>

namespace x11_ewmh_test {

namespace {

    // The test plays the window manager: it owns the root's redirection and publishes the client list.
    class EwmhTest : public testing::Test {
    protected:
        void SetUp() override
        {
            m_display = XOpenDisplay(nullptr);
            ASSERT_NE(m_display, nullptr);
            m_root = DefaultRootWindow(m_display);
        }
        void TearDown() override
        {
            // The root window outlives this connection, so a list left on it would still be there
            // for the next test.
            XDeleteProperty(m_display, m_root, XInternAtom(m_display, "_NET_CLIENT_LIST", False));
            XCloseDisplay(m_display);
        }

        Display* m_display = nullptr;
        Window m_root = 0;
    };

    TEST_F(EwmhTest, TheClientListAndChildWindows)
    {
        const Window a = XCreateSimpleWindow(m_display, m_root, 0, 0, 10, 10, 0, 0, 0);
        const Window child = XCreateSimpleWindow(m_display, a, 0, 0, 5, 5, 0, 0, 0);
        // Xlib takes format 32 data as an array of longs, even where a long has 64 bits, hence the
        // element type.
        const unsigned long clients[] = { a, 0, child };
        XChangeProperty(m_display, m_root, XInternAtom(m_display, "_NET_CLIENT_LIST", False), XA_WINDOW, 32,
            PropModeReplace, reinterpret_cast<const unsigned char*>(clients), 3);
        XSync(m_display, False);

        std::vector<uint64_t> windows;
        ASSERT_TRUE(ewmh_windows_list(0, windows));
        EXPECT_EQ(windows, (std::vector<uint64_t> { a, child })); // the null entry is skipped
        // Given a window instead of 0, the call lists its children, and the result replaces what
        // the vector held.
        ASSERT_TRUE(ewmh_windows_list(a, windows));
        EXPECT_EQ(windows, (std::vector<uint64_t> { child }));
        XDestroyWindow(m_display, a);
    }

    TEST_F(EwmhTest, ShowingTheDesktopAsksTheWindowManager)
    {
        // The X server lets one client at a time select this mask on a window, so no window
        // manager may be running.
        XSelectInput(m_display, m_root, SubstructureRedirectMask);
        XSync(m_display, False);
        for (const bool showing : { true, false }) {
            SCOPED_TRACE(showing);
            ASSERT_TRUE(ewmh_showing_desktop_set(showing));
            XEvent event {};
            XNextEvent(m_display, &event); // the request has been flushed and synced: it is here
            ASSERT_EQ(event.type, ClientMessage);
            EXPECT_EQ(event.xclient.message_type, XInternAtom(m_display, "_NET_SHOWING_DESKTOP", False));
            EXPECT_EQ(event.xclient.data.l[0], showing ? 1 : 0);
        }
        XSelectInput(m_display, m_root, NoEventMask);
    }

    TEST(EwmhNoDisplayTest, WithoutADisplayNothingIsListed)
    {
        const char* display = std::getenv("DISPLAY");
        const std::string saved = display ? display : "";
        setenv("DISPLAY", ":977", 1);
        // Starts with an entry, so that the check below proves a failing call empties the vector.
        std::vector<uint64_t> windows { 1 };
        EXPECT_FALSE(ewmh_windows_list(0, windows));
        EXPECT_TRUE(windows.empty());
        EXPECT_FALSE(ewmh_showing_desktop_set(true));
        setenv("DISPLAY", saved.c_str(), 1);
    }

} // namespace

} // namespace x11_ewmh_test
