// The main() of every benchmark program. A benchmark whose check fails (a result out of its bounds, a
// reference that disagrees, a child that did not end as expected) stops with state.SkipWithError; the
// program then ends with 1 once every benchmark has run, so that a check fails a run by hand, a script
// or ctest alike. A program that also answers command lines of its own (a child it starts again as
// itself) handles those first, then calls bench_main; one that registers benchmarks at run time calls
// benchmark::Initialize, registers them and ends with bench_run.
#pragma once

#include <benchmark/benchmark.h>
#include <vector>

namespace bench_detail {

// The display reporter the command line chose (console, JSON or CSV), noting every run that stopped with
// an error on its way through.
class ErrorNotingReporter : public benchmark::BenchmarkReporter {
public:
    explicit ErrorNotingReporter(benchmark::BenchmarkReporter* shown)
        : m_shown(shown)
    {
    }
    bool ReportContext(const Context& context) override
    {
        m_shown->SetOutputStream(&GetOutputStream());
        m_shown->SetErrorStream(&GetErrorStream());
        return m_shown->ReportContext(context);
    }
    void ReportRuns(const std::vector<Run>& runs) override
    {
        for (const Run& run : runs)
            if (run.error_occurred)
                m_failed = true;
        m_shown->ReportRuns(runs);
    }
    void Finalize() override { m_shown->Finalize(); }
    bool failed() const { return m_failed; }

private:
    benchmark::BenchmarkReporter* m_shown;
    bool m_failed = false;
};

} // namespace bench_detail

// Runs the benchmarks the command line chose (benchmark::Initialize has read it); 1 when any of them
// stopped with an error, 0 otherwise.
inline int bench_run()
{
    bench_detail::ErrorNotingReporter reporter(benchmark::CreateDefaultDisplayReporter());
    benchmark::RunSpecifiedBenchmarks(&reporter);
    benchmark::Shutdown();
    return reporter.failed() ? 1 : 0;
}

inline int bench_main(int argc, char** argv)
{
    benchmark::Initialize(&argc, argv);
    if (benchmark::ReportUnrecognizedArguments(argc, argv))
        return 1;
    return bench_run();
}
