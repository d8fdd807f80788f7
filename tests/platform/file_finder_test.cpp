/*
 * Runs the folder listing functions on real trees built in a TestFolder and compares what they
 * report with values written in the tests. One fixture holds nested folders and names of mixed
 * case; the other adds a pipe and symbolic links that can lead a walk in circles. Results mostly
 * go through helpers that turn a list into a set or a map, because the order matters only where a
 * sort was asked for. Totals are sums of the lengths of the strings written in SetUp, so changing
 * a content string there also changes the sums expected in the tests.
 */
#include "framework/platform/file_finder.h"
#include "framework/platform/last_error.h"
#include "tests/platform/platform_test_folder.h"

#include <algorithm>
#include <gtest/gtest.h>
#include <map>
#include <set>
#include <string>
#include <sys/stat.h>
#include <unistd.h>

namespace file_finder_test {

namespace {

    // A set drops order and repeats, so a test that has to notice a name reported twice must check
    // count() too.
    std::set<std::string> names_of(Deque<String>& names)
    {
        std::set<std::string> out;
        for (int32_t i = 0; i < names.count(); ++i)
            out.insert(std_of(*names.at(i)));
        return out;
    }

    // Each UTF-16 unit is cut down to one char, which keeps the name intact only while it is
    // ASCII.
    std::set<std::string> wide_names_of(Deque<FileInfoW>& entries)
    {
        std::set<std::string> out;
        for (int32_t i = 0; i < entries.count(); ++i) {
            const String& name = entries.at(i)->name;
            out.insert(std::string(name.data_wide(), name.data_wide() + name.length_wide()));
        }
        return out;
    }

    class FileFinderTest : public ::testing::Test {
    protected:
        void SetUp() override
        {
            // The four mp3 files have the lengths 5, 3, 7 and 2, so a total tells which of them
            // were counted: 8 is the top folder alone, 17 is the whole tree. README has neither a
            // dot nor content, which the patterns below make use of.
            folder.write("a.mp3", "12345");
            folder.write("B.MP3", "123");
            folder.write("notes.txt", "1");
            folder.write("README", "");
            folder.write("sub/c.mp3", "1234567");
            folder.write("sub/deeper/d.mp3", "12");
            folder.write("sub/e.ogg", "1");
            folder.write("Thumbs.db", "x");
        }
        String pattern(const std::string& tail) const { return String((folder.path() + "/" + tail).c_str()); }

        TestFolder folder;
    };

    TEST_F(FileFinderTest, WildcardsFindMatchingNames)
    {
        struct Row {
            std::string pattern;
            std::set<std::string> names;
        };
        // Matching with wildcards ignores case, so "*.mp3" also takes B.MP3. It treats a name
        // without a dot as if it had an empty extension, so "*.*" and "README.*" both find README.
        // The folder sub appears in the "*.*" row because the call below passes SCAN_DIRECTORIES.
        const Row rows[] = {
            { "*.mp3", { "a.mp3", "B.MP3" } },
            { "?.mp3", { "a.mp3", "B.MP3" } },
            { "*.*", { "a.mp3", "B.MP3", "notes.txt", "README", "sub", "Thumbs.db" } },
            { "README.*", { "README" } },
            { "a.mp3", { "a.mp3" } },
            { "A.mp3", {} }, // a name without wildcards is the exact name
            { "n*s.t?t", { "notes.txt" } },
        };
        for (const Row& row : rows) {
            SCOPED_TRACE(row.pattern);
            Deque<String> names;
            directory_list(pattern(row.pattern), names, SCAN_BARE_NAMES | SCAN_DIRECTORIES);
            EXPECT_EQ(names_of(names), row.names);
        }
    }

