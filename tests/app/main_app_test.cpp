// The main window's object on the headless window system: a new project's option defaults, and what the
// command states make of the controls.

#include "app/main_app.h"
#include "tests/app/headless_app_fixture.h"

#include <fstream>
#include <sys/stat.h>
#include <unistd.h>

namespace {

using MainAppTest = HeadlessAppTest;

TEST_F(MainAppTest, NewProjectTakesTheOptionDefaults)
{
    MainApp app;
    ASSERT_TRUE(app.main_window_open());
    app.project.options.list_length = 7;
    app.project.options.play_bad = true;
    app.project.options.prevent_repetition = false;
    app.project.options.comm_factor = 3;
    app.project.user.gen_appends = true;
    ASSERT_TRUE(app.project.project_new());
    const AppOptions& o = app.project.options;
    EXPECT_EQ(o.list_length, 100);
    EXPECT_FALSE(o.play_bad);
    EXPECT_FALSE(o.use_minimum_rating);
    EXPECT_EQ(o.minimum_rating, 2);
    EXPECT_TRUE(o.play_unrated);
    EXPECT_EQ(o.unrated_rating, 1);
    EXPECT_TRUE(o.prevent_repetition);
    EXPECT_EQ(o.artist_repetition, 4);
    EXPECT_EQ(o.comm_factor, 0.5);
    EXPECT_FALSE(o.use_player);
    EXPECT_FALSE(o.party);
    // A per-user option is the user's, not the project's.
    EXPECT_TRUE(o.gen_appends);
}

TEST_F(MainAppTest, CommandStatesFollowTheData)
{
    MainApp app;
    ASSERT_TRUE(app.main_window_open());
    app.project.project_close(PROJECT_CLOSE_NO_NOTICE);
    app.command_states_refresh();
    EXPECT_FALSE(app.song_table.enabled_get());
    EXPECT_FALSE(app.playlist_box.enabled_get());
    ASSERT_TRUE(app.project.project_new());
    CommandConditions c = app.conditions_get();
    EXPECT_TRUE(c.open);
    EXPECT_FALSE(c.songs);
    EXPECT_TRUE(app.song_table.enabled_get());
    app.project.library.songs.add(W(u"/m/A/B/1 x.mp3"), 50);
    app.song_table_fill();
    EXPECT_EQ(app.song_table.row_count_get(), 1);
    EXPECT_TRUE(app.conditions_get().songs);
    // Edits in the table reach the library.
    EXPECT_TRUE(app.song_table.cell_text_set(0, SONG_COLUMN_RATING1, String("77")));
    app.song_table_collect();
    EXPECT_EQ(app.project.library.songs.row(0).rating1, 77);
    app.project.project_close(PROJECT_CLOSE_NO_NOTICE);
    EXPECT_EQ(app.song_table.row_count_get(), 0);
    EXPECT_FALSE(app.conditions_get().open);
}

} // namespace

namespace {

// Renaming a song's file through its File cell: the file moves and the playlists follow; a rename that
// cannot be carried out puts the old text back, so the cell never names a file that is not there.
TEST_F(MainAppTest, FileCellRenameMovesTheFileOrRestoresTheOldText)
{
    MainApp app;
    ASSERT_TRUE(app.main_window_open());
    ASSERT_TRUE(app.project.project_new());
    const std::string folder = home.at("music");
    mkdir(folder.c_str(), 0700);
    const std::string a = folder + "/a.mp3", b = folder + "/b.mp3", taken = folder + "/taken.mp3";
    std::ofstream(a) << "a";
    std::ofstream(taken) << "t";
    app.project.library.songs.add(wide_from_utf8(a), 50);
    app.project.library.playlists.set(W(u"Evening"), wide_from_utf8(a + "\r\n"));
    app.project.library.playlist_box = wide_from_utf8(a + "\r\n");
    app.song_table_fill();
    app.playlist_show();

    struct Case {
        const char* name;
        std::string typed;
        std::string expected_cell;
        bool a_exists;
    };
    const std::vector<Case> cases = {
        {"an existing target refuses the move", taken, a, true},
        {"a relative path is refused", "b.mp3", a, true},
        {"two paths for one file move nothing", b + ";" + taken, a, true},
        {"a rename in the same folder moves the file", b, b, false},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.name);
        const String old = app.song_table.cell_text_get_wide(0, SONG_COLUMN_FILE);
        app.song_table.cell_text_set_wide(0, SONG_COLUMN_FILE, wide_from_utf8(c.typed));
        app.table_cell_committed(&app.song_table, 0, SONG_COLUMN_FILE, old);
        EXPECT_EQ(utf8_from_wide(app.song_table.cell_text_get_wide(0, SONG_COLUMN_FILE)), c.expected_cell);
        EXPECT_EQ(access(a.c_str(), F_OK) == 0, c.a_exists);
    }
    EXPECT_EQ(access(b.c_str(), F_OK), 0);
    EXPECT_EQ(access(taken.c_str(), F_OK), 0);
    EXPECT_EQ(utf8_from_wide(*app.project.library.playlists.find(W(u"Evening"))), b + "\r\n");
    app.playlist_collect();
    EXPECT_EQ(utf8_from_wide(app.project.library.playlist_box), b + "\r\n");

    // With "Auto-rename" off the cell changes and nothing moves.
    app.option_controls.control_get("AutoRename")->value_set(Var(false));
    app.song_table.cell_text_set_wide(0, SONG_COLUMN_FILE, wide_from_utf8(a));
    app.table_cell_committed(&app.song_table, 0, SONG_COLUMN_FILE, wide_from_utf8(b));
    EXPECT_EQ(access(b.c_str(), F_OK), 0);
    EXPECT_NE(access(a.c_str(), F_OK), 0);
}

} // namespace
