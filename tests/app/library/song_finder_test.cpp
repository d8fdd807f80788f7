// Find All Songs, Find Duplicate Songs and the table check without a window, over small trees of real
// audio files made by the test.

#include "app/audio/codecs/flac_file_codec.h"
#include "app/audio/codecs/lame_encoder.h"
#include "app/library/song_finder.h"
#include "framework/platform/network_resource.h"
#include "tests/app/app_test_support.h"
#include "tests/app/audio/audio_fixtures.h"

#include <algorithm>
#include <filesystem>
#include <fstream>
#include <functional>
#include <map>
#include <set>
#include <sys/stat.h>
#include <unistd.h>

namespace song_finder_test {

namespace {

    using namespace audio_test;

    class SongFinderTest : public AppTest {
    protected:
        // A WAV, a FLAC and an MP3 of the same short tone in the folder; their paths.
        std::vector<std::string> songs_make(const std::string& folder, const std::string& stem)
        {
            std::filesystem::create_directories(folder);
            const Bytes pcm = sine_pcm16(4410, 2, 44100);
            const std::string wav = folder + "/" + stem + ".wav";
            file_put(wav, wav_file(pcm, 2, 44100, 16));
            FlacFileCodec flac;
            BytesReader reader(pcm, 4096);
            WaveFormat format;
            const std::string flac_path = folder + "/" + stem + ".FLAC";
            EXPECT_TRUE(flac.flac_encode(reader, wide_from_utf8(flac_path), format, 4410));
            LameEncoder lame;
            String mp3 = wide_from_utf8(folder + "/" + stem + ".mp3");
            EXPECT_EQ(lame.file_encode(wide_from_utf8(wav), mp3), LAME_OK);
            return { wav, flac_path, utf8_from_wide(mp3) };
        }
        // The pairs a whole search of the table offers, each answered Skip, as paths below root; at_offer
        // (may be empty) runs at each offer.
        static std::vector<std::pair<std::string, std::string>> skipped_pairs(
            const SongTable& table, const std::string& root, const std::function<void()>& at_offer = {})
        {
            DuplicateSearch search;
            EXPECT_TRUE(search.groups_build(table, nullptr));
            std::vector<std::pair<std::string, std::string>> asked;
            EXPECT_TRUE(search.compare(
                [&](const DuplicateEntry& one, const DuplicateEntry& two) {
                    if (at_offer)
                        at_offer();
                    asked.emplace_back(utf8_from_wide(one.path).substr(root.size()),
                        utf8_from_wide(two.path).substr(root.size()));
                    return DuplicateChoice::SKIP;
                },
                nullptr));
            return asked;
        }
        static std::vector<std::string> sorted_utf8(const std::vector<String>& paths)
        {
            std::vector<std::string> out;
            for (const String& path : paths)
                out.push_back(utf8_from_wide(path));
            std::sort(out.begin(), out.end());
            return out;
        }
    };

    TEST_F(SongFinderTest, FindAllWalksATreeWithALoopAnUnreadableFolderAndOddNames)
    {
        const std::string root = home.at("tree");
        const auto a = songs_make(root + "/Artist/Album", "01 One");
        // A name that is not UTF-8 and one with every awkward printable byte a name may hold.
        const std::string odd = root + "/Artist/\xff\xfe name \x01 'q' & $x.mp3";
        file_put(odd, file_bytes(a[2]));
        file_put(root + "/Artist/cover.jpg", Bytes(10, 1));
        std::filesystem::create_directories(root + "/RECYCLED");
        file_put(root + "/RECYCLED/gone.mp3", Bytes(10, 1));
        std::filesystem::create_directories(root + "/.local/share/Trash/files");
        file_put(root + "/.local/share/Trash/files/old.mp3", Bytes(10, 1));
        std::filesystem::create_directories(root + "/.Trash-1000/files");
        file_put(root + "/.Trash-1000/files/older.mp3", Bytes(10, 1));
        // A link back up the tree, and a folder nobody may read (root still can).
        std::filesystem::create_directory_symlink(root, root + "/Artist/loop");
        std::filesystem::create_directories(root + "/locked");
        file_put(root + "/locked/hidden.wav", Bytes(10, 1));
        chmod((root + "/locked").c_str(), 0);

        SongTable table;
        table.add(wide_from_utf8(a[0] + ";" + a[1])); // known already
        FindAllTask* task = new FindAllTask;
        task->types_set(String(u" MP3 ,flac,, wav"));
        task->folders = { wide_from_utf8(root) };
        ASSERT_TRUE(task->known_fill(table, nullptr));
        ASSERT_TRUE(task->start(0));
        task->wait_finished();
        chmod((root + "/locked").c_str(), 0700);
        EXPECT_TRUE(task->succeeded.load());
        std::vector<std::string> expected = { a[2], odd };
        if (geteuid() == 0)
            expected.push_back(root + "/locked/hidden.wav");
        std::sort(expected.begin(), expected.end());
        EXPECT_EQ(sorted_utf8(task->found), expected)
            << "each file once, the loop entered once, trash left out";
        EXPECT_EQ(task->already.load(), 2);
        EXPECT_EQ(task->examined.load(), int64_t(expected.size()) + 2);
        const std::u16string report(wide_view(task->report_text()));
        EXPECT_EQ(
            report.rfind(u"" + std::u16string(1, u'0' + char16_t(expected.size()))
                    + u" songs added to the Song Table.\r\n2 songs were already in the Song Table.\r\n\r\n",
                0),
            0u)
            << utf8_from_wide(task->report_text());
        EXPECT_EQ(U(task->nothing_found_text()), u"No new music files were found!");
        task->release();
    }

