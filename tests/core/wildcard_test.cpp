/*
 * Checks wildcard patterns in two stages: how a pattern is split at its stars into literal
 * portions, and where a search places those portions in a text. A caller can pass a portion list
 * to a search and afterwards read from it the position of each portion and the extent of the
 * match. One table of cases drives both the narrow and the UTF-16 search, so the two must agree.
 * The last test uses large inputs to expose a search whose cost grows with the square of the text
 * length.
 */
#include "framework/core/string.h"
#include "framework/core/text_search.h"
#include "framework/core/wildcard.h"

#include <gtest/gtest.h>
#include <string>

namespace wildcard_test {

namespace {

    // The index must be below list.count(); the caller checks the count first.
    std::string portion(WildcardA& list, int32_t i)
    {
        const String& text = list.at(i)->text;
        return std::string(text.data(), static_cast<size_t>(text.length()));
    }

    // A single star separates portions, a doubled star stands for one literal star. Pairs are
    // taken from the left, so "a***b" gives "a*" and "b". A star at either end leaves an empty
    // portion there, which is why "*" alone yields two.
    TEST(Wildcard, ParseSplitsAtSingleStars)
    {
        struct Row {
            const char* pattern;
            std::vector<std::string> portions;
        };
        const Row rows[] = {
            { "a*c", { "a", "c" } },
            { "a**b", { "a*b" } },
            { "*ab", { "", "ab" } },
            { "ab*", { "ab", "" } },
            { "*", { "", "" } },
            { "a***b", { "a*", "b" } },
            { "abc", { "abc" } },
            { "a*b*c", { "a", "b", "c" } },
        };
        for (const Row& row : rows) {
            SCOPED_TRACE(row.pattern);
            WildcardA list;
            list.parse(row.pattern);
            // Fatal on a mismatch, since the loop indexes both lists by this count.
            ASSERT_EQ(list.count(), static_cast<int32_t>(row.portions.size()));
            for (int32_t i = 0; i < list.count(); ++i)
                EXPECT_EQ(portion(list, i), row.portions[static_cast<size_t>(i)]);
        }
    }

    // start is where the search begins, expected the match position or -1, and end the position
    // just past the match: "abbbc" with "a*c" matches from 0 to 5. FIND_WILDCARD is left out of
    // flags because the loop adds it.
    struct FindRow {
        const char* text;
        const char* pattern;
        FindFlags flags;
        int32_t start;
        int32_t expected;
        int32_t end;
    };

    // Rows run narrow and UTF-16; end is WildcardA::match_end of the match (ignored when not found).
    const FindRow find_rows[] = {
        { "abbbc", "a*c", 0, 0, 0, 5 },
        { "x a*b", "a**b", 0, 0, 2, 5 },
        { "xab", "a**b", 0, 0, -1, 0 },
        { "ab\ncd", "ab*cd", 0, 0, -1, 0 },
        { "ab\ncd", "ab*cd", FIND_ACROSS_LINES, 0, 0, 5 },
        { "xapplex apple", "a*e", FIND_WHOLE_WORD, 0, 8, 13 },
        { "xapplex", "a*e", FIND_WHOLE_WORD, 0, -1, 0 },
        { "abc", "a*c", FIND_BACKWARD, 0x7fffffff, -1, 0 },
        { "ABBC", "a*c", FIND_NOCASE, 0, 0, 4 },
        { "a1c a22c", "a?c", 0, 0, -1, 0 },
        { "a1c a22c", "a?c", FIND_QUESTION_ANY, 0, 0, 3 },
        { "a\"c\" ac", "a*c", FIND_SKIP_QUOTED, 0, 0, 7 },
        { "aXc aYc", "a*c", 0, 1, 4, 7 },
        // a star at the start stands where the search stands, on the line of the rest of the match
        { "one two", "*two", 0, 0, 0, 7 },
        { "zero\none two", "*two", 0, 0, 5, 12 },
        { "one two", "*two", 0, 2, 2, 7 },
        { "abc", "*x", 0, 0, -1, 0 },
        // a star at the end reaches to the end of the line (of the text across lines)
        { "key: v1\nkey: v2", "key: *", 0, 0, 0, 7 },
        { "key: v1\nkey: v2", "key: *", 0, 1, 8, 15 },
        { "key: v1\nmore", "key: *", FIND_ACROSS_LINES, 0, 0, 12 },
        { "abc", "*", 0, 0, 0, 3 },
        { "x\ny", "*", 0, 2, 2, 3 },
    };

