#include "framework/drawing/recorded_drawing.h"
#include "framework/help/yrf_document.h"
#include "tests/help/yrf_test_support.h"

#include <gtest/gtest.h>

// The fake canvas's 10-point font: characters 100 units wide, lines 200 high. With the default indents
// of 30 on a 1,000-unit layout, text starts at x = 30 and the right limit is 1000 - 30 - 1 = 969: nine
// characters fit on a line (30 + 900 = 930), the tenth would end at 1,030.

namespace yrf_layout_test {

namespace {

    struct Layout : MarkupFixture {
        // Compiles the markup and lays topic n out; true when both worked.
        bool lay_out(const std::string& text, int32_t topic = 0)
        {
            return compile(text) && document.topic_layout(topic, false);
        }
        const RecordedDrawing& page(int32_t topic = 0) { return *document.topic_page_get(topic); }
        // The text runs as "text@left,top,right,bottom".
        std::vector<std::string> runs(int32_t topic = 0)
        {
            std::vector<std::string> out;
            const RecordedDrawing& items = page(topic);
            for (int32_t k = 0; k < items.item_count(); ++k) {
                const DrawItem& item = items.item_get(k);
                if (item.kind == DRAW_TEXT)
                    out.push_back(std_string(item.text) + "@" + rect_text(item.rect));
            }
            return out;
        }
        const DrawItem* first_of_kind(int32_t kind, int32_t topic = 0)
        {
            const RecordedDrawing& items = page(topic);
            for (int32_t k = 0; k < items.item_count(); ++k) {
                if (items.item_get(k).kind == kind)
                    return &items.item_get(k);
            }
            return nullptr;
        }
        static std::string rect_text(const Rect& r)
        {
            return std::to_string(r.left) + "," + std::to_string(r.top) + "," + std::to_string(r.right) + ","
                + std::to_string(r.bottom);
        }
    };

    using Runs = std::vector<std::string>;

    TEST(TopicLayout, TextRunsCarryTheirAdvancesWithKerning)
    {
        Layout t;
        t.canvas.kerning = { { "AV", -20 } };
        ASSERT_TRUE(t.lay_out("AVA"));
        const DrawItem* run = t.first_of_kind(DRAW_TEXT);
        ASSERT_NE(run, nullptr);
        EXPECT_EQ(run->widths, (std::vector<int32_t> { 80, 100, 100 }));
        EXPECT_EQ(t.rect_text(run->rect), "30,0,310,199");
        // The font and colour of the run come first; the page is as tall as its line.
        EXPECT_EQ(t.page().item_get(0).kind, DRAW_FONT);
        EXPECT_STREQ(t.page().item_get(0).font.face.data(), "Arial");
        EXPECT_EQ(t.page().content_bottom, 199);
    }

    TEST(TopicLayout, WrappingBreaksAtTheLastOpportunityOrSplitsALongWord)
    {
        struct Row {
            const char* markup;
            Runs expected;
        } const rows[] = {
            // A word longer than the line is split at the character that would cross the right limit.
            { "abcdefghijkl", { "abcdefghi@30,0,930,199", "jkl@30,200,330,399" } },
            // A blank beyond the limit does not break; the break comes after it.
            { "aaaaaaaaa b", { "aaaaaaaaa @30,0,1030,199", "b@30,200,130,399" } },
            // Words wrap after blanks and the other break characters.
            { "aa bb cc dd ee", { "aa bb cc @30,0,930,199", "dd ee@30,200,530,399" } },
            { "aaaa-bbbbbbb", { "aaaa-@30,0,530,199", "bbbbbbb@30,200,730,399" } },
            // A word after text of an earlier run moves down whole.
            { "aaaaaa \\b+ bbbbbbbb", { "aaaaaa @30,0,730,199", "bbbbbbbb@30,200,830,399" } },
        };
        for (const Row& row : rows) {
            SCOPED_TRACE(row.markup);
            Layout t;
            ASSERT_TRUE(t.lay_out(row.markup));
            EXPECT_EQ(t.runs(), row.expected);
        }
    }

