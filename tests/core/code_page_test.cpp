/*
 * Converts text between code pages and UTF-16 in both directions and compares the results with
 * tables, with glibc's iconv and with the text that went in. Two helpers, to_wide and to_bytes,
 * wrap the conversions and hand back the text and, on request, the success flag, so a test can
 * tell a replaced character (still a success) from an unknown code page (a failure). Other tests
 * cover byte order marks, single characters, and the lookup tables for code pages, charsets and
 * Unicode blocks. A seeded random round trip at the end runs both directions against each other.
 */
#include "framework/core/code_page.h"
#include "framework/core/code_page_internal.h"
#include "tests/support/text_fixtures.h"

#include <cerrno>
#include <cstring>
#include <gtest/gtest.h>
#include <iconv.h>
#include <random>
#include <string>

namespace code_page_test {

namespace {

    // Copies by length rather than up to a zero, so units after an embedded zero would still be
    // compared.
    std::u16string wide_of(const String& s)
    {
        return std::u16string(s.data_wide(), static_cast<size_t>(s.length_wide()));
    }

    // Returns whatever the output holds even if the conversion fails. A caller that cares passes
    // ok; with null the flag is dropped.
    std::u16string to_wide(const std::string& bytes, int code_page, bool* ok = nullptr)
    {
        String out;
        bool result = multibyte_to_wide(bytes.data(), static_cast<int>(bytes.size()), out, code_page);
        if (ok)
            *ok = result;
        return wide_of(out);
    }

    // A null default character leaves the choice to the conversion, which the tables below show to
    // be ?; flags of 0 allow best fit.
    std::string to_bytes(const std::u16string& text, int code_page, const char* default_character = nullptr,
        int flags = 0, bool* ok = nullptr)
    {
        String out;
        bool result = wide_to_multibyte(
            text.data(), static_cast<int>(text.size()), out, code_page, default_character, flags);
        if (ok)
            *ok = result;
        return text_of(out);
    }

    // What glibc's iconv makes of one byte in a code page; 0 when it refuses the byte.
    char16_t iconv_unit(const char* code_page_name, unsigned char byte)
    {
        // Naming the byte order keeps iconv from writing a byte order mark first, so out[0] is the
        // character itself.
        iconv_t cd = iconv_open("UTF-16LE", code_page_name);
        EXPECT_NE(cd, reinterpret_cast<iconv_t>(-1));
        char in[1] = { static_cast<char>(byte) };
        char16_t out[4] = {};
        char* in_pointer = in;
        char* out_pointer = reinterpret_cast<char*>(out);
        size_t in_left = 1, out_left = sizeof out;
        size_t result = iconv(cd, &in_pointer, &in_left, &out_pointer, &out_left);
        iconv_close(cd);
        return result == static_cast<size_t>(-1) ? 0 : out[0];
    }

    TEST(CodePageTables, Windows1252AgreesWithIconvAndKeepsTheFiveUndefinedBytesAsC1Controls)
    {
        for (int b = 0; b < 256; ++b) {
            SCOPED_TRACE(b);
            char16_t unit = code_page_internal::WINDOWS_1252[b];
            // iconv refuses these five and the helper would give 0, so they are compared with
            // their own value: 0x81 must be U+0081. The other bytes follow iconv, as 0x80 does
            // with U+20AC.
            bool undefined = b == 0x81 || b == 0x8D || b == 0x8F || b == 0x90 || b == 0x9D;
            if (undefined)
                EXPECT_EQ(unit, b);
            else
                EXPECT_EQ(unit, iconv_unit("CP1252", static_cast<unsigned char>(b)));
        }
    }

    TEST(CodePageTables, Oem437AgreesWithIconv)
    {
        for (int b = 0; b < 256; ++b) {
            SCOPED_TRACE(b);
            EXPECT_EQ(code_page_internal::OEM_437[b], iconv_unit("CP437", static_cast<unsigned char>(b)));
        }
    }

