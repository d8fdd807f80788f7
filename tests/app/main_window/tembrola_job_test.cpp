// The program run as a job from the command line, without a display: it opens the project, generates a
// playlist, hands it to the player (a stand-in for the desktop's opener on PATH that writes down its
// arguments), saves the project and ends with code 0.

#include "app/commands/command_line.h"
#include "app/library/tembrola_project.h"
#include "app/library_tools/shell_integration.h"
#include "tests/app/app_test_support.h"

#include <csignal>
#include <fcntl.h>
#include <fstream>
#include <iterator>
#include <spawn.h>
#include <sys/stat.h>
#include <sys/wait.h>

extern char** environ;

namespace tembrola_job_test {

namespace {

    // The project as the main window keeps it: the playlist box's text under "Playlist".
    class PlaylistReader : public TembrolaProject {
    public:
        void project_controls_exchange(SettingsArchive& archive) override
        {
            archive.exchange_wide_text("Playlist", box);
        }
        String box;
    };

    class TembrolaJobTest : public AppTest {
    protected:
        // Runs the program with the arguments and the environment less DISPLAY; its exit code, -1 when
        // it did not end normally.
        // bin goes first on PATH; alone with bin_only. The standard error stream goes to the file errors.
        int run(const std::vector<std::string>& arguments, const std::string& bin,
            const std::string& errors = {}, bool bin_only = false)
        {
            std::vector<std::string> environment;
            for (char** entry = environ; *entry; ++entry) {
                const std::string text(*entry);
                if (text.rfind("DISPLAY=", 0) == 0 || text.rfind("PATH=", 0) == 0)
                    continue;
                environment.push_back(text);
            }
            const char* path = getenv("PATH");
            environment.push_back(
                "PATH=" + bin + (bin_only ? "" : ":" + std::string(path ? path : "/usr/bin:/bin")));
            std::vector<char*> argv { const_cast<char*>(TEMBROLA_PROGRAM) }, envp;
            for (const std::string& argument : arguments)
                argv.push_back(const_cast<char*>(argument.c_str()));
            argv.push_back(nullptr);
            for (std::string& entry : environment)
                envp.push_back(entry.data());
            envp.push_back(nullptr);
            posix_spawn_file_actions_t actions;
            posix_spawn_file_actions_init(&actions);
            if (!errors.empty())
                posix_spawn_file_actions_addopen(
                    &actions, 2, errors.c_str(), O_WRONLY | O_CREAT | O_TRUNC, 0600);
            pid_t child = 0;
            const int spawned
                = posix_spawn(&child, TEMBROLA_PROGRAM, &actions, nullptr, argv.data(), envp.data());
            posix_spawn_file_actions_destroy(&actions);
            if (spawned != 0)
                return -1;
            // A job that waits for an answer nobody can give would never end: it is ended after a minute.
            int status = 0;
            for (int tenths = 0; waitpid(child, &status, WNOHANG) == 0; ++tenths) {
                if (tenths == 600) {
                    kill(child, SIGKILL);
                    waitpid(child, &status, 0);
                    return -1;
                }
                usleep(100000);
            }
            return WIFEXITED(status) ? WEXITSTATUS(status) : -1;
        }
    };

