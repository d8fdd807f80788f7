/*
 * Turns byte strings into text-transport forms and back: Base64, quoted-printable, UU, percent
 * escapes and seven-bit symbols, with UTF-7 and UTF-8 conversions and checks beside them. The
 * decoders named in-place walk one buffer with a read index and a write index; the write index
 * never overtakes the read index, and the length is cut at the end. Quoted-printable, UU and URL
 * encoding can lengthen the text, so they build a second String and hand it over with take.
 * In-place Base64 encoding instead grows the text and fills it from the end. Lookup tables carry
 * the per-byte decisions: the Base64 ones are constant expressions, the URL ones are built on
 * first use and then shared.
 */
#include "framework/platform/codecs/transfer_encoding.h"

#include "framework/core/c_string.h"
#include "framework/core/code_page.h"
#include "framework/core/memory_stream.h"
#include "framework/core/number_text.h"
#include "framework/platform/codecs/escape_style.h"
#include "framework/platform/codecs/markup_escape.h"

#include <cstring>

namespace {

constexpr char BASE64_ALPHABET[] = "ABCDEFGHIJKLMNOPQRSTUVWXYZabcdefghijklmnopqrstuvwxyz0123456789+/";
constexpr char TRANSFER_ENCODING_HEX_UPPER[] = "0123456789ABCDEF";
constexpr int32_t BASE64_LINE = 72;
// With the "=" of the soft break itself, a broken line is at most 76 characters long.
constexpr int32_t QP_LINE_BREAK_AT = 75; // characters kept before a soft break
constexpr int32_t QP_LINE_LIMIT = 74; // longer lines are broken
constexpr int32_t UU_LINE_BYTES = 45;
// Lengths are computed in 64 bits and compared with this limit before they are narrowed to
// int32_t.
constexpr int64_t TRANSFER_ENCODING_STRING_LENGTH_MAX = 0x7FFFFF00;

// -1: not in the alphabet; -2: the padding "=".
struct Base64DecodeTable {
    int8_t value[256];
    constexpr Base64DecodeTable()
        : value()
    {
        for (int i = 0; i < 256; ++i)
            value[i] = -1;
        for (int i = 0; i < 64; ++i)
            value[uint8_t(BASE64_ALPHABET[i])] = int8_t(i);
        value[uint8_t('=')] = -2;
    }
};
constexpr Base64DecodeTable BASE64_DECODE;

// The two symbols of every 12-bit value.
struct Base64PairTable {
    char pair[4096][2];
    constexpr Base64PairTable()
        : pair()
    {
        // The upper six bits of the index select the first symbol and the lower six the second, so
        // entry 1 is "AB". One 24-bit group then needs two look-ups instead of four.
        for (int v = 0; v < 4096; ++v) {
            pair[v][0] = BASE64_ALPHABET[v >> 6];
            pair[v][1] = BASE64_ALPHABET[v & 0x3F];
        }
    }
};
constexpr Base64PairTable BASE64_PAIRS;

uint8_t* bytes_of(String& text)
{
    return reinterpret_cast<uint8_t*>(text.buffer());
}

bool is_line_break(uint8_t c)
{
    return c == '\r' || c == '\n';
}

// ---- URL keep tables ----

ByteKeepTable url_keep_table(const char* also_kept)
{
    ByteKeepTable table;
    // Bytes 0 to 32 are not marked as kept, while 127 to 255 are. The order of the three loops
    // matters: the punctuation is taken out of the range first, and also_kept comes last so that
    // it can put some of it back.
    for (int c = 33; c < 256; ++c)
        table.keep[c] = true;
    for (const char* p = "/%?&\"#<>()[];:@=+\\|~^'*!"; *p; ++p)
        table.keep[uint8_t(*p)] = false;
    for (const char* p = also_kept; *p; ++p)
        table.keep[uint8_t(*p)] = true;
    return table;
}

const ByteKeepTable& url_table(uint32_t flags)
{
    static const ByteKeepTable plain = url_keep_table("");
    static const ByteKeepTable slash = url_keep_table("/");
    return (flags & URL_KEEP_SLASH) ? slash : plain;
}

const ByteKeepTable& url_path_table()
{
    // Colon and backslash stay as they are, but "/" is still escaped.
    static const ByteKeepTable table = url_keep_table(":\\");
    return table;
}

const ByteKeepTable& url_printable_table()
{
    // "%" lies inside this range, so escapes already present in the text are not escaped a second
    // time through this table.
    static const ByteKeepTable table = [] {
        ByteKeepTable t;
        for (int c = 0x21; c <= 0x7E; ++c)
            t.keep[c] = true;
        return t;
    }();
    return table;
}

const EscapeStyle URL_ESCAPE { EscapeStyle::HexUpper, '%' };

// ---- Quoted-printable passes ----

bool qp_byte_is_kept(uint8_t c, QuotedPrintableMode mode)
{
    if (c == '\t')
        return true;
    // In Body mode line breaks are the line structure and must survive for the later passes. In
    // Header mode they are data and become =0D and =0A.
    if (c == '\r' || c == '\n')
        return mode == QuotedPrintableMode::Body;
    if (c < 0x20 || c >= 0x7F || c == '=')
        return false;
    // In a MIME encoded word "?" separates the fields and "_" stands for a blank, so neither may
    // appear literally.
    if (mode == QuotedPrintableMode::Header && (c == '?' || c == '_'))
        return false;
    return true;
}

void append_qp_escape(String& out, uint8_t c)
{
    const char escape[3] = { '=', TRANSFER_ENCODING_HEX_UPPER[c >> 4], TRANSFER_ENCODING_HEX_UPPER[c & 0xF] };
    out.append_bytes(escape, 3);
}

// Passes 1 and 2: every byte that may not stand is escaped, and so is every run of blanks and tabs that
// ends a line (before a kept line break or the end of the text).
String qp_escape_bytes(const String& text, QuotedPrintableMode mode)
{
    const auto* in = reinterpret_cast<const uint8_t*>(text.data());
    const int32_t n = text.length();
    String out;
    out.reserve(n + n / 4 + 16);
    int32_t i = 0;
    while (i < n) {
        const uint8_t c = in[i];
        if (c == ' ' || c == '\t') {
            // The whole run is measured before any of it is written, because what follows it
            // decides its form. In Body mode "a", blank, tab, CR LF becomes "a=20=09" and CR LF.
            // In Header mode only the end of the text counts, since a line break there is escaped
            // itself.
            int32_t end = i;
            while (end < n && (in[end] == ' ' || in[end] == '\t'))
                ++end;
            const bool ends_line = end == n || (is_line_break(in[end]) && mode == QuotedPrintableMode::Body);
            for (; i < end; ++i) {
                if (ends_line)
                    append_qp_escape(out, in[i]);
                else
                    out.append_bytes(&in[i], 1);
            }
            continue;
        }
        if (qp_byte_is_kept(c, mode))
            out.append_bytes(&c, 1);
        else
            append_qp_escape(out, c);
        ++i;
    }
    return out;
}

// Pass 3: lines longer than 74 characters get soft breaks, never inside an escape. A part that starts
// with "." counts two more, for the "=2E" it gets in pass 4.
String qp_break_lines(const String& text)
{
    const auto* in = reinterpret_cast<const uint8_t*>(text.data());
    const int32_t n = text.length();
    String out;
    out.reserve(n + n / 24 + 16);
    int32_t i = 0;
    while (i < n) {
        int32_t line_end = i;
        while (line_end < n && !is_line_break(in[line_end]))
            ++line_end;
        int32_t pos = i;
        for (;;) {
            // A part that follows a soft break also starts a line, so this is worked out again for
            // every part and not just once per line.
            const int32_t extra = pos < line_end && in[pos] == '.' ? 2 : 0;
            const int32_t remaining = line_end - pos;
            if (remaining + extra <= QP_LINE_LIMIT) {
                out.append_bytes(in + pos, remaining);
                break;
            }
            // Pass 1 has escaped literal "=" signs, so each "=" here begins a three-character
            // escape. If one starts at offset 73 of a 75-character part, it would reach offset 75,
            // and the cut moves back to 73. Reading near the cut stays inside the line, because
            // this point is reached only with at least 75 - extra characters remaining. The cut is
            // never below 71, so the loop always advances.
            int32_t cut = QP_LINE_BREAK_AT - extra;
            if (in[pos + cut - 1] == '=')
                cut -= 1;
            else if (in[pos + cut - 2] == '=')
                cut -= 2;
            out.append_bytes(in + pos, cut);
            out.append_bytes("=\r\n", 3);
            pos += cut;
        }
        i = line_end;
        // Runs of line breaks are copied byte for byte, which preserves empty lines and whichever
        // of CR and LF the text uses.
        while (i < n && is_line_break(in[i])) {
            out.append_bytes(&in[i], 1);
            ++i;
        }
    }
    return out;
}

// Pass 4: a "." at the start of a line is escaped.
String qp_escape_leading_dots(const String& text)
{
    const auto* in = reinterpret_cast<const uint8_t*>(text.data());
    const int32_t n = text.length();
    String out;
    out.reserve(n + 16);
    for (int32_t i = 0; i < n; ++i) {
        if (in[i] == '.' && (i == 0 || is_line_break(in[i - 1])))
            out.append_bytes("=2E", 3);
        else
            out.append_bytes(&in[i], 1);
    }
    return out;
}

char uu_char(uint32_t six_bits)
{
    // Values 0 to 63 become the characters 32 to 95, so zero is written as a blank.
    return char((six_bits & 0x3F) + 32);
}

uint8_t uu_value(uint8_t c)
{
    // The mask maps "`" (96) to 0 just like a blank, so both ways of writing zero are read.
    return uint8_t((c - 32) & 0x3F);
}

bool wide_unit_is_hex(char16_t unit)
{
    // Pairing the unit with a valid digit turns the two-digit test into a test of one digit. The
    // range test comes first so that only ASCII units reach it.
    return unit < 128 && hex_pair_value('0', unit) >= 0;
}

} // namespace

