// The program's help document as the build compiles it.

#include "framework/drawing/canvas.h"
#include "framework/drawing/dib_bitmap.h"
#include "framework/drawing/image_file.h"
#include "framework/help/yrf_document.h"
#include "framework/help/yrf_drawing_canvas.h"
#include "tests/help/yrf_test_support.h"
#include "tests/os/gdi_test_support.h"

#include <cstdlib>
#include <gtest/gtest.h>
#include <set>
#include <string>

namespace help_document_test {

namespace {

    // Loads the compiled help document anew for each test and checks that a reader can get around
    // in it: keywords resolve, every topic lays out with links that lead somewhere, and a word
    // search gives the expected topics. SetUp gives the document a fake canvas, so most tests need
    // no real drawing surface. The last test swaps in a canvas over a bitmap surface, lays two
    // topics out again for it and counts the pixels they leave.
    struct HelpDocument : testing::Test {
        FakeCanvas canvas;
        // Members are destroyed in reverse order, so the canvas whose address SetUp hands over
        // outlives the document.
        YRFDocument document;

        void SetUp() override
        {
            document.set_canvas(&canvas);
            // At 15 layout units per pixel this is a page 600 pixels wide.
            document.set_layout_width(9000);
            // A failed assertion here keeps the test body from running, so no test works on a
            // document that did not load.
            ASSERT_TRUE(document.compiled_load_file(String(HELP_DOCUMENT_PATH)));
        }
        // Gives -1 for an entry the contents lack, so the callers' "greater than 0" rejects a
        // missing entry and topic 0 alike.
        int32_t topic_of(const char* entry)
        {
            const YRFTOCKeyword* keyword = document.toc_keyword_find(String(entry));
            return keyword ? keyword->topic : -1;
        }
    };

    TEST_F(HelpDocument, CommandLineTopicIsThereForTheHelpSwitch)
    {
        EXPECT_GT(topic_of("command line parameters"), 0);
        // The keyword list in the next test asks for this one in lower case, so the lookup has to
        // succeed with either spelling.
        EXPECT_NE(yrf_keyword_exists(document, String("Command Line Parameters")), nullptr);
        EXPECT_GT(document.topic_count(), 5);
    }

    TEST_F(HelpDocument, TheProgramsHelpTopicsExist)
    {
        // The keywords the main window's controls and tabs open.
        for (const char* keyword : { "interface", "playlist tab", "songs tab", "details tab",
                 "repetition tab", "keystroke tab", "remote tab", "commercials tab",
                 "generate, play, and save", "generate button", "load playlist", "store playlist",
                 "quick search", "table filter", "default keystroke settings", "server setup", "volume",
                 "commercials", "introduction", "command line parameters", "import menu", "options menu",
                 "playlist menu", "song menu", "search menu", "remote menu", "tools menu" }) {
            SCOPED_TRACE(keyword);
            // Not fatal, so one run names every missing keyword.
            EXPECT_NE(yrf_keyword_exists(document, String(keyword)), nullptr);
        }
    }

    TEST_F(HelpDocument, EveryTopicLaysOutWithoutErrorsAndItsLinksLead)
    {
        for (int32_t n = 0; n < document.topic_count(); ++n) {
            SCOPED_TRACE(n);
            // Fatal because the page and the links are dereferenced below.
            ASSERT_TRUE(document.topic_layout(n, false));
            const RecordedDrawing& page = *document.topic_page_get(n);
            EXPECT_GT(page.item_count(), 0);
            for (int32_t k = 0; k < page.item_count(); ++k)
                EXPECT_LT(page.item_get(k).text.find("YRF ERROR"), 0) << std_string(page.item_get(k).text);
            for (const YRFLink& link : *document.topic_links_get(n)) {
                SCOPED_TRACE(std_string(link.target));
                // The prefix must be there before four characters are skipped: "toc:The Remote
                // menu" becomes "The Remote menu".
                ASSERT_TRUE(link.target.starts_with("toc:"));
                const String entry(link.target.data() + 4);
                EXPECT_GT(topic_of(entry.data()), 0);
            }
        }
    }

    TEST_F(HelpDocument, SearchFindsTheTopicsThatMentionAWord)
    {
        std::vector<String> results;
        document.search(String("hibernate"), results);
        // A set, so neither the order of the results nor a repeated one matters.
        std::set<std::string> found;
        for (const String& result : results)
            found.insert(result.data());
        // The match is exact: another topic that comes to mention the word fails this until it is
        // listed here.
        EXPECT_EQ(found,
            (std::set<std::string> {
                "toc:The remote control", "toc:The Remote menu", "toc:The Options menu" }));
    }

    TEST_F(HelpDocument, TopicsWithATableAndAListAreDrawnOnARealCanvas)
    {
        // Drawn at 96 pixels per inch: 15 layout units per pixel. With YRF_PAGE_PNG set, the pictures are
        // saved there (the name plus "-table.png" and "-list.png") to be looked at.
        struct Row {
            const char* entry;
            const char* name;
            int32_t black_at_least; // table borders are black bands; list bullets black squares
        } const rows[] = { { "the main window", "table", 500 }, { "welcome to tembrola", "list", 7 * 16 } };
        for (const Row& row : rows) {
            SCOPED_TRACE(row.entry);
            os::test::TestSurface surface(640, 900);
            Canvas real;
            real.hdc_set(surface.dc());
            real.mapping_twips_set();
            YRFDrawingCanvas measuring(real);
            document.set_canvas(&measuring);
            // The full width of the surface, 9600 units for 640 pixels.
            document.set_layout_width(640 * 15);
            const int32_t topic = topic_of(row.entry);
            ASSERT_TRUE(document.topic_layout(topic, false));
            document.topic_page_get(topic)->play(&real);
            // Strictly more, so the table needs at least 501 black pixels and the list 113.
            EXPECT_GT(surface.count(0x000000), row.black_at_least);
            EXPECT_GT(surface.count(0x794E1F), 0); // the heading's colour
            if (const char* prefix = std::getenv("YRF_PAGE_PNG")) {
                DibBitmap captured;
                ASSERT_TRUE(captured.hbitmap_load(surface.bitmap(), os::DeviceContextHandle {}, 24));
                ASSERT_TRUE(
                    image_save(String((std::string(prefix) + "-" + row.name + ".png").c_str()), captured));
            }
        }
    }

} // namespace

} // namespace help_document_test
