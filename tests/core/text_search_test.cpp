/*
 * Checks the searching, splitting and trimming operations of String, and the raw buffer searches
 * below them, on narrow and UTF-16 text. Shared tables run each row in both widths by widening the
 * narrow text byte by byte, so one expected index or token list serves both. A simple reference
 * search checks the optimised one on generated texts. The remaining tests pin edge cases with
 * literal positions, where -1 usually means not found, and with the text or count left after an
 * in-place change.
 */
#include "framework/containers/list.h"
#include "framework/core/string.h"
#include "framework/core/text_search.h"
#include "tests/support/text_fixtures.h"

#include <gtest/gtest.h>
#include <string>
#include <vector>

namespace text_search_test {

namespace {

    // Copies by length, not up to a zero, so zero units inside the text are compared too. In a
    // build that keeps text forms, the String must not hold narrow text here.
    std::u16string wide(const String& s)
    {
        return std::u16string(s.data_wide(), static_cast<size_t>(s.length_wide()));
    }

    String make_wide(const std::string& text)
    {
        // The tests' texts are ASCII (or Latin-1 bytes), so widening byte by byte gives the UTF-16 text.
        std::u16string w;
        // Going through uint8_t prevents sign extension: where char is signed, byte 0xE9 would
        // otherwise become 0xFFE9 instead of 0x00E9.
        for (const char c : text)
            w.push_back(static_cast<char16_t>(static_cast<uint8_t>(c)));
        String s;
        s.assign_wide(w.data(), static_cast<int32_t>(w.size()));
        return s;
    }

    // Widens patterns the same way as make_wide does texts. Callers keep the result in a local
    // variable, because the pointer from c_str() is valid only while that string lives.
    std::u16string widen(const std::string& text)
    {
        std::u16string w;
        for (const char c : text)
            w.push_back(static_cast<char16_t>(static_cast<uint8_t>(c)));
        return w;
    }

    // Copies the list into a vector so that gtest can compare and print it. The iteration state
    // belongs to one walk, and a null pointer ends it.
    std::vector<std::string> tokens(List<String>& list)
    {
        std::vector<std::string> out;
        IterationState state;
        for (String* s = list.iterate_first(state); s; s = list.iterate_next(state))
            out.push_back(text_of(*s));
        return out;
    }

    std::vector<std::string> tokens_wide(List<String>& list)
    {
        std::vector<std::string> out;
        IterationState state;
        for (String* s = list.iterate_first(state); s; s = list.iterate_next(state)) {
            std::string n;
            for (const char16_t c : wide(*s))
                n.push_back(static_cast<char>(c));
            // Cutting each unit to a byte loses nothing, since make_wide produces no unit above
            // 0xFF.
            out.push_back(n);
        }
        return out;
    }

    // One search and its result. The start counts from the beginning of the text in both
    // directions, and 0x7fffffff in backward rows means from the very end. The expected value is
    // the index of the match, the index just after it with FIND_RETURN_END, or -1.
    struct FindRow {
        const char* text;
        const char* pattern;
        int32_t start;
        FindFlags flags;
        int32_t expected;
    };

