/*
 * Checks FileObject on real files: which opens are refused and with what code and text, then
 * sharing, reading, writing, images held in memory, flushing and time stamps. A test typically
 * prepares content through TestFolder, works through a FileObject, and reads the result back
 * through TestFolder, so the object under test does not vouch for its own writes. Failures are
 * checked by return value and by the object's text, in places also by the last error. Some cases
 * depend on Linux itself, such as name limits, pipes, /sys and system call filters. Code that ends
 * the process runs in a death test's child.
 */
#include "framework/core/fatal_error.h"
#include "framework/platform/file_object.h"
#include "framework/platform/file_operations.h"
#include "framework/platform/file_result.h"
#include "framework/platform/last_error.h"
#include "tests/platform/platform_test_folder.h"

#include <climits>
#include <cstddef>
#include <gmock/gmock.h>
#include <gtest/gtest.h>
#include <linux/filter.h>
#include <linux/seccomp.h>
#include <string>
#include <sys/prctl.h>
#include <sys/stat.h>
#include <sys/syscall.h>
#include <sys/wait.h>
#include <unistd.h>
#include <vector>

namespace file_object_test {

namespace {

    using ::testing::ExitedWithCode;
    using ::testing::HasSubstr;

    TEST(FileObjectOpenTest, EmptyPathIsAnInvalidNameUnlessATemporaryFileIsAsked)
    {
        FileObject file;
        // An empty path is refused before any file is made, and the code, the last error and the
        // text all have to agree on why.
        EXPECT_EQ(file.open(String(), FILE_OPEN_EXISTING), FILE_ERROR_INVALID_NAME);
        EXPECT_EQ(last_error_get(), ERROR_INVALID_NAME);
        EXPECT_STREQ(file.error_text_get().data(), "The filename is invalid.");
        ASSERT_EQ(file.open(String(), FILE_NAME_TEMP), FILE_OK);
        // The generated name is taken while the file is open, since the check after the deletion
        // needs it to look for the file on disk.
        String name = file.path();
        EXPECT_THAT(std_of(name), HasSubstr("/cvt"));
        EXPECT_TRUE(file.close_and_delete());
        EXPECT_NE(access(std_of(name).c_str(), F_OK), 0);
    }

    TEST(FileObjectOpenTest, MarkedUtf8PathOpensTheFileOfThatName)
    {
        TestFolder folder;
        folder.write("\xD0\x96.txt", "zhe");
        folder.write("plain.txt", "ascii");
        FileObject file;
        String marked(("|" + folder.at("\xD0\x96.txt")).c_str());
        ASSERT_EQ(file.open(marked, 0x111), FILE_OK);
        EXPECT_EQ(std_of(file.path()), "|" + folder.at("\xD0\x96.txt"));
        String text;
        EXPECT_TRUE(file.read_all(text));
        EXPECT_EQ(std_of(text), "zhe");
        // The object still has the first file open; opening another drops it, with no close()
        // needed in between. The path then comes back without the '|', because an ASCII name does
        // not need the mark, whereas the name above keeps it.
        ASSERT_EQ(file.open(String(("|" + folder.at("plain.txt")).c_str()), 0x111), FILE_OK);
        EXPECT_EQ(std_of(file.path()), folder.at("plain.txt"));
    }

