/*
 * Exercises the free functions for narrow and wide C strings and counted buffers: length, case,
 * comparison, copying, search, line handling, templates and splitting. Tables of cases are walked
 * in loops under SCOPED_TRACE, so a failure names its row, and the expected values pin down edge
 * behaviour such as null, empty and counted input. The tests share no state and can run in any
 * order. Two lean on the platform for their setup: one maps memory with an unreadable page, the
 * other takes ICU as the reference for case folding.
 */
#include "framework/containers/array.h"
#include "framework/core/c_string.h"
#include "framework/core/string.h"

#include <algorithm>
#include <cstdio>
#include <cstring>
#include <gtest/gtest.h>
#include <iterator>
#include <random>
#include <string>
#include <sys/mman.h>
#include <unicode/uchar.h>
#include <unicode/ustring.h>
#include <unistd.h>
#include <vector>

namespace c_string_test {

namespace {

    TEST(CString, LengthsAndEmptiness)
    {
        EXPECT_EQ(cstr_length(nullptr), 0);
        EXPECT_EQ(cstr_length("abc"), 3);
        EXPECT_EQ(wcstr_length(u"ab"), 2);
        // The limit caps the result at 4 although the text has 6 characters; a text that ends
        // sooner, as in the next line, gives its real length.
        EXPECT_EQ(cstr_length_max("abcdef", 4), 4);
        EXPECT_EQ(wcstr_length_max(u"ab", 4), 2);
        EXPECT_TRUE(cstr_is_empty(nullptr));
        EXPECT_TRUE(wcstr_is_empty(u""));
        EXPECT_TRUE(cstr_is_blank(" \t\r\n"));
        EXPECT_TRUE(cstr_is_blank(nullptr));
        EXPECT_FALSE(wcstr_is_blank(u" x "));
        EXPECT_EQ(cstr_last_char("abc"), 'c');
        EXPECT_EQ(cstr_last_char(""), 0);
        EXPECT_EQ(wcstr_last_char(u"\u00E9"), 0xE9);
        EXPECT_TRUE(wcstr_starts_with_blank(u" a"));
        EXPECT_FALSE(wcstr_starts_with_blank(nullptr));
        EXPECT_TRUE(wcstr_ends_with_blank(u"a\t"));
        EXPECT_TRUE(wcstr_has_blank_end(u"a\n"));
        EXPECT_FALSE(wcstr_has_blank_end(u"a b"));
        // Null counts as ending with a line break, so a caller that adds a break only when one is
        // absent adds nothing to a null text.
        EXPECT_TRUE(cstr_ends_with_line_break(nullptr));
        EXPECT_TRUE(cstr_ends_with_line_break("a\r"));
        EXPECT_FALSE(cstr_ends_with_line_break("a"));
        // The size covers the zero after each piece and the closing zero: a, 0, b, c, 0, 0 makes
        // 6. An empty list still takes 2, while null gives 0.
        EXPECT_EQ(multi_string_size("a\0bc\0\0"), 6);
        EXPECT_EQ(multi_string_size("\0"), 2);
        EXPECT_EQ(multi_string_size(nullptr), 0);
    }

    TEST(CString, SafeLengthSurvivesAnUnreadablePointer)
    {
        long page = sysconf(_SC_PAGESIZE);
        // A readable page followed by an unreadable one; the text runs into the unreadable page.
        char* block = static_cast<char*>(mmap(nullptr, static_cast<size_t>(page) * 2, PROT_READ | PROT_WRITE,
            MAP_PRIVATE | MAP_ANONYMOUS, -1, 0));
        ASSERT_NE(block, MAP_FAILED);
        // Protection works on whole pages, so the split has to fall exactly at block + page for
        // the bytes before it to stay readable.
        ASSERT_EQ(mprotect(block + page, static_cast<size_t>(page), PROT_NONE), 0);
        std::memset(block, 'x', static_cast<size_t>(page));
        // Ten readable bytes precede the unreadable page and none is zero, so the scan runs into
        // it. The answer is then 0, not the 10 characters seen so far.
        EXPECT_EQ(cstr_length_safe(block + page - 10), 0);
        EXPECT_EQ(wcstr_length_safe(reinterpret_cast<char16_t*>(block + page - 10)), 0);
        // The scan starts at page - 10 and now meets a zero at page - 4, inside the readable page,
        // which gives 6.
        block[page - 4] = 0;
        EXPECT_EQ(cstr_length_safe(block + page - 10), 6);
        EXPECT_EQ(cstr_length_safe(reinterpret_cast<const char*>(block + page)), 0);
        EXPECT_EQ(cstr_length_safe(nullptr), 0);
        munmap(block, static_cast<size_t>(page) * 2);
        EXPECT_EQ(wcstr_length_safe(u"abc"), 3);
    }

