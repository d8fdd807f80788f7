#include "framework/persistence/glob_table.h"

#include "framework/core/fatal_error.h"
#include "framework/core/memory.h"
#include "framework/core/var.h"

#include <bit>
#include <cerrno>
#include <cstdlib>
#include <cstring>
#include <mutex>
#include <new>
#include <sys/mman.h>
#include <unistd.h>

static_assert(
    std::endian::native == std::endian::little, "record files are read and written as memory images");

bool glob_type_is_known(int32_t type)
{
    switch (type) {
    case GLOB_TEXT32:
    case GLOB_INT8:
    case GLOB_UINT8:
    case GLOB_INT16:
    case GLOB_UINT16:
    case GLOB_INT32:
    case GLOB_FLOAT:
    case GLOB_DOUBLE:
    case GLOB_TEXT:
    case GLOB_TABLES:
        return true;
    default:
        return false;
    }
}

int32_t glob_type_width(int32_t type)
{
    switch (type) {
    case GLOB_INT8:
    case GLOB_UINT8:
        return 1;
    case GLOB_INT16:
    case GLOB_UINT16:
        return 2;
    case GLOB_INT32:
    case GLOB_FLOAT:
        return 4;
    case GLOB_DOUBLE:
        return 8;
    default:
        return 0;
    }
}

// ---- GlobArena ----

namespace {

constexpr size_t ARENA_BLOCK_MAX = size_t(16) << 20;

// madvise's "populate (prefault) page tables readable" (Linux 5.14), named here for older headers.
#ifdef MADV_POPULATE_READ
constexpr int MADV_POPULATE_READ_ADVICE = MADV_POPULATE_READ;
#else
constexpr int MADV_POPULATE_READ_ADVICE = 22;
#endif

// Large blocks kept for the next arena: a record read again takes them instead of fresh memory. A
// block is the C heap's, or (filled) a filled block's (memory_filled_block_allocate).
struct KeptBlock {
    void* block;
    size_t size;
    bool filled;
};
constexpr int32_t KEPT_MOST = 16;
std::mutex g_kept_lock;
KeptBlock g_kept[KEPT_MOST];
int32_t g_kept_count = 0;
size_t g_kept_bytes = 0;

void block_free(void* block, size_t size, bool filled)
{
    if (filled)
        memory_filled_block_free(block, size);
    else
        std::free(block);
}

// A kept block of size bytes up to twice that, else null.
void* kept_take(size_t& size, bool& filled)
{
    if (size < GLOB_ARENA_CACHE_BLOCK_MIN)
        return nullptr;
    std::lock_guard guard(g_kept_lock);
    int32_t best = -1;
    for (int32_t i = 0; i < g_kept_count; ++i) {
        if (g_kept[i].size >= size && g_kept[i].size / 2 <= size
            && (best < 0 || g_kept[i].size < g_kept[best].size))
            best = i;
    }
    if (best < 0)
        return nullptr;
    void* block = g_kept[best].block;
    size = g_kept[best].size;
    filled = g_kept[best].filled;
    g_kept_bytes -= size;
    g_kept[best] = g_kept[--g_kept_count];
    return block;
}

void kept_give(void* block, size_t size, bool filled)
{
    if (size >= GLOB_ARENA_CACHE_BLOCK_MIN) {
        std::lock_guard guard(g_kept_lock);
        if (g_kept_count < KEPT_MOST && g_kept_bytes + size <= GLOB_ARENA_CACHE_MOST) {
            g_kept[g_kept_count++] = { block, size, filled };
            g_kept_bytes += size;
            return;
        }
    }
    block_free(block, size, filled);
}

} // namespace

bool glob_arena_cache_release()
{
    std::lock_guard guard(g_kept_lock);
    const bool any = g_kept_count > 0;
    while (g_kept_count > 0) {
        const KeptBlock& kept = g_kept[--g_kept_count];
        block_free(kept.block, kept.size, kept.filled);
    }
    g_kept_bytes = 0;
    return any;
}

GlobArena::GlobArena(size_t block_size)
    : m_block_size(block_size < 256 ? 256 : block_size)
{
}

GlobArena::~GlobArena()
{
    if (m_mapped)
        munmap(m_mapped, m_mapped_bytes);
    while (m_blocks) {
        Block* block = m_blocks;
        m_blocks = block->previous;
        kept_give(block, block->size, block->filled);
    }
}

GlobArena::Block* GlobArena::block_link(Block* block)
{
    block->previous = m_blocks;
    m_blocks = block;
    return block;
}

