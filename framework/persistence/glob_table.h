#pragma once

#include "framework/containers/collection.h"
#include "framework/containers/element_traits.h"
#include "framework/core/string.h"

#include <cstddef>
#include <cstdint>
#include <cstring>

class Var;
class GlobTable;
class GlobTableArray;
struct GlobTableFill;

// Type codes of record-file entries, as they stand on disk (without bit 7).
enum GlobType : uint8_t {
    GLOB_TEXT32 = 3, // text with a 32-bit length; read, never written
    GLOB_INT8 = 7,
    GLOB_UINT8 = 12,
    GLOB_INT16 = 26,
    GLOB_UINT16 = 29,
    GLOB_INT32 = 46,
    GLOB_FLOAT = 68,
    GLOB_DOUBLE = 81,
    GLOB_TEXT = 103, // text with a 16-bit length, or 0xFFFF and a 32-bit length
    GLOB_TABLES = 126, // nested tables (a group)
};
inline constexpr uint8_t GLOB_SINGLE_FLAG = 0x80; // on disk: exactly one element, no count follows

// The record reader's limits: entry counts above this are refused, and so are 32-bit text lengths of the
// 16-bit form beyond GLOB_TEXT_LENGTH_MAX.
inline constexpr int32_t GLOB_ENTRY_COUNT_MAX = 1000000;
inline constexpr int32_t GLOB_TEXT_LENGTH_MAX = 0x40000000;
// Tables nested deeper than this are refused, so that a hostile file cannot exhaust the stack.
inline constexpr int32_t GLOB_NESTING_MAX = 200;

// The unit name of record-file fatal errors and their lines.
inline constexpr const char* GLOBFILE_MODULE = "cv_globfile";
inline constexpr int32_t LINE_GLOB_BUCKET_RELEASE = 64;
inline constexpr int32_t LINE_GLOB_BUCKET_COPY = 116;

// True for the ten codes above.
bool glob_type_is_known(int32_t type);
// Bytes per element of the fixed-width codes; 0 for texts, tables and unknown codes.
int32_t glob_type_width(int32_t type);

// Where a loaded record lives: the record's bytes, its names, texts and table nodes in a few large
// blocks that go back all at once. Pieces are never freed one by one: a piece that is replaced stays
// until the arena goes. Large blocks are kept for the next arena (up to GLOB_ARENA_CACHE_MOST bytes in
// all, the process over), so that reading a record again does not fault in fresh memory page by page;
// glob_arena_cache_release gives them back to the system.
class GlobArena {
public:
    // block_size: the size of the first block pieces come from (the later ones double up to 16 MiB).
    explicit GlobArena(size_t block_size = 1024);
    ~GlobArena();
    GlobArena(const GlobArena&) = delete;
    GlobArena& operator=(const GlobArena&) = delete;

    // n bytes aligned for any element type; never null (the out-of-memory report ends the program).
    void* allocate(size_t n)
    {
        n = (n + 7) & ~size_t(7);
        if (n <= size_t(m_end - m_next)) {
            void* at = m_next;
            m_next += n;
            return at;
        }
        return allocate_slow(n);
    }
    // A block of its own for n bytes (a record read from a file); null when memory cannot be had.
    void* try_allocate_block(size_t n);
    // The n bytes of the file open at fd from offset, mapped privately (writes stay in this process)
    // with the file's pages made present; they go with the arena. Null when the file cannot be mapped
    // or the arena holds a mapping already.
    uint8_t* try_map_file(int fd, int64_t offset, size_t n);
    // Whether the n bytes at p lie in the file the arena maps.
    bool maps(const void* p, size_t n) const
    {
        const auto* start = static_cast<const char*>(m_mapped);
        const auto* at = static_cast<const char*>(p);
        return start && at >= start && at <= start + m_mapped_bytes
            && n <= size_t(start + m_mapped_bytes - at);
    }
    // The size of the next block pieces come from, for a caller that knows what is coming.
    void block_size_set(size_t n) { m_block_size = n; }

private:
    struct Block {
        Block* previous;
        size_t size; // with this header
        bool filled; // a filled block's (memory_filled_block_allocate), not the C heap's
    };
    void* allocate_slow(size_t n);
    Block* block_link(Block* block);

