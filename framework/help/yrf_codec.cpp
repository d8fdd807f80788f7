// Byte codecs of pictures in markup (Base64, the seven-bit packing, zlib with an output bound, bitmap
// headers) and colour values.
//
// Base64 and the seven-bit packing are the platform's transfer encodings; the inflation here is bounded,
// and colour values follow the markup's own rules.

#include "framework/core/char_class.h"
#include "framework/core/number_text.h"
#include "framework/core/var.h"
#include "framework/help/yrf_codec_internal.h"

#include <cstring>
#include <zlib.h>

namespace {

// Builds the value from the lowest byte up, so the result doesn't depend on the machine's byte
// order and `p` needs no alignment. Each byte is widened before its shift, because a top byte of
// 0x80 or more shifted by 24 would not fit an int. The bytes 28 00 00 00 give 40.
uint32_t le32(const uint8_t* p)
{
    return uint32_t(p[0]) | uint32_t(p[1]) << 8 | uint32_t(p[2]) << 16 | uint32_t(p[3]) << 24;
}

uint16_t le16(const uint8_t* p)
{
    return uint16_t(p[0] | p[1] << 8);
}

} // namespace

// Inflates into a separate string and replaces `text` only once zlib has reported the end of the
// stream. On failure `text` still holds its compressed bytes. A stream still unfinished at `limit`
// counts as a failure, as does a limit of zero or less.
bool yrf_inflate(String& text, int32_t limit)
{
    z_stream stream;
    std::memset(&stream, 0, sizeof stream);
    if (inflateInit(&stream) != Z_OK)
        return false;
    String out;
    constexpr int32_t BLOCK = 16384;
    stream.next_in = reinterpret_cast<Bytef*>(text.buffer());
    stream.avail_in = uInt(text.length());
    int result = Z_OK;
    while (result == Z_OK) {
        const int32_t done = out.length();
        if (done >= limit)
            break; // more output than the bound allows
        // The last block shrinks to what the bound leaves: a limit of 20000 allows 16384 bytes,
        // then 3616.
        const int32_t room = limit - done < BLOCK ? limit - done : BLOCK;
        char* space = out.try_append_space(room);
        if (!space)
            break;
        stream.next_out = reinterpret_cast<Bytef*>(space);
        stream.avail_out = uInt(room);
        result = inflate(&stream, Z_NO_FLUSH);
        // zlib leaves the unused space in `avail_out`, so the length is cut back to the bytes
        // really written; the next round appends from there.
        out.set_length(done + room - int32_t(stream.avail_out));
        if (result == Z_BUF_ERROR && stream.avail_in == 0)
            break; // the input ended before the stream did
    }
    inflateEnd(&stream);
    // A loop left early at the limit or for lack of memory still holds Z_OK, so only Z_STREAM_END
    // proves the data complete.
    if (result != Z_STREAM_END)
        return false;
    text.take(out);
    return true;
}

// Reads the size from the header alone and doesn't check that pixel data follows. Both sizes are 0
// when it returns false.
bool yrf_dib_size(const String& bytes, int32_t& width, int32_t& height)
{
    width = height = 0;
    const uint8_t* data = reinterpret_cast<const uint8_t*>(bytes.data());
    int32_t length = bytes.length();
    if (length >= 14 && data[0] == 'B' && data[1] == 'M') {
        data += 14;
        length -= 14;
    }
    if (length < 12)
        return false;
    const uint32_t header = le32(data);
    if (header == 12) {
        width = le16(data + 4);
        // This short header has 16-bit fields. The cast restores the sign, so 0xFFF0 becomes -16
        // and ends as 16.
        height = int16_t(le16(data + 6));
    } else if (header >= 40 && length >= 40) {
        width = int32_t(le32(data + 4));
        height = int32_t(le32(data + 8));
    } else {
        return false;
    }
    // A negative height marks a top-down bitmap; the size is its magnitude.
    if (height < 0 && height != INT32_MIN)
        height = -height;
    return true;
}

