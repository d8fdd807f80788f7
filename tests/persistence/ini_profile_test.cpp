/*
 * Checks the functions that read and write single INI values directly in a file, given section,
 * key and path on each call. A typical test puts known bytes into tool.ini, makes a call and
 * compares the result or the whole file byte for byte. Reads are lenient about case, blanks and
 * quotes, while writes must leave foreign lines alone and refuse names that would change the
 * file's structure. The later tests cover replacement through a temporary file: its cleanup, a
 * forced failure and two processes writing at once.
 */
#include "framework/persistence/ini_profile.h"
#include "framework/platform/file_operations.h"
#include "tests/platform/platform_test_folder.h"

#include <filesystem>
#include <gtest/gtest.h>
#include <string>
#include <sys/stat.h>
#include <sys/wait.h>
#include <unistd.h>
#include <vector>

namespace ini_profile_test {

namespace {

    // The test framework builds a new fixture for each test, so no test sees another's file. The
    // folder must be declared before path, because members are initialized in order of declaration
    // and path is derived from it.
    class IniProfileTest : public ::testing::Test {
    protected:
        TestFolder folder;
        String path = folder.narrow("tool.ini");
    };

    TEST_F(IniProfileTest, ReadsFindTheirKeyByTheRulesOfTheFormat)
    {
        struct Row {
            const char* what;
            std::string file;
            const char* section;
            const char* key;
            bool present;
            std::string value;
        };
        // Lookup stops at the first match, for sections as well as keys: in the "repeated section"
        // row b stands under a second [s] and is not found. One matching pair of quotes is
        // removed, so ""a"" gives "a" with its inner quotes, while a lone or unmatched quote is
        // part of the value.
        const std::vector<Row> rows = {
            { "plain", "[Window]\r\nLeft=10\r\n", "Window", "Left", true, "10" },
            { "case of section and key", "[Window]\r\nLeft=10\r\n", "wINDOW", "LEFT", true, "10" },
            { "blanks around everything", "  [ Window ]  \n  Left  =  a b  \n", "Window", "Left", true,
                "a b" },
            { "double quotes stripped once", "[S]\r\nk=\"\"a\"\"\r\n", "S", "k", true, "\"a\"" },
            { "single quotes stripped", "[S]\r\nk=' a '\r\n", "S", "k", true, " a " },
            { "unmatched quotes stay", "[S]\r\nk=\"a'\r\n", "S", "k", true, "\"a'" },
            { "one quote stays", "[S]\r\nk=\"\r\n", "S", "k", true, "\"" },
            { "empty value is present", "[S]\r\nk=\r\n", "S", "k", true, "" },
            { "first of two wins", "[S]\r\nk=1\r\nk=2\r\n", "S", "k", true, "1" },
            { "second '=' is value", "[S]\r\nk=a=b\r\n", "S", "k", true, "a=b" },
            { "key of another section", "[S]\r\nk=1\r\n[T]\r\nj=2\r\n", "T", "k", false, "" },
            { "repeated section", "[S]\r\na=1\r\n[T]\r\n[s]\r\nb=2\r\n", "S", "b", false, "" },
            { "comment line", "[S]\r\n;k=1\r\n", "S", ";k", false, "" },
            { "before any section", "k=1\r\n[S]\r\n", "S", "k", false, "" },
            { "line breaks LF CR", "[S]\n\rk=1\n\r", "S", "k", true, "1" },
            { "Windows-1252 byte", "[S]\r\nk=caf\xE9\r\n", "S", "k", true, "caf\xE9" },
            { "a long value is read whole", "[S]\r\nk=" + std::string(5000, 'x') + "\r\n", "S", "k", true,
                std::string(5000, 'x') },
        };
        for (const Row& row : rows) {
            SCOPED_TRACE(row.what);
            folder.write("tool.ini", row.file);
            String value;
            EXPECT_EQ(ini_read_string_if_present(&value, row.section, row.key, path), row.present);
            if (row.present) {
                EXPECT_EQ(std_of(value), row.value);
            }
            // The default stands in only for an absent key. The row with an empty value must
            // therefore give an empty text here and not "dflt".
            EXPECT_EQ(std_of(ini_read_string(row.section, row.key, "dflt", path)),
                row.present ? row.value : "dflt");
        }
    }

