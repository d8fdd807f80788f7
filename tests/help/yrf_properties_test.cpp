// Property texts of lists and tables applied through their name tables, and width specifications.
#include "framework/core/memory_stream.h"
#include "framework/help/yrf_document.h"
#include "framework/help/yrf_properties.h"
#include "tests/help/yrf_test_support.h"

#include <functional>
#include <gtest/gtest.h>
#include <vector>

namespace yrf_properties_test {

namespace {

    // Every field of a table record, in one comparable list.
    std::vector<int32_t> table_fields(const YRFOpenTable& table)
    {
        std::vector<int32_t> fields;
        // Appends the seven numbers of one width in a fixed order. Both records in a comparison
        // pass through it, so equal positions hold equal fields. A field added to YRFWidthSpec has
        // to be added here too, or a difference in it goes unnoticed.
        auto spec = [&](const YRFWidthSpec& width) {
            fields.insert(fields.end(),
                { width.minimum, width.maximum, width.minimum_percent, width.maximum_percent, width.percent,
                    width.minimum_chars, width.maximum_chars });
        };
        spec(table.width);
        // Each of these arrays holds four sides, copied by index. Two records that differ in one
        // side therefore differ at one position of the list.
        for (const int32_t* sides :
            { table.margin, table.spacing, table.padding, table.border, table.border_color })
            fields.insert(fields.end(), sides, sides + 4);
        fields.insert(fields.end(), { table.divider_x, table.divider_y, table.column_count });
        fields.push_back(int32_t(table.columns.size()));
        for (const YRFColumn& column : table.columns)
            spec(column.width);
        return fields;
    }

    // Takes the array by reference with its size, so an array of another length does not compile.
    // The sides are stored through their constants, and the rows below need not know how the sides
    // are numbered.
    void sides_fill(int32_t (&sides)[4], int32_t left, int32_t top, int32_t right, int32_t bottom)
    {
        sides[YRF_SIDE_LEFT] = left;
        sides[YRF_SIDE_TOP] = top;
        sides[YRF_SIDE_RIGHT] = right;
        sides[YRF_SIDE_BOTTOM] = bottom;
    }

