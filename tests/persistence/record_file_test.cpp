/*
 * Exercises a record file from an empty heap to thousands of random edits, checking both the bytes
 * on disk and what the reader accepts. A save runs from record_begin through writes on the file's
 * archive to record_end, and only then is the old record replaced; record_read loads the table
 * that loaded_table and the archive's read calls look at. Positions come in two kinds, 17 bytes of
 * block header apart: links between blocks hold header positions, while index slots and the
 * results of block_allocate hold data positions. Tests that use the archive's single-value calls
 * switch its storing flag themselves.
 */
#include "framework/core/var.h"
#include "framework/persistence/record_file.h"
#include "tests/persistence/record_file_test_support.h"

#include <atomic>
#include <cstring>
#include <gtest/gtest.h>
#include <map>
#include <random>
#include <set>
#include <string>
#include <vector>

#if defined(__SANITIZE_ADDRESS__)
// The sanitizer runtime's allocation hooks (its allocator_interface.h, which g++ does not install).
extern "C" int __sanitizer_install_malloc_and_free_hooks(
    void (*malloc_hook)(const volatile void*, size_t), void (*free_hook)(const volatile void*));
#endif

namespace record_file_test {

namespace {

    // Walks the heap and the index of an open file and reports the first broken rule: blocks chained in
    // file order and contiguous, links both ways, the heap's last block, free blocks empty and never next to
    // each other, every index slot on a used block, and no used block without an owner.
    std::string heap_problem(RecordFile& file)
    {
        const int32_t size = file.size_get();
        // The heap header takes 10 bytes, a 16-bit mark and two 32-bit positions, so the first
        // block header follows at 10.
        if (file.heap_first_block() != 10)
            return "first block not at 10";
        std::set<int32_t> used_data;
        int32_t position = 10;
        int32_t previous = 0;
        bool previous_free = false;
        for (;;) {
            BlockHeader header;
            if (!file.block_header_read(header, position))
                return "bad header at " + std::to_string(position);
            // The walk starts with previous at 0, which is what the first block's back link has to
            // hold.
            if (header.previous != previous)
                return "previous link at " + std::to_string(position);
            const bool is_free = header.state == BLOCK_FREE;
            if (is_free && header.used != 0)
                return "free block with data at " + std::to_string(position);
            if (is_free && previous_free)
                return "two free blocks side by side at " + std::to_string(position);
            // Kept as a data position, because that is what index slots hold: a used block with
            // its header at 58 is entered as 75.
            if (!is_free)
                used_data.insert(position + 17);
            if (header.next == 0) {
                if (file.heap_last_block() != position)
                    return "heap's last block";
                // The sum is taken in 64 bits, since a damaged capacity near the 32-bit limit
                // would overflow and could pass as an end inside the file.
                if (int64_t(position) + 17 + header.capacity > size)
                    return "last block beyond the file";
                break;
            }
            // Blocks leave no gap between them: a header at 37 with capacity 4 has to link to 37 +
            // 17 + 4 = 58.
            if (header.next != position + 17 + header.capacity)
                return "gap after " + std::to_string(position);
            previous = position;
            previous_free = is_free;
            position = header.next;
        }
        // Position 27 is the data of the first block (10 + 17), which holds the record header. No
        // index slot points to it, so it is entered by hand.
        std::set<int32_t> owned = { 27 };
        // A file that has had no records yet has index position 0 and no index block to own.
        if (file.index_position() != 0)
            owned.insert(file.index_position());
        for (int32_t n = 0; n < file.record_count(); ++n) {
            int32_t slot = 0;
            file.seek(file.index_position() + 4 * n);
            file.read(&slot, 4);
            // A slot of 0 means that there is no record under this number, so it owns no block.
            if (slot != 0) {
                if (!used_data.count(slot))
                    return "slot " + std::to_string(n) + " not on a used block";
                owned.insert(slot);
            }
        }
        // Equality catches errors both ways: a block left behind by a save is in used_data only,
        // and an index block that was freed by mistake is in owned only.
        if (owned != used_data)
            return "used blocks without an owner";
        return "";
    }

