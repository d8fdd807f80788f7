// The program as a person at the display uses it (the test's X server): started with a project, its
// main window comes up; its windows are driven by keys and pointer through XTest and read back from
// the X server, as a user drives and sees them.

#include "app/library/project_consent.h"
#include "app/playlist/playlist_generator.h"
#include "tests/app/journeys/journey_support.h"
#include "tests/app/journeys/x11_journey_display.h"
#include "tests/app/remote_test_host.h"
#include "tests/app/wav_fixture.h"
#include "tests/app/x11_window_manager.h"
#include "tests/os/x11_private_server.h"

#include <map>

namespace x11_display_journey_test {

namespace {

    using namespace journey;

    constexpr int WINDOW_WAIT_MS = 20000;

    // The program's main window, once the X server shows it.
    std::optional<ServerWindow> main_window_await(JourneyDisplay& display, ProgramRun& run)
    {
        return display.window_await(
            run.pid(),
            [](const ServerWindow& window) {
                return window.class_name == "Tembrola Window Class" && window.viewable;
            },
            [&] { return !run.wait(0); }, WINDOW_WAIT_MS);
    }

    // The program's windows, for a failure's message.
    std::string windows_describe(JourneyDisplay& display, ProgramRun& run)
    {
        std::string text;
        for (const ServerWindow& window : display.windows_of(run.pid()))
            text += "window \"" + window.title + "\" of class \"" + window.class_name + "\""
                + (window.viewable ? " shown" : " not shown") + (display.focus_in(window) ? ", focused" : "")
                + "\n";
        return text;
    }

    // A shown window of the program with this title.
    std::optional<ServerWindow> titled_await(
        JourneyDisplay& display, ProgramRun& run, const std::string& title)
    {
        return display.window_await(
            run.pid(), [&](const ServerWindow& window) { return window.title == title && window.viewable; },
            [&] { return !run.wait(0); }, WINDOW_WAIT_MS);
    }

    // A WAV file of a short tone (16-bit stereo at 44.1 kHz).
    class X11DisplayJourneyTest : public JourneyTest {
    protected:
        void SetUp() override
        {
            JourneyTest::SetUp();
            ASSERT_NE(getenv("DISPLAY"), nullptr);
            ASSERT_TRUE(display.is_open());
            // The person has "Always save project" on: Exit saves without a question.
            ASSERT_NO_FATAL_FAILURE(
                user_settings_write([](TembrolaProject& user) { user.auto_save_project = true; }));
        }
        bool program_start(
            ProgramRun& run, const std::vector<std::string>& arguments, const std::string& name)
        {
            return run.start(arguments, environment(true), home.path(), name);
        }
        // Real songs: each name's FLAC made with flac and MP3 made with lame from a short tone.
        std::vector<std::string> songs_encode(
            const std::string& folder, const std::vector<std::string>& stems)
        {
            std::filesystem::create_directories(folder);
            const std::string wav = home.at("tone.wav");
            tone_wav_write(wav, 200);
            std::vector<std::string> made;
            for (const std::string& stem : stems) {
                made.push_back(folder + "/" + stem + ".flac");
                EXPECT_EQ(tool_run({ "flac", "--silent", "--force", "-o", made.back(), wav }), 0);
                made.push_back(folder + "/" + stem + ".mp3");
                EXPECT_EQ(tool_run({ "lame", "--quiet", wav, made.back() }), 0);
            }
            return made;
        }
        // For a person to look at when a step did not come about: the screen under TEMBROLA_SCREENSHOTS.
        void screenshot(const char* name)
        {
            if (const char* folder = getenv("TEMBROLA_SCREENSHOTS"))
                (void)display.png_write(std::string(folder) + "/" + name + ".png", 0, 0, 0, 0);
        }
        // How the hand types Alt+F4: F4 let go first, slowly (Alt held until the question shows) or fast;
        // Alt let go first (80 ms between the keys, 60 before F4 goes up); as xdotool's "key alt+F4"
        // sends it (both pressed, then both let go in the same order, 6 ms apart).
        enum class KeyOrder { FourFirstSlowly, FourFirstFast, AltFirst, AsXdotool };
        void exit_question_answers_check(KeyOrder order);
        // Alt+F4 with Alt let go before F4, with the pauses of a person's hand.
        void alt_f4_alt_first()
        {
            display.key_hold("Alt_L", true);
            std::this_thread::sleep_for(std::chrono::milliseconds(80));
            display.key_hold("F4", true);
            std::this_thread::sleep_for(std::chrono::milliseconds(80));
            display.key_hold("Alt_L", false);
            std::this_thread::sleep_for(std::chrono::milliseconds(60));
            display.key_hold("F4", false);
        }
        // A project from elsewhere in the home, whose settings this user never answered for: a player,
        // clients from every network behind 30,000 blanks, and power commands.
        void evil_project_make()
        {
            evil = home.at("evil.qvp");
            player_stand_in_write(bin + "/player", home.at("player-argv"));
            const std::string peers = "192.168.1.0/24" + std::string(30000, ' ') + ",0.0.0.0/0";
            ASSERT_NO_FATAL_FAILURE(project_make(evil, song_files_make(10),
                { { "UsePlayer", Var(true) }, { "Player", Var(String((bin + "/player").c_str())) },
                    { "AllowedPeers", Var(String(peers.c_str())) }, { "AllowPowerCommands", Var(true) } }));
            std::filesystem::remove(home.at(".config/Corvane/registry/HKEY_CURRENT_USER"));
            ASSERT_EQ(chdir(home.path().c_str()), 0);
        }
        friend void project_settings_question_check(
            X11DisplayJourneyTest& test, JourneyDisplay& display, const std::string& evil, bool managed);
        // The runs started minimised ("-m"), with a window manager or without.
        void minimised_messages_check(bool managed);
        void minimised_main_window_check(bool managed);
        void minimised_server_mode_check(bool managed);
        // The program started again with "-one" and nothing else, handing its running copy an empty
        // command line, which gives the running copy's main window back.
        void hand_over_empty()
        {
            ProgramRun second;
            ASSERT_TRUE(program_start(second, { "-one" }, "hand-over"));
            ASSERT_TRUE(second.wait(WINDOW_WAIT_MS)) << second.errors();
            EXPECT_EQ(second.exit_code, COMMAND_LINE_EXIT_DONE) << second.errors();
        }
        friend void handover_waits_check(X11DisplayJourneyTest& test, JourneyDisplay& display, bool managed);
        JourneyDisplay display;
        std::string evil;
    };

    // A project opened by name shows the main window: alone (as "tembrola music.qvp" and the desktop
    // entry's "tembrola %f" start it), with a job, after an open that failed, after a Server Mode that
    // could not start, and while serving (which a client's "<UNPLUG>" then ends).
    TEST_F(X11DisplayJourneyTest, OpeningAProjectByNameShowsTheMainWindow)
    {
        const std::vector<std::string> songs = song_files_make(10);
        const std::string music = home.at("music.qvp");
        ASSERT_NO_FATAL_FAILURE(project_make(music, songs));
        const IP_Address address = server_address_get();
        const int port = free_port_get(address);
        ASSERT_GT(port, 0);
        const std::string serving = home.at("serving.qvp");
        ASSERT_NO_FATAL_FAILURE(
            project_make(serving, songs, { { "RemotePort", Var(String(std::to_string(port).c_str())) } }));
        const std::string bad_peers = home.at("bad-peers.qvp");
        ASSERT_NO_FATAL_FAILURE(project_make(bad_peers, songs,
            { { "RemotePort", Var(String(std::to_string(port).c_str())) },
                { "AllowedPeers", Var(String("not an address")) } }));
        player_stand_in_write(bin + "/xdg-open", home.at("player-argv"));
        ASSERT_EQ(chdir(home.path().c_str()), 0);

        const std::vector<std::vector<std::string>> cases = {
            { "music.qvp" },
            { "-g", music },
            { home.at("missing.qvp") },
            { "-l", bad_peers },
            { "-l", serving },
        };
        for (const std::vector<std::string>& arguments : cases) {
            SCOPED_TRACE(arguments.back());
            ProgramRun run;
            ASSERT_TRUE(program_start(run, arguments, "shown"));
            if (arguments.back() == home.at("missing.qvp")) {
                // The open fails with a message; once it is closed, the window is there.
                const std::optional<ServerWindow> error = titled_await(display, run, "Error");
                ASSERT_TRUE(error.has_value()) << run.errors();
                display.close_request(*error);
            }
            const std::optional<ServerWindow> main = main_window_await(display, run);
            EXPECT_TRUE(main.has_value()) << "the main window stayed unmapped\n"
                                          << windows_describe(display, run) << run.errors();
            if (arguments.front() == "-l" && arguments.back() == serving) {
                ASSERT_TRUE(server_await(address, port, run, WINDOW_WAIT_MS)) << run.errors();
                ASSERT_TRUE(frame_send(address, port, TAG_UNPLUG, "").has_value());
                EXPECT_TRUE(run.wait(WINDOW_WAIT_MS)) << "Server Mode went on after <UNPLUG>";
                EXPECT_EQ(run.exit_code, COMMAND_LINE_EXIT_DONE) << run.errors();
            }
            run.stop();
        }
    }

