// Keys as the framework sees them: the translation tables, key texts both ways, the keys that type a
// key stroke, and typing into a named window.

#include "framework/window/keyboard.h"
#include "framework/window/message_table.h"
#include "tests/window/window_fixture.h"

namespace os {
// Lets EXPECT_EQ compare whole vectors of inputs. It has to stand in namespace os, where
// argument-dependent lookup from inside the vector comparison finds it; an overload in the test's
// own namespace would not be seen there.
bool operator==(const KeyInput& a, const KeyInput& b)
{
    return a.virtual_key == b.virtual_key && a.up == b.up;
}
} // namespace os

namespace framework_keyboard_test {

namespace {

    constexpr uint32_t S = INPUT_SHIFT;
    constexpr uint32_t C = INPUT_CTRL;
    constexpr uint32_t A = INPUT_ALT;
    constexpr int32_t NONE = -1; // the key is not translated

    // One row: the key, the modifiers and two switches given to key_translate_state, then the code
    // and modifiers expected back. A row whose code is NONE expects a refusal, and its flags are
    // not read.
    struct Translation {
        const char* what;
        uint32_t virtual_key;
        uint32_t modifiers;
        bool num_lock;
        bool skip_characters;
        int32_t code;
        uint32_t flags;
    };

    // Runs one row. An ASSERT that fails here leaves check and not the test, so the loops below
    // still go on to the remaining rows.
    void check(const Translation& t)
    {
        SCOPED_TRACE(t.what);
        // No row expects 12345 or 99, so a call that returns true without filling out fails the
        // comparisons below.
        KeyStroke out { 12345, 99 };
        bool translated = key_translate_state(t.virtual_key, t.modifiers, t.num_lock, out, t.skip_characters);
        // What a refused key leaves in out is not looked at.
        if (t.code == NONE) {
            EXPECT_FALSE(translated);
            return;
        }
        ASSERT_TRUE(translated);
        EXPECT_EQ(out.code, t.code);
        EXPECT_EQ(out.modifiers, t.flags);
    }

} // namespace

class KeyboardTables : public ::testing::Test {
protected:
    // Runs once before the first test of the suite, so the tables are filled when either test
    // translates a key.
    static void SetUpTestSuite() { key_tables_fill(); }
};

TEST_F(KeyboardTables, KeypadFollowsNumLockAndModifiers)
{
    // Keypad 7 shows the order of the choices. Ctrl or Alt comes first and gives 0x1000001E
    // whatever NumLock says, with or without Shift. Shift alone gives Home even under NumLock,
    // with S still reported. Without modifiers, NumLock on leaves the key untranslated and NumLock
    // off gives Home. Skipping characters refuses Shift+7 too, but not Ctrl+7.
    const Translation cases[] = {
        // keypad 7 under NumLock on and off, with each modifier, as WM_KEYUP sees it (characters kept)
        { "7, NumLock on", os::VK_NUMPAD7, 0, true, false, NONE, 0 },
        { "7, NumLock off", os::VK_NUMPAD7, 0, false, false, KEY_HOME, 0 },
        { "Shift+7, NumLock on", os::VK_NUMPAD7, S, true, false, KEY_HOME, S },
        { "Shift+7, NumLock off", os::VK_NUMPAD7, S, false, false, KEY_HOME, S },
        { "Ctrl+7, NumLock on", os::VK_NUMPAD7, C, true, false, 0x1000001E, C },
        { "Ctrl+7, NumLock off", os::VK_NUMPAD7, C, false, false, 0x1000001E, C },
        { "Alt+7, NumLock on", os::VK_NUMPAD7, A, true, false, 0x1000001E, A },
        { "Ctrl+Shift+7", os::VK_NUMPAD7, C | S, true, false, 0x1000001E, C | S },
        { "Ctrl+Alt+0", os::VK_NUMPAD0, C | A, false, false, KEY_PAD_0, C | A },
        // as WM_KEYDOWN sees them (characters skipped): without Ctrl and Alt they arrive as WM_CHAR
        { "7 skipped, NumLock on", os::VK_NUMPAD7, 0, true, true, NONE, 0 },
        { "Shift+7 skipped", os::VK_NUMPAD7, S, true, true, NONE, 0 },
        { "Ctrl+7 not skipped", os::VK_NUMPAD7, C, true, true, 0x1000001E, C },
        { "5 without NumLock is Clear", os::VK_NUMPAD5, 0, false, false, KEY_PAD_CLEAR, 0 },
        { "Clear key", os::VK_CLEAR, 0, false, false, KEY_PAD_CLEAR, 0 },
        { "decimal without NumLock is Delete", os::VK_DECIMAL, 0, false, false, KEY_DELETE, 0 },
        { "Ctrl+decimal", os::VK_DECIMAL, C, true, false, KEY_PAD_DECIMAL, C },
        { "keypad + plain", os::VK_ADD, 0, false, false, '+', 0 },
        { "Ctrl+keypad +", os::VK_ADD, C, true, true, KEY_PAD_ADD, C },
        { "Alt+keypad -", os::VK_SUBTRACT, A, true, true, KEY_PAD_SUBTRACT, A },
        { "Ctrl+keypad /", os::VK_DIVIDE, C, true, true, KEY_PAD_DIVIDE, C },
    };
    for (const Translation& t : cases)
        check(t);
}

TEST_F(KeyboardTables, CharacterKeysWithAndWithoutCtrlAndAlt)
{
    // One key gives different codes: A is 'a' when plain, and 'A' with Shift or with Ctrl. 2 is
    // '@' with Shift alone but the digit again once Ctrl joins, so Ctrl+Shift+2 is '2' with C | S.
    // The expected characters are those of a US keyboard.
    const Translation cases[] = {
        { "plain A is left to WM_CHAR", 'A', 0, false, true, NONE, 0 },
        { "plain A kept", 'A', 0, false, false, 'a', 0 },
        { "Shift+A kept", 'A', S, false, false, 'A', S },
        { "Ctrl+A is the capital", 'A', C, false, true, 'A', C },
        { "Ctrl+Shift+A", 'A', C | S, false, true, 'A', C | S },
        { "Alt+2 is the digit", '2', A, false, true, '2', A },
        { "Shift+2 kept", '2', S, false, false, '@', S },
        { "Ctrl+Shift+2 is the digit", '2', C | S, false, true, '2', C | S },
        { "Ctrl+;", 0xBA, C, false, true, ';', C },
        { "Shift+quote", 0xDE, S, false, false, '"', S },
        { "F5", os::VK_F5, 0, false, true, key_function(5), 0 },
        { "Ctrl+Shift+F5", os::VK_F5, C | S, false, true, key_function(5), C | S },
        { "Shift+F10", os::VK_F10, S, false, true, key_function(10), S },
        { "Enter", os::VK_RETURN, 0, false, true, KEY_ENTER, 0 },
        { "Tab", os::VK_TAB, 0, false, true, KEY_TAB, 0 },
        { "Cancel is Pause", os::VK_CANCEL, 0, false, true, KEY_PAUSE, 0 },
        { "Pause", os::VK_PAUSE, 0, false, true, KEY_PAUSE, 0 },
        { "Print Screen", os::VK_SNAPSHOT, 0, false, true, KEY_PRINT_SCREEN, 0 },
        { "volume up", os::VK_VOLUME_UP, 0, false, true, KEY_VOLUME_UP, 0 },
        { "Shift alone is unknown", os::VK_SHIFT, S, false, false, NONE, 0 },
        { "Caps Lock is unknown", os::VK_CAPITAL, 0, false, false, NONE, 0 },
    };
    for (const Translation& t : cases)
        check(t);
}

TEST(KeyTexts, KeyListsParse)
{
    // The odd rows set the grammar. Modifiers with no key after them add nothing, yet the keys
    // before them stay. "Delight" gives one Delete and drops the rest. In "a,,b" the first comma
    // separates and the second is a key itself. A byte above 127 comes out negative through
    // int8_t: 0xE9 is 233, so the code is 233 - 256 = -23.
    struct Case {
        const char* text;
        std::vector<KeyStroke> keys;
    } const cases[] = {
        { "f10", { { key_function(10), 0 } } },
        { "F1", { { key_function(1), 0 } } },
        { "Ctrl+Alt+Del, Shift+F5, x", { { KEY_DELETE, C | A }, { key_function(5), S }, { 'x', 0 } } },
        { "ctrl+SHIFT+f5", { { key_function(5), C | S } } },
        { "Alt+Shift+Ctrl+PgDn", { { KEY_PAGE_DOWN, C | A | S } } },
        { "Esc,Enter,Tab,Bkspc,Space",
            { { KEY_ESCAPE, 0 }, { KEY_ENTER, 0 }, { KEY_TAB, 0 }, { KEY_BACKSPACE, 0 }, { KEY_SPACE, 0 } } },
        { "Ins,Home,End,PgUp,Up,Down,Left,Right,Pause,PrtScr",
            { { KEY_INSERT, 0 }, { KEY_HOME, 0 }, { KEY_END, 0 }, { KEY_PAGE_UP, 0 }, { KEY_UP, 0 },
                { KEY_DOWN, 0 }, { KEY_LEFT, 0 }, { KEY_RIGHT, 0 }, { KEY_PAUSE, 0 },
                { KEY_PRINT_SCREEN, 0 } } },
        { "Ctrl+Shift+", {} },
        { "Shift+", {} },
        { "", {} },
        { "   ", {} },
        { "a, Ctrl+", { { 'a', 0 } } },
        { "Delight", { { KEY_DELETE, 0 } } }, // names are prefixes
        { "Q, \xE9", { { 'Q', 0 }, { int32_t(int8_t('\xE9')), 0 } } },
        { "a,,b", { { 'a', 0 }, { ',', 0 }, { 'b', 0 } } },
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(c.text);
        std::vector<KeyStroke> list { { 1, 1 } }; // parsing appends
        // The result counts the keys added by this call, not the length of the list, which is one
        // more because of the entry put in first.
        EXPECT_EQ(key_list_parse(list, String(c.text)), int32_t(c.keys.size()));
        // This has to stop the test on failure: with an empty list, begin() + 1 below would be out
        // of range.
        ASSERT_EQ(list.size(), c.keys.size() + 1);
        EXPECT_EQ(std::vector<KeyStroke>(list.begin() + 1, list.end()), c.keys);
    }
}

TEST(KeyTexts, KeysAndModifiersFormatAndParseBack)
{
    // Indexed by the modifier bits, Shift 1, Ctrl 2 and Alt 4: flags 5 is 4 + 1, so names[5] is
    // "Alt+Shift". The text names Ctrl first, then Alt, then Shift, which is not the order of the
    // bits.
    const char* names[]
        = { "", "Shift", "Ctrl", "Ctrl+Shift", "Alt", "Alt+Shift", "Ctrl+Alt", "Ctrl+Alt+Shift" };
    for (uint32_t flags = 0; flags < 8; ++flags) {
        // A mouse button bit is mixed in to show that it adds no name, and below that it does not
        // count as a modifier: with flags 0 just the button is left and key_modifiers_any says
        // false.
        EXPECT_EQ(modifier_names_get(flags | INPUT_LEFT_BUTTON), String(names[flags]));
        EXPECT_EQ(key_modifiers_any(flags | INPUT_RIGHT_BUTTON), flags != 0);
    }
    // An empty text marks a key without a name. Its modifiers are dropped as well: Ctrl with
    // KEY_PAD_0 gives "", not "Ctrl+".
    struct Case {
        KeyStroke key;
        const char* text;
    } const cases[] = {
        { { key_function(5), C | S }, "Ctrl+Shift+F5" },
        { { key_function(10), 0 }, "F10" },
        { { KEY_DELETE, C | A }, "Ctrl+Alt+Del" },
        { { 'x', A }, "Alt+x" },
        { { KEY_PRINT_SCREEN, 0 }, "PrtScr" },
        { { KEY_SPACE, S }, "Shift+Space" },
        { { KEY_PAD_0, C }, "" },
        { { 7, 0 }, "" },
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.text);
        EXPECT_EQ(key_stroke_name_get(c.key), String(c.text));
        // An empty name parses to no keys, so there is nothing to read back for it.
        if (*c.text) {
            std::vector<KeyStroke> back;
            ASSERT_EQ(key_list_parse(back, String(c.text)), 1);
            EXPECT_EQ(back[0], c.key);
        }
    }
}

