// The description language below the builder: grammar, error messages and positions, the error
// report, and the conversions of property values.

#include "framework/core/memory_stream.h"
#include "framework/dialogs/builder/dialog_description_internal.h"

#include <gtest/gtest.h>
#include <string>
#include <vector>

namespace dialog_description_test {

using namespace dialog_description;

namespace {

    // Records the elements it is given; knows the types of the language's table.
    class RecordingSink : public DescriptionSink {
    public:
        struct Record {
            std::string type;
            std::string text;
            uint32_t flags;
        };
        // Returning false without touching the message is how an unknown type is refused; the
        // tests then expect "Invalid type: " and the name as the scan's error. Elements accepted
        // earlier stay in records, so a description that fails halfway still shows what was
        // created before the error.
        bool element_create(DescriptionElement& element, String&) override
        {
            // The names are matched as whole words and with their case, so "Text" is refused
            // although "text" is listed. A type used by a new test case must be added here, or its
            // scan fails.
            static const char* const KNOWN[] = { "text", "edit", "checkbox", "button", "radio", "divider",
                "combo", "list", "scroll", "glyph", "group-start", "group-stop", "bar-start" };
            for (const char* known : KNOWN) {
                if (element.type.equals_cstr(known)) {
                    records.push_back({ element.type.data(), element.properties.text_get("text").data(),
                        element.layout_flags });
                    // Overwritten by each accepted element, so after a scan it holds the
                    // properties of the final one only. Tests that read it therefore use a
                    // description with a single element.
                    last = element.properties;
                    return true;
                }
            }
            return false;
        }
        std::vector<Record> records;
        DescriptionProperties last;
    };

    // Keeps the sink together with the outcome, so that the created elements can be inspected
    // after a failed scan too. The failure is meaningful only while ok is false.
    struct ScanResult {
        bool ok = false;
        DescriptionFailure failure;
        RecordingSink sink;
    };

    // The scan begins at the stream's current position, so the seek after the write decides where
    // reading starts. The text goes in without its terminating zero, which leaves the stream's
    // length as the only end mark the scanner can meet.
    void scan(const char* text, ScanResult& result, int32_t start = 0)
    {
        MemoryStream stream;
        stream.write(text, int32_t(std::char_traits<char>::length(text)));
        stream.seek(start);
        result.ok = description_scan(stream, result.sink, result.failure);
    }

