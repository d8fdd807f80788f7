/*
 * Runs the backup functions on real files in a test folder and checks names, contents, inodes,
 * modes and times on disk. A file's full path is turned into a hexadecimal key, and its backups
 * are a series of files named after that key, with level 0 the newest and higher levels older. The
 * tests make a state, back it up, change it and back it up again, then look at how the levels
 * moved. Others cover the numbered copies made beside a file, restoring, listing, project backups
 * and taking over an earlier folder.
 */
#include "framework/persistence/file_backup.h"
#include "framework/platform/file_operations.h"
#include "framework/platform/last_error.h"
#include "framework/platform/product_identity.h"
#include "tests/platform/platform_test_folder.h"

#include <fcntl.h>
#include <filesystem>
#include <gtest/gtest.h>
#include <string>
#include <sys/stat.h>
#include <sys/wait.h>
#include <unistd.h>
#include <vector>

namespace file_backup_test {

namespace {

    // The backups folder is named here but not created, so a test can tell whether a refused
    // backup left one behind.
    class FileBackup : public ::testing::Test {
    protected:
        String wide(const std::string& name) const { return folder.wide(name); }
        // The key covers the full path, test folder included, so it differs from run to run and
        // has to be computed rather than written out.
        std::string key_of(const std::string& name) const
        {
            String key;
            EXPECT_TRUE(backup_key_make(wide(name), key));
            return key.data();
        }
        // Gives a path relative to the test folder, such as "backups/2F61.bk0" for a file whose
        // full path is "/a".
        std::string backup(const std::string& name, int level) const
        {
            return "backups/" + key_of(name) + ".bk" + std::to_string(level);
        }
        TestFolder folder;
        // Initialised from the member above, so it has to stay declared after it.
        String backups = folder.wide("backups");
    };

    TEST_F(FileBackup, KeysComeFromTheExactPath)
    {
        String key;
        ASSERT_TRUE(backup_key_make(String(u"/a"), key));
        // Two upper-case hexadecimal digits for each byte of the path: "/" is 2F and "a" is 61.
        EXPECT_STREQ(key.data(), "2F61");
        ASSERT_TRUE(backup_key_make(String(u"/A"), key));
        EXPECT_STREQ(key.data(), "2F41"); // not lower-cased: /A and /a are different files here
        EXPECT_STREQ(backup_key_decode(String("2F61.bk0")).data(), "/a");
        // Decoding takes lower-case digits too, and a level of more than one digit.
        EXPECT_STREQ(backup_key_decode(String("2f61.bk12")).data(), "/a");
        // Three digits do not make whole bytes, and G in the next line is no hexadecimal digit;
        // both give an empty path.
        EXPECT_TRUE(backup_key_decode(String("2F6.bk0")).is_empty());
        EXPECT_TRUE(backup_key_decode(String("2G61.bk0")).is_empty());

        // 127 bytes make a key of 254 characters; 128 bytes would make 256.
        const std::string ok = "/" + std::string(126, 'x');
        const std::string too_long = "/" + std::string(127, 'x');
        EXPECT_TRUE(backup_key_make(String(std::u16string(ok.begin(), ok.end()).c_str()), key));
        EXPECT_EQ(key.length(), 254);
        EXPECT_FALSE(backup_key_make(String(std::u16string(too_long.begin(), too_long.end()).c_str()), key));
    }

    TEST_F(FileBackup, TooLongAPathIsNotBackedUp)
    {
        // Makes the full path exactly 128 bytes, one more than a key can hold: the folder, one
        // separator and the name. The folder's own path has to be shorter than 127 bytes for this
        // to work.
        const std::string name = std::string(128 - folder.path().size() - 1, 'n');
        folder.write(name, "data");
        // Cleared first, so that the code checked below can come from this call alone.
        last_error_set(0);
        EXPECT_FALSE(file_backup_make(wide(name), backups));
        EXPECT_EQ(last_error_get(), ERROR_BAD_PATHNAME);
        // The path is refused before the backups folder is created.
        EXPECT_FALSE(folder.exists("backups"));
    }

