/*
 * Pins down the byte layouts and the edge cases of the stream helpers: length-prefixed strings,
 * lines, delimited reads, byte order marks and binary fields inside a String. Most tests put known
 * bytes into a MemoryStream through stream_of and read them back, or write and compare the raw
 * buffer through bytes_of. Two small classes implement just the one basic read or write, so that
 * the helpers built on it run without a MemoryStream behind them. Within a test the order of calls
 * matters, since each read goes on where the last one stopped; between tests nothing is shared.
 */
#include "framework/core/byte_stream.h"
#include "framework/core/memory_stream.h"
#include "tests/support/text_fixtures.h"

#include <gtest/gtest.h>
#include <string>
#include <vector>

namespace byte_stream_test {

namespace {

    // Takes the buffer itself instead of reading through the stream, so that no read helper has a
    // part in the check of a writer.
    std::string bytes_of(const MemoryStream& stream)
    {
        return text_of(stream.buffer());
    }

    // A reader without a position: only read is implemented, as a socket reader does.
    class ForwardReader : public ByteReader {
    public:
        explicit ForwardReader(std::string bytes)
            : m_bytes(std::move(bytes))
        {
        }
        // All or nothing: a request for more than is left fails and consumes nothing, so a smaller
        // one can still succeed. A negative n is refused before the cast to size_t would turn it
        // into a huge number.
        bool read(void* buffer, int32_t n) override
        {
            if (n < 0 || m_next + static_cast<size_t>(n) > m_bytes.size())
                return false;
            std::copy_n(m_bytes.data() + m_next, n, static_cast<char*>(buffer));
            m_next += static_cast<size_t>(n);
            return true;
        }

    private:
        std::string m_bytes;
        // The next byte to hand out; it moves only after a full read and so stays within m_bytes.
        size_t m_next = 0;
    };

    // Takes a std::string with its own length, so that zero bytes inside the data are kept.
    // Reading the result starts at its first byte.
    MemoryStream stream_of(const std::string& bytes)
    {
        MemoryStream stream;
        EXPECT_TRUE(stream.write(bytes.data(), static_cast<int32_t>(bytes.size())));
        return stream;
    }

    // Records each write call.
    class RecordingWriter : public ByteWriter {
    public:
        bool write(const void* buffer, int32_t n) override
        {
            const auto* bytes = static_cast<const char*>(buffer);
            // The bytes are copied, since a caller may reuse its buffer for the next piece. One
            // entry per call lets a test see how the output was divided.
            writes.emplace_back(bytes, bytes + n);
            return true;
        }
        // For tests where only the bytes count, not their division into calls.
        std::string joined() const
        {
            std::string all;
            for (const std::string& piece : writes)
                all += piece;
            return all;
        }
        std::vector<std::string> writes;
    };

    TEST(ByteStream, GoldenBytesOfLengthPrefixedStrings)
    {
        const std::string abc = "abc";
        struct Row {
            const char* name;
            // A pointer to the ByteWriter member lets one loop drive all the string writers on a
            // MemoryStream.
            bool (ByteWriter::*write)(const void*, int32_t);
            int32_t length;
            std::string prefix;
        } rows[] = {
            { "8-bit", &ByteWriter::write_string8, 3, std::string("\x03", 1) },
            { "8-bit empty", &ByteWriter::write_string8, 0, std::string("\x00", 1) },
            { "16-bit clamped", &ByteWriter::write_string16_clamped, 3, std::string("\x03\x00", 2) },
            { "16-bit escaped", &ByteWriter::write_string16, 3, std::string("\x03\x00", 2) },
            { "32-bit", &ByteWriter::write_string32, 3, std::string("\x03\x00\x00\x00", 4) },
            { "32-bit negative", &ByteWriter::write_string32, -5, std::string("\x00\x00\x00\x00", 4) },
        };
        for (const Row& row : rows) {
            SCOPED_TRACE(row.name);
            MemoryStream stream;
            EXPECT_TRUE((stream.*row.write)(abc.data(), row.length));
            // A negative length counts as empty: -5 writes four zero bytes of prefix and no body.
            const int32_t body = row.length > 0 ? row.length : 0;
            EXPECT_EQ(bytes_of(stream), row.prefix + abc.substr(0, static_cast<size_t>(body)));
        }
    }