void* GlobArena::allocate_slow(size_t n)
{
    if (n > m_block_size / 4) {
        // A large piece gets a block of its own; the current block keeps serving small ones.
        size_t size = sizeof(Block) + n;
        bool filled = false;
        void* kept = kept_take(size, filled);
        auto* block = static_cast<Block*>(kept ? kept : memory_reallocate(nullptr, size));
        block->size = size;
        block->filled = filled;
        return block_link(block) + 1;
    }
    size_t size = m_block_size;
    bool filled = false;
    void* kept = kept_take(size, filled);
    Block* block = block_link(static_cast<Block*>(kept ? kept : memory_reallocate(nullptr, size)));
    block->size = size;
    block->filled = filled;
    m_next = reinterpret_cast<char*>(block + 1);
    m_end = reinterpret_cast<char*>(block) + size;
    if (m_block_size < ARENA_BLOCK_MAX)
        m_block_size *= 2;
    void* at = m_next;
    m_next += n;
    return at;
}

void* GlobArena::try_allocate_block(size_t n)
{
    size_t size = sizeof(Block) + (n > 0 ? n : 1);
    bool filled = false;
    void* made = kept_take(size, filled);
    // The block is filled whole right away (a record read into it): a large one takes whole large pages.
    if (!made && size >= MEMORY_FILLED_BLOCK_FROM) {
        made = memory_filled_block_try_allocate(size);
        filled = made != nullptr;
    }
    auto* block = static_cast<Block*>(made ? made : memory_try_reallocate(nullptr, size));
    if (!block)
        return nullptr;
    block->size = size;
    block->filled = filled;
    return block_link(block) + 1;
}

uint8_t* GlobArena::try_map_file(int fd, int64_t offset, size_t n)
{
    if (m_mapped || fd < 0 || offset < 0 || n == 0)
        return nullptr;
    const int64_t page = sysconf(_SC_PAGESIZE);
    const int64_t start = offset / page * page;
    const size_t bytes = size_t(offset - start) + n;
    void* mapped = mmap(nullptr, bytes, PROT_READ | PROT_WRITE, MAP_PRIVATE, fd, off_t(start));
    if (mapped == MAP_FAILED)
        return nullptr;
    // The pages the file has in memory are mapped in one go instead of a fault each; a kernel without
    // the advice gets them read ahead. Pages that cannot be had (the file is shorter than it was said to
    // be) would end the program when read: such a file is read instead, and fails as a short read.
    if (madvise(mapped, bytes, MADV_POPULATE_READ_ADVICE) != 0) {
        if (errno != EINVAL) {
            munmap(mapped, bytes);
            return nullptr;
        }
        (void)madvise(mapped, bytes, MADV_WILLNEED);
    }
    m_mapped = mapped;
    m_mapped_bytes = bytes;
    return static_cast<uint8_t*>(mapped) + (offset - start);
}

// ---- GlobText ----

GlobText::operator String() const
{
    String text;
    text.assign_bytes(data(), length());
    return text;
}

namespace {

// A copy of n bytes in the arena followed by two zero bytes.
const char* text_place(GlobArena& arena, const void* bytes, int32_t n)
{
    if (n <= 0)
        return nullptr;
    auto* at = static_cast<char*>(arena.allocate(size_t(n) + 2));
    std::memcpy(at, bytes, size_t(n));
    at[n] = at[n + 1] = 0;
    return at;
}

} // namespace

// ---- GlobBucket ----

GlobBucket& GlobBucket::operator=(const GlobBucket& other)
{
    if (this != &other)
        copy(other);
    return *this;
}

GlobArena* GlobBucket::arena()
{
    if (!m_arena) {
        m_arena = new GlobArena;
        m_owns_arena = true;
    }
    return m_arena;
}

void GlobBucket::init_copy(const GlobBucket& other)
{
    if (other.m_type != 0 && !glob_type_is_known(other.m_type))
        internal_fatal_error_raise(GLOBFILE_MODULE, LINE_GLOB_BUCKET_COPY);
    copy_from(other);
}

void GlobBucket::copy_from(const GlobBucket& other)
{
    if (other.m_count <= 0) {
        m_type = other.m_type;
        m_count = 0;
        m_elements = nullptr;
        return;
    }
    elements_make(other.m_type, other.m_count);
    const int32_t width = glob_type_width(m_type);
    if (width > 0) {
        std::memcpy(m_elements, other.m_elements, size_t(width) * size_t(m_count));
    } else if (m_type == GLOB_TABLES) {
        for (int32_t i = 0; i < m_count; ++i)
            tables()->at(i)->copy_from(*other.tables()->at(i));
    } else {
        GlobText* to = texts();
        const GlobText* from = other.texts();
        for (int32_t i = 0; i < m_count; ++i)
            to[i].set(text_place(*m_arena, from[i].data(), from[i].length()), from[i].length());
    }
}