    TEST(Wildcard, FindRowsAgreeInBothWidths)
    {
        for (const FindRow& row : find_rows) {
            SCOPED_TRACE(std::string(row.text) + " / " + row.pattern + " flags " + std::to_string(row.flags));
            WildcardA portions;
            EXPECT_EQ(text_find(row.text, -1, row.pattern, 0x7fffffff, row.start, row.flags | FIND_WILDCARD,
                          &portions),
                row.expected);
            // Without a match the portions have no positions worth checking.
            if (row.expected >= 0) {
                EXPECT_EQ(portions.match_start(), row.expected);
                EXPECT_EQ(portions.match_end(), row.end);
                EXPECT_EQ(portions.match_length(), row.end - row.expected);
            }
            // Widening one char at a time is enough because the rows are plain ASCII; it also
            // keeps offsets equal in both widths, so the same expected numbers apply.
            std::u16string text;
            std::u16string pattern;
            for (const char* c = row.text; *c; ++c)
                text.push_back(static_cast<char16_t>(*c));
            for (const char* c = row.pattern; *c; ++c)
                pattern.push_back(static_cast<char16_t>(*c));
            WildcardW wide;
            EXPECT_EQ(text_find_wide(text.c_str(), -1, pattern.c_str(), 0x7fffffff, row.start,
                          row.flags | FIND_WILDCARD, &wide),
                row.expected);
            if (row.expected >= 0) {
                EXPECT_EQ(wide.match_end(), row.end);
            }
        }
    }

    TEST(Wildcard, PortionPositionsStayForTheCaller)
    {
        // Here both lengths are passed explicitly. The "c" portion sits at 4, and with its length
        // of 1 that gives a match end of 5.
        WildcardA portions;
        EXPECT_EQ(wildcard_find("abbbc", 5, "a*c", 3, 0, 0, &portions), 0);
        ASSERT_EQ(portions.count(), 2);
        EXPECT_EQ(portions.at(0)->position, 0);
        EXPECT_EQ(portions.at(1)->position, 4);
        // An empty pattern finds nothing, and the portion list may be null. A list that was never
        // used in a search reports 0 as its end.
        EXPECT_EQ(wildcard_find("abc", 3, "", 0, 0, 0, nullptr), -1);
        EXPECT_EQ(WildcardA().match_end(), 0);
    }

    TEST(Wildcard, StringFindPassesThePortionList)
    {
        const String s("song - artist.mp3");
        WildcardA portions;
        // The match starts at the dash, index 5, and runs to the end of the 17-character string.
        EXPECT_EQ(s.find("-*.mp3", 0, FIND_WILDCARD, 0x7fffffff, &portions), 5);
        EXPECT_EQ(portions.match_end(), 17);
    }

    TEST(Wildcard, LongLineWithoutTheRestFailsFast)
    {
        // A leading star and a missing rest must not rescan the text from every position.
        std::string text(2000000, 'x');
        // Two million characters with no line break and no "y": trying again from each position
        // would take about 2 * 10^12 steps. Nothing measures the time, so a regression shows as a
        // test that hardly ends.
        EXPECT_EQ(text_find(text.c_str(), -1, "*y", 0x7fffffff, 0, FIND_WILDCARD), -1);
        std::string lines;
        for (int i = 0; i < 100000; ++i)
            lines += "xxxxxxxxx\n";
        lines += "y";
        // 100000 lines of 10 characters put the "y" at index 1000000. The leading star stays on
        // that last line, so the match starts there and not at 0.
        EXPECT_EQ(text_find(lines.c_str(), -1, "*y", 0x7fffffff, 0, FIND_WILDCARD), 1000000);
    }

} // namespace

} // namespace wildcard_test
