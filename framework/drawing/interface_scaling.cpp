/*
 * Converts font-relative lengths to pixels in two ways. Em lengths are cut toward zero and follow
 * a given canvas's scale_y; gap lengths are rounded to the nearest pixel and follow scale_x, but
 * only while the canvas is scaling. Line and border widths are held to at least one pixel, so a
 * small font cannot make them vanish. The size command changes the control font size, from which
 * the later conversions follow.
 */
#include "framework/drawing/interface_scaling.h"

#include "framework/drawing/canvas.h"
#include "framework/drawing/drawing_internal.h"
#include "framework/drawing/interface_settings.h"
#include "framework/os/window/messages.h"
#include "framework/os/window/window_system.h"

#include <algorithm>
#include <cmath>

namespace {

// The constants are exact as the interface has always used them: 1/72 to 14 places, and 1/60 with a
// last digit 8.
constexpr double INTERFACE_SCALING_INVERSE_72 = 0.01388888888889;
// Equals 1.2 / 72, so the 1.2 of gap_factor_scaled is already inside it. With a gap factor of
// 0.25, 96 dpi and a 12-point font, 2 gap units are 0.25 x 2 x 96 x 12 / 60 = 9.6, rounded to 10.
constexpr double INVERSE_60 = 0.016666666666668;

int32_t interface_scaling_to_int(double v)
{
    return static_cast<int32_t>(std::clamp(v, -2.0e9, 2.0e9));
}

} // namespace

double em_pixels_exact_get(double x, const Canvas* canvas)
{
    double pixels
        = drawing_internal::screen_dpi_y() * x * control_font_size_get() * INTERFACE_SCALING_INVERSE_72;
    if (canvas)
        pixels *= canvas->scale_y_get();
    return pixels;
}

int32_t em_pixels_get(double x, const Canvas* canvas)
{
    return interface_scaling_to_int(em_pixels_exact_get(x, canvas));
}

int32_t em_line_width_get(const Canvas* canvas)
{
    return std::max(1, em_pixels_get(0.067, canvas));
}

int32_t gap_pixels_get(double x, const Canvas* canvas)
{
    double pixels = interface_setting_number_get(SETTING_GAP_FACTOR) * x * drawing_internal::screen_dpi_y()
        * control_font_size_get() * INVERSE_60;
    if (canvas && canvas->scaling_get())
        pixels *= canvas->scale_x_get();
    pixels = std::clamp(pixels, -2.0e9, 2.0e9);
    // Halves round away from zero, 2.5 to 3 and -2.5 to -3, so opposite lengths stay equal in
    // size.
    return static_cast<int32_t>(pixels < 0 ? std::ceil(pixels - 0.5) : std::floor(pixels + 0.5));
}

double gap_factor_scaled()
{
    return interface_setting_number_get(SETTING_GAP_FACTOR) * 1.2;
}

int32_t control_border_pixels()
{
    return std::max(1,
        interface_scaling_to_int(std::floor(screen_canvas_get().point_scale_get() * control_font_size_get()
            * interface_setting_number_get(SETTING_BORDER_THICKNESS) * 0.41)));
}

int32_t sizable_border_pixels()
{
    return std::clamp(
        em_pixels_get(interface_setting_number_get(SETTING_SIZABLE_BORDER_THICKNESS) * 1.1, nullptr), 1, 100);
}

int32_t static_border_pixels()
{
    return std::clamp(
        em_pixels_get(interface_setting_number_get(SETTING_STATIC_BORDER_THICKNESS) * 0.9, nullptr), 1, 80);
}

void control_font_spec_fill(FontSpec& spec)
{
    spec.face = interface_setting_text_get(SETTING_CONTROL_FONT_FACE);
    spec.flags = static_cast<uint32_t>(control_font_style_get());
    spec.size = std::clamp(control_font_size_get(), FONT_SIZE_MIN, FONT_SIZE_MAX);
    spec.charset = control_font_charset_get();
}

// Leaves spec.charset as the caller set it, unlike control_font_spec_fill; bold and italics come
// from the control font.
void menu_font_spec_fill(FontSpec& spec, double factor)
{
    spec.face = interface_setting_text_get(SETTING_MENU_FONT_FACE);
    spec.size = std::clamp(menu_font_size_get() * factor, FONT_SIZE_MIN, FONT_SIZE_MAX);
    spec.flags = static_cast<uint32_t>(control_font_style_get());
}

bool interface_size_command(int32_t command)
{
    if (command != COMMAND_INTERFACE_ENLARGE && command != COMMAND_INTERFACE_SHRINK)
        return false;
    control_font_size_adjust(command == COMMAND_INTERFACE_ENLARGE ? 0.5 : -0.5);
    os::Message message;
    // PM_REMOVE takes each key message out of the queue undispatched, so the empty loop ends once
    // none is left.
    while (os::message_peek(message, os::WindowHandle {}, os::WM_KEYFIRST, os::WM_KEYLAST, os::PM_REMOVE)) { }
    return true;
}
