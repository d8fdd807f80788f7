// Copy Files' copy loop: the log for each replacement mode (already exists, unchanged, source older,
// ok), a file copied onto itself (by its own name or a link) left alone as SAME FILE!, names that
// differ only in case kept apart, the folder structure below the common root, and the summary lines.

#include "framework/dialogs/windows/copy_files.h"
#include "tests/platform/platform_test_folder.h"

#include <filesystem>
#include <fstream>
#include <gtest/gtest.h>
#include <sstream>
#include <string>

namespace copy_files_test {

namespace {

    // Narrows each wide character by a plain cast, which is enough for the ASCII names and log
    // texts used here; a character beyond that range would be cut.
    std::string ascii_of(const String& wide)
    {
        std::string out;
        for (int32_t i = 0; i < wide.length_wide(); ++i)
            out.push_back(char(wide.data_wide()[i]));
        return out;
    }

    // Binary mode keeps line ends as they are. A file that cannot be opened reads as an empty
    // string, so a missing copy fails the comparison with its expected content.
    std::string read_file(const std::string& path)
    {
        std::ifstream in(path, std::ios::binary);
        std::stringstream s;
        s << in.rdbuf();
        return s.str();
    }

    // Counts from a fixed moment, so the result does not depend on when the files were written.
    // Only the differences between the offsets matter to the tests.
    void time_set(const std::string& path, int seconds)
    {
        std::filesystem::last_write_time(
            path, std::filesystem::file_time_type(std::chrono::seconds(1'700'000'000 + seconds)));
    }

    // Sets up one file for each outcome: a.txt has equal times on both sides, sub/b.txt is older
    // in the source (50 against 60), and A.txt has no target. The folder must tell a.txt from
    // A.txt, or one would overwrite the other.
    class CopyFilesTest : public ::testing::Test {
    protected:
        void SetUp() override
        {
            folder.write("src/a.txt", "new a");
            folder.write("src/A.txt", "capital a");
            folder.write("src/sub/b.txt", "new b");
            folder.write("dst/a.txt", "old a");
            folder.write("dst/sub/b.txt", "old b");
            time_set(folder.at("src/a.txt"), 100);
            time_set(folder.at("dst/a.txt"), 100);
            time_set(folder.at("src/sub/b.txt"), 50);
            time_set(folder.at("dst/sub/b.txt"), 60);
            files = { folder.wide("src/sub/b.txt"), folder.wide("src/a.txt"), folder.wide("src/A.txt") };
        }
        std::string run(int32_t mode, bool keep = true)
        {
            String log = files_copy_run(files, folder.wide("dst"), mode, keep, counts);
            // The replacement below ends because "T" does not contain the folder's path, so each
            // pass leaves one occurrence fewer.
            std::string text = ascii_of(log);
            // The folders as the log names them, without the test folder's random part.
            for (size_t at; (at = text.find(folder.path())) != std::string::npos;)
                text.replace(at, folder.path().size(), "T");
            return text;
        }

        TestFolder folder;
        std::vector<String> files;
        CopyFilesCounts counts;
    };

    TEST_F(CopyFilesTest, NeverLeavesExistingTargets)
    {
        EXPECT_EQ(run(COPY_REPLACE_NEVER),
            "\r\nFolder: T/src/\r\nA.txt: ok\r\na.txt: already exists\r\n"
            "\r\nFolder: T/src/sub/\r\nb.txt: already exists\r\n"
            "\r\n\r\nFiles copied: 1\r\n");
        // A.txt is copied beside the existing a.txt, whose content must not change.
        EXPECT_EQ(read_file(folder.at("dst/A.txt")), "capital a");
        EXPECT_EQ(read_file(folder.at("dst/a.txt")), "old a");
    }

    TEST_F(CopyFilesTest, IfNewerComparesTimes)
    {
        EXPECT_EQ(run(COPY_REPLACE_IF_NEWER),
            "\r\nFolder: T/src/\r\nA.txt: ok\r\na.txt: unchanged\r\n"
            "\r\nFolder: T/src/sub/\r\nb.txt: source file is older\r\n"
            "\r\n\r\nFiles copied: 1\r\nTotal unchanged: 1\r\nTarget file was newer: 1\r\n");
        // Moves the source from 50 to 70, past the target's 60, so the second run has to replace
        // it.
        time_set(folder.at("src/sub/b.txt"), 70);
        run(COPY_REPLACE_IF_NEWER);
        EXPECT_EQ(read_file(folder.at("dst/sub/b.txt")), "new b");
    }

    TEST_F(CopyFilesTest, AlwaysReplacesAndFlattensOnRequest)
    {
        EXPECT_EQ(run(COPY_REPLACE_ALWAYS, false),
            "\r\nFolder: T/src/\r\nA.txt: ok\r\na.txt: ok\r\n"
            "\r\nFolder: T/src/sub/\r\nb.txt: ok\r\n"
            "\r\n\r\nFiles copied: 3\r\n");
        EXPECT_EQ(read_file(folder.at("dst/a.txt")), "new a");
        EXPECT_EQ(read_file(folder.at("dst/b.txt")), "new b");
        // Without the folder structure b.txt lands directly in dst, so the old file in dst/sub is
        // not touched.
        EXPECT_EQ(read_file(folder.at("dst/sub/b.txt")), "old b");
    }

    // With a single file the common root is its own folder, so copying into src makes the target
    // the source itself. Replacing it could destroy the content, hence the check at the end that
    // "new a" is still there.
    TEST_F(CopyFilesTest, NeverCopiesAFileOntoItself)
    {
        files = { folder.wide("src/a.txt") };
        String log = files_copy_run(files, folder.wide("src"), COPY_REPLACE_ALWAYS, true, counts);
        EXPECT_NE(ascii_of(log).find("a.txt: SAME FILE!\r\n"), std::string::npos);
        // The destination reached through a link to the source folder is the same file too.
        std::filesystem::create_directory_symlink(folder.at("src"), folder.at("link"));
        log = files_copy_run(files, folder.wide("link"), COPY_REPLACE_ALWAYS, false, counts);
        EXPECT_NE(ascii_of(log).find("a.txt: SAME FILE!\r\n"), std::string::npos);
        EXPECT_EQ(counts.copied, 0);
        EXPECT_EQ(read_file(folder.at("src/a.txt")), "new a");
    }

    // The root is compared by whole folder names and with case: /m/ab and /m/a share the
    // characters "/m/a" but only the folder /m. Paths with nothing in common give an empty string,
    // not "/".
    TEST(CopyFilesRootTest, CommonRoot)
    {
        auto w = [](const char* text) {
            String s;
            s.assign_widened_cstr(text);
            return s;
        };
        EXPECT_EQ(ascii_of(files_common_root({ w("/m/a/x/1"), w("/m/a/y/2") })), "/m/a");
        EXPECT_EQ(ascii_of(files_common_root({ w("/m/ab/1"), w("/m/a/2") })), "/m");
        EXPECT_EQ(ascii_of(files_common_root({ w("/m/A/1"), w("/m/a/2") })), "/m");
        EXPECT_EQ(ascii_of(files_common_root({ w("/x/1"), w("/y/2") })), "");
    }

} // namespace

} // namespace copy_files_test
