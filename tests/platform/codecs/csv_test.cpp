/*
 * Exercises the CSV codec in both directions: splitting a record's text into fields, reading
 * records from a stream, and writing fields back out. Helpers turn every result into lists of
 * std::string, with UTF-16 fields as UTF-8, so that narrow and wide results compare with the same
 * literals. The wide split and the block reader are measured against the list split and the
 * one-at-a-time reader, which serve as the reference. Python's csv module is a second reference
 * for the round trip, and a reader that refuses partial reads shows how read-ahead is handed back.
 */
#include "framework/containers/deque.h"
#include "framework/core/code_page.h"
#include "framework/core/memory_stream.h"
#include "framework/platform/codecs/csv.h"
#include "tests/platform/codecs/python_check.h"
#include "tests/support/text_fixtures.h"

#include <cstdint>
#include <cstring>
#include <gtest/gtest.h>
#include <string>
#include <vector>

namespace csv_test {

namespace {

    using Fields = std::vector<std::string>;

    std::string utf8_of_wide(const String& wide)
    {
        String out;
        string_wide_to_multibyte(wide, out, CODE_PAGE_UTF8, nullptr, 0);
        return text_of(out);
    }

    // The wide flag must match what the list holds: records read as ANSI leave narrow fields,
    // those read in the other encodings leave UTF-16 ones.
    Fields fields_of(Deque<String>& list, bool wide)
    {
        Fields out;
        for (int32_t i = 0; i < list.count(); ++i)
            out.push_back(wide ? utf8_of_wide(*list.at(i)) : text_of(*list.at(i)));
        return out;
    }

    Fields split(const std::string& record, const char* separators, uint32_t flags)
    {
        Deque<String> list;
        csv_record_split(make(record), list, separators, CSV_ANSI, flags);
        return fields_of(list, false);
    }

    // Every record of the text, read with the separators.
    std::vector<Fields> read_all(
        const std::string& text, int encoding, uint32_t flags, const char* separators)
    {
        MemoryStream stream;
        String s = make(text);
        stream.take_string(s);
        std::vector<Fields> records;
        // One list serves all records, since a read without CSV_APPEND replaces the fields of the
        // record before.
        Deque<String> list;
        while (csv_record_read(stream, list, encoding, flags, separators, nullptr))
            records.push_back(fields_of(list, encoding != CSV_ANSI));
        return records;
    }

