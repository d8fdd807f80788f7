#pragma once

// UTF-16 as the bytes that clipboard and drag formats carry (CF_UNICODETEXT and the names of a
// DROPFILES block): little-endian code units.

#include <string>
#include <string_view>

namespace os {

// The bytes of the text with a terminating zero unit appended.
std::string utf16_to_le_bytes(std::u16string_view text);
// The text of the bytes up to the first zero unit or the last whole unit.
std::u16string utf16_from_le_bytes(std::string_view bytes);

} // namespace os