// ---- Base64 ----

void base64_encode_to_stream(const String& source, MemoryStream& stream, Base64Lines lines)
{
    // The earlier contents are dropped, and the final seek leaves the position at the first
    // symbol, ready for reading.
    stream.reset();
    base64_encode_append(source.data(), source.length(), stream, lines);
    stream.seek(0);
}

void base64_encode_append(const void* bytes, int32_t length, MemoryStream& stream, Base64Lines lines)
{
    const auto* in = static_cast<const uint8_t*>(bytes);
    // A negative length counts as zero.
    const int64_t n = length > 0 ? length : 0;
    // Every started group of three bytes costs four symbols. A break follows only a full line: 54
    // bytes give 72 symbols and one CR LF, and 55 bytes give 76 symbols and still one. This count
    // must match what the loops below write, because the space is reserved from it.
    const int64_t symbols = (n + 2) / 3 * 4;
    const int64_t breaks = lines == Base64Lines::Every72 ? symbols / BASE64_LINE : 0;
    // With no input, or with a total above the limit, the stream is left as it was.
    if (symbols == 0 || int64_t(stream.size()) + symbols + 2 * breaks > TRANSFER_ENCODING_STRING_LENGTH_MAX)
        return;
    uint8_t* out = stream.grow(int32_t(symbols + 2 * breaks));
    // The symbols are written through the raw pointer and not through the stream, so the position
    // is moved behind them separately.
    stream.seek(stream.size());
    uint8_t* p = out;
    int32_t line = 0;
    int64_t i = 0;
    // count is the number of source bytes in the group, held at the top of the 24 bits. Positions
    // without source bytes become "=".
    auto put_group = [&](uint32_t bits, int count) {
        p[0] = uint8_t(BASE64_ALPHABET[bits >> 18 & 0x3F]);
        p[1] = uint8_t(BASE64_ALPHABET[bits >> 12 & 0x3F]);
        p[2] = count > 1 ? uint8_t(BASE64_ALPHABET[bits >> 6 & 0x3F]) : uint8_t('=');
        p[3] = count > 2 ? uint8_t(BASE64_ALPHABET[bits & 0x3F]) : uint8_t('=');
        p += 4;
        if (lines == Base64Lines::Every72 && (line += 4) == BASE64_LINE) {
            p[0] = '\r';
            p[1] = '\n';
            p += 2;
            line = 0;
        }
    };
    // The hot loop: two symbols per table look-up, whole lines of 54 source bytes at a time.
    const auto put_whole_groups = [&](int64_t groups) {
        for (int64_t g = 0; g < groups; ++g, i += 3, p += 4) {
            // The bytes of "Man" form 0x4D616E; entry 0x4D6 gives "TW" and entry 0x16E gives "Fu".
            const uint32_t bits = uint32_t(in[i]) << 16 | uint32_t(in[i + 1]) << 8 | in[i + 2];
            std::memcpy(p, BASE64_PAIRS.pair[bits >> 12], 2);
            std::memcpy(p + 2, BASE64_PAIRS.pair[bits & 0xFFF], 2);
        }
    };
    if (lines == Base64Lines::Unbroken) {
        put_whole_groups(n / 3);
    } else {
        constexpr int64_t LINE_BYTES = BASE64_LINE / 4 * 3;
        for (int64_t line_count = n / LINE_BYTES; line_count > 0; --line_count) {
            put_whole_groups(BASE64_LINE / 4);
            p[0] = '\r';
            p[1] = '\n';
            p += 2;
        }
        // Fewer than 54 bytes remain, so this loop writes at most 17 groups. A tail of 53 bytes
        // still fills its line, because the padded group is the 18th; put_group then adds the CR
        // LF that the size calculation counted.
        for (; i + 3 <= n; i += 3)
            put_group(uint32_t(in[i]) << 16 | uint32_t(in[i + 1]) << 8 | in[i + 2], 3);
    }
    // A single "M" becomes "TQ==".
    if (n - i == 1)
        put_group(uint32_t(in[i]) << 16, 1);
    else if (n - i == 2)
        put_group(uint32_t(in[i]) << 16 | uint32_t(in[i + 1]) << 8, 2);
}

