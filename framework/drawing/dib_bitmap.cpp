/*
 * Keeps a device-independent bitmap as one packed block of header, palette and rows, and reads,
 * edits, masks and draws it in place. The loaders and create end in parse, which works out the
 * offsets the accessors rely on and drops the old mask. Pixel access goes through row_offset,
 * which turns a row counted from the top into its stored place and checks that it lies inside the
 * block. A transparent index or colour becomes a 1-bit mask in mask_build, and draw combines mask
 * and picture; 32-bit pictures are blended by their alpha instead.
 */
#include "framework/drawing/dib_bitmap.h"

#include "framework/drawing/dib_bitmap_internal.h"
#include "framework/drawing/gdi_wrappers.h"
#include "framework/drawing/program_resources.h"
#include "framework/os/drawing/gdi.h"
#include "framework/os/window/clipboard.h"
#include "framework/os/window/messages.h"

#include <algorithm>
#include <cstring>
#include <string>

using namespace dib_internal;

// ---- Header functions ----------------------------------------------------------------------------

bool DibHeader::parse(const void* bytes, size_t length)
{
    // Cleared first and filled from a local at the end, so a refused header leaves this one empty
    // and never half read. Success says nothing about the pixels being present; is_complete checks
    // that.
    clear();
    if (!bytes || length < 4)
        return false;
    const auto* p = static_cast<const uint8_t*>(bytes);
    const uint32_t size = read32(p);
    DibHeader h;
    int64_t palette = 0;
    if (size == CORE_HEADER_SIZE) {
        if (length < CORE_HEADER_SIZE)
            return false;
        // The core header has 16-bit sizes, three-byte palette entries and no colour count, so the
        // palette is taken as full for the depth: 8 bits give 256 entries and pixels at 12 + 768 =
        // 780.
        h.width = read16(p + 4);
        h.height = read16(p + 6);
        h.bits_per_pixel = read16(p + 10);
        h.palette_entry_size = 3;
        palette = h.bits_per_pixel <= 15 ? int64_t { 1 } << h.bits_per_pixel : 0;
        h.palette_count = static_cast<int32_t>(palette);
        h.pixel_offset = static_cast<int32_t>(CORE_HEADER_SIZE + 3 * palette);
        *this = h;
        return true;
    }
    if (size != INFO_HEADER_SIZE && size != V5_HEADER_SIZE)
        return false;
    if (length < size)
        return false;
    h.width = static_cast<int32_t>(read32(p + 4));
    h.height = static_cast<int32_t>(read32(p + 8));
    h.bits_per_pixel = read16(p + 14);
    h.palette_entry_size = 4;
    // A stored count of 0 means a full palette at low depths, 16 entries for 4 bits. From 16 bits
    // up a nonzero count is still honoured, since those entries lie before the pixels and must be
    // skipped.
    palette = read32(p + 32);
    if (palette == 0 && h.bits_per_pixel < 16)
        palette = int64_t { 1 } << h.bits_per_pixel;
    // With an info header, BI_BITFIELDS puts three 32-bit masks ahead of the pixels. An
    // uncompressed 8-bit picture with count 0 has its pixels at 40 + 4 * 256 = 1064. The sum is
    // 64-bit because four times a 32-bit count can overflow.
    const int64_t offset = int64_t { size } + (read32(p + 16) == BI_BITFIELDS_CODE ? 12 : 0) + 4 * palette;
    // A colour count that pushes the pixels beyond any buffer cannot be addressed.
    if (offset > INT32_MAX)
        return false;
    h.palette_count = static_cast<int32_t>(palette);
    h.pixel_offset = static_cast<int32_t>(offset);
    *this = h;
    return true;
}

int32_t dib_stride(int32_t width, int32_t bits)
{
    // Bits are rounded up to bytes, then to a multiple of 4 as DIB rows require: 10 pixels of 24
    // bits take 30 bytes and are stored in 32. A result that does not fit gives 0.
    const int64_t stride = ((((int64_t { width } * bits + 7) >> 3) + 3) & ~int64_t { 3 });
    return stride > INT32_MAX || stride < 0 ? 0 : static_cast<int32_t>(stride);
}

int32_t dib_image_size(int32_t width, int32_t height, int32_t bits)
{
    // A negative height marks rows stored from the top, so its magnitude counts; it is negated in
    // 64 bits, where the lowest 32-bit value still fits. Callers take 0 as too large.
    const int64_t size = int64_t { dib_stride(width, bits) } * (height < 0 ? -int64_t { height } : height);
    return size > INT32_MAX ? 0 : static_cast<int32_t>(size);
}

