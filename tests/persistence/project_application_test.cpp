#include "framework/core/var.h"
#include "framework/persistence/file_backup.h"
#include "framework/persistence/project_application.h"
#include "framework/platform/file_object.h"
#include "framework/platform/file_operations.h"
#include "framework/platform/file_result.h"
#include "framework/platform/path.h"
#include "framework/platform/product_identity.h"
#include "persistence_test_home.h"

#include <algorithm>
#include <csignal>
#include <cstdio>
#include <fcntl.h>
#include <filesystem>
#include <functional>
#include <string>
#include <sys/inotify.h>
#include <sys/stat.h>
#include <sys/wait.h>
#include <unistd.h>
#include <vector>

namespace project_application_test {

namespace {

    // The file history a window would keep: newest first, the same path once.
    class ListHistory : public ProjectFileHistory {
    public:
        void add(const String& path) override
        {
            remove_path(path);
            entries.insert_at(0, path);
        }
        bool remove_path(const String& path) override
        {
            for (int32_t i = 0; i < entries.count(); ++i)
                if (entries.at(i)->equals(path)) {
                    entries.remove_at(i);
                    return true;
                }
            return false;
        }
        void clear() override { entries.clear(); }
        void exchange(SettingsArchive& archive) override
        {
            archive.string_list_exchange("FileHistory", entries);
        }
        Deque<String> entries;
    };

    // A headless application on the project base: a list of rows as its data.
    class SongListApp : public RecordFileProjectApplication {
    public:
        SongListApp()
        {
            file_history = &history;
            extension_wide = String(u"sgl");
            application_name_wide = String(u"Song Lists");
        }
        bool project_keys_exchange(SettingsArchive& archive, uint32_t) override
        {
            if (!archive.is_storing())
                rows.clear();
            return archive.string_list_exchange("Rows", rows);
        }
        bool app_data_is_empty() override { return rows.count() == 0; }
        void project_new_reset() override
        {
            RecordFileProjectApplication::project_new_reset();
            rows.clear();
        }
        void on_project_closed() override
        {
            rows.clear();
            RecordFileProjectApplication::on_project_closed();
        }
        void on_project_loaded(const String& path, SettingsArchive*) override
        {
            loaded.push_back(path.data());
        }
        bool project_save_as_path_ask(String& path) override
        {
            ++save_as_asked;
            if (!save_as_queue.empty()) {
                path = save_as_queue.front();
                save_as_queue.erase(save_as_queue.begin());
                return true;
            }
            path = save_as_path;
            return !save_as_path.is_empty();
        }
        void peers_notify() override { ++peers_told; }
        // A kill -9 with the new project written beside the old one, before it replaces it.
        void on_project_serialised(const String&, SettingsArchive&) override
        {
            if (killed_when_written)
                ::raise(SIGKILL);
        }

        ListHistory history;
        Deque<String> rows;
        std::vector<std::string> loaded;
        String save_as_path;
        std::vector<String> save_as_queue; // answered first, in order
        int save_as_asked = 0;
        int peers_told = 0;
        bool killed_when_written = false;
    };

    class ProjectApplicationTest : public TempHome {
    protected:
        void SetUp() override
        {
            TempHome::SetUp();
            ProductIdentity& identity = product_identity();
            saved_version = identity.version;
            saved_folder = identity.project_backups_folder;
            identity.version = "24.0";
            backups = home.at("backups");
            identity.project_backups_folder = backups.c_str();
        }
        void TearDown() override
        {
            product_identity().version = saved_version;
            product_identity().project_backups_folder = saved_folder;
            TempHome::TearDown();
        }
        String path(const std::string& name) const { return String(home.at(name).c_str()); }
        static void add_row(SongListApp& app, const char* text) { app.rows.add(String(text)); }
        // A new project of one row whose Save As goes to the name.
        void project_start(SongListApp& app, const std::string& name) const
        {
            app.project_new();
            add_row(app, "row");
            app.save_as_path = path(name);
        }

        const char* saved_version = nullptr;
        const char* saved_folder = nullptr;
        std::string backups;
    };

    TEST_F(ProjectApplicationTest, NewSaveAsModifySaveCloseAndOpen)
    {
        SongListApp app;
        ASSERT_TRUE(app.project_new());
        EXPECT_TRUE(app.project_open_flag);
        EXPECT_STREQ(app.project_version_original.data(), "24.0");
        EXPECT_FALSE(app.project_is_modified()); // new and empty
        add_row(app, "first song");
        EXPECT_TRUE(app.project_is_modified());

        EXPECT_FALSE(app.project_save(0)); // no path picked
        app.save_as_path = path("lists/evening");
        std::filesystem::create_directories(home.at("lists"));
        ASSERT_TRUE(app.project_save(0));
        EXPECT_STREQ(app.project_path.data(), home.at("lists/evening.sgl").c_str());
        EXPECT_EQ(std::string(app.project_dir.data()), home.at("lists") + "/");
        EXPECT_FALSE(app.project_is_modified());
        EXPECT_TRUE(home.exists("backups")); // the state just saved is backed up too
        EXPECT_EQ(app.caption_text_wide.length_wide(),
            int32_t((u"Song Lists - " + std::u16string()).size() + home.at("lists/evening.sgl").size()));

        add_row(app, "second song");
        EXPECT_TRUE(app.project_is_modified());
        ASSERT_TRUE(app.project_save(0));
        EXPECT_FALSE(app.project_is_modified());

        app.project_close(0);
        EXPECT_FALSE(app.project_open_flag);
        EXPECT_EQ(app.rows.count(), 0);
        ASSERT_EQ(app.history.entries.count(), 1);
        EXPECT_STREQ(app.history.entries.at(0)->data(), home.at("lists/evening.sgl").c_str());

        EXPECT_EQ(app.project_open(path("lists/evening"), 0), PROJECT_OPENED); // the extension is added
        ASSERT_EQ(app.rows.count(), 2);
        EXPECT_STREQ(app.rows.at(1)->data(), "second song");
        EXPECT_STREQ(app.project_version.data(), "24.0");
        EXPECT_EQ(app.history.entries.count(), 0); // the open project is not in the history
        EXPECT_FALSE(app.project_is_modified());
        EXPECT_EQ(app.project_file_size(), int64_t(home.read("lists/evening.sgl").size()));
        EXPECT_TRUE(notices.shown.empty());
    }

    // A save that writes a new file over one whose content has no backup yet keeps the old file itself as
    // that backup, not a copy of it; then the state just saved is backed up as well, and the old file
    // moves down the series by its name.
    TEST_F(ProjectApplicationTest, TheReplacedProjectFileIsItsOwnBackup)
    {
        SongListApp app;
        project_start(app, "kept");
        ASSERT_TRUE(app.project_save(0));
        std::filesystem::remove_all(backups); // as for a project saved before backups were kept
        struct stat before { };
        ASSERT_EQ(::stat(home.at("kept.sgl").c_str(), &before), 0);
        const std::string old_bytes = home.read("kept.sgl");
        add_row(app, "second");
        ASSERT_TRUE(app.project_save(0));
        String project_wide;
        ASSERT_TRUE(path_to_wide(path("kept.sgl"), project_wide));
        String key;
        ASSERT_TRUE(backup_key_make(project_wide, key));
        const std::string series = backups + "/" + key.data();
        struct stat older { };
        ASSERT_EQ(::stat((series + ".bk1").c_str(), &older), 0);
        EXPECT_EQ(older.st_ino, before.st_ino);
        EXPECT_EQ(home.read("backups/" + std::string(key.data()) + ".bk1"), old_bytes);
        EXPECT_EQ(home.read("backups/" + std::string(key.data()) + ".bk0"), home.read("kept.sgl"));
        EXPECT_NE(home.read("kept.sgl"), old_bytes);
    }

    // ---- Saves killed half-way ----

    // Kills the process as a copy whose target's name ends so is about to take that name (a kill -9
    // during a backup, at the worst moment: the whole copy written, not yet renamed).
    std::string g_kill_ending;
    bool kill_at_copy(FileStep step, const String& path_wide)
    {
        String path;
        wide_to_path(path_wide, path, PATH_CODE_PAGE_MARKED);
        const std::string name(path.data(), size_t(path.length()));
        if (step == FileStep::CopyCommit && name.size() >= g_kill_ending.size()
            && name.compare(name.size() - g_kill_ending.size(), g_kill_ending.size(), g_kill_ending) == 0)
            ::raise(SIGKILL);
        return false;
    }

    // A save in a child process, killed as it has written the project (no ending) or as it copies to a
    // backup whose name ends so; the child's process id.
    pid_t save_killed(SongListApp& app, const std::string& copy_ending)
    {
        const pid_t child = fork();
        if (child == 0) {
            if (copy_ending.empty()) {
                app.killed_when_written = true;
            } else {
                g_kill_ending = copy_ending;
                file_failure_hook_set(kill_at_copy);
            }
            app.project_save(PROJECT_SILENT);
            _exit(0); // not killed: the test fails below
        }
        int status = 0;
        waitpid(child, &status, 0);
        EXPECT_TRUE(WIFSIGNALED(status) && WTERMSIG(status) == SIGKILL);
        return child;
    }

