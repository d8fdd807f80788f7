// The message queue against its targets: 100,000 posted messages taken and dispatched in under 0.2 s,
// and a loop with nothing to do that blocks instead of polling, so it uses no processor time.

#include "bench/bench_smoke.h"
#include "bench/os/x11_bench_display.h"
#include "framework/os/window/window_system.h"

#include <benchmark/benchmark.h>
#include <chrono>
#include <thread>
#include <time.h>

using namespace os;

namespace {

long g_dispatched = 0;

LResult counting_procedure(WindowHandle window, std::uint32_t message, WParam wparam, LParam lparam)
{
    if (message == WM_USER)
        ++g_dispatched;
    return default_window_procedure(window, message, wparam, lparam);
}

WindowHandle bench_window()
{
    WindowClass c;
    c.name = u"Bench";
    c.procedure = counting_procedure;
    (void)window_class_register(c);
    WindowCreate create;
    create.class_name = u"Bench";
    create.style = WS_POPUP;
    create.size = { 10, 10 };
    return window_create(create);
}

// 100,000 messages posted, then the loop takes and dispatches every one until WM_QUIT.
void PostedMessagesDispatched(benchmark::State& state)
{
    if (!window_system_start(BackendKind::Headless)) {
        state.SkipWithError("the window system did not start");
        return;
    }
    WindowHandle w = bench_window();
    constexpr int COUNT = 100000;
    for (auto _ : state) {
        g_dispatched = 0;
        for (int i = 0; i < COUNT; ++i)
            message_post(w, WM_USER, WParam(i), 0);
        quit_post(0);
        Message m;
        while (message_get(m) > 0) {
            message_translate(m);
            message_dispatch(m);
        }
    }
    if (g_dispatched != COUNT)
        state.SkipWithError("messages were lost");
    state.counters["messages"] = COUNT;
    window_system_stop();
}
BENCHMARK(PostedMessagesDispatched)->Unit(benchmark::kMillisecond);

double thread_cpu_ms()
{
    timespec ts {};
    clock_gettime(CLOCK_THREAD_CPUTIME_ID, &ts);
    return double(ts.tv_sec) * 1000.0 + double(ts.tv_nsec) / 1e6;
}

// The GUI thread waits in message_get for half a second while another thread stays quiet, then posts
// WM_QUIT. The processor time the waiting thread used is reported per second of waiting.
void IdleLoopProcessorTime(benchmark::State& state, BackendKind kind)
{
    if (kind == BackendKind::X11 && !bench_x11::display_held(state))
        return;
    SteadyClock clock;
    StartOptions options;
    options.clock = &clock;
    if (!window_system_start(kind, options)) {
        state.SkipWithError("the window system did not start");
        return;
    }
    WindowHandle w = bench_window();
    (void)w;
    double cpu_ms = 0;
    double wall_ms = 0;
    for (auto _ : state) {
        std::thread quitter([] {
            std::this_thread::sleep_for(std::chrono::milliseconds(500));
            thread_message_post(WM_QUIT, 0, 0);
        });
        auto start = std::chrono::steady_clock::now();
        double cpu_start = thread_cpu_ms();
        Message m;
        while (message_get(m) > 0 && m.message != WM_QUIT)
            message_dispatch(m);
        cpu_ms += thread_cpu_ms() - cpu_start;
        wall_ms
            += std::chrono::duration<double, std::milli>(std::chrono::steady_clock::now() - start).count();
        quitter.join();
    }
    state.counters["cpu_ms_per_idle_s"] = wall_ms > 0 ? cpu_ms * 1000.0 / wall_ms : 0;
    window_system_stop();
}
BENCHMARK_CAPTURE(IdleLoopProcessorTime, headless, BackendKind::Headless)
    ->Iterations(bench_size(3, 1))
    ->Unit(benchmark::kMillisecond);
BENCHMARK_CAPTURE(IdleLoopProcessorTime, x11, BackendKind::X11)
    ->Iterations(bench_size(3, 1))
    ->Unit(benchmark::kMillisecond);

} // namespace
