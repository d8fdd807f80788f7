#include "framework/window/window_base.h"

#include "framework/core/code_page.h"
#include "framework/drawing/interface_measures.h"
#include "framework/os/window/system_metrics.h"
#include "framework/persistence/settings_store.h"
#include "framework/window/framework_gui.h"
#include "framework/window/message_table.h"
#include "framework/window/registered_messages.h"
#include "framework/window/window_base_internal.h"
#include "framework/window/window_class.h"

#include <algorithm>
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

WindowBaseHooks g_hooks;

std::u16string to_u16(const String& text_wide)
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

std::vector<WindowBase*>& top_level_windows_list()
{
    static auto* const windows = new std::vector<WindowBase*>;
    return *windows;
}

WindowBase::WindowBase()
{
    live_windows().insert(this);
}

WindowBase::~WindowBase()
{
    close(CLOSE_FORCED | CLOSE_NO_FADE);
    if (g_hooks.balloon_help_hide && g_hooks.balloon_help_belongs_to && g_hooks.balloon_help_belongs_to(this))
        g_hooks.balloon_help_hide(this);
    owner_relations_drop();
    live_windows().erase(this);
    m_live_tag = 0;
    if (main_framework_window_get() == this)
        main_framework_window_set(nullptr);
    if (focus_window_get() == this)
        focus_window_set(nullptr);
    if (has_handle()) {
        // A close refused during the close of this window (or one that failed) leaves the handle.
        os::WindowHandle handle = m_handle;
        m_handle = {};
        // The object is gone from the registry, so the destroy messages reach the default procedure.
        os::window_long_set(handle, os::GWL_USERDATA, 0);
        os::window_destroy(handle);
    }
}

void window_base_hooks_set(const WindowBaseHooks& hooks)
{
    g_hooks = hooks;
}
const WindowBaseHooks& window_base_hooks_get()
{
    return g_hooks;
}
const std::vector<WindowBase*>& top_level_windows_get()
{
    return top_level_windows_list();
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
    const Point top_left = scale_point_apply(*this, Point { rect.left, rect.top });
    const Point bottom_right = scale_point_apply(*this, Point { rect.right, rect.bottom });
    return clip_push_rect(Rect(top_left.x, top_left.y, bottom_right.x, bottom_right.y));
}

void WindowBase::state_set(uint32_t bits, bool on)
{
    m_state = on ? (m_state | bits) : (m_state & ~bits);
}

bool WindowBase::create(const WindowCreateOptions& options)
{
    if (has_handle())
        return false;
    String class_wide;
    if (!string_multibyte_to_wide(options.class_name, class_wide, 1252))
        return false;
    os::WindowCreate create;
    create.class_name = to_u16(class_wide);
    // The title given is the window's own, as title_set_wide would keep it: what the window says its
    // title is and paints in its frame is what the server shows.
    if (options.title_wide.length_wide() > 0) {
        m_title_wide = options.title_wide;
        m_title = String();
    }
    create.title = to_u16(options.title_wide);
    create.style = options.style;
    create.ex_style = options.ex_style;
    create.position = options.position;
    create.size = options.size;
    create.parent = options.parent;
    if (os::is_null(native_create(create)))
        return false;
    m_created = true;
    return true;
}

os::WindowHandle WindowBase::native_create(const os::WindowCreate& create)
{
    os::WindowHandle handle = os::window_create(create);
    if (os::is_null(handle))
        return {};
    // Tied only now: the messages of creation went to the default procedure.
    m_handle = handle;
    // Between paints the window's own canvas measures text with the screen's context (the same
    // resolution, no pixels): controls size themselves from it before the first paint.
    if (os::is_null(hdc_get()))
        screen_dc_get();
    m_unicode = os::window_is_unicode(handle);
    m_state &= ~WINDOW_STATE_CLOSING;
    os::window_long_set(handle, os::GWL_USERDATA, reinterpret_cast<std::intptr_t>(this));
    if (!main_framework_window_get())
        main_framework_window_set(this);
    // The frame was unknown while the window was made: its client area follows now, with nothing of
    // the frame hot or pressed.
    frame_hover_end();
    m_custom_frame = m_fixed_frame_kind == 0 ? own_frame_drawing_get() : m_fixed_frame_kind == 1;
    os::window_position_set(handle, {}, 0, 0, 0, 0, FRAME_CHANGE_FLAGS);
    if (!is_valid(this))
        return {};
    system_frame_apply();
    return m_handle;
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
    m_created = false;
    m_state |= WINDOW_STATE_CLOSING;
    if (main_framework_window_get() == this)
        main_framework_window_set(nullptr);
    if (focus_window_get() == this)
        focus_window_set(nullptr);
    // Gone without the close protocol: the relations go as they would have.
    if (m_owner && (m_state & WINDOW_STATE_MODAL) && is_valid(m_owner)) {
        if (m_owner->m_modal_child == this)
            m_owner->m_modal_child = nullptr;
        m_owner->disabled_set(false);
    }
    m_state &= ~WINDOW_STATE_MODAL;
    owner_relations_drop();
    destroyed();
}

