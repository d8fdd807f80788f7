// The RTF reader (paragraphs, styles, colours, escapes, skipped destinations, links, limits) and the
// layout of what it read into a rendition.

#include "framework/dialogs/rich_text.h"

#include <gtest/gtest.h>

#include "framework/drawing/canvas.h"
#include "framework/drawing/font_spec.h"
#include "tests/window/window_fixture.h"

#include <string>

namespace {

// Copies the text into a std::string, so EXPECT_EQ compares characters and the result does not
// depend on the String that text_get returned.
std::string text_of(const RichTextDocument& document) { return document.text_get().data(); }

TEST(RtfReaderTest, ReadsParagraphsStylesAndColours)
{
    RichTextDocument doc;
    ASSERT_TRUE(rtf_read(String("{\\rtf1\\ansi{\\fonttbl{\\f0 Arial;}}{\\colortbl;\\red255\\green0\\blue0;}"
                                "Plain {\\b bold} \\i italic\\i0  {\\ul under}\\par\\cf1 red\\par}"),
                         doc));
    // Two \par make three paragraphs, since each one opens a new paragraph and the last stays
    // empty. The empty one adds no line end to the text.
    ASSERT_EQ(doc.paragraphs.size(), 3u);
    EXPECT_EQ(text_of(doc), "Plain bold italic under\r\nred\r\n");
    const std::vector<RichTextRun>& runs = doc.paragraphs[0].runs;
    // The plain space between two styles is a run of its own: "Plain ", "bold", " ", "italic".
    // That is why italic has index 3.
    ASSERT_GE(runs.size(), 4u);
    EXPECT_STREQ(runs[1].text.data(), "bold");
    EXPECT_EQ(runs[1].font_flags, FONT_BOLD);
    EXPECT_EQ(runs[3].font_flags, FONT_ITALIC);
    ASSERT_EQ(doc.paragraphs[1].runs.size(), 1u);
    EXPECT_EQ(doc.paragraphs[1].runs[0].color, Color(0x0000FF)) << "red in 0x00BBGGRR";
}

TEST(RtfReaderTest, EscapesSpecialsAndUnicode)
{
    struct Row {
        const char* rtf;
        const char* text;
    };
    const Row rows[] = {
        { "{\\rtf1 caf\\'e9}", "caf\xE9" },
        { "{\\rtf1 a\\{b\\}c\\\\}", "a{b}c\\" },
        { "{\\rtf1 x\\tab y}", "x\ty" },
        { "{\\rtf1 \\u233?t\\u8364?}", "\xE9t?" },
        { "{\\rtf1 A\\emdash B}", "A\x97" "B" },
        { "{\\rtf1 {\\*\\generator hidden;}shown}", "shown" },
        { "{\\rtf1 {\\info{\\title t}}body}", "body" },
    };
    for (const Row& row : rows) {
        SCOPED_TRACE(row.rtf);
        RichTextDocument doc;
        ASSERT_TRUE(rtf_read(String(row.rtf), doc));
        EXPECT_EQ(text_of(doc), row.text);
    }
}

TEST(RtfReaderTest, FindsLinksAndSplitsRunsAroundThem)
{
    RichTextDocument doc;
    ASSERT_TRUE(rtf_read(String("{\\rtf1 See https://example.org/a and mailto:x@example.org.}"), doc));
    ASSERT_EQ(doc.links.size(), 2u);
    EXPECT_STREQ(doc.links[0].data(), "https://example.org/a");
    const std::vector<RichTextRun>& runs = doc.paragraphs[0].runs;
    ASSERT_GE(runs.size(), 3u);
    EXPECT_STREQ(runs[0].text.data(), "See ");
    EXPECT_EQ(runs[0].link, RICH_TEXT_NO_LINK);
    EXPECT_STREQ(runs[1].text.data(), "https://example.org/a");
    // A run's link is an index into the document's links, so 0 is the first address.
    EXPECT_EQ(runs[1].link, 0);
}

TEST(RtfReaderTest, RefusesWhatIsNotRtfOrBreaksALimit)
{
    std::string deep = "{\\rtf1 ";
    // With the opening group already there, this nests deeper than RTF_MAX_DEPTH allows.
    for (int i = 0; i < RTF_MAX_DEPTH + 1; ++i)
        deep += "{";
    const char* bad[] = { "", "plain text", "{\\rtx1 a}", "}{\\rtf1 a}", deep.c_str() };
    for (const char* text : bad) {
        SCOPED_TRACE(std::string(text).substr(0, 20));
        RichTextDocument doc;
        // A leftover paragraph shows that a refused read clears the document and does not merely
        // leave it alone.
        doc.paragraphs.emplace_back();
        EXPECT_FALSE(rtf_read(String(text), doc));
        EXPECT_TRUE(doc.paragraphs.empty()) << "the document is left empty";
    }
}

TEST(RtfReaderTest, AnUnclosedDocumentKeepsWhatWasRead)
{
    RichTextDocument doc;
    ASSERT_TRUE(rtf_read(String("{\\rtf1 half a \\b document"), doc));
    // The missing brace is forgiven, and without a \par the text has no line end.
    EXPECT_EQ(text_of(doc), "half a document");
}

class RichTextLayoutTest : public FrameworkTest {};

TEST_F(RichTextLayoutTest, WrapsWordsToTheWidthAndNumbersLinks)
{
    RichTextDocument doc;
    ASSERT_TRUE(rtf_read(String("{\\rtf1 one two three four five six seven eight nine ten www.example.org\\par "
                                "second}"),
                         doc));
    MemoryCanvas measure;
    ASSERT_TRUE(measure.dc_create_screen_compatible());
    // Text is measured in the same twips as the width and margins given to the layout, so this has
    // to come before it.
    measure.mapping_twips_set();
    Rendition rendition;
    const int32_t width = 1440 * 2; // two inches
    rich_text_layout(doc, rendition, width, 100, 100, measure, String("Liberation Serif"));
    // Counts lines by changes of the top edge; -1 makes the first text item count.
    int32_t tops = 0, last_top = -1, links = 0;
    for (int32_t i = 0; i < rendition.item_count(); ++i) {
        const DrawItem& item = rendition.item_get(i);
        if (item.kind != DRAW_TEXT)
            continue;
        EXPECT_GE(item.rect.left, 100);
        EXPECT_LE(item.rect.right, width - 100) << item.text.data();
        if (item.rect.top != last_top) {
            ++tops;
            last_top = item.rect.top;
        }
        // Number 2 is the first link. One item means the address, found without a scheme, was not
        // split between lines.
        if (item.link == 2)
            ++links;
    }
    EXPECT_GE(tops, 3) << "the first paragraph wraps; the second starts a line of its own";
    EXPECT_EQ(links, 1);
    EXPECT_GT(rendition.content_bottom, 0);
}

} // namespace