    // The default places start with "/", which holds /proc (whose /proc/<pid>/root and cwd lead back
    // over the whole disk) and the runtime tmpfs: the walk stays on real file systems, enters each
    // folder once, and a file reached both through a link and plainly is one song under its plain path.
    TEST_F(SongFinderTest, FindAllStaysOnRealFileSystemsAndMeetsEachFolderOnce)
    {
        const std::string music = home.at("Music");
        std::filesystem::create_directories(music + "/Album");
        file_put(music + "/a.mp3", Bytes(10, 1));
        file_put(music + "/Album/b.flac", Bytes(10, 1));
        const std::string links = home.at("links");
        std::filesystem::create_directories(links);
        std::filesystem::create_directory_symlink(music, links + "/music link");
        file_put(links + "/c.mp3", Bytes(10, 1));
        // A tmpfs of the runtime area, when the machine has one.
        std::string runtime;
        if (std::filesystem::is_directory("/dev/shm")) {
            char name[] = "/dev/shm/tembrola-find-XXXXXX";
            if (mkdtemp(name)) {
                runtime = name;
                file_put(runtime + "/d.mp3", Bytes(10, 1));
            }
        }
        char saved[4096];
        ASSERT_NE(getcwd(saved, sizeof saved), nullptr);
        ASSERT_EQ(chdir(music.c_str()), 0); // /proc/self/cwd leads here

        FindAllTask task;
        task.types_set(String(u"mp3,flac"));
        task.folders = { W(u"/proc/"), wide_from_utf8(links), wide_from_utf8(music + "/") };
        if (!runtime.empty())
            task.folders.push_back(wide_from_utf8(runtime));
        EXPECT_TRUE(task.search());
        ASSERT_EQ(chdir(saved), 0);
        if (!runtime.empty())
            std::filesystem::remove_all(runtime);
        EXPECT_EQ(sorted_utf8(task.found),
            (std::vector<std::string> { music + "/Album/b.flac", music + "/a.mp3", links + "/c.mp3" }));
    }

    TEST_F(SongFinderTest, FindAllStopsWhenAborted)
    {
        const std::string root = home.at("many");
        std::filesystem::create_directories(root);
        for (int i = 0; i < 200; ++i)
            file_put(root + "/" + std::to_string(i) + ".mp3", Bytes(1, 0));
        FindAllTask task;
        task.types_set(String(u"mp3"));
        task.folders = { wide_from_utf8(root) };
        task.abort = true;
        EXPECT_FALSE(task.search());
        EXPECT_TRUE(task.found.empty());
        EXPECT_EQ(U(task.nothing_found_text()), u"No music files were found!");
    }

