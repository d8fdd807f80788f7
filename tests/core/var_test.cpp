/*
 * Checks the variant value type Var from construction through conversion, reading, comparison and
 * arithmetic. The conversion tests share three pieces: a builder that makes a sample value of a
 * given kind, a switch that gives the storage expected for that kind, and a table with the
 * expected text of each conversion. Kind numbers index the table directly, so samples, rows and
 * columns must keep the same order. The other tests build their own values with setters or
 * constructors and read results back through getters or text_of. They share no mutable state and
 * can run in any order.
 */
#include "framework/core/var.h"
#include "tests/support/text_fixtures.h"

#include <cmath>
#include <cstring>
#include <gtest/gtest.h>
#include <limits>
#include <string>

namespace var_test {

namespace {

    using ::text_of;

    // Overloads the global text_of for Var. The string is built from pointer and length, not up to
    // a terminator, so zero bytes inside a value would still take part in a comparison.
    std::string text_of(const Var& value)
    {
        const String& text = value.text_string();
        return std::string(text.data(), static_cast<size_t>(text.length()));
    }

    // Expected storage, written out independently of Var so that a wrong mapping there shows up.
    // The default branch covers the boolean, the integer kinds, the IP address and the ternary; a
    // new kind lands there too unless it gets its own case.
    VarStorage storage_of_kind(int32_t kind)
    {
        switch (kind) {
        case VAR_NULL:
            return VAR_STORAGE_NONE;
        case VAR_FLOAT:
        case VAR_DOUBLE:
            return VAR_STORAGE_REAL;
        case VAR_STRING:
            return VAR_STORAGE_TEXT;
        case VAR_DATE:
        case VAR_DATE_TIME:
        case VAR_TIME:
            return VAR_STORAGE_MOMENT;
        default:
            return VAR_STORAGE_INTEGER;
        }
    }

    // One value of every kind, in kind order; the conversion matrix starts from these.
    Var source_of_kind(int32_t kind)
    {
        // A fresh Var is already null, so the null case needs no setter.
        Var value;
        switch (kind) {
        case VAR_NULL:
            break;
        case VAR_BOOL:
            value.set_bool(1);
            break;
        case VAR_CHAR:
            // A negative sample shows the wrap into unsigned kinds: -5 becomes 251 as a byte (256
            // - 5) and 65531 as an unsigned short (65536 - 5).
            value.set_char(-5);
            break;
        case VAR_BYTE:
            // 200 is above the signed 8-bit maximum of 127, so its character cell reads -56 (200 -
            // 256).
            value.set_byte(200);
            break;
        case VAR_SHORT:
            // -300 does not fit in 8 bits. Its low byte is 212 (-300 + 512), which reads as -44 in
            // the signed character cell.
            value.set_short(-300);
            break;
        case VAR_USHORT:
            // Above 32767, so the signed short cell reads -5536 (60000 - 65536), while the wider
            // integers keep 60000.
            value.set_ushort(60000);
            break;
        case VAR_INT:
            value.set_int(2459288); // the day number of 15 March 2021
            break;
        case VAR_UINT:
            // One more than the signed sample, so its date cell is 3/16/2021 and a mix-up of the
            // two rows would be noticed.
            value.set_uint(2459289);
            break;
        case VAR_INT64:
            // Needs more than 32 bits. The low 32 bits are 3589934592 unsigned, or -705032704
            // signed, and the low 16 bits are 3584.
            value.set_int64(-5000000000LL);
            break;
        case VAR_UINT64:
            // All 64 bits are set, so the signed cells read -1. The two rational cells also expect
            // -1, while the string cell keeps the full unsigned number.
            value.set_uint64(std::numeric_limits<uint64_t>::max());
            break;
        case VAR_FLOAT:
            // -2.5 is exact in binary, so both rational widths print the same text; the integer
            // cells drop the fraction and give -2.
            value.set_float(-2.5f);
            break;
        case VAR_DOUBLE:
            // Too large for 32 bits: the signed integer cell holds the 32-bit minimum, while the
            // unsigned one holds the low 32 bits, 1410065408. The 8-bit and 16-bit cells are 0,
            // the low bits of that minimum. A float has no room for the .25, so only the double
            // and string cells keep it.
            value.set_double(10000000000.25);
            break;
        case VAR_STRING:
            // The character cell is 52, the code of the first character '4', not the number 42.
            // The float cell prints 42.900002 because 42.9 has no exact float form.
            value.set_cstr("42.9");
            break;
        case VAR_DATE:
            // The date's 32-bit and 64-bit integer cells give its day number, 2459288, but its
            // narrower integer cells and its rational cells expect 0.
            value.set_date_ymd(2021, 3, 15);
            break;
        case VAR_DATE_TIME:
            // Same day as the date sample, so the integer cells match that row and the time of day
            // is lost there; only the string, date/time and time cells keep it.
            value.set_date_time_parts(2021, 3, 15, 14, 5, 9);
            break;
        case VAR_TIME:
            // A time has no day number, so the integer cells are 0, yet the boolean cell is 1. The
            // ternary cell is 0, so the two truth-like kinds differ here.
            value.set_time_hms(14, 5, 9);
            break;
        case VAR_IP_ADDRESS:
            // 2130706433 in decimal. The low 8 and 16 bits are both 1, and a float rounds the
            // value to 2130706432 because it keeps 24 significant bits.
            value.set_ip_address(0x7F000001);
            break;
        case VAR_TERNARY:
            // 2 is the state a boolean cannot hold: it becomes 1 there. In the ternary column only
            // this row gives 2; the other samples end as 0, 1 or empty text.
            value.set_ternary(2);
            break;
        }
        return value;
    }

