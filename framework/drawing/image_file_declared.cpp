#include "framework/drawing/image_file_internal.h"

namespace image_file_internal {

namespace {

    uint32_t little32(const uint8_t* p)
    {
        return uint32_t(p[0]) | uint32_t(p[1]) << 8 | uint32_t(p[2]) << 16 | uint32_t(p[3]) << 24;
    }

    uint16_t little16(const uint8_t* p)
    {
        return uint16_t(p[0] | p[1] << 8);
    }

    uint32_t big32(const uint8_t* p)
    {
        return uint32_t(p[0]) << 24 | uint32_t(p[1]) << 16 | uint32_t(p[2]) << 8 | uint32_t(p[3]);
    }

    uint16_t big16(const uint8_t* p)
    {
        return uint16_t(p[0] << 8 | p[1]);
    }

    // Deflate turns at most 1,032 bytes out of each byte it reads (runs of 258 bytes in two bits).
    constexpr int64_t DEFLATE_RATIO_MOST = 1032;
    // A run-length code of two bytes makes at most 255 pixels.
    constexpr int64_t RLE_PIXELS_PER_BYTE_MOST = 128;
    // Each 8 x 8 block of each Huffman-coded scan takes at least one bit.
    constexpr int64_t JPEG_PIXELS_PER_BYTE_MOST = 8 * 64;
    constexpr uint32_t BMP_RLE8 = 1;
    constexpr uint32_t BMP_RLE4 = 2;

} // namespace

DeclaredSize bmp_declared_size(const uint8_t* p, size_t length)
{
    DeclaredSize size;
    if (!p || length < 14 + 12 || p[0] != 'B' || p[1] != 'M')
        return size;
    const uint32_t info_size = little32(p + 14);
    int64_t width;
    int64_t height;
    uint32_t bits;
    uint32_t compression = 0;
    if (info_size == 12) {
        width = little16(p + 18);
        height = little16(p + 20);
        bits = little16(p + 24);
    } else if (info_size >= 40 && length >= 14 + 40) {
        width = int32_t(little32(p + 18));
        height = int32_t(little32(p + 22));
        bits = little16(p + 28);
        compression = little32(p + 30);
    } else {
        return size;
    }
    if (height < 0)
        height = -height; // rows stored top-down
    size.is_known = true;
    size.width = width;
    size.height = height;
    // Uncompressed rows (plain or with bit-field masks) must all be in the data.
    if (compression == 0 || compression == 3 || compression == 6) {
        if (width <= 0 || bits == 0 || bits > 64)
            return size;
        const int64_t stride = (width * int64_t(bits) + 31) / 32 * 4;
        const int64_t available = int64_t(length) - 14 - int64_t(info_size);
        size.is_present = available >= 0 && (height == 0 || stride <= available / height);
    } else if (compression == BMP_RLE8 || compression == BMP_RLE4) {
        const int64_t data = int64_t(length) - 14 - int64_t(info_size);
        size.is_present = width > 0 && data > 0 && width * height <= data * RLE_PIXELS_PER_BYTE_MOST;
    } else {
        size.is_present = true; // the pixel limit alone bounds the rest
    }
    return size;
}

DeclaredSize png_declared_size(const uint8_t* p, size_t length)
{
    static const uint8_t SIGNATURE[8] = { 0x89, 'P', 'N', 'G', '\r', '\n', 0x1A, '\n' };
    DeclaredSize size;
    if (!p || length < 8 + 8 + 13 || std::memcmp(p, SIGNATURE, 8) != 0 || std::memcmp(p + 12, "IHDR", 4) != 0)
        return size;
    size.is_known = true;
    size.width = big32(p + 16);
    size.height = big32(p + 20);
    const uint32_t depth = p[24];
    const uint8_t type = p[25];
    const uint32_t channels = type == 2 ? 3 : type == 4 ? 2 : type == 6 ? 4 : 1;
    if (size.width <= 0 || size.height <= 0 || size.width > 0x7FFFFFFF || size.height > 0x7FFFFFFF)
        return size;
    // Each row is a filter byte and its samples; however well compressed, they need this many bytes.
    const int64_t row = 1 + (size.width * channels * depth + 7) / 8;
    size.is_present = row <= (int64_t { 1 } << 40) / size.height
        && row * size.height <= int64_t(length) * DEFLATE_RATIO_MOST;
    return size;
}

DeclaredSize jpeg_declared_size(const uint8_t* p, size_t length)
{
    DeclaredSize size;
    if (!p || length < 4 || p[0] != 0xFF || p[1] != 0xD8)
        return size;
    size_t at = 2;
    while (at + 4 <= length) {
        if (p[at] != 0xFF)
            return size;
        const uint8_t marker = p[at + 1];
        if (marker == 0xFF) { // fill byte
            ++at;
            continue;
        }
        if (marker == 0x01 || (marker >= 0xD0 && marker <= 0xD8)) { // markers without a segment
            at += 2;
            continue;
        }
        if (marker == 0xD9 || marker == 0xDA) // no frame header before the end or the scan
            return size;
        const size_t segment = big16(p + at + 2);
        if (segment < 2 || segment > length - at - 2)
            return size;
        // Start of frame: every 0xCn but the Huffman table (C4), the arithmetic conditioning (CC) and
        // the reserved C8.
        if (marker >= 0xC0 && marker <= 0xCF && marker != 0xC4 && marker != 0xC8 && marker != 0xCC) {
            if (segment < 7)
                return size;
            size.is_known = true;
            size.height = big16(p + at + 5);
            size.width = big16(p + at + 7);
            const bool arithmetic = marker >= 0xC9;
            size.is_present
                = arithmetic || size.width * size.height <= int64_t(length) * JPEG_PIXELS_PER_BYTE_MOST;
            return size;
        }
        at += 2 + segment;
    }
    return size;
}

} // namespace image_file_internal
