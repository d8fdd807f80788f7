// The main window's command table: everything the menus, the toolbar, the context menus and the hotkeys
// offer has an operation; the states the conditions give the toolbar and the menus; and, on a headless
// main window with a project open, every command of the table runs (no "not available" box), the
// window's menus and hotkeys are the table's, and the Song and Help menus' commands do their work.

#include "app/commands/command_states.h"
#include "app/library_tools/mp3_conversion.h"
#include "app/main_window/main_app.h"
#include "app/main_window/main_commands.h"
#include "app/main_window/main_remote.h"
#include "app/main_window/main_toolbar.h"
#include "app/playlist/playing.h"
#include "app/tools/library_windows.h"
#include "framework/controls/list/listbox.h"
#include "framework/controls/message_window.h"
#include "framework/controls/text_view_window.h"
#include "framework/desktop/clipboard.h"
#include "framework/dialogs/builder/dialog_window.h"
#include "framework/dialogs/windows/choice_windows.h"
#include "framework/platform/file_dialog.h"
#include "framework/platform/product_identity.h"
#include "framework/platform/shell.h"
#include "framework/window/keyboard.h"
#include "tests/app/headless_app_fixture.h"
#include "tests/app/wav_fixture.h"
#include "tests/net/http_test_server.h"

#include <fstream>
#include <map>
#include <set>
#include <sys/stat.h>

namespace main_commands_test {

namespace {

    using namespace main_command;

    // ---- The table itself ----

    TEST(MainCommands, EveryOfferedCommandHasAnOperation)
    {
        std::set<int32_t> ids;
        for (const MainCommand& command : main_commands()) {
            EXPECT_TRUE(ids.insert(command.id).second) << command.id << " is in the table twice";
            EXPECT_NE(command.run, nullptr) << command.id << " has no operation";
            if (command.key_kind != CommandKeys::NONE) {
                std::vector<KeyStroke> keys;
                EXPECT_EQ(key_list_parse(keys, String(command.keys)), 1) << command.keys;
            }
        }
        auto offered = [](int32_t id, const std::string& where) {
            const MainCommand* command = main_command_find(id);
            ASSERT_NE(command, nullptr) << where << " offers " << id << ", which has no command";
            EXPECT_NE(command->run, nullptr) << where << " offers " << id << ", which has no operation";
        };
        for (const MainMenu& menu : main_menus())
            for (int32_t id : menu.ids)
                if (id != MENU_SEPARATOR) {
                    offered(id, std::string("the menu ") + (menu.title ? menu.title : "of the framework"));
                    if (const MainCommand* command = main_command_find(id)) {
                        ASSERT_NE(command->menu_text, nullptr) << id;
                        // The key text a menu shows is the key that runs the command.
                        const char* tab = std::strchr(command->menu_text, '\t');
                        if (tab && id != EXIT) {
                            EXPECT_STREQ(tab + 1, command->keys) << command->menu_text;
                        }
                    }
                }
        for (const MainToolbarEntry& entry : main_toolbar_entries())
            if (entry.id != 0)
                offered(entry.id, "the toolbar");
        for (const ContextOption& option : song_table_context_options())
            if (option.id != MENU_SEPARATOR)
                offered(option.id, "the Song Table's context menu");
        for (const ContextOption& option : playlist_context_options())
            if (option.id != MENU_SEPARATOR)
                offered(option.id, "the playlist's context menu");
    }

    // Which ids of the toolbar, and of the menus, the conditions disable.
    std::set<int32_t> disabled_on_toolbar(const CommandConditions& c)
    {
        std::set<int32_t> out;
        for (const MainToolbarEntry& entry : main_toolbar_entries())
            if (const MainCommand* command = main_command_find(entry.id))
                if (!command_rule_holds(command->toolbar_rule, c))
                    out.insert(entry.id);
        return out;
    }

    std::set<int32_t> disabled_in_menus(const CommandConditions& c)
    {
        std::set<int32_t> out;
        for (const MainMenu& menu : main_menus())
            for (int32_t id : menu.ids)
                if (const MainCommand* command = main_command_find(id))
                    if (!command_rule_holds(command->menu_rule, c))
                        out.insert(id);
        return out;
    }

