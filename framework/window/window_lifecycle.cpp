// Opening, showing, activating and closing windows.
//
//   open -> open_stored: the framework style bits become the platform style; a modal window takes the
//           end of its owner's modal-child chain as owner and disables it; handle_create makes the
//           platform window, builds it and applies its position once; the first show fades it in.
//   modal_run: open (hidden), activate, run the modal loop until the window closes, return its result.
//   close -> close_now: refusals first (close_blocked, the modal child, close_query), then the
//           window is marked closing, its child windows close, it fades out, gives the owner back
//           its input and activation, and the platform window is destroyed. Closing the main window
//           ends the program's loop with the modal result.
//
// Every call-out may destroy the window (a nested loop runs inside a fade or a modal child's close):
// after each one the window is checked with is_valid before it is touched again.

#include "framework/core/code_page.h"
#include "framework/drawing/interface_settings.h"
#include "framework/os/window/capabilities.h"
#include "framework/os/window/system_metrics.h"
#include "framework/persistence/settings_store.h"
#include "framework/window/command_dispatch.h"
#include "framework/window/framework_gui.h"
#include "framework/window/message_table.h"
#include "framework/window/window_arithmetic.h"
#include "framework/window/window_base.h"
#include "framework/window/window_base_internal.h"
#include "framework/window/window_class.h"

#include <algorithm>

namespace {

// There is one modal start hook for the whole program, so setting another replaces it. The data
// pointer is handed back unchanged at each call.
WindowBase::ModalStartHook g_modal_start_hook = nullptr;
void* g_modal_start_data = nullptr;

// Longest owner or modal-child chain walked; a longer one is a broken link, not a real chain.
constexpr int32_t CHAIN_LIMIT = 256;

// Reads the name as code page 1252. A failed conversion gives an empty string, which handle_create
// treats as a missing class and refuses.
std::u16string lifecycle_class_name_wide(const String& name)
{
    String wide;
    if (!string_multibyte_to_wide(name, wide, 1252))
        return {};
    return std::u16string(wide.data_wide(), size_t(wide.length_wide()));
}

// Prefers the wide title, then the narrow one read as code page 1252. If neither yields text the
// window simply gets an empty title.
std::u16string title_for_create(const String& title_wide, const String& title)
{
    if (title_wide.length_wide() > 0)
        return std::u16string(title_wide.data_wide(), size_t(title_wide.length_wide()));
    String wide;
    if (title.length() > 0 && string_multibyte_to_wide(title, wide, 1252))
        return std::u16string(wide.data_wide(), size_t(wide.length_wide()));
    return {};
}

void balloon_help_hide(const WindowBase* owner)
{
    if (auto hide = window_base_hooks_get().balloon_help_hide)
        hide(owner);
}

bool balloon_help_belongs_to(const WindowBase* window)
{
    auto belongs = window_base_hooks_get().balloon_help_belongs_to;
    // Without a window or an installed hook the answer is false.
    return window && belongs && belongs(window);
}

} // namespace

// ---- Opening ----

bool WindowBase::open(uint32_t style)
{
    // The style is stored because open_stored, and later handle_create, read it from the member.
    m_open_style = style;
    return open_stored();
}

