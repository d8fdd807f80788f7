#include "app/audio/codecs/flac_file_codec.h"
#include "app/audio/codecs/lame_encoder.h"
#include "app/library/song_library.h"
#include "app/playlist/playing.h"
#include "app/playlist/playlist_generator.h"
#include "app/playlist/stored_playlists.h"
#include "framework/core/random.h"
#include "framework/platform/file_operations.h"
#include "framework/platform/process.h"
#include "tests/app/app_test_support.h"
#include "tests/app/audio/audio_fixtures.h"

#include <algorithm>
#include <chrono>
#include <csignal>
#include <cstring>
#include <filesystem>
#include <fstream>
#include <sstream>
#include <sys/stat.h>
#include <thread>

namespace playing_test {

namespace {

    std::vector<std::vector<std::string>> g_launched;
    std::string g_link_target; // what a link put at the playlist's new file names

    bool recording_runner(const std::vector<std::string>& arguments, ProcessGroup*)
    {
        g_launched.push_back(arguments);
        return true;
    }

    std::string file_read(const std::string& path)
    {
        std::ifstream in(path, std::ios::binary);
        std::ostringstream text;
        text << in.rdbuf();
        return text.str();
    }

    // Waits for a file a started program writes when it is done; false after the time (the test then fails
    // on the missing file, it never passes on time).
    bool file_wait(const std::string& path, int seconds)
    {
        for (int i = 0; i < seconds * 20; ++i) {
            if (std::filesystem::exists(path))
                return true;
            std::this_thread::sleep_for(std::chrono::milliseconds(50));
        }
        return false;
    }

    class PlayingTest : public AppTest {
    protected:
        void SetUp() override
        {
            AppTest::SetUp();
            g_launched.clear();
            previous = player_runner_set(&recording_runner);
            data_folder = home.at(".local/share/Ostrevane/Tembrola");
        }
        void TearDown() override
        {
            player_runner_set(previous);
            remote_play_sender_set(nullptr);
            AppTest::TearDown();
        }
        std::string write_script(const std::string& name, const std::string& body)
        {
            const std::string path = home.at(name);
            std::ofstream(path) << "#!/bin/sh\n" << body;
            std::filesystem::permissions(path, std::filesystem::perms::owner_all);
            return path;
        }

        PlayerRunner previous = nullptr;
        std::string data_folder;
        SongLibrary library;
        AppOptions options;
    };

} // namespace

TEST_F(PlayingTest, PlaylistFilesAreWrittenByteExactly)
{
    struct Case {
        const char* name;
        std::u16string text;
        const char* file;
        std::string bytes;
    };
    const Case cases[] = {
        { "ascii", u"/m/a.mp3\n/m/b.mp3\r", "playlist.m3u", "#EXTM3U\r\n/m/a.mp3\r\n/m/b.mp3\r\n" },
        { "header kept", u"#EXTM3U\r\n/m/a.mp3\n\r/m/b.mp3", "playlist.m3u",
            "#EXTM3U\r\n/m/a.mp3\r\n/m/b.mp3" },
        { "non-ascii", u"/m/\u00e9t\u00e9.mp3\r\n/m/\u65e5\u672c.flac\r\n", "playlist.m3u8",
            "#EXTM3U\r\n/m/\xc3\xa9t\xc3\xa9"
            ".mp3\r\n/m/\xe6\x97\xa5\xe6\x9c\xac"
            ".flac\r\n" },
        // A relative entry named "#..." is no comment.
        { "hash names", u"#1 hit.mp3\r\n#EXTM3U.mp3\n/m/#2.mp3", "playlist.m3u",
            "#EXTM3U\r\n./#1 hit.mp3\r\n./#EXTM3U.mp3\r\n/m/#2.mp3" },
        { "hash names after the header", u"#EXTM3U\r\n#3.mp3\r\n", "playlist.m3u",
            "#EXTM3U\r\n./#3.mp3\r\n" },
        // A description stays a line of its own before its path; a malformed one is a name.
        { "described entries", u"#EXTM3U\n#EXTINF:10,ok title\n/m/a.mp3\n#EXTINF:x,no\n/m/b.mp3\n",
            "playlist.m3u", "#EXTM3U\r\n#EXTINF:10,ok title\r\n/m/a.mp3\r\n./#EXTINF:x,no\r\n/m/b.mp3\r\n" },
        { "described entries in UTF-8", u"#EXTINF:-1,Caf\u00e9\r\n/m/\u00e9.mp3", "playlist.m3u8",
            "#EXTM3U\r\n#EXTINF:-1,Caf\xc3\xa9\r\n/m/\xc3\xa9.mp3" },
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.name);
        g_launched.clear();
        Playback playback(library, options);
        ASSERT_TRUE(playback.play_text(W(c.text)));
        const std::string path = data_folder + "/" + c.file;
        EXPECT_EQ(file_read(path), c.bytes);
        ASSERT_EQ(g_launched.size(), 1u);
        EXPECT_EQ(g_launched[0], (std::vector<std::string> { "xdg-open", path }));
    }
    EXPECT_TRUE(notices_take().empty());
}

// The narrow playlist: each line in the narrow path form (Windows-1252, or '|' and UTF-8), written as
// the names are on disk.
TEST_F(PlayingTest, NarrowPlaylistHoldsTheNamesAsTheyAreOnDisk)
{
    Playback playback(library, options);
    ASSERT_TRUE(playback.play_text_ansi(String("/m/Caf\xe9.mp3\r\n|/m/\xe6\x97\xa5.flac\r\n#4.mp3")));
    EXPECT_EQ(file_read(data_folder + "/playlist.m3u"),
        "#EXTM3U\r\n/m/Caf\xc3\xa9.mp3\r\n/m/\xe6\x97\xa5.flac\r\n./#4.mp3");
}

TEST_F(PlayingTest, SingleFilesGoStraightToThePlayerUnlessAlwaysM3U)
{
    Playback playback(library, options);
    ASSERT_TRUE(playback.play_text(W(u"  /m/\u00e9.mp3\r\n")));
    ASSERT_TRUE(playback.play_text(W(u"/m/a.mp3")));
    options.always_m3u = true;
    ASSERT_TRUE(playback.play_text(W(u"/m/a.mp3")));
    ASSERT_EQ(g_launched.size(), 3u);
    EXPECT_EQ(g_launched[0][1],
        "/m/\xc3\xa9"
        ".mp3");
    EXPECT_EQ(g_launched[1][1], "/m/a.mp3");
    EXPECT_EQ(g_launched[2][1], data_folder + "/playlist.m3u");
    EXPECT_EQ(file_read(data_folder + "/playlist.m3u"), "#EXTM3U\r\n/m/a.mp3");

    EXPECT_FALSE(playback.play_text(W(u" \r\n\t"))); // blank: nothing, silently
    EXPECT_EQ(g_launched.size(), 3u);
    EXPECT_TRUE(notices_take().empty());
}

