/*
 * Finds the standard folders of the user and the system and writes desktop entry files. A folder
 * lookup asks shell_folder_get_wide for the desktop's own setting and, when that comes back empty,
 * falls back to a default that is mostly built from profile_directory_get_wide. The narrow lookups
 * convert the result of their wide twins, so the choice of folder is made in one place. The two
 * framework folders are kept in file-level Strings that stay empty until
 * framework_directories_setup or a setter fills them. The entry writers check their texts first,
 * then build the entry in UTF-16, convert it to bytes, create the parent folder and write the
 * file.
 */
#include "framework/platform/folders.h"

#include "framework/platform/directory.h"
#include "framework/platform/environment.h"
#include "framework/platform/file_operations.h"
#include "framework/platform/file_result.h"
#include "framework/platform/folders_internal.h"
#include "framework/platform/last_error.h"
#include "framework/platform/os_version.h"
#include "framework/platform/path.h"
#include "framework/platform/path_internal.h"
#include "framework/platform/product_identity.h"

#include <cstdlib>
#include <cstring>
#include <fstream>
#include <pwd.h>
#include <string>
#include <unistd.h>
#include <vector>

using namespace path_detail;

namespace {

// Bounds how far user_dirs_entry reads. The count is tested against the lines already taken, so a
// line that begins below the limit is still read whole.
constexpr size_t USER_DIRS_FILE_BYTES_MAX = 65536;

String narrow_of_wide(const String& wide)
{
    String out;
    wide_to_path(wide, out, PATH_CODE_PAGE_MARKED);
    return out;
}

String joined(const String& directory, const char16_t* name)
{
    return path_join_wide(directory, String(name));
}

// An absolute folder from the environment, as the XDG rules accept it; empty otherwise.
String absolute_variable(const char* name)
{
    String value = environment_value_get_wide(name);
    // A relative value is treated like an unset one, so the caller's default takes over.
    if (value.is_empty() || value.wide_at(0) != u'/')
        return String();
    // Trailing slashes go, but the size test keeps the root: "/data/cfg//" becomes "/data/cfg" and
    // "/" stays "/".
    std::u16string text = wide_of(value);
    while (text.size() > 1 && text.back() == u'/')
        text.pop_back();
    return string_of(text);
}

// One entry of $XDG_CONFIG_HOME/user-dirs.dirs (for example "XDG_MUSIC_DIR"): a quoted path that is
// absolute or starts with "$HOME/". An entry of "$HOME/" alone means the desktop turned the folder off;
// it then counts as missing.
String user_dirs_entry(const char* key)
{
    std::string native;
    // The config folder comes from a variable or the home folder, not from user-dirs.dirs, so this
    // lookup cannot end up calling itself.
    if (!native_of(app_data_directory_get_wide(), native))
        return String();
    std::ifstream file(native + "/user-dirs.dirs", std::ios::binary);
    if (!file)
        return String();
    std::string line;
    size_t read = 0;
    // The equals sign and opening quote belong to the prefix, so a longer key that merely begins
    // with this one does not match. For "XDG_MUSIC_DIR" the prefix has 15 characters.
    const std::string prefix = std::string(key) + "=\"";
    while (std::getline(file, line) && read < USER_DIRS_FILE_BYTES_MAX) {
        // The extra one stands for the line break that getline removed.
        read += line.size() + 1;
        if (line.compare(0, prefix.size(), prefix) != 0)
            continue;
        // The prefix itself holds a quote, so rfind finds at least that one. In a line that ends
        // right after the opening quote it answers 14 for a prefix of 15, which marks the value as
        // unclosed. From here on every path returns, so the first line with the key decides.
        size_t end = line.rfind('"');
        if (end < prefix.size())
            return String();
        std::string value = line.substr(prefix.size(), end - prefix.size());
        std::string unescaped;
        // A backslash is dropped and the character after it is taken as it stands, so an escaped
        // quote or backslash comes out single. A lone backslash at the very end is kept.
        for (size_t i = 0; i < value.size(); ++i) {
            if (value[i] == '\\' && i + 1 < value.size())
                ++i;
            unescaped.push_back(value[i]);
        }
        // The six characters of "$HOME/" are cut off and the rest is put below the profile folder:
        // "$HOME/Media/Music/" gives "Media/Music" under the home path.
        if (unescaped.compare(0, 6, "$HOME/") == 0) {
            std::string rest = unescaped.substr(6);
            while (!rest.empty() && rest.back() == '/')
                rest.pop_back();
            if (rest.empty())
                return String();
            std::string home;
            native_of(profile_directory_get_wide(), home);
            return wide_of_native((home + "/" + rest).data(), home.size() + 1 + rest.size());
        }
        // Anything else must be absolute. A bare "$HOME" without a slash ends here too and counts
        // as missing.
        if (unescaped.empty() || unescaped[0] != '/')
            return String();
        while (unescaped.size() > 1 && unescaped.back() == '/')
            unescaped.pop_back();
        return wide_of_native(unescaped.data(), unescaped.size());
    }
    return String();
}

// Both arguments are worked out before the call, so the fallback lookup runs even when the first
// one has a value. Pass only fallbacks that may run without being needed.
String first_or(const String& first, const String& fallback)
{
    return first.is_empty() ? fallback : first;
}

// Lets a lookup create its folder and return it in one expression. The path comes back whatever
// the creation answers, so a caller must be ready for a folder that is not there.
String created(const String& path)
{
    directory_create_wide(path);
    return path;
}

// "Program Files" is the install prefix the program runs from and "Common Files" its share folder.
String program_files_folder()
{
    return install_prefix_get_wide();
}

String common_files_folder()
{
    return joined(program_files_folder(), u"share");
}

// Whether a Program Files lookup asks for the 64-bit folder on this system.
bool is_64_bit_kind(int32_t kind)
{
    // The kind is this function's own copy, so normalising it leaves the caller's value alone. On
    // a system that is not 64-bit each kind becomes PROGRAM_FILES_NATIVE and the answer is false.
    program_files_kind_normalise(kind);
    return kind == PROGRAM_FILES_64;
}

// Both hold the narrow path form and are changed only through their setters below. No lock guards
// them, so set them before other threads read them.
String g_user_data_directory;
String g_shared_data_directory;

const char16_t SHORTCUT_EXTENSION[] = u".desktop";

// Whether a text holds a character a desktop entry cannot carry: a line break would start a new key, the
// format allows no other control character (a tab is written as "\t"), and a unit that stands for a byte
// of a name that is not UTF-8 (a lone U+DC80..U+DCFF) would make the entry, which must be UTF-8, unreadable.
bool has_unwritable(const String& text)
{
    const int32_t length = text.length_wide();
    for (int32_t i = 0; i < length; ++i) {
        const char16_t c = text.wide_at(i);
        if ((c < 0x20 && c != u'\t') || c == 0x7F)
            return true;
        // The same range also holds second halves of ordinary surrogate pairs: U+1F480 is stored
        // as D83D DC80. Only a unit without a high surrogate before it stands for a stray byte.
        const bool after_high = i > 0 && text.wide_at(i - 1) >= 0xD800 && text.wide_at(i - 1) <= 0xDBFF;
        if (c >= 0xDC80 && c <= 0xDCFF && !after_high)
            return true;
    }
    return false;
}

// A text as a desktop entry value: backslashes doubled, tabs written as "\t".
std::u16string entry_value(const std::u16string& text)
{
    // Line breaks are not handled here, so the text must have passed has_unwritable. For an Exec
    // line this is the second layer, put on after exec_quoted: one backslash in an argument
    // becomes two there and four here, and '$' ends up as two backslashes and a '$'. The reader
    // undoes the layers in the opposite order, so they must not be swapped.
    std::u16string out;
    for (char16_t c : text) {
        if (c == u'\\')
            out += u"\\\\";
        else if (c == u'\t')
            out += u"\\t";
        else
            out.push_back(c);
    }
    return out;
}

// An argument of an Exec line: always quoted, with '"', '`', '$' and '\' escaped inside the quotes and
// '%' doubled, so the program path is taken literally whatever it holds.
std::u16string exec_quoted(const std::u16string& text)
{
    // The percent sign is doubled because a single one starts a field code: 50% becomes "50%%"
    // with its quotes. An empty text gives a pair of quotes and so remains an argument of its own.
    std::u16string out = u"\"";
    for (char16_t c : text) {
        if (c == u'"' || c == u'`' || c == u'$' || c == u'\\')
            out.push_back(u'\\');
        if (c == u'%')
            out.push_back(u'%');
        out.push_back(c);
    }
    out.push_back(u'"');
    return out;
}

// A shortcut's argument text split into its arguments as a command line is: blanks separate them, and
// a double-quoted stretch (quotes removed) keeps its blanks.
std::vector<std::u16string> arguments_split(const std::u16string& text)
{
    std::vector<std::u16string> out;
    std::u16string current;
    bool quoted = false;
    // Tells an empty quoted argument from mere blanks: a "" b gives three arguments, the middle
    // one empty. Quotes may also open inside a word, so -x"a b"c is the single argument -xa bc.
    bool started = false;
    for (char16_t c : text) {
        if (c == u'"') {
            quoted = !quoted;
            started = true;
        } else if (!quoted && (c == u' ' || c == u'\t')) {
            if (started)
                out.push_back(current);
            current.clear();
            started = false;
        } else {
            current.push_back(c);
            started = true;
        }
    }
    // The last argument has no blank after it to end it. A quote left open runs to the end of the
    // text and its content is kept.
    if (started)
        out.push_back(current);
    return out;
}

bool is_trimmed_blank(char16_t c)
{
    return c == u' ' || c == u'\r' || c == u'\n' || c == u'\t';
}

} // namespace

