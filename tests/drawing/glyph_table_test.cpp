/*
 * Draws the glyph table onto sheets at three sizes and compares them with stored pictures, pixel
 * by pixel and within a small tolerance. The sheet is painted on a memory canvas and copied into a
 * 24-bit DIB, the same depth at which the stored picture is loaded. An environment variable
 * switches the comparison off and writes new pictures instead. A second test covers the input that
 * glyph_draw turns down and the arrow images it takes from a cache.
 */
#include "framework/drawing/canvas.h"
#include "framework/drawing/dib_bitmap.h"
#include "framework/drawing/gdi_wrappers.h"
#include "framework/drawing/glyph_table.h"
#include "framework/drawing/image_file.h"
#include "framework/drawing/shapes.h"
#include "framework/os/drawing/gdi.h"

#include <cstdlib>
#include <gtest/gtest.h>
#include <string>

namespace glyph_table_test {

namespace {

    constexpr int32_t COLUMNS = 11, ROWS = 7, MARGIN = 2;
    // A pixel may differ from the frozen picture by this much per channel.
    constexpr int32_t TOLERANCE = 8;

    // All 77 glyphs in black on white, 11 to a row, each in a square of the side.
    bool sheet_draw(int32_t side, DibBitmap& out)
    {
        // The margin surrounds the glyph on all four sides, so a side of 12 gives a cell of 16 and
        // a sheet of 176 x 112.
        const int32_t cell = side + 2 * MARGIN;
        MemoryCanvas m;
        if (!m.create_for(screen_canvas_get(), Size { COLUMNS * cell, ROWS * cell }))
            return false;
        gdi::fill_rect_color(m.hdc_get(), Rect(0, 0, COLUMNS * cell - 1, ROWS * cell - 1), Color(0xFFFFFFu));
        for (GlyphId id = 1; id <= GLYPH_COUNT; ++id) {
            // Ids start at 1, so 1 is subtracted before dividing: glyph 13 lands in column 12 % 11
            // = 1 of row 12 / 11 = 1.
            const int32_t x = ((id - 1) % COLUMNS) * cell + MARGIN, y = ((id - 1) / COLUMNS) * cell + MARGIN;
            // The square root may refuse a small square because its pen width comes out as 0; its
            // cell then stays white and this is no failure.
            if (!glyph_draw(m, id, Rect(x, y, x + side - 1, y + side - 1), Color(0u))
                && id != GLYPH_SQUARE_ROOT)
                ADD_FAILURE() << "glyph " << id << " at " << side;
        }
        return out.hbitmap_load(m.bitmap_get(), os::DeviceContextHandle {}, 24);
    }

    std::string golden_path(int32_t side)
    {
        const char* dir = std::getenv("CV_GLYPH_GOLDEN_WRITE_DIR");
        return std::string(dir ? dir : CV_GLYPH_GOLDEN_DIR) + "/glyphs_" + std::to_string(side) + ".png";
    }

    TEST(GlyphTable, MatchesTheFrozenPictures)
    {
        for (const int32_t side : { 12, 20, 32 }) {
            SCOPED_TRACE(side);
            DibBitmap drawn;
            ASSERT_TRUE(sheet_draw(side, drawn));
            // In writing mode the path already points to the new directory. The sheet is saved
            // there and the comparison skipped, so a pass then says nothing about the glyphs.
            if (std::getenv("CV_GLYPH_GOLDEN_WRITE_DIR")) {
                ASSERT_TRUE(image_save(String(golden_path(side).c_str()), drawn));
                continue;
            }
            DibBitmap golden;
            ASSERT_TRUE(image_load_file(String(golden_path(side).c_str()), golden, 0, 0, 24));
            // The sizes must match before the loops run, because they use the drawn sheet's extent
            // to read both pictures.
            ASSERT_EQ(golden.width(), drawn.width());
            ASSERT_EQ(golden.height(), drawn.height());
            int32_t differing = 0;
            for (int32_t y = 0; y < drawn.height(); ++y)
                for (int32_t x = 0; x < drawn.width(); ++x) {
                    const Color a = drawn.pixel_color_get(x, y), b = golden.pixel_color_get(x, y);
                    if (std::abs(a.red() - b.red()) > TOLERANCE || std::abs(a.green() - b.green()) > TOLERANCE
                        || std::abs(a.blue() - b.blue()) > TOLERANCE) {
                        // All differing pixels are counted but only the first five are reported.
                        // The glyph id is worked back from the position: with cells of 16, the
                        // pixel at 20, 18 belongs to 1 + 1 * 11 + 1 = 13.
                        if (differing++ < 5)
                            ADD_FAILURE() << "glyph "
                                          << 1 + (y / (side + 2 * MARGIN)) * COLUMNS + x / (side + 2 * MARGIN)
                                          << " differs at " << x << "," << y;
                    }
                }
            EXPECT_EQ(differing, 0);
        }
    }

    TEST(GlyphTable, RefusesWhatItCannotDraw)
    {
        MemoryCanvas m;
        ASSERT_TRUE(m.create_for(screen_canvas_get(), Size { 16, 16 }));
        gdi::fill_rect_color(m.hdc_get(), Rect(0, 0, 15, 15), Color(0xFFFFFFu));
        // Valid ids run from 1 to 77, so these two lie just outside at either end.
        EXPECT_FALSE(glyph_draw(m, 0, Rect(0, 0, 9, 9), Color(0u)));
        EXPECT_FALSE(glyph_draw(m, 78, Rect(0, 0, 9, 9), Color(0u)));
        EXPECT_FALSE(glyph_draw(m, GLYPH_CLOSE, Rect(5, 5, 4, 9), Color(0u)));
        EXPECT_FALSE(glyph_draw(m, GLYPH_CLOSE, Rect(0, 0, 9, 9), COLOR_NONE));
        EXPECT_FALSE(glyph_draw(m, GLYPH_SQUARE_ROOT, Rect(0, 0, 4, 4), Color(0u))); // pen width 0
        // The canvas must still be white throughout, which shows that the refusals came before any
        // painting.
        for (int32_t y = 0; y < 16; ++y)
            for (int32_t x = 0; x < 16; ++x)
                ASSERT_EQ(os::pixel_get(m.hdc_get(), x, y), 0xFFFFFFu) << x << "," << y;
        // The small arrows come from the recoloured arrow images.
        const Color teal(0, 128, 128);
        ASSERT_TRUE(glyph_draw(m, GLYPH_ARROW_LEFT, Rect(0, 0, 15, 15), teal));
        // Drawing the arrow leaves its image in the cache under its direction and colour.
        EXPECT_TRUE(arrow_cache_has(ARROW_LEFT, teal));
        EXPECT_EQ(os::pixel_get(m.hdc_get(), 8, 8), teal.value());
    }

} // namespace

} // namespace glyph_table_test