    TEST_F(FileFinderTest, RecursiveScansAndTotals)
    {
        Deque<FileInfoW> entries;
        String wide(u"");
        std::string text = folder.path() + "/*.mp3 /s";
        wide = String(std::u16string(text.begin(), text.end()).c_str());
        // The " /s" at the end of the pattern text is enough to make the scan recursive:
        // SCAN_RECURSIVE is not among the flags, yet the files under sub and sub/deeper are
        // reported and added to the total.
        int64_t total = directory_scan_wide(wide, entries, SCAN_NO_MESSAGES);
        EXPECT_EQ(total, 5 + 3 + 7 + 2);
        EXPECT_EQ(wide_names_of(entries),
            (std::set<std::string> { folder.at("a.mp3"), folder.at("B.MP3"), folder.at("sub/c.mp3"),
                folder.at("sub/deeper/d.mp3") }));
        Deque<String> names;
        // Without recursion only a.mp3 and B.MP3 count, 5 + 3 = 8.
        EXPECT_EQ(directory_list(pattern("*.mp3"), names, 0), 8);
        EXPECT_EQ(names.count(), 2);
        // The list still holds two mp3 names from the call before and is not cleared here. The
        // exact set expected next therefore also requires a listing to replace the old content of
        // its list. Folders add nothing to the total, hence 0.
        EXPECT_EQ(directory_list(pattern("*"), names, SCAN_RECURSIVE | SCAN_ONLY_DIRECTORIES), 0);
        EXPECT_EQ(names_of(names), (std::set<std::string> { folder.at("sub"), folder.at("sub/deeper") }));
        // Thumbs.db is left out by SCAN_SKIP_SHELL_FILES, and the folders are entered but not
        // listed, as SCAN_DIRECTORIES is not given. Bare names lose their folder part, so c, d and
        // e look like names from the top folder.
        directory_list(pattern("*"), names,
            SCAN_RECURSIVE | SCAN_SKIP_SHELL_FILES | SCAN_BARE_NAMES | SCAN_NO_EXTENSIONS);
        EXPECT_EQ(names_of(names), (std::set<std::string> { "a", "B", "notes", "README", "c", "d", "e" }));
    }

    TEST_F(FileFinderTest, ListsSortByNameAndDate)
    {
        Deque<String> names;
        // Sorting by name ignores case: 'B' has a lower byte value than 'a', so a plain byte
        // comparison would put B.MP3 first. The count is 5 because sub is not listed without
        // SCAN_DIRECTORIES.
        directory_list(pattern("*.*"), names, SCAN_BARE_NAMES | SCAN_BY_NAME | SCAN_ASCENDING);
        ASSERT_EQ(names.count(), 5);
        EXPECT_EQ(std_of(*names.at(0)), "a.mp3");
        EXPECT_EQ(std_of(*names.at(1)), "B.MP3");
        EXPECT_EQ(std_of(*names.at(4)), "Thumbs.db");
        // Leaving out SCAN_ASCENDING reverses the order, so the last name of the ascending list
        // comes first.
        directory_list(pattern("*.*"), names, SCAN_BARE_NAMES | SCAN_BY_NAME);
        EXPECT_EQ(std_of(*names.at(0)), "Thumbs.db");
        Deque<FileInfo> entries;
        directory_scan(pattern("*.mp3"), entries, 0);
        ASSERT_EQ(entries.count(), 2);
        // The years are set in the entries and not on disk, so the result does not depend on how
        // close together the files were written. The older year goes to index 0, which makes the
        // sort with false, newest first, swap the two.
        entries.at(0)->modified.year = 1999;
        entries.at(1)->modified.year = 2005;
        file_info_list_sort_by_date(entries, false);
        EXPECT_EQ(entries.at(0)->modified.year, 2005);
    }

    int32_t abort_at_once(const FileInfoW&, const String&, void*)
    {
        return FILE_FILTER_ABORT;
    }

    int32_t skip_all(const FileInfoW&, const String&, void*)
    {
        return FILE_FILTER_SKIP;
    }

    // The user pointer must point to an int, which counts the calls. The length test keeps size()
    // - 4 from wrapping around on short names and also refuses a name that is just ".mp3". The
    // comparison respects case, so B.MP3 is skipped although the wildcard match would take it.
    int32_t take_mp3(const FileInfo& entry, const String& directory, void* user)
    {
        ++*static_cast<int*>(user);
        EXPECT_FALSE(directory.is_empty());
        std::string name = std_of(entry.name);
        return name.size() > 4 && name.substr(name.size() - 4) == ".mp3" ? FILE_FILTER_TAKE
                                                                         : FILE_FILTER_SKIP;
    }

