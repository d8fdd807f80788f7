#pragma once

#include "framework/core/string.h"

#include <cstdint>
#include <string>
#include <vector>

// Starting the program from the desktop rather than from its own window: "Play with Tembrola" among the
// programs a file manager offers for songs ("Open With"), and an entry in the user's autostart folder that
// opens a project at log-in. Both write command lines in the program's own switch syntax.
//
// The verb is one desktop entry in the user's applications folder whose MIME types are those of the
// chosen extensions (the shared MIME database says which type an extension has); it needs no rights
// beyond the user's own.

inline constexpr const char16_t* SHELL_VERB_NAME = u"Play with Tembrola";
inline constexpr const char16_t* SHELL_VERB_ENTRY_NAME = u"tembrola-play.desktop";
inline constexpr const char* SHELL_EXTENSIONS_DEFAULT = "mp2,mp3,wma,aac,flac,m4a,mpc,ogg,wav,dsf,dff";

// The extension text as stored: periods, asterisks, question marks, double quotes, slashes and colons
// removed, semicolons turned into commas.
std::u16string shell_extensions_clean(const std::u16string& text);
// The extensions of a text: split at ',', leading '*', '.' and blanks (and trailing blanks) removed,
// empty ones dropped.
std::vector<std::u16string> shell_extensions_split(const std::u16string& text);

// Where the verb's entry lives: the applications folder of the user's data folder.
String shell_verb_entry_path();
// Writes the verb for the extensions: the program minimised, closing after it has played the opened
// file with the project. The entry holds the types of the extensions the MIME database knows; false
// when any extension has no known type or is not a plain name (the others stay written), or when the
// entry cannot be written.
bool shell_verb_install(
    const String& program_wide, const String& project_wide, const std::vector<std::u16string>& extensions);
// Removes the verb; nothing happens when there is none.
void shell_verb_remove();

// The autostart actions, in the order of the "Action:" list.
enum AutostartAction : int32_t {
    AUTOSTART_NONE = 0,
    AUTOSTART_SERVER_MODE = 1,
    AUTOSTART_GENERATE_PLAY_SAVE = 2,
    AUTOSTART_PLAY = 3,
    AUTOSTART_SHUFFLE_PLAY = 4,
};
// The autostart entry's arguments: the action's switch, "/c " when terminating after generate-play-save
// or play, "/m " when minimised, then the project in double quotes.
std::u16string autostart_arguments(
    int32_t action, bool minimize, bool terminate, const std::u16string& project);
// The same as the arguments of the entry's command, each one argument (the project's path whatever it
// holds).
std::vector<String> autostart_argument_list(
    int32_t action, bool minimize, bool terminate, const std::u16string& project);
// Why the autostart entry cannot be written for these paths, in words; empty when it can.
std::u16string autostart_unwritable_reason(const String& program_wide, const String& project_wide);
// The autostart entry of the product: the autostart folder joined with the product's name and ".desktop".
String autostart_shortcut_path(const String& product_name_wide);
// Writes (enable) or deletes the autostart entry; false with the last error set when that fails (a
// missing entry counts as deleted).
bool autostart_shortcut_write(bool enable, const String& product_name_wide, const String& program_wide,
    const String& project_wide, int32_t action, bool minimize, bool terminate);
