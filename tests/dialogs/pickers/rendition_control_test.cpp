// The rendition pane: highlight colours, search marks by term, selection by the mouse in time and
// distance, select all and copy, and the keys on an empty pane.

#include "framework/desktop/clipboard.h"
#include "framework/dialogs/pickers/rendition_control.h"
#include "framework/os/window/clock.h"
#include "framework/window/keyboard.h"
#include "framework/window/message_table.h"
#include "tests/controls/controls_fixture.h"

#include <gtest/gtest.h>
#include <memory>
#include <string>
#include <vector>

namespace rendition_control_test {

namespace {

    // A null data pointer must not reach the std::string constructor, so a text without data comes
    // back as an empty string that the tests can compare.
    std::string clip_text()
    {
        String text;
        wnd::clipboard_text_get(text);
        return text.data() ? text.data() : "";
    }

    // Two runs on two lines, each 1,440 units wide, with per-character advances so that places are exact.
    void rendition_fill(Rendition& rendition, const std::vector<const char*>& lines)
    {
        // Earlier runs are dropped first, so the first line given is run 0 and starts at the top.
        rendition.clear();
        int32_t top = 0;
        for (const char* line : lines) {
            const int32_t n = int32_t(std::strlen(line));
            // Every character is 60 units wide, so character i of a run starts at i * 60 and the
            // tests can work out places without measuring a font.
            std::vector<int32_t> advances(size_t(n), 60);
            // The right and bottom edges are inclusive: the 16 characters of "Alpha beta gamma"
            // give a rect from 0 to 959, and the first line takes 0 to 239 so that the next starts
            // at 240.
            rendition.text_add(Rect(0, top, n * 60 - 1, top + 239), line, n, advances.data(), 0);
            // Each line closes its own paragraph, which keeps the lines apart when the text is
            // taken out again.
            rendition.paragraph_end_add();
            top += 240;
        }
    }

    // The pane is tested without a dialog: it is attached to a visible host window, sized and laid
    // out before each test. A test fills the rendition and then hands the pane its address, so the
    // rendition must stay alive while the pane refers to it.
    class RenditionControlTest : public FrameworkTest {
    protected:
        void SetUp() override
        {
            FrameworkTest::SetUp();
            window = std::make_unique<HostWindow>(journal);
            // A fatal failure here ends the set-up, and the test framework then skips the test
            // body, so no test runs on a window that did not open.
            ASSERT_TRUE(window->open_visible());
            pane.window_set(window.get());
            pane.rect_set(Rect(0, 0, 279, 179));
            pane.layout();
        }
        void TearDown() override
        {
            // The pane lets go of the rendition and the window before either is destroyed. Members
            // die in reverse order, so the rendition would otherwise go before the pane that was
            // given its address.
            pane.rendition_set(nullptr);
            pane.window_set(nullptr);
            window.reset();
            FrameworkTest::TearDown();
        }
        // A press and release at pane pixels, `held_ms` apart on the window system's clock.
        void drag(Point from, Point to, uint32_t held_ms)
        {
            const Rect c = pane.bounds_get();
            // Both ends get the same offset of 2, so the distance dragged is exactly the
            // difference between the two points.
            pane.mouse_left_down(c.left + from.x + 2, c.top + from.y + 2, 0);
            // The clock is moved by hand between press and release, so the held time is exact and
            // the test does not wait.
            clock().advance(held_ms);
            pane.mouse_move(c.left + to.x + 2, c.top + to.y + 2, INPUT_LEFT_BUTTON);
            pane.mouse_left_up(c.left + to.x + 2, c.top + to.y + 2, 0);
        }
        Journal journal;
        std::unique_ptr<HostWindow> window;
        RenditionControl pane;
        Rendition rendition;
    };

