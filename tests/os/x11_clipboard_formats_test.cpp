// File lists and bitmaps on the X clipboard, with a second process that speaks plain Xlib: it reads
// what we offer (text/uri-list, image/bmp, image/png) and offers what other programs offer.

#include "framework/os/window/clipboard.h"
#include "framework/os/window/drop.h"
#include "framework/os/window/window_system.h"
#include "framework/os/window/window_system_internal.h"
#include "tests/os/x11_test_support.h"

#include <gtest/gtest.h>

// Xlib's macros (None, Bool, Status) must come after the test framework's headers.
#include <X11/Xatom.h>
#include <X11/Xlib.h>
#include <chrono>
#include <functional>
#include <map>
#include <poll.h>
#include <string>
#include <sys/wait.h>
#include <unistd.h>

namespace x11_clipboard_formats_test {

using namespace os;
using namespace x11_test;

namespace {

    // Builds a 56-byte CF_DIB block by hand: a 40-byte header followed by four 32-bit pixels. The
    // tests compare it byte for byte after a trip through PNG, so each header field counts, not
    // just the picture.
    std::string dib_2x2()
    {
        std::string dib;
        // Appends the low byte first whatever the host's byte order: 40 becomes 28 00 00 00, and
        // the pixel 0xFF102030 becomes 30 20 10 FF.
        auto put32 = [&](std::uint32_t v) {
            for (int i = 0; i < 4; ++i)
                dib += char((v >> (8 * i)) & 0xFF);
        };
        put32(40);
        put32(2);
        put32(2);
        // One plane and 32 bits per pixel, as two 16-bit fields. The explicit length 4 is needed
        // because the literal holds zero bytes; without it the string would end after the first
        // byte.
        dib += std::string("\x01\x00\x20\x00", 4);
        put32(0); // BI_RGB
        put32(16); // image size
        for (int i = 0; i < 4; ++i)
            put32(0);
        // A positive height means the bottom row comes first. The last pixel has a different value
        // in each channel, so a mix-up of channels would show.
        for (std::uint32_t v : { 0xFF0000FFu, 0xFF00FF00u, 0xFFFF0000u, 0xFF102030u })
            put32(v);
        return dib;
    }

    // Reads targets of the CLIPBOARD owner once there is one, reporting one line per target:
    // "<target> <size> <first bytes, printable>".
    void clipboard_reader(int fd, const std::vector<std::string>& targets)
    {
        Display* d = XOpenDisplay(nullptr);
        Atom clipboard = XInternAtom(d, "CLIPBOARD", False), property = XInternAtom(d, "READ", False);
        ::Window self = XCreateSimpleWindow(d, DefaultRootWindow(d), 0, 0, 1, 1, 0, 0, 0);
        // The reader may start before the other process owns the clipboard, so it polls for an
        // owner for up to 8 seconds (400 times 20 ms) before it asks for anything.
        for (int i = 0; i < 400 && XGetSelectionOwner(d, clipboard) == None; ++i)
            usleep(20000);
        for (const std::string& name : targets) {
            // Every target is converted into the same property on our own window, so one
            // conversion has to be read and deleted before the next one starts.
            XConvertSelection(d, clipboard, XInternAtom(d, name.c_str(), False), property, self, CurrentTime);
            XFlush(d);
            XEvent e;
            bool got = false;
            // Waits up to 4 seconds for the answer. A timeout still gives a line with size 0, so
            // the number of lines equals the number of targets.
            for (int i = 0; i < 400 && !got; ++i) {
                got = XCheckTypedWindowEvent(d, self, SelectionNotify, &e);
                if (!got)
                    usleep(10000);
            }
            std::string bytes;
            // A property of None in the answer is the owner's refusal; the target is then reported
            // as empty.
            if (got && e.xselection.property != None) {
                Atom type = None;
                int format = 0;
                unsigned long items = 0, after = 0;
                unsigned char* data = nullptr;
                // The length counts 32-bit units, so up to 4 MiB are read at once. Passing True
                // deletes the property once it has been read to the end, which leaves it free for
                // the next target.
                XGetWindowProperty(d, self, property, 0, 1 << 20, True, AnyPropertyType, &type, &format,
                    &items, &after, &data);
                if (name == "TARGETS") {
                    for (unsigned long k = 0; k < items; ++k) {
                        // Xlib hands out format 32 data as an array of long, even where long has
                        // 64 bits, so the atoms must be stepped through as longs.
                        char* n = XGetAtomName(d, Atom(reinterpret_cast<long*>(data)[k]));
                        bytes += std::string(bytes.empty() ? "" : ",") + n;
                        XFree(n);
                    }
                } else if (data) {
                    // The item count serves as the byte count, which holds for data of format 8.
                    bytes.assign(reinterpret_cast<char*>(data), items);
                }
                if (data)
                    XFree(data);
            }
            std::string shown;
            // Unprintable bytes become dots, so that line breaks in the data can't split the
            // report: each CR LF of a file list shows as two dots. The size in the report is still
            // that of the full data.
            for (char c : bytes.substr(0, 200))
                shown += (c >= 0x20 && c < 0x7F) ? c : '.';
            report(fd, name + " " + std::to_string(bytes.size()) + " " + shown);
        }
        XCloseDisplay(d);
    }