    // The names in the folder that are not among the known ones.
    std::vector<std::string> strangers(const std::string& folder, const std::vector<std::string>& known)
    {
        std::vector<std::string> out;
        for (const auto& entry : std::filesystem::directory_iterator(folder)) {
            const std::string name = entry.path().filename().string();
            if (std::find(known.begin(), known.end(), name) == known.end())
                out.push_back(name);
        }
        std::sort(out.begin(), out.end());
        return out;
    }

    mode_t mode_of(const std::string& path)
    {
        struct stat info { };
        EXPECT_EQ(::stat(path.c_str(), &info), 0) << path;
        return info.st_mode & 0777;
    }

    TEST_F(ProjectApplicationTest, SavesKilledHalfWayLeavePrivateCopiesThatTheNextSaveRemoves)
    {
        SongListApp app;
        project_start(app, "kills");
        ASSERT_TRUE(app.project_save(0));
        ASSERT_EQ(::chmod(home.at("kills.sgl").c_str(), 0644), 0);
        String project_wide;
        ASSERT_TRUE(path_to_wide(path("kills.sgl"), project_wide));
        String key;
        ASSERT_TRUE(backup_key_make(project_wide, key));
        const std::string newest = std::string(key.data()) + ".bk0";
        const std::vector<std::string> project_files = { "kills.sgl", "backups", "messages", ".cache" };
        const std::vector<std::string> backup_files
            = { newest, std::string(key.data()) + ".bk1", std::string(key.data()) + ".bk2" };
        add_row(app, "second");

        // Killed with the new project written: a private copy is left beside the project.
        const pid_t saver = save_killed(app, std::string());
        const std::vector<std::string> left = strangers(home.path(), project_files);
        ASSERT_EQ(left.size(), 1u);
        EXPECT_EQ(left[0].rfind(".kills.sgl." + std::to_string(saver) + "-", 0), 0u) << left[0];
        EXPECT_EQ(mode_of(home.at(left[0])), 0600u);
        // Killed as the backup copy takes its name: the next save has removed the first copy, and this one
        // leaves a private copy among the backups.
        const pid_t backer = save_killed(app, ".bk0");
        EXPECT_TRUE(strangers(home.path(), project_files).empty());
        const std::vector<std::string> left_backup = strangers(backups, backup_files);
        ASSERT_EQ(left_backup.size(), 1u) << ::testing::PrintToString(left_backup);
        EXPECT_EQ(left_backup[0].rfind("." + newest + "." + std::to_string(backer) + "-", 0), 0u)
            << left_backup[0];
        EXPECT_EQ(mode_of(backups + "/" + left_backup[0]), 0600u);

        // Copies of running writers stay: one of a live process, and one that a process this system
        // cannot see (another machine's) has open for writing.
        const std::string live = ".kills.sgl.1-abcdef.tmp";
        home.write(live, "being written");
        const std::string foreign = "." + newest + ".999999999-abcdef.tmp";
        home.write("backups/" + foreign, "being written elsewhere");
        FileObject writer;
        ASSERT_EQ(writer.open(String((backups + "/" + foreign).c_str()),
                      FILE_OPEN_EXISTING | FILE_SHARE_READ | FILE_SHARE_WRITE),
            FILE_OK);

        // The second child had saved the project before it was killed: saving over it is asked first.
        notices.answer = NOTICE_ANSWER_YES;
        ASSERT_TRUE(app.project_save(0));
        EXPECT_EQ(strangers(home.path(), project_files), std::vector<std::string> { live });
        EXPECT_EQ(strangers(backups, backup_files), std::vector<std::string> { foreign });
        EXPECT_EQ(mode_of(home.at("kills.sgl")), 0644u); // the saved project keeps its mode
        EXPECT_EQ(mode_of(backups + "/" + newest), 0600u); // a backup is the owner's alone
        writer.close();
    }

    TEST_F(ProjectApplicationTest, ADamagedProjectIsRefusedAndLeftAsItWas)
    {
        SongListApp app;
        struct Row {
            const char* name;
            std::string content; // empty: no file
            const char* message_start;
        } const rows[] = {
            { "text.sgl", "just some text, no record file", "The file \"" },
            { "missing.sgl", "", "Unable to open project file:\r\n" },
        };
        for (const Row& row : rows) {
            SCOPED_TRACE(row.name);
            notices.shown.clear();
            if (!row.content.empty())
                home.write(row.name, row.content);
            EXPECT_EQ(app.project_open(path(row.name), 0), PROJECT_OPEN_FAILED);
            EXPECT_FALSE(app.project_open_flag);
            ASSERT_EQ(notices.shown.size(), 1u);
            EXPECT_EQ(notices.shown[0].text.rfind(row.message_start, 0), 0u) << notices.shown[0].text;
            if (!row.content.empty()) {
                EXPECT_EQ(home.read(row.name), row.content);
            }
            EXPECT_FALSE(app.loaded.empty());
        }
        EXPECT_NE(notices.shown.size(), 0u);

        // A record file whose project record cannot be read is refused with the same message, not opened
        // half-read.
        {
            RecordFile empty;
            ASSERT_TRUE(empty.create(path("empty.sgl")));
            empty.close();
        }
        const std::string before = home.read("empty.sgl");
        notices.shown.clear();
        EXPECT_EQ(app.project_open(path("empty.sgl"), 0), PROJECT_OPEN_FAILED);
        EXPECT_FALSE(app.project_open_flag);
        ASSERT_EQ(notices.shown.size(), 1u);
        EXPECT_EQ(notices.shown[0].text,
            "The file \"" + home.at("empty.sgl")
                + "\" is not a valid project file.  Either this file is not a project file or "
                  "the contents have been corrupted.");
        EXPECT_EQ(home.read("empty.sgl"), before);
        EXPECT_FALSE(app.project_save(0)); // nothing open, nothing to overwrite

        notices.shown.clear();
        EXPECT_EQ(app.project_open(path("text.sgl"), PROJECT_SILENT), PROJECT_OPEN_FAILED);
        EXPECT_TRUE(notices.shown.empty());
        EXPECT_EQ(app.project_open(String(), 0), PROJECT_OPEN_EMPTY_PATH);
    }

    TEST_F(ProjectApplicationTest, LockedProjectStaysOpenAndUnshared)
    {
        SongListApp app;
        app.lock_project = true;
        project_start(app, "locked.sgl");
        ASSERT_TRUE(app.project_save(0));
        EXPECT_TRUE(app.project_file().is_open());
        FileObject other;
        EXPECT_NE(other.open(path("locked.sgl"), FILE_OPEN_EXISTING | FILE_NO_SHARING_RETRIES), FILE_OK);
        other.close();
        app.project_close(0);
        EXPECT_EQ(app.project_open(path("locked.sgl"), 0), PROJECT_OPENED);
        EXPECT_TRUE(app.project_file().is_open());
        EXPECT_NE(other.open(path("locked.sgl"), FILE_OPEN_EXISTING | FILE_NO_SHARING_RETRIES), FILE_OK);
        other.close();
        app.project_close(0);
        EXPECT_EQ(other.open(path("locked.sgl"), FILE_OPEN_EXISTING), FILE_OK);
    }

    // Every save writes a new generation: a verification save can never reproduce the file's bytes.
    class DriftingApp : public SongListApp {
    public:
        bool project_keys_exchange(SettingsArchive& archive, uint32_t flags) override
        {
            int32_t generation = archive.is_storing() ? ++saves : 0;
            archive.int_exchange("Generation", generation);
            return SongListApp::project_keys_exchange(archive, flags);
        }
        int32_t saves = 0;
    };

    TEST_F(ProjectApplicationTest, ASaveThatDoesNotReproduceItsBytesIsReported)
    {
        DriftingApp app;
        app.auto_backup = false;
        project_start(app, "drift.sgl");
        ASSERT_TRUE(app.project_save(0)); // Save As: no verification
        ASSERT_EQ(app.saves, 1);

        // Save, a verification save that differs, the pause, a second save and its verification.
        EXPECT_FALSE(app.project_save(0));
        EXPECT_EQ(app.saves, 5);
        ASSERT_EQ(notices.shown.size(), 1u);
        EXPECT_EQ(
            notices.shown[0].text, "The project did not save properly to file:\r\n" + home.at("drift.sgl"));

        // The file holds the last real save, whole; the verification copies are gone.
        RecordFile file;
        ASSERT_EQ(file.open(path("drift.sgl"), true), RECORD_OPEN_OK);
        ASSERT_TRUE(file.record_read(0));
        Var generation;
        ASSERT_TRUE(file.archive().value_read("Generation", generation));
        EXPECT_EQ(generation.to_int(), 4);
        file.close();
        for (const auto& entry : std::filesystem::directory_iterator(home.path()))
            EXPECT_NE(entry.path().filename().string().rfind("cvt", 0), 0u) << entry.path();

        notices.shown.clear();
        EXPECT_FALSE(app.project_save(PROJECT_SILENT));
        EXPECT_TRUE(notices.shown.empty());
        EXPECT_TRUE(app.project_save(PROJECT_NO_VERIFY));
    }

