#pragma once

#include <cstdint>

namespace os {
class Clock;
}

// The millisecond clock of the network layer: the failed-name memory, the DNS caches and the resolver's
// waits read it. The default is the system's monotonic clock; tests install a virtual one. The clock is
// borrowed and must outlive its use; null restores the default.
void net_clock_install(os::Clock* clock);
// The 32-bit tick count in milliseconds (it wraps after 49.7 days; compare with net_ticks_since).
uint32_t net_tick_count();
// Milliseconds from an earlier tick to now, taken in whichever direction is below 2^31, so a wrap of the
// counter does not make an old stamp look new.
uint32_t net_ticks_between(uint32_t earlier, uint32_t later);
// Sleeps the calling thread; a virtual clock is moved forward instead.
void net_sleep_ms(uint32_t milliseconds);