void dib_info_header_write(int32_t width, int32_t height, int32_t bits, void* out, int32_t image_size)
{
    auto* h = static_cast<uint8_t*>(out);
    // out must hold INFO_HEADER_SIZE bytes. The zero fill also sets the compression to none and
    // the colour count to 0, which parse reads as a full palette at low depths.
    std::memset(h, 0, INFO_HEADER_SIZE);
    write32(h, INFO_HEADER_SIZE);
    write32(h + 4, static_cast<uint32_t>(width));
    write32(h + 8, static_cast<uint32_t>(height));
    // The plane count, which the format fixes at 1.
    write16(h + 12, 1);
    write16(h + 14, static_cast<uint16_t>(bits));
    write32(h + 20, static_cast<uint32_t>(image_size ? image_size : dib_image_size(width, height, bits)));
}

int32_t dib_pixel_offset(const void* bytes, size_t length)
{
    DibHeader h;
    return h.parse(bytes, length) ? h.pixel_offset : 0;
}

Size dib_size_get(const void* bytes, size_t length)
{
    if (!bytes)
        return Size {};
    const auto* p = static_cast<const uint8_t*>(bytes);
    // A BMP file header is skipped when present, so both whole files and bare DIBs are accepted.
    if (length >= 2 && p[0] == 'B' && p[1] == 'M') {
        if (length < BMP_FILE_HEADER_SIZE)
            return Size {};
        p += BMP_FILE_HEADER_SIZE;
        length -= BMP_FILE_HEADER_SIZE;
    }
    if (length < 4)
        return Size {};
    const uint32_t size = read32(p);
    if (size == CORE_HEADER_SIZE && length >= CORE_HEADER_SIZE)
        return Size { read16(p + 4), read16(p + 6) };
    // The height keeps its sign, negative for rows stored from the top.
    if (size == INFO_HEADER_SIZE && length >= INFO_HEADER_SIZE)
        return Size { static_cast<int32_t>(read32(p + 4)), static_cast<int32_t>(read32(p + 8)) };
    return Size {};
}

bool dib_to_bmp_file(String& buffer)
{
    // Bytes that already begin with the file mark are left alone, so converting twice does no
    // harm.
    if (buffer.length() >= 2 && buffer.byte_at(0) == 'B' && buffer.byte_at(1) == 'M')
        return true;
    const int32_t offset = dib_pixel_offset(buffer.data(), static_cast<size_t>(buffer.length()));
    if (buffer.length() > INT32_MAX - BMP_FILE_HEADER_SIZE - 2)
        return false;
    uint8_t head[BMP_FILE_HEADER_SIZE] = { 'B', 'M' };
    write32(head + 2, static_cast<uint32_t>(buffer.length() + BMP_FILE_HEADER_SIZE));
    // The file counts the pixel offset from its own start, so the 14 header bytes are added: 1064
    // becomes 1078 for an 8-bit picture with a full palette.
    write32(head + 10, static_cast<uint32_t>(offset + BMP_FILE_HEADER_SIZE));
    return buffer.replace_bytes(0, 0, head, BMP_FILE_HEADER_SIZE);
}

// ---- Construction --------------------------------------------------------------------------------

DibBitmap::DibBitmap(const DibBitmap& other)
{
    *this = other;
}

DibBitmap::DibBitmap(DibBitmap&& other) noexcept
{
    *this = std::move(other);
}

DibBitmap& DibBitmap::operator=(const DibBitmap& other)
{
    if (this == &other)
        return *this;
    m_header = other.m_header;
    m_mask_offset = other.m_mask_offset;
    m_transparent_index = other.m_transparent_index;
    m_dib = other.m_dib;
    m_mask = other.m_mask;
    // Not copied; average_color_get works it out again when asked.
    m_average_color = Color::NONE;
    m_transparent_color = other.m_transparent_color;
    m_transparency_applied = other.m_transparency_applied;
    return *this;
}

DibBitmap& DibBitmap::operator=(DibBitmap&& other) noexcept
{
    if (this == &other)
        return *this;
    m_header = other.m_header;
    m_mask_offset = other.m_mask_offset;
    m_transparent_index = other.m_transparent_index;
    m_dib.move_assign(other.m_dib);
    m_mask.move_assign(other.m_mask);
    m_average_color = other.m_average_color;
    m_transparent_color = other.m_transparent_color;
    m_transparency_applied = other.m_transparency_applied;
    // Leaves the source a proper empty bitmap instead of a header without its bytes.
    other.clear();
    return *this;
}

// Puts back the fields that describe the picture and leaves both byte buffers alone; clear empties
// those as well. An index of -1 means no transparent index.
void DibBitmap::reset()
{
    m_header.clear();
    m_mask_offset = 0;
    m_transparent_index = -1;
    m_average_color = Color::NONE;
    m_transparent_color = Color::NONE;
    m_transparency_applied = false;
}