    TEST_F(IniProfileTest, EmptyNamesAndMissingFilesGiveDefaults)
    {
        folder.write("tool.ini", "[S]\r\nk=1\r\n");
        // An empty section name gives an empty text even though a default is passed, whereas an
        // empty key gives the default.
        EXPECT_EQ(std_of(ini_read_string("", "k", "d", path)), "");
        EXPECT_EQ(std_of(ini_read_string("S", "", "d", path)), "d");
        EXPECT_FALSE(ini_read_string_if_present(nullptr, "S", "", path));
        // The output pointer may be null when only the presence of the key is asked for.
        EXPECT_TRUE(ini_read_string_if_present(nullptr, "S", "k", path));
        EXPECT_EQ(std_of(ini_read_string("S", "k", "d", folder.narrow("missing.ini"))), "d");
        EXPECT_EQ(std_of(ini_read_string("S", "k", "d", String())), "d");
        EXPECT_FALSE(ini_write_string("S", "k", "v", String()));
        // A write creates a missing file but not a missing folder, so it fails and leaves nothing
        // behind.
        EXPECT_FALSE(ini_write_string("S", "k", "v", folder.narrow("no-folder/tool.ini")));
        EXPECT_FALSE(folder.exists("no-folder"));
    }

    TEST_F(IniProfileTest, NumbersAndFlags)
    {
        folder.write("tool.ini", "[S]\r\na=42\r\nb=-7px\r\nc=x\r\nt=1\r\nf=yes\r\n");
        EXPECT_EQ(ini_read_int("S", "a", 5, path), 42);
        // Reading takes the leading number and ignores the rest, so "-7px" gives -7. A present
        // text without a number gives 0; the default 5 is used only when the key is missing or its
        // name is empty.
        EXPECT_EQ(ini_read_int("S", "b", 5, path), -7);
        EXPECT_EQ(ini_read_int("S", "c", 5, path), 0);
        EXPECT_EQ(ini_read_int("S", "missing", 5, path), 5);
        EXPECT_EQ(ini_read_int("S", "", 5, path), 5);
        EXPECT_TRUE(ini_read_bool("S", "t", false, path));
        // "yes" is present but is not read as true, and the default of true does not come into
        // play.
        EXPECT_FALSE(ini_read_bool("S", "f", true, path));
        EXPECT_TRUE(ini_read_bool("S", "missing", true, path));
        ASSERT_TRUE(ini_write_int("S", "a", -123, path));
        ASSERT_TRUE(ini_write_bool("S", "t", false, path));
        // The defaults passed here, 0 and true, differ from the values written, so they cannot
        // hide a write that was lost.
        EXPECT_EQ(ini_read_int("S", "a", 0, path), -123);
        EXPECT_FALSE(ini_read_bool("S", "t", true, path));
    }