    TEST_F(ProjectApplicationTest, UnmodifiedSaveWritesNothing)
    {
        SongListApp app;
        app.project_new();
        add_row(app, "row");
        app.save_as_path = path("same.sgl");
        ASSERT_TRUE(app.project_save(0));
        struct stat before { };
        ASSERT_EQ(::stat(home.at("same.sgl").c_str(), &before), 0);
        EXPECT_TRUE(app.project_save(PROJECT_ONLY_MODIFIED));
        struct stat after { };
        ASSERT_EQ(::stat(home.at("same.sgl").c_str(), &after), 0);
        EXPECT_EQ(before.st_ino, after.st_ino);
    }

    // Whether the project changed is told by comparing it with its file as a save would write it: no copy
    // of the project is made beside it (or anywhere in its folder), and the answer follows the bytes, for a
    // project larger than the writer's buffer as for a small one.
    TEST_F(ProjectApplicationTest, TheModifiedCheckWritesNoCopyOfTheProject)
    {
        SongListApp app;
        app.auto_backup = false;
        project_start(app, "check.sgl");
        for (int32_t row = 0; row < 6000; ++row)
            add_row(app, (std::to_string(row) + std::string(400, 'r')).c_str());
        ASSERT_TRUE(app.project_save(0));
        ASSERT_GT(home.read("check.sgl").size(), size_t(2 * RecordFile::WRITE_BUFFER_FLUSH));

        const int watch = inotify_init1(IN_NONBLOCK);
        ASSERT_GE(watch, 0);
        ASSERT_GE(inotify_add_watch(watch, home.path().c_str(), IN_CREATE | IN_MODIFY | IN_MOVED_TO), 0);
        EXPECT_FALSE(app.project_is_modified());
        String& last = *app.rows.at(app.rows.count() - 1);
        const String kept = last;
        last = String("changed");
        EXPECT_TRUE(app.project_is_modified());
        last = kept;
        EXPECT_FALSE(app.project_is_modified());
        add_row(app, "one more");
        EXPECT_TRUE(app.project_is_modified());
        char events[4096];
        EXPECT_EQ(::read(watch, events, sizeof events), -1) << "the folder was written to";
        ::close(watch);
    }

    // The bytes this process has read from files so far (its read calls, whatever their target).
    int64_t bytes_read_so_far()
    {
        std::FILE* io = std::fopen("/proc/self/io", "r");
        long long read = -1;
        if (io) {
            char line[128];
            while (std::fgets(line, sizeof line, io))
                if (std::sscanf(line, "rchar: %lld", &read) == 1)
                    break;
            std::fclose(io);
        }
        return read;
    }

    // The check after saving reads back none of the record the save has just written while the project
    // file is still the file written (same inode, size and times): the project is compared with the
    // digest the save took. A file changed in place or replaced since is read and compared whole, and
    // a project changed since differs.
    TEST_F(ProjectApplicationTest, TheCheckAfterSavingReadsBackOnlyAFileChangedSinceTheSave)
    {
        struct Case {
            const char* what;
            bool byte_changed_in_place; // a byte of the last row, in the file
            bool copied_over; // the same bytes, a new file under the project's name
            bool row_changed; // the project's last row, in memory
            bool modified;
            bool record_read;
        } const cases[] = {
            { "the file as saved", false, false, false, false, false },
            { "a byte changed in place", true, false, false, true, true },
            { "the same bytes copied over it", false, true, false, false, true },
            { "a row of the project changed", false, false, true, true, false },
        };
        for (const Case& c : cases) {
            SCOPED_TRACE(c.what);
            SongListApp app;
            app.auto_backup = false;
            project_start(app, "read.sgl");
            for (int32_t row = 0; row < 6000; ++row)
                add_row(app, (std::to_string(row) + std::string(400, 'r')).c_str());
            ASSERT_TRUE(app.project_save(0));
            ASSERT_TRUE(app.project_save(PROJECT_NO_VERIFY));
            const std::string saved = home.read("read.sgl");
            ASSERT_GT(saved.size(), size_t(2 * RecordFile::WRITE_BUFFER_FLUSH));
            const std::string file = home.at("read.sgl");
            if (c.byte_changed_in_place) {
                const size_t at = saved.rfind("5999");
                ASSERT_NE(at, std::string::npos);
                std::FILE* out = std::fopen(file.c_str(), "r+b");
                ASSERT_NE(out, nullptr);
                std::fseek(out, long(at), SEEK_SET);
                std::fputc('4', out);
                std::fclose(out);
            }
            if (c.copied_over) {
                home.write("copy.sgl", saved);
                ASSERT_EQ(::rename(home.at("copy.sgl").c_str(), file.c_str()), 0);
            }
            if (c.row_changed)
                *app.rows.at(app.rows.count() - 1) = String("changed");
            const int64_t before = bytes_read_so_far();
            ASSERT_GE(before, 0);
            EXPECT_EQ(app.project_is_modified(), c.modified);
            const int64_t read = bytes_read_so_far() - before;
            if (c.record_read)
                EXPECT_GE(read, int64_t(RecordFile::WRITE_BUFFER_FLUSH));
            else
                EXPECT_LT(read, int64_t(64 << 10));
            app.project_close(PROJECT_CLOSE_NO_NOTICE | PROJECT_CLOSE_NO_HISTORY);
        }
    }

    TEST_F(ProjectApplicationTest, ReadOnlyProjectsAskBeforeTheOwnerWriteBitIsSet)
    {
        SongListApp app;
        app.project_new();
        add_row(app, "row");
        app.save_as_path = path("ro.sgl");
        ASSERT_TRUE(app.project_save(0));
        add_row(app, "more");
        ::chmod(home.at("ro.sgl").c_str(), 0444);
        const std::string before = home.read("ro.sgl");

        EXPECT_FALSE(app.project_save(PROJECT_SILENT));
        notices.answer = NOTICE_ANSWER_CANCEL;
        EXPECT_FALSE(app.project_save(0));
        ASSERT_EQ(notices.shown.size(), 1u);
        EXPECT_EQ(notices.shown[0].caption, "Reset read-only attribute?");
        EXPECT_EQ(notices.shown[0].text,
            "The file \"" + home.at("ro.sgl")
                + "\" has the read-only attribute set.  Click 'OK' to reset the read-only "
                  "attribute, or 'Cancel' to abort the Save Project operation.");
        EXPECT_EQ(home.read("ro.sgl"), before);
        notices.answer = NOTICE_ANSWER_OK;
        EXPECT_TRUE(app.project_save(0));
        EXPECT_NE(home.read("ro.sgl"), before);
    }

    TEST_F(ProjectApplicationTest, CloseQueryAsksAndHonoursTheAnswer)
    {
        SongListApp app;
        app.project_new();
        add_row(app, "unsaved");
        notices.answer = NOTICE_ANSWER_CANCEL;
        EXPECT_FALSE(app.project_close_query());
        ASSERT_EQ(notices.shown.size(), 1u);
        EXPECT_EQ(notices.shown[0].text, "Save the changes to the project?");
        EXPECT_EQ(notices.shown[0].caption, "Save changes?");
        EXPECT_FALSE(app.project_new()); // cancelled: the data stays
        EXPECT_EQ(app.rows.count(), 1);
        notices.answer = NOTICE_ANSWER_NO;
        EXPECT_TRUE(app.project_new());
        EXPECT_EQ(app.rows.count(), 0);
    }

    TEST_F(ProjectApplicationTest, OldProjectsKeepAnEmptyOriginalVersion)
    {
        {
            RecordFile file;
            ASSERT_TRUE(file.create(path("old.sgl")));
            ASSERT_TRUE(file.record_begin(0));
            file.archive().storing_set(true);
            String title("Old");
            file.archive().string_exchange("ProjectTitle", title);
            ASSERT_TRUE(file.record_end());
            file.close();
        }
        SongListApp app;
        app.project_new();
        EXPECT_STREQ(app.project_version_original.data(), "24.0");
        notices.answer = NOTICE_ANSWER_NO;
        ASSERT_EQ(app.project_open(path("old.sgl"), 0), PROJECT_OPENED);
        EXPECT_TRUE(app.project_version_original.is_empty());
        EXPECT_STREQ(app.project_title.data(), "Old");
    }

    TEST_F(ProjectApplicationTest, StartupWithAMissingLastProjectOpensNothing)
    {
        SongListApp app;
        app.global_data_file_name = path("app.dat");
        app.last_open_project = path("gone.sgl");
        app.project_startup_open();
        EXPECT_FALSE(app.project_open_flag);
        EXPECT_TRUE(app.last_open_project.is_empty());
        EXPECT_TRUE(notices.shown.empty());
        app.project_startup_open(); // the next pass falls back to a new project
        EXPECT_TRUE(app.project_open_flag);
    }