    TEST(TopicLayout, AWordAfterAnEarlierRunWithoutBreakStaysWithItsLine)
    {
        // No opportunity between the runs: the earlier run stays, the new one starts the next line.
        Layout t;
        ASSERT_TRUE(t.lay_out("aaaaaa\\b+ bbbbbbbb"));
        EXPECT_EQ(t.runs(), (Runs { "aaaaaa@30,0,630,199", "bbbbbbbb@30,200,830,399" }));
    }

    TEST(TopicLayout, JustifyOverBlanksStretchesWrappedLinesOnly)
    {
        Layout t;
        ASSERT_TRUE(t.lay_out("\\j4 aa bb cc dd ee\r\nabcdefghijkl"));
        const Runs runs = t.runs();
        ASSERT_EQ(runs.size(), 4u);
        // The wrapped line reaches the right limit; the paragraph's last line keeps its place.
        EXPECT_EQ(runs[0], "aa bb cc @30,0,969,199");
        EXPECT_EQ(runs[1], "dd ee@30,200,530,399");
        // A wrapped line without blanks stays as it is.
        EXPECT_EQ(runs[2], "abcdefghi@30,400,930,599");
        const DrawItem* first = t.first_of_kind(DRAW_TEXT);
        EXPECT_EQ(first->widths, (std::vector<int32_t> { 100, 100, 113, 100, 100, 113, 100, 100, 113 }));
    }

    TEST(TopicLayout, CentredAndRightAlignedLinesMoveByTheSpareWidth)
    {
        struct Row {
            const char* markup;
            const char* expected;
        } const rows[] = {
            { "\\j1 abc", "abc@349,0,649,199" }, // spare 969 - 330 = 639, half of it 319
            { "\\j2 abc", "abc@669,0,969,199" },
            { "\\j3 abc", "abc@30,0,330,199" }, // a paragraph's only line is not stretched
        };
        for (const Row& row : rows) {
            SCOPED_TRACE(row.markup);
            Layout t;
            ASSERT_TRUE(t.lay_out(row.markup));
            EXPECT_EQ(t.runs(), Runs { row.expected });
        }
    }

    TEST(TopicLayout, AlignYPlacesShorterElementsInTheLine)
    {
        struct Row {
            int32_t aligny;
            const char* small;
        } const rows[] = {
            { 0, "s@230,0,330,199" },
            { 1, "s@230,200,330,399" }, // the line is 400 high (20 points)
            { 2, "s@230,100,330,299" },
        };
        for (const Row& row : rows) {
            SCOPED_TRACE(row.aligny);
            Layout t;
            ASSERT_TRUE(t.lay_out("\\aligny" + std::to_string(row.aligny) + " \\fsp20 B\\fsp10 s"));
            EXPECT_EQ(t.runs(), (Runs { "B@30,0,230,399", row.small }));
            EXPECT_EQ(t.variable("cy")->to_int(), 400);
        }
    }

    TEST(TopicLayout, TopicJustificationOffsetsAgainstTheView)
    {
        struct Row {
            int32_t mode;
            int32_t topic_height;
            int32_t view_height;
            int32_t offset;
        } const rows[] = {
            { 1, 600, 1000, 200 },
            { 2, 600, 1000, 400 },
            { 1, 600, 500, 0 },
            { 2, 600, 500, 0 },
            { 0, 600, 1000, 0 },
            { 1, 601, 1000, 199 },
        };
        for (const Row& row : rows) {
            SCOPED_TRACE(std::to_string(row.mode) + " " + std::to_string(row.view_height));
            EXPECT_EQ(yrf_justify_offset(row.mode, row.topic_height, row.view_height), row.offset);
        }
    }

