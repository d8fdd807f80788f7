// The stock tools' own icons: drawn once, on a transparent square, with their shapes where they belong,
// and carried by the unit converter and the speech window.

#include "framework/dialogs/bars/tool_icons.h"
#include "framework/dialogs/tools/speech_window.h"
#include "framework/dialogs/tools/unit_converter.h"
#include "framework/drawing/command_image.h"
#include "tests/window/window_fixture.h"

#include <gtest/gtest.h>

namespace tool_icons_test {

namespace {

    uint32_t alpha_at(const DibBitmap& bitmap, int32_t x, int32_t y)
    {
        return uint32_t(uint64_t(bitmap.pixel_get(x, y)) >> 24);
    }

    TEST(ToolIcons, ShapesOnATransparentSquare)
    {
        const struct {
            ToolIcon icon;
            int32_t x, y; // inside the main shape
            int32_t red, blue; // its colour
        } rows[] = {
            { ToolIcon::UnitConverter, 4, 26, 0xF2, 0x1E }, // the ruler
            { ToolIcon::UnitConverter, 16, 8, 0x2F, 0xD0 }, // the arrow
            { ToolIcon::Speech, 5, 16, 0x30, 0x30 }, // the loudspeaker
        };
        for (const auto& row : rows) {
            SCOPED_TRACE(int32_t(row.icon));
            CommandImage& image = tool_icon_get(row.icon);
            ASSERT_FALSE(image.is_empty());
            const DibBitmap& bitmap = image.bitmap;
            EXPECT_EQ(bitmap.width(), TOOL_ICON_SIZE);
            EXPECT_EQ(bitmap.height(), TOOL_ICON_SIZE);
            EXPECT_EQ(alpha_at(bitmap, 0, 0), 0u) << "the corner is transparent";
            EXPECT_EQ(alpha_at(bitmap, row.x, row.y), 0xFFu);
            const Color colour = bitmap.pixel_color_get(row.x, row.y);
            EXPECT_EQ(colour.red(), row.red);
            EXPECT_EQ(colour.blue(), row.blue);
        }
        // Drawn once: the same image every time.
        EXPECT_EQ(&tool_icon_get(ToolIcon::Speech), &tool_icon_get(ToolIcon::Speech));
        EXPECT_NE(&tool_icon_get(ToolIcon::Speech), &tool_icon_get(ToolIcon::UnitConverter));
    }

    class ToolIconWindowsTest : public WindowLayerTest { };

    TEST_F(ToolIconWindowsTest, TheConverterAndTheSpeechWindowCarryTheirIcons)
    {
        UnitConverterDialog converter(0);
        EXPECT_EQ(converter.icon_get(), &tool_icon_get(ToolIcon::UnitConverter));
        SpeechWindow speech;
        EXPECT_EQ(speech.icon_get(), &tool_icon_get(ToolIcon::Speech));
    }

} // namespace

} // namespace tool_icons_test
