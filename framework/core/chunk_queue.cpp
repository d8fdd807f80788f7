// The byte chunk queue.

#include "framework/core/chunk_queue.h"

#include <cstring>

// Keeps bytes as a list of separate strings and remembers how far the first one has been read, so
// consuming data moves an offset and shifts no memory. Producers append at the tail; a read copies
// from the head, drops a chunk at its end and sets the offset back to zero for the next one. The
// size queries sum the chunk lengths and subtract that one offset. Emptying the queue resets list
// and offset together, or the next first chunk would be read from its middle.
String* ChunkQueue::add_new_chunk()
{
    return m_chunks.add_ptr(nullptr);
}

String* ChunkQueue::add_chunk(const void* bytes, int32_t n)
{
    if (n <= 0 || !bytes)
        return nullptr;
    String* chunk = m_chunks.add_ptr(nullptr);
    chunk->assign_exact(bytes, n);
    return chunk;
}

String* ChunkQueue::add_chunk_wide(const char16_t* units, int32_t count)
{
    if (count <= 0 || count > 0x3fffffff)
        return nullptr;
    return add_chunk(units, 2 * count);
}

int32_t ChunkQueue::available() const
{
    auto& chunks = const_cast<List<String>&>(m_chunks);
    int64_t total = -static_cast<int64_t>(m_read_offset);
    IterationState state;
    for (String* chunk = chunks.iterate_first(state); chunk; chunk = chunks.iterate_next(state))
        total += chunk->length();
    return total < 0 ? 0 : static_cast<int32_t>(total);
}

bool ChunkQueue::has_at_least(int32_t n) const
{
    auto& chunks = const_cast<List<String>&>(m_chunks);
    if (chunks.count() == 0)
        return false;
    int64_t total = -static_cast<int64_t>(m_read_offset);
    IterationState state;
    for (String* chunk = chunks.iterate_first(state); chunk; chunk = chunks.iterate_next(state)) {
        total += chunk->length();
        if (total >= n)
            return true;
    }
    return total >= n;
}

bool ChunkQueue::read(void* destination, int32_t n)
{
    if (n <= 0)
        return true;
    // Testing the whole amount first makes a read all or nothing, and ensures that first() finds a
    // chunk on each pass of the loop.
    if (!has_at_least(n))
        return false;
    auto* out = static_cast<char*>(destination);
    int32_t copied = 0;
    while (copied < n) {
        String* chunk = m_chunks.first();
        const int32_t left = chunk->length() - m_read_offset;
        const int32_t take = n - copied < left ? n - copied : left;
        std::memcpy(out + copied, chunk->data() + m_read_offset, static_cast<size_t>(take));
        copied += take;
        m_read_offset += take;
        // An empty chunk, as add_new_chunk leaves it until filled, has nothing to copy and is
        // dropped here too.
        if (m_read_offset >= chunk->length()) {
            m_chunks.remove_first();
            m_read_offset = 0;
        }
    }
    return true;
}

void ChunkQueue::take_all(String& target)
{
    if (m_chunks.count() == 0) {
        target.clear();
        return;
    }
    // A single chunk not yet read from needs no joining copy.
    if (m_chunks.count() == 1 && m_read_offset == 0) {
        target.take(*m_chunks.first());
        clear();
        return;
    }
    const int32_t total = available();
    String result;
    char* out = result.set_length_exact(total);
    int32_t offset = m_read_offset;
    IterationState state;
    for (String* chunk = m_chunks.iterate_first(state); chunk; chunk = m_chunks.iterate_next(state)) {
        const int32_t n = chunk->length() - offset;
        if (n > 0) {
            std::memcpy(out, chunk->data() + offset, static_cast<size_t>(n));
            out += n;
        }
        offset = 0;
    }
    clear();
    target.take(result);
}

void ChunkQueue::clear()
{
    m_chunks.clear();
    m_read_offset = 0;
}