    // The text form after converting the source of each kind (rows) to each kind (columns). Null marks a
    // cell left unchecked: a day number far outside the calendar gives no meaningful date.
    const char* const CONVERSION_MATRIX[VAR_KIND_COUNT][VAR_KIND_COUNT] = {
        // null bool char byte short ushort int uint int64 uint64 float double string date datetime time ip
        // ternary
        { "", "0", "0", "0", "0", "0", "0", "0", "0", "0", "0", "0", "", "", "", "", "0", "0" },
        { "", "1", "1", "1", "1", "1", "1", "1", "1", "1", "1", "1", "1", "", "", "", "1", "1" },
        { "", "1", "-5", "251", "-5", "65531", "-5", "4294967291", "-5", "18446744073709551611", "-5", "-5",
            "-5", "", "", "", "4294967291", "1" },
        { "", "1", "-56", "200", "200", "200", "200", "200", "200", "200", "200", "200", "200", "", "", "",
            "200", "1" },
        { "", "1", "-44", "212", "-300", "65236", "-300", "4294966996", "-300", "18446744073709551316",
            "-300", "-300", "-300", "", "", "", "4294966996", "1" },
        { "", "1", "96", "96", "-5536", "60000", "60000", "60000", "60000", "60000", "60000", "60000",
            "60000", "", "", "", "60000", "1" },
        { "", "1", "-104", "152", "-31080", "34456", "2459288", "2459288", "2459288", "2459288", "2459288",
            "2459288", "2459288", "3/15/2021", "", "", "2459288", "1" },
        { "", "1", "-103", "153", "-31079", "34457", "2459289", "2459289", "2459289", "2459289", "2459289",
            "2459289", "2459289", "3/16/2021", "", "", "2459289", "1" },
        { "", "1", "0", "0", "3584", "3584", "-705032704", "3589934592", "-5000000000",
            "18446744068709551616", "-5000000000", "-5000000000", "-5000000000", nullptr, "", "",
            "3589934592", "1" },
        { "", "1", "-1", "255", "-1", "65535", "-1", "4294967295", "-1", "18446744073709551615", "-1", "-1",
            "18446744073709551615", "", "", "", "4294967295", "1" },
        { "", "1", "-2", "254", "-2", "65534", "-2", "4294967294", "-2", "18446744073709551614", "-2.5",
            "-2.5", "-2.5", "", "", "", "4294967294", "1" },
        { "", "1", "0", "0", "0", "0", "-2147483648", "1410065408", "10000000000", "10000000000",
            "10000000000", "10000000000.25", "10000000000.25", "", "", "", "1410065408", "1" },
        { "", "1", "52", "42", "42", "42", "42", "42", "42", "42", "42.900002", "42.9", "42.9", "", "", "",
            "42", "1" },
        { "", "1", "0", "0", "0", "0", "2459288", "2459288", "2459288", "2459288", "0", "0", "3/15/2021",
            "3/15/2021", "3/15/2021", "", "2459288", "1" },
        { "", "1", "0", "0", "0", "0", "2459288", "2459288", "2459288", "2459288", "0", "0",
            "3/15/2021 14:05:09", "3/15/2021", "3/15/2021 14:05:09", "14:05:09", "2459288", "1" },
        { "", "1", "0", "0", "0", "0", "0", "0", "0", "0", "0", "0", "14:05:09", "", "14:05:09", "14:05:09",
            "0", "0" },
        { "", "1", "1", "1", "1", "1", "2130706433", "2130706433", "2130706433", "2130706433", "2130706432",
            "2130706433", "2130706433", "", "", "", "2130706433", "1" },
        { "", "1", "2", "2", "2", "2", "2", "2", "2", "2", "2", "2", "2", "", "", "", "2", "2" },
    };