    // Every row runs on narrow text and on the same text as UTF-16: both widths must agree.
    const FindRow find_rows[] = {
        // exact, forwards and backwards
        { "xabab", "ab", 0, 0, 1 },
        { "xabab", "ab", 2, 0, 3 },
        { "xabab", "ab", -5, 0, 1 },
        { "xabab", "ab", 0x7fffffff, FIND_BACKWARD, 3 },
        { "xabab", "ab", 4, FIND_BACKWARD, 1 }, // a match must end at or before the start
        { "xabab", "ab", 2, FIND_BACKWARD, -1 },
        { "xabab", "ab", 0, FIND_BACKWARD, -1 },
        { "xabab", "ab", 0, FIND_RETURN_END, 3 },
        { "xabab", "abc", 0, 0, -1 },
        { "ab", "abc", 0, 0, -1 },
        // case
        { "xAbAB", "ab", 0, 0, -1 },
        { "xAbAB", "ab", 0, FIND_NOCASE, 1 },
        { "xAbAB", "ab", 0x7fffffff, FIND_NOCASE | FIND_BACKWARD, 3 },
        { "xAbAB", "aB", 2, FIND_NOCASE, 3 },
        // whole word, with case and direction
        { "a cat.", "cat", 0, FIND_WHOLE_WORD, 2 },
        { "concat", "cat", 0, FIND_WHOLE_WORD, -1 },
        { "cats", "cat", 0, FIND_WHOLE_WORD, -1 },
        { "cat_s cat", "cat", 0, FIND_WHOLE_WORD, 6 },
        { "CAT cat", "cat", 0, FIND_WHOLE_WORD | FIND_NOCASE, 0 },
        { "cat concat", "cat", 0x7fffffff, FIND_WHOLE_WORD | FIND_BACKWARD, 0 },
        { "cat cat", "CAT", 0x7fffffff, FIND_WHOLE_WORD | FIND_BACKWARD | FIND_NOCASE, 4 },
        { "cat", "cat", 0, FIND_WHOLE_WORD, 0 },
        // '?' matches any one character
        { "cat cut", "c?t", 0, FIND_QUESTION_ANY, 0 },
        { "cat cut", "c?t", 1, FIND_QUESTION_ANY, 4 },
        { "CUT", "c?t", 0, FIND_QUESTION_ANY, -1 },
        { "CUT", "c?t", 0, FIND_QUESTION_ANY | FIND_NOCASE, 0 },
        // quoted parts are passed over
        { "\"x\" x", "x", 0, FIND_SKIP_QUOTED, 4 },
        { "\"x\"", "x", 0, FIND_SKIP_QUOTED, -1 },
        { "\"y y\" y", "y", 0, FIND_SKIP_QUOTED, 6 },
        { "x \"x\"", "x", 0x7fffffff, FIND_SKIP_QUOTED | FIND_BACKWARD, 0 },
        // set mode
        { "abcz", "xyz", 0, FIND_SET, 3 },
        { "abcz", "xyz", 0, FIND_SET | FIND_RETURN_END, 4 },
        { "abcZ", "xyz", 0, FIND_SET, -1 },
        { "abcZ", "xyz", 0, FIND_SET | FIND_NOCASE, 3 },
        { "zabc", "xyz", 0x7fffffff, FIND_SET | FIND_BACKWARD, 0 },
        // empty inputs
        { "", "a", 0, 0, -1 },
        { "abc", "", 0, 0, -1 },
    };

    // One expected index fits both widths because every byte of the narrow text becomes exactly
    // one unit of the wide one.
    TEST(TextFind, RowsAgreeInBothWidths)
    {
        for (const FindRow& row : find_rows) {
            SCOPED_TRACE(std::string(row.text) + " / " + row.pattern + " flags " + std::to_string(row.flags)
                + " start " + std::to_string(row.start));
            EXPECT_EQ(make(row.text).find(row.pattern, row.start, row.flags), row.expected);
            const std::u16string pattern = widen(row.pattern);
            EXPECT_EQ(make_wide(row.text).find_wide(pattern.c_str(), row.start, row.flags), row.expected);
        }
    }

    // The naive definition of a forward search, to check the fast candidate scans against.
    int32_t naive_find(const std::string& text, const std::string& pattern, int32_t start, FindFlags flags)
    {
        // Folding ASCII letters is enough here, as the generated texts contain no others.
        auto fold = [](char c) { return static_cast<char>(c >= 'a' && c <= 'z' ? c - 32 : c); };
        // A position outside the text is not a word character, so the start and the end of the
        // text both bound a word.
        auto word = [&](int32_t i) {
            if (i < 0 || i >= static_cast<int32_t>(text.size()))
                return false;
            const char c = text[static_cast<size_t>(i)];
            return c == '_' || (c >= '0' && c <= '9') || (c >= 'a' && c <= 'z') || (c >= 'A' && c <= 'Z');
        };
        const int32_t n = static_cast<int32_t>(pattern.size());
        // The bound keeps the comparison inside the text. A pattern longer than what is left skips
        // the loop and gives -1.
        for (int32_t p = start; p + n <= static_cast<int32_t>(text.size()); ++p) {
            bool equal = true;
            for (int32_t k = 0; k < n && equal; ++k) {
                const char a = text[static_cast<size_t>(p + k)];
                const char b = pattern[static_cast<size_t>(k)];
                equal = (flags & FIND_NOCASE) ? fold(a) == fold(b) : a == b;
            }
            // Both neighbours must be free. With "cat" in "cat_s cat", the underscore at 3 rejects
            // the match at 0, and the one at 6 is returned.
            if (equal && (!(flags & FIND_WHOLE_WORD) || (!word(p - 1) && !word(p + n))))
                return p;
        }
        return -1;
    }