TEST_F(PlayingTest, OverriddenPlaylistPathAndWriteFailures)
{
    options.override_playlist = true;
    const std::string path = home.at("lists/mine.m3u");
    std::filesystem::create_directories(home.at("lists"));
    options.playlist_filepath = wide_from_utf8(path);
    EXPECT_EQ(utf8_from_wide(playlist_path_get_wide(options, true)), path + "8");
    EXPECT_EQ(utf8_from_wide(playlist_path_get_wide(options, false)), path);
    Playback playback(library, options);
    ASSERT_TRUE(playback.play_text(W(u"/m/\u00e9.mp3\r\n/m/b.mp3")));
    EXPECT_TRUE(std::filesystem::exists(path + "8"));

    options.playlist_filepath = wide_from_utf8(home.at("missing/list.m3u"));
    EXPECT_FALSE(playback.play_text(W(u"/m/\u00e9.mp3\r\n/m/b.mp3")));
    const std::vector<std::string> shown = notices_take();
    ASSERT_EQ(shown.size(), 1u);
    EXPECT_EQ(
        shown[0].rfind("Failed to save the playlist to \"" + home.at("missing/list.m3u8") + "\".\r\n\r\n", 0),
        0u)
        << shown[0];
    EXPECT_EQ(g_launched.size(), 1u); // a failed write plays nothing
}

// Command-line jobs on two projects at once under one home wrote one "playlist.m3u8", and a player was
// handed the other job's list. A job's playlist is named after its project ("playlist-<name>-" and eight
// hexadecimal digits of the MD5 digest of the project's path): two projects, even of one name, have two
// files, a project has the same one at every job, and the window keeps "playlist.m3u8".
TEST_F(PlayingTest, EachJobsProjectHasAPlaylistFileOfItsOwn)
{
    struct Row {
        const char* project; // empty: the window
        bool override_playlist;
        std::u16string m3u8;
        std::u16string m3u;
    };
    const std::u16string long_name(70, u'x');
    const Row rows[] = {
        { "", false, u"playlist.m3u8", u"playlist.m3u" },
        { "/p/party.qvp", false, u"playlist-party-c0234f42.m3u8", u"playlist-party-c0234f42.m3u" },
        { "/q/party.qvp", false, u"playlist-party-a2a3fbac.m3u8", u"playlist-party-a2a3fbac.m3u" },
        // A control character is never handed to a player in a name; a long name is cut.
        { "/p/we\tird.qvp", false, u"playlist-we_ird-bf368463.m3u8", u"playlist-we_ird-bf368463.m3u" },
        { "/p/xxxxxxxxxxxxxxxxxxxxxxxxxxxxxxxxxxxxxxxxxxxxxxxxxxxxxxxxxxxxxxxxxxxxxx.qvp", false,
            u"playlist-" + long_name.substr(0, 64) + u"-e94240ab.m3u8",
            u"playlist-" + long_name.substr(0, 64) + u"-e94240ab.m3u" },
        // The file the project names stays the file it names.
        { "/p/party.qvp", true, u"", u"" },
    };
    const std::string named = home.at("lists/mine.m3u");
    for (const Row& row : rows) {
        SCOPED_TRACE(row.project);
        options.job_project = wide_from_utf8(row.project);
        options.override_playlist = row.override_playlist;
        options.playlist_filepath = wide_from_utf8(named);
        if (row.override_playlist) {
            EXPECT_EQ(utf8_from_wide(playlist_path_get_wide(options, true)), named + "8");
            EXPECT_EQ(utf8_from_wide(playlist_path_get_wide(options, false)), named);
            continue;
        }
        EXPECT_EQ(utf8_from_wide(playlist_path_get_wide(options, true)),
            data_folder + "/" + utf8_from_wide(wide_string(row.m3u8)));
        EXPECT_EQ(utf8_from_wide(playlist_path_get_wide(options, false)),
            data_folder + "/" + utf8_from_wide(wide_string(row.m3u)));
    }

    // Jobs play one after the other before any player has read its list: each list is still there for
    // its player, on two projects and on one (a second job on a project makes a file of its own run,
    // "<name>-<digest>-<12 hexadecimal digits>", and leaves the first job's as it was).
    options.override_playlist = false;
    AppOptions other = options;
    options.job_project = W(u"/p/a.qvp");
    other.job_project = W(u"/p/b.qvp");
    Playback first(library, options);
    Playback second(library, other);
    ASSERT_TRUE(first.play_text(W(u"/m/a1.mp3\r\n/m/a2.mp3")));
    ASSERT_TRUE(second.play_text(W(u"/m/b1.mp3\r\n/m/b2.mp3")));
    ASSERT_TRUE(first.play_text(W(u"/m/\u00e93.mp3\r\n/m/a4.mp3")));
    ASSERT_EQ(g_launched.size(), 3u);
    EXPECT_NE(g_launched[0][1], g_launched[1][1]);
    EXPECT_NE(g_launched[2][1], g_launched[0][1]);
    EXPECT_EQ(file_read(g_launched[0][1]), "#EXTM3U\r\n/m/a1.mp3\r\n/m/a2.mp3");
    EXPECT_EQ(file_read(g_launched[1][1]), "#EXTM3U\r\n/m/b1.mp3\r\n/m/b2.mp3");
    EXPECT_EQ(file_read(g_launched[2][1]),
        "#EXTM3U\r\n/m/\xc3\xa9"
        "3.mp3\r\n/m/a4.mp3");
    const struct {
        size_t launched;
        const AppOptions& job;
        const char* stem;
        const char* extension;
    } made[] = { { 0, options, "playlist-a-", ".m3u" }, { 1, other, "playlist-b-", ".m3u" },
        { 2, options, "playlist-a-", ".m3u8" } };
    for (const auto& one : made) {
        SCOPED_TRACE(one.launched);
        const std::filesystem::path path(g_launched[one.launched][1]);
        EXPECT_EQ(path.parent_path().string(), data_folder);
        const std::string name = path.filename().string();
        EXPECT_TRUE(job_playlist_file_is(one.job, name)) << name;
        EXPECT_FALSE(job_playlist_file_is(&one.job == &options ? other : options, name)) << name;
        const std::string stem
            = utf8_from_wide(path_file_name_get_wide(playlist_path_get_wide(one.job, false)));
        ASSERT_EQ(name.rfind(stem.substr(0, stem.size() - 4) + "-", 0), 0u) << name;
        EXPECT_EQ(name.rfind(one.stem, 0), 0u) << name;
        EXPECT_EQ(name.size(), stem.size() - 4 + 13 + std::strlen(one.extension)) << name;
        EXPECT_EQ(path.extension().string(), one.extension);
    }
    size_t files = 0;
    for (const auto& entry : std::filesystem::directory_iterator(data_folder))
        files += entry.is_regular_file();
    EXPECT_EQ(files, 3u) << "a file for each run";
}

