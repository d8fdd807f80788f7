// Drops from another program under the X server the test command starts: a second process speaks XDND
// as a drag source to our window, which receives the file list, the text and the pointer position.

#include "framework/os/utf16_bytes.h"
#include "framework/os/window/drop.h"
#include "framework/os/window/window_system.h"
#include "tests/os/x11_test_support.h"

#include <gtest/gtest.h>

// Xlib's macros (None, Bool, Status) must come after the test framework's headers.
#include <X11/Xatom.h>
#include <X11/Xlib.h>
#include <chrono>
#include <cstring>
#include <functional>
#include <poll.h>
#include <string>
#include <sys/wait.h>
#include <unistd.h>

namespace x11_drop_test {

using namespace os;
using namespace x11_test;

namespace {

    // The peer process finds our window by this text alone, so it must stay equal to the title
    // given in target_window_open.
    constexpr char TITLE[] = "Drop Target";

    // Answers every enter and move with the same verdict, set at construction, and keeps what it
    // was told for the test to check after pumping.
    class RecordingTarget final : public DropTarget {
    public:
        explicit RecordingTarget(bool accept)
            : m_accept(accept)
        {
        }
        void drag_enter(const DropData& data, std::uint32_t, Point, std::uint32_t& effect) override
        {
            // Taken on entry, before any data is fetched, so it shows what the source announced
            // rather than what it delivered.
            formats = data.formats();
            effect = m_accept ? DROPEFFECT_COPY : DROPEFFECT_NONE;
        }
        void drag_over(std::uint32_t, Point, std::uint32_t& effect) override
        {
            effect = m_accept ? DROPEFFECT_COPY : DROPEFFECT_NONE;
        }
        // Counted rather than flagged, so that a test can demand exactly one leave.
        void drag_leave() override { ++leaves; }
        void drop(const DropData& data, std::uint32_t, Point screen, std::uint32_t& effect) override
        {
            // Tells a drop that brought no data from no drop at all.
            dropped = true;
            point = screen;
            // A missing or unreadable block leaves the list empty, so the test fails on its
            // comparison instead of on an empty optional.
            if (std::optional<std::string> block = data.get(CF_HDROP))
                files = drop_files_to_file_list(*block).value_or(std::vector<std::u16string> {});
            if (std::optional<std::string> bytes = data.get(CF_UNICODETEXT))
                text = utf16_from_le_bytes(*bytes);
            effect = DROPEFFECT_COPY;
        }

        std::vector<std::uint32_t> formats;
        bool dropped = false;
        int leaves = 0;
        Point point;
        std::vector<std::u16string> files;
        std::u16string text;

    private:
        bool m_accept;
    };

    // A window of the display titled TITLE that carries XdndAware; 0 when none appears in ten seconds.
    ::Window target_find(Display* d)
    {
        Atom aware = XInternAtom(d, "XdndAware", False), name = XInternAtom(d, "_NET_WM_NAME", False);
        // 200 rounds of 50 ms make the ten seconds. Polling is needed because the peer can start
        // before our window exists.
        for (int round = 0; round < 200; ++round) {
            ::Window root = 0, parent = 0, *children = nullptr;
            unsigned int count = 0;
            // Lists only the direct children of the root, so the target has to be a top-level
            // window that no window manager has put inside a frame.
            XQueryTree(d, DefaultRootWindow(d), &root, &parent, &children, &count);
            ::Window found = 0;
            for (unsigned int i = 0; i < count && !found; ++i) {
                Atom type = None;
                int format = 0;
                unsigned long items = 0, after = 0;
                unsigned char* data = nullptr;
                // Reads up to 64 units of 32 bits, that is 256 bytes of title, and compares the
                // whole of it with TITLE.
                if (XGetWindowProperty(d, children[i], name, 0, 64, False, AnyPropertyType, &type, &format,
                        &items, &after, &data)
                        == Success
                    && data && std::string(reinterpret_cast<char*>(data), items) == TITLE) {
                    XFree(data);
                    // The second read below uses the same pointer and may fail without setting it;
                    // clearing it keeps the free at the end from releasing the title twice.
                    data = nullptr;
                    // The title can be there before the drop target is registered. Asking for this
                    // property too makes the search go on until registration is done. A property
                    // of another type gives zero items and doesn't count.
                    if (XGetWindowProperty(d, children[i], aware, 0, 1, False, XA_ATOM, &type, &format,
                            &items, &after, &data)
                            == Success
                        && items == 1)
                        found = children[i];
                }
                if (data)
                    XFree(data);
            }
            if (children)
                XFree(children);
            if (found)
                return found;
            usleep(50000);
        }
        return 0;
    }

