// Text output of the drawing layer against Cairo's own glyph drawing: runs of 40 glyphs in the same
// face and size onto a 32-bit buffer, 10,000 runs per measurement; and runs whose names in other
// scripts are drawn in fallback fonts (the face lacks their characters), and runs of Arabic and Hebrew
// names, shaped and put in their reading order.

#include "bench/bench_smoke.h"
#include "framework/os/drawing/font.h"

#include <benchmark/benchmark.h>
#include <cairo-ft.h>
#include <cairo.h>
#include <fontconfig/fontconfig.h>
#include <string>
#include <vector>

using namespace os;

namespace {

const int RUNS = bench_size(10000, 100);
std::u16string const TEXT = u"The quick brown fox jumps over a lazy do"; // 40 characters
std::u16string const MIXED_TEXT = u"坂本 龍一, Björk, فيروز, 宇多田ヒカル and 이미자 sing"; // 40 characters
std::u16string const SHAPED_TEXT = u"فيروز, עומר אדם, أم كلثوم, Fairuz 1975!!"; // 40 characters

void text_runs(benchmark::State& state, const std::u16string& text)
{
    BitmapHandle bitmap = bitmap_create(800, 600, 32);
    DeviceContextHandle dc = dc_create_for_bitmap(bitmap);
    LogFont d;
    d.height = -16;
    d.quality = ANTIALIASED_QUALITY;
    std::u16string const face = u"Liberation Sans";
    std::copy(face.begin(), face.end(), d.face);
    FontHandle font = font_create(d);
    object_select(dc, object_of(font));
    bk_mode_set(dc, TRANSPARENT);
    for (auto _ : state)
        for (int i = 0; i < RUNS; ++i)
            ext_text_out(dc, 10, (i % 30) * 18, 0, nullptr, text.data(), int(text.size()), nullptr);
    state.SetItemsProcessed(state.iterations() * RUNS);
    dc_delete(dc);
    object_delete(object_of(font));
    object_delete(object_of(bitmap));
}
BENCHMARK_CAPTURE(text_runs, BM_TextRuns, TEXT)->Unit(benchmark::kMillisecond);
BENCHMARK_CAPTURE(text_runs, BM_TextRuns_Fallback, MIXED_TEXT)->Unit(benchmark::kMillisecond);
BENCHMARK_CAPTURE(text_runs, BM_TextRuns_Shaped, SHAPED_TEXT)->Unit(benchmark::kMillisecond);

void BM_TextRuns_Cairo(benchmark::State& state)
{
    cairo_surface_t* surface = cairo_image_surface_create(CAIRO_FORMAT_RGB24, 800, 600);
    cairo_t* cr = cairo_create(surface);
    FcPattern* pattern = FcNameParse(reinterpret_cast<const FcChar8*>("Liberation Sans"));
    FcConfigSubstitute(nullptr, pattern, FcMatchPattern);
    FcDefaultSubstitute(pattern);
    FcResult result;
    FcPattern* match = FcFontMatch(nullptr, pattern, &result);
    cairo_font_face_t* face = cairo_ft_font_face_create_for_pattern(match);
    cairo_set_font_face(cr, face);
    cairo_set_font_size(cr, 16);
    cairo_font_options_t* options = cairo_font_options_create();
    cairo_font_options_set_hint_metrics(options, CAIRO_HINT_METRICS_ON);
    cairo_font_options_set_antialias(options, CAIRO_ANTIALIAS_GRAY);
    cairo_set_font_options(cr, options);
    cairo_scaled_font_t* scaled = cairo_get_scaled_font(cr);
    std::string const utf8(TEXT.begin(), TEXT.end());
    cairo_set_source_rgb(cr, 0, 0, 0);
    for (auto _ : state)
        for (int i = 0; i < RUNS; ++i) {
            // The same work per run: glyphs for the text, then drawing them.
            cairo_glyph_t* glyphs = nullptr;
            int count = 0;
            cairo_scaled_font_text_to_glyphs(scaled, 10, (i % 30) * 18 + 14, utf8.data(), int(utf8.size()),
                &glyphs, &count, nullptr, nullptr, nullptr);
            cairo_show_glyphs(cr, glyphs, count);
            cairo_glyph_free(glyphs);
        }
    state.SetItemsProcessed(state.iterations() * RUNS);
    cairo_font_options_destroy(options);
    cairo_font_face_destroy(face);
    FcPatternDestroy(match);
    FcPatternDestroy(pattern);
    cairo_destroy(cr);
    cairo_surface_destroy(surface);
}
BENCHMARK(BM_TextRuns_Cairo)->Unit(benchmark::kMillisecond);

} // namespace
