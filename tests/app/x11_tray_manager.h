#pragma once
// A system tray manager of the test's own for the main window's tests, in a second process
// (x11_test::fake_tray): it owns the tray selection, embeds the icon it is asked to dock and reports
// "ready", "dock <version> <flags>", "mapped" and "gone". Kept apart from Xlib, whose Window type
// clashes with the framework's.

#include <memory>
#include <string>

namespace x11_test {
class Peer;
}

class TrayManager {
public:
    // Where the tray shows the icon it embeds, and its background colour.
    static constexpr int LEFT = 500, TOP = 500, ICON_SIZE = 24;
    static constexpr unsigned BACKGROUND = 0x0000FF;

    TrayManager();
    ~TrayManager(); // waits for the tray process to end
    TrayManager(const TrayManager&) = delete;
    TrayManager& operator=(const TrayManager&) = delete;

    // True once the tray has written this line, waiting at most wait_ms for it.
    bool said(const std::string& line, int wait_ms = 0);

private:
    std::unique_ptr<x11_test::Peer> m_peer;
};

// Whether a tray owns the tray selection of the display's screen.
bool system_tray_owned();