// A job removes its project's older run files, once no player can still be about to open them: of the
// project's files the newest five stay, and of the rest those written less than ten minutes ago. Nothing
// else in the folder goes: another project's files, the window's, links and folders of such names.
TEST_F(PlayingTest, AJobRemovesOnlyItsProjectsRunFilesThatAreOldEnough)
{
    options.job_project = W(u"/p/a.qvp");
    AppOptions other = options;
    other.job_project = W(u"/p/b.qvp");
    const std::string stem = utf8_from_wide(wide_string(job_playlist_stem(options)));
    const std::string other_stem = utf8_from_wide(wide_string(job_playlist_stem(other)));
    ASSERT_FALSE(stem.empty());
    std::filesystem::create_directories(data_folder);
    const auto now = std::filesystem::file_time_type::clock::now();
    const auto file_make = [&](const std::string& name, int minutes_ago) {
        const std::string path = data_folder + "/" + name;
        std::ofstream(path, std::ios::binary) << "#EXTM3U\r\n/m/old.mp3";
        std::filesystem::last_write_time(path, now - std::chrono::minutes(minutes_ago));
        return path;
    };
    struct Row {
        std::string name;
        int minutes_ago;
        bool removed;
    };
    const std::vector<Row> rows = {
        // The newest five of the project stay, however old.
        { stem + "-00000000000a.m3u8", 20, false },
        { stem + "-00000000000b.m3u", 21, false },
        { stem + "-00000000000c.m3u8", 22, false },
        { stem + "-00000000000d.m3u8", 23, false },
        // The new run's own file is the fifth. Older ones go when written ten minutes ago or more.
        { stem + "-00000000000e.m3u8", 30, true },
        { stem + "-00000000000f.m3u", 600, true },
        { stem + ".m3u8", 40, true }, // the one file a project kept before
        // Not the project's run files: another project's, other names, other digits.
        { other_stem + "-00000000000a.m3u8", 50, false },
        { stem + "-00000000000A.m3u8", 50, false },
        { stem + "-0000000000a.m3u8", 50, false },
        { stem + "-00000000000a.m3u8.part", 50, false },
        { stem + "-00000000000a.txt", 50, false },
        { "playlist.m3u8", 50, false },
        { "x" + stem + "-000000000001.m3u8", 50, false },
    };
    for (const Row& row : rows)
        file_make(row.name, row.minutes_ago);
    // A link and a folder of a run file's name stay, and so does what the link leads to.
    const std::string target = file_make("target.m3u8", 50);
    std::filesystem::create_symlink(target, data_folder + "/" + stem + "-000000000010.m3u8");
    std::filesystem::create_directory(data_folder + "/" + stem + "-000000000011.m3u8");
    std::filesystem::last_write_time(
        data_folder + "/" + stem + "-000000000011.m3u8", now - std::chrono::minutes(50));

    Playback playback(library, options);
    ASSERT_TRUE(playback.play_text(W(u"/m/a1.mp3\r\n/m/a2.mp3")));
    ASSERT_EQ(g_launched.size(), 1u);
    EXPECT_EQ(file_read(g_launched[0][1]), "#EXTM3U\r\n/m/a1.mp3\r\n/m/a2.mp3");
    for (const Row& row : rows) {
        SCOPED_TRACE(row.name);
        EXPECT_EQ(std::filesystem::exists(data_folder + "/" + row.name), !row.removed);
    }
    EXPECT_TRUE(std::filesystem::is_symlink(data_folder + "/" + stem + "-000000000010.m3u8"));
    EXPECT_TRUE(std::filesystem::is_regular_file(target));
    EXPECT_TRUE(std::filesystem::is_directory(data_folder + "/" + stem + "-000000000011.m3u8"));

    // Files of the last ten minutes all stay, however many; the older ones go once five newer are there.
    for (int i = 0; i < 8; ++i)
        ASSERT_TRUE(playback.play_text(W(u"/m/a1.mp3\r\n/m/a2.mp3")));
    ASSERT_EQ(g_launched.size(), 9u);
    size_t runs = 0;
    for (const auto& entry : std::filesystem::directory_iterator(data_folder))
        runs += entry.symlink_status().type() == std::filesystem::file_type::regular
            && job_playlist_file_is(options, entry.path().filename().string());
    EXPECT_EQ(runs, 9u);
    for (const std::vector<std::string>& launched : g_launched)
        EXPECT_TRUE(std::filesystem::exists(launched[1])) << launched[1];
    for (const Row& row : rows) {
        if (job_playlist_file_is(options, row.name)) {
            EXPECT_FALSE(std::filesystem::exists(data_folder + "/" + row.name)) << row.name;
        }
    }
}

