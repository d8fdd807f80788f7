// Laying out one long help topic of about 200 printed pages (reference: under 50 ms) on a real canvas
// with real fonts: paragraphs of formatted text with links, a bulleted list and a small table per page.
// The same topic laid out at a second width shows what a change of window width costs.
#include "bench/bench_smoke.h"
#include "framework/core/memory_stream.h"
#include "framework/drawing/canvas.h"
#include "framework/help/yrf_document.h"
#include "framework/help/yrf_drawing_canvas.h"
#include "tests/os/gdi_test_support.h"

#include <benchmark/benchmark.h>
#include <cstdlib>
#include <string>

namespace {

// Sections of markup: at 10 points on a 6.25-inch line each takes about 0.38 of a ten-inch page, so
// the topic runs to some 200 pages (the "pages" counter says how many).
const int32_t SECTIONS = bench_size(525, 5);
constexpr int32_t PAGE_HEIGHT = 14400; // ten inches of layout units

std::string section_markup(int32_t section)
{
    const std::string n = std::to_string(section);
    std::string out = "\\fsp14\\b+ Section " + n + "\r\n\\b-\\fsp0 ";
    const std::string paragraph
        = "The quick brown fox jumps over the lazy dog while the \\b+ bold\\b-  and \\it+ italic\\it-  words "
          "keep "
          "their formatting, a \\link\"toc:Topic\" link\\link  leads on, and the paragraph goes on for a "
          "while "
          "so that it wraps over several lines of the page, as the text of a help document does.\r\n";
    for (int i = 0; i < 7; ++i)
        out += paragraph;
    out += "\\list1\\li First item of the list\\li Second item, a little longer than the first\\li "
           "Third\\list0\r\n";
    out += "\\table\"widths='30%,70%';divider=10\",\"\\b+ \",\"\\b- \" Name\\tc Value of the row\\tc\\tr "
           "Other\\tc Another value that is long enough to wrap in its cell of the table\\tc\\tend\r\n";
    return out;
}

struct LongTopic {
    os::test::TestSurface surface { 16, 16 };
    Canvas canvas;
    std::unique_ptr<YRFDrawingCanvas> measuring;
    YRFDocument document;

    LongTopic()
    {
        canvas.hdc_set(surface.dc());
        canvas.mapping_twips_set();
        measuring = std::make_unique<YRFDrawingCanvas>(canvas);
        document.set_canvas(measuring.get());
        std::string text;
        for (int32_t section = 0; section < SECTIONS; ++section)
            text += section_markup(section);
        MemoryStream source;
        source.buffer().assign_bytes(text.data(), int32_t(text.size()));
        document.set_source(&source);
        if (!document.compile() || !document.warnings().empty())
            std::abort(); // the markup above is the benchmark's own: it must compile
        document.set_layout_width(9000);
    }
};

void BM_LayoutLongTopic(benchmark::State& state)
{
    LongTopic topic;
    const int32_t widths[] = { 9000, 12000 };
    int32_t round = 0;
    for (auto _ : state) {
        topic.document.set_layout_width(widths[state.range(0) == 0 ? 0 : round++ % 2]);
        if (!topic.document.topic_layout(0, false))
            state.SkipWithError("the topic was not laid out");
        benchmark::DoNotOptimize(topic.document.topic_page_get(0)->item_count());
    }
    const RecordedDrawing& page = *topic.document.topic_page_get(0);
    state.counters["pages"] = double(page.content_bottom) / PAGE_HEIGHT;
    state.counters["items"] = double(page.item_count());
}
BENCHMARK(BM_LayoutLongTopic)->Arg(0)->Arg(1)->Unit(benchmark::kMillisecond);

} // namespace
