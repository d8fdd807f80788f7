/*
 * Checks the containers for serialised records, GlobBucket and GlobTable, and four ways to fill a
 * table: from a buffer left untouched, in place in the table's own block, streamed in chunks, and
 * mapped from a file. Small builders put records together byte by byte, Source plays the file for
 * the streamed parse, and dump turns a table into text, so that two parses can be compared as
 * strings. A parse of the whole bytes in memory is the yardstick for the streamed and mapped ones.
 * For those, and for the parse in place, the bytes are first reserved or mapped through the very
 * table that is then filled.
 */
#include "framework/core/var.h"
#include "framework/persistence/glob_table.h"

#include <cstdlib>
#include <cstring>
#include <functional>
#include <gtest/gtest.h>
#include <initializer_list>
#include <string>
#include <string_view>
#include <unistd.h>
#include <vector>

namespace glob_table_test {

namespace {

    TEST(GlobBucketTest, CopiesAreDeepDownToNestedTables)
    {
        GlobBucket group;
        ASSERT_TRUE(group.allocate(GLOB_TABLES, 2));
        GlobBucket* inner = group.tables()->at(1)->entry_add(String("name"));
        ASSERT_TRUE(inner->allocate(GLOB_TEXT, 1));
        ASSERT_TRUE(inner->text_set(0, String("first")));

        // The original is changed only after the copy is made. That the copy still reads "first"
        // shows that nested table, entry and text are all its own, not shared through a pointer.
        GlobBucket copy(group);
        ASSERT_TRUE(inner->text_set(0, String("changed")));
        GlobBucket* copied = copy.tables()->at(1)->find(String("name"));
        ASSERT_NE(copied, nullptr);
        EXPECT_STREQ(copied->texts()[0].data(), "first");

        // A released bucket is empty but still usable: it can be asked for its count and elements.
        copy.release();
        EXPECT_EQ(copy.count(), 0);
        EXPECT_EQ(copy.elements(), nullptr);
    }

    TEST(GlobBucketTest, FirstElementBecomesTheVar)
    {
        struct Row {
            int32_t type;
            std::string bytes;
            VarKind kind;
            double number;
        };
        // Low byte first, and the same bytes serve a signed and an unsigned type: 00 80 is 0x8000,
        // which reads as -32768 or 32768, and FE reads as -2 or 254. The lengths given to
        // std::string keep the zeros, at which a bare literal would end.
        const Row rows[] = {
            { GLOB_INT8, "\xFE", VAR_CHAR, -2 },
            { GLOB_UINT8, "\xFE", VAR_BYTE, 254 },
            { GLOB_INT16, std::string("\x00\x80", 2), VAR_SHORT, -32768 },
            { GLOB_UINT16, std::string("\x00\x80", 2), VAR_USHORT, 32768 },
            { GLOB_INT32, std::string("\xFF\xFF\xFF\xFF", 4), VAR_INT, -1 },
            { GLOB_FLOAT, std::string("\x00\x00\xC0\x3F", 4), VAR_FLOAT, 1.5 },
            { GLOB_DOUBLE, std::string("\x00\x00\x00\x00\x00\x00\x04\x40", 8), VAR_DOUBLE, 2.5 },
        };
        for (const Row& row : rows) {
            SCOPED_TRACE(row.type);
            GlobBucket bucket;
            ASSERT_TRUE(bucket.allocate(row.type, 1));
            // The bytes go in as they stand, so the expected numbers hold on a little-endian
            // machine.
            std::memcpy(bucket.elements(), row.bytes.data(), row.bytes.size());
            Var value;
            EXPECT_TRUE(bucket.element_to_var(value));
            EXPECT_EQ(value.kind(), row.kind);
            EXPECT_EQ(value.to_double(), row.number);
        }
        GlobBucket group;
        ASSERT_TRUE(group.allocate(GLOB_TABLES, 1));
        // Nested tables have no counterpart in a Var: the call still succeeds, but the variable
        // keeps the integer it had.
        Var untouched;
        untouched.set_int(4);
        EXPECT_TRUE(group.element_to_var(untouched));
        EXPECT_EQ(untouched.kind(), VAR_INT);
        EXPECT_FALSE(group.allocate(8, 1));
    }

