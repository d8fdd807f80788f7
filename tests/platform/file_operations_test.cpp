/*
 * Runs the platform file functions against real files in folders made for each test and checks
 * return values, the last error and what is left on disk afterwards. The cases cover reading and
 * writing, temporary names, attributes, deletion, copying, moving, replacing, comparing and time
 * stamps. Failures that a real disk rarely produces are forced through a process-wide hook, which
 * a small guard object installs and removes, so a failing call has to sit inside that object's
 * scope. Several tests work behind the caller in threads or in a child process, and there the
 * order of start, wait and check matters. The environment and the last error are also shared
 * state, so tests reset them where an old value could mislead.
 */
#include "framework/platform/directory.h"
#include "framework/platform/file_finder.h"
#include "framework/platform/file_object.h"
#include "framework/platform/file_operations.h"
#include "framework/platform/file_result.h"
#include "framework/platform/last_error.h"
#include "framework/platform/path.h"
#include "tests/platform/platform_test_folder.h"

#include <atomic>
#include <fcntl.h>
#include <filesystem>
#include <gmock/gmock.h>
#include <gtest/gtest.h>
#include <optional>
#include <stdlib.h>
#include <string>
#include <sys/stat.h>
#include <sys/wait.h>
#include <thread>
#include <unistd.h>

namespace file_operations_test {

namespace {

    using ::testing::HasSubstr;
    using ::testing::MatchesRegex;

    // Makes one chosen step fail, for every file, while it is installed.
    class FailureAt {
    public:
        // The step is stored before the hook is installed, so the hook cannot see an older value.
        // It is kept in a static member because the lambda captures nothing. Its own parameter,
        // also called step, is the step being carried out, which is compared with the stored one;
        // the file name is ignored.
        explicit FailureAt(FileStep step)
        {
            s_step = step;
            file_failure_hook_set([](FileStep step, const String&) { return step == s_step; });
        }
        // Clears the hook instead of restoring an earlier one. Two overlapping objects would
        // therefore share one step, and the first to go would end the failures for both.
        ~FailureAt() { file_failure_hook_set(nullptr); }

    private:
        // The initial value has no effect, since the constructor overwrites it before the hook can
        // read it.
        static inline FileStep s_step = FileStep::CopyData;
    };

    // Covers whole-file reads and writes through both name forms, together with the separate
    // result codes for a missing file, a blank name, a missing folder and a failed write.
    TEST(WholeFileTest, ReadAllAndWriteBytes)
    {
        TestFolder folder;
        folder.write("empty.txt", "");
        // The old text shows that a read replaces its output. Both the empty file and the missing
        // one must leave the string empty, so a caller cannot mistake earlier content for the
        // result.
        String text("stale");
        EXPECT_EQ(file_read_all(folder.narrow("empty.txt"), text), FILE_OK);
        EXPECT_TRUE(text.is_empty());
        text = "stale";
        EXPECT_EQ(file_read_all(folder.narrow("missing.txt"), text), FILE_ERROR_NOT_FOUND);
        EXPECT_TRUE(text.is_empty());
        EXPECT_EQ(file_write_bytes(String("  "), "x", 1), FILE_ERROR_INVALID_NAME);
        // The size is an upper bound here: with INT_MAX given, writing stops at the terminating
        // zero and the file holds the ten bytes of "zero-ended".
        EXPECT_EQ(file_write_bytes(folder.narrow("a.txt"), "zero-ended", INT_MAX), FILE_OK);
        EXPECT_EQ(folder.read("a.txt"), "zero-ended");
        EXPECT_EQ(file_read_all_wide(folder.wide("a.txt"), text), FILE_OK);
        EXPECT_EQ(std_of(text), "zero-ended");
        // A missing parent folder has its own code, distinct from the one for a missing file, and
        // the write does not create the folder.
        EXPECT_EQ(
            file_write_all(folder.narrow("no/such/dir.txt"), String("x")), FILE_ERROR_DIRECTORY_MISSING);
        {
            // The limit lives in an inner block so that it is gone again before the later writes
            // of this test.
            FileSizeLimit full_disk(0);
            EXPECT_EQ(file_write_bytes(folder.narrow("full.txt"), "x", 1), FILE_ERROR_WRITE);
        }
        EXPECT_TRUE(file_can_open(folder.narrow("a.txt")));
        EXPECT_FALSE(file_can_open(folder.narrow("b.txt")));
        folder.write("lines.txt", "a\r\nb\r\nc");
        // Two line ends give three lines, because the final "c" counts although no line end
        // follows it. A file that is not there gives -1, which no real count can be.
        EXPECT_EQ(file_line_count_wide(folder.wide("lines.txt")), 3);
        EXPECT_EQ(file_line_count_wide(folder.wide("none.txt")), -1);
    }

    // Temporary names come with an existing file behind them, so the tests look at the folder's
    // entries as well as at the text of the name.
    TEST(TempNameTest, NewFilesCarryThePrefixAndTheExtension)
    {
        TestFolder folder;
        String name = temp_file_name_get_wide(folder.wide(""), String(u"mp3"), 0);
        std::string native(name.data_wide(), name.data_wide() + name.length_wide()); // ASCII here
        EXPECT_THAT(native, MatchesRegex(".*/cvt[0-9A-Za-z]{6}\\.mp3"));
        EXPECT_EQ(folder.count_entries(), 1u); // only the new file
        // Without an extension the name ends in ".tmp"; the prefix and the six varying characters
        // stay as they are with "mp3".
        String plain = temp_file_name_get(String(folder.path().c_str()), nullptr, 0);
        EXPECT_THAT(std_of(plain), MatchesRegex(".*/cvt[0-9A-Za-z]{6}\\.tmp"));
        // The last argument decides what a missing folder means: with 1 the result is empty, with
        // 0 a usable name comes back all the same.
        EXPECT_TRUE(temp_file_name_get_wide(folder.wide("missing"), String(), 1).is_empty());
        String fallback = temp_file_name_get_wide(folder.wide("missing"), String(), 0);
        EXPECT_FALSE(fallback.is_empty());
        // The fallback cannot lie in the folder asked for, as that does not exist, so it is
        // deleted here by hand.
        file_delete_wide(fallback, 0);
        TempFile temp;
        ASSERT_TRUE(temp.write("abc", 3));
        // The name is taken before the release, because it is needed afterwards to check that the
        // file has gone.
        String held = temp.name();
        EXPECT_TRUE(file_exists(held));
        EXPECT_TRUE(temp.release());
        EXPECT_FALSE(file_exists(held));
    }

    // Switches the read-only state on and off and looks at it through both the yes-or-no query and
    // the attribute value.
    TEST(AttributeTest, ReadOnlyIsTheOwnerWriteBit)
    {
        TestFolder folder;
        folder.write("f.txt", "x");
        String path = folder.narrow("f.txt");
        EXPECT_FALSE(file_is_read_only(path));
        EXPECT_TRUE(file_read_only_set(path, true));
        EXPECT_TRUE(file_is_read_only(path));
        // The whole value is compared, not one bit: a read-only file reports that flag alone,
        // without the "normal" one. Once it is writable again, "normal" is the entire value.
        EXPECT_EQ(file_attributes_get(path), FILE_ATTRIBUTE_READONLY);
        EXPECT_TRUE(file_read_only_set(path, false));
        EXPECT_EQ(file_attributes_get(path), FILE_ATTRIBUTE_NORMAL);
        // Masked to the one bit under test, so other attributes the folder may report do not
        // matter.
        EXPECT_EQ(file_attributes_get(String(folder.path().c_str())) & FILE_ATTRIBUTE_DIRECTORY,
            FILE_ATTRIBUTE_DIRECTORY);
        // A missing file gives the special invalid value instead of an empty set of flags, and
        // changing its attributes fails too.
        EXPECT_EQ(file_attributes_get(folder.narrow("gone")), INVALID_FILE_ATTRIBUTES);
        EXPECT_FALSE(file_attributes_modify(folder.narrow("gone"), 0, FILE_ATTRIBUTE_READONLY));
    }

