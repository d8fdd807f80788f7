// Search and Replace from the main window's object on the headless window system: a replace-all run with
// Auto-rename moves the files, rewrites the playlists and reports the count; a file that cannot be moved
// keeps its row's old text and its playlist lines, and the report lists it; a search that finds nothing
// says so; Search/Next goes on from the current row.

#include "app/main_window/main_app.h"
#include "framework/dialogs/text/search_spec.h"
#include "tests/app/headless_app_fixture.h"
#include "tests/app/message_answers.h"

#include <filesystem>
#include <fstream>

namespace main_app_search_test {

namespace {

    std::vector<std::string> g_messages;
    // The answers each message offered, and the answer the test gives (0: the first).
    std::vector<std::vector<std::string>> g_answers;
    int32_t g_answer = 0;

    class MainAppSearchTest : public HeadlessAppTest {
    protected:
        void SetUp() override
        {
            HeadlessAppTest::SetUp();
            g_messages.clear();
            g_answers.clear();
            g_answer = 0;
            message_window_shown_hook_set([](MessageWindow& window) {
                const String text = window.message_pane().text_get();
                g_messages.push_back(
                    window.message_pane().wide_is() ? utf8_from_wide(text) : std::string(text.data()));
                std::vector<std::string> answers;
                for (int32_t i = 0; i < window.answer_count(); ++i) {
                    const String label = window.answer_get(i)->text_get_narrow();
                    answers.emplace_back(label.data(), size_t(label.length()));
                }
                g_answers.push_back(answers);
                window.command_post(COMMAND_MESSAGE_ANSWER_FIRST + g_answer, 0);
            });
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
        std::string cell(MainApp& app, int32_t row)
        {
            return utf8_from_wide(app.song_table.cell_text_get_wide(row, SONG_COLUMN_FILE));
        }
    };

    TEST_F(MainAppSearchTest, ReplaceAllRenamesTheFilesAndAFileThatCannotMoveKeepsItsOldPathEverywhere)
    {
        MainApp app;
        ASSERT_TRUE(app.main_window_open());
        ASSERT_TRUE(app.project.project_new());
        const std::string a = song("a.mp3"), b = song("b.mp3");
        std::filesystem::create_directories(home.at("New"));
        std::ofstream(home.at("New/b.mp3")) << "the user's own";
        for (const std::string& path : { a, b })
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
        EXPECT_EQ(utf8_from_wide(*app.project.library.playlists.find(W(u"Evening"))),
            home.at("New/a.mp3") + "\r\n" + b + "\r\n");
        app.playlist_collect();
        EXPECT_EQ(
            utf8_from_wide(app.project.library.playlist_box), b + "\r\n" + home.at("New/a.mp3") + "\r\n");
        ASSERT_EQ(g_messages.size(), 1u);
        EXPECT_EQ(g_messages[0].find("2 occurrences were replaced.\r\n\r\nFailed to change \"" + b
                      + "\" to \"" + home.at("New/b.mp3") + "\": "),
            0u)
            << g_messages[0];
    }

    TEST_F(MainAppSearchTest, SearchNextGoesOnFromTheCurrentRowAndANoMatchSaysSo)
    {
        MainApp app;
        ASSERT_TRUE(app.main_window_open());
        ASSERT_TRUE(app.project.project_new());
        for (const char16_t* path : { u"/m/Rock/a.mp3", u"/m/Jazz/b.mp3", u"/m/Rock/c.mp3" })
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
        } steps[] = { { 1, 0 }, { 1, 2 }, { 1, 0 }, { -1, 2 } };
        for (const auto& s : steps) {
            app.search_continue(s.step);
            EXPECT_EQ(app.search_row, s.found);
            for (int32_t row = 0; row < 3; ++row)
                EXPECT_EQ(app.song_table.row_selected_get(row), row == s.found) << "row " << row;
        }
        EXPECT_TRUE(g_messages.empty());
        spec.search_text_set_wide(W(u"Blues"));
        app.search_continue(1);
        EXPECT_EQ(g_messages, (std::vector<std::string> { "No occurrences of \"Blues\" were found." }));
        EXPECT_EQ(app.search_row, -1);
    }

