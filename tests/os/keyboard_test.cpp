// Keyboard translation: X key symbols to virtual keys, scan codes, US-layout characters, and the key
// and character messages that typing produces, with their parameter bits.

#include "framework/os/window/keyboard.h"
#include "framework/os/window/window_system.h"
#include "framework/os/window/window_system_internal.h"

#include <X11/keysym.h>
#include <gtest/gtest.h>
#include <utility>
#include <vector>

namespace keyboard_test {

using namespace os;

namespace {

    TEST(KeyboardTables, KeySymbolsGiveTheirVirtualKeys)
    {
        // keypad_symbol carries the digit or decimal symbol of a keypad key whose meaning depends
        // on NumLock; the other rows pass 0. extended is an output of the call, compared
        // separately from the virtual key.
        struct Row {
            unsigned long keysym;
            unsigned long keypad_symbol;
            bool num_lock;
            bool shift;
            std::uint32_t virtual_key;
            bool extended;
        };
        // XK_a and XK_Z both give the capital letter, as a virtual key names the key and not the
        // case typed. Several pairs share a virtual key and differ only in extended: Return and
        // keypad Enter, or Home and the keypad's Home. A dead accent has no virtual key and gives
        // 0.
        const Row rows[] = {
            { XK_a, 0, false, false, 'A', false },
            { XK_Z, 0, false, false, 'Z', false },
            { XK_7, 0, false, false, '7', false },
            { XK_F10, 0, false, false, VK_F10, false },
            { XK_Return, 0, false, false, VK_RETURN, false },
            { XK_KP_Enter, 0, false, false, VK_RETURN, true },
            { XK_Home, 0, false, false, VK_HOME, true },
            { XK_Delete, 0, false, false, VK_DELETE, true },
            { XK_Control_R, 0, false, false, VK_CONTROL, true },
            { XK_semicolon, 0, false, false, VK_OEM_1, false },
            { XK_apostrophe, 0, false, false, VK_OEM_7, false },
            { XK_Print, 0, false, false, VK_SNAPSHOT, true },
            { XK_KP_Divide, 0, false, false, VK_DIVIDE, true },
            // Keypad keys follow NumLock, and Shift turns NumLock's digits back into navigation keys.
            { XK_KP_7, XK_KP_7, true, false, VK_NUMPAD7, false },
            { XK_KP_Home, XK_KP_7, false, false, VK_HOME, false },
            { XK_KP_7, XK_KP_7, true, true, VK_HOME, false },
            { XK_KP_Begin, XK_KP_5, false, false, VK_CLEAR, false },
            { XK_KP_Decimal, XK_KP_Decimal, true, false, VK_DECIMAL, false },
            { XK_dead_acute, 0, false, false, 0, false },
        };
        for (const Row& row : rows) {
            SCOPED_TRACE(row.keysym);
            KeyModifiers state;
            state.num_lock = row.num_lock;
            state.shift = row.shift;
            // A fresh false for each row keeps the flag of one key from leaking into the next.
            bool extended = false;
            EXPECT_EQ(keysym_to_virtual_key(row.keysym, row.keypad_symbol, state, extended), row.virtual_key);
            EXPECT_EQ(extended, row.extended);
        }
    }

    TEST(KeyboardTables, VirtualKeysTypeBackAsTheirSymbols)
    {
        // Each key goes to a symbol and back and must come out unchanged, which ties the two
        // translation directions together. A change to one of them alone shows up here.
        for (std::uint32_t vk : { std::uint32_t('A'), std::uint32_t('5'), VK_F12, VK_ESCAPE, VK_NUMPAD3,
                 VK_OEM_5, VK_SNAPSHOT }) {
            SCOPED_TRACE(vk);
            unsigned long keysym = virtual_key_to_keysym(vk);
            ASSERT_NE(keysym, 0u);
            bool extended = false;
            KeyModifiers num_lock;
            num_lock.num_lock = true;
            // VK_NUMPAD3 comes back as a digit only if its symbol is also passed as the keypad
            // symbol with NumLock on. The other keys are not affected by NumLock, so one state
            // serves them all.
            unsigned long keypad = vk == VK_NUMPAD3 ? keysym : 0;
            EXPECT_EQ(keysym_to_virtual_key(keysym, keypad, num_lock, extended), vk);
        }
    }

