#pragma once

#include "framework/containers/flat_vector.h"
#include "framework/core/settings_archive.h"
#include "framework/core/string.h"
#include "framework/persistence/glob_table.h"
#include "framework/platform/file_object.h"

#include <cstdint>
#include <memory>
#include <vector>

class RecordFile;

// A 64-bit digest of a stream of bytes, fed in pieces of any size (the same bytes in other pieces give
// the same digest): four lanes of multiply-and-rotate rounds over 32 bytes at a time, several bytes a
// cycle. It tells accidental differences apart, not crafted ones.
class ByteDigest {
public:
    void add(const uint8_t* bytes, size_t n);
    uint64_t value() const;
    uint64_t length() const { return m_length; }

private:
    uint64_t m_lanes[4]
        = { 0x60EA27EEADC0B5D6ULL + 0xC2B2AE3D27D4EB4FULL, 0xC2B2AE3D27D4EB4FULL, 0, 0x61C8864E7A143579ULL };
    uint8_t m_tail[32] = {};
    size_t m_tail_length = 0;
    uint64_t m_length = 0;
};

// What a record file knows of the record bytes it wrote: where they lie, and the digest of the bytes as
// each piece went to the file (a count placeholder patched afterwards is counted as it stood then).
struct RecordFingerprint {
    bool valid = false;
    int32_t start = 0;
    int32_t end = 0;
    uint64_t digest = 0;
    bool operator==(const RecordFingerprint&) const = default;
};

// Results of RecordFile::heap_open and RecordFile::open.
inline constexpr int32_t HEAP_OPEN_OK = 7;
inline constexpr int32_t HEAP_OPEN_FAILED = 12; // the file could not be opened
inline constexpr int32_t HEAP_OPEN_BAD_HEADER = 17; // the heap header is wrong (the file is closed)
inline constexpr int32_t RECORD_OPEN_OK = 8;
inline constexpr int32_t RECORD_OPEN_FAILED = 13;
inline constexpr int32_t RECORD_OPEN_BAD_HEADER = 18; // the heap or record header is wrong

inline constexpr uint16_t HEAP_MAGIC = 0xFA9E;
inline constexpr uint16_t RECORD_MAGIC = 0xBCF1;
inline constexpr uint8_t BLOCK_FREE = 0xC3;
inline constexpr uint8_t BLOCK_USED = 0xE9;
inline constexpr int32_t HEAP_HEADER_SIZE = 10;
inline constexpr int32_t BLOCK_HEADER_SIZE = 17;
inline constexpr int32_t RECORD_HEADER_SIZE = 10;
// A block is split only when more than this many bytes would be left over.
inline constexpr int32_t BLOCK_SPLIT_SPARE = 57;

// The 17-byte header in front of every block of the heap.
struct BlockHeader {
    uint8_t state = 0;
    int32_t used = 0;
    int32_t capacity = 0;
    int32_t next = 0; // position of the next block, 0 for the last
    int32_t previous = 0; // position of the previous block, 0 for the first
};

// The archive face of a RecordFile: values are stored as typed entries of the record being written, and
// loaded from the record read last. Its state is the RecordFile's reader and writer state.
class RecordFileArchive : public SettingsArchive {
public:
    explicit RecordFileArchive(RecordFile& file)
        : m_file(file)
    {
    }

    bool exchange(const char* name, Var& value) override;
    bool text_store(const char* name, String& value) override;
    // Stores a text of length bytes under the name, as text_store stores it, made by pieces.fill straight
    // into the record's write buffer: a large text made on the fly needs no block of its own. False on a
    // loading archive, outside a record, for a negative length, or when the pieces do not add up to the
    // length.
    class TextPieces {
    public:
        virtual ~TextPieces() = default;
        // Writes the next bytes into out, at most room of them, and returns how many; 0 when the next
        // piece does not fit in room (a larger room is offered again) or nothing is left.
        virtual int32_t fill(char* out, int32_t room) = 0;
    };
    bool text_store_pieces(const char* name, int32_t length, TextPieces& pieces);
    bool group_enter(const char* name) override;
    void group_leave() override;

    // Loading: the named value of the current table into value; false when missing or nothing is loaded.
    bool value_read(const char* name, Var& value);

