// The main window's object on the headless window system: a new project's option defaults, and what the
// command states make of the controls.

#include "app/audio/cd/cd_simulated_drive.h"
#include "app/audio/windows/cd_ripper_window.h"
#include "app/main_window/main_app.h"
#include "app/playlist/playing.h"
#include "framework/controls/editbox/combobox.h"
#include "framework/controls/message_window.h"
#include "framework/core/memory_stream.h"
#include "framework/core/random.h"
#include "framework/desktop/clipboard.h"
#include "framework/dialogs/builder/dialogs_install.h"
#include "framework/dialogs/windows/backup_restore_dialog.h"
#include "framework/os/window/clock.h"
#include "framework/os/window/window_system.h"
#include "framework/platform/folders.h"
#include "framework/platform/path.h"
#include "framework/platform/product_identity.h"
#include "framework/window/framework_gui.h"
#include "framework/window/keyboard.h"
#include "framework/window/window_layer.h"
#include "tests/app/app_test_support.h"
#include "tests/app/audio/ripper_settings.h"
#include "tests/app/headless_app_fixture.h"

#include <cstdlib>
#include <filesystem>
#include <fstream>
#include <iterator>
#include <regex>
#include <sys/stat.h>
#include <unistd.h>
#include <utility>

namespace main_app_test {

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
        // A path changed to one of the same length, or set as narrow text, and rows gone: the rows kept
        // in place follow the table.
        app.project.library.songs.add(W(u"/m/A/B/2 x.mp3"), 60);
        app.project.library.songs.add(W(u"/m/A/B/3 x.mp3"), 70);
        app.song_table_fill();
        EXPECT_TRUE(app.song_table.cell_text_set_wide(0, SONG_COLUMN_FILE, W(u"/m/A/B/9 x.mp3")));
        EXPECT_TRUE(app.song_table.cell_text_set(1, SONG_COLUMN_FILE, String("/m/A/B/8 x.mp3")));
        app.song_table_collect();
        ASSERT_EQ(app.project.library.songs.count(), 3);
        EXPECT_EQ(app.project.library.songs.row(0).file, W(u"/m/A/B/9 x.mp3"));
        EXPECT_EQ(app.project.library.songs.row(1).file, W(u"/m/A/B/8 x.mp3"));
        EXPECT_EQ(app.project.library.songs.row(2).file, W(u"/m/A/B/3 x.mp3"));
        EXPECT_EQ(app.project.library.songs.row(2).rating1, 70);
        app.song_table.rows_delete_all();
        app.song_table_collect();
        EXPECT_EQ(app.project.library.songs.count(), 0);
        app.project.project_close(PROJECT_CLOSE_NO_NOTICE);
        EXPECT_EQ(app.song_table.row_count_get(), 0);
        EXPECT_FALSE(app.conditions_get().open);
    }

} // namespace

namespace {

    // The application's lines of the debug window's report: the MP3 encoder's and TagLib's versions, then
    // the remote senders (none yet).
    TEST_F(MainAppTest, DiagnosticLinesNameTheEncoderTheTagLibraryAndTheSenders)
    {
        MainApp app;
        ASSERT_TRUE(app.main_window_open());
        String report("Before\r\n");
        app.debug_report_append(report);
        const std::string text(report.data(), size_t(report.length()));
        EXPECT_TRUE(std::regex_match(text,
            std::regex("Before\r\nLAME: [0-9]+\\.[0-9]+\r\nTaglib: [0-9]+\\.[0-9]+\\.[0-9]+\r\n\r\n"
                       "Tembrola thread pool: idle=0 total=0")))
            << text;
        app.close(CLOSE_FORCED);
    }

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
            { "an existing target refuses the move", taken, a, true },
            { "a relative path is refused", "b.mp3", a, true },
            { "two paths for one file move nothing", b + ";" + taken, a, true },
            { "a rename in the same folder moves the file", b, b, false },
        };
        for (const Case& c : cases) {
            SCOPED_TRACE(c.name);
            const String old = app.song_table.cell_text_get_wide(0, SONG_COLUMN_FILE);
            app.song_table.cell_text_set_wide(0, SONG_COLUMN_FILE, wide_from_utf8(c.typed));
            app.table_cell_committed(&app.song_table, 0, SONG_COLUMN_FILE, old);
            EXPECT_EQ(
                utf8_from_wide(app.song_table.cell_text_get_wide(0, SONG_COLUMN_FILE)), c.expected_cell);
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

    String g_ripper_ini;
    std::vector<int32_t> g_answer_counts; // the answers of each message window shown

    // The ripper rips at once and closes; the end-of-run report gets "OK", the question after it "Yes".
    void ripper_drive(CdRipperWindow& window, bool opened)
    {
        if (!opened) {
            window.settings_file = g_ripper_ini;
            return;
        }
        window.command(ripper_command::RIP, 0);
        window.close(0);
    }

    void message_answer(MessageWindow& window)
    {
        g_answer_counts.push_back(window.answer_count());
        window.command_post(COMMAND_MESSAGE_ANSWER_FIRST + (window.answer_count() == 3 ? 2 : 0), 0);
    }

    TEST_F(MainAppTest, RipCdOffersTheRippedFilesToTheSongTable)
    {
        SimulatedCdDrive sim;
        sim.install();
        sim.disc_build({ { 150 }, { 120 } });
        const std::string music = home.at("music");
        g_ripper_ini = wide_from_utf8(home.at("ripper.ini"));
        ASSERT_TRUE(audio_test::ripper_settings_write(g_ripper_ini, wide_from_utf8(music), RIP_ENCODER_WAV,
            u"[track] - [title]", [](CdRipper& settings) {
                settings.options.auto_cddb = false;
                settings.options.verify = false;
            }));
        g_answer_counts.clear();
        cd_ripper_window_hook_set(ripper_drive);
        message_window_shown_hook_set(message_answer);
        MainApp app;
        ASSERT_TRUE(app.main_window_open());
        ASSERT_TRUE(app.project.project_new());
        EXPECT_TRUE(app.command(main_command::RIP_CD, 0));
        cd_ripper_window_hook_set(nullptr);
        message_window_shown_hook_set(nullptr);

        EXPECT_EQ(g_answer_counts, (std::vector<int32_t> { 3, 2 })) << "the rip's report, then Yes/No";
        ASSERT_EQ(app.project.library.songs.count(), 2);
        EXPECT_EQ(U(app.project.library.songs.row(0).file), U(wide_from_utf8(music + "/01 - Track1.wav")));
        EXPECT_EQ(U(app.project.library.songs.row(1).file), U(wide_from_utf8(music + "/02 - Track2.wav")));
        EXPECT_EQ(app.song_table.row_count_get(), 2);
        EXPECT_EQ(app.drawer.current_get(), TAB_SONGS);
        app_close(app);
    }

} // namespace

namespace {

    // The keystroke button bar follows the project's keystroke table: ignored rows and rows without a
    // function name make no button; a button runs command 2000 plus its row's index.
    TEST_F(MainAppTest, KeystrokeBarFollowsTheKeystrokeTable)
    {
        MainApp app;
        ASSERT_TRUE(app.main_window_open());
        ASSERT_TRUE(app.project.project_new());
        EXPECT_TRUE(app.keystroke_buttons.empty());
        CellTable& keys = app.project.library.keystrokes;
        struct Row {
            const char16_t* name;
            bool ignored;
        };
        for (const Row& r : { Row { u"Play", false }, Row { u" \t", false }, Row { u"Skip", true },
                 Row { u"Next ▶", false } }) {
            const int32_t row = keys.add();
            keys.text_set_wide(row, 0, W(r.name));
            keys.checked_set(row, 3, r.ignored);
        }
        // An edit of the table rebuilds the bar a little later, on the window's timer.
        app.keystroke_buttons_rebuild_later();
        EXPECT_NE(app.keystroke_rebuild_at, 0u);
        EXPECT_TRUE(app.keystroke_buttons.empty());
        app.keystroke_buttons_rebuild();
        EXPECT_EQ(app.keystroke_rebuild_at, 0u);
        ASSERT_EQ(app.keystroke_buttons.size(), 2u);
        EXPECT_EQ(U(app.keystroke_buttons[0]->text_get_wide()), u"Play");
        EXPECT_EQ(app.keystroke_buttons[0]->command_get(BUTTON_CLICK), 2000);
        EXPECT_EQ(U(app.keystroke_buttons[1]->text_get_wide()), u"Next ▶");
        EXPECT_EQ(app.keystroke_buttons[1]->command_get(BUTTON_CLICK), 2003);
        // Closing the project empties the table, and the bar with it.
        app.project.project_close(PROJECT_CLOSE_NO_NOTICE);
        EXPECT_EQ(keys.count(), 0);
        EXPECT_TRUE(app.keystroke_buttons.empty());
    }