// Picks the notation by the first character and returns red in the lowest byte and blue in the
// third, or -1 for text it can't read.
int32_t yrf_color_parse(const String& text)
{
    String value(text);
    value.trim_start();
    value.trim_end();
    if (value.is_empty())
        return -1;
    const char* p = value.data();
    if (p[0] == '#') {
        if (value.length() != 7)
            return -1;
        int32_t rgb[3];
        for (int32_t i = 0; i < 3; ++i) {
            rgb[i] = hex_pair_value(p[1 + 2 * i], p[2 + 2 * i]);
            if (rgb[i] < 0)
                return -1;
        }
        // The digits after # run red, green, blue, so "#FF8000" gives 0x0080FF.
        return rgb[0] | rgb[1] << 8 | rgb[2] << 16;
    }
    if (p[0] == '0' && (p[1] == 'x' || p[1] == 'X')) {
        int64_t number = 0;
        for (int32_t i = 2; p[i]; ++i) {
            // Testing the size before the next digit keeps a long text from overflowing the 64-bit
            // number.
            if (!char_is_hex_digit(p[i]) || number > 0xFFFFFF)
                return -1;
            number = number * 16 + hex_digit_value(p[i]);
        }
        // The number is taken as stored, blue highest: "0x0000FF" is red, while "#0000FF" is blue.
        // A bare "0x" is refused.
        return value.length() > 2 && number <= 0xFFFFFF ? int32_t(number) : -1;
    }
    if (p[0] >= '0' && p[0] <= '9') {
        int64_t parts[3] = { 0, 0, 0 };
        int32_t part = 0;
        for (int32_t i = 0; p[i]; ++i) {
            if (p[i] == ',') {
                if (++part > 2)
                    return -1;
            } else if (p[i] >= '0' && p[i] <= '9') {
                parts[part] = parts[part] * 10 + (p[i] - '0');
                if (parts[part] > 0xFFFFFF)
                    return -1;
            } else if (p[i] != ' ') {
                return -1;
            }
        }
        // Without a comma the text is one decimal colour value, so "255" is red; with commas
        // exactly three parts are needed, and "255, 128, 0" gives 0x0080FF.
        if (part == 0)
            return int32_t(parts[0]);
        if (part != 2 || parts[0] > 255 || parts[1] > 255 || parts[2] > 255)
            return -1;
        return int32_t(parts[0] | parts[1] << 8 | parts[2] << 16);
    }
    static const struct {
        const char* name;
        int32_t color;
    } names[] = {
        { "black", 0x000000 },
        { "white", 0xFFFFFF },
        { "red", 0x0000FF },
        { "green", 0x008000 },
        { "blue", 0xFF0000 },
        { "yellow", 0x00FFFF },
        { "cyan", 0xFFFF00 },
        { "aqua", 0xFFFF00 },
        { "magenta", 0xFF00FF },
        { "fuchsia", 0xFF00FF },
        { "gray", 0x808080 },
        { "grey", 0x808080 },
        { "silver", 0xC0C0C0 },
        { "maroon", 0x000080 },
        { "olive", 0x008080 },
        { "lime", 0x00FF00 },
        { "navy", 0x800000 },
        { "purple", 0x800080 },
        { "teal", 0x808000 },
    };
    for (const auto& entry : names) {
        if (value.equals_cstr_nocase(entry.name))
            return entry.color;
    }
    return -1;
}

// The default stands in only for a missing value or one that is neither a number nor text. A
// number out of range or unreadable text gives -1 instead, so callers can tell the two apart.
int32_t yrf_color_from_var(const Var* value, int32_t default_color)
{
    if (!value)
        return default_color;
    switch (value->storage()) {
    case VAR_STORAGE_INTEGER: {
        const int64_t number = value->to_int64();
        return number >= 0 && number <= 0xFFFFFF ? int32_t(number) : -1;
    }
    case VAR_STORAGE_REAL: {
        const double number = value->to_double();
        // The range is tested before the cast, since converting a double that doesn't fit is
        // undefined. NaN fails the test and gives -1; fractions are dropped.
        return number >= 0.0 && number <= double(0xFFFFFF) ? int32_t(number) : -1;
    }
    case VAR_STORAGE_TEXT:
        return yrf_color_parse(value->text_string());
    case VAR_STORAGE_NONE:
    case VAR_STORAGE_MOMENT:
        break;
    }
    return default_color;
}