    // Entry writers: one entry of the table being written. A count <= 0 writes nothing and succeeds; an
    // empty name is refused (false), since a reader refuses the whole table for it.
    bool int8_array_write(const char* name, const int8_t* elements, int32_t count);
    bool uint8_array_write(const char* name, const uint8_t* elements, int32_t count);
    bool int16_array_write(const char* name, const int16_t* elements, int32_t count);
    bool uint16_array_write(const char* name, const uint16_t* elements, int32_t count);
    bool int32_array_write(const char* name, const int32_t* elements, int32_t count);
    bool float_array_write(const char* name, const float* elements, int32_t count);
    bool double_array_write(const char* name, const double* elements, int32_t count);
    bool string_array_write(const char* name, const String* elements, int32_t count);
    // The name (cut to 255 bytes), the type code with bit 7 when count is 1, else the code and the count.
    bool entry_header_write(const char* name, int32_t type, int32_t count);

private:
    bool fixed_array_write(const char* name, int32_t type, const void* elements, int32_t count);
    bool texts_write(const char* name, const String* elements, int32_t count);

    RecordFile& m_file;
};

// A disk file of numbered records, each a serialised table of named, typed values (which may nest
// tables). The file is a heap of blocks chained in file order, allocated first fit, split and merged;
// a record is written at the end of the heap and then moved into the first free block that fits. All
// integers on disk are little-endian; positions are absolute 32-bit offsets, 0 meaning none.
//
// Failures are results: every operation on a closed file, on a block header that does not validate or
// on bytes that do not parse returns false or 0 and repairs nothing. Reading never allocates more than
// the file can hold. When a record is rewritten, its old block stays in place until the new table is
// complete, so a failed write leaves the old record readable.
// Frees a record file's write buffer (memory_filled_block_allocate) of that many bytes.
struct RecordWriteBytesFree {
    size_t bytes = 0;
    void operator()(uint8_t* block) const;
};

class RecordFile : public FileObject {
public:
    // Record bytes are buffered up to this size before they go to the file. The buffer starts at
    // WRITE_BUFFER_FIRST bytes and doubles as a record needs (a long text about to be written grows it
    // once to what the text takes), and the file keeps it for its next record.
    static constexpr int32_t WRITE_BUFFER_FLUSH = 1 << 20;
    static constexpr int32_t WRITE_BUFFER_FIRST = 64 << 10;
    // Records of this size and more are mapped from the file when they are read, not copied.
    static constexpr int32_t RECORD_MAPPED_FROM = 16 << 20;

    RecordFile();
    ~RecordFile() override;

    RecordFileArchive& archive() { return m_archive; }
    // For a file that is synced when it is complete: the record bytes go on their way to the disk as
    // each piece is written, so the sync at the end waits for little more than the last piece. Off
    // again when the file is closed.
    void writeback_early_set(bool on) { m_writeback_early = on; }

    // ---- Heap level ----
    bool heap_create(const String& path, uint32_t open_flags = FILE_CREATE_ALWAYS);
    bool heap_init();
    int32_t heap_open(const String& path, bool read_only);
    bool heap_header_check();
    bool heap_header_write();
    // position -1 reads (writes) at the current position; 0 or another negative position fails.
    bool block_header_read(BlockHeader& header, int32_t position);
    bool block_header_write(const BlockHeader& header, int32_t position);
    static bool block_is_used(const BlockHeader& header) { return header.state != BLOCK_FREE; }
    int32_t block_allocate(int32_t n);
    bool block_free(int32_t data_position);
    int32_t block_resize(int32_t data_position, int32_t n);
    bool block_split(BlockHeader& header, int32_t position);
    int32_t block_open_end();
    bool block_close_end(int32_t end);
    int32_t block_relocate(int32_t data_position);
    // The block's used bytes into data; false for a bad header. An empty block gives an empty data.
    bool block_data_read(int32_t data_position, String& data);
    int32_t block_allocate_write(int32_t n, const void* data);
    int32_t first_data_position() const;
    bool first_data_seek();

    int32_t heap_first_block() const { return m_first_block; }
    int32_t heap_last_block() const { return m_last_block; }

