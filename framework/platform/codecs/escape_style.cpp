#include "framework/platform/codecs/escape_style.h"

#include <cstring>

namespace {

constexpr char HEX_UPPER[] = "0123456789ABCDEF";
constexpr int64_t STRING_LENGTH_MAX = 0x7FFFFF00;

} // namespace

String EscapeStyle::escape(uint8_t byte) const
{
    String out;
    escape_append(byte, out);
    return out;
}

void EscapeStyle::escape_append(uint8_t byte, String& out) const
{
    char text[5];
    int32_t n = 0;
    text[n++] = prefix;
    if (mode == HexUpper) {
        text[n++] = HEX_UPPER[byte >> 4];
        text[n++] = HEX_UPPER[byte & 0xF];
    } else {
        if (byte >= 100)
            text[n++] = char('0' + byte / 100);
        if (byte >= 10)
            text[n++] = char('0' + byte / 10 % 10);
        text[n++] = char('0' + byte % 10);
    }
    out.append_bytes(text, n);
}

String bytes_escape(const void* bytes, int32_t length, const ByteKeepTable& keep, const EscapeStyle& style)
{
    const auto* in = static_cast<const uint8_t*>(bytes);
    String out;
    if (!in || length <= 0)
        return out;
    int64_t needed = 0;
    for (int32_t i = 0; i < length; ++i)
        needed += keep.keep[in[i]] ? 1 : style.mode == EscapeStyle::HexUpper ? 3 : in[i] >= 100 ? 4 : in[i] >= 10 ? 3 : 2;
    if (needed > STRING_LENGTH_MAX)
        return out; // no String can hold it
    char* p = out.set_length(int32_t(needed));
    int32_t n = 0;
    for (int32_t i = 0; i < length; ++i) {
        const uint8_t c = in[i];
        if (keep.keep[c]) {
            p[n++] = char(c);
            continue;
        }
        p[n++] = style.prefix;
        if (style.mode == EscapeStyle::HexUpper) {
            p[n++] = HEX_UPPER[c >> 4];
            p[n++] = HEX_UPPER[c & 0xF];
        } else {
            if (c >= 100)
                p[n++] = char('0' + c / 100);
            if (c >= 10)
                p[n++] = char('0' + c / 10 % 10);
            p[n++] = char('0' + c % 10);
        }
    }
    out.set_length(n);
    return out;
}
