#include "framework/containers/hash_table.h"
#include "framework/core/memory.h"
#include "framework/core/var.h"
#include "framework/persistence/glob_table.h"
#include "framework/persistence/record_file.h"
#include "framework/platform/file_result.h"
#include "tests/persistence/record_file_test_support.h"

#include <algorithm>
#include <cstdio>
#include <cstring>
#include <fstream>
#include <gtest/gtest.h>
#include <string>
#include <vector>

namespace record_file_archive_test {

namespace {

    TEST_F(RecordFileTest, EntriesOfSeveralElementsCarryACountAndGroupsNestTables)
    {
        RecordFile file;
        ASSERT_TRUE(file.create(path));
        ASSERT_TRUE(file.record_begin(0));
        RecordFileArchive& archive = file.archive();
        archive.storing_set(true);
        const int16_t shorts[2] = { -2, 3 };
        ASSERT_TRUE(archive.int16_array_write("S", shorts, 2));
        ASSERT_TRUE(archive.int16_array_write("Empty", shorts, 0)); // skipped
        ASSERT_TRUE(archive.group_enter("G"));
        ASSERT_TRUE(archive.string_write("T", String("xy")));
        archive.group_leave();
        ASSERT_TRUE(file.record_end());
        file.close();

        Bytes table;
        table.i32(2);
        table.u8(1).raw("S").u8(26).i32(2).u16(0xFFFE).u16(3);
        table.u8(1).raw("G").u8(126).i32(1);
        table.i32(1).u8(1).raw("T").u8(103 | 0x80).u16(2).raw("xy");
        const std::string bytes = folder.read("project.dat");
        ASSERT_EQ(bytes.size(), 75 + table.text.size());
        EXPECT_EQ(bytes.substr(75), table.text);
    }

    TEST_F(RecordFileTest, NamesAndTextLengthsTakeTheirLimitsAndForms)
    {
        RecordFile file;
        ASSERT_TRUE(file.create(path));
        ASSERT_TRUE(file.record_begin(0));
        const std::string long_name(300, 'n');
        const String texts[3] = { String(std::string(65534, 'a').c_str()),
            String(std::string(65535, 'b').c_str()), String(std::string(70000, 'c').c_str()) };
        ASSERT_TRUE(file.archive().string_array_write(long_name.c_str(), texts, 3));
        ASSERT_TRUE(file.record_end());
        file.close();

        const std::string bytes = folder.read("project.dat");
        size_t at = 75 + 4;
        ASSERT_EQ(uint8_t(bytes[at]), 255);
        EXPECT_EQ(bytes.substr(at + 1, 255), std::string(255, 'n'));
        at += 1 + 255;
        EXPECT_EQ(uint8_t(bytes[at]), 103);
        at += 1 + 4;
        EXPECT_EQ(bytes.substr(at, 2), std::string("\xFE\xFF"));
        at += 2 + 65534;
        EXPECT_EQ(bytes.substr(at, 6), std::string("\xFF\xFF\xFF\xFF\x00\x00", 6));
        at += 6 + 65535;
        EXPECT_EQ(bytes.substr(at, 6), std::string("\xFF\xFF\x70\x11\x01\x00", 6));

        ASSERT_EQ(file.open(path, true), RECORD_OPEN_OK);
        ASSERT_TRUE(file.record_read(0));
        GlobBucket* bucket = file.loaded_table().find(String(std::string(255, 'n').c_str()));
        ASSERT_NE(bucket, nullptr);
        ASSERT_EQ(bucket->count(), 3);
        EXPECT_EQ(bucket->texts()[2].length(), 70000);
    }