    TEST(GlobTableTest, ALaterEntryOfTheSameNameReplacesTheEarlierOne)
    {
        // A count of two, then for each entry the name's length, the name, the type and one value
        // byte. The literals are split because "a" is a hex digit: written together, "\x01a" would
        // be a single escape. The parse must use all 4 + 4 + 4 = 12 bytes.
        const std::string bytes = std::string("\x02\x00\x00\x00", 4)
            + "\x01"
              "a"
              "\x87"
              "\x01"
            + "\x01"
              "a"
              "\x87"
              "\x02";
        GlobTable table;
        EXPECT_EQ(
            glob_table_parse(reinterpret_cast<const uint8_t*>(bytes.data()), int32_t(bytes.size()), table),
            int32_t(bytes.size()));
        ASSERT_EQ(table.count(), 1);
        EXPECT_EQ(*static_cast<int8_t*>(table.find(String("a"))->elements()), 2);
    }

    TEST(GlobTableTest, AFailedParseKeepsWhatWasReadBefore)
    {
        // The header promises two entries but only the first is complete. The parse answers -1
        // instead of a byte count, and the first entry stays in the table.
        const std::string bytes = std::string("\x02\x00\x00\x00", 4)
            + "\x01"
              "a"
              "\x87"
              "\x01"
            + "\x00";
        GlobTable table;
        EXPECT_EQ(
            glob_table_parse(reinterpret_cast<const uint8_t*>(bytes.data()), int32_t(bytes.size()), table),
            -1);
        EXPECT_EQ(table.count(), 1);
    }

    // Serialised entries, built by hand. Each is put together in a string of its final size: texts of
    // 64 KB and more grown by doubling would cost a fresh mapping each under AddressSanitizer.
    std::string joined(std::initializer_list<std::string_view> parts)
    {
        // The views may point into temporaries of the caller's expression, which live until the
        // call returns, so the result has to be a string of its own.
        size_t size = 0;
        for (std::string_view part : parts)
            size += part.size();
        std::string out;
        out.reserve(size);
        for (std::string_view part : parts)
            out += part;
        return out;
    }

    std::string le32(int32_t v)
    {
        // Copies the machine's own byte order, which is the record's order on a little-endian
        // machine.
        std::string out(4, '\0');
        std::memcpy(out.data(), &v, 4);
        return out;
    }

    std::string named(const std::string& name, uint8_t type)
    {
        // The head that each entry starts with. The name's length has one byte, so a name can have
        // at most 255 bytes; "f0" gives 2, 'f', '0' and the type.
        return joined({ std::string(1, char(name.size())), name, std::string(1, char(type)) });
    }

    std::string single_text(const std::string& name, const std::string& text)
    {
        // Two bytes hold the length, and 0xFFFF is taken as the mark of the long form, so the text
        // must be shorter than that. The view below needs its explicit size, since a short length
        // has a zero byte.
        const uint16_t length = uint16_t(text.size());
        return joined({ named(name, GLOB_TEXT | GLOB_SINGLE_FLAG),
            std::string_view(reinterpret_cast<const char*>(&length), 2), text });
    }

    std::string long_form_text(const std::string& name, const std::string& text)
    {
        // The mark 0xFFFF, then the length in four bytes. The form is allowed for a text of any
        // length, which lets the tests use it for short and even empty ones.
        return joined(
            { named(name, GLOB_TEXT | GLOB_SINGLE_FLAG), "\xFF\xFF", le32(int32_t(text.size())), text });
    }

    std::string table_of(const std::vector<std::string>& entries)
    {
        // Four bytes for the count, then the entries back to back with nothing between them; an
        // empty list gives just four zero bytes.
        size_t size = 4;
        for (const std::string& entry : entries)
            size += entry.size();
        std::string out;
        out.reserve(size);
        out += le32(int32_t(entries.size()));
        for (const std::string& entry : entries)
            out += entry;
        return out;
    }

