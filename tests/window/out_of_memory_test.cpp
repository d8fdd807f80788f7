// The window layer's out-of-memory handler: memory that can be released lets the allocation succeed
// without a report; otherwise the "Out Of Memory" report goes to the crash report's helper and the
// process ends with exit code 1 (in a child process).

#include "framework/core/memory.h"
#include "framework/platform/crash_report.h"
#include "framework/window/out_of_memory.h"

#include <cstdlib>
#include <fstream>
#include <gtest/gtest.h>
#include <iterator>
#include <string>
#include <sys/wait.h>
#include <unistd.h>

namespace out_of_memory_test {

namespace {

    // The replacement for realloc is a plain function without an object, so the number of failures
    // still to come is kept here.
    int g_failures_left = 0;

    // realloc that fails a given number of times first.
    void* failing_realloc(void* block, size_t size)
    {
        if (g_failures_left > 0) {
            --g_failures_left;
            return nullptr;
        }
        return realloc(block, size);
    }

    // Claims to have released memory without freeing anything, which is enough to make the handler
    // ask for another attempt. Constructing one registers it; the test makes no further call for
    // that.
    class FreeingListener final : public MemoryReleaseListener {
    public:
        bool release_memory() override
        {
            ++calls;
            return true;
        }
        int calls = 0;
    };

    // The first attempt gets nullptr, the handler asks the listener, and the second attempt
    // reaches the real realloc, so one failure leads to exactly one call of the listener.
    TEST(OutOfMemoryHandler, ReleasedMemoryLetsTheAllocationSucceedWithoutAReport)
    {
        const MemoryNewHandler before = memory_new_handler_get();
        out_of_memory_handler_install();
        EXPECT_EQ(memory_new_handler_get(), &out_of_memory_handler);
        FreeingListener listener;
        g_failures_left = 1;
        memory_realloc_function_set(failing_realloc);
        void* block = memory_reallocate(nullptr, 64);
        // Takes the failing function out before the checks, so that nothing after this point
        // allocates through it.
        memory_realloc_function_set(nullptr);
        EXPECT_NE(block, nullptr);
        EXPECT_EQ(listener.calls, 1);
        free(block);
        // Called directly, the handler returns 1 to ask for a retry, since the listener is still
        // alive and claims success.
        EXPECT_EQ(out_of_memory_handler(100), 1);
        memory_new_handler_set(before);
    }

    // The handler ends the process, so it runs in a forked child, and the parent judges the exit
    // code and the report left on disk.
    TEST(OutOfMemoryHandler, WithNothingToReleaseItReportsAndEndsWithExitCode1)
    {
        // mkdtemp writes the final name over the X characters, so this has to be a writable array
        // and not a pointer to a literal.
        char pattern[] = "/tmp/cv-oom-XXXXXX";
        ASSERT_NE(mkdtemp(pattern), nullptr);
        const std::string folder = pattern;
        const std::string target = folder + "/report.txt";
        const pid_t child = fork();
        if (child == 0) {
            setenv("TMPDIR", folder.c_str(), 1);
            memory_listeners_forget(); // no cache left to ask
            memory_advice_default();
            // With sh -c, the first argument after the script becomes $0; here that is the path of
            // the report. Moving it to a fixed name lets the parent find it.
            crash_report_helper_set({ "/bin/sh", "-c", "mv \"$0\" '" + target + "'" });
            crash_filter_install(crash_report_helper_run);
            out_of_memory_handler_install();
            out_of_memory_handler(1234);
            // Reached only if the handler returns. 99 tells that apart from the expected 1, and
            // _exit keeps the child from running the parent's exit handlers.
            _exit(99);
        }
        int status = 0;
        ASSERT_EQ(waitpid(child, &status, 0), child);
        ASSERT_TRUE(WIFEXITED(status)) << status;
        EXPECT_EQ(WEXITSTATUS(status), 1);
        std::ifstream file(target, std::ios::binary);
        const std::string report((std::istreambuf_iterator<char>(file)), std::istreambuf_iterator<char>());
        // rfind with position 0 tests the beginning of the text only. 1234 is 0x4D2, printed with
        // eight hexadecimal digits.
        EXPECT_EQ(
            report.rfind("Fatal error: Out Of Memory.\r\nAdvice: Make sure the hard drive is not full.\r\n"
                         "Requested size = 1234 (0x000004D2)\r\n\r\nProduct: ",
                0),
            0u)
            << report.substr(0, 200);
        EXPECT_EQ(report.find("A previous out-of-memory condition occurred."), std::string::npos);
        EXPECT_NE(report.find("\r\nCall Stack:\r\n"), std::string::npos);
        // rmdir removes only an empty folder, so the report has to go first.
        unlink(target.c_str());
        rmdir(folder.c_str());
    }

} // namespace

} // namespace out_of_memory_test
