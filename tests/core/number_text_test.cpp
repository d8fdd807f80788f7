/*
 * Pins the conversions between numbers and text in both directions, for narrow and UTF-16 strings.
 * Most tests walk a table of inputs with their exact results, and SCOPED_TRACE names the row that
 * failed. Formatted strings are compared through text_of when narrow and through wide_of when
 * wide. Parser tests also check where the cursor or index ends up, because that position tells a
 * caller how much text was used. The tests share no state, so they can run in any order.
 */
#include "framework/core/number_text.h"
#include "tests/support/text_fixtures.h"

#include <cmath>
#include <gtest/gtest.h>
#include <string>

namespace number_text_test {

namespace {

    // Builds the copy from the stored length and not from a terminating zero, so a wrong length or
    // a stray zero in the string shows up in the comparison.
    std::u16string wide_of(const String& s)
    {
        return std::u16string(s.data_wide(), static_cast<size_t>(s.length_wide()));
    }

    String narrow(const char* text)
    {
        return String(text);
    }

    TEST(NumberText, IntegersToText)
    {
        EXPECT_EQ(text_of(string_from_int(0)), "0");
        EXPECT_EQ(text_of(string_from_int(-42)), "-42");
        // INT32_MIN has no positive counterpart in 32 bits, so a formatter that simply negates the
        // value before taking its digits would overflow here. The 64-bit minimum below checks the
        // same limit.
        EXPECT_EQ(text_of(string_from_int(INT32_MIN)), "-2147483648");
        EXPECT_EQ(wide_of(string_from_int_wide(-7)), u"-7");
        EXPECT_EQ(text_of(string_from_int64(INT64_MIN)), "-9223372036854775808");
        EXPECT_EQ(text_of(string_from_uint64(UINT64_MAX)), "18446744073709551615");
        EXPECT_EQ(wide_of(string_from_uint64_wide(123)), u"123");
        // Twelve bytes are exactly enough for the longest result: the sign, ten digits and the
        // terminating zero.
        char buffer[12];
        EXPECT_STREQ(int_to_text(INT32_MIN, buffer), "-2147483648");
        EXPECT_STREQ(int_to_text(2147483647, buffer), "2147483647");
        String s;
        s.assign_int(-15);
        EXPECT_EQ(text_of(s), "-15");
        s.assign_int_wide(99);
        EXPECT_EQ(wide_of(s), u"99");
    }

    // Grouping starts at five digits, so 9999 stays bare while 10000 becomes 10,000. The sign does
    // not count as a digit place.
    TEST(NumberText, GroupedIntegers)
    {
        struct Row {
            int64_t value;
            const char* text;
        } rows[] = { { 1000, "1000" }, { 9999, "9999" }, { 10000, "10,000" }, { -1234567, "-1,234,567" },
            { 0, "0" }, { 123456789012LL, "123,456,789,012" } };
        for (const Row& row : rows) {
            SCOPED_TRACE(row.value);
            EXPECT_EQ(text_of(string_from_int64_grouped(row.value)), row.text);
        }
        EXPECT_EQ(wide_of(string_from_int64_grouped_wide(-1234567)), u"-1,234,567");
    }

    // Commas already in the number are dropped before it is grouped again, so 1,2,3,4,5 becomes
    // 12,345. Digits after the decimal point stay ungrouped, and text around the number is kept.
    // The flag four decides whether a four-digit number gets a comma: 1234 becomes 1,234 only with
    // it.
    TEST(NumberText, InsertThousandsSeparators)
    {
        struct Row {
            const char* text;
            bool four;
            const char* result;
        } rows[] = {
            { "1234", false, "1234" },
            { "1234", true, "1,234" },
            { "123", true, "123" },
            { "1,2,3,4,5", false, "12,345" },
            { "no digits", false, "no digits" },
            { "$1234567.891", false, "$1,234,567.891" },
            { "x 12345 y", false, "x 12,345 y" },
        };
        for (const Row& row : rows) {
            SCOPED_TRACE(row.text);
            String s(row.text);
            s.insert_thousands_separators(row.four);
            EXPECT_EQ(text_of(s), row.result);
        }
    }

