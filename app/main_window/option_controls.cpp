/*
 * Builds the option tabs of the main window from one table of entries and reads the controls back
 * into plain option structures. build() turns each entry into a control, ties it to a project key
 * and records the pair in m_bound; the lookups by key, the enabling rules and the readers work
 * through that list, so they find no control until build() has run. Settings that reach beyond the
 * project also have a mark that shows when they are refused. While refused, their text fields may
 * show another form of their text; m_shown_fields then keeps the real value, and value_text_wide()
 * returns it whichever form stands in the box.
 */
#include "app/main_window/option_controls.h"

#include "app/library/song_text.h"
#include "app/main_window/main_app.h"
#include "app/main_window/main_remote.h"
#include "framework/controls/check_box.h"
#include "framework/controls/editbox/combobox.h"
#include "framework/controls/editbox/editbox.h"
#include "framework/controls/editbox/history_combobox.h"
#include "framework/controls/editbox/static_editbox.h"
#include "framework/controls/groupbox.h"
#include "framework/controls/scrollbar.h"
#include "framework/controls/sound_device_combo.h"
#include "framework/dialogs/bars/drawer.h"
#include "framework/dialogs/pickers/path_field.h"
#include "framework/drawing/interface_scaling.h"
#include "framework/drawing/shapes.h"
#include "framework/persistence/project_application.h"
#include "framework/window/framework_gui.h"

#include <algorithm>
#include <arpa/inet.h>
#include <cmath>
#include <cstring>
#include <ifaddrs.h>
#include <netinet/in.h>

