// The demonstration run behind the debug window's "Take screenshots": a documentation aid that opens a
// fixed demonstration project, arranges the main window, and writes pictures of the main window's
// drawer folders (numbered JPEG files for the web pages) and of twelve tool windows filled with sample
// content (bitmaps for the help document). It is not on any menu.
//
// Each tool is started as its command starts it; the tools run their own modal loops, so the pictures
// are taken from the modal start hook: the hook fills the tool's window with the samples, gives it its
// size, saves it and closes it, which ends the tool. Any other window that comes up on the way (a
// message) is closed unanswered.

#include "app/audio/windows/cd_ripper_window.h"
#include "app/audio/windows/tag_editor_window.h"
#include "app/library/song_text.h"
#include "app/library_tools/filenames_normalize.h"
#include "app/library_tools/reports.h"
#include "app/main_window/command_images.h"
#include "app/main_window/main_app.h"
#include "app/main_window/main_remote.h"
#include "app/tools/copy_songs_window.h"
#include "app/tools/folder_rename_window.h"
#include "app/tools/library_windows.h"
#include "app/tools/rename_preview_window.h"
#include "framework/controls/check_box.h"
#include "framework/controls/editbox/combobox.h"
#include "framework/controls/groupbox.h"
#include "framework/controls/message_window.h"
#include "framework/dialogs/text/search_replace_window.h"
#include "framework/dialogs/windows/choice_windows.h"
#include "framework/dialogs/windows/wait_window.h"
#include "framework/os/window/window_system.h"
#include "framework/persistence/project_application.h"
#include "framework/platform/directory.h"
#include "framework/platform/path.h"
#include "framework/window/window_menu.h"

#include <cstdio>
#include <cstdlib>
#include <functional>
#include <random>
#include <string>
#include <vector>