    TEST(CString, CaseConversionCountsChanges)
    {
        // The changed field counts the characters whose value really differs afterwards, not the
        // letters visited: "AbC" to lower case is 2. The byte functions also convert letters above
        // 7F, where 9F pairs with FF and so breaks the usual distance of 20 hex, while D7 and F7
        // stay. The ascii variants leave high bytes alone and do not see them as letters, so a
        // sentence starting with E9 gets its capital on the following t. In title case an
        // apostrophe does not start a new word, but a digit or a hyphen does.
        struct Case {
            int (*convert)(char*, int);
            const char* name;
            std::string text;
            std::string expected;
            int changed;
        } cases[] = {
            { cstr_lowercase_ascii, "lowercase_ascii", "AbC\xC9", "abc\xC9", 2 },
            { cstr_uppercase_ascii, "uppercase_ascii", "aBc\xE9", "ABC\xE9", 2 },
            { cstr_to_lower, "to_lower", "AB\xC9\x9F\xD7", "ab\xE9\xFF\xD7", 4 },
            { cstr_to_upper, "to_upper", "ab\xE9\xFF\xF7", "AB\xC9\x9F\xF7", 4 },
            { cstr_swap_case, "swap_case", "aB\xE9", "Ab\xC9", 3 },
            { cstr_sentence_case, "sentence_case", "hello. how ARE you? fine", "Hello. How are you? Fine",
                6 },
            { cstr_sentence_case, "sentence_case (line)", "ONE\nTWO", "One\nTwo", 4 },
            { cstr_sentence_case_ascii, "sentence_case_ascii", "\xE9t\xC9 OK", "\xE9T\xC9 ok", 3 },
            { cstr_title_case, "title_case", "o'neil mcDONALD", "O'neil Mcdonald", 8 },
            { cstr_title_case, "title_case (digit)", "4th ave", "4Th Ave", 2 },
            { cstr_title_case, "title_case (sharp s)",
                "stra\xDF"
                "e ende",
                "Stra\xDF"
                "e Ende",
                2 },
            { cstr_title_case_ascii, "title_case_ascii", "rock-n-roll", "Rock-N-Roll", 3 },
        };
        for (const Case& c : cases) {
            SCOPED_TRACE(c.name);
            // The conversion writes into its argument, so it works on a copy. CSTR_TO_ZERO makes
            // it run to the terminator instead of for a fixed count.
            std::string text = c.text;
            EXPECT_EQ(c.convert(text.data(), CSTR_TO_ZERO), c.changed);
            EXPECT_EQ(text, c.expected);
        }
        char partial[] = "ABCD";
        EXPECT_EQ(cstr_lowercase_ascii(partial, 2), 2);
        EXPECT_STREQ(partial, "abCD");
        EXPECT_EQ(cstr_to_lower(nullptr, CSTR_TO_ZERO), 0);
    }

