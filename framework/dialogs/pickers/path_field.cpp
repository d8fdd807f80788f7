// Folder and file path fields: text to path, the choosers, drops, validation and the file commands.

#include "framework/dialogs/pickers/path_field.h"

#include "framework/controls/error_box.h"
#include "framework/controls/text_view_window.h"
#include "framework/controls/window.h"
#include "framework/core/format.h"
#include "framework/core/settings_archive.h"
#include "framework/core/var.h"
#include "framework/desktop/clipboard.h"
#include "framework/dialogs/builder/dialog_builder.h"
#include "framework/dialogs/pickers/file_prompts.h"
#include "framework/drawing/image_file.h"
#include "framework/platform/directory.h"
#include "framework/platform/environment.h"
#include "framework/platform/file_dialog.h"
#include "framework/platform/file_operations.h"
#include "framework/platform/file_result.h"
#include "framework/platform/last_error.h"
#include "framework/platform/path.h"
#include "framework/platform/shell.h"
#include "framework/window/keyboard.h"
#include "framework/window/menu.h"
#include "framework/window/message_table.h"

namespace {

constexpr int32_t HISTORY_LENGTH_MAX = 32767;

String trimmed_expanded_wide(String text)
{
    // Trimming comes before expansion, so blanks that come from a variable's value are kept.
    text.trim_wide();
    environment_expand_wide(text);
    return text;
}

bool wildcard_has(const String& wide)
{
    return wide.count_wide_char(u'*') > 0 || wide.count_wide_char(u'?') > 0;
}

int32_t hex_digit(char16_t unit)
{
    // Yields 0 to 15, or -1 for a unit that is no hex digit; the URL decoder uses the -1 to leave
    // malformed escapes alone.
    if (unit >= u'0' && unit <= u'9')
        return unit - u'0';
    if (unit >= u'a' && unit <= u'f')
        return unit - u'a' + 10;
    if (unit >= u'A' && unit <= u'F')
        return unit - u'A' + 10;
    return -1;
}

// A "file:" URL as its path: the scheme and the slashes after it go (one separator stays, the path is
// absolute), '\' becomes the separator, %XX escapes (UTF-8) and '+' are decoded.
void file_url_to_path_wide(String& path)
{
    // Text without the scheme, in any letter case, is returned unchanged, so callers can pass
    // ordinary paths.
    if (!path.starts_with_wide_nocase(u"file:", 5))
        return;
    int32_t start = 5;
    while (start < path.length_wide() && (path.wide_at(start) == u'/' || path.wide_at(start) == u'\\'))
        ++start;
    std::string bytes = "/";
    for (int32_t i = start; i < path.length_wide(); ++i) {
        const char16_t unit = path.wide_at(i);
        // Both digits must exist inside the text. A "%4" at the end or a "%zz" fails the test and
        // is copied literally by the last branch.
        if (unit == u'%' && i + 2 < path.length_wide() && hex_digit(path.wide_at(i + 1)) >= 0
            && hex_digit(path.wide_at(i + 2)) >= 0) {
            // An escape is one byte, not one character. "%C3%A9" adds 195 and 169, which form a
            // single character only when the whole string is converted below.
            bytes.push_back(char(hex_digit(path.wide_at(i + 1)) * 16 + hex_digit(path.wide_at(i + 2))));
            i += 2;
        } else if (unit == u'+') {
            bytes.push_back(' ');
        } else if (unit == u'\\') {
            bytes.push_back('/');
        } else {
            String one;
            one.assign_wide(&unit, 1);
            String utf8;
            wide_to_path(one, utf8, PATH_CODE_PAGE_MARKED);
            // A marker that the conversion put in front of this one character is dropped, since
            // one marker is set before the complete path at the end.
            bytes.append(utf8.data()[0] == PATH_UTF8_MARKER ? utf8.data() + 1 : utf8.data());
        }
    }
    String marked("|");
    marked.append(bytes.c_str());
    path_to_wide(marked, path, 0);
}

String with_separator(String folder)
{
    // An empty folder stays empty; adding a separator would turn "no folder" into the root "/".
    if (!folder.is_empty() && folder.wide_at(folder.length_wide() - 1) != u'/')
        folder.append_wide_char(u'/');
    return folder;
}

// Replaces the text as one undoable step, caret at the end, and takes the focus.
void field_text_take(EditboxControl& box, const String& wide)
{
    // The field's storage decides the call: a narrow field gets the path converted first. The
    // text_set_notify variants are used so that the change is reported, unlike in path_set.
    if (box.wide_is()) {
        box.text_set_wide_notify(wide, true);
    } else {
        String narrow;
        wide_to_path(wide, narrow, 0);
        box.text_set_notify(narrow, true);
    }
    box.selection_clear();
    // The length counts bytes while the caret counts characters, so wide text is halved: "ab"
    // takes 4 bytes and puts the caret at 2.
    box.caret_move(box.text_get().length() / (box.wide_is() ? 2 : 1), true);
    box.focus_set(true, true);
}

void path_field_setup(HistoryCombobox& box, int32_t entries, const char* tips)
{
    // Both constructors come through here, so folder and file fields share the length limit and
    // the Browse command and differ in history size, 25 against 40, and in the tip.
    box.limits_set(HISTORY_LENGTH_MAX, entries);
    box.feature_button_add(String("Browse"), COMMAND_PATH_BROWSE, String(tips), 0, nullptr, String());
    box.state_set(control_state::ACCEPTS_FILES, true);
}

} // namespace

