/*
 * Pins down the binary form of a Var: one tag byte, then a payload whose multi-byte numbers are
 * stored low byte first. A shared table pairs values with their bytes; the tests write the values,
 * read the bytes back, run them together, cut them short and send them to a writer that refuses.
 * Reads consume a MemoryStream from the front, so it has to be filled beforehand and its position
 * carries over to the next read.
 */
#include "framework/core/date_time.h"
#include "framework/core/memory_stream.h"
#include "framework/core/var.h"

#include <cstring>
#include <gtest/gtest.h>
#include <limits>
#include <string>
#include <vector>

namespace var_binary_test {

namespace {

    using Bytes = std::vector<uint8_t>;

    // The bytes are copied out because the stream they lie in ends with this call.
    Bytes written(const Var& value)
    {
        MemoryStream stream;
        EXPECT_TRUE(value.write_binary(stream));
        const auto* data = reinterpret_cast<const uint8_t*>(stream.buffer().data());
        return Bytes(data, data + stream.buffer().length());
    }

    // Hands back the caller's own stream, so that loading fits inside the read_binary() call and
    // the caller can still ask what is left.
    MemoryStream& load(MemoryStream& stream, const Bytes& bytes)
    {
        EXPECT_TRUE(stream.write(bytes.data(), static_cast<int32_t>(bytes.size())));
        return stream;
    }

    std::string text_of(const Var& value)
    {
        const String& text = value.text_string();
        return std::string(text.data(), static_cast<size_t>(text.length()));
    }

    struct Golden {
        const char* name;
        Var value;
        Bytes bytes;
    };

    // One value of every kind and its bytes; the file format of the binary form.
    std::vector<Golden> golden_values()
    {
        std::vector<Golden> rows;
        // Each setter starts from a fresh Var, which is null, so the null row needs a setter that
        // does nothing.
        auto add = [&rows](const char* name, auto setter, Bytes bytes) {
            Var value;
            setter(value);
            rows.push_back({ name, value, std::move(bytes) });
        };
        add("null", [](Var&) {}, { 0x00 });
        add("boolean true", [](Var& v) { v.set_bool(1); }, { 0x06 });
        add("boolean false", [](Var& v) { v.set_bool(0); }, { 0x05 });
        add("character", [](Var& v) { v.set_char(-2); }, { 0x07, 0xFE });
        add("byte", [](Var& v) { v.set_byte(200); }, { 0x08, 0xC8 });
        add("small integer", [](Var& v) { v.set_short(-2); }, { 0x09, 0xFE, 0xFF });
        // 60000 is 0xEA60, so 0x60 comes first.
        add("unsigned small integer", [](Var& v) { v.set_ushort(60000); }, { 0x0A, 0x60, 0xEA });
        add("integer", [](Var& v) { v.set_int(-2); }, { 0x0B, 0xFE, 0xFF, 0xFF, 0xFF });
        add("unsigned integer", [](Var& v) { v.set_uint(3000000000u); }, { 0x0C, 0x00, 0x5E, 0xD0, 0xB2 });
        add("large integer", [](Var& v) { v.set_int64(-5000000000LL); },
            { 0x0D, 0x00, 0x0E, 0xFA, 0xD5, 0xFE, 0xFF, 0xFF, 0xFF });
        add("unsigned large integer", [](Var& v) { v.set_uint64(std::numeric_limits<uint64_t>::max()); },
            { 0x0E, 0xFF, 0xFF, 0xFF, 0xFF, 0xFF, 0xFF, 0xFF, 0xFF });
        add("small rational", [](Var& v) { v.set_float(1.5f); }, { 0x0F, 0x00, 0x00, 0xC0, 0x3F });
        add("rational", [](Var& v) { v.set_double(-2.75); },
            { 0x10, 0x00, 0x00, 0x00, 0x00, 0x00, 0x00, 0x06, 0xC0 });
        add("string", [](Var& v) { v.set_cstr("ab"); }, { 0x01, 0x02, 0x61, 0x62 });
        add("date", [](Var& v) { v.set_date_ymd(2021, 3, 15); }, { 0x11, 0xE5, 0x07, 0x03, 0x0F });
        add("date/time", [](Var& v) { v.set_date_time_parts(2021, 3, 3, 14, 5, 9); },
            { 0x13, 0xE5, 0x07, 0x03, 0x03, 0x0E, 0x05, 0x09 });
        add("time", [](Var& v) { v.set_time_hms(14, 5, 9); }, { 0x12, 0x0E, 0x05, 0x09 });
        add("IP address", [](Var& v) { v.set_ip_address(0x7F000001); }, { 0x14, 0x01, 0x00, 0x00, 0x7F });
        add("ternary", [](Var& v) { v.set_ternary(2); }, { 0x16, 0x02 });
        return rows;
    }

