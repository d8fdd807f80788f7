/*
 * Translates between X key symbols, virtual keys, scan codes and US characters by searching
 * constant tables; no state is kept, so calls may come in any order. An incoming symbol goes
 * through keysym_to_virtual_key, whose answer can then be given to virtual_key_scan_code and
 * virtual_key_character_us. virtual_key_to_keysym goes the other way over the same tables. Letters
 * and digits are computed by range, as their virtual keys equal the ASCII capitals and digits.
 * Zero stands for no answer.
 */
#include "framework/os/window/keyboard.h"

#include "framework/os/window/messages.h"

#include <X11/XF86keysym.h>
#include <X11/keysym.h>
#include <array>

namespace os {

namespace {

    // The order of the table built from this matters for the way back: virtual_key_to_keysym takes
    // the first entry with a virtual key, so VK_RETURN gives XK_Return and not XK_KP_Enter, and
    // VK_TAB gives XK_Tab. A new alias belongs below the symbol that should be typed.
    struct SymbolKey {
        unsigned long keysym;
        std::uint32_t virtual_key;
        bool extended;
    };

    // Symbols whose virtual key does not depend on the modifier state. Letters and digits are handled
    // by range before this table is searched.
    constexpr SymbolKey SYMBOL_KEYS[] = {
        { XK_space, VK_SPACE, false },
        { XK_Return, VK_RETURN, false },
        { XK_KP_Enter, VK_RETURN, true },
        { XK_Tab, VK_TAB, false },
        { XK_ISO_Left_Tab, VK_TAB, false },
        { XK_BackSpace, VK_BACK, false },
        { XK_Escape, VK_ESCAPE, false },
        { XK_Insert, VK_INSERT, true },
        { XK_Delete, VK_DELETE, true },
        { XK_Home, VK_HOME, true },
        { XK_End, VK_END, true },
        { XK_Prior, VK_PRIOR, true },
        { XK_Next, VK_NEXT, true },
        { XK_Left, VK_LEFT, true },
        { XK_Up, VK_UP, true },
        { XK_Right, VK_RIGHT, true },
        { XK_Down, VK_DOWN, true },
        { XK_Shift_L, VK_SHIFT, false },
        { XK_Shift_R, VK_SHIFT, false },
        { XK_Control_L, VK_CONTROL, false },
        { XK_Control_R, VK_CONTROL, true },
        { XK_Alt_L, VK_MENU, false },
        { XK_Alt_R, VK_MENU, true },
        { XK_Meta_L, VK_MENU, false },
        { XK_Meta_R, VK_MENU, true },
        { XK_Super_L, VK_LWIN, true },
        { XK_Super_R, VK_RWIN, true },
        { XK_Menu, VK_APPS, true },
        { XK_Pause, VK_PAUSE, false },
        { XK_Break, VK_CANCEL, true },
        { XK_Print, VK_SNAPSHOT, true },
        { XK_Scroll_Lock, VK_SCROLL, false },
        { XK_Num_Lock, VK_NUMLOCK, true },
        { XK_Caps_Lock, VK_CAPITAL, false },
        { XK_KP_Multiply, VK_MULTIPLY, false },
        { XK_KP_Add, VK_ADD, false },
        { XK_KP_Subtract, VK_SUBTRACT, false },
        { XK_KP_Divide, VK_DIVIDE, true },
        { XK_KP_Separator, VK_SEPARATOR, false },
        { XK_semicolon, VK_OEM_1, false },
        { XK_equal, VK_OEM_PLUS, false },
        { XK_comma, VK_OEM_COMMA, false },
        { XK_minus, VK_OEM_MINUS, false },
        { XK_period, VK_OEM_PERIOD, false },
        { XK_slash, VK_OEM_2, false },
        { XK_grave, VK_OEM_3, false },
        { XK_bracketleft, VK_OEM_4, false },
        { XK_backslash, VK_OEM_5, false },
        { XK_bracketright, VK_OEM_6, false },
        { XK_apostrophe, VK_OEM_7, false },
        { XF86XK_Back, VK_BROWSER_BACK, true },
        { XF86XK_Forward, VK_BROWSER_FORWARD, true },
        { XF86XK_AudioLowerVolume, VK_VOLUME_DOWN, true },
        { XF86XK_AudioRaiseVolume, VK_VOLUME_UP, true },
        { XF86XK_AudioMute, VK_VOLUME_MUTE, true },
        { XF86XK_Reload, VK_BROWSER_REFRESH, true },
        { XF86XK_Refresh, VK_BROWSER_REFRESH, true },
        { XF86XK_Stop, VK_BROWSER_STOP, true },
        { XF86XK_Search, VK_BROWSER_SEARCH, true },
        { XF86XK_Favorites, VK_BROWSER_FAVORITES, true },
        { XF86XK_HomePage, VK_BROWSER_HOME, true },
        { XF86XK_AudioNext, VK_MEDIA_NEXT_TRACK, true },
        { XF86XK_AudioPrev, VK_MEDIA_PREV_TRACK, true },
        { XF86XK_AudioStop, VK_MEDIA_STOP, true },
        { XF86XK_AudioPlay, VK_MEDIA_PLAY_PAUSE, true },
        { XF86XK_AudioPause, VK_MEDIA_PLAY_PAUSE, true },
        { XF86XK_Mail, VK_LAUNCH_MAIL, true },
        { XF86XK_AudioMedia, VK_LAUNCH_MEDIA_SELECT, true },
        { XF86XK_MyComputer, VK_LAUNCH_APP1, true },
        { XF86XK_Calculator, VK_LAUNCH_APP2, true },
    };

