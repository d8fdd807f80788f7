/*
 * Checks colour arithmetic, parsing and naming against numbers worked out by hand. A packed value
 * keeps red in its lowest byte, so the literals read 0xBBGGRR and 0x0000FF is red, while the text
 * forms put red first. The expected values also pin down the rounding, which differs between
 * operations: averages truncate, mixing rounds to the nearest. The tests share no state, so their
 * order does not matter.
 */
#include "framework/drawing/color.h"

#include <gtest/gtest.h>

namespace color_test {

namespace {

    // Numbers outside 0..255 go to the nearer end, and the fourth channel is clamped too, so 999
    // fills the top byte with 0xFF. A plain value of 0x1000000, one above the largest colour,
    // counts as no colour.
    TEST(Color, ChannelsAreClampedWhenBuiltFromNumbers)
    {
        const Color c(300, -5, 128);
        EXPECT_EQ(c.red(), 255);
        EXPECT_EQ(c.green(), 0);
        EXPECT_EQ(c.blue(), 128);
        EXPECT_EQ(color_pack4(1, 2, 3, 999).value(), 0xFF030201u);
        EXPECT_TRUE(Color(0x1000000u).is_none());
        EXPECT_TRUE(COLOR_NONE.is_none());
        EXPECT_FALSE(Color(0xFFFFFFu).is_none());
    }

    // The source has red in its high bits, the reverse of a packed value. Five bits are stretched
    // by x * 255 / 31 in integers, so 31 gives 255 and 16 gives 4080 / 31 = 131.
    TEST(Color, Rgb555ExpandsFiveBitChannels)
    {
        EXPECT_EQ(color_from_rgb555(0x7FFF).value(), 0xFFFFFFu);
        EXPECT_EQ(color_from_rgb555(0x7C00).value(), 0x0000FFu); // red in bits 10-14
        EXPECT_EQ(color_from_rgb555(0x0010).red(), 0);
        EXPECT_EQ(color_from_rgb555(0x0010).blue(), 16 * 255 / 31);
    }

    TEST(Color, AveragesUseIntegerMeansAndIgnoreTheFourthByte)
    {
        // The low byte is red, so 0x102030 adds red 0x30: (0 + 255 + 48) / 3 = 101, with green 95
        // and blue 90. The 0xFF on top of the first colour must not reach the sums.
        const Color colors[] = { 0xFF000000u, 0x00FFFFFFu, 0x00102030u };
        const Color avg = Color::average_of(colors, 3);
        EXPECT_EQ(avg.value(),
            color_pack((0 + 255 + 0x30) / 3, (0 + 255 + 0x20) / 3, (0 + 255 + 0x10) / 3).value());
        EXPECT_TRUE(Color::average_of(colors, 0).is_none());
        EXPECT_EQ(Color::midpoint_of(0x000000u, 0xFFFFFFu).value(), 0x7F7F7Fu);
        Color four;
        four.average4_set(0x000000u, 0xFFFFFFu, 0xFFFFFFu, 0xFFFFFFu);
        EXPECT_EQ(four.value(), 0xBFBFBFu);
    }

    // Hue runs over 0..255 rather than degrees: green, a third of the way round, is 85 and yellow,
    // a sixth, is 42. Lightness is the truncated mean of the largest and smallest channel, 255 / 2
    // = 127 for pure red. Greys report hue 0.
    TEST(Color, HueSaturationLightness)
    {
        struct Row {
            uint32_t color;
            int32_t hue, saturation, lightness;
        } const rows[] = {
            { 0x0000FF, 0, 255, 127 }, // red
            { 0x00FF00, 85, 255, 127 }, // green
            { 0xFF0000, 170, 255, 127 }, // blue
            { 0x00FFFF, 42, 255, 127 }, // yellow
            { 0x808080, 0, 0, 128 }, // grey
            { 0xFF00FF, 212, 255, 127 }, // magenta: red and blue tie
            { 0xFFFFFF, 0, 0, 255 },
        };
        for (const Row& row : rows) {
            SCOPED_TRACE(testing::Message() << std::hex << row.color);
            const Color c(row.color);
            EXPECT_EQ(c.hue_get(), row.hue);
            EXPECT_EQ(c.saturation_get(), row.saturation);
            EXPECT_EQ(c.lightness_get(), row.lightness);
        }
    }

    TEST(Color, HslConversionUsesTheProgramsConstants)
    {
        Color c;
        // With lightness l = 128 / 255 and full saturation the HSL formula has q = 1 and p = 2l -
        // q = 1 / 255, so green and blue come out as 1.
        c.hsl_set(0, 255, 128);
        EXPECT_EQ(c.value(), color_pack(255, 1, 1).value()); // lightness 128/255 leaves p just above zero
        c.hsl_set(10, 0, 200);
        EXPECT_EQ(c.value(), 0xC8C8C8u);
        Color red(255, 0, 0);
        red.lightness_set(400); // clamped to 255
        EXPECT_EQ(red.value(), 0xFFFFFFu);
    }

