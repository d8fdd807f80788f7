#pragma once
// The millisecond clock that stamps every window message. It is our own monotonic clock, never the
// display server's, and it can be replaced: the headless backend runs on a virtual clock that only moves
// when a test moves it or when a waiting loop would otherwise sleep until a timer is due.

#include <cstdint>
#include <mutex>

namespace os {

class Clock {
public:
    virtual ~Clock() = default;
    // Milliseconds since an arbitrary start; never goes backwards.
    virtual std::uint64_t now_ms() = 0;
    // True when waiting is done by moving the clock instead of sleeping.
    virtual bool is_virtual() const { return false; }
    // Moves a virtual clock forward to the given time (nothing for a real clock or a time in the past).
    virtual void advance_to(std::uint64_t) { }
};

// The system's monotonic clock (CLOCK_MONOTONIC), counted from the first call in the process.
class SteadyClock final : public Clock {
public:
    std::uint64_t now_ms() override;
};

// The process's one SteadyClock. It is never destroyed: a thread still running while the process exits
// (a download nobody waits for) may read the time after the static objects are gone.
SteadyClock& steady_clock();

// A clock that stands still until it is told to move. Thread-safe.
class VirtualClock final : public Clock {
public:
    explicit VirtualClock(std::uint64_t start_ms = 1000)
        : m_now(start_ms)
    {
    }

    std::uint64_t now_ms() override;
    bool is_virtual() const override { return true; }
    void advance_to(std::uint64_t ms) override;
    void advance(std::uint64_t ms);

private:
    std::mutex m_lock;
    std::uint64_t m_now = 0;
};

// The clock of the running window system; message times and timers use it. The default is a
// SteadyClock. The clock object is borrowed and must outlive its use.
void clock_install(Clock* clock);
Clock& clock_get();

// The tick count: the low 32 bits of the clock, as message times carry it.
std::uint32_t tick_count_get();

} // namespace os
