// The window system on the X11 backend, under the X server the test command starts: windows are
// mapped and painted, XTest input arrives as the right messages, and a second process receives our
// broadcasts, shares the clipboard and can be found by class and caption.

#include "framework/os/window/clipboard.h"
#include "framework/os/window/window_system.h"

#include <gtest/gtest.h>

// Xlib's macros (None, Bool, Status) must come after the test framework's headers.
#include "tests/os/x11_test_support.h"

#include <X11/Xatom.h>
#include <X11/Xlib.h>
#include <X11/Xutil.h>
#include <chrono>
#include <cstring>
#include <functional>
#include <poll.h>
#include <string>
#include <sys/wait.h>
#include <unistd.h>

namespace backend_x11_test {

using namespace os;

namespace {

    // One log for all windows of the process, in the order the messages reached their procedures.
    // Tests empty it before they start waiting, because an old entry would satisfy logged() at
    // once.
    std::vector<Message> g_log;

    // Each message is logged before it is handled, so logged() also sees those that
    // default_window_procedure goes on to answer.
    LResult logging_procedure(WindowHandle window, std::uint32_t message, WParam wparam, LParam lparam)
    {
        Message m;
        m.window = window;
        m.message = message;
        m.wparam = wparam;
        m.lparam = lparam;
        g_log.push_back(m);
        if (message == WM_PAINT) {
            // Paint the whole client area red.
            PaintInfo info;
            // The begin and end calls must enclose the painting and match each other, with the
            // same PaintInfo passed to both.
            window_paint_begin(window, info);
            WindowSurface surface = window_surface_get(window);
            for (std::int32_t y = 0; y < surface.height; ++y) {
                // The stride counts bytes while the row holds 32-bit pixels, so the offset is
                // added before the cast. Widening y first keeps the product from being worked out
                // in 32 bits.
                auto* row
                    = reinterpret_cast<std::uint32_t*>(surface.pixels + std::ptrdiff_t(y) * surface.stride);
                std::fill(row, row + surface.width, 0x00FF0000u);
            }
            window_paint_end(window, info);
            return 0;
        }
        return default_window_procedure(window, message, wparam, lparam);
    }

    // Both processes register this same name, which lets window_find look for the peer's window by
    // class.
    constexpr char16_t CLASS_NAME[] = u"Corvane Window/W";

    // A failed assertion here returns from this helper alone; the calling test goes on and records
    // the failure.
    void class_register()
    {
        WindowClass c;
        c.name = CLASS_NAME;
        c.procedure = logging_procedure;
        ASSERT_TRUE(window_class_register(c));
    }

    // The rectangle is in screen coordinates and given by its edges: { 40, 40, 160, 120 } makes a
    // window 120 wide and 80 high. WS_VISIBLE shows it as part of its creation.
    WindowHandle window_open(Rect rect, const std::u16string& title)
    {
        WindowCreate create;
        create.class_name = CLASS_NAME;
        create.title = title;
        create.style = WS_POPUP | WS_VISIBLE;
        create.position = { rect.left, rect.top };
        create.size = { rect.width(), rect.height() };
        return window_create(create);
    }

    // Runs the message loop until `done` holds or the time is up; a short timer keeps the loop turning.
    bool pump_until(WindowHandle ticker, const std::function<bool()>& done, int timeout_ms = 5000)
    {
        // message_get waits for a message, so conditions that change without one, such as a line
        // from the peer or the passing of time, would not be looked at again. The timer wakes the
        // loop about every 20 milliseconds.
        timer_set(ticker, 4242, 20);
        auto deadline = std::chrono::steady_clock::now() + std::chrono::milliseconds(timeout_ms);
        Message m;
        while (!done()) {
            if (std::chrono::steady_clock::now() > deadline) {
                timer_kill(ticker, 4242);
                return false;
            }
            if (message_get(m) <= 0)
                break;
            message_translate(m);
            message_dispatch(m);
        }
        timer_kill(ticker, 4242);
        // The loop may have ended because message_get gave zero or less, so the condition is asked
        // once more rather than taken as true.
        return done();
    }

    bool logged(std::uint32_t message)
    {
        return std::any_of(
            g_log.begin(), g_log.end(), [&](const Message& m) { return m.message == message; });
    }

    // The pointer leads into g_log, so it must be used before the log is cleared or more messages
    // are pumped: a push_back may move the entries.
    const Message* first_logged(std::uint32_t message)
    {
        for (const Message& m : g_log) {
            if (m.message == message)
                return &m;
        }
        return nullptr;
    }

    // A second process, forked before this one starts its window system. It reports through a pipe.
    class Peer {
    public:
        // The parent returns from the constructor at once, while the child runs the body to its
        // end and leaves the process there. What the body captured by reference is the child's own
        // copy from the moment of the fork, so later changes in the parent do not reach it.
        explicit Peer(std::function<void(int report_fd)> body)
        {
            int fds[2];
            EXPECT_EQ(pipe(fds), 0);
            // The fork must come before window_system_start in the parent; otherwise both
            // processes would hold the same X connection and mix their requests and events on it.
            m_pid = fork();
            if (m_pid == 0) {
                close(fds[0]);
                body(fds[1]);
                window_system_stop();
                // _exit keeps the child from returning into the test runner and running the
                // remaining tests a second time. It also skips exit handlers and leaves unwritten
                // output copied from the parent alone.
                _exit(0);
            }
            // With the parent's copy of the writing end closed, read reports the end of the pipe
            // once the child is gone, instead of waiting for ever.
            close(fds[1]);
            m_read_fd = fds[0];
        }
        // Waits for the child to finish, so a test should broadcast "Corvane Test Done" first.
        // Without it the wait lasts until the peer's own ten-second timer runs out.
        ~Peer()
        {
            if (m_pid > 0) {
                int status = 0;
                waitpid(m_pid, &status, 0);
            }
            close(m_read_fd);
        }