    TEST(TextFind, FastScansAgreeWithTheNaiveSearch)
    {
        // Small alphabets make dense candidates, so every scan path (rare byte, both cases, the switch to
        // memmem) is exercised.
        uint32_t seed = 12345;
        // A fixed seed and a generator of its own give the same texts on every run, so a failing
        // round can be repeated. The upper bits are used because the low bits of such a generator
        // have short cycles.
        auto next = [&seed] {
            seed = seed * 1103515245u + 12345u;
            return (seed >> 16) & 0x7fff;
        };
        const char alphabet[] = "aAbB -x";
        for (int round = 0; round < 3000; ++round) {
            std::string text;
            // The first 2900 rounds use texts of up to 60 characters and the last 100 use up to
            // 5000, long enough for the scans that only pay off on longer input.
            const int length = 1 + static_cast<int>(next() % (round < 2900 ? 60 : 5000));
            // The array holds seven characters and a terminating zero; taking the remainder by 7
            // keeps the zero out of the texts.
            for (int i = 0; i < length; ++i)
                text.push_back(alphabet[next() % 7]);
            std::string pattern;
            const int plength = 1 + static_cast<int>(next() % 4);
            for (int i = 0; i < plength; ++i)
                pattern.push_back(alphabet[next() % 7]);
            // The start lies inside the text, as the reference search has no handling for a
            // negative one.
            const int32_t start = static_cast<int32_t>(next() % static_cast<uint32_t>(length));
            const FindFlags flags = (next() % 2 ? FIND_NOCASE : 0) | (next() % 3 == 0 ? FIND_WHOLE_WORD : 0);
            SCOPED_TRACE(text + " / " + pattern + " from " + std::to_string(start) + " flags "
                + std::to_string(flags));
            const int32_t expected = naive_find(text, pattern, start, flags);
            // ASSERT ends the test at the first disagreement, so one defect is not reported
            // thousands of times; the trace gives the text, pattern, start and flags to reproduce
            // it.
            ASSERT_EQ(make(text).find(pattern.c_str(), start, flags), expected);
            const std::u16string wide_pattern = widen(pattern);
            ASSERT_EQ(make_wide(text).find_wide(wide_pattern.c_str(), start, flags), expected);
        }
    }

    // In narrow text a byte above 0x7F does not count as a word character by default, so "cat" at
    // 1 is a whole word. FIND_HIGH_IS_WORD makes the same byte a letter and blocks the match.
    TEST(TextFind, HighBytesBlockWholeWordOnlyWhenAsked)
    {
        // The literal is in two pieces because a hexadecimal escape takes every hex digit that
        // follows, and 'c' and 'a' are hex digits.
        const String s = make("\xE9"
                              "cat");
        EXPECT_EQ(s.find("cat", 0, FIND_WHOLE_WORD), 1);
        EXPECT_EQ(s.find("cat", 0, FIND_WHOLE_WORD | FIND_HIGH_IS_WORD), -1);
    }

    // The accented letter at 0 and the Cyrillic one at 5 block the first two candidates without
    // any extra flag, which leaves the "cat" at 10.
    TEST(TextFind, UnicodeLettersAreWordCharactersInWideText)
    {
        const String s(u"\u00e9cat \u0436cat cat");
        EXPECT_EQ(s.find_wide(u"cat", 0, FIND_WHOLE_WORD), 10);
    }

    // Unlike the ASCII folding of the reference search, wide folding must treat U+00C9 and U+00E9
    // as the same letter.
    TEST(TextFind, CaseInsensitiveWideTextFoldsBeyondAscii)
    {
        const String s(u"x \u00c9T\u00c9");
        EXPECT_EQ(s.find_wide(u"\u00e9t\u00e9", 0, FIND_NOCASE), 2);
    }

    TEST(TextFind, RawEngineMeasuresZeroTerminatedInput)
    {
        // The text length of -1 and the oversized pattern length both give way to the terminating
        // zero, so "llo" is found at 2. A null text is simply not found.
        EXPECT_EQ(text_find("hello", -1, "llo", 0x7fffffff, 0, 0), 2);
        EXPECT_EQ(text_find(nullptr, -1, "a", 1, 0, 0), -1);
        EXPECT_EQ(text_find_wide(u"hello", -1, u"LO", 0x7fffffff, 0, FIND_NOCASE), 3);
    }

