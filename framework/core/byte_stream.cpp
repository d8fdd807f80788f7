/*
 * Builds string, line, byte-order and length-prefix handling for byte streams on top of a few
 * virtual operations such as read, write, tell and seek. Reading helpers pull small pieces through
 * read and gather them in a String, often through a fixed buffer that must be flushed before the
 * String is used. Many of them look ahead and then step back with skip, so they depend on a reader
 * that can report and change its position. The writers produce the prefixes that the readers
 * parse, and the String accessors at the end apply the same byte-order helpers to fields held in
 * memory.
 */
#include "framework/core/byte_stream.h"

#include "framework/core/memory_stream.h"
#include "framework/core/string.h"

#include <cstring>

namespace {

// Equals the largest int32_t, so write_wide can take it as a request to measure the text instead
// of as a real count.
constexpr int32_t TO_TERMINATOR = 0x7fffffff;
constexpr int32_t ESCAPED_LENGTH_MAX = 0x40000000;
// As a 16-bit length this value means that the real length follows in four more bytes. A plain
// two-byte prefix can therefore express at most 65534 in the escaped form.
constexpr uint16_t LENGTH16_ESCAPE = 0xFFFF;

bool is_blank_byte(uint8_t b)
{
    return b == ' ' || b == '\t' || b == '\r' || b == '\n';
}

void put_le16(uint8_t* out, uint32_t value)
{
    out[0] = static_cast<uint8_t>(value);
    out[1] = static_cast<uint8_t>(value >> 8);
}

void put_le32(uint8_t* out, uint32_t value)
{
    // put_le16 stores just the low 16 bits of its argument, so the full value can be passed here
    // and the upper half shifted down for the second call.
    put_le16(out, value);
    put_le16(out + 2, value >> 16);
}

uint32_t get_le16(const uint8_t* in)
{
    return static_cast<uint32_t>(in[0]) | static_cast<uint32_t>(in[1]) << 8;
}

int32_t get_le32(const uint8_t* in)
{
    // get_le16 returns an unsigned 32-bit value, which keeps the shift by 16 well defined even
    // when the top bit gets set. Bytes 01 02 00 00 give 0x0201, or 513.
    return static_cast<int32_t>(get_le16(in) | get_le16(in + 2) << 16);
}

// Collects small reads and appends them to a String in larger pieces.
class Collector {
public:
    // Keeps a reference, so the target must outlive the collector. Until flush or the destructor
    // runs, the target lacks up to 1024 of the latest bytes.
    explicit Collector(String& target)
        : m_target(target)
    {
    }
    // Callers that hand their String on afterwards put the collector in an inner block, so that
    // this flush happens first.
    ~Collector() { flush(); }
    void add(uint8_t b)
    {
        if (m_count == sizeof m_bytes)
            flush();
        m_bytes[m_count++] = b;
    }
    void flush()
    {
        if (m_count > 0)
            m_target.append_bytes(m_bytes, m_count);
        m_count = 0;
    }

private:
    String& m_target;
    uint8_t m_bytes[1024];
    int32_t m_count = 0;
};

} // namespace

// ---- Base implementations of the virtual operations ----

int32_t ByteReader::read_some(void* buffer, int32_t n)
{
    // All or nothing: the default never reports a partial count, so a failed read counts as 0
    // bytes.
    return read(buffer, n) ? n : 0;
}

bool ByteReader::read_cstr(String& text)
{
    String work;
    work.reserve(256);
    uint8_t b = 0;
    // The first byte is read outside the loop to tell no data at all, which fails, from an empty
    // string, which succeeds. Once a byte has arrived, reaching the end without a terminator still
    // counts as success.
    if (!read(&b, 1)) {
        text.clear();
        return false;
    }
    {
        Collector collected(work);
        while (b != 0) {
            collected.add(b);
            if (!read(&b, 1))
                break;
        }
    }
    // The result is built in a separate String and handed over here, after the collector's block
    // has closed and its last bytes have been flushed.
    text.take(work);
    return true;
}

bool ByteReader::read_wcstr(String& text)
{
    String work;
    work.reserve(512);
    uint8_t unit[2];
    if (!read(unit, 2)) {
        text.clear();
        return false;
    }
    {
        Collector collected(work);
        // Both bytes of a unit must be zero to end the text, since a single zero byte is normal in
        // 16-bit characters: 'A' is stored as 41 00.
        while (unit[0] != 0 || unit[1] != 0) {
            collected.add(unit[0]);
            collected.add(unit[1]);
            if (!read(unit, 2))
                break;
        }
    }
    text.take(work);
    return true;
}

