#pragma once

#include <cstdarg>

class String;
template <typename T> class Collection;

// Free functions over zero-terminated texts and raw memory, in a narrow form (cstr_, memory_: bytes)
// and a UTF-16 form (wcstr_, wmemory_: 16-bit units; counts are always units).
// For every function unless it says otherwise: a null text reads as the empty text; a length or count
// of CSTR_TO_ZERO means up to the terminating zero; whitespace is blank, tab, CR and LF. The character
// classes and case mappings are those of char_class.h. Functions that write into caller buffers trust
// the caller's sizes; only the _safe lengths survive an unreadable pointer.

inline constexpr int CSTR_TO_ZERO = 0x7fffffff;

// ---- Lengths and emptiness ----
int cstr_length(const char* text);
int wcstr_length(const char16_t* text);
int cstr_length_max(const char* text, int n);
int wcstr_length_max(const char16_t* text, int n);
// The length, or 0 when reading the text faults; the text's pages are probed without touching them.
int cstr_length_safe(const char* text);
int wcstr_length_safe(const char16_t* text);
bool cstr_is_empty(const char* text);
bool wcstr_is_empty(const char16_t* text);
bool cstr_is_blank(const char* text);
bool wcstr_is_blank(const char16_t* text);
int cstr_last_char(const char* text);
int wcstr_last_char(const char16_t* text);
bool wcstr_starts_with_blank(const char16_t* text);
bool wcstr_ends_with_blank(const char16_t* text);
bool wcstr_has_blank_end(const char16_t* text);
// True for a null or empty text, else whether the last character is CR or LF.
bool cstr_ends_with_line_break(const char* text);
// Size in bytes of a list of texts ended by an empty one: the bytes before the first two zeros in a
// row, plus 2; 0 for null.
int multi_string_size(const char* list);

// ---- Case conversion in place (each returns how many characters it changed) ----
int cstr_lowercase_ascii(char* text, int count);
int cstr_uppercase_ascii(char* text, int count);
int cstr_to_lower(char* text, int count);
int cstr_to_upper(char* text, int count);
int wcstr_to_lower(char16_t* text, int count);
int wcstr_to_upper(char16_t* text, int count);
int cstr_swap_case(char* text, int count);
int wcstr_swap_case(char16_t* text, int count);
int cstr_sentence_case_ascii(char* text, int count);
int cstr_sentence_case(char* text, int count);
int wcstr_sentence_case(char16_t* text, int count);
int cstr_title_case_ascii(char* text, int count);
int cstr_title_case(char* text, int count);
int wcstr_title_case(char16_t* text, int count);

// ---- Comparison ----
// Three-way results are -1, 0 or 1. Null rules of the whole-text compares: two nulls, or a null and an
// empty text, are equal; a null against a non-empty text sorts first.
int memory_compare(const void* a, const void* b, int n);
// Units as unsigned values; null pointers follow the rule of wcstr_compare_nocase.
int wmemory_compare(const char16_t* a, const char16_t* b, int n);
// n bytes, ASCII letters folded to lower case.
int memory_compare_nocase(const void* a, const void* b, int n);
// Exactly n units of each side compared by their full case folding (ICU), in unit order. A null first
// argument gives -1 when the second is not null, else 0; a null second argument gives 1.
int wcstr_compare_nocase(const char16_t* a, const char16_t* b, int n);
int cstr_compare(const char* a, const char* b, bool case_sensitive);
int wcstr_compare_case(const char16_t* a, const char16_t* b, bool case_sensitive);
int cstr_compare_nocase(const char* a, const char* b);
int wcstr_compare_nocase_full(const char16_t* a, const char16_t* b);
int wcstr_compare(const char16_t* a, const char16_t* b);
bool cstr_equal(const char* a, const char* b);
bool wcstr_equal(const char16_t* a, const char16_t* b);
bool wcstr_equal_n(const char16_t* a, const char16_t* b, int n);
bool cstr_equal_nocase(const char* a, const char* b);
bool wcstr_equal_nocase(const char16_t* a, const char16_t* b);
// Candidates end with a null pointer. False for a null text.
bool cstr_equals_any_nocase(const char* text, ...);
bool cstr_equals_any_nocase_v(const char* text, va_list candidates);
// The first n units (stopping at a zero) agree with ASCII letters folded.
bool wcstr_starts_with_nocase(const char16_t* a, const char16_t* b, int n);
int cstr_common_prefix_nocase(const char* a, const char* b);
// Levenshtein distance; lengths may be CSTR_TO_ZERO.
int text_edit_distance(const char* a, int length_a, const char* b, int length_b);
int text_edit_distance_nocase(const char* a, int length_a, const char* b, int length_b);

