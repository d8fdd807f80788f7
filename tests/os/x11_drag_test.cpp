// Our drags into another program under the X server the test command starts: the peer process runs
// a window system of its own with a drop target, and moves the pointer onto its window once our drag
// has taken the XdndSelection; its target lets go of the button (or presses Escape) as the drag
// arrives, as the user's hand would.

#include "framework/os/utf.h"
#include "framework/os/utf16_bytes.h"
#include "framework/os/window/drag.h"
#include "framework/os/window/drop.h"
#include "framework/os/window/window_system.h"
#include "tests/os/x11_test_support.h"

#include <gtest/gtest.h>

// Xlib's macros (None, Bool, Status) must come after the test framework's headers.
#include <X11/Xlib.h>
#include <X11/Xutil.h>
#include <cstdio>
#include <functional>
#include <string>

namespace x11_drag_test {

using namespace os;
using namespace x11_test;

namespace {

    constexpr Point TARGET_POINT { 800, 200 };

    enum class Hand { Release, Escape };

    // The colour on the screen at a point, 0xRRGGBB.
    unsigned long screen_pixel(Point at)
    {
        Display* d = XOpenDisplay(nullptr);
        XImage* image = XGetImage(d, DefaultRootWindow(d), at.x, at.y, 1, 1, AllPlanes, ZPixmap);
        unsigned long pixel = image ? XGetPixel(image, 0, 0) & 0xFFFFFF : 0;
        if (image)
            XDestroyImage(image);
        XCloseDisplay(d);
        return pixel;
    }

    class PeerTarget final : public DropTarget {
    public:
        explicit PeerTarget(Hand hand)
            : m_hand(hand)
        {
        }
        void drag_enter(const DropData&, std::uint32_t, Point screen, std::uint32_t& effect) override
        {
            // The drag image is on the screen around the pointer as the drag arrives.
            char text[16];
            std::snprintf(text, sizeof text, "%06lx", screen_pixel({ screen.x - 3, screen.y - 3 }));
            image = text;
            effect = DROPEFFECT_MOVE;
            if (m_hand == Hand::Release) {
                input_mouse_button_send(0, true);
            } else {
                input_key_send(VK_ESCAPE, false);
                input_key_send(VK_ESCAPE, true);
            }
        }
        void drag_over(std::uint32_t, Point, std::uint32_t& effect) override { effect = DROPEFFECT_MOVE; }
        void drag_leave() override { outcome = "left"; }
        void drop(const DropData& data, std::uint32_t, Point screen, std::uint32_t& effect) override
        {
            std::string files;
            if (std::optional<std::string> block = data.get(CF_HDROP)) {
                for (const std::u16string& name :
                    drop_files_to_file_list(*block).value_or(std::vector<std::u16string> {}))
                    files += (files.empty() ? "" : "|") + utf16_to_utf8(name);
            }
            std::string text;
            if (std::optional<std::string> bytes = data.get(CF_UNICODETEXT))
                text = utf16_to_utf8(utf16_from_le_bytes(*bytes));
            outcome = "drop " + std::to_string(screen.x) + "," + std::to_string(screen.y) + " " + files + " "
                + text;
            effect = DROPEFFECT_MOVE;
        }

        std::string outcome;
        std::string image;

    private:
        Hand m_hand;
    };

    // The receiving program: a window with a drop target at TARGET_POINT. Reports "ready", then the
    // target's outcome ("drop <point> <files> <text>" or "left").
    void receiving_program(int fd, Hand hand)
    {
        PeerTarget target(hand);
        if (drop_peer_run(fd, TARGET_POINT, target, [&] { return !target.outcome.empty(); })) {
            report(fd, "image " + target.image);
            report(fd, target.outcome);
        }
        window_system_stop();
    }

    class X11DragTest : public ::testing::Test {
    protected:
        // Starts our window system with a source window and the left button pressed on it.
        void source_ready()
        {
            ASSERT_TRUE(window_system_start(BackendKind::X11));
            WindowClass c;
            c.name = u"Drag Source";
            c.procedure = plain_procedure;
            ASSERT_TRUE(window_class_register(c));
            WindowCreate create;
            create.class_name = u"Drag Source";
            create.style = WS_POPUP | WS_VISIBLE;
            create.position = { 100, 100 };
            create.size = { 200, 200 };
            source = window_create(create);
            ASSERT_TRUE(pump_until(source, [] { return own_window_shown_at({ 150, 150 }); }));
            ASSERT_TRUE(input_mouse_move_send({ 150, 150 }));
            ASSERT_TRUE(input_mouse_button_send(0, false));
            ASSERT_TRUE(pump_until(source, [] { return (key_async_state_get(VK_LBUTTON) & 0x8000) != 0; }));
        }
        void TearDown() override
        {
            input_mouse_button_send(0, true);
            window_system_stop();
        }