    TEST(RenditionHiliteTest, KindsRepeatEveryEight)
    {
        // The colour is chosen by the kind modulo 8: 9 leaves 1.
        EXPECT_EQ(rendition_hilite_color(9), rendition_hilite_color(1));
        EXPECT_EQ(rendition_hilite_color(0), Color(0x6effff));
        EXPECT_EQ(rendition_hilite_color(7), Color(0xbefbad));
    }

    TEST(RenditionHiliteTest, SearchTextsLeaveOutExcludedTerms)
    {
        struct Row {
            const char* search;
            std::vector<std::string> texts;
        };
        // A minus drops its term, or the whole bracketed group after it; quotes keep several words
        // as one text, and a plus is removed from the word it precedes.
        const Row rows[] = {
            { "alpha -beta gamma", { "alpha", "gamma" } },
            { "\"two words\" +must", { "two words", "must" } },
            { "-(a b) c", { "c" } },
        };
        for (const Row& row : rows) {
            SCOPED_TRACE(row.search);
            std::vector<std::string> got;
            for (const String& text : rendition_search_texts(String(row.search)))
                got.emplace_back(text.data());
            EXPECT_EQ(got, row.texts);
        }
    }

    TEST_F(RenditionControlTest, SearchMarksColourTermsByTheirOrderAndMarkOneHitPerRun)
    {
        rendition_fill(rendition, { "Alpha beta gamma", "gamma alpha alpha" });
        pane.rendition_set(&rendition);
        pane.search_marks_set(String("alpha -beta gamma"));
        ASSERT_EQ(pane.search_marks_count(), 4) << "alpha and gamma in each of the two runs";
        for (const RenditionHilite& mark : pane.highlights_get()) {
            // The start and end of a mark are character offsets into its run, with the end
            // exclusive, so their difference is the length.
            const std::string text(
                rendition.item_get(mark.run).text.data() + mark.start, size_t(mark.end - mark.start));
            SCOPED_TRACE(text);
            // The excluded beta takes no number, so gamma has kind 1 and not 2. Matching ignores
            // case, hence both spellings of alpha.
            EXPECT_EQ(mark.kind, (text == "Alpha" || text == "alpha") ? 0 : 1);
            // Both runs start at 0, so the gamma at characters 11 to 16 of the first run spans 660
            // to 960.
            EXPECT_EQ(mark.rect.left, mark.start * 60) << "the run's left edge plus the advances before it";
            EXPECT_EQ(mark.rect.right, mark.end * 60);
        }
        // Marks are not listed run by run: that order would put the first run's gamma, at 11, in
        // this place.
        EXPECT_EQ(pane.highlights_get()[1].start, 6) << "the first alpha of the second run only";
        pane.search_marks_clear();
        EXPECT_EQ(pane.search_marks_count(), 0);
    }

    // In a UTF-16 run laid out without advances, a mark's place is measured on the run's own characters,
    // not on the question marks of its narrow copy.
    TEST_F(RenditionControlTest, MarksInAUtf16RunStandWhereItsCharactersAre)
    {
        rendition.clear();
        // Four omegas and a space come before the word, so the mark must start at character 5.
        const std::u16string line = u"\u03A9\u03A9\u03A9\u03A9 alpha";
        ASSERT_NE(
            rendition.text_add_wide(Rect(0, 0, 2879, 239), line.data(), int32_t(line.size()), nullptr, 0),
            nullptr);
        pane.rendition_set(&rendition);
        pane.search_marks_set(String("alpha"));
        ASSERT_EQ(pane.search_marks_count(), 1);
        MemoryCanvas measure;
        ASSERT_TRUE(measure.dc_create_screen_compatible());
        // The canvas needs the twips mapping and the rendition's default font, or its widths could
        // not be compared with the mark's rect.
        measure.mapping_twips_set();
        ASSERT_NE(measure.font_push(rendition.default_font, false), nullptr);
        const int32_t before = measure.text_width_gdi_wide_get(line.data(), 5);
        const int32_t stand_in = measure.text_width_gdi_get("???? ", 5);
        measure.font_pop();
        // If both widths were equal, the last check would pass whichever text had been measured.
        ASSERT_NE(before, stand_in);
        EXPECT_EQ(pane.highlights_get()[0].start, 5);
        EXPECT_EQ(pane.highlights_get()[0].rect.left, before);
    }

