// File and folder prompts: checks, creation, exploring, opening, choosing among matches, reports of
// created and exported files, file specification checks and the system file dialog.

#include "framework/dialogs/pickers/file_prompts.h"

#include "framework/controls/message_window.h"
#include "framework/core/date_time.h"
#include "framework/core/number_text.h"
#include "framework/desktop/message_pumps.h"
#include "framework/dialogs/windows/choice_windows.h"
#include "framework/platform/directory.h"
#include "framework/platform/file_dialog.h"
#include "framework/platform/file_finder.h"
#include "framework/platform/file_operations.h"
#include "framework/platform/file_spec_list.h"
#include "framework/platform/last_error.h"
#include "framework/platform/path.h"
#include "framework/platform/shell.h"
#include "framework/window/framework_worker.h"

#include <algorithm>
#include <cstdio>
#include <functional>
#include <string>
#include <vector>

namespace {

using message_flags::ICON_ERROR;

// Checks paths, runs file and folder operations, and puts problems in message windows so that
// callers get a bool. Shell work goes through shell_operation, which saves the error text before
// anything else can replace it. The two reports share report_run and report_answer, so their
// answer number leads back into file_open_checked or folder_explore_checked. Exploring may in turn
// pass through folder_ensure_exists, folder_path_check and folder_create_checked. No state is kept
// between calls; results travel in the return value and the reference parameters.
constexpr uint32_t FLAGS_FOLDER_MISSING_QUESTION = 0x801010;
constexpr uint32_t FLAGS_SHELL_FAILURE = 0xa00000;
constexpr uint32_t FLAGS_DELETE_QUESTION = 0x3001010;
constexpr uint32_t FLAGS_CREATED = 0x3801010;
constexpr uint32_t FLAGS_CREATED_SOUND = 0x3801410;
constexpr uint32_t FLAGS_EXPORTED = 0x3a01010;
constexpr uint32_t FLAGS_SPEC_PROBLEMS = 0x1881010;
constexpr uint32_t LIST_FLAGS_MATCHES = 0xf000080;
constexpr uint32_t FOLDER_SYNTAX = 0x80; // a trailing separator is allowed
// The largest unit comes first, so lines that begin with this stamp sort by time as plain text
// within one century. files_choose_matching relies on that to put the newest file on top.
constexpr const char* MATCH_TIME_PATTERN = "yy/mm/dd HH:ii:ss";

std::u16string units(const String& wide)
{
    // The length is passed explicitly, so the copy does not depend on a terminating zero.
    return std::u16string(wide.data_wide(), size_t(wide.length_wide()));
}

String wide_string(const std::u16string& text)
{
    String out;
    out.assign_wide(text.data(), int32_t(text.size()));
    return out;
}

std::u16string ascii(const char* text)
{
    std::u16string out;
    // The step through unsigned char stops sign extension where char is signed: byte 0xE9 becomes
    // 0x00E9, not 0xFFE9.
    for (const char* p = text; *p; ++p)
        out.push_back(char16_t(static_cast<unsigned char>(*p)));
    return out;
}

// An empty text is blank too, because the loop then finds nothing to object to. Space, tab, CR and
// LF are the whole set; a no-break space counts as content.
bool is_blank(const String& text)
{
    for (char16_t unit : units(text))
        if (unit != u' ' && unit != u'\t' && unit != u'\r' && unit != u'\n')
            return false;
    return true;
}

String caption_error()
{
    return String(u"Error");
}

// A message with an OK answer.
void notice_show(
    WindowBase* owner, const String& caption, const std::u16string& text, uint32_t flags, CommandImage* icon)
{
    MessageWindow window;
    window.answer_ok_add(ANSWER_STYLE_IMAGE);
    prompt_icon_set(window, icon);
    // The answer is dropped: with OK as the sole answer, closing the window means the same to the
    // caller.
    window.run_wide(owner, caption, wide_string(text),
        flags | message_flags::CLOSE_ALLOWED | message_flags::CANCELLABLE | message_flags::FIRST_DEFAULT);
}

void error_show(WindowBase* owner, const std::u16string& text, CommandImage* icon = nullptr)
{
    notice_show(owner, caption_error(), text, ICON_ERROR, icon);
}

std::u16string quoted(const String& path)
{
    return u"\"" + units(path) + u"\"";
}

// Runs a shell operation inside the wait cursor, with the last error cleared first; on failure the
// error's text is kept for the message.
bool shell_operation(const std::function<bool()>& operation, std::u16string& error_text)
{
    // The order matters. Pumping messages can run other handlers that set the last error, so the
    // error is cleared after the pump and directly before the operation. Its text is fetched
    // before the wait cursor ends, since later system calls may overwrite it. On success
    // error_text keeps its old value.
    wnd::wait_cursor_begin();
    wnd::messages_pump_noninput();
    last_error_clear();
    const bool done = operation();
    if (!done)
        error_text = units(last_error_text_get_wide());
    wnd::wait_cursor_end();
    return done;
}

// The report's three answers: OK, Open and Explore, each with its balloon text.
int32_t report_run(WindowBase* owner, const String& caption, const std::u16string& text, uint32_t flags,
    CommandImage* icon, const char* open_balloon, const char* explore_balloon)
{
    MessageWindow window;
    // The order of adding fixes the answer numbers that report_answer tests: OK is 0, Open is 1,
    // Explore is 2. A new answer belongs at the end, or report_answer must change with it.
    window.answer_ok_add(ANSWER_STYLE_IMAGE);
    window.answer_add(MessageAnswer { String("Open"), String(open_balloon) });
    window.answer_add(MessageAnswer { String("Explore"), String(explore_balloon) });
    prompt_icon_set(window, icon);
    return window.run_wide(owner, caption, wide_string(text), flags | message_flags::FIRST_DEFAULT);
}

void report_answer(WindowBase* owner, int32_t answer, const String& path, CommandImage* icon)
{
    // Other answers, OK among them, do nothing. Opening passes flags 0, so a failure is shown.
    // Exploring passes PROMPT_NO_CREATE, because offering to create an empty folder makes no sense
    // for a file that was just written there.
    if (answer == 1)
        file_open_checked(owner, path, 0, icon);
    else if (answer == 2)
        folder_explore_checked(owner, path_directory_get_wide(path), PROMPT_NO_CREATE);
}

} // namespace

