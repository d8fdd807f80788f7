// The block heap and the record layer of RecordFile.
//
// Map: heap_* and block_* keep the chain of blocks (first fit, split, merge); records_init and
// record_header_* keep the record header in the first block and the index block it points to;
// record_begin opens a block at the end of the heap, the archive's entry writers fill it through
// record_bytes_write, and record_end closes it, frees a replaced old block and moves the new one into
// the first free block that fits. record_read parses a record's block from memory (glob_table.cpp).
#include "framework/persistence/record_file.h"

#include "framework/core/memory.h"
#include "framework/platform/file_operations.h"
#include "framework/platform/file_result.h"

#include <algorithm>
#include <cstring>
#include <fcntl.h>

namespace {

// The bytes are copied in the processor's own order, so the heap's layout on disk follows that
// order. memcpy also allows any alignment, which the headers need: their 32-bit fields start at
// odd or otherwise unaligned offsets such as 1, 5 and 9.
void put_u16(uint8_t* at, uint16_t value)
{
    std::memcpy(at, &value, 2);
}

void put_i32(uint8_t* at, int32_t value)
{
    std::memcpy(at, &value, 4);
}

int32_t get_i32(const uint8_t* at)
{
    int32_t value;
    std::memcpy(&value, at, 4);
    return value;
}

// All three multipliers are odd, so multiplying by them modulo 2^64 maps different values to
// different values and loses nothing. Fingerprints are compared only by equality, so both sides
// must be computed with the same constants.
constexpr uint64_t DIGEST_PRIME_1 = 0x9E3779B185EBCA87ULL;
constexpr uint64_t DIGEST_PRIME_2 = 0xC2B2AE3D27D4EB4FULL;
constexpr uint64_t DIGEST_PRIME_3 = 0x165667B19E3779F9ULL;

// bits must lie from 1 to 63: with 0 the right shift would be by 64, which C++ leaves undefined.
uint64_t rotate_left(uint64_t value, int bits)
{
    return (value << bits) | (value >> (64 - bits));
}

// One step of a lane, used for input words by digest_stripes and, from a lane of 0, for folding
// the lanes together in ByteDigest::value.
uint64_t digest_round(uint64_t lane, uint64_t input)
{
    return rotate_left(lane + input * DIGEST_PRIME_2, 31) * DIGEST_PRIME_1;
}

uint64_t get_u64(const uint8_t* at)
{
    uint64_t value;
    std::memcpy(&value, at, 8);
    return value;
}

// Consumes 32 bytes per stripe, 8 for each of four independent lanes, so that the processor can
// work on them side by side. The lanes are held in locals during the loop and stored back once;
// with 0 stripes they come back unchanged.
void digest_stripes(uint64_t* lanes, const uint8_t* bytes, size_t stripes)
{
    uint64_t a = lanes[0], b = lanes[1], c = lanes[2], d = lanes[3];
    for (size_t i = 0; i < stripes; ++i, bytes += 32) {
        a = digest_round(a, get_u64(bytes));
        b = digest_round(b, get_u64(bytes + 8));
        c = digest_round(c, get_u64(bytes + 16));
        d = digest_round(d, get_u64(bytes + 24));
    }
    lanes[0] = a;
    lanes[1] = b;
    lanes[2] = c;
    lanes[3] = d;
}

} // namespace

// The result depends only on the sequence of bytes, not on how it is cut into calls, because a
// partial stripe waits in m_tail. With 20 bytes waiting, adding 50 takes 12 to complete a stripe,
// digests one more stripe of 32 and keeps the last 6 as the new tail. The writer relies on this: a
// save and its check may flush at different places.
void ByteDigest::add(const uint8_t* bytes, size_t n)
{
    // Leaves before the pointer is used, since an empty addition may come without a buffer.
    if (n == 0)
        return;
    m_length += n;
    if (m_tail_length > 0) {
        const size_t taken = std::min(n, sizeof m_tail - m_tail_length);
        std::memcpy(m_tail + m_tail_length, bytes, taken);
        m_tail_length += taken;
        bytes += taken;
        n -= taken;
        if (m_tail_length < sizeof m_tail)
            return;
        digest_stripes(m_lanes, m_tail, 1);
        m_tail_length = 0;
    }
    digest_stripes(m_lanes, bytes, n / 32);
    m_tail_length = n % 32;
    std::memcpy(m_tail, bytes + n - m_tail_length, m_tail_length);
}

// Works on copies and leaves the lanes and the tail alone, so more bytes can be added afterwards.
// The lanes are rotated by different amounts so that swapping two of them changes the result, then
// the total length and the waiting tail bytes go in, and the last shifts spread high bits into low
// ones.
uint64_t ByteDigest::value() const
{
    uint64_t hash = rotate_left(m_lanes[0], 1) + rotate_left(m_lanes[1], 7) + rotate_left(m_lanes[2], 12)
        + rotate_left(m_lanes[3], 18);
    for (const uint64_t lane : m_lanes)
        hash = (hash ^ digest_round(0, lane)) * DIGEST_PRIME_1 + DIGEST_PRIME_3;
    hash += m_length;
    for (size_t i = 0; i < m_tail_length; ++i)
        hash = rotate_left(hash ^ (m_tail[i] * DIGEST_PRIME_3), 11) * DIGEST_PRIME_1;
    hash ^= hash >> 33;
    hash *= DIGEST_PRIME_2;
    hash ^= hash >> 29;
    hash *= DIGEST_PRIME_3;
    return hash ^ (hash >> 32);
}

RecordFile::RecordFile()
    : m_archive(*this)
{
}

// Closing here lets an unfinished record give its block back while the members that describe it
// still exist; by the time the base class is destroyed they are gone.
RecordFile::~RecordFile()
{
    close();
}

// The parameter is 64 bits wide so that callers can subtract BLOCK_HEADER_SIZE from any stored
// 32-bit number without overflow. The upper bound leaves room for a block header behind the
// position, and the lower one keeps blocks off the heap header.
bool RecordFile::position_plausible(int64_t position) const
{
    return position >= HEAP_HEADER_SIZE && position <= INT32_MAX - BLOCK_HEADER_SIZE;
}

// ---- Heap level ----

bool RecordFile::heap_create(const String& path, uint32_t open_flags)
{
    // Closing first also clears the chain, index and writer state of the file that was open
    // before, which the new heap must not inherit.
    close();
    if (FileObject::open(path, open_flags) != FILE_OK)
        return false;
    if (!heap_init()) {
        close();
        return false;
    }
    return true;
}

// Positions of 0 stand for an empty chain; block_allocate sees that and puts the first block right
// behind the heap header.
bool RecordFile::heap_init()
{
    m_heap_magic = HEAP_MAGIC;
    m_first_block = 0;
    m_last_block = 0;
    return heap_header_write();
}

