/*
 * Checks how a list of named Vars turns into text and back, in two syntaxes, and how typed
 * exchanges store and load through it. The default syntax has semicolons, single quotes and + or -
 * for booleans; the comma syntax has double quotes, takes bare words as text and must be switched
 * on before parsing. Round-trip tests write from one list and parse into a fresh one, so nothing
 * can be left over from the first. Text carries no exact kind, so some values come back as a wider
 * one.
 */
#include "framework/core/memory_stream.h"
#include "framework/core/var_list.h"
#include "tests/support/text_fixtures.h"

#include <gtest/gtest.h>
#include <string>
#include <vector>

namespace var_list_test {

namespace {

    using ::text_of;

    std::string to_text(VarList& list)
    {
        String out;
        list.to_text(out);
        return text_of(out);
    }

    int32_t parse(VarList& list, const std::string& text)
    {
        String buffer;
        buffer.assign_bytes(text.data(), static_cast<int32_t>(text.size()));
        return list.parse_text(buffer);
    }

    // A missing name counts as a failure but yields a null Var, so the checks that follow never
    // meet a null pointer. It is static because a reference to it is returned.
    const Var& value_of(const VarList& list, const char* name)
    {
        const Var* value = list.find(String(name));
        static const Var missing;
        EXPECT_NE(value, nullptr) << name;
        return value ? *value : missing;
    }

    std::string text_of(const VarList& list, const char* name)
    {
        return text_of(value_of(list, name).text_string());
    }

    // Code 1 has no message of its own and shares the fallback with codes past the end, such as 5.
    TEST(VarListErrorText, EveryCode)
    {
        EXPECT_STREQ(var_list_error_text(0), "Success");
        EXPECT_STREQ(var_list_error_text(1), "!ERROR!");
        EXPECT_STREQ(var_list_error_text(2), "Value name expected");
        EXPECT_STREQ(var_list_error_text(3), "Value expected after equal sign");
        EXPECT_STREQ(var_list_error_text(4), "Separator expected after value");
        EXPECT_STREQ(var_list_error_text(5), "!ERROR!");
    }

    // The shape of the text picks the kind: digits give a 64-bit integer, a decimal point a
    // double, quotes a string. A name by itself is true, and a sign is a boolean unless a number
    // follows, so g=+ is true while f=+5 is 5.
    TEST(VarListParse, ValuesOfEachShape)
    {
        VarList list;
        ASSERT_EQ(parse(list, "a=1;b='x y';c;d=-2.5;e=.5;f=+5;g=+;h=-;i = 'it\\'s'"), VAR_LIST_OK);
        EXPECT_EQ(value_of(list, "a").kind(), VAR_INT64);
        EXPECT_EQ(value_of(list, "a").to_int64(), 1);
        EXPECT_EQ(value_of(list, "b").kind(), VAR_STRING);
        EXPECT_EQ(text_of(list, "b"), "x y");
        EXPECT_EQ(value_of(list, "c").kind(), VAR_BOOL);
        EXPECT_TRUE(value_of(list, "c").to_bool());
        EXPECT_EQ(value_of(list, "d").kind(), VAR_DOUBLE);
        EXPECT_EQ(value_of(list, "d").to_double(), -2.5);
        EXPECT_EQ(value_of(list, "e").to_double(), 0.5);
        EXPECT_EQ(value_of(list, "f").kind(), VAR_INT64);
        EXPECT_EQ(value_of(list, "f").to_int64(), 5);
        EXPECT_EQ(value_of(list, "g").kind(), VAR_BOOL);
        EXPECT_TRUE(value_of(list, "g").to_bool());
        EXPECT_EQ(value_of(list, "h").kind(), VAR_BOOL);
        EXPECT_FALSE(value_of(list, "h").to_bool());
        EXPECT_EQ(text_of(list, "i"), "it's");
    }