    // The drag source: offers a file list and UTF-8 text (with `many_types`, four types through
    // XdndTypeList), moves over the point and drops there when the target accepts, else leaves. Reports
    // "status <accepted>" and then "finished <accepted> <action>" or "left".
    void drag_source(int fd, int x, int y, bool many_types)
    {
        Display* d = XOpenDisplay(nullptr);
        if (!d) {
            report(fd, "no display");
            return;
        }
        auto A = [d](const char* n) { return XInternAtom(d, n, False); };
        ::Window self = XCreateSimpleWindow(d, DefaultRootWindow(d), -10, -10, 1, 1, 0, 0, 0);
        // The target fetches the dragged data by converting this selection, so it must be owned
        // before the first message goes out.
        XSetSelectionOwner(d, A("XdndSelection"), self, CurrentTime);
        ::Window target = target_find(d);
        if (!target) {
            report(fd, "no target");
            return;
        }
        // The first two also travel inside XdndEnter; the other two can be learned only from
        // XdndTypeList.
        Atom types[] = { A("text/uri-list"), A("UTF8_STRING"), A("text/plain"), A("TARGETS") };
        if (many_types)
            XChangeProperty(d, self, A("XdndTypeList"), XA_ATOM, 32, PropModeReplace,
                reinterpret_cast<unsigned char*>(types), 4);
        // Sends one XDND client message. The first value is always our own window, which tells the
        // target where to send its answers. The flush matters because the code goes on to wait for
        // those answers.
        auto send = [&](const char* name, long l1, long l2, long l3, long l4) {
            XEvent e {};
            e.xclient.type = ClientMessage;
            e.xclient.window = target;
            e.xclient.message_type = A(name);
            e.xclient.format = 32;
            e.xclient.data.l[0] = long(self);
            e.xclient.data.l[1] = l1;
            e.xclient.data.l[2] = l2;
            e.xclient.data.l[3] = l3;
            e.xclient.data.l[4] = l4;
            XSendEvent(d, target, False, NoEventMask, &e);
            XFlush(d);
        };
        // The top byte carries protocol version 5 and the lowest bit says that the full list is in
        // XdndTypeList: 0x05000001 with many types, 0x05000000 without. The unused third type slot
        // stays 0.
        send("XdndEnter", (5L << 24) | (many_types ? 1 : 0), long(types[0]), long(types[1]), 0);
        // Root coordinates share one value, x in the upper 16 bits and y in the lower: 150 and 160
        // give 0x009600A0.
        send("XdndPosition", 0, (long(x) << 16) | y, CurrentTime, long(A("XdndActionCopy")));
        auto deadline = std::chrono::steady_clock::now() + std::chrono::seconds(10);
        bool dropped = false;
        XEvent e;
        while (x11_test::x11_event_next(d, deadline, e)) {
            // Requests for data are answered at any stage, before or after the drop, since the
            // target chooses when to ask.
            if (e.type == SelectionRequest) {
                XSelectionRequestEvent& r = e.xselectionrequest;
                std::string data;
                // Only the first two types have data. The file list also holds a comment line and
                // a web address, which the target has to skip.
                if (r.target == types[0])
                    data = "# "
                           "dragged\r\nfile:///tmp/a%20b.mp3\r\nfile:///tmp/%C3%A9.flac\r\nhttp://"
                           "example.org/c.mp3\r\n";
                else if (r.target == types[1])
                    data = "Gr\xc3\xbc\xc3\x9f"
                           "e";
                XEvent reply {};
                reply.xselection.type = SelectionNotify;
                // With no data the property stays None, which refuses the request; this happens
                // for the plain text and TARGETS types.
                reply.xselection.requestor = r.requestor;
                reply.xselection.selection = r.selection;
                reply.xselection.target = r.target;
                reply.xselection.time = r.time;
                reply.xselection.property = None;
                if (!data.empty()) {
                    XChangeProperty(d, r.requestor, r.property, r.target, 8, PropModeReplace,
                        reinterpret_cast<const unsigned char*>(data.data()), int(data.size()));
                    reply.xselection.property = r.property;
                }
                XSendEvent(d, r.requestor, False, NoEventMask, &reply);
                XFlush(d);
            } else if (e.type == ClientMessage && e.xclient.message_type == A("XdndStatus") && !dropped) {
                // Bit 0 of the second value says whether the target would take the drop.
                bool accepted = e.xclient.data.l[1] & 1;
                report(fd, std::string("status ") + (accepted ? "1" : "0"));
                if (!accepted) {
                    // A refused drag must end with a leave, as the target gets no drop that would
                    // close it.
                    send("XdndLeave", 0, 0, 0, 0);
                    report(fd, "left");
                    break;
                }
                dropped = true;
                // The loop goes on after this, because the target may still ask for data and its
                // XdndFinished is yet to come.
                send("XdndDrop", 0, CurrentTime, 0, 0);
            } else if (e.type == ClientMessage && e.xclient.message_type == A("XdndFinished")) {
                // The action is None when nothing was done. It has to be tested first, since
                // asking the server for the name of atom 0 is an error.
                char* action = e.xclient.data.l[2] ? XGetAtomName(d, Atom(e.xclient.data.l[2])) : nullptr;
                report(fd,
                    "finished " + std::to_string(e.xclient.data.l[1] & 1) + " " + (action ? action : "None"));
                if (action)
                    XFree(action);
                break;
            }
        }
        // Closing the connection gives up the selection, so this waits until the target has
        // finished, has been left or the deadline has passed.
        XCloseDisplay(d);
    }

