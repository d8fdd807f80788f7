// Which skin elements use a stock texture, and the report's text.

#include "framework/interface_editor/texture_usage.h"
#include "tests/skins/skin_test_support.h"

#include <gtest/gtest.h>
#include <string>

namespace texture_usage_test {

namespace {

    class TextureUsage : public SkinTest { };

    TEST_F(TextureUsage, ListsTheElementsThatDrawTheTexture)
    {
        // The number asked for below is 1, so with no stock textures the test stops here instead
        // of reading a name that isn't there.
        ASSERT_GE(stock_texture_count(), 1);
        const std::string name = stock_texture_name(1);
        String text;
        // A known texture with no users still returns true with a full sentence; false is kept for
        // unknown numbers.
        ASSERT_TRUE(texture_usage_text(1, text));
        EXPECT_EQ(std::string(text.data()), "No skin elements are using the texture \"" + name + "\".");

        // Marked in the order 17, 0 but expected back as 0, 17, so the result follows the element
        // index and not the order of marking.
        for (const int32_t index : { 17, 0 }) {
            Surface* surface = colour_surface_get(index);
            surface->itype = Surface::IMAGE_TILE;
            surface->stock = 1;
        }
        Surface* plain = colour_surface_get(23);
        plain->stock = 1; // names the texture but draws no image
        plain->itype = Surface::IMAGE_NONE;
        EXPECT_EQ(texture_users_get(1), (std::vector<int32_t> { 0, 17 }));
        ASSERT_TRUE(texture_usage_text(1, text));
        EXPECT_EQ(std::string(text.data()),
            "The following skin elements use the texture \"" + name
                + "\".\r\nWindow Background\r\nDrawer/Tabbed Background");
    }

    TEST_F(TextureUsage, UnknownTextureGivesNothing)
    {
        // Starts with text in it, so the emptiness check below proves that a failing call clears
        // the string.
        String text("left over");
        EXPECT_FALSE(texture_usage_text(9999, text));
        EXPECT_TRUE(text.is_empty());
        EXPECT_FALSE(texture_usage_text(0, text));
        EXPECT_TRUE(texture_users_get(-1).empty());
    }

} // namespace

} // namespace texture_usage_test