    // Owns the CLIPBOARD with the given targets and answers requests for ten seconds, or until it has
    // served `requests` of them.
    void clipboard_owner(int fd, const std::map<std::string, std::string>& offer, int requests)
    {
        Display* d = XOpenDisplay(nullptr);
        Atom clipboard = XInternAtom(d, "CLIPBOARD", False), targets = XInternAtom(d, "TARGETS", False);
        ::Window self = XCreateSimpleWindow(d, DefaultRootWindow(d), 0, 0, 1, 1, 0, 0, 0);
        XSetSelectionOwner(d, clipboard, self, CurrentTime);
        // The server must have handled the ownership request before "ready" goes out, or the test
        // could look at the clipboard while it still has no owner.
        XSync(d, False);
        report(fd, "ready");
        auto deadline = std::chrono::steady_clock::now() + std::chrono::seconds(10);
        XEvent e;
        // Each selection request uses up one of `requests`, refused ones and those for TARGETS
        // included. When the count runs out the connection closes and the clipboard loses this
        // owner, so a test must pass at least as many as it causes.
        while (requests > 0 && x11_test::x11_event_next(d, deadline, e)) {
            if (e.type != SelectionRequest)
                continue;
            XSelectionRequestEvent& r = e.xselectionrequest;
            XEvent reply {};
            reply.xselection.type = SelectionNotify;
            reply.xselection.requestor = r.requestor;
            reply.xselection.selection = r.selection;
            reply.xselection.target = r.target;
            reply.xselection.time = r.time;
            // None stands for a refusal and stays in place unless one of the branches below has
            // stored data.
            reply.xselection.property = None;
            if (r.target == targets) {
                // The list starts with TARGETS itself and goes on in the map's byte order, where
                // capitals sort before small letters. The elements are long because Xlib expects
                // that for format 32.
                std::vector<long> list { long(targets) };
                for (const auto& [name, bytes] : offer)
                    list.push_back(long(XInternAtom(d, name.c_str(), False)));
                XChangeProperty(d, r.requestor, r.property, XA_ATOM, 32, PropModeReplace,
                    reinterpret_cast<unsigned char*>(list.data()), int(list.size()));
                reply.xselection.property = r.property;
            } else {
                char* name = XGetAtomName(d, r.target);
                auto it = offer.find(name);
                XFree(name);
                if (it != offer.end()) {
                    XChangeProperty(d, r.requestor, r.property, r.target, 8, PropModeReplace,
                        reinterpret_cast<const unsigned char*>(it->second.data()), int(it->second.size()));
                    reply.xselection.property = r.property;
                }
            }
            // The data is stored before this event is sent, since the requestor reads the property
            // as soon as it is told.
            XSendEvent(d, r.requestor, False, NoEventMask, &reply);
            XFlush(d);
            --requests;
        }
        XCloseDisplay(d);
    }

    WindowHandle window_open()
    {
        WindowClass c;
        c.name = u"Clipboard Window";
        c.procedure = plain_procedure;
        // EXPECT rather than ASSERT, because ASSERT returns without a value and can't be used in a
        // function that returns a handle.
        EXPECT_TRUE(window_class_register(c));
        WindowCreate create;
        create.class_name = u"Clipboard Window";
        create.style = WS_POPUP | WS_VISIBLE;
        create.size = { 50, 50 };
        return window_create(create);
    }

    TEST(X11ClipboardFormats, OtherProgramsReadOurFileListsAndBitmaps)
    {
        // The reader starts first and waits for an owner, so it needs no signal from us once the
        // clipboard is set.
        Peer reader([](int fd) {
            clipboard_reader(fd, { "TARGETS", "text/uri-list", "image/bmp", "image/png" });
        });
        ASSERT_TRUE(window_system_start(BackendKind::X11));
        WindowHandle w = window_open();
        std::string dib = dib_2x2();
        // Two items go in and three data targets come out: the DIB is offered both as BMP and as
        // PNG.
        ASSERT_TRUE(clipboard_set(
            { { CF_HDROP, file_list_to_drop_files({ u"/music/a b.mp3", u"/music/\u00e9.flac" }) },
                { CF_DIB, dib } }));
        std::vector<std::string> lines;
        // The requests reach us as X events, so our side has to keep pumping while the reader
        // works. The condition also stores the lines for the checks below.
        ASSERT_TRUE(pump_until(w, [&] { return (lines = reader.lines()).size() == 4; }));
        EXPECT_EQ(lines[0], "TARGETS 41 TARGETS,text/uri-list,image/bmp,image/png");
        // The 52 bytes are 23 and 25 for the two addresses plus a CR LF after each. The space and
        // the accented letter are percent-encoded, the latter as its two UTF-8 bytes.
        EXPECT_EQ(lines[1], "text/uri-list 52 file:///music/a%20b.mp3..file:///music/%C3%A9.flac..");
        // A BMP file is the DIB behind a 14-byte file header, here 14 + 56 = 70 bytes, and begins
        // with "BM".
        std::string bmp_prefix = "image/bmp " + std::to_string(14 + dib.size()) + " BM";
        EXPECT_EQ(lines[2].substr(0, bmp_prefix.size()), bmp_prefix);
        EXPECT_EQ(lines[3].rfind("image/png ", 0), 0u);
        // The first byte of a PNG file is 0x89, which the reader shows as a dot. The size isn't
        // checked, as it depends on the compression.
        EXPECT_NE(lines[3].find(" .PNG"), std::string::npos);
        window_system_stop();
    }

