// The benchmark programs' main(): every chosen benchmark runs, and a check that failed in any of them
// ends the program with 1.

#include "bench/bench_main.h"

#include <cstdio>
#include <fstream>
#include <gtest/gtest.h>
#include <iterator>
#include <string>
#include <sys/wait.h>
#include <unistd.h>
#include <vector>

namespace bench_main_test {

namespace {

    void check_passes(benchmark::State& state)
    {
        for (auto _ : state)
            benchmark::DoNotOptimize(state.iterations());
    }
    BENCHMARK(check_passes)->Iterations(1);

    void check_fails(benchmark::State& state)
    {
        for (auto _ : state)
            benchmark::DoNotOptimize(state.iterations());
        state.SkipWithError("the result is out of its bounds");
    }
    BENCHMARK(check_fails)->Iterations(1);

    // Fails in the second of its three repetitions only: the other two still give aggregates.
    void check_fails_once(benchmark::State& state)
    {
        static int repetition = 0;
        for (auto _ : state)
            benchmark::DoNotOptimize(state.iterations());
        if (++repetition == 2)
            state.SkipWithError("the result is out of its bounds");
    }
    BENCHMARK(check_fails_once)->Iterations(1)->Repetitions(3);

    // The exit code of bench_main on that command line, run in a child as a program of its own; what it
    // wrote on standard output in `output`.
    int exit_code_of(const std::vector<std::string>& arguments, std::string& output)
    {
        std::fflush(nullptr);
        char path[] = "/tmp/bench_main_test.XXXXXX";
        const int written = mkstemp(path);
        if (written < 0)
            return -1;
        const pid_t child = fork();
        if (child == 0) {
            dup2(written, STDOUT_FILENO);
            std::vector<std::string> texts = arguments;
            std::vector<char*> argv { const_cast<char*>("bench_main_test") };
            for (std::string& text : texts)
                argv.push_back(text.data());
            argv.push_back(nullptr);
            int argc = int(argv.size()) - 1;
            const int code = bench_main(argc, argv.data());
            std::fflush(nullptr);
            _exit(code);
        }
        int status = 0;
        const bool ended = child > 0 && waitpid(child, &status, 0) == child && WIFEXITED(status);
        output.clear();
        char buffer[4096];
        ssize_t got = 0;
        while ((got = pread(written, buffer, sizeof buffer, off_t(output.size()))) > 0)
            output.append(buffer, size_t(got));
        close(written);
        unlink(path);
        return ended ? WEXITSTATUS(status) : -1;
    }

    // With each of the flags that show or report only the aggregates of repetitions (as the README's ratios
    // are read) and without them: a repetition that failed among passing ones ends the program with 1 and
    // is shown, and the aggregates say they are of the repetitions that passed.
    TEST(BenchMainTest, AFailedCheckEndsTheProgramWithOne)
    {
        struct Case {
            const char* filter;
            int code;
        };
        const Case cases[] = { { "^check_passes/", 0 }, { "^check_fails/", 1 }, { "^check_fails_once/", 1 },
            { "^check_(fails|passes)/", 1 }, { "^check_(fails_once|passes)/", 1 },
            { "^no_such_benchmark$", 0 } };
        for (const char* flag :
            { "", "--benchmark_report_aggregates_only=true", "--benchmark_display_aggregates_only=true" }) {
            for (const Case& c : cases) {
                SCOPED_TRACE(std::string(flag) + " " + c.filter);
                std::vector<std::string> arguments = { std::string("--benchmark_filter=") + c.filter,
                    "--benchmark_repetitions=3", "--benchmark_format=json" };
                if (*flag)
                    arguments.push_back(flag);
                std::string output;
                EXPECT_EQ(exit_code_of(arguments, output), c.code) << output;
                EXPECT_EQ(output.find("the result is out of its bounds") != std::string::npos, c.code == 1)
                    << output;
                if (std::string(c.filter).find("fails_once") != std::string::npos) {
                    // The mean of the two repetitions that passed.
                    const size_t mean = output.find("\"check_fails_once/iterations:1/repeats:3_mean\"");
                    ASSERT_NE(mean, std::string::npos) << output;
                    const size_t repetitions = output.find("\"repetitions\": ", mean);
                    ASSERT_NE(repetitions, std::string::npos) << output;
                    const std::string passed = "\"repetitions\": 2,";
                    EXPECT_EQ(output.substr(repetitions, passed.size()), passed) << output;
                }
            }
        }
        // The file of --benchmark_out too shows the failed repetition beside the aggregates.
        const std::string file
            = ::testing::TempDir() + "bench_main_test_" + std::to_string(getpid()) + ".json";
        std::string output;
        EXPECT_EQ(exit_code_of({ "--benchmark_filter=^check_fails_once/", "--benchmark_out=" + file,
                                   "--benchmark_out_format=json", "--benchmark_report_aggregates_only=true" },
                      output),
            1);
        std::ifstream in(file);
        const std::string written((std::istreambuf_iterator<char>(in)), std::istreambuf_iterator<char>());
        EXPECT_NE(written.find("the result is out of its bounds"), std::string::npos) << written;
        EXPECT_NE(written.find("\"check_fails_once/iterations:1/repeats:3_median\""), std::string::npos)
            << written;
        EXPECT_EQ(written.find("\"repetition_index\": 0"), std::string::npos) << written;
        std::remove(file.c_str());
    }

} // namespace

} // namespace bench_main_test