namespace {

constexpr int32_t MAIN_CAPTURE_FLAGS = 140;
constexpr int32_t CAPTURE_QUALITY = 95;
constexpr int32_t MAIN_WIDTH = 1620;
constexpr int32_t FIRST_COLUMN_WIDTH = 450;
constexpr int32_t TABLE_FOLDER_EXTRA = 400;
constexpr int32_t LAST_FOLDER_EXTRA = 80;
// The tool pictures: antialiased text, rendered for capture.
constexpr int32_t TOOL_CAPTURE_FLAGS = 12;

String folder_join(const String& folder, const char* name)
{
    return path_join(folder, String(name));
}

// The numbered web images: "screenshot01.jpg" and on.
String web_image_path(const String& folder, int32_t number)
{
    char name[32];
    std::snprintf(name, sizeof name, "screenshot%02d.jpg", number);
    return path_join(folder, String(name));
}

// The sample catalogue the tool windows show.
constexpr const char* SAMPLE_ARTIST = "The Lanterns";
constexpr const char* SAMPLE_ALBUM = "Harbour Lights";
constexpr int32_t SAMPLE_YEAR = 2004;
constexpr const char* SAMPLE_GENRE = "Rock";
constexpr const char* SAMPLE_TRACKS[] = { "Low Tide", "Signal Fires", "Paper Boats", "The Long Pier",
    "Salt and Iron", "Keeper's Song", "Fog Bell", "Northern Quay", "Driftwood", "Night Ferry", "Semaphore",
    "Breakwater", "Harbour Lights" };
// Track lengths in CD frames (75 a second): two to five and a half minutes.
constexpr int32_t TRACK_LENGTH_LEAST = 9000;
constexpr int32_t TRACK_LENGTH_MOST = 24000;
constexpr const char* SAMPLE_MUSIC_FOLDER = "/home/demo/Music";
constexpr const char* SAMPLE_COPY_TARGET = "/media/demo/PLAYER/Music";
constexpr const char* SAMPLE_NETWORK_FOLDER = "smb://nas/music";
constexpr const char* SAMPLE_SEARCH_TEXT = "/home/demo/Music/Lanterns";
constexpr const char* SAMPLE_REPLACEMENT = "/home/demo/Music/The Lanterns";
constexpr const char* SAMPLE_OLD_FOLDER = "/home/demo/Music/Harbour Lights";
constexpr const char* SAMPLE_SONG = "sample.mp3"; // in the demonstration folder
constexpr const char* SAMPLE_FILEPATH_TEXT = "Lanterns";

// One tool picture: its bitmap, its size, and how its window is recognised and filled.
struct ToolShot {
    String path;
    int32_t width = 0;
    int32_t height = 0;
    // Fills the window when it is the tool's; false for any other window.
    std::function<bool(WindowBase&)> fill;
    bool saved = false;
};

void tool_window_close(WindowBase& window)
{
    if (dynamic_cast<DialogWindow*>(&window))
        window.modal_result_set(DIALOG_RESULT_CANCEL);
    (void)window.close(0);
}

// Gives the window the picture's size and saves it. Height 0 (a window whose height follows from its
// contents): the height the window takes for the width.
bool tool_picture_save(WindowBase& window, const String& path, int32_t width, int32_t height)
{
    const os::Rect frame = os::window_rect_get(window.handle_get());
    if (height <= 0)
        height = frame.bottom - frame.top;
    window.rect_set(Rect(frame.left, frame.top, frame.left + width - 1, frame.top + height - 1), 0);
    messages_pump(100);
    if (!WindowBase::is_valid(&window))
        return false;
    window.update_now();
    return window.capture_to_file(path, TOOL_CAPTURE_FLAGS, CAPTURE_QUALITY, 1.0);
}

void tool_shot_hook(WindowBase& window, void* data)
{
    auto& shot = *static_cast<ToolShot*>(data);
    if (!shot.saved && shot.fill && shot.fill(window) && WindowBase::is_valid(&window))
        shot.saved = tool_picture_save(window, shot.path, shot.width, shot.height);
    if (WindowBase::is_valid(&window))
        tool_window_close(window);
}

// Runs the tool with the hook in place; true when its picture was saved.
bool tool_shot_take(ToolShot& shot, const std::function<void()>& start)
{
    WindowBase::modal_start_hook_set(tool_shot_hook, &shot);
    // A message a tool gives as it opens (Rip CD on a computer without a CD drive) is closed: the picture
    // is of the tool, which the message would keep from running.
    message_window_shown_hook_set(
        [](MessageWindow& window) { (void)window.close(CLOSE_FORCED | CLOSE_NO_FADE); });
    start();
    message_window_shown_hook_set(nullptr);
    WindowBase::modal_start_hook_set(nullptr, nullptr);
    return shot.saved;
}

DialogBuilder* builder_of(WindowBase& window)
{
    auto* dialog = dynamic_cast<DialogWindow*>(&window);
    return dialog ? &dialog->builder_get() : nullptr;
}

// The dialog titled so, or null.
DialogWindow* dialog_titled(WindowBase& window, const char* title)
{
    auto* dialog = dynamic_cast<DialogWindow*>(&window);
    return dialog && dialog->title_get().compare(String(title)) == 0 ? dialog : nullptr;
}

String wide_of(const char* text)
{
    return wide_from_utf8(std::string(text));
}

} // namespace

void MainApp::demo_paths_default()
{
    if (!demo_folder.is_empty())
        return;
    const char* home = std::getenv("HOME");
    demo_folder = String((std::string(home ? home : "/tmp") + "/Tembrola Demo").c_str());
}