// Existence is not judged here: a well-formed path to a missing folder passes, and
// folder_ensure_exists adds that test.
bool folder_path_check(WindowBase* owner, const String& folder, CommandImage* icon)
{
    if (is_blank(folder)) {
        error_show(owner, u"A folder must be specified.", icon);
        return false;
    }
    if (!path_is_valid_wide(folder, FOLDER_SYNTAX)) {
        error_show(owner, u"The folder is not legal syntax:\r\n" + units(folder), icon);
        return false;
    }
    return true;
}

bool folder_create_checked(WindowBase* owner, const String& folder)
{
    if (!folder_path_check(owner, folder, nullptr))
        return false;
    // Clearing first makes sure the text read after a failure belongs to this attempt. It is read
    // before error_show, whose window calls could replace it.
    last_error_clear();
    if (directory_create_wide(folder))
        return true;
    const std::u16string error = units(last_error_text_get_wide());
    error_show(owner, u"Failed to create folder:\r\n" + units(folder) + u"\r\n\r\n" + error);
    return false;
}

bool folder_ensure_exists(WindowBase* owner, const String& folder, CommandImage* icon)
{
    if (!folder_path_check(owner, folder, icon))
        return false;
    if (directory_exists_wide(folder))
        return true;
    MessageWindow window;
    window.answer_ok_add(ANSWER_STYLE_IMAGE);
    // Added second, so it is answer 1, the value tested below.
    window.answer_add(MessageAnswer { String("`Create"), String("Create the folder.") });
    prompt_icon_set(window, icon);
    const int32_t answer = window.run_wide(owner, caption_error(),
        wide_string(u"The folder does not exist:\r\n" + units(folder)), FLAGS_FOLDER_MISSING_QUESTION);
    // Anything but Create gives false without touching the disk. A failed creation shows its own
    // message from folder_create_checked, so nothing more is reported here.
    return answer == 1 && folder_create_checked(owner, folder);
}

bool folder_explore_checked(WindowBase* owner, const String& folder, uint32_t flags)
{
    // A blank folder gives a sound instead of a window. The test comes before
    // folder_ensure_exists, whose message about an unspecified folder is therefore not reached
    // from here.
    if (is_blank(folder)) {
        sound_system_hand_play();
        return false;
    }
    // The two branches differ in what a missing folder leads to: an offer to create it, or a plain
    // report. PROMPT_SILENT quiets neither; it covers just the shell failure further down.
    if (!(flags & PROMPT_NO_CREATE)) {
        if (!folder_ensure_exists(owner, folder, nullptr))
            return false;
    } else if (!directory_exists_wide(folder)) {
        notice_show(owner, caption_error(), u"The folder " + quoted(folder) + u" does not exist.",
            FLAGS_SHELL_FAILURE, nullptr);
        return false;
    }
    std::u16string error;
    if (shell_operation([&] { return folder_explore(folder, 0); }, error))
        return true;
    if (!(flags & PROMPT_SILENT))
        notice_show(owner, caption_error(),
            u"Failed to open the folder " + quoted(folder) + u".\r\n\r\n" + error, FLAGS_SHELL_FAILURE,
            nullptr);
    return false;
}