    TEST(MainCommands, StatesOfTheToolbarAndTheMenus)
    {
        const std::set<int32_t> toolbar_songs = { 1007, 1075, 1131, 1168, 1172, 1017, 1015, 1016, 1019, 1057,
            1021, 1089, 1022, 1115, 1081, 1117, 1093, 1065, 1045, 1114, 1083, 1087 };
        const std::set<int32_t> toolbar_open
            = { 11375, 11158, 11376, 1027, 1063, 1055, 1097, 1079, 1095, 1039, 1127, 1128, 1112, 1035, 1023 };
        const std::set<int32_t> playlist_and_stored = { 1005, 1069, 1071, 1073, 1077, 1152, 1126 };
        std::set<int32_t> closed = toolbar_open;
        closed.insert(toolbar_songs.begin(), toolbar_songs.end());
        closed.insert(playlist_and_stored.begin(), playlist_and_stored.end());
        EXPECT_EQ(disabled_on_toolbar(CommandConditions {}), closed);
        std::set<int32_t> empty_table = toolbar_songs;
        empty_table.insert(playlist_and_stored.begin(), playlist_and_stored.end());
        EXPECT_EQ(disabled_on_toolbar(CommandConditions { true, false, false, false, false }), empty_table);
        EXPECT_TRUE(disabled_on_toolbar(CommandConditions { true, true, true, true, false }).empty());

        // The menus' own rules: what an empty table, an empty playlist and an empty quick search disable.
        const CommandConditions songs { true, true, false, false, false };
        const std::set<int32_t> menu_songs_only
            = { 1005, 1069, 1106, 1148, 1071, 1073, 1077, 1152, 1126, 1057 };
        EXPECT_EQ(disabled_in_menus(songs), menu_songs_only);
        CommandConditions all { true, true, true, true, true };
        EXPECT_TRUE(disabled_in_menus(all).empty());
        // Without a project: the Import menu's commands, the song tools, the server ... but not Rip CD,
        // Convert to MP3, Report Free Space (Locally) and the Help menu.
        const std::set<int32_t> closed_menus = disabled_in_menus(CommandConditions {});
        for (int32_t id : { 1112, 1035, 1150, 1024, 1023, 1149, 1147, 1118, 1111, 1027, 1170, 1057 })
            EXPECT_TRUE(closed_menus.count(id)) << id;
        for (int32_t id : { 1139, 1173, 1061, 11377, 11378, 1001, 11367, 1143 })
            EXPECT_FALSE(closed_menus.count(id)) << id;
    }

    // ---- The headless main window ----

    struct Seen {
        std::vector<std::string> windows; // titles of the modal windows, message texts, in order
        std::vector<std::string> opened; // what the desktop's opener was asked to open
        std::string chooser_reply; // the file chooser's output; empty: cancelled
        std::vector<std::string> chooser_options; // the titles and filters the file chooser was given
    };
    Seen g_seen;

    std::string narrow_of(const String& text)
    {
        return std::string(text.data(), size_t(text.length()));
    }

    // Whether a menu's option for the id is enabled.
    bool option_enabled(Menu& menu, int32_t id)
    {
        const int32_t index = menu.index_of(id);
        return index >= 0 && !(menu.option_get(index)->flags & MENU_OPTION_DISABLED);
    }

    // Every window that runs modally is written down and closed at once, as a user who cancels.
    void modal_closed(WindowBase& window, void*)
    {
        g_seen.windows.push_back(window.title_wide_get().is_empty()
                ? narrow_of(window.title_get())
                : utf8_from_wide(window.title_wide_get()));
        window.close(CLOSE_FORCED);
    }

    void message_closed(MessageWindow& window)
    {
        const String text = window.message_pane().text_get();
        g_seen.windows.push_back(window.message_pane().wide_is() ? utf8_from_wide(text) : narrow_of(text));
        window.answer_close(MESSAGE_ANSWER_CANCELLED);
    }

    void text_view_closed(TextViewWindow& window)
    {
        const String text = window.pane().text_get();
        g_seen.windows.push_back(narrow_of(window.title_get()) + ": "
            + (window.pane().wide_is() ? utf8_from_wide(text) : narrow_of(text)));
        window.command_post(COMMAND_TEXT_EXIT, 0);
    }

    bool recording_open(const String& target, const String&)
    {
        g_seen.opened.push_back(utf8_from_wide(target));
        return true;
    }

    bool recording_player(const std::vector<std::string>& arguments, ProcessGroup*)
    {
        g_seen.opened.push_back(arguments.empty() ? std::string() : arguments.back());
        return true;
    }

    bool recording_shell(const std::vector<std::string>& arguments, const std::string&)
    {
        g_seen.opened.push_back(arguments.empty() ? std::string() : arguments.back());
        return true;
    }

    bool scripted_chooser(const std::vector<std::string>& arguments, std::string& output, int32_t& exit_code)
    {
        for (const std::string& argument : arguments)
            if (argument.rfind("--title=", 0) == 0 || argument.rfind("--file-filter=", 0) == 0)
                g_seen.chooser_options.push_back(argument);
        output = g_seen.chooser_reply.empty() ? std::string() : g_seen.chooser_reply + "\n";
        exit_code = g_seen.chooser_reply.empty() ? 1 : 0;
        return true;
    }

