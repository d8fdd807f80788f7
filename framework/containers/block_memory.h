#pragma once

#include <cstddef>
#include <cstdlib>

#include "framework/core/memory.h"

// The storage blocks of the containers come from the framework's reallocation routine (which retries
// and then ends in the out-of-memory path) and go back to the C heap.
template <typename U>
U* block_resize(U* block, size_t places)
{
    return static_cast<U*>(memory_reallocate(block, places * sizeof(U)));
}

template <typename U>
U* block_try_resize(U* block, size_t places)
{
    return static_cast<U*>(memory_try_reallocate(block, places * sizeof(U)));
}

inline void block_free(void* block)
{
    std::free(block);
}
