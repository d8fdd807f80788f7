/*
 * Reads a wrapping 32-bit millisecond clock and compares its values so that results hold across
 * the wrap.
 */
#include "framework/platform/ticks.h"

#include <ctime>

uint32_t tick_count_get()
{
    timespec now {};
    clock_gettime(CLOCK_MONOTONIC, &now);
    const uint64_t ms = uint64_t(now.tv_sec) * 1000u + uint64_t(now.tv_nsec) / 1000000u;
    return static_cast<uint32_t>(ms);
}

uint32_t abs_difference(uint32_t a, uint32_t b)
{
    // The unsigned subtraction wraps: a = 0xFFFFFFF0 and b = 5 give 21.
    const int32_t difference = static_cast<int32_t>(b - a);
    return difference < 0 ? 0u - static_cast<uint32_t>(difference) : static_cast<uint32_t>(difference);
}

uint32_t ticks_elapsed(uint32_t tick)
{
    return abs_difference(tick, tick_count_get());
}

int64_t tick_difference64(uint32_t a, uint32_t b)
{
    return int64_t(a) - int64_t(b);
}

bool tick_reached_at(uint32_t now, uint32_t deadline)
{
    const int64_t difference = tick_difference64(now, deadline);
    constexpr int64_t HALF = int64_t(1) << 31;
    // With now 5 and deadline 0xFFFFFFF0 the difference is -4294967275, at or below -HALF, so the
    // deadline counts as reached.
    return (difference >= 0 && difference < HALF) || difference <= -HALF;
}

bool tick_reached(uint32_t deadline)
{
    return tick_reached_at(tick_count_get(), deadline);
}