    TEST_F(TembrolaJobTest, GeneratePlayCloseWithoutADisplay)
    {
        const std::string project = home.at("evening.qvp");
        {
            TembrolaProject app;
            ASSERT_TRUE(app.project_new());
            for (int32_t i = 0; i < 300; ++i)
                app.library.songs.add(wide_from_utf8("/music/Artist " + std::to_string(i % 17) + "/Album "
                                          + std::to_string(i % 5) + "/" + std::to_string(i) + " Song.mp3"),
                    50 + i % 50);
            app.library.total_generated = 7;
            ASSERT_TRUE(app.project_save_to(String(project.c_str()), 0));
        }
        const std::string bin = home.at("bin");
        mkdir(bin.c_str(), 0700);
        const std::string argv_file = home.at("player-argv");
        const std::string opener = bin + "/xdg-open";
        std::ofstream(opener) << "#!/bin/sh\nprintf '%s\\n' \"$@\" > '" << argv_file << "'\n";
        chmod(opener.c_str(), 0700);

        // A relative project name without its extension, against the working folder.
        ASSERT_EQ(chdir(home.path().c_str()), 0);
        // "-g" generates and plays; "-c" saves and closes afterwards.
        EXPECT_EQ(run({ "-g", "-c", "-m", "evening" }, bin), 0);

        PlaylistReader reopened;
        ASSERT_EQ(reopened.project_open(String(project.c_str()), 0), PROJECT_OPENED);
        EXPECT_EQ(reopened.library.total_generated, 107u);
        EXPECT_NE(utf8_from_wide(reopened.box).find("/music/Artist "), std::string::npos);
        std::ifstream recorded(argv_file);
        std::string argument;
        std::getline(recorded, argument);
        // The job's playlist is the project's own.
        EXPECT_NE(argument.find("/Ostrevane/Tembrola/playlist-evening-"), std::string::npos) << argument;
        EXPECT_EQ(argument.substr(argument.size() - 4), ".m3u") << argument;
    }

    // Without a display nobody can answer a message window: the player's failure goes to the standard
    // error stream and the job still saves and ends (it used to wait for ever, using a whole core).
    TEST_F(TembrolaJobTest, APlayerThatFailsIsReportedOnTheErrorStream)
    {
        const std::string project = home.at("failing.qvp");
        {
            TembrolaProject app;
            ASSERT_TRUE(app.project_new());
            for (int32_t i = 0; i < 20; ++i)
                app.library.songs.add(wide_from_utf8("/music/" + std::to_string(i) + " Song.mp3"), 50);
            ASSERT_TRUE(app.project_save_to(String(project.c_str()), 0));
        }
        const std::string bin = home.at("bin");
        mkdir(bin.c_str(), 0700);
        const auto bytes_of = [](const std::string& path) {
            std::ifstream in(path, std::ios::binary);
            return std::string((std::istreambuf_iterator<char>(in)), std::istreambuf_iterator<char>());
        };
        const std::string before = bytes_of(project);
        // No opener on PATH: the player cannot be started, and the job says so in its exit code. The list
        // nobody heard is not counted: the project stays as it was.
        const std::string errors = home.at("errors.txt");
        EXPECT_EQ(run({ "-g", "-c", project }, bin, errors, true), int(COMMAND_LINE_EXIT_FAILED));
        const std::string text = bytes_of(errors);
        EXPECT_NE(text.find("Failed to open file."), std::string::npos) << text;
        PlaylistReader reopened;
        ASSERT_EQ(reopened.project_open(String(project.c_str()), 0), PROJECT_OPENED);
        EXPECT_EQ(reopened.library.total_generated, 0u);
        EXPECT_TRUE(bytes_of(project) == before) << "the project was saved";
    }

    TEST_F(TembrolaJobTest, FatalTextsEndWithCodeOne)
    {
        const std::string bin = home.at("bin");
        EXPECT_EQ(run({ "-nonsense" }, bin), 1);
        EXPECT_EQ(run({ "a.qvp", "b.qvp" }, bin), 1);
        // "-g" already plays: a second action switch is an invalid switch.
        EXPECT_EQ(run({ "-g", "-p", "a.qvp" }, bin), 1);
    }

    // "-uninstall" takes the "Play with Tembrola" entry off the desktop and ends, without a display.
    TEST_F(TembrolaJobTest, UninstallRemovesThePlayEntry)
    {
        ASSERT_TRUE(shell_verb_install(W(u"/usr/bin/tembrola"), W(u"/music/p.qvp"), { u"mp3" }));
        const std::string entry = home.at(".local/share/applications/tembrola-play.desktop");
        ASSERT_TRUE(std::ifstream(entry).good());
        EXPECT_EQ(run({ "-uninstall" }, home.at("bin")), 0);
        EXPECT_FALSE(std::ifstream(entry).good());
    }

} // namespace

} // namespace tembrola_job_test