int32_t MainApp::screenshots_make()
{
    demo_paths_default();
    const int32_t opened = project.project_open(folder_join(demo_folder, "demo.qvp"), 0);
    if (opened != PROJECT_OPENED)
        return opened;
    (void)directory_create(folder_join(demo_folder, "web-images"));

    // The Song Table as the pictures show it: one rating column, the toolbar, the "Bad" column.
    const bool one_rating = project.user.one_rating;
    if (!one_rating) {
        project.user.one_rating = true;
        rating_layout_apply();
    }
    project.user.toolbar_shown = true;
    project.user.show_bad = true;
    rating_layout_apply();
    layout();

    song_table.columns_autosize();
    (void)song_table.column_width_set(0, FIRST_COLUMN_WIDTH);
    if (song_table.row_count_get() > 0)
        song_rows_show(song_table.row_count_get() - 1, 0);
    song_table.focus_column_highlight_set(false);
    quick_search.text_set("");

    // The drawer folders: the playlist, the songs, then the other five.
    screenshot_counter = 0;
    for (int32_t folder = TAB_PLAYLIST; folder <= TAB_COMMERCIALS; ++folder)
        folder_screenshot_save(folder);

    tool_screenshots_save();

    // Back to how the user had it.
    command_states_refresh();
    if (!one_rating) {
        project.user.one_rating = false;
        rating_layout_apply();
    }
    maximize_set(true, 0);
    song_table.focus_column_highlight_set(true);
    return 0;
}

void MainApp::folder_screenshot_save(int32_t folder)
{
    (void)drawer.folder_set(folder, 2);
    messages_pump(100);
    const os::Rect frame = os::window_rect_get(handle_get());
    const Size client = client_size_get();
    const int32_t frame_height = (frame.bottom - frame.top) - client.height;
    int32_t contents = 0;
    if (DrawerFolder* open = drawer.folder_get(folder); open && open->panel)
        contents = open->panel->height_preferred_get(MAIN_WIDTH);
    int32_t height
        = frame_height + drawer.row_height_get() * drawer.rows_get() + contents + toolbar_place() + 2;
    if (folder == TAB_PLAYLIST || folder == TAB_SONGS)
        height += TABLE_FOLDER_EXTRA;
    if (folder == TAB_COMMERCIALS)
        height += LAST_FOLDER_EXTRA;
    if (is_maximized())
        maximize_set(false, 0);
    rect_set(Rect(frame.left, frame.top, frame.left + MAIN_WIDTH - 1, frame.top + height - 1), 0);
    messages_pump(100);
    update_now();
    ++screenshot_counter;
    (void)capture_to_file(web_image_path(folder_join(demo_folder, "web-images"), screenshot_counter),
        MAIN_CAPTURE_FLAGS, CAPTURE_QUALITY, 1.0);
}

