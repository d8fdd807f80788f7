// Bitmaps and command images:
// - the box-filter resampling of a 4000 x 3000 picture to 300 x 300 (DibBitmap::resample and the
//   canvas's scaler), against the image library's own box rescale of the same picture; the reference
//   is within 2x of the library;
// - a warm toolbar repaint: 30 command images drawn with transparency from their cached renderings;
//   the reference is no allocation per repaint (counter "allocations", operator new and the C heap).

#include "bench/bench_smoke.h"
#include "framework/drawing/canvas.h"
#include "framework/drawing/command_image.h"
#include "framework/drawing/dib_bitmap.h"
#include "framework/drawing/image_drawing.h"

#include <FreeImage.h>
#include <atomic>
#include <benchmark/benchmark.h>
#include <cstdlib>
#include <cstring>
#include <new>
#include <vector>

extern "C" {
void* __libc_malloc(size_t size);
void* __libc_realloc(void* block, size_t size);
void* __libc_calloc(size_t count, size_t size);
void __libc_free(void* block);
// A memory checker's own heap functions, where the program runs under one: memory it hands out (from
// the allocation functions not replaced here, such as aligned ones) must go back to it.
void* __interceptor_malloc(size_t size) __attribute__((weak));
void* __interceptor_realloc(void* block, size_t size) __attribute__((weak));
void* __interceptor_calloc(size_t count, size_t size) __attribute__((weak));
void __interceptor_free(void* block) __attribute__((weak));
}

namespace {

std::atomic<long> g_allocations { 0 };

} // namespace

// Counting replacements of the C heap's allocation functions and of operator new.
extern "C" void* malloc(size_t size)
{
    g_allocations.fetch_add(1, std::memory_order_relaxed);
    return __interceptor_malloc ? __interceptor_malloc(size) : __libc_malloc(size);
}
extern "C" void* realloc(void* block, size_t size)
{
    g_allocations.fetch_add(1, std::memory_order_relaxed);
    return __interceptor_realloc ? __interceptor_realloc(block, size) : __libc_realloc(block, size);
}
extern "C" void* calloc(size_t count, size_t size)
{
    g_allocations.fetch_add(1, std::memory_order_relaxed);
    return __interceptor_calloc ? __interceptor_calloc(count, size) : __libc_calloc(count, size);
}
extern "C" void free(void* block)
{
    if (__interceptor_free)
        __interceptor_free(block);
    else
        __libc_free(block);
}
__attribute__((noinline)) void* operator new(std::size_t size)
{
    if (void* p = malloc(size ? size : 1))
        return p;
    throw std::bad_alloc();
}
__attribute__((noinline)) void operator delete(void* p) noexcept
{
    free(p);
}
__attribute__((noinline)) void operator delete(void* p, std::size_t) noexcept
{
    free(p);
}

#include "bench/allocation_forms.h"

