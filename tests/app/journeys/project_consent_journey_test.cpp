// A project from elsewhere, run as a script runs it without a display: the settings it brings that run a
// program, let other computers in or aim keystrokes are refused by a job (exit code 3 and one line that
// says how to allow them) until this user allowed them in the window, and the address file it names is
// written only in Server Mode and only over an address file. The user's own project, set in the window,
// runs as a cron job without a question.

#include "app/library/project_consent.h"
#include "app/library/song_text.h"
#include "framework/controls/editbox/editbox.h"
#include "framework/controls/message_window.h"
#include "framework/controls/push_button.h"
#include "tests/app/journeys/journey_support.h"

#include <algorithm>
#include <functional>
#include <sys/stat.h>

namespace project_consent_journey_test {

namespace {

    using namespace journey;

    constexpr int JOB_END_MS = 60000;
    std::vector<std::string> g_questions;
    const std::string BASHRC_TEXT = "alias ls='ls --color=auto'\nexport EDITOR=vi\n";

    class ProjectConsentJourneyTest : public JourneyTest {
    protected:
        void SetUp() override
        {
            JourneyTest::SetUp();
            bashrc = home.at(".bashrc");
            std::ofstream(bashrc, std::ios::binary) << BASHRC_TEXT;
        }

        // A project made on another machine (or handed over by anybody): made as project_make makes it,
        // then without this user's answers for it.
        void project_from_elsewhere_make(const std::string& path, const std::vector<std::string>& songs,
            const std::vector<std::pair<const char*, Var>>& options)
        {
            ASSERT_NO_FATAL_FAILURE(project_make(path, songs, options));
            std::filesystem::remove(home.at(".config/Corvane/registry/HKEY_CURRENT_USER"));
        }

        bool job_run(ProgramRun& run, const std::vector<std::string>& arguments)
        {
            return run.start(arguments, environment(false), home.path(), "job") && run.wait(JOB_END_MS);
        }

        // The lines a run wrote on standard error.
        static std::vector<std::string> error_lines(const ProgramRun& run)
        {
            std::vector<std::string> lines;
            std::istringstream in(run.errors());
            for (std::string line; std::getline(in, line);)
                lines.push_back(line);
            return lines;
        }

        // The project opened in the window on this machine, its question answered "Allow"; the questions
        // shown.
        std::vector<std::string> window_open_allowing(const std::string& path)
        {
            MainApp app;
            EXPECT_TRUE(app.main_window_open());
            g_questions.clear();
            message_window_shown_hook_set([](MessageWindow& window) {
                g_questions.push_back(utf8_from_wide(window.message_pane().text_get()));
                EXPECT_EQ(window.answer_get(1)->text_get(), String(CONSENT_ALLOW_TEXT));
                window.command_post(COMMAND_MESSAGE_ANSWER_FIRST + 1, 0);
            });
            EXPECT_EQ(app.project.project_open_wide(wide_from_utf8(path), 0), PROJECT_OPENED);
            message_window_shown_hook_set(nullptr);
            const std::vector<std::string> shown = g_questions;
            app.project.globals_save_skipped = true;
            app.project.project_close(PROJECT_CLOSE_NO_NOTICE);
            app.close(0);
            return shown;
        }

        std::string bashrc;
    };

    // A listener on loopback that accepts nothing by itself: a connection a job made waits in its queue.
    class LoopbackListener {
    public:
        LoopbackListener()
        {
            m_handle = ::socket(AF_INET, SOCK_STREAM | SOCK_NONBLOCK | SOCK_CLOEXEC, 0);
            sockaddr_in where {};
            where.sin_family = AF_INET;
            where.sin_addr.s_addr = htonl(INADDR_LOOPBACK);
            socklen_t length = sizeof where;
            if (::bind(m_handle, reinterpret_cast<sockaddr*>(&where), sizeof where) == 0
                && ::listen(m_handle, 8) == 0
                && ::getsockname(m_handle, reinterpret_cast<sockaddr*>(&where), &length) == 0)
                port = ntohs(where.sin_port);
        }
        ~LoopbackListener() { ::close(m_handle); }
        // Whether a connection came (taken out of the queue).
        bool connected()
        {
            const int connection = ::accept(m_handle, nullptr, nullptr);
            if (connection < 0)
                return false;
            ::close(connection);
            return true;
        }
        int port = 0;

    private:
        int m_handle = -1;
    };

