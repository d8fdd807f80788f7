// Keys a person types ahead, through the X server, while a modal window opens or closes: typed before
// a question or report is there, they reach it once it is (Return answers, Escape closes); typed right
// after the key that closes it, they reach the window that has the focus next.

#include "framework/controls/message_window.h"
#include "framework/controls/text_view_window.h"
#include "tests/controls/x11_dialog_fixture.h"

#include <algorithm>
#include <chrono>
#include <functional>
#include <gtest/gtest.h>
#include <string>
#include <thread>
#include <vector>

namespace x11_typed_ahead_test {

namespace {

    using x11_dialog::await;

    constexpr uint32_t VK_K = 'K';
    constexpr uint32_t GIVE_UP_MS = 6000;

    // The window under the modal ones: it notes every key that reaches it.
    class KeyRecorder : public X11MainWindow {
    public:
        std::vector<int32_t> keys;
        bool key_char(int32_t key, uint32_t modifiers) override
        {
            keys.push_back(key);
            return X11MainWindow::key_char(key, modifiers);
        }
    };

    // Whether this program has read the key's press (or release) from the server: its async state
    // follows the events as they are read, before any of them is dispatched.
    bool key_read_await(uint32_t virtual_key, bool down)
    {
        const auto deadline = std::chrono::steady_clock::now() + std::chrono::seconds(5);
        while (std::chrono::steady_clock::now() < deadline) {
            os::Message message;
            (void)os::message_peek(message, {}, 0, 0, os::PM_NOREMOVE | os::PM_QS_INPUT);
            if (((os::key_async_state_get(virtual_key) & 0x8000) != 0) == down)
                return true;
            std::this_thread::sleep_for(std::chrono::milliseconds(5));
        }
        return false;
    }

    // Presses and releases each key through the X server (XTest), as a person types them, and waits
    // until the program has read them all: they wait in its queue, none of them taken yet.
    bool keys_queue(const std::vector<uint32_t>& keys)
    {
        for (const uint32_t key : keys)
            for (const bool up : { false, true })
                if (!os::input_key_send(key, up) || !key_read_await(key, !up))
                    return false;
        return true;
    }

    // The keys the message window's shown hook types, and whether it could.
    std::vector<uint32_t> g_keys_on_show;
    bool g_typed_on_show = false;

    void keys_on_show(MessageWindow& window)
    {
        const os::WindowHandle handle = window.handle_get();
        g_typed_on_show = await(handle, [&] { return x11_dialog::server_focus_in(handle); })
            && keys_queue(g_keys_on_show);
    }

    class X11TypedAheadTest : public X11DialogTest {
    protected:
        void SetUp() override
        {
            X11DialogTest::SetUp();
            if (HasFatalFailure())
                return;
            ASSERT_TRUE(plain_window_create(owner, u"Owner", { 100, 100 }, { 800, 600 }));
            owner.activate();
            const os::WindowHandle handle = owner.handle_get();
            ASSERT_TRUE(await(handle, [&] { return x11_dialog::server_focus_in(handle); }));
            // The pointer rests in a corner, away from every window, as a person's often does.
            const os::Size screen = os::screen_size_get();
            ASSERT_TRUE(os::input_mouse_move_send(os::Point { screen.width - 1, screen.height - 1 }));
            give_up_arm();
        }
        // A modal window the keys did not reach is closed by force after a while: a failure.
        void give_up_arm()
        {
            owner.gave_up = false;
            owner.give_up_arm(GIVE_UP_MS, [this] {
                if (WindowBase* modal = owner.modal_child_get(); modal && modal != &owner)
                    modal->close(CLOSE_FORCED);
            });
        }
        void TearDown() override
        {
            message_window_shown_hook_set(nullptr);
            owner.give_up_disarm();
            if (owner.has_handle())
                (void)owner.close(CLOSE_FORCED | CLOSE_NO_FADE);
            X11DialogTest::TearDown();
        }
        KeyRecorder owner;
    };

    // A key typed before the modal window exists is its first input once it is there: Return takes
    // the question's default answer, Escape cancels it, Escape closes the report. None reaches the
    // window under it.
    TEST_F(X11TypedAheadTest, KeysTypedBeforeAModalWindowOpensReachIt)
    {
        struct Case {
            const char* name;
            uint32_t key;
            std::function<bool(WindowBase&)> run; // true when the window answered as the key asks
        };
        const Case cases[] = {
            { "Return answers OK", os::VK_RETURN,
                [](WindowBase& owner) {
                    return message_box_ok_cancel(
                        String("Replace the playlist?"), String("Question"), 0, &owner, 0);
                } },
            { "Escape cancels", os::VK_ESCAPE,
                [](WindowBase& owner) {
                    return !message_box_ok_cancel(
                        String("Replace the playlist?"), String("Question"), 0, &owner, 0);
                } },
            { "Escape closes the report", os::VK_ESCAPE,
                [](WindowBase& owner) {
                    (void)text_view_show(&owner, String("Report"), String("12 songs added.\r\n"), nullptr, 0);
                    return true;
                } },
        };
        for (const Case& c : cases) {
            SCOPED_TRACE(c.name);
            owner.keys.clear();
            give_up_arm();
            ASSERT_TRUE(keys_queue({ c.key }));
            EXPECT_TRUE(c.run(owner));
            EXPECT_FALSE(owner.gave_up) << "the window stayed open: the key did not reach it";
            EXPECT_TRUE(owner.keys.empty()) << "the key went to the window under it";
        }
    }

    // Return answers the question, and the key typed right after it, while the question closes, is
    // for the window under it: it arrives there.
    TEST_F(X11TypedAheadTest, AKeyTypedAsAModalWindowClosesReachesTheNextWindow)
    {
        g_keys_on_show = { os::VK_RETURN, VK_K };
        g_typed_on_show = false;
        message_window_shown_hook_set(keys_on_show);
        EXPECT_TRUE(message_box_ok_cancel(String("Replace the playlist?"), String("Question"), 0, &owner, 0));
        EXPECT_TRUE(g_typed_on_show);
        EXPECT_FALSE(owner.gave_up);
        const os::WindowHandle handle = owner.handle_get();
        EXPECT_TRUE(await(
            handle, [&] { return !owner.keys.empty(); }, 2000))
            << "the key typed as the question closed was lost";
        EXPECT_TRUE(std::all_of(
            owner.keys.begin(), owner.keys.end(), [](int32_t key) { return key == 'K' || key == 'k'; }));
    }

} // namespace

} // namespace x11_typed_ahead_test
