/*
 * Checks the byte and UTF-16 character predicates and case mappings against hand-written tables,
 * the Latin-1 letter rule and ICU itself. The byte tests also pass negative values, since a signed
 * char must mean the same byte. The wide functions answer through a table of hooks that can be
 * swapped at run time: one test takes the hooks away through a guard object, which puts them back,
 * and the others need them bound. No test here binds them itself, so the walk over the whole plane
 * first asserts that the Unicode hooks are in place.
 */
#include "framework/core/char_class.h"

#include <cstdio>
#include <gtest/gtest.h>
#include <string>
#include <unicode/uchar.h>

namespace char_class_test {

namespace {

    // Runs a test body with the UTF-16 case hooks unbound, then binds them again.
    class UnboundHooks {
    public:
        // The member initialiser reads the current hooks before the body replaces them. In the
        // other order the empty table would be saved, and later tests would run unbound.
        UnboundHooks()
            : m_saved(wchar_hooks_get())
        {
            wchar_hooks_set(WideCharHooks {});
        }
        // Restores the hooks however the test body ends, including the early return of a failed
        // ASSERT.
        ~UnboundHooks() { wchar_hooks_set(m_saved); }

    private:
        WideCharHooks m_saved;
    };

    // Byte 223 falls in the gap between the two ranges: it is above 222 and below 224, so it is
    // expected to be neither upper nor lower, and hence no letter.
    TEST(CharClass, NarrowClassesOverTheWholeByteRange)
    {
        // The Latin-1 letters as the framework reads them: upper 192-222 less 215, and 159; lower 224-255
        // less 247.
        for (int b = 128; b < 256; ++b) {
            SCOPED_TRACE(b);
            // 159 stands apart from the main range because it is the capital that pairs with 255;
            // the other pairs lie 32 apart.
            bool upper = (b >= 192 && b <= 222 && b != 215) || b == 159;
            bool lower = b >= 224 && b != 247;
            EXPECT_EQ(char_is_upper(b), upper);
            EXPECT_EQ(char_is_lower(b), lower);
            EXPECT_EQ(char_is_letter(b), upper || lower);
            EXPECT_EQ(char_is_upper(static_cast<signed char>(b)), upper); // a signed char means the same byte
            EXPECT_FALSE(char_is_ascii(b));
            EXPECT_FALSE(char_is_letter_ascii(b));
        }
    }

    TEST(CharClass, NarrowClassTable)
    {
        // Each character in members must pass and each in others must fail. A row puts the edges
        // of a class, such as 0 and 9, beside near misses, such as / and :.
        struct Case {
            bool (*test)(int);
            const char* name;
            const char* members;
            const char* others;
        } cases[] = {
            { char_is_digit, "digit", "0189", "a/:-" },
            { char_is_digit_or_minus, "digit_or_minus", "0-9", ".+" },
            { char_is_digit_or_point, "digit_or_point", "0.9", "-," },
            { char_is_hex_digit, "hex", "09afAF", "gG-" },
            { char_is_alnum_ascii, "alnum", "0zZa", "_-" },
            { char_is_word_ascii, "word", "_a0Z", "- ." },
            { char_is_blank, "blank", " \t", "\r\na" },
            { char_is_space, "space", " \t\r\n", "a\v" },
            { char_is_line_break, "line_break", "\r\n", " \t" },
            { char_is_sentence_end, "sentence_end", ".?!\r\n\t", " ,;" },
            { char_is_separator, "separator", " -;>\t/\\", "a,.<" },
        };
        for (const Case& c : cases) {
            SCOPED_TRACE(c.name);
            // The cast keeps a char from arriving as a negative int. The walk ends at the
            // terminating zero, so zero cannot be listed in a row and is checked after the loop.
            for (const char* p = c.members; *p; ++p)
                EXPECT_TRUE(c.test(static_cast<unsigned char>(*p))) << *p;
            for (const char* p = c.others; *p; ++p)
                EXPECT_FALSE(c.test(static_cast<unsigned char>(*p))) << *p;
        }
        EXPECT_TRUE(char_is_separator(0));
        EXPECT_FALSE(char_is_sentence_end(0));
        EXPECT_TRUE(char_is_not_digit('a'));
        // The flag decides whether letters beyond ASCII count as part of a word. Below, -5 is byte
        // 251, a lower-case Latin-1 letter.
        EXPECT_TRUE(char_is_word(200, true));
        EXPECT_FALSE(char_is_word(200, false));
        EXPECT_TRUE(char_is_word(-5, true));
        EXPECT_TRUE(char_is_word('_', false));
    }