    TEST_F(FileBackup, TwentyTwoBackupsRotateThroughTheSeries)
    {
        for (int n = 1; n <= 22; ++n) {
            SCOPED_TRACE(n);
            folder.write("song list.dat", "version " + std::to_string(n));
            ASSERT_TRUE(file_backup_make(wide("song list.dat"), backups));
            EXPECT_EQ(folder.read(backup("song list.dat", 0)), "version " + std::to_string(n));
            // Round 1 leaves just level 0, and each further round adds one numbered level until
            // there are 20. Round 22 is the first to push one out: level 20 then holds version 22
            // - 20 = 2, and version 1 is gone.
            const int numbered = std::min(n - 1, 20);
            // Looks one level past the last, so that a series growing to 21 would be noticed.
            for (int level = 1; level <= 21; ++level)
                EXPECT_EQ(folder.exists(backup("song list.dat", level)), level <= numbered) << level;
            if (numbered > 0) {
                EXPECT_EQ(folder.read(backup("song list.dat", 1)), "version " + std::to_string(n - 1));
                EXPECT_EQ(folder.read(backup("song list.dat", numbered)),
                    "version " + std::to_string(n - numbered));
            }
        }
        // Deletions may still be under way when a backup returns, so they are waited for before
        // the folder is counted: level 0 and 20 numbered files.
        file_deletions_behind_wait();
        EXPECT_EQ(folder.count_entries("backups"), 21u); // no temporary copy is left behind
        struct stat info { };
        ASSERT_EQ(::stat(folder.at("backups").c_str(), &info), 0);
        // The folder is open to its owner alone, whatever the mode of the files backed up into it.
        EXPECT_EQ(info.st_mode & 0777, 0700u);
    }

    // The newest backup goes into the series with its bytes, its mode and its modification time: it is
    // moved there, not copied.
    TEST_F(FileBackup, TheSeriesKeepsTheNewestBackupsModeAndTime)
    {
        folder.write("a.dat", "one");
        ASSERT_EQ(::chmod(folder.at("a.dat").c_str(), 0640), 0);
        // A time long past, so that a file stamped at the moment of copying cannot match it by
        // chance.
        const struct timespec times[2] = { { 1000000000, 0 }, { 1000000000, 0 } };
        ASSERT_EQ(::utimensat(AT_FDCWD, folder.at("a.dat").c_str(), times, 0), 0);
        ASSERT_TRUE(file_backup_make(wide("a.dat"), backups));
        struct stat newest { };
        ASSERT_EQ(::stat(folder.at(backup("a.dat", 0)).c_str(), &newest), 0);
        folder.write("a.dat", "two");
        ASSERT_TRUE(file_backup_make(wide("a.dat"), backups));
        EXPECT_EQ(folder.read(backup("a.dat", 0)), "two");
        EXPECT_EQ(folder.read(backup("a.dat", 1)), "one");
        struct stat moved { };
        ASSERT_EQ(::stat(folder.at(backup("a.dat", 1)).c_str(), &moved), 0);
        // The same inode shows that level 1 is the very file that was level 0. A copy would have a
        // new one, even with equal contents.
        EXPECT_EQ(moved.st_ino, newest.st_ino);
        // Compared with the mode level 0 had, not with 0640, since the test is about the move and
        // not about the mode a backup is given.
        EXPECT_EQ(moved.st_mode & 07777, newest.st_mode & 07777);
        EXPECT_EQ(moved.st_mtim.tv_sec, 1000000000);
        EXPECT_EQ(folder.count_entries("backups"), 2u);
    }