    // The codec writes one field at a time, so the comma and the line end are added here. Both are
    // written as single bytes, which suits the narrow encodings but not UTF-16.
    std::string write_record(const Fields& fields, int encoding, uint32_t flags)
    {
        MemoryStream stream;
        for (size_t i = 0; i < fields.size(); ++i) {
            if (i > 0) {
                EXPECT_TRUE(stream.write(",", 1));
            }
            EXPECT_TRUE(csv_field_write(stream, make(fields[i]), encoding, flags, nullptr));
        }
        EXPECT_TRUE(stream.write("\r\n", 2));
        return text_of(stream.buffer());
    }

} // namespace

TEST(CsvSplit, SplitsFieldsByTheRules)
{
    // Rows that surprise: an escaped comma does not split, yet keeps its backslash, while \n turns
    // into a line feed. A quote that is never closed stays in the field as text. An empty record
    // still has one empty field, and an empty separator set works like a comma.
    const struct {
        std::string record;
        const char* separators;
        uint32_t flags;
        Fields expected;
    } rows[] = {
        { "a,,b", ",", 0, { "a", "", "b" } },
        { "a,b,", ",", 0, { "a", "b", "" } },
        { "  a  , b ", ",", 0, { "a", "b" } },
        { "  a  , b ", ",", CSV_NO_TRIM, { "  a  ", " b " } },
        { "\"x, \"\"y\"\"\",z", ",", 0, { "x, \"y\"", "z" } },
        { "a;b|c", ";|", 0, { "a", "b", "c" } },
        { "a\\,b,c\\nd", ",", CSV_BACKSLASH, { "a\\,b", "c\nd" } },
        { "a\\\\b", ",", CSV_BACKSLASH, { "a\\b" } },
        { "a\\qb", ",", CSV_BACKSLASH, { "a\\qb" } },
        { "", ",", 0, { "" } },
        { "\"open, never closed", ",", 0, { "\"open, never closed" } },
        { "a,b", "", 0, { "a", "b" } },
    };
    for (const auto& row : rows) {
        SCOPED_TRACE(row.record);
        EXPECT_EQ(split(row.record, row.separators, row.flags), row.expected);
    }
}

TEST(CsvSplit, WideUnescapeDropsAnUnknownBackslash)
{
    // Unlike the narrow split, which keeps the backslash in a\qb, the UTF-16 unescape drops it.
    // The outer quotes go, \q becomes q and \n becomes a line feed, so eight units shrink to four.
    String field;
    field.assign_wide(u"\"a\\qb\\n\"", 8);
    csv_field_unescape_wide(field, CSV_BACKSLASH);
    EXPECT_EQ(std::u16string(field.data_wide(), size_t(field.length_wide())), u"aqb\n");
}

TEST(CsvRead, ReadsRecordsThatSpanLinesAndSkipsEmptyOnes)
{
    // The quoted line break must stay inside its field, while the blank line after the header
    // gives no record. For this text a null separator set has to give the same records as a comma.
    const std::string text = "h1,h2\r\n\r\n\"multi\r\nline\",2\n\"a \"\"q\"\"\" , x\n\rlast,row";
    const std::vector<Fields> expected
        = { { "h1", "h2" }, { "multi\r\nline", "2" }, { "a \"q\"", "x" }, { "last", "row" } };
    EXPECT_EQ(read_all(text, CSV_ANSI, 0, ","), expected);
    EXPECT_EQ(read_all(text, CSV_ANSI, 0, nullptr), expected);
    EXPECT_TRUE(read_all("", CSV_ANSI, 0, ",").empty());
    EXPECT_TRUE(read_all("\r\n\n", CSV_ANSI, 0, ",").empty());
}

TEST(CsvRead, CollectsCommentLines)
{
    MemoryStream stream;
    String s = make("#first\r\na,b\n#second\nc\n");
    stream.take_string(s);
    Deque<String> list;
    // The comment string gathers across calls: the second read adds "#second" after "#first",
    // joined by a line break, with none after the last one.
    String comment;
    ASSERT_TRUE(csv_record_read(stream, list, CSV_ANSI, CSV_COMMENTS, ",", &comment));
    EXPECT_EQ(fields_of(list, false), (Fields { "a", "b" }));
    // CSV_APPEND keeps the fields a and b of the first record, so the one field of the second
    // record becomes the third in the list.
    ASSERT_TRUE(csv_record_read(stream, list, CSV_ANSI, CSV_COMMENTS | CSV_APPEND, ",", &comment));
    EXPECT_EQ(fields_of(list, false), (Fields { "a", "b", "c" }));
    EXPECT_EQ(text_of(comment), "#first\r\n#second");
    EXPECT_FALSE(csv_record_read(stream, list, CSV_ANSI, CSV_COMMENTS, ",", &comment));
}

TEST(CsvRead, DetectsTheByteOrderMarkAndReadsEachEncoding)
{
    // The UTF-16 rows pass their length because their zero bytes would end a plain literal: a
    // 2-byte mark and 8 units of 2 bytes make 18. The marks stand in literals of their own where a
    // "c" follows, since a hex escape swallows every hex digit after it.
    const struct {
        std::string bytes;
        int encoding;
    } rows[] = {
        { "\xef\xbb\xbf"
          "caf\xc3\xa9,x\r\n",
            CSV_UTF8 },
        { std::string("\xff\xfe"
                      "c\0a\0f\0\xe9\0,\0x\0\r\0\n\0",
              18),
            CSV_UTF16_LE },
        { std::string("\xfe\xff\0c\0a\0f\0\xe9\0,\0x\0\r\0\n", 18), CSV_UTF16_BE },
    };
    for (const auto& row : rows) {
        SCOPED_TRACE(row.encoding);
        MemoryStream stream;
        String s = make(row.bytes);
        stream.take_string(s);
        // Reading goes on from where detection leaves the stream, and the mark must not turn up in
        // the first field.
        const int encoding = csv_encoding_detect(stream);
        ASSERT_EQ(encoding, row.encoding);
        Deque<String> list;
        ASSERT_TRUE(csv_record_read(stream, list, encoding, 0, ",", nullptr));
        EXPECT_EQ(fields_of(list, true), (Fields { "caf\xc3\xa9", "x" }));
    }
    // Two of the three bytes of a UTF-8 mark are not enough. Detection then answers ANSI and
    // leaves the stream at 0, so that the first record loses no byte.
    MemoryStream plain;
    String s = make("\xef\xbbx");
    plain.take_string(s);
    EXPECT_EQ(csv_encoding_detect(plain), CSV_ANSI);
    EXPECT_EQ(plain.position(), 0);
}

TEST(CsvRead, AutoGuessesTheSeparator)
{
    // Two semicolons outweigh one comma, but two tabs against two commas give the comma, which is
    // also the answer when no candidate occurs.
    EXPECT_EQ(csv_separator_detect(make("a\tb\tc,d,e"), CSV_ANSI), ',');
    EXPECT_EQ(csv_separator_detect(make("a;b;c,d"), CSV_ANSI), ';');
    EXPECT_EQ(csv_separator_detect(make("plain"), CSV_ANSI), ',');
    MemoryStream stream;
    String s = make(" a | b |c\n");
    stream.take_string(s);
    Deque<String> list;
    // The guess comes back as a C string, so the buffer needs room for one character and the
    // closing zero.
    char separator[2] = {};
    ASSERT_TRUE(csv_record_read_auto(stream, list, CSV_ANSI, separator, nullptr));
    EXPECT_STREQ(separator, "|");
    EXPECT_EQ(fields_of(list, false), (Fields { "a", "b", "c" }));
}

TEST(CsvWrite, QuotesWhatTheReaderWouldMisread)
{
    // Quotes go around a field that would read back differently without them, such as one with a
    // separator, a leading # that would start a comment, or blanks at an end that would be
    // trimmed. Quotes inside are doubled. With CSV_BACKSLASH a backslash is doubled instead, which
    // needs no quotes around the field.
    const struct {
        std::string field;
        uint32_t flags;
        std::string expected;
    } rows[] = {
        { "plain", 0, "plain" },
        { "a,\"b\"\nc", 0, "\"a,\"\"b\"\"\nc\"" },
        { "#not a comment", 0, "\"#not a comment\"" },
        { " lead", 0, "\" lead\"" },
        { "trail ", 0, "\"trail \"" },
        { "'q", 0, "\"'q\"" },
        { "x", CSV_ALWAYS_QUOTE, "\"x\"" },
        { "a\\b", CSV_BACKSLASH, "a\\\\b" },
        { "", 0, "" },
    };
    for (const auto& row : rows) {
        SCOPED_TRACE(row.field);
        MemoryStream stream;
        EXPECT_TRUE(csv_field_write(stream, make(row.field), CSV_ANSI, row.flags, nullptr));
        EXPECT_EQ(text_of(stream.buffer()), row.expected);
    }
    MemoryStream stream;
    // A pair counts as one line break in either order, so \r\n, \n\r and \r give three
    // replacements, not five. The field is quoted although no line break is left in it.
    String replacement = make("<br>");
    EXPECT_TRUE(csv_field_write(stream, make("a\r\nb\n\rc\rd"), CSV_ANSI, 0, &replacement));
    EXPECT_EQ(text_of(stream.buffer()), "\"a<br>b<br>c<br>d\"");
    MemoryStream wide;
    String field;
    field.assign_wide(u"a,b", 3);
    EXPECT_TRUE(csv_field_write(wide, field, CSV_UTF16_BE, 0, nullptr));
    // Quotes and content are all written as big-endian units: five characters make ten bytes, each
    // with its zero byte first.
    EXPECT_EQ(text_of(wide.buffer()), std::string("\0\"\0a\0,\0b\0\"", 10));
}

TEST(CsvRoundTrip, FieldsComeBackWholeAndPythonAgrees)
{
    const std::vector<Fields> records = {
        { "comma, inside", "quote \" inside", "line\r\nbreak" },
        { "#hash", " blank", "plain", "" },
        { "semi;colon", "bar|x", "tab\there" },
    };
    std::string text;
    for (const Fields& record : records)
        text += write_record(record, CSV_ANSI, 0);
    // With CSV_COMMENTS set, "#hash" comes back as a field only because the writer quoted it;
    // bare, its line would be taken for a comment.
    EXPECT_EQ(read_all(text, CSV_ANSI, CSV_NO_TRIM | CSV_COMMENTS, ","), records);
    // Python's csv module reads what we write ...
    const std::string python_fields = python_run(
        "import csv,sys\n"
        "for row in csv.reader(open(sys.argv[1], newline='', encoding='latin-1')):\n"
        "    sys.stdout.write('|'.join(row).replace('\\r','<CR>').replace('\\n','<LF>') + '\\n')\n",
        text);
    // Builds the text the script prints, with the same marks for line breaks. A raw break inside a
    // field could not be told from the end of a row.
    std::string expected;
    for (const Fields& record : records) {
        std::string line;
        for (size_t i = 0; i < record.size(); ++i) {
            std::string field = record[i];
            // Each pass replaces one break by a mark that holds none, so the search runs out.
            for (size_t p; (p = field.find('\r')) != std::string::npos;)
                field.replace(p, 1, "<CR>");
            for (size_t p; (p = field.find('\n')) != std::string::npos;)
                field.replace(p, 1, "<LF>");
            line += (i ? "|" : "") + field;
        }
        expected += line + "\n";
    }
    EXPECT_EQ(python_fields, expected);
    // ... and we read what Python writes.
    const std::string theirs = python_run("import csv,sys\n"
                                          "w = csv.writer(sys.stdout, lineterminator='\\r\\n')\n"
                                          "w.writerow(['a,b', 'say \"hi\"', 'two\\nlines', ' padded '])\n"
                                          "w.writerow(['', 'x'])\n",
        "");
    // Python leaves the field with blanks at its ends unquoted, so only CSV_NO_TRIM keeps those
    // blanks.
    EXPECT_EQ(read_all(theirs, CSV_ANSI, CSV_NO_TRIM, ","),
        (std::vector<Fields> { { "a,b", "say \"hi\"", "two\nlines", " padded " }, { "", "x" } }));
}

TEST(CsvFields, AnsiFieldsConvertToWide)
{
    Deque<String> list;
    list.add(make("caf\xe9"));
    csv_fields_to_wide(list, CSV_ANSI, 1252);
    EXPECT_EQ(std::u16string(list.at(0)->data_wide(), size_t(list.at(0)->length_wide())), u"caf\u00e9");
    // The field is already UTF-16 by now, so a second conversion must leave it alone, even with
    // another encoding named: the length stays 4.
    csv_fields_to_wide(list, CSV_UTF8, 1252);
    EXPECT_EQ(list.at(0)->length_wide(), 4);
}

TEST(CsvSplit, WideSplitAgreesWithTheListSplitAndReusesItsEntries)
{
    const struct {
        std::string record;
        int encoding;
    } rows[] = {
        { "a,,b", CSV_ANSI },
        { "  \"x, \"\"y\"\"\" ,caf\xe9,", CSV_ANSI },
        { "\"caf\xc3\xa9\",\xe2\x82\xac", CSV_UTF8 },
        { "", CSV_ANSI },
    };
    // Five filled entries are more than any row needs. Old text must be overwritten, and the
    // returned count, not the size of the vector, says how many entries belong to the record.
    std::vector<String> reused(5, make("left over from a longer record"));
    for (const auto& row : rows) {
        SCOPED_TRACE(row.record);
        Deque<String> list;
        csv_record_split(make(row.record), list, ",", row.encoding, 0);
        csv_fields_to_wide(list, row.encoding, 1252);
        const int32_t count = csv_record_split_wide(make(row.record), reused, ",", row.encoding, 1252);
        ASSERT_EQ(count, list.count());
        for (int32_t i = 0; i < count; ++i)
            EXPECT_EQ(utf8_of_wide(reused[size_t(i)]), utf8_of_wide(*list.at(i))) << i;
    }
    // UTF-16 records split in place.
    String wide;
    // The comma inside the quotes does not split, so these eight units give two fields.
    wide.assign_wide(u"\"\u00e9, x\",y", 8);
    ASSERT_EQ(csv_record_split_wide(wide, reused, ",", CSV_UTF16_LE, 1252), 2);
    EXPECT_EQ(utf8_of_wide(reused[0]), "\xc3\xa9, x");
    EXPECT_EQ(utf8_of_wide(reused[1]), "y");
}

namespace {

