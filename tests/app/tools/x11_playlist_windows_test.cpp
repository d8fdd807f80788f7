// The play commands' questions, Locate Song, the generate message, the Artist Stats window and the stored
// playlists' windows on the X server, driven by pointer and keys. Pictures of the windows are kept as PNGs
// beside TEMBROLA_SCREENSHOT when that names one.

#include "app/main_window/main_app.h"
#include "app/playlist/playing.h"
#include "app/tools/artist_stats_window.h"
#include "app/tools/play_album_window.h"
#include "framework/controls/message_window.h"
#include "framework/controls/text_view_window.h"
#include "framework/dialogs/bars/splitter_panels.h"
#include "framework/dialogs/windows/choice_windows.h"
#include "framework/dialogs/windows/named_texts_dialog.h"
#include "framework/persistence/user_notice.h"
#include "framework/platform/shell.h"
#include "framework/window/message_table.h"
#include "tests/app/x11_app_fixture.h"
#include "tests/controls/x11_window_png.h"

#include <algorithm>
#include <filesystem>
#include <fstream>
#include <functional>
#include <sstream>

namespace x11_playlist_windows_test {

namespace {

    // Shared by the hooks and the tests, since the hooks carry no data of their own. Some fields
    // serve several windows: first_artist also holds a decade, a year, a playlist name or
    // "artist/album". A test that posts two commands has to clear steps_done between them.
    struct Seen {
        std::vector<std::string> messages;
        std::vector<std::string> answers;
        std::vector<std::vector<std::string>> opened; // what the desktop's opener was given
        std::vector<std::vector<std::string>> launched;
        bool steps_done = false;
        std::u16string first_artist, first_text, clicked_artist, clicked_text;
    };
    Seen g_seen;

    // Takes the place of the player's start: the arguments are kept and true reports success, so
    // no program is run. Tests take a non-empty launched as the sign that a play command went
    // through to its end.
    bool recording_runner(const std::vector<std::string>& arguments, ProcessGroup*)
    {
        g_seen.launched.push_back(arguments);
        return true;
    }

    // The same for the desktop's opener. It is installed by the one test that needs it and not by
    // the fixture.
    bool recording_opener(const std::vector<std::string>& arguments, const std::string&)
    {
        g_seen.opened.push_back(arguments);
        return true;
    }

    void screenshot(os::WindowHandle handle, const char* name)
    {
        // The name goes between the variable's value and the extension: with /tmp/shot,
        // "statistics" gives /tmp/shot.statistics.png. Without the variable no picture is written.
        if (const char* shot = getenv("TEMBROLA_SCREENSHOT"))
            x11_dialog::window_png_write(handle, std::string(shot) + "." + name + ".png");
    }

    // A control is there to click once the server shows it painted.
    bool painted(Window& window, Control& control)
    {
        const os::WindowHandle handle = window.handle_get();
        return x11_dialog::await(
            handle,
            [&] {
                // Checked before the screen is read, because the area of a window not yet shown
                // would hold whatever lies there instead.
                if (!os::window_is_visible(handle))
                    return false;
                const x11_dialog::ScreenImage image
                    = x11_dialog::screen_read(x11_dialog::screen_rect_of(handle, control.bounds_get()));
                // An area filled with one flat colour is not yet a drawn control; more than two
                // colours mean that text or edges have appeared. An image without size counts as
                // not painted, so await tries again.
                return image.width() > 0 && image.colours_in(image.rect) > 2;
            },
            20000);
    }

    // A click on a list's entry.
    bool entry_click(Window& window, ListboxControl& list, int32_t index)
    {
        // The entry's rectangle is in the window's coordinates, so the window's handle converts
        // it. The result says that the click was sent; callers then await the selection
        // themselves.
        const Rect entry = list.entry_rect_get(index);
        return x11_dialog::click_at(os::window_client_to_screen(window.handle_get(),
            os::Point { (entry.left + entry.right) / 2, (entry.top + entry.bottom) / 2 }));
    }

    // Every message is written down and answered by a click on its first answer.
    void message_clicked(MessageWindow& message)
    {
        String text;
        message.message_pane().text_wide_get(text);
        // Recorded before the answer is tried, so a message whose button cannot be clicked still
        // appears in the list that a failing test prints.
        g_seen.messages.push_back(utf8_from_wide(text));
        ButtonControl* first = message.answer_get(0);
        // The null test guards the dereference in painted. Posting the answer after the failure
        // closes the message, so the command that raised it can go on.
        if (!first || !painted(message, *first)) {
            ADD_FAILURE() << "the message's answer was not shown";
            message.command_post(COMMAND_MESSAGE_ANSWER_FIRST, 0);
            return;
        }
        // The message was added above, so a size of 1 means the first one of the test; later
        // messages get no picture. rfind with position 0 can match at the start alone, which makes
        // it a test for the prefix.
        if (g_seen.messages.size() == 1)
            screenshot(message.handle_get(),
                g_seen.messages[0].rfind("No playlist", 0) == 0 ? "play-question" : "message");
        // Should the click not go out, the same answer is posted as a command, so the message does
        // not stay open.
        if (!x11_dialog::click_at(x11_dialog::control_centre_screen(message, *first)))
            message.command_post(COMMAND_MESSAGE_ANSWER_FIRST, 0);
    }