    TEST(KeyboardTables, ScanCodesOfTheUsKeyboard)
    {
        struct Row {
            std::uint32_t virtual_key;
            std::uint32_t scan;
            bool extended;
        };
        // Home and keypad 7 share scan code 0x47, so the extended flag is all that tells them
        // apart.
        const Row rows[] = { { 'A', 0x1E, false }, { 'Q', 0x10, false }, { 'M', 0x32, false },
            { '1', 0x02, false }, { '0', 0x0B, false }, { VK_ESCAPE, 0x01, false }, { VK_F1, 0x3B, false },
            { VK_F12, 0x58, false }, { VK_HOME, 0x47, true }, { VK_NUMPAD7, 0x47, false },
            { VK_DELETE, 0x53, true }, { VK_APPS, 0x5D, true } };
        for (const Row& row : rows) {
            SCOPED_TRACE(row.virtual_key);
            bool extended = false;
            EXPECT_EQ(virtual_key_scan_code(row.virtual_key, extended), row.scan);
            EXPECT_EQ(extended, row.extended);
        }
    }

    TEST(KeyboardTables, CharactersOfTheUsLayout)
    {
        struct Row {
            std::uint32_t virtual_key;
            bool shift;
            bool ctrl;
            bool caps;
            char32_t character;
        };
        // Ctrl keeps the low five bits of the letter or bracket: 'Z' is 0x5A and gives 0x1A,
        // VK_OEM_4 types '[' (0x5B) and gives 0x1B. Ctrl with '5' types nothing, and Ctrl turns
        // Return's 0x0D into 0x0A. VK_NUMPAD7 types its digit without NumLock in the state,
        // because that choice was already made when the virtual key was picked.
        const Row rows[] = {
            { 'A', false, false, false, U'a' },
            { 'A', true, false, false, U'A' },
            { 'A', false, false, true, U'A' },
            { 'A', true, false, true, U'a' },
            { 'A', false, true, false, 0x01 },
            { 'Z', false, true, false, 0x1A },
            { '2', false, false, false, U'2' },
            { '2', true, false, false, U'@' },
            { '0', true, false, false, U')' },
            { VK_OEM_7, true, false, false, U'"' },
            { VK_OEM_5, false, false, false, U'\\' },
            { VK_OEM_4, false, true, false, 0x1B },
            { VK_RETURN, false, false, false, 0x0D },
            { VK_RETURN, false, true, false, 0x0A },
            { VK_BACK, false, false, false, 0x08 },
            { VK_TAB, false, false, false, 0x09 },
            { VK_SPACE, true, false, false, U' ' },
            { VK_ESCAPE, false, false, false, 0x1B },
            { VK_F5, false, false, false, 0 },
            { VK_LEFT, false, false, false, 0 },
            { '5', false, true, false, 0 },
            { VK_NUMPAD7, false, false, false, U'7' },
            { VK_ADD, false, false, false, U'+' },
        };
        for (const Row& row : rows) {
            SCOPED_TRACE(row.virtual_key);
            KeyModifiers state;
            state.shift = row.shift;
            state.ctrl = row.ctrl;
            state.caps_lock = row.caps;
            EXPECT_EQ(virtual_key_character_us(row.virtual_key, state), row.character);
        }
    }

    // Runs one visible headless window whose procedure counts requests for the window menu and can
    // swallow the press of one chosen key. Tests feed input with input_key_send, where true means
    // let go, and then call drain to play the message loop and collect what came out.
    class KeyMessages : public ::testing::Test {
    protected:
        static LResult procedure(WindowHandle w, std::uint32_t m, WParam wp, LParam lp)
        {
            // The low four bits of a WM_SYSCOMMAND parameter are reserved for the system, so they
            // are masked off before comparing. The message is counted and still passed on to the
            // default procedure.
            if (m == WM_SYSCOMMAND && (wp & 0xFFF0) == SC_KEYMENU)
                ++s_key_menus;
            // A press the window uses never reaches the default procedure.
            if ((m == WM_KEYDOWN || m == WM_SYSKEYDOWN) && wp == s_used_key)
                return 0;
            return default_window_procedure(w, m, wp, lp);
        }
        // The window procedure is a static function without access to the fixture object, so its
        // counter and its setting are static too. They outlive a single test: one that reads the
        // counter must reset it first, and one that sets a used key must put back 0, which matches
        // no key.
        static inline int s_key_menus = 0;
        static inline std::uint32_t s_used_key = 0;

