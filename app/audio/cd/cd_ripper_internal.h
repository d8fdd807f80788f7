#pragma once

#include "framework/core/string.h"
#include "framework/os/utf.h"

#include <string>

// Text helpers the ripper's two source files share: its fields are UTF-16 Strings, worked on as
// std::u16string.
namespace cd_ripper_internal {

inline std::u16string u16_of(const String& wide)
{
    return std::u16string(wide.data_wide(), size_t(wide.length_wide()));
}

inline String wide_of(const std::u16string& text)
{
    String out;
    out.assign_wide(text.data(), int32_t(text.size()));
    return out;
}

inline String wide_of_utf8(const String& utf8)
{
    return wide_of(os::utf8_to_utf16(std::string_view(utf8.data(), size_t(utf8.length()))));
}

inline bool is_blank(char16_t c)
{
    return c == u' ' || c == u'\t' || c == u'\r' || c == u'\n';
}

inline void trim(std::u16string& text)
{
    while (!text.empty() && is_blank(text.back()))
        text.pop_back();
    size_t start = 0;
    while (start < text.size() && is_blank(text[start]))
        ++start;
    text.erase(0, start);
}

} // namespace cd_ripper_internal