    // Goes through the deletion options one by one. The last error is read directly after the
    // failing call, since a later call could replace it.
    TEST(DeleteTest, MissingFilesOptionsAndRestartScheduling)
    {
        TestFolder folder;
        // With this option the wanted end state counts as success, so a file that is already gone
        // is no failure. Without it the same call fails and says why.
        EXPECT_TRUE(file_delete_wide(folder.wide("missing"), FILE_DELETE_MISSING_IS_DELETED));
        EXPECT_FALSE(file_delete_wide(folder.wide("missing"), 0));
        EXPECT_EQ(last_error_get(), ERROR_FILE_NOT_FOUND);
        EXPECT_FALSE(file_delete_wide(folder.wide("missing"), FILE_DELETE_RESTART_ON_FAILURE));
        EXPECT_EQ(last_error_get(), ERROR_FILE_NOT_FOUND);
        // Deleting at the next start is not available; the failure keeps its own reason.
        const String too_long = folder.wide(std::string(300, 'a'));
        // A name of 300 characters is longer than the 255 bytes that common Linux file systems
        // allow for one path component. The error is therefore about the name, and the restart
        // option must not replace it with one about scheduling.
        EXPECT_FALSE(file_delete_wide(too_long, 0));
        EXPECT_EQ(last_error_get(), ERROR_INVALID_NAME);
        EXPECT_FALSE(file_delete_wide(too_long, FILE_DELETE_RESTART_ON_FAILURE));
        EXPECT_EQ(last_error_get(), ERROR_INVALID_NAME);
        // Here the folder "no" is missing, not just the last component, and that gives a different
        // error from a missing file in an existing folder.
        EXPECT_FALSE(file_delete_wide(folder.wide("no/dir"), 0));
        EXPECT_EQ(last_error_get(), ERROR_PATH_NOT_FOUND);
        EXPECT_FALSE(file_delete_wide(String(), 0));
        EXPECT_EQ(last_error_get(), ERROR_INVALID_PARAMETER);
        folder.write("full.txt", "content");
        folder.write("empty.txt", "");
        // A file with content is refused under this option, and so is a missing one: "only empty"
        // does not mean "empty or absent".
        EXPECT_FALSE(file_delete_wide(folder.wide("full.txt"), FILE_DELETE_ONLY_EMPTY));
        EXPECT_FALSE(file_delete_wide(folder.wide("missing"), FILE_DELETE_ONLY_EMPTY));
        EXPECT_TRUE(file_delete_wide(folder.wide("empty.txt"), FILE_DELETE_ONLY_EMPTY));
        EXPECT_FALSE(folder.exists("empty.txt"));
        // Scheduling is refused outright and must not fall back to deleting now, hence the check
        // that the file is still there.
        EXPECT_FALSE(file_delete_wide(folder.wide("full.txt"), FILE_DELETE_AT_RESTART));
        EXPECT_EQ(last_error_get(), ERROR_CALL_NOT_IMPLEMENTED);
        EXPECT_TRUE(folder.exists("full.txt"));
        // On Linux, removing a name depends on the permissions of its folder, not on the file's
        // mode. The refusal has to come from the function itself when attributes are to be kept;
        // with no options the same read-only file is deleted.
        chmod(folder.at("full.txt").c_str(), 0444);
        EXPECT_FALSE(file_delete_wide(folder.wide("full.txt"), FILE_DELETE_KEEP_ATTRIBUTES));
        EXPECT_EQ(last_error_get(), ERROR_ACCESS_DENIED);
        EXPECT_TRUE(file_delete_wide(folder.wide("full.txt"), 0));
        EXPECT_FALSE(wininit_rename_add(String("a"), String("b")));
        EXPECT_EQ(last_error_get(), ERROR_CALL_NOT_IMPLEMENTED);
    }

    // A deletion in a thread of its own is done by the time its process has ended (a child here, which
    // ends the usual way as soon as it has started one) or once waited for; only files are taken.
    TEST(DeleteTest, ADeletionBehindIsDoneWhenWaitedForOrWhenTheProcessEnds)
    {
        TestFolder folder;
        // 8 << 20 is 8,388,608 bytes, so that freeing the file is real work for the background
        // thread.
        folder.write("big", std::string(size_t(8) << 20, 'x'));
        const pid_t child = fork();
        ASSERT_GE(child, 0);
        // The child leaves through std::exit, so exit handlers and static destructors run as at a
        // normal end. Local objects are not destroyed by it, which leaves the folder to the
        // parent. The exit code carries the result of the call: 0 when the deletion was started.
        if (child == 0)
            std::exit(file_delete_behind_wide(folder.wide("big")) ? 0 : 1);
        int status = 0;
        // Only after the child has been collected is its process known to have ended; looking for
        // the file earlier would race with the deletion.
        ASSERT_EQ(waitpid(child, &status, 0), child);
        ASSERT_TRUE(WIFEXITED(status));
        EXPECT_EQ(WEXITSTATUS(status), 0);
        EXPECT_FALSE(folder.exists("big"));
        folder.write("second", "x");
        EXPECT_TRUE(file_delete_behind_wide(folder.wide("second")));
        // The call before returns once the deletion is under way, so the file may still exist
        // until this wait is over.
        file_deletions_behind_wait();
        EXPECT_FALSE(folder.exists("second"));
        EXPECT_FALSE(file_delete_behind_wide(folder.wide("missing")));
        EXPECT_EQ(last_error_get(), ERROR_FILE_NOT_FOUND);
        ASSERT_EQ(::mkdir(folder.at("sub").c_str(), 0700), 0);
        EXPECT_FALSE(file_delete_behind_wide(folder.wide("sub")));
        // Waiting although the call was refused makes the next check meaningful: a deletion
        // started by mistake would have finished by then.
        file_deletions_behind_wait();
        EXPECT_TRUE(folder.exists("sub"));
    }