bool WindowBase::open_stored()
{
    if (has_handle()) {
        // Closing clears m_owner, so the owner is remembered here and given back afterwards.
        // Should it have been destroyed during the close, parent_set ignores it.
        WindowBase* owner = m_owner;
        if (!close(CLOSE_FORCED) || !is_valid(this))
            return false;
        if (owner)
            parent_set(owner);
    }
    // The modal branch below follows m_owner without a test, so the modal bit has to go when there
    // is no owner.
    if (!m_owner)
        m_open_style &= ~uint32_t(OPEN_MODAL);
    const uint32_t style = m_open_style;

    uint32_t ws = 0;
    // The child bit wins over the others. OPEN_NOT_POPUP cancels OPEN_POPUP but not OPEN_MODAL, so
    // a modal window without the child bit is a popup in any case.
    if (style & OPEN_CHILD)
        ws |= os::WS_CHILD;
    else if ((style & OPEN_MODAL) || ((style & OPEN_POPUP) && !(style & OPEN_NOT_POPUP)))
        ws |= os::WS_POPUP;
    // The system menu and the two box bits count only together with a caption; without one they
    // are dropped silently.
    if (style & OPEN_CAPTION) {
        ws |= os::WS_CAPTION;
        if (style & OPEN_SYSTEM_MENU)
            ws |= os::WS_SYSMENU;
        if (style & OPEN_MAXIMIZE_BOX)
            ws |= os::WS_MAXIMIZEBOX;
        if (style & OPEN_MINIMIZE_BOX)
            ws |= os::WS_MINIMIZEBOX;
    }
    if (style & OPEN_SIZABLE)
        ws |= os::WS_THICKFRAME;
    // A sizable window gets the border bit even if OPEN_BORDER is missing. region_rebuild looks at
    // this bit when it first chooses the kind of region.
    if (style & (OPEN_SIZABLE | OPEN_BORDER))
        ws |= os::WS_BORDER;
    if (style & OPEN_DISABLED)
        ws |= os::WS_DISABLED;
    const uint32_t ex_style = m_above_all ? os::WS_EX_TOPMOST : 0;

    WindowBase* owner = nullptr;
    if (style & OPEN_MODAL) {
        m_state |= WINDOW_STATE_MODAL;
        // If A already has modal child B, a window opened on A is attached to B, so that the modal
        // windows form one chain. When the walk ends at this very window, the direct owner is
        // taken instead, as a window cannot own itself.
        owner = m_owner->modal_child_get();
        if (owner == this)
            owner = m_owner;
        parent_set(owner);
        owner->transients_close();
        if (!is_valid(this) || !is_valid(owner))
            return false;
        if (balloon_help_belongs_to(owner))
            balloon_help_hide(owner);
        // A modal window stands in for its owner in the notification area.
        m_minimize_to_tray = owner->m_minimize_to_tray;
        m_tray_image = owner->m_tray_image;
        m_tray_image_list = owner->m_tray_image_list;
    }
    // Copied before creation because handle_create refuses a child style without a parent handle,
    // and the platform window is made with this parent.
    if (m_owner)
        m_parent_handle = m_owner->m_handle;

    if (!handle_create(ws, ex_style)) {
        // The modal bit was set before creation, so a failed open has to take it back.
        if (is_valid(this))
            m_state &= ~uint32_t(WINDOW_STATE_MODAL);
        return false;
    }
    if (!is_valid(this) || !has_handle())
        return false;
    if (!m_owner) {
        auto& tops = top_level_windows_list();
        // The search keeps a window that is opened again from being listed twice.
        if (std::find(tops.begin(), tops.end(), this) == tops.end())
            tops.push_back(this);
    }
    if (style & OPEN_NO_EXIT) {
        m_state |= WINDOW_STATE_NO_EXIT | WINDOW_STATE_CLOSE_HANDLED;
        m_state2 |= WINDOW_STATE2_NO_CLOSE_KEYS;
    }
    if (style & OPEN_NO_MAXIMIZE)
        m_state |= WINDOW_STATE_NO_MAXIMIZE | WINDOW_STATE_NO_ENLARGE | WINDOW_STATE_NO_SHRINK;
    if (style & (OPEN_SHOW | OPEN_ACTIVATE)) {
        show(true);
        if (!is_valid(this) || !has_handle())
            return false;
    }
    // The owner is disabled only now, when the window has been created, so a failed creation does
    // not leave an owner that takes no input.
    if ((style & OPEN_MODAL) && owner && is_valid(owner)) {
        owner->disabled_set(true);
        owner->m_modal_child = this;
    }
    if (!(style & OPEN_NO_POSITION_RESTORE)) {
        if (auto enlist = window_base_hooks_get().drop_target_register)
            enlist(*this);
    }
    if (style & OPEN_ACTIVATE) {
        activate_on_open();
        if (!is_valid(this) || !has_handle())
            return false;
    }
    opened();
    return is_valid(this) && has_handle();
}

