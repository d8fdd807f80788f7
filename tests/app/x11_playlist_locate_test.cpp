// Locate Song on the X server: a double click on a playlist line shows the Song Table with the row of
// that song (the line trimmed) as its focus row, and command 1041 does the same for the line of the
// playlist's caret.
// A picture of the main window after the double click is kept as a PNG beside TEMBROLA_SCREENSHOT when
// that names one.

#include "app/main_app.h"
#include "framework/controls/message_window.h"
#include "tests/app/x11_app_fixture.h"
#include "tests/controls/x11_window_png.h"

namespace {

class X11PlaylistLocateTest : public X11AppTest {
protected:
    void SetUp() override
    {
        X11AppTest::SetUp();
        // A message (none is expected) is written down and answered, so none waits for a user.
        message_window_shown_hook_set([](MessageWindow& message) {
            messages().push_back(message.message_pane().text_get().data());
            message.command_post(COMMAND_MESSAGE_ANSWER_FIRST, 0);
        });
    }
    void TearDown() override
    {
        message_window_shown_hook_set(nullptr);
        X11AppTest::TearDown();
    }
    static std::vector<std::string>& messages()
    {
        static std::vector<std::string> seen;
        return seen;
    }
};

TEST_F(X11PlaylistLocateTest, ADoubleClickedLineAndCommand1041FindTheirSongsInTheSongTable)
{
    messages().clear();
    MainApp app;
    ASSERT_TRUE(main_window_ready(app));
    const os::WindowHandle handle = app.handle_get();
    for (const char16_t* path : {u"/music/a/One.mp3", u"/music/b/Two.mp3", u"/music/c/Three.mp3", u"/music/d/Four.mp3"})
        app.project.library.songs.add(W(path), 50);
    app.song_table_fill();
    app.project.library.playlist_box = W(u"  /music/c/Three.mp3  \r\n/music/b/Two.mp3\r\n");
    app.playlist_show();
    app.command_states_refresh();
    app.drawer.folder_set(TAB_PLAYLIST);
    EditboxControl& box = app.playlist_box;
    ASSERT_TRUE(x11_dialog::await(handle, [&] {
        return app.drawer.current_get() == TAB_PLAYLIST && box.visible_get() && box.bounds_get().height() > 40;
    }, 20000));
    x11_dialog::await(handle, [] { return false; }, 300);

    // The second line, double-clicked.
    const int32_t height = box.text_box.line_height_get();
    const Point second = box.point_from_text(Point {8, box.caret_y_get(1) + height / 2});
    const os::Point at = os::window_client_to_screen(handle, os::Point {second.x, second.y});
    ASSERT_TRUE(x11_dialog::click_at(at));
    ASSERT_TRUE(x11_dialog::click_at(at));
    ASSERT_TRUE(x11_dialog::await(handle, [&] {
        return app.drawer.current_get() == TAB_SONGS && app.song_table.focus_row_get() == 1;
    }, 20000)) << "tab " << app.drawer.current_get() << ", focus row " << app.song_table.focus_row_get()
               << ", messages " << testing::PrintToString(messages());
    x11_dialog::await(handle, [] { return false; }, 300);
    if (const char* shot = getenv("TEMBROLA_SCREENSHOT"))
        x11_dialog::window_png_write(handle, std::string(shot) + ".locate-song.png");

    // 1041 with the caret on the first line: its text is found although blanks surround it.
    app.drawer.folder_set(TAB_PLAYLIST);
    ASSERT_TRUE(x11_dialog::await(handle, [&] { return app.drawer.current_get() == TAB_PLAYLIST; }, 20000));
    box.caret_move(0, true);
    app.command_post(1041, 0);
    ASSERT_TRUE(x11_dialog::await(handle, [&] {
        return app.drawer.current_get() == TAB_SONGS && app.song_table.focus_row_get() == 2;
    }, 20000)) << "tab " << app.drawer.current_get() << ", focus row " << app.song_table.focus_row_get();
    EXPECT_TRUE(messages().empty()) << testing::PrintToString(messages());
    main_window_close(app);
}

} // namespace
