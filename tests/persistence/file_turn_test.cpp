#include "framework/persistence/file_turn.h"
#include "framework/platform/path.h"
#include "persistence_test_home.h"

#include <algorithm>
#include <filesystem>
#include <functional>
#include <string>
#include <sys/stat.h>
#include <sys/wait.h>
#include <thread>
#include <unistd.h>

namespace file_turn_test {

namespace {

    String wide_of(const std::string& native)
    {
        String wide;
        String marked("|");
        marked.append_bytes(native.data(), int32_t(native.size()));
        EXPECT_TRUE(path_to_wide(marked, wide));
        return wide;
    }

    // Another copy of the program: a process of its own that asks for the turn at a file and keeps what
    // it got until it is told to end.
    class OtherCopy {
    public:
        OtherCopy() = default;
        OtherCopy(const OtherCopy&) = delete;
        OtherCopy& operator=(const OtherCopy&) = delete;
        ~OtherCopy() { end(); }

        // Starts the copy in `folder` (empty: here) and waits for its answer.
        FileTurnResult ask(
            const std::string& file, int32_t wait_ms, const std::string& folder = std::string())
        {
            int answers[2];
            int orders[2];
            if (::pipe(answers) != 0 || ::pipe(orders) != 0)
                return FileTurnResult::Unavailable;
            m_pid = ::fork();
            if (m_pid == 0) {
                ::close(answers[0]);
                ::close(orders[1]);
                if (!folder.empty() && ::chdir(folder.c_str()) != 0)
                    ::_exit(1);
                FileTurn turn;
                const char result = char(turn.take_wide(wide_of(file), wait_ms));
                (void)!::write(answers[1], &result, 1);
                char order = 0;
                (void)!::read(orders[0], &order, 1);
                ::_exit(0);
            }
            ::close(answers[1]);
            ::close(orders[0]);
            m_orders = orders[1];
            char result = char(FileTurnResult::Unavailable);
            (void)!::read(answers[0], &result, 1);
            ::close(answers[0]);
            return FileTurnResult(result);
        }
        // Ends the copy, which gives its turn back.
        void end()
        {
            if (m_pid <= 0)
                return;
            ::close(m_orders);
            int status = 0;
            ::waitpid(m_pid, &status, 0);
            m_pid = 0;
        }

    private:
        pid_t m_pid = 0;
        int m_orders = -1;
    };

    class FileTurnTest : public TempHome {
    protected:
        void SetUp() override
        {
            TempHome::SetUp();
            std::filesystem::create_directories(home.at("music"));
            project = home.at("music/party.qvp");
        }
        // One ask of another copy, which then ends.
        static FileTurnResult other_copy_gets(
            const std::string& file, const std::string& folder = std::string())
        {
            OtherCopy other;
            return other.ask(file, 0, folder);
        }
        std::string project;
    };

    TEST_F(FileTurnTest, OneCopyAtATime)
    {
        FileTurn turn;
        ASSERT_EQ(turn.take_wide(wide_of(project), 0), FileTurnResult::Taken);
        EXPECT_TRUE(turn.is_held());
        EXPECT_EQ(other_copy_gets(project), FileTurnResult::Busy);
        turn.release();
        EXPECT_FALSE(turn.is_held());
        EXPECT_EQ(other_copy_gets(project), FileTurnResult::Taken);

        // Held by the other copy: this one waits for it, and has it once the other ends.
        OtherCopy other;
        ASSERT_EQ(other.ask(project, 0), FileTurnResult::Taken);
        EXPECT_EQ(turn.take_wide(wide_of(project), 0), FileTurnResult::Busy);
        other.end();
        EXPECT_EQ(turn.take_wide(wide_of(project), 0), FileTurnResult::Taken);
    }