    // The writer buffers a record and flushes it in pieces: counts patched after their bytes went to the
    // file, entries that straddle a flush, and a text larger than the whole buffer must all land exactly.
    TEST_F(RecordFileTest, ARecordLargerThanTheWriteBufferKeepsEveryByte)
    {
        constexpr int32_t ROWS = 40000;
        const String big(std::string(size_t(RecordFile::WRITE_BUFFER_FLUSH) + 100, 'b').c_str());
        const String pair[2] = { String("left"), String(std::string(70000, 'p').c_str()) };
        const int32_t numbers[3] = { 7, -8, 9 };

        RecordFile file;
        ASSERT_TRUE(file.create(path));
        ASSERT_TRUE(file.record_begin(0));
        RecordFileArchive& archive = file.archive();
        archive.storing_set(true);
        Bytes table;
        table.i32(4); // Rows, Big, Pair, End
        ASSERT_TRUE(archive.group_enter("Rows"));
        table.u8(4).raw("Rows").u8(126).i32(ROWS);
        for (int32_t row = 0; row < ROWS; ++row) {
            if (row > 0) {
                ASSERT_TRUE(file.table_write_begin());
            }
            const std::string text = "row " + std::to_string(row);
            ASSERT_TRUE(archive.string_write("t", String(text.c_str())));
            ASSERT_TRUE(archive.int32_array_write("n", numbers, row % 2 == 0 ? 1 : 3));
            ASSERT_TRUE(file.table_write_end());
            table.i32(2).u8(1).raw("t").u8(103 | 0x80).u16(uint16_t(text.size())).raw(text);
            if (row % 2 == 0)
                table.u8(1).raw("n").u8(46 | 0x80).i32(7);
            else
                table.u8(1).raw("n").u8(46).i32(3).i32(7).i32(-8).i32(9);
        }
        ASSERT_TRUE(file.group_write_end());
        ASSERT_TRUE(archive.string_write("Big", big));
        table.u8(3).raw("Big").u8(103 | 0x80).u16(0xFFFF).i32(big.length()).raw(big.data());
        ASSERT_TRUE(archive.string_array_write("Pair", pair, 2));
        table.u8(4).raw("Pair").u8(103).i32(2).u16(4).raw("left").u16(0xFFFF).i32(70000).raw(pair[1].data());
        ASSERT_TRUE(archive.int32_array_write("End", numbers, 1));
        table.u8(3).raw("End").u8(46 | 0x80).i32(7);
        ASSERT_TRUE(file.record_end());
        file.close();

        ASSERT_GT(table.text.size(), size_t(2 * RecordFile::WRITE_BUFFER_FLUSH));
        const std::string bytes = folder.read("project.dat");
        ASSERT_EQ(bytes.size(), 75 + table.text.size());
        EXPECT_TRUE(bytes.substr(75) == table.text);

        ASSERT_EQ(file.open(path, true), RECORD_OPEN_OK);
        ASSERT_TRUE(file.record_read(0));
        GlobBucket* rows = file.loaded_table().find(String("Rows"));
        ASSERT_NE(rows, nullptr);
        EXPECT_EQ(rows->count(), ROWS);
        GlobBucket* read_big = file.loaded_table().find(String("Big"));
        ASSERT_NE(read_big, nullptr);
        EXPECT_TRUE(read_big->texts()[0].equals(big));
    }

    // The mapping of the process that holds the address, as /proc/self/maps names it ("" when none).
    std::string mapping_of(const void* address)
    {
        std::ifstream maps("/proc/self/maps");
        std::string line;
        const auto at = reinterpret_cast<uintptr_t>(address);
        while (std::getline(maps, line)) {
            uintptr_t start = 0, end = 0;
            if (std::sscanf(line.c_str(), "%lx-%lx", &start, &end) == 2 && at >= start && at < end) {
                const size_t slash = line.find('/');
                return slash == std::string::npos ? "" : line.substr(slash);
            }
        }
        return "";
    }

