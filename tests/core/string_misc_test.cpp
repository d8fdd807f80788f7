/*
 * Exercises String edits that wrap, reverse or re-encode text, then the string_collection
 * functions over both List and Deque. Narrow results are compared as bytes through text_of, wide
 * ones as an explicit number of 16-bit units read from data_wide(). The collection tests fill a
 * container, measure, join, search or prune it, and use texts() to see what is left and in which
 * order.
 */
#include "framework/containers/deque.h"
#include "framework/containers/list.h"
#include "framework/core/string.h"
#include "framework/core/string_collection.h"
#include "tests/support/text_fixtures.h"

#include <gtest/gtest.h>
#include <string>
#include <vector>

namespace string_misc_test {

namespace {

    // The position of the walk lives in state, so iterate_first has to run before iterate_next
    // with the same object. A null pointer ends the walk, and an empty collection gives an empty
    // vector.
    std::vector<std::string> texts(Collection<String>& collection)
    {
        std::vector<std::string> out;
        IterationState state;
        for (String* s = collection.iterate_first(state); s; s = collection.iterate_next(state))
            out.push_back(text_of(*s));
        return out;
    }

    TEST(StringMisc, Enclosing)
    {
        String s;
        EXPECT_TRUE(s.enclose_pair('(', ')'));
        EXPECT_EQ(text_of(s), "()");
        s = "x";
        EXPECT_TRUE(s.enclose('"'));
        EXPECT_EQ(text_of(s), "\"x\"");
        s = "x";
        EXPECT_TRUE(s.enclose_cstr("**"));
        EXPECT_EQ(text_of(s), "**x**");
        String w(u"x");
        EXPECT_TRUE(w.enclose_wcstr(u"\u00ab"));
        EXPECT_EQ(std::u16string(w.data_wide(), 3), u"\u00abx\u00ab");
    }

    TEST(StringMisc, Reversal)
    {
        String w(u"ab");
        w.reverse_bytes();
        // The reversal runs over bytes, not units: little-endian u"ab" is 61 00 62 00 and becomes
        // 00 62 00 61. The explicit 4 is needed because the expected text starts with a zero byte.
        EXPECT_EQ(text_of(w), std::string("\0b\0a", 4));
        String s("a\r\nb\r\nc");
        s.reverse_lines_in_place();
        EXPECT_EQ(text_of(s), "c\r\nb\r\na");
        String lines(u"1\n2\n");
        lines.reverse_lines_in_place_wide();
        EXPECT_EQ(std::u16string(lines.data_wide(), 4), u"2\n1\n");
    }

    TEST(StringMisc, AssignAcrossByteOrders)
    {
        const char16_t big[] = { 0x6100, 0x6200, 0 };
        String s;
        // 0x6100 is 'a' with its two bytes exchanged. The huge count sets no real limit here; the
        // zero unit ends the source.
        EXPECT_TRUE(s.assign_wide_swapped(big, 0x7fffffff));
        EXPECT_EQ(std::u16string(s.data_wide(), 2), u"ab");
        // A source inside the String itself is cut to its range and swapped in place.
        String own(u"xab");
        EXPECT_TRUE(own.assign_wide_swapped(own.data_wide() + 1, 2));
        EXPECT_EQ(std::u16string(own.data_wide(), 2), std::u16string({ 0x6100, 0x6200 }));
        String whole(u"ab");
        EXPECT_TRUE(whole.assign_wide_swapped(whole.data_wide(), 1));
        // The count passed in is in units, but length() is in bytes, so one unit gives 2.
        EXPECT_EQ(whole.length(), 2);
        EXPECT_EQ(whole.data_wide()[0], 0x6100);
        EXPECT_TRUE(s.assign_wide_swapped(big, 0));
        EXPECT_EQ(s.length(), 0);

        String n;
        EXPECT_TRUE(n.assign_narrowed(u"h\u00e9", 0x7fffffff));
        EXPECT_EQ(text_of(n), "h\xE9");
        // Two narrow bytes plus the two zero bytes behind them make 4.
        EXPECT_EQ(n.capacity(), 4);
        String self(u"xyz");
        EXPECT_TRUE(self.assign_narrowed(self.data_wide() + 1, 2));
        EXPECT_EQ(text_of(self), "yz");
        EXPECT_TRUE(n.assign_narrowed_string(String(u"ok")));
        EXPECT_EQ(text_of(n), "ok");
    }

    TEST(StringCollection, AddJoinAndMeasure)
    {
        List<String> list;
        const char* array[] = { "a", "b", nullptr };
        EXPECT_EQ(string_collection_add_cstrs(list, array), 2);
        EXPECT_EQ(string_collection_add_cstr_list(list, "cd", nullptr), 1);
        EXPECT_EQ(string_collection_total_length(list), 4);
        String out("x");
        string_collection_join(list, out, ", ");
        // The separator follows the last text too, and the result is appended to what out already
        // held.
        EXPECT_EQ(text_of(out), "xa, b, cd, ");

        List<String> empty_texts;
        // An empty text adds neither itself nor a separator, so the target stays "x".
        empty_texts.add(String());
        String nothing("x");
        string_collection_join(empty_texts, nothing, ", ");
        EXPECT_EQ(text_of(nothing), "x");

        Deque<String> wide;
        wide.add(String(u"a"));
        wide.add(String(u"b"));
        String joined;
        string_collection_join_wide(wide, joined, u";");
        EXPECT_EQ(std::u16string(joined.data_wide(), 4), u"a;b;");
    }

    TEST(StringCollection, FindRemoveAndDeduplicate)
    {
        Deque<String> list;
        EXPECT_EQ(string_collection_index_of_nocase(list, "a"), -1);
        string_collection_add_cstr_list(list, "A", "b", "a", "B", "c", nullptr);
        EXPECT_EQ(string_collection_index_of_nocase(list, "B"), 1);
        EXPECT_EQ(string_collection_index_of_nocase(list, "bb"), -1);
        // Case is ignored and the first spelling stays: "a" goes because of "A", "B" because of
        // "b".
        EXPECT_EQ(string_collection_remove_duplicates(list), 2);
        EXPECT_EQ(texts(list), (std::vector<std::string> { "A", "b", "c" }));
        EXPECT_TRUE(string_collection_remove_text(list, "b"));
        // "B" was already dropped as a duplicate and "b" has just been removed, so nothing
        // matches.
        EXPECT_FALSE(string_collection_remove_text(list, "B"));
        EXPECT_EQ(texts(list), (std::vector<std::string> { "A", "c" }));

        List<String> linked;
        string_collection_add_cstr_list(linked, "x", "X", "y", "x", nullptr);
        EXPECT_EQ(string_collection_remove_duplicates(linked), 2);
        EXPECT_EQ(texts(linked), (std::vector<std::string> { "x", "y" }));
    }

} // namespace

} // namespace string_misc_test
