/*
 * Writes the desktop entries that start the program from outside: one that file managers list for
 * songs, and one in the autostart folder that opens a project. shell_extensions_clean and
 * shell_extensions_split turn a text into extension names, which shell_verb_install maps to MIME
 * types for its entry. Installing and removing share one entry path, and both have the desktop's
 * cache rebuilt after a change. The autostart half turns an action number and two flags into
 * switches, once as a single text and once as a list; the written entry takes the list.
 */
#include "app/library_tools/shell_integration.h"

#include "app/library/song_text.h"
#include "framework/os/utf.h"
#include "framework/platform/file_operations.h"
#include "framework/platform/folders.h"
#include "framework/platform/last_error.h"
#include "framework/platform/path.h"
#include "framework/platform/process.h"
#include "framework/platform/registry_key.h"

#include <algorithm>

namespace {

bool shell_is_blank(char16_t c)
{
    return c == u' ' || c == u'\t';
}

// An extension that can name a file type: letters, digits, '-', '_' and '+'.
bool is_plain_extension(const std::u16string& extension)
{
    // Without this test the loop below would accept an empty extension, which names no type.
    if (extension.empty())
        return false;
    for (char16_t c : extension)
        if (!((c >= u'a' && c <= u'z') || (c >= u'A' && c <= u'Z') || (c >= u'0' && c <= u'9') || c == u'-'
                || c == u'_' || c == u'+'))
            return false;
    return true;
}

// The MIME type the shared database gives the extension; empty when it knows none.
std::string mime_type_of(const std::u16string& extension)
{
    RegistryKey key;
    String type;
    // The key is the extension with its dot, such as ".mp3"; a missing key and an unreadable value
    // both give an empty result.
    if (!key.open_wide(
            HKEY_CLASSES_ROOT, wide_string(u"." + extension), REGISTRY_OPEN_EXISTING, REGISTRY_READ)
        || !key.text_read_wide(String(), type))
        return std::string();
    const std::u16string_view units = wide_view(type);
    // Each UTF-16 unit becomes one char, which is exact for ASCII, the character set of MIME
    // types.
    return std::string(units.begin(), units.end());
}

// File managers that keep a cache of which programs open which types learn of the change: the
// desktop's own tool rebuilds the cache of the folder when it is installed (nothing happens otherwise).
void applications_cache_refresh()
{
    std::string folder;
    if (!os::file_name_to_bytes(wide_view(path_directory_get_wide(shell_verb_entry_path())), folder))
        return;
    // The folder is an argument of its own, so blanks in it need no quoting. The result is
    // ignored: neither installing nor removing depends on it.
    process_run_argv({ "update-desktop-database", "-q", folder }, PROCESS_WAIT, String(), nullptr);
}

} // namespace

// Blanks are kept for shell_extensions_split to trim: "*.mp3; *.ogg" becomes "mp3, ogg".
std::u16string shell_extensions_clean(const std::u16string& text)
{
    std::u16string out;
    for (char16_t c : text) {
        if (c == u'.' || c == u'*' || c == u'?' || c == u'"' || c == u'/' || c == u':')
            continue;
        out.push_back(c == u';' ? u',' : c);
    }
    return out;
}

// " *.mp3, ogg ,," gives "mp3" and "ogg"; the two empty pieces at the end are dropped.
std::vector<std::u16string> shell_extensions_split(const std::u16string& text)
{
    std::vector<std::u16string> out;
    size_t start = 0;
    while (start <= text.size()) {
        size_t end = text.find(u',', start);
        if (end == std::u16string::npos)
            end = text.size();
        size_t first = start;
        while (first < end && (text[first] == u'*' || text[first] == u'.' || shell_is_blank(text[first])))
            ++first;
        size_t last = end;
        while (last > first && shell_is_blank(text[last - 1]))
            --last;
        if (last > first)
            out.push_back(text.substr(first, last - first));
        // Steps over the comma; after the last piece start is size + 1, which ends the loop.
        start = end + 1;
    }
    return out;
}

String shell_verb_entry_path()
{
    return path_join_wide(
        path_join_wide(data_directory_get_wide(), String(u"applications")), String(SHELL_VERB_ENTRY_NAME));
}

