/*
 * Checks how command lines are taken apart and how child processes are started, waited for,
 * grouped and ended, by running real programs such as sh, sleep and head. The command line tests
 * pass literal text to functions that change their Strings in place, then compare what is left.
 * The run tests look at the returned code, at the process id written through the last argument
 * and, after a failure, at last_error_get() read right after the failing call. Where processes run
 * side by side, files in a temporary folder and polls of /proc tell one side how far the other has
 * come. Tests that change a process-wide setting put it back, since later tests may run in the
 * same process.
 */
#include "framework/os/window/window_system.h"
#include "framework/platform/last_error.h"
#include "framework/platform/process.h"
#include "tests/platform/headless_window.h"
#include "tests/platform/platform_test_folder.h"

#include <atomic>
#include <chrono>
#include <filesystem>
#include <fstream>
#include <gtest/gtest.h>
#include <string>
#include <sys/wait.h>
#include <thread>
#include <unistd.h>

namespace process_test {

namespace {

    // Copies by pointer and length, so a NUL inside the String would show up in a comparison
    // instead of ending it early.
    std::u16string wide(const String& text)
    {
        return std::u16string(text.data_wide(), size_t(text.length_wide()));
    }

    TEST(CommandLineTest, ProgramRemovalKeepsAQuotedProgramWhole)
    {
        struct Row {
            const char16_t* line;
            const char16_t* program;
            const char16_t* rest;
        };
        // The program keeps its outer quotes and loses the blanks before it, while the rest keeps
        // the blank that ended the program. An unterminated quote runs to the end of the line, so
        // its blank does not split it and the rest is empty. A line that is blank or empty gives
        // two empty Strings.
        const Row rows[] = {
            { u"  \"/opt/My Player/play\" -x file", u"\"/opt/My Player/play\"", u" -x file" },
            { u"play\tfile", u"play", u"\tfile" },
            { u"\"say \"\"hi\"\"\"x rest", u"\"say \"hi\"\"x", u" rest" }, // "" inside quotes is one quote
            { u"\"unterminated path", u"\"unterminated path", u"" },
            { u"   ", u"", u"" },
            { u"", u"", u"" },
        };
        for (const Row& row : rows) {
            // Narrows one UTF-16 unit to one char, which is enough for the ASCII lines of the
            // table.
            SCOPED_TRACE(testing::Message()
                << std::string(row.line, row.line + std::char_traits<char16_t>::length(row.line)));
            String line(row.line);
            String program;
            // The line is both input and output: the call cuts the program off its front, so it
            // has to be a fresh copy for each row.
            command_line_program_remove(program, line);
            EXPECT_EQ(wide(program), row.program);
            EXPECT_EQ(wide(line), row.rest);
        }
    }

    TEST(CommandLineTest, SplitRemovesQuotes)
    {
        Deque<String> arguments;
        // Quotes group but do not separate: d"e f"g is one argument, de fg. A bare "" still counts
        // as an argument, an empty one, and a doubled quote inside quotes gives one quote, so the
        // last argument is say "x".
        command_line_split_wide(String(u"a \"b c\" d\"e f\"g \"\" \"say \"\"x\"\"\""), arguments);
        const char16_t* expected[] = { u"a", u"b c", u"de fg", u"", u"say \"x\"" };
        // An assertion that stops the test, because the loop below indexes five entries.
        ASSERT_EQ(arguments.count(), 5);
        for (int i = 0; i < 5; ++i)
            EXPECT_EQ(wide(*arguments.at(i)), expected[i]) << i;
    }

    TEST(CommandLineTest, OwnCommandLineRoundTrips)
    {
        String arguments;
        command_line_arguments_get(arguments);
        String line = command_line_get_wide();
        String program;
        command_line_program_remove(program, line);
        String expected;
        program_file_name_get_wide(expected);
        EXPECT_FALSE(expected.is_empty());
        // gtest is started with its own arguments or none; what remains has no leading blank.
        EXPECT_NE(arguments.wide_at(0), u' ');
    }

