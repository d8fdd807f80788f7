/*
 * Tests String operations that treat text as lines, words or visible characters, along with
 * shuffling a list and the text tool table. Many cases run twice, once on narrow text and once on
 * UTF-16, with the same expected values, so the two implementations must stay in step. Positions
 * are passed by reference and moved by the calls, so several tests depend on the order of their
 * steps. Shuffles are compared after sorting, because the resulting order is not part of the
 * contract.
 */
#include "framework/containers/deque.h"
#include "framework/containers/list.h"
#include "framework/core/random.h"
#include "framework/core/string.h"
#include "framework/core/string_collection.h"
#include "framework/core/text_tools.h"
#include "tests/support/text_fixtures.h"

#include <algorithm>
#include <gtest/gtest.h>
#include <string>
#include <vector>

namespace line_tools_test {

namespace {

    // The two counts differ only in how they treat a final line break: "a\n" is 1 line for
    // trailing, but 2 for all, which also counts the empty line after the break. Empty text has 0
    // lines in both.
    struct CountRow {
        const char* text;
        int32_t trailing;
        int32_t all;
    };

    TEST(LineTools, Counting)
    {
        const CountRow rows[] = {
            { "a\nb", 2, 2 },
            { "a\n", 1, 2 },
            { "", 0, 0 },
            { "a\r\n\r\nb", 3, 3 },
            { "a\n\rb", 2, 2 },
            { "x", 1, 1 },
        };
        for (const CountRow& row : rows) {
            SCOPED_TRACE(row.text);
            EXPECT_EQ(make(row.text).line_count_trailing(), row.trailing);
            EXPECT_EQ(make(row.text).line_count(), row.all);
            EXPECT_EQ(make_wide(row.text).line_count_trailing_wide(), row.trailing);
            EXPECT_EQ(make_wide(row.text).line_count_wide(), row.all);
        }
        String z;
        z.assign_bytes("a\nb\0\nc\n", 7);
        EXPECT_EQ(z.line_count(), 2); // counting stops at a zero character
    }

    TEST(LineTools, LongestLineAndMostWords)
    {
        int32_t index = 0;
        // The index is the character offset where the line starts, not a line number, and the
        // first of two equally long lines wins.
        EXPECT_EQ(make("ab\nabc\nabc").longest_line(&index), 3);
        EXPECT_EQ(index, 3);
        // Line breaks are not part of the length but do count in the offset: 2 + 2 + 2 = 6.
        EXPECT_EQ(make_wide("ab\r\n\r\nabcd").longest_line_wide(&index), 4);
        EXPECT_EQ(index, 6);
        // Empty text has no line to point at, so the index becomes -1 and not 0.
        EXPECT_EQ(String().longest_line(&index), 0);
        EXPECT_EQ(index, -1);
        EXPECT_EQ(make("one two\nthree four five\nsix").line_with_most_words(&index), 3);
        EXPECT_EQ(index, 8);
        EXPECT_EQ(make_wide("a b\nc").line_with_most_words_wide(&index), 2);
        EXPECT_EQ(index, 0);
    }