void DibBitmap::clear()
{
    m_dib.clear();
    m_mask.clear();
    reset();
}

void DibBitmap::mask_drop()
{
    m_mask.clear();
    m_mask_offset = 0;
}

bool DibBitmap::create(int32_t width, int32_t height, int32_t bits)
{
    if (width <= 0 || height <= 0 || !bits_valid(bits))
        return false;
    const int32_t image = dib_image_size(width, height, bits);
    // For 36 x 36 at 4 bits a row takes 20 bytes, so the total is 720 + 40 + 64 = 824. Depths
    // above 8 bits get no palette.
    const int64_t total
        = int64_t { image } + INFO_HEADER_SIZE + (bits <= 8 ? 4 * (int64_t { 1 } << bits) : 0);
    if (image == 0 || total > INT32_MAX)
        return false;
    if (!m_dib.try_set_length(static_cast<int32_t>(total)))
        return false;
    // The header must be in place before parse reads it back. Palette and pixels are not written
    // here, so a caller sets them before use.
    dib_info_header_write(width, height, bits, m_dib.buffer(), image);
    m_transparency_applied = false;
    return parse();
}

bool DibBitmap::parse()
{
    // Bytes that cannot be read as a header are thrown away, so header and buffer never disagree
    // after a failure.
    if (m_dib.length() <= static_cast<int32_t>(CORE_HEADER_SIZE)
        || !m_header.parse(m_dib.data(), static_cast<size_t>(m_dib.length()))) {
        clear();
        return false;
    }
    // A mask belongs to the pixels it was made for. The transparent index and colour are not
    // touched on success.
    mask_drop();
    m_average_color = Color::NONE;
    return true;
}

bool DibBitmap::memory_load(const void* bytes, size_t length)
{
    if (!bytes || length < 1 || length > INT32_MAX)
        return false;
    // Expects a DIB that begins with its header, as BITMAP resources are stored, without a BMP
    // file header.
    m_dib.assign_bytes(bytes, static_cast<int32_t>(length));
    return parse();
}

bool DibBitmap::buffer_take(String& buffer)
{
    // The buffer's contents are taken over before they are checked, so they are gone from the
    // caller even when parse refuses them.
    m_dib.move_assign(buffer);
    return parse();
}

bool DibBitmap::bmp_file_load(const void* bytes, size_t length)
{
    const auto* p = static_cast<const uint8_t*>(bytes);
    // A refusal here keeps the present picture; the failures further down empty this one's
    // description.
    if (!p || length <= 13 || length > INT32_MAX || p[0] != 'B' || p[1] != 'M')
        return false;
    const int32_t rest = static_cast<int32_t>(length - BMP_FILE_HEADER_SIZE);
    if (rest <= 0) {
        clear();
        return false;
    }
    if (!m_dib.try_set_length(rest)) {
        reset();
        return false;
    }
    // Just the DIB behind the file header is kept. The pixel offset stored in the file is ignored,
    // and parse computes it from the DIB header.
    std::memcpy(m_dib.buffer(), p + BMP_FILE_HEADER_SIZE, static_cast<size_t>(rest));
    return parse();
}

bool DibBitmap::binary_resource_load(int32_t id)
{
    const uint8_t* bytes = nullptr;
    size_t length = 0;
    return program_resource_find(RESOURCE_TYPE_BINARY, id, &bytes, &length) && bmp_file_load(bytes, length);
}

bool DibBitmap::bitmap_resource_load(int32_t id)
{
    const uint8_t* bytes = nullptr;
    size_t length = 0;
    return program_resource_find(RESOURCE_TYPE_BITMAP, id, &bytes, &length) && memory_load(bytes, length);
}

int32_t DibBitmap::header_size() const
{
    return m_dib.length() >= 4 ? static_cast<int32_t>(read32(reinterpret_cast<const uint8_t*>(m_dib.data())))
                               : 0;
}

int32_t DibBitmap::pixels_length() const
{
    // Counts whatever follows the palette, which may be more or less than the rows need.
    if (is_empty() || m_header.pixel_offset >= m_dib.length())
        return 0;
    return m_dib.length() - m_header.pixel_offset;
}

const uint8_t* DibBitmap::pixels() const
{
    return pixels_length() > 0 ? reinterpret_cast<const uint8_t*>(m_dib.data()) + m_header.pixel_offset
                               : nullptr;
}

uint8_t* DibBitmap::pixels()
{
    return pixels_length() > 0 ? reinterpret_cast<uint8_t*>(m_dib.buffer()) + m_header.pixel_offset : nullptr;
}

bool DibBitmap::is_complete() const
{
    // Platform calls read whole rows from a bare pointer, so the last row must end inside the
    // buffer. The product is formed in 64 bits to avoid wrapping.
    return !is_empty() && bits_valid(bits())
        && int64_t { m_header.pixel_offset } + int64_t { stride() } * height() <= m_dib.length();
}

