// Folder and file-list drop boxes: adding lines by dropping and browsing, expanding the file list, and
// the commands on the files it names.

#include "framework/dialogs/pickers/drop_boxes.h"

#include "framework/controls/error_box.h"
#include "framework/controls/message_window.h"
#include "framework/controls/text_view_window.h"
#include "framework/controls/window.h"
#include "framework/core/number_text.h"
#include "framework/desktop/clipboard.h"
#include "framework/dialogs/builder/dialog_builder.h"
#include "framework/dialogs/pickers/path_field.h"
#include "framework/dialogs/windows/copy_files_dialog.h"
#include "framework/drawing/stock_images.h"
#include "framework/platform/directory.h"
#include "framework/platform/file_dialog.h"
#include "framework/platform/file_operations.h"
#include "framework/platform/file_result.h"
#include "framework/platform/file_spec_list.h"
#include "framework/platform/path.h"
#include "framework/platform/shell.h"
#include "framework/window/menu.h"
#include "framework/window/message_table.h"

#include <algorithm>
#include <cstring>

namespace {

// 0x100000 is 1,048,576. The file list's constructor passes it to limit_set; the folder box sets
// no limit of its own.
constexpr int32_t FILE_LIST_LENGTH_MAX = 0x100000;
// Several files that must exist, full paths one per line, not added to the recent documents.
constexpr uint32_t FILE_LIST_DIALOG_FLAGS = 122;

// Sets a UTF-16 text as one undoable step, whatever the storage, and puts the caret at the end.
void box_text_take(EditboxControl& box, const String& wide)
{
    // The helpers in this file build their texts in UTF-16, so this is the one place where a new
    // text is turned into the form the box stores. A narrow box gets a converted copy, because the
    // conversion works in place and the argument is const.
    if (box.wide_is()) {
        box.text_set_wide_notify(wide, true);
    } else {
        String narrow = wide;
        text_lines_to_path(narrow, 0);
        box.text_set_notify(narrow, true);
    }
    // The selection is dropped before the caret moves because its positions belonged to the old
    // text.
    box.selection_clear();
    // length() counts bytes while the caret counts characters of the stored form, so a UTF-16 text
    // is halved: 10 units give length 20 and the caret goes to 10.
    box.caret_move(box.text_get().length() / (box.wide_is() ? 2 : 1), true);
}

// The text up to its first line break.
String first_line_wide(String text)
{
    // Stops at either half of a CR LF pair. A text without a break comes back whole, and one that
    // begins with a break comes back empty.
    for (int32_t i = 0; i < text.length_wide(); ++i)
        if (text.wide_at(i) == u'\r' || text.wide_at(i) == u'\n') {
            text.keep_range_wide(0, i);
            break;
        }
    return text;
}

// The text ended with a line break unless empty, then the lines added.
String lines_appended(String text, const String& lines)
{
    // Trimming first keeps blank lines from building up when the box already ends in a break:
    // "a\r\n" plus "b" gives "a\r\nb". An empty or blank box gets the new lines with no break
    // before them.
    text.trim_end_wide();
    if (!text.is_empty())
        text.append_wide(u"\r\n", 2);
    text.append_wide(lines.data_wide(), lines.length_wide());
    return text;
}

} // namespace

// ---- The preview report ----

namespace {

void append_ascii(String& wide, const char* text)
{
    const String widened = path_text_widened(text);
    wide.append_wide(widened.data_wide(), widened.length_wide());
}

void append_wide_string(String& wide, const String& text)
{
    wide.append_wide(text.data_wide(), text.length_wide());
}

// Reads the whole file into memory and counts its line feeds, so the cost of a preview with line
// counts grows with the size of the listed files.
int64_t lines_count(const String& path)
{
    String bytes;
    // A file that can't be read counts as 0 lines, like an empty one, and so does not stop the
    // report.
    if (file_read_all_wide(path, bytes) != 0 || bytes.is_empty())
        return 0;
    int64_t lines = 0;
    for (int32_t i = 0; i < bytes.length(); ++i)
        if (bytes.data()[i] == '\n')
            ++lines;
    // A last line without a line feed still counts: "a\nb" has one feed and gives 2, and "a\nb\n"
    // has two and also gives 2.
    return bytes.data()[bytes.length() - 1] == '\n' ? lines : lines + 1;
}

// The problems of an expansion (UTF-8 text) as UTF-16, without the line break at their end.
String problems_wide(const String& problems)
{
    String trimmed = problems;
    trimmed.trim_end();
    String wide;
    path_to_wide(String("|") + trimmed, wide, 0);
    return wide;
}

} // namespace

