// Window icons and the notification area's records; the backends show them.

#include "framework/os/window/notify_icon.h"

#include "framework/os/window/window_system_internal.h"

#include <algorithm>

namespace os {

using namespace detail;

namespace {

    // A window and id together identify an icon, and NIM_ADD refuses a pair already listed, so the
    // first match is the only one. The pointer is borrowed from s.tray_icons and is valid until
    // tray_erase drops the entry.
    TrayIcon* tray_find(State& s, WindowHandle window, std::uint32_t id)
    {
        for (auto& icon : s.tray_icons) {
            if (icon->data.window == window && icon->data.id == id)
                return icon.get();
        }
        return nullptr;
    }

    void tray_erase(State& s, TrayIcon* icon)
    {
        // The backend lets go while the record still exists; the erase that follows destroys the
        // TrayIcon, so callers must not use their pointer afterwards.
        s.backend->tray_icon_remove(*icon);
        s.tray_icons.erase(std::remove_if(s.tray_icons.begin(), s.tray_icons.end(),
                               [&](const auto& i) { return i.get() == icon; }),
            s.tray_icons.end());
    }

    // Takes the fields the flags name.
    void tray_fields_apply(NotifyIconData& into, const NotifyIconData& from)
    {
        if (from.flags & NIF_MESSAGE)
            into.callback_message = from.callback_message;
        if (from.flags & NIF_ICON)
            into.icon = from.icon;
        if (from.flags & NIF_TIP)
            into.tip = from.tip.substr(0, NOTIFY_ICON_TIP_MAX);
        // Flags accumulate, so a change keeps what earlier calls set: a record with NIF_MESSAGE
        // (0x1) modified with only NIF_TIP (0x4) ends with 0x5 and still posts its callback.
        into.flags |= from.flags & (NIF_MESSAGE | NIF_ICON | NIF_TIP);
    }

} // namespace

// An image whose pixel count does not match its size, such as 16 x 16 with 255 pixels, counts as
// empty and is stored as a default IconImage, which removes the icon.
bool window_icon_set(WindowHandle window, const IconImage& image, bool large)
{
    State* s = state_get();
    WindowRecord* r = record_get(window);
    if (!s || !r || !is_null(r->parent))
        return false;
    (large ? r->icon_large : r->icon) = image.is_empty() ? IconImage {} : image;
    s->backend->window_icon_changed(*r);
    return true;
}

IconImage window_icon_get(WindowHandle window, bool large)
{
    WindowRecord* r = record_get(window);
    return r ? (large ? r->icon_large : r->icon) : IconImage {};
}

bool notify_icon(std::uint32_t action, const NotifyIconData& data)
{
    State* s = state_get();
    if (!s || !record_get(data.window))
        return false;
    TrayIcon* existing = tray_find(*s, data.window, data.id);
    switch (action) {
    case NIM_ADD: {
        if (existing)
            return false;
        auto icon = std::make_unique<TrayIcon>();
        // The identity is copied here because tray_fields_apply leaves window and id alone, which
        // also keeps NIM_MODIFY from changing them.
        icon->data.window = data.window;
        icon->data.id = data.id;
        tray_fields_apply(icon->data, data);
        // The record joins the list only once the backend has accepted it; on refusal the
        // unique_ptr frees it and no trace stays.
        if (!s->backend->tray_icon_add(*icon))
            return false;
        s->tray_icons.push_back(std::move(icon));
        return true;
    }
    case NIM_MODIFY:
        if (!existing)
            return false;
        tray_fields_apply(existing->data, data);
        s->backend->tray_icon_changed(*existing);
        return true;
    case NIM_DELETE:
        if (!existing)
            return false;
        tray_erase(*s, existing);
        return true;
    default:
        return false;
    }
}

std::vector<NotifyIconData> notify_icons_get()
{
    std::vector<NotifyIconData> out;
    if (State* s = state_get()) {
        for (const auto& icon : s->tray_icons)
            out.push_back(icon->data);
    }
    return out;
}

bool notify_icon_mouse_simulate(WindowHandle window, std::uint32_t id, std::uint32_t mouse_message)
{
    State* s = state_get();
    if (!s || !tray_find(*s, window, id))
        return false;
    // The result says that the icon exists, not that a message was posted: tray_mouse still drops
    // the event when no callback is set.
    tray_mouse(window, id, mouse_message);
    return true;
}

bool taskbar_progress_available()
{
    return false;
}

namespace detail {

    void tray_mouse(WindowHandle window, std::uint32_t id, std::uint32_t mouse_message)
    {
        State* s = state_get();
        if (!s)
            return;
        TrayIcon* icon = tray_find(*s, window, id);
        // Without NIF_MESSAGE the window asked for no callback.
        if (!icon || !(icon->data.flags & NIF_MESSAGE) || icon->data.callback_message == 0)
            return;
        message_post(window, icon->data.callback_message, WParam(id), LParam(mouse_message));
    }

    // The old records must go before the windows are told, since notify_icon would refuse an
    // owner's NIM_ADD as a duplicate while its icon was still listed.
    void tray_manager_started()
    {
        State* s = state_get();
        if (!s)
            return;
        // The icons docked in a tray that went away are gone; the owners add them again when told.
        while (!s->tray_icons.empty())
            tray_erase(*s, s->tray_icons.front().get());
        std::uint32_t created = message_register("TaskbarCreated");
        if (created == 0)
            return;
        for (WindowHandle top : s->top_levels)
            message_post(top, created, 0, 0);
    }

    void tray_icons_of_window_remove(WindowHandle window)
    {
        State* s = state_get();
        if (!s)
            return;
        // Walking from the back keeps the index valid, because erasing entry i shifts only entries
        // already visited. The test comes before the decrement, so an empty list ends at once.
        for (std::size_t i = s->tray_icons.size(); i-- > 0;) {
            if (s->tray_icons[i]->data.window == window)
                tray_erase(*s, s->tray_icons[i].get());
        }
    }

} // namespace detail

} // namespace os