    std::string group(const std::string& name, const std::vector<std::string>& tables)
    {
        // Without the single flag a count of four bytes follows the type. The tables come after
        // it, each with its own count of entries, so a group of none ends right at its count.
        std::string out = named(name, GLOB_TABLES) + le32(int32_t(tables.size()));
        for (const std::string& table : tables)
            out += table;
        return out;
    }

    // The table as text: each entry's name, type, count and values, nested tables in brackets; with base,
    // each text's offset from it too. Texts end in two zeros, except the long texts of a mapped record.
    std::string dump(const GlobTable& table, const uint8_t* base = nullptr, bool mapped = false)
    {
        std::string out;
        for (int32_t i = 0; i < table.count(); ++i) {
            const GlobEntry* entry = table.entry_at(i);
            const GlobBucket& value = entry->value;
            out += std::string(entry->key.data(), size_t(entry->key.length())) + ":"
                + std::to_string(value.type()) + "x" + std::to_string(value.count()) + "=";
            for (int32_t k = 0; k < value.count(); ++k) {
                if (value.type() == GLOB_TABLES) {
                    // Nested texts lie in the same block as the outer ones, so their offsets are
                    // taken from the same base.
                    out += "[" + dump(*value.tables()->at(k), base, mapped) + "]";
                } else if (value.type() == GLOB_TEXT || value.type() == GLOB_TEXT32) {
                    const GlobText& text = value.texts()[k];
                    out.reserve(out.size() + size_t(text.length()) + 256); // and the few entries after it
                    out.append(1, '\'').append(text.data(), size_t(text.length())).append(1, '\'');
                    // What follows a text left in the file's pages is the next part of the record,
                    // or nothing at all, so its two trailing bytes are not looked at.
                    if (mapped && text.length() >= GLOB_TEXT_MAPPED_FROM)
                        continue;
                    // Tested while dumping, so every comparison of tables also checks the ends of
                    // their texts, nested ones included.
                    EXPECT_EQ(text.data()[text.length()], 0);
                    EXPECT_EQ(text.data()[text.length() + 1], 0);
                    // An empty text gets no offset, so two parses may place it differently and
                    // still compare equal.
                    if (base && text.length() > 0)
                        out += "@" + std::to_string(reinterpret_cast<const uint8_t*>(text.data()) - base);
                } else {
                    // Other types are copied as raw bytes of their fixed width; equal dumps then
                    // mean equal bits.
                    const int32_t width = glob_type_width(value.type());
                    out += std::string(static_cast<const char*>(value.elements()) + k * width, size_t(width));
                }
            }
            out += ";";
        }
        return out;
    }

    // Bytes handed out in order, as a file gives them, into the block at base: never past the bytes given
    // so far (a text's bytes may go a little before them, over its length).
    struct Source {
        std::string bytes;
        uint8_t* base = nullptr;
        int32_t given = 0;
        int32_t fail_from = -1; // a read that reaches this offset fails
        // The largest single read that succeeded; it tells whether a long text came in one piece.
        int32_t longest = 0;

        static bool read(void* context, uint8_t* out, int32_t n)
        {
            auto* source = static_cast<Source*>(context);
            // With 10 bytes given, a read to base + 10 carries on and one to base + 8 puts a text
            // over its own length, but base + 11 would leave a gap and is refused. A refused read
            // leaves given as it was.
            if (out < source->base || out > source->base + source->given
                || source->given + n > int32_t(source->bytes.size()))
                return false;
            // A read may end exactly at the offset: with fail_from 150 and 100 bytes given, 50
            // more succeed and 51 fail.
            if (source->fail_from >= 0 && source->given + n > source->fail_from)
                return false;
            std::memcpy(out, source->bytes.data() + source->given, size_t(n));
            source->given += n;
            source->longest = n > source->longest ? n : source->longest;
            return true;
        }
    };

    // A parse of the bytes with the table's own arena: what it returned and the table as text (with the
    // offsets of its texts in the block).
    struct Parsed {
        // The number of bytes used, or -1 when the parse failed.
        int32_t used;
        std::string table;
    };