// Builds the preview in one pass over the files, then adds the totals. The paths must be UTF-16
// already, because they are appended and opened as such; list_preview converts the paths of a
// narrow box before it calls this.
String file_list_report_wide(Deque<String>& files, const String& problems, bool count_lines)
{
    String report;
    if (!problems.is_empty()) {
        append_ascii(report, "WARNINGS:\r\n");
        append_wide_string(report, problems_wide(problems));
        append_ascii(report, "\r\n\r\n");
    }
    append_ascii(report, "FILES:\r\n");
    int64_t total = 0;
    int64_t total_lines = 0;
    // Index of the largest and smallest file so far, -1 until the first file is seen. They index
    // both files and sizes, so each file must push exactly one size, in order.
    int32_t largest = -1;
    int32_t smallest = -1;
    std::vector<int64_t> sizes;
    for (int32_t i = 0; i < files.count(); ++i) {
        const String& path = *files.at(i);
        // A negative size is raised to 0, so that it can't lower the total or come out as a
        // negative smallest size.
        const int64_t size = std::max<int64_t>(file_size_get_wide(path), 0);
        sizes.push_back(size);
        total += size;
        // The comparison is strict, so among files of equal size the first one listed is named in
        // the summary. The current size must be in sizes before this point, since the first file
        // becomes its own reference.
        if (largest < 0 || size > sizes[size_t(largest)])
            largest = i;
        if (smallest < 0 || size < sizes[size_t(smallest)])
            smallest = i;
        append_wide_string(report, path);
        append_ascii(report, " (");
        append_wide_string(report, string_from_int64_grouped_wide(size));
        append_ascii(report, " bytes");
        // The short size form is added above 1024 bytes; a file of exactly 1024 shows the byte
        // count alone.
        if (size > 1024) {
            append_ascii(report, ", ");
            append_wide_string(report, string_from_byte_size_wide(size));
        }
        if (count_lines) {
            const int64_t lines = lines_count(path);
            total_lines += lines;
            append_ascii(report, ", ");
            append_wide_string(report, string_from_int64_grouped_wide(lines));
            append_ascii(report, " lines");
        }
        append_ascii(report, ")\r\n");
    }
    const int64_t count = files.count();
    append_ascii(report, "\r\nTotal files: ");
    append_wide_string(report, string_from_int64_grouped_wide(count));
    append_ascii(report, "\r\nTotal size: ");
    append_wide_string(report, string_from_byte_count_wide(total));
    if (count_lines) {
        append_ascii(report, "\r\nTotal lines: ");
        append_wide_string(report, string_from_int64_grouped_wide(total_lines));
    }
    // With one file these lines would repeat the total. The test also keeps an empty list away
    // from the -1 indexes and from a division by zero.
    if (count > 1) {
        const struct {
            const char* label;
            int32_t index;
        } extremes[] = { { "\r\nLargest size: ", largest }, { "\r\nSmallest size: ", smallest } };
        for (const auto& extreme : extremes) {
            append_ascii(report, extreme.label);
            append_wide_string(report, string_from_byte_count_wide(sizes[size_t(extreme.index)]));
            append_ascii(report, "  [");
            append_wide_string(report, path_file_name_get_wide(*files.at(extreme.index)));
            append_ascii(report, "]");
        }
        append_ascii(report, "\r\nAverage size: ");
        // Integer division drops the fraction: 10 bytes over 3 files gives an average of 3.
        append_wide_string(report, string_from_byte_count_wide(total / count));
        if (count_lines) {
            append_ascii(report, "\r\nAverage lines: ");
            append_wide_string(report, string_from_int64_grouped_wide(total_lines / count));
        }
    }
    return report;
}

// ---- FolderDropBox ----

FolderDropBox::FolderDropBox()
    : browse_title(FOLDER_FIELD_TITLE_DEFAULT)
    , browse_title_wide(path_text_widened(FOLDER_FIELD_TITLE_DEFAULT))
{
    multi_line_set(true);
    cue_text = String("Drop folders here, or click Browse");
    state_set(control_state::ACCEPTS_FILES, true);
    feature_button_add(String("Browse"), COMMAND_PATH_BROWSE, String("Browse the hard drive for a folder."),
        0, nullptr, String());
}