    TEST(CString, WideCaseConversion)
    {
        // Wide conversion goes unit for unit and never changes the length, so sharp s stays as it
        // is in upper case and is not counted. A combining mark belongs to its word: in the row
        // with U+0301 the t after the mark stays small.
        struct Case {
            int (*convert)(char16_t*, int);
            const char* name;
            std::u16string text;
            std::u16string expected;
            int changed;
        } cases[] = {
            { wcstr_to_upper, "to_upper", u"stra\u00DFe \u03C3", u"STRA\u00DFE \u03A3", 6 },
            { wcstr_to_lower, "to_lower", u"\u0416\u00C9A", u"\u0436\u00E9a", 3 },
            { wcstr_swap_case, "swap_case", u"a\u0416", u"A\u0436", 2 },
            { wcstr_title_case, "title_case", u"\u00E9COLE de musique", u"\u00C9cole De Musique", 7 },
            { wcstr_title_case, "title_case (mark)", u"e\u0301te e\u0301te", u"E\u0301te E\u0301te", 2 },
            { wcstr_sentence_case, "sentence_case", u"\u00E9T\u00C9. OUI", u"\u00C9t\u00E9. Oui", 5 },
        };
        for (const Case& c : cases) {
            SCOPED_TRACE(c.name);
            std::u16string text = c.text;
            EXPECT_EQ(c.convert(text.data(), CSTR_TO_ZERO), c.changed);
            EXPECT_EQ(text, c.expected);
        }
    }

    TEST(CString, ThreeWayComparison)
    {
        // Results are exactly -1, 0 or 1, and null compares like the empty text. The "_" row fixes
        // the folding direction: 5F is above A (41) but below a (61), so the order flips when
        // letters fold to small forms. The E9 row needs bytes compared as unsigned, since as a
        // signed char it would sort before e.
        struct Case {
            const char* a;
            const char* b;
            int exact;
            int nocase;
        } cases[] = {
            { "abc", "abd", -1, -1 },
            { "abc", "ABC", 1, 0 },
            { "ab", "abc", -1, -1 },
            { nullptr, "", 0, 0 },
            { nullptr, nullptr, 0, 0 },
            { nullptr, "a", -1, -1 },
            { "a", nullptr, 1, 1 },
            { "_", "A", 1, -1 },
            { "\xE9", "e", 1, 1 },
        };
        for (const Case& c : cases) {
            SCOPED_TRACE(std::string(c.a ? c.a : "(null)") + " / " + (c.b ? c.b : "(null)"));
            EXPECT_EQ(cstr_compare(c.a, c.b, true), c.exact);
            EXPECT_EQ(cstr_compare(c.a, c.b, false), c.nocase);
            EXPECT_EQ(cstr_compare_nocase(c.a, c.b), c.nocase);
            EXPECT_EQ(cstr_equal(c.a, c.b), c.exact == 0);
            EXPECT_EQ(cstr_equal_nocase(c.a, c.b), c.nocase == 0);
        }
        EXPECT_EQ(memory_compare("ab\xFF", "ab\x01", 3), 1);
        EXPECT_EQ(memory_compare("a", "b", 0), 0);
        // Only the first two bytes take part, so the X and Y that differ are not reached until the
        // count is 3.
        EXPECT_EQ(memory_compare_nocase("AbX", "aBY", 2), 0);
        EXPECT_EQ(memory_compare_nocase("AbX", "aBY", 3), -1);
    }

