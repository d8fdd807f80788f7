// The demonstration run behind the debug window's "Take screenshots": a documentation aid that opens a
// fixed demonstration project, arranges the main window, and writes pictures of the main window's
// drawer folders (numbered JPEG files for the web pages). It is not on any menu.
//
// FIXME: the pictures of the twelve tool windows (bitmaps for the help document) are not made yet: each
// tool window must be built and filled with sample content here, as the tools run their own loops.

#include "app/main_app.h"

#include "framework/controls/groupbox.h"
#include "framework/os/window/window_system.h"
#include "framework/platform/directory.h"
#include "framework/persistence/project_application.h"
#include "framework/platform/path.h"

#include <cstdio>
#include <cstdlib>
#include <string>

namespace {

constexpr int32_t MAIN_CAPTURE_FLAGS = 140;
constexpr int32_t CAPTURE_QUALITY = 95;
constexpr int32_t MAIN_WIDTH = 1620;
constexpr int32_t FIRST_COLUMN_WIDTH = 450;
constexpr int32_t TABLE_FOLDER_EXTRA = 400;
constexpr int32_t LAST_FOLDER_EXTRA = 80;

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
    int32_t height = frame_height + drawer.row_height_get() * drawer.rows_get() + contents + toolbar_place() + 2;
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
