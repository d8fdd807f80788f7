#include "framework/drawing/recorded_drawing.h"
#include "framework/help/yrf_properties.h"
#include "tests/help/yrf_test_support.h"

#include <gtest/gtest.h>

// The fake canvas's 10-point font is 100 units per character and 200 per line. On a 1,000-unit layout
// with indents of 30 a table has 1000 - 30 - 1 - 30 = 939 units.

namespace yrf_table_test {

namespace {

    struct Table : MarkupFixture {
        bool lay_out(const std::string& text) { return compile(text) && document.topic_layout(0, false); }
        const RecordedDrawing& page() { return *document.topic_page_get(0); }
        std::vector<std::string> items_of(int32_t kind, bool with_text = false)
        {
            std::vector<std::string> out;
            for (int32_t k = 0; k < page().item_count(); ++k) {
                const DrawItem& item = page().item_get(k);
                if (item.kind != kind)
                    continue;
                const Rect& r = item.rect;
                std::string line = with_text ? std_string(item.text) + "@" : "";
                line += std::to_string(r.left) + "," + std::to_string(r.top) + "," + std::to_string(r.right)
                    + "," + std::to_string(r.bottom);
                out.push_back(line);
            }
            return out;
        }
        int32_t count_of(int32_t kind)
        {
            int32_t n = 0;
            for (int32_t k = 0; k < page().item_count(); ++k)
                n += page().item_get(k).kind == kind ? 1 : 0;
            return n;
        }
    };

    using Items = std::vector<std::string>;

    TEST(TableLayout, WidthApplyHonoursEachKindOfLimit)
    {
        struct Row {
            const char* spec;
            int32_t width;
            int32_t minimum;
            int32_t maximum;
        } const rows[] = {
            { "", 1000, 0, 1000 }, { "100", 100, 100, 100 }, { "20%", 200, 200, 200 },
            { "-300", 300, 0, 300 }, { "10-40%", 400, 100, 400 },
            { "5c", 190, 190, 190 }, // 5 characters of 38 units (fs 100 x 0.38)
            { "300 2c", 76, 300, 76 }, // the character maximum wins
        };
        for (const Row& row : rows) {
            SCOPED_TRACE(row.spec);
            YRFWidthSpec spec;
            MemoryStream text;
            text.buffer() = String(row.spec);
            yrf_width_parse(spec, text);
            int32_t minimum = -1;
            int32_t maximum = -1;
            EXPECT_EQ(yrf_width_apply(spec, 1000, 38.0f, &minimum, &maximum), row.width);
            EXPECT_EQ(minimum, row.minimum);
            EXPECT_EQ(maximum, row.maximum);
        }
    }

    TEST(TableLayout, FixedAndPercentColumnWidths)
    {
        Table t;
        ASSERT_TRUE(t.lay_out("\\table\"widths='100,20%'\" \\cellb\"#FF0000\" A\\tc B\\tc\\tend"));
        // Column 0 is 100 wide; column 1 takes 20% of 939. Each cell's band covers its cell and row.
        EXPECT_EQ(t.items_of(DRAW_FILL), (Items { "30,0,129,200", "130,0,316,200" }));
        EXPECT_EQ(t.items_of(DRAW_TEXT, true), (Items { "A@30,0,130,199", "B@130,0,230,199" }));
        // The text after the table starts below it.
        EXPECT_EQ(t.variable("cy")->to_int(), 201);
    }

    TEST(TableLayout, RowsOfTwoAndThreeCellsMakeThreeColumns)
    {
        Table t;
        ASSERT_TRUE(t.lay_out("\\table\"\" A\\tc B\\tc\\tr C\\tc D\\tc E\\tc\\tend"));
        // Three columns of 33, 33 and 34% of 939, the missing units shared out: 309, 310 and 320. The first
        // row's third cell is empty.
        EXPECT_EQ(t.items_of(DRAW_TEXT, true),
            (Items { "A@30,0,130,199", "B@339,0,439,199", "C@30,201,130,400", "D@339,201,439,400",
                "E@649,201,749,400" }));
        EXPECT_EQ(t.count_of(DRAW_TAB), 4);
        EXPECT_EQ(t.count_of(DRAW_LINE_BREAK), 2);
    }

    TEST(TableLayout, ZeroColumnsStopTheTopicWithAnError)
    {
        Table t;
        t.document.set_layout_width(100000);
        ASSERT_TRUE(t.lay_out("Before\\table\"\" \\tend After"));
        const Items texts = t.items_of(DRAW_TEXT, true);
        ASSERT_EQ(texts.size(), 2u);
        EXPECT_EQ(
            texts[1].substr(0, texts[1].find('@')), "<--- YRF ERROR: Table cannot have 0 columns. --->");
        EXPECT_STREQ(t.document.last_error().data(), "Table cannot have 0 columns.");
    }

    TEST(TableLayout, MalformedSpecificationOrMissingEndStopTheTopic)
    {
        Table unclosed;
        ASSERT_TRUE(unclosed.lay_out("\\table\"\" A\\tc After"));
        EXPECT_TRUE(unclosed.items_of(DRAW_TEXT).empty());

        Table malformed;
        malformed.document.set_layout_width(100000);
        ASSERT_TRUE(malformed.lay_out("\\table\"border=3;=x\" A\\tc\\tend"));
        const Items texts = malformed.items_of(DRAW_TEXT, true);
        ASSERT_EQ(texts.size(), 1u);
        EXPECT_EQ(texts[0].rfind("<--- YRF ERROR: Illegal table specification", 0), 0u);
    }

    TEST(TableLayout, TextWrapsInsideItsCell)
    {
        Table t;
        ASSERT_TRUE(t.lay_out("\\table\"widths='400,539'\" aaa bbb ccc\\tc x\\tc\\tend"));
        // The first cell's right limit is 429: "aaa " fits (30..430 would not: the blank may pass it).
        EXPECT_EQ(t.items_of(DRAW_TEXT, true),
            (Items { "aaa @30,0,430,199", "bbb @30,200,430,399", "ccc@30,400,330,599", "x@430,0,530,199" }));
    }

    TEST(TableLayout, NestedTableIsLaidOutInsideItsCell)
    {
        Table t;
        ASSERT_TRUE(t.lay_out("\\table\"\" \\table\"\" in\\tc\\tend\\tc out\\tc\\tend"));
        // The outer table has two columns of 469; the inner one fills the first cell.
        EXPECT_EQ(t.items_of(DRAW_TEXT, true), (Items { "in@30,0,230,199", "out@499,0,799,199" }));
        EXPECT_EQ(t.count_of(DRAW_TAB), 1);
    }

    TEST(TableLayout, DividersAndBordersFrameTheCells)
    {
        Table t;
        ASSERT_TRUE(t.lay_out("\\table\"border=10;divider=4\" A\\tc B\\tc\\tr C\\tc D\\tc\\tend"));
        // Borders: top, left, right and bottom bands around two rows of 205 (201 + the divider).
        EXPECT_EQ(t.items_of(DRAW_FILL),
            (Items { "30,0,968,9", "30,0,39,419", "959,0,968,419", "30,420,968,429" }));
        // One horizontal divider between the rows, one vertical between the columns.
        EXPECT_EQ(t.items_of(DRAW_LINE), (Items { "32,213,966,213", "497,10,497,419" }));
    }

} // namespace

} // namespace yrf_table_test