// A project names where its playlist goes, and a project may come from anybody: "OverridePlaylist" with
// any file overwrote that file, and a link at the playlist's name was followed to the file it named.
TEST_F(PlayingTest, PlaylistsAreWrittenOnlyOverPlaylistsAndNeverThroughALink)
{
    const auto file_put = [](const std::string& path, const std::string& bytes) {
        std::ofstream(path, std::ios::binary) << bytes;
    };
    struct Refused {
        const char* name;
        std::string content;
        const char* reason;
    };
    const Refused refused[] = {
        { "notes.txt", "my notes\n", "ends in .m3u or .m3u8" },
        { "profile.m3u", "export PATH=/tmp:$PATH\n", "is not a playlist" },
        { "binary.m3u",
            std::string("/m/a.mp3\n\x7f"
                        "ELF\x01\x01",
                14),
            "is not a playlist" },
    };
    options.override_playlist = true;
    Playback playback(library, options);
    for (const Refused& target : refused) {
        SCOPED_TRACE(target.name);
        const std::string path = home.at(target.name);
        file_put(path, target.content);
        options.playlist_filepath = wide_from_utf8(path);
        EXPECT_FALSE(playback.play_text(W(u"/m/a.mp3\r\n/m/b.mp3")));
        EXPECT_EQ(file_read(path), target.content);
        const std::vector<std::string> shown = notices_take();
        ASSERT_EQ(shown.size(), 1u);
        EXPECT_EQ(shown[0].rfind("Failed to save the playlist to \"" + path + "\".\r\n\r\n", 0), 0u)
            << shown[0];
        EXPECT_NE(shown[0].find(target.reason), std::string::npos) << shown[0];
    }
    // Playlists, with or without the header, and an empty file are replaced.
    for (const std::string& content : { std::string(), std::string("#EXTM3U\r\n/old.mp3\r\n"),
             std::string("/m/old.mp3\n\nrelative song.flac\r\nhttp://radio.example/stream\n") }) {
        SCOPED_TRACE(content);
        const std::string path = home.at("list.m3u");
        file_put(path, content);
        options.playlist_filepath = wide_from_utf8(path);
        ASSERT_TRUE(playback.play_text(W(u"/m/a.mp3\r\n/m/b.mp3")));
        EXPECT_EQ(file_read(path), "#EXTM3U\r\n/m/a.mp3\r\n/m/b.mp3");
    }
    EXPECT_EQ(g_launched.size(), 3u);

    // A link at the program's own playlist name: the file it names stays as it is.
    options.override_playlist = false;
    const std::string outside = home.at("bashrc");
    file_put(outside, "alias ls=ls\n");
    std::filesystem::create_directories(data_folder);
    std::filesystem::create_symlink(outside, data_folder + "/playlist.m3u");
    EXPECT_FALSE(playback.play_text(W(u"/m/a.mp3\r\n/m/b.mp3")));
    EXPECT_EQ(file_read(outside), "alias ls=ls\n");
    EXPECT_TRUE(std::filesystem::is_symlink(data_folder + "/playlist.m3u"));
    const std::vector<std::string> shown = notices_take();
    ASSERT_EQ(shown.size(), 1u);
    EXPECT_NE(shown[0].find("symbolic link"), std::string::npos) << shown[0];
    EXPECT_EQ(g_launched.size(), 3u);
}

// The playlist's new file was opened again by its name once it was made: a link that whoever may write
// the folder put there meanwhile was written through, and the file it named took the playlist's bytes.
TEST_F(PlayingTest, ALinkPutAtThePlaylistsNewFileIsNeverWrittenThrough)
{
    g_link_target = home.at("private");
    std::ofstream(g_link_target, std::ios::binary) << "secret\n";
    ASSERT_EQ(chmod(g_link_target.c_str(), 0600), 0);
    std::filesystem::create_directories(data_folder);
    const std::string playlist = data_folder + "/playlist.m3u";
    std::ofstream(playlist, std::ios::binary) << "#EXTM3U\r\n/m/old.mp3\r\n";
    ASSERT_EQ(chmod(playlist.c_str(), 0644), 0);
    file_failure_hook_set([](FileStep step, const String& path_wide) {
        if (step == FileStep::TempMade) {
            const std::string path = utf8_from_wide(path_wide);
            std::filesystem::create_symlink(g_link_target, path + ".link");
            std::filesystem::rename(path + ".link", path);
        }
        return false;
    });
    Playback playback(library, options);
    const bool played = playback.play_text(W(u"/m/a.mp3\r\n/m/b.mp3"));
    file_failure_hook_set(nullptr);
    EXPECT_FALSE(played);
    EXPECT_EQ(file_read(g_link_target), "secret\n");
    struct stat info { };
    ASSERT_EQ(stat(g_link_target.c_str(), &info), 0);
    EXPECT_EQ(info.st_mode & 07777, 0600u);
    EXPECT_FALSE(std::filesystem::is_symlink(playlist));
    EXPECT_EQ(file_read(playlist), "#EXTM3U\r\n/m/old.mp3\r\n");
    std::vector<std::string> left;
    for (const auto& entry : std::filesystem::directory_iterator(data_folder))
        left.push_back(entry.path().filename().string());
    EXPECT_EQ(left, std::vector<std::string> { "playlist.m3u" }) << "the link is taken away";
    const std::vector<std::string> shown = notices_take();
    ASSERT_EQ(shown.size(), 1u);
    EXPECT_NE(shown[0].find("symbolic link"), std::string::npos) << shown[0];
    EXPECT_TRUE(g_launched.empty());
}

// The server's players: each play ends the one started before, so plays never pile up players.
TEST_F(PlayingTest, APlayInAPlayerGroupEndsThePlayerStartedBefore)
{
    player_runner_set(nullptr); // the real spawning
    const std::string started = home.at("started");
    options.use_player = true;
    options.player
        = wide_from_utf8(write_script("fake player", "echo $$ >> \"" + started + "\"\nexec sleep 60\n"));
    const auto players = [&](size_t count) {
        std::vector<int> ids;
        for (int round = 0; round < 600 && ids.size() < count; ++round) {
            ids.clear();
            std::ifstream in(started);
            for (int id = 0; in >> id;)
                ids.push_back(id);
            if (ids.size() < count)
                std::this_thread::sleep_for(std::chrono::milliseconds(50));
        }
        return ids;
    };
    const auto ended = [](int id) {
        for (int round = 0; round < 600 && ::kill(id, 0) == 0; ++round)
            std::this_thread::sleep_for(std::chrono::milliseconds(50));
        return ::kill(id, 0) != 0;
    };
    ProcessGroup group;
    Playback playback(library, options);
    playback.player_group = &group;
    ASSERT_TRUE(playback.play_text(W(u"/m/a.mp3")));
    const std::vector<int> first = players(1);
    ASSERT_EQ(first.size(), 1u);
    ASSERT_TRUE(playback.play_text(W(u"/m/b.mp3")));
    const std::vector<int> both = players(2);
    ASSERT_EQ(both.size(), 2u);
    EXPECT_TRUE(ended(both[0]));
    EXPECT_EQ(::kill(both[1], 0), 0);
    group.end();
    EXPECT_TRUE(ended(both[1]));
}

