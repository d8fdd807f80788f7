#pragma once

#include "framework/containers/element_traits.h"
#include "framework/core/date_time.h"
#include "framework/core/string.h"

#include <cstdint>

class ByteReader;
class ByteWriter;

// What a Var holds. The numbers are stored in files (through the binary form's tags) and passed as
// plain ints by callers, so they stay fixed.
enum VarKind : int32_t {
    VAR_NULL = 0,
    VAR_BOOL = 1,
    VAR_CHAR = 2, // a signed byte, sign-extended
    VAR_BYTE = 3, // an unsigned byte
    VAR_SHORT = 4, // a signed 16-bit value, sign-extended
    VAR_USHORT = 5, // an unsigned 16-bit value
    VAR_INT = 6, // a signed 32-bit value, sign-extended
    VAR_UINT = 7, // an unsigned 32-bit value
    VAR_INT64 = 8,
    VAR_UINT64 = 9, // the same 64 bits, read as unsigned
    VAR_FLOAT = 10, // kept widened to double
    VAR_DOUBLE = 11,
    VAR_STRING = 12, // narrow bytes, or UTF-16 bytes when set from wide text
    VAR_DATE = 13, // the time part is -1, -1, -1
    VAR_DATE_TIME = 14,
    VAR_TIME = 15, // the Date part is all zero
    VAR_IP_ADDRESS = 16, // an IPv4 address as an unsigned 32-bit value, most significant byte first
    VAR_TERNARY = 17, // 0 false, 1 unknown, 2 true
};
inline constexpr int32_t VAR_KIND_COUNT = 18;

// Which member holds the value. Every setter sets kind and storage together, so each kind always
// pairs with the same storage.
enum VarStorage : int32_t {
    VAR_STORAGE_NONE = 0,
    VAR_STORAGE_INTEGER = 1, // the signed 64-bit member
    VAR_STORAGE_REAL = 2, // the double member
    VAR_STORAGE_TEXT = 3, // the String member
    VAR_STORAGE_MOMENT = 4, // the DateTime member
};

// Operator codes of value comparisons, shared with the double, DateTime and String comparisons.
enum CompareOp : int32_t {
    COMPARE_EQUAL = 1,
    COMPARE_NOT_EQUAL = 2,
    COMPARE_LESS_EQUAL = 3,
    COMPARE_GREATER_EQUAL = 4,
    COMPARE_LESS = 5,
    COMPARE_GREATER = 6,
};

// The name of a kind ("null" .. "ternary"); "!ERROR!" for any other number.
const char* var_kind_name(int32_t kind);

// The framework's one value type for everything stored or exchanged by name: settings, project keys,
// control values, record fields, list values and expression results. A Var converts to any other kind
// on request and compares under the six operator codes.
//
// A non-text Var asked for its text (text, text_string, convert_to_string) writes the text form into its
// own String member, and the pointer or reference handed out stays valid until the next such call or the
// Var's next change. No operation reports an error: failed parses give empty results, and arithmetic that
// does not apply returns false and leaves the Var unchanged.
class Var {
public:
    // ---- Construction ----
    Var() = default; // null, empty text, all-zero Date, no time
    explicit Var(const String& text); // a string
    explicit Var(int32_t value); // an integer (kind 6)
    explicit Var(float value); // a small rational (kind 10)
    explicit Var(double value); // a rational (kind 11)
    Var(const Var& other) = default;
    Var& operator=(const Var& other) = default; // copies all six members, the text included
    Var(Var&& other) = default;
    Var& operator=(Var&& other) = default;

    // ---- Queries ----
    VarKind kind() const { return m_kind; }
    VarStorage storage() const { return m_storage; }
    bool is_null() const { return m_kind == VAR_NULL; }
    bool is_empty() const;

    // ---- Setters: each replaces kind, storage and value; the other members keep what they held ----
    void clear(); // null, the text freed
    void set_bool(uint8_t value);
    void set_char(int8_t value);
    void set_byte(uint8_t value);
    void set_short(int16_t value);
    void set_ushort(uint16_t value);
    void set_int(int32_t value);
    void set_uint(uint32_t value);
    void set_int64(int64_t value);
    void set_uint64(uint64_t value);
    void set_ip_address(uint32_t value);
    void set_ternary(int32_t value); // stored as given
    void set_float(float value);
    void set_double(double value);
    void set_string(const String& text); // a copy with exact capacity
    void set_cstr(const char* text);
    void set_bytes(const void* bytes, int32_t length);
    void set_empty_string();
    void set_wide(const char16_t* text, int32_t count); // 0x7fffffff: up to the zero unit
    void take_string(String& text); // takes the buffer; text is left empty
    void set_date(const Date& date); // kind 13, time -1
    void set_date_ymd(int32_t year, int32_t month, int32_t day); // two-digit years resolved
    void set_date_time(const DateTime& moment);
    void set_date_time_parts(
        int32_t year, int32_t month, int32_t day, int32_t hour, int32_t minute, int32_t second);
    void set_time(const TimeOfDay& time); // kind 15, Date zeroed
    void set_time_hms(int32_t hour, int32_t minute, int32_t second);
    void set_converted(const String& text, int32_t kind);