        // The next line the peer wrote, waiting at most the timeout.
        std::optional<std::string> line(int timeout_ms = 10000)
        {
            // The deadline is fixed once, so output that arrives in small pieces cannot stretch
            // the wait.
            auto deadline = std::chrono::steady_clock::now() + std::chrono::milliseconds(timeout_ms);
            for (;;) {
                // The buffer is searched before the pipe, since one read can bring several lines.
                // If "char 72\nchar 105\n" arrives together, this call returns "char 72" and the
                // next takes "char 105" without reading.
                std::size_t end = m_buffer.find('\n');
                if (end != std::string::npos) {
                    std::string out = m_buffer.substr(0, end);
                    m_buffer.erase(0, end + 1);
                    return out;
                }
                auto left = std::chrono::duration_cast<std::chrono::milliseconds>(
                    deadline - std::chrono::steady_clock::now())
                                .count();
                if (left <= 0)
                    return std::nullopt;
                pollfd fd { m_read_fd, POLLIN, 0 };
                // A timeout or an interrupted wait goes back to the top, where the time left
                // decides whether to go on.
                if (poll(&fd, 1, int(left)) <= 0)
                    continue;
                char chunk[256];
                ssize_t got = read(m_read_fd, chunk, sizeof chunk);
                // At the end of the pipe an unfinished line is not returned.
                if (got <= 0)
                    return std::nullopt;
                m_buffer.append(chunk, std::size_t(got));
            }
        }

        // True when a whole line is waiting (without blocking).
        bool has_line()
        {
            // Whatever has arrived goes into the buffer that line() searches, so nothing read here
            // is lost to it.
            pollfd fd { m_read_fd, POLLIN, 0 };
            while (poll(&fd, 1, 0) > 0) {
                char chunk[256];
                ssize_t got = read(m_read_fd, chunk, sizeof chunk);
                // After the child has gone, poll keeps reporting the pipe as ready; without
                // leaving here the loop would not end.
                if (got <= 0)
                    break;
                m_buffer.append(chunk, std::size_t(got));
            }
            return m_buffer.find('\n') != std::string::npos;
        }

        pid_t pid() const { return m_pid; }

    private:
        pid_t m_pid = -1;
        int m_read_fd = -1;
        std::string m_buffer;
    };

    void report(int fd, const std::string& text)
    {
        // The newline goes out in the same write as the text, and so short a write to a pipe is
        // not split, so the reader finds the line whole.
        std::string line = text + "\n";
        ssize_t written = write(fd, line.data(), line.size());
        (void)written;
    }

    // The peer's body: a visible framework window titled "Tembrola Peer" that runs its loop until the
    // registered message "Corvane Test Done" arrives or ten seconds pass, calling `on_message` for each.
    void peer_run(int report_fd, const std::function<void(const Message&)>& on_message,
        const std::function<void()>& on_ready)
    {
        // The child opens a connection of its own. If that fails, it says so, and the test's
        // comparison with "ready" shows the reason instead of running into a timeout.
        if (!window_system_start(BackendKind::X11)) {
            report(report_fd, "no display");
            return;
        }
        class_register();
        WindowHandle w = window_open({ 600, 100, 700, 200 }, u"Tembrola Peer");
        std::uint32_t done_message = message_register("Corvane Test Done");
        // "ready" is held back until the window has been painted, so the other process can look
        // for it straight away.
        pump_until(w, [] { return logged(WM_PAINT); });
        // Runs before "ready" is reported, so what it sets up, such as the clipboard's text, is in
        // place when the test goes on.
        if (on_ready)
            on_ready();
        report(report_fd, "ready");
        // The peer's own limit: if the test stops early and sends no closing message, the process
        // still ends and the Peer destructor can return.
        timer_set(w, 1, 10000);
        Message m;
        while (message_get(m) > 0) {
            if (m.message == done_message || (m.message == WM_TIMER && m.wparam == 1))
                break;
            // Called before translation, so a WM_CHAR made from a key press is seen as a message
            // of its own on a later turn of the loop.
            on_message(m);
            message_translate(m);
            message_dispatch(m);
        }
    }

    TEST(X11Backend, AWindowIsCreatedMappedAndPainted)
    {
        // The log outlives each test, and a WM_PAINT left by an earlier one would end the wait
        // below too soon.
        g_log.clear();
        ASSERT_TRUE(window_system_start(BackendKind::X11));
        class_register();
        WindowHandle w = window_open({ 40, 40, 160, 120 }, u"Painted");
        ASSERT_FALSE(is_null(w));
        EXPECT_TRUE(pump_until(w, [] { return logged(WM_PAINT); }));
        // Let the server show it, then read the screen through a connection of our own.
        pump_until(
            w, [] { return false; }, 200);
        Display* display = XOpenDisplay(nullptr);
        ASSERT_NE(display, nullptr);
        // The point is the middle of the window: (40 + 160) / 2 = 100 and (40 + 120) / 2 = 80. It
        // is read from the root window, so it shows what is on the screen and not just what was
        // drawn in memory.
        XImage* image = XGetImage(display, DefaultRootWindow(display), 100, 80, 1, 1, AllPlanes, ZPixmap);
        ASSERT_NE(image, nullptr);
        // The mask drops the byte above the three colour bytes, which carries no colour.
        EXPECT_EQ(XGetPixel(image, 0, 0) & 0xFFFFFF, 0xFF0000u);
        XDestroyImage(image);
        XCloseDisplay(display);
        EXPECT_EQ(window_rect_get(w), (Rect { 40, 40, 160, 120 }));
        window_system_stop();
    }

