/*
 * Moves groups of settings and the interface colours between the running framework and a file.
 * Export runs through the choices, a check list and a file dialog to settings_export_write, which
 * scans the settings table once per choice. Import loads the file, copies the entries that belong
 * to known colours and valid settings into a second document, and hands only that document to
 * skin_apply. The two commands at the end wrap this work in dialogs and remember the chosen path
 * for the next one.
 */
#include "framework/interface_editor/settings_transfer.h"

#include "framework/controls/error_box.h"
#include "framework/controls/message_window.h"
#include "framework/desktop/message_pumps.h"
#include "framework/dialogs/pickers/file_prompts.h"
#include "framework/dialogs/windows/choice_windows.h"
#include "framework/drawing/interface_colors.h"
#include "framework/interface_editor/settings_pages.h"
#include "framework/persistence/ini_file.h"
#include "framework/persistence/settings_store.h"
#include "framework/platform/file_operations.h"
#include "framework/platform/path.h"
#include "framework/skins/skin_files.h"
#include "framework/window/window_base.h"

#include <algorithm>
#include <cerrno>
#include <cmath>
#include <cstdlib>
#include <cstring>
#include <string>

namespace {

const char* const EXPORT_CAPTION = "Export Corvane Settings";
const char* const IMPORT_CAPTION = "Import Corvane Settings";
const char* const CVX_FILTER = "Corvane Configuration Files (*.CVX)|*.cvx";
const char* const CVX_EXTENSION = "cvx";
const char* const SECTION_COLORS = "Colors";
const char* const SECTION_SETTINGS = "Corvane";

// The control font size is kept within these points by the settings store whatever the file says.
constexpr int32_t CONTROL_FONT_SIZE = 1;
constexpr double CONTROL_FONT_SIZE_MIN = 2.0;
constexpr double CONTROL_FONT_SIZE_MAX = 50.0;

// Relies on the order of the VAR constants: VAR_BOOL to VAR_DOUBLE must stay one run with only
// numeric kinds in it. VAR_TERNARY is named separately.
bool kind_is_numeric(int32_t kind)
{
    return (kind >= VAR_BOOL && kind <= VAR_DOUBLE) || kind == VAR_TERNARY;
}

// The number a text holds as a whole (blanks around it allowed); false for anything else.
bool text_number(const String& text, double& out)
{
    std::string s(text.data(), size_t(text.length()));
    const size_t first = s.find_first_not_of(" \t");
    if (first == std::string::npos)
        return false;
    const size_t last = s.find_last_not_of(" \t");
    s = s.substr(first, last - first + 1);
    char* end = nullptr;
    // strtod sets errno on overflow but never clears it, so an old error left there would refuse a
    // good number.
    errno = 0;
    const double value = std::strtod(s.c_str(), &end);
    // The end must be reached, so "12 px" is refused instead of read as 12.
    if (errno != 0 || end != s.c_str() + s.size() || !std::isfinite(value))
        return false;
    out = value;
    return true;
}

bool group_has_setting(const String& group, int32_t& count)
{
    count = 0;
    int32_t cursor = 0;
    for (Corvane_Setting* setting = settings_first(cursor); setting; setting = settings_next(cursor))
        if (setting->page && group.equals(String(setting->page)))
            ++count;
    return count > 0;
}

} // namespace

// ---- Choices ----

std::vector<String> settings_export_choices()
{
    std::vector<String> choices { String(SETTINGS_EXPORT_SKIN_CHOICE) };
    for (const String& path : settings_page_paths()) {
        int32_t count = 0;
        if (!path.is_empty() && group_has_setting(path, count))
            choices.push_back(path);
    }
    // Byte order, so capitals sort before small letters and "Skin" lands among the group paths.
    std::sort(choices.begin(), choices.end(),
        [](const String& a, const String& b) { return std::strcmp(a.data(), b.data()) < 0; });
    return choices;
}

String settings_export_choice_display(const String& choice)
{
    std::string text(choice.data(), size_t(choice.length()));
    std::replace(text.begin(), text.end(), '\\', ' ');
    return String(text.c_str());
}