    TEST(ByteStream, LongLengthsTakeTheEscapeOrAreClamped)
    {
        const std::string big(0x10001, 'q');
        MemoryStream escaped;
        // 0xFFFF in the 16-bit prefix is the escape mark, so a string of just that length must
        // take the long form: FF FF, then the length in 32 bits, FF FF 00 00, six bytes before the
        // body.
        EXPECT_TRUE(escaped.write_string16(big.data(), 0xFFFF));
        EXPECT_EQ(bytes_of(escaped).substr(0, 6), std::string("\xFF\xFF\xFF\xFF\x00\x00", 6));
        EXPECT_EQ(escaped.size(), 6 + 0xFFFF);
        MemoryStream below;
        // 0xFFFE is the greatest length that still fits the plain two-byte prefix.
        EXPECT_TRUE(below.write_string16(big.data(), 0xFFFE));
        EXPECT_EQ(bytes_of(below).substr(0, 2), "\xFE\xFF");
        MemoryStream clamped;
        // Clamping cuts the body along with the prefix: of 0x10001 bytes 0xFFFF are written, so
        // prefix and body still agree.
        EXPECT_TRUE(clamped.write_string16_clamped(big.data(), 0x10001));
        EXPECT_EQ(bytes_of(clamped).substr(0, 2), "\xFF\xFF");
        EXPECT_EQ(clamped.size(), 2 + 0xFFFF);
        MemoryStream eight;
        // The same for one byte of prefix: 300 becomes 255, and 255 + 1 gives the size of 256.
        EXPECT_TRUE(eight.write_string8(big.data(), 300));
        EXPECT_EQ(bytes_of(eight)[0], '\xFF');
        EXPECT_EQ(eight.size(), 256);
    }

    TEST(ByteStream, LengthPrefixedStringsRoundTrip)
    {
        MemoryStream stream;
        // 70000 is more than 0xFFFF, so this string goes through the escape. It must be read with
        // read_string16_escaped, the counterpart of write_string16.
        const std::string long_text(70000, 'z');
        EXPECT_TRUE(stream.write_string8("ab", 2));
        EXPECT_TRUE(stream.write_string16_clamped("cde", 3));
        EXPECT_TRUE(stream.write_string16(long_text.data(), static_cast<int32_t>(long_text.size())));
        EXPECT_TRUE(stream.write_string32("", 0));
        EXPECT_TRUE(stream.write_string32("fg", 2));
        String text;
        EXPECT_TRUE(stream.read_string8(text));
        EXPECT_EQ(text_of(text), "ab");
        EXPECT_TRUE(stream.read_string16(text));
        EXPECT_EQ(text_of(text), "cde");
        EXPECT_TRUE(stream.read_string16_escaped(text));
        EXPECT_EQ(text_of(text), long_text);
        // Old content is put in first, to show that reading an empty string clears it.
        text.assign_bytes("old", 3);
        EXPECT_TRUE(stream.read_string32(text));
        EXPECT_EQ(text.length(), 0);
        EXPECT_TRUE(stream.read_string32(text));
        EXPECT_EQ(text_of(text), "fg");
        EXPECT_FALSE(stream.has_more());
    }