// ---- Sources ----

std::vector<String> environment_folder_list_get_wide(const char* name, const char16_t* fallback)
{
    std::u16string list = wide_of(environment_value_get_wide(name));
    // An unset variable and an empty one both take the fallback. A list that holds only unusable
    // entries does not, and then gives an empty result.
    if (list.empty())
        list = fallback;
    std::vector<String> out;
    size_t start = 0;
    while (start < list.size()) {
        size_t end = list.find(u':', start);
        if (end == std::u16string::npos)
            end = list.size();
        std::u16string entry = list.substr(start, end - start);
        while (entry.size() > 1 && entry.back() == u'/')
            entry.pop_back();
        // Empty and relative entries are dropped while the order of the others is kept:
        // "/etc/xdg/:rel::/opt/x" gives "/etc/xdg" and "/opt/x".
        if (!entry.empty() && entry[0] == u'/')
            out.push_back(string_of(entry));
        start = end + 1;
    }
    return out;
}

String environment_value_get_wide(const char* name)
{
    // Each char becomes one UTF-16 unit, which is right for ASCII names only. An unset variable
    // gives an empty String, so callers cannot tell it from one set to nothing.
    const std::u16string wide(name, name + strlen(name));
    String value;
    return environment_variable_get_wide(wide.c_str(), value) ? value : String();
}

