// Registered names: the same number in every process, case ignored, bad names refused.

#include "framework/os/window/message_registry.h"
#include "framework/os/window/messages.h"

#include <cstdlib>
#include <gtest/gtest.h>
#include <string>
#include <sys/wait.h>
#include <unistd.h>

namespace message_registry_test {

using namespace os;

namespace {

    // Each test gets a folder of its own and a table path inside it, so names registered by one
    // test are not found by the next.
    class MessageRegistryTest : public ::testing::Test {
    protected:
        void SetUp() override
        {
            char folder[] = "/tmp/registry-test.XXXXXX";
            // mkdtemp writes the real name over the X's, so the template must be a writable array
            // and is copied only after the call.
            ASSERT_NE(mkdtemp(folder), nullptr);
            m_folder = folder;
            message_registry_path_set(m_folder + "/names");
        }
        void TearDown() override
        {
            message_registry_path_set("");
            std::system(("rm -rf '" + m_folder + "'").c_str());
        }
        std::string m_folder;
    };

    TEST_F(MessageRegistryTest, TwoProcessesGetTheSameNumbers)
    {
        int pipe_fds[2];
        ASSERT_EQ(pipe(pipe_fds), 0);
        // The fork comes before this test registers anything, so the parent holds no memory of the
        // child's two names when it looks them up below.
        pid_t child = fork();
        ASSERT_GE(child, 0);
        if (child == 0) {
            std::uint32_t ids[2]
                = { name_register("Corvane End-Idle Message"), name_register("Corvane Broadcast Message 3") };
            ssize_t written = write(pipe_fds[1], ids, sizeof ids);
            // _exit skips the exit handlers and stdio buffers copied from the parent, which would
            // otherwise run or print twice. The code is 0 only if both numbers were written whole.
            _exit(written == sizeof ids ? 0 : 1);
        }
        std::uint32_t child_ids[2] = {};
        ASSERT_EQ(read(pipe_fds[0], child_ids, sizeof child_ids), ssize_t(sizeof child_ids));
        int status = 0;
        waitpid(child, &status, 0);
        ASSERT_EQ(status, 0);
        close(pipe_fds[0]);
        close(pipe_fds[1]);

        EXPECT_GE(child_ids[0], REGISTERED_MESSAGE_FIRST);
        EXPECT_LE(child_ids[0], REGISTERED_MESSAGE_LAST);
        EXPECT_NE(child_ids[0], child_ids[1]);
        // Registered in the other process first; found here, case ignored.
        EXPECT_EQ(name_register("corvane broadcast message 3"), child_ids[1]);
        EXPECT_EQ(name_register("Corvane End-Idle Message"), child_ids[0]);
        std::uint32_t fresh = name_register("Corvane KeyUp");
        EXPECT_NE(fresh, 0u);
        EXPECT_NE(fresh, child_ids[0]);
        EXPECT_NE(fresh, child_ids[1]);
        EXPECT_EQ(registered_name_get(child_ids[1]), std::string("Corvane Broadcast Message 3"));
        EXPECT_TRUE(is_registered(fresh));
        EXPECT_FALSE(is_registered(fresh + 1));
        EXPECT_FALSE(is_registered(0x0010));
    }

    TEST_F(MessageRegistryTest, BadNamesAreRefused)
    {
        EXPECT_EQ(name_register(""), 0u);
        EXPECT_EQ(name_register(std::string(256, 'x')), 0u);
        // The longest accepted name has 255 characters; one more is refused above.
        EXPECT_NE(name_register(std::string(255, 'x')), 0u);
        EXPECT_EQ(name_register("two\nlines"), 0u);
        // The explicit length 9 (4 + 1 + 4) keeps the zero inside the string; without it the name
        // would end there as a plain "zero".
        EXPECT_EQ(name_register(std::string("zero\0byte", 9)), 0u);
    }

    TEST_F(MessageRegistryTest, AnUnusableTableFileRegistersNothing)
    {
        message_registry_path_set(m_folder); // a folder, not a file
        EXPECT_EQ(name_register("Corvane Tray Message"), 0u);
    }

} // namespace

} // namespace message_registry_test