using KeyTyping = WindowLayerTest;

TEST_F(KeyTyping, AKeyStrokeIsItsModifiersAroundTheKey)
{
    using I = os::KeyInput;
    auto inputs = [](int32_t code, uint32_t modifiers) { return key_stroke_inputs_get({ code, modifiers }); };
    // Shift goes down first, then Ctrl, and they come up in the opposite order, so the key's own
    // press and release lie inside both.
    EXPECT_EQ(inputs(key_function(5), C | S),
        (std::vector<I> { { os::VK_SHIFT, false }, { os::VK_CONTROL, false }, { os::VK_F5, false },
            { os::VK_F5, true }, { os::VK_CONTROL, true }, { os::VK_SHIFT, true } }));
    EXPECT_EQ(inputs(KEY_DELETE, A),
        (std::vector<I> { { os::VK_MENU, false }, { os::VK_DELETE, false }, { os::VK_DELETE, true },
            { os::VK_MENU, true } }));
    // A character's own shift state is added; the framework's Ctrl+A ("A" with Ctrl) types no Shift.
    EXPECT_EQ(inputs('@', 0),
        (std::vector<I> { { os::VK_SHIFT, false }, { '2', false }, { '2', true }, { os::VK_SHIFT, true } }));
    EXPECT_EQ(inputs('A', C),
        (std::vector<I> {
            { os::VK_CONTROL, false }, { 'A', false }, { 'A', true }, { os::VK_CONTROL, true } }));
    // Both letters are the same key on the keyboard, and with Ctrl held the capital asks for no
    // Shift, so the two lists must match.
    EXPECT_EQ(inputs('a', C), inputs('A', C));
    // An empty list means the key cannot be typed; key_stroke_type refuses 0x10000040 for this in
    // the next test.
    EXPECT_TRUE(inputs(KEY_PAD_0, 0).empty());
    EXPECT_TRUE(inputs(0x10000040, 0).empty());
    EXPECT_TRUE(inputs(0, 0).empty());
}