String path_text_widened(const char* text)
{
    // Serves titles, captions, extensions and filters; path text goes through path_to_wide
    // instead.
    String out;
    out.assign_widened_cstr(text);
    return out;
}

std::vector<String> paths_widened(const std::vector<String>& paths)
{
    std::vector<String> wide;
    for (const String& path : paths) {
        String converted;
        path_to_wide(path, converted, 0);
        wide.push_back(converted);
    }
    return wide;
}

bool path_ctrl_only(uint32_t modifiers)
{
    // Shift and Alt must be up as well, so Ctrl+Shift+B does not count. Modifier bits other than
    // these three are ignored.
    return (modifiers & (INPUT_CTRL | INPUT_SHIFT | INPUT_ALT)) == INPUT_CTRL;
}

String path_filter_text_wide(const String* filter, const String* filter_wide)
{
    // The wide filter wins over the narrow one, and the default applies only when both pointers
    // are null.
    if (filter_wide)
        return *filter_wide;
    return path_text_widened(filter ? filter->data() : FILE_FIELD_FILTER_DEFAULT);
}

String editbox_path_text_wide(EditboxControl& box)
{
    // Wide fields return their text as it is; narrow ones are converted, so callers can work on
    // wide text whatever the storage.
    if (box.wide_is())
        return box.text_get();
    String wide;
    path_to_wide(box.text_get(), wide, 0);
    return wide;
}

bool path_relative_nocase_wide(String& path, const String& folder)
{
    if (folder.is_empty())
        return false;
    // The added separator stops "/C/Data" from matching "/C/Database/x". For "/C/Data/a.txt" the
    // prefix is 8 units long and "a.txt" remains. A path equal to the folder, or outside it, is
    // left unchanged and gives false.
    const String prefix = with_separator(folder);
    if (path.length_wide() <= prefix.length_wide()
        || !path.starts_with_string_wide_nocase(prefix, prefix.length_wide()))
        return false;
    path = path.mid_wide(prefix.length_wide(), 0x7fffffff);
    return true;
}