bool ByteReader::peek_byte(uint8_t& out)
{
    if (!read(&out, 1))
        return false;
    // Steps back over the byte just read, so the next read returns it again.
    skip(-1);
    return true;
}

bool ByteReader::peek_wide(char16_t& out)
{
    uint8_t bytes[2];
    if (!read(bytes, 2))
        return false;
    skip(-2);
    out = static_cast<char16_t>(get_le16(bytes));
    return true;
}

uint8_t ByteReader::peek_byte()
{
    uint8_t value = 0;
    // Returns 0 at the end of the data as well as for a real zero byte; the overload with an out
    // parameter tells the two apart.
    return peek_byte(value) ? value : 0;
}

char16_t ByteReader::peek_wide()
{
    char16_t value = 0;
    return peek_wide(value) ? value : 0;
}

uint8_t ByteReader::previous_byte()
{
    // Moves back one byte and then reads it, which leaves the position where it started. At the
    // start of the data, or when tell reports -1, the result is 0.
    if (tell() <= 0 || !skip(-1))
        return 0;
    uint8_t value = 0;
    return read(&value, 1) ? value : 0;
}

char16_t ByteReader::previous_wide()
{
    if (tell() <= 0 || !skip(-2))
        return 0;
    uint8_t bytes[2];
    return read(bytes, 2) ? static_cast<char16_t>(get_le16(bytes)) : 0;
}

bool ByteReader::skip(int32_t n)
{
    const int32_t position = tell();
    if (position < 0)
        return false;
    // The sum is formed in 64 bits so that a large position plus a large step cannot overflow
    // before the range check.
    const int64_t target = static_cast<int64_t>(position) + n;
    if (target < 0 || target > INT32_MAX)
        return false;
    return seek(static_cast<int32_t>(target));
}

int32_t ByteReader::tell()
{
    // A negative position tells callers that this reader has none. The default skip then refuses
    // to move, and bytes_left reports that it cannot tell.
    return -1;
}

bool ByteReader::seek(int32_t)
{
    return false;
}

bool ByteReader::seek_from_end(int32_t)
{
    return false;
}

bool ByteReader::has_more()
{
    return false;
}

bool ByteReader::read_cstr_in_blocks(String& text)
{
    constexpr int32_t BLOCK = 512;
    String work;
    uint8_t block[BLOCK];
    for (bool first = true;; first = false) {
        const int32_t n = read_some(block, BLOCK);
        if (n <= 0) {
            if (first)
                return false;
            break;
        }
        const void* zero = std::memchr(block, 0, static_cast<size_t>(n));
        if (zero) {
            const int32_t kept = static_cast<int32_t>(static_cast<const uint8_t*>(zero) - block);
            work.append_bytes(block, kept);
            // Gives back what was read past the terminator. With 512 bytes read and the zero at
            // index 100, it skips back 411 and leaves the position at 101, just after the zero.
            skip(-(n - kept - 1));
            break;
        }
        work.append_bytes(block, n);
        // A block that comes back short is taken as the last of the data, so no further read is
        // tried.
        if (n < BLOCK)
            break;
    }
    text.take(work);
    return true;
}

bool ByteReader::read_wcstr_in_blocks(String& text)
{
    constexpr int32_t BLOCK = 1024;
    String work;
    uint8_t block[BLOCK];
    for (bool first = true;; first = false) {
        const int32_t n = read_some(block, BLOCK);
        if (n <= 0) {
            if (first)
                return false;
            break;
        }
        int32_t zero = -1;
        // Moves in steps of two so that only aligned pairs count as a terminator. In 41 00 00 42
        // the two middle zeros belong to different units and do not end the text.
        for (int32_t i = 0; i + 1 < n; i += 2) {
            if (block[i] == 0 && block[i + 1] == 0) {
                zero = i;
                break;
            }
        }
        if (zero >= 0) {
            work.append_bytes(block, zero);
            // The extra 2 keeps the terminator consumed: with 1024 bytes read and the zero unit at
            // 100, skipping back 922 leaves the position at 102.
            skip(-(n - zero - 2));
            break;
        }
        work.append_bytes(block, n);
        if (n < BLOCK)
            break;
    }
    text.take(work);
    return true;
}

// ---- Length-prefixed strings ----