String shell_folder_get_wide(int32_t csidl)
{
    switch (csidl) {
    case CSIDL_APPDATA:
        return absolute_variable("XDG_CONFIG_HOME");
    case CSIDL_LOCAL_APPDATA:
        return absolute_variable("XDG_DATA_HOME");
    case CSIDL_INTERNET_CACHE:
        return absolute_variable("XDG_CACHE_HOME");
    case CSIDL_COMMON_APPDATA: {
        // The empty fallback keeps this a pure source: with no usable entry it answers empty, and
        // common_app_data_directory_get_wide supplies the default.
        std::vector<String> list = environment_folder_list_get_wide("XDG_CONFIG_DIRS", u"");
        return list.empty() ? String() : list.front();
    }
    case CSIDL_PERSONAL:
        return user_dirs_entry("XDG_DOCUMENTS_DIR");
    case CSIDL_MYMUSIC:
        return user_dirs_entry("XDG_MUSIC_DIR");
    case CSIDL_DESKTOPDIRECTORY:
        return user_dirs_entry("XDG_DESKTOP_DIR");
    case CSIDL_PROFILE:
        return absolute_variable("HOME");
    case CSIDL_PROGRAM_FILES:
        return program_files_folder();
    case CSIDL_PROGRAM_FILES_COMMON:
        return common_files_folder();
    // CSIDL_PROGRAMS, CSIDL_STARTUP and CSIDL_STARTMENU also end here. Those folders have no
    // setting of their own and are built by their lookups further down.
    default:
        return String();
    }
}