    class X11PlaylistWindowsTest : public X11AppTest {
    protected:
        void SetUp() override
        {
            X11AppTest::SetUp();
            g_seen = Seen {};
            // The player is swapped for the whole test, and the former one is kept so that
            // TearDown can put it back.
            previous_runner = player_runner_set(&recording_runner);
            message_window_shown_hook_set(message_clicked);
        }
        void TearDown() override
        {
            // Clears the hooks that single tests install as well as the fixture's own. A failed
            // ASSERT leaves a test body at once, before its own clean-up lines, and a hook left
            // behind would run its steps in the next test's windows.
            message_window_shown_hook_set(nullptr);
            ArtistStatsWindow::shown_hook_set(nullptr);
            PlayAlbumWindow::shown_hook_set(nullptr);
            text_view_shown_hook_set(nullptr);
            choice_window_start_hook_set(nullptr);
            WindowBase::modal_start_hook_set(nullptr, nullptr);
            player_runner_set(previous_runner);
            X11AppTest::TearDown();
        }
        // Three rated songs of two artists; the Song Table shows them.
        void songs_add(MainApp& app)
        {
            // music is set here, so paths built from it belong after this call. The songs are
            // entered in the library without files on disk. Their order gives the rows the tests
            // count on: 0 is Alpha's One, 1 is Beta's Two, 2 is Beta's Three.
            music = home.at("Music");
            for (const char* song : { "/Alpha/First (1999)/01 - One.mp3", "/Beta/Second/02 - Two.mp3",
                     "/Beta/Second/03 - Three.mp3" })
                app.project.library.songs.add(wide_from_utf8(music + song), 50);
            app.song_table_fill();
            app.command_states_refresh();
        }
        // The Song Table open with its focus on the row.
        static bool song_focus_set(MainApp& app, int32_t row)
        {
            app.drawer.folder_set(TAB_SONGS);
            // The focus is set and read back inside the condition, so it is tried again until it
            // holds. The && keeps the comma expression from running before the Song Table is the
            // current tab.
            return x11_dialog::await(
                app.handle_get(),
                [&] {
                    return app.drawer.current_get() == TAB_SONGS
                        && (app.song_table.focus_row_set(row), app.song_table.focus_row_get() == row);
                },
                20000);
        }
        std::string music;
        PlayerRunner previous_runner = nullptr;
    };

    TEST_F(X11PlaylistWindowsTest, PlayWithAnEmptyPlaylistOffersToGenerateOneAndPlaysIt)
    {
        MainApp app;
        ASSERT_TRUE(main_window_ready(app));
        const os::WindowHandle handle = app.handle_get();
        songs_add(app);
        app.drawer.folder_set(TAB_PLAYLIST);
        // The question appears because there is no playlist, so the test first makes sure that it
        // starts with none.
        ASSERT_EQ(app.playlist_box.length_get(), 0);
        // F5 as the menu sends it: posted to the main window.
        app.command_post(main_command::PLAY, 0);
        // The launch is the last link of the chain: the question is shown, message_clicked takes
        // its first answer, the playlist is generated and then handed to the player. Waiting for
        // it covers the steps before.
        ASSERT_TRUE(x11_dialog::await(
            handle, [&] { return !g_seen.launched.empty(); }, 20000));
        EXPECT_EQ(g_seen.messages,
            std::vector<std::string> {
                "No playlist has been generated.  Would you like to generate one now?" });
        EXPECT_GT(app.playlist_box.length_get(), 0);
        // The sizes are asserted and not just expected, because indexing past the end of a vector
        // is undefined and the test has to stop before that.
        ASSERT_EQ(g_seen.launched.size(), 1u);
        ASSERT_EQ(g_seen.launched[0].size(), 2u);
        EXPECT_EQ(g_seen.launched[0][0], "xdg-open");
        // Just the file name is compared, so the folder that holds the list is left open.
        EXPECT_EQ(std::filesystem::path(g_seen.launched[0][1]).filename(), "playlist.m3u");
        main_window_close(app);
    }

    TEST_F(X11PlaylistWindowsTest, CommandsWithoutAProjectShowProjectNotOpen)
    {
        user_notices_display_install();
        MainApp app;
        ASSERT_TRUE(main_window_ready(app));
        const os::WindowHandle handle = app.handle_get();
        app.project.globals_save_skipped = true;
        app.project.project_close(PROJECT_CLOSE_NO_NOTICE);
        const std::string text
            = "To use this feature, a project must be open.  Select \"Open project\" from the File menu.";
        const int32_t commands[] = { main_command::PLAY, 1011, 1071, 1149, 1087 };
        // The commands are posted without waiting in between. The await that follows counts the
        // messages, and each one is answered by message_clicked, so five commands must bring five
        // notices.
        for (int32_t id : commands)
            app.command_post(id, 0);
        ASSERT_TRUE(x11_dialog::await(
            handle, [&] { return g_seen.messages.size() == std::size(commands); }, 20000));
        // With parentheses this is the count-and-value constructor: one copy of the text for each
        // command, so a differing notice from a single command fails the comparison.
        EXPECT_EQ(g_seen.messages, std::vector<std::string>(std::size(commands), text));
        EXPECT_TRUE(g_seen.launched.empty());
        app.close(0);
    }

    // A playlist longer than its box shows a scroll bar beside it; a click in the bar's track below the
    // thumb shows the next page of songs, and the bar follows the keys.
    TEST_F(X11PlaylistWindowsTest, ALongPlaylistShowsAScrollBar)
    {
        MainApp app;
        ASSERT_TRUE(main_window_ready(app));
        const os::WindowHandle handle = app.handle_get();
        std::string lines;
        // A hundred lines are meant to be more than the box can show; the check on the bar's
        // visibility below confirms it for the size the window really has.
        for (int32_t i = 1; i <= 100; ++i)
            lines += music + "/Song " + std::to_string(i) + ".mp3\r\n";
        app.project.library.playlist_box = wide_from_utf8(lines);
        app.playlist_show();
        app.drawer.folder_set(TAB_PLAYLIST);
        ScrolledEditbox& box = app.playlist_box;
        ASSERT_TRUE(painted(app, box));
        ScrollbarControl& bar = box.vertical_bar_get();
        ASSERT_TRUE(bar.visible_get()) << "100 songs do not fit";
        ASSERT_TRUE(painted(app, bar));
        screenshot(handle, "long-playlist");
        EXPECT_EQ(box.text_box.first_line_get(), 0);
        // Both rectangles are copied before the click, because the click moves the thumb. The gap
        // must exceed 4 so that the point halfway between the two bottoms lies in the track:
        // bottoms at 60 and 300 give y = 180.
        const Rect thumb = bar.thumb_rect_get(), track = bar.track_get();
        ASSERT_GT(track.bottom - thumb.bottom, 4);
        const int32_t x = (bar.bounds_get().left + bar.bounds_get().right) / 2;
        ASSERT_TRUE(x11_dialog::click_at(
            os::window_client_to_screen(handle, os::Point { x, (thumb.bottom + track.bottom) / 2 })));
        // The check asks for some movement and not for an exact line, since a page is as long as
        // the box's height and font make it.
        ASSERT_TRUE(x11_dialog::await(
            handle, [&] { return box.text_box.first_line_get() > 0; }, 20000))
            << "the click shows the next page";
        EXPECT_EQ(bar.value_get(), box.text_box.first_line_get());
        // A direct call and not a posted command, so the bar is compared straight afterwards
        // without an await.
        box.caret_move(box.length_get(), true);
        EXPECT_EQ(bar.value_get(), box.text_box.first_line_get()) << "the caret at the end shows the end";
        // The first line shown at the end is about 100 less the lines that fit, so this holds
        // while the box shows fewer than about half of the list.
        EXPECT_GT(bar.value_get(), 50);
        main_window_close(app);
    }