    // Counting resumes after each match, so "aa" in "aaaa" is found at 0 and 2 but not at 1. An
    // empty pattern counts as 0 instead of matching everywhere.
    TEST(TextFind, CountsOccurrencesWithoutOverlap)
    {
        EXPECT_EQ(make("aaaa").count_occurrences("aa"), 2);
        EXPECT_EQ(make("a A a").count_occurrences("a", 0, FIND_NOCASE), 3);
        EXPECT_EQ(make("abc").count_occurrences(""), 0);
        EXPECT_EQ(make("a,b;c,").count_occurrences(",;", 0, FIND_SET), 3);
    }

    TEST(TextFind, CharactersAndSets)
    {
        // The positions used below are: 'a' 0, quote 1, 'b' 2, quote 3, 'b' 4, comma 5, 'c' 6,
        // with a length of 7.
        const String s = make("a\"b\"b,c");
        EXPECT_EQ(s.find_char('b'), 2);
        EXPECT_EQ(s.find_char('b', 0, FIND_SKIP_QUOTED), 4);
        // The quotes themselves belong to the skipped part, so they cannot be found in this mode.
        EXPECT_EQ(s.find_char('"', 0, FIND_SKIP_QUOTED), -1);
        EXPECT_EQ(s.find_char('B', 0, FIND_NOCASE), 2);
        // For a character that is missing, FIND_RETURN_END gives the length of the text instead of
        // -1. A caller can then use the result directly as an end position.
        EXPECT_EQ(s.find_char('q', 0, FIND_RETURN_END), 7);
        EXPECT_EQ(s.find_last_char('b'), 4);
        EXPECT_EQ(s.find_last_char('b', 3), 2);
        EXPECT_EQ(make("b\"b\"x").find_last_char('b', 0x7fffffff, FIND_SKIP_QUOTED), 0);
        EXPECT_EQ(s.find_first_of(",c"), 5);
        EXPECT_EQ(s.find_first_of(""), -1);
        EXPECT_EQ(s.find_first_of(",", 7), -1);
        EXPECT_EQ(s.find_first_not_of("a\""), 2);
        EXPECT_EQ(s.find_last_of("ab"), 4);
        EXPECT_EQ(make("ab  ").find_blank(), 2);
        EXPECT_EQ(make("ab\nc").find_line_break(), 2);
        EXPECT_TRUE(s.contains_char(','));
        EXPECT_FALSE(s.contains_char('z'));
        EXPECT_EQ(String(u"ab c").find_blank_wide(), 2);
        EXPECT_EQ(String(u"abc").find_last_not_of_wide(u"c"), 1);
    }

    // A start below 0 counts as 0 for the backward searches too, so a search that steps back with i - 1
    // from position 0 still looks at position 0.
    TEST(TextFind, BackwardSearchesTakeANegativeStartAsZero)
    {
        const String s = make("ab,a");
        const String w(u"ab,a");
        // Pairs the result for a start of 0 with the result for a start below 0; the label tells
        // which operation failed, since the loop checks them all on the same line.
        struct Case {
            const char* what;
            int32_t found_at_zero;
            int32_t found_below_zero;
        };
        // The texts have a match at 0 and another at 3. A negative start taken as the end of the
        // text would return 3, so the expected 0 tells the two readings apart.
        const Case cases[] = {
            { "find_last_char", s.find_last_char('a', 0), s.find_last_char('a', -1) },
            { "find_last_char nocase", s.find_last_char('A', 0, FIND_NOCASE),
                s.find_last_char('A', -5, FIND_NOCASE) },
            { "find_last_wide_char", w.find_last_wide_char(u'a', 0), w.find_last_wide_char(u'a', -1) },
            { "find_last_byte", s.find_last_byte('a', 0), s.find_last_byte('a', -1) },
            { "find_last_wide_unit", w.find_last_wide_unit(u'a', 0), w.find_last_wide_unit(u'a', -1) },
            { "find_last_of", s.find_last_of(",a", 0), s.find_last_of(",a", -1) },
            { "find_last_of_wide", w.find_last_of_wide(u",a", 0), w.find_last_of_wide(u",a", -1) },
            { "find_last_not_of_wide", w.find_last_not_of_wide(u",b", 0),
                w.find_last_not_of_wide(u",b", -1) },
        };
        for (const Case& c : cases) {
            EXPECT_EQ(c.found_at_zero, 0) << c.what;
            EXPECT_EQ(c.found_below_zero, 0) << c.what;
        }
        // Nothing at position 0 still gives -1, and an empty text has nothing to find.
        EXPECT_EQ(make("ba").find_last_char('a', -1), -1);
        EXPECT_EQ(String().find_last_of("a", -1), -1);
        // Stepping back from just before a separator at 1 still finds the one at 0.
        EXPECT_EQ(make(",,b").find_last_of(",", 1 - 2), 0);
    }