void FolderDropBox::browse_title_set(const String& title)
{
    // Both forms of the title must change together, because browse() reads only the UTF-16 one. An
    // empty title makes browse() fall back to the default.
    browse_title = title;
    browse_title_wide = path_text_widened(title.data());
}

// Rewrites the whole text with the folder on a new last line. The selection plays no part: the
// folder is added after the existing text even when some of it is selected.
void FolderDropBox::folder_add_wide(const String& path)
{
    box_text_take(*this, lines_appended(editbox_path_text_wide(*this), path));
}

void FolderDropBox::folder_add(const String& path)
{
    String wide;
    path_to_wide(path, wide, 0);
    folder_add_wide(wide);
}

bool FolderDropBox::files_dropped_wide(const std::vector<String>& paths)
{
    // Each folder is added by its own call, which reads the text back and sets it again, so
    // several dropped folders make several undo steps.
    for (const String& path : paths)
        folder_add_wide(path);
    return !paths.empty();
}

bool FolderDropBox::files_drop(DropInfo&, const std::vector<String>& paths)
{
    // These paths arrive in the narrow form; once widened they take the same route as a UTF-16
    // drop.
    return files_dropped_wide(paths_widened(paths));
}

bool FolderDropBox::browse()
{
    // The first line of the box is the folder handed to the browser. The same variable brings back
    // the choice, so it must not be read as a choice unless chosen is true.
    String path = first_line_wide(editbox_path_text_wide(*this));
    Window* owner = window_get();
    const bool chosen = folder_browse(owner ? owner->handle_get() : os::WindowHandle {}, path,
        browse_title_wide.is_empty() ? path_text_widened(FOLDER_FIELD_TITLE_DEFAULT) : browse_title_wide,
        uint32_t(browser_flags));
    if (chosen)
        folder_add_wide(path);
    // The focus goes back to the box after a cancelled browse too.
    focus_set(true, true);
    return chosen;
}

bool FolderDropBox::command_handle(int32_t id)
{
    if (id == COMMAND_PATH_BROWSE) {
        browse();
        return true;
    }
    return EditboxControl::command_handle(id);
}

bool FolderDropBox::context_menu_options(Menu& menu, Point point, int32_t flags)
{
    if (enabled_get()) {
        menu.separator_add();
        menu.option_add(String("Browse for folder\tCtrl+B"), COMMAND_PATH_BROWSE, nullptr, 0);
    }
    return EditboxControl::context_menu_options(menu, point, flags);
}

bool FolderDropBox::key_down(int32_t key, uint32_t modifiers)
{
    // The shortcut goes through command_handle, so the key and the menu option share one path.
    if (path_ctrl_only(modifiers) && key == 'B')
        return command_handle(COMMAND_PATH_BROWSE);
    return EditboxControl::key_down(key, modifiers);
}

// ---- FileListDropBox ----

FileListDropBox::FileListDropBox()
{
    multi_line_set(true);
    limit_set(FILE_LIST_LENGTH_MAX);
    cue_text = String("Drop or paste files here, or click Browse.");
    state_set(control_state::ACCEPTS_FILES, true);
    ButtonControl* button = feature_button_add(String(), COMMAND_PATH_BROWSE,
        String("Browse the hard drive for one or more files to add to the list."), 0, nullptr, String());
    // The button exists from the start but stays hidden, without a label, until
    // browse_button_show() is called.
    if (button)
        button->hidden_set(true);
}

void FileListDropBox::caption_set(const String& text)
{
    caption = text;
    caption_wide = path_text_widened(text.data());
}

void FileListDropBox::browse_button_show()
{
    // Index 0 is the browse button because the constructor adds it before any other; a button
    // added ahead of it would be relabelled here instead.
    if (ButtonControl* button = feature_button_get(0)) {
        button->text_set("Browse");
        button->hidden_set(false);
        feature_buttons_refresh();
    }
}

String FileListDropBox::relative_to_folder(const String& path) const
{
    // The call rewrites its argument, so it is given a copy and the caller's path stays as it was.
    String out = path;
    path_relative_nocase_wide(out, folder_wide);
    return out;
}

