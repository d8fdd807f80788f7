#include "framework/core/char_class.h"
#include "framework/core/string.h"
#include "tests/support/text_fixtures.h"

#include <gtest/gtest.h>
#include <string>

namespace string_compare_test {

namespace {

    String narrow(const std::string& bytes)
    {
        String s;
        s.assign_bytes(bytes.data(), static_cast<int32_t>(bytes.size()));
        return s;
    }

    String wide(const std::u16string& units)
    {
        String s;
        s.assign_bytes(units.data(), static_cast<int32_t>(units.size() * 2));
        return s;
    }

    std::u16string units_of(const String& s)
    {
        return std::u16string(s.data_wide(), static_cast<size_t>(s.length_wide()));
    }

    TEST(StringCompare, ThreeWayRuleWithItsTieBreaks)
    {
        struct Case {
            std::string a;
            std::string b;
            int exact;
            int nocase;
        } cases[] = {
            { "abc", "abd", -1, -1 },
            { "ab", "abc", -1, -1 },
            { "abc", "", 1, 1 },
            { "", "", 0, 0 },
            { "ABC", "abc", -1, 0 },
            { "abc", "ab", 1, 1 },
            { "", "a", -1, -1 },
            { "\xE9", "e", 1, 1 },
        };
        for (const Case& c : cases) {
            SCOPED_TRACE(c.a + " / " + c.b);
            String a = narrow(c.a);
            String b = narrow(c.b);
            EXPECT_EQ(a.compare(b), c.exact);
            EXPECT_EQ(a.compare_nocase(b), c.nocase);
            EXPECT_EQ(a.compare_cstr_exact(c.b.c_str()), c.exact);
            EXPECT_EQ(a.compare_cstr_nocase(c.b.c_str()), c.nocase);
            EXPECT_EQ(a.compare_n(b, true, 0x7fffffff), c.exact);
            String wa = wide(std::u16string(c.a.begin(), c.a.end()));
            String wb = wide(std::u16string(c.b.begin(), c.b.end()));
            EXPECT_EQ(wa.compare_wide(wb), c.exact);
            EXPECT_EQ(wa.compare_wide_nocase(wb), c.nocase);
            EXPECT_EQ(wa.compare_wide_flag(wb, false), c.nocase);
        }
        String abc("abc");
        EXPECT_EQ(abc.compare_cstr_exact(nullptr), 1);
        EXPECT_EQ(String().compare_cstr_exact(nullptr), 0);
        EXPECT_EQ(String().compare_cstr_exact("a"), -1);
    }

    TEST(StringCompare, CountedComparisons)
    {
        EXPECT_EQ(String().compare_n(String(), true, 5), 0);
        EXPECT_EQ(String().compare_n(String("a"), true, 5), -1);
        EXPECT_EQ(String("abc").compare_n(String("abd"), true, 0), -1);
        EXPECT_EQ(String("abc").compare_n(String("abd"), true, 2), 0);
        EXPECT_EQ(String("ABc").compare_cstr("abd", false, 2), 0);
        EXPECT_EQ(String("ABc").compare_cstr("abd", true, 2), -1);
        EXPECT_EQ(wide(u"ab").compare_wcstr(u"abc", 2), 0);
        EXPECT_EQ(wide(u"ab").compare_wcstr(u"abc", 0x7fffffff), -1);
        EXPECT_EQ(wide(u"ab").compare_wcstr(u"abc", 0), 1);
        EXPECT_EQ(wide(u"\u00C9T\u00C9").compare_wcstr_nocase(u"\u00E9t\u00E9", 0x7fffffff), 0);
        EXPECT_EQ(wide(u"a").compare_wcstr_flag(u"A", true, 1), 1);
    }

    TEST(StringCompare, CompareAtAPosition)
    {
        String text("Hello World");
        EXPECT_EQ(text.compare_at(6, 5, "World", true), 0);
        EXPECT_EQ(text.compare_at(6, 5, "world", true), -1);
        EXPECT_EQ(text.compare_at(6, 5, "world", false), 0);
        EXPECT_EQ(text.compare_at(6, 6, "World!", true), 0x7fffffff); // runs past the end
        EXPECT_EQ(text.compare_at(-1, 2, "He", true), 0x7fffffff);
        EXPECT_EQ(text.compare_at(0, 0, "", true), 0x7fffffff);
        String units = wide(u"Hello \u00C9t\u00E9");
        EXPECT_EQ(units.compare_at_wide(6, 3, u"\u00E9T\u00C9", false), 0);
        EXPECT_EQ(units.compare_at_wide(6, 3, u"\u00E9T\u00C9", true), -1);
        EXPECT_EQ(units.compare_at_wide(7, 3, u"t\u00E9x", true), 0x7fffffff);
    }