    // A record too large to copy is read from a mapping of the file: its long text is the file's bytes in
    // place, the other values read as always, and the file stays as it was written.
    TEST_F(RecordFileTest, ALargeRecordIsReadFromTheFilesPages)
    {
        std::string big_bytes(size_t(RecordFile::RECORD_MAPPED_FROM) + 3, 'b');
        big_bytes[7] = 'x';
        const String big(big_bytes.c_str());
        const String pair[2] = { String("left"), String(std::string(70000, 'p').c_str()) };
        RecordFile file;
        ASSERT_TRUE(file.create(path));
        ASSERT_TRUE(file.record_begin(0));
        RecordFileArchive& archive = file.archive();
        archive.storing_set(true);
        ASSERT_TRUE(archive.string_write("Title", String("songs")));
        ASSERT_TRUE(archive.string_write("Big", big));
        ASSERT_TRUE(archive.string_array_write("Pair", pair, 2));
        ASSERT_TRUE(file.record_end());
        file.close();
        const std::string written = folder.read("project.dat");

        ASSERT_EQ(file.open(path, true), RECORD_OPEN_OK);
        ASSERT_TRUE(file.record_read(0));
        GlobTable& table = file.loaded_table();
        const GlobText& read_big = table.find(String("Big"))->texts()[0];
        EXPECT_TRUE(read_big.equals(big));
        EXPECT_NE(mapping_of(read_big.data()).find("project.dat"), std::string::npos)
            << "the text was copied: " << mapping_of(read_big.data());
        EXPECT_EQ(String(table.find(String("Title"))->texts()[0]), String("songs"));
        EXPECT_TRUE(table.find(String("Pair"))->texts()[1].equals(pair[1]));
        file.close();
        EXPECT_TRUE(folder.read("project.dat") == written);
    }

    TEST_F(RecordFileTest, EveryValueKindRoundTripsThroughTheArchive)
    {
        struct Row {
            const char* name;
            Var stored;
            bool written;
            VarKind loaded_kind;
        };
        std::vector<Row> rows;
        auto add = [&](const char* name, bool written, VarKind loaded, auto setter) {
            Row row { name, Var(), written, loaded };
            setter(row.stored);
            rows.push_back(row);
        };
        add("bool", true, VAR_CHAR, [](Var& v) { v.set_bool(1); });
        add("char", true, VAR_CHAR, [](Var& v) { v.set_char(-5); });
        add("byte", true, VAR_BYTE, [](Var& v) { v.set_byte(250); });
        add("short", true, VAR_SHORT, [](Var& v) { v.set_short(-30000); });
        add("ushort", true, VAR_USHORT, [](Var& v) { v.set_ushort(60000); });
        add("int", true, VAR_INT, [](Var& v) { v.set_int(-123456789); });
        add("uint", true, VAR_INT, [](Var& v) { v.set_uint(4000000000u); });
        add("int64", true, VAR_INT, [](Var& v) { v.set_int64(0x100000005LL); });
        add("float", true, VAR_FLOAT, [](Var& v) { v.set_float(1.5f); });
        add("double", true, VAR_DOUBLE, [](Var& v) { v.set_double(-2.25e300); });
        add("string", true, VAR_STRING, [](Var& v) { v.set_cstr("caf\xE9"); });
        add("date", true, VAR_STRING, [](Var& v) { v.set_date_ymd(2021, 3, 15); });
        add("datetime", true, VAR_STRING, [](Var& v) { v.set_date_time_parts(2021, 3, 15, 14, 5, 9); });
        add("null", false, VAR_NULL, [](Var& v) { v.clear(); });
        add("uint64", false, VAR_NULL, [](Var& v) { v.set_uint64(7); });
        add("time", false, VAR_NULL, [](Var& v) { v.set_time_hms(1, 2, 3); });
        add("ip", false, VAR_NULL, [](Var& v) { v.set_ip_address(0x7F000001); });
        add("ternary", false, VAR_NULL, [](Var& v) { v.set_ternary(1); });

        RecordFile file;
        ASSERT_TRUE(file.create(path));
        ASSERT_TRUE(file.record_begin(0));
        file.archive().storing_set(true);
        for (Row& row : rows) {
            SCOPED_TRACE(row.name);
            Var copy = row.stored;
            EXPECT_EQ(file.archive().exchange(row.name, copy), row.written);
        }
        ASSERT_TRUE(file.record_end());
        file.close();

        ASSERT_EQ(file.open(path, true), RECORD_OPEN_OK);
        ASSERT_TRUE(file.record_read(0));
        file.archive().storing_set(false);
        for (Row& row : rows) {
            SCOPED_TRACE(row.name);
            Var loaded;
            loaded.set_int(77);
            EXPECT_EQ(file.archive().exchange(row.name, loaded), row.written);
            if (!row.written) {
                EXPECT_EQ(loaded.to_int(), 77); // left as it was
                continue;
            }
            EXPECT_EQ(loaded.kind(), row.loaded_kind);
            switch (row.stored.kind()) {
            case VAR_DATE:
                EXPECT_STREQ(loaded.text(), row.stored.to_date_time().format_date().data());
                break;
            case VAR_DATE_TIME:
                EXPECT_STREQ(loaded.text(), row.stored.to_date_time().format().data());
                break;
            case VAR_STRING:
                EXPECT_STREQ(loaded.text(), row.stored.text());
                break;
            case VAR_UINT:
            case VAR_INT64:
                EXPECT_EQ(uint32_t(loaded.to_int()), uint32_t(row.stored.to_int64()));
                break;
            case VAR_BOOL:
                EXPECT_TRUE(loaded.to_bool());
                break;
            default:
                EXPECT_EQ(loaded.to_double(), row.stored.to_double());
            }
        }
    }