bool folder_explore_checked_narrow(WindowBase* owner, const String& folder, uint32_t flags)
{
    String wide;
    path_to_wide(folder, wide);
    return folder_explore_checked(owner, wide, flags);
}

bool folder_files_collect(WindowBase* owner, const String& folder, Deque<String>& files, uint32_t flags,
    const String& pattern, CommandImage* icon)
{
    // Emptied before the checks, so a call that fails them leaves no entries of an earlier search
    // behind, unless the caller asked to append.
    if (!(flags & FILE_SPEC_APPEND))
        files.clear();
    if (folder.length_wide() == 0) {
        error_show(owner, u"You must specify the folder.", icon);
        return false;
    }
    if (!path_is_valid_wide(folder, FOLDER_SYNTAX)) {
        error_show(owner, u"The path " + quoted(folder) + u" is not legal syntax.", icon);
        return false;
    }
    if (!directory_exists_wide(folder)) {
        error_show(owner, u"The path " + quoted(folder) + u" does not exist.", icon);
        return false;
    }
    // The count is taken before the search so that the empty test judges this call alone. With 5
    // entries already in the list and nothing found, 5 equals 5 and the call fails although the
    // list is not empty.
    const int32_t before = files.count();
    const String spec = pattern.length_wide() > 0 ? pattern : String(u"*.*");
    // Append is forced because any clearing the caller wanted has already been done above. The
    // folder is handed over as the default folder for the pattern.
    file_spec_list_expand_wide(
        spec, files, folder, nullptr, nullptr, nullptr, flags | FILE_SPEC_APPEND, nullptr);
    if ((flags & FILE_SPEC_REPORT_EMPTY) && files.count() == before) {
        error_show(owner, u"No files detected.", icon);
        return false;
    }
    return true;
}

// The result is inverted: each early exit returns true, so a caller that deletes on false leaves
// the file alone after a bad path or a missing file.
bool file_delete_confirm(
    WindowBase* owner, const String& path, const String& caption, CommandImage* icon, uint32_t flags)
{
    String folder, name;
    // A legal path that ends without a file name is refused as well, so a folder path with a
    // closing separator does not reach the question.
    if (!path_is_valid_wide(path, 0) || !path_split_dir_name_wide(path, folder, name)
        || name.length_wide() == 0) {
        notice_show(
            owner, caption, u"The filepath " + quoted(path) + u" is not legal syntax.", ICON_ERROR, icon);
        return true;
    }
    std::u16string text = u"Do you want to delete this file?\r\n\r\nFilename: " + units(name)
        + u"\r\nFolder: " + units(folder);
    FileInfoW info;
    // When the details cannot be read but the file exists, the question is still asked, just
    // without date and size.
    if (file_info_get_wide(path, info, false)) {
        text += u"\r\nDate modified: " + units(file_stamp_to_datetime(info.modified).format_wide());
        text += u"\r\nSize: " + units(string_from_byte_size_wide(info.size));
    } else if (!file_exists_wide(path)) {
        if (!(flags & DELETE_CONFIRM_QUIET_MISSING))
            notice_show(owner, caption, u"The file " + quoted(path) + u" does not exist.", ICON_ERROR, icon);
        return true;
    }
    MessageWindow window;
    window.answer_ok_cancel_add();
    prompt_icon_set(window, icon);
    // OK is answer 0 and yields false, the go-ahead for the caller. Any other answer yields true
    // and keeps the file.
    return window.run_wide(
               owner, caption, wide_string(text), FLAGS_DELETE_QUESTION | message_flags::FIRST_DEFAULT)
        != 0;
}

