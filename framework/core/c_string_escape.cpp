/*
 * Rewrites a String in place between raw bytes and backslash-quoted text, in a double-quote and a
 * single-quote style. Each public function reads the input by index while it builds a second
 * String, and hands that over with take only after the last byte. Escaping puts enclosing quotes
 * on last and unescaping strips them first, so the enclosing pair is never itself escaped or
 * unescaped.
 */
#include "framework/core/c_string_escape.h"

#include "framework/core/number_text.h"
#include "framework/core/string.h"

namespace {

constexpr char HEX_UPPER[] = "0123456789ABCDEF";

void append_hex_escape(String& out, uint8_t byte)
{
    // Two digits, high half first: LF (0x0A) becomes \0A. The fixed width lets the unescapers step
    // over an escape without looking for its end.
    const char escape[3] = { '\\', HEX_UPPER[byte >> 4], HEX_UPPER[byte & 0xF] };
    out.append_bytes(escape, 3);
}

void append_byte(String& out, uint8_t byte)
{
    out.append_bytes(&byte, 1);
}

bool is_edge_blank(uint8_t c)
{
    return c == ' ' || c == '\r' || c == '\n' || c == '\t';
}

// Removes one pair of the quote around the whole text, when there is one.
void strip_enclosing_quotes(String& text, char quote)
{
    const int32_t length = text.length();
    // The minimum of 2 keeps a lone quote from counting as both ends of a pair. For a quoted abc,
    // length 5, the 3 bytes from index 1 stay.
    if (length >= 2 && text.byte_at(0) == quote && text.byte_at(length - 1) == quote)
        text.keep_range(1, length - 2);
}

void enclose(String& text, char quote)
{
    String out;
    out.reserve(text.length() + 4);
    append_byte(out, static_cast<uint8_t>(quote));
    out.append(text);
    append_byte(out, static_cast<uint8_t>(quote));
    text.take(out);
}

} // namespace

bool c_string_escape(String& text, uint32_t flags)
{
    const auto* bytes = reinterpret_cast<const uint8_t*>(text.data());
    const int32_t length = text.length();
    if (length > 0 && (is_edge_blank(bytes[0]) || is_edge_blank(bytes[length - 1])))
        flags |= C_ESCAPE_ENCLOSE;

    String out;
    // An estimate, not a bound: 80 bytes reserve 98, while 80 zero bytes would grow to 240.
    out.reserve(length + length / 8 + 8);
    for (int32_t i = 0; i < length; ++i) {
        const uint8_t c = bytes[i];
        // The flags are a local copy, so the loop can still ask for enclosing at any byte; the bit
        // is read after the loop.
        if (c == '"' || c == ',')
            flags |= C_ESCAPE_ENCLOSE;
        if (c == 0 || ((flags & C_ESCAPE_LINE_BREAKS) && (c == '\n' || c == '\r'))) {
            append_hex_escape(out, c);
        } else {
            if (c == '"' || c == '\\')
                append_byte(out, '\\');
            append_byte(out, c);
        }
    }
    text.take(out);
    if (flags & C_ESCAPE_ENCLOSE)
        enclose(text, '"');
    return true;
}

bool c_string_unescape(String& text, uint32_t flags)
{
    if (flags & C_ESCAPE_STRIP_QUOTES)
        strip_enclosing_quotes(text, '"');
    // Pointer and length are taken after the stripping, which changes both the content and the
    // length.
    const auto* bytes = reinterpret_cast<const uint8_t*>(text.data());
    const int32_t length = text.length();
    String out;
    out.reserve(length + 2);
    for (int32_t i = 0; i < length; ++i) {
        const uint8_t c = bytes[i];
        if (c != '\\') {
            append_byte(out, c);
            continue;
        }
        // The hex pair is tried first and needs both digits inside the text: \41 gives A, while \n
        // gives a plain n. A backslash as the very last byte meets neither condition and
        // disappears.
        if (i + 2 < length && hex_pair_value(bytes[i + 1], bytes[i + 2]) >= 0) {
            append_byte(out, static_cast<uint8_t>(hex_pair_value(bytes[i + 1], bytes[i + 2])));
            i += 2;
        } else if (i + 1 < length) {
            append_byte(out, bytes[i + 1]);
            i += 1;
        }
    }
    text.take(out);
    return true;
}

bool c_string_escape_single(String& text, uint32_t flags)
{
    const auto* bytes = reinterpret_cast<const uint8_t*>(text.data());
    const int32_t length = text.length();
    String out;
    out.reserve(length + length / 8 + 8);
    for (int32_t i = 0; i < length; ++i) {
        const uint8_t c = bytes[i];
        if (c == 0 || ((flags & C_ESCAPE_LINE_BREAKS) && (c == '\n' || c == '\r'))) {
            append_hex_escape(out, c);
        } else {
            if (c == '"' || c == '\'' || c == '\\')
                append_byte(out, '\\');
            append_byte(out, c);
        }
    }
    text.take(out);
    if (flags & C_ESCAPE_ENCLOSE)
        enclose(text, '\'');
    return true;
}

bool c_string_unescape_single(String& text, uint32_t flags)
{
    if (flags & C_ESCAPE_STRIP_QUOTES)
        strip_enclosing_quotes(text, '\'');
    const auto* bytes = reinterpret_cast<const uint8_t*>(text.data());
    const int32_t length = text.length();
    String out;
    out.reserve(length + 2);
    for (int32_t i = 0; i < length; ++i) {
        const uint8_t c = bytes[i];
        if (c != '\\') {
            append_byte(out, c);
            continue;
        }
        // Behind a final backslash the 0 matches no quote and the length test rules out a hex
        // pair, so that backslash is kept.
        const uint8_t next = i + 1 < length ? bytes[i + 1] : 0;
        // C:\temp keeps its backslash, as te is no hex pair; the loop then goes on with t as an
        // ordinary character.
        if (next == '"' || next == '\'' || next == '\\') {
            append_byte(out, next);
            i += 1;
        } else if (i + 2 < length && hex_pair_value(next, bytes[i + 2]) >= 0) {
            append_byte(out, static_cast<uint8_t>(hex_pair_value(next, bytes[i + 2])));
            i += 2;
        } else {
            append_byte(out, c); // no escape of ours: the backslash stays, and so does what follows
        }
    }
    text.take(out);
    return true;
}