    // The kinds are given as plain numbers so that the pairing of number and name is fixed here.
    // 18 and -1 lie just outside the range 0 to 17 and must yield the error name.
    TEST(VarKindName, NamesEveryKindAndRejectsOthers)
    {
        const struct {
            int32_t kind;
            const char* name;
        } rows[] = {
            { 0, "null" },
            { 1, "boolean" },
            { 2, "character" },
            { 3, "byte" },
            { 4, "small integer" },
            { 5, "unsigned small integer" },
            { 6, "integer" },
            { 7, "unsigned integer" },
            { 8, "large integer" },
            { 9, "unsigned large integer" },
            { 10, "small rational" },
            { 11, "rational" },
            { 12, "string" },
            { 13, "date" },
            { 14, "date/time" },
            { 15, "time" },
            { 16, "IP address" },
            { 17, "ternary" },
            { 18, "!ERROR!" },
            { -1, "!ERROR!" },
        };
        for (const auto& row : rows) {
            SCOPED_TRACE(row.kind);
            EXPECT_STREQ(var_kind_name(row.kind), row.name);
        }
    }

    TEST(Var, DefaultIsNullAndEmpty)
    {
        Var value;
        EXPECT_EQ(value.kind(), VAR_NULL);
        EXPECT_EQ(value.storage(), VAR_STORAGE_NONE);
        EXPECT_TRUE(value.is_empty());
        EXPECT_STREQ(value.text(), "");
        // A null gives an invalid time, which differs from midnight.
        EXPECT_TRUE(value.to_time().is_invalid());
    }

    // The argument type picks the kind. Both numbers are exact in binary, so exact comparison is
    // correct, and 10000000000.25 would lose its fraction if it passed through a float.
    TEST(Var, FloatAndDoubleConstructorsMakeRationals)
    {
        const Var small(0.5f);
        EXPECT_EQ(small.kind(), VAR_FLOAT);
        EXPECT_EQ(small.to_double(), 0.5);
        const Var wide(10000000000.25);
        EXPECT_EQ(wide.kind(), VAR_DOUBLE);
        EXPECT_EQ(wide.to_double(), 10000000000.25);
    }

    // Checks the samples themselves before any conversion, so a failure here points at a setter
    // and not at convert_to.
    TEST(Var, EverySourceHasTheStorageOfItsKind)
    {
        for (int32_t kind = 0; kind < VAR_KIND_COUNT; ++kind) {
            SCOPED_TRACE(var_kind_name(kind));
            const Var value = source_of_kind(kind);
            EXPECT_EQ(value.kind(), kind);
            EXPECT_EQ(value.storage(), storage_of_kind(kind));
        }
    }

