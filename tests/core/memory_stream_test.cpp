/*
 * Pins down how MemoryStream reads, writes and moves its position. Most tests load known bytes
 * through stream_of, then check the result of a call together with the position it leaves behind,
 * since a refused call must not move it. Reading and writing use different places: writes go to
 * the end of the buffer, reads start at the position, and truncate is what joins the two. The
 * later tests cover buffer growth, handing the buffer over to and from a String, and splitting
 * into lines.
 */
#include "framework/core/memory_stream.h"
#include "tests/support/text_fixtures.h"

#include <gtest/gtest.h>
#include <string>

namespace memory_stream_test {

namespace {

    // The size comes from the string and not from a terminator, so embedded zero bytes reach the
    // stream. Writing leaves the position at 0, which is why callers can read at once.
    MemoryStream stream_of(const std::string& bytes)
    {
        MemoryStream stream;
        EXPECT_TRUE(stream.write(bytes.data(), static_cast<int32_t>(bytes.size())));
        return stream;
    }

    TEST(MemoryStream, ShortReadCopiesWhatIsLeftAndZeroFillsTheRest)
    {
        MemoryStream stream = stream_of("abc");
        char buffer[5] = { 'x', 'x', 'x', 'x', 'x' };
        EXPECT_FALSE(stream.read(buffer, 5));
        EXPECT_EQ(std::string(buffer, 5), std::string("abc\0\0", 5));
        EXPECT_EQ(stream.tell(), 3);
        // At the end read_some answers 0 bytes, while read reports failure for the same request.
        EXPECT_EQ(stream.read_some(buffer, 5), 0);
        EXPECT_TRUE(stream.read(buffer, 0));
        EXPECT_FALSE(stream.read(buffer, -1));
        EXPECT_FALSE(stream.read(nullptr, 1));
    }

    TEST(MemoryStream, ReadSomeAndPeeks)
    {
        // The bytes are 61 00 62 63. After one byte is read, the wide peek takes 00 62 from
        // offsets 1 and 2, low byte first, which gives 0x6200.
        MemoryStream stream = stream_of(std::string("a\0bc", 4));
        char buffer[8];
        EXPECT_EQ(stream.read_some(buffer, 1), 1);
        EXPECT_EQ(stream.previous_byte(), 'a');
        char16_t unit = 0;
        EXPECT_TRUE(stream.peek_wide(unit));
        EXPECT_EQ(unit, 0x6200);
        EXPECT_EQ(stream.tell(), 1);
        EXPECT_EQ(stream.read_some(buffer, 8), 3);
        // Without an argument a peek at the end gives 0, the same as a stored zero byte; the
        // overload with an output argument tells the two apart.
        EXPECT_EQ(stream.peek_byte(), 0);
        uint8_t b = 7;
        EXPECT_FALSE(stream.peek_byte(b));
        EXPECT_EQ(stream.peek_wide(), 0);
        // One byte is left here, too few for a wide unit, so the peek fails. The previous unit
        // lies at offsets 1 and 2 and can still be had.
        stream.seek(3);
        EXPECT_FALSE(stream.peek_wide(unit));
        EXPECT_EQ(stream.previous_wide(), 0x6200);
        EXPECT_EQ(stream.tell(), 3);
        stream.seek(0);
        EXPECT_EQ(stream.previous_byte(), 0);
    }

    TEST(MemoryStream, ZeroTerminatedTexts)
    {
        MemoryStream stream = stream_of(std::string("ab\0c", 4));
        String text;
        EXPECT_TRUE(stream.read_cstr(text));
        EXPECT_EQ(text_of(text), "ab");
        // The terminator is consumed too: two characters and one zero make 3.
        EXPECT_EQ(stream.tell(), 3);
        // The last text has no terminator; the end of the stream closes it and the read still
        // succeeds.
        EXPECT_TRUE(stream.read_cstr(text));
        EXPECT_EQ(text_of(text), "c");
        text.assign_bytes("keep", 4);
        EXPECT_FALSE(stream.read_cstr(text));
        EXPECT_EQ(text_of(text), "keep");

        MemoryStream plain = stream_of("abc");
        EXPECT_TRUE(plain.read_cstr(text));
        EXPECT_EQ(text_of(text), "abc");

        // Texts longer than one block of 512 bytes.
        const std::string long_text(1500, 'L');
        MemoryStream blocks = stream_of(long_text + std::string("\0tail", 5));
        EXPECT_TRUE(blocks.read_cstr(text));
        EXPECT_EQ(text.length(), 1500);
        // The terminator sits in the third block (offsets 1024 to 1535), and the position must
        // land just behind it, not at the end of what was scanned.
        EXPECT_EQ(blocks.tell(), 1501);

        MemoryStream wide = stream_of(std::string("h\0i\0\0\0z\0", 8));
        EXPECT_TRUE(wide.read_wcstr(text));
        EXPECT_EQ(std::u16string(text.data_wide(), static_cast<size_t>(text.length_wide())), u"hi");
        // Two units and a two-byte terminator: 6 bytes.
        EXPECT_EQ(wide.tell(), 6);
    }