    TEST(ByteStream, RefusedAndShortPrefixes)
    {
        String text("keep");
        // After the escape mark comes the length 0x40000001, which is refused at the prefix. A
        // refused or incomplete prefix leaves the String as it was.
        MemoryStream too_long = stream_of(std::string("\xFF\xFF\x01\x00\x00\x40", 6));
        EXPECT_FALSE(too_long.read_string16_escaped(text));
        EXPECT_EQ(text_of(text), "keep");
        // Read as a signed 32-bit number this prefix is -1.
        MemoryStream negative = stream_of(std::string("\xFF\xFF\xFF\xFF", 4));
        EXPECT_FALSE(negative.read_string32(text));
        EXPECT_EQ(text_of(text), "keep");
        MemoryStream no_prefix = stream_of(std::string("\x01", 1));
        EXPECT_FALSE(no_prefix.read_string16(text));
        EXPECT_EQ(text_of(text), "keep");
        // A prefix that promises more bytes than the stream holds empties the String.
        MemoryStream short_body = stream_of(std::string("\x05"
                                                        "ab",
            3));
        EXPECT_FALSE(short_body.read_string8(text));
        EXPECT_EQ(text.length(), 0);
        text.assign_bytes("keep", 4);
        // The length 0x40000000 is not refused as a prefix: the read fails for want of a body,
        // which shows in the String being emptied instead of kept.
        MemoryStream huge = stream_of(std::string("\x00\x00\x00\x40"
                                                  "ab",
            6));
        EXPECT_FALSE(huge.read_string32(text));
        EXPECT_EQ(text.length(), 0);
    }

    TEST(ByteStream, ReadersWithoutAPositionUseTheBaseForms)
    {
        // Holds "ab", "cd", an empty string and an "e" without a terminator. The end of the data
        // ends the last one too, and only a read with nothing left at all returns false.
        ForwardReader reader(std::string("ab\0cd\0\0e", 8));
        String text;
        EXPECT_TRUE(reader.read_cstr(text));
        EXPECT_EQ(text_of(text), "ab");
        EXPECT_TRUE(reader.read_cstr(text));
        EXPECT_EQ(text_of(text), "cd");
        EXPECT_TRUE(reader.read_cstr(text));
        EXPECT_EQ(text.length(), 0);
        EXPECT_TRUE(reader.read_cstr(text));
        EXPECT_EQ(text_of(text), "e");
        EXPECT_FALSE(reader.read_cstr(text));
        // Without a position tell gives -1, moving fails and the previous byte is unknown, given
        // as 0.
        EXPECT_EQ(reader.tell(), -1);
        EXPECT_FALSE(reader.seek(0));
        EXPECT_FALSE(reader.skip(1));
        EXPECT_EQ(reader.previous_byte(), 0);
        uint8_t buffer[4];
        ForwardReader some("xyz");
        // Asking for 4 of 3 bytes gives 0, not 3, because the reader's read refuses a short
        // request. Nothing is lost by it: the next call still gets all three.
        EXPECT_EQ(some.read_some(buffer, 4), 0);
        EXPECT_EQ(some.read_some(buffer, 3), 3);

        // Two little-endian UTF-16 units, ended by a zero unit of two bytes.
        ForwardReader wide(std::string("a\0b\0\0\0", 6));
        EXPECT_TRUE(wide.read_wcstr(text));
        EXPECT_EQ(std::u16string(text.data_wide(), 2), u"ab");
        ForwardReader strings(std::string("\x02"
                                          "hi",
            3));
        EXPECT_TRUE(strings.read_string8(text));
        EXPECT_EQ(text_of(text), "hi");
    }

    TEST(ByteStream, SmallReads)
    {
        MemoryStream stream = stream_of(std::string("\x12\x34xyz", 5));
        uint16_t value = 0;
        EXPECT_TRUE(stream.read_uint16_be(value));
        EXPECT_EQ(value, 0x1234);
        EXPECT_EQ(stream.read_byte(), 'x');
        // A match takes the byte and a mismatch leaves it: two bytes of number, 'x' and 'y' make
        // the position 4, and 'q' does not move it.
        EXPECT_TRUE(stream.match_byte('y'));
        EXPECT_FALSE(stream.match_byte('q'));
        EXPECT_EQ(stream.tell(), 4);
        EXPECT_EQ(stream.read_byte(), 'z');
        // At the end read_byte gives 0, which a caller cannot tell from a zero byte in the data.
        EXPECT_EQ(stream.read_byte(), 0);

        char at[3] = {};
        // Two bytes from offset 2. The position stays at 5, so read_at can look elsewhere in the
        // midst of sequential reading.
        EXPECT_TRUE(stream.read_at(at, 2, 2));
        EXPECT_EQ(std::string(at, 2), "xy");
        EXPECT_EQ(stream.tell(), 5);
        EXPECT_FALSE(stream.read_at(at, 2, 9));
        // Reading no bytes succeeds even at an offset past the end.
        EXPECT_TRUE(stream.read_at(at, 0, 9));
    }

