// The program as a script runs it on a machine without a display (DISPLAY unset): command-line jobs
// that end by themselves with an exit code that tells how they went and their messages on standard
// error, Server Mode ended by a client's "<UNPLUG>", and the command line's own conventions.

#include "app/library/song_text.h"
#include "app/remote/remote_client.h"
#include "framework/controls/editbox/editbox.h"
#include "framework/persistence/file_backup.h"
#include "framework/persistence/record_file.h"
#include "framework/platform/path.h"
#include "tests/app/journeys/journey_support.h"
#include "tests/app/remote_test_host.h"
#include "tests/app/wav_fixture.h"

#include <algorithm>
#include <fcntl.h>
#include <functional>
#include <linux/fs.h>
#include <map>
#include <set>
#include <sys/ioctl.h>
#include <sys/stat.h>
#include <unistd.h>

namespace headless_job_journey_test {

namespace {

    using namespace journey;

    // Long enough for a debug build with sanitizers on a busy machine: a job that has not ended by
    // then waits for someone who is not there.
    constexpr int JOB_END_MS = 60000;
    // A failing job ends at once with its message.
    constexpr int FAILED_JOB_END_MS = 10000;

    class HeadlessJobJourneyTest : public JourneyTest {
    protected:
        // Runs the program to its end without a display; false when it had to be stopped.
        bool job_run(ProgramRun& run, const std::vector<std::string>& arguments, int timeout_ms,
            const std::string& path_variable = std::string())
        {
            if (!run.start(arguments, environment(false, path_variable), home.path(), "job"))
                return false;
            return run.wait(timeout_ms);
        }
        // A project at path of count songs, "/music/Artist <i % artists>/<i> Song.mp3", and the desktop's
        // opener replaced by a stand-in that records what it is handed in "player-argv".
        void artist_project_make(const std::string& project, int32_t count, int32_t artists)
        {
            std::vector<std::string> songs;
            for (int32_t i = 0; i < count; ++i)
                songs.push_back(
                    "/music/Artist " + std::to_string(i % artists) + "/" + std::to_string(i) + " Song.mp3");
            ASSERT_NO_FATAL_FAILURE(project_make(project, songs));
            player_stand_in_write(bin + "/xdg-open", home.at("player-argv"));
        }
        // Two jobs ("-g -c"), one on each name, started while this test holds the turn at the file (UTF-16
        // path), so that both are under way together whatever the machine's pace, then let go: both end
        // well and say nothing.
        void two_jobs_at_once(
            const String& held_wide, const std::string& first_name, const std::string& second_name)
        {
            FileTurn held;
            ASSERT_EQ(held.take_wide(held_wide, 0), FileTurnResult::Taken);
            ProgramRun first;
            ProgramRun second;
            ASSERT_TRUE(first.start({ "-g", "-c", first_name }, environment(false), home.path(), "first"));
            ASSERT_TRUE(second.start({ "-g", "-c", second_name }, environment(false), home.path(), "second"));
            // Both started and waiting for the turn (a pace for the eye only: whatever they reached by
            // then, neither reads the project before the turn is let go).
            std::this_thread::sleep_for(std::chrono::milliseconds(300));
            held.release();
            for (ProgramRun* run : { &first, &second }) {
                ASSERT_TRUE(run->wait(JOB_END_MS)) << "a job did not end";
                EXPECT_EQ(run->exit_code, COMMAND_LINE_EXIT_DONE) << run->errors();
                EXPECT_EQ(run->errors(), "");
            }
        }
        // Every file in the per-user backups folder, sorted by path.
        std::vector<std::filesystem::path> backup_files() const
        {
            std::vector<std::filesystem::path> found;
            for (const auto& entry : std::filesystem::recursive_directory_iterator(home.at(".local/share")))
                if (entry.is_regular_file()
                    && entry.path().parent_path().parent_path().filename() == "Project Backups")
                    found.push_back(entry.path());
            std::sort(found.begin(), found.end());
            return found;
        }
    };

    // "-g -c" on a project of 10,000 songs generates, hands the playlist to the desktop's opener (a
    // stand-in) and saves; two runs on copies of one project hand over different playlists, since the
    // generator is seeded at every start.
    TEST_F(HeadlessJobJourneyTest, GeneratePlaySaveOnATenThousandSongProjectDiffersFromRunToRun)
    {
        std::vector<std::string> songs;
        for (int32_t i = 0; i < 10000; ++i)
            songs.push_back("/music/Artist " + std::to_string(i % 211) + "/Album " + std::to_string(i % 13)
                + "/" + std::to_string(i) + " Song.mp3");
        const std::string original = home.at("original.qvp");
        ASSERT_NO_FATAL_FAILURE(project_make(original, songs));
        const std::string received = home.at("player-argv");
        player_stand_in_write(bin + "/xdg-open", received);

        std::vector<std::string> playlists;
        for (const char* name : { "first.qvp", "second.qvp" }) {
            SCOPED_TRACE(name);
            const std::string project = home.at(name);
            std::filesystem::copy_file(original, project);
            std::filesystem::remove(received);
            ProgramRun run;
            ASSERT_TRUE(job_run(run, { "-g", "-c", project }, JOB_END_MS)) << "the job did not end";
            EXPECT_EQ(run.exit_code, COMMAND_LINE_EXIT_DONE) << run.errors();
            // Nothing on standard error: no message, and no complaint of the sound library.
            EXPECT_EQ(run.errors(), "");
            ASSERT_TRUE(file_await(received, 5000));
            const std::string handed = file_text(received);
            ASSERT_TRUE(job_playlist_handed(data_folder, project, handed)) << handed;
            const std::string playlist_path = handed.substr(0, handed.size() - 1);
            const std::string playlist = file_text(playlist_path);
            EXPECT_EQ(playlist.rfind("#EXTM3U\r\n/music/Artist ", 0), 0u) << playlist.substr(0, 200);
            playlists.push_back(playlist);
            // Saved: the project now holds the playlist's 100 picks.
            TembrolaProject saved;
            ASSERT_EQ(saved.project_open(String(project.c_str()), PROJECT_SILENT), PROJECT_OPENED);
            int32_t picks = 0;
            for (int32_t row = 0; row < saved.library.songs.count(); ++row)
                picks += saved.library.songs.row(row).picks;
            EXPECT_EQ(picks, 100);
        }
        ASSERT_EQ(playlists.size(), 2u);
        EXPECT_NE(playlists[0], playlists[1]) << "the same \"random\" playlist at every start";
    }

    // Songs whose names hold a line break, in a project saved before Find All left such files out: a
    // job hands over a playlist of one line a song, leaves them out and names them on standard error,
    // and ends as done; with nothing else to play it fails. "-ps" refuses such a name.
    TEST_F(HeadlessJobJourneyTest, NamesWithALineBreakAreLeftOutOfEveryPlaylistAndNamed)
    {
        const std::vector<std::string> broken
            = { "/music/Artist 1/new\nline.mp3", "/music/Artist 2/carriage\rreturn.mp3" };
        // Two of five songs: in the hundred songs taken, each of them is drawn (all but surely).
        const std::vector<std::string> good
            = { "/music/Artist 1/1 Song.mp3", "/music/Artist 2/2 Song.mp3", "/music/Artist 3/3 Song.mp3" };
        const std::vector<std::string> songs = { good[0], broken[0], good[1], broken[1], good[2] };
        const std::string project = home.at("mixed.qvp");
        ASSERT_NO_FATAL_FAILURE(project_make(project, songs));
        const std::string received = home.at("player-lines");
        player_line_reader_write(bin + "/xdg-open", received);

        ProgramRun run;
        ASSERT_TRUE(job_run(run, { "-g", "-c", project }, JOB_END_MS)) << "the job did not end";
        EXPECT_EQ(run.exit_code, COMMAND_LINE_EXIT_DONE) << run.errors();
        ASSERT_TRUE(file_await(received, 5000));
        const std::string entries = file_text(received);
        EXPECT_EQ(std::count(entries.begin(), entries.end(), '\n'), 100) << "one entry a song";
        std::istringstream lines(entries);
        for (std::string line; std::getline(lines, line);)
            EXPECT_NE(std::find(good.begin(), good.end(), line), good.end()) << line;
        EXPECT_NE(run.errors().find("2 songs were left out: their paths hold a line break, which would split "
                                    "each into two lines of a playlist."),
            std::string::npos)
            << run.errors();
        EXPECT_NE(run.errors().find("/music/Artist 1/new\\nline.mp3"), std::string::npos) << run.errors();
        EXPECT_NE(run.errors().find("/music/Artist 2/carriage\\rreturn.mp3"), std::string::npos)
            << run.errors();

        // Nothing but such songs: nothing is played, and the job fails with their names.
        const std::string only_broken = home.at("broken.qvp");
        ASSERT_NO_FATAL_FAILURE(project_make(only_broken, broken));
        std::filesystem::remove(received);
        ProgramRun failed;
        ASSERT_TRUE(job_run(failed, { "-g", "-c", only_broken }, JOB_END_MS)) << "the job did not end";
        EXPECT_EQ(failed.exit_code, COMMAND_LINE_EXIT_FAILED) << failed.errors();
        EXPECT_NE(failed.errors().find("No songs qualified to be played."), std::string::npos)
            << failed.errors();
        EXPECT_NE(failed.errors().find("/music/Artist 1/new\\nline.mp3"), std::string::npos)
            << failed.errors();

        // One song given on the command line: refused, the player never started.
        ProgramRun song;
        ASSERT_TRUE(job_run(song, { "-c", "-ps" + broken[0], project }, JOB_END_MS)) << "the job did not end";
        EXPECT_EQ(song.exit_code, COMMAND_LINE_EXIT_FAILED) << song.errors();
        EXPECT_NE(
            song.errors().find("The file \"/music/Artist 1/new\\nline.mp3\" cannot be handed to a media "
                               "player"),
            std::string::npos)
            << song.errors();
        EXPECT_FALSE(std::filesystem::exists(received)) << file_text(received);
    }