    // Checks the trash layout on disk: the file goes to "files", a matching entry goes to "info",
    // and a second file of the same name gets a number in front of its extension.
    TEST(DeleteTest, TrashEntriesFollowTheFreedesktopLayout)
    {
        TestFolder folder;
        TestFolder data;
        // Points the trash at a folder of the test, so the user's own trash is left alone and the
        // result can be read back.
        setenv("XDG_DATA_HOME", data.path().c_str(), 1);
        folder.write("my song.mp3", "tune");
        folder.write("other/my song.mp3", "second");
        ASSERT_TRUE(file_delete_wide(folder.wide("my song.mp3"), FILE_DELETE_TO_TRASH));
        ASSERT_TRUE(file_delete_wide(folder.wide("other/my song.mp3"), FILE_DELETE_TO_TRASH));
        EXPECT_FALSE(folder.exists("my song.mp3"));
        EXPECT_EQ(data.read("Trash/files/my song.mp3"), "tune");
        // Both files were called "my song.mp3", though in different folders. The second is stored
        // as "my song.2.mp3", and its info entry is named after that stored name.
        EXPECT_EQ(data.read("Trash/files/my song.2.mp3"), "second");
        std::string info = data.read("Trash/info/my song.mp3.trashinfo");
        // The pattern fixes the order of the three lines, the date format and the final line end.
        // The space in the path is percent-encoded as %20.
        EXPECT_THAT(info,
            MatchesRegex("\\[Trash Info\\]\nPath=.*/my%20song\\.mp3\nDeletionDate="
                         "[0-9]{4}-[0-9]{2}-[0-9]{2}T[0-9]{2}:[0-9]{2}:[0-9]{2}\n"));
        // The pattern above accepts any leading folder; this check requires the full original
        // path.
        EXPECT_THAT(info, HasSubstr("Path=" + folder.path() + "/my%20song.mp3\n"));
        // The entry records where the file came from, under its original name, and not the
        // numbered name it has in the trash.
        EXPECT_THAT(data.read("Trash/info/my song.2.mp3.trashinfo"), HasSubstr("/other/my%20song.mp3\n"));
        // A failed move into the trash leaves the file and no stray info entry.
        folder.write("kept.mp3", "kept");
        {
            FailureAt failure(FileStep::TrashMove);
            EXPECT_FALSE(file_delete_wide(folder.wide("kept.mp3"), FILE_DELETE_TO_TRASH));
        }
        EXPECT_EQ(folder.read("kept.mp3"), "kept");
        EXPECT_FALSE(data.exists("Trash/info/kept.mp3.trashinfo"));
        // The variable belongs to the whole process. Left set, it would send later trash
        // operations to a folder that is gone when this test ends.
        unsetenv("XDG_DATA_HOME");
    }

    // Copying a named pipe does not wait for a writer: it is not a file, and the target is not made.
    // A name that is not UTF-8 (any bytes but '/' and zero are legal) is found under a UTF-16 name that
    // opens, renames and deletes that very file, in the UTF-16 and the narrow form alike.
    TEST(NamesTest, ANameThatIsNotUtf8CanBeFoundOpenedRenamedAndDeleted)
    {
        TestFolder folder;
        // Builds a UTF-16 name from raw bytes through path_to_wide. The checks after the rename
        // depend on that name leading back to exactly the same bytes on disk.
        auto wide_of_bytes = [](const std::string& bytes) {
            String wide;
            path_to_wide(String(("|" + bytes).c_str()), wide);
            return wide;
        };
        // Neither byte is valid UTF-8 here: E9 opens a three-byte sequence but a space follows,
        // and FF does not occur in UTF-8 at all.
        const std::string name = "caf\xE9 \xFF.mp3";
        folder.write("tree/" + name, "song");

        Deque<FileInfoW> entries;
        // The names used below come from the scan and the listing, not from the test's own
        // conversion, so they are what a caller browsing the folder would hold.
        directory_scan_wide(wide_of_bytes(folder.at("tree/*")), entries, SCAN_NO_MESSAGES);
        ASSERT_EQ(entries.count(), 1);
        const String found = entries.at(0)->name;
        Deque<String> names;
        directory_list(String(folder.at("tree/*").c_str()), names, 0);
        ASSERT_EQ(names.count(), 1);
        const String found_narrow = *names.at(0);

        for (bool narrow : { false, true }) {
            SCOPED_TRACE(narrow ? "narrow" : "UTF-16");
            FileObject file;
            ASSERT_EQ(narrow ? file.open(found_narrow, 0x111) : file.open_wide(found, 0x111), FILE_OK);
            String text;
            EXPECT_TRUE(file.read_all(text));
            EXPECT_EQ(std_of(text), "song");
        }

        // C3 opens a two-byte sequence, but "(" cannot continue it, and FE is not valid anywhere
        // in UTF-8. The new name is thus as unreadable as the old one, with different bytes.
        const String renamed = wide_of_bytes(folder.at("tree/\xFE\xC3(.mp3"));
        EXPECT_TRUE(file_move_wide(found, renamed, 0));
        EXPECT_TRUE(folder.exists("tree/\xFE\xC3(.mp3"));
        EXPECT_FALSE(folder.exists("tree/" + name));
        EXPECT_TRUE(file_delete_wide(renamed, 0));
        EXPECT_EQ(folder.count_entries("tree"), 0u);

        folder.write("tree/" + name, "song");
        // The folder's name is invalid as well, so deleting the tree has to carry such bytes down
        // a level and not just handle them in the last component.
        folder.write("tree/\xFFsub/\xC3(.mp3", "x");
        EXPECT_TRUE(directory_tree_delete_wide(wide_of_bytes(folder.at("tree")), 0));
        EXPECT_FALSE(folder.exists("tree"));
    }

    TEST(CopyTest, APipeIsRefusedWithoutWaiting)
    {
        TestFolder folder;
        // Opening a named pipe for reading normally blocks until a writer opens it, so a copy that
        // simply opened its source could hang here.
        ASSERT_EQ(mkfifo(folder.at("pipe").c_str(), 0644), 0);
        PipeValve valve(folder.at("pipe"));
        EXPECT_FALSE(file_copy_wide(folder.wide("pipe"), folder.wide("copy"), 0));
        EXPECT_EQ(last_error_get(), ERROR_ACCESS_DENIED);
        EXPECT_FALSE(folder.exists("copy"));
    }

    // The head of a file and which file it is, from one open: the whole of a short file, the first bytes
    // of a longer one, none of an empty one; a folder, a pipe (without waiting for a writer) and a missing
    // name are refused with their reasons, and a second name of a file is the same file.
    TEST(HeadTest, FirstBytesAndIdentityFromOneOpen)
    {
        TestFolder folder;
        folder.write("short.mp3", "abc");
        // The file has 5004 bytes and the read asks for 4096, so the head is all "x" and "tail"
        // must not appear in it.
        folder.write("long.mp3", std::string(5000, 'x') + "tail");
        folder.write("empty.mp3", "");
        std::filesystem::create_directory(folder.at("folder.mp3"));
        ASSERT_EQ(mkfifo(folder.at("pipe.mp3").c_str(), 0644), 0);
        // A hard link: two names for one file, which therefore have to yield the same identity.
        ASSERT_EQ(link(folder.at("short.mp3").c_str(), folder.at("second name.mp3").c_str()), 0);
        struct Case {
            const char* name;
            bool read;
            std::string head;
            uint32_t error;
        };
        const Case cases[] = {
            { "short.mp3", true, "abc", 0 },
            { "long.mp3", true, std::string(4096, 'x'), 0 },
            { "empty.mp3", true, "", 0 },
            { "second name.mp3", true, "abc", 0 },
            { "folder.mp3", false, "", ERROR_ACCESS_DENIED },
            { "pipe.mp3", false, "", ERROR_ACCESS_DENIED },
            { "missing.mp3", false, "", ERROR_FILE_NOT_FOUND },
        };
        for (const Case& c : cases) {
            SCOPED_TRACE(c.name);
            FileIdentity identity;
            // The old text shows that the head is replaced in each case; the refused names must
            // leave it empty and not untouched.
            std::string head = "old";
            // Reset so that a reason left by the previous case cannot satisfy the check for this
            // one.
            last_error_set(0);
            EXPECT_EQ(file_head_read_wide(folder.wide(c.name), 4096, identity, head), c.read);
            EXPECT_EQ(head, c.head);
            if (!c.read) {
                EXPECT_EQ(last_error_get(), c.error);
                continue;
            }
            // The identity taken from the open file must agree with the one looked up by name.
            // Refused names are skipped above, as they have no identity to compare.
            FileIdentity by_name;
            ASSERT_TRUE(file_identity_get_wide(folder.wide(c.name), by_name));
            EXPECT_TRUE(identity.same_as(by_name));
        }
        FileIdentity first, second;
        std::string head;
        // With a limit of 2 the head of "abc" is "ab", while the identity still describes the
        // whole file.
        ASSERT_TRUE(file_head_read_wide(folder.wide("short.mp3"), 2, first, head));
        EXPECT_EQ(head, "ab");
        ASSERT_TRUE(file_head_read_wide(folder.wide("second name.mp3"), 2, second, head));
        EXPECT_TRUE(first.same_as(second));
    }

