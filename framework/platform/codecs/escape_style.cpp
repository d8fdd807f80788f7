/*
 * Replaces the bytes a ByteKeepTable refuses by a prefix and their value in hexadecimal or
 * decimal. bytes_escape goes over its input twice, first adding up the size and then filling a
 * String of that size. Single-byte escapes go through the same escape_write, so both ways give the
 * same text.
 */
#include "framework/platform/codecs/escape_style.h"

#include <cstring>

namespace {

constexpr char HEX_UPPER[] = "0123456789ABCDEF";
constexpr int64_t STRING_LENGTH_MAX = 0x7FFFFF00;

// Writes the escape of the byte at p (room for four characters); the count written.
int32_t escape_write(char* p, uint8_t byte, const EscapeStyle& style)
{
    int32_t n = 0;
    p[n++] = style.prefix;
    if (style.mode == EscapeStyle::HexUpper) {
        p[n++] = HEX_UPPER[byte >> 4];
        p[n++] = HEX_UPPER[byte & 0xF];
    } else {
        // No leading zeros, so the width follows the value: 7 gives one digit, 47 two and 105
        // three, its middle zero included.
        if (byte >= 100)
            p[n++] = char('0' + byte / 100);
        if (byte >= 10)
            p[n++] = char('0' + byte / 10 % 10);
        p[n++] = char('0' + byte % 10);
    }
    return n;
}

} // namespace

String EscapeStyle::escape(uint8_t byte) const
{
    String out;
    escape_append(byte, out);
    return out;
}

void EscapeStyle::escape_append(uint8_t byte, String& out) const
{
    char text[4];
    out.append_bytes(text, escape_write(text, byte, *this));
}

String bytes_escape(const void* bytes, int32_t length, const ByteKeepTable& keep, const EscapeStyle& style)
{
    const auto* in = static_cast<const uint8_t*>(bytes);
    String out;
    if (!in || length <= 0)
        return out;
    // These widths must match what escape_write produces, as it writes without a bounds check. The
    // sum is 64-bit because four characters per byte can exceed int32_t.
    int64_t needed = 0;
    for (int32_t i = 0; i < length; ++i)
        needed += keep.keep[in[i]]                ? 1
            : style.mode == EscapeStyle::HexUpper ? 3
            : in[i] >= 100                        ? 4
            : in[i] >= 10                         ? 3
                                                  : 2;
    if (needed > STRING_LENGTH_MAX)
        return out; // no String can hold it
    char* p = out.set_length(int32_t(needed));
    int32_t n = 0;
    for (int32_t i = 0; i < length; ++i) {
        if (keep.keep[in[i]])
            p[n++] = char(in[i]);
        else
            n += escape_write(p + n, in[i], style);
    }
    out.set_length(n);
    return out;
}
