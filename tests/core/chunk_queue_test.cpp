/*
 * Exercises a queue of byte chunks that is read as one stream. Chunks are added at the end, read
 * takes bytes across their borders, and take_all empties the rest into a String; available gives
 * the unread bytes and must stay in step with each of these.
 */
#include "framework/core/chunk_queue.h"
#include "framework/core/string.h"
#include "tests/support/text_fixtures.h"

#include <gtest/gtest.h>
#include <string>

namespace chunk_queue_test {

namespace {

    TEST(ChunkQueue, ReadsAcrossChunks)
    {
        ChunkQueue queue;
        queue.add_chunk("abc", 3);
        queue.add_chunk("defgh", 5);
        queue.add_chunk("ij", 2);
        EXPECT_EQ(queue.available(), 10);
        char out[16] = {};
        EXPECT_TRUE(queue.read(out, 4));
        EXPECT_EQ(std::string(out, 4), "abcd");
        EXPECT_EQ(queue.available(), 6);
        // Seven bytes are asked for and six remain, so the read is refused whole and consumes
        // nothing.
        EXPECT_FALSE(queue.read(out, 7));
        EXPECT_EQ(queue.available(), 6);
        EXPECT_TRUE(queue.has_at_least(6));
        EXPECT_FALSE(queue.has_at_least(7));
        EXPECT_TRUE(queue.read(out, 0));
        EXPECT_TRUE(queue.read(out, 6));
        EXPECT_EQ(std::string(out, 6), "efghij");
        EXPECT_EQ(queue.available(), 0);
        EXPECT_FALSE(queue.has_at_least(0)); // no chunks at all
    }

    TEST(ChunkQueue, TakeAllGivesOnlyUnreadBytes)
    {
        ChunkQueue queue;
        queue.add_chunk("abc", 3);
        // One UTF-16 unit adds two bytes, d and zero, so c, d and zero are left after two bytes
        // are read.
        queue.add_chunk_wide(u"d", 1);
        char out[2];
        EXPECT_TRUE(queue.read(out, 2));
        String all;
        queue.take_all(all);
        EXPECT_EQ(text_of(all), std::string("cd\0", 3));
        EXPECT_EQ(all.capacity(), 5);
        EXPECT_EQ(queue.available(), 0);
        queue.take_all(all);
        EXPECT_EQ(all.length(), 0);
    }

    TEST(ChunkQueue, SingleUnreadChunkIsHandedOver)
    {
        ChunkQueue queue;
        String* chunk = queue.add_new_chunk();
        chunk->assign_bytes("hello", 5);
        const char* block = chunk->data();
        String all;
        queue.take_all(all);
        // The same address shows that the chunk's block passes to the result without a copy.
        EXPECT_EQ(all.data(), block);
        EXPECT_EQ(text_of(all), "hello");
    }

    TEST(ChunkQueue, EmptyChunksAreRefused)
    {
        ChunkQueue queue;
        queue.add_chunk("ab", 2);
        EXPECT_EQ(queue.add_chunk("x", 0), nullptr);
        EXPECT_EQ(queue.add_chunk_wide(u"x", -1), nullptr);
        EXPECT_EQ(queue.available(), 2);
        queue.clear();
        EXPECT_EQ(queue.available(), 0);
    }

} // namespace

} // namespace chunk_queue_test