    // Quick search below the Song Table: it finds the next matching song; a search that finds nothing says
    // so (typing only beeps); a blank field asks for nothing.
    TEST_F(MainAppTest, QuickSearchFindsTheNextMatchOrSaysSo)
    {
        MainApp app;
        ASSERT_TRUE(app.main_window_open());
        ASSERT_TRUE(app.project.project_new());
        for (const char16_t* path : { u"/m/Abba/Gold/1 Waterloo.mp3", u"/m/Queen/Jazz/2 Mustapha.mp3",
                 u"/m/Abba/Arrival/3 Dancing Queen.mp3" })
            app.project.library.songs.add(W(path), 50);
        app.song_table_fill();
        app.command_states_refresh();
        static std::vector<std::string> shown;
        shown.clear();
        message_window_shown_hook_set([](MessageWindow& window) {
            const String text = window.message_pane().text_get();
            shown.push_back(
                window.message_pane().wide_is() ? utf8_from_wide(text) : std::string(text.data()));
            window.command_post(COMMAND_MESSAGE_ANSWER_FIRST, 0);
        });
        app.quick_search.text_set_wide(u"queen");
        {
            String got;
            app.quick_search.text_wide_get(got);
            EXPECT_EQ(U(got), u"queen");
        }
        // (Where the focus goes on a shown table is the display test's.)
        EXPECT_EQ(app.quick_search_continue(), 1);
        EXPECT_EQ(app.drawer.current_get(), TAB_SONGS) << "the Song Table comes into view";
        app.quick_search.text_set_wide(u"dancing");
        EXPECT_EQ(app.quick_search_continue(true), 2);
        EXPECT_TRUE(shown.empty());
        app.quick_search.text_set_wide(u"Beatles");
        EXPECT_EQ(app.quick_search_continue(true), -1) << "typing only beeps";
        EXPECT_TRUE(shown.empty());
        EXPECT_EQ(app.quick_search_continue(), -1);
        ASSERT_EQ(shown.size(), 1u);
        EXPECT_EQ(shown[0], "No occurrences of \"Beatles\" were found.");
        app.quick_search.text_set_wide(u"  ");
        EXPECT_EQ(app.quick_search_continue(), -1);
        EXPECT_EQ(shown.size(), 1u);
        message_window_shown_hook_set(nullptr);
        // "Continue quick search" in the Search menu needs text in the field.
        EXPECT_FALSE(app.conditions_get().quick_search);
        app.quick_search.text_set_wide(u"abba");
        EXPECT_TRUE(app.conditions_get().quick_search);
    }

    // The "No occurrences" box of the quick search (OK, Revise) closes on Escape, which answers as OK
    // does (Revise would ask for the search window).
    TEST_F(MainAppTest, EscapeClosesTheQuickSearchsNoOccurrencesBoxAsOkDoes)
    {
        MainApp app;
        ASSERT_TRUE(app.main_window_open());
        ASSERT_TRUE(app.project.project_new());
        app.project.library.songs.add(W(u"/m/Abba/Gold/1 Waterloo.mp3"), 50);
        app.song_table_fill();
        app.command_states_refresh();
        static std::vector<std::string> shown;
        static bool closed_by_escape = false;
        shown.clear();
        closed_by_escape = false;
        message_window_shown_hook_set([](MessageWindow& window) {
            const String text = window.message_pane().text_get();
            shown.push_back(
                window.message_pane().wide_is() ? utf8_from_wide(text) : std::string(text.data()));
            (void)window.key_char(KEY_ESCAPE, 0);
            closed_by_escape = !WindowBase::is_valid(&window) || !window.has_handle() || window.is_closing();
            if (!closed_by_escape)
                window.command_post(COMMAND_MESSAGE_ANSWER_FIRST, 0); // the test goes on with OK
        });
        app.quick_search.text_set_wide(u"Beatles");
        EXPECT_EQ(app.quick_search_continue(), -1);
        message_window_shown_hook_set(nullptr);
        ASSERT_EQ(shown.size(), 1u);
        EXPECT_EQ(shown[0], "No occurrences of \"Beatles\" were found.");
        EXPECT_TRUE(closed_by_escape) << "Escape left the box open";
    }

} // namespace

namespace {

    // Files pasted from the clipboard and dropped on the Song Table become rows; the drop leaves a music
    // folder's side files out while "Drop: ignore non-audio files" is on; narrow paths marked as UTF-8 are
    // added like any other.
    TEST_F(MainAppTest, PastedDroppedAndAddedFilesBecomeRows)
    {
        MainApp app;
        ASSERT_TRUE(app.main_window_open());
        ASSERT_TRUE(app.project.project_new());
        Deque<String> files;
        files.add(W(u"/m/A/01 Caf\u00e9.mp3"));
        files.add(W(u"/m/A/02 Two.flac"));
        ASSERT_TRUE(wnd::clipboard_files_set(files));
        ASSERT_TRUE(app.command(1150, 0));
        ASSERT_EQ(app.song_table.row_count_get(), 2);
        EXPECT_EQ(U(app.song_table.cell_text_get_wide(0, SONG_COLUMN_FILE)), u"/m/A/01 Caf\u00e9.mp3");
        EXPECT_EQ(app.drawer.current_get(), TAB_SONGS);
        EXPECT_TRUE(app.song_table.row_selected_get(0)) << "the first new row is selected";

        bool filled = true;
        app.project.user.drop_songs_only = true;
        EXPECT_FALSE(app.song_table.file_drop_row_fill_wide(0, W(u"/m/A/cover.jpg"), filled));
        EXPECT_FALSE(filled) << "a picture is left out";
        app.project.user.drop_songs_only = false;
        app.song_table.file_drop_row_fill_wide(1, W(u"/m/A/notes.txt"), filled);
        EXPECT_TRUE(filled) << "with the option off every file is taken "
                            << app.song_table.file_drop_column_get() << " " << app.song_table.row_count_get();

        String marked;
        wide_to_path(W(u"/m/B/\u00c9t\u00e9.mp3"), marked, PATH_CODE_PAGE_MARKED);
        ASSERT_EQ(marked.data()[0], '|');
        EXPECT_EQ(app.song_paths_add({ marked, String("/m/B/plain.mp3"), String("  ") }), 2);
        ASSERT_EQ(app.song_table.row_count_get(), 4);
        EXPECT_EQ(U(app.song_table.cell_text_get_wide(2, SONG_COLUMN_FILE)), u"/m/B/\u00c9t\u00e9.mp3");
        app.project.globals_save_skipped = true;
        app.project.project_close(PROJECT_CLOSE_NO_NOTICE);
    }

