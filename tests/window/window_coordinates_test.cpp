// Coordinates of a window and its canvas: layout units and pixels with scaling on and off, the
// covering rectangle, the canvas origin, and client, screen and frame positions of a window.

#include "framework/drawing/canvas.h"
#include "framework/os/drawing/gdi.h"
#include "framework/window/window_coordinates.h"
#include "tests/window/window_fixture.h"

namespace window_coordinates_test {

namespace {

    // A canvas on a memory context, scaling by sx and sy when asked (the scale is window / viewport
    // extent).
    class ScaledCanvas : public Canvas {
    public:
        // A memory context needs no window. EXPECT is used because the ASSERT macros contain a
        // return statement, which a constructor does not accept.
        ScaledCanvas() { EXPECT_TRUE(dc_create_screen_compatible()); }
        // Each pair gives one axis as window extent over viewport extent, so 3 and 2 make a scale
        // of 1.5. extents_set() takes the viewport first, the reverse of the order here.
        // Anisotropic mapping comes before the extents because GDI ignores them in its default
        // text mode, and this mode lets the two axes differ.
        void scales_set(int32_t window_x, int32_t viewport_x, int32_t window_y, int32_t viewport_y)
        {
            mapping_anisotropic_set();
            extents_set(Size { viewport_x, viewport_y }, Size { window_x, window_y });
        }
    };

} // namespace

using WindowCoordinates = FrameworkTest;

TEST_F(WindowCoordinates, WithoutScalingEveryScaleConversionGivesItsInput)
{
    ScaledCanvas canvas;
    ASSERT_FALSE(canvas.scaling_get());
    Point p { 7, -3 };
    Rect r(-5, 2, 17, 9);
    EXPECT_EQ(scale_point_apply(canvas, p), p);
    EXPECT_EQ(scale_point_unapply(canvas, p), p);
    EXPECT_EQ(rect_scale(canvas, r), r);
    EXPECT_EQ(scale_rect_unapply(canvas, r), r);
    EXPECT_EQ(scale_rect_unapply_covering(canvas, r), r);
    // Whole lengths pass through untouched, while the double form still has to become an integer:
    // 2.5 gives 3 and -2.5 gives -3, so halves move away from zero on both sides.
    EXPECT_EQ(scale_length_x_apply(canvas, 13), 13);
    EXPECT_EQ(scale_length_y_apply(canvas, -13), -13);
    EXPECT_EQ(scale_length_x_apply(canvas, 2.5), 3); // the double form is rounded
    EXPECT_EQ(scale_length_y_apply(canvas, -2.5), -3);
    EXPECT_EQ(scale_length_x_unapply(canvas, 13), 13);
    EXPECT_EQ(scale_length_y_unapply(canvas, 13), 13);
}

TEST_F(WindowCoordinates, ScalingMultipliesAndDividesWithHalvesAwayFromZero)
{
    ScaledCanvas canvas;
    canvas.scales_set(3, 2, 1, 2); // 1.5 across, 0.5 down
    ASSERT_TRUE(canvas.scaling_get());
    double sx = 0, sy = 0;
    // Either output may be null when the caller wants one axis.
    canvas.scales_get(&sx, nullptr);
    canvas.scales_get(nullptr, &sy);
    EXPECT_EQ(sx, 1.5);
    EXPECT_EQ(sy, 0.5);
    EXPECT_EQ(canvas.scale_get(), 1.5);
    EXPECT_EQ(canvas.dpi_x_scaled_get(), os::screen_dpi_get() * 1.5);
    EXPECT_EQ(canvas.dpi_y_scaled_get(), os::screen_dpi_get() * 0.5);

    EXPECT_EQ(scale_point_apply(canvas, Point { 3, 5 }), (Point { 5, 3 })); // 4.5 and 2.5 away from zero
    EXPECT_EQ(scale_point_apply(canvas, Point { -3, -5 }), (Point { -5, -3 }));
    // With 1.5 across and 0.5 down the edges 1, 1, 3, 5 become 1.5, 0.5, 4.5 and 2.5, and each
    // half is rounded up to 2, 1, 5, 3. The edges are scaled one by one, not as position plus
    // size.
    EXPECT_EQ(rect_scale(canvas, Rect(1, 1, 3, 5)), Rect(2, 1, 5, 3));
    // 7 x 1.5 = 10.5 gives 11, 7 x 0.5 = 3.5 gives 4, and 0.9 x 1.5 = 1.35 gives 1.
    EXPECT_EQ(scale_length_x_apply(canvas, 7), 11);
    EXPECT_EQ(scale_length_y_apply(canvas, 7), 4);
    EXPECT_EQ(scale_length_x_apply(canvas, 0.9), 1);
    // Unapplying divides and rounds to the nearest: 5 / 1.5 = 3.33 gives 3, and 3 / 0.5 = 6.
    // Applying and unapplying therefore need not return the starting value for all inputs.
    EXPECT_EQ(scale_point_unapply(canvas, Point { 5, 3 }), (Point { 3, 6 }));
    EXPECT_EQ(scale_rect_unapply(canvas, Rect(3, 1, 8, 3)), Rect(2, 2, 5, 6));
    EXPECT_EQ(scale_length_x_unapply(canvas, 8), 5);
    EXPECT_EQ(scale_length_y_unapply(canvas, 3), 6);
}

TEST_F(WindowCoordinates, AScaleOfZeroLeavesTheUnapplyingConversionsInput)
{
    ScaledCanvas canvas;
    // The horizontal scale is 0 / 1 = 0 and the vertical one 2. A division by the zero is avoided
    // by giving back the whole input: y stays 4 and does not become 4 / 2 = 2, although its own
    // scale would allow it.
    canvas.scales_set(0, 1, 2, 1);
    ASSERT_TRUE(canvas.scaling_get());
    ASSERT_EQ(canvas.scale_x_get(), 0.0);
    Point p { 9, 4 };
    Rect r(1, 2, 30, 40);
    EXPECT_EQ(scale_point_unapply(canvas, p), p);
    EXPECT_EQ(scale_rect_unapply(canvas, r), r);
    EXPECT_EQ(scale_rect_unapply_covering(canvas, r), r);
    EXPECT_EQ(scale_length_x_unapply(canvas, 9), 9);
}

TEST_F(WindowCoordinates, TheCoveringRectangleIsNeverSmallerThanThePixels)
{
    struct Scale {
        int32_t window;
        int32_t viewport;
    } const scales[] = { { 2, 1 }, { 3, 2 }, { 1, 2 }, { 1, 3 }, { 7, 4 }, { 4, 7 }, { 10, 3 }, { 3, 10 } };
    for (const Scale& scale : scales) {
        ScaledCanvas canvas;
        // The vertical axis gets the reciprocal of the horizontal one, so each pass tests one
        // enlarging and one reducing scale: 3 and 2 give 1.5 across and 0.67 down.
        canvas.scales_set(scale.window, scale.viewport, scale.viewport, scale.window);
        double sx = canvas.scale_x_get(), sy = canvas.scale_y_get();
        for (int32_t left = -7; left <= 7; ++left) {
            for (int32_t width = 1; width <= 9; ++width) {
                // Right and bottom are inclusive, so this is a square of width by width pixels
                // whose top lies one below its left. Starting at -7 brings in negative positions,
                // where rounding towards zero would move the left edge the wrong way.
                Rect pixels(left, left + 1, left + width - 1, left + width);
                Rect layout = scale_rect_unapply_covering(canvas, pixels);
                SCOPED_TRACE(::testing::Message()
                    << "scale " << sx << " x " << sy << ", pixels " << pixels.left << ".." << pixels.right);
                // Layout cell n spans n * scale to (n + 1) * scale in pixels.
                EXPECT_LE(layout.left * sx, pixels.left);
                // The far edge is compared one past the last pixel. At scale 1.5 the pixels 1..3
                // need a right cell of 2, since (2 + 1) x 1.5 = 4.5 reaches 4 while (1 + 1) x 1.5
                // = 3 does not.
                EXPECT_GE((layout.right + 1) * sx, pixels.right + 1);
                EXPECT_LE(layout.top * sy, pixels.top);
                EXPECT_GE((layout.bottom + 1) * sy, pixels.bottom + 1);
                // Never smaller than the plain unscaling either.
                Rect plain = scale_rect_unapply(canvas, pixels);
                // Plain unscaling rounds 1 / 1.5 = 0.67 to cell 1, which begins at 1.5 and leaves
                // out part of pixel 1; the covering form has to begin at cell 0.
                EXPECT_LE(layout.left, plain.left);
                EXPECT_GE(layout.right, plain.right);
            }
        }
    }
}

TEST_F(WindowCoordinates, OriginClientScreenAndFrame)
{
    RecordingWindow window;
    window.own_frame = true;
    ASSERT_TRUE(window.open()); // at 50, 50, 200 x 100
    Point client = window.client_origin_screen_get();
    // The expected origin is asked from the system, so the test does not depend on how much room
    // the frame takes.
    os::Point system = os::window_client_to_screen(window.handle_get(), { 0, 0 });
    EXPECT_EQ(client, (Point { system.x, system.y }));
    // A client rectangle starts at 0, 0, so its right and bottom are the width and height.
    os::Rect client_rect = os::window_client_rect_get(window.handle_get());
    EXPECT_EQ(window.client_size_get().width, client_rect.right);
    EXPECT_EQ(window.client_size_get().height, client_rect.bottom);

    ScaledCanvas canvas;
    canvas.scales_set(2, 1, 2, 1);
    // The origin is set in pixels and read back in layout units: at scale 2, 20 and -10 become 10
    // and -5.
    ASSERT_TRUE(os::window_origin_set(canvas.hdc_get(), os::Point { 20, -10 }));
    EXPECT_EQ(canvas.window_origin_get(), (Point { 10, -5 })); // in layout units

    Point p { 3, 4 };
    EXPECT_EQ(point_origin_add(canvas, p), (Point { 13, -1 }));
    EXPECT_EQ(point_origin_subtract(canvas, p), (Point { -7, 9 }));
    EXPECT_EQ(rect_origin_add(canvas, Rect(0, 0, 1, 1)), Rect(10, -5, 11, -4));
    EXPECT_EQ(rect_origin_subtract(canvas, Rect(10, -5, 11, -4)), Rect(0, 0, 1, 1));
    EXPECT_EQ(point_client_to_screen_add(window, p), (Point { client.x + 3, client.y + 4 }));
    EXPECT_EQ(point_screen_to_client_subtract(window, point_client_to_screen_add(window, p)), p);
    EXPECT_EQ(rect_client_to_screen_add(window, Rect(0, 0, 2, 2)),
        Rect(client.x, client.y, client.x + 2, client.y + 2));
    // The canvas origin is taken off first and the client origin added after it: 3 - 10 = -7 and 4
    // + 5 = 9.
    EXPECT_EQ(point_to_screen(window, canvas, p), (Point { client.x - 7, client.y + 9 }));
    EXPECT_EQ(point_from_screen(window, canvas, point_to_screen(window, canvas, p)), p);
    EXPECT_EQ(
        rect_to_screen(window, canvas, Rect(10, -5, 10, -5)), Rect(client.x, client.y, client.x, client.y));
    // The pixel form unscales before it moves the point: 6, 8 at scale 2 is 3, 4, the same place
    // as p.
    EXPECT_EQ(point_pixels_to_screen(window, canvas, Point { 6, 8 }), point_to_screen(window, canvas, p));
    EXPECT_EQ(
        point_window_to_control_scaled(window, canvas, point_to_screen(window, canvas, p)), (Point { 6, 8 }));
    // Unscaling gives 10, -5, 10.5 and -4.5, and the halves go away from zero to 11 and -5. Less
    // the origin 10, -5 that is 0, 0, 1, 0, which explains why the bottom edge equals the top
    // while the right edge is one further.
    EXPECT_EQ(rect_window_to_control(window, canvas, Rect(20, -10, 21, -9)),
        Rect(client.x, client.y, client.x + 1, client.y));
    os::Rect frame = os::window_rect_get(window.handle_get());
    // Measured from the corner of the whole window, not from its client area.
    EXPECT_EQ(point_screen_to_frame(window, Point { frame.left + 4, frame.top + 20 }), (Point { 4, 20 }));

    // A window that was not opened answers with zeros instead of asking the system about a null
    // handle.
    RecordingWindow no_handle;
    EXPECT_EQ(no_handle.client_origin_screen_get(), (Point {}));
    EXPECT_EQ(no_handle.client_size_get().width, 0);
}

} // namespace window_coordinates_test