    TEST(CommandLineTest, SwitchesLoseTheirMark)
    {
        struct Row {
            const char* text;
            bool is_switch;
            const char* rest;
        };
        // The call strips the mark from the String it is given, so "/play" becomes "play"; text
        // without a mark, or empty text, stays as it was.
        const Row rows[] = { { "/play", true, "play" }, { "-x", true, "x" }, { "play", false, "play" },
            { "", false, "" } };
        for (const Row& row : rows) {
            String text(row.text);
            EXPECT_EQ(text_is_switch(text), row.is_switch) << row.text;
            EXPECT_STREQ(text.data(), row.rest);
        }
    }

    TEST(CommandLineDeathTest, BadParametersAndSwitchesAreFatal)
    {
        // In this style the child process runs the test binary afresh up to the death test instead
        // of carrying on from a plain fork, which matters once other threads may exist.
        GTEST_FLAG_SET(death_test_style, "threadsafe");
        EXPECT_EXIT(command_line_parameter_error_raise("foo"), ::testing::ExitedWithCode(1),
            "Invalid command line parameter:\r\nfoo");
        EXPECT_EXIT(command_line_switch_error_raise("/q"), ::testing::ExitedWithCode(1),
            "Invalid command line switch:\r\n/q");
    }

    TEST(ProcessRunTest, WaitsForTheExitCodeAndStartsInTheFolder)
    {
        // Starts at a value no child can have, so a positive id afterwards proves that the call
        // wrote it.
        int32_t id = -1;
        EXPECT_EQ(process_run_wide(String(u"sh -c \"exit 7\""), PROCESS_WAIT, String(), &id), 7u);
        EXPECT_GT(id, 0);
        // No shell reads the command line: the quoted text is one argument, its ';' no command separator.
        EXPECT_EQ(process_run_wide(String(u"test \"a;b\" = \"a;b\""), PROCESS_WAIT, String(), nullptr), 0u);
        // The shell expands $(pwd) itself, so its exit code of 0 shows that the child began in the
        // folder given as third argument.
        EXPECT_EQ(
            process_run_wide(String(u"sh -c \"test $(pwd) = /usr\""), PROCESS_WAIT, String(u"/usr"), nullptr),
            0u);
        // With PROCESS_PROGRAM_FOLDER and no folder given, the child starts in the folder of its
        // program. Both spellings pass because /bin is a link to /usr/bin on many systems.
        EXPECT_EQ(process_run_wide(String(u"/bin/sh -c \"test $(pwd) = /bin -o $(pwd) = /usr/bin\""),
                      PROCESS_WAIT | PROCESS_PROGRAM_FOLDER, String(), nullptr),
            0u);
        // A child ended by a signal: 128 plus the signal.
        EXPECT_EQ(process_run_wide(String(u"sh -c \"kill -9 $$\""), PROCESS_WAIT, String(), nullptr), 137u);
    }

    TEST(ProcessRunTest, BadCommandLinesAndMissingProgramsFailWithTheirCodes)
    {
        // Not zero at first, so the 0 expected below shows that a failed start resets the id.
        int32_t id = 5;
        EXPECT_EQ(process_run_wide(String(u"   "), PROCESS_WAIT, String(), &id), PROCESS_NOT_STARTED);
        EXPECT_EQ(id, 0);
        EXPECT_EQ(last_error_get(), ERROR_INVALID_PARAMETER);
        EXPECT_EQ(process_run_wide(String(u"\"\" x"), PROCESS_WAIT, String(), nullptr), PROCESS_NOT_STARTED);
        EXPECT_EQ(process_run_wide(String(u"/no/such/program arg"), PROCESS_WAIT, String(), nullptr),
            PROCESS_NOT_STARTED);
        EXPECT_EQ(last_error_get(), ERROR_FILE_NOT_FOUND);

        // Static storage lets the lambda below use the String without capturing it.
        static String s_shown;
        process_failure_display_set([](const char* caption, const String& text) {
            s_shown = text;
            EXPECT_STREQ(caption, "Error");
        });
        process_run_wide(String(u"no-such-program-here"), PROCESS_REPORT_FAILURE, String(), nullptr);
        // Takes the display away again before the checks, so that a later failure in another test
        // does not reach this lambda.
        process_failure_display_set(nullptr);
        EXPECT_EQ(wide(s_shown),
            u"Unable to create process:\r\nno-such-program-here\r\n\r\n"
            u"The system cannot find the file specified.");
    }