void GlobBucket::copy(const GlobBucket& other)
{
    if (this == &other)
        return;
    if (!m_owns_arena) {
        release();
        init_copy(other);
        return;
    }
    // The other bucket may lie in this bucket's own arena: the copy is made in a new one first.
    GlobBucket fresh;
    fresh.init_copy(other);
    release();
    m_type = fresh.m_type;
    m_count = fresh.m_count;
    m_arena = fresh.m_arena;
    m_owns_arena = fresh.m_owns_arena;
    if (m_count == 1 && (m_type == GLOB_TEXT || m_type == GLOB_TEXT32))
        m_single_text = fresh.m_single_text;
    else
        m_elements = fresh.m_elements;
    fresh.m_arena = nullptr;
    fresh.m_owns_arena = false;
    fresh.m_count = 0;
    fresh.m_type = 0;
}

void GlobBucket::release()
{
    if (m_count > 0 && !glob_type_is_known(m_type))
        internal_fatal_error_raise(GLOBFILE_MODULE, LINE_GLOB_BUCKET_RELEASE);
    if (m_owns_arena) {
        delete m_arena;
        m_arena = nullptr;
        m_owns_arena = false;
    }
    m_single_text.set(nullptr, 0);
    m_type = 0;
    m_count = 0;
}

void GlobBucket::elements_make(int32_t type, int32_t count)
{
    m_type = uint8_t(type);
    m_count = count;
    m_single_text.set(nullptr, 0);
    if (count <= 0)
        return;
    GlobArena& pieces = *arena();
    const int32_t width = glob_type_width(type);
    if (width > 0) {
        m_elements = pieces.allocate(size_t(width) * size_t(count));
    } else if (type == GLOB_TABLES) {
        m_elements = GlobTableArray::make(pieces, count);
    } else if (count > 1) {
        auto* texts = static_cast<GlobText*>(pieces.allocate(sizeof(GlobText) * size_t(count)));
        for (int32_t i = 0; i < count; ++i)
            texts[i].set(nullptr, 0);
        m_elements = texts;
    }
}

bool GlobBucket::allocate(int32_t type, int32_t count)
{
    if (!glob_type_is_known(type) || count < 0)
        return false;
    release();
    elements_make(type, count);
    if (count > 0 && glob_type_width(type) > 0)
        std::memset(m_elements, 0, size_t(glob_type_width(type)) * size_t(count));
    return true;
}

bool GlobBucket::text_set(int32_t i, const void* bytes, int32_t n)
{
    if ((m_type != GLOB_TEXT && m_type != GLOB_TEXT32) || i < 0 || i >= m_count || n < 0 || (n > 0 && !bytes))
        return false;
    texts()[i].set(text_place(*arena(), bytes, n), n);
    return true;
}

bool GlobBucket::element_to_var(Var& value) const
{
    if (m_count <= 0)
        return true;
    const void* first = elements();
    switch (m_type) {
    case GLOB_TEXT32:
    case GLOB_TEXT: {
        String text = texts()[0];
        value.take_string(text);
        break;
    }
    case GLOB_INT8:
        value.set_char(*static_cast<const int8_t*>(first));
        break;
    case GLOB_UINT8:
        value.set_byte(*static_cast<const uint8_t*>(first));
        break;
    case GLOB_INT16: {
        int16_t v;
        std::memcpy(&v, first, sizeof v);
        value.set_short(v);
        break;
    }
    case GLOB_UINT16: {
        uint16_t v;
        std::memcpy(&v, first, sizeof v);
        value.set_ushort(v);
        break;
    }
    case GLOB_INT32: {
        int32_t v;
        std::memcpy(&v, first, sizeof v);
        value.set_int(v);
        break;
    }
    case GLOB_FLOAT: {
        float v;
        std::memcpy(&v, first, sizeof v);
        value.set_float(v);
        break;
    }
    case GLOB_DOUBLE: {
        double v;
        std::memcpy(&v, first, sizeof v);
        value.set_double(v);
        break;
    }
    default:
        break; // a group is entered, not loaded as a value
    }
    return true;
}

// ---- GlobTableArray ----

GlobTableArray* GlobTableArray::make_unfilled(GlobArena& arena, int32_t count)
{
    auto* array = new (arena.allocate(sizeof(GlobTableArray))) GlobTableArray;
    array->m_tables = static_cast<GlobTable*>(arena.allocate(sizeof(GlobTable) * size_t(count)));
    array->m_count = count;
    return array;
}

void GlobTableArray::fill_from(GlobArena& arena, int32_t first)
{
    for (int32_t i = first; i < m_count; ++i)
        new (&m_tables[i]) GlobTable(&arena);
}

GlobTableArray* GlobTableArray::make(GlobArena& arena, int32_t count)
{
    GlobTableArray* array = make_unfilled(arena, count);
    array->fill_from(arena, 0);
    return array;
}

// ---- GlobTable ----

