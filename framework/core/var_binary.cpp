// The binary form of a Var: one tag byte that names the kind and the width of the payload, then the
// payload, all numbers little-endian. Compiled help documents store their values this way, so the tags
// and layouts below are a file format:
//
//   0 null                  1/2/3 string, 1-, 2- or 4-byte length, then the bytes
//   5/6 boolean false/true  7 character (1)   8 byte (1)   9 small integer (2)   10 unsigned small (2)
//   11 integer (4)          12 unsigned (4)   13 large (8) 14 unsigned large (8) 15 float (4) 16 double (8)
//   17 date: year (2, signed), month, day    18 time: hour, minute, second
//   19 date/time: year (2, signed), month, day, hour, minute, second
//   20 IP address (4)       22 ternary (1)    4 and 21 are unused and fail, as does any tag above 22.
//
// The reader fills the Var only after the whole payload was read, so a failed read of a number, date or
// time leaves it as it was; a string tag makes it an empty string first.

#include "framework/core/byte_stream.h"
#include "framework/core/var.h"

#include <cstring>

namespace {

uint16_t read_le16(const uint8_t* p)
{
    return static_cast<uint16_t>(p[0] | (p[1] << 8));
}

uint32_t read_le32(const uint8_t* p)
{
    return static_cast<uint32_t>(p[0]) | (static_cast<uint32_t>(p[1]) << 8)
        | (static_cast<uint32_t>(p[2]) << 16) | (static_cast<uint32_t>(p[3]) << 24);
}

uint64_t read_le64(const uint8_t* p)
{
    return static_cast<uint64_t>(read_le32(p)) | (static_cast<uint64_t>(read_le32(p + 4)) << 32);
}

void put_le16(uint8_t* p, uint16_t value)
{
    p[0] = static_cast<uint8_t>(value);
    p[1] = static_cast<uint8_t>(value >> 8);
}

void put_le32(uint8_t* p, uint32_t value)
{
    for (int i = 0; i < 4; ++i)
        p[i] = static_cast<uint8_t>(value >> (8 * i));
}

void put_le64(uint8_t* p, uint64_t value)
{
    put_le32(p, static_cast<uint32_t>(value));
    put_le32(p + 4, static_cast<uint32_t>(value >> 32));
}

// How many bytes are left in a reader that knows its position and size; -1 when it cannot tell.
int64_t bytes_left(ByteReader& reader)
{
    const int32_t position = reader.tell();
    if (position < 0 || !reader.seek_from_end(0))
        return -1;
    const int32_t size = reader.tell();
    if (!reader.seek(position))
        return -1;
    return size >= position ? size - position : -1;
}

// ---- Readers, one per tag ----

bool read_null(Var& value, ByteReader&)
{
    value.clear();
    return true;
}

template <int Width> bool read_string(Var& value, ByteReader& reader)
{
    value.set_empty_string();
    String text;
    if constexpr (Width == 1) {
        if (!reader.read_string8(text))
            return false;
    } else if constexpr (Width == 2) {
        if (!reader.read_string16(text))
            return false;
    } else {
        // The 4-byte length is checked against what the stream still holds, so a damaged length
        // cannot ask for gigabytes before the read fails.
        uint8_t prefix[4];
        if (!reader.read(prefix, 4))
            return false;
        const int32_t length = static_cast<int32_t>(read_le32(prefix));
        if (length < 0)
            return false;
        const int64_t left = bytes_left(reader);
        if (left >= 0 && length > left)
            return false;
        if (length > 0 && !reader.read_bytes_into(text, length))
            return false;
    }
    value.take_string(text);
    return true;
}

bool read_false(Var& value, ByteReader&)
{
    value.set_bool(0);
    return true;
}

bool read_true(Var& value, ByteReader&)
{
    value.set_bool(1);
    return true;
}

bool read_char(Var& value, ByteReader& reader)
{
    uint8_t b;
    if (!reader.read(&b, 1))
        return false;
    value.set_char(static_cast<int8_t>(b));
    return true;
}

bool read_byte(Var& value, ByteReader& reader)
{
    uint8_t b;
    if (!reader.read(&b, 1))
        return false;
    value.set_byte(b);
    return true;
}

bool read_short(Var& value, ByteReader& reader)
{
    uint8_t p[2];
    if (!reader.read(p, 2))
        return false;
    value.set_short(static_cast<int16_t>(read_le16(p)));
    return true;
}

bool read_ushort(Var& value, ByteReader& reader)
{
    uint8_t p[2];
    if (!reader.read(p, 2))
        return false;
    value.set_ushort(read_le16(p));
    return true;
}

bool read_int(Var& value, ByteReader& reader)
{
    uint8_t p[4];
    if (!reader.read(p, 4))
        return false;
    value.set_int(static_cast<int32_t>(read_le32(p)));
    return true;
}

bool read_uint(Var& value, ByteReader& reader)
{
    uint8_t p[4];
    if (!reader.read(p, 4))
        return false;
    value.set_uint(read_le32(p));
    return true;
}

bool read_int64(Var& value, ByteReader& reader)
{
    uint8_t p[8];
    if (!reader.read(p, 8))
        return false;
    value.set_int64(static_cast<int64_t>(read_le64(p)));
    return true;
}

bool read_uint64(Var& value, ByteReader& reader)
{
    uint8_t p[8];
    if (!reader.read(p, 8))
        return false;
    value.set_uint64(read_le64(p));
    return true;
}

bool read_float(Var& value, ByteReader& reader)
{
    uint8_t p[4];
    if (!reader.read(p, 4))
        return false;
    const uint32_t bits = read_le32(p);
    float f;
    std::memcpy(&f, &bits, sizeof f);
    value.set_float(f);
    return true;
}

bool read_double(Var& value, ByteReader& reader)
{
    uint8_t p[8];
    if (!reader.read(p, 8))
        return false;
    const uint64_t bits = read_le64(p);
    double d;
    std::memcpy(&d, &bits, sizeof d);
    value.set_double(d);
    return true;
}

bool read_date(Var& value, ByteReader& reader)
{
    uint8_t p[4];
    if (!reader.read(p, 4))
        return false;
    value.set_date_ymd(static_cast<int16_t>(read_le16(p)), p[2], p[3]);
    return true;
}

bool read_time(Var& value, ByteReader& reader)
{
    uint8_t p[3];
    if (!reader.read(p, 3))
        return false;
    value.set_time_hms(p[0], p[1], p[2]);
    return true;
}

bool read_date_time(Var& value, ByteReader& reader)
{
    uint8_t p[7];
    if (!reader.read(p, 7))
        return false;
    value.set_date_time_parts(static_cast<int16_t>(read_le16(p)), p[2], p[3], p[4], p[5], p[6]);
    return true;
}

bool read_ip_address(Var& value, ByteReader& reader)
{
    uint8_t p[4];
    if (!reader.read(p, 4))
        return false;
    value.set_ip_address(read_le32(p));
    return true;
}

bool read_ternary(Var& value, ByteReader& reader)
{
    uint8_t b;
    if (!reader.read(&b, 1))
        return false;
    value.set_ternary(b);
    return true;
}

const VarBinaryTagEntry TAG_TABLE[VAR_BINARY_TAG_COUNT] = {
    { read_null }, // 0
    { read_string<1> }, // 1
    { read_string<2> }, // 2
    { read_string<4> }, // 3
    { nullptr }, // 4, unused
    { read_false }, // 5
    { read_true }, // 6
    { read_char }, // 7
    { read_byte }, // 8
    { read_short }, // 9
    { read_ushort }, // 10
    { read_int }, // 11
    { read_uint }, // 12
    { read_int64 }, // 13
    { read_uint64 }, // 14
    { read_float }, // 15
    { read_double }, // 16
    { read_date }, // 17
    { read_time }, // 18
    { read_date_time }, // 19
    { read_ip_address }, // 20
    { nullptr }, // 21, unused
    { read_ternary }, // 22
};

// ---- Writers, one per kind ----

bool write_bytes(ByteWriter& writer, const uint8_t* bytes, int32_t n)
{
    return writer.write(bytes, n);
}

bool write_null(const Var&, ByteWriter& writer)
{
    const uint8_t tag = 0;
    return write_bytes(writer, &tag, 1);
}

bool write_bool(const Var& value, ByteWriter& writer)
{
    const uint8_t tag = value.to_bool() ? 6 : 5;
    return write_bytes(writer, &tag, 1);
}

bool write_char(const Var& value, ByteWriter& writer)
{
    const uint8_t p[2] = { 7, static_cast<uint8_t>(value.to_char()) };
    return write_bytes(writer, p, 2);
}

bool write_byte(const Var& value, ByteWriter& writer)
{
    const uint8_t p[2] = { 8, value.to_byte() };
    return write_bytes(writer, p, 2);
}

bool write_short(const Var& value, ByteWriter& writer)
{
    uint8_t p[3] = { 9 };
    put_le16(p + 1, static_cast<uint16_t>(value.to_short()));
    return write_bytes(writer, p, 3);
}

bool write_ushort(const Var& value, ByteWriter& writer)
{
    uint8_t p[3] = { 10 };
    put_le16(p + 1, static_cast<uint16_t>(value.to_short()));
    return write_bytes(writer, p, 3);
}

bool write_int(const Var& value, ByteWriter& writer)
{
    uint8_t p[5] = { 11 };
    put_le32(p + 1, static_cast<uint32_t>(value.to_int()));
    return write_bytes(writer, p, 5);
}

bool write_uint(const Var& value, ByteWriter& writer)
{
    uint8_t p[5] = { 12 };
    put_le32(p + 1, value.to_uint());
    return write_bytes(writer, p, 5);
}

bool write_int64(const Var& value, ByteWriter& writer)
{
    uint8_t p[9] = { 13 };
    put_le64(p + 1, static_cast<uint64_t>(value.to_int64()));
    return write_bytes(writer, p, 9);
}

bool write_uint64(const Var& value, ByteWriter& writer)
{
    uint8_t p[9] = { 14 };
    put_le64(p + 1, value.to_uint64());
    return write_bytes(writer, p, 9);
}

bool write_float(const Var& value, ByteWriter& writer)
{
    uint8_t p[5] = { 15 };
    const float f = value.to_float();
    uint32_t bits;
    std::memcpy(&bits, &f, sizeof bits);
    put_le32(p + 1, bits);
    return write_bytes(writer, p, 5);
}

bool write_double(const Var& value, ByteWriter& writer)
{
    uint8_t p[9] = { 16 };
    const double d = value.to_double();
    uint64_t bits;
    std::memcpy(&bits, &d, sizeof bits);
    put_le64(p + 1, bits);
    return write_bytes(writer, p, 9);
}

bool write_string(const Var& value, ByteWriter& writer)
{
    const String& text = value.text_string();
    return var_binary_write_text(text.data(), text.length(), writer);
}

// Dates and times are written as they stand, without validation: an empty date gives year, month and
// day 0, and a missing time three bytes 0xFF; both read back as invalid again.
bool write_date(const Var& value, ByteWriter& writer)
{
    const Date date = value.to_date_time().date;
    uint8_t p[5] = { 17 };
    put_le16(p + 1, static_cast<uint16_t>(date.year));
    p[3] = static_cast<uint8_t>(date.month);
    p[4] = static_cast<uint8_t>(date.day);
    return write_bytes(writer, p, 5);
}

bool write_date_time(const Var& value, ByteWriter& writer)
{
    const DateTime moment = value.to_date_time();
    uint8_t p[8] = { 19 };
    put_le16(p + 1, static_cast<uint16_t>(moment.date.year));
    p[3] = static_cast<uint8_t>(moment.date.month);
    p[4] = static_cast<uint8_t>(moment.date.day);
    p[5] = static_cast<uint8_t>(moment.time.hour);
    p[6] = static_cast<uint8_t>(moment.time.minute);
    p[7] = static_cast<uint8_t>(moment.time.second);
    return write_bytes(writer, p, 8);
}

bool write_time(const Var& value, ByteWriter& writer)
{
    const TimeOfDay time = value.to_time();
    const uint8_t p[4] = { 18, static_cast<uint8_t>(time.hour), static_cast<uint8_t>(time.minute),
        static_cast<uint8_t>(time.second) };
    return write_bytes(writer, p, 4);
}

bool write_ip_address(const Var& value, ByteWriter& writer)
{
    uint8_t p[5] = { 20 };
    put_le32(p + 1, value.to_ip_address());
    return write_bytes(writer, p, 5);
}

bool write_ternary(const Var& value, ByteWriter& writer)
{
    const uint8_t p[2] = { 22, value.to_byte() };
    return write_bytes(writer, p, 2);
}

const VarBinaryWriterEntry WRITER_TABLE[VAR_KIND_COUNT] = {
    { write_null }, // 0 null
    { write_bool }, // 1 boolean
    { write_char }, // 2 character
    { write_byte }, // 3 byte
    { write_short }, // 4 small integer
    { write_ushort }, // 5 unsigned small integer
    { write_int }, // 6 integer
    { write_uint }, // 7 unsigned integer
    { write_int64 }, // 8 large integer
    { write_uint64 }, // 9 unsigned large integer
    { write_float }, // 10 small rational
    { write_double }, // 11 rational
    { write_string }, // 12 string
    { write_date }, // 13 date
    { write_date_time }, // 14 date/time
    { write_time }, // 15 time
    { write_ip_address }, // 16 IP address
    { write_ternary }, // 17 ternary
};

} // namespace

