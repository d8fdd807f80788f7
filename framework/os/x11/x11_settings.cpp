// The desktop's settings as the XSETTINGS manager publishes them: the property _XSETTINGS_SETTINGS
// on the window that owns the selection _XSETTINGS_S<screen>. Only what the window system reads
// from it is looked up here (the caret's blink).
//
// The property: byte order (0 little-endian, 1 big-endian), 3 bytes unused, serial (32 bits), the
// number of settings (32 bits); then each setting: type (0 integer, 1 string, 2 colour), 1 byte
// unused, the name's length (16 bits), the name padded to 4 bytes, its serial (32 bits), and the
// value: a signed 32-bit integer; a 32-bit length and the bytes padded to 4; four 16-bit channels.

#include "framework/os/x11/backend_x11_internal.h"

#include <string>

namespace os::detail {

namespace {

constexpr std::size_t SETTINGS_SIZE_MAX = 1u << 20;
constexpr std::uint32_t SETTINGS_COUNT_MAX = 4096;
// Half of GTK's default blink cycle of 1200 ms: each phase lasts this long.
constexpr std::uint32_t CARET_BLINK_DEFAULT_MS = 600;

std::size_t padded(std::size_t length)
{
    return (length + 3) & ~std::size_t(3);
}

} // namespace

std::optional<std::int32_t> xsettings_integer(std::string_view data, std::string_view name)
{
    if (data.size() < 12)
        return std::nullopt;
    bool big_endian = data[0] == 1;
    auto read = [&](std::size_t at, int bytes) -> std::uint32_t {
        std::uint32_t value = 0;
        for (int i = 0; i < bytes; ++i) {
            std::uint32_t b = static_cast<unsigned char>(data[at + std::size_t(i)]);
            value |= big_endian ? b << (8 * (bytes - 1 - i)) : b << (8 * i);
        }
        return value;
    };
    std::uint32_t count = read(8, 4);
    std::size_t at = 12;
    for (std::uint32_t n = 0; n < count && n < SETTINGS_COUNT_MAX; ++n) {
        if (data.size() - at < 4)
            return std::nullopt;
        unsigned char type = static_cast<unsigned char>(data[at]);
        std::size_t name_length = read(at + 2, 2);
        at += 4;
        if (data.size() - at < padded(name_length) + 4)
            return std::nullopt;
        std::string_view this_name = data.substr(at, name_length);
        at += padded(name_length) + 4; // the name and its serial
        std::size_t value_size = 0;
        if (type == 0 || type == 2) {
            value_size = type == 0 ? 4 : 8;
        } else if (type == 1) {
            if (data.size() - at < 4)
                return std::nullopt;
            value_size = 4 + padded(read(at, 4));
        } else {
            return std::nullopt; // a type we cannot step over
        }
        if (data.size() - at < value_size)
            return std::nullopt;
        if (type == 0 && this_name == name)
            return std::int32_t(read(at, 4));
        at += value_size;
    }
    return std::nullopt;
}

std::uint32_t X11Backend::caret_blink_time()
{
    std::string selection = "_XSETTINGS_S" + std::to_string(m_screen);
    ::Window manager = XGetSelectionOwner(m_display, atom_named(selection.c_str()));
    if (!manager)
        return CARET_BLINK_DEFAULT_MS;
    Atom property = atom_named("_XSETTINGS_SETTINGS");
    Atom type = None;
    int format = 0;
    unsigned long items = 0, after = 0;
    unsigned char* bytes = nullptr;
    std::string data;
    {
        std::lock_guard guard(m_table_lock);
        g_last_error = 0;
        if (XGetWindowProperty(m_display, manager, property, 0, long(SETTINGS_SIZE_MAX / 4), False, property, &type, &format, &items,
                               &after, &bytes)
                == Success
            && !g_last_error && bytes && format == 8)
            data.assign(reinterpret_cast<char const*>(bytes), items);
        if (bytes)
            XFree(bytes);
    }
    if (std::optional<std::int32_t> blink = xsettings_integer(data, "Net/CursorBlink"); blink && *blink == 0)
        return INFINITE_BLINK;
    // The setting is the whole cycle, lit and dark.
    std::optional<std::int32_t> cycle = xsettings_integer(data, "Net/CursorBlinkTime");
    if (!cycle || *cycle <= 0)
        return CARET_BLINK_DEFAULT_MS;
    return std::uint32_t(*cycle) / 2;
}

} // namespace os::detail