    // Joins the types in creation order without spaces, as in "text,divider", and gives an empty
    // string when nothing was created. This is the form of the created column in the grammar
    // cases.
    std::string types_of(const RecordingSink& sink)
    {
        std::string joined;
        for (const auto& record : sink.records)
            joined += (joined.empty() ? "" : ",") + record.type;
        return joined;
    }

} // namespace

// Positions are byte offsets from 0 and may equal the text's length when the text ends too early,
// as with three blanks and position 3. A refused type is reported behind its name: "foo { bold }"
// gives 3. Its properties are read first, so an unterminated value in "foo { x='unterminated" is
// reported at 9 before the type is ever judged.
TEST(DialogDescription, GrammarAcceptsAndRejectsAtTheRightByte)
{
    struct Case {
        const char* description;
        const char* error; // null: accepted
        // Compared only when an error is expected; the 0 in accepted rows is a filler.
        int32_t position;
        const char* created; // element types created, comma-separated
    };
    // A semi-colon separates elements and may also end the last one, but two in a row fail at the
    // second: "text;;divider" gives 5. An empty text is accepted while blanks alone are not. A
    // value without ticks is a whole number, so "incdec=0.5" stops at the point, offset 15, and
    // fractions need ticks.
    const Case cases[] = {
        { "", nullptr, 0, "" },
        { "   ", "Type name expected", 3, "" },
        { "'Hello'; divider", nullptr, 0, "text,divider" },
        { "'Hello' { bold }", "Expected a semi-colon.", 8, "text" },
        { "text;;divider", "Type name expected", 5, "text" },
        { "edit { limit=5; }", nullptr, 0, "edit" },
        { "edit {}", nullptr, 0, "edit" },
        { "edit { ; }", "Property name expected", 7, "" },
        { "edit { incdec=0.5 }", "Expected a semi-colon or closing brace.", 15, "" },
        { "edit { incdec='.5,9,.1' }", nullptr, 0, "edit" },
        { "foo { x='unterminated", "Expected a property value inside tick marks.", 9, "" },
        { "foo { bold }", "Invalid type: foo", 3, "" },
        { "text; foo", "Invalid type: foo", 9, "text" },
        { "Text", "Invalid type: Text", 4, "" },
        { "divider x", "'{' or ';' expected after type name.", 8, "" },
        { "text }", "'{' or ';' expected after type name.", 5, "" },
        { "text {", "Property name expected", 6, "" },
        { "text { a", "Expected a semi-colon or closing brace.", 8, "" },
        { "text { a= }", "Expected a property value inside tick marks.", 10, "" },
        { "text {a=b}", "Expected a property value inside tick marks.", 8, "" },
        { "text {a=-}", "Expected a property value inside tick marks.", 8, "" },
        { "text {a=+1}", "Expected a property value inside tick marks.", 8, "" },
        { "text {a='1' b}", "Expected a semi-colon or closing brace.", 12, "" },
        { "text { bar-x }", "Expected a semi-colon or closing brace.", 10, "" },
        { "text { 1a }", "Property name expected", 7, "" },
        { "text; 9", "Type name expected", 6, "text" },
        { "text;", nullptr, 0, "text" },
        { "text ; \r\n", nullptr, 0, "text" },
        { "\r\n\ttext\r\n;\tdivider\n{\n}\n", nullptr, 0, "text,divider" },
        { "group-start{text='A'};checkbox;group-stop", nullptr, 0, "group-start,checkbox,group-stop" },
        { "'a' 'b'", "Expected a semi-colon.", 4, "text" },
        { "divider {} x", "Expected a semi-colon.", 11, "divider" },
        // A tick without its closing tick is no quoted text: the type name is looked for behind it.
        { "'divider", nullptr, 0, "divider" },
        { "'Hello", "Invalid type: Hello", 6, "" },
        { "' x", "Type name expected", 1, "" },
        { "-x", "Type name expected", 0, "" },
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.description);
        // A new result for every row, because the sink only appends and would otherwise carry over
        // the elements of earlier rows.
        ScanResult result;
        scan(c.description, result);
        EXPECT_EQ(result.ok, c.error == nullptr);
        if (c.error) {
            EXPECT_STREQ(result.failure.message.data(), c.error);
            EXPECT_EQ(result.failure.position, c.position);
        }
        // Checked for failing rows as well: "text; foo" must have created its text before the
        // second type is refused.
        EXPECT_EQ(types_of(result.sink), c.created);
    }
}

TEST(DialogDescription, ScanStartsAtTheStreamPositionAndReportsPositionsInTheWholeText)
{
    ScanResult result;
    // Reading starts at "divider", behind the four bytes that would not parse. The name "foo" ends
    // at offset 16 of the whole text; counted from the start of the scan it would be 12.
    scan("@@@ divider; foo", result, 4);
    EXPECT_FALSE(result.ok);
    EXPECT_STREQ(result.failure.message.data(), "Invalid type: foo");
    EXPECT_EQ(result.failure.position, 16);
    EXPECT_EQ(types_of(result.sink), "divider");
}

