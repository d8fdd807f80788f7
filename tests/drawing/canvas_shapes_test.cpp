/*
 * Draws shapes, arrows, regions and outlined text into memory canvases and checks the outcome by
 * reading single pixels. Rectangles include their right and bottom edges, so Rect(0, 0, 9, 9)
 * covers 10 x 10 pixels. Points and rectangles for arrows are also checked without drawing. The
 * drawing functions return false when they have nothing to draw, and the pen and brush stacks have
 * to be empty again afterwards. The outlined text tests use a larger canvas with a font already
 * pushed, and judge the box around the ink and the colours in it.
 */
#include "framework/drawing/brush.h"
#include "framework/drawing/canvas.h"
#include "framework/drawing/drawing_region.h"
#include "framework/drawing/font_data.h"
#include "framework/drawing/gdi_wrappers.h"
#include "framework/drawing/pen.h"
#include "framework/drawing/shapes.h"
#include "framework/os/drawing/gdi.h"

#include <algorithm>
#include <gtest/gtest.h>

namespace canvas_shapes_test {

namespace {

    constexpr uint32_t WHITE = 0xFFFFFF;

    class ShapesTest : public testing::Test {
    protected:
        void SetUp() override
        {
            ASSERT_TRUE(canvas.create_for(screen_canvas_get(), Size { 64, 64 }));
            clear();
        }
        // The bitmap's first contents are not relied on: clearing to white gives untouched pixels
        // a known value.
        void clear() { gdi::fill_rect_color(canvas.hdc_get(), Rect(0, 0, 63, 63), Color(WHITE)); }
        uint32_t at(int32_t x, int32_t y) const { return os::pixel_get(canvas.hdc_get(), x, y); }

        MemoryCanvas canvas;
    };

    TEST_F(ShapesTest, WideOutlineStaysInsideTheRectangle)
    {
        Pen pen;
        // Three pixels wide and kept inside, the left side covers columns 0 to 2. Column 3 is
        // therefore white again, and so is column 10, just past the right edge.
        pen.solid_create(Color(255, 0, 0), 3);
        ASSERT_TRUE(rect_outline_draw(canvas, Rect(0, 0, 9, 9), pen));
        EXPECT_EQ(at(0, 5), Color(255, 0, 0).value());
        EXPECT_EQ(at(9, 5), Color(255, 0, 0).value());
        EXPECT_EQ(at(2, 5), Color(255, 0, 0).value());
        EXPECT_EQ(at(3, 5), WHITE);
        EXPECT_EQ(at(10, 5), WHITE);
        EXPECT_EQ(canvas.pen_stack_depth(), 0);
        EXPECT_EQ(canvas.brush_stack_depth(), 0);
    }

    TEST_F(ShapesTest, BorderBandsWhenThickerThanHalf)
    {
        // The rectangle is 6 rows high and two bands of 4 need 8, so the bands meet and leave no
        // gap from top to bottom.
        ASSERT_TRUE(border_fill(canvas, Rect(0, 0, 9, 5), Color(0, 0, 255), 4));
        EXPECT_EQ(at(5, 0), Color(0, 0, 255).value());
        EXPECT_EQ(at(5, 5), Color(0, 0, 255).value());
        EXPECT_FALSE(border_fill(canvas, Rect(0, 0, 9, 5), Color(0, 0, 255), 0));
        clear();
        // Two pixels on each side of a 10 x 10 rectangle cover columns 0 to 1 and 8 to 9; the
        // middle stays white.
        ASSERT_TRUE(border_fill(canvas, Rect(0, 0, 9, 9), Color(0, 0, 255), 2));
        EXPECT_EQ(at(1, 5), Color(0, 0, 255).value());
        EXPECT_EQ(at(8, 5), Color(0, 0, 255).value());
        EXPECT_EQ(at(5, 5), WHITE);
    }