    TEST_F(ProjectApplicationTest, GlobalDataRoundTripAndAReportedFailure)
    {
        {
            SongListApp app;
            app.global_data_file_name = path("data/app.dat");
            app.auto_backup = false;
            app.history.add(String("/music/a.sgl"));
            app.project_new();
            app.window_destroyed();
            EXPECT_EQ(app.peers_told, 1);
            EXPECT_TRUE(home.exists("data/app.dat"));
        }
        SongListApp again;
        again.global_data_file_name = path("data/app.dat");
        ASSERT_TRUE(again.global_data_exchange(true, 0));
        EXPECT_TRUE(again.has_run);
        EXPECT_FALSE(again.auto_backup);
        EXPECT_STREQ(again.globals_version.data(), "24.0");
        ASSERT_EQ(again.history.entries.count(), 1);
        EXPECT_FALSE(again.project_dir.is_empty());

        home.write("blocked", "a file where a folder should be");
        SongListApp failing;
        failing.global_data_file_name = path("blocked/app.dat");
        failing.window_destroyed();
        EXPECT_EQ(failing.peers_told, 0);
        ASSERT_EQ(notices.shown.size(), 1u);
        EXPECT_EQ(notices.shown[0].text.rfind(
                      "Failed to save the program's settings to:\r\n" + home.at("blocked/app.dat"), 0),
            0u);
    }

    // A run that changed no setting leaves the data file as it is (the same file, not rewritten and
    // synced again); a changed setting replaces it.
    TEST_F(ProjectApplicationTest, GlobalDataUnchangedIsNotWrittenAgain)
    {
        const auto inode_of = [this](const char* name) {
            struct stat info { };
            EXPECT_EQ(::stat(home.at(name).c_str(), &info), 0);
            return info.st_ino;
        };
        SongListApp app;
        app.global_data_file_name = path("app.dat");
        ASSERT_TRUE(app.global_data_exchange(true, 0));
        ASSERT_TRUE(app.global_data_exchange(false, 0));
        const std::string first = home.read("app.dat");
        const auto inode = inode_of("app.dat");

        SongListApp again;
        again.global_data_file_name = path("app.dat");
        ASSERT_TRUE(again.global_data_exchange(true, 0));
        ASSERT_TRUE(again.global_data_exchange(false, 0));
        EXPECT_EQ(inode_of("app.dat"), inode);
        EXPECT_EQ(home.read("app.dat"), first);
        EXPECT_EQ(strangers(home.path(), { "app.dat", ".cache", "Documents" }), std::vector<std::string> {});

        again.auto_backup = !again.auto_backup;
        ASSERT_TRUE(again.global_data_exchange(false, 0));
        EXPECT_NE(inode_of("app.dat"), inode);
        EXPECT_NE(home.read("app.dat"), first);
        SongListApp third;
        third.global_data_file_name = path("app.dat");
        ASSERT_TRUE(third.global_data_exchange(true, 0));
        EXPECT_EQ(third.auto_backup, again.auto_backup);
        EXPECT_EQ(strangers(home.path(), { "app.dat", ".cache", "Documents" }), std::vector<std::string> {});
    }

    TEST_F(ProjectApplicationTest, ProtectedShippedProjectIsNeverSaved)
    {
        SongListApp app;
        app.options = PROJECT_OPTION_SHIPPED_PROTECTED;
        app.shipped_project_name = path("shipped");
        {
            SongListApp maker;
            maker.project_new();
            add_row(maker, "demo");
            maker.save_as_path = path("shipped.sgl");
            ASSERT_TRUE(maker.project_save(0));
        }
        ASSERT_EQ(app.project_open(app.shipped_project_path(), 0), PROJECT_OPENED);
        add_row(app, "change");
        EXPECT_FALSE(app.project_is_modified());
        EXPECT_FALSE(app.project_save(0));
        EXPECT_TRUE(app.project_close_query());
    }

    // ---- Two writers on one project ----

    // The rows of a project file as another copy of the program opens it.
    std::vector<std::string> rows_in_file(const String& path)
    {
        SongListApp reader;
        std::vector<std::string> rows;
        if (reader.project_open(path, PROJECT_SILENT) != PROJECT_OPENED)
            return { "(not opened)" };
        for (int32_t i = 0; i < reader.rows.count(); ++i)
            rows.push_back(reader.rows.at(i)->data());
        return rows;
    }

    // Another copy of the program saves the project with a row of its own.
    void other_copy_saves(const String& path, const char* row)
    {
        SongListApp other;
        ASSERT_EQ(other.project_open(path, 0), PROJECT_OPENED);
        other.rows.add(String(row));
        ASSERT_TRUE(other.project_save(0));
    }

    // A save over a project file that another program saved since this copy read or saved it asks
    // first, naming what changed, and each answer does what it says; a file nobody changed, or that is
    // gone, is saved without a question, and a silent save leaves a changed file alone.
    TEST_F(ProjectApplicationTest, ASaveOverAnotherProgramsSaveAsksFirst)
    {
        enum class Change { SavedAfterSave, SavedAfterOpen, TouchedInPlace, Removed, None };
        struct Case {
            const char* name;
            Change change;
            int32_t answer; // NOTICE_ANSWER_*, 0 for a silent save
            bool saved;
            std::vector<std::string> in_file; // afterwards
            std::vector<std::string> in_copy; // this copy's rows afterwards
            const char* question_part; // empty: no question
        };
        const std::vector<std::string> mine = { "row", "mine" };
        const std::vector<std::string> theirs = { "row", "theirs" };
        const Case cases[] = {
            { "cancel", Change::SavedAfterSave, NOTICE_ANSWER_CANCEL, false, theirs, mine,
                "was saved by another program at " },
            { "save over", Change::SavedAfterSave, NOTICE_ANSWER_YES, true, mine, mine,
                "after it was saved here" },
            { "reopen", Change::SavedAfterSave, NOTICE_ANSWER_NO, false, theirs, theirs,
                "(the changes made here" },
            { "after the open", Change::SavedAfterOpen, NOTICE_ANSWER_CANCEL, false, theirs, mine,
                "after it was opened here" },
            { "in place", Change::TouchedInPlace, NOTICE_ANSWER_CANCEL, false, { "row" }, mine,
                "was changed by another program at " },
            { "silent", Change::SavedAfterSave, 0, false, theirs, mine, "" },
            { "removed", Change::Removed, NOTICE_ANSWER_CANCEL, true, mine, mine, "" },
            { "unchanged", Change::None, NOTICE_ANSWER_CANCEL, true, mine, mine, "" },
        };
        for (const Case& one : cases) {
            SCOPED_TRACE(one.name);
            const std::string name = std::string("shared-") + std::to_string(&one - cases) + ".sgl";
            SongListApp app;
            project_start(app, name);
            ASSERT_TRUE(app.project_save(0));
            if (one.change == Change::SavedAfterOpen) {
                app.project_close(0);
                ASSERT_EQ(app.project_open(path(name), 0), PROJECT_OPENED);
            }
            switch (one.change) {
            case Change::SavedAfterSave:
            case Change::SavedAfterOpen:
                ASSERT_NO_FATAL_FAILURE(other_copy_saves(path(name), "theirs"));
                break;
            case Change::TouchedInPlace: {
                // Written in place by another program: the same file, a new time.
                const timespec times[2] = { { 0, UTIME_NOW }, { 1234567890, 0 } };
                ASSERT_EQ(::utimensat(AT_FDCWD, home.at(name).c_str(), times, 0), 0);
                break;
            }
            case Change::Removed:
                std::filesystem::remove(home.at(name));
                break;
            case Change::None:
                break;
            }
            add_row(app, "mine");
            notices.shown.clear();
            notices.answer = one.answer;
            EXPECT_EQ(app.project_save(one.answer == 0 ? PROJECT_SILENT : 0), one.saved);
            EXPECT_EQ(rows_in_file(path(name)), one.in_file);
            std::vector<std::string> rows;
            for (int32_t i = 0; i < app.rows.count(); ++i)
                rows.push_back(app.rows.at(i)->data());
            EXPECT_EQ(rows, one.in_copy);
            EXPECT_TRUE(app.project_open_flag);
            EXPECT_TRUE(app.project_path.equals(path(name)));
            if (*one.question_part) {
                ASSERT_EQ(notices.shown.size(), 1u);
                EXPECT_EQ(notices.shown[0].caption, "Project changed by another program");
                EXPECT_EQ(notices.shown[0].kind, NOTICE_SAVE_OVER_OPEN_CANCEL);
                EXPECT_NE(notices.shown[0].text.find(one.question_part), std::string::npos)
                    << notices.shown[0].text;
                EXPECT_NE(notices.shown[0].text.find(home.at(name)), std::string::npos);
            } else {
                EXPECT_TRUE(notices.shown.empty()) << notices.shown[0].text;
            }
            // What this copy saved or opened last is what it compares with from then on.
            if (one.saved || one.answer == NOTICE_ANSWER_NO) {
                notices.shown.clear();
                add_row(app, "later");
                EXPECT_TRUE(app.project_save(0));
                EXPECT_TRUE(notices.shown.empty());
            }
        }
    }