    TEST(CodePageTables, EveryByteRoundTripsThroughUtf16)
    {
        for (int code_page : { 1252, 437, 28591 }) {
            SCOPED_TRACE(code_page);
            std::string all;
            for (int b = 1; b < 256; ++b)
                all.push_back(static_cast<char>(b));
            bool ok = false;
            std::u16string wide = to_wide(all, code_page, &ok);
            ASSERT_TRUE(ok);
            ASSERT_EQ(wide.size(), all.size());
            // With best fit off, a unit comes back only through its exact counterpart, so a wrong
            // table entry cannot be masked by a lookalike.
            EXPECT_EQ(to_bytes(wide, code_page, nullptr, WIDE_NO_BEST_FIT), all);
        }
    }

    TEST(MultibyteToWide, ConvertsByCodePage)
    {
        // Rows with zero bytes give std::string a length, because a bare literal would end at the
        // first zero. The same bytes recur to tell the pages apart: 0x80 is the euro sign in 1252,
        // Ç in 437 and U+0080 in 28591.
        struct Case {
            std::string bytes;
            int code_page;
            std::u16string expected;
        } cases[] = {
            { "abc", 1252, u"abc" },
            { "\x80\x9F\xE9", 1252, u"\u20AC\u0178\u00E9" },
            { "\x80\x9F\xE9", 0, u"\u20AC\u0178\u00E9" }, // the ANSI code page is 1252
            { "\x80\x9F\xE9", -1, u"\u20AC\u0178\u00E9" },
            { "\x80\xE9", 20127, u"\u20AC\u00E9" }, // US-ASCII reads as 1252
            { "\x81\x8D\x8F\x90\x9D", 1252, u"\x81\x8D\x8F\x90\x9D" }, // undefined bytes: C1 controls
            { "\x80\xE1\xDB", 1, u"\u00C7\u00DF\u2588" }, // the OEM code page is 437
            { "\x80\xE9", 28591, u"\u0080\u00E9" },
            { "\xC3\xA9\xE2\x82\xAC\xF0\x9F\x8E\xB5", 65001, u"\u00E9\u20AC\U0001F3B5" },
            { std::string("A\0B\0", 4), 1200, u"AB" },
            { std::string("\x00\x41\x00\x42", 4), 1201, u"AB" },
            { "\xC0\xE1", 1251, u"\u0410\u0431" }, // through iconv
            { "\x82\xA0", 932, u"\u3042" },
            { "\xA4\xA4", 950, u"\u4E2D" },
            { "\xC1", 10000, u"\u00A1" },
            { "+AOk-", 65000, u"\u00E9" },
        };
        for (const Case& c : cases) {
            SCOPED_TRACE(c.bytes + " in " + std::to_string(c.code_page));
            bool ok = false;
            EXPECT_EQ(to_wide(c.bytes, c.code_page, &ok), c.expected);
            EXPECT_TRUE(ok);
        }
    }

    TEST(MultibyteToWide, MalformedUtf8BecomesOneReplacementPerMaximalBadPart)
    {
        // A bad part extends as long as its bytes could still begin a valid sequence. In E2 82 z,
        // 82 may follow E2 but z may not, so one replacement covers both bytes and z survives. In
        // ED A0 80, A0 may not follow ED, so each of the three bytes is replaced on its own.
        struct Case {
            std::string bytes;
            std::u16string expected;
        } cases[] = {
            { "a\x80z", u"a\uFFFDz" },
            { "\xC3", u"\uFFFD" }, // cut off by the end
            { "\xE2\x82", u"\uFFFD" }, // one maximal part
            { "\xE2\x82z", u"\uFFFDz" },
            { "\xC0\xAF", u"\uFFFD\uFFFD" }, // overlong: neither byte starts a valid sequence
            { "\xED\xA0\x80", u"\uFFFD\uFFFD\uFFFD" }, // an encoded surrogate
            { "\xF4\x90\x80\x80", u"\uFFFD\uFFFD\uFFFD\uFFFD" }, // above U+10FFFF
            { "\xF0\x9F\x8E", u"\uFFFD" },
            { "\xFF\xFE", u"\uFFFD\uFFFD" },
            { "\xF0\x9F\x8E\xB5\xF0", u"\U0001F3B5\uFFFD" },
        };
        for (const Case& c : cases) {
            SCOPED_TRACE(testing::PrintToString(c.bytes));
            bool ok = false;
            EXPECT_EQ(to_wide(c.bytes, 65001, &ok), c.expected);
            // Malformed input still counts as converted; only the replacement characters show the
            // damage.
            EXPECT_TRUE(ok);
        }
    }

