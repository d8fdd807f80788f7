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

class X11ManagedAppTest : public X11AppTest {
protected:
    X11ManagedAppTest() = default;
    explicit X11ManagedAppTest(const char* screen)
        : m_server(screen)
    {
    }
    // Whether openbox runs on the server.
    virtual bool managed() const { return true; }
    void SetUp() override
    {
        if (m_server.name().empty())
            GTEST_SKIP() << "no Xvfb to start";
        if (const char* display_name = std::getenv("DISPLAY"))
            m_display_before = display_name;
        setenv("DISPLAY", m_server.name().c_str(), 1);
        if (managed()) {
            m_manager = x11_window_manager::start(m_server.name());
            ASSERT_GT(m_manager, 0) << "openbox did not start (tools/packages.txt installs it)";
        }
        X11AppTest::SetUp();
    }
    void TearDown() override
    {
        if (m_server.name().empty())
            return;
        if (m_manager > 0 || !managed()) {
            X11AppTest::TearDown();
            x11_window_manager::stop(m_manager);
        }
        if (m_display_before)
            setenv("DISPLAY", m_display_before->c_str(), 1);
    }
    x11_test::PrivateServer m_server { "1920x1080x24" };
    std::optional<std::string> m_display_before;
    pid_t m_manager = -1;
};
