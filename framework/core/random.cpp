/*
 * Draws pseudo-random values from a single 64-bit atomic state shared by all callers.
 * random_next64 advances that state, and the integer, boolean, floating-point and byte draws take
 * their bits from it, directly or through random_int31. The seeding functions change the same
 * state with compare-and-exchange loops, so a draw running at the same moment is not lost. Until
 * something seeds or sets the state, a program gets the same sequence on each run. The state must
 * not become 0, because the generator could never leave it.
 */
#include "framework/core/random.h"

#include <atomic>
#include <cstring>
#include <ctime>
#include <sys/random.h>
#include <unistd.h>

namespace {

constexpr uint64_t INITIAL_STATE = 0x6A09E667F3BCC909ull;
constexpr uint64_t ZERO_REPLACEMENT = 0xBB67AE8584CAA73Bull;
constexpr uint64_t MULTIPLIER = 0x2545F4914F6CDD1Dull;

// Constant-initialised, so it is ready before any start-up step.
constinit std::atomic<uint64_t> g_state { INITIAL_STATE };

// Zero maps to zero, which is why the functions that set or seed the state replace it. Each
// shift-and-xor can be undone, so a non-zero state never turns into zero here.
uint64_t state_advance(uint64_t x)
{
    x ^= x >> 12;
    x ^= x << 25;
    x ^= x >> 27;
    return x;
}

int32_t low31(uint64_t output)
{
    return static_cast<int32_t>(output & 0x7FFFFFFFu);
}

} // namespace

uint64_t random_next64()
{
    // Relaxed order is enough because the state guards no other data. When another thread got in
    // first, the failed exchange reloads old_state and the step is worked out afresh, so no two
    // draws use the same transition.
    uint64_t old_state = g_state.load(std::memory_order_relaxed);
    uint64_t new_state;
    do {
        new_state = state_advance(old_state);
    } while (!g_state.compare_exchange_weak(old_state, new_state, std::memory_order_relaxed));
    // Only the output is multiplied; the stored state stays the plain shifted value.
    return new_state * MULTIPLIER;
}

int32_t random_int31()
{
    return low31(random_next64());
}

int32_t random_below(int32_t n)
{
    if (n < 2)
        return 0;
    return random_int31() % n;
}

int32_t random_int_between(int32_t a, int32_t b)
{
    if (a >= b)
        return b;
    // Worked out in 64 bits so that a range wider than 2^31 does not wrap; for every narrower range
    // this is a + random_below(b - a + 1).
    int64_t range = int64_t(b) - a + 1;
    // For -3 to 3 the range is 7, so a draw of 12 leaves 5 and gives 2.
    return static_cast<int32_t>(a + random_int31() % range);
}

bool random_bool()
{
    return (random_next64() & 1) == 0;
}

double random_unit()
{
    return static_cast<double>(random_int31()) / 2147483647.0;
}

float random_unit_float()
{
    return static_cast<float>(random_int31()) * (1.0f / 2147483648.0f);
}

double random_between(double a, double b)
{
    return a + random_unit() * (b - a);
}

void random_fill(void* buffer, int32_t n)
{
    auto* out = static_cast<unsigned char*>(buffer);
    if (!out || n <= 0)
        return;
    int32_t i = 0;
    // Shifting fixes the byte order on every machine. 11 bytes cost one draw for the first 8 and
    // three more for the rest, so two fills of 4 bytes do not give the same bytes as one fill of
    // 8.
    for (; i + 8 <= n; i += 8) {
        uint64_t output = random_next64();
        for (int byte = 0; byte < 8; ++byte)
            out[i + byte] = static_cast<unsigned char>(output >> (8 * byte));
    }
    for (; i < n; ++i)
        out[i] = static_cast<unsigned char>(random_next64());
}

uint64_t random_state_get()
{
    return g_state.load();
}

uint64_t random_state_set(uint64_t value)
{
    // Swapped in one atomic step. Passing back a value from random_state_get replays the draws
    // that followed it, as long as no other thread draws in between.
    return g_state.exchange(value ? value : ZERO_REPLACEMENT);
}

void random_seed_from_tick()
{
    timespec now {};
    clock_gettime(CLOCK_BOOTTIME, &now);
    // The cut to 32 bits makes the count start over after about 49.7 days of uptime.
    auto ticks = static_cast<uint32_t>(uint64_t(now.tv_sec) * 1000u + uint64_t(now.tv_nsec) / 1000000u);
    uint64_t old_state = g_state.load();
    uint64_t new_state;
    do {
        new_state = old_state + ticks;
        if (new_state == 0)
            new_state = ZERO_REPLACEMENT;
    } while (!g_state.compare_exchange_weak(old_state, new_state));
}

void random_seed_from_system()
{
    random_seed_from_tick();
    uint64_t entropy = 0;
    // With GRND_NONBLOCK the call fails at once instead of waiting while the system's source is
    // not ready early in boot; a short read also takes the fallback.
    if (getrandom(&entropy, sizeof entropy, GRND_NONBLOCK) != ssize_t(sizeof entropy)) {
        timespec now {};
        clock_gettime(CLOCK_REALTIME, &now);
        // The process id goes to bits 40 and up, where the nanosecond clock changes only every 18
        // minutes or so, to separate processes that read the same time.
        entropy = (uint64_t(now.tv_sec) * 1000000000u + uint64_t(now.tv_nsec)) ^ (uint64_t(getpid()) << 40);
    }
    // Mixed through one step of the generator's own multiplier, so that close values (two clocks a few
    // nanoseconds apart) give states far apart.
    uint64_t old_state = g_state.load();
    uint64_t new_state;
    do {
        // The multiplier is odd, so different entropy values give different products. The xor
        // keeps what the tick count already contributed.
        new_state = old_state ^ (entropy * MULTIPLIER);
        if (new_state == 0)
            new_state = ZERO_REPLACEMENT;
    } while (!g_state.compare_exchange_weak(old_state, new_state));
}
