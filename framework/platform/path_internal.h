#pragma once

#include <string>

#include "framework/core/string.h"

// Conversions between Strings and the standard strings that the path algorithms work on; each
// algorithm is written once over the unit type (char for the narrow form, char16_t for UTF-16).
namespace path_detail {

inline std::string narrow_of(const String& text)
{
    return std::string(text.data(), size_t(text.length()));
}

inline std::u16string wide_of(const String& text)
{
    return std::u16string(text.data_wide(), size_t(text.length_wide()));
}

inline void assign_narrow(String& out, const std::string& text)
{
    out.assign_bytes(text.data(), int32_t(text.size()));
}

inline void assign_wide(String& out, const std::u16string& text)
{
    out.assign_wide(text.data(), int32_t(text.size()));
}

inline String string_of(const std::string& text)
{
    String out;
    assign_narrow(out, text);
    return out;
}

inline String string_of(const std::u16string& text)
{
    String out;
    assign_wide(out, text);
    return out;
}

// A UTF-16 String as the native (UTF-8) bytes; false for an unpaired surrogate or a zero unit.
bool native_of(const String& wide, std::string& out);
// Native bytes as a UTF-16 String (bytes that are not UTF-8 become U+FFFD).
String wide_of_native(const char* bytes, size_t length);

} // namespace path_detail
