#pragma once
// Interface measures the window system derives from the framework settings (the caption and menu bar
// heights), and the placement of popups next to their anchors. The gap sizes of a canvas are members
// of Canvas.

#include "framework/core/geometry.h"

#include <cstdint>

// Computes the framework's caption and menu bar heights from the settings CaptionHeight, MenubarHeight
// and ControlFontSize and the screen canvas, and keeps them for the whole process.
void frame_heights_compute();
int32_t frame_caption_height_get();
int32_t frame_menubar_height_get();

// The gap square of the screen: the control font in screen pixels times the scaled gap factor.
int32_t screen_gap_square_pixels_get();

// Flags of popup_rect_place.
inline constexpr uint32_t POPUP_PREFER_ABOVE = 0x1; // above the anchor (or to its left beside it) first
inline constexpr uint32_t POPUP_BESIDE = 0x4; // to the right or left of the anchor, not below or above
inline constexpr uint32_t POPUP_CLIP_HORIZONTAL = 0x8;
inline constexpr uint32_t POPUP_CLIP_VERTICAL = 0x10;
inline constexpr uint32_t POPUP_ALIGN_RIGHT = 0x20;
inline constexpr uint32_t POPUP_CENTER = 0x40;

// The rectangle of a popup (a menu, a drop-down list, a balloon) of the size next to the anchor,
// inside the bounds: on the side with room, or the side with more room when neither has enough.
Rect popup_rect_place(const Rect& bounds, const Rect& anchor, Size size, uint32_t flags);

// A bitmap information header for a top-down DIB section, with the three 5-5-5 colour masks behind it
// for 16 bits per pixel. The layout is the system's: 40 bytes of header, then the masks.
struct DibSectionInfo {
    uint32_t header_size = 40;
    int32_t width = 0;
    int32_t height = 0;
    uint16_t planes = 1;
    uint16_t bit_count = 0;
    uint32_t compression = 0;
    uint32_t image_size = 0;
    int32_t x_pixels_per_meter = 0;
    int32_t y_pixels_per_meter = 0;
    uint32_t colors_used = 0;
    uint32_t colors_important = 0;
    uint32_t masks[3] = {}; // red, green, blue

    // Fills the header; returns the image size (stride x height), 0 for a size or depth that does not fit.
    uint32_t set(int32_t width, int32_t height, int32_t bits);
};
static_assert(sizeof(DibSectionInfo) == 52);