    TEST_F(RecordFileTest, FreshFileHoldsHeapHeaderAndRecordHeader)
    {
        RecordFile file;
        ASSERT_TRUE(file.create(path));
        file.close();
        Bytes expected;
        expected.u16(0xFA9E).i32(10).i32(10);
        // The capacity of 10 is the record header itself: a 16-bit mark, the index position and
        // the record count, both still 0.
        expected.block(0xE9, 10, 10, 0, 0).u16(0xBCF1).i32(0).i32(0);
        EXPECT_EQ(folder.read("project.dat"), expected.text);

        ASSERT_EQ(file.open(path, false), RECORD_OPEN_OK);
        EXPECT_FALSE(file.record_read(0));
    }

    TEST_F(RecordFileTest, FirstRecordHasTheDocumentedLayout)
    {
        RecordFile file;
        ASSERT_TRUE(file.create(path));
        ASSERT_TRUE(file.record_begin(0));
        const int32_t five = 5;
        ASSERT_TRUE(file.archive().int32_array_write("A", &five, 1));
        ASSERT_TRUE(file.record_end());
        // Closed before the bytes are compared, so that the result does not depend on when
        // buffered writes reach the disk.
        file.close();

        Bytes expected;
        expected.u16(0xFA9E).i32(10).i32(58);
        // Each position follows from the sizes before it. The record header ends at 10 + 17 + 10 =
        // 37, the index has its data at 37 + 17 = 54 and ends at 58 with its single slot, and the
        // table's data starts at 58 + 17 = 75, which is the value in that slot.
        expected.block(0xE9, 10, 10, 37, 0).u16(0xBCF1).i32(54).i32(1);
        expected.block(0xE9, 4, 4, 58, 10).i32(75);
        // The 11 bytes are the entry count (4), the name's length (1), the name (1), the type byte
        // (1) and the value (4). Bit 0x80 in the type byte marks a single element, stored without
        // an element count before it.
        expected.block(0xE9, 11, 11, 0, 37).i32(1).u8(1).raw("A").u8(46 | 0x80).i32(5);
        EXPECT_EQ(folder.read("project.dat"), expected.text);
    }

    TEST_F(RecordFileTest, FreeingABlockBetweenTwoFreeBlocksMergesAllThree)
    {
        RecordFile file;
        ASSERT_TRUE(file.create(path));
        const int32_t a = file.block_allocate(100);
        const int32_t b = file.block_allocate(200);
        const int32_t c = file.block_allocate(300);
        // A used block behind c keeps the merged block from being the last one, so that it has a
        // next link to check.
        ASSERT_NE(file.block_allocate(10), 0);
        ASSERT_TRUE(file.block_free(a));
        ASSERT_TRUE(file.block_free(c));
        // Freed last, so that b has a free neighbour on each side and one call has to merge both
        // ways.
        ASSERT_TRUE(file.block_free(b));
        BlockHeader merged;
        ASSERT_TRUE(file.block_header_read(merged, a - 17));
        EXPECT_EQ(merged.state, BLOCK_FREE);
        // The headers of b and c turn into capacity as well: 600 bytes of data space and 2 * 17 of
        // headers make 634.
        EXPECT_EQ(merged.capacity, 100 + 200 + 300 + 34);
        // Right behind c's data lies the header of the 10-byte block, and links hold header
        // positions.
        EXPECT_EQ(merged.next, c + 300);
        EXPECT_FALSE(file.block_free(b)); // no longer a used block
    }

