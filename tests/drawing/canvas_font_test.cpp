/*
 * Checks how font descriptions turn into selected GDI fonts. The first tests work on FontSpec
 * values alone: size limits, table keys, alignment bits, rotation codes and comparison. The
 * fixture tests attach a canvas to a small test surface, push fonts and read the outcome back from
 * the device context. A push reuses the entry in the canvas's top font table or adds one, then
 * selects it; a pop brings back the previous font and text alignment, so the two have to balance.
 * Heights and character widths are measured at separate times, and the last test moves whole font
 * tables between canvases.
 */
#include "framework/drawing/canvas.h"
#include "framework/drawing/interface_measures.h"
#include "framework/os/drawing/font.h"
#include "framework/os/drawing/gdi.h"
#include "tests/drawing/drawing_test_support.h"
#include "tests/os/gdi_test_support.h"

#include <gtest/gtest.h>

namespace canvas_font_test {

namespace {

    class CanvasFont : public ::testing::Test {
    protected:
        // Declared before the canvas, so it is destroyed after it: the device context outlives the
        // canvas drawing on it.
        os::test::TestSurface surface { 64, 64 };
        Canvas canvas;
        void SetUp() override { canvas.hdc_set(surface.dc()); }
        // Reads the font back from the device context itself, so a test sees what GDI holds and
        // not what the canvas has recorded.
        os::LogFont selected()
        {
            os::LogFont lf;
            const os::ObjectHandle current = os::object_current_get(canvas.hdc_get(), os::OBJ_FONT);
            // The current object comes back as a general handle; its raw value is rewrapped as a
            // font handle for the query.
            os::font_get(os::FontHandle(os::handle_value(current)), lf);
            return lf;
        }
    };

    TEST(FontSpec, SizesClampAndKeysLeaveOutTheAngles)
    {
        // The constructor limits sizes to 2 through 200: 250 comes down to 200 and 1.5 goes up to
        // 2.
        EXPECT_EQ(FontSpec(String("Arial"), 250, 0).size, 200);
        EXPECT_EQ(FontSpec(String("Arial"), 1.5, 0).size, 2);
        FontSpec s;
        s.set(String("Arial"), 250, 0x21);
        EXPECT_EQ(s.size, 250); // set stores as given
        FontSpec a(String("Arial"), 11, 0x01);
        FontSpec b = a;
        // Only the angles of the copy differ, so the equal keys below show that angles play no
        // part in them.
        b.escapement = 450;
        b.orientation = 450;
        EXPECT_STREQ(a.key_get(false, 3).data(), "Arial~11.00~1D1");
        // The first argument adds 128 to the flags in the key: 1 becomes 129. The second picks the
        // letter, 0 giving A and 3 giving D.
        EXPECT_STREQ(a.key_get(true, 3).data(), "Arial~11.00~129D1");
        EXPECT_EQ(a.key_get(false, 3), b.key_get(false, 3));
        EXPECT_STREQ(FontSpec().key_get(false, 0).data(), "~10.00~0A1");
        // Only quarter turns count as turned. The half turn, 0x2000, keeps text horizontal and
        // reads false.
        EXPECT_TRUE(FontSpec(String(""), 10, 0x1000).is_turned());
        EXPECT_FALSE(FontSpec(String(""), 10, 0x2000).is_turned());
        EXPECT_TRUE(FontSpec(String(""), 10, 0x3000).is_turned());
    }

    TEST(FontSpec, MadeFromAFaceTheSizeIsClampedAndTheRestGiven)
    {
        const FontSpec small(String("Arial"), 1.0, 0x3);
        EXPECT_EQ(small.size, 2.0);
        EXPECT_EQ(small.flags, 0x3u);
        EXPECT_EQ(small.charset, 1);
        EXPECT_EQ(small.orientation, 0);
        EXPECT_EQ(small.escapement, 0);
        EXPECT_EQ(FontSpec(String("Arial"), 250.0, 0).size, 200.0);
    }