    TEST(ByteStream, ReadIntoAndAppend)
    {
        MemoryStream stream = stream_of("abcdef");
        String text("x");
        // A count of 0 returns false and leaves the text alone.
        EXPECT_FALSE(stream.read_bytes_into(text, 0));
        EXPECT_EQ(text_of(text), "x");
        EXPECT_TRUE(stream.read_bytes_into(text, 2));
        EXPECT_EQ(text_of(text), "ab");
        EXPECT_TRUE(stream.read_append(text, 2));
        EXPECT_EQ(text_of(text), "abcd");
        // Only two bytes are left. A failed append keeps the text, whereas a failed
        // read_bytes_into further down empties it.
        EXPECT_FALSE(stream.read_append(text, 5));
        EXPECT_EQ(text_of(text), "abcd");
        stream.seek(4);
        EXPECT_FALSE(stream.read_bytes_into(text, 5));
        EXPECT_EQ(text.length(), 0);
        stream.seek(1);
        String rest("=");
        // The result is the number of bytes added, 5, not the length of the text, which already
        // held "=".
        EXPECT_EQ(stream.read_rest(rest), 5);
        EXPECT_EQ(text_of(rest), "=bcdef");
        stream.seek(0);
        // Stops just behind the byte it found: 'c' is at 2, so the position is 3.
        EXPECT_TRUE(stream.skip_to_byte('c'));
        EXPECT_EQ(stream.tell(), 3);
        EXPECT_FALSE(stream.skip_to_byte('q'));
    }

    TEST(ByteStream, ByteOrderMarks)
    {
        struct Row {
            std::string bytes;
            // What detect_bom returns; 1 is the answer when there is no mark.
            int kind;
            int32_t position;
        } rows[] = {
            { "\xFF\xFE"
              "a",
                2, 2 },
            { "\xFE\xFF"
              "a",
                3, 2 },
            { "\xEF\xBB\xBF"
              "a",
                4, 3 },
            { "\xEF\xBB"
              "a",
                1, 0 },
            { "ab", 1, 0 },
            { "a", 1, 0 },
            { "", 1, 0 },
        };
        for (const Row& row : rows) {
            SCOPED_TRACE(row.bytes);
            MemoryStream stream = stream_of(row.bytes);
            // A mark is consumed, so reading goes on with the text. Without a whole mark, as with
            // EF BB alone or a stream too short for one, the position is back at 0.
            EXPECT_EQ(stream.detect_bom(), row.kind);
            EXPECT_EQ(stream.tell(), row.position);
        }
    }

    TEST(ByteStream, Lines)
    {
        MemoryStream stream = stream_of(std::string("one\r\ntwo\n\rthree\rfour\0five", 25));
        String line;
        // The qualified name calls ByteReader's own read_line, even if MemoryStream overrides it.
        EXPECT_TRUE(stream.ByteReader::read_line(line, 100));
        EXPECT_EQ(text_of(line), "one\r\n");
        // CR and LF in either order count as a single line end, and the line keeps it.
        EXPECT_TRUE(stream.ByteReader::read_line(line, 100));
        EXPECT_EQ(text_of(line), "two\n\r");
        EXPECT_TRUE(stream.ByteReader::read_line(line, 100));
        EXPECT_EQ(text_of(line), "three\r");
        // A zero byte ends a line as well and is kept like the other line ends.
        EXPECT_TRUE(stream.ByteReader::read_line(line, 100));
        EXPECT_EQ(text_of(line), std::string("four\0", 5));
        // The limit of 2 cuts "five" after "fi"; the next call goes on with "ve", so no byte is
        // dropped.
        EXPECT_TRUE(stream.ByteReader::read_line(line, 2));
        EXPECT_EQ(text_of(line), "fi");
        EXPECT_TRUE(stream.ByteReader::read_line(line, 100));
        EXPECT_EQ(text_of(line), "ve");
        EXPECT_FALSE(stream.ByteReader::read_line(line, 100));
        EXPECT_EQ(line.length(), 0);
    }

