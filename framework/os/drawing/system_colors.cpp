#include "framework/os/drawing/system_colors.h"

namespace os {

namespace {

    // The classic scheme, by index; index 25 is unused by the interface.
    constexpr Color CLASSIC_COLORS[] = {
        color_rgb(0xD4, 0xD0, 0xC8), // COLOR_SCROLLBAR
        color_rgb(0x3A, 0x6E, 0xA5), // COLOR_BACKGROUND
        color_rgb(0x0A, 0x24, 0x6A), // COLOR_ACTIVECAPTION
        color_rgb(0x80, 0x80, 0x80), // COLOR_INACTIVECAPTION
        color_rgb(0xD4, 0xD0, 0xC8), // COLOR_MENU
        color_rgb(0xFF, 0xFF, 0xFF), // COLOR_WINDOW
        color_rgb(0x00, 0x00, 0x00), // COLOR_WINDOWFRAME
        color_rgb(0x00, 0x00, 0x00), // COLOR_MENUTEXT
        color_rgb(0x00, 0x00, 0x00), // COLOR_WINDOWTEXT
        color_rgb(0xFF, 0xFF, 0xFF), // COLOR_CAPTIONTEXT
        color_rgb(0xD4, 0xD0, 0xC8), // COLOR_ACTIVEBORDER
        color_rgb(0xD4, 0xD0, 0xC8), // COLOR_INACTIVEBORDER
        color_rgb(0x80, 0x80, 0x80), // COLOR_APPWORKSPACE
        color_rgb(0x0A, 0x24, 0x6A), // COLOR_HIGHLIGHT
        color_rgb(0xFF, 0xFF, 0xFF), // COLOR_HIGHLIGHTTEXT
        color_rgb(0xD4, 0xD0, 0xC8), // COLOR_BTNFACE
        color_rgb(0x80, 0x80, 0x80), // COLOR_BTNSHADOW
        color_rgb(0x80, 0x80, 0x80), // COLOR_GRAYTEXT
        color_rgb(0x00, 0x00, 0x00), // COLOR_BTNTEXT
        color_rgb(0xD4, 0xD0, 0xC8), // COLOR_INACTIVECAPTIONTEXT
        color_rgb(0xFF, 0xFF, 0xFF), // COLOR_BTNHIGHLIGHT
        color_rgb(0x40, 0x40, 0x40), // COLOR_3DDKSHADOW
        color_rgb(0xD4, 0xD0, 0xC8), // COLOR_3DLIGHT
        color_rgb(0x00, 0x00, 0x00), // COLOR_INFOTEXT
        color_rgb(0xFF, 0xFF, 0xE1), // COLOR_INFOBK
        color_rgb(0x00, 0x00, 0x00), // unused
        color_rgb(0x00, 0x00, 0x80), // COLOR_HOTLIGHT
        color_rgb(0xA6, 0xCA, 0xF0), // COLOR_GRADIENTACTIVECAPTION
        color_rgb(0xC0, 0xC0, 0xC0), // COLOR_GRADIENTINACTIVECAPTION
        color_rgb(0x0A, 0x24, 0x6A), // COLOR_MENUHILIGHT
        color_rgb(0xD4, 0xD0, 0xC8), // COLOR_MENUBAR
    };

    constexpr int CLASSIC_COLOR_COUNT = int(sizeof(CLASSIC_COLORS) / sizeof(CLASSIC_COLORS[0]));
    static_assert(CLASSIC_COLOR_COUNT == COLOR_MENUBAR + 1);

} // namespace

Color sys_color_get(int index)
{
    if (index < 0 || index >= CLASSIC_COLOR_COUNT)
        return 0;
    return CLASSIC_COLORS[index];
}

} // namespace os
