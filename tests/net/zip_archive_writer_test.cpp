/*
 * Writes archives with ZipArchiveWriter and has independent programs, Python's zipfile and the
 * unzip command, read them back. Each test gets its own folder with a known file in it, opens an
 * archive there, adds files or data, and closes it before a reader looks at it. The expected
 * listings pin down entry names, sizes, encryption, the UTF-8 name flag and the compression method
 * together.
 */
#include "framework/net/zip_archive_writer.h"
#include "tests/net/mail_test_support.h"

#include <cstdlib>
#include <fstream>
#include <gtest/gtest.h>
#include <string>
#include <sys/stat.h>
#include <unistd.h>

namespace zip_archive_writer_test {

namespace {

    // A fresh folder under the test's temporary folder, removed at the end.
    class ZipFolder : public ::testing::Test {
    protected:
        void SetUp() override
        {
            // mkdtemp replaces the X characters in place, so the pattern has to be a writable
            // array and the folder's name is read from it afterwards.
            char pattern[] = "/tmp/tembrola_zip_XXXXXX";
            ASSERT_NE(mkdtemp(pattern), nullptr);
            m_folder = pattern;
            mkdir((m_folder + "/sub").c_str(), 0700);
            // The file holds 20000 + 3 = 20003 bytes, the size the listings expect. The temporary
            // stream closes it at the end of the statement, so its content is complete before a
            // test reads it.
            std::ofstream(m_folder + "/sub/notes.txt") << std::string(20000, 'n') << "end";
        }
        void TearDown() override { (void)!system(("rm -rf " + m_folder).c_str()); }

        std::string path(const std::string& name) const { return m_folder + "/" + name; }
        // The leading '|' marks the bytes that follow as UTF-8; the test with non-ASCII names
        // shows the difference it makes.
        static String narrow_path(const std::string& native) { return String(("|" + native).c_str()); }

        std::string m_folder;
    };