    // The decorations field of a window's Motif hints; -1 without the property.
    long motif_decorations(Display* display, ::Window native)
    {
        Atom hints = XInternAtom(display, "_MOTIF_WM_HINTS", False);
        Atom type = 0;
        int format = 0;
        unsigned long items = 0, after = 0;
        unsigned char* data = nullptr;
        long decorations = -1;
        // The hints are five 32-bit fields: flags, functions, decorations, input mode and status.
        // The length asked for is counted in such fields.
        if (XGetWindowProperty(
                display, native, hints, 0, 5, False, AnyPropertyType, &type, &format, &items, &after, &data)
                == Success
            && data) {
            // Xlib hands out items of format 32 as an array of long, even where long has 64 bits,
            // so the third field is index 2 of a long array. A shorter property leaves -1, which
            // differs from the valid value 0.
            if (format == 32 && items >= 3)
                decorations = reinterpret_cast<long*>(data)[2];
            XFree(data);
        }
        return decorations;
    }

    // The top-level window of the server whose _NET_WM_NAME is the title; 0 when none.
    ::Window native_find(Display* display, const std::string& title)
    {
        ::Window root = DefaultRootWindow(display), parent = 0, *children = nullptr, found = 0;
        unsigned count = 0;
        // The root's direct children are searched and nothing deeper, so a window must be looked
        // up before it is put into a frame.
        if (!XQueryTree(display, root, &root, &parent, &children, &count))
            return 0;
        Atom name = XInternAtom(display, "_NET_WM_NAME", False);
        for (unsigned i = 0; i < count && !found; ++i) {
            Atom type = 0;
            int format = 0;
            unsigned long items = 0, after = 0;
            unsigned char* data = nullptr;
            // The length is in units of four bytes, so up to 256 bytes of the title are read. For
            // text, items is the number of bytes, which gives the string its length.
            if (XGetWindowProperty(display, children[i], name, 0, 64, False, AnyPropertyType, &type, &format,
                    &items, &after, &data)
                    == Success
                && data) {
                if (std::string(reinterpret_cast<char*>(data), items) == title)
                    found = children[i];
                XFree(data);
            }
        }
        // The list belongs to the caller and is separate from the property data freed in the loop.
        if (children)
            XFree(children);
        return found;
    }

    TEST(X11Backend, AWindowAsksForTheWindowManagersFrameOnlyWhenTold)
    {
        g_log.clear();
        ASSERT_TRUE(window_system_start(BackendKind::X11));
        class_register();
        WindowHandle w = window_open({ 40, 40, 160, 120 }, u"Decorated");
        ASSERT_TRUE(pump_until(w, [] { return logged(WM_PAINT); }));
        Display* display = XOpenDisplay(nullptr);
        ASSERT_NE(display, nullptr);
        ::Window native = native_find(display, "Decorated");
        ASSERT_NE(native, 0u);
        // A new window asks for no frame: the property is there and its decorations field is 0,
        // where a missing property would give -1.
        EXPECT_EQ(motif_decorations(display, native), 0);
        ASSERT_TRUE(window_decorations_set(w, true));
        // The property is read over the second connection without pumping messages first, so the
        // change must have reached the server by the time window_decorations_set returns.
        EXPECT_EQ(motif_decorations(display, native), 1);
        ASSERT_TRUE(window_decorations_set(w, false));
        EXPECT_EQ(motif_decorations(display, native), 0);
        XCloseDisplay(display);
        window_system_stop();
    }

    TEST(X11Backend, TheWindowManagersIconicStateArrivesAsAMinimise)
    {
        g_log.clear();
        ASSERT_TRUE(window_system_start(BackendKind::X11));
        class_register();
        WindowHandle w = window_open({ 40, 40, 160, 120 }, u"Iconic Test");
        ASSERT_TRUE(pump_until(w, [] { return logged(WM_PAINT); }));
        Display* display = XOpenDisplay(nullptr);
        ASSERT_NE(display, nullptr);
        ::Window native = native_find(display, "Iconic Test");
        ASSERT_NE(native, 0u);
        // The test plays the window manager: it iconifies the window, then gives it back.
        Atom wm_state = XInternAtom(display, "WM_STATE", False);
        // In WM_STATE, 3 is the iconic state and 1 the normal one, so the window is first
        // minimised and then restored.
        for (const long state : { 3L, 1L }) {
            SCOPED_TRACE(state);
            // Emptied in each round, or the WM_SIZE of the minimise would pass for that of the
            // restore.
            g_log.clear();
            // Xlib takes format 32 data as an array of long. The second field names the icon
            // window; 0 means none.
            const long value[2] = { state, 0 };
            XChangeProperty(display, native, wm_state, wm_state, 32, PropModeReplace,
                reinterpret_cast<const unsigned char*>(value), 2);
            XSync(display, False);
            const bool iconic = state == 3;
            // Both conditions are needed: the state may already be right before WM_SIZE has been
            // logged, and the checks below read that message.
            EXPECT_TRUE(pump_until(w, [&] { return window_is_minimized(w) == iconic && logged(WM_SIZE); }));
            const Message* size = first_logged(WM_SIZE);
            ASSERT_NE(size, nullptr);
            EXPECT_EQ(size->wparam, WParam(iconic ? SIZE_MINIMIZED : SIZE_RESTORED));
        }
        XCloseDisplay(display);
        window_system_stop();
    }

    // Logs as logging_procedure does, and keeps the window when asked to close.
    LResult kept_procedure(WindowHandle window, std::uint32_t message, WParam wparam, LParam lparam)
    {
        // The test uses close requests as markers, and they arrive as WM_SYSCOMMAND. Passing them
        // on to the default handling could close the window under test, so they are logged and go
        // no further.
        if (message == WM_SYSCOMMAND) {
            g_log.push_back(Message { window, message, wparam, lparam });
            return 0;
        }
        return logging_procedure(window, message, wparam, lparam);
    }