    // The second argument of string_from_hex64 is a minimum width filled with zeros, so 0xFF at
    // width 6 gives 0000FF, and width 0 gives just the digits needed.
    TEST(NumberText, Hexadecimal)
    {
        EXPECT_EQ(text_of(string_from_hex64(0x1A2B, 0)), "1A2B");
        EXPECT_EQ(text_of(string_from_hex64(0, 0)), "0");
        EXPECT_EQ(text_of(string_from_hex64(0xFF, 6)), "0000FF");
        EXPECT_EQ(hex_digit_char(11), 'B');
        EXPECT_EQ(hex_digit_value('f'), 15);
        EXPECT_EQ(hex_pair_value('4', 'a'), 0x4A);
        EXPECT_EQ(hex_pair_value('4', 'g'), -1);
        // Three pairs, two separators of two characters each and the terminating zero take 6 + 4 +
        // 1 = 11 of the 16 bytes.
        char out[16] = {};
        const uint8_t bytes[] = { 0x00, 0xAB, 0x7F };
        hex_dump(bytes, 3, out, ", ", 2);
        EXPECT_STREQ(out, "00, AB, 7F");

        String s(narrow("\x01\xFE"));
        s.to_hex(":");
        EXPECT_EQ(text_of(s), "01:FE");
        // from_hex undoes to_hex in place and returns the number of bytes it produced.
        EXPECT_EQ(s.from_hex(":"), 2);
        EXPECT_EQ(text_of(s), "\x01\xFE");
        // Three digits leave one without a partner, which is reported as -1. The separators are
        // already gone by then, so the string is changed even though the conversion failed.
        String odd("A B C");
        EXPECT_EQ(odd.from_hex(" "), -1);
        EXPECT_EQ(text_of(odd), "ABC");
        // A character that is neither a hex digit nor a separator gives -2, and here the text
        // stays as it was.
        String bad("ABXY");
        EXPECT_EQ(bad.from_hex(nullptr), -2);
        EXPECT_EQ(text_of(bad), "ABXY");
    }

    // A precision of -1 writes only the decimals that are needed, so 3.0 becomes 3, while a
    // precision of 2 keeps both places. Zero carries no minus sign, whether the value is -0.0
    // itself or a small negative that rounds away: -0.0000001 at three places gives 0.000.
    TEST(NumberText, Doubles)
    {
        struct Row {
            double value;
            int32_t precision;
            const char* text;
        } rows[] = {
            { 2.5, -1, "2.5" },
            { 3.0, -1, "3" },
            { 3.0, 2, "3.00" },
            { -0.0, -1, "0" },
            { -0.0, 2, "0.00" },
            { -0.0000001, 3, "0.000" },
            { 1234.5678, 1, "1234.6" },
            { 100.0, -1, "100" },
            { -1.25, -1, "-1.25" },
        };
        for (const Row& row : rows) {
            SCOPED_TRACE(row.text);
            EXPECT_EQ(text_of(string_from_double(row.value, row.precision)), row.text);
        }
        EXPECT_EQ(wide_of(string_from_double_wide(2.5, -1)), u"2.5");
        EXPECT_EQ(wide_of(string_from_double_grouped_wide(1234567.5, 1)), u"1,234,567.5");
        String s("x=");
        s.append_double(0.5, -1);
        EXPECT_EQ(text_of(s), "x=0.5");
    }

