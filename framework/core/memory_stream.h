#pragma once

#include "framework/core/byte_stream.h"
#include "framework/core/string.h"

#include <cstdint>

// A ByteStream over a String that it owns, with one position for reading. Reads move the position;
// writes always append at the end of the buffer, whatever the position; truncate cuts the buffer at
// the position so a writer can step back and write again. The buffer grows with 4096 bytes of slack.
//
// A MemoryStream is also the framework's text scanner (text_scanner.cpp): the position walks over a
// narrow text while the match_, read_ and find operations test and take characters, tokens and
// patterns. Scanner operations either succeed and leave the position behind what they took, or fail
// and leave it where it was (read_delimited keeps its opening delimiter taken).
class MemoryStream : public ByteStream {
public:
    using CompareFunction = int (*)(const void* a, const void* b, int32_t n);

    // Flags of read_delimited.
    static constexpr uint32_t DELIMITED_DOUBLED_CLOSE = 0x20000; // a doubled close stands for one
    static constexpr uint32_t DELIMITED_STRIP = 0x40000; // leave the delimiters out
    // Flags of find besides the search flags.
    static constexpr uint32_t FIND_TO_MATCH_START = 0x8000; // position to the start of the match
    static constexpr uint32_t FIND_SET_MODE = 0x4000; // the text is a set of bytes
    static constexpr uint32_t FIND_INCLUDE_MATCH = 0x10000; // collected text runs to the new position

    MemoryStream() = default;
    MemoryStream(const MemoryStream&) = delete;
    MemoryStream& operator=(const MemoryStream&) = delete;
    MemoryStream(MemoryStream&&) noexcept = default;
    MemoryStream& operator=(MemoryStream&&) noexcept = default;
    ~MemoryStream() override = default;

    // ---- Queries ----
    int32_t position() const { return m_position; }
    int32_t size() const;
    const uint8_t* data() const;
    String& buffer() { return m_buffer; } // take the bytes out with String::take
    const String& buffer() const { return m_buffer; }

    // ---- ByteReader ----
    bool read(void* buffer, int32_t n) override;
    int32_t read_some(void* buffer, int32_t n) override;
    bool read_cstr(String& text) override;
    bool read_wcstr(String& text) override;
    bool peek_byte(uint8_t& out) override;
    bool peek_wide(char16_t& out) override;
    uint8_t peek_byte() override;
    char16_t peek_wide() override;
    uint8_t previous_byte() override;
    bool skip(int32_t n) override;
    int32_t tell() override;
    bool seek(int32_t position) override;
    bool seek_from_end(int32_t n) override;
    bool has_more() override;

    // ---- ByteWriter ----
    bool write(const void* buffer, int32_t n) override;

    // ---- Buffer commands ----
    uint8_t* grow(int32_t n); // lengthens the buffer by n bytes; where they begin
    bool write_two_cstrs(const char* a, const char* b);
    bool write_two_wcstrs(const char16_t* a, const char16_t* b);
    void truncate(); // removes the bytes from the position to the end
    void clear(); // position 0, buffer freed
    void reset(); // position 0, length 0, capacity kept
    void take_string(String& text); // the stream takes the String's buffer; position 0
    bool read_line(String& text, int32_t maximum);
    bool read_line_trimmed(String& text, int32_t maximum);

    // ---- Text scanner (text_scanner.cpp) ----
    bool at_end() const;
    bool match_char(uint8_t value);
    bool match_bytes(const void* bytes, int32_t length, CompareFunction compare);
    bool match_cstr(const char* text);
    bool match_line_break();
    bool skip_blanks();
    uint8_t read_digit();
    bool read_number_text(String& text, bool sign_allowed);
    bool read_int(int32_t& value, bool sign_allowed);
    bool read_identifier(String& text);
    bool read_name(String& text);
    bool read_delimited(uint8_t open, uint8_t close, String& text, uint32_t flags);
    bool read_quoted(uint8_t delimiter, String& text, uint32_t flags);
    bool find(const char* text, String* collected, uint32_t flags);
    // Matches the pattern language at the position and puts the matched bytes into text; on failure
    // the position is restored and text is empty. See text_scanner.cpp for the language.
    bool read_pattern(String& text, const char* pattern);

private:
    int32_t m_position = 0;
    String m_buffer;
};