// A reader lets others read and write the file meanwhile, while an open for writing asks for no
// sharing. The result tells a file that could not be opened from one that opened but is no heap;
// in both cases no file stays open.
int32_t RecordFile::heap_open(const String& path, bool read_only)
{
    close();
    const uint32_t flags = read_only ? FILE_OPEN_EXISTING | FILE_NO_WRITE | FILE_SHARE_READ | FILE_SHARE_WRITE
                                     : FILE_OPEN_EXISTING;
    if (FileObject::open(path, flags) != FILE_OK)
        return HEAP_OPEN_FAILED;
    if (!heap_header_check()) {
        close();
        return HEAP_OPEN_BAD_HEADER;
    }
    return HEAP_OPEN_OK;
}

// Only the magic is judged here. The first and last positions are taken as they stand, and
// record_header_read checks them against the chain before anything relies on them.
bool RecordFile::heap_header_check()
{
    uint8_t bytes[HEAP_HEADER_SIZE];
    if (!is_open() || !seek(0) || !read(bytes, HEAP_HEADER_SIZE))
        return false;
    std::memcpy(&m_heap_magic, bytes, 2);
    m_first_block = get_i32(bytes + 2);
    m_last_block = get_i32(bytes + 6);
    return m_heap_magic == HEAP_MAGIC;
}

// Must follow each change of m_first_block or m_last_block. Otherwise the chain on disk would end
// at a different block than the header names, and chain_is_whole would refuse the file at the next
// open.
bool RecordFile::heap_header_write()
{
    uint8_t bytes[HEAP_HEADER_SIZE];
    put_u16(bytes, m_heap_magic);
    put_i32(bytes + 2, m_first_block);
    put_i32(bytes + 6, m_last_block);
    return is_open() && seek(0) && write(bytes, HEAP_HEADER_SIZE);
}

// A position of -1 reads at the file's current place, and 0 is refused because the heap header
// lies there. The fields fill bytes 0 to 16: state, used, capacity, next, previous. The header is
// filled even when the result is false, so callers must not use it then.
bool RecordFile::block_header_read(BlockHeader& header, int32_t position)
{
    if (!is_open() || position == 0 || position < -1)
        return false;
    if (position > 0 && !seek(position))
        return false;
    uint8_t bytes[BLOCK_HEADER_SIZE];
    if (!read(bytes, BLOCK_HEADER_SIZE))
        return false;
    header.state = bytes[0];
    header.used = get_i32(bytes + 1);
    header.capacity = get_i32(bytes + 5);
    header.next = get_i32(bytes + 9);
    header.previous = get_i32(bytes + 13);
    return (header.state == BLOCK_FREE || header.state == BLOCK_USED) && header.used >= 0
        && header.capacity >= header.used;
}

// Takes positions as block_header_read does, with -1 for the current place. The fields are written
// unchecked, so the caller must already have made links and capacity agree with the neighbouring
// blocks.
bool RecordFile::block_header_write(const BlockHeader& header, int32_t position)
{
    if (!is_open() || position == 0 || position < -1)
        return false;
    if (position > 0 && !seek(position))
        return false;
    uint8_t bytes[BLOCK_HEADER_SIZE];
    bytes[0] = header.state;
    put_i32(bytes + 1, header.used);
    put_i32(bytes + 5, header.capacity);
    put_i32(bytes + 9, header.next);
    put_i32(bytes + 13, header.previous);
    return write(bytes, BLOCK_HEADER_SIZE);
}

// Reads a header and checks what the heap operations rely on: it validates, its links point forward
// and backward within 32-bit offsets (so a walk always ends), and, with need_used, it is in use.
bool RecordFile::block_header_read_valid(BlockHeader& header, int32_t position, bool need_used)
{
    if (!position_plausible(position) || !block_header_read(header, position))
        return false;
    if (need_used && !block_is_used(header))
        return false;
    // Blocks are contiguous: a block's successor starts right behind its data.
    if (header.next != 0 && int64_t(header.next) != int64_t(position) + BLOCK_HEADER_SIZE + header.capacity)
        return false;
    if (header.next != 0 && !position_plausible(header.next))
        return false;
    if (header.previous != 0 && (header.previous >= position || !position_plausible(header.previous)))
        return false;
    // Added up in 64 bits, since a damaged capacity near INT32_MAX would overflow a 32-bit sum and
    // could pass the check.
    return int64_t(position) + BLOCK_HEADER_SIZE + header.capacity <= INT32_MAX;
}

// Walks from the first block, one header read per block. Positions only rise along the chain, so
// the walk can stop as soon as it passes the one asked for: with blocks at 10 and 37, asking for
// 20 ends at 37 with false. A header that does not validate also gives false.
bool RecordFile::block_in_chain(int64_t position)
{
    if (!position_plausible(position))
        return false;
    for (int64_t walk = m_first_block; walk != 0 && walk <= position;) {
        if (walk == position)
            return true;
        BlockHeader header;
        if (!block_header_read_valid(header, int32_t(walk), false))
            return false;
        walk = header.next;
    }
    return false;
}

// Follows the forward links and requires each back link to name the block just left and the final
// block to be m_last_block. The valid headers make the position rise at each step, so the loop
// ends; an empty chain fails on its first read, because position 0 is not plausible.
bool RecordFile::chain_is_whole()
{
    int32_t previous = 0;
    int32_t position = m_first_block;
    for (;;) {
        BlockHeader header;
        if (!block_header_read_valid(header, position, false) || header.previous != previous)
            return false;
        if (header.next == 0)
            return position == m_last_block;
        previous = position;
        position = header.next;
    }
}

// slot is a data position, as the index stores it, while the chain is walked by header positions,
// hence the subtraction. The check moves the file position, so callers seek again before their
// next read or write.
bool RecordFile::record_block_is_own(int32_t n, int32_t slot)
{
    // A record's block is a block of the chain that is neither the record header's nor the index's and
    // that no other slot names; a damaged index that breaks this would free a block still in use.
    if (slot == first_data_position() || slot == m_index_position
        || !block_in_chain(int64_t(slot) - BLOCK_HEADER_SIZE))
        return false;
    String slots;
    char* bytes = slots.try_set_length(4 * m_record_count);
    if (!bytes || !seek(m_index_position) || !read(bytes, 4 * m_record_count))
        return false;
    for (int32_t i = 0; i < m_record_count; ++i) {
        int32_t other;
        std::memcpy(&other, bytes + 4 * i, 4);
        if (i != n && other == slot)
            return false;
    }
    return true;
}

// Changes the state byte alone. Splitting and merging write 0 here over a header that has just
// become part of another block's data.
bool RecordFile::header_state_write(int32_t position, uint8_t state)
{
    return seek(position) && write(&state, 1);
}