    TEST(Color, BrightnessAndDistances)
    {
        EXPECT_EQ(Color(0xFFFFFFu).brightness_get(), 255);
        EXPECT_EQ(Color(0x000000u).brightness_get(), 0);
        EXPECT_EQ(Color(0, 255, 0).brightness_get(), 195); // sqrt(0.587) x 255
        EXPECT_EQ(color_distance(Color(10, 20, 30), Color(30, 20, 0)), 50);
        EXPECT_EQ(Color(10, 20, 30).channel_sum_get(), 60);
        // The opposite moves each channel by 128 modulo 256: 200 gives 72, 100 gives 228.
        EXPECT_EQ(Color(0u).opposite_get().value(), 0x808080u);
        EXPECT_EQ(Color(200, 100, 0).opposite_get().value(), color_pack(72, 228, 128).value());
    }

    // The factor runs from -1 (black) through 0 (unchanged) to 1 (white), and 2.5 acts as 1. In
    // between, that share of the amount is truncated: 127 * 0.5 = 63.5 adds 63 to 128, giving 191
    // or 0xBF.
    TEST(Color, Shading)
    {
        struct Row {
            uint32_t color;
            double factor;
            uint32_t expected;
        } const rows[] = {
            { 0x123456, 1.0, 0xFFFFFF }, { 0x123456, -1.0, 0x000000 }, { 0x123456, 0.0, 0x123456 },
            { 0x123456, 2.5, 0xFFFFFF }, { 0x808080, 0.5, 0xBFBFBF }, // amount 127: lightness 128 + 63
            { 0x808080, -0.5, 0x404040 }, // amount min(128, 128): 128 - 64
        };
        for (const Row& row : rows) {
            SCOPED_TRACE(testing::Message() << std::hex << row.color << " by " << row.factor);
            EXPECT_EQ(Color(row.color).shade_get(row.factor).value(), row.expected);
        }
    }

    TEST(Color, LightnessAndSaturationScaling)
    {
        const Color red(255, 0, 0);
        // A factor of 1 must give back the very same colour, with nothing lost to rounding.
        EXPECT_EQ(red.lightness_scaled(1.0), red);
        EXPECT_EQ(red.saturation_scaled(1.0), red);
        EXPECT_EQ(red.saturation_scaled(0.0).value(), 0x7F7F7Fu);
        EXPECT_EQ(Color(0x808080u).lightness_scaled(0.5).value(), 0x404040u);
    }

    TEST(Color, MixingAndInterpolation)
    {
        Color c(0u);
        c.mix(0xFFFFFFu, 0.5); // 127.5 rounds away from zero
        EXPECT_EQ(c.value(), 0x808080u);
        c = Color(0u);
        c.mix(0xFFFFFFu, 2.0); // fractions outside 0..1 clamp
        EXPECT_EQ(c.value(), 0xFFFFFFu);
        c = Color(0u);
        c.mix(0xFFFFFFu, -1.0);
        EXPECT_EQ(c.value(), 0u);
        c.mix_set(Color(0, 0, 0), Color(100, 200, 255), 0.25f);
        EXPECT_EQ(c.value(), color_pack(25, 50, 64).value());
        EXPECT_EQ(color_interpolate(0.5, 0u, 0xFFFFFFu).value(), 0x7F7F7Fu); // truncated
    }

    // A selection's fill stands out from its background (3:1) under readable text (4.5:1), keeping its
    // hue: a pale highlight on white is darkened, a dim one on black lightened, a strong one kept.
    TEST(Color, SelectionFillStandsOutUnderReadableText)
    {
        struct Case {
            const char* name;
            Color fill, background, preferred, other;
            bool kept;
        };
        // In the first two rows both text candidates are the same colour, so choosing the other
        // one cannot help and the fill itself has to change.
        const Case cases[] = {
            { "pale blue on white", Color(198, 221, 255), Color(255, 255, 255), Color(0u), Color(0u), false },
            { "dark blue on near black", Color(14, 42, 82), Color(26, 26, 26), Color(230, 230, 230),
                Color(230, 230, 230), false },
            { "strong blue on white", Color(0, 84, 166), Color(255, 255, 255), Color(255, 255, 255),
                Color(0u), true },
        };
        for (const Case& c : cases) {
            SCOPED_TRACE(c.name);
            Color text;
            const Color fill = color_selection_fill(c.fill, c.background, c.preferred, c.other, &text);
            EXPECT_EQ(fill == c.fill, c.kept);
            EXPECT_GE(color_contrast(fill, c.background), 3.0);
            EXPECT_GE(color_contrast(fill, text), 4.5);
            EXPECT_NEAR(fill.hue_get(), c.fill.hue_get(), 6);
        }
        // The preferred text colour is kept while it reads.
        Color text;
        (void)color_selection_fill(
            Color(0, 84, 166), Color(255, 255, 255), Color(255, 255, 0), Color(0u), &text);
        EXPECT_EQ(text, Color(255, 255, 0));
    }

