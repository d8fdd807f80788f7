/*
 * Reads and writes pixels and header fields in raw bytes with explicit shifts, so the result
 * doesn't depend on the machine's byte order. raw_read and raw_write mirror each other case by
 * case: a change to one depth's layout must be made in both. Neither checks the depth or the row's
 * length, so a depth must satisfy bits_valid before it reaches them.
 */
#pragma once
// Byte-level helpers shared by the bitmap files of the drawing layer: little-endian fields, raw pixel
// access within one row, and the header sizes and raster operations they use.

#include <cstdint>

namespace dib_internal {

inline constexpr uint32_t CORE_HEADER_SIZE = 12;
inline constexpr uint32_t INFO_HEADER_SIZE = 40;
inline constexpr uint32_t V5_HEADER_SIZE = 124;
inline constexpr int32_t BMP_FILE_HEADER_SIZE = 14;
inline constexpr uint32_t BI_BITFIELDS_CODE = 3;
inline constexpr uint32_t ROP_SRCCOPY = 0x00CC0020;
inline constexpr uint32_t ROP_SRCAND = 0x008800C6;
inline constexpr uint32_t ROP_SRCPAINT = 0x00EE0086;

inline uint32_t read32(const uint8_t* p)
{
    return uint32_t(p[0]) | uint32_t(p[1]) << 8 | uint32_t(p[2]) << 16 | uint32_t(p[3]) << 24;
}
inline uint16_t read16(const uint8_t* p)
{
    return uint16_t(p[0] | p[1] << 8);
}
inline void write32(uint8_t* p, uint32_t v)
{
    for (int i = 0; i < 4; ++i)
        p[i] = uint8_t(v >> (8 * i));
}
inline void write16(uint8_t* p, uint16_t v)
{
    p[0] = uint8_t(v);
    p[1] = uint8_t(v >> 8);
}

// The depths below 8 in this list all divide 8, so a packed pixel never straddles two bytes; the
// default branches of raw_read and raw_write depend on that.
inline bool bits_valid(int32_t bits)
{
    return bits == 1 || bits == 2 || bits == 4 || bits == 8 || bits == 16 || bits == 24 || bits == 32;
}

// The raw value of pixel x in a row whose bytes the caller has checked.
inline uint32_t raw_read(const uint8_t* row, int32_t x, int32_t bits)
{
    switch (bits) {
    case 32: {
        const uint8_t* p = row + 4 * int64_t { x };
        // The first stored byte lands in bits 16 to 23, unlike read32: bytes 11 22 33 44 (hex)
        // give 0x44112233.
        return uint32_t(p[3]) << 24 | uint32_t(p[0]) << 16 | uint32_t(p[1]) << 8 | p[2];
    }
    case 24: {
        const uint8_t* p = row + 3 * int64_t { x };
        return uint32_t(p[0]) << 16 | uint32_t(p[1]) << 8 | p[2];
    }
    case 16:
        return read16(row + 2 * int64_t { x });
    case 8:
        return row[x];
    default: {
        // Packed pixels fill a byte from its high bits down. With 4 bits, x = 3 starts at bit 12,
        // so shift is 0 and the low half of row[1] is returned.
        const int64_t bit = int64_t { x } * bits;
        const int shift = 8 - int(bit % 8) - bits;
        return (row[bit / 8] >> shift) & ((1u << bits) - 1);
    }
    }
}

inline void raw_write(uint8_t* row, int32_t x, int32_t bits, uint32_t value)
{
    switch (bits) {
    case 32: {
        uint8_t* p = row + 4 * int64_t { x };
        p[0] = uint8_t(value >> 16);
        p[1] = uint8_t(value >> 8);
        p[2] = uint8_t(value);
        p[3] = uint8_t(value >> 24);
        return;
    }
    case 24: {
        uint8_t* p = row + 3 * int64_t { x };
        p[0] = uint8_t(value >> 16);
        p[1] = uint8_t(value >> 8);
        p[2] = uint8_t(value);
        return;
    }
    case 16:
        write16(row + 2 * int64_t { x }, uint16_t(value));
        return;
    case 8:
        row[x] = uint8_t(value);
        return;
    default: {
        const int64_t bit = int64_t { x } * bits;
        const int shift = 8 - int(bit % 8) - bits;
        // The mask keeps the neighbouring pixels in the shared byte and drops excess bits of
        // value. With 2 bits and x = 1, shift is 4 and mask is 0x30.
        const uint8_t mask = uint8_t(((1u << bits) - 1) << shift);
        row[bit / 8] = uint8_t((row[bit / 8] & ~mask) | ((value << shift) & mask));
        return;
    }
    }
}

} // namespace dib_internal
