// The main window tried as a new user tries it: which tab is open is seen in the tab strip, keys switch
// the tabs, a rating typed into the Song Table is kept by Enter, a large library shows and sorts by a click
// on a header, Delete File asks and removes the song's row and file, and the search keys are bound once.
// Pictures go to TEMBROLA_SCREENSHOTS when it names a folder.

#include "app/main_window/main_app.h"
#include "framework/controls/check_box.h"
#include "framework/controls/editbox/editbox.h"
#include "framework/controls/editbox/static_editbox.h"
#include "framework/controls/groupbox.h"
#include "framework/controls/message_window.h"
#include "framework/controls/push_button.h"
#include "framework/dialogs/bars/toolbar.h"
#include "framework/dialogs/builder/dialogs_install.h"
#include "framework/dialogs/windows/project_window.h"
#include "framework/drawing/color.h"
#include "framework/os/drawing/gdi.h"
#include "framework/os/window/screen.h"
#include "framework/os/window/system_metrics.h"
#include "framework/platform/file_dialog.h"
#include "framework/window/keyboard.h"
#include "framework/window/menu.h"
#include "framework/window/menu_window.h"
#include "tests/app/x11_app_dpi_fixture.h"
#include "tests/controls/x11_window_png.h"
#include "tests/os/x11_private_server.h"

#include <cmath>
#include <cstdlib>
#include <cstring>
#include <filesystem>
#include <fstream>
#include <sstream>
#include <string>
#include <vector>

namespace x11_main_window_use_test {

namespace {

    using x11_dialog::ScreenImage;

    using x11_app_dpi::person_chord;
    using x11_app_dpi::picture_keep;
    using x11_app_dpi::settle;

    class X11MainWindowUseTest : public X11AppTest { };

    using X11MainWindowAtDpiTest = x11_app_dpi::X11AppAtDpiTest;

    std::string file_bytes(const std::string& path)
    {
        std::ifstream in(path, std::ios::binary);
        std::ostringstream text;
        text << in.rdbuf();
        return text.str();
    }

    // The tab strip of the main window (the row of tabs above the open page), as the screen shows it.
    ScreenImage tab_strip_read(MainApp& app)
    {
        const Rect first = app.drawer.folder_get(0)->tab.rect;
        const Rect last = app.drawer.folder_get(app.drawer.folder_count() - 1)->tab.rect;
        return x11_dialog::screen_read(x11_dialog::screen_rect_of(
            app.handle_get(), Rect(first.left, first.top, last.right, last.bottom)));
    }

    // The average colour of a part of the screen image.
    Color average_of(const ScreenImage& image, const os::Rect& part)
    {
        int64_t red = 0, green = 0, blue = 0, count = 0;
        for (int32_t y = part.top; y < part.bottom; ++y)
            for (int32_t x = part.left; x < part.right; ++x) {
                const uint32_t p = image.at(x, y);
                red += (p >> 16) & 0xFF;
                green += (p >> 8) & 0xFF;
                blue += p & 0xFF;
                ++count;
            }
        if (count == 0)
            return Color(0u);
        return Color(int32_t(red / count), int32_t(green / count), int32_t(blue / count));
    }

    // The sum of the channels' differences.
    int32_t colour_distance(Color a, Color b)
    {
        return std::abs(a.red() - b.red()) + std::abs(a.green() - b.green()) + std::abs(a.blue() - b.blue());
    }

    // Each of the seven tabs opened in turn: the strip looks different for each, and the open tab's
    // button stands apart from the others by its colour.
    TEST_F(X11MainWindowUseTest, TheOpenTabIsMarkedInTheStrip)
    {
        MainApp app;
        ASSERT_TRUE(main_window_ready(app));
        const os::WindowHandle handle = app.handle_get();
        std::vector<std::vector<uint32_t>> strips;
        for (int32_t tab = 0; tab < app.drawer.folder_count(); ++tab) {
            SCOPED_TRACE("tab " + std::to_string(tab));
            ASSERT_TRUE(app.drawer.folder_set(tab, 2));
            app.update_now();
            settle(handle, 250);
            const ScreenImage strip = tab_strip_read(app);
            ASSERT_GT(strip.width(), 0);
            strips.push_back(strip.pixels);
            picture_keep(handle, "main-tab-" + std::to_string(tab));
            // The open tab's face against the face of another: the mark reads as a mark.
            auto face = [&](int32_t index) {
                const os::Rect r = x11_dialog::screen_rect_of(handle, app.drawer.folder_get(index)->tab.rect);
                return average_of(strip, { r.left + 2, r.top + 2, r.right - 2, r.bottom - 1 });
            };
            const Color open = face(tab);
            const Color other = face(tab == 0 ? 1 : 0);
            EXPECT_GE(colour_distance(open, other), 40)
                << std::hex << open.value() << " against " << other.value();
        }
        for (size_t i = 0; i < strips.size(); ++i)
            for (size_t j = i + 1; j < strips.size(); ++j)
                EXPECT_NE(strips[i], strips[j]) << "tabs " << i << " and " << j << " look alike";
        main_window_close(app);
    }

    // Ctrl+Tab and Ctrl+Shift+Tab turn the tabs from within a page, round from the last to the first;
    // Ctrl+PageDown and Ctrl+PageUp do so where the focused control does not take them (the Song Table
    // keeps them for its pages).
    TEST_F(X11MainWindowUseTest, KeysTurnTheTabs)
    {
        MainApp app;
        ASSERT_TRUE(main_window_ready(app));
        const os::WindowHandle handle = app.handle_get();
        for (int32_t i = 0; i < 300; ++i)
            app.project.library.songs.add(
                W(u"/m/A/B/" + std::u16string(1, char16_t(u'a' + i % 26)) + u".mp3"), 50);
        app.song_table_fill();
        ASSERT_TRUE(app.drawer.folder_set(TAB_PLAYLIST, 2));
        app.playlist_box.focus_request(true);
        ASSERT_TRUE(x11_dialog::await(handle, [&] { return app.playlist_box.has_focus(); }));
        struct Step {
            const char* keys;
            int32_t tab;
        };
        const Step steps[] = {
            { "Ctrl+Tab", TAB_SONGS },
            { "Ctrl+Shift+Tab", TAB_PLAYLIST },
            { "Ctrl+Shift+Tab", TAB_COMMERCIALS },
            { "Ctrl+Tab", TAB_PLAYLIST },
            { "Ctrl+Tab", TAB_SONGS },
        };
        for (const Step& step : steps) {
            SCOPED_TRACE(step.keys);
            ASSERT_TRUE(x11_dialog::type(handle, step.keys));
            EXPECT_TRUE(x11_dialog::await(handle, [&] { return app.drawer.current_get() == step.tab; }))
                << app.drawer.current_get();
        }
        // In the Song Table (clicked into) Ctrl+PageDown is the table's own key.
        settle(handle, 300);
        ASSERT_TRUE(x11_dialog::click_at(x11_dialog::control_centre_screen(app, app.song_table)));
        ASSERT_TRUE(x11_dialog::await(handle, [&] { return app.song_table.has_focus(); }));
        ASSERT_TRUE(x11_dialog::type(handle, "Ctrl+PgDn"));
        settle(handle, 300);
        EXPECT_EQ(app.drawer.current_get(), TAB_SONGS);
        // On the Details page, with a check box focused, the page keys are free again.
        ASSERT_TRUE(x11_dialog::type(handle, "Ctrl+Tab"));
        ASSERT_TRUE(x11_dialog::await(handle, [&] { return app.drawer.current_get() == TAB_DETAILS; }));
        Control* play_bad = app.option_controls.control_get("PlayBad");
        play_bad->focus_request(true);
        ASSERT_TRUE(x11_dialog::await(handle, [&] { return play_bad->has_focus(); }));
        ASSERT_TRUE(x11_dialog::type(handle, "Ctrl+PgDn"));
        EXPECT_TRUE(x11_dialog::await(handle, [&] { return app.drawer.current_get() == TAB_REPETITION; }));
        ASSERT_TRUE(x11_dialog::type(handle, "Ctrl+PgUp"));
        EXPECT_TRUE(x11_dialog::await(handle, [&] { return app.drawer.current_get() == TAB_DETAILS; }));
        main_window_close(app);
    }

