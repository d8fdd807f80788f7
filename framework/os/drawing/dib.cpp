// Device-independent bitmap descriptions: parsing the header, decoding rows of every depth, and
// reading and writing a bitmap's pixels in DIB form.

#include "framework/os/drawing/gdi_internal.h"

#include <algorithm>
#include <cstring>

namespace os {

using namespace gdi;

namespace {

    // Little-endian reads made byte by byte, so the address need not be aligned.
    std::uint32_t read32(const std::uint8_t* p)
    {
        return std::uint32_t(p[0]) | std::uint32_t(p[1]) << 8 | std::uint32_t(p[2]) << 16
            | std::uint32_t(p[3]) << 24;
    }
    std::uint16_t read16(const std::uint8_t* p)
    {
        return std::uint16_t(p[0] | p[1] << 8);
    }
    void write32(std::uint8_t* p, std::uint32_t v)
    {
        p[0] = std::uint8_t(v);
        p[1] = std::uint8_t(v >> 8);
        p[2] = std::uint8_t(v >> 16);
        p[3] = std::uint8_t(v >> 24);
    }

    // One channel of a bit-field pixel scaled to 8 bits by repeating its bits (5 bits 0x1F give 0xFF).
    struct Field {
        int shift = 0;
        int bits = 0;
        std::uint32_t mask = 0;
    };

    // Finds the lowest run of set bits in a mask: 0x03E0 gives shift 5 and 5 bits. A zero mask
    // must return early, since the search for a set bit would not end; its field keeps 0 bits and
    // reads as 0.
    Field field_of(std::uint32_t mask)
    {
        Field f;
        f.mask = mask;
        if (!mask)
            return f;
        while (!((mask >> f.shift) & 1))
            ++f.shift;
        // The limit of 32 stops the count for a mask that reaches the top bit, where a further
        // shift would be undefined.
        while (f.shift + f.bits < 32 && ((mask >> (f.shift + f.bits)) & 1))
            ++f.bits;
        return f;
    }

    std::uint32_t field_get(const Field& f, std::uint32_t v)
    {
        if (!f.bits)
            return 0;
        std::uint32_t x = (v & f.mask) >> f.shift;
        // Wider fields keep their upper 8 bits; 10 bits lose the lowest two.
        if (f.bits >= 8)
            return x >> (f.bits - 8);
        std::uint32_t out = 0;
        int filled = 0;
        // Repeats the value until at least 8 bits are filled, then drops the surplus. For 5 bits
        // 10101, two rounds give 1010110101 with 10 filled, and the shift by 2 leaves 10101101, or
        // 0xAD.
        while (filled < 8) {
            out = (out << f.bits) | x;
            filled += f.bits;
        }
        return out >> (filled - 8);
    }

} // namespace

namespace gdi {