    // Fixed bytes catch a change made to reader and writer alike, which a round trip would let
    // through but which would make stored data unreadable.
    TEST(VarBinary, GoldenBytesOfEveryKind)
    {
        for (const Golden& row : golden_values()) {
            SCOPED_TRACE(row.name);
            EXPECT_EQ(written(row.value), row.bytes);
        }
    }

    TEST(VarBinary, EveryKindReadsBackAsItself)
    {
        for (const Golden& row : golden_values()) {
            SCOPED_TRACE(row.name);
            MemoryStream stream;
            Var read;
            read.set_cstr("previous");
            ASSERT_TRUE(read.read_binary(load(stream, row.bytes)));
            EXPECT_EQ(read.kind(), row.value.kind());
            EXPECT_TRUE(read == row.value);
            // The read has to use up exactly its own bytes, since a leftover byte would be taken
            // for the next value's tag.
            EXPECT_FALSE(stream.has_more());
        }
    }

    TEST(VarBinary, ValuesFollowOneAnother)
    {
        MemoryStream stream;
        const std::vector<Golden> rows = golden_values();
        for (const Golden& row : rows)
            ASSERT_TRUE(row.value.write_binary(stream));
        for (const Golden& row : rows) {
            SCOPED_TRACE(row.name);
            Var read;
            ASSERT_TRUE(read.read_binary(stream));
            EXPECT_TRUE(read == row.value);
        }
        // With no tag byte left the read fails, which lets a loop end there; a stored null reads
        // successfully.
        Var end;
        EXPECT_FALSE(end.read_binary(stream));
    }

    // The length field grows with the text: one byte up to 255, two up to 65535, four beyond. The
    // rows sit on both sides of each limit, so 255 is stored as 0xFF and 256 as 0x00, 0x01.
    TEST(VarBinary, StringTagByLength)
    {
        const struct {
            int32_t length;
            Bytes prefix;
        } rows[] = {
            { 0, { 0x01, 0x00 } },
            { 255, { 0x01, 0xFF } },
            { 256, { 0x02, 0x00, 0x01 } },
            { 65535, { 0x02, 0xFF, 0xFF } },
            { 65536, { 0x03, 0x00, 0x00, 0x01, 0x00 } },
        };
        for (const auto& row : rows) {
            SCOPED_TRACE(row.length);
            std::string text(static_cast<size_t>(row.length), 'x');
            Var value;
            value.set_bytes(text.data(), row.length);
            const Bytes bytes = written(value);
            ASSERT_EQ(bytes.size(), row.prefix.size() + static_cast<size_t>(row.length));
            EXPECT_EQ(Bytes(bytes.begin(), bytes.begin() + static_cast<long>(row.prefix.size())), row.prefix);

            MemoryStream stream;
            Var read;
            ASSERT_TRUE(read.read_binary(load(stream, bytes)));
            EXPECT_EQ(text_of(read), text);
        }
    }

    // The length counts bytes, not characters, so two 16-bit units give 4. The tag is the one for
    // byte strings and does not record that the text was wide.
    TEST(VarBinary, WideStringIsWrittenAsItsBytes)
    {
        Var value;
        value.set_wide(u"ab", 2);
        EXPECT_EQ(written(value), (Bytes { 0x01, 0x04, 'a', 0x00, 'b', 0x00 }));
    }

    TEST(VarBinary, StandaloneTextWriter)
    {
        MemoryStream stream;
        ASSERT_TRUE(var_binary_write_text("hi", 2, stream));
        EXPECT_EQ(stream.buffer().length(), 4);
        EXPECT_EQ(std::memcmp(stream.buffer().data(), "\x01\x02hi", 4), 0);
    }

    // Tags 0x04 and 0x15 lie within the tag table but have no reader; 0x17 is the first past its
    // end. Eight bytes follow, enough for the longest fixed payload, so lack of data cannot
    // explain the failure.
    TEST(VarBinary, UnknownTagsFailAndLeaveTheVarAlone)
    {
        for (uint8_t tag : { 0x04, 0x15, 0x17, 0x40, 0xFF }) {
            SCOPED_TRACE(static_cast<int>(tag));
            MemoryStream stream;
            Var value;
            value.set_int(77);
            EXPECT_FALSE(value.read_binary(load(stream, { tag, 0, 0, 0, 0, 0, 0, 0, 0 })));
            EXPECT_EQ(value.kind(), VAR_INT);
            EXPECT_EQ(value.to_int(), 77);
        }
    }

