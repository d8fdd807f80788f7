// The window system against its targets: start-up to the first blocking wait of the main loop under
// 200 ms on the X server, and 100,000 posted messages through the framework's window procedure and
// message table under 0.2 s (headless), and the key chain under 5 us per key over 100,000 keys
// (under 0.5 s a round, headless).

#include "bench/bench_smoke.h"
#include "bench/os/x11_bench_display.h"
#include "framework/window/framework_gui.h"
#include "framework/window/keyboard.h"
#include "framework/window/message_table.h"
#include "framework/window/window_base.h"
#include "framework/window/window_layer.h"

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
    if (!bench_x11::display_held(state))
        return;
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
BENCHMARK(StartupToFirstBlockingWait)->Unit(benchmark::kMillisecond)->Iterations(bench_size(20, 1));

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
BENCHMARK(PostedMessagesThroughTheWindowProcedure)->Unit(benchmark::kMillisecond);

// Each key runs the whole chain: the key message through the window procedure, the translation, the
// window's own use, its hotkeys, the process-wide hotkeys and the shortcuts, to the function-key step.
class KeyCountingWindow : public WindowBase {
public:
    bool function_key(int32_t, uint32_t) override
    {
        ++count;
        return true;
    }
    int32_t count = 0;
};

void KeyChainPerKey(benchmark::State& state)
{
    if (!os::window_system_start(os::BackendKind::Headless)) {
        state.SkipWithError("no window system");
        return;
    }
    FrameworkGuiHooks hooks;
    window_layer_hooks_fill(hooks);
    framework_gui_hooks_set(hooks);
    framework_gui_init();
    KeyCountingWindow window;
    if (!window_open(window)) {
        state.SkipWithError("no window");
        return;
    }
    window.hotkey_add(KEY_INSERT, INPUT_CTRL, 1234);
    static constexpr uint32_t keys[] = { os::VK_F2, os::VK_F3, os::VK_HOME, os::VK_END, os::VK_PRIOR,
        os::VK_NEXT, os::VK_DELETE, os::VK_F9 };
    for (auto _ : state) {
        for (int32_t i = 0; i < MESSAGE_COUNT; ++i)
            os::message_send(window.handle_get(), os::WM_KEYDOWN, keys[i & 7], 1);
        benchmark::DoNotOptimize(window.count);
    }
    state.SetItemsProcessed(state.iterations() * MESSAGE_COUNT);
    framework_gui_shutdown();
    os::window_system_stop();
}
BENCHMARK(KeyChainPerKey)->Unit(benchmark::kMillisecond);

} // namespace