bool file_open_checked(WindowBase* owner, const String& path, uint32_t flags, CommandImage* icon)
{
    std::u16string error;
    // There is no existence test beforehand; a missing file shows up as a failure of the shell,
    // with the system's error text in the message.
    if (shell_operation([&] { return shell_open_wide(path, String(), SW_SHOWNORMAL); }, error))
        return true;
    if (!(flags & PROMPT_SILENT))
        notice_show(owner, caption_error(), u"Failed to open the file " + quoted(path) + u".\r\n\r\n" + error,
            FLAGS_SHELL_FAILURE, icon);
    return false;
}

bool file_open_checked_narrow(WindowBase* owner, const String& path, uint32_t flags, CommandImage* icon)
{
    String wide;
    path_to_wide(path, wide);
    return file_open_checked(owner, wide, flags, icon);
}

bool files_choose_matching(WindowBase* owner, String& path, uint32_t flags, const String& caption,
    const String& prompt, CommandImage* icon)
{
    std::u16string pattern = units(path);
    // A path without wildcards is returned untouched as a success, and whether that file exists is
    // not looked at. The '?' handling applies when there is no '*': with CHOOSE_QUESTION_AS_STAR,
    // "log?.txt" becomes "log*.txt" and so also finds "log12.txt".
    if (pattern.find(u'*') == std::u16string::npos) {
        const size_t question = pattern.find(u'?');
        if (question == std::u16string::npos)
            return true;
        if (flags & CHOOSE_QUESTION_AS_STAR)
            pattern[question] = u'*';
    }
    Deque<FileInfoW> matches;
    directory_scan_wide(wide_string(pattern), matches, SCAN_BARE_NAMES | SCAN_LOCAL_TIMES | SCAN_NO_MESSAGES);
    std::vector<std::u16string> lines;
    for (int32_t i = 0; i < matches.count(); ++i) {
        const FileInfoW& match = *matches.at(i);
        if (match.is_directory())
            continue;
        // Time, tab, name: the leading time drives the sort, and the tab marks where the name
        // begins when the chosen line is taken apart again.
        lines.push_back(units(file_stamp_to_datetime(match.modified).format_wide(MATCH_TIME_PATTERN)) + u"\t"
            + units(match.name));
    }
    if (lines.empty()) {
        error_show(owner, u"No files were found.", icon);
        path.clear();
        return false;
    }
    // Descending order puts the newest first; files with the same stamp follow by name, also
    // descending.
    std::sort(lines.begin(), lines.end(), std::greater<>());
    std::u16string chosen = lines.front();
    // A single match is taken without asking, as is the newest under CHOOSE_NEWEST.
    if (lines.size() > 1 && !(flags & CHOOSE_NEWEST)) {
        std::vector<String> entries;
        for (const std::u16string& line : lines)
            entries.push_back(wide_string(line));
        int32_t selection = 0;
        const String list_caption = caption.length_wide() > 0 ? caption : String(u"Choose File");
        const String list_prompt = prompt.length_wide() > 0 ? prompt : String(u"Choose the file to open.");
        // The entries are built in the order of the lines, so the selection indexes both.
        // Cancelling or an index out of range clears the path, as the no-match case does, so no
        // wildcard path is left for a caller to open.
        if (!list_choice_run(owner, list_caption, list_prompt, entries, selection, LIST_FLAGS_MATCHES, icon)
            || selection < 0 || size_t(selection) >= lines.size()) {
            path.clear();
            return false;
        }
        chosen = lines[size_t(selection)];
    }
    const size_t tab = chosen.find(u'\t');
    // The folder comes from the pattern and the name from the line: "C:/logs/run*.txt" with
    // "24/05/01 10:00:00", a tab and "run7.txt" gives "C:/logs/run7.txt".
    path = wide_string(pattern);
    path_file_name_replace_wide(path, wide_string(chosen.substr(tab + 1)));
    return true;
}

void file_created_report(WindowBase* owner, const String& path, const String& caption, const String& message,
    CommandImage* icon, uint32_t flags)
{
    std::u16string text = message.length_wide() > 0 ? units(message) : u"The file was created successfully.";
    text += u"\r\n\r\nFilename: " + units(path_file_name_get_wide(path)) + u"\r\nPath: "
        + units(path_directory_get_wide(path)) + u"\r\nSize: "
        + units(string_from_byte_size_wide(file_size_get_wide(path)));
    // Started before the report window, which holds this function until the user answers.
    if (flags & CREATED_REPORT_SOUND)
        interface_sound_resource_play(SOUND_FILE_CREATED);
    const int32_t answer = report_run(owner, caption, text,
        (flags & CREATED_REPORT_SOUND) ? FLAGS_CREATED_SOUND : FLAGS_CREATED, icon,
        "Open the saved file in your browser.",
        "Open the folder where the file was saved (in File Explorer).");
    report_answer(owner, answer, path, icon);
}