    WindowHandle target_window_open()
    {
        WindowClass c;
        c.name = u"Drop Window";
        c.procedure = plain_procedure;
        EXPECT_TRUE(window_class_register(c));
        WindowCreate create;
        create.class_name = u"Drop Window";
        // Has to match TITLE, or the peer never finds the window and reports "no target".
        create.title = u"Drop Target";
        create.style = WS_POPUP | WS_VISIBLE;
        create.position = { 100, 100 };
        create.size = { 300, 200 };
        WindowHandle top = window_create(create);
        // The child covers 120 to 220 in both directions on the screen, so the drop point 150,160
        // lies inside it. Only the top window gets registered, so the tests also show that a drop
        // over a child reaches its parent's target.
        create.style = WS_CHILD | WS_VISIBLE;
        create.parent = top;
        create.position = { 20, 20 };
        create.size = { 100, 100 };
        window_create(create);
        return top;
    }

    // Looks only at the last line, so "status 1" alone doesn't end the wait. The "no display" and
    // "no target" reports do, which saves waiting out the full time limit. `lines` is refilled on
    // every call, whatever the result.
    bool finished(Peer& peer, std::vector<std::string>& lines)
    {
        lines = peer.lines();
        return !lines.empty()
            && (lines.back().rfind("finished", 0) == 0 || lines.back() == "left"
                || lines.back().rfind("no ", 0) == 0);
    }