    TEST_F(RecordFileTest, RewritingAShorterRecordReusesItsBlockAndSplitsOnlyPast57SpareBytes)
    {
        struct Case {
            int32_t shorter_by;
            bool split;
        };
        // The cases lie on both sides of the limit. With 57 spare bytes the block keeps its
        // capacity; with 58 the rest is cut off as a free block of 17 header bytes and 41 bytes of
        // capacity.
        for (Case c : { Case { 57, false }, Case { 58, true }, Case { 100, true } }) {
            SCOPED_TRACE(c.shorter_by);
            RecordFile file;
            ASSERT_TRUE(file.create(path));
            // A failed ASSERT returns from the lambda only, not from the test, and needs it to
            // return void.
            auto write_record = [&](int32_t n, int32_t bytes) {
                ASSERT_TRUE(file.record_begin(n));
                String text(std::string(size_t(bytes), 'x').c_str());
                ASSERT_TRUE(file.archive().string_array_write("T", &text, 1));
                ASSERT_TRUE(file.record_end());
            };
            write_record(1, 10); // the index gets its final size first
            write_record(0, 400);
            write_record(2, 10); // record 0 is not the last block
            int32_t old_slot = 0;
            // Slot 0 lies at the very start of the index, so its position is that of the index.
            file.seek(file.index_position());
            file.read(&old_slot, 4);
            write_record(0, 400 - c.shorter_by);
            int32_t new_slot = 0;
            file.seek(file.index_position());
            file.read(&new_slot, 4);
            EXPECT_EQ(new_slot, old_slot);
            BlockHeader header;
            ASSERT_TRUE(file.block_header_read(header, new_slot - 17));
            // Entry count (4), name length (1), name (1), type byte (1), text length (2) and 400
            // characters make 409 bytes. A text 100 characters shorter uses 309 of them.
            const int32_t old_capacity = 4 + 1 + 1 + 1 + 2 + 400;
            EXPECT_EQ(header.used, old_capacity - c.shorter_by);
            EXPECT_EQ(header.capacity, c.split ? header.used : old_capacity);
            EXPECT_EQ(heap_problem(file), "");
            ASSERT_TRUE(file.record_read(0));
            EXPECT_EQ(file.loaded_table().find(String("T"))->texts()[0].length(), 400 - c.shorter_by);
        }
    }

    TEST_F(RecordFileTest, AnUnfinishedRewriteLeavesTheOldRecordReadable)
    {
        RecordFile file;
        ASSERT_TRUE(file.create(path));
        file.archive().storing_set(true);
        ASSERT_TRUE(file.record_begin(0));
        ASSERT_TRUE(file.archive().string_write("Name", String("old")));
        ASSERT_TRUE(file.record_end());
        ASSERT_TRUE(file.record_begin(0));
        ASSERT_TRUE(file.archive().string_write("Name", String("new")));
        file.close(); // the save stops before its end

        ASSERT_EQ(file.open(path, false), RECORD_OPEN_OK);
        // The abandoned save may not leave a used block behind, which would be reported as one
        // without an owner.
        EXPECT_EQ(heap_problem(file), "");
        ASSERT_TRUE(file.record_read(0));
        String name;
        file.archive().storing_set(false);
        ASSERT_TRUE(file.archive().string_read("Name", name));
        EXPECT_STREQ(name.data(), "old");
    }

    // A table of more entries than the reader takes is not written: the save ends with false and the file
    // keeps the record it had, instead of holding one that no open could read. At the limit it is written
    // and read back; a nested table over it is refused too.
    TEST_F(RecordFileTest, ARecordTheReaderWouldRefuseIsNotWritten)
    {
        RecordFile file;
        ASSERT_TRUE(file.create(path));
        SettingsArchive& archive = file.archive();
        archive.storing_set(true);
        ASSERT_TRUE(file.record_begin(0));
        ASSERT_TRUE(file.archive().string_write("Name", String("old")));
        ASSERT_TRUE(file.record_end());

        const auto entries_write = [&](int32_t count) {
            for (int32_t i = 0; i < count; ++i)
                ASSERT_TRUE(archive.int_write(IndexedKey("E", i).data(), i));
        };
        // The refused size comes first, while the record with Name is still in place, so Name must
        // survive it. The accepted size then replaces the whole record, and Name must be gone.
        for (const int32_t count : { GLOB_ENTRY_COUNT_MAX + 1, GLOB_ENTRY_COUNT_MAX }) {
            SCOPED_TRACE(count);
            ASSERT_TRUE(file.record_begin(0));
            // The ASSERT inside the lambda ends only the lambda; this wrapper ends the test too
            // when one of them fails.
            ASSERT_NO_FATAL_FAILURE(entries_write(count));
            // Each int_write has succeeded by now, even the one over the limit, so the result of
            // record_end is the only sign that the record was refused.
            EXPECT_EQ(file.record_end(), count <= GLOB_ENTRY_COUNT_MAX);
            EXPECT_EQ(heap_problem(file), "");
            ASSERT_TRUE(file.record_read(0));
            archive.storing_set(false);
            int32_t last = -1;
            EXPECT_EQ(
                archive.int_read(IndexedKey("E", count - 1).data(), last), count <= GLOB_ENTRY_COUNT_MAX);
            String name;
            EXPECT_EQ(archive.string_read("Name", name), count > GLOB_ENTRY_COUNT_MAX);
            // The reads above switched storing off, and the writes of the next round need it on.
            archive.storing_set(true);
        }

        ASSERT_TRUE(file.record_begin(0));
        ASSERT_TRUE(archive.group_enter("G"));
        ASSERT_TRUE(archive.group_enter("T"));
        // The outer tables hold one entry each, so only the innermost one, two groups down, is
        // over the limit.
        ASSERT_NO_FATAL_FAILURE(entries_write(GLOB_ENTRY_COUNT_MAX + 1));
        archive.group_leave();
        archive.group_leave();
        EXPECT_FALSE(file.record_end());
        ASSERT_TRUE(file.record_read(0));
        archive.storing_set(false);
        int32_t last = -1;
        // The record written at the limit in the loop's second round must have outlived the
        // refused save, so its last entry is still found.
        EXPECT_TRUE(archive.int_read(IndexedKey("E", GLOB_ENTRY_COUNT_MAX - 1).data(), last));
    }