    // The Song Table filter: only rows whose File text holds the filter text (case ignored) show. A search
    // that finds nothing among them offers "No Filter", which shows every row again and finds the hidden
    // one; a project that opens has the filter off.
    TEST_F(MainAppSearchTest, TheFilterHidesRowsAndNoFilterFindsAHiddenRow)
    {
        MainApp app;
        ASSERT_TRUE(app.main_window_open());
        ASSERT_TRUE(app.project.project_new());
        for (const char16_t* path : { u"/m/Abba/Gold/1 Waterloo.mp3", u"/m/Queen/Jazz/2 Mustapha.mp3",
                 u"/m/ABBA/Arrival/3 Dancing Queen.mp3", u"/m/Queen/Innuendo/4 Bijou.mp3" })
            app.project.library.songs.add(W(path), 50);
        app.song_table_fill();
        app.command_states_refresh();
        app.filter_box.text_set_wide(u"abba");
        app.song_table_filter_set(true);
        const std::vector<bool> hidden_by_abba { false, true, false, true };
        for (int32_t row = 0; row < 4; ++row)
            EXPECT_EQ(app.song_table.row_hidden_get(row), hidden_by_abba[size_t(row)]) << "row " << row;
        // The generator and the play commands see the visible rows only.
        app.song_table_collect();
        EXPECT_TRUE(app.project.library.songs.row(1).hidden);

        // A search: the hidden "Bijou" row is not found; OK leaves the filter on.
        SearchSpec spec;
        spec.wide = true;
        spec.search_text_set_wide(W(u"bijou"));
        app.search_row = -1;
        EXPECT_FALSE(app.search_replace_run(spec, 1, MainApp::SearchOrigin::Window));
        ASSERT_EQ(g_answers.size(), 1u);
        EXPECT_EQ(g_answers[0], (std::vector<std::string> { "OK", "Revise", "No Filter" }));
        EXPECT_TRUE(app.song_table_filter_on());
        // "No Filter": every row shows and the same search finds the row.
        g_answer = 2;
        app.search_row = -1;
        EXPECT_TRUE(app.search_replace_run(spec, 1, MainApp::SearchOrigin::Window));
        EXPECT_FALSE(app.song_table_filter_on());
        for (int32_t row = 0; row < 4; ++row)
            EXPECT_FALSE(app.song_table.row_hidden_get(row)) << "row " << row;
        // (The table is not on a screen here: the row found is the one selected.)
        EXPECT_EQ(app.search_row, 3);
        EXPECT_TRUE(app.song_table.row_selected_get(3));
        EXPECT_EQ(g_messages.size(), 2u);
        // Without the filter a search that finds nothing offers no "No Filter"; a lookup no "Revise" either.
        g_answer = 0;
        spec.search_text_set_wide(W(u"Blues"));
        EXPECT_FALSE(app.search_replace_run(spec, 1, MainApp::SearchOrigin::Lookup));
        EXPECT_EQ(g_answers.back(), (std::vector<std::string> { "OK" }));

        // Typing in the filter field turns the filter on; a new project shows every row with the filter off.
        app.filter_box.text_set_wide(u"queen");
        app.editbox_changed(&app.filter_box);
        EXPECT_TRUE(app.song_table_filter_on());
        EXPECT_FALSE(app.song_table.row_hidden_get(2)) << "\"Dancing Queen\" holds the text";
        EXPECT_TRUE(app.song_table.row_hidden_get(0));
        app.project.globals_save_skipped = true;
        app.project.project_close(PROJECT_CLOSE_NO_NOTICE);
        ASSERT_TRUE(app.project.project_new());
        EXPECT_FALSE(app.song_table_filter_on());
    }

    // Quick search finding nothing offers Revise, which opens the search window with the quick search's
    // text (command 1146); with the filter on it offers No Filter as well.
    TEST_F(MainAppSearchTest, QuickSearchFindingNothingOffersReviseAndNoFilter)
    {
        MainApp app;
        ASSERT_TRUE(app.main_window_open());
        ASSERT_TRUE(app.project.project_new());
        for (const char16_t* path : { u"/m/Abba/Gold/1 Waterloo.mp3", u"/m/Queen/Jazz/2 Mustapha.mp3" })
            app.project.library.songs.add(W(path), 50);
        app.song_table_fill();
        app.command_states_refresh();
        app.filter_box.text_set_wide(u"abba");
        app.song_table_filter_set(true);
        app.quick_search.text_set_wide(u"mustapha");
        g_answer = 2; // No Filter
        EXPECT_EQ(app.quick_search_continue(), 1);
        ASSERT_EQ(g_answers.size(), 1u);
        EXPECT_EQ(g_answers[0], (std::vector<std::string> { "OK", "Revise", "No Filter" }));
        EXPECT_FALSE(app.song_table_filter_on());
        // Revise posts 1146 for the window; the test takes the command off the queue instead of running it.
        g_answer = 1;
        app.quick_search.text_set_wide(u"Beatles");
        EXPECT_EQ(app.quick_search_continue(), -1);
        EXPECT_EQ(g_answers.back(), (std::vector<std::string> { "OK", "Revise" }));
        os::Message message;
        bool revise_posted = false;
        while (os::message_peek(message, app.handle_get(), os::WM_COMMAND, os::WM_COMMAND, os::PM_REMOVE))
            revise_posted
                = revise_posted || (message.wparam & 0xFFFF) == uint32_t(main_command::SEARCH_FROM_QUICK);
        EXPECT_TRUE(revise_posted);
    }

} // namespace

} // namespace main_app_search_test