    // Locate Song: a double click on a playlist line shows the Song Table with that song's row (the line
    // trimmed) as its focus row; the context menu's first option, 1041, does the same for the caret's line.
    TEST_F(X11PlaylistWindowsTest, DoubleClickAndCommand1041LocateThePlaylistLinesSong)
    {
        MainApp app;
        ASSERT_TRUE(main_window_ready(app));
        const os::WindowHandle handle = app.handle_get();
        songs_add(app);
        // The first line has two blanks on either side to exercise the trimming. It names the song
        // in row 2, so the caret's line number, 0, cannot pass for the right row.
        app.project.library.playlist_box = wide_from_utf8(
            "  " + music + "/Beta/Second/03 - Three.mp3  \r\n" + music + "/Beta/Second/02 - Two.mp3\r\n");
        app.playlist_show();
        app.drawer.folder_set(TAB_PLAYLIST);
        EditboxControl& box = app.playlist_box;
        ASSERT_TRUE(painted(app, box));
        // The playlist's context menu leads with the line's commands.
        Menu menu;
        // Either a true result or a filled menu is accepted. The count is then asserted, because
        // options 0 and 2 are read below.
        ASSERT_TRUE(box.context_menu_build(menu, 0, Point {}) || menu.count() > 0);
        ASSERT_GT(menu.count(), 2);
        EXPECT_EQ(std::string(menu.option_get(0)->text_get().data()), "Locate song in table\tDouble click");
        EXPECT_EQ(menu.option_get(0)->command_id, 1041);
        EXPECT_EQ(menu.option_get(2)->command_id, 1116);

        // The second line, double-clicked.
        const int32_t height = box.text_box.line_height_get();
        // Half a line's height is added to aim at the middle of the second line (index 1), so that
        // a small offset does not hit its neighbour. The point is converted twice: from text to
        // window, then from window to screen.
        const Point second = box.point_from_text(Point { 8, box.caret_y_get(1) + height / 2 });
        const os::Point at = os::window_client_to_screen(handle, os::Point { second.x, second.y });
        // Two clicks at the same point with no wait between them, so that they are close enough to
        // count as a double click. The && skips the second if the first was not sent.
        ASSERT_TRUE(x11_dialog::click_at(at) && x11_dialog::click_at(at));
        // Both parts are needed: the tab can change before the focus row has been set, and the row
        // by itself says nothing about which tab is shown.
        ASSERT_TRUE(x11_dialog::await(
            handle,
            [&] { return app.drawer.current_get() == TAB_SONGS && app.song_table.focus_row_get() == 1; },
            20000))
            << "tab " << app.drawer.current_get() << ", focus row " << app.song_table.focus_row_get();
        x11_dialog::await(
            handle, [] { return false; }, 300);
        screenshot(handle, "locate-song");

        // 1041 with the caret on the first line: its song is found although blanks surround the text.
        app.drawer.folder_set(TAB_PLAYLIST);
        ASSERT_TRUE(x11_dialog::await(
            handle, [&] { return app.drawer.current_get() == TAB_PLAYLIST; }, 20000));
        box.caret_move(0, true);
        // The id comes from the menu option itself, so this runs what choosing the option would
        // send.
        app.command_post(menu.option_get(0)->command_id, 0);
        ASSERT_TRUE(x11_dialog::await(
            handle,
            [&] { return app.drawer.current_get() == TAB_SONGS && app.song_table.focus_row_get() == 2; },
            20000))
            << "tab " << app.drawer.current_get() << ", focus row " << app.song_table.focus_row_get();
        EXPECT_TRUE(g_seen.messages.empty()) << testing::PrintToString(g_seen.messages);
        main_window_close(app);
    }

    // Play Selected's missing song: the message's answers are written down and "Explore" is clicked.
    void explore_clicked(MessageWindow& message)
    {
        String text;
        message.message_pane().text_wide_get(text);
        g_seen.messages.push_back(utf8_from_wide(text));
        for (int32_t i = 0; i < message.answer_count(); ++i) {
            const String label = message.answer_get(i)->text_get_narrow();
            std::string plain(label.data(), size_t(label.length()));
            // remove moves the kept characters forward and erase cuts off the rest, so a label
            // like "`Explore" would be recorded as "Explore" wherever the mark stands.
            plain.erase(std::remove(plain.begin(), plain.end(), '`'), plain.end()); // the caption mark
            g_seen.answers.push_back(plain);
        }
        // The button is chosen by its position, so there must be exactly two answers; any other
        // count gives null and ends in the failure below. The recorded labels let the test confirm
        // that the second one is "Explore".
        ButtonControl* explore = message.answer_count() == 2 ? message.answer_get(1) : nullptr;
        if (!explore || !painted(message, *explore)) {
            ADD_FAILURE() << "the message's answers were not shown";
            message.command_post(COMMAND_MESSAGE_ANSWER_FIRST, 0);
            return;
        }
        screenshot(message.handle_get(), "song-missing");
        if (!x11_dialog::click_at(x11_dialog::control_centre_screen(message, *explore)))
            message.command_post(COMMAND_MESSAGE_ANSWER_FIRST, 0);
    }