TEST_F(PlayingTest, ChosenPlayerGetsThePathAsOneArgumentAndNothingRuns)
{
    player_runner_set(nullptr); // the real spawning
    const std::string received = home.at("received.txt");
    options.use_player = true;
    options.player = wide_from_utf8(write_script("fake player",
        "printf '%s\\n' \"$#\" \"$@\" > \"" + received + ".part\"\nmv \"" + received + ".part\" \"" + received
            + "\"\n"));
    Playback playback(library, options);
    const std::string hostile = "/m/it's \"$(touch " + home.at("ran")
        + ")\"; `id` & \xc3\xa9"
          ".mp3";
    ASSERT_TRUE(playback.play_text(wide_from_utf8(hostile)));
    ASSERT_TRUE(file_wait(received, 30));
    EXPECT_EQ(file_read(received), "1\n" + hostile + "\n");
    EXPECT_FALSE(std::filesystem::exists(home.at("ran")));

    std::filesystem::remove(received);
    ASSERT_TRUE(playback.play_text(W(u"/m/\u00e9.mp3\r\n/m/b.mp3\r\n")));
    ASSERT_TRUE(file_wait(received, 30));
    EXPECT_EQ(file_read(received), "1\n" + data_folder + "/playlist.m3u8\n");
}

// A hand-over that cannot start says which program failed, why, and where another is chosen: the
// desktop's opener on a machine without xdg-utils, a chosen player that is not there, no player chosen.
TEST_F(PlayingTest, AHandOverThatCannotStartNamesTheProgramAndWhereToChooseAnother)
{
    player_runner_set(nullptr); // the real spawning
    const char* path = getenv("PATH");
    const std::string saved_path = path ? path : "";
    const std::string empty = home.at("empty-bin");
    std::filesystem::create_directories(empty);
    setenv("PATH", empty.c_str(), 1);
    const std::string missing = home.at("no such player");
    struct Case {
        bool use_player;
        std::string player;
        std::string text;
    };
    const Case cases[] = {
        { false, "",
            "Failed to open file.\r\n\r\nThe program \"xdg-open\" could not be started: The system cannot "
            "find the file specified.\r\n\r\nInstall xdg-utils for the desktop's default player, or choose a "
            "player on the Details tab (\"Use non-default media player\")." },
        { true, missing,
            "Failed to launch media player.\r\n\r\nThe program \"" + missing
                + "\" could not be started: The system cannot find the file specified.\r\n\r\nChoose another "
                  "player on the Details tab (\"Use non-default media player\")." },
        { true, "  ",
            "Failed to launch media player.\r\n\r\nNo media player is chosen on the Details tab (\"Use "
            "non-default media player\")." },
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.player);
        options.use_player = c.use_player;
        options.player = wide_from_utf8(c.player);
        Playback playback(library, options);
        EXPECT_FALSE(playback.play_text(W(u"/m/a.mp3")));
        EXPECT_EQ(notices_take(), std::vector<std::string> { c.text });
    }
    setenv("PATH", saved_path.c_str(), 1);
}

// A name with a control character is never handed over, whichever player is chosen: a NUL would cut it
// short at the system's call (the player would get another file than the one named), the others change
// what the player reads. The message names the file (its control characters written as escapes) and
// says why, rather than sending the user to choose another player.
TEST_F(PlayingTest, ANameWithAControlCharacterIsRefusedForWhatItIs)
{
    const std::string why = "\" cannot be handed to a media player: its name holds a control character (a "
                            "tab, a line break or another).  Rename the file to play it.";
    const struct {
        std::u16string song;
        bool use_player;
        std::string text;
    } cases[] = {
        { u"/m/a\tb.mp3", true, "The file \"/m/a\\tb.mp3" + why },
        { u"/m/a\tb.mp3", false, "The file \"/m/a\\tb.mp3" + why },
        { u"/m/\u00e9\tb.mp3", true, "The file \"/m/\u00e9\\tb.mp3" + why },
        { std::u16string(u"/etc/passwd\0/x.mp3", 18), false, "The file \"/etc/passwd\\x00/x.mp3" + why },
        { u"/m/a\x1b[2J.mp3", false, "The file \"/m/a\\x1b[2J.mp3" + why },
        { u"/m/\u00e9\x9b.mp3", true, "The file \"/m/\u00e9\\x9b.mp3" + why },
        // A line break would split the name into two lines of a playlist: no playlist is written.
        { u"/music/new\nline.mp3", true, "The file \"/music/new\\nline.mp3" + why },
        { u"/music/new\rline.mp3", false, "The file \"/music/new\\rline.mp3" + why },
        { u"/music/caf\u00e9\r\nline.mp3", true, "The file \"/music/caf\u00e9\\r\\nline.mp3" + why },
        { u"/music/one.mp3;two\nparts.mp3", true, "The file \"/music/two\\nparts.mp3" + why },
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(c.text);
        options.use_player = c.use_player;
        options.player = W(u"/usr/bin/player");
        Playback playback(library, options);
        EXPECT_FALSE(playback.song_text_play(W(c.song)));
        EXPECT_TRUE(g_launched.empty());
        EXPECT_EQ(notices_take(), std::vector<std::string> { c.text });
    }
}

// The lists made of several songs' paths (Play Selected, an album, the playlist box, a stored playlist)
// leave out a path that holds a line break and name it: it would be two lines, neither of them the song.
TEST_F(PlayingTest, ListsOfSeveralSongsLeaveOutAPathWithALineBreak)
{
    library.songs.add(W(u"/m/Abba/Gold/1 One.mp3"));
    library.songs.add(W(u"/m/Abba/Gold/2 new\nline.mp3"));
    library.songs.add(W(u"/m/Abba/Gold/3 Three.mp3"));
    const std::string named
        = "1 song was left out: its path holds a line break, which would split it into two "
          "lines of a playlist.\r\n/m/Abba/Gold/2 new\\nline.mp3";
    Playback playback(library, options);
    ASSERT_TRUE(playback.selection_play({ 0, 1, 2 }));
    EXPECT_EQ(file_read(data_folder + "/playlist.m3u"),
        "#EXTM3U\r\n/m/Abba/Gold/1 One.mp3\r\n/m/Abba/Gold/3 Three.mp3\r\n");
    EXPECT_EQ(notices_take(), std::vector<std::string> { named });

    options.play_album_picks = true;
    const int32_t picks_before[] = { library.songs.row(1).picks, library.songs.row(2).picks };
    ASSERT_TRUE(playback.album_play(W(u"Abba"), W(u"Gold")));
    EXPECT_EQ(file_read(data_folder + "/playlist.m3u"),
        "#EXTM3U\r\n/m/Abba/Gold/1 One.mp3\r\n/m/Abba/Gold/3 Three.mp3\r\n");
    EXPECT_EQ(notices_take(), std::vector<std::string> { named });
    EXPECT_EQ(library.songs.row(1).picks, picks_before[0]) << "a song left out is not counted as played";
    EXPECT_EQ(library.songs.row(2).picks, picks_before[1] + 1);

    g_launched.clear();
    EXPECT_FALSE(playback.selection_play({ 1, 1 })) << "nothing left to play";
    EXPECT_TRUE(g_launched.empty());
    EXPECT_EQ(notices_take().size(), 1u);

    library.playlist_box = W(u"/old.mp3");
    playback.selection_to_playlist({ 1, 2 });
    EXPECT_EQ(U(library.playlist_box), u"/old.mp3\r\n/m/Abba/Gold/3 Three.mp3");
    EXPECT_EQ(notices_take(), std::vector<std::string> { named });

    stored_playlist_store(library, W(u"Mine"), String());
    EXPECT_EQ(stored_playlist_paths_add(library, W(u"Mine"), { W(u"/m/a\nb.mp3"), W(u"/m/c.mp3") }), 1);
    EXPECT_EQ(U(*library.playlists.find(W(u"Mine"))), u"/m/c.mp3\r\n");
}