    // A file about to be replaced by a new one becomes its own newest backup under a second name; a file
    // that stays in use under another name (a further hard link, or the target of a symbolic link) is
    // copied, so that its backup never changes with it.
    TEST_F(FileBackup, AFileAboutToBeReplacedIsBackedUpUnderASecondName)
    {
        struct Row {
            const char* name;
            const char* other_name; // a second hard link, or with symbolic the link backed up
            bool symbolic;
            bool same_file;
        } const rows[] = {
            { "plain.dat", nullptr, false, true },
            { "linked.dat", "elsewhere.dat", false, false },
            { "target.dat", "pointer.dat", true, false },
        };
        for (const Row& row : rows) {
            SCOPED_TRACE(row.name);
            folder.write(row.name, "old");
            std::string backed_up = row.name;
            if (row.other_name && !row.symbolic) {
                ASSERT_EQ(::link(folder.at(row.name).c_str(), folder.at(row.other_name).c_str()), 0);
            }
            if (row.symbolic) {
                ASSERT_EQ(::symlink(folder.at(row.name).c_str(), folder.at(row.other_name).c_str()), 0);
                // The path handed in is the link's, so the key and the backup's name come from the
                // link and not from its target.
                backed_up = row.other_name;
            }
            // Puts a level 0 in place by hand, so that the backup has something to move to level 1
            // before the new one takes its place.
            folder.write(backup(backed_up, 0), "older");
            ASSERT_TRUE(file_backup_make(wide(backed_up), backups, BACKUP_FILE_REPLACED));
            struct stat file {
            }, newest {};
            ASSERT_EQ(::stat(folder.at(backed_up).c_str(), &file), 0);
            // The file is looked up through the link, but the backup with lstat: a backup that was
            // itself a symbolic link would show here as one and fail the check for a regular file.
            ASSERT_EQ(::lstat(folder.at(backup(backed_up, 0)).c_str(), &newest), 0);
            EXPECT_TRUE(S_ISREG(newest.st_mode));
            // Equal inodes mean a second name for the same file, expected just for the plain row;
            // the two others need a copy.
            EXPECT_EQ(file.st_ino == newest.st_ino, row.same_file);
            EXPECT_EQ(folder.read(backup(backed_up, 0)), "old");
            EXPECT_EQ(folder.read(backup(backed_up, 1)), "older");
        }
        // Three rows with levels 0 and 1 each.
        EXPECT_EQ(folder.count_entries("backups"), 6u); // no private names left
    }

    TEST_F(FileBackup, IdenticalContentWritesNothing)
    {
        folder.write("a.dat", "same");
        ASSERT_TRUE(file_backup_make(wide("a.dat"), backups));
        struct stat before { };
        ASSERT_EQ(::stat(folder.at(backup("a.dat", 0)).c_str(), &before), 0);
        EXPECT_TRUE(file_backup_make(wide("a.dat"), backups));
        struct stat after { };
        ASSERT_EQ(::stat(folder.at(backup("a.dat", 0)).c_str(), &after), 0);
        // An unchanged inode shows that the second call left the backup in place instead of
        // writing an equal one.
        EXPECT_EQ(before.st_ino, after.st_ino);
        EXPECT_EQ(folder.count_entries("backups"), 1u);
        // A file that does not exist is a failure, unlike one that needs no new backup.
        EXPECT_FALSE(file_backup_make(wide("missing.dat"), backups));
    }

    // The newest backup is marked as a copy of the file it was made from, so that the next backup of
    // the file as it is reads neither; a file rewritten since, even with its size and modification time
    // as they were, is read, found changed and backed up.
    TEST_F(FileBackup, AFileRewrittenWithItsTimePutBackIsStillBackedUp)
    {
        folder.write("a.dat", "state-one");
        ASSERT_TRUE(file_backup_make(wide("a.dat"), backups));
        // The mark needs extended attributes. On a file system without them the rest of the test
        // would not exercise it, so it is skipped there.
        if (!file_copy_mark_holds(folder.wide(backup("a.dat", 0)), wide("a.dat")))
            GTEST_SKIP() << "no extended attributes on " << folder.path();
        struct stat before { };
        ASSERT_EQ(::stat(folder.at("a.dat").c_str(), &before), 0);
        // Both texts are nine bytes long, so the size gives nothing away. The times are put back
        // next, which leaves the contents and the change time, which utimensat cannot set, as
        // signs of the rewrite.
        folder.write("a.dat", "state-two");
        const struct timespec times[2] = { before.st_atim, before.st_mtim };
        ASSERT_EQ(::utimensat(AT_FDCWD, folder.at("a.dat").c_str(), times, 0), 0);
        ASSERT_TRUE(file_backup_make(wide("a.dat"), backups));
        EXPECT_EQ(folder.read(backup("a.dat", 0)), "state-two");
        EXPECT_EQ(folder.read(backup("a.dat", 1)), "state-one");
        // The new level 0 has to carry a mark of its own, made from the rewritten file.
        EXPECT_TRUE(file_copy_mark_holds(folder.wide(backup("a.dat", 0)), wide("a.dat")));
        ASSERT_TRUE(file_backup_make(wide("a.dat"), backups)); // up to date: nothing moves
        EXPECT_EQ(folder.count_entries("backups"), 2u);
    }