    Parsed parsed_in_place(const std::string& input)
    {
        // The parse may move texts inside the block, so it works on a copy of the input. The dump
        // has to be made here, while the table that holds the block still lives.
        GlobTable table;
        uint8_t* bytes = glob_table_bytes_reserve(table, int32_t(input.size()));
        std::memcpy(bytes, input.data(), input.size());
        const int32_t used = glob_table_parse_in_place(bytes, int32_t(input.size()), table);
        return { used, dump(table, bytes) };
    }

    Parsed parsed_streamed(Source& source, int32_t chunk)
    {
        GlobTable table;
        uint8_t* bytes = glob_table_bytes_reserve(table, int32_t(source.bytes.size()));
        // The block exists only once it is reserved, so the caller leaves base unset. A Source
        // serves one parse, since its count of bytes given only grows.
        source.base = bytes;
        const int32_t used = glob_table_parse_streamed(
            bytes, int32_t(source.bytes.size()), table, { Source::read, &source, chunk });
        return { used, dump(table, bytes) };
    }

    TEST(GlobTableTest, SingleTextsReplaceByNameInSmallAndIndexedTables)
    {
        // "axb" and "ayb" share their first and last bytes and their length; "a" comes back with a new text.
        std::vector<std::string> entries = { single_text("a", "one"), single_text("axb", "two"),
            single_text("ayb", "three"), single_text("a", "four") };
        std::string small = table_of(entries);
        // Brings the list to 25 entries with 23 different names, as "a" and "n7" each come twice.
        for (int i = 0; i < 20; ++i)
            entries.push_back(single_text("n" + std::to_string(i), std::to_string(i)));
        entries.push_back(single_text("n7", "again"));
        std::string large = table_of(entries);
        for (const std::string& bytes : { small, large }) {
            GlobTable table;
            ASSERT_EQ(glob_table_parse(
                          reinterpret_cast<const uint8_t*>(bytes.data()), int32_t(bytes.size()), table),
                int32_t(bytes.size()));
            EXPECT_EQ(String(table.find(String("a"))->texts()[0]), String("four"));
            // A lookup content with the length and the first and last bytes would give one of
            // these two names the other's text.
            EXPECT_EQ(String(table.find(String("axb"))->texts()[0]), String("two"));
            EXPECT_EQ(String(table.find(String("ayb"))->texts()[0]), String("three"));
            EXPECT_EQ(table.entry_at(0)->key.length(), 1); // the replaced entry keeps its place
            if (bytes == large) {
                EXPECT_EQ(table.count(), 23);
                EXPECT_EQ(String(table.find(String("n7"))->texts()[0]), String("again"));
                EXPECT_EQ(String(table.find(String("n19"))->texts()[0]), String("19"));
            } else {
                EXPECT_EQ(table.count(), 3);
            }
        }
    }