    // Reads a header, its masks and its palette into out, checking each part against the available
    // bytes before reading it. The header's first field is its own size and selects the layout. On
    // false, out may be partly filled and must not be used. Run-length formats are accepted only
    // when the caller says it can expand them.
    bool dib_format_parse(const void* info, std::size_t available, DibFormat& out, bool run_length)
    {
        out = DibFormat {};
        if (!info || available < 12)
            return false;
        const auto* p = static_cast<const std::uint8_t*>(info);
        std::uint32_t const size = read32(p);
        int palette_entry = 4;
        std::uint32_t colors_used = 0;
        if (size == 12) {
            // The 12-byte header has 16-bit sizes, no compression field and palette entries of 3
            // bytes instead of 4.
            out.width = read16(p + 4);
            out.height = read16(p + 6);
            out.bits = read16(p + 10);
            palette_entry = 3;
        } else if (size == 40 || size == 52 || size == 56 || size == 108 || size == 124) {
            if (available < size)
                return false;
            out.width = std::int32_t(read32(p + 4));
            std::int32_t const h = std::int32_t(read32(p + 8));
            // This value has no positive counterpart, so the negation below would overflow.
            if (h == INT32_MIN)
                return false;
            // A negative height marks rows stored from the top: -3 becomes height 3 with top_down
            // set.
            out.top_down = h < 0;
            out.height = h < 0 ? -h : h;
            out.bits = read16(p + 14);
            out.compression = read32(p + 16);
            colors_used = read32(p + 32);
        } else {
            return false;
        }
        // The row decoder and the palette size below rely on one of these depths.
        switch (out.bits) {
        case 1:
        case 2:
        case 4:
        case 8:
        case 16:
        case 24:
        case 32:
            break;
        default:
            return false;
        }
        // The limit also keeps the stride small: 65536 pixels of 32 bits make 262144 bytes, well
        // within an int.
        if (out.width <= 0 || out.width > 0x10000 || out.height > 0x10000)
            return false;
        std::size_t offset = size;
        if (out.compression == BI_BITFIELDS || out.compression == BI_ALPHABITFIELDS) {
            if (out.bits != 16 && out.bits != 32)
                return false;
            std::size_t const count = out.compression == BI_ALPHABITFIELDS ? 4 : 3;
            // Headers of 52 bytes and more carry three masks inside themselves, of 56 and more four;
            // masks the header has no room for follow it.
            std::size_t const inside = size > 40 ? std::min<std::size_t>(4, (size - 40) / 4) : 0;
            // With three masks wanted, a 40-byte header has none inside and is followed by 12
            // bytes of them; a 52-byte header has all three inside. With four wanted, the 52-byte
            // header is followed by one.
            std::size_t const after = count > inside ? count - inside : 0;
            if (available < size + 4 * after)
                return false;
            // Running to the larger count picks up the alpha mask of a header of 56 bytes or more
            // even when the compression asks for three masks.
            for (std::size_t i = 0; i < std::max(count, inside); ++i)
                out.masks[i] = i < inside ? read32(p + 40 + 4 * i) : read32(p + size + 4 * (i - inside));
            offset += 4 * after;
        } else if (out.compression == BI_RLE8 || out.compression == BI_RLE4) {
            // Compressed rows run bottom-up only.
            if (!run_length || out.top_down || out.bits != (out.compression == BI_RLE8 ? 8 : 4))
                return false;
        } else if (out.compression != BI_RGB) {
            return false;
        } else if (out.bits == 16) {
            // Plain 16-bit pixels have 5 bits per channel, red highest.
            out.masks[0] = 0x7C00;
            out.masks[1] = 0x03E0;
            out.masks[2] = 0x001F;
        }
        std::size_t palette_count = 0;
        // Zero colours used means a full palette, 16 entries at 4 bits. A larger count than the
        // depth can index is cut to that.
        if (out.bits <= 8)
            palette_count = colors_used ? std::min<std::size_t>(colors_used, std::size_t(1) << out.bits)
                                        : std::size_t(1) << out.bits;
        else if (size != 12)
            palette_count = std::min<std::uint32_t>(colors_used, 256);
        if (offset + palette_count * std::size_t(palette_entry) > available)
            return false;
        if (out.bits <= 8) {
            out.palette.resize(palette_count);
            for (std::size_t i = 0; i < palette_count; ++i) {
                const std::uint8_t* e = p + offset + i * std::size_t(palette_entry);
                // Entries are stored blue, green, red, which gives 0x00RRGGBB.
                out.palette[i] = std::uint32_t(e[0]) | std::uint32_t(e[1]) << 8 | std::uint32_t(e[2]) << 16;
            }
        }
        offset += palette_count * std::size_t(palette_entry);
        // Where the pixels start when they directly follow the header, masks and palette in one
        // block.
        out.pixel_offset = offset;
        // Rows are padded to whole 4-byte units: 5 pixels of 24 bits are 120 bits, rounded up to
        // 128, so 16 bytes.
        out.stride = int(((std::int64_t(out.width) * out.bits + 31) / 32) * 4);
        return true;
    }

