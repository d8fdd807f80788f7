// The Surface Editor's fields without a window: what the form shows for a surface and what it stores
// back, which fields are usable, the colour labels, the lighting effects and the colour adjustment.

#include "framework/drawing/surface.h"
#include "framework/interface_editor/surface_fields.h"

#include <gtest/gtest.h>
#include <string>

namespace surface_fields_test {

namespace {

    std::string text(const String& s)
    {
        return std::string(s.data(), size_t(s.length()));
    }

    TEST(SurfaceFields, SizeTextsAreStoredAsTheSurfaceKeepsThem)
    {
        // A row holds a typed text and the three values it may end up in. The factor matters only
        // when is_factor is true; the other rows carry 1.0 as a filler.
        struct Row {
            const char* text;
            int32_t size;
            bool is_factor;
            float factor;
        };
        // The sign and the flag tell the notations apart: percentages are negative, plain sizes
        // positive, and a factor leaves the size unset and goes into the float. Zero is stored as
        // unset in either notation, so "0%" and "0" give the same result.
        const Row rows[] = {
            { "150%", -100, false, 1.0f }, // a percentage is clamped to 100
            { "40%", -40, false, 1.0f },
            { "0%", SURFACE_SIZE_UNSET, false, 1.0f },
            { "0.5*", SURFACE_SIZE_UNSET, true, 0.5f },
            { "2*", SURFACE_SIZE_UNSET, true, 2.0f },
            { "32", 32, false, 1.0f },
            { "0", SURFACE_SIZE_UNSET, false, 1.0f },
            { "abc", SURFACE_SIZE_UNSET, false, 1.0f }, // not a number stores 0: unset
            { "", SURFACE_SIZE_UNSET, false, 1.0f },
        };
        for (const Row& row : rows) {
            SCOPED_TRACE(row.text);
            SurfaceFields fields;
            fields.width_checked = true;
            fields.width_text = String(row.text);
            fields.height_checked = false;
            // The height has a valid text but no tick. That it still ends up unset shows that the
            // tick decides and the text alone does not.
            fields.height_text = String("77");
            Surface surface;
            surface_fields_store(fields, surface);
            EXPECT_EQ(surface.width, row.size);
            EXPECT_EQ(surface.width_is_fraction, row.is_factor);
            // The float is compared only when the flag is set, as it has no meaning for the other
            // notations.
            if (row.is_factor) {
                EXPECT_FLOAT_EQ(surface.widthf, row.factor);
            }
            EXPECT_EQ(surface.height, SURFACE_SIZE_UNSET) << "an unchecked size is unset";
            EXPECT_FALSE(surface.height_is_fraction);
        }
    }

    TEST(SurfaceFields, SurfaceSizesShowAsTheFormWritesThem)
    {
        struct Row {
            int32_t size;
            bool is_factor;
            float factor;
            bool checked;
            const char* shown;
        };
        // The first three rows cover percentage, plain size and factor. In the last one nothing is
        // set, which must clear the tick and leave the text empty instead of showing the unset
        // value as a number.
        const Row rows[] = {
            { -40, false, 1.0f, true, "40%" },
            { 24, false, 1.0f, true, "24" },
            { SURFACE_SIZE_UNSET, true, 0.5f, true, "0.5*" },
            { SURFACE_SIZE_UNSET, false, 1.0f, false, "" },
        };
        for (const Row& row : rows) {
            SCOPED_TRACE(row.shown);
            Surface surface;
            surface.width = row.size;
            surface.width_is_fraction = row.is_factor;
            surface.widthf = row.factor;
            SurfaceFields fields;
            surface_fields_load(surface, fields);
            EXPECT_EQ(fields.width_checked, row.checked);
            EXPECT_EQ(text(fields.width_text), row.shown);
            // And back again to the same surface size.
            Surface again;
            // Storing what was just loaded proves that the shown text is also readable by the
            // form: -40 becomes "40%" and then -40 again.
            surface_fields_store(fields, again);
            EXPECT_EQ(again.width, row.size);
            EXPECT_EQ(again.width_is_fraction, row.is_factor);
        }
    }

    TEST(SurfaceFields, WholeSurfaceRoundTrip)
    {
        Surface surface;
        // The parsed text only supplies the first colour and a valid start. The type, the other
        // colours and the image are set afterwards, so that type 3 has four different colours to
        // carry through.
        ASSERT_TRUE(surface.parse(String("10,20,30")));
        surface.ctype = 3;
        surface.color2 = Color(40, 50, 60);
        surface.color3 = Color(70, 80, 90);
        surface.color4 = Color(1, 2, 3);
        surface.itype = Surface::IMAGE_TILE;
        surface.imagefile = String("/tmp/pattern.png");
        surface.offsetx = 3;
        // The three offsets differ, and one is negative, so a mix-up between them or a lost sign
        // would show in the text compared at the end.
        surface.offsety = -2;
        surface.offsetd = 5;
        surface.bright = 0.75;
        SurfaceFields fields;
        surface_fields_load(surface, fields);
        // The path holds more than blanks and no stock texture was set, so the form must choose
        // the file as the image's source.
        EXPECT_TRUE(fields.use_image_file);
        EXPECT_EQ(text(fields.brightness_text), "0.75");
        Surface stored;
        surface_fields_store(fields, stored);
        // Both surfaces are turned into text and compared as a whole, which limits the check to
        // what text_get writes out.
        String a, b;
        surface.text_get(a);
        stored.text_get(b);
        EXPECT_EQ(text(a), text(b));
    }

