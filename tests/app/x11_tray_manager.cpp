/*
 * Runs the fake tray behind a peer and, separately, asks the X server over a short-lived
 * connection who owns the tray selection.
 */
#include "tests/app/x11_tray_manager.h"

#include "tests/os/x11_test_support.h"

TrayManager::TrayManager()
    : m_peer(std::make_unique<x11_test::Peer>([](int fd) { x11_test::fake_tray(fd, false); }))
{
}

// Defaulted here, since unique_ptr must see Peer complete to delete it and the header only
// declares it.
TrayManager::~TrayManager() = default;

bool TrayManager::said(const std::string& line, int wait_ms)
{
    return m_peer->said(line, wait_ms);
}

bool system_tray_owned()
{
    Display* d = XOpenDisplay(nullptr);
    if (!d)
        return false;
    // The selection is per screen: screen 0 gives "_NET_SYSTEM_TRAY_S0".
    const std::string name = "_NET_SYSTEM_TRAY_S" + std::to_string(DefaultScreen(d));
    const bool owned = XGetSelectionOwner(d, XInternAtom(d, name.c_str(), False)) != 0;
    XCloseDisplay(d);
    return owned;
}
