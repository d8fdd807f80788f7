// A window's reactions to changes around it: the system's settings, display and colours, the
// framework's broadcasts of interface and setting changes, and the full refresh a user can ask for.

#include "framework/drawing/interface_measures.h"
#include "framework/drawing/paint_buffer.h"
#include "framework/persistence/settings_store.h"
#include "framework/platform/product_identity.h"
#include "framework/window/registered_messages.h"
#include "framework/window/window_base.h"

// Runs the refresh from the outside in: place on screen, client size, frame, borders, then content
// and child windows. Each step may destroy the window, so the guard is released only if it still
// exists.
void WindowBase::settings_changed()
{
    // The guard refuses a nested call, since the steps below resize the window and may bring the
    // same notice round again.
    if (m_settings_guard || !has_handle())
        return;
    m_settings_guard = true;
    // Between paints the window measures with a screen context of its own, made at the resolution of
    // then: the fonts it made and their widths are dropped with it.
    screen_dc_refresh();
    fit_on_screen();
    // State 1 makes font_quality_get ask the system about font smoothing again instead of using
    // its remembered answer.
    m_cleartype_state = 1;
    if (is_valid(this))
        client_size_apply();
    if (is_valid(this))
        frame_refresh();
    if (is_valid(this))
        border_thickness_update();
    if (is_valid(this))
        frame_change_apply(false);
    // The content is measured again: its fonts may have changed with the resolution.
    if (is_valid(this)) {
        m_named_rects.clear();
        relayout();
    }
    if (is_valid(this))
        taskbar_created();
    if (!is_valid(this))
        return;
    // The loop walks a copy because a child that closes removes itself from m_child_windows, which
    // would upset an iteration over the list itself.
    const std::vector<WindowBase*> children = m_child_windows;
    for (WindowBase* child : children) {
        if (is_valid(child))
            child->settings_changed();
    }
    if (is_valid(this))
        m_settings_guard = false;
}

void WindowBase::system_colors_changed()
{
    background_update();
    if (is_valid(this))
        invalidate();
    if (is_valid(this))
        frame_refresh();
}

void WindowBase::refresh()
{
    if (!has_handle())
        return;
    // Either the framework's own flag or the system's state may say minimised, so both are asked.
    if (is_minimized() || os::window_is_minimized(m_handle))
        unminimize(0);
    if (is_valid(this))
        transients_close();
    if (!is_valid(this) || !has_handle())
        return;
    state2_set(WINDOW_STATE2_PAINTED_ONCE, true);
    // Cached fonts, rectangles and the paint buffer are all dropped before the frame and layout
    // steps, so that nothing is measured or painted from old values.
    font_tables_clear();
    m_named_rects.clear();
    m_content_stale = true;
    m_layout_needed = true;
    paint_buffer_free();
    frame_change_apply(false);
    client_size_apply();
    if (is_valid(this))
        relayout();
    if (is_valid(this))
        controls_enable_update();
    if (is_valid(this))
        invalidate();
    if (is_valid(this))
        frame_refresh();
}

// Each flag triggers only the work it needs, and several may be set at once. The hooks and layout
// calls can destroy the window, hence the repeated checks between the steps.
void WindowBase::setting_apply(uint32_t flags)
{
    const WindowBaseHooks& hooks = window_base_hooks_get();
    if (flags & SETTING_FONT_SMOOTHING) {
        font_tables_clear();
        // The shared paint buffer keeps font tables apart from the window's own, so both sets have
        // to go when smoothing changes.
        paint_buffer_get().font_tables_clear();
    }
    if ((flags & SETTING_BALLOON_HELP) && hooks.balloon_help_hide)
        hooks.balloon_help_hide(this);
    if (flags & SETTING_REPAINT)
        invalidate();
    if ((flags & SETTING_NON_CLIENT) && is_valid(this))
        frame_refresh();
    if ((flags & SETTING_METRICS) && is_valid(this))
        relayout();
    if ((flags & (SETTING_FRAME_STYLES | SETTING_CONTROL_FONTS)) && is_valid(this))
        border_thickness_update();
    if ((flags & SETTING_CLIENT_SIZE) && is_valid(this))
        client_size_apply();
    if ((flags & SETTING_CAPTION_METRICS) && is_valid(this)) {
        frame_heights_compute();
        frame_change_apply(false);
    }
    if ((flags & SETTING_CONTROL_FONTS) && is_valid(this)) {
        if (hooks.popup_menu_close)
            hooks.popup_menu_close();
        if (hooks.balloon_help_hide)
            hooks.balloon_help_hide(this);
        if (is_valid(this))
            relayout();
        if (is_valid(this))
            client_size_reapply();
    }
}

// Handles the message for this window first and then hands it down. A replaced skin reaches the
// children as a plain interface refresh, and a changed setting as a setting to apply, whichever of
// the two codes arrived here.
void WindowBase::broadcast(os::WParam code, os::LParam argument)
{
    switch (code) {
    case BROADCAST_SKIN_REPLACED:
    case BROADCAST_INTERFACE_REFRESH:
        frame_change_apply(false);
        background_update();
        if (is_valid(this))
            invalidate();
        if (is_valid(this))
            frame_refresh();
        if (is_valid(this))
            interface_changed();
        if (is_valid(this))
            broadcast_children(BROADCAST_INTERFACE_REFRESH, 0);
        return;
    case BROADCAST_SETTING_CHANGED:
    case BROADCAST_SETTING_APPLY:
        setting_apply(settings_broadcast_receive(uint32_t(code), int64_t(argument)));
        if (is_valid(this))
            broadcast_children(BROADCAST_SETTING_APPLY, argument);
        return;
    default:
        broadcast_children(code, argument);
        return;
    }
}

void WindowBase::children_post(uint32_t message, os::WParam wparam, os::LParam lparam)
{
    // Posting only queues the message, so no child runs code during the loop and the list can be
    // walked without a copy.
    for (WindowBase* child : m_child_windows) {
        if (is_valid(child) && child->has_handle())
            os::message_post(child->handle_get(), message, wparam, lparam);
    }
}

void WindowBase::scale_changed()
{
    if (transparency_offered_get() && transparency_get() != 0)
        transparency_set(0);
    if (is_valid(this))
        scale_change_done();
}

void WindowBase::z_order_behind(os::WindowHandle other)
{
    if (!has_handle() || os::is_null(other))
        return;
    // The first argument is the window that moves: `other` is placed directly behind this one,
    // without being moved, resized or activated.
    os::window_position_set(
        other, m_handle, 0, 0, 0, 0, os::SWP_NOACTIVATE | os::SWP_NOMOVE | os::SWP_NOSIZE);
}

void WindowBase::title_set_wide_parts(const String& title, const String& subtitle)
{
    String text = title;
    // The separator appears only between two non-empty parts: "Budget" and "Draft" give "Budget -
    // Draft", while an empty title leaves just "Draft".
    if (!subtitle.is_empty()) {
        if (!title.is_empty())
            text.append(String(u" - "));
        text.append(subtitle);
    }
    title_set_wide(text);
}

void WindowBase::help_caption_init()
{
    // A null product name counts as empty, which leaves " Help" with its leading space.
    const char* product = product_identity().product_name;
    m_help_caption.assign_concat_cstr(product ? product : "", " Help");
}
