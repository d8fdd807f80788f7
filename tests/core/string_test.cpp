/*
 * Pins down String's storage rules: how length, capacity and the two zero bytes behind the text
 * relate, when a block is kept or replaced, and what edits do with positions and counts outside
 * the text. Many tests run a table of cases from a fresh String and finish with
 * expect_well_formed, which checks the block rules after an edit. Out-of-memory cases swap in a
 * failing realloc through FailingHeap, and fatal ones run as death tests, since the process exits.
 * Exact capacities are expected, so a change to the growth formulas shows up here.
 */
#include "framework/core/memory.h"
#include "framework/core/string.h"

#include <cstdlib>
#include <cstring>
#include <gmock/gmock.h>
#include <gtest/gtest.h>
#include <string>
#include <string_view>

namespace string_test {

using testing::ExitedWithCode;
using testing::HasSubstr;

namespace {

    // The length comes from length(), so zero bytes inside the text take part in comparisons. The
    // view owns nothing and must not outlive the String or an edit that moves its block.
    std::string_view bytes_of(const String& text)
    {
        return std::string_view(text.data(), static_cast<size_t>(text.length()));
    }

    // The 16-bit zero behind the data, and the block rules.
    void expect_well_formed(const String& text)
    {
        // Capacity 0 stands for having no block. data() must still give a readable empty text
        // then, so callers need no null check.
        if (text.capacity() == 0) {
            EXPECT_EQ(text.length(), 0);
            EXPECT_STREQ(text.data(), "");
            return;
        }
        // Capacity includes the two zero bytes, so a text of 10 bytes needs at least 12.
        EXPECT_GE(text.capacity(), text.length() + 2);
        EXPECT_EQ(text.data()[text.length()], 0);
        EXPECT_EQ(text.data()[text.length() + 1], 0);
    }

    bool g_heap_fails = false;

    void* failing_realloc(void* block, size_t size)
    {
        return g_heap_fails ? nullptr : std::realloc(block, size);
    }