    // The files the clipboard or the CSV import bring in that the Song Table cannot hold as one song each
    // are left out and named, as Find All does: a name with a ';' (the table would take it for two files)
    // or a line break. Every other file is one row, however it came.
    TEST_F(MainAppTest, TheWaysIntoTheTableRefuseAndNameWhatItCannotHoldAsOneSong)
    {
        const std::string folder = home.at("songs");
        std::filesystem::create_directories(folder);
        const std::string semicolon = folder + "/semi; colon.mp3";
        const std::string line_break = folder + "/new\nline.mp3";
        const std::string plain = folder + "/plain.mp3";
        for (const std::string& path : { semicolon, line_break, plain })
            std::ofstream(path) << "x";
        const std::string named = "1 song was left out: its path holds a \";\", which separates the files of "
                                  "one song in the Song Table.\r\n"
            + semicolon
            + "\r\n\r\n1 song was left out: its path holds a line break, which would split it into two lines "
              "of a playlist.\r\n"
            + folder + "/new\\nline.mp3";
        MainApp app;
        ASSERT_TRUE(app.main_window_open());
        ASSERT_TRUE(app.project.project_new());
        static std::vector<std::string> shown;
        shown.clear();
        message_window_shown_hook_set([](MessageWindow& window) {
            const String text = window.message_pane().text_get();
            shown.push_back(
                window.message_pane().wide_is() ? utf8_from_wide(text) : std::string(text.data()));
            window.command_post(COMMAND_MESSAGE_ANSWER_FIRST, 0);
        });

        // Paste songs (Browse for songs is tried on the screen, in the window's x11 tests).
        Deque<String> files;
        for (const std::string& path : { semicolon, plain, line_break })
            files.add(wide_from_utf8(path));
        ASSERT_TRUE(wnd::clipboard_files_set(files));
        ASSERT_TRUE(app.command(1150, 0));
        ASSERT_EQ(app.song_table.row_count_get(), 1);
        EXPECT_EQ(utf8_from_wide(app.song_table.cell_text_get_wide(0, SONG_COLUMN_FILE)), plain);
        EXPECT_EQ(shown, std::vector<std::string> { named });
        message_window_shown_hook_set(nullptr);

        // The CSV import: the row that names the file of this computer whose name holds a ';' is that
        // file, and refused; a song of several files is one row.
        const std::string csv = "Song Filepath,Personal\r\n\"" + semicolon
            + "\",50\r\n\"/m/part 1.mp3;part 2.mp3\",60\r\n\"/m/05 Trailing CR.flac\r\",70\r\n";
        MemoryStream in;
        in.write(csv.data(), int32_t(csv.size()));
        in.seek(0);
        app.song_table.import_refused = SongsLeftOut();
        EXPECT_EQ(app.song_table.csv_import_read(in, 0, 1252, nullptr), 1);
        ASSERT_EQ(app.song_table.row_count_get(), 2);
        EXPECT_EQ(U(app.song_table.cell_text_get_wide(1, SONG_COLUMN_FILE)), u"/m/part 1.mp3;part 2.mp3");
        EXPECT_EQ(utf8_from_wide(app.song_table.import_refused.text()),
            "1 song was left out: its path holds a \";\", which separates the files of one song in the Song "
            "Table.\r\n"
                + semicolon
                + "\r\n\r\n1 song was left out: its path holds a line break, which would split it into two "
                  "lines of a playlist.\r\n/m/05 Trailing CR.flac\\r");
        app.project.globals_save_skipped = true;
        app.project.project_close(PROJECT_CLOSE_NO_NOTICE);
    }

    // A project whose file name holds bytes that are not UTF-8, named on the command line (relative to the
    // working folder, without its extension), opens by that name, and the next start opens it again as
    // the last project.
    TEST_F(MainAppTest, AProjectNamedWithBytesThatAreNotUtf8OpensByNameAndAgainAtTheNextStart)
    {
        const std::string project = home.at("Caf\xe9 \xff.qvp");
        {
            TembrolaProject made;
            ASSERT_TRUE(made.project_new());
            made.library.songs.add(W(u"/m/Artist/Album/1 Song.mp3"), 40);
            ASSERT_TRUE(made.project_save_to(String(home.at("made.qvp").c_str()), 0));
        }
        std::filesystem::rename(home.at("made.qvp"), project);
        const auto opened = [&](MainApp& app) {
            String wide;
            return app.project.project_open_flag && path_to_wide(app.project.project_path, wide)
                && utf8_from_wide(wide) == project;
        };
        {
            MainApp app;
            ASSERT_TRUE(app.main_window_open());
            const CommandLine line = command_line_parse({ "Caf\xe9 \xff" }, home.path());
            ASSERT_EQ(line.project_path, project);
            app.command_line_run(line);
            EXPECT_EQ(app.command_line_exit, COMMAND_LINE_EXIT_DONE)
                << testing::PrintToString(notices_take());
            EXPECT_TRUE(opened(app)) << app.project.project_path.data();
            EXPECT_EQ(app.project.library.songs.count(), 1);
            // Closed unsaved (the window would ask whether to save a project it did not make), as the last
            // project; the program's settings are saved as it ends.
            const String last = app.project.last_open_project;
            app.project.project_close(PROJECT_CLOSE_NO_NOTICE);
            app.project.last_open_project = last;
            app.close(0);
        }
        MainApp next;
        ASSERT_TRUE(next.main_window_open());
        // What the start does when no project was named.
        next.project.project_startup_open();
        EXPECT_TRUE(opened(next)) << next.project.last_open_project.data()
                                  << testing::PrintToString(notices_take());
        EXPECT_EQ(next.project.library.songs.count(), 1);
        next.project.globals_save_skipped = true;
        next.project.project_close(PROJECT_CLOSE_NO_NOTICE);
        next.close(0);
    }

    // The Song Table's CSV import refuses the rows whose paths hold a line break, as Find All leaves such
    // files out (each would be split into two lines of every playlist), and keeps the others in order.
    TEST_F(MainAppTest, CsvImportRefusesPathsWithALineBreak)
    {
        MainApp app;
        ASSERT_TRUE(app.main_window_open());
        ASSERT_TRUE(app.project.project_new());
        const std::string file = "\xEF\xBB\xBF"
                                 "Song Filepath,Personal\r\n"
                                 "/m/a.mp3,50\r\n"
                                 "\"/m/new\nline.mp3\",60\r\n"
                                 "/m/b.mp3,70\r\n"
                                 "\"/m/carriage\rreturn.mp3;/m/c.mp3\",80\r\n"
                                 "\"/m/two\r\nbreaks.mp3\",90\r\n"
                                 "/m/caf\xC3\xA9.mp3,\r\n";
        MemoryStream in;
        in.write(file.data(), int32_t(file.size()));
        in.seek(0);
        EXPECT_EQ(app.song_table.csv_import_read(in, 0, 1252, nullptr), 3);
        ASSERT_EQ(app.song_table.row_count_get(), 3);
        EXPECT_EQ(U(app.song_table.cell_text_get_wide(0, SONG_COLUMN_FILE)), u"/m/a.mp3");
        EXPECT_EQ(U(app.song_table.cell_text_get_wide(1, SONG_COLUMN_FILE)), u"/m/b.mp3");
        EXPECT_EQ(U(app.song_table.cell_text_get_wide(2, SONG_COLUMN_FILE)), u"/m/caf\u00e9.mp3");
        // The refused rows are named as Find All names what it leaves out.
        EXPECT_EQ(U(songs_line_break_text(app.song_table.import_refused.line_break)),
            u"3 songs were left out: their paths hold a line break, which would split each into two lines of "
            u"a "
            u"playlist.\r\n/m/new\\nline.mp3\r\n/m/carriage\\rreturn.mp3;/m/c.mp3\r\n/m/two\\r\\nbreaks.mp3");
        // The row the refused records were read into first holds the record it kept.
        app.song_table_collect();
        ASSERT_EQ(app.project.library.songs.count(), 3);
        EXPECT_EQ(U(app.project.library.songs.row(2).file), u"/m/caf\u00e9.mp3");
        app.project.globals_save_skipped = true;
        app.project.project_close(PROJECT_CLOSE_NO_NOTICE);
    }

} // namespace

namespace {

    // The main window that keeps the reports it shows at a control.
    class ReportingApp : public MainApp {
    public:
        void control_error_report(Control* control, const String& message, const String&, int32_t) override
        {
            reports.push_back({ control, message.data() });
        }
        std::vector<std::pair<Control*, std::string>> reports;
    };