    // Line ends count as separators and empty entries are skipped, but a space does not separate.
    // In a=1. the number ends at 1 and the point is found where a separator should be; in a=x the
    // bare word is no value in this syntax.
    TEST(VarListParse, ResultCodes)
    {
        const struct {
            const char* text;
            int32_t code;
        } rows[] = {
            { "", VAR_LIST_OK }, { ";;a=1;;", VAR_LIST_OK }, { "a=1;\r\n", VAR_LIST_OK },
            { "a=1\r\nb=2", VAR_LIST_OK }, { "a=1\nb=2\n", VAR_LIST_OK },
            { "a=1 b=2", VAR_LIST_SEPARATOR_EXPECTED }, { "=5", VAR_LIST_NAME_EXPECTED },
            { "1a=5", VAR_LIST_NAME_EXPECTED }, { "a=", VAR_LIST_VALUE_EXPECTED },
            { "a=;", VAR_LIST_VALUE_EXPECTED }, { "a=x", VAR_LIST_VALUE_EXPECTED },
            { "a=#3/15/2021", VAR_LIST_VALUE_EXPECTED }, // no closing date mark
            { "a=1.", VAR_LIST_SEPARATOR_EXPECTED },
            { "a='open", VAR_LIST_OK }, // a quoted text may run to the end
        };
        for (const auto& row : rows) {
            SCOPED_TRACE(row.text);
            VarList list;
            EXPECT_EQ(parse(list, row.text), row.code);
        }
    }

    // The value 1 is stored before the stray point is noticed, and b is never reached. A failed
    // parse therefore leaves a partly filled list.
    TEST(VarListParse, StopsAtTheFirstErrorKeepingEarlierValues)
    {
        VarList list;
        EXPECT_EQ(parse(list, "a=1.;b=2"), VAR_LIST_SEPARATOR_EXPECTED);
        EXPECT_EQ(value_of(list, "a").to_int64(), 1);
        EXPECT_EQ(list.find(String("b")), nullptr);
    }

    TEST(VarListParse, ParseTextGivesTheBufferBack)
    {
        VarList list;
        String text("a=1");
        EXPECT_EQ(list.parse_text(text), VAR_LIST_OK);
        EXPECT_EQ(text_of(text), "a=1");
    }

    // The date stands between # marks, month first; the two-digit year 21 becomes 2021, and the p
    // turns 2 into hour 14.
    TEST(VarListParse, DateValue)
    {
        VarList list;
        ASSERT_EQ(parse(list, "Saved=#3/15/21 2:05:09p#"), VAR_LIST_OK);
        const Var& saved = value_of(list, "Saved");
        EXPECT_EQ(saved.kind(), VAR_DATE_TIME);
        const DateTime moment = saved.to_date_time();
        EXPECT_EQ(moment.date.year, 2021);
        EXPECT_EQ(moment.date.month, 3);
        EXPECT_EQ(moment.date.day, 15);
        EXPECT_EQ(moment.time.hour, 14);
        EXPECT_EQ(moment.time.minute, 5);
        EXPECT_EQ(moment.time.second, 9);
    }

    // One Var is reused for the entries, so the expected text also proves that set() keeps its own
    // copy.
    TEST(VarListText, WritesEachKind)
    {
        VarList list;
        Var value;
        value.set_int(12);
        list.set(String("Size"), value);
        value.set_cstr("Arial");
        list.set(String("Name"), value);
        value.set_bool(1);
        list.set(String("Bold"), value);
        value.set_bool(0);
        list.set(String("Italic"), value);
        value.set_double(1.25);
        list.set(String("Scale"), value);
        // This value has 64 one bits and is written as the signed number with the same bits, -1.
        value.set_uint64(18446744073709551615ULL);
        list.set(String("Big"), value);
        value.set_date_time_parts(2021, 3, 15, 14, 5, 9);
        list.set(String("Saved"), value);
        EXPECT_EQ(to_text(list),
            "Size=12;Name='Arial';Bold=+;Italic=-;Scale=1.25;Big=-1;Saved=#3/15/2021 2:05:09p#");
    }

