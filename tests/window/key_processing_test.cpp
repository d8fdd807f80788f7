// The key chain of a window: the window's own use, its hotkeys, the process-wide hotkeys, then the
// built-in shortcuts by modifiers; and the thread keyboard hook.

#include "framework/window/keyboard.h"
#include "framework/window/message_table.h"
#include "framework/window/registered_messages.h"
#include "tests/window/window_fixture.h"

#include <cstdio>

namespace key_processing_test {

namespace {

    constexpr uint32_t S = INPUT_SHIFT;
    constexpr uint32_t C = INPUT_CTRL;
    constexpr uint32_t A = INPUT_ALT;

    // Writes what the key chain calls into the log inherited from RecordingWindow, so a test can
    // compare the steps and their order as text. The public switches decide which steps claim a
    // key.
    class ChainWindow : public RecordingWindow {
    public:
        bool uses_chars = false;
        bool has_menu = false;
        bool wants_hook = false;
        bool control_claims = true;

        // With uses_chars off nothing is logged, so the tests of the later steps see only those
        // steps. The modifiers are logged unmasked.
        bool key_char(int32_t code, uint32_t modifiers) override
        {
            if (!uses_chars)
                return false;
            return say("char " + std::to_string(code) + " " + std::to_string(modifiers));
        }
        // Returns false after logging, so a key that gets this far counts as unused: the table
        // below pairs "function" lines with used = false.
        bool function_key(int32_t code, uint32_t modifiers) override
        {
            say("function " + std::to_string(code) + " " + std::to_string(modifiers));
            return false;
        }
        // Without a menu the && stops before say, so neither a log line nor a claim results.
        bool menu_bar_mnemonic_open(char32_t c) override
        {
            return has_menu && say("mnemonic " + std::to_string(c));
        }
        void refresh() override { say("refresh"); }
        void minimize(uint32_t flags) override { say("minimize " + std::to_string(flags)); }
        void maximize(uint32_t flags) override { say("maximize " + std::to_string(flags)); }
        void unmaximize(uint32_t flags) override { say("unmaximize " + std::to_string(flags)); }
        // Two decimals give the step a fixed text, such as "size -0.05", where comparing doubles
        // directly could fail on rounding.
        void size_step(double fraction) override
        {
            char text[32];
            std::snprintf(text, sizeof text, "size %.2f", fraction);
            say(text);
        }
        void scale_changed() override { say("scale changed"); }
        void image_to_clipboard(double scale) override { say("image " + std::to_string(int(scale))); }
        void capture_dialog_show() override { say("capture"); }
        bool keyboard_hook_wanted() const override { return wants_hook; }
        bool focus_control_claims_key(uint32_t) override { return control_claims; }
        // Logs before processing, so "key down" stands ahead of whatever the key then sets off.
        bool key_down(uint32_t virtual_key, os::LParam) override
        {
            say("key down " + std::to_string(virtual_key));
            return key_down_process(virtual_key);
        }

    private:
        // Returns true so that an override can log and claim the key in one expression.
        bool say(std::string text)
        {
            log.push_back(std::move(text));
            return true;
        }
    };