    // "Use default settings for:" (1051): what is missing is reported where the user looks (the list
    // when no player is chosen, a box for the file) and leaves the tab as it was; a player with both a
    // caption and a class is found by its class. "Edit configuration file" (1130) opens the file.
    TEST_F(MainAppTest, DefaultKeysImportReportsWhatIsMissingAndTheClassWins)
    {
        static std::vector<std::string> shown;
        shown.clear();
        WindowBase::message_show_display_set([](WindowBase&, WindowBase::MessageKind, const String& caption,
                                                 const String& text, uint32_t, uint32_t, bool wide) {
            shown.push_back((wide ? utf8_from_wide(caption) : std::string(caption.data())) + ": "
                + (wide ? utf8_from_wide(text) : std::string(text.data())));
            return 1;
        });
        ReportingApp app;
        ASSERT_TRUE(app.main_window_open());
        ASSERT_TRUE(app.project.project_new());
        const std::string path = home.at("players.ini");
        app.media_players_path = path;
        // No file, then a file without players.
        EXPECT_FALSE(app.player_list_load());
        std::ofstream(path) << "[Players]\nNumPlayers=0\n";
        EXPECT_FALSE(app.player_list_load());
        EXPECT_EQ(shown,
            (std::vector<std::string> { "Error: The file \"" + path + "\" could not be opened.",
                "Error: The file \"" + path + "\" does not list any media players." }));
        // No player chosen: at the list.
        app.command(1051, 0);
        ASSERT_EQ(app.reports.size(), 1u);
        EXPECT_EQ(app.reports[0].first, &app.player_list);
        EXPECT_EQ(app.reports[0].second,
            "You must select your media player first.\r\n\r\nNote:  this button will "
            "overwrite all settings in the Keystroke tab.");
        std::ofstream(path)
            << "[Players]\nNumPlayers=3\nPlayer1=Empty\nPlayer2= \nPlayer3=Both\n\n[Empty]\nNumKeys=0\n\n"
               "[Both]\nWindowCaption=Both Player\nWindowClass=both\nNumKeys=3\nKey1=Play;p;1\n"
               "Key2=Too;many;fields;here\nKey3=Stop;Ctrl+S;x\n";
        ASSERT_TRUE(app.player_list_load());
        EXPECT_EQ(app.player_names, (std::vector<std::string> { "Empty", "Both" }))
            << "a blank name is left out";
        CellTable& keys = app.project.library.keystrokes;
        keys.text_set_wide(keys.add(), 0, W(u"Kept"));
        app.option_tables_show();
        shown.clear();
        ASSERT_TRUE(app.player_list.entry_select(0));
        app.command(1051, 0);
        EXPECT_EQ(shown,
            (std::vector<std::string> {
                "Error: The file \"" + path + "\" does not list any keys for \"Empty\"." }));
        EXPECT_EQ(app.keystroke_table.row_count_get(), 1) << "the tab is left as it was";
        ASSERT_TRUE(app.player_list.entry_select(1));
        app.command(1051, 0);
        ASSERT_EQ(app.keystroke_table.row_count_get(), 2);
        EXPECT_EQ(utf8_from_wide(app.keystroke_table.cell_text_get_wide(0, 0)), "Play");
        EXPECT_EQ(utf8_from_wide(app.keystroke_table.cell_text_get_wide(1, 1)), "Ctrl+S");
        EXPECT_EQ(app.keystroke_table.cell_number_get(0, 2), 1);
        EXPECT_EQ(app.keystroke_table.cell_number_get(1, 2), TABLE_NUMBER_EMPTY)
            << "an image number that is no number";
        EXPECT_TRUE(app.option_controls.control_get("UsePlayerClass")->checked_is());
        EXPECT_FALSE(app.option_controls.control_get("UsePlayerCaption")->checked_is());
        String text;
        static_cast<EditboxControl*>(app.option_controls.control_get("PlayerCaption"))->text_wide_get(text);
        EXPECT_EQ(utf8_from_wide(text), "Both Player");
        ASSERT_EQ(app.keystroke_buttons.size(), 2u) << "the buttons follow at once";
        EXPECT_EQ(app.project.library.keystrokes.count(), 2);

        static std::string opened;
        shell_open_hook_set([](const String& target, const String&) {
            opened = utf8_from_wide(target);
            return true;
        });
        app.command(1130, 0);
        shell_open_hook_set(nullptr);
        EXPECT_EQ(opened, path);
        WindowBase::message_show_display_set(nullptr);
        app_close(app);
    }

    // A keystroke button: without a project it asks for one; a missing window text is reported at its field
    // ("caption" or "class" as the tab says), a row without keys at the keystroke table, and a window that
    // is not there in an error box.
    TEST_F(MainAppTest, KeystrokeButtonReportsWhatIsMissing)
    {
        static std::vector<std::string> shown;
        shown.clear();
        WindowBase::message_show_display_set([](WindowBase&, WindowBase::MessageKind, const String& caption,
                                                 const String& text, uint32_t, uint32_t, bool) {
            shown.push_back(std::string(caption.data()) + ": " + text.data());
            return 1;
        });
        ReportingApp app;
        ASSERT_TRUE(app.main_window_open());
        app.project.project_close(PROJECT_CLOSE_NO_NOTICE);
        (void)notices_take();
        app.command(2000, 0);
        EXPECT_TRUE(shown.empty());
        EXPECT_EQ(notices_take(),
            std::vector<std::string> { "To use this feature, a project must be open.  "
                                       "Select \"Open project\" from the File menu." });
        ASSERT_TRUE(app.project.project_new());
        CellTable& keys = app.project.library.keystrokes;
        keys.text_set_wide(keys.add(), 0, W(u"Play"));
        keys.text_set_wide(0, 1, W(u"Ctrl+P"));
        keys.text_set_wide(keys.add(), 0, W(u"Pause"));
        keys.text_set_wide(1, 1, W(u" \t"));
        app.option_tables_show();
        EXPECT_EQ(app.keystroke_table.row_count_get(), 2);

        Control* caption = app.option_controls.control_get("PlayerCaption");
        Control* window_class = app.option_controls.control_get("PlayerClass");
        app.command(2000, 0);
        ASSERT_EQ(app.reports.size(), 1u);
        EXPECT_EQ(app.reports[0], std::make_pair(caption, std::string("No window caption is defined.")));
        app.option_controls.control_get("UsePlayerClass")->value_set(Var(true));
        app.command(2000, 0);
        ASSERT_EQ(app.reports.size(), 2u);
        EXPECT_EQ(app.reports[1], std::make_pair(window_class, std::string("No window class is defined.")));

        static_cast<EditboxControl*>(window_class)->text_set_wide(u"NoSuchPlayerClass");
        app.command(2001, 0);
        ASSERT_EQ(app.reports.size(), 3u);
        EXPECT_EQ(app.reports[2],
            std::make_pair(static_cast<Control*>(&app.keystroke_table),
                std::string("No keystrokes are defined for that function.")));
        shown.clear();
        app.command(2000, 0);
        EXPECT_EQ(shown, std::vector<std::string> { "Error: Window class \"NoSuchPlayerClass\" not found." });
        // A key text that holds only a modifier sends nothing and says so at the table.
        app.keystroke_table.cell_text_set_wide(0, 1, W(u"Shift+"));
        app.command(2000, 0);
        ASSERT_EQ(app.reports.size(), 4u);
        EXPECT_EQ(app.reports[3].second, "No keystrokes are defined for that function.");
        WindowBase::message_show_display_set(nullptr);
        app_close(app);
    }

    // The commercials table shows the project's commercials, greys those with Disable checked at once, and
    // its edits travel with the project file.
    TEST_F(MainAppTest, CommercialsTableGreysDisabledRowsAndIsSaved)
    {
        MainApp app;
        ASSERT_TRUE(app.main_window_open());
        ASSERT_TRUE(app.project.project_new());
        CellTable& commercials = app.project.library.commercials;
        for (const char16_t* path : { u"/ads/one.mp3", u"/ads/twö.mp3" }) {
            const int32_t row = commercials.add();
            commercials.text_set_wide(row, COMMERCIAL_COMM, W(path));
            commercials.cell(row, COMMERCIAL_FREQ) = Var(int32_t(40));
        }
        commercials.checked_set(1, COMMERCIAL_DIS, true);
        app.option_tables_show();
        app.command_states_refresh();
        TableControl& table = app.commercials_table;
        ASSERT_EQ(table.row_count_get(), 2);
        EXPECT_EQ(U(table.cell_text_get_wide(1, 0)), u"/ads/twö.mp3");
        EXPECT_EQ(table.cell_number_get(0, 1), 40);
        EXPECT_TRUE(table.cell_enabled_is(0, 0));
        EXPECT_FALSE(table.cell_enabled_is(1, 0));
        EXPECT_FALSE(table.cell_enabled_is(1, 1));
        // Checking Disable greys the row at once.
        ASSERT_TRUE(table.cell_checked_set_notify(0, 2, true));
        EXPECT_FALSE(table.cell_enabled_is(0, 0));
        EXPECT_FALSE(table.cell_enabled_is(0, 1));
        ASSERT_TRUE(table.cell_checked_set_notify(1, 2, false));
        EXPECT_TRUE(table.cell_enabled_is(1, 0));

        table.cell_number_set(1, 1, 75);
        const std::string path = home.at("ads.qvp");
        ASSERT_TRUE(app.project.project_save_to(String(path.c_str()), 0));
        app.project.project_close(PROJECT_CLOSE_NO_NOTICE);
        EXPECT_EQ(table.row_count_get(), 0);
        ASSERT_EQ(app.project.project_open_wide(wide_from_utf8(path), 0), PROJECT_OPENED);
        ASSERT_EQ(table.row_count_get(), 2);
        EXPECT_TRUE(table.cell_checked_get(0, 2));
        EXPECT_FALSE(table.cell_checked_get(1, 2));
        EXPECT_EQ(table.cell_number_get(1, 1), 75);
        EXPECT_FALSE(table.cell_enabled_is(0, 0));
        app_close(app);
    }