String file_field_browse_start_wide(
    const String& text, const String& browse_folder, const String& default_folder)
{
    String start = trimmed_expanded_wide(text);
    file_url_to_path_wide(start);
    // From here on there is one kind of separator, which the search for the last one below relies
    // on.
    for (int32_t i = 0; i < start.length_wide(); ++i)
        if (start.wide_at(i) == u'\\')
            start.set_wide_at(i, u'/');
    if (wildcard_has(start)) {
        const int32_t separator = start.length_wide() ? last_separator_wide(start) : -1;
        if (separator >= 0)
            start.keep_range_wide(0, separator + 1);
        else
            start.clear();
    }
    // The blank test works on a copy, so a start path that is used keeps its own spaces.
    String blank = start;
    blank.trim_wide();
    if (blank.is_empty())
        start = with_separator(browse_folder.is_empty() ? default_folder : browse_folder);
    return start;
}

bool folder_field_existing_wide(String& path)
{
    // Climbs until a folder exists: "/C/Data/new/x" ends as "/C/Data" if that is the deepest
    // existing one. The argument is changed in place, also when the climb runs out of parents and
    // the result is false.
    while (!path.is_empty() && !directory_exists_wide(path)) {
        if (!path_parent_wide(path))
            return false;
    }
    return !path.is_empty();
}

ButtonControl* folder_explore_button_add(EditboxControl& editbox, int32_t style)
{
    // Styles 3 and 5 get a button with an empty caption here, while the file version below does so
    // for style 3 only.
    const bool captioned = style != 3 && style != 5;
    return editbox.feature_button_add(String(captioned ? "Explore" : ""), COMMAND_PATH_EXPLORE,
        String("Open the folder in File Explorer."), 2, nullptr, String());
}

ButtonControl* file_explore_button_add(EditboxControl& editbox, int32_t style)
{
    return editbox.feature_button_add(String(style != 3 ? "Explore" : ""), COMMAND_PATH_EXPLORE,
        String("Open File Explorer to the folder that contains the file."), 2, nullptr, String());
}

// ---- FolderField ----

FolderField::FolderField()
{
    path_field_setup(*this, 25, "Browse the hard drive for a folder.");
}

void FolderField::browse_title_set(const String& title)
{
    browse_title = title;
    // Both encodings are set together because browse() reads the wide title alone; assigning
    // browse_title directly would not reach the dialog.
    browse_title_wide = path_text_widened(title.data());
}

String FolderField::path_get_wide()
{
    // The text is trimmed and expanded but not resolved against a folder, so a relative entry
    // stays relative, unlike in FileField.
    return trimmed_expanded_wide(editbox_path_text_wide(*this));
}

String FolderField::path_get()
{
    String narrow;
    wide_to_path(path_get_wide(), narrow, 0);
    return narrow;
}

void FolderField::path_set(const String& path)
{
    String wide;
    path_to_wide(path, wide, 0);
    path_set_wide(wide);
}

void FolderField::path_set_wide(const String& path)
{
    if (wide_is()) {
        text_set_wide_units(path.data_wide(), path.length_wide());
    } else {
        String narrow;
        wide_to_path(path, narrow, 0);
        text_set(narrow.data());
    }
}

bool FolderField::browse()
{
    // The path goes in as the start folder and comes back as the choice. If folder_browse returns
    // false, the field keeps its text.
    String path = path_get_wide();
    const String title
        = browse_title_wide.is_empty() ? path_text_widened(FOLDER_FIELD_TITLE_DEFAULT) : browse_title_wide;
    Window* owner = window_get();
    if (!folder_browse(
            owner ? owner->handle_get() : os::WindowHandle {}, path, title, uint32_t(browser_flags)))
        return false;
    field_text_take(*this, path);
    return true;
}

bool FolderField::explore()
{
    return folder_explore_narrow(path_get(), 0);
}

bool FolderField::folder_take_wide(String path)
{
    // The path is a private copy because the search shortens it. A dropped file therefore ends as
    // the folder that holds it: "/C/Data/a.txt" fills in "/C/Data".
    if (!folder_field_existing_wide(path))
        return false;
    field_text_take(*this, path);
    return true;
}