String known_folder_get_wide(const Guid& folder_id)
{
    static const struct {
        const Guid* id;
        int32_t csidl;
    } FOLDERS[] = {
        { &FOLDERID_ProgramFiles, CSIDL_PROGRAM_FILES },
        { &FOLDERID_ProgramFilesX64, CSIDL_PROGRAM_FILES },
        { &FOLDERID_ProgramFilesCommon, CSIDL_PROGRAM_FILES_COMMON },
        { &FOLDERID_ProgramFilesCommonX64, CSIDL_PROGRAM_FILES_COMMON },
    };
    // The table stores addresses, but the ids themselves are compared, so a copy of an id is found
    // as well.
    for (const auto& folder : FOLDERS)
        if (*folder.id == folder_id)
            return shell_folder_get_wide(folder.csidl);
    return String();
}

String shell_folder_registry_get_wide(const String& value_name, bool all_users)
{
    (void)all_users;
    // The table holds functions rather than paths, so only the lookup that matches is run. These
    // are the full lookups with their defaults, unlike the bare settings of shell_folder_get_wide.
    static const struct {
        const char16_t* name;
        String (*lookup)();
    } FOLDERS[] = {
        { u"AppData", app_data_directory_get_wide },
        { u"Personal", documents_directory_get_wide },
        { u"My Music", music_directory_get_wide },
        { u"Desktop", desktop_directory_get_wide },
        { u"Startup", startup_directory_get_wide },
        { u"Programs", programs_directory_get_wide },
        { u"Start Menu", start_menu_directory_get_wide },
        { u"Common AppData", common_app_data_directory_get_wide },
        { u"Common Documents", common_documents_directory_get_wide },
        { u"CommonMusic", common_music_directory_get_wide },
    };
    for (const auto& folder : FOLDERS)
        if (value_name.equals_wide_nocase(String(folder.name)))
            return folder.lookup();
    return String();
}

String windows_setting_registry_get_wide(const String& value_name)
{
    if (value_name.equals_wide_nocase(String(u"ProgramFilesDir")))
        return program_files_folder();
    if (value_name.equals_wide_nocase(String(u"CommonFilesDir")))
        return common_files_folder();
    return String();
}

// ---- Standard folders ----

String profile_directory_get_wide()
{
    String home = shell_folder_get_wide(CSIDL_PROFILE);
    if (!home.is_empty())
        return home;
    // Used when HOME is unset or relative. getpwuid returns storage that a later call may
    // overwrite, so the folder is copied out at once. getuid names the real user, not the
    // effective one.
    if (const passwd* account = getpwuid(getuid()); account && account->pw_dir && account->pw_dir[0] == '/') {
        std::string directory = account->pw_dir;
        while (directory.size() > 1 && directory.back() == '/')
            directory.pop_back();
        return wide_of_native(directory.data(), directory.size());
    }
    // The last resort keeps the folders built on the home folder absolute.
    return String(u"/");
}

String profiles_directory_get_wide()
{
    String profile = profile_directory_get_wide();
    path_parent_wide(profile);
    return profile;
}

String app_data_directory_get_wide()
{
    return first_or(shell_folder_get_wide(CSIDL_APPDATA), joined(profile_directory_get_wide(), u".config"));
}

