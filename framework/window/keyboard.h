#pragma once
// Keys as the framework sees them. A key press becomes one framework key code plus modifier flags:
// a printable key is its character, Tab 9, Backspace 8, Enter 13, Escape 27 and Space 32 are their
// control characters, and every other key is 0x10000000 plus a number (KEY_*). The modifiers are the
// low three bits of the input flags (INPUT_SHIFT, INPUT_CTRL, INPUT_ALT); mouse flags may ride along.
//
// The key tables are process-wide and filled once by `key_tables_fill` (start-up); the translation
// reads them on the GUI thread. Key texts ("Ctrl+Shift+F5") parse into `KeyStroke` lists, and a list
// can be typed into one named window of any program (synthetic input, X11 only).
//
// Keys the desktop takes for itself never reach the program: Super+Down and Print Screen are commonly
// grabbed by the window manager or the screenshot tool, and then neither the hook's un-maximise step
// nor the window capture on Print Screen runs.

#include "framework/core/string.h"
#include "framework/os/types.h"
#include "framework/os/window/window_system.h"

#include <cstdint>
#include <vector>

// Framework codes of keys that are not characters.
enum FrameworkKey : int32_t {
    KEY_PAUSE = 0x10000000,
    KEY_INSERT = 0x10000001,
    KEY_DELETE = 0x10000002,
    KEY_HOME = 0x10000003,
    KEY_END = 0x10000004,
    KEY_PAGE_UP = 0x10000005,
    KEY_PAGE_DOWN = 0x10000006,
    KEY_UP = 0x10000007,
    KEY_DOWN = 0x10000008,
    KEY_LEFT = 0x10000009,
    KEY_RIGHT = 0x1000000A,
    KEY_F1 = 0x1000000B, // F1-F12 follow one after another
    KEY_F12 = 0x10000016,
    KEY_PAD_0 = 0x10000017, // keypad 0-9 with Ctrl or Alt follow one after another
    KEY_PAD_CLEAR = 0x1000001C, // keypad 5 without NumLock
    KEY_PAD_9 = 0x10000020,
    KEY_PAD_ADD = 0x10000021,
    KEY_PAD_SUBTRACT = 0x10000022,
    KEY_PAD_MULTIPLY = 0x10000023,
    KEY_PAD_DIVIDE = 0x10000024,
    KEY_PAD_DECIMAL = 0x10000025,
    KEY_APPS = 0x10000026,
    KEY_PRINT_SCREEN = 0x10000027,
    KEY_BROWSER_BACK = 0x10000028,
    KEY_BROWSER_FORWARD = 0x10000029,
    KEY_VOLUME_DOWN = 0x1000002A,
    KEY_VOLUME_UP = 0x1000002B,
    KEY_VOLUME_MUTE = 0x1000002C,
    KEY_SCROLL_LOCK = 0x1000002D,
    KEY_TAB = 9,
    KEY_BACKSPACE = 8,
    KEY_ENTER = 0x0D,
    KEY_ESCAPE = 0x1B,
    KEY_SPACE = 0x20,
};

inline constexpr int32_t key_function(int32_t n)
{
    return KEY_F1 + n - 1;
} // F1 is 1
inline constexpr uint32_t KEY_MODIFIER_MASK = 0x7;

// One key of a key list: the framework code and the modifier flags.
struct KeyStroke {
    int32_t code = 0;
    uint32_t modifiers = 0;
    bool operator==(const KeyStroke&) const = default;
};

// ---- Tables ----

// Fills the character and keypad tables; later calls do nothing.
void key_tables_fill();

// The key's framework code and modifiers with the key state of the message last retrieved (Ctrl, Alt,
// Shift, NumLock); false when the key is unknown or will arrive as WM_CHAR instead. With
// skip_characters, keys that produce a character without Ctrl or Alt are left to WM_CHAR.
bool key_translate(uint32_t virtual_key, KeyStroke& out, bool skip_characters);
// The same with the modifiers (INPUT_SHIFT, INPUT_CTRL, INPUT_ALT) and NumLock given.
bool key_translate_state(
    uint32_t virtual_key, uint32_t modifiers, bool num_lock, KeyStroke& out, bool skip_characters);