    TEST(X11ClipboardFormats, FileListsAndPngImagesOfOtherProgramsArrive)
    {
        std::string dib = dib_2x2();
        std::string png = *detail::dib_to_png(dib);
        // The middle entry names another host and is expected to be missing from the result; the
        // last one checks that percent-encoded UTF-8 is decoded.
        std::map<std::string, std::string> offer {
            { "text/uri-list", "file:///tmp/one.mp3\r\nfile://remote/x\r\nfile:///tmp/t%C3%BC.ogg\r\n" },
            { "image/png", png }
        };
        Peer owner([&](int fd) { clipboard_owner(fd, offer, 5); });
        std::vector<std::string> lines;
        // Waits up to 5 seconds for "ready", so that the clipboard has its foreign owner before
        // our window system starts and asks.
        for (int i = 0; i < 500 && (lines = owner.lines()).empty(); ++i)
            usleep(10000);
        ASSERT_EQ(lines, std::vector<std::string> { "ready" });
        ASSERT_TRUE(window_system_start(BackendKind::X11));
        EXPECT_TRUE(clipboard_has(CF_HDROP));
        EXPECT_TRUE(clipboard_has(CF_DIB));
        std::optional<std::string> files = clipboard_get(CF_HDROP);
        ASSERT_TRUE(files);
        EXPECT_EQ(drop_files_to_file_list(*files),
            (std::vector<std::u16string> { u"/tmp/one.mp3", u"/tmp/t\u00fc.ogg" }));
        // The owner offers only PNG, so this block has been decoded from it and must match the
        // original in header and pixels.
        EXPECT_EQ(clipboard_get(CF_DIB), dib);
        window_system_stop();
    }

    TEST(X11ClipboardFormats, AnotherProgramsFormatsAreListedAndKeptWhenWeAddOne)
    {
        // The text literal is split before its last letter because "e" is a hex digit and would
        // otherwise be read as part of the escape before it.
        std::map<std::string, std::string> offer { { "UTF8_STRING",
                                                       "Gr\xc3\xbc\xc3\x9f"
                                                       "e" },
            { "text/uri-list", "file:///tmp/one.mp3\r\n" }, { "Tembrola Song List", "songs" } };
        // Listing asks for TARGETS; adding asks again and reads each of the three formats.
        Peer owner([&](int fd) { clipboard_owner(fd, offer, 5); });
        ASSERT_TRUE(owner.said("ready", 5000));
        ASSERT_TRUE(window_system_start(BackendKind::X11));
        // The name is the same as the owner's target, which is how the foreign format gets this
        // number in the lists below.
        std::uint32_t own = clipboard_format_register("Tembrola Song List");
        ASSERT_NE(own, 0u);
        // The owner lists its targets in the order of its map: the registered name, UTF8_STRING, the list.
        EXPECT_EQ(
            clipboard_formats_get(), (std::vector<std::uint32_t> { own, CF_UNICODETEXT, CF_HDROP, CF_TEXT }));
        std::string dib = dib_2x2();
        // Adding one item must not drop what the other program offered: its formats are read first
        // and then offered along with the new one.
        ASSERT_TRUE(clipboard_item_add({ CF_DIB, dib }));
        EXPECT_EQ(clipboard_formats_get(),
            (std::vector<std::uint32_t> { own, CF_UNICODETEXT, CF_HDROP, CF_DIB, CF_TEXT }));
        // By now the owner has answered its five requests and gone, so this text and the songs
        // below must come from the copies made while adding.
        EXPECT_EQ(clipboard_text_get(), u"Gr\u00fc\u00dfe");
        EXPECT_EQ(clipboard_get(own), "songs");
        EXPECT_EQ(clipboard_get(CF_DIB), dib);
        window_system_stop();
    }

} // namespace

} // namespace x11_clipboard_formats_test
