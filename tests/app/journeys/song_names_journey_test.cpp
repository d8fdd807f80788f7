// Names as a file manager, a script or another system hands them over, through the real program without
// a display: a song given with "-ps" reaches the player as the one file of its bytes (a ';', bytes that
// are not UTF-8 and a relative name starting with '-' too) or is refused by name with exit code 3, and a
// project whose file name is not UTF-8 opens by that name.

#include "app/library/song_text.h"
#include "app/library_tools/shell_integration.h"
#include "framework/os/utf.h"
#include "tests/app/journeys/journey_support.h"

#include <cstdlib>
#include <spawn.h>
#include <sys/wait.h>
#include <unistd.h>

namespace song_names_journey_test {

namespace {

    using namespace journey;

    constexpr int JOB_END_MS = 60000;

    class SongNamesJourneyTest : public JourneyTest {
    protected:
        void SetUp() override
        {
            JourneyTest::SetUp();
            received = home.at("player-argv");
            // The desktop's opener replaced by a stand-in that records its arguments, each ended by a zero
            // byte (a name may hold a line break), and keeps a copy of a playlist it is handed.
            script_write(bin + "/xdg-open",
                "for a in \"$@\"; do case \"$a\" in *.m3u|*.m3u8) cp \"$a\" '" + received
                    + ".list';; esac; done\nprintf '%s\\0' \"$@\" > '" + received + ".part'\nmv '" + received
                    + ".part' '" + received + "'\n");
        }

        // Runs the program without a display in the folder given; false when it had to be stopped.
        bool job_run(ProgramRun& run, const std::vector<std::string>& arguments, const std::string& folder)
        {
            char before[4096];
            if (!getcwd(before, sizeof before) || chdir(folder.c_str()) != 0)
                return false;
            const bool started = run.start(arguments, environment(false), home.path(), "job");
            const bool back = chdir(before) == 0;
            return started && back && run.wait(JOB_END_MS);
        }

        // What the stand-in was handed: its arguments, each with its zero byte.
        std::string handed() const { return file_text(received); }

        std::string received;
    };

    // Each name through "-ps": a file whose name the player can be handed gets exactly its bytes, as an
    // absolute path, and the job ends with 0; a name that holds a line break (at its end too) or another
    // control character is named on standard error, nothing is started, and the job ends with 3.
    TEST_F(SongNamesJourneyTest, ASongGivenWithPsReachesThePlayerAsItsBytesOrIsNamed)
    {
        const std::string folder = home.at("songs");
        const std::string project = home.at("library.qvp");
        ASSERT_NO_FATAL_FAILURE(project_make(project, { "/music/Artist/1 Song.mp3" }));
        struct Case {
            std::string name;
            bool relative;
            std::string named; // on standard error when refused; empty when handed over
        };
        const Case cases[] = {
            { "05 Trailing CR.flac\r", false, "05 Trailing CR.flac\\r\"" },
            { "carriage\rinside.mp3", false, "carriage\\rinside.mp3\"" },
            { "new\nline.mp3", false, "new\\nline.mp3\"" },
            { "tab\there.mp3", false, "tab\\there.mp3\"" },
            { "semi; colon.mp3", false, "" },
            { "Caf\xe9.mp3", false, "" },
            { "-rf.mp3", true, "" },
            { "semi; colon.mp3", true, "" },
        };
        for (const Case& c : cases) {
            SCOPED_TRACE(utf8_from_wide(wide_string(wide_controls_escaped(os::file_name_to_utf16(c.name))))
                + (c.relative ? " (relative)" : ""));
            const std::string path = folder + "/" + c.name;
            std::filesystem::create_directories(folder);
            std::ofstream(path) << "x";
            std::filesystem::remove(received);
            ProgramRun run;
            ASSERT_TRUE(job_run(run, { "-ps" + (c.relative ? c.name : path), project }, folder))
                << "the job did not end";
            if (c.named.empty()) {
                EXPECT_EQ(run.exit_code, COMMAND_LINE_EXIT_DONE) << run.errors();
                EXPECT_EQ(run.errors(), "");
                ASSERT_TRUE(file_await(received, 5000)) << "the player was not started";
                EXPECT_EQ(handed(), path + std::string(1, '\0'));
            } else {
                EXPECT_EQ(run.exit_code, COMMAND_LINE_EXIT_FAILED) << run.errors();
                EXPECT_NE(run.errors().find(folder + "/" + c.named), std::string::npos) << run.errors();
                EXPECT_NE(run.errors().find("cannot be handed to a media player"), std::string::npos)
                    << run.errors();
                EXPECT_FALSE(std::filesystem::exists(received)) << handed();
            }
        }
    }

