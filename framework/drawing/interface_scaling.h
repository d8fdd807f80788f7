#pragma once
// Interface scaling: every size of the interface follows the control font. Lengths are given in
// control-font sizes (em) or gap units and turned into pixels from the setting ControlFontSize
// (points), the screen's vertical resolution and, for a scaled canvas, the canvas's scale. Nothing is
// cached: each conversion reads its inputs when it runs.

#include "framework/drawing/font_spec.h"

#include <cstdint>

class Canvas;

// x em in pixels, scaled by the canvas's scale_y when a canvas is given.
double em_pixels_exact_get(double x, const Canvas* canvas);
int32_t em_pixels_get(double x, const Canvas* canvas);
// The width of thin interface lines, at least 1.
int32_t em_line_width_get(const Canvas* canvas);
// x gap units in pixels, scaled by the canvas's scale_x when the canvas is scaling.
int32_t gap_pixels_get(double x, const Canvas* canvas);
double gap_factor_scaled();
int32_t control_border_pixels();
int32_t sizable_border_pixels();
int32_t static_border_pixels();
void control_font_spec_fill(FontSpec& spec);
void menu_font_spec_fill(FontSpec& spec, double factor);

// The interface size commands: enlarge (F11) and shrink (F12) the interface by half a point of
// control font, then drop pending key messages so that a held key does not queue more steps. True
// when the command is one of them.
inline constexpr int32_t COMMAND_INTERFACE_ENLARGE = 11121;
inline constexpr int32_t COMMAND_INTERFACE_SHRINK = 11122;
bool interface_size_command(int32_t command);
