// Key codes, the key tables, key texts, typing keys into a window, the process-wide hotkeys and the
// thread keyboard hook. The chain that a translated key runs through lives with WindowBase
// (key_processing.cpp).

#include "framework/window/keyboard.h"

#include "framework/containers/hash_table.h"
#include "framework/os/window/keyboard.h"
#include "framework/window/framework_gui.h"
#include "framework/window/message_table.h"
#include "framework/window/registered_messages.h"
#include "framework/window/window_base.h"
#include "framework/window/window_class.h"

#include <cctype>
#include <cstring>
#include <string_view>

namespace {

// One key of the character or keypad table.
struct KeyEntry {
    // For a letter the lowercase code, as in 'a' with 'A' in shifted; for keys that are not
    // characters both fields hold the same code.
    int32_t unshifted = 0; // keypad: the navigation code
    int32_t shifted = 0; // keypad: the digit or sign
    int32_t third = 0; // keypad: the code with Ctrl or Alt
    // Lets translation leave the key out when the caller asks to skip characters. Ctrl or Alt
    // overrides this.
    bool character = false; // the key produces a character
};

} // namespace

CONTAINER_ELEMENT_NAME(KeyEntry, "KeyEntry");

namespace {

// Bucket counts sit above the number of entries put in: 84 character keys, 16 keypad keys and 35
// reverse entries.
constexpr int32_t CHARACTER_TABLE_BUCKETS = 120;
constexpr int32_t KEYPAD_TABLE_BUCKETS = 24;
constexpr int32_t REVERSE_TABLE_BUCKETS = 50;
// Shortest time between two commands posted by super_down_handle, so a held key does not flood the
// window.
constexpr uint32_t HOOK_REPEAT_MS = 250;
constexpr int32_t COMMAND_MINIMIZE = 11134;
constexpr int32_t COMMAND_UNMAXIMIZE = 11136;

// Keys of the US layout's punctuation.
constexpr uint32_t VK_OEM_1 = 0xBA;
constexpr uint32_t VK_OEM_PLUS = 0xBB;
constexpr uint32_t VK_OEM_COMMA = 0xBC;
constexpr uint32_t VK_OEM_MINUS = 0xBD;
constexpr uint32_t VK_OEM_PERIOD = 0xBE;
constexpr uint32_t VK_OEM_2 = 0xBF;
constexpr uint32_t VK_OEM_3 = 0xC0;
constexpr uint32_t VK_OEM_4 = 0xDB;
constexpr uint32_t VK_OEM_5 = 0xDC;
constexpr uint32_t VK_OEM_6 = 0xDD;
constexpr uint32_t VK_OEM_7 = 0xDE;

struct SpecialKey {
    uint32_t virtual_key;
    int32_t code;
};

// The keys that are not characters; read backwards it turns a framework code into a virtual key.
constexpr SpecialKey SPECIAL_KEYS[] = {
    { os::VK_INSERT, KEY_INSERT },
    { os::VK_DELETE, KEY_DELETE },
    { os::VK_PRIOR, KEY_PAGE_UP },
    { os::VK_NEXT, KEY_PAGE_DOWN },
    { os::VK_HOME, KEY_HOME },
    { os::VK_END, KEY_END },
    { os::VK_UP, KEY_UP },
    { os::VK_DOWN, KEY_DOWN },
    { os::VK_LEFT, KEY_LEFT },
    { os::VK_RIGHT, KEY_RIGHT },
    { os::VK_TAB, KEY_TAB },
    { os::VK_BACK, KEY_BACKSPACE },
    { os::VK_CANCEL, KEY_PAUSE },
    { os::VK_ESCAPE, KEY_ESCAPE },
    { os::VK_RETURN, KEY_ENTER },
    { os::VK_F1, key_function(1) },
    { os::VK_F2, key_function(2) },
    { os::VK_F3, key_function(3) },
    { os::VK_F4, key_function(4) },
    { os::VK_F5, key_function(5) },
    { os::VK_F6, key_function(6) },
    { os::VK_F7, key_function(7) },
    { os::VK_F8, key_function(8) },
    { os::VK_F9, key_function(9) },
    { os::VK_F10, key_function(10) },
    { os::VK_F11, key_function(11) },
    { os::VK_F12, key_function(12) },
    { os::VK_APPS, KEY_APPS },
    { os::VK_BROWSER_BACK, KEY_BROWSER_BACK },
    { os::VK_BROWSER_FORWARD, KEY_BROWSER_FORWARD },
    { os::VK_VOLUME_DOWN, KEY_VOLUME_DOWN },
    { os::VK_VOLUME_UP, KEY_VOLUME_UP },
    { os::VK_VOLUME_MUTE, KEY_VOLUME_MUTE },
    { os::VK_SCROLL, KEY_SCROLL_LOCK },
};

// Serves both directions: key_list_parse matches the name as a prefix, the text functions look up
// the code and take the first entry that has it.
struct KeyName {
    const char* name;
    int32_t code;
};

// Tested in this order as prefixes: F10-F12 come before F1 so that they match first.
constexpr KeyName KEY_NAMES[] = {
    { "Ins", KEY_INSERT },
    { "Del", KEY_DELETE },
    { "PgUp", KEY_PAGE_UP },
    { "PgDn", KEY_PAGE_DOWN },
    { "Home", KEY_HOME },
    { "End", KEY_END },
    { "Up", KEY_UP },
    { "Down", KEY_DOWN },
    { "Left", KEY_LEFT },
    { "Right", KEY_RIGHT },
    { "Tab", KEY_TAB },
    { "Bkspc", KEY_BACKSPACE },
    { "Space", KEY_SPACE },
    { "Pause", KEY_PAUSE },
    { "Esc", KEY_ESCAPE },
    { "Enter", KEY_ENTER },
    { "F2", key_function(2) },
    { "F3", key_function(3) },
    { "F4", key_function(4) },
    { "F5", key_function(5) },
    { "F6", key_function(6) },
    { "F7", key_function(7) },
    { "F8", key_function(8) },
    { "F9", key_function(9) },
    { "F10", key_function(10) },
    { "F11", key_function(11) },
    { "F12", key_function(12) },
    { "F1", key_function(1) },
    { "PrtScr", KEY_PRINT_SCREEN },
};

// Keypad keys live apart because NumLock affects them and their third code matters;
// key_translate_state searches the keypad table first.
struct KeyTables {
    HashTable<KeyEntry, uint32_t> characters;
    HashTable<KeyEntry, uint32_t> keypad;
    bool filled = false;
};

// The object is created on first use and never deleted, so it remains usable while static objects
// are destroyed at exit. global_hotkeys works the same way.
KeyTables& tables()
{
    static auto* const t = new KeyTables;
    return *t;
}

std::vector<Hotkey>& global_hotkeys()
{
    static auto* const list = new std::vector<Hotkey>;
    return *list;
}

bool g_hotkeys_defaults_added = false;
// True while a character number is being typed with Alt and the keypad; it is shared by all
// windows.
bool g_alt_keypad = false;
uint32_t g_last_hook_post_tick = 0;
// Tells "never posted" apart from a last post at tick 0.
bool g_hook_posted = false;

void entry_add(HashTable<KeyEntry, uint32_t>& table, uint32_t virtual_key, KeyEntry entry)
{
    table.set(virtual_key, entry);
}

// Capitals only. Translation with Ctrl or Alt reports letters as capitals, and the callers here
// rely on that form.
bool is_letter(int32_t code)
{
    return code >= 'A' && code <= 'Z';
}

// The reverse of the special-key list, built once on any thread that types keys.
const HashTable<uint32_t, int32_t>& reverse_table()
{
    // The lambda runs once, under the language's guarantee for static initialisation, and the
    // table is only read afterwards. KEY_PAUSE maps back to VK_CANCEL, since that is its entry in
    // the list.
    static auto* const table = [] {
        auto* made = new HashTable<uint32_t, int32_t>;
        made->set_bucket_count(REVERSE_TABLE_BUCKETS);
        for (SpecialKey const& key : SPECIAL_KEYS)
            made->set(key.code, key.virtual_key);
        // Print Screen is missing from SPECIAL_KEYS, so it is added by hand here and in
        // key_tables_fill.
        made->set(KEY_PRINT_SCREEN, os::VK_SNAPSHOT);
        return made;
    }();
    return *table;
}

bool equal_nocase_prefix(std::string_view text, std::string_view prefix)
{
    if (text.size() < prefix.size())
        return false;
    for (size_t i = 0; i < prefix.size(); ++i) {
        // The casts to unsigned char matter: tolower is undefined for negative values, which bytes
        // from 0x80 up could otherwise give.
        if (std::tolower(static_cast<unsigned char>(text[i]))
            != std::tolower(static_cast<unsigned char>(prefix[i])))
            return false;
    }
    return true;
}

bool is_blank(char c)
{
    return c == ' ' || c == '\t' || c == '\r' || c == '\n';
}

} // namespace