    // A rating clicked into and typed in the Song Table is kept by Enter, which leaves the focus on the
    // row; Escape in a second edit gives the typed digit up.
    TEST_F(X11MainWindowUseTest, EnterKeepsARatingTypedIntoTheSongTable)
    {
        MainApp app;
        ASSERT_TRUE(main_window_ready(app));
        const os::WindowHandle handle = app.handle_get();
        for (const char16_t* path : { u"/m/A/B/1 One.mp3", u"/m/A/B/2 Two.mp3", u"/m/A/B/3 Three.mp3" })
            app.project.library.songs.add(W(path), 10);
        app.song_table_fill();
        app.command_states_refresh();
        ASSERT_TRUE(app.drawer.folder_set(TAB_SONGS, 2));
        settle(handle, 300);
        TableControl& table = app.song_table;
        const Rect cell = table.cell_rect_get(1, SONG_COLUMN_RATING1);
        ASSERT_GT(cell.width(), 4);
        ASSERT_TRUE(x11_dialog::click_at(os::window_client_to_screen(
            handle, os::Point { (cell.left + cell.right) / 2, (cell.top + cell.bottom) / 2 })));
        ASSERT_TRUE(x11_dialog::await(handle, [&] { return table.cell_editing_is(1, SONG_COLUMN_RATING1); }));
        ASSERT_TRUE(x11_dialog::type(handle, "End, Bkspc, Bkspc, 7, 5"));
        settle(handle, 200);
        ASSERT_TRUE(x11_dialog::type(handle, "Enter"));
        EXPECT_TRUE(x11_dialog::await(handle, [&] {
            return table.cell_number_get(1, SONG_COLUMN_RATING1) == 75;
        })) << table.cell_number_get(1, SONG_COLUMN_RATING1);
        EXPECT_FALSE(table.cell_editing_is(1, SONG_COLUMN_RATING1));
        EXPECT_EQ(table.focus_row_get(), 1);
        picture_keep(handle, "song-table-enter");

        ASSERT_TRUE(x11_dialog::click_at(os::window_client_to_screen(
            handle, os::Point { (cell.left + cell.right) / 2, (cell.top + cell.bottom) / 2 })));
        ASSERT_TRUE(x11_dialog::await(handle, [&] { return table.cell_editing_is(1, SONG_COLUMN_RATING1); }));
        ASSERT_TRUE(x11_dialog::type(handle, "End, 3, Esc"));
        EXPECT_TRUE(
            x11_dialog::await(handle, [&] { return !table.cell_editing_is(1, SONG_COLUMN_RATING1); }));
        EXPECT_EQ(table.cell_number_get(1, SONG_COLUMN_RATING1), 75);
        main_window_close(app);
    }

    // The "Delete File" question as a person answers it: the list names the song's file, and a pointer
    // click on "Delete" answers it; whether it was answered so.
    std::string g_delete_listed;
    bool g_delete_answered = false;

    void delete_question_answer(WindowBase& window, void*)
    {
        auto* dialog = dynamic_cast<DialogWindow*>(&window);
        const os::WindowHandle handle = window.handle_get();
        if (!dialog
            || !x11_dialog::await(
                handle, [&] { return x11_dialog::server_focus_in(handle); }, 8000))
            return;
        settle(handle, 300);
        ButtonControl* remove = nullptr;
        for (int32_t i = 0; i < dialog->builder_get().control_count(); ++i) {
            Control* control = dialog->builder_get().control_at(i);
            if (auto* list = dynamic_cast<EditboxControl*>(control)) {
                String text;
                list->text_wide_get(text);
                g_delete_listed = utf8_from_wide(text);
            }
            if (auto* button = dynamic_cast<ButtonControl*>(control))
                if (button->command_get(BUTTON_CLICK) == COMMAND_DIALOG_OK)
                    remove = button;
        }
        picture_keep(handle, "delete-file-asked");
        if (remove)
            (void)x11_dialog::click_at(x11_dialog::control_centre_screen(*dialog, *remove));
        g_delete_answered = x11_dialog::await(
            handle,
            [&] {
                return !WindowBase::is_valid(&window) || !window.has_handle() || window.is_closing()
                    || window.modal_result_get() != 0;
            },
            5000);
        if (!g_delete_answered && WindowBase::is_valid(&window))
            (void)window.close(CLOSE_FORCED);
    }

    // Delete File from the keyboard: the song whose row has the focus (moved there by Down) is named in
    // the question, and after "Delete" its row leaves the Song Table and its file the disk; the other
    // songs and their files stay.
    TEST_F(X11MainWindowUseTest, DeleteFileByAltDeleteAsksAndRemovesTheFocusedSongsRowAndFile)
    {
        char folder_pattern[] = "/tmp/tembrola-delete-XXXXXX";
        ASSERT_NE(mkdtemp(folder_pattern), nullptr);
        const std::string folder = folder_pattern;
        std::vector<std::string> files;
        for (const char* name : { "1 One.mp3", "2 Two.mp3", "3 Three.mp3" }) {
            files.push_back(folder + "/" + name);
            std::ofstream(files.back()) << "not really music";
        }
        MainApp app;
        ASSERT_TRUE(main_window_ready(app));
        const os::WindowHandle handle = app.handle_get();
        ASSERT_TRUE(songs_shown_first_focused(app, { files[0], files[1], files[2] }));
        settle(handle, 300);
        ASSERT_TRUE(x11_dialog::type(handle, "Down"));
        ASSERT_TRUE(x11_dialog::await(handle, [&] { return app.song_table.focus_row_get() == 1; }));
        g_delete_listed.clear();
        g_delete_answered = false;
        WindowBase::modal_start_hook_set(delete_question_answer, nullptr);
        const bool typed = x11_dialog::type(handle, "Alt+Delete");
        EXPECT_TRUE(x11_dialog::await(
            handle, [&] { return g_delete_answered; }, 10000));
        WindowBase::modal_start_hook_set(nullptr, nullptr);
        ASSERT_TRUE(typed);
        ASSERT_TRUE(g_delete_answered) << "the Delete File question was not answered";
        EXPECT_NE(g_delete_listed.find(files[1]), std::string::npos) << g_delete_listed;
        ASSERT_TRUE(x11_dialog::await(handle, [&] { return app.project.library.songs.count() == 2; }));
        EXPECT_EQ(app.project.library.songs.row(0).file, wide_from_utf8(files[0]));
        EXPECT_EQ(app.project.library.songs.row(1).file, wide_from_utf8(files[2]));
        EXPECT_EQ(app.song_table.row_count_get(), 2);
        EXPECT_FALSE(std::filesystem::exists(files[1]));
        EXPECT_TRUE(std::filesystem::exists(files[0]));
        EXPECT_TRUE(std::filesystem::exists(files[2]));
        settle(handle, 300);
        picture_keep(handle, "delete-file-done");
        main_window_close(app);
        std::filesystem::remove_all(folder);
    }

