#pragma once
// The framework's registered messages: its protocol between its own windows and the windows of other
// running programs built on it. Settings and skin changes are broadcast to every framework window, a
// running copy can be sent a text (the string messages), and windows of one kind learn that another
// copy opened one (peer messages).
//
// A string message carries a global atom. A text of up to 253 characters travels in the atom's name
// ("!" and the text); a longer one is written to a new file in the user's private runtime folder, which
// only the user can create files in, and the atom names that file (":" and the path). The receiver reads
// and deletes the file only when it lies directly in that folder, carries the string-message prefix and
// belongs to the user; any other path is ignored and left alone.

#include "framework/core/string.h"
#include "framework/os/types.h"
#include "framework/persistence/framework_folders.h"

#include <cstdint>

class WindowBase;

inline constexpr const char* STRING_MESSAGE_NAME = "Corvane String Message";
inline constexpr const char* STRING_MESSAGE_WIDE_NAME = "Corvane String Message W";
inline constexpr const char* KEY_UP_MESSAGE_NAME = "Corvane KeyUp";
inline constexpr const char* KEY_DOWN_MESSAGE_NAME = "Corvane KeyDown";

// The longest text that travels inside the atom (bytes, or UTF-16 units for the wide message).
inline constexpr int32_t STRING_MESSAGE_INLINE_MAX = 253;
// The name prefix of the files that carry longer texts.
inline constexpr const char* STRING_MESSAGE_FILE_PREFIX = "corvane-string-";

// Broadcast codes of the broadcast message.
enum BroadcastCode : uint32_t {
    BROADCAST_SKIN_REPLACED = 0x46053172,
    BROADCAST_INTERFACE_REFRESH = 0x46053173,
    BROADCAST_SETTING_CHANGED = 0x46053174,
    BROADCAST_SETTING_APPLY = 0x46053175,
};

// Registers "Corvane KeyUp" and "Corvane KeyDown", once.
void key_messages_register();
// The registered numbers of the key messages; 0 when registration failed or before it ran. The three
// messages start-up needs (End-Idle, Tray, Broadcast) are the framework folders' (framework_folders.h).
uint32_t key_up_message_get();
uint32_t key_down_message_get();

// Registers both string messages once and adds their receivers to the message table.
void string_messages_register();
uint32_t string_message_get();
uint32_t string_message_wide_get();

// The atom that carries a text; 0 for an empty text or when neither the atom nor the file could be made.
uint16_t string_message_atom_make(const String& text);
uint16_t string_message_atom_make_wide(const String& text_wide);
// Posts a text to a window of this or another process; nothing for a null handle. False when the
// message could not be posted (nothing is left behind then).
bool string_message_send(os::WindowHandle window, os::WParam wparam, const String& text);
bool string_message_send_wide(os::WindowHandle window, os::WParam wparam, const String& text_wide);
// The message-table receivers.
os::LResult string_message_receive(WindowBase& window, os::WParam wparam, os::LParam atom);
os::LResult string_message_receive_wide(WindowBase& window, os::WParam wparam, os::LParam atom);

// Posts the broadcast message to every top-level window of every framework program.
bool broadcast_post(os::WParam code, os::LParam argument);
// What this process does with a broadcast before the receiving window refreshes: the skin layer
// reloads the current colours on BROADCAST_SKIN_REPLACED. Installed at start-up; null does nothing.
using BroadcastReceiver = bool (*)(uint32_t code, int64_t argument);
void broadcast_receiver_set(BroadcastReceiver receiver);
void broadcast_receive(os::WParam code, os::LParam argument);

// Posts "Corvane End-Idle Message" to the GUI thread: whoever hands a window work that its idle
// operation must do posts this, so a loop that stopped calling idle calls it again.
void idle_resume_post();
