// Any bytes as "Media Players.INI", in a home folder of the target's own: the player list is read, each
// listed player (the first few) is imported into the keystroke settings and its buttons are made. Nothing
// may crash or run on for ever whatever counts the file gives; a player's keys come from entries of
// exactly three fields; the buttons carry commands of the keystroke range, each row's once, in order.
#include "app/remote/media_players.h"
#include "tests/support/fuzz_home.h"

#include <cstddef>
#include <cstdint>
#include <cstdlib>
#include <string>
#include <vector>

extern "C" int LLVMFuzzerTestOneInput(const uint8_t* data, size_t size)
{
    if (size > 1 << 16)
        return 0;
    fuzz_home_write(MEDIA_PLAYERS_FILE_NAME, data, size);
    const MediaPlayerCatalog catalog(fuzz_home_at(MEDIA_PLAYERS_FILE_NAME));
    std::vector<std::string> names;
    std::string message;
    if (!catalog.names_load(names, message)) {
        if (message.empty())
            std::abort();
        return 0;
    }
    for (size_t i = 0; i < names.size() && i < 4; ++i) {
        MediaPlayerPreset preset;
        if (!catalog.preset_load(names[i], preset, message))
            continue;
        for (const MediaPlayerKey& key : preset.keys)
            if (key.function.find(';') != std::string::npos || key.keys.find(';') != std::string::npos)
                std::abort();
        KeystrokeSettings settings;
        keystroke_settings_import(settings, preset);
        int32_t previous = KEYSTROKE_COMMAND_FIRST - 1;
        for (const KeystrokeButton& button : keystroke_buttons_get(settings)) {
            if (button.command <= previous || button.command > KEYSTROKE_COMMAND_LAST)
                std::abort();
            previous = button.command;
        }
    }
    return 0;
}