    // A project saved by the window with every song unrated, played at a rating of 1, and the rating
    // importance at its maximum: the job hands over the 100 songs asked for. Where the library cannot
    // give the length asked, the job says how many it has and why, and plays them.
    TEST_F(HeadlessJobJourneyTest, AJobGivesTheLengthAskedOrSaysWhyNot)
    {
        std::vector<std::string> songs;
        for (int32_t i = 0; i < 10000; ++i)
            songs.push_back("/music/Artist " + std::to_string(i % 25) + "/Album " + std::to_string(i % 4)
                + "/" + std::to_string(i % 20 + 1) + " Song " + std::to_string(i) + ".mp3");
        const std::vector<std::pair<const char*, Var>> rules = { { "PlayUnrated", Var(true) },
            { "UnratedRating", Var(String("1")) }, { "UseRatingFactor", Var(true) },
            { "RatingFactor", Var(100) }, { "PreventRepetition", Var(true) },
            { "ConsecutiveArtist", Var(true) }, { "ArtistRepetition", Var(String("8")) },
            { "ConsecutiveName", Var(true) }, { "NameRepetition", Var(String("8")) } };
        const std::string project = home.at("unrated.qvp");
        ASSERT_NO_FATAL_FAILURE(project_make(project, songs, rules, false));
        const std::string received = home.at("player-lines");
        player_line_reader_write(bin + "/xdg-open", received);

        ProgramRun run;
        ASSERT_TRUE(job_run(run, { "-g", "-c", project }, JOB_END_MS)) << "the job did not end";
        EXPECT_EQ(run.exit_code, COMMAND_LINE_EXIT_DONE) << run.errors();
        EXPECT_EQ(run.errors(), "");
        ASSERT_TRUE(file_await(received, 5000));
        std::string entries = file_text(received);
        EXPECT_EQ(std::count(entries.begin(), entries.end(), '\n'), 100);

        // Three songs, a memory of three files: five cannot be had.
        const std::string small = home.at("small.qvp");
        ASSERT_NO_FATAL_FAILURE(project_make(small, { "/music/A/1.mp3", "/music/B/2.mp3", "/music/C/3.mp3" },
            { { "ListLength", Var(String("5")) }, { "NorepeatCustom", Var(true) },
                { "Norepeat", Var(String("3")) } }));
        std::filesystem::remove(received);
        ProgramRun short_run;
        ASSERT_TRUE(job_run(short_run, { "-g", "-c", small }, JOB_END_MS)) << "the job did not end";
        EXPECT_EQ(short_run.exit_code, COMMAND_LINE_EXIT_DONE) << short_run.errors();
        EXPECT_NE(
            short_run.errors().find("Generate Playlist: Only 3 of the 5 songs asked for are in the playlist"),
            std::string::npos)
            << short_run.errors();
        EXPECT_NE(short_run.errors().find("as files chosen too recently"), std::string::npos)
            << short_run.errors();
        ASSERT_TRUE(file_await(received, 5000));
        entries = file_text(received);
        EXPECT_EQ(std::count(entries.begin(), entries.end(), '\n'), 3);
    }

    // A library whose rows and texts take large blocks of their own (220,000 rows: over 8 MiB of rows),
    // through the real program twice: the second job opens what the first saved. Every path comes back
    // as it was made, in its row, and the picks of both playlists are counted.
    TEST_F(HeadlessJobJourneyTest, TwoJobsOnALibraryInLargeBlocksKeepEveryRowAndCountEveryPick)
    {
        constexpr int32_t SONGS = 220000;
        static_assert(SONGS * sizeof(SongRow) > MEMORY_LARGE_BLOCK_FROM);
        std::vector<std::string> songs;
        for (int32_t i = 0; i < SONGS; ++i)
            songs.push_back("/music/Artist " + std::to_string(i % 3001) + "/Album " + std::to_string(i % 17)
                + "/" + std::to_string(i) + " Song.mp3");
        const std::string project = home.at("large.qvp");
        ASSERT_NO_FATAL_FAILURE(project_make(project, songs));
        player_stand_in_write(bin + "/xdg-open", home.at("player-argv"));

        for (int job = 1; job <= 2; ++job) {
            SCOPED_TRACE(job);
            ProgramRun run;
            ASSERT_TRUE(job_run(run, { "-g", "-c", project }, JOB_END_MS)) << "the job did not end";
            EXPECT_EQ(run.exit_code, COMMAND_LINE_EXIT_DONE) << run.errors();
            EXPECT_EQ(run.errors(), "");
        }
        TembrolaProject saved;
        ASSERT_EQ(saved.project_open(String(project.c_str()), PROJECT_SILENT), PROJECT_OPENED);
        ASSERT_EQ(saved.library.songs.count(), SONGS);
        int32_t differing = 0;
        int64_t picks = 0;
        for (int32_t row = 0; row < SONGS; ++row) {
            const SongRow& song = saved.library.songs.row(row);
            differing += song.file != wide_from_utf8(songs[size_t(row)]);
            picks += song.picks == SONG_NUMBER_EMPTY ? 0 : song.picks;
        }
        EXPECT_EQ(differing, 0);
        EXPECT_EQ(picks, 200) << "two playlists of 100 songs";
    }

    // The number of rows picked in a project file, and its "TotalGenerated".
    std::pair<int64_t, uint32_t> picks_in(const std::string& project)
    {
        TembrolaProject saved;
        if (saved.project_open(String(project.c_str()), PROJECT_SILENT) != PROJECT_OPENED)
            return { -1, 0 };
        int64_t picks = 0;
        for (int32_t row = 0; row < saved.library.songs.count(); ++row) {
            const SongRow& song = saved.library.songs.row(row);
            picks += song.picks == SONG_NUMBER_EMPTY ? 0 : song.picks;
        }
        return { picks, saved.library.total_generated };
    }

    // Two jobs on one project at once, as two cron jobs that overlap start them: they take turns at the
    // project, so the second reads what the first saved, and both jobs' picks and memory are kept. The
    // test holds the project's turn while it starts each pair, so that both are under way together
    // whatever the machine's pace, then lets it go. Each player gets a whole playlist of its own job's
    // making. Held for the whole of a short wait, the turn keeps a job out: it says that the project is
    // in use and ends with code 3, and the project is left as it was.
    TEST_F(HeadlessJobJourneyTest, TwoJobsAtOnceOnOneProjectTakeTurnsAndKeepBothJobsPicks)
    {
        std::vector<std::string> songs;
        for (int32_t i = 0; i < 3000; ++i)
            songs.push_back("/music/Artist " + std::to_string(i % 97) + "/Album " + std::to_string(i % 11)
                + "/" + std::to_string(i) + " Song.mp3");
        const std::string project = home.at("party.qvp");
        ASSERT_NO_FATAL_FAILURE(project_make(project, songs));
        // The stand-in player keeps a copy of the list it was handed.
        const std::string lists = home.at("lists");
        std::filesystem::create_directories(lists);
        script_write(bin + "/xdg-open",
            "cp \"$1\" '" + lists + "/'$$.part && mv '" + lists + "/'$$.part '" + lists + "/'$$.m3u\n");
        String project_wide;
        ASSERT_TRUE(path_to_wide(String(project.c_str()), project_wide));

        constexpr int PAIRS = 5;
        for (int pair = 1; pair <= PAIRS; ++pair) {
            SCOPED_TRACE(pair);
            ASSERT_NO_FATAL_FAILURE(two_jobs_at_once(project_wide, project, project));
            const auto [picks, generated] = picks_in(project);
            EXPECT_EQ(picks, 200 * pair) << "a job's picks were lost";
            EXPECT_EQ(generated, uint32_t(200 * pair)) << "a job's memory was lost";
        }
        // Every player got a whole list: the header and a hundred songs of the project.
        const auto deadline = std::chrono::steady_clock::now() + std::chrono::milliseconds(JOB_END_MS);
        std::vector<std::string> received;
        while (received.size() < size_t(2 * PAIRS) && std::chrono::steady_clock::now() < deadline) {
            received.clear();
            for (const auto& entry : std::filesystem::directory_iterator(lists))
                if (entry.path().extension() == ".m3u")
                    received.push_back(entry.path().string());
            std::this_thread::sleep_for(std::chrono::milliseconds(20));
        }
        ASSERT_EQ(received.size(), size_t(2 * PAIRS));
        for (const std::string& list : received) {
            const std::string text = file_text(list);
            ASSERT_EQ(text.rfind("#EXTM3U\r\n", 0), 0u) << list;
            int32_t entries = 0;
            for (size_t at = text.find("\r\n") + 2; at < text.size();) {
                const size_t end = text.find("\r\n", at);
                ASSERT_NE(end, std::string::npos) << "a cut list: " << list;
                const std::string entry = text.substr(at, end - at);
                EXPECT_TRUE(std::find(songs.begin(), songs.end(), entry) != songs.end()) << entry;
                ++entries;
                at = end + 2;
            }
            EXPECT_EQ(entries, 100) << list;
        }

        // Kept out: a job that waits a second (TEMBROLA_PROJECT_WAIT) while the turn is held throughout.
        const std::string before = file_text(project);
        FileTurn held;
        ASSERT_EQ(held.take_wide(project_wide, 0), FileTurnResult::Taken);
        std::vector<std::string> short_wait = environment(false);
        short_wait.push_back("TEMBROLA_PROJECT_WAIT=1");
        ProgramRun kept_out;
        ASSERT_TRUE(kept_out.start({ "-g", "-c", project }, short_wait, home.path(), "kept-out"));
        ASSERT_TRUE(kept_out.wait(JOB_END_MS)) << "the job did not end";
        EXPECT_EQ(kept_out.exit_code, COMMAND_LINE_EXIT_FAILED) << kept_out.errors();
        EXPECT_EQ(kept_out.errors(),
            "Error: The project \"" + project
                + "\" is in use: another copy of Tembrola (a command-line job, or a save in its window) has "
                  "kept it for 1 second.  Try again when it is done.\n");
        EXPECT_EQ(file_text(project), before);
        // It handed nothing to a player: it never read the project.
        EXPECT_EQ(
            std::distance(std::filesystem::directory_iterator(lists), std::filesystem::directory_iterator()),
            2 * PAIRS);
    }