    class MainCommandsTest : public HeadlessAppTest {
    protected:
        void SetUp() override
        {
            HeadlessAppTest::SetUp();
            g_seen = Seen {};
            WindowBase::modal_start_hook_set(modal_closed, nullptr);
            message_window_shown_hook_set(message_closed);
            text_view_shown_hook_set(text_view_closed);
            shell_open_hook_set(recording_open);
            previous_player = player_runner_set(recording_player);
            previous_chooser = chooser_runner_set(scripted_chooser);
            previous_shell = shell_runner_set(recording_shell);
            // The help viewer is a program on the path: a stand-in writes down its arguments.
            const char* path = getenv("PATH");
            saved_path = path ? path : "";
            const std::string bin = home.at("bin");
            mkdir(bin.c_str(), 0700);
            viewer_log = home.at("viewer-arguments");
            const std::string viewer = bin + "/YHELP.EXE";
            std::ofstream(viewer) << "#!/bin/sh\nprintf '%s\\n' \"$@\" >> '" << viewer_log << "'\n";
            chmod(viewer.c_str(), 0700);
            setenv("PATH", (bin + ":" + saved_path).c_str(), 1);
        }
        void TearDown() override
        {
            setenv("PATH", saved_path.c_str(), 1);
            shell_runner_set(previous_shell);
            chooser_runner_set(previous_chooser);
            player_runner_set(previous_player);
            shell_open_hook_set(nullptr);
            text_view_shown_hook_set(nullptr);
            message_window_shown_hook_set(nullptr);
            WindowBase::modal_start_hook_set(nullptr, nullptr);
            HeadlessAppTest::TearDown();
        }
        // The window with a new project of three songs (files of a folder of the home) and a playlist.
        void app_ready(MainApp& app)
        {
            ASSERT_TRUE(app.main_window_open());
            ASSERT_TRUE(app.project.project_new());
            music = home.at("music/Artist/Album");
            ASSERT_EQ(system(("mkdir -p '" + music + "'").c_str()), 0);
            for (const char* name : { "/1 One.mp3", "/2 Two.mp3", "/3 Three.mp3" }) {
                std::ofstream(music + name) << "not really audio";
                app.project.library.songs.add(wide_from_utf8(music + name), 50);
            }
            app.song_table_fill();
            app.playlist_box.text_set_wide(wide_from_utf8(music + "/1 One.mp3\r\n").data_wide());
            app.command_states_refresh();
        }
        static void app_close(MainApp& app)
        {
            app.project.globals_save_skipped = true;
            app.project.project_close(PROJECT_CLOSE_NO_NOTICE);
            app.close(CLOSE_FORCED);
        }
        // The viewer runs as a process of its own, started and not waited for: its arguments are read
        // once it has written them all (the last is the "/k" topic), or after ten seconds.
        std::vector<std::string> viewer_arguments() const
        {
            std::vector<std::string> lines;
            for (int waited = 0; waited < 10000; waited += 10) {
                lines.clear();
                std::ifstream file(viewer_log);
                for (std::string line; std::getline(file, line);)
                    lines.push_back(line);
                if (!lines.empty() && lines.back().rfind("/k", 0) == 0)
                    break;
                std::this_thread::sleep_for(std::chrono::milliseconds(10));
            }
            return lines;
        }

        std::string saved_path, viewer_log, music;
        PlayerRunner previous_player = nullptr;
        ChooserRunner previous_chooser = nullptr;
        ShellRunner previous_shell = nullptr;
    };

    // Every command id of the window's command list.
    const std::vector<int32_t>& every_command_id()
    {
        static const std::vector<int32_t> ids = { 1001, 1002, 1003, 1004, 1005, 1007, 1011, 1013, 1015, 1016,
            1017, 1019, 1021, 1022, 1023, 1024, 1025, 1027, 1028, 1029, 1030, 1035, 1037, 1039, 1041, 1043,
            1045, 1047, 1049, 1051, 1053, 1055, 1057, 1061, 1063, 1065, 1067, 1069, 1071, 1073, 1075, 1077,
            1079, 1081, 1083, 1087, 1089, 1093, 1095, 1097, 1105, 1106, 1107, 1108, 1109, 1110, 1111, 1112,
            1113, 1114, 1115, 1116, 1117, 1118, 1119, 1120, 1121, 1122, 1123, 1124, 1125, 1126, 1127, 1128,
            1129, 1130, 1131, 1132, 1133, 1134, 1135, 1137, 1138, 1139, 1140, 1141, 1143, 1144, 1145, 1146,
            1147, 1148, 1149, 1150, 1151, 1152, 1154, 1155, 1156, 1157, 1164, 1165, 1167, 1168, 1169, 1170,
            1171, 1172, 1173, 1174, 1175, 11123, 11367, 11377, 11378, 11389 };
        return ids;
    }

