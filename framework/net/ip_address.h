#pragma once

#include "framework/containers/element_traits.h"
#include "framework/core/string.h"
#include "framework/platform/domain_name.h"

#include <cstdint>

// An IPv4 address: four bytes in network order, the first byte being the first number of the dotted text.
// 0.0.0.0 means "no address". A plain value, copied freely.
struct IP_Address {
    uint8_t bytes[4] = { 0, 0, 0, 0 };

    void bytes_set(uint8_t a, uint8_t b, uint8_t c, uint8_t d);
    // The most significant byte becomes the first number.
    void u32_set(uint32_t value);
    // The least significant byte becomes the first number (an address read as a little-endian word).
    void u32_set_le(uint32_t value);
    // The four bytes as a big-endian number (the first number is the most significant byte).
    uint32_t u32_get() const;

    bool equals(uint8_t a, uint8_t b, uint8_t c, uint8_t d) const;
    bool is_zero() const;
    bool operator==(const IP_Address& other) const = default;
    // "%d.%d.%d.%d", or the empty text for 0.0.0.0.
    String text_get() const;

    // True when the text begins with a dotted address (with require_end: consists of one). The address
    // is zeroed first; on failure it keeps the numbers read so far.
    bool parse(const char* text, bool require_end);
    bool parse_wide(const char16_t* text, bool require_end);
};

CONTAINER_ELEMENT_NAME(IP_Address, "struct IP_Address");

bool ip_address_text_is_valid(const char* text, bool require_end);
bool ip_address_text_is_valid_wide(const char16_t* text, bool require_end);
bool port_is_valid(uint32_t port);

// Flags of domain_name_is_valid (framework/platform/domain_name.h, the one narrow check) under the
// names the network layer uses.
inline constexpr uint32_t DOMAIN_NO_IP_ADDRESS = DOMAIN_NO_IPV4; // a dotted IPv4 address is not a name
inline constexpr uint32_t DOMAIN_DROP_TRAILING_DOT = DOMAIN_TRAILING_DOT; // one trailing '.' is dropped first

// The same check on UTF-16 text.
bool domain_name_is_valid_wide(String name, uint32_t flags);
// True when name ends with suffix at a label boundary (case ignored).
bool domain_ends_with(const char* name, const char* suffix);
bool domains_related(const char* a, const char* b);

// Flags of idn_to_ascii_wide.
inline constexpr uint32_t IDN_STD3_RULES = 1; // STD3 ASCII rules (letters, digits, '-' only)
inline constexpr uint32_t IDN_KEEP_ON_FAILURE = 2; // leave the output alone on failure
inline constexpr uint32_t IDN_UNASSIGNED = 4; // allow unassigned code points

// Converts an internationalised host name (UTF-16) to its ASCII form through libidn2. On failure the
// output receives the name in the ANSI code page ('?' for what it lacks) unless IDN_KEEP_ON_FAILURE.
bool idn_to_ascii_wide(const char16_t* name, String& out, uint32_t flags);
// Converts a narrow host name of the given code page to its ASCII form in place; unchanged on failure.
bool host_name_to_ascii(String& host, int code_page, uint32_t flags);
