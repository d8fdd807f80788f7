/*
 * Gives the network layer one replaceable millisecond clock, which the tick and sleep calls look
 * up afresh, so a newly installed clock counts from the next call.
 */
#include "framework/net/net_clock.h"

#include "framework/os/window/clock.h"

#include <atomic>
#include <chrono>
#include <thread>

namespace {

std::atomic<os::Clock*> g_clock { nullptr };

os::Clock& clock_current()
{
    os::Clock* clock = g_clock.load(std::memory_order_acquire);
    return clock ? *clock : os::steady_clock();
}

} // namespace

void net_clock_install(os::Clock* clock)
{
    g_clock.store(clock, std::memory_order_release);
}

uint32_t net_tick_count()
{
    return uint32_t(clock_current().now_ms());
}

uint32_t net_ticks_between(uint32_t earlier, uint32_t later)
{
    // Unsigned subtraction wraps: from 0xFFFFFF00 to 0x100 is 512. A stamp 5 ms ahead gives
    // 0xFFFFFFFB, so the reverse difference, 5, is returned.
    uint32_t forward = later - earlier;
    return forward < 0x80000000u ? forward : earlier - later;
}

void net_sleep_ms(uint32_t milliseconds)
{
    os::Clock& clock = clock_current();
    if (clock.is_virtual()) {
        clock.advance_to(clock.now_ms() + milliseconds);
        return;
    }
    std::this_thread::sleep_for(std::chrono::milliseconds(milliseconds));
}
