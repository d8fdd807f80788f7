#pragma once

#include <cstdint>

// The 32-bit millisecond tick counter and the arithmetic that survives its wrap-around (every 49.7
// days). The counter is the system's monotonic clock in milliseconds, cut to 32 bits.

uint32_t tick_count_get();

// |b - a| taken as a signed 32-bit difference.
uint32_t abs_difference(uint32_t a, uint32_t b);
// Milliseconds between a tick count and now.
uint32_t ticks_elapsed(uint32_t tick);
// a - b as a signed 64-bit number (negative when a < b).
int64_t tick_difference64(uint32_t a, uint32_t b);
// True when the deadline is reached at now: now - deadline lies in [0, 2^31) or at or below -2^31, so a
// deadline counts as reached across the counter's wrap.
bool tick_reached_at(uint32_t now, uint32_t deadline);
bool tick_reached(uint32_t deadline);
