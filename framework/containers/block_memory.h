#pragma once

#include "framework/core/memory.h"

#include <cstddef>
#include <cstdint>
#include <cstdlib>
#include <cstring>

// The storage blocks of the containers come from the framework's reallocation routine (which retries
// and then ends in the out-of-memory path) and go back to the C heap.
template <typename U> U* block_resize(U* block, size_t places)
{
    return static_cast<U*>(memory_reallocate(block, places * sizeof(U)));
}

template <typename U> U* block_try_resize(U* block, size_t places)
{
    return static_cast<U*>(memory_try_reallocate(block, places * sizeof(U)));
}

inline void block_free(void* block)
{
    std::free(block);
}

// Moves n places of a block as bytes (the ranges may overlap); nothing for n <= 0.
template <typename U> void move_places(U* destination, const U* source, int32_t n)
{
    if (n > 0)
        std::memmove(
            static_cast<void*>(destination), static_cast<const void*>(source), size_t(n) * sizeof(U));
}
