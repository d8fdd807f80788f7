/*
 * Checks how text is measured from a font's width tables and kerning pairs. The first group fills
 * a FontData by hand, so the sums are exact and a null device context will do; the second pushes
 * real fonts on a canvas and compares measurements with each other. Width is the sum of advances
 * plus kerning, while extent also adds the parts of the first and last characters that stick out.
 * The real-font tests need the Liberation faces to be installed.
 */
#include "framework/containers/flat_vector.h"
#include "framework/drawing/canvas.h"
#include "framework/drawing/font_data.h"
#include "tests/os/gdi_test_support.h"

#include <gtest/gtest.h>

namespace font_data_test {

namespace {

    // A proportional font with made-up widths: every character (0, 10, 0), 'j' (-2, 8, 0), 'f' (0, 9, -3),
    // 'A' (0, 12, 0) and the pair A V kerned by -2.
    void fake_font(FontData& f)
    {
        // Marks the tables as ready, since they are written here and not read from a device
        // context.
        f.metrics_filled = true;
        f.height = 20;
        f.ave_char_width = 9;
        for (int i = 0; i < 256; ++i) {
            f.abc[i] = AbcWidth { 0, 10, 0 };
            f.widths[i] = 10;
        }
        f.abc['j'] = AbcWidth { -2, 8, 0 };
        f.abc['f'] = AbcWidth { 0, 9, -3 };
        f.abc['A'] = AbcWidth { 0, 12, 0 };
        // The plain widths have to agree with the three-part ones: j is -2 + 8 = 6, f is 9 - 3 = 6
        // and A is 12. Changing a part after this loop would leave the two tables in disagreement.
        for (int c : { 'j', 'f', 'A' })
            f.widths[c] = f.abc[c].total();
        f.kerning_add(u'A', u'V', -2);
    }

    TEST(FontData, FixedPitchMeasuresEveryCharacterAsTheAverageWidth)
    {
        FontData f;
        f.ave_char_width = 7;
        f.fixed_widths_fill();
        EXPECT_EQ(f.text_width_get("abc", 100), 21);
        // The accented letter counts as the average 7 too, giving 3 * 7 without a device context
        // to measure it.
        EXPECT_EQ(f.text_width_wide_get(u"ab\u00e9", 100, os::DeviceContextHandle {}), 21);
        EXPECT_EQ(f.kerning_count(), 0);
    }

    // "AV" is 12 + 10 - 2 = 20, but "VA" stays 22 because a pair is kerned in one order only.
    // "jaf" is 6 + 10 + 6 = 22 wide; its extent adds the 2 that j reaches to the left and the 3
    // that f reaches to the right, making 27.
    TEST(FontData, NarrowWidthsAddKerningAndExtentsAddOverhangs)
    {
        FontData f;
        fake_font(f);
        struct Row {
            const char* text;
            int32_t max_length;
            int32_t width;
            int32_t extent;
        } const rows[] = {
            { "", 100, 0, 0 },
            { "abc", 100, 30, 30 },
            { "abc", 2, 20, 20 },
            { "AV", 100, 20, 20 },
            { "VA", 100, 22, 22 },
            { "jaf", 100, 22, 27 },
            { "abc", 0, 0, 0 },
            { "abc", -5, 0, 0 },
        };
        // A length limit of zero or below measures nothing, and one beyond the terminator stops at
        // the terminator.
        for (const Row& row : rows) {
            SCOPED_TRACE(row.text);
            EXPECT_EQ(f.text_width_get(row.text, row.max_length), row.width);
            EXPECT_EQ(f.text_extent_get(row.text, row.max_length), row.extent);
        }
        // The result is the widest line, not a sum: 20 for "ab", 0 for the empty one, 27 for
        // "jaf", 10 for "x". It is 27 and not 22, so lines are compared by extent.
        EXPECT_EQ(f.text_lines_width_get("ab\r\n\r\njaf\nx", 100), 27);
    }