bool FolderField::files_dropped(const std::vector<String>& paths)
{
    // Several paths count as handled, with a message, so true is returned although the field does
    // not change.
    if (paths.size() > 1) {
        message(String("Only a single folder can be dropped."), nullptr);
        return true;
    }
    if (paths.empty())
        return false;
    String wide;
    path_to_wide(paths[0], wide, 0);
    return folder_take_wide(wide);
}

bool FolderField::files_dropped_wide(const std::vector<String>& paths)
{
    // Wide paths are taken by a wide field only. Any other count than one is refused without a
    // message, unlike in files_dropped.
    if (!wide_is() || paths.size() != 1)
        return false;
    return folder_take_wide(paths[0]);
}

bool FolderField::paste_hook()
{
    if (!wnd::clipboard_files_available())
        return false;
    Deque<String> list;
    std::vector<String> paths;
    // The flag follows the field's storage, because the entries go on to files_dropped_wide or
    // files_dropped, which expect different encodings.
    if (wnd::clipboard_files_get(list, wide_is() ? 0x2 : 0))
        for (int32_t i = 0; i < list.count(); ++i)
            paths.push_back(*list.at(i));
    if (wide_is())
        files_dropped_wide(paths);
    else if (paths.size() == 1)
        files_dropped(paths);
    // True even when nothing was taken. Several files on the clipboard leave the text alone and
    // show no message in either branch.
    return true;
}

bool FolderField::paste_available()
{
    return wnd::clipboard_files_available() || wnd::clipboard_text_available();
}

bool FolderField::command_handle(int32_t id)
{
    if (id == COMMAND_PATH_BROWSE) {
        browse();
        // True means that the command was recognised, not that it succeeded; a cancelled chooser
        // is handled too.
        return true;
    }
    if (id == COMMAND_PATH_EXPLORE) {
        explore();
        return true;
    }
    return HistoryCombobox::command_handle(id);
}

bool FolderField::context_menu_options(Menu& menu, Point point, int32_t flags)
{
    if (enabled_get()) {
        menu.separator_add();
        menu.option_add(String("Browse for folder\tCtrl+B"), COMMAND_PATH_BROWSE, nullptr, 0);
        if (!text_get().is_empty())
            menu.option_add(String("Explore folder\tCtrl+E"), COMMAND_PATH_EXPLORE, nullptr, 0);
    }
    return HistoryCombobox::context_menu_options(menu, point, flags);
}

bool FolderField::key_down(int32_t key, uint32_t modifiers)
{
    // Keys, menu options and the Browse button share the command ids, so a change in
    // command_handle reaches all of them.
    if (path_ctrl_only(modifiers) && key == 'B')
        return command_handle(COMMAND_PATH_BROWSE);
    if (path_ctrl_only(modifiers) && key == 'E')
        return command_handle(COMMAND_PATH_EXPLORE);
    return HistoryCombobox::key_down(key, modifiers);
}

// ---- FileField ----

FileField::FileField()
    : caption("Choose File")
    , caption_wide(path_text_widened("Choose File"))
    , default_folder(program_directory_get())
    , default_folder_wide(program_directory_get_wide())
{
    path_field_setup(*this, 40, "Choose a file from the hard drive.");
}

void FileField::caption_set(const String& text)
{
    caption = text;
    caption_wide = path_text_widened(text.data());
}

void FileField::browse_folder_set(const String& folder)
{
    browse_folder = folder;
    // The two encodings must stay in step: browse() reads the wide folder, while options_exchange
    // uses the narrow one for a narrow field.
    path_to_wide(folder, browse_folder_wide, 0);
}

void FileField::browse_folder_set_wide(const String& folder)
{
    browse_folder_wide = folder;
    wide_to_path(folder, browse_folder, 0);
}

void FileField::extension_set(const String& text)
{
    extension = text;
    extension_wide = path_text_widened(text.data());
}

