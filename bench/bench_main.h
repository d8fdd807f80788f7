// The body of main() for a benchmark program that also answers command lines of its own (a child it
// starts again as itself): Google Benchmark's own main, once those are handled.
#pragma once

#include <benchmark/benchmark.h>

inline int bench_main(int argc, char** argv)
{
    benchmark::Initialize(&argc, argv);
    if (benchmark::ReportUnrecognizedArguments(argc, argv))
        return 1;
    benchmark::RunSpecifiedBenchmarks();
    benchmark::Shutdown();
    return 0;
}