    TEST(SurfaceFields, ImageSourceChoice)
    {
        Surface blanks;
        blanks.itype = Surface::IMAGE_TILE;
        blanks.imagefile = String(" \t\r\n");
        // The same fields object is loaded twice in this test, so the second load must replace
        // what the first one left.
        SurfaceFields fields;
        surface_fields_load(blanks, fields);
        EXPECT_FALSE(fields.use_image_file) << "a path of only blanks selects the stock texture";
        EXPECT_EQ(text(fields.brightness_text), "1.0");

        Surface stock;
        stock.itype = Surface::IMAGE_CENTRE;
        // Both sources are set at once to find out which one wins: a stock number takes precedence
        // over a file path.
        stock.stock = 4;
        stock.imagefile = String("/ignored.png");
        surface_fields_load(stock, fields);
        EXPECT_FALSE(fields.use_image_file);
        EXPECT_EQ(fields.stock_texture, 4);
        Surface stored;
        surface_fields_store(fields, stored);
        EXPECT_EQ(stored.stock, 4);
        // Only the chosen source is stored. The path that lost to the stock texture is gone after
        // one load and store.
        EXPECT_EQ(stored.imagefile.length(), 0);

        // Without an image type the image's source is dropped.
        fields.image_type = 0;
        // The target still holds stock texture 4 from the store before, so -1 shows that the store
        // clears the old source and does not merely skip it.
        surface_fields_store(fields, stored);
        EXPECT_EQ(stored.stock, -1);
        EXPECT_EQ(stored.itype, 0);
    }

    TEST(SurfaceFields, EnablingFollowsColourAndImageType)
    {
        // The columns are the colour type, the image type, then whether colours 2 to 4, the sizes
        // and the offsets are usable. Colour 1 has no column because it is enabled in every row.
        struct Row {
            int32_t ctype, itype;
            bool c2, c3, c4, sizes, offsets;
        };
        // The colour type alone decides the colours: 0 uses one, 10 and 1 use two, 4 and 12 use
        // three, 3 uses four. The image type alone decides the sizes and offsets, as types 3 and
        // 12 show with the same image type.
        const Row rows[] = {
            { 0, 0, false, false, false, false, false },
            { 10, 0, true, false, false, false, false },
            { 1, 1, true, false, false, false, false }, // stretch: no sizes, no offsets
            { 4, 2, true, true, false, true, false }, // centre: sizes but no offsets
            { 3, 3, true, true, true, true, true },
            { 12, 3, true, true, false, true, true },
        };
        for (const Row& row : rows) {
            SCOPED_TRACE(std::to_string(row.ctype) + "/" + std::to_string(row.itype));
            SurfaceFields fields;
            fields.color_type = row.ctype;
            fields.image_type = row.itype;
            // With the width ticked, its field must follow the permission for sizes exactly. The
            // height is left without a tick, so it stays disabled even in the rows that allow
            // sizes.
            fields.width_checked = true;
            const SurfaceFieldsEnabled on = surface_fields_enabled(fields);
            EXPECT_TRUE(on.colors[0]);
            EXPECT_EQ(on.colors[1], row.c2);
            EXPECT_EQ(on.colors[2], row.c3);
            EXPECT_EQ(on.colors[3], row.c4);
            EXPECT_EQ(on.alter_sizes, row.sizes);
            EXPECT_EQ(on.width, row.sizes);
            EXPECT_FALSE(on.height) << "unchecked";
            EXPECT_EQ(on.offsets, row.offsets);
            // Averages and the choice of source need only some image, so a stretched one enables
            // them although it allows neither sizes nor offsets.
            EXPECT_EQ(on.averages[0], row.itype != 0);
            EXPECT_EQ(on.image_source, row.itype != 0);
        }
    }

    TEST(SurfaceFields, ColourLabelsAndListOrder)
    {
        // The first argument is the colour type and the second the colour's number, counted from
        // 1. The same colour gets another label under another type, and one the type does not use
        // is marked as unused.
        EXPECT_STREQ(surface_color_label(0, 1), "Color 1 (everywhere):");
        EXPECT_STREQ(surface_color_label(6, 3), "Color 3 (middle/right):");
        EXPECT_STREQ(surface_color_label(13, 4), "Color 4 (unused):");
        // Type 14 has no labels and gives null, so a caller must check before treating the result
        // as text.
        EXPECT_EQ(surface_color_label(14, 1), nullptr);
        // The order array turns a position in the list into a colour type. The two numberings are
        // separate, so a list position must go through it before it is used as a type.
        EXPECT_STREQ(surface_color_type_name(SURFACE_COLOR_TYPE_ORDER[1]), "Vertical gradient");
        EXPECT_STREQ(surface_color_type_name(SURFACE_COLOR_TYPE_ORDER[9]), "Split horizontal gradient");
    }