    TEST_F(IniProfileTest, WritesChangeOnlyTheirOwnLine)
    {
        struct Row {
            const char* what;
            std::string before; // "-" when the file is missing
            const char* section;
            const char* key;
            const char* value; // null deletes
            std::string after;
        };
        // An updated line takes the caller's spelling of the key, so Key=1 becomes KEY=2, while
        // the header keeps its own. A new key goes after the last line of its section that is not
        // blank, which keeps the empty line before [T] in place. Each CR or LF in a value becomes
        // one blank: "a\r\nb=c" is stored as "a  b=c" and cannot start a second line.
        const std::vector<Row> rows = {
            { "update in place", "[S]\r\na=1\r\nb=2\r\nc=3\r\n", "S", "b", "9",
                "[S]\r\na=1\r\nb=9\r\nc=3\r\n" },
            { "update ignores case", "[Sec]\r\nKey=1\r\n", "sEC", "KEY", "2", "[Sec]\r\nKEY=2\r\n" },
            { "new key after the section's last line", "[S]\r\na=1\r\n\r\n[T]\r\nx=1\r\n", "S", "z", "5",
                "[S]\r\na=1\r\nz=5\r\n\r\n[T]\r\nx=1\r\n" },
            { "new key in an empty section", "[S]\r\n[T]\r\n", "S", "k", "v", "[S]\r\nk=v\r\n[T]\r\n" },
            { "new key after a last line without break", "[S]\r\na=1", "S", "k", "v",
                "[S]\r\na=1\r\nk=v\r\n" },
            { "missing section at the end", "[S]\r\na=1", "T", "k", "v", "[S]\r\na=1\r\n[T]\r\nk=v\r\n" },
            { "missing file", "-", "S", "k", "v", "[S]\r\nk=v\r\n" },
            { "delete", "[S]\r\na=1\r\nb=2\r\n", "S", "a", nullptr, "[S]\r\nb=2\r\n" },
            { "delete the last line", "[S]\r\na=1\r\nb=2", "S", "b", nullptr, "[S]\r\na=1\r\n" },
            { "delete a missing key", "[S]\r\na=1\n", "S", "x", nullptr, "[S]\r\na=1\n" },
            { "comments and foreign lines stay", "; note\r\n[S]\r\n;c\r\njunk\r\na=1\r\n", "S", "a", "2",
                "; note\r\n[S]\r\n;c\r\njunk\r\na=2\r\n" },
            { "line break in a value", "[S]\r\n", "S", "k", "a\r\nb=c", "[S]\r\nk=a  b=c\r\n" },
            { "Windows-1252 value", "[S]\r\n", "S", "k", "caf\xE9", "[S]\r\nk=caf\xE9\r\n" },
        };
        for (const Row& row : rows) {
            SCOPED_TRACE(row.what);
            // Removes the result of the previous row, which would otherwise be found by the row
            // that needs a missing file.
            std::remove(folder.at("tool.ini").c_str());
            if (row.before != "-")
                folder.write("tool.ini", row.before);
            // Deleting a key that is not there also counts as success and leaves the bytes
            // unchanged, down to a bare LF at the end.
            EXPECT_TRUE(ini_write_string(row.section, row.key, row.value, path));
            EXPECT_EQ(folder.read("tool.ini"), row.after);
        }
    }

    TEST_F(IniProfileTest, NamesThatWouldInjectLinesAreRefused)
    {
        const std::string before = "[S]\r\na=1\r\n";
        // Each of these names would be read back as something else. Key "k=v" with value "v" would
        // give the line "k=v=v", which reads as key k with value "v=v"; a bracket or line break
        // could end the header or begin a new one. In " ;comment" the leading blank does not hide
        // the semicolon that makes the line a comment.
        const struct {
            const char* section;
            const char* key;
        } rows[] = {
            { "S]\r\n[Evil", "k" },
            { "S\nx=1", "k" },
            { "S]", "k" },
            { "S", "k\r\n[Evil]\r\nx" },
            { "S", "k\ny" },
            { "S", "k]" },
            { "S", "k=v" },
            { "S", "[Evil]" },
            { "S", " ;comment" },
        };
        for (const auto& row : rows) {
            SCOPED_TRACE(std::string(row.section) + "|" + row.key);
            folder.write("tool.ini", before);
            EXPECT_FALSE(ini_write_string(row.section, row.key, "v", path));
            // The writer of several keys and the delete must refuse the same names, and the
            // comparison below shows that none of the calls altered the file.
            const char* keys[] = { row.key };
            const char* values[] = { "v" };
            EXPECT_FALSE(ini_write_strings(row.section, keys, values, 1, path));
            EXPECT_FALSE(ini_key_delete(row.section, row.key, path));
            EXPECT_EQ(folder.read("tool.ini"), before);
            EXPECT_FALSE(ini_read_string_if_present(nullptr, row.section, row.key, path));
        }
        // The section name is checked even when key and value are both null, here through the
        // function that takes wide text.
        const String section(u"Evil]\r\n[S");
        EXPECT_FALSE(ini_profile_string_set(section, nullptr, nullptr, folder.wide("tool.ini")));
        EXPECT_EQ(folder.read("tool.ini"), before);
    }

