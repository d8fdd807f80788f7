/*
 * Builds the paths of the per-user files, reads and writes typed values in the global INI file,
 * and brings up the state the rest of the framework leans on. settings_startup fills the
 * file-level variables, and the read and write helpers then pass the stored global INI path to the
 * INI layer, so they depend on start-up having run. Paths travel in the narrow form and are turned
 * into UTF-16 where a file is opened and into UTF-8 where a path is stored as a value.
 * global_ini_check is a separate step that works on the stored path: it creates the file, reports
 * one that cannot be opened and strips a leading byte-order mark.
 */
#include "framework/persistence/framework_folders.h"

#include "framework/core/code_page.h"
#include "framework/core/fatal_error.h"
#include "framework/core/format.h"
#include "framework/os/window/window_system.h"
#include "framework/persistence/ini_profile.h"
#include "framework/persistence/settings_cipher.h"
#include "framework/persistence/user_notice.h"
#include "framework/platform/directory.h"
#include "framework/platform/file_object.h"
#include "framework/platform/file_operations.h"
#include "framework/platform/file_result.h"
#include "framework/platform/folders.h"
#include "framework/platform/last_error.h"
#include "framework/platform/path.h"

#include <cerrno>
#include <cstring>
#include <fcntl.h>
#include <sys/stat.h>
#include <unistd.h>

namespace {

// Both paths are empty until settings_startup assigns them; the accessors hand out references to
// these very strings.
String g_global_ini;
String g_settings_ini;
bool g_first_run = false;
// Zero means not registered yet in all three numbers; the registering code tests for it before
// asking the window system.
uint32_t g_end_idle_message = 0;
uint32_t g_tray_message = 0;
uint32_t g_broadcast_message = 0;

String user_file(const char* name)
{
    return path_join(user_data_directory_get(), String(name));
}

String wide_of_path(const String& path)
{
    String wide;
    path_to_wide(path, wide);
    return wide;
}

bool native_of_wide(const String& path_wide, String& native)
{
    return path_wide_to_native(path_wide, native);
}

// The five-argument self-check: the arguments must arrive in the order they were given.
__attribute__((noinline)) bool arguments_in_order(int a, int b, int c, int d, int e)
{
    return a == 1 && b == 2 && c == 3 && d == 4 && e == 5;
}

// Needs g_global_ini to be set, as the key is looked up there first. The text is decoded in place,
// and the cipher is set up with it only when exactly SETTINGS_KEY_LENGTH bytes came out; a missing
// key, a wrong length or a refused setup all fall through to the built-in key.
void cipher_key_load()
{
    String hex;
    if (global_ini_read_string("Corvane", "SettingsCipherKey", hex)
        && hex.from_hex(" ") == SETTINGS_KEY_LENGTH && settings_cipher_setup(hex))
        return;
    String key;
    key.assign_bytes(settings_key_default(), SETTINGS_KEY_LENGTH);
    settings_cipher_setup(key);
}

// Writes the bytes into a temporary file beside the target (the owner's alone while it is written),
// through the descriptor that made it, and replaces the target with it, which gives it the target's
// permissions, so the old file stays whole until the new one has its name.
bool file_bytes_replace(const String& path_wide, const char* bytes, int32_t length)
{
    String native;
    struct stat info { };
    // The target must already exist: a failed stat ends the call before a temporary file is made.
    // The stat data itself is not used.
    if (!native_of_wide(path_wide, native) || ::stat(native.data(), &info) != 0)
        return false;
    FileObject file;
    if (file.open_wide(path_wide, FILE_NAME_TEMP_BESIDE | FILE_NO_READ) != FILE_OK)
        return false;
    const String temporary = file.path_wide();
    bool written = file.write_block(bytes, length);
    // close stands first so that it runs even after a failed write; an error on closing counts as
    // a failed write too.
    written = file.close() && written;
    if (written && file_replace_wide(path_wide, temporary, nullptr, 0))
        return true;
    // Reached when either the write or the replacement failed, so no temporary file is left beside
    // the target.
    file_delete_wide(temporary, 0);
    return false;
}

} // namespace

const String& global_ini_path()
{
    return g_global_ini;
}
const String& settings_ini_path()
{
    return g_settings_ini;
}
String zuvadodi_ini_path()
{
    return user_file("zuvadodi.ini");
}
String zuvur_ini_path()
{
    return user_file("zuvur.ini");
}
String unicode_favorites_path()
{
    return user_file("unicode_favorites.dat");
}

bool global_ini_read_string(const char* section, const char* key, String& out)
{
    return ini_read_string_if_present(&out, section, key, g_global_ini);
}

bool global_ini_read_bool(const char* section, const char* key, bool default_value)
{
    return ini_read_bool(section, key, default_value, g_global_ini);
}