// First fit over the chain. Returns the position of the block's data, not of its header, or 0 on
// failure or for a size below 1. The contents are not cleared: a reused block still shows what lay
// there before.
int32_t RecordFile::block_allocate(int32_t n)
{
    if (!is_open() || n <= 0)
        return 0;
    // The block is written before the heap header that names it, so the header does not point at a
    // block not yet there.
    if (m_first_block == 0) {
        BlockHeader header { BLOCK_USED, n, n, 0, 0 };
        if (!block_header_write(header, HEAP_HEADER_SIZE))
            return 0;
        m_first_block = m_last_block = HEAP_HEADER_SIZE;
        if (!heap_header_write())
            return 0;
        return HEAP_HEADER_SIZE + BLOCK_HEADER_SIZE;
    }
    int32_t position = m_first_block;
    BlockHeader header;
    for (;;) {
        if (!block_header_read_valid(header, position, false))
            return 0;
        if (block_is_used(header)) {
            if (header.next == 0)
                break; // append after this used last block
            position = header.next;
            continue;
        }
        if (header.next == 0) {
            // Nothing lies behind the last block, so its capacity can be set freely up or down;
            // the file grows when the data is written.
            header.capacity = n; // a free last block is taken whatever its capacity
        } else if (header.capacity >= n) {
            const int32_t spare = header.capacity - n;
            // block_split places the spare block right behind header.used, so the new length must
            // be set before the call.
            header.used = n;
            // A small remainder stays in the block as unused capacity. The capacity must then keep
            // its full value, because the successor has to start exactly where this block's
            // capacity ends.
            if (spare > BLOCK_SPLIT_SPARE && !block_split(header, position))
                return 0;
        } else {
            position = header.next;
            continue;
        }
        header.state = BLOCK_USED;
        header.used = n;
        if (!block_header_write(header, position))
            return 0;
        // The capacity of the last block changed or its state did, and the heap header is written
        // again to name it as the end of the chain.
        if (header.next == 0) {
            m_last_block = position;
            if (!heap_header_write())
                return 0;
        }
        return position + BLOCK_HEADER_SIZE;
    }
    // position is a used last block: cut it to its used length and append the new block after it.
    const int64_t appended = int64_t(position) + BLOCK_HEADER_SIZE + header.used;
    if (appended + BLOCK_HEADER_SIZE + n > INT32_MAX)
        return 0;
    // Cutting the capacity to the used length keeps the chain contiguous, since the new block
    // starts right behind the used bytes rather than behind the old capacity.
    header.capacity = header.used;
    header.next = int32_t(appended);
    BlockHeader fresh { BLOCK_USED, n, n, 0, position };
    if (!block_header_write(header, position) || !block_header_write(fresh, int32_t(appended)))
        return 0;
    m_last_block = int32_t(appended);
    if (!heap_header_write())
        return 0;
    return int32_t(appended) + BLOCK_HEADER_SIZE;
}

// Turns the capacity beyond header.used into a free block. The caller must have made sure that the
// surplus exceeds a block header, and must write header itself afterwards, as only the copy in
// memory is changed. A block at 10 with 100 used of 300 and its successor at 327 gets a spare at
// 127 with capacity 183, which again ends at 327.
bool RecordFile::block_split(BlockHeader& header, int32_t position)
{
    // The last block has no successor to keep in place, so its caller just sets the capacity
    // instead of leaving a free block behind.
    if (header.next == 0)
        return true;
    const int32_t free_position = position + BLOCK_HEADER_SIZE + header.used;
    BlockHeader spare { BLOCK_FREE, 0, header.capacity - header.used - BLOCK_HEADER_SIZE, header.next,
        position };
    BlockHeader successor;
    if (!block_header_read_valid(successor, header.next, false))
        return false;
    if (block_is_used(successor)) {
        successor.previous = free_position;
        if (!block_header_write(successor, header.next))
            return false;
    } else {
        // A free successor is swallowed so that no two free blocks stand side by side. Its header
        // becomes capacity too: a spare of 183 before a free block of 40 grows to 183 + 17 + 40 =
        // 240.
        spare.capacity += BLOCK_HEADER_SIZE + successor.capacity;
        if (!header_state_write(header.next, 0))
            return false;
        spare.next = successor.next;
        if (successor.next != 0) {
            BlockHeader after;
            if (!block_header_read_valid(after, successor.next, false))
                return false;
            after.previous = free_position;
            if (!block_header_write(after, successor.next))
                return false;
        } else {
            // The swallowed block was the last one, so the spare now ends the chain and the heap
            // header must say so.
            m_last_block = free_position;
            if (!heap_header_write())
                return false;
        }
    }
    if (!block_header_write(spare, free_position))
        return false;
    // Now the capacity ends where the spare block starts, which is what block_header_read_valid
    // demands of the link set next.
    header.capacity = header.used;
    header.next = free_position;
    return true;
}

// Merges the block with a free successor first and then with a free predecessor, so the
// predecessor takes over both at once. The data bytes are not wiped. A position that is not that
// of a used block's data is refused, which also catches freeing the same block twice while its
// header still stands.
bool RecordFile::block_free(int32_t data_position)
{
    if (!position_plausible(int64_t(data_position) - BLOCK_HEADER_SIZE))
        return false;
    const int32_t position = data_position - BLOCK_HEADER_SIZE;
    BlockHeader block;
    if (!is_open() || !block_header_read_valid(block, position, true))
        return false;
    if (block.next != 0) {
        BlockHeader successor;
        if (!block_header_read_valid(successor, block.next, false))
            return false;
        if (!block_is_used(successor)) {
            if (!header_state_write(block.next, 0))
                return false;
            // The successor's header becomes data space as well. Free blocks are merged whenever
            // they arise, so the block behind a free successor needs only its back link changed.
            block.capacity += BLOCK_HEADER_SIZE + successor.capacity;
            block.next = successor.next;
            if (successor.next != 0) {
                BlockHeader after;
                if (!block_header_read_valid(after, successor.next, false))
                    return false;
                after.previous = position;
                if (!block_header_write(after, successor.next))
                    return false;
            } else {
                m_last_block = position;
                if (!heap_header_write())
                    return false;
            }
        }
    }
    if (block.previous != 0) {
        BlockHeader predecessor;
        if (!block_header_read_valid(predecessor, block.previous, false))
            return false;
        // The free predecessor takes the whole range and this block's header disappears. Whatever
        // now follows must point back to the predecessor; when nothing follows, the predecessor
        // becomes the last block, even if the step above has just named this one.
        if (!block_is_used(predecessor)) {
            predecessor.next = block.next;
            predecessor.capacity += block.capacity + BLOCK_HEADER_SIZE;
            if (!header_state_write(position, 0) || !block_header_write(predecessor, block.previous))
                return false;
            if (block.next != 0) {
                BlockHeader after;
                if (!block_header_read_valid(after, block.next, false))
                    return false;
                after.previous = block.previous;
                return block_header_write(after, block.next);
            }
            m_last_block = block.previous;
            return heap_header_write();
        }
    }
    block.state = BLOCK_FREE;
    block.used = 0;
    return block_header_write(block, position);
}

