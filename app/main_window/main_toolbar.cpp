/*
 * Builds the main window's toolbar from one fixed table and later sets the state of its items. The
 * filling pass walks the table in order and turns an entry into a button or the volume slider,
 * with gaps and group captions between them. What the table leaves out, such as a button's
 * picture, full caption and key text, is looked up by command id. The state pass walks the same
 * table and addresses the items by those ids, so the toolbar has to be filled first for it to have
 * an effect.
 */
#include "app/main_window/main_toolbar.h"

#include "app/main_window/command_images.h"
#include "app/main_window/main_commands.h"
#include "app/main_window/main_remote.h"
#include "framework/controls/scrollbar.h"
#include "framework/dialogs/bars/toolbar.h"

// The header writes Mute's id as a number of its own. Should the two ids drift apart, the build
// stops here; otherwise the button would be looked up and sent under an id that is no longer the
// remote control's Mute.
static_assert(main_toolbar::MUTE == remote_command::MUTE);

namespace {

// This equals the default id of a MainToolbarEntry, so a table entry that is given no id becomes a
// second slider rather than being skipped.
constexpr int32_t VOLUME_SLIDER = 0;
constexpr const char* VOLUME_CAPTION = "Volume";
constexpr double VOLUME_SLIDER_UNITS = 12.0;
constexpr int32_t VOLUME_MAXIMUM = 65535;
// Sixty-four line steps make 65536, one more than the maximum, so steps counted from 0 do not land
// exactly on the upper end: 63 of them reach 64512 and leave 1023.
constexpr int32_t VOLUME_LINE_STEP = 1024;
// A page is four line steps, about a sixteenth of the range. Keep it a multiple of the line step
// if paging and stepping are to meet at the same positions.
constexpr int32_t VOLUME_PAGE_STEP = 4096;

} // namespace