void base64_encode_in_place(String& text, Base64Lines lines)
{
    // The text grows to the encoded length and is encoded from its end backwards: every group's symbols
    // land at or after its source bytes, so nothing is overwritten before it is read, and only the new
    // part of the block is fresh memory.
    const int64_t n = text.length();
    const int64_t groups = (n + 2) / 3;
    const int64_t group_line = lines == Base64Lines::Every72 ? BASE64_LINE / 4 : 0;
    const int64_t total = groups * 4 + (group_line ? groups / group_line * 2 : 0);
    if (total == 0 || total > TRANSFER_ENCODING_STRING_LENGTH_MAX) {
        text.empty();
        return;
    }
    // The backward pass reads its source from the front of this same block, so the pointer must be
    // taken after the text has grown.
    uint8_t* p = reinterpret_cast<uint8_t*>(text.set_length(int32_t(total)));
    const int64_t whole = n / 3;
    int64_t out = total;
    // Groups left until the next line break going backwards: 0 means a CR LF follows this group.
    int64_t until_break = group_line ? groups % group_line : 1;
    const auto put = [&](uint32_t bits) {
        if (group_line && until_break == 0) {
            out -= 2;
            p[out] = '\r';
            p[out + 1] = '\n';
            until_break = group_line;
        }
        --until_break;
        out -= 4;
        std::memcpy(p + out, BASE64_PAIRS.pair[bits >> 12], 2);
        std::memcpy(p + out + 2, BASE64_PAIRS.pair[bits & 0xFFF], 2);
    };
    // The leftover bytes are the last of the source, so they go first. Their missing bits are
    // zero, and the "=" signs then replace the symbols those zeros produced.
    if (n % 3) {
        put(uint32_t(p[whole * 3]) << 16 | (n % 3 == 2 ? uint32_t(p[whole * 3 + 1]) << 8 : 0));
        p[out + 3] = '=';
        if (n % 3 == 1)
            p[out + 2] = '=';
    }
    for (int64_t group = whole - 1; group >= 0; --group) {
        const uint8_t* in = p + group * 3;
        // The three bytes are combined before put writes anything. That matters for group 0, whose
        // symbols land on its own source bytes.
        put(uint32_t(in[0]) << 16 | uint32_t(in[1]) << 8 | in[2]);
    }
}