    // How a project is opened as the program starts, or handed to it.
    enum class OpenedBy { NameInFolder, DesktopEntry, Minimised, StartUpProject, OneCopyHandOver };
    const char* opened_by_name(OpenedBy way)
    {
        switch (way) {
        case OpenedBy::NameInFolder:
            return "tembrola evil.qvp";
        case OpenedBy::DesktopEntry:
            return "tembrola %f";
        case OpenedBy::Minimised:
            return "tembrola -m";
        case OpenedBy::StartUpProject:
            return "the last project reopened at start";
        case OpenedBy::OneCopyHandOver:
            return "tembrola -one, handed to the running copy";
        }
        return "";
    }

    // The main window shown, clicked into and showing the focus, as a person starts to work in it.
    std::optional<ServerWindow> main_window_clicked(JourneyDisplay& display, ProgramRun& run)
    {
        const std::optional<ServerWindow> main = main_window_await(display, run);
        if (!main)
            return std::nullopt;
        display.click(main->x + main->width / 2, main->y + main->height / 2);
        if (!display.ready_await(*main, WINDOW_WAIT_MS))
            return std::nullopt;
        return main;
    }

    // A project from elsewhere (a player, clients from every network behind 30,000 blanks, power
    // commands), opened by each way a person opens one: the question "Project Settings" comes on the
    // screen with the keyboard's focus, Enter answers it "Do not allow", and the main window then shows
    // (minimised when asked for: the program runs on with the question gone). The answer is kept.
    void project_settings_question_check(
        X11DisplayJourneyTest& test, JourneyDisplay& display, const std::string& evil, bool managed)
    {
        int copies = 0;
        for (const OpenedBy way : { OpenedBy::NameInFolder, OpenedBy::DesktopEntry, OpenedBy::Minimised,
                 OpenedBy::StartUpProject, OpenedBy::OneCopyHandOver }) {
            SCOPED_TRACE(opened_by_name(way));
            // A copy of the project of its own for each way: never answered for at its path.
            const std::string name = "evil-" + std::to_string(++copies) + ".qvp";
            const std::string project = test.home.at(name);
            std::filesystem::copy_file(evil, project, std::filesystem::copy_options::overwrite_existing);
            ASSERT_NO_FATAL_FAILURE(test.user_settings_write([&](TembrolaProject& user) {
                user.auto_open_project = true;
                user.last_open_project = way == OpenedBy::StartUpProject ? String(project.c_str()) : String();
            }));
            std::vector<std::string> arguments;
            if (way == OpenedBy::NameInFolder)
                arguments = { name };
            else if (way == OpenedBy::DesktopEntry)
                arguments = { project };
            else if (way == OpenedBy::Minimised)
                arguments = { "-m", project };
            ProgramRun run;
            ASSERT_TRUE(test.program_start(run, arguments, "question"));
            // The running copy shows its window; a second copy hands the project over, and ends once the
            // running copy has carried its command line out.
            ProgramRun second;
            if (way == OpenedBy::OneCopyHandOver) {
                ASSERT_TRUE(main_window_await(display, run).has_value()) << run.errors();
                ASSERT_TRUE(test.program_start(second, { "-one", project }, "hand-over"));
            }
            const std::optional<ServerWindow> question = display.window_await(
                run.pid(),
                [&](const ServerWindow& window) {
                    return window.title == CONSENT_CAPTION && window.viewable && display.focus_in(window)
                        && display.painted(window);
                },
                [&] { return !run.wait(0); }, WINDOW_WAIT_MS);
            ASSERT_TRUE(question.has_value()) << "the question is not on the screen\n"
                                              << windows_describe(display, run) << run.errors();
            if (way == OpenedBy::NameInFolder)
                test.screenshot(managed ? "project-settings-question-managed" : "project-settings-question");
            display.key("Return");
            ASSERT_TRUE(display.gone_await(run.pid(), *question, WINDOW_WAIT_MS))
                << "the question stayed after Enter\n"
                << windows_describe(display, run);
            if (way != OpenedBy::Minimised) {
                const std::optional<ServerWindow> main = main_window_await(display, run);
                EXPECT_TRUE(main.has_value()) << "the main window stayed unmapped after the answer\n"
                                              << windows_describe(display, run) << run.errors();
            }
            EXPECT_FALSE(run.wait(0)) << "the program ended\n" << run.errors();
            if (second.running()) {
                ASSERT_TRUE(second.wait(WINDOW_WAIT_MS)) << second.errors();
                EXPECT_EQ(second.exit_code, COMMAND_LINE_EXIT_DONE) << second.errors();
            }
            // Kept for the project once the question has closed: not asked again, and not allowed.
            const ConsentStore store(consent_project_key(wide_from_utf8(project)));
            const auto deadline
                = std::chrono::steady_clock::now() + std::chrono::milliseconds(WINDOW_WAIT_MS);
            while (store.answer_get(ConsentKind::Power, "1") == ConsentAnswer::None
                && std::chrono::steady_clock::now() < deadline)
                std::this_thread::sleep_for(std::chrono::milliseconds(20));
            EXPECT_EQ(store.answer_get(ConsentKind::Power, "1"), ConsentAnswer::Declined);
            run.stop();
        }
    }

    // Every option of a project file by its key, as the option controls show it once the project is
    // open: the text of a text field, else the value's text.
    std::map<std::string, std::string> option_texts_read(const std::string& project)
    {
        std::map<std::string, std::string> texts;
        MainApp app;
        EXPECT_TRUE(app.main_window_open());
        messages_pump(100); // the start-up project step first
        EXPECT_EQ(app.project.project_open_wide(wide_from_utf8(project), 0), PROJECT_OPENED);
        for (const OptionEntry& entry : option_entries()) {
            Control* control = app.option_controls.control_get(entry.key);
            if (!control)
                continue;
            if (auto* field = dynamic_cast<EditboxControl*>(control)) {
                String text;
                field->text_wide_get(text);
                texts[entry.key] = utf8_from_wide(text);
                continue;
            }
            Var value;
            control->value_get(value);
            const String text = value.to_string();
            texts[entry.key] = std::string(text.data(), size_t(text.length()));
        }
        app.project.globals_save_skipped = true;
        app.project.project_close(PROJECT_CLOSE_NO_NOTICE);
        app.close(0);
        return texts;
    }

    // The program ended by a person with Exit (Alt+F4) in the main window. The person has "Always save
    // project" on (auto_save_on), so the changes are saved without a question.
    void exit_saving(JourneyDisplay& display, ProgramRun& run, const ServerWindow& main)
    {
        ASSERT_TRUE(display.focus_await(main, WINDOW_WAIT_MS));
        display.key("alt+F4");
        ASSERT_TRUE(run.wait(WINDOW_WAIT_MS)) << windows_describe(display, run) << run.errors();
        EXPECT_EQ(run.exit_code, 0) << run.errors();
    }

    // A run started minimised, as "Play with Tembrola" ("-m -c -ps<song>") and the autostart entry
    // ("/gps /c /m") start it: each message it shows (a song name refused, a player that cannot start,
    // the songs a playlist left out) stands on the screen by itself with the keyboard's focus, though
    // the main window is minimised. Enter answers it, and the run ends with its exit code and lets go of
    // the project's turn: a job on the same project right after it has the turn at once.
    void X11DisplayJourneyTest::minimised_messages_check(bool managed)
    {
        const std::string good = home.at("songs/good.mp3");
        const std::vector<std::string> broken
            = { home.at("songs/new\nline.mp3"), home.at("songs/carriage\rreturn.mp3") };
        std::filesystem::create_directories(home.at("songs"));
        for (const std::string& song : { good, broken[0], broken[1] })
            std::ofstream(song) << "x";
        const std::string music = home.at("music.qvp");
        ASSERT_NO_FATAL_FAILURE(project_make(music, { good }));
        const std::string no_player = home.at("no-player.qvp");
        ASSERT_NO_FATAL_FAILURE(project_make(no_player, { good },
            { { "UsePlayer", Var(true) }, { "Player", Var(String(home.at("no such player").c_str())) } }));
        const std::string mixed = home.at("mixed.qvp");
        ASSERT_NO_FATAL_FAILURE(project_make(mixed, { good, broken[0], broken[1] }));
        player_stand_in_write(bin + "/xdg-open", home.at("player-argv"));

        struct Case {
            const char* name;
            std::vector<std::string> arguments;
            std::string project;
            std::string caption;
            int exit_code;
        };
        const std::vector<Case> cases = {
            { "a song name refused", { "-m", "-c", "-ps" + broken[0], music }, music, "Error",
                COMMAND_LINE_EXIT_FAILED },
            { "no player", { "-m", "-c", "-ps" + good, no_player }, no_player, "Error",
                COMMAND_LINE_EXIT_FAILED },
            { "songs left out", { "/gps", "/c", "/m", mixed }, mixed, GENERATE_SHORTFALL_CAPTION,
                COMMAND_LINE_EXIT_DONE },
        };
        for (const Case& c : cases) {
            SCOPED_TRACE(c.name);
            ProgramRun run;
            ASSERT_TRUE(program_start(run, c.arguments, "minimised"));
            const std::optional<ServerWindow> message = display.window_await(
                run.pid(),
                [&](const ServerWindow& window) {
                    return window.title == c.caption && window.viewable && display.focus_in(window)
                        && display.painted(window);
                },
                [&] { return !run.wait(0); }, WINDOW_WAIT_MS);
            ASSERT_TRUE(message.has_value()) << "the message is not on the screen\n"
                                             << windows_describe(display, run) << run.errors();
            EXPECT_EQ(message->transient_for, 0u) << "the message stands above its minimised window";
            if (c.project == music)
                screenshot(managed ? "minimised-run-message-managed" : "minimised-run-message");
            display.key("Return");
            ASSERT_TRUE(run.wait(WINDOW_WAIT_MS)) << "the run goes on after the answer\n"
                                                  << windows_describe(display, run) << run.errors();
            EXPECT_EQ(run.exit_code, c.exit_code) << run.errors();
            // The next job on the project waits for no turn.
            std::vector<std::string> at_once = environment(false);
            at_once.push_back("TEMBROLA_PROJECT_WAIT=0");
            ProgramRun next;
            ASSERT_TRUE(next.start({ "-c", c.project }, at_once, home.path(), "next-job"));
            ASSERT_TRUE(next.wait(WINDOW_WAIT_MS)) << next.errors();
            EXPECT_EQ(next.exit_code, COMMAND_LINE_EXIT_DONE) << next.errors();
        }
    }

