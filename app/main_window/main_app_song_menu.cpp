// The Song menu's tools on the selected songs of the Song Table (Open Containing Folder, Browse For
// Songs, Copy Song List To Clipboard, Deselect all, the table's Edit tags), the context menus of the
// Song Table and the playlist box, and the Help menu's pages and the program's folders.

#include "app/library/song_imports.h"
#include "app/library/song_text.h"
#include "app/main_window/command_images.h"
#include "app/main_window/help_document.h"
#include "app/main_window/main_app.h"
#include "app/main_window/main_commands.h"
#include "framework/controls/message_window.h"
#include "framework/controls/text_view_window.h"
#include "framework/desktop/clipboard.h"
#include "framework/dialogs/pickers/file_prompts.h"
#include "framework/dialogs/windows/net_windows.h"
#include "framework/platform/folders.h"
#include "framework/platform/path.h"
#include "framework/platform/product_identity.h"
#include "framework/window/framework_worker.h"

#include <atomic>
#include <fstream>
#include <sstream>

namespace {

// Window::command_begin's flag: the window counts as busy while the command runs.
constexpr uint32_t COMMAND_BUSY = 0x1;
constexpr uint32_t REVISION_HISTORY_FLAGS
    = text_view_flags::WIDE_TEXT | text_view_flags::COPY_BUTTON | text_view_flags::EXIT_BUTTON;

void error_sound()
{
    (void)interface_sound_play(String("SystemHand"));
}

// The folder of a song's File text: up to the last separator before the first ';' (a song in several
// files lies in the folder of its first). Empty when the text names no folder.
String song_folder_get(const String& file_wide)
{
    std::u16string text(wide_view(file_wide));
    const size_t cut = text.find(u';');
    if (cut != std::u16string::npos)
        text.erase(cut);
    const size_t slash = song_path_last_separator(text);
    if (slash == std::u16string::npos)
        return String();
    text.erase(slash == 0 ? 1 : slash);
    return wide_string(wide_trim_unquote(text));
}

} // namespace

// ---- The selected songs ----

bool MainApp::selection_files_collect(std::vector<String>& files, bool report)
{
    files.clear();
    song_table.cell_edit_commit();
    for (int32_t row : song_table.selected_rows_get(table_collect::FOCUS_ROW)) {
        std::vector<String> paths;
        song_paths_split(song_table.cell_text_get_wide(row, SONG_COLUMN_FILE), paths);
        files.insert(files.end(), paths.begin(), paths.end());
    }
    if (files.empty() && report)
        selection_none_report();
    return !files.empty();
}

void MainApp::selection_missing_report(CommandImage* image)
{
    drawer.folder_set(TAB_SONGS);
    MessageWindow message;
    message.caller_image_set(image);
    message.answer_ok_add(ANSWER_STYLE_IMAGE);
    (void)message.run(
        this, String("Error"), String("Please select a song first."), message_flags::ICON_ERROR);
}

// The focus row's File text; the report (with the picture) and empty without a focus row.
String MainApp::focus_song_get(int32_t image)
{
    song_table.cell_edit_commit();
    const int32_t row = song_table.focus_row_get();
    if (row < 0 || row >= song_table.row_count_get()) {
        selection_missing_report(app_image_get(image).get());
        return String();
    }
    return song_table.cell_text_get_wide(row, SONG_COLUMN_FILE);
}

void MainApp::containing_folder_open()
{
    if (!project_check())
        return;
    const String file = focus_song_get(app_image::FOLDER);
    if (file.is_empty())
        return;
    (void)folder_explore_checked(this, song_folder_get(file), PROMPT_NO_CREATE);
}

void MainApp::songs_browse()
{
    if (!project_check() || !command_begin(main_command::BROWSE_SONGS, COMMAND_BUSY))
        return;
    drawer.folder_set(TAB_SONGS);
    (void)song_table.browse();
    if (is_valid(this))
        command_end(main_command::BROWSE_SONGS);
}

void MainApp::song_list_copy()
{
    if (!project_check())
        return;
    std::vector<String> files;
    if (!selection_files_collect(files, true))
        return;
    Deque<String> names;
    for (const String& file : files)
        names.add(file);
    if (!wnd::clipboard_files_set(names))
        error_sound();
}

