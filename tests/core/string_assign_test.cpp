/*
 * Checks how String is assigned, appended to and joined, in its narrow and its wide form. Most
 * cases are table rows: each starts from a known text, runs one operation through a function
 * pointer and compares the content, the capacity where it matters, and the layout rules in
 * expect_well_formed(). The remaining tests cover sources inside the String's own block, a heap
 * that refuses memory, and source texts that cannot be read.
 */
#include "framework/containers/deque.h"
#include "framework/core/memory.h"
#include "framework/core/string.h"

#include <cstdlib>
#include <cstring>
#include <gtest/gtest.h>
#include <string>
#include <string_view>
#include <sys/mman.h>
#include <unistd.h>

namespace string_assign_test {

namespace {

    // The view takes its size from length(), so zero bytes inside the text and a wrong length both
    // show up in a comparison.
    std::string_view bytes_of(const String& text)
    {
        return std::string_view(text.data(), static_cast<size_t>(text.length()));
    }

    // The same block is read as 16-bit units here; length_wide() counts units where length()
    // counts bytes.
    std::u16string_view units_of(const String& text)
    {
        return std::u16string_view(text.data_wide(), static_cast<size_t>(text.length_wide()));
    }

    // States the layout rule for a String. Capacity 0 means there is no text at all; otherwise two
    // zero bytes follow the content and the capacity has room for them. Two are needed so that the
    // text is terminated when read as 16-bit units as well.
    void expect_well_formed(const String& text)
    {
        if (text.capacity() == 0) {
            EXPECT_EQ(text.length(), 0);
            return;
        }
        EXPECT_GE(text.capacity(), text.length() + 2);
        EXPECT_EQ(text.data()[text.length()], 0);
        EXPECT_EQ(text.data()[text.length() + 1], 0);
    }

    bool g_heap_fails = false;