    // The main window of a run started minimised: with a window manager it is minimised as any window
    // is, in the window manager's list (a taskbar's entry, Alt+Tab) and iconic, and comes back when a
    // taskbar asks the window manager for it. Without one nothing could show it: it stays off the
    // screen until the program is started again with "-one".
    void X11DisplayJourneyTest::minimised_main_window_check(bool managed)
    {
        const std::string music = home.at("music.qvp");
        ASSERT_NO_FATAL_FAILURE(project_make(music, song_files_make(10)));
        ProgramRun run;
        ASSERT_TRUE(program_start(run, { "-m", music }, "minimised"));
        std::optional<ServerWindow> main;
        if (managed) {
            main = display.window_await(
                run.pid(),
                [&](const ServerWindow& window) {
                    return window.class_name == "Tembrola Window Class" && display.wm_state(window) == 3
                        && display.client_listed(window);
                },
                [&] { return !run.wait(0); }, WINDOW_WAIT_MS);
            ASSERT_TRUE(main.has_value()) << "the main window is not minimised in the window manager's list\n"
                                          << windows_describe(display, run) << run.errors();
            EXPECT_FALSE(main->viewable);
            ASSERT_TRUE(x11_window_manager::activate_ask(main->id));
        } else {
            // The project open (its name in the window's title), and the window not on the screen.
            main = display.window_await(
                run.pid(),
                [&](const ServerWindow& window) {
                    return window.class_name == "Tembrola Window Class"
                        && window.title.find("music") != std::string::npos;
                },
                [&] { return !run.wait(0); }, WINDOW_WAIT_MS);
            ASSERT_TRUE(main.has_value()) << windows_describe(display, run) << run.errors();
            EXPECT_FALSE(main->viewable);
            ASSERT_NO_FATAL_FAILURE(hand_over_empty());
        }
        main = main_window_await(display, run);
        ASSERT_TRUE(main.has_value()) << "the main window did not come back\n"
                                      << windows_describe(display, run) << run.errors();
        ASSERT_TRUE(display.ready_await(*main, WINDOW_WAIT_MS)) << windows_describe(display, run);
        if (managed) {
            EXPECT_EQ(display.wm_state(*main), 1);
        }
        screenshot(managed ? "minimised-main-window-back-managed" : "minimised-main-window-back");
        ASSERT_NO_FATAL_FAILURE(exit_saving(display, run, *main));
    }

    // Server Mode started minimised ("-l -m") on a port another program holds: the question "Address
    // already in use" stands on the screen by itself with the focus. Once the port is free, Enter (Retry)
    // starts the server; its window waits with the minimised main window, and comes back with it
    // painted. A client's "<UNPLUG>" then ends the run.
    void X11DisplayJourneyTest::minimised_server_mode_check(bool managed)
    {
        const IP_Address address = server_address_get();
        std::optional<TakenPort> taken(std::in_place, address.u32_get());
        ASSERT_GT(taken->port(), 0);
        const int port = taken->port();
        const std::string project = home.at("serving.qvp");
        ASSERT_NO_FATAL_FAILURE(project_make(
            project, song_files_make(10), { { "RemotePort", Var(String(std::to_string(port).c_str())) } }));
        ProgramRun run;
        ASSERT_TRUE(program_start(run, { "-l", "-m", project }, "server-minimised"));
        const std::optional<ServerWindow> question = display.window_await(
            run.pid(),
            [&](const ServerWindow& window) {
                return window.title == "Server Mode" && window.viewable && display.focus_in(window)
                    && display.painted(window);
            },
            [&] { return !run.wait(0); }, WINDOW_WAIT_MS);
        ASSERT_TRUE(question.has_value()) << "the question is not on the screen\n"
                                          << windows_describe(display, run) << run.errors();
        screenshot(managed ? "minimised-server-question-managed" : "minimised-server-question");
        taken.reset();
        display.key("Return");
        ASSERT_TRUE(server_await(address, port, run, WINDOW_WAIT_MS))
            << windows_describe(display, run) << run.errors();
        if (managed) {
            const std::optional<ServerWindow> main = display.window_await(
                run.pid(),
                [&](const ServerWindow& window) {
                    return window.class_name == "Tembrola Window Class" && display.wm_state(window) == 3
                        && display.client_listed(window);
                },
                [&] { return !run.wait(0); }, WINDOW_WAIT_MS);
            ASSERT_TRUE(main.has_value()) << "the main window is not minimised in the window manager's list\n"
                                          << windows_describe(display, run) << run.errors();
            ASSERT_TRUE(x11_window_manager::activate_ask(main->id));
        } else {
            ASSERT_NO_FATAL_FAILURE(hand_over_empty());
        }
        const std::optional<ServerWindow> status = display.window_await(
            run.pid(),
            [&](const ServerWindow& window) {
                return window.title == "Server Mode" && window.viewable && display.painted(window);
            },
            [&] { return !run.wait(0); }, WINDOW_WAIT_MS);
        screenshot(managed ? "minimised-server-back-managed" : "minimised-server-back");
        ASSERT_TRUE(status.has_value()) << "the Server Mode window is not shown painted\n"
                                        << windows_describe(display, run) << run.errors();
        ASSERT_TRUE(frame_send(address, port, TAG_UNPLUG, "").has_value());
        ASSERT_TRUE(run.wait(WINDOW_WAIT_MS)) << "Server Mode went on after <UNPLUG>\n" << run.errors();
        EXPECT_EQ(run.exit_code, COMMAND_LINE_EXIT_DONE) << run.errors();
    }

    // A window of the program with this title, shown, focused and painted (a person can read and answer
    // it), that is none of `seen`.
    std::optional<ServerWindow> answerable_await(JourneyDisplay& display, ProgramRun& run,
        const std::string& title, const std::vector<unsigned long>& seen = {})
    {
        return display.window_await(
            run.pid(),
            [&](const ServerWindow& window) {
                return window.title == title && window.viewable && display.focus_in(window)
                    && display.painted(window)
                    && std::find(seen.begin(), seen.end(), window.id) == seen.end();
            },
            [&] { return !run.wait(0); }, WINDOW_WAIT_MS);
    }

    // The main window once its title names the project.
    std::optional<ServerWindow> main_window_naming(
        JourneyDisplay& display, ProgramRun& run, const std::string& name)
    {
        return display.window_await(
            run.pid(),
            [&](const ServerWindow& window) {
                return window.class_name == "Tembrola Window Class" && window.viewable
                    && window.title.find(name) != std::string::npos;
            },
            [&] { return !run.wait(0); }, WINDOW_WAIT_MS);
    }

    // Generate (F9) and Play (F5) in the main window: the player writes down that it ran, or the window
    // refuses it in its message "Error", which is then closed with Enter.
    enum class PlayOutcome { Played, Refused, Neither };
    PlayOutcome generate_and_play(
        JourneyDisplay& display, ProgramRun& run, const ServerWindow& main, const std::string& record)
    {
        if (!display.focus_await(main, WINDOW_WAIT_MS))
            return PlayOutcome::Neither;
        display.key("F9");
        display.key("F5");
        const auto deadline = std::chrono::steady_clock::now() + std::chrono::milliseconds(WINDOW_WAIT_MS);
        while (std::chrono::steady_clock::now() < deadline && !run.wait(0)) {
            if (std::filesystem::exists(record))
                return PlayOutcome::Played;
            for (const ServerWindow& window : display.windows_of(run.pid()))
                if (window.title == "Error" && window.viewable && display.focus_in(window)
                    && display.painted(window)) {
                    display.key("Return");
                    if (!display.gone_await(run.pid(), window, WINDOW_WAIT_MS))
                        return PlayOutcome::Neither;
                    return std::filesystem::exists(record) ? PlayOutcome::Played : PlayOutcome::Refused;
                }
            std::this_thread::sleep_for(std::chrono::milliseconds(20));
        }
        return PlayOutcome::Neither;
    }

    // The title a project file keeps (File > Project properties).
    std::string project_title_in(const std::string& project)
    {
        TembrolaProject saved;
        if (saved.project_open(String(project.c_str()), PROJECT_SILENT) != PROJECT_OPENED)
            return "(not opened)";
        return std::string(saved.project_title.data(), size_t(saved.project_title.length()));
    }