    TEST(FileObjectOpenTest, BadNamesGiveTheirResultCodes)
    {
        TestFolder folder;
        struct Row {
            std::string path;
            uint32_t flags;
            int32_t code;
        };
        // A single name may have 255 bytes on Linux, so 300 is too long. The slash at index 100
        // splits the 5000 characters into parts of 100 and 4899, and the whole exceeds the 4096
        // bytes allowed for a path, so the length is reported and not a missing folder. The last
        // three rows separate a missing folder from a missing file in a folder that exists.
        const Row rows[] = {
            { folder.at(std::string(300, 'n')), FILE_CREATE_ALWAYS, FILE_ERROR_INVALID_NAME },
            { folder.at(std::string(5000, 'p').replace(100, 1, "/")), FILE_OPEN_EXISTING,
                FILE_ERROR_INVALID_NAME },
            { folder.at("missing/a.txt"), FILE_CREATE_ALWAYS, FILE_ERROR_DIRECTORY_MISSING },
            { folder.at("missing/a.txt"), FILE_OPEN_EXISTING, FILE_ERROR_DIRECTORY_MISSING },
            { folder.at("a.txt"), FILE_OPEN_EXISTING, FILE_ERROR_NOT_FOUND },
        };
        for (const Row& row : rows) {
            // Only the start of the path goes into the trace, as one of the rows is over 5000
            // characters long.
            SCOPED_TRACE(row.path.substr(0, 120));
            FileObject file;
            EXPECT_EQ(file.open(String(row.path.c_str()), row.flags), row.code);
            EXPECT_STREQ(file.error_text_get().data(), file_error_text(row.code));
            EXPECT_FALSE(file.is_open());
        }
        // A folder is refused, and named as what it is.
        for (const uint32_t flags : { FILE_OPEN_EXISTING | FILE_NO_WRITE, uint32_t(FILE_OPEN_EXISTING) }) {
            FileObject file;
            EXPECT_EQ(file.open(String(folder.path().c_str()), flags), FILE_ERROR_ACCESS_DENIED);
            // The text says more than the code: a pipe refused with the same
            // FILE_ERROR_ACCESS_DENIED reads "Access denied." in a test further down.
            EXPECT_EQ(std_of(file.error_text_get()), "The path names a folder, not a file.");
        }
        // A UTF-16 name with a lone surrogate that stands for no byte names no file.
        std::string base = folder.path();
        std::u16string bad(base.begin(), base.end());
        bad += u"/bad\xD800";
        FileObject file;
        EXPECT_EQ(file.open_wide(String(bad.c_str()), FILE_CREATE_ALWAYS), FILE_ERROR_INVALID_NAME);
        // Bytes that are not UTF-8 in a marked name are the name's own bytes.
        EXPECT_EQ(file.open(String(("|" + folder.at("bad\xC3(")).c_str()), FILE_CREATE_ALWAYS), FILE_OK);
        // The byte \xC3 starts a two-byte UTF-8 sequence that '(' cannot continue. Finding the
        // file under exactly these bytes shows that nothing was replaced or dropped on the way.
        EXPECT_TRUE(folder.exists("bad\xC3("));
    }

    // A temporary file that the system does not let be made beside its target is reported with the
    // system's reason, not as a folder that does not exist (the folder is there).
    TEST(FileObjectOpenTest, ATemporaryFileThatCannotBeMadeGivesTheSystemsReason)
    {
        TestFolder folder;
        struct Case {
            std::string target;
            int32_t code;
        };
        std::vector<Case> cases = {
            { folder.at("missing/playlist.m3u"), FILE_ERROR_DIRECTORY_MISSING },
        };
        // A folder that takes no new files: the kernel's own (which refuses the superuser too), and one
        // whose mode bits say so (which do not stop the superuser).
        struct stat system_folder { };
        // Where /sys is not a folder, this case is left out and the others still run.
        if (stat("/sys", &system_folder) == 0 && S_ISDIR(system_folder.st_mode))
            cases.push_back({ "/sys/playlist.m3u", FILE_ERROR_ACCESS_DENIED });
        if (geteuid() != 0) {
            ASSERT_EQ(mkdir(folder.at("closed").c_str(), 0555), 0);
            cases.push_back({ folder.at("closed/playlist.m3u"), FILE_ERROR_ACCESS_DENIED });
        }
        for (const Case& c : cases) {
            SCOPED_TRACE(c.target);
            FileObject file;
            // The target itself does not have to exist. Only its folder matters, because that is
            // where the temporary file would be made.
            EXPECT_EQ(file.open(String(c.target.c_str()), FILE_NAME_TEMP_BESIDE | FILE_NO_READ), c.code);
            EXPECT_STREQ(file.error_text_get().data(), file_error_text(c.code));
        }
    }