    // Converts count pixels, starting at column x0 of a stored row, to 32-bit values with blue in
    // the low byte and alpha or the spare byte on top. The row must hold x0 + count pixels and out
    // must have room for count. Run-length data has to be expanded first, as the row is read as
    // plain packed pixels.
    void dib_row_decode(const DibFormat& f, const std::uint8_t* row, std::uint32_t* out, int x0, int count)
    {
        switch (f.bits) {
        case 1:
        case 2:
        case 4:
        case 8: {
            const int per_byte = 8 / f.bits;
            std::uint32_t const mask = (1u << f.bits) - 1;
            for (int i = 0; i < count; ++i) {
                const int x = x0 + i;
                // The leftmost pixel sits in the highest bits. At 4 bits, column 0 shifts by 4 and
                // column 1 by 0; at 1 bit, column 3 shifts by 4.
                const int shift = 8 - f.bits - (x % per_byte) * f.bits;
                std::uint32_t const index = (row[x / per_byte] >> shift) & mask;
                // A palette may be shorter than the depth allows, so an index past its end gives
                // black.
                out[i] = index < f.palette.size() ? f.palette[index] : 0;
            }
            break;
        }
        case 16: {
            // The masks are analysed once per row rather than per pixel. Without an alpha mask the
            // top byte becomes 0.
            const Field r = field_of(f.masks[0]), g = field_of(f.masks[1]), b = field_of(f.masks[2]),
                        a = field_of(f.masks[3]);
            for (int i = 0; i < count; ++i) {
                std::uint32_t const v = read16(row + 2 * (x0 + i));
                out[i]
                    = field_get(b, v) | field_get(g, v) << 8 | field_get(r, v) << 16 | field_get(a, v) << 24;
            }
            break;
        }
        case 24:
            for (int i = 0; i < count; ++i) {
                const std::uint8_t* p = row + 3 * (x0 + i);
                out[i] = std::uint32_t(p[0]) | std::uint32_t(p[1]) << 8 | std::uint32_t(p[2]) << 16;
            }
            break;
        case 32:
            if (f.compression == BI_RGB) {
                // The stored layout is already that of the output, so the fourth byte comes along
                // unchanged.
                std::memcpy(out, row + 4 * x0, std::size_t(count) * 4);
            } else {
                const Field r = field_of(f.masks[0]), g = field_of(f.masks[1]), b = field_of(f.masks[2]),
                            a = field_of(f.masks[3]);
                for (int i = 0; i < count; ++i) {
                    std::uint32_t const v = read32(row + 4 * (x0 + i));
                    out[i] = field_get(b, v) | field_get(g, v) << 8 | field_get(r, v) << 16
                        | field_get(a, v) << 24;
                }
            }
            break;
        default:
            break;
        }
    }

} // namespace gdi

// Copies rows out in the format the caller's header asks for, or only completes the header when
// pixels is null. Returns the number of rows copied, 1 for a description, and 0 on failure.
int dib_bits_get(BitmapHandle bitmap, int first_row, int rows, void* pixels, std::size_t pixels_capacity,
    void* info, std::size_t info_capacity)
{
    auto b = object_find_as<BitmapObject>(handle_value(bitmap), Kind::Bitmap);
    // 48 bytes cover the 40-byte header and the two palette entries written for 1-bit output.
    if (!b || !info || info_capacity < 48)
        return 0;
    auto* h = static_cast<std::uint8_t*>(info);
    if (read32(h) < 40)
        return 0;
    int bits = read16(h + 14);
    if (bits == 0) {
        // Asked for the description only: the bitmap's own.
        write32(h + 4, std::uint32_t(b->width));
        write32(h + 8, std::uint32_t(b->height));
        h[12] = 1;
        h[13] = 0;
        bits = b->bits == 1 ? 1 : 32;
        h[14] = std::uint8_t(bits);
        h[15] = 0;
        write32(h + 16, BI_RGB);
    }
    // Read only after the description step, which may just have written height and compression.
    // From here on only the sign of the height matters, as it gives the row order.
    std::int32_t const height = std::int32_t(read32(h + 8));
    std::uint32_t const compression = read32(h + 16);
    if ((bits != 16 && bits != 24 && bits != 32)
        || (compression != BI_RGB && !(compression == BI_BITFIELDS && bits != 24))) {
        // A format outside this set fails a copy, while a call without pixels still answers 1 and
        // leaves the header as it was.
        if (bits != 1 || compression != BI_RGB)
            return pixels ? 0 : 1;
    }
    // The row size follows the bitmap's own width; the width in the caller's header is replaced by
    // it.
    const int stride = int(((std::int64_t(b->width) * bits + 31) / 32) * 4);
    write32(h + 4, std::uint32_t(b->width));
    write32(h + 20, std::uint32_t(stride * b->height));
    if (!pixels)
        return 1;
    const bool top_down = height < 0;
    if (first_row < 0 || rows <= 0 || first_row >= b->height)
        return 0;
    // A request past the end is shortened: from row 8 of 10, asking for 5 gives 2. The capacity is
    // then checked for the rows that remain.
    rows = std::min(rows, b->height - first_row);
    if (std::size_t(rows) * std::size_t(stride) > pixels_capacity)
        return 0;
    std::uint32_t masks[3] = { 0x7C00, 0x03E0, 0x001F };
    if (compression == BI_BITFIELDS && read32(h) == 40) {
        for (int i = 0; i < 3; ++i)
            masks[i] = read32(h + 40 + 4 * i);
    }
    if (bits == 1) {
        // Two palette entries, black and white, after the header.
        write32(h + 40, 0);
        write32(h + 44, 0xFFFFFF);
        write32(h + 32, 2);
    }
    const Field fr = field_of(masks[0]), fg = field_of(masks[1]), fb = field_of(masks[2]);
    // The reverse of field_get: cuts or widens an 8-bit channel to the field and moves it into
    // place. For mask 0x7C00, 0xFF becomes 0x1F and then 0x7C00.
    auto put = [](const Field& f, std::uint32_t c8) {
        if (!f.bits)
            return 0u;
        std::uint32_t v = f.bits >= 8 ? c8 << (f.bits - 8) : c8 >> (8 - f.bits);
        return (v << f.shift) & f.mask;
    };
    auto* out = static_cast<std::uint8_t*>(pixels);
    // Rows are numbered in stored order: row 0 is the bottom one of a bottom-up bitmap.
    for (int i = 0; i < rows; ++i) {
        const int stored = first_row + i;
        // In a bitmap of 10 rows, stored row 0 is y 9 for bottom-up output and y 0 for top-down.
        const int y = top_down ? stored : b->height - 1 - stored;
        const std::uint32_t* src = b->row(y);
        std::uint8_t* dst = out + std::size_t(i) * std::size_t(stride);
        // The 1-bit case only sets bits, so it needs a cleared row; this also gives the padding
        // bytes a fixed value.
        std::memset(dst, 0, std::size_t(stride));
        for (int x = 0; x < b->width; ++x) {
            std::uint32_t const p = src[x];
            switch (bits) {
            case 1:
                // Only pure white sets a bit, and all other colours become black. The leftmost
                // pixel is the highest bit: x 10 sets 0x20 in byte 1.
                if ((p & 0xFFFFFF) == 0xFFFFFF)
                    dst[x / 8] |= std::uint8_t(0x80 >> (x % 8));
                break;
            case 16: {
                std::uint32_t const v
                    = put(fr, (p >> 16) & 0xFF) | put(fg, (p >> 8) & 0xFF) | put(fb, p & 0xFF);
                dst[2 * x] = std::uint8_t(v);
                dst[2 * x + 1] = std::uint8_t(v >> 8);
                break;
            }
            case 24:
                dst[3 * x] = std::uint8_t(p);
                dst[3 * x + 1] = std::uint8_t(p >> 8);
                dst[3 * x + 2] = std::uint8_t(p >> 16);
                break;
            default:
                write32(dst + 4 * x, p);
                break;
            }
        }
    }
    return rows;
}

// Writes rows of a described image into the bitmap and returns how many were taken, or 0 on
// failure. The widths must be equal, since each row is decoded straight into the bitmap's row; the
// heights may differ.
int dib_bits_set(BitmapHandle bitmap, int first_row, int rows, const void* pixels, std::size_t pixels_length,
    const void* info, std::size_t info_length)
{
    auto b = object_find_as<BitmapObject>(handle_value(bitmap), Kind::Bitmap);
    DibFormat f;
    if (!b || !pixels || !dib_format_parse(info, info_length, f, true) || f.width != b->width || first_row < 0
        || rows <= 0)
        return 0;
    // Clipped to both the image and the bitmap. The result can be zero or negative when first_row
    // lies beyond either, so it is tested before use.
    rows = std::min({ rows, f.height - first_row, b->height - first_row });
    // Must outlive the loop below, because pixels may come to point into it.
    std::vector<std::uint8_t> expanded;
    if (rows > 0 && dib_rle_expand(f, pixels, pixels_length, expanded)) {
        // The stream covers the whole image: rows from first_row on come from it.
        pixels = expanded.data() + std::size_t(first_row) * std::size_t(f.stride);
        pixels_length = expanded.size() - std::size_t(first_row) * std::size_t(f.stride);
    }
    // Plain input begins with the row numbered first_row, so only the clipped rows have to fit.
    if (rows <= 0 || std::size_t(rows) * std::size_t(f.stride) > pixels_length)
        return 0;
    const auto* in = static_cast<const std::uint8_t*>(pixels);
    for (int i = 0; i < rows; ++i) {
        const int stored = first_row + i;
        // The input's own direction decides the order here: a bottom-up image fills the bitmap
        // from its last row.
        const int y = f.top_down ? stored : b->height - 1 - stored;
        if (y < 0 || y >= b->height)
            continue;
        dib_row_decode(f, in + std::size_t(i) * std::size_t(f.stride), b->row(y), 0, f.width);
        // A 1-bit bitmap keeps its pixels as 32-bit values too, so the decoded colours are reduced
        // to pure white or black.
        if (b->bits == 1)
            for (int x = 0; x < b->width; ++x)
                b->row(y)[x] = (b->row(y)[x] & 0xFFFFFF) == 0xFFFFFF ? 0xFFFFFF : 0;
    }
    return rows;
}

} // namespace os