    TEST(FontData, AdvancesCarryKerningAndDropTheLastNegativeC)
    {
        FontData f;
        fake_font(f);
        int32_t advances[4] = {};
        // Starts at a value no result here has, so that a written 0 can be told from an untouched
        // variable.
        int32_t overhang = -1;
        EXPECT_EQ(f.advances_get("jAVf", 4, advances, &overhang), 6 + 10 + 10 + 9);
        // The overhang is how far the first character reaches left of its origin, 2 for j.
        EXPECT_EQ(overhang, 2);
        EXPECT_EQ(advances[0], 6);
        EXPECT_EQ(advances[1], 10); // A 12, kerned with V by -2
        EXPECT_EQ(advances[2], 10);
        EXPECT_EQ(advances[3], 9); // the last C of -3 is not taken off
        // An f that isn't last keeps its negative C, so it advances 6 and not 9. It also starts at
        // its origin, which makes the overhang 0.
        EXPECT_EQ(f.advances_get("fa", 2, advances, &overhang), 6 + 10);
        EXPECT_EQ(overhang, 0);
    }

    TEST(FontData, SurrogatePairsHaveOneAdvanceAndLoneSurrogatesTheirOwn)
    {
        FontData f;
        fake_font(f);
        // The widths are put in the cache beforehand, keyed by code point, or by the unit itself
        // for a lone surrogate. The null device context could not supply them.
        f.wide_widths.ensure_bucket_count(50);
        f.wide_widths.set(0x1F600, 16); // the pair D83D DE00
        f.wide_widths.set(0xD83D, 5); // a lone high surrogate
        f.wide_widths.set(0xDE00, 4); // a lone low surrogate
        const char16_t pair[] = { u'a', 0xD83D, 0xDE00, u'b', 0 };
        int32_t advances[4] = {};
        // 10 + 16 + 0 + 10. The pair's whole advance sits on its first unit and the second gets 0,
        // which keeps the array in step with the UTF-16 units.
        EXPECT_EQ(f.advances_wide_get(pair, 4, advances, nullptr, os::DeviceContextHandle {}), 36);
        EXPECT_EQ(advances[1], 16);
        EXPECT_EQ(advances[2], 0);
        const char16_t lone[] = { 0xD83D, u'a', 0xDE00, 0 };
        // Neither surrogate has its partner beside it, so each is looked up by its own value
        // instead of being joined across the letter.
        EXPECT_EQ(f.advances_wide_get(lone, 3, advances, nullptr, os::DeviceContextHandle {}), 5 + 10 + 4);
        EXPECT_EQ(f.text_width_wide_get(lone, 100, os::DeviceContextHandle {}), 19);
        // A pair measured as a pair and a first unit that starts none falls back to the unit.
        EXPECT_EQ(f.pair_abc_wide_get(0xD83D, 0xDE00, os::DeviceContextHandle {}).total(), 16);
        EXPECT_EQ(f.pair_abc_wide_get(0xD83D, u'a', os::DeviceContextHandle {}).total(), 5);
        // A letter before a low surrogate is the letter alone.
        EXPECT_EQ(f.pair_abc_wide_get(u'a', 0xDE00, os::DeviceContextHandle {}).total(), 10);
        EXPECT_EQ(f.char_width_wide_get(0xDE00, os::DeviceContextHandle {}), 4);
    }

    TEST(FontData, WidthListsStretchToATarget)
    {
        FontData f;
        fake_font(f);
        FlatVector<int32_t> list;
        // The list holds one width per character, and the return value is their sum, 3 * 10.
        EXPECT_EQ(f.widths_list_fill(list, "abc", FONT_TEXT_TO_TERMINATOR), 30);
        // Stretching works in both directions, first from 30 up to 32 and then down to 27. Only
        // the sum is checked, so how the difference is spread among the characters stays free.
        f.widths_list_stretch(list, 32, "abc", 3);
        ASSERT_EQ(list.count(), 3);
        EXPECT_EQ(*list.at(0) + *list.at(1) + *list.at(2), 32);
        f.widths_list_stretch(list, 27, "abc", 3);
        EXPECT_EQ(*list.at(0) + *list.at(1) + *list.at(2), 27);
        // The widest entry is A with 12.
        EXPECT_EQ(f.max_char_width_get(), 12);
        EXPECT_NEAR(f.typical_char_width_get(), (9 + 80) / 9.0, 0.01);
    }

    // A smaller request keeps the larger capacity, so 50 after 100 changes nothing; only 0 gives
    // the memory up. The capacity persists between calls, which is why the order of the steps
    // matters.
    TEST(KerningBuffer, GrowsExactlyAndEmptiesForZero)
    {
        EXPECT_TRUE(kerning_buffer_resize(100));
        EXPECT_EQ(kerning_buffer_capacity(), 100);
        EXPECT_TRUE(kerning_buffer_resize(50));
        EXPECT_EQ(kerning_buffer_capacity(), 100);
        EXPECT_TRUE(kerning_buffer_resize(0));
        EXPECT_EQ(kerning_buffer_capacity(), 0);
    }