    TEST(FileObjectOpenTest, ReadOnlyFileOpensForReadingOnly)
    {
        TestFolder folder;
        folder.write("locked.txt", "keep");
        chmod(folder.at("locked.txt").c_str(), 0444);
        FileObject file;
        // The object's code names the read-only file, while the last error holds the more general
        // ERROR_ACCESS_DENIED. Callers that look at the last error alone cannot tell the two
        // apart.
        EXPECT_EQ(file.open(folder.narrow("locked.txt"), FILE_OPEN_EXISTING), FILE_ERROR_READ_ONLY);
        EXPECT_EQ(last_error_get(), ERROR_ACCESS_DENIED);
        EXPECT_EQ(file.open(folder.narrow("locked.txt"), FILE_CREATE_ALWAYS), FILE_ERROR_READ_ONLY);
        // FILE_CREATE_NEW fails because the name is taken, and that is reported ahead of the
        // missing write permission.
        EXPECT_EQ(file.open(folder.narrow("locked.txt"), FILE_CREATE_NEW), FILE_ERROR_EXISTS);
        // The refused FILE_CREATE_ALWAYS must not have emptied the file.
        EXPECT_EQ(folder.read("locked.txt"), "keep");
        EXPECT_EQ(file.open(folder.narrow("locked.txt"), 0x111), FILE_OK);
    }

    TEST(FileObjectOpenTest, SharingModesBindOtherOpens)
    {
        TestFolder folder;
        folder.write("shared.txt", "data");
        String path = folder.narrow("shared.txt");
        FileObject first;
        ASSERT_EQ(first.open(path, FILE_OPEN_EXISTING), FILE_OK); // no sharing
        FileObject second;
        // FILE_NO_SHARING_RETRIES is passed for the opens that are expected to be refused; those
        // expected to succeed go without it.
        EXPECT_EQ(second.open(path, 0x111 | FILE_NO_SHARING_RETRIES), FILE_ERROR_LOCKED);
        EXPECT_EQ(last_error_get(), ERROR_SHARING_VIOLATION);
        // A create-or-truncate that is refused leaves the content alone.
        EXPECT_EQ(second.open(path, FILE_CREATE_ALWAYS | FILE_NO_SHARING_RETRIES), FILE_ERROR_LOCKED);
        EXPECT_EQ(folder.read("shared.txt"), "data");
        first.close();
        ASSERT_EQ(first.open(path, 0x111), FILE_OK); // reads, shares reading and writing
        EXPECT_EQ(second.open(path, 0x111), FILE_OK);
        FileObject writer;
        // Two readers hold the file at this point, and both share writing, so a writer that shares
        // in turn gets in.
        EXPECT_EQ(writer.open(path, FILE_OPEN_EXISTING | FILE_SHARE_READ | FILE_SHARE_WRITE), FILE_OK);
        writer.close();
        // A reader that shares nothing keeps writers out; one that shares reading lets writers in too.
        FileObject exclusive_reader;
        // Both readers have to let go first, so that the modes tested below are those of
        // exclusive_reader alone.
        first.close();
        second.close();
        ASSERT_EQ(exclusive_reader.open(path, FILE_OPEN_EXISTING | FILE_NO_WRITE | FILE_SHARE_READ), FILE_OK);
        EXPECT_EQ(writer.open(path, FILE_OPEN_EXISTING | FILE_SHARE_READ | FILE_SHARE_WRITE), FILE_OK);
        writer.close();
        // Opening again on the same object replaces its earlier sharing mode. The writer was
        // closed just before, so this open, which shares nothing, meets no other holder.
        ASSERT_EQ(exclusive_reader.open(path, FILE_OPEN_EXISTING | FILE_NO_WRITE), FILE_OK);
        EXPECT_EQ(writer.open(path,
                      FILE_OPEN_EXISTING | FILE_SHARE_READ | FILE_SHARE_WRITE | FILE_NO_SHARING_RETRIES),
            FILE_ERROR_LOCKED);
    }

    TEST(FileObjectOpenTest, RequiredFileThatFailsEndsTheProgram)
    {
        TestFolder folder;
        std::string missing = folder.at("missing.cfg");
        // The block runs in a child process, as the failed open ends the program with code 1. The
        // message is matched on the child's error output and has to hold the path and the reason.
        EXPECT_EXIT(
            {
                FileObject file;
                file.open(String(missing.c_str()), FILE_OPEN_EXISTING | FILE_REQUIRED);
            },
            ExitedWithCode(1),
            HasSubstr("Failed to open required file:\r\n" + missing + "\r\n\r\nThe file was not found."));
    }