    TEST_F(SongFinderTest, FolderLinesAndTypes)
    {
        TestFolder folder;
        folder.write("mountinfo",
            "22 1 8:1 / / rw - ext4 /dev/sda1 rw\n"
            "40 22 0:40 / /mnt/music rw - cifs //nas/music rw\n"
            "41 22 0:41 / /mnt/admin rw - cifs //nas/c$ rw\n");
        network_mount_table_path_set(folder.at("mountinfo").c_str());
        std::vector<String> folders;
        String failed;
        EXPECT_TRUE(find_all_folders_expand(
            String(u"  /home/me/Music/ \r\n\r\n//nas\r\n/srv/x/\n"), folders, failed));
        EXPECT_EQ(
            sorted_utf8(folders), (std::vector<std::string> { "/home/me/Music/", "/mnt/music", "/srv/x/" }));
        EXPECT_FALSE(find_all_folders_expand(String(u"/a\r\n//elsewhere"), folders, failed));
        EXPECT_EQ(U(failed), u"//elsewhere");
        network_mount_table_path_set(nullptr);

        EXPECT_EQ(
            find_all_types_parse(String(u"*.MP3; .flac")), (std::vector<std::u16string> { u"*.mp3; .flac" }));
        EXPECT_EQ(find_all_types_parse(String(u" Mp3 , ,FLAC,")),
            (std::vector<std::u16string> { u"mp3", u"flac" }));
        // The default places end with the music folder: XDG's, else ~/Music.
        const std::u16string places(wide_view(find_all_default_locations()));
        EXPECT_EQ(places.substr(places.size() - 7), u"/Music/")
            << utf8_from_wide(find_all_default_locations());
        std::filesystem::create_directories(home.at(".config"));
        std::ofstream(home.at(".config/user-dirs.dirs")) << "XDG_MUSIC_DIR=\"$HOME/Tunes\"\n";
        const std::u16string xdg(wide_view(find_all_default_locations()));
        EXPECT_EQ(xdg.substr(xdg.rfind(u'\n') + 1), U(wide_from_utf8(home.at("Tunes/"))));
        for (const char16_t* trash : { u"/x/Recycled/a.mp3", u"/h/.local/share/Trash/files/a.mp3",
                 u"/mnt/.Trash-1000/a.mp3", u"/d/Trash/files/a.mp3" })
            EXPECT_TRUE(find_all_path_is_trash(trash, u"/d/Trash")) << utf8_from_wide(W(trash));
        for (const char16_t* kept : { u"/m/Recycled Songs/a.mp3", u"/m/Trash/a.mp3", u"/d/Trash2/a.mp3" })
            EXPECT_FALSE(find_all_path_is_trash(kept, u"/d/Trash")) << utf8_from_wide(W(kept));
    }

    // Names holding " < > | * ? are legal here, and were passed over, with every song in a folder so
    // named. A ';' cannot be part of a row's path (it joins a song's files): such songs are named in the
    // report, as is a folder that does not exist. The Trash left out is the one files are moved to.
    TEST_F(SongFinderTest, FindAllAddsEveryLegalNameAndReportsWhatItLeftOut)
    {
        const std::string root = home.at("odd");
        const std::string data = home.at("data");
        ASSERT_EQ(setenv("XDG_DATA_HOME", data.c_str(), 1), 0);
        const std::vector<std::string> added
            = { "Why?.mp3", "Say \"Hi\".mp3", "AC|DC - Live.mp3", "<Intro>.mp3", "*.mp3",
                  "Who Are You?/01 Who.mp3", "Who Are You?/<b>|*\"?.flac", "Trash/kept.mp3" };
        const std::vector<std::string> left = { "a;b.mp3", "x;y/c.mp3" };
        for (const std::vector<std::string>* names : { &added, &left })
            for (const std::string& name : *names) {
                std::filesystem::create_directories(std::filesystem::path(root + "/" + name).parent_path());
                file_put(root + "/" + name, Bytes(10, 1));
            }
        std::filesystem::create_directories(data + "/Trash/files");
        file_put(data + "/Trash/files/gone.mp3", Bytes(10, 1));
        const std::string missing = home.at("Music") + "/";

        FindAllTask task;
        task.types_set(String(u"mp3,flac"));
        task.folders = { wide_from_utf8(root), wide_from_utf8(data), wide_from_utf8(missing) };
        EXPECT_TRUE(task.search());
        std::vector<std::string> expected;
        for (const std::string& name : added)
            expected.push_back(root + "/" + name);
        std::sort(expected.begin(), expected.end());
        EXPECT_EQ(sorted_utf8(task.found), expected);
        EXPECT_EQ(sorted_utf8(task.left_out),
            (std::vector<std::string> { root + "/a;b.mp3", root + "/x;y/c.mp3" }));
        const std::string not_searched
            = "The folder \"" + missing + "\" was not searched.  It does not exist.\r\n";
        const std::string report = utf8_from_wide(task.report_text());
        EXPECT_EQ(report.rfind("8 songs added to the Song Table.\r\n\r\n" + not_searched
                          + "\r\n"
                            "2 songs were left out: their paths hold a \";\", which separates the files "
                            "of one song in the Song Table.\r\n",
                      0),
            0u)
            << report;
        for (const std::string& name : left)
            EXPECT_NE(report.find(root + "/" + name + "\r\n"), std::string::npos) << name;

        // Nothing found: the report still tells why.
        FindAllTask nothing;
        nothing.types_set(String(u"mp3"));
        nothing.folders = { wide_from_utf8(missing) };
        EXPECT_TRUE(nothing.search());
        EXPECT_TRUE(nothing.found.empty());
        EXPECT_TRUE(nothing.has_notes());
        EXPECT_EQ(utf8_from_wide(nothing.report_text()),
            "No music files were found!\r\n\r\n" + not_searched + "\r\n");
    }