// ---- Pixels --------------------------------------------------------------------------------------

int64_t DibBitmap::row_offset(int32_t y) const
{
    const int32_t rows = height();
    if (y < 0 || y >= rows || is_empty())
        return -1;
    // A positive height means the bottom row is stored first: with 36 rows, y = 0 is stored as row
    // 35.
    const int32_t stored = m_header.height > 0 ? rows - y - 1 : y;
    const int64_t offset = m_header.pixel_offset + int64_t { stored } * stride();
    // A row that is cut off at the end of the buffer counts as absent, so a shortened file loses
    // rows and is not read past its end.
    return offset + stride() <= m_dib.length() ? offset : -1;
}

int64_t DibBitmap::pixel_get(int32_t x, int32_t y) const
{
    const int32_t b = bits();
    const int64_t row = x >= 0 && x < width() ? row_offset(y) : -1;
    // Outside the picture the result is -1 below 8 bits, but 0 from 8 bits up, where it looks like
    // a real value; check the range first if that matters.
    if (row < 0)
        return b < 8 ? -1 : 0;
    return raw_read(reinterpret_cast<const uint8_t*>(m_dib.data()) + row, x, b);
}

bool DibBitmap::pixel_set(int32_t x, int32_t y, int64_t value)
{
    const int64_t row = x >= 0 && x < width() ? row_offset(y) : -1;
    if (row < 0)
        return false;
    raw_write(reinterpret_cast<uint8_t*>(m_dib.buffer()) + row, x, bits(), static_cast<uint32_t>(value));
    return true;
}

Color DibBitmap::value_color_get(int64_t value) const
{
    const int32_t b = bits();
    if (b == 16)
        return color_from_rgb555(static_cast<uint32_t>(value));
    if (b == 24 || b == 32)
        return Color(static_cast<uint32_t>(value));
    if (value < 0 || value >= m_header.palette_count)
        return COLOR_NONE;
    // The palette ends where the pixels begin, so entries are found by counting back from there,
    // which steps over any header size. With 256 entries and pixels at 1064 the palette starts at
    // 40 and entry 2 at 48.
    const int64_t at = int64_t { m_header.pixel_offset }
        - int64_t { m_header.palette_count } * m_header.palette_entry_size
        + value * m_header.palette_entry_size;
    if (at < 0 || at + 3 > m_dib.length())
        return COLOR_NONE;
    const auto* p = reinterpret_cast<const uint8_t*>(m_dib.data()) + at;
    return color_pack(p[2], p[1], p[0]);
}

bool DibBitmap::row_decode(int32_t y, uint32_t* raw, uint32_t* colors) const
{
    // Both output arrays must have room for width() values. They are not written when the row is
    // missing or the depth unsupported.
    const int64_t offset = bits_valid(bits()) ? row_offset(y) : -1;
    if (offset < 0)
        return false;
    const auto* row = reinterpret_cast<const uint8_t*>(m_dib.data()) + offset;
    const int32_t w = width();
    switch (bits()) {
    case 32:
        for (int32_t x = 0; x < w; ++x) {
            const uint8_t* p = row + 4 * int64_t { x };
            // Stored bytes run blue, green, red; the result has red lowest. Bytes 10, 20, 30 in
            // hex become 102030, whose red is 30. The fourth byte, alpha, stays on top.
            raw[x] = colors[x] = uint32_t(p[3]) << 24 | uint32_t(p[0]) << 16 | uint32_t(p[1]) << 8 | p[2];
        }
        return true;
    case 24:
        for (int32_t x = 0; x < w; ++x) {
            const uint8_t* p = row + 3 * int64_t { x };
            raw[x] = colors[x] = uint32_t(p[0]) << 16 | uint32_t(p[1]) << 8 | p[2];
        }
        return true;
    case 16:
        for (int32_t x = 0; x < w; ++x) {
            raw[x] = read16(row + 2 * int64_t { x });
            colors[x] = color_from_rgb555(raw[x]).value();
        }
        return true;
    default: {
        uint32_t palette[256];
        const int32_t entries = 1 << bits();
        // The palette is turned into colours once for the row, so the pixel loop needs just a
        // table lookup.
        for (int32_t i = 0; i < entries; ++i)
            palette[i] = value_color_get(i).value();
        for (int32_t x = 0; x < w; ++x) {
            raw[x] = raw_read(row, x, bits());
            colors[x] = palette[raw[x] & 0xFF];
        }
        return true;
    }
    }
}

Color DibBitmap::pixel_color_get(int32_t x, int32_t y) const
{
    return value_color_get(pixel_get(x, y));
}