    // ---- Getters (none changes the value) ----
    bool to_bool() const;
    int8_t to_char() const;
    uint8_t to_byte() const;
    int16_t to_short() const;
    int32_t to_int() const;
    int32_t to_int_strict() const; // a text without digits gives -2147483648
    uint32_t to_uint() const;
    int64_t to_int64() const;
    uint64_t to_uint64() const;
    float to_float() const;
    double to_double() const;
    uint32_t to_ip_address() const { return to_uint(); }
    Date to_date() const;
    DateTime to_date_time() const;
    TimeOfDay to_time() const;
    // The own DateTime (TimeOfDay) member, first filled from the text for a string, or reset to no date
    // and no time for a kind that holds no moment.
    DateTime& moment_ref();
    TimeOfDay& time_ref();

    // ---- Text forms ----
    void to_string_into(String& out) const;
    String to_string() const;
    const char* text() const; // the text form, kept in the own String member
    const String& text_string() const; // likewise
    void text_into(String& out) const; // the stored text for a string, else the text form
    void to_wide_string_into(String& out) const; // the text form as UTF-16
    String format_moment(const char* pattern) const; // kinds 13-15 only, else empty

    // ---- Conversion ----
    void convert_to(int32_t kind); // nothing for the current kind or one above 17
    String& convert_to_string();

    // ---- Comparison ----
    bool operator==(const Var& other) const; // strict: the kinds must be equal
    bool operator!=(const Var& other) const { return !(*this == other); }
    bool compare_op(int32_t op, const Var& other) const; // this op other; unknown op: false
    bool text_equals(const Var& other) const;
    bool text_differs(const Var& other) const;
    bool text_equals_cstr(const char* text) const; // only a string Var can be equal

    // ---- Arithmetic, in place; the left operand's storage decides ----
    bool add(const Var& other);
    bool subtract(const Var& other);
    bool multiply(const Var& other);
    bool divide(const Var& other); // division by zero leaves the value and gives true
    bool negate();
    bool logical_and(const Var& other);
    bool logical_or(const Var& other);
    bool logical_xor(const Var& other);

    // ---- Binary form (var_binary.cpp): one tag byte, then a little-endian payload ----
    [[nodiscard]] bool write_binary(ByteWriter& writer) const;
    [[nodiscard]] bool read_binary(ByteReader& reader);

private:
    int32_t small_integer_get() const;
    void set_integer_kind(VarKind kind, int64_t value);
    void set_real_kind(VarKind kind, double value);
    void moment_reset();
    bool logical_combine(const Var& other, int32_t logic); // 0 and, 1 or, 2 exclusive or

    VarKind m_kind = VAR_NULL;
    VarStorage m_storage = VAR_STORAGE_NONE;
    int64_t m_integer = 0;
    double m_real = 0.0;
    mutable String m_text; // the value of a string; for other kinds the cache of the last text form
    DateTime m_moment; // all-zero Date, no time
};

CONTAINER_ELEMENT_NAME(Var, "class Var");
CONTAINER_TRIVIALLY_RELOCATABLE(Var); // plain values and a String, no pointer into itself

// ---- The binary form's tables (var_binary.cpp) ----

// The reader's entry for one tag: how the payload is read and the Var set. A null routine is a tag that
// fails (4 and 21).
struct VarBinaryTagEntry {
    bool (*read)(Var& value, ByteReader& reader);
};
// The writer's entry for one kind.
struct VarBinaryWriterEntry {
    bool (*write)(const Var& value, ByteWriter& writer);
};
inline constexpr int32_t VAR_BINARY_TAG_COUNT = 23; // tags 0..22

// Null beyond the last entry (tags above 22, kinds above 17, negative numbers).
const VarBinaryTagEntry* var_binary_tag_entry(int32_t tag);
const VarBinaryWriterEntry* var_binary_writer_entry(int32_t kind);

// Writes bytes as a tagged string: tag 1 with a 1-byte length below 256, tag 3 with a 4-byte length above
// 0xFFFF, otherwise tag 2 with a 2-byte length. Other formats that embed strings in the same tagged way
// call it on its own.
[[nodiscard]] bool var_binary_write_text(const void* bytes, int32_t length, ByteWriter& writer);