namespace {

constexpr uint64_t NAME_HASH_SEED = 0x9E3779B97F4A7C15ull;
constexpr uint64_t NAME_HASH_MULTIPLIER = 0xBF58476D1CE4E5B9ull;

inline uint32_t name_hash_fold(uint64_t hash)
{
    hash ^= hash >> 31;
    return uint32_t(hash) ^ uint32_t(hash >> 32);
}

// The hash of an entry name (names are short: whole words at a time).
inline uint32_t name_hash(const char* name, int32_t length)
{
    uint64_t hash = uint64_t(length) * NAME_HASH_SEED;
    int32_t at = 0;
    for (; at + 8 <= length; at += 8) {
        uint64_t word;
        std::memcpy(&word, name + at, 8);
        hash = (hash ^ word) * NAME_HASH_MULTIPLIER;
    }
    if (at < length) {
        // The last bytes a byte at a time: a copy of a variable length would be a call.
        uint64_t word = 0;
        for (int32_t shift = 0; at < length; ++at, shift += 8)
            word |= uint64_t(uint8_t(name[at])) << shift;
        hash = (hash ^ word) * NAME_HASH_MULTIPLIER;
    }
    return name_hash_fold(hash);
}

// The bit of a name in the filter of a table without an index: from its first and last bytes and its
// length, which tell apart most names of one table (a shared bit costs only a search).
inline uint64_t name_filter_bit(const char* name, int32_t length)
{
    return uint64_t(1) << ((uint32_t(uint8_t(name[0])) + uint32_t(uint8_t(name[length - 1])) * 31u
                               + uint32_t(length) * 7u)
               & 63u);
}

} // namespace

GlobTable::GlobTable(const GlobTable& other)
    : m_filter(0)
{
    copy_from(other);
}

GlobTable& GlobTable::operator=(const GlobTable& other)
{
    if (this == &other)
        return *this;
    if (m_arena && !m_owns_arena) {
        // A nested table: the copy joins its arena, whose earlier pieces stay until the arena goes.
        entries_reset(0);
        copy_from(other);
        return *this;
    }
    // The other table may lie in this table's own arena: the copy is made in a new one first.
    GlobTable fresh;
    fresh.copy_from(other);
    take(fresh);
    return *this;
}

GlobTable::~GlobTable()
{
    if (m_owns_arena)
        delete m_arena;
}

void GlobTable::take(GlobTable& other)
{
    clear();
    m_arena = other.m_arena;
    m_owns_arena = other.m_owns_arena;
    m_entries = other.m_entries;
    m_index = other.m_index;
    m_index_mask = other.m_index_mask;
    m_count = other.m_count;
    m_capacity = other.m_capacity;
    other.m_arena = nullptr;
    other.m_owns_arena = false;
    other.entries_reset(0);
}

void GlobTable::copy_from(const GlobTable& other)
{
    entries_reset(other.m_count);
    for (int32_t i = 0; i < other.m_count; ++i) {
        const GlobEntry& from = other.m_entries[i];
        GlobEntry* to = entry_add_bytes(from.key.data(), from.key.length());
        to->value.init_copy(from.value);
    }
}

GlobArena& GlobTable::arena()
{
    if (!m_arena) {
        m_arena = new GlobArena;
        m_owns_arena = true;
    }
    return *m_arena;
}

void GlobTable::clear()
{
    if (m_owns_arena) {
        delete m_arena;
        m_arena = nullptr;
        m_owns_arena = false;
    }
    entries_reset(0);
}

void GlobTable::reset_for(int32_t n)
{
    clear();
    entries_reset(n);
}

void GlobTable::entries_reset(int32_t n)
{
    m_count = 0;
    m_capacity = n > 0 ? n : 0;
    m_entries = m_capacity > 0
        ? static_cast<GlobEntry*>(arena().allocate(sizeof(GlobEntry) * size_t(m_capacity)))
        : nullptr;
    m_index_mask = 0;
    m_filter = 0;
    if (m_capacity > GLOB_INDEX_FROM)
        index_make();
}

void GlobTable::index_make()
{
    uint32_t slots = 64;
    while (slots < 2 * uint32_t(m_capacity))
        slots *= 2;
    m_index = static_cast<uint32_t*>(arena().allocate(sizeof(uint32_t) * slots));
    std::memset(m_index, 0, sizeof(uint32_t) * slots);
    m_index_mask = slots - 1;
}

void GlobTable::index_insert(uint32_t hash, int32_t entry)
{
    uint32_t slot = hash & m_index_mask;
    while (m_index[slot] != 0)
        slot = (slot + 1) & m_index_mask;
    m_index[slot] = uint32_t(entry) + 1;
}

void GlobTable::entries_grow()
{
    // The entries move to a larger array: their bytes carry no pointers into themselves.
    GlobEntry* old = m_entries;
    const int32_t count = m_count;
    entries_reset(m_capacity * 2 + 8);
    if (count > 0)
        std::memcpy(
            static_cast<void*>(m_entries), static_cast<const void*>(old), sizeof(GlobEntry) * size_t(count));
    m_count = count;
    for (int32_t i = 0; i < count; ++i) {
        const GlobName& key = m_entries[i].key;
        if (m_index_mask != 0)
            index_insert(name_hash(key.data(), key.length()), i);
        else
            m_filter |= name_filter_bit(key.data(), key.length());
    }
}

