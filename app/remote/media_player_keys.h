#pragma once

#include "framework/os/types.h"

#include <cstdint>
#include <functional>
#include <string>
#include <vector>

// Typing keys into the media player's window, and the list of windows the user picks the player from.
// Keys go through the X server's synthetic input after the window was made the active one (through the
// window manager when there is one, else by giving it the input focus directly), and only while that
// window holds the focus. UTF-8 texts.

// Lets the caller's window messages run while the player's window comes to the front; called with the
// milliseconds to let pass. Null: the thread sleeps.
using MessagePump = std::function<void(uint32_t milliseconds)>;

enum class KeystrokeResult { Sent, NoKeys, WindowNotFound, SendFailed };

// The player's window: by class, the class equals the text ignoring case; by caption, the caption
// contains the text ignoring case. An exact match of the whole class or caption is tried first, then
// the top-level windows in the system's order. Null when none matches.
os::WindowHandle media_player_window_find(const std::string& text, bool by_class);

// Parses the key text and types it into the window named by text. On failure message is the user's text
// ("No keystrokes are defined for that function.", "Window class \"mpv\" not found.").
KeystrokeResult media_player_keystrokes_send(const std::string& text, bool by_class, const std::string& keys,
    std::string& message, const MessagePump& pump = nullptr);

// ---- The window chooser ----

inline constexpr uint32_t WINDOW_CHOOSER_CHILDREN = 0x1; // child windows too
inline constexpr uint32_t WINDOW_CHOOSER_WITH_CAPTION = 0x2; // only windows that have a caption
inline constexpr uint32_t WINDOW_CHOOSER_BY_CAPTION = 0x4; // sorted by caption
inline constexpr uint32_t WINDOW_CHOOSER_BY_CLASS = 0x8; // sorted by class
// The flags of the two "List" buttons.
inline constexpr uint32_t WINDOW_CHOOSER_CAPTIONS
    = WINDOW_CHOOSER_CHILDREN | WINDOW_CHOOSER_WITH_CAPTION | WINDOW_CHOOSER_BY_CAPTION;
inline constexpr uint32_t WINDOW_CHOOSER_CLASSES = WINDOW_CHOOSER_CHILDREN | WINDOW_CHOOSER_BY_CLASS;

// The chooser's handle list: emptied before each enumeration, filled by window_handles_collect.
std::vector<os::WindowHandle>& window_handles_list();
// Appends the window to the handle list and, with bit 0 of flags, collects its child windows the same way.
// Always true, so an enumeration goes on.
bool window_handles_collect(os::WindowHandle window, uint32_t flags);

struct WindowChooserRow {
    std::string class_name;
    std::string caption;
    std::string application; // the file name of the program that owns the window
    os::WindowHandle window {};
};
// Every window of the display (this program's and others'), once per distinct class and caption.
std::vector<WindowChooserRow> window_chooser_rows_get(uint32_t flags);
