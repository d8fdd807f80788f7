// The RTF reader (paragraphs, styles, colours, escapes, skipped destinations, links, limits) and the
// layout of what it read into a rendition.

#include "framework/dialogs/text/rich_text.h"
#include "framework/drawing/canvas.h"
#include "framework/drawing/font_spec.h"
#include "tests/window/window_fixture.h"

#include <gtest/gtest.h>
#include <string>

namespace rich_text_test {

namespace {

    // Gives the narrow text of the whole document, its paragraphs joined by CR LF, as a C string
    // that would end at an embedded zero.
    std::string text_of(const RichTextDocument& document)
    {
        return document.text_get().data();
    }

    TEST(RtfReaderTest, ReadsParagraphsStylesAndColours)
    {
        RichTextDocument doc;
        ASSERT_TRUE(
            rtf_read(String("{\\rtf1\\ansi{\\fonttbl{\\f0 Arial;}}{\\colortbl;\\red255\\green0\\blue0;}"
                            "Plain {\\b bold} \\i italic\\i0  {\\ul under}\\par\\cf1 red\\par}"),
                doc));
        // Two paragraph marks give three paragraphs: the last mark opens an empty one, which is
        // why the text ends in a line break.
        ASSERT_EQ(doc.paragraphs.size(), 3u);
        EXPECT_EQ(text_of(doc), "Plain bold italic under\r\nred\r\n");
        const std::vector<RichTextRun>& runs = doc.paragraphs[0].runs;
        // The runs are Plain with its blank, bold, a blank, italic and what follows. One blank
        // after a control word only ends that word, so of the two after \i0 just the second is
        // text.
        ASSERT_GE(runs.size(), 4u);
        EXPECT_STREQ(runs[1].text.data(), "bold");
        EXPECT_EQ(runs[1].font_flags, FONT_BOLD);
        EXPECT_EQ(runs[3].font_flags, FONT_ITALIC);
        ASSERT_EQ(doc.paragraphs[1].runs.size(), 1u);
        // The colour table's first entry is the empty one before the first semicolon, so \cf1
        // means the red that follows it.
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
            { "{\\rtf1 \\u233?t\\u8364?}", "\xE9t\x80" },
            { "{\\rtf1 \\u954?\\u945?}", "??" },
            { "{\\rtf1 A\\emdash B}",
                "A\x97"
                "B" },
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

    // Characters outside Windows-1252 are kept as UTF-16, and the narrow copy stays unit for unit with it.
    TEST(RtfReaderTest, KeepsCharactersOutsideWindows1252AsUtf16)
    {
        struct Row {
            const char* rtf;
            const char16_t* wide;
            const char* narrow;
        };
        const Row rows[] = {
            { "{\\rtf1\\uc1 \\u922?\\u945?\\u955?\\u951?\\u956?\\u941?\\u961?\\u945?}",
                u"\u039A\u03B1\u03BB\u03B7\u03BC\u03AD\u03C1\u03B1", "????????" },
            { "{\\rtf1 \\u26085?\\u26412?\\u35486? caf\\'e9}", u"\u65E5\u672C\u8A9E caf\u00E9",
                "??? caf\xE9" },
            { "{\\rtf1 \\u8364? \\'80 \\emdash}", u"\u20AC \u20AC \u2014", "\x80 \x80 \x97" },
            { "{\\rtf1\\uc2 \\u-10179\\'3f\\'3f\\u-8704\\'3f\\'3f!}", u"\U0001F600!",
                "??"
                "!" },
            { "{\\rtf1\\uc0 \\u1046 x}", u"\u0416x", "?x" },
        };
        for (const Row& row : rows) {
            SCOPED_TRACE(row.rtf);
            RichTextDocument doc;
            ASSERT_TRUE(rtf_read(String(row.rtf), doc));
            EXPECT_EQ(doc.text_wide_get(), std::u16string(row.wide));
            EXPECT_EQ(text_of(doc), row.narrow);
            // The text as a whole could agree while a single run did not, so the two lengths are
            // compared run by run.
            for (const RichTextParagraph& paragraph : doc.paragraphs)
                for (const RichTextRun& run : paragraph.runs)
                    EXPECT_EQ(size_t(run.text.length()), run.wide.size());
        }
    }

    TEST(RtfReaderTest, FindsLinksAndSplitsRunsAroundThem)
    {
        RichTextDocument doc;
        ASSERT_TRUE(rtf_read(String("{\\rtf1 See https://example.org/a and mailto:x@example.org.}"), doc));
        // An address is found in plain text, without any link field in the RTF, and it gets a run
        // of its own even though the formatting does not change.
        ASSERT_EQ(doc.links.size(), 2u);
        EXPECT_STREQ(doc.links[0].data(), "https://example.org/a");
        const std::vector<RichTextRun>& runs = doc.paragraphs[0].runs;
        ASSERT_GE(runs.size(), 3u);
        EXPECT_STREQ(runs[0].text.data(), "See ");
        EXPECT_EQ(runs[0].link, RICH_TEXT_NO_LINK);
        EXPECT_STREQ(runs[1].text.data(), "https://example.org/a");
        // The run's link is an index into the document's list of links, so 0 is the first address.
        EXPECT_EQ(runs[1].link, 0);
    }

    TEST(RtfReaderTest, RefusesWhatIsNotRtfOrBreaksALimit)
    {
        std::string deep = "{\\rtf1 ";
        // The opening group counts too, so RTF_MAX_DEPTH + 2 groups are open at the end. The text
        // is never closed, but that alone would not refuse it, as the next test shows.
        for (int i = 0; i < RTF_MAX_DEPTH + 1; ++i)
            deep += "{";
        // In order: nothing at all, no group, a wrong first control word, a closing brace before
        // any group, and too many levels.
        const char* bad[] = { "", "plain text", "{\\rtx1 a}", "}{\\rtf1 a}", deep.c_str() };
        for (const char* text : bad) {
            // Shortens the trace, since the deeply nested text would otherwise fill the failure
            // message.
            SCOPED_TRACE(std::string(text).substr(0, 20));
            RichTextDocument doc;
            // Puts in a paragraph beforehand, so that an empty document afterwards proves that the
            // reader cleared it.
            doc.paragraphs.emplace_back();
            EXPECT_FALSE(rtf_read(String(text), doc));
            EXPECT_TRUE(doc.paragraphs.empty()) << "the document is left empty";
        }
    }

    TEST(RtfReaderTest, AnUnclosedDocumentKeepsWhatWasRead)
    {
        RichTextDocument doc;
        ASSERT_TRUE(rtf_read(String("{\\rtf1 half a \\b document"), doc));
        EXPECT_EQ(text_of(doc), "half a document");
    }

    class RichTextLayoutTest : public FrameworkTest { };

    TEST_F(RichTextLayoutTest, WrapsWordsToTheWidthAndNumbersLinks)
    {
        RichTextDocument doc;
        ASSERT_TRUE(
            rtf_read(String("{\\rtf1 one two three four five six seven eight nine ten www.example.org\\par "
                            "second}"),
                doc));
        MemoryCanvas measure;
        ASSERT_TRUE(measure.dc_create_screen_compatible());
        // Layout works in twips, 1440 to the inch, so the measuring canvas must use the same unit.
        measure.mapping_twips_set();
        Rendition rendition;
        const int32_t width = 1440 * 2; // two inches
        // With 100 twips kept free on each side, text must lie between 100 and 2880 - 100 = 2780.
        rich_text_layout(doc, rendition, width, 100, 100, measure, String("Liberation Serif"));
        int32_t tops = 0, last_top = -1, links = 0;
        for (int32_t i = 0; i < rendition.item_count(); ++i) {
            const DrawItem& item = rendition.item_get(i);
            if (item.kind != DRAW_TEXT)
                continue;
            EXPECT_GE(item.rect.left, 100);
            EXPECT_LE(item.rect.right, width - 100) << item.text.data();
            // A line is counted when the top edge changes from one text item to the next, which
            // relies on the items being stored line by line.
            if (item.rect.top != last_top) {
                ++tops;
                last_top = item.rect.top;
            }
            // The document has a single link, index 0 in its own list, and the items made from it
            // carry the number 2.
            if (item.link == 2)
                ++links;
        }
        EXPECT_GE(tops, 3) << "the first paragraph wraps; the second starts a line of its own";
        EXPECT_EQ(links, 1);
        EXPECT_GT(rendition.content_bottom, 0);
    }

    // Greek words are laid out as UTF-16 text items holding their own characters, measured as such (each
    // word as wide as the same word drawn in UTF-16, not as the narrow '?' stand-ins), and wrapped.
    TEST_F(RichTextLayoutTest, TextOutsideWindows1252BecomesUtf16ItemsMeasuredAsDrawn)
    {
        RichTextDocument doc;
        const std::u16string word = u"\u039A\u03B1\u03BB\u03B7\u03BC\u03AD\u03C1\u03B1"; // Kalimera
        std::string rtf = "{\\rtf1\\uc1 ";
        for (int i = 0; i < 12; ++i) {
            for (char16_t unit : word)
                rtf += "\\u" + std::to_string(int(unit)) + "?";
            rtf += " ";
        }
        // Ends with text that Windows-1252 could hold, to show that such text gets a UTF-16 form
        // as well.
        rtf += "\\u8364?5}";
        ASSERT_TRUE(rtf_read(String(rtf.c_str()), doc));
        MemoryCanvas measure;
        ASSERT_TRUE(measure.dc_create_screen_compatible());
        measure.mapping_twips_set();
        const String face("Liberation Serif");
        Rendition rendition;
        const int32_t width = 1440 * 3;
        rich_text_layout(doc, rendition, width, 0, 0, measure, face);
        // The widths below are only comparable with the layout in the same face and size. The RTF
        // sets no size, and its default is 12 points.
        ASSERT_NE(measure.font_push(FontSpec(face, 12.0, 0), false), nullptr);
        const int32_t word_width = measure.text_width_gdi_wide_get(word.data(), int32_t(word.size()));
        const int32_t stand_in_width = measure.text_width_gdi_get("????????", 8);
        measure.font_pop();
        ASSERT_NE(word_width, stand_in_width);
        int32_t words = 0, tops = 0, last_top = -1;
        for (int32_t i = 0; i < rendition.item_count(); ++i) {
            const DrawItem& item = rendition.item_get(i);
            if (item.kind != DRAW_TEXT)
                continue;
            ASSERT_TRUE(item.is_wide());
            EXPECT_EQ(size_t(item.text.length()), item.wide.size());
            EXPECT_LE(item.rect.right, width);
            if (item.rect.top != last_top) {
                ++tops;
                last_top = item.rect.top;
            }
            if (item.wide == word + u" ") {
                ++words;
                // The run's rectangle is the word and its blank, measured as UTF-16.
                EXPECT_GT(item.rect.width(), word_width);
                // Leaves at most a quarter of the word's width for the blank, so an item with
                // wrong widths fails even when it is wide enough.
                EXPECT_LT(item.rect.width(), word_width + word_width / 4);
            }
        }
        // Each of the twelve words must come out as one item with its blank; a word cut in two or
        // joined with its neighbour would lower the count.
        EXPECT_EQ(words, 12);
        EXPECT_GE(tops, 3) << "twelve words wrap at three inches";
        const DrawItem* last = rendition.last_of_kind(DRAW_TEXT);
        ASSERT_NE(last, nullptr);
        EXPECT_EQ(last->wide, u"\u20AC5");
        // The narrow text is split before the 5, which is a hex digit and would otherwise be taken
        // into the escape.
        EXPECT_STREQ(last->text.data(),
            "\x80"
            "5");
    }

} // namespace

} // namespace rich_text_test
