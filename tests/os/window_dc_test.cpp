// Drawing contexts on windows (headless): the client and whole-window contexts write the window's own
// pixels, the paint context reaches only the invalid area, regions limit a context, the store keeps its
// place through small resizes, and contexts follow it when it moves.

#include "framework/os/drawing/gdi.h"
#include "framework/os/window/window_dc.h"
#include "framework/os/window/window_system.h"

#include <functional>
#include <gtest/gtest.h>

namespace window_dc_test {

using namespace os;

namespace {

    // A test's hook into procedure(). Returning a value answers the message; returning nullopt
    // hands it on to the handling below.
    std::function<std::optional<LResult>(WindowHandle, std::uint32_t, WParam, LParam)> g_handler;

    // Asks g_handler first, then lays out the frame, and leaves the rest to the default procedure.
    // A handler that answers WM_NCCALCSIZE itself would therefore change the client area that the
    // tests count on.
    LResult procedure(WindowHandle window, std::uint32_t message, WParam wparam, LParam lparam)
    {
        if (g_handler) {
            if (std::optional<LResult> result = g_handler(window, message, wparam, lparam))
                return *result;
        }
        if (message == WM_NCCALCSIZE) {
            // A self-drawn frame: 5 pixels of border and a 20-pixel caption.
            auto* size = reinterpret_cast<NonClientSize*>(lparam);
            // The rectangle comes in as the window's and goes out as the client's: 200 by 150
            // becomes 190 by 120, with its origin at (5,25) in the window.
            size->rects[0].left += 5;
            size->rects[0].right -= 5;
            size->rects[0].top += 25;
            size->rects[0].bottom -= 5;
            return 0;
        }
        return default_window_procedure(window, message, wparam, lparam);
    }

    // Reads the window's store directly, past any context. The stride counts bytes, so the row
    // offset is added before the cast to pixels. The result is 0x00RRGGBB while a Color keeps red
    // in its low byte: a fill with 0x0000FF reads back as 0xFF0000. For a client position the
    // caller adds 5 to x and 25 to y.
    std::uint32_t pixel(WindowHandle window, int x, int y) // window coordinates
    {
        WindowSurface s = window_surface_get(window);
        return reinterpret_cast<const std::uint32_t*>(s.pixels + std::ptrdiff_t(y) * s.stride)[x] & 0xFFFFFF;
    }

    // Also expects the fill to succeed, so it suits only contexts that still have something to
    // draw into. The brush is passed along and not selected, so it can be deleted at once.
    void fill(DeviceContextHandle dc, Rect rect, Color color)
    {
        BrushHandle brush = brush_solid_create(color);
        EXPECT_TRUE(fill_rect(dc, rect, brush));
        object_delete(object_of(brush));
    }

    class WindowDcTest : public ::testing::Test {
    protected:
        void SetUp() override
        {
            // Creating the window already sends messages through procedure(), and no handler may
            // answer those.
            g_handler = nullptr;
            ASSERT_TRUE(window_system_start(BackendKind::Headless));
            WindowClass c;
            c.name = u"Dc Window";
            c.procedure = procedure;
            ASSERT_TRUE(window_class_register(c));
            WindowCreate create;
            create.class_name = u"Dc Window";
            create.style = WS_POPUP | WS_VISIBLE;
            create.position = { 100, 100 };
            create.size = { 200, 150 };
            m_window = window_create(create);
            ASSERT_FALSE(is_null(m_window));
            // Works off what creation has queued, so that a later pump() deals with what the test
            // itself invalidates.
            pump();
        }
        void TearDown() override
        {
            window_system_stop();
            g_handler = nullptr;
        }
        // Empties the queue and returns as soon as nothing is left, without waiting. Tests call it
        // after window_invalidate() to have WM_PAINT delivered.
        static void pump()
        {
            Message m;
            while (message_peek(m, {}, 0, 0, PM_REMOVE))
                message_dispatch(m);
        }
        WindowHandle m_window {};
    };