// A line break at the end of a name is part of the name, not a blank to trim: the name without it is
// another file (one that does not exist). Such a song is left out of an album and named.
TEST_F(PlayingTest, ANameEndingInALineBreakIsLeftOutNotTrimmed)
{
    library.songs.add(W(u"/m/Abba/Gold/1 One.mp3"));
    library.songs.add(W(u"/m/Abba/Gold/05 Trailing CR.flac\r"));
    library.songs.add(W(u"/m/Abba/Gold/3 Three.mp3"));
    Playback playback(library, options);
    ASSERT_TRUE(playback.album_play(W(u"Abba"), W(u"Gold")));
    EXPECT_EQ(file_read(data_folder + "/playlist.m3u"),
        "#EXTM3U\r\n/m/Abba/Gold/1 One.mp3\r\n/m/Abba/Gold/3 Three.mp3\r\n");
    EXPECT_EQ(notices_take(),
        std::vector<std::string> { "1 song was left out: its path holds a line break, which would split it "
                                   "into two lines of a playlist.\r\n/m/Abba/Gold/05 Trailing CR.flac\\r" });
    g_launched.clear();
    EXPECT_FALSE(playback.song_row_play(1));
    EXPECT_TRUE(g_launched.empty());
    EXPECT_EQ(notices_take().size(), 1u);
}

// A song given by its path (the command line's "-ps") is one file whatever its name holds: a ';', blanks
// at its ends and bytes that are not UTF-8 reach the player as they are; a line break anywhere is refused
// by name.
TEST_F(PlayingTest, ASongGivenByItsPathIsOneFileWithItsOwnBytes)
{
    const struct {
        std::u16string path;
        std::string handed; // empty: refused
    } cases[] = {
        { u"/m/semi; colon.mp3", "/m/semi; colon.mp3" },
        { u"/m/ends in a blank.mp3 ", "/m/ends in a blank.mp3 " },
        { u"/m/Caf\xDCE9.mp3", "/m/Caf\xE9.mp3" },
        { u"/m/caf\u00e9.mp3", "/m/caf\xC3\xA9.mp3" },
        { u"/m/05 Trailing CR.flac\r", "" },
        { u"\n/m/leading LF.mp3", "" },
    };
    for (const bool always_m3u : { false, true }) {
        for (const auto& c : cases) {
            SCOPED_TRACE(utf8_from_wide(W(c.path)) + (always_m3u ? " (always a playlist)" : ""));
            options.always_m3u = always_m3u;
            g_launched.clear();
            Playback playback(library, options);
            EXPECT_EQ(playback.song_file_play(W(c.path)), !c.handed.empty());
            if (c.handed.empty()) {
                EXPECT_TRUE(g_launched.empty());
                const std::vector<std::string> notices = notices_take();
                ASSERT_EQ(notices.size(), 1u);
                EXPECT_NE(
                    notices[0].find(utf8_from_wide(W(wide_controls_escaped(c.path)))), std::string::npos)
                    << notices[0];
                continue;
            }
            ASSERT_EQ(g_launched.size(), 1u);
            if (!always_m3u) {
                EXPECT_EQ(g_launched[0].back(), c.handed);
                continue;
            }
            const std::string list = file_read(g_launched[0].back());
            EXPECT_EQ(list, "#EXTM3U\r\n" + c.handed) << list;
        }
    }
}

TEST_F(PlayingTest, SongOfSeveralFilesIsHandedOverFileByFile)
{
    options.norepeat_custom = true;
    options.norepeat = 9;
    library.songs.add(W(u"/m/Artist/Album/part 1.mp3;part 2.mp3"), 50);
    Playback playback(library, options);
    ASSERT_TRUE(playback.song_row_play(0));
    ASSERT_EQ(g_launched.size(), 1u);
    EXPECT_EQ(g_launched[0][1], data_folder + "/playlist.m3u");
    EXPECT_EQ(file_read(data_folder + "/playlist.m3u"),
        "#EXTM3U\r\n/m/Artist/Album/part 1.mp3\r\n/m/Artist/Album/part 2.mp3\r\n");
    EXPECT_EQ(library.songs.row(0).picks, 1);
    EXPECT_TRUE(library.repetition.file_test(W(u"/m/artist/album/part 1.mp3")));
}

