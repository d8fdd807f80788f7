#pragma once

#include <cstdarg>
#include <cstdint>

// Declarations that the text-tool operations below need (text_search.h, find_replace.h, wildcard.h and
// the container headers define them).
using FindFlags = uint32_t;
using SplitFlags = uint32_t;
using CharTest = bool (*)(int);
template <typename T> class Collection;
template <typename T> class FlatVector;
class WildcardA;
class WildcardW;
struct FindReplaceJob;
template <typename T> class Deque;

// The return address of the function it is written in, as the site of a text-form mark or check (see
// String's text forms); null where Strings keep no forms.
#ifdef CV_TEXT_FORMS
#define CV_TEXT_CALLER __builtin_return_address(0)
#else
#define CV_TEXT_CALLER nullptr
#endif

// The form of the text a String holds, as the sanitizer test tree records it (see String's text forms).
enum class TextForm : uint8_t {
    bytes, // not known to be text: file contents, packets, text put together through pointers
    narrow, // Windows-1252, or UTF-8 where the text says so
    wide, // UTF-16
};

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
    // The block comes from memory_reallocate and goes back to the C heap's free. Lengths and positions
    // are bytes (16-bit units in the _wide forms); a count of 0x7fffffff means to the end. Only
    // replace_bytes, the inserts and appends built on it, keep_range, assign_bytes and assign_widened
    // accept a source that points into this String's own bytes. Length operations not named try_ end in
    // the out-of-memory report when memory cannot be had; the try_ forms return null and change nothing.

    String() = default;
    String(const char* text); // NOLINT(google-explicit-constructor): a cheap conversion
    String(const char16_t* text); // NOLINT(google-explicit-constructor)
    String(const String& other);
    String(String&& other) noexcept;
    String& operator=(String&& other) noexcept;
    ~String();
    void clear();

    // The text of every String without a block: two 16-bit zeros, never written.
    static constexpr char16_t empty_text[2] = { 0, 0 };
    // Reading: never null, a String without a block reads as the shared empty text.
    const char* data() const { return m_data ? m_data : reinterpret_cast<const char*>(empty_text); }
#ifdef CV_TEXT_FORMS
    const char16_t* data_wide() const;
#else
    const char16_t* data_wide() const
    {
        return m_data ? reinterpret_cast<const char16_t*>(m_data) : empty_text;
    }
#endif
    // Writing: the block itself, null without one.
    char* buffer()
    {
        return m_data;
    }
    char16_t* buffer_wide()
    {
        return reinterpret_cast<char16_t*>(m_data);
    }
    int32_t length() const
    {
        return m_length;
    }
#ifdef CV_TEXT_FORMS
    int32_t length_wide() const;
#else
    int32_t length_wide() const
    {
        return m_length / 2;
    }