uint32_t DibBitmap::pixel_argb_get(int32_t x, int32_t y) const
{
    const int64_t raw = pixel_get(x, y);
    // A 32-bit pixel carries its own alpha and is returned unchanged.
    if (bits() == 32)
        return static_cast<uint32_t>(raw);
    // A transparent index takes precedence; the mask is asked when there is none. Transparent
    // pixels become 0, and the others get full alpha.
    if (m_transparent_index >= 0 ? raw == m_transparent_index : (has_mask() && mask_bit_get(x, y)))
        return 0;
    const Color c = value_color_get(raw);
    return (c.is_none() ? 0u : c.value()) | 0xFF000000u;
}

const uint8_t* DibBitmap::palette_get() const
{
    if (m_header.palette_count <= 0)
        return nullptr;
    const int64_t at = int64_t { m_header.pixel_offset }
        - int64_t { m_header.palette_count } * m_header.palette_entry_size;
    return at >= 0 && m_header.pixel_offset <= m_dib.length()
        ? reinterpret_cast<const uint8_t*>(m_dib.data()) + at
        : nullptr;
}

Color DibBitmap::palette_transparent_get() const
{
    if (m_transparent_index < 0 || bits() > 8)
        return COLOR_NONE;
    return value_color_get(m_transparent_index);
}

bool DibBitmap::palette_grow(int32_t count)
{
    const int32_t size = header_size();
    // A core header has no field for a colour count, so its palette cannot be enlarged.
    if (size == static_cast<int32_t>(CORE_HEADER_SIZE))
        return count <= m_header.palette_count;
    if (size != static_cast<int32_t>(INFO_HEADER_SIZE) && size != static_cast<int32_t>(V5_HEADER_SIZE))
        return false;
    const int32_t limit = bits() < 16 ? 1 << bits() : 0;
    if (count > limit)
        return false;
    if (count <= m_header.palette_count)
        return true;
    const int32_t at = m_header.pixel_offset;
    // The zero entries go in just ahead of the pixels, which move up: growing from 2 to 5 entries
    // adds 12 bytes. Pointers obtained from pixels() before this no longer hold.
    if (at > m_dib.length() || !m_dib.insert_fill(0, 4 * (count - m_header.palette_count), at))
        return false;
    // The count has to be stored before the header is read again, as the new pixel offset follows
    // from it. Only m_header is parsed; the bitmap's own parse would drop the mask.
    write32(reinterpret_cast<uint8_t*>(m_dib.buffer()) + 32, static_cast<uint32_t>(count));
    m_header.parse(m_dib.data(), static_cast<size_t>(m_dib.length()));
    return true;
}

bool DibBitmap::palette_set(int32_t index, Color color)
{
    // Setting an entry past the end first enlarges the palette to reach it, within what the depth
    // can index.
    if (bits() > 8 || index < 0 || index > 255 || !palette_grow(index + 1))
        return false;
    auto* p = reinterpret_cast<uint8_t*>(m_dib.buffer()) + m_header.pixel_offset
        - int64_t { m_header.palette_count } * m_header.palette_entry_size
        + int64_t { index } * m_header.palette_entry_size;
    p[0] = static_cast<uint8_t>(color.blue());
    p[1] = static_cast<uint8_t>(color.green());
    p[2] = static_cast<uint8_t>(color.red());
    // The pixels now stand for other colours, so the remembered average no longer holds.
    m_average_color = Color::NONE;
    return true;
}

void DibBitmap::palette_copy(const DibBitmap& other)
{
    // Just the entries both palettes have are copied, so this palette never grows here.
    const int32_t n = std::min(m_header.palette_count, other.m_header.palette_count);
    for (int32_t i = 0; i < n; ++i) {
        const Color c = other.value_color_get(i);
        if (!c.is_none())
            palette_set(i, c);
    }
    m_transparent_index = other.m_transparent_index;
    m_average_color = Color::NONE;
}

void DibBitmap::transparent_index_set(int32_t index)
{
    m_transparent_index = index;
    // The colour is read once, at this moment: set the palette first, as a later palette_set does
    // not update it. An index beyond the palette gives none.
    m_transparent_color = value_color_get(index);
}

void DibBitmap::value_replace(int64_t from, int64_t to)
{
    if (from == to)
        return;
    for (int32_t y = 0; y < height(); ++y)
        for (int32_t x = 0; x < width(); ++x)
            if (pixel_get(x, y) == from)
                pixel_set(x, y, to);
    m_average_color = Color::NONE;
}

void DibBitmap::pixels_clear()
{
    if (uint8_t* p = pixels())
        std::memset(p, 0, static_cast<size_t>(pixels_length()));
    m_average_color = Color::NONE;
}

