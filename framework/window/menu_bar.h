#pragma once
// The layout and behaviour of a window's menu bar, apart from its painting: measuring the titles,
// the item padding, justification, the scroll mode with its two arrows, the hot item and stepping.
// The window holds a MenuBarState and calls these when its frame is laid out or the user acts on
// the bar; everything here is a computation on the state, so it runs without a display.

#include "framework/core/geometry.h"
#include "framework/core/string.h"
#include "framework/os/types.h"
#include "framework/window/window_timers.h"

#include <cstdint>

class FontData;
class Menu;
class MenuBar;

// Measures the width of a title as drawn, in pixels.
class MenuTitleMeasurer {
public:
    virtual ~MenuTitleMeasurer() = default;
    virtual int32_t text_width_wide(const char16_t* text, int32_t units) = 0;
};

// Measures with a font a canvas has realised; the context must have the font selected.
class FontDataTitleMeasurer : public MenuTitleMeasurer {
public:
    FontDataTitleMeasurer(FontData& font, os::DeviceContextHandle hdc)
        : m_font(font)
        , m_hdc(hdc)
    {
    }
    int32_t text_width_wide(const char16_t* text, int32_t units) override;

private:
    FontData& m_font;
    os::DeviceContextHandle m_hdc {};
};

// Justification codes of "MenubarJustify".
inline constexpr int32_t MENU_BAR_JUSTIFY_LEFT = 96;
inline constexpr int32_t MENU_BAR_JUSTIFY_CENTER = 97;
inline constexpr int32_t MENU_BAR_JUSTIFY_RIGHT = 98;

// Pressed zones of the bar.
inline constexpr int32_t MENU_BAR_ZONE_NONE = 0;
inline constexpr int32_t MENU_BAR_ZONE_LEFT_ARROW = 1;
inline constexpr int32_t MENU_BAR_ZONE_RIGHT_ARROW = 2;

// The scroll-arrow timer (TIMER_MENU_BAR_SCROLL): every 66 ms, one step per 200 ms while held.
inline constexpr int32_t MENU_BAR_SCROLL_TIMER_MS = 66;
inline constexpr int32_t MENU_BAR_SCROLL_REPEAT_MS = 200;

// Opens the menu-bar item whose index is the command argument.
inline constexpr int32_t COMMAND_MENU_BAR_OPEN = 11419;

// What a window keeps of its menu bar. Rectangles are in window coordinates, inclusive.
struct MenuBarState {
    int32_t hot_item = -1;
    int32_t total_width = 0;
    bool scroll_mode = false;
    int32_t scroll_offset = 0;
    int32_t scroll_max = 0;
    int32_t items_left = 0; // where the first item starts before scrolling
    Rect bar;
    Rect item_area;
    Rect left_arrow; // empty outside scroll mode
    Rect right_arrow;
    int32_t pressed_zone = MENU_BAR_ZONE_NONE;
    uint32_t scroll_tick = 0; // the tick count of the last scroll step
};

struct MenuBarLayoutInput {
    MenuTitleMeasurer* measurer = nullptr;
    int32_t item_padding = 3;
    int32_t justify = MENU_BAR_JUSTIFY_LEFT;
    // The caption's title area, used for centring when the caption is centred too; empty: the bar.
    Rect title_area { 0, 0, -1, -1 };
};

// ceil(gap factor x 1.2 x control font pixels), at least 3.
int32_t menu_bar_item_padding_get(double gap_factor, int32_t control_font_pixels);
// The same from the settings "GapFactor" and the control font.
int32_t menu_bar_item_padding_get();
int32_t menu_bar_justify_get();

// Measures every title (the '&' markers do not count) plus twice the padding, decides the scroll
// mode and places the items and arrows in the bar. Keeps the scroll offset within its new range.
void menu_bar_layout(
    MenuBar& bar, MenuBarState& state, const Rect& bar_rect, const MenuBarLayoutInput& input);
// Sets every menu's bar rectangle from the layout and the scroll offset.
void menu_bar_items_place(MenuBar& bar, MenuBarState& state);

// Scrolls by delta, clamped to [0, largest offset]; true (and the tick recorded) when it moved.
bool menu_bar_scroll(MenuBar& bar, MenuBarState& state, int32_t delta, uint32_t now_ms);
// -1 for none or an index out of range; in scroll mode the hot item is scrolled fully into view.
void menu_bar_hot_set(MenuBar& bar, MenuBarState& state, int32_t index, uint32_t now_ms);
// The index delta items away from the hot one, wrapping at both ends; -1 for an empty bar.
int32_t menu_bar_step(const MenuBarState& state, int32_t count, int32_t delta);
// The zone of a point: an arrow in scroll mode, else none.
int32_t menu_bar_zone_at(const MenuBarState& state, Point point);
// The item under a point inside the item area; -1 when none.
int32_t menu_bar_item_at(MenuBar& bar, const MenuBarState& state, Point point);

// A press on an arrow: scrolls one bar height that way and remembers the zone; the window then
// starts the scroll timer. False for a point on no arrow.
bool menu_bar_arrow_press(MenuBar& bar, MenuBarState& state, Point point, uint32_t now_ms);
// One tick of the scroll timer: while the button is down on an arrow it scrolls again once 200 ms
// passed since the last step. False when the timer should stop.
bool menu_bar_scroll_tick(MenuBar& bar, MenuBarState& state, bool button_down, uint32_t now_ms);
