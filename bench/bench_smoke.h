// The small-data mode of the benchmarks. The test tree runs every benchmark program once with
// TEMBROLA_BENCH_SMOKE=1 to show that it still works; a benchmark then builds its fixtures at the smoke
// size instead of the measured size, so the whole run costs seconds. Measured runs leave it unset.
#pragma once

#include <cstdint>
#include <cstdlib>

inline bool bench_smoke()
{
    static const bool smoke = [] {
        const char* value = std::getenv("TEMBROLA_BENCH_SMOKE");
        return value && *value && *value != '0';
    }();
    return smoke;
}

// The measured size, or the smoke size in the small-data mode.
template <typename T> inline T bench_size(T measured, T smoke)
{
    return bench_smoke() ? smoke : measured;
}
