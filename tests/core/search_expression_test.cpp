/*
 * Checks how a search phrase is parsed into a tree of expressions and how that tree is judged
 * against a text. Answers are three-valued numbers that the ternary helpers combine: the
 * evaluation rows expect 2 for a match and 0 for none. Phrases go through parse(), and the tests
 * then evaluate the expression or read its nodes.
 */
#include "framework/core/memory_stream.h"
#include "framework/core/search_expression.h"
#include "framework/core/string.h"

#include <gtest/gtest.h>
#include <string>

namespace search_expression_test {

namespace {

    // The String and the stream end with this call, yet callers go on using the expression, so it
    // must not depend on either.
    bool parse(SearchExpression& expression, const char* text)
    {
        MemoryStream scanner;
        String s(text);
        scanner.take_string(s);
        return expression.parse(scanner);
    }

    TEST(Ternary, Operations)
    {
        // In these rows AND gives the smaller operand and OR the larger. NOT mirrors around 1, and
        // 7, which is none of the three values, normalizes to 1.
        EXPECT_EQ(ternary_and(1, 2), 1);
        EXPECT_EQ(ternary_and(0, 1), 0);
        EXPECT_EQ(ternary_and(2, 2), 2);
        EXPECT_EQ(ternary_or(1, 0), 1);
        EXPECT_EQ(ternary_or(0, 2), 2);
        EXPECT_EQ(ternary_or(0, 0), 0);
        EXPECT_EQ(ternary_not(1), 1);
        EXPECT_EQ(ternary_not(2), 0);
        EXPECT_EQ(ternary_not(0), 2);
        EXPECT_EQ(ternary_normalize(7), 1);
        EXPECT_EQ(ternary_normalize(2), 2);
    }

    struct Row {
        const char* expression;
        const char* text;
        int32_t expected;
    };

    TEST(SearchExpression, Evaluation)
    {
        // An "or" binds tighter than mere adjacency: "a or b c" fails on "a" because c is still
        // required. An unclosed quote runs to the end of the phrase.
        const Row rows[] = {
            { "apple banana", "An APPLE and a Banana", 2 },
            { "apple banana", "an apple", 0 },
            { "apple or banana", "a banana", 2 },
            { "apple or banana", "a cherry", 0 },
            { "apple -banana", "an apple", 2 },
            { "apple -banana", "an apple and a banana", 0 },
            { "a or b c", "b c", 2 }, // (a or b) and c
            { "a or b c", "a", 0 },
            { "x or (y z)", "z y", 2 },
            { "x or (y z)", "y", 0 },
            { "\"red apple\"", "a red apple", 2 },
            { "\"red apple\"", "red and apple", 0 },
            { "+apple and pear", "apple pear", 2 },
            { "one, two", "two one", 2 },
            { "\"open", "it is open", 2 },
        };
        for (const Row& row : rows) {
            SCOPED_TRACE(std::string(row.expression) + " on " + row.text);
            SearchExpression expression;
            ASSERT_TRUE(parse(expression, row.expression));
            // The count is far larger than the row texts, so evaluation has to stop at the
            // terminating zero.
            EXPECT_EQ(expression.evaluate_group(row.text, 0x7fffffff), row.expected);
        }
    }

    TEST(SearchExpression, ParseShapes)
    {
        SearchExpression expression;
        ASSERT_TRUE(parse(expression, " -word (a or b) +\"x y\" "));
        ASSERT_EQ(expression.count(), 3);
        EXPECT_EQ(expression.at(0)->mode, SearchExpression::MODE_EXCLUDE);
        EXPECT_EQ(std::string(expression.at(0)->text.data()), "word");
        EXPECT_EQ(expression.at(1)->count(), 2);
        // The flag sits on the left operand of the "or".
        EXPECT_EQ(expression.at(1)->at(0)->or_flag, 1);
        EXPECT_EQ(expression.at(2)->mode, SearchExpression::MODE_REQUIRE);
        EXPECT_EQ(std::string(expression.at(2)->text.data()), "x y");
        EXPECT_FALSE(parse(expression, "   "));
        EXPECT_FALSE(parse(expression, "()"));
        // The failed parses also drop the three nodes of the first phrase.
        EXPECT_EQ(expression.count(), 0);
        SearchExpression copy;
        ASSERT_TRUE(parse(copy, "a (b c)"));
        SearchExpression second(copy);
        EXPECT_EQ(second.at(1)->count(), 2);
        // An expression with nothing parsed into it answers 1, neither a match nor a miss.
        EXPECT_EQ(SearchExpression().evaluate_group("x", 1), 1);
    }

} // namespace

} // namespace search_expression_test