void MainApp::songs_deselect()
{
    song_table.rows_select_all(false, false);
    song_table.invalidate();
}

void MainApp::table_song_tags_edit()
{
    const String file = focus_song_get(1094);
    if (file.is_empty())
        return;
    std::vector<String> paths;
    song_paths_split(file, paths);
    if (!paths.empty())
        tags_edit_for(paths.front());
}

// ---- Context menus ----

bool MainApp::context_menu_opening(Control* control, Menu& menu, Point point)
{
    const bool usable = control && control->visible_get() && control->enabled_get();
    const std::vector<ContextOption>* options = nullptr;
    if (usable && control == &song_table)
        options = &song_table_context_options();
    else if (usable && control == &playlist_box && playlist_box.length_get() > 0)
        options = &playlist_context_options();
    if (!options)
        return ProjectWindow::context_menu_opening(control, menu, point);
    const int32_t selected = song_table.selected_rows_count(nullptr);
    for (const ContextOption& option : *options) {
        bool offered = true;
        switch (option.when) {
        case ContextWhen::ALWAYS:
            break;
        case ContextWhen::ROWS:
            offered = song_table.row_count_get() > 0;
            break;
        case ContextWhen::CLIPBOARD_FILES:
            offered = wnd::clipboard_files_available();
            break;
        case ContextWhen::SELECTION:
            offered = selected > 0 || song_table.focus_row_get() >= 0;
            break;
        case ContextWhen::SELECTIONS:
            offered = selected > 1;
            break;
        }
        if (!offered)
            continue;
        if (option.id == MENU_SEPARATOR)
            menu.separator_add();
        else
            menu.option_add(String(option.text), option.id, nullptr, 0);
    }
    return ProjectWindow::context_menu_opening(control, menu, point);
}

// ---- The Help menu's pages and the program's folders ----

void MainApp::revision_history_show()
{
    const char* name = product_identity().release_history_file;
    const std::string path = !revision_history_path.empty() ? revision_history_path
        : product_identity_address_is_set(name)             ? program_data_path_get(name)
                                                            : std::string();
    std::ifstream file(path, std::ios::binary);
    std::ostringstream text;
    if (file)
        text << file.rdbuf();
    if (!file || text.str().empty()) {
        message_show_wide(String(u"Revision History"),
            wide_from_utf8("The revision history \"" + path + "\" could not be read."), 0,
            message_flags::ICON_ERROR);
        return;
    }
    (void)text_view_show(
        this, String("Revision History"), wide_from_utf8(text.str()), nullptr, REVISION_HISTORY_FLAGS);
}

void MainApp::update_check()
{
    (void)update_check_show(this, 0, nullptr);
}

namespace {

// Set by the opener's watch when it found no web browser for the FAQ's page; FAQ, posted with it, says so.
std::atomic<bool> g_faq_unopened { false };

} // namespace

void MainApp::faq_show()
{
    const char* page = product_identity().support_page;
    if (!product_identity_address_is_set(page)) {
        error_sound();
        return;
    }
    if (!g_faq_unopened.exchange(false)) {
        // The opener tells only once it has looked: its answer comes back as this command.
        const os::WindowHandle window = handle_get();
        const bool started = shell_open_watched(wide_from_utf8(page), [window] {
            g_faq_unopened = true;
            (void)os::message_post(
                window, os::WM_COMMAND, os::WParam(uint32_t(main_command::FAQ) & 0xFFFF), 0);
        });
        if (started)
            return;
    }
    message_show_wide(String(u"FAQ's"),
        wide_from_utf8(
            std::string("No web browser was found to open the FAQ's page.  Its address is:\r\n\r\n") + page),
        0, message_flags::ICON_INFORMATION);
}

void MainApp::itunes_folder_open()
{
    (void)folder_explore_checked(this, itunes_folder_get(), PROMPT_NO_CREATE);
}

void MainApp::data_folder_open()
{
    String path;
    if (!path_to_wide(project.global_data_path(), path, 0))
        return;
    (void)folder_explore_checked(this, path_directory_get_wide(path), PROMPT_NO_CREATE);
}
