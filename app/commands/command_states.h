#pragma once

#include <cstdint>

// Which commands the main window enables, from what the data holds: a project is open, its Song Table
// has rows, the playlist box holds text, a stored playlist exists.
struct CommandConditions {
    bool open = false;
    bool songs = false; // open and the Song Table has rows
    bool playlist = false; // open and the playlist box holds text
    bool stored = false; // open and a stored playlist exists
    bool quick_search = false; // the quick-search field holds text
};

// When a command is enabled; each command names one for the toolbar and one for its menu.
enum class CommandRule : uint8_t {
    ALWAYS,
    OPEN,
    SONGS,
    PLAYLIST,
    STORED,
    SONGS_AND_QUICK_SEARCH, // songs, and the quick-search field holds text
};

bool command_rule_holds(CommandRule rule, const CommandConditions& conditions);
