// The caret of a window: one per thread, owned by the window that has the keyboard focus. The window
// keeps its size and position so that the caret can be suspended while a popup menu or another window
// takes the focus and restored when it comes back.

#include "framework/window/window_base.h"

namespace {

// The window the system caret is made on: the parent when the caret belongs to it.
os::WindowHandle caret_owner(const WindowBase& window)
{
    os::WindowHandle const handle = window.handle_get();
    os::WindowHandle const parent = os::window_parent_get(handle);
    if (window.state_has(WINDOW_STATE_CARET_ON_PARENT) && !os::is_null(parent))
        return parent;
    return handle;
}

} // namespace

bool WindowBase::caret_create(int32_t width, int32_t height)
{
    if (width < 0 || height < 0 || !is_shown_unminimized() || !has_focus())
        return false;
    caret_destroy();
    m_caret_size = Size { width, height };
    if (!os::caret_create(caret_owner(*this), width, height))
        return false;
    state_set(WINDOW_STATE_CARET, true);
    return true;
}

bool WindowBase::caret_create_at(const Rect& rect)
{
    if (!caret_create(rect.width(), rect.height()))
        return false;
    caret_move(rect.left, rect.top);
    caret_show(true);
    return true;
}

void WindowBase::caret_destroy()
{
    state_set(WINDOW_STATE_CARET_SHOWN, false);
    if (!state_has(WINDOW_STATE_CARET))
        return;
    state_set(WINDOW_STATE_CARET, false);
    os::caret_destroy();
}

void WindowBase::caret_move(int32_t x, int32_t y)
{
    if (!state_has(WINDOW_STATE_CARET) || !has_focus())
        return;
    m_caret_position = Point { x, y };
    os::caret_position_set(os::Point { x, y });
}

void WindowBase::caret_show(bool shown)
{
    if (!state_has(WINDOW_STATE_CARET) || state_has(WINDOW_STATE_CARET_SHOWN) == shown || !has_focus())
        return;
    if (shown)
        os::caret_show(caret_owner(*this));
    else
        os::caret_hide(caret_owner(*this));
    state_set(WINDOW_STATE_CARET_SHOWN, shown);
}

void WindowBase::caret_restore()
{
    if (!state_has(WINDOW_STATE_CARET) || !has_handle())
        return;
    os::WindowHandle const owner = caret_owner(*this);
    if (!os::caret_create(owner, m_caret_size.width, m_caret_size.height))
        return;
    os::caret_position_set(os::Point { m_caret_position.x, m_caret_position.y });
    os::caret_show(owner);
    state_set(WINDOW_STATE_CARET_SHOWN, true);
}

void WindowBase::caret_suspend()
{
    if (!state_has(WINDOW_STATE_CARET))
        return;
    os::Point const position = os::caret_position_get();
    m_caret_position = Point { position.x, position.y };
    os::caret_destroy();
}