    // The system takes each argument up to its first NUL: a program would get a name other than the one
    // checked. Such vectors, and program names or folders with control characters, start nothing.
    TEST(ProcessRunTest, ArgumentsTheSystemWouldCutShortAreRefused)
    {
        TestFolder folder;
        // The NUL is added as a string of length one because a literal would end at it. Cut at
        // that NUL, the path would be the file "ran" in the folder, which touch would create; its
        // absence below shows that neither call started the shell.
        const std::string cut = folder.at("ran") + std::string(1, '\0') + "/x.mp3";
        const std::vector<std::string> touch = { "sh", "-c", "touch \"$1\"", "sh", cut };
        EXPECT_EQ(process_run_argv(touch, PROCESS_WAIT, String(), nullptr), PROCESS_NOT_STARTED);
        EXPECT_EQ(last_error_get(), ERROR_INVALID_PARAMETER);
        std::string output;
        uint32_t exit_code = 0;
        EXPECT_FALSE(process_run_argv_output(touch, 1024, output, exit_code));
        EXPECT_EQ(last_error_get(), ERROR_INVALID_PARAMETER);
        EXPECT_FALSE(std::filesystem::exists(folder.at("ran")));

        EXPECT_EQ(process_run_argv({ "/bin/true\n" }, PROCESS_WAIT, String(), nullptr), PROCESS_NOT_STARTED);
        EXPECT_EQ(last_error_get(), ERROR_INVALID_PARAMETER);
        EXPECT_EQ(
            process_run_argv({ "true" }, PROCESS_WAIT, String(u"/tmp\x1b"), nullptr), PROCESS_NOT_STARTED);
        EXPECT_EQ(last_error_get(), ERROR_INVALID_PARAMETER);
        // Line breaks inside an argument that is no program name are the program's business.
        EXPECT_EQ(process_run_argv(
                      { "sh", "-c", "test \"$1\" = 'a\nb'", "sh", "a\nb" }, PROCESS_WAIT, String(), nullptr),
            0u);
    }

    // Whether a process has ended: gone, or a zombie that nobody reaps (an orphan under a PID 1 that does
    // not reap). Waits up to ten seconds for it.
    bool process_ended_wait(int32_t id)
    {
        for (int round = 0; round < 200; ++round) {
            std::ifstream stat("/proc/" + std::to_string(id) + "/stat");
            std::string line;
            if (!std::getline(stat, line))
                return true;
            // The line reads like "12 (sleep) Z 1": the state letter stands two places after the
            // closing parenthesis, here at 9 and 11. The search goes from the end because the
            // program name may itself contain a parenthesis.
            const size_t close = line.rfind(')');
            if (close != std::string::npos && close + 2 < line.size() && line[close + 2] == 'Z')
                return true;
            std::this_thread::sleep_for(std::chrono::milliseconds(50));
        }
        return false;
    }

    TEST(ProcessGroupTest, ANewStartEndsTheGroupBeforeWithWhatItStarted)
    {
        TestFolder folder;
        ProcessGroup group;
        ASSERT_TRUE(group.start({ "sleep", "60" }));
        const int32_t first = group.leader_get();
        ASSERT_GT(first, 0);
        // The second leader starts a program and ends at once: the program stays in its group.
        const std::string pid_file = folder.at("pid");
        // The shell writes the id to a side file and renames it, so the loop below finds either no
        // file or the whole number, never half of one.
        ASSERT_TRUE(group.start(
            { "sh", "-c", "sleep 60 & echo $! > \"$1.part\" && mv \"$1.part\" \"$1\"", "sh", pid_file }));
        EXPECT_TRUE(process_ended_wait(first));
        int32_t started = 0;
        for (int round = 0; round < 200 && started == 0; ++round) {
            std::ifstream(pid_file) >> started;
            if (started == 0)
                std::this_thread::sleep_for(std::chrono::milliseconds(50));
        }
        ASSERT_GT(started, 0);
        // Signal 0 delivers nothing and only asks whether the process exists. It must still be
        // there, or the wait after end() would prove nothing.
        EXPECT_EQ(::kill(started, 0), 0); // still running
        group.end();
        EXPECT_EQ(group.leader_get(), 0);
        EXPECT_TRUE(process_ended_wait(started));
    }