    std::string fn(int n)
    {
        return std::to_string(key_function(n));
    }

} // namespace

class KeyChain : public WindowLayerTest {
protected:
    void SetUp() override
    {
        WindowLayerTest::SetUp();
        // The keypad flag and the popup hooks belong to the process and not to a window, so what
        // an earlier test left behind would change how keys are handled here.
        alt_keypad_set(false);
        key_popup_hooks_set({});
    }
};

TEST_F(KeyChain, TheWindowsOwnUseThenItsHotkeysThenTheProcessHotkeysPosted)
{
    ChainWindow window;
    window.closes = false;
    ASSERT_TRUE(window.open());
    // Ctrl+K now has two takers, key_char and this hotkey; uses_chars decides below which one gets
    // it.
    window.hotkey_add('K', C, 1234);

    // The window's own use comes first: 'K' is 75 and Ctrl is 2, so the log holds "char 75 2" and
    // no command.
    window.uses_chars = true;
    EXPECT_TRUE(window.key_process('K', C));
    EXPECT_EQ(window.log, (std::vector<std::string> { "char 75 2" }));

    window.uses_chars = false;
    window.log.clear();
    EXPECT_TRUE(window.key_process('K', C));
    // The window's own hotkey runs inside key_process, with no pump needed, unlike the
    // process-wide F11 below.
    EXPECT_EQ(window.log, (std::vector<std::string> { "command 1234" }));

    // F11 is a start-up hotkey of every window; its command runs after the current message.
    window.log.clear();
    EXPECT_TRUE(window.key_process(key_function(11), 0));
    // Still empty although the key was used: the command is posted and runs when the pump delivers
    // it.
    EXPECT_TRUE(window.log.empty());
    messages_pump();
    EXPECT_EQ(window.log, (std::vector<std::string> { "command 11121" }));
    // The modifiers must match exactly: adding Shift to Ctrl+F12 finds nothing, which is reported
    // as 0.
    EXPECT_EQ(hotkey_global_find(key_function(12), C), 11099);
    EXPECT_EQ(hotkey_global_find(key_function(12), C | S), 0);

    // A closing window does nothing with keys, but the two entries answer differently: key_process
    // says unused, while key_down_process says used.
    window.state_set(WINDOW_STATE_CLOSING, true);
    window.log.clear();
    EXPECT_FALSE(window.key_process('K', C));
    EXPECT_TRUE(window.key_down_process(os::VK_F5));
    EXPECT_TRUE(window.log.empty());
}

TEST_F(KeyChain, BuiltInShortcutsByModifiers)
{
    // The state bits are set before the key is sent; used is the expected result and heard the
    // whole expected log. A shortcut that is forbidden still counts as used with an empty log, so
    // it does not fall through to function_key. Other Alt keys log nothing, whereas other Ctrl or
    // Shift keys end in function_key. Plain maximise passes 32; the left half adds 2 and the right
    // half adds 4, giving 34 and 36.
    struct Case {
        const char* what;
        int32_t code;
        uint32_t modifiers;
        uint32_t state;
        uint32_t state2;
        bool used;
        std::vector<std::string> heard;
    } const cases[] = {
        { "Alt+F4 closes", key_function(4), A, 0, 0, true, { "close 0" } },
        { "Alt+F4 without Exit", key_function(4), A, WINDOW_STATE_NO_EXIT, 0, true, {} },
        { "Ctrl+F4 closes", key_function(4), C, 0, 0, true, { "close 0" } },
        { "Ctrl+F4 with close keys off", key_function(4), C, 0, WINDOW_STATE2_NO_CLOSE_KEYS, true, {} },
        { "Alt+F4 when the window closes itself", key_function(4), A, WINDOW_STATE_CLOSE_HANDLED, 0, true,
            {} },
        { "Alt+F5 refreshes", key_function(5), A, 0, 0, true, { "refresh" } },
        { "Alt+Space opens the window menu", KEY_SPACE, A, 0, 0, true, { "menu keyboard" } },
        { "Alt+x opens a mnemonic", 'x', A, 0, 0, true, { "mnemonic 120" } },
        { "other Alt keys are not used", key_function(9), A, 0, 0, false, {} },
        { "Ctrl+F5 minimises", key_function(5), C, 0, 0, true, { "minimize 32" } },
        { "Ctrl+F5 when minimising is forbidden", key_function(5), C, WINDOW_STATE_NO_MINIMIZE, 0, true, {} },
        { "Ctrl+F6 maximises", key_function(6), C, 0, 0, true, { "maximize 32" } },
        { "Ctrl+F6 un-maximises", key_function(6), C, WINDOW_STATE_MAXIMIZED, 0, true, { "unmaximize 32" } },
        { "Ctrl+F6 when maximising is forbidden", key_function(6), C, WINDOW_STATE_NO_MAXIMIZE, 0, true, {} },
        { "Ctrl+keypad +", KEY_PAD_ADD, C, 0, 0, true, {} },
        { "Ctrl+keypad -", KEY_PAD_SUBTRACT, C, 0, 0, true, {} },
        { "other Ctrl keys", 'Q', C, 0, 0, false, { "function 81 2" } },
        { "Shift+F6 enlarges", key_function(6), S, 0, 0, true, { "size 0.05" } },
        { "Shift+F7 shrinks", key_function(7), S, 0, 0, true, { "size -0.05" } },
        { "Shift+F6 when enlarging is forbidden", key_function(6), S, WINDOW_STATE_NO_ENLARGE, 0, true, {} },
        { "Shift+F7 when shrinking is forbidden", key_function(7), S, WINDOW_STATE_NO_SHRINK, 0, true, {} },
        { "other Shift keys", key_function(2), S, 0, 0, false, { "function " + fn(2) + " 1" } },
        { "Ctrl+Alt+F5 copies an image", key_function(5), C | A, 0, 0, true, { "image 1" } },
        { "Ctrl+Alt+F6 left half", key_function(6), C | A, 0, 0, true, { "maximize 34" } },
        { "Ctrl+Alt+F7 right half", key_function(7), C | A, 0, 0, true, { "maximize 36" } },
        { "other Ctrl+Alt keys", KEY_DELETE, C | A, 0, 0, false,
            { "function " + std::to_string(KEY_DELETE) + " 6" } },
        { "Ctrl+Alt+Shift+F5 rescales", key_function(5), C | A | S, 0, 0, true, { "scale changed" } },
        { "other Ctrl+Alt+Shift keys", key_function(6), C | A | S, 0, 0, false,
            { "function " + fn(6) + " 7" } },
        { "Ctrl+Shift+F5", key_function(5), C | S, 0, 0, false, { "function " + fn(5) + " 3" } },
        { "Alt+Shift+F5", key_function(5), A | S, 0, 0, false, { "function " + fn(5) + " 5" } },
        { "Escape", KEY_ESCAPE, 0, 0, 0, false, { "function 27 0" } },
        { "Escape closes", KEY_ESCAPE, 0, 0, WINDOW_STATE2_ESCAPE_CLOSES, true, { "close 0" } },
        { "Print Screen", KEY_PRINT_SCREEN, 0, 0, 0, false,
            { "capture", "function " + std::to_string(KEY_PRINT_SCREEN) + " 0" } },
        { "mouse flags ride along", key_function(5), A | INPUT_LEFT_BUTTON, 0, 0, true, { "refresh" } },
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(c.what);
        // A fresh window for each row keeps the state bits and log of one row out of the next.
        ChainWindow window;
        window.closes = false;
        // Needed by the Alt+x row; without a menu no mnemonic line would be logged.
        window.has_menu = true;
        ASSERT_TRUE(window.open());
        window.state_set(c.state, true);
        window.state2_set(c.state2, true);
        EXPECT_EQ(window.key_process(c.code, c.modifiers), c.used);
        EXPECT_EQ(window.log, c.heard);
    }
}

TEST_F(KeyChain, AltWithKeypadDigitsOpensNoMnemonicUntilAltIsReleased)
{
    ChainWindow window;
    window.has_menu = true;
    ASSERT_TRUE(window.open());
    // Alt+2+5+5 on the keypad: the digits are not used and the character that follows opens nothing.
    for (int digit : { 2, 5, 5 })
        EXPECT_FALSE(window.key_process(KEY_PAD_0 + digit, A));
    // The digits set this flag although key_process reported them unused.
    EXPECT_TRUE(alt_keypad_get());
    // 0xFF is 255, the character that the digits 2, 5, 5 spell. It would be logged as a mnemonic,
    // since the window has a menu, if the flag did not hold it back.
    EXPECT_FALSE(window.key_process(0xFF, A));
    EXPECT_TRUE(window.log.empty());
    // The release of Alt ends the number. With the flag cleared, the same window opens a mnemonic
    // again for 'f', which is 102.
    EXPECT_EQ(os::message_send(window.handle_get(), os::WM_KEYUP, os::VK_MENU, 0), 0);
    EXPECT_FALSE(alt_keypad_get());
    EXPECT_TRUE(window.key_process('f', A));
    EXPECT_EQ(window.log.back(), "mnemonic 102");
}

TEST_F(KeyChain, PrintScreenRunsOnItsRelease)
{
    ChainWindow window;
    ASSERT_TRUE(window.open());
    os::message_send(window.handle_get(), os::WM_KEYDOWN, os::VK_SNAPSHOT, 0);
    // The press is seen but starts nothing: 44 is VK_SNAPSHOT, and no capture is logged yet.
    EXPECT_EQ(window.log, (std::vector<std::string> { "key down 44" }));
    window.log.clear();
    os::message_send(window.handle_get(), os::WM_KEYUP, os::VK_SNAPSHOT, 0);
    // The release goes through the key chain, so capture comes first and function_key after it. No
    // "key up" line appears, while the release of F5 below gives just that.
    EXPECT_EQ(window.log,
        (std::vector<std::string> { "capture", "function " + std::to_string(KEY_PRINT_SCREEN) + " 0" }));
    window.log.clear();
    os::message_send(window.handle_get(), os::WM_KEYUP, os::VK_F5, 0);
    EXPECT_EQ(window.log, (std::vector<std::string> { "key up 116" }));
}

TEST_F(KeyChain, AnOpenPopupMenuTakesTheKeysAndEscapeClosesIt)
{
    // Static, because the hook lambdas capture nothing and can reach only variables of static
    // duration.
    static ChainWindow* menu = nullptr;
    static bool menu_open = true;
    ChainWindow window;
    ChainWindow popup;
    ASSERT_TRUE(window.open());
    ASSERT_TRUE(popup.open());
    popup.uses_chars = true;
    menu = &popup;
    KeyPopupHooks hooks;
    // Null stands for no open menu; the keys then stay with the window they were sent to.
    hooks.popup_menu_target = [] { return static_cast<WindowBase*>(menu_open ? menu : nullptr); };
    // Tells whether there was a menu to close, which is what lets Escape stop there.
    hooks.popup_menu_close = [] {
        bool was = menu_open;
        menu_open = false;
        return was;
    };
    key_popup_hooks_set(hooks);
    window.log.clear();
    popup.log.clear();
    // The key is given to the window, yet the popup logs it and the window logs nothing.
    EXPECT_TRUE(window.key_process('z', 0));
    EXPECT_TRUE(window.log.empty());
    EXPECT_EQ(popup.log, (std::vector<std::string> { "char 122 0" }));
    popup.uses_chars = false;
    // With this bit set, an Escape that got past the menu would show up as "close 0" in the
    // window's log.
    window.state2_set(WINDOW_STATE2_ESCAPE_CLOSES, true);
    EXPECT_TRUE(popup.key_process(KEY_ESCAPE, 0));
    EXPECT_FALSE(menu_open);
    EXPECT_TRUE(window.log.empty()); // the menu closed, not the window
    // The hooks still hand out a pointer to popup, a local of this test, so they are removed
    // before it goes.
    key_popup_hooks_set({});
}

TEST_F(KeyChain, SuperDownUnmaximisesOrMinimisesTheFocusWindowAtMostEvery250ms)
{
    ChainWindow window;
    ASSERT_TRUE(window.open());
    // Taking the focus away first makes the next call a real change of focus, whatever opening the
    // window did.
    os::window_focus_set({});
    os::window_focus_set(window.handle_get());
    ASSERT_EQ(focus_window_get(), &window);
    // Built by hand and given straight to the hook; it is not posted to the window.
    os::Message down { window.handle_get(), os::WM_KEYDOWN, os::VK_DOWN, 0 };
    EXPECT_FALSE(keyboard_hook_proc(down)); // without the Windows key
    // The press has to be pumped through before the hook can find the Windows key held.
    ASSERT_TRUE(os::input_key_send(os::VK_LWIN, false));
    messages_pump();
    window.log.clear();
    EXPECT_TRUE(keyboard_hook_proc(down));
    // No time has passed since the first call, so this one falls within the 250 ms: it returns
    // true but posts nothing, and the log shows one command rather than two.
    EXPECT_TRUE(keyboard_hook_proc(down)); // swallowed, not posted again
    messages_pump();
    EXPECT_EQ(window.log, (std::vector<std::string> { "command 11134" }));
    // 300 is past the 250 ms limit, so the next press acts again. With the window now maximised,
    // the command is 11136 instead of 11134.
    clock().advance(300);
    window.state_set(WINDOW_STATE_MAXIMIZED, true);
    window.log.clear();
    EXPECT_TRUE(keyboard_hook_proc(down));
    messages_pump();
    EXPECT_EQ(window.log, (std::vector<std::string> { "command 11136" }));
    // The key state outlives the window, and a Windows key left down would affect the tests that
    // follow.
    os::input_key_send(os::VK_LWIN, true);
    messages_pump();
}

namespace {

