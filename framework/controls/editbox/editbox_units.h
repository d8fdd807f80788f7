#pragma once
// The editbox's text as units: bytes of narrow text or 16-bit units of UTF-16 text, both held in a
// std::u16string so that one piece of code filters and scans either width.

#include "framework/core/string.h"

#include <cstdint>
#include <string>

namespace editbox_units {

inline std::u16string of(const String& text, bool wide)
{
    if (wide)
        return std::u16string(text.data_wide(), size_t(text.length_wide()));
    std::u16string out(size_t(text.length()), u'\0');
    const auto* bytes = reinterpret_cast<const unsigned char*>(text.data());
    for (int32_t i = 0; i < text.length(); ++i)
        out[size_t(i)] = bytes[i];
    return out;
}

inline String to_string(const std::u16string& units, bool wide)
{
    String out;
    if (units.empty())
        return out;
    if (wide) {
        out.assign_wide(units.data(), int32_t(units.size()));
        return out;
    }
    std::string bytes(units.size(), '\0');
    for (size_t i = 0; i < units.size(); ++i)
        bytes[i] = char(units[i] & 0xFF);
    out.assign_bytes(bytes.data(), int32_t(bytes.size()));
    return out;
}

inline uint32_t ascii_upper(uint32_t c)
{
    return c >= 'a' && c <= 'z' ? c - 32 : c;
}
inline uint32_t ascii_lower(uint32_t c)
{
    return c >= 'A' && c <= 'Z' ? c + 32 : c;
}
inline bool is_high_surrogate(uint32_t u)
{
    return u >= 0xD800 && u <= 0xDBFF;
}
inline bool is_low_surrogate(uint32_t u)
{
    return u >= 0xDC00 && u <= 0xDFFF;
}
inline bool is_break(uint32_t u)
{
    return u == '\r' || u == '\n';
}

// CR LF, LF CR, a lone CR and a lone LF each become one CR LF.
inline std::u16string breaks_to_crlf(const std::u16string& in)
{
    std::u16string out;
    out.reserve(in.size() + in.size() / 16);
    for (size_t i = 0; i < in.size(); ++i) {
        const char16_t u = in[i];
        if (is_break(u)) {
            if (i + 1 < in.size() && is_break(in[i + 1]) && in[i + 1] != u)
                ++i;
            out += u"\r\n";
        } else {
            out += u;
        }
    }
    return out;
}

// Swaps the two bytes of every 16-bit unit (UTF-16 big-endian and little-endian).
inline void bytes_swap(String& text)
{
    char* p = text.buffer();
    for (int32_t i = 0; p && i + 1 < text.length(); i += 2) {
        const char first = p[i];
        p[i] = p[i + 1];
        p[i + 1] = first;
    }
}

// Whether input type 1..7 accepts the character (Tab and line feed count as characters).
inline bool input_type_accepts(int32_t type, uint32_t c)
{
    const bool digit = c >= '0' && c <= '9';
    const bool letter = (c >= 'A' && c <= 'Z') || (c >= 'a' && c <= 'z');
    switch (type) {
    case 1:
        return digit;
    case 2:
        return letter;
    case 3:
        return digit || letter;
    case 4:
        return digit || (c >= 'a' && c <= 'f') || (c >= 'A' && c <= 'F');
    case 5:
        return digit || c == '.';
    case 6:
        return digit || c == '-';
    case 7:
        return digit || c == '-' || c == '.';
    default:
        return true;
    }
}

} // namespace editbox_units
