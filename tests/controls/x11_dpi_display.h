#pragma once
// An X server of a test's own at a resolution the test chooses (its Xft.dpi resource), named by DISPLAY
// from enter() until leave() or the end of the object, which put the display before back and the
// screen's resolution to 96 dpi. Meant as a member of a test fixture, entered before the window layer
// starts and left after it ended.

#include "framework/os/drawing/gdi.h"
#include "tests/controls/x11_dialog_fixture.h"
#include "tests/os/x11_private_server.h"

#include <cstdlib>
#include <optional>
#include <string>

namespace x11_dialog {

class DpiDisplay {
public:
    explicit DpiDisplay(const char* screen = "3840x1080x24")
        : m_server(screen)
    {
    }
    ~DpiDisplay() { leave(); }
    DpiDisplay(const DpiDisplay&) = delete;
    DpiDisplay& operator=(const DpiDisplay&) = delete;

    // False when no Xvfb could be started.
    bool available() const { return !m_server.name().empty(); }
    const std::string& name() const { return m_server.name(); }

    // Gives the server the resolution and makes it the process's display; false when that fails.
    bool enter(int dpi)
    {
        if (!available()
            || !display_resources_set(m_server.name(), "Xft.dpi:\t" + std::to_string(dpi) + "\n"))
            return false;
        if (!m_entered)
            if (const char* display_name = std::getenv("DISPLAY"))
                m_before = display_name;
        setenv("DISPLAY", m_server.name().c_str(), 1);
        m_entered = true;
        return true;
    }

    void leave()
    {
        if (!m_entered)
            return;
        m_entered = false;
        if (m_before)
            setenv("DISPLAY", m_before->c_str(), 1);
        os::screen_dpi_set(96);
    }

private:
    x11_test::PrivateServer m_server;
    std::optional<std::string> m_before;
    bool m_entered = false;
};

} // namespace x11_dialog