// Puts lines into the box in one of three ways: over the selection, in place of the whole text, or
// after the existing text. Lines must be separated by breaks but not end in one, since the last
// two ways add the final break here.
void FileListDropBox::lines_take(const String& lines, bool replace)
{
    // A selection is overwritten without a closing break, so the text after it stays on the same
    // line as before. With replace set the selection is ignored and the whole text goes.
    if (selection_exists() && !replace) {
        selection_replace_wide(lines);
        return;
    }
    String added = lines;
    // The closing break leaves the caret on a fresh line. The next append trims it before adding
    // its own, so no empty line appears between the two batches.
    added.append_wide(u"\r\n", 2);
    box_text_take(*this, replace ? added : lines_appended(editbox_path_text_wide(*this), added));
}

bool FileListDropBox::browse(uint32_t flags)
{
    Window* owner = window_get();
    // FILE_LIST_BROWSE_DISABLED lifts only the enabled test; a read-only box or one without a
    // window is refused whatever the flags.
    if ((!enabled_get() && !(flags & FILE_LIST_BROWSE_DISABLED)) || read_only_is() || !owner)
        return false;
    // Runs before folder_wide is read, so a folder set by this hook is the one the dialog starts
    // in.
    prepare();
    String start = folder_wide;
    // A hook that returns true has dealt with the request: browse() ends with true and no dialog
    // opens. The hooks after the dialog, and those of edit, copy and preview, follow the same
    // rule.
    if (before_browse(start))
        return true;
    if (start.is_empty()) {
        // Without a set folder, the dialog starts in the directory of the first file named in the
        // box.
        start = path_directory_get_wide(first_line_wide(editbox_path_text_wide(*this)));
    }
    // The closing slash marks the start text as a folder, so that its last part is not read as a
    // file name.
    if (!start.is_empty() && start.wide_at(start.length_wide() - 1) != u'/')
        start.append_wide_char(u'/');
    const String filter_text = path_filter_text_wide(filter, filter_wide);
    // This variable goes in as the starting folder and comes back as the chosen paths, one per
    // line.
    String chosen = start;
    if (!file_dialog_run(owner->handle_get(), FILE_LIST_DIALOG_FLAGS, chosen, filter_text, String(),
            caption_wide.is_empty() ? path_text_widened("Choose File") : caption_wide))
        return false;
    if (after_browse(chosen))
        return true;
    if (command_flags & FILE_LIST_RELATIVE) {
        prepare();
        String lines;
        int32_t begin = 0;
        // Runs one step past the end so that the last line is closed without a break after it. For
        // "a\r\nb" the CR at 1 yields "a", the LF at 2 finds i equal to begin and yields nothing,
        // and i = 4 yields "b".
        for (int32_t i = 0; i <= chosen.length_wide(); ++i) {
            if (i < chosen.length_wide() && chosen.wide_at(i) != u'\r' && chosen.wide_at(i) != u'\n')
                continue;
            if (i > begin) {
                if (!lines.is_empty())
                    lines.append_wide(u"\r\n", 2);
                const String line = relative_to_folder(chosen.mid_wide(begin, i - begin));
                lines.append_wide(line.data_wide(), line.length_wide());
            }
            begin = i + 1;
        }
        chosen = lines;
    }
    if (flags & FILE_LIST_BROWSE_REPLACE)
        selection_clear();
    // Unless replacing, the picked files overwrite a selection if there is one and are otherwise
    // appended.
    lines_take(chosen, (flags & FILE_LIST_BROWSE_REPLACE) != 0);
    focus_set(true, true);
    return true;
}

bool FileListDropBox::files_dropped_wide(const std::vector<String>& paths)
{
    if (paths.empty())
        return false;
    String lines;
    for (const String& dropped : paths) {
        String path = dropped;
        // With FILE_LIST_RELATIVE, dropped files are shortened against folder_wide, while an
        // existing directory keeps its full path.
        if ((command_flags & FILE_LIST_RELATIVE) && !directory_exists_wide(path))
            path_relative_nocase_wide(path, folder_wide);
        if (!lines.is_empty())
            lines.append_wide(u"\r\n", 2);
        lines.append_wide(path.data_wide(), path.length_wide());
    }
    // Clearing the selection makes lines_take() append, so a drop does not overwrite selected text
    // as browsing does.
    selection_clear();
    lines_take(lines, false);
    return true;
}

bool FileListDropBox::files_drop(DropInfo&, const std::vector<String>& paths)
{
    return files_dropped_wide(paths_widened(paths));
}

bool FileListDropBox::paste_hook()
{
    if (wnd::clipboard_files_available())
        prepare();
    return false;
}