    // Files whose first bytes were read and kept open are compared from there to their ends through their
    // descriptors, in pieces smaller than the files: the last byte counts, a file shortened or put in
    // another's place after its open is compared as it was opened, and a closed one is never equal.
    TEST(HeadTest, KeptOpenTheRestIsComparedToTheLastByte)
    {
        TestFolder folder;
        std::string bytes(10000, '\0');
        // Multiplying by 131 alone would repeat every 256 bytes. The slowly growing i / 97 shifts
        // the pattern: offset 0 holds 0 and offset 256 holds 2, so pieces from different offsets
        // do not look alike.
        for (size_t i = 0; i < bytes.size(); ++i)
            bytes[i] = char(i * 131 + i / 97);
        std::string last = bytes, late = bytes, shorter = bytes;
        // Both changes lie behind the 4096 bytes of the head, so the heads are equal and the
        // difference shows only in the rest. Counted in pieces of 1000 from there, byte 6000 falls
        // in the second piece and byte 9999 in the last, which has just 904 bytes.
        last.back() ^= 1;
        late[6000] ^= 1;
        for (const auto& [name, content] : { std::pair<const char*, std::string> { "a.mp3", bytes },
                 { "copy.mp3", bytes }, { "last.mp3", last }, { "late.mp3", late },
                 { "shortened.mp3", bytes }, { "replaced.mp3", bytes }, { "small.mp3", std::string("abc") },
                 { "small copy.mp3", std::string("abc") } }) {
            folder.write(name, content);
        }
        struct Case {
            const char* a;
            const char* b;
            bool equal;
        };
        const Case cases[] = {
            { "a.mp3", "copy.mp3", true },
            { "a.mp3", "last.mp3", false },
            { "a.mp3", "late.mp3", false },
            { "a.mp3", "shortened.mp3", false },
            { "a.mp3", "replaced.mp3", true },
            { "small.mp3", "small copy.mp3", true },
        };
        for (const Case& c : cases) {
            SCOPED_TRACE(std::string(c.a) + " " + c.b);
            FileHead a, b;
            // Both files are opened before either is changed below, so what follows depends on the
            // descriptors and not on the names.
            ASSERT_TRUE(a.read_wide(folder.wide(c.a), 4096));
            ASSERT_TRUE(b.read_wide(folder.wide(c.b), 4096));
            ASSERT_TRUE(a.is_open() && b.is_open());
            EXPECT_EQ(a.size(), int64_t(folder.read(c.a).size()));
            // After the open: one file loses its last bytes, another is replaced by a new file of other
            // bytes.
            if (std::string(c.b) == "shortened.mp3") {
                // Truncating changes the file that is already open, so its descriptor now ends at
                // 9000 while the other goes on to 10000.
                ASSERT_EQ(truncate(folder.at(c.b).c_str(), 9000), 0);
            }
            if (std::string(c.b) == "replaced.mp3") {
                folder.write("new.mp3", last);
                // The rename gives the name to a new file, while the open descriptor still refers
                // to the old one. The result stays "equal" even though the name now leads to a
                // file with another last byte.
                ASSERT_EQ(rename(folder.at("new.mp3").c_str(), folder.at(c.b).c_str()), 0);
            }
            std::vector<char> buffer;
            EXPECT_EQ(file_rests_equal(a, b, buffer, 1000), c.equal);
            // One piece of 1000 bytes for each of the two files is the most the shared buffer may
            // grow to, however long the files are.
            EXPECT_LE(buffer.size(), 2000u);
            // Swapping the arguments must give the same answer, which matters where one file ends
            // before the other.
            EXPECT_EQ(file_rests_equal(b, a, buffer, 1000), c.equal);
            b.close();
            EXPECT_FALSE(file_rests_equal(a, b, buffer, 1000)) << "a closed file is never equal";
            EXPECT_EQ(b.head().size(), std::min<size_t>(4096, size_t(a.size()))) << "closing keeps the head";
        }
    }

    // First the options that decide whether and where a copy is written, then the promise that a
    // failed copy leaves an existing target as it was.
    TEST(CopyTest, OptionsAndTheTargetIsWholeOrUntouched)
    {
        TestFolder folder;
        folder.write("src.txt", "source bytes");
        folder.write("empty.txt", "");
        folder.write("full.txt", "old");
        // An existing target of zero length counts as missing and is filled. The one holding "old"
        // is refused by the same option.
        EXPECT_TRUE(file_copy_wide(
            folder.wide("src.txt"), folder.wide("empty.txt"), FILE_COPY_ONLY_MISSING_OR_EMPTY));
        EXPECT_EQ(folder.read("empty.txt"), "source bytes");
        EXPECT_FALSE(
            file_copy_wide(folder.wide("src.txt"), folder.wide("full.txt"), FILE_COPY_ONLY_MISSING_OR_EMPTY));
        EXPECT_FALSE(
            file_copy_wide(folder.wide("src.txt"), folder.wide("full.txt"), FILE_COPY_FAIL_IF_EXISTS));
        EXPECT_EQ(folder.read("full.txt"), "old");
        // The target names a folder here: both levels are created, and the file keeps its own name
        // inside, giving "deep/er/src.txt".
        EXPECT_TRUE(file_copy_wide(folder.wide("src.txt"), folder.wide("deep/er"),
            FILE_COPY_CREATE_DIRECTORY | FILE_COPY_INTO_DIRECTORY));
        EXPECT_EQ(folder.read("deep/er/src.txt"), "source bytes");
        // With "full.txt" taken, the copy succeeds under the next free name, "full2.txt", and the
        // existing file is not touched.
        EXPECT_TRUE(file_copy_wide(folder.wide("src.txt"), folder.wide("full.txt"), FILE_COPY_MAKE_UNIQUE));
        EXPECT_EQ(folder.read("full2.txt"), "source bytes");
        EXPECT_FALSE(file_copy_wide(String(u" "), folder.wide("x"), 0));
        EXPECT_EQ(last_error_get(), ERROR_INVALID_PARAMETER);
        EXPECT_FALSE(file_copy_wide(folder.wide("nothing"), folder.wide("x"), 0));
        EXPECT_EQ(last_error_get(), ERROR_FILE_NOT_FOUND);
        // Fails once while the bytes are copied and once when the finished copy should take its
        // name. Both must give the same error and the same untouched folder.
        const FileStep steps[] = { FileStep::CopyData, FileStep::CopyCommit };
        for (FileStep step : steps) {
            SCOPED_TRACE(int(step));
            FailureAt failure(step);
            // Counted before the copy, so that an extra entry afterwards shows a temporary file
            // that was not removed.
            size_t before = folder.count_entries();
            EXPECT_FALSE(file_copy_wide(folder.wide("src.txt"), folder.wide("full.txt"), 0));
            EXPECT_EQ(last_error_get(), ERROR_WRITE_FAULT);
            EXPECT_EQ(folder.read("full.txt"), "old");
            EXPECT_EQ(folder.count_entries(), before); // no temporary file left behind
        }
    }