    // A line break in a name would split the song into two lines of every playlist it joins: such songs
    // are left out and named in the report, each on one line (the break written as an escape), and the
    // report counts one song in the singular.
    TEST_F(SongFinderTest, FindAllLeavesOutNamesWithLineBreaksAndCountsOneInTheSingular)
    {
        const std::string semicolon_one
            = "1 song was left out: its path holds a \";\", which separates the files of one song in the "
              "Song Table.\r\n";
        const std::string break_one
            = "1 song was left out: its path holds a line break, which would split it "
              "into two lines of a playlist.\r\n";
        const std::string breaks_three = "3 songs were left out: their paths hold a line break, which would "
                                         "split each into two lines of a playlist.\r\n";
        const struct {
            const char* folder;
            std::vector<std::string> names;
            std::vector<std::string> listed; // the report's lines after the count
            std::string count_line;
            std::vector<std::string> found;
        } cases[] = {
            { "one-semicolon", { "a;b.mp3", "fine.mp3" }, { "a;b.mp3" }, semicolon_one, { "fine.mp3" } },
            { "one-break", { "two\nlines.mp3", "fine.mp3" }, { "two\\nlines.mp3" }, break_one,
                { "fine.mp3" } },
            { "three-breaks", { "cr\rname.mp3", "crlf\r\nname.mp3", "fold\ner/x.mp3", "tab\tname.mp3" },
                { "cr\\rname.mp3", "crlf\\r\\nname.mp3", "fold\\ner/x.mp3" }, breaks_three,
                { "tab\tname.mp3" } },
        };
        for (const auto& c : cases) {
            SCOPED_TRACE(c.folder);
            const std::string root = home.at(c.folder);
            for (const std::string& name : c.names) {
                std::filesystem::create_directories(std::filesystem::path(root + "/" + name).parent_path());
                file_put(root + "/" + name, Bytes(10, 1));
            }
            FindAllTask task;
            task.types_set(String(u"mp3"));
            task.folders = { wide_from_utf8(root) };
            EXPECT_TRUE(task.search());
            std::vector<std::string> found;
            for (const std::string& name : c.found)
                found.push_back(root + "/" + name);
            EXPECT_EQ(sorted_utf8(task.found), found);
            const std::string report = utf8_from_wide(task.report_text());
            const size_t count_at = report.find(c.count_line);
            ASSERT_NE(count_at, std::string::npos) << report;
            // The paths follow, one a line, up to an empty line.
            std::vector<std::string> listed;
            size_t at = count_at + c.count_line.size();
            for (size_t end = report.find("\r\n", at); end != std::string::npos && end != at;
                 at = end + 2, end = report.find("\r\n", at))
                listed.push_back(report.substr(at, end - at));
            std::sort(listed.begin(), listed.end());
            std::vector<std::string> expected;
            for (const std::string& name : c.listed)
                expected.push_back(root + "/" + name);
            std::sort(expected.begin(), expected.end());
            EXPECT_EQ(listed, expected) << report;
        }
    }