    TEST(ArrowGeometry, LineSizesDartsAndHeads)
    {
        const ArrowLineSizes s = arrow_line_sizes(10, 4);
        EXPECT_EQ(s.head_size, 4);
        EXPECT_EQ(s.head_length, 5);
        EXPECT_EQ(s.head_width, 5);
        Point dart[4];
        // Angle 0 points up with the tip at the given point. The back corners lie 8 below and 4 to
        // either side, and the notch between them is 6 from the tip, three quarters of the length.
        dart_points_get(10, 10, 0, 8, 8, dart);
        const Point expected_dart[4] = { { 10, 10 }, { 14, 18 }, { 10, 16 }, { 6, 18 } };
        for (int i = 0; i < 4; ++i)
            EXPECT_EQ(dart[i], expected_dart[i]) << i;
        dart_points_get(10, 10, 90, 8, 8, dart); // pointing right: the back is to the left
        // Turned by 90 degrees the notch is still 6 from the tip, now at x = 10 - 6 = 4.
        EXPECT_EQ(dart[2], (Point { 4, 10 }));
        Point head[3];
        // At 180 degrees the head points down, so its base lies above the tip: y = 20 - 5 = 15,
        // and x = 20 - 3 and 20 + 3.
        triangle_head_points_get(20, 20, 180, 6, 5, head);
        const Point expected_head[3] = { { 20, 20 }, { 17, 15 }, { 23, 15 } };
        for (int i = 0; i < 3; ++i)
            EXPECT_EQ(head[i], expected_head[i]) << i;
    }

    TEST(ArrowGeometry, BlockArrowRectangles)
    {
        Rect r[2];
        // The return value is the number of rectangles written to the array.
        ASSERT_EQ(arrow_shape_rects_get(Rect(0, 0, 9, 9), ARROW_UP, 0, r), 1);
        EXPECT_EQ(r[0], Rect(0, 2, 8, 6)); // 9 wide, 5 high, centred
        // A double arrow splits the 20 columns into two halves of 10 that do not overlap.
        ASSERT_EQ(arrow_shape_rects_get(Rect(0, 0, 19, 9), ARROW_RIGHT, ARROW_DOUBLE, r), 2);
        EXPECT_EQ(r[0], Rect(0, 0, 9, 9));
        EXPECT_EQ(r[1], Rect(10, 0, 19, 9));
        // With this flag the rectangle is used whole instead of being cut down to 9 x 5 or its
        // like.
        ASSERT_EQ(arrow_shape_rects_get(Rect(0, 0, 9, 9), ARROW_LEFT, ARROW_KEEP_PROPORTIONS, r), 1);
        EXPECT_EQ(r[0], Rect(0, 0, 9, 9));
        // 0 and 5 are no directions, so no rectangle is written.
        EXPECT_EQ(arrow_shape_rects_get(Rect(0, 0, 9, 9), 0, 0, r), 0);
        EXPECT_EQ(arrow_shape_rects_get(Rect(0, 0, 9, 9), 5, 0, r), 0);
    }

    TEST_F(ShapesTest, SmallArrowsComeFromTheRecolouredImages)
    {
        const Color red(255, 0, 0);
        // The cache is asked about without naming a canvas, so it is shared and keyed by direction
        // and colour.
        ASSERT_TRUE(arrow_draw(canvas, Rect(0, 0, 11, 11), ARROW_UP, 0, red, red));
        EXPECT_TRUE(arrow_cache_has(ARROW_UP, red));
        EXPECT_EQ(at(6, 6), red.value()); // inside the head (its edges are averaged)
        EXPECT_EQ(at(0, 0), WHITE); // the image's background is transparent
        EXPECT_EQ(at(0, 11), WHITE);
        // Large or flagged arrows are polygons: the cache does not change.
        const int32_t cached = arrow_cache_count(ARROW_UP);
        ASSERT_TRUE(
            arrow_draw(canvas, Rect(0, 0, 59 + 1, 59 + 1), ARROW_UP, 0, Color(0, 0, 255), Color(0, 0, 255)));
        // Colour 254 differs from the 255 used before, so an image cached by either call would
        // raise the count by itself.
        ASSERT_TRUE(arrow_draw(
            canvas, Rect(0, 0, 11, 11), ARROW_UP, ARROW_INSET, Color(0, 0, 254), Color(0, 0, 254)));
        EXPECT_EQ(arrow_cache_count(ARROW_UP), cached);
        EXPECT_EQ(at(30, 45), Color(0, 0, 255).value());
        // The sixth colour of one direction evicts the oldest.
        for (int32_t i = 1; i <= 5; ++i)
            ASSERT_TRUE(
                arrow_draw(canvas, Rect(0, 0, 11, 11), ARROW_DOWN, 0, Color(i, 0, 0), Color(i, 0, 0)));
        // The first colour has to be present after five draws; only then does its absence after
        // the sixth prove an eviction.
        EXPECT_TRUE(arrow_cache_has(ARROW_DOWN, Color(1, 0, 0)));
        ASSERT_TRUE(arrow_draw(canvas, Rect(0, 0, 11, 11), ARROW_DOWN, 0, Color(6, 0, 0), Color(6, 0, 0)));
        EXPECT_EQ(arrow_cache_count(ARROW_DOWN), 5);
        EXPECT_FALSE(arrow_cache_has(ARROW_DOWN, Color(1, 0, 0)));
        EXPECT_FALSE(arrow_draw(canvas, Rect(0, 0, 11, 11), 0, 0, red, red));
        EXPECT_FALSE(arrow_draw(canvas, Rect(0, 0, 11, 11), 5, 0, red, red));
    }