    TEST(MoveTest, TargetsAreReplacedOnlyByACompleteMove)
    {
        TestFolder folder;
        folder.write("a.txt", "new");
        folder.write("b.txt", "old");
        // Moving a file onto itself succeeds and must keep it; a version that removed the target
        // first would lose the content that is read back further down.
        EXPECT_TRUE(file_move_wide(folder.wide("a.txt"), folder.wide("a.txt"), 0));
        EXPECT_FALSE(file_move_wide(folder.wide("a.txt"), folder.wide("b.txt"), FILE_MOVE_FAIL_IF_EXISTS));
        EXPECT_EQ(last_error_get(), ERROR_FILE_EXISTS);
        // The error concerns the target, as the source exists. Nothing is moved by this or the
        // other refused calls, so "a.txt" can be used again.
        EXPECT_FALSE(file_move_wide(folder.wide("a.txt"), folder.wide("c.txt"), FILE_MOVE_TARGET_MUST_EXIST));
        EXPECT_EQ(last_error_get(), ERROR_FILE_NOT_FOUND);
        EXPECT_FALSE(file_move_wide(folder.wide("a.txt"), folder.wide("c.txt"), FILE_MOVE_AT_RESTART));
        EXPECT_EQ(last_error_get(), ERROR_CALL_NOT_IMPLEMENTED);
        {
            // The block ends the forced failure before the real move below, which uses the same
            // two names.
            FailureAt failure(FileStep::MoveCommit);
            EXPECT_FALSE(file_move_wide(folder.wide("a.txt"), folder.wide("b.txt"), 0));
        }
        EXPECT_EQ(folder.read("b.txt"), "old"); // the target was not deleted ahead of the move
        EXPECT_EQ(folder.read("a.txt"), "new");
        EXPECT_TRUE(file_move_wide(folder.wide("a.txt"), folder.wide("b.txt"), 0));
        EXPECT_EQ(folder.read("b.txt"), "new");
        EXPECT_FALSE(folder.exists("a.txt"));
        // The relative target is resolved against the folder of the source and not the current
        // directory, and its missing folder "sub" is created.
        EXPECT_TRUE(file_move_wide(folder.wide("b.txt"), String(u"sub/c.txt"),
            FILE_MOVE_RELATIVE_TO_SOURCE | FILE_MOVE_CREATE_DIRECTORY));
        EXPECT_EQ(folder.read("sub/c.txt"), "new");
        // A rename on Linux would replace a read-only file without complaint if the folder is
        // writable, so this refusal depends on the option.
        chmod(folder.at("sub/c.txt").c_str(), 0444);
        folder.write("d.txt", "d");
        EXPECT_FALSE(
            file_move_wide(folder.wide("d.txt"), folder.wide("sub/c.txt"), FILE_MOVE_REFUSE_READ_ONLY));
        EXPECT_EQ(last_error_get(), ERROR_ACCESS_DENIED);
    }

    TEST(ReplaceTest, TheOldFileStaysWholeUntilTheNewOneTakesItsName)
    {
        TestFolder folder;
        folder.write("project.dat", "version 1");
        folder.write("saving.tmp", "version 2");
        String error;
        // A refused rename, and a new file that cannot be synced to the disk: neither takes the name.
        struct Case {
            FileStep step;
            std::string said;
        };
        const Case cases[] = {
            { FileStep::MoveCommit,
                "Failed to replace file \"" + folder.at("project.dat") + "\", code 29: " },
            { FileStep::SyncData, "Failed to write \"" + folder.at("saving.tmp") + "\" to the disk: " },
        };
        // Both cases work on the same two files, which is possible because each failure has to
        // leave the pair as it found it.
        for (const Case& one : cases) {
            {
                FailureAt failure(one.step);
                EXPECT_FALSE(
                    file_replace_wide(folder.wide("project.dat"), folder.wide("saving.tmp"), &error, 0));
            }
            EXPECT_EQ(last_error_get(), uint32_t(ERROR_WRITE_FAULT));
            EXPECT_EQ(folder.read("project.dat"), "version 1");
            EXPECT_EQ(folder.read("saving.tmp"), "version 2");
            EXPECT_EQ(std_of(error), one.said + "The system cannot write to the specified device.\r\n");
            // Emptied so that the message of this case cannot pass for that of the next.
            error.clear();
        }
        // The old file gets a mode to recognise. With the keep option the new file must carry 0640
        // after taking the name, whatever mode it was created with.
        chmod(folder.at("project.dat").c_str(), 0640);
        EXPECT_TRUE(file_replace(
            folder.narrow("project.dat"), folder.narrow("saving.tmp"), &error, FILE_REPLACE_KEEP_SECURITY));
        EXPECT_TRUE(error.is_empty());
        EXPECT_EQ(folder.read("project.dat"), "version 2");
        EXPECT_FALSE(folder.exists("saving.tmp"));
        struct stat info;
        stat(folder.at("project.dat").c_str(), &info);
        EXPECT_EQ(info.st_mode & 0777, 0640u);
        // An empty name is caught with a message of its own for each side. These texts have no
        // line end, unlike the system messages above.
        EXPECT_FALSE(file_replace_wide(String(), folder.wide("x"), &error, 0));
        EXPECT_EQ(std_of(error), "No old file was specified.");
        EXPECT_FALSE(file_replace_wide(folder.wide("x"), String(), &error, 0));
        EXPECT_EQ(std_of(error), "No new file was specified.");
    }

