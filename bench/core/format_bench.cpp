// The framework's formatter against the C library's vsnprintf on the same formats and arguments.
#include "framework/core/format.h"

#include <benchmark/benchmark.h>
#include <cstdarg>
#include <cstdio>

namespace {

// Runs the same format strings and arguments through the framework's formatter and through
// vsnprintf, so that their times can be set side by side. Two variadic wrappers, ours and theirs,
// write to one shared buffer, each call overwriting the last, and the benchmark templates take
// either wrapper as a parameter. Two further benchmarks time String::append_format and the UTF-16
// formatter, with no counterpart from the C library.
char g_buffer[4096];

int32_t ours(const char* format, ...)
{
    va_list arguments;
    va_start(arguments, format);
    const int32_t n = cstr_format_bounded_v(g_buffer, sizeof g_buffer, format, arguments);
    va_end(arguments);
    return n;
}

int theirs(const char* format, ...)
{
    va_list arguments;
    va_start(arguments, format);
    const int n = std::vsnprintf(g_buffer, sizeof g_buffer, format, arguments);
    va_end(arguments);
    return n;
}

// One call per round with a log line's mix: integers, a padded hexadecimal value, texts and a double.
template <auto Format> void BM_LogLine(benchmark::State& state)
{
    int i = 0;
    for (auto _ : state) {
        // The counter changes the arguments every round. Round 0 ends in "code 1A2B3C4D, done
        // |12.50%".
        benchmark::DoNotOptimize(Format("%s: %d files, %5d errors, code %08X, %-10s|%.2f%%", "Copy Songs", i,
            i % 7, 0x1A2B3C4Du + static_cast<unsigned>(i), "done", 12.5 + i));
        ++i;
    }
}

template <auto Format> void BM_Integers(benchmark::State& state)
{
    int i = 0;
    for (auto _ : state) {
        benchmark::DoNotOptimize(Format("%d.%d.%d.%d:%u %lld", i & 255, (i >> 8) & 255, 7, 1, 53172u + i,
            static_cast<long long>(i) * 1000003LL));
        ++i;
    }
}

template <auto Format> void BM_Texts(benchmark::State& state)
{
    for (auto _ : state)
        benchmark::DoNotOptimize(Format("<%s> \"%s\" %.3s [%20s]", "PLAY LIST W",
            "C:/Music/Artist/Album/01 Track.mp3", "abcdef", "right"));
}

template <auto Format> void BM_Doubles(benchmark::State& state)
{
    double x = 0.1;
    for (auto _ : state) {
        // The first round, with x = 0.1, gives "0.1 0.30 0.014286".
        benchmark::DoNotOptimize(Format("%.1f %.2f %f", x, x * 3, x / 7));
        x += 1.25;
    }
}

void BM_StringAppendFormat(benchmark::State& state)
{
    int i = 0;
    for (auto _ : state) {
        // A new String each round puts its construction, growth from empty and destruction into
        // the time as well.
        String s;
        s.append_format("%s: %d files, code %08X", "Copy Songs", i, 0x1A2Bu + static_cast<unsigned>(i));
        benchmark::DoNotOptimize(s.data());
        ++i;
    }
}

void BM_WideFormat(benchmark::State& state)
{
    char16_t buffer[256];
    int i = 0;
    for (auto _ : state) {
        // No size is passed along with the buffer; this format yields fewer than 60 units, well
        // within its 256.
        benchmark::DoNotOptimize(wcstr_format(buffer, u"%s: %d files, %5d errors, code %08X", u"Copy Songs",
            i, i % 7, 0x1A2B3C4Du + static_cast<unsigned>(i)));
        ++i;
    }
}

BENCHMARK_TEMPLATE(BM_LogLine, ours)->Name("LogLine/ours");
BENCHMARK_TEMPLATE(BM_LogLine, theirs)->Name("LogLine/vsnprintf");
BENCHMARK_TEMPLATE(BM_Integers, ours)->Name("Integers/ours");
BENCHMARK_TEMPLATE(BM_Integers, theirs)->Name("Integers/vsnprintf");
BENCHMARK_TEMPLATE(BM_Texts, ours)->Name("Texts/ours");
BENCHMARK_TEMPLATE(BM_Texts, theirs)->Name("Texts/vsnprintf");
BENCHMARK_TEMPLATE(BM_Doubles, ours)->Name("Doubles/ours");
BENCHMARK_TEMPLATE(BM_Doubles, theirs)->Name("Doubles/vsnprintf");
BENCHMARK(BM_StringAppendFormat);
BENCHMARK(BM_WideFormat);

} // namespace