        void SetUp() override
        {
            ASSERT_TRUE(window_system_start(BackendKind::Headless));
            WindowClass c;
            c.name = u"Keys";
            c.procedure = procedure;
            ASSERT_TRUE(window_class_register(c));
            WindowCreate create;
            create.class_name = u"Keys";
            create.style = WS_POPUP | WS_VISIBLE;
            create.size = { 100, 100 };
            m_window = window_create(create);
            ASSERT_FALSE(is_null(m_window));
            // Empties the queue of whatever creating the window produced, so that a test sees only
            // its own input.
            drain();
        }

        void TearDown() override { window_system_stop(); }

        // Takes every key message, translating as a message loop does.
        std::vector<Message> drain()
        {
            std::vector<Message> out;
            Message m;
            while (message_peek(m, {}, 0, 0, PM_REMOVE)) {
                // Other messages are not collected but still go through translation and dispatch,
                // so the window behaves as it would in a program.
                if (m.message >= WM_KEYFIRST && m.message <= WM_KEYLAST)
                    out.push_back(m);
                // Translation queues the character message, which a later turn of this loop picks
                // up. It comes out before a key-up that was already waiting, so the tests find
                // each character right behind its key-down.
                message_translate(m);
                message_dispatch(m);
            }
            return out;
        }

        WindowHandle m_window {};
    };

    TEST_F(KeyMessages, ShiftAndALetterGiveKeyDownThenTheCharacter)
    {
        input_key_send(VK_SHIFT, false);
        input_key_send('A', false);
        input_key_send('A', true);
        input_key_send(VK_SHIFT, true);
        std::vector<Message> got = drain();
        // Four key messages and one character: Shift types nothing by itself.
        ASSERT_EQ(got.size(), 5u);
        EXPECT_EQ(got[0].message, WM_KEYDOWN);
        EXPECT_EQ(got[0].wparam, VK_SHIFT);
        EXPECT_EQ(got[1].message, WM_KEYDOWN);
        EXPECT_EQ(got[1].wparam, WParam('A'));
        EXPECT_EQ(std::uint32_t(got[1].lparam), 0x001E0001u); // one repeat, scan code 0x1E
        EXPECT_EQ(got[2].message, WM_CHAR);
        EXPECT_EQ(got[2].wparam, WParam('A'));
        EXPECT_EQ(got[3].message, WM_KEYUP);
        EXPECT_EQ(std::uint32_t(got[3].lparam), 0xC01E0001u); // previous state and transition bits
        EXPECT_EQ(got[4].message, WM_KEYUP);
    }

    TEST_F(KeyMessages, AHeldKeyRepeatsWithThePreviousStateBit)
    {
        input_key_send(VK_DOWN, false);
        input_key_send(VK_DOWN, false);
        std::vector<Message> got = drain();
        ASSERT_EQ(got.size(), 2u);
        EXPECT_EQ(std::uint32_t(got[0].lparam), 0x01500001u); // extended key, scan 0x50
        // This differs from the first press only in bit 30 (0x40000000), set because the key was
        // already down. The repeat stays a message of its own with count 1 and is not merged into
        // the first.
        EXPECT_EQ(std::uint32_t(got[1].lparam), 0x41500001u);
        // No release was sent, so the down bit is still set.
        EXPECT_EQ(key_state_get(VK_DOWN) & 0x8000, 0x8000);
    }

    TEST_F(KeyMessages, CtrlWithALetterGivesTheControlCode)
    {
        input_key_send(VK_CONTROL, false);
        input_key_send('A', false);
        std::vector<Message> got = drain();
        // Ctrl down, 'A' down and the character; no releases were sent. The code is 0x41 - 0x40 =
        // 1.
        ASSERT_EQ(got.size(), 3u);
        EXPECT_EQ(got[2].message, WM_CHAR);
        EXPECT_EQ(got[2].wparam, 1u);
    }

    TEST_F(KeyMessages, AltMakesSystemKeysAndCharacters)
    {
        input_key_send(VK_MENU, false);
        input_key_send('X', false);
        std::vector<Message> got = drain();
        ASSERT_EQ(got.size(), 3u);
        // The Alt press itself already arrives as a system key, before any other key joins it.
        EXPECT_EQ(got[0].message, WM_SYSKEYDOWN);
        EXPECT_EQ(got[1].message, WM_SYSKEYDOWN);
        EXPECT_NE(got[1].lparam & LParam(KF_ALTDOWN_BIT), 0);
        EXPECT_EQ(got[2].message, WM_SYSCHAR);
        // Lower case, since Alt does not act as Shift.
        EXPECT_EQ(got[2].wparam, WParam('x'));
    }

