/*
 * Crashes forked child processes on purpose and checks the text of the crash report, the way the
 * process ends and the helpers around the report. In most crash tests the child's filter builds
 * the report into a static buffer and writes it to a pipe; the parent reads it to the end,
 * collects the exit status and picks the text apart line by line. One test hands the report to a
 * helper process through a file instead. The last tests call the report builder, exception names,
 * floating-point switches and module list directly, without a crash.
 */
#include "framework/core/memory_stream.h"
#include "framework/platform/crash_report.h"
#include "framework/platform/thread.h"

#include <cctype>
#include <cerrno>
#include <cfenv>
#include <csignal>
#include <cstring>
#include <filesystem>
#include <fstream>
#include <gtest/gtest.h>
#include <iterator>
#include <sstream>
#include <string>
#include <sys/stat.h>
#include <sys/wait.h>
#include <unistd.h>
#include <vector>

namespace crash_report_test {

namespace {

    // Set in the child after the fork, because the filter receives only the fault record and has
    // no other way to learn where to write.
    int g_report_pipe = -1;
    // The report is built here and not in a local array, since the overflow tests exhaust the
    // stack.
    char g_report[CRASH_REPORT_CAPACITY];

    int report_to_pipe(FaultRecord* record)
    {
        const size_t length = crash_report_build(*record, g_report, sizeof g_report);
        size_t written = 0;
        // A pipe may accept only part of a long report, so the loop continues from the first
        // unwritten byte. On an error it gives up, and the parent sees a shortened report.
        while (written < length) {
            const ssize_t n = write(g_report_pipe, g_report + written, length - written);
            if (n <= 0)
                break;
            written += size_t(n);
        }
        return 1;
    }

    // The status is the raw value from waitpid and must be read with the WIF... macros; it is not
    // an exit code by itself.
    struct ChildResult {
        std::string report;
        int status = 0;
    };

    // Runs the fault in a child process with the crash filter installed and gives its report and status.
    ChildResult crash_in_child(void (*fault)())
    {
        int ends[2];
        EXPECT_EQ(pipe(ends), 0);
        const pid_t child = fork();
        if (child == 0) {
            close(ends[0]);
            g_report_pipe = ends[1];
            crash_report_product_set("Tembrola", "1.0", "Test Edition");
            crash_filter_install(report_to_pipe);
            fault();
            // Reached only if the fault did not end the process. Code 99 matches neither expected
            // ending, and _exit leaves without running the exit handlers inherited from the test
            // program.
            _exit(99);
        }
        // The parent must drop its own write end, or the read loop below would never see the end
        // of the pipe after the child has died.
        close(ends[1]);
        ChildResult result;
        char buffer[4096];
        ssize_t n = 0;
        // Read to the end before waitpid: a child blocked on a full pipe could not exit, and both
        // processes would wait for each other.
        while ((n = read(ends[0], buffer, sizeof buffer)) > 0)
            result.report.append(buffer, size_t(n));
        close(ends[0]);
        waitpid(child, &result.status, 0);
        return result;
    }

    // Splits at CR LF and keeps empty lines, so "a\r\n" gives "a" and "". Even an empty text gives
    // one empty line, which is why at(0) works on a missing report and the comparison fails
    // instead of throwing.
    std::vector<std::string> lines_of(const std::string& text)
    {
        std::vector<std::string> lines;
        size_t start = 0;
        while (start <= text.size()) {
            const size_t end = text.find("\r\n", start);
            if (end == std::string::npos) {
                lines.push_back(text.substr(start));
                break;
            }
            lines.push_back(text.substr(start, end - start));
            start = end + 2;
        }
        return lines;
    }

    // Compares whole lines, so a label given without a value matches only when the report has
    // nothing after that label.
    bool has_line(const std::string& report, const std::string& line)
    {
        for (const std::string& candidate : lines_of(report))
            if (candidate == line)
                return true;
        return false;
    }

    // The call-stack lines: everything after the heading.
    std::vector<std::string> stack_lines(const std::string& report)
    {
        const size_t heading = report.find("\r\nCall Stack:\r\n");
        std::vector<std::string> lines;
        if (heading == std::string::npos)
            return lines;
        // 15 is the length of the heading with both of its line breaks: 2 + 11 + 2. Without the
        // heading the result is empty, which callers treat as a failure.
        for (const std::string& line : lines_of(report.substr(heading + 15)))
            if (!line.empty())
                lines.push_back(line);
        return lines;
    }

    // Kept out of line so that it has a frame of its own, whose name the test looks for. The
    // volatile access keeps the compiler from dropping the store.
    __attribute__((noinline)) void write_to_address_16()
    {
        *reinterpret_cast<volatile int*>(uintptr_t(0x10)) = 1;
    }

