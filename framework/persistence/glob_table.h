#pragma once

#include <cstdint>

#include "framework/containers/array.h"
#include "framework/containers/hash_table.h"
#include "framework/core/string.h"

class Var;
class GlobTable;
class GlobTableArray;

// Type codes of record-file entries, as they stand on disk (without bit 7).
enum GlobType : uint8_t {
    GLOB_TEXT32 = 3,   // text with a 32-bit length; read, never written
    GLOB_INT8 = 7,
    GLOB_UINT8 = 12,
    GLOB_INT16 = 26,
    GLOB_UINT16 = 29,
    GLOB_INT32 = 46,
    GLOB_FLOAT = 68,
    GLOB_DOUBLE = 81,
    GLOB_TEXT = 103,   // text with a 16-bit length, or 0xFFFF and a 32-bit length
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

// One typed value of a record: a type code, an element count and the elements (null when the count is
// 0). Numbers are an array of count values of the type's width, texts an array of count Strings, code
// 126 a GlobTableArray of count tables. Copies are deep. An unknown type code in a bucket that is copied
// or released is an internal fatal error.
class GlobBucket {
public:
    GlobBucket() = default;
    GlobBucket(const GlobBucket& other) { init_copy(other); }
    GlobBucket& operator=(const GlobBucket& other);
    ~GlobBucket() { release(); }

    void init_copy(const GlobBucket& other); // this bucket holds nothing yet
    void copy(const GlobBucket& other);      // releases, then copies deeply
    void release();                          // frees the elements by type; type 0, count 0 after

    // Gives the bucket count fresh elements of the type (numbers zeroed, empty texts, empty tables);
    // the old ones are released first. False for an unknown type or a negative count.
    bool allocate(int32_t type, int32_t count);

    int32_t type() const { return m_type; }
    int32_t count() const { return m_count; }
    void* elements() const { return m_elements; }
    String* texts() const { return static_cast<String*>(m_elements); } // codes 3 and 103
    GlobTableArray* tables() const { return static_cast<GlobTableArray*>(m_elements); } // code 126

    // Sets the Var from the first element (3 and 103 string, 7 character, 12 byte, 26 small integer,
    // 29 unsigned small integer, 46 integer, 68 small rational, 81 rational). A type-126 or empty bucket
    // leaves the Var unchanged; the result is true either way.
    bool element_to_var(Var& value) const;

private:
    uint8_t m_type = 0;
    int32_t m_count = 0;
    void* m_elements = nullptr;
};

CONTAINER_ELEMENT_NAME(GlobBucket, "class GlobBucket");

// A serialised table in memory: typed values keyed by their entry names, in insertion order.
class GlobTable : public HashTable<GlobBucket, String> {
public:
    GlobTable() = default;
    GlobTable(const GlobTable& other);
    GlobTable& operator=(const GlobTable& other);

    // Empties the table and gives it (n + 1) x 1.25 buckets for n entries.
    void reset_for(int32_t n) { bucket_count_reserve(n); }
    // The bucket of an entry name, made when missing (the table is given buckets when it has none).
    GlobBucket* entry_add(const String& name);
};

CONTAINER_ELEMENT_NAME(GlobTable, "class GlobTable");

// The tables of a code-126 entry.
class GlobTableArray : public Array<GlobTable> {
};

CONTAINER_ELEMENT_NAME(GlobTableArray, "class GlobTableArray");

// Parses one serialised table from bytes[0..length) into table, which is emptied first. Returns the
// number of bytes the table took, or -1 when the bytes do not hold a valid table (the table then holds
// what was read before the failure). Allocations never exceed what the remaining bytes can describe.
int32_t glob_table_parse(const uint8_t* bytes, int32_t length, GlobTable& table);