    // Keypad keys: the symbol with NumLock on, the virtual key then, and the navigation key otherwise.
    struct KeypadKey {
        // Compared with the symbol the key gives under NumLock, whatever the key gives at the
        // moment; one entry so covers both states of the key.
        unsigned long keysym;
        std::uint32_t numeric_key;
        // Read only on the way from symbol to virtual key. The way back ignores it, so that
        // VK_HOME is typed by the navigation block's key and not by the keypad's 7.
        std::uint32_t navigation_key;
    };

    constexpr KeypadKey KEYPAD_KEYS[] = {
        { XK_KP_0, VK_NUMPAD0, VK_INSERT },
        { XK_KP_1, VK_NUMPAD1, VK_END },
        { XK_KP_2, VK_NUMPAD2, VK_DOWN },
        { XK_KP_3, VK_NUMPAD3, VK_NEXT },
        { XK_KP_4, VK_NUMPAD4, VK_LEFT },
        { XK_KP_5, VK_NUMPAD5, VK_CLEAR },
        { XK_KP_6, VK_NUMPAD6, VK_RIGHT },
        { XK_KP_7, VK_NUMPAD7, VK_HOME },
        { XK_KP_8, VK_NUMPAD8, VK_UP },
        { XK_KP_9, VK_NUMPAD9, VK_PRIOR },
        { XK_KP_Decimal, VK_DECIMAL, VK_DELETE },
    };

    // Scan codes of the US keyboard (set 1), indexed by virtual key; the top bit marks extended keys.
    constexpr std::uint32_t EXTENDED = 0x100;