    TEST_F(FileFinderTest, FiltersTakeSkipAndAbort)
    {
        Deque<FileInfoW> entries;
        std::string text = folder.path() + "/*";
        String wide(std::u16string(text.begin(), text.end()).c_str());
        // An aborted scan returns -2, which sets it apart from a scan that found nothing and
        // returns 0. The last error carries the reason.
        EXPECT_EQ(directory_scan_filtered_wide(wide, entries, SCAN_RECURSIVE, abort_at_once, nullptr), -2);
        EXPECT_EQ(last_error_get(), ERROR_REQUEST_ABORTED);
        EXPECT_EQ(directory_scan_filtered_wide(wide, entries, SCAN_RECURSIVE, skip_all, nullptr), 0);
        EXPECT_EQ(entries.count(), 0);
        int calls = 0;
        Deque<String> names;
        // The pattern "*" hands the filter names that it refuses as well, so the count of calls
        // has to exceed the one name taken.
        directory_list_filtered(pattern("*"), names, SCAN_BARE_NAMES, take_mp3, &calls);
        EXPECT_EQ(names_of(names), (std::set<std::string> { "a.mp3" }));
        EXPECT_GT(calls, 1);
    }

    // Only '/' and NUL cannot be part of a name: names holding " < > | * ? ; were passed over. A narrow
    // name that starts with '|' takes the marked form, so that it reads back as itself.
    TEST(FileFinderNamesTest, EveryNameTheSystemHoldsIsReported)
    {
        // The tree is built here and not in a fixture, because these names would change the sets
        // the other tests expect.
        TestFolder folder;
        const std::set<std::string> plain = { "good.mp3", "semi;colon.mp3", "star*.mp3", "Why?.mp3",
            "Say \"Hi\".mp3", "<Intro>.mp3", "AC|DC.mp3" };
        for (const std::string& name : plain)
            folder.write(name, "");
        folder.write("\xD0\x96.mp3", "");
        folder.write("|Intro|.mp3", "");
        Deque<String> names;
        directory_list(String((folder.path() + "/*").c_str()), names, SCAN_BARE_NAMES);
        std::set<std::string> expected = plain;
        // The bytes \xD0\x96 are not ASCII, so that name gets a '|' in front. The name |Intro|.mp3
        // gets one more, giving ||Intro|.mp3. AC|DC.mp3 has its bar inside and stays as it is.
        expected.insert({ "|\xD0\x96.mp3", "||Intro|.mp3" });
        EXPECT_EQ(names_of(names), expected);
        String back;
        // Reading a marked name back removes just the first bar, so the second one is again part
        // of the name.
        ASSERT_TRUE(path_to_wide(String("||Intro|.mp3"), back));
        EXPECT_EQ(back.compare_wide(String(u"|Intro|.mp3")), 0);
        FileFinder finder;
        FileInfo entry;
        EXPECT_FALSE(finder.find_first(String((folder.path() + "/missing/*").c_str()), &entry));
        EXPECT_EQ(last_error_get(), ERROR_PATH_NOT_FOUND);
        // After find_first has failed there is no search to go on with, and find_next has to say
        // so by returning false.
        EXPECT_FALSE(finder.find_next(&entry));
        FileInfoW info;
        // The root has no name after its last slash, and still has to be reported as a folder.
        EXPECT_TRUE(file_info_get_wide(String(u"/"), info, true));
        EXPECT_TRUE(info.is_directory());
    }

