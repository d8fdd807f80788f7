// The document model: reset, keyword and section tables keyed by ASCII-lower-cased names, topic
// properties, variables and constants.
#include "framework/help/yrf_document.h"
#include "tests/help/yrf_test_support.h"

#include <gtest/gtest.h>

namespace yrf_document_test {

namespace {

    // Exercises the document object both directly and through a fixture that compiles markup and
    // runs it on a fake canvas. The tables for keywords, sections, variables and constants are
    // filled by one call and read back by another, so the order of calls within a test matters.
    // Filling a topic's page takes a longer path: compile, begin formatting, rewind the body, run
    // its commands, flush, then read the page. A topic number out of range has no page yet counts
    // as ready, so a loop that waits for pages does not wait for it.
    TEST(YRFDocumentModel, ResetGivesTheDefaults)
    {
        MarkupFixture fixture;
        // Leaves a topic and the variable x behind, so the zero counts after the reset have
        // something to remove.
        ASSERT_TRUE(fixture.run("\\var@x,1 text"));
        // Sizes are clamped, not refused: asking for 300 gives 200, and asking for 1 gives 2.
        fixture.document.set_default_font("Verdana", 300);
        EXPECT_DOUBLE_EQ(fixture.document.default_font().size, 200);
        fixture.document.set_default_font("Verdana", 1);
        EXPECT_DOUBLE_EQ(fixture.document.default_font().size, 2);
        // These differ from the defaults of 30, as Verdana does from Arial, so the checks after
        // the reset cannot pass by accident.
        fixture.document.set_default_indents(10, 20);
        fixture.document.set_empty(false);

        fixture.document.reset();
        EXPECT_TRUE(fixture.document.is_empty());
        EXPECT_EQ(std_string(fixture.document.default_font().face), "Arial");
        EXPECT_DOUBLE_EQ(fixture.document.default_font().size, 10);
        EXPECT_EQ(fixture.document.default_indent_left(), 30);
        EXPECT_EQ(fixture.document.default_indent_right(), 30);
        EXPECT_EQ(fixture.document.topic_count(), 0);
        EXPECT_EQ(fixture.document.variables().count(), 0);
        EXPECT_EQ(fixture.document.canvas(), &fixture.canvas); // the canvas stays
        // With no topics left, even index 0 is out of range, and the lookups answer null for it
        // just as for -1.
        EXPECT_EQ(fixture.document.topic_get(0), nullptr);
        EXPECT_EQ(fixture.document.topic_body_get(-1), nullptr);
        EXPECT_EQ(fixture.document.topic_links_get(0), nullptr);
    }

    TEST(YRFDocumentModel, KeywordsKeyedByLowerCase)
    {
        YRFDocument document;
        document.toc_keyword_add("Setup", 1);
        // Folds to the same key as "Setup", so no second entry appears; the text and the topic of
        // the later call win.
        YRFTOCKeyword* later = document.toc_keyword_add("SETUP", 4);
        ASSERT_NE(later, nullptr);
        EXPECT_EQ(document.toc_keywords().count(), 1);
        EXPECT_EQ(document.toc_keyword_find("setup"), later);
        EXPECT_EQ(std_string(later->keyword), "SETUP");
        EXPECT_EQ(later->topic, 4);
        // The table key is the folded name, while the entry keeps the spelling it was given last.
        EXPECT_EQ(document.toc_keywords().first_bucket()->key, String("setup"));

        // Only A-Z fold: the 1252 letters \xC9 and \xE9 stay apart.
        document.index_keyword_add("Caf\xC9", 0);
        document.index_keyword_add("Caf\xE9", 1);
        EXPECT_EQ(document.index_keywords().count(), 2);
        // The search text folds its ASCII letters to "caf" and leaves \xE9 alone, so it meets the
        // second entry, the one with topic 1.
        EXPECT_EQ(yrf_keyword_exists(document, "CAF\xE9")->topic, 1);
        EXPECT_EQ(yrf_keyword_exists(document, "nothing"), nullptr);
    }

    TEST(YRFDocumentModel, SectionsStartOpen)
    {
        YRFDocument document;
        YRFSection* section = document.section_add("Part One");
        ASSERT_NE(section, nullptr);
        // Adding a section only reserves its entry. The name stays empty until a \section command
        // runs, as the command tests show.
        EXPECT_TRUE(section->name.is_empty());
        EXPECT_EQ(section->first_topic, YRF_TOPIC_NONE);
        EXPECT_EQ(section->last_topic, YRF_TOPIC_NONE);
        EXPECT_EQ(section->start_y, 0);
        // A second add under another spelling returns the existing section, so pointers handed out
        // earlier still refer to it.
        EXPECT_EQ(document.section_add("PART ONE"), section);
        EXPECT_EQ(document.section_find("part one"), section);
    }