    TEST(Var, ConversionMatrixBetweenAllKinds)
    {
        for (int32_t from = 0; from < VAR_KIND_COUNT; ++from) {
            for (int32_t to = 0; to < VAR_KIND_COUNT; ++to) {
                SCOPED_TRACE(std::string(var_kind_name(from)) + " -> " + var_kind_name(to));
                // Built anew for each cell because convert_to changes the value in place; reusing
                // it would chain conversions and carry their losses along.
                Var value = source_of_kind(from);
                value.convert_to(to);
                EXPECT_EQ(value.kind(), to);
                EXPECT_EQ(value.storage(), storage_of_kind(to));
                // Only the text is skipped for a null cell; kind and storage were checked above.
                // An empty string is not null and does demand empty text.
                if (CONVERSION_MATRIX[from][to]) {
                    EXPECT_EQ(text_of(value), CONVERSION_MATRIX[from][to]);
                }
            }
        }
    }

    // 18 and -1 are the nearest numbers outside the valid kinds. Both the kind and the number must
    // survive the refused calls.
    TEST(Var, ConvertToAnUnknownKindChangesNothing)
    {
        Var value;
        value.set_int(7);
        value.convert_to(18);
        value.convert_to(-1);
        EXPECT_EQ(value.kind(), VAR_INT);
        EXPECT_EQ(value.to_int(), 7);
    }

    TEST(Var, RationalToTextAndBack)
    {
        Var value;
        value.set_double(0.5);
        value.convert_to(VAR_STRING);
        EXPECT_EQ(value.kind(), VAR_STRING);
        EXPECT_EQ(text_of(value), "0.5");
        value.convert_to(VAR_DOUBLE);
        EXPECT_EQ(value.kind(), VAR_DOUBLE);
        EXPECT_EQ(value.to_double(), 0.5);
    }

    // A minus sign in text is accepted for an unsigned target and wraps: -1 becomes 2^64 - 1, and
    // the text form afterwards is the unsigned number.
    TEST(Var, TextMinusOneToUnsignedLargeInteger)
    {
        Var value;
        value.set_cstr("-1");
        value.convert_to(VAR_UINT64);
        EXPECT_EQ(value.to_uint64(), 18446744073709551615ULL);
        EXPECT_EQ(text_of(value), "18446744073709551615");
    }

    // 3000000000 fits in 32 unsigned bits but not in 31, so to_int reads the same bits as
    // 3000000000 - 4294967296 = -1294967296. The 64-bit getter and the text keep the real value.
    TEST(Var, UnsignedIntegerAboveTheSignedRange)
    {
        Var value;
        value.set_uint(3000000000u);
        EXPECT_EQ(value.to_int(), -1294967296);
        EXPECT_EQ(value.to_int64(), 3000000000LL);
        EXPECT_EQ(text_of(value), "3000000000");
    }

    // False comes from empty text and from the listed forms of no, false and zero, with
    // surrounding blanks ignored. Text that is none of these counts as true, even a meaningless
    // "x".
    TEST(Var, TextToBool)
    {
        const struct {
            const char* text;
            bool expected;
        } rows[] = {
            { "No", false },
            { "F", false },
            { "0", false },
            { " false ", false },
            { "", false },
            { "yes", true },
            { "x", true },
            { "2", true },
        };
        for (const auto& row : rows) {
            SCOPED_TRACE(row.text);
            Var value;
            value.set_cstr(row.text);
            EXPECT_EQ(value.to_bool(), row.expected);
        }
    }

    // to_char takes the first character, but the number getters skip ahead to the first number.
    // to_int stops at the decimal point, to_double reads on to -12.5, and both ignore the trailing
    // letters.
    TEST(Var, TextGetters)
    {
        Var value;
        value.set_cstr("abc -12.5xyz");
        EXPECT_EQ(value.to_char(), 'a');
        EXPECT_EQ(value.to_int(), -12);
        EXPECT_EQ(value.to_int64(), -12);
        EXPECT_DOUBLE_EQ(value.to_double(), -12.5);

        Var none;
        none.set_cstr("abc");
        EXPECT_EQ(none.to_int(), 0);
        // The strict getter tells "no number found" apart from a real 0 by returning the 32-bit
        // minimum, where to_int gives 0.
        EXPECT_EQ(none.to_int_strict(), std::numeric_limits<int32_t>::min());
    }

