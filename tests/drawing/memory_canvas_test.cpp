#include "framework/drawing/canvas.h"

#include "framework/drawing/gdi_wrappers.h"
#include "framework/os/drawing/gdi.h"

#include <gtest/gtest.h>

namespace {

TEST(MemoryCanvas, CreateForKeepsAMatchingBuffer)
{
    MemoryCanvas m;
    ASSERT_TRUE(m.create_for(screen_canvas_get(), Size{100, 50}));
    EXPECT_EQ(m.size_get().width, 100);
    int32_t bits = 0;
    const Size size = m.bitmap_size_get(&bits);
    EXPECT_EQ(size.width, 100);
    EXPECT_EQ(size.height, 50);
    EXPECT_EQ(bits, 32);
    const auto first = os::handle_value(m.bitmap_get());
    ASSERT_TRUE(m.create_for(screen_canvas_get(), Size{100, 50}));
    EXPECT_EQ(os::handle_value(m.bitmap_get()), first);
    ASSERT_TRUE(m.create_for(screen_canvas_get(), Size{10, 5}));
    EXPECT_EQ(m.size_get().width, 10);
}

TEST(MemoryCanvas, CreateForRefusesBadInput)
{
    MemoryCanvas m;
    Canvas no_context;
    EXPECT_FALSE(m.create_for(no_context, Size{10, 10}));
    EXPECT_FALSE(m.create_for(screen_canvas_get(), Size{0, 10}));
    EXPECT_FALSE(m.create_for(screen_canvas_get(), Size{10, -1}));
    EXPECT_FALSE(m.create_for(screen_canvas_get(), Size{40000, 10}));
    EXPECT_TRUE(os::is_null(m.hdc_get()));
    EXPECT_EQ(m.size_get().width, 0);
}

TEST(MemoryCanvas, EnsureSizeOnlyGrows)
{
    MemoryCanvas m;
    EXPECT_FALSE(m.ensure_size(Size{10, 10})); // no context
    ASSERT_TRUE(m.create_for(screen_canvas_get(), Size{100, 50}));
    const auto first = os::handle_value(m.bitmap_get());
    ASSERT_TRUE(m.ensure_size(Size{60, 20}));
    EXPECT_EQ(os::handle_value(m.bitmap_get()), first);
    EXPECT_EQ(m.size_get().width, 100);
    ASSERT_TRUE(m.ensure_size(Size{30, 80})); // taller but narrower
    EXPECT_EQ(m.size_get().width, 100);
    EXPECT_EQ(m.size_get().height, 80);
    EXPECT_EQ(m.bitmap_size_get(nullptr).height, 80);
    EXPECT_FALSE(m.ensure_size(Size{0, 10}));
    // The new buffer is the one drawn into.
    gdi::fill_rect_color(m.hdc_get(), Rect(0, 79, 0, 79), Color(0x0000FFu));
    EXPECT_EQ(os::bitmap_pixels_get(m.bitmap_get()).pixels[79 * 100] & 0xFFFFFF, 0xFF0000u);
    EXPECT_FALSE(m.ensure_size(Size{40000, 10})); // too large: everything freed
    EXPECT_TRUE(os::is_null(m.hdc_get()));
    EXPECT_EQ(m.size_get().width, 0);
}

TEST(MemoryCanvas, FreeAndBitmapCreate)
{
    MemoryCanvas m;
    EXPECT_TRUE(os::is_null(m.bitmap_create(32)));
    ASSERT_TRUE(m.create_for(screen_canvas_get(), Size{8, 8}));
    const os::BitmapHandle extra = m.bitmap_create(24);
    EXPECT_FALSE(os::is_null(extra));
    os::object_delete(os::object_of(extra));
    EXPECT_TRUE(os::is_null(m.bitmap_create(33)));
    const os::BitmapHandle bitmap = m.bitmap_get();
    m.free();
    EXPECT_TRUE(os::is_null(m.hdc_get()));
    EXPECT_EQ(os::object_kind_get(os::object_of(bitmap)), 0); // deleted
    int32_t bits = 5;
    EXPECT_EQ(m.bitmap_size_get(&bits).width, 0);
    EXPECT_EQ(bits, 0);
}

TEST(MemoryCanvas, TransparencyMaskDrawsThePictureWithoutItsBackground)
{
    MemoryCanvas picture;
    ASSERT_TRUE(picture.create_for(screen_canvas_get(), Size{4, 1}));
    // Magenta background with one near-magenta pixel (distance 7) and one at distance 8.
    gdi::fill_rect_color(picture.hdc_get(), Rect(0, 0, 3, 0), Color(255, 0, 255));
    gdi::fill_rect_color(picture.hdc_get(), Rect(1, 0, 1, 0), Color(250, 2, 255));
    gdi::fill_rect_color(picture.hdc_get(), Rect(2, 0, 2, 0), Color(250, 3, 255));
    gdi::fill_rect_color(picture.hdc_get(), Rect(3, 0, 3, 0), Color(0, 128, 0));
    MemoryCanvas mask;
    ASSERT_TRUE(picture.transparency_mask_make(screen_canvas_get(), Color(255, 0, 255), mask));
    const uint32_t expected_mask[] = {0xFFFFFF, 0xFFFFFF, 0, 0};
    const uint32_t expected_picture[] = {0, 0, 0xFA03FF, 0x008000};
    for (int x = 0; x < 4; ++x) {
        SCOPED_TRACE(x);
        EXPECT_EQ(os::pixel_get(mask.hdc_get(), x, 0), expected_mask[x]);
        EXPECT_EQ(os::bitmap_pixels_get(picture.bitmap_get()).pixels[x] & 0xFFFFFF, expected_picture[x]);
    }
    // Drawn over a blue target, the background lets the target through.
    MemoryCanvas target;
    ASSERT_TRUE(target.create_for(screen_canvas_get(), Size{4, 1}));
    gdi::fill_rect_color(target.hdc_get(), Rect(0, 0, 3, 0), Color(0, 0, 255));
    gdi::bit_blt(target.hdc_get(), Point{0, 0}, Size{4, 1}, mask.hdc_get(), Point{0, 0}, os::SRCAND);
    gdi::bit_blt(target.hdc_get(), Point{0, 0}, Size{4, 1}, picture.hdc_get(), Point{0, 0}, os::SRCPAINT);
    EXPECT_EQ(os::pixel_get(target.hdc_get(), 0, 0), 0xFF0000u);
    EXPECT_EQ(os::pixel_get(target.hdc_get(), 3, 0), 0x008000u);
}

TEST(MemoryCanvas, NoTransparentColourGivesNoMask)
{
    MemoryCanvas picture;
    ASSERT_TRUE(picture.create_for(screen_canvas_get(), Size{2, 2}));
    gdi::fill_rect_color(picture.hdc_get(), Rect(0, 0, 1, 1), Color(255, 0, 255));
    MemoryCanvas mask;
    EXPECT_FALSE(picture.transparency_mask_make(screen_canvas_get(), COLOR_NONE, mask));
    EXPECT_TRUE(os::is_null(mask.hdc_get()));
    EXPECT_EQ(os::pixel_get(picture.hdc_get(), 0, 0), 0xFF00FFu);
    MemoryCanvas empty;
    EXPECT_FALSE(empty.transparency_mask_make(screen_canvas_get(), Color(0u), mask));
}

TEST(BitmapCanvas, FreeDeletesItsBitmapAfterTheContext)
{
    BitmapCanvas b;
    const os::BitmapHandle bitmap = b.dib_canvas_create(Size{4, 4}, 32, nullptr);
    b.bitmap_set(bitmap);
    const gdi::DeviceContextHandle dc = b.hdc_get();
    b.free();
    EXPECT_FALSE(os::dc_is_valid(dc));
    EXPECT_EQ(os::object_kind_get(os::object_of(bitmap)), 0);
}

} // namespace