    // A new file that is not there replaces nothing, so a link that another program keeps putting at its
    // name and taking away never takes the old file's name (the link names a file the caller never
    // wrote). A bounded loop against a second thread that does just that: the old file stays the plain
    // file it was, and the first save of a file that has no old one yet still takes its name.
    TEST(ReplaceTest, ANewFileThatIsNotThereIsRefusedSoALinkPutAtItsNameNeverTakesTheOldName)
    {
        TestFolder folder;
        folder.write("project.dat", "version 1");
        folder.write("elsewhere.dat", "not the caller's");
        // The paths are built before the thread starts, so it works on finished strings and does
        // not use the folder object at the same time as the main loop.
        const std::string link_at = folder.at("saving.tmp");
        const std::string link_to = folder.at("elsewhere.dat");
        std::atomic<bool> done { false };
        std::thread racer([&] {
            // Whichever comes first ends the loop: the flag or the round limit. Results are
            // ignored because either call may fail when the other thread gets in between.
            for (int round = 0; round < 2000000 && !done.load(); ++round) {
                (void)::symlink(link_to.c_str(), link_at.c_str());
                (void)::unlink(link_at.c_str());
            }
        });
        int replaced = 0;
        int taken = 0;
        for (int round = 0; round < 3000; ++round) {
            String error;
            // The result is added up as 0 or 1. The new name is at every moment either absent or a
            // link, so no round may succeed and the sum must stay 0.
            replaced += file_replace_wide(folder.wide("project.dat"), folder.wide("saving.tmp"), &error, 0);
            struct stat info { };
            // lstat looks at the entry itself; stat would follow a link and report the plain file
            // behind it.
            if (::lstat(folder.at("project.dat").c_str(), &info) == 0 && S_ISLNK(info.st_mode)) {
                ++taken;
                // The link has to go before the content is written again, because writing through
                // it would change "elsewhere.dat".
                ASSERT_EQ(::unlink(folder.at("project.dat").c_str()), 0);
                folder.write("project.dat", "version 1");
            }
        }
        // The flag is set first and the thread joined after, so the link is no longer being
        // changed when the results and the missing-file case are checked.
        done.store(true);
        racer.join();
        EXPECT_EQ(taken, 0) << "a link took the project's name";
        EXPECT_EQ(replaced, 0);
        EXPECT_EQ(folder.read("project.dat"), "version 1");
        EXPECT_EQ(folder.read("elsewhere.dat"), "not the caller's");

        // Not there at all: refused with the reason.
        (void)::unlink(link_at.c_str());
        String error;
        // With the thread gone the name is reliably absent, so the exact error and message can be
        // checked, which the loop could not do.
        EXPECT_FALSE(file_replace_wide(folder.wide("project.dat"), folder.wide("saving.tmp"), &error, 0));
        EXPECT_EQ(last_error_get(), uint32_t(ERROR_FILE_NOT_FOUND));
        EXPECT_EQ(std_of(error),
            "Failed to replace file with \"" + link_at + "\": it is not there (any more).\r\n");
        // A first save: no old file, and the new one takes the name.
        folder.write("first.tmp", "first");
        error.clear();
        EXPECT_TRUE(file_replace_wide(folder.wide("new.dat"), folder.wide("first.tmp"), &error, 0))
            << std_of(error);
        EXPECT_EQ(folder.read("new.dat"), "first");
        EXPECT_FALSE(folder.exists("first.tmp"));
    }

    // A large old file is freed behind its replacement (it keeps a private second name through the
    // rename, deleted in a thread of its own): the name holds the new bytes at once, and nothing else is
    // left once the deletion is done; a replacement that fails leaves both files and no other name.
    TEST(ReplaceTest, ALargeOldFileIsFreedBehindAndAFailedReplacementLeavesNoSecondName)
    {
        TestFolder folder;
        // 17 << 20 is 17,825,792 bytes.
        const std::string large(size_t(17) << 20, 'o');
        folder.write("project.dat", large);
        folder.write("saving.tmp", "version 2");
        String error;
        {
            FailureAt failure(FileStep::MoveCommit);
            EXPECT_FALSE(file_replace_wide(folder.wide("project.dat"), folder.wide("saving.tmp"), &error, 0));
        }
        // The wait comes before counting, so a deletion that is still running cannot make the
        // number of entries depend on timing.
        file_deletions_behind_wait();
        EXPECT_EQ(folder.count_entries("."), 2u);
        EXPECT_EQ(folder.read("project.dat"), large);
        struct stat old_info { };
        ASSERT_EQ(::stat(folder.at("project.dat").c_str(), &old_info), 0);
        // A count of one link shows that the private second name is gone wherever it was put, not
        // just that this folder holds no extra entry.
        EXPECT_EQ(old_info.st_nlink, 1u);
        ASSERT_TRUE(file_replace_wide(folder.wide("project.dat"), folder.wide("saving.tmp"), &error, 0));
        // Read before the wait: the new content must be there as soon as the call returns, whether
        // or not the old bytes have been freed.
        EXPECT_EQ(folder.read("project.dat"), "version 2");
        file_deletions_behind_wait();
        // One entry is left: the new file moved to the old name, and the second name of the old
        // file was deleted.
        EXPECT_EQ(folder.count_entries("."), 1u);
    }

    // A copy made ahead from an open file, under another name than the copy's source takes later: the
    // copy appears under its target's name only when committed, with the bytes, the modification time
    // and the permission bits of the file; one discarded, failed or never committed leaves nothing.
    TEST(CopyAheadTest, TheCopyTakesItsNameOnlyWhenCommitted)
    {
        // A small file is copied by start itself, a larger one in a thread of its own: both alike.
        for (const size_t size : { size_t(3) << 20, size_t(5) << 20 }) {
            SCOPED_TRACE(size);
            TestFolder folder;
            std::string bytes(size, '\0');
            // The values repeat every 251 bytes, a prime that fits into no power-of-two block
            // size. A block copied to the wrong offset would therefore change the content.
            for (size_t i = 0; i < bytes.size(); ++i)
                bytes[i] = char(i * 131 % 251);
            folder.write("new.tmp", bytes);
            mkdir(folder.at("backups").c_str(), 0700);
            // Lists whatever is in the target folder, so both leftover temporary files and a
            // wrongly committed copy show up by name.
            const auto temporaries = [&] {
                std::vector<std::string> names;
                for (const auto& entry : std::filesystem::directory_iterator(folder.at("backups")))
                    names.push_back(entry.path().filename().string());
                return names;
            };
            // The first entry is the access time and the second the modification time. Its 500
            // nanoseconds reveal a copy that keeps whole seconds only.
            const timespec stamp[2] = { { 1000000000, 0 }, { 1200000000, 500 } };
            ASSERT_EQ(utimensat(AT_FDCWD, folder.at("new.tmp").c_str(), stamp, 0), 0);
            struct Case {
                const char* name;
                bool commit;
                bool fail_copy;
                bool fail_commit;
                bool committed;
            };
            const Case cases[] = {
                { "discarded", false, false, false, false },
                { "copy failed", true, true, false, false },
                { "rename failed", true, false, true, false },
                { "committed", true, false, false, true },
            };
            for (const Case& one : cases) {
                SCOPED_TRACE(one.name);
                std::filesystem::remove(folder.at("backups/newest"));
                const int descriptor = ::open(folder.at("new.tmp").c_str(), O_RDWR);
                ASSERT_GE(descriptor, 0);
                // The position is moved off the start for two reasons: the copy must still contain
                // the file from its first byte, and the position must be 5 afterwards.
                ASSERT_EQ(lseek(descriptor, 5, SEEK_SET), 5);
                {
                    // Declared before the copy object so that it is destroyed after it, and left
                    // empty so that the hook can be installed at the point each case needs: before
                    // the start or just before the commit.
                    std::optional<FailureAt> failure;
                    if (one.fail_copy)
                        failure.emplace(FileStep::CopyData);
                    FileCopyAhead ahead;
                    // Starting succeeds even in the case where copying fails; that failure is
                    // reported by the commit, as the bytes may be copied in another thread.
                    ASSERT_TRUE(ahead.start(descriptor, folder.wide("backups/newest")));
                    EXPECT_TRUE(ahead.target().equals(folder.wide("backups/newest")));
                    // The caller's position is its own.
                    EXPECT_EQ(lseek(descriptor, 0, SEEK_CUR), 5);
                    // The file takes its name and its mode meanwhile.
                    ASSERT_EQ(rename(folder.at("new.tmp").c_str(), folder.at("saved.dat").c_str()), 0);
                    ASSERT_EQ(chmod(folder.at("saved.dat").c_str(), 0640), 0);
                    // Installed only now, so that the copying itself runs undisturbed and the
                    // failure hits the step in which the copy takes its name.
                    if (one.fail_commit)
                        failure.emplace(FileStep::CopyCommit);
                    if (one.commit) {
                        EXPECT_EQ(ahead.commit(folder.wide("saved.dat")), one.committed);
                    } else {
                        ahead.discard();
                    }
                    // Whether committed, failed or discarded, the object is finished and no longer
                    // names a target.
                    EXPECT_TRUE(ahead.target().is_empty());
                    if (one.commit && !one.committed) {
                        EXPECT_EQ(last_error_get(), uint32_t(ERROR_WRITE_FAULT));
                    }
                }
                ::close(descriptor);
                // Puts the source back under its first name, because the next case opens "new.tmp"
                // again.
                ASSERT_EQ(rename(folder.at("saved.dat").c_str(), folder.at("new.tmp").c_str()), 0);
                if (!one.committed) {
                    EXPECT_TRUE(temporaries().empty()) << ::testing::PrintToString(temporaries());
                    continue;
                }
                EXPECT_EQ(temporaries(), std::vector<std::string> { "newest" });
                // Compared as a plain condition, since EXPECT_EQ would print megabytes of content
                // on a difference.
                EXPECT_TRUE(folder.read("backups/newest") == bytes);
                struct stat info { };
                ASSERT_EQ(stat(folder.at("backups/newest").c_str(), &info), 0);
                EXPECT_EQ(info.st_mode & 0777, 0640u);
                EXPECT_EQ(info.st_mtim.tv_sec, stamp[1].tv_sec);
                EXPECT_EQ(info.st_mtim.tv_nsec, stamp[1].tv_nsec);
            }
            // A copy started and left is removed with its object; a descriptor that is no file starts
            // nothing.
            {
                const int descriptor = ::open(folder.at("new.tmp").c_str(), O_RDONLY);
                FileCopyAhead ahead;
                // The caller's descriptor is closed while the copy may still be running; the
                // object is destroyed right after and has to clean up without it.
                ASSERT_TRUE(ahead.start(descriptor, folder.wide("backups/left")));
                ::close(descriptor);
            }
            EXPECT_EQ(temporaries(), std::vector<std::string> { "newest" });
            FileCopyAhead none;
            // A failed start leaves the object empty, so the commit that follows has nothing to
            // name and must fail without creating an entry.
            EXPECT_FALSE(none.start(-1, folder.wide("backups/other")));
            EXPECT_FALSE(none.commit(folder.wide("new.tmp")));
            EXPECT_EQ(temporaries(), std::vector<std::string> { "newest" });
        }
    }