bool DibBitmap::low_alpha_fill(Color color, int32_t threshold)
{
    if (bits() != 32)
        return false;
    for (int32_t y = 0; y < height(); ++y)
        for (int32_t x = 0; x < width(); ++x)
            if (static_cast<int32_t>(static_cast<uint32_t>(pixel_get(x, y)) >> 24) <= threshold)
                pixel_set(x, y, color.value());
    m_average_color = Color::NONE;
    return true;
}

Color DibBitmap::average_color_get()
{
    // A result of none is not remembered, so a picture with nothing visible is scanned again at
    // each call.
    if (!m_average_color.is_none())
        return m_average_color;
    if (is_empty())
        return COLOR_NONE;
    double red = 0, green = 0, blue = 0, weight = 0;
    if (bits() == 32) {
        for (int32_t y = 0; y < height(); ++y)
            for (int32_t x = 0; x < width(); ++x) {
                const auto v = static_cast<uint32_t>(pixel_get(x, y));
                const uint32_t alpha = v >> 24;
                if (alpha == 0)
                    continue;
                // Scales alpha 255 to a weight of 1. Red 200 at alpha 255 beside red 0 at alpha
                // 128 averages 200 / 1.502, giving 133.
                const double a = alpha * 0.003921569;
                red += (v & 0xFF) * a;
                green += (v >> 8 & 0xFF) * a;
                blue += (v >> 16 & 0xFF) * a;
                weight += a;
            }
    } else {
        const bool use_mask = m_transparent_index < 0 && has_mask();
        for (int32_t y = 0; y < height(); ++y)
            for (int32_t x = 0; x < width(); ++x) {
                const int64_t raw = pixel_get(x, y);
                // Transparent pixels are left out, or a hidden background would tint the average.
                if (m_transparent_index >= 0 ? raw == m_transparent_index : (use_mask && mask_bit_get(x, y)))
                    continue;
                const Color c = value_color_get(raw);
                if (c.is_none())
                    continue;
                red += c.red();
                green += c.green();
                blue += c.blue();
                weight += 1;
            }
    }
    // Nothing visible was found; this also prevents a division by zero.
    if (weight <= 0)
        return COLOR_NONE;
    m_average_color = color_pack(static_cast<int32_t>(red / weight), static_cast<int32_t>(green / weight),
        static_cast<int32_t>(blue / weight));
    return m_average_color;
}

// ---- Platform bitmaps ----------------------------------------------------------------------------

bool DibBitmap::hbitmap_load(os::BitmapHandle bitmap, os::DeviceContextHandle dc, int32_t wanted_bits)
{
    (void)dc; // the platform layer reads a bitmap's pixels without a context
    // The old picture goes first, so the object is empty after a failure.
    clear();
    int32_t own_bits = 0;
    const Size size = gdi::bitmap_size_get(bitmap, &own_bits);
    // The three accepted depths store colours in the pixels, so no palette has to be fetched.
    if (size.width <= 0 || size.height <= 0 || (wanted_bits != 16 && wanted_bits != 24 && wanted_bits != 32))
        return false;
    uint8_t info[DIB_MASK_OFFSET] = {};
    dib_info_header_write(size.width, size.height, own_bits, info);
    // Zeroed so that the size found there afterwards came from the query. Asking without a pixel
    // buffer reads no pixels, and the reported size must agree with the one computed for the
    // bitmap's own depth.
    write32(info + 20, 0);
    if (os::dib_bits_get(bitmap, 0, size.height, nullptr, 0, info, sizeof info) == 0
        || read32(info + 20) != static_cast<uint32_t>(dib_image_size(size.width, size.height, own_bits)))
        return false;
    if (!create(size.width, size.height, wanted_bits))
        return false;
    // The header is written afresh because the query worked on it at the bitmap's own depth; the
    // pixels are wanted at the new one.
    dib_info_header_write(size.width, size.height, wanted_bits, info);
    const int32_t rows = os::dib_bits_get(
        bitmap, 0, size.height, pixels(), static_cast<size_t>(pixels_length()), info, sizeof info);
    // Fewer rows than asked for would leave part of the picture unset, so that counts as failure.
    if (rows != size.height) {
        clear();
        return false;
    }
    return true;
}

os::BitmapHandle DibBitmap::hbitmap_create() const
{
    // Palette pictures are refused, since the call below passes no palette. The signed height goes
    // along so the section keeps the same row order.
    if (!is_complete() || bits() < 16)
        return os::BitmapHandle {};
    return gdi::dib_section_create(width(), m_header.height, bits(), pixels());
}

bool DibBitmap::clipboard_copy()
{
    if (is_empty())
        return false;
    const Color saved = palette_transparent_get();
    // The clipboard receives no mask, so the transparent entry goes out as white and is put back
    // afterwards, whether or not the copy worked.
    if (!saved.is_none())
        palette_set(m_transparent_index, Color(0xFFFFFFu));
    const bool ok = os::clipboard_set(
        { os::ClipboardItem { os::CF_DIB, std::string(m_dib.data(), size_t(m_dib.length())) } });
    if (!saved.is_none())
        palette_set(m_transparent_index, saved);
    return ok;
}