    TEST_F(ShapesTest, DartsOfWidthOneDrawNothing)
    {
        // A dart of width 1 has no area to fill and is refused.
        EXPECT_FALSE(dart_fill_draw(canvas, 10, 10, 0, 1, 8, Color(0u)));
        EXPECT_TRUE(dart_fill_draw(canvas, 10, 2, 180, 12, 12, Color(0u))); // pointing down from y = 2
        EXPECT_EQ(at(10, 0), 0u); // the back corners' row lies above the tip
        EXPECT_EQ(at(10, 40), WHITE);
        Canvas none;
        // A canvas without a device context and the colour COLOR_NONE are refused in the same way,
        // by returning false.
        EXPECT_FALSE(dart_fill_draw(none, 10, 10, 0, 8, 8, Color(0u)));
        EXPECT_FALSE(line_colored_draw(canvas, 0, 0, 5, 5, COLOR_NONE));
    }

    TEST_F(ShapesTest, CirclesWithTheirOwnPenAndBrush)
    {
        Pen pen;
        // Width 0 gives a GDI pen of one pixel, so the outline takes up just the edge column.
        pen.solid_create(Color(0, 0, 255), 0);
        Brush brush;
        brush_solid_create(brush, Color(0, 255, 0));
        // The 10 is the full side of the circle's box and not its radius, so the box begins at 20
        // - 5 = 15.
        ASSERT_TRUE(circle_pen_brush_draw(canvas, Point { 20, 20 }, 10, pen, brush));
        EXPECT_EQ(at(20, 20), Color(0, 255, 0).value());
        EXPECT_EQ(at(15, 20), Color(0, 0, 255).value()); // the outline on the left edge (left = 20 - 5)
        EXPECT_EQ(at(25, 20), WHITE); // sides are 10 pixels: 15..24
        // The outline variant leaves the inside alone, hence the white centre.
        ASSERT_TRUE(ellipse_outline_pen_draw(canvas, Rect(30, 30, 39, 39), pen));
        EXPECT_EQ(at(35, 35), WHITE);
        EXPECT_EQ(canvas.pen_stack_depth(), 0);
        EXPECT_EQ(canvas.brush_stack_depth(), 0);
    }

    TEST_F(ShapesTest, RegionsAndPatterns)
    {
        Region r;
        // The inclusive form takes in row and column 9, so 10 is the first pixel outside.
        ASSERT_TRUE(r.rect_set_inclusive(Rect(2, 2, 9, 9)));
        Brush frame;
        brush_solid_create(frame, Color(0, 0, 255));
        Brush fill;
        brush_solid_create(fill, Color(0, 255, 0));
        // The frame is painted over the outermost pixel of the region and the fill shows from the
        // next one on: column 2 is blue, column 5 green.
        ASSERT_TRUE(
            region_fill_framed(canvas, r.handle_get(), fill.handle_get(), frame.handle_get(), Size { 1, 1 }));
        EXPECT_EQ(at(2, 5), Color(0, 0, 255).value());
        EXPECT_EQ(at(5, 5), Color(0, 255, 0).value());
        EXPECT_EQ(at(10, 5), WHITE);
        // The region is used again here, so the framed fill must leave its handle alive. This fill
        // covers the former frame as well.
        ASSERT_TRUE(region_fill(canvas, r.handle_get(), Color(255, 0, 0)));
        EXPECT_EQ(at(2, 5), Color(255, 0, 0).value());
        EXPECT_FALSE(region_fill(canvas, os::RegionHandle {}, Color(255, 0, 0)));
        EXPECT_FALSE(region_fill(canvas, r.handle_get(), COLOR_NONE));
        ASSERT_TRUE(rect_pattern_fill(canvas, Rect(20, 20, 29, 29), fill.handle_get()));
        EXPECT_EQ(at(25, 25), Color(0, 255, 0).value());
        EXPECT_EQ(canvas.brush_stack_depth(), 0);
        // A null brush handle is refused, and the check before it shows that the successful fill
        // left no brush behind.
        EXPECT_FALSE(rect_pattern_fill(canvas, Rect(20, 20, 29, 29), os::BrushHandle {}));
    }