    // The real fonts: relations only, never pixel counts.
    class RealFont : public ::testing::Test {
    protected:
        // Declared before the canvas, so that it is destroyed after it and the device context
        // outlives the canvas that uses it.
        os::test::TestSurface surface { 64, 64 };
        Canvas canvas;
        void SetUp() override
        {
            canvas.hdc_set(surface.dc());
            // The 72.0 matters: in whole numbers 96 / 72 would be 1 and not 1.33.
            canvas.point_scale_set(96 / 72.0);
        }
    };

    TEST_F(RealFont, AbcWidthsAddUpAndKerningComesFromTheFont)
    {
        FontData* f = canvas.font_push(FontSpec(String("Liberation Sans"), 24, 0), true);
        ASSERT_NE(f, nullptr);
        EXPECT_TRUE(f->metrics_filled);
        // Zero stands for a proportional font; the fixed-pitch test below expects a positive
        // value.
        EXPECT_EQ(f->fixed_width, 0);
        EXPECT_GT(f->height, 0);
        for (int c : { 'a', 'W', 'j', 'f', ' ' }) {
            SCOPED_TRACE(c);
            EXPECT_EQ(f->widths[c], f->abc[c].total());
        }
        EXPECT_LT(f->kerning_get('A', 'V'), 0);
        // Built from the font's own tables, so the check holds whatever the pixel widths turn out
        // to be.
        EXPECT_EQ(f->text_width_get("AV", 2), f->widths['A'] + f->widths['V'] + f->kerning_get('A', 'V'));
        // A wide character below 128 measures as its narrow twin; one above is measured by the context.
        EXPECT_EQ(f->text_width_wide_get(u"abc", 3, canvas.hdc_get()), f->text_width_get("abc", 3));
        EXPECT_EQ(f->char_width_wide_get(u'\u00e9', canvas.hdc_get()),
            canvas.text_width_gdi_wide_get(u"\u00e9", 1));
        canvas.font_pop();

        // The same face and size with kerning switched off must come back without pairs, even
        // though the kerned one was just in use.
        FontData* plain = canvas.font_push(FontSpec(String("Liberation Sans"), 24, FONT_NO_KERNING), true);
        ASSERT_NE(plain, nullptr);
        EXPECT_EQ(plain->kerning_count(), 0);
        canvas.font_pop();
    }

    TEST_F(RealFont, PairsLookedUpInThePositioningTableMatchTheKernTable)
    {
        FontData* f = canvas.font_push(FontSpec(String("Liberation Serif"), 30, 0), true);
        ASSERT_NE(f, nullptr);
        EXPECT_FALSE(f->is_kerning_positioning()); // the face has a 'kern' table
        // Both values are saved before the switch, because afterwards kerning_get answers from the
        // positioning table and there would be nothing left to compare with.
        const int32_t table_av = f->kerning_get('A', 'V'), table_to = f->kerning_get('T', 'o');
        EXPECT_LT(table_av, 0);
        f->kerning_positioning_use(canvas.hdc_get());
        EXPECT_TRUE(f->is_kerning_positioning());
        EXPECT_EQ(f->kerning_get('A', 'V'), table_av);
        EXPECT_EQ(f->kerning_get('T', 'o'), table_to);
        EXPECT_EQ(f->kerning_get('A', 'V'), table_av); // from the cache
        EXPECT_EQ(f->kerning_get('x', 'x'), 0);
        // Three characters have two pairs, A V and V A, and both must be counted when they come
        // from the positioning table.
        EXPECT_EQ(f->text_width_get("AVA", 3),
            f->widths['A'] * 2 + f->widths['V'] + table_av + f->kerning_get('V', 'A'));
        canvas.font_pop();
    }

    TEST_F(RealFont, FixedPitchFontsMeasureAverageWidthsAndDoNotKern)
    {
        FontData* f = canvas.font_push(FontSpec(String("Liberation Mono"), 20, 0), true);
        ASSERT_NE(f, nullptr);
        EXPECT_GT(f->fixed_width, 0);
        // The width is a multiple of the average width, as with the hand-filled fixed font, and no
        // pairs are loaded.
        EXPECT_EQ(f->text_width_get("abc", 3), 3 * f->ave_char_width);
        EXPECT_EQ(f->kerning_count(), 0);
        canvas.font_pop();
    }

} // namespace

} // namespace font_data_test