    TEST(CompareTest, EqualContentSizesAndCancelling)
    {
        TestFolder folder;
        std::string big(300000, 'q');
        folder.write("a.bin", big);
        folder.write("b.bin", big);
        // Removing the first byte and adding "r" keeps the size at 300,000, so only the very last
        // byte differs and a check of sizes is not enough.
        folder.write("c.bin", big.substr(1) + "r");
        folder.write("short.bin", "q");
        EXPECT_TRUE(files_equal_wide(folder.wide("a.bin"), folder.wide("b.bin"), nullptr, nullptr));
        EXPECT_FALSE(files_equal_wide(folder.wide("a.bin"), folder.wide("c.bin"), nullptr, nullptr));
        EXPECT_FALSE(files_equal_wide(folder.wide("a.bin"), folder.wide("short.bin"), nullptr, nullptr));
        EXPECT_FALSE(files_equal_wide(String(u" "), folder.wide("a.bin"), nullptr, nullptr));
        folder.write("e1", "");
        folder.write("e2", "");
        EXPECT_TRUE(files_equal_wide(folder.wide("e1"), folder.wide("e2"), nullptr, nullptr));
        FileObject a;
        FileObject b;
        // One stream is held in memory and the other reads from disk, so the comparison has to
        // work across both kinds.
        ASSERT_EQ(a.open(folder.narrow("a.bin"), 0x111 | FILE_IN_MEMORY), FILE_OK);
        ASSERT_EQ(b.open(folder.narrow("b.bin"), 0x111), FILE_OK);
        // Comparing from the current positions would set 299,993 bytes against 300,000 and fail.
        // Equality therefore shows that the streams are compared as wholes, after which position 7
        // is restored.
        a.seek(7);
        EXPECT_TRUE(streams_equal(a, b, nullptr, nullptr));
        EXPECT_EQ(a.tell(), 7); // positions come back
        EXPECT_EQ(b.tell(), 0);
        EXPECT_TRUE(file_is_same_wide(folder.wide("a.bin"), folder.wide("a.bin")));
        // These two have identical bytes and still are not the same file: this check is about
        // identity, not content.
        EXPECT_FALSE(file_is_same_wide(folder.wide("a.bin"), folder.wide("b.bin")));
    }

    // A copy's mark says it holds the file's bytes only while neither has changed since it was set:
    // not after a rewrite of the same size whose modification time was put back, a new permission, a
    // new file under the name, or a change to the copy's time; and no mark is set on a copy that does not
    // match the file.
    TEST(CopyMarkTest, HoldsOnlyWhileTheFileAndTheCopyAreAsTheyWere)
    {
        struct Row {
            const char* name;
            // Plain function pointers suffice because the lambdas capture nothing and get the
            // folder as an argument. A failing ASSERT inside one leaves just that lambda, not the
            // test.
            void (*change)(const TestFolder& folder);
        } const rows[] = {
            { "unchanged", [](const TestFolder&) {} },
            { "rewritten, its time put back",
                [](const TestFolder& folder) {
                    struct stat before { };
                    ASSERT_EQ(::stat(folder.at("file").c_str(), &before), 0);
                    // "bytes-TWO" has the same nine bytes in length as "bytes-one". With the times
                    // put back, size and modification time no longer give the change away, but the
                    // change time does, as it cannot be set by a program.
                    folder.write("file", "bytes-TWO");
                    const struct timespec times[2] = { before.st_atim, before.st_mtim };
                    ASSERT_EQ(::utimensat(AT_FDCWD, folder.at("file").c_str(), times, 0), 0);
                } },
            { "new permissions",
                [](const TestFolder& folder) { ASSERT_EQ(::chmod(folder.at("file").c_str(), 0600), 0); } },
            { "another file under the name",
                [](const TestFolder& folder) {
                    struct stat before { };
                    ASSERT_EQ(::stat(folder.at("file").c_str(), &before), 0);
                    // The new file has the same bytes, size and modification time as the old one,
                    // so what tells them apart is that it is another file.
                    folder.write("other", "bytes-one");
                    const struct timespec times[2] = { before.st_atim, before.st_mtim };
                    ASSERT_EQ(::utimensat(AT_FDCWD, folder.at("other").c_str(), times, 0), 0);
                    ASSERT_EQ(::rename(folder.at("other").c_str(), folder.at("file").c_str()), 0);
                } },
            { "the copy's time changed",
                [](const TestFolder& folder) {
                    // UTIME_OMIT leaves the access time alone; only the copy's modification time
                    // moves, to 1000 seconds after the epoch.
                    const struct timespec times[2] = { { 0, UTIME_OMIT }, { 1000, 0 } };
                    ASSERT_EQ(::utimensat(AT_FDCWD, folder.at("copy").c_str(), times, 0), 0);
                } },
        };
        for (const Row& row : rows) {
            SCOPED_TRACE(row.name);
            TestFolder folder;
            folder.write("file", "bytes-one");
            ASSERT_TRUE(file_copy_wide(folder.wide("file"), folder.wide("copy"), 0));
            EXPECT_FALSE(file_copy_mark_holds(folder.wide("copy"), folder.wide("file"))); // no mark yet
            // File systems without extended attributes cannot hold the mark. That one reason skips
            // the whole test, including the refusals at the end; another error fails it.
            if (!file_copy_mark_set(folder.wide("copy"), folder.wide("file"))) {
                ASSERT_EQ(last_error_get(), ERROR_NOT_SUPPORTED);
                GTEST_SKIP() << "no extended attributes on " << folder.path();
            }
            EXPECT_TRUE(file_copy_mark_holds(folder.wide("copy"), folder.wide("file")));
            row.change(folder);
            // Only the first row may keep the mark. The name is wrapped in a std::string because
            // comparing two char pointers would compare addresses.
            EXPECT_EQ(file_copy_mark_holds(folder.wide("copy"), folder.wide("file")),
                std::string(row.name) == "unchanged");
        }
        TestFolder folder;
        folder.write("file", "bytes-one");
        folder.write("longer", "bytes-one!");
        // Ten bytes against nine: the sizes alone rule this out as a copy.
        EXPECT_FALSE(file_copy_mark_set(folder.wide("longer"), folder.wide("file")));
        folder.write("same", "bytes-one"); // written later: another modification time
        const struct timespec times[2] = { { 0, UTIME_OMIT }, { 1000, 0 } };
        // The bytes and size match here, so the changed modification time is what makes setting
        // the mark fail.
        ASSERT_EQ(::utimensat(AT_FDCWD, folder.at("same").c_str(), times, 0), 0);
        EXPECT_FALSE(file_copy_mark_set(folder.wide("same"), folder.wide("file")));
        EXPECT_FALSE(file_copy_mark_set(folder.wide("file"), folder.wide("file"))); // no copy of itself
    }

