// A drag data object dragged from our window into another program's under the X server the test
// command starts. The peer process shows a window with a drop target, moves the pointer onto it once
// our drag has taken the XdndSelection, and as the drag arrives lets go of the button (or presses
// Escape), as the user's hand would. It reports what its drop target received.

#include "framework/desktop/clipboard.h"
#include "framework/desktop/drag_data_object.h"
#include "framework/os/utf.h"
#include "framework/os/utf16_bytes.h"
#include "framework/os/window/drop.h"
#include "framework/os/window/messages.h"
#include "framework/os/window/window_system.h"
#include "tests/os/x11_test_support.h"

#include <cstring>
#include <gtest/gtest.h>
#include <string>

namespace drag_x11_test {

using namespace x11_test;

namespace {

    // Well outside our source window, which spans 100 to 300 in both directions, so the pointer
    // has to leave our window to get here.
    constexpr os::Point TARGET_POINT { 800, 200 };

    // What the peer does once the drag has entered its window.
    enum class Hand { Release, Escape };

    // Lives in the receiving process. It turns what happens into one line of text, which is the
    // only thing the test sees of it; the outcome stays empty until the drag leaves or drops.
    class PeerTarget final : public os::DropTarget {
    public:
        explicit PeerTarget(Hand hand)
            : m_hand(hand)
        {
        }
        void drag_enter(const os::DropData&, std::uint32_t, os::Point, std::uint32_t& effect) override
        {
            effect = os::DROPEFFECT_COPY;
            // Acting on entry guarantees that the drag has really arrived before it is ended.
            if (m_hand == Hand::Release) {
                os::input_mouse_button_send(0, true);
            } else {
                os::input_key_send(os::VK_ESCAPE, false);
                os::input_key_send(os::VK_ESCAPE, true);
            }
        }
        void drag_over(std::uint32_t, os::Point, std::uint32_t& effect) override
        {
            effect = os::DROPEFFECT_COPY;
        }
        void drag_leave() override { outcome = "left"; }
        void drop(const os::DropData& data, std::uint32_t, os::Point, std::uint32_t& effect) override
        {
            // Names are joined with a bar, so that two files and a text read as "drop [/a|/b]
            // [text]". A format that is not offered leaves its brackets empty.
            std::string files;
            if (std::optional<std::string> block = data.get(os::CF_HDROP)) {
                for (const std::u16string& name :
                    os::drop_files_to_file_list(*block).value_or(std::vector<std::u16string> {}))
                    files += (files.empty() ? "" : "|") + os::utf16_to_utf8(name);
            }
            std::string text;
            if (std::optional<std::string> bytes = data.get(os::CF_UNICODETEXT)) {
                std::u16string units = os::utf16_from_le_bytes(*bytes);
                // Cuts the text at its terminating zero. Without a zero, find returns npos and
                // substr keeps everything.
                text = os::utf16_to_utf8(units.substr(0, units.find(u'\0')));
            }
            outcome = "drop [" + files + "] [" + text + "]";
            effect = os::DROPEFFECT_COPY;
        }

        // Doubles as the signal to stop: the receiving program runs until this is no longer empty.
        std::string outcome;

    private:
        Hand m_hand;
    };

    // The receiving program: reports "ready", then its target's outcome.
    void receiving_program(int fd, Hand hand)
    {
        PeerTarget target(hand);
        // The outcome is reported only when the run succeeded; otherwise the test's wait for that
        // line fails.
        if (drop_peer_run(fd, TARGET_POINT, target, [&] { return !target.outcome.empty(); }))
            report(fd, target.outcome);
        os::window_system_stop();
    }

    // Names each ending in a zero, one more after the last.
    String narrow_names(std::initializer_list<const char*> names)
    {
        String out;
        // The extra 1 takes each name's own zero along, so "/a" adds 3 bytes and the closing zero
        // makes 4.
        for (const char* name : names)
            out.append_bytes(name, int32_t(std::strlen(name)) + 1);
        out.append_bytes("", 1);
        return out;
    }

    // The wide counterpart of narrow_names. Lengths count UTF-16 units, and the zeros are added
    // separately because the length leaves them out.
    String wide_names(std::initializer_list<const char16_t*> names)
    {
        String out;
        for (const char16_t* name : names) {
            out.append_wide(name, int32_t(std::char_traits<char16_t>::length(name)));
            out.append_wide_char(0);
        }
        out.append_wide_char(0);
        return out;
    }