    TEST_F(IniProfileTest, ALongValueComesBackWhole)
    {
        // Far longer than the 5000 characters of the read table, so a fixed limit below 20000 on
        // either side would show as a shortened text.
        const std::string value(20000, 'v');
        ASSERT_TRUE(ini_write_string("S", "k", value.c_str(), path));
        EXPECT_EQ(std::string(ini_read_string("S", "k", "", path).data()), value);
    }

    TEST_F(IniProfileTest, ANewFileIsPrivateToItsOwner)
    {
        // With a mask of 0 the permission bits come from the writer alone; a strict mask in the
        // environment could turn a wider mode into 0600 and let the test pass by accident. The old
        // mask is restored before the first ASSERT, since that may leave the function and the mask
        // holds for the whole process.
        const mode_t old_mask = ::umask(0);
        const bool written = ini_write_string("S", "k", "v", path);
        ::umask(old_mask);
        ASSERT_TRUE(written);
        struct stat info { };
        ASSERT_EQ(::stat(folder.at("tool.ini").c_str(), &info), 0);
        EXPECT_EQ(info.st_mode & 0777, 0600u);
    }

    TEST_F(IniProfileTest, AWriteRemovesWhatAKilledWriterLeft)
    {
        // Makes a process number that belongs to no running process: the child exits at once, and
        // waitpid collects it so that it does not linger as a zombie.
        const pid_t child = fork();
        if (child == 0)
            _exit(0);
        int status = 0;
        waitpid(child, &status, 0);
        folder.write("tool.ini", "[S]\r\n");
        // A temporary file is named after its target and the process that writes it, for example
        // ".tool.ini.4321-Abc123.tmp". This text has to follow the writer's own naming, or the
        // leftover is not recognized and the test fails.
        const std::string stale = ".tool.ini." + std::to_string(child) + "-Abc123.tmp";
        folder.write(stale, "[S]\r\nhalf");
        ASSERT_TRUE(ini_write_string("S", "k", "v", path));
        EXPECT_FALSE(std::filesystem::exists(folder.at(stale)));
        EXPECT_EQ(folder.read("tool.ini"), "[S]\r\nk=v\r\n");
        size_t entries = 0;
        for (const auto& entry : std::filesystem::directory_iterator(folder.path())) {
            (void)entry;
            ++entries;
        }
        // The iterator also lists names that begin with a dot, so a count of 1 means that both the
        // stale file and the temporary file of this write are gone.
        EXPECT_EQ(entries, 1u);
    }

    TEST_F(IniProfileTest, AByteOrderMarkIsNoPartOfTheFirstSection)
    {
        folder.write("tool.ini", "\xEF\xBB\xBF[Meta]\r\nVersion=3\r\n");
        EXPECT_EQ(ini_read_int("Meta", "Version", 0, path), 3);
        EXPECT_TRUE(ini_write_int("Meta", "Version", 4, path));
        // The rewritten file begins directly with the bracket: the three bytes of the mark are
        // skipped on reading and not written again.
        EXPECT_EQ(folder.read("tool.ini"), "[Meta]\r\nVersion=4\r\n");
    }

