/*
 * Checks how a Brush is filled from specs, hatch styles, DIB patterns and other brushes, and which
 * inputs leave it empty. The tests share a warning counter: the fixture re-arms the low-resources
 * warning and installs a counting callback before each test, so a refusal by the platform can be
 * told from input that merely asks for no brush. Results are read back with os::brush_get or by
 * filling a surface and counting pixels.
 */
#include "framework/drawing/brush.h"
#include "framework/drawing/gdi_object.h"
#include "framework/os/drawing/gdi.h"
#include "tests/os/gdi_test_support.h"

#include <cstring>
#include <gtest/gtest.h>
#include <vector>

namespace brush_test {

namespace {

    int g_warnings = 0;
    void count_warning(const char*, const char* text)
    {
        EXPECT_NE(std::strstr(text, "system resources are low"), nullptr);
        ++g_warnings;
    }

    class Brushes : public testing::Test {
    protected:
        void SetUp() override
        {
            // The warning is given once per process, so without this reset a test that warned
            // earlier would keep later counts at 0.
            resources_low_warned_reset();
            resources_low_show_install(count_warning);
            g_warnings = 0;
        }
        void TearDown() override { resources_low_show_install(nullptr); }
    };

    TEST_F(Brushes, KindsFromASpec)
    {
        // The hatched rows follow kind - 3 in GDI's numbering: 5 gives 2, HS_FDIAGONAL, and 8
        // gives 5, HS_DIAGCROSS.
        struct Row {
            int32_t kind;
            int style;
            int hatch;
        } const rows[] = {
            { 0, os::BS_NULL, 0 },
            { 1, os::BS_SOLID, 0 },
            { 3, os::BS_HATCHED, os::HS_HORIZONTAL },
            { 5, os::BS_HATCHED, os::HS_FDIAGONAL },
            { 8, os::BS_HATCHED, os::HS_DIAGCROSS },
        };
        for (const Row& r : rows) {
            SCOPED_TRACE(r.kind);
            Brush brush;
            brush.from_spec(BrushSpec { r.kind, Color(0x336699u), nullptr });
            ASSERT_FALSE(brush.is_empty());
            os::LogBrush d;
            ASSERT_TRUE(os::brush_get(brush.handle_get(), d));
            EXPECT_EQ(d.style, r.style);
            if (r.style == os::BS_HATCHED) {
                EXPECT_EQ(d.hatch, r.hatch);
            }
        }
        for (int32_t kind : { 9, -1, 2 }) {
            SCOPED_TRACE(kind);
            Brush brush;
            // The brush is filled first, so an empty result shows that the old object was dropped.
            brush_solid_create(brush, Color(0u));
            brush.from_spec(BrushSpec { kind, Color(0x336699u), nullptr }); // kind 2 without a DIB
            EXPECT_TRUE(brush.is_empty());
        }
        EXPECT_EQ(g_warnings, 0);
    }

    TEST_F(Brushes, NoColourLeavesTheHolderEmpty)
    {
        Brush brush;
        brush_solid_create(brush, Color(0u));
        ASSERT_FALSE(brush.is_empty());
        brush_solid_create(brush, COLOR_NONE);
        EXPECT_TRUE(brush.is_empty());
        brush.hatch_create(os::HS_CROSS, COLOR_NONE);
        EXPECT_TRUE(brush.is_empty());
        EXPECT_EQ(g_warnings, 0);
    }

    TEST_F(Brushes, APlatformRefusalWarnsOncePerProcess)
    {
        Brush brush;
        brush.hatch_create(99, Color(0u));
        EXPECT_TRUE(brush.is_empty());
        brush.hatch_create(99, Color(0u));
        EXPECT_EQ(g_warnings, 1);
    }

    TEST_F(Brushes, PatternAndCopy)
    {
        // An 8 x 8 one-bit pattern: black and white rows.
        std::vector<uint8_t> dib(40 + 8 + 8 * 4, 0);
        // A 40-byte header holds width 8, height 8, one plane and one bit per pixel. Two 4-byte
        // palette entries follow, so pixels start at 48, each one-byte row padded to 4.
        dib[0] = 40;
        dib[4] = 8;
        dib[8] = 8;
        dib[12] = 1;
        dib[14] = 1;
        dib[44] = dib[45] = dib[46] = 0xFF; // palette entry 1 white
        for (int y = 0; y < 8; y += 2)
            dib[48 + size_t(y) * 4] = 0xFF;
        Brush pattern;
        pattern.pattern_create(dib.data());
        ASSERT_FALSE(pattern.is_empty());
        os::test::TestSurface s(8, 8, 0x0000FF);
        ASSERT_TRUE(os::fill_rect(s.dc(), os::Rect { 0, 0, 8, 8 }, pattern.handle_get()));
        // Four of the eight rows are white, 4 x 8 = 32 pixels; unpainted red ones would make a
        // count fall short.
        EXPECT_EQ(s.count(0xFFFFFF), 32);
        EXPECT_EQ(s.count(0), 32);
        pattern.pattern_create(nullptr);
        EXPECT_TRUE(pattern.is_empty());

        Brush solid, copy;
        brush_solid_create(solid, Color(0x123456u));
        copy.copy_from(solid);
        os::LogBrush d;
        ASSERT_TRUE(os::brush_get(copy.handle_get(), d));
        EXPECT_EQ(d.color, 0x123456u);
        // The pattern was emptied above, so this copy must also drop the solid brush.
        copy.copy_from(pattern);
        EXPECT_TRUE(copy.is_empty());
    }

    TEST_F(Brushes, ReleaseReportsWhetherAnObjectWasDeleted)
    {
        os::BrushHandle handle = os::brush_solid_create(0);
        EXPECT_TRUE(gdi_object_release(handle));
        EXPECT_TRUE(os::is_null(handle));
        EXPECT_FALSE(gdi_object_release(handle));
    }

} // namespace

} // namespace brush_test