    // Every command id of the window's command list, sent to the window with a project open: each has
    // its operation (the remote control's commands are taken by the remote part), and none of them
    // answers that it is not available.
    TEST_F(MainCommandsTest, EveryCommandRunsAndNoneIsUnavailable)
    {
        const std::vector<int32_t>& ids = every_command_id();
        // The update check asks a port where nothing listens; Server Mode ends after its first round.
        ProductIdentity& identity = product_identity();
        const char* saved_information = identity.product_information_file;
        identity.product_information_file = "http://127.0.0.1:9/Products.INI";
        MainApp app;
        app_ready(app);
        app.remote->server_round = [&app](MainRemote&) { app.stop_flag = true; };
        for (int32_t id : ids) {
            SCOPED_TRACE(id);
            const MainCommand* command = main_command_find(id);
            ASSERT_NE(command, nullptr);
            ASSERT_NE(command->run, nullptr);
            ASSERT_NE(command->run, project_layer_command);
            if (command->run == remote_control_command) {
                EXPECT_TRUE(app.remote->command(id)) << "the remote part does not take it";
            } else {
                EXPECT_TRUE(app.command(id, 0));
            }
            ASSERT_TRUE(Window::is_valid(&app) && app.has_handle());
        }
        identity.product_information_file = saved_information;
        for (const std::string& shown : g_seen.windows)
            EXPECT_EQ(shown.find("not available"), std::string::npos) << shown;
        for (const std::string& notice : notices_take())
            EXPECT_EQ(notice.find("not available"), std::string::npos) << notice;
        app_close(app);
    }

    // ---- Every command carried to its windows, each answered ----

    // A text as the form it was made in, as UTF-8 (the sanitizer tree records the forms; elsewhere every
    // text reads as narrow).
    std::string text_of_form(const String& text)
    {
        return text.form() == TextForm::wide ? utf8_from_wide(text) : narrow_of(text);
    }

    // A UTF-16 text that is narrow text read in the wrong form holds units of two printable ASCII bytes.
    bool is_narrow_read_as_wide(const String& wide)
    {
        const char16_t* units = wide.data_wide();
        for (int32_t i = 0; i < wide.length_wide(); ++i) {
            const int high = units[i] >> 8, low = units[i] & 0xff;
            if (high > 0x20 && high < 0x7f && low > 0x20 && low < 0x7f)
                return true;
        }
        return false;
    }

    struct Answered {
        std::map<std::string, int32_t> opened; // how often a window of that title opened for one command
        std::map<std::string, std::vector<std::string>> texts; // title: its controls' and entries' texts
        std::vector<std::string> garbled; // texts read in the wrong form
    };
    Answered g_answered;

    void texts_check(const std::string& where, const String& text)
    {
        if (text.form() == TextForm::wide && is_narrow_read_as_wide(text))
            g_answered.garbled.push_back(where + ": " + text_of_form(text));
    }

    // Every window that runs modally shows its texts (read in their forms), then takes OK the first
    // two times a window of its title opens for a command (lists get their first entry chosen when
    // none is); later ones, and windows that refuse OK, are closed as a user who cancels.
    void modal_answered(WindowBase& window, void*)
    {
        const String& title_wide = window.title_wide_get();
        const std::string title
            = title_wide.is_empty() ? narrow_of(window.title_get()) : utf8_from_wide(title_wide);
        g_seen.windows.push_back(title);
        texts_check(title, title_wide);
        std::vector<std::string>& texts = g_answered.texts[title];
        auto list_read = [&](ListboxControl& list) {
            for (int32_t entry = 0; entry < list.count_get(); ++entry) {
                const String wide = list.entry_text_wide_get(entry);
                texts_check(title, wide);
                texts.push_back(utf8_from_wide(wide));
            }
            if (list.count_get() > 0 && list.current_index_get() < 0)
                list.current_set(0, LIST_REASON_NONE);
        };
        auto* dialog = dynamic_cast<DialogWindow*>(&window);
        for (int32_t i = 0; dialog && i < dialog->builder_get().control_count(); ++i) {
            Control* control = dialog->builder_get().control_at(i);
            const String text = control->text_get();
            texts_check(title, text);
            texts.push_back(text_of_form(text));
            if (auto* list = dynamic_cast<ListboxControl*>(control))
                list_read(*list);
        }
        if (auto* choice = dynamic_cast<ListChoiceWindow*>(&window)) {
            const String prompt = choice->prompt_get().text_get();
            texts_check(title, prompt);
            texts.push_back(text_of_form(prompt));
            list_read(choice->list_get());
        }
        if (dialog && ++g_answered.opened[title] <= 2)
            dialog->command(COMMAND_DIALOG_OK, 0);
        if (WindowBase::is_valid(&window) && window.has_handle() && !window.is_closing())
            window.close(CLOSE_FORCED);
    }

