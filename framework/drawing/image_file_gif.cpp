#include "framework/drawing/image_file_internal.h"

#include <cstring>

namespace image_file_internal {

namespace {

    // A 12-bit LZW code stands for at most 4,096 pixels: 2,731 pixels per byte of data at most.
    constexpr int64_t LZW_PIXELS_PER_BYTE_MOST = 2731;

    // Skips a chain of data sub-blocks from `at`; the position after the terminator, or 0 when cut short.
    size_t sub_blocks_skip(const uint8_t* p, size_t length, size_t at)
    {
        while (at < length) {
            const size_t n = p[at];
            ++at;
            if (n == 0)
                return at;
            if (n > length - at)
                return 0;
            at += n;
        }
        return 0;
    }

} // namespace

DeclaredSize gif_declared_size(const uint8_t* p, size_t length)
{
    DeclaredSize size;
    if (!p || length < 13 || std::memcmp(p, "GIF", 3) != 0)
        return size;
    size.is_known = true;
    size.width = p[6] | p[7] << 8;
    size.height = p[8] | p[9] << 8;
    int64_t largest_frame = 0;
    size_t at = 13;
    if (p[10] & 0x80)
        at += size_t(3) << ((p[10] & 7) + 1);
    while (at < length) {
        const uint8_t block = p[at++];
        if (block == 0x3B) // trailer
            break;
        if (block == 0x21) { // extension: label, then sub-blocks
            if (at >= length)
                break;
            at = sub_blocks_skip(p, length, at + 1);
        } else if (block == 0x2C) { // image descriptor
            if (length - at < 9)
                break;
            const int64_t w = p[at + 4] | p[at + 5] << 8, h = p[at + 6] | p[at + 7] << 8;
            largest_frame = std::max(largest_frame, w * h);
            if (w * h > size.width * size.height) {
                size.width = w;
                size.height = h;
            }
            const uint8_t flags = p[at + 8];
            at += 9;
            if (flags & 0x80)
                at += size_t(3) << ((flags & 7) + 1);
            if (at >= length)
                break;
            at = sub_blocks_skip(p, length, at + 1); // past the LZW code size
        } else {
            break;
        }
        if (at == 0)
            break;
    }
    size.is_present = largest_frame <= int64_t(length) * LZW_PIXELS_PER_BYTE_MOST;
    return size;
}

} // namespace image_file_internal