// ---- Tables ----

void key_tables_fill()
{
    // Has to run before keys are translated, because the lookups do not fill the tables
    // themselves. Later calls return at once.
    KeyTables& t = tables();
    if (t.filled)
        return;
    t.filled = true;
    t.characters.set_bucket_count(CHARACTER_TABLE_BUCKETS);
    t.keypad.set_bucket_count(KEYPAD_TABLE_BUCKETS);
    // Shift does not change the code of these keys, so the same code goes in both columns; the
    // Shift flag carries the difference.
    for (const SpecialKey& key : SPECIAL_KEYS)
        entry_add(t.characters, key.virtual_key, { key.code, key.code, 0, false });
    entry_add(t.characters, os::VK_SPACE, { ' ', ' ', 0, true });
    // The virtual key of a letter is its capital's character code, so 'A' gets unshifted 'a' and
    // shifted 'A'.
    for (char letter = 'A'; letter <= 'Z'; ++letter)
        entry_add(t.characters, uint32_t(letter), { letter - 'A' + 'a', letter, 0, true });
    // Indexed by the digit: position 0 is ')' and position 2 is '@', as on the US layout.
    static constexpr char shifted_digits[] = ")!@#$%^&*(";
    for (int digit = 0; digit <= 9; ++digit)
        entry_add(t.characters, uint32_t('0' + digit), { '0' + digit, shifted_digits[digit], 0, true });
    struct Punctuation {
        uint32_t virtual_key;
        char unshifted;
        char shifted;
    } static constexpr punctuation[] = {
        { VK_OEM_1, ';', ':' },
        { VK_OEM_PLUS, '=', '+' },
        { VK_OEM_COMMA, ',', '<' },
        { VK_OEM_MINUS, '-', '_' },
        { VK_OEM_PERIOD, '.', '>' },
        { VK_OEM_2, '/', '?' },
        { VK_OEM_3, '`', '~' },
        { VK_OEM_4, '[', '{' },
        { VK_OEM_5, '\\', '|' },
        { VK_OEM_6, ']', '}' },
        { VK_OEM_7, '\'', '"' },
    };
    for (const Punctuation& p : punctuation)
        entry_add(t.characters, p.virtual_key, { p.unshifted, p.shifted, 0, true });
    // Pause has two virtual keys that give the same code: this one and VK_CANCEL from the special
    // list.
    entry_add(t.characters, os::VK_PAUSE, { KEY_PAUSE, KEY_PAUSE, 0, false });
    entry_add(t.characters, os::VK_SNAPSHOT, { KEY_PRINT_SCREEN, KEY_PRINT_SCREEN, 0, false });

    // Columns are the code without NumLock, the character, and the code with Ctrl or Alt. Key 7,
    // for example, gives KEY_HOME, '7' or KEY_PAD_0 + 7. VK_CLEAR is what the 5 key sends with
    // NumLock off, so its row matches that of VK_NUMPAD5.
    struct Pad {
        uint32_t virtual_key;
        int32_t navigation;
        int32_t character;
        int32_t with_ctrl;
    } static constexpr pad[] = {
        { os::VK_NUMPAD0, KEY_INSERT, '0', KEY_PAD_0 },
        { os::VK_NUMPAD1, KEY_END, '1', KEY_PAD_0 + 1 },
        { os::VK_NUMPAD2, KEY_DOWN, '2', KEY_PAD_0 + 2 },
        { os::VK_NUMPAD3, KEY_PAGE_DOWN, '3', KEY_PAD_0 + 3 },
        { os::VK_NUMPAD4, KEY_LEFT, '4', KEY_PAD_0 + 4 },
        { os::VK_NUMPAD5, KEY_PAD_CLEAR, '5', KEY_PAD_CLEAR },
        { os::VK_NUMPAD6, KEY_RIGHT, '6', KEY_PAD_0 + 6 },
        { os::VK_NUMPAD7, KEY_HOME, '7', KEY_PAD_0 + 7 },
        { os::VK_NUMPAD8, KEY_UP, '8', KEY_PAD_0 + 8 },
        { os::VK_NUMPAD9, KEY_PAGE_UP, '9', KEY_PAD_9 },
        { os::VK_ADD, '+', '+', KEY_PAD_ADD },
        { os::VK_SUBTRACT, '-', '-', KEY_PAD_SUBTRACT },
        { os::VK_MULTIPLY, '*', '*', KEY_PAD_MULTIPLY },
        { os::VK_DIVIDE, '/', '/', KEY_PAD_DIVIDE },
        { os::VK_DECIMAL, KEY_DELETE, '.', KEY_PAD_DECIMAL },
        { os::VK_CLEAR, KEY_PAD_CLEAR, '5', KEY_PAD_CLEAR },
    };
    // Every keypad entry is marked as a character, so with skip_characters a keypad key is
    // translated only together with Ctrl or Alt.
    for (const Pad& p : pad)
        entry_add(t.keypad, p.virtual_key, { p.navigation, p.character, p.with_ctrl, true });
}