    // "UsePlayer" with "/bin/sh" and a song named "/x/$(touch PWNED)/a.mp3": the shell would run the
    // playlist as a script. "-g -c" refuses the player in one line and ends with 3; nothing is run, and
    // "Store IP address to file:" at ~/.bashrc writes nothing outside Server Mode.
    TEST_F(ProjectConsentJourneyTest, PlaylistJobRefusesAPlayerTheProjectBroughtAndWritesNoAddress)
    {
        const std::string pwned = home.at("PWNED");
        const std::string project = home.at("evil.qvp");
        ASSERT_NO_FATAL_FAILURE(project_from_elsewhere_make(project,
            { "/x/$(touch " + pwned + ")/a.mp3", "/x/b.mp3", "/x/c.mp3" },
            { { "UsePlayer", Var(true) }, { "Player", Var(String("/bin/sh")) }, { "StoreIP", Var(true) },
                { "StoreIPFile", Var(String(bashrc.c_str())) } }));
        for (const char* action : { "-g", "-p" }) {
            SCOPED_TRACE(action);
            ProgramRun run;
            ASSERT_TRUE(job_run(run, { action, "-c", project })) << "the job did not end";
            // Whatever a shell would have started has had time to start.
            std::this_thread::sleep_for(std::chrono::milliseconds(300));
            EXPECT_FALSE(std::filesystem::exists(pwned)) << "the playlist ran as a script";
            EXPECT_EQ(file_text(bashrc), BASHRC_TEXT);
            EXPECT_EQ(run.exit_code, COMMAND_LINE_EXIT_FAILED) << run.errors();
            const std::vector<std::string> lines = error_lines(run);
            ASSERT_EQ(lines.size(), 1u) << run.errors();
            EXPECT_EQ(lines[0].rfind("Project Settings: Refused the project's settings", 0), 0u) << lines[0];
            EXPECT_NE(lines[0].find("Use non-default media player: /bin/sh"), std::string::npos) << lines[0];
            // Without a display the window cannot open: the way named is the terminal's question.
            EXPECT_NE(
                lines[0].find("run \"tembrola -allow '" + project + "'\" in a terminal"), std::string::npos)
                << lines[0];
            EXPECT_EQ(lines[0].find("open the project once"), std::string::npos) << lines[0];
        }
    }

    // "-l" on a project that lets every address in and allows power commands: refused before anything
    // listens. A project whose only wish is its address file at a link to ~/.bashrc serves, logs that
    // the file was not written, and ends with "<UNPLUG>" as usual.
    TEST_F(ProjectConsentJourneyTest, ServerJobRefusesPeersAndPowerAndNeverWritesTheAddressOverAnotherFile)
    {
        const std::string link = home.at("server-address.txt");
        std::filesystem::create_symlink(bashrc, link);
        const IP_Address address = server_address_get();
        const int port = free_port_get(address);
        ASSERT_GT(port, 0);
        const std::string port_text = std::to_string(port);
        const std::string open_server = home.at("open.qvp");
        ASSERT_NO_FATAL_FAILURE(project_from_elsewhere_make(open_server, {},
            { { "RemotePort", Var(String(port_text.c_str())) }, { "AllowedPeers", Var(String("0.0.0.0/0")) },
                { "AllowPowerCommands", Var(true) }, { "StoreIP", Var(true) },
                { "StoreIPFile", Var(String(link.c_str())) } }));
        {
            ProgramRun run;
            ASSERT_TRUE(job_run(run, { "-l", open_server })) << "the server did not end";
            EXPECT_EQ(run.exit_code, COMMAND_LINE_EXIT_FAILED) << run.errors();
            const std::vector<std::string> lines = error_lines(run);
            ASSERT_EQ(lines.size(), 1u) << run.errors();
            EXPECT_NE(lines[0].find("Accept clients from: 0.0.0.0/0"), std::string::npos) << lines[0];
            EXPECT_NE(lines[0].find("Clients may shut down, reboot, suspend or hibernate this computer"),
                std::string::npos)
                << lines[0];
        }
        const std::string address_only = home.at("address.qvp");
        ASSERT_NO_FATAL_FAILURE(project_from_elsewhere_make(address_only, {},
            { { "RemotePort", Var(String(port_text.c_str())) }, { "StoreIP", Var(true) },
                { "StoreIPFile", Var(String(link.c_str())) } }));
        ProgramRun server;
        ASSERT_TRUE(server.start({ "-l", address_only }, environment(false), home.path(), "server"));
        ASSERT_TRUE(server_await(address, port, server, JOB_END_MS)) << server.errors();
        ASSERT_TRUE(frame_send(address, port, TAG_UNPLUG, "").has_value());
        ASSERT_TRUE(server.wait(JOB_END_MS));
        EXPECT_EQ(server.exit_code, COMMAND_LINE_EXIT_DONE) << server.errors();
        EXPECT_NE(server.errors().find("Server Mode: \"" + link
                      + "\" was not written: The name is a symbolic "
                        "link: an address file is not written "
                        "through one."),
            std::string::npos)
            << server.errors();
        EXPECT_TRUE(std::filesystem::is_symlink(link));
        EXPECT_EQ(file_text(bashrc), BASHRC_TEXT);
    }

