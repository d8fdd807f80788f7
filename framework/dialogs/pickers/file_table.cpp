// The file table: browsing and pasting files into rows, paths kept relative to the base folder.

#include "framework/dialogs/pickers/file_table.h"

#include "framework/controls/window.h"
#include "framework/desktop/clipboard.h"
#include "framework/desktop/drop_info.h"
#include "framework/dialogs/pickers/path_field.h"
#include "framework/platform/file_dialog.h"
#include "framework/platform/path.h"
#include "framework/window/framework_worker.h"
#include "framework/window/menu.h"
#include "framework/window/message_table.h"

#include <vector>

namespace {

// Several files that must exist, not added to the recent documents.
constexpr uint32_t FILE_TABLE_DIALOG_FLAGS = 90;

} // namespace

// Turns browsed and pasted files into table rows by handing both to the inherited drop code, so
// they are added the way dropped files are. When paths are kept relative, the row-fill override
// shortens them against the base folder that a derived table supplies. Menu options and the
// shortcut end in command_handle. Call file_column_set before pasting, which is refused while the
// column is -1.
FileTableControl::FileTableControl()
    : caption("Browse For File")
    , caption_wide(path_text_widened("Browse For File"))
{
    table_flags_set(table_flag::DROP_FOLDER_FILES | table_flag::DROP_SUBFOLDERS, true);
}

// The column is held twice, here and in the inherited drop code. Assigning file_column directly
// would leave the two apart.
void FileTableControl::file_column_set(int32_t column)
{
    file_column = column;
    file_drop_column_set(column);
}

void FileTableControl::base_folder_get(String& narrow, String& wide)
{
    // Cleared first so that old contents cannot pass for an answer. If the query fills neither
    // form, both stay empty; if it fills both, neither is converted.
    narrow.clear();
    wide.clear();
    base_folder_query(narrow, wide);
    if (wide.is_empty() && !narrow.is_empty())
        path_to_wide(narrow, wide, 0);
    else if (narrow.is_empty() && !wide.is_empty())
        wide_to_path(wide, narrow, 0);
}

ButtonControl* FileTableControl::browse_button_add()
{
    return feature_button_add(String("Browse"), COMMAND_PATH_BROWSE,
        String("Browse the hard drive for files to add to the table."), String(), 0, nullptr, String());
}

bool FileTableControl::browse()
{
    String base_narrow;
    String base_wide;
    base_folder_get(base_narrow, base_wide);
    String chosen = base_wide;
    // "C:/data" becomes "C:/data/", while an empty base stays empty instead of turning into the
    // root "/".
    if (!chosen.is_empty() && chosen.wide_at(chosen.length_wide() - 1) != u'/')
        chosen.append_wide_char(u'/');
    const String filter_text = path_filter_text_wide(filter, filter_wide);
    Window* owner = window_get();
    // Each file as the chooser gave it: a name may hold any character but '/', ';' too.
    std::vector<String> paths;
    if (!file_dialog_files_run(owner ? owner->handle_get() : os::WindowHandle {}, FILE_TABLE_DIALOG_FLAGS,
            chosen, filter_text, caption_wide, paths))
        return false;
    DropInfo info;
    const bool added = folders_drop(info, paths);
    // Focus returns to the table even when nothing was added; a cancelled dialog leaves before
    // this.
    focus_set(true, true);
    return added;
}

bool FileTableControl::paste_files()
{
    Deque<String> list;
    if (file_column < 0 || !wnd::clipboard_files_available() || !wnd::clipboard_files_get(list, 0x3)) {
        interface_sound_play(String("SystemHand"));
        return false;
    }
    std::vector<String> paths;
    for (int32_t i = 0; i < list.count(); ++i)
        paths.push_back(*list.at(i));
    DropInfo info;
    // The UTF-16 route comes first. If it adds nothing, the same list is converted and offered
    // once more in the narrow form.
    if (folders_drop(info, paths))
        return true;
    std::vector<String> narrow;
    for (const String& path : paths) {
        String converted;
        wide_to_path(path, converted, 0);
        narrow.push_back(converted);
    }
    return files_drop(info, narrow);
}

bool FileTableControl::file_drop_row_fill_wide(int32_t row, const String& path_wide, bool& filled)
{
    if (!relative)
        return TableControl::file_drop_row_fill_wide(row, path_wide, filled);
    String base_narrow;
    String base_wide;
    // Asked anew for each row, so a changed base folder applies from the next row on. The rewrite
    // works on a copy and ignores case.
    base_folder_get(base_narrow, base_wide);
    String path = path_wide;
    path_relative_nocase_wide(path, base_wide);
    return TableControl::file_drop_row_fill_wide(row, path, filled);
}

bool FileTableControl::command_handle(int32_t id)
{
    // True means the command was handled, even if the user cancelled or nothing was added.
    if (id == COMMAND_PATH_BROWSE) {
        browse();
        return true;
    }
    if (id == COMMAND_FILES_PASTE) {
        paste_files();
        return true;
    }
    return TableControl::command_handle(id);
}

bool FileTableControl::context_menu_options(Menu& menu, Point point, int32_t flags)
{
    if (enabled_get()) {
        menu.separator_add();
        menu.option_add(String("Browse for files\tCtrl+B"), COMMAND_PATH_BROWSE, nullptr, 0);
        // Matches the first two tests of paste_files, so the option is not offered where pasting
        // would be refused at once.
        if (file_column >= 0 && wnd::clipboard_files_available())
            menu.option_add(String("Paste files"), COMMAND_FILES_PASTE, nullptr, 0);
    }
    return TableControl::context_menu_options(menu, point, flags);
}

bool FileTableControl::key_down(int32_t key, uint32_t modifiers)
{
    // Goes through the virtual command_handle, so a derived table that overrides it also sees the
    // shortcut.
    if (path_ctrl_only(modifiers) && key == 'B')
        return command_handle(COMMAND_PATH_BROWSE);
    return TableControl::key_down(key, modifiers);
}