namespace {

// Goes into the balloon help of the port field in place of "%d". The default of the "RemotePort"
// entry is a literal of its own in the table, so a new port number must be written in both places.
constexpr int32_t DEFAULT_REMOTE_PORT = 53172;
// The width group of the controls that start a row.
constexpr uint32_t ROW_CAPTION = row_width_group(1);

// The groups of the Details tab: the first key of each.
struct DetailsGroup {
    // Must equal the key of an entry on the Details tab: build() opens the group when it meets
    // that entry, and the entries after it go into the same group until the next match.
    const char* first_key;
    // Empty for a group box that shows no caption text.
    const char* caption;
};
// The order of the groups on the tab comes from the order of the entries in the table, not from
// this array. The first Details entry must be listed here, because build() puts each Details entry
// into the latest group and needs one to exist.
constexpr DetailsGroup DETAILS_GROUPS[]
    = { { "Personal", "Generate" }, { "UsePlayer", "Play" }, { "AutoRename", "" } };

// The order of the entries is the order on screen. After the caption, the values are the default
// text, minimum, maximum, text limit, number of remembered texts and choices; after the balloon
// title, text and help topic come the same-row flag and the two slider labels. With the same-row
// flag set, an entry continues the row of the one before it, so moving one of a pair alone changes
// which setting it appears to belong to.
std::vector<OptionEntry> entries_make()
{
    using K = OptionKind;
    std::vector<OptionEntry> s;
    // The entry is copied into the vector, so its fields must be complete before this is called.
    auto add = [&s](OptionEntry entry) { s.push_back(entry); };
    // Details tab, "Generate".
    add({ TAB_DETAILS, "Personal", K::RADIO, "Personal", "1", 0, 0, 0, 0, nullptr, "Personal",
        "If checked, the ratings in the \"Personal\" column of the Song Table are used when generating a "
        "playlist.",
        "rating mode" });
    // Shares a radio group with "Personal", as radio buttons on one tab do. Of the buttons in a
    // group one has the default "1" and the others "0", so a new project starts with a single
    // choice made.
    add({ TAB_DETAILS, "Party", K::RADIO, "Party", "0", 0, 0, 0, 0, nullptr, "Party",
        "If checked, the ratings in the \"Party\" column of the Song Table are used when generating a "
        "playlist.",
        "rating mode", true });
    // The limit of 4 characters fits the maximum of 9999. The default "100" is repeated as the
    // fallback in options_read(), and the two have to agree.
    add({ TAB_DETAILS, "ListLength", K::NUMBER, "Playlist length:", "100", 1, 9999, 4, 0, nullptr,
        "Playlist Length", "The number of songs that will be generated in the playlist.",
        "playlist length" });
    add({ TAB_DETAILS, "PlayBad", K::CHECK, "Play bad songs", "0", 0, 0, 0, 0, nullptr, "Play Bad Songs",
        "If unchecked, a song that has a checkmark in the \"Bad\" column is never selected for a playlist.  "
        "If "
        "checked, the \"Bad\" column is ignored.",
        "play bad songs" });
    add({ TAB_DETAILS, "UseMinimumRating", K::CHECK, "Minimum rating:", "0", 0, 0, 0, 0, nullptr,
        "Minimum Rating",
        "If checked, any songs that are rated lower than the specified value are not chosen for a playlist.",
        "minimum rating" });
    add({ TAB_DETAILS, "MinimumRating", K::NUMBER, "", "2", 1, 100, 3, 0, nullptr, "Minimum Rating",
        "The minimum song rating.  Any songs that are rated lower than this value are not chosen for a "
        "playlist.",
        "minimum rating", true });
    add({ TAB_DETAILS, "PlayUnrated", K::CHECK, "Play unrated songs", "1", 0, 0, 0, 0, nullptr,
        "Play Unrated Songs",
        "If checked, songs that are not rated will use the specified default rating.  If unchecked, unrated "
        "songs "
        "are never generated in a playlist.",
        "play unrated songs" });
    add({ TAB_DETAILS, "UnratedRating", K::NUMBER, "at a rating of ", "1", 0, 100, 3, 0, nullptr,
        "Unrated Rating", "The rating (0-100) that is used as a default when a song is not rated.",
        "play unrated songs", true });
    add({ TAB_DETAILS, "UseRatingFactor", K::CHECK, "Rating importance:", "0", 0, 0, 0, 0, nullptr,
        "Rating Importance", "If checked, the user may override the importance of song ratings.",
        "rating importance" });
    add({ TAB_DETAILS, "RatingFactor", K::SLIDER, "", "50", 0, 100, 0, 0, nullptr, "Rating Importance",
        "Determines how much influence the ratings have.", "rating importance", true, "(none)", "(huge)" });
    add({ TAB_DETAILS, "FavorFreshness", K::CHECK, "Favor fresh songs:", "0", 0, 0, 0, 0, nullptr,
        "Favor Fresh Songs", "If checked, songs with fewer picks will receive a rating boost.",
        "favor fresh songs" });
    add({ TAB_DETAILS, "Freshness", K::SLIDER, "", "50", 0, 100, 0, 0, nullptr, "Favor Fresh Songs",
        "Determines how much the number of picks affects a song's rating.", "favor fresh songs", true,
        "(none)", "(huge)" });
    // Details tab, "Play".
    add({ TAB_DETAILS, "UsePlayer", K::CHECK, "Use non-default media player:", "0", 0, 0, 0, 0, nullptr,
        "Use Non-Default Media Player",
        "If checked, a specific media player is instructed to play the playlist.  If unchecked, the default "
        "media "
        "player is used.",
        "use non-default media player" });
    add({ TAB_DETAILS, "Player", K::FILE_OPEN, "", nullptr, 0, 0, 0, 0, "Executable Files (*.exe)|*.exe=exe",
        "Media Player", "The filepath (drive, path, and filename) of the media player's executable.",
        "use non-default media player", true });
    add({ TAB_DETAILS, "OverridePlaylist", K::CHECK, "Override playlist location:", "0", 0, 0, 0, 0, nullptr,
        "Override Playlist Location",
        "If checked, the playlist will be created in the specified location.  If unchecked, the playlist is "
        "called "
        "\"playlist.m3u\" and is located in the folder where Tembrola is installed.",
        "override playlist location" });
    add({ TAB_DETAILS, "PlaylistFilepath", K::FILE_SAVE, "", nullptr, 0, 0, 0, 0,
        "Playlist Files (*.m3u)|*.m3u=m3u", "Playlist Filepath",
        "The filepath (drive, path, and filename) of the generated playlist.  This should have the .M3U "
        "extension.",
        "override playlist location", true });
    add({ TAB_DETAILS, "AlwaysM3U", K::CHECK, "Use .M3U for single files", "0", 0, 0, 0, 0, nullptr,
        "Use .M3U For Single Files",
        "If checked, when playing a single file, the filepath will be placed in an .M3U file, and the .M3U "
        "file will "
        "be opened by the media player.  If unchecked, single files are opened directly by the program "
        "associated "
        "with the file type.",
        "use .m3u for single files" });
    // Details tab, third group.
    add({ TAB_DETAILS, "AutoRename", K::CHECK, "Auto-rename", "1", 0, 0, 0, 0, nullptr, "Auto-Rename",
        "If checked, whenever a song's filename is edited in the Song Table, the file is automatically "
        "renamed on "
        "the hard drive.",
        "auto-rename" });
    // Each choice is written as text=number, and the number is what the project stores. The
    // default "2" therefore selects "Prompt"; reordering the choices is harmless, but renumbering
    // them changes the meaning of saved projects.
    add({ TAB_DETAILS, "DirectoryDeletion", K::CHOICE, "Folder deletion: ", "2", 0, 0, 0, 0,
        "Always=0|Never=1|Prompt=2", "Folder Deletion",
        "Determines what happens when the last file in a folder is deleted or moved.", "folder deletion",
        true });
    add({ TAB_DETAILS, "InitializeVolume", K::CHECK, "Initialize volume:", "0", 0, 0, 0, 0, nullptr,
        "Initialize Volume",
        "If checked, when the project is opened, the default audio device's volume is set to the specified "
        "value.",
        "initialize volume" });
    add({ TAB_DETAILS, "InitialVolume", K::SLIDER, "", "65535", 0, 65535, 0, 0, nullptr, "Initial Volume",
        "When the project opens, the default audio device's volume is set to this value.  Slide the "
        "scrollbar to "
        "the right to increase the volume.",
        "initialize volume", true, "(low)", "(high)" });
    add({ TAB_DETAILS, "DeviceUsed", K::CHECK, "Volume affects device:", "0", 0, 0, 0, 0, nullptr,
        "Volume Affects Device",
        "If checked, all features that concern volume will apply to the specified audio device.",
        "volume affects device" });
    add({ TAB_DETAILS, "Device", K::DEVICES, "", nullptr, 0, 0, 0, 0, nullptr, "Volume Affects Device",
        "Choose the device to which volume changes are made.", "volume affects device", true });
    // Repetition tab.
    add({ TAB_REPETITION, "PreventRepetition", K::CHECK, "Prevent repetition", "1", 0, 0, 0, 0, nullptr,
        "Prevent Repetition",
        "If checked, the same song will not be chosen a second time until a certain number of other songs "
        "have been "
        "chosen.",
        "prevent repetition" });
    add({ TAB_REPETITION, "NorepeatCustom", K::CHECK, "Set custom no-repeat count:", "0", 0, 0, 0, 0, nullptr,
        "Set Custom No-Repeat Count", "If checked, the repetition count can be set to a custom value.",
        "set custom no-repeat count" });
    // Has no default in the table: the count depends on the number of songs, and
    // norepeat_automatic_set() can fill it in. build() also gives this box a menu command for
    // that.
    add({ TAB_REPETITION, "Norepeat", K::NUMBER, "", nullptr, 1, 9999, 4, 0, nullptr, "No-Repeat Count",
        "The number of songs that must play before a song can be repeated.", "set custom no-repeat count",
        true });
    add({ TAB_REPETITION, "ConsecutiveArtist", K::CHECK, "Prevent artist repetition:", "0", 0, 0, 0, 0,
        nullptr, "Prevent Artist Repetition",
        "If checked, an artist is not repeated until the specified number of songs have been chosen.",
        "prevent artist repetition" });
    add({ TAB_REPETITION, "ArtistRepetition", K::NUMBER, "", "4", 1, 9999, 4, 0, nullptr,
        "Artist Repetition Count",
        "The number of songs that must be chosen before an artist can be repeated.",
        "prevent artist repetition", true });
    add({ TAB_REPETITION, "ConsecutiveAlbum", K::CHECK, "Prevent album repetition:", "0", 0, 0, 0, 0, nullptr,
        "Prevent Album Repetition",
        "If checked, an album is not repeated until the specified number of songs have been chosen.",
        "prevent album repetition" });
    add({ TAB_REPETITION, "AlbumRepetition", K::NUMBER, "", "4", 1, 9999, 4, 0, nullptr,
        "Album Repetition Count", "The number of songs that must be chosen before an album can be repeated.",
        "prevent album repetition", true });
    add({ TAB_REPETITION, "ConsecutiveName", K::CHECK, "Prevent name repetition:", "0", 0, 0, 0, 0, nullptr,
        "Prevent Name Repetition",
        "If checked, the song name is not repeated until the specified number of songs have been chosen.",
        "prevent name repetition" });
    add({ TAB_REPETITION, "NameRepetition", K::NUMBER, "", "4", 1, 9999, 4, 0, nullptr,
        "Name Prevention Count",
        "The number of songs that must be chosen before a song name can be repeated.",
        "prevent name repetition", true });
    // Keystroke tab.
    add({ TAB_KEYSTROKE, "UsePlayerCaption", K::RADIO, "Use media player window caption:", "1", 0, 0, 0, 0,
        nullptr, "Use Media Player Window Caption",
        "If checked, the media player's window will be found by its caption (title).",
        "use player caption" });
    {
        OptionEntry caption { TAB_KEYSTROKE, "PlayerCaption", K::HISTORY, "", nullptr, 0, 0, 1024, 40,
            nullptr, "Player Caption", "The caption (title) of the media player's window.",
            "use player caption", true };
        // The button's fields lie outside the initializer list above and must be set before add()
        // copies the entry.
        caption.button_command = main_command::LIST_CAPTIONS;
        caption.button_caption = "List";
        add(caption);
    }
    add({ TAB_KEYSTROKE, "UsePlayerClass", K::RADIO, "Use media player window class:", "0", 0, 0, 0, 0,
        nullptr, "Use Media Player Window Class",
        "If checked, the media player's window will be found by its window class.", "use player class" });
    {
        OptionEntry window_class { TAB_KEYSTROKE, "PlayerClass", K::HISTORY, "", nullptr, 0, 0, 1024, 40,
            nullptr, "Player Class", "The window class of the media player.", "use player class", true };
        window_class.button_command = main_command::LIST_CLASSES;
        window_class.button_caption = "List";
        add(window_class);
    }
    // Remote tab.
    add({ TAB_REMOTE, "UseRemote", K::CHECK, "Use remote tembrola", "0", 0, 0, 0, 0, nullptr,
        "Use Remote Tembrola",
        "If checked, the songs are played on a remote machine (referred to as the server).  Another copy of "
        "Tembrola "
        "must be running on the server, listening for remote commands.",
        "use remote tembrola" });
    add({ TAB_REMOTE, "UseStaticIP", K::RADIO, "Server has static IP:", "1", 0, 0, 0, 0, nullptr,
        "Server has Static IP", "If checked, the server has a static IP address.", "static IP" });
    add({ TAB_REMOTE, "RemoteIP", K::TEXT, "", nullptr, 0, 0, 0, 0, nullptr, "IP Address",
        "The static IP address of the remote tembrola.", "static IP", true });
    add({ TAB_REMOTE, "ResolveServer", K::RADIO, "Resolve server name:", "0", 0, 0, 0, 0, nullptr,
        "Resolve Server Name",
        "If checked, the server tembrola is specified by name.  The operating system must be able to resolve "
        "the "
        "name into an IP address.",
        "resolve server name" });
    {
        OptionEntry server { TAB_REMOTE, "ServerName", K::HISTORY, "", nullptr, 0, 0, 1024, 50, nullptr,
            "Server Name",
            "The name of the server.  The operating system must be able to resolve the name into an "
            "IP address.",
            "resolve server name", true };
        server.button_command = remote_command::SERVER_NAME_TEST;
        server.button_caption = "Test";
        add(server);
    }
    add({ TAB_REMOTE, "UseIPFile", K::RADIO, "Get server address from file:", "0", 0, 0, 0, 0, nullptr,
        "Ger Server Address from File",
        "If checked, the IP address of the server is located in a simple text file.",
        "get server address from file" });
    add({ TAB_REMOTE, "IPFile", K::FILE_OPEN, "", nullptr, 0, 0, 0, 0, "Text Files (*.txt)|*.txt=txt",
        "Server Address Filepath",
        "The path and filename of a simple text file that contains the server's IP address.",
        "get server address from file", true });
    add({ TAB_REMOTE, "StoreIP", K::CHECK, "Store IP address to file:", "0", 0, 0, 0, 0, nullptr,
        "Store IP Address to File",
        "If checked, this computer's IP address is written to the specified file.", "store IP address" });
    add({ TAB_REMOTE, "StoreIPFile", K::FILE_SAVE, "", nullptr, 0, 0, 0, 0, "Text Files (*.txt)|*.txt=txt",
        "IP Address Filepath", "The path and filename where this computer's IP address should be written.",
        "store IP address", true });
    add({ TAB_REMOTE, "ListenImmediately", K::CHECK, "Enter server mode when project is opened", "0", 0, 0, 0,
        0, nullptr, "Enter Server Mode When Project is Opened",
        "If checked, when the project is opened, Tembrola will immediately enter server mode and listen for "
        "client "
        "commands.",
        "enter server mode when project opened" });
    // The "%d" in the help text is replaced by build() and never reaches a formatting function.
    add({ TAB_REMOTE, "RemotePort", K::NUMBER, "Port number:", "53172", 0, 65535, 5, 0, nullptr, "Port",
        "The port number (0-65535) that the client and server will communicate through.  The default is %d "
        "(recommended).",
        "port" });
    add({ TAB_REMOTE, "AllowedPeers", K::TEXT, "Accept clients from:", nullptr, 0, 0, 0, 0, nullptr,
        "Accept Clients From",
        "The networks and addresses whose clients Server Mode accepts, separated by commas "
        "(\"192.168.1.0/24, "
        "10.0.0.7\").  Empty: this computer and the networks of its own network adapters.",
        "port" });
    add({ TAB_REMOTE, "AllowPowerCommands", K::CHECK,
        "Clients may shut down, reboot, suspend or hibernate this computer", "0", 0, 0, 0, 0, nullptr,
        "Allow Power Commands",
        "If checked, a client can shut down, reboot, suspend or hibernate this computer while it is in "
        "server mode.",
        "port" });
    {
        // The limit of 17 characters holds twelve digits and the five separators between their
        // pairs.
        OptionEntry mac { TAB_REMOTE, "WOLAddress", K::HISTORY, "MAC address:", nullptr, 0, 0, 17, 20,
            nullptr, "WOL MAC Address", "The 12-digit MAC address of the server's network adapter.",
            "wake on lan" };
        mac.button_command = remote_command::MAC_ADDRESSES;
        mac.button_caption = "Detect";
        add(mac);
    }
    // Text and stored number are the same for each choice, so the number kept in the project is
    // the port itself.
    add({ TAB_REMOTE, "WOLPort", K::CHOICE, "Port: ", "12287", 0, 0, 0, 0, "0=0|7=7|9=9|12287=12287",
        "WOL Port", "The port number that the packet is broadcast to.  This often does not matter.",
        "wake on lan", true });
    add({ TAB_REMOTE, "WOLPasswordUsed", K::CHECK, "WOL password:", "0", 0, 0, 0, 0, nullptr, "WOL Password",
        "If checked, a SecureOn password can be specified.", "wol password" });
    add({ TAB_REMOTE, "WOLPassword", K::SECRET, "", nullptr, 0, 0, 17, 0, nullptr, "WOL Password",
        "If the target machine requires a SecureOn password, enter it here.  It can be either the raw "
        "characters, or "
        "hexadecimal.",
        "wol password", true });
    add({ TAB_REMOTE, "AdapterIPUsed", K::CHECK, "Broadcast from:", "0", 0, 0, 0, 0, nullptr,
        "Broadcast From", "If checked, a specific network adapter is used to broadcast the WOL packet.",
        "broadcast from" });
    add({ TAB_REMOTE, "AdapterIP", K::ADAPTERS, "", nullptr, 0, 0, 0, 0, nullptr, "Broadcast From",
        "The IP address of the network adapter that should broadcast the WOL packet.", "broadcast from",
        true });
    // Commercials tab.
    add({ TAB_COMMERCIALS, "CommFactor", K::DECIMAL, "Commercials per song: ", ".5", 0, 999, 3, 0, nullptr,
        "Commercials Per Song",
        "The number of commercials that will occur after each song.  Fractional values, such as \"1.5\", are "
        "permitted.",
        "commercials per song" });
    add({ TAB_COMMERCIALS, "CommRepetition", K::CHECK, "Prevent repetition", "1", 0, 0, 0, 0, nullptr,
        "Prevent Repetition",
        "If checked, the same commercial will never be chosen for a playlist twice in a row.",
        "commercials, prevent repetition" });
    return s;
}

// These kinds carry their caption in the control itself, so build() makes no separate label for
// them, and they take a truth value as their default.
bool is_toggle(OptionKind kind)
{
    return kind == OptionKind::CHECK || kind == OptionKind::RADIO;
}

// The number at the start of a box's text (after blanks), as the options read it: NaN when there is none.
// The text is read in UTF-16, whichever form the box keeps it in.
double leading_number(std::u16string_view text, bool decimal)
{
    // Collects the accepted characters, so text after the number is ignored. " 12.5 songs" gives
    // 12.5 with decimals allowed and 12 without; "-3x" gives -3; "abc" collects nothing and ends
    // as NaN.
    std::string digits;
    size_t i = 0;
    while (i < text.size() && (text[i] == u' ' || text[i] == u'\t'))
        ++i;
    if (i < text.size() && (text[i] == u'-' || text[i] == u'+'))
        digits += char(text[i++]);
    // Set once a point has been taken, so that a second one ends the number: "1.2.3" reads as 1.2.
    bool point = false;
    for (;
         i < text.size() && ((text[i] >= u'0' && text[i] <= u'9') || (decimal && text[i] == u'.' && !point));
         ++i) {
        point = point || text[i] == u'.';
        digits += char(text[i]);
    }
    // A sign or a point without a digit is not a number. strtod would give 0 for it, and the
    // caller could not tell that from a typed 0. A sign followed by a lone point still reaches
    // strtod.
    if (digits.empty() || digits == "-" || digits == "+" || digits == ".")
        return std::nan("");
    return std::strtod(digits.c_str(), nullptr);
}

// A box's text in UTF-16; empty for a control that is no editbox.
String box_text_wide(Control* control)
{
    String wide;
    // The cast of a null pointer gives null, so a key that has no control also ends here with the
    // empty text. value_text_wide() relies on this.
    if (auto* box = dynamic_cast<EditboxControl*>(control))
        box->text_wide_get(wide);
    return wide;
}

// The IPv4 addresses of this computer's adapters, in the order the system lists them and each
// once. The loopback address is not filtered out. An empty result means that there are none or
// that the system could not list them.
std::vector<std::string> adapter_addresses()
{
    std::vector<std::string> found;
    ifaddrs* list = nullptr;
    if (getifaddrs(&list) != 0)
        return found;
    for (ifaddrs* entry = list; entry; entry = entry->ifa_next) {
        // An adapter without an assigned address may have a null ifa_addr, so that is tested
        // before the family is read. Other families are skipped because the cast below is right
        // for AF_INET alone.
        if (!entry->ifa_addr || entry->ifa_addr->sa_family != AF_INET)
            continue;
        char text[INET_ADDRSTRLEN] = {};
        const auto* address = reinterpret_cast<const sockaddr_in*>(entry->ifa_addr);
        // One address can turn up under more than one entry, and the drop-down list should offer
        // it once. emplace_back copies the characters, so the strings outlive the list freed
        // below.
        if (inet_ntop(AF_INET, &address->sin_addr, text, sizeof text)
            && std::find(found.begin(), found.end(), text) == found.end())
            found.emplace_back(text);
    }
    freeifaddrs(list);
    return found;
}

// A slider wide enough to aim at, whose thumb marks the value on its track. The track and the thumb are
// light surfaces on a light window: each gets an edge of the text colour a little mixed with the
// background (well over 3:1 against a light window), so that the slider and its value are seen.
class OptionSlider : public ScrollbarControl {
public:
    // A fixed share of the track for the thumb, since the slider stands for a value and not for
    // the visible part of a longer page.
    OptionSlider() { thumb_fraction_set(SLIDER_THUMB_FRACTION); }
    // The width follows the bar's thickness: a bar 15 units thick asks for 240.
    int32_t width_preferred_get() override { return 16 * thickness_get(); }
    void paint(Canvas& canvas) override
    {
        // The base class paints first; the edges drawn afterwards would otherwise be covered by
        // the surfaces of the track and the thumb.
        ScrollbarControl::paint(canvas);
        Color edge = text_color_get();
        edge.mix(background_color_get(), 0.3);
        // At least one pixel, so that the edge does not vanish at a small scale. A part no larger
        // than two such lines in either direction gets no edge, because the border would fill it
        // completely.
        const int32_t line = std::max(1, em_line_width_get(&canvas));
        for (const Rect& part : { track_get(), thumb_rect_get() })
            if (part.width() > 2 * line && part.height() > 2 * line)
                (void)border_fill(canvas, part, edge, line);
    }
};

// A label that keeps to the width of its text.
// The control after which each kind's mark stands.
constexpr std::pair<const char*, ConsentKind> CONSENT_MARK_PLACES[] = {
    { "Player", ConsentKind::Player },
    { "PlayerClass", ConsentKind::PlayerWindow },
    { "IPFile", ConsentKind::RemoteServer },
    { "ListenImmediately", ConsentKind::ServerOnOpen },
    { "AllowedPeers", ConsentKind::Peers },
    { "AllowPowerCommands", ConsentKind::Power },
};

// Used for captions, for the words at both ends of a slider and for the consent marks. The
// maximum-width state keeps a label from taking up the free room of its row, which belongs to the
// control after it.
std::unique_ptr<StaticEditbox> label_make(const char* text)
{
    auto label = std::make_unique<StaticEditbox>();
    label->text_set(text);
    label->state_set(control_state::WIDTH_MAXIMUM, true);
    return label;
}

} // namespace

