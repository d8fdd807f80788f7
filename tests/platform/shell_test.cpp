/*
 * Checks how names, addresses and programs become an argument list and a working folder. The
 * fixture replaces the runner with a fake that stores both, counts the call and reports success,
 * so nothing is really opened and each test compares what would have been run. Refused input is
 * checked from the other side: the call fails, sets the last error and leaves the run count at
 * zero. The last tests need no runner and cover joined dialog selections, the user name and the
 * session id.
 */
#include "framework/platform/last_error.h"
#include "framework/platform/shell.h"
#include "tests/platform/platform_test_folder.h"

#include <gtest/gtest.h>
#include <string>
#include <vector>

namespace shell_test {

namespace {

    // Arguments and folder hold just the latest run, since each run overwrites them; g_runs tells
    // whether there was one at all.
    std::vector<std::string> g_arguments;
    std::string g_folder;
    int g_runs = 0;

    bool fake_runner(const std::vector<std::string>& arguments, const std::string& folder)
    {
        g_arguments = arguments;
        g_folder = folder;
        ++g_runs;
        return true;
    }

    // The bar in front is a mark for shell_open and not part of the name: the argument that
    // reaches the runner is compared with the bare path. With it the accented name arrives byte
    // for byte.
    String utf8_path(const std::string& native)
    {
        return String(("|" + native).c_str());
    }

    class ShellTest : public testing::Test {
    protected:
        void SetUp() override
        {
            g_arguments.clear();
            g_folder.clear();
            g_runs = 0;
            // The replaced runner is kept for TearDown, which puts it back.
            m_previous = shell_runner_set(fake_runner);
        }
        void TearDown() override { shell_runner_set(m_previous); }

        TestFolder m_folder;
        ShellRunner m_previous = nullptr;
    };

    TEST_F(ShellTest, HostileFileNamesReachTheOpenerAsOneArgument)
    {
        // Spaces, separators, command substitution, quotes and wildcards would split or expand if
        // the command ever went through a shell as text. The last name is non-ASCII UTF-8.
        const std::string names[] = {
            "a b; rm -rf ~",
            "$(touch pwned)",
            "`id`",
            "quote\"in'side",
            "*?[x]",
            "\xc3\xa9t\xc3\xa9",
        };
        for (const std::string& name : names) {
            SCOPED_TRACE(name);
            m_folder.write(name, "x");
            ASSERT_TRUE(shell_open(utf8_path(m_folder.at(name))));
            // The size is asserted first because a split name would show up as more than two
            // arguments, and the lines below index the list.
            ASSERT_EQ(g_arguments.size(), 2u);
            EXPECT_EQ(g_arguments[0], "xdg-open");
            EXPECT_EQ(g_arguments[1], m_folder.at(name));
        }
    }

    // A control character in a name would change what the program reads from it; a NUL would cut it short
    // at the system's call. Neither is handed over, and nothing runs.
    TEST_F(ShellTest, NamesWithControlCharactersAreRefusedBeforeAnythingRuns)
    {
        // The name with a NUL inside is built with an explicit length, since a plain literal would
        // end at the NUL and the test would check an ordinary path.
        const std::u16string names[] = {
            u"line\nbreak.mp3",
            u"cr\r.mp3",
            u"esc\x1b[2J.mp3",
            std::u16string(u"/etc/passwd\0/x.mp3", 19),
        };
        for (const std::u16string& name : names) {
            SCOPED_TRACE(std::string(name.begin(), name.end()));
            String file;
            // The length is passed along for the same reason: it carries the text behind the NUL
            // into the String.
            file.assign_wide(name.data(), int32_t(name.size()));
            EXPECT_FALSE(shell_open_wide(file, String(), SW_SHOWNORMAL));
            EXPECT_EQ(last_error_get(), ERROR_INVALID_NAME);
        }
        // This file exists and its name is fine, so the refusal below must come from the line
        // break in the folder argument.
        m_folder.write("x.mp3", "x");
        EXPECT_FALSE(shell_open_wide(m_folder.wide("x.mp3"), String(u"/tmp\n"), SW_SHOWNORMAL));
        EXPECT_FALSE(shell_address_open(String("https://example.org/\r\nHost: x")));
        // Covers all six calls above: four names, one folder and one address.
        EXPECT_EQ(g_runs, 0);
    }

    TEST_F(ShellTest, ANameThatLooksLikeAnOptionBecomesARelativePath)
    {
        // Without the leading ./ the opener would read the name as one of its own options. No such
        // file is created, so the call does not depend on it existing.
        ASSERT_TRUE(shell_open_wide(String(u"--help"), String(), SW_SHOWNORMAL));
        EXPECT_EQ(g_arguments, (std::vector<std::string> { "xdg-open", "./--help" }));
    }

    TEST_F(ShellTest, AnAddressIsOneArgument)
    {
        // The space, the ampersand and the $(x) are handed on unchanged, neither encoded nor
        // split.
        ASSERT_TRUE(shell_open(String("https://example.org/?a=1&b=$(x) y")));
        EXPECT_EQ(
            g_arguments, (std::vector<std::string> { "xdg-open", "https://example.org/?a=1&b=$(x) y" }));
    }