bool key_translate_state(
    uint32_t virtual_key, uint32_t modifiers, bool num_lock, KeyStroke& out, bool skip_characters)
{
    // Works from the state passed in and reads no keyboard state itself. On false, out is left
    // untouched: the key is unknown, or it is a character that is delivered another way.
    KeyTables& t = tables();
    const bool shift = (modifiers & INPUT_SHIFT) != 0;
    const bool ctrl = (modifiers & INPUT_CTRL) != 0;
    const bool alt = (modifiers & INPUT_ALT) != 0;
    uint32_t flags = (ctrl ? uint32_t(INPUT_CTRL) : 0u) | (alt ? uint32_t(INPUT_ALT) : 0u);
    if (const KeyEntry* pad = t.keypad.find(virtual_key)) {
        if (!ctrl && !alt && pad->character && skip_characters)
            return false;
        if (shift)
            flags |= INPUT_SHIFT;
        int32_t code;
        if (alt || ctrl)
            code = pad->third;
        else if (flags == 0 && num_lock)
            return false; // the digit arrives as WM_CHAR
        else
            code = pad->unshifted;
        out = { code, flags };
        return true;
    }
    const KeyEntry* entry = t.characters.find(virtual_key);
    if (!entry)
        return false;
    if (ctrl || alt) {
        if (shift)
            flags |= INPUT_SHIFT;
        // With Ctrl or Alt a letter is named by its capital and other keys by their unshifted
        // code: Ctrl+A gives 'A' with Ctrl, and Ctrl+Shift+1 gives '1' with both flags, not '!'.
        // Hotkeys must be registered in this form to match.
        out = { is_letter(entry->shifted) ? entry->shifted : entry->unshifted, flags };
        return true;
    }
    if (entry->character && skip_characters)
        return false;
    // Shift shows twice for characters, in the code and in the flag: Shift+1 gives '!' with
    // INPUT_SHIFT.
    out = { shift ? entry->shifted : entry->unshifted, shift ? uint32_t(INPUT_SHIFT) : 0u };
    return true;
}

