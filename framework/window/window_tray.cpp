// The window's icon, its icons in the notification area (the system tray) with their animations, and
// the mouse on them. The tray icons use the registered tray message as their callback; minimising to
// the tray shows the window's tray image (id -1) or animates its tray image list (id -2).
//
// Progress on a taskbar button has no counterpart on the Linux desktop: the platform layer reports it
// unavailable and the framework shows no such progress.

#include "framework/window/window_tray.h"

#include "framework/drawing/command_image.h"
#include "framework/os/drawing/icon.h"
#include "framework/os/window/notify_icon.h"
#include "framework/os/window/system_metrics.h"
#include "framework/persistence/framework_folders.h"
#include "framework/platform/product_identity.h"
#include "framework/window/window_timers.h"

#include <algorithm>
#include <chrono>
#include <thread>

namespace {

constexpr int32_t TRAY_ID_IMAGE = -1;
constexpr int32_t TRAY_ID_ANIMATION = -2;
constexpr uint32_t TRAY_RETRY_WAIT_MS = 500;

// The image as an icon of a square size (rendered for the screen): its pixels with their alpha (or opaque
// where the mask does not let the background through). Empty when the image has nothing to show.
os::IconImage icon_image_make(CommandImage* image, int32_t size)
{
    os::IconImage out;
    if (!image || image->is_empty())
        return out;
    os::IconHandle icon = image->icon_get(screen_canvas_get(), Size { size, size }, 1.0);
    os::IconPixels pixels;
    if (os::is_null(icon) || !os::icon_pixels_get(icon, pixels) || pixels.width <= 0 || pixels.height <= 0)
        return out;
    out.width = pixels.width;
    out.height = pixels.height;
    out.pixels.resize(size_t(pixels.width) * size_t(pixels.height));
    for (size_t i = 0; i < out.pixels.size() && i < pixels.image.size(); ++i) {
        const uint32_t rgb = pixels.image[i] & 0x00FFFFFF;
        uint32_t alpha = 0xFF;
        if (pixels.has_alpha)
            alpha = pixels.image[i] >> 24;
        else if (i < pixels.mask.size() && pixels.mask[i])
            alpha = 0;
        out.pixels[i] = (alpha << 24) | rgb;
    }
    return out;
}

std::u16string tip_units(const String& tip_wide)
{
    std::u16string units(tip_wide.data_wide(), size_t(tip_wide.length_wide()));
    return units.substr(0, os::NOTIFY_ICON_TIP_MAX);
}

// Pumps everything but input for a while (a virtual clock is moved on instead).
void non_input_wait(uint32_t ms)
{
    os::Clock& clock = os::clock_get();
    const uint64_t until = clock.now_ms() + ms;
    for (;;) {
        os::Message message;
        constexpr uint32_t kinds = os::PM_QS_POSTMESSAGE | os::PM_QS_PAINT | os::PM_QS_SENDMESSAGE;
        while (os::message_peek(message, {}, 0, 0, os::PM_REMOVE | kinds)) {
            if (message.message == os::WM_QUIT) {
                os::quit_post(int(message.wparam));
                return;
            }
            os::message_dispatch(message);
        }
        if (clock.now_ms() >= until)
            return;
        if (clock.is_virtual()) {
            clock.advance_to(until);
            return;
        }
        std::this_thread::sleep_for(std::chrono::milliseconds(10));
    }
}

} // namespace

// ---- The window icon ----

void WindowBase::icon_set(CommandImage* image)
{
    if (image && image->is_empty())
        image = nullptr;
    if (image) {
        m_icon = image;
        m_icon_kind = 3;
        image->load();
    } else {
        m_icon = nullptr;
        if (m_icon_kind == 3)
            m_icon_kind = 0;
    }
    icon_apply();
}

void WindowBase::icon_apply()
{
    if (!has_handle() || !m_icon || m_icon_kind != 3 || m_icon_mode == 0)
        return;
    // A modal window with an owner shows no taskbar entry of its own.
    if (m_icon_mode == 1 && m_custom_frame && state_has(WINDOW_STATE_MODAL) && m_owner)
        return;
    const int32_t small_size = os::system_metric_get(os::SM_CXSMICON);
    const int32_t large_size = os::system_metric_get(os::SM_CXICON);
    os::window_icon_set(m_handle, icon_image_make(m_icon, small_size), false);
    os::window_icon_set(m_handle, icon_image_make(m_icon, large_size), true);
}

// ---- Icons in the notification area ----

bool WindowBase::tray_icon_set(int32_t id, CommandImage* image, const String& tip_wide)
{
    if (!has_handle())
        return false;
    // An animation under this id ends; its icon is replaced.
    auto running = std::find_if(
        m_tray_animations.begin(), m_tray_animations.end(), [id](const auto& a) { return a.first == id; });
    if (running != m_tray_animations.end())
        m_tray_animations.erase(running);
    os::NotifyIconData data;
    data.window = m_handle;
    data.id = uint32_t(id);
    data.flags = os::NIF_MESSAGE;
    data.callback_message = tray_message_get();
    os::notify_icon(os::NIM_DELETE, data);
    os::IconImage icon = icon_image_make(image, os::system_metric_get(os::SM_CXSMICON));
    if (!icon.is_empty()) {
        data.flags |= os::NIF_ICON;
        data.icon = icon;
    }
    if (tip_wide.length_wide() > 0) {
        data.flags |= os::NIF_TIP;
        data.tip = tip_units(tip_wide);
    }
    if (os::notify_icon(os::NIM_ADD, data))
        return true;
    // The notification area may be starting: once more after a while.
    non_input_wait(TRAY_RETRY_WAIT_MS);
    return is_valid(this) && has_handle() && os::notify_icon(os::NIM_ADD, data);
}