    Block* m_blocks = nullptr;
    void* m_mapped = nullptr;
    size_t m_mapped_bytes = 0;
    char* m_next = nullptr;
    char* m_end = nullptr;
    size_t m_block_size;
};

// The most bytes of arena blocks kept for reuse, and the smallest block that is kept.
inline constexpr size_t GLOB_ARENA_CACHE_MOST = size_t(128) << 20;
inline constexpr size_t GLOB_ARENA_CACHE_BLOCK_MIN = size_t(1) << 20;
// Frees the kept blocks; true when there were any.
bool glob_arena_cache_release();

// True when the first and the last sizeof(Word) bytes of the n at a and b are the same.
template <typename Word> inline bool glob_bytes_ends_equal(const char* a, const char* b, size_t n)
{
    Word a1, a2, b1, b2;
    __builtin_memcpy(&a1, a, sizeof(Word));
    __builtin_memcpy(&b1, b, sizeof(Word));
    __builtin_memcpy(&a2, a + n - sizeof(Word), sizeof(Word));
    __builtin_memcpy(&b2, b + n - sizeof(Word), sizeof(Word));
    return ((a1 ^ b1) | (a2 ^ b2)) == 0;
}

// True when the n bytes at a and b are the same. Names are short, and for up to 16 bytes two
// overlapping loads (each inside the bytes) beat a call into the library.
inline bool glob_bytes_equal(const char* a, const char* b, size_t n)
{
    if (n >= 8 && n <= 16)
        return glob_bytes_ends_equal<uint64_t>(a, b, n);
    if (n >= 4 && n < 8)
        return glob_bytes_ends_equal<uint32_t>(a, b, n);
    if (n < 4)
        return n == 0 || (a[0] == b[0] && a[n / 2] == b[n / 2] && a[n - 1] == b[n - 1]);
    return __builtin_memcmp(a, b, n) == 0;
}

// An entry name: 1 to 255 bytes followed by a zero, with its length in the byte before them.
class GlobName {
public:
    const char* data() const { return m_data ? m_data : ""; }
    int32_t length() const { return m_data ? uint8_t(m_data[-1]) : 0; }
    bool equals(const char* bytes, int32_t n) const
    {
        return length() == n && (n == 0 || glob_bytes_equal(m_data, bytes, size_t(n)));
    }

private:
    friend class GlobTable;
    friend struct GlobParser;
    const char* m_data;
};

// A text of a record: its bytes, followed by two zero bytes (so the text reads as a C string of either
// width), and its length in bytes. Empty texts read as the empty text. The exception: a text of
// GLOB_TEXT_MAPPED_FROM bytes or more in a record mapped from its file stays where it lies in the
// mapping, with no zeros after it; read it by its length.
class GlobText {
public:
    const char* data() const { return m_data ? m_data : reinterpret_cast<const char*>(String::empty_text); }
    int32_t length() const { return m_data ? m_length : 0; }
    bool is_empty() const { return length() == 0; }
    bool equals(const String& other) const
    {
        return other.length() == length()
            && (length() == 0 || std::memcmp(m_data, other.data(), size_t(length())) == 0);
    }
    // A String holding a copy of the text.
    operator String() const; // NOLINT(google-explicit-constructor): reads like the String it stands for

private:
    friend class GlobBucket;
    friend struct GlobParser;
    void set(const char* data, int32_t length)
    {
        m_data = data;
        m_length = length;
    }
    const char* m_data;
    int32_t m_length;
};