void FileField::extension_set_wide(const String& text)
{
    extension_wide = text;
    extension.clear();
    for (int32_t i = 0; i < text.length_wide(); ++i) {
        const char16_t unit = text.wide_at(i);
        // The narrow copy is plain ASCII; any unit from 0x80 up becomes '?'. Reading, validating
        // and browsing use the exact wide extension.
        const char one[2] = { unit < 0x80 ? char(unit) : '?', 0 };
        extension.append(one);
    }
}

void FileField::default_folder_set_wide(const String& folder)
{
    default_folder_wide = folder;
    wide_to_path(folder, default_folder, 0);
}

void FileField::open_setup(const String* filter_text, const String& extension_text, const String& folder)
{
    filter_set(filter_text);
    extension_set(extension_text);
    browse_folder_set(folder);
    dialog_flags = 72;
}

void FileField::open_setup_wide(const String* filter_text, const String& extension_text, const String& folder)
{
    filter_set_wide(filter_text);
    extension_set_wide(extension_text);
    browse_folder_set_wide(folder);
    dialog_flags = 72;
}

void FileField::save_setup(const String* filter_text, const String& extension_text, const String& folder)
{
    open_setup(filter_text, extension_text, folder);
    // Must follow open_setup, which sets dialog_flags to 72 and would otherwise overwrite this
    // value.
    dialog_flags = 65;
}

void FileField::path_adjust(String& path)
{
    // Expansion comes first, so that an extension inside a variable's value is seen. With an
    // extension set, "notes" gets it, "notes.log" keeps its own and an empty path stays empty.
    environment_expand_wide(path);
    if (!extension_wide.is_empty() && !path.is_empty() && extension_index_wide(path) < 0)
        path_extension_append_wide(path, extension_wide.data_wide());
}

String FileField::path_get_wide_from(const String& folder_wide)
{
    String path = editbox_path_text_wide(*this);
    path.trim_wide();
    path_adjust(path);
    // Resolving comes last, when expansion may already have made the path absolute. A blank field
    // stays blank instead of turning into the folder itself, which edit() relies on to detect a
    // missing name.
    if (!path.is_empty())
        path_resolve_wide(path, folder_wide, 0);
    return path;
}

String FileField::path_get_wide()
{
    return path_get_wide_from(default_folder_wide);
}

String FileField::path_get_from(const String& folder)
{
    String folder_wide;
    // Goes through the wide path so that expansion, extension and resolving follow the same rules
    // for both encodings.
    path_to_wide(folder, folder_wide, 0);
    String narrow;
    wide_to_path(path_get_wide_from(folder_wide), narrow, 0);
    return narrow;
}

String FileField::path_get()
{
    return path_get_from(default_folder);
}

void FileField::path_set(const String& path)
{
    String wide;
    path_to_wide(path, wide, 0);
    if (wide_is()) {
        text_set_wide_units(wide.data_wide(), wide.length_wide());
    } else {
        String narrow;
        wide_to_path(wide, narrow, 0);
        HistoryCombobox::text_set(narrow.data());
    }
}