    TEST(FontSpec, AlignmentBitsRoundTrip)
    {
        struct Row {
            uint32_t flags_before;
            int32_t alignment;
            uint32_t flags_after;
            // Alignment lives in the bits 0x300: 96 is neither bit, 97 is 0x100 and 98 is 0x200.
            // Setting clears both bits first, so 0x103 with 98 goes through 0x003 to 0x203. Codes
            // outside 96 to 98 leave both clear and read back as 96, and the bits outside the mask
            // survive.
            int32_t read_back;
        } const rows[] = {
            { 0x103, 98, 0x203, 98 },
            { 0x003, 97, 0x103, 97 },
            { 0x203, 96, 0x003, 96 },
            { 0x301, 96, 0x001, 96 },
            { 0x100, 99, 0x000, 96 },
            { 0x3000, 100, 0x3000, 96 },
        };
        for (const Row& row : rows) {
            SCOPED_TRACE(std::to_string(row.flags_before) + " with " + std::to_string(row.alignment));
            FontSpec spec(String("Arial"), 10, row.flags_before);
            spec.alignment_set(row.alignment);
            EXPECT_EQ(spec.flags, row.flags_after);
            EXPECT_EQ(spec.alignment_get(), row.read_back);
        }
        // Both bits set read as left, as neither does.
        EXPECT_EQ(text_alignment_from_flags(0x300), 96);
        EXPECT_EQ(text_alignment_from_flags(0x100), 97);
        EXPECT_EQ(text_alignment_from_flags(0x200), 98);
        // The two conversions are inverses for the three valid codes.
        for (int32_t code : { 96, 97, 98 })
            EXPECT_EQ(text_alignment_from_flags(text_alignment_to_flags(code)), code);
    }

    TEST(FontSpec, RotationCodesOverrideTheAngles)
    {
        // Angles are in tenths of a degree. A code in the bits 0x3000 replaces both stored angles;
        // without one, as in 0x0103, the stored 450 comes through.
        struct Row {
            uint32_t flags;
            int32_t angle;
        } const rows[]
            = { { 0x1000, 2700 }, { 0x2000, 1800 }, { 0x3000, 900 }, { 0x0, 450 }, { 0x0103, 450 } };
        for (const Row& row : rows) {
            SCOPED_TRACE(row.flags);
            // Both angles start at 450, a value no rotation code yields, so an override cannot be
            // mistaken for the stored angle.
            FontSpec spec(String("Arial"), 10, row.flags);
            spec.escapement = 450;
            spec.orientation = 450;
            EXPECT_EQ(spec.escapement_get(), row.angle);
            EXPECT_EQ(spec.orientation_get(), row.angle);
        }
    }

    TEST(FontSpec, ComparisonIgnoresTheFacesCaseOnly)
    {
        // Each inequality below changes a single property of this spec, so a comparison that
        // skipped that property would fail on its own line.
        const FontSpec a(String("Arial"), 10.0, 0x1);
        EXPECT_TRUE(a == FontSpec(String("ARIAL"), 10.0, 0x1));
        EXPECT_FALSE(a != FontSpec(String("arial"), 10.0, 0x1));
        EXPECT_NE(a, FontSpec(String("Arial"), 10.5, 0x1));
        EXPECT_NE(a, FontSpec(String("Arial"), 10.0, 0x3));
        EXPECT_NE(a, FontSpec(String("Arial Black"), 10.0, 0x1));
        FontSpec turned = a;
        EXPECT_EQ(turned, a);
        // Angles count in comparison although the table key leaves them out, so two unequal specs
        // can still share one FontData.
        turned.escapement = 900;
        EXPECT_NE(turned, a);
        FontSpec other_set = a;
        other_set.charset = 0;
        EXPECT_NE(other_set, a);
    }

    TEST_F(CanvasFont, RotatedFontsAreMadeWithTheRotationsAngles)
    {
        FontSpec spec(String("Liberation Sans"), 12, FONT_ROTATION_90);
        // The orientation stays 0 and the escapement is 450, yet both must come out as 900: the
        // rotation code decides.
        spec.escapement = 450;
        ASSERT_NE(canvas.font_push(spec, false), nullptr);
        EXPECT_EQ(selected().escapement, 900);
        EXPECT_EQ(selected().orientation, 900);
        canvas.font_pop();
    }