bool base64_decode_in_place(String& text)
{
    uint8_t* p = bytes_of(text);
    const int32_t n = text.length();
    int32_t out = 0;
    uint32_t bits = 0;
    int count = 0;
    for (int32_t i = 0; i < n; ++i) {
        // Characters outside the alphabet, such as line breaks and blanks, are skipped, and the
        // first "=" ends the decoding. Four symbols are read for every three bytes written, so the
        // output stays behind the input.
        const int8_t v = BASE64_DECODE.value[p[i]];
        if (v >= 0) {
            bits = bits << 6 | uint32_t(v);
            if (++count == 4) {
                p[out] = uint8_t(bits >> 16);
                p[out + 1] = uint8_t(bits >> 8);
                p[out + 2] = uint8_t(bits);
                out += 3;
                count = 0;
                bits = 0;
            }
        } else if (v == -2) {
            break;
        }
    }
    // Two leftover symbols hold 12 bits, of which the top eight are a byte; three hold 18 bits and
    // give two bytes. "TWE=" thus decodes to "Ma". A single leftover symbol is too short for a
    // byte and is dropped.
    if (count == 2) {
        p[out++] = uint8_t(bits >> 4);
    } else if (count == 3) {
        p[out++] = uint8_t(bits >> 10);
        p[out++] = uint8_t(bits >> 2);
    }
    text.set_length(out);
    return true;
}