    // The number before the separator counts integer digit places: 8.2 turns 3.14 into seven
    // blanks, the 3 and two decimals, and a leading 0 fills with zeros instead. Commas come on top
    // of that width, so 8,2 puts one blank before the seven digits of 1,234,567. A single comma as
    // separator leaves four-digit numbers ungrouped, and a doubled comma groups them as well. With
    // no decimals the point is left out.
    TEST(NumberText, Pictures)
    {
        struct Row {
            double value;
            const char* picture;
            const char* text;
        } rows[] = {
            { 3.14159, "08.2", "00000003.14" },
            { 3.14159, "8.2", "       3.14" },
            { 1234567.891, "8,2", " 1,234,567.89" },
            { 1234.5, "6,1", "  1234.5" },
            { 1234.5, "6,,1", "  1,234.5" },
            { 42.0, "5.0", "   42" },
        };
        for (const Row& row : rows) {
            SCOPED_TRACE(row.picture);
            String s;
            s.assign_picture(row.value, row.picture);
            EXPECT_EQ(text_of(s), row.text);
        }
    }

    // The unit changes at exact powers of 1024, so 1023 is still written in bytes and 1536 / 1024
    // gives 1.50 KB. Plain byte counts have no decimals, and the scaled ones have two.
    TEST(NumberText, ByteSizes)
    {
        struct Row {
            int64_t size;
            const char* text;
        } rows[] = { { 1023, "1023 bytes" }, { 1024, "1.00 KB" }, { -5, "-5 bytes" }, { 1536, "1.50 KB" },
            { 1048576, "1.00 MB" }, { 1073741824LL, "1.00 GB" }, { 1099511627776LL, "1.00 TB" } };
        for (const Row& row : rows) {
            SCOPED_TRACE(row.text);
            char buffer[32];
            EXPECT_STREQ(format_byte_size(row.size, buffer), row.text);
            EXPECT_EQ(text_of(string_from_byte_size(row.size)), row.text);
        }
        // The byte count form adds the scaled size in parentheses, but not yet at 1024. Its count
        // follows the five-digit grouping rule: 2048 has no comma and 123,456 has one, with 123456
        // / 1024 = 120.5625 shown as 120.56.
        EXPECT_EQ(text_of(string_from_byte_count(1024)), "1024 bytes");
        EXPECT_EQ(text_of(string_from_byte_count(2048)), "2048 bytes (2.00 KB)");
        EXPECT_EQ(text_of(string_from_byte_count(123456)), "123,456 bytes (120.56 KB)");
        EXPECT_EQ(wide_of(string_from_byte_count_wide(2048)), u"2048 bytes (2.00 KB)");
        EXPECT_EQ(std::u16string(bool_text_wide(true)), u"Yes");
        EXPECT_EQ(std::u16string(bool_text_wide(false)), u"No");
    }

    // The suffix follows the last digit, except that numbers ending in 11, 12 or 13 take th: 101
    // gives 101st but 111 gives 111th. Zero and -1 also take th.
    TEST(NumberText, OrdinalSuffixes)
    {
        struct Row {
            int32_t n;
            const char* text;
        } rows[] = { { 1, "1st" }, { 2, "2nd" }, { 3, "3rd" }, { 4, "4th" }, { 11, "11th" }, { 12, "12th" },
            { 13, "13th" }, { 21, "21st" }, { 22, "22nd" }, { 101, "101st" }, { 111, "111th" }, { 0, "0th" },
            { -1, "-1th" }, { 112, "112th" }, { 123, "123rd" } };
        for (const Row& row : rows) {
            SCOPED_TRACE(row.n);
            char buffer[16];
            EXPECT_STREQ(ordinal_format(row.n, buffer), row.text);
            EXPECT_EQ(text_of(string_from_ordinal(row.n)), row.text);
        }
        char16_t wide[16];
        EXPECT_EQ(std::u16string(ordinal_format_wide(22, wide)), u"22nd");
    }

    // Only the last word turns into an ordinal and the words before it stay cardinal, so 1040 ends
    // in Fortieth after a plain One Thousand. When the number ends in a scale word, that word
    // takes the ending, as in One Millionth.
    TEST(NumberText, OrdinalWords)
    {
        struct Row {
            int32_t n;
            const char* text;
        } rows[] = {
            { 21, "Twenty First" },
            { 40, "Fortieth" },
            { 112, "One Hundred Twelfth" },
            { 100, "One Hundredth" },
            { 0, "Zeroth" },
            { 13, "Thirteenth" },
            { 12, "Twelfth" },
            { 1, "First" },
            { -3, "Negative Third" },
            { 1040, "One Thousand Fortieth" },
            { 99, "Ninety Ninth" },
            { 1000000, "One Millionth" },
        };
        for (const Row& row : rows) {
            SCOPED_TRACE(row.n);
            EXPECT_EQ(text_of(string_from_ordinal_words(row.n)), row.text);
            char buffer[256];
            EXPECT_STREQ(ordinal_words_format(row.n, buffer), row.text);
        }
    }

