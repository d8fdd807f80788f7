#include "framework/help/yrf_document.h"
#include "tests/help/yrf_test_support.h"

#include <gtest/gtest.h>

namespace yrf_search_test {

namespace {

    // Four topics: two about fruit, one without a Table Of Contents entry, one whose entry has a colon.
    const char* const DOCUMENT
        = "\\toc\"Zebra Fruit\" The banana grows here.\\topic\"\" "
          "\\toc\"Apple Fruit\" A banana \\link\"topic:3\" cherry\\link is sweet.\\topic\"\" "
          "No entry, banana cherry.\\topic\"\" "
          "\\toc\"Help: Colons\" Apples and pears.\\var@melon,1";

    std::vector<std::string> search(MarkupFixture& t, const char* expression)
    {
        std::vector<String> results;
        t.document.search(String(expression), results);
        std::vector<std::string> out;
        for (const String& link : results)
            out.push_back(std_string(link));
        return out;
    }

    using Results = std::vector<std::string>;

    TEST(YRFSearch, FindsTopicsByTheirTextTokensOnly)
    {
        MarkupFixture t;
        ASSERT_TRUE(t.compile(DOCUMENT));
        struct Row {
            const char* expression;
            Results expected;
        } const rows[] = {
            // In topic order; the topic without an entry is never listed.
            { "banana", { "toc:Zebra Fruit", "toc:Apple Fruit" } },
            { "BANANA -sweet", { "toc:Zebra Fruit" } },
            { "cherry", { "toc:Apple Fruit" } },
            { "apples or grows", { "toc:Zebra Fruit", "toc:Help: Colons" } },
            // Text inside commands (a link target, a variable name) is not searched.
            { "topic", {} },
            { "melon", {} },
            { "kiwi", {} },
        };
        for (const Row& row : rows) {
            SCOPED_TRACE(row.expression);
            EXPECT_EQ(search(t, row.expression), row.expected);
        }
    }

    TEST(YRFSearch, ResultsAreListedSortedByTheirEntries)
    {
        MarkupFixture t;
        ASSERT_TRUE(t.compile(DOCUMENT));
        std::vector<String> results;
        t.document.search(String("banana or apples"), results);
        const std::vector<YRFSearchEntry> entries = yrf_search_entries(results);
        ASSERT_EQ(entries.size(), 3u);
        // Only the text after the first colon is shown, so an entry with a colon of its own stays whole.
        EXPECT_STREQ(entries[0].shown.data(), "Apple Fruit");
        EXPECT_STREQ(entries[0].link.data(), "toc:Apple Fruit");
        EXPECT_STREQ(entries[1].shown.data(), "Help: Colons");
        EXPECT_STREQ(entries[2].shown.data(), "Zebra Fruit");
    }

    TEST(YRFSearch, EmptyDocumentOrExpressionFindsNothing)
    {
        MarkupFixture t;
        EXPECT_EQ(search(t, "banana"), Results {});
        ASSERT_TRUE(t.compile(DOCUMENT));
        EXPECT_EQ(search(t, ""), Results {});
    }

    TEST(YRFTopicText, LineCommandsBreakLinesAndCommandsSayNothing)
    {
        MarkupFixture t;
        ASSERT_TRUE(
            t.compile("First line\r\nA\tB\\lb C\\cr D\\ff E\\b+ bold\\b- \\link\"http://x.org\" site\\link "
                      "\\list1\\li item\\list0\\table\"\" cell\\tc\\tend\\get@hidden\\topic\"\" Two"));
        String text;
        t.document.topic_text(0, text);
        EXPECT_EQ(std_string(text), "First line\r\nA\r\nB\r\nC\r\nD\r\nEboldsite\r\nitemcell\r\n");
        t.document.topic_text(1, text);
        EXPECT_EQ(std_string(text), "Two");
        t.document.topic_text(2, text);
        EXPECT_TRUE(text.is_empty());
    }

} // namespace

} // namespace yrf_search_test