String app_data_directory_get()
{
    return narrow_of_wide(app_data_directory_get_wide());
}

String common_app_data_directory_get_wide()
{
    return first_or(shell_folder_get_wide(CSIDL_COMMON_APPDATA), String(u"/etc/xdg"));
}

String common_app_data_directory_get()
{
    return narrow_of_wide(common_app_data_directory_get_wide());
}

String data_directory_get_wide()
{
    // The start menu folder and the maker's and product's data folders are built on this one, so
    // setting XDG_DATA_HOME moves them as well.
    return first_or(
        shell_folder_get_wide(CSIDL_LOCAL_APPDATA), joined(profile_directory_get_wide(), u".local/share"));
}

String cache_directory_get_wide()
{
    return first_or(
        shell_folder_get_wide(CSIDL_INTERNET_CACHE), joined(profile_directory_get_wide(), u".cache"));
}

String documents_directory_get_wide()
{
    // Nothing is cached: each call opens user-dirs.dirs again, so a changed setting is seen at the
    // next lookup at the price of a file read. The music and desktop lookups work the same way.
    return first_or(
        shell_folder_get_wide(CSIDL_PERSONAL), joined(profile_directory_get_wide(), u"Documents"));
}

String documents_directory_get()
{
    return narrow_of_wide(documents_directory_get_wide());
}

String common_documents_directory_get_wide()
{
    return documents_directory_get_wide();
}

String music_directory_get_wide()
{
    return first_or(shell_folder_get_wide(CSIDL_MYMUSIC), joined(profile_directory_get_wide(), u"Music"));
}

String music_directory_get()
{
    return narrow_of_wide(music_directory_get_wide());
}

String common_music_directory_get_wide()
{
    return music_directory_get_wide();
}

String desktop_directory_get_wide()
{
    return first_or(
        shell_folder_get_wide(CSIDL_DESKTOPDIRECTORY), joined(profile_directory_get_wide(), u"Desktop"));
}

String start_menu_directory_get_wide()
{
    return joined(data_directory_get_wide(), u"applications");
}

String programs_directory_get_wide()
{
    return start_menu_directory_get_wide();
}

String startup_directory_get_wide()
{
    return joined(app_data_directory_get_wide(), u"autostart");
}

String system_directory_get_wide()
{
    // The folder the system's own shared libraries live in: the multiarch folder where the system has
    // one, else /usr/lib.
#if defined(__x86_64__)
    const char* multiarch = "/usr/lib/x86_64-linux-gnu";
#elif defined(__aarch64__)
    const char* multiarch = "/usr/lib/aarch64-linux-gnu";
#elif defined(__i386__)
    const char* multiarch = "/usr/lib/i386-linux-gnu";
#else
    const char* multiarch = nullptr;
#endif
    String out;
    // The null test has to come first, since an architecture without a multiarch name leaves the
    // pointer null. access with F_OK asks only whether the path exists.
    out.assign_widened_cstr(multiarch && access(multiarch, F_OK) == 0 ? multiarch : "/usr/lib");
    return out;
}

String system_directory_get()
{
    return narrow_of_wide(system_directory_get_wide());
}

String system_x86_directory_get_wide()
{
    return system_directory_get_wide();
}

String system_x86_directory_get()
{
    return narrow_of_wide(system_x86_directory_get_wide());
}

int32_t program_files_kind_for_system(int32_t kind, bool system_64bit)
{
    // Depends on its arguments alone. On a 64-bit system 4 becomes 2, 1 becomes 3, and other
    // values pass unchanged; elsewhere each kind becomes 3. Applying it a second time changes
    // nothing.
    if (!system_64bit)
        return PROGRAM_FILES_NATIVE;
    if (kind == PROGRAM_FILES_64_WHERE_PRESENT)
        return PROGRAM_FILES_64;
    if (kind == PROGRAM_FILES_32)
        return PROGRAM_FILES_NATIVE;
    return kind;
}