// Creates the platform window hidden, lets the window build its content, then applies the stored
// position and the first show. It returns true only if the window has survived all of these
// call-outs with its handle.
bool WindowBase::handle_create(uint32_t style, uint32_t ex_style)
{
    if (has_handle() && (!close(CLOSE_FORCED) || !is_valid(this) || has_handle()))
        return false;
    m_created = false;
    // Bits left from an earlier life of the object are cleared. With the closing bit still set,
    // activate would fail and close would report success without doing anything.
    m_state &= ~uint32_t(WINDOW_STATE_CLOSING);
    m_state2 &= ~uint32_t(WINDOW_STATE2_SIZE_UNAPPLIED);
    m_tray_icon_id = 0;
    m_state2 |= WINDOW_STATE2_CREATED_ONCE;
    // WS_CAPTION consists of two bits, one of which is WS_BORDER. Comparing with the whole mask
    // keeps a window that has just a border from counting as captioned.
    if ((style & os::WS_CAPTION) == os::WS_CAPTION) {
        state_set(WINDOW_STATE_NO_MAXIMIZE, !(style & os::WS_MAXIMIZEBOX));
        state_set(WINDOW_STATE_NO_MINIMIZE, !(style & os::WS_MINIMIZEBOX));
    }
    const String class_name = m_class_name.length() > 0 ? m_class_name : framework_window_class_name_get();
    std::u16string const class_wide = lifecycle_class_name_wide(class_name);
    std::optional<os::WindowClass> window_class = os::window_class_find(class_wide);
    if (class_wide.empty() || !window_class)
        return false;
    // Only a top-level window, or a child that has its parent, is made.
    if ((style & os::WS_CHILD) && os::is_null(m_parent_handle))
        return false;
    before_create();
    if (!is_valid(this))
        return false;
    const bool visible = (style & os::WS_VISIBLE) != 0;

    os::WindowCreate create;
    create.class_name = class_wide;
    create.title = title_for_create(m_title_wide, m_title);
    create.style = style & ~os::WS_VISIBLE; // the first show is the framework's
    create.ex_style = ex_style;
    create.parent = m_parent_handle;
    create.child_id = m_child_id;
    if (os::is_null(native_create(create)))
        return false;
    state_set(WINDOW_STATE_OWN_DC, (window_class->style & os::CS_OWNDC) != 0);
    // From here on the flag follows the style the window was really created with.
    m_above_all = (ex_style & os::WS_EX_TOPMOST) != 0;
    state2_set(WINDOW_STATE2_COMPOSITED, (ex_style & os::WS_EX_COMPOSITED) != 0);
    background_update();
    if (is_valid(this))
        icon_apply();
    if (is_valid(this))
        created();
    if (is_valid(this))
        build();
    if (!is_valid(this) || !has_handle())
        return false;
    if (!(m_open_style & OPEN_NO_POSITION_APPLY)) {
        position_restore();
        if (!is_valid(this) || !has_handle())
            return false;
    }
    if (visible)
        show(true);
    if (!is_valid(this) || !has_handle())
        return false;
    // Set only after build, position and show have succeeded. A client size that was held back in
    // the meantime is applied now.
    m_created = true;
    if (state2_has(WINDOW_STATE2_SIZE_UNAPPLIED))
        client_size_apply();
    return is_valid(this) && has_handle();
}

// ---- Showing and activating ----

void WindowBase::show(bool visible)
{
    // The guard refuses a nested show, which could otherwise start from the fade or the layout
    // inside this one. The paths that find the window destroyed return without touching the member
    // again.
    if (m_show_guard || !has_handle())
        return;
    m_show_guard = true;
    if (!visible) {
        os::window_show(m_handle, os::SW_HIDE);
    } else if (!is_minimized()) {
        const bool first = !m_shown_once;
        const bool top_level = !(uint32_t(os::window_long_get(m_handle, os::GWL_STYLE)) & os::WS_CHILD);
        // Set before the fade, so that whatever runs inside it no longer takes the window for one
        // that has never been shown. A minimised window does not get here, and its first show is
        // still to come.
        m_shown_once = true;
        if (first && top_level && !fade_in_begin() && is_valid(this))
            fade_in_wait();
        if (!is_valid(this))
            return;
        if (!has_handle()) {
            m_show_guard = false;
            return;
        }
        if (first && m_open_maximized && !(m_maximize_mode & SHOW_FLAG_MODES)) {
            // The window hears of the system's maximise and carries out the framework's own.
            os::window_show(m_handle, os::SW_SHOWMAXIMIZED);
        } else {
            // SW_SHOWNA shows the window without activating it; activation is a separate step,
            // made by activate.
            os::window_show(m_handle, os::SW_SHOWNA);
            if (is_valid(this) && has_handle()) {
                if (is_maximized())
                    maximized_place();
                else if (m_open_maximized)
                    maximize_set(true, SHOW_FLAG_QUIET);
                else if (!state2_has(WINDOW_STATE2_FRAME_CHANGE_PENDING))
                    client_size_apply();
            }
        }
        if (!is_valid(this))
            return;
        if (has_handle() && state2_has(WINDOW_STATE2_FRAME_CHANGE_PENDING)) {
            // The bit is cleared before the call, so code that runs inside the position change
            // does not find it still pending.
            m_state2 &= ~uint32_t(WINDOW_STATE2_FRAME_CHANGE_PENDING);
            os::window_position_set(m_handle, {}, 0, 0, 0, 0, FRAME_CHANGE_FLAGS);
        }
        if (is_valid(this) && has_handle() && state_has(WINDOW_STATE_LAYOUT_PENDING)) {
            m_state &= ~uint32_t(WINDOW_STATE_LAYOUT_PENDING);
            layout();
        }
        if (!is_valid(this))
            return;
    }
    m_show_guard = false;
}