    TEST(TextFind, NumberAndLineStarts)
    {
        // The start of a number includes its sign. A leading point belongs to a decimal number but
        // not to an integer, so "ab.3" gives 3 for the one search and 2 for the other.
        EXPECT_EQ(make("ab-3").find_int_start(), 2);
        EXPECT_EQ(make("ab.3").find_int_start(), 3);
        EXPECT_EQ(make("ab.3").find_number_start(), 2);
        const String s = make("ab\r\ncd");
        // The default result is the start of the next line, after the whole "\r\n". With 0x40 it
        // is 2, where the break itself begins.
        EXPECT_EQ(s.find_line_end(0), 4);
        EXPECT_EQ(s.find_line_end(0, 0x40), 2);
        // A last line without a break gives -1, or the length of the text when 0x80 is passed.
        EXPECT_EQ(make("abc").find_line_end(0), -1);
        EXPECT_EQ(make("abc").find_line_end(0, 0x80), 3);
        // With 0x10 the break at 2 lies inside quotes and is passed over; the one at 5 counts, so
        // the next line starts at 6. In the row below, the quote is never closed and no line end
        // is found.
        EXPECT_EQ(make("\"a\nb\"\nc").find_line_end(0, 0x10), 6);
        EXPECT_EQ(make("\"a\nb").find_line_end(0, 0x10), -1);
        EXPECT_EQ(s.find_line_start(5), 4);
        EXPECT_EQ(s.find_line_start(1), 0);
        // The text has six characters, so 7 is outside it and gives -1 instead of being cut back
        // to the end.
        EXPECT_EQ(s.find_line_start(7), -1);
        EXPECT_EQ(s.find_last_line_break(5), 2);
        EXPECT_EQ(make("abc").find_last_line_break(2), -1);
        // UTF-16 in big-endian order: every unit is byte-swapped before it is looked at.
        String big;
        // Three units of two bytes, high byte first. On a little-endian machine the middle one
        // reads as 0x0A00, which is no line break until it is swapped, hence -1 without the flag.
        const char bytes[] = { 0, 'a', 0, '\n', 0, 'b' };
        big.assign_bytes(bytes, 6);
        EXPECT_EQ(big.find_line_end_wide(0, 0x1000), 2);
        EXPECT_EQ(big.find_line_end_wide(0), -1);
    }

    // A limited start hides later matches: from 3, the "bc" at 4 is out of reach and the one at 1
    // is returned. With false as the last argument "BC" matches in either case.
    TEST(TextFind, LastOccurrence)
    {
        const String s = make("abcabc");
        EXPECT_EQ(s.find_last("bc", 0x7fffffff, true), 4);
        EXPECT_EQ(s.find_last("bc", 3, true), 1);
        EXPECT_EQ(s.find_last("BC", 0x7fffffff, false), 4);
        EXPECT_EQ(s.find_last("", 0x7fffffff, true), -1);
        EXPECT_EQ(String(u"abcabc").find_last_wide(u"ab", 2, true), 0);
    }