    TEST_F(IniProfileTest, SeveralKeysInOneRewrite)
    {
        // "new" and "NEW" are the same key, so they make one line with the spelling and value of
        // the later one, NEW=2. The b in section T must stay 3.
        const char* keys[] = { "b", "new", "NEW", "line" };
        const char* values[] = { "9", "1", "2", "x\ry" };
        folder.write("tool.ini", "[S]\r\na=1\r\nb=2\r\n\r\n[T]\r\nb=3\r\n");
        EXPECT_TRUE(ini_write_strings("S", keys, values, 4, path));
        EXPECT_EQ(folder.read("tool.ini"), "[S]\r\na=1\r\nb=9\r\nNEW=2\r\nline=x y\r\n\r\n[T]\r\nb=3\r\n");

        // A missing file and section are made; an empty key refuses the whole write.
        std::remove(folder.at("tool.ini").c_str());
        // The count of 1 limits the write to the first pair, although the arrays hold four.
        EXPECT_TRUE(ini_write_strings("S", keys, values, 1, path));
        EXPECT_EQ(folder.read("tool.ini"), "[S]\r\nb=9\r\n");
        // The valid key "c" stands before the empty one, so a writer that stored pairs as it went
        // would leave c=9 in the file.
        const char* bad_keys[] = { "c", "" };
        EXPECT_FALSE(ini_write_strings("S", bad_keys, values, 2, path));
        EXPECT_EQ(folder.read("tool.ini"), "[S]\r\nb=9\r\n");
    }

    // The two writers whose values come back whole: the escaped one (read back unescaped) keeps edges,
    // quotes and control characters; the whole one (read back plainly) keeps blanks at the ends and quotes
    // around the value. A value that needs nothing is written as it is.
    TEST_F(IniProfileTest, WrittenValuesComeBackWhole)
    {
        struct Row {
            bool escaped;
            std::string value;
            std::string stored;
        };
        // The escaped form turns percent signs, quotes and control characters into codes, and adds
        // outer quotes where an edge needs protection. The whole form uses no codes: it adds an
        // outer pair if an edge is blank or the value is itself enclosed in matching quotes. Thus
        // 'a' is stored as "'a'", and the reader, which strips one pair, returns 'a'. A single
        // quote character needs no pair, because the reader leaves it alone.
        const std::vector<Row> rows = {
            { true, " 50% off", "k=\" 50%25 off\"" },
            { true, "say \"hi\"", "k=say %22hi%22" },
            { true, "it's\ttab\n", "k=\"it%27s%09tab%0A\"" },
            { true, "plain", "k=plain" },
            { false, "plain", "k=plain" },
            { false, " list.m3u ", "k=\" list.m3u \"" },
            { false, "\tx", "k=\"\tx\"" },
            { false, "\"Caf\xe9 xy.sh\"", "k=\"\"Caf\xe9 xy.sh\"\"" },
            { false, "'a'", "k=\"'a'\"" },
            { false, "say \"hi\"", "k=say \"hi\"" },
            { false, "\"", "k=\"" },
            { false, "", "k=" },
        };
        for (const Row& row : rows) {
            SCOPED_TRACE(row.value);
            ASSERT_TRUE(row.escaped ? ini_write_string_escaped("S", "k", row.value.c_str(), path)
                                    : ini_write_string_whole("S", "k", row.value.c_str(), path));
            EXPECT_EQ(folder.read("tool.ini"), "[S]\r\n" + row.stored + "\r\n");
            String back;
            ASSERT_TRUE(row.escaped ? ini_read_string_unescaped(&back, "S", "k", path)
                                    : ini_read_string_if_present(&back, "S", "k", path));
            EXPECT_EQ(std_of(back), row.value);
        }
    }

