// The drag source on the headless backend: a drag from one of our windows to another, the effect the
// target takes, Escape, a refusing target, the end of the drag where the button was let go, and the
// messages that keep flowing meanwhile.

#include "framework/os/utf16_bytes.h"
#include "framework/os/window/drag.h"
#include "framework/os/window/drop.h"
#include "framework/os/window/window_system.h"

#include <functional>
#include <gtest/gtest.h>
#include <string>

namespace drag_test {

using namespace os;

namespace {

    LResult plain_procedure(WindowHandle window, std::uint32_t message, WParam wparam, LParam lparam)
    {
        return default_window_procedure(window, message, wparam, lparam);
    }

    // Takes drops with the effect `accept`; `on_enter` runs as the drag arrives, as a user's hand would.
    class Target final : public DropTarget {
    public:
        explicit Target(std::uint32_t accept)
            : m_accept(accept)
        {
        }

        void drag_enter(const DropData& data, std::uint32_t, Point, std::uint32_t& effect) override
        {
            formats = data.formats();
            ++enters;
            effect = m_accept;
            if (on_enter)
                on_enter();
        }
        void drag_over(std::uint32_t, Point, std::uint32_t& effect) override { effect = m_accept; }
        void drag_leave() override { ++leaves; }
        void drop(const DropData& data, std::uint32_t key_state, Point screen, std::uint32_t& effect) override
        {
            dropped_at = screen;
            keys = key_state;
            if (std::optional<std::string> block = data.get(CF_HDROP))
                files = drop_files_to_file_list(*block).value_or(std::vector<std::u16string> {});
            if (std::optional<std::string> bytes = data.get(CF_UNICODETEXT))
                text = utf16_from_le_bytes(*bytes);
            effect = m_accept;
        }

        std::function<void()> on_enter;
        std::vector<std::uint32_t> formats;
        int enters = 0;
        int leaves = 0;
        std::optional<Point> dropped_at;
        std::uint32_t keys = 0;
        std::vector<std::u16string> files;
        std::u16string text;

    private:
        std::uint32_t m_accept;
    };

    class DragTest : public ::testing::Test {
    protected:
        void SetUp() override
        {
            ASSERT_TRUE(window_system_start(BackendKind::Headless));
            WindowClass c;
            c.name = u"Drag Window";
            c.procedure = plain_procedure;
            ASSERT_TRUE(window_class_register(c));
            source = open({ 0, 0 });
            target_window = open({ 300, 0 });
            items = { { CF_HDROP, file_list_to_drop_files({ u"/music/a.flac", u"/music/b.mp3" }) },
                { CF_UNICODETEXT, std::string("G\0r\0\xfc\0\0\0", 8) } };
        }
        void TearDown() override { window_system_stop(); }

        WindowHandle open(Point position)
        {
            WindowCreate create;
            create.class_name = u"Drag Window";
            create.style = WS_POPUP | WS_VISIBLE;
            create.position = position;
            create.size = { 200, 200 };
            return window_create(create);
        }

        // The user presses the left button over the source and moves to the target window; the windows
        // see that input before the drag starts, as a drag starts from a mouse message.
        void press_and_move_to_target()
        {
            ASSERT_TRUE(input_mouse_move_send({ 50, 50 }));
            ASSERT_TRUE(input_mouse_button_send(0, false));
            ASSERT_TRUE(input_mouse_move_send({ 350, 60 }));
            Message m;
            while (message_peek(m, {}, 0, 0, PM_REMOVE))
                message_dispatch(m);
        }

        WindowHandle source {};
        WindowHandle target_window {};
        std::vector<ClipboardItem> items;
    };

    TEST_F(DragTest, ADropOnAnotherWindowDeliversTheDataAndReturnsTheEffectTaken)
    {
        Target target(DROPEFFECT_MOVE);
        ASSERT_EQ(drop_target_register(target_window, &target), DROP_S_OK);
        target.on_enter = [] { EXPECT_TRUE(input_mouse_button_send(0, true)); };
        press_and_move_to_target();
        std::uint32_t effect = 0;
        EXPECT_EQ(drag_source_run(items, DROPEFFECT_COPY | DROPEFFECT_MOVE, effect), DRAGDROP_S_DROP);
        EXPECT_EQ(effect, DROPEFFECT_MOVE);
        EXPECT_EQ(target.dropped_at, (Point { 350, 60 }));
        // Each text format is offered with the other made from it, as the clipboard offers them.
        EXPECT_EQ(target.formats, (std::vector<std::uint32_t> { CF_HDROP, CF_UNICODETEXT, CF_TEXT }));
        EXPECT_EQ(target.files, (std::vector<std::u16string> { u"/music/a.flac", u"/music/b.mp3" }));
        EXPECT_EQ(target.text, u"Gr\u00fc");
        EXPECT_FALSE(drag_source_is_running());
    }

