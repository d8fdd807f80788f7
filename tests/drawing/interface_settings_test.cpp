/*
 * Checks the values read from the interface settings, both the built-in defaults and those of a
 * test object that stands in for the stored settings. Such an object takes effect when it is
 * constructed and puts the defaults back when it is destroyed, so each test keeps one only for as
 * long as it needs it. Values outside their range are corrected when read or adjusted.
 */
#include "drawing_test_support.h"
#include "framework/drawing/interface_settings.h"

#include <gtest/gtest.h>

namespace interface_settings_test {

namespace {

    TEST(InterfaceSettings, DefaultsBeforeSettingsAreLoaded)
    {
        {
            drawing_test::TestSettings settings;
        } // which puts the defaults back when it ends
        EXPECT_DOUBLE_EQ(interface_setting_number_get(SETTING_GAP_FACTOR), 0.25);
        EXPECT_DOUBLE_EQ(interface_setting_number_get(SETTING_BORDER_THICKNESS), 0.35);
        EXPECT_DOUBLE_EQ(interface_setting_number_get(SETTING_CAPTION_HEIGHT), 50);
        EXPECT_STREQ(interface_setting_text_get(SETTING_CONTROL_FONT_FACE).data(), "Arial");
        // The screen of the platform layer is 1920 x 1080: a diagonal of 2202 pixels.
        EXPECT_DOUBLE_EQ(control_font_size_get(), 14);
    }

    TEST(InterfaceSettings, FontSizeAdjustmentStaysInRange)
    {
        drawing_test::TestSettings settings;
        struct Row {
            // The size stays within 2 to 50. From 49.8 a step of 0.5 would reach 50.3 and ends at
            // 50 instead.
            double start, delta, expected;
        } const rows[]
            = { { 10, 0.5, 10.5 }, { 10, -0.5, 9.5 }, { 50, 0.5, 50 }, { 2, -0.5, 2 }, { 49.8, 0.5, 50 } };
        for (const Row& row : rows) {
            SCOPED_TRACE(row.start);
            settings.numbers[SETTING_CONTROL_FONT_SIZE] = row.start;
            control_font_size_adjust(row.delta);
            EXPECT_DOUBLE_EQ(control_font_size_get(), row.expected);
        }
    }

    TEST(InterfaceSettings, FontStyleCharsetAndMenuSize)
    {
        drawing_test::TestSettings settings;
        EXPECT_EQ(control_font_style_get(), 0);
        settings.numbers[SETTING_CONTROL_FONT_BOLD] = 1;
        EXPECT_EQ(control_font_style_get(), 1);
        settings.numbers[SETTING_CONTROL_FONT_ITALICS] = 1;
        // The style is a set of bits, 1 for bold and 2 for italics, so both together give 3.
        EXPECT_EQ(control_font_style_get(), 3);
        // A negative character set is replaced by 1, the system's default character set.
        settings.numbers[SETTING_CONTROL_FONT_CHARSET] = -4;
        EXPECT_EQ(control_font_charset_get(), 1);
        settings.numbers[SETTING_CONTROL_FONT_CHARSET] = 204;
        EXPECT_EQ(control_font_charset_get(), 204);
        // The bracket comes to 1, so this is 10 x 1.08 = 10.8 points.
        EXPECT_DOUBLE_EQ(menu_font_size_get(), 10 * (0.25 * 3 + 0.25) * 1.08);
    }

} // namespace

} // namespace interface_settings_test
