#pragma once
// The main window's toolbar: its items in their order (groups, short captions under the images, balloon
// texts, which are shown until the user changes that) and the states the command conditions give them.
// An item's caption, key text, picture and rule are its command's (main_commands.h).

#include "app/commands/command_ids.h"
#include "app/commands/command_states.h"

#include <cstdint>
#include <vector>

class Toolbar;

namespace main_toolbar {
inline constexpr int32_t MUTE = 1132; // the remote control's Mute
inline constexpr int32_t REMOTE = main_command::REMOTE_TOGGLE;
inline constexpr int32_t HELP = main_command::HELP;
// The per-user settings' prefix of the toolbar's layout.
inline constexpr const char* SETTINGS_PREFIX = "Toolbar2";
} // namespace main_toolbar

struct MainToolbarEntry {
    const char* group = nullptr; // the caption that starts a group ("Playlist: "), else null
    int32_t id = 0; // the command; 0: the volume slider
    const char* short_caption = nullptr; // the label under the picture; null: the caption
    bool shown = false;
    const char* balloon = "";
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