    TEST_F(DragTest, EscapeCancelsAndTheTargetIsLeft)
    {
        Target target(DROPEFFECT_COPY);
        ASSERT_EQ(drop_target_register(target_window, &target), DROP_S_OK);
        target.on_enter = [] { EXPECT_TRUE(input_key_send(VK_ESCAPE, false)); };
        press_and_move_to_target();
        std::uint32_t effect = DROPEFFECT_COPY;
        EXPECT_EQ(drag_source_run(items, DROPEFFECT_COPY, effect), DRAGDROP_S_CANCEL);
        EXPECT_EQ(effect, DROPEFFECT_NONE);
        EXPECT_EQ(target.enters, 1);
        EXPECT_EQ(target.leaves, 1);
        EXPECT_FALSE(target.dropped_at);
    }

    TEST_F(DragTest, TheDropHappensWhereTheButtonWasLetGo)
    {
        // A release already queued when the drag starts ends it at its own place: the move after it is
        // not part of the drag.
        Target target(DROPEFFECT_COPY);
        ASSERT_EQ(drop_target_register(target_window, &target), DROP_S_OK);
        press_and_move_to_target();
        ASSERT_TRUE(input_mouse_button_send(0, true));
        ASSERT_TRUE(input_mouse_move_send({ 100, 100 }));
        std::uint32_t effect = 0;
        EXPECT_EQ(drag_source_run(items, DROPEFFECT_COPY | DROPEFFECT_LINK, effect), DRAGDROP_S_DROP);
        EXPECT_EQ(effect, DROPEFFECT_COPY);
        EXPECT_EQ(target.dropped_at, (Point { 350, 60 }));
    }

    TEST_F(DragTest, ADropWhereNobodyAcceptsIsNoDrop)
    {
        Target refusing(DROPEFFECT_NONE);
        ASSERT_EQ(drop_target_register(target_window, &refusing), DROP_S_OK);
        refusing.on_enter = [] { EXPECT_TRUE(input_mouse_button_send(0, true)); };
        press_and_move_to_target();
        std::uint32_t effect = 0;
        EXPECT_EQ(drag_source_run(items, DROPEFFECT_COPY, effect), DRAGDROP_S_CANCEL);
        EXPECT_EQ(effect, DROPEFFECT_NONE);
        EXPECT_FALSE(refusing.dropped_at);
        EXPECT_EQ(refusing.leaves, 1);
    }

    TEST_F(DragTest, AnEffectTheSourceDoesNotAllowIsNotReported)
    {
        Target target(DROPEFFECT_MOVE);
        ASSERT_EQ(drop_target_register(target_window, &target), DROP_S_OK);
        target.on_enter = [] { EXPECT_TRUE(input_mouse_button_send(0, true)); };
        press_and_move_to_target();
        std::uint32_t effect = 0;
        EXPECT_EQ(drag_source_run(items, DROPEFFECT_COPY, effect), DRAGDROP_S_CANCEL);
        EXPECT_EQ(effect, DROPEFFECT_NONE);
    }

    // A source that decides for itself: it drops when Shift comes down with the button still held, and
    // cancels on a second button. It is asked with the keys as they stand.
    class ShiftDropSource final : public DragSource {
    public:
        std::int32_t query_continue(bool escape_pressed, std::uint32_t key_state) override
        {
            asked.push_back(key_state);
            if (escape_pressed)
                return DRAG_CONTINUE; // this source ignores Escape
            if (key_state & MK_RBUTTON)
                return DRAGDROP_S_CANCEL;
            return (key_state & MK_SHIFT) ? DRAGDROP_S_DROP : DRAG_CONTINUE;
        }
        std::vector<std::uint32_t> asked;
    };

