/*
 * Checks the temporary files made next to a target: their names, their modes, and the clearing of
 * stale ones, which happens as a side effect of asking for a new name. Each test works in its own
 * TestFolder, plants or creates files there and then looks at what is left on disk. Process ids in
 * the names decide much of the outcome, so child processes are forked to supply ids that have
 * really ended.
 */
#include "framework/platform/file_object.h"
#include "framework/platform/file_operations.h"
#include "framework/platform/file_result.h"
#include "tests/platform/platform_test_folder.h"

#include <csignal>
#include <filesystem>
#include <gtest/gtest.h>
#include <string>
#include <sys/stat.h>
#include <sys/wait.h>
#include <unistd.h>
#include <vector>

namespace temporary_beside_test {

namespace {

    // Narrows each UTF-16 unit to one char, which keeps the text intact only for ASCII paths such
    // as the ones used here.
    std::string native(const String& wide)
    {
        std::string out;
        for (int32_t i = 0; i < wide.length_wide(); ++i)
            out.push_back(char(wide.wide_at(i)));
        return out;
    }

    // A process id that belonged to a process which has ended.
    pid_t ended_process()
    {
        const pid_t child = fork();
        if (child == 0)
            _exit(0);
        int status = 0;
        // Reaping the child matters: until it is waited for, an ended process stays as a zombie
        // and its id still counts as existing.
        waitpid(child, &status, 0);
        return child;
    }

} // namespace

TEST(TemporaryBeside, IsNamedAfterItsTargetAndProcessAndPrivateUntilItReplacesTheTarget)
{
    TestFolder folder;
    folder.write("song.trp", "old");
    ASSERT_EQ(chmod(folder.at("song.trp").c_str(), 0640), 0);
    // Under this mask a file created with mode 0640 would come out as 0600 (0640 & ~077). The 0640
    // expected after the replacement therefore has to be set explicitly and cannot come from
    // creation. The old mask is put back before any assertion can leave the test.
    const mode_t old_mask = umask(077);
    const std::string first = native(temp_file_beside_get_wide(folder.wide("song.trp")));
    const std::string second = native(temp_file_beside_get_wide(folder.wide("song.trp"), String(u".part")));
    const std::string fresh = native(temp_file_beside_get_wide(folder.wide("new.ini"), String(), 0600));
    umask(old_mask);
    const std::string prefix = folder.at(".song.trp." + std::to_string(getpid()) + "-");
    EXPECT_EQ(first.rfind(prefix, 0), 0u) << first;
    EXPECT_EQ(first.substr(first.size() - 4), ".tmp");
    EXPECT_EQ(second.rfind(prefix, 0), 0u) << second;
    EXPECT_EQ(second.substr(second.size() - 5), ".part");
    EXPECT_NE(first, second);
    struct stat info { };
    ASSERT_EQ(stat(first.c_str(), &info), 0);
    EXPECT_EQ(info.st_mode & 0777, 0600u); // the owner's alone while it is written
    ASSERT_EQ(stat(fresh.c_str(), &info), 0);
    EXPECT_EQ(info.st_mode & 0777, 0600u);
    EXPECT_EQ(folder.read("song.trp"), "old");
    // Replacing the target, it takes the target's mode, whatever the creation mask.
    const String first_wide(std::u16string(first.begin(), first.end()).c_str());
    ASSERT_TRUE(file_replace_wide(folder.wide("song.trp"), first_wide, nullptr, 0));
    ASSERT_EQ(stat(folder.at("song.trp").c_str(), &info), 0);
    EXPECT_EQ(info.st_mode & 0777, 0640u);
}

// Plants files that each differ from a removable name in one respect, then makes one new temporary
// file for song.trp. That call does the clearing, so the rows are checked after it.
TEST(TemporaryBeside, OnlyFilesOfEndedProcessesAreRemoved)
{
    TestFolder folder;
    const std::string dead = std::to_string(ended_process());
    const struct {
        std::string name;
        bool stays;
    } rows[] = {
        { ".song.trp." + dead + "-abcDEF.tmp", false },
        { ".song.trp.1-abcDEF.tmp", true }, // a live process's
        { ".song.trp." + std::to_string(getpid()) + "-abcDEF.tmp", true }, // our own
        { ".song.trp." + dead + "-abcDEF.part", true }, // another suffix
        { ".other.trp." + dead + "-abcDEF.tmp", true }, // another target's
        { ".song.trp." + dead + "-abc.tmp", true }, // not our form
        { "song.trp", true },
    };
    for (const auto& row : rows)
        folder.write(row.name, "x");
    // The name has the removable form and an ended process's id, yet the entry must survive
    // because it is a symbolic link.
    ASSERT_EQ(symlink("/nonexistent", folder.at(".song.trp." + dead + "-link00.tmp").c_str()), 0);
    // A process this system cannot see (on another machine sharing the folder) writing its copy.
    const std::string foreign = ".song.trp.999999999-abcDEF.tmp";
    folder.write(foreign, "x");
    // The id 999999999 lies above the largest one Linux hands out, so no local process can own it.
    // What protects this file is that the writer holds it open; once the writer closes it, the
    // next request removes it.
    FileObject writer;
    ASSERT_EQ(writer.open(folder.wide(foreign), FILE_OPEN_EXISTING | FILE_WIDE_PATH), FILE_OK);
    const String made = temp_file_beside_get_wide(folder.wide("song.trp"));
    ASSERT_FALSE(made.is_empty());
    for (const auto& row : rows) {
        SCOPED_TRACE(row.name);
        EXPECT_EQ(std::filesystem::exists(folder.at(row.name)), row.stays);
    }
    // The link is tested itself because exists() follows links and would report false for this
    // dangling one even if it were still there.
    EXPECT_TRUE(std::filesystem::is_symlink(folder.at(".song.trp." + dead + "-link00.tmp")));
    EXPECT_TRUE(std::filesystem::exists(folder.at(foreign)));
    writer.close();
    ASSERT_FALSE(temp_file_beside_get_wide(folder.wide("song.trp")).is_empty());
    EXPECT_FALSE(std::filesystem::exists(folder.at(foreign))); // no longer written
}

TEST(TemporaryBeside, ACopyKilledHalfWayLeavesAPrivateFileTheNextCopyRemoves)
{
    TestFolder folder;
    folder.write("source.bin", std::string(100000, 's'));
    ASSERT_EQ(chmod(folder.at("source.bin").c_str(), 0644), 0);
    // The copy is killed with its bytes written, just before it takes the target's name.
    const pid_t child = fork();
    if (child == 0) {
        // The hook is set in the child alone, so the parent's own copy further down runs without
        // it. SIGKILL cannot be caught, so no cleanup code in the child gets to run.
        file_failure_hook_set([](FileStep step, const String&) {
            if (step == FileStep::CopyCommit)
                ::raise(SIGKILL);
            return false;
        });
        (void)file_copy_wide(folder.wide("source.bin"), folder.wide("copy.bin"), 0);
        // Reached only if the hook did not fire; the child then exits normally and the WIFSIGNALED
        // check fails.
        _exit(0);
    }
    int status = 0;
    waitpid(child, &status, 0);
    ASSERT_TRUE(WIFSIGNALED(status));
    std::vector<std::string> left;
    for (const auto& entry : std::filesystem::directory_iterator(folder.path()))
        if (entry.path().filename() != "source.bin")
            left.push_back(entry.path().filename().string());
    ASSERT_EQ(left.size(), 1u);
    EXPECT_EQ(left[0].rfind(".copy.bin." + std::to_string(child) + "-", 0), 0u) << left[0];
    struct stat info { };
    ASSERT_EQ(stat(folder.at(left[0]).c_str(), &info), 0);
    // The source is 0644, but the unfinished copy is still open to its owner alone.
    EXPECT_EQ(info.st_mode & 0777, 0600u);
    // The next copy to the same target removes it; the copy itself has the source's mode.
    ASSERT_TRUE(file_copy_wide(folder.wide("source.bin"), folder.wide("copy.bin"), 0));
    EXPECT_FALSE(std::filesystem::exists(folder.at(left[0])));
    ASSERT_EQ(stat(folder.at("copy.bin").c_str(), &info), 0);
    EXPECT_EQ(info.st_mode & 0777, 0644u);
    EXPECT_EQ(folder.count_entries(""), 2u);
}

TEST(TemporaryBeside, AMarkedSeriesKeepsItsPrefix)
{
    TestFolder folder;
    const std::string dead = std::to_string(ended_process());
    // The suffix here is "tmp" without a dot, so it follows the six characters directly:
    // ABCD.<id>-zzzzzztmp.
    folder.write("ABCD." + dead + "-zzzzzz" + "tmp", "stale");
    const std::string made = native(
        temp_file_marked_get_wide(String(std::u16string(folder.path().begin(), folder.path().end()).c_str()),
            String(u"ABCD."), String(u"tmp"), 0600));
    EXPECT_EQ(made.rfind(folder.at("ABCD." + std::to_string(getpid()) + "-"), 0), 0u) << made;
    EXPECT_FALSE(std::filesystem::exists(folder.at("ABCD." + dead + "-zzzzzztmp")));
    // A prefix containing a slash would name a file in another folder; it is refused with an empty
    // result.
    EXPECT_TRUE(temp_file_marked_get_wide(String(u"/tmp"), String(u"a/b"), String(u"tmp"), 0600).is_empty());
}

} // namespace temporary_beside_test