    // The messages shown, as UTF-8, each answered with the answer its turn names (the first when none).
    std::vector<std::string> g_said;
    std::vector<int32_t> g_answers;
    std::string g_pictures = "message"; // the names of the pictures of the messages
    void messages_answer(MessageWindow& window)
    {
        const String text = window.message_pane().text_get();
        g_said.push_back(window.message_pane().wide_is() ? utf8_from_wide(text) : std::string(text.data()));
        picture_keep(window.handle_get(), g_pictures + "-" + std::to_string(g_said.size()));
        const size_t turn = g_said.size() - 1;
        window.command_post(
            COMMAND_MESSAGE_ANSWER_FIRST + (turn < g_answers.size() ? g_answers[turn] : 0), 0);
    }
    // From now on the messages are answered (by the answers given in turn, then by their first) and
    // their pictures named so.
    void messages_answer_start(const std::string& pictures, std::vector<int32_t> answers = {})
    {
        g_said.clear();
        g_answers = std::move(answers);
        g_pictures = pictures;
        message_window_shown_hook_set(messages_answer);
    }
    // Songs of one rating added to the Song Table, which is shown.
    void songs_shown(MainApp& app, std::initializer_list<const char16_t*> paths, int32_t rating)
    {
        for (const char16_t* path : paths)
            app.project.library.songs.add(W(path), rating);
        app.song_table_fill();
        app.command_states_refresh();
        ASSERT_TRUE(app.drawer.folder_set(TAB_SONGS, 2));
        settle(app.handle_get(), 600);
    }

    // A digit that would take the "at a rating of" field past 100 is refused, and a rating typed beyond
    // 0 to 100 into the Song Table is refused when the edit ends, the cell keeping its rating; each time
    // the range is said.
    TEST_F(X11MainWindowUseTest, ARatingBeyondItsRangeIsRefusedAndTheRangeIsSaid)
    {
        MainApp app;
        ASSERT_TRUE(main_window_ready(app));
        const os::WindowHandle handle = app.handle_get();
        messages_answer_start("rating-range");

        ASSERT_TRUE(app.drawer.folder_set(TAB_DETAILS, 2));
        auto* field = dynamic_cast<EditboxControl*>(app.option_controls.control_get("UnratedRating"));
        ASSERT_NE(field, nullptr);
        ASSERT_TRUE(x11_dialog::await(
            handle, [&] { return field->visible_get() && field->bounds_get().width() > 0; }));
        // The folder's slide ends before the click aims at the field.
        settle(handle, 600);
        ASSERT_TRUE(x11_dialog::click_at(x11_dialog::control_centre_screen(app, *field)));
        ASSERT_TRUE(x11_dialog::await(handle, [&] { return field->has_focus(); }));
        ASSERT_TRUE(x11_dialog::type(handle, "End, Bkspc, Bkspc, Bkspc, 3, 0"));
        ASSERT_TRUE(x11_dialog::await(handle, [&] { return field->text_get() == String("30"); }))
            << field->text_get().data();
        ASSERT_TRUE(x11_dialog::type(handle, "4"));
        EXPECT_TRUE(x11_dialog::await(handle, [&] { return g_said.size() == 1; }));
        settle(handle, 200);
        EXPECT_EQ(std::string(field->text_get().data()), "30");
        picture_keep(handle, "rating-field-refused");

        ASSERT_NO_FATAL_FAILURE(songs_shown(app, { u"/m/A/B/1 One.mp3", u"/m/A/B/2 Two.mp3" }, 10));
        TableControl& table = app.song_table;
        const Rect cell = table.cell_rect_get(1, SONG_COLUMN_RATING1);
        ASSERT_TRUE(x11_dialog::click_at(os::window_client_to_screen(
            handle, os::Point { (cell.left + cell.right) / 2, (cell.top + cell.bottom) / 2 })));
        ASSERT_TRUE(x11_dialog::await(handle, [&] { return table.cell_editing_is(1, SONG_COLUMN_RATING1); }));
        ASSERT_TRUE(x11_dialog::type(handle, "End, Bkspc, Bkspc, 1, 5, 0, Enter"));
        EXPECT_TRUE(x11_dialog::await(handle, [&] { return g_said.size() == 2; }));
        // The refused 150 is not stored: the cell keeps 10, and the editor holds the typed text again.
        EXPECT_EQ(table.cell_number_get(1, SONG_COLUMN_RATING1), 10);
        EXPECT_TRUE(x11_dialog::await(handle, [&] { return table.cell_editing_is(1, SONG_COLUMN_RATING1); }));
        picture_keep(handle, "rating-refused");
        ASSERT_TRUE(x11_dialog::type(handle, "Esc"));
        EXPECT_TRUE(
            x11_dialog::await(handle, [&] { return !table.cell_editing_is(1, SONG_COLUMN_RATING1); }));
        app.song_table_collect();
        EXPECT_EQ(app.project.library.songs.row(1).rating1, 10);
        message_window_shown_hook_set(nullptr);
        const std::vector<std::string> said
            = { "The value must be between 0 and 100.", "The value must be between 0 and 100." };
        EXPECT_EQ(g_said, said);
        main_window_close(app);
    }

    // F9 generates from a Song Table that holds a song whose name has a line break (a project saved
    // before Find All left such files out): the playlist has one line a song, without that song, and the
    // window says which song was left out and why.
    TEST_F(X11MainWindowUseTest, GenerateLeavesOutANameWithALineBreakAndSaysSo)
    {
        MainApp app;
        ASSERT_TRUE(main_window_ready(app));
        const os::WindowHandle handle = app.handle_get();
        ASSERT_NO_FATAL_FAILURE(
            songs_shown(app, { u"/m/A/B/1 One.mp3", u"/m/A/B/2 new\nline.mp3", u"/m/A/B/3 Three.mp3" }, 50));
        messages_answer_start("generate-left-out");
        ASSERT_TRUE(x11_dialog::type(handle, "F9"));
        EXPECT_TRUE(x11_dialog::await(
            handle, [&] { return g_said.size() == 1; }, 10000));
        message_window_shown_hook_set(nullptr);
        ASSERT_EQ(g_said.size(), 1u);
        EXPECT_EQ(g_said[0],
            "1 song was left out: its path holds a line break, which would split it into two lines of a "
            "playlist.\r\n/m/A/B/2 new\\nline.mp3");
        settle(handle, 300);
        picture_keep(handle, "generate-left-out-playlist");
        app.playlist_collect();
        const std::u16string box(wide_view(app.project.library.playlist_box));
        size_t lines = 0;
        for (size_t at = 0; (at = box.find(u"\r\n", at)) != std::u16string::npos; at += 2)
            ++lines;
        EXPECT_EQ(lines, 100u) << "one line a song";
        EXPECT_EQ(box.find(u"new"), std::u16string::npos);
        main_window_close(app);
    }

    std::string g_chosen;
    bool chooser_answers_chosen(const std::vector<std::string>&, std::string& output, int32_t& exit_code)
    {
        output = g_chosen;
        exit_code = 0;
        return true;
    }

