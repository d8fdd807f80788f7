/*
 * Checks the free functions that search a collection of String, take its first text out, and drop
 * repeated neighbours. The search and the removal of repeats run on a Deque filled by texts_of,
 * the taking out on a List. Texts are compared exactly, so "a" and "A" count as different.
 */
#include "framework/containers/deque.h"
#include "framework/containers/list.h"
#include "framework/containers/string_list_tools.h"

#include <gtest/gtest.h>
#include <string>
#include <vector>

namespace string_list_tools_test {

namespace {

    Deque<String> texts_of(std::initializer_list<const char*> texts)
    {
        Deque<String> deque;
        for (const char* text : texts)
            deque.add(String(text));
        return deque;
    }

    // Copies the texts into std::string, so that a whole result can be compared by value with the
    // expected vector.
    std::vector<std::string> contents(Deque<String>& deque)
    {
        std::vector<std::string> out;
        for (int i = 0; i < deque.count(); ++i)
            out.emplace_back(deque.at(i)->data());
        return out;
    }

    TEST(StringCollections, IndexOfFindsTheFirstExactMatch)
    {
        Deque<String> texts = texts_of({ "a", "b", "a" });
        EXPECT_EQ(string_collection_index_of(texts, String("a")), 0);
        EXPECT_EQ(string_collection_index_of(texts, String("b")), 1);
        EXPECT_EQ(string_collection_index_of(texts, String("A")), -1);
        EXPECT_EQ(string_collection_index_of(texts, String("c")), -1);
    }

    TEST(StringCollections, PopFirst)
    {
        List<String> list;
        String out("kept");
        EXPECT_FALSE(string_collection_pop_first(list, out));
        EXPECT_STREQ(out.data(), "kept");
        // With nothing to take, this form returns an empty String, which a caller cannot tell from
        // a stored empty text. The form with an output answers false instead.
        EXPECT_TRUE(string_collection_pop_first(list).is_empty());
        list.add(String("a"));
        list.add(String("b"));
        EXPECT_TRUE(string_collection_pop_first(list, out));
        EXPECT_STREQ(out.data(), "a");
        EXPECT_STREQ(string_collection_pop_first(list).data(), "b");
    }

    TEST(StringCollections, DedupeRemovesNeighboursEqualToTheLastKept)
    {
        struct Row {
            std::initializer_list<const char*> input;
            int removed;
            std::vector<std::string> left;
        };
        // In the first row an "a" is compared with the "a" kept before it and goes, then two of
        // the three "b" follow, so the result is 1 + 2 = 3 removed.
        const Row rows[] = {
            { { "a", "a", "b", "b", "b", "c" }, 3, { "a", "b", "c" } },
            { { "a", "A" }, 0, { "a", "A" } },
            { {}, 0, {} },
            { { "a" }, 0, { "a" } },
        };
        for (const Row& row : rows) {
            SCOPED_TRACE(row.removed);
            Deque<String> texts = texts_of(row.input);
            EXPECT_EQ(string_list_dedupe(texts), row.removed);
            EXPECT_EQ(contents(texts), row.left);
        }
    }

} // namespace

} // namespace string_list_tools_test
