// The backend without a display: one virtual screen, a virtual pointer, a keyboard that types the US
// layout, and a clipboard in this process. Synthetic input goes straight into the input queue.

#include "framework/os/window/window_system_internal.h"

#include <algorithm>

namespace os::detail {

namespace {

class HeadlessBackend final : public Backend {
public:
    HeadlessBackend(Size screen, bool notification_area)
        : m_screen(screen)
        , m_notification_area(notification_area)
        , m_pointer { screen.width / 2, screen.height / 2 }
    {
    }

    std::vector<Monitor> monitors() override
    {
        Rect area { 0, 0, m_screen.width, m_screen.height };
        return { Monitor { area, area, true } };
    }

    bool key_send(std::uint32_t virtual_key, bool up) override
    {
        if (virtual_key == 0 || virtual_key > 0xFE)
            return false;
        async_key_update(virtual_key, up);
        // Messages carry the shared modifier keys, as the keyboard driver reports them.
        std::uint32_t message_key = virtual_key;
        if (virtual_key == VK_LSHIFT || virtual_key == VK_RSHIFT)
            message_key = VK_SHIFT;
        else if (virtual_key == VK_LCONTROL || virtual_key == VK_RCONTROL)
            message_key = VK_CONTROL;
        else if (virtual_key == VK_LMENU || virtual_key == VK_RMENU)
            message_key = VK_MENU;
        RawInput raw;
        raw.kind = RawInput::Kind::Key;
        raw.virtual_key = message_key;
        raw.up = up;
        raw.scan_code = virtual_key_scan_code(virtual_key, raw.extended);
        if (!up)
            raw.character = virtual_key_character_us(message_key, modifiers_async());
        raw_input_queue(raw);
        return true;
    }

    bool pointer_move_send(Point screen) override
    {
        RawInput raw;
        raw.kind = RawInput::Kind::PointerMove;
        raw.point = { std::clamp(screen.x, 0, m_screen.width - 1), std::clamp(screen.y, 0, m_screen.height - 1) };
        m_pointer = raw.point;
        raw_input_queue(raw);
        return true;
    }

    bool button_send(int button, bool up) override
    {
        RawInput raw;
        raw.kind = RawInput::Kind::Button;
        raw.button = button;
        raw.up = up;
        raw.point = m_pointer;
        raw_input_queue(raw);
        return true;
    }

    bool wheel_send(int notches, bool horizontal) override
    {
        RawInput raw;
        raw.kind = RawInput::Kind::Wheel;
        raw.wheel_delta = notches * WHEEL_DELTA;
        raw.horizontal = horizontal;
        raw.point = m_pointer;
        raw_input_queue(raw);
        return true;
    }

    bool pointer_position(Point& out) override
    {
        out = m_pointer;
        return true;
    }

    bool clipboard_set(std::vector<ClipboardItem> const& items) override
    {
        m_clipboard = items;
        return true;
    }

    std::optional<std::string> clipboard_get(std::uint32_t format) override
    {
        for (ClipboardItem const& item : m_clipboard) {
            if (item.format == format)
                return item.data;
        }
        return std::nullopt;
    }

    bool clipboard_has(std::uint32_t format) override
    {
        return std::any_of(m_clipboard.begin(), m_clipboard.end(), [&](ClipboardItem const& i) { return i.format == format; });
    }

    std::vector<std::uint32_t> clipboard_formats() override
    {
        std::vector<std::uint32_t> formats;
        for (ClipboardItem const& item : m_clipboard) {
            if (std::find(formats.begin(), formats.end(), item.format) == formats.end())
                formats.push_back(item.format);
        }
        return formats;
    }

    bool tray_icon_add(TrayIcon&) override { return m_notification_area; }

private:
    Size m_screen;
    bool m_notification_area;
    Point m_pointer;
    std::vector<ClipboardItem> m_clipboard;
};

} // namespace

std::unique_ptr<Backend> headless_backend_create(Size screen_size, bool notification_area)
{
    if (screen_size.width <= 0 || screen_size.height <= 0)
        return nullptr;
    return std::make_unique<HeadlessBackend>(screen_size, notification_area);
}

} // namespace os::detail