    TEST_F(FileBackup, TheCopyForTheSeriesIsUniqueAndAKilledOnesIsRemoved)
    {
        // Yields the id of a process that has ended and been reaped. It goes into the stale copy's
        // name, so that the copy appears to belong to a backup that was killed.
        const pid_t child = fork();
        // Leaves without running the exit handlers or flushing the output buffers inherited from
        // the test process.
        if (child == 0)
            _exit(0);
        int status = 0;
        waitpid(child, &status, 0);
        folder.write("a.dat", "one");
        ASSERT_TRUE(file_backup_make(wide("a.dat"), backups));
        const std::string key = key_of("a.dat");
        // What a killed backup left, and a file of the old fixed name that is no copy of ours.
        const std::string stale = "backups/" + key + "." + std::to_string(child) + "-abcdeftmp";
        folder.write(stale, "stale copy");
        folder.write("backups/" + key + ".tmp", "not ours");
        folder.write("a.dat", "two");
        ASSERT_TRUE(file_backup_make(wide("a.dat"), backups));
        EXPECT_EQ(folder.read(backup("a.dat", 0)), "two");
        EXPECT_EQ(folder.read(backup("a.dat", 1)), "one");
        EXPECT_FALSE(folder.exists(stale));
        EXPECT_EQ(folder.read("backups/" + key + ".tmp"), "not ours");
        // Levels 0 and 1 and the foreign .tmp file.
        EXPECT_EQ(folder.count_entries("backups"), 3u);
    }

    TEST_F(FileBackup, RotationChecksItsArguments)
    {
        folder.write("f.txt", "x");
        // The message is null in the row whose text contains the test folder's path, which is not
        // known until the test runs.
        struct Row {
            std::string file;
            int32_t levels;
            int32_t result;
            const char* message;
        } const rows[] = {
            { "", 5, BACKUP_FAILED, "You must specify the name of the file to be backed-up." },
            { "f.txt", 0, BACKUP_FAILED, "The number of backup levels must be between 1 and 999." },
            { "f.txt", 1000, BACKUP_FAILED, "The number of backup levels must be between 1 and 999." },
            { "missing.txt", 3, BACKUP_FAILED, nullptr },
            { "f.txt", 999, BACKUP_DONE, "" },
        };
        for (const Row& row : rows) {
            SCOPED_TRACE(row.levels);
            String errors;
            // An empty name is passed as it is; going through the fixture's folder would turn it
            // into a path.
            const String file = row.file.empty() ? String() : wide(row.file);
            EXPECT_EQ(
                file_backup_rotate(file, String(), row.levels, BACKUP_ALWAYS, &errors, nullptr, nullptr),
                row.result);
            if (row.message)
                EXPECT_STREQ(errors.data(), row.message);
            else
                EXPECT_EQ(std::string(errors.data()),
                    "The file \"" + folder.at("missing.txt") + "\" does not exist.");
        }
        // Left by the last row, which shows that 999 is still allowed. With no folder given, the
        // copy goes beside the file.
        EXPECT_EQ(folder.read("f.txt.bk1"), "x");
    }