    TEST(FileObjectReadTest, BlocksPositionsAndTheirFailures)
    {
        TestFolder folder;
        folder.write("ten.bin", "0123456789");
        FileObject file;
        char buffer[16] = {};
        // A size of 0 succeeds even though no file is open yet; the same call with 4 bytes fails.
        EXPECT_TRUE(file.read_block(buffer, 0)); // nothing asked, nothing needed
        EXPECT_FALSE(file.read_block(buffer, 4));
        ASSERT_EQ(file.open(folder.narrow("ten.bin"), 0x111), FILE_OK);
        EXPECT_FALSE(file.read_block(buffer, -3));
        EXPECT_STREQ(file.error_text_get().data(), "Illegal block size -3");
        EXPECT_FALSE(file.read_block(nullptr, 3));
        EXPECT_STREQ(file.error_text_get().data(), "read(NULL)");
        EXPECT_TRUE(file.seek(6));
        // A short read fails but still delivers what was there: from position 6 the four bytes
        // "6789" land in the buffer and the position moves to the end, 10. A caller that wants to
        // try again has to seek back.
        EXPECT_FALSE(file.read_block(buffer, 10));
        EXPECT_STREQ(file.error_text_get().data(), "Read past end of file");
        EXPECT_EQ(file.tell(), 10);
        EXPECT_EQ(std::string(buffer, 4), "6789");
        EXPECT_FALSE(file.write_block("x", 1));
        EXPECT_STREQ(file.error_text_get().data(), "Write access denied");
        // The size is checked before the access rights, so -1 is reported as an illegal size
        // although this file cannot be written at all.
        EXPECT_FALSE(file.write_block("x", -1));
        EXPECT_STREQ(file.error_text_get().data(), "Illegal write size");
        // With nothing pushed, position_pop returns INT_MIN and leaves the position alone.
        EXPECT_EQ(file.position_pop(), INT_MIN);
        EXPECT_EQ(file.tell(), 10);
        // The return value is the position before the jump, 10. Reading one byte moves from 2 to
        // 3, and the pop then goes back to 10, the end, where read_byte gives -1.
        EXPECT_EQ(file.position_push_seek(2), 10);
        EXPECT_EQ(file.read_byte(), '2');
        EXPECT_EQ(file.position_pop(), 10);
        EXPECT_EQ(file.read_byte(), -1);
        file.seek(0);
        // The first two bytes, '0' and '1', are 0x30 and 0x31 and read as a little-endian value
        // give 0x3130. A mismatch leaves the position at 0, while a match moves it past the two
        // bytes, which is why read_some then finds 8.
        EXPECT_FALSE(file.match_u16(0x3030));
        EXPECT_EQ(file.tell(), 0);
        EXPECT_TRUE(file.match_u16(0x3130));
        EXPECT_EQ(file.read_some(buffer, 100), 8);
        EXPECT_EQ(file.read_some(buffer, 100), 0);
        EXPECT_EQ(file.size_get(), 10);
        EXPECT_FALSE(file.has_more());
        file.close();
        // On a closed file tell and size_get return -1, so that 0 keeps its meaning as a real
        // position or size.
        EXPECT_EQ(file.tell(), -1);
        EXPECT_EQ(file.size_get(), -1);
        EXPECT_FALSE(file.seek(0));
    }

    TEST(FileObjectReadTest, LinesKeepTheirBreaks)
    {
        TestFolder folder;
        folder.write("lines.txt", "ab\r\ncd");
        // After 255 characters the '\r' is the 256th and the '\n' the 257th, so a reader that
        // fetches 256 at a time sees them in different pieces and must still return them as one
        // break.
        std::string long_line = std::string(255, 'x') + "\r\n" + "tail";
        folder.write("long.txt", long_line);
        FileObject file;
        ASSERT_EQ(file.open(folder.narrow("lines.txt"), 0x111), FILE_OK);
        String line;
        EXPECT_TRUE(file.read_line(line, 1000));
        EXPECT_EQ(std_of(line), "ab\r\n");
        // The string is emptied before each further read, so a comparison sees the text of that
        // read alone.
        line.clear();
        EXPECT_TRUE(file.read_line(line, 1000));
        EXPECT_EQ(std_of(line), "cd");
        line.clear();
        // At the end of the file there is no line left, which is reported as false and not as an
        // empty line.
        EXPECT_FALSE(file.read_line(line, 1000));
        ASSERT_EQ(file.open(folder.narrow("long.txt"), 0x111), FILE_OK);
        line.clear();
        EXPECT_TRUE(file.read_line(line, 1000));
        EXPECT_EQ(std_of(line), std::string(255, 'x') + "\r\n"); // the pair split by the piece boundary
        line.clear();
        EXPECT_TRUE(file.read_line(line, 1000));
        EXPECT_EQ(std_of(line), "tail");
    }

