// A 20 MB bitmap through the X clipboard between two processes: a child owns the clipboard with a
// 2560 x 2048 32-bit packed DIB, the benchmark reads it back through the drawing layer. Needs an X
// display ($DISPLAY); without one it reports an error.

#include "bench/bench_smoke.h"
#include "bench/os/x11_bench_display.h"
#include "framework/desktop/clipboard.h"
#include "framework/os/window/clipboard.h"
#include "framework/os/window/window_system.h"
#include "tests/drawing/clipboard_owner_support.h"

#include <benchmark/benchmark.h>
#include <cstring>
#include <poll.h>
#include <signal.h>
#include <sys/wait.h>
#include <unistd.h>

namespace {

// Measures a large clipboard transfer between a forked owner and this process, kept in step by two
// pipes. The child publishes the bitmap and sends one byte on the ready pipe; the parent starts
// its own window system only after an 'R', then reads the bitmap in the timed loop. A byte on the
// quit pipe ends the child, which the parent then reaps.
std::string big_dib()
{
    const int32_t width = 2560;
    const int32_t height = 2048;
    std::string d(40, '\0');
    const uint32_t header = 40;
    const uint16_t planes = 1;
    const uint16_t bits = 32;
    std::memcpy(&d[0], &header, 4);
    std::memcpy(&d[4], &width, 4);
    std::memcpy(&d[8], &height, 4);
    std::memcpy(&d[12], &planes, 2);
    std::memcpy(&d[14], &bits, 2);
    // 32-bit rows need no padding, so the pixels take 2560 * 2048 * 4 = 20,971,520 bytes after the
    // 40-byte header.
    d.resize(40 + size_t(width) * height * 4);
    uint32_t seed = 12345;
    for (size_t i = 40; i < d.size(); i += 4) {
        // Unsigned arithmetic wraps, and the fixed start value gives the same pixels in every run.
        seed = seed * 1103515245u + 12345u;
        const uint32_t pixel = 0xFF000000u | (seed >> 8);
        std::memcpy(&d[i], &pixel, 4);
    }
    return d;
}

[[noreturn]] void serve(int ready_fd, int quit_fd)
{
    bool ok = os::window_system_start(os::BackendKind::X11);
    ok = ok && os::clipboard_set({ { wnd::CLIPBOARD_DIB, big_dib() } });
    const char flag = ok ? 'R' : 'F';
    // The result goes out even on failure, since the parent blocks in read() until this byte
    // comes. _exit() skips the exit handlers inherited from the parent.
    if (write(ready_fd, &flag, 1) != 1)
        _exit(2);
    clipboard_test::serve_until_told(quit_fd);
}

void BM_ClipboardBitmap20MBetweenProcesses(benchmark::State& state)
{
    if (!bench_x11::display_held(state))
        return;
    int ready[2];
    int quit[2];
    if (pipe(ready) != 0 || pipe(quit) != 0) {
        state.SkipWithError("pipe");
        return;
    }
    // Forking comes before the parent's own window_system_start() below; the child makes its own
    // start in serve().
    const pid_t child = fork();
    if (child == 0)
        serve(ready[1], quit[0]);
    char flag = 0;
    if (read(ready[0], &flag, 1) != 1 || flag != 'R' || !os::window_system_start(os::BackendKind::X11)) {
        state.SkipWithError("the clipboard owner or the X11 window system did not start");
        kill(child, SIGTERM);
        waitpid(child, nullptr, 0);
        return;
    }
    size_t bytes = 0;
    for (auto _ : state) {
        String dib;
        if (!wnd::clipboard_dib_get(dib)) {
            state.SkipWithError("the bitmap did not arrive");
            break;
        }
        bytes = size_t(dib.length());
    }
    state.counters["bytes"] = double(bytes);
    os::window_system_stop();
    const char q = 'Q';
    // If the quit byte cannot be sent, the signal ends the child instead, so that waitpid() does
    // not wait forever.
    if (write(quit[1], &q, 1) != 1)
        kill(child, SIGTERM);
    waitpid(child, nullptr, 0);
    for (int fd : { ready[0], ready[1], quit[0], quit[1] })
        close(fd);
}
BENCHMARK(BM_ClipboardBitmap20MBetweenProcesses)->Unit(benchmark::kMillisecond)->Iterations(bench_size(5, 1));

} // namespace