    // Python lists every entry as "name crc flag-bits" after reading it (with the password when given); a
    // CRC mismatch or a wrong password makes it fail.
    std::string zip_listing(const std::string& archive, const char* password)
    {
        // The password goes in through standard input; an empty one becomes None. In the output,
        // 2048 is the flag 0x800 for UTF-8 names and 8 is the deflate method.
        return python_run("import zipfile, zlib\n"
                          "password = sys.stdin.read().encode()\n"
                          "with zipfile.ZipFile(sys.argv[1] if len(sys.argv) > 1 else '"
                + archive
                + "') as z:\n"
                  "    for info in z.infolist():\n"
                  "        data = z.read(info, pwd=password or None)\n"
                  "        assert zlib.crc32(data) == info.CRC\n"
                  "        enc = 'enc' if info.flag_bits & 1 else 'plain'\n"
                  "        sys.stdout.write('%s %d %s %s %d\\n' % (info.filename, len(data), enc, "
                  "info.flag_bits & 0x800, info.compress_type))\n",
            password ? password : "");
    }

} // namespace

TEST_F(ZipFolder, EntriesReadBackWithPython)
{
    ZipArchiveWriter zip;
    // Nothing can be added before an archive is open.
    EXPECT_FALSE(zip.data_add(String("x"), "x.txt"));
    ASSERT_TRUE(zip.open(narrow_path(path("out.zip")), nullptr, 0));
    ASSERT_TRUE(zip.file_add(narrow_path(path("sub/notes.txt")), ZIP_ADD_BARE_NAME, String()));
    // Without ZIP_ADD_BARE_NAME the entry keeps its folder, sub/notes.txt, but not the absolute
    // path in front of it.
    ASSERT_TRUE(zip.file_add(narrow_path(path("sub/notes.txt")), 0, String()));
    String name;
    const std::u16string wide_name = u"Gr\u00fc\u00dfe.txt";
    name.assign_wide(wide_name.data(), int32_t(wide_name.size()));
    ASSERT_TRUE(zip.data_add_wide("hello", 5, name));
    EXPECT_FALSE(zip.file_add(narrow_path(path("missing.txt")), 0, String()));
    // The missing file was refused without leaving an entry, and the archive can still be closed
    // properly.
    EXPECT_EQ(zip.entry_count(), 3);
    ASSERT_TRUE(zip.close());
    EXPECT_EQ(zip_listing(path("out.zip"), nullptr),
        "notes.txt 20003 plain 2048 8\nsub/notes.txt 20003 plain 2048 8\nGr\xc3\xbc\xc3\x9f"
        "e.txt 5 plain 2048 8\n");
}

TEST_F(ZipFolder, UnzipExtractsNonAsciiNamesAsWritten)
{
    // Debian's unzip honours the UTF-8 flag only in an archive made by Unix; made by MS-DOS, it reads the
    // names in the DOS code page and garbles them.
    ZipArchiveWriter zip;
    ASSERT_TRUE(zip.open(narrow_path(path("names.zip")), nullptr, 0));
    String wide;
    const std::u16string wide_name = u"Gr\u00fc\u00dfe.txt";
    wide.assign_wide(wide_name.data(), int32_t(wide_name.size()));
    ASSERT_TRUE(zip.data_add_wide("hello", 5, wide));
    ASSERT_TRUE(zip.data_add(String("bar"), "|caf\xc3\xa9.txt"));
    // Without the '|' the byte 0xEF is read as a single-byte character, so the entry's name must
    // come out as the UTF-8 pair C3 AF.
    ASSERT_TRUE(zip.data_add(String("ansi"), "na\xefve.txt"));
    ASSERT_TRUE(zip.close());
    mkdir(path("out").c_str(), 0700);
    ASSERT_EQ(system(("unzip -q -o '" + path("names.zip") + "' -d '" + path("out") + "'").c_str()), 0);
    struct stat info { };
    for (const char* name : { "Gr\xc3\xbc\xc3\x9f"
                              "e.txt",
             "caf\xc3\xa9.txt", "na\xc3\xafve.txt" }) {
        ASSERT_EQ(stat(path(std::string("out/") + name).c_str(), &info), 0) << name;
        // The mask leaves the permission bits alone, without the file type.
        EXPECT_EQ(info.st_mode & 0777, 0644u) << name;
    }
}

TEST_F(ZipFolder, EntryNamesNeverLeaveTheExtractorsFolder)
{
    ZipArchiveWriter zip;
    ASSERT_TRUE(zip.open(narrow_path(path("names.zip")), nullptr, 0));
    // Leading parent steps, a root slash and a drive letter are dropped, and backslashes count as
    // separators, so each entry keeps just its plain name.
    ASSERT_TRUE(zip.data_add(String("1"), "../../evil.txt"));
    ASSERT_TRUE(zip.data_add(String("2"), "/etc/abs.txt"));
    ASSERT_TRUE(zip.data_add(String("3"), "C:\\x.txt"));
    ASSERT_TRUE(zip.data_add(String("4"), "..\\..\\back.txt"));
    // Nothing is left of this name once the parent step is dropped, so it is refused.
    EXPECT_FALSE(zip.data_add(String("5"), ".."));
    // The folder given for the entry is cleaned in the same way: "../../up" becomes "up", with the
    // bare file name below it.
    ASSERT_TRUE(zip.file_add(narrow_path(path("sub/notes.txt")), 0, String("../../up")));
    ASSERT_TRUE(zip.close());
    EXPECT_EQ(zip_listing(path("names.zip"), nullptr),
        "evil.txt 1 plain 2048 8\nabs.txt 1 plain 2048 8\nx.txt 1 plain 2048 8\nback.txt 1 plain 2048 8\n"
        "up/notes.txt 20003 plain 2048 8\n");
}

TEST_F(ZipFolder, PasswordEncryptsEveryEntry)
{
    ZipArchiveWriter zip;
    zip.password = "s3cret";
    ASSERT_TRUE(zip.open(narrow_path(path("locked.zip")), nullptr, 0));
    ASSERT_TRUE(zip.file_add(narrow_path(path("sub/notes.txt")), ZIP_ADD_BARE_NAME, String()));
    ASSERT_TRUE(zip.data_add(String("data"), "plain.txt"));
    ASSERT_TRUE(zip.close());
    EXPECT_EQ(
        zip_listing(path("locked.zip"), "s3cret"), "notes.txt 20003 enc 2048 8\nplain.txt 4 enc 2048 8\n");
    // python_run puts "EXIT" in its result when the script fails, as it does here on reading with
    // the wrong password.
    EXPECT_NE(zip_listing(path("locked.zip"), "wrong").find("EXIT"), std::string::npos);
}

TEST_F(ZipFolder, EmptyArchiveAndTemporaryReplacement)
{
    ZipArchiveWriter zip;
    // An archive without entries must still be a valid one that Python can open.
    ASSERT_TRUE(zip.open(narrow_path(path("empty.zip")), nullptr, 0));
    ASSERT_TRUE(zip.close());
    EXPECT_EQ(zip_listing(path("empty.zip"), nullptr), "");

    std::ofstream(path("target.zip")) << "old content";
    String target;
    const std::string native = path("target.zip");
    target.assign_widened(native.data(), int32_t(native.size()));
    // The same writer is used again after close, this time over an existing file whose old content
    // must be gone.
    ASSERT_TRUE(zip.open_wide(target, String(), 0));
    ASSERT_TRUE(zip.data_add(String("abc"), "a.txt"));
    ASSERT_TRUE(zip.close());
    EXPECT_EQ(zip_listing(path("target.zip"), nullptr), "a.txt 3 plain 2048 8\n");
    // The three names are empty.zip, target.zip and the folder sub.
    EXPECT_EQ(system(("test $(ls " + m_folder + " | wc -l) -eq 3").c_str()), 0); // no temporary file left

    uint32_t crc = 0;
    ASSERT_TRUE(zip_file_crc32(narrow_path(path("sub/notes.txt")), crc));
    // This is the standard CRC-32 of the five bytes of "hello".
    EXPECT_EQ(zip_data_crc32("hello", 5), 0x3610A686u);
}

} // namespace zip_archive_writer_test
