/*
 * Checks the global memory blocks that carry strings, and the probes that tell whether an address
 * range can be read or written. One test follows a single block from creation through locking and
 * editing to release; the other gives three adjacent pages different access rights and asks about
 * ranges that cross their borders.
 */
#include "framework/platform/system_memory.h"

#include <cstring>
#include <gtest/gtest.h>
#include <sys/mman.h>
#include <unistd.h>

namespace system_memory_test {

namespace {

    TEST(GlobalBlockTest, StringsRoundTripThroughBlocks)
    {
        EXPECT_EQ(global_from_string(String()), nullptr);
        // The NUL inside the literal ends the string, so the block's size is 5, with no terminator
        // counted.
        GlobalBlock* block = global_from_string(String("bytes\0x"));
        ASSERT_NE(block, nullptr);
        EXPECT_EQ(global_size(block), 5);
        String out("old");
        ASSERT_TRUE(global_to_string(block, out));
        EXPECT_STREQ(out.data(), "bytes");
        char* bytes = static_cast<char*>(global_lock(block));
        bytes[0] = 'B';
        EXPECT_TRUE(global_lock(block) == bytes);
        EXPECT_TRUE(global_unlock(block));
        // Two locks were taken: the unlock before returned true because one remained, and this one
        // drops the last and returns false.
        EXPECT_FALSE(global_unlock(block));
        EXPECT_FALSE(global_unlock(block));
        ASSERT_TRUE(global_to_string(block, out));
        EXPECT_STREQ(out.data(), "Bytes");
        global_free(block);
        EXPECT_FALSE(global_to_string(nullptr, out));
        EXPECT_TRUE(out.is_empty());
    }

    TEST(MemoryCheckTest, ReadableAndWritableRanges)
    {
        const long page = sysconf(_SC_PAGESIZE);
        void* pages
            = mmap(nullptr, size_t(page) * 3, PROT_READ | PROT_WRITE, MAP_PRIVATE | MAP_ANONYMOUS, -1, 0);
        ASSERT_NE(pages, MAP_FAILED);
        char* base = static_cast<char*>(pages);
        mprotect(base + page, size_t(page), PROT_READ);
        mprotect(base + 2 * page, size_t(page), PROT_NONE);
        EXPECT_TRUE(memory_is_writable(base, page));
        EXPECT_TRUE(memory_is_readable(base, 2 * page));
        // One byte more reaches the read-only page, which is enough to refuse the whole range.
        EXPECT_FALSE(memory_is_writable(base, page + 1));
        EXPECT_FALSE(memory_is_readable(base + page, page + 1));
        EXPECT_FALSE(memory_is_readable(nullptr, 4));
        EXPECT_FALSE(memory_is_readable(base, 0));
        munmap(pages, size_t(page) * 3);

        void* heap = std::malloc(100);
        EXPECT_GE(heap_size(heap, nullptr), 100);
        std::free(heap);
        memory_compact();
    }

} // namespace

} // namespace system_memory_test