    // F2 (Browse for songs) with three files chosen: the one of plain name becomes a row, and the window
    // names the two the Song Table cannot hold as one song each, a name with a ';' (never made two rows of
    // it) and one with a line break.
    TEST_F(X11MainWindowUseTest, BrowseForSongsNamesTheFilesTheTableCannotHold)
    {
        const std::string folder = home.at("songs");
        std::filesystem::create_directories(folder);
        const std::string chosen[]
            = { folder + "/1 semi; colon.mp3", folder + "/2 Plain.mp3", folder + "/3 new\nline.mp3" };
        for (const std::string& path : chosen)
            std::ofstream(path) << "x";
        g_chosen = chosen[0] + "//" + chosen[1] + "//" + chosen[2] + "\n";
        MainApp app;
        ASSERT_TRUE(main_window_ready(app));
        const os::WindowHandle handle = app.handle_get();
        ASSERT_TRUE(app.drawer.folder_set(TAB_SONGS, 2));
        settle(handle, 600);
        const ChooserRunner previous = chooser_runner_set(chooser_answers_chosen);
        messages_answer_start("browse-left-out");
        ASSERT_TRUE(x11_dialog::type(handle, "F2"));
        EXPECT_TRUE(x11_dialog::await(
            handle, [&] { return g_said.size() == 1; }, 10000));
        message_window_shown_hook_set(nullptr);
        chooser_runner_set(previous);
        ASSERT_EQ(g_said.size(), 1u);
        EXPECT_EQ(g_said[0],
            "1 song was left out: its path holds a \";\", which separates the files of one song in the Song "
            "Table.\r\n"
                + chosen[0]
                + "\r\n\r\n1 song was left out: its path holds a line break, which would split it into two "
                  "lines of a playlist.\r\n"
                + folder + "/3 new\\nline.mp3");
        ASSERT_TRUE(x11_dialog::await(handle, [&] { return app.song_table.row_count_get() == 1; }));
        EXPECT_EQ(utf8_from_wide(app.song_table.cell_text_get_wide(0, SONG_COLUMN_FILE)), chosen[1]);
        settle(handle, 300);
        picture_keep(handle, "browse-left-out-table");
        main_window_close(app);
    }

    // A project whose Song Table could only partly be read is saved over only on a person's yes: the
    // first save asks, No leaves the file byte for byte, Yes saves what was read, and later saves ask no
    // more.
    TEST_F(X11MainWindowUseTest, APartlyReadProjectAsksBeforeItsFirstSave)
    {
        const std::string path = home.at("damaged.qvp");
        {
            TembrolaProject made;
            ASSERT_TRUE(made.project_new());
            for (const char16_t* song : { u"/m/A/B/1 One.mp3", u"/m/A/B/2 Two.mp3", u"/m/A/B/3 Three.mp3" })
                made.library.songs.add(W(song), 50);
            ASSERT_TRUE(made.project_save_to(String(path.c_str()), PROJECT_NO_BACKUP));
            made.globals_save_skipped = true;
        }
        std::string bytes = file_bytes(path);
        const String third = W(u"/m/A/B/3 Three.mp3");
        const size_t record = bytes.find(std::string(third.data(), size_t(third.length())));
        ASSERT_NE(record, std::string::npos);
        bytes[record - 7] ^= 1; // the third record's length made odd: two songs read
        {
            std::ofstream(path, std::ios::binary | std::ios::trunc) << bytes;
        }

        MainApp app;
        ASSERT_TRUE(main_window_ready(app));
        user_notices_display_install();
        // OK to the damage, No to the first save, Yes to the second.
        messages_answer_start("partly-read", { 0, 1, 0 });
        ASSERT_EQ(app.project.project_open(String(path.c_str()), 0), PROJECT_OPENED);
        EXPECT_EQ(app.project.library.songs.count(), 2);
        (void)app.command(project_command::SAVE, 0);
        EXPECT_TRUE(file_bytes(path) == bytes) << "saved over without a yes";
        (void)app.command(project_command::SAVE, 0);
        EXPECT_TRUE(file_bytes(path) != bytes) << "not saved after the yes";
        (void)app.command(project_command::SAVE, 0);
        message_window_shown_hook_set(nullptr);
        ASSERT_EQ(g_said.size(), 3u);
        EXPECT_EQ(g_said[0], "The project is corrupt.");
        EXPECT_EQ(g_said[1].rfind("Part of the Song Table of \"" + path + "\" could not be read", 0), 0u)
            << g_said[1];
        EXPECT_EQ(g_said[2], g_said[1]);
        TembrolaProject saved;
        ASSERT_EQ(saved.project_open(String(path.c_str()), PROJECT_SILENT), PROJECT_OPENED);
        EXPECT_EQ(saved.library.songs.count(), 2);
        EXPECT_FALSE(saved.song_table_refused);
        saved.globals_save_skipped = true;
        main_window_close(app);
    }

    // The Set Rating dialog answered: a click into the rating box, 80 typed, then ended as by its Begin
    // button; whether it closed so.
    bool g_rating_dialog_answered = false;

    void rating_dialog_answer(WindowBase& window, void*)
    {
        auto* dialog = dynamic_cast<Window*>(&window);
        const os::WindowHandle handle = window.handle_get();
        if (!dialog
            || !x11_dialog::await(
                handle, [&] { return x11_dialog::server_focus_in(handle); }, 8000))
            return;
        settle(handle, 200);
        for (Control* control : dialog->controls_get())
            if (dynamic_cast<EditboxControl*>(control) && !dynamic_cast<StaticEditbox*>(control)
                && control->usable_get()) {
                (void)x11_dialog::click_at(x11_dialog::control_centre_screen(*dialog, *control));
                (void)x11_dialog::type(handle, "Ctrl+A, 8, 0");
                break;
            }
        settle(handle, 200);
        picture_keep(handle, "set-rating-answered");
        window.modal_result_set(DIALOG_RESULT_OK);
        (void)window.close(0);
        g_rating_dialog_answered = x11_dialog::await(
            handle,
            [&] {
                return !WindowBase::is_valid(&window) || !window.has_handle() || window.is_closing()
                    || window.modal_result_get() != 0;
            },
            5000);
        if (!g_rating_dialog_answered && WindowBase::is_valid(&window))
            (void)window.close(CLOSE_FORCED);
    }

    // The text of an option's box in UTF-16, whichever form the box keeps.
    std::u16string box_text(Control* control)
    {
        String text;
        if (auto* box = dynamic_cast<EditboxControl*>(control))
            box->text_wide_get(text);
        return U(text);
    }