bool key_translate(uint32_t virtual_key, KeyStroke& out, bool skip_characters)
{
    uint32_t modifiers = 0;
    // The high bit of the key state means the key is held down; for NumLock below, the low bit is
    // the toggle state.
    if (os::key_state_get(os::VK_SHIFT) & 0x8000)
        modifiers |= INPUT_SHIFT;
    if (os::key_state_get(os::VK_CONTROL) & 0x8000)
        modifiers |= INPUT_CTRL;
    if (os::key_state_get(os::VK_MENU) & 0x8000)
        modifiers |= INPUT_ALT;
    const bool num_lock = (os::key_state_get(os::VK_NUMLOCK) & 0x1) != 0;
    return key_translate_state(virtual_key, modifiers, num_lock, out, skip_characters);
}

// ---- Key texts ----

int32_t key_list_parse(std::vector<KeyStroke>& list, const String& text)
{
    // Appends to the list without clearing it and returns the number of keys added. "Ctrl+A,
    // shift+F10" adds 'A' with Ctrl and F10 with Shift, and returns 2.
    std::string_view rest(text.data(), size_t(text.length()));
    int32_t count = 0;
    while (!rest.empty()) {
        while (!rest.empty() && is_blank(rest.front()))
            rest.remove_prefix(1);
        KeyStroke key;
        // Modifiers are taken off in whatever order they are written, and repeating one changes
        // nothing. "Shift++" leaves "+" as the key, because only the first plus belongs to the
        // prefix.
        for (;;) {
            if (equal_nocase_prefix(rest, "Shift+")) {
                key.modifiers |= INPUT_SHIFT;
                rest.remove_prefix(6);
            } else if (equal_nocase_prefix(rest, "Ctrl+")) {
                key.modifiers |= INPUT_CTRL;
                rest.remove_prefix(5);
            } else if (equal_nocase_prefix(rest, "Alt+")) {
                key.modifiers |= INPUT_ALT;
                rest.remove_prefix(4);
            } else {
                break;
            }
        }
        // Blanks at the end, or modifiers with no key after them, add nothing.
        if (rest.empty())
            break;
        // The first character is the key unless a name matches. Its case is kept, unlike in names
        // and modifiers.
        key.code = int32_t(static_cast<signed char>(rest.front()));
        for (const KeyName& name : KEY_NAMES) {
            if (equal_nocase_prefix(rest, name.name)) {
                key.code = name.code;
                break;
            }
        }
        list.push_back(key);
        ++count;
        // Everything up to the next comma is dropped, including leftovers after the key. A comma
        // key finds itself here and so needs no separator of its own: "A,,B" gives 'A', ',' and
        // 'B'.
        size_t comma = rest.find(',');
        rest = comma == std::string_view::npos ? std::string_view() : rest.substr(comma + 1);
    }
    return count;
}