    // The list is added to what the String already holds, with a separator in between unless the
    // text ends in one.
    TEST(VarListText, AppendsWithOneSeparator)
    {
        VarList list;
        Var value;
        value.set_int(1);
        list.set(String("a"), value);
        String out("x;");
        list.to_text(out);
        EXPECT_EQ(text_of(out), "x;a=1");
        String other("x");
        list.to_text(other);
        EXPECT_EQ(text_of(other), "x;a=1");
    }

    // The null entry is left out with its name and separator, so b no longer exists once the text
    // is read back.
    TEST(VarListText, NullValueDoesNotStopTheWriting)
    {
        VarList list;
        Var value;
        value.set_int(1);
        list.set(String("a"), value);
        list.set(String("b"), Var());
        value.set_int(3);
        list.set(String("c"), value);
        EXPECT_EQ(to_text(list), "a=1;c=3");
    }

    TEST(VarListText, StringsRoundTrip)
    {
        // The text \0A literally is spelled like the escape for a line feed, so it survives only
        // if backslashes are escaped too. In the line feed text, the f behind the escape is a hex
        // digit, so the escape must end after two. The length 9 is needed because the constructor
        // would otherwise stop at the zero byte.
        const std::string texts[] = {
            "plain",
            "it's",
            "say \"hi\"",
            "back\\slash",
            "line\nfeed",
            "cr\r\nlf",
            std::string("zero\0byte", 9),
            "",
            "\\0A literally",
            "semi;colon",
            "#hash#",
            " edges ",
        };
        for (const std::string& text : texts) {
            SCOPED_TRACE(text);
            VarList list;
            Var value;
            value.set_bytes(text.data(), static_cast<int32_t>(text.size()));
            list.set(String("v"), value);
            const std::string written = to_text(list);
            EXPECT_EQ(written.find('\n'), std::string::npos);

            VarList read;
            ASSERT_EQ(parse(read, written), VAR_LIST_OK) << written;
            EXPECT_EQ(value_of(read, "v").kind(), VAR_STRING);
            EXPECT_EQ(text_of(read, "v"), text);
        }
    }

    TEST(VarListText, LineFeedIsEscaped)
    {
        VarList list;
        Var value;
        value.set_cstr("a\nb'c");
        list.set(String("v"), value);
        EXPECT_EQ(to_text(list), "v='a\\0Ab\\'c'");
    }

    // A date written alone returns as a date/time whose time is marked invalid, not set to
    // midnight, so the two cases stay apart.
    TEST(VarListText, DateComesBackAsDateTimeWithoutTime)
    {
        VarList list;
        Var value;
        value.set_date_ymd(2021, 3, 15);
        list.set(String("d"), value);
        VarList read;
        ASSERT_EQ(parse(read, to_text(list)), VAR_LIST_OK);
        const Var& d = value_of(read, "d");
        EXPECT_EQ(d.kind(), VAR_DATE_TIME);
        const DateTime moment = d.to_date_time();
        EXPECT_EQ(moment.date.compare(value.to_date()), 0);
        EXPECT_TRUE(moment.time.is_invalid());
    }

    // Text uses a 12-hour clock, where hours 0 and 12 are the special cases, hence midnight and
    // noon among the rows. A time with no date keeps its own kind.
    TEST(VarListText, TimeSurvivesTheRoundTrip)
    {
        const struct {
            int32_t hour, minute, second;
        } rows[] = { { 0, 0, 0 }, { 0, 5, 1 }, { 11, 59, 59 }, { 12, 0, 0 }, { 14, 5, 9 }, { 23, 59, 59 } };
        for (const auto& row : rows) {
            SCOPED_TRACE(row.hour * 10000 + row.minute * 100 + row.second);
            VarList list;
            Var value;
            value.set_time_hms(row.hour, row.minute, row.second);
            list.set(String("t"), value);
            VarList read;
            ASSERT_EQ(parse(read, to_text(list)), VAR_LIST_OK);
            const Var& t = value_of(read, "t");
            EXPECT_EQ(t.kind(), VAR_TIME);
            const TimeOfDay time = t.to_time();
            EXPECT_EQ(time.hour, row.hour);
            EXPECT_EQ(time.minute, row.minute);
            EXPECT_EQ(time.second, row.second);
        }
    }