    TEST_F(X11PlaylistWindowsTest, PlaySelectedOffersToExploreTheFolderOfAMissingSong)
    {
        MainApp app;
        ASSERT_TRUE(main_window_ready(app));
        const os::WindowHandle handle = app.handle_get();
        songs_add(app);
        // The album's folder is there; its song file is not.
        const std::string folder = music + "/Alpha/First (1999)";
        std::filesystem::create_directories(folder);
        ASSERT_TRUE(song_focus_set(app, 0));
        const ShellRunner previous_opener = shell_runner_set(&recording_opener);
        // Replaces the fixture's message_clicked, which would take the first answer, "OK", and
        // leave the folder unopened.
        message_window_shown_hook_set(explore_clicked);
        app.command_post(1011, 0);
        // The outcome is held in a variable so that the opener can be put back before the first
        // ASSERT that might leave the test. TearDown does not restore the opener.
        const bool opened = x11_dialog::await(
            handle, [&] { return !g_seen.opened.empty(); }, 20000);
        shell_runner_set(previous_opener);
        ASSERT_TRUE(opened) << testing::PrintToString(g_seen.messages);
        EXPECT_EQ(g_seen.messages,
            std::vector<std::string> { "The song \"" + folder + "/01 - One.mp3\" does not exist." });
        EXPECT_EQ(g_seen.answers, (std::vector<std::string> { "OK", "Explore" }));
        // The folder goes to the desktop's opener as one argument of its own, never through a shell.
        EXPECT_EQ(g_seen.opened, (std::vector<std::vector<std::string>> { { "xdg-open", folder + "/" } }));
        EXPECT_TRUE(g_seen.launched.empty());
        main_window_close(app);
    }

    // The generate message, as the key hook and other windows post it: 0 generates, 2 (Ctrl+F9) appends,
    // 1 generates, plays and saves; any other value is left to the base window.
    TEST_F(X11PlaylistWindowsTest, GenerateMessageGeneratesAppendsOrPlaysAndSaves)
    {
        MainApp app;
        ASSERT_TRUE(main_window_ready(app));
        const os::WindowHandle handle = app.handle_get();
        songs_add(app);
        const std::string project = home.at("Music/generated.qvp");
        // songs_add makes no folders, and the project file that the last message saves needs this
        // one to exist.
        std::filesystem::create_directories(music);
        app.project.project_path = String(project.c_str());
        // Each song's line ends in a line break, so counting the breaks gives the number of songs
        // in the box. It reads the box afresh at each call, which lets it serve inside the awaited
        // conditions.
        auto lines = [&] {
            String shown;
            app.playlist_box.text_wide_get(shown);
            const std::u16string text = U(shown);
            return std::count(text.begin(), text.end(), u'\n');
        };
        ASSERT_TRUE(os::message_post(handle, GENERATE_MESSAGE, 0, 0));
        ASSERT_TRUE(x11_dialog::await(
            handle, [&] { return lines() > 0; }, 20000));
        // The length of a generated playlist is not fixed here, so the later checks are multiples
        // of this first one.
        const auto first = lines();
        // Ctrl+F9 typed into the window: the key hook's message appends a second playlist.
        ASSERT_TRUE(x11_dialog::type(handle, "Ctrl+F9"));
        ASSERT_TRUE(x11_dialog::await(
            handle, [&] { return lines() == 2 * first; }, 20000))
            << lines() << " lines";
        // total_generated adds up what was generated and does not follow the box. With a first
        // playlist of 3 songs it runs 3, 6, 9 while the box holds 3, 6 and, after the replacement,
        // 3 again.
        EXPECT_EQ(app.project.library.total_generated, uint32_t(2 * first));
        EXPECT_TRUE(g_seen.launched.empty());
        // Alt's value is not the message's; Shift's, posted after it, replaces the playlist, plays and saves.
        ASSERT_TRUE(os::message_post(handle, GENERATE_MESSAGE, INPUT_ALT, 0));
        ASSERT_TRUE(os::message_post(handle, GENERATE_MESSAGE, INPUT_SHIFT, 0));
        ASSERT_TRUE(x11_dialog::await(
            handle, [&] { return !g_seen.launched.empty() && std::filesystem::exists(project); }, 20000))
            << g_seen.launched.size() << " launched, messages " << testing::PrintToString(g_seen.messages);
        EXPECT_EQ(lines(), first);
        EXPECT_EQ(app.project.library.total_generated, uint32_t(3 * first));
        EXPECT_EQ(g_seen.launched.size(), 1u);
        EXPECT_GT(std::filesystem::file_size(project), 0u);
        EXPECT_TRUE(g_seen.messages.empty()) << testing::PrintToString(g_seen.messages);
        app.project.project_path = String();
        main_window_close(app);
    }

    void artist_stats_steps(ArtistStatsWindow& window)
    {
        // Read before the click, so that these two hold what the window opened with. The first
        // entry is then clicked to see both change.
        g_seen.first_artist = U(window.current_artist_get());
        g_seen.first_text = U(window.pane_text_get());
        ListboxControl& list = window.panel->list_get();
        if (!painted(window, list) || !painted(window, *window.copy_button)) {
            window.command_post(COMMAND_CANCEL, 0);
            return;
        }
        // Entry 0 is the other artist, Alpha. The list's current index is awaited because the
        // click is handled after click_at returns, and the text read next depends on it.
        if (!entry_click(window, list, 0)
            || !x11_dialog::await(
                window.handle_get(), [&] { return list.current_index_get() == 0; }, 20000)) {
            window.command_post(COMMAND_CANCEL, 0);
            return;
        }
        g_seen.clicked_artist = U(window.current_artist_get());
        g_seen.clicked_text = U(window.pane_text_get());
        x11_dialog::await(
            window.handle_get(), [] { return false; }, 300);
        screenshot(window.handle_get(), "artist-stats");
        // Set from the last step alone. On the earlier ways out it stays false, so a failed step
        // shows up in the test as an await that runs out.
        g_seen.steps_done = x11_dialog::type(window.handle_get(), "Esc");
    }

    TEST_F(X11PlaylistWindowsTest, ArtistStatsShowsTheCurrentSongsArtistAndKeepsItsStateFile)
    {
        MainApp app;
        ASSERT_TRUE(main_window_ready(app));
        const os::WindowHandle handle = app.handle_get();
        songs_add(app);
        // Row 1 is a song of Beta, the second artist in the list, so a window that simply opened
        // on its first entry would show Alpha and fail.
        ASSERT_TRUE(song_focus_set(app, 1));
        ArtistStatsWindow::shown_hook_set(artist_stats_steps);
        const std::string state = home.at(".local/share/Ostrevane/Tembrola/ArtistStats.xml");
        app.command_post(1149, 0);
        // The steps end when Escape has been typed, not when the window has closed, so the state
        // file is awaited as well.
        ASSERT_TRUE(x11_dialog::await(
            handle, [&] { return g_seen.steps_done && std::filesystem::exists(state); }, 20000));
        EXPECT_EQ(g_seen.first_artist, u"Beta");
        // A find result of 0 means that the text begins with this. Beta's two songs share the
        // folder Second, hence one album and two songs.
        EXPECT_EQ(g_seen.first_text.find(u"Artist: Beta\r\nAlbums: 1\r\nSongs: 2\r\n"), 0u);
        EXPECT_EQ(g_seen.clicked_artist, u"Alpha");
        EXPECT_EQ(g_seen.clicked_text.find(u"Artist: Alpha\r\n"), 0u);
        std::stringstream xml;
        xml << std::ifstream(state).rdbuf();
        EXPECT_NE(xml.str().find("WindowPosition"), std::string::npos) << xml.str();
        main_window_close(app);
    }