TEST(DialogDescription, PropertyValuesAndTheirForms)
{
    struct Case {
        const char* description;
        const char* property;
        const char* value; // null: absent
    };
    // A doubled tick inside ticks stands for one, so four ticks in a row give a single tick. A
    // repeated name replaces the earlier value, even by an empty one when the repeat is bare.
    // Names differ by case, and numbers keep their spelling: 007 stays "007". Between ticks,
    // braces, semi-colons and line breaks are plain text.
    const Case cases[] = {
        { "text { text='it''s' }", "text", "it's" },
        { "'it''s'", "text", "it's" },
        { "text { text='a'; text='b' }", "text", "b" },
        { "text { text='a'; text }", "text", "" },
        { "text { right }", "right", "" },
        { "text { right }", "center", nullptr },
        { "text { a = -5 ; b }", "a", "-5" },
        { "text { a=007 }", "a", "007" },
        { "text { a='x;}{y' }", "a", "x;}{y" },
        { "text { a='line\r\nbreak' }", "a", "line\r\nbreak" },
        { "text { a='''' }", "a", "'" },
        { "text { a='' }", "a", "" },
        { "text { A='1'; a='2' }", "A", "1" },
        { "text { _x_1='v'; }", "_x_1", "v" },
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(std::string(c.description) + " / " + c.property);
        ScanResult result;
        scan(c.description, result);
        ASSERT_TRUE(result.ok) << result.failure.message.data();
        const String* value = result.sink.last.find(c.property);
        // A bare property is present with an empty value, which is not the same as an absent one,
        // so absence is tested by the null pointer and not by an empty text.
        if (!c.value) {
            EXPECT_EQ(value, nullptr);
            continue;
        }
        // Has to stop the test here, since the next line reads through the pointer.
        ASSERT_NE(value, nullptr);
        EXPECT_STREQ(value->data(), c.value);
    }
}

TEST(DialogDescription, ErrorReportMarksTheOffset)
{
    ScanResult result;
    scan("foo { bold }", result);
    ASSERT_FALSE(result.ok);
    // The marker brings its own blank on both sides. At offset 3 it stands before the blank that
    // follows "foo", which is why two blanks precede the brace in the expected text.
    const String report
        = description_error_report(result.failure.message, String("foo { bold }"), result.failure.position);
    EXPECT_STREQ(report.data(), "Invalid type: foo\r\n\r\nfoo <!ERROR!>  { bold }");

    // Offsets 0 and 2 are the two ends of "ab", where the marker goes before or behind the whole
    // text. Offset 9 lies past the end and is treated like 2.
    EXPECT_STREQ(description_error_report(String("M"), String("ab"), 0).data(), "M\r\n\r\n <!ERROR!> ab");
    EXPECT_STREQ(description_error_report(String("M"), String("ab"), 2).data(), "M\r\n\r\nab <!ERROR!> ");
    EXPECT_STREQ(description_error_report(String("M"), String("ab"), 9).data(), "M\r\n\r\nab <!ERROR!> ");
}

// Without properties the result is 0x400000. The mere presence of samerow clears that bit, even
// with the value '0', and indent adds 0x8000000. A widthgroup from 1 to 7 is shifted left by 16
// bits, so 3 adds 0x30000 and gives 0x430000. Any other tested widthgroup, including a bare one or
// a word, adds 0x1000000 instead.
TEST(DialogDescription, LayoutFlagsFromSamerowIndentAndWidthgroup)
{
    struct Case {
        const char* description;
        uint32_t flags;
    };
    const Case cases[] = {
        { "divider", 0x400000 },
        { "divider { samerow }", 0 },
        { "divider { samerow='0' }", 0 },
        { "divider { indent }", 0x8400000 },
        { "divider { samerow; indent }", 0x8000000 },
        { "divider { widthgroup=1 }", 0x410000 },
        { "divider { widthgroup=7 }", 0x470000 },
        { "divider { widthgroup='3' }", 0x430000 },
        { "divider { widthgroup=8 }", 0x1400000 },
        { "divider { widthgroup=0 }", 0x1400000 },
        { "divider { widthgroup=-2 }", 0x1400000 },
        { "divider { widthgroup='x' }", 0x1400000 },
        { "divider { widthgroup }", 0x1400000 },
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.description);
        ScanResult result;
        scan(c.description, result);
        ASSERT_TRUE(result.ok);
        // Guards the access to the first record below.
        ASSERT_EQ(result.sink.records.size(), 1u);
        EXPECT_EQ(result.sink.records[0].flags, c.flags);
    }
}

TEST(DialogDescription, BooleanValues)
{
    struct Case {
        const char* value;
        bool expected;
    };
    // Blanks around the value and its case are ignored, and the false words must match whole:
    // "nope" and "00" are true although they begin like "no" and "0".
    const Case cases[] = { { "", false }, { "  ", false }, { "0", false }, { "n", false }, { "No", false },
        { "f", false }, { "FALSE", false }, { " false ", false }, { "1", true }, { "yes", true },
        { "00", true }, { "nope", true }, { "-1", true }, { "true", true } };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.value);
        EXPECT_EQ(description_boolean(String(c.value)), c.expected);
    }
    DescriptionProperties properties;
    // An absent property reads as false too, so a description must give a value such as '1' to
    // switch a boolean on. This differs from samerow, where the bare name is enough.
    EXPECT_FALSE(properties.boolean_get("sorted"));
    properties.set(String("sorted"), String());
    EXPECT_FALSE(properties.boolean_get("sorted")); // a bare boolean property is false
}