// Returns the data position, which may differ from the one given, or 0 on failure; callers must
// store the result. A position of 0 or less simply allocates. Bytes added by growing are
// undefined, so record_begin zeroes its new index slots itself.
int32_t RecordFile::block_resize(int32_t data_position, int32_t n)
{
    if (data_position <= 0)
        return block_allocate(n);
    if (!is_open() || n <= 0 || !position_plausible(int64_t(data_position) - BLOCK_HEADER_SIZE))
        return 0;
    const int32_t position = data_position - BLOCK_HEADER_SIZE;
    BlockHeader block;
    if (!block_header_read_valid(block, position, false))
        return 0;
    if (!block_is_used(block) || block.used == n)
        return data_position;
    if (block.next == 0) {
        block.used = n;
        block.capacity = n;
        return block_header_write(block, position) ? data_position : 0;
    }
    // Covers growing into spare capacity as well as shrinking: with 40 used of 60, a request for
    // 50 only changes the used length.
    if (n <= block.capacity) {
        block.used = n;
        if (block.capacity - n > BLOCK_SPLIT_SPARE && !block_split(block, position))
            return 0;
        return block_header_write(block, position) ? data_position : 0;
    }
    // The bytes must be in memory before the block is freed, because freeing merges it with its
    // neighbours and the new allocation may overlap the old place.
    String data;
    if (!block_data_read(data_position, data) || !block_free(data_position))
        return 0;
    const int32_t moved = block_allocate(n);
    if (moved == 0)
        return 0;
    const int32_t kept = data.length() < n ? data.length() : n;
    if (kept > 0 && (!seek(moved) || !write(data.data(), kept)))
        return 0;
    return moved;
}

// Opens a block whose length is not known yet: it must be last in the chain so that it can grow
// with the writing. Until block_close_end gives it its length, no other block may be allocated, as
// that one would be placed inside the data being written. The file is left positioned at the data.
int32_t RecordFile::block_open_end()
{
    if (!is_open())
        return 0;
    if (m_last_block == 0) {
        const int32_t data_position = block_allocate(RECORD_HEADER_SIZE);
        return data_position != 0 && seek(data_position) ? data_position : 0;
    }
    BlockHeader last;
    if (!block_header_read_valid(last, m_last_block, false) || last.next != 0)
        return 0;
    // A free last block is reused as it is. It stays marked free while the data is written, and
    // block_close_end turns it into a used one.
    if (!block_is_used(last)) {
        const int32_t data_position = m_last_block + BLOCK_HEADER_SIZE;
        return seek(data_position) ? data_position : 0;
    }
    const int64_t appended = int64_t(m_last_block) + BLOCK_HEADER_SIZE + last.used;
    if (!position_plausible(appended))
        return 0;
    // The used last block loses its spare capacity, so the new block starts right behind its data:
    // a last block at 37 with 40 bytes used puts the next one at 37 + 17 + 40 = 94.
    last.capacity = last.used;
    last.next = int32_t(appended);
    BlockHeader fresh { BLOCK_USED, 0, 0, 0, m_last_block };
    if (!block_header_write(last, m_last_block) || !block_header_write(fresh, int32_t(appended)))
        return 0;
    m_last_block = int32_t(appended);
    if (!heap_header_write())
        return 0;
    const int32_t data_position = int32_t(appended) + BLOCK_HEADER_SIZE;
    return seek(data_position) ? data_position : 0;
}

// end is the file position right behind the last data byte, from which the length follows: for a
// last block at 94 and an end of 161 it is 161 - 94 - 17 = 50. An end before the block's data is
// refused.
bool RecordFile::block_close_end(int32_t end)
{
    BlockHeader last;
    if (!is_open() || m_last_block == 0 || !block_header_read_valid(last, m_last_block, false))
        return false;
    const int32_t length = end - m_last_block - BLOCK_HEADER_SIZE;
    if (length < 0)
        return false;
    last.state = BLOCK_USED;
    last.used = length;
    last.capacity = length;
    return block_header_write(last, m_last_block);
}

// Moves a finished block into the first gap that takes it, by freeing it and allocating the same
// length again. Returns the data position it has then, or 0. The bytes are read ahead only when a
// move is certain.
int32_t RecordFile::block_relocate(int32_t data_position)
{
    if (!position_plausible(int64_t(data_position) - BLOCK_HEADER_SIZE))
        return 0;
    const int32_t position = data_position - BLOCK_HEADER_SIZE;
    BlockHeader block;
    if (!is_open() || !block_header_read_valid(block, position, true))
        return 0;
    const int32_t n = block.used;
    if (n <= 0)
        return 0;
    // First fit lands in an earlier block only when a free block before this one is large enough or is
    // its direct predecessor (which absorbs it). Otherwise the block stays where it is and its bytes,
    // which freeing and allocating never touch, need not be read and written again.
    bool moves = false;
    for (int32_t walk = m_first_block; walk != 0 && walk < position;) {
        BlockHeader header;
        if (!block_header_read_valid(header, walk, false))
            return 0;
        // A direct free predecessor counts even when it is too small by itself: a gap of 30 before
        // a block of 50 merges with it into 30 + 17 + 50 = 97 and then holds the 50.
        if (!block_is_used(header) && (header.capacity >= n || header.next == position)) {
            moves = true;
            break;
        }
        walk = header.next;
    }
    String data;
    if (moves && !block_data_read(data_position, data))
        return 0;
    if (!block_free(data_position))
        return 0;
    const int32_t placed = block_allocate(n);
    if (placed == 0)
        return 0;
    if (placed != data_position) {
        // Without an earlier fitting block the allocation lands here again; anything else means the
        // chain is damaged, and the bytes were not kept.
        if (!moves || data.length() != n)
            return 0;
        if (!seek(placed) || !write(data.data(), n))
            return 0;
    }
    return placed;
}

// Clears data first, so a failure never leaves old bytes in it. An empty block is a success with
// empty data.
bool RecordFile::block_data_read(int32_t data_position, String& data)
{
    data.clear();
    if (!position_plausible(int64_t(data_position) - BLOCK_HEADER_SIZE))
        return false;
    const int32_t position = data_position - BLOCK_HEADER_SIZE;
    BlockHeader block;
    if (!is_open() || !block_header_read_valid(block, position, false))
        return false;
    if (block.used == 0)
        return true;
    // The header's length is trusted only as far as the file reaches.
    if (int64_t(data_position) + block.used > size64())
        return false;
    char* bytes = data.try_set_length(block.used);
    if (!bytes)
        return false;
    if (!seek(data_position) || !read(bytes, block.used)) {
        data.clear();
        return false;
    }
    return true;
}

// With null data the block is only reserved and its contents stay undefined.
int32_t RecordFile::block_allocate_write(int32_t n, const void* data)
{
    const int32_t data_position = block_allocate(n);
    if (data_position == 0)
        return 0;
    if (data && (!seek(data_position) || !write(data, n)))
        return 0;
    return data_position;
}

// Returns 0 when no file is open or the heap is empty, which first_data_seek passes on as a
// failure.
int32_t RecordFile::first_data_position() const
{
    if (!is_open() || !position_plausible(m_first_block))
        return 0;
    return m_first_block + BLOCK_HEADER_SIZE;
}

bool RecordFile::first_data_seek()
{
    const int32_t position = first_data_position();
    return position != 0 && seek(position);
}

// ---- Record level ----

bool RecordFile::create(const String& path)
{
    return heap_create(path) && records_init();
}