    // Hands each message to the default procedure and logs nothing, so whatever appears in the log
    // came through the framework window.
    os::LResult foreign_procedure(
        os::WindowHandle window, uint32_t message, os::WParam wparam, os::LParam lparam)
    {
        return os::default_window_procedure(window, message, wparam, lparam);
    }

} // namespace

TEST_F(KeyChain, FunctionKeysInAForeignChildGoToTheFrameworkWindowThatAsks)
{
    ChainWindow window;
    window.wants_hook = true;
    ASSERT_TRUE(window.open());
    os::WindowClass foreign;
    foreign.name = u"Foreign Child";
    foreign.procedure = foreign_procedure;
    (void)os::window_class_register(foreign);
    os::WindowCreate create;
    create.class_name = u"Foreign Child";
    create.style = os::WS_CHILD | os::WS_VISIBLE;
    create.size = { 50, 20 };
    // The parent is the tie by which a key in the foreign child can be led to a framework window.
    create.parent = window.handle_get();
    os::WindowHandle child = os::window_create(create);
    ASSERT_FALSE(os::is_null(child));
    os::window_focus_set(child);
    messages_pump();
    // Opening the window and moving the focus may have been recorded; the comparison below is
    // about the two keys.
    window.log.clear();

    os::Message f5 { child, os::WM_KEYDOWN, os::VK_F5, 0x3F0001 };
    EXPECT_TRUE(keyboard_hook_proc(f5));
    // The release carries the value of the press with its top two bits set, as WM_KEYUP does:
    // 0x003F0001 becomes 0xC03F0001.
    os::Message f5_up { child, os::WM_KEYUP, os::VK_F5, os::LParam(0xC03F0001) };
    EXPECT_TRUE(keyboard_hook_proc(f5_up));
    messages_pump();
    // The hook posts both messages to the window, so the log fills during the pump. The "function"
    // line lies between them because key_down runs the key chain before the release is handled.
    EXPECT_EQ(
        window.log, (std::vector<std::string> { "key down 116", "function " + fn(5) + " 0", "key up 116" }));

    // A letter is left to the child even while the window asks for the hook.
    os::Message letter { child, os::WM_KEYDOWN, 'A', 0 };
    EXPECT_FALSE(keyboard_hook_proc(letter));
    // From here one condition at a time is switched off and then restored, so a false result can
    // be put down to that condition alone.
    window.control_claims = false;
    EXPECT_FALSE(keyboard_hook_proc(f5));
    window.control_claims = true;
    window.wants_hook = false;
    EXPECT_FALSE(keyboard_hook_proc(f5));
    window.wants_hook = true;
    // Blocking overrides the window's wish for the hook. A second call returns false, and a single
    // unblock is made for the two calls.
    keyboard_block();
    EXPECT_FALSE(keyboard_hook_proc(f5));
    EXPECT_FALSE(keyboard_block()); // already blocked
    keyboard_unblock();
    // The test holds a bare handle to the child, so it destroys the child itself while the parent
    // still exists.
    os::window_destroy(child);
}

} // namespace key_processing_test
