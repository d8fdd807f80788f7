// The program run as a job from the command line, without a display: it opens the project, generates a
// playlist, hands it to the player (a stand-in for the desktop's opener on PATH that writes down its
// arguments), saves the project and ends with code 0.

#include "app/library/tembrola_project.h"
#include "app/library_tools/shell_integration.h"
#include "tests/app/app_test_support.h"

#include <fstream>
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
        int run(const std::vector<std::string>& arguments, const std::string& bin)
        {
            std::vector<std::string> environment;
            for (char** entry = environ; *entry; ++entry) {
                const std::string text(*entry);
                if (text.rfind("DISPLAY=", 0) == 0 || text.rfind("PATH=", 0) == 0)
                    continue;
                environment.push_back(text);
            }
            const char* path = getenv("PATH");
            environment.push_back("PATH=" + bin + ":" + (path ? path : "/usr/bin:/bin"));
            std::vector<char*> argv { const_cast<char*>(TEMBROLA_PROGRAM) }, envp;
            for (const std::string& argument : arguments)
                argv.push_back(const_cast<char*>(argument.c_str()));
            argv.push_back(nullptr);
            for (std::string& entry : environment)
                envp.push_back(entry.data());
            envp.push_back(nullptr);
            pid_t child = 0;
            if (posix_spawn(&child, TEMBROLA_PROGRAM, nullptr, nullptr, argv.data(), envp.data()) != 0)
                return -1;
            int status = 0;
            if (waitpid(child, &status, 0) != child || !WIFEXITED(status))
                return -1;
            return WEXITSTATUS(status);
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
        EXPECT_NE(argument.find("/Ostrevane/Tembrola/playlist.m3u"), std::string::npos) << argument;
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