    // Texts go to the record by the archive's direct writer when stored with string_exchange and through
    // a Var with exchange: every length around the copy's steps (0, 1-3, 4-7, 8-16, 17-32, longer), under
    // names of as many lengths, gives the same bytes both ways and reads back unchanged.
    TEST_F(RecordFileTest, TextsOfEveryShortLengthGiveTheSameBytesDirectlyAndThroughAVar)
    {
        std::vector<std::string> names, texts;
        for (int length = 0; length <= 40; ++length) {
            std::string text;
            for (int i = 0; i < length; ++i)
                text += char('A' + (i * 7 + length) % 26);
            texts.push_back(text);
            names.push_back(
                "n" + std::string(size_t(length % 35), char('a' + length % 26)) + std::to_string(length));
        }
        texts.push_back(std::string(100, 'z'));
        names.push_back("long");

        const String direct_path = folder.narrow("direct.dat");
        for (const bool direct : { true, false }) {
            RecordFile file;
            ASSERT_TRUE(file.create(direct ? direct_path : path));
            ASSERT_TRUE(file.record_begin(0));
            file.archive().storing_set(true);
            for (size_t i = 0; i < texts.size(); ++i) {
                String value(texts[i].c_str());
                if (direct) {
                    ASSERT_TRUE(file.archive().string_exchange(names[i].c_str(), value));
                    EXPECT_EQ(std::string(value.data()), texts[i]); // the caller's text is left as it was
                } else {
                    Var var;
                    var.set_string(value);
                    ASSERT_TRUE(file.archive().exchange(names[i].c_str(), var));
                }
            }
            ASSERT_TRUE(file.record_end());
            file.close();
        }
        EXPECT_EQ(folder.read("direct.dat"), folder.read("project.dat"));

        RecordFile file;
        ASSERT_EQ(file.open(direct_path, true), RECORD_OPEN_OK);
        ASSERT_TRUE(file.record_read(0));
        file.archive().storing_set(false);
        for (size_t i = 0; i < texts.size(); ++i) {
            String value("unchanged");
            ASSERT_TRUE(file.archive().string_exchange(names[i].c_str(), value)) << names[i];
            EXPECT_EQ(std::string(value.data()), texts[i]) << names[i];
        }
        // The direct writer stores nothing on a loading archive.
        String text("x");
        EXPECT_FALSE(file.archive().text_store("n", text));
        file.close();
        EXPECT_EQ(folder.read("direct.dat"), folder.read("project.dat"));
    }

    // Pieces of a fixed size, as many as the room takes (none when one does not fit).
    class FixedPieces : public RecordFileArchive::TextPieces {
    public:
        FixedPieces(const std::string& text, int32_t piece)
            : m_text(text)
            , m_piece(piece)
        {
        }
        int32_t fill(char* out, int32_t room) override
        {
            int32_t used = 0;
            while (m_at < m_text.size()) {
                const int32_t n = int32_t(std::min(size_t(m_piece), m_text.size() - m_at));
                if (used + n > room)
                    break;
                std::memcpy(out + used, m_text.data() + m_at, size_t(n));
                m_at += size_t(n);
                used += n;
            }
            return used;
        }

    private:
        const std::string& m_text;
        int32_t m_piece;
        size_t m_at = 0;
    };

