/*
 * Converts IPv4 addresses between four bytes, 32-bit numbers and dotted text, and judges whether a
 * text can be a host name. One template parses both narrow and wide text, and the validity checks
 * run it on a scratch address. Host names are cut into labels, which are then checked by position:
 * the last one under strict rules, the earlier ones under looser ones. The suffix comparisons at
 * the end work on plain strings and do not validate them.
 */
#include "framework/net/ip_address.h"

#include "framework/containers/deque.h"
#include "framework/core/format.h"

#include <cstring>

void IP_Address::bytes_set(uint8_t a, uint8_t b, uint8_t c, uint8_t d)
{
    bytes[0] = a;
    bytes[1] = b;
    bytes[2] = c;
    bytes[3] = d;
}

// The most significant byte is the first part, the order u32_get returns, so the two undo each
// other.
void IP_Address::u32_set(uint32_t value)
{
    bytes_set(uint8_t(value >> 24), uint8_t(value >> 16), uint8_t(value >> 8), uint8_t(value));
}

// The lowest byte is the first part: 0x0100007F gives 127.0.0.1.
void IP_Address::u32_set_le(uint32_t value)
{
    bytes_set(uint8_t(value), uint8_t(value >> 8), uint8_t(value >> 16), uint8_t(value >> 24));
}

uint32_t IP_Address::u32_get() const
{
    // The casts come before the shifts because a byte promotes to signed int, where a first part
    // of 128 or more would not fit after a shift by 24.
    return uint32_t(bytes[0]) << 24 | uint32_t(bytes[1]) << 16 | uint32_t(bytes[2]) << 8 | bytes[3];
}

bool IP_Address::equals(uint8_t a, uint8_t b, uint8_t c, uint8_t d) const
{
    return bytes[0] == a && bytes[1] == b && bytes[2] == c && bytes[3] == d;
}

bool IP_Address::is_zero() const
{
    return u32_get() == 0;
}

String IP_Address::text_get() const
{
    if (is_zero())
        return String();
    return string_format("%d.%d.%d.%d", bytes[0], bytes[1], bytes[2], bytes[3]);
}

namespace {

// Reads four decimal parts of one or more digits; leading zeros are allowed and do not mean octal.
// The address is reset first and filled part by part, so a failure can leave the leading parts
// set: "10.20.x" returns false with 10 and 20 stored. Callers must go by the result.
template <typename Char> bool parse_dotted(IP_Address& address, const Char* text, bool require_end)
{
    address = IP_Address();
    if (!text)
        return false;
    const Char* p = text;
    for (int part = 0; part < 4; ++part) {
        if (*p < '0' || *p > '9')
            return false;
        uint32_t value = 0;
        while (*p >= '0' && *p <= '9') {
            value = value * 10 + uint32_t(*p - '0');
            // Checked after each digit, so a long run of digits stops here before value can
            // overflow.
            if (value > 255)
                return false;
            ++p;
        }
        address.bytes[part] = uint8_t(value);
        if (part < 3) {
            if (*p != '.')
                return false;
            ++p;
        }
    }
    return !require_end || *p == 0;
}

} // namespace

bool IP_Address::parse(const char* text, bool require_end)
{
    return parse_dotted(*this, text, require_end);
}

bool IP_Address::parse_wide(const char16_t* text, bool require_end)
{
    return parse_dotted(*this, text, require_end);
}

bool ip_address_text_is_valid(const char* text, bool require_end)
{
    IP_Address scratch;
    return scratch.parse(text, require_end);
}

bool ip_address_text_is_valid_wide(const char16_t* text, bool require_end)
{
    IP_Address scratch;
    return scratch.parse_wide(text, require_end);
}

bool port_is_valid(uint32_t port)
{
    // Port 0 passes; the largest accepted is 65535.
    return port < 65536;
}

