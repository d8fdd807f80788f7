/*
 * Checks the comparison callbacks and the list sorts built for String lists. The callbacks take
 * pointers to the items and answer -1, 0 or 1. The sorts order texts without regard to case,
 * settle ties by exact text and leave identical texts in their old order, in both narrow and wide
 * form.
 */
#include "framework/containers/array.h"
#include "framework/containers/deque.h"
#include "framework/core/sort_compare.h"
#include "framework/core/string.h"

#include <cmath>
#include <gtest/gtest.h>
#include <string>
#include <vector>

namespace sort_compare_test {

namespace {

    // Works for Array and Deque alike. The result of get_or_null() is used unchecked because the
    // index stays below count().
    template <typename List> std::vector<std::string> texts_of(List& list)
    {
        std::vector<std::string> out;
        for (int32_t i = 0; i < list.count(); ++i)
            out.emplace_back(list.get_or_null(i)->data(), static_cast<size_t>(list.get_or_null(i)->length()));
        return out;
    }

    String wide(const std::u16string& units)
    {
        String s;
        // assign_bytes() counts bytes, and a UTF-16 unit has two of them.
        s.assign_bytes(units.data(), static_cast<int32_t>(units.size() * 2));
        return s;
    }

    TEST(SortCompare, NumericAndAddressCallbacks)
    {
        int32_t one = 1, two = 2;
        EXPECT_EQ(compare_ints(&one, &two), -1);
        EXPECT_EQ(compare_ints(&two, &one), 1);
        EXPECT_EQ(compare_ints(&one, &one), 0);
        double low = -0.5, high = 3.0, nan = std::nan("");
        EXPECT_EQ(compare_doubles(&low, &high), -1);
        // NaN compares as equal whichever side it is on, so the callback still gives one of its
        // three answers.
        EXPECT_EQ(compare_doubles(&nan, &high), 0);
        EXPECT_EQ(compare_doubles(&high, &nan), 0);
        int32_t a[] = { 1, 5, 3 };
        int32_t b[] = { 1, 4, 9 };
        // The first elements tie and 5 against 4 decides, so 3 against 9 is not reached. With a
        // count of 1 only the tie is seen, and a null array also gives 0.
        EXPECT_EQ(compare_int_arrays(a, b, 3), 1);
        EXPECT_EQ(compare_int_arrays(a, b, 1), 0);
        EXPECT_EQ(compare_int_arrays(nullptr, b, 3), 0);
        // The callback receives the addresses of the pointers, not the pointers, as a sort over an
        // array of pointers would pass them.
        const void* first = &a[0];
        const void* second = &a[1];
        EXPECT_EQ(compare_pointers(&first, &second), -1);
    }

    TEST(SortCompare, StringListSortBreaksTiesExactlyThenByPosition)
    {
        struct Case {
            // Ignoring case, the three a's tie; the exact comparison then puts "A" (65) before "a"
            // (97). Descending order turns both rules round, so "A" comes last.
            bool descending;
            std::vector<std::string> expected;
        } cases[] = {
            { false, { "A", "a", "a", "B", "b" } },
            { true, { "b", "B", "a", "a", "A" } },
        };
        for (const Case& c : cases) {
            SCOPED_TRACE(c.descending);
            Array<String> list;
            for (const char* text : { "b", "a", "A", "a", "B" })
                list.add(String(text));
            // This is the address of the slot, not of its characters: sorting changes what the
            // slot holds but must not move the slot.
            String* second_a = list.get_or_null(1);
            string_list_sort(list, c.descending);
            EXPECT_EQ(texts_of(list), c.expected);
            EXPECT_EQ(list.get_or_null(1), second_a); // elements stay in their storage
        }
    }

    TEST(SortCompare, EqualTextsKeepTheirOrder)
    {
        // Equal texts are told apart by what else they carry: their blocks.
        Deque<String> list;
        for (const char* text : { "x", "y", "x", "x" })
            list.add(String(text));
        const char* blocks[]
            = { list.get_or_null(0)->data(), list.get_or_null(2)->data(), list.get_or_null(3)->data() };
        string_list_sort(list, false);
        EXPECT_EQ(texts_of(list), (std::vector<std::string> { "x", "x", "x", "y" }));
        // The blocks of old elements 0, 2 and 3 must appear in that order. This also requires the
        // sort to carry the blocks along instead of copying the characters to new ones.
        for (int i = 0; i < 3; ++i)
            EXPECT_EQ(list.get_or_null(i)->data(), blocks[i]) << i;
    }

    TEST(SortCompare, WideListSortFoldsBeyondAscii)
    {
        Array<String> list;
        for (const char16_t* text : { u"\u00E9t\u00E9", u"Zoo", u"\u00C9T\u00C9", u"apple" })
            list.add(wide(text));
        string_list_sort_wide(list, false);
        std::vector<std::u16string> sorted;
        for (int32_t i = 0; i < list.count(); ++i)
            sorted.emplace_back(
                list.get_or_null(i)->data_wide(), static_cast<size_t>(list.get_or_null(i)->length_wide()));
        // The two accented words tie once case is folded, and U+00C9 then goes before U+00E9. Both
        // follow "Zoo", so the accent is not dropped for the comparison.
        EXPECT_EQ(
            sorted, (std::vector<std::u16string> { u"apple", u"Zoo", u"\u00C9T\u00C9", u"\u00E9t\u00E9" }));
    }

} // namespace

} // namespace sort_compare_test