    // The Load Playlist chooser: "Play immediately" ticked by a click, then OK clicked.
    void load_chooser_steps(DialogWindow& dialog)
    {
        auto* window = dynamic_cast<ListChoiceWindow*>(&dialog);
        // The steps are chained with ||, so the first that fails leads to Cancel. The tick is
        // awaited before OK is clicked; otherwise OK could close the window with the box still
        // clear.
        if (!window || !painted(*window, window->checkbox_get()) || !painted(*window, window->ok_get())
            || !x11_dialog::click_at(x11_dialog::control_centre_screen(*window, window->checkbox_get()))
            || !x11_dialog::await(
                window->handle_get(), [&] { return window->checkbox_get().checked_get(); }, 20000)) {
            dialog.command_post(COMMAND_CANCEL, 0);
            return;
        }
        screenshot(window->handle_get(), "load-playlist");
        g_seen.steps_done
            = x11_dialog::click_at(x11_dialog::control_centre_screen(*window, window->ok_get()));
    }

    void store_steps(DialogWindow& dialog)
    {
        auto* window = dynamic_cast<InputWindow*>(&dialog);
        if (!window || !painted(*window, window->ok_get())) {
            dialog.command_post(COMMAND_CANCEL, 0);
            return;
        }
        screenshot(window->handle_get(), "store-playlist");
        // Ctrl+A selects what the field already holds, so the typed letters replace it and the
        // name is just "mix". Enter then confirms without a click on OK.
        g_seen.steps_done = x11_dialog::type(window->handle_get(), "Ctrl+A, m, i, x, Enter");
    }

    TEST_F(X11PlaylistWindowsTest, StoredPlaylistIsStoredUnderATypedNameAndLoadedBack)
    {
        MainApp app;
        ASSERT_TRUE(main_window_ready(app));
        const os::WindowHandle handle = app.handle_get();
        songs_add(app);
        const String text = wide_from_utf8(music + "/Alpha/First (1999)/01 - One.mp3\r\n");
        app.project.library.playlist_box = text;
        app.playlist_show();
        app.drawer.folder_set(TAB_PLAYLIST);
        // Store Playlist: the name typed into the field, Enter.
        choice_window_start_hook_set(store_steps);
        app.command_post(1071, 0);
        ASSERT_TRUE(x11_dialog::await(
            handle, [&] { return app.project.library.playlists.count() == 1; }, 20000));
        // find gives a pointer, null when the name is absent, so this has to stop the test before
        // the next line dereferences it.
        ASSERT_NE(app.project.library.playlists.find(W(u"mix")), nullptr);
        EXPECT_EQ(U(*app.project.library.playlists.find(W(u"mix"))), U(text));
        EXPECT_EQ(U(app.project.library.playlist_name), u"mix");
        // Load Playlist with "Play immediately": the box takes the text and it is played.
        app.playlist_box.text_set_wide(u"");
        // store_steps left this true; without the reset the await below would not show that the
        // chooser's own steps were completed.
        g_seen.steps_done = false;
        choice_window_start_hook_set(load_chooser_steps);
        app.command_post(1073, 0);
        ASSERT_TRUE(x11_dialog::await(
            handle, [&] { return g_seen.steps_done && !g_seen.launched.empty(); }, 20000));
        String shown;
        app.playlist_box.text_wide_get(shown);
        EXPECT_EQ(U(shown), U(text));
        EXPECT_TRUE(app.project.user.playlist_load_play_now);
        EXPECT_TRUE(g_seen.messages.empty());
        main_window_close(app);
    }

    // The Edit Stored Playlist window: the playlist last chosen is the one shown; Escape closes it.
    void edit_steps(WindowBase& base, void*)
    {
        // This hook is told of modal windows in general, so one of another type is left alone
        // instead of being cancelled.
        auto* window = dynamic_cast<NamedTextsDialog*>(&base);
        if (!window)
            return;
        g_seen.first_artist = U(window->selected_name_get());
        if (!painted(*window, window->panel_get()->list_get())) {
            window->command_post(COMMAND_CANCEL, 0);
            return;
        }
        screenshot(window->handle_get(), "edit-playlist");
        g_seen.steps_done = x11_dialog::type(window->handle_get(), "Esc");
    }

    TEST_F(X11PlaylistWindowsTest, EditStoredPlaylistKeepsItsLayoutFile)
    {
        MainApp app;
        ASSERT_TRUE(main_window_ready(app));
        const os::WindowHandle handle = app.handle_get();
        app.project.library.playlists.set_bucket_count(4);
        app.project.library.playlists.set(W(u"first"), W(u"a.mp3\r\n"));
        app.project.library.playlists.set(W(u"second"), W(u"b.mp3\r\n"));
        // The entry added last is made the chosen one, so a window that fell back on the first
        // entry would be noticed.
        app.project.library.playlist_name = W(u"second");
        const std::string layout = home.at(".local/share/Ostrevane/Tembrola/EditPlaylist.ini");
        WindowBase::modal_start_hook_set(edit_steps, nullptr);
        app.command_post(1152, 0);
        ASSERT_TRUE(x11_dialog::await(
            handle, [&] { return std::filesystem::exists(layout); }, 20000));
        std::stringstream ini;
        ini << std::ifstream(layout).rdbuf();
        EXPECT_NE(ini.str().find("WindowPosition="), std::string::npos) << ini.str();
        EXPECT_EQ(g_seen.first_artist, u"second");
        // Looking at the window and leaving with Escape must change nothing: the chosen name and
        // both playlists are as they were set up.
        EXPECT_EQ(U(app.project.library.playlist_name), u"second");
        EXPECT_EQ(app.project.library.playlists.count(), 2);
        EXPECT_TRUE(g_seen.steps_done);
        WindowBase::modal_start_hook_set(nullptr, nullptr);
        main_window_close(app);
    }