    // The same project from elsewhere with a player of this user's: refused by the job until the project
    // is opened once in the window and its question answered "Allow"; then the same job plays and ends
    // with 0. The user's own project, its player set in the window, plays from cron at once.
    TEST_F(ProjectConsentJourneyTest, AnswerInTheWindowLetsTheSameJobRunAndOwnProjectsNeedNone)
    {
        const std::string received = home.at("player-argv");
        const std::string player = home.at("my player.sh");
        player_stand_in_write(player, received);
        const std::vector<std::string> songs = { "/music/a.mp3", "/music/b.mp3", "/music/c.mp3" };
        const std::vector<std::pair<const char*, Var>> options
            = { { "UsePlayer", Var(true) }, { "Player", Var(String(player.c_str())) } };
        const std::string project = home.at("handed over.qvp");
        ASSERT_NO_FATAL_FAILURE(project_from_elsewhere_make(project, songs, options));
        {
            ProgramRun run;
            ASSERT_TRUE(job_run(run, { "-g", "-c", project }));
            EXPECT_EQ(run.exit_code, COMMAND_LINE_EXIT_FAILED) << run.errors();
            EXPECT_EQ(error_lines(run).size(), 1u) << run.errors();
            EXPECT_FALSE(file_await(received, 300)) << "the player was started";
        }
        const std::vector<std::string> asked = window_open_allowing(project);
        ASSERT_EQ(asked.size(), 1u);
        EXPECT_NE(asked[0].find("Use non-default media player: " + player), std::string::npos) << asked[0];
        EXPECT_TRUE(window_open_allowing(project).empty()) << "asked a second time";
        {
            ProgramRun run;
            ASSERT_TRUE(job_run(run, { "-g", "-c", project }));
            EXPECT_EQ(run.exit_code, COMMAND_LINE_EXIT_DONE) << run.errors();
            EXPECT_EQ(run.errors(), "");
            ASSERT_TRUE(file_await(received, 5000)) << "the player was not started";
            EXPECT_TRUE(job_playlist_handed(data_folder, project, file_text(received)))
                << file_text(received);
        }
        std::filesystem::remove(received);
        const std::string own = home.at("own.qvp");
        ASSERT_NO_FATAL_FAILURE(project_make(own, songs, options));
        ProgramRun run;
        ASSERT_TRUE(job_run(run, { "-g", "-c", own }));
        EXPECT_EQ(run.exit_code, COMMAND_LINE_EXIT_DONE) << run.errors();
        EXPECT_EQ(run.errors(), "");
        EXPECT_TRUE(file_await(received, 5000)) << "the player was not started";
    }

