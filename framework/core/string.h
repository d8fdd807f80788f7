#pragma once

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

    // ---- Formatted output (format.cpp) ----

    // ---- Lines and words (line_tools.cpp) ----

    // ---- Enclosing, reversal and byte order (string_misc.cpp) ----

private:
    char* m_data = nullptr;
    int32_t m_length = 0;
    int32_t m_capacity = 0;
};