// ---- Export ----

SettingsExportResult settings_export_write(
    const String& path, const std::vector<String>& choices, bool overwrite)
{
    SettingsExportResult result;
    // Deleted once, before the loop; deleting per choice would lose the groups already written.
    if (overwrite && file_exists(path))
        (void)file_delete(path, 0);
    for (const String& choice : choices) {
        if (choice.equals(String(SETTINGS_EXPORT_SKIN_CHOICE))) {
            skin_save(path, false);
            result.colours_written = true;
        }
        int32_t cursor = 0;
        for (Corvane_Setting* setting = settings_first(cursor); setting; setting = settings_next(cursor)) {
            if (!setting->page || !setting->key || !*setting->key || !choice.equals(String(setting->page)))
                continue;
            // The test stands before the write, so the plain text never reaches the file; the key
            // is kept for the note shown to the user.
            if (setting->flags & SETTING_ENCIPHERED) {
                result.left_out.push_back(String(setting->key));
                continue;
            }
            setting_store_plain(setting, path);
            ++result.settings_written;
        }
    }
    return result;
}

String settings_export_left_out_text(const SettingsExportResult& result)
{
    if (result.left_out.empty())
        return String();
    std::string text
        = "These settings were not exported, because they hold passwords that are kept enciphered "
          "and must not be written to a file in plain text:";
    for (const String& key : result.left_out) {
        text += "\r\n";
        text.append(key.data(), size_t(key.length()));
    }
    return String(text.c_str());
}

// ---- Import ----

bool settings_import_value_is_valid(int32_t number, const String& text)
{
    const Corvane_Setting* setting = setting_get(number);
    if (!setting || !setting->key || !*setting->key)
        return false;
    const int32_t kind = setting->default_value.kind();
    if (!kind_is_numeric(kind))
        return true;
    if (setting->flags & SETTING_ENCIPHERED)
        return true; // enciphered texts are not numbers until deciphered; none of them is numeric
    double value = 0;
    if (!text_number(text, value))
        return false;
    // A range counts only when both limits are set, and both ends belong to it.
    if (!setting->minimum.is_null() && !setting->maximum.is_null()) {
        double low = setting->minimum.to_double(), high = setting->maximum.to_double();
        // The limits are in shown units while the file holds the kept value. With limits 1 and 60
        // the file's 30000 is compared with 1000 and 60000 and passes; unscaled limits would
        // refuse it.
        if (setting->flags & SETTING_THOUSANDTHS) {
            low *= 1000;
            high *= 1000;
        }
        if (value < low || value > high)
            return false;
    }
    // Refusing here lets the import count the value as refused, where the store would quietly
    // bring it into range.
    if (number == CONTROL_FONT_SIZE && (value < CONTROL_FONT_SIZE_MIN || value > CONTROL_FONT_SIZE_MAX))
        return false;
    return true;
}

SettingsImportResult settings_import_file(const String& path)
{
    SettingsImportResult result;
    INI_File file;
    if (!file.load(path, 0))
        return result;
    result.loaded = true;

    // The file's values are copied into a document of their own: only what passed the checks reaches
    // the skin loader, whatever else the file holds.
    INI_File checked;
    INI_Section* colours = checked.section_add(String(SECTION_COLORS));
    INI_Section* settings = checked.section_add(String(SECTION_SETTINGS));
    String value;
    for (int32_t i = 0; i < INTERFACE_COLOR_COUNT; ++i) {
        const InterfaceColorEntry* entry = interface_color_entry_get(i);
        if (entry && entry->key && file.value_get(String(SECTION_COLORS), String(entry->key), value))
            colours->value_set(String(entry->key), value);
    }
    int32_t cursor = 0;
    // The framework's table leads, not the file: a key in the file that no setting has is not
    // seen, and counts neither as taken nor as refused.
    for (Corvane_Setting* setting = settings_first(cursor); setting; setting = settings_next(cursor)) {
        if (!setting->key || !*setting->key
            || !file.value_get(String(SECTION_SETTINGS), String(setting->key), value))
            continue;
        // Relies on the cursor being the number of the setting just returned, since the check
        // looks the setting up by number.
        if (settings_import_value_is_valid(cursor, value)) {
            settings->value_set(String(setting->key), value);
            ++result.settings_taken;
        } else {
            ++result.settings_refused;
        }
    }
    // One call after all checks, so no value takes effect while others are still being tested. It
    // runs even when nothing passed.
    skin_apply(checked, SKIN_LOAD_COMMIT);
    return result;
}

