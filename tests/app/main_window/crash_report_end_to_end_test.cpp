// The whole crash path with the real helper program on the display: a child process writes through a
// null pointer, its crash filter writes the report file and runs the helper, the helper shows the
// exception dialog, which the test mode answers with "Inform Us", and the report arrives at a local HTTP
// server. The test mode (CRASH_REPORT_TEST_PORT_VARIABLE) sends nowhere but to that port.

#include "framework/dialogs/windows/crash_report_helper.h"
#include "framework/platform/crash_report.h"
#include "tests/net/http_test_server.h"
#include "tests/support/thread_count.h"

#include <chrono>
#include <csignal>
#include <cstdlib>
#include <filesystem>
#include <gtest/gtest.h>
#include <string>
#include <sys/wait.h>
#include <thread>
#include <unistd.h>
#include <vector>

namespace crash_report_end_to_end_test {

namespace {

    const std::string ANSWER = "HTTP/1.1 200 OK\r\nContent-Length: 28\r\n\r\nYour IP address: 192.0.2.7\r\n";

    // The write is meant: the undefined-behaviour checks must let it reach the processor.
    // The server records a request once its client has closed, which may be a moment after the helper
    // ended; a helper that sent nothing gives fewer requests after ten seconds.
    std::vector<std::string> requests_recorded(HttpTestServer& server, size_t count)
    {
        const auto deadline = std::chrono::steady_clock::now() + std::chrono::seconds(10);
        while (server.requests().size() < count && std::chrono::steady_clock::now() < deadline)
            std::this_thread::sleep_for(std::chrono::milliseconds(2));
        return server.requests();
    }

    __attribute__((noinline, no_sanitize("null"))) void write_through_null()
    {
        volatile int* volatile pointer = nullptr;
        *pointer = 1;
    }

    // A temporary folder for the report file, and the test mode pointed at the server, for child processes.
    class CrashReportEndToEnd : public ::testing::Test {
    protected:
        void SetUp() override
        {
            ASSERT_NE(getenv("DISPLAY"), nullptr);
            char pattern[] = "/tmp/cv-crash-e2e-XXXXXX";
            ASSERT_NE(mkdtemp(pattern), nullptr);
            m_folder = pattern;
        }
        void TearDown() override { std::filesystem::remove_all(m_folder); }

        void child_environment_set(int port)
        {
            setenv("TMPDIR", m_folder.c_str(), 1);
            setenv(CRASH_REPORT_TEST_PORT_VARIABLE, std::to_string(port).c_str(), 1);
        }
        bool folder_empty() const { return std::filesystem::is_empty(m_folder); }

        std::string m_folder;
    };

    TEST_F(CrashReportEndToEnd, ACrashedChildsReportArrivesAtTheServer)
    {
        // The child is forked while this is the process's only thread; the server serves after the fork.
        HttpTestServer server({ ANSWER }, ServerStart::Later);
        ASSERT_TRUE(only_thread_wait());
        const pid_t child = fork();
        if (child == 0) {
            child_environment_set(server.port());
            crash_report_product_set("Tembrola", "24.0", "Linux Edition");
            crash_report_helper_set({ CRASH_REPORT_HELPER_PATH });
            crash_filter_install(crash_report_helper_run);
            write_through_null();
            _exit(99);
        }
        server.start();
        int status = 0;
        ASSERT_EQ(waitpid(child, &status, 0), child);
        EXPECT_TRUE(WIFSIGNALED(status) && WTERMSIG(status) == SIGSEGV) << status;
        // The child waited for its helper, so everything has been sent by now.
        const std::vector<std::string> requests = requests_recorded(server, 2);
        ASSERT_EQ(requests.size(), 2u);
        EXPECT_EQ(requests[0].rfind("GET /whoami.php HTTP/1.1\r\n", 0), 0u) << requests[0];
        const std::string& post = requests[1];
        EXPECT_EQ(post.rfind("POST /formmail HTTP/1.1\r\n", 0), 0u) << post;
        for (const std::string& expected : { std::string("name=\"body\"\r\n\r\nException: Illegal memory "
                                                         "access.\r\n\r\nProduct: Tembrola 24.0 Linux "
                                                         "Edition\r\nException code: C0000005\r\n"),
                 std::string("Read/write: write\r\nMemory address: 0000000000000000\r\n"),
                 std::string("\r\nEmail: ") + CRASH_REPORT_TEST_EMAIL + "\r\n\r\nComments:\r\n"
                     + CRASH_REPORT_TEST_COMMENTS + "\r\n\r\n192.0.2.7\r\n--AaB03x",
                 std::string("name=\"subject\"\r\n\r\nException - Tembrola 24.0 "),
                 std::string("name=\"headers\"\r\n\r\n"),
                 std::string("X-Exception-Email: ") + CRASH_REPORT_TEST_EMAIL + "\r\n" })
            EXPECT_NE(post.find(expected), std::string::npos) << expected << "\n" << post.substr(0, 1500);
        // The helper took the report file away.
        EXPECT_TRUE(folder_empty());
    }

    TEST_F(CrashReportEndToEnd, TheHelperProgramEndsCleanlyAfterSending)
    {
        HttpTestServer server({ ANSWER }, ServerStart::Later);
        const std::string report_path = m_folder + "/cv-crash-1-0.txt";
        {
            FILE* file = fopen(report_path.c_str(), "wb");
            ASSERT_NE(file, nullptr);
            fputs("Fatal error: Out Of Memory.\r\n", file);
            fclose(file);
            ASSERT_EQ(chmod(report_path.c_str(), 0600), 0);
        }
        const pid_t child = fork();
        if (child == 0) {
            child_environment_set(server.port());
            execl(CRASH_REPORT_HELPER_PATH, CRASH_REPORT_HELPER_PATH, report_path.c_str(),
                static_cast<char*>(nullptr));
            _exit(127);
        }
        server.start();
        int status = 0;
        ASSERT_EQ(waitpid(child, &status, 0), child);
        ASSERT_TRUE(WIFEXITED(status)) << status;
        EXPECT_EQ(WEXITSTATUS(status), CRASH_HELPER_DONE);
        const std::vector<std::string> requests = requests_recorded(server, 2);
        ASSERT_EQ(requests.size(), 2u);
        EXPECT_NE(
            requests[1].find("name=\"body\"\r\n\r\nFatal error: Out Of Memory.\r\n"), std::string::npos);
        EXPECT_TRUE(folder_empty());
    }

} // namespace

} // namespace crash_report_end_to_end_test