    TEST_F(WindowDcTest, ClientAndFrameContextsWriteTheWindowsOwnPixels)
    {
        DeviceContextHandle client = window_dc_get(m_window);
        ASSERT_FALSE(is_null(client));
        // 200 less two borders of 5, and below it 150 less the 25 rows on top and 5 at the bottom.
        EXPECT_EQ(device_caps_get(client, HORZRES), 190);
        EXPECT_EQ(device_caps_get(client, VERTRES), 120);
        fill(client, { 0, 0, 2, 2 }, 0x0000FF);
        // Drawing past the client area stays out of the frame.
        fill(client, { 185, 115, 400, 400 }, 0x00FF00);
        EXPECT_TRUE(window_dc_release(m_window, client));
        EXPECT_EQ(pixel(m_window, 5, 25), 0xFF0000u); // red in 0x00RRGGBB
        // Client pixel (189,119), the last one, lies at (194,144) in the window. The next pixel
        // diagonally belongs to the frame and must stay 0.
        EXPECT_EQ(pixel(m_window, 194, 144), 0x00FF00u);
        EXPECT_EQ(pixel(m_window, 195, 145), 0u);

        DeviceContextHandle frame = window_frame_dc_get(m_window);
        ASSERT_FALSE(is_null(frame));
        EXPECT_EQ(device_caps_get(frame, HORZRES), 200);
        // This context has its origin at the window's corner, so the pixel lands at (0,0) with no
        // offset.
        fill(frame, { 0, 0, 1, 1 }, 0xFFFFFF);
        EXPECT_TRUE(window_dc_release(m_window, frame));
        EXPECT_EQ(pixel(m_window, 0, 0), 0xFFFFFFu);

        // A context is given back once; contexts of other kinds are not ours to give back.
        EXPECT_FALSE(window_dc_release(m_window, frame));
        DeviceContextHandle memory = dc_create_compatible({});
        EXPECT_FALSE(window_dc_release(m_window, memory));
        // The refused release leaves the memory context to the test, which still has to delete it.
        dc_delete(memory);
    }

    TEST_F(WindowDcTest, ThePaintContextReachesOnlyTheInvalidArea)
    {
        Region painted_region;
        g_handler
            = [&](WindowHandle window, std::uint32_t message, WParam, LParam) -> std::optional<LResult> {
            if (message != WM_PAINT)
                return std::nullopt;
            PaintInfo info;
            EXPECT_TRUE(window_paint_begin(window, info));
            EXPECT_FALSE(is_null(info.dc));
            // The region is copied out because info is gone once the handler returns.
            painted_region = info.region;
            // Removing the clip region does not widen the paint area.
            clip_select(info.dc, nullptr);
            fill(info.dc, { 0, 0, 1000, 1000 }, 0x0000FF);
            Rect box;
            clip_box_get(info.dc, box);
            // The box encloses both invalid rectangles, in client coordinates, although the area
            // between them is not paintable.
            EXPECT_EQ(box, (Rect { 10, 10, 40, 30 }));
            window_paint_end(window, info);
            return 0;
        };
        Rect a { 10, 10, 20, 20 }, b { 30, 20, 40, 30 };
        // The two invalidations add up, and one paint context covers both.
        window_invalidate(m_window, &a);
        window_invalidate(m_window, &b);
        pump();
        EXPECT_FALSE(painted_region.is_empty());
        // (20,19) is just past the right edge of the first rectangle. (25,25) lies inside the
        // common bounding box but in neither rectangle, so it shows that the context is limited by
        // the region and not by its box.
        struct Row {
            Point client;
            std::uint32_t expected;
        } const rows[] = { { { 10, 10 }, 0xFF0000 }, { { 19, 19 }, 0xFF0000 }, { { 20, 19 }, 0 },
            { { 30, 20 }, 0xFF0000 }, { { 39, 29 }, 0xFF0000 }, { { 25, 25 }, 0 }, { { 0, 0 }, 0 },
            { { 40, 30 }, 0 } };
        for (const Row& row : rows) {
            SCOPED_TRACE(testing::Message() << row.client.x << "," << row.client.y);
            EXPECT_EQ(pixel(m_window, row.client.x + 5, row.client.y + 25), row.expected);
        }
        Rect left;
        // Painting has used up the invalid area; nothing is left to update.
        EXPECT_FALSE(window_update_rect_get(m_window, left));
    }

    TEST_F(WindowDcTest, EraseBackgroundCarriesThePaintContext)
    {
        WParam erase_dc = 0;
        DeviceContextHandle paint_dc {};
        g_handler = [&](WindowHandle window, std::uint32_t message, WParam wparam,
                        LParam) -> std::optional<LResult> {
            if (message == WM_ERASEBKGND) {
                erase_dc = wparam;
                // A nonzero answer says that the background has been erased.
                return 1;
            }
            if (message == WM_PAINT) {
                PaintInfo info;
                window_paint_begin(window, info);
                paint_dc = info.dc;
                window_paint_end(window, info);
                return 0;
            }
            return std::nullopt;
        };
        // A null rectangle means the whole client area, and the last argument asks for the
        // background to be erased.
        window_invalidate(m_window, nullptr, true);
        pump();
        // Guards the comparison that follows: had neither message arrived, both variables would
        // still hold their initial values.
        EXPECT_NE(erase_dc, 0u);
        EXPECT_EQ(erase_dc, WParam(handle_value(paint_dc)));
        EXPECT_FALSE(dc_is_valid(paint_dc)); // given back at the end of painting
    }