    // Two jobs on two projects at once under one home, as two cron lines start them: every player gets
    // the list of the job that started it (the stand-in player takes a moment before it reads what it
    // was handed, as a real one does, and names its copy after the job, its parent). Twenty pairs leave
    // one playlist file for each project in the data folder, and nothing else there.
    TEST_F(HeadlessJobJourneyTest, TwoJobsOnTwoProjectsAtOnceHandEachPlayerItsOwnProjectsList)
    {
        struct Project {
            std::string path;
            std::vector<std::string> songs;
        };
        Project projects[2] = { { home.at("lounge.qvp"), {} }, { home.at("garden.qvp"), {} } };
        for (int i = 0; i < 300; ++i) {
            projects[0].songs.push_back(
                "/music/lounge/Artist " + std::to_string(i % 17) + "/" + std::to_string(i) + " Song.mp3");
            projects[1].songs.push_back(
                "/music/garden/Artist " + std::to_string(i % 17) + "/" + std::to_string(i) + " Song.mp3");
        }
        for (const Project& project : projects)
            ASSERT_NO_FATAL_FAILURE(project_make(project.path, project.songs));
        const std::string lists = home.at("lists");
        std::filesystem::create_directories(lists);
        script_write(bin + "/xdg-open",
            "sleep 0.3\ncp \"$1\" '" + lists + "/'$PPID.part && mv '" + lists + "/'$PPID.part '" + lists
                + "/'$PPID.m3u\n");

        constexpr int PAIRS = 20;
        std::map<pid_t, const Project*> started; // each job's process, and its project
        for (int pair = 1; pair <= PAIRS; ++pair) {
            SCOPED_TRACE(pair);
            ProgramRun runs[2];
            for (int i = 0; i < 2; ++i) {
                ASSERT_TRUE(runs[i].start({ "-g", "-c", projects[i].path }, environment(false), home.path(),
                    "job" + std::to_string(i)));
                started[runs[i].pid()] = &projects[i];
            }
            for (ProgramRun& run : runs) {
                ASSERT_TRUE(run.wait(JOB_END_MS)) << "a job did not end";
                EXPECT_EQ(run.exit_code, COMMAND_LINE_EXIT_DONE) << run.errors();
                EXPECT_EQ(run.errors(), "");
            }
        }
        ASSERT_EQ(started.size(), size_t(2 * PAIRS));
        int wrong = 0;
        for (const auto& [job, project] : started) {
            SCOPED_TRACE(project->path);
            const std::string list = lists + "/" + std::to_string(job) + ".m3u";
            ASSERT_TRUE(file_await(list, JOB_END_MS)) << "the player of job " << job << " was not started";
            const std::string text = file_text(list);
            ASSERT_EQ(text.rfind("#EXTM3U\r\n", 0), 0u) << list;
            int32_t entries = 0;
            int32_t own = 0;
            for (size_t at = text.find("\r\n") + 2; at < text.size();) {
                const size_t end = std::min(text.find("\r\n", at), text.size());
                const std::string entry = text.substr(at, end - at);
                own += std::find(project->songs.begin(), project->songs.end(), entry) != project->songs.end();
                ++entries;
                at = end + 2;
            }
            EXPECT_EQ(entries, 100) << list;
            wrong += own != entries;
        }
        EXPECT_EQ(wrong, 0) << "players handed another job's list";
        // Every list in the data folder is one job's own: as many of each project as it had jobs.
        size_t playlists = 0;
        for (const auto& entry : std::filesystem::directory_iterator(data_folder))
            playlists += entry.path().extension() == ".m3u" || entry.path().extension() == ".m3u8";
        EXPECT_EQ(job_playlists(data_folder, projects[0].path).size(), size_t(PAIRS));
        EXPECT_EQ(job_playlists(data_folder, projects[1].path).size(), size_t(PAIRS));
        EXPECT_EQ(playlists, size_t(2 * PAIRS));
    }

    // A job on a project that has no backups yet keeps the project as it was among its backups without
    // copying it (the saved project took its name, and the old file itself is the backup) and one copy
    // of the state just saved: the backups folder holds those two and nothing else.
    TEST_F(HeadlessJobJourneyTest, AJobKeepsTheProjectItReplacedAsItsBackupAndCopiesOnlyTheSavedState)
    {
        const std::string project = home.at("library.qvp");
        ASSERT_NO_FATAL_FAILURE(artist_project_make(project, 2000, 97));
        struct stat before { };
        ASSERT_EQ(::stat(project.c_str(), &before), 0);
        const std::string original = file_text(project);

        ProgramRun run;
        ASSERT_TRUE(job_run(run, { "-g", "-c", project }, JOB_END_MS)) << "the job did not end";
        EXPECT_EQ(run.exit_code, COMMAND_LINE_EXIT_DONE) << run.errors();

        const std::vector<std::filesystem::path> backups = backup_files();
        ASSERT_EQ(backups.size(), 2u);
        EXPECT_EQ(backups[0].extension(), ".bk0");
        EXPECT_EQ(backups[1].extension(), ".bk1");
        EXPECT_EQ(file_text(backups[0].string()), file_text(project));
        EXPECT_NE(file_text(project), original);
        EXPECT_EQ(file_text(backups[1].string()), original);
        struct stat older { };
        ASSERT_EQ(::stat(backups[1].c_str(), &older), 0);
        EXPECT_EQ(older.st_ino, before.st_ino);
    }

    // A project reached through a link, as a crontab names the one it plays today: a job through the link
    // and one through the file's own name, both started while the file's turn is held, take turns at the
    // one file. The link is still a link afterwards, the file holds both jobs' picks, and the backups are
    // filed under the file's own name only.
    TEST_F(HeadlessJobJourneyTest, JobsThroughALinkAndThroughTheFilesOwnNameTakeTurnsAtTheOneFile)
    {
        std::vector<std::string> songs;
        for (int32_t i = 0; i < 2000; ++i)
            songs.push_back(
                "/music/Artist " + std::to_string(i % 97) + "/" + std::to_string(i) + " Song.mp3");
        std::filesystem::create_directories(home.at("venue"));
        const std::string real = std::filesystem::canonical(home.path()).string() + "/venue/p.qvp";
        ASSERT_NO_FATAL_FAILURE(project_make(real, songs));
        player_stand_in_write(bin + "/xdg-open", home.at("player-argv"));
        const std::string link = home.at("current.qvp");
        std::filesystem::create_symlink(real, link);
        String real_wide;
        ASSERT_TRUE(path_to_wide(String(real.c_str()), real_wide));

        constexpr int ROUNDS = 3;
        for (int round = 1; round <= ROUNDS; ++round) {
            SCOPED_TRACE(round);
            ASSERT_NO_FATAL_FAILURE(two_jobs_at_once(real_wide, link, real));
            ASSERT_TRUE(std::filesystem::is_symlink(std::filesystem::symlink_status(link)));
            EXPECT_EQ(std::filesystem::read_symlink(link).string(), real);
            const auto [picks, generated] = picks_in(real);
            EXPECT_EQ(picks, 200 * round) << "a job's picks were lost";
            EXPECT_EQ(generated, uint32_t(200 * round)) << "a job's memory was lost";
        }
        String key;
        ASSERT_TRUE(backup_key_make(real_wide, key));
        const std::vector<std::filesystem::path> backups = backup_files();
        ASSERT_FALSE(backups.empty());
        for (const std::filesystem::path& backup : backups)
            EXPECT_EQ(backup.stem().string(), std::string(key.data())) << backup;
        // Nothing was left beside the link or the file.
        for (const auto& entry : std::filesystem::directory_iterator(home.path()))
            EXPECT_EQ(entry.path().filename().string().rfind(".current.qvp", 0), std::string::npos)
                << entry.path();
        EXPECT_EQ(std::distance(std::filesystem::directory_iterator(home.at("venue")),
                      std::filesystem::directory_iterator()),
            1);
    }

    // The folder of the turns' lock files is the user's alone: one made open to all is closed again and
    // used, and one line of standard error says so. One that is a link or another user's is not used: the
    // job goes on without a turn and says so on one line of standard error.
    TEST_F(HeadlessJobJourneyTest, AJobOnlyUsesATurnsFolderOfTheUsersAloneAndSaysWhenItHasNone)
    {
        const std::string project = home.at("turns.qvp");
        ASSERT_NO_FATAL_FAILURE(artist_project_make(project, 500, 37));
        const std::string turns = home.at(".cache/Corvane/Turns");
        const std::string elsewhere = home.at("elsewhere");
        const std::string without_turn = "Tembrola: The project \"" + project
            + "\" is used without its turn: its lock cannot be kept in \"" + turns
            + "\", which must be a folder of this user's alone (not a link).  Another copy of Tembrola may "
              "work "
              "on it at the same time.\n";
        struct Case {
            const char* name;
            std::function<void()> make;
            std::string said;
        };
        const Case cases[] = {
            { "open to all", [&] { std::filesystem::permissions(turns, std::filesystem::perms::all); },
                "Tembrola: The folder \"" + turns
                    + "\" was open to other users (mode 0777); it is now this user's alone (mode 0700).\n" },
            { "a link",
                [&] {
                    std::filesystem::remove_all(turns);
                    std::filesystem::create_directory_symlink(elsewhere, turns);
                },
                without_turn },
            { "another user's", [&] { ASSERT_EQ(::chown(turns.c_str(), 65534, 65534), 0); }, without_turn },
        };
        for (const Case& one : cases) {
            SCOPED_TRACE(one.name);
            if (::geteuid() != 0 && std::string(one.name) == "another user's")
                continue; // only the superuser can give a folder away
            std::filesystem::remove_all(home.at(".cache/Corvane"));
            std::filesystem::remove_all(elsewhere);
            std::filesystem::create_directories(elsewhere);
            std::filesystem::create_directories(turns);
            std::filesystem::permissions(home.at(".cache/Corvane"), std::filesystem::perms::owner_all);
            std::filesystem::permissions(turns, std::filesystem::perms::owner_all);
            one.make();
            ProgramRun run;
            ASSERT_TRUE(job_run(run, { "-g", "-c", project }, JOB_END_MS)) << "the job did not end";
            EXPECT_EQ(run.exit_code, COMMAND_LINE_EXIT_DONE) << run.errors();
            EXPECT_EQ(run.errors(), one.said);
            EXPECT_TRUE(std::filesystem::is_empty(elsewhere)) << "a lock was made where the link leads";
            if (one.said.find("without its turn") == std::string::npos) {
                struct stat info { };
                ASSERT_EQ(::lstat(turns.c_str(), &info), 0);
                EXPECT_EQ(info.st_mode & 07777, 0700u);
            }
        }
    }

