#pragma once

#include "framework/core/string.h"

#include <cstdint>

// Numbers to text and text to numbers: decimal, hexadecimal and grouped integers, doubles, byte sizes,
// ordinals, numbers spelled out in English words, the C-string number parsers and version texts.
// The parsers never fail loudly: they give the failure value below and leave the cursor on the first
// character they could not use. Arithmetic wraps around; there is no overflow check.

// ParseFlags, the flag word of the number parsers.
using ParseFlags = uint32_t;
inline constexpr ParseFlags PARSE_SKIP_LEADING_BLANKS = 0x1; // blank, tab, CR, LF
inline constexpr ParseFlags PARSE_SKIP_TRAILING_BLANKS = 0x2;
inline constexpr ParseFlags PARSE_NO_SIGN = 0x4;
inline constexpr ParseFlags PARSE_FAIL_MINIMUM = 0x8; // failure gives the minimum, not 0
inline constexpr ParseFlags PARSE_SKIP_COMMA_AFTER = 0x10; // integers: pass one ',' behind
inline constexpr ParseFlags PARSE_DIGIT_COMMAS = 0x20; // ',' between digits is passed over
inline constexpr ParseFlags PARSE_BLANKS_AFTER_SIGN = 0x40; // doubles: spaces after the sign

inline constexpr int32_t PARSE_INT_FAILURE = INT32_MIN;
inline constexpr double PARSE_DOUBLE_FAILURE = -1.7e308;

// Integer and double to text.
String string_from_int(int32_t value);
String string_from_int_wide(int32_t value);
String string_from_int64(int64_t value);
String string_from_int64_wide(int64_t value);
String string_from_uint64(uint64_t value);
String string_from_uint64_wide(uint64_t value);
String string_from_int64_grouped(int64_t value);
String string_from_int64_grouped_wide(int64_t value);
String string_from_hex64(uint64_t value, int32_t minimum_digits);
char* int_to_text(int32_t value, char* buffer); // buffer of at least 12 bytes; returns buffer
String string_from_double(double value, int32_t precision);
String string_from_double_wide(double value, int32_t precision);
String string_from_double_grouped_wide(double value, int32_t precision);
const char16_t* bool_text_wide(bool flag); // "Yes" / "No"
char* format_byte_size(int64_t size, char* buffer); // buffer of at least 32 bytes; returns buffer
String string_from_byte_size(int64_t size);
String string_from_byte_size_wide(int64_t size);
String string_from_byte_count(int64_t size);
String string_from_byte_count_wide(int64_t size);

// Hexadecimal helpers.
char hex_digit_char(int32_t value); // 0..15
int32_t hex_digit_value(int32_t character); // no check
int32_t hex_pair_value(int32_t high, int32_t low); // -1 when either is no hexadecimal digit
// Two upper-case digits per byte, the separator between bytes; no terminator. The output must hold
// 2n + (n - 1) * separator_length bytes.
void hex_dump(const void* bytes, int32_t n, char* output, const char* separator, int32_t separator_length);

// Ordinals and words.
char* ordinal_format(int32_t n, char* buffer); // "21st"; buffer of at least 16 bytes
char16_t* ordinal_format_wide(int32_t n, char16_t* buffer);
String string_from_ordinal(int32_t n);
char* ordinal_words_format(int32_t n, char* buffer); // "Twenty First"; buffer of 256 bytes
String string_from_ordinal_words(int32_t n);
// Modes of number_words.
inline constexpr int32_t NUMBER_WORDS_DECIMALS = -1; // "Three Point Zero Five"
inline constexpr int32_t NUMBER_WORDS_PLAIN = 0;
inline constexpr int32_t NUMBER_WORDS_AMOUNT = 1; // "and 45/100"
inline constexpr int32_t NUMBER_WORDS_FRACTION = 2; // "and Three Fourths"
inline constexpr int32_t NUMBER_WORDS_YEAR = 3; // "Nineteen Eighty Four"
String number_words(double value, int32_t mode);

// Parsers of C strings. The cursor forms advance the cursor behind what they used.
int32_t cstr_parse_int(const char*& cursor, ParseFlags flags);
int32_t wcstr_parse_int(const char16_t*& cursor, ParseFlags flags);
int32_t cstr_to_int(const char* text, ParseFlags flags);
int32_t wcstr_to_int(const char16_t* text, ParseFlags flags);
int32_t cstr_parse_int_at(const char* text, ParseFlags flags, int32_t& index);
int64_t cstr_parse_int64(const char*& cursor, ParseFlags flags);
int64_t cstr_to_int64(const char* text, ParseFlags flags);
int64_t cstr_to_int64_simple(const char* text);
double cstr_parse_double(const char*& cursor, ParseFlags flags);
double cstr_to_double(const char* text, ParseFlags flags);
double wcstr_parse_double(const char16_t*& cursor, ParseFlags flags);
double wcstr_to_double(const char16_t* text, ParseFlags flags);
uint32_t cstr_parse_hex(const char*& cursor, ParseFlags flags);
uint32_t cstr_parse_hex_at(const char* text, ParseFlags flags, int32_t& index);
uint32_t cstr_hex_to_int(const char* text);
int32_t cstr_decimal_places(const char* text);
bool string_to_bool(const String& text);
bool string_to_bool_wide(const String& text);

// Versions: a list of numbers and one letter (0 when none).
struct Version {
    static constexpr int32_t MAX_PARTS = 32;
    int32_t parts[MAX_PARTS] = {};
    int32_t count = 0;
    char letter = 0;
};
void version_parse(const char* text, Version& version);
int32_t version_compare(const char* a, const char* b); // only the sign counts