namespace {

// Bytes left to read, or -1 when the reader cannot tell.
int32_t bytes_left(ByteReader& reader)
{
    // Finds the size by moving to the end and asking for the position there, then returns to where
    // the reader stood.
    const int32_t position = reader.tell();
    if (position < 0 || !reader.seek_from_end(0))
        return -1;
    const int32_t size = reader.tell();
    reader.seek(position);
    return size - position;
}

// Reads exactly n bytes into text; a length beyond what the reader holds fails without allocating it.
bool read_prefixed_body(ByteReader& reader, String& text, int32_t n)
{
    if (n == 0) {
        text.clear();
        return true;
    }
    const int32_t left = bytes_left(reader);
    if (left >= 0 && n > left) {
        // A prefix that promises too much leaves the reader at its end and the text empty, so
        // later reads do not take the remaining bytes for new fields.
        reader.seek_from_end(0);
        text.clear();
        return false;
    }
    if (!text.try_set_length(n)) {
        text.clear();
        return false;
    }
    if (!reader.read(text.buffer(), n)) {
        text.clear();
        return false;
    }
    return true;
}

} // namespace

bool ByteReader::read_string8(String& text)
{
    uint8_t length = 0;
    // When the prefix itself cannot be read, text keeps its old content; a failure in the body
    // clears it. The other prefixed readers behave the same way.
    if (!read(&length, 1))
        return false;
    return read_prefixed_body(*this, text, length);
}

bool ByteReader::read_string16(String& text)
{
    uint8_t prefix[2];
    if (!read(prefix, 2))
        return false;
    return read_prefixed_body(*this, text, static_cast<int32_t>(get_le16(prefix)));
}

bool ByteReader::read_string16_escaped(String& text)
{
    uint8_t prefix[4];
    if (!read(prefix, 2))
        return false;
    int32_t length = static_cast<int32_t>(get_le16(prefix));
    // The four bytes after the marker hold the length, low byte first: FF FF 00 00 01 00 announces
    // 65536 bytes. The range check rejects negative values and those above the limit before
    // anything is allocated.
    if (length == LENGTH16_ESCAPE) {
        if (!read(prefix, 4))
            return false;
        length = get_le32(prefix);
        if (length < 0 || length > ESCAPED_LENGTH_MAX)
            return false;
    }
    return read_prefixed_body(*this, text, length);
}

bool ByteReader::read_string32(String& text)
{
    uint8_t prefix[4];
    if (!read(prefix, 4))
        return false;
    const int32_t length = get_le32(prefix);
    if (length < 0)
        return false;
    return read_prefixed_body(*this, text, length);
}

// ---- Other reads ----

bool ByteReader::read_at(void* buffer, int32_t n, int32_t position)
{
    // Zero bytes succeed without touching the position, while a negative count fails.
    if (n < 1)
        return n == 0;
    const int32_t old_position = tell();
    if (!seek(position))
        return false;
    const bool result = read(buffer, n);
    // The old position is restored whether or not the read worked, so callers can go on reading in
    // sequence.
    seek(old_position);
    return result;
}

bool ByteReader::read_bytes_into(String& text, int32_t n)
{
    if (n <= 0)
        return false;
    if (!read(text.set_length(n), n)) {
        text.clear();
        return false;
    }
    return true;
}

bool ByteReader::read_append(String& text, int32_t n)
{
    if (n < 1)
        return true;
    const int32_t old_length = text.length();
    // The space is added before the read, so a failure must cut the text back to its old length to
    // remove bytes that were never filled in.
    if (!read(text.append_space(n), n)) {
        text.set_length(old_length);
        return false;
    }
    return true;
}

uint8_t ByteReader::read_byte()
{
    uint8_t value = 0;
    return read(&value, 1) ? value : 0;
}

bool ByteReader::read_uint16_be(uint16_t& out)
{
    uint8_t bytes[2];
    if (!read(bytes, 2))
        return false;
    out = static_cast<uint16_t>(bytes[0] << 8 | bytes[1]);
    return true;
}

int32_t ByteReader::read_rest(String& text)
{
    int32_t count = 0;
    Collector collected(text);
    // Appends to whatever text already holds. The returned count covers only the bytes read by
    // this call.
    for (uint8_t b = 0; read(&b, 1); ++count)
        collected.add(b);
    return count;
}

bool ByteReader::skip_to_byte(uint8_t value)
{
    // On success the position is just after the matching byte; on failure everything up to the end
    // has been consumed.
    for (uint8_t b = 0; read(&b, 1);) {
        if (b == value)
            return true;
    }
    return false;
}