    // Add Selections To Stored Playlist: "party" typed in place after "Create" is added; "old" is clicked and
    // deleted; "Create" with a name that is taken adds nothing; "party" is clicked and OK.
    int32_t entry_named(ListboxControl& list, const char16_t* name)
    {
        // Positions shift as entries are created and deleted, so entries are looked up by their
        // exact name each time. -1 means absent, which the delete step waits for.
        for (int32_t i = 0; i < list.count_get(); ++i)
            if (U(list.entry_text_wide_get(i)) == name)
                return i;
        return -1;
    }

    void add_chooser_steps(DialogWindow& dialog)
    {
        auto* window = dynamic_cast<ListChoiceWindow*>(&dialog);
        ListboxControl* list = window ? &window->list_get() : nullptr;
        // The count is tested before the two buttons are fetched by index, and the null test
        // before that, so a chooser of another kind is cancelled without touching its parts.
        if (!list || list->feature_buttons_get().count() != 2 || !painted(*window, window->ok_get())
            || !painted(*window, list->feature_buttons_get().at(0)->button)) {
            dialog.command_post(COMMAND_CANCEL, 0);
            return;
        }
        const os::WindowHandle handle = window->handle_get();
        ButtonControl& create = list->feature_buttons_get().at(0)->button;
        ButtonControl& remove = list->feature_buttons_get().at(1)->button;
        // The labels are recorded for the test to compare with "Create" and "Delete", which
        // confirms that indexes 0 and 1 were taken the right way round.
        for (ButtonControl* button : { &create, &remove }) {
            const String label = button->text_get_narrow();
            g_seen.answers.emplace_back(label.data(), size_t(label.length()));
        }
        // Typing starts after the list reports that the new entry is being edited, as earlier keys
        // would go elsewhere. The end of editing is awaited so that the count checked next is the
        // settled one.
        auto create_named = [&](const char* keys) {
            return x11_dialog::click_at(x11_dialog::control_centre_screen(*window, create))
                && x11_dialog::await(
                    handle, [&] { return list->editing_is(); }, 20000)
                && x11_dialog::type(handle, keys)
                && x11_dialog::await(
                    handle, [&] { return !list->editing_is(); }, 20000);
        };
        auto click_entry = [&](const char16_t* name) {
            const int32_t index = entry_named(*list, name);
            return index >= 0 && entry_click(*window, *list, index)
                && x11_dialog::await(
                    handle, [&] { return list->current_index_get() == index; }, 20000);
        };
        // The list starts with "keep" and "old". Adding "party" makes 3, deleting "old" makes 2,
        // and the taken name "keep" leaves it at 2. The order matters, as the later counts rest on
        // the earlier steps. The lambdas hold references to locals, which is fine because they run
        // before this function returns.
        const std::function<bool()> steps[] = {
            [&] { return create_named("p, a, r, t, y, Enter") && list->count_get() == 3; },
            [&] { return click_entry(u"old"); },
            [&] {
                return x11_dialog::click_at(x11_dialog::control_centre_screen(*window, remove))
                    && x11_dialog::await(
                        handle, [&] { return entry_named(*list, u"old") < 0; }, 20000);
            },
            // A name that is taken: the new entry goes again.
            [&] { return create_named("k, e, e, p, Enter") && list->count_get() == 2; },
            [&] { return click_entry(u"party"); },
        };
        for (const auto& step : steps) {
            if (!step()) {
                // step is a reference into the array, so subtracting the array's start gives its
                // index; a copy would not. The text goes into messages, which the test prints when
                // its await fails.
                g_seen.messages.push_back("chooser step " + std::to_string(&step - steps) + " failed");
                dialog.command_post(COMMAND_CANCEL, 0);
                return;
            }
        }
        x11_dialog::await(
            handle, [] { return false; }, 300);
        screenshot(handle, "add-to-stored-playlist");
        g_seen.steps_done
            = x11_dialog::click_at(x11_dialog::control_centre_screen(*window, window->ok_get()));
    }

    TEST_F(X11PlaylistWindowsTest, AddSelectionsCreatesAndDeletesStoredPlaylistsInItsChooser)
    {
        MainApp app;
        ASSERT_TRUE(main_window_ready(app));
        const os::WindowHandle handle = app.handle_get();
        songs_add(app);
        SongLibrary& library = app.project.library;
        library.playlists.set_bucket_count(4);
        library.playlists.set(W(u"keep"), W(u"a.mp3\r\n"));
        library.playlists.set(W(u"old"), W(u"b.mp3\r\n"));
        library.playlist_name = W(u"keep");
        app.command_states_refresh();
        ASSERT_TRUE(song_focus_set(app, 1));
        choice_window_start_hook_set(add_chooser_steps);
        app.command_post(1126, 0);
        // steps_done says that OK was clicked; the playlist reaches the library after that, so
        // both are awaited.
        ASSERT_TRUE(x11_dialog::await(
            handle, [&] { return g_seen.steps_done && library.playlists.find(W(u"party")); }, 20000))
            << testing::PrintToString(g_seen.messages);
        EXPECT_EQ(g_seen.answers, (std::vector<std::string> { "Create", "Delete" }));
        EXPECT_EQ(library.playlists.count(), 2);
        EXPECT_EQ(library.playlists.find(W(u"old")), nullptr);
        ASSERT_NE(library.playlists.find(W(u"keep")), nullptr);
        // Typing "keep" for a new entry must not have replaced the stored playlist of that name,
        // so its text is compared in full.
        EXPECT_EQ(U(*library.playlists.find(W(u"keep"))), u"a.mp3\r\n");
        EXPECT_EQ(U(*library.playlists.find(W(u"party"))),
            U(wide_from_utf8(music + "/Beta/Second/02 - Two.mp3\r\n")));
        EXPECT_EQ(U(library.playlist_name), u"party");
        EXPECT_TRUE(g_seen.messages.empty()) << testing::PrintToString(g_seen.messages);
        main_window_close(app);
    }

    // The picture each chooser's steps keep.
    const char* g_chooser_shot = "generate-from-artist";