    // Large values are spelled in groups of six digits, each group but the last followed by one
    // more Million. 18446744073709551616 splits into 18, 446744, 073709 and 551616, which gives
    // three Millions. NaN and infinity give an empty string in the modes tried here.
    TEST(NumberText, NumberWords)
    {
        struct Row {
            double value;
            // The mode chooses how the value is read. AMOUNT writes hundredths, with No/100 for a
            // whole number. FRACTION names a simple fraction such as Three Fourths and otherwise
            // falls back to thousandths, so 1.2 gives 200/1000. YEAR reads 1984 as two pairs but
            // 2005 as an ordinary number. DECIMALS reads the digits after the point one by one, so
            // 3.05 keeps its Zero.
            int32_t mode;
            const char* text;
        } rows[] = {
            { 123.45, NUMBER_WORDS_AMOUNT, "One Hundred Twenty Three and 45/100" },
            { 7, NUMBER_WORDS_AMOUNT, "Seven and No/100" },
            { 2.75, NUMBER_WORDS_FRACTION, "Two and Three Fourths" },
            { 2.0, NUMBER_WORDS_FRACTION, "Two" },
            { 1.2, NUMBER_WORDS_FRACTION, "One and 200/1000" },
            { 1000000, NUMBER_WORDS_PLAIN, "One Million" },
            { 1000001, NUMBER_WORDS_PLAIN, "One Million One" },
            { 0, NUMBER_WORDS_PLAIN, "Zero" },
            { -15, NUMBER_WORDS_PLAIN, "Negative Fifteen" },
            { 2345678, NUMBER_WORDS_PLAIN,
                "Two Million Three Hundred Forty Five Thousand Six Hundred Seventy Eight" },
            { 1984, NUMBER_WORDS_YEAR, "Nineteen Eighty Four" },
            { 1905, NUMBER_WORDS_YEAR, "Nineteen Oh Five" },
            { 1900, NUMBER_WORDS_YEAR, "Nineteen Oh Zero" },
            { 2005, NUMBER_WORDS_YEAR, "Two Thousand Five" },
            { 3.05, NUMBER_WORDS_DECIMALS, "Three Point Zero Five" },
            { 5, NUMBER_WORDS_DECIMALS, "Five Point Zero" },
            { 0.125, NUMBER_WORDS_DECIMALS, "Zero Point One Two Five" },
            // Beyond 64-bit integers, and values that are no number.
            { 1e20, NUMBER_WORDS_PLAIN, "One Hundred Million Million Million" },
            { -1e20, NUMBER_WORDS_PLAIN, "Negative One Hundred Million Million Million" },
            { 18446744073709551616.0, NUMBER_WORDS_PLAIN,
                "Eighteen Million Four Hundred Forty Six Thousand Seven Hundred Forty Four Million Seventy "
                "Three "
                "Thousand Seven Hundred Nine Million Five Hundred Fifty One Thousand Six Hundred Sixteen" },
            { 1e20, NUMBER_WORDS_AMOUNT, "One Hundred Million Million Million and No/100" },
            { std::nan(""), NUMBER_WORDS_PLAIN, "" },
            { std::nan(""), NUMBER_WORDS_AMOUNT, "" },
            { std::nan(""), NUMBER_WORDS_YEAR, "" },
            { HUGE_VAL, NUMBER_WORDS_DECIMALS, "" },
            { -HUGE_VAL, NUMBER_WORDS_PLAIN, "" },
        };
        for (const Row& row : rows) {
            SCOPED_TRACE(row.text);
            EXPECT_EQ(text_of(number_words(row.value, row.mode)), row.text);
        }
    }