// Walks from this window down through its modal children and returns the last one handled, or null
// if that one was destroyed while being shown.
WindowBase* WindowBase::show_chain(bool visible)
{
    WindowBase* last = this;
    for (WindowBase* w = this; w && is_valid(w);) {
        last = w;
        w->show(visible);
        if (!is_valid(w))
            break;
        w = w->m_modal_child;
    }
    return is_valid(last) ? last : nullptr;
}

// Activation goes to the end of the modal chain, and hidden windows on the way are shown: with A
// owning B and B owning C as modal children, activating A activates C. A link that is closing or
// has no platform window makes the call fail.
bool WindowBase::activate()
{
    WindowBase* w = this;
    for (int32_t depth = 0; depth < CHAIN_LIMIT; ++depth) {
        if (!is_valid(w) || !w->has_handle() || w->is_closing())
            return false;
        if (!os::window_is_visible(w->m_handle))
            w->show(true);
        if (!is_valid(w) || !w->has_handle())
            return false;
        if (!w->m_modal_child || !is_valid(w->m_modal_child))
            break;
        w = w->m_modal_child;
    }
    os::window_active_set(w->m_handle);
    return true;
}

void WindowBase::restore_and_activate()
{
    if (!has_handle())
        return;
    if (is_minimized() || os::window_is_minimized(m_handle))
        minimize_set(false, 0);
    if (is_valid(this))
        activate();
}

void WindowBase::activate_unowned()
{
    // With a live modal child nothing happens, whereas activate would pass the activation on to
    // that child.
    if (!m_modal_child || !is_valid(m_modal_child))
        activate();
}

void WindowBase::open_activate()
{
    if (!has_handle() || is_closing())
        return;
    if (m_owner && is_valid(m_owner) && m_owner->is_minimized())
        m_state |= WINDOW_STATE_MINIMIZED;
    const bool parent_away = !os::is_null(m_parent_handle)
        && (!os::window_is_visible(m_parent_handle) || os::window_is_minimized(m_parent_handle));
    // A window whose parent is hidden or minimised is minimised quietly instead of being
    // activated, since it should not appear without its parent.
    if (parent_away) {
        minimize_set(true, SHOW_FLAG_QUIET);
        return;
    }
    activate();
    if (is_valid(this))
        activate_on_open();
}

void WindowBase::activate_by_kind(int32_t kind)
{
    switch (kind) {
    case 1:
        open_activate();
        return;
    case 2:
        activate();
        return;
    case 3:
        restore_and_activate();
        return;
    // Other numbers are ignored.
    default:
        return;
    }
}

bool WindowBase::foreground_bring()
{
    WindowBase* end = modal_child_get();
    if (!end->has_handle())
        return false;
    // The system may refuse to change the foreground window. Activating is the fallback, and the
    // result is true either way; false means only that the end of the chain has no platform
    // window.
    if (!os::window_foreground_set(end->m_handle))
        os::window_active_set(end->m_handle);
    return true;
}

bool WindowBase::is_foreground_chain() const
{
    os::WindowHandle foreground = os::window_foreground_get();
    if (os::is_null(foreground))
        return false;
    const WindowBase* w = this;
    // The walk goes upwards, from this window through its owners. A modal child in the foreground
    // therefore does not count.
    for (int32_t depth = 0; depth < CHAIN_LIMIT && w && is_valid(w); ++depth, w = w->m_owner) {
        if (w->m_handle == foreground)
            return true;
    }
    return false;
}

// Returns the window itself when it has no live modal child, so callers never get null.
WindowBase* WindowBase::modal_child_get()
{
    WindowBase* w = this;
    for (int32_t depth = 0; depth < CHAIN_LIMIT && w->m_modal_child && is_valid(w->m_modal_child); ++depth)
        w = w->m_modal_child;
    return w;
}

os::WindowHandle WindowBase::modal_child_handle_get()
{
    return modal_child_get()->m_handle;
}

WindowBase* WindowBase::owner_top_get()
{
    WindowBase* w = this;
    // Stops at the first owner that is missing or no longer valid, and likewise returns the window
    // itself if it has none.
    for (int32_t depth = 0; depth < CHAIN_LIMIT && w->m_owner && is_valid(w->m_owner); ++depth)
        w = w->m_owner;
    return w;
}