    // Generate From Artist, Decade or Year: the entry in focus is written down (for artists, the current
    // song's); Space checks it, the number of songs is typed, OK is clicked.
    void artist_chooser_steps(DialogWindow& dialog)
    {
        auto* window = dynamic_cast<CheckListWindow*>(&dialog);
        ListboxControl* list = window ? &window->list_get() : nullptr;
        EditboxControl* number = nullptr; // the one field that is not the prompt
        // The prompt is an EditboxControl too, as a StaticEditbox, so the second cast is what
        // leaves it out. number stays null if there is no other field, and the chooser is then
        // cancelled.
        if (window)
            for (Control* control : window->controls_get())
                if (auto* field = dynamic_cast<EditboxControl*>(control);
                    field && !dynamic_cast<StaticEditbox*>(control))
                    number = field;
        if (!window || !number || !painted(*window, window->ok_get()) || !painted(*window, *number)) {
            dialog.command_post(COMMAND_CANCEL, 0);
            return;
        }
        // Read before Space is typed, so that it shows which entry the chooser itself put in
        // focus.
        g_seen.first_artist = U(list->entry_text_wide_get(list->current_index_get()));
        const os::WindowHandle handle = window->handle_get();
        // The keys are typed into the window and reach the control in focus, so the list needs the
        // focus for Space to check its entry.
        list->focus_set(true, true);
        // The check mark is awaited before the field is clicked, and the field's focus before the
        // number is typed. Ctrl+A selects the number already there, so 2 replaces it instead of
        // being added to it.
        if (!x11_dialog::type(handle, "Space")
            || !x11_dialog::await(
                handle, [&] { return list->entry_selected_get(list->current_index_get()); }, 20000)
            || !x11_dialog::click_at(x11_dialog::control_centre_screen(*window, *number))
            || !x11_dialog::await(
                handle, [&] { return number->has_focus(); }, 20000)
            || !x11_dialog::type(handle, "Ctrl+A, 2")) {
            dialog.command_post(COMMAND_CANCEL, 0);
            return;
        }
        x11_dialog::await(
            handle, [] { return false; }, 300);
        screenshot(handle, g_chooser_shot);
        g_seen.steps_done
            = x11_dialog::click_at(x11_dialog::control_centre_screen(*window, window->ok_get()));
    }

    TEST_F(X11PlaylistWindowsTest, GenerateFromArtistTakesTheCheckedArtistAndPlays)
    {
        MainApp app;
        ASSERT_TRUE(main_window_ready(app));
        const os::WindowHandle handle = app.handle_get();
        songs_add(app);
        ASSERT_TRUE(song_focus_set(app, 2));
        choice_window_start_hook_set(artist_chooser_steps);
        app.command_post(1131, 0);
        ASSERT_TRUE(x11_dialog::await(
            handle, [&] { return g_seen.steps_done && !g_seen.launched.empty(); }, 20000));
        EXPECT_EQ(g_seen.first_artist, u"Beta");
        String shown;
        app.playlist_box.text_wide_get(shown);
        const std::u16string playlist = U(shown);
        // Two songs were asked for and Beta has exactly two, so two lines with none from Alpha
        // mean that both came from the checked artist.
        EXPECT_EQ(std::count(playlist.begin(), playlist.end(), u'\n'), 2) << utf8_from_wide(shown);
        EXPECT_EQ(playlist.find(u"/Alpha/"), std::u16string::npos);
        EXPECT_EQ(app.project.user.gen_artist_count, 2);
        EXPECT_EQ(U(app.project.user.gen_artist_name2), u"Beta");
        EXPECT_TRUE(g_seen.messages.empty());
        main_window_close(app);
    }

    // Generate From Decade and Generate From Year list the album's decade and year as they read; the
    // checked one gives the playlist its songs.
    TEST_F(X11PlaylistWindowsTest, GenerateFromDecadeAndYearListTheAlbumsYears)
    {
        MainApp app;
        ASSERT_TRUE(main_window_ready(app));
        const os::WindowHandle handle = app.handle_get();
        songs_add(app);
        // Row 0 lies in the folder "First (1999)", the one path with a year in it. No song files
        // exist, so the year must be read from the path: 1999 gives the entry "1999" and the
        // decade "1990s".
        ASSERT_TRUE(song_focus_set(app, 0));
        choice_window_start_hook_set(artist_chooser_steps);
        const struct {
            int32_t id;
            const char* shot;
            std::u16string entry;
        } cases[] = { { 1168, "generate-from-decade", u"1990s" }, { 1172, "generate-from-year", u"1999" } };
        for (const auto& c : cases) {
            SCOPED_TRACE(c.shot);
            // Both cases run in the same window and test, so the record is cleared for each;
            // otherwise the second await would be met by what the first left behind.
            g_seen.steps_done = false;
            g_seen.launched.clear();
            g_seen.first_artist.clear();
            g_chooser_shot = c.shot;
            app.command_post(c.id, 0);
            ASSERT_TRUE(x11_dialog::await(
                handle, [&] { return g_seen.steps_done && !g_seen.launched.empty(); }, 20000));
            EXPECT_EQ(g_seen.first_artist, c.entry);
            String shown;
            app.playlist_box.text_wide_get(shown);
            const std::u16string playlist = U(shown);
            EXPECT_NE(playlist.find(u"/Alpha/First (1999)/01 - One.mp3"), std::u16string::npos)
                << utf8_from_wide(shown);
            EXPECT_EQ(playlist.find(u"/Beta/"), std::u16string::npos) << utf8_from_wide(shown);
        }
        // This global is not part of Seen, so SetUp does not reset it. It is put back here for
        // later tests that use the same chooser steps.
        g_chooser_shot = "generate-from-artist";
        EXPECT_TRUE(g_seen.messages.empty()) << testing::PrintToString(g_seen.messages);
        main_window_close(app);
    }

    // Play Album: the current song's artist and album are chosen; a click on the other artist shows its
    // album, and Play is clicked.
    void play_album_steps(PlayAlbumWindow& window)
    {
        // Artist and album are joined into one text and read before the click, so a single
        // comparison checks the window's opening choice.
        g_seen.first_artist = U(window.artist_get()) + u"/" + U(window.album_get());
        ListboxControl& artists = *window.artists;
        if (!painted(window, artists) || !painted(window, *window.play_button)) {
            window.command_post(COMMAND_CANCEL, 0);
            return;
        }
        // The album and not the list's index is awaited, because the point is that choosing Alpha
        // brings up Alpha's own album.
        if (!entry_click(window, artists, 0)
            || !x11_dialog::await(
                window.handle_get(), [&] { return U(window.album_get()) == u"First (1999)"; }, 20000)) {
            window.command_post(COMMAND_CANCEL, 0);
            return;
        }
        g_seen.clicked_artist = U(window.artist_get()) + u"/" + U(window.album_get());
        x11_dialog::await(
            window.handle_get(), [] { return false; }, 300);
        screenshot(window.handle_get(), "play-album");
        g_seen.steps_done
            = x11_dialog::click_at(x11_dialog::control_centre_screen(window, *window.play_button));
    }

