// The container sort: a correct order with sound comparisons, and with comparisons that answer at
// random it stays inside the range and keeps every entry.
#include "framework/containers/deque.h"
#include "framework/containers/flat_vector.h"
#include "framework/containers/raw_sort.h"
#include "framework/core/string.h"

#include <algorithm>
#include <gtest/gtest.h>
#include <random>
#include <vector>

namespace raw_sort_test {

namespace {

    // Compares instead of returning x - y, because the difference of two ints can overflow and
    // come out with the wrong sign.
    int compare_ints(const void* a, const void* b)
    {
        int x = *static_cast<const int*>(a);
        int y = *static_cast<const int*>(b);
        return x < y ? -1 : x > y ? 1 : 0;
    }

    // One generator with a fixed seed serves all calls of compare_at_random, so the answers depend
    // on how many calls came before.
    std::mt19937 g_noise(12345);

    // The remainder is 0, 1 or 2, which becomes -1, 0 or 1. The entries are not looked at, so even
    // an entry compared with itself may come out unequal.
    int compare_at_random(const void*, const void*)
    {
        return int(g_noise() % 3) - 1;
    }

    // Answers from the entries' addresses at the time of the call: never the same twice once they move.
    int compare_by_address(const void* a, const void* b)
    {
        return a < b ? 1 : a > b ? -1 : 0;
    }

    // The entries being sorted are String pointers, so the arguments are pointers to pointers and
    // need one more step to reach the text. The order is that of strcmp, by character codes.
    int compare_text_pointers(const void* a, const void* b)
    {
        const String* x = *static_cast<String* const*>(a);
        const String* y = *static_cast<String* const*>(b);
        return strcmp(x->data(), y->data());
    }

    TEST(RawSort, SortsAnyLengthAndDistribution)
    {
        std::mt19937 random(7);
        for (int n : { 0, 1, 2, 3, 16, 17, 100, 1000, 20000 }) {
            // A spread of 2 yields just the values 0 and 1, so long inputs are full of duplicates;
            // a spread of 1000000 makes duplicates rare.
            for (int spread : { 2, 1000000 }) {
                SCOPED_TRACE(testing::Message() << n << " entries over " << spread << " values");
                std::vector<int> values(static_cast<size_t>(n), 0);
                for (int& v : values)
                    v = int(random() % unsigned(spread));
                std::vector<int> expected = values;
                std::sort(expected.begin(), expected.end());
                // The entry size is the template argument, and n counts entries and not bytes.
                raw_sort<sizeof(int)>(values.data(), n, compare_ints);
                EXPECT_EQ(values, expected);
            }
        }
    }

    TEST(RawSort, InconsistentComparisonsKeepAPermutationInsideTheRange)
    {
        for (CompareFunction compare : { compare_at_random, compare_by_address }) {
            for (int n : { 5, 17, 64, 5000 }) {
                SCOPED_TRACE(n);
                // Guards around the range must stay untouched.
                std::vector<int> block(size_t(n) + 2);
                // The range holds 0 to n - 1, each once, in slots 1 to n. Slot 0 and slot n + 1
                // are the guards, with negative values that cannot be confused with an entry.
                for (int i = 0; i < n; ++i)
                    block[size_t(i) + 1] = i;
                block.front() = -111;
                block.back() = -222;
                raw_sort<sizeof(int)>(block.data() + 1, n, compare);
                EXPECT_EQ(block.front(), -111);
                EXPECT_EQ(block.back(), -222);
                // The order inside the range is arbitrary, so a copy is sorted and compared with 0
                // to n - 1. With n = 5, losing the 3 and doubling the 2 would give 0, 1, 2, 2, 4
                // and fail at index 3.
                std::vector<int> inside(block.begin() + 1, block.end() - 1);
                std::sort(inside.begin(), inside.end());
                for (int i = 0; i < n; ++i)
                    ASSERT_EQ(inside[size_t(i)], i);
            }
        }
    }

    TEST(RawSort, SortRangeTouchesOnlyTheRange)
    {
        struct Row {
            int first, last;
            std::vector<int> after;
        };
        // Both ends are inclusive: 1 to 3 sorts 4, 3, 2 into 2, 3, 4 and leaves the outer two
        // alone. A reversed range does nothing, and -5 to 99 is cut down to the whole vector.
        const Row rows[] = {
            { 1, 3, { 5, 2, 3, 4, 1 } },
            { 3, 1, { 5, 4, 3, 2, 1 } },
            { 0, 0, { 5, 4, 3, 2, 1 } },
            { -5, 99, { 1, 2, 3, 4, 5 } },
        };
        for (const Row& row : rows) {
            SCOPED_TRACE(testing::Message() << "sort_range(" << row.first << ", " << row.last << ")");
            FlatVector<int> vector;
            for (int v : { 5, 4, 3, 2, 1 })
                vector.add(v);
            vector.sort_range(compare_ints, row.first, row.last);
            EXPECT_EQ(std::vector<int>(vector.data(), vector.data() + vector.count()), row.after);
        }
    }

    TEST(RawSort, DequeSortMovesPointersOnly)
    {
        Deque<String> texts;
        for (const char* text : { "pear", "apple", "fig" })
            texts.add(String(text));
        // The address of the text before sorting. Finding it at index 0 afterwards shows that the
        // pointer moved; exchanging the texts would have left the address of the former "pear"
        // there.
        String* apple = texts.at(1);
        texts.sort(compare_text_pointers);
        EXPECT_EQ(texts.at(0), apple);
        EXPECT_STREQ(texts.at(1)->data(), "fig");
        EXPECT_STREQ(texts.at(2)->data(), "pear");
        Deque<String> empty;
        // Sorting with no entries has to be harmless.
        empty.sort(compare_text_pointers);
        EXPECT_EQ(empty.count(), 0);
    }

} // namespace

} // namespace raw_sort_test