    // A project opened from its file fills the Song Table once the file is read; a file that cannot be
    // read leaves the table empty (the project before it closed).
    TEST_F(MainAppTest, SongTableIsFilledFromTheOpenedProjectFile)
    {
        MainApp app;
        ASSERT_TRUE(app.main_window_open());
        ASSERT_TRUE(app.project.project_new());
        app.project.library.songs.add(W(u"/m/Ärtist/One/1 first.flac"), 70);
        app.project.library.songs.add(W(u"/m/Artist/One/2 second.flac"), 20, 30, true, 4);
        app.project.library.songs.add(W(u"/m/Artist/Two/3 third.mp3"), SONG_NUMBER_EMPTY);
        app.song_table_fill();
        const std::string path = home.at("songs.qvp");
        ASSERT_TRUE(app.project.project_save_to(String(path.c_str()), 0));
        app.project.project_close(PROJECT_CLOSE_NO_NOTICE);
        ASSERT_EQ(app.song_table.row_count_get(), 0);

        ASSERT_EQ(app.project.project_open_wide(wide_from_utf8(path), 0), PROJECT_OPENED);
        ASSERT_EQ(app.song_table.row_count_get(), 3);
        EXPECT_EQ(U(app.song_table.cell_text_get_wide(0, SONG_COLUMN_FILE)), u"/m/Ärtist/One/1 first.flac");
        EXPECT_EQ(app.song_table.cell_number_get(0, SONG_COLUMN_RATING1), 70);
        EXPECT_EQ(U(app.song_table.cell_text_get_wide(1, SONG_COLUMN_FILE)), u"/m/Artist/One/2 second.flac");
        EXPECT_EQ(app.song_table.cell_number_get(1, SONG_COLUMN_RATING2), 30);
        EXPECT_TRUE(app.song_table.cell_checked_get(1, SONG_COLUMN_BAD));
        EXPECT_EQ(app.song_table.cell_number_get(1, SONG_COLUMN_PIX), 4);
        EXPECT_EQ(app.song_table.cell_number_get(2, SONG_COLUMN_RATING1), SONG_NUMBER_EMPTY);
        EXPECT_TRUE(app.conditions_get().songs);

        const std::string damaged = home.at("damaged.qvp");
        std::ofstream(damaged, std::ios::binary) << "not a project file at all";
        EXPECT_NE(app.project.project_open_wide(wide_from_utf8(damaged), PROJECT_SILENT), PROJECT_OPENED);
        EXPECT_FALSE(app.project.project_open_flag);
        EXPECT_EQ(app.song_table.row_count_get(), 0);
        app.project.globals_save_skipped = true;
        app.close(0);
    }

    // A large opened project: the Song Table shows the library's rows without a copy of each (its rows wait
    // for their cells until shown or changed), through sorting and the filter alike, and what is changed
    // in it, or deleted, reaches the library and the saved file.
    TEST_F(MainAppTest, SongTableShowsTheLibraryRowsWithoutACopyOfEach)
    {
        constexpr int32_t SONGS = 3000;
        MainApp app;
        ASSERT_TRUE(app.main_window_open());
        ASSERT_TRUE(app.project.project_new());
        for (int32_t i = 0; i < SONGS; ++i) {
            std::string path = "/m/Artist " + std::to_string(i % 37) + "/Album/"
                + std::to_string((i * 7) % SONGS) + " Song title of some length.mp3";
            app.project.library.songs.add(wide_from_utf8(path.c_str()),
                i % 5 == 0 ? SONG_NUMBER_EMPTY : i % 101, i % 3 == 0 ? SONG_NUMBER_EMPTY : i % 50,
                i % 13 == 0, i % 11 == 0 ? SONG_NUMBER_EMPTY : i % 40);
        }
        app.song_table_fill();
        const std::string path = home.at("large.qvp");
        ASSERT_TRUE(app.project.project_save_to(String(path.c_str()), 0));
        app.project.project_close(PROJECT_CLOSE_NO_NOTICE);
        ASSERT_EQ(app.project.project_open_wide(wide_from_utf8(path), 0), PROJECT_OPENED);
        app.command_states_refresh();
        const SongTable& songs = app.project.library.songs;
        ASSERT_EQ(app.song_table.row_count_get(), SONGS);
        // No more than a screen of rows holds cells of its own.
        const int32_t shown_most = 200;
        EXPECT_GE(app.song_table.rows_waiting_count(), SONGS - shown_most);

        const auto row_matches = [&](int32_t row) {
            const SongRow& song = songs.row(row);
            return app.song_table.cell_text_get_wide(row, SONG_COLUMN_FILE) == song.file
                && app.song_table.cell_number_get(row, SONG_COLUMN_RATING1) == song.rating1
                && app.song_table.cell_number_get(row, SONG_COLUMN_RATING2) == song.rating2
                && app.song_table.cell_checked_get(row, SONG_COLUMN_BAD) == song.bad
                && app.song_table.cell_number_get(row, SONG_COLUMN_PIX) == song.picks;
        };
        for (const int32_t row : { 0, 1, 5, 13, 1234, SONGS - 1 })
            EXPECT_TRUE(row_matches(row)) << row;

        // Sorted by the path, then by the rating: the order a table holding a copy of every row gives.
        TableControl copy;
        copy.column_text_add(String("Song Filepath"), 0, 256, 4.0);
        copy.column_number_add(String("Personal"), table_column_flag::RIGHT, 3, 1.0, SONG_NUMBER_EMPTY);
        copy.column_number_add(String("Party"), table_column_flag::RIGHT, 3, 1.0, SONG_NUMBER_EMPTY);
        copy.column_checkbox_add(String("Bad"), 0, 0, 1.0);
        copy.column_number_add(String("Picks"), table_column_flag::RIGHT, 5, 1.0, SONG_NUMBER_EMPTY);
        copy.row_count_set(SONGS);
        for (int32_t row = 0; row < SONGS; ++row) {
            const SongRow& song = songs.row(row);
            copy.cell_text_set_wide(row, SONG_COLUMN_FILE, song.file);
            copy.cell_number_set(row, SONG_COLUMN_RATING1, song.rating1);
            copy.cell_number_set(row, SONG_COLUMN_RATING2, song.rating2);
            copy.cell_checked_set(row, SONG_COLUMN_BAD, song.bad);
            copy.cell_number_set(row, SONG_COLUMN_PIX, song.picks);
        }
        for (const auto& [column, ascending] :
            { std::pair { SONG_COLUMN_FILE, true }, std::pair { SONG_COLUMN_RATING1, false } }) {
            ASSERT_TRUE(app.song_table.sort_set(column, ascending));
            ASSERT_TRUE(copy.sort_set(column, ascending));
            int32_t differing = 0;
            for (int32_t p = 0; p < SONGS; ++p)
                differing += app.song_table.row_at(p) != copy.row_at(p) ? 1 : 0;
            EXPECT_EQ(differing, 0) << column;
            for (int32_t p = 0; p < SONGS; p += 97)
                EXPECT_TRUE(row_matches(app.song_table.row_at(p))) << p;
        }
        EXPECT_GE(app.song_table.rows_waiting_count(), SONGS - 2 * shown_most) << "sorting filled the rows";

        // The filter hides every row whose path lacks the text, and only those.
        app.filter_box.text_set_wide(u"artist 7/");
        app.song_table_filter_set(true);
        int32_t passing = 0;
        for (int32_t row = 0; row < SONGS; ++row) {
            const bool passes
                = wide_lower(wide_view(songs.row(row).file)).find(u"artist 7/") != std::u16string::npos;
            passing += passes ? 1 : 0;
            EXPECT_EQ(app.song_table.row_hidden_get(row), !passes) << row;
        }
        EXPECT_GT(passing, 0);
        EXPECT_TRUE(row_matches(app.song_table.row_at(0)));
        EXPECT_GE(app.song_table.rows_waiting_count(), SONGS - 3 * shown_most) << "filtering filled the rows";
        app.song_table_filter_set(false);

        // A rating changed, a row deleted and one added: the library follows, the file too.
        const String second = songs.row(1).file;
        EXPECT_TRUE(app.song_table.cell_number_set(2, SONG_COLUMN_RATING1, 42));
        ASSERT_TRUE(app.song_table.rows_delete(0, 0));
        app.song_table.row_count_set(SONGS);
        EXPECT_TRUE(
            app.song_table.cell_text_set_wide(SONGS - 1, SONG_COLUMN_FILE, W(u"/m/New/One/1 new.mp3")));
        const String last_before = songs.row(SONGS - 1).file;
        app.song_table_collect();
        ASSERT_EQ(songs.count(), SONGS);
        EXPECT_EQ(songs.row(0).file, second);
        EXPECT_EQ(songs.row(1).rating1, 42);
        EXPECT_EQ(songs.row(SONGS - 2).file, last_before);
        EXPECT_EQ(songs.row(SONGS - 1).file, W(u"/m/New/One/1 new.mp3"));
        for (const int32_t row : { 0, 1, 2, 777, SONGS - 2, SONGS - 1 })
            EXPECT_TRUE(row_matches(row)) << row;
        ASSERT_TRUE(app.project.project_save(PROJECT_SILENT));
        app.project.project_close(PROJECT_CLOSE_NO_NOTICE);
        ASSERT_EQ(app.project.project_open_wide(wide_from_utf8(path), 0), PROJECT_OPENED);
        ASSERT_EQ(songs.count(), SONGS);
        EXPECT_EQ(songs.row(1).rating1, 42);
        EXPECT_EQ(songs.row(SONGS - 1).file, W(u"/m/New/One/1 new.mp3"));
        app_close(app);
    }