// Moves the window from its old list, either the old owner's children or the top-level windows,
// into the new owner's children. A null owner is ignored, so this cannot be used to detach a
// window.
void WindowBase::parent_set(WindowBase* owner)
{
    if (!is_valid(owner) || owner == this || owner == m_owner)
        return;
    if (m_owner && is_valid(m_owner)) {
        auto& siblings = m_owner->m_child_windows;
        siblings.erase(std::remove(siblings.begin(), siblings.end(), this), siblings.end());
    }
    auto& tops = top_level_windows_list();
    tops.erase(std::remove(tops.begin(), tops.end(), this), tops.end());
    m_owner = owner;
    owner->m_child_windows.push_back(this);
    m_parent_handle = owner->m_handle;
    // The platform parent changes only if both windows exist; otherwise the handle stored above is
    // used at creation.
    if (has_handle() && owner->has_handle())
        os::window_parent_set(m_handle, owner->m_handle);
}

void WindowBase::disabled_set(bool disabled)
{
    // Nothing to do when the state already fits: an enabled window asked to be enabled returns
    // here without a repaint.
    if (!has_handle() || os::window_is_enabled(m_handle) == !disabled)
        return;
    os::window_enable(m_handle, !disabled);
    if (is_valid(this))
        frame_repaint();
}

void WindowBase::above_all_set(bool on)
{
    // Remembered even without a platform window, because open_stored derives the topmost style
    // from it.
    m_above_all = on;
    if (!has_handle())
        return;
    auto ex_style = uint32_t(os::window_long_get(m_handle, os::GWL_EXSTYLE));
    ex_style = on ? (ex_style | os::WS_EX_TOPMOST) : (ex_style & ~os::WS_EX_TOPMOST);
    os::window_long_set(m_handle, os::GWL_EXSTYLE, std::intptr_t(ex_style));
    // Writing the style bit does not move the window in the stacking order; this call does.
    os::window_position_set(m_handle, on ? os::HWND_TOPMOST : os::HWND_NOTOPMOST, 0, 0, 0, 0,
        os::SWP_NOMOVE | os::SWP_NOSIZE | os::SWP_NOACTIVATE);
}

// A live modal child takes the focus in place of its owner, down to the end of the chain. True
// also covers the case where the focus was already here.
bool WindowBase::focus_take()
{
    if (m_modal_child && is_valid(m_modal_child))
        return m_modal_child->focus_take();
    if (!has_handle() || state_has(WINDOW_STATE_NO_FOCUS) || !os::window_is_enabled(m_handle))
        return false;
    if (os::window_focus_get() != m_handle)
        os::window_focus_set(m_handle);
    return true;
}

bool WindowBase::has_focus() const
{
    if (!has_handle())
        return false;
    // The framework's own record of the focused window decides when there is one; the system's
    // focus is asked only without it.
    const WindowBase* focused = focus_window_get();
    if (focused && is_valid(focused))
        return focused == this;
    return os::window_focus_get() == m_handle;
}

// Reaches both ways: besides the window and whatever lies inside it, a focused parent or owner
// also makes the answer true. A modal window that is not a child skips the parent test but still
// looks at its owners.
bool WindowBase::has_focus_within() const
{
    if (has_focus())
        return true;
    const bool child
        = has_handle() && (uint32_t(os::window_long_get(m_handle, os::GWL_STYLE)) & os::WS_CHILD);
    if ((child || !state_has(WINDOW_STATE_MODAL)) && has_handle()) {
        const WindowBase* parent = window_from_handle(os::window_parent_get(m_handle));
        if (parent && is_valid(parent) && parent->has_focus_within())
            return true;
    }
    for (const WindowBase* owner = m_owner; owner && is_valid(owner); owner = owner->m_owner)
        if (owner->has_focus())
            return true;
    if (!has_handle())
        return false;
    os::WindowHandle window = os::window_focus_get();
    // Climbs from the system's focus window through its parents, over at most 51 windows, to see
    // whether it lies inside this one.
    for (int32_t level = 0; level <= 50 && !os::is_null(window);
         ++level, window = os::window_parent_get(window))
        if (window == m_handle)
            return true;
    return false;
}

void WindowBase::focus_release()
{
    if (has_handle() && os::window_focus_get() == m_handle)
        os::window_focus_set({});
}

void WindowBase::activated(bool active)
{
    // Gives the focus back to the child that focus_notify recorded. The owner is compared because
    // the child may have been given another one since. The command is posted, so it runs after
    // this activation has been handled.
    if (active && m_focus_child && is_valid(m_focus_child) && m_focus_child->m_owner == this)
        m_focus_child->command_post(COMMAND_FOCUS_TAKE, 0);
}

bool WindowBase::focus_notify(bool gained, os::WindowHandle)
{
    if (gained && m_owner && is_valid(m_owner)
        && (uint32_t(os::window_long_get(m_handle, os::GWL_STYLE)) & os::WS_CHILD))
        m_owner->m_focus_child = this;
    return true;
}