    // TEMBROLA_PROJECT_WAIT that is no whole number of seconds from 0 to 3600 is ignored, and the job says
    // so on one line of standard error (and waits the usual 30 seconds); its job runs as ever.
    TEST_F(HeadlessJobJourneyTest, AProjectWaitThatIsNoNumberOfSecondsIsIgnoredAndSaidSo)
    {
        const std::string project = home.at("wait.qvp");
        ASSERT_NO_FATAL_FAILURE(artist_project_make(project, 200, 37));
        const struct {
            std::string value;
            std::string shown;
        } cases[] = {
            { "abc", "abc" },
            { "-1", "-1" },
            { "4000", "4000" },
            { "", "" },
            { "12abc", "12abc" },
            { " 30", " 30" },
            { "1\x1b[2J", "1\\x1B[2J" },
        };
        for (const auto& one : cases) {
            SCOPED_TRACE(one.value);
            std::vector<std::string> variables = environment(false);
            variables.push_back("TEMBROLA_PROJECT_WAIT=" + one.value);
            ProgramRun run;
            ASSERT_TRUE(run.start({ "-g", "-c", project }, variables, home.path(), "job"));
            ASSERT_TRUE(run.wait(JOB_END_MS)) << "the job did not end";
            EXPECT_EQ(run.exit_code, COMMAND_LINE_EXIT_DONE) << run.errors();
            EXPECT_EQ(run.errors(),
                "Tembrola: TEMBROLA_PROJECT_WAIT=\"" + one.shown
                    + "\" is not a number of seconds from 0 to 3600, so it was ignored: a copy waits 30 "
                      "seconds for its turn at a project.\n");
        }
    }

    // A job run again and again (from cron, say) keeps the twenty states before the one it saved, each
    // once and nothing else in the backups folder, once every process has ended; a project rewritten in
    // place between two jobs, with its size and modification time as they were, is still backed up before
    // the next job replaces it.
    TEST_F(HeadlessJobJourneyTest, JobsRunAgainAndAgainKeepEachSavedStateOnceAndARewrittenProjectToo)
    {
        const std::string project = home.at("library.qvp");
        ASSERT_NO_FATAL_FAILURE(artist_project_make(project, 300, 17));
        std::vector<std::string> saved; // the project after each job
        const auto job = [&] {
            ProgramRun run;
            ASSERT_TRUE(job_run(run, { "-g", "-c", project }, JOB_END_MS)) << "the job did not end";
            ASSERT_EQ(run.exit_code, COMMAND_LINE_EXIT_DONE) << run.errors();
            saved.push_back(file_text(project));
        };
        const auto backups = [&] {
            std::map<std::string, std::string> found; // extension: bytes
            for (const std::filesystem::path& backup : backup_files())
                found[backup.extension().string()] = file_text(backup.string());
            return found;
        };
        for (int n = 0; n < 22; ++n)
            ASSERT_NO_FATAL_FAILURE(job());
        std::map<std::string, std::string> found = backups();
        ASSERT_EQ(found.size(), 21u); // ".bk0" to ".bk20", no temporary and no deleted backup left
        for (int level = 0; level <= 20; ++level) {
            SCOPED_TRACE(level);
            ASSERT_EQ(found.count(".bk" + std::to_string(level)), 1u);
            EXPECT_EQ(found[".bk" + std::to_string(level)], saved[size_t(21 - level)]);
        }

        // Another program changes a letter of the playlist in place and puts the file's time back.
        std::string rewritten = saved.back();
        const size_t letter = rewritten.find("Song.mp3\r\n");
        ASSERT_NE(letter, std::string::npos);
        rewritten[letter + 6] = 'P';
        struct stat before { };
        ASSERT_EQ(::stat(project.c_str(), &before), 0);
        const int fd = ::open(project.c_str(), O_WRONLY | O_CLOEXEC);
        ASSERT_GE(fd, 0);
        ASSERT_EQ(::pwrite(fd, rewritten.data(), rewritten.size(), 0), ssize_t(rewritten.size()));
        ::close(fd);
        const struct timespec times[2] = { before.st_atim, before.st_mtim };
        ASSERT_EQ(::utimensat(AT_FDCWD, project.c_str(), times, 0), 0);
        ASSERT_NO_FATAL_FAILURE(job());
        found = backups();
        EXPECT_EQ(found.size(), 21u);
        EXPECT_EQ(found[".bk0"], saved.back());
        EXPECT_EQ(found[".bk1"], rewritten);
        EXPECT_EQ(found[".bk2"], saved[saved.size() - 2]);
    }

    // A job whose saved project cannot take the project's name (the file system refuses the rename: the
    // project file is immutable) ends with the save's message and its exit code; the project keeps its
    // bytes, nothing is left beside it, and the backups hold the project as it was and nothing of the
    // state that was never saved.
    TEST_F(HeadlessJobJourneyTest, AJobWhoseSaveCannotReplaceTheProjectKeepsNoBackupOfTheUnsavedState)
    {
        const std::string folder = home.at("projects");
        std::filesystem::create_directory(folder);
        const std::string project = folder + "/library.qvp";
        ASSERT_NO_FATAL_FAILURE(artist_project_make(project, 2000, 97));
        const std::string original = file_text(project);
        // The immutable bit of the project file, set or cleared; false where it cannot be.
        const auto immutable_set = [&](bool on) {
            const int fd = ::open(project.c_str(), O_RDONLY | O_CLOEXEC);
            if (fd < 0)
                return false;
            int flags = 0;
            bool done = ::ioctl(fd, FS_IOC_GETFLAGS, &flags) == 0;
            flags = on ? flags | FS_IMMUTABLE_FL : flags & ~FS_IMMUTABLE_FL;
            done = done && ::ioctl(fd, FS_IOC_SETFLAGS, &flags) == 0;
            ::close(fd);
            return done;
        };
        if (!immutable_set(true))
            GTEST_SKIP() << "this file system or user cannot make a file immutable";

        ProgramRun run;
        const bool ended = job_run(run, { "-g", "-c", project }, JOB_END_MS);
        EXPECT_TRUE(immutable_set(false));
        ASSERT_TRUE(ended) << "the job did not end";
        EXPECT_EQ(run.exit_code, COMMAND_LINE_EXIT_FAILED) << run.errors();
        EXPECT_NE(run.errors().find("Failed to replace project file"), std::string::npos) << run.errors();
        EXPECT_EQ(file_text(project), original);
        std::vector<std::string> beside;
        for (const auto& entry : std::filesystem::directory_iterator(folder))
            beside.push_back(entry.path().filename().string());
        EXPECT_EQ(beside, std::vector<std::string> { "library.qvp" });
        const std::vector<std::filesystem::path> backups = backup_files();
        ASSERT_EQ(backups.size(), 1u);
        EXPECT_EQ(backups[0].extension(), ".bk0");
        EXPECT_EQ(file_text(backups[0].string()), original);
    }

    // A project whose record is too large to copy (over 16 MiB: 24,000 songs under deep folders) is read
    // from the file's pages: the job opens it, generates, hands over and saves it in place of the file it
    // read, and the saved project holds every song as it was, with the playlist's picks.
    TEST_F(HeadlessJobJourneyTest, AProjectTooLargeToCopyIsOpenedAndSavedWhole)
    {
        std::string folders = "/music";
        for (int32_t depth = 0; depth < 12; ++depth)
            folders += "/A Folder Among Many In A Deep Library Tree " + std::to_string(depth);
        std::vector<std::string> songs;
        for (int32_t i = 0; i < 24000; ++i)
            songs.push_back(folders + "/Artist " + std::to_string(i % 977) + "/Album "
                + std::to_string(i % 31) + "/" + std::to_string(i) + " Song.mp3");
        const std::string project = home.at("large.qvp");
        ASSERT_NO_FATAL_FAILURE(project_make(project, songs));
        ASSERT_GT(std::filesystem::file_size(project), uintmax_t(RecordFile::RECORD_MAPPED_FROM));
        player_stand_in_write(bin + "/xdg-open", home.at("player-argv"));

        ProgramRun run;
        ASSERT_TRUE(job_run(run, { "-g", "-c", project }, JOB_END_MS)) << "the job did not end";
        EXPECT_EQ(run.exit_code, COMMAND_LINE_EXIT_DONE) << run.errors();
        TembrolaProject saved;
        ASSERT_EQ(saved.project_open(String(project.c_str()), PROJECT_SILENT), PROJECT_OPENED);
        ASSERT_EQ(saved.library.songs.count(), int32_t(songs.size()));
        int32_t picks = 0, differing = 0;
        for (int32_t row = 0; row < saved.library.songs.count(); ++row) {
            const SongRow& song = saved.library.songs.row(row);
            picks += song.picks;
            differing += song.file != wide_from_utf8(songs[size_t(row)]) || song.rating1 != 50 + row % 50;
        }
        EXPECT_EQ(differing, 0);
        EXPECT_EQ(picks, 100);
    }