bool RecordFile::create_beside(const String& target)
{
    if (heap_create(target, FILE_NAME_TEMP_BESIDE) && records_init())
        return true;
    // A file made but not begun goes again.
    const String made = path_wide();
    // The name was fetched while the file was still open, because the file is closed before it is
    // deleted under that name.
    close();
    if (!made.is_empty())
        file_delete_wide(made, 0);
    return false;
}

bool RecordFile::create_on(int descriptor, const String& path_wide)
{
    close();
    // The three steps depend on each other: the heap needs the adopted file, and the record header
    // block needs the empty heap.
    if (FileObject::adopt_new(descriptor, path_wide) && heap_init() && records_init())
        return true;
    close();
    return false;
}

// Must be the first allocation in a fresh heap, since the record header is found through the first
// block and not through a stored position. An index position of 0 means no index yet; record_begin
// creates it with the first record.
bool RecordFile::records_init()
{
    m_record_magic = RECORD_MAGIC;
    m_index_position = 0;
    m_record_count = 0;
    if (block_allocate(RECORD_HEADER_SIZE) == 0)
        return false;
    return record_header_write();
}

int32_t RecordFile::open(const String& path, bool read_only)
{
    const int32_t heap = heap_open(path, read_only);
    if (heap == HEAP_OPEN_FAILED)
        return RECORD_OPEN_FAILED;
    if (heap != HEAP_OPEN_OK)
        return RECORD_OPEN_BAD_HEADER;
    if (!record_header_read()) {
        // Closing also drops the numbers already taken from the damaged header, so later calls
        // cannot use them.
        close();
        return RECORD_OPEN_BAD_HEADER;
    }
    return RECORD_OPEN_OK;
}

bool RecordFile::record_header_read()
{
    // The heap must hold the record header block at 10 and a last block that ends the chain; the index
    // must be a used block large enough for every slot. Writing into a heap that breaks these would
    // overwrite bytes of other blocks.
    BlockHeader first;
    // chain_is_whole reads each block header once, so opening costs one pass over the chain. The
    // operations that follow rely on that pass having succeeded.
    if (m_first_block != HEAP_HEADER_SIZE || m_last_block < m_first_block
        || !block_header_read_valid(first, m_first_block, true) || first.used < RECORD_HEADER_SIZE
        || !chain_is_whole())
        return false;
    uint8_t bytes[RECORD_HEADER_SIZE];
    if (!first_data_seek() || !read(bytes, RECORD_HEADER_SIZE))
        return false;
    std::memcpy(&m_record_magic, bytes, 2);
    m_index_position = get_i32(bytes + 2);
    m_record_count = get_i32(bytes + 6);
    // Index slots are addressed as index position + 4 n: both must stay inside 32-bit offsets.
    if (m_record_magic != RECORD_MAGIC || m_record_count < 0 || m_index_position < 0
        || int64_t(m_index_position) + 4 * int64_t(m_record_count) > INT32_MAX)
        return false;
    // Without an index there can be no records; a count above 0 would make record_read look for
    // slots in the heap header.
    if (m_index_position == 0)
        return m_record_count == 0;
    BlockHeader index;
    // Each slot takes 4 bytes, so 3 records need an index block with at least 12 used. It may hold
    // more, which does no harm.
    return block_in_chain(m_index_position - BLOCK_HEADER_SIZE)
        && block_header_read_valid(index, m_index_position - BLOCK_HEADER_SIZE, true)
        && int64_t(index.used) >= 4 * int64_t(m_record_count);
}

bool RecordFile::record_header_write()
{
    uint8_t bytes[RECORD_HEADER_SIZE];
    put_u16(bytes, m_record_magic);
    put_i32(bytes + 2, m_index_position);
    put_i32(bytes + 6, m_record_count);
    return first_data_seek() && write(bytes, RECORD_HEADER_SIZE);
}

bool RecordFile::close()
{
    // Has to come before the state is reset, because it needs m_write_base and m_last_block.
    // Buffered bytes are dropped; the block is closed at the length that has been flushed, so that
    // it is a valid used block which block_free accepts.
    if (m_record_writing && is_open()) {
        // A record left unfinished gives its block back; a replaced record stays as it was.
        m_write_length = 0;
        if (block_close_end(m_write_base))
            (void)block_free(m_last_block + BLOCK_HEADER_SIZE);
    }
    reader_state_reset();
    writer_state_reset();
    m_write_bytes.reset();
    m_write_size = 0;
    m_writeback_early = false;
    // The file compared against belongs to the caller: only the pointer is dropped, and the file
    // stays open.
    m_compare = nullptr;
    m_compare_differs = false;
    m_compare_from = m_compare_end = 0;
    m_compare_bytes.reset();
    m_compare_pending.clear();
    m_digest = ByteDigest();
    m_written = RecordFingerprint();
    m_compare_expected = RecordFingerprint();
    m_heap_magic = 0;
    m_first_block = m_last_block = 0;
    m_record_magic = 0;
    m_index_position = 0;
    m_record_count = 0;
    // Closing a file that is not open counts as success, so close can be called at the start of
    // each open and on each failure path.
    if (!is_open())
        return true;
    return FileObject::close();
}

// The current table and group point into m_loaded, so they must be dropped together with it; the
// saved levels on the stacks would dangle in the same way.
void RecordFile::reader_state_reset()
{
    m_loaded.clear();
    m_current_table = nullptr;
    m_table_stack.clear();
    m_current_group = nullptr;
    m_group_stack.clear();
    m_table_number = 0;
    m_table_number_stack.clear();
}

// Leaves the buffer itself and its size alone, so that one allocation serves record after record.
// The capacity is 0 until record_begin works it out again.
void RecordFile::writer_state_reset()
{
    m_record_writing = false;
    m_replaced_data_position = 0;
    m_entry_count = 0;
    m_entry_count_over = false;
    m_entry_count_stack.clear();
    m_entry_placeholder_stack.clear();
    m_table_count = 0;
    m_table_count_stack.clear();
    m_table_placeholder_stack.clear();
    m_write_length = 0;
    m_write_capacity = 0;
    m_write_base = 0;
}

