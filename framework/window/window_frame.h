#pragma once
// The frame a window draws itself: the zones of a point (hit test), the layout of the caption (icon,
// title and up to five buttons) and the frame sizes. The layout is a plain computation, so it can be
// checked without a window; WindowBase feeds it its style, state and the interface settings.
//
// Rectangles here are in window coordinates (origin at the window's top-left corner, frame included)
// with exclusive right and bottom edges, as the platform layer's.

#include "framework/os/types.h"

#include <cstdint>

// Zones of a point (WindowBase::hit_test).
enum FrameZone : int32_t {
    FRAME_ZONE_NONE = 0,
    FRAME_ZONE_CLIENT = 1,
    FRAME_ZONE_CAPTION = 2,
    FRAME_ZONE_ICON = 3,
    FRAME_ZONE_CLOSE = 4,
    FRAME_ZONE_MAXIMIZE = 5,
    FRAME_ZONE_MINIMIZE = 6,
    FRAME_ZONE_ENLARGE = 7,
    FRAME_ZONE_SHRINK = 8,
    FRAME_ZONE_MENU_BAR = 9,
    FRAME_ZONE_MENU_BAR_LEFT = 10,
    FRAME_ZONE_MENU_BAR_RIGHT = 11,
    FRAME_ZONE_TOP = 12,
    FRAME_ZONE_TOP_LEFT = 13,
    FRAME_ZONE_TOP_RIGHT = 14,
    FRAME_ZONE_BOTTOM = 15,
    FRAME_ZONE_BOTTOM_LEFT = 16,
    FRAME_ZONE_BOTTOM_RIGHT = 17,
    FRAME_ZONE_LEFT = 18,
    FRAME_ZONE_RIGHT = 19,
    FRAME_ZONE_TRANSPARENT = 20,
};

// A caption button zone (close, maximise, minimise, enlarge, shrink).
inline bool frame_zone_is_button(int32_t zone)
{
    return zone >= FRAME_ZONE_CLOSE && zone <= FRAME_ZONE_SHRINK;
}

// What the caption layout needs to know of the window.
struct CaptionLayoutInput {
    os::Size window; // the whole window
    int32_t frame_width = 0; // the border on each side
    int32_t caption_height = 0; // 0 without a caption
    int32_t menu_bar_height = 0; // 0 without a menu bar
    bool has_icon = false;
    bool large_icon = false; // the icon spans the caption and the menu bar
    double button_width_setting = 0.25; // "CaptionButtonWidth"
    bool show_close = false;
    bool show_maximize = false;
    bool show_enlarge = false;
    bool show_shrink = false;
    bool show_minimize = false;
};

struct CaptionLayout {
    os::Rect caption;
    os::Rect icon;
    os::Rect title;
    os::Rect close;
    os::Rect maximize;
    os::Rect enlarge;
    os::Rect shrink;
    os::Rect minimize;
    os::Rect buttons; // the strip that holds the buttons shown
    os::Rect menu_bar; // empty without a menu bar
    int32_t button_width = 0;
    int32_t button_count = 0;
};

// Lays the caption out: icon at the left, buttons from the right edge leftwards (close, maximise,
// enlarge, shrink, minimise), each narrowed by the same amount when they do not all fit, the title
// between them, the menu bar below the caption.
CaptionLayout caption_layout_compute(const CaptionLayoutInput& input);

// The rectangle of a caption button zone (4 to 8); empty for other zones.
os::Rect caption_button_rect_get(const CaptionLayout& layout, int32_t zone);

// The zone of a border point of a sizable window: 12 to 19 within `border` of an edge (the corner zones
// within `corner` of a corner along that edge), 0 elsewhere inside and outside the window.
int32_t frame_border_zone(os::Size window, int32_t border, int32_t corner, os::Point point);

// The corner size of the sizing border: a quarter inch at the screen's resolution.
int32_t frame_corner_size_get();

// Clamps a rectangle being sized by the edge code of WM_SIZING (1 left, 2 right, 3 top, 4 top left,
// 5 top right, 6 bottom, 7 bottom left, 8 bottom right) to the minimum and maximum size (a zero extent
// of the maximum sets no limit): the dragged edges move, the others stay. True when it changed.
bool sizing_rect_clamp(os::Rect& rect, int32_t edge, os::Size minimum, os::Size maximum);