const VarBinaryTagEntry* var_binary_tag_entry(int32_t tag)
{
    if (tag < 0 || tag >= VAR_BINARY_TAG_COUNT)
        return nullptr;
    return &TAG_TABLE[tag];
}

const VarBinaryWriterEntry* var_binary_writer_entry(int32_t kind)
{
    if (kind < 0 || kind >= VAR_KIND_COUNT)
        return nullptr;
    return &WRITER_TABLE[kind];
}

bool var_binary_write_text(const void* bytes, int32_t length, ByteWriter& writer)
{
    if (length < 0)
        length = 0;
    uint8_t tag;
    if (length < 256)
        tag = 1;
    else if (length > 0xFFFF)
        tag = 3;
    else
        tag = 2;
    if (!writer.write(&tag, 1))
        return false;
    if (tag == 1)
        return writer.write_string8(bytes, length);
    if (tag == 2)
        return writer.write_string16_clamped(bytes, length);
    return writer.write_string32(bytes, length);
}

bool Var::write_binary(ByteWriter& writer) const
{
    const VarBinaryWriterEntry* entry = var_binary_writer_entry(m_kind);
    if (!entry || !entry->write)
        return false;
    return entry->write(*this, writer);
}

bool Var::read_binary(ByteReader& reader)
{
    uint8_t tag;
    if (!reader.read(&tag, 1))
        return false;
    const VarBinaryTagEntry* entry = var_binary_tag_entry(tag);
    if (!entry || !entry->read)
        return false;
    return entry->read(*this, reader);
}