    // The "Play with Tembrola" entry as a file manager starts it: the desktop's launcher (gio) puts the
    // clicked file in for %f and the real program, minimised and without a display, hands exactly that
    // file to the player, or names a file it cannot hand over and starts nothing.
    TEST_F(SongNamesJourneyTest, TheDesktopEntryHandsTheClickedFileToThePlayerOrNamesIt)
    {
        if (std::system("command -v gio >/dev/null 2>&1") != 0)
            GTEST_SKIP() << "gio (libglib2.0-bin) is not installed";
        const std::string project = home.at("party \"mix\" $HOME.qvp");
        ASSERT_NO_FATAL_FAILURE(project_make(project, { "/music/Artist/1 Song.mp3" }));
        // The entry the Shell Integration window writes, in this home's data folder.
        const char* data_before = std::getenv("XDG_DATA_HOME");
        const std::string data_kept = data_before ? data_before : "";
        setenv("XDG_DATA_HOME", home.at(".local/share").c_str(), 1);
        const bool installed = shell_verb_install(
            wide_from_utf8(TEMBROLA_PROGRAM), wide_string(os::file_name_to_utf16(project)), { u"mp3" });
        if (data_before)
            setenv("XDG_DATA_HOME", data_kept.c_str(), 1);
        else
            unsetenv("XDG_DATA_HOME");
        ASSERT_TRUE(installed);
        const std::string entry = home.at(".local/share/applications/tembrola-play.desktop");
        ASSERT_TRUE(std::filesystem::exists(entry));

        const std::string folder = home.at("songs");
        std::filesystem::create_directories(folder);
        struct Case {
            std::string name;
            bool handed;
        };
        const Case cases[] = {
            { "semi; colon.mp3", true },
            { "it's $HOME `x`.mp3", true },
            { "-rf.mp3", true },
            { "Caf\xe9.mp3", true },
            { "new\nline.mp3", false },
        };
        for (const Case& c : cases) {
            SCOPED_TRACE(utf8_from_wide(wide_string(wide_controls_escaped(os::file_name_to_utf16(c.name)))));
            const std::string path = folder + "/" + c.name;
            std::ofstream(path) << "x";
            std::filesystem::remove(received);
            const std::string errors = home.at("gio.err");
            std::vector<std::string> arguments { "gio", "launch", entry, path };
            std::vector<char*> argv;
            for (std::string& argument : arguments)
                argv.push_back(argument.data());
            argv.push_back(nullptr);
            std::vector<std::string> variables = environment(false);
            std::vector<char*> envp;
            for (std::string& variable : variables)
                envp.push_back(variable.data());
            envp.push_back(nullptr);
            posix_spawn_file_actions_t actions;
            posix_spawn_file_actions_init(&actions);
            posix_spawn_file_actions_addopen(&actions, 0, "/dev/null", O_RDONLY, 0);
            posix_spawn_file_actions_addopen(&actions, 1, "/dev/null", O_WRONLY, 0);
            posix_spawn_file_actions_addopen(&actions, 2, errors.c_str(), O_WRONLY | O_CREAT | O_TRUNC, 0600);
            pid_t launcher = 0;
            ASSERT_EQ(posix_spawnp(&launcher, "gio", &actions, nullptr, argv.data(), envp.data()), 0);
            posix_spawn_file_actions_destroy(&actions);
            int status = 0;
            ASSERT_EQ(waitpid(launcher, &status, 0), launcher);
            ASSERT_TRUE(WIFEXITED(status) && WEXITSTATUS(status) == 0) << file_text(errors);
            if (c.handed) {
                ASSERT_TRUE(file_await(received, JOB_END_MS))
                    << "the player was not started: " << file_text(errors);
                EXPECT_EQ(handed(), path + std::string(1, '\0'));
            } else {
                // The program the launcher started goes on after it: its line comes when it ends.
                const auto deadline
                    = std::chrono::steady_clock::now() + std::chrono::milliseconds(JOB_END_MS);
                while (file_text(errors).find("cannot be handed to a media player") == std::string::npos
                    && std::chrono::steady_clock::now() < deadline)
                    std::this_thread::sleep_for(std::chrono::milliseconds(20));
                EXPECT_NE(file_text(errors).find(folder + "/new\\nline.mp3\""), std::string::npos)
                    << file_text(errors);
                EXPECT_NE(file_text(errors).find("cannot be handed to a media player"), std::string::npos)
                    << file_text(errors);
                EXPECT_FALSE(std::filesystem::exists(received)) << handed();
            }
        }
    }

