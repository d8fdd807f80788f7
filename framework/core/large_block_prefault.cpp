#include "framework/core/large_block_prefault.h"

#include <atomic>
#include <condition_variable>
#include <cstdint>
#include <mutex>
#include <sched.h>
#include <sys/mman.h>
#include <system_error>
#include <thread>
#include <unistd.h>
#include <vector>

namespace {

constexpr unsigned PREFAULT_HELPERS_MAX = 3;

// The cores this process may run on (a process confined to fewer than the machine has gets no more
// helpers than it can run at once).
unsigned cores_usable()
{
    cpu_set_t set;
    if (sched_getaffinity(0, sizeof set, &set) == 0)
        return unsigned(CPU_COUNT(&set));
    return std::thread::hardware_concurrency();
}

} // namespace

struct LargeBlockPrefault::State {
    uint8_t* block = nullptr;
    size_t bytes = 0;
    // The block's start lies this many bytes before the range the helpers fault in (part of a page).
    size_t skipped = 0;
    std::atomic<size_t> next_piece { 0 };
    std::mutex mutex;
    std::condition_variable moved;
    size_t filled = 0; // under mutex
    bool stopped = false; // under mutex
    std::vector<std::thread> helpers;

    void pieces_fault_in()
    {
        for (;;) {
            const size_t at = next_piece.fetch_add(1, std::memory_order_relaxed) * PREFAULT_PIECE;
            if (at >= bytes)
                return;
            const size_t length = bytes - at < PREFAULT_PIECE ? bytes - at : PREFAULT_PIECE;
            {
                std::unique_lock<std::mutex> lock(mutex);
                moved.wait(lock, [&] { return stopped || at + length <= filled + PREFAULT_AHEAD_MAX; });
                if (stopped)
                    return;
            }
            // A system without the request (before Linux 5.14) answers EINVAL: the filler then takes each
            // page's fault itself, as without helpers.
            if (madvise(block + at, length, MADV_POPULATE_WRITE) != 0)
                return;
        }
    }
};

LargeBlockPrefault::LargeBlockPrefault(void* block, size_t bytes)
{
    const unsigned cores = cores_usable();
    if (!block || bytes < MEMORY_LARGE_BLOCK_FROM || cores < 2)
        return;
    // The range starts at a page's boundary: the part of a page before it belongs to the filler's first
    // page, which its first write faults in.
    const uintptr_t page = uintptr_t(sysconf(_SC_PAGESIZE));
    const uintptr_t start = (uintptr_t(block) + page - 1) & ~(page - 1);
    const uintptr_t end = uintptr_t(block) + bytes;
    if (end <= start)
        return;
    m_state = new State;
    m_state->block = reinterpret_cast<uint8_t*>(start);
    m_state->bytes = size_t(end - start);
    m_state->skipped = size_t(start - uintptr_t(block));
    const unsigned helpers = cores - 1 < PREFAULT_HELPERS_MAX ? cores - 1 : PREFAULT_HELPERS_MAX;
    try {
        for (unsigned i = 0; i < helpers; ++i)
            m_state->helpers.emplace_back([state = m_state] { state->pieces_fault_in(); });
    } catch (const std::system_error&) {
        // No more threads to be had: those started do the work.
    }
}

LargeBlockPrefault::~LargeBlockPrefault()
{
    if (!m_state)
        return;
    {
        const std::lock_guard<std::mutex> lock(m_state->mutex);
        m_state->stopped = true;
    }
    m_state->moved.notify_all();
    for (std::thread& helper : m_state->helpers)
        helper.join();
    delete m_state;
}

void LargeBlockPrefault::filled_set(size_t bytes)
{
    if (!m_state)
        return;
    {
        const std::lock_guard<std::mutex> lock(m_state->mutex);
        const size_t filled = bytes > m_state->skipped ? bytes - m_state->skipped : 0;
        if (filled <= m_state->filled)
            return;
        m_state->filled = filled;
    }
    m_state->moved.notify_all();
}

int LargeBlockPrefault::helpers_count() const
{
    return m_state ? int(m_state->helpers.size()) : 0;
}