    // Empty and null prefixes are no match, so callers need not test for them first. A length
    // limits how much is compared: "Help" with 3 tests only "Hel".
    TEST(TextFind, PrefixAndSuffixTests)
    {
        const String s = make("Hello");
        EXPECT_FALSE(s.starts_with(""));
        EXPECT_FALSE(s.starts_with(nullptr));
        EXPECT_TRUE(s.starts_with("Help", 3));
        EXPECT_FALSE(s.starts_with("Help"));
        EXPECT_FALSE(s.starts_with("Hello!"));
        EXPECT_TRUE(s.starts_with_nocase("hel"));
        // The list of candidates has no count, so the closing nullptr is what ends it and must not
        // be left out.
        EXPECT_TRUE(s.starts_with_any("x", "He", nullptr));
        EXPECT_FALSE(s.starts_with_any("x", nullptr));
        EXPECT_TRUE(s.starts_with_any_nocase("x", "hE", nullptr));
        EXPECT_TRUE(s.first_char_equals_nocase('h'));
        EXPECT_TRUE(s.first_char_in("xH"));
        EXPECT_FALSE(String().first_char_in("x"));
        EXPECT_TRUE(s.ends_with("llo"));
        // For a suffix the length keeps its last characters, not its first: "xxlo" with 2 compares
        // "lo".
        EXPECT_TRUE(s.ends_with("xxlo", 2));
        EXPECT_FALSE(s.ends_with("lo", 0));
        EXPECT_TRUE(s.last_char_in("o"));
        const String w(u"\u00c9cole");
        EXPECT_TRUE(w.starts_with_wide(u"\u00c9c"));
        EXPECT_TRUE(w.starts_with_wide_nocase(u"\u00e9C"));
        EXPECT_TRUE(w.starts_with_string_wide_nocase(String(u"\u00e9COL")));
        EXPECT_TRUE(w.ends_with_wide(u"le"));
        EXPECT_TRUE(w.first_wide_in(u"\u00c9"));
        EXPECT_TRUE(w.last_wide_in(u"e"));
    }

    // These operations move the caller's position. skip_blanks_at treats line breaks as blanks, so
    // from 4 it passes two spaces and "\r\n" and stops at 8. Stepping back from 11 takes "\n\r" as
    // a single break and stops at 9. A position past the end skips nothing.
    TEST(TextFind, CursorSteps)
    {
        const String s = make("aaab  \r\nc\n\r");
        int32_t pos = 0;
        EXPECT_EQ(s.skip_run(pos, 'a'), 3);
        EXPECT_EQ(pos, 3);
        pos = 4;
        EXPECT_EQ(s.skip_blanks_at(pos), 4);
        EXPECT_EQ(pos, 8);
        pos = 6;
        EXPECT_TRUE(s.skip_line_break(pos));
        EXPECT_EQ(pos, 8);
        EXPECT_FALSE(s.skip_line_break(pos));
        pos = 11;
        EXPECT_TRUE(s.skip_line_break_back(pos));
        EXPECT_EQ(pos, 9);
        pos = 100;
        EXPECT_EQ(s.skip_run(pos, 'a'), 0);
    }

    // The separator goes into neither part. When it is not found, both outputs keep their old
    // content, which is why they start as "keep".
    TEST(TextFind, SplitsAtIndexCharAndText)
    {
        String before = make("keep");
        String after = make("keep");
        EXPECT_FALSE(make("a=b").split_at("==", before, after));
        EXPECT_EQ(text_of(before), "keep");
        EXPECT_TRUE(make("a==b").split_at("==", before, after));
        EXPECT_EQ(text_of(before), "a");
        EXPECT_EQ(text_of(after), "b");
        EXPECT_TRUE(make("key:value").split_at_char(':', before, after));
        EXPECT_EQ(text_of(before), "key");
        EXPECT_EQ(text_of(after), "value");
        // An index equal to the length points at no character, so there is nothing to split at and
        // the call fails.
        EXPECT_FALSE(make("abc").split_at_index(3, before, after));
        EXPECT_TRUE(make("x;y").split_at_any_of(",;", before, after));
        EXPECT_EQ(text_of(after), "y");
        EXPECT_TRUE(String(u"ab|cd").split_at_char_wide(u'|', before, after));
        EXPECT_EQ(wide(before), u"ab");
        EXPECT_EQ(wide(after), u"cd");
    }

    // One text with the tokens expected from it in either width. A null delimiters pointer means
    // no delimiter characters at all, leaving the flags alone to decide where to cut.
    struct SplitRow {
        const char* text;
        const char* delimiters;
        SplitFlags flags;
        std::vector<std::string> expected;
    };