    TEST_F(FileBackup, AnUpToDateSeriesIsLeftAlone)
    {
        // These calls leave out BACKUP_ALWAYS, so a copy is made when the newest one is out of
        // date.
        folder.write("g.txt", "one");
        ASSERT_EQ(file_backup_rotate(wide("g.txt"), String(), 3, 0, nullptr, nullptr, nullptr), BACKUP_DONE);
        // The copy keeps the file's times, so the first numbered copy is up to date.
        EXPECT_EQ(file_backup_rotate(wide("g.txt"), String(), 3, 0, nullptr, nullptr, nullptr),
            BACKUP_NOTHING_TO_DO);
        EXPECT_FALSE(folder.exists("g.txt.bk2"));
        // Another folder has a series of its own, so there is work to do again although the one
        // beside the file is up to date. The extension is dropped: "g.bk1", not "g.txt.bk1".
        EXPECT_EQ(file_backup_rotate(wide("g.txt"), wide("other"), 3, BACKUP_NAME_WITHOUT_EXTENSION, nullptr,
                      nullptr, nullptr),
            BACKUP_DONE);
        EXPECT_EQ(folder.read("other/g.bk1"), "one");
    }

    TEST_F(FileBackup, ProgressReportsStepsAndCanStop)
    {
        folder.write("h.txt", "h");
        // A stop_at of 0 lets the rotation run to its end; otherwise the callback returns true
        // from that report on, which asks it to stop.
        struct Log {
            std::vector<std::string> texts;
            size_t stop_at = 0;
        } log;
        // Captures nothing, so it can be passed as a plain function; the log reaches it through
        // the data pointer.
        auto progress = [](int64_t, int64_t levels, const String& text, void* data) {
            auto* l = static_cast<Log*>(data);
            EXPECT_EQ(levels, 3);
            l->texts.push_back(text.data());
            return l->stop_at != 0 && l->texts.size() >= l->stop_at;
        };
        String errors;
        EXPECT_EQ(file_backup_rotate(wide("h.txt"), String(), 3, BACKUP_ALWAYS | BACKUP_REPORT_STEPS, &errors,
                      progress, &log),
            BACKUP_DONE);
        // Three levels take three steps, from the oldest down: bk2 to bk3, bk1 to bk2, then the
        // file to bk1. In any other order a move would overwrite a level not yet moved on.
        ASSERT_EQ(log.texts.size(), 3u);
        EXPECT_EQ(log.texts[0], "Moving h.txt.bk2 >>> h.txt.bk3\r\n");
        EXPECT_EQ(log.texts[2], "Copying " + folder.at("h.txt") + "\r\n");
        // On a first run there is nothing to move. The gaps are noted in the errors, yet the
        // result is still BACKUP_DONE.
        EXPECT_EQ(std::string(errors.data()),
            "Backup file missing: \"" + folder.at("h.txt.bk2") + "\"\r\nBackup file missing: \""
                + folder.at("h.txt.bk1") + "\"");
        log = Log {};
        log.stop_at = 1;
        EXPECT_EQ(file_backup_rotate(wide("h.txt"), String(), 3, BACKUP_ALWAYS | BACKUP_REPORT_STEPS, nullptr,
                      progress, &log),
            BACKUP_STOPPED);
    }

    // Fails the first move onto the target, as a full disk would.
    String g_failing_target;
    // Refuses one commit of a move onto the target and lets all other steps through.
    bool fail_first_move_onto_target(FileStep step, const String& path_wide)
    {
        if (step != FileStep::MoveCommit || g_failing_target.is_empty()
            || !path_wide.equals(g_failing_target))
            return false;
        // Clears the target, which makes the failure happen once: a later move onto the same path,
        // such as one that puts the old file back, succeeds.
        g_failing_target.empty();
        return true;
    }