    TEST(TopicLayout, TabsMoveToTheNextStopRightOfTheCursor)
    {
        Layout t;
        // Default stops every half inch (720 units at 1,440 per inch); past tab9 they go on by tabd.
        ASSERT_TRUE(t.lay_out("a\tb\tc\r\n\\set@tab0,100 x\ty\r\n\\setx7500 \ty"));
        EXPECT_EQ(t.runs(),
            (Runs { "a@30,0,130,199", "b@720,0,820,199", "c@1440,0,1540,199", "x@30,200,130,399",
                "y@1440,200,1540,399", "y@7920,400,8020,599" }));
    }

    TEST(TopicLayout, BulletBoxIsTheFontHeightAndIndentsTheText)
    {
        Layout t;
        ASSERT_TRUE(t.lay_out("\\list1\\li Item\\list0"));
        const DrawItem* bullet = t.first_of_kind(DRAW_BULLET);
        ASSERT_NE(bullet, nullptr);
        // The box (30, 60) .. (229, 259) after the spacing of the list and of its item, inset by 30% on
        // each side.
        EXPECT_EQ(t.rect_text(bullet->rect), "90,120,169,199");
        EXPECT_EQ(t.runs(), Runs { "Item@230,60,630,259" });
    }

    TEST(TopicLayout, NumberedListsNumberTheirItemsRightAligned)
    {
        Layout t;
        ASSERT_TRUE(t.lay_out("\\list2,\"spacing=0\"\\li One\\li Two\\list0 After"));
        // The bullet is as wide as "123.  " (600); the number sits right-aligned in that box.
        EXPECT_EQ(t.runs(),
            (Runs { "1.  @30,0,629,199", "One@630,0,930,199", "2.  @30,200,629,399", "Two@630,200,930,399",
                "After@30,400,530,599" }));
        const DrawItem* number = t.first_of_kind(DRAW_TEXT);
        EXPECT_EQ(number->text_flags, DRAW_TEXT_RIGHT);
        EXPECT_TRUE(number->widths.empty());
    }

    TEST(TopicLayout, ListOfAnotherTypeIndentsByTheDefaultIndentWithoutBullet)
    {
        Layout t;
        ASSERT_TRUE(t.lay_out("\\list3,\"spacing=0\"\\li Item\\list0"));
        EXPECT_EQ(t.first_of_kind(DRAW_BULLET), nullptr);
        EXPECT_EQ(t.runs(), Runs { "Item@60,0,460,199" });
    }

    TEST(TopicLayout, RuntimeErrorsShowAMarkerInThePage)
    {
        struct Row {
            const char* markup;
            std::vector<std::string> expected; // the texts of the runs
        } const rows[] = {
            // An end of list without a list is shown, and the topic goes on.
            { "\\list0 after", { "<--- YRF ERROR: Unexpected end of list --->after" } },
            // An unknown variable stops the topic at that command.
            { "a\\fs@nothing b", { "a<--- YRF ERROR: Unknown variable: nothing --->" } },
            // Shown while hide is on, but not inside a block of an \if that is not taken.
            { "\\hide+\\popxy\\hide- x\\if-\\popxy\\endif",
                { "<--- YRF ERROR: The \"popxy\" command was called more times than the \"pushxy\" command. "
                  "--->",
                    "x" } },
        };
        for (const Row& row : rows) {
            SCOPED_TRACE(row.markup);
            Layout t;
            t.document.set_layout_width(100000);
            ASSERT_TRUE(t.lay_out(row.markup));
            std::vector<std::string> texts;
            for (const std::string& run : t.runs())
                texts.push_back(run.substr(0, run.rfind('@')));
            EXPECT_EQ(texts, row.expected);
        }
        Layout t;
        ASSERT_TRUE(t.lay_out("\\if-\\popxy\\endif"));
        EXPECT_STREQ(t.document.last_error().data(),
            "The \"popxy\" command was called more times than the \"pushxy\" command.");
    }