bool WindowBase::tray_icon_image_set(int32_t id, CommandImage* image)
{
    if (!has_handle())
        return false;
    os::NotifyIconData data;
    data.window = m_handle;
    data.id = uint32_t(id);
    data.flags = os::NIF_ICON;
    data.icon = icon_image_make(image, os::system_metric_get(os::SM_CXSMICON));
    return os::notify_icon(os::NIM_MODIFY, data);
}

bool WindowBase::tray_icon_delete(int32_t id)
{
    if (m_tray_icon_id == id)
        m_tray_icon_id = 0;
    if (!has_handle())
        return false;
    os::NotifyIconData data;
    data.window = m_handle;
    data.id = uint32_t(id);
    return os::notify_icon(os::NIM_DELETE, data);
}

bool WindowBase::tray_animation_start(int32_t id, TrayImageList* list, const String& tip_wide)
{
    if (!has_handle() || !list || list->frames.empty())
        return false;
    tray_animation_stop(id);
    if (!is_valid(this) || !has_handle())
        return false;
    list->current = 0;
    list->last_change = os::tick_count_get();
    if (!tray_icon_set(id, list->frames.front().image, tip_wide))
        return false;
    m_tray_animations.emplace_back(id, list);
    int32_t interval = TRAY_ANIMATION_INTERVAL_MAX;
    for (const auto& [running_id, running] : m_tray_animations) {
        for (const TrayImageFrame& frame : running->frames)
            interval = std::min(interval, std::max(1, running->duration_of(frame)));
    }
    timer_set(uint32_t(interval), TIMER_ANIMATED_ICONS);
    return true;
}

void WindowBase::tray_animation_stop(int32_t id)
{
    auto running = std::find_if(
        m_tray_animations.begin(), m_tray_animations.end(), [id](const auto& a) { return a.first == id; });
    if (running == m_tray_animations.end())
        return;
    m_tray_animations.erase(running);
    if (m_tray_animations.empty())
        timer_kill(TIMER_ANIMATED_ICONS);
    tray_icon_delete(id);
}

bool WindowBase::tray_icon_show()
{
    const char16_t* product = product_identity().product_name_wide;
    const String tip = m_tray_tip.length_wide() > 0 ? m_tray_tip : product ? String(product) : String();
    auto* image = static_cast<CommandImage*>(const_cast<void*>(m_tray_image));
    auto* list = static_cast<TrayImageList*>(const_cast<void*>(m_tray_image_list));
    if (image) {
        if (!tray_icon_set(TRAY_ID_IMAGE, image, tip))
            return false;
        m_tray_icon_id = TRAY_ID_IMAGE;
        return true;
    }
    if (list && tray_animation_start(TRAY_ID_ANIMATION, list, tip)) {
        m_tray_icon_id = TRAY_ID_ANIMATION;
        return true;
    }
    return false;
}

void WindowBase::tray_icon_remove()
{
    const int32_t id = m_tray_icon_id;
    if (id == TRAY_ID_ANIMATION)
        tray_animation_stop(id);
    else if (id != 0)
        tray_icon_delete(id);
    m_tray_icon_id = 0;
}

void WindowBase::tray_image_set(CommandImage* image)
{
    if (image == m_tray_image && !m_tray_image_list)
        return;
    tray_image_set(image, nullptr);
    // A window waiting in the tray shows the new image at once.
    if (is_minimized() && m_tray_icon_id != 0) {
        tray_icon_remove();
        tray_icon_show();
    }
}

void WindowBase::tray_image_list_set(TrayImageList* list)
{
    tray_image_set(nullptr, list);
}

void WindowBase::tray_animation_tick()
{
    if (m_tray_animations.empty()) {
        timer_kill(TIMER_ANIMATED_ICONS);
        if (m_tray_icon_id != 0)
            tray_icon_remove();
        return;
    }
    const uint32_t now = os::tick_count_get();
    // A frame's window icon may reach code that changes the list: walk a copy.
    auto animations = m_tray_animations;
    for (const auto& [id, list] : animations) {
        if (list->paused || list->frames.empty())
            continue;
        const TrayImageFrame& shown = list->frames[size_t(list->current) % list->frames.size()];
        if (int64_t(now - list->last_change) < int64_t(list->duration_of(shown)))
            continue;
        list->current = (list->current + 1) % int32_t(list->frames.size());
        list->last_change = now;
        const TrayImageFrame& next = list->frames[size_t(list->current)];
        tray_icon_image_set(id, next.image);
        if (next.window_icon)
            icon_set(next.window_icon);
        if (!is_valid(this))
            return;
    }
}

void tray_animation_timer(WindowBase& window)
{
    window.tray_animation_tick();
}

// ---- The mouse on the tray icon, and the notification area restarting ----

void WindowBase::tray_left_up(os::WParam)
{
    tray_icon_remove();
    minimize_set(false, SHOW_FLAG_BY_KEY);
}

void WindowBase::tray_right_up(os::WParam)
{
    const bool modifier = (os::key_async_state_get(os::VK_SHIFT) | os::key_async_state_get(os::VK_CONTROL)
                              | os::key_async_state_get(os::VK_MENU))
        & 0x8000;
    if (modifier || !is_minimized() || m_tray_icon_id == 0)
        return;
    if (auto close_popup = window_base_hooks_get().popup_menu_close) {
        if (close_popup())
            return;
    }
    if (!is_valid(this))
        return;
    os::Point const at = os::cursor_position_get();
    modal_child_get()->window_menu_show(at, false);
}

void WindowBase::taskbar_created()
{
    if (m_tray_icon_id == 0)
        return;
    // The icons went with the old notification area.
    m_tray_animations.clear();
    tray_icon_show();
}