int ByteReader::detect_bom()
{
    // A stream too short for a mark keeps its bytes: the position goes back where it was.
    const int32_t start = tell();
    // Returns 2 for FF FE, 3 for FE FF, 4 for EF BB BF and 1 for none of them. A recognised mark
    // stays consumed, so reading continues with the text itself.
    uint8_t mark[3];
    if (!read(mark, 2)) {
        if (start >= 0)
            seek(start);
        return 1;
    }
    if (mark[0] == 0xFF && mark[1] == 0xFE)
        return 2;
    if (mark[0] == 0xFE && mark[1] == 0xFF)
        return 3;
    if (mark[0] == 0xEF && mark[1] == 0xBB) {
        if (read(&mark[2], 1)) {
            if (mark[2] == 0xBF)
                return 4;
            skip(-1);
        } else if (start >= 0) {
            // The failed read may have moved the position, so it is set to just after the first
            // two bytes. The shared skip(-2) below then lands on the start.
            seek(start + 2);
        }
    }
    skip(-2);
    return 1;
}

bool ByteReader::match_byte(uint8_t value)
{
    uint8_t b = 0;
    if (!read(&b, 1))
        return false;
    // A match consumes the byte and a mismatch puts it back, so several candidates can be tried in
    // turn at the same position.
    if (b == value)
        return true;
    skip(-1);
    return false;
}

bool ByteReader::match_unit(char16_t value)
{
    uint8_t bytes[2];
    const int32_t start = tell();
    if (!read(bytes, 2)) {
        if (start >= 0)
            seek(start);
        return false;
    }
    if (get_le16(bytes) == value)
        return true;
    skip(-2);
    return false;
}

bool ByteReader::match_text(const char* text)
{
    const int32_t n = text ? static_cast<int32_t>(std::strlen(text)) : 0;
    if (n == 0)
        return false;
    const int32_t start = tell();
    String read_bytes;
    // Compares exactly n bytes without the terminating zero. A short read and a mismatch both go
    // back to the start.
    if (!read(read_bytes.set_length(n), n)
        || std::memcmp(read_bytes.data(), text, static_cast<size_t>(n)) != 0) {
        if (start >= 0)
            seek(start);
        return false;
    }
    return true;
}

namespace {

// The line reader of all three forms: units of 1 or 2 bytes, big-endian for the third form.
bool read_line_units(ByteReader& reader, String& text, int32_t maximum, int unit_size, bool big_endian)
{
    text.clear();
    const auto unit_value = [&](const uint8_t* b) -> uint32_t {
        if (unit_size == 1)
            return b[0];
        return big_endian ? static_cast<uint32_t>(b[0] << 8 | b[1]) : get_le16(b);
    };
    Collector collected(text);
    uint8_t b[2];
    int32_t count = 0;
    // The maximum counts units, not bytes, and a maximum of zero or less gives an empty text and
    // false. The zero or line-end unit that stops the loop is kept in the text.
    while (count < maximum && reader.read(b, unit_size)) {
        ++count;
        collected.add(b[0]);
        if (unit_size == 2)
            collected.add(b[1]);
        const uint32_t value = unit_value(b);
        if (value == 0)
            break;
        if (value == '\r' || value == '\n') {
            // Looks one unit ahead for the other half of a two-unit line end. CR LF and LF CR are
            // taken as one end, while LF LF is two lines, so the second LF is put back. If the
            // maximum is reached at the first half, the other half stays for the next call: with
            // 3, "ab" CR LF yields "ab" CR.
            if (count < maximum && reader.read(b, unit_size)) {
                const uint32_t next = unit_value(b);
                if ((next == '\r' || next == '\n') && next != value) {
                    collected.add(b[0]);
                    if (unit_size == 2)
                        collected.add(b[1]);
                } else {
                    reader.skip(-unit_size);
                }
            }
            break;
        }
    }
    // The flush must come before the byte swap, which works on text itself and would miss bytes
    // still held in the collector.
    collected.flush();
    if (count == 0)
        return false;
    if (big_endian)
        text.swap_byte_pairs();
    return true;
}

} // namespace

bool ByteReader::read_line(String& text, int32_t maximum)
{
    return read_line_units(*this, text, maximum, 1, false);
}

bool ByteReader::read_line_wide(String& text, int32_t maximum_units)
{
    return read_line_units(*this, text, maximum_units, 2, false);
}

bool ByteReader::read_line_wide_be(String& text, int32_t maximum_units)
{
    return read_line_units(*this, text, maximum_units, 2, true);
}

