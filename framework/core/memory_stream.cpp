/*
 * Serves reads, peeks, seeks and appends from one in-memory String, with a single read position
 * checked against the current length. Peeks leave the position alone, while reads, skips and seeks
 * move it. Appends go through grow, which lengthens the buffer and hands back the place to fill,
 * so they neither use nor move the position. truncate joins the two sides: it makes the read
 * position the new end, where the next append lands.
 */
#include "framework/core/memory_stream.h"

#include <cstring>

namespace {

constexpr int32_t GROWTH_SLACK = 4096;

} // namespace

int32_t MemoryStream::size() const
{
    return m_buffer.length();
}

const uint8_t* MemoryStream::data() const
{
    return reinterpret_cast<const uint8_t*>(m_buffer.data());
}

// ---- ByteReader ----

bool MemoryStream::read(void* buffer, int32_t n)
{
    // A zero count succeeds even with a null buffer; a negative one fails. Neither moves the
    // position.
    if (n < 1)
        return n == 0;
    if (!buffer)
        return false;
    const int32_t left = size() - m_position;
    if (n <= left) {
        std::memcpy(buffer, data() + m_position, static_cast<size_t>(n));
        m_position += n;
        return true;
    }
    // A short read still fills the whole destination: with 3 bytes left and 8 asked for, 3 are
    // copied, 5 are zeroed, the position goes to the end and the result is false. Callers must
    // check the result, since the zeros look like data.
    const int32_t copied = left > 0 ? left : 0;
    if (copied > 0)
        std::memcpy(buffer, data() + m_position, static_cast<size_t>(copied));
    std::memset(static_cast<uint8_t*>(buffer) + copied, 0, static_cast<size_t>(n - copied));
    m_position = size();
    return false;
}

int32_t MemoryStream::read_some(void* buffer, int32_t n)
{
    // Unlike read, a short count is no failure here: the caller gets the number of bytes copied,
    // and the rest of its buffer stays untouched.
    const int32_t left = size() - m_position;
    const int32_t count = n < left ? n : left;
    if (count <= 0 || !buffer)
        return 0;
    std::memcpy(buffer, data() + m_position, static_cast<size_t>(count));
    m_position += count;
    return count;
}

bool MemoryStream::read_cstr(String& text)
{
    return read_cstr_in_blocks(text);
}

bool MemoryStream::read_wcstr(String& text)
{
    return read_wcstr_in_blocks(text);
}

bool MemoryStream::peek_byte(uint8_t& out)
{
    if (m_position < 0 || m_position >= size())
        return false;
    out = data()[m_position];
    return true;
}

bool MemoryStream::peek_wide(char16_t& out)
{
    if (m_position < 0 || size() - m_position < 2)
        return false;
    const uint8_t* p = data() + m_position;
    // Low byte first, whatever the machine's own order: bytes 34 12 give 0x1234.
    out = static_cast<char16_t>(p[0] | p[1] << 8);
    return true;
}

uint8_t MemoryStream::peek_byte()
{
    // A zero result is ambiguous: it is either a real zero byte or the end of the data. Use the
    // overload with an out parameter to tell them apart.
    uint8_t value = 0;
    return peek_byte(value) ? value : 0;
}

char16_t MemoryStream::peek_wide()
{
    char16_t value = 0;
    return peek_wide(value) ? value : 0;
}

uint8_t MemoryStream::previous_byte()
{
    // A position equal to the size is accepted, because the byte looked at is the one before it.
    if (m_position < 1 || m_position > size())
        return 0;
    return data()[m_position - 1];
}

bool MemoryStream::skip(int32_t n)
{
    // The sum is made in 64 bits so that a large n cannot wrap past the range check. A negative n
    // steps back, and landing exactly on the end is allowed.
    const int64_t target = static_cast<int64_t>(m_position) + n;
    if (target < 0 || target > size())
        return false;
    m_position = static_cast<int32_t>(target);
    return true;
}

int32_t MemoryStream::tell()
{
    return m_position;
}

bool MemoryStream::seek(int32_t position)
{
    if (position < 0 || position > size())
        return false;
    m_position = position;
    return true;
}

bool MemoryStream::seek_from_end(int32_t n)
{
    // n counts back from the end: with 10 bytes, 0 gives position 10 and 4 gives position 6.
    return seek(size() - n);
}

bool MemoryStream::has_more()
{
    return m_position >= 0 && m_position < size();
}