    TEST(TopicLayout, TopicZeroRunsFirstAsPrologue)
    {
        Layout t;
        ASSERT_TRUE(
            t.compile("\\var@greeting,\"Hello\"\\il100 Prologue\\topic\"\" One\\topic\"\" \\get@greeting"));
        ASSERT_TRUE(t.document.topic_layout(2, false));
        EXPECT_EQ(t.runs(2), Runs { "Hello@100,0,600,199" });
        EXPECT_EQ(t.document.default_indent_left(), 100);
        EXPECT_TRUE(t.document.topic_page_ready(0));
        // Later layouts keep the user's variables but start the formatting afresh.
        ASSERT_TRUE(t.document.topic_layout(1, false));
        EXPECT_EQ(t.runs(1), Runs { "One@100,0,400,199" });
        EXPECT_NE(t.variable("greeting"), nullptr);
    }

    TEST(TopicLayout, AnchorsRecordTheirVerticalPositions)
    {
        Layout t;
        ASSERT_TRUE(t.lay_out("First\r\n\\toc\"Start Here\"\\index\"Word\"\\section\"Part\" Second"));
        YRFTopic* topic = t.document.topic_get(0);
        for (const char* key : { "toc:start here", "i:word", "s:part" }) {
            SCOPED_TRACE(key);
            const int32_t* y = topic->layout->anchors.find(String(key));
            ASSERT_NE(y, nullptr);
            EXPECT_EQ(*y, 200);
        }
        EXPECT_EQ(t.document.toc_keyword_find(String("start here"))->y, 200);
    }

    TEST(TopicLayout, LinksAreFoundByTheirElements)
    {
        Layout t;
        ASSERT_TRUE(t.lay_out("See \\link\"topic:1\" the other one\\link ."));
        const std::vector<YRFLink>& links = *t.document.topic_links_get(0);
        ASSERT_EQ(links.size(), 1u);
        // "See " ends at 430; the link's text (13 characters) wraps after "the other ".
        const Rect bounds = t.document.link_bounds(links[0], 0);
        EXPECT_EQ(t.rect_text(bounds), "30,0,930,399");
        EXPECT_EQ(t.document.link_hit_test(0, Point { 500, 100 }), &links[0]);
        EXPECT_EQ(t.document.link_hit_test(0, Point { 100, 100 }), nullptr);
        EXPECT_EQ(t.document.link_hit_test(0, Point { 100, 300 }), &links[0]);
        EXPECT_EQ(t.document.link_hit_test(1, Point { 100, 300 }), nullptr);
        // The link's text is underlined in the link colour.
        const DrawItem* font = nullptr;
        for (int32_t k = links[0].first_element; k <= links[0].last_element; ++k) {
            if (t.page().item_get(k).kind == DRAW_FONT)
                font = &t.page().item_get(k);
        }
        ASSERT_NE(font, nullptr);
        EXPECT_EQ(font->font.flags & FONT_UNDERLINE, FONT_UNDERLINE);

        YRFLink empty;
        EXPECT_EQ(
            t.rect_text(t.document.link_bounds(empty, 0)), "2147483647,2147483647,-2147483648,-2147483648");
    }

    TEST(TopicLayout, LinkPrefixesAreCaseSensitive)
    {
        struct Row {
            const char* target;
            YRFLinkKind kind;
            const char* rest;
        } const rows[] = {
            { "i:Setup", YRFLinkKind::Keyword, "Setup" },
            { "I:Setup", YRFLinkKind::Invalid, "" },
            { "s:Part", YRFLinkKind::Section, "Part" },
            { "toc:A: B", YRFLinkKind::Toc, "A: B" },
            { "topic:3", YRFLinkKind::Topic, "3" },
            { "file:other.yrfc;toc:Start", YRFLinkKind::Document, "other.yrfc;toc:Start" },
            { "https://example.org/a", YRFLinkKind::External, "https://example.org/a" },
            { "mailto:a@example.org", YRFLinkKind::External, "mailto:a@example.org" },
            { "HTTP://example.org", YRFLinkKind::Invalid, "" },
            { "ftp://example.org", YRFLinkKind::Invalid, "" },
            { "i", YRFLinkKind::Invalid, "" },
        };
        for (const Row& row : rows) {
            SCOPED_TRACE(row.target);
            String rest("junk");
            EXPECT_EQ(yrf_link_kind(String(row.target), rest), row.kind);
            EXPECT_EQ(std_string(rest), row.rest);
        }
    }