    TEST(MultibyteToWide, EmptyTextGivesEmptyResultAndTrue)
    {
        String out(u"old");
        // The huge length leaves it to the terminating zero to end the text, and the old content
        // must be gone. A null source is treated as empty although the call states a length of 5.
        EXPECT_TRUE(multibyte_to_wide("", 0x7fffffff, out, 1252));
        EXPECT_EQ(out.length(), 0);
        EXPECT_TRUE(multibyte_to_wide(nullptr, 5, out, 65001));
        EXPECT_EQ(out.length(), 0);
    }

    // An unknown code page fails in both directions and also clears the output, so the old text
    // cannot be taken for a result.
    TEST(MultibyteToWide, UnknownCodePageGivesFalseAndEmptyResult)
    {
        String out(u"old");
        EXPECT_FALSE(multibyte_to_wide("abc", 3, out, 12345));
        EXPECT_EQ(out.length(), 0);
        String narrow("abc");
        EXPECT_FALSE(wide_to_multibyte(u"abc", 3, narrow, 12345, nullptr, 0));
        EXPECT_EQ(narrow.length(), 0);
    }

    // The text changes size on the way: four bytes become four units and then five bytes, since é
    // takes C3 A9 in UTF-8.
    TEST(MultibyteToWide, ConvertsAStringInPlace)
    {
        String text("caf\xE9");
        EXPECT_TRUE(string_multibyte_to_wide_in_place(text, 1252));
        EXPECT_EQ(wide_of(text), u"caf\u00E9");
        EXPECT_TRUE(string_wide_to_multibyte_in_place(text, 65001, "?", 0));
        EXPECT_EQ(text_of(text), "caf\xC3\xA9");
    }

    TEST(MultibyteToWide, ReplacesWhatTheOutputHeldBefore)
    {
        String out;
        // 5000 characters come first and then one, so a length carried over from the long result
        // would show up in the comparison.
        std::string long_text(5000, 'x');
        EXPECT_TRUE(multibyte_to_wide(long_text.data(), 5000, out, 65001));
        EXPECT_TRUE(multibyte_to_wide("\xC3\xA9", 2, out, 65001));
        EXPECT_EQ(wide_of(out), u"\u00E9");
        EXPECT_TRUE(wide_to_multibyte(u"\u00E9", 1, out, 65001, nullptr, 0));
        EXPECT_EQ(text_of(out), "\xC3\xA9");
        // The output's own bytes as the source.
        EXPECT_TRUE(multibyte_to_wide(out.data(), out.length(), out, 65001));
        // Source and destination were one String, so the bytes C3 A9 had to be read before the
        // output was overwritten.
        EXPECT_EQ(wide_of(out), u"\u00E9");
    }