    // Two projects opened from a launcher: a.qvp starts the program and asks "Project Settings" about its
    // player; before the question is answered, "tembrola -one b.qvp" hands b.qvp (a player of its own)
    // over. The hand-over waits: the question that names a.qvp is the only one until it is answered
    // ("Allow"), then b.qvp opens and asks its own, answered "Do not allow". The answers are kept for the
    // project each named, and b.qvp's player is refused on Play. Then, with File > Project properties
    // open on b.qvp, "-one c.qvp" waits too: the title typed and OK go into b.qvp (saved as it closes,
    // "Always save project"), and c.qvp opens afterwards.
    void handover_waits_check(X11DisplayJourneyTest& test, JourneyDisplay& display, bool managed)
    {
        const std::vector<std::string> songs = test.song_files_make(20);
        const std::string first = test.home.at("a.qvp");
        const std::string second = test.home.at("b.qvp");
        const std::string third = test.home.at("c.qvp");
        const std::string player_a = test.bin + "/player-a";
        const std::string player_b = test.bin + "/player-b";
        const std::string played_b = test.home.at("b-played");
        player_stand_in_write(player_a, test.home.at("a-played"));
        player_stand_in_write(player_b, played_b);
        ASSERT_NO_FATAL_FAILURE(test.project_make(
            first, songs, { { "UsePlayer", Var(true) }, { "Player", Var(String(player_a.c_str())) } }));
        ASSERT_NO_FATAL_FAILURE(test.project_make(
            second, songs, { { "UsePlayer", Var(true) }, { "Player", Var(String(player_b.c_str())) } }));
        ASSERT_NO_FATAL_FAILURE(test.project_make(third, songs));
        std::filesystem::remove(test.home.at(".config/Corvane/registry/HKEY_CURRENT_USER"));
        ASSERT_EQ(chdir(test.home.path().c_str()), 0);
        const std::string suffix = managed ? "-managed" : "";

        ProgramRun run;
        ASSERT_TRUE(test.program_start(run, { first }, "first"));
        const std::optional<ServerWindow> question = answerable_await(display, run, CONSENT_CAPTION);
        ASSERT_TRUE(question.has_value()) << windows_describe(display, run) << run.errors();
        ProgramRun handing;
        ASSERT_TRUE(test.program_start(handing, { "-one", second }, "hand-over-question"));
        ASSERT_TRUE(handing.wait(WINDOW_WAIT_MS)) << handing.errors();
        EXPECT_EQ(handing.exit_code, COMMAND_LINE_EXIT_DONE) << handing.errors();
        // Each question as a person answers it, by what it names: a.qvp's "Allow" (Right, Enter), any
        // other "Do not allow" (Enter).
        std::vector<unsigned long> answered;
        for (int i = 0; i < 2; ++i) {
            const std::optional<ServerWindow> shown
                = answerable_await(display, run, CONSENT_CAPTION, answered);
            ASSERT_TRUE(shown.has_value()) << "question " << i + 1 << " is not on the screen\n"
                                           << windows_describe(display, run) << run.errors();
            test.screenshot(("hand-over-question-" + std::to_string(i + 1) + suffix).c_str());
            if (shown->id == question->id) {
                display.key("Right");
                display.key("Return");
            } else {
                display.key("Return");
            }
            ASSERT_TRUE(display.gone_await(run.pid(), *shown, WINDOW_WAIT_MS))
                << windows_describe(display, run);
            answered.push_back(shown->id);
        }
        EXPECT_EQ(answered.front(), question->id) << "b.qvp's question came over a.qvp's";
        std::optional<ServerWindow> main = main_window_naming(display, run, "b.qvp");
        ASSERT_TRUE(main.has_value()) << "b.qvp did not open after the question\n"
                                      << windows_describe(display, run) << run.errors();
        EXPECT_EQ(generate_and_play(display, run, *main, played_b), PlayOutcome::Refused)
            << "b.qvp's player, never allowed, was not refused";
        EXPECT_FALSE(std::filesystem::exists(played_b)) << "b.qvp's player ran";
        const ConsentStore store_a(consent_project_key(wide_from_utf8(first)));
        const ConsentStore store_b(consent_project_key(wide_from_utf8(second)));
        EXPECT_EQ(store_a.answer_get(ConsentKind::Player, player_a), ConsentAnswer::Allowed);
        EXPECT_EQ(store_b.answer_get(ConsentKind::Player, player_b), ConsentAnswer::Declined);
        EXPECT_EQ(store_b.answer_get(ConsentKind::Player, player_a), ConsentAnswer::None)
            << "a.qvp's answer was kept for b.qvp";

        // File > Project properties on b.qvp, and c.qvp handed over while it is open.
        ASSERT_TRUE(display.focus_await(*main, WINDOW_WAIT_MS)) << windows_describe(display, run);
        display.key("alt+f");
        display.key("p");
        display.key("Return");
        const std::optional<ServerWindow> dialog = answerable_await(display, run, "Project Properties");
        ASSERT_TRUE(dialog.has_value()) << windows_describe(display, run) << run.errors();
        ProgramRun handing_again;
        ASSERT_TRUE(test.program_start(handing_again, { "-one", third }, "hand-over-dialog"));
        ASSERT_TRUE(handing_again.wait(WINDOW_WAIT_MS)) << handing_again.errors();
        EXPECT_EQ(handing_again.exit_code, COMMAND_LINE_EXIT_DONE) << handing_again.errors();
        ASSERT_TRUE(display.focus_await(*dialog, WINDOW_WAIT_MS)) << windows_describe(display, run);
        display.type("Set for b");
        test.screenshot(("hand-over-properties" + suffix).c_str());
        display.key("Return");
        ASSERT_TRUE(display.gone_await(run.pid(), *dialog, WINDOW_WAIT_MS)) << windows_describe(display, run);
        main = main_window_naming(display, run, "c.qvp");
        ASSERT_TRUE(main.has_value()) << "c.qvp did not open after the dialog\n"
                                      << windows_describe(display, run) << run.errors();
        test.screenshot(("hand-over-done" + suffix).c_str());
        EXPECT_EQ(project_title_in(second), "Set for b");
        EXPECT_EQ(project_title_in(third), "");
        ASSERT_NO_FATAL_FAILURE(exit_saving(display, run, *main));
        EXPECT_EQ(project_title_in(third), "");
    }

    // Find All Songs as a person runs it: Import > Find all songs from the keyboard, a click into the
    // folder box, the folder of real FLAC and MP3 files typed over the default places, OK; the report,
    // then the report closed with Escape and the program ended with Alt+F4, which saves the project. The
    // songs are in the Song Table, each once, by its plain path, whatever characters their names hold
    // (but a ';', which joins the files of one row).
    TEST_F(X11DisplayJourneyTest, FindAllSongsByKeyboardAndMouse)
    {
        const std::string music = home.at("Music");
        std::vector<std::string> songs = songs_encode(music + "/Artist/Album", { "01 One", "02 Two" });
        std::ofstream(music + "/Artist/Album/cover.jpg") << "not a song";
        std::filesystem::create_directories(music + "/Who Are You?");
        for (const char* name : { "/Why?.mp3", "/Say \"Hi\".mp3", "/AC|DC - Live.mp3", "/<Intro>.mp3",
                 "/Who Are You?/01 Who.mp3", "/a;b.mp3" }) {
            std::filesystem::copy_file(songs.front(), music + name);
            if (std::string(name).find(';') == std::string::npos)
                songs.push_back(music + name);
        }
        const std::string project = home.at("library.qvp");
        ASSERT_NO_FATAL_FAILURE(project_make(project, {}));

        ProgramRun run;
        ASSERT_TRUE(program_start(run, { project }, "find-all"));
        const std::optional<ServerWindow> main = main_window_clicked(display, run);
        ASSERT_TRUE(main.has_value()) << run.errors();
        display.key("alt+m");
        display.key("f");
        const std::optional<ServerWindow> dialog = titled_await(display, run, "Find All Songs");
        ASSERT_TRUE(dialog.has_value()) << run.errors();
        ASSERT_TRUE(display.ready_await(*dialog, WINDOW_WAIT_MS));
        screenshot("find-all-dialog");
        // The folder box fills the middle of the window.
        display.click(dialog->x + dialog->width / 2, dialog->y + dialog->height / 2);
        display.key("ctrl+a");
        display.type(music);
        display.key("Tab");
        display.key("Return");
        // The wait window while the search runs ("Finding all songs..." and Abort), then the report: a
        // window of the same title whose middle, once painted, is the white pane of its text (a wait
        // window just shown and not painted yet is white all over: Escape would go to it).
        const std::optional<ServerWindow> report = display.window_await(
            run.pid(),
            [&](const ServerWindow& window) {
                if (window.title != "Find All Songs" || !window.viewable || window.id == dialog->id
                    || !display.focus_in(window) || !display.painted(window))
                    return false;
                const std::vector<uint32_t> middle = display.pixels(
                    window.x + window.width / 2 - 10, window.y + window.height / 2 - 5, 20, 10);
                return !middle.empty()
                    && std::count(middle.begin(), middle.end(), 0xFFFFFFu)
                    > std::ptrdiff_t(middle.size() / 2);
            },
            [&] { return !run.wait(0); }, WINDOW_WAIT_MS);
        screenshot("find-all-report");
        ASSERT_TRUE(report.has_value()) << run.errors();
        display.key("Escape");
        ASSERT_TRUE(display.gone_await(run.pid(), *report, WINDOW_WAIT_MS))
            << "the report stayed open after Escape\n"
            << windows_describe(display, run);
        ASSERT_NO_FATAL_FAILURE(exit_saving(display, run, *main));

        TembrolaProject saved;
        ASSERT_EQ(saved.project_open(String(project.c_str()), PROJECT_SILENT), PROJECT_OPENED);
        std::vector<std::string> found;
        for (int32_t row = 0; row < saved.library.songs.count(); ++row)
            found.push_back(utf8_from_wide(saved.library.songs.row(row).file));
        std::sort(found.begin(), found.end());
        std::sort(songs.begin(), songs.end());
        EXPECT_EQ(found, songs);
    }

