#pragma once
// The gallery's use of the X display: the resolution resource for the run and the screen's pixels.

#include <cstdint>
#include <string>
#include <vector>

// Sets the display's Xft.dpi resource, remembering the resources it had; false without a display.
bool gallery_dpi_set(int dpi);
// Puts the remembered resources back.
void gallery_dpi_restore();
// A rectangle of the screen, 0x00RRGGBB per pixel, row by row (empty when it cannot be read).
std::vector<uint32_t> gallery_screen_read(int left, int top, int width, int height);