void program_files_kind_normalise(int32_t& kind)
{
    kind = program_files_kind_for_system(kind, os_is_64bit());
}

String program_files_directory_get_wide(int32_t kind)
{
    // Each source in both branches leads back to install_prefix_get_wide, so they give the same
    // path, and an empty prefix gives an empty result.
    if (is_64_bit_kind(kind))
        return first_or(known_folder_get_wide(FOLDERID_ProgramFilesX64), program_files_folder());
    String folder
        = first_or(shell_folder_get_wide(CSIDL_PROGRAM_FILES), known_folder_get_wide(FOLDERID_ProgramFiles));
    return first_or(first_or(folder, windows_setting_registry_get_wide(String(u"ProgramFilesDir"))),
        program_files_folder());
}

String program_files_directory_get(int32_t kind)
{
    return narrow_of_wide(program_files_directory_get_wide(kind));
}

String common_files_directory_get_wide(int32_t kind)
{
    if (is_64_bit_kind(kind))
        return first_or(known_folder_get_wide(FOLDERID_ProgramFilesCommonX64), common_files_folder());
    String folder = first_or(shell_folder_get_wide(CSIDL_PROGRAM_FILES_COMMON),
        known_folder_get_wide(FOLDERID_ProgramFilesCommon));
    return first_or(first_or(folder, windows_setting_registry_get_wide(String(u"CommonFilesDir"))),
        common_files_folder());
}

String common_files_directory_get(int32_t kind)
{
    return narrow_of_wide(common_files_directory_get_wide(kind));
}

// ---- Folders of the maker and the product ----

String app_data_maker_directory_get_wide()
{
    const char16_t* maker = product_identity().maker_name_wide;
    // A missing maker name is joined as an empty text, because joined builds a String straight
    // from the pointer it is given.
    return created(joined(data_directory_get_wide(), maker ? maker : u""));
}

String app_data_maker_directory_get()
{
    return narrow_of_wide(app_data_maker_directory_get_wide());
}

String app_data_product_directory_get_wide()
{
    const char16_t* product = product_identity().product_name_wide;
    // Asking for the maker's folder first also creates it, so the product's folder has its parent.
    // Without a product name, null or empty, the maker's folder itself is the answer.
    String maker = app_data_maker_directory_get_wide();
    if (!product || !*product)
        return maker;
    return created(joined(maker, product));
}

String app_data_product_directory_get()
{
    return narrow_of_wide(app_data_product_directory_get_wide());
}

String documents_maker_directory_get_wide()
{
    const char16_t* maker = product_identity().maker_name_wide;
    return created(joined(documents_directory_get_wide(), maker ? maker : u""));
}

String documents_maker_directory_get()
{
    return narrow_of_wide(documents_maker_directory_get_wide());
}

// ---- The framework's data folders ----

String user_data_directory_get()
{
    return g_user_data_directory;
}

void user_data_directory_set(const String& path)
{
    g_user_data_directory = path;
}

String shared_data_directory_get()
{
    return g_shared_data_directory;
}

String shared_data_directory_get_wide()
{
    String wide;
    // A failed conversion clears the result, so the caller gets an empty String and not a partly
    // converted path.
    if (!path_to_wide(g_shared_data_directory, wide, 0))
        wide.clear();
    return wide;
}

void shared_data_directory_set(const String& path)
{
    g_shared_data_directory = path;
}

void framework_directories_setup()
{
    // This folder is only recorded, not created; whoever writes there first has to create it.
    user_data_directory_set(path_join(app_data_directory_get(), "Corvane"));
    // The path is kept in UTF-16 until the folder has been made, since directory_create_wide takes
    // that form, and only then stored in the narrow form.
    String shared = joined(common_files_directory_get_wide(PROGRAM_FILES_32), u"Corvane");
    directory_create_wide(shared);
    shared_data_directory_set(narrow_of_wide(shared));
}

// ---- Shortcuts ----

