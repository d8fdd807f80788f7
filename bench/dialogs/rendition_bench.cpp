// The rendition pane's repaint of one screen page of a 500-page document (50 lines a page, each line a
// few styled runs, 1,440 units per inch) against its target: under 16 ms, one frame at 60 Hz. The pane
// paints on the headless window system into its own off-screen surface, as on the screen.

#include "bench/bench_smoke.h"
#include "framework/controls/window.h"
#include "framework/dialogs/pickers/rendition_control.h"
#include "framework/drawing/canvas.h"
#include "framework/window/framework_gui.h"
#include "framework/window/window_base.h"

#include <benchmark/benchmark.h>
#include <memory>
#include <string>

namespace {

const int32_t PAGES = bench_size(500, 5);
constexpr int32_t LINES_PER_PAGE = 50;
constexpr int32_t LINE_UNITS = 240; // a sixth of an inch

void document_fill(Rendition& rendition)
{
    rendition.clear();
    const FontSpec plain(String("Liberation Serif"), 11, 0);
    const FontSpec bold(String("Liberation Serif"), 11, FONT_BOLD);
    int32_t top = 0;
    for (int32_t line = 0; line < PAGES * LINES_PER_PAGE; ++line) {
        const std::string number = std::to_string(line + 1) + ". ";
        const char* words = "Track from the evening list, rated and fresh";
        rendition.font_add(bold);
        rendition.text_add(
            Rect(100, top, 700, top + LINE_UNITS - 1), number.c_str(), int32_t(number.size()), nullptr, 0);
        rendition.font_add(plain);
        rendition.text_add(
            Rect(700, top, 7000, top + LINE_UNITS - 1), words, TEXT_LENGTH_TO_TERMINATOR, nullptr, 0);
        rendition.paragraph_end_add();
        top += LINE_UNITS;
    }
}

class PaneWindow : public Window { };

void RenditionRepaintOfAPage(benchmark::State& state)
{
    if (!os::window_system_start(os::BackendKind::Headless)) {
        state.SkipWithError("no window system");
        return;
    }
    framework_gui_init();
    {
        PaneWindow window;
        WindowCreateOptions options;
        options.title_wide = u"Pane";
        options.style = os::WS_POPUP | os::WS_VISIBLE;
        options.size = { 820, 1000 };
        if (!window.create(options)) {
            state.SkipWithError("no window");
            return;
        }
        Rendition rendition;
        document_fill(rendition);
        RenditionControl pane;
        pane.window_set(&window);
        pane.rect_set(Rect(0, 0, 799, 979));
        pane.layout();
        pane.rendition_set(&rendition);
        pane.search_marks_set(String("evening fresh"));
        pane.scroll_to(pane.scrollbar_get().maximum_get() / 2);
        MemoryCanvas screen;
        if (!screen.dc_create_screen_compatible() || !screen.ensure_size(Size { 820, 1000 })) {
            state.SkipWithError("no canvas");
            return;
        }
        for (auto _ : state)
            pane.paint(screen);
        state.counters["items"] = rendition.item_count();
        pane.rendition_set(nullptr);
        pane.window_set(nullptr);
    }
    framework_gui_shutdown();
    os::window_system_stop();
}
BENCHMARK(RenditionRepaintOfAPage)->Unit(benchmark::kMillisecond);

} // namespace
