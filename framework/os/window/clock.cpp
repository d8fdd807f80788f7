#include "framework/os/window/clock.h"

#include <atomic>
#include <time.h>

namespace os {

namespace {

    std::uint64_t monotonic_ms()
    {
        timespec ts {};
        clock_gettime(CLOCK_MONOTONIC, &ts);
        return std::uint64_t(ts.tv_sec) * 1000u + std::uint64_t(ts.tv_nsec) / 1000000u;
    }

    std::atomic<Clock*> g_clock { nullptr };

} // namespace

SteadyClock& steady_clock()
{
    static SteadyClock* const clock = new SteadyClock;
    return *clock;
}

std::uint64_t SteadyClock::now_ms()
{
    // Counted from the first use, plus one second so that a tick count of 0 never occurs early on
    // (0 means "no time" in several of the framework's records).
    static std::uint64_t const start = monotonic_ms();
    return monotonic_ms() - start + 1000;
}

std::uint64_t VirtualClock::now_ms()
{
    std::lock_guard guard(m_lock);
    return m_now;
}

void VirtualClock::advance_to(std::uint64_t ms)
{
    std::lock_guard guard(m_lock);
    if (ms > m_now)
        m_now = ms;
}

void VirtualClock::advance(std::uint64_t ms)
{
    std::lock_guard guard(m_lock);
    m_now += ms;
}

void clock_install(Clock* clock)
{
    g_clock.store(clock);
}

Clock& clock_get()
{
    Clock* clock = g_clock.load();
    return clock ? *clock : steady_clock();
}

std::uint32_t tick_count_get()
{
    return std::uint32_t(clock_get().now_ms());
}

} // namespace os
