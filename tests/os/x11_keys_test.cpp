// The keyboard under the X server the test command starts: media and browser keys typed with XTest
// become application commands, the key and character lookups answer from the server's keymap, and
// starting the backend leaves the process's locale as it was.

#include "framework/os/window/keyboard.h"
#include "framework/os/window/window_system.h"
#include "tests/os/x11_test_support.h"

#include <gtest/gtest.h>

// Xlib's macros (None, Bool, Status) must come after the test framework's headers.
#include <X11/Xatom.h>
#include <X11/Xlib.h>
#include <clocale>
#include <string>
#include <vector>

namespace x11_keys_test {

using namespace os;
using namespace x11_test;

namespace {

    // At namespace scope because the window procedure is a plain function with no access to the
    // fixture. SetUp empties it for each test.
    std::vector<std::uint32_t> g_commands;

    // The command sits in the high word of lparam, under four bits that the mask drops: an lparam
    // of 0x000E0000 gives 14. Returning 1 reports the command as handled, so it doesn't go on to
    // the default procedure.
    LResult command_procedure(WindowHandle window, std::uint32_t message, WParam wparam, LParam lparam)
    {
        if (message == WM_APPCOMMAND) {
            g_commands.push_back(std::uint32_t(lparam >> 16) & 0xFFF);
            return 1;
        }
        return default_window_procedure(window, message, wparam, lparam);
    }

    class X11KeysTest : public ::testing::Test {
    protected:
        void SetUp() override
        {
            g_commands.clear();
            // A null locale only asks for the current one. It must be read before the backend
            // starts, and is copied because a later setlocale may overwrite the returned text.
            locale_before = std::setlocale(LC_CTYPE, nullptr);
            ASSERT_TRUE(window_system_start(BackendKind::X11));
            WindowClass c;
            c.name = u"Keys Window";
            c.procedure = command_procedure;
            ASSERT_TRUE(window_class_register(c));
            WindowCreate create;
            create.class_name = u"Keys Window";
            create.title = u"Keys Window";
            create.style = WS_POPUP | WS_VISIBLE;
            create.position = { 50, 50 };
            create.size = { 200, 100 };
            window = window_create(create);
            window_active_set(window);
            window_focus_set(window);
        }
        void TearDown() override { window_system_stop(); }

        std::string locale_before;
        WindowHandle window {};
    };

    // SetUp has already started the backend by now, so comparing the names is the whole test.
    TEST_F(X11KeysTest, StartingLeavesTheProcessLocaleAsItWas)
    {
        EXPECT_EQ(std::setlocale(LC_CTYPE, nullptr), locale_before);
    }

    TEST_F(X11KeysTest, MediaAndBrowserKeysFromXTestBecomeApplicationCommands)
    {
        // The server must have given our window the focus before keys are typed.
        Display* d = XOpenDisplay(nullptr);
        ASSERT_NE(d, nullptr);
        // The focus is looked up by title through a separate connection, so the text must match
        // the title given in SetUp.
        auto focus_is_ours = [d] { return focus_has_title(d, "Keys Window"); };
        bool focused = pump_until(window, focus_is_ours);
        XCloseDisplay(d);
        ASSERT_TRUE(focused);
        struct Row {
            std::uint32_t virtual_key;
            std::uint32_t command;
        };
        const Row rows[] = { { VK_MEDIA_PLAY_PAUSE, APPCOMMAND_MEDIA_PLAY_PAUSE },
            { VK_MEDIA_STOP, APPCOMMAND_MEDIA_STOP }, { VK_MEDIA_NEXT_TRACK, APPCOMMAND_MEDIA_NEXTTRACK },
            { VK_BROWSER_BACK, APPCOMMAND_BROWSER_BACKWARD },
            { VK_BROWSER_FORWARD, APPCOMMAND_BROWSER_FORWARD } };
        std::vector<std::uint32_t> expected;
        for (const Row& row : rows) {
            // The key goes out twice, first with false and then with true, and the pair must yield
            // one command, not two.
            ASSERT_TRUE(input_key_send(row.virtual_key, false)) << row.virtual_key;
            ASSERT_TRUE(input_key_send(row.virtual_key, true)) << row.virtual_key;
            expected.push_back(row.command);
        }
        // Waiting for at least the expected number lets the comparison below run, and fail, if
        // there are too many; it also checks their order.
        EXPECT_TRUE(pump_until(window, [&] { return g_commands.size() >= expected.size(); }));
        EXPECT_EQ(g_commands, expected);
    }

    TEST_F(X11KeysTest, LookupsAnswerFromTheServersKeymap)
    {
        // The test server's keymap is the US layout.
        struct KeyRow {
            std::uint32_t virtual_key;
            KeyModifiers state;
            char32_t expected;
        };
        const KeyModifiers plain {}, shift { .shift = true }, ctrl { .ctrl = true },
            caps { .caps_lock = true };
        // Shift and caps lock each turn q into Q. Control keeps the low five bits of the letter:
        // 'Q' is 0x51, which gives 0x11. A key that types nothing, such as F3, answers 0.
        const KeyRow keys[] = {
            { 'Q', plain, U'q' },
            { 'Q', shift, U'Q' },
            { 'Q', caps, U'Q' },
            { 'Q', ctrl, 0x11 },
            { '2', shift, U'@' },
            { VK_OEM_1, shift, U':' },
            { VK_NUMPAD7, plain, U'7' },
            { VK_F3, plain, 0 },
        };
        for (const KeyRow& row : keys) {
            SCOPED_TRACE(row.virtual_key);
            EXPECT_EQ(virtual_key_character(row.virtual_key, row.state), row.expected);
        }
        struct CharacterRow {
            char32_t character;
            // The low byte is the virtual key and 0x100 says shift is needed, so 'Q' is 0x151 and
            // '@' is 0x132. A character the layout can't type gives -1.
            std::int16_t expected;
        };
        const CharacterRow characters[] = { { U'q', 'Q' }, { U'Q', 0x100 | 'Q' }, { U'@', 0x100 | '2' },
            { U';', std::int16_t(VK_OEM_1) }, { U'\u4e2d', -1 } };
        for (const CharacterRow& row : characters) {
            SCOPED_TRACE(std::uint32_t(row.character));
            EXPECT_EQ(character_virtual_key(row.character), row.expected);
        }
    }

} // namespace

} // namespace x11_keys_test
