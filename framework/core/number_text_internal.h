/*
 * Converts between character sequences and numbers, for narrow and wide characters alike, and
 * keeps nothing between calls. The three parsers share one path: they walk a copy of the cursor
 * past optional blanks and, except for hexadecimal, a sign, gather digits, then store the copy
 * back on success and on failure. Only a null cursor returns before anything is read or stored. In
 * the other direction, magnitude_of supplies the unsigned magnitude that decimal_text expects
 * beside a separate sign.
 */
#pragma once

// Number-text helpers shared by number_text.cpp and number_parse.cpp (framework/core only).

#include "framework/core/number_text.h"

#include <charconv>
#include <cmath>
#include <cstdint>
#include <string>
#include <type_traits>

namespace number_text_internal {

template <typename Char> inline bool is_blank(Char c)
{
    return c == ' ' || c == '\t' || c == '\r' || c == '\n';
}

template <typename Char> inline bool is_digit(Char c)
{
    return c >= '0' && c <= '9';
}

// The -1 for every other character, the terminating zero included, is what ends the digit loop of
// parse_hex.
template <typename Char> inline int hex_value_or_minus(Char c)
{
    if (c >= '0' && c <= '9')
        return c - '0';
    if (c >= 'A' && c <= 'F')
        return c - 'A' + 10;
    if (c >= 'a' && c <= 'f')
        return c - 'a' + 10;
    return -1;
}

template <typename Char> inline void skip_blanks(const Char*& p)
{
    // The terminating zero is not a blank, so the loop stops there at the latest; the text must be
    // terminated.
    while (is_blank(*p))
        ++p;
}

// The integer parser of every width: steps as documented in number_text.h's users; the value wraps.
template <typename Value, typename Char>
inline Value parse_integer(const Char*& cursor, ParseFlags flags, Value failure)
{
    if (!cursor)
        return failure;
    const Char* p = cursor;
    if (flags & PARSE_SKIP_LEADING_BLANKS)
        skip_blanks(p);
    bool negative = false;
    if (!(flags & PARSE_NO_SIGN) && (*p == '+' || *p == '-')) {
        negative = *p == '-';
        ++p;
    }
    using Unsigned = std::make_unsigned_t<Value>;
    // Gathered unsigned so that wrapping is well defined: read as 32 bits, "4294967297" gives 1.
    Unsigned value = 0;
    bool any_digit = false;
    for (;; ++p) {
        if (is_digit(*p)) {
            value = static_cast<Unsigned>(value * 10u + static_cast<Unsigned>(*p - '0'));
            any_digit = true;
        } else if (*p != ',' || !(flags & PARSE_DIGIT_COMMAS)) {
            break;
        }
    }
    // The cursor has already passed skipped blanks and a sign here, so "-x" fails with the cursor
    // on 'x'.
    if (!any_digit) {
        cursor = p;
        return failure;
    }
    if (flags & PARSE_SKIP_TRAILING_BLANKS)
        skip_blanks(p);
    if ((flags & PARSE_SKIP_COMMA_AFTER) && *p == ',') {
        ++p;
        if (flags & PARSE_SKIP_TRAILING_BLANKS)
            skip_blanks(p);
    }
    cursor = p;
    // Negated while still unsigned, so the minimum works: "-2147483648" gathers 2147483648, whose
    // 32-bit negation has the same bits and converts to INT32_MIN.
    if (negative)
        value = static_cast<Unsigned>(0u - value);
    return static_cast<Value>(value);
}

template <typename Char> inline double parse_double(const Char*& cursor, ParseFlags flags)
{
    const double failure = (flags & PARSE_FAIL_MINIMUM) ? PARSE_DOUBLE_FAILURE : 0.0;
    if (!cursor)
        return failure;
    const Char* p = cursor;
    if (flags & PARSE_SKIP_LEADING_BLANKS)
        skip_blanks(p);
    bool negative = false;
    if (!(flags & PARSE_NO_SIGN) && (*p == '+' || *p == '-')) {
        negative = *p == '-';
        ++p;
        if (flags & PARSE_BLANKS_AFTER_SIGN) {
            while (*p == ' ')
                ++p;
        }
    }
    // The digits are gathered and converted at once, correctly rounded: "2.875" is 2.875 exactly, and a
    // number written with enough digits reads back as the same double.
    std::string digits;
    bool any_digit = false;
    for (;; ++p) {
        if (is_digit(*p)) {
            digits += static_cast<char>(*p);
            any_digit = true;
        } else if (*p != ',' || !(flags & PARSE_DIGIT_COMMAS)) {
            break;
        }
    }
    // A point belongs to the number only with a digit on at least one side: "5." is 5 and ".5" is
    // 0.5, but a lone "." stays unread. Looking at p[1] is within the text because *p is not the
    // terminator.
    if (*p == '.' && (any_digit || is_digit(p[1]))) {
        ++p;
        digits += '.';
        for (; is_digit(*p); ++p) {
            digits += static_cast<char>(*p);
            any_digit = true;
        }
    }
    if (!any_digit) {
        cursor = p;
        return failure;
    }
    if (digits.front() == '.')
        digits.insert(digits.begin(), '0');
    double value = 0.0;
    // from_chars leaves value unchanged when the result is out of range, so the digits themselves
    // must tell which end was passed.
    if (std::from_chars(digits.data(), digits.data() + digits.size(), value).ec
        == std::errc::result_out_of_range) {
        // Too large is infinite; too small (only zeros before the first digit) is zero.
        const size_t point = digits.find('.');
        // A non-zero digit before the point means too large, so a 1 with 400 zeros behind it is
        // infinite; with the first non-zero digit behind the point, the number was too small.
        const size_t first = digits.find_first_not_of("0.");
        value = first != std::string::npos && (point == std::string::npos || first < point) ? HUGE_VAL : 0.0;
    }
    if (flags & PARSE_SKIP_TRAILING_BLANKS)
        skip_blanks(p);
    cursor = p;
    return negative ? -value : value;
}

template <typename Char> inline uint32_t parse_hex(const Char*& cursor, ParseFlags flags)
{
    const uint32_t failure = (flags & PARSE_FAIL_MINIMUM) ? 0xFFFFFFFFu : 0u;
    if (!cursor)
        return failure;
    const Char* p = cursor;
    if (flags & PARSE_SKIP_LEADING_BLANKS)
        skip_blanks(p);
    uint32_t value = 0;
    bool any_digit = false;
    for (int digit; (digit = hex_value_or_minus(*p)) >= 0; ++p) {
        // Only the last eight digits survive: "123456789" gives 0x23456789. No prefix is
        // understood, so "0x1F" gives 0 and stops on the 'x'.
        value = value * 16u + static_cast<uint32_t>(digit);
        any_digit = true;
    }
    if (!any_digit) {
        cursor = p;
        return failure;
    }
    if (flags & PARSE_SKIP_TRAILING_BLANKS)
        skip_blanks(p);
    cursor = p;
    return value;
}

// Decimal text of a 64-bit magnitude with an optional '-', into a buffer of at least 21 characters.
template <typename Char> inline int32_t decimal_text(Char* out, uint64_t magnitude, bool negative)
{
    // Digits come out lowest first and are copied back in reverse. The largest 64-bit magnitude
    // has 20 digits, so 24 places are enough.
    char digits[24];
    int32_t n = 0;
    // The test comes after the first digit so that 0 still gives "0".
    do {
        digits[n++] = static_cast<char>('0' + magnitude % 10);
        magnitude /= 10;
    } while (magnitude != 0);
    int32_t length = 0;
    if (negative)
        out[length++] = '-';
    while (n > 0)
        out[length++] = static_cast<Char>(digits[--n]);
    out[length] = 0;
    // The length counts the sign but not the terminator.
    return length;
}

inline uint64_t magnitude_of(int64_t value)
{
    // Subtracting as unsigned gives INT64_MIN its magnitude of 2^63, where negating the signed
    // value would overflow.
    return value < 0 ? 0 - static_cast<uint64_t>(value) : static_cast<uint64_t>(value);
}

} // namespace number_text_internal