    // ---- Bad input ----

    TEST_F(RecordFileTest, OpenReportsMissingFilesAndWrongHeaders)
    {
        RecordFile file;
        EXPECT_EQ(file.open(folder.narrow("missing.dat"), false), RECORD_OPEN_FAILED);
        // The mark and both positions are right, but the file ends where the first block should
        // begin. The length is passed because the zero bytes would otherwise end the string early.
        folder.write("bad.dat", std::string("\x9E\xFA\x0A\x00\x00\x00\x0A\x00\x00\x00", 10));
        EXPECT_EQ(file.open(folder.narrow("bad.dat"), false), RECORD_OPEN_BAD_HEADER);
        EXPECT_FALSE(file.is_open());
        folder.write("short.dat", "\x9E");
        EXPECT_EQ(file.open(folder.narrow("short.dat"), false), RECORD_OPEN_BAD_HEADER);
        EXPECT_EQ(file.heap_open(folder.narrow("short.dat"), false), HEAP_OPEN_BAD_HEADER);
        // After a failed open there is no file behind the object, and reads, saves and allocations
        // have to report failure.
        EXPECT_FALSE(file.record_read(0));
        EXPECT_FALSE(file.record_begin(0));
        EXPECT_EQ(file.block_allocate(5), 0);
    }

    // Wraps a table of any content in an otherwise sound file with one record, so that open
    // succeeds and the bad bytes are met only by record_read. The table's block comes last, so its
    // size changes none of the positions before it.
    std::string one_record_file(const Bytes& table)
    {
        Bytes file;
        file.u16(0xFA9E).i32(10).i32(58);
        file.block(0xE9, 10, 10, 37, 0).u16(0xBCF1).i32(54).i32(1);
        file.block(0xE9, 4, 4, 58, 10).i32(75);
        file.block(0xE9, int32_t(table.text.size()), int32_t(table.text.size()), 0, 37).raw(table.text);
        return file.text;
    }