    // The player chosen on the Details tab, as a person chooses it: the tab from the keyboard, "Use
    // non-default media player:" checked and the stand-in's path typed; saved on Exit. Started again,
    // Generate (F9) and Play (F5) hand the playlist to the stand-in; saved again, every option is as
    // it was set, with the texts of the project's other fields too.
    TEST_F(X11DisplayJourneyTest, PlayerChosenOnTheDetailsTabIsKeptAndPlays)
    {
        const std::string project = home.at("party.qvp");
        const std::vector<std::pair<const char*, Var>> texts
            = { { "PlayerCaption", Var(String("mpv")) }, { "PlayerClass", Var(String("mpv-window")) },
                  { "RemoteIP", Var(String("192.168.1.20")) }, { "ServerName", Var(String("box")) },
                  { "AllowedPeers", Var(String("10.0.0.0/8, 192.168.1.7")) } };
        ASSERT_NO_FATAL_FAILURE(project_make(project, song_files_make(60), texts));
        const std::string player = bin + "/player";
        const std::string received = home.at("player-argv");
        player_stand_in_write(player, received);

        ProgramRun first;
        ASSERT_TRUE(program_start(first, { project }, "choose"));
        std::optional<ServerWindow> main = main_window_clicked(display, first);
        ASSERT_TRUE(main.has_value()) << first.errors();
        // From the playlist box back to the tabs, then two tabs on: Details. Its tenth control is the
        // check box, the next the player's field.
        display.key("shift+Tab");
        display.key("Right");
        display.key("Right");
        for (int i = 0; i < 10; ++i)
            display.key("Tab");
        display.key("space");
        display.key("Tab");
        display.type(player);
        ASSERT_NO_FATAL_FAILURE(exit_saving(display, first, *main));
        const std::map<std::string, std::string> chosen = option_texts_read(project);
        EXPECT_EQ(chosen.at("UsePlayer"), "1");
        EXPECT_EQ(chosen.at("Player"), player);

        ProgramRun second;
        ASSERT_TRUE(program_start(second, { project }, "play"));
        main = main_window_clicked(display, second);
        ASSERT_TRUE(main.has_value()) << second.errors();
        display.key("F9");
        display.key("F5");
        ASSERT_TRUE(file_await(received, WINDOW_WAIT_MS)) << second.errors();
        EXPECT_EQ(file_text(received), data_folder + "/playlist.m3u\n");
        ASSERT_NO_FATAL_FAILURE(exit_saving(display, second, *main));
        const std::map<std::string, std::string> kept = option_texts_read(project);
        EXPECT_EQ(kept, chosen);
        for (const auto& [key, value] : texts)
            EXPECT_EQ(kept.at(key), std::string(value.to_string().data())) << key;
    }

    // "TotalGenerated" of a project file.
    uint32_t total_generated_in(const std::string& project)
    {
        TembrolaProject saved;
        if (saved.project_open(String(project.c_str()), PROJECT_SILENT) != PROJECT_OPENED)
            return 0;
        return saved.library.total_generated;
    }

    // A person opens the project through a link (the name a crontab uses for today's project), makes a
    // playlist and saves with Ctrl+Shift+S while a job through the file's own name saves in between: the
    // window's Save asks first (the job's save is seen through the link), "Save over it" saves into the file
    // the link leads to, and the link stays a link. The title keeps the name that was opened.
    TEST_F(X11DisplayJourneyTest, SaveInTheWindowThroughALinkWritesTheFileItLeadsTo)
    {
        const std::string player = bin + "/player";
        const std::string received = home.at("player-argv");
        player_stand_in_write(player, received);
        player_stand_in_write(bin + "/xdg-open", home.at("job-player-argv"));
        std::filesystem::create_directories(home.at("venue"));
        const std::string real = std::filesystem::canonical(home.path()).string() + "/venue/shared.qvp";
        ASSERT_NO_FATAL_FAILURE(project_make(real, song_files_make(300),
            { { "UsePlayer", Var(true) }, { "Player", Var(String(player.c_str())) } }));
        const std::string link = home.at("current.qvp");
        std::filesystem::create_symlink(real, link);
        ASSERT_EQ(chdir(home.path().c_str()), 0);

        ProgramRun run;
        ASSERT_TRUE(program_start(run, { link }, "window"));
        const std::optional<ServerWindow> main = main_window_clicked(display, run);
        ASSERT_TRUE(main.has_value()) << run.errors();
        EXPECT_NE(main->title.find(link), std::string::npos) << main->title;
        ASSERT_TRUE(display.focus_await(*main, WINDOW_WAIT_MS));
        display.key("F9");
        display.key("F5");
        ASSERT_TRUE(file_await(received, WINDOW_WAIT_MS)) << "nothing was played";

        ProgramRun job;
        ASSERT_TRUE(job.start({ "-g", "-c", real }, environment(false), home.path(), "job"));
        ASSERT_TRUE(job.wait(WINDOW_WAIT_MS)) << "the job did not end";
        EXPECT_EQ(job.exit_code, COMMAND_LINE_EXIT_DONE) << job.errors();
        const std::string job_saved = file_text(real);

        display.key("ctrl+shift+s");
        const std::optional<ServerWindow> question = display.window_await(
            run.pid(),
            [&](const ServerWindow& window) {
                return window.title == "Project changed by another program" && window.viewable
                    && display.focus_in(window) && display.painted(window);
            },
            [&] { return !run.wait(0); }, WINDOW_WAIT_MS);
        ASSERT_TRUE(question.has_value()) << windows_describe(display, run) << run.errors();
        EXPECT_EQ(question->transient_for, main->id) << "the question is not kept above its window";
        // Its text drawn (the middle of the window no longer its first black), for the person's look.
        const auto drawn_by = std::chrono::steady_clock::now() + std::chrono::milliseconds(WINDOW_WAIT_MS);
        while (display.pixels(question->x + question->width / 2, question->y + question->height / 2, 1, 1)
                == std::vector<uint32_t> { 0 }
            && std::chrono::steady_clock::now() < drawn_by)
            std::this_thread::sleep_for(std::chrono::milliseconds(20));
        screenshot("link-save-question");
        display.key("s");
        ASSERT_TRUE(display.gone_await(run.pid(), *question, WINDOW_WAIT_MS))
            << windows_describe(display, run);
        const auto deadline = std::chrono::steady_clock::now() + std::chrono::milliseconds(WINDOW_WAIT_MS);
        while (file_text(real) == job_saved && std::chrono::steady_clock::now() < deadline)
            std::this_thread::sleep_for(std::chrono::milliseconds(20));
        EXPECT_NE(file_text(real), job_saved) << "Save over it did not save";
        ASSERT_TRUE(display.focus_await(*main, WINDOW_WAIT_MS)) << windows_describe(display, run);
        screenshot("link-saved");
        EXPECT_TRUE(std::filesystem::is_symlink(std::filesystem::symlink_status(link)));
        std::error_code error;
        EXPECT_EQ(std::filesystem::read_symlink(link, error).string(), real);
        // The window's playlist, made before the job's: its memory is the window's only.
        EXPECT_EQ(total_generated_in(real), 100u);
        const std::string saved = file_text(real);
        for (const auto& entry : std::filesystem::directory_iterator(home.path()))
            EXPECT_NE(entry.path().filename().string().rfind(".current.qvp", 0), 0u) << entry.path();

        ASSERT_NO_FATAL_FAILURE(exit_saving(display, run, *main));
        EXPECT_EQ(file_text(real), saved);
        EXPECT_TRUE(std::filesystem::is_symlink(std::filesystem::symlink_status(link)));
    }