// ---- Quoted-printable ----

void quoted_printable_encode(String& text, QuotedPrintableMode mode)
{
    // The order of the passes is fixed: escaping comes first so that line lengths are measured on
    // the final characters, and dots come last because soft breaks create new line starts. Header
    // text gets no soft breaks.
    String out = qp_escape_bytes(text, mode);
    if (mode == QuotedPrintableMode::Body)
        out = qp_break_lines(out);
    out = qp_escape_leading_dots(out);
    text.take(out);
}

bool quoted_printable_decode_in_place(String& text)
{
    uint8_t* p = bytes_of(text);
    const int32_t n = text.length();
    int32_t out = 0;
    int32_t i = 0;
    while (i < n) {
        const uint8_t c = p[i];
        if (c != '=') {
            p[out++] = c;
            ++i;
            continue;
        }
        if (i + 2 < n && hex_pair_value(p[i + 1], p[i + 2]) >= 0) {
            p[out++] = uint8_t(hex_pair_value(p[i + 1], p[i + 2]));
            i += 3;
        } else if (i + 1 < n && is_line_break(p[i + 1])) {
            // A soft break: CR LF, LF CR, CR or LF.
            const bool pair = i + 2 < n && is_line_break(p[i + 2]) && p[i + 2] != p[i + 1];
            i += pair ? 3 : 2;
        } else {
            // An "=" that begins neither an escape nor a soft break is kept as it is.
            p[out++] = c;
            ++i;
        }
    }
    text.set_length(out);
    return true;
}

// ---- UU ----

void uu_encode(String& text)
{
    const auto* in = reinterpret_cast<const uint8_t*>(text.data());
    const int32_t n = text.length();
    String out;
    out.reserve(n / 3 * 4 + n / UU_LINE_BYTES * 3 + 16);
    for (int32_t start = 0; start < n; start += UU_LINE_BYTES) {
        const int32_t count = n - start < UU_LINE_BYTES ? n - start : UU_LINE_BYTES;
        if (start > 0)
            out.append_bytes("\r\n", 2);
        char line[1 + UU_LINE_BYTES / 3 * 4];
        int32_t k = 0;
        // The first character of a line tells how many source bytes it holds; a full line of 45
        // starts with "M".
        line[k++] = uu_char(uint32_t(count));
        for (int32_t i = 0; i < count; i += 3) {
            const uint32_t b0 = in[start + i];
            // A short last group is filled with zero bytes. The decoder drops them again by means
            // of the line's count.
            const uint32_t b1 = i + 1 < count ? in[start + i + 1] : 0;
            const uint32_t b2 = i + 2 < count ? in[start + i + 2] : 0;
            const uint32_t bits = b0 << 16 | b1 << 8 | b2;
            line[k++] = uu_char(bits >> 18);
            line[k++] = uu_char(bits >> 12);
            line[k++] = uu_char(bits >> 6);
            line[k++] = uu_char(bits);
        }
        out.append_bytes(line, k);
    }
    text.take(out);
}