    TEST(CString, WideComparison)
    {
        // The exact order is by UTF-16 unit, not by code point: U+1F3B5 starts with the surrogate
        // D83C and so sorts before FFFD, although its code point is larger.
        struct Case {
            std::u16string a;
            std::u16string b;
            int exact;
            int nocase;
        } cases[] = {
            { u"abc", u"ABC", 1, 0 }, { u"\u00E9t\u00E9", u"\u00C9T\u00C9", 1, 0 },
            { u"\u03C3\u03C2", u"\u03A3\u03A3", 1, 0 }, // final sigma folds like sigma
            { u"stra\u00DFe", u"STRASSE", 1, 0 }, // full folding: sharp s is "ss"
            { u"ab", u"abc", -1, -1 }, { u"b", u"A", 1, 1 }, { u"\u4E2D", u"\u4E2E", -1, -1 },
            { u"\U0001F3B5", u"\uFFFD", -1, -1 }, // unit order
            { u"[", u"A", 1, -1 }, // letters fold to their small forms
            { u"Abc\u00C9", u"aBC\u00E9", -1, 0 }, // an ASCII start, then the rest
            { u"k", u"\u212A", -1, 0 }, // the Kelvin sign folds to ASCII
        };
        for (const Case& c : cases) {
            // The trace narrows each unit to a char, so it only roughly names rows with text
            // outside ASCII.
            SCOPED_TRACE(testing::PrintToString(std::string(c.a.begin(), c.a.end())));
            EXPECT_EQ(wcstr_compare(c.a.c_str(), c.b.c_str()), c.exact);
            EXPECT_EQ(wcstr_compare_case(c.a.c_str(), c.b.c_str(), true), c.exact);
            EXPECT_EQ(wcstr_compare_nocase_full(c.a.c_str(), c.b.c_str()), c.nocase);
            EXPECT_EQ(wcstr_compare_case(c.a.c_str(), c.b.c_str(), false), c.nocase);
            EXPECT_EQ(wcstr_equal_nocase(c.a.c_str(), c.b.c_str()), c.nocase == 0);
            // The arguments are swapped here, so the expected sign is negated; this also shows
            // that the order is antisymmetric.
            EXPECT_EQ(wcstr_compare_nocase(c.b.c_str(), c.a.c_str(), CSTR_TO_ZERO), -c.nocase);
        }
        EXPECT_EQ(wcstr_compare_nocase(nullptr, u"a", 1), -1);
        EXPECT_EQ(wcstr_compare_nocase(nullptr, nullptr, 1), 0);
        EXPECT_EQ(wcstr_compare_nocase(u"a", nullptr, 1), 1);
        EXPECT_EQ(wcstr_compare_nocase(u"ABx", u"aby", 2), 0);
        EXPECT_EQ(wmemory_compare(u"\xFFFF", u"a", 1), 1);
        EXPECT_EQ(wmemory_compare(nullptr, u"a", 1), -1);
        EXPECT_TRUE(wcstr_equal_n(u"abX", u"abY", 2));
        EXPECT_FALSE(wcstr_equal_n(u"abX", u"abY", 3));
        EXPECT_TRUE(wcstr_starts_with_nocase(u"HELLO", u"hel", 3));
        EXPECT_FALSE(wcstr_starts_with_nocase(u"HELLO", u"hex", 3));
    }