    TEST_F(DragTest, TheSourceDecidesWhenTheDragEnds)
    {
        Target target(DROPEFFECT_COPY);
        ASSERT_EQ(drop_target_register(target_window, &target), DROP_S_OK);
        target.on_enter = [] {
            EXPECT_TRUE(input_key_send(VK_ESCAPE, false));
            EXPECT_TRUE(input_key_send(VK_SHIFT, false));
        };
        press_and_move_to_target();
        ShiftDropSource source;
        std::uint32_t effect = 0;
        EXPECT_EQ(drag_source_run(items, DROPEFFECT_COPY, effect, nullptr, &source), DRAGDROP_S_DROP);
        EXPECT_EQ(effect, DROPEFFECT_COPY);
        EXPECT_EQ(target.dropped_at, (Point { 350, 60 }));
        ASSERT_FALSE(source.asked.empty());
        EXPECT_EQ(source.asked.back(), MK_LBUTTON | MK_SHIFT); // the button was still held
        ASSERT_TRUE(input_key_send(VK_SHIFT, true));

        Target second(DROPEFFECT_COPY);
        ASSERT_EQ(drop_target_revoke(target_window), DROP_S_OK);
        ASSERT_EQ(drop_target_register(target_window, &second), DROP_S_OK);
        second.on_enter = [] { EXPECT_TRUE(input_mouse_button_send(1, false)); };
        ASSERT_TRUE(input_mouse_move_send({ 360, 70 }));
        EXPECT_EQ(drag_source_run(items, DROPEFFECT_COPY, effect, nullptr, &source), DRAGDROP_S_CANCEL);
        EXPECT_EQ(effect, DROPEFFECT_NONE);
        EXPECT_EQ(second.leaves, 1);
        EXPECT_FALSE(second.dropped_at);
    }

    TEST_F(DragTest, ADragThatCannotStartSaysSo)
    {
        std::uint32_t effect = 0;
        EXPECT_EQ(drag_source_run({}, DROPEFFECT_COPY, effect), DRAGDROP_E_UNEXPECTED);
        EXPECT_EQ(drag_source_run(items, DROPEFFECT_NONE, effect), DRAGDROP_E_UNEXPECTED);
        // One drag at a time: a target that starts another during the drag is refused.
        Target target(DROPEFFECT_COPY);
        ASSERT_EQ(drop_target_register(target_window, &target), DROP_S_OK);
        std::int32_t nested = 0;
        target.on_enter = [&] {
            std::uint32_t inner = 0;
            nested = drag_source_run(items, DROPEFFECT_COPY, inner);
            EXPECT_TRUE(input_mouse_button_send(0, true));
        };
        press_and_move_to_target();
        EXPECT_EQ(drag_source_run(items, DROPEFFECT_COPY, effect), DRAGDROP_S_DROP);
        EXPECT_EQ(nested, DRAGDROP_E_UNEXPECTED);
    }

    TEST_F(DragTest, PostedMessagesAndQuitDuringTheDrag)
    {
        // Posted messages reach their window while the drag runs; WM_QUIT cancels it and stays for the
        // loop outside.
        static int posted_seen = 0;
        posted_seen = 0;
        WindowClass c;
        c.name = u"Counting Window";
        c.procedure = [](WindowHandle w, std::uint32_t m, WParam wp, LParam lp) -> LResult {
            if (m == WM_USER + 1) {
                ++posted_seen;
                quit_post(7);
                return 0;
            }
            return default_window_procedure(w, m, wp, lp);
        };
        ASSERT_TRUE(window_class_register(c));
        WindowCreate create;
        create.class_name = u"Counting Window";
        create.style = WS_POPUP;
        WindowHandle counting = window_create(create);
        press_and_move_to_target();
        ASSERT_TRUE(message_post(counting, WM_USER + 1, 0, 0));
        std::uint32_t effect = 0;
        EXPECT_EQ(drag_source_run(items, DROPEFFECT_COPY, effect), DRAGDROP_S_CANCEL);
        EXPECT_EQ(posted_seen, 1);
        Message m;
        EXPECT_EQ(message_get(m), 0);
        EXPECT_EQ(m.wparam, 7u);
    }

} // namespace

} // namespace drag_test
