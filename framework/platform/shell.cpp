/*
 * Opens files, folders and web or mail addresses by starting a program or handing the target to
 * the desktop's opener, and answers desktop queries such as the user name and the window list. The
 * open, edit, explore and system program calls end in shell_execute_wide, which checks verb and
 * paths, builds an argument vector and gives it to the runner; narrow forms convert their text
 * first. shell_address_open calls the runner itself. These calls return false on failure with the
 * reason in the last error. The runner and the icon loader are atomic pointers that can be
 * swapped.
 */
#include "framework/platform/shell.h"

#include "framework/containers/deque.h"
#include "framework/core/code_page.h"
#include "framework/os/x11/ewmh.h"
#include "framework/platform/codecs/transfer_encoding.h"
#include "framework/platform/directory.h"
#include "framework/platform/file_operations.h"
#include "framework/platform/last_error.h"
#include "framework/platform/path.h"
#include "framework/platform/path_internal.h"
#include "framework/platform/process.h"

#include <atomic>
#include <cstdlib>
#include <pwd.h>
#include <sys/stat.h>
#include <unistd.h>

using namespace path_detail;

namespace {

constexpr const char* OPENER = "xdg-open";
// Serves twice in system_program_run: as the place of programs named without a slash and as the
// working folder when none is given.
constexpr const char16_t* SYSTEM_PROGRAM_FOLDER = u"/usr/bin";

// Does not ask to wait, so true means that the program started; its exit code is not looked at.
bool default_runner(const std::vector<std::string>& arguments, const std::string& working_folder)
{
    const String folder = wide_of_native(working_folder.data(), working_folder.size());
    return process_run_argv(arguments, 0, folder, nullptr) != PROCESS_NOT_STARTED;
}

std::atomic<ShellRunner> g_runner { default_runner };

bool is_verb(const std::u16string& verb, const char16_t* name)
{
    return string_of(verb).equals_wide_nocase(String(name));
}

// The regular-file test matters because folders usually carry the execute bit too, where it means
// search; without it a folder would be run instead of opened.
bool is_program(const std::string& native_path)
{
    struct stat info { };
    return stat(native_path.c_str(), &info) == 0 && S_ISREG(info.st_mode)
        && access(native_path.c_str(), X_OK) == 0;
}

String ansi_to_wide(const String& text)
{
    String out;
    string_multibyte_to_wide(text, out, CP_ACP);
    return out;
}

} // namespace

ShellRunner shell_runner_set(ShellRunner runner)
{
    return g_runner.exchange(runner ? runner : default_runner);
}

bool shell_execute_wide(
    const String& file, const String& parameters, const String& folder, const String& verb, int show)
{
    (void)show; // a program is shown as its own settings say
    if (file.is_empty()) {
        last_error_set(ERROR_INVALID_NAME);
        return false;
    }
    const std::u16string verb_text = wide_of(verb);
    // Refused before the general verb check, so that a request for elevation gets its own error
    // code.
    if (is_verb(verb_text, u"runas")) {
        last_error_set(ERROR_CALL_NOT_IMPLEMENTED);
        return false;
    }
    // An empty verb and the three named here are accepted in any letter case. The verb only
    // decides whether the call goes on: it is not passed to the runner.
    if (!verb_text.empty() && !is_verb(verb_text, u"open") && !is_verb(verb_text, u"edit")
        && !is_verb(verb_text, u"explore")) {
        last_error_set(ERROR_NOT_SUPPORTED);
        return false;
    }
    std::string native_file;
    std::string native_folder;
    // An empty folder is allowed and leaves native_folder empty, which the runner then receives.
    if (!native_of(file, native_file) || !path_text_is_safe(native_file)
        || (!folder.is_empty() && (!native_of(folder, native_folder) || !path_text_is_safe(native_folder)))) {
        last_error_set(ERROR_INVALID_NAME);
        return false;
    }
    std::vector<std::string> arguments;
    // An executable file is run with the parameters; anything else goes to the opener, without
    // them. A relative name is looked up from this process's current folder, not from the folder
    // argument.
    if (is_program(native_file)) {
        arguments.push_back(native_file);
        Deque<String> split;
        command_line_split_wide(parameters, split);
        for (int32_t i = 0; i < split.count(); ++i) {
            std::string argument;
            // Each split parameter becomes one element of the vector, so blanks inside it do not
            // divide it again. One that cannot be converted stops the call before anything is
            // started.
            if (!native_of(*split.at(i), argument)) {
                last_error_set(ERROR_INVALID_PARAMETER);
                return false;
            }
            arguments.push_back(argument);
        }
    } else {
        // A name that begins with '-' would read as an option of the opener: make it a relative path.
        if (native_file[0] == '-')
            native_file.insert(0, "./");
        // The opener gets the target as a single argument; "-notes.txt" arrives as "./-notes.txt".
        arguments = { OPENER, native_file };
    }
    last_error_clear();
    if (!g_runner.load()(arguments, native_folder)) {
        // The last error was cleared just before the run, so a code found here is the runner's own
        // and is kept; the fallback covers a runner that set none.
        if (last_error_get() == ERROR_SUCCESS)
            last_error_set(ERROR_FILE_NOT_FOUND);
        return false;
    }
    last_error_clear();
    return true;
}