    TEST_F(SongFinderTest, DuplicatesDeleteFileTwoThenTheThirdCopyMeetsFileOne)
    {
        const std::string root = home.at("dups");
        const auto a = songs_make(root + "/A", "song");
        const std::string b = root + "/B/song.mp3", c = root + "/C/song.mp3";
        std::filesystem::create_directories(root + "/B");
        std::filesystem::create_directories(root + "/C");
        file_put(b, file_bytes(a[2]));
        file_put(c, file_bytes(a[2]));
        const std::string link = root + "/link.mp3";
        std::filesystem::create_symlink(a[2], link);

        SongTable table;
        table.add(wide_from_utf8(a[2]), 90);
        table.add(wide_from_utf8(b));
        table.add(wide_from_utf8(a[0] + ";../C/song.mp3")); // the WAV, then c
        table.add(wide_from_utf8(link)); // the same file as row 0 by another name: never a duplicate
        table.add(wide_from_utf8(a[2])); // the same path twice: never a duplicate
        DuplicateSearch search;
        ASSERT_TRUE(search.groups_build(table, nullptr));
        std::vector<std::pair<std::string, std::string>> asked;
        const bool whole = search.compare(
            [&](const DuplicateEntry& one, const DuplicateEntry& two) {
                asked.emplace_back(utf8_from_wide(one.path), utf8_from_wide(two.path));
                return asked.size() == 1 ? DuplicateChoice::DELETE_2 : DuplicateChoice::DELETE_2;
            },
            nullptr);
        ASSERT_TRUE(whole);
        ASSERT_EQ(asked.size(), 2u);
        EXPECT_EQ(asked[0], std::make_pair(a[2], b));
        EXPECT_EQ(asked[1], std::make_pair(a[2], c)) << "the third copy is compared with file 1";
        ASSERT_EQ(search.marked.size(), 2u);

        std::u16string log;
        int32_t deleted = 0, failed = 0;
        search.marked_delete(table, log, deleted, failed, nullptr);
        EXPECT_EQ(deleted, 2);
        EXPECT_EQ(failed, 0);
        EXPECT_FALSE(std::filesystem::exists(b));
        EXPECT_FALSE(std::filesystem::exists(c));
        EXPECT_TRUE(std::filesystem::exists(a[2]));
        ASSERT_EQ(table.count(), 4) << "the row of b is gone";
        EXPECT_EQ(utf8_from_wide(table.row(1).file), a[0]) << "the row of the WAV and c keeps the WAV";
        EXPECT_NE(log.find(u" : deleted\r\n"), std::u16string::npos);
    }

    TEST_F(SongFinderTest, DuplicateDialogClosedDeletesNothingAndStopKeepsMarks)
    {
        const std::string root = home.at("dups2");
        std::filesystem::create_directories(root);
        file_put(root + "/a.mp3", Bytes(100, 7));
        file_put(root + "/b.mp3", Bytes(100, 7));
        file_put(root + "/c.mp3", Bytes(100, 8)); // same size, other bytes
        SongTable table;
        for (const char* name : { "/a.mp3", "/b.mp3", "/c.mp3" })
            table.add(wide_from_utf8(root + name));
        for (const auto& [choice, whole, marks] : { std::tuple { DuplicateChoice::CLOSED, false, 0u },
                 std::tuple { DuplicateChoice::SKIP, true, 0u },
                 std::tuple { DuplicateChoice::DELETE_1, true, 1u } }) {
            DuplicateSearch search;
            ASSERT_TRUE(search.groups_build(table, nullptr));
            int calls = 0;
            EXPECT_EQ(search.compare(
                          [&](const auto&, const auto&) {
                              ++calls;
                              return choice;
                          },
                          nullptr),
                whole);
            EXPECT_EQ(calls, 1);
            EXPECT_TRUE(search.identical_met);
            EXPECT_EQ(search.marked.size(), marks);
        }
    }