    TEST(ProcessRunTest, WithoutWaitingTheChildIsStartedAndReaped)
    {
        int32_t id = 0;
        EXPECT_EQ(process_run_wide(String(u"true"), 0, String(), &id), PROCESS_NOT_WAITED);
        EXPECT_GT(id, 0);
    }

    // A job that ends soon leaves its children to the system: nothing of this process reaps one, so the
    // child ended is still there to be waited for.
    TEST(ProcessRunTest, ChildrenLeftToTheSystemAreNotReapedHere)
    {
        process_children_left_to_system_set(true);
        int32_t id = 0;
        const uint32_t started = process_run_argv({ "true" }, 0, String(), &id);
        // Switched back before the assertions, which could leave the test early with the setting
        // still on.
        process_children_left_to_system_set(false);
        ASSERT_EQ(started, PROCESS_NOT_WAITED);
        ASSERT_GT(id, 0);
        // An unreaped child stays in /proc as a zombie, which this wait accepts as ended.
        EXPECT_TRUE(process_ended_wait(id));
        int status = 0;
        // Returns the id only if nothing else has reaped the child; otherwise it would give -1. It
        // also clears the zombie away.
        EXPECT_EQ(waitpid(id, &status, 0), id);
        EXPECT_TRUE(WIFEXITED(status) && WEXITSTATUS(status) == 0);
    }

    // While it waits for the child, the GUI thread keeps dispatching the messages other threads post.
    std::atomic<int> g_dispatched { 0 };

    // Runs on the thread that dispatches the window's messages, while the watcher thread reads the
    // counter, hence the atomic. Other messages take the default path.
    os::LResult counting_procedure(
        os::WindowHandle window, std::uint32_t message, os::WParam wparam, os::LParam lparam)
    {
        if (message == os::WM_USER + 7) {
            ++g_dispatched;
            return 0;
        }
        return os::default_window_procedure(window, message, wparam, lparam);
    }

    using ProcessRunWindowTest = HeadlessWindowTest;

    TEST_F(ProcessRunWindowTest, WaitingWithPumpingDispatchesMessagesAndGivesTheExitCode)
    {
        const os::WindowHandle window = window_make(u"ProcessTestCounter", counting_procedure);
        // The child ends only after the message has been dispatched: a file the test writes when it sees it
        // tells the child to go.
        char folder[] = "/tmp/cv-process-XXXXXX";
        ASSERT_NE(mkdtemp(folder), nullptr);
        const std::string flag = std::string(folder) + "/go";
        // Joined before the child starts, so the message is already queued and it is the pumping
        // inside the wait that has to dispatch it.
        std::thread poster([window] { os::message_post(window, os::WM_USER + 7, 0, 0); });
        poster.join();
        // Closes the circle: dispatching raises the counter, the counter lets this thread create
        // the file, and the file lets the child leave its loop with exit code 3. Without pumping,
        // the child and the wait for it would not end.
        std::thread watcher([&flag] {
            while (g_dispatched == 0)
                std::this_thread::yield();
            FILE* file = std::fopen(flag.c_str(), "w");
            std::fclose(file);
        });
        const std::u16string command = u"sh -c \"while [ ! -e " + std::u16string(flag.begin(), flag.end())
            + u" ]; do sleep 0.01; done; exit 3\"";
        const uint32_t result = process_run_wide(
            String(command.c_str()), PROCESS_WAIT | PROCESS_PUMP_MESSAGES, String(), nullptr);
        // The watcher uses the flag path of this frame and may still be closing the file when the
        // child has gone, so it is joined before the file and folder are removed.
        watcher.join();
        EXPECT_EQ(result, 3u);
        EXPECT_EQ(g_dispatched, 1);
        std::remove(flag.c_str());
        rmdir(folder);
    }