    // "Use remote tembrola" aimed at a listener on loopback, by its address and through an address file:
    // a job sends nothing there until this user allowed it, and reads no address file before. An address
    // file that is a FIFO, which nobody writes, ends the job at once even when the server was allowed.
    TEST_F(ProjectConsentJourneyTest, RemoteServerTheProjectNamesGetsNothingWithoutConsent)
    {
        LoopbackListener listener;
        ASSERT_GT(listener.port, 0);
        const std::string port = std::to_string(listener.port);
        const std::string address_file = home.at("server.txt");
        std::ofstream(address_file) << "127.0.0.1\n";
        const std::string fifo = home.at("fifo.txt");
        ASSERT_EQ(::mkfifo(fifo.c_str(), 0600), 0);
        const std::vector<std::string> songs = { "/music/a.mp3", "/music/b.mp3", "/music/c.mp3" };
        struct Row {
            const char* name;
            const char* radio;
            const char* field;
            std::string text;
            std::string setting;
        };
        const Row rows[] = {
            { "by-address.qvp", "UseStaticIP", "RemoteIP", "127.0.0.1",
                "Use remote tembrola, Server has static IP: 127.0.0.1, Port number: " + port },
            { "by-file.qvp", "UseIPFile", "IPFile", address_file,
                "Use remote tembrola, Get server address from file: " + address_file
                    + ", Port number: " + port },
            { "by-fifo.qvp", "UseIPFile", "IPFile", fifo,
                "Use remote tembrola, Get server address from file: " + fifo + ", Port number: " + port },
        };
        for (const Row& row : rows) {
            SCOPED_TRACE(row.name);
            const std::string project = home.at(row.name);
            ASSERT_NO_FATAL_FAILURE(project_from_elsewhere_make(project, songs,
                { { "UseRemote", Var(true) }, { row.radio, Var(true) },
                    { row.field, Var(String(row.text.c_str())) },
                    { "RemotePort", Var(String(port.c_str())) } }));
            ProgramRun run;
            ASSERT_TRUE(job_run(run, { "-g", "-c", project })) << "the job did not end";
            EXPECT_EQ(run.exit_code, COMMAND_LINE_EXIT_FAILED) << run.errors();
            const std::vector<std::string> lines = error_lines(run);
            ASSERT_EQ(lines.size(), 1u) << run.errors();
            EXPECT_NE(lines[0].find(row.setting), std::string::npos) << lines[0];
            EXPECT_FALSE(listener.connected()) << "the playlist was sent";
        }
        // Allowed as the window allows it: the FIFO is not waited for.
        const std::string project = home.at("by-fifo.qvp");
        ProjectConsent consent;
        ConsentOptions brought;
        brought.use_remote = true;
        brought.remote_by = RemoteServerBy::File;
        brought.address_file = fifo;
        brought.remote_port = port;
        consent.project_loaded(wide_from_utf8(project), brought);
        consent.answer({ ConsentKind::RemoteServer }, brought, ConsentAnswer::Allowed);
        ProgramRun run;
        ASSERT_TRUE(job_run(run, { "-g", "-c", project })) << "the job waits for the FIFO";
        EXPECT_EQ(run.exit_code, COMMAND_LINE_EXIT_FAILED) << run.errors();
        EXPECT_NE(run.errors().find("Failed to load IP address file:"), std::string::npos) << run.errors();
        EXPECT_FALSE(listener.connected());
    }

    // Each job switch on a project whose player this user never allowed: exit code 3 and the project file
    // byte for byte as it was (no pick counted, no playlist kept, no repetition memory), with "-c", without
    // it (no display: the run ends with its job) and through "-one"; the player is never started.
    TEST_F(ProjectConsentJourneyTest, RefusedJobLeavesTheProjectAsItWas)
    {
        const std::string received = home.at("player-argv");
        const std::string player = home.at("player.sh");
        player_stand_in_write(player, received);
        const std::vector<std::string> songs = song_files_make(20);
        const std::string project = home.at("handed over.qvp");
        ASSERT_NO_FATAL_FAILURE(project_from_elsewhere_make(project, songs,
            { { "UsePlayer", Var(true) }, { "Player", Var(String(player.c_str())) },
                { "ListLength", Var(String("10")) } }));
        const std::string before = file_text(project);
        ASSERT_FALSE(before.empty());
        const std::vector<std::vector<std::string>> jobs = {
            { "-g", "-c" },
            { "-gps", "-c" },
            { "-sp", "-c" },
            { "-p", "-c" },
            { "-ps" + songs[0], "-c" },
            { "-g" },
            { "-gps" },
            { "-one", "-g", "-c" },
        };
        for (const std::vector<std::string>& job : jobs) {
            std::string shown;
            for (const std::string& argument : job)
                shown += argument + " ";
            SCOPED_TRACE(shown);
            std::vector<std::string> arguments = job;
            arguments.push_back(project);
            ProgramRun run;
            ASSERT_TRUE(job_run(run, arguments)) << "the job did not end";
            EXPECT_EQ(run.exit_code, COMMAND_LINE_EXIT_FAILED) << run.errors();
            EXPECT_EQ(error_lines(run).size(), 1u) << run.errors();
            EXPECT_TRUE(file_text(project) == before) << "the project file changed";
            EXPECT_FALSE(std::filesystem::exists(received)) << "the player was started";
        }
    }

