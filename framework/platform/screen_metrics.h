#pragma once

#include "framework/core/geometry.h"
#include "framework/core/string.h"
#include "framework/os/types.h"

#include <cstdint>

// What layout code asks about the screen: its resolution and colour depth (read once and again on each
// refresh of the monitor list), its size, the sizes of standard window parts, and the default window
// title. Sizes come from the window system's monitors (the primary one for the screen), the resolution
// from the screen's device context. Window parts are the framework's own theme constants at 96 dpi,
// scaled to the screen's resolution: X11 has no system sizes for them.

void screen_metrics_refresh();
int32_t screen_dpi_x_get();
int32_t screen_dpi_y_get();
void screen_dpi_get(int32_t& x, int32_t& y);
int32_t screen_bits_per_pixel_get();
// The resolution times the value, rounded half away from zero.
int32_t dpi_x_scale(double x);
int32_t dpi_y_scale(double y);

os::DeviceContextHandle screen_dc_get();
void screen_dc_release(os::DeviceContextHandle dc); // null: nothing

int32_t screen_width_get();
int32_t screen_height_get();
void screen_size_get(Size& out);
// 0, 0, width - 1, height - 1: right and bottom inclusive.
void screen_rect_get(Rect& out);

int32_t frame_width_get();
int32_t frame_height_get();
int32_t dialog_frame_width_get();
int32_t dialog_frame_height_get();
int32_t caption_height_get();
void small_icon_size_get(Size& out);
int32_t vscroll_width_get();
int32_t hscroll_height_get();

// Windows ask no shadow of the system on X11: the compositor draws its own.
bool drop_shadow_enabled();
// Translucent windows as the framework draws them need a 32-bit screen on the Windows versions that had
// desktop composition (Vista, 7): never on Linux.
bool translucency_available();

// Sets an edit window's margins (EM_SETMARGINS); EDIT_MARGIN_KEEP leaves that side alone.
inline constexpr int32_t EDIT_MARGIN_KEEP = int32_t(0x80000000);
void edit_margins_set(os::WindowHandle editbox, int32_t left, int32_t right);

// Moves a rectangle by the offset of the work area (the monitor less panels and docks) within the
// monitor it lies on, forward or back.
void rect_work_to_screen(Rect& rect);
void rect_screen_to_work(Rect& rect);

// The title of windows without one of their own; "" until set.
String default_window_title_get();
void default_window_title_set(const char* text);