    // How the window manager the test plays carries out a request.
    enum class Manager {
        AsAsked, // as asked, the server telling of it
        AsAskedToldTwice, // as asked, and a notify of its own after the server's
        Framing, // as asked, in a frame of its own: its own notify for a move, the server's for a size
        Holding, // keeps the window where it holds it (a window it maximised), telling of that
    };

    // A window manager carries out a window's configure requests some time after they are made: the
    // notify of one that has been followed by another tells of a place the window is leaving. Whichever
    // notifies have come, the window keeps the last place asked for until the notify of the last request
    // comes; a place the window manager chose itself then is taken, and so is any place the window is
    // given after that (news: a person moved it).
    TEST(X11Backend, ALateNotifyOfAnEarlierPlaceLeavesTheWindowWhereItWasLastPut)
    {
        // As a message is laid out: sized at the corner, centred, made as tall as its text.
        const std::vector<Rect> places
            = { { 0, 0, 283, 50 }, { 658, 439, 941, 489 }, { 658, 400, 941, 522 } };
        // The moved place is 283 by 122, the same size as the last place asked for, so it tests a
        // change of position alone. The held place is 1700 by 920 and matches none of the
        // requests.
        const Rect held { 100, 80, 1800, 1000 }, moved { 300, 200, 583, 322 };
        const struct {
            const char* name;
            Manager manager;
        } cases[] = {
            { "as asked", Manager::AsAsked },
            { "as asked, told twice", Manager::AsAskedToldTwice },
            { "in a frame", Manager::Framing },
            { "held in place", Manager::Holding },
        };
        g_log.clear();
        ASSERT_TRUE(window_system_start(BackendKind::X11));
        WindowClass c;
        c.name = u"Corvane Late Notify Test";
        c.procedure = kept_procedure;
        ASSERT_TRUE(window_class_register(c));
        // A second connection plays the window manager. To the server it is another client, so the
        // program's requests can be redirected to it.
        Display* display = XOpenDisplay(nullptr);
        ASSERT_NE(display, nullptr);
        const ::Window root = DefaultRootWindow(display);
        const Atom protocols = XInternAtom(display, "WM_PROTOCOLS", False);
        const Atom delete_window = XInternAtom(display, "WM_DELETE_WINDOW", False);
        for (const auto& test : cases) {
            SCOPED_TRACE(test.name);
            WindowCreate create;
            create.class_name = c.name;
            create.title = u"Late Notify";
            // Without WS_VISIBLE the window is not shown by its creation; native_find still meets
            // it, because XQueryTree lists unmapped windows too.
            create.style = WS_POPUP;
            create.position = { 40, 40 };
            create.size = { 800, 120 };
            const WindowHandle w = window_create(create);
            ASSERT_FALSE(is_null(w));
            XSync(display, False);
            const ::Window native = native_find(display, "Late Notify");
            ASSERT_NE(native, 0u);
            // Until the program's notifies have been read up to here: a close request sent behind them.
            const auto notifies_read = [&] {
                // Events sent to a window reach the program in order. Once the marker has turned
                // into WM_SYSCOMMAND, the notifies sent before it have been read as well, which no
                // fixed delay could guarantee.
                XEvent marker {};
                marker.xclient.type = ClientMessage;
                marker.xclient.window = native;
                marker.xclient.message_type = protocols;
                marker.xclient.format = 32;
                marker.xclient.data.l[0] = long(delete_window);
                XSendEvent(display, native, False, NoEventMask, &marker);
                XSync(display, False);
                // Clearing after the send is in order here: the program reads its events while
                // pumping, so the marker cannot have been logged yet.
                g_log.clear();
                return pump_until(w, [] { return logged(WM_SYSCOMMAND); });
            };
            ::Window frame = 0;
            // The window manager's own record of where the window is; the framing case compares
            // sizes with it.
            Rect now = window_rect_get(w);
            if (test.manager == Manager::Framing) {
                frame = XCreateSimpleWindow(
                    display, root, now.left, now.top, unsigned(now.width()), unsigned(now.height()), 0, 0, 0);
                // The window's requests come to the window manager from its frame as well.
                XSelectInput(display, frame, SubstructureRedirectMask);
                // The window sits at the frame's corner and the frame has no border, so the
                // frame's position is also the window's place on the screen.
                XReparentWindow(display, native, frame, 0, 0);
                XMapWindow(display, frame);
                // The reparenting causes notifies of its own, which must be out of the way before
                // the requests begin.
                ASSERT_TRUE(notifies_read());
            }
            // A notify of the window manager's own, with the window's place on the screen.
            const auto notify_send = [&](const Rect& place) {
                // A configure notify sent by a window manager carries screen coordinates, while
                // one the server makes is relative to the parent window, here possibly the frame.
                XEvent notify {};
                notify.xconfigure.type = ConfigureNotify;
                notify.xconfigure.event = native;
                notify.xconfigure.window = native;
                notify.xconfigure.x = place.left;
                notify.xconfigure.y = place.top;
                notify.xconfigure.width = place.width();
                notify.xconfigure.height = place.height();
                XSendEvent(display, native, False, StructureNotifyMask, &notify);
            };
            // From here on the server does not carry out the program's requests to move or resize
            // the window but passes them to this connection as ConfigureRequest events. The server
            // allows one client at a time to select this on the root, so no real window manager
            // may be running.
            XSelectInput(display, root, SubstructureRedirectMask);
            XSync(display, False);
            // All requests are made before the first is answered, so the answers to the first two
            // arrive when the window has already been asked to be elsewhere.
            for (const Rect& place : places)
                ASSERT_TRUE(window_move(w, place));
            for (size_t answered = 0; answered < places.size(); ++answered) {
                SCOPED_TRACE("request " + std::to_string(answered + 1) + " carried out");
                XEvent event {};
                XNextEvent(display, &event);
                ASSERT_EQ(event.type, ConfigureRequest);
                const XConfigureRequestEvent& request = event.xconfigurerequest;
                // The place is built from all four values, so each request has to name position
                // and size together.
                ASSERT_EQ(
                    request.value_mask & (CWX | CWY | CWWidth | CWHeight), CWX | CWY | CWWidth | CWHeight);
                // Requests carry a size and Rect carries edges: 658, 400 with 283 by 122 becomes {
                // 658, 400, 941, 522 }.
                Rect place { request.x, request.y, request.x + request.width, request.y + request.height };
                switch (test.manager) {
                case Manager::AsAsked:
                    XMoveResizeWindow(display, native, place.left, place.top, unsigned(place.width()),
                        unsigned(place.height()));
                    break;
                case Manager::AsAskedToldTwice:
                    XMoveResizeWindow(display, native, place.left, place.top, unsigned(place.width()),
                        unsigned(place.height()));
                    notify_send(place);
                    break;
                case Manager::Framing:
                    XMoveResizeWindow(display, frame, place.left, place.top, unsigned(place.width()),
                        unsigned(place.height()));
                    // The window itself changes when its size does, and then the server notifies
                    // the program. Going from 800 by 120 to 283 by 50 is a resize; the second
                    // place has the same size, so a notify has to be sent by hand; the third, 283
                    // by 122, is a resize again. The server's notify gives the position inside the
                    // frame, so the program cannot take that as the place on the screen.
                    if (place.width() != now.width() || place.height() != now.height())
                        XResizeWindow(display, native, unsigned(place.width()), unsigned(place.height()));
                    else
                        notify_send(place);
                    break;
                case Manager::Holding:
                    // Whatever was asked, the answer is the held place. After the first answer the
                    // window is already there, so the server has nothing to tell and the notify
                    // sent here is the program's sole news.
                    place = held;
                    XMoveResizeWindow(display, native, place.left, place.top, unsigned(place.width()),
                        unsigned(place.height()));
                    notify_send(place);
                    break;
                }
                now = place;
                ASSERT_TRUE(notifies_read());
                // While requests are still unanswered, the window must report the last place asked
                // for and not the one just carried out.
                if (answered + 1 < places.size()) {
                    EXPECT_EQ(window_rect_get(w), places.back());
                }
            }
            // With the last request answered the window manager has the final word: the held place
            // if it insisted on one, otherwise the last place asked for.
            const Rect last = test.manager == Manager::Holding ? held : places.back();
            EXPECT_EQ(window_rect_get(w), last) << "the window did not take the last answer";
            // Gives up the redirection, so that the program's later requests go straight to the
            // server.
            XSelectInput(display, root, NoEventMask);
            XSync(display, False);
            // The server has the window where the program has it.
            ::Window child = 0;
            int x = 0, y = 0;
            // Translating the window's corner to the root gives its place on the screen whether or
            // not a frame lies between; the attributes alone would give a position relative to the
            // parent.
            ASSERT_TRUE(XTranslateCoordinates(display, native, root, 0, 0, &x, &y, &child));
            XWindowAttributes attributes {};
            ASSERT_TRUE(XGetWindowAttributes(display, native, &attributes));
            EXPECT_EQ((Rect { x, y, x + attributes.width, y + attributes.height }), last);
            // Moved by someone else after that: news, which the window takes.
            if (frame)
                XMoveResizeWindow(
                    display, frame, moved.left, moved.top, unsigned(moved.width()), unsigned(moved.height()));
            // Inside a frame the window stays at 0, 0 and the frame does the moving. As the size
            // stays 283 by 122, the window itself does not change and the server sends it no
            // configure notify, so the next step sends one.
            XMoveResizeWindow(display, native, frame ? 0 : moved.left, frame ? 0 : moved.top,
                unsigned(moved.width()), unsigned(moved.height()));
            if (frame)
                notify_send(moved);
            ASSERT_TRUE(notifies_read());
            EXPECT_EQ(window_rect_get(w), moved) << "a move by someone else was not taken";
            // The window goes before its frame, because destroying a frame destroys the windows
            // inside it. It must not outlive its case either: the next one searches for the same
            // title.
            window_destroy(w);
            if (frame)
                XDestroyWindow(display, frame);
            XSync(display, False);
        }
        XCloseDisplay(display);
        window_system_stop();
    }