    TEST(FileObjectReadTest, LineCountsInBothWidths)
    {
        TestFolder folder;
        struct Row {
            std::string content;
            int32_t lines;
        };
        // Text after the last break counts as a line, so "a\r\nb" gives 2, but a break at the very
        // end opens no new one, so "a\nb\n" also gives 2. "\n\r" is one break, like "\r\n". The
        // last two rows are UTF-16 in both byte orders, told apart by their leading mark. They
        // contain zero bytes, so their lengths, 10 and 8, are passed explicitly and must follow
        // any change to the text.
        const Row rows[] = {
            { "", 0 },
            { "a\r\nb", 2 },
            { "a\nb\n", 2 },
            { "\r\n\r\n", 2 },
            { "a\n\rb", 2 },
            { "one", 1 },
            { std::string("\xFF\xFE"
                          "a\0\r\0\n\0b\0",
                  10),
                2 },
            { std::string("\xFE\xFF\0a\0\n\0b", 8), 2 },
        };
        for (const Row& row : rows) {
            SCOPED_TRACE(row.content);
            folder.write("count.txt", row.content);
            FileObject file;
            ASSERT_EQ(file.open(folder.narrow("count.txt"), 0x111), FILE_OK);
            EXPECT_EQ(file.line_count(), row.lines);
            // Counting reads through the file but has to leave the position where it was.
            EXPECT_EQ(file.tell(), 0);
            // The same count is expected again once the content is in memory.
            file.memory_load();
            EXPECT_EQ(file.line_count(), row.lines);
        }
    }

    TEST(FileObjectMemoryTest, WritesReachTheDiskAtClose)
    {
        TestFolder folder;
        folder.write("image.txt", "head");
        FileObject file;
        ASSERT_EQ(file.open(folder.narrow("image.txt"), FILE_OPEN_EXISTING | FILE_IN_MEMORY | FILE_APPEND),
            FILE_OK);
        EXPECT_TRUE(file.is_in_memory());
        // FILE_APPEND starts the writing at the end of the image, so 4 + 5 = 9 bytes are held. The
        // disk keeps "head" until close() writes the image back.
        EXPECT_TRUE(file.write_block("+tail", 5));
        EXPECT_EQ(file.size_get(), 9);
        EXPECT_EQ(folder.read("image.txt"), "head");
        EXPECT_TRUE(file.close());
        EXPECT_EQ(folder.read("image.txt"), "head+tail");
    }

    // A named pipe or a device node cannot be read as a file: opening one never waits for a peer and is
    // refused as a folder is, and so is a whole-file read of it.
    TEST(FileObjectOpenTest, PipesAndDevicesAreRefusedWithoutWaiting)
    {
        TestFolder folder;
        ASSERT_EQ(mkfifo(folder.at("pipe").c_str(), 0644), 0);
        PipeValve valve(folder.at("pipe"));
        struct Case {
            const char* what;
            String path;
            uint32_t flags;
        };
        // The flags cover reading, writing and both ways of creating, because each of them could
        // wait on a pipe or touch a device if it reached an ordinary open.
        const Case cases[] = {
            { "pipe, reading", folder.narrow("pipe"), 0x111 },
            { "pipe, writing", folder.narrow("pipe"), FILE_OPEN_EXISTING | FILE_NO_READ },
            { "pipe, create or truncate", folder.narrow("pipe"), FILE_CREATE_ALWAYS },
            { "pipe, open or create", folder.narrow("pipe"), 0 },
            { "device, reading", String("/dev/zero"), 0x111 },
            { "device, writing", String("/dev/null"), FILE_OPEN_EXISTING | FILE_NO_READ },
        };
        for (const Case& c : cases) {
            SCOPED_TRACE(c.what);
            FileObject file;
            EXPECT_EQ(file.open(c.path, c.flags), FILE_ERROR_ACCESS_DENIED);
            EXPECT_FALSE(file.is_open());
            EXPECT_EQ(std_of(file.error_text_get()), "Access denied.");
        }
        String text;
        EXPECT_EQ(file_read_all(folder.narrow("pipe"), text), FILE_ERROR_ACCESS_DENIED);
        // /dev/zero never comes to an end, so a whole-file read that was not refused would not
        // finish.
        EXPECT_EQ(file_read_all(String("/dev/zero"), text), FILE_ERROR_ACCESS_DENIED);
        EXPECT_TRUE(text.is_empty());
    }