    // Comparison by full case folding answers as ICU's u_strCaseCompare does, whose folding it reads from
    // the program's own tables: each unit of the Basic Multilingual Plane against its case partners, its
    // neighbour and its folding (sharp s against "ss", "SS" and "st"), then random texts of units that
    // fold to several, their foldings' parts, marks, surrogate pairs and lone surrogates; each to the
    // zero unit and counted. The first pairs that differ are named.
    TEST(CString, WideComparisonByFoldingAnswersAsIcu)
    {
        int count = 0;
        std::string differing;
        // Compares one pair twice, first up to the zero unit and then over the shorter length, and
        // records each disagreement with ICU instead of failing at once.
        const auto check = [&](const std::u16string& a, const std::u16string& b) {
            // Counted: the first units of both, as many as the shorter has.
            const int shorter = int(std::min(a.size(), b.size()));
            for (int counted = 0; counted < 2; ++counted) {
                UErrorCode status = U_ZERO_ERROR;
                // A length of -1 tells ICU that the text ends at its zero unit.
                int icu = u_strCaseCompare(reinterpret_cast<const UChar*>(a.c_str()), counted ? shorter : -1,
                    reinterpret_cast<const UChar*>(b.c_str()), counted ? shorter : -1, U_FOLD_CASE_DEFAULT,
                    &status);
                // ICU promises only the sign of its result, so it is reduced to -1, 0 or 1 before
                // it is compared with ours.
                icu = (icu > 0) - (icu < 0);
                const int ours = counted ? wcstr_compare_nocase(a.c_str(), b.c_str(), shorter)
                                         : wcstr_compare_nocase_full(a.c_str(), b.c_str());
                if (ours == icu)
                    continue;
                // Every difference is counted, but only the first ten are described, which keeps
                // the message readable if a whole range of units goes wrong.
                if (++count <= 10) {
                    std::string line;
                    for (const std::u16string* text : { &a, &b }) {
                        for (char16_t unit : *text) {
                            char hex[8];
                            std::snprintf(hex, sizeof hex, "%04X ", unsigned(unit));
                            line += hex;
                        }
                        line += "| ";
                    }
                    differing += line + (counted ? "counted" : "to zero") + ": ours " + std::to_string(ours)
                        + ", ICU " + std::to_string(icu) + "\n";
                }
            }
        };
        // Starts at 1 because a zero unit would end the text at once. The x after the unit makes
        // the comparison go on past the folded unit, and the partners ending in X need that tail
        // folded too.
        for (int unit = 1; unit < 0x10000; ++unit) {
            const std::u16string text { char16_t(unit), u'x' };
            UChar folded[8];
            UErrorCode status = U_ZERO_ERROR;
            const UChar source = UChar(unit);
            const int32_t length = u_strFoldCase(folded, 8, &source, 1, U_FOLD_CASE_DEFAULT, &status);
            const std::u16string folding(
                reinterpret_cast<const char16_t*>(folded), size_t(std::max(length, 0)));
            // The neighbour of FFFF wraps to 1, since adding one would convert to the zero unit
            // and leave an empty text.
            for (const std::u16string& other : { std::u16string { char16_t(u_toupper(unit)), u'X' },
                     std::u16string { char16_t(u_tolower(unit)), u'x' },
                     std::u16string { char16_t(unit == 0xFFFF ? 1 : unit + 1), u'x' }, folding + u"X",
                     folding, folding + u"\u00DF", std::u16string(u"st") }) {
                // Both orders are checked because either side may be the one that is partway
                // through a folding of several units when the other ends.
                check(text, other);
                check(other, text);
            }
        }
        const std::u16string parts[] = { u"\u00DF", u"ss", u"S", u"s", u"t", u"\u0130", u"i", u"\u0307", u"I",
            u"\uFB01", u"fi", u"F", u"\u0149", u"\u02BC", u"n", u"\u1E9E", u"\u0390", u"\u03B9", u"\u0308",
            u"\u0301", u"\u1F80", u"\u1F00", u"\u03A3", u"\u03C2", u"\u212A", u"k", u"\U00010400",
            u"\U00010428", u"\U0001F3B5", std::u16string(1, char16_t(0xD801)),
            std::u16string(1, char16_t(0xDC00)), u"\uFFFD", u"\u00E9", u"E\u0301", u"\uFB06" };
        // The fixed seed gives the same texts on each run, so a reported difference can be
        // reproduced.
        std::mt19937 random(5);
        std::u16string a;
        std::u16string b;
        for (int round = 0; round < 100000; ++round) {
            a.clear();
            b.clear();
            // Draws none to four parts, so empty texts and foldings that cross the border between
            // two parts both occur.
            for (int k = int(random() % 5); k > 0; --k)
                a += parts[random() % std::size(parts)];
            for (int k = int(random() % 5); k > 0; --k)
                b += parts[random() % std::size(parts)];
            check(a, b);
        }
        EXPECT_EQ(count, 0) << "comparisons that differ from ICU, the first of them:\n" << differing;
    }

    TEST(CString, EqualsAnyAndCommonPrefix)
    {
        // The closing nullptr ends the list of candidates. A null text matches none of them.
        EXPECT_TRUE(cstr_equals_any_nocase("JPG", "png", "jpg", nullptr));
        EXPECT_FALSE(cstr_equals_any_nocase("gif", "png", "jpg", nullptr));
        EXPECT_FALSE(cstr_equals_any_nocase(nullptr, "png", nullptr));
        // The shared part is "music/", 6 characters; R and p then differ even without case.
        EXPECT_EQ(cstr_common_prefix_nocase("Music/Rock", "music/pop"), 6);
        EXPECT_EQ(cstr_common_prefix_nocase("", "x"), 0);
    }