const std::vector<MainToolbarEntry>& main_toolbar_entries()
{
    // Built on the first call and kept until the program ends, so callers may hold the reference.
    // The fields are filled by position: group, id, short caption, shown, balloon, gap before. A
    // new field in the middle of the struct would shift the values of all the rows; one added at
    // the end takes its default. A row belongs to the last group caption above it, so moving a row
    // across a caption also changes which caption depends on it.
    static const std::vector<MainToolbarEntry> entries = {
        { nullptr, main_command::PROJECT_NEW, "New\nProject", true, "Create a new project." },
        { nullptr, main_command::PROJECT_OPEN, "Open\nProject", true,
            "Open an existing project file of your choosing." },
        { nullptr, main_command::PROJECT_SAVE, "Save\nProject", true, "Save the project to its file." },
        { nullptr, main_command::PROJECT_SAVE_AS, "Save\nAs", false,
            "Save the project to a different file of your choosing." },
        { nullptr, main_command::PROJECT_CLOSE, "Close\nProject", false, "Close the project." },
        { nullptr, main_command::IMPORT_ITUNES, "Import\niTunes", false,
            "Import the Song Table from iTunes." },
        { nullptr, main_command::IMPORT_PROJECT, "Import From\nProject", false,
            "Import the Song Table from another project." },
        { "Playlist: ", main_command::GENERATE, nullptr, true, "Generate a new playlist." },
        { nullptr, main_command::PLAY, nullptr, true, "Play the current playlist." },
        { nullptr, main_command::GENERATE_PLAY_SAVE, "Generate,\nPlay, Save", true,
            "Generate a new playlist, play it, then save the project." },
        { nullptr, main_command::GENERATE_ARTIST, "Generate\nArtitst", false,
            "Generate a playlist containing songs from a single artist of your choosing." },
        { nullptr, main_command::GENERATE_DECADE, "Generate\nDecade", false,
            "Generate a playlist containing songs from a specific decade." },
        { nullptr, main_command::GENERATE_YEAR, "Generate\nYear", false,
            "Generate a playlist containing songs from a specific year." },
        { nullptr, main_command::SHUFFLE, "Shuffle", false,
            "Rearrange the current playlist to a random order." },
        { nullptr, main_command::CLEAR_PLAYLIST, "Clear\nPlaylist", false,
            "Delete the contents of the playlist." },
        { nullptr, main_command::PLAYLIST_LOAD, "Load\nPlaylist", false,
            "Load a playlist that was previously stored." },
        { nullptr, main_command::PLAYLIST_STORE, "Store\nPlaylist", false,
            "Store the current playlist for later recovery." },
        { nullptr, main_command::STORED_PLAYLIST_DELETE, "Delete\nPlaylist", false,
            "Delete a stored playlist of your choosing." },
        { nullptr, main_command::STORED_PLAYLIST_EDIT, "Edit\nPlaylist", false,
            "Edit a stored playlist of your choosing." },
        { nullptr, main_command::STORED_PLAYLIST_ADD, "Add To\nStored", false,
            "Add selected songs in the Song Table to a stored playlist of your choosing." },
        { "Song: ", main_command::APPEND_SELECTIONS, "Append To\nPlaylist", false,
            "Add the selected songs to the end of the playlist." },
        { nullptr, main_command::SONGS_COPY, "Copy\nSongs", false,
            "Copy the selected songs to a folder of your choosing." },
        { nullptr, main_command::SONG_LIST_COPY, "Copy Song\nList", false,
            "Copy the selected songs to the clipboard.  They can then be pasted into any folder." },
        { nullptr, main_command::DESELECT_ALL, "Deselect\nAll", false,
            "Deselect all songs in the Song Table." },
        { nullptr, main_command::DELETE_FILE, "Delete\nFile", false,
            "Delete the selected songs from the hard drive and the Song Table." },
        { nullptr, main_command::TAGS_EDIT, "Edit\nTags", false, "Edit the selected song's meta tags." },
        { nullptr, main_command::CONTAINING_FOLDER, "Containing\nFolder", false,
            "Open, in File Explorer, the folder that contains the selected song." },
        { nullptr, main_command::PLAY_SELECTIONS, "Play\nSelections", false,
            "Play the selected songs.  If no songs are selected, this plays the song on the row with input "
            "focus." },
        { nullptr, main_command::RATING_SET, "Set\nRating", false, "Set the rating of all selected songs." },
        { "Search: ", main_command::SEARCH, nullptr, true, "Search for a song in the Song Table." },
        { nullptr, main_command::SEARCH_REPLACE, "Search &\nReplace", true,
            "Search and replace in the Song Table." },
        { nullptr, main_command::SEARCH_NEXT, "Search\nNext", true,
            "Continue the search for the next occurrence." },
        { nullptr, main_command::SEARCH_PREVIOUS, "Search\nPrevious", false,
            "Continue the search for the next occurrence, but in the reverse direction." },
        { nullptr, main_command::QUICK_SEARCH, "Continue\nQuick", false,
            "Continue the quick search, which is located below the Song Table." },
        { "Tools: ", main_command::ARTIST_STATS, "Artist\nStats", true,
            "Show various statistics on a selected artist." },
        { nullptr, main_command::BROWSE_SONGS, "Browse\nFor Songs", false,
            "Browse the hard drive for songs to add to the Song Table." },
        { nullptr, main_command::TABLE_CHECK, "Validate\nSong Table", false,
            "Inspect the Song Table for errors." },
        { nullptr, main_command::RATINGS_COPY, "Copy\nRatings", false,
            "Copy the ratings from one column to the other." },
        { nullptr, main_command::NONEXISTENT_DISCARD, "Discard\nNonexistent", false,
            "Discard nonexistent songs from the Song Table." },
        { nullptr, main_command::FIND_ALL_SONGS, "Find All\nSongs", true,
            "Find all songs on a drive and add them to the Song Table." },
        { nullptr, main_command::DUPLICATES_FIND, "Find\nDuplicates", false,
            "Find duplicates of the same song." },
        { nullptr, main_command::BAD_SONGS_LIST, "List Bad\nSongs", false,
            "Make a list of all songs marked as bad." },
        { nullptr, main_command::RATINGS_MULTIPLY, "Multiply\nRatings", false,
            "Multiply all of the ratings by a specified factor." },
        { nullptr, main_command::NORMALIZE_FILENAMES, "Normalize\nFilenames", false,
            "Perform various operations on all song filepaths." },
        { nullptr, main_command::ALBUM_PLAY, "Play\nAlbum", true,
            "Play an entire album of the user's choice." },
        { nullptr, main_command::PLAY_FRESH, "Play\nFresh", true,
            "Play a random song that is highly rated and with a low number of picks." },
        { nullptr, main_command::PLAY_UNRATED, "Play\nUnrated", true, "Play a random song that is unrated." },
        { nullptr, main_command::SONGS_PRINT, "Print\nSongs", false, "Print a list of songs." },
        { nullptr, main_command::FOLDER_RENAME, "Rename\nFolder", true, "Rename or move a folder." },
        { nullptr, remote_command::FREE_SPACE_LOCAL, "Free Space\n(Local)", false,
            "Report the free space on all local drives." },
        { nullptr, main_command::RIP_CD, "Rip CD", false, "Convert tracks on a CD into files." },
        { nullptr, main_command::SONGS_SELECT, "Select\nCertain", false,
            "Select songs based on user-specified criteria." },
        { nullptr, main_command::STATISTICS, nullptr, false,
            "Display various statistics about the Song Table." },
        { nullptr, main_command::TOP_25, nullptr, false, "Display the top 25 rated artists and albums." },
        { "Server: ", remote_command::SERVER_MODE_ASK, "Server\nMode", false,
            "Enter server mode:  listen for remote commands from a Tembrola client." },
        { nullptr, remote_command::FREE_SPACE_SERVER, "Free Space\n(Server)", false,
            "Report the free space on all server drives." },
        { nullptr, remote_command::TERMINATE, "Terminate\nServer", false,
            "Close the server's instance of Tembrola." },
        { nullptr, remote_command::TEST_SERVER, "Test\nServer", false, "Test the connection to the server." },
        { nullptr, remote_command::WAKE, "Wake\nServer", true, "Wake the server tembrola." },
        { nullptr, remote_command::HIBERNATE, nullptr, false,
            "Put the server in hibernation mode.  This uses less power than suspending, but restarts "
            "slower." },
        { nullptr, remote_command::REBOOT, "Reboot\nServer", false, "Reboot the server." },
        { nullptr, remote_command::SHUTDOWN, "Shutdown\nServer", true, "Shutdown the server." },
        { nullptr, remote_command::SUSPEND, "Suspend\nServer", false,
            "Put the server in suspend mode.  This uses more power than hibernation, but restarts faster." },
        { nullptr, main_toolbar::MUTE, nullptr, true, "Mute the speaker volume.", true },
        { nullptr, VOLUME_SLIDER, nullptr, true, "The speaker's volume." },
        { nullptr, main_toolbar::REMOTE, nullptr, true, "Toggle the remote control mode." },
        { nullptr, main_toolbar::HELP, nullptr, true,
            "Open the help file.  To get help for a specific control, right click on it and choose \"Help\".",
            true },
    };
    return entries;
}