    TEST(ByteStream, WideLines)
    {
        // Each unit is two bytes, low byte first; the CR LF pair is one line end here too.
        MemoryStream little = stream_of(std::string("a\0\r\0\n\0b\0", 8));
        String line;
        EXPECT_TRUE(little.read_line_wide(line, 100));
        EXPECT_EQ(std::u16string(line.data_wide(), static_cast<size_t>(line.length_wide())), u"a\r\n");
        // The same with the high byte first: the line comes out in the units of a u16string,
        // whatever order the stream had.
        MemoryStream big = stream_of(std::string("\0a\0\n\0b", 6));
        EXPECT_TRUE(big.read_line_wide_be(line, 100));
        EXPECT_EQ(std::u16string(line.data_wide(), static_cast<size_t>(line.length_wide())), u"a\n");
        EXPECT_TRUE(big.read_line_wide_be(line, 100));
        EXPECT_EQ(std::u16string(line.data_wide(), static_cast<size_t>(line.length_wide())), u"b");
    }

    TEST(ByteStream, DelimitedReads)
    {
        MemoryStream stream = stream_of("key=\"a;b\";rest");
        String text;
        // The delimiter is consumed but not put into the text.
        EXPECT_TRUE(stream.read_until_char('=', text));
        EXPECT_EQ(text_of(text), "key");
        // The ';' between the quotes does not end the read, and the quotes stay in the text.
        EXPECT_TRUE(stream.read_until_char_outside_quotes(';', text));
        EXPECT_EQ(text_of(text), "\"a;b\"");
        // When the delimiter is missing the result is false, yet the text holds all that was left.
        EXPECT_FALSE(stream.read_until_char('!', text));
        EXPECT_EQ(text_of(text), "rest");

        MemoryStream any = stream_of("ab,cd;ef");
        String collected;
        // Returns the delimiter it met, or 0 at the end of the data. It appends, so the pieces
        // gather in the same String: "ab", "abcd", "abcdef".
        EXPECT_EQ(any.read_until_any_of(";,", collected), ',');
        EXPECT_EQ(text_of(collected), "ab");
        EXPECT_EQ(any.read_until_any_of(";,", collected), ';');
        EXPECT_EQ(text_of(collected), "abcd");
        EXPECT_EQ(any.read_until_any_of(";,", collected), 0);
        EXPECT_EQ(text_of(collected), "abcdef");

        MemoryStream until = stream_of("body--end--tail");
        String body("<");
        EXPECT_TRUE(until.read_until_text("--", body));
        EXPECT_EQ(text_of(body), "<body");
        // A text that is not found leaves the String untouched, unlike read_until_char above. An
        // empty search text is refused.
        EXPECT_FALSE(until.read_until_text("##", body));
        EXPECT_EQ(text_of(body), "<body");
        EXPECT_FALSE(until.read_until_text("", body));

        MemoryStream blanks = stream_of(" \t\r\nx");
        String white;
        EXPECT_EQ(blanks.read_blanks(white), 4);
        EXPECT_EQ(text_of(white), " \t\r\n");
        EXPECT_EQ(blanks.peek_byte(), 'x');
    }

    TEST(ByteStream, MatchTextStepsBack)
    {
        MemoryStream stream = stream_of("abc");
        // Two bytes match before the third differs; the position returns to 0, so that a caller
        // can try another text at the same place.
        EXPECT_FALSE(stream.match_text("abd"));
        EXPECT_EQ(stream.tell(), 0);
        EXPECT_FALSE(stream.match_text("abcd"));
        EXPECT_EQ(stream.tell(), 0);
        EXPECT_FALSE(stream.match_text(""));
        EXPECT_TRUE(stream.match_text("ab"));
        EXPECT_EQ(stream.tell(), 2);
        MemoryStream units = stream_of(std::string("x\0y\0", 4));
        // A unit is two bytes, so a match moves the position to 2 and the mismatch after it leaves
        // it there.
        EXPECT_TRUE(units.match_unit(u'x'));
        EXPECT_FALSE(units.match_unit(u'q'));
        EXPECT_EQ(units.tell(), 2);
    }

