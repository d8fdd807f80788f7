/*
 * Expands textual file specifications against a small real folder tree and checks the resulting
 * names, byte total, line indices and report text, then copies files chosen the same way. Each
 * test starts from a newly written tree. The expansion tests go through one helper, which returns
 * the names as a set and leaves the other results in fixture members. Those members describe the
 * latest expansion, so they must be checked before the helper runs again.
 */
#include "framework/platform/file_spec_list.h"
#include "tests/platform/platform_test_folder.h"

#include <gtest/gtest.h>
#include <set>
#include <stdlib.h>
#include <string>

namespace file_spec_list_test {

namespace {

    class FileSpecListTest : public ::testing::Test {
    protected:
        void SetUp() override
        {
            // The contents matter as sizes: a.mp3 has 4 bytes and b.mp3 has 2, which gives the
            // total of 6 checked below. The live subfolder is there for recursion and Thumbs.db
            // for the shell file filter.
            folder.write("music/a.mp3", "aaaa");
            folder.write("music/b.mp3", "bb");
            folder.write("music/cover.jpg", "jpg");
            folder.write("music/live/c.mp3", "c");
            folder.write("music/Thumbs.db", "");
        }

        // Returns a set so that tests don't depend on the order in which a folder is listed. The
        // names and report start empty on every call, and report_out is overwritten rather than
        // appended to, so one string can serve several calls.
        std::set<std::string> expand(const std::string& text, uint32_t flags,
            std::string* report_out = nullptr, const std::string& default_folder = "")
        {
            Deque<String> names;
            String report;
            String base(default_folder.c_str());
            file_spec_list_expand(
                String(text.c_str()), names, base, &report, &indices, &total, flags, nullptr);
            if (report_out)
                *report_out = std_of(report);
            std::set<std::string> out;
            // Taken from the list itself, because the set merges equal names and would hide
            // duplicates.
            count = names.count();
            for (int32_t i = 0; i < names.count(); ++i)
                out.insert(std_of(*names.at(i)));
            return out;
        }

        TestFolder folder;
        FlatVector<int32_t> indices;
        int64_t total = 0;
        int32_t count = 0;
    };

    TEST_F(FileSpecListTest, EmptyTextIsReportedOnlyWhenAsked)
    {
        std::string report;
        // Blanks and a line break alone count as empty text.
        EXPECT_TRUE(expand("  \r\n", FILE_SPEC_REPORT_EMPTY, &report).empty());
        EXPECT_EQ(report, "No files were specified.\r\n");
        EXPECT_TRUE(expand("", 0, &report).empty());
        EXPECT_EQ(report, "");
    }

    TEST_F(FileSpecListTest, PatternsListsAndRecursion)
    {
        std::string music = folder.at("music");
        EXPECT_EQ(
            expand(music + "/*.mp3", 0), (std::set<std::string> { music + "/a.mp3", music + "/b.mp3" }));
        EXPECT_EQ(total, 6);
        EXPECT_EQ(expand(music + "/*.mp3 /s", 0),
            (std::set<std::string> { music + "/a.mp3", music + "/b.mp3", music + "/live/c.mp3" }));
        // The second pattern has no folder of its own and is still found in music, so a folder
        // given earlier on the line carries over past the semicolon.
        EXPECT_EQ(expand(music + "/*.mp3;*.jpg", FILE_SPEC_BARE_NAMES),
            (std::set<std::string> { "a.mp3", "b.mp3", "cover.jpg" }));
        // Both lines are relative and resolve against the default folder. Each yields one file, so
        // the indices are 0 and 1: they count lines from zero, whereas the report counts from one.
        EXPECT_EQ(expand("*.jpg\r\nlive/c.mp3", FILE_SPEC_NO_EXTENSIONS | FILE_SPEC_CLEAR_LINE_INDICES,
                      nullptr, music),
            (std::set<std::string> { music + "/cover", music + "/live/c" }));
        ASSERT_EQ(indices.count(), 2);
        EXPECT_EQ(*indices.at(0), 0);
        EXPECT_EQ(*indices.at(1), 1);
        // With this flag a leading semicolon turns the line into a comment instead of separating
        // specifications.
        EXPECT_EQ(expand("; a comment\r\n" + music + "/b.mp3", FILE_SPEC_COMMENTS),
            (std::set<std::string> { music + "/b.mp3" }));
        setenv("CV_SPEC_TEST_MUSIC", music.c_str(), 1);
        EXPECT_EQ(expand("%CV_SPEC_TEST_MUSIC%/a.mp3", 0), (std::set<std::string> { music + "/a.mp3" }));
        // The environment belongs to the whole process, so the variable is removed before other
        // tests run. The check above is an EXPECT, so a mismatch there doesn't skip this line.
        unsetenv("CV_SPEC_TEST_MUSIC");
        // Thumbs.db is filtered out, and without /s neither the live folder nor its c.mp3 is
        // listed.
        EXPECT_EQ(expand(music + "/*", FILE_SPEC_SKIP_SHELL_FILES | FILE_SPEC_BARE_NAMES),
            (std::set<std::string> { "a.mp3", "b.mp3", "cover.jpg" }));
    }