    TEST_F(WindowDcTest, RegionsAndTheInvalidAreaLimitAContext)
    {
        // Read in the coordinates of the context asked for: from the client origin in the first
        // two cases, from the window's corner with DCX_WINDOW. The same region serves all three
        // cases.
        Region region(Rect { 0, 0, 10, 10 });
        struct Case {
            const char* name;
            std::uint32_t flags;
            Point inside;
            Point outside;
        } const cases[] = {
            { "intersect", DCX_INTERSECTRGN, { 5, 5 }, { 15, 15 } },
            { "exclude", DCX_EXCLUDERGN, { 15, 15 }, { 5, 5 } },
            { "window intersect", DCX_WINDOW | DCX_INTERSECTRGN, { 5, 5 }, { 15, 15 } },
        };
        for (const Case& c : cases) {
            SCOPED_TRACE(c.name);
            DeviceContextHandle dc = window_dc_ex_get(m_window, &region, c.flags);
            ASSERT_FALSE(is_null(dc));
            fill(dc, { 0, 0, 1000, 1000 }, 0x0000FF);
            EXPECT_TRUE(window_dc_release(m_window, dc));
            // Turns a point of the context into window coordinates: client (5,5) is read at
            // (10,30), while with DCX_WINDOW it stays (5,5).
            Point offset = (c.flags & DCX_WINDOW) ? Point { 0, 0 } : Point { 5, 25 };
            EXPECT_EQ(pixel(m_window, c.inside.x + offset.x, c.inside.y + offset.y), 0xFF0000u);
            EXPECT_EQ(pixel(m_window, c.outside.x + offset.x, c.outside.y + offset.y), 0u);
            // Blackens the whole window, frame included, so that the next case does not find red
            // pixels of this one.
            dc = window_frame_dc_get(m_window);
            fill(dc, { 0, 0, 1000, 1000 }, 0);
            window_dc_release(m_window, dc);
        }

        Rect invalid { 50, 50, 60, 60 };
        window_invalidate(m_window, &invalid);
        // Limits the context to the invalid area and marks that area valid, so it is used up
        // without any WM_PAINT.
        DeviceContextHandle dc = window_dc_ex_get(m_window, nullptr, DCX_INTERSECTUPDATE | DCX_VALIDATE);
        fill(dc, { 0, 0, 1000, 1000 }, 0x0000FF);
        window_dc_release(m_window, dc);
        // Client (50,50), the first invalid pixel. The next check reads client (40,50), ten pixels
        // to its left.
        EXPECT_EQ(pixel(m_window, 55, 75), 0xFF0000u);
        EXPECT_EQ(pixel(m_window, 45, 75), 0u);
        Rect left;
        EXPECT_FALSE(window_update_rect_get(m_window, left));
    }

    TEST_F(WindowDcTest, TheStoreKeepsItsPlaceThroughSmallResizesAndContextsFollowWhenItMoves)
    {
        // Held through all the resizes below, so that the end of the test can show it drawing into
        // the current store.
        DeviceContextHandle dc = window_frame_dc_get(m_window);
        fill(dc, { 0, 0, 3, 3 }, 0x0000FF);
        // A window that never changes size keeps rows of its own width.
        EXPECT_EQ(window_surface_get(m_window).stride, 208 * 4);
        // Once it changes size, it gets room to go on: the next small changes move nothing.
        ASSERT_TRUE(window_move(m_window, { 100, 100, 320, 260 }));
        // Taken after the first resize, which may itself move the store. From here on the address
        // is only compared, not read through.
        const std::uint8_t* before = window_surface_get(m_window).pixels;
        EXPECT_EQ(pixel(m_window, 2, 2), 0xFF0000u);
        // The sizes are 240 by 180, 210 by 60 and 200 by 150: growing, shrinking and mixed changes
        // must all keep the store where it is.
        for (Rect rect :
            { Rect { 100, 100, 340, 280 }, Rect { 100, 100, 310, 160 }, Rect { 100, 100, 300, 250 } }) {
            ASSERT_TRUE(window_move(m_window, rect));
            WindowSurface after = window_surface_get(m_window);
            EXPECT_EQ(after.pixels, before);
            EXPECT_EQ(after.width, rect.width());
            EXPECT_GE(after.stride, rect.width() * 4);
            EXPECT_EQ(pixel(m_window, 2, 2), 0xFF0000u);
        }

        // 1000 by 800 goes beyond the spare room, so the store has to move.
        ASSERT_TRUE(window_move(m_window, { 100, 100, 1100, 900 }));
        EXPECT_NE(window_surface_get(m_window).pixels, before);
        EXPECT_EQ(pixel(m_window, 2, 2), 0xFF0000u); // painted pixels come along
        // The context held through the resize draws into the new store, all of it.
        EXPECT_EQ(device_caps_get(dc, HORZRES), 1000);
        // The last ten columns and rows of the new size. A context still bound to the old size
        // could not reach (999,799).
        fill(dc, { 990, 790, 1000, 800 }, 0x00FF00);
        EXPECT_EQ(pixel(m_window, 999, 799), 0x00FF00u);
        EXPECT_TRUE(window_dc_release(m_window, dc));
    }