    TEST(X11Backend, XTestClicksAndKeysArriveAsMessages)
    {
        g_log.clear();
        ASSERT_TRUE(window_system_start(BackendKind::X11));
        class_register();
        WindowHandle w = window_open({ 200, 200, 400, 350 }, u"Input");
        // Being painted is not enough: the key presses below go to the active window, so the test
        // waits for that as well.
        ASSERT_TRUE(pump_until(w, [w] { return logged(WM_PAINT) && window_active_get() == w; }));
        pump_until(
            w, [] { return false; }, 200);

        g_log.clear();
        // The input is given in screen coordinates and must arrive in client ones: 250 - 200 = 50
        // across and 260 - 200 = 60 down, packed with y in the upper half of lparam.
        input_mouse_move_send({ 250, 260 });
        input_mouse_button_send(0, false);
        input_mouse_button_send(0, true);
        // The wait is for the release, which comes after the press, so the press is already in the
        // log when it is looked up.
        ASSERT_TRUE(pump_until(w, [] { return logged(WM_LBUTTONUP); }));
        const Message* down = first_logged(WM_LBUTTONDOWN);
        ASSERT_NE(down, nullptr);
        EXPECT_EQ(down->window, w);
        EXPECT_EQ(down->lparam, (60 << 16) | 50);
        EXPECT_EQ(down->wparam & MK_LBUTTON, MK_LBUTTON);

        g_log.clear();
        input_key_send('A', false);
        input_key_send('A', true);
        ASSERT_TRUE(pump_until(w, [] { return logged(WM_KEYUP); }));
        const Message* key = first_logged(WM_KEYDOWN);
        ASSERT_NE(key, nullptr);
        // WM_KEYDOWN names the key, 'A', whatever the shift state; the WM_CHAR that
        // message_translate makes from it holds the character, a small 'a' because Shift is not
        // down.
        EXPECT_EQ(key->wparam, WParam('A'));
        // Bits 16 to 23 of lparam hold the scan code, which is 0x1E for the A key of a PC
        // keyboard.
        EXPECT_EQ((key->lparam >> 16) & 0xFF, 0x1E);
        const Message* character = first_logged(WM_CHAR);
        ASSERT_NE(character, nullptr);
        EXPECT_EQ(character->wparam, WParam('a'));

        g_log.clear();
        input_wheel_send(1, false);
        ASSERT_TRUE(pump_until(w, [] { return logged(WM_MOUSEWHEEL); }));
        // The distance is the upper half of wparam and has a sign, hence the 16-bit cast: one step
        // forward is plus WHEEL_DELTA.
        EXPECT_EQ(std::int16_t(first_logged(WM_MOUSEWHEEL)->wparam >> 16), WHEEL_DELTA);
        window_system_stop();
    }