const std::vector<OptionEntry>& option_entries()
{
    // Made on the first call and never changed afterwards. m_bound keeps pointers to these
    // entries, so the vector must not grow or be rebuilt while the program runs.
    static const std::vector<OptionEntry> entries = entries_make();
    return entries;
}

OptionControls::OptionControls() = default;
OptionControls::~OptionControls() = default;

// Makes the controls in table order, sorts them into rows by tab, then hands the finished rows to
// the drawer. The controls stay owned by m_owned, and the rows, groups and m_bound hold plain
// pointers to them, so this object has to outlive their use in the drawer.
void OptionControls::build(DrawerControl& drawer, ProjectApplication& project)
{
    // A filled m_bound means that the tabs are already built. A second call would otherwise add
    // the same settings again and bind each key to two controls.
    if (!m_bound.empty())
        return;
    // The rows of each tab (the Details tab's rows go into its groups).
    std::vector<std::pair<Control*, uint32_t>> rows[TAB_COMMERCIALS + 1];
    // The row list that receives the current entry's controls: that of its tab or, for the Details
    // tab, that of its latest group. It is set anew for each entry, because adding a group can
    // move the lists in memory.
    std::vector<std::pair<Control*, uint32_t>>* target = nullptr;
    GroupboxControl* group = nullptr;
    // Moves the control into m_owned and returns its plain pointer. The pointer stays good when
    // m_owned grows, since only the unique_ptr moves and not the control.
    auto own = [this](std::unique_ptr<Control> control) {
        Control* raw = control.get();
        m_owned.push_back(std::move(control));
        return raw;
    };
    // The contents of each group are gathered here first and put into the box at the end, because
    // captions_align() has to see an item's follower before the flags are passed on.
    std::vector<std::pair<GroupboxControl*, std::vector<std::pair<Control*, uint32_t>>>> groups;

    for (const OptionEntry& entry : option_entries()) {
        target = &rows[entry.tab];
        if (entry.tab == TAB_DETAILS) {
            // When an entry's key opens a group, the group box takes a row of its own on the tab.
            // The tab's own row list thus holds the boxes, and the settings stand inside them.
            for (const DetailsGroup& g : DETAILS_GROUPS)
                if (std::strcmp(g.first_key, entry.key) == 0) {
                    group = static_cast<GroupboxControl*>(own(std::make_unique<GroupboxControl>()));
                    group->text_set(g.caption);
                    groups.push_back({ group, {} });
                    rows[TAB_DETAILS].push_back({ group, ROW_NEW });
                }
            target = &groups.back().second;
        }
        // The flag belongs to whatever comes first for this entry. A label or a slider's low label
        // uses it up and sets it to 0, so the control itself follows on the same row. For
        // "ListLength" the label starts the row and the number box continues it.
        uint32_t flags = entry.same_row ? 0 : ROW_NEW;
        // A label before a field that has no caption of its own.
        if (!is_toggle(entry.kind) && entry.caption && *entry.caption) {
            target->push_back({ own(label_make(entry.caption)), flags });
            flags = 0;
        }
        Control* control = nullptr;
        switch (entry.kind) {
        case OptionKind::CHECK: {
            auto box = std::make_unique<CheckboxControl>();
            box->text_set(entry.caption);
            control = own(std::move(box));
            break;
        }
        case OptionKind::RADIO: {
            auto radio = std::make_unique<RadioControl>();
            radio->text_set(entry.caption);
            // Each tab holds one group of radio buttons.
            radio->group_set(entry.tab + 1);
            control = own(std::move(radio));
            break;
        }
        case OptionKind::NUMBER:
        case OptionKind::DECIMAL: {
            auto box = std::make_unique<EditboxControl>();
            box->input_type_set(entry.kind == OptionKind::NUMBER ? 1 : 5);
            // The range given here is applied again by number() in options_read(), so that a value
            // outside it in the box does not reach the options that number() reads.
            box->number_range_set(entry.minimum, entry.maximum);
            // A number field is as wide as a number, not as its row.
            box->state_set(control_state::WIDTH_MAXIMUM, true);
            if (entry.max_length > 0)
                box->limit_set(entry.max_length);
            control = own(std::move(box));
            break;
        }
        case OptionKind::SLIDER: {
            // Row order for a slider is low label, bar, high label. The high label is added
            // further down, after the bar itself has gone into the row.
            target->push_back({ own(label_make(entry.low_label)), flags });
            flags = 0;
            auto bar = std::make_unique<OptionSlider>();
            bar->vertical_set(false);
            bar->range_set(int32_t(entry.minimum), int32_t(entry.maximum));
            // One step moves the value by 1 and a page by 10. The same distances serve the range 0
            // to 100 and the range 0 to 65535.
            bar->line_distance_set(1);
            bar->page_distance_set(10);
            control = own(std::move(bar));
            break;
        }
        case OptionKind::FILE_OPEN:
        case OptionKind::FILE_SAVE: {
            auto field = std::make_unique<FileField>();
            field->wide_storage_set();
            // "Description|pattern=extension"
            const std::string choices(entry.choices);
            // Split at the last "=", as a description may contain one too. "Text Files
            // (*.txt)|*.txt=txt" gives the filter "Text Files (*.txt)|*.txt" and the extension
            // "txt".
            const size_t equals = choices.rfind('=');
            // The field is given a pointer to this filter. Each String has its own allocation, so
            // its address stays the same when m_filters grows for the next field.
            m_filters.push_back(std::make_unique<String>(choices.substr(0, equals).c_str()));
            const String extension(choices.substr(equals + 1).c_str());
            if (entry.kind == OptionKind::FILE_OPEN)
                field->open_setup(m_filters.back().get(), extension, String());
            else
                field->save_setup(m_filters.back().get(), extension, String());
            if (std::strcmp(entry.key, "Player") == 0 || std::strcmp(entry.key, "PlaylistFilepath") == 0) {
                // Stored through the UTF-8 exchange: the box's value is its UTF-16 text.
                field->edit_flags2 |= editbox_flags2::VALUE_UTF16;
                field->state_set(control_state::CONTENTS_UTF8, true);
            }
            control = own(std::move(field));
            break;
        }
        case OptionKind::HISTORY: {
            auto box = std::make_unique<HistoryCombobox>();
            box->wide_storage_set();
            // The first number limits the length of the text and the second how many earlier texts
            // are remembered: 1024 and 40 for "PlayerCaption".
            box->limits_set(entry.max_length, entry.remembered);
            control = own(std::move(box));
            break;
        }
        case OptionKind::TEXT:
        case OptionKind::SECRET: {
            // Every text box of the options keeps UTF-16 from the start, so its value is always UTF-8:
            // a narrow box turns wide only when a character outside Windows-1252 comes, and a project
            // saved then would be read back by a narrow box as Windows-1252.
            auto box = std::make_unique<EditboxControl>();
            box->wide_storage_set();
            if (entry.max_length > 0)
                box->limit_set(entry.max_length);
            if (entry.kind == OptionKind::SECRET)
                box->contents_enciphered_set(true);
            control = own(std::move(box));
            break;
        }
        case OptionKind::CHOICE: {
            auto box = std::make_unique<ComboboxControl>(true);
            // Stores the number of the chosen entry and not its text, which is why the default of
            // this kind is bound as an integer below.
            box->storage_set(COMBO_STORE_ID);
            std::string choices(entry.choices);
            size_t start = 0;
            // Walks the pairs between the "|" signs; the last one ends with the string.
            // "Always=0|Never=1|Prompt=2" adds three entries numbered 0, 1 and 2. Each pair needs
            // its "=" and a number, since std::stoi throws when it finds no digits.
            while (start < choices.size()) {
                size_t end = choices.find('|', start);
                if (end == std::string::npos)
                    end = choices.size();
                const std::string pair = choices.substr(start, end - start);
                const size_t equals = pair.find('=');
                box->entry_add(
                    String(pair.substr(0, equals).c_str()), std::stoi(pair.substr(equals + 1)), String(), 0);
                start = end + 1;
            }
            control = own(std::move(box));
            break;
        }
        case OptionKind::DEVICES:
            control = own(std::make_unique<SoundDeviceCombo>());
            break;
        case OptionKind::ADAPTERS: {
            auto box = std::make_unique<ComboboxControl>(true);
            // Stores the address text. The entries all get the number 0, so a stored number could
            // not tell one adapter from another. The list is taken once, when the tabs are built.
            box->storage_set(COMBO_STORE_TEXT);
            for (const std::string& address : adapter_addresses())
                box->entry_add(String(address.c_str()), 0, String(), 0);
            control = own(std::move(box));
            break;
        }
        }
        std::string balloon = entry.balloon_text;
        // Replaces the first "%d" only, giving "The default is 53172" in the port's help. Texts
        // without one stay as they are.
        if (const size_t at = balloon.find("%d"); at != std::string::npos)
            balloon.replace(at, 2, std::to_string(DEFAULT_REMOTE_PORT));
        control->balloon_help_set(entry.balloon_title, balloon.c_str(), nullptr, 0);
        control->help_topic_set(String(), String(entry.help_topic));
        target->push_back({ control, flags });
        // Beside the last control of a setting that reaches beyond the project: whether the value shown
        // takes effect (empty while it does). A run without a display, whose tabs nobody sees, has none.
        for (const auto& [key, kind] : CONSENT_MARK_PLACES)
            if (std::strcmp(key, entry.key) == 0 && !framework_unattended_get()) {
                // Starts empty and hidden; consent_marks_set() shows it later. Where no mark is
                // made, the pointer is not set here, and consent_marks_set() passes over a null
                // one.
                m_consent_marks[size_t(kind)] = static_cast<StaticEditbox*>(own(label_make("")));
                m_consent_marks[size_t(kind)]->state_set(control_state::FORCED_HIDDEN, true);
                target->push_back({ m_consent_marks[size_t(kind)], 0 });
            }
        if (entry.kind == OptionKind::SLIDER) {
            target->push_back({ own(label_make(entry.high_label)), 0 });
        }
        if (std::strcmp(entry.key, "Norepeat") == 0)
            control->menu_option_add(
                String("Set to current automatic value"), main_command::NOREPEAT_AUTOMATIC, nullptr, 0);
        // The buttons can be attached only to a control derived from the editbox. On an entry of
        // another kind a command would have no effect.
        if (entry.button_command) {
            if (auto* box = dynamic_cast<EditboxControl*>(control))
                box->feature_button_add(
                    String(entry.button_caption), entry.button_command, String(), 0, nullptr, String());
        }
        // The default has to have the type that the control stores: a truth value for boxes and
        // radio buttons, an integer for sliders and choices, text for the rest. "MinimumRating"
        // thus gets the text "2", but "DirectoryDeletion" the integer 2.
        Var default_value;
        if (entry.default_text) {
            if (is_toggle(entry.kind))
                default_value = Var(entry.default_text[0] == '1');
            else if (entry.kind == OptionKind::SLIDER || entry.kind == OptionKind::CHOICE)
                default_value.set_int(std::atoi(entry.default_text));
            else
                default_value = Var(String(entry.default_text));
            project.control_project_setting_bind(control, String(entry.key), default_value);
        } else {
            // An entry without default text gets its key alone. This differs from an empty
            // default, which would be bound as a value.
            project.control_project_key_set(control, String(entry.key));
        }
        // Added for each entry in table order, without the labels, marks and group boxes. Whatever
        // loops over m_bound therefore touches the settings themselves and not the texts around
        // them.
        m_bound.push_back({ &entry, control });
    }
    // A row's first control (a box's caption or a label) shares one width with the other rows' first
    // controls when something follows it: its text shows whole, and what follows lines up.
    // A mark beside a setting is not such a follower: a check box alone on its row keeps its own width.
    auto captions_align = [this](std::vector<std::pair<Control*, uint32_t>>& items) {
        // Looks at each item together with its follower; the last item has none and is left alone.
        // "Minimum rating:" followed by its number box gets the shared width, while "Play bad
        // songs", followed by a new row, does not. The check box of "AllowPowerCommands" has at
        // most its mark beside it and also keeps its own width.
        for (size_t i = 0; i + 1 < items.size(); ++i)
            if ((items[i].second & ROW_NEW) && !(items[i + 1].second & ROW_NEW)
                && std::find(m_consent_marks.begin(), m_consent_marks.end(), items[i + 1].first)
                    == m_consent_marks.end())
                items[i].second |= ROW_CAPTION;
    };
    // The flags must be final before this point, since item_add() and controls_add() receive them
    // here. The Details tab is left out of the next loop, because its rows hold one group box
    // each.
    for (auto& [box, items] : groups) {
        captions_align(items);
        for (const auto& [control, flags] : items)
            box->item_add(control, flags);
    }
    for (int32_t tab = TAB_DETAILS + 1; tab <= TAB_COMMERCIALS; ++tab)
        captions_align(rows[tab]);
    // Relies on the tab numbers being consecutive from TAB_DETAILS to TAB_COMMERCIALS; the rows
    // array is indexed in the same way. A tab outside that range needs both changed.
    for (int32_t tab = TAB_DETAILS; tab <= TAB_COMMERCIALS; ++tab)
        if (!rows[tab].empty())
            drawer.controls_add(tab, rows[tab]);
}