TEST(DialogDescription, StorageKeywords)
{
    struct Case {
        const char* value;
        int32_t expected;
    };
    // The result is the keyword's place in the order index, id, text, alias, all, whatever its
    // case. Blanks are not trimmed here, unlike in boolean values, so " id" gives -1 just as an
    // unknown or empty word does.
    const Case cases[] = { { "index", 0 }, { "ID", 1 }, { "Text", 2 }, { "alias", 3 }, { "ALL", 4 },
        { "", -1 }, { " id", -1 }, { "ids", -1 } };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.value);
        EXPECT_EQ(description_storage(String(c.value)), c.expected);
    }
}

TEST(DialogDescription, EntriesSplitTrimAndDoubledCommas)
{
    struct Case {
        const char* value;
        std::vector<std::string> items;
    };
    // Pairs of commas are taken from the left: in "a,,,b" the first two become a comma in the text
    // and the third separates, giving "a," and "b". An empty value has no entries, but a comma at
    // the end adds an empty one.
    const Case cases[] = {
        { "", {} },
        { "a", { "a" } },
        { " a , b ,c ", { "a", "b", "c" } },
        { "1,,000, 2", { "1,000", "2" } },
        { "a,,,b", { "a,", "b" } },
        { "Solid[0], Dashed [1]{dash}", { "Solid[0]", "Dashed [1]{dash}" } },
        { "a,", { "a", "" } },
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.value);
        std::vector<std::string> got;
        for (const String& item : description_entries_split(String(c.value)))
            got.emplace_back(item.data());
        EXPECT_EQ(got, c.items);
    }
}

TEST(DialogDescription, FeatureButtonsComparedExactly)
{
    struct Case {
        const char* value;
        uint32_t buttons;
    };
    // The pieces are neither trimmed nor matched without case, so the blank in "add, delete" loses
    // the second button. Every comma separates here and empty pieces are skipped; under the
    // doubled comma rule of the entries, ",,add," would not yield "add".
    const Case cases[] = {
        { "add, delete", feature_button::ADD },
        { "add,delete", feature_button::ADD | feature_button::DELETE },
        { "move,rename", feature_button::MOVE | feature_button::RENAME },
        { "Add,DELETE", 0 },
        { "", 0 },
        { ",,add,", feature_button::ADD },
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.value);
        EXPECT_EQ(description_feature_buttons(String(c.value)), c.buttons);
    }
}

TEST(DialogDescription, IncdecNumbersAndFontFilterWords)
{
    // A fraction may omit its leading zero, and the count is asserted before the elements are
    // indexed.
    const std::vector<double> numbers = description_numbers(String(".5,9,.1"));
    ASSERT_EQ(numbers.size(), 3u);
    EXPECT_DOUBLE_EQ(numbers[0], 0.5);
    EXPECT_DOUBLE_EQ(numbers[1], 9);
    EXPECT_DOUBLE_EQ(numbers[2], 0.1);
    // A blank after the comma and a minus sign are both accepted.
    const std::vector<double> two = description_numbers(String("-3, 12"));
    ASSERT_EQ(two.size(), 2u);
    EXPECT_DOUBLE_EQ(two[0], -3);
    EXPECT_DOUBLE_EQ(two[1], 12);

    // Words are separated by blanks and their bits are combined. Two words give 9, which has two
    // bits set, and the three others below give 0x16, which has three; the sets do not overlap. No
    // words give 0.
    EXPECT_EQ(description_font_filter(String("fixed truetype")), 9u);
    EXPECT_EQ(description_font_filter(String("")), 0u);
    EXPECT_EQ(description_font_filter(String("variable raster device")), 0x16u);
}

} // namespace dialog_description_test
