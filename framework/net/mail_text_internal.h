#pragma once

// Helpers of the mail code (messages, MIME, SMTP) that work on std::string copies of narrow text.

#include <cstdarg>
#include <cstdio>
#include <string>

#include "framework/core/string.h"

namespace mail_text {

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

// Without blanks, tabs, CR and LF at both ends.
inline std::string trimmed(const std::string& text)
{
    const size_t start = text.find_first_not_of(" \t\r\n");
    if (start == std::string::npos)
        return std::string();
    return text.substr(start, text.find_last_not_of(" \t\r\n") - start + 1);
}

// ASCII letters lower-cased.
inline std::string lower_of(std::string text)
{
    for (char& c : text)
        c = char(c >= 'A' && c <= 'Z' ? c + 32 : c);
    return text;
}

// Empty or only blanks, tabs, CR and LF.
inline bool is_blank_text(const String& text)
{
    for (int32_t i = 0; i < text.length(); ++i) {
        const char c = text[i];
        if (c != ' ' && c != '\t' && c != '\r' && c != '\n')
            return false;
    }
    return true;
}

inline std::string formatted_v(const char* format, va_list arguments)
{
    va_list copy;
    va_copy(copy, arguments);
    const int length = std::vsnprintf(nullptr, 0, format, copy);
    va_end(copy);
    if (length <= 0)
        return std::string();
    std::string text(size_t(length) + 1, '\0');
    std::vsnprintf(text.data(), text.size(), format, arguments);
    text.resize(size_t(length));
    return text;
}

inline std::string formatted(const char* format, ...) __attribute__((format(printf, 1, 2)));
inline std::string formatted(const char* format, ...)
{
    va_list arguments;
    va_start(arguments, format);
    std::string text = formatted_v(format, arguments);
    va_end(arguments);
    return text;
}

} // namespace mail_text
