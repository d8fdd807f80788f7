#pragma once

#include "framework/core/string.h"

#include <cstdint>

// Movable memory blocks as the clipboard and drag-and-drop formats pass them, the heap's own sizes and
// compaction, and checks whether an address range may be read or written.

// A block of bytes with a size; lock gives its address (the block never moves here) and counts locks.
struct GlobalBlock;

GlobalBlock* global_alloc(int64_t bytes); // null when the memory is not there
void global_free(GlobalBlock* block);
int64_t global_size(const GlobalBlock* block); // 0 for null
void* global_lock(GlobalBlock* block); // null for null
bool global_unlock(GlobalBlock* block); // true while locks remain
// A new block holding the String's bytes; null for an empty String.
GlobalBlock* global_from_string(const String& text);
// The whole block into out; false, with out emptied, when it cannot be locked.
bool global_to_string(GlobalBlock* block, String& out);

// The usable size of a block of the C library's heap (at least what was asked for). The heap
// argument is accepted for the callers' sake: there is one heap.
int64_t heap_size(const void* block, void* heap);
// Returns free heap memory to the system.
void heap_compact(void* heap);
void memory_compact();

// True when every byte of the range lies in memory mapped readable (writable); false for a null
// address or a size of 0 or less.
bool memory_is_readable(const void* address, int64_t bytes);
bool memory_is_writable(const void* address, int64_t bytes);