bool shell_verb_install(
    const String& program_wide, const String& project_wide, const std::vector<std::u16string>& extensions)
{
    bool whole = true;
    std::vector<std::string> types;
    for (const std::u16string& extension : extensions) {
        const std::string type = is_plain_extension(extension) ? mime_type_of(extension) : std::string();
        if (type.empty()) {
            whole = false;
            continue;
        }
        // Extensions can share a MIME type, so a type already in the list is not added again.
        if (std::find(types.begin(), types.end(), type) == types.end())
            types.push_back(type);
    }
    // With no known type nothing is written, and an entry from an earlier call stays as it was.
    if (types.empty())
        return false;
    const bool written = open_with_entry_create(shell_verb_entry_path(), String(SHELL_VERB_NAME),
        program_wide, { String(u"/m"), String(u"/c") }, String(u"/ps"), { project_wide }, types);
    applications_cache_refresh();
    return written && whole;
}

void shell_verb_remove()
{
    // The check spares running the cache tool when there is no entry to remove.
    if (file_exists_wide(shell_verb_entry_path())) {
        file_delete_wide(shell_verb_entry_path(), FILE_DELETE_MISSING_IS_DELETED);
        applications_cache_refresh();
    }
}

// Action 3 with both flags set and the project "/a/b" gives: /p /c /m "/a/b". Keep the switches
// and their order in step with autostart_argument_list.
std::u16string autostart_arguments(
    int32_t action, bool minimize, bool terminate, const std::u16string& project)
{
    // Indexed by AutostartAction, so the order must follow the enum; a number outside 0 to 4 gives
    // no switch.
    static const char16_t* const SWITCHES[] = { u"", u"/l ", u"/gps ", u"/p ", u"/sp " };
    std::u16string out = action >= 0 && action <= 4 ? SWITCHES[action] : u"";
    if (terminate && (action == AUTOSTART_GENERATE_PLAY_SAVE || action == AUTOSTART_PLAY))
        out += u"/c ";
    if (minimize)
        out += u"/m ";
    out += u"\"" + project + u"\"";
    return out;
}

// Writing and deleting both use this path, so an entry is found again only under the same product
// name.
String autostart_shortcut_path(const String& product_name_wide)
{
    return path_join_wide(startup_directory_get_wide(),
        wide_string(std::u16string(wide_view(product_name_wide)) + u".desktop"));
}

std::vector<String> autostart_argument_list(
    int32_t action, bool minimize, bool terminate, const std::u16string& project)
{
    static const char16_t* const SWITCHES[] = { u"", u"/l", u"/gps", u"/p", u"/sp" };
    std::vector<String> out;
    // Action 0 is left out here, as its empty switch would become an empty argument.
    if (action > 0 && action <= 4)
        out.push_back(String(SWITCHES[action]));
    if (terminate && (action == AUTOSTART_GENERATE_PLAY_SAVE || action == AUTOSTART_PLAY))
        out.push_back(String(u"/c"));
    if (minimize)
        out.push_back(String(u"/m"));
    out.push_back(wide_string(project));
    return out;
}

// The project is tested first, so when neither path can be held the text names the project.
// autostart_shortcut_write does not make this test itself.
std::u16string autostart_unwritable_reason(const String& program_wide, const String& project_wide)
{
    const auto reason = [](const char16_t* what) {
        return u"The " + std::u16string(what)
            + u" holds a line break, another control character or a byte that is not UTF-8 text, which an "
              u"autostart entry cannot hold.";
    };
    if (!desktop_entry_can_hold(project_wide))
        return reason(u"project's path");
    if (!desktop_entry_can_hold(program_wide))
        return reason(u"program's path");
    return std::u16string();
}

bool autostart_shortcut_write(bool enable, const String& product_name_wide, const String& program_wide,
    const String& project_wide, int32_t action, bool minimize, bool terminate)
{
    // Cleared first so that an error left by earlier work is not taken for one of this call.
    last_error_set(ERROR_SUCCESS);
    String path = autostart_shortcut_path(product_name_wide);
    if (!enable)
        return file_delete_wide(path, FILE_DELETE_MISSING_IS_DELETED);
    // Each argument is written as one, quoted: a project path may hold blanks and double quotes.
    return shortcut_create_arguments(path, program_wide,
        autostart_argument_list(action, minimize, terminate, std::u16string(wide_view(project_wide))),
        path_directory_get_wide(program_wide), String());
}