    // A job builds its main window unseen: laid out with nominal font measures, never painted, so it
    // loads none of the drawing and text libraries. Its first start in a home picks the font faces it
    // stores from those installed, which asks the font configuration; later starts keep the faces
    // stored. Songs, options and controls of plain ASCII text need no Unicode library either. The
    // loader's own report of the libraries it starts (LD_DEBUG=files) is read.
    TEST_F(HeadlessJobJourneyTest, AJobLoadsNoDrawingOrTextLibraries)
    {
        const std::string project = home.at("unseen.qvp");
        ASSERT_NO_FATAL_FAILURE(project_make(project, song_files_make(20)));
        player_stand_in_write(bin + "/xdg-open", home.at("player-argv"));
        const char* const drawing[] = { "libcairo.so.2", "libpixman-1.so.0", "libX11.so.6", "libxcb.so.1",
            "libpng16.so.16", "libicuuc.so.72", "libicudata.so.72" };
        const char* const text[] = { "libfontconfig.so.1", "libfreetype.so.6", "libharfbuzz.so.0" };
        for (int start = 0; start < 2; ++start) {
            SCOPED_TRACE(start == 0 ? "first start" : "later start");
            std::vector<std::string> variables = environment(false);
            variables.push_back("LD_DEBUG=files");
            ProgramRun run;
            ASSERT_TRUE(run.start({ "-g", "-c", project }, variables, home.path(), "job"));
            ASSERT_TRUE(run.wait(JOB_END_MS)) << "the job did not end";
            EXPECT_EQ(run.exit_code, COMMAND_LINE_EXIT_DONE);
            const std::string report = run.errors();
            ASSERT_NE(report.find("calling init: "), std::string::npos) << "no loader report";
            const auto loaded = [&](const char* library) {
                return report.find(std::string("/") + library + "\n") != std::string::npos;
            };
            for (const char* library : drawing)
                EXPECT_FALSE(loaded(library)) << library;
            if (start == 1) {
                for (const char* library : text)
                    EXPECT_FALSE(loaded(library)) << library;
            }
        }
    }

    // Songs whose artists, albums and titles are written in other scripts (Latin letters beyond ASCII,
    // Cyrillic, Greek, CJK): the job compares and cases them with the framework's own tables, so it loads
    // no Unicode library either, and hands each name over whole. The loader's report tells a library
    // loaded at the start ("needed by") from one loaded at its first use ("dynamically loaded by"): where
    // this program is linked with ICU as a library needed at its start, nothing a job does can keep it
    // out, and the test says so instead of passing.
    TEST_F(HeadlessJobJourneyTest, AJobOnSongsNamedInOtherScriptsLoadsNoUnicodeLibrary)
    {
        const std::vector<std::string> songs
            = { "/music/Ärzte/Übermut - Café.mp3", "/music/ÄRZTE/Straße/ß - æøå.mp3",
                  "/music/Кино/Группа крови.mp3", "/music/Σωκράτης/Ωδή ΣΟΦΙΑΣ.mp3",
                  "/music/坂本龍一/戦場のメリー.mp3", "/music/İstanbul/ışık ﬁn.mp3" };
        const std::string project = home.at("scripts.qvp");
        ASSERT_NO_FATAL_FAILURE(project_make(project, songs));
        const std::string received = home.at("player-lines");
        player_line_reader_write(bin + "/xdg-open", received);
        std::vector<std::string> variables = environment(false);
        variables.push_back("LD_DEBUG=files");
        ProgramRun run;
        ASSERT_TRUE(run.start({ "-g", "-c", project }, variables, home.path(), "job"));
        ASSERT_TRUE(run.wait(JOB_END_MS)) << "the job did not end";
        const std::string report = run.errors();
        ASSERT_NE(report.find("calling init: "), std::string::npos) << "no loader report";
        // The loader's line for a library it maps: "file=NAME [0];  needed by PATH [0]" or "...;  dynamically
        // loaded by PATH [0]".
        const auto needed_by_program = [&](const std::string& library) {
            for (size_t at = report.find("file=" + library + " "); at != std::string::npos;
                 at = report.find("file=" + library + " ", at + 1)) {
                const std::string line = report.substr(at, report.find('\n', at) - at);
                if (line.find(std::string("needed by ") + TEMBROLA_PROGRAM + " ") != std::string::npos)
                    return true;
            }
            return false;
        };
        if (needed_by_program("libicuuc.so.72"))
            GTEST_SKIP() << "this program is linked with ICU as a library needed at its start (the lazy "
                            "binding of cmake/Tembrola.cmake is off in this tree): a job cannot keep it out";
        for (const char* library : { "libicuuc.so.72", "libicudata.so.72" })
            EXPECT_EQ(report.find(std::string("/") + library + "\n"), std::string::npos)
                << library << " was loaded";
        EXPECT_EQ(run.exit_code, COMMAND_LINE_EXIT_DONE);
        ASSERT_TRUE(file_await(received, 5000)) << "the player was not started";
        const std::string entries = file_text(received);
        EXPECT_EQ(std::count(entries.begin(), entries.end(), '\n'), 100) << "one entry a song";
        std::set<std::string> seen;
        std::istringstream lines(entries);
        for (std::string line; std::getline(lines, line);) {
            EXPECT_NE(std::find(songs.begin(), songs.end(), line), songs.end()) << line;
            seen.insert(line);
        }
        EXPECT_EQ(seen.size(), songs.size()) << entries;
    }

    // The media player chosen on the Details tab stays what it was through "-g -c" jobs: each job plays
    // with it and saves, and the next job (a fresh program) reads it back whole and plays with it again.
    // Paths of odd and even length, ASCII and not, in a folder of their own.
    TEST_F(HeadlessJobJourneyTest, ThePlayerComesBackWholeAfterHeadlessSaves)
    {
        const std::vector<std::string> songs = song_files_make(20);
        const std::string received = home.at("player-argv");
        player_stand_in_write(bin + "/xdg-open", received);
        const struct {
            const char* player;
            bool used; // off: the desktop's opener plays, and the player is only kept
        } cases[] = {
            { "Caf\u00e9 \u266b/player x.sh", true },
            { "players/player.sh", true },
            { "kept/Caf\u00e9 player.sh", false },
        };
        for (const auto& c : cases) {
            SCOPED_TRACE(c.player);
            const std::string player = home.at(c.player);
            std::filesystem::create_directories(std::filesystem::path(player).parent_path());
            player_stand_in_write(player, received);
            const std::string project = home.at("player.qvp");
            ASSERT_NO_FATAL_FAILURE(project_make(
                project, songs, { { "UsePlayer", Var(c.used) }, { "Player", Var(String(player.c_str())) } }));
            for (int32_t run_number = 1; run_number <= 2; ++run_number) {
                SCOPED_TRACE(run_number);
                std::filesystem::remove(received);
                ProgramRun run;
                ASSERT_TRUE(job_run(run, { "-g", "-c", project }, JOB_END_MS)) << "the job did not end";
                EXPECT_EQ(run.exit_code, COMMAND_LINE_EXIT_DONE) << run.errors();
                EXPECT_EQ(run.errors(), "");
                ASSERT_TRUE(file_await(received, 5000)) << "the player was not started";
                EXPECT_TRUE(job_playlist_handed(data_folder, project, file_text(received)))
                    << file_text(received);
                // What the saved project holds, as a fresh program shows it in the box.
                MainApp app;
                ASSERT_TRUE(app.main_window_open());
                ASSERT_EQ(app.project.project_open(String(project.c_str()), PROJECT_SILENT), PROJECT_OPENED);
                String shown;
                auto* box = dynamic_cast<EditboxControl*>(app.option_controls.control_get("Player"));
                ASSERT_NE(box, nullptr);
                box->text_wide_get(shown);
                EXPECT_EQ(utf8_from_wide(shown), player);
                EXPECT_EQ(app.option_controls.control_get("UsePlayer")->checked_is(), c.used);
                app.project.globals_save_skipped = true;
                app.project.project_close(PROJECT_CLOSE_NO_NOTICE);
                app.close(0);
            }
            std::filesystem::remove(project);
        }
    }