    // The lock file is named after the file's path with its links resolved: every name of the same
    // file gives the one turn (a link to the file, a chain of links, a linked folder), a different file a
    // turn of its own; a link that leads nowhere is a name of its own.
    TEST_F(FileTurnTest, EveryNameOfOneFileGivesOneTurn)
    {
        std::filesystem::create_directory_symlink(home.at("music"), home.at("linked"));
        std::filesystem::create_symlink(project, home.at("current.qvp"));
        std::filesystem::create_symlink("current.qvp", home.at("chain.qvp"));
        std::filesystem::create_symlink("music/party.qvp", home.at("relative.qvp"));
        std::filesystem::create_symlink(home.at("music/gone.qvp"), home.at("dangling.qvp"));
        home.write("music/party.qvp", "");
        FileTurn turn;
        ASSERT_EQ(turn.take_wide(wide_of(project), 0), FileTurnResult::Taken);
        struct Case {
            std::string file;
            std::string folder; // the other copy's working folder
            FileTurnResult expected;
        };
        const Case cases[] = {
            { project, "", FileTurnResult::Busy },
            { home.at("linked/party.qvp"), "", FileTurnResult::Busy },
            { home.at("music/../music/./party.qvp"), "", FileTurnResult::Busy },
            { "party.qvp", home.at("music"), FileTurnResult::Busy },
            { "party.qvp", home.at("linked"), FileTurnResult::Busy },
            { home.at("music/Party.qvp"), "", FileTurnResult::Taken },
            { home.at("music/other.qvp"), "", FileTurnResult::Taken },
            { home.at("party.qvp"), "", FileTurnResult::Taken },
            { home.at("missing/party.qvp"), "", FileTurnResult::Taken },
            { home.at("current.qvp"), "", FileTurnResult::Busy },
            { "current.qvp", home.path(), FileTurnResult::Busy },
            { home.at("chain.qvp"), "", FileTurnResult::Busy },
            { home.at("relative.qvp"), "", FileTurnResult::Busy },
            { home.at("dangling.qvp"), "", FileTurnResult::Taken },
        };
        for (const Case& one : cases) {
            SCOPED_TRACE(one.file + " in " + one.folder);
            EXPECT_EQ(other_copy_gets(one.file, one.folder), one.expected);
        }
        EXPECT_EQ(FileTurn::lock_path_get_wide(wide_of(project)),
            FileTurn::lock_path_get_wide(wide_of(home.at("linked/party.qvp"))));
        // Taken through a link, the turn keeps out a copy that names the file itself.
        turn.release();
        ASSERT_EQ(turn.take_wide(wide_of(home.at("chain.qvp")), 0), FileTurnResult::Taken);
        EXPECT_EQ(other_copy_gets(project), FileTurnResult::Busy);
        EXPECT_EQ(FileTurn::lock_path_get_wide(wide_of(project)),
            FileTurn::lock_path_get_wide(wide_of(home.at("current.qvp"))));
    }

    // Within one process the turn is shared: a save inside a job takes it again at once, and it goes
    // back only with its last holder.
    TEST_F(FileTurnTest, ATurnIsSharedWithinTheProcessUntilItsLastHolderEnds)
    {
        FileTurn job;
        FileTurn save;
        ASSERT_EQ(job.take_wide(wide_of(project), 0), FileTurnResult::Taken);
        ASSERT_EQ(save.take_wide(wide_of(project), 0), FileTurnResult::Taken);
        job.release();
        EXPECT_EQ(other_copy_gets(project), FileTurnResult::Busy);
        save.release();
        EXPECT_EQ(other_copy_gets(project), FileTurnResult::Taken);
        {
            FileTurn scoped;
            ASSERT_EQ(scoped.take_wide(wide_of(project), 0), FileTurnResult::Taken);
            EXPECT_EQ(other_copy_gets(project), FileTurnResult::Busy);
        }
        EXPECT_EQ(other_copy_gets(project), FileTurnResult::Taken);
    }

    // A copy that waits gets the turn as soon as the other gives it back.
    TEST_F(FileTurnTest, AWaitingCopyGetsTheTurnWhenTheOtherEnds)
    {
        OtherCopy other;
        ASSERT_EQ(other.ask(project, 0), FileTurnResult::Taken);
        std::thread ender([&] {
            std::this_thread::sleep_for(std::chrono::milliseconds(200));
            other.end();
        });
        FileTurn turn;
        EXPECT_EQ(turn.take_wide(wide_of(project), 60000), FileTurnResult::Taken);
        ender.join();
    }

    // The lock files live in the user's own cache folder, readable by the user only; one that is a link
    // (put there by somebody else) is never opened through: the turn is then not to be had, and the
    // file the link names is left alone.
    TEST_F(FileTurnTest, LockFilesArePrivateAndNeverReachedThroughALink)
    {
        FileTurn turn;
        ASSERT_EQ(turn.take_wide(wide_of(project), 0), FileTurnResult::Taken);
        turn.release();
        String lock_native;
        ASSERT_TRUE(path_wide_to_native(FileTurn::lock_path_get_wide(wide_of(project)), lock_native));
        const std::string lock(lock_native.data(), size_t(lock_native.length()));
        EXPECT_EQ(std::filesystem::path(lock).parent_path(),
            std::filesystem::path(home.at(".cache/Corvane/Turns")));
        struct stat info { };
        ASSERT_EQ(::stat(home.at(".cache/Corvane/Turns").c_str(), &info), 0);
        EXPECT_EQ(info.st_mode & 07777, 0700u);
        ASSERT_EQ(::lstat(lock.c_str(), &info), 0);
        EXPECT_TRUE(S_ISREG(info.st_mode));
        EXPECT_EQ(info.st_mode & 0077, 0u);

        home.write("victim", "keep me");
        std::filesystem::remove(lock);
        std::filesystem::create_symlink(home.at("victim"), lock);
        EXPECT_EQ(turn.take_wide(wide_of(project), 0), FileTurnResult::Unavailable);
        EXPECT_FALSE(turn.is_held());
        EXPECT_EQ(home.read("victim"), "keep me");
    }