    TEST_F(KeyMessages, ACharacterBeyondTheBasicPlaneArrivesAsASurrogatePair)
    {
        Message key;
        key.window = m_window;
        key.message = WM_KEYDOWN;
        key.wparam = 'E';
        // The character comes from this field and not from the key 'E'. U+1F600 less 0x10000 is
        // 0xF600; its top ten bits, 0x3D, give 0xD83D and its low ten bits, 0x200, give 0xDE00.
        key.character = U'\U0001F600';
        ASSERT_TRUE(message_translate(key));
        std::vector<Message> got = drain();
        // The key message was handed to translation directly and never queued, so only the two
        // halves come out.
        ASSERT_EQ(got.size(), 2u);
        EXPECT_EQ(got[0].message, WM_CHAR);
        EXPECT_EQ(got[0].wparam, 0xD83Du);
        EXPECT_EQ(got[1].wparam, 0xDE00u);
    }

    TEST_F(KeyMessages, KeysWithoutAFocusGoToTheActiveWindowAsSystemKeys)
    {
        window_focus_set({});
        input_key_send('B', false);
        std::vector<Message> got = drain();
        ASSERT_FALSE(got.empty());
        // Alt is not held here; the missing focus alone makes this a system key.
        EXPECT_EQ(got[0].message, WM_SYSKEYDOWN);
        EXPECT_EQ(got[0].window, m_window);
    }

    // Keys typed ahead wait in the queue: they go to the window that holds the focus when they are
    // taken (a dialog that opened meanwhile), even when a look at the queue had given them the window
    // focused before.
    TEST_F(KeyMessages, WaitingKeysGoToTheFocusOfWhenTheyAreTaken)
    {
        WindowCreate create;
        create.class_name = u"Keys";
        create.style = WS_POPUP | WS_VISIBLE;
        create.size = { 100, 100 };
        const WindowHandle next = window_create(create);
        ASSERT_FALSE(is_null(next));
        // Sets the focus explicitly, so the test does not depend on what creating the second
        // window did to it.
        window_focus_set(m_window);
        ASSERT_EQ(window_focus_get(), m_window);
        drain();
        input_key_send('B', false);
        input_key_send('B', true);
        Message seen;
        // PM_NOREMOVE leaves the key in the queue but already shows it with the first window. The
        // later drain must work out the window again.
        ASSERT_TRUE(message_peek(seen, {}, WM_KEYDOWN, WM_KEYDOWN, PM_NOREMOVE));
        EXPECT_EQ(seen.window, m_window);
        window_focus_set(next);
        const std::vector<Message> got = drain();
        // Key down, character and key up: the character has to follow its key to the new window.
        ASSERT_EQ(got.size(), 3u);
        for (const Message& m : got)
            EXPECT_EQ(m.window, next) << m.message;
        window_destroy(next);
    }

    // Alt pressed and released alone asks for the window menu; not when the key between went to another
    // client's grab (a window manager's Alt+F4, read as a loss of the focus to the grab).
    TEST_F(KeyMessages, AltAloneAsksForTheWindowMenuUnlessAGrabTookTheKeyBetween)
    {
        for (const bool grabbed : { false, true }) {
            SCOPED_TRACE(grabbed ? "a key went to a grab" : "Alt alone");
            s_key_menus = 0;
            input_key_send(VK_MENU, false);
            // The notice has to fall between press and release, because the release is what would
            // ask for the menu.
            if (grabbed)
                detail::keyboard_grabbed_elsewhere();
            input_key_send(VK_MENU, true);
            drain();
            EXPECT_EQ(s_key_menus, grabbed ? 0 : 1);
        }
    }

