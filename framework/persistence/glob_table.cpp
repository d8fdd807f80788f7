#include "framework/persistence/glob_table.h"

#include <bit>
#include <cstring>

#include "framework/core/fatal_error.h"
#include "framework/core/var.h"

static_assert(std::endian::native == std::endian::little, "record files are read and written as memory images");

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

// ---- GlobBucket ----

GlobBucket& GlobBucket::operator=(const GlobBucket& other)
{
    if (this != &other)
        copy(other);
    return *this;
}

void GlobBucket::init_copy(const GlobBucket& other)
{
    m_type = other.m_type;
    m_count = other.m_count;
    m_elements = nullptr;
    if (other.m_count <= 0 || !other.m_elements) {
        if (m_type != 0 && !glob_type_is_known(m_type))
            internal_fatal_error_raise(GLOBFILE_MODULE, LINE_GLOB_BUCKET_COPY);
        m_count = 0;
        return;
    }
    const int32_t width = glob_type_width(m_type);
    if (width > 0) {
        auto* block = new uint8_t[size_t(width) * size_t(m_count)];
        std::memcpy(block, other.m_elements, size_t(width) * size_t(m_count));
        m_elements = block;
    } else if (m_type == GLOB_TEXT || m_type == GLOB_TEXT32) {
        auto* texts = new String[size_t(m_count)];
        for (int32_t i = 0; i < m_count; ++i)
            texts[i] = other.texts()[i];
        m_elements = texts;
    } else if (m_type == GLOB_TABLES) {
        auto* tables = new GlobTableArray;
        tables->clear_and_resize(m_count);
        for (int32_t i = 0; i < m_count; ++i)
            *tables->at(i) = *other.tables()->at(i);
        m_elements = tables;
    } else {
        internal_fatal_error_raise(GLOBFILE_MODULE, LINE_GLOB_BUCKET_COPY);
    }
}

void GlobBucket::copy(const GlobBucket& other)
{
    release();
    init_copy(other);
}

void GlobBucket::release()
{
    if (m_elements) {
        if (glob_type_width(m_type) > 0)
            delete[] static_cast<uint8_t*>(m_elements);
        else if (m_type == GLOB_TEXT || m_type == GLOB_TEXT32)
            delete[] texts();
        else if (m_type == GLOB_TABLES)
            delete tables();
        else
            internal_fatal_error_raise(GLOBFILE_MODULE, LINE_GLOB_BUCKET_RELEASE);
    }
    m_elements = nullptr;
    m_type = 0;
    m_count = 0;
}

bool GlobBucket::allocate(int32_t type, int32_t count)
{
    if (!glob_type_is_known(type) || count < 0)
        return false;
    release();
    m_type = uint8_t(type);
    m_count = count;
    if (count == 0)
        return true;
    const int32_t width = glob_type_width(type);
    if (width > 0) {
        m_elements = new uint8_t[size_t(width) * size_t(count)]();
    } else if (type == GLOB_TABLES) {
        auto* tables = new GlobTableArray;
        tables->clear_and_resize(count);
        m_elements = tables;
    } else {
        m_elements = new String[size_t(count)];
    }
    return true;
}