    // The source's colour is not premultiplied: white at alpha 0x80 over 0 gives 255 * 128 / 255 =
    // 128 in each channel, and the fourth byte becomes 0x80 as well. Alpha 255 replaces the target
    // whole, alpha 0 leaves it as it was.
    TEST(Color, AlphaBlendComposesTheFourthByte)
    {
        Color c(0u);
        c.alpha_blend(0x80FFFFFFu);
        EXPECT_EQ(c.value(), 0x80808080u);
        Color opaque(0x123456u);
        opaque.alpha_blend(0xFF0000FFu);
        EXPECT_EQ(opaque.value(), 0xFF0000FFu);
        Color untouched(0x123456u);
        untouched.alpha_blend(0x00FFFFFFu);
        EXPECT_EQ(untouched.value(), 0x123456u);
    }

    TEST(Color, TextForms)
    {
        const Color c(0x12, 0xAB, 0x05);
        EXPECT_STREQ(c.html_get().data(), "#12AB05");
        EXPECT_STREQ(c.hex_get().data(), "12AB05");
        EXPECT_STREQ(c.decimal_get().data(), "18,171,5");
    }

    // Spaces between hexadecimal digits are skipped and three digits are each doubled, so 1 2 3 is
    // 11 22 33. Four or five digits are padded with zeros on the left: 12345 reads as 01 23 45.
    // The rows with a comma are read as decimal and leave black on failure, the others no colour.
    TEST(Color, Parsing)
    {
        struct Row {
            const char* text;
            bool ok;
            uint32_t expected;
        } const rows[] = {
            { "#abc", true, 0xCCBBAA },
            { "12345", true, 0x452301 },
            { "1234", true, 0x341200 },
            { "#", false, Color::NONE },
            { "", false, Color::NONE },
            { "xyz", false, Color::NONE },
            { "1 2 3", true, 0x332211 },
            { "#FF8000 trailing", true, 0x0080FF },
            { "#FFFFFFFF", true, 0xFFFFFF }, // at most six digits are read
            { "10, 20 ,30", true, 0x1E140A },
            { "10,\t20,\r\n30", true, 0x1E140A },
            { "10,20", false, 0 },
            { "10,20,256", false, 0 },
            { "-10,20,30", false, 0 },
            { "10,,30", false, 0 },
            { "4294967306,0,0", false, 0 }, // would wrap to 10
            { "0010,20,30", true, 0x1E140A },
        };
        for (const Row& row : rows) {
            SCOPED_TRACE(row.text);
            // A start value that no row expects shows that a failed parse overwrites the target
            // too.
            Color c(0x777777u);
            EXPECT_EQ(c.parse(row.text), row.ok);
            EXPECT_EQ(c.value(), row.expected);
        }
        Color c(0x777777u);
        EXPECT_FALSE(c.parse(nullptr));
        EXPECT_TRUE(c.is_none());
    }

    // The index is the 1-based position of the colour last given. The first call ignores the -5 it
    // receives and sets 1; the next call steps on by one, and at the end it returns no colour and
    // leaves the index at 120.
    TEST(Color, NamedColors)
    {
        int32_t index = -5;
        String name;
        EXPECT_EQ(named_color_first(index, &name).value(), 0x00BFFFu);
        EXPECT_STREQ(name.data(), "Amber");
        EXPECT_EQ(index, 1);
        int32_t count = 1;
        while (!named_color_next(index, &name).is_none())
            ++count;
        EXPECT_EQ(count, 120);
        EXPECT_EQ(index, 120);

        index = 119;
        EXPECT_EQ(named_color_next(index, &name).value(), 0x009090u);
        EXPECT_STREQ(name.data(), "Yellow, Dark");
        EXPECT_EQ(index, 120);
        EXPECT_TRUE(named_color_next(index).is_none());
        EXPECT_EQ(index, 120);

        index = 113;
        named_color_next(index, &name);
        EXPECT_STREQ(name.data(), "Vermilion/Cinnabar");
    }

} // namespace

} // namespace color_test