    // A text made by pieces is stored as the same text in one block would be, whatever the write buffer
    // holds before it and however its pieces fall on the buffer's end; pieces that do not add up to the
    // length are refused.
    TEST_F(RecordFileTest, ATextMadeByPiecesIsStoredAsTheWholeText)
    {
        const std::string big(size_t(RecordFile::WRITE_BUFFER_FLUSH) * 2 + 999, 'q');
        std::string text = big;
        for (size_t i = 0; i < text.size(); i += 4093)
            text[i] = char('a' + i % 26);
        struct Row {
            std::string before; // a text stored first, to fill part of the buffer
            std::string text;
            int32_t piece;
        } const rows[] = {
            { "", "", 1 }, { "x", "short", 2 }, { std::string(1000, 'f'), text, 7 },
            { std::string(RecordFile::WRITE_BUFFER_FLUSH - 40, 'g'), text, 32767 },
            { "", text, RecordFile::WRITE_BUFFER_FIRST * 3 / 2 }, // a piece the first buffer cannot hold
        };
        const String pieces_path = folder.narrow("pieces.dat");
        for (const Row& row : rows) {
            SCOPED_TRACE(row.text.size());
            for (const bool pieces : { true, false }) {
                RecordFile file;
                ASSERT_TRUE(file.create(pieces ? pieces_path : path));
                ASSERT_TRUE(file.record_begin(0));
                file.archive().storing_set(true);
                String before(row.before.c_str());
                ASSERT_TRUE(file.archive().string_exchange("Before", before));
                if (pieces) {
                    FixedPieces made(row.text, row.piece);
                    ASSERT_TRUE(file.archive().text_store_pieces("Text", int32_t(row.text.size()), made));
                } else {
                    String whole;
                    whole.assign_bytes(row.text.data(), int32_t(row.text.size()));
                    ASSERT_TRUE(file.archive().string_exchange("Text", whole));
                }
                ASSERT_TRUE(file.record_end());
                file.close();
            }
            EXPECT_TRUE(folder.read("pieces.dat") == folder.read("project.dat"));
        }
        RecordFile file;
        ASSERT_TRUE(file.create(path));
        ASSERT_TRUE(file.record_begin(0));
        file.archive().storing_set(true);
        FixedPieces fewer(big, 100);
        EXPECT_FALSE(file.archive().text_store_pieces("Text", int32_t(big.size()) + 1, fewer));
        FixedPieces too_large(big, RecordFile::WRITE_BUFFER_FLUSH + 1);
        EXPECT_FALSE(file.archive().text_store_pieces("Text", int32_t(big.size()), too_large));
        file.close();
    }

    // A record of a megabyte and more lives in memory taken whole at once: read from its file into a
    // filled block on large pages, written through a buffer grown in one step into one. Its bytes and
    // what is read back are those of the text; the blocks go with the file and the arena's cache.
    TEST_F(RecordFileTest, ALargeRecordIsReadAndWrittenThroughFilledBlocks)
    {
        std::string text(size_t(RecordFile::WRITE_BUFFER_FLUSH) + 5000, 'p');
        for (size_t i = 0; i < text.size(); i += 777)
            text[i] = char('a' + i % 26);
        // (A block an earlier read left in the cache would serve the read instead.)
        glob_arena_cache_release();
        const size_t mapped_before = memory_large_blocks_mapped();
        {
            RecordFile file;
            ASSERT_TRUE(file.create(path));
            ASSERT_TRUE(file.record_begin(0));
            file.archive().storing_set(true);
            FixedPieces pieces(text, 4099);
            ASSERT_TRUE(file.archive().text_store_pieces("Songs", int32_t(text.size()), pieces));
            // The buffer took the most it may hold at once, on a large page, instead of doubling to it.
            EXPECT_EQ(memory_large_blocks_mapped(), mapped_before + (size_t(2) << 20));
            ASSERT_TRUE(file.record_end());
        }
        EXPECT_EQ(memory_large_blocks_mapped(), mapped_before);
        {
            RecordFile file;
            ASSERT_EQ(file.open(path, true), RECORD_OPEN_OK);
            ASSERT_TRUE(file.record_read(0));
            EXPECT_EQ(memory_large_blocks_mapped(), mapped_before + (size_t(2) << 20));
            file.archive().storing_set(false);
            String read;
            ASSERT_TRUE(file.archive().string_exchange("Songs", read));
            EXPECT_TRUE(std::string(read.data(), size_t(read.length())) == text);
        }
        // The record's block waits in the arenas' cache for the next read until it is given back.
        glob_arena_cache_release();
        EXPECT_EQ(memory_large_blocks_mapped(), mapped_before);
    }