    TEST(WideToMultibyte, ReplacesMissingCharactersBestFitFirst)
    {
        // Replacement goes by stages: an exact counterpart, then best fit unless WIDE_NO_BEST_FIT
        // is set, then the default character, with ? for null. So U+0100 becomes A, or ? or # when
        // best fit is off. A surrogate pair counts as one character and yields a single ?. UTF-7
        // (65000) can write é, so its # goes unused.
        struct Case {
            std::u16string text;
            int code_page;
            const char* default_character;
            int flags;
            std::string expected;
        } cases[] = {
            { u"\u20AC\u00E9\u0178", 1252, nullptr, 0, "\x80\xE9\x9F" },
            { u"\u0100x", 1252, nullptr, 0, "Ax" }, // best fit: A without its macron
            { u"\u0100x", 1252, nullptr, WIDE_NO_BEST_FIT, "?x" },
            { u"\u0100x", 1252, "#", WIDE_NO_BEST_FIT, "#x" },
            { u"\uFB01", 1252, nullptr, 0, "fi" }, // a ligature falls apart
            { u"\uFF21", 1252, nullptr, 0, "A" }, // fullwidth
            { u"\u4E2D", 1252, nullptr, 0, "?" },
            { u"\U0001F3B5", 1252, nullptr, 0, "?" }, // one character, one default
            { u"e\u0301", 1252, nullptr, 0, "\xE9" }, // composed before mapping
            { u"\u00E9", 20127, nullptr, 0, "e" }, // written as 7-bit ASCII
            { u"\u00E9", 20127, nullptr, WIDE_NO_BEST_FIT, "?" },
            { u"\u00E9\u2592", 437, nullptr, 0, "\x82\xB1" },
            { u"\u0410\u4E2D", 1251, nullptr, 0, "\xC0?" }, // through iconv
            { u"\u0101", 1251, nullptr, 0, "a" },
            { u"\u3042", 932, nullptr, 0, "\x82\xA0" },
            { u"\u00E9", 65000, "#", 0, "+AOk-" },
        };
        for (const Case& c : cases) {
            SCOPED_TRACE(testing::PrintToString(c.expected) + " in " + std::to_string(c.code_page));
            bool ok = false;
            EXPECT_EQ(to_bytes(c.text, c.code_page, c.default_character, c.flags, &ok), c.expected);
            EXPECT_TRUE(ok);
        }
    }

    TEST(WideToMultibyte, SurrogatesConvertWholeOrAsReplacement)
    {
        // D83C followed by DFB5 is one character, U+1F3B5. The other order is two lone units and
        // gives U+FFFD twice, EF BF BD each time. 1252 and 1251 write ? instead.
        struct Case {
            std::u16string text;
            int code_page;
            std::string expected;
        } cases[] = {
            { u"\U0001F3B5", 65001, "\xF0\x9F\x8E\xB5" },
            { std::u16string(1, u'\xD83C') + u"x", 65001, "\xEF\xBF\xBDx" }, // lone high surrogate
            { u"x" + std::u16string(1, u'\xDFB5'), 65001, "x\xEF\xBF\xBD" }, // lone low surrogate
            { std::u16string(1, u'\xDFB5') + std::u16string(1, u'\xD83C'), 65001,
                "\xEF\xBF\xBD\xEF\xBF\xBD" },
            { std::u16string(1, u'\xD83C'), 1252, "?" },
            { std::u16string(1, u'\xD83C') + u"a", 1251, "?a" },
        };
        for (const Case& c : cases) {
            SCOPED_TRACE(testing::PrintToString(c.expected));
            EXPECT_EQ(to_bytes(c.text, c.code_page), c.expected);
        }
    }

    TEST(WideToMultibyte, Utf8IgnoresTheDefaultCharacter)
    {
        EXPECT_EQ(to_bytes(u"\u4E2D", 65001, "#", 0), "\xE4\xB8\xAD");
    }

    TEST(WideToMultibyte, Utf16CodePagesCopyTheUnits)
    {
        EXPECT_EQ(to_bytes(u"AB", 1200), std::string("A\0B\0", 4));
        EXPECT_EQ(to_bytes(u"AB", 1201), std::string("\0A\0B", 4));
    }

    TEST(BomTextToWide, FollowsTheByteOrderMark)
    {
        // A mark overrides the code page argument, which is 1252 in the marked rows, and is not
        // part of the result. In the second row three bytes follow the mark: 41 00 makes A, and 42
        // is only half a unit.
        struct Case {
            std::string bytes;
            int code_page;
            std::u16string expected;
        } cases[] = {
            { std::string("\xFE\xFF\x00\x41", 4), 1252, u"A" },
            { std::string("\xFF\xFE\x41\x00\x42", 5), 1252, u"A" }, // the odd last byte is ignored
            { "\xEF\xBB\xBF\xC3\xA9", 1252, u"\u00E9" },
            { "\xE9", 1252, u"\u00E9" }, // a single byte goes through the code page
            { "\xC3\xA9", 65001, u"\u00E9" },
        };
        for (const Case& c : cases) {
            SCOPED_TRACE(testing::PrintToString(c.bytes));
            String out;
            EXPECT_TRUE(bom_text_to_wide(c.bytes.data(), static_cast<int>(c.bytes.size()), out, c.code_page));
            EXPECT_EQ(wide_of(out), c.expected);
        }
    }