    TEST(FileObjectMemoryTest, FailedWriteBackIsReported)
    {
        TestFolder folder;
        folder.write("full.txt", "");
        FileObject file;
        ASSERT_EQ(file.open(folder.narrow("full.txt"),
                      FILE_OPEN_EXISTING | FILE_IN_MEMORY | FILE_SHARE_READ | FILE_SHARE_WRITE),
            FILE_OK);
        EXPECT_TRUE(file.write_block("lost?", 5));
        // The limit starts only after write_block, which changes just the image in memory and
        // succeeds. The write back inside close() is the first to meet it.
        FileSizeLimit full_disk(0);
        EXPECT_FALSE(file.close());
        EXPECT_THAT(std_of(file.error_text_get()), HasSubstr("Failed to write the file back from memory: "));
        // The object is closed even though the write back failed, so calling close() again is no
        // way to save the data; its return value has to be checked.
        EXPECT_FALSE(file.is_open());
    }

    TEST(FileObjectWriteTest, WritesTruncationAndRangeCopies)
    {
        TestFolder folder;
        FileObject file;
        ASSERT_EQ(file.open(folder.narrow("out.bin"), FILE_CREATE_ALWAYS), FILE_OK);
        EXPECT_TRUE(file.write_block("abcdefgh", 8));
        EXPECT_TRUE(file.seek(3));
        // The file is cut at the current position, so after seek(3) only "abc" remains.
        // replace_all then exchanges these three bytes for ten.
        EXPECT_TRUE(file.truncate());
        EXPECT_EQ(file.size_get(), 3);
        EXPECT_TRUE(file.replace_all(String("0123456789")));
        FileObject target;
        ASSERT_EQ(target.open(folder.narrow("range.bin"), FILE_CREATE_ALWAYS), FILE_OK);
        // The count is limited to what the file holds: from offset 4 there are 6 bytes, not 100.
        // The negative offset below is refused and adds nothing to the target, as the final
        // content shows.
        EXPECT_TRUE(file.copy_range_to(target, 4, 100));
        EXPECT_FALSE(file.copy_range_to(target, -1, 1));
        // Both files are closed before the content is read back from disk.
        file.close();
        target.close();
        EXPECT_EQ(folder.read("out.bin"), "0123456789");
        EXPECT_EQ(folder.read("range.bin"), "456789");
        ASSERT_EQ(file.open(folder.narrow("out.bin"), FILE_OPEN_EXISTING), FILE_OK);
        const char* view = static_cast<const char*>(file.map());
        ASSERT_NE(view, nullptr);
        // The length is given because a mapped view has no terminating zero of its own.
        EXPECT_EQ(std::string(view, 10), "0123456789");
        EXPECT_TRUE(file.unmap());
    }