// Expands the text of the box into files between the two expansion hooks. The results have the
// same form as the box's text, so a caller that needs UTF-16 must convert them when wide_is() is
// false. A default_folder passed in must be in that form too; without one the box's own folder is
// used. The extra flags are added to expand_flags for this call only.
void FileListDropBox::files_get(
    Deque<String>& files, const String* default_folder, String* problems, uint32_t extra_flags)
{
    before_expansion();
    if (wide_is())
        file_spec_list_expand_wide(text_get(), files, default_folder ? *default_folder : folder_wide,
            problems, nullptr, nullptr, expand_flags | extra_flags, nullptr);
    else
        file_spec_list_expand(text_get(), files, default_folder ? *default_folder : folder, problems, nullptr,
            nullptr, expand_flags | extra_flags, nullptr);
    after_expansion();
}

void FileListDropBox::message(const String& text, const char* caption_text)
{
    error_box_text_show(window_get(), text, caption_text);
}

bool FileListDropBox::create_offer(const String& path)
{
    MessageWindow window;
    window.answer_ok_add(ANSWER_STYLE_IMAGE);
    MessageAnswer create;
    create.label = String("Create");
    create.balloon = String("Create the file.  It will be empty.");
    window.answer_add(create);
    const String text = String("The file \"") + path + "\" does not exist.";
    // The order of adding counts: OK comes first and Create second, and the result 1 is taken as
    // Create. Any other result means no file is made.
    return window.run(window_get(), String("Edit Files"), text, 0x801010) == 1;
}

// Expands the list and opens each file in an editor. When nothing comes out it either offers to
// create the one file named or shows the problems. True means that a hook took over or the files
// were handed to the shell, not that every one of them opened.
bool FileListDropBox::files_edit()
{
    prepare();
    if (before_edit())
        return true;
    // Tested before the expansion, so that a blank box gets a plain message instead of whatever
    // the expansion would report.
    String trimmed = editbox_path_text_wide(*this);
    trimmed.trim_wide();
    if (trimmed.is_empty()) {
        message(String("No files have been specified."), "Edit Files");
        return false;
    }
    Deque<String> files;
    String problems;
    files_get(files, nullptr, &problems, 0);
    if (files.count() == 0) {
        problems.trim_end();
        String line = editbox_path_text_wide(*this);
        line.trim_wide();
        // Creation makes sense for one literal name only: "notes.txt" passes, while "*.txt" or two
        // lines do not.
        const bool single_name = line.count_wide_char(u'*') == 0 && line.count_wide_char(u'?') == 0
            && line.count_wide_char(u'\r') == 0 && line.count_wide_char(u'\n') == 0;
        // The trailing break was trimmed above, so any '\n' still inside means at least two
        // problem lines, and the offer is skipped.
        const bool one_problem = !problems.is_empty() && std::strchr(problems.data(), '\n') == nullptr;
        if ((command_flags & FILE_LIST_EDIT_CREATES) && one_problem && single_name) {
            String path = line;
            // A relative name is completed with the box's folder, or with the program's folder
            // when none is set, so the file is created at the full path shown in the offer.
            path_resolve_wide(
                path, folder_wide.is_empty() ? String(program_directory_get_wide()) : folder_wide, 0);
            String narrow;
            wide_to_path(path, narrow, 0);
            if (!create_offer(narrow))
                return false;
            // Writes an empty text to create the file; any result but 0 is an error code and is
            // shown with its text.
            const int32_t result = file_write_all_wide(path, String());
            if (result != 0) {
                message(String("Failed to create the file.\r\n\r\n") + file_error_text(result), "Edit Files");
                return false;
            }
            // Starts over so that the new file passes through the normal expansion and hooks,
            // which run a second time. If it still isn't found, the user is asked again, so the
            // calls can't repeat without an answer.
            return files_edit();
        }
        message(problems.is_empty() ? String("No files have been specified.") : problems, "Edit Files");
        return false;
    }
    // The hook gets the paths as files_get() left them, before the conversion to UTF-16 in the
    // loop below.
    if (edit_each(files))
        return true;
    const String program_folder = program_directory_get_wide();
    for (int32_t i = 0; i < files.count(); ++i) {
        String path = *files.at(i);
        if (!wide_is())
            path_to_wide_in_place(path, 0);
        // A file that the shell can't open for editing is opened in the ordinary way instead. The
        // second result is not checked, so one failure does not stop the rest.
        if (!shell_edit_wide(path, program_folder, 1))
            shell_open_wide(path, program_folder, 1);
    }
    return true;
}