    void message_answered(MessageWindow& window)
    {
        const String text = window.message_pane().text_get();
        g_seen.windows.push_back(window.message_pane().wide_is() ? utf8_from_wide(text) : narrow_of(text));
        if (window.message_pane().wide_is())
            texts_check("message", text);
        // A question asked again and again (Retry) is cancelled the third time.
        if (++g_answered.opened[g_seen.windows.back()] <= 2)
            window.command_post(COMMAND_MESSAGE_ANSWER_FIRST, 0);
        else
            window.answer_close(MESSAGE_ANSWER_CANCELLED);
    }

    // Every command of the table, with songs whose albums carry years, is carried on to the windows it
    // opens and each is answered as a user who takes what is offered: every text each window shows
    // reads in the form it was made in (the sanitizer tree ends the program where one is read as the
    // other); the year and decade choosers list the album's year, and the file chooser gets its title and
    // file types as they read.
    TEST_F(MainCommandsTest, EveryCommandReachesItsWindowsAndTheirTextsReadInTheirForm)
    {
        ProductIdentity& identity = product_identity();
        const char* saved_information = identity.product_information_file;
        identity.product_information_file = "http://127.0.0.1:9/Products.INI";
        MainApp app;
        app_ready(app);
        const std::string album = home.at("music/Band/First (1999)");
        ASSERT_EQ(system(("mkdir -p '" + album + "'").c_str()), 0);
        std::ofstream(album + "/1 Early.mp3") << "not really audio";
        app.project.library.songs.add(wide_from_utf8(album + "/1 Early.mp3"), 50);
        app.song_table_fill();
        // Each command starts from these songs: the ones before it may have deleted, moved or renamed some.
        const SongTable songs = app.project.library.songs;
        // Find All searches the test's music alone.
        app.project.user.find_all_locations2 = setting_narrow(wide_from_utf8(home.at("music")));
        app.remote->server_round = [&app](MainRemote&) { app.stop_flag = true; };
        g_answered = Answered {};
        WindowBase::modal_start_hook_set(modal_answered, nullptr);
        message_window_shown_hook_set(message_answered);
        for (int32_t id : every_command_id()) {
            SCOPED_TRACE(id);
            g_answered.opened.clear();
            app.project.library.songs = songs;
            app.song_table_fill();
            const MainCommand* command = main_command_find(id);
            ASSERT_NE(command, nullptr);
            if (command->run == remote_control_command)
                app.remote->command(id);
            else
                app.command(id, 0);
            ASSERT_TRUE(Window::is_valid(&app) && app.has_handle());
            app.stop_flag = false;
        }
        identity.product_information_file = saved_information;
        EXPECT_TRUE(g_answered.garbled.empty()) << testing::PrintToString(g_answered.garbled);
        using Texts = std::vector<std::string>;
        auto listed = [](const std::string& title, const std::string& text) {
            const Texts& texts = g_answered.texts[title];
            return std::find(texts.begin(), texts.end(), text) != texts.end();
        };
        EXPECT_TRUE(listed("Generate From Decade", "1990s"))
            << testing::PrintToString(g_answered.texts["Generate From Decade"]);
        EXPECT_TRUE(listed("Generate From Year", "1999"));
        // The file chooser is given its title and file types as they read.
        const std::vector<std::string>& options = g_seen.chooser_options;
        for (const char* option :
            { "--title=Import Songs From Project", "--file-filter=Project Files (*.qvp) | *.[qQ][vV][pP]" })
            EXPECT_NE(std::find(options.begin(), options.end(), option), options.end())
                << option << " in " << testing::PrintToString(options);
        app_close(app);
    }