    TEST_F(ShellTest, FileAddressesOpenTheDecodedFile)
    {
        m_folder.write("a b.txt", "x");
        // The %20 must come out as a space, because the file on disk is named with one.
        const std::string encoded = "file://" + m_folder.path() + "/a%20b.txt";
        ASSERT_TRUE(shell_open(String(encoded.c_str())));
        EXPECT_EQ(g_arguments.at(1), m_folder.at("a b.txt"));

        // A name that does not exist in either reading falls back to the UTF-8 reading of the decoded text.
        const std::string missing = "file://" + m_folder.path() + "/%C3%A9.txt";
        // C3 A9 are the two UTF-8 bytes of an accented e. No such file exists, yet the call
        // succeeds because the opener here is the fake.
        ASSERT_TRUE(shell_open(String(missing.c_str())));
        EXPECT_EQ(g_arguments.at(1), m_folder.at("\xc3\xa9.txt"));
    }

    TEST_F(ShellTest, ProgramsRunWithTheirParametersSplit)
    {
        m_folder.write("tool", "#!/bin/sh\n");
        // The execute bit matters: the expected list starts with the tool itself and not with
        // xdg-open.
        chmod(m_folder.at("tool").c_str(), 0755);
        // The quotes group "a b" into one argument and are then dropped, while the semicolon is an
        // ordinary character. So "a b" c;d gives two arguments after the program.
        ASSERT_TRUE(shell_execute(m_folder.narrow("tool"), String("\"a b\" c;d"),
            String(m_folder.path().c_str()), String(), SW_SHOWNORMAL));
        EXPECT_EQ(g_arguments, (std::vector<std::string> { m_folder.at("tool"), "a b", "c;d" }));
        EXPECT_EQ(g_folder, m_folder.path());
    }

    TEST_F(ShellTest, VerbsAndElevation)
    {
        m_folder.write("doc.txt", "x");
        // Editing a document hands its path over as the argument after the program, as opening
        // does.
        ASSERT_TRUE(shell_edit(m_folder.narrow("doc.txt"), String(), SW_SHOWNORMAL));
        EXPECT_EQ(g_arguments.at(1), m_folder.at("doc.txt"));

        // There is no elevation: "runas" and the elevated flag are refused without starting anything.
        g_runs = 0;
        EXPECT_FALSE(
            shell_execute(m_folder.narrow("doc.txt"), String(), String(), String("runas"), SW_SHOWNORMAL));
        EXPECT_EQ(last_error_get(), ERROR_CALL_NOT_IMPLEMENTED);
        EXPECT_FALSE(system_program_run(String(u"ls -l"), String(), SYSTEM_PROGRAM_ELEVATED));
        EXPECT_EQ(last_error_get(), ERROR_CALL_NOT_IMPLEMENTED);
        // A verb that is merely unsupported gets a different error from elevation, so callers can
        // tell the two apart.
        EXPECT_FALSE(
            shell_execute(m_folder.narrow("doc.txt"), String(), String(), String("print"), SW_SHOWNORMAL));
        EXPECT_EQ(last_error_get(), ERROR_NOT_SUPPORTED);
        EXPECT_FALSE(shell_open(String()));
        EXPECT_EQ(last_error_get(), ERROR_INVALID_NAME);
        // The count was reset after the edit above, so it speaks for the refused calls alone.
        EXPECT_EQ(g_runs, 0);
    }

    TEST_F(ShellTest, SystemProgramsRunFromTheSystemFolder)
    {
        // The first word is looked up in /usr/bin and the rest becomes arguments; that folder is
        // also the working folder. The test needs env to be installed there.
        ASSERT_TRUE(system_program_run(String(u"env A=1"), String(), SYSTEM_PROGRAM_NATIVE));
        EXPECT_EQ(g_arguments, (std::vector<std::string> { "/usr/bin/env", "A=1" }));
        EXPECT_EQ(g_folder, "/usr/bin");
    }

    TEST_F(ShellTest, FolderExplore)
    {
        m_folder.write("sub/file.txt", "x");
        // The flag cuts the path after its last slash and keeps the slash, so sub/file.txt opens
        // sub/.
        ASSERT_TRUE(folder_explore(m_folder.wide("sub/file.txt"), FOLDER_EXPLORE_REMOVE_FILE_NAME));
        EXPECT_EQ(g_arguments.at(1), m_folder.at("sub/"));
        EXPECT_FALSE(folder_explore(m_folder.wide("missing"), 0));
        EXPECT_EQ(last_error_get(), ERROR_PATH_NOT_FOUND);
    }

    TEST(FileDialogSelectionTest, SeveralFilesJoin)
    {
        // With line breaks the folder is written once, before the first name, and CR LF separates
        // the names. With full paths each name gets the folder and a semicolon separates them.
        const std::vector<String> names { String(u"a.mp3"), String(u"b.mp3") };
        EXPECT_EQ(file_dialog_selection_join_wide(
                      String(u"/music"), names, FILE_DIALOG_MULTIPLE | FILE_DIALOG_LINE_BREAKS),
            String(u"/music/a.mp3\r\nb.mp3"));
        EXPECT_EQ(file_dialog_selection_join_wide(String(u"/music"), names, FILE_DIALOG_FULL_PATHS),
            String(u"/music/a.mp3;/music/b.mp3"));
    }

    TEST(ShellServicesTest, UserNameAndSession)
    {
        EXPECT_FALSE(user_name_get_wide().is_empty());
        // Process id 0 means the calling process, as it does for getsid.
        EXPECT_EQ(session_id_get(0), uint32_t(getsid(0)));
    }

} // namespace

} // namespace shell_test