    // A job that cannot do what it was asked ends at once, not waiting for an answer nobody can give:
    // its message on standard error as "caption: text", and an exit code that says what kind of failure.
    TEST_F(HeadlessJobJourneyTest, FailingJobsEndWithTheirMessageAndAnExitCode)
    {
        const std::vector<std::string> songs = song_files_make(30);
        const std::string good = home.at("good.qvp");
        ASSERT_NO_FATAL_FAILURE(project_make(good, songs));
        const std::string corrupt = home.at("corrupt.qvp");
        std::ofstream(corrupt, std::ios::binary) << std::string(4000, '\x5a');
        // A playlist path under a plain file cannot be written, whoever runs the program (root too).
        std::ofstream(home.at("a-file")) << "x";
        const std::string unwritable = home.at("unwritable.qvp");
        ASSERT_NO_FATAL_FAILURE(project_make(unwritable, songs,
            { { "OverridePlaylist", Var(true) },
                { "PlaylistFilepath", Var(String(home.at("a-file/playlist.m3u").c_str())) } }));
        const std::string no_player = home.at("no-player.qvp");
        ASSERT_NO_FATAL_FAILURE(project_make(no_player, songs,
            { { "UsePlayer", Var(true) }, { "Player", Var(String(home.at("no such player").c_str())) } }));
        const IP_Address address = server_address_get();
        const int port = free_port_get(address);
        ASSERT_GT(port, 0);
        const std::string bad_peers = home.at("bad-peers.qvp");
        ASSERT_NO_FATAL_FAILURE(project_make(bad_peers, songs,
            { { "RemotePort", Var(String(std::to_string(port).c_str())) },
                { "AllowedPeers", Var(String("not an address")) } }));
        // A port another program listens on.
        const TakenPort taken(address.u32_get());
        ASSERT_GT(taken.port(), 0);
        const std::string port_taken = home.at("port-taken.qvp");
        ASSERT_NO_FATAL_FAILURE(project_make(
            port_taken, songs, { { "RemotePort", Var(String(std::to_string(taken.port()).c_str())) } }));
        player_stand_in_write(bin + "/xdg-open", home.at("player-argv"));
        // A PATH without the desktop's opener.
        const std::string no_programs = home.at("no-programs");
        std::filesystem::create_directories(no_programs);

        struct Case {
            std::vector<std::string> arguments;
            int exit_code;
            std::string message;
            bool without_opener = false;
        };
        const std::vector<Case> cases = {
            { { "-g", "-c", home.at("missing.qvp") }, COMMAND_LINE_EXIT_NO_PROJECT,
                "Unable to open project file: " + home.at("missing.qvp") },
            { { "-c" }, COMMAND_LINE_EXIT_NO_PROJECT,
                "Tembrola: A project file must be specified with the /C switch.\n" },
            { { "-g" }, COMMAND_LINE_EXIT_NO_PROJECT,
                "Tembrola: A project file must be specified with the /G switch.\n" },
            { { "-g", "-c", corrupt }, COMMAND_LINE_EXIT_NO_PROJECT, corrupt },
            { { "-g", "-c", unwritable }, COMMAND_LINE_EXIT_FAILED,
                "Error: Failed to save the playlist to \"" + home.at("a-file/playlist.m3u") + "\"." },
            { { "-g", "-c", no_player }, COMMAND_LINE_EXIT_FAILED,
                "Error: Failed to launch media player. The program \"" + home.at("no such player")
                    + "\" could not be started: " },
            // A machine without xdg-utils: the message says which program failed and where to choose
            // another.
            { { "-g", "-c", good }, COMMAND_LINE_EXIT_FAILED,
                "Error: Failed to open file. The program \"xdg-open\" could not be started: The system "
                "cannot "
                "find the file specified. Install xdg-utils for the desktop's default player, or choose a "
                "player on the Details tab (\"Use non-default media player\").\n",
                true },
            { { "-l", bad_peers }, COMMAND_LINE_EXIT_FAILED, "the list of allowed peers is not valid" },
            // The system's words, not a Windows error number.
            { { "-l", port_taken }, COMMAND_LINE_EXIT_FAILED,
                "Server Mode: Failed to bind socket! Address already in use.\n" },
        };
        for (const Case& c : cases) {
            std::string joined;
            for (const std::string& argument : c.arguments)
                joined += argument + " ";
            SCOPED_TRACE(joined);
            ProgramRun run;
            ASSERT_TRUE(
                job_run(run, c.arguments, FAILED_JOB_END_MS, c.without_opener ? no_programs : std::string()))
                << "still waiting after " << FAILED_JOB_END_MS << " ms:\n"
                << run.errors();
            EXPECT_EQ(run.exit_code, c.exit_code) << run.errors();
            const std::string errors = run.errors();
            EXPECT_NE(errors.find(c.message), std::string::npos) << errors;
            EXPECT_EQ(errors.find("ALSA"), std::string::npos) << errors;
            EXPECT_EQ(errors.find("Code: "), std::string::npos) << errors;
        }
    }

    // The songs of a playlist file (its lines but the header), each with how often it is there.
    std::map<std::string, int32_t> list_songs(const std::string& text)
    {
        std::map<std::string, int32_t> songs;
        std::istringstream lines(text);
        for (std::string line; std::getline(lines, line);) {
            if (!line.empty() && line.back() == '\r')
                line.pop_back();
            if (!line.empty() && line.front() != '#')
                ++songs[line];
        }
        return songs;
    }

    // The picks of each song of a project file.
    std::map<std::string, int32_t> picks_of(const std::string& project)
    {
        std::map<std::string, int32_t> picks;
        TembrolaProject saved;
        if (saved.project_open(String(project.c_str()), PROJECT_SILENT) != PROJECT_OPENED)
            return picks;
        for (const SongRow& song : saved.library.songs.rows())
            picks[utf8_from_wide(song.file)] = song.picks == SONG_NUMBER_EMPTY ? 0 : song.picks;
        return picks;
    }

    // Jobs on one project, each started as soon as the one before has ended, and players that open
    // their lists later than that: the stand-in keeps a copy of the list at once and another only once
    // every job has ended. Each player's copies are its own job's list, song for song the picks that
    // job saved; the next job never replaced the file handed to the player before.
    TEST_F(HeadlessJobJourneyTest, EachJobOnOneProjectHandsItsPlayerAListNoLaterJobReplaces)
    {
        std::vector<std::string> songs;
        for (int32_t i = 0; i < 300; ++i)
            songs.push_back(
                "/music/Artist " + std::to_string(i % 37) + "/" + std::to_string(i) + " Song.mp3");
        const std::string project = home.at("party.qvp");
        ASSERT_NO_FATAL_FAILURE(project_make(project, songs));
        const std::string lists = home.at("lists");
        std::filesystem::create_directories(lists);
        // JOURNEY_RUN comes with the job's environment to the player it starts.
        const std::string at = "'" + lists + "/'$JOURNEY_RUN";
        script_write(bin + "/xdg-open",
            "cp \"$1\" " + at + ".first.part && mv " + at + ".first.part " + at + ".first\n"
                + "n=0\nwhile [ ! -e '" + lists
                + "/go' ] && [ $n -lt 1200 ]; do sleep 0.05; n=$((n+1)); done\n" + "cp \"$1\" " + at
                + ".later.part && mv " + at + ".later.part " + at + ".later\n");

        constexpr int JOBS = 3;
        std::vector<std::map<std::string, int32_t>> picked; // each job's picks, song by song
        std::map<std::string, int32_t> before = picks_of(project);
        for (int job = 1; job <= JOBS; ++job) {
            SCOPED_TRACE(job);
            std::vector<std::string> variables = environment(false);
            variables.push_back("JOURNEY_RUN=" + std::to_string(job));
            ProgramRun run;
            ASSERT_TRUE(run.start({ "-g", "-c", project }, variables, home.path(), "job"));
            ASSERT_TRUE(run.wait(JOB_END_MS)) << "the job did not end";
            EXPECT_EQ(run.exit_code, COMMAND_LINE_EXIT_DONE) << run.errors();
            EXPECT_EQ(run.errors(), "");
            const std::map<std::string, int32_t> after = picks_of(project);
            std::map<std::string, int32_t> delta;
            for (const auto& [song, count] : after)
                if (count != before[song])
                    delta[song] = count - before[song];
            picked.push_back(delta);
            before = after;
        }
        std::ofstream(lists + "/go") << "go";
        for (int job = 1; job <= JOBS; ++job) {
            SCOPED_TRACE(job);
            const std::string first = lists + "/" + std::to_string(job) + ".first";
            const std::string later = lists + "/" + std::to_string(job) + ".later";
            ASSERT_TRUE(file_await(first, JOB_END_MS)) << "the player was not started";
            ASSERT_TRUE(file_await(later, JOB_END_MS)) << "the player did not read its list again";
            int32_t entries = 0;
            for (const auto& [song, count] : picked[size_t(job - 1)])
                entries += count;
            EXPECT_EQ(entries, 100);
            EXPECT_EQ(list_songs(file_text(first)), picked[size_t(job - 1)]) << "not the job's own list";
            EXPECT_EQ(list_songs(file_text(later)), picked[size_t(job - 1)])
                << "the list was replaced before its player read it again";
        }
        EXPECT_EQ(job_playlists(data_folder, project).size(), size_t(JOBS));
    }

