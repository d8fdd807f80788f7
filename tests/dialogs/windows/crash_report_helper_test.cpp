// The crash report's helper takes only a report file as the crashing program writes it: a private
// regular file of the user's directly in the temporary folder. Anything else is refused untouched.

#include "framework/dialogs/windows/crash_report_helper.h"
#include "framework/platform/crash_report.h"

#include <cstdlib>
#include <fcntl.h>
#include <gtest/gtest.h>
#include <string>
#include <sys/stat.h>
#include <unistd.h>

namespace crash_report_helper_test {

namespace {

    // A temporary folder of the test's own, made the process's temporary folder (TMPDIR) while it lives.
    class CrashReportFileTest : public ::testing::Test {
    protected:
        // Runs before each test. The test functions can rely on m_folder existing, being empty and
        // being what TMPDIR names.
        void SetUp() override
        {
            // A writable array, not a pointer to a literal, because mkdtemp replaces the trailing
            // X characters in place with the name it made.
            char pattern[] = "/tmp/cv-crash-take-XXXXXX";
            ASSERT_NE(mkdtemp(pattern), nullptr);
            m_folder = pattern;
            // The old value is copied into a string before setenv, since the pointer from getenv
            // may no longer hold it afterwards. The flag keeps an unset variable apart from one
            // set to an empty text.
            const char* old = getenv("TMPDIR");
            m_had_tmpdir = old != nullptr;
            if (old)
                m_old_tmpdir = old;
            setenv("TMPDIR", m_folder.c_str(), 1);
        }
        void TearDown() override
        {
            // An earlier value is put back, and a variable that was not set is removed again.
            // Setting it to an empty text instead would leave a different environment for the next
            // test.
            if (m_had_tmpdir)
                setenv("TMPDIR", m_old_tmpdir.c_str(), 1);
            else
                unsetenv("TMPDIR");
            std::string command = "rm -rf '" + m_folder + "'";
            EXPECT_EQ(system(command.c_str()), 0);
        }

        // Makes a file below m_folder and returns its full path. O_EXCL makes a name that is
        // already taken fail the test instead of reusing the file, and a subfolder in the name
        // must exist beforehand.
        std::string file_make(const std::string& name, const std::string& text, mode_t mode = 0600)
        {
            const std::string path = m_folder + "/" + name;
            const int file = open(path.c_str(), O_WRONLY | O_CREAT | O_EXCL, mode);
            EXPECT_GE(file, 0) << path;
            EXPECT_EQ(write(file, text.data(), text.size()), ssize_t(text.size()));
            close(file);
            // The mode given to open is cut by the process's umask, for example 0644 under 077
            // becomes 0600. chmod sets the exact bits, which the refusal of files readable by
            // others depends on.
            chmod(path.c_str(), mode);
            return path;
        }
        static bool exists(const std::string& path)
        {
            // lstat looks at the entry itself, so a symbolic link counts as present even if its
            // target is gone.
            struct stat info { };
            return lstat(path.c_str(), &info) == 0;
        }

        std::string m_folder;

    private:
        bool m_had_tmpdir = false;
        std::string m_old_tmpdir;
    };

    TEST_F(CrashReportFileTest, AReportFileIsReadAndDeleted)
    {
        const std::string path = file_make("cv-crash-12-0.txt", "Exception: Illegal memory access.\r\n");
        String report;
        ASSERT_TRUE(crash_report_file_take(String(path.c_str()), report));
        // Built from data and length, so the comparison covers the length the String reports and
        // not just the text up to a first null character.
        EXPECT_EQ(
            std::string(report.data(), size_t(report.length())), "Exception: Illegal memory access.\r\n");
        EXPECT_FALSE(exists(path));
        // A path that goes through "." to the same folder is the same folder.
        const std::string again = file_make("cv-crash-12-1.txt", "x");
        EXPECT_TRUE(crash_report_file_take(String((m_folder + "/./cv-crash-12-1.txt").c_str()), report));
    }

    TEST_F(CrashReportFileTest, AnythingElseIsRefusedAndLeftAlone)
    {
        mkdir((m_folder + "/sub").c_str(), 0700);
        // The subfolder has to be made first, because file_make creates files but no folders.
        const std::string in_subfolder = file_make("sub/report.txt", "x");
        const std::string readable = file_make("readable.txt", "x", 0644);
        const std::string target = file_make("target.txt", "secret");
        const std::string link = m_folder + "/link.txt";
        ASSERT_EQ(symlink(target.c_str(), link.c_str()), 0);
        const std::string hard = m_folder + "/hard.txt";
        // The leading :: is needed because the local string named link hides the system function.
        // From here on target.txt has a link count of two as well.
        ASSERT_EQ(::link(target.c_str(), hard.c_str()), 0);
        // Exactly CRASH_REPORT_CAPACITY characters is already too large, so this pins the limit:
        // an accepted report must be shorter than the capacity.
        const std::string large = file_make("large.txt", std::string(CRASH_REPORT_CAPACITY, 'x'));
        char outside_pattern[] = "/tmp/cv-crash-outside-XXXXXX";
        ASSERT_NE(mkdtemp(outside_pattern), nullptr);
        // This folder is also below /tmp, but TMPDIR names m_folder, so a file here is not
        // directly in the temporary folder.
        const std::string outside = std::string(outside_pattern) + "/report.txt";
        {
            const int file = open(outside.c_str(), O_WRONLY | O_CREAT | O_EXCL, 0600);
            ASSERT_GE(file, 0);
            close(file);
        }

        struct Case {
            const char* name;
            std::string path;
        };
        const Case cases[] = {
            { "a file in a folder below the temporary folder", in_subfolder },
            { "a file in another folder", outside },
            { "a file others may read", readable },
            { "a symbolic link", link },
            { "a file with a second link", hard },
            { "a file larger than any report", large },
            { "a missing file", m_folder + "/missing.txt" },
            { "the folder itself", m_folder },
            { "a relative path", "report.txt" },
            { "an empty path", "" },
        };
        for (const Case& c : cases) {
            SCOPED_TRACE(c.name);
            // Starts with a text so that the check for an empty report proves a refusal clears the
            // caller's String.
            String report = "stale";
            EXPECT_FALSE(crash_report_file_take(String(c.path.c_str()), report));
            EXPECT_TRUE(report.is_empty());
        }
        for (const std::string& kept : { in_subfolder, outside, readable, link, hard, target, large })
            EXPECT_TRUE(exists(kept)) << kept;
        // TearDown removes m_folder only, so the second folder is cleaned up here, the file first
        // because rmdir takes only an empty folder.
        unlink(outside.c_str());
        rmdir(outside_pattern);
    }

    TEST_F(CrashReportFileTest, TheHelperProgramRefusesBeforeShowingAnything)
    {
        const std::string readable = file_make("readable.txt", "x", 0644);
        char program[] = "helper";
        char* no_file[] = { program, nullptr };
        // An argument count of one means only the program name was given. A missing file name ends
        // with the same result as a refused file.
        EXPECT_EQ(crash_report_helper_main(1, no_file), CRASH_HELPER_FILE_REFUSED);
        std::string path = readable;
        // An argument list in the form main receives, closed by a null pointer. The entries point
        // into program and path, which must outlive the call.
        char* refused[] = { program, path.data(), nullptr };
        EXPECT_EQ(crash_report_helper_main(2, refused), CRASH_HELPER_FILE_REFUSED);
        EXPECT_TRUE(exists(readable));
    }

} // namespace

} // namespace crash_report_helper_test