    TEST_F(FileSpecListTest, ProblemsAreReportedWithTheirLines)
    {
        std::string music = folder.at("music");
        std::string report;
        // The report names each specification as it stands after its line's folder.
        expand(music + "/gone.mp3", 0, &report);
        EXPECT_EQ(report, "The file \"gone.mp3\" does not exist.\r\n");
        // A line number appears once the text has more than one line, even when the faulty line is
        // the first, as the next case shows.
        expand(music + "/a.mp3\r\n" + music + "/gone.mp3", 0, &report);
        EXPECT_EQ(report, "The file \"gone.mp3\" on line 2 does not exist.\r\n");
        expand(music + "/gone.mp3\r\n" + music + "/a.mp3", 0, &report);
        EXPECT_EQ(report, "The file \"gone.mp3\" on line 1 does not exist.\r\n");
        expand(music + "/a.mp3\r\n" + music + "/gone.mp3", FILE_SPEC_NO_LINE_NUMBERS, &report);
        EXPECT_EQ(report, "The file \"gone.mp3\" does not exist.\r\n");
        expand(music + "/*.wav", 0, &report);
        EXPECT_EQ(report, "The file specification \"*.wav\" does not match any files.\r\n");
        expand(music + "/*.wav", FILE_SPEC_QUIET_NO_MATCH, &report);
        EXPECT_EQ(report, "");
        expand("a.mp3", 0, &report, folder.at("nowhere"));
        // Compares just the first line, including its line break, so further messages about a.mp3
        // may follow without failing the test.
        EXPECT_EQ(report.substr(0, report.find("\r\n") + 2),
            "The default path \"" + folder.at("nowhere") + "\" does not exist.\r\n");
    }

    TEST_F(FileSpecListTest, DuplicatesAreListedOnce)
    {
        std::string music = folder.at("music");
        std::string report;
        // The first line names a.mp3 and the pattern finds it again along with b.mp3. That leaves
        // 2 entries when duplicates are dropped and 3 when they are allowed. This message gives
        // the full path, unlike the one for a missing file.
        expand(music + "/a.mp3\r\n" + music + "/*.mp3", 0, &report);
        EXPECT_EQ(count, 2);
        EXPECT_EQ(report, "The file \"" + music + "/a.mp3\" occurs more than once.\r\n");
        expand(music + "/a.mp3\r\n" + music + "/*.mp3", FILE_SPEC_ALLOW_DUPLICATES, &report);
        EXPECT_EQ(count, 3);
        EXPECT_EQ(report, "");
    }

    TEST_F(FileSpecListTest, CopyingTheListedFiles)
    {
        std::string music = folder.at("music");
        String report;
        EXPECT_TRUE(file_spec_list_copy(
            String((music + "/*.mp3").c_str()), folder.narrow("out"), 0x2, String(), &report, 0));
        EXPECT_EQ(folder.read("out/a.mp3"), "aaaa");
        EXPECT_EQ(folder.read("out/b.mp3"), "bb");
        Deque<String> names;
        // Neither file exists, so both copies must fail. With flags 0 the report has an entry for
        // each, which shows that the first failure doesn't stop the run.
        names.add(folder.narrow("music/gone1.mp3"));
        names.add(folder.narrow("music/gone2.mp3"));
        report.clear();
        EXPECT_FALSE(file_list_copy(names, folder.narrow("out"), 0, &report));
        EXPECT_EQ(std_of(report),
            "Failed to copy \"" + music
                + "/gone1.mp3\": \r\nThe system cannot find the file specified.\r\n"
                  "Failed to copy \""
                + music + "/gone2.mp3\": \r\nThe system cannot find the file specified.\r\n");
        report.clear();
        EXPECT_FALSE(file_list_copy(names, folder.narrow("out"), 0x10, &report));
        // With 0x10 the second file is never mentioned, although the call still returns false.
        EXPECT_EQ(std_of(report).find("gone2"), std::string::npos);
        report.clear();
        EXPECT_FALSE(file_spec_list_copy(
            String((music + "/nothing.mp3").c_str()), folder.narrow("out2"), 0x8, String(), &report, 0));
        // When the specification finds nothing to copy, the target folder must not be left behind.
        EXPECT_FALSE(folder.exists("out2"));
    }

} // namespace

} // namespace file_spec_list_test