    // A cron job saves the project while a person has it open in the window. Save in the window then
    // asks before it writes over the job's work ("Project changed by another program", standing above the
    // main window), and each answer does what it says: Enter and Escape give Cancel, which leaves the
    // job's file as it is; "Open their version" (O) opens the project as the job saved it; "Save over it"
    // (S) saves the window's project over it and keeps the job's version as a backup of the project. The
    // keys of Save (Ctrl+Shift+S) are let go in the order they were pressed, then the modifiers first.
    TEST_F(X11DisplayJourneyTest, SaveAfterAJobSavedTheProjectAsksBeforeWritingOverIt)
    {
        const std::string player = bin + "/player";
        const std::string received = home.at("player-argv");
        player_stand_in_write(player, received);
        player_stand_in_write(bin + "/xdg-open", home.at("job-player-argv"));
        const std::string project = home.at("shared.qvp");
        ASSERT_NO_FATAL_FAILURE(project_make(project, song_files_make(300),
            { { "UsePlayer", Var(true) }, { "Player", Var(String(player.c_str())) } }));
        // The jobs start where cron starts them, in a folder that is there (an earlier test's is gone).
        ASSERT_EQ(chdir(home.path().c_str()), 0);
        const auto job_run = [&](const char* name) {
            ProgramRun job;
            ASSERT_TRUE(job.start({ "-g", "-c", project }, environment(false), home.path(), name));
            ASSERT_TRUE(job.wait(WINDOW_WAIT_MS)) << "the job did not end";
            EXPECT_EQ(job.exit_code, COMMAND_LINE_EXIT_DONE) << job.errors();
            EXPECT_EQ(job.errors(), "");
        };
        const auto generate_and_play = [&](const ServerWindow& main) {
            ASSERT_TRUE(display.focus_await(main, WINDOW_WAIT_MS));
            std::filesystem::remove(received);
            display.key("F9");
            display.key("F5");
            ASSERT_TRUE(file_await(received, WINDOW_WAIT_MS)) << "nothing was played";
        };

        ProgramRun run;
        ASSERT_TRUE(program_start(run, { project }, "window"));
        const std::optional<ServerWindow> main = main_window_clicked(display, run);
        ASSERT_TRUE(main.has_value()) << run.errors();
        const auto question_await = [&] {
            return display.window_await(
                run.pid(),
                [&](const ServerWindow& window) {
                    return window.title == "Project changed by another program" && window.viewable
                        && display.focus_in(window) && display.painted(window);
                },
                [&] { return !run.wait(0); }, WINDOW_WAIT_MS);
        };
        const auto question_answer = [&](const char* key) {
            const std::optional<ServerWindow> question = question_await();
            ASSERT_TRUE(question.has_value()) << windows_describe(display, run) << run.errors();
            EXPECT_EQ(question->transient_for, main->id) << "the question is not kept above its window";
            screenshot((std::string("changed-project-question-") + key).c_str());
            display.key(key);
            ASSERT_TRUE(display.gone_await(run.pid(), *question, WINDOW_WAIT_MS))
                << "the question stayed after " << key << "\n"
                << windows_describe(display, run);
            ASSERT_TRUE(display.focus_await(*main, WINDOW_WAIT_MS)) << windows_describe(display, run);
        };

        // The person's playlist, then the job's, which the job saves.
        ASSERT_NO_FATAL_FAILURE(generate_and_play(*main));
        ASSERT_NO_FATAL_FAILURE(job_run("first-job"));
        const std::string first_job = file_text(project);
        EXPECT_EQ(total_generated_in(project), 100u);

        // Save, the keys let go as pressed: Enter, then Escape, give Cancel and leave the job's project.
        for (const char* key : { "Return", "Escape" }) {
            SCOPED_TRACE(key);
            display.key("ctrl+shift+s");
            ASSERT_NO_FATAL_FAILURE(question_answer(key));
            EXPECT_FALSE(run.wait(0)) << run.errors();
            EXPECT_EQ(file_text(project), first_job) << key << " wrote over the job's project";
        }

        // Save, the modifiers let go first: No opens the project as the job saved it.
        for (const char* name : { "Control_L", "Shift_L", "s" })
            display.key_hold(name, true);
        display.key_hold("Control_L", false);
        display.key_hold("Shift_L", false);
        display.key_hold("s", false);
        ASSERT_NO_FATAL_FAILURE(question_answer("o"));
        EXPECT_EQ(file_text(project), first_job);

        // A second job, then the person's next playlist, made from the first job's memory, which the window
        // now has; "Save over it" saves it over the second job's project.
        ASSERT_NO_FATAL_FAILURE(job_run("second-job"));
        const std::string second_job = file_text(project);
        EXPECT_EQ(total_generated_in(project), 200u);
        ASSERT_NO_FATAL_FAILURE(generate_and_play(*main));
        display.key("ctrl+shift+s");
        ASSERT_NO_FATAL_FAILURE(question_answer("s"));
        // The save runs once the question has closed.
        const auto deadline = std::chrono::steady_clock::now() + std::chrono::milliseconds(WINDOW_WAIT_MS);
        while (file_text(project) == second_job && std::chrono::steady_clock::now() < deadline)
            std::this_thread::sleep_for(std::chrono::milliseconds(20));
        EXPECT_NE(file_text(project), second_job) << "Save over it did not save";
        // The second job's version is kept among the project's backups.
        bool kept = false;
        for (const auto& entry : std::filesystem::recursive_directory_iterator(home.path()))
            kept = kept
                || (entry.is_regular_file() && entry.path().extension().string().rfind(".bk", 0) == 0
                    && file_text(entry.path().string()) == second_job);
        EXPECT_TRUE(kept) << "the version the job saved is in no backup";
        // The first job's picks and the window's second playlist.
        EXPECT_EQ(total_generated_in(project), 200u);
        const std::string saved = file_text(project);

        // Saved: Exit ("Always save project") has nothing more to save and asks nothing.
        ASSERT_NO_FATAL_FAILURE(exit_saving(display, run, *main));
        EXPECT_EQ(file_text(project), saved);
    }

    // Alt+F4 on a project with changes ("Always save project" off) asks "Save changes?", which stands
    // above the main window (transient for it), and each answer does what it says, whether the person
    // types fast (Alt let go at once, the answer as soon as the question shows) or slowly (Alt held
    // until the question shows, the answer after a look at it), and whichever key the hand lets go
    // first: Enter, keypad Enter and Y save and end the program, N ends it without saving, Escape keeps
    // it open with the changes and gives the keys back to the main window (then Alt+F4 and N end it).
    // Where Alt went up first, the project saved is opened again by a second run, which finds no
    // changes in it: Alt+F4 ends that run without a question and leaves the file as it was saved. Each
    // key order is a test of its own (ten runs of the program each or more).
    void X11DisplayJourneyTest::exit_question_answers_check(KeyOrder order)
    {
        const bool slow = order == KeyOrder::FourFirstSlowly;
        const char* const order_names[] = { "F4 let go first, typed slowly", "F4 let go first, typed fast",
            "Alt let go first", "as xdotool key alt+F4" };
        ASSERT_NO_FATAL_FAILURE(
            user_settings_write([](TembrolaProject& user) { user.auto_save_project = false; }));
        enum class Outcome { Saved, Discarded, StaysOpen };
        struct Answer {
            const char* key;
            Outcome outcome;
        };
        const Answer answers[] = { { "Return", Outcome::Saved }, { "KP_Enter", Outcome::Saved },
            { "y", Outcome::Saved }, { "n", Outcome::Discarded }, { "Escape", Outcome::StaysOpen } };
        const std::vector<std::string> songs = song_files_make(30);
        const std::string player = bin + "/player";
        const std::string received = home.at("player-argv");
        player_stand_in_write(player, received);
        for (const Answer& answer : answers) {
            SCOPED_TRACE(std::string(answer.key) + ", " + order_names[int(order)]);
            const std::string project = home.at("changed.qvp");
            ASSERT_NO_FATAL_FAILURE(project_make(
                project, songs, { { "UsePlayer", Var(true) }, { "Player", Var(String(player.c_str())) } }));
            const std::string before = file_text(project);
            ProgramRun run;
            ASSERT_TRUE(program_start(run, { project }, "alt-f4"));
            const std::optional<ServerWindow> main = main_window_clicked(display, run);
            ASSERT_TRUE(main.has_value()) << run.errors();
            // Generate and Play: the picks change, so the project has changes once the player has
            // the playlist.
            std::filesystem::remove(received);
            display.key("F9");
            display.key("F5");
            ASSERT_TRUE(file_await(received, WINDOW_WAIT_MS)) << "nothing was played\n" << run.errors();
            const auto question_await = [&] {
                return display.window_await(
                    run.pid(),
                    [&](const ServerWindow& window) {
                        return window.title == "Save changes?" && window.viewable && display.focus_in(window)
                            && display.painted(window);
                    },
                    [&] { return !run.wait(0); }, WINDOW_WAIT_MS);
            };
            std::optional<ServerWindow> question;
            if (slow) {
                display.key_hold("Alt_L", true);
                display.key_hold("F4", true);
                display.key_hold("F4", false);
                question = question_await();
                std::this_thread::sleep_for(std::chrono::milliseconds(300));
                display.key_hold("Alt_L", false);
                std::this_thread::sleep_for(std::chrono::milliseconds(300));
            } else if (order == KeyOrder::AltFirst) {
                alt_f4_alt_first();
                question = question_await();
            } else if (order == KeyOrder::AsXdotool) {
                for (const auto& [key, down] : { std::pair { "Alt_L", true }, std::pair { "F4", true },
                         std::pair { "Alt_L", false }, std::pair { "F4", false } }) {
                    display.key_hold(key, down);
                    std::this_thread::sleep_for(std::chrono::milliseconds(6));
                }
                question = question_await();
            } else {
                display.key("alt+F4");
                question = question_await();
            }
            ASSERT_TRUE(question.has_value()) << windows_describe(display, run) << run.errors();
            EXPECT_EQ(question->transient_for, main->id) << "the question is not kept above its window";
            screenshot(order == KeyOrder::AltFirst ? "alt-f4-alt-first-question" : "alt-f4-question");
            display.key(answer.key);
            if (answer.outcome == Outcome::StaysOpen) {
                ASSERT_TRUE(display.gone_await(run.pid(), *question, WINDOW_WAIT_MS))
                    << "the question stayed after " << answer.key << "\n"
                    << windows_describe(display, run);
                EXPECT_FALSE(run.wait(500)) << "the program ended on Cancel";
                EXPECT_EQ(file_text(project), before);
                ASSERT_TRUE(display.focus_await(*main, WINDOW_WAIT_MS)) << windows_describe(display, run);
                display.key("alt+F4");
                ASSERT_TRUE(question_await().has_value()) << windows_describe(display, run) << run.errors();
                display.key("n");
            }
            ASSERT_TRUE(run.wait(WINDOW_WAIT_MS)) << "still running after " << answer.key << "\n"
                                                  << windows_describe(display, run) << run.errors();
            EXPECT_EQ(run.exit_code, 0) << run.errors();
            if (answer.outcome != Outcome::Saved) {
                EXPECT_EQ(file_text(project), before) << "the project was saved";
                continue;
            }
            const std::string saved = file_text(project);
            EXPECT_NE(saved, before) << "the changes were not saved";
            if (order != KeyOrder::AltFirst)
                continue;
            ProgramRun again;
            ASSERT_TRUE(program_start(again, { project }, "alt-f4-again"));
            const std::optional<ServerWindow> reopened = main_window_clicked(display, again);
            ASSERT_TRUE(reopened.has_value()) << again.errors();
            alt_f4_alt_first();
            ASSERT_TRUE(again.wait(WINDOW_WAIT_MS)) << "the project saved opened with changes\n"
                                                    << windows_describe(display, again) << again.errors();
            EXPECT_EQ(again.exit_code, 0) << again.errors();
            EXPECT_EQ(file_text(project), saved) << "the project saved changed on its second run";
        }
    }