#endif
    int32_t capacity() const
    {
        return m_capacity;
    }
    bool is_empty() const
    {
        return m_length == 0;
    }

    char* set_length(int32_t n);
    char* try_set_length(int32_t n);
    char* try_set_length_tight(int32_t n);
    char* set_length_exact(int32_t n);
    char* set_length_grow(int32_t n, int32_t slack);
    char16_t* try_set_length_wide(int32_t units);
    char16_t* set_length_exact_wide(int32_t units);
    void compact();
    bool extend_to(int32_t n, int32_t slack);
    char* reserve(int32_t c);
    char* try_reserve(int32_t c);
    char* reserve_at_least(int32_t n);
    void empty();
    char* empty_with_room(int32_t n);
    char* append_room(int32_t n);
    char* append_space(int32_t n);
    char* try_append_space(int32_t n);
    char16_t* append_space_wide(int32_t units);
    void terminate();
    void update_length();
    void update_length_wide();

    bool splice(int32_t pos, int32_t count, int32_t new_count);
    bool replace_bytes(int32_t pos, int32_t count, const void* source, int32_t source_length);
    bool replace_cstr(int32_t pos, int32_t count, const char* text);
    bool splice_wide(int32_t index, int32_t count, int32_t new_count);
    bool insert_wide(const char16_t* text, int32_t index);
    bool insert_wide_char(char16_t unit, int32_t index);
    bool insert_wide_n(const char16_t* text, int32_t index, int32_t n);
    bool insert_fill(uint8_t value, int32_t count, int32_t pos);
    bool insert_string_part(int32_t pos, const String& other, int32_t n);
    char* insert_space(int32_t pos, int32_t n);
    // The list ends with a null pointer.
    bool prepend_cstrs(const char* text, ...);
    bool prepend_cstrs_v(const char* text, va_list more);
    bool prepend_wcstrs(const char16_t* text, ...);
    bool prepend_wcstrs_v(const char16_t* text, va_list more);

    char* pointer_at(int32_t i);
    const char* pointer_at(int32_t i) const;
    char16_t* wide_pointer_at(int32_t i);
    const char16_t* wide_pointer_at(int32_t i) const;
    uint8_t byte_at(int32_t i) const;
    char16_t wide_at(int32_t i) const;
    bool set_byte_at(int32_t i, uint8_t value);
    bool set_wide_at(int32_t i, char16_t value);
    // A bad index is a programming error and ends the program.
    char& operator[](int32_t i);
    const char& operator[](int32_t i) const;
    bool contains_pointer(const void* p) const;
    bool range_invalid(int32_t pos, int32_t count) const;
    bool read_bytes_at(void* destination, int32_t pos, int32_t count) const;
    bool copy_to(void* destination, int32_t n) const;
    bool copy_to_wide(char16_t* destination, int32_t units) const;

    String mid(int32_t pos, int32_t count) const;
    String mid_wide(int32_t pos, int32_t count) const;
    bool mid_into(String& target, int32_t count, int32_t pos) const;
    bool mid_wide_into(String& target, int32_t count, int32_t pos) const;
    bool keep_range(int32_t pos, int32_t count);
    bool keep_range_wide(int32_t pos, int32_t count);

    void take(String& other);
    void move_assign(String& other);
    // The caller frees the returned block with the C heap's free.
    char* detach();
    static void swap(String& a, String& b);
    // Takes over a C-heap block holding n bytes (units); n <= 0 frees it.
    void adopt(void* block, int32_t n);
    void adopt_wide(void* block, int32_t units);

    char16_t* widen();
    char* narrow();
    void narrow_copy(String& target) const;
    void swap_byte_pairs();

    // ---- Assignment, appending and operators (string_assign.cpp) ----
    // Assignment replaces the old content (to clear is to free the block); appending grows through
    // replace_bytes at the end unless a comment says otherwise. C-string lists end with a null pointer.

    String& operator=(const String& other);
    void assign(const String& other);
    void assign_bytes(const void* source, int32_t n);
    void assign_if_not_empty(const String& other);
    void assign_cstr_bounded(const char* text, int32_t n);
    bool assign_up_to_char(const char* text, char ch);
    void assign_first_line(const char* text);
    void assign_wide(const char16_t* text, int32_t units);
    void assign_widened(const char* text, int32_t n);
    void assign_widened_cstr(const char* text);
    // Capacity exactly length + 2; the source must lie outside this String's block.
    void assign_exact(const void* source, int32_t n);
    void assign_cstr_exact(const char* text);
    void assign_string_exact(const String& other);
    void assign_wcstr_exact(const char16_t* text);
    void assign_wide_exact(const char16_t* text, int32_t units);
    // False (and the String cleared) when memory cannot be had.
    bool try_assign_bytes(const void* source, int32_t n);
    bool try_assign(const String& other);
    bool try_assign_cstr(const char* text);
    bool try_assign_wcstr(const char16_t* text);
    // Two pieces, capacity exactly n1 + n2 + 2; no source may lie in this String.
    void assign_concat(const void* source1, int32_t n1, const void* source2, int32_t n2);
    void assign_concat_strings(const String& a, const String& b);
    void assign_concat_string_cstr(const String& a, const char* text);
    void assign_concat_cstr_string(const char* text, const String& a);
    void assign_concat_cstr(const char* text1, const char* text2);
    void assign_concat_string_wcstr(const String& a, const char16_t* text);
    void assign_concat_wcstr_string(const char16_t* text, const String& a);
    void assign_concat_wcstrs(const char16_t* text1, const char16_t* text2);
    void assign_cstrs(const char* text, ...);
    void assign_cstrs_v(const char* text, va_list more);
    void assign_wcstrs(const char16_t* text, ...);
    void assign_wcstrs_v(const char16_t* text, va_list more);
    void assign_cstr_array(const char* const* array);
    void assign_wcstr_array(const char16_t* const* array);
    // Every String of the list in order (from the end for _reverse), each followed by the separator.
    void assign_joined(const Deque<String>& list, const char* separator);
    void assign_joined_reverse(const Deque<String>& list, const char* separator);

    void append(const String& other);
    // The common case, room behind the text for a source elsewhere, is inline: appending byte by byte
    // then costs about what std::string does.
    void append_bytes(const void* source, int32_t n)
    {
        const char* bytes = static_cast<const char*>(source);
        char* data = m_data;
        const int32_t length = m_length;
        if (n > 0 && bytes && n <= m_capacity - 2 - length) {
            // The fields are read once and the length written last: the byte stores may alias them. A
            // move also serves a source in this String's own bytes, which lie before the room it fills.
            const uint16_t zero = 0;
            __builtin_memmove(data + length, bytes, static_cast<unsigned long>(n));
            __builtin_memcpy(data + length + n, &zero, 2);
            m_length = length + n;
            return;
        }
        append_bytes_edit(source, n);
    }
    void append_two(const String& a, const String& b);
    void append_string_cstr(const String& a, const char* text);
    void append_cstr_string(const char* text, const String& a);
    void append_two_cstrs(const char* text1, const char* text2);
    void append_wide(const char16_t* text, int32_t units);
    void append_wide_char(char16_t unit);
    void append_wide_pair(const char16_t* text, const String& a);
    void append_wide_string_wcstr(const String& a, const char16_t* text);
    void append_two_wcstrs(const char16_t* text1, const char16_t* text2);
    void append_cstrs(const char* text, ...);
    void append_cstrs_v(const char* text, va_list more);
    void append_wcstrs(const char16_t* text, ...);
    void append_wcstrs_v(const char16_t* text, va_list more);
    void append_cstr_array(const char* const* array);
    void append_wcstr_array(const char16_t* const* array);
    void append_line(const String& other);
    void append_line_bytes(const void* source, int32_t n);
    void append_line_wide(const char16_t* text, int32_t units);
    void append_line_wide_string(const String& a);
    void append_cstr_as_line(const char* text);
    void append_wcstr_as_line(const char16_t* text);
    void append_int(int32_t value);
    void append_int64(int64_t value);
    void append_int_wide(int32_t value);
    void append_int32_raw(int32_t value);
    // align 'a': half the padding (rounded down) before the text; 'b': all before; else all after.
    void append_wide_padded(const char16_t* text, int32_t width, char16_t fill, char align);