    TEST(YRFProperties, TablePropertiesSetTheirFields)
    {
        struct Row {
            const char* text;
            std::function<void(YRFOpenTable&)> expect; // what the text changes in a default record
        };
        // Properties apply from left to right and a later one overwrites an earlier one. With
        // "border=1;borderx=2;bordery1=3" all four sides become 1, then left and right become 2,
        // then the top becomes 3, which gives 2, 3, 2, 1. In the names x1 is left, x2 right, y1
        // top and y2 bottom. Colour texts are red, green, blue, but the number has blue in its
        // high byte: '#0000FF' becomes 0xFF0000.
        const Row rows[] = {
            { "", [](YRFOpenTable&) {} },
            { "Border=3;colour=5;bcolorz=1", [](YRFOpenTable&) {} }, // names are exact; unknown ones ignored
            // Colours: in 0..0xFFFFFF, otherwise none (-1); texts are colour texts; other kinds the default
            // 0.
            { "bcolor='#0000FF'",
                [](YRFOpenTable& t) { sides_fill(t.border_color, 0xFF0000, 0xFF0000, 0xFF0000, 0xFF0000); } },
            { "bcolor=255;bcolory2=#1/2/2020#",
                [](YRFOpenTable& t) { sides_fill(t.border_color, 255, 255, 255, 0); } },
            { "bcolorx1=16777216;bcolorx2=-1;bcolory1=''",
                [](YRFOpenTable& t) { sides_fill(t.border_color, -1, -1, -1, 0); } },
            { "bcolorx=16777215;bcolory=12.7",
                [](YRFOpenTable& t) { sides_fill(t.border_color, 0xFFFFFF, 12, 0xFFFFFF, 12); } },
            { "border=1;borderx=2;bordery1=3", [](YRFOpenTable& t) { sides_fill(t.border, 2, 3, 2, 1); } },
            { "borderx1=4;borderx2=5;bordery=6;bordery2=-7",
                [](YRFOpenTable& t) { sides_fill(t.border, 4, 6, 5, -7); } },
            { "margin=1;marginx=2;marginy1=3", [](YRFOpenTable& t) { sides_fill(t.margin, 2, 3, 2, 1); } },
            { "marginx1=4;marginx2=5;marginy=6;marginy2=7",
                [](YRFOpenTable& t) { sides_fill(t.margin, 4, 6, 5, 7); } },
            { "padding=1;paddingx=2;paddingy1=3",
                [](YRFOpenTable& t) { sides_fill(t.padding, 2, 3, 2, 1); } },
            { "paddingx1=4;paddingx2=5;paddingy=6;paddingy2=7",
                [](YRFOpenTable& t) { sides_fill(t.padding, 4, 6, 5, 7); } },
            { "spacing=1;spacingx=2;spacingy1=3",
                [](YRFOpenTable& t) { sides_fill(t.spacing, 2, 3, 2, 1); } },
            { "spacingx1=4;spacingx2=5;spacingy=6;spacingy2=7",
                [](YRFOpenTable& t) { sides_fill(t.spacing, 4, 6, 5, 7); } },
            { "divider=7;dividerx=2", [](YRFOpenTable& t) { t.divider_x = 2, t.divider_y = 7; } },
            { "dividery=3;border='12'",
                [](YRFOpenTable& t) { t.divider_y = 3, sides_fill(t.border, 12, 12, 12, 12); } },
            { "nc=3", [](YRFOpenTable& t) { t.column_count = 3; } },
            { "nc=0", [](YRFOpenTable& t) { t.column_count = 0; } },
            { "width=300", [](YRFOpenTable& t) { t.width.minimum = t.width.maximum = 300; } },
            { "width='50-80% 20c'",
                [](YRFOpenTable& t) {
                    // A width can mix units. The range fills the two percent limits and "20c" both
                    // character limits, while the plain minimum and maximum keep their defaults.
                    t.width.minimum_percent = 50, t.width.maximum_percent = 80;
                    t.width.minimum_chars = t.width.maximum_chars = 20;
                } },
            { "widths='100,20%'",
                [](YRFOpenTable& t) {
                    // There is one column per part between commas. The new columns start with
                    // default widths, so only the limits named in a part differ from the defaults.
                    t.columns.resize(2);
                    t.columns[0].width.minimum = t.columns[0].width.maximum = 100;
                    t.columns[1].width.minimum_percent = t.columns[1].width.maximum_percent = 20;
                } },
            // An unreadable item ends its column's part only; an empty part leaves its column as it was.
            { "widths='1,2 junk 9,,-4'",
                [](YRFOpenTable& t) {
                    // The parts are "1", "2 junk 9", an empty one and "-4". The second keeps its 2
                    // but never reaches the 9, and the fourth is still read.
                    t.columns.resize(4);
                    t.columns[0].width.minimum = t.columns[0].width.maximum = 1;
                    t.columns[1].width.minimum = t.columns[1].width.maximum = 2;
                    // A leading minus gives a maximum alone, so the minimum stays 0.
                    t.columns[3].width.maximum = 4;
                } },
            { "widths=250",
                [](YRFOpenTable& t) {
                    // A bare number works like a text with one part and makes a single column.
                    t.columns.resize(1), t.columns[0].width.minimum = t.columns[0].width.maximum = 250;
                } },
        };
        for (const Row& row : rows) {
            SCOPED_TRACE(row.text);
            // A new document and record for each row keep an error or a value of one row out of
            // the next.
            YRFDocument document;
            YRFOpenTable table;
            // Unknown names do not make the parse fail, so the row with "colour=5" must return
            // true as well.
            EXPECT_TRUE(document.table_properties_parse(table, String(row.text)));
            // The expectation starts from a default record too, so the comparison also catches a
            // property that changes a field it should leave alone.
            YRFOpenTable expected;
            row.expect(expected);
            EXPECT_EQ(table_fields(table), table_fields(expected));
            EXPECT_TRUE(document.last_error().is_empty());
        }
    }

