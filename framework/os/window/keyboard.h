#pragma once
// Keyboard translation tables: X key symbols to virtual-key codes and back, the scan codes that key
// messages carry in their lParam, and the characters of the US layout that the headless backend types.

#include <cstdint>

namespace os {

// Modifier and lock state for turning a key into a character.
struct KeyModifiers {
    bool shift = false;
    bool ctrl = false;
    bool alt = false;
    bool caps_lock = false;
    bool num_lock = false;
};

// The virtual key of an X key symbol; 0 when the symbol has none. `keypad_symbol` is the symbol the
// key gives with NumLock on (XK_KP_7 for the keypad's 7), or 0 for keys outside the keypad: keypad
// keys answer VK_NUMPAD0-9 and VK_DECIMAL while NumLock is on and Shift is up, else their navigation key.
// `extended` tells whether the key is one of the extended keys (arrows and the navigation block
// outside the keypad, right Ctrl and Alt, keypad Enter and /).
std::uint32_t keysym_to_virtual_key(
    unsigned long keysym, unsigned long keypad_symbol, const KeyModifiers& state, bool& extended);

// The X key symbol that types a virtual key (for synthetic input); 0 when there is none.
unsigned long virtual_key_to_keysym(std::uint32_t virtual_key);

// The scan code of a virtual key on a US keyboard and whether it is an extended key; 0 when unknown.
std::uint32_t virtual_key_scan_code(std::uint32_t virtual_key, bool& extended);

// The character a virtual key produces on the US layout with the given modifiers, as WM_CHAR would
// carry it: letters follow Shift and Caps Lock, Ctrl with a letter gives its control code (Ctrl+A is 1),
// keypad digits need NumLock. 0 when the key produces no character.
char32_t virtual_key_character_us(std::uint32_t virtual_key, const KeyModifiers& state);

// The same for the keyboard layout in use (the X keymap and its active group under X11, the US layout
// headless), as ToUnicode answers it: AltGr is Ctrl with Alt. 0 for a dead key, a key without a
// character, or when the window system is not running.
char32_t virtual_key_character(std::uint32_t virtual_key, const KeyModifiers& state);

// The key that types a character on the layout in use, as VkKeyScan answers it: the virtual key in the
// low byte and the modifiers in the high byte (1 Shift, 2 Ctrl, 4 Alt; AltGr is 6); -1 when no key of
// the layout types it.
std::int16_t character_virtual_key(char32_t character);

} // namespace os
