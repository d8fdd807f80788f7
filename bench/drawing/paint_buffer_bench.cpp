// Repaints through the shared paint buffer: a 1920 x 1080 memory canvas prepared for every repaint,
// a background filled and a clip pushed and popped, as a window's paint does. The reference is that
// 1,000 repaints allocate the buffer once: the counters report the buffer-sized allocations and all
// allocations per repaint.

#include "framework/drawing/canvas.h"
#include "framework/drawing/gdi_wrappers.h"
#include "framework/drawing/paint_buffer.h"

#include <atomic>
#include <benchmark/benchmark.h>
#include <cstdlib>
#include <new>

namespace {

std::atomic<long> g_allocations { 0 };
std::atomic<long> g_buffer_allocations { 0 };
constexpr std::size_t BUFFER_BYTES = std::size_t(1920) * 1080 * 4;

} // namespace

// Counting replacements of the global allocation functions; kept out of line so that the compiler
// does not pair their malloc and free across inlined call sites.
__attribute__((noinline)) void* operator new(std::size_t size)
{
    g_allocations.fetch_add(1, std::memory_order_relaxed);
    if (size >= BUFFER_BYTES)
        g_buffer_allocations.fetch_add(1, std::memory_order_relaxed);
    if (void* p = std::malloc(size ? size : 1))
        return p;
    throw std::bad_alloc();
}
__attribute__((noinline)) void operator delete(void* p) noexcept
{
    std::free(p);
}
__attribute__((noinline)) void operator delete(void* p, std::size_t) noexcept
{
    std::free(p);
}

#include "bench/allocation_forms.h"

namespace {

void repaint(Size size)
{
    if (!paint_buffer_prepare(os::WindowHandle {}, 0, size))
        std::abort();
    MemoryCanvas& canvas = paint_buffer_get();
    canvas.clip_push_rect(Rect(0, 0, size.width - 1, size.height - 1));
    gdi::fill_rect_color(canvas.hdc_get(), Rect(0, 0, size.width - 1, size.height - 1), Color(0xF0F0F0u));
    canvas.clip_pop();
}

void BM_PaintBufferRepaint1920x1080(benchmark::State& state)
{
    const Size size { 1920, 1080 };
    paint_buffer_free();
    screen_canvas_get();
    g_allocations = 0;
    g_buffer_allocations = 0;
    long repaints = 0;
    for (auto _ : state) {
        for (int i = 0; i < 1000; ++i)
            repaint(size);
        repaints += 1000;
    }
    state.counters["buffer_allocations"] = double(g_buffer_allocations.load());
    state.counters["allocations_per_repaint"] = double(g_allocations.load()) / double(repaints);
    state.counters["repaints"] = double(repaints);
    state.SetItemsProcessed(repaints);
    paint_buffer_free();
}
BENCHMARK(BM_PaintBufferRepaint1920x1080)->Unit(benchmark::kMillisecond)->Iterations(1);

// The buffer alone: preparing an already large enough buffer.
void BM_PaintBufferPrepareOnly(benchmark::State& state)
{
    paint_buffer_free();
    paint_buffer_prepare(os::WindowHandle {}, 0, Size { 1920, 1080 });
    for (auto _ : state)
        benchmark::DoNotOptimize(paint_buffer_prepare(os::WindowHandle {}, 0, Size { 1920, 1080 }));
    paint_buffer_free();
}
BENCHMARK(BM_PaintBufferPrepareOnly);

} // namespace