// Goes through m_owned and not m_bound, so that labels, marks and group boxes get the window as
// well.
void OptionControls::window_attach(Window& window)
{
    for (const auto& control : m_owned)
        control->window_set(&window);
}

// Searches by the text of the key, so a key may appear once in the table: with two entries of one
// key the first would always be found. Returns null for an unknown key and for any key before
// build().
Control* OptionControls::control_get(const char* key) const
{
    for (const auto& [entry, control] : m_bound)
        if (std::strcmp(entry->key, key) == 0)
            return control;
    return nullptr;
}

// Sets every setting alike and ignores the conditions between them. After enabling this way,
// states_update() is needed to grey out again what depends on an unchecked box.
void OptionControls::enabled_set(bool enabled)
{
    for (const auto& [entry, control] : m_bound)
        control->enabled_set(enabled);
}

namespace {

// A box that must be checked (or, with `unchecked`, must not be) for a control to be usable.
struct OptionCondition {
    // The key of the control that depends on the box.
    const char* key;
    // The key of the check box or radio button that decides.
    const char* box;
    bool unchecked = false;
};

// A control listed several times needs all of its conditions at once; one that is not listed has
// none. "Norepeat" needs both "PreventRepetition" and "NorepeatCustom". The outer box must be
// repeated for inner controls because only the check is tested, not whether the box is enabled:
// "UseStaticIP" may stay checked while "UseRemote" is off, and "RemoteIP" must then be unusable.
constexpr OptionCondition OPTION_CONDITIONS[] = {
    { "MinimumRating", "UseMinimumRating" },
    { "UnratedRating", "PlayUnrated" },
    { "Freshness", "FavorFreshness" },
    { "Player", "UsePlayer" },
    { "PlaylistFilepath", "OverridePlaylist" },
    { "Device", "DeviceUsed" },
    { "NorepeatCustom", "PreventRepetition" },
    { "Norepeat", "PreventRepetition" },
    { "Norepeat", "NorepeatCustom" },
    { "ArtistRepetition", "ConsecutiveArtist" },
    { "ConsecutiveAlbum", "ConsecutiveArtist", true },
    { "AlbumRepetition", "ConsecutiveArtist", true },
    { "AlbumRepetition", "ConsecutiveAlbum" },
    { "NameRepetition", "ConsecutiveName" },
    { "UseStaticIP", "UseRemote" },
    { "RemoteIP", "UseRemote" },
    { "RemoteIP", "UseStaticIP" },
    { "ResolveServer", "UseRemote" },
    { "ServerName", "UseRemote" },
    { "ServerName", "ResolveServer" },
    { "UseIPFile", "UseRemote" },
    { "IPFile", "UseRemote" },
    { "IPFile", "UseIPFile" },
    { "StoreIPFile", "StoreIP" },
    { "WOLPassword", "WOLPasswordUsed" },
    { "AdapterIP", "AdapterIPUsed" },
};

// The options of the commercials, usable only while there is a commercial.
constexpr const char* COMMERCIAL_KEYS[] = { "CommFactor", "CommRepetition" };

} // namespace