    // Generating brings the Pix column of the Song Table up to date in place: the table it leaves is the
    // one a full fill from the library makes (files, ratings, check boxes, picks and hidden rows alike).
    TEST_F(MainAppTest, GeneratingLeavesTheSongTableAsAFullFillWould)
    {
        MainApp app;
        ASSERT_TRUE(app.main_window_open());
        ASSERT_TRUE(app.project.project_new());
        SongTable& songs = app.project.library.songs;
        for (int32_t i = 0; i < 60; ++i) {
            std::u16string file = u"/m/Artist/";
            for (const char digit : std::to_string(i))
                file += char16_t(digit);
            file += u" song.mp3";
            const int32_t rating = i % 7 == 0 ? SONG_NUMBER_EMPTY : 10 + i;
            const int32_t picks = i % 5 == 0 ? SONG_NUMBER_EMPTY : i % 3;
            songs.add(W(file), rating, i % 4 == 0 ? SONG_NUMBER_EMPTY : 90 - i, i % 11 == 0, picks);
        }
        songs.rows()[7].hidden = true;
        songs.rows()[8].hidden = true;
        app.song_table_fill();

        struct Row {
            std::u16string file;
            int32_t rating1, rating2, picks;
            bool bad, hidden;
            bool operator==(const Row&) const = default;
        };
        const auto snapshot = [&app] {
            std::vector<Row> rows;
            for (int32_t row = 0; row < app.song_table.row_count_get(); ++row)
                rows.push_back({ U(app.song_table.cell_text_get_wide(row, SONG_COLUMN_FILE)),
                    app.song_table.cell_number_get(row, SONG_COLUMN_RATING1),
                    app.song_table.cell_number_get(row, SONG_COLUMN_RATING2),
                    app.song_table.cell_number_get(row, SONG_COLUMN_PIX),
                    app.song_table.cell_checked_get(row, SONG_COLUMN_BAD),
                    app.song_table.row_hidden_get(row) });
            return rows;
        };
        const std::vector<Row> before = snapshot();
        ASSERT_TRUE(app.generate(false));
        const std::vector<Row> generated = snapshot();
        EXPECT_NE(generated, before); // the songs chosen count one more pick each
        app.song_table_fill();
        EXPECT_EQ(snapshot(), generated);
        app_close(app);
    }

    // File > Restore project backup closes the project before its dialog: meanwhile nothing of it shows,
    // and when the dialog is cancelled the project opens again, playlist and all.
    struct RestoreSeen {
        MainApp* app = nullptr;
        bool shown = false;
        bool open = true;
        int32_t rows = -1;
        int32_t playlist_length = -1;

        void take()
        {
            shown = true;
            open = app->project.project_open_flag;
            rows = app->song_table.row_count_get();
            playlist_length = app->playlist_box.length_get();
        }
    };
    RestoreSeen g_restore;

    TEST_F(MainAppTest, RestoreBackupEndedWithoutARestoreOpensTheProjectAgain)
    {
        MainApp app;
        ASSERT_TRUE(app.main_window_open());
        messages_pump(100); // the start-up project step, before this test's own project
        ASSERT_TRUE(app.project.project_new());
        app.project.library.songs.add(W(u"/m/a.mp3"), 70);
        app.song_table_fill();
        app.playlist_box.text_set_wide(u"/m/a.mp3\r\n");
        const std::string path = home.at("evening.qvp");
        ASSERT_TRUE(app.project.project_save_to(String(path.c_str()), 0));
        app.project.project_close(PROJECT_CLOSE_NO_NOTICE);
        ASSERT_EQ(app.project.project_open_wide(wide_from_utf8(path), 0), PROJECT_OPENED);
        ASSERT_GT(app.playlist_box.length_get(), 0);

        // Saving made the project's first backup, so the dialog lists it.
        g_restore = RestoreSeen { &app };
        backup_restore_dialog_shown_hook_set([](BackupRestoreDialog& dialog) {
            g_restore.take();
            dialog.command_post(COMMAND_CANCEL, 0);
        });
        app.command(project_command::RESTORE_BACKUP, 0);
        backup_restore_dialog_shown_hook_set(nullptr);
        ASSERT_TRUE(g_restore.shown);
        EXPECT_FALSE(g_restore.open);
        EXPECT_EQ(g_restore.rows, 0);
        EXPECT_EQ(g_restore.playlist_length, 0) << "the closed project's playlist stayed on the screen";
        EXPECT_TRUE(app.project.project_open_flag);
        EXPECT_STREQ(app.project.project_path.data(), path.c_str());
        EXPECT_EQ(app.song_table.row_count_get(), 1);
        EXPECT_GT(app.playlist_box.length_get(), 0);
        app_close(app);
    }

    // A project as the window saves it: rows of every kind (some hidden), a stored playlist, the
    // keystroke and commercials tables, a playlist, and options away from their defaults.
    // A copy of a project is another project: this user's own copy has its player ("/bin/true")
    // allowed, as the window keeps it once asked.
    void own_copy_make(const std::string& from, const std::string& to)
    {
        std::filesystem::copy_file(from, to);
        ASSERT_TRUE(ConsentStore(consent_project_key(wide_from_utf8(to)))
                        .answer_set(ConsentKind::Player, "/bin/true", ConsentAnswer::Allowed));
    }