    TEST(TextSplit, RowsAgreeInBothWidths)
    {
        // Empty tokens are dropped unless SPLIT_KEEP_EMPTY is given, yet an empty text has no
        // tokens even then. Flags build on each other: quotes first protect a comma, then
        // SPLIT_UNQUOTE removes them, then doubled quotes inside become single. A backslash
        // protects the delimiter but stays in the token.
        const SplitRow rows[] = {
            { "a,,b", ",", 0, { "a", "b" } },
            { "a,,b", ",", SPLIT_KEEP_EMPTY, { "a", "", "b" } },
            { "a,", ",", SPLIT_KEEP_EMPTY, { "a", "" } },
            { "a,,b", ",", SPLIT_REPEATED_DELIMITER_JOINS, { "a,,b" } },
            { "\"a,b\",c", ",", SPLIT_QUOTES, { "\"a,b\"", "c" } },
            { "\"a,b\",c", ",", SPLIT_QUOTES | SPLIT_UNQUOTE, { "a,b", "c" } },
            { "\"a\"\"b\",c", ",", SPLIT_QUOTES | SPLIT_UNQUOTE | SPLIT_UNDOUBLE_QUOTES, { "a\"b", "c" } },
            { "x\r\ny", nullptr, SPLIT_AT_LINE_BREAKS, { "x", "y" } },
            { "x\r\ny", nullptr, SPLIT_AT_LINE_BREAKS | SPLIT_KEEP_DELIMITER, { "x\r\n", "y" } },
            { "x\n\ry\n", nullptr, SPLIT_AT_LINE_BREAKS | SPLIT_KEEP_DELIMITER, { "x\n\r", "y\n" } },
            { " a , b ", ",", SPLIT_TRIM, { "a", "b" } },
            { " \" a \" ,b", ",", SPLIT_TRIM | SPLIT_UNQUOTE, { "a", "b" } },
            { "a\\,b,c", ",", SPLIT_BACKSLASH_ESCAPES, { "a\\,b", "c" } },
            { "a;b,c", ";,", 0, { "a", "b", "c" } },
            { "", ",", SPLIT_KEEP_EMPTY, {} },
            { "abc", nullptr, 0, { "abc" } },
        };
        for (const SplitRow& row : rows) {
            SCOPED_TRACE(row.text);
            List<String> list;
            // The returned count must agree with the list, so a token that is counted but not
            // added, or the reverse, is noticed.
            EXPECT_EQ(make(row.text).split(list, row.delimiters, row.flags),
                static_cast<int32_t>(row.expected.size()));
            EXPECT_EQ(tokens(list), row.expected);
            List<String> wide_list;
            // Held in a named string so that the pointer passed below stays valid during the call.
            // Null is passed on as null, because an empty set would be a different input.
            const std::u16string delimiters = row.delimiters ? widen(row.delimiters) : std::u16string();
            EXPECT_EQ(make_wide(row.text).split_wide(
                          wide_list, row.delimiters ? delimiters.c_str() : nullptr, row.flags),
                static_cast<int32_t>(row.expected.size()));
            EXPECT_EQ(tokens_wide(wide_list), row.expected);
        }
    }

    TEST(TextSplit, ZeroEndsATokenOnlyWhenAsked)
    {
        String s;
        // The length is given explicitly, since reading the literal as a C string would stop after
        // the 'a'.
        s.assign_bytes("a\0b", 3);
        List<String> list;
        EXPECT_EQ(s.split(list, nullptr, SPLIT_AT_ZERO), 2);
        EXPECT_EQ(tokens(list), (std::vector<std::string> { "a", "b" }));
    }

    // Text between the numbers acts as a separator without being named. A sign directly before the
    // digits belongs to the number, and "-.25" needs no digit before its point.
    TEST(TextSplit, NumbersFromText)
    {
        List<int32_t> ints;
        EXPECT_EQ(make("x12, -7 and +3").split_ints(ints), 3);
        std::vector<int32_t> got;
        IterationState state;
        for (int32_t* v = ints.iterate_first(state); v; v = ints.iterate_next(state))
            got.push_back(*v);
        EXPECT_EQ(got, (std::vector<int32_t> { 12, -7, 3 }));
        List<double> doubles;
        EXPECT_EQ(make("1.5;-.25").split_doubles(doubles), 2);
        EXPECT_DOUBLE_EQ(*doubles.first(), 1.5);
        EXPECT_DOUBLE_EQ(*doubles.last(), -0.25);
    }