    // Files of one size are told apart by their first bytes when those differ and compared in full when
    // not: a file that differs only after its first 4 KB, or only in its last byte, is no duplicate; a
    // copy longer than that, or shorter, is.
    TEST_F(SongFinderTest, DuplicatesAreComparedToTheirLastByte)
    {
        const std::string root = home.at("dups3");
        std::filesystem::create_directories(root);
        Bytes big(10000);
        for (size_t i = 0; i < big.size(); ++i)
            big[i] = uint8_t(i * 131 + i / 97);
        Bytes late = big, last = big;
        late[5000] ^= 1;
        last.back() ^= 1;
        const Bytes small(100, 9);
        Bytes small_other = small;
        small_other[50] = 8;
        const std::pair<const char*, const Bytes*> files[] = { { "/big.mp3", &big }, { "/late.mp3", &late },
            { "/last.mp3", &last }, { "/copy.mp3", &big }, { "/small.mp3", &small },
            { "/small other.mp3", &small_other }, { "/small copy.mp3", &small } };
        SongTable table;
        for (const auto& [name, bytes] : files) {
            file_put(root + name, *bytes);
            table.add(wide_from_utf8(root + name));
        }
        const std::vector<std::pair<std::string, std::string>> expected
            = { { "/big.mp3", "/copy.mp3" }, { "/small.mp3", "/small copy.mp3" } };
        EXPECT_EQ(skipped_pairs(table, root), expected);
    }

    // A folder of many files of a few sizes, with copies (some of them several times over), near-copies
    // that differ only in their last byte, a second name of one file, one path listed twice, a row of two
    // paths and an empty file. Every pair the search offers, in its order, the files marked and the log
    // of their deletion are those of the plain rule worked out here from the bytes each file was given:
    // groups by size in the order their first file is met, each pair (i, j) in group order, a file
    // marked for deletion leaving the group, the kept one going on in its place.
    TEST_F(SongFinderTest, DuplicatesOfAManyFileFolderAreOfferedInTheirOrder)
    {
        const std::string root = home.at("dups-many");
        std::filesystem::create_directories(root);
        uint32_t seed = 77;
        auto next = [&] { return seed = seed * 1664525u + 1013904223u; };
        struct File {
            std::string path;
            Bytes bytes;
            int identity; // files of one identity are one file under two names
        };
        std::vector<File> files;
        for (int i = 0; i < 240; ++i) {
            File file { root + "/song " + std::to_string(i) + ".mp3", {}, i };
            const uint32_t kind = next() % 10;
            if (i > 0 && kind < 3) {
                file.bytes = files[next() % files.size()].bytes; // a copy of an earlier file
            } else if (i > 0 && kind == 3) {
                file.bytes = files[next() % files.size()].bytes; // the same but for its last byte
                file.bytes.back() ^= 0x5a;
            } else {
                file.bytes.resize(3000 + (next() % 6) * 1000); // under and over the first 4 KB
                for (uint8_t& byte : file.bytes)
                    byte = uint8_t(next() >> 24);
            }
            file_put(file.path, file.bytes);
            files.push_back(std::move(file));
        }
        files.push_back({ root + "/empty.mp3", {}, int(files.size()) });
        file_put(files.back().path, files.back().bytes);
        files.push_back({ root + "/second name.mp3", files[5].bytes, files[5].identity });
        ASSERT_EQ(::link(files[5].path.c_str(), files.back().path.c_str()), 0);

        // The rows: every file once, a row of two paths (the second relative to the first's folder), the
        // second name, and one path listed twice.
        std::vector<std::vector<size_t>> rows;
        for (size_t f = 0; f < 240; ++f)
            if (f != 11)
                rows.push_back({ f });
        rows.insert(rows.begin() + 30, { 11, 3 });
        rows.push_back({ 240 });
        rows.push_back({ 241 });
        rows.push_back({ 7 });
        SongTable table;
        for (const std::vector<size_t>& row : rows)
            table.add(wide_from_utf8(row.size() == 1
                    ? files[row[0]].path
                    : files[row[0]].path + ";" + files[row[1]].path.substr(root.size() + 1)));

        // The rule, from what the test knows of each file.
        struct Entry {
            size_t file;
            int32_t row;
        };
        std::vector<std::vector<Entry>> groups;
        std::map<size_t, size_t> group_of_size;
        for (size_t r = 0; r < rows.size(); ++r)
            for (size_t f : rows[r]) {
                const size_t size = files[f].bytes.size();
                if (size == 0)
                    continue;
                if (!group_of_size.count(size)) {
                    group_of_size[size] = groups.size();
                    groups.emplace_back();
                }
                groups[group_of_size[size]].push_back({ f, int32_t(r) });
            }
        const DuplicateChoice cycle[] = { DuplicateChoice::SKIP, DuplicateChoice::DELETE_2,
            DuplicateChoice::SKIP, DuplicateChoice::DELETE_1 };
        std::vector<std::pair<std::string, std::string>> expected;
        std::vector<Entry> expected_marks;
        for (std::vector<Entry>& group : groups) {
            if (group.size() < 2)
                continue;
            for (size_t i = 0; i + 1 < group.size(); ++i)
                for (size_t j = i + 1; j < group.size(); ++j) {
                    const File& a = files[group[i].file];
                    const File& b = files[group[j].file];
                    if (a.identity == b.identity || a.bytes != b.bytes)
                        continue;
                    const DuplicateChoice choice = cycle[expected.size() % 4];
                    expected.emplace_back(a.path, b.path);
                    if (choice == DuplicateChoice::SKIP)
                        continue;
                    if (choice == DuplicateChoice::DELETE_1) {
                        expected_marks.push_back(group[i]);
                    } else {
                        expected_marks.push_back(group[j]);
                        std::swap(group[i], group[j]);
                    }
                    break;
                }
        }
        ASSERT_GT(expected.size(), 40u) << "the folder holds many copies";

        DuplicateSearch search;
        ASSERT_TRUE(search.groups_build(table, nullptr));
        std::vector<std::pair<std::string, std::string>> asked;
        ASSERT_TRUE(search.compare(
            [&](const DuplicateEntry& one, const DuplicateEntry& two) {
                const DuplicateChoice choice = cycle[asked.size() % 4];
                asked.emplace_back(utf8_from_wide(one.path), utf8_from_wide(two.path));
                return choice;
            },
            nullptr));
        EXPECT_EQ(asked, expected);
        ASSERT_EQ(search.marked.size(), expected_marks.size());
        for (size_t m = 0; m < expected_marks.size(); ++m) {
            EXPECT_EQ(utf8_from_wide(search.marked[m].path), files[expected_marks[m].file].path) << m;
            EXPECT_EQ(search.marked[m].row, expected_marks[m].row) << m;
        }

        // Deleted from the highest row down, each on a line of the log.
        std::stable_sort(expected_marks.begin(), expected_marks.end(),
            [](const Entry& a, const Entry& b) { return a.row > b.row; });
        // A path marked twice (it is on two rows) is gone at its second deletion.
        std::u16string expected_log;
        std::set<size_t> gone;
        for (const Entry& mark : expected_marks)
            expected_log += wide_view(wide_from_utf8(files[mark.file].path
                + (gone.insert(mark.file).second
                        ? " : deleted\r\n"
                        : " : FAILED!\r\nThe system cannot find the file specified.\r\n\r\n")));
        std::u16string log;
        int32_t deleted = 0, failed = 0;
        search.marked_delete(table, log, deleted, failed, nullptr);
        EXPECT_EQ(log, expected_log);
        EXPECT_EQ(deleted, int32_t(gone.size()));
        EXPECT_EQ(failed, int32_t(expected_marks.size() - gone.size()));
    }