String modifier_names_get(uint32_t flags)
{
    // The masked flags are the index itself, so the order must follow the flag bits: 1 is Shift, 2
    // Ctrl, 4 Alt, and 3 therefore "Ctrl+Shift".
    static constexpr const char* names[]
        = { "", "Shift", "Ctrl", "Ctrl+Shift", "Alt", "Alt+Shift", "Ctrl+Alt", "Ctrl+Alt+Shift" };
    return String(names[flags & KEY_MODIFIER_MASK]);
}

// Names one key, with Shift always written out: 'A' with INPUT_SHIFT gives "Shift+A". This differs
// from key_list_text_get, which drops Shift where the character already shows it.
String key_stroke_name_get(const KeyStroke& key)
{
    String name;
    for (const KeyName& entry : KEY_NAMES) {
        if (entry.code == key.code) {
            name = entry.name;
            break;
        }
    }
    if (name.is_empty()) {
        // No name and no visible character: the result is empty, even if there are modifiers.
        if (key.code <= ' ' || key.code >= 256)
            return String();
        char character = char(key.code);
        name.append_bytes(&character, 1);
    }
    String text = modifier_names_get(key.modifiers);
    if (!text.is_empty())
        text.append_bytes("+", 1);
    text.append(name);
    return text;
}

String key_list_text_get(const std::vector<KeyStroke>& list)
{
    // Writes the form that key_list_parse reads. Keys with neither a name nor a printable
    // character are left out, together with their modifiers.
    String text;
    bool after_comma = false;
    for (const KeyStroke& key : list) {
        const char* name = nullptr;
        for (const KeyName& entry : KEY_NAMES) {
            if (entry.code == key.code) {
                name = entry.name;
                break;
            }
        }
        const bool printable = key.code >= 33 && key.code <= 255;
        if (!name && !printable)
            continue;
        // A ',' key ends itself: the parser takes its own comma as the separator.
        if (!text.is_empty() && !after_comma)
            text.append_bytes(",", 1);
        // Only an unnamed comma sets this. The keys 'A', ',' and 'B' become "A,,B": one separator
        // after 'A', then the comma key itself, then no further separator.
        after_comma = !name && key.code == ',';
        const bool ctrl = (key.modifiers & INPUT_CTRL) != 0;
        const bool alt = (key.modifiers & INPUT_ALT) != 0;
        // A plain printable character already implies its Shift, so '!' with Shift is written "!".
        // With Ctrl or Alt, or for keys such as F5, the prefix is needed or the flag would be
        // lost.
        if ((key.modifiers & INPUT_SHIFT) && (ctrl || alt || !printable))
            text.append_bytes("Shift+", 6);
        if (ctrl)
            text.append_bytes("Ctrl+", 5);
        if (alt)
            text.append_bytes("Alt+", 4);
        if (name) {
            text.append_bytes(name, int32_t(std::strlen(name)));
        } else {
            const char character = char(key.code);
            text.append_bytes(&character, 1);
        }
    }
    return text;
}