    // A click into an option field gives it the keys, as a person expects after a day's work: ratings
    // typed into the Song Table, the Set Rating dialog, a click on a tab, and a window small enough that
    // the Details page scrolls. Every field that takes typed text is clicked in turn (on its tab, opened
    // by a click on the tab when it is another) and typed into: the digits are in the field clicked, and
    // the field clicked before keeps its own.
    TEST_F(X11MainWindowUseTest, AClickIntoAnOptionFieldGivesItTheKeysAfterTableEditsADialogAndATabSwitch)
    {
        MainApp app;
        ASSERT_TRUE(main_window_ready(app));
        const os::WindowHandle handle = app.handle_get();
        os::window_position_set(handle, os::HWND_TOP, 20, 20, 760, 420, 0);
        for (const char* key :
            { "UseMinimumRating", "UsePlayer", "OverridePlaylist", "StoreIP", "WOLPasswordUsed" })
            app.option_controls.control_get(key)->value_set(Var(true));
        ASSERT_TRUE(
            songs_shown_first_focused(app, { "/m/A/B/1 One.mp3", "/m/A/B/2 Two.mp3", "/m/A/B/3 Three.mp3" }));
        settle(handle, 300);
        TableControl& table = app.song_table;
        for (const int32_t row : { 1, 2 }) {
            const Rect cell = table.cell_rect_get(row, SONG_COLUMN_RATING1);
            ASSERT_TRUE(x11_dialog::click_at(os::window_client_to_screen(
                handle, os::Point { (cell.left + cell.right) / 2, (cell.top + cell.bottom) / 2 })));
            ASSERT_TRUE(
                x11_dialog::await(handle, [&] { return table.cell_editing_is(row, SONG_COLUMN_RATING1); }));
            ASSERT_TRUE(x11_dialog::type(handle, "End, Bkspc, Bkspc, 7, 5, Enter"));
            ASSERT_TRUE(
                x11_dialog::await(handle, [&] { return !table.cell_editing_is(row, SONG_COLUMN_RATING1); }));
        }
        table.row_selected_set(0, true, 0);
        table.row_selected_set(1, true, 0);
        g_rating_dialog_answered = false;
        WindowBase::modal_start_hook_set(rating_dialog_answer, nullptr);
        app.rating_set_command();
        WindowBase::modal_start_hook_set(nullptr, nullptr);
        ASSERT_TRUE(g_rating_dialog_answered) << "the Set Rating dialog was not answered";
        settle(handle, 300);

        Control* before = nullptr;
        std::u16string before_text;
        int32_t typed = 0;
        for (const OptionEntry& entry : option_entries()) {
            if (entry.kind != OptionKind::NUMBER && entry.kind != OptionKind::DECIMAL
                && entry.kind != OptionKind::TEXT && entry.kind != OptionKind::SECRET
                && entry.kind != OptionKind::FILE_OPEN && entry.kind != OptionKind::FILE_SAVE
                && entry.kind != OptionKind::HISTORY)
                continue;
            SCOPED_TRACE(entry.key);
            if (app.drawer.current_get() != entry.tab) {
                const os::Rect tab
                    = x11_dialog::screen_rect_of(handle, app.drawer.folder_get(entry.tab)->tab.rect);
                ASSERT_TRUE(x11_dialog::click_at({ (tab.left + tab.right) / 2, (tab.top + tab.bottom) / 2 }));
                ASSERT_TRUE(x11_dialog::await(handle, [&] { return app.drawer.current_get() == entry.tab; }));
                settle(handle, 200);
            }
            Control* field = app.option_controls.control_get(entry.key);
            ASSERT_NE(field, nullptr);
            // Only a field in view is clicked: the page scrolls to the others.
            const Rect bounds = field->bounds_get();
            const Size client = app.client_size_get();
            Rect view(0, 0, client.width, client.height);
            for (Control* c = field->parent_control_get(); c; c = c->parent_control_get())
                if (dynamic_cast<GroupboxControl*>(c))
                    view = c->bounds_get();
            const Point centre { (bounds.left + bounds.right) / 2, (bounds.top + bounds.bottom) / 2 };
            if (!field->usable_get() || centre.y < view.top || centre.y >= view.bottom
                || centre.y >= client.height)
                continue;
            ASSERT_TRUE(x11_dialog::click_at(x11_dialog::control_centre_screen(app, *field)));
            EXPECT_TRUE(x11_dialog::await(
                handle, [&] { return app.focus_control_get() == field; }, 3000))
                << "the click left the keyboard elsewhere";
            // One digit, none a field holds at first, other than the one before (a path field may offer
            // completions after the first).
            const char digit = char('6' + typed++ % 4);
            ASSERT_TRUE(x11_dialog::type(handle, (std::string("Ctrl+A, ") + digit).c_str()));
            const std::u16string expected(1, char16_t(digit));
            EXPECT_TRUE(x11_dialog::await(handle, [&] { return box_text(field) == expected; }))
                << "typed into the field: \"" << utf8_from_wide(W(box_text(field))) << "\"";
            if (before) {
                EXPECT_EQ(box_text(before), before_text) << "the field clicked before took the keys";
            }
            before = field;
            before_text = expected;
        }
        EXPECT_GE(typed, 8) << "too few fields were in view";
        picture_keep(handle, "option-fields-typed");
        main_window_close(app);
    }

    // A library of 20,000 songs: the Song Table shows its first rows with text in them; a click into the
    // first row's path edits it, so Ctrl+Home and Ctrl+End are the path field's (its caret to the text's
    // start and end) and the row stays; after Esc they are the table's: Ctrl+End shows the last song's
    // row and Ctrl+Home the first again, with either key let go first. A click on the path's header
    // sorts it (the rows on the screen change to the library's sorted ones), and only the rows shown took
    // cells of their own.
    TEST_F(X11MainWindowUseTest, ALargeLibraryShowsAndSortsByAClickOnTheHeader)
    {
        constexpr int32_t SONGS = 20000;
        MainApp app;
        ASSERT_TRUE(main_window_ready(app));
        const os::WindowHandle handle = app.handle_get();
        for (int32_t i = 0; i < SONGS; ++i) {
            const std::string number = std::to_string(100000 + SONGS - i);
            app.project.library.songs.add(
                wide_from_utf8(("/m/Artist/Album/" + number + " Title.mp3").c_str()), i % 100);
        }
        app.song_table_fill();
        app.command_states_refresh();
        ASSERT_TRUE(app.drawer.folder_set(TAB_SONGS, 2));
        settle(handle, 300);
        TableControl& table = app.song_table;
        const auto path_cell = [&](int32_t row) {
            return x11_dialog::screen_read(
                x11_dialog::screen_rect_of(handle, table.cell_rect_get(row, SONG_COLUMN_FILE)));
        };
        // A cell wide enough for a path, with text in it: more than a few pixels of another colour.
        const auto shows_text = [](const x11_dialog::ScreenImage& cell) {
            const os::Rect inside { cell.rect.left + 1, cell.rect.top + 1, cell.rect.right - 1,
                cell.rect.bottom - 1 };
            return cell.width() > 20 && cell.count_other_than(inside, cell.dominant(inside)) > 20;
        };
        // The row wholly among the rows in view, and its path on the screen.
        const auto row_shown = [&](int32_t row) {
            const int32_t position = table.row_display_position(row);
            return position >= table.top_row_get()
                && position < table.top_row_get() + table.full_rows_visible_get()
                && shows_text(path_cell(row));
        };
        const x11_dialog::ScreenImage before = path_cell(table.row_at(0));
        EXPECT_TRUE(shows_text(before)) << "the first row shows its path";
        EXPECT_GE(table.rows_waiting_count(), SONGS - 200) << "only the rows shown hold cells";

        // A click into the first row's path: the focus is on row 0 and the path field takes the keys.
        const Rect first = table.cell_rect_get(0, SONG_COLUMN_FILE);
        ASSERT_TRUE(x11_dialog::click_at(os::window_client_to_screen(
            handle, os::Point { (first.left + first.right) / 2, (first.top + first.bottom) / 2 })));
        ASSERT_TRUE(x11_dialog::await(handle, [&] { return table.cell_editing_is(0, SONG_COLUMN_FILE); }));
        auto* path_field = dynamic_cast<EditboxControl*>(table.editor_get());
        ASSERT_NE(path_field, nullptr);
        ASSERT_TRUE(x11_dialog::type(handle, "Ctrl+Home"));
        EXPECT_TRUE(x11_dialog::await(handle, [&] { return path_field->caret == 0; }))
            << "the caret is at " << path_field->caret;
        ASSERT_TRUE(x11_dialog::type(handle, "Ctrl+End"));
        EXPECT_TRUE(x11_dialog::await(handle, [&] { return path_field->caret == path_field->length_get(); }))
            << "the caret is at " << path_field->caret;
        EXPECT_EQ(table.focus_row_get(), 0) << "the path field's keys moved the focus row";

        for (const bool control_up_first : { true, false }) {
            SCOPED_TRACE(control_up_first ? "Ctrl let go first" : "End or Home let go first");
            ASSERT_TRUE(x11_dialog::type(handle, "Esc"));
            ASSERT_TRUE(x11_dialog::await(handle, [&] { return table.editor_get() == nullptr; }));
            ASSERT_TRUE(person_chord(handle, os::VK_CONTROL, os::VK_END, control_up_first));
            ASSERT_TRUE(x11_dialog::await(handle, [&] { return table.focus_row_get() == SONGS - 1; }))
                << "the focus is on row " << table.focus_row_get();
            EXPECT_TRUE(x11_dialog::await(handle, [&] { return row_shown(SONGS - 1); }))
                << "the last row shows its path";
            EXPECT_EQ(table.cell_text_get_wide(SONGS - 1, SONG_COLUMN_FILE),
                app.project.library.songs.row(SONGS - 1).file);
            if (control_up_first)
                picture_keep(handle, "song-table-large-end");
            // The last row's path is edited now: Esc again, and Ctrl+Home goes back to the first row.
            ASSERT_TRUE(x11_dialog::type(handle, "Esc"));
            ASSERT_TRUE(x11_dialog::await(handle, [&] { return table.editor_get() == nullptr; }));
            ASSERT_TRUE(person_chord(handle, os::VK_CONTROL, os::VK_HOME, control_up_first));
            ASSERT_TRUE(x11_dialog::await(handle, [&] { return table.focus_row_get() == 0; }))
                << "the focus is on row " << table.focus_row_get();
            EXPECT_TRUE(x11_dialog::await(handle, [&] { return row_shown(0); }))
                << "the first row shows its path again";
        }
        ASSERT_TRUE(x11_dialog::type(handle, "Esc"));
        EXPECT_GE(table.rows_waiting_count(), SONGS - 400) << "only the rows shown hold cells";

        ASSERT_TRUE(x11_dialog::click_at(
            x11_dialog::control_centre_screen(app, table.column_get(SONG_COLUMN_FILE)->header)));
        ASSERT_TRUE(x11_dialog::await(handle, [&] { return table.row_at(0) != 0; }));
        settle(handle, 300);
        const int32_t top = table.row_at(0);
        EXPECT_EQ(top, SONGS - 1) << "the lowest path comes first";
        EXPECT_EQ(table.cell_text_get_wide(top, SONG_COLUMN_FILE), app.project.library.songs.row(top).file);
        const x11_dialog::ScreenImage after = path_cell(table.row_at(0));
        EXPECT_NE(after.pixels, before.pixels) << "the screen shows the sorted first row";
        EXPECT_GE(table.rows_waiting_count(), SONGS - 400) << "sorting filled no rows";
        picture_keep(handle, "song-table-large-sorted");
        main_window_close(app);
    }