    // A reader that can only read whole requests, as a plain ByteReader does.
    class WholeRequestReader : public ByteReader {
    public:
        explicit WholeRequestReader(std::string bytes)
            : m_bytes(std::move(bytes))
        {
        }
        // All or nothing: a request beyond the bytes left fails and moves nothing, so a caller has
        // to ask for less to get the tail. The position never passes the size, which keeps the
        // unsigned subtraction from wrapping.
        bool read(void* buffer, int32_t n) override
        {
            if (n < 0 || size_t(n) > m_bytes.size() - m_position)
                return false;
            std::memcpy(buffer, m_bytes.data() + m_position, size_t(n));
            m_position += size_t(n);
            return true;
        }
        bool skip(int32_t n) override
        {
            // The sum is made in 64 bits, so a negative n can step back, which is how read-ahead
            // is returned. A target before the start or past the end is refused and the position
            // stays.
            const int64_t target = int64_t(m_position) + n;
            if (target < 0 || target > int64_t(m_bytes.size()))
                return false;
            m_position = size_t(target);
            return true;
        }
        size_t position() const { return m_position; }

    private:
        std::string m_bytes;
        size_t m_position = 0;
    };

} // namespace

TEST(CsvRead, ReadsToTheEndOfAReaderWithoutPartialReadsAndStopsAfterEachRecord)
{
    // Longer than one read-ahead block, so the tail comes unit by unit.
    std::string text = "first," + std::string(300, 'x') + "\r\nlast,row";
    WholeRequestReader reader(text);
    Deque<String> list;
    ASSERT_TRUE(csv_record_read(reader, list, CSV_ANSI, 0, ",", nullptr));
    EXPECT_EQ(list.count(), 2);
    // The first record takes 6 + 300 + 2 bytes with its line break, so the reader has to stand at
    // 308.
    EXPECT_EQ(reader.position(), text.find("last")) << "the unused read-ahead goes back to the reader";
    ASSERT_TRUE(csv_record_read(reader, list, CSV_ANSI, 0, ",", nullptr));
    EXPECT_EQ(fields_of(list, false), (Fields { "last", "row" }));
    EXPECT_FALSE(csv_record_read(reader, list, CSV_ANSI, 0, ",", nullptr));
}

namespace {