    // The year must be written in full; a bare 50 would leave the century to the parser.
    TEST(VarListText, DatesOfOtherCenturiesSurviveTheRoundTrip)
    {
        VarList list;
        Var value;
        value.set_date_time_parts(1850, 7, 4, 9, 30, 0);
        list.set(String("d"), value);
        VarList read;
        ASSERT_EQ(parse(read, to_text(list)), VAR_LIST_OK);
        EXPECT_TRUE(value_of(read, "d") == value);
    }

    // The values are compared as plain numbers because their kinds are not kept: the IP address
    // returns as 2130706433, which is 0x7F000001. 0.5 is exact in binary, so it needs no
    // tolerance.
    TEST(VarListText, EveryKindRoundTripsToItsTextKind)
    {
        VarList list;
        Var value;
        value.set_short(-7);
        list.set(String("short"), value);
        value.set_float(0.5f);
        list.set(String("float"), value);
        value.set_ip_address(0x7F000001);
        list.set(String("ip"), value);
        value.set_ternary(2);
        list.set(String("ternary"), value);
        VarList read;
        ASSERT_EQ(parse(read, to_text(list)), VAR_LIST_OK);
        EXPECT_EQ(value_of(read, "short").to_int64(), -7);
        EXPECT_EQ(value_of(read, "float").to_double(), 0.5);
        EXPECT_EQ(value_of(read, "ip").to_int64(), 0x7F000001);
        EXPECT_EQ(value_of(read, "ternary").to_int64(), 2);
    }

    TEST(VarListText, LongListKeepsItsOrderThroughTheRoundTrip)
    {
        VarList list;
        Var value;
        std::string expected;
        for (int i = 0; i < 2000; ++i) {
            // 7919 and 2000 share no factor, so the 2000 names are all different and come
            // scattered: n0, n1919, n1838. The order in the text must therefore come from
            // insertion, not from the names or the buckets.
            const std::string name = "n" + std::to_string((i * 7919) % 2000);
            value.set_int(i);
            list.set(String(name.c_str()), value);
            expected += (i ? ";" : "") + name + "=" + std::to_string(i);
        }
        EXPECT_GT(list.table().bucket_count(), 41); // grown beyond its first size
        EXPECT_EQ(to_text(list), expected);

        VarList read;
        ASSERT_EQ(parse(read, expected), VAR_LIST_OK);
        EXPECT_EQ(read.table().count(), 2000);
        EXPECT_EQ(to_text(read), expected);
    }

    // ---- Comma syntax ----

    TEST(VarListComma, ParsesHeaderLists)
    {
        VarList list;
        // Has to come before parsing, since the default syntax rejects the bare word auth as a
        // value.
        list.use_comma_syntax();
        ASSERT_EQ(parse(list, "realm=\"x\", qop=auth,nonce=\"n\""), VAR_LIST_OK);
        EXPECT_EQ(text_of(list, "realm"), "x");
        EXPECT_EQ(text_of(list, "qop"), "auth");
        EXPECT_EQ(text_of(list, "nonce"), "n");
        EXPECT_EQ(value_of(list, "qop").kind(), VAR_STRING);
    }

    // Turning nc into a number would lose its leading zeros. A name without a value is still a
    // boolean.
    TEST(VarListComma, UnquotedNumbersAreText)
    {
        VarList list;
        list.use_comma_syntax();
        ASSERT_EQ(parse(list, "nc=00000001, stale"), VAR_LIST_OK);
        EXPECT_EQ(value_of(list, "nc").kind(), VAR_STRING);
        EXPECT_EQ(text_of(list, "nc"), "00000001");
        EXPECT_TRUE(value_of(list, "stale").to_bool());
    }

