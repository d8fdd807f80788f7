#pragma once

#include <cstdarg>
#include <cstdint>

// The framework's only text class and its general byte buffer. Narrow (Windows-1252, or UTF-8 where a
// path starts with '|') and UTF-16 text share the class: plain operations count bytes, operations ending
// in _wide count 16-bit units. A 16-bit zero always follows the data, so the buffer reads as a C string of
// either width; a String without a block reads as the empty text. No locks: one thread at a time.
//
// The operations are grouped by topic below; each topic is implemented in a file of its own
// (string.cpp, string_compare.cpp, string_edit.cpp, ...).
class String {
public:
    // ---- Storage, capacity and the edit primitive (string.cpp) ----

    // ---- Assignment, appending and operators (string_assign.cpp) ----

    // ---- Comparison, case and character classes (string_compare.cpp) ----

    // ---- Editing, trimming and line breaks (string_edit.cpp) ----

    // ---- Search and splitting (text_search.cpp) ----

    // ---- Find and replace (find_replace.cpp) ----

    // ---- Number text (number_text.cpp) ----
    // Parsers and free formatting functions: framework/core/number_text.h.
    void assign_int(int32_t value);
    void assign_int_wide(int32_t value);
    void assign_double(double value, int32_t precision);      // precision < 0: shortest of %.6f
    void assign_double_wide(double value, int32_t precision);
    void assign_picture(double value, const char* picture);   // "08.2", "8,2", "8,,0" ...
    void insert_thousands_separators(bool group_four_digits);
    void insert_thousands_separators_wide(bool group_four_digits);
    void to_hex(const char* separator);                       // null: no separator
    int32_t from_hex(const char* separators);                 // new length, -1 odd, -2 bad digit
    int32_t to_int() const;
    int32_t to_int_wide() const;
    double to_double_at(int32_t pos) const;
    int32_t find_int(int32_t pos) const;
    int32_t find_int_wide(int32_t pos) const;
    int64_t find_int64(int32_t pos) const;
    uint64_t to_uint64() const;
    int64_t to_int64() const;
    double find_double(int32_t pos) const;
    double find_double_wide(int32_t pos) const;
    int32_t parse_int_at(int32_t& pos) const;
    int32_t parse_int_at_wide(int32_t& pos) const;
    double parse_double_at(int32_t& pos) const;
    double parse_double_at_wide(int32_t& pos) const;
    uint32_t parse_hex_at(int32_t& pos) const;
    uint32_t parse_hex_at_wide(int32_t& pos) const;
    double to_byte_size() const;
    double to_byte_size_wide() const;
    int32_t increment_trailing_number(int32_t delta, int32_t value_if_none, bool no_sign);
    int32_t increment_trailing_number_wide(int32_t delta, int32_t value_if_none, bool no_sign);
    int32_t add_to_number_at_wide(int32_t delta, int32_t pos);
    // Flags of pad: 0x1 (wide only) count visible characters, 0x2 cut to width first, 0x4 pad in front.
    void pad(int32_t width, char fill, uint32_t flags);
    void pad_wide(int32_t width, char16_t fill, uint32_t flags);

    // ---- Formatted output (format.cpp) ----
    // printf-style formats through the framework's own formatter (framework/core/format.h); one call
    // produces at most 65,535 characters, a longer output is cut there. A format error leaves the text
    // as it was (the assign forms have emptied it already).
    void assign_format(const char* format, ...);
    void assign_format_v(const char* format, va_list arguments);
    void assign_format_wide(const char16_t* format, ...);
    void assign_format_wide_v(const char16_t* format, va_list arguments);
    void append_format(const char* format, ...);
    void append_format_v(const char* format, va_list arguments);
    void append_format_wide(const char16_t* format, ...);
    void append_format_wide_v(const char16_t* format, va_list arguments);
    void prepend_format(const char* format, ...);

    // ---- Lines and words (line_tools.cpp) ----

    // ---- Enclosing, reversal and byte order (string_misc.cpp) ----

private:
    char* m_data = nullptr;
    int32_t m_length = 0;
    int32_t m_capacity = 0;
};
