// What the program does with the files it finds at start-up and in the projects it is given, as a script
// on a machine without a display sees it: a project whose Song Table can only partly be read is never
// saved over by a job, a folder named like a project is named as a folder, and the project backups of
// earlier builds move to where Restore Backup lists them.

#include "app/library/song_text.h"
#include "framework/persistence/file_backup.h"
#include "tests/app/journeys/journey_support.h"

#include <algorithm>
#include <atomic>
#include <map>
#include <thread>

namespace project_files_journey_test {

namespace {

    using namespace journey;

    // Long enough for a debug build with sanitizers on a busy machine: a job that has not ended by
    // then waits for someone who is not there.
    constexpr int JOB_END_MS = 60000;

    class ProjectFilesJourneyTest : public JourneyTest {
    protected:
        // Runs the program to its end without a display; false when it had to be stopped.
        bool job_run(ProgramRun& run, const std::vector<std::string>& arguments, int timeout_ms)
        {
            if (!run.start(arguments, environment(false), home.path(), "job"))
                return false;
            return run.wait(timeout_ms);
        }
    };

    // The bytes of a file as UTF-16LE text holds them.
    std::string utf16le_of(const std::string& utf8)
    {
        const String wide = wide_from_utf8(utf8);
        return std::string(wide.data(), size_t(wide.length()));
    }

    // Every file under a folder with its bytes (nothing when the folder is not there).
    std::map<std::string, std::string> folder_files(const std::string& folder)
    {
        std::map<std::string, std::string> files;
        if (std::filesystem::exists(folder))
            for (const auto& entry : std::filesystem::recursive_directory_iterator(folder))
                if (entry.is_regular_file())
                    files[entry.path().string()] = file_text(entry.path().string());
        return files;
    }

    // A project of five songs whose Song Table cannot be read whole: its file count, a record's length or
    // the first record's length damaged. Each job leaves the file byte for byte as it was and no backup
    // of what it read, and ends with 3 and the reason, whether it was to save at its end ("-g -c") or a
    // client's "<UNPLUG>" asked for the save ("-l").
    TEST_F(ProjectFilesJourneyTest, AProjectWhoseSongTableWasOnlyPartlyReadIsNeverSavedOver)
    {
        const std::vector<std::string> songs = song_files_make(5);
        const IP_Address address = server_address_get();
        const int port = free_port_get(address);
        ASSERT_GT(port, 0);
        const std::string made = home.at("made.qvp");
        ASSERT_NO_FATAL_FAILURE(
            project_make(made, songs, { { "RemotePort", Var(String(std::to_string(port).c_str())) } }));
        const std::string whole = file_text(made);
        // A record is int16 length, int16 Pix, two ratings and Bad, then the path in UTF-16LE.
        const auto record_at = [&](size_t song) {
            const size_t path_at = whole.find(utf16le_of(songs[song]));
            return path_at == std::string::npos ? path_at : path_at - 7;
        };
        ASSERT_NE(record_at(0), std::string::npos);
        ASSERT_NE(record_at(2), std::string::npos);
        const size_t count_name = whole.find("FileTableCount");
        ASSERT_NE(count_name, std::string::npos);
        const size_t count_at = whole.find(std::string("\x05\0\0\0", 4), count_name);
        ASSERT_LT(count_at - count_name, 32u);
        player_stand_in_write(bin + "/xdg-open", home.at("player-argv"));
        const std::string backups = data_folder.substr(0, data_folder.rfind('/')) + "/Project Backups";

        struct Case {
            const char* name;
            size_t at;
            std::string bytes;
        };
        const Case cases[] = {
            { "a file count of 0x7fffffff", count_at, std::string("\xff\xff\xff\x7f", 4) },
            // The third record's length made odd: two songs read.
            { "a damaged record", record_at(2), std::string(1, char(whole[record_at(2)] ^ 1)) },
            // The first record's length beyond the blob: no song read.
            { "a record longer than the table", record_at(0), std::string("\xfe\x7f", 2) },
        };
        for (const Case& c : cases) {
            SCOPED_TRACE(c.name);
            std::string damaged = whole;
            damaged.replace(c.at, c.bytes.size(), c.bytes);
            const std::string project = home.at("damaged.qvp");
            std::ofstream(project, std::ios::binary | std::ios::trunc) << damaged;
            for (const bool server : { false, true }) {
                SCOPED_TRACE(server ? "-l, then <UNPLUG>" : "-g -c");
                const auto backups_before = folder_files(backups);
                ProgramRun run;
                if (server) {
                    ASSERT_TRUE(run.start({ "-l", project }, environment(false), home.path(), "server"));
                    ASSERT_TRUE(server_await(address, port, run, JOB_END_MS)) << run.errors();
                    ASSERT_TRUE(frame_send(address, port, TAG_UNPLUG, "").has_value());
                    ASSERT_TRUE(run.wait(JOB_END_MS)) << "Server Mode went on after <UNPLUG>";
                } else {
                    ASSERT_TRUE(job_run(run, { "-g", "-c", project }, JOB_END_MS)) << run.errors();
                }
                EXPECT_EQ(run.exit_code, COMMAND_LINE_EXIT_FAILED) << run.errors();
                EXPECT_NE(run.errors().find("The project is corrupt."), std::string::npos) << run.errors();
                // A job is refused before it plays; Server Mode serves and its save is refused.
                const std::string said = server
                    ? "\"" + project + "\" was not saved"
                    : "The /G job was not carried out: part of the project's Song "
                      "Table could not be read.";
                EXPECT_NE(run.errors().find(said), std::string::npos) << run.errors();
                EXPECT_TRUE(file_text(project) == damaged) << "the damaged file was saved over";
                EXPECT_TRUE(folder_files(backups) == backups_before) << "a backup was made or rotated";
            }
        }
    }