    // The words are taken from the double itself: the largest one spells out in full, one " Million" per
    // six digits.
    TEST(NumberText, NumberWordsOfTheLargestDouble)
    {
        // This value has 309 digits: a leading 179 and then 51 groups of six.
        const std::string largest = text_of(number_words(1.7976931348623157e308, NUMBER_WORDS_PLAIN));
        // rfind with position 0 can match only at the start of the string, so this checks the
        // opening words and leaves the very long rest alone.
        EXPECT_EQ(largest.rfind("One Hundred Seventy Nine Million", 0), 0u);
    }

    // The value and the number of characters consumed are checked together, since they can
    // disagree: a lone minus gives 0 yet consumes one character. In the row with +5 the cursor
    // passes the blanks, the comma and the blanks after it, seven characters in all, and stops at
    // the 9. PARSE_FAIL_MINIMUM lets a caller tell text without a number from a real zero.
    // 4294967297 is 2^32 + 1, so it wraps to 1.
    TEST(NumberText, IntegerParser)
    {
        struct Row {
            const char* text;
            ParseFlags flags;
            int32_t value;
            int32_t consumed;
        } rows[] = {
            { "1,234", PARSE_DIGIT_COMMAS, 1234, 5 }, { "1,234", 0, 1, 1 }, { "", 0, 0, 0 },
            { "", PARSE_FAIL_MINIMUM, INT32_MIN, 0 }, { "  -17x", PARSE_SKIP_LEADING_BLANKS, -17, 5 },
            { "  -17x", 0, 0, 0 }, { "-17", PARSE_NO_SIGN, 0, 0 },
            { "+5  ,  9", PARSE_SKIP_TRAILING_BLANKS | PARSE_SKIP_COMMA_AFTER, 5, 7 },
            { "5,9", PARSE_SKIP_COMMA_AFTER, 5, 2 }, { "-", 0, 0, 1 },
            { "4294967297", 0, 1, 10 }, // wraps around
        };
        for (const Row& row : rows) {
            SCOPED_TRACE(row.text);
            // cstr_parse_int moves the cursor, so a separate variable is used and row.text stays
            // at the start to measure the distance. cstr_to_int must return the same value for the
            // same flags.
            const char* cursor = row.text;
            EXPECT_EQ(cstr_parse_int(cursor, row.flags), row.value);
            EXPECT_EQ(cursor - row.text, row.consumed);
            EXPECT_EQ(cstr_to_int(row.text, row.flags), row.value);
        }
        // A null pointer counts as text without a number, so the failure flag applies to it.
        const char* none = nullptr;
        EXPECT_EQ(cstr_parse_int(none, PARSE_FAIL_MINIMUM), INT32_MIN);
        const char16_t* wide = u"  42";
        EXPECT_EQ(wcstr_parse_int(wide, PARSE_SKIP_LEADING_BLANKS), 42);
        // The index is moved just past the digits, from 2 to 4. A negative index, tried next,
        // gives 0 instead of reading before the text.
        int32_t index = 2;
        EXPECT_EQ(cstr_parse_int_at("ab12cd", 0, index), 12);
        EXPECT_EQ(index, 4);
        index = -1;
        EXPECT_EQ(cstr_parse_int_at("12", 0, index), 0);
    }

    TEST(NumberText, Int64Parsers)
    {
        EXPECT_EQ(cstr_to_int64("-9223372036854775807", 0), -9223372036854775807LL);
        // The 64-bit parser reports failure with the 32-bit minimum, so a caller cannot tell it
        // from text that really holds -2147483648.
        EXPECT_EQ(cstr_to_int64("x", PARSE_FAIL_MINIMUM), -2147483648LL);
        EXPECT_EQ(cstr_to_int64_simple("+12345678901"), 12345678901LL);
        EXPECT_EQ(cstr_to_int64_simple(nullptr), 0);
    }

