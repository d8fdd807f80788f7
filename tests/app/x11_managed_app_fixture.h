#pragma once
// The main window's tests under a window manager: openbox started on an X server of the test's own
// (1920 x 1080 unless the test names another screen), which DISPLAY names while the test runs. A test
// that also runs without a window manager says so through managed(). With it, two helpers of those tests:
// a pause that keeps the program's messages going, and a picture of a window kept in TEMBROLA_SCREENSHOTS
// when that names a folder.

#include "tests/app/x11_app_fixture.h"
#include "tests/app/x11_window_manager.h"
#include "tests/controls/x11_window_png.h"
#include "tests/os/x11_private_server.h"

#include <cstdlib>
#include <gtest/gtest.h>
#include <memory>
#include <optional>
#include <string>
#include <sys/types.h>

namespace x11_managed {

inline void settle(os::WindowHandle handle, int32_t ms)
{
    x11_dialog::await(
        handle, [] { return false; }, ms);
}

inline void picture_keep(os::WindowHandle handle, const std::string& name)
{
    if (const char* folder = std::getenv("TEMBROLA_SCREENSHOTS"))
        (void)x11_dialog::window_png_write(handle, std::string(folder) + "/" + name + ".png");
}

} // namespace x11_managed

// The X server and window manager that the cases of a suite share (X11ManagedAppTest::server_shared()):
// kept from one case to the next while they ask for the same screen and the same window manager.
struct X11KeptScreen {
    std::string screen;
    bool managed = false;
    std::unique_ptr<x11_test::PrivateServer> server;
    pid_t manager = -1;
    void end()
    {
        x11_window_manager::stop(manager);
        manager = -1;
        server.reset();
    }
};

class X11ManagedAppTest : public X11AppTest {
protected:
    X11ManagedAppTest()
        : X11ManagedAppTest("1920x1080x24")
    {
    }
    explicit X11ManagedAppTest(const char* screen)
        : m_screen(screen)
    {
    }
    // Whether openbox runs on the server.
    virtual bool managed() const { return true; }
    // Whether the case takes the server and window manager of the case before it (when that asked for
    // the same screen and window manager) instead of starting its own; it finds them as a fresh start
    // leaves them: no key held, the pointer in the middle of the screen, no window of the program. For
    // the cases of a suite that change nothing else of the server (its keyboard layout, resources or
    // monitors) and check no start of the server or of the window manager.
    virtual bool server_shared() const { return false; }
    static X11KeptScreen& kept_screen()
    {
        static X11KeptScreen kept;
        return kept;
    }
    static void TearDownTestSuite() { kept_screen().end(); }
    void SetUp() override
    {
        if (server_shared()) {
            X11KeptScreen& kept = kept_screen();
            if (kept.server && (kept.screen != m_screen || kept.managed != managed()))
                kept.end();
            if (!kept.server) {
                kept.screen = m_screen;
                kept.managed = managed();
                kept.server = std::make_unique<x11_test::PrivateServer>(m_screen.c_str());
                if (managed() && !kept.server->name().empty())
                    kept.manager = x11_window_manager::start(kept.server->name());
            }
            m_name = kept.server->name();
            m_manager = kept.manager;
        } else {
            m_server = std::make_unique<x11_test::PrivateServer>(m_screen.c_str());
            m_name = m_server->name();
            if (managed() && !m_name.empty())
                m_manager = x11_window_manager::start(m_name);
        }
        if (m_name.empty())
            GTEST_SKIP() << "no Xvfb to start";
        if (const char* display_name = std::getenv("DISPLAY"))
            m_display_before = display_name;
        setenv("DISPLAY", m_name.c_str(), 1);
        if (managed()) {
            ASSERT_GT(m_manager, 0) << "openbox did not start (tools/packages.txt installs it)";
        }
        if (server_shared()) {
            ASSERT_TRUE(x11_window_manager::screen_fresh(m_name, managed()))
                << "the server shared with the case before could not be put back as a start leaves it";
        }
        m_app_set_up = true;
        X11AppTest::SetUp();
    }
    void TearDown() override
    {
        if (m_name.empty())
            return;
        if (m_app_set_up)
            X11AppTest::TearDown();
        if (!server_shared())
            x11_window_manager::stop(m_manager);
        else if (HasFailure())
            kept_screen().end(); // the next case starts afresh, whatever this one left
        if (m_display_before)
            setenv("DISPLAY", m_display_before->c_str(), 1);
    }
    // The name of the test's X server (":12").
    const std::string& server_name() const { return m_name; }
    std::string m_screen;
    std::unique_ptr<x11_test::PrivateServer> m_server;
    std::string m_name;
    std::optional<std::string> m_display_before;
    pid_t m_manager = -1;
    bool m_app_set_up = false;
};