    // The window's menus are the table's: each own menu holds the table's texts in the layout's order,
    // the states follow the rules (the project layer's own last), and the hotkeys run the table's ids.
    // The logs and reports made in UTF-16 are shown whole: each text view shows the text it was given
    // (shown as narrow text, only its first letter could be read).
    TEST_F(MainCommandsTest, LogsAndReportsShowTheirWholeText)
    {
        MainApp app;
        app_ready(app);
        // A tenth of a second of sound to convert.
        const std::string wav = home.at("tone.wav");
        tone_wav_write(wav, 100);
        Mp3ConversionRequest request;
        request.sources.push_back(wide_from_utf8(wav));
        app.convert_to_mp3(request);
        app.mpeg_analyzer_test();
        app.drawer.folder_set(TAB_SONGS);
        app.song_table.statistics_show();
        ASSERT_EQ(g_seen.windows.size(), 3u);
        EXPECT_NE(g_seen.windows[0].find("\nConvert To MP3 performed on "), std::string::npos)
            << g_seen.windows[0];
        EXPECT_NE(g_seen.windows[0].find("Successfully converted 1 songs."), std::string::npos)
            << g_seen.windows[0];
        EXPECT_EQ(g_seen.windows[1].rfind("Test MPEG Analysis: " + music + "/1 One.mp3\r\n", 0), 0u)
            << g_seen.windows[1];
        EXPECT_EQ(g_seen.windows[2].rfind("Table Statistics: Number of rows:\t3", 0), 0u)
            << g_seen.windows[2];
        app_close(app);
    }

    TEST_F(MainCommandsTest, MenusHotkeysAndMenuStatesAreTheTables)
    {
        MainApp app;
        ASSERT_TRUE(app.main_window_open());
        app.project.project_close(PROJECT_CLOSE_NO_NOTICE);
        std::map<std::string, Menu*> menus;
        for (int32_t i = 0; i < app.menu_bar.count(); ++i)
            menus[narrow_of(app.menu_bar.menu_get(i)->title)] = app.menu_bar.menu_get(i);
        for (const MainMenu& layout : main_menus()) {
            if (layout.source != MenuSource::OWN)
                continue;
            SCOPED_TRACE(layout.title);
            ASSERT_TRUE(menus.count(layout.title));
            Menu* menu = menus[layout.title];
            ASSERT_EQ(menu->count(), int32_t(layout.ids.size()));
            for (int32_t i = 0; i < menu->count(); ++i) {
                if (layout.ids[size_t(i)] == MENU_SEPARATOR)
                    continue;
                EXPECT_EQ(menu->option_get(i)->command_id, layout.ids[size_t(i)]);
                EXPECT_EQ(narrow_of(menu->option_get(i)->text),
                    main_command_find(layout.ids[size_t(i)])->menu_text);
            }
        }
        for (const MainCommand& command : main_commands()) {
            std::vector<KeyStroke> keys;
            if (command.key_kind == CommandKeys::HOTKEY && key_list_parse(keys, String(command.keys)) == 1) {
                EXPECT_EQ(app.hotkey_find(keys.front().code, keys.front().modifiers), command.id)
                    << command.keys;
            }
        }
        // No project: Browse For Songs is off in the Import menu, Rip CD stays on, and Save project
        // is off in the File menu (the project layer has the last word on its own commands).
        uint32_t style = 0;
        app.menu_prepare(menus["I&mport"], style);
        EXPECT_FALSE(option_enabled(*menus["I&mport"], BROWSE_SONGS));
        app.menu_prepare(menus["&Tools"], style);
        EXPECT_TRUE(option_enabled(*menus["&Tools"], RIP_CD));
        EXPECT_FALSE(option_enabled(*menus["&Tools"], ALBUM_PLAY));
        Menu* file = app.menu_bar.menu_get(0);
        app.menu_prepare(file, style);
        EXPECT_FALSE(option_enabled(*file, PROJECT_SAVE));
        app.close(CLOSE_FORCED);
    }

    // Who a key belongs to: each key named anywhere on the main window (the command table, every option
    // of the menu bar and its submenus, the window menu, the framework's own hotkeys) with the commands
    // that name it.
    struct KeyOwners {
        std::map<std::pair<int32_t, uint32_t>, std::map<int32_t, std::string>> owners;

        void add(const String& keys_text, int32_t id, const std::string& where)
        {
            std::vector<KeyStroke> keys;
            if (key_list_parse(keys, keys_text) != 1)
                return;
            owners[{ keys.front().code, keys.front().modifiers }].emplace(id, where);
        }
        void menu_add(Menu& menu, const std::string& where)
        {
            for (int32_t i = 0; i < menu.count(); ++i) {
                MenuOption* option = menu.option_get(i);
                const std::string text = narrow_of(option->text_get());
                if (option->submenu)
                    menu_add(*option->submenu.get(), where + " > " + text);
                const size_t tab = text.find('\t');
                if (tab != std::string::npos && option->kind == MENU_OPTION_KIND_COMMAND)
                    add(String(text.substr(tab + 1).c_str()), option->command_id,
                        where + " \"" + text + "\"");
            }
        }
    };