bool WindowBase::shown(bool visible, int32_t)
{
    if (visible) {
        // A minimised window that becomes visible asks the top of its owner chain to restore, so
        // that the whole group comes back and not just this window.
        if (is_minimized())
            owner_top_get()->command_post(COMMAND_UNMINIMIZE, 0);
        if (is_valid(this) && m_tray_icon_id != 0)
            tray_icon_remove();
    }
    return false;
}

void WindowBase::size_move_begin()
{
    if (auto close_popup = window_base_hooks_get().popup_menu_close)
        close_popup();
    if (!is_valid(this))
        return;
    balloon_help_hide(nullptr);
    m_in_size_move = true;
}

void WindowBase::size_move_end()
{
    m_in_size_move = false;
}

void WindowBase::cursor_refresh()
{
    if (!has_handle())
        return;
    cursor_update(os::window_screen_to_client(m_handle, os::cursor_position_get()));
}

void WindowBase::title_set(const String& title)
{
    m_title = title;
    // Only one of the two titles is kept. title_for_create prefers the wide one, so an old wide
    // title left here would hide the new text.
    m_title_wide = String();
    if (has_handle())
        os::window_text_set(m_handle, title_for_create(m_title_wide, m_title));
}

void WindowBase::title_set_wide(const String& title_wide)
{
    m_title_wide = title_wide;
    m_title = String();
    if (has_handle())
        os::window_text_set(m_handle, title_for_create(m_title_wide, m_title));
}

void WindowBase::tray_image_set(const void* image, const void* image_list)
{
    m_tray_image = image;
    m_tray_image_list = image_list;
}

void WindowBase::position_place_set(const String& section, const String& key)
{
    m_position_section = section;
    m_position_key = key;
}

bool WindowBase::can_maximize()
{
    // Needs an existing platform window, since the sizing frame is read from its style; before
    // creation the answer is false.
    if (state_has(WINDOW_STATE_NO_MAXIMIZE | WINDOW_STATE_MINIMIZED | WINDOW_STATE_PINNED) || !has_handle())
        return false;
    return (uint32_t(os::window_long_get(m_handle, os::GWL_STYLE)) & os::WS_THICKFRAME) != 0;
}

bool WindowBase::can_minimize()
{
    return !state_has(WINDOW_STATE_NO_MINIMIZE | WINDOW_STATE_MINIMIZED | WINDOW_STATE_PINNED);
}

bool WindowBase::can_enlarge()
{
    if (!has_handle() || state_has(WINDOW_STATE_PINNED | WINDOW_STATE_MAXIMIZED | WINDOW_STATE_MINIMIZED))
        return false;
    return (uint32_t(os::window_long_get(m_handle, os::GWL_STYLE)) & os::WS_THICKFRAME) != 0;
}

// A setting other than 255 is returned as it stands. With 255 the system's smoothing decides: 5 if
// subpixel smoothing is on, otherwise 4.
int32_t WindowBase::font_quality_get() const
{
    constexpr int32_t QUALITY_AUTOMATIC = 255, QUALITY_ANTIALIASED = 4, QUALITY_CLEARTYPE = 5;
    int32_t quality = setting_get_int(SETTING_ANTIALIAS);
    if (quality != QUALITY_AUTOMATIC)
        return quality;
    // The state is 1 for not yet asked, 2 for subpixel smoothing and 0 for none, so the system is
    // asked once until settings_changed puts it back to 1.
    if (m_cleartype_state == 1) {
        os::SystemMetrics metrics = os::system_metrics_get();
        m_cleartype_state = metrics.font_smoothing && metrics.font_smoothing_subpixel ? 2 : 0;
    }
    return m_cleartype_state == 2 ? QUALITY_CLEARTYPE : QUALITY_ANTIALIASED;
}

namespace {

// These numbers are keys into the stored settings and must keep matching them.
enum ButtonAppearanceSetting : int32_t {
    SETTING_BA_CLOSE = 64,
    SETTING_BA_MINIMIZE = 65,
    SETTING_BA_MAXIMIZE = 66,
    SETTING_BA_UNMAXIMIZE = 67,
    SETTING_BA_ENLARGE = 68,
    SETTING_BA_SHRINK = 69,
};

} // namespace

int32_t WindowBase::close_button_appearance_get()
{
    return setting_get_int(SETTING_BA_CLOSE);
}
int32_t WindowBase::enlarge_button_appearance_get()
{
    return setting_get_int(SETTING_BA_ENLARGE);
}
int32_t WindowBase::maximize_button_appearance_get()
{
    // One button serves both directions, so its look follows the current state.
    return setting_get_int(is_maximized() ? SETTING_BA_UNMAXIMIZE : SETTING_BA_MAXIMIZE);
}
int32_t WindowBase::minimize_button_appearance_get()
{
    return setting_get_int(SETTING_BA_MINIMIZE);
}
int32_t WindowBase::shrink_button_appearance_get()
{
    return setting_get_int(SETTING_BA_SHRINK);
}
int32_t WindowBase::restore_button_appearance_get()
{
    return setting_get_int(SETTING_BA_UNMAXIMIZE);
}