    TEST(StringAnyToMultibyte, ConvertsMarkedTextAndCopiesTheRest)
    {
        // FE FF 20 AC is U+20AC and becomes 0x80 in 1252. The last row carries no mark, so C3 A9
        // is copied and not recognised as UTF-8, unlike the marked row above it.
        struct Case {
            std::string bytes;
            std::string expected;
        } cases[] = {
            { std::string("\xFF\xFE\xE9\x00", 4), "\xE9" },
            { std::string("\xFE\xFF\x20\xAC", 4), "\x80" },
            { "\xEF\xBB\xBF\xC3\xA9", "\xE9" },
            { "\xC3\xA9", "\xC3\xA9" },
        };
        for (const Case& c : cases) {
            SCOPED_TRACE(testing::PrintToString(c.bytes));
            String source;
            source.assign_bytes(c.bytes.data(), static_cast<int>(c.bytes.size()));
            String out;
            EXPECT_TRUE(string_any_to_multibyte(source, out, 1252, "?", 0));
            EXPECT_EQ(text_of(out), c.expected);
        }
    }

    TEST(Utf8ToCodePage, ConvertsInPlace)
    {
        String text("\xE2\x82\xAC \xE4\xB8\xAD");
        EXPECT_TRUE(utf8_to_code_page(text, 1252, "?"));
        EXPECT_EQ(text_of(text), "\x80 ?");
    }

    TEST(SingleCharacters, ConvertOnlyWholeExactCounterparts)
    {
        char16_t unit = 0;
        EXPECT_TRUE(char_to_wide_char('A', &unit, 1252));
        EXPECT_EQ(unit, u'A');
        EXPECT_TRUE(char_to_wide_char(0x80, &unit, 1252));
        EXPECT_EQ(unit, u'\u20AC');
        EXPECT_FALSE(char_to_wide_char(0x82, &unit, 932)); // a lead byte alone
        // A failed call still writes: the output holds ? rather than the previous value.
        EXPECT_EQ(unit, u'?');
        EXPECT_FALSE(char_to_wide_char(0xC3, &unit, 65001));
        EXPECT_EQ(unit, u'?');

        char byte = 0;
        EXPECT_TRUE(wide_char_to_char(u'\u20AC', &byte, 1252));
        EXPECT_EQ(byte, '\x80');
        EXPECT_TRUE(
            wide_char_to_char(u'\u0100', &byte, 1252)); // best fit is exact enough: one byte, no default
        EXPECT_EQ(byte, 'A');
        EXPECT_FALSE(wide_char_to_char(u'\u4E2D', &byte, 1252));
        EXPECT_EQ(byte, '?');
        // é needs two bytes in UTF-8, which cannot fit in one char.
        EXPECT_FALSE(wide_char_to_char(u'\u00E9', &byte, 65001));
    }

    TEST(CodePages, ResolveThePseudoCodePages)
    {
        struct Case {
            int code_page;
            int expected;
        } cases[] = { { -1, 1252 }, { 0, 1252 }, { 1, 437 }, { 2, 10000 }, { 3, 1252 }, { 65001, 65001 },
            { 932, 932 } };
        for (const Case& c : cases) {
            SCOPED_TRACE(c.code_page);
            // code_page_resolve writes through its pointer, so it gets a copy. Real code pages
            // such as 932 must come back unchanged.
            int code_page = c.code_page;
            code_page_resolve(&code_page);
            EXPECT_EQ(code_page, c.expected);
        }
    }

