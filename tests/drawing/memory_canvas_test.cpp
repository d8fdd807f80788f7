/*
 * Checks the life of the bitmaps behind off-screen canvases: when a buffer is kept, when it is
 * replaced and when it is deleted. create_for() gives the canvas its context and a bitmap of
 * exactly the size asked for, and has to come before ensure_size() and bitmap_create(), which fail
 * without a context. Handles are compared before and after a call to tell a kept buffer from a new
 * one.
 */
#include "framework/drawing/canvas.h"
#include "framework/drawing/gdi_wrappers.h"
#include "framework/os/drawing/gdi.h"

#include <gtest/gtest.h>

namespace memory_canvas_test {

namespace {

    TEST(MemoryCanvas, CreateForKeepsAMatchingBuffer)
    {
        MemoryCanvas m;
        ASSERT_TRUE(m.create_for(screen_canvas_get(), Size { 100, 50 }));
        EXPECT_EQ(m.size_get().width, 100);
        int32_t bits = 0;
        const Size size = m.bitmap_size_get(&bits);
        EXPECT_EQ(size.width, 100);
        EXPECT_EQ(size.height, 50);
        EXPECT_EQ(bits, 32);
        const auto first = os::handle_value(m.bitmap_get());
        ASSERT_TRUE(m.create_for(screen_canvas_get(), Size { 100, 50 }));
        EXPECT_EQ(os::handle_value(m.bitmap_get()), first);
        // A smaller size is not served from the larger buffer: create_for() matches exactly,
        // unlike ensure_size().
        ASSERT_TRUE(m.create_for(screen_canvas_get(), Size { 10, 5 }));
        EXPECT_EQ(m.size_get().width, 10);
    }

    TEST(MemoryCanvas, CreateForRefusesBadInput)
    {
        MemoryCanvas m;
        Canvas no_context;
        EXPECT_FALSE(m.create_for(no_context, Size { 10, 10 }));
        EXPECT_FALSE(m.create_for(screen_canvas_get(), Size { 0, 10 }));
        EXPECT_FALSE(m.create_for(screen_canvas_get(), Size { 10, -1 }));
        EXPECT_FALSE(m.create_for(screen_canvas_get(), Size { 40000, 10 }));
        // After the refusals the canvas is still empty, with no half-made context or size.
        EXPECT_TRUE(os::is_null(m.hdc_get()));
        EXPECT_EQ(m.size_get().width, 0);
    }

    TEST(MemoryCanvas, EnsureSizeOnlyGrows)
    {
        MemoryCanvas m;
        EXPECT_FALSE(m.ensure_size(Size { 10, 10 })); // no context
        ASSERT_TRUE(m.create_for(screen_canvas_get(), Size { 100, 50 }));
        const auto first = os::handle_value(m.bitmap_get());
        ASSERT_TRUE(m.ensure_size(Size { 60, 20 }));
        EXPECT_EQ(os::handle_value(m.bitmap_get()), first);
        EXPECT_EQ(m.size_get().width, 100);
        // Each dimension grows on its own: 100 x 50 asked for 30 x 80 becomes 100 x 80.
        ASSERT_TRUE(m.ensure_size(Size { 30, 80 })); // taller but narrower
        EXPECT_EQ(m.size_get().width, 100);
        EXPECT_EQ(m.size_get().height, 80);
        EXPECT_EQ(m.bitmap_size_get(nullptr).height, 80);
        // An empty size is refused but leaves the buffer alone, as the drawing below shows.
        EXPECT_FALSE(m.ensure_size(Size { 0, 10 }));
        // The new buffer is the one drawn into.
        gdi::fill_rect_color(m.hdc_get(), Rect(0, 79, 0, 79), Color(0x0000FFu));
        // Row 79 of a buffer 100 wide starts at pixel 79 x 100. Color keeps red in its lowest byte
        // and the bitmap pixel in its third, so 0x0000FF reads back as 0xFF0000; the mask drops
        // the unused top byte.
        EXPECT_EQ(os::bitmap_pixels_get(m.bitmap_get()).pixels[79 * 100] & 0xFFFFFF, 0xFF0000u);
        EXPECT_FALSE(m.ensure_size(Size { 40000, 10 })); // too large: everything freed
        EXPECT_TRUE(os::is_null(m.hdc_get()));
        EXPECT_EQ(m.size_get().width, 0);
    }

    TEST(MemoryCanvas, FreeAndBitmapCreate)
    {
        MemoryCanvas m;
        EXPECT_TRUE(os::is_null(m.bitmap_create(32)));
        ASSERT_TRUE(m.create_for(screen_canvas_get(), Size { 8, 8 }));
        const os::BitmapHandle extra = m.bitmap_create(24);
        EXPECT_FALSE(os::is_null(extra));
        // A bitmap from bitmap_create() belongs to the caller; the canvas does not select or
        // delete it.
        os::object_delete(os::object_of(extra));
        EXPECT_TRUE(os::is_null(m.bitmap_create(33)));
        // Kept so that the handle can be looked up after free(): kind 0 means that no such object
        // exists any more.
        const os::BitmapHandle bitmap = m.bitmap_get();
        m.free();
        EXPECT_TRUE(os::is_null(m.hdc_get()));
        EXPECT_EQ(os::object_kind_get(os::object_of(bitmap)), 0); // deleted
        // Starts at a value other than 0 to show that the call writes the depth even when there is
        // no bitmap.
        int32_t bits = 5;
        EXPECT_EQ(m.bitmap_size_get(&bits).width, 0);
        EXPECT_EQ(bits, 0);
    }

    TEST(BitmapCanvas, FreeDeletesItsBitmapAfterTheContext)
    {
        BitmapCanvas b;
        const os::BitmapHandle bitmap = b.dib_canvas_create(Size { 4, 4 }, 32, nullptr);
        // Hands the bitmap to the canvas, whose free() then deletes it along with the context. GDI
        // does not delete a bitmap that is still selected into a context, hence the order.
        b.bitmap_set(bitmap);
        const gdi::DeviceContextHandle dc = b.hdc_get();
        b.free();
        EXPECT_FALSE(os::dc_is_valid(dc));
        EXPECT_EQ(os::object_kind_get(os::object_of(bitmap)), 0);
    }

} // namespace

} // namespace memory_canvas_test