bool uu_decode(String& text)
{
    const auto* in = reinterpret_cast<const uint8_t*>(text.data());
    const int32_t n = text.length();
    String out;
    out.reserve(n / 4 * 3 + 4);
    int32_t i = 0;
    while (i < n) {
        const int32_t count = uu_value(in[i++]);
        // A count of zero ends the data, and whatever follows is ignored.
        if (count == 0)
            break;
        // A count is at most 63, so a line always fits.
        uint8_t line[64];
        int32_t produced = 0;
        while (produced < count && i < n) {
            uint32_t bits = 0;
            int32_t got = 0;
            for (; got < 4 && i < n; ++got)
                bits = bits << 6 | uu_value(in[i++]);
            // When the text ends inside a group, the symbols read are moved to the top of the 24
            // bits. Three symbols are 18 bits and yield two bytes; one symbol yields none.
            bits <<= 6 * (4 - got);
            const uint8_t bytes[3] = { uint8_t(bits >> 16), uint8_t(bits >> 8), uint8_t(bits) };
            const int32_t available = got * 6 / 8;
            for (int32_t k = 0; k < available && produced < count; ++k)
                line[produced++] = bytes[k];
        }
        out.append_bytes(line, produced);
        if (i >= n)
            break;
        // After its counted bytes a line must end in CR LF, CR, LF or the end of the text.
        // Anything else fails, and the caller's text is then unchanged because it is replaced only
        // on success.
        if (in[i] == '\r') {
            ++i;
            if (i < n && in[i] == '\n')
                ++i;
        } else if (in[i] == '\n') {
            ++i;
        } else {
            return false;
        }
    }
    text.take(out);
    return true;
}

// ---- URL ----

void url_encode_in_place(String& text, uint32_t flags)
{
    String out = bytes_escape(text.data(), text.length(), url_table(flags), URL_ESCAPE);
    text.take(out);
}

String url_encode(const String& source, uint32_t flags)
{
    return bytes_escape(source.data(), source.length(), url_table(flags), URL_ESCAPE);
}

String url_path_encode(const void* bytes, int32_t length)
{
    return bytes_escape(bytes, length, url_path_table(), URL_ESCAPE);
}

void url_path_encode_in_place(String& text)
{
    String out = url_path_encode(text.data(), text.length());
    text.take(out);
}

void url_path_encode_utf8_in_place(String& text)
{
    String utf8;
    // The text is read as UTF-16 and ends up as narrow text; the conversion comes first because
    // the keep table works on single bytes.
    wide_to_multibyte(text.data_wide(), text.length_wide(), utf8, CODE_PAGE_UTF8, "?", 0);
    url_path_encode_in_place(utf8);
    text.take(utf8);
}

void url_encode_unprintable_in_place(String& text)
{
    String out = bytes_escape(text.data(), text.length(), url_printable_table(), URL_ESCAPE);
    text.take(out);
}

bool url_decode_in_place(String& text)
{
    uint8_t* p = bytes_of(text);
    const int32_t n = text.length();
    int32_t out = 0;
    for (int32_t i = 0; i < n; ++i) {
        const uint8_t c = p[i];
        // A "%" without two hex digits after it is copied literally, so "100%" passes unchanged.
        if (c == '%' && i + 2 < n && hex_pair_value(p[i + 1], p[i + 2]) >= 0) {
            p[out++] = uint8_t(hex_pair_value(p[i + 1], p[i + 2]));
            i += 2;
        } else {
            p[out++] = c == '+' ? uint8_t(' ') : c;
        }
    }
    text.set_length(out);
    return true;
}

String url_decode(const char* text)
{
    // A null pointer gives the same result as an empty text.
    String out(text ? text : "");
    url_decode_in_place(out);
    return out;
}

void url_decode_wide_in_place(String& text)
{
    char16_t* p = text.buffer_wide();
    const int32_t n = text.length_wide();
    int32_t out = 0;
    for (int32_t i = 0; i < n; ++i) {
        const char16_t c = p[i];
        if (c == u'%' && i + 2 < n && wide_unit_is_hex(p[i + 1]) && wide_unit_is_hex(p[i + 2])) {
            // Each escape becomes one UTF-16 unit of its own, and escaped UTF-8 sequences are not
            // joined: "%C3%A9" gives the two units U+00C3 and U+00A9.
            p[out++] = char16_t(hex_pair_value(p[i + 1], p[i + 2]));
            i += 2;
        } else {
            p[out++] = c == u'+' ? u' ' : c;
        }
    }
    // The length is set in bytes, two for each unit.
    if (n > 0)
        text.set_length(out * 2);
}