// One typed value of a record: a type code, an element count and the elements (null when the count is
// 0). Numbers are an array of count values of the type's width, texts an array of count GlobTexts, code
// 126 a GlobTableArray of count tables. The elements live in the arena of the table that holds the
// bucket; a bucket of its own (outside any table) makes an arena of its own for them and frees it on
// release. Copies are deep. An unknown type code in a bucket that is copied or released is an internal
// fatal error.
class GlobBucket {
public:
    GlobBucket()
        : m_single_text {}
    {
    }
    GlobBucket(const GlobBucket& other)
        : m_single_text {}
    {
        init_copy(other);
    }
    GlobBucket& operator=(const GlobBucket& other);
    ~GlobBucket() { release(); }

    void init_copy(const GlobBucket& other); // this bucket holds nothing yet
    void copy(const GlobBucket& other); // releases, then copies deeply
    void release(); // lets the elements go; type 0, count 0 after

    // Gives the bucket count fresh elements of the type (numbers zeroed, empty texts, empty tables);
    // the old ones are released first. False for an unknown type or a negative count.
    bool allocate(int32_t type, int32_t count);
    // Sets text i of a text bucket to a copy of the bytes; false for another type or a bad index.
    bool text_set(int32_t i, const void* bytes, int32_t n);
    bool text_set(int32_t i, const String& text) { return text_set(i, text.data(), text.length()); }

    int32_t type() const { return m_type; }
    int32_t count() const { return m_count; }
    void* elements() const
    {
        if (m_count == 1 && (m_type == GLOB_TEXT || m_type == GLOB_TEXT32))
            return const_cast<GlobText*>(&m_single_text);
        return m_count > 0 ? m_elements : nullptr;
    }
    GlobText* texts() const { return static_cast<GlobText*>(elements()); } // codes 3 and 103
    GlobTableArray* tables() const { return static_cast<GlobTableArray*>(elements()); } // code 126

    // Sets the Var from the first element (3 and 103 string, 7 character, 12 byte, 26 small integer,
    // 29 unsigned small integer, 46 integer, 68 small rational, 81 rational). A type-126 or empty bucket
    // leaves the Var unchanged; the result is true either way.
    bool element_to_var(Var& value) const;

private:
    friend class GlobTable;
    friend struct GlobParser;
    GlobArena* arena();
    // Gives the bucket count elements of a known type without clearing them; the caller fills them.
    void elements_make(int32_t type, int32_t count);
    void copy_from(const GlobBucket& other);

    uint8_t m_type = 0; // first: a stray write that damages a bucket hits the type code
    bool m_owns_arena = false;
    int32_t m_count = 0;
    GlobArena* m_arena = nullptr;
    union {
        void* m_elements;
        GlobText m_single_text; // the one text of a single-text bucket, the most common entry
    };
};

CONTAINER_ELEMENT_NAME(GlobBucket, "class GlobBucket");

// Tables with more entries than this keep a hash index.
inline constexpr int32_t GLOB_INDEX_FROM = 16;

// One entry of a table: its name and its value.
struct GlobEntry {
    GlobName key;
    GlobBucket value;
};

// A serialised table in memory: typed values keyed by their entry names, in insertion order. A table
// made on its own keeps its entries in an arena of its own, which clear() and the destructor free at
// once; the tables nested in it share that arena. Adding more entries than the table was sized for
// (reset_for) moves its entries: pointers to its buckets then no longer hold.
class GlobTable {
public:
    using BucketType = GlobEntry;

    GlobTable()
        : m_filter(0)
    {
    }
    GlobTable(const GlobTable& other);
    GlobTable& operator=(const GlobTable& other);
    ~GlobTable();

    int32_t count() const { return m_count; }
    // Empties the table and gives it room for n entries.
    void reset_for(int32_t n);
    // Empties the table; a table with an arena of its own frees it.
    void clear();
    // The bucket of an entry name, made when missing; null for an empty name or one over 255 bytes.
    GlobBucket* entry_add(const String& name);
    GlobBucket* find(const String& name) { return find(name.data(), name.length()); }
    GlobBucket* find(const char* name, int32_t length)
    {
        GlobEntry* entry = find_entry(name, length);
        return entry ? &entry->value : nullptr;
    }
    GlobEntry* find_bucket(const String& name) { return find_entry(name.data(), name.length()); }
    GlobEntry* find_entry(const char* name, int32_t length);