bool FileListDropBox::files_copy_run()
{
    Window* window = window_get();
    if (!window)
        return false;
    prepare();
    if (before_copy())
        return true;
    Deque<String> files;
    String problems;
    files_get(files, nullptr, &problems, 0);
    // A true result means the hook has taken over the expanded files, so the copy window is not
    // shown.
    if (copy_files_ready(files))
        return true;
    std::vector<String> list;
    for (int32_t i = 0; i < files.count(); ++i) {
        String path = *files.at(i);
        if (!wide_is())
            path_to_wide_in_place(path, 0);
        // The paths are gathered as UTF-16 copies, leaving files in the form the expansion gave.
        list.push_back(path);
    }
    // Problems of the expansion do not stop the copy; they are passed along with the files. A
    // positive result counts as success.
    return files_copy(window, list, problems.is_empty() ? String() : problems_wide(problems),
               stock_image_named("Copy"), String(), String(), String())
        > 0;
}

bool FileListDropBox::list_preview()
{
    prepare();
    if (before_preview())
        return true;
    String text = editbox_path_text_wide(*this);
    text.trim_wide();
    if (text.is_empty()) {
        message(String("No files have been specified."), "Preview List");
        return false;
    }
    Deque<String> files;
    String problems;
    files_get(files, nullptr, &problems, 0);
    // This hook sees the files before they are converted, so for a narrow box it gets narrow
    // paths.
    if (preview_files_ready(files))
        return true;
    if (files.count() == 0) {
        message(String("No files have been specified."), "Preview List");
        return false;
    }
    // The report needs UTF-16 paths, so those of a narrow box are converted in place. Files of a
    // wide box are UTF-16 already and must not be converted again.
    if (!wide_is())
        for (int32_t i = 0; i < files.count(); ++i)
            path_to_wide_in_place(*files.at(i), 0);
    const String report = file_list_report_wide(files, problems, count_lines);
    // The finished report goes to this hook before the window opens.
    report_ready(report);
    TextViewWindow window;
    text_report_show(window, window_get(), String("Preview List"), report, 0x2000);
    return true;
}

// A command of this box counts as handled even when it fails or is cancelled, so its id is not
// passed on to the base class.
bool FileListDropBox::command_handle(int32_t id)
{
    if (id == COMMAND_FILE_LIST_PREVIEW) {
        list_preview();
        return true;
    }
    if (id == COMMAND_PATH_BROWSE) {
        browse(0);
        return true;
    }
    if (id == COMMAND_FILE_EDIT) {
        files_edit();
        return true;
    }
    if (id == COMMAND_FILE_COPY) {
        files_copy_run();
        return true;
    }
    return EditboxControl::command_handle(id);
}

bool FileListDropBox::context_menu_options(Menu& menu, Point point, int32_t flags)
{
    if (enabled_get()) {
        menu.separator_add();
        menu.option_add(String("Browse for files\tCtrl+B"), COMMAND_PATH_BROWSE, nullptr, 0);
        // Copying is offered unless FILE_LIST_NO_COPY is set, while editing and previewing each
        // need their own flag. All three are left out while the box is empty, but browsing is not,
        // since it fills the box.
        if (!text_get().is_empty() && !(command_flags & FILE_LIST_NO_COPY))
            menu.option_add(String("Copy files"), COMMAND_FILE_COPY, nullptr, 0);
        if (!text_get().is_empty() && (command_flags & FILE_LIST_EDIT))
            menu.option_add(String("Edit files"), COMMAND_FILE_EDIT, nullptr, 0);
        if (!text_get().is_empty() && (command_flags & FILE_LIST_PREVIEW))
            menu.option_add(String("Preview list"), COMMAND_FILE_LIST_PREVIEW, nullptr, 0);
    }
    return EditboxControl::context_menu_options(menu, point, flags);
}

bool FileListDropBox::key_down(int32_t key, uint32_t modifiers)
{
    if (path_ctrl_only(modifiers) && key == 'B')
        return command_handle(COMMAND_PATH_BROWSE);
    return EditboxControl::key_down(key, modifiers);
}

// ---- The dialog builder's file list ----

FileListDropBox* DialogBuilder::file_list_add(uint32_t flags)
{
    return created<FileListDropBox>(flags);
}
