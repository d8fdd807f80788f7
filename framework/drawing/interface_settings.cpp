/*
 * Answers requests for framework settings from an installed source or, while there is none, from
 * built-in defaults. The typed accessors for the control and menu fonts go through the same
 * getters, so they follow whichever is in use. The source is kept as a plain pointer and not
 * deleted here: it must stay alive until another one or null is installed. Writes need a source,
 * because the defaults cannot be changed.
 */
#include "framework/drawing/interface_settings.h"

#include "framework/os/drawing/gdi.h"

#include <algorithm>
#include <cmath>

namespace {

InterfaceSettingsSource* g_source = nullptr;

// The control font's default follows the primary screen's diagonal in pixels.
double control_font_size_default()
{
    const os::DeviceContextHandle screen = os::dc_create_screen();
    const double w = os::device_caps_get(screen, os::HORZRES);
    const double h = os::device_caps_get(screen, os::VERTRES);
    os::dc_delete(screen);
    // Dropping the fraction lets a screen meet its step exactly: 1920 x 1200 has a diagonal of
    // 2264.16, which becomes 2264 and gives 14 points instead of 15. The steps must stay in
    // ascending order, since the first match wins.
    const double d = std::floor(std::sqrt(w * w + h * h));
    struct Step {
        double diagonal;
        double points;
    } const steps[] = {{800, 9.5}, {1000, 10.5}, {1280, 11}, {1509, 11.5}, {1698, 12}, {1981, 13}, {2264, 14}};
    for (const Step& step : steps)
        if (d <= step.diagonal)
            return step.points;
    return 15;
}

double number_default(int32_t setting)
{
    switch (setting) {
    case SETTING_CONTROL_FONT_SIZE: return control_font_size_default();
    case SETTING_CONTROL_FONT_CHARSET: return 1;
    case SETTING_SOUND_ENABLED: return 1;
    case SETTING_CAPTION_HEIGHT:
    case SETTING_MENUBAR_HEIGHT: return 50;
    case SETTING_GAP_FACTOR: return 0.25;
    case SETTING_BORDER_THICKNESS: return 0.35;
    case SETTING_SIZABLE_BORDER_THICKNESS:
    case SETTING_STATIC_BORDER_THICKNESS:
    case SETTING_MENU_FONT_SIZE: return 0.25;
    case SETTING_ANTIALIAS: return 255;
    default: return 0;
    }
}

} // namespace

void interface_settings_source_install(InterfaceSettingsSource* source) { g_source = source; }

double interface_setting_number_get(int32_t setting)
{
    return g_source ? g_source->number_get(setting) : number_default(setting);
}

bool interface_setting_bool_get(int32_t setting) { return interface_setting_number_get(setting) != 0; }

String interface_setting_text_get(int32_t setting)
{
    if (g_source)
        return g_source->text_get(setting);
    if (setting == SETTING_CONTROL_FONT_FACE || setting == SETTING_MENU_FONT_FACE)
        return String("Arial");
    return String();
}

bool interface_setting_number_set(int32_t setting, double value)
{
    if (!g_source)
        return false;
    g_source->number_set(setting, value);
    return true;
}

double control_font_size_get() { return interface_setting_number_get(SETTING_CONTROL_FONT_SIZE); }

void control_font_size_set(double points)
{
    interface_setting_number_set(SETTING_CONTROL_FONT_SIZE, std::clamp(points, 2.0, 50.0));
}

void control_font_size_adjust(double delta) { control_font_size_set(control_font_size_get() + delta); }

int32_t control_font_style_get()
{
    return (interface_setting_bool_get(SETTING_CONTROL_FONT_BOLD) ? 1 : 0) |
           (interface_setting_bool_get(SETTING_CONTROL_FONT_ITALICS) ? 2 : 0);
}

// A negative setting falls back to 1 and one above 255 is cut to 255.
int32_t control_font_charset_get()
{
    const double charset = interface_setting_number_get(SETTING_CONTROL_FONT_CHARSET);
    return charset < 0 ? 1 : static_cast<int32_t>(std::min(charset, 255.0));
}

// The setting is a position on a scale, not a point size: 0.25 gives a factor of 0.25 x 3 + 0.25 =
// 1, so a 12-point control font gives a 12.96-point menu font.
double menu_font_size_get()
{
    return control_font_size_get() * (interface_setting_number_get(SETTING_MENU_FONT_SIZE) * 3 + 0.25) * 1.08;
}