namespace {

    class KeyLogWindow : public RecordingWindow {
    public:
        // Returning true claims the key, so no hotkey or built-in shortcut acts on it afterwards.
        // The mask keeps other flag bits out of the logged line.
        bool key_char(int32_t code, uint32_t modifiers) override
        {
            log.push_back("fw " + std::to_string(code) + " " + std::to_string(modifiers & KEY_MODIFIER_MASK));
            return true;
        }
        bool key_down(uint32_t virtual_key, os::LParam) override { return key_down_process(virtual_key); }
        // Characters from WM_CHAR and keys translated on WM_KEYDOWN come in by separate ways. Both
        // are led on to key_char, so the log has one form for the two.
        bool character(char32_t c, uint32_t modifiers) override { return key_process(int32_t(c), modifiers); }
    };

} // namespace

TEST_F(KeyTyping, TypedKeysArriveAsTheFrameworkKeysTheyName)
{
    KeyLogWindow window;
    ASSERT_TRUE(window.open());
    std::vector<KeyStroke> keys;
    ASSERT_EQ(key_list_parse(keys, "Ctrl+Shift+F5, Ctrl+A, a, Shift+F10"), 4);
    ASSERT_TRUE(key_list_type(window.handle_get(), keys));
    // Typed keys reach the window as messages, so the log can be read only after the pump.
    messages_pump();
    std::vector<std::string> heard;
    for (const std::string& line : window.log) {
        // Searching backwards from position 0 can match at the start of the line alone, which
        // makes this a prefix check. Lines recorded by the base class are passed over.
        if (line.rfind("fw ", 0) == 0)
            heard.push_back(line);
    }
    // Ctrl+A reaches the window as the capital with Ctrl; a plain a arrives through WM_CHAR.
    EXPECT_EQ(heard,
        (std::vector<std::string> { "fw " + std::to_string(key_function(5)) + " 3", "fw 65 2", "fw 97 0",
            "fw " + std::to_string(key_function(10)) + " 1" }));
    EXPECT_FALSE(key_stroke_type(window.handle_get(), { 0x10000040, 0 }));
    // An empty window handle fails even for a key that can be typed.
    EXPECT_FALSE(key_stroke_type({}, { 'a', 0 }));
}

} // namespace framework_keyboard_test