// Loads record n as the current table, replacing the one loaded before; pointers into that one are
// invalid afterwards, also when this call fails. An index slot of 0 means the record does not
// exist.
bool RecordFile::record_read(int32_t n)
{
    reader_state_reset();
    if (!is_open() || n < 0 || n >= m_record_count || m_index_position <= 0)
        return false;
    if (int64_t(m_index_position) + 4 * int64_t(n) + 4 > size64())
        return false;
    int32_t slot = 0;
    if (!seek(m_index_position + 4 * n) || !read(&slot, 4) || slot <= 0)
        return false;
    // The record's bytes go straight into the loaded table's arena, where its names and texts stay.
    BlockHeader block;
    if (!position_plausible(int64_t(slot) - BLOCK_HEADER_SIZE)
        || !block_header_read_valid(block, slot - BLOCK_HEADER_SIZE, false))
        return false;
    // The header's length is trusted only as far as the file reaches.
    if (int64_t(slot) + block.used > size64())
        return false;
    // A large record is mapped rather than read: its long texts (a library's table) then stay the
    // file's pages and are never copied.
    if (block.used >= RECORD_MAPPED_FROM && !m_record_writing) {
        // When the mapping cannot be had, the record is read in the ordinary way below.
        if (uint8_t* mapped = glob_table_bytes_map(m_loaded, handle(), slot, block.used)) {
            m_current_table = &m_loaded;
            return glob_table_parse_mapped(mapped, block.used, m_loaded) >= 0;
        }
    }
    uint8_t* bytes = glob_table_bytes_reserve(m_loaded, block.used);
    if (!bytes || !seek(slot))
        return false;
    // Read while parsing: each chunk is parsed while it is still in the processor's cache.
    const GlobTableFill fill {
        [](void* file, uint8_t* out, int32_t n) { return static_cast<RecordFile*>(file)->read(out, n); }, this
    };
    const bool parsed = glob_table_parse_streamed(bytes, block.used, m_loaded, fill) >= 0;
    m_current_table = &m_loaded;
    return parsed;
}

// Reads a table that starts at the file's current position. Its length is not known beforehand, so
// everything up to the end of the file is read, and the parser reports how much of it the table
// used. The position then goes right behind the table, so that a following one can be read next.
bool RecordFile::table_read(GlobTable& table)
{
    table.clear();
    if (!is_open())
        return false;
    const int32_t position = tell();
    const int64_t rest = size64() - position;
    if (position < 0 || rest <= 0 || rest > INT32_MAX)
        return false;
    uint8_t* bytes = glob_table_bytes_reserve(table, int32_t(rest));
    if (!bytes || !read(bytes, int32_t(rest)))
        return false;
    const int32_t used = glob_table_parse_in_place(bytes, int32_t(rest), table);
    if (used < 0)
        return false;
    return seek(position + used);
}

// The record number stays valid with a slot of 0, and the count does not shrink, so the numbers of
// later records do not change. Freeing a record that is already empty succeeds.
bool RecordFile::record_free(int32_t n)
{
    if (!is_open() || n < 0 || n >= m_record_count || m_index_position <= 0)
        return false;
    int32_t slot = 0;
    if (!seek(m_index_position + 4 * n) || !read(&slot, 4))
        return false;
    if (slot != 0 && (!record_block_is_own(n, slot) || !block_free(slot)))
        return false;
    const int32_t zero = 0;
    return seek(m_index_position + 4 * n) && write(&zero, 4);
}

bool RecordFile::record_begin(int32_t n)
{
    // The bound on n keeps (n + 1) * 4 inside 32 bits. Only one record can be written at a time,
    // because its block has to stay the last one.
    if (!is_open() || n < 0 || n >= INT32_MAX / 4 - 1 || m_record_writing)
        return false;
    writer_state_reset();
    if (n < m_record_count) {
        // The old block is freed by record_end, once the new table is complete.
        if (!seek(m_index_position + 4 * n) || !read(&m_replaced_data_position, 4))
            return false;
    } else {
        // The index must grow before block_open_end is called, since it may itself move to the end
        // of the heap. Writing record 3 with 1 record present makes the index 16 bytes long and
        // zeroes the 12 from offset 4; records 1 and 2 then exist as empty slots.
        const int32_t index = block_resize(m_index_position, (n + 1) * 4);
        if (index == 0)
            return false;
        const int32_t added = n + 1 - m_record_count;
        String zeros;
        zeros.set_length(added * 4);
        std::memset(zeros.buffer(), 0, size_t(added) * 4);
        if (!seek(index + 4 * m_record_count) || !write(zeros.data(), added * 4))
            return false;
        m_index_position = index;
        m_record_count = n + 1;
        if (!record_header_write())
            return false;
    }
    m_record_number = n;
    const int32_t start = block_open_end();
    if (start == 0)
        return false;
    m_record_start = start;
    m_write_base = start;
    if (m_compare)
        m_compare_from = start;
    m_digest = ByteDigest();
    // The fingerprint starts as an empty range at the record's first byte. It grows only while the
    // bytes arrive without gaps, see record_bytes_written.
    m_written = RecordFingerprint { true, start, start, 0 };
    m_record_writing = true;
    if (!m_write_bytes) {
        m_write_bytes = write_bytes_make(WRITE_BUFFER_FIRST);
        m_write_size = WRITE_BUFFER_FIRST;
    }
    record_capacity_update();
    // The record opens with its number of entries, which is known only at the end; record_end
    // patches it in at m_record_start.
    const int32_t placeholder = 0;
    return record_bytes_write(&placeholder, 4);
}

bool RecordFile::record_end()
{
    if (!is_open() || !m_record_writing)
        return false;
    const int32_t replaced = m_replaced_data_position;
    m_replaced_data_position = 0;
    const bool readable = !m_entry_count_over && m_entry_count <= GLOB_ENTRY_COUNT_MAX;
    // The count is patched before the flush, so in a short record it is still in the buffer and
    // costs no extra write.
    const bool complete = record_int32_patch(m_record_start, m_entry_count) && record_bytes_flush();
    m_record_writing = false;
    m_write_length = 0;
    m_write_capacity = 0;
    if (!complete)
        return false;
    if (!block_close_end(m_write_base))
        return false;
    if (!readable) {
        // A table holds more entries than a reader takes: no open could read the record, so it is not
        // kept. Its block is given back and the file keeps the record it had.
        m_written.valid = false;
        // The new block is given back and the index slot is left untouched, so it still names the
        // old block, which has not been freed at this point.
        block_free(m_record_start);
        return false;
    }
    // The old block goes before the new one is placed, so that the new record can move into the
    // space of the one it replaces and the file does not grow with each save.
    if (replaced != 0 && (!record_block_is_own(m_record_number, replaced) || !block_free(replaced)))
        return false;
    const int32_t placed = block_relocate(m_record_start);
    if (placed == 0)
        return false;
    m_written.digest = m_digest.value();
    // Bytes moved into an earlier free block lie elsewhere than where they were written.
    if (placed != m_record_start)
        m_written.valid = false;
    // The slot is written last, because relocation decides the final position.
    return seek(m_index_position + 4 * m_record_number) && write(&placed, 4);
}

// ---- The record writer's buffer ----

bool RecordFile::record_bytes_write_slow(const void* bytes, int32_t n)
{
    if (!m_record_writing) {
        // Outside a record the entry writers write straight at the file's position.
        return is_open() && write(bytes, n);
    }
    if (n <= 0)
        return n == 0;
    // Data positions are 32-bit, so a record may not reach past INT32_MAX; refusing here keeps the
    // later sums from overflowing.
    if (int64_t(record_write_position()) + n > INT32_MAX)
        return false;
    // Growing is tried before flushing: a small record stays in memory until record_end, and its
    // count placeholders can be patched there.
    if (n <= record_room_most() - m_write_length && record_buffer_grow(m_write_length + n)) {
        std::memcpy(m_write_bytes.get() + m_write_length, bytes, size_t(n));
        m_write_length += n;
        return true;
    }
    // From here the buffer is empty and m_write_base is the position at which these bytes belong.
    if (!record_bytes_flush())
        return false;
    if (n >= WRITE_BUFFER_FLUSH) {
        // More than the buffer holds goes to the file as it is.
        if (m_compare ? !record_bytes_compare(m_write_base, static_cast<const uint8_t*>(bytes), n)
                      : !seek(m_write_base) || !write(bytes, n))
            return false;
        record_bytes_written(m_write_base, static_cast<const uint8_t*>(bytes), n);
        m_write_base += n;
        record_capacity_update();
        return true;
    }
    if (!record_buffer_grow(n))
        return false;
    std::memcpy(m_write_bytes.get(), bytes, size_t(n));
    m_write_length = n;
    return true;
}

