// Replaying recorded drawings into a bitmap (clipping, state changes, font reuse) and taking their
// text back out by rectangle, by selection and by lines.

#include "framework/drawing/canvas.h"
#include "framework/drawing/recorded_drawing.h"
#include "framework/os/drawing/gdi.h"

#include <gtest/gtest.h>
#include <string>

namespace recorded_drawing_test {

namespace {

    // Fills a text item by hand for item_add, which lets a test record exactly what it needs, an
    // empty string included. Widths stay empty unless the test depends on known advances.
    DrawItem text_item(const char* text, Rect rect, std::vector<int32_t> widths = {})
    {
        DrawItem item;
        item.kind = DRAW_TEXT;
        item.text = String(text);
        item.rect = rect;
        item.widths = std::move(widths);
        return item;
    }

    // The colour set here is the item's own; pens and brushes carry theirs in item.pen and
    // item.brush, which the caller fills in afterwards.
    DrawItem plain(int32_t kind, Rect rect = {}, Color color = Color(0))
    {
        DrawItem item;
        item.kind = kind;
        item.rect = rect;
        item.color = color;
        return item;
    }

    // A 200 x 100 white bitmap with a canvas on it.
    class Page {
    public:
        Page()
        {
            m_bitmap = os::bitmap_create(200, 100, 32);
            m_dc = os::dc_create_for_bitmap(m_bitmap);
            const os::BrushHandle white = os::brush_solid_create(0xFFFFFF);
            os::fill_rect(m_dc, os::Rect { 0, 0, 200, 100 }, white);
            os::object_delete(os::object_of(white));
            canvas.hdc_set(m_dc);
        }
        ~Page()
        {
            // The order matters. The canvas has to let go of the dc while it still exists, and its
            // own destructor runs after this body, which is too late. The dc goes before the
            // bitmap because GDI does not delete a bitmap that is still selected into a dc.
            canvas.release();
            os::dc_delete(m_dc);
            os::object_delete(os::object_of(m_bitmap));
        }
        uint32_t pixel(int x, int y) const { return os::pixel_get(m_dc, x, y) & 0xFFFFFF; }
        os::DeviceContextHandle dc() const { return m_dc; }
        Canvas canvas;

    private:
        os::BitmapHandle m_bitmap {};
        os::DeviceContextHandle m_dc {};
    };

    TEST(RecordedDrawing, ItemsOutsideTheClipRangeAreNotReplayed)
    {
        for (bool strict : { false, true }) {
            Page page;
            // The clip box covers rows 20 to 79, its lower bound being exclusive as in GDI, while
            // an item's Rect includes its bottom row: 0 to 19 ends one row short of the box.
            os::clip_rect_intersect(page.dc(), 0, 20, 200, 80);
            RecordedDrawing d;
            d.strict_clipping = strict;
            d.item_add(plain(DRAW_FILL, Rect(0, 0, 9, 19), Color(0x0000FF))); // just above the clip box
            d.item_add(plain(DRAW_FILL, Rect(20, 10, 29, 30), Color(0x00FF00))); // crosses its top edge
            d.item_add(plain(DRAW_FILL, Rect(40, 30, 49, 40), Color(0xFF0000))); // inside
            d.play(&page.canvas);
            EXPECT_EQ(page.pixel(5, 10), 0xFFFFFFu);
            // The item on rows 10 to 30 straddles the top of the box. Without strict clipping it
            // is drawn and leaves its part from row 20 down; with it, an item that is not wholly
            // inside is left out, so even row 25 stays white.
            EXPECT_EQ(page.pixel(25, 25), strict ? 0xFFFFFFu : 0x00FF00u) << strict;
            EXPECT_EQ(page.pixel(25, 15), 0xFFFFFFu); // cut to the clip box
            EXPECT_EQ(page.pixel(45, 35), 0xFF0000u);
        }
    }

    TEST(RecordedDrawing, TheOffsetMovesEveryItem)
    {
        Page page;
        RecordedDrawing d;
        // The offset is taken away from the coordinates: columns 110 to 119 become 10 to 19.
        d.offset = Point { 100, 0 };
        d.item_add(plain(DRAW_FILL, Rect(110, 10, 119, 19), Color(0x123456)));
        d.play(&page.canvas);
        EXPECT_EQ(page.pixel(15, 15), 0x123456u);
    }