    // Makes reallocation fail for the lifetime of the object. The destructor clears the flag and
    // the hook without remembering earlier values, so an inner instance would end the effect of an
    // outer one. A String that should hold text during the failure has to be built before it.
    class FailingHeap {
    public:
        FailingHeap()
        {
            g_heap_fails = true;
            memory_realloc_function_set(failing_realloc);
        }
        ~FailingHeap()
        {
            g_heap_fails = false;
            memory_realloc_function_set(nullptr);
        }
    };

} // namespace

TEST(StringTest, EmptyStringsHaveNoBlockAndReadAsEmptyText)
{
    // The casts choose between the narrow and the wide constructor for a null pointer.
    const String made_empty[] = { String(), String(static_cast<const char*>(nullptr)), String(""),
        String(static_cast<const char16_t*>(nullptr)), String(u"") };
    for (const String& text : made_empty) {
        EXPECT_EQ(text.capacity(), 0);
        EXPECT_EQ(text.length(), 0);
        EXPECT_STREQ(text.data(), "");
        EXPECT_EQ(text.data_wide()[0], 0);
    }
}

TEST(StringTest, LengthOperationsFollowTheCapacityRules)
{
    struct Row {
        const char* name;
        void (*change)(String&);
        int32_t expected_length;
        int32_t expected_capacity;
    };
    // Capacity is the length plus room that depends on the operation. set_length adds 2 below 64,
    // 40 from 64 and 1024 for the 20000 case: 63 gives 65, 64 gives 104, 20000 gives 21024. The
    // exact and tight forms add just the 2 zero bytes. Slack given by the caller already covers
    // those zeros, so 10 with slack 100 gives 110, while slack 0 is raised to 2. reserve takes the
    // capacity itself, hence reserve(5) leaves 5 - 2 = 3 bytes of text.
    const Row rows[] = {
        { "append abc to empty", [](String& s) { s.append_bytes("abc", 3); }, 3, 20 },
        { "set_length 3", [](String& s) { s.set_length(3); }, 3, 5 },
        { "set_length 63", [](String& s) { s.set_length(63); }, 63, 65 },
        { "set_length 64", [](String& s) { s.set_length(64); }, 64, 104 },
        { "set_length 100", [](String& s) { s.set_length(100); }, 100, 140 },
        { "set_length 16383", [](String& s) { s.set_length(16383); }, 16383, 16423 },
        { "set_length 20000", [](String& s) { s.set_length(20000); }, 20000, 21024 },
        { "set_length 0 clears", [](String& s) { s.set_length(10), s.set_length(0); }, 0, 0 },
        { "set_length -1 clears", [](String& s) { s.set_length(10), s.set_length(-1); }, 0, 0 },
        { "set_length_exact 10", [](String& s) { s.set_length_exact(10); }, 10, 12 },
        { "set_length_exact same length reallocates",
            [](String& s) { s.set_length(100), s.set_length_exact(100); }, 100, 102 },
        { "set_length_grow small slack", [](String& s) { s.set_length_grow(10, 0); }, 10, 12 },
        { "set_length_grow slack 100", [](String& s) { s.set_length_grow(10, 100); }, 10, 110 },
        { "set_length_grow never shrinks", [](String& s) { s.set_length(5000), s.set_length_grow(10, 0); },
            10, 5040 },
        { "try_set_length_tight", [](String& s) { s.try_set_length_tight(100); }, 100, 102 },
        { "try_set_length", [](String& s) { s.try_set_length(100); }, 100, 140 },
        { "set_length_exact_wide", [](String& s) { s.set_length_exact_wide(5); }, 10, 12 },
        { "compact", [](String& s) { s.set_length(100), s.set_length(90), s.compact(); }, 90, 92 },
        { "compact of empty clears", [](String& s) { s.reserve(50), s.compact(); }, 0, 0 },
        { "reserve keeps the length", [](String& s) { s.set_length(10), s.reserve(500); }, 10, 500 },
        { "reserve below the text keeps what fits", [](String& s) { s.set_length(10), s.reserve(5); }, 3, 5 },
        { "reserve_at_least grows", [](String& s) { s.set_length(10), s.reserve_at_least(300); }, 10, 300 },
        { "reserve_at_least never shrinks", [](String& s) { s.set_length(100), s.reserve_at_least(50); }, 100,
            140 },
        { "reserve_at_least on empty", [](String& s) { s.reserve_at_least(8); }, 0, 8 },
        { "empty keeps the block", [](String& s) { s.set_length(100), s.empty(); }, 0, 140 },
        { "empty_with_room", [](String& s) { s.set_length(10), s.empty_with_room(30); }, 0, 32 },
        { "extend_to", [](String& s) { s.set_length(10), s.extend_to(50, 10); }, 50, 60 },
        { "extend_to never shortens", [](String& s) { s.set_length(10), s.extend_to(5, 10); }, 10, 12 },
        { "append_room", [](String& s) { s.set_length(10), s.append_room(5); }, 15, 17 },
        { "append_space_wide", [](String& s) { s.append_space_wide(3); }, 6, 8 },
    };
    for (const Row& row : rows) {
        SCOPED_TRACE(row.name);
        String text;
        row.change(text);
        EXPECT_EQ(text.length(), row.expected_length);
        EXPECT_EQ(text.capacity(), row.expected_capacity);
        expect_well_formed(text);
    }
}

// A length of 3990 calls for 3990 + 40 = 4030 bytes, 970 below the 5000 at hand, so the block
// stays. A length of 3900 calls for 3940, which is 1060 below and past the limit of 1024, so the
// block is cut to that size.
TEST(StringTest, SetLengthShrinksOnlyMoreThan1024BytesBelowTheCapacity)
{
    String text;
    text.set_length(4000);
    text.reserve(5000);
    ASSERT_EQ(text.capacity(), 5000);
    const char* block = text.data();
    text.set_length(3990);
    EXPECT_EQ(text.capacity(), 5000);
    EXPECT_EQ(text.data(), block);
    text.set_length(3900);
    EXPECT_EQ(text.capacity(), 3940);
    expect_well_formed(text);
}

TEST(StringTest, RepeatedAppendsRoughlyDoubleTheCapacity)
{
    // {length at which the block is reallocated, capacity then}: length + string_edit_slack(length).
    const std::pair<int32_t, int32_t> reallocations[] = {
        { 1, 16 },
        { 15, 44 },
        { 43, 100 },
        { 99, 212 },
        { 211, 470 },
        { 469, 986 },
        { 985, 2018 },
        { 2017, 4082 },
        { 4081, 8210 },
        { 8209, 16514 },
        { 16513, 35074 },
        { 35073, 72194 },
        { 72193, 146434 },
        { 146433, 294914 },
    };
    String text;
    int32_t capacity = 0;
    size_t next = 0;
    // Appending byte by byte catches the exact length at which the block grows. Capacity 16 holds
    // 14 bytes and the two zeros, so the 15th byte forces a reallocation to 15 + 29 = 44.
    for (int32_t n = 1; n <= 200000; ++n) {
        text.append_bytes("x", 1);
        if (text.capacity() != capacity) {
            SCOPED_TRACE(n);
            // Stops the test before an unexpected extra reallocation would index past the table.
            ASSERT_LT(next, std::size(reallocations));
            EXPECT_EQ(n, reallocations[next].first);
            EXPECT_EQ(text.capacity(), reallocations[next].second);
            capacity = text.capacity();
            ++next;
        }
    }
    // Fails if fewer reallocations happened than the table lists.
    EXPECT_EQ(next, std::size(reallocations));
    expect_well_formed(text);
}

TEST(StringTest, CapacityHelpers)
{
    // The values sit on both sides of the steps: 2 extra bytes at 63, 40 at 64, still 40 at 16383,
    // then 1024 at 16384.
    const std::pair<int32_t, int32_t> capacities[]
        = { { 0, 2 }, { 63, 65 }, { 64, 104 }, { 16383, 16423 }, { 16384, 17408 } };
    for (auto [n, expected] : capacities) {
        SCOPED_TRACE(n);
        EXPECT_EQ(string_capacity_for_length(n), expected);
    }
    // Slack is the length plus a margin that rises in steps: 14 up to 127, 48 from 128, 96 from
    // 4096 and 2048 from 16384. So 127 gives 141 and 128 gives 176. Adding it to the length again
    // is what roughly doubles a block.
    const std::pair<int32_t, int32_t> slacks[] = { { 3, 17 }, { 127, 141 }, { 128, 176 }, { 4095, 4143 },
        { 4096, 4192 }, { 16383, 16479 }, { 16384, 18432 } };
    for (auto [n, expected] : slacks) {
        SCOPED_TRACE(n);
        EXPECT_EQ(string_edit_slack(n), expected);
    }
}

TEST(StringTest, SpliceOpensAGapOrRefuses)
{
    struct Row {
        int32_t pos;
        int32_t count;
        int32_t new_count;
        bool expected_result;
        const char* expected_text; // the gap shows as '_'
    };
    // A call that would neither remove nor add anything is refused, as are a position outside 0 to
    // 6 and a negative new_count; the text then stays as it was. Otherwise count is fitted to the
    // text: 100 at position 4 removes 2 bytes, and -5 counts as 0. With 0x7fffffff at position 5,
    // pos + count would overflow 32 bits, so the limit must be worked out without that sum.
    const Row rows[] = {
        { 6, 0, 0, false, "abcdef" },
        { 0, 0, 0, false, "abcdef" },
        { 7, 0, 1, false, "abcdef" },
        { -1, 0, 1, false, "abcdef" },
        { 0, 1, -1, false, "abcdef" },
        { 2, 2, 0, true, "abef" },
        { 2, 2, 3, true, "ab___ef" },
        { 2, 2, 2, true, "ab__ef" },
        { 6, 0, 2, true, "abcdef__" },
        { 0, 0, 2, true, "__abcdef" },
        { 4, 100, 1, true, "abcd_" },
        { 3, -5, 1, true, "abc_def" },
        { 0, 0x7fffffff, 0, true, "" },
        { 5, 0x7fffffff, 0, true, "abcde" },
    };
    for (const Row& row : rows) {
        SCOPED_TRACE(testing::Message() << row.pos << "," << row.count << "," << row.new_count);
        String text("abcdef");
        EXPECT_EQ(text.splice(row.pos, row.count, row.new_count), row.expected_result);
        // Fills the gap so that the comparison does not depend on what splice leaves in it. The
        // test on new_count also avoids using buffer() in the row that empties the text.
        if (row.expected_result && row.new_count > 0)
            memset(text.buffer() + row.pos, '_', static_cast<size_t>(row.new_count));
        EXPECT_EQ(bytes_of(text), row.expected_text);
        expect_well_formed(text);
    }
}

TEST(StringTest, DeletingEverythingFreesTheBlock)
{
    String text("abcdef");
    EXPECT_TRUE(text.replace_bytes(0, 0x7fffffff, nullptr, 0));
    EXPECT_EQ(text.capacity(), 0);
    // buffer() is null without a block, unlike data(), which still points to an empty text.
    EXPECT_EQ(text.buffer(), nullptr);
}

TEST(StringTest, ReplaceBytesReadsAnOwnSourceAsItWasBeforeTheEdit)
{
    String text("abcdef");
    // Opening room for one more byte shifts "bcdef" to the right. Reading the source at its old
    // offset after that would pick up "cd" instead of "de".
    EXPECT_TRUE(text.replace_bytes(0, 1, text.data() + 3, 2));
    EXPECT_EQ(bytes_of(text), "debcdef");

    String doubled("abc");
    doubled.append(doubled);
    EXPECT_EQ(bytes_of(doubled), "abcabc");

    // A long own source that makes the block move.
    std::string long_text(1000, 'q');
    long_text += "end";
    String moved(long_text.c_str());
    // Leaves no spare room, so doubling the text needs a larger block. The source pointer aims
    // into the old block, whose bytes must stay readable until they are copied.
    moved.compact();
    EXPECT_TRUE(moved.replace_bytes(0, 0, moved.data(), moved.length()));
    EXPECT_EQ(bytes_of(moved), long_text + long_text);
    expect_well_formed(moved);
}

TEST(StringTest, Inserts)
{
    String text("abcdef");
    EXPECT_TRUE(text.insert_fill('-', 2, 3));
    EXPECT_EQ(bytes_of(text), "abc--def");
    // The text is 8 bytes long now, so position 9 lies beyond its end; position 8 would still be
    // an append.
    EXPECT_FALSE(text.insert_fill('-', 2, 9));
    EXPECT_TRUE(text.insert_string_part(0, String("XYZ"), 2));
    EXPECT_EQ(bytes_of(text), "XYabc--def");
    EXPECT_TRUE(text.insert_string_part(0, text, 2));
    EXPECT_EQ(bytes_of(text), "XYXYabc--def");
    // Position 12 equals the length, so the gap opens at the end. The pointer leads to bytes the
    // caller must fill, and a later edit may move the block.
    char* gap = text.insert_space(12, 2);
    ASSERT_NE(gap, nullptr);
    memcpy(gap, "!!", 2);
    EXPECT_EQ(bytes_of(text), "XYXYabc--def!!");
    EXPECT_TRUE(text.replace_cstr(0, 4, "<>"));
    EXPECT_EQ(bytes_of(text), "<>abc--def!!");
    // The pieces keep their order in front of the text, an empty one adds nothing, and the null
    // pointer ends the list.
    EXPECT_TRUE(text.prepend_cstrs("1", "", "23", nullptr));
    EXPECT_EQ(bytes_of(text), "123<>abc--def!!");
    expect_well_formed(text);

    // Positions and counts are in 16-bit units here. The text goes from "ad" to "abcd", "abcde"
    // and "xyabcde", 7 units, which is why position 8 is refused. Inserting an empty text also
    // returns false.
    String wide(u"ad");
    EXPECT_TRUE(wide.insert_wide(u"bc", 1));
    EXPECT_TRUE(wide.insert_wide_char(u'e', 4));
    EXPECT_TRUE(wide.insert_wide_n(u"xyz", 0, 2));
    EXPECT_FALSE(wide.insert_wide(u"", 0));
    EXPECT_FALSE(wide.insert_wide_char(u'!', 8));
    EXPECT_TRUE(wide.prepend_wcstrs(u"<", u">", nullptr));
    EXPECT_EQ(std::u16string_view(wide.data_wide(), static_cast<size_t>(wide.length_wide())), u"<>xyabcde");
    // Doubling this count to get bytes would overflow 32 bits, so it has to be cut to the
    // remaining units first.
    EXPECT_TRUE(wide.splice_wide(2, 0x7fffffff, 0));
    EXPECT_EQ(std::u16string_view(wide.data_wide()), u"<>");
}

TEST(StringTest, ElementAccess)
{
    String text("abcdef");
    EXPECT_EQ(text.byte_at(0), 'a');
    // Reading outside the text gives 0, which a caller cannot tell from a zero byte stored in it.
    EXPECT_EQ(text.byte_at(6), 0);
    EXPECT_EQ(text.byte_at(-1), 0);
    EXPECT_EQ(text.pointer_at(5), text.data() + 5);
    EXPECT_EQ(text.pointer_at(6), nullptr);
    EXPECT_TRUE(text.set_byte_at(1, 'B'));
    EXPECT_FALSE(text.set_byte_at(6, 'x'));
    text[2] = 'C';
    EXPECT_EQ(bytes_of(text), "aBCdef");
    EXPECT_TRUE(text.contains_pointer(text.data()));
    // The end of the text, where the zeros begin, does not count as inside.
    EXPECT_FALSE(text.contains_pointer(text.data() + 6));

    String wide(u"xyz");
    EXPECT_EQ(wide.wide_at(2), u'z');
    EXPECT_EQ(wide.wide_at(3), 0);
    EXPECT_TRUE(wide.set_wide_at(0, u'X'));
    EXPECT_FALSE(wide.set_wide_at(3, u'!'));
    EXPECT_EQ(*wide.wide_pointer_at(0), u'X');
    EXPECT_EQ(wide.wide_pointer_at(3), nullptr);
}

TEST(StringTest, IndexOutsideTheTextIsFatal)
{
    // Index 6 is the length itself. byte_at and set_byte_at put up with it, but operator[] returns
    // a reference and ends the process instead. EXPECT_EXIT runs the statement in a child process
    // and matches its error output.
    for (int32_t index : { 6, -1 }) {
        SCOPED_TRACE(index);
        EXPECT_EXIT(
            {
                String text("abcdef");
                text[index] = 'x';
            },
            ExitedWithCode(1), HasSubstr("Internal Fatal Error\r\nModule: cv_core\r\nLine: 20419\n"));
    }
}

TEST(StringTest, CopyingOut)
{
    String text("abcdef");
    EXPECT_FALSE(text.range_invalid(0, 6));
    // Positions 1 to 6 would end at 7, one past the 6 bytes of text. An empty range is invalid as
    // well.
    EXPECT_TRUE(text.range_invalid(1, 6));
    EXPECT_TRUE(text.range_invalid(0, 0));
    EXPECT_TRUE(text.range_invalid(-1, 2));
    // The dashes reveal any byte written beyond the copied ones: read_bytes_at and copy_to add no
    // zero.
    char out[8] = "-------";
    EXPECT_TRUE(text.read_bytes_at(out, 2, 3));
    EXPECT_STREQ(out, "cde----");
    EXPECT_FALSE(text.read_bytes_at(out, 5, 2));
    char copy[8] = "-------";
    // A count above the length is cut to 6 here, whereas read_bytes_at refuses a range that runs
    // past the end.
    EXPECT_TRUE(text.copy_to(copy, 100));
    EXPECT_STREQ(copy, "abcdef-");
    EXPECT_FALSE(String().copy_to(copy, 5));
    EXPECT_FALSE(text.copy_to(nullptr, 5));
    // The comparison reads up to a zero unit, so copy_to_wide must write one after the 3 copied
    // units. The destination therefore needs room for count + 1.
    char16_t units[4] = { u'-', u'-', u'-', u'-' };
    EXPECT_TRUE(String(u"hello").copy_to_wide(units, 3));
    EXPECT_EQ(std::u16string_view(units), u"hel");
}

TEST(StringTest, Extraction)
{
    struct Row {
        int32_t pos;
        int32_t count;
        const char* expected;
    };
    // A negative position moves to 0 without shortening the count, so -5 with 3 gives "abc" and
    // not an empty text.
    const Row rows[] = { { -5, 3, "abc" }, { 4, 100, "ef" }, { 6, 1, "" }, { 1, 0, "" },
        { 0, 0x7fffffff, "abcdef" }, { 2, 2, "cd" } };
    const String text("abcdef");
    for (const Row& row : rows) {
        SCOPED_TRACE(testing::Message() << row.pos << "," << row.count);
        EXPECT_EQ(bytes_of(text.mid(row.pos, row.count)), row.expected);
        String target("old");
        // mid_into takes the count before the position, the reverse of mid. It returns false for
        // an empty result but still replaces the old target text.
        EXPECT_EQ(text.mid_into(target, row.count, row.pos), *row.expected != 0);
        EXPECT_EQ(bytes_of(target), row.expected);
        String kept("abcdef");
        kept.keep_range(row.pos, row.count);
        EXPECT_EQ(bytes_of(kept), row.expected) << "keep_range keeps what mid gives";
        String same("abcdef");
        // Source and target are the same object, so the range has to be taken before the old text
        // is given up.
        same.mid_into(same, row.count, row.pos);
        EXPECT_EQ(bytes_of(same), row.expected);
        expect_well_formed(same);
    }
    const String wide(u"abcdef");
    String wide_mid = wide.mid_wide(-1, 3);
    EXPECT_EQ(std::u16string_view(wide_mid.data_wide()), u"abc");
    String wide_kept(u"abcdef");
    wide_kept.keep_range_wide(2, 2);
    EXPECT_EQ(std::u16string_view(wide_kept.data_wide()), u"cd");
}

TEST(StringTest, TransferOfOwnership)
{
    String source("abc");
    String target("xyz");
    target.take(source);
    EXPECT_EQ(bytes_of(target), "abc");
    EXPECT_EQ(source.buffer(), nullptr);
    EXPECT_EQ(source.length(), 0);
    EXPECT_EQ(source.capacity(), 0);

    String other("def");
    target.move_assign(other);
    EXPECT_EQ(bytes_of(target), "def");
    EXPECT_EQ(other.buffer(), nullptr);
    EXPECT_EQ(other.capacity(), 0);

    // Taking from itself must not clear the text it is about to keep.
    target.take(target);
    EXPECT_EQ(bytes_of(target), "def");

    EXPECT_EQ(String().detach(), nullptr);
    // After detach the caller owns the block. Ownership passes on to adopted below, so block must
    // not be freed here.
    char* block = target.detach();
    EXPECT_STREQ(block, "def");
    EXPECT_EQ(target.capacity(), 0);

    String adopted;
    // The length given to adopt decides where the text ends: 2 of the 3 bytes stay, with capacity
    // 2 + 2 = 4 whatever the size of the block was.
    adopted.adopt(block, 2);
    EXPECT_EQ(bytes_of(adopted), "de");
    EXPECT_EQ(adopted.capacity(), 4);
    expect_well_formed(adopted);

    String freed("zz");
    // With length 0 the String ends up without a block, even though one was handed over.
    freed.adopt(malloc(16), 0);
    EXPECT_EQ(freed.capacity(), 0);
    freed.adopt(nullptr, 5);
    EXPECT_EQ(freed.capacity(), 0);

    String a("first");
    String b("second");
    String::swap(a, b);
    EXPECT_EQ(bytes_of(a), "second");
    EXPECT_EQ(bytes_of(b), "first");

    String moved_from("moved");
    String moved_to(std::move(moved_from));
    EXPECT_EQ(bytes_of(moved_to), "moved");
}

TEST(StringTest, UpdateLengthAfterWritingIntoTheBuffer)
{
    String text;
    text.reserve(20);
    // The 12 bytes are 11 characters and the closing zero of the literal. update_length stops at
    // the first zero, so the length is 7 and "hij" drops out of the text.
    memcpy(text.buffer(), "abcdefg\0hij", 12);
    text.update_length();
    EXPECT_EQ(text.length(), 7);
    expect_well_formed(text);

    String full;
    full.reserve(6);
    // No zero is left to find, so the search must stop at 6 - 2 = 4 and the two zeros have to be
    // written again.
    memset(full.buffer(), 'x', 6);
    full.update_length();
    EXPECT_EQ(full.length(), 4) << "never more than capacity - 2";
    expect_well_formed(full);

    String wide;
    wide.reserve(10);
    memcpy(wide.buffer(), u"abcd", 8);
    // Overwrites the place of the closing zero. The length must then come from the capacity: 10 -
    // 2 = 8 bytes.
    memset(wide.buffer() + 8, 'x', 2);
    wide.update_length_wide();
    EXPECT_EQ(wide.length(), 8);

    String none;
    none.update_length();
    EXPECT_EQ(none.length(), 0);
}

TEST(StringTest, WidthConversions)
{
    String text("abc");
    ASSERT_NE(text.widen(), nullptr);
    EXPECT_EQ(std::u16string_view(text.data_wide()), u"abc");
    EXPECT_EQ(text.length(), 6);
    String empty;
    EXPECT_EQ(empty.widen(), nullptr);

    text.narrow();
    EXPECT_EQ(bytes_of(text), "abc");

    String odd;
    // Five bytes are two full units and a lone 'c'. The odd byte is kept as a character of its
    // own.
    odd.assign_bytes("a\0b\0c", 5);
    odd.narrow();
    EXPECT_EQ(bytes_of(odd), "abc");

    String target;
    String(u"xyz").narrow_copy(target);
    EXPECT_EQ(bytes_of(target), "xyz");

    String pairs("abcde");
    pairs.swap_byte_pairs();
    // The fifth byte has no partner and stays in place.
    EXPECT_EQ(bytes_of(pairs), "badce");
}

TEST(StringTest, TryFormsLeaveTheStringUnchangedWhenMemoryCannotBeHad)
{
    String text("abc");
    const char* block = text.data();
    {
        // The String is built before the heap starts to fail, and the inner block ends the failure
        // before the checks. Its capacity of 20 cannot hold 1000 bytes, so each of these calls has
        // to ask for memory.
        FailingHeap heap;
        EXPECT_EQ(text.try_set_length(1000), nullptr);
        EXPECT_EQ(text.try_set_length_tight(1000), nullptr);
        EXPECT_EQ(text.try_reserve(1000), nullptr);
        EXPECT_EQ(text.try_append_space(1000), nullptr);
        EXPECT_EQ(text.try_set_length_wide(1000), nullptr);
        // Returns no result to test. It drops the text even when the larger block is refused,
        // which is why the length is 0 below.
        text.empty_with_room(1000);
    }
    EXPECT_EQ(text.data(), block);
    EXPECT_EQ(text.length(), 0) << "empty_with_room keeps the old block, emptied";
    EXPECT_EQ(text.capacity(), 20);
    expect_well_formed(text);
}

TEST(StringTest, LengthOperationsEndInTheOutOfMemoryReportWithTheRequestedCapacity)
{
    // The report names the capacity, not the length asked for: 100 + 40 = 140, or 0x8C. The
    // failing heap is set up inside the statement so that it acts in the child process.
    EXPECT_EXIT(
        {
            String text;
            FailingHeap heap;
            text.set_length(100);
        },
        ExitedWithCode(1),
        HasSubstr("Out Of Memory.\r\nAdvice: Make sure the hard drive is not full.\r\n"
                  "Requested size = 140 (0x0000008C)\r\n"));
    // reserve passes its argument on as the capacity, so 5000 is reported without added room.
    EXPECT_EXIT(
        {
            String text("abc");
            FailingHeap heap;
            text.reserve(5000);
        },
        ExitedWithCode(1), HasSubstr("Requested size = 5000 (0x00001388)\r\n"));
}

TEST(StringTest, LengthsBeyond32BitsCannotBeHad)
{
    EXPECT_EXIT(
        {
            String text;
            text.set_length(0x7ffffff0);
        },
        ExitedWithCode(1), HasSubstr("Requested size = 2147484656 (0x800003F0)"));
}

// Room reserved ahead is kept while appends fill it: a long run of small appends into a reserved block
// moves nothing (a set_length that shrinks a far larger block must not undo the reservation).
TEST(StringTest, AppendRoomKeepsTheReservedBlock)
{
    String text;
    // At most 7000 of 1048576 bytes get used, far more than 1024 below the capacity, so going
    // through the shrinking rule of set_length would give the block away.
    text.reserve(1 << 20);
    const char* block = text.data();
    for (int i = 0; i < 1000; ++i)
        memcpy(text.append_room(7), "record!", 7);
    EXPECT_EQ(text.length(), 7000);
    EXPECT_EQ(text.capacity(), 1 << 20);
    EXPECT_EQ(text.data(), block);
    EXPECT_EQ(std::string(text.data() + 6993, 7), "record!");
}

TEST(StringTest, SpaceOperations)
{
    String text("ab");
    EXPECT_EQ(text.append_space(-1), nullptr);
    // Room for 0 bytes is a valid request and gives the end of the text, while a negative count
    // gives null.
    EXPECT_EQ(text.append_room(0), text.data() + 2);
    char* space = text.append_space(2);
    ASSERT_NE(space, nullptr);
    memcpy(space, "cd", 2);
    EXPECT_EQ(bytes_of(text), "abcd");
    char* more = text.try_append_space(1);
    ASSERT_NE(more, nullptr);
    *more = 'e';
    EXPECT_EQ(bytes_of(text), "abcde");
    EXPECT_EQ(text.try_append_space(-1), nullptr);
    text.terminate();
    expect_well_formed(text);
    // Null here does not mean that the text was lost; the next check finds it unchanged.
    EXPECT_EQ(text.reserve(0), nullptr);
    EXPECT_EQ(bytes_of(text), "abcde");
}

} // namespace string_test