    TEST_F(FileBackup, RestoreRollsBackOnAFailureAndCanItselfBeUndone)
    {
        folder.write("p.dat", "old state");
        ASSERT_TRUE(file_backup_make(wide("p.dat"), backups));
        folder.write("p.dat", "new state");
        // Names level 0 as it is before the restore. The restore backs up the current state first,
        // which moves this file to level 1, so it has to keep hold of the right contents while the
        // name changes hands.
        const String old_backup = folder.wide(backup("p.dat", 0));

        file_failure_hook_set(&fail_first_move_onto_target);
        g_failing_target = wide("p.dat");
        EXPECT_FALSE(backup_restore(old_backup, wide("p.dat"), backups));
        EXPECT_EQ(last_error_get(), ERROR_WRITE_FAULT);
        // Removed before the second restore, which must run without interference.
        file_failure_hook_set(nullptr);
        EXPECT_EQ(folder.read("p.dat"), "new state");
        EXPECT_TRUE(folder.exists(backup("p.dat", 1))); // the old backup stayed in the series
        // The target and the backups folder.
        EXPECT_EQ(folder.count_entries(), 2u); // no temporary file left beside the target

        // The restore backed up the current state first: "new state" is the newest, "old state" below it.
        EXPECT_EQ(folder.read(backup("p.dat", 0)), "new state");
        EXPECT_EQ(folder.read(backup("p.dat", 1)), "old state");
        // Undoes nothing by accident: the current "new state" already is level 0, and the old
        // state is now fetched from level 1.
        ASSERT_TRUE(backup_restore(folder.wide(backup("p.dat", 1)), wide("p.dat"), backups));
        EXPECT_EQ(folder.read("p.dat"), "old state");
        EXPECT_EQ(folder.read(backup("p.dat", 0)), "new state");
        EXPECT_FALSE(backup_restore(folder.wide("backups/none.bk0"), wide("p.dat"), backups));
    }

    TEST_F(FileBackup, ListingPrunesBeyondAThousandAndSkipsForeignNames)
    {
        std::filesystem::create_directories(folder.at("backups"));
        const auto now = std::filesystem::file_time_type::clock::now();
        for (int i = 0; i < 1003; ++i) {
            const std::string original = "/music/" + std::to_string(i) + (i % 2 ? ".dat" : ".txt");
            String key;
            ASSERT_TRUE(
                backup_key_make(String(std::u16string(original.begin(), original.end()).c_str()), key));
            const std::string name = std::string("backups/") + key.data() + ".bk0";
            folder.write(name, "x");
            // File 0 is the oldest at 2000 hours and file 1002 the youngest at 998, so the order
            // of age is the order of the numbers.
            std::filesystem::last_write_time(folder.at(name), now - std::chrono::hours(2000 - i));
        }
        // These two are written last and keep the present time, so they are the newest and survive
        // the pruning, but they are left out of the list.
        folder.write("backups/XYZ.bk0", "not a key");
        folder.write("backups/ABC.bk1", "odd digits");
        Deque<BackupEntry> entries;
        ASSERT_TRUE(backups_list(backups, String(), entries));
        EXPECT_EQ(folder.count_entries("backups"), 1000u); // 1,005 files: the five oldest are gone
        // The 1,000 files that stay include the two foreign names.
        EXPECT_EQ(entries.count(), 998);
        // The list starts with the oldest. Files 0 to 4 were pruned, and 5 is odd, hence ".dat".
        EXPECT_STREQ(entries.at(0)->original_path.data(), "/music/5.dat");
        EXPECT_TRUE(backup_delete(backups, entries.at(0)->backup_name));
        EXPECT_TRUE(backup_delete(backups, entries.at(0)->backup_name)); // already gone
        EXPECT_EQ(folder.count_entries("backups"), 999u);
        Deque<BackupEntry> filtered;
        ASSERT_TRUE(backups_list(backups, String(u"DAT"), filtered));
        // The filter ignores case. The odd numbers from 5 to 1001 are 499 files, less number 5,
        // which was just deleted.
        EXPECT_EQ(filtered.count(), 498);
    }