// ---- Modal runs ----

void WindowBase::modal_start_hook_set(ModalStartHook hook, void* data)
{
    g_modal_start_hook = hook;
    g_modal_start_data = data;
}

void WindowBase::modal_start_notify()
{
    if (g_modal_start_hook && is_valid(this) && has_handle())
        g_modal_start_hook(*this, g_modal_start_data);
}

// Returns the result code the window ends with, or 0 if the object itself was destroyed, as its
// members can no longer be read then.
int32_t WindowBase::modal_run(WindowBase* owner, uint32_t style, uint32_t flags)
{
    balloon_help_hide(nullptr);
    // The end of the owner's modal chain becomes the owner, so the new window lies above every
    // dialog that is already open.
    if (owner && is_valid(owner))
        owner = owner->modal_child_get();
    else
        owner = nullptr;
    if (!has_handle()) {
        if (owner && owner != this)
            parent_set(owner);
        // Opened without show and activate, because open_activate does both next and can choose to
        // minimise the window instead.
        m_open_style = (style & ~uint32_t(OPEN_SHOW | OPEN_ACTIVATE)) | OPEN_MODAL;
        if (!open_stored())
            return is_valid(this) ? m_result_code : 0;
    }
    open_activate();
    if (!is_valid(this))
        return 0;
    // Cleared before the loop, so a result from an earlier run is not returned when the window
    // closes without setting one.
    m_result_code = 0;
    const bool hide_owner = (flags & MODAL_HIDE_OWNER) && owner && owner != this;
    if (hide_owner)
        owner->show(false);
    controls_enable_update();
    modal_start_notify();
    // The start hook may already have closed the window; a loop entered then would wait for a
    // close that has passed.
    if (is_valid(this) && has_handle() && !is_closing())
        modal_loop_run();
    balloon_help_hide(nullptr);
    if (hide_owner && is_valid(owner)) {
        owner->show(true);
        if (is_valid(owner))
            owner->restore_and_activate();
    }
    return is_valid(this) ? m_result_code : 0;
}

// ---- Closing ----

bool WindowBase::close(uint32_t flags)
{
    // An object that no longer exists counts as closed.
    if (!is_valid(this))
        return true;
    if (m_close_guard)
        return false; // a close during a close of the same window is refused
    m_close_guard = true;
    const bool closed_now = close_now(flags);
    if (is_valid(this))
        m_close_guard = false;
    return closed_now;
}