    // False from set() means that the name was there already, not that the value was refused. A
    // repeat is joined on with a space, but an empty string clears the text instead.
    TEST(VarListComma, RepeatedValuesAreJoined)
    {
        VarList list;
        list.use_comma_syntax();
        Var value;
        value.set_cstr("auth");
        EXPECT_TRUE(list.set(String("qop"), value));
        value.set_cstr("auth-int");
        EXPECT_FALSE(list.set(String("qop"), value));
        EXPECT_EQ(text_of(list, "qop"), "auth auth-int");
        value.set_empty_string();
        EXPECT_FALSE(list.set(String("qop"), value));
        EXPECT_EQ(text_of(list, "qop"), "");
    }

    // The second entry shows that the first one ended in the right place: if a quote inside the
    // text were taken for the closing one, w would be lost or misread. The last two texts put such
    // a quote right beside the closing one.
    TEST(VarListComma, WritesAndReadsBack)
    {
        const std::string texts[] = { "auth", "a, b", " lead", "say \"hi\"", "back\\slash", "", "x\"", "\"" };
        for (const std::string& text : texts) {
            SCOPED_TRACE(text);
            VarList list;
            list.use_comma_syntax();
            Var value;
            value.set_bytes(text.data(), static_cast<int32_t>(text.size()));
            list.set(String("v"), value);
            value.set_cstr("next");
            list.set(String("w"), value);
            const std::string written = to_text(list);

            VarList read;
            read.use_comma_syntax();
            ASSERT_EQ(parse(read, written), VAR_LIST_OK) << written;
            EXPECT_EQ(text_of(read, "v"), text) << written;
            EXPECT_EQ(text_of(read, "w"), "next") << written;
        }
    }

    TEST(VarListComma, WrittenForm)
    {
        VarList list;
        list.use_comma_syntax();
        Var value;
        value.set_cstr("x");
        list.set(String("realm"), value);
        value.set_cstr("a, b");
        list.set(String("list"), value);
        EXPECT_EQ(to_text(list), "realm=\"x\",list=\"a, b\"");
    }

    // ---- The settings archive face ----

    TEST(VarListArchive, StoresAndLoadsThroughTheTypedExchanges)
    {
        VarList list;
        // Sets the direction, so the exchange calls below copy the variables into the list. The
        // second list is left as created, and there the same calls load.
        list.storing_set(true);
        int32_t width = 640;
        String title("Main");
        bool visible = true;
        EXPECT_TRUE(list.int_exchange("Width", width));
        EXPECT_TRUE(list.string_exchange("Title", title));
        EXPECT_TRUE(list.bool_exchange("Visible", visible));
        EXPECT_EQ(to_text(list), "Width=640;Title='Main';Visible=+");

        VarList read;
        ASSERT_EQ(parse(read, to_text(list)), VAR_LIST_OK);
        int32_t width_read = 0;
        String title_read;
        bool visible_read = false;
        int32_t missing = 99;
        EXPECT_TRUE(read.int_exchange("Width", width_read));
        EXPECT_TRUE(read.string_exchange("Title", title_read));
        EXPECT_TRUE(read.bool_exchange("Visible", visible_read));
        // Success does not tell that the name was there, so a default has to be in the variable
        // beforehand.
        EXPECT_TRUE(read.int_exchange("Missing", missing));
        EXPECT_EQ(width_read, 640);
        EXPECT_EQ(text_of(title_read), "Main");
        EXPECT_TRUE(visible_read);
        EXPECT_EQ(missing, 99); // a missing name leaves the value as it was
    }

    // The trailing backslash marks Group as a group to enter, which fails; a path without one
    // names no group, so there is nothing to enter and the call succeeds.
    TEST(VarListArchive, HasNoGroups)
    {
        VarList list;
        EXPECT_FALSE(list.root());
        EXPECT_FALSE(list.group_enter("Group"));
        EXPECT_FALSE(list.enter_path("Group\\"));
        EXPECT_TRUE(list.enter_path("NoGroup"));
    }

} // namespace

} // namespace var_list_test