bool export_report(WindowBase* owner, const String& path, const String& message, const String& caption,
    CommandImage* icon, double compression, int64_t records)
{
    const String title = caption.length_wide() > 0 ? caption : String(u"Export");
    const int64_t size = file_size_get_wide(path);
    // The size doubles as the test for success: a negative one means there is no file to report,
    // while an export of 0 bytes still counts as successful.
    if (size < 0) {
        notice_show(owner, title, u"The export failed.", ICON_ERROR, icon);
        return true;
    }
    std::u16string text = message.length_wide() > 0 ? units(message) : u"The export was successful.";
    text += u"\r\n\r\nFilename:  " + units(path_file_name_get_wide(path)) + u"\r\nFolder:  "
        + units(path_directory_get_wide(path)) + u"\r\nSize:  " + units(string_from_byte_size_wide(size));
    // Zero records is a real count and is printed; a negative count leaves the line out.
    if (records >= 0)
        text += u"\r\nRecords: " + units(string_from_int64_grouped_wide(records));
    // Compared exactly with the marker, so 0 and ordinary negative figures are still shown. A
    // value of 12.34 prints as "12.3%".
    if (compression != EXPORT_NO_COMPRESSION) {
        char figure[64];
        std::snprintf(figure, sizeof figure, "%.1f%%", compression);
        text += u"\r\nCompression: " + ascii(figure);
    }
    const int32_t answer = report_run(owner, title, text, FLAGS_EXPORTED, icon,
        "Open the exported file using the associated application.",
        "Open the folder where the file was exported in File Explorer.");
    report_answer(owner, answer, path, icon);
    return true;
}

bool file_spec_check(WindowBase* owner, const String& spec, Deque<String>& files, uint32_t flags,
    const String& default_folder, CommandImage* icon)
{
    if (!(flags & FILE_SPEC_APPEND))
        files.clear();
    const bool need_files = flags & FILE_SPEC_REPORT_EMPTY;
    // A blank specification is an error just when files are required; otherwise it goes on to the
    // expansion.
    if (need_files && is_blank(spec)) {
        notice_show(owner, caption_error(), u"No files are specified.", FLAGS_SHELL_FAILURE, icon);
        return false;
    }
    String problems;
    // Problems are gathered as text, so the user sees them together in one window and decides
    // once.
    file_spec_list_expand_wide(
        spec, files, default_folder, &problems, nullptr, nullptr, flags | FILE_SPEC_APPEND, nullptr);
    if (!problems.is_empty()) {
        LongMessageWindow window;
        window.answer_add(
            MessageAnswer { String("`Ignore"), String("Ignore the warnings and continue the operation") });
        window.answer_cancel_add(ANSWER_STYLE_IMAGE);
        prompt_icon_set(window, icon);
        // Ignore was added first and is answer 0, the one that goes on. After any other answer the
        // files already expanded stay in the list, so callers must go by the result.
        if (window.run(owner, String("Error"), String("The file specification has problems."), problems,
                FLAGS_SPEC_PROBLEMS)
            != 0)
            return false;
    }
    // Unlike folder_files_collect, this looks at the whole list, so entries kept by
    // FILE_SPEC_APPEND satisfy it.
    if (need_files && files.count() == 0) {
        notice_show(owner, caption_error(), u"No files are specified.", FLAGS_SHELL_FAILURE, icon);
        return false;
    }
    return true;
}

bool file_dialog_show(WindowBase* owner, uint32_t flags, String& path, const String& filter,
    const String& default_extension, const String& caption)
{
    // Without a valid owner this stays empty and the dialog runs unowned.
    os::WindowHandle parent {};
    if (owner && WindowBase::is_valid(owner)) {
        // Controls are told before the dialog starts, and just those of the direct owner; an owner
        // that is not a Window has none to tell.
        if (auto* host = dynamic_cast<Window*>(owner))
            for (Control* control : host->controls_get())
                if (Control::is_valid(control))
                    control->system_dialog_starting();
        // Climbs the owner chain to the last valid window, whose handle then owns the dialog,
        // rather than the window that asked.
        WindowBase* top = owner;
        while (top->owner_get() && WindowBase::is_valid(top->owner_get()))
            top = top->owner_get();
        parent = top->handle_get();
    }
    return file_dialog_run(parent, flags, path, filter, default_extension, caption);
}
