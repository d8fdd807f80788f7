// The backend without a display: one virtual screen, a virtual pointer, a keyboard that types the US
// layout, and a clipboard in this process. Synthetic input goes straight into the input queue.

#include "framework/os/window/window_system_internal.h"

#include <algorithm>

namespace os::detail {

namespace {

    // Keeps the whole state of the simulated devices in its members. The send methods turn each
    // action into a RawInput for the queue; the pointer position is shared, since button and wheel
    // input carry the place where the last move left it. screen_take sets the bounds that pointer
    // moves are clamped to.
    class HeadlessBackend final : public Backend {
    public:
        // Checks nothing itself: headless_backend_create refuses unusable options first.
        explicit HeadlessBackend(const StartOptions& options)
            : m_notification_area(options.notification_area)
        {
            std::vector<Monitor> monitors = options.monitors;
            if (monitors.empty()) {
                Rect area { 0, 0, options.screen_size.width, options.screen_size.height };
                monitors.push_back({ area, area, true });
            }
            screen_take(monitors, options.screen_dpi);
            // Needs the bounds from screen_take; a 1920 by 1080 screen starts the pointer at 960,
            // 540.
            m_pointer = { m_screen.width / 2, m_screen.height / 2 };
        }

        // Static so that the options can be checked before a backend exists. The empty list needs
        // its own test because all_of accepts it. Negative origins are refused because the screen
        // is measured from 0, 0 and the pointer is never placed below that.
        static bool screen_is_valid(const std::vector<Monitor>& monitors, int dpi)
        {
            return dpi > 0 && !monitors.empty()
                && std::all_of(monitors.begin(), monitors.end(), [](const Monitor& m) {
                       return !m.area.is_empty() && m.area.left >= 0 && m.area.top >= 0;
                   });
        }

        bool virtual_screen_set(const std::vector<Monitor>& monitors, int dpi) override
        {
            if (!screen_is_valid(monitors, dpi))
                return false;
            screen_take(monitors, dpi);
            // Brings the pointer inside the new bounds without queuing a move: from 1900, 500 a
            // change to 800 by 600 leaves it at 799, 500. The lower bound needs no check, as the
            // position is never negative.
            m_pointer
                = { std::min(m_pointer.x, m_screen.width - 1), std::min(m_pointer.y, m_screen.height - 1) };
            return true;
        }

        std::vector<Monitor> monitors() override { return m_monitors; }

        ScreenFacts screen_facts() override { return { m_dpi, 32 }; }

        void settings_change_announce() override { system_settings_changed(); }

        bool key_send(std::uint32_t virtual_key, bool up) override
        {
            if (virtual_key == 0 || virtual_key > 0xFE)
                return false;
            // The key state gets the left or right key as it was sent; only the message uses the
            // shared one.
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
            // Looked up from the key as sent, because message_key no longer tells left from right.
            raw.scan_code = virtual_key_scan_code(virtual_key, raw.extended);
            // Only a press carries a character; a release leaves the field at its default.
            if (!up)
                raw.character = virtual_key_character_us(message_key, modifiers_async());
            raw_input_queue(raw);
            return true;
        }

        bool pointer_move_send(Point screen) override
        {
            RawInput raw;
            raw.kind = RawInput::Kind::PointerMove;
            // The right and bottom edges are exclusive, so the last column is width - 1. The clamp
            // needs a screen at least one pixel wide and high, which the checks on every accepted
            // layout guarantee.
            raw.point = { std::clamp(screen.x, 0, m_screen.width - 1),
                std::clamp(screen.y, 0, m_screen.height - 1) };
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

        // Replaces the whole contents, so an empty list clears the clipboard.
        bool clipboard_set(const std::vector<ClipboardItem>& items) override
        {
            m_clipboard = items;
            return true;
        }

        std::optional<std::string> clipboard_get(std::uint32_t format) override
        {
            // If a format occurs twice, the first item wins.
            for (const ClipboardItem& item : m_clipboard) {
                if (item.format == format)
                    return item.data;
            }
            return std::nullopt;
        }

        bool clipboard_has(std::uint32_t format) override
        {
            return std::any_of(m_clipboard.begin(), m_clipboard.end(),
                [&](const ClipboardItem& i) { return i.format == format; });
        }

        std::vector<std::uint32_t> clipboard_formats() override
        {
            std::vector<std::uint32_t> formats;
            for (const ClipboardItem& item : m_clipboard) {
                // Lists a repeated format once, in the order of first appearance.
                if (std::find(formats.begin(), formats.end(), item.format) == formats.end())
                    formats.push_back(item.format);
            }
            return formats;
        }

        // Leaves the icon untouched and only reports whether the start options asked for a
        // notification area.
        bool tray_icon_add(TrayIcon&) override { return m_notification_area; }

    private:
        // Computes the screen as the box from 0, 0 around all monitors: areas {0, 0, 1920, 1080}
        // and {1920, 0, 2944, 768} give 2944 by 1080. The caller must have validated the list.
        void screen_take(const std::vector<Monitor>& monitors, int dpi)
        {
            m_monitors = monitors;
            m_dpi = dpi;
            // Without this reset the maxima below would keep the old size, and the screen could
            // never shrink.
            m_screen = {};
            for (Monitor& m : m_monitors) {
                if (m.device_name.empty())
                    m.device_name = u"HEADLESS";
                // The one screen value replaces whatever resolution the caller gave for a monitor.
                m.dpi = { m_dpi, m_dpi };
                m_screen.width = std::max(m_screen.width, m.area.right);
                m_screen.height = std::max(m_screen.height, m.area.bottom);
            }
        }

        std::vector<Monitor> m_monitors;
        Size m_screen;
        bool m_notification_area;
        int m_dpi = 96;
        Point m_pointer;
        std::vector<ClipboardItem> m_clipboard;
    };

} // namespace

std::unique_ptr<Backend> headless_backend_create(const StartOptions& options)
{
    // The plain screen size matters only when no monitors are listed; otherwise it is ignored,
    // even if zero.
    if (options.monitors.empty() && (options.screen_size.width <= 0 || options.screen_size.height <= 0))
        return nullptr;
    if (!options.monitors.empty() && !HeadlessBackend::screen_is_valid(options.monitors, options.screen_dpi))
        return nullptr;
    // Still needed for the case without monitors, where screen_is_valid has not tested the
    // resolution.
    if (options.screen_dpi <= 0)
        return nullptr;
    return std::make_unique<HeadlessBackend>(options);
}

} // namespace os::detail