// ---- ByteWriter ----

bool MemoryStream::write(const void* buffer, int32_t n)
{
    if (n == 0)
        return true;
    if (n < 0 || !buffer)
        return false;
    // A source inside the own buffer is found again after the buffer may have moved.
    const bool inside = m_buffer.contains_pointer(buffer);
    const int64_t offset = inside ? static_cast<const char*>(buffer) - m_buffer.data() : 0;
    uint8_t* target = grow(n);
    const void* source = inside ? static_cast<const void*>(m_buffer.data() + offset) : buffer;
    std::memcpy(target, source, static_cast<size_t>(n));
    return true;
}

// ---- Buffer commands ----

uint8_t* MemoryStream::grow(int32_t n)
{
    const int32_t old_length = size();
    if (n > 0)
        m_buffer.extend_to(old_length + n, GROWTH_SLACK);
    // The address is taken after the extension, which may move the buffer. It holds only until the
    // buffer next changes, and the caller must fill the n bytes itself.
    return reinterpret_cast<uint8_t*>(m_buffer.buffer()) + old_length;
}

bool MemoryStream::write_two_cstrs(const char* a, const char* b)
{
    const int32_t na = a ? static_cast<int32_t>(std::strlen(a)) : 0;
    const int32_t nb = b ? static_cast<int32_t>(std::strlen(b)) : 0;
    if (na + nb == 0)
        return true;
    // One growth covers both texts, so the second copy cannot be left with a stale pointer. No
    // terminator is written, and a null text counts as empty.
    uint8_t* out = grow(na + nb);
    if (na > 0)
        std::memcpy(out, a, static_cast<size_t>(na));
    if (nb > 0)
        std::memcpy(out + na, b, static_cast<size_t>(nb));
    return true;
}

bool MemoryStream::write_two_wcstrs(const char16_t* a, const char16_t* b)
{
    const auto units = [](const char16_t* text) {
        int32_t n = 0;
        while (text && text[n] != 0)
            ++n;
        return n;
    };
    // Lengths are in bytes from here on, two for each 16-bit unit.
    const int32_t na = units(a) * 2;
    const int32_t nb = units(b) * 2;
    if (na + nb == 0)
        return true;
    uint8_t* out = grow(na + nb);
    if (na > 0)
        std::memcpy(out, a, static_cast<size_t>(na));
    if (nb > 0)
        std::memcpy(out + na, b, static_cast<size_t>(nb));
    return true;
}

void MemoryStream::truncate()
{
    if (m_position < size())
        m_buffer.set_length(m_position);
}

void MemoryStream::clear()
{
    m_position = 0;
    m_buffer.clear();
}

void MemoryStream::reset()
{
    m_position = 0;
    m_buffer.empty();
}

void MemoryStream::take_string(String& text)
{
    m_buffer.take(text);
    m_position = 0;
}

bool MemoryStream::read_line(String& text, int32_t maximum)
{
    text.clear();
    if (m_position < 0 || m_position >= size() || maximum <= 0)
        return false;
    const uint8_t* p = data() + m_position;
    const int32_t left = size() - m_position;
    const int32_t limit = left < maximum ? left : maximum;
    int32_t n = 0;
    while (n < limit) {
        const uint8_t b = p[n++];
        if (b == 0)
            break;
        if (b == '\r' || b == '\n') {
            // Two different break characters count as one line end, in either order, but two equal
            // ones are two lines: "a\n\nb" gives "a\n", then "\n", then "b".
            if (n < limit && (p[n] == '\r' || p[n] == '\n') && p[n] != b)
                ++n;
            break;
        }
    }
    // The text keeps its line end, or the zero byte that stopped the scan, as n already counts it.
    text.assign_bytes(p, n);
    m_position += n;
    return true;
}

bool MemoryStream::read_line_trimmed(String& text, int32_t maximum)
{
    if (!read_line(text, maximum))
        return false;
    int32_t n = text.length();
    const char* p = text.data();
    if (n > 0 && (p[n - 1] == '\r' || p[n - 1] == '\n')) {
        --n;
        // p[n] is the break character just dropped, so a pair goes only when its halves differ:
        // "ab\r\n" shrinks from 4 to 3 to 2.
        if (n > 0 && (p[n - 1] == '\r' || p[n - 1] == '\n') && p[n - 1] != p[n])
            --n;
        text.set_length(n);
    }
    return true;
}