bool key_modifiers_any(uint32_t flags)
{
    return (flags & KEY_MODIFIER_MASK) != 0;
}

// ---- Typing keys into a window ----

std::vector<os::KeyInput> key_stroke_inputs_get(const KeyStroke& key)
{
    // Builds the full sequence of presses and releases for one key. An empty result means that the
    // key cannot be typed.
    uint32_t modifiers = key.modifiers & KEY_MODIFIER_MASK;
    uint32_t virtual_key = 0;
    // The special keys are tried before the layout, so they do not depend on which characters the
    // layout offers. The cast only allows the lookup; the table is not changed.
    if (const uint32_t* found = const_cast<HashTable<uint32_t, int32_t>&>(reverse_table()).find(key.code)) {
        virtual_key = *found;
    } else if (key.code > 0 && key.code < 256) {
        // The low byte is the virtual key and the high byte the modifiers the layout needs; -1
        // means the layout has no such character. On a US layout '!' gives 0x0131: key 0x31 with
        // Shift.
        int16_t scan = os::character_virtual_key(char32_t(uint8_t(key.code)));
        if (scan == -1)
            return {};
        virtual_key = uint32_t(scan) & 0xFF;
        uint32_t shift_state = (uint32_t(uint16_t(scan)) >> 8) & KEY_MODIFIER_MASK;
        // A capital letter with Ctrl or Alt names the letter key: the framework's own Ctrl+A is "A"
        // with Ctrl, and typing it must not add Shift.
        if (is_letter(key.code) && (modifiers & (INPUT_CTRL | INPUT_ALT)))
            shift_state &= ~uint32_t(INPUT_SHIFT);
        // Adds what the layout requires to what the caller asked for, so '!' without flags is
        // still typed with Shift held.
        modifiers |= shift_state;
    } else {
        return {};
    }
    // Modifiers go down before the key and come up after it in reverse order, so none stays
    // pressed. Ctrl+Shift+F5 gives six events: Shift, Ctrl and F5 down, then F5, Ctrl and Shift
    // up.
    std::vector<os::KeyInput> inputs;
    if (modifiers & INPUT_SHIFT)
        inputs.push_back({ os::VK_SHIFT, false });
    if (modifiers & INPUT_CTRL)
        inputs.push_back({ os::VK_CONTROL, false });
    if (modifiers & INPUT_ALT)
        inputs.push_back({ os::VK_MENU, false });
    inputs.push_back({ virtual_key, false });
    inputs.push_back({ virtual_key, true });
    if (modifiers & INPUT_ALT)
        inputs.push_back({ os::VK_MENU, true });
    if (modifiers & INPUT_CTRL)
        inputs.push_back({ os::VK_CONTROL, true });
    if (modifiers & INPUT_SHIFT)
        inputs.push_back({ os::VK_SHIFT, true });
    return inputs;
}

