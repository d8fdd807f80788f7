#include "app/main_window/main_toolbar.h"

#include "app/main_window/command_images.h"
#include "framework/controls/scrollbar.h"
#include "framework/dialogs/bars/toolbar.h"

#include <string>

namespace {

using E = MainToolbarEntry;
namespace img = app_image;

} // namespace

const std::vector<MainToolbarEntry>& main_toolbar_entries()
{
    static const std::vector<MainToolbarEntry> entries = {
        { nullptr, 11373, "Create Project", "New\nProject", "", true, "Create a new project.", img::NEW },
        { nullptr, 11374, "Open Project", "Open\nProject", "Ctrl+Shift+O", true,
            "Open an existing project file of your choosing.", img::OPEN },
        { nullptr, 11375, "Save Project", "Save\nProject", "Ctrl+Shift+S", true,
            "Save the project to its file.", img::SAVE },
        { nullptr, 11158, "Save Project As", "Save\nAs", "", false,
            "Save the project to a different file of your choosing.", img::SAVE_AS },
        { nullptr, 11376, "Close Project", "Close\nProject", "", false, "Close the project.", img::CLOSE },
        { nullptr, 1024, "Import Songs From iTunes", "Import\niTunes", "", false,
            "Import the Song Table from iTunes.", 1109 },
        { nullptr, 1023, "Import Songs From Project", "Import From\nProject", "", false,
            "Import the Song Table from another project.", 1062 },
        { "Playlist: ", 1007, "Generate", nullptr, "F9", true, "Generate a new playlist.", 1007 },
        { nullptr, 1005, "Play", nullptr, "F5", true, "Play the current playlist.", 1009 },
        { nullptr, 1075, "Generate/Play/Save", "Generate,\nPlay, Save", "Shift+F9", true,
            "Generate a new playlist, play it, then save the project.", 1053 },
        { nullptr, 1131, "Generate From Artist", "Generate\nArtitst", "", false,
            "Generate a playlist containing songs from a single artist of your choosing.", 1088 },
        { nullptr, 1168, "Generate From Decade", "Generate\nDecade", "", false,
            "Generate a playlist containing songs from a specific decade.", 1115 },
        { nullptr, 1172, "Generate From Year", "Generate\nYear", "", false,
            "Generate a playlist containing songs from a specific year.", 1115 },
        { nullptr, 1069, "Shuffle Playlist", "Shuffle", "", false,
            "Rearrange the current playlist to a random order.", 1058 },
        { nullptr, 1106, "Clear Playlist", "Clear\nPlaylist", "Shift+F8", false,
            "Delete the contents of the playlist.", 1059 },
        { nullptr, 1073, "Load Playlist", "Load\nPlaylist", "", false,
            "Load a playlist that was previously stored.", 1011 },
        { nullptr, 1071, "Store Playlist", "Store\nPlaylist", "", false,
            "Store the current playlist for later recovery.", 1013 },
        { nullptr, 1077, "Delete Stored Playlist", "Delete\nPlaylist", "", false,
            "Delete a stored playlist of your choosing.", 1014 },
        { nullptr, 1152, "Edit Stored Playlist", "Edit\nPlaylist", "", false,
            "Edit a stored playlist of your choosing.", 1111 },
        { nullptr, 1126, "Add Selections to Stored Playlist", "Add To\nStored", "", false,
            "Add selected songs in the Song Table to a stored playlist of your choosing.", 1085 },
        { "Song: ", 1043, "Append Selections To Playlist", "Append To\nPlaylist", "", false,
            "Add the selected songs to the end of the playlist.", 1064 },
        { nullptr, 1089, "Copy Selected Songs", "Copy\nSongs", "", false,
            "Copy the selected songs to a folder of your choosing.", 1052 },
        { nullptr, 1118, "Copy Song List To Clipboard", "Copy Song\nList", "", false,
            "Copy the selected songs to the clipboard.  They can then be pasted into any folder.",
            img::COPY },
        { nullptr, 1147, "Deselect all", "Deselect\nAll", "", false, "Deselect all songs in the Song Table.",
            img::DESELECT },
        { nullptr, 1053, "Delete File", "Delete\nFile", "Alt+Delete", false,
            "Delete the selected songs from the hard drive and the Song Table.", 1061 },
        { nullptr, 1135, "Edit Tags", "Edit\nTags", "F4", false, "Edit the selected song's meta tags.",
            1094 },
        { nullptr, 1111, "Open Containing Folder", "Containing\nFolder", "", false,
            "Open, in File Explorer, the folder that contains the selected song.", img::FOLDER },
        { nullptr, 1011, "Play Selections", "Play\nSelections", "", false,
            "Play the selected songs.  If no songs are selected, this plays the song on the row with input "
            "focus.",
            1063 },
        { nullptr, 1110, "Set rating for selected songs", "Set\nRating", "", false,
            "Set the rating of all selected songs.", 1065 },
        { "Search: ", 1017, "Search", nullptr, "Ctrl+F6", true, "Search for a song in the Song Table.",
            img::FIND },
        { nullptr, 1019, "Search and Replace", "Search &\nReplace", "Alt+F6", true,
            "Search and replace in the Song Table.", img::REPLACE },
        { nullptr, 1015, "Search/Next", "Search\nNext", "F6", true,
            "Continue the search for the next occurrence.", img::FIND_NEXT },
        { nullptr, 1016, "Search/Previous", "Search\nPrevious", "Shift+F6", false,
            "Continue the search for the next occurrence, but in the reverse direction.",
            img::FIND_PREVIOUS },
        { nullptr, 1057, "Continue Quick Search", "Continue\nQuick", "F10", false,
            "Continue the quick search, which is located below the Song Table.", img::PREVIEW },
        { "Tools: ", 1149, "Artist Stats", "Artist\nStats", "", true,
            "Show various statistics on a selected artist.", 1108 },
        { nullptr, 1112, "Browse For Songs", "Browse\nFor Songs", "", false,
            "Browse the hard drive for songs to add to the Song Table.", img::BROWSE },
        { nullptr, 1021, "Check Song Table For Errors", "Validate\nSong Table", "", false,
            "Inspect the Song Table for errors.", 1015 },
        { nullptr, 1025, "Copy Ratings", "Copy\nRatings", "", false,
            "Copy the ratings from one column to the other.", 1050 },
        { nullptr, 1022, "Discard Nonexistent Songs", "Discard\nNonexistent", "", false,
            "Discard nonexistent songs from the Song Table.", 1051 },
        { nullptr, 1035, "Find All Songs", "Find All\nSongs", "", true,
            "Find all songs on a drive and add them to the Song Table.", 1017 },
        { nullptr, 1115, "Find Duplicates", "Find\nDuplicates", "", false,
            "Find duplicates of the same song.", 1079 },
        { nullptr, 1081, "List Bad Songs", "List Bad\nSongs", "", false,
            "Make a list of all songs marked as bad.", 1057 },
        { nullptr, 1124, "Multiply Ratings", "Multiply\nRatings", "", false,
            "Multiply all of the ratings by a specified factor.", 1082 },
        { nullptr, 1065, "Normalize Song Filenames", "Normalize\nFilenames", "", false,
            "Perform various operations on all song filepaths.", 1054 },
        { nullptr, 1117, "Play Album", "Play\nAlbum", "", true, "Play an entire album of the user's choice.",
            1081 },
        { nullptr, 1137, "Play Fresh Song", "Play\nFresh", "Shift+F5", true,
            "Play a random song that is highly rated and with a low number of picks.", 1095 },
        { nullptr, 1125, "Play Unrated Song", "Play\nUnrated", "Ctrl+F10", true,
            "Play a random song that is unrated.", 1084 },
        { nullptr, 1093, "Print Songs", "Print\nSongs", "", false, "Print a list of songs.", img::PRINT },
        { nullptr, 1045, "Rename/Move Folder", "Rename\nFolder", "F7", true, "Rename or move a folder.",
            1019 },
        { nullptr, 1061, "Report Free Space (Locally)", "Free Space\n(Local)", "", false,
            "Report the free space on all local drives.", 1021 },
        { nullptr, 1139, "Rip CD", "Rip CD", "", false, "Convert tracks on a CD into files.", 2800 },
        { nullptr, 1114, "Select Certain Songs", "Select\nCertain", "", false,
            "Select songs based on user-specified criteria.", 1078 },
        { nullptr, 1083, "Statistics", nullptr, "", false, "Display various statistics about the Song Table.",
            img::STATISTICS },
        { nullptr, 1087, "Top 25", nullptr, "", false, "Display the top 25 rated artists and albums.", 1041 },
        { "Server: ", 1027, "Enter Server Mode", "Server\nMode", "", false,
            "Enter server mode:  listen for remote commands from a Tembrola client.", 1046 },
        { nullptr, 1063, "Report Free Space (On Server)", "Free Space\n(Server)", "", false,
            "Report the free space on all server drives.", 1023 },
        { nullptr, 1097, "Terminate Server's Tembrola", "Terminate\nServer", "", false,
            "Close the server's instance of Tembrola.", 1045 },
        { nullptr, 1055, "Test Server", "Test\nServer", "", false, "Test the connection to the server.",
            img::TEST },
        { nullptr, 1079, "Wake", "Wake\nServer", "", true, "Wake the server tembrola.", 1033 },
        { nullptr, 1127, "Hibernate", nullptr, "", false,
            "Put the server in hibernation mode.  This uses less power than suspending, but restarts slower.",
            1087 },
        { nullptr, 1095, "Reboot", "Reboot\nServer", "", false, "Reboot the server.", 1043 },
        { nullptr, 1039, "Shutdown", "Shutdown\nServer", "", true, "Shutdown the server.", 1031 },
        { nullptr, 1128, "Suspend", "Suspend\nServer", "", false,
            "Put the server in suspend mode.  This uses more power than hibernation, but restarts faster.",
            1086 },
        { nullptr, main_toolbar::MUTE, "Mute", nullptr, "", true, "Mute the speaker volume.", 1090, true },
        { nullptr, 0, "Volume", nullptr, "", true, "The speaker's volume.", 0 },
        { nullptr, main_toolbar::REMOTE, "Remote", nullptr, "", true, "Toggle the remote control mode.",
            1100 },
        { nullptr, main_toolbar::HELP, "Help", nullptr, "", true,
            "Open the help file.  To get help for a specific control, right click on it and choose \"Help\".",
            img::HELP, true },
    };
    return entries;
}