    // ---- Outlined text ----

    class TextOutlineTest : public testing::Test {
    protected:
        static constexpr int32_t SIDE = 200;
        void SetUp() override
        {
            ASSERT_TRUE(canvas.create_for(screen_canvas_get(), Size { SIDE, SIDE }));
            // The scale is set before the font is pushed because the push turns points into
            // pixels: 28 points become about 37 pixels.
            canvas.point_scale_set(96 / 72.0);
            ASSERT_NE(canvas.font_push(FontSpec(String("Liberation Sans"), 28, 0), true), nullptr);
            clear();
        }
        // Balances the push in SetUp; the tests rely on that font being current throughout.
        void TearDown() override { canvas.font_pop(); }
        void clear() { gdi::fill_rect_color(canvas.hdc_get(), Rect(0, 0, SIDE - 1, SIDE - 1), Color(WHITE)); }
        uint32_t at(int32_t x, int32_t y) const { return os::pixel_get(canvas.hdc_get(), x, y); }
        // The box of every pixel that is not white; left > right when there is none.
        Rect ink() const
        {
            // Starts inside out, with left and top past the canvas and right and bottom before it,
            // so the first inked pixel sets all four sides.
            Rect box(SIDE, SIDE, -1, -1);
            for (int32_t y = 0; y < SIDE; ++y)
                for (int32_t x = 0; x < SIDE; ++x)
                    if (at(x, y) != WHITE) {
                        box.left = std::min(box.left, x);
                        box.top = std::min(box.top, y);
                        box.right = std::max(box.right, x);
                        box.bottom = std::max(box.bottom, y);
                    }
            return box;
        }
        // Pixels where one channel (0 red, 1 green, 2 blue) leads both others by at least 128; edges are
        // smoothed, so colours are told apart by their leading channel.
        int32_t count(int channel) const
        {
            int32_t n = 0;
            for (int32_t y = 0; y < SIDE; ++y)
                for (int32_t x = 0; x < SIDE; ++x) {
                    const Color c(at(x, y));
                    const int v[3] = { c.red(), c.green(), c.blue() };
                    // The remainders pick the two other channels: for blue, (2 + 1) % 3 is red and
                    // (2 + 2) % 3 is green. Pure blue counts, while a smoothed mix such as (127,
                    // 0, 128) leads by only 1 and counts for neither colour.
                    n += v[channel] - v[(channel + 1) % 3] >= 128 && v[channel] - v[(channel + 2) % 3] >= 128;
                }
            return n;
        }
        // Clears first, so the returned box belongs to this one call. The first colour fills the
        // letters and the second outlines them.
        Rect drawn(const Rect& rect, const char* text, char alignment)
        {
            clear();
            EXPECT_TRUE(
                text_outline_colored_draw(canvas, rect, text, Color(0, 0, 255), Color(255, 0, 0), alignment));
            return ink();
        }

        MemoryCanvas canvas;
    };

    TEST_F(TextOutlineTest, PlacedByTheAlignmentLetterAndCentredVertically)
    {
        const Size text = canvas.text_size_gdi_get("Mow", FONT_TEXT_TO_TERMINATOR);
        // These limits keep the text narrower than the 160 pixels of the rectangle, so both shifts
        // below are above zero and the alignments can be told apart.
        ASSERT_GT(text.width, 20);
        ASSERT_LT(text.width, 150);
        const Rect rect(10, 20, 169, 179); // 160 x 160
        const Rect left = drawn(rect, "Mow", 'x');
        // An empty picture would give an inverted box, so this makes sure there is ink to measure.
        ASSERT_LE(left.left, left.right);
        // The ink need not begin exactly at the text box: the outline and smoothing may reach out
        // a pixel, and the first letter may start a few pixels in.
        EXPECT_GE(left.left, rect.left - 1);
        EXPECT_LE(left.left, rect.left + 4);
        // Vertically the text box is centred: its top is where the ink can start at the earliest.
        const int32_t top = rect.top + (160 - text.height) / 2;
        EXPECT_GE(left.top, top - 1);
        EXPECT_LE(left.bottom, top + text.height);
        // 'a' centres, 'b' aligns right, and other values fall back to the left. For a text 70
        // wide the shifts are 45, 90 and 0.
        struct Row {
            char alignment;
            int32_t shift;
        } const rows[] = { { 'a', (160 - text.width) / 2 }, { 'b', 160 - text.width }, { 'c', 0 }, { 0, 0 } };
        for (const Row& row : rows) {
            const Rect box = drawn(rect, "Mow", row.alignment);
            EXPECT_EQ(box, Rect(left.left + row.shift, left.top, left.right + row.shift, left.bottom))
                << int(row.alignment);
        }
    }