    TEST(SurfaceFields, PercentToggle)
    {
        // The text is changed in place, and the first two pairs undo each other. An empty text
        // becomes a lone "%", with no number put in front of it.
        for (auto [in, out] :
            { std::pair { "50", "50%" }, std::pair { "50%", "50" }, std::pair { "", "%" } }) {
            String t(in);
            surface_size_percent_toggle(t);
            EXPECT_EQ(text(t), out) << in;
        }
    }

    TEST(LightingEffects, ColourTable)
    {
        const Color c(100, 120, 140);
        struct Row {
            const char* name;
            LightingEffect effect;
            int32_t values[3];
            Color expected[4];
            int32_t ctype;
        };
        // These three colours appear in none of the effects' results, so finding one afterwards
        // proves that the effect left that colour alone, as the dome does with colours 3 and 4.
        const Color keep2(9, 9, 9), keep3(8, 8, 8), keep4(7, 7, 7);
        // Values are percentages for most effects, so 20 gives a shade of 0.2. The dome multiplies
        // by 0.0256 instead: 25 gives 0.64, and the bowl is the same effect with -25, giving
        // -0.64. Split is the one row where the base colour lands in colour 2 and not in colour 1.
        const Row rows[] = {
            { "cylinder", LightingEffect::Cylinder, { 20, 0, 0 },
                { c, c.shade_get(0.2), c.shade_get(-0.07), c.shade_get(-0.4) }, 7 },
            { "dome", LightingEffect::Dome, { 25, 0, 0 }, { c, c.shade_get(25 * 0.0256), keep3, keep4 }, 10 },
            { "bowl", LightingEffect::Dome, { -25, 0, 0 }, { c, c.shade_get(-25 * 0.0256), keep3, keep4 },
                10 },
            { "pyramid", LightingEffect::Pyramid, { 20, 0, 0 }, { c, c.shade_get(0.2), c, c.shade_get(-0.2) },
                11 },
            { "split", LightingEffect::Split, { 20, 10, 30 },
                { c.shade_get(0.2), c, c.shade_get(-0.1), c.shade_get(-0.3) }, 9 },
        };
        for (const Row& row : rows) {
            SCOPED_TRACE(row.name);
            SurfaceFields fields;
            fields.colors[1] = keep2;
            fields.colors[2] = keep3;
            fields.colors[3] = keep4;
            // An image type is set beforehand so that the 0 expected below shows the effect
            // removing the image, and is not just a starting value.
            fields.image_type = 3;
            lighting_effect_apply(row.effect, c, row.values, fields);
            for (int32_t i = 0; i < 4; ++i)
                EXPECT_EQ(fields.colors[i].value(), row.expected[i].value()) << "colour " << i + 1;
            EXPECT_EQ(fields.color_type, row.ctype);
            EXPECT_EQ(fields.image_type, 0);
        }
        // The dome's centre is lighter, the bowl's darker; the cylinder reaches white at 100 and beyond.
        SurfaceFields fields;
        const int32_t bowl[3] = { -25, 0, 0 };
        lighting_effect_apply(LightingEffect::Dome, c, bowl, fields);
        EXPECT_LT(fields.colors[1].lightness_get(), c.lightness_get());
        // 255 is far beyond the full 100, and the shade must stop at white instead of overflowing
        // the colour's channels.
        const int32_t white[3] = { 255, 0, 0 };
        lighting_effect_apply(LightingEffect::Cylinder, c, white, fields);
        EXPECT_EQ(fields.colors[1].value(), Color(255, 255, 255).value());
        // One step below 100 has to be nearly white already, which rules out a sudden jump at the
        // limit.
        const int32_t almost[3] = { 99, 0, 0 };
        lighting_effect_apply(LightingEffect::Cylinder, c, almost, fields);
        EXPECT_GT(fields.colors[1].lightness_get(), 245);
    }

    TEST(LightingEffects, AdjustChangesAllFourColours)
    {
        SurfaceFields fields;
        for (Color& color : fields.colors)
            color = Color(100, 50, 50);
        // Each factor has its own switch: lightness by 1.5 is on, while the saturation factor is
        // given but switched off.
        surface_colors_adjust(fields, true, 1.5, false, 1.0);
        for (const Color& color : fields.colors)
            EXPECT_EQ(color.value(), Color(100, 50, 50).lightness_scaled(1.5).value());
        // This works on the colours already lightened above. A saturation factor of 0 turns each
        // of them grey, whatever its lightness.
        surface_colors_adjust(fields, false, 1.0, true, 0.0);
        for (const Color& color : fields.colors)
            EXPECT_EQ(color.saturation_get(), 0);
    }

} // namespace

} // namespace surface_fields_test