    // The X window of another process's framework window, found through its process id among the root's
    // children and, under a reparenting window manager, their children.
    Window peer_window_below(Display* display, Window parent_window, pid_t pid, int depth)
    {
        Atom pid_atom = XInternAtom(display, "_NET_WM_PID", False);
        Window root = 0, parent = 0;
        Window* children = nullptr;
        unsigned int count = 0;
        Window found = 0;
        if (!XQueryTree(display, parent_window, &root, &parent, &children, &count))
            return 0;
        // The search goes down before it goes on to the next sibling and stops at the first match.
        // The depth limits it, so with 1 it covers the root's children and their children.
        for (unsigned int i = 0; i < count && !found; ++i) {
            Atom type = None;
            int format = 0;
            unsigned long items = 0, after = 0;
            unsigned char* data = nullptr;
            // The process id is one item of format 32, which Xlib stores as a long, so it is read
            // as one before the comparison.
            if (XGetWindowProperty(display, children[i], pid_atom, 0, 1, False, XA_CARDINAL, &type, &format,
                    &items, &after, &data)
                    == Success
                && data && items == 1 && *reinterpret_cast<long*>(data) == pid)
                found = children[i];
            // Data can come back for a window that does not match, so it is freed apart from the
            // comparison.
            if (data)
                XFree(data);
            if (!found && depth > 0)
                found = peer_window_below(display, children[i], pid, depth - 1);
        }
        if (children)
            XFree(children);
        return found;
    }

    Window peer_window(Display* display, pid_t pid)
    {
        return peer_window_below(display, DefaultRootWindow(display), pid, 1);
    }

    TEST(X11Backend, ARegisteredBroadcastReachesAnotherProcessWhichRefusesSystemMessages)
    {
        g_log.clear();
        // Registered before the fork, so the peer's handlers compare with the very number this
        // process broadcasts.
        std::uint32_t broadcast = message_register("Corvane Test Broadcast");
        ASSERT_NE(broadcast, 0u);
        Peer peer([broadcast](int fd) {
            peer_run(
                fd,
                [&](Message const& m) {
                    if (m.message == broadcast)
                        report(fd, "broadcast " + std::to_string(m.wparam) + " " + std::to_string(m.lparam));
                    // A system message that got through would put an extra line into the pipe
                    // ahead of the broadcast's line, and the comparison further down would fail on
                    // it.
                    if (m.message == WM_CLOSE || m.message == WM_SYSCOMMAND || m.message == WM_USER)
                        report(fd, "system message " + std::to_string(m.message));
                },
                nullptr);
        });
        ASSERT_EQ(peer.line(), std::string("ready"));

        // A forged client message carrying WM_CLOSE and one carrying WM_USER: the receiver drops both.
        Display* display = XOpenDisplay(nullptr);
        ASSERT_NE(display, nullptr);
        Window target = peer_window(display, peer.pid());
        ASSERT_NE(target, 0u);
        for (long forged : { long(WM_CLOSE), long(WM_USER) }) {
            XEvent event {};
            event.xclient.type = ClientMessage;
            event.xclient.window = target;
            // The forged events have the form of the framework's own messages between processes,
            // with the message number in the first field, so the receiver has to refuse them by
            // number.
            event.xclient.message_type = XInternAtom(display, "_CORVANE_MESSAGE", False);
            event.xclient.format = 32;
            event.xclient.data.l[0] = forged;
            XSendEvent(display, target, False, NoEventMask, &event);
        }
        // The forged events reach the server before the broadcast is made, so the peer meets them
        // first.
        XSync(display, False);
        XCloseDisplay(display);

        ASSERT_TRUE(window_system_start(BackendKind::X11));
        EXPECT_FALSE(
            message_post(window_find(CLASS_NAME, u"Tembrola Peer"), WM_CLOSE, 0, 0)); // refused here too
        // The negative lparam checks that the sign survives the way to the other process.
        ASSERT_TRUE(message_post(HWND_BROADCAST, broadcast, 1234, -5));
        EXPECT_EQ(peer.line(), std::string("broadcast 1234 -5"));
        // Ends the peer's loop; its process is then collected when the Peer object is destroyed at
        // the end of the test.
        message_post(HWND_BROADCAST, message_register("Corvane Test Done"), 0, 0);
        window_system_stop();
    }