    TEST(YRFDocumentModel, TopicProperties)
    {
        struct Row {
            const char* text;
            bool valid;
            int32_t background;
            int32_t jy;
            bool noprint;
            bool ofptoc;
            bool suppress;
        };
        // Colours hold red in the lowest byte, so '#0000FF' becomes 0xFF0000. An absent bgcolor
        // leaves white, but an empty one, or 16777216 (one above 0xFFFFFF), gives -1 and still
        // parses. A syntax error does not undo what was read before it: "jy=3;=x" fails with jy
        // already 3, and the bad blank after noprint=+ leaves noprint set.
        const Row rows[] = {
            { "", true, 0xFFFFFF, 0, false, false, false },
            { "bgcolor='#0000FF';jy=2;noprint=+;ofptoc=+;suppress=+", true, 0xFF0000, 2, true, true, true },
            { "bgcolor=255;unknown=5", true, 255, 0, false, false, false },
            { "bgcolor=16777216", true, -1, 0, false, false, false },
            { "bgcolor=''", true, -1, 0, false, false, false },
            { "jy=3;=x", false, 0xFFFFFF, 3, false, false, false },
            { "noprint=+ suppress", false, 0xFFFFFF, 0, true, false, false },
        };
        for (const Row& row : rows) {
            SCOPED_TRACE(row.text);
            YRFTopic topic;
            topic.properties.buffer() = row.text;
            String error;
            EXPECT_EQ(topic.properties_parse(&error), row.valid);
            EXPECT_EQ(topic.background, row.background);
            EXPECT_EQ(topic.jy, row.jy);
            EXPECT_EQ(topic.noprint, row.noprint);
            EXPECT_EQ(topic.ofptoc, row.ofptoc);
            EXPECT_EQ(topic.suppress, row.suppress);
            // The error text is filled exactly when parsing fails, so a caller may test either
            // one.
            EXPECT_EQ(error.is_empty(), row.valid);
        }
        YRFTopic topic;
        topic.properties.buffer() = "jy=3;=x";
        String error;
        (void)topic.properties_parse(&error);
        // The message repeats the source with a marker at the point where reading stopped: "jy=3;"
        // was accepted and "=x" was not.
        EXPECT_EQ(std_string(error), "jy=3; <-- Value name expected --> =x");
    }

    TEST(YRFDocumentModel, VariablesAndConstants)
    {
        MarkupFixture fixture;
        YRFDocument& document = fixture.document;
        document.constant_set("early", Var(1));
        // Creates the formatting variables that the lines below read. The size is held in
        // twentieths of a point, so the default 10 points appear as 200.
        document.format_begin(0, false);
        EXPECT_EQ(document.constant_get("early"), nullptr); // constants end with compiling
        EXPECT_EQ(document.variable_find("fs")->to_double(), 200);
        EXPECT_EQ(document.variable_find("tabd")->to_int(), 720);
        // The default stops lie 720 apart beginning at 720, so the tenth one is 10 * 720 = 7200.
        EXPECT_EQ(document.variable_find("tab9")->to_int(), 7200);
        EXPECT_EQ(std_string(document.variable_find("face")->text_string()), "Arial");

        // A failed variable_get also records a message in the document, which the next line reads.
        EXPECT_EQ(document.variable_get("missing"), nullptr);
        EXPECT_EQ(std_string(document.last_error()), "Unknown variable: missing");
        document.variable_set("x", Var(3));
        EXPECT_EQ(document.variable_get("x")->to_int(), 3);
        EXPECT_TRUE(document.variable_kill("x"));
        EXPECT_FALSE(document.variable_kill("x"));
        // Formatting variables such as b cannot be removed; handlers and layout count on finding
        // them. A user's variable goes once, and a second kill reports false.
        EXPECT_FALSE(document.variable_kill("b"));
        EXPECT_NE(document.variable_find("b"), nullptr);

        document.constant_set("Name", Var(String("v")));
        // Constants are matched by exact case, unlike keywords and sections.
        EXPECT_NE(document.constant_get("Name"), nullptr);
        EXPECT_EQ(document.constant_get("name"), nullptr);
    }

