/*
 * Reads the known media players and their keystroke presets from an INI file and turns a chosen
 * preset into settings and buttons. A name from names_load is passed to preset_load, where it
 * serves as the section name; keystroke_settings_import copies the preset into the settings, and
 * keystroke_buttons_get derives the buttons from the table. Text is converted from the file's ANSI
 * form to UTF-8 on reading, and a player's name is converted back to address its section. The file
 * is read again on each load, so nothing is cached between calls.
 */
#include "app/remote/media_players.h"

#include "app/remote/remote_protocol.h"
#include "framework/persistence/ini_profile.h"
#include "framework/platform/path.h"

#include <algorithm>
#include <cstdio>
#include <cstdlib>
#include <sys/stat.h>

namespace {

// The path in the framework's narrow form: plain when it is ASCII, else marked as UTF-8.
String narrow_path(const std::string& path)
{
    for (char c : path) {
        if (static_cast<unsigned char>(c) >= 0x80)
            return String((std::string(1, PATH_UTF8_MARKER) + path).c_str());
    }
    return String(path.c_str());
}

// A missing key reads as an empty text, so callers cannot tell it from a key with no value.
std::string value_read(const char* section, const char* key, const String& path)
{
    String value = ini_read_string(section, key, "", path);
    return remote_ansi_to_utf8(std::string_view(value.data(), size_t(value.length())));
}

// stat follows symbolic links, so a link to a regular file counts as existing, while a directory
// does not.
bool file_exists(const std::string& path)
{
    struct stat info { };
    return !path.empty() && ::stat(path.c_str(), &info) == 0 && S_ISREG(info.st_mode);
}

bool is_blank_text(std::string_view text)
{
    return remote_trim(text).empty();
}

// The first snprintf only measures, the second writes. Its size of text.size() + 1 covers the
// string's own terminator, which is overwritten with the same NUL. A format with a single %s
// ignores the second text.
std::string formatted(const char* format, const std::string& first, const std::string& second = std::string())
{
    int length = std::snprintf(nullptr, 0, format, first.c_str(), second.c_str());
    std::string text(size_t(length > 0 ? length : 0), '\0');
    std::snprintf(text.data(), text.size() + 1, format, first.c_str(), second.c_str());
    return text;
}

} // namespace

bool MediaPlayerCatalog::names_load(std::vector<std::string>& names, std::string& message) const
{
    if (!file_exists(m_path)) {
        message = formatted("The file \"%s\" could not be opened.", m_path);
        return false;
    }
    const String path = narrow_path(m_path);
    const int32_t count = std::min(ini_read_int("Players", "NumPlayers", 0, path), MEDIA_PLAYERS_LISTED_MAX);
    if (count <= 0) {
        message = formatted("The file \"%s\" does not list any media players.", m_path);
        return false;
    }
    // The caller's list is cleared only after both checks, so a failed load leaves the old names
    // in place.
    names.clear();
    for (int32_t i = 1; i <= count; ++i) {
        std::string key = "Player" + std::to_string(i);
        std::string name = value_read("Players", key.c_str(), path);
        // Skipped blanks close the gap: with Player2 blank, Player3 becomes names[1], so a
        // position in the list is not the number in the file.
        if (!is_blank_text(name))
            names.push_back(name);
    }
    return true;
}

bool MediaPlayerCatalog::preset_load(
    const std::string& name, MediaPlayerPreset& out, std::string& message) const
{
    if (is_blank_text(name)) {
        message = "You must select your media player first.\r\n\r\nNote:  this button will overwrite all "
                  "settings in "
                  "the Keystroke tab.";
        return false;
    }
    if (!file_exists(m_path)) {
        message = formatted("The file \"%s\" could not be opened.", m_path);
        return false;
    }
    const String path = narrow_path(m_path);
    const std::string section = remote_utf8_to_ansi(name);
    const int32_t count = std::min(ini_read_int(section.c_str(), "NumKeys", 0, path), MEDIA_PLAYER_KEYS_MAX);
    if (count <= 0) {
        message = formatted("The file \"%s\" does not list any keys for \"%s\".", m_path, name);
        return false;
    }
    MediaPlayerPreset preset;
    preset.name = name;
    preset.comments = value_read(section.c_str(), "Comments", path);
    preset.window_caption = value_read(section.c_str(), "WindowCaption", path);
    preset.window_class = value_read(section.c_str(), "WindowClass", path);
    for (int32_t i = 1; i <= count; ++i) {
        std::string key = "Key" + std::to_string(i);
        std::string entry = value_read(section.c_str(), key.c_str(), path);
        std::vector<std::string> fields;
        size_t start = 0;
        // Splits at every ';' and keeps empty fields: "Play;x;3" gives three fields, "Play;;3"
        // also three with an empty key text, and "Play;x;3;" gives four and is skipped below.
        for (;;) {
            size_t end = entry.find(';', start);
            fields.push_back(entry.substr(start, end == std::string::npos ? std::string::npos : end - start));
            if (end == std::string::npos)
                break;
            start = end + 1;
        }
        if (fields.size() != 3)
            continue;
        // An image number that does not start with digits becomes 0, because strtol returns 0 when
        // it can convert nothing.
        preset.keys.push_back(
            { fields[0], fields[1], int32_t(std::strtol(fields[2].c_str(), nullptr, 10)), false });
    }
    // The preset is built aside and moved out at the end, so out is unchanged on each failure
    // path.
    out = std::move(preset);
    return true;
}

void keystroke_settings_import(KeystrokeSettings& settings, const MediaPlayerPreset& preset)
{
    settings.caption = preset.window_caption;
    settings.class_name = preset.window_class;
    // Both switches may end up on; the settings' own accessors then choose the class. The previous
    // table is replaced as a whole, including its ignore marks.
    settings.use_caption = !settings.caption.empty();
    settings.use_class = !settings.class_name.empty();
    settings.table = preset.keys;
}

std::vector<KeystrokeButton> keystroke_buttons_get(const KeystrokeSettings& settings)
{
    std::vector<KeystrokeButton> buttons;
    const int32_t rows = int32_t(settings.table.size());
    for (int32_t row = 0; row < rows && KEYSTROKE_COMMAND_FIRST + row <= KEYSTROKE_COMMAND_LAST; ++row) {
        const MediaPlayerKey& key = settings.table[size_t(row)];
        if (key.ignore || is_blank_text(key.function))
            continue;
        // The command number comes from the table row, not from the button's position, so a
        // command minus 2000 indexes the table directly. If row 1 is ignored, rows 0 and 2 get
        // 2000 and 2002. Rows from index 100 on get no button.
        buttons.push_back({ key.function, key.icon, KEYSTROKE_COMMAND_FIRST + row });
    }
    return buttons;
}

// An existing regular file is enough to pass; whether it can be executed is not tested.
bool media_player_check(bool use_player, const std::string& player_path, std::string& message)
{
    if (!use_player)
        return true;
    if (player_path.empty()) {
        message = "You have not specified the filename of the media player.";
        return false;
    }
    if (!file_exists(player_path)) {
        message = formatted("The media player you have specified, \"%s\", does not exist.", player_path);
        return false;
    }
    return true;
}
