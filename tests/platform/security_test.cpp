/*
 * Checks power commands, privilege queries and permission changes by their results, the last error
 * and the mode bits left on disk. The power tests put a fake in place of the command runner; it
 * records the argument list and answers with a chosen exit code, so the test machine keeps
 * running. The permission tests work on real files in a test folder: they set a mode with chmod,
 * call the function and read the mode back.
 */
#include "framework/platform/last_error.h"
#include "framework/platform/security.h"
#include "tests/platform/platform_test_folder.h"

#include <gtest/gtest.h>
#include <string>
#include <vector>

namespace security_test {

namespace {

    // Argument lists in the order the runner received them. It is global because the plain
    // function fake_runner has no other way to reach the fixture.
    std::vector<std::vector<std::string>> g_commands;
    // Zero stands for a command that succeeded; a test sets another value to play a refusal.
    int g_exit_code = 0;

    int fake_runner(const std::vector<std::string>& arguments)
    {
        g_commands.push_back(arguments);
        return g_exit_code;
    }

    class PowerTest : public testing::Test {
    protected:
        void SetUp() override
        {
            g_commands.clear();
            g_exit_code = 0;
            // The setter hands back the runner it replaced, and TearDown needs it so that later
            // tests do not run with the fake.
            m_previous = power_command_runner_set(fake_runner);
        }
        void TearDown() override { power_command_runner_set(m_previous); }

        PowerCommandRunner m_previous = nullptr;
    };

    TEST_F(PowerTest, KindsBecomeLogindCommands)
    {
        // Logging off names the session to end, so the variable is fixed here to make the last
        // argument of that row predictable.
        setenv("XDG_SESSION_ID", "c7", 1);
        struct Row {
            int kind;
            uint32_t options;
            std::vector<std::string> command;
        };
        // Force adds --check-inhibitors=no to the systemctl command but nothing to loginctl, and
        // the no-wake flag adds nothing to suspend. Restarting with apps is expected to be a plain
        // reboot.
        const Row rows[] = {
            { SHUTDOWN_SHUT_DOWN, 0, { "systemctl", "poweroff" } },
            { SHUTDOWN_POWER_OFF, SHUTDOWN_FORCE, { "systemctl", "poweroff", "--check-inhibitors=no" } },
            { SHUTDOWN_RESTART, 0, { "systemctl", "reboot" } },
            { SHUTDOWN_RESTART_APPS, 0, { "systemctl", "reboot" } },
            { SHUTDOWN_LOG_OFF, SHUTDOWN_FORCE, { "loginctl", "terminate-session", "c7" } },
            { SHUTDOWN_STANDBY, SHUTDOWN_NO_WAKE_EVENTS, { "systemctl", "suspend" } },
            { SHUTDOWN_HIBERNATE, 0, { "systemctl", "hibernate" } },
        };
        for (const Row& row : rows) {
            SCOPED_TRACE(row.kind);
            // Emptied for each row, so the count below covers this row's call alone.
            g_commands.clear();
            EXPECT_TRUE(system_shutdown(row.kind, row.options, 0));
            // An assertion rather than an expectation, because the next line reads element 0.
            ASSERT_EQ(g_commands.size(), 1u);
            EXPECT_EQ(g_commands[0], row.command);
        }
        unsetenv("XDG_SESSION_ID");
    }

    TEST_F(PowerTest, UnknownKindsAndRefusalsFail)
    {
        // Kinds outside the table are turned down before the runner is called, which the empty
        // command list shows after both calls.
        EXPECT_FALSE(system_shutdown(7, 0, 0));
        EXPECT_EQ(last_error_get(), ERROR_INVALID_PARAMETER);
        EXPECT_FALSE(system_shutdown(-1, 0, 0));
        EXPECT_TRUE(g_commands.empty());

        g_exit_code = 1; // logind refused, say for a missing permission
        EXPECT_FALSE(system_shutdown(SHUTDOWN_STANDBY, 0, 0));
        // The command did run this time; its nonzero exit code is what becomes the access error.
        EXPECT_EQ(last_error_get(), ERROR_ACCESS_DENIED);
    }

