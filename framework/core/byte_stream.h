#pragma once

#include <cstdarg>
#include <cstdint>

class String;
class MemoryStream;

// The byte-reading interface. Readers without a position (socket and track readers, RIFF files) override
// only read and perhaps read_some, read_cstr and read_wcstr; the positioning operations then answer as a
// reader that cannot move (tell -1, seek false). Readers with a position (MemoryStream, the file object)
// override the rest too. All operations report failure through their results; nothing throws.
//
// Length-prefixed strings are a file format: little-endian prefixes of 1, 2 or 4 bytes, the bytes
// follow directly, no terminator. The 16-bit form with escape writes 0xFFFF and then a 4-byte length for
// lengths of 0xFFFF and above.
class ByteReader {
public:
    virtual ~ByteReader() = default;

    // ---- The virtual operations, in table order ----
    virtual bool read(void* buffer, int32_t n) = 0; // exactly n bytes; n of 0 is success
    virtual int32_t read_some(void* buffer, int32_t n); // up to n bytes; the count
    virtual bool read_cstr(String& text); // a zero-terminated narrow text (the zero is not stored)
    virtual bool read_wcstr(String& text); // a UTF-16 text ended by a zero unit
    virtual bool peek_byte(uint8_t& out);
    virtual bool peek_wide(char16_t& out);
    virtual uint8_t peek_byte(); // 0 when there is none
    virtual char16_t peek_wide(); // 0 when there is none
    virtual uint8_t previous_byte();
    virtual char16_t previous_wide();
    virtual bool skip(int32_t n); // negative moves back
    virtual int32_t tell(); // -1 for a reader without a position
    virtual bool seek(int32_t position);
    virtual bool seek_from_end(int32_t n);
    virtual bool has_more();

    // ---- Built on the operations above ----
    [[nodiscard]] bool read_string8(String& text);
    [[nodiscard]] bool read_string16(String& text);
    [[nodiscard]] bool read_string16_escaped(String& text); // long lengths 0..0x40000000 only
    [[nodiscard]] bool read_string32(String& text); // negative lengths refused
    bool read_at(void* buffer, int32_t n, int32_t position);
    bool read_bytes_into(String& text, int32_t n);
    bool read_append(String& text, int32_t n);
    uint8_t read_byte();
    bool read_uint16_be(uint16_t& out);
    int32_t read_rest(String& text);
    bool skip_to_byte(uint8_t value);
    int detect_bom(); // 1 none, 2 UTF-16LE, 3 UTF-16BE, 4 UTF-8 (the mark stays consumed)
    bool match_byte(uint8_t value);
    bool match_unit(char16_t value);
    bool match_text(const char* text);
    bool read_line(String& text, int32_t maximum);
    bool read_line_wide(String& text, int32_t maximum_units);
    bool read_line_wide_be(String& text, int32_t maximum_units);
    bool read_until_char(uint8_t value, String& text);
    bool read_until_char_outside_quotes(uint8_t value, String& text);
    uint8_t read_until_any_of(const char* set, String& text);
    bool read_until_text(const char* text, String& collected);
    int32_t read_blanks(String& text);

protected:
    // read_cstr and read_wcstr for readers that can step back: blocks of 512 bytes (1024 for UTF-16)
    // through read_some, then skip back to just behind the zero. False, with the String left as it
    // was, when the first block is empty; true otherwise, also when the data ended without a zero.
    bool read_cstr_in_blocks(String& text);
    bool read_wcstr_in_blocks(String& text);
};

// The byte-writing interface: one virtual operation; everything else is built on it.
class ByteWriter {
public:
    virtual ~ByteWriter() = default;

    virtual bool write(const void* buffer, int32_t n) = 0;

    // Length-prefixed strings (see ByteReader).
    [[nodiscard]] bool write_string8(const void* bytes, int32_t length); // clamped to 255
    [[nodiscard]] bool write_string16(const void* bytes, int32_t length); // with the escape
    [[nodiscard]] bool write_string16_clamped(const void* bytes, int32_t length); // clamped to 0xFFFF
    [[nodiscard]] bool write_string32(const void* bytes, int32_t length); // negative as 0

    bool write_fill_wide(char16_t unit, int32_t n);
    bool write_wide(const char16_t* text, int32_t count); // 0x7fffffff: up to the zero unit

    // Formatted writes (the framework's formatter; at most 65,535 characters per call).
    bool write_format_v(const char* format, va_list arguments);
    bool write_format_wide_v(const char16_t* format, va_list arguments);
    bool write_hex32(uint32_t value); // exactly 8 upper-case hexadecimal digits

    // When the memory stream holds at least threshold bytes, writes them all here in one write and
    // resets the memory stream; otherwise does nothing and gives true.
    bool flush_buffer(MemoryStream& pending, int32_t threshold);
};

// An object that is both a reader and a writer (MemoryStream, the file object, sockets).
class ByteStream : public ByteReader, public ByteWriter { };

// Big-endian values from a raw buffer; the caller checks the bounds.
uint32_t memory_read_be32(const void* bytes, int32_t offset);
uint16_t memory_read_be16(const void* bytes, int32_t offset);

bool stream_write_format(ByteWriter& writer, const char* format, ...);
bool stream_write_format_wide(ByteWriter& writer, const char16_t* format, ...);
// A null-terminated list of C strings, joined and written with one write call.
bool stream_write_cstrs(ByteWriter& writer, const char* text, ...);
bool stream_write_wcstrs(ByteWriter& writer, const char16_t* text, ...);