    // Volatile, so the compiler has to load the pointer and call through it and cannot reason from
    // its known null value.
    void (*volatile g_null_function)() = nullptr;

    __attribute__((noinline)) void call_null_function()
    {
        g_null_function();
        // Keeps the call from being the last action of the function. As a tail call it would
        // become a jump, and this function would be absent from the stack.
        asm volatile("");
    }

    // Volatile also hides the limit from the compiler. With at least 512 bytes a level, 2^30
    // levels would need 512 GiB of stack.
    volatile int g_depth_limit = 1 << 30; // never reached: the stack runs out first

    __attribute__((noinline)) int recurse_deep(int depth)
    {
        // Makes each level use at least 512 bytes: a stack of 8 MiB is gone after at most 16384
        // levels.
        volatile char frame[512];
        frame[0] = char(depth);
        if (depth >= g_depth_limit)
            return 0;
        // Reading the frame after the call keeps it alive across the recursion, so the calls
        // cannot be turned into a loop that uses no stack.
        return recurse_deep(depth + 1) + frame[0];
    }

    void overflow_stack()
    {
        recurse_deep(0);
    }

    uint32_t overflow_thread(void*)
    {
        recurse_deep(0);
        return 0;
    }

    // A framework thread's stack overflows while the main thread waits for it.
    void overflow_framework_thread()
    {
        ThreadHandle thread = thread_create(overflow_thread, nullptr, PRIORITY_NORMAL, 0);
        // Keeps the main thread blocked, so the process ends through the other thread's overflow
        // and not by returning from here.
        pause();
        thread_handle_close(thread);
    }

    __attribute__((noinline)) int recurse_then_fault(int depth)
    {
        if (depth == 0) {
            write_to_address_16();
            return 0;
        }
        return recurse_then_fault(depth - 1) + 1;
    }

    // Depths 300 down to 0 make 301 nested calls above this one, meant to exceed the line limit so
    // that the report has to cut the list.
    void deep_fault()
    {
        recurse_then_fault(300);
    }

    // Checks that the report names the fault in detail and that the child still dies from SIGSEGV
    // afterwards, not by a normal exit.
    TEST(CrashReportTest, AWriteToAddress16IsAWriteAccessViolation)
    {
        const ChildResult result = crash_in_child(write_to_address_16);
        ASSERT_TRUE(WIFSIGNALED(result.status)) << result.status;
        EXPECT_EQ(WTERMSIG(result.status), SIGSEGV);
        const std::vector<std::string> lines = lines_of(result.report);
        ASSERT_GE(lines.size(), 4u) << result.report;
        EXPECT_EQ(lines[0], "Exception: Illegal memory access.");
        EXPECT_EQ(lines[1], "");
        EXPECT_EQ(lines[2], "Product: Tembrola 1.0 Test Edition");
        EXPECT_EQ(lines[3], "Exception code: C0000005");
        EXPECT_TRUE(has_line(result.report, "Read/write: write")) << result.report;
        EXPECT_TRUE(has_line(result.report, "Memory address: 0000000000000010")) << result.report;
        // Matches only an empty value, because the whole line is compared.
        EXPECT_TRUE(has_line(result.report, "IE: "));
        EXPECT_NE(result.report.find("\r\nCPU Registers:\r\nFlags: "), std::string::npos);
        EXPECT_NE(result.report.find("\r\n\r\nModules:\r\n"), std::string::npos);
        // The fault's module is the test program, and the first frame is the faulting function.
        EXPECT_TRUE(has_line(result.report, std::string("Module: ") + program_invocation_short_name))
            << result.report;
        const std::vector<std::string> stack = stack_lines(result.report);
        ASSERT_FALSE(stack.empty()) << result.report;
        // Stack lines show the module name in upper case, while the "Module: " line above keeps
        // its own case.
        std::string module_upper = program_invocation_short_name;
        for (char& c : module_upper)
            c = char(std::toupper(static_cast<unsigned char>(c)));
        EXPECT_NE(stack[0].find(module_upper), std::string::npos) << stack[0];
        EXPECT_NE(stack[0].find("write_to_address_16"), std::string::npos) << stack[0];
    }

    // The fault address is 0, which lies in no function, so the first stack line has to be the
    // caller. The failed instruction fetch counts as a read.
    TEST(CrashReportTest, ANullCallStartsTheStackAtTheCaller)
    {
        const ChildResult result = crash_in_child(call_null_function);
        ASSERT_TRUE(WIFSIGNALED(result.status));
        EXPECT_TRUE(has_line(result.report, "Address: 0000000000000000")) << result.report;
        EXPECT_TRUE(has_line(result.report, "Read/write: read")) << result.report;
        const std::vector<std::string> stack = stack_lines(result.report);
        ASSERT_FALSE(stack.empty()) << result.report;
        EXPECT_NE(stack[0].find("call_null_function"), std::string::npos) << stack[0];
    }