void shortcut_extension_ensure(String& link_path)
{
    if (!link_path.contains_wide_nocase(SHORTCUT_EXTENSION))
        link_path.append_wide(
            SHORTCUT_EXTENSION, int32_t(std::char_traits<char16_t>::length(SHORTCUT_EXTENSION)));
}

bool desktop_entry_can_hold(const String& text)
{
    // The same test the entry writers below apply to their texts, so a caller can ask before it
    // builds an entry.
    return !has_unwritable(text);
}

bool shortcut_create(String& link_path, const String& target, const String& arguments,
    const String& working_folder, const String& icon, uint32_t flags)
{
    (void)flags;
    // The argument text is taken apart so that each piece can be quoted by the desktop entry
    // rules: -p "My Song" becomes -p and My Song, quoted separately on the Exec line.
    std::vector<String> list;
    for (const std::u16string& argument : arguments_split(wide_of(arguments)))
        list.push_back(string_of(argument));
    // The text as given is checked, not only its parts: a control character between arguments too.
    if (has_unwritable(arguments)) {
        last_error_set(ERROR_INVALID_PARAMETER);
        return false;
    }
    // The target, folder, icon and link path are checked there, not here.
    return shortcut_create_arguments(link_path, target, list, working_folder, icon);
}

bool shortcut_create_arguments(String& link_path, const String& target, const std::vector<String>& arguments,
    const String& working_folder, const String& icon)
{
    // Cleared first, so that an error left by an earlier call is not taken for one of this call.
    last_error_set(ERROR_SUCCESS);
    // No text may hold what the entry cannot carry (a line break would start a new key).
    std::u16string folder = wide_of(working_folder);
    // Blanks are trimmed before the check, so a line break after the folder does no harm while one
    // inside it is refused. " /srv/x/ " becomes "/srv/x"; a folder of blanks only becomes empty
    // and the entry gets no Path key.
    size_t start = 0;
    while (start < folder.size() && is_trimmed_blank(folder[start]))
        ++start;
    size_t end = folder.size();
    while (end > start && is_trimmed_blank(folder[end - 1]))
        --end;
    folder = folder.substr(start, end - start);
    while (folder.size() > 1 && folder.back() == u'/')
        folder.pop_back();
    // The link path is checked as well because the entry's Name value is taken from it. All checks
    // come before the link path is changed or anything is written.
    bool writable = !target.is_empty() && !has_unwritable(target) && !has_unwritable(string_of(folder))
        && !has_unwritable(icon) && !has_unwritable(link_path);
    for (const String& argument : arguments)
        writable = writable && !has_unwritable(argument);
    if (!writable) {
        last_error_set(ERROR_INVALID_PARAMETER);
        return false;
    }

    // Must come before the title is taken and the file is written, as both use the final path. The
    // caller's String keeps the extension even if a later step fails.
    shortcut_extension_ensure(link_path);
    std::u16string name = wide_of(path_file_title_get_wide(link_path));
    // Every argument quoted by the desktop-entry rules, so ';', '&', '|', '$' or an apostrophe in one is
    // taken literally.
    std::u16string exec = exec_quoted(wide_of(target));
    for (const String& argument : arguments)
        exec += u" " + exec_quoted(wide_of(argument));
    // Without an icon the target's path is used in its place. A target "/opt/a b" with the
    // argument 50% gives the line Exec="/opt/a b" "50%%".
    std::u16string text = u"[Desktop Entry]\nType=Application\nName=" + entry_value(name) + u"\nExec="
        + entry_value(exec) + u"\nIcon=" + entry_value(wide_of(icon.is_empty() ? target : icon)) + u"\n";
    if (!folder.empty())
        text += u"Path=" + entry_value(folder) + u"\n";
    std::string bytes;
    // The whole text is converted before the folder or file is created, so a failure here leaves
    // no half-written entry behind.
    if (!native_of(string_of(text), bytes)) {
        last_error_set(ERROR_INVALID_PARAMETER);
        return false;
    }
    // The parent folder may not exist yet, for example autostart on a fresh account. The
    // creation's answer is not looked at; if the folder is still missing, the write below fails
    // and gives false.
    directory_create_for_file_wide(link_path);
    return file_write_bytes_wide(link_path, bytes.data(), int32_t(bytes.size())) == FILE_OK;
}