bool FileField::validate(uint32_t flags)
{
    Window* owner = window_get();
    // Without a window there is nowhere to show the error, so the check fails silently.
    if (!owner)
        return false;
    String typed = editbox_path_text_wide(*this);
    typed.trim_wide();
    // Shows the message at this field and returns false, so each failing check ends in one
    // statement. The first failure decides which message appears.
    auto fail = [&](const String& text) {
        owner->control_error_show_default(this, text, String());
        return false;
    };
    if (typed.is_empty()) {
        if (flags & FILE_VALIDATE_BLANK_OK)
            return true;
        return fail(String("The filepath cannot be left blank."));
    }
    const String path = path_get_wide();
    if (!path_is_valid_wide(path, flags & 3))
        return fail(String("The filepath is not legal syntax."));
    // Tests the typed text, because path has already been resolved against the default folder and
    // would hide a relative entry.
    if ((flags & FILE_VALIDATE_ABSOLUTE) && !path_is_absolute_wide(typed))
        return fail(String("The filepath must specify a drive and folder."));
    // path already carries the default extension if none was typed, so with "txt" set "notes"
    // passes and "notes.log" fails.
    if ((flags & FILE_VALIDATE_EXTENSION) && !path_has_extension_wide(path, extension_wide.data_wide())) {
        String text("The filepath must specify the \"");
        String narrow;
        wide_to_path(extension_wide, narrow, 0);
        text.append(narrow.data());
        text.append("\" extension.");
        return fail(text);
    }
    if (!(flags & FILE_VALIDATE_FOLDER_OK) && directory_exists_wide(path))
        return fail(String("You must specify a file, not a folder."));
    if ((flags & FILE_VALIDATE_EXISTS) && !file_exists_wide(path))
        return fail(String("The file does not exist."));
    return true;
}

bool FileField::browse(uint32_t flags)
{
    // Bit 1 of flags lets a disabled field browse, but nothing overrides read-only.
    if ((!enabled_get() && !(flags & 1)) || read_only_is())
        return false;
    String path = file_field_browse_start_wide(
        editbox_path_text_wide(*this), browse_folder_wide, default_folder_wide);
    const String filter_text = path_filter_text_wide(filter, filter_wide);
    // A hook that returns true has taken over: the dialog is not shown and the call counts as
    // successful.
    if (before_browse(path))
        return true;
    Window* owner = window_get();
    if (!file_dialog_run(owner ? owner->handle_get() : os::WindowHandle {}, uint32_t(dialog_flags), path,
            filter_text, extension_wide, caption_wide))
        return false;
    // When this hook returns true, neither the field's text nor the remembered browse folder
    // changes.
    if (after_browse(path))
        return true;
    // The folder is remembered while the path is still complete; the next step may cut its leading
    // folders off.
    browse_folder_set_wide(path_directory_get_wide(path));
    // With "/C/App" as the default folder, "/C/App/data/x.txt" is shown as "data/x.txt". A path
    // elsewhere stays absolute, and path_get_wide resolves the short form again.
    if (relative_to_default)
        path_relative_nocase_wide(path, default_folder_wide);
    // Only the field's own extension is removed, and path_adjust normally appends it again on
    // reading.
    if (strip_extension && !extension_wide.is_empty()
        && path_has_extension_wide(path, extension_wide.data_wide()))
        path_extension_remove_wide(path);
    field_text_take(*this, path);
    // Posted last, when the field already holds the new path for whoever handles the command.
    if (after_browse_command != COMMAND_NONE && owner)
        owner->command_post(after_browse_command, 0);
    return true;
}

bool FileField::files_dropped_wide(const std::vector<String>& paths)
{
    if (paths.size() > 1) {
        message(String("Only a single file is allowed."), nullptr);
        return false;
    }
    if (paths.empty())
        return false;
    // A folder is refused here, whereas FolderField accepts a file and uses its folder. The
    // message is shown, but the result is false.
    if (directory_exists_wide(paths[0])) {
        message(String("You can drop a file here, but not a folder."), nullptr);
        return false;
    }
    field_text_take(*this, paths[0]);
    return true;
}

bool FileField::files_drop(DropInfo&, const std::vector<String>& paths)
{
    return files_dropped_wide(paths_widened(paths));
}

void FileField::message(const String& text, const char* caption_text)
{
    error_box_text_show(window_get(), text, caption_text);
}

void FolderField::message(const String& text, const char* caption_text)
{
    error_box_text_show(window_get(), text, caption_text);
}

bool FileField::explore()
{
    String folder = path_directory_get_wide(path_get_wide());
    // A blank field has no folder of its own, so the default folder is opened; the context menu
    // offers the command on the same condition.
    if (folder.is_empty())
        folder = default_folder_wide;
    return folder_explore(folder, 0);
}