    // A group of 300 files of one size and the same first 4 KB, told apart only further on: the search
    // holds no more than 256 of them open at any time, and the copies beyond those it holds open are
    // still found, in their order.
    TEST_F(SongFinderTest, AGroupOfManyLikeFilesHoldsABoundedNumberOpen)
    {
        const std::string root = home.at("dups-like");
        std::filesystem::create_directories(root);
        auto bytes_of = [](int n) {
            Bytes bytes(6000, 0x33);
            bytes[5000] = uint8_t(n % 256);
            bytes[5001] = uint8_t(n / 256);
            return bytes;
        };
        SongTable table;
        for (int i = 0; i < 300; ++i) {
            const std::string path = root + "/like " + std::to_string(i) + ".mp3";
            file_put(path, bytes_of(i == 299 ? 1 : i == 270 ? 260 : i));
            table.add(wide_from_utf8(path));
        }
        auto open_files = [] {
            size_t count = 0;
            for ([[maybe_unused]] const auto& entry : std::filesystem::directory_iterator("/proc/self/fd"))
                ++count;
            return count;
        };
        const size_t before = open_files();
        size_t most_open = 0;
        const std::vector<std::pair<std::string, std::string>> expected
            = { { "/like 1.mp3", "/like 299.mp3" }, { "/like 260.mp3", "/like 270.mp3" } };
        EXPECT_EQ(
            skipped_pairs(table, root, [&] { most_open = std::max(most_open, open_files()); }), expected);
        EXPECT_LE(most_open, before + 256);
        EXPECT_EQ(open_files(), before) << "every file is closed once the search is done";
    }