// Works out each control's state afresh from the current checks, so it has to run again after a
// box changes, a project opens or closes, or the number of commercials changes. The order of the
// entries does not matter, as no result depends on the state given to another control.
void OptionControls::states_update(bool open, int32_t commercial_rows)
{
    for (const auto& [entry, control] : m_bound) {
        bool usable = open;
        for (const OptionCondition& condition : OPTION_CONDITIONS) {
            // Once a condition has failed, the later ones are passed over, so that a fulfilled one
            // cannot make the control usable again.
            if (!usable || std::strcmp(condition.key, entry->key) != 0)
                continue;
            const Control* box = control_get(condition.box);
            // For a normal condition the check must be set, for an `unchecked` one it must be
            // clear. With "ConsecutiveArtist" checked, "ArtistRepetition" is usable (true !=
            // false) and "ConsecutiveAlbum" is not (true != true is false). A condition whose box
            // does not exist leaves the control disabled.
            usable = box && box->checked_is() != condition.unchecked;
        }
        for (const char* key : COMMERCIAL_KEYS)
            if (std::strcmp(key, entry->key) == 0)
                usable = usable && commercial_rows > 0;
        control->enabled_set(usable);
    }
}

// A key without a control counts as not checked.
bool OptionControls::is_checked(const char* key) const
{
    const Control* control = control_get(key);
    return control && control->checked_is();
}

