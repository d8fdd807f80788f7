#pragma once
// The message table: which handler turns a raw window message into operations of `WindowBase`. It is
// filled at start-up, extended by the string messages and by windows' own peer messages, and never
// shrinks. The window procedure consults it before anything else.

#include "framework/os/types.h"

#include <cstdint>

class WindowBase;

using MessageHandler = os::LResult (*)(WindowBase& window, os::WParam wparam, os::LParam lparam);

// Framework modifier and mouse-button flags of the key and mouse operations.
enum InputFlag : uint32_t {
    INPUT_SHIFT = 0x1,
    INPUT_CTRL = 0x2,
    INPUT_ALT = 0x4,
    INPUT_LEFT_BUTTON = 0x8,
    INPUT_RIGHT_BUTTON = 0x10,
    INPUT_CLICK = 0x40,
    INPUT_DOUBLE_CLICK = 0x80,
    INPUT_MIDDLE_BUTTON = 0x100,
};

// Fills the table with the system messages and the framework's registered ones (50 buckets). Start-up
// calls it; later calls add nothing new.
void message_table_fill();
// Adds the wheel messages, and "MSWHEEL_ROLLMSG" when its number is neither 0 nor WM_MOUSEWHEEL.
void message_table_wheel_add();
// The handler of a message; null when none.
MessageHandler message_handler_find(uint32_t message);
// Maps a message to a handler; nothing for message 0. An existing entry is replaced.
void message_handler_add(uint32_t message, MessageHandler handler);

// The current Shift, Ctrl, Alt and primary and secondary mouse-button flags.
uint32_t key_modifiers_get();
// The flags of a mouse message's key state (Alt from the keyboard).
uint32_t mouse_keys_to_flags(os::WParam wparam);

// Whether the session is ending: set by the end-session messages.
bool session_ending_get();
// The session-ending flag, or the system shutting down.
bool session_is_ending();
// The framework shutting down or the session ending.
bool framework_stopping_get();

// Keyboard input blocked (while the framework replays or blocks keys); the handlers then drop input.
bool keyboard_input_blocked_get();
void keyboard_input_blocked_set(bool blocked);