    TEST(GlobTableTest, AStreamedParseReadsAsTheWholeBytesDo)
    {
        // Each of the 30 rows names f0 twice and has an empty text, so replacement and empty
        // values are also met in nested tables while chunks are still coming in.
        std::vector<std::string> rows;
        for (int i = 0; i < 30; ++i)
            rows.push_back(table_of({ single_text("f0", "value " + std::to_string(i)), single_text("f1", ""),
                named("n", GLOB_INT32 | GLOB_SINGLE_FLAG) + le32(i), single_text("f0", "again") }));
        const std::string record = table_of(
            { single_text("title", "x"), group("Rows", rows), long_form_text("long", std::string(300, 'q')),
                named("texts", GLOB_TEXT32) + le32(2) + le32(3) + "abc" + le32(0),
                named("bytes", GLOB_UINT8) + le32(5) + "12345", group("none", {}), single_text("end", "z") });
        // The whole record, cuts of it (which fail), and a damaged type code.
        std::vector<std::string> inputs = { record };
        // Cut at 3, the record ends inside its count; at 5, just after the length of the first
        // name; at 17, inside the name "Rows". The last cut lacks a single byte.
        for (size_t cut : { size_t(3), size_t(5), size_t(17), record.size() / 2, record.size() - 1 })
            inputs.push_back(record.substr(0, cut));
        std::string damaged = record;
        // The type byte comes right after the four letters of the name.
        damaged[record.find("long") + 4] = char(99);
        inputs.push_back(damaged);

        for (const std::string& input : inputs) {
            GlobTable whole;
            const int32_t expected = glob_table_parse(
                reinterpret_cast<const uint8_t*>(input.data()), int32_t(input.size()), whole);
            // Both sides are true or false together: all bytes are used for the intact record and
            // for no other input.
            EXPECT_EQ(expected == int32_t(input.size()), input == record);
            for (int32_t chunk : { 1, 2, 5, 64, 4096 }) {
                SCOPED_TRACE("length " + std::to_string(input.size()) + ", chunk " + std::to_string(chunk));
                GlobTable table;
                Source source { input };
                uint8_t* bytes = glob_table_bytes_reserve(table, int32_t(input.size()));
                ASSERT_NE(bytes, nullptr);
                source.base = bytes;
                EXPECT_EQ(glob_table_parse_streamed(
                              bytes, int32_t(input.size()), table, { Source::read, &source, chunk }),
                    expected);
                // Compared without offsets, since the two tables keep their texts in different
                // blocks. For the damaged inputs this also shows that both parses kept the same
                // entries before they failed.
                EXPECT_EQ(dump(table), dump(whole));
            }
        }

        // A read that fails fails the parse, which keeps what was read before.
        GlobTable table;
        Source source { record, nullptr, 0, int32_t(record.size() / 2) };
        uint8_t* bytes = glob_table_bytes_reserve(table, int32_t(record.size()));
        source.base = bytes;
        EXPECT_EQ(
            glob_table_parse_streamed(bytes, int32_t(record.size()), table, { Source::read, &source, 16 }),
            -1);
        // The record has 1642 bytes, so reads fail past byte 821, inside the Rows group. The two
        // entries are the title and the group begun.
        EXPECT_EQ(table.count(), 2);
        // So does one of the long text, which is read in one piece, or of the bytes just after it.
        const auto long_at = int32_t(record.find(std::string(300, 'q')));
        // The first offset is the middle of the 300 letters; the second is three bytes past their
        // end, in the head of the next entry.
        for (int32_t fail_from : { long_at + 150, long_at + 303 }) {
            for (int32_t chunk : { 1, 16 }) {
                SCOPED_TRACE(
                    "failing from " + std::to_string(fail_from) + ", chunk " + std::to_string(chunk));
                Source failing { record, nullptr, 0, fail_from };
                EXPECT_EQ(parsed_streamed(failing, chunk).used, -1);
            }
        }
    }