// ---- Key texts ----

// Parses a comma-separated list of keys with "Shift+", "Ctrl+" and "Alt+" prefixes in any order and
// case ("Ctrl+Alt+Del, Shift+F5, x") and appends them; gives the number appended. A key that is no
// known name is the text's first character; a text of prefixes alone adds nothing and ends the list.
int32_t key_list_parse(std::vector<KeyStroke>& list, const String& text);
// The modifier names of flags: "Shift", "Ctrl", "Ctrl+Shift", "Alt", "Alt+Shift", "Ctrl+Alt",
// "Ctrl+Alt+Shift", or empty.
String modifier_names_get(uint32_t flags);
// The text of one key as key lists write it ("Ctrl+Shift+F5", "Alt+x"); empty for a code without a
// name or character.
String key_stroke_name_get(const KeyStroke& key);
// The keystroke text of a list, as macros store it: keys separated by ",", each with the prefixes
// "Shift+", "Ctrl+" and "Alt+" in that order and its name, or the character itself for codes 33-255.
// "Shift+" is written only with Ctrl or Alt or for a key that is no such character; a key with neither a
// name nor such a character is left out.
String key_list_text_get(const std::vector<KeyStroke>& list);
// True when Shift, Ctrl or Alt is set.
bool key_modifiers_any(uint32_t flags);

// ---- Typing keys into a window ----

// Types a key into the named window (of this or another program) with its modifiers pressed around
// it; the window is brought to the front and must hold the focus. False for an unknown key or when the
// window refuses. Thread-safe.
bool key_stroke_type(os::WindowHandle target, const KeyStroke& key);
// Types every key of the list in order; false at the first that fails.
bool key_list_type(os::WindowHandle target, const std::vector<KeyStroke>& list);
// The virtual keys (down and up, modifiers around the key) that type a key; empty for an unknown key.
std::vector<os::KeyInput> key_stroke_inputs_get(const KeyStroke& key);

// ---- Hotkeys and keyboard state ----

// A key that runs a command, for one window or for every window.
struct Hotkey {
    int32_t code = 0;
    uint32_t modifiers = 0;
    int32_t command = 0;
};
// The command of the first hotkey matching code and modifiers exactly; 0 when none.
int32_t hotkey_list_find(const std::vector<Hotkey>& list, int32_t code, uint32_t modifiers);

// Appends a hotkey for every window; the first entry matching code and modifiers wins.
void hotkey_global_add(int32_t code, uint32_t modifiers, int32_t command);
// The command of a process-wide hotkey; 0 when none.
int32_t hotkey_global_find(int32_t code, uint32_t modifiers);
// The start-up hotkeys: F11 and F12 for the control font size, Ctrl+F11 and Ctrl+F12 for the next and
// previous stock skin. Added once.
void hotkeys_default_add();

// While keyboard input is blocked every key, character and mouse-button message is dropped. False when
// it was blocked already.
bool keyboard_block();
void keyboard_unblock();
// Set when Alt is held with a keypad digit or keypad +: Alt with a character then opens no menu-bar
// mnemonic. Cleared by an Alt key release or a system key message.
bool alt_keypad_get();
void alt_keypad_set(bool on);

// The thread keyboard hook (see `FrameworkGuiHooks::keyboard_hook`): Super+Down un-maximises or
// minimises the focus window; F1-F12 and Delete that land in a foreign child window of a framework
// window that asks for them go to that window as the framework's own key messages.
bool keyboard_hook_proc(const os::Message& message);

// ---- Popups the key chain consults ----

class WindowBase;

// Installed by the popup menu and balloon help: the deepest open submenu window of an open popup
// menu (null when none is open), closing the open popup menu (false when none is open), and hiding a
// visible balloon-help popup before a key is handled (true when the key went to the popup itself).
struct KeyPopupHooks {
    WindowBase* (*popup_menu_target)() = nullptr;
    bool (*popup_menu_close)() = nullptr;
    bool (*balloon_help_hide)(os::WindowHandle key_window) = nullptr;
};
void key_popup_hooks_set(const KeyPopupHooks& hooks);
const KeyPopupHooks& key_popup_hooks_get();