GlobEntry* GlobTable::find_entry(const char* name, int32_t length)
{
    if (m_count == 0 || !name || length <= 0)
        return nullptr;
    if (m_index_mask == 0) {
        if (!(m_filter & name_filter_bit(name, length)))
            return nullptr;
        for (int32_t i = 0; i < m_count; ++i) {
            if (m_entries[i].key.equals(name, length))
                return &m_entries[i];
        }
        return nullptr;
    }
    const uint32_t hash = name_hash(name, length);
    for (uint32_t slot = hash & m_index_mask; m_index[slot] != 0; slot = (slot + 1) & m_index_mask) {
        GlobEntry& entry = m_entries[m_index[slot] - 1];
        if (entry.key.equals(name, length))
            return &entry;
    }
    return nullptr;
}

GlobEntry* GlobTable::entry_find_or_add_placed(const char* name, int32_t length)
{
    if (GlobEntry* found = find_entry(name, length))
        return found;
    if (m_count == m_capacity)
        entries_grow();
    if (m_index_mask != 0)
        index_insert(name_hash(name, length), m_count);
    else
        m_filter |= name_filter_bit(name, length);
    GlobEntry* entry = &m_entries[m_count++];
    entry->key.m_data = name;
    new (&entry->value) GlobBucket;
    entry->value.m_arena = m_arena;
    return entry;
}

GlobEntry* GlobTable::entry_add_bytes(const char* name, int32_t length)
{
    if (!name || length <= 0 || length > 255)
        return nullptr;
    if (GlobEntry* found = find_entry(name, length))
        return found;
    auto* placed = static_cast<char*>(arena().allocate(size_t(length) + 2));
    placed[0] = char(uint8_t(length));
    std::memcpy(placed + 1, name, size_t(length));
    placed[length + 1] = 0;
    return entry_find_or_add_placed(placed + 1, length);
}

GlobBucket* GlobTable::entry_add(const String& name)
{
    GlobEntry* entry = entry_add_bytes(name.data(), name.length());
    return entry ? &entry->value : nullptr;
}

// ---- Parsing ----

namespace {

// The fewest bytes one element of a type takes on disk.
int32_t element_size_min(int32_t type)
{
    const int32_t width = glob_type_width(type);
    if (width > 0)
        return width;
    if (type == GLOB_TEXT)
        return 2;
    return 4; // a 32-bit text length, or a nested table's entry count
}

} // namespace

// A bounded cursor over a record's bytes in the arena of the table being read. Names and texts stay
// in those bytes: a name is ended by a zero in place of the type code that follows it (its length byte
// stays in front of it), and a text is moved down over its length prefix to make room for its two
// zero bytes. The bytes may arrive while the parse goes on (bytes[0..loaded) are there, the rest
// comes through the fill): the parse then finds them still in the processor's cache, and a long text
// still to come is read straight to its place rather than moved.
struct GlobParser {
    uint8_t* bytes;
    int32_t length;
    int32_t loaded;
    const GlobTableFill* fill = nullptr;
    int32_t position = 0;
    // The bytes are a record mapped from its file: long texts stay as they lie.
    bool mapped = false;

    int32_t remaining() const { return length - position; }
    // True when the n bytes from the position are inside the record and loaded.
    bool have(int32_t n) { return n <= loaded - position || (n <= remaining() && load(position + n)); }
    [[gnu::noinline]] bool load(int32_t until)
    {
        if (!fill)
            return false;
        while (loaded < until) {
            const int32_t rest = length - loaded;
            const int32_t chunk = fill_chunk();
            const int32_t n = rest < chunk ? rest : chunk;
            if (!fill->read(fill->context, bytes + loaded, n))
                return false;
            loaded += n;
        }
        return true;
    }
    // Reads the part of a text (at `at`, its prefix loaded) that is not loaded yet straight to where the
    // text ends up, over its prefix, after moving down the part that is: a long text is then not moved
    // as a whole. The two zeros that end it take the place of its last prefix bytes, so the bytes after
    // it keep their places. (A text whose rest is shorter than a chunk is loaded with what follows it.)
    bool text_read_placed(uint8_t* at, int32_t prefix, int32_t text_length)
    {
        const int32_t ready = loaded - position - prefix;
        glob_bytes_move(at, at + prefix, size_t(ready));
        if (!fill->read(fill->context, at + ready, text_length - ready))
            return false;
        loaded = position + prefix + text_length;
        return true;
    }
    int32_t fill_chunk() const { return fill->chunk > 0 ? fill->chunk : GLOB_FILL_CHUNK; }
    bool i32(int32_t& out)
    {
        if (!have(4))
            return false;
        std::memcpy(&out, bytes + position, 4);
        position += 4;
        return true;
    }

