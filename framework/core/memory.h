#pragma once

#include <cstddef>
#include <new>

// Memory for the framework's own buffers (every String, every container block) and what happens when
// it runs short: the caches that can give memory back are asked first, the request is retried, and only
// then does the program end with the "Out Of Memory" report. None of this state has a lock: listeners
// are made and destroyed on the main thread; memory_release_all runs on the thread whose allocation
// failed.

// Base of every cache that can give memory back when an allocation fails. Constructing one registers
// it with the listener registry and destroying it unregisters it; the registry only points to listeners
// and owns none. There is no virtual destructor: a listener is never deleted through this base.
class MemoryReleaseListener {
public:
    MemoryReleaseListener();
    MemoryReleaseListener(const MemoryReleaseListener&);
    MemoryReleaseListener& operator=(const MemoryReleaseListener&) { return *this; }

    // Gives back what the object can do without; true when it freed anything. Every class that derives
    // from this supplies its own: the base version is a programming error and ends the program.
    virtual bool release_memory();

protected:
    ~MemoryReleaseListener();
};

// The registry of listeners, walked in the order they registered. It is made on first use, so a
// listener built by any start-up step of any module is registered.
void memory_listener_register(MemoryReleaseListener* listener);
void memory_listener_unregister(MemoryReleaseListener* listener);
// Makes sure the registry exists (the core module's first start-up step), and its exit step: the
// registry's storage goes; listeners destroyed later find nothing to remove.
void memory_listener_registry_ensure();
void memory_listener_registry_destroy();
// Asks every registered listener once, in registration order; true when one of them freed memory. Sets
// the low-memory flag. After 50,000 calls in the life of the program it asks no one and returns false.
bool memory_release_all();
// Empties the registry for good without calling or touching any listener and without freeing anything:
// from then on nothing registers and nothing is found.
void memory_listeners_forget();

// realloc (a null block allocates) that never returns null: the new-handler is asked between up to
// 100 attempts, then the bad-allocation path ends in the report or throws std::bad_alloc. size > 0.
void* memory_reallocate(void* block, size_t size);
// realloc with up to 100 attempts while the listeners free memory; null on failure, the block then
// unchanged and still the caller's. size > 0.
void* memory_try_reallocate(void* block, size_t size);
// Forgets the listeners, calls the new-handler once with the size, then throws std::bad_alloc whose
// what() reads "bad allocation".
[[noreturn]] void memory_throw_bad_alloc(size_t size);

// The new-handler of the framework: called with the size that could not be had; returns non-zero to
// ask for another attempt. operator new reaches it too, but the standard new-handler does not learn the
// size, so such a report shows a size of 0.
using MemoryNewHandler = int (*)(size_t size);
MemoryNewHandler memory_new_handler_set(MemoryNewHandler handler); // returns the previous one
MemoryNewHandler memory_new_handler_get();
// The core handler: 1 when memory_release_all freed something, otherwise the "Out Of Memory" report
// through fatal_error_exit (exit code 1).
int memory_out_handler(size_t size);
void memory_out_handler_install();

// The advice line of the report. The pointer is kept, not copied: the caller keeps the text alive.
void memory_advice_default();
const char* memory_advice_set(const char* text);
const char* memory_advice_get();

// Set by the first memory_release_all and never cleared by the framework; the crash report reads it.
void memory_low_flag_set(bool value);
bool memory_low_flag_get();

// The C heap's realloc by default. Tests put a failing one in place to drive the out-of-memory paths;
// returns the previous function.
using MemoryReallocFunction = void* (*)(void* block, size_t size);
MemoryReallocFunction memory_realloc_function_set(MemoryReallocFunction function);

// ---- Large blocks ----
// A block of at least MEMORY_LARGE_BLOCK_FROM bytes is a mapping of its own whose whole 2 MiB pages the
// system may back with large pages: each fresh page costs a fault when it is first touched, and a large
// page stands for 512 of them (the rows of a table of a million songs take ten thousand faults fewer).
// Smaller blocks come from operator new. (AddressSanitizer does not put guard zones around a mapping:
// only the smaller blocks have them.) A block is never null: when the system has no memory for it, the
// new-handler is asked between attempts, as memory_reallocate does.
inline constexpr size_t MEMORY_LARGE_BLOCK_FROM = size_t(8) << 20;
void* memory_large_block_allocate(size_t bytes);
// bytes as given when the block was made.
void memory_large_block_free(void* block, size_t bytes);
// The bytes of the large blocks' mappings that are live now, over every thread: what the process holds
// beside its heap (the C heap's own statistics do not see these mappings).
size_t memory_large_blocks_mapped();

// A block written whole as soon as it is made (a record read from its file, the texts of a table as it
// is read, a record's write buffer): from MEMORY_FILLED_BLOCK_FROM on it is a mapping of its own as a large
// block is, since every page of it is taken at once, and one large page costs about what a few of the
// 512 small ones it stands for do. Smaller blocks come from operator new. The mapping is rounded up to
// whole large pages (at most 2 MiB more than asked) and counts in memory_large_blocks_mapped.
inline constexpr size_t MEMORY_FILLED_BLOCK_FROM = size_t(1) << 20;
// Never null (as memory_large_block_allocate).
void* memory_filled_block_allocate(size_t bytes);
// Null, nothing held, when the system has no memory for it (a size read from a file, say).
void* memory_filled_block_try_allocate(size_t bytes);
// bytes as given when the block was made.
void memory_filled_block_free(void* block, size_t bytes);

// The allocator of containers that can grow large (a table's rows, a pass over all of them).
template <typename T> class LargeBlockAllocator {
public:
    using value_type = T;
    LargeBlockAllocator() = default;
    template <typename U> LargeBlockAllocator(const LargeBlockAllocator<U>&) noexcept { } // NOLINT

    T* allocate(size_t count)
    {
        if (count > size_t(-1) / sizeof(T))
            memory_throw_bad_alloc(size_t(-1));
        return static_cast<T*>(memory_large_block_allocate(count * sizeof(T)));
    }
    void deallocate(T* block, size_t count) noexcept { memory_large_block_free(block, count * sizeof(T)); }

    template <typename U> bool operator==(const LargeBlockAllocator<U>&) const noexcept { return true; }
};