// Reads the controls as they stand now, not the values stored in the project, so an edit counts at
// once. Each number falls back to the same default as in the table; change both together.
void OptionControls::options_read(AppOptions& options) const
{
    const auto checked = [this](const char* key) { return is_checked(key); };
    // A number as the option uses it: from the first digit of the box, kept inside the range; the
    // default when the box holds none.
    auto number = [this](const char* key, double fallback) {
        for (const auto& [entry, control] : m_bound) {
            if (std::strcmp(entry->key, key) != 0)
                continue;
            double value;
            // A slider has no text to read. Its value comes straight from the scrollbar and is
            // then limited like the others.
            if (entry->kind == OptionKind::SLIDER) {
                value = static_cast<ScrollbarControl*>(control)->value_get();
            } else {
                value = leading_number(wide_view(box_text_wide(control)), entry->kind == OptionKind::DECIMAL);
                if (std::isnan(value))
                    return fallback;
            }
            // A minimum and maximum of 0 mean that the entry has no range. Otherwise the value is
            // brought to the nearer end: "0" in "ListLength" becomes 1, and "250" in
            // "MinimumRating" becomes 100.
            if (entry->minimum != 0 || entry->maximum != 0)
                value = std::max(std::min(value, entry->maximum), entry->minimum);
            return value;
        }
        return fallback;
    };
    auto wide_text = [this](const char* key) { return box_text_wide(control_get(key)); };
    // The "Personal" button is not read: the two share a radio group, so an unchecked "Party"
    // stands for the personal ratings.
    options.party = checked("Party");
    options.list_length = int32_t(number("ListLength", 100));
    options.play_bad = checked("PlayBad");
    options.use_minimum_rating = checked("UseMinimumRating");
    options.minimum_rating = int32_t(number("MinimumRating", 2));
    options.play_unrated = checked("PlayUnrated");
    options.unrated_rating = int32_t(number("UnratedRating", 1));
    options.use_rating_factor = checked("UseRatingFactor");
    options.rating_factor = int32_t(number("RatingFactor", 50));
    options.favor_freshness = checked("FavorFreshness");
    options.freshness = int32_t(number("Freshness", 50));
    options.comm_factor = number("CommFactor", 0.5);
    options.comm_repetition = checked("CommRepetition");
    options.prevent_repetition = checked("PreventRepetition");
    options.norepeat_custom = checked("NorepeatCustom");
    // The integer value of the box as it stands, outside the range too: a blank box remembers nothing.
    const double norepeat = leading_number(wide_view(wide_text("Norepeat")), false);
    // The limits come before the conversion, because turning a double outside the range of int32_t
    // into an integer is undefined in C++. A blank box gives 0.
    options.norepeat
        = std::isnan(norepeat) ? 0 : int32_t(std::clamp(norepeat, double(INT32_MIN), double(INT32_MAX)));
    options.consecutive_artist = checked("ConsecutiveArtist");
    options.artist_repetition = int32_t(number("ArtistRepetition", 4));
    options.consecutive_album = checked("ConsecutiveAlbum");
    options.album_repetition = int32_t(number("AlbumRepetition", 4));
    options.consecutive_name = checked("ConsecutiveName");
    options.name_repetition = int32_t(number("NameRepetition", 4));
    options.always_m3u = checked("AlwaysM3U");
    options.use_player = checked("UsePlayer");
    // Read through value_text_wide(), since this field may be showing another form of its text.
    // The playlist's path below is not among the fields that do so, and its box text is the value.
    options.player = value_text_wide("Player");
    options.override_playlist = checked("OverridePlaylist");
    options.playlist_filepath = wide_text("PlaylistFilepath");
    options.use_remote = checked("UseRemote");
}