bool FileField::edit()
{
    const String path = path_get_wide();
    String narrow;
    wide_to_path(path, narrow, 0);
    if (path.is_empty()) {
        message(String("Please specify a filename."), "Edit File");
        return false;
    }
    if (!file_exists_wide(path)) {
        // Without FILE_FIELD_EDIT_CREATES a missing file is an error. With it an empty file is
        // written first, so that the editor has something to open; a nonzero result means the
        // write failed.
        if (!(command_flags & FILE_FIELD_EDIT_CREATES)) {
            message(String("The file does not exist."), "Edit File");
            return false;
        }
        if (file_write_all_wide(path, String()) != 0) {
            message(String("Unable to create file:\r\n") + narrow + "\r\n\r\n" + last_error_text_get(),
                "Edit File");
            return false;
        }
    }
    // Opening is tried only if the edit action fails, for instance for a file type that has no
    // editor registered.
    if (shell_edit_wide(path, program_directory_get_wide(), 1)
        || shell_open_wide(path, program_directory_get_wide(), 1))
        return true;
    message(String("Unable to edit file:\r\n") + narrow + "\r\n\r\n" + last_error_text_get(), "Edit File");
    return false;
}

bool FileField::open(const char* caption_text)
{
    const String path = path_get_wide();
    // The caption affects only the error message, which lets "Open File" and "View Log" share this
    // method.
    if (shell_open_wide(path, program_directory_get_wide(), 1))
        return true;
    String narrow;
    wide_to_path(path, narrow, 0);
    message(String("Unable to open file:\r\n") + narrow + "\r\n\r\n" + last_error_text_get(), caption_text);
    return false;
}

bool FileField::copy()
{
    // validate shows its own error, so no second message is needed. A blank field fails as well,
    // since FILE_VALIDATE_BLANK_OK is not passed.
    if (!validate(FILE_VALIDATE_EXISTS))
        return false;
    Deque<String> names;
    names.add(path_get_wide());
    return wnd::clipboard_files_set(names);
}

bool FileField::remove()
{
    if (!usable_get())
        return false;
    // Tested on the raw text before a path is built, so a blank field only beeps and never reaches
    // the confirmation.
    if (text_get().is_empty()) {
        beep();
        return false;
    }
    const String path = path_get_wide();
    String narrow;
    wide_to_path(path, narrow, 0);
    // A true result stops here and false goes on to delete, so this must not be read as "the user
    // agreed".
    if (file_delete_confirm(window_get(), path, String(u"Delete File"), nullptr, 0))
        return false;
    if (file_delete_wide(path, 0))
        return true;
    message(
        String("Failed to delete file:\r\n") + narrow + "\r\n\r\n" + last_error_text_get(), "Delete File");
    return false;
}

bool FileField::preview()
{
    const String path = path_get_wide();
    String narrow;
    wide_to_path(path, narrow, 0);
    if (!file_exists_wide(path)) {
        message(string_format("The file \"%s\" does not exist.", narrow.data()), "Preview");
        return false;
    }
    // The extension alone decides: images go to the image preview, everything else is read
    // completely into memory and shown as text.
    if (image_is_extension_wide(path_extension_get_wide(path))) {
        if (image_preview_show(path))
            return true;
        message(string_format("Failed to preview image \"%s\".", narrow.data()), "Preview");
        return false;
    }
    String bytes;
    // Zero is success; any other value is an error code that file_error_text turns into the
    // message.
    const int32_t result = file_read_all_wide(path, bytes);
    if (result != 0) {
        message(string_format("Failed to open file \"%s\": %s", narrow.data(), file_error_text(result)),
            "Preview");
        return false;
    }
    // The viewer is a local object and is destroyed when this method returns.
    TextViewWindow window;
    text_report_show(window, window_get(), String("Preview"), bytes, 64);
    return true;
}

