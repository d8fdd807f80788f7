#pragma once

// Helpers for the platform folder's parsers that work on std::string copies of narrow text.

#include "framework/core/string.h"

#include <string>

namespace platform_text {

inline bool is_blank(char c)
{
    return c == ' ' || c == '\t' || c == '\r' || c == '\n';
}

// Without blanks, tabs, CR and LF at both ends.
inline std::string trimmed(const std::string& text)
{
    size_t start = 0;
    size_t end = text.size();
    while (start < end && is_blank(text[start]))
        ++start;
    while (end > start && is_blank(text[end - 1]))
        --end;
    return text.substr(start, end - start);
}

inline std::string std_of(const String& text)
{
    return std::string(text.data(), size_t(text.length()));
}

inline String string_of(const std::string& text)
{
    String s;
    s.assign_bytes(text.data(), int32_t(text.size()));
    return s;
}

} // namespace platform_text
