// Drawing into windows against its targets: a whole 1920 x 1080 window repainted and shown on the X
// server in under 2 ms with MIT-SHM (needs DISPLAY; without one it reports itself skipped), and drawing
// through a window context costing no copy: it takes what drawing into a bitmap takes, where drawing
// into a bitmap and copying it into the window's pixels takes more.

#include "bench/os/x11_bench_display.h"
#include "framework/os/drawing/gdi.h"
#include "framework/os/window/window_dc.h"
#include "framework/os/window/window_system.h"

#include <benchmark/benchmark.h>
#include <cstdlib>
#include <cstring>

using namespace os;

namespace {

constexpr int WIDTH = 1920;
constexpr int HEIGHT = 1080;

LResult plain(WindowHandle window, std::uint32_t message, WParam wparam, LParam lparam)
{
    return default_window_procedure(window, message, wparam, lparam);
}

WindowHandle full_screen_window()
{
    WindowClass c;
    c.name = u"Bench Window";
    c.procedure = plain;
    (void)window_class_register(c);
    WindowCreate create;
    create.class_name = u"Bench Window";
    create.style = WS_POPUP | WS_VISIBLE;
    create.size = { WIDTH, HEIGHT };
    return window_create(create);
}

void pump_until_idle()
{
    Message m;
    while (message_peek(m, {}, 0, 0, PM_REMOVE))
        message_dispatch(m);
}

// What a repaint draws: a background and a grid of filled cells, as a list or table would.
void scene_draw(DeviceContextHandle dc, int frame)
{
    BrushHandle background = brush_solid_create(Color(0x202020 + frame % 16));
    BrushHandle cell = brush_solid_create(0x3080C0);
    fill_rect(dc, { 0, 0, WIDTH, HEIGHT }, background);
    for (int y = 0; y < HEIGHT; y += 40)
        for (int x = 0; x < WIDTH; x += 160)
            fill_rect(dc, { x + 4, y + 4, x + 156, y + 36 }, cell);
    object_delete(object_of(background));
    object_delete(object_of(cell));
}

// Painting the whole window through its context and showing it: the X server's copy included.
void WindowRepaintAndPresentX11(benchmark::State& state)
{
    if (!bench_x11::display_held(state))
        return;
    if (!window_system_start(BackendKind::X11)) {
        state.SkipWithError("the X11 window system did not start");
        return;
    }
    WindowHandle window = full_screen_window();
    // Mapped and exposed before measuring.
    for (int i = 0; i < 50; ++i) {
        pump_until_idle();
        window_update(window);
    }
    int frame = 0;
    for (auto _ : state) {
        DeviceContextHandle dc = window_dc_get(window);
        scene_draw(dc, ++frame);
        window_dc_release(window, dc); // shows the whole client area
    }
    state.SetItemsProcessed(state.iterations());
    window_system_stop();
}
BENCHMARK(WindowRepaintAndPresentX11)->Unit(benchmark::kMillisecond)->UseRealTime();

// The same repaint into a bitmap of the same size.
void DrawIntoBitmap(benchmark::State& state)
{
    BitmapHandle bitmap = bitmap_create(WIDTH, HEIGHT, 32);
    DeviceContextHandle dc = dc_create_compatible({});
    object_select(dc, object_of(bitmap));
    int frame = 0;
    for (auto _ : state)
        scene_draw(dc, ++frame);
    dc_delete(dc);
    object_delete(object_of(bitmap));
}
BENCHMARK(DrawIntoBitmap)->Unit(benchmark::kMillisecond);

// The same repaint through a window context (headless: no showing), straight into the window's pixels.
void DrawIntoWindowContext(benchmark::State& state)
{
    if (!window_system_start(BackendKind::Headless)) {
        state.SkipWithError("the window system is running");
        return;
    }
    WindowHandle window = full_screen_window();
    pump_until_idle();
    int frame = 0;
    for (auto _ : state) {
        DeviceContextHandle dc = window_dc_get(window);
        scene_draw(dc, ++frame);
        window_dc_release(window, dc);
    }
    window_system_stop();
}
BENCHMARK(DrawIntoWindowContext)->Unit(benchmark::kMillisecond);

// What a window context saves: drawing into a bitmap, then copying it into the window's pixels.
void DrawIntoBitmapThenCopy(benchmark::State& state)
{
    if (!window_system_start(BackendKind::Headless)) {
        state.SkipWithError("the window system is running");
        return;
    }
    WindowHandle window = full_screen_window();
    pump_until_idle();
    BitmapHandle bitmap = bitmap_create(WIDTH, HEIGHT, 32);
    DeviceContextHandle dc = dc_create_compatible({});
    object_select(dc, object_of(bitmap));
    int frame = 0;
    for (auto _ : state) {
        scene_draw(dc, ++frame);
        PixelBuffer from = bitmap_pixels_get(bitmap);
        WindowSurface to = window_surface_get(window);
        for (int y = 0; y < HEIGHT; ++y)
            std::memcpy(to.pixels + std::ptrdiff_t(y) * to.stride,
                reinterpret_cast<const std::uint8_t*>(from.pixels) + std::ptrdiff_t(y) * from.stride_bytes,
                std::size_t(WIDTH) * 4);
        window_surface_present(window, nullptr);
    }
    dc_delete(dc);
    object_delete(object_of(bitmap));
    window_system_stop();
}
BENCHMARK(DrawIntoBitmapThenCopy)->Unit(benchmark::kMillisecond);

} // namespace