// ---- Masks ---------------------------------------------------------------------------------------

uint8_t* DibBitmap::mask_create()
{
    if (is_empty())
        return nullptr;
    // The mask takes the picture's signed height, so both store rows in the same order and draw
    // can use one source rectangle for the two.
    const int32_t image = dib_image_size(width(), m_header.height, 1);
    if (image == 0 || !m_mask.try_set_length(DIB_MASK_OFFSET + image))
        return nullptr;
    auto* p = reinterpret_cast<uint8_t*>(m_mask.buffer());
    dib_info_header_write(width(), m_header.height, 1, p, image);
    // Bit 0 is black and marks an opaque pixel, bit 1 is white and marks a transparent one. The
    // rows are still unset; the caller must fill them.
    write32(p + 40, 0x00000000);
    write32(p + 44, 0xFFFFFFFF);
    m_mask_offset = DIB_MASK_OFFSET;
    return p + DIB_MASK_OFFSET;
}

bool DibBitmap::mask_take(String& rows)
{
    const int32_t image = dib_image_size(width(), m_header.height, 1);
    // The rows must already be laid out as a 1-bit DIB of this picture: same row order, padded to
    // 4 bytes, a set bit for transparent.
    if (is_empty() || rows.length() < image)
        return false;
    uint8_t head[DIB_MASK_OFFSET];
    dib_info_header_write(width(), m_header.height, 1, head, image);
    write32(head + 40, 0x00000000);
    write32(head + 44, 0xFFFFFFFF);
    if (!rows.replace_bytes(0, 0, head, DIB_MASK_OFFSET))
        return false;
    // The header went in front of the caller's rows, and the joined bytes now become the mask.
    m_mask.move_assign(rows);
    m_mask_offset = DIB_MASK_OFFSET;
    return true;
}

bool DibBitmap::mask_fill(bool transparent)
{
    // An existing mask is not overwritten; drop it first to start anew.
    if (has_mask())
        return false;
    uint8_t* rows = mask_create();
    if (!rows)
        return false;
    std::memset(rows, transparent ? 0xFF : 0, static_cast<size_t>(m_mask.length() - DIB_MASK_OFFSET));
    return true;
}

bool DibBitmap::mask_bit_get(int32_t x, int32_t y) const
{
    if (!has_mask() || x < 0 || x >= width() || y < 0 || y >= height())
        return false;
    const int32_t stored = m_header.height > 0 ? height() - y - 1 : y;
    const int64_t at = m_mask_offset + int64_t { stored } * dib_stride(width(), 1) + x / 8;
    // The leftmost pixel is the highest bit of its byte: x = 10 is in byte 1 under 0x80 >> 2 =
    // 0x20.
    return at < m_mask.length() && (m_mask.byte_at(static_cast<int32_t>(at)) & (0x80 >> (x % 8))) != 0;
}

bool DibBitmap::mask_bit_set(int32_t x, int32_t y, bool transparent)
{
    if (!has_mask() || x < 0 || x >= width() || y < 0 || y >= height())
        return false;
    const int32_t stored = m_header.height > 0 ? height() - y - 1 : y;
    const int64_t at = m_mask_offset + int64_t { stored } * dib_stride(width(), 1) + x / 8;
    if (at >= m_mask.length())
        return false;
    const auto bit = static_cast<uint8_t>(0x80 >> (x % 8));
    auto& byte = reinterpret_cast<uint8_t*>(m_mask.buffer())[at];
    byte = static_cast<uint8_t>(transparent ? (byte | bit) : (byte & ~bit));
    return true;
}

bool DibBitmap::mask_build()
{
    if (is_empty())
        return false;
    // An existing mask is kept as it is, even if the transparent index or colour has changed
    // since.
    if (has_mask())
        return true;
    // These pictures carry alpha and draw blends them without a mask.
    if (bits() == 32)
        return false;
    const bool by_index = m_transparent_index >= 0;
    // With neither index nor colour there is nothing to mask; draw takes this false as the sign
    // for a plain copy.
    if (!by_index && m_transparent_color.is_none())
        return false;
    if (!is_complete() || !mask_create())
        return false;
    const int32_t mask_stride = dib_stride(width(), 1);
    auto* rows = reinterpret_cast<uint8_t*>(m_mask.buffer()) + DIB_MASK_OFFSET;
    // The loop sets bits for transparent pixels and clears none, so the rows must start at zero.
    std::memset(rows, 0, static_cast<size_t>(m_mask.length() - DIB_MASK_OFFSET));
    for (int32_t y = 0; y < height(); ++y) {
        const int32_t stored = m_header.height > 0 ? height() - y - 1 : y;
        for (int32_t x = 0; x < width(); ++x) {
            const int64_t raw = pixel_get(x, y);
            const bool transparent
                = by_index ? raw == m_transparent_index : value_color_get(raw) == m_transparent_color;
            if (transparent)
                rows[int64_t { stored } * mask_stride + x / 8] |= static_cast<uint8_t>(0x80 >> (x % 8));
        }
    }
    return true;
}