    TEST_F(X11DisplayJourneyTest, AltF4WithChangesAsksAndEachAnswerDoesWhatItSaysTypedSlowly)
    {
        exit_question_answers_check(KeyOrder::FourFirstSlowly);
    }

    TEST_F(X11DisplayJourneyTest, AltF4WithChangesAsksAndEachAnswerDoesWhatItSaysTypedFast)
    {
        exit_question_answers_check(KeyOrder::FourFirstFast);
    }

    TEST_F(X11DisplayJourneyTest, AltF4WithChangesAsksAndEachAnswerDoesWhatItSaysAltLetGoFirst)
    {
        exit_question_answers_check(KeyOrder::AltFirst);
    }

    TEST_F(X11DisplayJourneyTest, AltF4WithChangesAsksAndEachAnswerDoesWhatItSaysAsXdotoolTypesIt)
    {
        exit_question_answers_check(KeyOrder::AsXdotool);
    }

    // An X server of the test's own with a window manager (openbox), which binds Alt+F4 itself: the program
    // sees the Alt, the window manager takes the F4 and asks the window to close.
    class ScreenOfItsOwn {
    protected:
        ScreenOfItsOwn()
        {
            if (const char* name = getenv("DISPLAY"))
                m_display_before = name;
            if (!m_server.name().empty())
                setenv("DISPLAY", m_server.name().c_str(), 1);
        }
        ~ScreenOfItsOwn()
        {
            if (m_display_before)
                setenv("DISPLAY", m_display_before->c_str(), 1);
        }
        x11_test::PrivateServer m_server { "1920x1080x24" };
        std::optional<std::string> m_display_before;
    };

    class X11ManagedJourneyTest : public ScreenOfItsOwn, public X11DisplayJourneyTest {
    protected:
        void SetUp() override
        {
            if (m_server.name().empty())
                GTEST_SKIP() << "no Xvfb to start";
            X11DisplayJourneyTest::SetUp();
            m_manager = x11_window_manager::start(m_server.name());
            ASSERT_GT(m_manager, 0) << "openbox did not start (tools/packages.txt installs it)";
        }
        void TearDown() override
        {
            if (m_server.name().empty())
                return;
            x11_window_manager::stop(m_manager);
            X11DisplayJourneyTest::TearDown();
        }
        pid_t m_manager = -1;
    };

    TEST_F(
        X11ManagedJourneyTest, AltF4OfTheWindowManagerWithChangesAsksAndEachAnswerDoesWhatItSaysTypedSlowly)
    {
        exit_question_answers_check(KeyOrder::FourFirstSlowly);
    }

    TEST_F(X11ManagedJourneyTest, AltF4OfTheWindowManagerWithChangesAsksAndEachAnswerDoesWhatItSaysTypedFast)
    {
        exit_question_answers_check(KeyOrder::FourFirstFast);
    }

    TEST_F(
        X11ManagedJourneyTest, AltF4OfTheWindowManagerWithChangesAsksAndEachAnswerDoesWhatItSaysAltLetGoFirst)
    {
        exit_question_answers_check(KeyOrder::AltFirst);
    }

    TEST_F(X11ManagedJourneyTest,
        AltF4OfTheWindowManagerWithChangesAsksAndEachAnswerDoesWhatItSaysAsXdotoolTypesIt)
    {
        exit_question_answers_check(KeyOrder::AsXdotool);
    }

    TEST_F(X11DisplayJourneyTest, AProjectsSettingsQuestionIsOnTheScreenWhicheverWayItOpens)
    {
        ASSERT_NO_FATAL_FAILURE(evil_project_make());
        project_settings_question_check(*this, display, evil, false);
    }

    TEST_F(X11ManagedJourneyTest, AProjectsSettingsQuestionIsOnTheScreenWhicheverWayItOpens)
    {
        ASSERT_NO_FATAL_FAILURE(evil_project_make());
        project_settings_question_check(*this, display, evil, true);
    }

    // A library whose repetition memory refuses every song (five songs, a memory of ten files, all five
    // played by a job before): "-g -c", "-g" and "-g" handed to a running copy ("-one") on a display show
    // why nothing was generated and start no player, neither on the list before (the songs just refused)
    // nor on any other; the job with "-c" ends with code 3 once the message is answered, the project as
    // it was.
    TEST_F(X11DisplayJourneyTest, GenerateWithNothingToDrawShowsWhyAndStartsNoPlayer)
    {
        const std::string project = home.at("memory.qvp");
        ASSERT_NO_FATAL_FAILURE(project_make(project,
            { "/music/A/1.mp3", "/music/B/2.mp3", "/music/C/3.mp3", "/music/D/4.mp3", "/music/E/5.mp3" },
            { { "ListLength", Var(String("5")) }, { "NorepeatCustom", Var(true) },
                { "Norepeat", Var(String("10")) } }));
        const std::string marker = home.at("player-started");
        player_stand_in_write(bin + "/xdg-open", marker);
        {
            ProgramRun first;
            ASSERT_TRUE(first.start({ "-g", "-c", project }, environment(false), home.path(), "first"));
            ASSERT_TRUE(first.wait(WINDOW_WAIT_MS)) << "the job did not end";
            ASSERT_EQ(first.exit_code, COMMAND_LINE_EXIT_DONE) << first.errors();
            ASSERT_TRUE(file_await(marker, WINDOW_WAIT_MS)) << "the first job's player was not started";
            std::filesystem::remove(marker);
        }
        const std::string bytes = file_text(project);
        enum class Way { Job, Window, HandOver };
        for (const Way way : { Way::Job, Way::Window, Way::HandOver }) {
            const char* name = way == Way::Job ? "-g -c" : way == Way::Window ? "-g" : "-one -g";
            SCOPED_TRACE(name);
            ProgramRun run;
            ProgramRun second;
            if (way == Way::HandOver) {
                // A copy runs with the project open; a second one hands "-g" over to it.
                ASSERT_TRUE(program_start(run, { project }, "running"));
                ASSERT_TRUE(main_window_await(display, run).has_value()) << run.errors();
                ASSERT_TRUE(program_start(second, { "-one", "-g", project }, "hand-over"));
            } else {
                std::vector<std::string> arguments { "-g", project };
                if (way == Way::Job)
                    arguments.push_back("-c");
                ASSERT_TRUE(program_start(run, arguments, way == Way::Job ? "job" : "window"));
            }
            const std::optional<ServerWindow> error = titled_await(display, run, "Error");
            ASSERT_TRUE(error.has_value()) << windows_describe(display, run) << run.errors();
            ASSERT_TRUE(display.ready_await(*error, WINDOW_WAIT_MS));
            if (way != Way::HandOver)
                screenshot(way == Way::Job ? "nothing-to-draw-job" : "nothing-to-draw-window");
            ASSERT_TRUE(display.focus_await(*error, WINDOW_WAIT_MS));
            display.key("Return");
            if (way == Way::Job) {
                ASSERT_TRUE(run.wait(WINDOW_WAIT_MS)) << windows_describe(display, run) << run.errors();
                EXPECT_EQ(run.exit_code, COMMAND_LINE_EXIT_FAILED) << run.errors();
                EXPECT_TRUE(file_text(project) == bytes) << "the project was saved";
            } else {
                const std::optional<ServerWindow> main = main_window_await(display, run);
                ASSERT_TRUE(main.has_value()) << windows_describe(display, run) << run.errors();
                ASSERT_TRUE(display.ready_await(*main, WINDOW_WAIT_MS));
            }
            if (way == Way::HandOver) {
                EXPECT_TRUE(second.wait(WINDOW_WAIT_MS)) << "the handing copy went on";
                EXPECT_EQ(second.exit_code, 0) << second.errors();
            }
            EXPECT_FALSE(file_await(marker, 500)) << "a player was started on " << file_text(marker);
            run.stop();
            std::filesystem::remove(marker);
        }
    }