    TEST(StringCompare, Equality)
    {
        String abc("abc");
        EXPECT_TRUE(abc.equals(String("abc")));
        EXPECT_TRUE(abc == String("abc"));
        EXPECT_TRUE(abc != String("abcd"));
        EXPECT_TRUE(abc.equals_nocase(String("ABC")));
        EXPECT_FALSE(abc.equals_nocase(String("ABCD")));
        EXPECT_TRUE(String().equals(String()));
        EXPECT_TRUE(String().equals_cstr(nullptr));
        EXPECT_TRUE(abc.equals_cstr("abc"));
        EXPECT_TRUE(abc.equals_cstr_nocase("aBc"));
        EXPECT_TRUE(abc.equals_bytes("abcdef", 3));
        EXPECT_TRUE(abc.equals_bytes_nocase("ABCDEF", 3));
        EXPECT_FALSE(abc.equals_bytes("ab", 2));

        // Unit counts are length / 2: three bytes and two bytes both hold one unit.
        String three = narrow(std::string("A\0x", 3));
        String two = narrow(std::string("A\0", 2));
        EXPECT_TRUE(three.equals_wide(two));
        EXPECT_TRUE(wide(u"\u00E9t\u00E9").equals_wide_nocase(wide(u"\u00C9T\u00C9")));
        EXPECT_FALSE(wide(u"stra\u00DFe").equals_wide_nocase(wide(u"STRASSE"))); // lengths differ
        EXPECT_TRUE(wide(u"ab").equals_wcstr(u"ab"));
        EXPECT_TRUE(wide(u"ab").equals_wcstr_nocase(u"AB"));
        EXPECT_TRUE(wide(u"ab").equals_wide_n(u"abc", 2));
        EXPECT_TRUE(wide(u"ab").equals_wide_n_nocase(u"ABC", 2));

        EXPECT_TRUE(abc.equals_any_cstr("x", "abc", nullptr));
        EXPECT_FALSE(abc.equals_any_cstr("x", "ABC", nullptr));
        EXPECT_TRUE(abc.equals_any_cstr_nocase("x", "ABC", nullptr));
        EXPECT_FALSE(abc.equals_any_cstr(nullptr));
        EXPECT_TRUE(wide(u"mp3").equals_any_wcstr(u"flac", u"mp3", nullptr));
        EXPECT_TRUE(wide(u"mp3").equals_any_wcstr_nocase(u"MP3", nullptr));
        EXPECT_FALSE(wide(u"mp3").equals_any_wcstr_nocase(u"wav", nullptr));
    }

    TEST(StringCompare, CaseOfAString)
    {
        String text("hello. how ARE you? fine");
        EXPECT_EQ(text.sentence_case(), 6);
        EXPECT_EQ(text_of(text), "Hello. How are you? Fine");
        String latin("\xE9t\xE9 \xFF");
        EXPECT_EQ(latin.to_upper(), 4);
        EXPECT_EQ(text_of(latin), "\xC9T\xC9 \x9F");
        EXPECT_EQ(latin.lowercase_ascii(), 1);
        EXPECT_EQ(text_of(latin), "\xC9t\xC9 \x9F");

        // to_lower_wide stops at the first zero unit; the other UTF-16 forms cover every unit.
        String units = wide(std::u16string(u"AB\0CD", 5));
        EXPECT_EQ(units.to_lower_wide(), 2);
        EXPECT_EQ(units_of(units), std::u16string(u"ab\0CD", 5));
        EXPECT_EQ(units.swap_case_wide(), 4);
        EXPECT_EQ(units_of(units), std::u16string(u"AB\0cd", 5));

        String changed = wide(u"la vie en rose");
        EXPECT_EQ(changed.change_case_wide(3), 4);
        EXPECT_EQ(units_of(changed), u"La Vie En Rose");
        EXPECT_EQ(changed.change_case_wide(1), 7);
        EXPECT_EQ(changed.change_case_wide(2), 11);
        EXPECT_EQ(changed.change_case_wide(4), 1);
        EXPECT_EQ(units_of(changed), u"La vie en rose");
        EXPECT_EQ(changed.change_case_wide(9), 0);

        String first("abc");
        EXPECT_TRUE(first.capitalize_first_ascii());
        EXPECT_EQ(text_of(first), "Abc");
        EXPECT_FALSE(first.capitalize_first_ascii());
        EXPECT_FALSE(String().capitalize_first_ascii());
    }