namespace {

constexpr int32_t DOMAIN_MAX_LENGTH = 255;

bool is_ascii_letter(uint32_t c)
{
    return (c >= 'a' && c <= 'z') || (c >= 'A' && c <= 'Z');
}
bool is_ascii_digit(uint32_t c)
{
    return c >= '0' && c <= '9';
}

// The name as code units (bytes or UTF-16 units) between begin and end.
template <typename Char> struct Span {
    // Points into the caller's text, which must outlive the span; the length bounds it, not a
    // terminating zero.
    const Char* begin;
    int32_t length;
    // Going through the unsigned type keeps a byte such as 0xE9 at 233 where plain char is signed,
    // instead of a huge sign-extended number.
    uint32_t at(int32_t i) const { return uint32_t(std::make_unsigned_t<Char>(begin[i])); }
};

template <typename Char> bool is_localhost(Span<Char> name)
{
    static const char word[] = "localhost";
    if (name.length != 9)
        return false;
    for (int32_t i = 0; i < 9; ++i) {
        uint32_t c = name.at(i);
        if (c >= 'A' && c <= 'Z')
            c += 'a' - 'A';
        if (c != uint32_t(word[i]))
            return false;
    }
    return true;
}

template <typename Char> bool top_label_is_valid(Span<Char> label, bool allow_idna)
{
    // The prefix is matched in lower case only, and the length limits include it. Other labels
    // fall through to the letters-only rule, which refuses digits, hyphens and non-ASCII
    // characters.
    if (allow_idna && label.length >= 4 && label.at(0) == 'x' && label.at(1) == 'n' && label.at(2) == '-'
        && label.at(3) == '-') {
        if (label.length < 5 || label.length > 64)
            return false;
        for (int32_t i = 0; i < label.length; ++i) {
            uint32_t c = label.at(i);
            if (!is_ascii_letter(c) && !is_ascii_digit(c) && c != '-')
                return false;
        }
        return true;
    }
    if (label.length < 2 || label.length > 32)
        return false;
    for (int32_t i = 0; i < label.length; ++i) {
        if (!is_ascii_letter(label.at(i)))
            return false;
    }
    return true;
}

// labels_remaining counts this label too. The first label of "_sip.example.com" has 3 remaining
// and may hold an underscore; that of "my_site.com" has 2 and may not. Units over 127 pass, so
// names not yet converted to ASCII are accepted.
template <typename Char> bool inner_label_is_valid(Span<Char> label, int32_t labels_remaining)
{
    if (label.length < 1)
        return false;
    for (int32_t i = 0; i < label.length; ++i) {
        uint32_t c = label.at(i);
        if (is_ascii_letter(c) || is_ascii_digit(c) || c == '-' || c == '.' || c > 127)
            continue;
        // Underscores appear in service and host labels, never in the registrable name or the top level.
        if (c == '_' && labels_remaining > 2)
            continue;
        return false;
    }
    return true;
}

template <typename Char>
bool domain_is_valid(Span<Char> name, uint32_t flags, bool allow_idna, bool (*parses_as_address)(const Char*))
{
    // Drops one dot at most; a second one leaves an empty last label, which is refused.
    if ((flags & DOMAIN_DROP_TRAILING_DOT) && name.length > 0 && name.at(name.length - 1) == '.')
        --name.length;
    int32_t minimum = (flags & DOMAIN_RELAXED) ? 2 : 4;
    if (name.length < minimum || name.length > DOMAIN_MAX_LENGTH)
        return false;

    // One more than the longest name, because 255 dots would make 256 labels; the length check
    // above must therefore come first.
    Span<Char> labels[DOMAIN_MAX_LENGTH + 1];
    int32_t label_count = 0;
    int32_t start = 0;
    for (int32_t i = 0; i <= name.length; ++i) {
        // The end counts as a separator so that the last label is stored as well; testing it first
        // keeps at() within the name.
        if (i == name.length || name.at(i) == '.') {
            labels[label_count++] = Span<Char> { name.begin + start, i - start };
            start = i + 1;
        }
    }
    int32_t minimum_labels = (flags & DOMAIN_RELAXED) ? 1 : 2;
    // Reached by a single label when DOMAIN_RELAXED is off: only "localhost" can then pass. With
    // that flag a single label is checked as a top label below.
    if (label_count < minimum_labels)
        return !(flags & DOMAIN_NO_LOCALHOST) && is_localhost(name);
    if (!(flags & DOMAIN_NO_IP_ADDRESS) && label_count == 4 && parses_as_address(name.begin))
        return true;

    for (int32_t i = 0; i < label_count; ++i) {
        Span<Char> label = labels[i];
        int32_t remaining = label_count - i;
        if (label.length > 0 && (label.at(0) == '-' || label.at(label.length - 1) == '-'))
            return false;
        bool valid
            = remaining == 1 ? top_label_is_valid(label, allow_idna) : inner_label_is_valid(label, remaining);
        if (!valid)
            return false;
    }
    return true;
}

bool wide_starts_with_address(const char16_t* text)
{
    // The end is not required because the text still holds a trailing dot that domain_is_valid
    // only took off its length.
    IP_Address scratch;
    return scratch.parse_wide(text, false);
}

} // namespace

bool domain_name_is_valid_wide(String name, uint32_t flags)
{
    int32_t units = 0;
    const char16_t* text = name.data_wide();
    // A zero unit inside the string ends the name early, so only the part before it is judged.
    while (units < name.length_wide() && text[units] != 0)
        ++units;
    return domain_is_valid(Span<char16_t> { text, units }, flags, false, wide_starts_with_address);
}

bool domain_ends_with(const char* name, const char* suffix)
{
    if (!name || !suffix || !*name || !*suffix)
        return false;
    size_t name_length = std::strlen(name);
    size_t suffix_length = std::strlen(suffix);
    if (suffix_length > name_length)
        return false;
    size_t start = name_length - suffix_length;
    if (start > 0 && name[start - 1] != '.')
        return false;
    for (size_t i = 0; i < suffix_length; ++i) {
        unsigned char a = static_cast<unsigned char>(name[start + i]);
        unsigned char b = static_cast<unsigned char>(suffix[i]);
        // Only ASCII letters are folded, independent of the locale; other bytes must be equal.
        if (a >= 'A' && a <= 'Z')
            a = static_cast<unsigned char>(a + 32);
        if (b >= 'A' && b <= 'Z')
            b = static_cast<unsigned char>(b + 32);
        if (a != b)
            return false;
    }
    return true;
}

// True for equal names or when one lies under the other, such as "example.com" and
// "mail.example.com"; two siblings under one parent are not related.
bool domains_related(const char* a, const char* b)
{
    return domain_ends_with(a, b) || domain_ends_with(b, a);
}
