#pragma once

#include "framework/containers/list.h"
#include "framework/core/string.h"

#include <cstdint>

// A queue of byte chunks with a read offset into the first: a producer adds chunks, a consumer reads
// exact counts from the front or takes everything at once. The queue owns its chunks; a chunk is
// removed as soon as it has been read to its end. No locks: the owner guards a shared queue.
class ChunkQueue {
public:
    ChunkQueue() = default;
    ChunkQueue(const ChunkQueue&) = delete;
    ChunkQueue& operator=(const ChunkQueue&) = delete;
    ~ChunkQueue() { clear(); }

    // An empty chunk at the end, for the caller to fill.
    String* add_new_chunk();
    // A chunk holding a copy of n bytes (count units); n <= 0 adds nothing and gives null.
    String* add_chunk(const void* bytes, int32_t n);
    String* add_chunk_wide(const char16_t* units, int32_t count);

    int32_t available() const;
    bool has_at_least(int32_t n) const;

    // Copies and consumes the next n bytes; false (and nothing consumed) when fewer are unread.
    bool read(void* destination, int32_t n);
    // The target receives every unread byte and the queue becomes empty.
    void take_all(String& target);
    void clear();

private:
    int32_t m_read_offset = 0;
    List<String> m_chunks;
};