    // Exponents are not read: 1e5 stops at the e with the value 1. A point without digits after it
    // is still consumed, so 7. takes two characters. A blank after the sign ends the number unless
    // PARSE_BLANKS_AFTER_SIGN is set, and by then the sign itself has been consumed.
    TEST(NumberText, DoubleParser)
    {
        struct Row {
            const char* text;
            ParseFlags flags;
            double value;
            int32_t consumed;
        } rows[] = {
            { "3.25", 0, 3.25, 4 },
            { ".5", 0, 0.5, 2 },
            { "-12.5x", 0, -12.5, 5 },
            { "1e5", 0, 1.0, 1 },
            { "", 0, 0.0, 0 },
            { "", PARSE_FAIL_MINIMUM, PARSE_DOUBLE_FAILURE, 0 },
            { "- 4.5", PARSE_BLANKS_AFTER_SIGN, -4.5, 5 },
            { "- 4.5", 0, 0.0, 1 },
            { "1,234.5", PARSE_DIGIT_COMMAS, 1234.5, 7 },
            { "7.", 0, 7.0, 2 },
        };
        for (const Row& row : rows) {
            SCOPED_TRACE(row.text);
            const char* cursor = row.text;
            EXPECT_DOUBLE_EQ(cstr_parse_double(cursor, row.flags), row.value);
            EXPECT_EQ(cursor - row.text, row.consumed);
        }
        EXPECT_DOUBLE_EQ(wcstr_to_double(u"2.5", 0), 2.5);
        // Correctly rounded: the nearest double, so a number's text reads back as the same double.
        const struct {
            const char* text;
            double value;
        } exact[] = { { "2.875", 2.875 }, { "0.1", 0.1 }, { "0.95", 0.95 }, { "123456.789", 123456.789 },
            { "0.000001", 0.000001 } };
        // EXPECT_EQ demands the identical double. EXPECT_DOUBLE_EQ would accept neighbours up to
        // four units in the last place away and so miss a rounding error.
        for (const auto& row : exact)
            EXPECT_EQ(cstr_to_double(row.text, 0), row.value) << row.text;
        // Four hundred nines lie beyond the largest double, about 1.8e308, so the result is
        // infinity. The tiny number below is 1e-401, less than half the smallest double above
        // zero, and rounds to 0.
        const std::string huge = std::string(400, '9');
        EXPECT_EQ(cstr_to_double(huge.c_str(), 0), HUGE_VAL);
        const std::string tiny = "0." + std::string(400, '0') + "1";
        EXPECT_EQ(cstr_to_double(tiny.c_str(), 0), 0.0);
    }

    TEST(NumberText, HexParser)
    {
        // The digits may be in either case, and the cursor stops on the first character that is
        // not one.
        const char* cursor = "  1aFz";
        EXPECT_EQ(cstr_parse_hex(cursor, PARSE_SKIP_LEADING_BLANKS), 0x1AFu);
        EXPECT_EQ(*cursor, 'z');
        EXPECT_EQ(cstr_hex_to_int("zz"), 0u);
        // On failure the hex parser returns all bits set, which is also what the text FFFFFFFF
        // would give.
        const char* none = "g";
        EXPECT_EQ(cstr_parse_hex(none, PARSE_FAIL_MINIMUM), 0xFFFFFFFFu);
        int32_t index = 1;
        EXPECT_EQ(cstr_parse_hex_at("xFF", 0, index), 0xFFu);
        EXPECT_EQ(index, 3);
        EXPECT_EQ(cstr_decimal_places("3.14159"), 5);
        EXPECT_EQ(cstr_decimal_places("3"), 0);
    }

    // Case and surrounding blanks are ignored, but the whole remaining text has to match: nope is
    // true although it starts with no, and 00 is true although its value is zero. Empty text is
    // false.
    TEST(NumberText, Booleans)
    {
        struct Row {
            const char* text;
            bool value;
        } rows[] = { { "No", false }, { "FALSE", false }, { " f ", false }, { "0", false }, { "", false },
            { "n", false }, { "yes", true }, { "2", true }, { "nope", true }, { "00", true } };
        for (const Row& row : rows) {
            SCOPED_TRACE(row.text);
            EXPECT_EQ(string_to_bool(String(row.text)), row.value);
        }
        String wide(u" False ");
        EXPECT_FALSE(string_to_bool_wide(wide));
    }

