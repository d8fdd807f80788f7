#pragma once

#include <cstdint>
#include <string>
#include <vector>

// The media players the program knows and the keystroke settings that steer one of them.
//
// "Media Players.INI" lies read-only beside the program. Its section "Players" holds "NumPlayers" and
// "Player1".."PlayerN", the display names; each player's own section (named by its display name) holds
// "NumKeys", "Comments", "WindowCaption", "WindowClass" and "Key1".."KeyN", each key being three fields
// separated by ';': the button's caption, the key text and the button's image number. The file is
// Windows-1252 text; the texts here are UTF-8.

inline constexpr const char* MEDIA_PLAYERS_FILE_NAME = "Media Players.INI";
// The most players read from the file, whatever count it gives (a count of two thousand million would
// read the file for hours): more than anyone keeps. MEDIA_PLAYER_KEYS_MAX below does the same for keys.
inline constexpr int32_t MEDIA_PLAYERS_LISTED_MAX = 256;

struct MediaPlayerKey {
    std::string function; // the button's caption
    std::string keys; // the key text ("Ctrl+P", "Alt+Shift+Right", "x,Enter")
    int32_t icon = 0; // the button's image number
    bool ignore = false; // a row of the keystroke table that makes no button
    bool operator==(const MediaPlayerKey&) const = default;
};

struct MediaPlayerPreset {
    std::string name;
    std::string comments;
    std::string window_caption;
    std::string window_class;
    std::vector<MediaPlayerKey> keys;
};

// The file of known players. Messages are the user's texts, with the file's path in them.
class MediaPlayerCatalog {
public:
    explicit MediaPlayerCatalog(std::string path)
        : m_path(std::move(path))
    {
    }
    const std::string& path_get() const { return m_path; }

    // The players' display names in file order, blank ones left out. False with the message when the
    // file is missing or lists no player.
    [[nodiscard]] bool names_load(std::vector<std::string>& names, std::string& message) const;
    // One player's window and keys. An entry that does not have exactly three fields is skipped. False
    // with the message for a blank name, a missing file or a player without keys.
    [[nodiscard]] bool preset_load(
        const std::string& name, MediaPlayerPreset& out, std::string& message) const;

private:
    std::string m_path;
};

// The Keystroke tab's settings as the main window holds them.
struct KeystrokeSettings {
    bool use_caption = false;
    std::string caption;
    bool use_class = false;
    std::string class_name;
    std::vector<MediaPlayerKey> table;

    // The window text keys go to: the class when "by class" is on, else the caption.
    bool is_by_class() const { return use_class; }
    const std::string& window_text_get() const { return use_class ? class_name : caption; }
};

// Takes a player's preset into the settings: caption and class, the choice of the two (the class wins
// when both are given), and the table.
void keystroke_settings_import(KeystrokeSettings& settings, const MediaPlayerPreset& preset);

// One keystroke button of the main window.
struct KeystrokeButton {
    std::string caption;
    int32_t icon = 0;
    int32_t command = 0; // 2000 + the row's index in the table
};
inline constexpr int32_t KEYSTROKE_COMMAND_FIRST = 2000;
inline constexpr int32_t KEYSTROKE_COMMAND_LAST = 2099;
// The most keys read for a player: as many as make buttons.
inline constexpr int32_t MEDIA_PLAYER_KEYS_MAX = KEYSTROKE_COMMAND_LAST - KEYSTROKE_COMMAND_FIRST + 1;
// A button for each row with a function name that is not blank and without its ignore mark.
std::vector<KeystrokeButton> keystroke_buttons_get(const KeystrokeSettings& settings);

// Before a file goes to the player: with "UsePlayer" on the player's path must be given and name an
// existing file. False with the message otherwise.
bool media_player_check(bool use_player, const std::string& player_path, std::string& message);