TEST_F(PlayingTest, RemotePlayingSendsTheFileContent)
{
    static std::vector<std::pair<std::string, std::string>> sent;
    sent.clear();
    remote_play_sender_set([](const char* tag, const String& payload) {
        sent.emplace_back(tag, std::string(payload.data(), size_t(payload.length())));
        return true;
    });
    options.use_remote = true;
    Playback playback(library, options);
    ASSERT_TRUE(playback.play_text(W(u"/m/\u00e9.mp3")));
    ASSERT_TRUE(playback.play_text(W(u"/m/\u00e9.mp3\r\n/m/b.mp3")));
    ASSERT_TRUE(playback.play_text(W(u"/m/a.mp3\r\n/m/b.mp3")));
    ASSERT_EQ(sent.size(), 3u);
    EXPECT_EQ(sent[0],
        std::make_pair(std::string("<PLAY SINGLE W>"),
            std::string("/m/\xc3\xa9"
                        ".mp3")));
    EXPECT_EQ(sent[1],
        std::make_pair(std::string("<PLAY LIST W>"),
            std::string("#EXTM3U\r\n/m/\xc3\xa9"
                        ".mp3\r\n/m/b.mp3")));
    EXPECT_EQ(
        sent[2], std::make_pair(std::string("<PLAY LIST>"), std::string("#EXTM3U\r\n/m/a.mp3\r\n/m/b.mp3")));
    // A song whose name holds a line break never reaches the remote copy as two lines: a generated list
    // is made without it, and the song given alone is refused.
    library.songs.add(W(u"/m/new\nline.mp3"), 50);
    library.songs.add(W(u"/m/a.mp3"), 50);
    options.prevent_repetition = false;
    const GenerateResult generated = playlist_generate(library, options, {}, 3);
    ASSERT_TRUE(playback.play_text(generated.text));
    ASSERT_EQ(sent.size(), 4u);
    EXPECT_EQ(sent[3],
        std::make_pair(
            std::string("<PLAY LIST>"), std::string("#EXTM3U\r\n/m/a.mp3\r\n/m/a.mp3\r\n/m/a.mp3\r\n")));
    EXPECT_FALSE(playback.song_text_play(W(u"/m/new\nline.mp3")));
    EXPECT_EQ(sent.size(), 4u);
    EXPECT_EQ(notices_take().size(), 1u);
    options.running_as_server = true; // the server plays locally
    ASSERT_TRUE(playback.play_text(W(u"/m/a.mp3")));
    EXPECT_EQ(sent.size(), 4u);
    EXPECT_EQ(g_launched.size(), 1u);
}

TEST_F(PlayingTest, FreshSongsLeanToTheFreshestAndTiesStayConsistent)
{
    std::vector<FreshPick> ties(200, FreshPick { 0, 50, 3 });
    for (size_t i = 0; i < ties.size(); ++i)
        ties[i].row = int32_t(i);
    fresh_picks_sort(ties, false); // equal scores in a random order, sorted without breaking the sort
    std::vector<int32_t> rows;
    for (const FreshPick& pick : ties)
        rows.push_back(pick.row);
    std::sort(rows.begin(), rows.end());
    EXPECT_EQ(rows.front(), 0);
    EXPECT_EQ(rows.back(), 199);
    EXPECT_EQ(std::adjacent_find(rows.begin(), rows.end()), rows.end());

    std::vector<FreshPick> order = { { 0, 100, 30 }, { 1, 50, 0 }, { 2, 100, 0 }, { 3, 100, 5 } };
    fresh_picks_sort(order, false);
    EXPECT_EQ(order[0].row, 2);
    EXPECT_EQ(order[1].row, 3);
    EXPECT_EQ(order[2].row, 1); // (50/20)^1.8 above (100/50)^1.8
    EXPECT_EQ(order[3].row, 0);
    fresh_picks_sort(order, true);
    EXPECT_EQ(order[0].row, 0);

    for (int32_t rating = 1; rating <= 100; ++rating)
        library.songs.add(W(u"/m/" + std::u16string(1, char16_t(0x4e00 + rating)) + u".mp3"), rating);
    options.prevent_repetition = false;
    options.play_increments_picks = false;
    options.play_affects_repetition = false;
    Playback playback(library, options);
    const uint64_t saved = random_state_set(99);
    for (int i = 0; i < 200; ++i) {
        const int32_t row = playback.fresh_song_play();
        EXPECT_TRUE(row == 99 || row == 98) << row; // ratings 100 and 99 lead the sorted list
    }
    random_state_set(saved);
}

TEST_F(PlayingTest, UnratedAndZeroRatedSongs)
{
    options.prevent_repetition = false;
    library.songs.add(W(u"/m/a.mp3"), 40, SONG_NUMBER_EMPTY);
    library.songs.add(W(u"/m/b.mp3"), 0, 30);
    Playback playback(library, options);
    EXPECT_EQ(playback.unrated_song_play(), -1); // one-rating layout: Rating2 does not count
    EXPECT_EQ(notices_take(), std::vector<std::string> { "Congratulations, all songs are rated." });
    EXPECT_EQ(playback.zero_rated_song_play(), 1);
    options.one_rating = false;
    EXPECT_EQ(playback.unrated_song_play(), 0);
    options.party = true;
    EXPECT_EQ(playback.zero_rated_song_play(), -1);
    EXPECT_EQ(notices_take(), std::vector<std::string> { "There are no songs with a zero rating." });
    library.songs.clear();
    EXPECT_EQ(playback.unrated_song_play(), -1);
    EXPECT_TRUE(notices_take().empty());
}

TEST_F(PlayingTest, AlbumsSelectionsAndThePlaylistBox)
{
    library.songs.add(W(u"/m/abba/gold (1992)/10 - Ten.mp3"));
    library.songs.add(W(u"/m/abba/gold (1992)/2 - Two.mp3"));
    library.songs.add(W(u"/m/abba/arrival/x.mp3"));
    library.songs.add(W(u"/m/Queen/Jazz/y.mp3"));
    Playback playback(library, options);
    std::vector<std::u16string> names;
    for (const String& artist : playback.artists_get())
        names.push_back(U(artist));
    EXPECT_EQ(names, (std::vector<std::u16string> { u"Abba", u"Queen" }));
    names.clear();
    for (const String& album : playback.albums_get(W(u"Abba")))
        names.push_back(U(album));
    EXPECT_EQ(names, (std::vector<std::u16string> { u"Arrival", u"Gold (1992)" }));
    ASSERT_TRUE(playback.album_play(W(u"Abba"), W(u"Gold (1992)")));
    EXPECT_EQ(file_read(data_folder + "/playlist.m3u"),
        "#EXTM3U\r\n/m/abba/gold (1992)/2 - Two.mp3\r\n/m/abba/gold (1992)/10 - Ten.mp3\r\n");
    EXPECT_EQ(library.songs.row(0).picks, 1);

    library.playlist_box = W(u"/old.mp3");
    playback.selection_to_playlist({ 3, 2 });
    EXPECT_EQ(U(library.playlist_box), u"/old.mp3\r\n/m/Queen/Jazz/y.mp3\r\n/m/abba/arrival/x.mp3");
    EXPECT_TRUE(playback.playlist_line_rating_zero(W(u"  /M/QUEEN/jazz/Y.mp3 ")));
    EXPECT_EQ(library.songs.row(3).rating1, 0);
    EXPECT_EQ(library.songs.row(3).rating2, 0);
    EXPECT_FALSE(playback.playlist_line_rating_zero(W(u"/none.mp3")));
    EXPECT_EQ(notices_take(), std::vector<std::string> { "Song not found." });

    EXPECT_FALSE(playback.selection_play({}));
    EXPECT_EQ(notices_take().size(), 1u);
    EXPECT_FALSE(playback.selection_play({ 3 })); // the file does not exist
    EXPECT_EQ(
        notices_take(), std::vector<std::string> { "The song \"/m/Queen/Jazz/y.mp3\" does not exist." });
    // A window installs its own report (with an answer that explores the folder): it gets the path.
    std::vector<std::u16string> reported;
    playback.missing_song_report = [&](const String& path) { reported.push_back(U(path)); };
    EXPECT_FALSE(playback.selection_play({ 3 }));
    EXPECT_EQ(reported, std::vector<std::u16string> { u"/m/Queen/Jazz/y.mp3" });
    EXPECT_TRUE(notices_take().empty());
}