    TEST(YRFProperties, TableDefaults)
    {
        const YRFOpenTable table;
        // In order: minimum, maximum, minimum and maximum percent, percent, minimum and maximum
        // characters. The defaults set no limit: any width from 0 up, and 0 to 100 percent.
        EXPECT_EQ(table.width, (YRFWidthSpec { 0, 0x7FFFFFFF, 0, 100, 100, 0, 0 }));
        // -1 means that no count was given, which keeps it apart from an explicit "nc=0".
        EXPECT_EQ(table.column_count, -1);
        for (int32_t side = 0; side < 4; ++side) {
            // The values are joined by a bitwise or, which is 0 only when each of them is 0, so
            // positive and negative values cannot cancel out as they could in a sum.
            EXPECT_EQ(table.border[side] | table.margin[side] | table.padding[side] | table.spacing[side], 0);
            EXPECT_EQ(table.border_color[side], 0);
        }
        EXPECT_EQ(table.divider_x | table.divider_y, 0);
        EXPECT_TRUE(table.columns.empty());
    }

    TEST(YRFProperties, WidthsGiveAtMostTheColumnLimit)
    {
        // Builds "widths='7,7,...,7'" with ten parts more than the limit. The comma goes before
        // each part but the first, so no empty part arises.
        String text("widths='");
        for (int32_t i = 0; i < YRF_TABLE_COLUMNS_MAX + 10; ++i)
            text.append(i == 0 ? "7" : ",7");
        text.append("'");
        YRFDocument document;
        YRFOpenTable table;
        // Surplus parts are dropped without an error, so the parse still succeeds.
        ASSERT_TRUE(document.table_properties_parse(table, text));
        ASSERT_EQ(table.columns.size(), size_t(YRF_TABLE_COLUMNS_MAX));
        // The default maximum is 0x7FFFFFFF, so a 7 here shows that the last column kept was
        // really read from the text.
        EXPECT_EQ(table.columns.back().width.maximum, 7);
    }

    TEST(YRFProperties, MalformedSpecificationsKeepWhatCameBeforeAndReportTheText)
    {
        YRFDocument document;
        YRFOpenTable table;
        // "=x" has no name before the equals sign. By then "border=3" has been applied, and it is
        // not taken back.
        EXPECT_FALSE(document.table_properties_parse(table, String("border=3;=x;nc=2")));
        EXPECT_EQ(table.border[YRF_SIDE_TOP], 3);
        EXPECT_EQ(table.column_count, -1); // after the error: not read
        // The message repeats the whole text with a marker inserted at the place where reading
        // stopped.
        EXPECT_EQ(std_string(document.last_error()),
            "Illegal table specification \"border=3; <-- Value name expected --> =x;nc=2\"");

        YRFOpenList list;
        // The value 12 is stored before the missing separator is noticed. The same document is
        // used again, so this also shows that a new error replaces the earlier message.
        EXPECT_FALSE(document.list_properties_parse(list, String("spacing=12 bulletwidth=3")));
        EXPECT_EQ(list.spacing, 12);
        EXPECT_EQ(list.bullet_width, YRF_BULLET_WIDTH_UNSET);
        EXPECT_EQ(std_string(document.last_error()),
            "Illegal list specification \"spacing=12  <-- Separator expected after value --> "
            "bulletwidth=3\"");
    }

    TEST(YRFProperties, ListProperties)
    {
        struct Row {
            const char* text;
            int32_t bullet_width;
            int32_t spacing;
        };
        // The first row shows the defaults, an unset bullet width and a spacing of 30. In the
        // third, "Spacing" differs in case and "width" belongs to tables, so both are ignored and
        // -5 stays.
        const Row rows[] = {
            { "", YRF_BULLET_WIDTH_UNSET, 30 }, { "bulletwidth=40;spacing=0", 40, 0 },
            { "spacing=-5;Spacing=9;width=3", YRF_BULLET_WIDTH_UNSET, -5 }, { "bulletwidth='120'", 120, 30 },
            { "bulletwidth=2.6;spacing=3000000000.0", 2,
                INT32_MIN }, // reals truncate; out of range: the minimum
        };
        for (const Row& row : rows) {
            SCOPED_TRACE(row.text);
            YRFDocument document;
            YRFOpenList list;
            EXPECT_TRUE(document.list_properties_parse(list, String(row.text)));
            EXPECT_EQ(list.bullet_width, row.bullet_width);
            EXPECT_EQ(list.spacing, row.spacing);
        }
    }

