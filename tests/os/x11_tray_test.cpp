// Window icons and the system tray under the X server the test command starts. A second process plays
// the tray manager: it owns the tray selection, embeds the icon window it is asked to dock and reports
// what it saw.

#include "framework/os/window/notify_icon.h"
#include "framework/os/window/window_system.h"
#include "tests/os/x11_test_support.h"

#include <gtest/gtest.h>

// Xlib's macros (None, Bool, Status) must come after the test framework's headers.
#include <X11/Xatom.h>
#include <X11/Xlib.h>
#include <X11/Xutil.h>
#include <chrono>
#include <functional>
#include <poll.h>
#include <string>
#include <sys/wait.h>
#include <unistd.h>

namespace x11_tray_test {

using namespace os;
using namespace x11_test;

namespace {

    constexpr char16_t OWNER_TITLE[] = u"Tray Owner";

    // Filled by the owner window's procedure. The tests that search it clear it first, so that a
    // message logged by an earlier test cannot satisfy them.
    std::vector<Message> g_log;

    LResult logging_procedure(WindowHandle window, std::uint32_t message, WParam wparam, LParam lparam)
    {
        // The last three fields stay zero, since the searches compare just the window, the message
        // and its two parameters.
        g_log.push_back({ window, message, wparam, lparam, 0, {}, 0 });
        return default_window_procedure(window, message, wparam, lparam);
    }

    // Registers the class as well as creating the window, so it is called once after each start of
    // the window system.
    WindowHandle owner_open()
    {
        WindowClass c;
        c.name = u"Icon Window";
        c.procedure = logging_procedure;
        EXPECT_TRUE(window_class_register(c));
        WindowCreate create;
        create.class_name = u"Icon Window";
        create.title = OWNER_TITLE;
        create.style = WS_POPUP | WS_VISIBLE;
        create.position = { 100, 100 };
        create.size = { 200, 100 };
        return window_create(create);
    }

    // A 16 x 16 red icon whose top-left quarter is transparent.
    IconImage test_icon()
    {
        IconImage icon { 16, 16, std::vector<std::uint32_t>(256, 0xFFFF0000) };
        // The clear quarter keeps its red and loses just its alpha: 0x00FF0000. Drawing that
        // ignored alpha would show red there and fail the background check.
        for (int y = 0; y < 8; ++y)
            for (int x = 0; x < 8; ++x)
                icon.pixels[std::size_t(y * 16 + x)] = 0x00FF0000;
        return icon;
    }

    // Reads the root window over a connection of its own, so the result is what the server shows
    // and not what the window system believes it drew. A failed read gives 0xDEAD, which equals
    // neither colour the tests expect; the mask drops whatever lies above the 24 colour bits.
    std::uint32_t screen_pixel(int x, int y)
    {
        Display* d = XOpenDisplay(nullptr);
        XImage* image = XGetImage(d, DefaultRootWindow(d), x, y, 1, 1, AllPlanes, ZPixmap);
        std::uint32_t pixel = image ? std::uint32_t(XGetPixel(image, 0, 0) & 0xFFFFFF) : 0xDEADu;
        if (image)
            XDestroyImage(image);
        XCloseDisplay(d);
        return pixel;
    }

    // An icon's callback carries the icon's id in wparam and the mouse message in lparam, so a
    // click on icon 5 is logged as (callback, 5, WM_LBUTTONDOWN).
    bool callback_logged(std::uint32_t callback, std::uint32_t id, std::uint32_t mouse_message)
    {
        return std::any_of(g_log.begin(), g_log.end(), [&](const Message& m) {
            return m.message == callback && m.wparam == id && m.lparam == LParam(mouse_message);
        });
    }

    // No peer is started here, so the test relies on no other program owning the tray selection on
    // this server.
    TEST(X11Tray, WithoutATrayAddingAnIconFails)
    {
        ASSERT_TRUE(window_system_start(BackendKind::X11));
        WindowHandle w = owner_open();
        NotifyIconData data;
        data.window = w;
        data.id = 1;
        data.flags = NIF_ICON;
        data.icon = test_icon();
        EXPECT_FALSE(notify_icon(NIM_ADD, data));
        window_system_stop();
    }

