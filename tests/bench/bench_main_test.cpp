// The benchmark programs' main(): every chosen benchmark runs, and a check that failed in any of them
// ends the program with 1.

#include "bench/bench_main.h"

#include <cstdio>
#include <gtest/gtest.h>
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

    // The exit code of bench_main on that command line, run in a child as a program of its own.
    int exit_code_of(const std::vector<std::string>& arguments)
    {
        std::fflush(nullptr);
        const pid_t child = fork();
        if (child == 0) {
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
        if (child < 0 || waitpid(child, &status, 0) != child || !WIFEXITED(status))
            return -1;
        return WEXITSTATUS(status);
    }

    TEST(BenchMainTest, AFailedCheckEndsTheProgramWithOne)
    {
        struct Case {
            const char* filter;
            int code;
        };
        for (const Case& c : { Case { "^check_passes/", 0 }, Case { "^check_fails/", 1 },
                 Case { "^check_(fails|passes)/", 1 }, Case { "^no_such_benchmark$", 0 } })
            EXPECT_EQ(exit_code_of({ std::string("--benchmark_filter=") + c.filter }), c.code) << c.filter;
    }

} // namespace

} // namespace bench_main_test