    TEST(X11Backend, AWindowOfAnotherProcessIsFoundByClassAndCaption)
    {
        Peer peer([](int fd) {
            peer_run(
                fd, [](Message const&) {}, nullptr);
        });
        ASSERT_EQ(peer.line(), std::string("ready"));
        ASSERT_TRUE(window_system_start(BackendKind::X11));
        // The class was registered with capitals and is searched in small letters: the search
        // ignores case, while the name read back further down has its original spelling.
        WindowHandle found = window_find(u"corvane window/w", u"Tembrola Peer");
        ASSERT_FALSE(is_null(found));
        EXPECT_FALSE(window_is_local(found));
        EXPECT_TRUE(window_is_valid(found));
        EXPECT_EQ(window_process_id_get(found), peer.pid());
        EXPECT_EQ(window_class_name_get(found), CLASS_NAME);
        EXPECT_EQ(window_text_get(found), u"Tembrola Peer");
        // The class matches here and the caption does not, so both have to fit for a window to be
        // found.
        EXPECT_TRUE(is_null(window_find(CLASS_NAME, u"Tembrola Nobody")));
        message_post(HWND_BROADCAST, message_register("Corvane Test Done"), 0, 0);
        window_system_stop();
    }

    TEST(X11Backend, KeystrokesAreTypedIntoTheNamedWindowOfAnotherProcess)
    {
        Peer peer([](int fd) {
            peer_run(
                fd,
                [&](Message const& m) {
                    if (m.message == WM_CHAR)
                        report(fd, "char " + std::to_string(m.wparam));
                },
                nullptr);
        });
        ASSERT_EQ(peer.line(), std::string("ready"));
        ASSERT_TRUE(window_system_start(BackendKind::X11));
        WindowHandle target = window_find(CLASS_NAME, u"Tembrola Peer");
        ASSERT_FALSE(is_null(target));
        // Shift is held for H and released before I, so the peer must receive a capital 'H', 72,
        // and then a small 'i', 105. This shows that the modifier is applied in order and does not
        // stick.
        ASSERT_TRUE(keystrokes_send(target,
            { { VK_SHIFT, false }, { 'H', false }, { 'H', true }, { VK_SHIFT, true }, { 'I', false },
                { 'I', true } }));
        EXPECT_EQ(peer.line(), std::string("char 72"));
        EXPECT_EQ(peer.line(), std::string("char 105"));
        // A handle that belongs to no window is refused.
        EXPECT_FALSE(keystrokes_send(WindowHandle(0x7777777), { { 'X', false } }));
        message_post(HWND_BROADCAST, message_register("Corvane Test Done"), 0, 0);
        window_system_stop();
    }

