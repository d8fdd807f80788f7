// Search and Replace from the main window's object on the headless window system: a replace-all run with
// Auto-rename moves the files, rewrites the playlists and reports the count; a file that cannot be moved
// keeps its row's old text and its playlist lines, and the report lists it; a search that finds nothing
// says so; Search/Next goes on from the current row.

#include "app/main_app.h"
#include "framework/dialogs/search_spec.h"
#include "tests/app/headless_app_fixture.h"
#include "tests/app/message_answers.h"

#include <filesystem>
#include <fstream>

namespace {

std::vector<std::string> g_messages;

class MainAppSearchTest : public HeadlessAppTest {
protected:
    void SetUp() override
    {
        HeadlessAppTest::SetUp();
        g_messages.clear();
        message_answers::answer_first(g_messages);
    }
    void TearDown() override
    {
        message_answers::stop();
        HeadlessAppTest::TearDown();
    }
    std::string song(const std::string& name)
    {
        std::filesystem::create_directories(home.at("Old"));
        std::ofstream(home.at("Old/" + name)) << name;
        return home.at("Old/" + name);
    }
    std::string cell(MainApp& app, int32_t row) { return utf8_from_wide(app.song_table.cell_text_get_wide(row, SONG_COLUMN_FILE)); }
};

TEST_F(MainAppSearchTest, ReplaceAllRenamesTheFilesAndAFileThatCannotMoveKeepsItsOldPathEverywhere)
{
    MainApp app;
    ASSERT_TRUE(app.main_window_open());
    ASSERT_TRUE(app.project.project_new());
    const std::string a = song("a.mp3"), b = song("b.mp3");
    std::filesystem::create_directories(home.at("New"));
    std::ofstream(home.at("New/b.mp3")) << "the user's own";
    for (const std::string& path : {a, b})
        app.project.library.songs.add(wide_from_utf8(path), 50);
    app.project.library.playlists.set(W(u"Evening"), wide_from_utf8(a + "\r\n" + b + "\r\n"));
    app.project.library.playlist_box = wide_from_utf8(b + "\r\n" + a + "\r\n");
    app.song_table_fill();
    app.playlist_show();

    SearchSpec spec;
    spec.wide = true;
    spec.search_text_set_wide(W(u"/Old/"));
    spec.replacement_set_wide(W(u"/New/"));
    spec.replace = true;
    spec.replace_all = true;
    spec.prompt_on_replace = false;
    spec.option1 = true; // Auto-rename files
    app.search_row = -1;
    app.search_replace_run(spec, 1, MainApp::SearchOrigin::Window);

    EXPECT_EQ(cell(app, 0), home.at("New/a.mp3"));
    EXPECT_EQ(cell(app, 1), b) << "the row names the file that is still there";
    EXPECT_TRUE(std::filesystem::exists(home.at("New/a.mp3")));
    EXPECT_TRUE(std::filesystem::exists(b));
    EXPECT_EQ(utf8_from_wide(*app.project.library.playlists.find(W(u"Evening"))), home.at("New/a.mp3") + "\r\n" + b + "\r\n");
    app.playlist_collect();
    EXPECT_EQ(utf8_from_wide(app.project.library.playlist_box), b + "\r\n" + home.at("New/a.mp3") + "\r\n");
    ASSERT_EQ(g_messages.size(), 1u);
    EXPECT_EQ(g_messages[0].find("2 occurrences were replaced.\r\n\r\nFailed to change \"" + b + "\" to \""
                                 + home.at("New/b.mp3") + "\": "),
              0u)
        << g_messages[0];
}

TEST_F(MainAppSearchTest, SearchNextGoesOnFromTheCurrentRowAndANoMatchSaysSo)
{
    MainApp app;
    ASSERT_TRUE(app.main_window_open());
    ASSERT_TRUE(app.project.project_new());
    for (const char16_t* path : {u"/m/Rock/a.mp3", u"/m/Jazz/b.mp3", u"/m/Rock/c.mp3"})
        app.project.library.songs.add(W(path), 50);
    app.song_table_fill();
    app.command_states_refresh();
    SearchSpec& spec = MainApp::search_spec_get();
    spec.wide = true;
    spec.replace = false;
    spec.search_text_set_wide(W(u"rock"));
    app.search_ever_set = true;
    app.search_row = -1;
    // The table is not on a screen here: the row found is the one selected.
    const struct {
        int32_t step, found;
    } steps[] = {{1, 0}, {1, 2}, {1, 0}, {-1, 2}};
    for (const auto& s : steps) {
        app.search_continue(s.step);
        EXPECT_EQ(app.search_row, s.found);
        for (int32_t row = 0; row < 3; ++row)
            EXPECT_EQ(app.song_table.row_selected_get(row), row == s.found) << "row " << row;
    }
    EXPECT_TRUE(g_messages.empty());
    spec.search_text_set_wide(W(u"Blues"));
    app.search_continue(1);
    EXPECT_EQ(g_messages, (std::vector<std::string> {"No occurrences of \"Blues\" were found."}));
    EXPECT_EQ(app.search_row, -1);
}

} // namespace