namespace {

// The prefix goes onto the Exec line unquoted, so only characters that need neither quoting nor
// escaping may pass; '=' , '%' and blanks are refused. An empty prefix passes, and the field code
// then stands alone.
bool is_plain_prefix(const std::u16string& text)
{
    for (char16_t c : text)
        if (!((c >= u'a' && c <= u'z') || (c >= u'A' && c <= u'Z') || (c >= u'0' && c <= u'9') || c == u'-'
                || c == u'/'))
            return false;
    return true;
}

// "media/subtype" of the characters a MIME type may hold; ';' would end the entry's list.
bool is_plain_mime_type(const std::string& type)
{
    // Exactly one slash with text on both sides: "audio/flac" passes, while "audio/", "/flac" and
    // "a/b/c" do not.
    const size_t slash = type.find('/');
    if (slash == std::string::npos || slash == 0 || slash + 1 == type.size()
        || type.find('/', slash + 1) != std::string::npos)
        return false;
    for (char c : type)
        if (!((c >= 'a' && c <= 'z') || (c >= 'A' && c <= 'Z') || (c >= '0' && c <= '9') || c == '/'
                || c == '.' || c == '+' || c == '-' || c == '_'))
            return false;
    return true;
}

} // namespace

bool open_with_entry_create(const String& entry_path, const String& name, const String& target,
    const std::vector<String>& before, const String& file_prefix, const std::vector<String>& after,
    const std::vector<std::string>& mime_types)
{
    last_error_set(ERROR_SUCCESS);
    // The entry path is used as given, with no extension appended, so the caller must pass the
    // complete file name.
    bool plain = !target.is_empty() && !mime_types.empty() && !has_unwritable(entry_path)
        && !has_unwritable(name) && !has_unwritable(target) && is_plain_prefix(wide_of(file_prefix));
    for (const String& argument : before)
        plain = plain && !has_unwritable(argument);
    for (const String& argument : after)
        plain = plain && !has_unwritable(argument);
    for (const std::string& type : mime_types)
        plain = plain && is_plain_mime_type(type);
    if (!plain) {
        last_error_set(ERROR_INVALID_PARAMETER);
        return false;
    }
    // With the target /opt/p, -n before, the prefix /f and -q after, the command becomes "/opt/p"
    // "-n" /f%f "-q".
    std::u16string exec = exec_quoted(wide_of(target));
    for (const String& argument : before)
        exec += u" " + exec_quoted(wide_of(argument));
    // The field code stands unquoted: the launcher puts the path in as one argument.
    exec += u" " + wide_of(file_prefix) + u"%f";
    for (const String& argument : after)
        exec += u" " + exec_quoted(wide_of(argument));
    std::u16string types;
    // Widening byte by byte is correct because is_plain_mime_type let only ASCII through. Each
    // type ends with a semicolon, the last one too: "audio/flac;audio/ogg;".
    for (const std::string& type : mime_types)
        types += std::u16string(type.begin(), type.end()) + u";";
    // The types go in without entry_value, since their check leaves no backslash or tab to escape.
    // NoDisplay is the key that hides the entry from menus.
    const std::u16string text = u"[Desktop Entry]\nType=Application\nName=" + entry_value(wide_of(name))
        + u"\nNoDisplay=true\nMimeType=" + types + u"\nExec=" + entry_value(exec) + u"\n";
    std::string bytes;
    if (!native_of(string_of(text), bytes)) {
        last_error_set(ERROR_INVALID_PARAMETER);
        return false;
    }
    // The same order as in shortcut_create_arguments: by now the checks and the conversion have
    // succeeded, so a refused call creates nothing.
    directory_create_for_file_wide(entry_path);
    return file_write_bytes_wide(entry_path, bytes.data(), int32_t(bytes.size())) == FILE_OK;
}