    TEST_F(RecordFileTest, HostileTablesAreRefused)
    {
        struct Case {
            const char* what;
            Bytes table;
            bool ok;
        };
        std::vector<Case> cases;
        cases.push_back({ "empty table", Bytes().i32(0), true });
        // A single entry follows the count, so the data runs out long before the declared number
        // is reached.
        cases.push_back(
            { "1,000,000 entries declared", Bytes().i32(1000000).u8(1).raw("a").u8(7 | 0x80).u8(1), false });
        cases.push_back(
            { "1,000,001 entries", Bytes().i32(1000001).u8(1).raw("a").u8(7 | 0x80).u8(1), false });
        cases.push_back({ "empty name", Bytes().i32(1).u8(0).u8(7 | 0x80).u8(1), false });
        cases.push_back({ "unknown type", Bytes().i32(1).u8(1).raw("a").u8(8 | 0x80).u8(1), false });
        cases.push_back({ "negative count", Bytes().i32(1).u8(1).raw("a").u8(46).i32(-1), false });
        cases.push_back({ "count zero", Bytes().i32(1).u8(1).raw("a").u8(46).i32(0), true });
        // The whole table is 11 bytes long, so no count of this size can be backed by data.
        cases.push_back({ "huge count", Bytes().i32(1).u8(1).raw("a").u8(81).i32(0x7FFFFFFF), false });
        cases.push_back({ "huge table count", Bytes().i32(1).u8(1).raw("a").u8(126).i32(0x10000000), false });
        // A 16-bit length of 0xFFFF announces a 32-bit length behind it; shorter texts, such as
        // the one of 50 below, use the 16 bits alone.
        cases.push_back({ "long text beyond limit",
            Bytes().i32(1).u8(1).raw("a").u8(103 | 0x80).u16(0xFFFF).i32(0x40000001), false });
        cases.push_back(
            { "negative code-3 length", Bytes().i32(1).u8(1).raw("a").u8(3 | 0x80).i32(-2), false });
        cases.push_back({ "code-3 text", Bytes().i32(1).u8(1).raw("a").u8(3 | 0x80).i32(2).raw("hi"), true });
        cases.push_back(
            { "text past the end", Bytes().i32(1).u8(1).raw("a").u8(103 | 0x80).u16(50).raw("hi"), false });
        Bytes deep;
        // Each level takes 7 bytes and opens a table inside the one before. With the empty
        // innermost table that makes 35,004 well-formed bytes, so the depth is the only reason to
        // refuse them.
        for (int i = 0; i < 5000; ++i)
            deep.i32(1).u8(1).raw("g").u8(126 | 0x80);
        deep.i32(0);
        cases.push_back({ "nesting 5000 deep", deep, false });

        for (Case& c : cases) {
            SCOPED_TRACE(c.what);
            folder.write("hostile.dat", one_record_file(c.table));
            RecordFile file;
            ASSERT_EQ(file.open(folder.narrow("hostile.dat"), true), RECORD_OPEN_OK);
            EXPECT_EQ(file.record_read(0), c.ok);
        }
    }

    TEST_F(RecordFileTest, TruncatedAndCorruptedFilesFailWithoutHarm)
    {
        RecordFile file;
        ASSERT_TRUE(file.create(path));
        for (int32_t n = 0; n < 3; ++n) {
            ASSERT_TRUE(file.record_begin(n));
            file.archive().storing_set(true);
            ASSERT_TRUE(file.archive().int_write("N", n));
            ASSERT_TRUE(file.archive().group_enter("G"));
            ASSERT_TRUE(file.archive().string_write("S", String("text")));
            file.archive().group_leave();
            ASSERT_TRUE(file.record_end());
        }
        file.close();
        const std::string good = folder.read("project.dat");

        // Tries reads and then a save on one damaged file. The results are ignored, because damage
        // may or may not hit something that a call looks at; getting through without a crash or a
        // hang is what counts.
        auto exercise = [&](const std::string& bytes) {
            const int32_t n_dummy = 1;
            folder.write("damaged.dat", bytes);
            RecordFile damaged;
            if (damaged.open(folder.narrow("damaged.dat"), false) != RECORD_OPEN_OK)
                return;
            // The undamaged file has records 0 to 2, so number 3 also tries a slot past its count.
            for (int32_t n = 0; n < 4; ++n)
                (void)damaged.record_read(n);
            // Writing into a damaged heap either works or fails; it never crashes or hangs.
            if (damaged.record_begin(1)) {
                (void)damaged.archive().int32_array_write("x", &n_dummy, 1);
                (void)damaged.record_end();
            }
        };
        // Covers every cut, from an empty file to one that lacks only its last byte.
        for (size_t length = 0; length < good.size(); ++length) {
            SCOPED_TRACE(length);
            exercise(good.substr(0, length));
        }
        for (size_t i = 0; i < good.size(); ++i) {
            // Zero and 0xFF may happen to equal the byte already there, but flipping bit 6 changes
            // it in every case.
            for (uint8_t value : { uint8_t(0), uint8_t(0xFF), uint8_t(good[i] ^ 0x40) }) {
                SCOPED_TRACE(i);
                std::string bytes = good;
                bytes[i] = char(value);
                exercise(bytes);
            }
        }
    }

#if defined(__SANITIZE_ADDRESS__)
    // The bytes of the allocations of 64 KiB and more while counting is on (the sanitizer's hooks).
    std::atomic<bool> g_counting { false };
    std::atomic<size_t> g_large_bytes { 0 };