    // One record that the writer flushes in several pieces: a group whose counts are patched after their
    // bytes went out, tables that straddle a flush, and a text larger than the whole buffer. False when
    // a write fails.
    bool large_record_write(RecordFile& file, int32_t changed_row = -1)
    {
        RecordFileArchive& archive = file.archive();
        archive.storing_set(true);
        bool written = file.record_begin(0) && archive.group_enter("Rows");
        for (int32_t row = 0; row < 30000 && written; ++row) {
            if (row > 0)
                written = file.table_write_begin();
            String text(((row == changed_row ? "wor " : "row ") + std::to_string(row)).c_str());
            written = written && archive.string_write("t", text)
                && archive.string_write("p", String(std::string(size_t(row % 97), 'p').c_str()))
                && file.table_write_end();
        }
        written = written && file.group_write_end();
        String big(std::string(size_t(RecordFile::WRITE_BUFFER_FLUSH) + 100, 'b').c_str());
        return written && archive.string_write("Big", big) && file.record_end();
    }

    // The bytes with one byte changed (at, unless npos) and a byte more or less at their end.
    std::string bytes_changed(std::string bytes, size_t at, int32_t length_change)
    {
        if (at != std::string::npos)
            bytes[at] = char(bytes[at] ^ 0x20);
        if (length_change > 0)
            bytes.push_back('x');
        if (length_change < 0)
            bytes.pop_back();
        return bytes;
    }

    // A record file in compare mode writes nothing and answers whether a save would make exactly the
    // reference's bytes, wherever they differ: in a byte of the record, in a count patched after its
    // bytes were compared, in the heap's headers, or in the length.
    TEST_F(RecordFileTest, ComparingWithAFileFindsEveryDifferenceAndWritesNothing)
    {
        RecordFile made;
        ASSERT_TRUE(made.create(path));
        ASSERT_TRUE(large_record_write(made));
        made.close();
        const std::string saved = folder.read("project.dat");
        ASSERT_GT(saved.size(), size_t(2 * RecordFile::WRITE_BUFFER_FLUSH));
        const std::string rows_count = Bytes().u8(4).raw("Rows").u8(126).text;
        ASSERT_EQ(saved.substr(79, rows_count.size()), rows_count);
        const size_t late_row = saved.find("row 29000");
        ASSERT_NE(late_row, std::string::npos);

        struct Case {
            const char* what;
            size_t at; // the byte changed, or npos
            int32_t length_change;
            bool early; // found while the record is written, before record_end
        } const cases[] = {
            { "the same bytes", std::string::npos, 0, false },
            { "a row's text", late_row + 5, 0, true },
            { "the record's entry count", 75, 0, false },
            { "the group's table count", 79 + rows_count.size(), 0, false },
            { "the heap's last block", 7, 0, false },
            { "the index", 54, 0, false },
            { "the big text's last byte", saved.size() - 1, 0, true },
            { "a byte more", std::string::npos, 1, false },
            { "a byte less", std::string::npos, -1, true },
        };
        for (const Case& c : cases) {
            SCOPED_TRACE(c.what);
            const std::string reference = bytes_changed(saved, c.at, c.length_change);
            folder.write("reference.dat", reference);
            FileObject file;
            ASSERT_EQ(file.open(folder.narrow("reference.dat"), FILE_OPEN_EXISTING | FILE_NO_WRITE), FILE_OK);
            RecordFile comparer;
            ASSERT_TRUE(comparer.compare_create(file));
            const bool written = large_record_write(comparer);
            EXPECT_EQ(written, !c.early);
            EXPECT_EQ(
                written && comparer.compare_matches(), c.at == std::string::npos && c.length_change == 0);
            comparer.close();
            file.close();
            EXPECT_TRUE(folder.read("reference.dat") == reference);
        }
    }