namespace {

const int32_t SOURCE_WIDTH = bench_size(4000, 800), SOURCE_HEIGHT = bench_size(3000, 600);
constexpr int32_t TARGET_SIDE = 300;

// A 24-bit picture with a smooth pattern, shared by the scaling benchmarks.
const DibBitmap& large_picture()
{
    static const DibBitmap picture = [] {
        DibBitmap b;
        if (!b.create(SOURCE_WIDTH, SOURCE_HEIGHT, 24))
            std::abort();
        uint8_t* p = b.pixels();
        for (int64_t i = 0; i < b.pixels_length(); ++i)
            p[i] = uint8_t(i * 7 + (i >> 12));
        return b;
    }();
    return picture;
}

void BM_DibResampleBox(benchmark::State& state)
{
    DibBitmap source = large_picture();
    DibBitmap out;
    for (auto _ : state) {
        if (!source.resample(TARGET_SIDE, TARGET_SIDE, 24, 1.0, &out))
            state.SkipWithError("resample failed");
        benchmark::DoNotOptimize(out.pixels());
    }
}
BENCHMARK(BM_DibResampleBox)->Unit(benchmark::kMillisecond);

void BM_CanvasScaler(benchmark::State& state)
{
    const DibBitmap& source = large_picture();
    DibBitmap out;
    for (auto _ : state) {
        if (!dib_scale_into(source, TARGET_SIDE, TARGET_SIDE, 0, 1.0, out))
            state.SkipWithError("scaling failed");
        benchmark::DoNotOptimize(out.pixels());
    }
}
BENCHMARK(BM_CanvasScaler)->Unit(benchmark::kMillisecond);

void BM_FreeImageBoxRescale(benchmark::State& state)
{
    FreeImage_Initialise(FALSE);
    const DibBitmap& source = large_picture();
    FIBITMAP* image = FreeImage_ConvertFromRawBits(const_cast<BYTE*>(source.pixels()), SOURCE_WIDTH,
        SOURCE_HEIGHT, source.stride(), 24, FI_RGBA_RED_MASK, FI_RGBA_GREEN_MASK, FI_RGBA_BLUE_MASK, FALSE);
    for (auto _ : state) {
        FIBITMAP* scaled = FreeImage_Rescale(image, TARGET_SIDE, TARGET_SIDE, FILTER_BOX);
        if (!scaled)
            state.SkipWithError("rescale failed");
        benchmark::DoNotOptimize(scaled);
        FreeImage_Unload(scaled);
    }
    FreeImage_Unload(image);
}
BENCHMARK(BM_FreeImageBoxRescale)->Unit(benchmark::kMillisecond);

void BM_ToolbarRepaintWarm(benchmark::State& state)
{
    constexpr int32_t IMAGES = 30, SIDE = 16, PITCH = 20;
    std::vector<CommandImage> images(IMAGES);
    for (int32_t i = 0; i < IMAGES; ++i) {
        DibBitmap b;
        if (!b.create(SIDE, SIDE, 24))
            std::abort();
        for (int32_t y = 0; y < SIDE; ++y)
            for (int32_t x = 0; x < SIDE; ++x)
                b.pixel_set(x, y, (x + y) % 5 == 0 ? 0xFF00FFu : uint32_t(i * 8) << 8 | uint32_t(x * 15));
        b.transparent_color_set(Color(255, 0, 255));
        images[size_t(i)].bitmap_set(b);
    }
    MemoryCanvas toolbar;
    if (!toolbar.create_for(screen_canvas_get(), Size { IMAGES * PITCH, PITCH }))
        std::abort();
    const auto repaint = [&] {
        for (int32_t i = 0; i < IMAGES; ++i)
            image_opaque_draw(toolbar, images[size_t(i)],
                Rect(i * PITCH, 2, i * PITCH + SIDE - 1, 2 + SIDE - 1), IMAGE_DRAW_TRANSPARENT, 1.0);
    };
    repaint(); // renderings and masks made once
    long allocations = 0;
    for (auto _ : state) {
        const long before = g_allocations.load(std::memory_order_relaxed);
        repaint();
        allocations += g_allocations.load(std::memory_order_relaxed) - before;
    }
    state.counters["allocations"]
        = benchmark::Counter(double(allocations), benchmark::Counter::kAvgIterations);
}
BENCHMARK(BM_ToolbarRepaintWarm)->Unit(benchmark::kMicrosecond);

} // namespace

#include "framework/drawing/surface.h"

namespace {

// A 1920 x 1080 surface fill of each colour layout; the reference is under 16 ms each.
void BM_SurfaceFill(benchmark::State& state)
{
    MemoryCanvas canvas;
    if (!canvas.create_for(screen_canvas_get(), Size { 1920, 1080 }))
        std::abort();
    Surface s;
    s.ctype = int32_t(state.range(0));
    s.color1 = Color(50, 114, 210);
    s.color2 = Color(96, 146, 220);
    s.color3 = Color(20, 60, 120);
    s.color4 = Color(200, 220, 240);
    for (auto _ : state)
        if (!surface_fill(canvas, Rect(0, 0, 1919, 1079), s, 1.0, 0))
            state.SkipWithError("fill failed");
}
BENCHMARK(BM_SurfaceFill)->DenseRange(0, 13)->Unit(benchmark::kMillisecond);

} // namespace