namespace {

// Whether any item of the group that starts at the entry is shown at first.
bool group_has_shown_item(const std::vector<MainToolbarEntry>& entries, size_t first)
{
    // The first entry carries the group's own caption, so it is exempt from the test that ends the
    // walk; without that the loop would stop before looking at anything. From "Song: " it passes
    // nine entries, none of them shown, and stops at "Search: ", so that caption starts hidden. A
    // gap without a caption does not end a group: Mute, the slider, Remote and Help still count
    // towards "Server: ".
    for (size_t i = first; i < entries.size() && (i == first || !entries[i].group); ++i)
        if (entries[i].shown)
            return true;
    return false;
}

} // namespace

int32_t main_toolbar_fill(Toolbar& toolbar)
{
    // The result is a difference of counts, so group captions are included in it and entries
    // skipped for want of a command are not. It need not equal the size of the table.
    const int32_t before = toolbar.item_count();
    const std::vector<MainToolbarEntry>& entries = main_toolbar_entries();
    // Walked by index because the test for a group's caption needs the position from which to look
    // ahead.
    for (size_t index = 0; index < entries.size(); ++index) {
        const MainToolbarEntry& entry = entries[index];
        // A group starts after a gap, with its caption when it has one; the caption of a group whose
        // items are all hidden is hidden with them.
        if ((entry.group || entry.separator_before) && toolbar.item_count() > 0)
            toolbar.gap_after_last();
        // The caption is added before the entry's own item, so that it stands in front of it. It
        // is registered even when hidden, and whether it is hidden is settled here from the
        // table's initial values, not from what the user shows later.
        if (entry.group)
            toolbar.text_add(
                String(entry.group), group_has_shown_item(entries, index) ? 0 : ToolItem::HIDDEN);
        // An entry that is not shown is still added, merely flagged, so that it is there for the
        // user to turn on.
        const uint32_t hidden = entry.shown ? 0 : ToolItem::HIDDEN;
        // Tested before the command lookup because the slider takes its caption from a constant
        // here and needs no picture or key text.
        if (entry.id == VOLUME_SLIDER) {
            ToolItem* item = toolbar.slider_add(
                VOLUME_SLIDER_UNITS, String(entry.balloon), String(VOLUME_CAPTION), hidden);
            // The cast is not checked at run time: the control made by slider_add has to be a
            // ScrollbarControl. When the item has no control, the range and steps are simply not
            // set.
            if (auto* slider = static_cast<ScrollbarControl*>(item->control.get())) {
                slider->vertical_set(false);
                slider->range_set(0, VOLUME_MAXIMUM);
                slider->line_distance_set(VOLUME_LINE_STEP);
                slider->page_distance_set(VOLUME_PAGE_STEP);
            }
            // The slider gets its help topic here; the button path below sets none.
            item->help = String("volume");
            continue;
        }
        // The caption, the key text and the picture are the command's.
        const MainCommand* command = main_command_find(entry.id);
        // An entry whose id has no command is left out without a message. Its gap and group
        // caption, if it has them, were already added above and remain.
        if (!command)
            continue;
        // Remote is the one button added as a toggle; its pressed look is set later by
        // main_toolbar_states_apply.
        const int32_t group = entry.id == main_toolbar::REMOTE ? ToolItem::GROUP_TOGGLE : 0;
        // The two flags are independent bits, so an entry can be hidden and unlabelled at once.
        // Mute needs NO_LABEL because an empty short caption, which is what a null one is passed
        // as, means that the full caption serves as the label.
        const uint32_t flags = hidden | (entry.id == main_toolbar::MUTE ? ToolItem::NO_LABEL : 0);
        // The short caption is the label; a line break in it makes two lines.
        toolbar.button_add(app_image_get(command->image), entry.id, group, String(entry.balloon),
            String(command->caption), flags, String(entry.short_caption ? entry.short_caption : ""),
            String(command->keys));
    }
    return toolbar.item_count() - before;
}

// Works out the whole state afresh from the arguments, so it can be called again after any change
// without knowing what was set before. It leaves alone whether an item is hidden.
void main_toolbar_states_apply(Toolbar& toolbar, const CommandConditions& conditions, bool remote_on)
{
    // Hidden items are updated too, so one that the user turns on later already has the right
    // state. Entries without a command have no rule and keep the state they had.
    for (const MainToolbarEntry& entry : main_toolbar_entries())
        if (const MainCommand* command = main_command_find(entry.id))
            toolbar.item_enabled_set(entry.id, command_rule_holds(command->toolbar_rule, conditions));
    // The pressed look comes from remote_on alone and not from the conditions, so the toggle shows
    // the true mode even while its rule has it disabled.
    toolbar.item_checked_set(main_toolbar::REMOTE, remote_on);
}
