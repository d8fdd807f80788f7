/*
 * Checks that outlines of wide pens and arcs obey the binary raster operations exactly as a
 * one-pixel line does. draw() renders a shape on a TestSurface, a copy-pen drawing serves as the
 * mask of covered pixels, and thin_line_result() supplies the colour expected under that mask.
 * Further tests draw twice with XOR and draw under a clip.
 */
#include "framework/os/drawing/gdi.h"
#include "tests/os/gdi_test_support.h"

#include <functional>
#include <gtest/gtest.h>
#include <vector>

namespace shapes_rop2_test {

using namespace os;
using os::test::TestSurface;

namespace {

    // In each byte, DEST and PEN together hold all four pairings of a destination bit and a pen
    // bit, so the sixteen operations give sixteen different colours. XOR, for one, gives 0x33AA99.
    constexpr Color DEST = 0x3C5A96;
    constexpr Color PEN = 0x0FF00F;

    // The shapes whose outlines Cairo strokes: wide pens of every shape, and arcs of any pen.
    struct Shape {
        const char* name;
        int width;
        std::function<void(DeviceContextHandle)> draw;
    };

    const std::vector<Shape>& shapes()
    {
        static const std::vector<Shape> list = {
            { "wide line", 5,
                [](DeviceContextHandle dc) {
                    move_to(dc, 4, 6);
                    line_to(dc, 30, 20);
                } },
            { "wide rectangle", 3, [](DeviceContextHandle dc) { rectangle(dc, 4, 4, 28, 22); } },
            { "wide ellipse", 3, [](DeviceContextHandle dc) { ellipse(dc, 4, 4, 28, 22); } },
            { "wide rounded rectangle", 4,
                [](DeviceContextHandle dc) { round_rect(dc, 4, 4, 28, 22, 8, 8); } },
            { "thin arc", 1, [](DeviceContextHandle dc) { arc(dc, 4, 4, 28, 22, 28, 4, 4, 22); } },
            { "wide arc", 4, [](DeviceContextHandle dc) { arc(dc, 4, 4, 28, 22, 28, 4, 4, 22); } },
        };
        return list;
    }

    // Draws the shape with a pen of the width (null brush) under the binary raster operation.
    void draw(TestSurface& s, const Shape& shape, int rop2)
    {
        PenHandle pen = pen_create(PS_SOLID, shape.width, PEN);
        ObjectHandle old_pen = object_select(s.dc(), object_of(pen));
        ObjectHandle old_brush = object_select(s.dc(), stock_object_get(NULL_BRUSH));
        rop2_set(s.dc(), rop2);
        shape.draw(s.dc());
        // Both old objects go back before the pen is deleted, so the context no longer holds it.
        // The raster operation stays set.
        object_select(s.dc(), old_brush);
        object_select(s.dc(), old_pen);
        object_delete(object_of(pen));
    }

    // What a one-pixel line leaves on a pixel of DEST under the operation.
    Color thin_line_result(int rop2)
    {
        TestSurface s(4, 1, DEST);
        PenHandle pen = pen_create(PS_SOLID, 0, PEN);
        object_select(s.dc(), object_of(pen));
        rop2_set(s.dc(), rop2);
        move_to(s.dc(), 0, 0);
        // The end point is left out, so the line covers x 0 to 3, the whole surface.
        line_to(s.dc(), 4, 0);
        const Color c = s.at(1, 0);
        object_select(s.dc(), stock_object_get(BLACK_PEN));
        object_delete(object_of(pen));
        return c;
    }

} // namespace

TEST(ShapesRop2, StrokedShapesCombineLikeThinLinesOverTheSamePixels)
{
    for (const Shape& shape : shapes()) {
        TestSurface copy(34, 28, DEST);
        draw(copy, shape, R2_COPYPEN);
        // An empty mask would expect DEST everywhere and prove little.
        ASSERT_GT(copy.count(PEN), 0) << shape.name;
        for (int rop2 = R2_BLACK; rop2 <= R2_WHITE; ++rop2) {
            SCOPED_TRACE(std::string(shape.name) + " rop2 " + std::to_string(rop2));
            TestSurface s(34, 28, DEST);
            draw(s, shape, rop2);
            const Color expected = thin_line_result(rop2);
            int mismatches = 0;
            // Pixels outside the mask must keep DEST, so a stroke may neither spill over nor leave
            // blended edge colours.
            for (int y = 0; y < 28; ++y)
                for (int x = 0; x < 34; ++x)
                    mismatches += s.at(x, y) != (copy.at(x, y) == PEN ? expected : DEST);
            EXPECT_EQ(mismatches, 0);
        }
    }
}

TEST(ShapesRop2, XorTwiceRestoresTheDestination)
{
    for (const Shape& shape : shapes()) {
        SCOPED_TRACE(shape.name);
        TestSurface s(34, 28, DEST);
        draw(s, shape, R2_XORPEN);
        // Without this check a shape that draws nothing would pass, as the surface would still be
        // DEST.
        EXPECT_GT(s.count(DEST ^ PEN), 0);
        draw(s, shape, R2_XORPEN);
        EXPECT_EQ(s.count(DEST), 34 * 28);
    }
}

TEST(ShapesRop2, CombinedStrokesStayInsideTheClip)
{
    TestSurface s(34, 28, DEST);
    clip_rect_intersect(s.dc(), 0, 0, 12, 28);
    // Entry 1 is the wide rectangle: its left edge lies inside the clip and its right edge
    // outside. R2_NOT turns DEST into 0xC3A569, so touched pixels show up in bounds_not().
    draw(s, shapes()[1], R2_NOT);
    const Rect changed = s.bounds_not(DEST);
    EXPECT_FALSE(changed.is_empty());
    EXPECT_LE(changed.right, 12);
}

} // namespace shapes_rop2_test