// Gathers what the decision about consent depends on. The texts are the real values even while the
// fields show another form, so that the decision concerns what would take effect. They are
// converted to UTF-8, and the port stays text, exactly as typed and without a range applied.
void OptionControls::consent_options_read(ConsentOptions& options) const
{
    const auto text = [this](const char* key) { return utf8_from_wide(value_text_wide(key)); };
    options.use_player = is_checked("UsePlayer");
    options.player = text("Player");
    options.server_on_open = is_checked("ListenImmediately");
    options.allowed_peers = text("AllowedPeers");
    options.power_commands = is_checked("AllowPowerCommands");
    options.window_by_class = is_checked("UsePlayerClass");
    options.window_caption = text("PlayerCaption");
    options.window_class = text("PlayerClass");
    options.use_remote = is_checked("UseRemote");
    // The first checked button wins, in the order static address, name, file. None is given when
    // no button is checked, which also holds before build().
    options.remote_by = is_checked("UseStaticIP") ? RemoteServerBy::StaticIP
        : is_checked("ResolveServer")             ? RemoteServerBy::Name
        : is_checked("UseIPFile")                 ? RemoteServerBy::File
                                                  : RemoteServerBy::None;
    options.remote_ip = text("RemoteIP");
    options.server_name = text("ServerName");
    options.address_file = text("IPFile");
    options.remote_port = text("RemotePort");
}

// Brings the marks in line with the refused kinds and returns whether any of them changed. A mark
// that already has the right text is left alone, so repeated calls with the same list cause no new
// layout.
bool OptionControls::consent_marks_set(const std::vector<ConsentKind>& refused)
{
    bool changed = false;
    for (int32_t i = 0; i < CONSENT_KIND_COUNT; ++i) {
        StaticEditbox* mark = m_consent_marks[size_t(i)];
        // A run without a display makes no marks, so the pointer can be null here.
        if (!mark)
            continue;
        const bool shown = std::find(refused.begin(), refused.end(), ConsentKind(i)) != refused.end();
        const char* text = shown ? CONSENT_MARK_TEXT : "";
        if (mark->text_equals(String(text)))
            continue;
        (void)mark->text_set(text);
        // Without its text it takes no room: the layout passes it by.
        mark->state_set(control_state::FORCED_HIDDEN, !shown);
        mark->hidden_set(!shown);
        // Its group arranges its rows again, and the tab its groups (a group's height follows its rows).
        for (Control* holder = mark->parent_control_get(); holder; holder = holder->parent_control_get())
            holder->relayout();
        changed = true;
    }
    return changed;
}

// Null when no mark was made for this kind.
StaticEditbox* OptionControls::consent_mark_get(ConsentKind kind) const
{
    return m_consent_marks[size_t(kind)];
}

