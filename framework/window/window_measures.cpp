// Interface measures of a window that follow its control font (border thickness, control font height
// and character width, control heights) and the rectangles a window may use on the screen.

#include "framework/desktop/window_services.h"
#include "framework/drawing/canvas.h"
#include "framework/drawing/display_monitors.h"
#include "framework/drawing/font_data.h"
#include "framework/drawing/interface_scaling.h"
#include "framework/drawing/window_wrappers.h"
#include "framework/window/framework_gui.h"
#include "framework/window/window_base.h"
#include "framework/window/window_class.h"

#include <algorithm>

namespace {

constexpr int32_t CONTROL_FONT_HEIGHT_FALLBACK = 20;

// The window a window lies in: its parent window, or for a top-level window its owner.
WindowBase* container_of(WindowBase* window, bool owner_too)
{
    if (!window->has_handle())
        return nullptr;
    WindowBase* parent = window_from_handle(os::window_parent_get(window->handle_get()));
    if (!parent && owner_too)
        parent = window->owner_get();
    return parent && parent != window && WindowBase::is_valid(parent) ? parent : nullptr;
}

} // namespace

// Its own canvas while it has a device context, the main window's while it has no handle yet, else the
// screen's (the same point scale).
Canvas& WindowBase::measuring_canvas_get()
{
    if (has_handle() && !os::is_null(hdc_get()))
        return *this;
    WindowBase* main = main_framework_window_get();
    if (!has_handle() && main && is_valid(main) && !os::is_null(main->hdc_get()))
        return *main;
    return screen_canvas_get();
}

int32_t WindowBase::border_thickness_update()
{
    // Between paints the window's canvas has no context: the screen's resolution stands in.
    m_border_thickness = border_thickness_compute(os::is_null(hdc_get()) ? screen_canvas_get() : *this);
    return m_border_thickness;
}

int32_t WindowBase::border_thickness_get()
{
    if (scaling_get())
        return control_border_pixels();
    return m_border_thickness > 0 ? m_border_thickness : border_thickness_update();
}

int32_t WindowBase::control_font_height_get()
{
    Canvas& canvas = measuring_canvas_get();
    FontData* font = canvas.control_font_push();
    if (!font)
        return CONTROL_FONT_HEIGHT_FALLBACK;
    const int32_t height = font->height;
    canvas.font_pop();
    return height > 0 ? height : CONTROL_FONT_HEIGHT_FALLBACK;
}

double WindowBase::control_char_width_get()
{
    Canvas& canvas = measuring_canvas_get();
    FontData* font = canvas.control_font_push();
    double width = 0;
    if (font) {
        width = font->typical_char_width_get();
        canvas.font_pop();
    }
    return width > 1 ? width : em_pixels_exact_get(0.38, this);
}

int32_t WindowBase::control_height_get()
{
    return control_height_compute(control_font_height_get(), border_thickness_get(), this);
}

int32_t WindowBase::control_height_for_font(const FontSpec& spec)
{
    return control_height_compute(measuring_canvas_get().font_height_get(spec), border_thickness_get(), this);
}

Rect WindowBase::visible_rect_get()
{
    Rect rect;
    if (has_handle() && wnd::window_rect_get(m_handle, rect) && rect.is_valid())
        return rect;
    return parent_visible_rect_get(nullptr);
}

Rect WindowBase::parent_visible_rect_get(const Rect* near)
{
    if (WindowBase* parent = container_of(this, true))
        return parent->visible_rect_get();
    return near ? monitor_work_rect_for(*near) : work_area_get();
}

Rect WindowBase::container_visible_rect_get()
{
    if (WindowBase* parent = container_of(this, true))
        return parent->visible_rect_get();
    return visible_rect_get();
}