    bool text(int32_t type, GlobText& out)
    {
        int32_t text_length = 0;
        int32_t prefix = 4;
        if (type == GLOB_TEXT) {
            if (!have(2))
                return false;
            uint16_t short_length;
            std::memcpy(&short_length, bytes + position, 2);
            text_length = short_length;
            prefix = 2;
            if (short_length == 0xFFFF) {
                if (!have(6))
                    return false;
                std::memcpy(&text_length, bytes + position + 2, 4);
                prefix = 6;
                if (text_length < 0 || text_length > GLOB_TEXT_LENGTH_MAX)
                    return false;
            }
        } else {
            if (!have(4))
                return false;
            std::memcpy(&text_length, bytes + position, 4);
            if (text_length < 0)
                return false;
        }
        if (text_length > remaining() - prefix)
            return false;
        if (mapped && text_length >= GLOB_TEXT_MAPPED_FROM) {
            out.set(reinterpret_cast<const char*>(bytes + position + prefix), text_length);
            position += prefix + text_length;
            return true;
        }
        uint8_t* at = bytes + position;
        const int32_t end = position + prefix + text_length;
        if (end > loaded && fill && end - loaded >= fill_chunk()) {
            if (!text_read_placed(at, prefix, text_length))
                return false;
        } else {
            if (!have(prefix + text_length))
                return false;
            glob_bytes_move(at, at + prefix, size_t(text_length));
        }
        at[text_length] = 0;
        at[text_length + 1] = 0;
        position += prefix + text_length;
        out.set(text_length > 0 ? reinterpret_cast<const char*>(at) : nullptr, text_length);
        return true;
    }

    bool entry(GlobTable& table, int32_t depth)
    {
        if (!have(1))
            return false;
        const int32_t name_length = bytes[position];
        if (name_length == 0 || !have(name_length + 2))
            return false;
        auto* name = reinterpret_cast<char*>(bytes + position + 1);
        const uint8_t type_byte = uint8_t(name[name_length]);
        name[name_length] = 0;
        position += name_length + 2;
        const int32_t count_before = table.m_count;
        GlobBucket& bucket = table.entry_find_or_add_placed(name, name_length)->value;
        if (table.m_count == count_before)
            bucket.release(); // a later entry of the same name replaces the earlier one

        const int32_t type = type_byte & 0x7F;
        if (type == GLOB_TEXT && (type_byte & GLOB_SINGLE_FLAG)) {
            bucket.m_type = GLOB_TEXT;
            bucket.m_count = 1;
            return text(type, bucket.m_single_text);
        }
        if (!glob_type_is_known(type))
            return false;
        int32_t count = 1;
        if (!(type_byte & GLOB_SINGLE_FLAG)) {
            if (!i32(count) || count < 0)
                return false;
            if (count == 0) {
                bucket.m_type = uint8_t(type);
                return true;
            }
        }
        // A count the remaining bytes cannot hold is refused before anything is allocated for it.
        if (int64_t(count) * element_size_min(type) > remaining())
            return false;
        if (type == GLOB_TABLES) {
            // Each table is made as its turn comes, so that it is still in the cache when it is read.
            GlobArena& pieces = *bucket.arena();
            GlobTableArray* tables = GlobTableArray::make_unfilled(pieces, count);
            bucket.m_type = GLOB_TABLES;
            bucket.m_count = count;
            bucket.m_elements = tables;
            for (int32_t i = 0; i < count; ++i) {
                GlobTable* nested = new (&tables->m_tables[i]) GlobTable(&pieces);
                if (!table_read(*nested, depth + 1)) {
                    tables->fill_from(pieces, i + 1);
                    return false;
                }
            }
            return true;
        }
        bucket.elements_make(type, count);

        const int32_t width = glob_type_width(type);
        if (width > 0) {
            if (!have(width * count))
                return false;
            std::memcpy(bucket.m_elements, bytes + position, size_t(width) * size_t(count));
            position += width * count;
            return true;
        }
        GlobText* texts = bucket.texts();
        for (int32_t i = 0; i < count; ++i) {
            if (!text(type, texts[i]))
                return false;
        }
        return true;
    }

    // The count and filter of a table without a hash index, held apart from the table while its single
    // texts are read.
    struct SmallEntries {
        GlobEntry* entries = nullptr;
        uint64_t filter = 0;
        int32_t count = 0;
        int32_t capacity = 0;

        void take(const GlobTable& table)
        {
            entries = table.m_entries;
            filter = table.m_filter;
            count = table.m_count;
            capacity = table.m_capacity;
        }
        void give(GlobTable& table) const
        {
            table.m_count = count;
            table.m_filter = filter;
        }
    };