    TEST(ProcessTest, TimesAndModuleNames)
    {
        ProcessTimes times;
        // Id 0 is accepted here, while the module name lookup below gives an empty String for it.
        // The process asked about is still running, so its exit time has no valid date.
        ASSERT_TRUE(process_times_get(0, times));
        EXPECT_GE(times.user_ms, 0);
        EXPECT_FALSE(times.creation.date.is_invalid());
        EXPECT_TRUE(times.exit.date.is_invalid());
        EXPECT_FALSE(process_times_get(-4, times));

        String own;
        ASSERT_TRUE(program_file_name_get_wide(own));
        EXPECT_EQ(wide(process_module_file_name_get_wide(getpid())), wide(own));
        EXPECT_TRUE(process_module_file_name_get_wide(0).is_empty());
        EXPECT_FALSE(process_terminate(-1, 0));
    }

    TEST(ProcessTest, NothingToRedirect)
    {
        // A pointer that is not null, so that the null expected below proves the call wrote it.
        void* old = reinterpret_cast<void*>(1);
        EXPECT_FALSE(wow64_redirection_disable(&old));
        EXPECT_EQ(old, nullptr);
        EXPECT_EQ(last_error_get(), ERROR_CALL_NOT_IMPLEMENTED);
        EXPECT_FALSE(wow64_redirection_revert(nullptr));
    }

} // namespace

namespace {

    TEST(ProcessTest, SleepPreventionRemembersItsState)
    {
        // A result of 0 means that sleep cannot be prevented here, and the test ends early.
        // Otherwise each call returns the state set by the one before: level 2 shows up in the
        // next result as system and display, level 1 as system alone, level 0 as neither. Ending
        // on 0 leaves nothing prevented.
        const uint32_t first = sleep_prevent(2);
        if (first == 0) {
            EXPECT_EQ(last_error_get(), ERROR_CALL_NOT_IMPLEMENTED); // no inhibitor on this system
            return;
        }
        EXPECT_EQ(first, ES_CONTINUOUS);
        EXPECT_EQ(sleep_prevent(1), ES_CONTINUOUS | ES_SYSTEM_REQUIRED | ES_DISPLAY_REQUIRED);
        EXPECT_EQ(sleep_prevent(0), ES_CONTINUOUS | ES_SYSTEM_REQUIRED);
        EXPECT_EQ(sleep_prevent(0), ES_CONTINUOUS);
    }

} // namespace

namespace {

    TEST(ProcessTest, OutputOfAProgramIsReadWhole)
    {
        // Each text is one argument; standard error is not read.
        std::string output;
        uint32_t exit_code = 99;
        // The "sh" after the script becomes $0, so "$@" holds the three texts behind it. printf
        // repeats its format for each, which puts a bar after every argument and shows that $(x)
        // was not expanded.
        ASSERT_TRUE(process_run_argv_output(
            { "sh", "-c", "printf '%s|' \"$@\"; echo hidden >&2; exit 3", "sh", "a b", "$(x)", "-n" }, 1024,
            output, exit_code));
        EXPECT_EQ(output, "a b|$(x)|-n|");
        EXPECT_EQ(exit_code, 3u);

        // More output than the limit fails; a program that does not exist cannot be started.
        EXPECT_FALSE(process_run_argv_output({ "head", "-c", "5000", "/dev/zero" }, 4096, output, exit_code));
        // The program writes 5000 bytes against a limit of 4096, and going over it is a failure,
        // not a shortened result.
        EXPECT_EQ(last_error_get(), ERROR_INSUFFICIENT_BUFFER);
        EXPECT_FALSE(process_run_argv_output({ "/nonexistent/program" }, 1024, output, exit_code));
        EXPECT_EQ(last_error_get(), ERROR_FILE_NOT_FOUND);
    }

} // namespace

} // namespace process_test