    // Ctrl+F6 is the Song Table search, bound once: typed, it opens the search prompt, and the window
    // menu names no key that the window's own key table gives to another command.
    TEST_F(X11MainWindowUseTest, EachShortcutKeyIsBoundOnce)
    {
        MainApp app;
        ASSERT_TRUE(main_window_ready(app));
        const os::WindowHandle handle = app.handle_get();
        app.project.library.songs.add(W(u"/m/A/B/1 One.mp3"), 10);
        app.song_table_fill();
        app.command_states_refresh();
        Menu menu;
        app.window_menu_build(menu, true);
        int32_t named = 0;
        for (int32_t i = 0; i < menu.count(); ++i) {
            const std::string text
                = menu.option_get(i)->text_get().data() ? menu.option_get(i)->text_get().data() : "";
            const size_t tab = text.find('\t');
            if (tab == std::string::npos)
                continue;
            std::vector<KeyStroke> keys;
            ASSERT_EQ(key_list_parse(keys, String(text.substr(tab + 1).c_str())), 1) << text;
            ++named;
            EXPECT_EQ(app.hotkey_find(keys[0].code, keys[0].modifiers), 0)
                << "the window menu's \"" << text << "\" names a key of another command";
        }
        EXPECT_GT(named, 2);

        // Typed, Ctrl+F6 asks for the text to search the Song Table for; the window stays as it was.
        const os::Rect before = os::window_rect_get(handle);
        static std::string g_prompt;
        g_prompt.clear();
        WindowBase::modal_start_hook_set(
            [](WindowBase& window, void*) {
                g_prompt = window.title_get().data() ? window.title_get().data() : "(untitled)";
                window.close(CLOSE_FORCED);
            },
            nullptr);
        ASSERT_TRUE(x11_dialog::type(handle, "Ctrl+F6"));
        EXPECT_TRUE(x11_dialog::await(handle, [&] { return !g_prompt.empty(); }));
        WindowBase::modal_start_hook_set(nullptr, nullptr);
        EXPECT_EQ(g_prompt, "Search");
        settle(handle, 300);
        EXPECT_FALSE(os::window_is_minimized(handle));
        EXPECT_FALSE(os::window_is_maximized(handle));
        EXPECT_EQ(os::window_rect_get(handle).width(), before.width());
        main_window_close(app);
    }

    // What the free space report showed: its width, and its text's lines as given and as laid out.
    struct ReportSeen {
        int32_t shown = 0;
        int32_t width = 0;
        int32_t text_lines = 0;
        int32_t laid_out_lines = 0;
    };
    ReportSeen g_report;

    // "Report free space (locally)": the report is as wide as its lines, one line for each drive, not
    // squeezed so that every line wraps.
    TEST_F(X11MainWindowUseTest, FreeSpaceReportKeepsEachDriveOnOneLine)
    {
        MainApp app;
        ASSERT_TRUE(main_window_ready(app));
        const os::WindowHandle handle = app.handle_get();
        g_report = ReportSeen();
        message_window_shown_hook_set([](MessageWindow& window) {
            ++g_report.shown;
            g_report.width = os::window_rect_get(window.handle_get()).width();
            StaticEditbox& pane = window.message_pane();
            const String& text = pane.text_get();
            const int32_t units = pane.wide_is() ? text.length_wide() : text.length();
            g_report.text_lines = 1;
            for (int32_t i = 0; i < units; ++i)
                g_report.text_lines += (pane.wide_is() ? text.wide_at(i) : text.data()[i]) == '\n';
            g_report.laid_out_lines = pane.text_box.lines_count();
            picture_keep(window.handle_get(), "free-space-report");
            window.command_post(COMMAND_MESSAGE_ANSWER_FIRST, 0);
        });
        app.command(1061, 0);
        message_window_shown_hook_set(nullptr);
        ASSERT_EQ(g_report.shown, 1);
        EXPECT_GT(g_report.width, 300);
        EXPECT_GT(g_report.text_lines, 1);
        EXPECT_EQ(g_report.laid_out_lines, g_report.text_lines) << "lines of the report wrap";
        main_window_close(app);
        (void)handle;
    }

    // What a start of the Welcome window saw, and the key typed into it.
    struct WelcomeSeen {
        int32_t starts = 0;
        os::Rect rect {};
        os::Rect work {};
        int32_t buttons = 0;
        int32_t buttons_cut = 0;
        bool typed = false;
        bool ignored = false;
    };
    WelcomeSeen g_welcome;
    const char* g_welcome_keys = "";
    std::string g_welcome_dpi;
    std::string g_next_modal;