    TEST_F(WindowDcTest, AContextOutlivingItsWindowDrawsNothing)
    {
        DeviceContextHandle dc = window_dc_get(m_window);
        ASSERT_TRUE(window_destroy(m_window));
        // Calls fill_rect() directly because fill() would demand success, and the result is left
        // open here.
        BrushHandle brush = brush_solid_create(0xFF);
        (void)fill_rect(dc, { 0, 0, 10, 10 }, brush); // nothing to draw into, and no crash
        object_delete(object_of(brush));
        // The window is gone, yet its context can still be given back, and only that makes the
        // handle invalid.
        EXPECT_TRUE(window_dc_release(m_window, dc));
        EXPECT_FALSE(dc_is_valid(dc));
    }

    TEST(BitmapOverMemory, DrawsIntoTheLentMemoryAndRefusesBadShapes)
    {
        // Four rows of 16 pixels, of which the bitmap uses 10. The marker value in the other 6
        // shows whether drawing strays into the padding.
        std::vector<std::uint32_t> memory(16 * 4, 0xDEADBEEF);
        BitmapHandle bitmap = bitmap_create_for_memory(memory.data(), 10, 4, 16 * 4);
        ASSERT_FALSE(is_null(bitmap));
        DeviceContextHandle dc = dc_create_compatible({});
        object_select(dc, object_of(bitmap));
        fill(dc, { 0, 0, 100, 100 }, 0x010203);
        // Color 0x010203 has red 3, green 2 and blue 1, which is stored as 0x030201. The top byte
        // is masked off and not checked.
        EXPECT_EQ(memory[0] & 0xFFFFFF, 0x030201u);
        // Row 3, column 9: the last pixel of the bitmap.
        EXPECT_EQ(memory[3 * 16 + 9] & 0xFFFFFF, 0x030201u);
        EXPECT_EQ(memory[10], 0xDEADBEEFu); // the padding of each row is left alone
        EXPECT_EQ(memory[3 * 16 + 15], 0xDEADBEEFu);
        PixelBuffer buffer = bitmap_pixels_get(bitmap);
        EXPECT_EQ(buffer.pixels, memory.data());
        EXPECT_EQ(buffer.stride_bytes, 64);
        // A copy owns its pixels.
        BitmapHandle copy = bitmap_copy(bitmap);
        EXPECT_NE(bitmap_pixels_get(copy).pixels, memory.data());
        EXPECT_EQ(bitmap_pixels_get(copy).pixels[9] & 0xFFFFFF, 0x030201u);
        // The context goes first because the bitmap is still selected into it. The lent memory
        // stays with the test and is used again below.
        dc_delete(dc);
        object_delete(object_of(bitmap));
        object_delete(object_of(copy));

        struct Bad {
            void* pixels;
            // In turn: no memory, no width, a stride of 12 bytes where 4 pixels need 16, a stride
            // of 18 that is not a whole number of pixels, and an address that is not aligned to a
            // pixel.
            int width, height, stride;
        } const bad[] = { { nullptr, 4, 4, 16 }, { memory.data(), 0, 4, 16 }, { memory.data(), 4, 4, 12 },
            { memory.data(), 4, 4, 18 }, { reinterpret_cast<char*>(memory.data()) + 1, 4, 4, 16 } };
        for (const Bad& b : bad)
            EXPECT_TRUE(is_null(bitmap_create_for_memory(b.pixels, b.width, b.height, b.stride)));
    }

} // namespace

} // namespace window_dc_test