    TEST(LineTools, LinesAtAPosition)
    {
        const String s = make("ab\r\ncd\nef");
        String line;
        int32_t pos = 0;
        // Each call copies one line without its break and moves pos past that break: "ab" plus
        // \r\n ends at 4. After the last line pos equals the text length, 9, and that is what
        // makes the fourth call return false.
        EXPECT_TRUE(s.read_line_at(line, pos));
        EXPECT_EQ(text_of(line), "ab");
        EXPECT_EQ(pos, 4);
        EXPECT_TRUE(s.read_line_at(line, pos));
        EXPECT_EQ(text_of(line), "cd");
        EXPECT_TRUE(s.read_line_at(line, pos));
        EXPECT_EQ(text_of(line), "ef");
        EXPECT_EQ(pos, 9);
        EXPECT_FALSE(s.read_line_at(line, pos));

        String d = make("ab\r\ncd\nef");
        // Position 5 lies inside "cd". The whole line goes together with its break, and pos moves
        // back to 4, where the line began.
        pos = 5;
        EXPECT_TRUE(d.delete_line(pos));
        EXPECT_EQ(text_of(d), "ab\r\nef");
        EXPECT_EQ(pos, 4);
        pos = 99;
        EXPECT_FALSE(d.delete_line(pos));
        String dw = make_wide("ab\ncd");
        pos = 1;
        EXPECT_TRUE(dw.delete_line_wide(pos));
        EXPECT_EQ(narrowed(dw), "cd");
        EXPECT_EQ(pos, 0);

        const String w = make_wide("one\r\nTwo\nthree");
        // The last argument makes case significant. The result is a line number counted from 0, or
        // -1, and an empty search text does not match.
        EXPECT_EQ(w.find_line_wide(u"two", 0x7fffffff, true), -1);
        EXPECT_EQ(w.find_line_wide(u"two", 0x7fffffff, false), 1);
        EXPECT_EQ(w.find_line_wide(u"three", 0x7fffffff, true), 2);
        EXPECT_EQ(w.find_line_wide(u"", 0x7fffffff, true), -1);
        EXPECT_TRUE(w.contains_line_wide(u"one", 3, true));
    }

    // One input with the text expected after an ascending sort, a descending sort and a reversal.
    // Sorting groups letters regardless of case and then puts upper case first: B precedes b
    // although b comes first in the input, so ties do not fall back on input order. In the mixed
    // row, "a" has no break and takes the \n of "b", while "c" gives up its \r\n when it becomes
    // last.
    struct ReorderRow {
        const char* name;
        const char* text;
        const char* sorted;
        const char* sorted_descending;
        const char* reversed;
    };

    // A last line without a line break is never glued onto its neighbour: it borrows the break of the
    // line before it, and the line that ends up last gives its break up.
    const ReorderRow reorder_rows[] = {
        { "trailing break", "b\nA\na\nB\n", "A\na\nB\nb\n", "b\nB\na\nA\n", "B\na\nA\nb\n" },
        { "no trailing break", "b\r\na\r\nc", "a\r\nb\r\nc", "c\r\nb\r\na", "c\r\na\r\nb" },
        { "open last line moves", "b\na", "a\nb", "b\na", "a\nb" },
        { "mixed breaks", "c\r\nb\na", "a\nb\nc", "c\r\nb\na", "a\nb\nc" },
        { "empty lines kept", "b\n\na\n", "\na\nb\n", "b\na\n\n", "a\n\nb\n" },
        { "prefix sorts first", "ab\na\n", "a\nab\n", "ab\na\n", "a\nab\n" },
        { "one line", "x", "x", "x", "x" },
    };

    TEST(LineTools, SortAndReverseKeepLinesApart)
    {
        for (const ReorderRow& row : reorder_rows) {
            SCOPED_TRACE(row.name);
            String s = make(row.text);
            // Sorting works in place, so the text is built afresh for each direction;
            // reverse_lines writes to a separate String instead.
            s.sort_lines(false);
            EXPECT_EQ(text_of(s), row.sorted);
            s = make(row.text);
            s.sort_lines(true);
            EXPECT_EQ(text_of(s), row.sorted_descending);
            String out;
            make(row.text).reverse_lines(out);
            EXPECT_EQ(text_of(out), row.reversed);

            String w = make_wide(row.text);
            w.sort_lines_wide(false);
            EXPECT_EQ(narrowed(w), row.sorted);
            w = make_wide(row.text);
            w.sort_lines_wide(true);
            EXPECT_EQ(narrowed(w), row.sorted_descending);
            // Reuses the String that held the narrow result, so the wide call has to replace its
            // contents completely.
            make_wide(row.text).reverse_lines_wide(out);
            EXPECT_EQ(narrowed(out), row.reversed);
        }
    }

    TEST(LineTools, SortReturnsTheLineCount)
    {
        String s = make("b\na\nc");
        EXPECT_EQ(s.sort_lines(false), 3);
        String one = make("x");
        EXPECT_EQ(one.sort_lines(false), 1);
        String none;
        EXPECT_EQ(none.sort_lines(false), 0);
    }