    void job_project_make(const std::string& path, const char* device = nullptr)
    {
        MainApp app;
        ASSERT_TRUE(app.main_window_open());
        ASSERT_TRUE(app.project.project_new());
        // A fixed moment of making: the date is written as text whose length follows the hour and the day,
        // so a project made now would differ in its record's size from one made at another time of day.
        Var made_at;
        made_at.set_date_time_parts(2026, 12, 18, 5, 51, 0);
        app.project.project_creation_date = made_at.to_date_time();
        SongLibrary& library = app.project.library;
        for (int32_t i = 0; i < 300; ++i) {
            std::u16string file = u"/m/Ärtist " + std::u16string(1, char16_t(u'A' + i % 13)) + u"/";
            for (const char digit : std::to_string(i))
                file += char16_t(digit);
            file += u" song.mp3";
            library.songs.add(W(file), i % 9 == 0 ? SONG_NUMBER_EMPTY : 10 + i % 80, 90 - i % 70, i % 17 == 0,
                i % 5 == 0 ? SONG_NUMBER_EMPTY : i % 4);
        }
        library.songs.rows()[3].hidden = true;
        library.playlists.set(W(u"Kept"), W(u"/m/Ärtist A/0 song.mp3\r\n"));
        library.keystrokes.text_set_wide(library.keystrokes.add(), 0, W(u"Next"));
        library.commercials.text_set_wide(library.commercials.add(), 0, W(u"/m/ad.mp3"));
        library.playlist_box = W(u"/m/Ärtist B/1 song.mp3\r\n");
        app.song_table_fill();
        app.playlist_show();
        app.option_tables_show();
        const std::pair<const char*, const char16_t*> texts[]
            = { { "ListLength", u"40" }, { "Player", u"/bin/true" }, { "RemoteIP", u"10.0.0.2" },
                  { "WOLPassword", u"hidden" }, { "CommFactor", u"1.5" }, { "NameRepetition", u"7" } };
        for (const auto& [key, text] : texts)
            ASSERT_TRUE(app.option_controls.control_get(key)->text_set_wide(text)) << key;
        for (const char* key : { "UsePlayer", "FavorFreshness", "PlayBad", "AlwaysM3U" })
            app.option_controls.control_get(key)->value_set(Var(true));
        if (device) {
            app.option_controls.control_get("DeviceUsed")->value_set(Var(true));
            Control* choice = app.option_controls.control_get("Device");
            choice->value_set(Var(String(device)));
            ASSERT_EQ(choice->text_get(), String(device));
        }
        ASSERT_TRUE(app.project.project_save_to(String(path.c_str()), 0));
        app.project.globals_save_skipped = true;
        app.project.project_close(PROJECT_CLOSE_NO_NOTICE);
        app.close(0);
    }

    std::string bytes_of(const std::string& path)
    {
        std::ifstream in(path, std::ios::binary);
        return std::string(std::istreambuf_iterator<char>(in), std::istreambuf_iterator<char>());
    }

    // The playlist files of the job's runs in the program's data folder, sorted by name.
    std::vector<std::string> job_lists_of(const AppOptions& job)
    {
        std::vector<std::string> found;
        const std::string folder = utf8_from_wide(app_data_product_directory_get_wide());
        for (const auto& entry : std::filesystem::directory_iterator(folder))
            if (job_playlist_file_is(job, entry.path().filename().string()))
                found.push_back(entry.path().string());
        std::sort(found.begin(), found.end());
        return found;
    }

    // The window system as a job without a display has it: windows that nobody sees, on real time.
    class UnseenAppTest : public HeadlessAppTest {
    protected:
        void SetUp() override
        {
            AppTest::SetUp();
            os::StartOptions options;
            options.clock = &os::clock_get();
            options.unseen = true;
            ASSERT_NO_FATAL_FAILURE(gui_start(options));
        }
        void TearDown() override
        {
            framework_unattended_set(false);
            HeadlessAppTest::TearDown();
        }
    };

    // Without a display a playlist job leaves the Song Table out: the library's rows alone are generated
    // from and saved. "-g -c" saves byte for byte what the same job saves through the Song Table, as with
    // a display (every key of the options, the tables and the playlist kept), and closes the project
    // itself.
    TEST_F(UnseenAppTest, PlaylistJobWithoutADisplaySavesWhatTheWindowedJobSaves)
    {
        const std::string made = home.at("made.qvp");
        ASSERT_NO_FATAL_FAILURE(job_project_make(made));
        struct Run {
            bool unattended;
            bool close;
            const char* name;
        };
        std::vector<std::string> saved;
        for (const Run& run : { Run { false, true, "windowed.qvp" }, Run { true, true, "headless.qvp" },
                 Run { true, false, "open.qvp" } }) {
            SCOPED_TRACE(run.name);
            const std::string project = home.at(run.name);
            ASSERT_NO_FATAL_FAILURE(own_copy_make(made, project));
            MainApp app;
            ASSERT_TRUE(app.main_window_open());
            app.project.globals_save_skipped = true;
            framework_unattended_set(run.unattended);
            // The same playlist both ways.
            (void)random_state_set(0x5eed);
            std::vector<std::string> arguments { "-g", project };
            if (run.close)
                arguments.push_back("-c");
            // The quit message the closing of an earlier window left in the queue is taken out: it would
            // stop the job's dispatching as it stops a program's.
            os::Message message;
            while (os::message_peek(message, os::WindowHandle {}, 0, 0, os::PM_REMOVE))
                if (message.message != os::WM_QUIT)
                    os::message_dispatch(message);
            const bool go_on = app.command_line_run(command_line_parse(arguments, home.at("")));
            framework_unattended_set(false);
            // Nobody sees the window of a job without a display: it is never shown (nor laid out).
            EXPECT_EQ(os::window_is_visible(app.handle_get()), !run.unattended);
            EXPECT_EQ(go_on, !run.close);
            EXPECT_EQ(app.command_line_exit, COMMAND_LINE_EXIT_DONE);
            EXPECT_EQ(app.project.project_open_flag, !run.close);
            if (run.close) {
                // The project and the playlist file the job wrote (under the project's own name).
                std::string written = bytes_of(project);
                AppOptions job;
                job.job_project = wide_from_utf8(project);
                const std::vector<std::string> lists = job_lists_of(job);
                EXPECT_EQ(lists.size(), 1u);
                for (const std::string& path : lists) {
                    written
                        += '\0' + std::filesystem::path(path).extension().string() + '\0' + bytes_of(path);
                    std::filesystem::remove(path);
                }
                saved.push_back(written);
            } else {
                // Generated from the library while the table stayed empty.
                EXPECT_EQ(app.song_table.row_count_get(), 0);
                const auto picks_sum = [](const SongTable& songs) {
                    int32_t sum = 0;
                    for (const SongRow& row : songs.rows())
                        sum += row.picks == SONG_NUMBER_EMPTY ? 0 : row.picks;
                    return sum;
                };
                TembrolaProject before;
                ASSERT_EQ(before.project_open(String(made.c_str()), PROJECT_SILENT), PROJECT_OPENED);
                const std::u16string playlist(wide_view(app.project.library.playlist_box));
                const int32_t songs_listed = int32_t(std::count(playlist.begin(), playlist.end(), u'\n'));
                EXPECT_EQ(songs_listed, 40);
                EXPECT_EQ(
                    picks_sum(app.project.library.songs), picks_sum(before.library.songs) + songs_listed);
                app.project.project_close(PROJECT_CLOSE_NO_NOTICE);
            }
            app.close(0);
        }
        ASSERT_EQ(saved.size(), 2u);
        EXPECT_FALSE(saved[0].starts_with(bytes_of(made) + '\0')) << "nothing was generated";
        EXPECT_GT(saved[0].size(), bytes_of(made).size() + 2) << "no playlist file was written";
        EXPECT_TRUE(saved[0] == saved[1]) << "the job without a display saved another project";
    }