    TEST(CodePages, InfoAndNames)
    {
        CodePageInfo info;
        ASSERT_TRUE(code_page_info_get(1252, &info));
        EXPECT_EQ(info.max_char_size, 1);
        EXPECT_EQ(std::u16string(info.code_page_name), u"1252 (windows-1252)");
        ASSERT_TRUE(code_page_info_get(932, &info));
        EXPECT_EQ(info.max_char_size, 2);
        EXPECT_EQ(info.lead_byte[0], 0x81);
        // 1201 has a name, checked below, but gives no info, just like the unknown 12345, whose
        // name is empty.
        EXPECT_FALSE(code_page_info_get(1201, &info));
        EXPECT_FALSE(code_page_info_get(12345, &info));

        EXPECT_EQ(wide_of(code_page_name_get_wide(1201)), u"Unicode BE");
        EXPECT_EQ(wide_of(code_page_name_get_wide(1200)), u"Unicode LE");
        EXPECT_EQ(text_of(code_page_name_get(437)), "437 (IBM437)");
        EXPECT_EQ(code_page_name_get_wide(12345).length(), 0);
        EXPECT_EQ(mac_code_page_get(), 10000);
        EXPECT_EQ(thread_code_page_get(), 1252);
    }

    TEST(CodePages, NameTable)
    {
        ASSERT_NE(code_page_table_entry_get(0), nullptr);
        EXPECT_EQ(code_page_table_entry_get(0)->code_page, 37);
        ASSERT_NE(code_page_table_entry_get(140), nullptr);
        EXPECT_STREQ(code_page_table_entry_get(140)->name, "UTF-8");
        // Index 140 is the last entry and 141 gives null, as a negative index does, so the table
        // has 141 rows.
        EXPECT_EQ(code_page_table_entry_get(141), nullptr);
        EXPECT_EQ(code_page_table_entry_get(-1), nullptr);
        EXPECT_STREQ(code_page_web_name_get(1252), "windows-1252");
        // The pseudo code page is not resolved first: 1 has no web name of its own, though it
        // stands for 437.
        EXPECT_EQ(code_page_web_name_get(1), nullptr);
        EXPECT_STREQ(ansi_code_page_web_name_get(), "windows-1252");
        // Starting from 0 and asking for strictly greater values shows that the table is sorted
        // and free of duplicates.
        int previous = 0;
        for (int i = 0; i < CODE_PAGE_TABLE_SIZE; ++i) {
            EXPECT_GT(code_page_table_entry_get(i)->code_page, previous);
            previous = code_page_table_entry_get(i)->code_page;
        }
    }

    TEST(CodePages, CharsetsAndLanguages)
    {
        // Unknown charsets give code page -1 and language 0. The decimal languages 2052 and 1028
        // are 0x0804 and 0x0404, the locales that lead to the same code pages, 936 and 950,
        // further down.
        struct Case {
            int charset;
            int code_page;
            int language;
        } cases[] = {
            { 0, 1252, 9 },
            { 1, 1252, 0x0409 },
            { 77, 10000, 0x0409 },
            { 255, 437, 0x0409 },
            { 128, 932, 17 },
            { 129, 949, 18 },
            { 130, 1361, 18 },
            { 134, 936, 2052 },
            { 136, 950, 1028 },
            { 238, 1250, 24 },
            { 204, 1251, 25 },
            { 222, 874, 30 },
            { -1, -1, 0 },
            { 99, -1, 0 },
        };
        for (const Case& c : cases) {
            SCOPED_TRACE(c.charset);
            EXPECT_EQ(gdi_charset_code_page_get(c.charset), c.code_page);
            EXPECT_EQ(gdi_charset_code_page_get(c.charset), c.code_page); // the second answer is the same
            EXPECT_EQ(gdi_charset_language_get(c.charset), c.language);
        }
        EXPECT_EQ(code_page_gdi_charset_get(10000), 77);
        EXPECT_EQ(code_page_gdi_charset_get(1250), 238);
        EXPECT_EQ(code_page_gdi_charset_get(65001), -1);
        EXPECT_EQ(locale_ansi_code_page_get(0x0409), 1252);
        EXPECT_EQ(locale_ansi_code_page_get(0x0419), 1251);
        EXPECT_EQ(locale_ansi_code_page_get(0x0804), 936);
        EXPECT_EQ(locale_ansi_code_page_get(0x0404), 950);
        EXPECT_EQ(locale_ansi_code_page_get(0x0439), 0); // Hindi has no ANSI code page
    }