    TEST(X11Tray, AnIconDocksShowsItsImageAndReportsClicksToItsWindow)
    {
        g_log.clear();
        Peer tray([](int fd) { fake_tray(fd, false); });
        // The tray has to be ready before the icon is added, since adding one without a tray
        // fails.
        ASSERT_TRUE(tray.said("ready", 10000));
        ASSERT_TRUE(window_system_start(BackendKind::X11));
        WindowHandle w = owner_open();
        std::uint32_t callback = message_register("Corvane Tray Message");
        NotifyIconData data;
        data.window = w;
        data.id = 5;
        data.flags = NIF_MESSAGE | NIF_ICON | NIF_TIP;
        data.callback_message = callback;
        data.icon = test_icon();
        data.tip = u"Tembrola";
        ASSERT_TRUE(notify_icon(NIM_ADD, data));
        // The peer's words are polled from inside the pump, because this process has to go on
        // handling its own events while the tray embeds the icon window.
        EXPECT_TRUE(pump_until(w, [&] { return tray.said("mapped"); }));
        EXPECT_TRUE(tray.said("dock 0 1"));
        // The condition is never true, so this pumps for the full time and lets the icon be
        // painted before its pixels are read.
        pump_until(
            w, [] { return false; }, 300);
        EXPECT_EQ(screen_pixel(500 + 18, 500 + 18), 0xFF0000u); // opaque pixels of the image
        EXPECT_EQ(screen_pixel(500 + 2, 500 + 2), 0x0000FFu); // the tray's background through the clear ones

        // The point lies 12 pixels right of and below 500, 500, the corner that the pixel checks
        // count from. For each button, false is the press and true the release, as the four
        // messages expected below show.
        ASSERT_TRUE(input_mouse_move_send({ 512, 512 }));
        ASSERT_TRUE(input_mouse_button_send(0, false));
        ASSERT_TRUE(input_mouse_button_send(0, true));
        ASSERT_TRUE(input_mouse_button_send(1, false));
        ASSERT_TRUE(input_mouse_button_send(1, true));
        // Waits for the last of the four events. The other three were sent before it, so they are
        // looked up in the log without further pumping.
        EXPECT_TRUE(pump_until(w, [&] { return callback_logged(callback, 5, WM_RBUTTONUP); }));
        EXPECT_TRUE(callback_logged(callback, 5, WM_LBUTTONDOWN));
        EXPECT_TRUE(callback_logged(callback, 5, WM_LBUTTONUP));
        EXPECT_TRUE(callback_logged(callback, 5, WM_RBUTTONDOWN));
        EXPECT_EQ(cursor_position_get(), (Point { 512, 512 }));

        // Passes the same data as the add, so the window and the id name the icon to remove.
        ASSERT_TRUE(notify_icon(NIM_DELETE, data));
        EXPECT_TRUE(pump_until(w, [&] { return tray.said("gone"); }));
        window_system_stop();
    }

    TEST(X11Tray, ATrayThatStartsLaterIsAnnouncedAsTaskbarCreated)
    {
        g_log.clear();
        Peer tray([](int fd) { fake_tray(fd, true); });
        // Unlike the docking test, this one does not wait for the tray's "ready": the tray's
        // arrival has to show itself as a message to the owner window.
        ASSERT_TRUE(window_system_start(BackendKind::X11));
        WindowHandle w = owner_open();
        // Registering the name yields the number under which the announcement is logged. The
        // search compares the window too, so the message has to reach the owner itself.
        std::uint32_t created = message_register("TaskbarCreated");
        EXPECT_TRUE(pump_until(w, [&] {
            return std::any_of(g_log.begin(), g_log.end(),
                [&](Message const& m) { return m.window == w && m.message == created; });
        }));
        // The tray is there now: an icon can be added, and removing it ends the fake tray.
        NotifyIconData data;
        data.window = w;
        data.id = 1;
        data.flags = NIF_ICON;
        data.icon = test_icon();
        EXPECT_TRUE(notify_icon(NIM_ADD, data));
        EXPECT_TRUE(pump_until(w, [&] { return tray.said("mapped"); }));
        // The icon is still docked here. Stopping the window system has to take it away, which the
        // tray confirms below without any more pumping on this side.
        window_system_stop();
        EXPECT_TRUE(tray.said("gone", 5000));
    }

    TEST(X11Tray, TheWindowIconIsPublishedAsNetWmIcon)
    {
        ASSERT_TRUE(window_system_start(BackendKind::X11));
        WindowHandle w = owner_open();
        pump_until(
            w, [] { return false; }, 200);
        // A second connection reads the property back from the server, as another program such as
        // a window manager would.
        Display* d = XOpenDisplay(nullptr);
        ASSERT_NE(d, nullptr);
        auto property = [&]() {
            // Gives a change just made time to reach the server before the other connection asks
            // for it.
            pump_until(
                w, [] { return false; }, 100);
            std::vector<long> values;
            ::Window root = 0, parent = 0, *children = nullptr;
            unsigned int count = 0;
            // Walks the root's children instead of asking for one native window. The values of all
            // of them are joined, so the comparison holds as long as the owner is the one window
            // with an icon.
            XQueryTree(d, DefaultRootWindow(d), &root, &parent, &children, &count);
            for (unsigned int i = 0; i < count; ++i) {
                Atom type = None;
                int format = 0;
                unsigned long items = 0, after = 0;
                unsigned char* data = nullptr;
                // The length of 1024 counts 32-bit units, far more than the four this test
                // publishes. A window without the property yields no items and adds nothing.
                XGetWindowProperty(d, children[i], XInternAtom(d, "_NET_WM_ICON", False), 0, 1024, False,
                    XA_CARDINAL, &type, &format, &items, &after, &data);
                // Xlib hands out 32-bit values as longs, sign-extended.
                for (unsigned long k = 0; data && k < items; ++k)
                    values.push_back(reinterpret_cast<long*>(data)[k] & 0xFFFFFFFF);
                if (data)
                    XFree(data);
            }
            if (children)
                XFree(children);
            return values;
        };
        ASSERT_TRUE(window_icon_set(w, IconImage { 2, 1, { 0xFF102030, 0x80405060 } }));
        // The property is the width, the height and then the pixels: 2, 1 and two ARGB values.
        // Both pixels have their top bit set, so they compare equal just because the reader masks
        // off the sign extension.
        EXPECT_EQ(property(), (std::vector<long> { 2, 1, 0xFF102030, 0x80405060 }));
        // An image without pixels takes the icon away, so that no values are found on any window.
        ASSERT_TRUE(window_icon_set(w, IconImage {}));
        EXPECT_TRUE(property().empty());
        XCloseDisplay(d);
        window_system_stop();
    }

} // namespace

} // namespace x11_tray_test