    TEST(RecordedDrawing, ConsecutiveTextWithTheSameFontSelectsItOnce)
    {
        Page page;
        RecordedDrawing d;
        FontSpec big = d.default_font;
        big.size = 14;
        d.font_add(big);
        d.font_add(big); // the same spec: not added again
        EXPECT_EQ(d.item_count(), 1);
        d.item_add(text_item("One", Rect(0, 0, 100, 20)));
        // The text recorded in between does not matter to the comparison, so this request adds
        // nothing and the list ends up with one font and two runs.
        d.font_add(big);
        d.item_add(text_item("Two", Rect(0, 30, 100, 50)));
        d.play(&page.canvas);
        EXPECT_EQ(d.font_selections_get(), 2); // the default, then the 14-point font
        bool inked = false;
        for (int x = 0; x < 60 && !inked; ++x)
            for (int y = 0; y < 20 && !inked; ++y)
                inked = page.pixel(x, y) != 0xFFFFFF;
        EXPECT_TRUE(inked);
    }

    TEST(RecordedDrawing, JustifiedTextSpreadsTheFontsAdvancesOverTheRectangle)
    {
        for (bool justified : { false, true }) {
            Page page;
            RecordedDrawing d;
            DrawItem item = text_item("A B", Rect(0, 0, 189, 30));
            if (justified)
                item.kind = DRAW_TEXT_JUSTIFIED;
            d.item_add(item);
            d.play(&page.canvas);
            auto inked = [&](int from, int to) {
                for (int x = from; x <= to; ++x)
                    for (int y = 0; y <= 30; ++y)
                        if (page.pixel(x, y) != 0xFFFFFF)
                            return true;
                return false;
            };
            EXPECT_TRUE(inked(0, 20)) << justified;
            // Justified, each of the three characters takes a third of the room left: "B" starts past 100.
            EXPECT_EQ(inked(100, 199), justified);
        }
    }

    // A UTF-16 run draws its own characters: Greek capitals are not the question marks of its narrow copy,
    // which is what its text reads as.
    TEST(RecordedDrawing, Utf16RunsDrawTheirOwnCharacters)
    {
        Page greek, stand_in, again;
        RecordedDrawing d;
        FontSpec big = d.default_font;
        big.size = 28;
        d.font_add(big);
        ASSERT_NE(d.text_add_wide(
                      Rect(0, 0, 199, 60), u"\u03A9\u03A3\u03A8", TEXT_LENGTH_TO_TERMINATOR, nullptr, 0),
            nullptr);
        d.play(&greek.canvas);
        RecordedDrawing narrow;
        narrow.font_add(big);
        ASSERT_NE(
            narrow.text_add(Rect(0, 0, 199, 60), "???", TEXT_LENGTH_TO_TERMINATOR, nullptr, 0), nullptr);
        narrow.play(&stand_in.canvas);
        // The same list is played again on a fresh page and must give the same pixels, so a replay
        // may not leave anything in the list that changes the next one.
        d.play(&again.canvas);
        int32_t inked = 0, differing = 0, unsteady = 0;
        for (int x = 0; x < 200; ++x)
            for (int y = 0; y < 60; ++y) {
                inked += greek.pixel(x, y) != 0xFFFFFF;
                differing += greek.pixel(x, y) != stand_in.pixel(x, y);
                unsteady += greek.pixel(x, y) != again.pixel(x, y);
            }
        EXPECT_GT(inked, 100);
        // A run drawn from its narrow copy would match the question marks and give 0 here. A third
        // of the ink is asked for, not all of it, because glyphs on the two pages may overlap.
        EXPECT_GT(differing, inked / 3);
        EXPECT_EQ(unsteady, 0);
        std::string text;
        d.text_in_rect_get(Rect(0, 0, 199, 60), text);
        EXPECT_EQ(text, "???");
    }

    TEST(RecordedDrawing, PensAndBrushesShapeTheirItems)
    {
        Page page;
        RecordedDrawing d;
        DrawItem brush = plain(DRAW_BRUSH);
        brush.brush.kind = BRUSH_KIND_SOLID;
        brush.brush.color = Color(0x00FF00);
        d.item_add(brush);
        DrawItem pen = plain(DRAW_PEN);
        pen.pen.color = Color(0x0000FF);
        pen.pen.width = 1;
        d.item_add(pen);
        // Pen and brush must be recorded before this item to apply to it. The brush fills it,
        // giving green at (20, 20), and the pen draws its edge, giving 0x0000FF at (10, 20). The
        // bullet further down shows its own colour instead.
        d.item_add(plain(DRAW_RECT, Rect(10, 10, 29, 29)));
        d.item_add(plain(DRAW_LINE, Rect(50, 5, 50, 40)));
        d.item_add(plain(DRAW_BULLET, Rect(80, 10, 89, 19), Color(0xFF0000)));
        d.play(&page.canvas);
        EXPECT_EQ(page.pixel(20, 20), 0x00FF00u);
        EXPECT_EQ(page.pixel(10, 20), 0x0000FFu);
        EXPECT_EQ(page.pixel(50, 20), 0x0000FFu);
        EXPECT_EQ(page.pixel(84, 14), 0xFF0000u);
    }