    TEST(CodePages, CharsetTableWalksInTableOrder)
    {
        // Carries the position between calls, so charset_table_first must fill it before
        // charset_table_next uses it.
        CharsetIterator iterator;
        const CharsetRecord* record = charset_table_first(&iterator);
        ASSERT_NE(record, nullptr);
        EXPECT_STREQ(record->description, "System Default");
        int offered = 0;
        int count = 0;
        const CharsetRecord* last = nullptr;
        for (; record; record = charset_table_next(&iterator)) {
            ++count;
            if (record->flags & CHARSET_OFFERED_FOR_FONTS)
                ++offered;
            // record is null once the loop ends, so the last entry has to be kept here.
            last = record;
        }
        EXPECT_EQ(count, 81);
        EXPECT_EQ(offered, 15);
        EXPECT_STREQ(last->name, "X-MAC-TURKISH");
        ASSERT_NE(charset_table_find("iso-8859-10"), nullptr);
        // A charset can be listed without having a code page: the record is found and holds -1,
        // whereas an unknown name gives null.
        EXPECT_EQ(charset_table_find("iso-8859-10")->code_page, -1);
        EXPECT_EQ(charset_table_find("no-such-set"), nullptr);
    }

    TEST(CodePages, UnicodeBlocks)
    {
        ASSERT_NE(unicode_block_get(0), nullptr);
        EXPECT_STREQ(unicode_block_get(0)->name, "ASCII");
        ASSERT_NE(unicode_block_get(147), nullptr);
        EXPECT_EQ(unicode_block_get(147)->first, 0xFFF0);
        EXPECT_EQ(unicode_block_get(147)->last, 0xFFFF);
        EXPECT_EQ(unicode_block_get(148), nullptr);
    }

    TEST(CodePageRoundTrip, RandomTextSurvivesUtf8AndUtf16And1252)
    {
        // Characters from every UTF-8 length, the 1252 upper half and surrogate pairs, in random mixes.
        const char16_t pool[]
            = { u'a', u'Z', u' ', u'\r', u'\n', 0xE9, 0xFF, 0x20AC, 0x178, 0x4E2D, 0xFFFD, 0x81 };
        // mt19937 with a fixed seed yields the same sequence on each run, so a failing round can
        // be repeated.
        std::mt19937 random(42);
        for (int round = 0; round < 500; ++round) {
            std::u16string text;
            int length = static_cast<int>(random() % 40);
            for (int i = 0; i < length; ++i) {
                if (random() % 8 == 0) {
                    // Adds a character beyond the plane as a surrogate pair: after taking off
                    // 0x10000, the upper ten bits go onto D800 and the lower ten onto DC00. For
                    // U+1F3B5, 0xF3B5 gives 3C and 3B5, hence D83C DFB5.
                    char32_t c = 0x10000 + random() % 0xFFFFF;
                    text.push_back(static_cast<char16_t>(0xD800 + ((c - 0x10000) >> 10)));
                    text.push_back(static_cast<char16_t>(0xDC00 + ((c - 0x10000) & 0x3FF)));
                } else {
                    text.push_back(pool[random() % (sizeof pool / sizeof pool[0])]);
                }
            }
            SCOPED_TRACE(round);
            // Each surrogate in the text has its partner and UTF-8 can hold all of it, so the text
            // must return exactly.
            std::string utf8 = to_bytes(text, 65001);
            EXPECT_EQ(to_wide(utf8, 65001), text);
            // 1252 loses characters such as U+4E2D, so the original cannot be expected back. The
            // first narrow result is compared with a second pass over it, where ? stays ?.
            std::string latin = to_bytes(text, 1252, "?", WIDE_NO_BEST_FIT);
            EXPECT_EQ(to_bytes(to_wide(latin, 1252), 1252, "?", WIDE_NO_BEST_FIT), latin);
        }
    }

} // namespace

} // namespace code_page_test