bool ByteReader::read_until_char(uint8_t value, String& text)
{
    String work;
    bool found = false;
    {
        Collector collected(work);
        for (uint8_t b = 0; read(&b, 1);) {
            // The delimiter is consumed but not stored. If it never appears, the result is false,
            // yet text still receives everything that was read.
            if (b == value) {
                found = true;
                break;
            }
            collected.add(b);
        }
    }
    work.compact();
    text.take(work);
    return found;
}

bool ByteReader::read_until_char_outside_quotes(uint8_t value, String& text)
{
    String work;
    bool found = false;
    {
        Collector collected(work);
        bool quoted = false;
        for (uint8_t b = 0; read(&b, 1);) {
            // Each quote toggles the state and stays in the text. For a comma and the input
            // "b,c",d the result is "b,c" with its quotes. A quote passed as the delimiter never
            // matches, because this branch is tested first.
            if (b == '"')
                quoted = !quoted;
            else if (b == value && !quoted) {
                found = true;
                break;
            }
            collected.add(b);
        }
    }
    work.compact();
    text.take(work);
    return found;
}

uint8_t ByteReader::read_until_any_of(const char* set, String& text)
{
    const size_t set_length = set ? std::strlen(set) : 0;
    Collector collected(text);
    for (uint8_t b = 0; read(&b, 1);) {
        // The set's terminating zero is not part of the search, so a zero byte in the data is
        // collected like any other. A return of 0 therefore means that the data ended.
        if (set_length > 0 && std::memchr(set, b, set_length))
            return b;
        collected.add(b);
    }
    return 0;
}

bool ByteReader::read_until_text(const char* text, String& collected)
{
    const int32_t n = text ? static_cast<int32_t>(std::strlen(text)) : 0;
    if (n == 0)
        return false;
    const int32_t old_length = collected.length();
    for (uint8_t b = 0; read(&b, 1);) {
        collected.append_bytes(&b, 1);
        const int32_t length = collected.length();
        // Only bytes added by this call may form the match. If collected already ends in "b" and
        // the search is for "bc", reading "c" does not match, since just one new byte exists.
        if (length - old_length >= n
            && std::memcmp(collected.data() + length - n, text, static_cast<size_t>(n)) == 0) {
            collected.set_length(length - n);
            return true;
        }
    }
    // The bytes have been consumed from the reader, but the caller's String goes back to its
    // earlier content.
    collected.set_length(old_length);
    return false;
}

int32_t ByteReader::read_blanks(String& text)
{
    int32_t count = 0;
    Collector collected(text);
    for (uint8_t b = 0; read(&b, 1); ++count) {
        if (!is_blank_byte(b)) {
            // The first byte that is not blank is put back for the next read, and it is not
            // counted.
            skip(-1);
            break;
        }
        collected.add(b);
    }
    return count;
}

// ---- Writers ----

bool ByteWriter::write_string8(const void* bytes, int32_t length)
{
    if (length < 0)
        length = 0;
    // Longer data is cut to what a one-byte prefix can express: 300 bytes are written as a prefix
    // of 255 and the first 255 bytes.
    if (length > 255)
        length = 255;
    const uint8_t prefix = static_cast<uint8_t>(length);
    return write(&prefix, 1) && write(bytes, length);
}

bool ByteWriter::write_string16(const void* bytes, int32_t length)
{
    if (length < 0)
        length = 0;
    uint8_t prefix[6];
    int32_t prefix_length = 2;
    // A length of exactly 65535 must take the long form, because its two-byte form would be read
    // as the marker. It is written as FF FF followed by FF FF 00 00, the layout
    // read_string16_escaped expects.
    if (length < LENGTH16_ESCAPE) {
        put_le16(prefix, static_cast<uint32_t>(length));
    } else {
        put_le16(prefix, LENGTH16_ESCAPE);
        put_le32(prefix + 2, static_cast<uint32_t>(length));
        prefix_length = 6;
    }
    return write(prefix, prefix_length) && write(bytes, length);
}

bool ByteWriter::write_string16_clamped(const void* bytes, int32_t length)
{
    if (length < 0)
        length = 0;
    // Here 0xFFFF is an ordinary length, so the output pairs with read_string16; the escaped
    // reader would take that prefix as a marker.
    if (length > 0xFFFF)
        length = 0xFFFF;
    uint8_t prefix[2];
    put_le16(prefix, static_cast<uint32_t>(length));
    return write(prefix, 2) && write(bytes, length);
}

