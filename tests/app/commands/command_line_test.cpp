// The command line as a table: each token list and what it asks for, each fatal text, and the rules
// that tell a switch from a path.

#include "app/commands/command_line.h"

#include <cstdio>
#include <fstream>
#include <gtest/gtest.h>
#include <set>
#include <string>
#include <unistd.h>

namespace command_line_test {

namespace {

    struct Case {
        std::vector<std::string> tokens;
        CommandLineAction action;
        std::string project;
        bool close = false;
        bool minimise = false;
        std::string fatal;
    };

    std::string invalid(const std::string& name)
    {
        return std::string("Invalid command line switch:\r\n") + name;
    }

    TEST(CommandLine, Table)
    {
        const std::set<std::string> files = { "/C", "/srv/one.qvp" };
        const PathExists exists = [&](const std::string& path) { return files.count(path) != 0; };
        const std::vector<Case> cases = {
            { {}, CommandLineAction::NONE, "" },
            { { "music.qvp" }, CommandLineAction::NONE, "/home/u/music.qvp" },
            { { "music" }, CommandLineAction::NONE, "/home/u/music.qvp" },
            { { "sub/music.v2" }, CommandLineAction::NONE, "/home/u/sub/music.v2" },
            { { "/srv/one.qvp" }, CommandLineAction::NONE, "/srv/one.qvp" },
            { { "\"/srv/with blank\"" }, CommandLineAction::NONE, "/srv/with blank.qvp" },
            { { "-g", "-p" }, CommandLineAction::GENERATE_PLAY, "", false, false, invalid("p") },
            { { "-g", "-c", "-m", "x.qvp" }, CommandLineAction::GENERATE_PLAY, "/home/u/x.qvp", true, true },
            { { "/G", "/M", "x.qvp" }, CommandLineAction::GENERATE_PLAY, "/home/u/x.qvp", false, true },
            { { "/G", "/C", "x.qvp" }, CommandLineAction::GENERATE_PLAY, "", false, false,
                "Only one project file may be specified on the command line.\n\nIf the project file's name "
                "contains "
                "spaces, you must enclose it in quotes." },
            { { "-P", "x.qvp" }, CommandLineAction::PLAY, "/home/u/x.qvp" },
            { { "-sp", "x.qvp" }, CommandLineAction::SHUFFLE_PLAY, "/home/u/x.qvp" },
            { { "-GPS", "x.qvp" }, CommandLineAction::GENERATE_PLAY_SAVE, "/home/u/x.qvp" },
            { { "-l", "x.qvp" }, CommandLineAction::LISTEN, "/home/u/x.qvp" },
            { { "-l", "-c", "x.qvp" }, CommandLineAction::LISTEN, "", true, false,
                "You cannot use the /L and /C switches together." },
            { { "-uninstall" }, CommandLineAction::UNINSTALL, "" },
            { { "-si" }, CommandLineAction::SHELL_INTEGRATION, "" },
            { { "-allow", "x.qvp" }, CommandLineAction::ALLOW, "/home/u/x.qvp" },
            { { "/ALLOW", "/srv/x.qvp" }, CommandLineAction::ALLOW, "/srv/x.qvp" },
            { { "-g", "-Allow", "x.qvp" }, CommandLineAction::GENERATE_PLAY, "", false, false,
                invalid("Allow") },
            { { "-x" }, CommandLineAction::NONE, "", false, false, invalid("x") },
            { { "-PS" }, CommandLineAction::NONE, "", false, false,
                "The /PS switch must be followed by the filepath of a song, inside quotes.  There cannot be "
                "a space between "
                "the switch and the filepath." },
            { { "a.qvp", "b.qvp" }, CommandLineAction::NONE, "", false, false,
                "Only one project file may be specified on the command line.\n\nIf the project file's name "
                "contains "
                "spaces, you must enclose it in quotes." },
            // A '/' token that names no switch is a path, and so is one naming a switch when such a file
            // exists.
            { { "/C" }, CommandLineAction::NONE, "/C.qvp" },
            { { "/M" }, CommandLineAction::NONE, "", false, true },
            { { "/Gx" }, CommandLineAction::NONE, "/Gx.qvp" },
            // A '-' token is always a switch.
            { { "-C.qvp" }, CommandLineAction::NONE, "", false, false, invalid("C.qvp") },
        };
        for (const Case& c : cases) {
            std::string joined;
            for (const auto& t : c.tokens)
                joined += t + " ";
            SCOPED_TRACE(joined);
            const CommandLine line = command_line_parse(c.tokens, "/home/u", exists);
            EXPECT_EQ(line.fatal, c.fatal);
            if (!c.fatal.empty())
                continue;
            EXPECT_EQ(line.action, c.action);
            EXPECT_EQ(line.project_path, c.project);
            EXPECT_EQ(line.close, c.close);
            EXPECT_EQ(line.minimise, c.minimise);
        }
    }