    // The Welcome window, opened as its command opens it, at 96 and 144 dots per inch: it fits on the
    // screen with all its buttons, Escape closes it, and its underlined letters work with Alt (Alt+F for
    // "Find All Songs", which goes on to that tool).
    TEST_P(X11MainWindowAtDpiTest, WelcomeFitsTheScreenEscapeClosesItAndAltLettersPressItsButtons)
    {
        MainApp app;
        ASSERT_TRUE(main_window_ready(app));
        const os::WindowHandle handle = app.handle_get();
        g_welcome_dpi = std::to_string(GetParam());
        app.welcome_started = [](DialogWindow& dialog) {
            ++g_welcome.starts;
            const os::WindowHandle welcome = dialog.handle_get();
            x11_dialog::await(
                welcome, [&] { return x11_dialog::server_focus_in(welcome); }, 20000);
            settle(welcome, 300);
            g_welcome.rect = os::window_rect_get(welcome);
            g_welcome.work = os::monitor_from_rect(g_welcome.rect).work_area;
            // Each of its buttons shows whole in the client area.
            const Size client = dialog.client_size_get();
            DialogBuilder& builder = dialog.builder_get();
            for (int32_t i = 0; i < builder.control_count(); ++i)
                if (auto* button = dynamic_cast<ButtonControl*>(builder.control_at(i));
                    button && button->visible_get()) {
                    ++g_welcome.buttons;
                    const Rect b = button->bounds_get();
                    g_welcome.buttons_cut
                        += b.left < 0 || b.top < 0 || b.right >= client.width || b.bottom >= client.height;
                }
            picture_keep(welcome, "welcome-" + g_welcome_dpi);
            g_welcome.typed = x11_dialog::type(welcome, g_welcome_keys);
            // A welcome that ignores the keys is closed so that the test goes on.
            if (!x11_dialog::await(
                    welcome, [&] { return !os::window_is_valid(welcome) || dialog.is_closing(); }, 6000)) {
                g_welcome.ignored = true;
                dialog.close(CLOSE_FORCED);
            }
        };
        for (const char* keys : { "Esc", "Alt+F" }) {
            SCOPED_TRACE(keys);
            g_welcome = WelcomeSeen();
            g_welcome_keys = keys;
            g_next_modal.clear();
            WindowBase::modal_start_hook_set(
                [](WindowBase& window, void*) {
                    if (dynamic_cast<DialogWindow*>(&window) && window.title_get() != String("Welcome")) {
                        g_next_modal = window.title_get().data() ? window.title_get().data() : "";
                        window.close(CLOSE_FORCED);
                    }
                },
                nullptr);
            app.command(main_command::WELCOME, 0);
            ASSERT_EQ(g_welcome.starts, 1);
            EXPECT_TRUE(g_welcome.typed);
            EXPECT_FALSE(g_welcome.ignored) << "the Welcome window did not take the key";
            EXPECT_GE(g_welcome.rect.top, g_welcome.work.top);
            EXPECT_LE(g_welcome.rect.bottom, g_welcome.work.bottom)
                << "the Welcome window runs off the screen";
            EXPECT_GE(g_welcome.rect.left, g_welcome.work.left);
            EXPECT_LE(g_welcome.rect.right, g_welcome.work.right);
            EXPECT_EQ(g_welcome.buttons, 4);
            EXPECT_EQ(g_welcome.buttons_cut, 0) << "buttons cut off at the window's edge";
            if (std::string(keys) == "Alt+F") {
                // "Find All Songs" is posted: it opens once the loop turns.
                x11_dialog::await(
                    handle, [] { return !g_next_modal.empty(); }, 20000);
                EXPECT_EQ(g_next_modal, "Find All Songs");
            }
            WindowBase::modal_start_hook_set(nullptr, nullptr);
        }
        app.welcome_started = nullptr;
        main_window_close(app);
    }

    // The Details page in a 960 x 540 window, with its options in the interface's font: each box's
    // caption shows whole, what does not fit is reached with the page's scroll bar (clicked below its thumb
    // as a user pages down), and after maximising the options are in the same font.
    TEST_P(X11MainWindowAtDpiTest, SmallWindowDetailsPageScrollsAndMaximisingKeepsTheFont)
    {
        MainApp app;
        ASSERT_TRUE(main_window_ready(app));
        const os::WindowHandle handle = app.handle_get();
        ASSERT_TRUE(app.drawer.folder_set(TAB_DETAILS, 2));
        Control* play_bad = app.option_controls.control_get("PlayBad");
        ASSERT_NE(play_bad, nullptr);
        FontSpec interface_font;
        play_bad->font_standard_get(interface_font);
        EXPECT_EQ(play_bad->font_get().size, interface_font.size)
            << "the option is not in the interface's font";
        os::window_position_set(handle, os::HWND_TOP, 20, 20, 960, 540, 0);
        settle(handle, 800);
        app.update_now();
        picture_keep(handle, "details-960x540-" + std::to_string(GetParam()));
        // Each box's caption shows whole ("Rating importance:", not "Rating impo" under the next label):
        // the box's bounds reach past its text, measured on the window in the box's font.
        Canvas measure;
        ASSERT_TRUE(measure.window_dc_get(handle));
        for (const OptionEntry& entry : option_entries())
            if (entry.tab == TAB_DETAILS
                && (entry.kind == OptionKind::CHECK || entry.kind == OptionKind::RADIO)) {
                auto* box = dynamic_cast<CheckboxControl*>(app.option_controls.control_get(entry.key));
                ASSERT_NE(box, nullptr) << entry.key;
                FontSpec font;
                box->font_spec_get(font);
                ASSERT_NE(measure.font_push(font, true), nullptr);
                const int32_t text
                    = measure.text_width_gdi_get(entry.caption, int32_t(std::strlen(entry.caption)));
                measure.font_pop();
                EXPECT_GE(box->bounds_get().right, box->box_rect_get().right + text)
                    << "the caption \"" << entry.caption << "\" is cut";
            }
        measure.release();
        GroupboxControl* page = app.drawer.folder_get(TAB_DETAILS)->panel.get();
        Control* device = app.option_controls.control_get("Device");
        ASSERT_NE(device, nullptr);
        auto reachable = [&] {
            const Rect content = page->content_rect_get();
            const Rect b = device->bounds_get();
            return b.top >= content.top && b.bottom <= content.bottom;
        };
        if (!reachable()) {
            ASSERT_TRUE(page->scrolling_get()) << "the page is cut off and does not scroll";
            ScrollbarControl& bar = page->scrollbar_get();
            ASSERT_TRUE(bar.visible_get()) << "the page scrolls without a scroll bar";
            const Rect track = bar.bounds_get();
            const x11_dialog::ScreenImage shown
                = x11_dialog::screen_read(x11_dialog::screen_rect_of(handle, track));
            EXPECT_GT(shown.colours_in(shown.rect), 1u) << "the scroll bar is not painted";
            // Paging down with clicks in the track below the thumb.
            const os::Point below = os::window_client_to_screen(
                handle, os::Point { (track.left + track.right) / 2, track.bottom - track.width() - 2 });
            for (int32_t i = 0; i < 20 && !reachable(); ++i) {
                ASSERT_TRUE(x11_dialog::click_at(below));
                settle(handle, 150);
            }
            EXPECT_TRUE(reachable()) << "the scroll bar does not reach the last option";
            picture_keep(handle, "details-960x540-scrolled-" + std::to_string(GetParam()));
        }
        app.maximize(0);
        ASSERT_TRUE(x11_dialog::await(handle, [&] { return os::window_rect_get(handle).width() > 1800; }));
        settle(handle, 800);
        EXPECT_EQ(play_bad->font_get().size, interface_font.size)
            << "the option's font changed with maximising";
        EXPECT_FALSE(page->scrolling_get()) << "the maximised page still scrolls";
        picture_keep(handle, "details-maximised-" + std::to_string(GetParam()));
        main_window_close(app);
    }

