// A window is the canvas it draws through: the caption height by the kind of frame, and clips given in
// device pixels on a scaled window.

#include "framework/drawing/gdi_wrappers.h"
#include "framework/drawing/interface_measures.h"
#include "framework/os/window/system_metrics.h"
#include "tests/drawing/drawing_test_support.h"
#include "tests/os/gdi_test_support.h"
#include "tests/window/window_fixture.h"

namespace window_canvas_test {

namespace {

    using WindowCanvasTest = FrameworkTest;

    // Red sits in the low byte, the platform's 0x00BBGGRR order.
    constexpr os::Color RED = 0x0000FF;

    // The rectangle reaches far past the 20 by 20 surface in either mapping mode, so the clip
    // alone decides which pixels turn red.
    void flood(const Canvas& canvas)
    {
        gdi::fill_rect_color(canvas.hdc_get(), Rect(-100000, -100000, 100000, 100000), Color(RED));
    }

    TEST_F(WindowCanvasTest, CaptionHeightByTheKindOfFrame)
    {
        drawing_test::TestSettings settings; // CaptionHeight 50, a 10-point control font
        // Runs after the settings are in place, because the height of 19 checked next is derived
        // from them.
        frame_heights_compute();
        ASSERT_EQ(frame_caption_height_get(), 19);
        // If the system caption were also 19, the last two rows could not show which height was
        // returned.
        ASSERT_NE(os::system_metric_get(os::SM_CYCAPTION), 19);

        // WS_CAPTION is WS_BORDER and WS_DLGFRAME together, so the rows with just one of those
        // bits expect 0, whatever own_frame says.
        struct Row {
            uint32_t style;
            bool own_frame;
            int32_t height;
        } const rows[] = {
            { os::WS_POPUP, false, 0 },
            { os::WS_POPUP | os::WS_BORDER, true, 0 }, // half of WS_CAPTION is no caption
            { os::WS_POPUP | os::WS_DLGFRAME, false, 0 },
            { os::WS_OVERLAPPED | os::WS_CAPTION, false, os::system_metric_get(os::SM_CYCAPTION) },
            { os::WS_OVERLAPPED | os::WS_CAPTION, true, 19 },
        };
        for (const Row& r : rows) {
            SCOPED_TRACE(r.style);
            RecordingWindow w;
            WindowCreateOptions options;
            options.style = r.style;
            options.size = { 200, 100 };
            ASSERT_TRUE(w.create(options));
            w.own_frame = r.own_frame;
            EXPECT_EQ(w.caption_height_get(), r.height);
        }
        RecordingWindow no_handle;
        EXPECT_EQ(no_handle.caption_height_get(), 0);
        frame_heights_compute(); // back to the defaults for later tests
    }

    TEST_F(WindowCanvasTest, ScaledClipCoversTheDevicePixels)
    {
        for (const bool twips : { false, true }) {
            SCOPED_TRACE(twips ? "twips" : "text");
            // A fresh surface for each pass, since the previous one ends up entirely red.
            os::test::TestSurface s(20, 20);
            RecordingWindow w;
            w.hdc_set(s.dc());
            if (twips)
                w.mapping_twips_set();
            // Right and bottom are inclusive here: x 3 to 5 on row 4 gives 3 pixels. The os::Rect
            // below excludes them, hence 6 and 5. Both mapping modes must give the same result.
            ASSERT_TRUE(w.clip_push_rect_scaled(Rect(3, 4, 5, 4)));
            flood(w);
            EXPECT_EQ(s.count(RED), 3);
            EXPECT_EQ(s.bounds(RED), (os::Rect { 3, 4, 6, 5 }));
            ASSERT_TRUE(w.clip_pop());
            EXPECT_EQ(w.clip_stack_depth(), 0);
            // With the clip popped, the same fill reaches all 20 * 20 = 400 pixels.
            flood(w);
            EXPECT_EQ(s.count(RED), 400);
        }
        // With no device context set, the push must fail, leave the stack empty and keep the
        // object valid.
        RecordingWindow none;
        EXPECT_FALSE(none.clip_push_rect_scaled(Rect(0, 0, 1, 1)));
        EXPECT_EQ(none.clip_stack_depth(), 0);
        EXPECT_TRUE(none.is_valid());
        EXPECT_TRUE(WindowBase::is_valid(&none));
    }

} // namespace

} // namespace window_canvas_test