    // ---- Record level ----
    bool create(const String& path);
    // A new record file beside the target (narrow path form) under a name made for it, the owner's alone
    // (temp_file_beside_get's): written through the descriptor that made the name, never opened again
    // by it, so that a link put there meanwhile receives nothing. path() is then the new file's name.
    bool create_beside(const String& target);
    // A new record file in a new, empty file already made (FolderFileReplacement::temporary_create): the
    // descriptor, open for reading and writing, is taken over, and the file goes by the name given
    // (UTF-16). False (the descriptor closed) when the file cannot be begun; the caller removes it.
    bool create_on(int descriptor, const String& path_wide);
    bool records_init();
    int32_t open(const String& path, bool read_only);
    bool record_header_read();
    bool record_header_write();
    // Closes the file and empties the loaded table and every reader and writer stack; false when the
    // file object could not finish its close.
    bool close();
    int32_t record_count() const { return m_record_count; }
    int32_t index_position() const { return m_index_position; }

    bool record_read(int32_t n);
    bool record_begin(int32_t n);
    bool record_end();
    bool record_free(int32_t n);
    // One serialised table at the current position of the file.
    bool table_read(GlobTable& table);

    // The loaded record and the reader's current table (null when nothing is loaded).
    GlobTable& loaded_table() { return m_loaded; }
    GlobTable* current_table() const { return m_current_table; }

    // ---- Comparing ----
    // Starts a record file that is compared with reference instead of being written: its heap lives in
    // an anonymous file in memory, and the bytes of its record are checked against the same positions of
    // reference as they are flushed, never kept. The first byte that differs fails the write there, so that a
    // writer stops early. For one record: the layout a save into a new file makes.
    bool compare_create(FileObject& reference);
    // After record_end: true when the file made would hold exactly reference's bytes, no more, no less.
    bool compare_matches();
    // As compare_create, for a reference whose record bytes this program wrote itself, unchanged since
    // (the caller knows that the file is the one it wrote): the record's bytes are checked against the
    // fingerprint taken as they were written, not read again; every other byte (the heap's head, the
    // count placeholders patched after they were written) is read from reference and compared as above.
    bool compare_create(FileObject& reference, const RecordFingerprint& written);
    // The fingerprint of the last record written since the file was created or opened; not valid in
    // compare mode or when the record's bytes did not go out in one run.
    const RecordFingerprint& written_fingerprint() const { return m_written; }

    // ---- Groups ----
    bool group_write_begin(const char* name);
    bool table_write_begin();
    bool table_write_end();
    bool group_write_end();
    bool group_read_enter(const char* name);
    void group_read_leave();

private:
    friend class RecordFileArchive;

    // Record writing goes through a buffer that is flushed to the file in large pieces; these keep the
    // current position and the placeholders whether the bytes are still buffered or already written.
    // Inside a record the entry writers ask for room in the buffer and fill it in place (the common case
    // stays inline: the archive writes a few bytes at a time); a full buffer, and writes outside a
    // record, take the slow path through a copy.
    uint8_t* record_room(int32_t n)
    {
        if (!m_record_writing || n <= 0 || n > m_write_capacity - m_write_length)
            return nullptr;
        uint8_t* at = m_write_bytes.get() + m_write_length;
        m_write_length += n;
        return at;
    }
    bool record_bytes_write(const void* bytes, int32_t n)
    {
        if (uint8_t* at = record_room(n)) {
            __builtin_memcpy(at, bytes, static_cast<unsigned long>(n));
            return true;
        }
        return record_bytes_write_slow(bytes, n);
    }
    bool record_bytes_write_slow(const void* bytes, int32_t n);
    // Inside a record: the free rest of the buffer (flushed first when less than wanted is free) and its
    // size in room; null outside a record or when the flush fails. record_room_taken then counts what
    // was written there.
    uint8_t* record_room_rest(int32_t wanted, int32_t& room);
    void record_room_taken(int32_t n) { m_write_length += n; }
    // n bytes are about to be written (or compared): the buffer grows once to hold them (as far as it may
    // grow) instead of doubling step by step, each step a copy into fresh memory.
    void record_room_expect(int32_t n);
    bool record_bytes_flush();
    void record_bytes_written(int32_t position, const uint8_t* bytes, int32_t n);
    void record_capacity_update();
    // Grows the buffer to hold `needed` bytes from its start; false past WRITE_BUFFER_FLUSH.
    bool record_buffer_grow(int32_t needed);
    // The most the buffer may hold from here: WRITE_BUFFER_FLUSH, less where it would pass 32-bit positions.
    int32_t record_room_most() const;
    // A placeholder still in the buffer is patched there (inline); one already written goes to the file.
    bool record_int32_patch(int32_t position, int32_t value)
    {
        if (m_record_writing && position >= m_write_base) {
            const int32_t offset = position - m_write_base;
            if (offset + 4 > m_write_length)
                return false;
            __builtin_memcpy(m_write_bytes.get() + offset, &value, 4);
            return true;
        }
        return record_int32_patch_written(position, value);
    }
    bool record_int32_patch_written(int32_t position, int32_t value);
    // Compare mode: the record's bytes at position against reference; false (for good) at a difference.
    bool record_bytes_compare(int32_t position, const uint8_t* bytes, int32_t n);
    bool compare_patch(int32_t position, int32_t value);
    // Patches the count of the table or group being closed into its placeholder and returns to the
    // enclosing level's count; the level must exist.
    bool count_level_close(std::vector<int32_t>& placeholders, std::vector<int32_t>& counts, int32_t& count);
    int32_t record_write_position() { return m_record_writing ? m_write_base + m_write_length : tell(); }
    void writer_state_reset();
    void reader_state_reset();
    bool header_state_write(int32_t position, uint8_t state);
    // True when a block of the chain starts at the position.
    bool block_in_chain(int64_t position);
    bool record_block_is_own(int32_t n, int32_t slot);
    // True when the chain runs from the first block, with matching back links, to the heap's last block.
    bool chain_is_whole();
    bool block_header_read_valid(BlockHeader& header, int32_t position, bool need_used);
    // A position a block header may occupy: past the heap header and inside 32-bit offsets.
    bool position_plausible(int64_t position) const;

