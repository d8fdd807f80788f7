#pragma once

// Helpers shared by the text-tool files of framework/core (text search, editing, find and replace, line
// tools, wildcards). Each works on narrow (char) or UTF-16 (char16_t) text through one template.

#include "framework/core/c_string.h"
#include "framework/core/char_class.h"
#include "framework/core/string.h"

#include <cstdint>
#include <cstring>

namespace text_internal {

// A String's text and its length in characters of the given width.
template <typename Ch> const Ch* chars(const String& s)
{
    if constexpr (sizeof(Ch) == 1)
        return s.data();
    else
        return s.data_wide();
}

template <typename Ch> Ch* chars_mut(String& s)
{
    if constexpr (sizeof(Ch) == 1)
        return s.buffer();
    else
        return s.buffer_wide();
}

template <typename Ch> int32_t units(const String& s)
{
    return s.length() / static_cast<int32_t>(sizeof(Ch));
}

// The character as the class tests take it: a byte as 0..255, a unit as 0..65535.
inline int char_value(char c)
{
    return static_cast<uint8_t>(c);
}
inline int char_value(char16_t c)
{
    return c;
}

// Upper case as the case-insensitive searches fold: ASCII letters for narrow text, the UTF-16 mapping
// for UTF-16 text.
inline int to_upper_for_case(char c)
{
    return char_to_upper_ascii(static_cast<uint8_t>(c));
}
inline int to_upper_for_case(char16_t c)
{
    return wchar_to_upper(c);
}

inline bool equal_nocase(const char* a, const char* b, int32_t n)
{
    return memory_compare_nocase(a, b, n) == 0;
}
inline bool equal_nocase(const char16_t* a, const char16_t* b, int32_t n)
{
    return wcstr_compare_nocase(a, b, n) == 0;
}

inline int32_t cstr_len(const char* text)
{
    return text ? static_cast<int32_t>(std::strlen(text)) : 0;
}
inline int32_t cstr_len(const char16_t* text)
{
    int32_t n = 0;
    if (text)
        while (text[n])
            ++n;
    return n;
}

// The length of a C string, but at most n (0x7fffffff: the whole string).
template <typename Ch> int32_t cstr_len_max(const Ch* text, int32_t n)
{
    int32_t i = 0;
    if (text)
        while (i < n && text[i])
            ++i;
    return i;
}

// Whether c is in a zero-terminated set (the terminator itself is not looked at).
template <typename Ch> bool in_set(const Ch* set, Ch c)
{
    for (const Ch* s = set; *s; ++s)
        if (*s == c)
            return true;
    return false;
}

// Blank, tab, CR or LF.
template <typename Ch> bool is_space(Ch c)
{
    return c == Ch(' ') || c == Ch('\t') || c == Ch('\r') || c == Ch('\n');
}

template <typename Ch> bool is_line_break(Ch c)
{
    return c == Ch('\r') || c == Ch('\n');
}

// Length of the line break at i (2 for CR LF or LF CR, 1 for a lone CR or LF, 0 for none).
template <typename Ch> int32_t line_break_length(const Ch* text, int32_t length, int32_t i)
{
    if (i >= length || !is_line_break(text[i]))
        return 0;
    if (i + 1 < length && is_line_break(text[i + 1]) && text[i + 1] != text[i])
        return 2;
    return 1;
}

// The first position in [from, last] where a case-insensitive match of the pattern (width units) starts;
// -1 when none. The first character is tested by its upper case before the whole compare.
int32_t find_nocase_candidate(
    const char* text, int32_t from, int32_t last, const char* pattern, int32_t width);
int32_t find_nocase_candidate(
    const char16_t* text, int32_t from, int32_t last, const char16_t* pattern, int32_t width);

} // namespace text_internal