private:
    void append_bytes_edit(const void* source, int32_t n);

public:
    // ---- Comparison, case and character classes (string_compare.cpp) ----
    // Case conversion in place; each returns the number of characters changed. Narrow forms cover the
    // length; to_lower_wide and to_upper_wide the units up to the first zero unit; the other _wide forms
    // length / 2 units. The rules are those of the cstr_ and wcstr_ functions of c_string.h.
    int32_t lowercase_ascii();
    int32_t uppercase_ascii();
    int32_t to_lower();
    int32_t to_upper();
    int32_t to_lower_wide();
    int32_t to_upper_wide();
    int32_t sentence_case_ascii();
    int32_t sentence_case();
    int32_t sentence_case_wide();
    int32_t title_case_ascii();
    int32_t title_case();
    int32_t title_case_wide();
    int32_t swap_case();
    int32_t swap_case_wide();
    // 1 upper case, 2 lower case, 3 title case, 4 sentence case; any other kind does nothing (0).
    int32_t change_case_wide(int32_t kind);
    bool capitalize_first_ascii();
    bool is_single_case() const;

    // Three-way comparison: -1, 0 or 1, negative when this String sorts first. An empty other text gives
    // 0 when this one is empty too, else 1; otherwise a String without a block gives -1; otherwise the
    // texts are compared including the terminating zero of the shorter, so a proper prefix sorts first.
    // Narrow case folding is ASCII; UTF-16 case folding is ICU's full folding (wcstr_compare_nocase).
    // A units argument of 0x7fffffff means up to the zero unit.
    int32_t compare(const String& other) const;
    int32_t compare_nocase(const String& other) const;
    int32_t compare_cstr_exact(const char* text) const;
    int32_t compare_cstr_nocase(const char* text) const;
    int32_t compare_cstr(const char* text, bool case_sensitive, int32_t max_count) const;
    int32_t compare_n(const String& other, bool case_sensitive, int32_t max_count) const;
    int32_t compare_wide(const String& other) const;
    int32_t compare_wcstr(const char16_t* text, int32_t units) const;
    int32_t compare_wide_nocase(const String& other) const;
    int32_t compare_wcstr_nocase(const char16_t* text, int32_t units) const;
    int32_t compare_wide_flag(const String& other, bool case_sensitive) const;
    int32_t compare_wcstr_flag(const char16_t* text, bool case_sensitive, int32_t units) const;
    // count bytes (units) from pos against the text; 0x7fffffff when the range is not inside the String.
    int32_t compare_at(int32_t pos, int32_t count, const char* text, bool case_sensitive) const;
    int32_t compare_at_wide(int32_t pos, int32_t count, const char16_t* text, bool case_sensitive) const;

    // Equality: texts of different lengths are never equal; two empty texts are.
    bool equals(const String& other) const;
    bool equals_nocase(const String& other) const;
    bool operator==(const String& other) const
    {
        return equals(other);
    }
    bool operator!=(const String& other) const
    {
        return !equals(other);
    }
    bool equals_cstr(const char* text) const;
    bool equals_cstr_nocase(const char* text) const;
    bool equals_bytes(const void* text, int32_t n) const;
    bool equals_bytes_nocase(const void* text, int32_t n) const;
    bool equals_wide(const String& other) const;
    bool equals_wide_nocase(const String& other) const;
    bool equals_wcstr(const char16_t* text) const;
    bool equals_wcstr_nocase(const char16_t* text) const;
    bool equals_wide_n(const char16_t* text, int32_t units) const;
    bool equals_wide_n_nocase(const char16_t* text, int32_t units) const;
    // The candidate lists end with a null pointer; an empty list gives false.
    bool equals_any_cstr(const char* text, ...) const;
    bool equals_any_cstr_v(const char* text, va_list more) const;
    bool equals_any_cstr_nocase(const char* text, ...) const;
    bool equals_any_cstr_nocase_v(const char* text, va_list more) const;
    bool equals_any_wcstr(const char16_t* text, ...) const;
    bool equals_any_wcstr_v(const char16_t* text, va_list more) const;
    bool equals_any_wcstr_nocase(const char16_t* text, ...) const;
    bool equals_any_wcstr_nocase_v(const char16_t* text, va_list more) const;

    // Character classes of the content.
    bool has_high_bytes(int32_t pos, int32_t count) const;
    bool all_bytes_match(CharTest predicate, int32_t pos, int32_t count) const;
    bool is_ascii_wide() const;
    bool is_narrow_wide() const;
    int32_t count_high_bytes() const;
    int32_t count_non_ascii_wide() const;
    // Occurrences outside double-quoted parts; the quotes themselves are never counted.
    int32_t count_char_unquoted(char ch) const;
    int32_t count_wide_char_unquoted(char16_t unit) const;
    int32_t count_wide_char(char16_t unit) const;
    int32_t leading_span(const char* set) const;
    int32_t leading_span_wide(const char16_t* set) const;
    int32_t count_chars_in_set(const char* set, int32_t pos, int32_t count) const;
    int32_t count_chars_in_set_wide(const char16_t* set, int32_t pos, int32_t count) const;
    // Sentences of more than two characters; longest and shortest may be null.
    int32_t sentence_stats(int32_t* longest, int32_t* shortest) const;
    int32_t sentence_stats_wide(int32_t* longest, int32_t* shortest) const;

    // Byte tools of the C-string library.
    void fill(uint8_t byte);
    void xor_bytes(uint8_t value);
    int32_t edit_distance_nocase(const String& other) const;

    // ---- Editing, trimming and line breaks (string_edit.cpp) ----
    // Positions and counts are bytes, or 16-bit units for the _wide forms; a start below 0 counts as 0
    // and a count of 0x7fffffff means to the end. A line break is CR, LF, CR LF or LF CR.

    bool truncate_at(char ch);
    bool truncate_at_wide(char16_t unit);
    bool truncate_at_any(const char* set);
    bool truncate_at_any_wide(const char16_t* set);
    bool truncate_at_blank();
    bool truncate_at_text(const char* text, FindFlags flags);
    bool truncate_at_last(char ch);
    bool truncate_after_last(char ch);
    bool keep_first_line();

    int32_t remove_start(int32_t n);
    int32_t remove_end(int32_t n);
    int32_t remove_start_wide(int32_t units);
    int32_t remove_end_wide(int32_t units);
    bool erase_wide(int32_t index, int32_t count);
    bool drop_first(char ch);
    bool drop_last(char ch);
    bool drop_first_wide(char16_t unit);
    bool drop_last_wide(char16_t unit);
    bool drop_first_wide_in_set(const char16_t* set);
    bool drop_trailing_line_break();
    bool drop_trailing_line_break_wide();
    bool strip_enclosing(char ch);
    bool strip_enclosing_wide(char16_t unit);
    bool strip_enclosing_pair(char open, char close);
    bool remove_prefix(const char* text, int32_t n = 0x7fffffff);
    bool remove_prefix_nocase(const char* text, int32_t n = 0x7fffffff);
    bool remove_prefix_wide(const char16_t* text, int32_t units = 0x7fffffff);
    bool remove_prefix_wide_nocase(const char16_t* text, int32_t units = 0x7fffffff);
    bool remove_prefix_string_nocase(const String& other);
    bool remove_prefix_string_wide_nocase(const String& other);
    bool remove_suffix(const char* text, int32_t n = 0x7fffffff);
    bool remove_suffix_nocase(const char* text, int32_t n = 0x7fffffff);
    bool remove_suffix_wide(const char16_t* text, int32_t units = 0x7fffffff);
    bool remove_suffix_wide_nocase(const char16_t* text, int32_t units = 0x7fffffff);
    int32_t strip_leading_zeros();

    // Each of these returns the removed piece and removes it from this String.
    String cut(int32_t pos, int32_t count);
    String cut_wide(int32_t pos, int32_t count);
    String cut_start(int32_t n);
    String cut_after_char(char ch);
    String cut_before_char(char ch);
    String pop_token(char ch);
    String pop_token_wide(char16_t unit);
    String pop_line();
    String pop_line_wide();
    String cut_quoted(char quote, int32_t pos);
    String cut_quoted_wide(char16_t quote, int32_t pos);
    bool cut_bracketed_end(char open, char close, String* inner);
    bool cut_bracketed_end_wide(char16_t open, char16_t close, String* inner);
    bool cut_bracketed_end_int(char open, char close, int32_t* value);
    bool cut_bracketed_end_int_wide(char16_t open, char16_t close, int32_t* value);
    char pop_first_byte();
    char16_t pop_first_wide();
    char pop_last_byte();
    int32_t pop_int();

    int32_t collapse_spaces();
    int32_t collapse_spaces_wide();
    int32_t replace_trailing_run(char from, char to);
    int32_t trim_wide();
    bool ends_with_line_break_wide() const;

    // Each returns the index of the find, or -1 and no change.
    int32_t drop_before(const char* text, bool case_sensitive);
    int32_t drop_before_wide(const char16_t* text, bool case_sensitive);
    int32_t drop_through(const char* text, bool case_sensitive);
    int32_t drop_through_char(char ch);
    int32_t drop_through_wide_char(char16_t unit);
    int32_t drop_through_last_char(char ch);
    int32_t drop_before_last_of(const char* set);
    int32_t drop_before_last_of_wide(const char16_t* set);
    int32_t drop_before_last_wide_char(char16_t unit);
    int32_t drop_first_line();

    int32_t remove_char(char ch, int32_t start = 0, int32_t count = 0x7fffffff);
    int32_t remove_wide_char(char16_t unit, int32_t start = 0, int32_t count = 0x7fffffff);
    bool remove_first_char(char ch, int32_t start = 0, FindFlags flags = 0);
    bool remove_first_wide_char(char16_t unit, int32_t start = 0, FindFlags flags = 0);
    int32_t remove_chars(const char* set, int32_t start, uint32_t flags);
    int32_t remove_chars_wide(const char16_t* set, int32_t start, uint32_t flags);
    int32_t keep_only(CharTest predicate, int32_t start = 0);
    int32_t keep_only_wide(CharTest predicate, int32_t start = 0);
    int32_t remove_wide_text(const char16_t* text, int32_t max_count, bool case_sensitive);
    int32_t remove_positions(const FlatVector<int32_t>& positions);
    int32_t remove_positions_wide(const FlatVector<int32_t>& positions);
    int32_t remove_duplicate_lines();
    int32_t remove_duplicate_lines_wide();

    bool ensure_leading(char ch);
    bool ensure_leading_wide(char16_t unit);
    bool ensure_trailing(char ch);
    bool ensure_trailing_wide(char16_t unit);
    bool ensure_prefix(const char* text, int32_t n = 0x7fffffff);
    bool ensure_prefix_wide(const char16_t* text, int32_t units = 0x7fffffff);
    bool ensure_prefix_wide_nocase(const char16_t* text, int32_t units = 0x7fffffff);
    bool ensure_suffix(const char* text, int32_t n = 0x7fffffff);
    bool ensure_suffix_wide(const char16_t* text, int32_t units = 0x7fffffff);
    bool ensure_trailing_line_break();
    bool ensure_trailing_line_break_wide();
    bool end_with_line_break();
    bool ensure_blank_line_wide();
    bool ensure_trailing_line_breaks(int32_t n);

    int32_t normalize_line_breaks();
    int32_t normalize_line_breaks_wide();
    int32_t line_breaks_to_lf();
    int32_t line_breaks_to_lf_wide();
    int32_t replace_line_breaks(const char* text);
    int32_t replace_line_breaks_wide(const char16_t* text);
    int32_t to_single_line();
    int32_t to_single_line_wide();
    int32_t count_lines() const;
    int32_t count_lines_wide() const;
    int32_t count_trailing_line_breaks() const;
    int32_t count_trailing_line_breaks_wide() const;
    int32_t count_trailing_char(char ch) const;
    int32_t count_trailing_if(CharTest predicate) const;

    // 2 for FF FE (UTF-16LE), 3 for FE FF (UTF-16BE), 4 for EF BB BF (UTF-8), 1 for none.
    int32_t detect_bom() const;
    int32_t strip_bom();

    // ---- Search and splitting (text_search.cpp; splitting and trimming in text_split.cpp) ----
    // Results are indexes (units for the _wide forms) or -1; nothing here changes the String except
    // the trims. text_search.h has the FindFlags and SplitFlags bits.

    int32_t find(const char* pattern, int32_t start = 0, FindFlags flags = 0,
        int32_t pattern_length = 0x7fffffff, WildcardA* portions = nullptr) const;
    int32_t find_wide(const char16_t* pattern, int32_t start = 0, FindFlags flags = 0,
        int32_t pattern_length = 0x7fffffff, WildcardW* portions = nullptr) const;
    int32_t find_text(const char* pattern, int32_t pattern_length, int32_t start, FindFlags flags) const;
    int32_t find_text_wide(
        const char16_t* pattern, int32_t pattern_length, int32_t start, FindFlags flags) const;
    bool split_at(const char* separator, String& before, String& after) const;
    bool split_at_index(int32_t index, String& before, String& after) const;
    bool split_at_index_wide(int32_t index, String& before, String& after) const;
    bool split_at_char(char ch, String& before, String& after) const;
    bool split_at_char_wide(char16_t unit, String& before, String& after) const;
    bool split_at_any_of(const char* set, String& before, String& after) const;
    int32_t count_occurrences(const char* text, int32_t start = 0, FindFlags flags = 0) const;
    bool contains_wide(const char16_t* text, int32_t count = 0x7fffffff) const;
    bool contains_wide(const String& other) const;
    bool contains_wide_nocase(const char16_t* text, int32_t count = 0x7fffffff) const;
    bool contains_wide_nocase(const String& other) const;
    bool contains_line_wide(const char16_t* text, int32_t count, bool exact) const;

    int32_t find_char(char ch, int32_t start = 0, FindFlags flags = 0) const;
    int32_t find_wide_char(char16_t unit, int32_t start = 0, FindFlags flags = 0) const;
    const char* find_char_pointer(char ch, int32_t start = 0, FindFlags flags = 0) const;
    int32_t find_last_char(char ch, int32_t start = 0x7fffffff, FindFlags flags = 0) const;
    int32_t find_last_wide_char(char16_t unit, int32_t start = 0x7fffffff, FindFlags flags = 0) const;
    int32_t find_last_byte(char ch, int32_t start = 0x7fffffff) const;
    int32_t find_last_wide_unit(char16_t unit, int32_t start = 0x7fffffff) const;
    bool contains_char(char ch) const;
    bool contains_wide_char(char16_t unit) const;
    int32_t find_first_of(const char* set, int32_t start = 0) const;
    int32_t find_first_of_wide(const char16_t* set, int32_t start = 0) const;
    int32_t find_first_not_of(const char* set, int32_t start = 0) const;
    int32_t find_first_not_of_wide(const char16_t* set, int32_t start = 0) const;
    int32_t find_last_of(const char* set, int32_t start = 0x7fffffff) const;
    int32_t find_last_of_wide(const char16_t* set, int32_t start = 0x7fffffff) const;
    int32_t find_last_not_of_wide(const char16_t* set, int32_t start = 0x7fffffff) const;
    int32_t find_line_break(int32_t start = 0) const;
    int32_t find_blank(int32_t start = 0) const;
    int32_t find_blank_wide(int32_t start = 0) const;

    int32_t find_first_if(int32_t start, CharTest test) const;
    int32_t find_first_if_wide(int32_t start, CharTest test) const;
    int32_t find_first_if_not(int32_t start, CharTest test) const;
    int32_t find_first_if_not_wide(int32_t start, CharTest test) const;
    int32_t find_last_if(int32_t start, CharTest test) const;
    int32_t find_last_if_wide(int32_t start, CharTest test) const;
    int32_t find_last_if_not(int32_t start, CharTest test) const;
    int32_t find_last_if_not_wide(int32_t start, CharTest test) const;

    int32_t find_int_start(int32_t start = 0) const;
    int32_t find_number_start(int32_t start = 0) const;
    int32_t find_number_start_wide(int32_t start = 0) const;
    // Line-end flags: 0x40 the break itself, 0x10 skip quoted parts, 0x80 the length instead of -1,
    // 0x1000 (UTF-16 only) big-endian units.
    int32_t find_line_end(int32_t pos, uint32_t flags = 0) const;
    int32_t find_line_end_wide(int32_t pos, uint32_t flags = 0) const;
    int32_t find_line_start(int32_t pos, uint32_t flags = 0) const;
    int32_t find_line_start_wide(int32_t pos, uint32_t flags = 0) const;
    int32_t find_last_line_break(int32_t pos) const;
    int32_t find_last(const char* text, int32_t start, bool case_sensitive) const;
    int32_t find_last_wide(const char16_t* text, int32_t start, bool case_sensitive) const;

    bool starts_with(const char* text, int32_t n = 0x7fffffff) const;
    bool starts_with_string(const String& other, int32_t n = 0x7fffffff) const;
    bool starts_with_nocase(const char* text, int32_t n = 0x7fffffff) const;
    bool starts_with_any(const char* text, ...) const;
    bool starts_with_any_nocase(const char* text, ...) const;
    bool starts_with_wide(const char16_t* text, int32_t units = 0x7fffffff) const;
    bool starts_with_wide_nocase(const char16_t* text, int32_t units = 0x7fffffff) const;
    bool starts_with_string_wide_nocase(const String& other, int32_t units = 0x7fffffff) const;
    bool first_char_equals_nocase(char ch) const;
    bool first_char_in(const char* set) const;
    bool first_wide_in(const char16_t* set) const;
    bool ends_with(const char* text, int32_t n = 0x7fffffff) const;
    bool ends_with_wide(const char16_t* text, int32_t units = 0x7fffffff) const;
    bool last_char_in(const char* set) const;
    bool last_wide_in(const char16_t* set) const;

    // Cursor steps; reading outside the text gives the character 0, which stops every run.
    int32_t skip_run(int32_t& position, char ch) const;
    int32_t skip_run_wide(int32_t& position, char16_t unit) const;
    int32_t skip_blanks_at(int32_t& position) const;
    int32_t skip_blanks_at_wide(int32_t& position) const;
    bool skip_line_break(int32_t& position) const;
    bool skip_line_break_wide(int32_t& position) const;
    bool skip_line_break_back(int32_t& position) const;
    bool skip_line_break_back_wide(int32_t& position) const;

    // Hands each token to receiver.add (the final empty token of flag 0x1 to add_ptr(nullptr));
    // returns the number of tokens.
    int32_t split(Collection<String>& receiver, const char* delimiters, SplitFlags flags = 0) const;
    int32_t split_wide(Collection<String>& receiver, const char16_t* delimiters, SplitFlags flags = 0) const;
    int32_t split_ints(Collection<int32_t>& receiver) const;
    int32_t split_doubles(Collection<double>& receiver) const;

    int32_t trim_start();
    int32_t trim_end();
    int32_t trim_start_wide();
    int32_t trim_end_wide();
    int32_t trim_start_chars(const char* set);
    int32_t trim_end_chars(const char* set);
    int32_t trim_start_chars_wide(const char16_t* set);
    int32_t trim_end_chars_wide(const char16_t* set);
    int32_t trim_start_byte(char ch);
    int32_t trim_end_byte(char ch);
    int32_t trim_start_unit_wide(char16_t unit);
    int32_t trim_end_unit_wide(char16_t unit);
    int32_t trim_unquote();
    int32_t trim_unquote_wide();
    int32_t remove_blank_run(int32_t position, bool forward);
    int32_t trim_line_ends();
    int32_t trim_line_ends_wide();
    int32_t trim_line_starts();
    int32_t trim_line_starts_wide();

    // ---- Find and replace (find_replace.cpp) ----
    // Range replacements return false and change nothing for a bad range; find_replace.h has the job.

    bool replace(int32_t pos, int32_t count, const String& text);
    bool replace_fill(int32_t pos, int32_t count, char byte, int32_t n);
    bool replace_repeat(int32_t pos, int32_t count, const char* text, int32_t n);
    bool replace_wide_units(int32_t pos, int32_t count, const char16_t* units, int32_t n);
    bool replace_wide(int32_t pos, int32_t count, const String& text);
    int32_t replace_wcstr(int32_t pos, int32_t count, const char16_t* text);
    bool replace_wide_unit(int32_t pos, int32_t count, char16_t unit);
    bool replace_fill_wide(int32_t pos, int32_t count, char16_t unit, int32_t n);

    int32_t replace_char(char from, char to, bool case_sensitive);
    int32_t replace_wide_char(char16_t from, char16_t to, bool case_sensitive);
    int32_t replace_char_by_text(char byte, const char* text, FindFlags flags = 0);
    int32_t replace_wide_char_by_text(char16_t unit, const char16_t* text, FindFlags flags = 0);
    int32_t double_char(char byte);
    int32_t replace_text_by_unit(const char16_t* text, char16_t unit, FindFlags flags = 0);

    bool replace_first(const char* find, const char* replacement);
    bool replace_first_wide(const char16_t* find, const char16_t* replacement);
    bool replace_prefix_wide(const char16_t* text, const char16_t* replacement, uint32_t flags = 0);
    int32_t replace_lines_wide(const char16_t* text, const char16_t* replacement, uint32_t flags = 0);

    int32_t find_replace_job(FindReplaceJob& job);
    int32_t find_replace_job_wide(FindReplaceJob& job);
    int32_t find_replace(const char* find, const char* replacement, FindFlags flags = 0, int32_t start = 0,
        int32_t limit = 0x7fffffff, int32_t skip = 0);
    int32_t find_replace_string(const char* find, const String& replacement, FindFlags flags = 0,
        int32_t start = 0, int32_t limit = 0x7fffffff, int32_t skip = 0);
    int32_t find_replace_bytes(const char* find, int32_t find_length, const char* replacement,
        int32_t replacement_length, FindFlags flags = 0, int32_t start = 0, int32_t limit = 0x7fffffff,
        int32_t skip = 0);
    int32_t find_replace_by_char(const char* find, char replacement, FindFlags flags = 0, int32_t start = 0);
    int32_t find_replace_wide(const char16_t* find, const char16_t* replacement, FindFlags flags = 0,
        int32_t start = 0, int32_t limit = 0x7fffffff, int32_t skip = 0);
    int32_t find_replace_wide_string(const char16_t* find, const String& replacement, FindFlags flags = 0,
        int32_t start = 0, int32_t limit = 0x7fffffff, int32_t skip = 0);
    int32_t find_replace_wide_units(const char16_t* find, int32_t find_units, const char16_t* replacement,
        int32_t replacement_units, FindFlags flags = 0, int32_t start = 0, int32_t limit = 0x7fffffff,
        int32_t skip = 0);

    // ---- Number text (number_text.cpp) ----
    // Formatting in number_text.cpp, parsing in number_parse.cpp; free functions in number_text.h.
    void assign_int(int32_t value);
    void assign_int_wide(int32_t value);
    void assign_double(double value, int32_t precision); // precision < 0: shortest of %.6f
    void assign_double_wide(double value, int32_t precision);
    void append_double(double value, int32_t digits); // the text of string_from_double
    void assign_picture(double value, const char* picture); // "08.2", "8,2", "8,,0" ...
    void insert_thousands_separators(bool group_four_digits);
    void insert_thousands_separators_wide(bool group_four_digits);
    void to_hex(const char* separator); // null: no separator
    int32_t from_hex(const char* separators); // new length, -1 odd, -2 bad digit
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

    // Binary fields at byte offsets (byte_stream.cpp); the value must lie wholly inside the text, else
    // the reads give -1 (0xFFFF for 16 bits) and the writes false.
    int32_t int32_at(int32_t offset) const;
    int32_t int32_be_at(int32_t offset) const;
    bool set_int32_at(int32_t offset, int32_t value);
    uint16_t wide_at_offset(int32_t offset) const;
    uint16_t uint16_be_at(int32_t offset) const;
    bool set_uint16_at(int32_t offset, uint16_t value);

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

    int32_t line_count_trailing() const;
    int32_t line_count_trailing_wide() const;
    int32_t line_count() const;
    int32_t line_count_wide() const;
    int32_t longest_line(int32_t* index) const;
    int32_t longest_line_wide(int32_t* index) const;
    int32_t line_with_most_words(int32_t* index) const;
    int32_t line_with_most_words_wide(int32_t* index) const;
    int32_t visible_length_wide() const;

    bool read_line_at(String& line, int32_t& position) const;
    bool delete_line(int32_t& position);
    bool delete_line_wide(int32_t& position);
    int32_t find_line_wide(const char16_t* text, int32_t count, bool exact) const;

    int32_t sort_lines(bool descending);
    int32_t sort_lines_wide(bool descending);
    void reverse_lines(String& out) const;
    void reverse_lines_wide(String& out) const;
    int32_t indent_lines(int32_t count, char ch);
    int32_t indent_lines_wide(int32_t count, char16_t unit);
    int32_t sentence_spacing();
    int32_t sentence_spacing_wide();
    int32_t shuffle_lines();
    int32_t shuffle_lines_wide();
    int32_t split_at_zeros(Collection<String>& receiver) const;
    int32_t split_at_zeros_wide(Collection<String>& receiver) const;

    // Word flags: 0x1 first skip whitespace, 0x4 first skip blanks, 0x2 afterwards skip whitespace,
    // 0x8 afterwards skip blanks; word_bounds knows only 0x1 (the end moves over following spaces).
    bool word_bounds(int32_t position, int32_t* start, int32_t* end, uint32_t flags = 0) const;
    bool word_bounds_wide(int32_t position, int32_t* start, int32_t* end, uint32_t flags = 0) const;
    bool next_word(int32_t& position, uint32_t flags = 0) const;
    bool next_word_wide(int32_t& position, uint32_t flags = 0) const;
    bool previous_word(int32_t& position, uint32_t flags = 0) const;
    bool previous_word_wide(int32_t& position, uint32_t flags = 0) const;

    bool truncate_visible_wide(int32_t count);
    bool truncate_wide(int32_t units);

    // ---- Enclosing, reversal and byte order (string_misc.cpp) ----

    bool enclose(char byte);
    bool enclose_pair(char open, char close);
    bool enclose_cstr(const char* text);
    bool enclose_wcstr(const char16_t* text);
    void reverse_bytes();
    void reverse_lines_in_place();
    void reverse_lines_in_place_wide();
    bool assign_wide_swapped(const char16_t* units, int32_t count);
    bool assign_narrowed(const char16_t* units, int32_t count);
    bool assign_narrowed_string(const String& other);

    // ---- Text forms (text_form.cpp) ----
    // Nothing in a String tells narrow from UTF-16 text: the operation chosen does. In the sanitizer test
    // tree (CV_TEXT_FORMS) each String also records the form that the operation which made its text gave
    // it (the assignments, appends, conversions and number and format texts of either width; copies and
    // pieces keep their source's), and where that was; an operation that reads one form (the _wide ones
    // and data_wide, length_wide; their narrow twins; the conversions between the forms) ends the
    // program when the String holds the other, naming both places. Empty Strings and bytes are never
    // checked, and appending text of one form to text of the other ends the program as well. In other
    // builds these operations do nothing and the String holds no more than its three fields.