    TEST(CommandLine, GluedArguments)
    {
        const PathExists none = [](const std::string&) { return false; };
        CommandLine line = command_line_parse({ "/PS\"/music/a b.mp3\"", "-c", "lib.qvp" }, "/w", none);
        EXPECT_EQ(line.action, CommandLineAction::PLAY_SONG);
        EXPECT_EQ(line.action_name, "PS");
        EXPECT_EQ(line.song_path, "/music/a b.mp3");
        // The shell has already taken the quotes away.
        line = command_line_parse({ "-ps/music/a b.mp3" }, "/w", none);
        EXPECT_EQ(line.song_path, "/music/a b.mp3");
        line = command_line_parse({ "-KEYS\"^p\"", "-KEYS\"n\"", "-one", "-cv_new_version" }, "/w", none);
        EXPECT_EQ(line.keys, "n");
        EXPECT_TRUE(line.one_instance);
        EXPECT_TRUE(line.new_version);
        EXPECT_EQ(line.action, CommandLineAction::NONE);
        // "?" ends the reading: what follows is not looked at.
        line = command_line_parse({ "-?", "-nonsense", "a", "b" }, "/w", none);
        EXPECT_TRUE(line.help);
        EXPECT_TRUE(line.fatal.empty());
        EXPECT_TRUE(line.project_path.empty());
    }

    // A song given with "PS" is one file, kept as its bytes: a relative name is taken against the working
    // folder (a name starting with '-' never reaches the player as an option), and only enclosing spaces,
    // tabs and quotes go, never a line break.
    TEST(CommandLine, ASongsPathIsAbsoluteAndKeepsItsBytes)
    {
        const PathExists none = [](const std::string&) { return false; };
        const std::pair<std::string, std::string> cases[] = {
            { "-ps-rf.mp3", "/w/d/-rf.mp3" },
            { "-pssub/a.mp3", "/w/d/sub/a.mp3" },
            { "-ps\"semi; colon.mp3\"", "/w/d/semi; colon.mp3" },
            { "-ps/m/Caf\xe9.mp3", "/m/Caf\xe9.mp3" },
            { "-ps/m/05 Trailing CR.flac\r", "/m/05 Trailing CR.flac\r" },
            { "-ps\"/m/a.mp3\" \t", "/m/a.mp3" },
            { "-pshttp://radio.example/stream.mp3", "http://radio.example/stream.mp3" },
        };
        for (const auto& [token, song] : cases) {
            SCOPED_TRACE(token);
            const CommandLine line = command_line_parse({ token, "p.qvp" }, "/w/d", none);
            EXPECT_EQ(line.action, CommandLineAction::PLAY_SONG);
            EXPECT_EQ(line.song_path, song);
        }
    }

    // A command line handed to a running copy comes back token by token as the bytes it was given: a line
    // break inside a token stays inside it.
    TEST(CommandLine, AHandedOverCommandLineKeepsEachTokenWhole)
    {
        const std::vector<std::string> tokens = { "-ps/m/new\nline.mp3", "-c", "/m/Caf\xe9 project.qvp", "" };
        const std::string text = command_line_handover_text("/home/\xe9", tokens);
        std::vector<std::string> expected = { "/home/\xe9" };
        expected.insert(expected.end(), tokens.begin(), tokens.end());
        EXPECT_EQ(command_line_handover_split(text), expected);
        // An earlier copy's text, its tokens one a line.
        EXPECT_EQ(
            command_line_handover_split("/w\n-g\nx.qvp"), (std::vector<std::string> { "/w", "-g", "x.qvp" }));
    }

    // "--help" and "--version" end the reading wherever they stand; an invalid switch keeps its token as
    // written, for the one line the program prints.
    TEST(CommandLine, LinuxConventions)
    {
        const PathExists none = [](const std::string&) { return false; };
        CommandLine line = command_line_parse({ "-g", "--help", "-nonsense" }, "/w", none);
        EXPECT_TRUE(line.usage);
        EXPECT_FALSE(line.version);
        EXPECT_TRUE(line.fatal.empty());
        line = command_line_parse({ "--version", "a.qvp", "b.qvp" }, "/w", none);
        EXPECT_TRUE(line.version);
        EXPECT_TRUE(line.fatal.empty());
        line = command_line_parse({ "--helpme" }, "/w", none);
        EXPECT_FALSE(line.usage);
        EXPECT_EQ(line.fatal, invalid("-helpme"));
        EXPECT_EQ(line.fatal_token, "--helpme");
        line = command_line_parse({ "/G", "/P" }, "/w", none);
        EXPECT_EQ(line.fatal_token, "/P");
    }

    // Whether a '/' token is a file is asked of the file system at the moment of reading.
    TEST(CommandLine, RealFileNamedLikeASwitch)
    {
        char folder[] = "/tmp/tembrola-cl-XXXXXX";
        ASSERT_NE(mkdtemp(folder), nullptr);
        const std::string named = std::string(folder) + "/G";
        const CommandLine before = command_line_parse({ named }, "/w");
        EXPECT_EQ(before.project_path, named + ".qvp"); // not a switch name at all: a path
        // The root is not ours to write in: the token "/ONE" stands for a real file made in the test folder.
        std::ofstream(named).put('x');
        const PathExists exists = [&](const std::string& path) {
            return path == "/ONE" ? access(named.c_str(), F_OK) == 0 : false;
        };
        const CommandLine line = command_line_parse({ "/ONE" }, "/w", exists);
        EXPECT_FALSE(line.one_instance);
        EXPECT_EQ(line.project_path, "/ONE.qvp");
        std::remove(named.c_str());
        const CommandLine gone = command_line_parse({ "/ONE" }, "/w", exists);
        EXPECT_TRUE(gone.one_instance);
        rmdir(folder);
    }

} // namespace

} // namespace command_line_test