    // Runs at compile time. Entries not set here stay 0, which virtual_key_scan_code hands on as
    // unknown.
    constexpr std::array<std::uint16_t, 256> make_scan_codes()
    {
        std::array<std::uint16_t, 256> codes {};
        const char* rows[] = { "QWERTYUIOP", "ASDFGHJKL", "ZXCVBNM" };
        std::uint16_t starts[] = { 0x10, 0x1E, 0x2C };
        for (int row = 0; row < 3; ++row) {
            // Neighbouring letters of a row have consecutive scan codes, and a letter's character
            // is its virtual key: Q is 0x10, W is 0x11, and P, at index 9, is 0x19.
            for (int i = 0; rows[row][i]; ++i)
                codes[std::size_t(rows[row][i])] = std::uint16_t(starts[row] + i);
        }
        // The digit row starts with 1 at 0x02 and reaches 9 at 0x0A. The 0 key lies after the 9,
        // so it gets 0x0B on its own line.
        for (int digit = 1; digit <= 9; ++digit)
            codes[std::size_t('0' + digit)] = std::uint16_t(0x01 + digit);
        codes['0'] = 0x0B;
        codes[VK_ESCAPE] = 0x01;
        codes[VK_OEM_MINUS] = 0x0C;
        codes[VK_OEM_PLUS] = 0x0D;
        codes[VK_BACK] = 0x0E;
        codes[VK_TAB] = 0x0F;
        codes[VK_OEM_4] = 0x1A;
        codes[VK_OEM_6] = 0x1B;
        codes[VK_RETURN] = 0x1C;
        codes[VK_CONTROL] = 0x1D;
        codes[VK_LCONTROL] = 0x1D;
        codes[VK_RCONTROL] = 0x1D | EXTENDED;
        codes[VK_OEM_1] = 0x27;
        codes[VK_OEM_7] = 0x28;
        codes[VK_OEM_3] = 0x29;
        codes[VK_SHIFT] = 0x2A;
        codes[VK_LSHIFT] = 0x2A;
        codes[VK_OEM_5] = 0x2B;
        codes[VK_OEM_COMMA] = 0x33;
        codes[VK_OEM_PERIOD] = 0x34;
        codes[VK_OEM_2] = 0x35;
        codes[VK_RSHIFT] = 0x36;
        codes[VK_MULTIPLY] = 0x37;
        codes[VK_MENU] = 0x38;
        codes[VK_LMENU] = 0x38;
        codes[VK_RMENU] = 0x38 | EXTENDED;
        codes[VK_SPACE] = 0x39;
        codes[VK_CAPITAL] = 0x3A;
        // F1 to F10 run from 0x3B to 0x44; F11 and F12 do not continue the run and are set singly.
        for (int f = 0; f < 10; ++f)
            codes[VK_F1 + f] = std::uint16_t(0x3B + f);
        codes[VK_F11] = 0x57;
        codes[VK_F12] = 0x58;
        // NumLock and Pause share the low byte 0x45, so only the extended bit tells them apart.
        codes[VK_NUMLOCK] = 0x45 | EXTENDED;
        codes[VK_PAUSE] = 0x45;
        codes[VK_SCROLL] = 0x46;
        // The keypad's keys share their low byte with the navigation block: the 7 and Home are
        // both 0x47, and Home adds the extended bit.
        codes[VK_NUMPAD7] = 0x47;
        codes[VK_NUMPAD8] = 0x48;
        codes[VK_NUMPAD9] = 0x49;
        codes[VK_SUBTRACT] = 0x4A;
        codes[VK_NUMPAD4] = 0x4B;
        codes[VK_NUMPAD5] = 0x4C;
        codes[VK_CLEAR] = 0x4C;
        codes[VK_NUMPAD6] = 0x4D;
        codes[VK_ADD] = 0x4E;
        codes[VK_NUMPAD1] = 0x4F;
        codes[VK_NUMPAD2] = 0x50;
        codes[VK_NUMPAD3] = 0x51;
        codes[VK_NUMPAD0] = 0x52;
        codes[VK_DECIMAL] = 0x53;
        codes[VK_HOME] = 0x47 | EXTENDED;
        codes[VK_UP] = 0x48 | EXTENDED;
        codes[VK_PRIOR] = 0x49 | EXTENDED;
        codes[VK_LEFT] = 0x4B | EXTENDED;
        codes[VK_RIGHT] = 0x4D | EXTENDED;
        codes[VK_END] = 0x4F | EXTENDED;
        codes[VK_DOWN] = 0x50 | EXTENDED;
        codes[VK_NEXT] = 0x51 | EXTENDED;
        codes[VK_INSERT] = 0x52 | EXTENDED;
        codes[VK_DELETE] = 0x53 | EXTENDED;
        codes[VK_DIVIDE] = 0x35 | EXTENDED;
        codes[VK_SNAPSHOT] = 0x37 | EXTENDED;
        codes[VK_LWIN] = 0x5B | EXTENDED;
        codes[VK_RWIN] = 0x5C | EXTENDED;
        codes[VK_APPS] = 0x5D | EXTENDED;
        // The media and browser keys, all extended.
        struct {
            std::uint32_t virtual_key;
            std::uint16_t code;
        } const media[] = {
            { VK_BROWSER_BACK, 0x6A },
            { VK_BROWSER_FORWARD, 0x69 },
            { VK_BROWSER_REFRESH, 0x67 },
            { VK_BROWSER_STOP, 0x68 },
            { VK_BROWSER_SEARCH, 0x65 },
            { VK_BROWSER_FAVORITES, 0x66 },
            { VK_BROWSER_HOME, 0x32 },
            { VK_VOLUME_MUTE, 0x20 },
            { VK_VOLUME_DOWN, 0x2E },
            { VK_VOLUME_UP, 0x30 },
            { VK_MEDIA_NEXT_TRACK, 0x19 },
            { VK_MEDIA_PREV_TRACK, 0x10 },
            { VK_MEDIA_STOP, 0x24 },
            { VK_MEDIA_PLAY_PAUSE, 0x22 },
            { VK_LAUNCH_MAIL, 0x6C },
            { VK_LAUNCH_MEDIA_SELECT, 0x6D },
            { VK_LAUNCH_APP1, 0x6B },
            { VK_LAUNCH_APP2, 0x21 },
        };
        // The codes above are listed without the extended bit, which is added here for the whole
        // list; VK_VOLUME_UP becomes 0x130.
        for (const auto& key : media)
            codes[key.virtual_key] = std::uint16_t(key.code | EXTENDED);
        return codes;
    }