    TEST_F(X11DisplayJourneyTest, AMinimisedRunsMessagesAreOnTheScreenAndTheirAnswerEndsTheRun)
    {
        minimised_messages_check(false);
    }

    TEST_F(X11ManagedJourneyTest, AMinimisedRunsMessagesAreOnTheScreenAndTheirAnswerEndsTheRun)
    {
        minimised_messages_check(true);
    }

    TEST_F(X11DisplayJourneyTest, AMinimisedMainWindowComesBack)
    {
        minimised_main_window_check(false);
    }

    TEST_F(X11ManagedJourneyTest, AMinimisedMainWindowComesBack)
    {
        minimised_main_window_check(true);
    }

    TEST_F(X11DisplayJourneyTest, ServerModeStartedMinimisedAsksOnTheScreenAndComesBackPainted)
    {
        minimised_server_mode_check(false);
    }

    TEST_F(X11ManagedJourneyTest, ServerModeStartedMinimisedAsksOnTheScreenAndComesBackPainted)
    {
        minimised_server_mode_check(true);
    }

    TEST_F(X11DisplayJourneyTest, AHandOverWaitsForTheOpenQuestionOrDialogAndAnswersStayWithTheirProject)
    {
        handover_waits_check(*this, display, false);
    }

    TEST_F(X11ManagedJourneyTest, AHandOverWaitsForTheOpenQuestionOrDialogAndAnswersStayWithTheirProject)
    {
        handover_waits_check(*this, display, true);
    }

    // A window has a project open whose player was refused ("Do not allow"); "tembrola -allow" in a
    // terminal allows it ("y"). The window's next Play starts the player, without opening the project
    // again.
    TEST_F(X11DisplayJourneyTest, AllowOnATerminalCountsInTheWindowThatHasTheProjectOpen)
    {
        const std::string project = home.at("refused.qvp");
        const std::string player = bin + "/player";
        const std::string played = home.at("player-argv");
        player_stand_in_write(player, played);
        ASSERT_NO_FATAL_FAILURE(project_make(project, song_files_make(20),
            { { "UsePlayer", Var(true) }, { "Player", Var(String(player.c_str())) } }));
        std::filesystem::remove(home.at(".config/Corvane/registry/HKEY_CURRENT_USER"));
        ASSERT_EQ(chdir(home.path().c_str()), 0);

        ProgramRun run;
        ASSERT_TRUE(program_start(run, { project }, "window"));
        const std::optional<ServerWindow> question = answerable_await(display, run, CONSENT_CAPTION);
        ASSERT_TRUE(question.has_value()) << windows_describe(display, run) << run.errors();
        display.key("Return");
        ASSERT_TRUE(display.gone_await(run.pid(), *question, WINDOW_WAIT_MS))
            << windows_describe(display, run);
        const std::optional<ServerWindow> main = main_window_clicked(display, run);
        ASSERT_TRUE(main.has_value()) << run.errors();
        ASSERT_EQ(generate_and_play(display, run, *main, played), PlayOutcome::Refused);

        const TerminalRun allowed = terminal_run(
            { "-allow", project }, environment(true), "Allow them for this project? [y/N] ", "y\n");
        EXPECT_EQ(allowed.exit_code, COMMAND_LINE_EXIT_DONE) << allowed.shown;
        ASSERT_NE(allowed.shown.find("Allowed for this project."), std::string::npos) << allowed.shown;
        EXPECT_EQ(generate_and_play(display, run, *main, played), PlayOutcome::Played)
            << "the window still refuses the player allowed on the terminal";
        EXPECT_EQ(file_text(played), data_folder + "/playlist.m3u\n");
        ASSERT_NO_FATAL_FAILURE(exit_saving(display, run, *main));
    }

    // mpv, with no sound and no picture, plays a generated playlist of real FLAC and MP3 files to its
    // end: the playlist file Play writes is one a media player takes.
    TEST_F(X11DisplayJourneyTest, MpvPlaysTheGeneratedPlaylistToTheEnd)
    {
        const std::vector<std::string> songs
            = songs_encode(home.at("Music/Artist/Album"), { "01 One", "02 Two" });
        const std::string record = home.at("mpv-said");
        const std::string player = bin + "/mpv-player";
        script_write(player,
            "mpv --ao=null --vo=null --no-config --term-playing-msg='playing ${path}' \"$1\" > '" + record
                + ".part' 2>&1\necho \"exit $?\" >> '" + record + ".part'\nmv '" + record + ".part' '"
                + record + "'\n");
        const std::string project = home.at("mpv.qvp");
        // A short list: mpv plays each song to its end.
        ASSERT_NO_FATAL_FAILURE(project_make(project, songs,
            { { "UsePlayer", Var(true) }, { "Player", Var(String(player.c_str())) },
                { "ListLength", Var(String("6")) } }));

        ProgramRun run;
        ASSERT_TRUE(program_start(run, { "-g", project }, "mpv"));
        const std::optional<ServerWindow> main = main_window_await(display, run);
        ASSERT_TRUE(main.has_value()) << run.errors();
        ASSERT_TRUE(file_await(record, WINDOW_WAIT_MS)) << run.errors();
        const std::string said = file_text(record);
        EXPECT_NE(said.find("exit 0\n"), std::string::npos) << said;
        const std::string playlist = file_text(data_folder + "/playlist.m3u");
        // Every song of the playlist was played, in its order.
        size_t at = 0;
        int played = 0;
        for (size_t line = playlist.find("\r\n"); line != std::string::npos;
             line = playlist.find("\r\n", at)) {
            const std::string entry = playlist.substr(at, line - at);
            at = line + 2;
            if (entry.empty() || entry[0] == '#')
                continue;
            EXPECT_NE(said.find("playing " + entry + "\n"), std::string::npos) << entry << "\n" << said;
            ++played;
        }
        EXPECT_GT(played, 0) << playlist;
        ASSERT_NO_FATAL_FAILURE(exit_saving(display, run, *main));
    }

    // The program's project backups folder is a link to a folder everybody may write: "Restore project
    // backup" from the File menu (keyboard: Alt+F, End, Up, Up, Enter) restores nothing from it and says
    // why in an error box; standard error names the folder too. Once the box is closed, the window is as
    // it was, and the folder elsewhere received nothing.
    TEST_F(X11DisplayJourneyTest, RestoreProjectBackupRefusesABackupsFolderOthersCanReach)
    {
        const std::string project = home.at("kept.qvp");
        ASSERT_NO_FATAL_FAILURE(project_make(project, song_files_make(5)));
        const std::string elsewhere = home.at("open to all");
        std::filesystem::create_directories(elsewhere);
        ASSERT_EQ(::chmod(elsewhere.c_str(), 0777), 0);
        const std::string holder = home.at(".local/share/Ostrevane/Project Backups");
        std::filesystem::create_directories(holder);
        std::filesystem::create_directory_symlink(elsewhere, holder + "/73105");

        ProgramRun run;
        ASSERT_TRUE(program_start(run, { project }, "restore"));
        const std::optional<ServerWindow> main = main_window_clicked(display, run);
        ASSERT_TRUE(main.has_value()) << run.errors();
        ASSERT_TRUE(display.focus_await(*main, WINDOW_WAIT_MS));
        display.key("alt+f");
        std::this_thread::sleep_for(std::chrono::milliseconds(300));
        for (const char* key : { "End", "Up", "Up", "Return" }) {
            display.key(key);
            std::this_thread::sleep_for(std::chrono::milliseconds(120));
        }
        const std::optional<ServerWindow> error = display.window_await(
            run.pid(),
            [&](const ServerWindow& window) {
                return window.title == "Error" && window.viewable && display.painted(window);
            },
            [&] { return !run.wait(0); }, WINDOW_WAIT_MS);
        screenshot("restore-backup-refused");
        ASSERT_TRUE(error.has_value()) << windows_describe(display, run) << run.errors();
        EXPECT_NE(run.errors().find("The project backups folder \"" + holder
                      + "/73105\" is not used: it is a "
                        "symbolic link."),
            std::string::npos)
            << run.errors();
        display.key("Return");
        ASSERT_TRUE(display.gone_await(run.pid(), *error, WINDOW_WAIT_MS)) << windows_describe(display, run);
        ASSERT_TRUE(display.focus_await(*main, WINDOW_WAIT_MS)) << windows_describe(display, run);
        EXPECT_NE(main->title.find(project), std::string::npos) << main->title;
        ASSERT_NO_FATAL_FAILURE(exit_saving(display, run, *main));
        EXPECT_TRUE(std::filesystem::is_empty(elsewhere)) << "a backup went into the folder open to all";
    }

} // namespace

} // namespace x11_display_journey_test
