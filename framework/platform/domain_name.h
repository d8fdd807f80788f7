#pragma once

#include "framework/core/string.h"

#include <cstdint>

// Syntax of host and domain names (narrow text). Flags:
inline constexpr uint32_t DOMAIN_NO_IPV4 = 0x1; // a dotted IPv4 address is not accepted
inline constexpr uint32_t DOMAIN_RELAXED = 0x2; // minimum length 2, one label allowed
inline constexpr uint32_t DOMAIN_NO_LOCALHOST = 0x4; // "localhost" alone is not accepted
inline constexpr uint32_t DOMAIN_TRAILING_DOT = 0x8; // one trailing "." is dropped first

// 4 to 255 characters (2 when relaxed), at least two labels or "localhost"; labels neither begin nor end
// with "-"; the top-level label is 2 to 32 ASCII letters or an "xn--" label of 5 to 64 letters, digits
// and "-"; other labels hold ASCII letters, digits, "-" and bytes above 127, and "_" only in labels with
// more than two labels remaining.
bool domain_name_is_valid(String name, uint32_t flags);