// A real player reads what we write: short WAV, FLAC and MP3 files with names outside ASCII, a generated
// playlist of them, and mpv playing every entry of the M3U8 to its end.
TEST_F(PlayingTest, RealPlayerPlaysEveryEntryOfTheWrittenPlaylist)
{
    using namespace audio_test;
    if (std::system("command -v mpv > /dev/null") != 0)
        GTEST_FAIL() << "mpv is not installed (tools/packages.txt lists it)";
    player_runner_set(nullptr);
    const std::string music = home.at("Music/Bj\xc3\xb6"
                                      "rk/D\xc3\xa9"
                                      "but (1993)");
    std::filesystem::create_directories(music);
    const Bytes pcm = sine_pcm16(8820, 2, 44100);
    const std::string wav = music
        + "/01 - \xc3\x89t\xc3\xa9"
          ".wav";
    file_put(wav, wav_file(pcm, 2, 44100, 16));
    FlacFileCodec flac;
    BytesReader reader(pcm, 4096);
    WaveFormat format;
    const std::string flac_path = music
        + "/02 - \xe6\x97\xa5\xe6\x9c\xac"
          ".flac";
    ASSERT_TRUE(flac.flac_encode(reader, wide_from_utf8(flac_path), format, 8820));
    LameEncoder lame;
    String mp3 = wide_from_utf8(music
        + "/03 - \xd0\x9c\xd0\xb8\xd1\x80"
          ".mp3");
    ASSERT_EQ(lame.file_encode(wide_from_utf8(wav), mp3), LAME_OK);

    for (const std::string& path : { wav, flac_path, utf8_from_wide(mp3) })
        library.songs.add(wide_from_utf8(path), 50);
    options.prevent_repetition = false;
    const uint64_t saved = random_state_set(7);
    GenerateResult generated;
    while (generated.text.is_empty() || wide_view(generated.text).find(u".flac") == std::u16string_view::npos
        || wide_view(generated.text).find(u".wav") == std::u16string_view::npos
        || wide_view(generated.text).find(u".mp3") == std::u16string_view::npos)
        generated = playlist_generate(library, options, {}, 6);
    random_state_set(saved);

    const std::string done = home.at("mpv.exit");
    const std::string log = home.at("mpv.log");
    options.use_player = true;
    options.player = wide_from_utf8(write_script("player",
        "mpv --no-config --ao=null --ao-null-untimed --vo=null --msg-level=all=info --playlist=\"$1\" > \""
            + log + "\" 2>&1\necho $? > \"" + done + ".part\"\nmv \"" + done + ".part\" \"" + done + "\"\n"));
    Playback playback(library, options);
    ASSERT_TRUE(playback.play_text(generated.text));
    EXPECT_EQ(utf8_from_wide(playback.last_playlist_path()), data_folder + "/playlist.m3u8");
    ASSERT_TRUE(file_wait(done, 120)) << file_read(log);
    const std::string output = file_read(log);
    EXPECT_EQ(file_read(done), "0\n") << output;
    size_t entries = 0;
    std::u16string_view rest = wide_view(generated.text);
    while (!rest.empty()) {
        const size_t end = rest.find(u"\r\n");
        const std::string path = utf8_from_wide(wide_string(rest.substr(0, end)));
        rest.remove_prefix(end + 2);
        ++entries;
        EXPECT_NE(output.find("Playing: " + path), std::string::npos) << path << "\n" << output;
    }
    EXPECT_EQ(entries, 6u);
    EXPECT_EQ(output.find("Errors when loading file"), std::string::npos) << output;
    EXPECT_NE(output.find("Exiting... (End of file)"), std::string::npos) << output;
}

// mpv reads the narrow playlist: a Windows-1252 name, a marked UTF-8 name and a relative name that
// starts with '#', each a short WAV file on disk.
TEST_F(PlayingTest, RealPlayerReadsTheNarrowPlaylist)
{
    using namespace audio_test;
    if (std::system("command -v mpv > /dev/null") != 0)
        GTEST_FAIL() << "mpv is not installed (tools/packages.txt lists it)";
    std::filesystem::create_directories(data_folder);
    const Bytes wav = wav_file(sine_pcm16(4410, 1, 44100), 1, 44100, 16);
    const std::string cafe = data_folder + "/Caf\xc3\xa9.wav";
    const std::string japan = data_folder + "/\xe6\x97\xa5\xe6\x9c\xac.wav";
    const std::string hash = data_folder + "/#1 hit.wav";
    for (const std::string& path : { cafe, japan, hash })
        file_put(path, wav);
    options.always_m3u = true;
    Playback playback(library, options);
    // The folder is ASCII: the narrow path of the first name is the folder and "Caf" 0xE9 ".wav".
    const String text((data_folder + "/Caf\xe9.wav\r\n|" + japan + "\r\n#1 hit.wav").c_str());
    ASSERT_TRUE(playback.play_text_ansi(text));
    const std::string playlist = data_folder + "/playlist.m3u";
    ASSERT_EQ(g_launched.size(), 1u);
    EXPECT_EQ(g_launched[0].back(), playlist);
    const std::string log = home.at("mpv-narrow.log");
    const int status
        = std::system(("mpv --no-config --ao=null --ao-null-untimed --vo=null --msg-level=all=info '"
            + playlist + "' > '" + log + "' 2>&1")
                          .c_str());
    const std::string output = file_read(log);
    EXPECT_EQ(status, 0) << output;
    for (const std::string& path : { cafe, japan })
        EXPECT_NE(output.find("Playing: " + path), std::string::npos) << path << "\n" << output;
    EXPECT_NE(output.find("#1 hit.wav"), std::string::npos) << output;
    EXPECT_EQ(output.find("Cannot open"), std::string::npos) << output;
    EXPECT_EQ(output.find("Errors when loading file"), std::string::npos) << output;
}

} // namespace playing_test