    TEST(TimesBySizeTest, StampsAndSizesByName)
    {
        TestFolder folder;
        folder.write("t.txt", "12345");
        EXPECT_EQ(file_size_get(folder.narrow("t.txt")), 5);
        EXPECT_EQ(file_size_get(folder.narrow("none")), -1);
        EXPECT_EQ(file_size_get_int(folder.narrow("none")), -1);
        FileStamp stamp;
        stamp.year = 2019;
        stamp.month = 2;
        stamp.day = 3;
        stamp.hour = 4;
        stamp.minute = 5;
        stamp.second = 6;
        // Setting and reading use the same last argument, so the stamp must come back as it was
        // given.
        EXPECT_TRUE(file_modified_stamp_set_wide(folder.wide("t.txt"), stamp, 1));
        FileStamp back;
        EXPECT_TRUE(file_modified_stamp_get_wide(folder.wide("t.txt"), back, 1));
        EXPECT_EQ(std_of(file_stamp_text(back)), "2019/02/03 04:05:06");
        EXPECT_FALSE(file_modified_stamp_get(folder.narrow("none"), back, 1));
        // The stamp still held month 2 from the successful read, so 0 shows that a failed one
        // clears it.
        EXPECT_EQ(back.month, 0);
        folder.write("u.txt", "x");
        // "u.txt" was written just now and "t.txt" is stamped 2019, so they differ until the times
        // are copied over.
        EXPECT_NE(file_modified_compare_wide(folder.wide("t.txt"), folder.wide("u.txt")), 0);
        EXPECT_TRUE(file_times_copy_wide(folder.wide("t.txt"), folder.wide("u.txt"), 2));
        EXPECT_EQ(file_modified_compare_wide(folder.wide("t.txt"), folder.wide("u.txt")), 0);
        FileContent content(folder.narrow("t.txt"));
        EXPECT_EQ(content.size_get(), 5);
        String out;
        EXPECT_TRUE(content.content_get(out));
        EXPECT_EQ(std_of(out), "12345");
    }

    // Reads one stamp back in each time type the functions offer, and checks that a missing file
    // resets the output instead of leaving the previous values.
    TEST(TimesBySizeTest, ModifiedTimeInEveryFormAndTheCreationDate)
    {
        TestFolder folder;
        folder.write("t.txt", "12345");
        FileStamp stamp;
        stamp.year = 2019;
        stamp.month = 2;
        stamp.day = 3;
        stamp.hour = 4;
        stamp.minute = 5;
        stamp.second = 6;
        ASSERT_TRUE(file_modified_stamp_set_wide(folder.wide("t.txt"), stamp, 1));

        SystemTime system;
        ASSERT_TRUE(file_modified_systemtime_get(folder.narrow("t.txt"), system, 1));
        EXPECT_EQ(system.year, 2019);
        EXPECT_EQ(system.month, 2);
        EXPECT_EQ(system.day, 3);
        EXPECT_EQ(system.day_of_week, 0); // a Sunday
        EXPECT_EQ(system.hour, 4);
        EXPECT_EQ(system.minute, 5);
        EXPECT_EQ(system.second, 6);
        EXPECT_EQ(system.milliseconds, 0);
        EXPECT_FALSE(file_modified_systemtime_get_wide(folder.wide("none"), system, 1));
        EXPECT_EQ(system.year, 0);
        EXPECT_EQ(system.hour, 0);

        FileTime time;
        ASSERT_TRUE(file_modified_filetime_get(folder.narrow("t.txt"), time, 1));
        // Turned back into a stamp, the tick count must give the same local text, so the
        // conversion is checked in both directions.
        EXPECT_EQ(std_of(file_stamp_text(file_stamp_from_filetime(time))), "2019/02/03 04:05:06");
        EXPECT_FALSE(file_modified_filetime_get(folder.narrow("none"), time, 1));
        EXPECT_EQ(time.ticks, 0u);

        DateTime datetime;
        ASSERT_TRUE(file_modified_datetime_test_wide(folder.wide("t.txt"), datetime, 1));
        EXPECT_EQ(datetime.date.year, 2019);
        EXPECT_EQ(datetime.date.month, 2);
        EXPECT_EQ(datetime.date.day, 3);
        EXPECT_EQ(datetime.time.hour, 4);
        EXPECT_EQ(datetime.time.second, 6);
        EXPECT_FALSE(file_modified_datetime_test_wide(folder.wide("none"), datetime, 1));
        EXPECT_TRUE(datetime.date.is_invalid());

        // The creation time is read (the file system's birth time, or the last change where it keeps none)
        // but cannot be set.
        ASSERT_TRUE(file_creation_datetime_get_wide(folder.wide("t.txt"), datetime, 1));
        EXPECT_FALSE(datetime.date.is_invalid());
        // The file has just been made, so its creation year is not the 2019 of the modification
        // stamp; a lower bound keeps the check independent of today's date.
        EXPECT_GE(datetime.date.year, 2019);
        EXPECT_FALSE(file_creation_datetime_get_wide(folder.wide("none"), datetime, 1));
        EXPECT_TRUE(datetime.date.is_invalid());
        EXPECT_FALSE(file_creation_stamp_set_wide(folder.wide("t.txt"), stamp, 1));
    }

} // namespace

} // namespace file_operations_test
