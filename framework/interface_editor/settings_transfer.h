#pragma once
// Export and import of framework settings: chosen groups of settings, and the interface colours, written
// to a CVX file (an INI file in the skin-file layout: [Colors] holds colours, [Corvane] settings) and
// read back into the running framework. A full skin file can be imported the same way.
//
// Two rules keep a CVX file harmless to share and to receive:
// - An export never writes an enciphered setting (the mail passwords): it is left out, and the export
//   tells the user so. Writing it would put the password in the file in plain text.
// - An import changes only settings the framework knows, and only to values it can hold: a number
//   setting takes only a number, a setting with a range only a value inside it. Anything else in the
//   file is passed over and counted.

#include "framework/core/string.h"

#include <cstdint>
#include <vector>

class WindowBase;

// The choice that stands for all interface colours.
inline constexpr const char* SETTINGS_EXPORT_SKIN_CHOICE = "Skin";

// The export choices: "Skin" and every settings group path that holds at least one setting, sorted.
std::vector<String> settings_export_choices();
// A choice as the list shows it: each backslash of the path becomes a blank.
String settings_export_choice_display(const String& choice);

struct SettingsExportResult {
    int32_t settings_written = 0;
    bool colours_written = false;
    std::vector<String> left_out; // keys of the enciphered settings that were not written
};

// Writes the chosen groups into the CVX file at path (narrow path form), in the order given: "Skin"
// writes all colours, any other choice every setting of exactly that group under [Corvane]. With
// overwrite the file is deleted first; otherwise its other keys stay and the written ones are replaced.
SettingsExportResult settings_export_write(
    const String& path, const std::vector<String>& choices, bool overwrite);

// What an export tells the user about the settings it left out; empty when none were.
String settings_export_left_out_text(const SettingsExportResult& result);

struct SettingsImportResult {
    bool loaded = false; // the file could be read
    int32_t settings_taken = 0;
    int32_t settings_refused = 0; // known settings whose value was not a value the setting can hold
};

// Applies a CVX or skin file: settings of [Corvane] that pass the checks above are stored and
// announced, the colours of [Colors] that differ are applied, and the colours are saved. Settings and
// colours the file does not name keep their values.
SettingsImportResult settings_import_file(const String& path);

// Whether the stored text is a value the setting can hold (see above). Unknown settings hold nothing.
bool settings_import_value_is_valid(int32_t number, const String& text);

// The open or save dialog for the editor's files, with the path in its narrow form on both sides and the
// filter ("name|patterns"), extension and caption as ASCII. True with the chosen path.
bool editor_file_choose(WindowBase* owner, uint32_t flags, String& path, const char* filter,
    const char* extension, const char* caption);

// ---- The editor's commands (File menu: 11381 "Export settings", 11382 "Import settings") ----
// Both start at and update the editor's export path. settings_import answers true when the file was
// applied; the editor then reloads its setting controls and refreshes.
inline constexpr int32_t COMMAND_SETTINGS_EXPORT = 11381;
inline constexpr int32_t COMMAND_SETTINGS_IMPORT = 11382;
void settings_export(WindowBase* editor, String& export_path);
bool settings_import(WindowBase* editor, String& export_path);