bool FileField::command_handle(int32_t id)
{
    switch (id) {
    case COMMAND_PATH_BROWSE:
        browse(0);
        return true;
    case COMMAND_PATH_EXPLORE:
        explore();
        return true;
    case COMMAND_FILE_EDIT:
        edit();
        return true;
    case COMMAND_FILE_OPEN:
        open("Open File");
        return true;
    case COMMAND_FILE_VIEW_LOG:
        open("View Log");
        return true;
    case COMMAND_FILE_COPY:
        copy();
        return true;
    case COMMAND_FILE_DELETE:
        remove();
        return true;
    case COMMAND_FILE_PREVIEW:
        preview();
        return true;
    default:
        return HistoryCombobox::command_handle(id);
    }
}

bool FileField::context_menu_options(Menu& menu, Point point, int32_t flags)
{
    if (enabled_get()) {
        menu.separator_add();
        // browse() refuses a read-only field, so the option is left out as well.
        if (!read_only_is())
            menu.option_add(String("Browse for file\tCtrl+B"), COMMAND_PATH_BROWSE, nullptr, 0);
        if (!text_get().is_empty()) {
            if (command_flags & FILE_FIELD_EDIT)
                menu.option_add(String("Edit file"), COMMAND_FILE_EDIT, nullptr, 0);
            if (command_flags & FILE_FIELD_OPEN)
                menu.option_add(String("Open file"), COMMAND_FILE_OPEN, nullptr, 0);
            if (command_flags & FILE_FIELD_PREVIEW)
                menu.option_add(String("Preview file"), COMMAND_FILE_PREVIEW, nullptr, 0);
            // Copying is offered unless its flag forbids it; edit, open, preview and delete each
            // need their flag set.
            if (!(command_flags & FILE_FIELD_NO_COPY))
                menu.option_add(String("Copy file"), COMMAND_FILE_COPY, nullptr, 0);
            if (command_flags & FILE_FIELD_DELETE)
                menu.option_add(String("Delete file"), COMMAND_FILE_DELETE, nullptr, 0);
        }
        if (!text_get().is_empty() || !default_folder.is_empty())
            menu.option_add(String("Explore folder"), COMMAND_PATH_EXPLORE, nullptr, 0);
    }
    return HistoryCombobox::context_menu_options(menu, point, flags);
}

bool FileField::key_down(int32_t key, uint32_t modifiers)
{
    if (path_ctrl_only(modifiers) && key == 'B')
        return command_handle(COMMAND_PATH_BROWSE);
    return HistoryCombobox::key_down(key, modifiers);
}

bool FileField::options_exchange(SettingsArchive& archive)
{
    const bool result = HistoryCombobox::options_exchange(archive);
    // The folder is stored under the field's name plus "Dir", so "Input" uses "InputDir". Unnamed
    // fields are skipped, as they would all share the key "Dir".
    if ((command_flags & FILE_FIELD_KEEP_FOLDER) && !name_get().is_empty()) {
        String& folder = wide_is() ? browse_folder_wide : browse_folder;
        // The value starts as the current folder, which is what gets stored. On loading, the
        // setters take the result, so that both encodings are updated and not just the one
        // referenced here. The base class's result is returned either way.
        Var value(folder);
        if (archive.exchange((name_get() + "Dir").data(), value) && !archive.is_storing()) {
            if (wide_is())
                browse_folder_set_wide(value.to_string());
            else
                browse_folder_set(value.to_string());
        }
    }
    return result;
}

// ---- The dialog builder's path fields ----

FolderField* DialogBuilder::folder_field_add(uint32_t flags)
{
    return created<FolderField>(flags);
}

FileField* DialogBuilder::file_field_add(uint32_t flags)
{
    return created<FileField>(flags);
}

FileField* DialogBuilder::file_field_unicode_add(uint32_t flags)
{
    FileField* field = file_field_add(flags);
    // Switched before the caller gets the pointer, so the first text it sets already goes into
    // wide storage.
    field->wide_storage_set();
    return field;
}