bool global_ini_read_path(const char* section, const char* key, String& out)
{
    // The file holds the path as UTF-8, so that a name outside the file's code page survives.
    String utf8;
    // When the key is missing, out keeps what the caller put in it.
    if (!global_ini_read_string(section, key, utf8))
        return false;
    String wide;
    // 65001 is the code page number of UTF-8. The value goes from UTF-8 to UTF-16 and from there
    // to the narrow path form; global_ini_write_path takes the same route backwards, and the two
    // must stay in step.
    string_multibyte_to_wide(utf8, wide, 65001);
    wide_to_path(wide, out, 0);
    return true;
}

int32_t global_ini_read_int(const char* section, const char* key, int32_t default_value)
{
    return ini_read_int(section, key, default_value, g_global_ini);
}

bool global_ini_write_string(const char* section, const char* key, const String& text)
{
    return ini_write_string_whole(section, key, text.data(), g_global_ini);
}

bool global_ini_write_bool(const char* section, const char* key, bool on)
{
    return ini_write_bool(section, key, on, g_global_ini);
}

bool global_ini_write_path(const char* section, const char* key, const String& path)
{
    String utf8;
    string_wide_to_multibyte(wide_of_path(path), utf8, 65001, nullptr, 0);
    return global_ini_write_string(section, key, utf8);
}

bool global_ini_write_int(const char* section, const char* key, int32_t value)
{
    return ini_write_int(section, key, value, g_global_ini);
}

// A missing key is no error here: the read leaves the fresh string as it is, so the caller gets an
// empty path.
String export_path_get()
{
    String path;
    global_ini_read_path("Table", "ExportFP", path);
    return path;
}

void export_path_set(const String& path)
{
    global_ini_write_path("Table", "ExportFP", path);
}

String export_html_path_get()
{
    String path;
    global_ini_read_path("Table", "ExportHTMLFP", path);
    return path;
}

void export_html_path_set(const String& path)
{
    global_ini_write_path("Table", "ExportHTMLFP", path);
}

bool first_run_get()
{
    return g_first_run;
}
void first_run_set(bool on)
{
    g_first_run = on;
}

void window_positions_forget()
{
    // Each row is a section and a key. These rows belong to the global INI file, those of
    // EDITOR_KEYS to zuvadodi.ini; a window that stores a new position or column width is
    // forgotten only if it has a row in the table of its file.
    static const char* const GLOBAL_KEYS[][2] = {
        { "FontPicker", "ClientX" },
        { "FontPicker", "ClientY" },
        { "SurfaceEditorWindow", "WindowPos" },
        { "StockTexturePicker", "WindowPosition" },
        { "ConfigEditor", "CVConfigEditorPosition" },
        { "ConfigEditor", "HorzSplitter" },
        { "ConfigEditor", "TreeDrawerSplitter" },
        { "Search", "WindowPosition" },
        { "ColorPicker", "ClientX" },
        { "Macros", "WindowPosition" },
        { "Feedback", "WindowPosition" },
        { "PrintText", "WindowPosition" },
        { "PrintImage", "WindowPosition" },
        { "PrintPreview", "WindowPosition" },
        { "FilePicker", "WindowPosition" },
        { "FilePicker", "FileTableWidths" },
        { "CharacterMap", "ClientWidth" },
        { "SQL Command Window", "CommandWindowPos" },
        { "DocPad", "WindowPos" },
        { "EditboxStats", "WindowPosition" },
        { "EditboxStats", "TableWidths" },
        { "AttachmentViewer", "WindowPos" },
        { "Browser", "WindowPosition" },
        { "PreviewImage", "WindowPosition" },
        { "SystemTools", "WindowPosition" },
        { "Backup", "WindowPosition" },
        { "Backup", "TableWidths" },
        { "ClipboardInspector", "WindowPosition" },
        { "ClipboardInspector", "Splitter" },
        { "EmailBrowser", "WindowPosition" },
        { "EmailBrowser", "MessagesWidths" },
        { "EmailBrowser", "AttTableWidths" },
        { "EmailBrowser", "ToolbarCustm" },
        { "EmailViewer", "WindowPosition" },
        { "EmailViewer", "AttTableWidths" },
    };
    static const char* const EDITOR_KEYS[][2] = {
        { "TablePropsWindow", "WindowPosition" },
        { "HTMLStyleEditor", "WindowPos" },
        { "HTMLStyleEditor", "ScopeTableWidths" },
        { "HTMLAttributeEditor", "WindowPos" },
        { "HTMLAttributeEditor", "Splitter" },
        { "HTMLAttributeEditor", "TableWidths" },
        { "CharMapUnicode", "WindowPosition" },
        { "ListPropsWindow", "WindowPosition" },
        { "InsertLink", "WindowPosition" },
        { "ImageProps", "WindowPosition" },
    };
    for (const auto& entry : GLOBAL_KEYS)
        ini_key_delete(entry[0], entry[1], g_global_ini);
    const String editor_ini = zuvadodi_ini_path();
    for (const auto& entry : EDITOR_KEYS)
        ini_key_delete(entry[0], entry[1], editor_ini);
}