void MainApp::tool_screenshots_save()
{
    const String folder = folder_join(demo_folder, "help-graphics");
    (void)directory_create(folder);
    auto shot_for = [&](const char* name, int32_t width, int32_t height) {
        ToolShot shot;
        shot.path = folder_join(folder, name);
        shot.width = width;
        shot.height = height;
        return shot;
    };
    drawer.folder_set(TAB_SONGS);
    const int32_t rows = song_table.row_count_get();

    // 1. The CD ripper with the sample album; also the next web image.
    {
        ToolShot shot = shot_for("cd_ripper.bmp", 900, 640);
        std::mt19937 random(std::random_device {}());
        std::uniform_int_distribution<int32_t> length(TRACK_LENGTH_LEAST, TRACK_LENGTH_MOST);
        CddbAlbum album;
        album.artist = SAMPLE_ARTIST;
        album.album = SAMPLE_ALBUM;
        album.year = SAMPLE_YEAR;
        album.genre = SAMPLE_GENRE;
        std::vector<int32_t> lengths;
        for (const char* title : SAMPLE_TRACKS) {
            album.titles.add(String(title));
            lengths.push_back(length(random));
        }
        album.valid = true;
        const String web = folder_join(demo_folder, "web-images");
        shot.fill = [&](WindowBase& window) {
            auto* ripper = dynamic_cast<CdRipperWindow*>(&window);
            if (!ripper)
                return false;
            ripper->disc_show(lengths, album);
            (void)ripper->track_table()->column_width_set(2, 180);
            (void)ripper->track_table()->column_width_set(4, 200);
            if (tool_picture_save(window, shot.path, shot.width, shot.height)) {
                ++screenshot_counter;
                (void)window.capture_to_file(
                    web_image_path(web, screenshot_counter), TOOL_CAPTURE_FLAGS, CAPTURE_QUALITY, 1.0);
            }
            return true;
        };
        (void)tool_shot_take(shot, [this] { cd_rip(); });
    }

    // 2. Search and Replace with "Auto-rename files", in replace mode with the sample texts.
    {
        ToolShot shot = shot_for("search_replace.bmp", 640, 0);
        SearchSpec& spec = search_spec_get();
        const String kept_text = spec.search_text, kept_replacement = spec.replacement;
        const bool kept_wide = spec.wide;
        spec.wide = true;
        spec.search_text_set_wide(wide_of(SAMPLE_SEARCH_TEXT));
        spec.replacement_set_wide(wide_of(SAMPLE_REPLACEMENT));
        shot.fill = [](WindowBase& window) { return dynamic_cast<SearchReplaceWindow*>(&window) != nullptr; };
        (void)tool_shot_take(shot, [this] { search_start(true, false); });
        spec.search_text = kept_text;
        spec.replacement = kept_replacement;
        spec.wide = kept_wide;
    }

    // 3. Copy Songs with the sample target folder (the focus row is the song copied).
    {
        ToolShot shot = shot_for("copy_songs.bmp", 600, 0);
        const String target = project.user.cs_target;
        project.user.cs_target = wide_of(SAMPLE_COPY_TARGET);
        shot.fill = [](WindowBase& window) { return dynamic_cast<CopySongsWindow*>(&window) != nullptr; };
        (void)tool_shot_take(shot, [this] { (void)songs_copy(); });
        project.user.cs_target = target;
    }

    // 4. Find All Songs with a drive root, a folder and a network folder.
    {
        ToolShot shot = shot_for("find_all_songs.bmp", 600, 420);
        const String locations = project.user.find_all_locations2;
        project.user.find_all_locations2
            = String((std::string("/\r\n") + SAMPLE_MUSIC_FOLDER + "\r\n" + SAMPLE_NETWORK_FOLDER).c_str());
        shot.fill = [](WindowBase& window) {
            DialogBuilder* builder = builder_of(window);
            return builder && builder->control_find(String("folders"))
                && dialog_titled(window, "Find All Songs");
        };
        (void)tool_shot_take(shot, [this] { songs_find_all(); });
        project.user.find_all_locations2 = locations;
    }

    // 5. The rename preview of Normalize Filenames with four sample rows.
    {
        ToolShot shot = shot_for("normalize_filenames.bmp", 720, 300);
        NormalizeOptions options;
        options.change_case = true;
        options.underscores = true;
        const char* names[]
            = { " 01 Low Tide.mp3", "02_Signal_Fires.mp3", "03 Paper Boats.MP3", "04 the long pier.mp3" };
        std::vector<RenameProposal> proposals;
        for (const char* name : names) {
            RenameProposal proposal;
            proposal.row = int32_t(proposals.size());
            proposal.folder = wide_of(SAMPLE_OLD_FOLDER);
            proposal.old_name = wide_of(name);
            proposal.new_name = filename_normalize(proposal.old_name, options);
            proposals.push_back(proposal);
        }
        // The preview applies kept column widths when it shows.
        String widths("60,280,170,170");
        RenamePreviewWindow preview(
            proposals, widths, app_image_get(1054).get(), String("normalize filenames"));
        shot.fill = [](WindowBase& window) { return dynamic_cast<RenamePreviewWindow*>(&window) != nullptr; };
        (void)tool_shot_take(
            shot, [&] { (void)preview.run_for(this, String("Normalize Filenames"), proposals); });
    }

    // 6. The Print Song List options.
    {
        ToolShot shot = shot_for("print_song_list.bmp", 440, 300);
        shot.fill = [](WindowBase& window) { return dialog_titled(window, "Print Song List") != nullptr; };
        SongListOptions options;
        (void)tool_shot_take(shot, [&] { (void)song_list_options_ask(this, options); });
    }

    // 7. Rename/Move Folder: the sample folder, and the same with the year added.
    {
        ToolShot shot = shot_for("rename_move_folder.bmp", 660, 440);
        const String position = project.user.rename_dialog_pos;
        shot.fill = [](WindowBase& window) {
            auto* rename = dynamic_cast<FolderRenameWindow*>(&window);
            if (!rename || !rename->old_field || !rename->new_field)
                return false;
            const std::string renamed
                = std::string(SAMPLE_OLD_FOLDER) + " (" + std::to_string(SAMPLE_YEAR) + ")";
            (void)rename->old_field->text_set_wide(wide_of(SAMPLE_OLD_FOLDER).data_wide());
            (void)rename->new_field->text_set_wide(wide_of(renamed.c_str()).data_wide());
            return true;
        };
        (void)tool_shot_take(shot, [this] { folder_rename(); });
        project.user.rename_dialog_pos = position;
    }

    // 8. Auto-start with the demonstration project, enabled, entering Server Mode.
    {
        ToolShot shot = shot_for("auto_start.bmp", 660, 0);
        const String project_path = folder_join(demo_folder, "demo.qvp");
        shot.fill = [&](WindowBase& window) {
            DialogBuilder* builder = builder_of(window);
            if (!builder || !dialog_titled(window, "Auto-start"))
                return false;
            if (auto* on = dynamic_cast<CheckboxControl*>(builder->control_find(String("on"))))
                (void)on->checked_set(true, 0);
            if (auto* action = dynamic_cast<ComboboxControl*>(builder->control_find(String("action"))))
                (void)action->entry_select(1);
            if (Control* field = builder->control_find(String("project")))
                (void)field->text_set_wide(wide_from_utf8(std::string(project_path.data())).data_wide());
            return true;
        };
        (void)tool_shot_take(shot, [this] { autostart_command(); });
    }

    // 9. The tag editor on the sample song, when it can be opened.
    {
        ToolShot shot = shot_for("tag_editor.bmp", 700, 600);
        shot.fill = [](WindowBase& window) { return dynamic_cast<TagEditorWindow*>(&window) != nullptr; };
        const String song = wide_from_utf8(std::string(folder_join(demo_folder, SAMPLE_SONG).data()));
        (void)tool_shot_take(shot, [&] { tags_edit_for(song); });
    }

    // 10. The Server Mode wait window.
    if (WaitWindow* wait = remote->server_wait_open(false)) {
        messages_pump(100);
        (void)tool_picture_save(*wait, folder_join(folder, "server_mode.bmp"), 380, 160);
        wait_window_close();
    }

    // 11. Select Certain Songs with "Filepath contains" and a sample text.
    {
        ToolShot shot = shot_for("select_certain_songs.bmp", 520, 0);
        shot.fill = [](WindowBase& window) {
            DialogWindow* dialog = dialog_titled(window, "Select Certain Songs");
            if (!dialog)
                return false;
            bool after_check = false;
            for (Control* control : dialog->controls_get()) {
                auto* check = dynamic_cast<CheckboxControl*>(control);
                if (check && check->text_get().compare(String("Filepath contains")) == 0) {
                    (void)check->checked_set(true, 0);
                    after_check = true;
                } else if (auto* text = dynamic_cast<EditboxControl*>(control); text && after_check) {
                    (void)text->text_set_wide(wide_of(SAMPLE_FILEPATH_TEXT).data_wide());
                    break;
                }
            }
            return true;
        };
        (void)tool_shot_take(shot, [this] { songs_select_command(); });
    }

    // 12. Set Rating For Selected Songs (the tool needs two selected songs).
    if (rows >= 2) {
        ToolShot shot = shot_for("set_rating.bmp", 420, 0);
        shot.fill = [](WindowBase& window) {
            return dialog_titled(window, "Set Rating For Selected Songs") != nullptr;
        };
        (void)song_table.rows_select_all(false, false);
        (void)song_table.row_selected_set(rows - 2, true);
        (void)song_table.row_selected_set(rows - 1, true);
        (void)tool_shot_take(shot, [this] { rating_set_command(); });
        (void)song_table.rows_select_all(false, false);
    }
}