void WindowBase::owner_relations_drop()
{
    auto& tops = top_level_windows_list();
    tops.erase(std::remove(tops.begin(), tops.end(), this), tops.end());
    if (m_owner && is_valid(m_owner)) {
        auto& siblings = m_owner->m_child_windows;
        siblings.erase(std::remove(siblings.begin(), siblings.end(), this), siblings.end());
        if (m_owner->m_modal_child == this)
            m_owner->m_modal_child = nullptr;
        if (m_owner->m_focus_child == this)
            m_owner->m_focus_child = nullptr;
    }
    // Children closed with this window; those still open forget it as their owner.
    for (WindowBase* child : m_child_windows) {
        if (is_valid(child) && child->m_owner == this)
            child->m_owner = nullptr;
    }
    m_child_windows.clear();
    if (m_modal_child && is_valid(m_modal_child) && m_modal_child->m_owner == this)
        m_modal_child->m_owner = nullptr;
    m_modal_child = nullptr;
    m_owner = nullptr;
}

os::LResult WindowBase::default_process(uint32_t message, os::WParam wparam, os::LParam lparam)
{
    if (!has_handle())
        return 0;
    return os::default_window_procedure(m_handle, message, wparam, lparam);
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

void WindowBase::state2_set(uint32_t bits, bool on)
{
    m_state2 = on ? (m_state2 | bits) : (m_state2 & ~bits);
}

bool WindowBase::command_post(int32_t id, os::LParam argument)
{
    if (!has_handle())
        return false;
    return os::message_post(m_handle, os::WM_COMMAND, os::WParam(uint32_t(id) & 0xFFFF), argument);
}

// ---- Window operations of the shortcuts and commands ----

void WindowBase::minimize(uint32_t flags)
{
    minimize_set(true, flags);
}
void WindowBase::maximize(uint32_t flags)
{
    maximize_set(true, flags);
}
void WindowBase::unmaximize(uint32_t flags)
{
    maximize_set(false, flags);
}
void WindowBase::unminimize(uint32_t flags)
{
    minimize_set(false, flags);
}

void WindowBase::size_step(double fraction)
{
    if (!has_handle() || os::window_is_maximized(m_handle) || os::window_is_minimized(m_handle))
        return;
    os::Rect rect = os::window_rect_get(m_handle);
    int32_t grow_x = int32_t((rect.right - rect.left) * fraction / 2);
    int32_t grow_y = int32_t((rect.bottom - rect.top) * fraction / 2);
    os::Rect sized { rect.left - grow_x, rect.top - grow_y, rect.right + grow_x, rect.bottom + grow_y };
    if (sized.right - sized.left < 1 || sized.bottom - sized.top < 1)
        return;
    os::window_move(m_handle, sized);
}

Point WindowBase::client_origin_screen_get() const
{
    if (!has_handle())
        return Point {};
    os::Point origin = os::window_client_to_screen(m_handle, os::Point { 0, 0 });
    return Point { origin.x, origin.y };
}

Size WindowBase::client_size_get() const
{
    if (!has_handle())
        return Size {};
    // The system's client rectangle has exclusive edges: its extent is the size.
    os::Rect client = os::window_client_rect_get(m_handle);
    return Size { client.right - client.left, client.bottom - client.top };
}
