#pragma once

#include "framework/core/memory.h"

#include <cstddef>

// Fresh pages of a large block faulted in ahead of a thread that fills the block from its start: helper
// threads take the range 4 MiB at a time, front to back, and have the system back each piece (clearing
// its pages) while the filler copies into the pieces before. They keep within PREFAULT_AHEAD_MAX bytes
// of what the filler says it has filled, so the block holds no more pages at any time than the filler
// is about to use (a block read while the file it comes from is given back keeps its peak). The contents
// are never touched: a page the filler has already written stays as it is. Where clearing fresh pages
// is most of the cost of filling a block (a table of a million songs read from its file), the pages are
// cleared on several cores at once. Nothing is done for a range under MEMORY_LARGE_BLOCK_FROM, on a
// single core, or where the system cannot fault a range in on request. The destructor stops the helpers
// and waits for them: the block must outlive the object.
inline constexpr size_t PREFAULT_PIECE = size_t(4) << 20;
inline constexpr size_t PREFAULT_AHEAD_MAX = 3 * PREFAULT_PIECE;

class LargeBlockPrefault {
public:
    LargeBlockPrefault(void* block, size_t bytes);
    ~LargeBlockPrefault();
    LargeBlockPrefault(const LargeBlockPrefault&) = delete;
    LargeBlockPrefault& operator=(const LargeBlockPrefault&) = delete;

    // The number of helper threads started (0 when nothing is done).
    int helpers_count() const;

    // The filler has filled the range's first bytes: the helpers may go PREFAULT_AHEAD_MAX beyond.
    void filled_set(size_t bytes);

private:
    struct State;
    State* m_state = nullptr;
};