    TEST(StringCompare, SingleCase)
    {
        struct Case {
            const char* text;
            bool single;
        } cases[] = { { "123", false }, { "ABC-1", true }, { "Abc", false }, { "abc", true }, { "", false } };
        for (const Case& c : cases) {
            SCOPED_TRACE(c.text);
            EXPECT_EQ(String(c.text).is_single_case(), c.single);
        }
    }

    TEST(StringCompare, CharacterClassQueries)
    {
        String text("ab\xE9"
                    "c\x80");
        EXPECT_TRUE(text.has_high_bytes(0, 100));
        EXPECT_FALSE(text.has_high_bytes(0, 2));
        EXPECT_TRUE(text.has_high_bytes(-5, 8));
        EXPECT_EQ(text.count_high_bytes(), 2);
        EXPECT_TRUE(String("abc").all_bytes_match(char_is_letter_ascii, 0, 0x7fffffff));
        EXPECT_FALSE(String("ab1").all_bytes_match(char_is_letter_ascii, 0, 0x7fffffff));
        EXPECT_TRUE(String("ab1").all_bytes_match(char_is_letter_ascii, -3, 2));
        EXPECT_TRUE(String("ab").all_bytes_match(char_is_digit, 2, 5)); // an empty range
        EXPECT_TRUE(wide(u"abc").is_ascii_wide());
        EXPECT_FALSE(wide(u"ab\u00E9").is_ascii_wide());
        EXPECT_TRUE(wide(u"ab\u00E9").is_narrow_wide());
        EXPECT_FALSE(wide(u"a\u0100").is_narrow_wide());
        EXPECT_TRUE(String().is_ascii_wide());
        EXPECT_EQ(wide(u"a\u00E9\u4E2D").count_non_ascii_wide(), 2);

        String quoted("a,\"b,c\",d");
        EXPECT_EQ(quoted.count_char_unquoted(','), 2);
        EXPECT_EQ(quoted.count_char_unquoted('"'), 0);
        EXPECT_EQ(wide(u"a,\"b,c\",d").count_wide_char_unquoted(u','), 2);
        EXPECT_EQ(wide(u"a,\"b,c\",d").count_wide_char(u','), 3);

        EXPECT_EQ(String("  \tx ").leading_span(" \t"), 3);
        EXPECT_EQ(String("abc").leading_span(""), 0);
        EXPECT_EQ(wide(u"--x").leading_span_wide(u"-"), 2);
        EXPECT_EQ(String("a-b-c").count_chars_in_set("-", 0, 0x7fffffff), 2);
        EXPECT_EQ(String("a-b-c").count_chars_in_set("-", 2, 1), 0);
        EXPECT_EQ(String("a-b-c").count_chars_in_set("-", -1, 5), 0);
        EXPECT_EQ(wide(u"a-b-c").count_chars_in_set_wide(u"-c", 2, 0x7fffffff), 2);
    }

    TEST(StringCompare, SentenceStatistics)
    {
        struct Case {
            const char* text;
            int sentences;
            int longest;
            int shortest;
        } cases[] = {
            { "Hi. This is it.", 1, 11, 11 },
            { "One more time. Yes! Go", 2, 13, 3 },
            { "", 0, 0, 0x7fffffff },
        };
        for (const Case& c : cases) {
            SCOPED_TRACE(c.text);
            int32_t longest = -1, shortest = -1;
            EXPECT_EQ(String(c.text).sentence_stats(&longest, &shortest), c.sentences);
            EXPECT_EQ(longest, c.longest);
            EXPECT_EQ(shortest, c.shortest);
            std::string bytes(c.text);
            EXPECT_EQ(wide(std::u16string(bytes.begin(), bytes.end())).sentence_stats_wide(nullptr, nullptr),
                c.sentences);
        }
    }

    TEST(StringCompare, ByteTools)
    {
        String text("abc");
        text.fill('z');
        EXPECT_EQ(text_of(text), "zzz");
        text.xor_bytes(0x20);
        EXPECT_EQ(text_of(text), "ZZZ");
        String empty;
        empty.fill('x');
        EXPECT_EQ(empty.length(), 0);
        EXPECT_EQ(String("KITTEN").edit_distance_nocase(String("sitting")), 3);
    }

} // namespace

} // namespace string_compare_test