    TEST(PercentEscapeTest, DecodingTakesOnlyPercentAndTwoHexadecimalDigits)
    {
        struct Row {
            std::string text;
            std::string decoded;
        };
        // A percent sign without two hexadecimal digits after it stays, and scanning goes on with
        // the next character: in "%%41" the first sign is kept and "%41" becomes A, which gives
        // "%A". The last row decodes to a null byte, so its expected text needs an explicit length
        // of 2.
        const std::vector<Row> rows = {
            { "%41%62", "Ab" },
            { "%4a%4A", "JJ" },
            { "100%", "100%" },
            { "%4", "%4" },
            { "%zz%41", "%zzA" },
            { "%%41", "%A" },
            { "%00x", std::string("\0x", 2) },
        };
        for (const Row& row : rows) {
            SCOPED_TRACE(row.text);
            String text;
            text.assign_bytes(row.text.data(), int32_t(row.text.size()));
            percent_decode(text);
            EXPECT_EQ(std_of(text), row.decoded);
        }
        String encoded("a%b\"c'd\x01");
        percent_encode(encoded);
        EXPECT_EQ(std_of(encoded), "a%25b%22c%27d%01");
    }

    TEST_F(IniProfileTest, AFailedReplacementLeavesTheFileAsItWas)
    {
        folder.write("tool.ini", "[S]\r\na=1\r\n");
        // The hook makes only the step that moves the temporary file into place fail. It stays set
        // until it is cleared, and the check in between is an EXPECT, which does not leave the
        // function, so the hook cannot carry over into later tests.
        file_failure_hook_set([](FileStep step, const String&) { return step == FileStep::MoveCommit; });
        EXPECT_FALSE(ini_write_string("S", "a", "2", path));
        file_failure_hook_set(nullptr);
        EXPECT_EQ(folder.read("tool.ini"), "[S]\r\na=1\r\n");
        EXPECT_EQ(folder.count_entries(), 1u); // the temporary file is gone

        file_failure_hook_set([](FileStep step, const String&) { return step == FileStep::MoveCommit; });
        EXPECT_FALSE(ini_write_string("S", "a", "2", folder.narrow("new.ini")));
        file_failure_hook_set(nullptr);
        EXPECT_FALSE(folder.exists("new.ini")); // a file the failed write created is not left behind
        EXPECT_EQ(folder.count_entries(), 1u);
    }

    // Two processes write 500 keys each into one file at the same time; every key must survive.
    TEST_F(IniProfileTest, TwoProcessesWritingAtOnceLoseNoKey)
    {
        constexpr int KEYS = 500;
        // The fork comes after the fixture is set up, so both processes use the same path. Each
        // fills its own section; a writer that replaced the file from an outdated copy would drop
        // keys of the other section.
        const pid_t child = fork();
        ASSERT_GE(child, 0);
        const char* section = child == 0 ? "Child" : "Parent";
        bool all_written = true;
        for (int i = 0; i < KEYS; ++i) {
            const std::string key = "key" + std::to_string(i);
            // The write stands to the left of &&, so the remaining keys are still written after
            // one has failed.
            all_written = ini_write_int(section, key.c_str(), i, path) && all_written;
        }
        // The child must end here. If it returned, it would go on as a second test runner and
        // destroy its copy of the fixture while the parent still uses the folder. The exit code 3
        // tells the parent that a write failed.
        if (child == 0)
            _exit(all_written ? 0 : 3);
        int status = 0;
        // Waiting comes before the reads, so the file is complete when it is checked. WEXITSTATUS
        // has a meaning only after a normal exit, which is why WIFEXITED is asserted first.
        ASSERT_EQ(waitpid(child, &status, 0), child);
        ASSERT_TRUE(WIFEXITED(status));
        EXPECT_EQ(WEXITSTATUS(status), 0);
        EXPECT_TRUE(all_written);
        for (const char* name : { "Child", "Parent" }) {
            for (int i = 0; i < KEYS; ++i) {
                const std::string key = "key" + std::to_string(i);
                // The default of -1 is not among the written values 0 to 499, so a missing key
                // cannot pass for a stored one.
                ASSERT_EQ(ini_read_int(name, key.c_str(), -1, path), i) << name << " " << key;
            }
        }
        EXPECT_EQ(folder.count_entries(), 1u); // no temporary file left behind
    }

} // namespace

} // namespace ini_profile_test