    // Adds up requested sizes and subtracts nothing on free, so ten buffers of 1 MiB count as 10
    // MiB even if each is freed before the next. It runs as part of an allocation and may not
    // allocate itself, or it would be entered again.
    void large_allocation_count(const volatile void*, size_t size)
    {
        if (g_counting.load() && size >= (size_t(64) << 10))
            g_large_bytes += size;
    }

    // Hooks are installed as a pair; frees do not matter to a total of requested bytes.
    void free_ignore(const volatile void*) { }
#endif

    // A file written record by record, as a project is saved, keeps one write buffer the size its records
    // need: a small record costs no fresh megabyte of buffer.
    TEST_F(RecordFileTest, SmallRecordsShareOneSmallWriteBuffer)
    {
#if !defined(__SANITIZE_ADDRESS__)
        GTEST_SKIP() << "counts allocations through AddressSanitizer's hooks";
#else
        // Static, so that repeating the test in one process does not install the hooks a second
        // time.
        static const bool hooked
            = __sanitizer_install_malloc_and_free_hooks(large_allocation_count, free_ignore);
        ASSERT_TRUE(hooked);
        RecordFile file;
        ASSERT_TRUE(file.create(path));
        g_large_bytes = 0;
        // Switched on after create and off before the checks, so that only the saves are measured.
        g_counting = true;
        for (int32_t n = 0; n < 100; ++n) {
            ASSERT_TRUE(file.record_begin(n % 5));
            file.archive().storing_set(true);
            ASSERT_TRUE(file.archive().int_write("N", n));
            ASSERT_TRUE(file.record_end());
        }
        g_counting = false;
        // The limit holds for the 100 saves together, not for each one.
        EXPECT_LT(g_large_bytes.load(), size_t(RecordFile::WRITE_BUFFER_FLUSH))
            << "100 small records took " << g_large_bytes.load() << " bytes of large buffers";
        file.close();
        ASSERT_EQ(file.open(path, true), RECORD_OPEN_OK);
        // The last save had n = 99, and 99 % 5 = 4, so record 4 is the one that holds 99.
        ASSERT_TRUE(file.record_read(4));
        file.archive().storing_set(false);
        int32_t last = 0;
        EXPECT_TRUE(file.archive().int_read("N", last));
        EXPECT_EQ(last, 99);
#endif
    }

    // ---- Model test ----

    struct ModelEntry {
        int32_t type;
        std::vector<std::string> elements; // raw element bytes, or texts
    };
    using ModelRecord = std::map<std::string, ModelEntry>;

    // Writes a model record through the archive's array calls. Those take one contiguous array, so
    // the raw bytes of numbers are joined first, while texts are turned into String objects.
    void write_model_record(RecordFileArchive& archive, const ModelRecord& record)
    {
        for (auto& [name, entry] : record) {
            const int32_t count = int32_t(entry.elements.size());
            if (entry.type == GLOB_TEXT) {
                std::vector<String> texts;
                for (auto& e : entry.elements)
                    texts.push_back(String(e.c_str()));
                ASSERT_TRUE(archive.string_array_write(name.c_str(), texts.data(), count));
            } else {
                std::string joined;
                for (auto& e : entry.elements)
                    joined += e;
                const bool ok = entry.type == GLOB_INT8 ? archive.int8_array_write(
                                    name.c_str(), reinterpret_cast<const int8_t*>(joined.data()), count)
                    : entry.type == GLOB_INT32 ? archive.int32_array_write(
                          name.c_str(), reinterpret_cast<const int32_t*>(joined.data()), count)
                                               : archive.double_array_write(name.c_str(),
                                                   reinterpret_cast<const double*>(joined.data()), count);
                ASSERT_TRUE(ok);
            }
        }
    }

    // Names the first difference, or returns an empty string if there is none. The counts are
    // compared first because the walk goes over the model's names and would miss an extra entry in
    // the table.
    std::string record_problem(const GlobTable& table, const ModelRecord& record)
    {
        if (table.count() != int32_t(record.size()))
            return "entry count";
        for (auto& [name, entry] : record) {
            const GlobBucket* bucket = const_cast<GlobTable&>(table).find(String(name.c_str()));
            if (!bucket || bucket->type() != entry.type || bucket->count() != int32_t(entry.elements.size()))
                return "entry " + name;
            for (size_t i = 0; i < entry.elements.size(); ++i) {
                const std::string& e = entry.elements[i];
                // Numbers are compared as bytes, so a random double that happens to be a NaN still
                // matches itself. Each element string is as long as the type is wide, which makes
                // i * e.size() the element's offset.
                if (entry.type == GLOB_TEXT) {
                    if (std_of(bucket->texts()[i]) != e)
                        return "text of " + name;
                } else if (std::memcmp(static_cast<const char*>(bucket->elements()) + i * e.size(), e.data(),
                               e.size())
                    != 0) {
                    return "value of " + name;
                }
            }
        }
        return "";
    }