    TEST(X11Backend, TextTravelsThroughTheClipboardBetweenTwoProcesses)
    {
        g_log.clear();
        std::uint32_t read_request = message_register("Corvane Test Read Clipboard");
        // The text mixes Latin letters, a dash and a character beyond 16 bits, which takes two
        // UTF-16 units, so a transfer that loses or splits units shows up in the comparison.
        std::u16string const from_peer = u"Gr\u00fc\u00dfe \U0001F600 \u2013 from the peer";
        std::u16string const from_us = u"Back from the first process \u20ac";
        Peer peer([&](int fd) {
            peer_run(
                fd,
                [&](Message const& m) {
                    // The peer reads the clipboard on request and not on its own, because the text
                    // it should find is put there after it has reported "ready".
                    if (m.message != read_request)
                        return;
                    std::optional<std::u16string> text = clipboard_text_get();
                    report(fd, text && *text == from_us ? "read ok" : "read wrong");
                },
                [&] { EXPECT_TRUE(clipboard_text_set(from_peer)); });
        });
        ASSERT_EQ(peer.line(), std::string("ready"));
        ASSERT_TRUE(window_system_start(BackendKind::X11));
        class_register();
        WindowHandle w = window_open({ 10, 500, 60, 550 }, u"Clipboard");
        EXPECT_EQ(clipboard_text_get(), from_peer);
        EXPECT_TRUE(clipboard_has(CF_UNICODETEXT));
        // The narrow form has one byte for each letter, 0xFC and 0xDF for the two that are not
        // ASCII. Just the first five characters are compared, as the later ones include some
        // without a single-byte form.
        std::optional<std::string> narrow = clipboard_get(CF_TEXT);
        ASSERT_TRUE(narrow);
        EXPECT_EQ(narrow->substr(0, 5),
            "Gr\xfc\xdf"
            "e");

        ASSERT_TRUE(clipboard_text_set(from_us));
        ASSERT_TRUE(message_post(HWND_BROADCAST, read_request, 0, 0));
        // The peer asks us for the text while our loop runs.
        ASSERT_TRUE(pump_until(
            w, [&] { return peer.has_line(); }, 8000));
        // has_line has already moved the line into the buffer, so this returns at once. Calling
        // line() without pumping first would stop this process from handing over its text, and the
        // peer would wait in vain.
        EXPECT_EQ(peer.line(), std::string("read ok"));
        message_post(HWND_BROADCAST, message_register("Corvane Test Done"), 0, 0);
        window_system_stop();
    }

} // namespace

// ---- Child windows inside child windows ----

// Windows with a caption style keep a frame of their own (24 pixels above, 6 on the other sides); each
// paints its whole surface in the colour its user data holds.
constexpr std::int32_t NESTED_FRAME = 6, NESTED_CAPTION = 24;

// Gives captioned windows a client area smaller than the window and fills the surface with the
// window's colour for both kinds of painting. With the frame's widths fixed here, the test can
// work out where each child must lie.
LResult nested_procedure(WindowHandle window, std::uint32_t message, WParam wparam, LParam lparam)
{
    // WS_CAPTION consists of two bits, so the test compares with the whole value; a window that
    // has one of them alone gets no frame.
    if (message == WM_NCCALCSIZE
        && (std::uint32_t(window_long_get(window, GWL_STYLE)) & WS_CAPTION) == WS_CAPTION) {
        auto* size = reinterpret_cast<NonClientSize*>(lparam);
        // The first rectangle comes in as the window's and goes out as its client area. The
        // outermost window, 500 by 400, is left with 500 - 12 = 488 by 400 - 30 = 370.
        size->rects[0] = { size->rects[0].left + NESTED_FRAME, size->rects[0].top + NESTED_CAPTION,
            size->rects[0].right - NESTED_FRAME, size->rects[0].bottom - NESTED_FRAME };
        return 0;
    }
    if (message == WM_PAINT || message == WM_NCPAINT) {
        PaintInfo info;
        // The begin and end calls belong to WM_PAINT. Painting for WM_NCPAINT has no such pair, so
        // its result is put on the screen with window_surface_present.
        if (message == WM_PAINT)
            window_paint_begin(window, info);
        WindowSurface surface = window_surface_get(window);
        const auto colour = std::uint32_t(window_long_get(window, GWL_USERDATA));
        for (std::int32_t y = 0; y < surface.height; ++y) {
            auto* row = reinterpret_cast<std::uint32_t*>(surface.pixels + std::ptrdiff_t(y) * surface.stride);
            std::fill(row, row + surface.width, colour);
        }
        if (message == WM_PAINT)
            window_paint_end(window, info);
        else
            window_surface_present(window, nullptr);
        return 0;
    }
    return default_window_procedure(window, message, wparam, lparam);
}

TEST(X11Backend, AChildOfAChildLiesAtItsPlaceInItsParentsClientArea)
{
    ASSERT_TRUE(window_system_start(BackendKind::X11));
    WindowClass c;
    c.name = u"Corvane Nested Test";
    c.procedure = nested_procedure;
    ASSERT_TRUE(window_class_register(c));
    // The colour can be stored once the window exists, by which time a visible window may already
    // have been painted without it; the invalidation has it painted again. Position and size are
    // relative to the parent's client area, or to the screen for the outermost window.
    auto make = [](WindowHandle parent, std::uint32_t style, Rect rect, std::uint32_t colour) {
        WindowCreate create;
        create.class_name = u"Corvane Nested Test";
        create.style = style | WS_VISIBLE;
        create.position = { rect.left, rect.top };
        create.size = { rect.width(), rect.height() };
        create.parent = parent;
        WindowHandle handle = window_create(create);
        window_long_set(handle, GWL_USERDATA, std::intptr_t(colour));
        window_invalidate(handle, nullptr, true);
        return handle;
    };
    WindowHandle top = make({}, WS_POPUP | WS_CAPTION, { 100, 120, 600, 520 }, 0x000000FFu);
    WindowHandle middle = make(top, WS_CHILD | WS_CAPTION, { 40, 30, 400, 330 }, 0x0000FF00u);
    WindowHandle inner = make(middle, WS_CHILD | WS_CAPTION, { 20, 50, 220, 190 }, 0x00FF0000u);
    WindowHandle innermost = make(inner, WS_CHILD, { 10, 10, 60, 40 }, 0x00FFFF00u);
    ASSERT_FALSE(is_null(innermost));

    // Each child's place is its parent's client origin plus its own position.
    const Point middle_at { 100 + NESTED_FRAME + 40, 120 + NESTED_CAPTION + 30 };
    const Point inner_at { middle_at.x + NESTED_FRAME + 20, middle_at.y + NESTED_CAPTION + 50 };
    const Point innermost_at { inner_at.x + NESTED_FRAME + 10, inner_at.y + NESTED_CAPTION + 10 };
    EXPECT_EQ(window_rect_get(inner), (Rect { inner_at.x, inner_at.y, inner_at.x + 200, inner_at.y + 140 }));
    EXPECT_EQ(window_rect_get(innermost),
        (Rect { innermost_at.x, innermost_at.y, innermost_at.x + 50, innermost_at.y + 30 }));

    Display* display = XOpenDisplay(nullptr);
    ASSERT_NE(display, nullptr);
    // Each window is probed two pixels inside its corner, where no child of its own covers it: the
    // middle one at 148, 176, while its child begins at 172, 248. The corner found there must be
    // the one worked out above, so the server's windows agree with the framework's record.
    auto server_agrees = [&] {
        XSync(display, False);
        return x11_test::native_at(display, { inner_at.x + 2, inner_at.y + 2 }).second == inner_at
            && x11_test::native_at(display, { innermost_at.x + 2, innermost_at.y + 2 }).second == innermost_at
            && x11_test::native_at(display, { middle_at.x + 2, middle_at.y + 2 }).second == middle_at;
    };
    EXPECT_TRUE(pump_until(top, server_agrees));
    // Moved, the child stays relative to its parent.
    ASSERT_TRUE(window_move(inner, { 30, 60, 230, 200 }));
    // The new corner is 146 + 6 + 30 = 182 and 174 + 24 + 60 = 258.
    const Point moved_at { middle_at.x + NESTED_FRAME + 30, middle_at.y + NESTED_CAPTION + 60 };
    EXPECT_EQ(window_rect_get(inner).left, moved_at.x);
    // The innermost window was not moved itself but must have gone along with its parent: its
    // corner is now at 198, 292, and the probe at 200, 294 lies just inside it.
    EXPECT_TRUE(pump_until(top, [&] {
        XSync(display, False);
        return x11_test::native_at(display, { moved_at.x + 2, moved_at.y + 2 }).second == moved_at
            && x11_test::native_at(
                   display, { moved_at.x + NESTED_FRAME + 12, moved_at.y + NESTED_CAPTION + 12 })
                   .second
            == Point { moved_at.x + NESTED_FRAME + 10, moved_at.y + NESTED_CAPTION + 10 };
    })) << x11_test::native_at(display, { moved_at.x + 2, moved_at.y + 2 }).second.x;
    XCloseDisplay(display);
    window_system_stop();
}

} // namespace backend_x11_test