    TEST(RecordedDrawing, NothingWithoutCanvasOrItems)
    {
        RecordedDrawing d;
        d.play(nullptr);
        Page page;
        d.play(&page.canvas);
        // Playing an empty list does not even select the default font, which otherwise counts as
        // the first selection.
        EXPECT_EQ(d.font_selections_get(), 0);
        EXPECT_STREQ(d.default_font.face.data(), "Arial");
    }

    TEST(RecordedDrawingText, LineBreaksFollowTheDistanceBetweenTops)
    {
        RecordedDrawing d;
        d.item_add(text_item("first", Rect(0, 0, 100, 11)));
        d.item_add(text_item("second", Rect(0, 30, 100, 41))); // trunc(30 x 1.02) / 12 = 2
        d.item_add(plain(DRAW_BULLET, Rect(0, 44, 5, 49)));
        // This top is 12 below that of "second": trunc(12 x 1.02) / 12 = 1 line break. The bullet
        // recorded before it sits 2 rows lower, yet both come out on one line, the bullet as byte
        // B7 and a blank.
        d.item_add(text_item("third", Rect(10, 42, 100, 53)));
        std::string text;
        d.text_in_rect_get(Rect(0, 0, 200, 200), text);
        EXPECT_EQ(text, "first\r\n\r\nsecond\r\n\xB7 third");
    }

    TEST(RecordedDrawingText, RectanglesCutTextByItsAdvances)
    {
        RecordedDrawing d;
        // Advances of 10 put a at 0, b at 10, c at 20 and d at 30. A letter cut by the left edge
        // is taken whole, and one starting exactly on the right edge is left out.
        d.item_add(text_item("abcdef", Rect(0, 0, 59, 11), { 10, 10, 10, 10, 10, 10 }));
        std::string text;
        d.text_in_rect_get(Rect(15, 0, 40, 11), text); // b (10..20) reaches 15; e starts at 40
        EXPECT_EQ(text, "bcd");
    }

    TEST(RecordedDrawingText, SelectionsReadInOrderAndEndInOneLineBreak)
    {
        RecordedDrawing d;
        d.item_add(text_item("Hello world", Rect(0, 0, 100, 11)));
        d.item_add(plain(DRAW_TAB));
        d.item_add(text_item("again", Rect(110, 0, 200, 11)));
        d.item_add(plain(DRAW_LINE_BREAK));
        d.item_add(plain(DRAW_LINE_BREAK));
        // The empty run at index 5 gives the selection an end that lies after both line breaks,
        // which then shrink to the single one expected.
        d.item_add(text_item("", Rect(0, 20, 10, 31)));
        std::string forward;
        // A position is an item and a character in it: { 0, 6 } is the w of "world".
        ASSERT_TRUE(d.selection_text_get({ 0, 6 }, { 5, 0 }, forward));
        EXPECT_EQ(forward, "world\tagain\r\n");
        std::string backward;
        ASSERT_TRUE(d.selection_text_get({ 5, 0 }, { 0, 6 }, backward));
        EXPECT_EQ(backward, forward);
        std::string part;
        // Ends given in reverse are put in order, and the later one is exclusive: characters 2 to
        // 7 are read, and the r at 8 is not.
        ASSERT_TRUE(d.selection_text_get({ 0, 8 }, { 0, 2 }, part));
        EXPECT_EQ(part, "llo wo");
        std::string none;
        // The list has six items, so an end in item 9 makes the call report failure.
        EXPECT_FALSE(d.selection_text_get({ 0, 0 }, { 9, 0 }, none));
    }

    TEST(RecordedDrawingText, LinesJoinItemsOfTheSameTop)
    {
        RecordedDrawing d;
        d.item_add(text_item("a", Rect(0, 0, 10, 11)));
        d.item_add(text_item("b", Rect(20, 0, 30, 11)));
        d.item_add(text_item("c", Rect(0, 20, 10, 31)));
        d.item_add(text_item("d", Rect(0, 50, 10, 61)));
        std::vector<std::string> lines;
        d.lines_in_range_get(40, 0, lines);
        // With 40 and 0 passed, tops 0 and 20 are taken and top 50 is not. The first two items
        // share a top and are joined without a blank, although their rectangles lie apart.
        EXPECT_EQ(lines, (std::vector<std::string> { "ab", "c" }));
    }

} // namespace

} // namespace recorded_drawing_test
