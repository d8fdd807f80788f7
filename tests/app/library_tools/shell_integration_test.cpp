// "Play with Tembrola" among the programs for songs, and the autostart entry: what they write, that the
// desktop's validator takes it, and that the command it holds reads back as the intended switches.

#include "app/commands/command_line.h"
#include "app/library_tools/shell_integration.h"
#include "tests/app/app_test_support.h"

#include <chrono>
#include <cstdio>
#include <cstdlib>
#include <filesystem>
#include <fstream>
#include <gtest/gtest.h>
#include <thread>

namespace shell_integration_test {

namespace {

    std::string file_text(const std::string& path)
    {
        std::ifstream in(path, std::ios::binary);
        return std::string(std::istreambuf_iterator<char>(in), std::istreambuf_iterator<char>());
    }

    // The validator's complaints about an entry ("" when none).
    std::string validator_says(const std::string& path)
    {
        std::string out;
        FILE* pipe = popen(("desktop-file-validate '" + path + "' 2>&1").c_str(), "r");
        if (!pipe)
            return "cannot run desktop-file-validate";
        char buffer[256];
        while (fgets(buffer, sizeof buffer, pipe))
            out += buffer;
        return pclose(pipe) == 0 ? out : "failed: " + out;
    }

    std::string line_of(const std::string& text, const std::string& key)
    {
        const size_t at = text.find("\n" + key + "=");
        if (at == std::string::npos)
            return std::string();
        const size_t start = at + key.size() + 2;
        return text.substr(start, text.find('\n', start) - start);
    }

