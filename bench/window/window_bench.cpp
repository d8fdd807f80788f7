// The window system against its targets: start-up to the first blocking wait of the main loop under
// 200 ms on the X server, and 100,000 posted messages through the framework's window procedure and
// message table under 0.2 s (headless).

#include "framework/window/framework_gui.h"
#include "framework/window/window_base.h"

#include <benchmark/benchmark.h>

#include <cstdlib>

namespace {

constexpr int32_t MESSAGE_COUNT = 100000;

// Its idle work is done at once: the loop would block next, so the window closes and the loop ends there.
class FirstWaitWindow : public WindowBase {
public:
    bool idle() override
    {
        close(0);
        return false;
    }
};

class CountingWindow : public WindowBase {
public:
    bool message_other(uint32_t message, os::WParam, os::LParam) override
    {
        if (message == os::WM_USER && ++count == MESSAGE_COUNT)
            close(0);
        return true;
    }
    int32_t count = 0;
};

bool window_open(WindowBase& window)
{
    WindowCreateOptions options;
    options.title_wide = u"Bench";
    options.style = os::WS_POPUP | os::WS_VISIBLE;
    options.position = { 10, 10 };
    options.size = { 400, 300 };
    return window.create(options);
}

// Each round: start-up on a new display connection, the main window, the loop up to its first wait,
// then shutdown (outside the timing).
void StartupToFirstBlockingWait(benchmark::State& state)
{
    if (!std::getenv("DISPLAY")) {
        state.SkipWithError("needs an X display");
        return;
    }
    for (auto _ : state) {
        start_tick_set(os::tick_count_get());
        framework_gui_init();
        {
            FirstWaitWindow window;
            if (!window_open(window)) {
                state.SkipWithError("no window");
                break;
            }
            window.message_loop_run();
            state.PauseTiming();
        }
        framework_gui_shutdown();
        state.ResumeTiming();
    }
}
BENCHMARK(StartupToFirstBlockingWait)->Unit(benchmark::kMillisecond)->Iterations(20)->Repetitions(5);

void PostedMessagesThroughTheWindowProcedure(benchmark::State& state)
{
    if (!os::window_system_start(os::BackendKind::Headless)) {
        state.SkipWithError("no window system");
        return;
    }
    framework_gui_init();
    for (auto _ : state) {
        CountingWindow window;
        if (!window_open(window)) {
            state.SkipWithError("no window");
            break;
        }
        for (int32_t i = 0; i < MESSAGE_COUNT; ++i)
            os::message_post(window.handle_get(), os::WM_USER, os::WParam(i), 0);
        window.message_loop_run();
        benchmark::DoNotOptimize(window.count);
    }
    framework_gui_shutdown();
    os::window_system_stop();
}
BENCHMARK(PostedMessagesThroughTheWindowProcedure)->Unit(benchmark::kMillisecond)->Repetitions(5);

} // namespace