    // mpv as the player of two jobs on one project, each mpv opening its list only once both jobs have
    // ended: each plays its own job's list (as the file was when the job ended), song for song in its
    // order.
    TEST_F(HeadlessJobJourneyTest, MpvPlaysEachJobsOwnListThoughItOpensItAfterTheNextJob)
    {
        if (tool_run({ "mpv", "--version" }) != 0)
            GTEST_SKIP() << "mpv is not installed";
        const std::string folder = home.at("Music/Artist/Album");
        std::filesystem::create_directories(folder);
        const std::string wav = home.at("tone.wav");
        tone_wav_write(wav, 150);
        std::vector<std::string> songs;
        for (int i = 1; i <= 8; ++i) {
            songs.push_back(folder + "/0" + std::to_string(i) + " Song.mp3");
            ASSERT_EQ(tool_run({ "lame", "--quiet", wav, songs.back() }), 0);
        }
        const std::string records = home.at("records");
        std::filesystem::create_directories(records);
        const std::string player = bin + "/mpv-player";
        const std::string record = "'" + records + "/'$JOURNEY_RUN";
        script_write(player,
            "printf '%s' \"$1\" > " + record + ".argv.part && mv " + record + ".argv.part " + record
                + ".argv\n" + "n=0\nwhile [ ! -e '" + records
                + "/go' ] && [ $n -lt 1200 ]; do sleep 0.05; n=$((n+1)); done\n"
                + "mpv --ao=null --vo=null --no-config --term-playing-msg='playing ${path}' \"$1\" > "
                + record + ".part 2>&1\nmv " + record + ".part " + record + "\n");
        const std::string project = home.at("mpv.qvp");
        ASSERT_NO_FATAL_FAILURE(project_make(project, songs,
            { { "UsePlayer", Var(true) }, { "Player", Var(String(player.c_str())) },
                { "ListLength", Var(String("4")) } }));

        std::vector<std::vector<std::string>> lists; // each job's list, as it handed it over
        for (int job = 1; job <= 2; ++job) {
            SCOPED_TRACE(job);
            std::vector<std::string> variables = environment(false);
            variables.push_back("JOURNEY_RUN=" + std::to_string(job));
            ProgramRun run;
            ASSERT_TRUE(run.start({ "-g", "-c", project }, variables, home.path(), "job"));
            ASSERT_TRUE(run.wait(JOB_END_MS)) << "the job did not end";
            EXPECT_EQ(run.exit_code, COMMAND_LINE_EXIT_DONE) << run.errors();
            // The list the job handed over, read as it was when the job ended.
            const std::string argument = records + "/" + std::to_string(job) + ".argv";
            ASSERT_TRUE(file_await(argument, JOB_END_MS)) << "the player was not started";
            const std::string handed = file_text(argument);
            EXPECT_TRUE(job_playlist_is(data_folder, project, handed)) << handed;
            std::vector<std::string> list;
            std::istringstream lines(file_text(handed));
            for (std::string line; std::getline(lines, line);) {
                if (!line.empty() && line.back() == '\r')
                    line.pop_back();
                if (!line.empty() && line.front() != '#')
                    list.push_back(line);
            }
            ASSERT_EQ(list.size(), 4u);
            lists.push_back(list);
        }
        std::ofstream(records + "/go") << "go";
        for (int job = 1; job <= 2; ++job) {
            SCOPED_TRACE(job);
            const std::string said_path = records + "/" + std::to_string(job);
            ASSERT_TRUE(file_await(said_path, JOB_END_MS)) << "mpv did not end";
            const std::string said = file_text(said_path);
            std::vector<std::string> played;
            std::istringstream lines(said);
            for (std::string line; std::getline(lines, line);)
                if (line.rfind("playing ", 0) == 0)
                    played.push_back(line.substr(8));
            EXPECT_EQ(played, lists[size_t(job - 1)]) << said;
        }
    }

    // A library whose repetition memory refuses every song (five songs, a memory of ten files, all five
    // played by the job before): no job plays anything, neither the list before (the songs just refused)
    // nor any other; each ends with code 3 and says what refused the songs, and the project stays byte
    // for byte as it was.
    TEST_F(HeadlessJobJourneyTest, AJobThatGeneratesNothingStartsNoPlayerAndSaysWhatRefusedTheSongs)
    {
        const std::string project = home.at("memory.qvp");
        ASSERT_NO_FATAL_FAILURE(project_make(project,
            { "/music/A/1.mp3", "/music/B/2.mp3", "/music/C/3.mp3", "/music/D/4.mp3", "/music/E/5.mp3" },
            { { "ListLength", Var(String("5")) }, { "NorepeatCustom", Var(true) },
                { "Norepeat", Var(String("10")) } }));
        const std::string marker = home.at("player-started");
        player_stand_in_write(bin + "/xdg-open", marker);
        {
            ProgramRun first;
            ASSERT_TRUE(job_run(first, { "-g", "-c", project }, JOB_END_MS)) << "the job did not end";
            ASSERT_EQ(first.exit_code, COMMAND_LINE_EXIT_DONE) << first.errors();
            ASSERT_TRUE(file_await(marker, 5000)) << "the first job's player was not started";
            std::filesystem::remove(marker);
        }
        const std::string bytes = file_text(project);
        const size_t lists = job_playlists(data_folder, project).size();
        for (const std::vector<std::string>& arguments : std::vector<std::vector<std::string>> {
                 { "-g", "-c", project }, { "-g", project }, { "-gps", project } }) {
            SCOPED_TRACE(arguments.front() + (arguments.size() == 3 ? " -c" : ""));
            ProgramRun run;
            ASSERT_TRUE(job_run(run, arguments, JOB_END_MS)) << "the job did not end";
            EXPECT_EQ(run.exit_code, COMMAND_LINE_EXIT_FAILED) << run.errors();
            EXPECT_EQ(run.errors(),
                "Error: No songs qualified to be played. None of the 5 songs that qualify could be taken in "
                "1000000 tries: the songs drawn were refused 1000000 times as files chosen too recently, 0 "
                "times for an artist, album or name chosen too recently (the repetition rules), and 0 times "
                "by their weight (rating and freshness).\n");
            EXPECT_FALSE(file_await(marker, 500)) << "a player was started on " << file_text(marker);
            std::filesystem::remove(marker);
            EXPECT_TRUE(file_text(project) == bytes) << "the project was saved";
            EXPECT_EQ(job_playlists(data_folder, project).size(), lists) << "a playlist was written";
        }
    }

    // A list that reached no player was heard by nobody: with a player program that does not exist, and
    // with the remote tembrola down (client mode to a port of this machine where nothing listens), every
    // job ends with code 3 and its message, and the project stays byte for byte as it was: no picks, no
    // memory and no count of a list nobody heard.
    TEST_F(HeadlessJobJourneyTest, AJobWhoseListReachesNoPlayerLeavesTheProjectAsItWas)
    {
        const std::vector<std::string> songs = song_files_make(30);
        const std::string no_player = home.at("no-player.qvp");
        ASSERT_NO_FATAL_FAILURE(project_make(no_player, songs,
            { { "UsePlayer", Var(true) }, { "Player", Var(String(home.at("no such player").c_str())) } }));
        // A port of loopback that nothing listens on: bound, then let go.
        int closed_port = 0;
        {
            const int probe = ::socket(AF_INET, SOCK_STREAM | SOCK_CLOEXEC, 0);
            sockaddr_in where {};
            where.sin_family = AF_INET;
            where.sin_addr.s_addr = htonl(INADDR_LOOPBACK);
            socklen_t length = sizeof where;
            if (::bind(probe, reinterpret_cast<sockaddr*>(&where), sizeof where) == 0
                && ::getsockname(probe, reinterpret_cast<sockaddr*>(&where), &length) == 0)
                closed_port = ntohs(where.sin_port);
            ::close(probe);
        }
        ASSERT_GT(closed_port, 0);
        const std::string server_down = home.at("server-down.qvp");
        ASSERT_NO_FATAL_FAILURE(project_make(server_down, songs,
            { { "UseRemote", Var(true) }, { "UseStaticIP", Var(true) },
                { "RemoteIP", Var(String("127.0.0.1")) },
                { "RemotePort", Var(String(std::to_string(closed_port).c_str())) } }));
        // Playing on this machine instead would run its opener.
        const std::string local = home.at("opener-argv");
        player_stand_in_write(bin + "/xdg-open", local);

        const struct {
            const std::string& project;
            const char* message;
        } projects[] = {
            { no_player, "Error: Failed to launch media player. The program \"" },
            { server_down, "Error: The command did not reach the remote tembrola." },
        };
        for (const auto& one : projects) {
            const std::string bytes = file_text(one.project);
            for (const std::vector<std::string>& arguments : std::vector<std::vector<std::string>> {
                     { "-g", "-c", one.project }, { "-gps", one.project }, { "-g", one.project } }) {
                SCOPED_TRACE(one.project + " " + arguments.front() + (arguments.size() == 3 ? " -c" : ""));
                ProgramRun run;
                ASSERT_TRUE(job_run(run, arguments, JOB_END_MS)) << "the job did not end";
                EXPECT_EQ(run.exit_code, COMMAND_LINE_EXIT_FAILED) << run.errors();
                EXPECT_NE(run.errors().find(one.message), std::string::npos) << run.errors();
                EXPECT_TRUE(file_text(one.project) == bytes) << "the project was saved";
            }
        }
        EXPECT_FALSE(std::filesystem::exists(local)) << "played on this machine";
    }

    // Whether what a run wrote on standard error is text only: no byte below 0x20 (nothing that moves the
    // cursor, sets the terminal's title or clipboard) but the line end of each line, and lines as many.
    ::testing::AssertionResult errors_are_text(const std::string& errors, size_t lines)
    {
        size_t ends = 0;
        for (size_t i = 0; i < errors.size(); ++i) {
            const auto byte = static_cast<unsigned char>(errors[i]);
            if (byte == '\n')
                ++ends;
            else if (byte < 0x20 || byte == 0x7f)
                return ::testing::AssertionFailure() << "byte " << int(byte) << " at " << i << ": " << errors;
        }
        if (ends != lines || (!errors.empty() && errors.back() != '\n'))
            return ::testing::AssertionFailure() << ends << " line ends: " << errors;
        return ::testing::AssertionSuccess();
    }