    TEST(GlobTableTest, AStreamedTextOfAnyLengthEndsWhereTheWholeBytesPutIt)
    {
        // Each form of text, padded so that chunk boundaries fall at every byte around it, with entries after
        // it: a long text is read straight to its place, and everything must read as the whole bytes do.
        const auto short_length = [](int32_t n) {
            return n < 0xFFFF ? std::string(reinterpret_cast<const char*>(&n), 2) : "\xFF\xFF" + le32(n);
        };
        // The text as a single value in the long form, as a single value in the shortest form, as
        // the first of two texts, and as the first of three with four-byte lengths. The "z" after
        // it in the last two shows that the parse finds its way on.
        const std::vector<std::function<std::string(const std::string&)>> forms = {
            [](const std::string& text) { return long_form_text("t", text); },
            [](const std::string& text) {
                return text.size() < 0xFFFF ? single_text("t", text) : long_form_text("t", text);
            },
            [&](const std::string& text) {
                return joined({ named("ts", GLOB_TEXT), le32(2), short_length(int32_t(text.size())), text,
                    short_length(1), "z" });
            },
            [](const std::string& text) {
                return joined({ named("t32", GLOB_TEXT32), le32(3), le32(int32_t(text.size())), text, le32(0),
                    le32(1), "z" });
            },
        };
        for (int32_t chunk : { 1, 5, 64, 4096, 0 }) {
            const int32_t size = chunk > 0 ? chunk : GLOB_FILL_CHUNK;
            // (The text's entry starts at byte pad + 13: with a large chunk, a boundary falls before it, in
            // its name, type, count or length, or at its first bytes. The default chunk, whose records are
            // large, is tried at a few of these places.)
            std::vector<int32_t> pads;
            for (int32_t pad = 0; pad <= (size < 100 ? size + 12 : 1); ++pad)
                pads.push_back(pad);
            // For a chunk of 4096 the pads run from 4066 to 4088, so the text's entry starts
            // between 4079 and 4101, on both sides of the boundary. The default chunk takes steps
            // of 7, which leaves four pads.
            for (int32_t near = -30; size >= 100 && near <= -8; near += chunk > 0 ? 1 : 7)
                pads.push_back(size + near);
            // Lengths just below, at and above one chunk, and one beyond three chunks, which the
            // check of the longest read below depends on.
            std::vector<int32_t> lengths = { 0, 1, 2, size - 1, size, size + 1, 3 * size + 2 };
            if (size < 0xFFFF)
                lengths.insert(lengths.end(), { 0xFFFE, 0xFFFF, 0x10003 });
            for (int32_t length : lengths) {
                std::string text(size_t(length), '\0');
                // The letters repeat every 23 bytes, which divides none of the chunks 5, 64 and
                // 4096, so a piece put one chunk too far or too near shows up.
                for (int32_t i = 0; i < length; ++i)
                    text[size_t(i)] = char('a' + i % 23);
                for (const auto& form : forms) {
                    for (int32_t pad : pads) {
                        SCOPED_TRACE("chunk " + std::to_string(chunk) + ", length " + std::to_string(length)
                            + ", pad " + std::to_string(pad) + ", form "
                            + std::to_string(&form - forms.data()));
                        const std::string record
                            = table_of({ long_form_text("p", std::string(size_t(pad), 'p')), form(text),
                                single_text("after", "tail"),
                                group("g", { table_of({ single_text("x", "y") }) }) });
                        const Parsed whole = parsed_in_place(record);
                        ASSERT_EQ(whole.used, int32_t(record.size()));
                        Source source { record };
                        const Parsed streamed = parsed_streamed(source, chunk);
                        EXPECT_EQ(streamed.used, whole.used);
                        // These dumps hold offsets too, so each text must lie at the same place in
                        // its block as after the parse in place.
                        ASSERT_EQ(streamed.table, whole.table);
                        // A text far longer than a chunk is read in one piece.
                        if (length >= 3 * size) {
                            // Up to a chunk of the text may have come in with the bytes before it.
                            // With chunk 64 and length 194, one read must therefore bring at least
                            // 130 bytes.
                            EXPECT_GE(source.longest, length - size);
                        }
                    }
                }
            }
        }
    }