    TEST(LineTools, ReverseTreatsZeroAsALineEnd)
    {
        String s;
        // The zero travels with "a" just as the \n travels with "b", so each line keeps its own
        // terminator.
        s.assign_bytes("a\0b\n", 4);
        String out;
        s.reverse_lines(out);
        EXPECT_EQ(text_of(out), std::string("b\na\0", 4));
    }

    TEST(LineTools, Indenting)
    {
        String s = make("a\nb");
        EXPECT_EQ(s.indent_lines(1, '\t'), 2);
        EXPECT_EQ(text_of(s), "\ta\n\tb");
        EXPECT_EQ(s.indent_lines(-1, '\t'), 2);
        EXPECT_EQ(text_of(s), "a\nb");
        // The empty middle line is indented too, but nothing is added after the final break.
        String e = make("a\n\nb\n");
        e.indent_lines(2, ' ');
        EXPECT_EQ(text_of(e), "  a\n  \n  b\n");
        // Asks for four characters where only two exist; removal stops at the text instead of
        // eating into it.
        e.indent_lines(-4, ' ');
        EXPECT_EQ(text_of(e), "a\n\nb\n");
        // Removal accepts a space or a tab whichever character is passed: one leading space goes
        // from each line, although a tab is given.
        String w = make_wide(" \tx\n  y");
        EXPECT_EQ(w.indent_lines_wide(-1, u'\t'), 2);
        EXPECT_EQ(narrowed(w), "\tx\n y");
    }

    TEST(LineTools, SentenceSpacing)
    {
        struct Row {
            const char* text;
            const char* expected;
            int32_t changes;
        };
        // A full stop is followed by two spaces, other gaps shrink to one. The count adds up
        // inserted and removed characters: the first row gains one space after the stop and loses
        // two before "word", which makes 3.
        const Row rows[] = {
            { "End. Next   word", "End.  Next word", 3 },
            { "End.   Next", "End.  Next", 1 },
            { "End.  Next", "End.  Next", 0 },
            { "a  ", "a ", 1 },
        };
        for (const Row& row : rows) {
            SCOPED_TRACE(row.text);
            String s = make(row.text);
            EXPECT_EQ(s.sentence_spacing(), row.changes);
            EXPECT_EQ(text_of(s), row.expected);
            String w = make_wide(row.text);
            EXPECT_EQ(w.sentence_spacing_wide(), row.changes);
            EXPECT_EQ(narrowed(w), row.expected);
        }
    }

    // Splits at \n and sorts, so that two shuffled texts can be compared by content alone. A final
    // break adds no empty entry, and an unterminated last line is still included.
    std::vector<std::string> sorted_lines(std::string text)
    {
        std::vector<std::string> lines;
        size_t start = 0;
        while (start < text.size()) {
            size_t end = text.find('\n', start);
            if (end == std::string::npos)
                end = text.size();
            lines.push_back(text.substr(start, end - start));
            start = end + 1;
        }
        std::sort(lines.begin(), lines.end());
        return lines;
    }

    TEST(LineTools, ShuffleKeepsEveryLineAndTheMark)
    {
        // A fixed seed makes the shuffle repeatable.
        random_state_set(7);
        // The literal is split because a hex escape takes in every hex digit that follows,
        // including the "1". The UTF-8 mark must stay in front and must not move with the first
        // line.
        String s = make("\xEF\xBB\xBF"
                        "1\n2\n3\n4\n5");
        EXPECT_EQ(s.shuffle_lines(), 5);
        const std::string out = text_of(s);
        ASSERT_EQ(out.substr(0, 3), "\xEF\xBB\xBF");
        EXPECT_EQ(sorted_lines(out.substr(3)), (std::vector<std::string> { "1", "2", "3", "4", "5" }));
        EXPECT_NE(out.back(), '\n'); // the text still ends without a break

        String le;
        // These bytes are UTF-16 held in a byte String. The shuffle has to go by the mark and move
        // two-byte units; splitting at the single byte \n would put the later characters out of
        // step.
        le.assign_bytes("\xFF\xFE"
                        "a\0\n\0b\0",
            8);
        le.shuffle_lines();
        EXPECT_EQ(le.length(), 8);
        EXPECT_EQ(le.detect_bom(), 2);

        String be;
        be.assign_bytes("\xFE\xFF\0a\0\n\0b", 8);
        be.shuffle_lines();
        EXPECT_EQ(be.detect_bom(), 3);
        const std::string bytes = text_of(be);
        // Two lines allow only two orders, and the big-endian break stays between them in both.
        EXPECT_TRUE(
            bytes == std::string("\xFE\xFF\0a\0\n\0b", 8) || bytes == std::string("\xFE\xFF\0b\0\n\0a", 8));
    }

