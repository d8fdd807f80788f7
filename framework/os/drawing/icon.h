#pragma once
// Icons: a colour image with a monochrome mask, as the window manager's icon objects hold them, and
// drawing them into a device context at any size.
//
// Drawing an icon first ANDs its mask onto the destination, then XORs its image: where the mask is
// set the destination shows through (inverted where the image is not black), where it is clear the
// image replaces it. A 32-bit icon whose image carries alpha is blended by that alpha instead.

#include "framework/os/drawing/gdi.h"
#include "framework/os/types.h"

#include <cstddef>
#include <cstdint>
#include <vector>

namespace os {

// Flags of `icon_draw`.
constexpr unsigned DI_MASK = 0x1;
constexpr unsigned DI_IMAGE = 0x2;
constexpr unsigned DI_NORMAL = 0x3;
constexpr unsigned DI_COMPAT = 0x4;
constexpr unsigned DI_DEFAULTSIZE = 0x8;

// The system's icon size, used by DI_DEFAULTSIZE for a zero width or height.
constexpr int ICON_DEFAULT_SIZE = 32;

// An icon from the bits of its mask and image, rows top-down. The mask has one bit per pixel (bit 7
// of a byte is the leftmost pixel, 1 lets the destination through); the image has 1, 16 (5-5-5),
// 24 or 32 bits per pixel (bytes blue, green, red and, at 32 bits, alpha); 1 is white. Each row of
// either is padded to a multiple of 16 bits. Fails for another depth, a side that is not positive or
// above 256, and bits shorter than their rows need.
IconHandle icon_create(int width, int height, int bits_per_pixel, const void* and_bits,
    std::size_t and_length, const void* xor_bits, std::size_t xor_length);
bool icon_destroy(IconHandle icon);

// An icon's pixels, rows top-down: `image` as 0xAARRGGBB (alpha 0 unless the icon has alpha), `mask`
// one byte per pixel, 1 where the destination shows through.
struct IconPixels {
    int width = 0;
    int height = 0;
    int bits_per_pixel = 0;
    bool has_alpha = false;
    std::vector<std::uint32_t> image;
    std::vector<std::uint8_t> mask;
};
bool icon_pixels_get(IconHandle icon, IconPixels& out);

// Draws the icon with its top-left corner at (x, y), stretched to width x height (logical units; 0
// gives the icon's own size, or the system's with DI_DEFAULTSIZE). DI_MASK draws only the mask,
// DI_IMAGE only the image (copied, or blended when it has alpha), DI_NORMAL both. With a background
// brush the rectangle is first filled with it and the icon drawn over that off screen, so the
// destination changes once. `step` names an animation frame; icons here have one, so it must be 0.
bool icon_draw(DeviceContextHandle dc, int x, int y, IconHandle icon, int width, int height, unsigned step,
    BrushHandle background, unsigned flags);

} // namespace os
