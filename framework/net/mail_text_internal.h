#pragma once

// Helpers of the mail code (messages, MIME, SMTP) that work on std::string copies of narrow text.

#include "framework/core/string.h"
#include "framework/platform/std_text_internal.h"

#include <cstdarg>
#include <cstdio>
#include <string>

namespace mail_text {

// The platform's copies between String and std::string, and its trimming of blanks, tabs, CR and LF.
using platform_text::std_of;
using platform_text::string_of;
using platform_text::trimmed;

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