    TEST(MemoryStream, Positions)
    {
        MemoryStream stream = stream_of("abcd");
        // The end itself is a valid position; one past it is refused and the position stays at 4.
        EXPECT_TRUE(stream.seek(4));
        EXPECT_FALSE(stream.has_more());
        EXPECT_FALSE(stream.seek(5));
        EXPECT_EQ(stream.tell(), 4);
        EXPECT_FALSE(stream.seek(-1));
        EXPECT_TRUE(stream.seek_from_end(1));
        EXPECT_EQ(stream.tell(), 3);
        EXPECT_TRUE(stream.has_more());
        EXPECT_TRUE(stream.skip(-3));
        EXPECT_EQ(stream.tell(), 0);
        EXPECT_FALSE(stream.skip(-1));
        EXPECT_FALSE(stream.skip(INT32_MAX));
    }

    TEST(MemoryStream, WritesAppendAtTheEndUnlessTruncated)
    {
        MemoryStream stream = stream_of("abcd");
        stream.seek(1);
        EXPECT_TRUE(stream.write("X", 1));
        // The position was 1, yet the byte lands at the end. Only truncate, which cuts the buffer
        // at the position, makes the next write continue from there.
        EXPECT_EQ(text_of(stream.buffer()), "abcdX");
        stream.seek(2);
        stream.truncate();
        EXPECT_TRUE(stream.write("Y", 1));
        EXPECT_EQ(text_of(stream.buffer()), "abY");
        EXPECT_TRUE(stream.write("", 0));
        EXPECT_FALSE(stream.write("x", -1));
        EXPECT_FALSE(stream.write(nullptr, 1));
    }

    TEST(MemoryStream, WritingItsOwnBytes)
    {
        // The source pointer lies in the buffer that the write may have to move. Each pass doubles
        // the size, so 3 bytes become 12288, well past the 4096 bytes of slack, and growth must
        // happen with the source inside.
        MemoryStream stream = stream_of("abc");
        for (int i = 0; i < 12; ++i)
            EXPECT_TRUE(stream.write(stream.data(), stream.size()));
        EXPECT_EQ(stream.size(), 3 << 12);
        EXPECT_EQ(text_of(stream.buffer()).substr(0, 9), "abcabcabc");
    }

    TEST(MemoryStream, GrowthLeavesSlack)
    {
        MemoryStream stream;
        EXPECT_TRUE(stream.write("a", 1));
        // Growth adds 4096 bytes beyond the need, so the 4000 single-byte writes below end at 4001
        // bytes, within 4097.
        EXPECT_EQ(stream.buffer().capacity(), 1 + 4096);
        const int32_t capacity = stream.buffer().capacity();
        for (int i = 0; i < 4000; ++i)
            EXPECT_TRUE(stream.write("b", 1));
        EXPECT_EQ(stream.buffer().capacity(), capacity);
    }

    TEST(MemoryStream, TwoTextsAndBufferHandling)
    {
        MemoryStream stream;
        EXPECT_TRUE(stream.write_two_cstrs("ab", "cd"));
        EXPECT_TRUE(stream.write_two_cstrs(nullptr, "e"));
        EXPECT_TRUE(stream.write_two_wcstrs(u"f", u"g"));
        // Neither form writes terminators, and a null text counts as empty. The zeros come from
        // the two-byte units of the wide texts.
        EXPECT_EQ(text_of(stream.buffer()), std::string("abcdef\0g\0", 9));

        stream.seek(2);
        // reset empties the stream but keeps its capacity for reuse; clear gives the capacity up
        // as well.
        stream.reset();
        EXPECT_EQ(stream.size(), 0);
        EXPECT_EQ(stream.tell(), 0);
        EXPECT_GT(stream.buffer().capacity(), 0);
        stream.clear();
        EXPECT_EQ(stream.buffer().capacity(), 0);

        String text("lent");
        stream.take_string(text);
        EXPECT_EQ(text.length(), 0);
        EXPECT_EQ(stream.size(), 4);
        String back;
        back.take(stream.buffer());
        EXPECT_EQ(text_of(back), "lent");
        EXPECT_EQ(stream.size(), 0);
    }

    TEST(MemoryStream, Lines)
    {
        // The pairs \r\n and \n\r each end one line, but \n\n ends two, which yields the empty
        // fourth line.
        MemoryStream stream = stream_of(std::string("one\r\ntwo\n\rthree\n\nfour\0five", 26));
        String line;
        const char* expected[] = { "one", "two", "three", "" };
        for (const char* want : expected) {
            EXPECT_TRUE(stream.read_line_trimmed(line, 100));
            EXPECT_EQ(text_of(line), want);
        }
        EXPECT_TRUE(stream.read_line(line, 100));
        // A zero byte ends a line as well, and read_line keeps it in the result.
        EXPECT_EQ(text_of(line), std::string("four\0", 5));
        EXPECT_FALSE(stream.read_line(line, 0));
        // The limit cuts the line after 2 characters, and the next call goes on with the
        // remainder.
        EXPECT_TRUE(stream.read_line(line, 2));
        EXPECT_EQ(text_of(line), "fi");
        EXPECT_TRUE(stream.read_line(line, 100));
        EXPECT_EQ(text_of(line), "ve");
        EXPECT_FALSE(stream.read_line(line, 100));
        // At the end the output is emptied, unlike read_cstr, which leaves its text alone.
        EXPECT_EQ(line.length(), 0);
    }

} // namespace

} // namespace memory_stream_test