        WindowHandle source {};
        std::vector<ClipboardItem> items {
            { CF_HDROP, file_list_to_drop_files({ u"/music/a b.flac", u"/music/\u00e9.mp3" }) },
            { CF_UNICODETEXT, utf16_to_le_bytes(u"Gr\u00fc\u00dfe") }
        };
    };

    TEST_F(X11DragTest, ADropInAnotherProgramsWindowReturnsTheEffectItTook)
    {
        Peer peer([](int fd) { receiving_program(fd, Hand::Release); });
        ASSERT_TRUE(peer.said("ready", 10000));
        source_ready();
        DragImage image;
        image.size = { 16, 16 };
        image.pixels.assign(16 * 16, 0x00336699);
        image.hot_spot = { 8, 8 };
        std::uint32_t effect = 0;
        EXPECT_EQ(drag_source_run(items, DROPEFFECT_COPY | DROPEFFECT_MOVE, effect, &image), DRAGDROP_S_DROP);
        EXPECT_EQ(effect, DROPEFFECT_MOVE);
        EXPECT_TRUE(peer.said("drop 800,200 /music/a b.flac|/music/\u00e9.mp3 Gr\u00fc\u00dfe", 10000))
            << ::testing::PrintToString(peer.lines());
        EXPECT_TRUE(peer.said("image 336699")) << ::testing::PrintToString(peer.lines());
    }

    // A target of this process: the drag's own window system tells it, with no XDND in between.
    class LocalTarget final : public DropTarget {
    public:
        void drag_enter(const DropData&, std::uint32_t, Point, std::uint32_t& effect) override
        {
            effect = DROPEFFECT_COPY;
            input_mouse_button_send(0, true);
        }
        void drag_over(std::uint32_t, Point, std::uint32_t& effect) override { effect = DROPEFFECT_COPY; }
        void drag_leave() override { }
        void drop(const DropData& data, std::uint32_t, Point screen, std::uint32_t& effect) override
        {
            dropped_at = screen;
            if (std::optional<std::string> bytes = data.get(CF_UNICODETEXT))
                text = utf16_from_le_bytes(*bytes);
            effect = DROPEFFECT_COPY;
        }
        std::optional<Point> dropped_at;
        std::u16string text;
    };

    TEST_F(X11DragTest, ADropOnAnotherOfOurWindows)
    {
        source_ready();
        WindowCreate create;
        create.class_name = u"Drag Source";
        create.style = WS_POPUP | WS_VISIBLE;
        create.position = { 400, 100 };
        create.size = { 200, 200 };
        WindowHandle other = window_create(create);
        LocalTarget target;
        ASSERT_EQ(drop_target_register(other, &target), DROP_S_OK);
        ASSERT_TRUE(pump_until(other, [] { return own_window_shown_at({ 450, 150 }); }));
        // The move is on its way to us when the drag starts; the target lets go of the button.
        ASSERT_TRUE(input_mouse_move_send({ 450, 150 }));
        std::uint32_t effect = 0;
        EXPECT_EQ(drag_source_run(items, DROPEFFECT_COPY | DROPEFFECT_MOVE, effect), DRAGDROP_S_DROP);
        EXPECT_EQ(effect, DROPEFFECT_COPY);
        EXPECT_EQ(target.dropped_at, (Point { 450, 150 }));
        EXPECT_EQ(target.text, u"Gr\u00fc\u00dfe");
    }

    TEST_F(X11DragTest, EscapeCancelsTheDragInAnotherProgram)
    {
        Peer peer([](int fd) { receiving_program(fd, Hand::Escape); });
        ASSERT_TRUE(peer.said("ready", 10000));
        source_ready();
        std::uint32_t effect = DROPEFFECT_COPY;
        EXPECT_EQ(drag_source_run(items, DROPEFFECT_COPY | DROPEFFECT_MOVE, effect), DRAGDROP_S_CANCEL);
        EXPECT_EQ(effect, DROPEFFECT_NONE);
        EXPECT_TRUE(peer.said("left", 10000)) << ::testing::PrintToString(peer.lines());
    }

} // namespace

} // namespace x11_drag_test
