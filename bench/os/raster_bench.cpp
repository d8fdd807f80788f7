// Raster operations of the drawing layer against pixman's own composite of the same sizes:
// a 1920 x 1080 copy, a 1920 x 1080 fill with an 8 x 8 pattern, and a 4000 x 3000 -> 1000 x 750
// stretch (nearest pixel against pixman's nearest filter, area averaging against pixman's
// separable convolution averaging the same 4 x 4 source area for each target pixel: an impulse
// reconstruction sampled by a box as wide as the scale, four taps a side, which the benchmark checks
// before it times anything).
// Figures (optimised build, 9 interleaved repetitions on an 8-core VM under a load of 10-15 from other
// builds, no cores reserved; median, min-max): averaging 6.75 ms (5.77-8.55) against pixman's 43.16 ms
// (36.67-54.61), 0.16x; nearest 1.60 ms (0.81-1.83) against 1.70 ms (0.84-1.85), 0.94x. The nearest
// stretch reads one source pixel in four of every fourth row, a cache line each: both sides wait for
// memory, and the load moves both by a factor of two. Side by side with the program before the nearest
// shrink by a whole factor became a stride (5 alternating runs of both programs, 3 interleaved
// repetitions each): 1.00x pixman before, 0.81x after.

#include "framework/os/drawing/gdi.h"

#include <benchmark/benchmark.h>
#include <cstdint>
#include <pixman.h>
#include <vector>

using namespace os;

