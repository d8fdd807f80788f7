/*
 * Backs movable memory blocks with the C library's heap and answers whether an address range may
 * be read or written from the kernel's list of this process's mappings. A block is a small header
 * that owns a separate zeroed buffer; locking hands out the buffer's address and counts, but the
 * count does not hold off freeing. The String conversions are built on the same allocate, lock and
 * unlock calls.
 */
#include "framework/platform/system_memory.h"

#include <cstdio>
#include <cstdlib>
#include <cstring>
#include <malloc.h>
#include <new>

struct GlobalBlock {
    int64_t size = 0;
    int32_t locks = 0;
    unsigned char* bytes = nullptr;
};

namespace {

// Whether [address, address + bytes) lies in mappings that all have the permission ('r' or 'w').
bool range_has_permission(const void* address, int64_t bytes, char permission)
{
    if (!address || bytes <= 0)
        return false;
    uintptr_t start = reinterpret_cast<uintptr_t>(address);
    const uintptr_t end = start + uintptr_t(bytes);
    // The sum wrapped past the top of the address space, so no such range exists.
    if (end < start)
        return false;
    FILE* maps = std::fopen("/proc/self/maps", "r");
    if (!maps)
        return false;
    char line[512];
    // The mappings come sorted by address, so one walk covers the range piece by piece.
    while (start < end && std::fgets(line, sizeof line, maps)) {
        unsigned long low = 0;
        unsigned long high = 0;
        char permissions[5] = {};
        if (std::sscanf(line, "%lx-%lx %4s", &low, &high, permissions) != 3)
            continue;
        if (start < low)
            break; // a gap
        if (start >= high)
            continue;
        const bool allowed = permission == 'r' ? permissions[0] == 'r' : permissions[1] == 'w';
        if (!allowed)
            break;
        // The part below high is proven; go on from there. For 0x1800 to 0x3800 over mappings
        // 1000-2000 and 2000-4000, start becomes 0x2000, then 0x4000, which passes end. A gap, a
        // refused mapping or the end of the list leaves start short of end.
        start = high;
    }
    std::fclose(maps);
    return start >= end;
}

} // namespace

GlobalBlock* global_alloc(int64_t bytes)
{
    if (bytes < 0)
        return nullptr;
    auto* block = new (std::nothrow) GlobalBlock;
    if (!block)
        return nullptr;
    // A size of 0 still gets one byte, because calloc(0) may return null and that would read as a
    // failure. The recorded size stays 0.
    block->bytes = static_cast<unsigned char*>(std::calloc(size_t(bytes > 0 ? bytes : 1), 1));
    if (!block->bytes) {
        delete block;
        return nullptr;
    }
    block->size = bytes;
    return block;
}

void global_free(GlobalBlock* block)
{
    if (!block)
        return;
    std::free(block->bytes);
    delete block;
}

int64_t global_size(const GlobalBlock* block)
{
    return block ? block->size : 0;
}

void* global_lock(GlobalBlock* block)
{
    if (!block)
        return nullptr;
    ++block->locks;
    return block->bytes;
}

bool global_unlock(GlobalBlock* block)
{
    if (!block || block->locks == 0)
        return false;
    // After two locks the first unlock gives true and the second false; a further one is turned
    // away above, so the count never drops below 0.
    return --block->locks > 0;
}

GlobalBlock* global_from_string(const String& text)
{
    if (text.is_empty())
        return nullptr;
    GlobalBlock* block = global_alloc(text.length());
    if (block)
        std::memcpy(block->bytes, text.data(), size_t(text.length()));
    return block;
}

bool global_to_string(GlobalBlock* block, String& out)
{
    const void* bytes = global_lock(block);
    // A null block gives null bytes, so the size is not read through it. The size limit is there
    // because the String's length is an int32_t.
    if (!bytes || block->size > INT32_MAX) {
        global_unlock(block);
        out.clear();
        return false;
    }
    out.assign_bytes(bytes, int32_t(block->size));
    global_unlock(block);
    return true;
}

int64_t heap_size(const void* block, void*)
{
    return block ? int64_t(malloc_usable_size(const_cast<void*>(block))) : 0;
}

void heap_compact(void*)
{
    malloc_trim(0);
}

void memory_compact()
{
    malloc_trim(0);
}

bool memory_is_readable(const void* address, int64_t bytes)
{
    return range_has_permission(address, bytes, 'r');
}

bool memory_is_writable(const void* address, int64_t bytes)
{
    return range_has_permission(address, bytes, 'w');
}