    bool table_read(GlobTable& table, int32_t depth)
    {
        if (depth > GLOB_NESTING_MAX)
            return false;
        int32_t entries = 0;
        if (!i32(entries))
            return false;
        const uint32_t n = uint32_t(entries);
        if (n > uint32_t(GLOB_ENTRY_COUNT_MAX))
            return false;
        // Each entry takes at least four bytes: the table is sized for no more than the bytes can hold.
        const int32_t possible = remaining() / 4;
        const int32_t capacity = int32_t(n) < possible ? int32_t(n) : possible;
        table.entries_reset(capacity);
        if (capacity > GLOB_INDEX_FROM)
            return entries_read<false>(table, 0, n, depth, SmallEntries {});
        // The small table's state starts from what is known here rather than from its fields just
        // written (read back as one 8-byte value, they would wait for the stores to reach the cache).
        return entries_read<true>(table, 0, n, depth, SmallEntries { table.m_entries, 0, 0, capacity });
    }

    // Reads entries first..n-1 of the table. The cursor and the end of the loaded bytes stay in registers
    // while the entries are single texts (most are), and so do the count and the filter of a table
    // without a hash index (Small); the fields are brought up to date around every other entry. In the
    // fields they would be read back after each store into the bytes, which the compiler cannot tell
    // apart from them.
    template <bool Small>
    bool entries_read(GlobTable& table, uint32_t first, uint32_t n, int32_t depth, SmallEntries small)
    {
        int32_t at = position;
        int32_t end = loaded;
        for (uint32_t i = first; i < n; ++i) {
            if constexpr (Small) {
                i += small_texts_read(bytes + at, end - at, small, table.m_arena, n - i, at);
                if (i == n)
                    break;
                small.give(table);
            } else if (single_text_entry(table, at, end)) {
                continue;
            }
            position = at;
            if (!entry(table, depth))
                return false;
            if (Small && table.m_index_mask != 0)
                return entries_read<false>(
                    table, i + 1, n, depth, SmallEntries {}); // the table grew an index
            at = position;
            end = loaded;
            if (Small)
                small.take(table);
        }
        if (Small)
            small.give(table);
        position = at;
        return true;
    }

    // The name and text lengths of the entry at start when it is a single text with a 16-bit length
    // lying wholly in the ready bytes (and so inside the record); false for any other entry.
    static bool single_text_is_ready(
        const uint8_t* start, int32_t ready, int32_t& name_length, int32_t& text_length)
    {
        if (ready < 5)
            return false;
        name_length = start[0];
        if (name_length == 0 || ready < name_length + 4
            || start[name_length + 1] != (GLOB_TEXT | GLOB_SINGLE_FLAG))
            return false;
        uint16_t short_length;
        std::memcpy(&short_length, start + name_length + 2, 2);
        text_length = short_length;
        return short_length != 0xFFFF && text_length <= ready - name_length - 4;
    }

    // Ends the name of a single-text entry with a zero and moves its text down over its length, with two
    // zeros after it; returns the text (null when empty).
    static const char* single_text_place(uint8_t* start, int32_t name_length, int32_t text_length)
    {
        start[name_length + 1] = 0;
        uint8_t* text = start + name_length + 2;
        glob_bytes_move(text, text + 2, size_t(text_length));
        text[text_length] = 0;
        text[text_length + 1] = 0;
        return text_length > 0 ? reinterpret_cast<const char*>(text) : nullptr;
    }

    // Reads the entry at `at` of a table with a hash index when it is a single text lying wholly in
    // bytes[0..end), moving `at` past it; false, with nothing changed, for any other entry.
    bool single_text_entry(GlobTable& table, int32_t& at, int32_t end)
    {
        uint8_t* const start = bytes + at;
        int32_t name_length, text_length;
        if (!single_text_is_ready(start, end - at, name_length, text_length))
            return false;
        const char* text = single_text_place(start, name_length, text_length);
        const char* name = reinterpret_cast<const char*>(start + 1);
        const int32_t count_before = table.m_count;
        GlobBucket& bucket = table.entry_find_or_add_placed(name, name_length)->value;
        if (table.m_count == count_before)
            bucket.release(); // a later entry of the same name replaces the earlier one
        bucket.m_type = GLOB_TEXT;
        bucket.m_count = 1;
        bucket.m_single_text.set(text, text_length);
        at += name_length + 4 + text_length;
        return true;
    }