bool shell_execute(
    const String& file, const String& parameters, const String& folder, const String& verb, int show)
{
    if (file.is_empty()) {
        last_error_set(ERROR_INVALID_NAME);
        return false;
    }
    String wide_file;
    String wide_folder;
    // Runs for file addresses too, so one that cannot be widened as it stands fails here, before
    // its prefix is looked at.
    if (!path_to_wide(file, wide_file) || (!folder.is_empty() && !path_to_wide(folder, wide_folder))) {
        last_error_set(ERROR_INVALID_NAME);
        return false;
    }
    if (file.starts_with("file://")) {
        // A file address: the path as written, else percent-decoded, else read as UTF-8.
        String path = file.mid(7, file.length() - 7);
        String candidate;
        // The undecoded path is tried first, so a file whose name really contains "%20" is found
        // before decoding would turn that into a blank.
        if (path_to_wide(path, candidate) && file_exists_wide(candidate)) {
            wide_file = candidate;
        } else {
            String decoded = path;
            url_decode_in_place(decoded);
            if (path_to_wide(decoded, candidate) && file_exists_wide(candidate))
                wide_file = candidate;
            else
                wide_file = wide_of_native(decoded.data(), size_t(decoded.length()));
        }
    }
    return shell_execute_wide(wide_file, ansi_to_wide(parameters), wide_folder, ansi_to_wide(verb), show);
}

bool shell_open(const String& file)
{
    return shell_open_show(file, String(), SW_SHOWNORMAL);
}

bool shell_open_show(const String& file, const String& folder, int show)
{
    return shell_execute(file, String(), folder, String(), show);
}

bool shell_open_wide(const String& file, const String& folder, int show)
{
    return shell_execute_wide(file, String(), folder, String(), show);
}

bool shell_address_open(const String& address)
{
    // Other schemes, file: among them, are refused here. The required prefix also means that the
    // address cannot begin with '-' and be read as an option of the opener.
    if (!(address.starts_with("http:") || address.starts_with("https:") || address.starts_with("mailto:"))) {
        last_error_set(ERROR_INVALID_PARAMETER);
        return false;
    }
    std::string native;
    if (!native_of(ansi_to_wide(address), native) || !path_text_is_safe(native)) {
        last_error_set(ERROR_INVALID_PARAMETER);
        return false;
    }
    last_error_clear();
    // Goes straight to the runner, because shell_execute_wide would treat the address as a file
    // path. The working folder is left empty.
    if (!g_runner.load()({ OPENER, native }, std::string())) {
        if (last_error_get() == ERROR_SUCCESS)
            last_error_set(ERROR_FILE_NOT_FOUND);
        return false;
    }
    return true;
}

bool shell_edit(const String& file, const String& folder, int show)
{
    return shell_execute(file, String(), folder, String("edit"), show);
}

bool shell_edit_wide(const String& file, const String& folder, int show)
{
    return shell_execute_wide(file, String(), folder, String(u"edit"), show);
}

bool folder_explore(const String& path, uint32_t flags)
{
    if (!path_is_valid_wide(path, 0)) {
        last_error_set(ERROR_DIRECTORY);
        return false;
    }
    String folder = path;
    // The file name is cut off before the existence check, so a path to a file can be given to
    // show the folder that holds it.
    if (flags & FOLDER_EXPLORE_REMOVE_FILE_NAME)
        folder = path_directory_get_wide(path);
    if (!directory_exists_wide(folder)) {
        last_error_set(ERROR_PATH_NOT_FOUND);
        return false;
    }
    std::u16string text = wide_of(folder);
    // Adds the slash only where it is absent: "/tmp" becomes "/tmp/" and "/" stays as it is.
    if (text.empty() || text.back() != u'/')
        text.push_back(u'/');
    // Both verbs pass the check in shell_execute_wide and lead to the same command there.
    const char16_t* verb = (flags & FOLDER_EXPLORE_OPEN) ? u"" : u"explore";
    return shell_execute_wide(string_of(text), String(), String(), String(verb), SW_SHOWNORMAL);
}

