// The window that lets a control draw outside its window's clip.

#include "framework/controls/unclipped_control_window.h"

#include "framework/controls/control.h"
#include "framework/window/window_class.h"

#include <memory>
#include <unordered_map>

namespace {

// Floats one control of a window in a borderless popup laid over the control's place on the
// screen. Window::unclipped_window_set creates and destroys these popups; open_for makes the
// native window, place sizes and shows it, and controls_paint draws the control into it. A map
// keyed by the control's address owns the popups, and a popup enters it only after it has opened.
constexpr const char* UNCLIPPED_CLASS = "Corvane Unclipped Control";

// Each control's unclipped window, while it has one.
std::unordered_map<const Control*, std::unique_ptr<UnclippedControlWindow>>& unclipped_windows()
{
    static std::unordered_map<const Control*, std::unique_ptr<UnclippedControlWindow>> windows;
    return windows;
}

// Registered on first use in each run of the window system (false from the registration means it is
// there already).
void unclipped_class_ready()
{
    (void)window_class_register(window_procedure, UNCLIPPED_CLASS, {}, CLASS_STYLE_POPUP);
}

} // namespace

// The serial is stored beside the pointer so that root_control_get can tell this control from a
// later one at the same address.
UnclippedControlWindow::UnclippedControlWindow(Control& control)
    : m_root(&control)
    , m_root_serial(control.serial_get())
{
    class_name_set(UNCLIPPED_CLASS);
    window_kind_set(WINDOW_KIND_DROP_DOWN);
    state_set(WINDOW_STATE_NO_FOCUS | WINDOW_STATE_NO_ACTIVATE, true);
}

UnclippedControlWindow::~UnclippedControlWindow()
{
    if (has_handle())
        (void)close(0);
}

Control* UnclippedControlWindow::root_control_get() const
{
    return Control::is_same(m_root, m_root_serial) ? m_root : nullptr;
}

bool UnclippedControlWindow::open_for(Window& host)
{
    if (has_handle())
        return true;
    if (!host.has_handle())
        return false;
    unclipped_class_ready();
    m_host = &host;
    WindowCreateOptions options;
    options.class_name = UNCLIPPED_CLASS;
    options.style = os::WS_POPUP;
    options.ex_style = os::WS_EX_TOOLWINDOW | os::WS_EX_NOACTIVATE;
    // A placeholder size; place() gives the window its real bounds.
    options.size = { 1, 1 };
    options.parent = host.handle_get();
    if (!create(options) || !has_handle())
        return false;
    place();
    // Success needs both the object and its handle to have outlasted the placing.
    return is_valid(this) && has_handle();
}

void UnclippedControlWindow::place()
{
    Control* root = root_control_get();
    if (!root || !has_handle() || !WindowBase::is_valid(m_host) || !m_host->has_handle())
        return;
    const Rect& bounds = root->bounds_get();
    // The bounds are in the host's client coordinates: with the client area's corner at screen
    // (300, 200), a control at (40, 10) puts the popup at (340, 210).
    const os::Point origin = os::window_client_to_screen(m_host->handle_get(), { bounds.left, bounds.top });
    os::window_position_set(handle_get(), os::HWND_TOP, origin.x, origin.y, std::max(1, bounds.width()),
        std::max(1, bounds.height()), os::SWP_NOACTIVATE);
    os::window_show(handle_get(), os::SW_SHOWNOACTIVATE);
    invalidate();
}

void UnclippedControlWindow::controls_paint(Canvas& canvas)
{
    Control* root = root_control_get();
    if (!root || !root->visible_get())
        return;
    // The control keeps its place in its own window: this window's (0, 0) is the control's corner.
    const Rect& bounds = root->bounds_get();
    // With bounds starting at (40, 10), the control's own corner (40, 10) lands on the popup's (0,
    // 0), so paint needs no special case. The old origin is put back afterwards for whoever uses
    // the canvas next.
    const Point before = canvas.window_origin_set(Point { bounds.left, bounds.top });
    root->paint(canvas);
    canvas.window_origin_set(before);
}

UnclippedControlWindow* unclipped_window_get(const Control& control)
{
    auto& windows = unclipped_windows();
    auto found = windows.find(&control);
    return found == windows.end() ? nullptr : found->second.get();
}

bool Window::unclipped_window_set(Control& control, bool show, os::WindowHandle native)
{
    auto& windows = unclipped_windows();
    if (!show) {
        auto found = windows.find(&control);
        if (found == windows.end())
            return false;
        // Ownership leaves the map before the window is destroyed, so code that runs during the
        // close no longer finds an entry for this control.
        std::unique_ptr<UnclippedControlWindow> window = std::move(found->second);
        windows.erase(found);
        window.reset();
        return true;
    }
    // Taking over a window made elsewhere is not offered: such a request is refused.
    if (!os::is_null(native) || control.window_get() != this || windows.count(&control))
        return false;
    // Until the window has opened, only this local owns it: a failed open destroys it and leaves
    // the map untouched.
    auto window = std::make_unique<UnclippedControlWindow>(control);
    if (!window->open_for(*this))
        return false;
    windows[&control] = std::move(window);
    return true;
}