    // Without a display, "-allow" in a terminal names each setting with its value (a value's control
    // characters shown as escapes, never sent to the terminal) and asks; "no" is the default and keeps the
    // job refused, "y" lets the same job run. Without a terminal it asks nothing and changes nothing.
    TEST_F(ProjectConsentJourneyTest, AllowOnATerminalLetsTheJobRun)
    {
        const std::string received = home.at("player-argv");
        const std::string player = home.at("my player.sh");
        player_stand_in_write(player, received);
        const std::string project = home.at("from elsewhere.qvp");
        ASSERT_NO_FATAL_FAILURE(project_from_elsewhere_make(project, { "/music/a.mp3", "/music/b.mp3" },
            { { "UsePlayer", Var(true) }, { "Player", Var(String(player.c_str())) },
                { "UsePlayerClass", Var(true) }, { "PlayerClass", Var(String("X\x1b[2JTerm")) } }));
        const std::string prompt = "Allow them for this project? [y/N] ";
        {
            ProgramRun run;
            ASSERT_TRUE(job_run(run, { "-allow", project }));
            EXPECT_EQ(run.exit_code, COMMAND_LINE_EXIT_INVALID) << run.errors();
            EXPECT_EQ(run.errors(),
                "tembrola: -allow asks its question on a terminal: run it with standard input and output at "
                "a "
                "terminal.\n");
            EXPECT_EQ(run.output(), "");
        }
        const auto job_exit = [&] {
            ProgramRun run;
            EXPECT_TRUE(job_run(run, { "-g", "-c", project }));
            return run.exit_code;
        };
        struct Row {
            std::string typed;
            int job_exit;
            std::string said;
        };
        const Row rows[] = {
            { "\n", COMMAND_LINE_EXIT_FAILED, "Not allowed." },
            { "y\n", COMMAND_LINE_EXIT_DONE, "Allowed for this project." },
        };
        for (const Row& row : rows) {
            SCOPED_TRACE(row.said);
            const TerminalRun run
                = terminal_run({ "-allow", project }, environment(false), prompt, row.typed);
            EXPECT_EQ(run.exit_code, COMMAND_LINE_EXIT_DONE) << run.shown;
            EXPECT_NE(run.shown.find("The project \"" + project + "\""), std::string::npos) << run.shown;
            EXPECT_NE(run.shown.find("    Use non-default media player: " + player), std::string::npos)
                << run.shown;
            EXPECT_NE(run.shown.find("    Keystrokes go to the media player window class: X\\x1b[2JTerm"),
                std::string::npos)
                << run.shown;
            EXPECT_EQ(run.shown.find('\x1b'), std::string::npos)
                << "a control character reached the terminal";
            EXPECT_NE(run.shown.find(prompt), std::string::npos) << run.shown;
            EXPECT_NE(run.shown.find(row.said), std::string::npos) << run.shown;
            EXPECT_EQ(job_exit(), row.job_exit);
        }
        EXPECT_TRUE(file_await(received, 5000)) << "the player was not started";
        // Nothing is left to allow.
        const TerminalRun again = terminal_run({ "-allow", project }, environment(false), prompt, "y\n");
        EXPECT_EQ(again.exit_code, COMMAND_LINE_EXIT_DONE);
        EXPECT_EQ(again.shown.find(prompt), std::string::npos) << again.shown;
        EXPECT_NE(again.shown.find("brings no settings that wait for this user's word"), std::string::npos)
            << again.shown;
    }