    // Passes requests on to the real realloc until the flag is raised, so the failure can be
    // limited to the calls under test.
    void* failing_realloc(void* block, size_t size)
    {
        return g_heap_fails ? nullptr : std::realloc(block, size);
    }

} // namespace

TEST(StringAssignTest, AssignmentsGiveTheirTextAndCapacity)
{
    struct Row {
        // The name is used in the trace, which identifies the row when an expectation in the
        // shared loop fails.
        const char* name;
        // The lambdas in the rows capture nothing, which is what lets them convert to plain
        // function pointers.
        void (*assign)(String&);
        std::string expected;
        int32_t expected_capacity; // -1: not checked
    };
    // Each row starts from "old" in a block of 20. Results of 20 either fit that block or were
    // given the usual slack, while the exact forms replace it with length plus 2, so "abcd" ends
    // at 6. Joining two non-empty parts is exact too, 5 + 2 = 7 for "abcde", but with one part
    // empty assign_concat() acts as a plain assignment and leaves 20. Thirty letters do not fit in
    // 20, and try_assign() then takes just 32.
    const Row rows[] = {
        { "assign_bytes grows to n + slack", [](String& s) { s.assign_bytes("abc", 3); }, "abc", 20 },
        { "assign_bytes up to the zero byte", [](String& s) { s.assign_bytes("abc\0def", 0x7fffffff); },
            "abc", 20 },
        { "assign_bytes keeps a larger block", [](String& s) { s.reserve(100), s.assign_bytes("abc", 3); },
            "abc", 100 },
        { "assign_bytes of nothing clears", [](String& s) { s.assign_bytes("abc", 0); }, "", 0 },
        { "assign_bytes of null clears", [](String& s) { s.assign_bytes(nullptr, 3); }, "", 0 },
        { "assign", [](String& s) { s.assign(String("xyz")); }, "xyz", 20 },
        { "assign_if_not_empty of empty keeps", [](String& s) { s.assign_if_not_empty(String()); }, "old",
            20 },
        { "assign_if_not_empty", [](String& s) { s.assign_if_not_empty(String("new")); }, "new", 20 },
        { "assign_cstr_bounded", [](String& s) { s.assign_cstr_bounded("abcdef", 4); }, "abcd", -1 },
        { "assign_cstr_bounded shorter text", [](String& s) { s.assign_cstr_bounded("ab", 4); }, "ab", -1 },
        { "assign_cstr_bounded null clears", [](String& s) { s.assign_cstr_bounded(nullptr, 4); }, "", 0 },
        { "assign_first_line CR", [](String& s) { s.assign_first_line("one\rtwo"); }, "one", -1 },
        { "assign_first_line LF", [](String& s) { s.assign_first_line("one\ntwo"); }, "one", -1 },
        { "assign_first_line null clears", [](String& s) { s.assign_first_line(nullptr); }, "", 0 },
        { "assign_exact", [](String& s) { s.assign_exact("abcdef", 4); }, "abcd", 6 },
        { "assign_cstr_exact", [](String& s) { s.assign_cstr_exact("abcdef"); }, "abcdef", 8 },
        { "assign_string_exact", [](String& s) { s.assign_string_exact(String("abc")); }, "abc", 5 },
        { "assign_string_exact of itself", [](String& s) { s.assign_string_exact(s); }, "old", 5 },
        { "assign_exact null clears", [](String& s) { s.assign_exact(nullptr, 4); }, "", 0 },
        { "try_assign_bytes keeps a block that fits",
            [](String& s) { EXPECT_TRUE(s.try_assign_bytes("abcd", 4)); }, "abcd", 20 },
        { "try_assign is tight",
            [](String& s) { EXPECT_TRUE(s.try_assign(String(std::string(30, 't').c_str()))); },
            std::string(30, 't'), 32 },
        { "try_assign_cstr", [](String& s) { EXPECT_TRUE(s.try_assign_cstr("abc")); }, "abc", 20 },
        { "try_assign_cstr null", [](String& s) { EXPECT_TRUE(s.try_assign_cstr(nullptr)); }, "", 0 },
        { "assign_concat", [](String& s) { s.assign_concat("ab", 2, "cde", 3); }, "abcde", 7 },
        { "assign_concat empty first", [](String& s) { s.assign_concat("ab", 0, "cde", 3); }, "cde", 20 },
        { "assign_concat null second", [](String& s) { s.assign_concat("ab", 2, nullptr, 3); }, "ab", 20 },
        { "assign_concat_strings", [](String& s) { s.assign_concat_strings(String("ab"), String("c")); },
            "abc", 5 },
        { "assign_concat_strings one empty",
            [](String& s) { s.assign_concat_strings(String(), String("c")); }, "c", 3 },
        { "assign_concat_string_cstr", [](String& s) { s.assign_concat_string_cstr(String("ab"), "cd"); },
            "abcd", 6 },
        { "assign_concat_cstr_string", [](String& s) { s.assign_concat_cstr_string("ab", String("cd")); },
            "abcd", 6 },
        { "assign_concat_cstr", [](String& s) { s.assign_concat_cstr("ab", "cd"); }, "abcd", 6 },
        { "assign_cstrs", [](String& s) { s.assign_cstrs("a", "bc", "", "d", nullptr); }, "abcd", 20 },
        { "assign_cstrs of nothing clears", [](String& s) { s.assign_cstrs("", nullptr); }, "", 0 },
        { "assign_cstr_array",
            [](String& s) {
                // The null entry ends the array, as it ends the argument lists of the variadic
                // forms.
                const char* array[] = { "x", "yz", nullptr };
                s.assign_cstr_array(array);
            },
            "xyz", 20 },
        { "operator=", [](String& s) { s = String("copy"); }, "copy", -1 },
    };
    for (const Row& row : rows) {
        SCOPED_TRACE(row.name);
        // A new String for each row keeps the capacity of one case from influencing the next.
        String text("old");
        row.assign(text);
        EXPECT_EQ(bytes_of(text), row.expected);
        // A row with -1 skips just this check; content and layout are still compared.
        if (row.expected_capacity >= 0) {
            EXPECT_EQ(text.capacity(), row.expected_capacity);
        }
        expect_well_formed(text);
    }
}

TEST(StringAssignTest, AssignBytesOfOwnBytesKeepsThemInPlace)
{
    String text("abcdef");
    const char* block = text.data();
    // The source overlaps the destination: "cde" has to move two bytes towards the front of the
    // same block. Letting go of the block or writing the terminator before the move would spoil
    // the source.
    text.assign_bytes(text.data() + 2, 3);
    EXPECT_EQ(bytes_of(text), "cde");
    EXPECT_EQ(text.data(), block) << "no new block";
    // The capacity is the one the six-letter text was built with, since the shorter text reuses
    // the block.
    EXPECT_EQ(text.capacity(), 26);

    String other("abcdef");
    EXPECT_TRUE(other.try_assign_bytes(other.data() + 1, 2));
    EXPECT_EQ(bytes_of(other), "bc");
}

TEST(StringAssignTest, AssignUpToChar)
{
    String text("old");
    // Without the character in the source the call answers false and keeps the old text, so a
    // caller can tell this from an empty result.
    EXPECT_FALSE(text.assign_up_to_char("abc", 'x'));
    EXPECT_EQ(bytes_of(text), "old");
    EXPECT_TRUE(text.assign_up_to_char("key=value", '='));
    EXPECT_EQ(bytes_of(text), "key");
    // The character is found at position 0. That counts as success with nothing in front of it,
    // and the String gives up its block.
    EXPECT_TRUE(text.assign_up_to_char("=value", '='));
    EXPECT_EQ(text.capacity(), 0);
}

TEST(StringAssignTest, WideAssignments)
{
    String text;
    // The huge count means up to the terminating zero; a smaller one, as in the next assignment,
    // limits the number of units.
    text.assign_wide(u"abc", 0x7fffffff);
    EXPECT_EQ(units_of(text), u"abc");
    // Capacity is in bytes, so three units count as 6 before the slack is added.
    EXPECT_EQ(text.capacity(), 6 + string_edit_slack(6));
    text.assign_wide(u"abcdef", 2);
    EXPECT_EQ(units_of(text), u"ab");
    text.assign_wide_exact(u"xyz", 0x7fffffff);
    EXPECT_EQ(units_of(text), u"xyz");
    // The exact form needs 3 units of 2 bytes and the 2 zero bytes, which makes 8; the two units
    // below make 6.
    EXPECT_EQ(text.capacity(), 8);
    text.assign_wcstr_exact(u"pq");
    EXPECT_EQ(units_of(text), u"pq");
    EXPECT_EQ(text.capacity(), 6);
    EXPECT_TRUE(text.try_assign_wcstr(u"wide"));
    EXPECT_EQ(units_of(text), u"wide");
    text.assign_concat_string_wcstr(String(u"ab"), u"cd");
    EXPECT_EQ(units_of(text), u"abcd");
    text.assign_concat_wcstr_string(u"ab", String(u"cd"));
    EXPECT_EQ(units_of(text), u"abcd");
    text.assign_concat_wcstrs(u"a", u"b");
    EXPECT_EQ(units_of(text), u"ab");
    // An empty part in the middle is passed over; the null pointer, not the empty text, ends the
    // list.
    text.assign_wcstrs(u"x", u"", u"yz", nullptr);
    EXPECT_EQ(units_of(text), u"xyz");
    const char16_t* array[] = { u"1", u"23", nullptr };
    text.assign_wcstr_array(array);
    EXPECT_EQ(units_of(text), u"123");
    String from_list = string_from_wcstrs(u"a", u"b", nullptr);
    EXPECT_EQ(units_of(from_list), u"ab");
    expect_well_formed(text);
}

TEST(StringAssignTest, AssignWidenedTurnsEachByteIntoOneUnit)
{
    String text;
    // The byte E9 must become the unit 00E9. Widening it as a signed char would give FFE9 instead.
    text.assign_widened("ab\xE9", 0x7fffffff);
    EXPECT_EQ(units_of(text), u"ab\u00e9");
    // Three bytes give 2 * 3 + 2 = 8.
    EXPECT_EQ(text.capacity(), 8) << "exactly 2n + 2";
    text.assign_widened_cstr("");
    EXPECT_EQ(text.capacity(), 0);

    String own("abcdef");
    // The source lies in the block that is being replaced, and the result is twice its size. The
    // bytes must therefore be read before they are overwritten or the old block is released.
    own.assign_widened(own.data() + 1, 3);
    EXPECT_EQ(units_of(own), u"bcd");
    EXPECT_EQ(own.capacity(), 8);
}

TEST(StringAssignTest, TryAssignClearsWhenMemoryCannotBeHad)
{
    // Both Strings are built before the heap starts to fail, since they need blocks of their own.
    String text("old");
    String other("x");
    g_heap_fails = true;
    memory_realloc_function_set(failing_realloc);
    // The text has 25 letters and needs 27 bytes, more than the 20 that "old" has, so the call
    // must ask for memory and fail.
    bool assigned = text.try_assign_cstr("a longer text than before");
    // An empty text needs no block, so this succeeds even without memory.
    bool assigned_empty = other.try_assign_cstr("");
    // The results are kept in variables so that the heap works again before the expectations run.
    g_heap_fails = false;
    memory_realloc_function_set(nullptr);
    EXPECT_FALSE(assigned);
    EXPECT_TRUE(assigned_empty);
    // A failed assignment leaves the String empty and not with its former text.
    EXPECT_EQ(text.capacity(), 0);
}

TEST(StringAssignTest, AppendsGiveTheirText)
{
    struct Row {
        const char* name;
        void (*append)(String&);
        std::string expected;
    };
    // When a text is appended to itself, the content from before the call is what counts:
    // append_two(s, "!") gives "abcabc!". The as_line form puts a line break in front unless the
    // text already ends in one, and adds nothing at all for an empty line. The raw form writes the
    // four bytes of the number lowest first, so 0x44434241 appears as 41 42 43 44, or "ABCD".
    const Row rows[] = {
        { "append", [](String& s) { s.append(String("xy")); }, "abcxy" },
        { "append to itself doubles", [](String& s) { s.append(s); }, "abcabc" },
        { "append_bytes", [](String& s) { s.append_bytes("xyz", 2); }, "abcxy" },
        { "append_bytes of nothing", [](String& s) { s.append_bytes("xyz", 0); }, "abc" },
        { "append_two", [](String& s) { s.append_two(String("1"), String("23")); }, "abc123" },
        { "append_two with itself", [](String& s) { s.append_two(s, String("!")); }, "abcabc!" },
        { "append_two first empty", [](String& s) { s.append_two(String(), String("2")); }, "abc2" },
        { "append_string_cstr", [](String& s) { s.append_string_cstr(String("1"), "2"); }, "abc12" },
        { "append_cstr_string", [](String& s) { s.append_cstr_string("1", String("2")); }, "abc12" },
        { "append_two_cstrs", [](String& s) { s.append_two_cstrs("1", "2"); }, "abc12" },
        { "append_two_cstrs one null", [](String& s) { s.append_two_cstrs(nullptr, "2"); }, "abc2" },
        { "append_cstrs", [](String& s) { s.append_cstrs("1", "", "23", nullptr); }, "abc123" },
        { "append_cstr_array",
            [](String& s) {
                const char* array[] = { "1", "2", nullptr };
                s.append_cstr_array(array);
            },
            "abc12" },
        { "append_line", [](String& s) { s.append_line(String("x")); }, "abcx\r\n" },
        { "append_line_bytes to the zero byte", [](String& s) { s.append_line_bytes("xy", 0x7fffffff); },
            "abcxy\r\n" },
        { "append_line_bytes of -1 adds only the break", [](String& s) { s.append_line_bytes("xy", -1); },
            "abc\r\n" },
        { "append_cstr_as_line", [](String& s) { s.append_cstr_as_line("x"); }, "abc\r\nx" },
        { "append_cstr_as_line after a break",
            [](String& s) { s.append_bytes("\n", 1), s.append_cstr_as_line("x"); }, "abc\nx" },
        { "append_cstr_as_line of nothing", [](String& s) { s.append_cstr_as_line(""); }, "abc" },
        { "append_int", [](String& s) { s.append_int(-42); }, "abc-42" },
        { "append_int64", [](String& s) { s.append_int64(-9000000000LL); }, "abc-9000000000" },
        { "append_int32_raw", [](String& s) { s.append_int32_raw(0x44434241); }, "abcABCD" },
    };
    for (const Row& row : rows) {
        SCOPED_TRACE(row.name);
        String text("abc");
        row.append(text);
        EXPECT_EQ(bytes_of(text), row.expected);
        expect_well_formed(text);
    }
    String empty;
    // With no text before it the line gets no break in front.
    empty.append_cstr_as_line("x");
    EXPECT_EQ(bytes_of(empty), "x");
}

TEST(StringAssignTest, WideAppends)
{
    struct Row {
        const char* name;
        void (*append)(String&);
        std::u16string expected;
    };
    // Padding to 7 around "ab" leaves 5 fill units: centred they split into 2 before and 3 after,
    // and the other two modes put all 5 on one side. A text longer than the width is appended
    // whole, without cutting or filling.
    const Row rows[] = {
        { "append_wide", [](String& s) { s.append_wide(u"de", 0x7fffffff); }, u"abcde" },
        { "append_wide counted", [](String& s) { s.append_wide(u"def", 1); }, u"abcd" },
        { "append_wide_char", [](String& s) { s.append_wide_char(u'\u20ac'); }, u"abc\u20ac" },
        { "append_wide_pair", [](String& s) { s.append_wide_pair(u"1", String(u"2")); }, u"abc12" },
        { "append_wide_pair one-byte String counts as empty",
            [](String& s) {
                String one;
                // One byte is half a unit, so the wide length is 0 and the pair adds just its
                // first part.
                one.assign_bytes("x", 1);
                s.append_wide_pair(u"1", one);
            },
            u"abc1" },
        { "append_wide_string_wcstr", [](String& s) { s.append_wide_string_wcstr(String(u"1"), u"2"); },
            u"abc12" },
        { "append_two_wcstrs", [](String& s) { s.append_two_wcstrs(u"1", u"2"); }, u"abc12" },
        { "append_wcstrs", [](String& s) { s.append_wcstrs(u"1", u"2", nullptr); }, u"abc12" },
        { "append_wcstr_array",
            [](String& s) {
                const char16_t* array[] = { u"1", u"2", nullptr };
                s.append_wcstr_array(array);
            },
            u"abc12" },
        { "append_line_wide", [](String& s) { s.append_line_wide(u"x", 0x7fffffff); }, u"abcx\r\n" },
        { "append_line_wide_string", [](String& s) { s.append_line_wide_string(String(u"x")); },
            u"abcx\r\n" },
        { "append_wcstr_as_line", [](String& s) { s.append_wcstr_as_line(u"x"); }, u"abc\r\nx" },
        { "append_int_wide", [](String& s) { s.append_int_wide(-7); }, u"abc-7" },
        { "append_wide_padded centred", [](String& s) { s.append_wide_padded(u"ab", 7, u'.', 'a'); },
            u"abc..ab..." },
        { "append_wide_padded before", [](String& s) { s.append_wide_padded(u"ab", 7, u'.', 'b'); },
            u"abc.....ab" },
        { "append_wide_padded after", [](String& s) { s.append_wide_padded(u"ab", 7, u'.', 'z'); },
            u"abcab....." },
        { "append_wide_padded too long", [](String& s) { s.append_wide_padded(u"abcdefgh", 7, u'.', 'a'); },
            u"abcabcdefgh" },
    };
    for (const Row& row : rows) {
        SCOPED_TRACE(row.name);
        String text(u"abc");
        row.append(text);
        EXPECT_EQ(units_of(text), row.expected);
        expect_well_formed(text);
    }
}

TEST(StringAssignTest, OperatorsBuildNewStrings)
{
    // The String is const and is used in each expression below, so the operators have to build a
    // new String and leave their operands as they were.
    const String ab("ab");
    EXPECT_EQ(bytes_of(ab + String("cd")), "abcd");
    EXPECT_EQ(bytes_of(ab + "cd"), "abcd");
    EXPECT_EQ(bytes_of(ab + 'c'), "abc");
    EXPECT_EQ(bytes_of("x" + ab), "xab");
    EXPECT_EQ(bytes_of('x' + ab), "xab");
    // Joining two empty Strings is valid and gives an empty one.
    EXPECT_EQ(bytes_of(String() + String()), "");
    EXPECT_EQ(bytes_of(string_from_cstrs("a", "b", "c", nullptr)), "abc");
    String copy(ab);
    EXPECT_EQ(bytes_of(copy), "ab");
    // Assigning a String to itself must not release the block before it is read.
    copy = copy;
    EXPECT_EQ(bytes_of(copy), "ab");
}

TEST(StringAssignTest, ManyAppendsStayWellFormed)
{
    // Appending 0 to 4999 gives 10 + 180 + 2700 + 16000 = 18890 characters, so the block has to
    // grow many times over. Comparing with std::string at the end finds bytes lost in any of those
    // steps.
    String text;
    std::string expected;
    for (int i = 0; i < 5000; ++i) {
        text.append_int(i);
        expected += std::to_string(i);
    }
    EXPECT_EQ(bytes_of(text), expected);
    expect_well_formed(text);
}

TEST(StringAssignTest, TryAssignOfAnUnreadableTextCountsAsEmpty)
{
    const size_t page = static_cast<size_t>(sysconf(_SC_PAGESIZE));
    // Two neighbouring pages are mapped and the second then loses its read permission. A text can
    // thus be placed exactly against memory whose first byte cannot be read.
    void* pages = mmap(nullptr, 2 * page, PROT_READ | PROT_WRITE, MAP_PRIVATE | MAP_ANONYMOUS, -1, 0);
    ASSERT_NE(pages, MAP_FAILED);
    char* first = static_cast<char*>(pages);
    char* second = first + page;
    ASSERT_EQ(mprotect(second, page, PROT_NONE), 0);

    String text("old");
    // The very first byte is unreadable. The try form treats this as an empty text and reports
    // success, because false is kept for memory that cannot be had.
    EXPECT_TRUE(text.try_assign_cstr(second));
    EXPECT_EQ(text.capacity(), 0);
    EXPECT_TRUE(text.try_assign_wcstr(reinterpret_cast<const char16_t*>(second)));
    EXPECT_EQ(text.capacity(), 0);

    // A text that runs into the unreadable page without its zero counts as empty too.
    memset(second - 4, 'z', 4);
    // Four readable letters come before the barrier, but without a zero they do not count as a
    // text; none of them may be left in the result.
    EXPECT_TRUE(text.try_assign_cstr(second - 4));
    EXPECT_EQ(text.length(), 0);

    // One that ends just before it is read whole, across the readable page.
    memset(first, 'a', page - 1);
    // The zero takes the last readable byte, so the text is one byte shorter than the page: 4095
    // on a system with pages of 4096. Reading ahead past the zero would hit the barrier.
    second[-1] = 0;
    EXPECT_TRUE(text.try_assign_cstr(first));
    EXPECT_EQ(text.length(), static_cast<int32_t>(page - 1));
    // Three units, or 6 bytes, hold "hi" and its zero and end exactly at the barrier, which
    // repeats the check for the wide reader.
    char16_t* wide_end = reinterpret_cast<char16_t*>(second) - 3;
    wide_end[0] = u'h';
    wide_end[1] = u'i';
    wide_end[2] = 0;
    EXPECT_TRUE(text.try_assign_wcstr(wide_end));
    EXPECT_EQ(units_of(text), u"hi");
    munmap(pages, 2 * page);
}

TEST(StringAssignTest, JoinedListsEndWithTheSeparator)
{
    Deque<String> list;
    list.add(String("a"));
    list.add(String("b"));
    String text("old");
    // The separator follows each element, the last one included, so a caller that wants it just
    // between elements has to cut the end off. The old text is replaced, not extended.
    text.assign_joined(list, ", ");
    EXPECT_EQ(bytes_of(text), "a, b, ");
    // Walking backwards changes the order of the elements, but the separator still comes after
    // each.
    text.assign_joined_reverse(list, "|");
    EXPECT_EQ(bytes_of(text), "b|a|");
    Deque<String> empty_list;
    // With no elements there is no separator either, and the former text is gone.
    text.assign_joined(empty_list, ", ");
    EXPECT_EQ(text.length(), 0);
    list.clear();
}

} // namespace string_assign_test