bool key_stroke_type(os::WindowHandle target, const KeyStroke& key)
{
    std::vector<os::KeyInput> inputs = key_stroke_inputs_get(key);
    if (inputs.empty())
        return false;
    return os::keystrokes_send(target, inputs);
}

bool key_list_type(os::WindowHandle target, const std::vector<KeyStroke>& list)
{
    // Stops at the first key that fails; the keys before it have already been sent. An empty list
    // succeeds.
    for (const KeyStroke& key : list) {
        if (!key_stroke_type(target, key))
            return false;
    }
    return true;
}

// ---- Process-wide hotkeys and keyboard state ----

void hotkey_global_add(int32_t code, uint32_t modifiers, int32_t command)
{
    // Nothing checks for duplicates, and the earliest entry wins. Command 0 cannot be used,
    // because the search returns 0 for "not found".
    global_hotkeys().push_back({ code, modifiers, command });
}

int32_t hotkey_list_find(const std::vector<Hotkey>& list, int32_t code, uint32_t modifiers)
{
    for (const Hotkey& hotkey : list) {
        // Modifiers must be equal, not merely included: an entry for F11 without modifiers does
        // not fire on Ctrl+F11.
        if (hotkey.code == code && hotkey.modifiers == modifiers)
            return hotkey.command;
    }
    return 0;
}

int32_t hotkey_global_find(int32_t code, uint32_t modifiers)
{
    return hotkey_list_find(global_hotkeys(), code, modifiers);
}

void hotkeys_default_add()
{
    // The flag keeps a second call from adding the four entries again. Hotkeys registered earlier
    // for the same keys keep priority, since the search takes the first match.
    if (g_hotkeys_defaults_added)
        return;
    g_hotkeys_defaults_added = true;
    hotkey_global_add(key_function(11), 0, 11121);
    hotkey_global_add(key_function(12), 0, 11122);
    hotkey_global_add(key_function(11), INPUT_CTRL, 11098);
    hotkey_global_add(key_function(12), INPUT_CTRL, 11099);
}

// True means that this call set the block. Blocks are not counted, so a caller that got false
// should not unblock: a single keyboard_unblock ends the block for everyone.
bool keyboard_block()
{
    if (keyboard_input_blocked_get())
        return false;
    keyboard_input_blocked_set(true);
    return true;
}

void keyboard_unblock()
{
    keyboard_input_blocked_set(false);
}
bool alt_keypad_get()
{
    return g_alt_keypad;
}
void alt_keypad_set(bool on)
{
    g_alt_keypad = on;
}

// ---- The thread keyboard hook ----