    TEST_F(CanvasFont, PushSelectsAndPopRestoresTheCurrentFont)
    {
        // The table keeps the FontData after a pop, which is why the pointers can be compared
        // across pushes.
        FontData* outer = canvas.font_push(FontSpec(String("Liberation Sans"), 12, 0), true);
        ASSERT_NE(outer, nullptr);
        EXPECT_EQ(canvas.font_current_get(), outer);
        FontData* inner = canvas.font_push(FontSpec(String("Liberation Serif"), 14, FONT_BOLD), true);
        ASSERT_NE(inner, nullptr);
        EXPECT_NE(inner, outer);
        EXPECT_EQ(canvas.font_current_get(), inner);
        EXPECT_EQ(selected().weight, 700);
        canvas.font_pop();
        EXPECT_EQ(canvas.font_current_get(), outer);
        // The weight is read from the device context, so this proves that the pop reselected the
        // outer font and did not just shorten the stack.
        EXPECT_EQ(selected().weight, 400);
        // The same spec again is the same FontData; its angles do not count.
        FontSpec turned(String("Liberation Serif"), 14, FONT_BOLD);
        turned.escapement = 300;
        EXPECT_EQ(canvas.font_push(turned, false), inner);
        canvas.font_pop();
        canvas.font_pop();
        EXPECT_EQ(canvas.font_stack_depth(), 0);
        // Three pushes made two entries, because the turned spec found the one for the bold serif
        // font.
        EXPECT_EQ(canvas.font_table_get().count(), 2);
    }

    TEST_F(CanvasFont, DescriptionsFollowTheFlags)
    {
        canvas.point_scale_set(2);
        struct Row {
            uint32_t flags;
            int32_t weight;
            int32_t escapement;
            unsigned align;
        } const rows[] = {
            { 0x00, 400, 0, os::TA_LEFT | os::TA_TOP },
            { 0x01, 700, 0, os::TA_LEFT | os::TA_TOP },
            { 0x21, 900, 0, os::TA_LEFT | os::TA_TOP },
            { 0x1000, 400, 2700, os::TA_BOTTOM },
            { 0x2000, 400, 1800, os::TA_BOTTOM | os::TA_RIGHT },
            { 0x3000, 400, 900, os::TA_RIGHT },
        };
        // A push also sets the text alignment that suits the rotation, so each row compares it
        // before, during and after the push.
        for (const Row& row : rows) {
            SCOPED_TRACE(row.flags);
            FontSpec spec(String("Liberation Sans"), 10.7, row.flags);
            spec.escapement = 123; // ignored under a rotation code
            const unsigned before = os::text_align_get(canvas.hdc_get());
            ASSERT_NE(canvas.font_push(spec, false), nullptr);
            const os::LogFont lf = selected();
            EXPECT_EQ(lf.weight, row.weight);
            EXPECT_EQ(lf.height, 21); // 10.7 x 2 truncated
            // The mask is applied before the conditional operator. The escapement column is
            // therefore read for rotated rows only; the others expect the 123 set above.
            EXPECT_EQ(lf.escapement, row.flags & 0x3000 ? row.escapement : 123);
            EXPECT_EQ(os::text_align_get(canvas.hdc_get()), row.align);
            canvas.font_pop();
            EXPECT_EQ(os::text_align_get(canvas.hdc_get()), before);
        }
    }

    TEST_F(CanvasFont, NoContextNoFont)
    {
        // This canvas never receives a device context. Failure shows as a null font, a height of
        // -1 and a width of 0.
        Canvas blind;
        EXPECT_EQ(blind.font_push(FontSpec(), true), nullptr);
        blind.font_pop(); // nothing to pop, nothing happens
        EXPECT_EQ(blind.font_height_get(FontSpec()), -1);
        EXPECT_EQ(blind.text_size_gdi_get("abc", 3).width, 0);
    }

    // Asking a font's height measures no character widths; the first push that needs them measures
    // them, and they and the height are those of a font measured at once.
    TEST_F(CanvasFont, AHeightAloneLeavesTheWidthsForTheirFirstUse)
    {
        // Pixels per point at 96 dots per inch: 13 points are 17.33 pixels.
        canvas.point_scale_set(96 / 72.0);
        const FontSpec spec(String("Liberation Serif"), 13, FONT_ITALIC);
        // The height has to be asked for before the first push; otherwise the test would not cover
        // an entry that has its height but lacks its widths.
        const int32_t height = canvas.font_height_get(spec);
        FontData* font = canvas.font_push(spec, false);
        ASSERT_NE(font, nullptr);
        EXPECT_FALSE(font->metrics_filled);
        canvas.font_pop();
        font = canvas.font_push(spec, true);
        ASSERT_TRUE(font->metrics_filled);
        EXPECT_EQ(font->height, height);
        EXPECT_EQ(canvas.font_height_get(spec), height);

        os::test::TestSurface other_surface { 64, 64 };
        Canvas other; // a table of its own: the font is measured afresh
        other.hdc_set(other_surface.dc());
        other.point_scale_set(96 / 72.0);
        const FontData* direct = other.font_push(spec, true);
        ASSERT_NE(direct, nullptr);
        EXPECT_EQ(direct->height, height);
        // One entry per byte value. The a and c parts are the space before and after a glyph and
        // can be negative.
        for (int i = 0; i < 256; ++i) {
            EXPECT_EQ(font->widths[i], direct->widths[i]) << i;
            EXPECT_EQ(font->abc[i].a, direct->abc[i].a) << i;
            EXPECT_EQ(font->abc[i].c, direct->abc[i].c) << i;
        }
        other.font_pop();
        canvas.font_pop();
    }