    // A value a project brought, a path holding ESC ] 0 ; title BEL (which sets a terminal's title), a
    // right-to-left override, a tag character, a variation selector and a Hangul filler, reaches standard
    // error as text: the job's message and Server Mode's log line show each of them as an escape.
    TEST_F(HeadlessJobJourneyTest, AProjectsValuesReachStandardErrorAsText)
    {
        const std::vector<std::string> songs = song_files_make(10);
        // Under a plain file, so that neither file can be written.
        std::ofstream(home.at("a-file")) << "x";
        const std::string value = "\x1b]0;title\x07 \xe2\x80\xae \xf3\xa0\x81\x81 \xef\xb8\x8f \xe3\x85\xa4";
        const std::string shown = "\\x1b]0;title\\x07 \\u202e \\U000e0041 \\ufe0f \\u3164";
        const std::string playlist = home.at("a-file/" + value + ".m3u");
        const std::string job_project = home.at("job.qvp");
        ASSERT_NO_FATAL_FAILURE(project_make(job_project, songs,
            { { "OverridePlaylist", Var(true) }, { "PlaylistFilepath", Var(String(playlist.c_str())) } }));
        player_stand_in_write(bin + "/xdg-open", home.at("player-argv"));
        ProgramRun job;
        ASSERT_TRUE(job_run(job, { "-g", "-c", job_project }, FAILED_JOB_END_MS)) << "the job did not end";
        EXPECT_EQ(job.exit_code, COMMAND_LINE_EXIT_FAILED) << job.errors();
        EXPECT_NE(job.errors().find(
                      "Error: Failed to save the playlist to \"" + home.at("a-file/") + shown + ".m3u\". "),
            std::string::npos)
            << job.errors();
        EXPECT_TRUE(errors_are_text(job.errors(), 1));

        // Server Mode logs the address file it could not write.
        const IP_Address address = server_address_get();
        const int port = free_port_get(address);
        ASSERT_GT(port, 0);
        const std::string address_file = home.at("a-file/" + value + ".txt");
        const std::string server_project = home.at("server.qvp");
        ASSERT_NO_FATAL_FAILURE(project_make(server_project, songs,
            { { "RemotePort", Var(String(std::to_string(port).c_str())) }, { "StoreIP", Var(true) },
                { "StoreIPFile", Var(String(address_file.c_str())) } }));
        ProgramRun server;
        ASSERT_TRUE(server.start({ "-l", server_project }, environment(false), home.path(), "server"));
        ASSERT_TRUE(server_await(address, port, server, JOB_END_MS)) << server.errors();
        ASSERT_TRUE(frame_send(address, port, TAG_UNPLUG, "").has_value());
        ASSERT_TRUE(server.wait(FAILED_JOB_END_MS)) << server.errors();
        EXPECT_EQ(server.exit_code, COMMAND_LINE_EXIT_DONE) << server.errors();
        EXPECT_NE(
            server.errors().find("Server Mode: \"" + home.at("a-file/") + shown + ".txt\" was not written: "),
            std::string::npos)
            << server.errors();
        EXPECT_TRUE(errors_are_text(server.errors(), 1));
    }

    // "Use remote tembrola" on with none of its three ways chosen (a project edited by hand): each job
    // says why on standard error and ends with exit code 3, and no player is started.
    TEST_F(HeadlessJobJourneyTest, ARemoteServerWithNoWayToReachItIsAFailureSaidInWords)
    {
        const std::vector<std::string> songs = song_files_make(10);
        const std::string project = home.at("remote.qvp");
        const std::string received = home.at("player-argv");
        player_stand_in_write(bin + "/xdg-open", received);
        // The project has a playlist for "-p" to play: a job made it before the remote was turned on.
        ASSERT_NO_FATAL_FAILURE(project_make(project, songs));
        {
            ProgramRun run;
            ASSERT_TRUE(job_run(run, { "-g", "-c", project }, JOB_END_MS)) << "the job did not end";
            ASSERT_EQ(run.exit_code, COMMAND_LINE_EXIT_DONE) << run.errors();
            ASSERT_TRUE(file_await(received, 5000));
            std::filesystem::remove(received);
        }
        {
            MainApp app;
            ASSERT_TRUE(app.main_window_open());
            ASSERT_EQ(app.project.project_open_wide(wide_from_utf8(project), 0), PROJECT_OPENED);
            ASSERT_NO_FATAL_FAILURE(project_options_set(app,
                { { "UseRemote", Var(true) }, { "UseStaticIP", Var(false) }, { "ResolveServer", Var(false) },
                    { "UseIPFile", Var(false) }, { "RemoteIP", Var(String("127.0.0.1")) } }));
            ASSERT_TRUE(app.project.project_save_to(String(project.c_str()), 0));
            app.project.globals_save_skipped = true;
            app.project.project_close(PROJECT_CLOSE_NO_NOTICE);
            app.close(0);
        }
        const std::vector<std::vector<std::string>> jobs = {
            { "-g", "-c", project },
            { "-gps", project },
            { "-ps\"" + songs[0] + "\"", project },
            { "-p", project },
        };
        for (const std::vector<std::string>& arguments : jobs) {
            SCOPED_TRACE(arguments.front());
            ProgramRun run;
            ASSERT_TRUE(job_run(run, arguments, FAILED_JOB_END_MS)) << "the job did not end";
            EXPECT_EQ(run.exit_code, COMMAND_LINE_EXIT_FAILED) << run.errors();
            EXPECT_NE(run.errors().find(REMOTE_NO_WAY_TEXT), std::string::npos) << run.errors();
            EXPECT_FALSE(std::filesystem::exists(received)) << "a player was started";
        }
    }

    // A project whose Song Table can only partly be read (the third song's record damaged) is no project
    // to play from: each job says what it did not do and ends with exit code 3, nothing is handed to a
    // player, no playlist is written and the project file stays byte for byte as it was.
    TEST_F(HeadlessJobJourneyTest, AJobOnAPartlyReadProjectPlaysAndSavesNothing)
    {
        const std::vector<std::string> songs = song_files_make(5);
        const std::string project = home.at("damaged.qvp");
        ASSERT_NO_FATAL_FAILURE(project_make(project, songs));
        std::string bytes = file_text(project);
        const String third = wide_from_utf8(songs[2]);
        const size_t record = bytes.find(std::string(third.data(), size_t(third.length())));
        ASSERT_NE(record, std::string::npos);
        bytes[record - SONG_RECORD_HEADER] ^= 1; // the third record's length made odd: two songs read
        std::ofstream(project, std::ios::binary | std::ios::trunc) << bytes;
        const std::string received = home.at("player-argv");
        player_stand_in_write(bin + "/xdg-open", received);

        const struct {
            std::vector<std::string> arguments;
            const char* job;
        } cases[] = {
            { { "-g", "-c", project }, "/G" },
            { { "-gps", project }, "/GPS" },
            { { "-ps\"" + songs[0] + "\"", "-c", project }, "/PS" },
            { { "-g", project }, "/G" },
        };
        for (const auto& c : cases) {
            SCOPED_TRACE(c.job);
            ProgramRun run;
            ASSERT_TRUE(job_run(run, c.arguments, FAILED_JOB_END_MS)) << "the job did not end";
            EXPECT_EQ(run.exit_code, COMMAND_LINE_EXIT_FAILED) << run.errors();
            const std::string errors = run.errors();
            EXPECT_NE(errors.find("The project is corrupt."), std::string::npos) << errors;
            EXPECT_NE(
                errors.find(std::string("The ") + c.job + " job was not carried out"), std::string::npos)
                << errors;
            EXPECT_EQ(job_playlists(data_folder, project), std::vector<std::string>())
                << "a playlist was written";
            EXPECT_FALSE(std::filesystem::exists(data_folder + "/playlist.m3u")) << "a playlist was written";
            EXPECT_FALSE(std::filesystem::exists(received)) << "a player was started";
            EXPECT_TRUE(file_text(project) == bytes) << "the project was saved";
        }
    }

    // Server Mode under "-l" without a display: a raw client on loopback asks for the free space, which
    // names the server's host, then "<UNPLUG>" saves the project and ends the process.
    TEST_F(HeadlessJobJourneyTest, ServerModeAnswersAndEndsOnUnplug)
    {
        const IP_Address address = server_address_get();
        const int port = free_port_get(address);
        ASSERT_GT(port, 0);
        const std::string project = home.at("server.qvp");
        ASSERT_NO_FATAL_FAILURE(project_make(
            project, song_files_make(5), { { "RemotePort", Var(String(std::to_string(port).c_str())) } }));
        ProgramRun server;
        ASSERT_TRUE(server.start({ "-l", project }, environment(false), home.path(), "server"));
        ASSERT_TRUE(server_await(address, port, server, JOB_END_MS)) << server.errors();

        char host[256] = {};
        ASSERT_EQ(gethostname(host, sizeof host - 1), 0);
        const std::optional<std::string> free_space = frame_send(address, port, TAG_FREESPACE, "");
        ASSERT_TRUE(free_space.has_value());
        EXPECT_NE(free_space->find("Free space on \\\\" + std::string(host) + "\n\nDrive\tFree\tCapacity\n"),
            std::string::npos)
            << *free_space;

        const auto before = std::filesystem::last_write_time(project);
        ASSERT_TRUE(frame_send(address, port, TAG_UNPLUG, "").has_value());
        ASSERT_TRUE(server.wait(FAILED_JOB_END_MS)) << "Server Mode went on after <UNPLUG>:\n"
                                                    << server.errors();
        EXPECT_EQ(server.exit_code, COMMAND_LINE_EXIT_DONE) << server.errors();
        EXPECT_GE(std::filesystem::last_write_time(project), before);
        EXPECT_EQ(server.errors(), "");
    }

    // Linux's conventions: "--help" and "--version" print and end with 0; an unknown switch is named on
    // one line that points to "--help", and the exit code is 1.
    TEST_F(HeadlessJobJourneyTest, HelpVersionAndAnUnknownSwitch)
    {
        struct Case {
            std::vector<std::string> arguments;
            int exit_code;
            std::string output; // the beginning of standard output
            std::string errors; // all of standard error
        };
        const Case cases[] = {
            { { "--help" }, 0, "Usage: tembrola [switches] [project.qvp]\n", "" },
            { { "--version" }, 0, "Tembrola 24.0\n", "" },
            { { "-nonsense", "music.qvp" }, 1, "",
                "tembrola: Invalid command line switch: -nonsense (\"tembrola --help\" lists the "
                "switches)\n" },
            { { "a.qvp", "b.qvp" }, 1, "",
                "tembrola: Only one project file may be specified on the command line. If the project file's "
                "name contains spaces, you must enclose it in quotes. (\"tembrola --help\" lists the "
                "switches)\n" },
        };
        for (const Case& c : cases) {
            SCOPED_TRACE(c.arguments.front());
            ProgramRun run;
            ASSERT_TRUE(job_run(run, c.arguments, FAILED_JOB_END_MS));
            EXPECT_EQ(run.exit_code, c.exit_code);
            EXPECT_EQ(run.output().rfind(c.output, 0), 0u) << run.output();
            EXPECT_EQ(run.errors(), c.errors);
        }
    }

} // namespace

} // namespace headless_job_journey_test