    class DragX11 : public ::testing::Test {
    protected:
        // Our window system with a source window and the left button pressed on it.
        void source_ready()
        {
            // An earlier test that pressed Escape may have left the permission off, and then no
            // drag would start.
            drag_permission_set(true);
            ASSERT_TRUE(os::window_system_start(os::BackendKind::X11));
            os::WindowClass c;
            c.name = u"Drag Source";
            c.procedure = plain_procedure;
            ASSERT_TRUE(os::window_class_register(c));
            os::WindowCreate create;
            create.class_name = u"Drag Source";
            create.style = os::WS_POPUP | os::WS_VISIBLE;
            create.position = { 100, 100 };
            create.size = { 200, 200 };
            source = os::window_create(create);
            // Showing a window takes a round through the X server. Pressing before it is visible
            // at this point could hit whatever lies beneath.
            ASSERT_TRUE(pump_until(source, [] { return own_window_shown_at({ 150, 150 }); }));
            ASSERT_TRUE(os::input_mouse_move_send({ 150, 150 }));
            ASSERT_TRUE(os::input_mouse_button_send(0, false));
            // The press also arrives with a delay; the high bit of the key state is set while the
            // button is down, and the drag needs it held.
            ASSERT_TRUE(
                pump_until(source, [] { return (os::key_async_state_get(os::VK_LBUTTON) & 0x8000) != 0; }));
        }
        void TearDown() override
        {
            // After an Escape nobody else has let go of the button. The release goes through the
            // window system, so it has to come before the stop.
            os::input_mouse_button_send(0, true);
            os::window_system_stop();
            drag_permission_set(true);
        }

        os::WindowHandle source {};
    };

    TEST_F(DragX11, UnicodeTextAndAWideFileListArriveIntact)
    {
        Peer peer([](int fd) { receiving_program(fd, Hand::Release); });
        // The peer's window and target must exist before our drag begins. The same wait opens each
        // test here.
        ASSERT_TRUE(peer.said("ready", 10000));
        source_ready();
        DragDataObject object;
        // Names and text hold characters beyond any single 8-bit Western code page, so a narrow
        // step on the way would spoil them.
        object.format_add(
            wnd::CLIPBOARD_HDROP, wide_names({ u"/music/a b.flac", u"/music/\u00e9\u4e2d.mp3" }), true);
        object.format_add(wnd::CLIPBOARD_UNICODETEXT, String(u"Gr\u00fc\u00dfe \u266b"));
        EXPECT_TRUE(drag_run(object));
        EXPECT_EQ(object.allowed_effects, os::DROPEFFECT_COPY);
        EXPECT_TRUE(
            peer.said("drop [/music/a b.flac|/music/\u00e9\u4e2d.mp3] [Gr\u00fc\u00dfe \u266b]", 10000))
            << ::testing::PrintToString(peer.lines());
    }

    TEST_F(DragX11, NarrowTextAndANarrowFileListArriveAsTheirCharacters)
    {
        Peer peer([](int fd) { receiving_program(fd, Hand::Release); });
        ASSERT_TRUE(peer.said("ready", 10000));
        source_ready();
        DragDataObject object;
        // Copy and move are offered; the peer takes the copy, and the field is narrowed to that.
        object.allowed_effects = os::DROPEFFECT_COPY | os::DROPEFFECT_MOVE;
        // Only narrow text is added, yet the peer asks for Unicode text, so a conversion must
        // happen in between. Byte 0x80 has to arrive as the euro sign, as in Windows-1252, and not
        // as the control character U+0080.
        object.format_add(wnd::CLIPBOARD_TEXT, String("Caf\xe9 \x80 5"));
        // The last argument marks the names as narrow and must agree with the helper that built
        // them.
        object.format_add(wnd::CLIPBOARD_HDROP, narrow_names({ "/music/caf\xe9.mp3", "/tmp/x" }), false);
        EXPECT_TRUE(drag_run(object));
        EXPECT_EQ(object.allowed_effects, os::DROPEFFECT_COPY);
        EXPECT_TRUE(peer.said("drop [/music/caf\u00e9.mp3|/tmp/x] [Caf\u00e9 \u20ac 5]", 10000))
            << ::testing::PrintToString(peer.lines());
    }

    // Escape is pressed while the pointer is over the other program's window, and our drag must
    // still notice it.
    TEST_F(DragX11, EscapeInAnotherProgramsWindowCancels)
    {
        Peer peer([](int fd) { receiving_program(fd, Hand::Escape); });
        ASSERT_TRUE(peer.said("ready", 10000));
        source_ready();
        DragDataObject object;
        object.format_add(wnd::CLIPBOARD_UNICODETEXT, String(u"never"));
        EXPECT_FALSE(drag_run(object));
        EXPECT_EQ(object.allowed_effects, os::DROPEFFECT_NONE);
        EXPECT_TRUE(drag_drop_source_get().cancelled);
        EXPECT_FALSE(drag_permission_get());
        // The peer's target must be told that the drag left, and must not get a drop.
        EXPECT_TRUE(peer.said("left", 10000)) << ::testing::PrintToString(peer.lines());
    }

} // namespace

} // namespace drag_x11_test