    // One record as the one-at-a-time reader gives it and its fields as the list split gives them in UTF-16.
    struct ReadRecord {
        std::string units;
        Fields fields;
        // Compares the record's text as well as its fields, so a reader that cuts a record wrongly
        // fails even where the fields happen to agree.
        bool operator==(const ReadRecord&) const = default;
    };

    // Copies each field into a string of its own, so the result no longer depends on the splitter,
    // which is used again for the next record.
    Fields wide_fields_of(const CsvWideFields& fields)
    {
        Fields out;
        for (int32_t i = 0; i < fields.count(); ++i) {
            String wide;
            wide.assign_wide(fields.units(i), fields.length(i));
            out.push_back(utf8_of_wide(wide));
        }
        return out;
    }

    // The records of the text read one at a time, then by a block reader with the block given, each split
    // with the separators; the comments collected and, when stopping after `stop` records, where the stream
    // stands.
    struct ReadResult {
        std::vector<ReadRecord> records;
        std::string comment;
        int32_t position = 0;
        bool operator==(const ReadResult&) const = default;
    };

    // Gives the reference result. Each record is split in its own encoding first and its fields
    // are converted to UTF-16 afterwards, with code page 1252 for ANSI text. The stop count is
    // tested before the read, so a stop of 0 leaves the stream at its start.
    ReadResult read_singly(
        const std::string& text, int encoding, uint32_t flags, const char* separators, size_t stop)
    {
        MemoryStream stream;
        String s = make(text);
        stream.take_string(s);
        ReadResult result;
        String record;
        String comment;
        while (result.records.size() < stop
            && csv_record_text_read(stream, record, encoding, flags, nullptr, &comment)) {
            Deque<String> list;
            csv_record_split(record, list, separators, encoding, 0);
            csv_fields_to_wide(list, encoding, 1252);
            result.records.push_back(ReadRecord { text_of(record), fields_of(list, true) });
        }
        result.comment = text_of(comment);
        result.position = stream.position();
        return result;
    }

