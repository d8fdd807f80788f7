#include "framework/drawing/image_file_internal.h"

namespace image_file_internal {

namespace {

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

int64_t gif_largest_frame(const uint8_t* p, size_t length)
{
    if (!p || length < 13)
        return 0;
    int64_t largest = int64_t(p[6] | p[7] << 8) * int64_t(p[8] | p[9] << 8);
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
            largest = std::max(largest, w * h);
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
    return largest;
}

} // namespace image_file_internal
