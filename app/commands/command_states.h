#pragma once

#include <cstdint>
#include <string>
#include <vector>

// Which commands the main window enables, from what the data holds: a project is open, its Song Table
// has rows, the playlist box holds text, a stored playlist exists.
struct CommandConditions {
    bool open = false;
    bool songs = false; // open and the Song Table has rows
    bool playlist = false; // open and the playlist box holds text
    bool stored = false; // open and a stored playlist exists
    bool quick_search = false; // the quick-search field holds text
};

// The toolbar's commands: false for those the conditions disable; every other id is enabled.
bool toolbar_command_enabled(int32_t id, const CommandConditions& conditions);
// The toolbar's ids that the conditions govern, in one list.
const std::vector<int32_t>& toolbar_conditional_ids();

// A menu option's state by the title of the menu that opens ("&Playlist" ...); ids the menu does not
// govern are enabled.
bool menu_command_enabled(const std::string& menu_title, int32_t id, const CommandConditions& conditions);
