#pragma once

// UTF-8 is the text of the system boundary (X11 properties and selections, file names, fontconfig);
// UTF-16 is the text of everything above this layer. Nothing is dropped: a lone surrogate, and each
// malformed UTF-8 sequence, becomes U+FFFD.

#include <string>
#include <string_view>

namespace os {

std::string utf16_to_utf8(std::u16string_view text);
std::u16string utf8_to_utf16(std::string_view text);

} // namespace os