    TEST_F(FileFinderTest, RelativeListsAndDirectoryExpansion)
    {
        Deque<String> names;
        std::string base = folder.path();
        String wide_base(std::u16string(base.begin(), base.end()).c_str());
        directory_list_relative_wide(wide_base, String(u"*.mp3"), names, 0);
        std::set<std::string> relative;
        for (int32_t i = 0; i < names.count(); ++i)
            relative.insert(
                std::string(names.at(i)->data_wide(), names.at(i)->data_wide() + names.at(i)->length_wide()));
        // Folders are entered only when they match the pattern, as in any one directory listing.
        EXPECT_EQ(relative, (std::set<std::string> { "a.mp3", "B.MP3" }));
        names.clear();
        // With 1 as the last argument folders are listed as well, with a slash at the end, as in
        // "sub/". The walk below passes 0 and gets files only.
        directory_list_relative_wide(wide_base, String(u"*"), names, 1);
        relative.clear();
        for (int32_t i = 0; i < names.count(); ++i)
            relative.insert(
                std::string(names.at(i)->data_wide(), names.at(i)->data_wide() + names.at(i)->length_wide()));
        EXPECT_TRUE(relative.count("sub/"));
        EXPECT_TRUE(relative.count("sub/deeper/d.mp3"));
        Deque<String> list;
        list.add(String(folder.at("a.mp3").c_str()));
        list.add(String(folder.at("sub").c_str()));
        // A folder in the list gives way to the files directly in it, while a plain file stays.
        // Without SCAN_RECURSIVE the expansion stops there, so sub/deeper/d.mp3 is absent.
        name_list_expand_directories(list, 0);
        EXPECT_EQ(names_of(list),
            (std::set<std::string> { folder.at("a.mp3"), folder.at("sub/c.mp3"), folder.at("sub/e.ogg") }));
    }

    // Links to folders are followed (music is often kept behind them), but a scan enters each real folder
    // once: links back up the tree end, and a folder reached by two ways is reported once.
    class FileFinderLinksTest : public ::testing::Test {
    protected:
        void SetUp() override
        {
            // The lengths 5, 3 and 1 make each total 9 when nothing is counted twice. The pipe is
            // listed as an entry but adds no size. The file c.mp3 lies outside top and is reached
            // only through the link top/kept.
            folder.write("top/a.mp3", "12345");
            folder.write("top/sub/b.mp3", "123");
            folder.write("elsewhere/c.mp3", "1");
            ASSERT_EQ(mkfifo(folder.at("top/pipe").c_str(), 0644), 0);
            ASSERT_EQ(symlink(folder.at("elsewhere").c_str(), folder.at("top/kept").c_str()), 0);
        }
        // The target is stored as given, and a relative one is resolved from the folder that holds
        // the link: ".." in top/sub/back means top. A failed ASSERT leaves only this helper, so
        // the test goes on with the failure recorded.
        void link(const std::string& target, const std::string& name)
        {
            ASSERT_EQ(symlink(target.c_str(), folder.at(name).c_str()), 0);
        }
        String wide(const std::string& tail) const
        {
            std::string text = folder.at(tail);
            return String(std::u16string(text.begin(), text.end()).c_str());
        }
        // How often each real file was reported, by its real path.
        std::map<std::string, int> real_files(Deque<FileInfoW>& entries) const
        {
            std::map<std::string, int> out;
            for (int32_t i = 0; i < entries.count(); ++i) {
                const String& name = entries.at(i)->name;
                std::string path(name.data_wide(), name.data_wide() + name.length_wide());
                char* real = realpath(path.c_str(), nullptr);
                // A file reported under two paths has one real path and so reaches a count of 2.
                // If realpath gives null, the path itself is the key. The text is copied into the
                // map before the buffer, which realpath allocated, is freed.
                out[real ? std::string(real) : path] += 1;
                free(real);
            }
            return out;
        }
        // The keys go through realpath too, as in real_files, so both maps agree even if the test
        // folder itself lies behind a link. The four names have to exist.
        std::map<std::string, int> each_once() const
        {
            std::map<std::string, int> out;
            for (const char* name : { "top/a.mp3", "top/sub/b.mp3", "elsewhere/c.mp3", "top/pipe" }) {
                char* real = realpath(folder.at(name).c_str(), nullptr);
                out[real] = 1;
                free(real);
            }
            return out;
        }

        TestFolder folder;
    };

    TEST_F(FileFinderLinksTest, ALinkBackToTheTopEnds)
    {
        link("..", "top/sub/back");
        Deque<FileInfoW> entries;
        EXPECT_EQ(directory_scan_wide(wide("top/*"), entries, SCAN_RECURSIVE | SCAN_NO_MESSAGES), 5 + 3 + 1);
        EXPECT_EQ(real_files(entries), each_once());
    }

