// The file and folder dialogs over the desktop's chooser. Each call: the start (folder and offered
// name) and the options become the chooser's argument vector; the chooser runs while the caller's
// windows stay painted; its standard output is split into paths, checked and turned into the result
// the caller expects (several files joined, a default extension added, a new file created).

#include "framework/platform/file_dialog.h"

#include "framework/platform/directory.h"
#include "framework/platform/file_object.h"
#include "framework/platform/file_operations.h"
#include "framework/platform/folders.h"
#include "framework/platform/last_error.h"
#include "framework/platform/message_box.h"
#include "framework/platform/path.h"
#include "framework/platform/path_internal.h"
#include "framework/platform/process.h"
#include "framework/platform/shell.h"

#include <atomic>
#include <cstdlib>

using namespace path_detail;

namespace {

constexpr const char16_t* COMMON_PROGRAMS_FOLDER = u"/usr/share/applications";
// Between the paths of a multiple choice. The chooser gives absolute, canonical paths, in which two
// separators never follow each other, so this cannot occur inside one of them.
constexpr const char* MULTIPLE_SEPARATOR = "//";
// A save whose name gained the default extension and then named an existing file that the user did not
// want replaced runs the chooser again; at most this often.
constexpr int32_t SAVE_ROUNDS_MAX = 16;

// ---- Running the chooser ----

bool display_available()
{
    const char* x11 = std::getenv("DISPLAY");
    const char* wayland = std::getenv("WAYLAND_DISPLAY");
    return (x11 && *x11) || (wayland && *wayland);
}

bool default_runner(const std::vector<std::string>& arguments, std::string& output, int32_t& exit_code)
{
    // Without a desktop the chooser would only report that it cannot open one, as a cancel would.
    if (!display_available()) {
        last_error_set(ERROR_NOT_READY);
        return false;
    }
    uint32_t code = 0;
    if (!process_run_argv_output(arguments, CHOOSER_OUTPUT_LIMIT, output, code))
        return false;
    exit_code = int32_t(code);
    return true;
}

std::atomic<ChooserRunner> g_runner { default_runner };

// Tells the user why no chooser came, and keeps the reason as the last error.
void chooser_failure_show(os::WindowHandle owner)
{
    const uint32_t error = last_error_get();
    String text;
    if (error == ERROR_FILE_NOT_FOUND) {
        text = String(u"The file chooser cannot be shown: the program \"zenity\" is not installed.");
    } else if (error == ERROR_NOT_READY) {
        text = String(u"The file chooser cannot be shown: there is no desktop to show it on.");
    } else {
        text = String(u"The file chooser failed: ");
        const String reason = error_text_get_wide(error);
        text.append_wide(reason.data_wide(), reason.length_wide());
    }
    (void)message_box_wide(owner, text, String(u"Error"), MB_OK | MB_ICONHAND, 0);
    last_error_set(error);
}

enum class Outcome { Chosen, Cancelled, Failed };

// Runs the chooser and reads the paths it printed (several with the multiple separator). A path that is
// not absolute (the chooser prints "(null)" for a name it cannot convert) fails the run.
Outcome chooser_run(os::WindowHandle owner, const std::vector<std::string>& arguments, bool multiple,
    std::vector<String>& paths)
{
    std::string output;
    int32_t exit_code = -1;
    if (!g_runner.load()(arguments, output, exit_code)) {
        chooser_failure_show(owner);
        return Outcome::Failed;
    }
    if (exit_code == 1) {
        last_error_set(ERROR_CANCELLED);
        return Outcome::Cancelled;
    }
    if (exit_code != 0) {
        last_error_set(ERROR_REQUEST_ABORTED);
        chooser_failure_show(owner);
        return Outcome::Failed;
    }
    // The chooser ends its answer with one line break; a name may hold more of them.
    if (!output.empty() && output.back() == '\n')
        output.pop_back();
    std::vector<std::string> pieces;
    size_t start = 0;
    for (;;) {
        const size_t at = multiple ? output.find(MULTIPLE_SEPARATOR, start) : std::string::npos;
        pieces.push_back(output.substr(start, at == std::string::npos ? std::string::npos : at - start));
        if (at == std::string::npos)
            break;
        start = at + std::char_traits<char>::length(MULTIPLE_SEPARATOR);
    }
    paths.clear();
    for (const std::string& piece : pieces) {
        if (piece.empty() || piece[0] != '/') {
            last_error_set(ERROR_INVALID_NAME);
            chooser_failure_show(owner);
            return Outcome::Failed;
        }
        paths.push_back(wide_of_native(piece.data(), piece.size()));
    }
    return Outcome::Chosen;
}

// "--option=value" keeps the value one argument, whatever it starts with. False for a text that has no
// native form.
bool option_add(std::vector<std::string>& arguments, const char* option, const String& value)
{
    std::string native;
    if (!native_of(value, native)) {
        last_error_set(ERROR_INVALID_NAME);
        return false;
    }
    arguments.push_back(std::string(option) + "=" + native);
    return true;
}

// ---- Filters ----

std::u16string trimmed(std::u16string text)
{
    trim(text);
    return text;
}

// A unit in both cases, or nothing when it has no other case.
bool cases_get(char16_t unit, char16_t& lower, char16_t& upper)
{
    if (unit >= 0xD800 && unit <= 0xDFFF)
        return false;
    const char16_t one[2] = { unit, 0 };
    String low(one);
    String up(one);
    low.to_lower_wide();
    up.to_upper_wide();
    if (low.length_wide() != 1 || up.length_wide() != 1 || low.wide_at(0) == up.wide_at(0))
        return false;
    lower = low.wide_at(0);
    upper = up.wide_at(0);
    return true;
}

// One pattern of a filter as the chooser reads patterns: "*.*" matches every name, as it does in a
// filter; letters match in either case, as file names do in a filter; '[' and blanks (the chooser's
// class bracket and pattern separator) match themselves; a backslash, the chooser's escape, matches
// any one character.
std::u16string chooser_pattern(const std::u16string& pattern)
{
    const std::u16string text = trimmed(pattern);
    if (text.empty() || text == u"*.*")
        return u"*";
    std::u16string out;
    for (char16_t unit : text) {
        char16_t lower = 0;
        char16_t upper = 0;
        if (unit == u'[')
            out += u"[[]";
        else if (unit == u' ')
            out += u"[ ]";
        else if (unit == u'\\')
            out += u'?';
        else if (cases_get(unit, lower, upper))
            out += std::u16string { u'[', lower, upper, u']' };
        else
            out += unit;
    }
    return out;
}

// The filter's pairs as the chooser's "--file-filter=NAME | PATTERN PATTERN" options. The pieces are
// separated by zero units when there are any, else by '|'; a name without patterns shows every file.
bool filters_add(std::vector<std::string>& arguments, const String& filter)
{
    const std::u16string text = wide_of(filter);
    const char16_t separator = text.find(u'\0') != std::u16string::npos ? u'\0' : u'|';
    std::vector<std::u16string> pieces;
    size_t start = 0;
    for (;;) {
        const size_t at = text.find(separator, start);
        pieces.push_back(text.substr(start, at == std::u16string::npos ? std::u16string::npos : at - start));
        if (at == std::u16string::npos)
            break;
        start = at + 1;
    }
    while (!pieces.empty() && pieces.back().empty())
        pieces.pop_back();
    for (size_t i = 0; i < pieces.size(); i += 2) {
        std::u16string name = trimmed(pieces[i]);
        const std::u16string patterns = i + 1 < pieces.size() ? pieces[i + 1] : std::u16string();
        if (name.empty())
            name = trimmed(patterns);
        // The name ends at the first '|' for the chooser.
        for (char16_t& unit : name)
            if (unit == u'|')
                unit = u'\u00A6';
        std::u16string value = name + u" |";
        size_t from = 0;
        bool any = false;
        for (;;) {
            const size_t at = patterns.find(u';', from);
            const std::u16string one
                = patterns.substr(from, at == std::u16string::npos ? std::u16string::npos : at - from);
            if (!trimmed(one).empty() || (at == std::u16string::npos && !any)) {
                value += u' ';
                value += chooser_pattern(one);
                any = true;
            }
            if (at == std::u16string::npos)
                break;
            from = at + 1;
        }
        if (!option_add(arguments, "--file-filter", string_of(value)))
            return false;
    }
    return true;
}

std::vector<std::string> chooser_arguments(const String& title)
{
    std::vector<std::string> arguments { CHOOSER_PROGRAM, "--file-selection" };
    std::string native;
    if (native_of(title, native))
        arguments.push_back("--title=" + native);
    return arguments;
}

bool ends_with_separator(const String& path)
{
    return path.length_wide() > 0 && path.wide_at(path.length_wide() - 1) == u'/';
}

void separator_ensure(String& path)
{
    if (!ends_with_separator(path))
        path.append_wide_char(u'/');
}

// A save's chosen name with the default extension added when it has none; when that names an existing
// file the user is asked whether to replace it, as the chooser asked for the name it saw.
enum class SaveName { Keep, ChooseAgain };

SaveName save_extension_add(
    os::WindowHandle owner, String& chosen, const String& default_extension, const String& title)
{
    std::u16string extension = wide_of(default_extension);
    while (!extension.empty() && extension.front() == u'.')
        extension.erase(0, 1);
    if (extension.empty() || !path_default_extension_add_wide(chosen, extension.c_str()))
        return SaveName::Keep;
    if (!file_exists_wide(chosen))
        return SaveName::Keep;
    std::u16string question = wide_of(path_file_name_get_wide(chosen));
    question += u" already exists.\nDo you want to replace it?";
    const String caption = title.is_empty() ? String(u"Save") : title;
    const int32_t answer = message_box_wide(
        owner, string_of(question), caption, MB_YESNO | MB_ICONEXCLAMATION | MB_DEFBUTTON2, 0);
    return answer == IDYES ? SaveName::Keep : SaveName::ChooseAgain;
}

} // namespace