namespace {

struct Pair {
    BitmapHandle source_bitmap, target_bitmap;
    DeviceContextHandle source, target;
    Pair(int sw, int sh, int tw, int th)
    {
        source_bitmap = bitmap_create(sw, sh, 32);
        target_bitmap = bitmap_create(tw, th, 32);
        source = dc_create_for_bitmap(source_bitmap);
        target = dc_create_for_bitmap(target_bitmap);
        PixelBuffer b = bitmap_pixels_get(source_bitmap);
        for (int i = 0; i < sw * sh; ++i)
            b.pixels[i] = std::uint32_t(i * 2654435761u) & 0x00FFFFFF;
    }
    ~Pair()
    {
        dc_delete(source);
        dc_delete(target);
        object_delete(object_of(source_bitmap));
        object_delete(object_of(target_bitmap));
    }
};

struct PixmanPair {
    std::vector<std::uint32_t> source_pixels, target_pixels;
    pixman_image_t* source;
    pixman_image_t* target;
    PixmanPair(int sw, int sh, int tw, int th)
        : source_pixels(std::size_t(sw) * std::size_t(sh))
        , target_pixels(std::size_t(tw) * std::size_t(th))
    {
        for (std::size_t i = 0; i < source_pixels.size(); ++i)
            source_pixels[i] = std::uint32_t(i * 2654435761u) & 0x00FFFFFF;
        source = pixman_image_create_bits(PIXMAN_x8r8g8b8, sw, sh, source_pixels.data(), sw * 4);
        target = pixman_image_create_bits(PIXMAN_x8r8g8b8, tw, th, target_pixels.data(), tw * 4);
    }
    ~PixmanPair()
    {
        pixman_image_unref(source);
        pixman_image_unref(target);
    }
};

void BM_CopyBlit(benchmark::State& state)
{
    Pair p(1920, 1080, 1920, 1080);
    for (auto _ : state)
        benchmark::DoNotOptimize(bit_blt(p.target, 0, 0, 1920, 1080, p.source, 0, 0, SRCCOPY));
}
BENCHMARK(BM_CopyBlit)->Unit(benchmark::kMicrosecond);

void BM_CopyBlit_Pixman(benchmark::State& state)
{
    PixmanPair p(1920, 1080, 1920, 1080);
    for (auto _ : state)
        pixman_image_composite32(PIXMAN_OP_SRC, p.source, nullptr, p.target, 0, 0, 0, 0, 0, 0, 1920, 1080);
}
BENCHMARK(BM_CopyBlit_Pixman)->Unit(benchmark::kMicrosecond);

std::vector<std::uint8_t> pattern_dib()
{
    std::vector<std::uint8_t> dib(40 + 8 * 8 * 4, 0);
    dib[0] = 40;
    dib[4] = 8;
    dib[8] = 8;
    dib[12] = 1;
    dib[14] = 32;
    for (int i = 0; i < 64; ++i)
        dib[40 + std::size_t(i) * 4 + std::size_t(i % 3)] = 0xFF;
    return dib;
}

void BM_PatternFill(benchmark::State& state)
{
    Pair p(1, 1, 1920, 1080);
    const auto dib = pattern_dib();
    BrushHandle brush = brush_pattern_create(dib.data(), dib.size());
    object_select(p.target, object_of(brush));
    for (auto _ : state)
        benchmark::DoNotOptimize(pat_blt(p.target, 0, 0, 1920, 1080, PATCOPY));
    object_delete(object_of(brush));
}
BENCHMARK(BM_PatternFill)->Unit(benchmark::kMicrosecond);

void BM_PatternFill_Pixman(benchmark::State& state)
{
    PixmanPair p(8, 8, 1920, 1080);
    pixman_image_set_repeat(p.source, PIXMAN_REPEAT_NORMAL);
    for (auto _ : state)
        pixman_image_composite32(PIXMAN_OP_SRC, p.source, nullptr, p.target, 0, 0, 0, 0, 0, 0, 1920, 1080);
}
BENCHMARK(BM_PatternFill_Pixman)->Unit(benchmark::kMicrosecond);

void stretch(benchmark::State& state, int mode)
{
    Pair p(4000, 3000, 1000, 750);
    stretch_mode_set(p.target, mode);
    for (auto _ : state)
        benchmark::DoNotOptimize(stretch_blt(p.target, 0, 0, 1000, 750, p.source, 0, 0, 4000, 3000, SRCCOPY));
}

void BM_StretchNearest(benchmark::State& state)
{
    stretch(state, COLORONCOLOR);
}
BENCHMARK(BM_StretchNearest)->Unit(benchmark::kMicrosecond);

void BM_StretchAveraging(benchmark::State& state)
{
    stretch(state, HALFTONE);
}
BENCHMARK(BM_StretchAveraging)->Unit(benchmark::kMicrosecond);

void pixman_stretch(benchmark::State& state, bool averaging)
{
    PixmanPair p(4000, 3000, 1000, 750);
    pixman_transform_t t;
    pixman_transform_init_scale(&t, pixman_double_to_fixed(4.0), pixman_double_to_fixed(4.0));
    pixman_image_set_transform(p.source, &t);
    if (averaging) {
        int n = 0;
        // The filter's first two values are its width and height in taps: an average of the
        // 4 x 4 area that the stretch by four replaces by one pixel, as ours takes.
        pixman_fixed_t* params = pixman_filter_create_separable_convolution(&n, pixman_double_to_fixed(4.0),
            pixman_double_to_fixed(4.0), PIXMAN_KERNEL_IMPULSE, PIXMAN_KERNEL_IMPULSE, PIXMAN_KERNEL_BOX,
            PIXMAN_KERNEL_BOX, 1, 1);
        const bool four_taps
            = params && n > 2 && pixman_fixed_to_int(params[0]) == 4 && pixman_fixed_to_int(params[1]) == 4;
        if (four_taps)
            pixman_image_set_filter(p.source, PIXMAN_FILTER_SEPARABLE_CONVOLUTION, params, n);
        free(params);
        if (!four_taps) {
            state.SkipWithError("pixman's filter does not average a 4 x 4 area");
            return;
        }
    } else {
        pixman_image_set_filter(p.source, PIXMAN_FILTER_NEAREST, nullptr, 0);
    }
    for (auto _ : state)
        pixman_image_composite32(PIXMAN_OP_SRC, p.source, nullptr, p.target, 0, 0, 0, 0, 0, 0, 1000, 750);
}

void BM_StretchNearest_Pixman(benchmark::State& state)
{
    pixman_stretch(state, false);
}
BENCHMARK(BM_StretchNearest_Pixman)->Unit(benchmark::kMicrosecond);

void BM_StretchAveraging_Pixman(benchmark::State& state)
{
    pixman_stretch(state, true);
}
BENCHMARK(BM_StretchAveraging_Pixman)->Unit(benchmark::kMicrosecond);

} // namespace