    // A record mapped from its file reads as the same bytes parsed in memory do; its long texts stay
    // where they lie in the file's pages, and the file itself is never written.
    TEST(GlobTableTest, AMappedRecordReadsAsTheWholeBytesDo)
    {
        const std::string below(size_t(GLOB_TEXT_MAPPED_FROM) - 1, 'b');
        const std::string at(size_t(GLOB_TEXT_MAPPED_FROM), 'a');
        const std::string above(size_t(GLOB_TEXT_MAPPED_FROM) * 3 + 5, 'c');
        const std::string record = table_of({ single_text("title", "x"), long_form_text("below", below),
            long_form_text("at", at), group("Rows", { table_of({ long_form_text("inner", above) }) }),
            named("texts", GLOB_TEXT32) + le32(3) + le32(int32_t(above.size())) + above + le32(0) + le32(2)
                + "hi",
            single_text("end", "z") });
        // Cuts of the record fail as they do in memory; the offset puts the record inside a page.
        constexpr int64_t OFFSET = 1000;
        for (size_t cut : { record.size(), record.size() - 1, record.size() / 2, size_t(9) }) {
            SCOPED_TRACE("length " + std::to_string(cut));
            const std::string input = record.substr(0, cut);
            // An array, because mkstemp writes the final name into it. The name is removed at
            // once: the open descriptor keeps the file alive, and nothing is left behind if an
            // assertion ends the test early.
            char name[] = "/tmp/glob-mapped-XXXXXX";
            const int fd = mkstemp(name);
            ASSERT_GE(fd, 0);
            unlink(name);
            const std::string file = std::string(size_t(OFFSET), '-') + input;
            ASSERT_EQ(pwrite(fd, file.data(), file.size(), 0), ssize_t(file.size()));

            GlobTable whole;
            const int32_t expected = glob_table_parse(
                reinterpret_cast<const uint8_t*>(input.data()), int32_t(input.size()), whole);
            EXPECT_EQ(expected == int32_t(input.size()), cut == record.size());
            {
                // The table ends with this block, before the file is read back, so the comparison
                // also covers whatever its end does.
                GlobTable table;
                uint8_t* bytes = glob_table_bytes_map(table, fd, OFFSET, int32_t(input.size()));
                ASSERT_NE(bytes, nullptr);
                EXPECT_EQ(glob_table_parse_mapped(bytes, int32_t(input.size()), table), expected);
                EXPECT_EQ(dump(table, nullptr, true), dump(whole));
                if (cut == record.size()) {
                    const char* kept = table.find(String("at"))->texts()[0].data();
                    EXPECT_EQ(kept, reinterpret_cast<const char*>(bytes) + record.find(at))
                        << "a long text stays where it lies";
                    const char* moved = table.find(String("below"))->texts()[0].data();
                    EXPECT_LT(moved, reinterpret_cast<const char*>(bytes) + record.find(below))
                        << "a shorter one is moved to end in zeros";
                }
            }
            std::string after(file.size(), '\0');
            // The parse moves the shorter texts within the mapped bytes, so an unchanged file
            // shows that these writes stay in memory.
            ASSERT_EQ(pread(fd, after.data(), after.size(), 0), ssize_t(after.size()));
            EXPECT_TRUE(after == file) << "the parse wrote into the file";
            close(fd);
        }
        GlobTable table;
        EXPECT_EQ(glob_table_bytes_map(table, -1, 0, 100), nullptr) << "no file, no mapping";
        // Bytes past the file's end are not mapped: read, they would end the program.
        char name[] = "/tmp/glob-mapped-XXXXXX";
        const int fd = mkstemp(name);
        ASSERT_GE(fd, 0);
        unlink(name);
        ASSERT_EQ(pwrite(fd, record.data(), record.size(), 0), ssize_t(record.size()));
        // Three pages of 4096 bytes more than the file holds are refused, while the exact length
        // below is accepted.
        EXPECT_EQ(glob_table_bytes_map(table, fd, 0, int32_t(record.size()) + 3 * 4096), nullptr);
        EXPECT_NE(glob_table_bytes_map(table, fd, 0, int32_t(record.size())), nullptr);
        close(fd);
    }

    TEST(GlobBucketDeathTest, AnUnknownTypeIsAnInternalFatalError)
    {
        // The statement runs in a child process, so its exit does not end the test run. The stray
        // write hits the type only because that is the first byte of GlobBucket; another field
        // order would break this test.
        EXPECT_EXIT(
            {
                GlobBucket bucket;
                ASSERT_TRUE(bucket.allocate(GLOB_INT8, 1));
                // Damage the type as a stray write would, then copy the bucket.
                *reinterpret_cast<uint8_t*>(&bucket) = 99;
                GlobBucket copy(bucket);
            },
            ::testing::ExitedWithCode(1), "Internal Fatal Error\r\nModule: cv_globfile\r\nLine: 116");
        EXPECT_EXIT(
            {
                GlobBucket bucket;
                ASSERT_TRUE(bucket.allocate(GLOB_TEXT, 2));
                *reinterpret_cast<uint8_t*>(&bucket) = 99;
                bucket.release();
            },
            ::testing::ExitedWithCode(1), "Internal Fatal Error\r\nModule: cv_globfile\r\nLine: 64");
    }

} // namespace

} // namespace glob_table_test