    TEST(CharClass, NarrowCaseMappings)
    {
        // Pairs such as 192 and 224 lie 32 apart, but 255 goes up to 159. 215, 247 and 223 must
        // come back unchanged: blindly taking 32 from 223 would give 191.
        struct Case {
            int ch;
            int lower;
            int upper;
        } cases[] = {
            { 'A', 'a', 'A' },
            { 'z', 'z', 'Z' },
            { 192, 224, 192 },
            { 222, 254, 222 },
            { 215, 215, 215 },
            { 247, 247, 247 },
            { 159, 255, 159 },
            { 255, 255, 159 },
            { 254, 254, 222 },
            { '1', '1', '1' },
            { 223, 223, 223 },
        };
        for (const Case& c : cases) {
            SCOPED_TRACE(c.ch);
            EXPECT_EQ(char_to_lower(c.ch), c.lower);
            EXPECT_EQ(char_to_upper(c.ch), c.upper);
        }
        EXPECT_EQ(char_to_lower_ascii(192), 192);
        EXPECT_EQ(char_to_upper_ascii('q'), 'Q');
        EXPECT_EQ(char_to_upper(-1), 159); // the byte 255 through a signed char
    }

    TEST(CharClass, WideUnboundUsesTheLatin1Rule)
    {
        UnboundHooks unbound;
        // In UTF-16 the capital of 255 is 376 (U+0178), not the value 159 that the narrow mapping
        // gives. Even so, 159 itself still counts as upper below.
        EXPECT_EQ(wchar_to_upper(255), 376);
        EXPECT_EQ(wchar_to_lower(376), 255);
        EXPECT_EQ(wchar_to_upper(0x3B1), 0x3B1);
        EXPECT_TRUE(wchar_is_upper(159));
        EXPECT_TRUE(wchar_is_upper(200));
        EXPECT_FALSE(wchar_is_upper(215));
        EXPECT_TRUE(wchar_is_lower(255));
        EXPECT_FALSE(wchar_is_letter(0xE9)); // only ASCII letters without the hook
        EXPECT_TRUE(wchar_is_letter('q'));
    }

    TEST(CharClass, WideBoundUsesIcu)
    {
        struct Case {
            int unit;
            bool letter;
            bool upper;
            bool lower;
            int to_lower;
            int to_upper;
        } cases[] = {
            { 'A', true, true, false, 'a', 'A' },
            { 0xE9, true, false, true, 0xE9, 0xC9 },
            { 0x3A3, true, true, false, 0x3C3, 0x3A3 }, // Greek sigma
            { 0x416, true, true, false, 0x436, 0x416 }, // Cyrillic zhe
            { 0x4E2D, true, false, false, 0x4E2D, 0x4E2D }, // a letter without case
            { 0xFF, true, false, true, 0xFF, 0x178 },
            { '1', false, false, false, '1', '1' },
            { 0x10400, false, false, false, 0x10400, 0x10400 }, // above 0xFFFF: no answer
            // The edges of the ASCII letters.
            { '@', false, false, false, '@', '@' },
            { 'Z', true, true, false, 'z', 'Z' },
            { '[', false, false, false, '[', '[' },
            { '`', false, false, false, '`', '`' },
            { 'z', true, false, true, 'z', 'Z' },
            { '{', false, false, false, '{', '{' },
        };
        for (const Case& c : cases) {
            SCOPED_TRACE(c.unit);
            EXPECT_EQ(wchar_is_letter(c.unit), c.letter);
            EXPECT_EQ(wchar_is_upper(c.unit), c.upper);
            EXPECT_EQ(wchar_is_lower(c.unit), c.lower);
            EXPECT_EQ(wchar_to_lower(c.unit), c.to_lower);
            EXPECT_EQ(wchar_to_upper(c.unit), c.to_upper);
        }
    }