    TEST_F(RenditionControlTest, AShortClickLeavesNoSelection)
    {
        rendition_fill(rendition, { "Alpha beta gamma" });
        pane.rendition_set(&rendition);
        // The 55 pixels are far beyond the distance limit, so only the short time can be what
        // drops the selection.
        drag(Point { 5, 5 }, Point { 60, 5 }, 100);
        EXPECT_FALSE(pane.has_selection()) << "a press under 200 ms";
    }

    TEST_F(RenditionControlTest, ADragKeepsItsSelectionOnlyBeyondThreePixels)
    {
        rendition_fill(rendition, { "Alpha beta gamma" });
        pane.rendition_set(&rendition);
        // Here 300 ms is long enough, which leaves the distance to decide.
        drag(Point { 5, 5 }, Point { 7, 5 }, 300);
        EXPECT_FALSE(pane.has_selection()) << "2 pixels";
        drag(Point { 5, 5 }, Point { 15, 5 }, 300);
        EXPECT_TRUE(pane.has_selection()) << "10 pixels";
        String text;
        ASSERT_TRUE(pane.selection_text_get(text));
        EXPECT_FALSE(text.is_empty());
    }

    TEST_F(RenditionControlTest, SelectAllCopiesTheCleanedText)
    {
        // Bytes 0x96 and 0xAD must come out as hyphens and 0xA0 as a plain space. The second line
        // is split into two literals because a hex escape takes in every hex digit that follows,
        // and the f of "five" is one.
        rendition_fill(rendition,
            { "  one\x96two\xA0three",
                "four\xAD"
                "five  " });
        pane.rendition_set(&rendition);
        // With other text already there, a copy that did nothing would fail the checks below.
        wnd::clipboard_text_set(String("before"), 0);
        EXPECT_TRUE(pane.key_down('A', INPUT_CTRL));
        ASSERT_TRUE(pane.has_selection());
        EXPECT_TRUE(pane.key_down('C', INPUT_CTRL));
        const std::string copied = clip_text();
        // Searching backwards from position 0 can match only at the start, so this also shows that
        // the two leading spaces are gone.
        EXPECT_EQ(copied.rfind("one-two three", 0), 0u) << copied;
        EXPECT_NE(copied.find("four-five"), std::string::npos) << copied;
        EXPECT_NE(copied.back(), ' ');
        EXPECT_TRUE(pane.key_down(KEY_ESCAPE, 0));
        EXPECT_FALSE(pane.has_selection());
    }

    TEST_F(RenditionControlTest, SelectAllAndCopyOnAnEmptyPaneDoNothing)
    {
        wnd::clipboard_text_set(String("kept"), 0);
        // No rendition was given to the pane, so both keys have to cope with having none.
        pane.key_down('A', INPUT_CTRL);
        pane.key_down('C', INPUT_CTRL);
        EXPECT_FALSE(pane.has_selection());
        EXPECT_EQ(clip_text(), "kept");
    }

    TEST_F(RenditionControlTest, BlockModeTakesWholeLines)
    {
        rendition_fill(rendition, { "first line", "second line", "third line" });
        pane.rendition_set(&rendition);
        pane.selection_mode_set(RENDITION_SELECT_BLOCK);
        pane.select_all();
        String text;
        ASSERT_TRUE(pane.selection_text_get(text));
        // Line breaks stand between the lines only; none follows the last.
        EXPECT_STREQ(text.data(), "first line\r\nsecond line\r\nthird line");
    }

} // namespace

} // namespace rendition_control_test
