/*
 * Pins down which pixels lines, rectangles, ellipses, polygons, paths and arcs cover, and in which
 * colour. Each test makes a small TestSurface, lets a Tools object select pen and brush into its
 * context, draws, and then reads single pixels, counts or bounds. Tools is declared after the
 * surface and so is destroyed first, while the context still exists. Bounds are half-open: right
 * and bottom lie one past the last pixel.
 */
#include "framework/os/drawing/gdi.h"
#include "tests/os/gdi_test_support.h"

#include <gtest/gtest.h>

namespace shapes_test {

using namespace os;
using os::test::TestSurface;

namespace {

    // Selects a pen and a brush for one drawing and deletes them afterwards.
    class Tools {
    public:
        // Takes over both handles, which the tests create right in the call, and remembers what
        // was selected before so that the destructor can put it back.
        Tools(DeviceContextHandle dc, PenHandle pen, BrushHandle brush)
            : m_dc(dc)
            , m_pen(pen)
            , m_brush(brush)
        {
            m_old_pen = object_select(dc, object_of(pen));
            m_old_brush = object_select(dc, object_of(brush));
        }
        ~Tools()
        {
            // Deselect first, delete second: the context must not be left holding a deleted pen or
            // brush.
            object_select(m_dc, m_old_pen);
            object_select(m_dc, m_old_brush);
            object_delete(object_of(m_pen));
            object_delete(object_of(m_brush));
        }