    // A page builder that writes each element into the page of the topic being laid out, as the layout does.
    class PageWriter : public FakePage {
    public:
        // Must be set before the first element arrives, since element_add uses it unchecked. The
        // document is not owned.
        YRFDocument* document = nullptr;

        // Passes the element to the fake page first, then copies its kind and box into the page of
        // the current topic. The result is the index in the topic's page, not in the fake's list,
        // or -1 if the current topic has no page.
        int32_t element_add(const YRFElement& element) override
        {
            FakePage::element_add(element);
            RecordedDrawing* page = document->topic_page_get(document->current_topic());
            if (!page)
                return -1;
            DrawItem item;
            // The kind is copied without a mapping, so the DRAW_PEN check below relies on the pen
            // having the same number among elements and drawing items.
            item.kind = element.kind;
            item.rect = Rect(element.left, element.top, element.right, element.bottom);
            page->item_add(item);
            return page->item_count() - 1;
        }
    };

    TEST(YRFDocumentModel, TopicPagesAndReadiness)
    {
        MarkupFixture fixture;
        PageWriter writer;
        writer.document = &fixture.document;
        fixture.document.set_page_builder(&writer);
        YRFDocument& document = fixture.document;

        ASSERT_TRUE(fixture.compile("\\pen2,\"#FF0000\",1\\pen one\\topic two"));
        ASSERT_EQ(document.topic_count(), 2);
        // Out of range: no page, and nothing to lay out.
        for (int32_t n : { -1, 2, YRF_TOPIC_NONE }) {
            SCOPED_TRACE(n);
            EXPECT_EQ(document.topic_page_get(n), nullptr);
            EXPECT_TRUE(document.topic_page_ready(n));
        }
        // Fresh topics have empty pages; asking does not make their layout records.
        EXPECT_FALSE(document.topic_page_ready(0));
        EXPECT_FALSE(document.topic_page_ready(1));
        EXPECT_EQ(document.topic_get(1)->layout, nullptr);
        EXPECT_TRUE(document.topic_get(0)->page_heights.empty());
        EXPECT_EQ(document.topic_get(0)->printed_height, 0);

        document.format_begin(0, false);
        MemoryStream* body = document.topic_body_get(0);
        ASSERT_NE(body, nullptr);
        // Commands are read from the stream's current position, so the body has to be rewound
        // before it is run.
        body->seek(0);
        ASSERT_TRUE(document.commands_run(*body));
        document.flush();
        const RecordedDrawing* page = document.topic_page_get(0);
        ASSERT_NE(page, nullptr);
        // The word "one" adds no item, because PageWriter copies only what comes through
        // element_add.
        ASSERT_EQ(page->item_count(), 2); // the pen and the pen reset
        EXPECT_EQ(page->item_get(0).kind, DRAW_PEN);
        EXPECT_TRUE(document.topic_page_ready(0));
        EXPECT_FALSE(document.topic_page_ready(1)); // only the topic laid out
        EXPECT_EQ(document.topic_page_get(1)->item_count(), 0);

        // Compiling again drops every laid-out page; a reset drops the topics.
        ASSERT_TRUE(fixture.compile("\\pen2,\"#FF0000\",1\\pen one"));
        EXPECT_FALSE(document.topic_page_ready(0));
        EXPECT_EQ(document.topic_page_get(0)->item_count(), 0);
        document.reset();
        EXPECT_EQ(document.topic_page_get(0), nullptr);
        // Topic 0 existed a moment ago and was not ready; now it is out of range and so has
        // nothing to lay out.
        EXPECT_TRUE(document.topic_page_ready(0));
    }

    TEST(YRFDocumentModel, ReducedPictureSize)
    {
        struct Row {
            int32_t width;
            int32_t height;
            int32_t new_width;
            int32_t new_height;
        };
        // The width decides and the height follows in proportion: 500 * 554 / 1000 = 277. For 423
        // the excess over 420 is 3, and 3^0.77 is about 2.3, cut to 2, which gives 422. A width of
        // 422 is still kept as it is.
        const Row rows[] = {
            { 422, 100, 422, 100 },
            { 300, 50, 300, 50 },
            { 1000, 500, 554, 277 }, // 420 + 134 (580^0.77 = 134.2)
            { 423, 423, 422, 422 },
        };
        for (const Row& row : rows) {
            SCOPED_TRACE(row.width);
            int32_t width = 0;
            int32_t height = 0;
            yrf_image_reduced_size(row.width, row.height, width, height);
            EXPECT_EQ(width, row.new_width);
            EXPECT_EQ(height, row.new_height);
        }
    }

} // namespace

} // namespace yrf_document_test