    // A folder named like a project is reported as a folder.
    TEST_F(ProjectFilesJourneyTest, AFolderNamedLikeAProjectIsReportedAsAFolder)
    {
        const std::string folder = home.at("folder.qvp");
        std::filesystem::create_directories(folder);
        ProgramRun run;
        ASSERT_TRUE(job_run(run, { "-g", "-c", folder }, JOB_END_MS)) << run.errors();
        EXPECT_EQ(run.exit_code, COMMAND_LINE_EXIT_NO_PROJECT);
        EXPECT_NE(run.errors().find("The path names a folder, not a file."), std::string::npos)
            << run.errors();
        EXPECT_EQ(run.errors().find("Access denied."), std::string::npos) << run.errors();
    }

    // The project backups that builds before this one kept under "Project Backups/0" move, at the next
    // start, to the program's own backups folder with their names and times, where Restore Backup lists
    // them; a backup whose name is taken there goes after the kept series. The earlier folder goes.
    TEST_F(ProjectFilesJourneyTest, BackupsOfEarlierBuildsMoveOnceAtStartUp)
    {
        const std::string backups = data_folder.substr(0, data_folder.rfind('/')) + "/Project Backups";
        const std::string earlier = backups + "/0";
        const std::string current = backups + "/73105";
        std::filesystem::create_directories(earlier);
        std::filesystem::create_directories(current);
        String key;
        ASSERT_TRUE(backup_key_make(wide_from_utf8(home.at("party.qvp")), key));
        const std::string base(key.data(), size_t(key.length()));
        const auto written = [](const std::string& path, const std::string& bytes, int hours_ago) {
            std::ofstream(path, std::ios::binary) << bytes;
            const auto when = std::filesystem::file_time_type::clock::now() - std::chrono::hours(hours_ago);
            std::filesystem::last_write_time(path, when);
            return when;
        };
        const auto time0 = written(earlier + "/" + base + ".bk0", "newest of before", 30);
        const auto time1 = written(earlier + "/" + base + ".bk1", "older of before", 40);
        written(current + "/" + base + ".bk0", "newest now", 1);

        ProgramRun run;
        ASSERT_TRUE(job_run(run, { "-g", "-c", home.at("missing.qvp") }, JOB_END_MS));
        EXPECT_EQ(run.exit_code, COMMAND_LINE_EXIT_NO_PROJECT);
        EXPECT_FALSE(std::filesystem::exists(earlier));
        EXPECT_EQ(file_text(current + "/" + base + ".bk0"), "newest now");
        const std::string kept = current + "/" + base + ".bk1";
        const std::string moved = current + "/" + base + ".bk" + std::to_string(BACKUP_SERIES_LEVELS + 1);
        ASSERT_TRUE(std::filesystem::exists(kept) && std::filesystem::exists(moved));
        EXPECT_EQ(file_text(kept), "older of before");
        EXPECT_TRUE(std::filesystem::last_write_time(kept) == time1);
        EXPECT_EQ(file_text(moved), "newest of before");
        EXPECT_TRUE(std::filesystem::last_write_time(moved) == time0);
        Deque<BackupEntry> listed;
        ASSERT_TRUE(backups_list(wide_from_utf8(current), String(u"qvp"), listed));
        EXPECT_EQ(listed.count(), 3);
    }

