/*
 * Checks case conversion that depends on a code page, from single bytes to whole strings, together
 * with the wide-text helpers that measure a cluster and reverse a text. The byte rows state the
 * class and both mappings of a character; the string rows also fix the returned count of changed
 * characters. Later tests check that lower-casing does not tear a double-byte character apart, and
 * that reversal keeps surrogate pairs and combining marks in order.
 */
#include "framework/core/code_page_case.h"
#include "tests/support/text_fixtures.h"

#include <gtest/gtest.h>
#include <string>

namespace code_page_case_test {

namespace {

    TEST(CodePageCase, CharactersInACodePage)
    {
        // The same character sits at different bytes, é at 0xE9 in 1252 and at 0x82 in 437, so the
        // case of a byte means nothing without its code page.
        struct Case {
            int byte;
            int code_page;
            bool letter;
            bool lower;
            bool upper;
            int to_lower;
            int to_upper;
        } cases[] = {
            { 'a', 1252, true, true, false, 'a', 'A' },
            { 0xE9, 1252, true, true, false, 0xE9, 0xC9 },
            { 0xFF, 1252, true, true, false, 0xFF, 0x9F }, // ÿ and Ÿ
            { 0x9A, 1252, true, true, false, 0x9A, 0x8A }, // š and Š
            { 0x82, 437, true, true, false, 0x82, 0x90 }, // é and É in the OEM code page
            { 0x98, 437, true, true, false, 0x98, 0x98 }, // ÿ: no Ÿ in 437, so the byte stays
            { 0xE0, 1251, true, true, false, 0xE0, 0xC0 }, // Cyrillic а and А
            { '1', 1252, false, false, false, '1', '1' },
            { 0xD7, 1252, false, false, false, 0xD7, 0xD7 },
        };
        for (const Case& c : cases) {
            SCOPED_TRACE(std::to_string(c.byte) + " in " + std::to_string(c.code_page));
            EXPECT_EQ(char_is_letter_cp(c.byte, c.code_page), c.letter);
            EXPECT_EQ(char_is_lower_cp(c.byte, c.code_page), c.lower);
            EXPECT_EQ(char_is_upper_cp(c.byte, c.code_page), c.upper);
            EXPECT_EQ(char_to_lower_cp(c.byte, c.code_page), c.to_lower);
            EXPECT_EQ(char_to_upper_cp(c.byte, c.code_page), c.to_upper);
        }
        EXPECT_TRUE(char_is_upper_cp(0xC1, 1253)); // Greek capital alpha
        EXPECT_EQ(char_to_lower_cp(0xC1, 1253), 0xE1);
    }

    TEST(CodePageCase, TextOperationsCountWhatChanged)
    {
        // changed counts only characters that differ afterwards. In the title row o, t, é, T and É
        // change, which makes 5; a digit lets the next letter start a word (4Th), an apostrophe
        // does not (O'neil). In the first sentence row NE TWO gives 5 and HREE gives 4, together
        // 9.
        struct Case {
            int (*convert)(String&, int);
            const char* name;
            std::string text;
            int code_page;
            std::string expected;
            int changed;
        } cases[] = {
            { string_upper_cp, "upper", "caf\xE9 \xFF", 1252, "CAF\xC9 \x9F", 5 },
            { string_upper_cp, "upper, partner missing", "\x98x", 437, "\x98X", 1 },
            { string_lower_cp, "lower", "\xC0\xC1 AB", 1251, "\xE0\xE1 ab", 4 },
            { string_toggle_case_cp, "toggle", "aB\xC9", 1252, "Ab\xE9", 3 },
            { string_title_case_cp, "title", "o'neil 4th \xE9T\xC9", 1252, "O'neil 4Th \xC9t\xE9", 5 },
            { string_sentence_case_cp, "sentence", "ONE TWO. THREE", 1252, "One two. Three", 9 },
            { string_sentence_case_cp, "sentence, lines", "\xE9T\xC9\r\nOUI", 1252, "\xC9t\xE9\r\nOui", 5 },
        };
        for (const Case& c : cases) {
            SCOPED_TRACE(c.name);
            String text;
            text.assign_bytes(c.text.data(), static_cast<int32_t>(c.text.size()));
            EXPECT_EQ(c.convert(text, c.code_page), c.changed);
            EXPECT_EQ(text_of(text), c.expected);
        }
    }

    TEST(CodePageCase, DoubleByteCharactersAreLeftWhole)
    {
        // In Shift-JIS, 0x83 0x41 is katakana A: its trail byte must not be lower-cased as 'A'.
        char text[] = "\x83\x41X";
        // The limit is far beyond the buffer, so the conversion has to end at the terminating
        // zero. Only X changes, hence 1.
        EXPECT_EQ(text_lower_cp(text, 0x7fffffff, 932), 1);
        EXPECT_EQ(std::string(text), "\x83\x41x");
    }

    TEST(CodePageCase, ClusterLength)
    {
        struct Case {
            std::u16string text;
            int length;
        } cases[] = {
            { u"ab", 1 },
            { u"\U0001F3B5x", 2 },
            { std::u16string(1, u'\xD83C') + u"x", 1 }, // a high surrogate alone
            { u"e\u0301\u0302x", 3 }, // a base and its marks
            { u"e\u0301\U0001D165", 2 }, // cut before a surrogate
            { u"", 1 },
        };
        for (const Case& c : cases) {
            SCOPED_TRACE(testing::PrintToString(c.length));
            EXPECT_EQ(wide_cluster_length(c.text.c_str()), c.length);
        }
    }

    TEST(CodePageCase, ReverseKeepsPairsAndMarks)
    {
        // Reversing unit by unit would turn D83C DFB5 into DFB5 D83C, which is no longer a pair.
        // The expected texts keep the pair in order and the accent behind its e.
        struct Case {
            std::u16string text;
            std::u16string expected;
        } cases[] = {
            { u"abc", u"cba" },
            { u"a\U0001F3B5b", u"b\U0001F3B5a" },
            { u"e\u0301x", u"xe\u0301" },
            { u"a", u"a" },
        };
        for (const Case& c : cases) {
            SCOPED_TRACE(testing::PrintToString(c.expected.size()));
            String text;
            // assign_bytes takes a length in bytes, two for each UTF-16 unit; length_wide below
            // counts units again.
            text.assign_bytes(c.text.data(), static_cast<int32_t>(c.text.size() * 2));
            string_reverse_wide(text);
            EXPECT_EQ(std::u16string(text.data_wide(), static_cast<size_t>(text.length_wide())), c.expected);
        }
    }

} // namespace

} // namespace code_page_case_test