    TEST_F(RecordFileTest, RandomOperationsKeepTheHeapAndEveryRecordIntact)
    {
        // The fixed seed makes a run repeatable, so the step number in a failure leads back to the
        // same operation.
        std::mt19937 random(12345);
        auto below = [&](int32_t n) { return int32_t(random() % uint32_t(n)); };
        std::map<int32_t, ModelRecord> model;
        RecordFile file;
        ASSERT_TRUE(file.create(path));
        // One more than the highest number written so far; freeing a record does not lower it.
        int32_t record_count = 0;
        for (int step = 0; step < 10000; ++step) {
            SCOPED_TRACE(step);
            const int32_t n = below(24);
            // Of ten values, five write, two free, two read, and one closes and reopens the file.
            const int32_t action = below(10);
            if (action < 5) {
                ModelRecord record;
                const int32_t entries = below(8);
                for (int32_t e = 0; e < entries; ++e) {
                    ModelEntry entry;
                    const int32_t kind = below(4);
                    entry.type = kind == 0 ? GLOB_INT8
                        : kind == 1        ? GLOB_INT32
                        : kind == 2        ? GLOB_DOUBLE
                                           : GLOB_TEXT;
                    // Three times in four this gives 1 to 3 elements, otherwise up to 300, so a
                    // rewrite may need a far larger or smaller block than before.
                    const int32_t count = 1 + (below(4) == 0 ? below(300) : below(3));
                    for (int32_t i = 0; i < count; ++i) {
                        std::string element;
                        if (entry.type == GLOB_TEXT) {
                            // Made of letters only, since write_model_record passes texts on
                            // through c_str(), where a zero byte would cut them short.
                            element.assign(
                                size_t(below(4) == 0 ? below(2000) : below(20)), char('a' + below(26)));
                        } else {
                            element.resize(size_t(glob_type_width(entry.type)));
                            for (char& c : element)
                                c = char(below(256));
                        }
                        entry.elements.push_back(element);
                    }
                    // A name drawn twice replaces the earlier entry, so the record may end up with
                    // fewer entries than were drawn.
                    record["e" + std::to_string(below(50))] = entry;
                }
                ASSERT_TRUE(file.record_begin(n));
                write_model_record(file.archive(), record);
                ASSERT_TRUE(file.record_end());
                model[n] = record;
                if (n >= record_count)
                    record_count = n + 1;
            } else if (action < 7) {
                // The result depends on the count alone. If only record 5 was ever written,
                // freeing 3 returns true although it held nothing, and freeing 6 returns false.
                EXPECT_EQ(file.record_free(n), n < record_count);
                model.erase(n);
            } else if (action < 9) {
                // A record saved without entries still counts as present, unlike one that was
                // freed.
                const bool present = model.count(n) != 0;
                ASSERT_EQ(file.record_read(n), present);
                if (present) {
                    ASSERT_EQ(record_problem(file.loaded_table(), model[n]), "");
                }
            } else {
                // Reopening drops what the object held in memory, so the steps after it rely on
                // what reached the file.
                file.close();
                ASSERT_EQ(file.open(path, false), RECORD_OPEN_OK);
            }
            // The check walks the whole heap and index; every tenth step makes 1,000 walks instead
            // of 10,000.
            if (step % 10 == 0) {
                ASSERT_EQ(heap_problem(file), "");
            }
        }
        file.close();
        ASSERT_EQ(file.open(path, true), RECORD_OPEN_OK);
        ASSERT_EQ(heap_problem(file), "");
        // The last pass reads back each record the model still has, including those that no random
        // read has touched.
        for (auto& [n, record] : model) {
            SCOPED_TRACE(n);
            ASSERT_TRUE(file.record_read(n));
            EXPECT_EQ(record_problem(file.loaded_table(), record), "");
        }
    }

} // namespace

} // namespace record_file_test
