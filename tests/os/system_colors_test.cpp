/*
 * Pins the classic colours that sys_color_get() returns for six known indexes and the black it
 * returns for unknown ones.
 */
#include "framework/os/drawing/system_colors.h"

#include <gtest/gtest.h>

namespace system_colors_test {

namespace {

    TEST(SystemColors, ClassicSchemeByIndex)
    {
        EXPECT_EQ(os::sys_color_get(os::COLOR_WINDOW), os::color_rgb(255, 255, 255));
        EXPECT_EQ(os::sys_color_get(os::COLOR_WINDOWTEXT), 0u);
        EXPECT_EQ(os::sys_color_get(os::COLOR_BTNFACE), os::color_rgb(0xD4, 0xD0, 0xC8));
        EXPECT_EQ(os::sys_color_get(os::COLOR_HIGHLIGHT), os::color_rgb(0x0A, 0x24, 0x6A));
        EXPECT_EQ(os::sys_color_get(os::COLOR_INFOBK), os::color_rgb(0xFF, 0xFF, 0xE1));
        EXPECT_EQ(os::sys_color_get(os::COLOR_MENUBAR), os::color_rgb(0xD4, 0xD0, 0xC8));
    }

    TEST(SystemColors, UnknownIndexesAreBlack)
    {
        // Covers a negative index and two that are too large. COLOR_WINDOWTEXT is black too, so a
        // result of 0 alone does not tell a caller that the index was unknown.
        for (int index : { -1, 31, 1000 })
            EXPECT_EQ(os::sys_color_get(index), 0u) << index;
    }

} // namespace

} // namespace system_colors_test