    // Unlike the bad write, an overflow ends in a normal exit with code 1. The recursion is far
    // deeper than the line limit, so the stack list must be exactly full.
    TEST(CrashReportTest, AStackOverflowIsReportedAndExitsWithOne)
    {
        const ChildResult result = crash_in_child(overflow_stack);
        ASSERT_TRUE(WIFEXITED(result.status)) << result.status;
        EXPECT_EQ(WEXITSTATUS(result.status), 1);
        EXPECT_EQ(lines_of(result.report).at(0), "Exception: Stack overflow.");
        EXPECT_TRUE(has_line(result.report, "Exception code: C00000FD"));
        const std::vector<std::string> stack = stack_lines(result.report);
        EXPECT_EQ(stack.size(), size_t(CRASH_STACK_LINE_LIMIT));
    }

    TEST(CrashReportTest, AFrameworkThreadsStackOverflowIsReportedToo)
    {
        const ChildResult result = crash_in_child(overflow_framework_thread);
        ASSERT_TRUE(WIFEXITED(result.status)) << result.status;
        EXPECT_EQ(WEXITSTATUS(result.status), 1);
        EXPECT_EQ(lines_of(result.report).at(0), "Exception: Stack overflow.");
        EXPECT_TRUE(has_line(result.report, "Exception code: C00000FD"));
    }

    // Digits fill columns 0 to 15 and 17 to 32, so the separating blanks stand at 16 and 33.
    TEST(CrashReportTest, TheCallStackHasAtMostAHundredLines)
    {
        const ChildResult result = crash_in_child(deep_fault);
        const std::vector<std::string> stack = stack_lines(result.report);
        EXPECT_EQ(stack.size(), size_t(CRASH_STACK_LINE_LIMIT)) << result.report;
        for (const std::string& line : stack)
            EXPECT_EQ(line.substr(16, 1) + line.substr(33, 1), "  ") << line; // two 16-digit addresses
    }

    // The helper's last argument is the path of the report file, which the shell script receives
    // as $0. The child waits for the helper before it dies, so the parent can open the moved file
    // right after waitpid.
    TEST(CrashReportTest, TheHelperProcessGetsTheReportFile)
    {
        char folder_pattern[] = "/tmp/cv-crash-helper-XXXXXX";
        const std::string folder = mkdtemp(folder_pattern);
        const std::string shared = folder + "/shared";
        const std::string runtime = folder + "/runtime";
        ASSERT_EQ(mkdir(shared.c_str(), 0777), 0);
        ASSERT_EQ(mkdir(runtime.c_str(), 0700), 0);
        const std::string target = folder + "/report.txt";
        const pid_t child = fork();
        if (child == 0) {
            setenv("TMPDIR", shared.c_str(), 1);
            setenv("XDG_RUNTIME_DIR", runtime.c_str(), 1);
            // Another user who took the names once written to the shared temporary folder stops nothing.
            for (int n = 0; n < 100; ++n) {
                const std::string taken
                    = shared + "/cv-crash-" + std::to_string(getpid()) + "-" + std::to_string(n) + ".txt";
                std::ofstream(taken) << "squatted";
            }
            // The helper takes the file away, as the dialog does when it is done with it, and tells where it
            // was and which temporary folder it was given.
            crash_report_helper_set({ "/bin/sh", "-c",
                "dirname \"$0\" > '" + folder + "/where' && echo \"$TMPDIR\" >> '" + folder
                    + "/where' && mv \"$0\" '" + target + "'" });
            crash_filter_install(crash_report_helper_run);
            write_to_address_16();
            _exit(99);
        }
        int status = 0;
        waitpid(child, &status, 0);
        EXPECT_TRUE(WIFSIGNALED(status));
        std::ifstream file(target, std::ios::binary);
        const std::string report((std::istreambuf_iterator<char>(file)), std::istreambuf_iterator<char>());
        EXPECT_EQ(report.rfind("Exception: Illegal memory access.\r\n", 0), 0u) << report.substr(0, 60);
        struct stat info { };
        ASSERT_EQ(stat(target.c_str(), &info), 0);
        // The move stays inside one folder tree, so the mode is the one the report was created
        // with: readable and writable by its owner only.
        EXPECT_EQ(info.st_mode & 0777, 0600u);
        std::ifstream where_file(folder + "/where");
        const std::string where(
            (std::istreambuf_iterator<char>(where_file)), std::istreambuf_iterator<char>());
        // The first line is the folder that held the report, the second the helper's TMPDIR. Both
        // must be the private runtime folder although the child's own TMPDIR named the shared one.
        EXPECT_EQ(where, runtime + "\n" + runtime + "\n");
        // The report file was moved away: nothing else is left in the private folder.
        const auto entries = std::distance(
            std::filesystem::directory_iterator(runtime), std::filesystem::directory_iterator());
        EXPECT_EQ(entries, 0);
        std::filesystem::remove_all(folder);
    }

