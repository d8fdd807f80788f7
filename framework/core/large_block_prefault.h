#pragma once

#include "framework/core/memory.h"

#include <cstddef>

// Fresh pages of a large block faulted in ahead of a thread that is about to fill the block from its
// start: helper threads take the range 8 MiB at a time, front to back, and have the system back each
// piece (clearing its pages) while the filling thread copies into the pieces before. The contents are
// never touched: a page the filler has already written stays as it is. Where clearing fresh pages is most
// of the cost of filling a block (a table of a million songs read from its file), the pages are cleared on
// several cores at once. Nothing is done for a range under MEMORY_LARGE_BLOCK_FROM, with a single core, or
// where the system cannot fault a range in on request. The destructor waits for the helpers to finish
// the range (after stop, only the pieces they hold): the block must outlive the object.
class LargeBlockPrefault {
public:
    LargeBlockPrefault(void* block, size_t bytes);
    ~LargeBlockPrefault();
    LargeBlockPrefault(const LargeBlockPrefault&) = delete;
    LargeBlockPrefault& operator=(const LargeBlockPrefault&) = delete;

    // The number of helper threads started (0 when nothing is done).
    int helpers_count() const;

    // The filler stopped short: the helpers take no further pieces.
    void stop();

private:
    struct State;
    State* m_state = nullptr;
};