    TEST(YRFProperties, PropertyTablesFindExactNames)
    {
        EXPECT_NE(yrf_table_property_find(String("spacingy2")), nullptr);
        // "width" is a property as well and the beginning of this name, so the search has to
        // compare whole names.
        EXPECT_STREQ(yrf_table_property_find(String("widths"))->name, "widths");
        EXPECT_EQ(yrf_table_property_find(String("WIDTH")), nullptr);
        // Lists and tables have separate name tables: a list property is not found among those of
        // tables, nor "border" among those of lists.
        EXPECT_EQ(yrf_table_property_find(String("bulletwidth")), nullptr);
        EXPECT_STREQ(yrf_list_property_find(String("spacing"))->name, "spacing");
        EXPECT_EQ(yrf_list_property_find(String("border")), nullptr);
    }

    TEST(YRFProperties, WidthSpecifications)
    {
        struct Row {
            const char* text;
            YRFWidthSpec expected;
            int32_t stop; // where reading stopped
        };
        constexpr int32_t MAX = 0x7FFFFFFF;
        // A plain number sets both limits, "a-b" a range, and an open end keeps its default, so
        // "40-%" runs from 40 to 100. Percentages above 100 are cut to 100, and a number too large
        // for 32 bits becomes MAX. Blanks and semicolons separate items: " 100;30% ;;5c" is read
        // to its end at 13. A comma ends the reading, so "20,30" stops at 2.
        const Row rows[] = {
            { "", { 0, MAX, 0, 100, 100, 0, 0 }, 0 },
            { "100", { 100, 100, 0, 100, 100, 0, 0 }, 3 },
            { "-200", { 0, 200, 0, 100, 100, 0, 0 }, 4 },
            { "30%", { 0, MAX, 30, 30, 100, 0, 0 }, 3 },
            { "150%", { 0, MAX, 100, 100, 100, 0, 0 }, 4 },
            { "12c", { 0, MAX, 0, 100, 100, 12, 12 }, 3 },
            { "10-20", { 10, 20, 0, 100, 100, 0, 0 }, 5 },
            { "10-120%", { 0, MAX, 10, 100, 100, 0, 0 }, 7 },
            { "5-9c", { 0, MAX, 0, 100, 100, 5, 9 }, 4 },
            { "40-", { 40, MAX, 0, 100, 100, 0, 0 }, 3 },
            { "40-%", { 0, MAX, 40, 100, 100, 0, 0 }, 4 },
            { "3-c", { 0, MAX, 0, 100, 100, 3, 0 }, 3 },
            { " 100;30% ;;5c", { 100, 100, 30, 30, 100, 5, 5 }, 13 },
            { "99999999999", { MAX, MAX, 0, 100, 100, 0, 0 }, 11 },
            { "-50% 100", { 0, MAX, 0, 100, 100, 0, 0 }, 0 }, // unreadable: nothing after it either
            { "100 x 200", { 100, 100, 0, 100, 100, 0, 0 }, 4 },
            { "20,30", { 20, 20, 0, 100, 100, 0, 0 }, 2 },
            { "- 5", { 0, MAX, 0, 100, 100, 0, 0 }, 0 },
        };
        for (const Row& row : rows) {
            SCOPED_TRACE(row.text);
            MemoryStream text;
            text.buffer() = row.text;
            // Starts from the defaults, because the parse changes only the limits that the text
            // names.
            YRFWidthSpec spec;
            yrf_width_parse(spec, text);
            EXPECT_EQ(spec, row.expected);
            // The position tells how much was accepted. An unreadable item is not consumed: "100 x
            // 200" stops at 4, on the x, with the blank before it already skipped.
            EXPECT_EQ(text.position(), row.stop);
        }
    }

} // namespace

} // namespace yrf_properties_test