ChooserRunner chooser_runner_set(ChooserRunner runner)
{
    return g_runner.exchange(runner ? runner : default_runner);
}

String folder_browse_root_get_wide(uint32_t flags)
{
    switch (flags & FOLDER_BROWSE_ROOT_MASK) {
    case FOLDER_BROWSE_ROOT_COMPUTER:
        return String(u"/");
    case FOLDER_BROWSE_ROOT_PROGRAMS:
        return programs_directory_get_wide();
    case FOLDER_BROWSE_ROOT_COMMON_PROGRAMS:
        return String(COMMON_PROGRAMS_FOLDER);
    default:
        return desktop_directory_get_wide();
    }
}

bool folder_browse(os::WindowHandle owner, String& path, const String& instruction, uint32_t flags)
{
    const String root = folder_browse_root_get_wide(flags);
    String start = path;
    if ((flags & FOLDER_BROWSE_RELATIVE) && !start.is_empty())
        (void)path_resolve_wide(start, root, 0);
    // The chooser opens in the nearest folder that exists of the one given, else of the root.
    if (!path_is_absolute_wide(start))
        start = String();
    if (!start.is_empty())
        (void)directory_existing_ancestor_wide(start);
    if (start.is_empty()) {
        start = root;
        (void)directory_existing_ancestor_wide(start);
    }
    separator_ensure(start);

    std::vector<std::string> arguments
        = chooser_arguments(instruction.is_empty() ? String(u"Browse For Folder") : instruction);
    arguments.push_back("--directory");
    if (!option_add(arguments, "--filename", start))
        return false;
    std::vector<String> chosen;
    if (chooser_run(owner, arguments, false, chosen) != Outcome::Chosen)
        return false;
    String result = chosen.front();
    if (flags & FOLDER_BROWSE_RELATIVE)
        (void)path_relative_make_wide(result, root); // a folder outside the root stays absolute
    path = result;
    last_error_clear();
    return true;
}