// Tells which kind of consent a control belongs to, or nothing for an ordinary setting. The list
// includes the boxes and radio buttons that switch a setting on, not just its text fields, because
// changing either alters what would take effect.
std::optional<ConsentKind> OptionControls::consent_kind_of(const Control* control) const
{
    static const std::pair<const char*, ConsentKind> KINDS[] = {
        { "UsePlayer", ConsentKind::Player },
        { "Player", ConsentKind::Player },
        { "ListenImmediately", ConsentKind::ServerOnOpen },
        { "AllowedPeers", ConsentKind::Peers },
        { "AllowPowerCommands", ConsentKind::Power },
        { "UsePlayerCaption", ConsentKind::PlayerWindow },
        { "PlayerCaption", ConsentKind::PlayerWindow },
        { "UsePlayerClass", ConsentKind::PlayerWindow },
        { "PlayerClass", ConsentKind::PlayerWindow },
        { "UseRemote", ConsentKind::RemoteServer },
        { "UseStaticIP", ConsentKind::RemoteServer },
        { "RemoteIP", ConsentKind::RemoteServer },
        { "ResolveServer", ConsentKind::RemoteServer },
        { "ServerName", ConsentKind::RemoteServer },
        { "UseIPFile", ConsentKind::RemoteServer },
        { "IPFile", ConsentKind::RemoteServer },
        { "RemotePort", ConsentKind::RemoteServer },
    };
    // Needed before the search: control_get() returns null for a key without a control, and a null
    // argument would match that. Before build() it would be reported as ConsentKind::Player.
    if (!control)
        return std::nullopt;
    for (const auto& [key, kind] : KINDS)
        if (control_get(key) == control)
            return kind;
    return std::nullopt;
}

namespace {

// The text fields of the settings that reach beyond the project, by kind.
constexpr std::pair<const char*, ConsentKind> CONSENT_TEXT_FIELDS[] = {
    { "Player", ConsentKind::Player },
    { "AllowedPeers", ConsentKind::Peers },
    { "PlayerCaption", ConsentKind::PlayerWindow },
    { "PlayerClass", ConsentKind::PlayerWindow },
    { "RemoteIP", ConsentKind::RemoteServer },
    { "ServerName", ConsentKind::RemoteServer },
    { "IPFile", ConsentKind::RemoteServer },
    { "RemotePort", ConsentKind::RemoteServer },
};

bool same_text(const String& a, const String& b)
{
    return wide_view(a) == wide_view(b);
}

// A field's text put in place by the program: no change is told (nothing was typed), and nothing is
// left to undo, so that Ctrl+Z never brings back a text the field did not show.
void field_text_put(EditboxControl& box, const String& text)
{
    (void)box.text_set_wide_units(text.data_wide(), text.length_wide());
    // Comes after the new text is in place, so that the replacement itself cannot be undone
    // either.
    box.undo_clear();
}

} // namespace

// Returns the record of a field only while its box still holds the shown form. Once something else
// has been typed or set, the record is out of date and the box's own text counts. The pointer
// leads into m_shown_fields and must not be used after that vector changes.
const OptionControls::ShownField* OptionControls::shown_field_get(const Control* control) const
{
    for (const ShownField& field : m_shown_fields)
        if (field.box == control && same_text(box_text_wide(field.box), field.shown))
            return &field;
    return nullptr;
}

// Shows the text fields of the refused kinds in their shown form, keeping the value aside, and
// puts the values back into fields no longer refused. It can be called again at any time with the
// current list: a refused field that already shows its form is left as it is, and one that was
// typed into is taken up anew with its new text.
void OptionControls::consent_fields_show(const std::vector<ConsentKind>& refused)
{
    for (const auto& [key, kind] : CONSENT_TEXT_FIELDS) {
        auto* box = dynamic_cast<EditboxControl*>(control_get(key));
        if (!box)
            continue;
        const ShownField* shown = shown_field_get(box);
        const bool is_refused = std::find(refused.begin(), refused.end(), kind) != refused.end();
        // Must happen before the record is erased below, since the value is read from it.
        if (shown && !is_refused)
            field_text_put(*box, shown->value);
        if (shown && is_refused)
            continue;
        // A field that shows its value now (put back, set by the program or typed) keeps nothing aside.
        std::erase_if(m_shown_fields, [box](const ShownField& field) { return field.box == box; });
        if (!is_refused)
            continue;
        const String value = box_text_wide(box);
        // Where the shown form is the same as the value there is nothing to keep aside, and the
        // field stays free of a record. This also means that in every record value and shown
        // differ, which consent_fields_values_put() needs to tell the two states apart.
        const String text = wide_string(wide_shown_whole(wide_view(value), SIZE_MAX));
        if (same_text(text, value))
            continue;
        field_text_put(*box, text);
        // A field that would not hold the shown form as it is (a limit, a mask of its own) keeps the value.
        if (!same_text(box_text_wide(box), text)) {
            // Without this check a shortened shown form would not match the record,
            // shown_field_get() would find nothing, and the altered text would be taken for the
            // value.
            field_text_put(*box, value);
            continue;
        }
        m_shown_fields.push_back({ box, kind, value, text });
    }
}

// Drops the records without touching the boxes. From then on the text standing in a box is its
// value, so a field still showing its other form would be read in that form.
void OptionControls::consent_fields_forget()
{
    m_shown_fields.clear();
}

// Does the same for the fields of one kind: what they show now counts as their value, and the
// other kinds keep their records.
void OptionControls::consent_fields_seen(ConsentKind kind)
{
    std::erase_if(m_shown_fields, [kind](const ShownField& field) { return field.kind == kind; });
}

// With true, puts the real values into the boxes so that they can be written; with false, puts the
// shown forms back. The records stay in place meanwhile, and value_text_wide() is right in both
// states: while a box holds its value no shown form matches, and the box's own text is returned.
void OptionControls::consent_fields_values_put(bool values)
{
    for (ShownField& field : m_shown_fields) {
        // A box that holds neither the expected form nor an unchanged text was edited in the
        // meantime and is not overwritten. The test also makes a second call with the same
        // argument do nothing, so the saved history state is not replaced by the temporary one.
        if (!same_text(box_text_wide(field.box), values ? field.shown : field.value))
            continue;
        field_text_put(*field.box, values ? field.value : field.shown);
        // A field that remembers what it held (its drop-down list, kept with the user's settings) does
        // not learn the value while it stands there only to be written: the person never saw it.
        if (auto* history = dynamic_cast<HistoryCombobox*>(field.box)) {
            if (values) {
                // Remembers whether the history was already off, so that putting the shown form
                // back does not switch on a history that was disabled before.
                field.history_off = history->disabled;
                history->disabled = true;
            } else {
                history->disabled = field.history_off;
            }
        }
    }
}

// The value of a field as the program should use it: the one kept aside while the box shows its
// other form, otherwise the box's text. An unknown key, or a control that is no editbox, gives an
// empty text.
String OptionControls::value_text_wide(const char* key) const
{
    Control* control = control_get(key);
    if (const ShownField* shown = shown_field_get(control))
        return shown->value;
    return box_text_wide(control);
}

// Sets the count to a tenth of the songs, rounded down and at most 400: 1234 songs give 123, and
// 5000 give 400. Does nothing before build(), when the box does not exist yet.
void OptionControls::norepeat_automatic_set(int32_t song_count)
{
    if (Control* norepeat = control_get("Norepeat"))
        norepeat->text_set(std::to_string(std::min(400, song_count / 10)).c_str());
}