    // One in-place trim, with the text left behind and the number of characters it reports as
    // removed.
    struct TrimRow {
        const char* text;
        // A pointer to member lets one loop run different trims; it fits operations that take no
        // arguments and return the count.
        int32_t (String::*operation)();
        const char* expected;
        int32_t removed;
    };

    TEST(TextTrim, Rows)
    {
        // The counts include everything that is removed: trim_unquote takes two blanks and two
        // quotes from its first text, which makes 4, and also removes a lone quote. The line trims
        // remove blanks next to a break but keep the break itself.
        const TrimRow rows[] = {
            { " \t\r\nab \n", &String::trim_start, "ab \n", 4 },
            { " \t\r\nab \n", &String::trim_end, " \t\r\nab", 2 },
            { " \"ab\" ", &String::trim_unquote, "ab", 4 },
            { "\"", &String::trim_unquote, "", 1 },
            { "a  \r\nb\t", &String::trim_line_ends, "a\r\nb", 3 },
            { " a\r\n\tb", &String::trim_line_starts, "a\r\nb", 2 },
            { "", &String::trim_start, "", 0 },
        };
        for (const TrimRow& row : rows) {
            SCOPED_TRACE(row.text);
            String s = make(row.text);
            // The inner parentheses are needed because a call binds more tightly than the member
            // pointer operator.
            EXPECT_EQ((s.*row.operation)(), row.removed);
            EXPECT_EQ(text_of(s), row.expected);
        }
    }

    // Each trim removes the whole run at its end of the text, in any order of the set's
    // characters: "xyx" goes completely for the set "xy". The strings are changed in place, so
    // later lines see the shortened text.
    TEST(TextTrim, SetsAndSingleCharacters)
    {
        String s = make("abxyx");
        EXPECT_EQ(s.trim_end_chars("xy"), 3);
        EXPECT_EQ(text_of(s), "ab");
        s = make("xxab");
        EXPECT_EQ(s.trim_start_byte('x'), 2);
        EXPECT_EQ(text_of(s), "ab");
        String z;
        z.assign_bytes("ab\0\0", 4);
        EXPECT_EQ(z.trim_end_chars("q"), 2); // a zero character belongs to every set
        String w(u"--ab--");
        EXPECT_EQ(w.trim_start_unit_wide(u'-'), 2);
        EXPECT_EQ(w.trim_end_chars_wide(u"-"), 2);
        EXPECT_EQ(wide(w), u"ab");
        String q(u" \"ab\" ");
        EXPECT_EQ(q.trim_unquote_wide(), 4);
        EXPECT_EQ(wide(q), u"ab");
        String lines(u"a \r\nb ");
        EXPECT_EQ(lines.trim_line_ends_wide(), 2);
        EXPECT_EQ(wide(lines), u"a\r\nb");
    }

    // The run may mix spaces and tabs, so four characters go from position 1 of the first text. In
    // the second text position 2 is the later of two blanks, and the one before it is removed as
    // well.
    TEST(TextTrim, BlankRunAtAPosition)
    {
        String s = make("a  \t b");
        EXPECT_EQ(s.remove_blank_run(1, true), 4);
        EXPECT_EQ(text_of(s), "ab");
        s = make("a  b");
        EXPECT_EQ(s.remove_blank_run(2, false), 2);
        EXPECT_EQ(text_of(s), "ab");
        // The character at 0 is not a blank, so the text stays as it is and the count is 0.
        EXPECT_EQ(s.remove_blank_run(0, true), 0);
    }

    // The buffer searches take an explicit length and return an index. A null buffer or a length
    // of 0 gives -1, and the set searches return the position in the buffer, not in the set: "xc"
    // finds 'c' at 2.
    TEST(RawFind, Buffers)
    {
        EXPECT_EQ(memory_find_byte("abc", 3, 'c'), 2);
        EXPECT_EQ(memory_find_byte(nullptr, 3, 'c'), -1);
        EXPECT_EQ(memory_find_byte("abc", 0, 'a'), -1);
        EXPECT_EQ(memory_find_wide(u"abc", 3, u'b'), 1);
        EXPECT_EQ(memory_find_any_of("abc", 3, "xc"), 2);
        EXPECT_EQ(memory_find_any_of_wide(u"abc", 3, u"b"), 1);
    }

} // namespace

} // namespace text_search_test