    // The toolbar's items lie side by side, each as wide as its text (no "Playlis|t" over the next icon).
    std::string toolbar_overlaps(MainApp& app)
    {
        Toolbar& bar = app.toolbar_window.toolbar();
        std::string found;
        const ToolItem* previous = nullptr;
        for (int32_t i = 0; i < bar.item_count(); ++i) {
            const ToolItem* item = bar.item_at(i);
            if (!item->is_placed() || (item->flags & ToolItem::HIDDEN))
                continue;
            if (previous && previous->row == item->row && item->rect.left <= previous->rect.right)
                found += " [" + std::string(previous->caption.data() ? previous->caption.data() : "") + "|"
                    + std::string(item->caption.data() ? item->caption.data() : "") + "]";
            previous = item;
        }
        return found;
    }

    // Where the tabs and the toolbar's items lie, as text that shows the difference when two differ.
    std::string tabs_and_toolbar_places(MainApp& app)
    {
        std::string places;
        auto add = [&](const Rect& r) {
            places += "[" + std::to_string(r.left) + "," + std::to_string(r.top) + " "
                + std::to_string(r.width()) + "x" + std::to_string(r.height()) + "]";
        };
        for (int32_t i = 0; i < app.drawer.folder_count(); ++i)
            add(app.drawer.folder_get(i)->tab.rect);
        places += " |";
        Toolbar& bar = app.toolbar_window.toolbar();
        for (int32_t i = 0; i < bar.item_count(); ++i)
            if (bar.item_at(i)->is_placed() && !(bar.item_at(i)->flags & ToolItem::HIDDEN))
                add(bar.item_at(i)->rect);
        return places;
    }

    // A live change of the display's resolution (Xft.dpi) and back: the caption and the menu bar grow
    // with it and come back to their first height, and the toolbar's items never run into each other. At
    // the other resolution the tabs and the toolbar lie as in a window opened at that resolution (text
    // measured at the first one spreads them out: a strip of two wide rows, a toolbar too wide).
    TEST_P(X11MainWindowAtDpiTest, ResolutionChangedAndBackTheFrameAndToolbarFollow)
    {
        MainApp app;
        ASSERT_TRUE(main_window_ready(app));
        const os::WindowHandle handle = app.handle_get();
        settle(handle, 500);
        const int32_t first = GetParam(), other = first == 96 ? 144 : 96;
        const CaptionLayout before = app.caption_layout_get();
        const int32_t caption = before.caption.height(), menu_bar = app.menu_bar_height_get();
        std::string changed;
        EXPECT_EQ(toolbar_overlaps(app), "");
        picture_keep(handle, "dpi-" + std::to_string(first) + "-before");
        for (const int32_t dpi : { other, first }) {
            SCOPED_TRACE(dpi);
            ASSERT_TRUE(x11_dialog::display_resources_set(
                m_server.name(), "Xft.dpi:\t" + std::to_string(dpi) + "\n"));
            ASSERT_TRUE(x11_dialog::await(
                handle, [&] { return os::screen_dpi_get() == dpi; }, 20000));
            settle(handle, 800);
            app.update_now();
            picture_keep(handle, "dpi-" + std::to_string(first) + "-at-" + std::to_string(dpi));
            const int32_t now_caption = app.caption_layout_get().caption.height();
            if (dpi == other) {
                EXPECT_NE(now_caption, caption) << "the caption did not follow the resolution";
                changed = tabs_and_toolbar_places(app);
            } else {
                EXPECT_EQ(now_caption, caption) << "the caption did not come back to its height";
                EXPECT_EQ(app.menu_bar_height_get(), menu_bar)
                    << "the menu bar did not come back to its height";
            }
            EXPECT_EQ(toolbar_overlaps(app), "") << "toolbar items run into each other";
        }
        // The window to compare with is opened once the program has taken the other resolution.
        ASSERT_TRUE(
            x11_dialog::display_resources_set(m_server.name(), "Xft.dpi:\t" + std::to_string(other) + "\n"));
        ASSERT_TRUE(x11_dialog::await(
            handle, [&] { return os::screen_dpi_get() == other; }, 20000));
        main_window_close(app);
        MainApp fresh;
        ASSERT_TRUE(main_window_ready(fresh));
        settle(fresh.handle_get(), 500);
        fresh.update_now();
        EXPECT_EQ(changed, tabs_and_toolbar_places(fresh))
            << "after the change the tabs and the toolbar do not lie as in a window opened at " << other;
        main_window_close(fresh);
    }

    // The option area is a row of push buttons, one a folder, at every resolution: each caption has its
    // room, the buttons stand side by side above the open page, a click on a button opens its folder,
    // and only the open folder's button stays pressed, Ctrl+Tab included.
    TEST_P(X11MainWindowAtDpiTest, EachFolderOpensWithItsOwnButtonWhichStaysPressed)
    {
        MainApp app;
        ASSERT_TRUE(main_window_ready(app));
        const os::WindowHandle handle = app.handle_get();
        auto pressed_only = [&](int32_t open) {
            for (int32_t i = 0; i < app.drawer.folder_count(); ++i) {
                ButtonControl* button = app.drawer.folder_button_get(i);
                if (!button || ((button->flags_get() & button_flags::DOWN) != 0) != (i == open))
                    return false;
            }
            return app.drawer.current_get() == open;
        };
        const char* const names[]
            = { "Playlist", "Songs", "Details", "Repetition", "Keystroke", "Remote", "Commercials" };
        ASSERT_EQ(app.drawer.folder_count(), 7);
        for (int32_t folder : { TAB_DETAILS, TAB_REMOTE, TAB_PLAYLIST, TAB_COMMERCIALS, TAB_SONGS }) {
            SCOPED_TRACE(names[folder]);
            ButtonControl* button = app.drawer.folder_button_get(folder);
            ASSERT_NE(button, nullptr);
            EXPECT_EQ(std::string(button->text_get().data()), names[folder]);
            ASSERT_TRUE(x11_dialog::click_at(x11_dialog::control_centre_screen(app, *button)));
            EXPECT_TRUE(x11_dialog::await(
                handle, [&] { return pressed_only(folder); }, 20000));
        }
        const Rect page = app.drawer.folder_get(TAB_SONGS)->panel->bounds_get();
        const Size client = app.client_size_get();
        for (int32_t i = 0; i < app.drawer.folder_count(); ++i) {
            SCOPED_TRACE(names[i]);
            ButtonControl& button = *app.drawer.folder_button_get(i);
            const Rect r = button.bounds_get();
            EXPECT_GE(r.width(), button.width_preferred_get()) << "the caption is cut";
            EXPECT_GE(r.height(), button.height_preferred_get(r.width()));
            EXPECT_LT(r.bottom, page.top) << "the button reaches into the page";
            EXPECT_GE(r.left, 0);
            EXPECT_LT(r.right, client.width);
            if (i > 0) {
                EXPECT_GT(r.left, app.drawer.folder_button_get(i - 1)->bounds_get().right);
            }
        }
        settle(handle, 300);
        picture_keep(handle, "main-button-drawer-" + std::to_string(GetParam()));
        // Ctrl+Tab from within the Songs page opens the next folder and presses its button.
        app.song_table.focus_request(true);
        ASSERT_TRUE(x11_dialog::type(handle, "Ctrl+Tab"));
        EXPECT_TRUE(x11_dialog::await(
            handle, [&] { return pressed_only(TAB_DETAILS); }, 20000));
        main_window_close(app);
    }

    INSTANTIATE_TEST_SUITE_P(Resolutions, X11MainWindowAtDpiTest, ::testing::Values(96, 144));

} // namespace

} // namespace x11_main_window_use_test