    // Reads up to most single-text entries of a table without a hash index from start (ready bytes of it
    // loaded), as long as they come with names the table does not hold yet and it has room for them;
    // returns how many, with `at` moved past them. It calls nothing and walks the bytes with a pointer,
    // so that what it keeps stays in registers: each entry's place depends on the lengths read at the
    // one before, and that chain of loads is what the loop's speed comes down to.
    [[gnu::noinline]] static uint32_t small_texts_read(
        uint8_t* start, int32_t ready, SmallEntries& small, GlobArena* arena, uint32_t most, int32_t& at)
    {
        const uint32_t room = uint32_t(small.capacity - small.count);
        GlobEntry* const first = small.entries + small.count;
        GlobEntry* const stop = first + (most < room ? most : room);
        GlobEntry* added = first;
        uint64_t filter = small.filter;
        uint8_t* entry = start;
        const uint8_t* const end = start + ready;
        while (added != stop) {
            // The name's length, then the type code and the text's length behind the name, all inside
            // the ready bytes. (Lengths as size_t: the next entry's place needs no widening.)
            const size_t left = size_t(end - entry);
            if (left < 5)
                break;
            const size_t name_length = entry[0];
            if (name_length == 0 || left < name_length + 4)
                break;
            if (entry[name_length + 1] != (GLOB_TEXT | GLOB_SINGLE_FLAG))
                break;
            uint16_t short_length;
            std::memcpy(&short_length, entry + name_length + 2, 2);
            const size_t text_length = short_length;
            if (text_length == 0xFFFF || left - name_length - 4 < text_length)
                break;
            const char* name = reinterpret_cast<const char*>(entry + 1);
            const uint64_t bit = name_filter_bit(name, int32_t(name_length));
            if ((filter & bit) && small_name_known(small.entries, added, name, int32_t(name_length)))
                break; // a name read before is replaced on the general path
            filter |= bit;
            const char* text = single_text_place(entry, int32_t(name_length), int32_t(text_length));
            added->key.m_data = name;
            GlobBucket* bucket = new (&added->value) GlobBucket;
            bucket->m_arena = arena;
            bucket->m_type = GLOB_TEXT;
            bucket->m_count = 1;
            bucket->m_single_text.set(text, int32_t(text_length));
            ++added;
            entry += name_length + 4 + text_length;
        }
        const auto done = uint32_t(added - first);
        small.count += int32_t(done);
        small.filter = filter;
        at += int32_t(entry - start);
        return done;
    }

    // True when one of the entries from first up to end has the name. (Out of line: inlined, it would
    // take registers the loop above needs.)
    [[gnu::noinline]] static bool small_name_known(
        const GlobEntry* first, const GlobEntry* end, const char* name, int32_t length)
    {
        for (const GlobEntry* entry = first; entry != end; ++entry) {
            if (entry->key.equals(name, length))
                return true;
        }
        return false;
    }
};

namespace {

// The emptied table's arena, its blocks sized for the tables a record of n bytes holds.
GlobArena& arena_for_record(GlobTable& table, int32_t n)
{
    table.clear();
    GlobArena& arena = table.arena();
    // The tables of a record take about twice its bytes when its values are short texts.
    const size_t expected = size_t(n) * 2;
    arena.block_size_set(expected < 4096 ? 4096 : expected > ARENA_BLOCK_MAX ? ARENA_BLOCK_MAX : expected);
    return arena;
}

} // namespace

uint8_t* glob_table_bytes_reserve(GlobTable& table, int32_t n)
{
    if (n < 0) {
        table.clear();
        return nullptr;
    }
    return static_cast<uint8_t*>(arena_for_record(table, n).try_allocate_block(size_t(n)));
}

int32_t glob_table_parse_in_place(uint8_t* bytes, int32_t length, GlobTable& table)
{
    table.entries_reset(0);
    if (!bytes || length < 0)
        return -1;
    GlobParser parser { bytes, length, length };
    if (!parser.table_read(table, 0))
        return -1;
    return parser.position;
}

uint8_t* glob_table_bytes_map(GlobTable& table, int fd, int64_t offset, int32_t n)
{
    if (n <= 0) {
        table.clear();
        return nullptr;
    }
    return arena_for_record(table, n).try_map_file(fd, offset, size_t(n));
}

int32_t glob_table_parse_mapped(uint8_t* bytes, int32_t length, GlobTable& table)
{
    table.entries_reset(0);
    if (!bytes || length < 0)
        return -1;
    GlobParser parser { bytes, length, length };
    parser.mapped = true;
    if (!parser.table_read(table, 0))
        return -1;
    return parser.position;
}

int32_t glob_table_parse_streamed(uint8_t* bytes, int32_t length, GlobTable& table, const GlobTableFill& fill)
{
    table.entries_reset(0);
    if (!bytes || length < 0)
        return -1;
    GlobParser parser { bytes, length, 0, &fill };
    if (!parser.table_read(table, 0))
        return -1;
    return parser.position;
}

int32_t glob_table_parse(const uint8_t* bytes, int32_t length, GlobTable& table)
{
    table.clear();
    if (!bytes || length < 0)
        return -1;
    uint8_t* copy = glob_table_bytes_reserve(table, length);
    if (!copy)
        return -1;
    std::memcpy(copy, bytes, size_t(length));
    return glob_table_parse_in_place(copy, length, table);
}