// Gives direct access to the free part of the buffer, so that a caller can write there without a
// copy. room may be more than wanted, or less when wanted exceeds what the buffer may hold, so the
// caller must go by room. Null means that no record is being written or that a flush failed.
uint8_t* RecordFile::record_room_rest(int32_t wanted, int32_t& room)
{
    room = 0;
    if (!m_record_writing)
        return nullptr;
    // The buffer grows first; it is flushed once it holds all it may.
    const int32_t most = record_room_most();
    // Three attempts in order: grow with the contents in place, flush if that was not enough, then
    // grow the emptied buffer. The results of growing are ignored because the room is measured
    // afterwards.
    if (m_write_capacity - m_write_length < wanted) {
        (void)record_buffer_grow(std::min(most, m_write_length + std::max(wanted, 0)));
        if (m_write_capacity - m_write_length < wanted && !record_bytes_flush())
            return nullptr;
        (void)record_buffer_grow(std::min(most, m_write_length + std::max(wanted, 0)));
    }
    room = m_write_capacity - m_write_length;
    return m_write_bytes.get() + m_write_length;
}

// Only a hint that n bytes are coming, so that the buffer grows once instead of step by step. It
// never flushes and reports nothing; the sum is taken in 64 bits so that a large n cannot
// overflow.
void RecordFile::record_room_expect(int32_t n)
{
    if (m_record_writing && n > m_write_capacity - m_write_length)
        (void)record_buffer_grow(int32_t(std::min<int64_t>(record_room_most(), int64_t(m_write_length) + n)));
}

// The block is freed with its size, so the deleter carries the size that write_bytes_make
// allocated.
void RecordWriteBytesFree::operator()(uint8_t* block) const
{
    memory_filled_block_free(block, bytes);
}

RecordFile::WriteBytes RecordFile::write_bytes_make(int32_t size)
{
    return WriteBytes(static_cast<uint8_t*>(memory_filled_block_allocate(size_t(size))),
        RecordWriteBytesFree { size_t(size) });
}

// Usually WRITE_BUFFER_FLUSH, but less near the end of the 32-bit range: with 1000 positions left
// the buffer may hold only 1000 bytes, so what it takes always has a valid position.
int32_t RecordFile::record_room_most() const
{
    const int64_t left = int64_t(INT32_MAX) - m_write_base;
    return left < WRITE_BUFFER_FLUSH ? int32_t(left) : WRITE_BUFFER_FLUSH;
}

// Must run after each change of m_write_base or m_write_size, because the capacity is the smaller
// of the buffer's real size and the room left in the 32-bit range.
void RecordFile::record_capacity_update()
{
    const int32_t most = record_room_most();
    m_write_capacity = most < m_write_size ? most : m_write_size;
}

// Doubles the size until it suffices, with WRITE_BUFFER_FLUSH as the ceiling: from 1000, a need of
// 3500 goes over 2000 to 4000 if the ceiling lies well above. Only the bytes in use are copied.
// Pointers into the old buffer, such as one from record_room_rest, are invalid afterwards.
bool RecordFile::record_buffer_grow(int32_t needed)
{
    if (needed <= m_write_size)
        return true;
    if (needed > WRITE_BUFFER_FLUSH)
        return false;
    int32_t size = m_write_size > 0 ? m_write_size : WRITE_BUFFER_FIRST;
    while (size < needed)
        size = size < WRITE_BUFFER_FLUSH / 2 ? size * 2 : WRITE_BUFFER_FLUSH;
    auto bytes = write_bytes_make(size);
    if (m_write_length > 0)
        std::memcpy(bytes.get(), m_write_bytes.get(), size_t(m_write_length));
    m_write_bytes = std::move(bytes);
    m_write_size = size;
    record_capacity_update();
    return true;
}

// Seeks each time, because patches and other operations may have moved the file position since the
// last flush. While comparing, the bytes are checked against the reference and none go to the
// file. On failure the buffer keeps its contents.
bool RecordFile::record_bytes_flush()
{
    if (m_write_length == 0)
        return true;
    if (int64_t(m_write_base) + m_write_length > INT32_MAX)
        return false;
    if (m_compare ? !record_bytes_compare(m_write_base, m_write_bytes.get(), m_write_length)
                  : !seek(m_write_base) || !write(m_write_bytes.get(), m_write_length))
        return false;
    record_bytes_written(m_write_base, m_write_bytes.get(), m_write_length);
    m_write_base += m_write_length;
    m_write_length = 0;
    record_capacity_update();
    return true;
}

void RecordFile::record_bytes_written(int32_t position, const uint8_t* bytes, int32_t n)
{
    // The digest of what went to the file; compared bytes are counted as they are compared.
    if (!m_compare) {
        // The digest holds only for one unbroken run of bytes. A gap or a step back makes the
        // fingerprint invalid for the rest of the record, and nothing sets it right before the
        // next record_begin.
        if (m_written.valid && position == m_written.end) {
            m_digest.add(bytes, size_t(n));
            m_written.end += n;
        } else {
            m_written.valid = false;
        }
    }
    // Only starts the write-out: whether the bytes reached the disk is the final sync's to tell.
    if (m_writeback_early && handle() >= 0)
        (void)sync_file_range(handle(), position, n, SYNC_FILE_RANGE_WRITE);
}

// Patches a number that has already left the buffer. A position whose four bytes are not all below
// m_write_base is refused, as a later flush would overwrite the patch.
bool RecordFile::record_int32_patch_written(int32_t position, int32_t value)
{
    if (m_record_writing && position + 4 > m_write_base)
        return false;
    if (m_compare)
        return compare_patch(position, value);
    // The position is put back because writers outside a record write wherever the file stands.
    const int32_t back = tell();
    return back >= 0 && seek(position) && write(&value, 4) && seek(back);
}

// ---- Comparing ----

bool RecordFile::compare_create(FileObject& reference)
{
    // Closing comes first because it clears m_compare, which is set only afterwards. The heap is
    // built in an anonymous file, while the record's bytes are compared as they are produced and
    // not stored. The reference is not owned and must stay open until compare_matches has run.
    close();
    if (!reference.is_open() || !anonymous_create())
        return false;
    m_compare = &reference;
    if (!heap_init() || !records_init()) {
        close();
        return false;
    }
    return true;
}