    TEST_F(FileBackup, ProjectBackupUsesTheFolderOrABakCopy)
    {
        ProductIdentity& identity = product_identity();
        // The identity is shared by the whole process, so the old folder is kept here and put back
        // at the end for the tests that follow.
        const char* saved = identity.project_backups_folder;
        const std::string folder_text = folder.at("project backups");
        // A project that does not exist yet has nothing to lose and counts as a success.
        EXPECT_TRUE(project_backup(folder.narrow("none.prj"), true));
        folder.write("a.prj", "project");
        // Points into the string above, which has to live until the pointer is replaced.
        identity.project_backups_folder = folder_text.c_str();
        EXPECT_TRUE(project_backup(folder.narrow("a.prj"), true));
        EXPECT_EQ(folder.count_entries("project backups"), 1u);
        identity.project_backups_folder = nullptr;
        // Without a folder the second argument decides: true makes the call fail, false puts a
        // copy beside the project with its extension replaced by .BAK.
        EXPECT_FALSE(project_backup(folder.narrow("a.prj"), true));
        EXPECT_TRUE(project_backup(folder.narrow("a.prj"), false));
        EXPECT_EQ(folder.read("a.BAK"), "project");
        identity.project_backups_folder = saved;
    }

    // Backups of earlier builds are taken into the backups folder only from a folder of this user's alone,
    // never through a link to a folder others reach, and only plain files: they become the owner's alone.
    TEST_F(FileBackup, EarlierBackupsAreTakenOnlyFromAFolderOfThisUsersAlone)
    {
        std::filesystem::create_directories(folder.at("elsewhere"));
        ASSERT_EQ(::chmod(folder.at("elsewhere").c_str(), 0777), 0);
        folder.write("elsewhere/2F61.bk0", "put there by anybody");
        std::filesystem::create_directories(folder.at("Project Backups/1"));
        // The earlier folder is a link to one that anybody can write to, so whatever lies behind
        // it may come from another user.
        std::filesystem::create_directory_symlink(folder.at("elsewhere"), folder.at("Project Backups/0"));
        const String current = folder.wide("Project Backups/1");
        ::testing::internal::CaptureStderr();
        EXPECT_EQ(backups_earlier_adopt(folder.wide("Project Backups/0"), current), 0);
        const std::string told = ::testing::internal::GetCapturedStderr();
        EXPECT_NE(told.find("/Project Backups/0\" is not used: it is a symbolic link."), std::string::npos)
            << told;
        // The refusal leaves the source as it was: nothing is moved out of it or deleted.
        EXPECT_EQ(folder.read("elsewhere/2F61.bk0"), "put there by anybody");
        EXPECT_TRUE(std::filesystem::is_empty(folder.at("Project Backups/1")));

        // Removes the link itself and not the folder it points to; a real folder then takes its
        // name.
        std::filesystem::remove(folder.at("Project Backups/0"));
        std::filesystem::create_directories(folder.at("Project Backups/0"));
        folder.write("Project Backups/0/2F62.bk0", "kept before");
        ASSERT_EQ(::chmod(folder.at("Project Backups/0/2F62.bk0").c_str(), 0644), 0);
        std::filesystem::create_symlink(
            folder.at("elsewhere/2F61.bk0"), folder.at("Project Backups/0/2F61.bk0"));
        // The folder is accepted now, but of its two entries the plain file alone is taken and the
        // link is passed over.
        EXPECT_EQ(backups_earlier_adopt(folder.wide("Project Backups/0"), current), 1);
        EXPECT_EQ(folder.read("Project Backups/1/2F62.bk0"), "kept before");
        struct stat info { };
        ASSERT_EQ(::stat(folder.at("Project Backups/1/2F62.bk0").c_str(), &info), 0);
        // The file was readable by others at 0644 and is narrowed to its owner on the way in.
        EXPECT_EQ(info.st_mode & 0777, 0600u);
        // Looks at the entry itself without following it, so a link that had been taken over would
        // be found even if its target were gone.
        EXPECT_FALSE(std::filesystem::exists(
            std::filesystem::symlink_status(folder.at("Project Backups/1/2F61.bk0"))));
    }

} // namespace

} // namespace file_backup_test