    TEST(TopicLayout, PagesClearEmptiesEveryPage)
    {
        Layout t;
        ASSERT_TRUE(t.lay_out("Text"));
        EXPECT_TRUE(t.document.topic_page_ready(0));
        t.document.pages_clear();
        EXPECT_FALSE(t.document.topic_page_ready(0));
    }

    TEST(TopicLayout, RefusesWithoutWidthOrTopic)
    {
        Layout t;
        ASSERT_TRUE(t.compile("Text"));
        EXPECT_FALSE(t.document.topic_layout(1, false));
        t.document.set_layout_width(0);
        EXPECT_FALSE(t.document.topic_layout(0, false));
    }

    TEST(TopicLayout, ParagraphsAndLineBreaksMoveDownByTheLineHeight)
    {
        Layout t;
        ASSERT_TRUE(t.lay_out("\\ls1.5 a\\lb b\r\n\\cr c\\ff d"));
        EXPECT_EQ(t.runs(),
            (Runs { "a@30,0,130,199", "b@30,300,130,499", "c@30,600,130,799", "d@130,900,230,1099" }));
        EXPECT_EQ(t.variable("topicpara")->to_int(), 1);
        int32_t marks = 0;
        for (int32_t k = 0; k < t.page().item_count(); ++k)
            marks += t.page().item_get(k).kind == DRAW_LINE_BREAK ? 1 : 0;
        EXPECT_EQ(marks, 1);
    }

    TEST(TopicLayout, ShapesAndPicturesTakeTheirPlaceInTheLine)
    {
        Layout t;
        ASSERT_TRUE(t.lay_out("\\rect-50,100 x\\line10,20,30,40"));
        EXPECT_EQ(t.rect_text(t.first_of_kind(DRAW_RECT_OUTLINE)->rect), "30,0,499,99");
        EXPECT_EQ(t.runs(), Runs { "x@500,0,600,199" });
        EXPECT_EQ(t.rect_text(t.first_of_kind(DRAW_LINE)->rect), "10,20,30,40");
    }

    TEST(TopicLayout, PrintedLinksIntoTheDocumentGetTheirTargetText)
    {
        Layout t;
        t.document.set_link_target_text(String("(p.\xA0"
                                               "99)"));
        t.document.set_layout_width(10000);
        ASSERT_TRUE(t.compile("\\link\"topic:1\" Go\\link \\link\"http://example.org\" Out\\link"));
        ASSERT_TRUE(t.document.topic_layout(0, true));
        const std::vector<YRFLink>& links = *t.document.topic_links_get(0);
        ASSERT_EQ(links.size(), 2u);
        ASSERT_GE(links[0].target_element, 0);
        EXPECT_STREQ(t.page().item_get(links[0].target_element).text.data(),
            " (p.\xA0"
            "99)");
        EXPECT_EQ(links[1].target_element, -1);
        // Printing draws links in the text's own formatting.
        for (int32_t k = 0; k < t.page().item_count(); ++k) {
            if (t.page().item_get(k).kind == DRAW_FONT) {
                EXPECT_EQ(t.page().item_get(k).font.flags & FONT_UNDERLINE, 0u);
            }
        }
    }

} // namespace

} // namespace yrf_layout_test