bool RecordFile::compare_create(FileObject& reference, const RecordFingerprint& written)
{
    if (!compare_create(reference))
        return false;
    // Set after the other overload, whose close would have reset it.
    m_compare_expected = written;
    return true;
}

bool RecordFile::record_bytes_compare(int32_t position, const uint8_t* bytes, int32_t n)
{
    // The first difference settles the result; further writes fail at once, so the serialising can
    // stop early.
    if (m_compare_differs)
        return false;
    // Against a fingerprint, the record's bytes in their order go into the digest; a byte out of that
    // order (none is, but a patch could be) is read and compared as without one.
    const bool digested = m_compare_expected.valid && m_written.valid && position == m_written.end;
    if (!digested && !m_compare->seek(position))
        return false;
    if (!m_compare_bytes)
        m_compare_bytes = std::make_unique_for_overwrite<uint8_t[]>(size_t(WRITE_BUFFER_FLUSH));
    // A count placeholder still open here is patched once its table or group is complete: its bytes
    // are taken as they stand now and checked when the count is known.
    const auto pending_add = [&](int32_t placeholder) {
        // Notes each placeholder byte that lies in this chunk. A chunk may cut a placeholder in
        // two, so bytes are kept singly and the other half is noted with the next chunk.
        for (int32_t at = placeholder; at < placeholder + 4; ++at)
            if (at >= position && at < position + n)
                m_compare_pending.push_back({ at, bytes[at - position] });
    };
    // Only the entries noted for this chunk need masking below; earlier ones belong to bytes
    // already compared.
    const size_t pending_from = m_compare_pending.size();
    pending_add(m_record_start);
    for (const int32_t placeholder : m_entry_placeholder_stack)
        pending_add(placeholder);
    for (const int32_t placeholder : m_table_placeholder_stack)
        pending_add(placeholder);
    if (digested) {
        // The placeholders' bytes are counted as they stand, as they were when written; their final
        // values are read from reference at the end.
        m_digest.add(bytes, size_t(n));
        m_written.end += n;
        // The record has outgrown the one that was saved, so it differs whatever follows. One that
        // turns out shorter is found by compare_matches.
        if (m_written.end - m_compare_expected.start > m_compare_expected.end - m_compare_expected.start) {
            m_compare_differs = true; // more bytes than were written
            return false;
        }
        if (position + n > m_compare_end)
            m_compare_end = position + n;
        return true;
    }
    for (int32_t done = 0; done < n;) {
        const int32_t piece = n - done < WRITE_BUFFER_FLUSH ? n - done : WRITE_BUFFER_FLUSH;
        uint8_t* reference = m_compare_bytes.get();
        // A read that fails, for instance because the reference ends here, counts as a difference.
        if (!m_compare->read(reference, piece)) {
            m_compare_differs = true;
            return false;
        }
        // The placeholders' bytes compare equal here, whatever reference holds.
        for (size_t i = pending_from; i < m_compare_pending.size(); ++i) {
            // Turns a file position into an offset in this piece: a placeholder byte at 5010 in a
            // chunk from 5000 has offset 10, and falls outside once done has passed it.
            const int32_t at = m_compare_pending[i].position - position - done;
            if (at >= 0 && at < piece)
                reference[at] = bytes[done + at];
        }
        if (std::memcmp(reference, bytes + done, size_t(piece)) != 0) {
            m_compare_differs = true;
            return false;
        }
        done += piece;
    }
    if (position + n > m_compare_end)
        m_compare_end = position + n;
    return true;
}

// A noted placeholder byte only takes its final value here and is checked by compare_matches. A
// byte that was never noted is compared with the reference at once.
bool RecordFile::compare_patch(int32_t position, int32_t value)
{
    uint8_t bytes[4];
    put_i32(bytes, value);
    for (int32_t i = 0; i < 4; ++i) {
        bool pending = false;
        for (PendingByte& byte : m_compare_pending)
            if (byte.position == position + i) {
                byte.value = bytes[i];
                pending = true;
            }
        if (!pending && !record_bytes_compare(position + i, bytes + i, 1))
            return false;
    }
    return true;
}

// To be called after record_end, and false while a record is still open. It checks what the
// comparing left out: the fingerprint, the total size, the heap's bytes before the record and the
// final values of the placeholders.
bool RecordFile::compare_matches()
{
    if (!m_compare || m_compare_differs || m_record_writing)
        return false;
    // Start and end must agree as well as the digest, since the same record at another place would
    // be a different file.
    if (m_compare_expected.valid
        && (!m_written.valid || m_written.start != m_compare_expected.start
            || m_written.end != m_compare_expected.end || m_digest.value() != m_compare_expected.digest))
        return false;
    // The heap in the anonymous file holds every byte before the record's; past them it holds nothing.
    const int64_t image = size64();
    if (m_compare_end > 0 && image > m_compare_from)
        return false;
    // The reference must end exactly where the record or the heap image ends, whichever is later;
    // surplus bytes behind it are a difference.
    const int64_t size = m_compare_end > image ? m_compare_end : image;
    if (m_compare->size64() != size)
        return false;
    String head, own;
    char* at = head.try_set_length(int32_t(image));
    char* mine = own.try_set_length(int32_t(image));
    if (image > 0
        && (!at || !mine || !m_compare->seek(0) || !m_compare->read(at, int32_t(image)) || !seek(0)
            || !read(mine, int32_t(image)) || std::memcmp(at, mine, size_t(image)) != 0))
        return false;
    // The counts were masked or digested as placeholders, so only this step notices a reference
    // whose counts differ.
    for (const PendingByte& byte : m_compare_pending) {
        uint8_t value = 0;
        if (!m_compare->seek(byte.position) || !m_compare->read(&value, 1) || value != byte.value)
            return false;
    }
    return true;
}

// ---- Groups ----

bool RecordFile::group_read_enter(const char* name)
{
    // The state is saved before the name is looked up, so a failure can undo it with
    // group_read_leave. After a false result the caller must not leave the group again, or it
    // would drop one level too many.
    m_table_stack.add(m_current_table);
    m_group_stack.add(m_current_group);
    m_table_number_stack.add(m_table_number);
    GlobBucket* bucket = nullptr;
    if (m_current_table && name && *name)
        bucket = m_current_table->find(name, int32_t(std::strlen(name)));
    // The name must lead to a group with at least one table, as the first one becomes the current
    // table below.
    if (!bucket || bucket->type() != GLOB_TABLES || bucket->count() < 1) {
        group_read_leave();
        return false;
    }
    m_current_group = bucket->tables();
    m_table_number = 0;
    m_current_table = m_current_group->at(0);
    return true;
}

// The three stacks are pushed and popped together, so the count of one stands for all. Leaving
// with nothing entered does nothing.
void RecordFile::group_read_leave()
{
    if (m_table_stack.count() == 0)
        return;
    m_current_table = *m_table_stack.last();
    m_table_stack.remove_last();
    m_current_group = *m_group_stack.last();
    m_group_stack.remove_last();
    m_table_number = *m_table_number_stack.last();
    m_table_number_stack.remove_last();
}