    // "Save over it" keeps the version the other program saved as a backup of the project, as the question
    // says, whether or not saves make backups; the question names its answers and says so.
    TEST_F(ProjectApplicationTest, SavingOverAnotherProgramsSaveKeepsTheirVersionAsABackup)
    {
        for (const bool auto_backup : { true, false }) {
            SCOPED_TRACE(auto_backup ? "backups on" : "backups off");
            std::filesystem::remove_all(backups);
            const std::string name = auto_backup ? "on.sgl" : "off.sgl";
            SongListApp app;
            project_start(app, name);
            ASSERT_TRUE(app.project_save(0));
            app.auto_backup = auto_backup;
            ASSERT_NO_FATAL_FAILURE(other_copy_saves(path(name), "theirs"));
            const std::string theirs = home.read(name);
            // The other program keeps no backup of what it saved.
            std::filesystem::remove_all(backups);
            add_row(app, "mine");
            notices.shown.clear();
            notices.answer = NOTICE_ANSWER_YES;
            ASSERT_TRUE(app.project_save(0));
            EXPECT_NE(home.read(name), theirs);
            ASSERT_EQ(notices.shown.size(), 1u);
            for (const char* part : { "'Save over it'", "is kept as a backup of the project",
                     "'Open their version'", "'Cancel' leaves the file as it is" })
                EXPECT_NE(notices.shown[0].text.find(part), std::string::npos) << part << "\n"
                                                                               << notices.shown[0].text;
            bool kept = false;
            if (std::filesystem::exists(backups))
                for (const auto& entry : std::filesystem::directory_iterator(backups))
                    kept = kept || home.read("backups/" + entry.path().filename().string()) == theirs;
            EXPECT_TRUE(kept) << "their version is in no backup";
        }
    }

    // The turn at the project (file_turn.h): a save waits while another copy has it, and after the wait
    // says that the project is in use and leaves the file as the other copy has it.
    TEST_F(ProjectApplicationTest, ASaveWaitsForItsTurnAndSaysWhenTheProjectStaysInUse)
    {
        SongListApp app;
        project_start(app, "turns");
        ASSERT_TRUE(app.project_save(0));
        const std::string before = home.read("turns.sgl");
        add_row(app, "mine");
        app.turn_wait_ms = 100;

        int orders[2];
        int answers[2];
        ASSERT_EQ(::pipe(orders), 0);
        ASSERT_EQ(::pipe(answers), 0);
        const pid_t other = ::fork();
        if (other == 0) {
            ::close(orders[1]);
            ::close(answers[0]);
            FileTurn turn;
            String wide;
            path_to_wide(path("turns.sgl"), wide);
            const char taken = turn.take_wide(wide, 0) == FileTurnResult::Taken ? 1 : 0;
            (void)!::write(answers[1], &taken, 1);
            char order = 0;
            (void)!::read(orders[0], &order, 1);
            _exit(0);
        }
        ::close(orders[0]);
        ::close(answers[1]);
        char taken = 0;
        ASSERT_EQ(::read(answers[0], &taken, 1), 1);
        ASSERT_EQ(taken, 1);
        notices.shown.clear();
        EXPECT_FALSE(app.project_save(0));
        EXPECT_EQ(home.read("turns.sgl"), before);
        ASSERT_EQ(notices.shown.size(), 1u);
        EXPECT_EQ(notices.shown[0].caption, "Error");
        EXPECT_EQ(notices.shown[0].text,
            "The project \"" + home.at("turns.sgl")
                + "\" is in use: another copy of Song Lists (a command-line job, or a save in its window) "
                  "has "
                  "kept it for 0 seconds.  Try again when it is done.");

        ::close(orders[1]);
        int status = 0;
        ::waitpid(other, &status, 0);
        ::close(answers[0]);
        notices.shown.clear();
        EXPECT_TRUE(app.project_save(0));
        EXPECT_TRUE(notices.shown.empty());
        EXPECT_EQ(rows_in_file(path("turns.sgl")), (std::vector<std::string> { "row", "mine" }));
    }

    // The new file a save writes beside its target is written through the descriptor that made it: a
    // link put at its name just after it was made (by whoever may write the folder) receives nothing,
    // and the save fails with the old file left as it was.
    TEST_F(ProjectApplicationTest, ALinkSwappedInForTheNewFileReceivesNothing)
    {
        SongListApp app;
        project_start(app, "linked");
        ASSERT_TRUE(app.project_save(0));
        app.global_data_file_name = path("globals.dat");
        ASSERT_TRUE(app.global_data_exchange(false, 0));
        add_row(app, "mine");
        LinkSwap::victim = home.at("victim");
        struct Case {
            const char* name;
            std::string file;
            std::function<bool()> save;
        };
        const Case cases[] = {
            { "project", "linked.sgl", [&] { return app.project_save(PROJECT_NO_VERIFY); } },
            { "project file by name", "linked.sgl",
                [&] { return app.project_save_to(path("linked.sgl"), 0); } },
            { "global data", "globals.dat", [&] { return app.global_data_exchange(false, 0); } },
        };
        for (const Case& one : cases) {
            SCOPED_TRACE(one.name);
            home.write("victim", "keep me");
            const std::string before = home.read(one.file);
            file_failure_hook_set(LinkSwap::hook);
            const bool saved = one.save();
            file_failure_hook_set(nullptr);
            EXPECT_FALSE(saved);
            EXPECT_EQ(home.read("victim"), "keep me");
            EXPECT_EQ(home.read(one.file), before);
            // Nothing is left beside the file: neither a new file nor the link.
            EXPECT_EQ(strangers(home.path(),
                          { "linked.sgl", "globals.dat", "victim", "backups", "messages", ".cache" }),
                std::vector<std::string> {});
        }
        notices.shown.clear();
        EXPECT_TRUE(app.project_save(0));
        EXPECT_EQ(rows_in_file(path("linked.sgl")), (std::vector<std::string> { "row", "mine" }));
    }

    // ---- Projects reached through symbolic links ----

    std::string link_target(const std::string& link)
    {
        std::error_code error;
        return std::filesystem::is_symlink(std::filesystem::symlink_status(link))
            ? std::filesystem::read_symlink(link, error).string()
            : std::string("(no link)");
    }

    // The backups folder's files whose series is the file's (its key, then ".bk").
    std::vector<std::string> backups_of(const std::string& backups, const std::string& file)
    {
        String file_wide, key;
        EXPECT_TRUE(path_to_wide(String(file.c_str()), file_wide));
        EXPECT_TRUE(backup_key_make(file_wide, key));
        const std::string series = std::string(key.data()) + ".bk";
        std::vector<std::string> out;
        if (std::filesystem::exists(backups))
            for (const auto& entry : std::filesystem::directory_iterator(backups))
                if (entry.path().filename().string().rfind(series, 0) == 0)
                    out.push_back(entry.path().filename().string());
        std::sort(out.begin(), out.end());
        return out;
    }

    // A project opened or saved under the name of a link (as a crontab names "current" of several
    // projects) is written into the file the link leads to, through a chain of links too: the new file
    // is made beside that file and renamed over it, the links stay links, and the backups are filed under
    // the file's own name. The window keeps the name it was given.
    TEST_F(ProjectApplicationTest, ASaveThroughALinkWritesTheFileTheLinkLeadsTo)
    {
        std::filesystem::create_directories(home.at("venue"));
        const std::string real = std::filesystem::canonical(home.path()).string() + "/venue/p.sgl";
        {
            SongListApp maker;
            project_start(maker, "venue/p");
            ASSERT_TRUE(maker.project_save(0));
        }
        std::filesystem::create_symlink(real, home.at("current.sgl"));
        std::filesystem::create_symlink("current.sgl", home.at("chain.sgl"));
        std::filesystem::create_directories(home.at("jobs"));
        std::filesystem::create_symlink("../venue/p.sgl", home.at("jobs/relative.sgl"));
        std::filesystem::remove_all(backups);

        struct Case {
            const char* name;
            std::string link;
            bool save_as; // a new project saved as the link's name, else the project opened through it
        };
        const Case cases[] = {
            { "link", "current.sgl", false },
            { "chain of links", "chain.sgl", false },
            { "relative link", "jobs/relative.sgl", false },
            { "save as a link", "current.sgl", true },
        };
        std::vector<std::string> expected { "row" };
        for (const Case& one : cases) {
            SCOPED_TRACE(one.name);
            const std::string before_links[] = { link_target(home.at("current.sgl")),
                link_target(home.at("chain.sgl")), link_target(home.at("jobs/relative.sgl")) };
            SongListApp app;
            const std::string row = std::string("through ") + one.name;
            if (one.save_as) {
                ASSERT_TRUE(app.project_new());
                for (const std::string& kept : expected)
                    add_row(app, kept.c_str());
                app.save_as_path = path(one.link);
            } else {
                ASSERT_EQ(app.project_open(path(one.link), 0), PROJECT_OPENED);
            }
            add_row(app, row.c_str());
            expected.push_back(row);
            notices.shown.clear();
            ASSERT_TRUE(app.project_save(0));
            EXPECT_TRUE(notices.shown.empty()) << notices.shown[0].text;
            EXPECT_STREQ(app.project_path.data(), home.at(one.link).c_str());
            EXPECT_FALSE(app.project_is_modified());
            EXPECT_EQ(link_target(home.at("current.sgl")), before_links[0]);
            EXPECT_EQ(link_target(home.at("chain.sgl")), before_links[1]);
            EXPECT_EQ(link_target(home.at("jobs/relative.sgl")), before_links[2]);
            EXPECT_EQ(rows_in_file(String(real.c_str())), expected);
            // Nothing was left beside the links, nor beside the file.
            EXPECT_EQ(strangers(home.path(),
                          { "venue", "current.sgl", "chain.sgl", "jobs", "backups", "messages", ".cache" }),
                std::vector<std::string> {});
            EXPECT_EQ(strangers(home.at("venue"), { "p.sgl" }), std::vector<std::string> {});
            EXPECT_EQ(strangers(home.at("jobs"), { "relative.sgl" }), std::vector<std::string> {});
            // The backups are the file's: the state just saved is its newest.
            const std::vector<std::string> filed = backups_of(backups, real);
            ASSERT_FALSE(filed.empty());
            EXPECT_EQ(filed.front().substr(filed.front().size() - 4), ".bk0");
            EXPECT_EQ(home.read("backups/" + filed.front()), home.read("venue/p.sgl"));
            EXPECT_TRUE(backups_of(backups, home.at(one.link)).empty());
            EXPECT_EQ(strangers(backups, filed), std::vector<std::string> {});
        }
    }

