#pragma once
// The flat layer over the window system that the window classes and the controls use for window
// handles, dialog items, the caret, keyboard and mouse state and the desktop settings they read.
//
// Like the GDI wrappers, every function accepts a missing handle and answers a neutral value,
// rectangles are the framework's inclusive `Rect`s, and success is a bool. Desktop facilities that the
// display lacks (blocking input, a window manager flush, monitor power) fail with the last error
// ERROR_CALL_NOT_IMPLEMENTED.

#include "framework/core/geometry.h"
#include "framework/core/string.h"
#include "framework/drawing/color.h"
#include "framework/os/drawing/gdi_handles.h"
#include "framework/os/types.h"

namespace os {
class DropTarget;
}

#include <cstdint>

namespace wnd {

using os::WindowHandle;

// ---- Styles and data ---------------------------------------------------------------------------------
uint32_t window_style_get(WindowHandle window);
void window_style_set(WindowHandle window, uint32_t style);
uint32_t window_exstyle_get(WindowHandle window);
void window_exstyle_set(WindowHandle window, uint32_t style);
// Writes (style without `mask`) + `value` when the bits under `mask` differ from `value`.
void window_style_change(WindowHandle window, uint32_t value, uint32_t mask);
void window_exstyle_change(WindowHandle window, uint32_t value, uint32_t mask);
bool window_style_has(WindowHandle window, uint32_t bits);
bool window_is_child(WindowHandle window);
bool window_is_disabled(WindowHandle window);
bool window_has_caption(WindowHandle window);
int32_t window_id_get(WindowHandle window);
intptr_t window_user_data_get(WindowHandle window);
void window_user_data_set(WindowHandle window, intptr_t data);
bool window_is_unicode(WindowHandle window);

// ---- Text and class ----------------------------------------------------------------------------------
// Narrow texts are in the ANSI code page.
void window_text_get(String& out, WindowHandle window);
bool window_text_set(WindowHandle window, const String& text);
bool window_text_set_wide(WindowHandle window, const String& text);
bool window_text_set_in_code_page(WindowHandle window, const String& text, int code_page);
void window_class_get(String& out, WindowHandle window);

// ---- Position, size and show state -------------------------------------------------------------------
// A minimised window answers its restored rectangle; without a window all four sides are 0x80000000.
bool window_rect_get(WindowHandle window, Rect& rect);
bool window_rect_in_parent_get(WindowHandle window, Rect& rect);
// The restored rectangle in screen coordinates (the placement's workspace coordinates moved by the
// work area's offset within its monitor); reading fails with an all-zero rectangle.
bool window_normal_rect_get(WindowHandle window, Rect& rect);
bool window_normal_rect_set(WindowHandle window, const Rect& rect);
bool window_move(WindowHandle window, const Rect& rect);
void window_center_on_screen(WindowHandle window);
bool client_rect_get(WindowHandle window, Rect& rect);
bool client_origin_get(WindowHandle window, Point& point);
bool window_show(WindowHandle window, int command);
void window_restore(WindowHandle window);
void window_show_keeping_zoom(WindowHandle window);
bool window_is_maximized(WindowHandle window);
bool window_is_minimized(WindowHandle window);
bool window_maximize(WindowHandle window, bool maximize);
void window_minimize(WindowHandle window, bool minimize);
// Flag 0x1: do not show the window.
void window_bring_to_front(WindowHandle window, uint32_t flags);
void window_invalidate(WindowHandle window, const Rect* rect, bool erase);
void window_update(WindowHandle window);

// ---- Finding, activating and ending ------------------------------------------------------------------
WindowHandle window_find(const String& class_name, const String& title);
WindowHandle window_find_and_raise(const String& class_name, const String& title, uint32_t flags);
// window_find, else the first top-level window whose title contains `title` and whose class equals
// `class_name`, both ignoring case; an empty text matches any.
WindowHandle window_find_loose(const String& class_name, const String& title);
void window_active_set(WindowHandle window);
bool window_is_active(WindowHandle window);
void window_focus_set(WindowHandle window);
void window_capture_set(WindowHandle window);
void window_foreground_set(WindowHandle window);
WindowHandle window_parent_get(WindowHandle window);
WindowHandle window_last_popup_get(WindowHandle window);
bool window_destroy(WindowHandle window);
// Disables or enables; true when the window was enabled before; false for no window.
bool window_disable(WindowHandle window, bool disable);
bool window_visible_get(WindowHandle window);
int32_t window_process_id_get(WindowHandle window);
// The executable of the window's process; empty when it cannot be read.
void window_process_path_get(String& out, WindowHandle window);

// Registers a window as a drop target (already registered counts as success); revokes it.
bool drop_target_register(WindowHandle window, os::DropTarget* target);
bool drop_target_revoke(WindowHandle window);
// The window's small icon from an icon handle; none removes it.
void window_icon_set(WindowHandle window, os::IconHandle icon);
bool tray_icon_delete(WindowHandle window, uint32_t id);
bool tray_icon_change(WindowHandle window, uint32_t id, os::IconHandle icon);
// An icon of the given size from its mask and image bits (1 plane); none on failure.
os::IconHandle icon_create(Size size, int32_t bits_per_pixel, const void* and_bits, const void* xor_bits);
void icon_destroy(os::IconHandle icon);
// The program's icon resource `id` at the system's icon size, shared and kept for the run (never
// destroy it); none for an id without an icon. Every module's resources are in the one program table.
os::IconHandle icon_load(int32_t id);
intptr_t default_window_procedure(WindowHandle window, uint32_t message, uintptr_t wparam, intptr_t lparam);

// ---- Desktop facilities --------------------------------------------------------------------------------
// Whether a compositing manager runs (fades and translucency need one).
bool dwm_composition_enabled();
bool dwm_flush();
bool window_nc_rendering_set(WindowHandle window, bool enabled);
bool input_block(bool block);
void monitor_power_set(int state);

// ---- Dialog items (child windows by id) ---------------------------------------------------------------
WindowHandle dialog_item_get(WindowHandle dialog, int32_t id);
bool dialog_item_enable(WindowHandle dialog, int32_t id, bool enable);
intptr_t dialog_item_message_send(
    WindowHandle dialog, int32_t id, uint32_t message, uintptr_t wparam, intptr_t lparam);
// WM_SETFONT without redraw, when a font is given.
void dialog_item_font_set(WindowHandle dialog, int32_t id, os::FontHandle font);
void dialog_item_text_get(String& out, WindowHandle dialog, int32_t id);
bool dialog_item_text_set(WindowHandle dialog, int32_t id, const String& text);
bool dialog_item_text_set_wide(WindowHandle dialog, int32_t id, const String& text);
bool dialog_item_text_set_in_code_page(WindowHandle dialog, int32_t id, const String& text, int code_page);
// Dialog units to pixels through the dialog's font (WM_SETFONT; the default interface font without
// one): x times a quarter of the average letter width, y times an eighth of the cell height.
bool dialog_rect_map(WindowHandle dialog, Rect& rect);
// The dialog's horizontal and vertical base units in pixels.
bool dialog_base_units_get(WindowHandle dialog, Size& units);

// ---- Caret, keyboard, mouse and desktop settings --------------------------------------------------------
bool caret_create(WindowHandle window, int32_t width, int32_t height);
bool caret_destroy();
bool caret_hide(WindowHandle window);
bool caret_show(WindowHandle window);
bool caret_position_get(int32_t& x, int32_t& y);
bool caret_position_set(int32_t x, int32_t y);
// The high byte of the system's state and, in the low byte, 1 when the key is down.
uint16_t key_async_state(uint32_t key);
bool alt_down_async();
bool ctrl_down_async();
bool shift_down_async();
bool modifier_down_async();
uint16_t key_state(uint32_t key);
bool alt_down();
bool ctrl_down();
bool shift_down();
bool num_lock_on();
void key_press(uint32_t key, bool down);
void key_tap(uint32_t key);
// 0 primary, 1 secondary (exchanged when the buttons are swapped), 2 middle.
uint16_t mouse_button_state_get(int button);
uint16_t mouse_primary_button_state_get();
uint16_t mouse_secondary_button_state_get();
Point mouse_position_get();
bool mouse_in_rect(const Rect& rect);
int32_t wheel_scroll_lines_get();
// 0 smoothing off; 2 standard, 3 by subpixels.
int32_t font_smoothing_get();
Color system_color_get(int index);
// The desktop has no system colours to change: fails with ERROR_CALL_NOT_IMPLEMENTED.
bool system_colors_set(int32_t count, const int32_t* indexes, const Color* colours);

} // namespace wnd