    TEST_F(TextOutlineTest, TooWideOrTooLowTextStartsAtTheCorner)
    {
        const Size text = canvas.text_size_gdi_get("Mow", FONT_TEXT_TO_TERMINATOR);
        // Drawn where the text fits, this box is the reference: the same ink has to reappear, only
        // moved.
        const Rect wide = drawn(Rect(10, 20, 169, 179), "Mow", 'x');
        // Narrower than the text: no alignment moves it; lower than the text: its top is the rectangle's.
        const Rect small(30, 50, 30 + text.width / 2, 50 + text.height / 2);
        // The new top minus the old centred one. With a text 40 high the old top is 20 + 60 = 80,
        // so the ink moves by -30. Sideways the move is 30 - 10 = 20.
        const int32_t dy = 50 - (20 + (160 - text.height) / 2);
        for (char alignment : { 'a', 'b', 'x' }) {
            const Rect box = drawn(small, "Mow", alignment);
            EXPECT_EQ(box, Rect(wide.left + 20, wide.top + dy, wide.right + 20, wide.bottom + dy))
                << alignment;
        }
    }

    TEST_F(TextOutlineTest, FilledWithTheBrushAndOutlinedWithThePen)
    {
        drawn(Rect(0, 0, SIDE - 1, SIDE - 1), "Mow", 'a');
        // The limits are far below what large letters produce; they only show that both colours
        // are really present.
        EXPECT_GT(count(2), 100); // the insides of the strokes
        EXPECT_GT(count(0), 100); // their edges
        EXPECT_EQ(canvas.pen_stack_depth(), 0);
        EXPECT_EQ(canvas.brush_stack_depth(), 0);

        // With the selected pen and brush: a null pen leaves only the fill.
        clear();
        Pen pen;
        // A null pen draws nothing, so red has to be absent while the green fill remains.
        pen.create(os::PS_NULL, Color(0u), 0);
        Brush brush;
        brush_solid_create(brush, Color(0, 255, 0));
        ASSERT_TRUE(
            text_outline_pen_brush_draw(canvas, Rect(0, 0, SIDE - 1, SIDE - 1), "Mow", brush, pen, 'a'));
        EXPECT_GT(count(1), 100);
        EXPECT_EQ(count(0), 0);
        EXPECT_EQ(canvas.pen_stack_depth(), 0);
        EXPECT_EQ(canvas.brush_stack_depth(), 0);
    }

    TEST_F(TextOutlineTest, NothingForEmptyTextOrRectangle)
    {
        EXPECT_FALSE(text_outline_colored_draw(
            canvas, Rect(0, 0, 99, 99), "", Color(0, 0, 255), Color(255, 0, 0), 'a'));
        EXPECT_FALSE(text_outline_draw(canvas, Rect(0, 0, 99, 99), nullptr, 'a'));
        // The right edge, 9, lies before the left edge, 10, which makes the rectangle empty.
        EXPECT_FALSE(text_outline_colored_draw(
            canvas, Rect(10, 10, 9, 99), "Mow", Color(0, 0, 255), Color(255, 0, 0), 'a'));
        MemoryCanvas unattached;
        EXPECT_FALSE(text_outline_draw(unattached, Rect(0, 0, 99, 99), "Mow", 'a'));
        // The box keeps its starting value when nothing is inked, so this shows that the refused
        // calls painted nothing.
        EXPECT_EQ(ink().left, SIDE);
    }

} // namespace

} // namespace canvas_shapes_test