bool DibBitmap::transparency_apply()
{
    if (m_transparency_applied)
        return true;
    if (bits() < 16) {
        if (m_transparent_index >= 0)
            palette_set(m_transparent_index, Color(0u));
        m_transparency_applied = true;
        return true;
    }
    // The mask has to come before the blackening, after which transparent pixels could not be told
    // from real black ones.
    if (!mask_build())
        return false;
    for (int32_t y = 0; y < height(); ++y)
        for (int32_t x = 0; x < width(); ++x)
            if (mask_bit_get(x, y))
                pixel_set(x, y, 0);
    // The pixels no longer hold this colour; the mask is now the record of what is transparent.
    m_transparent_color = Color::NONE;
    m_transparency_applied = true;
    return true;
}

// ---- Drawing -------------------------------------------------------------------------------------

bool DibBitmap::stretch(os::DeviceContextHandle dc, const Rect& dest, uint32_t rop) const
{
    // Copies the whole picture with the given raster operation and pays no heed to transparency.
    if (!is_complete() || header_size() < static_cast<int32_t>(INFO_HEADER_SIZE))
        return false;
    return gdi::dib_stretch_draw(
        dc, pixels(), m_dib.data(), dest, Rect(0, 0, width() - 1, height() - 1), rop);
}

bool DibBitmap::draw_all(os::DeviceContextHandle dc, const Rect& dest)
{
    return draw(dc, dest, Rect(0, 0, width() - 1, height() - 1));
}

bool DibBitmap::draw(os::DeviceContextHandle dc, const Rect& dest, const Rect& source)
{
    if (os::is_null(dc) || !is_complete() || !dest.is_valid()
        || header_size() < static_cast<int32_t>(INFO_HEADER_SIZE))
        return false;
    if (bits() == 32) {
        const os::DeviceContextHandle memory = gdi::dc_create_compatible(dc);
        const os::BitmapHandle section = hbitmap_create();
        bool ok = false;
        if (!os::is_null(memory) && !os::is_null(section)) {
            const os::ObjectHandle previous = gdi::object_select(memory, os::object_of(section));
            // Source rows of a DIB section count from the top.
            ok = gdi::alpha_blend(dc, dest, memory, source);
            // The bitmap must be out of the context before it is deleted, as GDI does not delete a
            // selected one.
            gdi::object_select(memory, previous);
        }
        gdi::gdi_delete(os::object_of(section));
        gdi::dc_delete(memory);
        return ok;
    }
    // Stretched DIB rows count from the bottom of a bottom-up bitmap.
    Rect from = source;
    if (m_header.height > 0) {
        // The rows are mirrored: of 36 rows, source rows 0..9 from the top become 26..35 from the
        // bottom.
        from.top = height() - 1 - source.bottom;
        from.bottom = height() - 1 - source.top;
    }
    if (!mask_build())
        return gdi::dib_stretch_draw(dc, pixels(), m_dib.data(), dest, from, ROP_SRCCOPY);
    // Remembered because the entry is black during drawing. At 16 and 24 bits the pixels
    // themselves are blackened, so there is nothing to put back.
    const Color saved
        = m_transparent_index >= 0 && bits() <= 8 ? value_color_get(m_transparent_index) : COLOR_NONE;
    transparency_apply();
    const auto* mask_rows = reinterpret_cast<const uint8_t*>(m_mask.data()) + DIB_MASK_OFFSET;
    // AND with the mask cuts a black hole where the picture is opaque and keeps the rest; OR then
    // fills the hole. The reverse order would erase the transparent surroundings' partner pixels
    // just drawn.
    bool ok = gdi::dib_stretch_draw(dc, mask_rows, m_mask.data(), dest, from, ROP_SRCAND);
    // transparency_apply blackens the entry once, and the end of this function restores it, so
    // from the second draw on it must be done here.
    if (!saved.is_none())
        palette_set(m_transparent_index, Color(0u));
    ok = gdi::dib_stretch_draw(dc, pixels(), m_dib.data(), dest, from, ROP_SRCPAINT) && ok;
    // The real colour returns so that later palette reads and the clipboard copy see it.
    if (!saved.is_none())
        palette_set(m_transparent_index, saved);
    return ok;
}