// ---- Copying and filling ----
void memory_copy(void* destination, const void* source, int n);
void wmemory_copy(char16_t* destination, const char16_t* source, int n);
void memory_move(void* destination, const void* source, int n);
void wmemory_move(char16_t* destination, const char16_t* source, int n);
void memory_fill(void* pointer, int n, int byte);
void wmemory_fill(char16_t* pointer, int n, int unit);
// Copies at most n characters (zero-padding a shorter source) and writes a zero at index n.
void cstr_copy_n(char* destination, const char* source, int n);
void wcstr_copy_n(char16_t* destination, const char16_t* source, int n);
void memory_reverse(void* pointer, int n);
void memory_repeat(void* destination, const void* block, int size, int count);
void memory_swap_bytes(void* destination, const void* source, int units);
void widen_bytes(const char* source, char16_t* destination, int n);
void narrow_units(const char16_t* source, char* destination, int n);
bool bool_xor(bool a, bool b);

// ---- Searching (null or -1 when nothing is found) ----
const char* cstr_find(const char* text, const char* pattern, bool case_sensitive);
const char16_t* wcstr_find(const char16_t* text, const char16_t* pattern, bool case_sensitive);
const char16_t* wcstr_find_n(
    const char16_t* text, int text_length, const char16_t* pattern, int pattern_length, bool case_sensitive);
int cstr_index_of(const char* text, const char* pattern, bool case_sensitive);
bool cstr_contains(const char* text, const char* pattern);
bool cstr_contains_nocase(const char* text, const char* pattern);
bool wcstr_contains(const char16_t* text, const char16_t* pattern, bool case_sensitive);
const char* cstr_find_char(const char* text, int ch);
const char* cstr_find_char_nocase(const char* text, int ch);
const char16_t* wcstr_find_char(const char16_t* text, int unit);
const char16_t* wcstr_find_char_nocase(const char16_t* text, int unit);
int cstr_index_of_char(const char* text, int ch);
int wcstr_index_of_char(const char16_t* text, int unit);
const char* cstr_find_last_char(const char* text, int ch);
const char16_t* wcstr_find_last_char(const char16_t* text, int unit);
int cstr_last_index_of_char(const char* text, int ch);
int wcstr_last_index_of_char(const char16_t* text, int unit);
bool cstr_contains_char(const char* text, int ch);
bool wcstr_contains_char(const char16_t* text, int unit);
bool wcstr_contains_any_of(const char16_t* text, const char16_t* set);
// Just behind the first line break (CR LF and LF CR count as one), or at the terminator.
const char* cstr_next_line(const char* text);
const char16_t* wcstr_next_line(const char16_t* text);
void cstr_skip_blanks(const char** cursor);
void wcstr_skip_blanks(const char16_t** cursor);
bool cstr_skip_past_quote(const char** cursor);
bool memory_contains_line_break(const char* bytes, int n);
bool wmemory_contains_line_break(const char16_t* units, int n);

// Flags of cstr_value_after.
inline constexpr int VALUE_AFTER_NOCASE = 0x1;
inline constexpr int VALUE_AFTER_NEXT_LINE = 0x2;
inline constexpr int VALUE_AFTER_NO_TRIM = 0x4;
// Finds the key and puts the first line of the text behind it into output, trimmed; false when the key
// is absent (output is then left alone).
bool cstr_value_after(const char* text, const char* key, String& output, int flags);

// ---- Prefixes, suffixes and kinds of text ----
bool cstr_starts_with(const char* text, const char* prefix);
bool cstr_starts_with_nocase(const char* text, const char* prefix);
bool cstr_ends_with(const char* text, const char* suffix);
bool cstr_is_url(const char* text);

// ---- Counting in buffers ----
int memory_count_lines(const char* bytes, int n);
int wmemory_count_lines(const char16_t* units, int n);
int memory_count_words(const char* bytes, int n);
int wmemory_count_words(const char16_t* units, int n);

// ---- Splitting ----
// Cuts the text at every separator and adds each piece (empty ones too) to the receiver through add_ptr;
// returns the number of pieces, 0 for an empty text.
int cstr_split(const char* text, int separator, Collection<String>& receiver);

// ---- Template filling ----
// Writes length characters of the replacement to output, each '?' taking the matched character at the
// position of the pattern's next '?' (it stays '?' when the pattern has none left or that character is
// 0). A null matched text means the output itself. No terminator is written.
void cstr_fill_template(
    char* output, const char* replacement, const char* pattern, const char* matched, int length);
void wcstr_fill_template(char16_t* output, const char16_t* replacement, const char16_t* pattern,
    const char16_t* matched, int length);