namespace {

// Guards against posting to a window that is missing, disabled or hidden.
bool window_ready(os::WindowHandle handle)
{
    return !os::is_null(handle) && os::window_is_enabled(handle) && os::window_is_visible(handle);
}

// Handles Super+Down for the focused window: a maximized window is restored, another is minimized.
// Each path returns true, so the key counts as handled even when nothing is posted.
bool super_down_handle()
{
    WindowBase* focus = focus_window_get();
    if (!focus || !window_ready(focus->handle_get()))
        return true;
    uint32_t now = os::tick_count_get();
    // Unsigned subtraction stays right when the tick counter wraps: a last post at 0xFFFFFFF0 and
    // now at 100 give 116, which is still inside the 250 ms.
    if (g_hook_posted && now - g_last_hook_post_tick < HOOK_REPEAT_MS)
        return true;
    g_hook_posted = true;
    g_last_hook_post_tick = now;
    bool maximized = focus->state_has(WINDOW_STATE_MAXIMIZED) || os::window_is_maximized(focus->handle_get());
    focus->command_post(maximized ? COMMAND_UNMAXIMIZE : COMMAND_MINIMIZE, 0);
    return true;
}

// Passes a key on to the modal child of the framework window that holds the focus. A failed
// condition returns false and leaves the key to its normal path.
bool function_key_forward(const os::Message& message)
{
    WindowBase* owner = nullptr;
    os::WindowHandle focus = os::window_focus_get();
    // Climbs from the focused window, or from the message's window when nothing has the focus, to
    // the nearest one that belongs to a framework window; the focus may be in a control the
    // framework does not know.
    for (os::WindowHandle walk = os::is_null(focus) ? message.window : focus; !os::is_null(walk);
         walk = os::window_parent_get(walk)) {
        if ((owner = window_from_handle(walk)))
            break;
    }
    if (!owner || !owner->keyboard_hook_wanted() || !window_ready(owner->handle_get()))
        return false;
    // Forwarding happens only if the focused control claims the key; otherwise it is left alone.
    if (!owner->focus_control_claims_key(uint32_t(message.wparam)))
        return false;
    WindowBase* end = owner->modal_child_get();
    if (!WindowBase::is_valid(end) || !end->has_handle() || !os::window_is_enabled(end->handle_get()))
        return false;
    // If the modal window has a popup of its own in front, that popup is the active one and the
    // key is not sent behind it.
    if (os::window_last_active_popup_get(end->handle_get()) != end->handle_get())
        return false;
    // Bit 31 of lparam marks a release, which also covers hook messages whose number does not say
    // so.
    bool up = (uint64_t(message.lparam) & 0x80000000u) != 0 || message.message == os::WM_KEYUP
        || message.message == os::WM_SYSKEYUP;
    uint32_t forwarded = up ? key_up_message_get() : key_down_message_get();
    // Zero means there is no message number to post, so the key is not reported as handled.
    if (!forwarded)
        return false;
    // Posted rather than sent, so the hook returns without waiting for the modal window to process
    // the key.
    os::message_post(end->handle_get(), forwarded, message.wparam, message.lparam);
    return true;
}

} // namespace

bool keyboard_hook_proc(const os::Message& message)
{
    // While input is blocked the hook handles nothing, so neither Super+Down nor the forwarding
    // takes place.
    if (keyboard_input_blocked_get())
        return false;
    uint32_t key = uint32_t(message.wparam);
    bool down = message.message == os::WM_KEYDOWN || message.message == os::WM_SYSKEYDOWN;
    // Only the press counts, with either Super key held at that moment. Down without Super falls
    // through to the final false.
    if (key == os::VK_DOWN && down
        && ((os::key_async_state_get(os::VK_LWIN) & 0x8000)
            || (os::key_async_state_get(os::VK_RWIN) & 0x8000)))
        return super_down_handle();
    // The range test relies on the virtual keys F1 to F12 being consecutive. Presses and releases
    // both go on, and function_key_forward tells them apart.
    if ((key >= os::VK_F1 && key <= os::VK_F12) || key == os::VK_DELETE)
        return function_key_forward(message);
    return false;
}