    // ASCII is answered without ICU: every unit as ICU answers it.
    TEST(CharClass, WideBoundAsciiAnswersAsIcuDoes)
    {
        for (int unit = 0; unit < 0x80; ++unit) {
            SCOPED_TRACE(unit);
            EXPECT_EQ(wchar_is_letter(unit), bool(u_isalpha(unit)));
            EXPECT_EQ(wchar_is_upper(unit), bool(u_isupper(unit)));
            EXPECT_EQ(wchar_is_lower(unit), bool(u_islower(unit)));
            EXPECT_EQ(wchar_to_lower(unit), int(u_tolower(unit)));
            EXPECT_EQ(wchar_to_upper(unit), int(u_toupper(unit)));
        }
    }

    // Every unit of the Basic Multilingual Plane (and a few values beyond it) answers as ICU answers it
    // (the hooks' tables are made from ICU's answers): the three classes and the simple case mappings,
    // with a partner outside the plane leaving the unit as it is. The first units that differ are named.
    TEST(CharClass, WideBoundAnswersAsIcuForEveryUnitOfThePlane)
    {
        // Stops here when other hooks are bound, since the walk would then test the wrong tables.
        ASSERT_EQ(wchar_hooks_get().to_lower, wchar_hooks_unicode().to_lower);
        const auto in_plane = [](int unit, int mapped) { return mapped <= 0xFFFF ? mapped : unit; };
        std::string differing;
        int count = 0;
        // The bounds step over both edges of the plane. For -1, 0x10000 and 0x10001 ICU is not
        // asked at all: the expected classes are false and both mappings give the value itself.
        for (int unit = -1; unit <= 0x10001; ++unit) {
            const bool plane = unit >= 0 && unit <= 0xFFFF;
            const bool letter = plane && u_isalpha(unit);
            const bool upper = plane && u_isupper(unit);
            const bool lower = plane && u_islower(unit);
            const int to_lower = plane ? in_plane(unit, u_tolower(unit)) : unit;
            const int to_upper = plane ? in_plane(unit, u_toupper(unit)) : unit;
            if (wchar_is_letter(unit) == letter && wchar_is_upper(unit) == upper
                && wchar_is_lower(unit) == lower && wchar_to_lower(unit) == to_lower
                && wchar_to_upper(unit) == to_upper)
                continue;
            // Every difference is counted but only the first ten are spelled out, which keeps the
            // message short if a whole table is wrong.
            if (++count <= 10) {
                char line[160];
                std::snprintf(line, sizeof line,
                    "U+%04X: letter %d/%d upper %d/%d lower %d/%d to_lower %04X/%04X to_upper %04X/%04X "
                    "(ours/ICU)\n",
                    unsigned(unit), wchar_is_letter(unit), letter, wchar_is_upper(unit), upper,
                    wchar_is_lower(unit), lower, unsigned(wchar_to_lower(unit)), unsigned(to_lower),
                    unsigned(wchar_to_upper(unit)), unsigned(to_upper));
                differing += line;
            }
        }
        EXPECT_EQ(count, 0) << "units that differ from ICU, the first of them:\n" << differing;
    }

    TEST(CharClass, WideWordAndCombiningMarks)
    {
        EXPECT_TRUE(wchar_is_word('_'));
        EXPECT_TRUE(wchar_is_word('7'));
        // Holds only with the hooks bound: without them 0xE9 is not a letter.
        EXPECT_TRUE(wchar_is_word(0xE9));
        EXPECT_FALSE(wchar_is_word('-'));
        // These are the first and last units of five ranges: 768-879, 6832-6911, 7616-7679,
        // 8400-8447 and 65056-65071.
        for (int unit : { 768, 879, 6832, 6911, 7616, 7679, 8400, 8447, 65056, 65071 })
            EXPECT_TRUE(wchar_is_combining_mark(unit)) << unit;
        // 767 and 880 lie just outside the first range and 65072 just after the last. The int cast
        // gives the braced list a single element type, which the loop needs.
        for (int unit : { 767, 880, 65072, int('a') })
            EXPECT_FALSE(wchar_is_combining_mark(unit)) << unit;
    }

} // namespace

} // namespace char_class_test