    // -7.9 becomes -7, not -8. NaN and numbers beyond the integer range yield the minimum of the
    // target type instead of an undefined cast.
    TEST(Var, RealGettersTruncateTowardZeroAndStaySafeOutOfRange)
    {
        Var value;
        value.set_double(-7.9);
        EXPECT_EQ(value.to_int(), -7);
        EXPECT_EQ(value.to_int64(), -7);

        value.set_double(std::nan(""));
        EXPECT_EQ(value.to_int(), std::numeric_limits<int32_t>::min());
        EXPECT_EQ(value.to_int64(), std::numeric_limits<int64_t>::min());

        value.set_double(1e300);
        EXPECT_EQ(value.to_int(), std::numeric_limits<int32_t>::min());
        // 1e300 is far above the largest float, about 3.4e38, so narrowing gives infinity.
        EXPECT_TRUE(std::isinf(value.to_float()));
    }

    TEST(Var, DateFromTextResolvesTwoDigitYears)
    {
        Var value;
        value.set_cstr("3/15/21");
        const Date date = value.to_date();
        EXPECT_EQ(date.year, 2021);
        EXPECT_EQ(date.month, 3);
        EXPECT_EQ(date.day, 15);
        EXPECT_EQ(date.day_number, 2459288);
    }

    // Only the date part is set. Such a date/time counts as false and empty although its date is
    // valid and still prints, whereas a plain date converts to boolean 1.
    TEST(Var, DateTimeWithoutTime)
    {
        DateTime moment;
        moment.date.set(2021, 3, 15);
        Var value;
        value.set_date_time(moment);
        EXPECT_FALSE(value.to_bool());
        EXPECT_TRUE(value.is_empty());
        EXPECT_EQ(text_of(value), "3/15/2021");
    }

    // Zero is empty for numbers, zero length for text, and an invalid date or time for moments.
    TEST(Var, IsEmptyByStorage)
    {
        Var value;
        value.set_int(0);
        EXPECT_TRUE(value.is_empty());
        value.set_int(3);
        EXPECT_FALSE(value.is_empty());
        value.set_double(0.0);
        EXPECT_TRUE(value.is_empty());
        value.set_empty_string();
        EXPECT_TRUE(value.is_empty());
        value.set_date(Date());
        EXPECT_TRUE(value.is_empty());
        // Midnight is a real time and so not empty; the -1 parts below make an invalid time, which
        // is.
        value.set_time_hms(0, 0, 0);
        EXPECT_FALSE(value.is_empty());
        value.set_time_hms(-1, -1, -1);
        EXPECT_TRUE(value.is_empty());
    }

    TEST(Var, WideTextStoresBytes)
    {
        Var value;
        // The large limit leaves the terminator to end the text. Two UTF-16 units become four
        // bytes, low byte first, and length() counts bytes.
        value.set_wide(u"ab", 0x7fffffff);
        EXPECT_EQ(value.kind(), VAR_STRING);
        // A fatal check, because the memcmp below reads four bytes and must not run on a shorter
        // buffer.
        ASSERT_EQ(value.text_string().length(), 4);
        EXPECT_EQ(std::memcmp(value.text_string().data(), "a\0b\0", 4), 0);

        String wide;
        value.to_wide_string_into(wide);
        EXPECT_EQ(wide.length(), 4); // a string's bytes are copied unchanged
    }

    // Numbers and dates, unlike stored text, are widened to real UTF-16, and length_wide counts
    // units instead of bytes. The second call replaces the earlier content, or "-42" would precede
    // the date.
    TEST(Var, WideTextFormOfNumbersAndDates)
    {
        Var value;
        value.set_int(-42);
        String wide;
        value.to_wide_string_into(wide);
        EXPECT_EQ(std::u16string(wide.data_wide(), wide.length_wide()), u"-42");

        value.set_date_ymd(2021, 3, 15);
        value.to_wide_string_into(wide);
        EXPECT_EQ(std::u16string(wide.data_wide(), wide.length_wide()), u"3/15/2021");
    }