namespace {

void trim_wide(String& text, bool (*is_trimmed)(char16_t))
{
    const char16_t* p = text.data_wide();
    int32_t start = 0;
    int32_t end = text.length_wide();
    while (start < end && is_trimmed(p[start]))
        ++start;
    // Stopping at start keeps the range valid when every character is trimmed; its length is then
    // zero.
    while (end > start && is_trimmed(p[end - 1]))
        --end;
    if (start > 0 || end < text.length_wide())
        text.keep_range_wide(start, end - start);
}

} // namespace

// Takes UTF-16 text and leaves narrow UTF-8 with its unprintable bytes escaped. Entities are
// decoded first, since they can produce blanks or "%" signs that the later steps must see.
// Decoding and then escaping again gives one uniform form: "a b" and "a%20b" both end as "a%20b".
void url_text_normalize(String& text, int code_page)
{
    (void)code_page; // the text is UTF-16 throughout
    html_entities_decode_wide_in_place(text, CODE_PAGE_UTF16_LE);
    trim_wide(text, [](char16_t c) { return c == u' ' || c == u'\t' || c == u'\r' || c == u'\n'; });
    // Pure ASCII text can have its escapes decoded as bytes and the result read as UTF-8, so
    // "%C3%A9" becomes one letter. Text that already holds other characters is decoded unit by
    // unit instead.
    bool ascii = true;
    for (int32_t i = 0; i < text.length_wide() && ascii; ++i)
        ascii = text.data_wide()[i] < 128;
    if (ascii) {
        String bytes;
        string_wide_to_multibyte(text, bytes, CODE_PAGE_UTF8, "?", 0);
        url_decode_in_place(bytes);
        string_multibyte_to_wide(bytes, text, CODE_PAGE_UTF8);
    } else {
        url_decode_wide_in_place(text);
    }
    // Decoding can bring out new blanks at the ends, from "+" or "%20", so the text is trimmed a
    // second time.
    trim_wide(text, [](char16_t c) { return c == u' ' || c == u'\t' || c == u'\u00a0'; });
    String kept;
    for (int32_t i = 0; i < text.length_wide(); ++i) {
        const char16_t c = text.data_wide()[i];
        // CR and LF are removed anywhere in the text, including those that came from escapes.
        if (c != u'\r' && c != u'\n')
            kept.append_wide_char(c);
    }
    String utf8;
    string_wide_to_multibyte(kept, utf8, CODE_PAGE_UTF8, "?", 0);
    url_encode_unprintable_in_place(utf8);
    text.take(utf8);
}

// ---- Seven-bit symbol packing ----

bool high_bit_text_decode_in_place(String& text)
{
    uint8_t* p = bytes_of(text);
    const int32_t n = text.length();
    int32_t out = 0;
    uint32_t bits = 0;
    int held = 0; // bits in the accumulator
    for (int32_t i = 0; i < n; ++i) {
        const uint8_t c = p[i];
        // An "=" ends the data. Bytes below 0x80 carry no bits and are skipped.
        if (c == '=')
            break;
        if (c < 0x80)
            continue;
        // Each symbol adds its low seven bits, and a byte is written once eight are held: C1 80
        // gives 0x82 with six bits left over. Eight symbols make seven bytes, so the output stays
        // behind the input; fewer than eight bits at the end are dropped.
        bits = bits << 7 | (c & 0x7F);
        held += 7;
        if (held >= 8) {
            held -= 8;
            p[out++] = uint8_t(bits >> held);
            bits &= (1u << held) - 1;
        }
    }
    text.set_length(out);
    return true;
}

// ---- Character sets ----

namespace {

bool name_in_list(const char* name, const char* const* list)
{
    // A null name matches nothing. The list itself must end with a null pointer, which is what
    // stops the loop.
    if (!name)
        return false;
    for (; *list; ++list) {
        if (cstr_equal_nocase(name, *list))
            return true;
    }
    return false;
}

} // namespace

bool charset_is_utf7(const char* name)
{
    static const char* const names[] = { "utf-7", "utf7", "unicode-1-1-utf-7", "unicode-2-0-utf-7",
        "x-unicode-1-1-utf-7", "x-unicode-2-0-utf-7", "csUnicode11UTF7", nullptr };
    return name_in_list(name, names);
}