    // A link that leads nowhere (its file gone, or a chain of links that goes round) is not saved through:
    // the save says so, names where the link leads, and leaves the link as it was; nothing is written.
    TEST_F(ProjectApplicationTest, ASaveThroughALinkThatLeadsNowhereSaysSoAndLeavesTheLink)
    {
        std::filesystem::create_directories(home.at("venue"));
        std::filesystem::create_symlink(home.at("venue/gone.sgl"), home.at("dangling.sgl"));
        std::filesystem::create_symlink("dangling.sgl", home.at("to-dangling.sgl"));
        std::filesystem::create_symlink("round-b.sgl", home.at("round-a.sgl"));
        std::filesystem::create_symlink("round-a.sgl", home.at("round-b.sgl"));
        struct Case {
            const char* name;
            std::string link;
            std::string reached; // where the message says the link leads
            std::string reason;
        };
        const Case cases[] = {
            { "dangling", "dangling.sgl", home.at("venue/gone.sgl"), "cannot find" },
            { "chain to a dangling link", "to-dangling.sgl", home.at("venue/gone.sgl"), "cannot find" },
            { "links that go round", "round-a.sgl", "", "cannot be resolved" },
        };
        for (const Case& one : cases) {
            SCOPED_TRACE(one.name);
            const std::string before = link_target(home.at(one.link));
            SongListApp app;
            project_start(app, one.link);
            notices.shown.clear();
            EXPECT_FALSE(app.project_save(0));
            ASSERT_EQ(notices.shown.size(), 1u);
            EXPECT_EQ(notices.shown[0].caption, "Error");
            const std::string& text = notices.shown[0].text;
            EXPECT_EQ(
                text.rfind("The project file \"" + home.at(one.link) + "\" is a symbolic link to \"", 0), 0u)
                << text;
            if (!one.reached.empty()) {
                EXPECT_NE(text.find("\"" + one.reached + "\", which cannot be reached."), std::string::npos)
                    << text;
            }
            EXPECT_NE(text.find(one.reason), std::string::npos) << text;
            EXPECT_EQ(link_target(home.at(one.link)), before);
            EXPECT_FALSE(home.exists("venue/gone.sgl"));
            EXPECT_EQ(strangers(home.path(),
                          { "venue", "dangling.sgl", "to-dangling.sgl", "round-a.sgl", "round-b.sgl",
                              "messages", ".cache" }),
                std::vector<std::string> {});
            EXPECT_EQ(strangers(home.at("venue"), {}), std::vector<std::string> {});
        }
    }

    // ---- Saves that fail ----

    // Makes the step fail for the paths that hold the name (the new file beside the project, or the
    // project itself): as a disk that cannot sync, or a rename the file system refuses.
    FileStep g_failing_step = FileStep::CopyData;
    std::string g_failing_name;
    bool fail_step_for_name(FileStep step, const String& path_wide)
    {
        String path;
        wide_to_path(path_wide, path, PATH_CODE_PAGE_MARKED);
        return step == g_failing_step && std::string(path.data()).find(g_failing_name) != std::string::npos;
    }

    // Each file of the folder with its bytes.
    std::vector<std::pair<std::string, std::string>> folder_contents(const std::string& folder)
    {
        std::vector<std::pair<std::string, std::string>> out;
        for (const auto& entry : std::filesystem::directory_iterator(folder)) {
            std::FILE* file = std::fopen(entry.path().c_str(), "rb");
            std::string bytes;
            for (int c; file && (c = std::fgetc(file)) != EOF;)
                bytes.push_back(char(c));
            if (file)
                std::fclose(file);
            out.emplace_back(entry.path().filename().string(), bytes);
        }
        std::sort(out.begin(), out.end());
        return out;
    }

    // A save whose new file cannot reach the disk or cannot take the project's name says so and changes
    // nothing: the project file keeps its bytes, the backups are the ones there were (none of them holds
    // the state that was never saved) and no file is left beside the project or among the backups. The
    // next save that succeeds backs up what it saved.
    TEST_F(ProjectApplicationTest, ASaveThatCannotSyncOrRenameLeavesTheFileAndTheBackupsAsTheyWere)
    {
        SongListApp app;
        project_start(app, "failing");
        ASSERT_TRUE(app.project_save(0));
        add_row(app, "second");
        ASSERT_TRUE(app.project_save(0));
        add_row(app, "never saved");
        const std::string before = home.read("failing.sgl");
        const auto backups_before = folder_contents(backups);
        ASSERT_EQ(backups_before.size(), 2u);
        struct Case {
            const char* name;
            FileStep step;
        };
        for (const Case& one :
            { Case { "sync", FileStep::SyncData }, Case { "rename", FileStep::MoveCommit } }) {
            SCOPED_TRACE(one.name);
            notices.shown.clear();
            g_failing_step = one.step;
            g_failing_name = "failing.sgl";
            file_failure_hook_set(fail_step_for_name);
            const bool saved = app.project_save(0);
            file_failure_hook_set(nullptr);
            EXPECT_FALSE(saved);
            EXPECT_EQ(home.read("failing.sgl"), before);
            EXPECT_EQ(folder_contents(backups), backups_before);
            EXPECT_EQ(strangers(home.path(), { "failing.sgl", "backups", "messages", ".cache" }),
                std::vector<std::string> {});
            ASSERT_EQ(notices.shown.size(), 1u);
            EXPECT_NE(notices.shown[0].text.find("Failed to replace project file"), std::string::npos)
                << notices.shown[0].text;
        }
        notices.shown.clear();
        ASSERT_TRUE(app.project_save(0));
        EXPECT_TRUE(notices.shown.empty());
        EXPECT_EQ(
            rows_in_file(path("failing.sgl")), (std::vector<std::string> { "row", "second", "never saved" }));
        String project_wide;
        ASSERT_TRUE(path_to_wide(path("failing.sgl"), project_wide));
        String key;
        ASSERT_TRUE(backup_key_make(project_wide, key));
        EXPECT_EQ(home.read("backups/" + std::string(key.data()) + ".bk0"), home.read("failing.sgl"));
        EXPECT_EQ(home.read("backups/" + std::string(key.data()) + ".bk1"), before);
        // The project keeps its mode; its backups are the owner's alone.
        EXPECT_EQ(mode_of(home.at("failing.sgl")), 0644u);
        EXPECT_EQ(mode_of(backups + "/" + std::string(key.data()) + ".bk0"), 0600u);
        EXPECT_EQ(mode_of(backups + "/" + std::string(key.data()) + ".bk1"), 0600u);
        EXPECT_EQ(folder_contents(backups).size(), 3u);
    }

    // ---- Saves that another program or a swapped folder crosses ----

    // Points the link at the folder in one step (a new link renamed over the old one).
    void folder_link_point(const std::string& link, const std::string& folder)
    {
        const std::string fresh = link + ".fresh";
        std::filesystem::remove(fresh);
        std::filesystem::create_directory_symlink(folder, fresh);
        std::filesystem::rename(fresh, link);
    }

    // What the hook does at the step for paths that hold the name, once.
    FileStep g_crossing_step = FileStep::MoveCommit;
    std::string g_crossing_name;
    std::function<void()> g_crossing;
    bool crossing_hook(FileStep step, const String& path_wide)
    {
        String path;
        wide_to_path(path_wide, path, PATH_CODE_PAGE_MARKED);
        if (step == g_crossing_step && g_crossing
            && std::string(path.data()).find(g_crossing_name) != std::string::npos) {
            const std::function<void()> once = std::move(g_crossing);
            g_crossing = nullptr;
            once();
        }
        return false;
    }

