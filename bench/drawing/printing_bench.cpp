// Printing 100 pages of text to a PDF file: layout, pagination, headers and footers and the PDF.

#include "bench/bench_smoke.h"
#include "framework/drawing/printing.h"

#include <benchmark/benchmark.h>
#include <filesystem>
#include <string>
#include <unistd.h>

namespace {

// Times text_print() from a prepared string to a finished PDF. The text is built once before the
// loop, while each iteration sets up a new job and writes to the same path; the page count of the
// last successful job becomes a counter, and the file is removed at the end.
void BM_TextPrint100Pages(benchmark::State& state)
{
    // The process id in the name keeps simultaneous runs from writing to the same file.
    const std::string pdf
        = (std::filesystem::temp_directory_path() / ("cv_print_bench_" + std::to_string(getpid()) + ".pdf"))
              .string();
    std::string text;
    for (int i = 1, lines = bench_size(6670, 200); i <= lines; ++i)
        text += "Line " + std::to_string(i) + ": the quick brown fox jumps over the lazy dog\r\n";
    const String content(text.c_str());
    int32_t pages = 0;
    for (auto _ : state) {
        TextPrintJob job;
        job.output_path = String(pdf.c_str());
        job.font_size = 10;
        job.header_position = PRINT_TOP_CENTRE;
        job.header_template = String("Page ?");
        if (!text_print(content, job)) {
            state.SkipWithError("printing failed");
            break;
        }
        pages = job.page_count;
    }
    state.counters["pages"] = pages;
    std::filesystem::remove(pdf);
}
BENCHMARK(BM_TextPrint100Pages)->Unit(benchmark::kMillisecond)->Iterations(bench_size(3, 1));

} // namespace