    // Compared with the fingerprint its writer took, a record file made again reads none of the record's
    // bytes from the reference (the caller knows the file is the one written): the digest of the bytes it
    // makes tells a different record, and every byte outside the record's run (the heap's head, the
    // counts patched after their bytes went out, the length) is still read and compared.
    TEST_F(RecordFileTest, ComparingWithTheWritersFingerprintReadsOnlyWhatLiesOutsideTheRecord)
    {
        RecordFile made;
        ASSERT_TRUE(made.create(path));
        ASSERT_TRUE(large_record_write(made));
        const RecordFingerprint written = made.written_fingerprint();
        made.close();
        ASSERT_TRUE(written.valid);
        const std::string saved = folder.read("project.dat");
        EXPECT_EQ(size_t(written.end), saved.size());
        const std::string rows_count = Bytes().u8(4).raw("Rows").u8(126).text;
        ASSERT_EQ(saved.substr(79, rows_count.size()), rows_count);
        const size_t late_row = saved.find("row 29000");
        ASSERT_NE(late_row, std::string::npos);

        RecordFingerprint other_digest = written;
        ++other_digest.digest;
        RecordFingerprint shorter = written;
        --shorter.end;
        struct Case {
            const char* what;
            size_t at; // the byte of the reference changed, or npos
            int32_t length_change;
            int32_t changed_row; // a row the comparer writes otherwise, or -1
            const RecordFingerprint* fingerprint;
            bool matches;
        } const cases[] = {
            { "the same bytes", std::string::npos, 0, -1, &written, true },
            { "a row's text in the file, not read", late_row + 5, 0, -1, &written, true },
            { "a row's text made otherwise", std::string::npos, 0, 29000, &written, false },
            { "the first row made otherwise", std::string::npos, 0, 0, &written, false },
            { "another digest", std::string::npos, 0, -1, &other_digest, false },
            { "a shorter record", std::string::npos, 0, -1, &shorter, false },
            { "the record's entry count", 75, 0, -1, &written, false },
            { "the group's table count", 79 + rows_count.size(), 0, -1, &written, false },
            { "the heap's last block", 7, 0, -1, &written, false },
            { "the index", 54, 0, -1, &written, false },
            { "a byte more", std::string::npos, 1, -1, &written, false },
            { "a byte less", std::string::npos, -1, -1, &written, false },
        };
        for (const Case& c : cases) {
            SCOPED_TRACE(c.what);
            const std::string reference = bytes_changed(saved, c.at, c.length_change);
            folder.write("reference.dat", reference);
            FileObject file;
            ASSERT_EQ(file.open(folder.narrow("reference.dat"), FILE_OPEN_EXISTING | FILE_NO_WRITE), FILE_OK);
            RecordFile comparer;
            ASSERT_TRUE(comparer.compare_create(file, *c.fingerprint));
            EXPECT_EQ(large_record_write(comparer, c.changed_row) && comparer.compare_matches(), c.matches);
            comparer.close();
            file.close();
        }
    }

    // The digest follows the bytes, not the pieces they come in.
    TEST(ByteDigestTest, TheSameBytesInOtherPiecesGiveTheSameDigestAndAnyChangeAnother)
    {
        std::string bytes(1000, '\0');
        for (size_t i = 0; i < bytes.size(); ++i)
            bytes[i] = char(i * 31 + 7);
        const auto digest_of = [](const std::string& text, std::vector<size_t> pieces) {
            ByteDigest digest;
            size_t at = 0;
            for (const size_t piece : pieces) {
                digest.add(reinterpret_cast<const uint8_t*>(text.data()) + at, piece);
                at += piece;
            }
            digest.add(reinterpret_cast<const uint8_t*>(text.data()) + at, text.size() - at);
            EXPECT_EQ(digest.length(), text.size());
            return digest.value();
        };
        const uint64_t whole = digest_of(bytes, {});
        for (const std::vector<size_t>& pieces : std::vector<std::vector<size_t>> {
                 { 1 }, { 31, 1, 0, 32 }, { 33, 500 }, { 999 }, { 64, 64, 64 } })
            EXPECT_EQ(digest_of(bytes, pieces), whole);
        for (const size_t at : { size_t(0), size_t(31), size_t(32), size_t(500), size_t(998), size_t(999) }) {
            std::string changed = bytes;
            changed[at] = char(changed[at] ^ 1);
            EXPECT_NE(digest_of(changed, { 7 }), whole) << at;
        }
        EXPECT_NE(digest_of(bytes + '\0', {}), whole);
        EXPECT_NE(digest_of(bytes.substr(0, 999), {}), whole);
        EXPECT_NE(digest_of(std::string(), {}), digest_of(std::string(1, '\0'), {}));
    }