namespace {

// Whether any item of the group that starts at the entry is shown at first.
bool group_has_shown_item(const std::vector<MainToolbarEntry>& entries, size_t first)
{
    for (size_t i = first; i < entries.size() && (i == first || !entries[i].group); ++i)
        if (entries[i].shown)
            return true;
    return false;
}

// The short caption is the label; a line break in it makes two lines.
String label_of(const char* short_caption)
{
    return String(short_caption ? short_caption : "");
}

} // namespace

int32_t main_toolbar_fill(Toolbar& toolbar)
{
    const int32_t before = toolbar.item_count();
    const std::vector<MainToolbarEntry>& entries = main_toolbar_entries();
    for (size_t index = 0; index < entries.size(); ++index) {
        const MainToolbarEntry& entry = entries[index];
        // A group starts after a gap, with its caption when it has one; the caption of a group whose
        // items are all hidden is hidden with them.
        if ((entry.group || entry.separator_before) && toolbar.item_count() > 0)
            toolbar.gap_after_last();
        if (entry.group)
            toolbar.text_add(
                String(entry.group), group_has_shown_item(entries, index) ? 0 : ToolItem::HIDDEN);
        const uint32_t hidden = entry.shown ? 0 : ToolItem::HIDDEN;
        ToolItem* item = nullptr;
        if (entry.id == 0) {
            item = toolbar.slider_add(12.0, String(entry.balloon), String(entry.caption), hidden);
            if (auto* slider = static_cast<ScrollbarControl*>(item->control.get())) {
                slider->vertical_set(false);
                slider->range_set(0, 65535);
                slider->line_distance_set(1024);
                slider->page_distance_set(4096);
            }
            item->help = String("volume");
            continue;
        }
        const int32_t group = entry.id == main_toolbar::REMOTE ? ToolItem::GROUP_TOGGLE : 0;
        const uint32_t flags = hidden | (entry.id == main_toolbar::MUTE ? ToolItem::NO_LABEL : 0);
        item = toolbar.button_add(app_image_get(entry.image), entry.id, group, String(entry.balloon),
            String(entry.caption), flags, label_of(entry.short_caption), String(entry.hotkey));
    }
    return toolbar.item_count() - before;
}

void main_toolbar_states_apply(Toolbar& toolbar, const CommandConditions& conditions, bool remote_on)
{
    for (const MainToolbarEntry& entry : main_toolbar_entries())
        if (entry.id != 0)
            toolbar.item_enabled_set(entry.id, toolbar_command_enabled(entry.id, conditions));
    toolbar.item_checked_set(main_toolbar::REMOTE, remote_on);
}