    // F10 and Alt alone ask for the window menu on their release only when their press reached the
    // default procedure: a key the window used (a hotkey, a control's own key) does nothing more. Shift+F10
    // is the context-menu key, whichever key is let go first; a key pressed between ends the request.
    TEST_F(KeyMessages, TheMenuKeysAskForTheWindowMenuOnlyWhenNoWindowUsedThem)
    {
        struct Case {
            const char* what;
            std::vector<std::pair<std::uint32_t, bool>> keys; // virtual key, let go
            std::uint32_t used;
            int menus;
        };
        // In "F10 used" the procedure returns 0 for the press, so the default procedure never
        // learns of it and the release asks for nothing. The row with a repeat checks that the
        // second press is swallowed as well. The last row checks that a finished Shift+F10 leaves
        // nothing behind that would stop a plain F10 from asking once.
        const Case cases[] = {
            { "F10", { { VK_F10, false }, { VK_F10, true } }, 0, 1 },
            { "F10 used", { { VK_F10, false }, { VK_F10, true } }, VK_F10, 0 },
            { "F10 held, repeated and used", { { VK_F10, false }, { VK_F10, false }, { VK_F10, true } },
                VK_F10, 0 },
            { "Alt alone", { { VK_MENU, false }, { VK_MENU, true } }, 0, 1 },
            { "Alt alone used", { { VK_MENU, false }, { VK_MENU, true } }, VK_MENU, 0 },
            { "Shift+F10, Shift let go first",
                { { VK_SHIFT, false }, { VK_F10, false }, { VK_SHIFT, true }, { VK_F10, true } }, 0, 0 },
            { "Shift+F10, F10 let go first",
                { { VK_SHIFT, false }, { VK_F10, false }, { VK_F10, true }, { VK_SHIFT, true } }, 0, 0 },
            { "Shift pressed while F10 is held",
                { { VK_F10, false }, { VK_SHIFT, false }, { VK_F10, true }, { VK_SHIFT, true } }, 0, 0 },
            { "F10 after Shift+F10",
                { { VK_SHIFT, false }, { VK_F10, false }, { VK_F10, true }, { VK_SHIFT, true },
                    { VK_F10, false }, { VK_F10, true } },
                0, 1 },
        };
        for (const Case& c : cases) {
            SCOPED_TRACE(c.what);
            s_key_menus = 0;
            // A value of 0 means that the window uses no key and every press reaches the default
            // procedure.
            s_used_key = c.used;
            for (const auto& [key, up] : c.keys) {
                input_key_send(key, up);
                // Draining after each step lets the window handle a press before the next key is
                // sent, as with real typing. The procedure's answer to the press is then known
                // when the release arrives.
                drain();
            }
            EXPECT_EQ(s_key_menus, c.menus);
        }
        // The setting is static, so a key left here would be swallowed in later tests too.
        s_used_key = 0;
    }

    // A key keeps the modifiers it was typed with when it is taken after their releases were read.
    TEST_F(KeyMessages, AKeyTakenLateKeepsTheAltItWasTypedWith)
    {
        input_key_send(VK_MENU, false);
        input_key_send('X', false);
        input_key_send('X', true);
        input_key_send(VK_MENU, true);
        // All four events are queued before the first is taken, so Alt is already up by now. The
        // 'X' must still be a system key with the Alt bit, from the state recorded when it was
        // typed.
        const std::vector<Message> got = drain();
        ASSERT_GE(got.size(), 3u);
        EXPECT_EQ(got[1].message, WM_SYSKEYDOWN);
        EXPECT_EQ(got[1].wparam, WParam('X'));
        EXPECT_NE(got[1].lparam & LParam(KF_ALTDOWN_BIT), 0);
        EXPECT_EQ(got[2].message, WM_SYSCHAR);
    }

    TEST_F(KeyMessages, NumLockTogglesAndKeyStateFollowsTheMessages)
    {
        // The low bit is the toggle state, off after a fresh start; 0x8000 further down is the bit
        // for a key held down.
        EXPECT_EQ(key_state_get(VK_NUMLOCK) & 1, 0);
        input_key_send(VK_NUMLOCK, false);
        input_key_send(VK_NUMLOCK, true);
        drain();
        // Press and release together switch the toggle once; the release does not switch it back.
        EXPECT_EQ(key_state_get(VK_NUMLOCK) & 1, 1);
        input_key_send(VK_SHIFT, false);
        // The asynchronous state changes as soon as the input is sent, while key_state_get moves
        // only as messages are taken. Between the two calls to drain they therefore disagree about
        // Shift.
        EXPECT_EQ(key_async_state_get(VK_SHIFT) & 0x8000, 0x8000);
        EXPECT_EQ(key_state_get(VK_SHIFT) & 0x8000, 0); // not until the message is taken
        drain();
        EXPECT_EQ(key_state_get(VK_SHIFT) & 0x8000, 0x8000);
    }

} // namespace

} // namespace keyboard_test