    ReadResult read_in_blocks(const std::string& text, int encoding, uint32_t flags, const char* separators,
        size_t stop, int32_t block)
    {
        MemoryStream stream;
        String s = make(text);
        stream.take_string(s);
        ReadResult result;
        String comment;
        {
            // The block reader lives in a scope of its own because it reads ahead: the bytes it
            // has not used are back in the stream once it is gone. Taking the position inside the
            // scope could count bytes of records that were never asked for.
            CsvRecordReader reader(stream, encoding, flags, block);
            CsvWideFields fields;
            const char* record = nullptr;
            int32_t length = 0;
            // The count must be tested before next is called; the other way round, one record more
            // than the single reads took would be used up.
            while (result.records.size() < stop && reader.next(record, length, &comment)) {
                fields.split(record, length, separators, encoding, 1252);
                result.records.push_back(
                    ReadRecord { std::string(record, size_t(length)), wide_fields_of(fields) });
            }
        }
        result.comment = text_of(comment);
        result.position = stream.position();
        return result;
    }

} // namespace

TEST(CsvRead, BlockReaderAgreesWithReadingOneRecordAtATime)
{
    // Block sizes from one byte up put every quote, line break, backslash and multi-byte character of
    // these texts at a block's edge at least once.
    const struct {
        std::string text;
        int encoding;
        uint32_t flags;
        const char* separators;
    } rows[] = {
        { "h1,h2\r\n\r\n\"multi\r\nline\",2\n\"a \"\"q\"\"\" , x\n\rlast,row", CSV_ANSI, 0, "," },
        { "caf\xc3\xa9,\xe2\x82\xac\xf0\x9f\x8e\xb5 note,plain\r\n\"\xc3\xa9\",x\r\n", CSV_UTF8, 0, "," },
        { "bad \xc3,\xff\xfe end\n", CSV_UTF8, 0, "," },
        { "caf\xe9;\x80\x9f;\"q\"\"\"\r\r\n", CSV_ANSI, 0, ";" },
        { "#first\r\na,b\n#second\n\n#third\rc,\"#not\"\n#last", CSV_UTF8, CSV_COMMENTS, "," },
        { "a\\\"b,c\\\nd\ne\\", CSV_ANSI, CSV_BACKSLASH, "," },
        { "x, \" open\r\nstill open", CSV_ANSI, 0, "," },
        { "  a  ,\t b\t, \"\" ,\"\",  \r\nend\"", CSV_UTF8, 0, ",\t" },
        { "a|b\n\r\n\rc|d\r", CSV_ANSI, 0, "|" },
    };
    for (const auto& row : rows) {
        SCOPED_TRACE(row.text);
        const ReadResult whole = read_singly(row.text, row.encoding, row.flags, row.separators, SIZE_MAX);
        // An empty reference would let the comparisons below agree on nothing and skip the early
        // stops altogether.
        ASSERT_FALSE(whole.records.empty());
        for (int32_t block = 1; block <= 24; ++block) {
            SCOPED_TRACE(block);
            EXPECT_EQ(
                read_in_blocks(row.text, row.encoding, row.flags, row.separators, SIZE_MAX, block), whole);
            // Stopping early gives the unused bytes back: the stream stands where the single reads left it.
            for (size_t stop = 0; stop < whole.records.size(); ++stop)
                EXPECT_EQ(read_in_blocks(row.text, row.encoding, row.flags, row.separators, stop, block),
                    read_singly(row.text, row.encoding, row.flags, row.separators, stop));
        }
    }
}

TEST(CsvRead, BlockReaderReadsUtf16RecordsAndReadersWithoutPartialReads)
{
    String utf16;
    // Thirteen units make two records: the line break between the quotes belongs to the second
    // field, and the one after them ends the first record.
    utf16.assign_wide(u"\u00e9,\"x\r\ny\"\r\nz,w", 13);
    MemoryStream stream;
    stream.take_string(utf16);
    // The 0 is the flags argument; the block size is left at its default here.
    CsvRecordReader reader(stream, CSV_UTF16_LE, 0);
    CsvWideFields fields;
    const char* record = nullptr;
    int32_t length = 0;
    ASSERT_TRUE(reader.next(record, length, nullptr));
    ASSERT_EQ(fields.split(record, length, ",", CSV_UTF16_LE, 1252), 2);
    EXPECT_EQ(wide_fields_of(fields), (Fields { "\xc3\xa9", "x\r\ny" }));
    ASSERT_TRUE(reader.next(record, length, nullptr));
    EXPECT_EQ(fields.split(record, length, ",", CSV_UTF16_LE, 1252), 2);
    EXPECT_EQ(wide_fields_of(fields), (Fields { "z", "w" }));
    EXPECT_FALSE(reader.next(record, length, nullptr));

    const std::string text = "first," + std::string(300, 'x') + "\r\nlast,row\r";
    WholeRequestReader whole(text);
    {
        // Blocks of 64 bytes are much shorter than the 306 characters of the first record, which
        // therefore has to be put together from several blocks.
        CsvRecordReader blocks(whole, CSV_ANSI, 0, 64);
        ASSERT_TRUE(blocks.next(record, length, nullptr));
        EXPECT_EQ(std::string(record, size_t(length)), text.substr(0, text.find('\r')));
    }
    EXPECT_EQ(whole.position(), text.find("last")) << "the unused read-ahead goes back to the reader";
    {
        // Only 9 bytes are left, and the reader underneath refuses a request for 4096, so the tail
        // must be fetched in smaller pieces. The lone \r ends the record without starting an empty
        // one.
        CsvRecordReader blocks(whole, CSV_ANSI, 0, 4096);
        ASSERT_TRUE(blocks.next(record, length, nullptr));
        EXPECT_EQ(std::string(record, size_t(length)), "last,row");
        EXPECT_FALSE(blocks.next(record, length, nullptr));
    }
    EXPECT_EQ(whole.position(), text.size());
}

} // namespace csv_test