bool ByteWriter::write_string32(const void* bytes, int32_t length)
{
    if (length < 0)
        length = 0;
    uint8_t prefix[4];
    put_le32(prefix, static_cast<uint32_t>(length));
    return write(prefix, 4) && write(bytes, length);
}

bool ByteWriter::write_fill_wide(char16_t unit, int32_t n)
{
    if (n <= 0)
        return false;
    constexpr int32_t CHUNK_UNITS = 1024;
    uint8_t chunk[CHUNK_UNITS * 2];
    // One prepared chunk serves every write, so only as many units are filled as the largest write
    // needs. For n = 2500 the writes carry 1024, 1024 and 452 units.
    const int32_t units = n < CHUNK_UNITS ? n : CHUNK_UNITS;
    for (int32_t i = 0; i < units; ++i)
        put_le16(chunk + 2 * i, unit);
    while (n > 0) {
        const int32_t step = n < CHUNK_UNITS ? n : CHUNK_UNITS;
        if (!write(chunk, step * 2))
            return false;
        n -= step;
    }
    return true;
}

bool ByteWriter::write_wide(const char16_t* text, int32_t count)
{
    if (!text)
        return true;
    if (count == TO_TERMINATOR) {
        count = 0;
        while (text[count] != 0)
            ++count;
    }
    if (count <= 0)
        return true;
    // Units go out in the byte order they have in memory, with no terminator added.
    return write(text, count * 2);
}

bool ByteWriter::flush_buffer(MemoryStream& pending, int32_t threshold)
{
    if (pending.size() < threshold)
        return true;
    // Below the threshold nothing is written and the result is true. Otherwise pending is reset
    // even after a failed write, so the return value is the caller's only sign of it.
    const bool result = write(pending.data(), pending.size());
    pending.reset();
    return result;
}

// ---- Binary fields ----

namespace {

bool field_outside(const String& text, int32_t offset, int32_t width)
{
    // Subtracting the width from the length avoids overflow for offsets near the int32_t limit. A
    // text of 3 bytes and a width of 4 give a limit of -1, so every offset is outside.
    return offset < 0 || offset > text.length() - width;
}

const uint8_t* field_bytes(const String& text, int32_t offset)
{
    return reinterpret_cast<const uint8_t*>(text.data()) + offset;
}

} // namespace

int32_t String::int32_at(int32_t offset) const
{
    // An offset outside the text gives -1, which looks the same as a stored -1; callers that must
    // tell them apart have to check the length first.
    return field_outside(*this, offset, 4) ? -1 : get_le32(field_bytes(*this, offset));
}

int32_t String::int32_be_at(int32_t offset) const
{
    return field_outside(*this, offset, 4) ? -1 : static_cast<int32_t>(memory_read_be32(data(), offset));
}

bool String::set_int32_at(int32_t offset, int32_t value)
{
    if (field_outside(*this, offset, 4))
        return false;
    put_le32(reinterpret_cast<uint8_t*>(buffer()) + offset, static_cast<uint32_t>(value));
    return true;
}

uint16_t String::wide_at_offset(int32_t offset) const
{
    // Outside the text the result is 0xFFFF, which a stored field can also hold.
    return field_outside(*this, offset, 2) ? 0xFFFF
                                           : static_cast<uint16_t>(get_le16(field_bytes(*this, offset)));
}

uint16_t String::uint16_be_at(int32_t offset) const
{
    return field_outside(*this, offset, 2) ? 0xFFFF : memory_read_be16(data(), offset);
}

bool String::set_uint16_at(int32_t offset, uint16_t value)
{
    if (field_outside(*this, offset, 2))
        return false;
    put_le16(reinterpret_cast<uint8_t*>(buffer()) + offset, value);
    return true;
}

uint32_t memory_read_be32(const void* bytes, int32_t offset)
{
    // Does no range check: the caller must make sure that four bytes exist at offset, as
    // int32_be_at does through field_outside.
    const uint8_t* p = static_cast<const uint8_t*>(bytes) + offset;
    // Each byte is widened to unsigned before shifting, so a first byte of 0x80 or more does not
    // shift into a sign bit. Bytes 00 00 01 02 give 258.
    return static_cast<uint32_t>(p[0]) << 24 | static_cast<uint32_t>(p[1]) << 16
        | static_cast<uint32_t>(p[2]) << 8 | p[3];
}

uint16_t memory_read_be16(const void* bytes, int32_t offset)
{
    const uint8_t* p = static_cast<const uint8_t*>(bytes) + offset;
    return static_cast<uint16_t>(p[0] << 8 | p[1]);
}
