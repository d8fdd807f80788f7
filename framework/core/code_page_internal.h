#pragma once

// The raw codecs under code_page.h, for framework/core itself, its tests and its benchmarks.

#include <cstdint>

namespace code_page_internal {

// Windows-1252 and code page 437 as 256 UTF-16 units each. 1252's five undefined bytes (81, 8D, 8F, 90,
// 9D) read as the C1 controls of the same value, so every byte round-trips.
extern const char16_t WINDOWS_1252[256];
extern const char16_t OEM_437[256];

// UTF-8 to UTF-16 into out, which holds at least `count` units (never more are needed). Each maximal
// ill-formed part (a byte that cannot start a sequence, or a sequence cut short) becomes one U+FFFD.
// Returns the units written; *replaced (when given) counts the U+FFFDs made for bad input.
int utf8_to_utf16(const char* bytes, int count, char16_t* out, int* replaced);

// The exact UTF-8 size of `count` units, unpaired surrogates counting as U+FFFD (3 bytes).
int64_t utf16_utf8_size(const char16_t* units, int count);
// UTF-16 to UTF-8 into out, which holds utf16_utf8_size bytes; returns the bytes written.
int utf16_to_utf8(const char16_t* units, int count, char* out);

// The byte of a unit in 1252 / 437; -1 when the code page has no exact counterpart.
int windows_1252_byte(char16_t unit);
int oem_437_byte(char16_t unit);

} // namespace code_page_internal
