// The main() of every benchmark program. A benchmark whose check fails (a result out of its bounds, a
// reference that disagrees, a child that did not end as expected) stops with state.SkipWithError; the
// program then ends with 1 once every benchmark has run, so that a check fails a run by hand, a script
// or ctest alike. A program that also answers command lines of its own (a child it starts again as
// itself) handles those first, then calls bench_main; one that registers benchmarks at run time calls
// benchmark::Initialize, registers them and ends with bench_run.
#pragma once

#include <benchmark/benchmark.h>
#include <memory>
#include <string>
#include <vector>

namespace benchmark {

// The library's own command-line flags (benchmark::Initialize sets them), which its header does not
// declare.
extern bool FLAGS_benchmark_report_aggregates_only;
extern bool FLAGS_benchmark_display_aggregates_only;
extern std::string FLAGS_benchmark_out;
extern std::string FLAGS_benchmark_out_format;

} // namespace benchmark

namespace bench_detail {

// A reporter (the display's, or the file's of --benchmark_out) that sees every run, noting each that
// stopped with an error, and passes on what the command line asked to see. The library reports a
// benchmark's repetitions and then their aggregates (mean, median ...); with an "aggregates only" flag
// (--benchmark_report_aggregates_only, --benchmark_display_aggregates_only) it would hand a reporter
// only the aggregates, which it computes from the repetitions that did not fail, so a repetition that
// failed among passing ones would go unseen. So the flags are taken out of the library's hands
// (bench_run) and applied here: with them, the aggregates are passed on and, of the repetitions, those
// that failed; the aggregates of repetitions of which some failed say how many they are of (their
// "repetitions"). A benchmark with fewer than two repetitions that passed has no aggregates: its runs
// are passed on whole, as the library does.
class EveryRunReporter : public benchmark::BenchmarkReporter {
public:
    EveryRunReporter(benchmark::BenchmarkReporter* shown, bool aggregates_only)
        : m_shown(shown)
        , m_aggregates_only(aggregates_only)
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
        if (runs.empty())
            return;
        if (runs.front().run_type == Run::RT_Aggregate) {
            aggregates_report(runs);
            return;
        }
        // The repetitions of one benchmark, held until it is known whether aggregates follow.
        held_pass_on();
        for (const Run& run : runs)
            if (run.error_occurred)
                m_failed = true;
        m_held = runs;
    }
    void Finalize() override
    {
        held_pass_on();
        m_shown->Finalize();
    }
    bool failed() const { return m_failed; }

private:
    void held_pass_on()
    {
        if (!m_held.empty())
            m_shown->ReportRuns(m_held);
        m_held.clear();
    }
    void aggregates_report(std::vector<Run> aggregates)
    {
        std::vector<Run> failed;
        for (const Run& run : m_held)
            if (run.error_occurred)
                failed.push_back(run);
        if (m_aggregates_only) {
            if (!failed.empty())
                m_shown->ReportRuns(failed);
        } else if (!m_held.empty()) {
            m_shown->ReportRuns(m_held);
        }
        if (!m_held.empty() && !failed.empty())
            for (Run& aggregate : aggregates)
                if (aggregate.family_index == m_held.front().family_index
                    && aggregate.per_family_instance_index == m_held.front().per_family_instance_index)
                    aggregate.repetitions = int64_t(m_held.size() - failed.size());
        m_held.clear();
        m_shown->ReportRuns(aggregates);
    }

    benchmark::BenchmarkReporter* m_shown;
    bool m_aggregates_only;
    std::vector<Run> m_held;
    bool m_failed = false;
};

// The reporter --benchmark_out_format names for the file of --benchmark_out (Initialize has checked it).
inline std::unique_ptr<benchmark::BenchmarkReporter> file_reporter_create(const std::string& format)
{
    if (format == "console")
        return std::make_unique<benchmark::ConsoleReporter>(benchmark::ConsoleReporter::OO_None);
    if (format == "csv") {
        BENCHMARK_DISABLE_DEPRECATED_WARNING
        return std::make_unique<benchmark::CSVReporter>();
        BENCHMARK_RESTORE_DEPRECATED_WARNING
    }
    return std::make_unique<benchmark::JSONReporter>();
}

} // namespace bench_detail

// Runs the benchmarks the command line chose (benchmark::Initialize has read it); 1 when any repetition
// of any of them stopped with an error, 0 otherwise, whatever the command line shows or reports.
inline int bench_run()
{
    const bool report_aggregates_only = benchmark::FLAGS_benchmark_report_aggregates_only;
    const bool display_aggregates_only
        = report_aggregates_only || benchmark::FLAGS_benchmark_display_aggregates_only;
    benchmark::FLAGS_benchmark_report_aggregates_only = false;
    benchmark::FLAGS_benchmark_display_aggregates_only = false;
    bench_detail::EveryRunReporter display(
        benchmark::CreateDefaultDisplayReporter(), display_aggregates_only);
    if (benchmark::FLAGS_benchmark_out.empty()) {
        benchmark::RunSpecifiedBenchmarks(&display);
    } else {
        const std::unique_ptr<benchmark::BenchmarkReporter> written
            = bench_detail::file_reporter_create(benchmark::FLAGS_benchmark_out_format);
        bench_detail::EveryRunReporter file(written.get(), report_aggregates_only);
        benchmark::RunSpecifiedBenchmarks(&display, &file);
    }
    benchmark::Shutdown();
    return display.failed() ? 1 : 0;
}

inline int bench_main(int argc, char** argv)
{
    benchmark::Initialize(&argc, argv);
    if (benchmark::ReportUnrecognizedArguments(argc, argv))
        return 1;
    return bench_run();
}