    TEST(X11Drop, FilesAndTextFromAnotherProgramReachTheTargetWithThePointer)
    {
        // Each round uses a fresh peer and a fresh window system, so nothing from the first way of
        // announcing types is left over for the second.
        for (bool many_types : { false, true }) {
            SCOPED_TRACE(many_types ? "types in XdndTypeList" : "types in XdndEnter");
            Peer peer([&](int fd) { drag_source(fd, 150, 160, many_types); });
            ASSERT_TRUE(window_system_start(BackendKind::X11));
            WindowHandle w = target_window_open();
            RecordingTarget target(true);
            ASSERT_EQ(drop_target_register(w, &target), DROP_S_OK);
            std::vector<std::string> lines;
            // EXPECT lets the test go on after a timeout, so the lines below show how far the peer
            // got and the window system is still stopped.
            EXPECT_TRUE(pump_until(w, [&] { return finished(peer, lines); }));
            EXPECT_EQ(lines, (std::vector<std::string> { "status 1", "finished 1 XdndActionCopy" }));
            // The same two formats are expected both times: the two extra types in XdndTypeList
            // must not add any.
            EXPECT_EQ(target.formats, (std::vector<std::uint32_t> { CF_HDROP, CF_UNICODETEXT }));
            EXPECT_TRUE(target.dropped);
            EXPECT_EQ(target.point, (Point { 150, 160 }));
            // The percent escapes are decoded, and the comment line and the web address are gone.
            EXPECT_EQ(target.files, (std::vector<std::u16string> { u"/tmp/a b.mp3", u"/tmp/\u00e9.flac" }));
            EXPECT_EQ(target.text, u"Gr\u00fc\u00dfe");
            window_system_stop();
        }
    }

    TEST(X11Drop, ARefusingTargetAnswersNoAndIsLeft)
    {
        Peer peer([&](int fd) { drag_source(fd, 150, 160, false); });
        ASSERT_TRUE(window_system_start(BackendKind::X11));
        WindowHandle w = target_window_open();
        RecordingTarget target(false);
        ASSERT_EQ(drop_target_register(w, &target), DROP_S_OK);
        std::vector<std::string> lines;
        // The peer reports "left" on its own channel, while the leave message reaches us through
        // the X server. Either can be seen first, so the wait covers both.
        EXPECT_TRUE(pump_until(w, [&] { return finished(peer, lines) && target.leaves == 1; }));
        EXPECT_EQ(lines, (std::vector<std::string> { "status 0", "left" }));
        EXPECT_FALSE(target.dropped);
        window_system_stop();
    }

    TEST(X11Drop, OnlyARegisteredWindowAnnouncesXdnd)
    {
        ASSERT_TRUE(window_system_start(BackendKind::X11));
        WindowHandle w = target_window_open();
        // A second connection sees only what has reached the server, which is what other programs
        // would see too.
        Display* d = XOpenDisplay(nullptr);
        ASSERT_NE(d, nullptr);
        auto aware = [&] {
            pump_until(
                w, [] { return false; }, 200); // let the server see our requests
            ::Window found = 0;
            ::Window root = 0, parent = 0, *children = nullptr;
            unsigned int count = 0;
            XQueryTree(d, DefaultRootWindow(d), &root, &parent, &children, &count);
            for (unsigned int i = 0; i < count; ++i) {
                Atom type = None;
                int format = 0;
                unsigned long items = 0, after = 0;
                unsigned char* data = nullptr;
                XGetWindowProperty(d, children[i], XInternAtom(d, "XdndAware", False), 0, 1, False, XA_ATOM,
                    &type, &format, &items, &after, &data);
                // Format 32 data is read as a long, and 5 is the XDND version announced. The item
                // count is tested first because there is no value to read when the property is
                // missing. Any top-level window on the display would satisfy this, not just ours.
                if (items == 1 && *reinterpret_cast<long*>(data) == 5)
                    found = children[i];
                if (data)
                    XFree(data);
            }
            if (children)
                XFree(children);
            return found != 0;
        };
        // Checked before registration, after it and after revoking, so the property has to be both
        // added and removed, not just present from the start.
        EXPECT_FALSE(aware());
        RecordingTarget target(true);
        ASSERT_EQ(drop_target_register(w, &target), DROP_S_OK);
        EXPECT_TRUE(aware());
        ASSERT_EQ(drop_target_revoke(w), DROP_S_OK);
        EXPECT_FALSE(aware());
        XCloseDisplay(d);
        window_system_stop();
    }

} // namespace

} // namespace x11_drop_test