    // Jobs run one after another, as a crontab runs them, on "current/p.qvp" while a script points the
    // folder link "current" now at one folder, now at another, each holding a project of that name with
    // songs of its own. A job saves only in the folder it opened and only over the file it read: neither
    // project ever holds the other's songs, each stays a project that opens, no new file is left in either
    // folder, and a job that met the swap ends with 3 rather than 0 without a word.
    TEST_F(ProjectFilesJourneyTest, JobsWhileTheProjectsFolderLinkIsRepointedNeverSaveOneProjectOverTheOther)
    {
        const std::vector<std::string> songs = song_files_make(20);
        const std::vector<std::string> first_songs(songs.begin(), songs.begin() + 10);
        const std::vector<std::string> second_songs(songs.begin() + 10, songs.end());
        const std::string first = home.at("first");
        const std::string second = home.at("second");
        std::filesystem::create_directories(first);
        std::filesystem::create_directories(second);
        ASSERT_NO_FATAL_FAILURE(project_make(first + "/p.qvp", first_songs));
        ASSERT_NO_FATAL_FAILURE(project_make(second + "/p.qvp", second_songs));
        const std::string link = home.at("current");
        const auto link_point = [&](const std::string& folder) {
            const std::string fresh = link + ".fresh";
            std::filesystem::remove(fresh);
            std::filesystem::create_directory_symlink(folder, fresh);
            std::filesystem::rename(fresh, link);
        };
        link_point(first);
        std::atomic<bool> done { false };
        std::thread racer([&] {
            for (int round = 0; !done.load(); ++round) {
                link_point(round % 2 ? first : second);
                std::this_thread::sleep_for(std::chrono::milliseconds(3));
            }
        });
        std::vector<int> exits;
        for (int job = 0; job < 24; ++job) {
            ProgramRun run;
            if (!job_run(run, { "-c", link + "/p.qvp" }, JOB_END_MS)) {
                ADD_FAILURE() << "job " << job << " did not end";
                break;
            }
            exits.push_back(run.exit_code);
            if (run.exit_code != COMMAND_LINE_EXIT_DONE) {
                EXPECT_NE(run.errors(), "") << "job " << job << " failed without a word";
            }
        }
        done.store(true);
        racer.join();
        for (const int code : exits)
            EXPECT_TRUE(code == COMMAND_LINE_EXIT_DONE || code == COMMAND_LINE_EXIT_FAILED) << code;
        const auto songs_in = [](const std::string& project) {
            TembrolaProject saved;
            std::vector<std::string> found;
            if (saved.project_open(String(project.c_str()), PROJECT_SILENT) != PROJECT_OPENED)
                return std::vector<std::string> { "(not opened)" };
            for (int32_t row = 0; row < saved.library.songs.count(); ++row)
                found.push_back(utf8_from_wide(saved.library.songs.row(row).file));
            std::sort(found.begin(), found.end());
            return found;
        };
        std::vector<std::string> first_sorted = first_songs, second_sorted = second_songs;
        std::sort(first_sorted.begin(), first_sorted.end());
        std::sort(second_sorted.begin(), second_sorted.end());
        EXPECT_EQ(songs_in(first + "/p.qvp"), first_sorted);
        EXPECT_EQ(songs_in(second + "/p.qvp"), second_sorted);
        for (const std::string& folder : { first, second }) {
            std::vector<std::string> names;
            for (const auto& entry : std::filesystem::directory_iterator(folder))
                names.push_back(entry.path().filename().string());
            EXPECT_EQ(names, std::vector<std::string> { "p.qvp" }) << folder;
        }
    }

} // namespace

} // namespace project_files_journey_test