    class ShellIntegrationTest : public AppTest { };

} // namespace

TEST(ShellExtensions, CleanedAndSplitAsTyped)
{
    struct Case {
        std::u16string typed;
        std::u16string cleaned;
        std::vector<std::u16string> extensions;
    };
    const Case cases[] = {
        { u"*.MP3; .flac", u"MP3, flac", { u"MP3", u"flac" } },
        { u"mp2,mp3,,wav", u"mp2,mp3,,wav", { u"mp2", u"mp3", u"wav" } },
        { u"\"ogg\"/:?", u"ogg", { u"ogg" } },
        { u" ;  ; ", u" ,  , ", {} },
        { u"m4a ;wma", u"m4a ,wma", { u"m4a", u"wma" } },
    };
    for (const Case& c : cases) {
        const std::u16string cleaned = shell_extensions_clean(c.typed);
        EXPECT_EQ(cleaned, c.cleaned);
        EXPECT_EQ(shell_extensions_split(cleaned), c.extensions);
    }
}

TEST_F(ShellIntegrationTest, TheVerbOpensTheClickedFileWithTheProjectAndIsValid)
{
    const std::string entry = home.at(".local/share/applications/tembrola-play.desktop");
    const String project = W(u"/music/My \"Party\" $HOME.qvp");
    ASSERT_TRUE(shell_verb_install(W(u"/opt/tembrola/bin/tembrola"), project,
        shell_extensions_split(shell_extensions_clean(u"*.MP3; .flac"))));
    EXPECT_EQ(U(shell_verb_entry_path()), std::u16string(entry.begin(), entry.end()));
    const std::string text = file_text(entry);
    EXPECT_EQ(line_of(text, "Name"), "Play with Tembrola");
    EXPECT_EQ(line_of(text, "MimeType"), "audio/mpeg;audio/flac;");
    EXPECT_EQ(line_of(text, "NoDisplay"), "true");
    // Desktop-entry quoting: the backslashes of the escapes are doubled once more by the entry's own
    // string escaping.
    EXPECT_EQ(line_of(text, "Exec"),
        "\"/opt/tembrola/bin/tembrola\" \"/m\" \"/c\" /ps%f \"/music/My \\\\\"Party\\\\\" \\\\$HOME.qvp\"");
    EXPECT_EQ(validator_says(entry), "");
    // The desktop's cache of programs by type knows it (what file managers read).
    const std::string cache = home.at(".local/share/applications/mimeinfo.cache");
    EXPECT_NE(file_text(cache).find("audio/flac=tembrola-play.desktop;"), std::string::npos)
        << file_text(cache);

    // What the launcher then runs reads back as: minimised, close after playing that file, that project.
    const CommandLine line
        = command_line_parse({ "/m", "/c", "/ps/songs/a b.mp3", "/music/My \"Party\" $HOME.qvp" }, "/",
            [](const std::string&) { return false; });
    EXPECT_EQ(line.fatal, "");
    EXPECT_EQ(line.action, CommandLineAction::PLAY_SONG);
    EXPECT_EQ(line.song_path, "/songs/a b.mp3");
    EXPECT_TRUE(line.close);
    EXPECT_TRUE(line.minimise);
    EXPECT_EQ(line.project_path, "/music/My \"Party\" $HOME.qvp");

    shell_verb_remove();
    EXPECT_FALSE(std::filesystem::exists(entry));
    EXPECT_EQ(file_text(cache).find("tembrola-play.desktop"), std::string::npos);
    shell_verb_remove(); // nothing left to remove: no harm
}

TEST_F(ShellIntegrationTest, AnExtensionWithoutAFileTypeFailsAndTheOthersStayWritten)
{
    const std::string entry = home.at(".local/share/applications/tembrola-play.desktop");
    EXPECT_FALSE(
        shell_verb_install(W(u"/usr/bin/tembrola"), W(u"/p.qvp"), { u"wav", u"nosuchtypeatall", u"x;y" }));
    EXPECT_EQ(line_of(file_text(entry), "MimeType"), "audio/x-wav;");
    EXPECT_EQ(validator_says(entry), "");
    // Nothing known at all writes nothing.
    shell_verb_remove();
    EXPECT_FALSE(shell_verb_install(W(u"/usr/bin/tembrola"), W(u"/p.qvp"), { u"nosuchtypeatall" }));
    EXPECT_FALSE(std::filesystem::exists(entry));
}

TEST(AutostartArguments, SwitchesFollowTheActionAndTheBoxes)
{
    struct Case {
        int32_t action;
        bool minimize;
        bool terminate;
        std::u16string arguments;
    };
    const Case cases[] = {
        { AUTOSTART_NONE, false, false, u"\"/m/p.qvp\"" },
        { AUTOSTART_SERVER_MODE, false, true, u"/l \"/m/p.qvp\"" },
        { AUTOSTART_GENERATE_PLAY_SAVE, true, true, u"/gps /c /m \"/m/p.qvp\"" },
        { AUTOSTART_PLAY, false, true, u"/p /c \"/m/p.qvp\"" },
        { AUTOSTART_SHUFFLE_PLAY, true, true, u"/sp /m \"/m/p.qvp\"" },
    };
    for (const Case& c : cases)
        EXPECT_EQ(autostart_arguments(c.action, c.minimize, c.terminate, u"/m/p.qvp"), c.arguments)
            << c.action;
}

TEST_F(ShellIntegrationTest, TheAutostartEntryIsWrittenValidAndDeleted)
{
    const std::string entry = home.at(".config/autostart/Tembrola.desktop");
    ASSERT_TRUE(autostart_shortcut_write(
        true, W(u"Tembrola"), W(u"/opt/t/tembrola"), W(u"/music/a b.qvp"), AUTOSTART_PLAY, true, true));
    EXPECT_EQ(U(autostart_shortcut_path(W(u"Tembrola"))), std::u16string(entry.begin(), entry.end()));
    const std::string text = file_text(entry);
    EXPECT_EQ(line_of(text, "Exec"), "\"/opt/t/tembrola\" \"/p\" \"/c\" \"/m\" \"/music/a b.qvp\"");
    EXPECT_EQ(line_of(text, "Path"), "/opt/t");
    EXPECT_EQ(validator_says(entry), "");
    ASSERT_TRUE(
        autostart_shortcut_write(true, W(u"Tembrola"), W(u"/opt/t/tembrola"), W(u"/p.qvp"), 0, false, false));
    EXPECT_TRUE(autostart_shortcut_write(false, W(u"Tembrola"), String(), String(), 0, false, false));
    EXPECT_FALSE(std::filesystem::exists(entry));
    EXPECT_TRUE(autostart_shortcut_write(false, W(u"Tembrola"), String(), String(), 0, false, false));
}

// A project's path may hold anything a file name holds but a line break or another control character:
// double quotes, blanks, '$', '%', a backslash. Each is written so that the desktop's launcher starts the
// program with the path as one argument, as it is. A path the entry cannot hold is refused, nothing is
// written, and the reason is given in words.
TEST_F(ShellIntegrationTest, TheAutostartEntryCarriesAnyProjectPathAsOneArgument)
{
    const std::string entry = home.at(".config/autostart/Tembrola.desktop");
    // A program that writes the arguments it was started with, each ended by a NUL.
    const std::string program = home.at("bin/record arguments");
    const std::string written = home.at("arguments");
    home.write("bin/record arguments",
        "#!/bin/sh\nfor a in \"$@\"; do printf '%s\\0' \"$a\"; done > '" + written + ".part'\nmv '" + written
            + ".part' '" + written + "'\n");
    std::filesystem::permissions(program, std::filesystem::perms::owner_all);
    const std::u16string paths[] = {
        u"/music/a\"b.qvp",
        u"/music/My \"Party\" $HOME.qvp",
        u"/music/\"\".qvp",
        u"/music/100% `x` \\n ' ; & \u00e9.qvp",
    };
    for (const std::u16string& project : paths) {
        const std::string project_utf8 = utf8_from_wide(W(project));
        SCOPED_TRACE(project_utf8);
        std::filesystem::remove(entry);
        std::filesystem::remove(written);
        ASSERT_TRUE(autostart_shortcut_write(true, W(u"Tembrola"), wide_from_utf8(program), W(project),
            AUTOSTART_GENERATE_PLAY_SAVE, true, true));
        EXPECT_EQ(autostart_unwritable_reason(wide_from_utf8(program), W(project)), u"");
        EXPECT_EQ(validator_says(entry), "");
        // Started by the desktop's own launcher, as the session starts it at log-in.
        ASSERT_EQ(std::system(("env -u DISPLAY gio launch '" + entry + "' >/dev/null 2>&1").c_str()), 0);
        for (int i = 0; i < 500 && !std::filesystem::exists(written); ++i)
            std::this_thread::sleep_for(std::chrono::milliseconds(10));
        EXPECT_EQ(
            file_text(written), std::string("/gps") + '\0' + "/c" + '\0' + "/m" + '\0' + project_utf8 + '\0');
        // And the program reads them as that job on that project.
        const CommandLine line = command_line_parse(
            { "/gps", "/c", "/m", project_utf8 }, "/", [](const std::string&) { return false; });
        EXPECT_EQ(line.fatal, "");
        EXPECT_EQ(line.project_path, project_utf8);
    }

    // A line break or another control character cannot stand in an entry: refused, nothing written, and
    // the reason given in words rather than the system's text for a bad parameter.
    std::filesystem::remove(entry);
    for (const std::u16string& project :
        { std::u16string(u"/music/a\nb.qvp"), std::u16string(u"/music/a\x1b.qvp") }) {
        EXPECT_FALSE(autostart_shortcut_write(
            true, W(u"Tembrola"), W(u"/opt/t/tembrola"), W(project), AUTOSTART_PLAY, false, false));
        EXPECT_FALSE(std::filesystem::exists(entry));
        EXPECT_EQ(autostart_unwritable_reason(W(u"/opt/t/tembrola"), W(project)),
            u"The project's path holds a line break, another control character or a byte that is not UTF-8 "
            u"text, which an autostart entry cannot hold.");
    }
}

} // namespace shell_integration_test
