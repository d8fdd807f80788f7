// Text measuring and layout on a real font (Liberation Sans through the platform layer's fonts):
// - the cached width of 100-character strings (reference: at least 1,000,000 per second);
// - the first page of a 5 MB text laid out (reference: under 20 ms);
// - an insertion in the middle of a 20,000-line text with the layout kept up (reference: under 1 ms
//   each, over 10,000 insertions).

#include "bench/bench_smoke.h"
#include "framework/drawing/canvas.h"
#include "framework/drawing/font_data.h"
#include "framework/drawing/text_box.h"
#include "framework/os/drawing/gdi.h"

#include <benchmark/benchmark.h>
#include <string>

namespace {

// A canvas on a small memory surface with screen resolution.
struct Surface {
    Surface()
    {
        bitmap = os::bitmap_create(64, 64, 32);
        dc = os::dc_create_for_bitmap(bitmap);
        canvas.hdc_set(dc);
        canvas.point_scale_set(96 / 72.0);
    }
    ~Surface()
    {
        canvas.release();
        os::dc_delete(dc);
        os::object_delete(os::object_of(bitmap));
    }
    os::BitmapHandle bitmap {};
    os::DeviceContextHandle dc {};
    Canvas canvas;
};

std::string words_text(size_t bytes, int line_every)
{
    const char* words[]
        = { "The ", "quick ", "brown ", "fox ", "jumps ", "over ", "the ", "lazy ", "dog, ", "AVAST! " };
    std::string text;
    text.reserve(bytes + 16);
    int n = 0;
    while (text.size() < bytes) {
        text += words[n % 10];
        if (++n % line_every == 0)
            text += '\n';
    }
    text.resize(bytes);
    return text;
}

void CachedWidthOf100Characters(benchmark::State& state)
{
    Surface s;
    FontData* font = s.canvas.font_push(FontSpec(String("Liberation Sans"), 10, 0), true);
    const std::string text = words_text(100, 1000);
    for (auto _ : state)
        benchmark::DoNotOptimize(font->text_width_get(text.c_str(), 100));
    s.canvas.font_pop();
    state.SetItemsProcessed(state.iterations());
}
BENCHMARK(CachedWidthOf100Characters);

void FirstPageOf5MegabyteText(benchmark::State& state)
{
    Surface s;
    const std::string text = words_text(5 * 1024 * 1024, 40);
    TextBox box;
    box.canvas_set(&s.canvas);
    box.width_set(800);
    box.height_limit_set(1000);
    box.text_set_narrow(text.c_str(), int32_t(text.size()));
    for (auto _ : state) {
        state.PauseTiming();
        box.layout_clear();
        state.ResumeTiming();
        benchmark::DoNotOptimize(box.visible_count_get());
    }
}
BENCHMARK(FirstPageOf5MegabyteText)->Unit(benchmark::kMillisecond);

// The same with the text given to the box each time (a copy of 5 MB and its advances reset).
void TextSetAndFirstPageOf5MegabyteText(benchmark::State& state)
{
    Surface s;
    const std::string text = words_text(5 * 1024 * 1024, 40);
    TextBox box;
    box.canvas_set(&s.canvas);
    box.width_set(800);
    box.height_limit_set(1000);
    for (auto _ : state) {
        box.text_set_narrow(text.c_str(), int32_t(text.size()));
        benchmark::DoNotOptimize(box.visible_count_get());
    }
}
BENCHMARK(TextSetAndFirstPageOf5MegabyteText)->Unit(benchmark::kMillisecond);

void InsertInTheMiddleOf20000Lines(benchmark::State& state)
{
    Surface s;
    std::string text;
    for (int i = 0; i < 20000; ++i)
        text += "Line " + std::to_string(i) + " of a long text that wraps now and then at the box's edge\n";
    TextBox box;
    box.canvas_set(&s.canvas);
    box.width_set(300);
    box.text_set_narrow(text.c_str(), int32_t(text.size()));
    box.lines_count();
    int32_t inserted = 0;
    for (auto _ : state) {
        const int32_t middle = box.text_length_get() / 2;
        box.insert(middle, (inserted % 5 == 4) ? "\n" : "x ", -1);
        benchmark::DoNotOptimize(box.line_of_char(middle));
        ++inserted;
    }
}
BENCHMARK(InsertInTheMiddleOf20000Lines)->Iterations(bench_size(10000, 1))->Unit(benchmark::kMicrosecond);

} // namespace