bool GlobBucket::element_to_var(Var& value) const
{
    if (m_count <= 0 || !m_elements)
        return true;
    const void* first = m_elements;
    switch (m_type) {
    case GLOB_TEXT32:
    case GLOB_TEXT:
        value.set_string(texts()[0]);
        break;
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

// ---- GlobTable ----

GlobTable::GlobTable(const GlobTable& other) : HashTable<GlobBucket, String>()
{
    *this = other;
}

GlobTable& GlobTable::operator=(const GlobTable& other)
{
    if (this == &other)
        return *this;
    reset_for(other.count());
    for (BucketType* bucket = other.first_bucket(); bucket; bucket = bucket->next)
        set(bucket->key, bucket->value);
    return *this;
}

GlobBucket* GlobTable::entry_add(const String& name)
{
    if (bucket_count() == 0)
        reset_for(8);
    BucketType* bucket = find_or_add(name);
    return bucket ? &bucket->value : nullptr;
}

// ---- Parsing ----

namespace {

// A bounded cursor over the bytes of a record, with a buffer for entry names that every entry reuses.
class RecordCursor {
public:
    String name;

    RecordCursor(const uint8_t* bytes, int32_t length) : m_bytes(bytes), m_length(length) {}

    int32_t position() const { return m_position; }
    int32_t remaining() const { return m_length - m_position; }
    bool take(void* out, int32_t n)
    {
        if (n < 0 || n > remaining())
            return false;
        std::memcpy(out, m_bytes + m_position, size_t(n));
        m_position += n;
        return true;
    }
    const uint8_t* take_span(int32_t n)
    {
        if (n < 0 || n > remaining())
            return nullptr;
        const uint8_t* at = m_bytes + m_position;
        m_position += n;
        return at;
    }
    bool u8(uint8_t& out) { return take(&out, 1); }
    bool u16(uint16_t& out) { return take(&out, 2); }
    bool i32(int32_t& out) { return take(&out, 4); }

private:
    const uint8_t* m_bytes;
    int32_t m_length;
    int32_t m_position = 0;
};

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

bool table_parse(RecordCursor& cursor, GlobTable& table, int32_t depth);

bool text_read(RecordCursor& cursor, int32_t type, String& out)
{
    int32_t length = 0;
    if (type == GLOB_TEXT) {
        uint16_t short_length = 0;
        if (!cursor.u16(short_length))
            return false;
        length = short_length;
        if (short_length == 0xFFFF) {
            if (!cursor.i32(length) || length < 0 || length > GLOB_TEXT_LENGTH_MAX)
                return false;
        }
    } else if (!cursor.i32(length) || length < 0) {
        return false;
    }
    const uint8_t* bytes = cursor.take_span(length);
    if (!bytes)
        return false;
    out.assign_bytes(bytes, length);
    return true;
}

bool entry_parse(RecordCursor& cursor, GlobTable& table, int32_t depth)
{
    uint8_t name_length = 0;
    if (!cursor.u8(name_length) || name_length == 0)
        return false;
    const uint8_t* name_bytes = cursor.take_span(name_length);
    if (!name_bytes)
        return false;
    cursor.name.assign_bytes(name_bytes, name_length);
    GlobBucket* bucket = table.entry_add(cursor.name);
    if (!bucket)
        return false;
    bucket->release();

    uint8_t type_byte = 0;
    if (!cursor.u8(type_byte))
        return false;
    const int32_t type = type_byte & 0x7F;
    if (!glob_type_is_known(type))
        return false;
    int32_t count = 1;
    if (!(type_byte & GLOB_SINGLE_FLAG)) {
        if (!cursor.i32(count) || count < 0)
            return false;
        if (count == 0)
            return bucket->allocate(type, 0);
    }
    // A count the remaining bytes cannot hold is refused before anything is allocated for it.
    if (int64_t(count) * element_size_min(type) > cursor.remaining())
        return false;
    bucket->allocate(type, count);

    const int32_t width = glob_type_width(type);
    if (width > 0)
        return cursor.take(bucket->elements(), width * count);
    if (type == GLOB_TABLES) {
        GlobTableArray* tables = bucket->tables();
        for (int32_t i = 0; i < count; ++i) {
            if (!table_parse(cursor, *tables->at(i), depth + 1))
                return false;
        }
        return true;
    }
    String* texts = bucket->texts();
    for (int32_t i = 0; i < count; ++i) {
        if (!text_read(cursor, type, texts[i]))
            return false;
    }
    return true;
}

bool table_parse(RecordCursor& cursor, GlobTable& table, int32_t depth)
{
    if (depth > GLOB_NESTING_MAX)
        return false;
    int32_t entries = 0;
    if (!cursor.i32(entries))
        return false;
    uint32_t n = uint32_t(entries);
    if (n == 0) {
        table.clear();
        return true;
    }
    if (n > uint32_t(GLOB_ENTRY_COUNT_MAX))
        return false;
    // Each entry takes at least four bytes: the buckets are sized for no more than the bytes can hold.
    const int32_t possible = cursor.remaining() / 4;
    table.reset_for(int32_t(n) < possible ? int32_t(n) : possible);
    for (uint32_t i = 0; i < n; ++i) {
        if (!entry_parse(cursor, table, depth))
            return false;
    }
    return true;
}

} // namespace

int32_t glob_table_parse(const uint8_t* bytes, int32_t length, GlobTable& table)
{
    table.clear();
    if (!bytes || length < 0)
        return -1;
    RecordCursor cursor(bytes, length);
    if (!table_parse(cursor, table, 0))
        return -1;
    return cursor.position();
}