    private:
        DeviceContextHandle m_dc;
        PenHandle m_pen;
        BrushHandle m_brush;
        ObjectHandle m_old_pen {}, m_old_brush {};
    };

} // namespace

TEST(Shapes, LinesLeaveOutTheirLastPoint)
{
    TestSurface s(10, 10);
    Tools t(s.dc(), pen_create(PS_SOLID, 0, 0), brush_null_create());
    move_to(s.dc(), 1, 1);
    ASSERT_TRUE(line_to(s.dc(), 6, 1));
    // Covers x 1 to 5 on row 1; the end point at x 6 stays white.
    EXPECT_EQ(s.bounds(0), (Rect { 1, 1, 6, 2 }));
    move_to(s.dc(), 0, 9);
    line_to(s.dc(), 4, 5); // a diagonal: (0,9) .. (3,6)
    EXPECT_EQ(s.at(3, 6), 0u);
    EXPECT_EQ(s.at(4, 5), 0xFFFFFFu);
}

TEST(Shapes, CosmeticDotsAndTheBackgroundMode)
{
    TestSurface s(12, 2);
    Tools t(s.dc(), pen_create(PS_DOT, 1, 0), brush_null_create());
    bk_mode_set(s.dc(), TRANSPARENT);
    move_to(s.dc(), 0, 0);
    line_to(s.dc(), 12, 0);
    // Three on, three off.
    for (int x = 0; x < 12; ++x)
        EXPECT_EQ(s.at(x, 0), (x / 3) % 2 == 0 ? 0u : 0xFFFFFFu) << x;
    bk_mode_set(s.dc(), OPAQUE);
    bk_color_set(s.dc(), 0x0000FF);
    move_to(s.dc(), 0, 1);
    line_to(s.dc(), 12, 1);
    // x 4 lies in the first gap, 3 to 5. The second line has a row of its own, so the transparent
    // drawing above cannot affect it.
    EXPECT_EQ(s.at(4, 1), 0x0000FFu); // gaps take the background colour
}

TEST(Shapes, RectangleEdgesByPen)
{
    struct Row {
        const char* name;
        int style;
        int width;
        Rect fill; // pixels of the brush colour
        Rect outline; // extent of the pen colour
    } const rows[] = {
        // No pen: the brush covers one pixel less on the right and bottom.
        { "null pen", PS_NULL, 0, { 2, 2, 9, 9 }, {} },
        // A one-pixel pen runs through the outermost pixels.
        { "cosmetic", PS_SOLID, 0, { 3, 3, 9, 9 }, { 2, 2, 10, 10 } },
    };
    for (const Row& row : rows) {
        SCOPED_TRACE(row.name);
        TestSurface s(12, 12);
        Tools t(s.dc(), pen_create(row.style, row.width, 0x0000FF), brush_solid_create(0x00FF00));
        // The box spans pixels 2 to 9. With the cosmetic pen the outline takes 2 and 9 and leaves
        // 3 to 8 to the brush; with the null pen the brush gets 2 to 8.
        ASSERT_TRUE(rectangle(s.dc(), 2, 2, 10, 10));
        EXPECT_EQ(s.bounds(0x00FF00), row.fill);
        EXPECT_EQ(s.bounds(0x0000FF), row.outline);
    }
}

TEST(Shapes, WidePenOutlineStaysInsideTheInsetBox)
{
    // An outline three pixels wide around the box 1..8 covers pixels 0..9 exactly.
    TestSurface s(12, 12);
    Tools t(s.dc(), pen_create(PS_SOLID, 3, 0), brush_null_create());
    ASSERT_TRUE(rectangle(s.dc(), 1, 1, 9, 9));
    EXPECT_EQ(s.bounds(0), (Rect { 0, 0, 10, 10 }));
    for (int i = 0; i < 10; ++i) {
        SCOPED_TRACE(i);
        EXPECT_EQ(s.at(i, 0), 0u);
        // The left edge is centred on x 1 and covers 0 to 2, the right edge is centred on 8 and
        // covers 7 to 9, so 3 to 6 stay white.
        EXPECT_EQ(s.at(i, 4), i <= 2 || i >= 7 ? 0u : 0xFFFFFFu);
        // Includes (9,0) and (9,9), so the corners must be square, not rounded off.
        EXPECT_EQ(s.at(9, i), 0u);
    }
    EXPECT_EQ(s.at(3, 3), 0xFFFFFFu);
}

TEST(Shapes, EllipseFillMatchesItsRegion)
{
    TestSurface s(20, 20);
    Tools t(s.dc(), pen_create(PS_NULL, 0, 0), brush_solid_create(0x00FF00));
    ASSERT_TRUE(ellipse(s.dc(), 2, 3, 14, 17));
    // The region built from the same box is the reference, so filling and region building must
    // agree on every pixel of the surface.
    const Region r = Region::ellipse({ 2, 3, 14, 17 });
    for (int y = 0; y < 20; ++y)
        for (int x = 0; x < 20; ++x)
            ASSERT_EQ(s.at(x, y) == 0x00FF00, r.contains({ x, y })) << x << "," << y;
}

TEST(Shapes, EllipseWithPenFillsTheWholeBox)
{
    TestSurface s(20, 20);
    Tools t(s.dc(), pen_create(PS_SOLID, 1, 0), brush_solid_create(0x00FF00));
    ASSERT_TRUE(ellipse(s.dc(), 2, 3, 14, 17));
    EXPECT_EQ(s.bounds_not(0xFFFFFF), (Rect { 2, 3, 14, 17 }));
    // (8,10) is the middle of the box and takes the brush; (2,10) is its leftmost column at half
    // height and takes the pen.
    EXPECT_EQ(s.at(8, 10), 0x00FF00u);
    EXPECT_EQ(s.at(2, 10), 0u);
}

TEST(Shapes, PolygonFillModes)
{
    // A five-pointed star: its centre is a hole in alternate mode only.
    const Point star[] = { { 10, 0 }, { 16, 19 }, { 0, 7 }, { 20, 7 }, { 4, 19 } };
    for (int mode : { ALTERNATE, WINDING }) {
        SCOPED_TRACE(mode);
        TestSurface s(21, 21);
        Tools t(s.dc(), pen_create(PS_NULL, 0, 0), brush_solid_create(0xFF0000));
        poly_fill_mode_set(s.dc(), mode);
        ASSERT_TRUE(polygon(s.dc(), star, 5));
        // Going right from the centre, a ray meets two edges, near x 13 and x 16, both heading
        // down. Two crossings are even, hence outside in alternate mode, but they add up to a
        // winding number of 2, hence inside in winding mode. The tip at (10,3) is enclosed once
        // and is filled in both modes.
        EXPECT_EQ(s.at(10, 10) == 0xFF0000, mode == WINDING);
        EXPECT_EQ(s.at(10, 3), 0xFF0000u);
    }
}

TEST(Shapes, BinaryRasterOperationOfShapes)
{
    TestSurface s(4, 4, 0x00FF00);
    Tools t(s.dc(), pen_create(PS_NULL, 0, 0), brush_solid_create(0xFFFFFF));
    rop2_set(s.dc(), R2_XORPEN);
    // With a null pen the fill stops one pixel short, so a box to 5 is needed to cover the 4 by 4
    // surface. XOR with white inverts 0x00FF00 to 0xFF00FF.
    rectangle(s.dc(), 0, 0, 5, 5);
    EXPECT_EQ(s.at(1, 1), 0xFF00FFu);
    rop2_set(s.dc(), R2_NOP);
    rectangle(s.dc(), 0, 0, 5, 5);
    EXPECT_EQ(s.at(1, 1), 0xFF00FFu);
}

TEST(Shapes, PathOfTextIsFilledAndStroked)
{
    TestSurface s(60, 30);
    Tools t(s.dc(), pen_create(PS_SOLID, 1, 0x0000FF), brush_solid_create(0x00FF00));
    ASSERT_TRUE(path_begin(s.dc()));
    move_to(s.dc(), 5, 5);
    line_to(s.dc(), 50, 5);
    line_to(s.dc(), 50, 25);
    line_to(s.dc(), 5, 5);
    ASSERT_TRUE(path_end(s.dc()));
    EXPECT_EQ(s.count(0xFFFFFF), 60 * 30); // nothing drawn while recording
    ASSERT_TRUE(path_stroke_fill(s.dc()));
    // The path is a triangle with legs of 45 and 20, about 450 pixels in area, so both limits
    // leave ample room for rasterization details.
    EXPECT_GT(s.count(0x00FF00), 100);
    EXPECT_GT(s.count(0x0000FF), 40);
    EXPECT_FALSE(path_stroke_fill(s.dc())); // the path is used up
}

TEST(Shapes, ArcOfTheWholeEllipse)
{
    TestSurface s(30, 30);
    Tools t(s.dc(), pen_create(PS_SOLID, 1, 0), brush_null_create());
    // Equal start and end points mean the full ellipse, not an empty arc.
    ASSERT_TRUE(arc(s.dc(), 0, 0, 30, 30, 0, 0, 0, 0));
    const Rect b = s.bounds(0);
    EXPECT_LE(b.left, 1);
    EXPECT_GE(b.right, 29);
    EXPECT_EQ(s.at(15, 15), 0xFFFFFFu);
}

} // namespace shapes_test