    TEST(CString, EditDistance)
    {
        // Two replacements, k to s and e to i, and one added g make 3.
        EXPECT_EQ(text_edit_distance("kitten", CSTR_TO_ZERO, "sitting", CSTR_TO_ZERO), 3);
        EXPECT_EQ(text_edit_distance("", CSTR_TO_ZERO, "abc", CSTR_TO_ZERO), 3);
        EXPECT_EQ(text_edit_distance(nullptr, 0, "abcd", 4), 4);
        EXPECT_EQ(text_edit_distance("abcd", 4, nullptr, 0), 4);
        EXPECT_EQ(text_edit_distance_nocase("KITTEN", CSTR_TO_ZERO, "sitting", CSTR_TO_ZERO), 3);
        // Long texts take their rows from the heap.
        std::string a(1000, 'a');
        std::string b = a;
        // One replaced character here and the two appended below give the expected distance of 3.
        b[500] = 'b';
        b += "cc";
        EXPECT_EQ(text_edit_distance(a.c_str(), CSTR_TO_ZERO, b.c_str(), CSTR_TO_ZERO), 3);
    }

    TEST(CString, CopyingAndFilling)
    {
        char out[8];
        // Filling with x first means the terminator after "abc" has to come from the copy itself,
        // so a count of 3 writes 4 bytes.
        std::memset(out, 'x', sizeof out);
        cstr_copy_n(out, "abcdef", 3);
        EXPECT_STREQ(out, "abc");
        cstr_copy_n(out, nullptr, 3);
        EXPECT_STREQ(out, "");
        char16_t wide[6] = { u'x', u'x', u'x', u'x', u'x', u'x' };
        wcstr_copy_n(wide, u"ab", 4);
        EXPECT_EQ(std::u16string(wide), u"ab");
        // The wide copy leaves its target untouched when the source is null, unlike the narrow one
        // above, which empties it.
        wcstr_copy_n(wide, nullptr, 4);
        EXPECT_EQ(std::u16string(wide), u"ab");

        char bytes[] = "abcd";
        memory_reverse(bytes, 4);
        EXPECT_STREQ(bytes, "dcba");
        char repeated[7] = {};
        // Three copies of 2 bytes fill 6 of the 7, and the last stays zero to end the text.
        memory_repeat(repeated, "ab", 2, 3);
        EXPECT_STREQ(repeated, "ababab");
        char swapped[4];
        // The count is in pairs of bytes, not in bytes: 2 covers all four.
        memory_swap_bytes(swapped, "\x01\x02\x03\x04", 2);
        EXPECT_EQ(std::string(swapped, 4), "\x02\x01\x04\x03");
        char16_t widened[3];
        // The literal is split because a hex escape takes all hex digits that follow and would
        // swallow the a. E9 must widen to 00E9, which needs the byte read as unsigned.
        widen_bytes("\xE9"
                    "a",
            widened, 2);
        EXPECT_EQ(widened[0], 0xE9);
        EXPECT_EQ(widened[1], u'a');
        char narrowed[2];
        // Only the low byte of each unit is kept, so 0141 becomes 41.
        narrow_units(u"\u0141a", narrowed, 2);
        EXPECT_EQ(std::string(narrowed, 2),
            "\x41"
            "a");
        char16_t filled[3] = {};
        wmemory_fill(filled, 2, u'z');
        EXPECT_EQ(std::u16string(filled), u"zz");
        EXPECT_TRUE(bool_xor(true, false));
        EXPECT_FALSE(bool_xor(true, true));
    }