    TEST_F(FileFinderLinksTest, AFolderReachedTwoWaysIsScannedOnce)
    {
        link("sub", "top/alias");
        Deque<FileInfoW> entries;
        // b.mp3 can be reached as top/sub/b.mp3 and as top/alias/b.mp3. Scanning both would give
        // 12 instead of 9. Comparing real paths leaves open which of the two ways is reported.
        EXPECT_EQ(directory_scan_wide(wide("top/*"), entries, SCAN_RECURSIVE | SCAN_NO_MESSAGES), 5 + 3 + 1);
        EXPECT_EQ(real_files(entries), each_once());
        // With a name pattern the folders are found by a second pass; the same rule holds there.
        EXPECT_EQ(
            directory_scan_wide(wide("top/*.mp3"), entries, SCAN_RECURSIVE | SCAN_NO_MESSAGES), 5 + 3 + 1);
        // The pipe does not match "*.mp3", so three entries remain out of four.
        EXPECT_EQ(entries.count(), 3);
    }

    TEST_F(FileFinderLinksTest, TwoLinksBackEnd)
    {
        link("..", "top/sub/back");
        link(".", "top/self");
        link("sub", "top/alias");
        Deque<FileInfoW> entries;
        EXPECT_EQ(directory_scan_wide(wide("top/*"), entries, SCAN_RECURSIVE | SCAN_NO_MESSAGES), 5 + 3 + 1);
        EXPECT_EQ(real_files(entries), each_once());
        // The relative listing follows the same rule.
        Deque<String> names;
        EXPECT_EQ(directory_list_relative_wide(wide("top"), String(u"*"), names, 0), 5 + 3 + 1);
        EXPECT_EQ(names.count(), 4);
        // So does expanding a folder given in a list of names.
        Deque<String> list;
        list.add(String(folder.at("top").c_str()));
        name_list_expand_directories(list, SCAN_RECURSIVE);
        EXPECT_EQ(list.count(), 4);
    }

} // namespace

TEST_F(FileFinderLinksTest, ANamesAndTypesWalkReportsWhatAFullWalkDoes)
{
    link("..", "top/sub/back");
    link(folder.at("nowhere"), "top/dangling");
    folder.write("top/.hidden.mp3", "12");
    const uint32_t flags = SCAN_RECURSIVE | SCAN_DIRECTORIES | SCAN_NO_MESSAGES;
    Deque<FileInfoW> full, typed;
    directory_scan_wide(wide("top/*"), full, flags);
    // Sizes are not read in this walk, so a total of 0 is the right result and does not mean that
    // nothing was found.
    EXPECT_EQ(directory_scan_wide(wide("top/*"), typed, flags | SCAN_TYPES_ONLY), 0);
    // The same entries with the same folder and hidden attributes (a link counts as what it points at,
    // a dangling one as a file); no sizes or times.
    auto kinds = [](Deque<FileInfoW>& entries, bool with_read_only) {
        std::map<std::string, uint32_t> out;
        for (int32_t i = 0; i < entries.count(); ++i) {
            const String& name = entries.at(i)->name;
            out[std::string(name.data_wide(), name.data_wide() + name.length_wide())]
                = entries.at(i)->attributes & (with_read_only ? ~0u : ~0x1u);
        }
        return out;
    };
    // The read-only bit 0x1 is masked out of the full walk but kept in the typed one. Equality
    // therefore also requires that the typed walk does not set that bit.
    const std::map<std::string, uint32_t> expected = kinds(full, false);
    EXPECT_EQ(kinds(typed, true), expected);
    EXPECT_EQ(expected.at(folder.at("top/kept")), 0x10u);
    EXPECT_EQ(expected.at(folder.at("top/dangling")), 0x80u);
    EXPECT_EQ(expected.at(folder.at("top/.hidden.mp3")), 0x2u);
    // The file behind the link is reported under the link's path, not under elsewhere.
    EXPECT_EQ(expected.count(folder.at("top/kept/c.mp3")), 1u);
    for (int32_t i = 0; i < typed.count(); ++i) {
        EXPECT_EQ(typed.at(i)->size, 0);
        EXPECT_EQ(file_stamp_compare(typed.at(i)->modified, FileStamp()), 0);
    }
}

} // namespace file_finder_test