    RecordFileArchive m_archive;
    uint16_t m_heap_magic = 0;
    int32_t m_first_block = 0;
    int32_t m_last_block = 0;
    uint16_t m_record_magic = 0;
    int32_t m_index_position = 0;
    int32_t m_record_count = 0;

    // Reader state.
    GlobTable m_loaded;
    GlobTable* m_current_table = nullptr;
    FlatVector<GlobTable*> m_table_stack;
    GlobTableArray* m_current_group = nullptr;
    FlatVector<GlobTableArray*> m_group_stack;
    int32_t m_table_number = 0;
    FlatVector<int32_t> m_table_number_stack;

    // Writer state.
    bool m_record_writing = false;
    int32_t m_record_number = 0;
    int32_t m_replaced_data_position = 0; // the old block of the record being rewritten, freed at the end
    int32_t m_entry_count = 0;
    // A table of the record holds more entries than a reader takes (GLOB_ENTRY_COUNT_MAX): the record
    // could never be read back, and record_end refuses it.
    bool m_entry_count_over = false;
    std::vector<int32_t> m_entry_count_stack;
    std::vector<int32_t> m_entry_placeholder_stack;
    int32_t m_table_count = 0;
    std::vector<int32_t> m_table_count_stack;
    std::vector<int32_t> m_table_placeholder_stack;
    int32_t m_record_start = 0;
    int32_t m_write_base = 0; // file position of the first buffered byte
    // The write buffer is filled whole before it is flushed: a large one is a filled block.
    using WriteBytes = std::unique_ptr<uint8_t[], RecordWriteBytesFree>;
    static WriteBytes write_bytes_make(int32_t size);
    WriteBytes m_write_bytes; // m_write_size bytes, from the first record to the close
    int32_t m_write_size = 0;
    int32_t m_write_length = 0;
    int32_t m_write_capacity = 0; // the buffer's size, less where it would pass 32-bit positions
    bool m_writeback_early = false;

    // Compare mode.
    struct PendingByte {
        int32_t position;
        uint8_t value;
    };
    FileObject* m_compare = nullptr; // the file compared with, null when writing
    bool m_compare_differs = false;
    int32_t m_compare_from = 0; // where the record's bytes start; the anonymous file stays before it
    int32_t m_compare_end = 0; // the end of the record's bytes compared so far
    std::unique_ptr<uint8_t[]> m_compare_bytes; // reference's bytes, WRITE_BUFFER_FLUSH at a time
    // Count placeholders compared before their count was known: their last bytes are checked at the end.
    std::vector<PendingByte> m_compare_pending;
    // The record's bytes as they are written (or, compared with a fingerprint, as they are made).
    ByteDigest m_digest;
    RecordFingerprint m_written;
    RecordFingerprint m_compare_expected; // valid: compare with it instead of reading the record's bytes
};