    // A row whose file name ends in a carriage return (a project from another system) is left out of the
    // generated playlist and named, never handed over as the name without it.
    TEST_F(SongNamesJourneyTest, ARowEndingInACarriageReturnIsLeftOutOfTheGeneratedListAndNamed)
    {
        const std::string project = home.at("trailing.qvp");
        ASSERT_NO_FATAL_FAILURE(project_make(project,
            { "/music/Artist 1/1 Song.mp3", "/music/Artist 2/05 Trailing CR.flac\r",
                "/music/Artist 3/3 Song.mp3" }));
        ProgramRun run;
        ASSERT_TRUE(job_run(run, { "-g", "-c", project }, home.path())) << "the job did not end";
        EXPECT_EQ(run.exit_code, COMMAND_LINE_EXIT_DONE) << run.errors();
        EXPECT_NE(run.errors().find("1 song was left out: its path holds a line break"), std::string::npos)
            << run.errors();
        EXPECT_NE(run.errors().find("/music/Artist 2/05 Trailing CR.flac\\r"), std::string::npos)
            << run.errors();
        ASSERT_TRUE(file_await(received, 5000)) << "the player was not started";
        const std::string list = file_text(received + ".list");
        EXPECT_EQ(list.find("Trailing CR"), std::string::npos) << list;
        EXPECT_NE(list.find("/music/Artist 1/1 Song.mp3\r\n"), std::string::npos) << list;
    }

    // A project whose file name holds bytes that are not UTF-8 opens by that name, absolute or relative to
    // the working folder, with its extension or without: the job plays it and saves its picks there.
    TEST_F(SongNamesJourneyTest, AProjectNamedWithBytesThatAreNotUtf8OpensByName)
    {
        const std::string made = home.at("made.qvp");
        ASSERT_NO_FATAL_FAILURE(project_make(made, { "/music/A/1.mp3", "/music/B/2.mp3", "/music/C/3.mp3" },
            { { "ListLength", Var(String("4")) } }));
        const std::string name = "Caf\xe9 \xff";
        const std::string project = home.at(name + ".qvp");
        std::filesystem::rename(made, project);
        const std::vector<std::string> ways[] = {
            { "-g", "-c", project },
            { "-g", "-c", name + ".qvp" },
            { "-g", "-c", name },
        };
        int32_t runs = 0;
        for (const std::vector<std::string>& arguments : ways) {
            SCOPED_TRACE(arguments.back());
            std::filesystem::remove(received);
            ProgramRun run;
            ASSERT_TRUE(job_run(run, arguments, home.path())) << "the job did not end";
            EXPECT_EQ(run.exit_code, COMMAND_LINE_EXIT_DONE) << run.errors();
            EXPECT_EQ(run.errors(), "");
            ASSERT_TRUE(file_await(received, 5000)) << "the player was not started";
            ++runs;
        }
        EXPECT_FALSE(std::filesystem::exists(home.at("Caf\xef\xbf\xbd \xef\xbf\xbd.qvp")));
        // Saved where it was read: each run's picks are in the file.
        TembrolaProject saved;
        ASSERT_EQ(saved.project_open_wide(wide_string(os::file_name_to_utf16(project)), PROJECT_SILENT),
            PROJECT_OPENED);
        int32_t picks = 0;
        for (int32_t row = 0; row < saved.library.songs.count(); ++row)
            picks += std::max(0, saved.library.songs.row(row).picks);
        EXPECT_EQ(picks, 4 * runs);
    }

} // namespace

} // namespace song_names_journey_test