    TEST(NumberText, StringParsers)
    {
        EXPECT_EQ(String("42abc").to_int(), 42);
        EXPECT_EQ(String(u"-8").to_int_wide(), -8);
        EXPECT_DOUBLE_EQ(String("ab3.5").to_double_at(2), 3.5);
        // A start position beyond the end gives 0 and reads nothing.
        EXPECT_DOUBLE_EQ(String("ab").to_double_at(5), 0.0);
        // The find methods skip ahead to the first number and accept commas between its digits, so
        // 1,024 is read as 1024.
        EXPECT_EQ(String("Track 1,024 of").find_int(0), 1024);
        EXPECT_EQ(String("none").find_int(0), 0);
        EXPECT_EQ(String(u"x-5").find_int_wide(0), -5);
        EXPECT_EQ(String("size 12345678901").find_int64(0), 12345678901LL);
        // The unsigned parser does not take a minus sign and gives 0, where to_int64 reads -5 from
        // the same text.
        EXPECT_EQ(String("-5").to_uint64(), 0u);
        EXPECT_EQ(String("-5").to_int64(), -5);
        // Here a blank may stand between the sign and the digits, so the minus still belongs to
        // the 2.5.
        EXPECT_DOUBLE_EQ(String("v - 2.5").find_double(0), -2.5);
        EXPECT_DOUBLE_EQ(String(u"at .25").find_double_wide(0), 0.25);

        const String text("a-12b");
        // The position is passed by reference and moves past what was read, here from 1 to 4.
        // Position 4 holds the letter b, which is no number and gives 0. Position 9 lies outside
        // the text and gives INT32_MIN, so a caller can tell the two cases apart.
        int32_t pos = 1;
        EXPECT_EQ(text.parse_int_at(pos), -12);
        EXPECT_EQ(pos, 4);
        pos = 4;
        EXPECT_EQ(text.parse_int_at(pos), 0);
        pos = 9;
        EXPECT_EQ(text.parse_int_at(pos), INT32_MIN);
        pos = 0;
        EXPECT_DOUBLE_EQ(String("1.5;").parse_double_at(pos), 1.5);
        EXPECT_EQ(pos, 3);
        pos = 7;
        EXPECT_DOUBLE_EQ(String("1.5").parse_double_at(pos), PARSE_DOUBLE_FAILURE);
        pos = 0;
        EXPECT_EQ(String("ff;").parse_hex_at(pos), 0xFFu);
        EXPECT_EQ(pos, 2);
        pos = 0;
        EXPECT_EQ(String(u"1A").parse_hex_at_wide(pos), 0x1Au);
    }

    // The unit may follow directly or after a blank, in any mix of case, and multiplies by a power
    // of 1024: 1.5 KB is 1.5 * 1024 = 1536. Text of blanks alone gives the failure value, not 0.
    TEST(NumberText, ByteSizeTexts)
    {
        struct Row {
            const char* text;
            double value;
        } rows[] = { { "10", 10.0 }, { " 1.5 KB", 1536.0 }, { "2mb", 2097152.0 }, { "1 Gb", 1073741824.0 },
            { "1tb", 1099511627776.0 }, { "   ", PARSE_DOUBLE_FAILURE }, { "3 bytes", 3.0 } };
        for (const Row& row : rows) {
            SCOPED_TRACE(row.text);
            EXPECT_DOUBLE_EQ(String(row.text).to_byte_size(), row.value);
        }
        EXPECT_DOUBLE_EQ(String(u"4 kb").to_byte_size_wide(), 4096.0);
    }