    // No key is bound to two commands: whatever names a key (a menu's key text, the command table, the
    // window's and the framework's hotkeys), that key runs one command, and the one the window runs.
    TEST_F(MainCommandsTest, NoKeyIsBoundToTwoCommands)
    {
        MainApp app;
        ASSERT_TRUE(app.main_window_open());
        KeyOwners keys;
        for (const MainCommand& command : main_commands())
            if (command.key_kind != CommandKeys::NONE)
                keys.add(
                    String(command.keys), command.id, std::string("the command table's ") + command.caption);
        uint32_t style = 0;
        for (int32_t i = 0; i < app.menu_bar.count(); ++i) {
            Menu* menu = app.menu_bar.menu_get(i);
            app.menu_prepare(menu, style);
            keys.menu_add(*menu, "the menu " + narrow_of(menu->title));
        }
        for (const bool maximized : { false, true }) {
            if (maximized)
                app.maximize(0);
            Menu window_menu;
            app.window_menu_build(window_menu, true);
            keys.menu_add(window_menu, "the window menu");
        }
        ASSERT_FALSE(keys.owners.empty());
        for (const auto& [key, owners] : keys.owners) {
            std::string named;
            for (const auto& [id, where] : owners)
                named += "\n  " + std::to_string(id) + " in " + where;
            EXPECT_EQ(owners.size(), 1u) << "one key, several commands:" << named;
            // The key runs the command that names it.
            int32_t runs = app.hotkey_find(key.first, key.second);
            if (runs == 0)
                runs = hotkey_global_find(key.first, key.second);
            if (runs != 0) {
                EXPECT_EQ(runs, owners.begin()->first) << "the key runs another command than" << named;
            }
        }
        app.close(CLOSE_FORCED);
    }

    // The Song menu's commands on the Song Table: without a focus row Open Containing Folder says so;
    // with one it opens the song's folder; Copy Song List puts the selected songs' files on the
    // clipboard; Deselect all leaves no row selected; Browse For Songs adds the chosen files as rows; the
    // table's Edit tags opens the tag editor on the focus row's song.
    TEST_F(MainCommandsTest, SongMenuCommandsWorkOnTheFocusRowAndTheSelection)
    {
        MainApp app;
        app_ready(app);
        app.drawer.folder_set(TAB_SONGS);
        app.layout();
        EXPECT_TRUE(app.command(CONTAINING_FOLDER, 0));
        ASSERT_EQ(g_seen.windows.size(), 1u);
        EXPECT_EQ(g_seen.windows[0], "Please select a song first.");
        EXPECT_TRUE(g_seen.opened.empty());

        ASSERT_TRUE(app.song_table.focus_row_set(1));
        g_seen = Seen {};
        EXPECT_TRUE(app.command(CONTAINING_FOLDER, 0));
        EXPECT_EQ(g_seen.opened, (std::vector<std::string> { music + "/" }));
        EXPECT_TRUE(g_seen.windows.empty());

        app.song_table.row_selected_set(0, true);
        app.song_table.row_selected_set(2, true);
        EXPECT_TRUE(app.command(SONG_LIST_COPY, 0));
        Deque<String> copied;
        ASSERT_TRUE(wnd::clipboard_files_get(copied, 0x2));
        ASSERT_EQ(copied.count(), 2);
        EXPECT_EQ(utf8_from_wide(*copied.at(0)), music + "/1 One.mp3");
        EXPECT_EQ(utf8_from_wide(*copied.at(1)), music + "/3 Three.mp3");
        EXPECT_TRUE(app.command(DESELECT_ALL, 0));
        EXPECT_EQ(app.song_table.selected_rows_count(), 0);

        const std::string four = music + "/4 Four.mp3", five = music + "/5 Five.mp3";
        std::ofstream(four) << "x";
        std::ofstream(five) << "x";
        g_seen = Seen {};
        g_seen.chooser_reply = four + "//" + five;
        EXPECT_TRUE(app.command(BROWSE_SONGS, 0));
        ASSERT_EQ(app.song_table.row_count_get(), 5);
        EXPECT_EQ(utf8_from_wide(app.song_table.cell_text_get_wide(4, SONG_COLUMN_FILE)), five);

        g_seen = Seen {};
        ASSERT_TRUE(app.song_table.focus_row_set(3));
        EXPECT_TRUE(app.command(TABLE_TAGS_EDIT, 0));
        ASSERT_FALSE(g_seen.windows.empty());
        EXPECT_EQ(g_seen.windows[0], "ID3 Tag Editor");
        app_close(app);
    }