// True means closed, already closing, gone, or posted for later; false means that something
// refused. The refusals come before the closing bit is set, so a refused window stays usable.
bool WindowBase::close_now(uint32_t flags)
{
    if (!has_handle() || is_closing())
        return true;
    if (flags & CLOSE_DEFERRED) {
        // The window is still open when this returns true; the posted command is what closes it.
        command_post(COMMAND_EXIT, 0);
        return true;
    }
    // Noted now because the main window pointer is cleared further down, before the answer is
    // needed.
    const bool was_main = main_framework_window_get() == this;
    const WindowBaseHooks& hooks = window_base_hooks_get();
    if (hooks.position_text_get)
        m_last_position = hooks.position_text_get(*this);
    if (close_blocked())
        return false;
    if (!is_valid(this))
        return true;
    // The modal child has to go first, and its refusal also stops this close. A forced close
    // passes its flags on, so the child is not queried either.
    if (m_modal_child && is_valid(m_modal_child)) {
        if (!m_modal_child->close(flags))
            return false;
        if (!is_valid(this))
            return true;
        m_modal_child = nullptr;
    }
    if (!(flags & CLOSE_FORCED)) {
        if (!close_query(flags | CLOSE_QUERY))
            return false;
        if (!is_valid(this) || !has_handle() || is_closing())
            return true;
    }
    m_state |= WINDOW_STATE_CLOSING;
    // Each child removes itself from m_child_windows as it closes, so a copy is walked, last added
    // first. From here on a child's refusal no longer stops the close.
    std::vector<WindowBase*> children = m_child_windows;
    for (auto it = children.rbegin(); it != children.rend(); ++it) {
        if (is_valid(*it))
            (*it)->close(flags);
        if (!is_valid(this))
            return true;
    }
    m_child_windows.clear();
    if (!m_owner) {
        auto& tops = top_level_windows_list();
        tops.erase(std::remove(tops.begin(), tops.end(), this), tops.end());
    }
    close_prepare();
    if (!is_valid(this))
        return true;
    if (!balloon_help_belongs_to(this) && !balloon_help_belongs_to(m_owner))
        balloon_help_hide(nullptr);
    const bool child = (uint32_t(os::window_long_get(m_handle, os::GWL_STYLE)) & os::WS_CHILD) != 0;
    // Child windows disappear without a fade of their own.
    if (!(flags & CLOSE_NO_FADE) && !child) {
        if (!fade_out_begin() && is_valid(this))
            fade_out_wait();
        if (!is_valid(this))
            return true;
        fade_stop();
    }
    focus_release();
    // Saved while the platform window still exists, so its position can still be read.
    if (hooks.position_save)
        hooks.position_save(*this);
    if (!is_valid(this))
        return true;
    WindowBase* owner = m_owner && is_valid(m_owner) ? m_owner : nullptr;
    const bool was_modal = state_has(WINDOW_STATE_MODAL);
    // The owner is enabled before the window is destroyed. The system passes over a disabled
    // window when it looks for the next one to activate, and another program could come to the
    // front.
    if (was_modal && owner)
        owner->disabled_set(false);
    if (m_tray_icon_id != 0)
        tray_icon_remove();
    closing_done();
    if (!is_valid(this))
        return true;
    if (owner && is_valid(owner)) {
        auto& siblings = owner->m_child_windows;
        siblings.erase(std::remove(siblings.begin(), siblings.end(), this), siblings.end());
        if (owner->m_modal_child == this)
            owner->m_modal_child = nullptr;
        const bool owner_away
            = !owner->has_handle() || owner->is_minimized() || !os::window_is_visible(owner->m_handle);
        // Only an ordinary, non-modal top-level window hands the activation back here, and only to
        // an owner that is visible and not minimised.
        if (!framework_stopping_get() && !was_modal && !owner_away && !child
            && m_window_kind == WINDOW_KIND_ORDINARY)
            owner->activate();
        if (!is_valid(this))
            return true;
    }
    m_owner = nullptr;
    m_parent_handle = {};
    m_state &= ~uint32_t(WINDOW_STATE_MODAL);
    if (hooks.drop_target_revoke)
        hooks.drop_target_revoke(*this);
    if (focus_window_get() == this)
        focus_window_set(nullptr);
    if (main_framework_window_get() == this)
        main_framework_window_set(nullptr);
    // The handle is kept in a local and the member emptied before the destroy call, so code that
    // runs during destruction already finds the window without one.
    os::WindowHandle const handle = m_handle;
    os::window_long_set(handle, os::GWL_USERDATA, 0);
    m_created = false;
    m_handle = {};
    os::window_destroy(handle);
    m_position_restored = false;
    // Copied because closed may destroy the object, and the exit code is needed after it.
    const int32_t result = m_result_code;
    closed();
    if (was_main) {
        os::quit_post(is_valid(this) ? m_result_code : result);
    } else if (owner && is_valid(owner) && !framework_stopping_get()) {
        // The owner put off a frame change, and it is made up for now that the window has gone,
        // provided the owner can be seen.
        if (owner->has_handle() && owner->state2_has(WINDOW_STATE2_FRAME_CHANGE_PENDING)
            && os::window_is_visible(owner->m_handle) && !os::window_is_minimized(owner->m_handle)) {
            owner->m_state2 &= ~uint32_t(WINDOW_STATE2_FRAME_CHANGE_PENDING);
            os::window_position_set(owner->m_handle, {}, 0, 0, 0, 0, FRAME_CHANGE_FLAGS);
        }
        if (is_valid(this) && m_restore_owner_cursor && is_valid(owner))
            owner->cursor_refresh();
    }
    return true;
}

void WindowBase::end_session()
{
    // INT32_MIN stands for no special result, in which case the result code stays as it is.
    if (m_end_session_result != INT32_MIN)
        m_result_code = m_end_session_result;
    close(CLOSE_FORCED);
    os::quit_post(0);
    // The waiting work other than input is done before the session goes.
    os::Message message;
    // At most 1000 messages are handled, so windows that keep posting to themselves cannot hold up
    // the end of the session.
    for (int32_t i = 0; i < 1000
         && os::message_peek(message, {}, 0, 0,
             os::PM_REMOVE | os::PM_QS_POSTMESSAGE | os::PM_QS_PAINT | os::PM_QS_SENDMESSAGE);
         ++i) {
        if (message.message == os::WM_QUIT) {
            // A quit taken out of the queue here is posted again with its exit code, so that the
            // program's own loop still receives it.
            os::quit_post(int(message.wparam));
            break;
        }
        os::message_dispatch(message);
    }
}