#ifdef CV_TEXT_FORMS
    TextForm form() const
    {
        return m_length > 0 ? m_form : TextForm::bytes;
    }
    const void* form_site() const
    {
        return m_form_site;
    }
    // site: where the text was made (read); null takes the caller of these functions.
    void form_set(TextForm form, const void* site = nullptr);
    void form_expect(TextForm form, const void* site = nullptr) const;
#else
    TextForm form() const
    {
        return TextForm::bytes;
    }
    const void* form_site() const
    {
        return nullptr;
    }
    void form_set(TextForm, const void* = nullptr) { }
    void form_expect(TextForm, const void* = nullptr) const { }
#endif

private:
    char* m_data = nullptr;
    int32_t m_length = 0;
    int32_t m_capacity = 0;
#ifdef CV_TEXT_FORMS
    TextForm m_form = TextForm::bytes;
    const void* m_form_site = nullptr;
#endif
};

// ---- Storage (string.cpp) ----
// Capacity for a length set through String::set_length: n + 2 below 64, n + 40 below 16,384, else n + 1,024.
int32_t string_capacity_for_length(int32_t n);
// Slack that edits pass to String::set_length_grow: the capacity after a growing edit is about twice the
// new length (n + 14, n + 48, n + 96 or n + 2,048).
int32_t string_edit_slack(int32_t n);

// ---- Assignment and operators (string_assign.cpp) ----
// The lists end with a null pointer.
String string_from_cstrs(const char* text, ...);
String string_from_wcstrs(const char16_t* text, ...);
String operator+(const String& a, const String& b);
String operator+(const String& a, const char* text);
String operator+(const String& a, char ch);
String operator+(const char* text, const String& a);
String operator+(char ch, const String& a);