    TEST(ByteStream, WriterHelpers)
    {
        RecordingWriter writer;
        // 1500 units are 3000 bytes, written as 2048 and 952. The first piece holds an even number
        // of bytes, so no unit is split between two writes.
        EXPECT_TRUE(writer.write_fill_wide(u'-', 1500));
        ASSERT_EQ(writer.writes.size(), 2u);
        EXPECT_EQ(writer.writes[0].size(), 2048u);
        EXPECT_EQ(writer.writes[1].size(), 952u);
        EXPECT_EQ(writer.writes[1].substr(0, 2), std::string("-\0", 2));
        EXPECT_FALSE(writer.write_fill_wide(u'-', 0));

        RecordingWriter wide;
        // The count is an upper limit: the text ends at its terminator, well before 0x7fffffff,
        // while a count of 1 cuts "xyz" after 'x'. A null text writes nothing and still succeeds.
        EXPECT_TRUE(wide.write_wide(u"hi", 0x7fffffff));
        EXPECT_TRUE(wide.write_wide(u"xyz", 1));
        EXPECT_TRUE(wide.write_wide(nullptr, 5));
        EXPECT_EQ(wide.joined(), std::string("h\0i\0x\0", 6));
    }

    TEST(ByteStream, FlushBuffer)
    {
        RecordingWriter writer;
        MemoryStream pending;
        EXPECT_TRUE(pending.write("abc", 3));
        // Three bytes are below the threshold of 4: they stay pending, and the call still returns
        // true.
        EXPECT_TRUE(writer.flush_buffer(pending, 4));
        EXPECT_TRUE(writer.writes.empty());
        // At the threshold the whole buffer goes out in one write and is emptied, so nothing is
        // written twice.
        EXPECT_TRUE(writer.flush_buffer(pending, 3));
        ASSERT_EQ(writer.writes.size(), 1u);
        EXPECT_EQ(writer.writes[0], "abc");
        EXPECT_EQ(pending.size(), 0);
    }

    TEST(ByteStream, BinaryFieldsInsideAString)
    {
        // The String is built from a C string, so the bytes must not include a zero, which would
        // end it early.
        String s(std::string("\x01\x02\x03\x04\x05\x06", 6).c_str());
        EXPECT_EQ(s.int32_at(0), 0x04030201);
        EXPECT_EQ(s.int32_be_at(2), 0x03040506);
        // Offsets count bytes and need no alignment. Four bytes from 3 would end at 7, past the 6
        // there are: the answer is -1, as for a negative offset.
        EXPECT_EQ(s.int32_at(3), -1);
        EXPECT_EQ(s.int32_at(-1), -1);
        EXPECT_EQ(s.wide_at_offset(4), 0x0605);
        EXPECT_EQ(s.uint16_be_at(4), 0x0506);
        // Only one byte is left at 5, and the 16-bit reads answer 0xFFFF for that.
        EXPECT_EQ(s.wide_at_offset(5), 0xFFFF);
        EXPECT_EQ(s.uint16_be_at(5), 0xFFFF);
        // Stored low byte first, 0D 0C 0B 0A, over bytes 2 to 5, the last place where four bytes
        // fit. At 3 the write is refused, as it would not fit.
        EXPECT_TRUE(s.set_int32_at(2, 0x0A0B0C0D));
        EXPECT_EQ(text_of(s), std::string("\x01\x02\x0D\x0C\x0B\x0A", 6));
        EXPECT_FALSE(s.set_int32_at(3, 0));
        EXPECT_TRUE(s.set_uint16_at(0, 0xBEEF));
        EXPECT_EQ(s.wide_at_offset(0), 0xBEEF);
        EXPECT_FALSE(s.set_uint16_at(5, 1));
        const uint8_t raw[] = { 0xDE, 0xAD, 0xBE, 0xEF };
        EXPECT_EQ(memory_read_be32(raw, 0), 0xDEADBEEFu);
        EXPECT_EQ(memory_read_be16(raw, 2), 0xBEEF);
    }

} // namespace

} // namespace byte_stream_test
