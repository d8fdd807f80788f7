// Reading the XSETTINGS property: a byte-order byte, the serial, the count, then each setting as type,
// name length, name (padded to four bytes), last-change serial and value.

#include "framework/os/x11/xsettings.h"

namespace os::detail {

namespace {

    // Walks the property from front to back. Each read tests what is left and returns false when
    // it is too short, so the position never passes the end and the size minus the position cannot
    // wrap. A failed read may already have moved the position, so the caller must give up after
    // one.
    class Reader {
    public:
        Reader(std::string_view bytes, bool big_endian)
            : m_bytes(bytes)
            , m_big(big_endian)
        {
        }

        bool skip(std::size_t count)
        {
            if (count > m_bytes.size() - m_at)
                return false;
            m_at += count;
            return true;
        }
        bool u8(std::uint8_t& out)
        {
            if (m_at >= m_bytes.size())
                return false;
            out = std::uint8_t(m_bytes[m_at++]);
            return true;
        }
        bool u16(std::uint16_t& out)
        {
            std::uint8_t a = 0, b = 0;
            if (!u8(a) || !u8(b))
                return false;
            // The bytes 01 02 give 0x0102 in big-endian order and 0x0201 in little-endian.
            out = m_big ? std::uint16_t(a << 8 | b) : std::uint16_t(b << 8 | a);
            return true;
        }
        bool u32(std::uint32_t& out)
        {
            std::uint16_t a = 0, b = 0;
            if (!u16(a) || !u16(b))
                return false;
            out = m_big ? (std::uint32_t(a) << 16 | b) : (std::uint32_t(b) << 16 | a);
            return true;
        }
        // `length` bytes, then padding to a multiple of four.
        bool text(std::size_t length, std::string& out)
        {
            // A length of 5 takes 8 bytes, a length of 8 takes no padding.
            std::size_t const padded = (length + 3) / 4 * 4;
            // Both tests are needed: where size_t has 32 bits, a length near its maximum wraps to
            // a small padded size, and only the first test catches it.
            if (length > m_bytes.size() - m_at || padded > m_bytes.size() - m_at)
                return false;
            out.assign(m_bytes.substr(m_at, length));
            m_at += padded;
            return true;
        }

    private:
        std::string_view m_bytes;
        std::size_t m_at = 0;
        bool m_big;
    };

} // namespace

std::optional<XSettings> xsettings_parse(std::string_view bytes)
{
    if (bytes.empty() || (bytes[0] != 0 && bytes[0] != 1))
        return std::nullopt;
    Reader in(bytes, bytes[0] == 1);
    std::uint32_t serial = 0, count = 0;
    // The skip passes the byte-order byte and three unused ones, so the settings start at byte 12.
    // The limit on the count bounds the loop below.
    if (!in.skip(4) || !in.u32(serial) || !in.u32(count) || count > XSETTINGS_COUNT_MAX)
        return std::nullopt;
    XSettings out;
    for (std::uint32_t i = 0; i < count; ++i) {
        std::uint8_t type = 0;
        std::uint16_t name_length = 0;
        std::string name;
        std::uint32_t last_change = 0;
        // The reads depend on running left to right, as each moves the position for the next. A
        // 15-byte name such as "Net/CursorBlink" is padded to 16, which puts the value 1 + 1 + 2 +
        // 16 + 4 = 24 bytes after the setting's start.
        if (!in.u8(type) || !in.skip(1) || !in.u16(name_length) || !in.text(name_length, name)
            || !in.u32(last_change))
            return std::nullopt;
        switch (type) {
        case 0: {
            std::uint32_t value = 0;
            if (!in.u32(value))
                return std::nullopt;
            // The same bits read as signed: 0xFFFFFFFF becomes -1. A name that comes twice keeps
            // its later value.
            out[name] = std::int32_t(value);
            break;
        }
        case 1: {
            std::uint32_t length = 0;
            std::string value;
            if (!in.u32(length) || !in.text(length, value))
                return std::nullopt;
            out[name] = std::move(value);
            break;
        }
        case 2: {
            XSettingColor c;
            // Blue comes before green on the wire, unlike in the struct; reading in the struct's
            // order would swap the two.
            if (!in.u16(c.red) || !in.u16(c.blue) || !in.u16(c.green) || !in.u16(c.alpha))
                return std::nullopt;
            out[name] = c;
            break;
        }
        default:
            return std::nullopt; // an unknown type's length is unknown too
        }
    }
    return out;
}

// A missing name and a value of another type look the same to the caller, which falls back to its
// default as caret_blink_time does for the cycle.
std::optional<std::int32_t> xsetting_integer(const XSettings& settings, std::string_view name)
{
    auto it = settings.find(name);
    if (it == settings.end() || !std::holds_alternative<std::int32_t>(it->second))
        return std::nullopt;
    return std::get<std::int32_t>(it->second);
}

// Works as xsetting_integer does, and returns a copy that does not depend on the map.
std::optional<std::string> xsetting_string(const XSettings& settings, std::string_view name)
{
    auto it = settings.find(name);
    if (it == settings.end() || !std::holds_alternative<std::string>(it->second))
        return std::nullopt;
    return std::get<std::string>(it->second);
}

} // namespace os::detail