    // The Song Table's context menu offers the song commands for what is there: browsing and finding
    // always, the table's tools with rows, the selection's commands with a focus row, and Set rating with
    // more than one selected row.
    TEST_F(MainCommandsTest, SongTableContextMenuFollowsTheRowsAndTheSelection)
    {
        MainApp app;
        app_ready(app);
        app.drawer.folder_set(TAB_SONGS);
        app.layout();
        auto offered = [&app] {
            Menu menu;
            (void)app.context_menu_opening(&app.song_table, menu, Point { 0, 0 });
            std::set<int32_t> ids;
            for (int32_t i = 0; i < menu.count(); ++i)
                ids.insert(menu.option_get(i)->command_id);
            return ids;
        };
        std::set<int32_t> ids = offered();
        for (int32_t id : { BROWSE_SONGS, FIND_ALL_SONGS, TABLE_CHECK, SEARCH })
            EXPECT_TRUE(ids.count(id)) << id;
        EXPECT_FALSE(ids.count(TABLE_TAGS_EDIT));
        ASSERT_TRUE(app.song_table.focus_row_set(0));
        ids = offered();
        for (int32_t id : { STORED_PLAYLIST_ADD, APPEND_SELECTIONS, SONGS_COPY, SONG_LIST_COPY, DELETE_FILE,
                 TABLE_TAGS_EDIT, CONTAINING_FOLDER, PLAY_SELECTIONS })
            EXPECT_TRUE(ids.count(id)) << id;
        EXPECT_FALSE(ids.count(RATING_SET));
        app.song_table.row_selected_set(0, true);
        app.song_table.row_selected_set(1, true);
        EXPECT_TRUE(offered().count(RATING_SET));
        app_close(app);
    }

    std::string ok(const std::string& body)
    {
        return "HTTP/1.1 200 OK\r\nContent-Length: " + std::to_string(body.size()) + "\r\n\r\n" + body;
    }

    // The Help menu's pages open their topics in the help viewer; FAQ's opens the support page; the
    // revision history shows its file; Check For Update asks the maker's product file; the iTunes folder
    // and the folder of the per-user data file open in the file manager.
    TEST_F(MainCommandsTest, HelpPagesUpdatesAndFolders)
    {
        MainApp app;
        app_ready(app);
        const std::vector<std::pair<int32_t, std::string>> pages = { { HELP_IMPORT_MENU, "import menu" },
            { HELP_OPTIONS_MENU, "options menu" }, { HELP_PLAYLIST_MENU, "playlist menu" },
            { HELP_SONG_MENU, "song menu" }, { HELP_SEARCH_MENU, "search menu" },
            { HELP_REMOTE_MENU, "remote menu" }, { HELP_TOOLS_MENU, "tools menu" } };
        for (const auto& [id, topic] : pages) {
            SCOPED_TRACE(topic);
            std::remove(viewer_log.c_str());
            EXPECT_TRUE(app.command(id, 0));
            const std::vector<std::string> arguments = viewer_arguments();
            ASSERT_FALSE(arguments.empty());
            EXPECT_EQ(arguments.back(), "/k" + topic);
        }
        EXPECT_TRUE(g_seen.windows.empty()) << g_seen.windows.front();

        EXPECT_TRUE(app.command(FAQ, 0));
        // The source tree's file: this test's file lies in tests/app/main_window of it.
        const std::string test_file = __FILE__;
        app.revision_history_path
            = test_file.substr(0, test_file.rfind("tests/app/main_window/")) + "resources/rh73105.txt";
        EXPECT_TRUE(app.command(REVISION_HISTORY, 0));
        ASSERT_EQ(g_seen.windows.size(), 1u);
        EXPECT_EQ(g_seen.windows[0].rfind("Revision History: Tembrola revision history", 0), 0u)
            << g_seen.windows[0];

        HttpTestServer server({ ok("[CurrentVersion]\r\nTembrola=24.0\r\n") });
        const std::string address = server.url("/Products.INI");
        ProductIdentity& identity = product_identity();
        const char* saved_information = identity.product_information_file;
        identity.product_information_file = address.c_str();
        EXPECT_TRUE(app.command(CHECK_UPDATE, 0));
        identity.product_information_file = saved_information;
        ASSERT_EQ(g_seen.windows.size(), 2u);
        EXPECT_EQ(g_seen.windows[1], "You have the most recent version of Tembrola, version 24.0.");

        const std::string itunes = home.at("Music/iTunes");
        ASSERT_EQ(system(("mkdir -p '" + itunes + "'").c_str()), 0);
        EXPECT_TRUE(app.command(ITUNES_FOLDER, 0));
        EXPECT_TRUE(app.command(DATA_FOLDER, 0));
        EXPECT_EQ(g_seen.opened,
            (std::vector<std::string> { "https://ostrevane.invalid/support", itunes + "/",
                home.at(".local/share/Ostrevane/Tembrola") + "/" }));
        app_close(app);
    }
}

} // namespace main_commands_test