    // Another program changes the project file right before the save's rename (after every look the save
    // made before): the change is found then, the file is left as that program made it and no new file is
    // left beside it; the save asks as for a change found earlier, and "Save over it" then saves.
    TEST_F(ProjectApplicationTest, AChangeRightBeforeTheRenameIsFoundAndNotOverwritten)
    {
        enum class Change { SavedOver, InPlace };
        struct Case {
            const char* name;
            Change change;
            int32_t answer; // 0: a silent save (a job's)
            bool saved;
        };
        const Case cases[] = {
            { "their save, silent", Change::SavedOver, 0, false },
            { "their save, cancel", Change::SavedOver, NOTICE_ANSWER_CANCEL, false },
            { "in place, cancel", Change::InPlace, NOTICE_ANSWER_CANCEL, false },
            { "their save, save over it", Change::SavedOver, NOTICE_ANSWER_YES, true },
        };
        for (const Case& one : cases) {
            SCOPED_TRACE(one.name);
            const std::string name = "crossed-" + std::to_string(&one - cases) + ".sgl";
            SongListApp app;
            project_start(app, name);
            ASSERT_TRUE(app.project_save(0));
            add_row(app, "mine");
            const std::string theirs_bytes = "their program's version";
            g_crossing_step = FileStep::MoveCommit;
            g_crossing_name = name;
            g_crossing = [&] {
                if (one.change == Change::SavedOver) {
                    home.write("theirs.new", theirs_bytes);
                    std::filesystem::rename(home.at("theirs.new"), home.at(name));
                } else {
                    const timespec times[2] = { { 0, UTIME_NOW }, { 1234567890, 0 } };
                    ASSERT_EQ(::utimensat(AT_FDCWD, home.at(name).c_str(), times, 0), 0);
                }
            };
            const std::string before = home.read(name);
            notices.shown.clear();
            notices.answer = one.answer;
            file_failure_hook_set(crossing_hook);
            const bool saved
                = app.project_save(one.answer == 0 ? PROJECT_SILENT | PROJECT_NO_VERIFY : PROJECT_NO_VERIFY);
            file_failure_hook_set(nullptr);
            EXPECT_EQ(saved, one.saved);
            if (one.saved) {
                EXPECT_EQ(rows_in_file(path(name)), (std::vector<std::string> { "row", "mine" }));
            } else {
                EXPECT_EQ(home.read(name), one.change == Change::SavedOver ? theirs_bytes : before);
            }
            EXPECT_EQ(strangers(home.path(), { name, "backups", "messages", ".cache" }),
                std::vector<std::string> {})
                << "a new file was left beside the project";
            if (one.answer == 0) {
                EXPECT_TRUE(notices.shown.empty()) << notices.shown[0].text;
            } else {
                ASSERT_EQ(notices.shown.size(), 1u);
                EXPECT_EQ(notices.shown[0].caption, "Project changed by another program");
            }
            std::filesystem::remove(home.at(name));
        }
    }

    // The project's folder is reached through a link that is pointed at another folder holding a project
    // of the same name at a step of the save (the new file made, synced, about to be renamed): the save
    // lands in the folder it opened, the other folder's project keeps its bytes and neither folder is left
    // a new file; no backup holds the other project.
    TEST_F(ProjectApplicationTest, AFolderLinkSwappedDuringTheSaveNeverSendsItIntoTheOtherFolder)
    {
        const std::string opened = home.at("opened");
        const std::string other = home.at("other");
        const std::string link = home.at("current");
        struct Row {
            const char* name;
            FileStep step;
            const char* in_path; // the step's path holds this
        };
        const Row rows[] = {
            { "the new file made", FileStep::TempMade, ".p.sgl." },
            { "the new file synced", FileStep::SyncData, ".p.sgl." },
            { "the new file about to be renamed", FileStep::MoveCommit, "current/p.sgl" },
        };
        for (const Row& row : rows) {
            SCOPED_TRACE(row.name);
            std::filesystem::remove_all(opened);
            std::filesystem::remove_all(other);
            std::filesystem::remove_all(backups);
            std::filesystem::create_directories(opened);
            std::filesystem::create_directories(other);
            {
                SongListApp theirs;
                project_start(theirs, "other/p.sgl");
                add_row(theirs, "theirs");
                ASSERT_TRUE(theirs.project_save(0));
            }
            folder_link_point(link, opened);
            SongListApp app;
            project_start(app, "current/p.sgl");
            ASSERT_TRUE(app.project_save(0));
            std::filesystem::remove_all(backups);
            const std::string other_bytes = home.read("other/p.sgl");
            add_row(app, "mine");
            g_crossing_step = row.step;
            g_crossing_name = row.in_path;
            g_crossing = [&] { folder_link_point(link, other); };
            notices.shown.clear();
            file_failure_hook_set(crossing_hook);
            const bool saved = app.project_save(PROJECT_NO_VERIFY);
            file_failure_hook_set(nullptr);
            EXPECT_FALSE(g_crossing) << "the step was never reached";
            EXPECT_TRUE(saved) << (notices.shown.empty() ? std::string() : notices.shown[0].text);
            EXPECT_EQ(home.read("other/p.sgl"), other_bytes);
            EXPECT_EQ(rows_in_file(String((opened + "/p.sgl").c_str())),
                (std::vector<std::string> { "row", "mine" }));
            EXPECT_EQ(strangers(opened, { "p.sgl" }), std::vector<std::string> {});
            EXPECT_EQ(strangers(other, { "p.sgl" }), std::vector<std::string> {});
            if (std::filesystem::exists(backups)) {
                for (const auto& entry : std::filesystem::directory_iterator(backups)) {
                    EXPECT_NE(home.read("backups/" + entry.path().filename().string()), other_bytes)
                        << "the other folder's project was backed up";
                }
            }
        }
    }

    // The folders of the project backups ("Project Backups" and the program's folder in it) are used only
    // as this user's alone: one that is a link (to a folder open to everybody elsewhere) or another user's
    // is refused, and standard error says so, naming it; nothing is written there, and Restore project
    // backup refuses it too. One of this user's that is open to others is closed to them (mode 0700), and
    // standard error says so. The backups are the owner's alone (0600).
    TEST_F(ProjectApplicationTest, BackupFoldersOthersCanReachAreRefusedAndBackupsAreTheOwnersAlone)
    {
        const std::string holder = home.at("Project Backups");
        const std::string folder = holder + "/73105";
        const std::string elsewhere = home.at("open to all");
        product_identity().project_backups_folder = folder.c_str();
        enum class Make { InnerLink, HolderLink, InnerOthers, HolderOthers, InnerOpen, Fresh };
        struct Row {
            const char* name;
            Make make;
            const char* told; // in the line on standard error
            bool used;
        };
        const Row rows[] = {
            { "the folder a link to an open folder", Make::InnerLink, "is not used: it is a symbolic link.",
                false },
            { "Project Backups a link", Make::HolderLink, "is not used: it is a symbolic link.", false },
            { "the folder another user's", Make::InnerOthers, "is not used: it belongs to another user.",
                false },
            { "Project Backups another user's", Make::HolderOthers,
                "is not used: it belongs to another user.", false },
            { "the folder open to others", Make::InnerOpen,
                "was open to other users (mode 0777); it is now this user's "
                "alone (mode 0700).",
                true },
            { "made fresh", Make::Fresh, "", true },
        };
        const bool root = ::geteuid() == 0;
        for (const Row& row : rows) {
            SCOPED_TRACE(row.name);
            if (!root && (row.make == Make::InnerOthers || row.make == Make::HolderOthers))
                continue; // only root can give a folder to another user
            std::filesystem::remove_all(holder);
            std::filesystem::remove_all(elsewhere);
            std::filesystem::create_directories(elsewhere);
            ASSERT_EQ(::chmod(elsewhere.c_str(), 0777), 0);
            switch (row.make) {
            case Make::InnerLink:
                std::filesystem::create_directories(holder);
                std::filesystem::create_directory_symlink(elsewhere, folder);
                break;
            case Make::HolderLink:
                std::filesystem::create_directories(elsewhere + "/73105");
                std::filesystem::create_directory_symlink(elsewhere, holder);
                break;
            case Make::InnerOthers:
            case Make::HolderOthers:
                std::filesystem::create_directories(folder);
                ASSERT_EQ(
                    ::chown(row.make == Make::InnerOthers ? folder.c_str() : holder.c_str(), 65534, 65534),
                    0);
                break;
            case Make::InnerOpen:
                std::filesystem::create_directories(folder);
                ASSERT_EQ(::chmod(folder.c_str(), 0777), 0);
                break;
            case Make::Fresh:
                break;
            }
            const std::string name = "kept-" + std::to_string(&row - rows) + ".sgl";
            SongListApp app;
            project_start(app, name);
            ::testing::internal::CaptureStderr();
            const bool first = app.project_save(0);
            add_row(app, "second");
            const bool second = app.project_save(0);
            const std::string told = ::testing::internal::GetCapturedStderr();
            EXPECT_TRUE(first);
            EXPECT_TRUE(second);
            if (*row.told) {
                EXPECT_NE(told.find(row.told), std::string::npos) << told;
                if (!row.used) {
                    EXPECT_NE(told.find("The project backups folder \""), std::string::npos) << told;
                }
            } else {
                EXPECT_EQ(told, "");
            }
            // Nothing reached the folder open to everybody.
            std::vector<std::string> reached;
            for (const auto& entry : std::filesystem::recursive_directory_iterator(elsewhere))
                if (!entry.is_directory())
                    reached.push_back(entry.path().string());
            EXPECT_EQ(reached, std::vector<std::string> {});
            if (row.used) {
                struct stat info { };
                ASSERT_EQ(::lstat(folder.c_str(), &info), 0);
                EXPECT_TRUE(S_ISDIR(info.st_mode));
                EXPECT_EQ(info.st_mode & 0777, 0700u);
                ASSERT_EQ(::lstat(holder.c_str(), &info), 0);
                EXPECT_EQ(info.st_mode & 0777, 0700u);
                size_t count = 0;
                for (const auto& entry : std::filesystem::directory_iterator(folder)) {
                    ++count;
                    EXPECT_EQ(mode_of(entry.path().string()), 0600u) << entry.path();
                }
                EXPECT_EQ(count, 2u);
            } else {
                notices.shown.clear();
                EXPECT_FALSE(app.project_backup_restore());
                ASSERT_EQ(notices.shown.size(), 1u);
                EXPECT_NE(notices.shown[0].text.find(row.told), std::string::npos) << notices.shown[0].text;
            }
        }
    }