    // Tries each shorter length, from no bytes at all to one byte missing. Except for strings, the
    // Var may change only once its payload has arrived in full, so the old 77 must survive.
    TEST(VarBinary, TruncatedPayloadsFail)
    {
        for (const Golden& row : golden_values()) {
            for (size_t cut = 0; cut < row.bytes.size(); ++cut) {
                SCOPED_TRACE(std::string(row.name) + " cut at " + std::to_string(cut));
                MemoryStream stream;
                Var value;
                value.set_int(77);
                EXPECT_FALSE(value.read_binary(
                    load(stream, Bytes(row.bytes.begin(), row.bytes.begin() + static_cast<long>(cut)))));
                // At cut 0 even the tag is missing, so a string row keeps the integer like the
                // others.
                if (row.value.kind() == VAR_STRING && cut > 0) {
                    // A string tag makes the Var an empty string before the text is read.
                    EXPECT_EQ(value.kind(), VAR_STRING);
                    EXPECT_EQ(value.text_string().length(), 0);
                } else {
                    EXPECT_EQ(value.kind(), VAR_INT);
                    EXPECT_EQ(value.to_int(), 77);
                }
            }
        }
    }

    // The stored length may not fit the data. 0xFFFFFFFF is -1 as a signed 32-bit integer,
    // 0x7FFFFFFF is 2147483647, and the last row asks for 5 bytes where 2 are left.
    TEST(VarBinary, LongStringLengthsAreCheckedAgainstTheData)
    {
        const Bytes rows[] = {
            { 0x03, 0xFF, 0xFF, 0xFF, 0xFF, 'a' }, // negative
            { 0x03, 0xFF, 0xFF, 0xFF, 0x7F, 'a', 'b' }, // far more than there is
            { 0x02, 0x05, 0x00, 'a', 'b' }, // a little more than there is
        };
        for (const Bytes& bytes : rows) {
            SCOPED_TRACE(bytes[1]);
            MemoryStream stream;
            Var value;
            EXPECT_FALSE(value.read_binary(load(stream, bytes)));
            EXPECT_EQ(value.kind(), VAR_STRING);
            EXPECT_EQ(value.text_string().length(), 0);
        }
    }

    // The two kinds mark a missing value differently: zeros for a date, 0xFF for a time, where
    // three zeros would mean midnight. Reading succeeds in both cases, so validity has to be asked
    // for separately.
    TEST(VarBinary, MissingDateAndTimeRoundTripAsInvalid)
    {
        Var date;
        date.set_date(Date());
        EXPECT_EQ(written(date), (Bytes { 0x11, 0x00, 0x00, 0x00, 0x00 }));
        MemoryStream date_stream;
        Var date_read;
        ASSERT_TRUE(date_read.read_binary(load(date_stream, written(date))));
        EXPECT_EQ(date_read.kind(), VAR_DATE);
        EXPECT_TRUE(date_read.to_date().is_invalid());

        Var time;
        time.set_time_hms(-1, -1, -1);
        EXPECT_EQ(written(time), (Bytes { 0x12, 0xFF, 0xFF, 0xFF }));
        MemoryStream time_stream;
        Var time_read;
        ASSERT_TRUE(time_read.read_binary(load(time_stream, written(time))));
        EXPECT_EQ(time_read.kind(), VAR_TIME);
        EXPECT_TRUE(time_read.to_time().is_invalid());
    }

    // A stored year of 50 moves to the century that brings it nearest to today: in 2030, 2050 is
    // 20 years off and 1950 is 80. Measuring from current_year() keeps the test independent of
    // when it runs.
    TEST(VarBinary, TwoDigitYearResolvesToTheNearestCentury)
    {
        MemoryStream stream;
        Var value;
        ASSERT_TRUE(value.read_binary(load(stream, { 0x11, 50, 0x00, 0x06, 0x01 })));
        const Date date = value.to_date();
        EXPECT_EQ(date.year % 100, 50);
        const int32_t distance = date.year - current_year();
        EXPECT_LE(distance, 50);
        EXPECT_GE(distance, -50);
    }

    class FailingWriter : public ByteWriter {
    public:
        bool write(const void*, int32_t) override { return false; }
    };

    // Null is covered too, since even its single tag byte has to be written.
    TEST(VarBinary, WriteFailuresAreReported)
    {
        FailingWriter writer;
        for (const Golden& row : golden_values()) {
            SCOPED_TRACE(row.name);
            EXPECT_FALSE(row.value.write_binary(writer));
        }
    }

    // Lookups outside the tables return null, as at tags -1 and 23 and at writer 18. Tags 4 and 21
    // do have an entry but a null read, so that pointer needs its own test before use.
    TEST(VarBinary, TableEntries)
    {
        EXPECT_NE(var_binary_tag_entry(0), nullptr);
        EXPECT_NE(var_binary_tag_entry(22), nullptr);
        EXPECT_EQ(var_binary_tag_entry(23), nullptr);
        EXPECT_EQ(var_binary_tag_entry(-1), nullptr);
        EXPECT_EQ(var_binary_tag_entry(4)->read, nullptr);
        EXPECT_EQ(var_binary_tag_entry(21)->read, nullptr);
        EXPECT_NE(var_binary_writer_entry(17), nullptr);
        EXPECT_EQ(var_binary_writer_entry(18), nullptr);
    }

} // namespace

} // namespace var_binary_test