    // "-allow" waiting for its answer on a terminal does not hold the project: a job on the same project
    // (here one that opens and saves it, with a wait of one second for its turn) runs and ends at once
    // meanwhile, and the answer typed afterwards is stored and lets the playlist job run.
    TEST_F(ProjectConsentJourneyTest, AllowWaitingForItsAnswerLetsJobsOnTheProjectRun)
    {
        const std::string received = home.at("player-argv");
        const std::string player = home.at("my player.sh");
        player_stand_in_write(player, received);
        const std::string project = home.at("waiting.qvp");
        ASSERT_NO_FATAL_FAILURE(project_from_elsewhere_make(project, { "/music/a.mp3", "/music/b.mp3" },
            { { "UsePlayer", Var(true) }, { "Player", Var(String(player.c_str())) } }));
        std::vector<std::string> short_wait = environment(false);
        short_wait.push_back("TEMBROLA_PROJECT_WAIT=1");
        int job_exit = -1;
        std::string job_errors;
        const TerminalRun run = terminal_run(
            { "-allow", project }, environment(false), "Allow them for this project? [y/N] ", "y\n", [&] {
                ProgramRun job;
                EXPECT_TRUE(job.start({ "-c", project }, short_wait, home.path(), "meanwhile"));
                EXPECT_TRUE(job.wait(JOB_END_MS)) << "the job did not end";
                job_exit = job.exit_code;
                job_errors = job.errors();
            });
        EXPECT_EQ(job_exit, COMMAND_LINE_EXIT_DONE) << job_errors;
        EXPECT_EQ(job_errors.find("is in use"), std::string::npos) << job_errors;
        EXPECT_EQ(run.exit_code, COMMAND_LINE_EXIT_DONE) << run.shown;
        EXPECT_NE(run.shown.find("Allowed for this project."), std::string::npos) << run.shown;
        ProgramRun allowed;
        ASSERT_TRUE(job_run(allowed, { "-g", "-c", project }));
        EXPECT_EQ(allowed.exit_code, COMMAND_LINE_EXIT_DONE) << allowed.errors();
        EXPECT_TRUE(file_await(received, 5000)) << "the player was not started";
    }

    // "Accept clients from" brought as a network, 30,000 blanks and ",0.0.0.0/0": refused by the server
    // job, which names the list as the question shows it. In the window its field shows that same text;
    // the person adds a network in front of it and saves. What was allowed and written is the text the
    // field showed, so the server job that follows refuses a list that is not valid rather than serving
    // every address.
    TEST_F(ProjectConsentJourneyTest, AnEditOfAHiddenClientListInTheWindowNeverServesTheHiddenNetwork)
    {
        const IP_Address address = server_address_get();
        const int port = free_port_get(address);
        ASSERT_GT(port, 0);
        const std::string project = home.at("hidden clients.qvp");
        const std::string hidden = "192.168.1.0/24" + std::string(30000, ' ') + ",0.0.0.0/0";
        ASSERT_NO_FATAL_FAILURE(project_from_elsewhere_make(project, {},
            { { "RemotePort", Var(String(std::to_string(port).c_str())) },
                { "AllowedPeers", Var(String(hidden.c_str())) } }));
        const std::string shown = "192.168.1.0/24[30,000 blanks],0.0.0.0/0";
        {
            ProgramRun run;
            ASSERT_TRUE(job_run(run, { "-l", project })) << "the server did not end";
            EXPECT_EQ(run.exit_code, COMMAND_LINE_EXIT_FAILED);
            EXPECT_NE(run.errors().find("Accept clients from: " + shown), std::string::npos);
        }
        {
            MainApp app;
            ASSERT_TRUE(app.main_window_open());
            message_window_shown_hook_set(
                [](MessageWindow& window) { window.command_post(COMMAND_MESSAGE_ANSWER_FIRST, 0); });
            ASSERT_EQ(app.project.project_open_wide(wide_from_utf8(project), 0), PROJECT_OPENED);
            message_window_shown_hook_set(nullptr);
            auto* field = dynamic_cast<EditboxControl*>(app.option_controls.control_get("AllowedPeers"));
            ASSERT_NE(field, nullptr);
            EXPECT_EQ(utf8_from_wide(field->text_get()), shown);
            // Typed in front of what the field shows, as a person types.
            field->caret_move(0, true);
            field->text_replace_at_wide(String(u"10.0.0.0/8,"), 0, 0, true);
            EXPECT_EQ(utf8_from_wide(field->text_get()), "10.0.0.0/8," + shown);
            ASSERT_TRUE(app.project.project_save(PROJECT_SILENT));
            app.project.globals_save_skipped = true;
            app.project.project_close(PROJECT_CLOSE_NO_NOTICE);
            app.close(0);
        }
        ProgramRun run;
        ASSERT_TRUE(job_run(run, { "-l", project })) << "the server served the list with the hidden network";
        EXPECT_EQ(run.exit_code, COMMAND_LINE_EXIT_FAILED);
        EXPECT_EQ(run.errors().find("Refused the project's settings"), std::string::npos) << run.errors();
        EXPECT_NE(run.errors().find("the list of allowed peers is not valid: \"10.0.0.0/8," + shown + "\""),
            std::string::npos)
            << run.errors().substr(0, 400);
    }

} // namespace

} // namespace project_consent_journey_test