    // A record with only a message stands for an error without a fault: the exception parts are
    // left out, but the system, time, module and stack parts remain.
    TEST(CrashReportTest, AFatalErrorHasNoExceptionSections)
    {
        FaultRecord record;
        record.message = "Out Of Memory";
        char report[CRASH_REPORT_CAPACITY];
        crash_report_build(record, report, sizeof report);
        const std::string text = report;
        EXPECT_EQ(lines_of(text).at(0), "Fatal error: Out Of Memory");
        for (const char* absent :
            { "Exception code:", "Module: ", "CPU Registers:", "A previous out-of-memory" })
            EXPECT_EQ(text.find(absent), std::string::npos) << absent;
        for (const char* present : { "\r\nThread ID: ", "\r\nOS: Linux",
                 "\r\nProcess/kernel/user time: ", "\r\nModules:\r\n", "\r\nCall Stack:\r\n" })
            EXPECT_NE(text.find(present), std::string::npos) << present;
        EXPECT_FALSE(stack_lines(text).empty());
    }

    TEST(CrashReportTest, IntoAStreamTheReportReplacesWhatFollowsThePosition)
    {
        MemoryStream stream;
        ASSERT_TRUE(stream.write("kept|old text", 13));
        char skipped[5];
        // Reading 5 of the 13 bytes puts the position just behind "kept|", where the report must
        // begin.
        ASSERT_TRUE(stream.read(skipped, 5));
        FaultRecord record;
        record.message = "In a stream";
        crash_report_build(record, stream);
        const std::string text(stream.buffer().data(), size_t(stream.buffer().length()));
        EXPECT_EQ(text.rfind("kept|Fatal error: In a stream\r\n", 0), 0u) << text.substr(0, 40);
    }

    // The builder is told 32 of the 40 bytes: 31 characters and the terminator at index 31. The
    // 'x' at index 32 shows that nothing was written past the limit.
    TEST(CrashReportTest, ABufferTooSmallIsCutNotOverrun)
    {
        FaultRecord record;
        record.message = "cut";
        char report[40];
        std::memset(report, 'x', sizeof report);
        EXPECT_EQ(crash_report_build(record, report, 32), 31u);
        EXPECT_EQ(report[31], 0);
        EXPECT_EQ(report[32], 'x');
    }

    // A code without a name gives null and no substitute text, so a caller must test the result
    // before using it.
    TEST(CrashReportTest, ExceptionNames)
    {
        EXPECT_STREQ(exception_name_get(0xC0000094), "Integer divide by zero.");
        EXPECT_STREQ(exception_name_get(0xE06D7363), "Visual C++ structured exception handling.");
        EXPECT_EQ(exception_name_get(0x12345678), nullptr);
        EXPECT_EQ(exception_name_get(0xFFFFFFFF), nullptr);
    }

    // Switches the divide-by-zero trap on and then off again, so later tests in this process do
    // not run with it enabled. A code that is no floating-point exception is refused.
    TEST(CrashReportTest, FloatingPointClasses)
    {
        EXPECT_TRUE(fpu_exception_set(0xC000008E, true));
        EXPECT_NE(fegetexcept() & FE_DIVBYZERO, 0);
        EXPECT_TRUE(fpu_exception_set(0xC000008E, false));
        EXPECT_EQ(fegetexcept() & FE_DIVBYZERO, 0);
        EXPECT_FALSE(fpu_exception_set(0xC0000005, true));
    }

    TEST(CrashReportTest, ModulesAreSortedAndHoldTheProgram)
    {
        std::vector<ModuleInfo> modules;
        ASSERT_TRUE(module_list_get(modules));
        // Strictly less: equal bases would mean that a module is listed twice.
        for (size_t i = 1; i < modules.size(); ++i)
            EXPECT_LT(modules[i - 1].base, modules[i].base);
        bool program = false;
        for (const ModuleInfo& module : modules)
            program = program || std::string(module.name.data()) == program_invocation_short_name;
        EXPECT_TRUE(program);
    }

} // namespace

} // namespace crash_report_test