    TEST(LineTools, ShuffleOfAList)
    {
        random_state_set(3);
        Deque<String> list;
        for (const char* t : { "a", "b", "c", "d" })
            list.add(make(t));
        // Sorting the result afterwards means this checks that no element is lost or doubled, not
        // that the order changed.
        string_list_shuffle(list);
        std::vector<std::string> got;
        for (int32_t i = 0; i < list.count(); ++i)
            got.push_back(text_of(*list.at(i)));
        std::sort(got.begin(), got.end());
        EXPECT_EQ(got, (std::vector<std::string> { "a", "b", "c", "d" }));
    }

    TEST(LineTools, SplitAtZeros)
    {
        String s;
        // Two zeros in a row end the list, so "d" is not reached and the count is 2.
        s.assign_bytes("a\0bc\0\0d\0", 8);
        List<String> list;
        EXPECT_EQ(s.split_at_zeros(list), 2);
        EXPECT_EQ(text_of(*list.first()), "a");
        EXPECT_EQ(text_of(*list.last()), "bc");
        String w;
        // The length is in bytes: 8 for four UTF-16 units. The last piece counts even without a
        // closing zero.
        w.assign_bytes(u"x\0yz", 8);
        List<String> wl;
        EXPECT_EQ(w.split_at_zeros_wide(wl), 2);
        EXPECT_EQ(narrowed(*wl.last()), "yz");
    }

    TEST(LineTools, WordBounds)
    {
        struct Row {
            const char* text;
            int32_t position;
            uint32_t flags;
            bool found;
            int32_t start;
            int32_t end;
        };
        // End is exclusive, and a position directly after a word still belongs to it, so 2 in "ab
        // cd" finds 0..2. Flag 0x1 also takes in the space that follows, moving end to 3. The
        // second of two spaces touches no word before it and finds nothing. Digits and underscores
        // are word characters.
        const Row rows[] = {
            { "ab cd", 2, 0, true, 0, 2 },
            { "ab cd", 2, 0x1, true, 0, 3 },
            { "ab cd", 4, 0, true, 3, 5 },
            { "ab cd", 5, 0, true, 3, 5 },
            { "ab  cd", 3, 0, false, 0, 0 },
            { "ab", 9, 0, false, -1, -1 },
            { "x_1 y", 1, 0, true, 0, 3 },
        };
        for (const Row& row : rows) {
            SCOPED_TRACE(std::string(row.text) + " at " + std::to_string(row.position));
            // Starting from 0 shows that a position beyond the text really writes -1 to both; they
            // are reset before the wide call for the same reason.
            int32_t start = 0;
            int32_t end = 0;
            EXPECT_EQ(make(row.text).word_bounds(row.position, &start, &end, row.flags), row.found);
            EXPECT_EQ(start, row.start);
            EXPECT_EQ(end, row.end);
            start = end = 0;
            EXPECT_EQ(make_wide(row.text).word_bounds_wide(row.position, &start, &end, row.flags), row.found);
            EXPECT_EQ(start, row.start);
            EXPECT_EQ(end, row.end);
        }
    }

