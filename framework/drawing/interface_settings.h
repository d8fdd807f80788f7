#pragma once
// The framework settings that the drawing layer reads, by their numbers in the framework's settings
// table (framework/persistence/settings_store.h), which also gives the typed accessors of the control
// and menu fonts (control_font_size_get and the others).

#include "framework/core/string.h"
#include "framework/persistence/settings_store.h"

#include <cstdint>

enum InterfaceSetting : int32_t {
    SETTING_CONTROL_FONT_FACE = 0,
    SETTING_CONTROL_FONT_SIZE = 1,
    SETTING_CONTROL_FONT_BOLD = 2,
    SETTING_CONTROL_FONT_ITALICS = 3,
    SETTING_CONTROL_FONT_CHARSET = 4,
    SETTING_CAPTION_FONT_FACE = 8,
    SETTING_CAPTION_FONT_SIZE = 9,
    SETTING_CAPTION_FONT_BOLD = 10,
    SETTING_CAPTION_FONT_ITALICS = 11,
    SETTING_CAPTION_HEIGHT = 12,
    SETTING_MENUBAR_FONT_FACE = 13,
    SETTING_MENUBAR_FONT_SIZE = 14,
    SETTING_MENUBAR_FONT_BOLD = 15,
    SETTING_MENUBAR_FONT_ITALICS = 16,
    SETTING_MENUBAR_HEIGHT = 17,
    SETTING_SEPARATE_HOT = 24,
    SETTING_SOUND_ENABLED = 25,
    SETTING_GAP_FACTOR = 26,
    SETTING_BORDER_THICKNESS = 28,
    SETTING_SIZABLE_BORDER_THICKNESS = 34,
    SETTING_STATIC_BORDER_THICKNESS = 35,
    SETTING_TOOLBAR_HEIGHT = 52,
    SETTING_MENU_FONT_SIZE = 55,
    SETTING_MENU_FONT_FACE = 56,
    SETTING_TOOLBAR_GAP = 61,
    SETTING_TOOLBAR_BORDER = 62,
    SETTING_MENUBAR_JUSTIFY = 87,
    SETTING_MENU_GUTTER = 97,
    SETTING_ANTIALIAS = 100,
};

// Numbers carry integers, rationals and booleans (0 or 1).
inline double interface_setting_number_get(int32_t setting)
{
    return setting_get_double(setting);
}
inline bool interface_setting_bool_get(int32_t setting)
{
    return setting_get_bool(setting);
}
inline String interface_setting_text_get(int32_t setting)
{
    return setting_text_get(setting);
}