bool folder_explore_narrow(const String& path, uint32_t flags)
{
    String wide;
    if (!path_to_wide(path, wide)) {
        last_error_set(ERROR_DIRECTORY);
        return false;
    }
    return folder_explore(wide, flags);
}

bool system_program_run(const String& command_line, const String& folder, uint32_t flags)
{
    if (flags & SYSTEM_PROGRAM_ELEVATED) {
        last_error_set(ERROR_CALL_NOT_IMPLEMENTED);
        return false;
    }
    std::u16string text = wide_of(command_line);
    // The first blank ends the program, so its path must not contain one: "xterm -e top" gives
    // "/usr/bin/xterm" with the parameters "-e top".
    const size_t blank = text.find(u' ');
    std::u16string program = text.substr(0, blank);
    // Without a blank there are no parameters. The test is needed because npos + 1 wraps to 0 and
    // would repeat the whole line as parameters.
    std::u16string parameters = blank == std::u16string::npos ? std::u16string() : text.substr(blank + 1);
    const String work_folder = folder.is_empty() ? String(SYSTEM_PROGRAM_FOLDER) : folder;
    // A program with a slash keeps its path. An empty one gets no prefix either, so that it does
    // not turn into the folder itself.
    if (!program.empty() && program.find(u'/') == std::u16string::npos)
        program = std::u16string(SYSTEM_PROGRAM_FOLDER) + u"/" + program;
    return shell_execute_wide(
        string_of(program), string_of(parameters), work_folder, String(), SW_SHOWNORMAL);
}

String file_dialog_selection_join_wide(const String& folder, const std::vector<String>& names, uint32_t flags)
{
    std::u16string out;
    const std::u16string separator = (flags & FILE_DIALOG_LINE_BREAKS) ? u"\r\n" : u";";
    for (size_t i = 0; i < names.size(); ++i) {
        if (i > 0)
            out += separator;
        // The first name always carries the folder, the rest only with the flag: folder "/d" with
        // names a and b gives "/d/a;b", or "/d/a;/d/b" with full paths. No names give an empty
        // text.
        if (i == 0 || (flags & FILE_DIALOG_FULL_PATHS))
            out += wide_of(path_join_wide(folder, names[i]));
        else
            out += wide_of(names[i]);
    }
    return string_of(out);
}

uint32_t session_id_get(int32_t process_id)
{
    // For getsid a process id of 0 means the calling process. A failure, such as an unknown
    // process, is answered with 0.
    const pid_t session = getsid(pid_t(process_id));
    return session < 0 ? 0 : uint32_t(session);
}

String user_name_get_wide()
{
    passwd entry {};
    passwd* found = nullptr;
    char buffer[4096];
    // getpwuid_r can return 0 and still find no entry, hence the test of found. The name it gives
    // lies in the local buffer, so it is converted before the function returns.
    if (getpwuid_r(geteuid(), &entry, buffer, sizeof buffer, &found) == 0 && found && found->pw_name)
        return wide_of_native(found->pw_name, std::char_traits<char>::length(found->pw_name));
    const char* user = std::getenv("USER");
    return user ? wide_of_native(user, std::char_traits<char>::length(user)) : String();
}

bool windows_enumerate(WindowEnumerateCallback& callback, uint64_t parent)
{
    std::vector<uint64_t> windows;
    // The list is complete before the first callback runs; if it cannot be read, false is returned
    // and no callback is made.
    if (!ewmh_windows_list(parent, windows))
        return false;
    for (uint64_t window : windows)
        callback.window_found(window);
    return true;
}

bool windows_minimize_all(bool minimize)
{
    return ewmh_showing_desktop_set(minimize);
}

// ---- System icons and the taskbar ----

namespace {
// While this is null, system_icon_load answers with an empty handle. Unlike the shell runner it
// has no default, so setting null takes the loader away.
std::atomic<SystemIconLoader> g_icon_loader { nullptr };
} // namespace

SystemIconLoader system_icon_loader_set(SystemIconLoader loader)
{
    return g_icon_loader.exchange(loader);
}

os::IconHandle system_icon_load(int32_t name)
{
    if (name == IDI_SHIELD)
        return os::IconHandle {};
    // Loaded once into a local, so the pointer that is tested is the one called even if another
    // thread swaps the loader in between.
    const SystemIconLoader loader = g_icon_loader.load();
    return loader ? loader(name) : os::IconHandle {};
}

void taskbar_objects_release() { }