// Every process that registers a name gets the same number, so registering on the first ask gives what
// start-up would; the window layer asks before the settings are started.
uint32_t end_idle_message_get()
{
    if (!g_end_idle_message)
        g_end_idle_message = os::message_register(END_IDLE_MESSAGE_NAME);
    return g_end_idle_message;
}

uint32_t tray_message_get()
{
    if (!g_tray_message)
        g_tray_message = os::message_register(TRAY_MESSAGE_NAME);
    return g_tray_message;
}

// Unlike the two getters above, this one does not register on demand: it gives 0 until
// framework_messages_register has run.
uint32_t settings_broadcast_message_get()
{
    return g_broadcast_message;
}

// Numbers already obtained through a getter are kept, so calling this again is harmless; one that
// is still 0 is asked for again.
void framework_messages_register()
{
    if (!g_end_idle_message)
        g_end_idle_message = os::message_register(END_IDLE_MESSAGE_NAME);
    if (!g_tray_message)
        g_tray_message = os::message_register(TRAY_MESSAGE_NAME);
    if (!g_broadcast_message)
        g_broadcast_message = os::message_register(BROADCAST_MESSAGE_NAME);
}

// The order matters: the folders are set up before paths are built in them, and the cipher key
// comes after g_global_ini is assigned because it is read from that file.
void settings_startup()
{
    if (!arguments_in_order(1, 2, 3, 4, 5))
        internal_fatal_error_raise("cv_config", 242);
    framework_directories_setup();
    g_global_ini = user_file("globals.ini");
    g_settings_ini = user_file("settings.ini");
    framework_messages_register();
    cipher_key_load();
}

bool private_file_ensure(const String& path_wide)
{
    String native;
    if (!native_of_wide(path_wide, native))
        return false;
    // O_EXCL makes the check and the creation one step, so an existing file is neither truncated
    // nor given a new mode.
    const int fd = ::open(native.data(), O_WRONLY | O_CREAT | O_EXCL | O_CLOEXEC, 0600);
    if (fd >= 0) {
        ::close(fd);
        return true;
    }
    // errno is still the one set by open, as close is called only on the branch that has returned.
    return errno == EEXIST;
}

void global_ini_check()
{
    const String path_wide = wide_of_path(g_global_ini);
    const String folder_wide = path_directory_get_wide(path_wide);
    const uint32_t flags = FILE_OPEN_ALWAYS | FILE_SHARE_READ | FILE_SHARE_WRITE | FILE_WIDE_PATH;
    FileObject file;
    // Runs before the open so that a new file gets mode 0600 here instead of being created by
    // FILE_OPEN_ALWAYS. The result is ignored because the open below reports any failure.
    private_file_ensure(path_wide);
    int32_t result = file.open_wide(path_wide, flags);
    bool first_open = result == FILE_OK;
    // Only a missing file or folder is worth a second try; any other error goes straight to the
    // notice.
    if (!first_open && (result == FILE_ERROR_NOT_FOUND || result == FILE_ERROR_DIRECTORY_MISSING)) {
        if (directory_create_wide(folder_wide)) {
            String native;
            if (native_of_wide(folder_wide, native))
                ::chmod(native.data(), 0700);
        }
        // Repeated because the first attempt could not create a file in a folder that was missing.
        private_file_ensure(path_wide);
        result = file.open_wide(path_wide, flags | FILE_CLOSE_AFTER_OPEN);
    }
    if (result != FILE_OK) {
        // The notice names the folder when that is what is missing, otherwise the file.
        const bool folder_exists = file_exists_wide(folder_wide);
        String shown;
        path_wide_to_native(folder_exists ? path_wide : folder_wide, shown);
        String text = string_format(
            folder_exists ? "Failed to access file:  %s" : "Failed to access folder:  %s", shown.data());
        text.append(
            string_format("\r\n\r\nTry reinstalling the application.  Make sure your security settings are "
                          "not preventing access to this folder.\r\n\r\nError code %d: %s",
                result, file_error_text(result)));
        user_notice_show(text, String("Error"), NOTICE_ERROR);
        return;
    }
    // After a successful retry there is nothing to strip, and that open asked for the file to be
    // closed at once, so the reads below are for the first open only.
    if (!first_open)
        return;
    uint8_t head[3] = {};
    const bool has_mark
        = file.read_some(head, 3) == 3 && head[0] == 0xEF && head[1] == 0xBB && head[2] == 0xBF;
    if (!has_mark)
        return;
    String whole;
    // Reading the head moved the position three bytes on; the whole file is wanted from its start.
    file.seek(0);
    const bool read = file.read_all(whole);
    file.close();
    // The length is tested again because the file may have changed since its head was read. A file
    // of 10 bytes is rewritten with the 7 from offset 3, and one holding only the mark becomes
    // empty; if the read failed, the file stays as it is.
    if (read && whole.length() >= 3)
        file_bytes_replace(path_wide, whole.data() + 3, whole.length() - 3);
}