    // Entries in insertion order.
    GlobEntry* entry_at(int32_t i) const { return i >= 0 && i < m_count ? &m_entries[i] : nullptr; }
    GlobEntry* first_bucket() const { return entry_at(0); }
    GlobEntry* bucket_first(IterationState& state)
    {
        state.current = 0;
        state.next = 0;
        return bucket_next(state);
    }
    GlobEntry* bucket_next(IterationState& state)
    {
        GlobEntry* entry = entry_at(int32_t(state.next));
        if (entry) {
            state.current = state.next;
            state.next += 1;
        }
        return entry;
    }

    // The arena the table's pieces come from, made when it has none.
    GlobArena& arena();

private:
    friend class GlobBucket;
    friend struct GlobParser;
    friend class GlobTableArray;
    friend int32_t glob_table_parse_in_place(uint8_t* bytes, int32_t length, GlobTable& table);
    friend int32_t glob_table_parse_mapped(uint8_t* bytes, int32_t length, GlobTable& table);
    friend int32_t glob_table_parse_streamed(
        uint8_t* bytes, int32_t length, GlobTable& table, const GlobTableFill& fill);
    // A table nested in a bucket: its pieces come from the bucket's arena.
    explicit GlobTable(GlobArena* arena)
        : m_arena(arena)
        , m_filter(0)
    {
    }
    // Adds an entry whose name already lies, zero-terminated, in the arena with its length in front.
    GlobEntry* entry_find_or_add_placed(const char* name, int32_t length);
    GlobEntry* entry_add_bytes(const char* name, int32_t length);
    // Forgets the entries (their memory stays in the arena) and makes room for n.
    void entries_reset(int32_t n);
    void index_make(); // an empty index for the table's capacity
    void entries_grow();
    void index_insert(uint32_t hash, int32_t entry);
    void take(GlobTable& other);
    void copy_from(const GlobTable& other);

    GlobArena* m_arena = nullptr;
    GlobEntry* m_entries = nullptr;
    // Tables of up to GLOB_INDEX_FROM entries are searched in order, past a 64-bit filter with a bit for
    // each name; larger ones keep an open-addressing index of the names' hashes (slot = entry index + 1,
    // 0 empty).
    union {
        uint64_t m_filter;
        uint32_t* m_index;
    };
    uint32_t m_index_mask = 0;
    int32_t m_count = 0;
    int32_t m_capacity = 0;
    bool m_owns_arena = false;
};

CONTAINER_ELEMENT_NAME(GlobTable, "class GlobTable");

// The tables of a code-126 entry, in the arena of the bucket that holds them.
class GlobTableArray {
public:
    int32_t count() const { return m_count; }
    GlobTable* at(int32_t i) const { return i >= 0 && i < m_count ? &m_tables[i] : nullptr; }

private:
    friend class GlobBucket;
    friend struct GlobParser;
    static GlobTableArray* make(GlobArena& arena, int32_t count);
    // Room for count tables, none of them made yet; fill_from makes those from first on, empty.
    static GlobTableArray* make_unfilled(GlobArena& arena, int32_t count);
    void fill_from(GlobArena& arena, int32_t first);

    GlobTable* m_tables = nullptr;
    int32_t m_count = 0;
};

CONTAINER_ELEMENT_NAME(GlobTableArray, "class GlobTableArray");