namespace {

// file_dialog_run, and with `files` the chosen files to open as a list of full paths.
bool file_dialog_run_into(os::WindowHandle owner, uint32_t flags, String& path, const String& filter,
    const String& default_extension, const String& title, std::vector<String>* files)
{
    // The start: a folder (with its separator) and the name offered in it; a name that is no valid file
    // name is dropped.
    String folder = path;
    if (!folder.is_empty() && directory_exists_wide(folder))
        separator_ensure(folder);
    String name;
    if (!folder.is_empty() && !ends_with_separator(folder)) {
        name = path_split_wide(folder);
        if (!file_name_is_valid_wide(name, 0))
            name = String();
    }
    if (!folder.is_empty() && !path_is_absolute_wide(folder))
        (void)path_resolve_from_current_wide(folder);
    if (!folder.is_empty())
        separator_ensure(folder);

    const bool save = (flags & FILE_DIALOG_SAVE) != 0;
    const bool multiple = !save && (flags & FILE_DIALOG_MULTIPLE) != 0;
    String start = folder.is_empty() && !name.is_empty() ? path_join_wide(current_directory_get_wide(), name)
                                                         : path_join_wide(folder, name);
    // The recent-documents flag has no counterpart: the chooser keeps no list of what it opened.
    for (int32_t round = 0; round < SAVE_ROUNDS_MAX; ++round) {
        std::vector<std::string> arguments
            = chooser_arguments(!title.is_empty() ? title : String(save ? u"Save" : u"Open"));
        if (save) {
            arguments.push_back("--save");
            arguments.push_back("--confirm-overwrite");
        } else if (multiple) {
            arguments.push_back("--multiple");
            arguments.push_back(std::string("--separator=") + MULTIPLE_SEPARATOR);
        }
        if (!start.is_empty() && !option_add(arguments, "--filename", start))
            return false;
        if (!filters_add(arguments, filter))
            return false;
        std::vector<String> chosen;
        if (chooser_run(owner, arguments, multiple, chosen) != Outcome::Chosen)
            return false;

        if (flags & FILE_DIALOG_MUST_EXIST) {
            for (const String& file : chosen)
                if (!file_exists_wide(file)) {
                    last_error_set(ERROR_FILE_NOT_FOUND);
                    return false;
                }
        }
        if (files) {
            *files = std::move(chosen);
            last_error_clear();
            return true;
        }
        if (!save) {
            if (chosen.size() == 1) {
                path = chosen.front();
            } else {
                // The names of the further files go with the first file's folder; files from several
                // folders (the chooser's recent and search views allow that) all come as full paths.
                const String first_folder = path_directory_get_wide(chosen.front());
                std::vector<String> names;
                bool one_folder = true;
                for (const String& file : chosen) {
                    one_folder = one_folder && path_equals_wide(path_directory_get_wide(file), first_folder);
                    names.push_back(path_file_name_get_wide(file));
                }
                path = one_folder
                    ? file_dialog_selection_join_wide(first_folder, names, flags)
                    : file_dialog_selection_join_wide(String(), chosen, flags | FILE_DIALOG_FULL_PATHS);
            }
            last_error_clear();
            return true;
        }

        String result = chosen.front();
        if (save_extension_add(owner, result, default_extension, title) == SaveName::ChooseAgain) {
            start = result;
            continue;
        }
        if ((flags & FILE_DIALOG_CREATE) && !file_exists_wide(result)) {
            FileObject file;
            // Made only when nothing has that name yet; it stays empty.
            (void)file.open_wide(result, FILE_CREATE_NEW | FILE_CLOSE_AFTER_OPEN);
        }
        path = result;
        last_error_clear();
        return true;
    }
    last_error_set(ERROR_CANCELLED);
    return false;
}

} // namespace

bool file_dialog_run(os::WindowHandle owner, uint32_t flags, String& path, const String& filter,
    const String& default_extension, const String& title)
{
    return file_dialog_run_into(owner, flags, path, filter, default_extension, title, nullptr);
}

bool file_dialog_files_run(os::WindowHandle owner, uint32_t flags, const String& start, const String& filter,
    const String& title, std::vector<String>& files)
{
    String path = start;
    return file_dialog_run_into(
        owner, flags & ~(FILE_DIALOG_SAVE | FILE_DIALOG_CREATE), path, filter, String(), title, &files);
}