    TEST(Var, TakeStringLeavesTheSourceEmpty)
    {
        String text("hello");
        Var value;
        value.take_string(text);
        EXPECT_EQ(text.length(), 0);
        EXPECT_EQ(text_of(value), "hello");
    }

    TEST(Var, TextPointerOfANonTextVarIsItsOwnCache)
    {
        Var value;
        value.set_int(12);
        const char* first = value.text();
        EXPECT_STREQ(first, "12");
        EXPECT_EQ(value.kind(), VAR_INT); // asking for the text does not change the kind
    }

    // The doubled letters pad to two digits, so day 5 prints as 05, but yy gives all four digits
    // of the year. M is the short month name and ii the minutes. A number has no moment, so the
    // result is empty.
    TEST(Var, FormatMomentOnlyForMoments)
    {
        Var value;
        value.set_date_time_parts(2021, 3, 5, 14, 3, 9);
        EXPECT_EQ(text_of(value.format_moment("dd M yy HH:ii:ss")), "05 Mar 2021 14:03:09");
        value.set_int(5);
        EXPECT_EQ(value.format_moment("dd").length(), 0);
    }

    TEST(Var, CopyCarriesTheText)
    {
        Var a;
        a.set_cstr("text");
        Var b;
        b = a;
        EXPECT_TRUE(b == a);
        // Changing the source after the assignment shows that the copy does not follow it.
        a.set_cstr("other");
        EXPECT_EQ(text_of(b), "text");
    }

    // ---- Comparison ----

    TEST(Var, StrictEquality)
    {
        // operator== needs equal kinds as well as equal values: 5 as an integer and 5 as a large
        // integer differ. Date/times are compared down to the second.
        Var a;
        Var b;
        EXPECT_TRUE(a == b); // two nulls

        a.set_bool(1);
        b.set_bool(1);
        EXPECT_TRUE(a == b);

        a.set_int(5);
        b.set_int64(5);
        EXPECT_FALSE(a == b); // kinds differ

        a.set_cstr("x");
        b.set_cstr("x");
        EXPECT_TRUE(a == b);

        a.set_date_time_parts(2021, 3, 15, 1, 2, 3);
        b.set_date_time_parts(2021, 3, 15, 1, 2, 3);
        EXPECT_TRUE(a == b);
        b.set_date_time_parts(2021, 3, 15, 1, 2, 4);
        EXPECT_FALSE(a == b);
    }

    // Text on the right is read as a number when the left side is a number, and as a date when the
    // left side is a date; two texts compare as text. The 5.5 rows show that the fraction is not
    // cut off before comparing.
    TEST(Var, CompareOpByStorage)
    {
        Var five;
        five.set_int(5);
        Var text_seven;
        text_seven.set_cstr("7");
        Var real;
        real.set_double(5.5);
        Var later;
        later.set_date_ymd(2021, 3, 16);
        Var earlier;
        earlier.set_cstr("3/15/2021");
        Var apple;
        apple.set_cstr("apple");
        Var banana;
        banana.set_cstr("banana");

        const struct {
            const char* name;
            // The rows hold references, so the values above must stay alive and unchanged while
            // the loop runs.
            const Var& left;
            int32_t op;
            const Var& right;
            bool expected;
        } rows[] = {
            { "5 < '7'", five, COMPARE_LESS, text_seven, true },
            { "5 >= '7'", five, COMPARE_GREATER_EQUAL, text_seven, false },
            { "5.5 > 5", real, COMPARE_GREATER, five, true },
            { "5.5 == 5", real, COMPARE_EQUAL, five, false },
            { "date > text date", later, COMPARE_GREATER, earlier, true },
            { "apple < banana", apple, COMPARE_LESS, banana, true },
            { "apple != banana", apple, COMPARE_NOT_EQUAL, banana, true },
            { "'7' == 7 as text", text_seven, COMPARE_EQUAL, text_seven, true },
            { "unknown op", five, 9, five, false },
        };
        for (const auto& row : rows) {
            SCOPED_TRACE(row.name);
            EXPECT_EQ(row.left.compare_op(row.op, row.right), row.expected);
        }
    }