    TEST(NumberText, Versions)
    {
        // Parts compare as numbers and not as text, so 10 is above 9. When one version runs out of
        // parts first, it is the lower one, and with equal numbers the letter decides.
        EXPECT_GT(version_compare("1.10", "1.9"), 0);
        EXPECT_EQ(version_compare("1.2", "1.2.1"), -1);
        EXPECT_EQ(version_compare("1.2.1", "1.2"), 1);
        EXPECT_GT(version_compare("2.0b", "2.0a"), 0);
        EXPECT_EQ(version_compare("3.4", "3.4"), 0);
        Version version;
        // The empty text before the leading point counts as a part of 0, and the digits after the
        // word open a third part. The letter ends up as the last one of beta.
        version_parse(".5 beta7", version);
        ASSERT_EQ(version.count, 3);
        EXPECT_EQ(version.parts[0], 0);
        EXPECT_EQ(version.parts[1], 5);
        EXPECT_EQ(version.parts[2], 7);
        EXPECT_EQ(version.letter, 'a');
    }

    TEST(NumberText, IncrementTrailingNumber)
    {
        String s("file009");
        // The new number keeps the width of the old one: 009 + 1 is written as 010. The second
        // argument matters only when the text has no trailing number; it is then appended and
        // returned, as with file below.
        EXPECT_EQ(s.increment_trailing_number(1, 2, false), 10);
        EXPECT_EQ(text_of(s), "file010");
        String plain("file");
        EXPECT_EQ(plain.increment_trailing_number(1, 2, false), 2);
        EXPECT_EQ(text_of(plain), "file2");
        String unchanged("file");
        // INT32_MIN as the second argument means that nothing is appended, and the same value
        // comes back to say so.
        EXPECT_EQ(unchanged.increment_trailing_number(1, INT32_MIN, false), INT32_MIN);
        EXPECT_EQ(text_of(unchanged), "file");
        String negative("x-5");
        // With false as the last argument the dash is a minus sign, and -5 + 1 gives -4. With
        // true, as in the next case, it is a separator that stays in place, and 5 + 1 gives 6.
        EXPECT_EQ(negative.increment_trailing_number(1, 0, false), -4);
        EXPECT_EQ(text_of(negative), "x-4");
        String dash("x-5");
        EXPECT_EQ(dash.increment_trailing_number(1, 0, true), 6);
        EXPECT_EQ(text_of(dash), "x-6");
        String wide(u"Track 09");
        EXPECT_EQ(wide.increment_trailing_number_wide(1, 0, false), 10);
        EXPECT_EQ(wide_of(wide), u"Track 10");
    }

    TEST(NumberText, AddToNumberAt)
    {
        String s(u"v12 of 30");
        // The search starts at index 3, after the 12, so 30 is the number that grows. When no
        // number is found, the amount itself is appended.
        EXPECT_EQ(s.add_to_number_at_wide(5, 3), 35);
        EXPECT_EQ(wide_of(s), u"v12 of 35");
        String none(u"abc");
        EXPECT_EQ(none.add_to_number_at_wide(3, 0), 3);
        EXPECT_EQ(wide_of(none), u"abc3");
    }

    // Padding goes on the right unless 0x4 is set, which puts it on the left. Text longer than the
    // width is cut only with 0x2; without that flag it keeps its full length.
    TEST(NumberText, Pad)
    {
        String s("ab");
        s.pad(5, '.', 0);
        EXPECT_EQ(text_of(s), "ab...");
        s.assign_bytes("ab", 2);
        s.pad(5, '0', 0x4);
        EXPECT_EQ(text_of(s), "000ab");
        s.assign_bytes("abcdef", 6);
        s.pad(3, ' ', 0x2);
        EXPECT_EQ(text_of(s), "abc");
        s.assign_bytes("abcdef", 6);
        s.pad(3, ' ', 0);
        EXPECT_EQ(text_of(s), "abcdef");
        String wide(u"ab");
        wide.pad_wide(4, u'-', 0x4);
        EXPECT_EQ(wide_of(wide), u"--ab");
    }

} // namespace

} // namespace number_text_test