    // ---- Restoring a project backup ----

    // The Restore Backup dialog as the test plays it: what it was asked, whether a project was open while
    // it ran, and the file it answers (empty: cancelled).
    struct RestoreDialogSpy {
        std::vector<std::string> asked;
        bool project_open_meanwhile = false;
        std::string answer;
        SongListApp* app = nullptr;
    };
    RestoreDialogSpy* g_restore_spy = nullptr;

    bool restore_dialog_fake(WindowBase* owner, const String& folder, const String& filter, String& restored)
    {
        EXPECT_EQ(owner, nullptr);
        g_restore_spy->asked.push_back(std::string(folder.data()) + " " + filter.data());
        g_restore_spy->project_open_meanwhile = g_restore_spy->app->project_open_flag;
        if (g_restore_spy->answer.empty())
            return false;
        restored = String(g_restore_spy->answer.c_str());
        return true;
    }

    class ProjectBackupRestoreTest : public ProjectApplicationTest {
    protected:
        void SetUp() override
        {
            ProjectApplicationTest::SetUp();
            spy.app = &app;
            g_restore_spy = &spy;
            backup_restore_dialog_hook_set(restore_dialog_fake);
            ASSERT_TRUE(app.project_new());
            add_row(app, "saved row");
            app.save_as_path = path("list.sgl");
            ASSERT_TRUE(app.project_save(0));
        }
        void TearDown() override
        {
            backup_restore_dialog_hook_set(nullptr);
            g_restore_spy = nullptr;
            ProjectApplicationTest::TearDown();
        }
        SongListApp app;
        RestoreDialogSpy spy;
    };

    TEST_F(ProjectBackupRestoreTest, TheSaveQuestionComesFirstThenTheRestoredFileIsOpened)
    {
        add_row(app, "unsaved row");

        // Cancel at the save question: no dialog, the project stays open with its edit.
        notices.answer = NOTICE_ANSWER_CANCEL;
        EXPECT_FALSE(app.project_backup_restore());
        EXPECT_TRUE(spy.asked.empty());
        EXPECT_TRUE(app.project_open_flag);
        EXPECT_EQ(app.rows.count(), 2);

        // "No": the project is closed before the dialog runs; the dialog is cancelled and the project
        // opens again as it was saved, without the edit the user chose not to keep.
        notices.answer = NOTICE_ANSWER_NO;
        EXPECT_FALSE(app.project_backup_restore());
        ASSERT_EQ(spy.asked.size(), 1u);
        EXPECT_EQ(spy.asked[0], backups + " sgl");
        EXPECT_FALSE(spy.project_open_meanwhile);
        EXPECT_TRUE(app.project_open_flag);
        EXPECT_STREQ(app.project_path.data(), home.at("list.sgl").c_str());
        ASSERT_EQ(app.rows.count(), 1);
        EXPECT_STREQ(app.rows.at(0)->data(), "saved row");

        // A restored file is opened.
        spy.answer = home.at("list.sgl");
        EXPECT_TRUE(app.project_backup_restore());
        EXPECT_TRUE(app.project_open_flag);
        EXPECT_STREQ(app.project_path.data(), home.at("list.sgl").c_str());
        ASSERT_EQ(app.rows.count(), 1);
        EXPECT_STREQ(app.rows.at(0)->data(), "saved row");
    }

    TEST_F(ProjectBackupRestoreTest, NothingWithoutABackupsFolderOrWithoutADialog)
    {
        product_identity().project_backups_folder = "";
        EXPECT_FALSE(app.project_backup_restore());
        EXPECT_TRUE(spy.asked.empty());
        EXPECT_TRUE(app.project_open_flag); // not even closed

        product_identity().project_backups_folder = backups.c_str();
        backup_restore_dialog_hook_set(nullptr);
        EXPECT_FALSE(app.project_backup_restore());
        EXPECT_TRUE(spy.asked.empty());
        EXPECT_TRUE(app.project_open_flag); // opened again
    }

} // namespace

TEST_F(ProjectApplicationTest, SaveAsRefusesTheShippedProjectAndKeepsTheOldPathInTheHistory)
{
    SongListApp app;
    app.auto_backup = false;
    std::filesystem::create_directories(home.at("lists"));
    app.shipped_project_name = path("lists/Shipped");
    app.options |= PROJECT_OPTION_SHIPPED_PROTECTED;
    EXPECT_FALSE(app.project_save_as(0)) << "no project open";

    project_start(app, "lists/mine");
    ASSERT_TRUE(app.project_save(0));
    EXPECT_TRUE(app.path_is_protected(path("lists/SHIPPED.sgl"))) << "case is ignored";
    EXPECT_FALSE(app.path_is_protected(path("lists/copy.sgl")));
    // The shipped project (in other letter case) is refused with the message and the dialog comes back.
    app.save_as_asked = 0;
    app.save_as_queue = { path("lists/SHIPPED"), path("lists/copy") };
    ASSERT_TRUE(app.project_save_as(0));
    EXPECT_STREQ(app.project_path.data(), home.at("lists/copy.sgl").c_str());
    ASSERT_EQ(app.history.entries.count(), 1);
    EXPECT_STREQ(app.history.entries.at(0)->data(), home.at("lists/mine.sgl").c_str());
    EXPECT_EQ(app.save_as_asked, 2);
    ASSERT_EQ(notices.shown.size(), 1u);
    EXPECT_EQ(notices.shown[0].text,
        "The project named \"" + home.at("lists/Shipped")
            + "\" cannot be overwritten because this file may be updated in future "
              "versions.  Please give the project a different name.");
}

TEST_F(ProjectApplicationTest, AnotherCopyAsksWhetherAPathIsOpen)
{
    SongListApp app;
    app.auto_backup = false;
    const String text = String(u"/Music/Lists/Evening.SGL");
    EXPECT_EQ(app.string_message_wide(PROJECT_PATH_QUERY, text), 0) << "no project open";
    std::filesystem::create_directories(home.at("Music/Lists"));
    app.project_new();
    app.save_as_path = path("Music/Lists/evening");
    ASSERT_TRUE(app.project_save(0));
    String upper;
    path_to_wide(app.project_path, upper);
    upper.change_case_wide(1);
    EXPECT_EQ(app.string_message_wide(PROJECT_PATH_QUERY, upper), 1) << "case is ignored";
    EXPECT_EQ(app.string_message_wide(PROJECT_PATH_QUERY + 1, upper), 0);
    EXPECT_EQ(app.string_message_wide(PROJECT_PATH_QUERY, String(u"/elsewhere.sgl")), 0);
    EXPECT_EQ(app.string_message_wide(PROJECT_PATH_QUERY, String()), 0);
}

TEST_F(ProjectApplicationTest, StateWordTitleAndFileFacts)
{
    SongListApp app;
    app.auto_backup = false;
    EXPECT_EQ(app.project_state_word(false), 4);
    EXPECT_EQ(app.project_state_word(true), 12);
    app.project_new();
    EXPECT_EQ(app.project_state_word(false), 7) << "open and empty";
    add_row(app, "a song");
    EXPECT_EQ(app.project_state_word(false), 1);
    EXPECT_EQ(app.project_state_word(true), 9);

    const struct {
        const char* stored;
        std::u16string shown;
    } titles[] = { { "Caf\xc3\xa9", u"Caf\u00e9" }, { "Caf\xe9", u"Caf\u00e9" },
        { "\x80 list", u"\u20ac list" }, { "", u"" } };
    for (const auto& row : titles) {
        app.project_title = String(row.stored);
        const String wide = app.title_text_wide_get();
        EXPECT_EQ(std::u16string(wide.data_wide(), size_t(wide.length_wide())), row.shown) << row.stored;
    }

    std::filesystem::create_directories(home.at("lists"));
    app.save_as_path = path("lists/facts");
    ASSERT_TRUE(app.project_save(0));
    const std::string facts = app.file_info_text().data();
    EXPECT_EQ(facts.rfind("File size:\t", 0), 0u) << facts;
    EXPECT_NE(facts.find(" bytes\r\nCreation date:\t"), std::string::npos) << facts;
    EXPECT_NE(facts.find("\r\nProduct version:\t24.0\r\nVersion when created:\t24.0"), std::string::npos)
        << facts;
    EXPECT_NE(facts.back(), '\n');
}

} // namespace project_application_test