    constexpr auto SCAN_CODES = make_scan_codes();

    // Unshifted and shifted characters of the US layout's punctuation keys.
    struct PunctuationKey {
        std::uint32_t virtual_key;
        char plain;
        char shifted;
    };

    constexpr PunctuationKey PUNCTUATION_KEYS[] = {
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

    // Indexed by the digit's value, not by its place on the keyboard, so the 0 key's character
    // comes first: index 2 is the @ of Shift+2.
    constexpr char SHIFTED_DIGITS[] = ")!@#$%^&*(";

} // namespace

// Looks at the keypad first, then at the letter, digit and function key ranges, and last at the
// symbol table. The modifier state matters to the keypad only.
std::uint32_t keysym_to_virtual_key(
    unsigned long keysym, unsigned long keypad_symbol, const KeyModifiers& state, bool& extended)
{
    extended = false;
    for (const KeypadKey& key : KEYPAD_KEYS) {
        // This search must come before the others, because it goes by keypad_symbol and not by
        // keysym. The function returns with extended still false, which tells the keypad's Home
        // from the navigation block's. A keypad_symbol of 0 equals no entry.
        if (key.keysym == keypad_symbol)
            return state.num_lock && !state.shift ? key.numeric_key : key.navigation_key;
    }
    // Small and capital symbols give the same virtual key, since Shift and Caps Lock are not part
    // of it: XK_q and XK_Q both give 'Q'.
    if (keysym >= XK_a && keysym <= XK_z)
        return std::uint32_t('A' + (keysym - XK_a));
    if (keysym >= XK_A && keysym <= XK_Z)
        return std::uint32_t('A' + (keysym - XK_A));
    if (keysym >= XK_0 && keysym <= XK_9)
        return std::uint32_t('0' + (keysym - XK_0));
    if (keysym >= XK_F1 && keysym <= XK_F12)
        return std::uint32_t(VK_F1 + (keysym - XK_F1));
    for (const SymbolKey& key : SYMBOL_KEYS) {
        if (key.keysym == keysym) {
            extended = key.extended;
            return key.virtual_key;
        }
    }
    return 0;
}

// Synthetic input needs one symbol for a key, so the plain form is chosen: 'A' gives XK_a, and a
// capital comes from Shift being sent as a key of its own.
unsigned long virtual_key_to_keysym(std::uint32_t virtual_key)
{
    if (virtual_key >= 'A' && virtual_key <= 'Z')
        return XK_a + (virtual_key - 'A');
    if (virtual_key >= '0' && virtual_key <= '9')
        return XK_0 + (virtual_key - '0');
    if (virtual_key >= VK_F1 && virtual_key <= VK_F12)
        return XK_F1 + (virtual_key - VK_F1);
    // Only the numeric keys are compared. VK_NUMPAD7 gives XK_KP_7, while VK_HOME passes on to the
    // symbol table and gives XK_Home.
    for (const KeypadKey& key : KEYPAD_KEYS) {
        if (key.numeric_key == virtual_key)
            return key.keysym;
    }
    // The side-specific modifiers are not in SYMBOL_KEYS, which knows only the shared keys, so
    // they are answered here. VK_CLEAR has no entry there either.
    switch (virtual_key) {
    case VK_LSHIFT:
        return XK_Shift_L;
    case VK_RSHIFT:
        return XK_Shift_R;
    case VK_LCONTROL:
        return XK_Control_L;
    case VK_RCONTROL:
        return XK_Control_R;
    case VK_LMENU:
        return XK_Alt_L;
    case VK_RMENU:
        return XK_Alt_R;
    case VK_CLEAR:
        return XK_KP_Begin;
    default:
        break;
    }
    for (const SymbolKey& key : SYMBOL_KEYS) {
        if (key.virtual_key == virtual_key)
            return key.keysym;
    }
    return 0;
}

// Splits the table's value: VK_RCONTROL is stored as 0x11D and gives code 0x1D with extended set.
// A virtual key past the end of the table gives 0 and not extended.
std::uint32_t virtual_key_scan_code(std::uint32_t virtual_key, bool& extended)
{
    std::uint32_t code = virtual_key < SCAN_CODES.size() ? SCAN_CODES[virtual_key] : 0;
    extended = (code & EXTENDED) != 0;
    return code & 0xFF;
}

char32_t virtual_key_character_us(std::uint32_t virtual_key, const KeyModifiers& state)
{
    if (virtual_key >= 'A' && virtual_key <= 'Z') {
        // Ctrl together with Alt is AltGr and is no control chord. With Ctrl alone the letter's
        // place in the alphabet is the code: 'C' - 'A' + 1 = 3.
        if (state.ctrl && !state.alt)
            return char32_t(virtual_key - 'A' + 1);
        // Shift and Caps Lock cancel each other, so with both the letter is small.
        bool upper = state.shift != state.caps_lock;
        return char32_t(upper ? virtual_key : virtual_key - 'A' + 'a');
    }
    if (state.ctrl && !state.alt) {
        // Control codes of the keys that have one; every other Ctrl key types nothing.
        switch (virtual_key) {
        case VK_OEM_4:
            return 0x1B;
        case VK_OEM_5:
            return 0x1C;
        case VK_OEM_6:
            return 0x1D;
        case VK_RETURN:
            return 0x0A;
        case VK_BACK:
            return 0x7F;
        case VK_SPACE:
            return U' ';
        default:
            return 0;
        }
    }
    // Caps Lock has no part here: it changes letters only. Shift picks the sign above the digit.
    if (virtual_key >= '0' && virtual_key <= '9')
        return char32_t(state.shift ? SHIFTED_DIGITS[virtual_key - '0'] : char(virtual_key));
    // The NumLock state is not tested: keysym_to_virtual_key has already chosen between the digit
    // and the navigation key, so these virtual keys stand for digits.
    if (virtual_key >= VK_NUMPAD0 && virtual_key <= VK_NUMPAD9)
        return char32_t('0' + (virtual_key - VK_NUMPAD0));
    for (const PunctuationKey& key : PUNCTUATION_KEYS) {
        if (key.virtual_key == virtual_key)
            return char32_t(state.shift ? key.shifted : key.plain);
    }
    // Reached without Ctrl, or with Ctrl and Alt together. The control characters here differ from
    // those of Ctrl alone above: Enter gives 0x0D and not 0x0A, Backspace 0x08 and not 0x7F.
    switch (virtual_key) {
    case VK_SPACE:
        return U' ';
    case VK_BACK:
        return 0x08;
    case VK_TAB:
        return 0x09;
    case VK_RETURN:
        return 0x0D;
    case VK_ESCAPE:
        return 0x1B;
    case VK_MULTIPLY:
        return U'*';
    case VK_ADD:
        return U'+';
    case VK_SUBTRACT:
        return U'-';
    case VK_DIVIDE:
        return U'/';
    case VK_DECIMAL:
        return U'.';
    default:
        return 0;
    }
}

} // namespace os