    TEST_F(X11PlaylistWindowsTest, PlayAlbumChoosesTheCurrentAlbumAndPlaysTheChosenOne)
    {
        MainApp app;
        ASSERT_TRUE(main_window_ready(app));
        const os::WindowHandle handle = app.handle_get();
        songs_add(app);
        // Row 2 belongs to Beta, so the window opens on Beta/Second and the album played later,
        // Alpha's, can come from the click alone.
        ASSERT_TRUE(song_focus_set(app, 2));
        PlayAlbumWindow::shown_hook_set(play_album_steps);
        app.command_post(1117, 0);
        ASSERT_TRUE(x11_dialog::await(
            handle, [&] { return g_seen.steps_done && !g_seen.launched.empty(); }, 20000));
        PlayAlbumWindow::shown_hook_set(nullptr);
        EXPECT_EQ(g_seen.first_artist, u"Beta/Second");
        EXPECT_EQ(g_seen.clicked_artist, u"Alpha/First (1999)");
        // One song: the file itself goes to the player; its pick is counted.
        ASSERT_EQ(g_seen.launched[0].size(), 2u);
        EXPECT_EQ(g_seen.launched[0][1], music + "/Alpha/First (1999)/01 - One.mp3");
        // Row 0 is the song that was played, so its count has gone from nothing to one.
        EXPECT_EQ(app.project.library.songs.row(0).picks, 1);
        EXPECT_FALSE(app.project.user.play_album_window_pos.is_empty()) << "the position text is kept";
        main_window_close(app);
    }

    void statistics_seen(TextViewWindow& window)
    {
        String text;
        window.pane().text_wide_get(text);
        // The text is copied before Escape is typed, while the pane is still there to read.
        g_seen.first_text = U(text);
        screenshot(window.handle_get(), "statistics");
        g_seen.steps_done = painted(window, window.pane()) && x11_dialog::type(window.handle_get(), "Esc");
    }

    TEST_F(X11PlaylistWindowsTest, SongTableStatisticsShowsTheDistributionAndFileTypes)
    {
        MainApp app;
        ASSERT_TRUE(main_window_ready(app));
        const os::WindowHandle handle = app.handle_get();
        songs_add(app);
        text_view_shown_hook_set(statistics_seen);
        app.command_post(1083, 0);
        ASSERT_TRUE(x11_dialog::await(
            handle, [&] { return g_seen.steps_done; }, 20000));
        text_view_shown_hook_set(nullptr);
        EXPECT_NE(g_seen.first_text.find(u"\r\nDistribution Summary:\r\n\r\n"), std::u16string::npos);
        // The three songs were added with 50, which falls in the 50-100 band, so that band holds 3
        // of 3, or 100.0%. The file types work out the same way, as the three paths end in mp3.
        EXPECT_NE(g_seen.first_text.find(u"50-100\t3 (100.0%)\r\n"), std::u16string::npos);
        EXPECT_NE(g_seen.first_text.find(u"\r\nFile types:\r\n\r\nmp3\t3 (100.0%)"), std::u16string::npos);
        main_window_close(app);
    }

    void repetition_seen(TextViewWindow& window)
    {
        String text;
        window.pane().text_wide_get(text);
        g_seen.first_text = U(text);
        // Escape is typed once the pane is painted. If it does not appear, steps_done stays false
        // and the test's await runs out.
        g_seen.steps_done = painted(window, window.pane()) && x11_dialog::type(window.handle_get(), "Esc");
    }

    TEST_F(X11PlaylistWindowsTest, RepetitionTabButtonsViewAndResetTheMemory)
    {
        MainApp app;
        ASSERT_TRUE(main_window_ready(app));
        const os::WindowHandle handle = app.handle_get();
        songs_add(app);
        // Comes before the recording below, which is given the project's options.
        app.options_collect();
        app.project.library.repetition.file_record(W(u"/music/a/b/song.mp3"), app.project.options, 1000);
        app.drawer.folder_set(TAB_REPETITION);
        // Asserted before the two buttons are taken by index: 0 is Reset and 1 is View.
        ASSERT_EQ(app.repetition_buttons.size(), 2u);
        ButtonControl& reset = *app.repetition_buttons[0];
        ButtonControl& view = *app.repetition_buttons[1];
        ASSERT_TRUE(painted(app, view) && painted(app, reset));
        screenshot(handle, "repetition-tab");
        // Installed just before View is clicked, so the recorded text is that of the view this
        // click opens.
        text_view_shown_hook_set(repetition_seen);
        ASSERT_TRUE(x11_dialog::click_at(x11_dialog::control_centre_screen(app, view)));
        ASSERT_TRUE(x11_dialog::await(
            handle, [&] { return g_seen.steps_done; }, 20000));
        // One file was recorded, so the first section has one line while the other two show their
        // headings alone. Comparing the whole text also catches stray entries.
        EXPECT_EQ(
            g_seen.first_text, u"Files:\r\n/music/a/b/song.mp3\r\n\r\nAlbum/Artist:\r\n\r\nSong name:\r\n");
        // Reset asks first; the first answer (yes) empties the memory.
        ASSERT_TRUE(x11_dialog::click_at(x11_dialog::control_centre_screen(app, reset)));
        // The fixture's message_clicked answers the question while this waits, so an empty memory
        // means that the question was shown, answered and acted on.
        ASSERT_TRUE(x11_dialog::await(
            handle, [&] { return app.project.library.repetition.is_empty(); }, 20000));
        EXPECT_EQ(g_seen.messages,
            std::vector<std::string> { "Do you wish to reset the memory of the songs that have been "
                                       "chosen recently?  This memory is used to prevent repetition." });
        main_window_close(app);
    }

} // namespace

} // namespace x11_playlist_windows_test
