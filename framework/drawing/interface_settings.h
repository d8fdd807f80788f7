#pragma once
// The framework settings that the drawing layer reads, by their numbers in the framework's settings
// table. The settings store lives above this layer's start-up: it installs its reader at start-up
// (`interface_settings_source_install`). Until one is installed every setting reads as its default
// in that table, and changes are not stored.

#include "framework/core/string.h"

#include <cstdint>

enum InterfaceSetting : int32_t {
    SETTING_CONTROL_FONT_FACE = 0,
    SETTING_CONTROL_FONT_SIZE = 1,
    SETTING_CONTROL_FONT_BOLD = 2,
    SETTING_CONTROL_FONT_ITALICS = 3,
    SETTING_CONTROL_FONT_CHARSET = 4,
    SETTING_CAPTION_HEIGHT = 12,
    SETTING_MENUBAR_HEIGHT = 17,
    SETTING_SEPARATE_HOT = 24,
    SETTING_SOUND_ENABLED = 25,
    SETTING_GAP_FACTOR = 26,
    SETTING_BORDER_THICKNESS = 28,
    SETTING_SIZABLE_BORDER_THICKNESS = 34,
    SETTING_STATIC_BORDER_THICKNESS = 35,
    SETTING_MENU_FONT_SIZE = 55,
    SETTING_MENU_FONT_FACE = 56,
    SETTING_MENU_GUTTER = 97,
    SETTING_ANTIALIAS = 100,
};

// The settings store's side of the seam. Numbers carry integers, rationals and booleans (0 or 1).
class InterfaceSettingsSource {
public:
    virtual ~InterfaceSettingsSource() = default;
    virtual double number_get(int32_t setting) = 0;
    virtual String text_get(int32_t setting) = 0;
    // Stores a changed number and announces it like any setting change.
    virtual void number_set(int32_t setting, double value) = 0;
};

// The source is borrowed and must outlive its use; null goes back to the defaults.
void interface_settings_source_install(InterfaceSettingsSource* source);

double interface_setting_number_get(int32_t setting);
bool interface_setting_bool_get(int32_t setting);
String interface_setting_text_get(int32_t setting);
// False (nothing stored) without an installed source.
bool interface_setting_number_set(int32_t setting, double value);

// The control and menu font settings as the drawing layer uses them.
double control_font_size_get();
void control_font_size_set(double points); // clamped to 2..50
void control_font_size_adjust(double delta);
int32_t control_font_style_get();   // 0 plain, 1 bold, 2 italic, 3 bold italic
int32_t control_font_charset_get(); // a negative setting gives 1
double menu_font_size_get();        // points