    TEST_F(SongFinderTest, FileTextWithoutOnePath)
    {
        const struct {
            const char16_t* file;
            const char16_t* path;
            const char16_t* left;
        } cases[] = {
            { u"/m/a.mp3;b.mp3", u"/m/b.mp3", u"/m/a.mp3" },
            { u"/m/a.mp3; b.mp3 ;c.mp3", u"/m/b.mp3", u"/m/a.mp3;c.mp3" },
            { u"/m/a.mp3;sub/b.mp3", u"/m/a.mp3", u"/m/sub/b.mp3" },
        };
        for (const auto& c : cases)
            EXPECT_EQ(U(song_file_without_path(W(c.file), W(c.path))), c.left) << utf8_from_wide(W(c.file));
    }

    TEST_F(SongFinderTest, ValidateStopsAtEachOfThreeProblemsInTurn)
    {
        const std::string root = home.at("check");
        std::filesystem::create_directories(root);
        file_put(root + "/a.mp3", Bytes(10, 1));
        file_put(root + "/b.mp3", Bytes(10, 1));
        file_put(root + "/A.mp3", Bytes(10, 1)); // another file than a.mp3 here
        SongTable table;
        table.add(wide_from_utf8(root + "/a.mp3"), 50);
        table.add(wide_from_utf8(root + "/A.mp3"), 50);
        table.add(wide_from_utf8(root + "/a.mp3")); // listed twice
        table.add(wide_from_utf8(root + "/gone.mp3")); // missing
        table.add(wide_from_utf8(root + "/b.mp3"), 50, 101); // party rating out of range
        table.add(wide_from_utf8(root + "/gone2.mp3")).bad = true; // bad: left out
        table.add(wide_from_utf8(root + "/gone3.mp3")).hidden = true;
        int32_t position = -1;
        const struct {
            int32_t row, column;
            std::string message;
        } stops[] = {
            { 2, SONG_COLUMN_FILE, "The file \"" + root + "/a.mp3\" has already been listed." },
            { 3, SONG_COLUMN_FILE, "The file \"" + root + "/gone.mp3\" does not exist." },
            { 4, SONG_COLUMN_RATING2,
                "The rating of row 5 (\"" + root + "/b.mp3\") is 101: it must be between 0 and 100." },
        };
        for (const auto& stop : stops) {
            const TableCheckResult result
                = song_table_check(table, TableCheckMode::VALIDATE, false, false, position, nullptr);
            ASSERT_TRUE(result.stopped);
            EXPECT_EQ(result.row, stop.row);
            EXPECT_EQ(result.column, stop.column);
            EXPECT_EQ(utf8_from_wide(wide_string(result.message)), stop.message);
            EXPECT_EQ(position, stop.row);
        }
        // With one rating column the party rating is not looked at; the first problem is met again.
        const TableCheckResult again
            = song_table_check(table, TableCheckMode::VALIDATE, false, true, position, nullptr);
        EXPECT_TRUE(again.stopped);
        EXPECT_EQ(again.row, 2) << "the check wrapped past the end";
        EXPECT_EQ(table.count(), 7) << "Validate changes nothing";
    }

    TEST_F(SongFinderTest, DiscardRemovesRowsWithMissingFilesOnce)
    {
        const std::string root = home.at("discard");
        std::filesystem::create_directories(root);
        file_put(root + "/a.mp3", Bytes(10, 1));
        SongTable table;
        table.add(wide_from_utf8(root + "/a.mp3"));
        table.add(wide_from_utf8(root + "/x.mp3;y.mp3")); // both missing: one row, once
        table.add(String(u" ; ")); // no path
        table.add(wide_from_utf8(root + "/z.mp3"));
        table.add(wide_from_utf8(root + "/a.mp3"));
        int32_t position = -1;
        const TableCheckResult result
            = song_table_check(table, TableCheckMode::DISCARD, false, true, position, nullptr);
        EXPECT_FALSE(result.stopped);
        EXPECT_EQ(result.removed, 3);
        ASSERT_EQ(table.count(), 2);
        EXPECT_EQ(utf8_from_wide(wide_string(result.log)),
            "Discarding nonexistent song on row 2: " + root
                + "/x.mp3\r\nDiscarding empty row 2\r\n"
                  "Discarding nonexistent song on row 2: "
                + root + "/z.mp3\r\n");
    }

} // namespace

} // namespace song_finder_test