    TEST(SecurityTest, PrivilegesAreNotImplemented)
    {
        EXPECT_FALSE(privilege_set("SeShutdownPrivilege", true, nullptr));
        EXPECT_EQ(last_error_get(), ERROR_CALL_NOT_IMPLEMENTED);
        // Compared with the effective user id instead of a fixed answer, so the test holds both
        // for root and for an ordinary user.
        EXPECT_EQ(user_is_admin(false), geteuid() == 0);
    }

    // The mask drops the file type bits that stat puts in the same field and keeps the permission,
    // setuid, setgid and sticky bits.
    mode_t mode_of(const std::string& path)
    {
        struct stat info { };
        stat(path.c_str(), &info);
        return info.st_mode & 07777;
    }

    TEST(SecurityTest, OpeningToEveryoneNeverGrantsWriteToOthers)
    {
        TestFolder folder;
        struct Row {
            mode_t before;
            mode_t after;
        };
        // The owner gains read and write while group and others keep what they had: 0444 becomes
        // 0644, 0000 becomes 0600, and 0640 stays as it is because the owner already has both.
        const Row files[] = { { 0444, 0644 }, { 0400, 0600 }, { 0640, 0640 }, { 0000, 0600 } };
        for (const Row& row : files) {
            SCOPED_TRACE(row.before);
            // The same file serves each row. The mode expected after a row includes owner write,
            // so the next row can write it again.
            folder.write("f", "x");
            chmod(folder.at("f").c_str(), row.before);
            EXPECT_EQ(file_open_to_everyone(folder.at("f").c_str()), ERROR_SUCCESS);
            EXPECT_EQ(mode_of(folder.at("f")), row.after);
        }
        std::filesystem::create_directory(folder.at("d"));
        // A folder keeps its search bits: 0555 gains only the owner's write bit and becomes 0755.
        chmod(folder.at("d").c_str(), 0555);
        EXPECT_EQ(folder_open_to_everyone_wide(folder.wide("d")), ERROR_SUCCESS);
        EXPECT_EQ(mode_of(folder.at("d")), mode_t(0755));
    }

    TEST(SecurityTest, OpeningToEveryoneNeedsTheRightKindOfObject)
    {
        TestFolder folder;
        folder.write("f", "x");
        chmod(folder.at("f").c_str(), 0444);
        // The folder function gives the same error for a missing path and for a path that is a
        // regular file, and it must leave that file's mode alone.
        EXPECT_EQ(folder_open_to_everyone_wide(folder.wide("missing")), ERROR_PATH_NOT_FOUND);
        EXPECT_EQ(folder_open_to_everyone_wide(folder.wide("f")), ERROR_PATH_NOT_FOUND);
        EXPECT_EQ(mode_of(folder.at("f")), mode_t(0444)); // untouched
        // The file variant has its own error for a missing name, and a null name is reported as
        // invalid instead of being read.
        EXPECT_EQ(file_open_to_everyone_wide(folder.wide("missing")), ERROR_FILE_NOT_FOUND);
        EXPECT_EQ(file_open_to_everyone(nullptr), ERROR_INVALID_NAME);
    }

    TEST(SecurityTest, CopyingSecurityCopiesTheMode)
    {
        TestFolder folder;
        folder.write("a", "x");
        folder.write("b", "x");
        // The two modes differ, so the check on b can pass only if the call changed it.
        chmod(folder.at("a").c_str(), 0600);
        chmod(folder.at("b").c_str(), 0644);
        EXPECT_EQ(file_security_copy_wide(folder.wide("a"), folder.wide("b")), ERROR_SUCCESS);
        EXPECT_EQ(mode_of(folder.at("b")), mode_t(0600));
        EXPECT_EQ(file_security_copy_wide(String(), folder.wide("b")), ERROR_INVALID_PARAMETER);
        EXPECT_EQ(file_take_ownership_wide(folder.wide("a"), 1), ERROR_SUCCESS); // already ours
    }

} // namespace

} // namespace security_test
