#pragma once

// UTF-8 is the text of the system boundary (X11 properties and selections, file names, fontconfig);
// UTF-16 is the text of everything above this layer. Nothing is dropped: a lone surrogate, and each
// malformed UTF-8 sequence, becomes U+FFFD.
//
// File names are bytes that need not be UTF-8, and must come back as the same bytes: for them each
// byte that is not part of valid UTF-8 becomes a lone surrogate U+DC80..U+DCFF (U+DC00 plus the byte)
// and turns back into that byte.

#include <string>
#include <string_view>

namespace os {

std::string utf16_to_utf8(std::u16string_view text);
std::u16string utf8_to_utf16(std::string_view text);

// A file name's bytes as UTF-16, losslessly.
std::u16string file_name_to_utf16(std::string_view bytes);
// The bytes of a UTF-16 file name; false (out unspecified) for a lone surrogate outside
// U+DC80..U+DCFF, which no name's bytes can give.
bool file_name_to_bytes(std::u16string_view name, std::string& out);

} // namespace os
