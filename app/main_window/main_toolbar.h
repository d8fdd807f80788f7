#pragma once
// The main window's toolbar: its items in their order (groups, captions, short captions under the
// images, hotkey texts, balloon texts, pictures, which are shown until the user changes that) and the
// states the command conditions give them.

#include "app/commands/command_states.h"

#include <cstdint>
#include <vector>

class Toolbar;

namespace main_toolbar {
inline constexpr int32_t MUTE = 1132;
inline constexpr int32_t REMOTE = 1140;
inline constexpr int32_t HELP = 11377;
// The per-user settings' prefix of the toolbar's layout.
inline constexpr const char* SETTINGS_PREFIX = "Toolbar2";
} // namespace main_toolbar

struct MainToolbarEntry {
    const char* group = nullptr; // the caption that starts a group ("Playlist: "), else null
    int32_t id = 0; // 0: the volume slider
    const char* caption = "";
    const char* short_caption = nullptr; // the label under the picture; null: the caption
    const char* hotkey = "";
    bool shown = false;
    const char* balloon = "";
    int32_t image = 0;
    bool separator_before = false; // a gap without a caption before the item
};

// The items in their order.
const std::vector<MainToolbarEntry>& main_toolbar_entries();

// Registers the items on an empty toolbar: pictures, group captions, the Mute button without a label, the
// Volume slider (0 to 65535) and the Remote toggle. Answers the number of items added.
int32_t main_toolbar_fill(Toolbar& toolbar);

// Enables and disables the items by the conditions; the Remote toggle shows whether the remote control
// is on.
void main_toolbar_states_apply(Toolbar& toolbar, const CommandConditions& conditions, bool remote_on);