    TEST_F(RecordFileTest, ArchiveLoadingOfMissingNamesAndGroups)
    {
        RecordFile file;
        ASSERT_TRUE(file.create(path));
        ASSERT_TRUE(file.record_begin(0));
        RecordFileArchive& archive = file.archive();
        archive.storing_set(true);
        ASSERT_TRUE(archive.group_enter("Outer"));
        ASSERT_TRUE(archive.group_enter("Inner"));
        ASSERT_TRUE(archive.int_write("Deep", 9));
        archive.group_leave();
        archive.group_leave();
        ASSERT_TRUE(archive.int_write("Top", 1));
        ASSERT_TRUE(file.record_end());
        ASSERT_TRUE(file.record_read(0));
        archive.storing_set(false);

        int32_t value = 5;
        EXPECT_FALSE(archive.int_read("Missing", value));
        EXPECT_EQ(value, 5);
        Var group_value;
        group_value.set_int(3);
        EXPECT_TRUE(archive.exchange("Outer", group_value)); // a group read as a value: true, unchanged
        EXPECT_EQ(group_value.to_int(), 3);

        EXPECT_TRUE(archive.enter_path("Outer\\Inner\\"));
        EXPECT_TRUE(archive.int_read("Deep", value));
        EXPECT_EQ(value, 9);
        archive.group_leave();
        archive.group_leave();
        EXPECT_TRUE(archive.int_read("Top", value));
        EXPECT_EQ(value, 1);

        EXPECT_TRUE(archive.enter_path("Outer\\Inner")); // only the first group is entered
        EXPECT_FALSE(archive.int_read("Deep", value));
        archive.group_leave();
        EXPECT_FALSE(archive.enter_path("\\Outer\\"));
        EXPECT_FALSE(archive.enter_path(""));
        EXPECT_FALSE(archive.group_enter("Top")); // not a group
        EXPECT_TRUE(archive.int_read("Top", value));
    }

    TEST_F(RecordFileTest, StringTablesStoreCountKeysAndData)
    {
        HashTable<String, String> table;
        table.bucket_count_reserve(4);
        table.set(String("k0"), String("v0"));
        table.set(String("k1"), String("v1"));
        table.set(String("k2"), String("v2"));
        for (uint32_t flags : { 0u, uint32_t(SettingsArchive::TABLE_KEYS_ONLY) }) {
            SCOPED_TRACE(flags);
            RecordFile file;
            ASSERT_TRUE(file.create(path));
            ASSERT_TRUE(file.record_begin(0));
            file.archive().storing_set(true);
            ASSERT_TRUE(file.archive().string_table_exchange("X", table, flags));
            ASSERT_TRUE(file.record_end());
            ASSERT_TRUE(file.record_read(0));
            GlobTable& loaded = file.loaded_table();
            EXPECT_EQ(loaded.count(), flags ? 4 : 7);
            int32_t count = 0;
            ASSERT_NE(loaded.find(String("XCount")), nullptr);
            std::memcpy(&count, loaded.find(String("XCount"))->elements(), 4);
            EXPECT_EQ(count, 3);
            EXPECT_NE(loaded.find(String("X_key2")), nullptr);
            EXPECT_EQ(loaded.find(String("X_data0")) != nullptr, flags == 0);

            HashTable<String, String> back;
            file.archive().storing_set(false);
            ASSERT_TRUE(file.archive().string_table_exchange("X", back, flags));
            ASSERT_EQ(back.count(), 3);
            EXPECT_STREQ(back.find(String("k1"))->data(), flags ? "" : "v1");
        }
    }

} // namespace

} // namespace record_file_archive_test