bool charset_is_utf8(const char* name)
{
    static const char* const names[] = { "utf-8", "utf8", "unicode-1-1-utf-8", "unicode-2-0-utf-8",
        "x-unicode-1-1-utf-8", "x-unicode-2-0-utf-8", "CP65001", nullptr };
    return name_in_list(name, names);
}

bool text_to_utf7_in_place(String& text, int code_page)
{
    String wide;
    // UTF-16 is the intermediate form. If this first conversion fails, the text has not been
    // written to yet.
    if (!string_multibyte_to_wide(text, wide, code_page))
        return false;
    return string_wide_to_multibyte(wide, text, CODE_PAGE_UTF7, "?", 0);
}

bool text_from_utf7_in_place(String& text, int code_page)
{
    String wide;
    if (!string_multibyte_to_wide(text, wide, CODE_PAGE_UTF7))
        return false;
    return string_wide_to_multibyte(wide, text, code_page, "?", 0);
}

bool text_to_utf8_in_place(String& text, int code_page)
{
    // The bytes are not checked here: text declared as UTF-8 is returned unchanged with success.
    if (code_page == CODE_PAGE_UTF8)
        return true;
    String wide;
    if (!string_multibyte_to_wide(text, wide, code_page))
        return false;
    return string_wide_to_multibyte(wide, text, CODE_PAGE_UTF8, "?", 0);
}

void utf8_decode_wide_in_place(String& text)
{
    // Percent escapes and "+" are resolved before the UTF-8 is read, because one character may be
    // spread over several escapes. The text is UTF-16 afterwards.
    url_decode_in_place(text);
    String wide;
    string_multibyte_to_wide(text, wide, CODE_PAGE_UTF8);
    text.take(wide);
}

bool utf8_is_valid(const String& text)
{
    const auto* p = reinterpret_cast<const uint8_t*>(text.data());
    const int32_t n = text.length();
    int32_t i = 0;
    while (i < n) {
        const uint8_t c = p[i++];
        if (c < 0x80)
            continue;
        // Only the lead byte pattern and the number of continuation bytes are tested here. C0 80
        // therefore passes, while utf8_is_well_formed rejects it.
        int32_t follow;
        if ((c & 0xE0) == 0xC0)
            follow = 1;
        else if ((c & 0xF0) == 0xE0)
            follow = 2;
        else if ((c & 0xF8) == 0xF0)
            follow = 3;
        else
            return false; // a continuation byte alone, or a lead byte of five or more
        // A sequence cut off by the end of the text fails before anything past the end is read.
        if (n - i < follow)
            return false;
        for (int32_t k = 0; k < follow; ++k) {
            if ((p[i++] & 0xC0) != 0x80)
                return false;
        }
    }
    return true;
}

bool utf8_is_well_formed(const void* bytes, int32_t length)
{
    const auto* p = static_cast<const uint8_t*>(bytes);
    int32_t i = 0;
    while (i < length) {
        const uint8_t c = p[i];
        if (c < 0x80) {
            ++i;
            continue;
        }
        int32_t follow;
        uint32_t value;
        // C0 and C1 could only begin overlong forms, and lead bytes from F5 up lie beyond
        // U+10FFFF, so they are excluded by range. Two-byte sequences then need no check of their
        // value, as the lowest one, C2 80, is already 0x80.
        if (c >= 0xC2 && c <= 0xDF) {
            follow = 1;
            value = c & 0x1F;
        } else if (c >= 0xE0 && c <= 0xEF) {
            follow = 2;
            value = c & 0x0F;
        } else if (c >= 0xF0 && c <= 0xF4) {
            follow = 3;
            value = c & 0x07;
        } else {
            return false;
        }
        if (length - i - 1 < follow)
            return false;
        for (int32_t k = 1; k <= follow; ++k) {
            if ((p[i + k] & 0xC0) != 0x80)
                return false;
            value = value << 6 | (p[i + k] & 0x3F);
        }
        // Rejects overlong forms such as E0 80 80, surrogates such as ED A0 80 (0xD800), and
        // values past the last code point such as F4 90 80 80 (0x110000).
        if ((follow == 2 && (value < 0x800 || (value >= 0xD800 && value <= 0xDFFF)))
            || (follow == 3 && (value < 0x10000 || value > 0x10FFFF)))
            return false;
        i += follow + 1;
    }
    return true;
}