    // Against a value that is not null, a null is less and not equal, yet less-or-equal is false,
    // so that answer cannot be derived from the other two. An unknown operator is false even for
    // two nulls.
    TEST(Var, NullComparesOnlyWithNull)
    {
        Var null_value;
        Var other;
        other.set_int(0);
        EXPECT_TRUE(null_value.compare_op(COMPARE_LESS, other));
        EXPECT_FALSE(null_value.compare_op(COMPARE_LESS_EQUAL, other));
        EXPECT_TRUE(null_value.compare_op(COMPARE_NOT_EQUAL, other));
        EXPECT_TRUE(null_value.compare_op(COMPARE_EQUAL, Var()));
        EXPECT_FALSE(null_value.compare_op(7, Var()));
    }

    TEST(Var, NanComparesFalseExceptNotEqual)
    {
        Var nan_value;
        nan_value.set_double(std::nan(""));
        Var one;
        one.set_int(1);
        // Operators are numbered 1 to 6. As in IEEE arithmetic, only not-equal holds when one side
        // is NaN.
        for (int32_t op = 1; op <= 6; ++op) {
            SCOPED_TRACE(op);
            EXPECT_EQ(nan_value.compare_op(op, one), op == COMPARE_NOT_EQUAL);
        }
    }

    // text_equals compares the text forms, so the integer 5 matches "5". text_equals_cstr also
    // demands that the value is a string, and "55" shows that a matching prefix is not enough.
    TEST(Var, TextEquality)
    {
        Var five;
        five.set_int(5);
        Var text_five;
        text_five.set_cstr("5");
        EXPECT_TRUE(five.text_equals(text_five));
        EXPECT_FALSE(five.text_differs(text_five));
        EXPECT_FALSE(five.text_equals_cstr("5")); // not a string
        EXPECT_TRUE(text_five.text_equals_cstr("5"));
        EXPECT_FALSE(text_five.text_equals_cstr("55"));
    }

    // ---- Arithmetic ----

    TEST(Var, AddByStorage)
    {
        // The left operand decides what add does, and the result tells whether it applied. A null
        // takes over the other value with its kind; a boolean refuses and keeps its value.
        Var null_value;
        Var seven;
        seven.set_int(7);
        EXPECT_TRUE(null_value.add(seven));
        EXPECT_TRUE(null_value == seven);

        Var flag;
        flag.set_bool(1);
        EXPECT_FALSE(flag.add(seven));
        EXPECT_EQ(flag.to_int(), 1);

        // Adding to a date moves it by days, 15 + 7 = 22, but a boolean is not accepted as a day
        // count.
        Var date;
        date.set_date_ymd(2021, 3, 15);
        EXPECT_TRUE(date.add(seven));
        EXPECT_EQ(date.to_date().day, 22);
        EXPECT_FALSE(date.add(flag));

        // On text, add appends the other value's text form, so the result is "a7" and not a sum.
        Var text;
        text.set_cstr("a");
        EXPECT_TRUE(text.add(seven));
        EXPECT_EQ(text_of(text), "a7");

        Var real;
        real.set_double(1.5);
        EXPECT_TRUE(real.add(seven));
        EXPECT_DOUBLE_EQ(real.to_double(), 8.5);
    }

