// Bitmaps with bit-field pixels: rewritten into the plain form the image library reads.

#include "framework/drawing/image_file_internal.h"

#include <cstring>
#include <string>

namespace image_file_internal {

namespace {

    constexpr size_t FILE_HEADER_SIZE = 14;
    constexpr uint32_t INFO_HEADER_SIZE = 40;
    constexpr uint32_t V4_HEADER_SIZE = 108;
    constexpr uint32_t V5_HEADER_SIZE = 124;
    constexpr uint32_t COMPRESSION_BITFIELDS = 3;
    constexpr uint32_t COMPRESSION_ALPHABITFIELDS = 6;

    // Builds the value byte by byte, lowest first, so the pointer needs no alignment and the
    // host's byte order does not matter.
    uint32_t read32(const uint8_t* p)
    {
        return uint32_t(p[0]) | uint32_t(p[1]) << 8 | uint32_t(p[2]) << 16 | uint32_t(p[3]) << 24;
    }
    uint16_t read16(const uint8_t* p)
    {
        return uint16_t(p[0] | p[1] << 8);
    }

    void put32(std::string& out, uint32_t value)
    {
        for (int i = 0; i < 4; ++i)
            out.push_back(char(value >> (8 * i)));
    }

    void put16(std::string& out, uint16_t value)
    {
        out.push_back(char(value));
        out.push_back(char(value >> 8));
    }

    // One channel of a pixel by its mask, scaled to eight bits; `missing` when the mask is empty.
    uint8_t channel(uint32_t pixel, uint32_t mask, uint8_t missing)
    {
        if (mask == 0)
            return missing;
        // Finds the mask's lowest set bit. The loop ends because an empty mask has already
        // returned above.
        int shift = 0;
        while (!(mask & (1u << shift)))
            ++shift;
        // The largest value the shifted mask can hold, which maps to 255. Mask 0xF800 gives shift
        // 11 and top 31, so a stored 16 becomes (16 * 255 + 15) / 31 = 132. The 64-bit product
        // keeps wide masks from overflowing, and adding half of top rounds to nearest.
        const uint32_t top = mask >> shift;
        const uint32_t value = (pixel & mask) >> shift;
        return top == 0xFF ? uint8_t(value) : uint8_t((uint64_t(value) * 255 + top / 2) / top);
    }

} // namespace

bool bmp_bitfields_to_plain(const uint8_t* bytes, size_t length, String& out)
{
    // The length test covers the shorter of the two accepted headers, so every header field read
    // below, masks included, lies inside the data.
    if (!bytes || length < FILE_HEADER_SIZE + V4_HEADER_SIZE || bytes[0] != 'B' || bytes[1] != 'M')
        return false;
    const uint8_t* info = bytes + FILE_HEADER_SIZE;
    const uint32_t header_size = read32(info);
    const uint32_t compression = read32(info + 16);
    if ((header_size != V4_HEADER_SIZE && header_size != V5_HEADER_SIZE) || read16(info + 14) != 32
        || (compression != COMPRESSION_BITFIELDS && compression != COMPRESSION_ALPHABITFIELDS))
        return false;
    const int32_t width = int32_t(read32(info + 4));
    const int32_t height = int32_t(read32(info + 8));
    const uint32_t offset = read32(bytes + 10);
    // Widened before negating, since the magnitude of -2147483648 does not fit in 32 bits.
    const uint64_t rows = height < 0 ? uint64_t(-int64_t(height)) : uint64_t(height);
    if (width <= 0 || rows == 0 || offset < FILE_HEADER_SIZE + header_size || offset > length)
        return false;
    // Pixels of four bytes leave no row padding to count. Even the largest width and row count
    // stay below 2^64 here.
    const uint64_t pixel_bytes = uint64_t(width) * rows * 4;
    if (pixel_bytes > length - offset)
        return false; // the sizes promise more pixels than the file holds
    const uint32_t red = read32(info + 40), green = read32(info + 44), blue = read32(info + 48),
                   alpha = read32(info + 52);

    std::string plain;
    plain.reserve(FILE_HEADER_SIZE + INFO_HEADER_SIZE + size_t(pixel_bytes));
    plain += "BM";
    put32(plain, uint32_t(FILE_HEADER_SIZE + INFO_HEADER_SIZE + pixel_bytes));
    put32(plain, 0);
    put32(plain, uint32_t(FILE_HEADER_SIZE + INFO_HEADER_SIZE));
    put32(plain, INFO_HEADER_SIZE);
    put32(plain, uint32_t(width));
    // The sign is kept: a negative height still means top-down rows, so the pixels can be copied
    // in their stored order.
    put32(plain, uint32_t(height));
    put16(plain, 1);
    put16(plain, 32);
    put32(plain, 0); // uncompressed
    put32(plain, uint32_t(pixel_bytes));
    // The horizontal and vertical resolution carry over unchanged.
    put32(plain, read32(info + 24));
    put32(plain, read32(info + 28));
    put32(plain, 0);
    put32(plain, 0);
    const uint8_t* source = bytes + offset;
    for (uint64_t i = 0; i < pixel_bytes; i += 4) {
        const uint32_t pixel = read32(source + i);
        plain.push_back(char(channel(pixel, blue, 0)));
        plain.push_back(char(channel(pixel, green, 0)));
        plain.push_back(char(channel(pixel, red, 0)));
        // Without an alpha mask each pixel becomes opaque, while a missing colour mask gives 0.
        plain.push_back(char(channel(pixel, alpha, 0xFF)));
    }
    out.assign_bytes(plain.data(), int32_t(plain.size()));
    return true;
}

} // namespace image_file_internal
