// On the X server: keys typed through synthetic input into a named framework window arrive as the
// key messages and framework keys they name.

#include "framework/window/framework_gui.h"
#include "framework/window/keyboard.h"
#include "framework/window/message_table.h"
#include "framework/window/window_base.h"
#include "framework/window/window_layer.h"
#include "tests/os/x11_test_support.h"
#include "tests/window/x11_window_fixture.h"

#include <gtest/gtest.h>
#include <string>
#include <vector>

namespace x11_framework_keyboard_test {

namespace {

    // Logs each key handler's call as a line of text, so that one comparison checks the messages,
    // their values and their order.
    class TypedWindow : public WindowBase {
    public:
        std::vector<std::string> log;
        bool key_down(uint32_t virtual_key, os::LParam) override
        {
            log.push_back("down " + std::to_string(virtual_key));
            // Handing the key on matters: the "key" line is expected straight after "down 116",
            // before any key is released.
            return key_down_process(virtual_key);
        }
        bool key_up(uint32_t virtual_key, os::LParam) override
        {
            log.push_back("up " + std::to_string(virtual_key));
            // Keys are released in the reverse order of pressing, so Shift, pressed first, comes
            // up last.
            if (virtual_key == os::VK_SHIFT)
                done = true; // the last key typed
            return true;
        }
        bool key_char(int32_t code, uint32_t modifiers) override
        {
            log.push_back(
                "key " + std::to_string(code) + " " + std::to_string(modifiers & KEY_MODIFIER_MASK));
            return true;
        }
        bool done = false;
    };

} // namespace

TEST(X11Keyboard, TypingCtrlShiftF5IntoAWindowArrivesAsItsKeyMessages)
{
    x11_framework_start(true);
    // A fatal failure in the helper returns only from the helper, so the test has to check and
    // leave by itself.
    if (HasFatalFailure())
        return;
    {
        TypedWindow window;
        WindowCreateOptions options;
        options.title_wide = u"Typed Keys";
        options.style = os::WS_POPUP | os::WS_VISIBLE;
        options.position = { 40, 40 };
        options.size = { 160, 90 };
        ASSERT_TRUE(window.create(options));
        os::window_active_set(window.handle_get());
        os::window_focus_set(window.handle_get());
        // The server must have given the window the focus before keys are typed.
        Display* display = XOpenDisplay(nullptr);
        // A second connection, used only to ask the server who has the focus. The title looked for
        // must match the one set in the options above.
        ASSERT_NE(display, nullptr);
        auto focus_is_ours = [display] { return x11_test::focus_has_title(display, "Typed Keys"); };
        // The result is kept and asserted only after the display is closed, since a failing ASSERT
        // would return and leave the connection open.
        bool focused = x11_test::pump_until(window.handle_get(), focus_is_ours);
        XCloseDisplay(display);
        ASSERT_TRUE(focused);
        // Drops whatever was logged while waiting for the focus, so the log holds the typed keys
        // alone.
        window.log.clear();
        std::vector<KeyStroke> keys;
        // The whole chord counts as one stroke, hence 1.
        ASSERT_EQ(key_list_parse(keys, "Ctrl+Shift+F5"), 1);
        ASSERT_TRUE(key_list_type(window.handle_get(), keys));
        // EXPECT, so that after a timeout the log is still compared and shows which keys did
        // arrive.
        EXPECT_TRUE(x11_test::pump_until(window.handle_get(), [&] { return window.done; }));
        // 16 is Shift, 17 Ctrl and 116 F5. The 3 is the modifier value with both Ctrl and Shift
        // held; the two modifier keys give no "key" line of their own.
        const std::vector<std::string> expected { "down 16", "down 17", "down 116",
            "key " + std::to_string(key_function(5)) + " 3", "up 116", "up 17", "up 16" };
        EXPECT_EQ(window.log, expected);
    }
    framework_gui_shutdown();
}

} // namespace x11_framework_keyboard_test