    TEST(CString, Searching)
    {
        const char* text = "Hello World";
        EXPECT_EQ(cstr_find(text, "World", true), text + 6);
        EXPECT_EQ(cstr_find(text, "world", true), nullptr);
        EXPECT_EQ(cstr_find(text, "world", false), text + 6);
        // An empty search text is never found, unlike with strstr, which would return the start.
        EXPECT_EQ(cstr_find(text, "", true), nullptr);
        EXPECT_EQ(cstr_index_of(text, "o", true), 4);
        EXPECT_TRUE(cstr_contains_nocase(text, "HELLO"));
        EXPECT_FALSE(cstr_contains(text, "HELLO"));
        EXPECT_EQ(cstr_index_of_char(text, 'o'), 4);
        EXPECT_EQ(cstr_last_index_of_char(text, 'o'), 7);
        EXPECT_EQ(cstr_find_char_nocase(text, 'w'), text + 6);
        // The terminator is not part of the text, so searching for zero fails, where strchr would
        // find it.
        EXPECT_FALSE(cstr_contains_char(text, 0));
        EXPECT_EQ(cstr_index_of_char(text, 'z'), -1);

        const char16_t* wide = u"\u00C9t\u00E9 \u00E9t\u00E9";
        EXPECT_EQ(wcstr_find(wide, u"\u00C9T\u00C9", false), wide);
        EXPECT_EQ(wcstr_find(wide, u"\u00E9t\u00E9", true), wide + 4);
        // The limit of 3 units leaves only the first word, whose capital does not match exactly;
        // the match at index 4 lies beyond it.
        EXPECT_EQ(wcstr_find_n(wide, 3, u"\u00E9t\u00E9", 3, true), nullptr);
        EXPECT_EQ(wcstr_find_char_nocase(wide, u'\u00E9'), wide);
        EXPECT_EQ(wcstr_index_of_char(wide, u't'), 1);
        EXPECT_EQ(wcstr_last_index_of_char(wide, u't'), 5);
        EXPECT_TRUE(wcstr_contains(wide, u"T\u00C9 \u00C9", false));
        EXPECT_TRUE(wcstr_contains_any_of(wide, u"xyz "));
        EXPECT_FALSE(wcstr_contains_char(wide, 0));
    }

    TEST(CString, LinesBlanksAndQuotes)
    {
        // A \r\n or \n\r pair is one break, so the next line starts at 4, whereas \n\n is two
        // breaks and only the first is passed. Without a break the result is the end of the text.
        struct Case {
            const char* text;
            int next;
        } cases[] = { { "ab\r\ncd", 4 }, { "ab\n\rcd", 4 }, { "ab\n\ncd", 3 }, { "ab", 2 }, { "\r", 1 } };
        for (const Case& c : cases) {
            SCOPED_TRACE(testing::PrintToString(std::string(c.text)));
            EXPECT_EQ(cstr_next_line(c.text) - c.text, c.next);
        }
        const char16_t* wide = u"a\r\nb";
        EXPECT_EQ(wcstr_next_line(wide), wide + 3);

        const char* cursor = " \t\r\nx";
        cstr_skip_blanks(&cursor);
        EXPECT_EQ(*cursor, 'x');
        const char16_t* wide_cursor = u"  y";
        wcstr_skip_blanks(&wide_cursor);
        EXPECT_EQ(*wide_cursor, u'y');
        const char* quoted = "say \"hi\"";
        // The cursor lands just after the first quote, on the h.
        EXPECT_TRUE(cstr_skip_past_quote(&quoted));
        EXPECT_EQ(*quoted, 'h');
        const char* unquoted = "none";
        EXPECT_FALSE(cstr_skip_past_quote(&unquoted));
        EXPECT_TRUE(memory_contains_line_break("ab\ncd", 5));
        // The break sits at index 2, just outside the two bytes examined.
        EXPECT_FALSE(memory_contains_line_break("ab\ncd", 2));
        EXPECT_TRUE(wmemory_contains_line_break(u"a\r", 2));
    }

    TEST(CString, ValueAfterAKey)
    {
        // The value runs to the end of the line and is trimmed on both sides unless
        // VALUE_AFTER_NO_TRIM is set. VALUE_AFTER_NEXT_LINE takes the line below the key instead,
        // so the header row yields "body line".
        struct Case {
            const char* text;
            const char* key;
            int flags;
            bool found;
            const char* value;
        } cases[] = {
            { "Name: Tembrola \r\nNext", "Name:", 0, true, "Tembrola" },
            { "name: x", "NAME:", 0, false, "" },
            { "name: x", "NAME:", VALUE_AFTER_NOCASE, true, "x" },
            { "Header\r\n  body line\r\nrest", "Header", VALUE_AFTER_NEXT_LINE, true, "body line" },
            { "k= v ", "k=", VALUE_AFTER_NO_TRIM, true, " v " },
        };
        for (const Case& c : cases) {
            SCOPED_TRACE(c.text);
            String value;
            EXPECT_EQ(cstr_value_after(c.text, c.key, value, c.flags), c.found);
            EXPECT_EQ(std::string(value.data(), static_cast<size_t>(value.length())), c.value);
        }
    }

