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

    // Deflate turns at most 1,032 bytes out of each byte it reads (runs of 258 bytes in two bits).
    constexpr int64_t DEFLATE_RATIO_MOST = 1032;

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
        height = height == INT32_MIN ? INT32_MAX : -height; // rows stored top-down
    size.is_known = true;
    size.width = width;
    size.height = height;
    // Uncompressed rows (plain or with bit-field masks) must all be in the data.
    if (compression == 0 || compression == 3 || compression == 6) {
        if (width <= 0 || bits == 0 || bits > 64)
            return size;
        const int64_t stride = (width * int64_t(bits) + 31) / 32 * 4;
        // Divided rather than multiplied: a declared 2^31 x 2^31 would overflow the product.
        const int64_t available = int64_t(length) - 14 - int64_t(info_size);
        size.is_present = height == 0 || stride <= available / height;
    } else {
        size.is_present = true; // run-length rows: the pixel limit alone bounds them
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

} // namespace image_file_internal
