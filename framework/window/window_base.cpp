#include "framework/window/window_base.h"

#include "framework/core/code_page.h"
#include "framework/drawing/interface_measures.h"
#include "framework/os/window/system_metrics.h"
#include "framework/window/framework_gui.h"
#include "framework/window/message_table.h"
#include "framework/window/registered_messages.h"
#include "framework/window/window_class.h"

#include <unistd.h>
#include <unordered_set>

namespace {

// The registry of live windows: whether a pointer still names a WindowBase is answered here, never by
// reading memory that may have been freed. GUI thread only.
std::unordered_set<const WindowBase*>& live_windows()
{
    static auto* const windows = new std::unordered_set<const WindowBase*>;
    return *windows;
}

std::u16string to_u16(String const& text_wide)
{
    return std::u16string(text_wide.data_wide(), size_t(text_wide.length_wide()));
}

os::LResult peer_message_receive(WindowBase& window, os::WParam wparam, os::LParam)
{
    if (wparam != os::WParam(getpid()) && !window.is_closing())
        window.peer_message_received();
    return 0;
}

} // namespace

WindowBase::WindowBase()
{
    live_windows().insert(this);
}

WindowBase::~WindowBase()
{
    live_windows().erase(this);
    m_live_tag = 0;
    if (main_framework_window_get() == this)
        main_framework_window_set(nullptr);
    if (focus_window_get() == this)
        focus_window_set(nullptr);
    if (has_handle()) {
        os::WindowHandle handle = m_handle;
        m_handle = {};
        // The object is gone from the registry, so the destroy messages reach the default procedure.
        os::window_long_set(handle, os::GWL_USERDATA, 0);
        os::window_destroy(handle);
    }
}

bool WindowBase::is_valid(const WindowBase* window)
{
    if (!window || !live_windows().count(window))
        return false;
    return window->m_live_tag == LIVE_TAG;
}

int32_t WindowBase::caption_height_get() const
{
    const auto style = uint32_t(os::window_long_get(m_handle, os::GWL_STYLE));
    if ((style & os::WS_CAPTION) != os::WS_CAPTION)
        return 0;
    if (has_own_frame())
        return frame_caption_height_get();
    return os::system_metric_get(os::SM_CYCAPTION);
}

bool WindowBase::clip_push_rect_scaled(const Rect& rect)
{
    const Point top_left = scale_point_apply(*this, Point{rect.left, rect.top});
    const Point bottom_right = scale_point_apply(*this, Point{rect.right, rect.bottom});
    return clip_push_rect(Rect(top_left.x, top_left.y, bottom_right.x, bottom_right.y));
}

void WindowBase::state_set(uint32_t bits, bool on)
{
    m_state = on ? (m_state | bits) : (m_state & ~bits);
}

bool WindowBase::create(WindowCreateOptions const& options)
{
    if (has_handle())
        return false;
    String class_wide;
    if (!string_multibyte_to_wide(options.class_name, class_wide, 1252))
        return false;
    os::WindowCreate create;
    create.class_name = to_u16(class_wide);
    create.title = to_u16(options.title_wide);
    create.style = options.style;
    create.ex_style = options.ex_style;
    create.position = options.position;
    create.size = options.size;
    create.parent = options.parent;
    os::WindowHandle handle = os::window_create(create);
    if (os::is_null(handle))
        return false;
    // Tied only now: the messages of creation went to the default procedure.
    m_handle = handle;
    m_unicode = os::window_is_unicode(handle);
    m_state &= ~WINDOW_STATE_CLOSING;
    os::window_long_set(handle, os::GWL_USERDATA, reinterpret_cast<std::intptr_t>(this));
    if (!main_framework_window_get())
        main_framework_window_set(this);
    return true;
}

void WindowBase::handle_destroy()
{
    if (has_handle())
        os::window_destroy(m_handle);
}

void WindowBase::handle_forget()
{
    if (!has_handle())
        return;
    m_handle = {};
    m_state |= WINDOW_STATE_CLOSING;
    if (main_framework_window_get() == this)
        main_framework_window_set(nullptr);
    if (focus_window_get() == this)
        focus_window_set(nullptr);
    destroyed();
}

void WindowBase::close(int32_t)
{
    m_state |= WINDOW_STATE_CLOSING;
    handle_destroy();
}

os::LResult WindowBase::default_process(uint32_t message, os::WParam wparam, os::LParam lparam)
{
    if (!has_handle())
        return 0;
    return os::default_window_procedure(m_handle, message, wparam, lparam);
}

void WindowBase::paint()
{
    os::PaintInfo info;
    if (os::window_paint_begin(m_handle, info))
        os::window_paint_end(m_handle, info);
}

void WindowBase::timer_set(uint32_t elapse_ms, uint32_t id)
{
    if (has_handle())
        os::timer_set(m_handle, id, elapse_ms);
}

void WindowBase::timer_kill(uint32_t id)
{
    if (has_handle())
        os::timer_kill(m_handle, id);
}

HashTable<bool, uint32_t>& WindowBase::running_timers_get()
{
    if (!m_running_timers) {
        m_running_timers = std::make_unique<HashTable<bool, uint32_t>>();
        m_running_timers->set_bucket_count(5);
    }
    return *m_running_timers;
}

uint32_t WindowBase::own_message_register(const char* name)
{
    m_own_message = os::message_register(name);
    if (m_own_message)
        message_handler_add(m_own_message, peer_message_receive);
    return m_own_message;
}

void WindowBase::peer_instances_notify()
{
    if (!m_own_message || !has_handle())
        return;
    peer_sync(false, 'P');
    os::message_post(os::HWND_BROADCAST, m_own_message, os::WParam(getpid()), 0);
}

void WindowBase::broadcast_children(os::WParam code, os::LParam argument)
{
    uint32_t message = settings_broadcast_message_get();
    if (!message || !has_handle())
        return;
    for (os::WindowHandle child : os::window_children_get(m_handle))
        os::message_post(child, message, code, argument);
}

void WindowBase::broadcast(os::WParam code, os::LParam argument)
{
    // The settings and skin codes are applied by the window layer's interface refresh; here the window
    // refreshes what it draws and passes the code on as the protocol asks.
    switch (code) {
    case BROADCAST_SKIN_REPLACED:
    case BROADCAST_INTERFACE_REFRESH:
        if (has_handle())
            os::window_invalidate(m_handle, nullptr);
        interface_changed();
        if (is_valid(this))
            broadcast_children(BROADCAST_INTERFACE_REFRESH, 0);
        return;
    case BROADCAST_SETTING_CHANGED:
        broadcast_children(BROADCAST_SETTING_APPLY, argument);
        return;
    default:
        broadcast_children(code, argument);
        return;
    }
}