// Copies n bytes like memmove where out lies below in (or the ranges do not overlap). Names and most
// texts are short, and for up to 32 bytes a copy through two overlapping loads (each inside the source),
// stored only after both are loaded, beats a call into the library.
[[gnu::always_inline]] inline void glob_bytes_move(uint8_t* out, const void* source, size_t n)
{
    const auto* in = static_cast<const uint8_t*>(source);
    if (n > 16 && n <= 32) {
        uint64_t head[2], tail[2];
        __builtin_memcpy(head, in, 16);
        __builtin_memcpy(tail, in + n - 16, 16);
        __builtin_memcpy(out, head, 16);
        __builtin_memcpy(out + n - 16, tail, 16);
    } else if (n >= 8 && n <= 16) {
        uint64_t head, tail;
        __builtin_memcpy(&head, in, 8);
        __builtin_memcpy(&tail, in + n - 8, 8);
        __builtin_memcpy(out, &head, 8);
        __builtin_memcpy(out + n - 8, &tail, 8);
    } else if (n >= 4 && n < 8) {
        uint32_t head, tail;
        __builtin_memcpy(&head, in, 4);
        __builtin_memcpy(&tail, in + n - 4, 4);
        __builtin_memcpy(out, &head, 4);
        __builtin_memcpy(out + n - 4, &tail, 4);
    } else if (n > 0 && n < 4) {
        const uint8_t first = in[0], middle = in[n / 2], last = in[n - 1];
        out[0] = first;
        out[n / 2] = middle;
        out[n - 1] = last;
    } else if (n > 32) {
        __builtin_memmove(out, in, n);
    }
}

// Parses one serialised table from bytes[0..length) into table, which is emptied first. Returns the
// number of bytes the table took, or -1 when the bytes do not hold a valid table (the table then holds
// what was read before the failure). Allocations never exceed what the remaining bytes can describe.
int32_t glob_table_parse(const uint8_t* bytes, int32_t length, GlobTable& table);
// The same for bytes that lie in the table's own arena (see glob_table_bytes_reserve): the names and
// texts stay where they are in those bytes, which the parse rewrites.
int32_t glob_table_parse_in_place(uint8_t* bytes, int32_t length, GlobTable& table);
// Empties the table and gives it room for n bytes of a record in its arena; null when memory cannot be
// had. The arena is sized for the tables such a record holds.
uint8_t* glob_table_bytes_reserve(GlobTable& table, int32_t n);

// Texts at least this long stay in a mapped record as they lie (see glob_table_parse_mapped).
inline constexpr int32_t GLOB_TEXT_MAPPED_FROM = 64 * 1024;
// glob_table_bytes_reserve for a record that lies at offset in the file open at fd: its n bytes are
// mapped into the table's arena instead of read (see GlobArena::try_map_file); null when the file
// cannot be mapped, and the caller reads the bytes instead.
uint8_t* glob_table_bytes_map(GlobTable& table, int fd, int64_t offset, int32_t n);
// glob_table_parse_in_place for bytes from glob_table_bytes_map. Texts of GLOB_TEXT_MAPPED_FROM bytes and
// more are neither moved nor ended with zeros, so that the pages they fill stay the file's and are
// never copied; the rest of the record is rewritten as glob_table_parse_in_place does.
int32_t glob_table_parse_mapped(uint8_t* bytes, int32_t length, GlobTable& table);

// The bytes a streamed parse asks for at a time: small enough that they are still in the processor's
// cache when the parse reaches them.
inline constexpr int32_t GLOB_FILL_CHUNK = 256 * 1024;
// Where the bytes of a streamed parse come from: read(context, out, n) puts the next n bytes at out,
// false when they cannot be had: chunk bytes at a time, the rest of a longer text in one piece.
struct GlobTableFill {
    bool (*read)(void* context, uint8_t* out, int32_t n);
    void* context;
    int32_t chunk = GLOB_FILL_CHUNK;
};
// glob_table_parse_in_place for bytes that are not there yet: length bytes are read into bytes (from
// glob_table_bytes_reserve) through the fill as the parse reaches them, a long text straight to its
// place. A table that ends early leaves the rest unread; a failed read fails the parse.
int32_t glob_table_parse_streamed(
    uint8_t* bytes, int32_t length, GlobTable& table, const GlobTableFill& fill);