    // Ends the process (a death test's child) after every fsync has been made to fail: bit 0 of the exit
    // code when flushing a file opened only for reading failed, bit 1 when flushing a file written to did
    // not; 3 and 4 when the set-up failed.
    [[noreturn]] void flushes_with_failing_sync(const TestFolder& folder)
    {
        // Loads the number of the system call and compares it with fsync. On a match the next
        // statement makes the call fail with EIO; otherwise one statement is skipped and the call
        // is allowed. Only fsync is affected, so if flush() moved to another sync call, that call
        // would pass and the test would need its number here.
        struct sock_filter filter[] = {
            BPF_STMT(BPF_LD | BPF_W | BPF_ABS, offsetof(struct seccomp_data, nr)),
            BPF_JUMP(BPF_JMP | BPF_JEQ | BPF_K, __NR_fsync, 0, 1),
            BPF_STMT(BPF_RET | BPF_K, SECCOMP_RET_ERRNO | EIO),
            BPF_STMT(BPF_RET | BPF_K, SECCOMP_RET_ALLOW),
        };
        struct sock_fprog program = { sizeof filter / sizeof filter[0], filter };
        // The kernel lets an unprivileged process install a filter only after no-new-privileges is
        // set, so the order of the two calls matters. The filter cannot be removed again.
        if (prctl(PR_SET_NO_NEW_PRIVS, 1, 0, 0, 0) != 0
            || prctl(PR_SET_SECCOMP, SECCOMP_MODE_FILTER, &program) != 0)
            _exit(3);
        FileObject reading;
        FileObject writing;
        if (reading.open(folder.narrow("read.bin"), FILE_OPEN_EXISTING | FILE_NO_WRITE) != FILE_OK
            || writing.open(folder.narrow("written.bin"), FILE_CREATE_ALWAYS) != FILE_OK
            || !writing.write_block("new", 3))
            _exit(4);
        // Code 0 needs both outcomes: flushing the file opened for reading succeeds because no
        // sync is made, and flushing the written one fails because its sync does.
        _exit((reading.flush() ? 0 : 1) | (writing.flush() ? 2 : 0));
    }

    // A flush that syncs reports a failed sync; a file opened only for reading is not synced (that would
    // only wait for what other processes wrote to it, a large project's worth after a copy), a file
    // written to still is.
    TEST(FileObjectWriteTest, FlushSyncsOnlyAFileOpenedForWriting)
    {
        TestFolder folder;
        folder.write("read.bin", "kept");
        // The child takes the filter with it when it ends, so the tests that run later in this
        // process can still sync.
        EXPECT_EXIT(flushes_with_failing_sync(folder), ExitedWithCode(0), "");
    }

    TEST(FileObjectTimeTest, StampsRoundTripAndCreationTimesAreUnavailable)
    {
        TestFolder folder;
        folder.write("t.txt", "x");
        FileObject file;
        ASSERT_EQ(file.open(folder.narrow("t.txt"), 0x301), FILE_OK);
        FileStamp stamp;
        // At two seconds before midnight a shift by a time zone would show in the text read back,
        // as a changed hour and often a changed day.
        stamp.year = 2021;
        stamp.month = 6;
        stamp.day = 30;
        stamp.hour = 23;
        stamp.minute = 59;
        stamp.second = 58;
        EXPECT_TRUE(file.modified_time_set_stamp_utc(stamp));
        FileTime time;
        ASSERT_TRUE(file.modified_time_get(time));
        EXPECT_EQ(std_of(file_stamp_text(file_stamp_from_filetime(time))), "2021/06/30 23:59:58");
        // The creation time cannot be set here. The call returns false and gives its reason in the
        // last error.
        EXPECT_FALSE(file.creation_time_set_stamp(stamp));
        EXPECT_EQ(last_error_get(), ERROR_CALL_NOT_IMPLEMENTED);
        FileInformation info;
        ASSERT_TRUE(file.info_get(info));
        EXPECT_EQ(info.size, 1);
    }

    TEST(FileStampTest, ComparisonRules)
    {
        FileStamp a;
        a.year = 2020;
        a.month = 1;
        a.day = 1;
        a.hour = 10;
        FileStamp b = a;
        b.second = 1;
        EXPECT_EQ(file_stamp_compare(a, b), 0); // less than 2 seconds apart
        b.second = 5;
        // The result is the difference in seconds, first minus second: 0 - 5 = -5. A gap of 1
        // second above counts as equal.
        EXPECT_EQ(file_stamp_compare(a, b), -5);
        FileStamp no_date;
        // A stamp without a date sorts after one that has a date. An hour of -1 marks a missing
        // time, and such a stamp likewise sorts after the same day with a time.
        EXPECT_GT(file_stamp_compare(no_date, a), 0);
        FileStamp no_time = a;
        no_time.hour = -1;
        EXPECT_GT(file_stamp_compare(no_time, a), 0);
        // A stamp that lacks its time cannot be converted, and the result is marked by an invalid
        // date.
        EXPECT_TRUE(file_stamp_to_datetime(no_time).date.is_invalid());
    }

} // namespace

} // namespace file_object_test