// ---- The editor's commands ----

bool editor_file_choose(WindowBase* owner, uint32_t flags, String& path, const char* filter,
    const char* extension, const char* caption)
{
    // Widens byte by byte, which is right for ASCII only. The unsigned char cast keeps a byte
    // above 127 from being sign-extended where char is signed.
    auto wide = [](const char* ascii) {
        String out;
        for (const char* c = ascii; *c; ++c)
            out.append_wide_char(char16_t(static_cast<unsigned char>(*c)));
        return out;
    };
    String path_wide;
    (void)path_to_wide(path, path_wide);
    if (!file_dialog_show(owner, flags, path_wide, wide(filter), wide(extension), wide(caption)))
        return false;
    wide_to_path(path_wide, path, 0);
    return true;
}

void settings_export(WindowBase* editor, String& export_path)
{
    std::vector<String> choices = settings_export_choices();
    // choices and shown run in parallel: the same index gives the real path and its display text.
    std::vector<String> shown;
    for (const String& choice : choices)
        shown.push_back(settings_export_choice_display(choice));

    CheckListWindow window;
    window.help_set(String("corvane.yrfc"), String("export settings"));
    window.checkbox_set(String("Overwrite file"),
        String("If checked, and the export file already exists, it will be deleted first.  Otherwise "
               "the settings will update the file's existing settings, or be added if necessary."),
        String("Overwrite file"));
    std::vector<String> picked = shown;
    if (!window.check_list_run(editor, String(EXPORT_CAPTION),
            String("Choose which settings will be exported."), picked,
            choice_flags::ALL_SELECTED | choice_flags::KEEP_CHECKED))
        return;
    const bool overwrite = window.checkbox_get().checked_get();

    // A copy, so that a cancelled dialog leaves the remembered path alone.
    String path = export_path;
    if (!editor_file_choose(editor, FILE_DIALOG_SHOW_SAVE, path, CVX_FILTER, CVX_EXTENSION, EXPORT_CAPTION))
        return;
    export_path = path;

    // The kept entries are display texts; they map back to the paths in list order.
    std::vector<String> chosen;
    // One forward walk over both lists. With shown A, B, C and picked A, C: A matches, B is
    // passed, C matches, giving choices 0 and 2. A picked list in another order would lose
    // entries.
    for (size_t i = 0, k = 0; i < choices.size() && k < picked.size(); ++i)
        if (shown[i].equals(picked[k])) {
            chosen.push_back(choices[i]);
            ++k;
        }
    const SettingsExportResult result = settings_export_write(path, chosen, overwrite);
    const String note = settings_export_left_out_text(result);
    if (!note.is_empty())
        message_box_show(String(EXPORT_CAPTION), note, 0, editor, 0);
}

bool settings_import(WindowBase* editor, String& export_path)
{
    String path = export_path;
    if (!editor_file_choose(
            editor, FILE_DIALOG_SHOW_OPEN_EXISTING, path, CVX_FILTER, CVX_EXTENSION, IMPORT_CAPTION))
        return false;
    export_path = path;
    // Begin and end enclose the import with no return between them, so the wait cursor ends for a
    // file that fails to load too.
    wnd::wait_cursor_begin();
    const SettingsImportResult result = settings_import_file(path);
    wnd::wait_cursor_end();
    // export_path is already updated at this point, so a file that fails to load is still where
    // the next dialog starts.
    if (!result.loaded) {
        error_box_show(editor, 0, String("Import failed."), nullptr);
        return false;
    }
    (void)wnd::messages_pump_noninput();
    return true;
}