    // The folder of the lock files and the framework's folder above it are the user's alone, as the
    // settings' folder is: whoever else could write there could remove a lock that a copy holds and let
    // a second copy in. One open to others is closed to them and used; one that is a link or another
    // user's is not used (no turn is to be had, and nothing is made where it leads).
    TEST_F(FileTurnTest, TheTurnsFolderIsTheUsersAloneOrNotUsed)
    {
        const std::string corvane = home.at(".cache/Corvane");
        const std::string turns = corvane + "/Turns";
        const std::string elsewhere = home.at("elsewhere");
        struct Case {
            const char* name;
            std::function<void()> make;
            FileTurnResult expected;
            std::string closed = ""; // the folder closed to others, told on standard error
        };
        const Case cases[] = {
            { "turns open to all", [&] { ::chmod(turns.c_str(), 0777); }, FileTurnResult::Taken,
                "\"" + turns
                    + "\" was open to other users (mode 0777); it is now this user's alone (mode "
                      "0700).\n" },
            { "turns open to the group", [&] { ::chmod(turns.c_str(), 0770); }, FileTurnResult::Taken,
                "\"" + turns
                    + "\" was open to other users (mode 0770); it is now this user's alone (mode "
                      "0700).\n" },
            { "framework folder open to all", [&] { ::chmod(corvane.c_str(), 0777); }, FileTurnResult::Taken,
                "\"" + corvane
                    + "\" was open to other users (mode 0777); it is now this user's alone (mode 0700).\n" },
            { "turns a link",
                [&] {
                    std::filesystem::remove_all(turns);
                    std::filesystem::create_directory_symlink(elsewhere, turns);
                },
                FileTurnResult::Unavailable },
            { "framework folder a link",
                [&] {
                    std::filesystem::remove_all(corvane);
                    std::filesystem::create_directory_symlink(elsewhere, corvane);
                },
                FileTurnResult::Unavailable },
            { "turns another user's", [&] { ASSERT_EQ(::chown(turns.c_str(), 65534, 65534), 0); },
                FileTurnResult::Unavailable },
            { "framework folder another user's",
                [&] { ASSERT_EQ(::chown(corvane.c_str(), 65534, 65534), 0); }, FileTurnResult::Unavailable },
            { "turns a file",
                [&] {
                    std::filesystem::remove_all(turns);
                    home.write(".cache/Corvane/Turns", "");
                },
                FileTurnResult::Unavailable },
        };
        const bool root = ::geteuid() == 0;
        for (const Case& one : cases) {
            SCOPED_TRACE(one.name);
            if (!root && std::string(one.name).find("another user's") != std::string::npos)
                continue; // only the superuser can give a folder away
            std::filesystem::remove_all(home.at(".cache"));
            std::filesystem::remove_all(elsewhere);
            std::filesystem::create_directories(elsewhere);
            std::filesystem::create_directories(turns);
            ::chmod(corvane.c_str(), 0700);
            ::chmod(turns.c_str(), 0700);
            one.make();
            FileTurn turn;
            testing::internal::CaptureStderr();
            EXPECT_EQ(turn.take_wide(wide_of(project), 0), one.expected);
            const std::string said = testing::internal::GetCapturedStderr();
            EXPECT_EQ(turn.is_held(), one.expected == FileTurnResult::Taken);
            // One line, whose end names the folder and what was done: a folder closed without a word would
            // leave the user to wonder who else had been let in.
            if (one.closed.empty())
                EXPECT_EQ(said, "");
            else
                EXPECT_TRUE(said.size() > one.closed.size() && said.ends_with(one.closed)
                    && std::count(said.begin(), said.end(), '\n') == 1)
                    << said;
            EXPECT_TRUE(std::filesystem::is_empty(elsewhere));
            if (one.expected == FileTurnResult::Taken) {
                struct stat info { };
                for (const std::string& folder : { corvane, turns }) {
                    ASSERT_EQ(::lstat(folder.c_str(), &info), 0);
                    EXPECT_EQ(info.st_mode & 07777, 0700u) << folder;
                }
                EXPECT_EQ(other_copy_gets(project), FileTurnResult::Busy);
            }
        }
    }

} // namespace

} // namespace file_turn_test