    TEST(Var, SubtractMultiplyDivide)
    {
        Var value;
        value.set_int(7);
        Var zero_text;
        zero_text.set_cstr("0");
        // Division by zero, here text that reads as 0, reports success and leaves the value as it
        // was.
        EXPECT_TRUE(value.divide(zero_text));
        EXPECT_EQ(value.to_int(), 7);

        // Integer division truncates toward zero: -7 / 2 is -3, not -4.
        value.set_int(-7);
        Var two;
        two.set_int(2);
        EXPECT_TRUE(value.divide(two));
        EXPECT_EQ(value.to_int(), -3);

        // The true quotient, 2^63, is one more than the type can hold, and a plain machine
        // division can trap on it.
        value.set_int64(std::numeric_limits<int64_t>::min());
        Var minus_one;
        minus_one.set_int(-1);
        EXPECT_TRUE(value.divide(minus_one));
        EXPECT_EQ(value.to_int64(), std::numeric_limits<int64_t>::min()); // wraps, no trap

        value.set_int(10);
        EXPECT_TRUE(value.subtract(two));
        EXPECT_EQ(value.to_int(), 8);
        EXPECT_TRUE(value.multiply(two));
        EXPECT_EQ(value.to_int(), 16);

        // Text is multiplied and divided by its numeric value and written back as text, so the
        // kind stays a string. Subtraction has no such path and is refused.
        Var text;
        text.set_cstr("3");
        EXPECT_TRUE(text.multiply(two));
        EXPECT_EQ(text.kind(), VAR_STRING);
        EXPECT_EQ(text_of(text), "6");
        EXPECT_TRUE(text.divide(two));
        EXPECT_EQ(text_of(text), "3");
        EXPECT_FALSE(text.subtract(two));

        Var date;
        date.set_date_ymd(2021, 3, 15);
        EXPECT_TRUE(date.subtract(two));
        EXPECT_EQ(date.to_date().day, 13);
        EXPECT_FALSE(date.multiply(two));

        // A boolean can be multiplied but not divided.
        Var flag;
        flag.set_bool(1);
        EXPECT_FALSE(flag.divide(two));
        EXPECT_TRUE(flag.multiply(two));
    }

    // A boolean flips between 0 and 1 instead of changing sign. A byte wraps within its 8 bits,
    // 256 - 5 = 251, and keeps its kind. Text and ternary values refuse.
    TEST(Var, Negate)
    {
        Var flag;
        flag.set_bool(0);
        EXPECT_TRUE(flag.negate());
        EXPECT_EQ(flag.to_int(), 1);
        EXPECT_TRUE(flag.negate());
        EXPECT_EQ(flag.to_int(), 0);

        Var byte;
        byte.set_byte(5);
        EXPECT_TRUE(byte.negate());
        EXPECT_EQ(byte.kind(), VAR_BYTE);
        EXPECT_EQ(byte.to_byte(), 251);

        Var real;
        real.set_double(0.0);
        EXPECT_TRUE(real.negate());
        // The sign bit is tested because -0.0 == 0.0 holds, so an equality check could not see the
        // negation.
        EXPECT_TRUE(std::signbit(real.to_double()));

        Var text;
        text.set_cstr("1");
        EXPECT_FALSE(text.negate());
        Var ternary;
        ternary.set_ternary(2);
        EXPECT_FALSE(ternary.negate());
    }

    // Both operands are reduced to true or false, and the 0 or 1 result is written in the left
    // operand's own form: integer 0, rational 1.0 or text "0". "yes" xor 3 is true xor true, hence
    // "0". A date refuses.
    TEST(Var, LogicalOperationsKeepTheStorage)
    {
        Var t;
        t.set_int(3);
        Var f;
        f.set_cstr("no");

        Var integer;
        integer.set_int(5);
        EXPECT_TRUE(integer.logical_and(f));
        EXPECT_EQ(integer.to_int(), 0);
        EXPECT_EQ(integer.kind(), VAR_INT);

        Var real;
        real.set_double(0.0);
        EXPECT_TRUE(real.logical_or(t));
        EXPECT_EQ(real.to_double(), 1.0);

        Var text;
        text.set_cstr("yes");
        EXPECT_TRUE(text.logical_xor(t));
        EXPECT_EQ(text_of(text), "0");

        Var date;
        date.set_date_ymd(2021, 1, 1);
        EXPECT_FALSE(date.logical_and(t));
    }

    // Text is parsed into a date and time when a moment is asked for. A plain number is not taken
    // as a day number here: both its date and its time come back invalid.
    TEST(Var, MomentRefFromText)
    {
        Var value;
        value.set_cstr("3/15/2021 10:30");
        DateTime& moment = value.moment_ref();
        EXPECT_EQ(moment.date.day, 15);
        EXPECT_EQ(moment.time.hour, 10);
        EXPECT_EQ(moment.time.minute, 30);

        Var number;
        number.set_int(5);
        EXPECT_TRUE(number.moment_ref().date.is_invalid());
        EXPECT_TRUE(number.time_ref().is_invalid());
    }

} // namespace

} // namespace var_test