    TEST(CString, PrefixesSuffixesAndUrls)
    {
        EXPECT_TRUE(cstr_starts_with("abc", "ab"));
        // An empty prefix or suffix does not match, contrary to the usual convention, so callers
        // cannot use one as a wildcard.
        EXPECT_FALSE(cstr_starts_with("abc", ""));
        EXPECT_FALSE(cstr_starts_with("a", "ab"));
        EXPECT_TRUE(cstr_starts_with_nocase("ABC", "ab"));
        EXPECT_TRUE(cstr_ends_with("song.mp3", ".mp3"));
        EXPECT_FALSE(cstr_ends_with("", ""));
        EXPECT_FALSE(cstr_ends_with("mp3", ".mp3"));
        EXPECT_TRUE(cstr_is_url("HTTPS://example.org"));
        EXPECT_TRUE(cstr_is_url("mailto:someone@example.org"));
        EXPECT_TRUE(cstr_is_url("file:///home"));
        EXPECT_FALSE(cstr_is_url("example.org"));
        // A file address counts only with a third slash, so one that names a host is refused.
        EXPECT_FALSE(cstr_is_url("file://host"));
    }

    TEST(CString, CountingLinesAndWords)
    {
        EXPECT_EQ(memory_count_lines("a\nb", 3), 2);
        // A break at the end opens no further line, hence 1. In the next row the \n\r pair is one
        // break and \n\n is two, giving a, b, an empty line and c.
        EXPECT_EQ(memory_count_lines("a\r\n", 3), 1);
        EXPECT_EQ(memory_count_lines("a\n\rb\n\nc", 7), 4);
        EXPECT_EQ(memory_count_lines("", 0), 0);
        EXPECT_EQ(wmemory_count_lines(u"x\ny", 3), 2);
        // The number 42 is not counted, since a word needs letters; the high byte E9 belongs to
        // its word.
        EXPECT_EQ(memory_count_words("caf\xE9 au lait, 42!", 17), 3);
        EXPECT_EQ(wmemory_count_words(u"\u0416\u0436 ab", 5), 2);
    }

    TEST(CString, TemplateFilling)
    {
        char out[8] = {};
        // Each ? in the template takes the character that the matching ? of the pattern covered in
        // the matched text: the first covers X at index 1, the second Y at index 3.
        cstr_fill_template(out, "x?y?", "a?b?", "aXbY", 4);
        EXPECT_STREQ(out, "xXyY");
        char few[8] = {};
        cstr_fill_template(few, "??", "a?b", "aZb", 2);
        EXPECT_STREQ(few, "Z?"); // the pattern has one '?' only
        char in_place[] = "aQbR";
        cstr_fill_template(in_place,
            "?"
            "?-?",
            "a?b?", nullptr, 4); // the matched text is the output itself
        EXPECT_STREQ(in_place, "QR-?");
        char16_t wide[4] = {};
        wcstr_fill_template(wide, u"<?>", u"?", u"\u00E9", 3);
        EXPECT_EQ(std::u16string(wide), u"<\u00E9>");
    }

    TEST(CString, SplitKeepsEmptyPieces)
    {
        // A text that is not empty gives one piece more than it has separators, so ";a;" makes
        // three. Empty and null texts give no pieces at all, not a single empty one.
        struct Case {
            const char* text;
            int separator;
            std::vector<std::string> pieces;
        } cases[] = {
            { "a;b;;c", ';', { "a", "b", "", "c" } },
            { ";a;", ';', { "", "a", "" } },
            { "abc", ';', { "abc" } },
            { "", ';', {} },
            { nullptr, ';', {} },
        };
        for (const Case& c : cases) {
            SCOPED_TRACE(c.text ? c.text : "(null)");
            Array<String> list;
            EXPECT_EQ(cstr_split(c.text, c.separator, list), static_cast<int>(c.pieces.size()));
            std::vector<std::string> pieces;
            for (int32_t i = 0; i < list.count(); ++i)
                pieces.emplace_back(
                    list.get_or_null(i)->data(), static_cast<size_t>(list.get_or_null(i)->length()));
            EXPECT_EQ(pieces, c.pieces);
        }
    }

} // namespace

} // namespace c_string_test