    // A project keeps its sound device through a job's save when the device is not there now: unplugged,
    // or a server without sound devices, where the job runs.
    TEST_F(UnseenAppTest, APlaylistJobKeepsTheChosenSoundDeviceItDoesNotFind)
    {
        const char* kept_config = std::getenv("ALSA_CONFIG_PATH");
        const std::string kept = kept_config ? kept_config : "";
        const auto alsa_config_use = [&](const char* name, const char* text) {
            const std::string file = home.at(name);
            std::ofstream(file) << text;
            setenv("ALSA_CONFIG_PATH", file.c_str(), 1);
        };
        const char* card = "Some USB Card";
        alsa_config_use(
            "card.conf", "pcm.card { type null hint { show on description \"Some USB Card\" } }\n");
        const std::string made = home.at("made.qvp");
        ASSERT_NO_FATAL_FAILURE(job_project_make(made, card));
        ASSERT_NE(bytes_of(made).find(card), std::string::npos);
        struct Machine {
            const char* config;
            const char* devices;
        };
        for (const Machine& machine : { Machine { "none.conf", "" },
                 Machine { "other.conf",
                     "pcm.hda { type null hint { show on description \"HDA Intel PCH, ALC892 Analog\" } "
                     "}\n" } }) {
            SCOPED_TRACE(machine.config);
            alsa_config_use(machine.config, machine.devices);
            const std::string project = home.at(std::string("job-") + machine.config + ".qvp");
            ASSERT_NO_FATAL_FAILURE(own_copy_make(made, project));
            MainApp app;
            ASSERT_TRUE(app.main_window_open());
            app.project.globals_save_skipped = true;
            framework_unattended_set(true);
            os::Message message;
            while (os::message_peek(message, os::WindowHandle {}, 0, 0, os::PM_REMOVE))
                if (message.message != os::WM_QUIT)
                    os::message_dispatch(message);
            const bool go_on = app.command_line_run(command_line_parse({ "-g", project, "-c" }, home.at("")));
            framework_unattended_set(false);
            EXPECT_FALSE(go_on);
            EXPECT_EQ(app.command_line_exit, COMMAND_LINE_EXIT_DONE);
            const std::string saved = bytes_of(project);
            EXPECT_FALSE(saved == bytes_of(made)) << "nothing was generated";
            EXPECT_NE(saved.find(card), std::string::npos) << "the chosen device was lost";
            app.close(0);
        }
        if (kept_config)
            setenv("ALSA_CONFIG_PATH", kept.c_str(), 1);
        else
            unsetenv("ALSA_CONFIG_PATH");
    }

    // What a seeded "-g -c" without a display gives, as the program runs it (no display, nobody to answer,
    // the last project not reopened): the playlist file handed to the player, the saved project, the
    // per-user data and the job's exit code and messages, against what the job has always given. The
    // test's home is written as "~" in each; a mismatch leaves the bytes found beside the test's home
    // as "<golden name>.found".
    TEST_F(UnseenAppTest, ASeededPlaylistJobGivesTheListProjectAndSettingsItAlwaysGave)
    {
        const std::string made = home.at("made.qvp");
        ASSERT_NO_FATAL_FAILURE(job_project_make(made));
        const std::string project = home.at("job.qvp");
        ASSERT_NO_FATAL_FAILURE(own_copy_make(made, project));
        framework_unattended_set(true);
        int32_t exit_code = -1;
        bool go_on = true;
        {
            MainApp app;
            app.project.ProjectApplication::options
                |= PROJECT_OPTION_NO_AUTO_OPEN | PROJECT_OPTION_NO_NEW_AT_START;
            ASSERT_TRUE(app.main_window_open());
            (void)random_state_set(0x5eed);
            os::Message message;
            while (os::message_peek(message, os::WindowHandle {}, 0, 0, os::PM_REMOVE))
                if (message.message != os::WM_QUIT)
                    os::message_dispatch(message);
            go_on = app.command_line_run(command_line_parse({ "-g", "-c", project }, home.at("")));
            exit_code = app.command_line_exit;
            if (app.has_handle())
                app.close(0);
        }
        framework_unattended_set(false);
        EXPECT_FALSE(go_on);
        EXPECT_EQ(exit_code, COMMAND_LINE_EXIT_DONE);
        EXPECT_EQ(notices_take(), std::vector<std::string>());
        // The project keeps the time it was made at: written as "~" too.
        const std::string made_bytes = bytes_of(made);
        const size_t date_at = made_bytes.find("ProjectCreationDate");
        const size_t date_end = made_bytes.find("ProjectAuthor", date_at);
        ASSERT_NE(date_end, std::string::npos);
        const std::string made_date = made_bytes.substr(date_at, date_end - date_at);
        const auto home_as_tilde = [&](std::string bytes) {
            if (const size_t at = bytes.find(made_date); at != std::string::npos)
                bytes.replace(at, made_date.size(), "ProjectCreationDate~");
            std::string narrow = home.path(), wide;
            for (const char c : narrow)
                wide += std::string { c, '\0' };
            for (const std::string& form : { narrow, wide })
                for (size_t at = bytes.find(form); at != std::string::npos; at = bytes.find(form, at))
                    bytes.replace(
                        at, form.size(), form.size() == narrow.size() ? "~" : std::string("~\0", 2));
            return bytes;
        };
        const auto data_file = [](const char16_t* name) {
            return bytes_of(
                utf8_from_wide(path_join_wide(app_data_product_directory_get_wide(), String(name))));
        };
        // The job's own playlist file is written as ".m3u" or ".m3u8": both, the one not written empty.
        AppOptions job_options;
        job_options.job_project = wide_from_utf8(project);
        const std::vector<std::string> lists = job_lists_of(job_options);
        ASSERT_EQ(lists.size(), 1u);
        const auto playlist_file = [&](bool utf8) {
            return lists[0].ends_with(utf8 ? ".m3u8" : ".m3u") ? bytes_of(lists[0]) : std::string();
        };
        const std::string playlists = playlist_file(false) + '\0' + playlist_file(true);
        const std::pair<std::string, const char*> outputs[]
            = { { playlists, "seeded_job_playlists" }, { bytes_of(project), "seeded_job_project.qvp" },
                  { data_file(u"tembrola.dat"), "seeded_job_tembrola.dat" } };
        for (const auto& [bytes, golden] : outputs) {
            SCOPED_TRACE(golden);
            const std::string found = home_as_tilde(bytes);
            EXPECT_GT(found.size(), 2u);
            const std::string expected
                = bytes_of(std::string(TEMBROLA_SOURCE_DIR) + "/tests/app/data/" + golden);
            if (found != expected) {
                const std::filesystem::path kept
                    = std::filesystem::path(home.path()).parent_path() / (std::string(golden) + ".found");
                std::ofstream(kept, std::ios::binary) << found;
                ADD_FAILURE() << "differs from the golden file (" << found.size() << " bytes against "
                              << expected.size() << "); found: " << kept;
            }
        }
    }

    // The volume features use the device chosen in "Device" only while "Volume affects device:" is on.
    TEST_F(MainAppTest, VolumeDeviceIsTheChosenOneOnlyWhileAsked)
    {
        MainApp app;
        ASSERT_TRUE(app.main_window_open());
        ASSERT_TRUE(app.project.project_new());
        auto* devices = static_cast<ComboboxControl*>(app.option_controls.control_get("Device"));
        while (devices->list_get().count_get() < 3)
            devices->entry_add(String("Test device"), 0, String(), 0);
        Control* used = app.option_controls.control_get("DeviceUsed");
        const struct {
            bool used;
            int32_t chosen;
            int32_t expected;
        } cases[] = { { false, 2, 0 }, { true, 2, 2 }, { true, -1, 0 }, { true, 0, 0 } };
        for (const auto& c : cases) {
            SCOPED_TRACE(c.chosen);
            used->value_set(Var(c.used));
            if (c.chosen < 0)
                static_cast<ComboboxList&>(devices->list_get()).current_forget();
            else
                static_cast<ComboboxList&>(devices->list_get()).current_put(c.chosen);
            EXPECT_EQ(app.volume_device_get(), c.expected);
        }
        app_close(app);
    }

} // namespace

namespace {

    // A per-user option changed in one copy is saved at once, and another copy that hears the window's own
    // message reads it again and shows it.
    TEST_F(MainAppTest, PerUserOptionReachesTheOtherCopy)
    {
        MainApp first, second;
        ASSERT_TRUE(first.main_window_open());
        ASSERT_TRUE(second.main_window_open());
        EXPECT_NE(first.own_message_get(), 0u);
        EXPECT_EQ(first.own_message_get(), os::message_register(PEER_MESSAGE_NAME));
        ASSERT_TRUE(second.project.user.show_bad);
        first.project.user.show_bad = false; // the menu's check option flips it, then sends the command
        first.command(1030, 0);
        EXPECT_TRUE(first.song_table.column_hidden_get(SONG_COLUMN_BAD));
        second.peer_message_received();
        EXPECT_FALSE(second.project.user.show_bad);
        EXPECT_TRUE(second.song_table.column_hidden_get(SONG_COLUMN_BAD));
        for (MainApp* app : { &first, &second }) {
            app->project.globals_save_skipped = true;
            app->project.project_close(PROJECT_CLOSE_NO_NOTICE);
            app->close(0);
        }
    }

} // namespace

} // namespace main_app_test