    TEST_F(CanvasFont, HeightsAndInterfaceFonts)
    {
        drawing_test::TestSettings settings;
        // The settings are written before the push that reads them, since the font is chosen at
        // that moment.
        settings.texts[SETTING_CONTROL_FONT_FACE] = "Liberation Sans";
        canvas.point_scale_set(96 / 72.0);
        const int32_t small = canvas.font_height_get(FontSpec(String("Liberation Sans"), 10, 0));
        const int32_t large = canvas.font_height_get(FontSpec(String("Liberation Sans"), 20, 0));
        EXPECT_GT(small, 0);
        EXPECT_GT(large, small);
        FontData* control = canvas.control_font_push();
        ASSERT_NE(control, nullptr);
        EXPECT_STREQ(control->spec.face.data(), "Liberation Sans");
        EXPECT_EQ(control->spec.size, 10);
        canvas.font_pop();
        // Frame fonts scale with their bars: (size setting + 0.5) x bar height x 0.77 (0.75) pixels.
        settings.numbers[SETTING_CAPTION_FONT_SIZE] = 0.5;
        settings.numbers[SETTING_CAPTION_FONT_BOLD] = 1;
        settings.numbers[SETTING_MENUBAR_FONT_SIZE] = 1.5;
        FontData* caption = canvas.caption_font_push();
        ASSERT_NE(caption, nullptr);
        // With the size setting at 0.5 the factor is 0.5 + 0.5 = 1.0. The tolerance only absorbs
        // floating-point rounding.
        EXPECT_NEAR(
            caption->spec.size, canvas.pixels_to_points(1.0 * frame_caption_height_get() * 0.77), 1e-9);
        EXPECT_EQ(caption->spec.flags, FONT_BOLD);
        canvas.font_pop();
        FontData* menubar = canvas.menubar_font_push();
        ASSERT_NE(menubar, nullptr);
        // Here the setting is 1.5, so the factor is 2.0. The flags checked next stay 0 because the
        // bold setting belongs to the caption alone.
        EXPECT_NEAR(
            menubar->spec.size, canvas.pixels_to_points(2.0 * frame_menubar_height_get() * 0.75), 1e-9);
        EXPECT_EQ(menubar->spec.flags, 0u);
        canvas.font_pop();
        FontData* italic = canvas.menu_font_italic_push(1);
        ASSERT_NE(italic, nullptr);
        EXPECT_EQ(italic->spec.flags, FONT_ITALIC);
        canvas.font_pop();
    }

    TEST_F(CanvasFont, FontTablesDetachPushAndSwap)
    {
        canvas.font_push(FontSpec(String("Liberation Sans"), 10, 0), false);
        canvas.font_pop();
        EXPECT_EQ(canvas.font_table_detach(), nullptr); // the last table stays
        // The new table goes on top and starts empty. Later pushes fill it, while the table below
        // keeps its one font.
        canvas.font_table_push();
        EXPECT_EQ(canvas.font_table_get().count(), 0);
        canvas.font_push(FontSpec(String("Liberation Serif"), 10, 0), false);
        canvas.font_pop();
        // Detaching hands ownership of the top table to the caller and uncovers the one below.
        std::unique_ptr<FontTable> top = canvas.font_table_detach();
        ASSERT_NE(top, nullptr);
        EXPECT_EQ(top->count(), 1);
        EXPECT_EQ(canvas.font_table_get().count(), 1);
        Canvas other;
        // The tables change places: the canvas gets the empty one of the other, which gets the
        // table with one font.
        canvas.font_tables_swap(other);
        EXPECT_EQ(canvas.font_table_get().count(), 0);
        EXPECT_EQ(other.font_table_get().count(), 1);
        canvas.font_table_push(std::move(top));
        // This counts tables, not fonts: the one received in the swap and the one just pushed
        // back.
        EXPECT_EQ(canvas.font_table_count(), 2);
    }

} // namespace

} // namespace canvas_font_test