    TEST(LineTools, WordSteps)
    {
        const String s = make("Hi there. Next  word");
        int32_t pos = 0;
        EXPECT_TRUE(s.next_word(pos, 0x2));
        EXPECT_EQ(pos, 3);
        EXPECT_TRUE(s.next_word(pos, 0x2));
        EXPECT_EQ(pos, 10); // the sentence mark belongs to the word
        EXPECT_TRUE(s.next_word(pos, 0x2));
        EXPECT_EQ(pos, 16);
        // With no further word, pos still moves to the end of the text, 20, so the result and not
        // the position tells the caller to stop.
        EXPECT_FALSE(s.next_word(pos, 0x2));
        EXPECT_EQ(pos, 20);

        pos = 20;
        // Starting at the end of the text, the step goes to the start of the word just before it,
        // 16; a position inside or right after a word likewise goes to that word's start.
        EXPECT_TRUE(s.previous_word(pos, 0));
        EXPECT_EQ(pos, 16);
        EXPECT_TRUE(s.previous_word(pos, 0x1));
        EXPECT_EQ(pos, 10);
        pos = 2;
        EXPECT_TRUE(s.previous_word(pos, 0));
        EXPECT_EQ(pos, 0);
        EXPECT_FALSE(s.previous_word(pos, 0));

        const String w = make_wide("ab cd");
        pos = 0;
        EXPECT_TRUE(w.next_word_wide(pos, 0x2));
        EXPECT_EQ(pos, 3);
        EXPECT_TRUE(w.previous_word_wide(pos, 0x1));
        EXPECT_EQ(pos, 0);
    }

    TEST(LineTools, VisibleCharacters)
    {
        // The accent is a combining character, so three UTF-16 units show as two characters.
        // Cutting to one visible character keeps the letter and its accent together, leaving a
        // length of 2.
        String s(u"e\u0301x");
        EXPECT_EQ(s.visible_length_wide(), 2);
        EXPECT_TRUE(s.truncate_visible_wide(1));
        EXPECT_EQ(s.length_wide(), 2);
        // Only one visible character is left, so nothing is cut, and the result reports whether
        // something was.
        EXPECT_FALSE(s.truncate_visible_wide(2));
        String t(u"abc");
        EXPECT_FALSE(t.truncate_wide(3));
        EXPECT_TRUE(t.truncate_wide(1));
        EXPECT_EQ(narrowed(t), "a");
    }

    TEST(LineTools, TextToolTable)
    {
        struct Row {
            TextTool tool;
            const char* text;
            const char* expected;
        };
        const Row rows[] = {
            { TextTool::UpperCase, "ab", "AB" },
            { TextTool::SortDescending, "a\nb\n", "b\na\n" },
            { TextTool::IndentSpace, "a\nb", " a\n b" },
            { TextTool::Unindent, "\ta", "a" },
            { TextTool::TrimLineEnds, "a \nb\t", "a\nb" },
            { TextTool::ReverseLines, "1\n2\n", "2\n1\n" },
            { TextTool::ToHex, "AB", "4142" },
            { TextTool::ReverseCharacters, "abc", "cba" },
        };
        for (const Row& row : rows) {
            SCOPED_TRACE(row.text);
            // Each tool is a pair of functions that edit a String in place, one for narrow text
            // and one for UTF-16.
            const TextToolPair& pair = text_tool(row.tool);
            String s = make(row.text);
            pair.narrow(s);
            EXPECT_EQ(text_of(s), row.expected);
            // The wide function may be null, as it is for FromHex, so it has to be tested before
            // the call.
            if (pair.wide) {
                String w = make_wide(row.text);
                pair.wide(w);
                EXPECT_EQ(narrowed(w), row.expected);
            }
        }
        EXPECT_EQ(text_tool(TextTool::FromHex).wide, nullptr);
        // The space between the digit pairs is skipped, and a result of 0 or more means success.
        String hex = make("41 42");
        EXPECT_GE(text_tool(TextTool::FromHex).narrow(hex), 0);
        EXPECT_EQ(text_of(hex), "AB");
    }

} // namespace

} // namespace line_tools_test
