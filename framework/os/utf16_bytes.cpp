/*
 * Converts UTF-16 to little-endian bytes and back by shifts, whatever the machine's byte order.
 * Writing appends a zero unit and reading stops at the first one.
 */
#include "framework/os/utf16_bytes.h"

namespace os {

std::string utf16_to_le_bytes(std::u16string_view text)
{
    std::string bytes;
    bytes.reserve(text.size() * 2 + 2);
    for (char16_t unit : text) {
        bytes += char(unit & 0xFF);
        bytes += char(unit >> 8);
    }
    bytes.append(2, '\0');
    return bytes;
}

std::u16string utf16_from_le_bytes(std::string_view bytes)
{
    std::u16string text;
    text.reserve(bytes.size() / 2);
    for (std::size_t i = 0; i + 1 < bytes.size(); i += 2) {
        // Where char is signed, 0xE9 without the cast would sign-extend over the high byte.
        char16_t unit = char16_t(
            static_cast<unsigned char>(bytes[i]) | (static_cast<unsigned char>(bytes[i + 1]) << 8));
        if (unit == 0)
            break;
        text += unit;
    }
    return text;
}

} // namespace os
