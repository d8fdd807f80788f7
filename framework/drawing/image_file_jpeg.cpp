/*
 * Copies a JPEG's header segments one at a time, leaving out the metadata, and picks the EXIF
 * orientation out of an APP1 segment before that segment is dropped. The walk ends at the start of
 * scan, from where the rest is copied whole, or at an end marker. The EXIF reader works on one
 * payload alone and checks each offset against its length before reading there.
 */
#include "framework/drawing/image_file_internal.h"

#include <cstring>

namespace image_file_internal {

namespace {

    constexpr uint8_t MARKER_SOI = 0xD8;
    constexpr uint8_t MARKER_SOS = 0xDA;
    constexpr uint8_t MARKER_EOI = 0xD9;
    constexpr uint8_t MARKER_APP1 = 0xE1;
    constexpr uint8_t MARKER_APP2 = 0xE2;
    constexpr uint8_t MARKER_APP13 = 0xED;
    constexpr uint8_t MARKER_COM = 0xFE;
    constexpr uint16_t TAG_ORIENTATION = 0x0112;
    constexpr uint16_t TYPE_SHORT = 3;
    constexpr uint16_t IFD_ENTRIES_MAX = 1000;

    // These markers have no length field; reading one would take the following bytes for a segment
    // size.
    bool is_standalone(uint8_t marker)
    {
        return marker == 0x01 || (marker >= 0xD0 && marker <= 0xD7);
    }

} // namespace

int32_t exif_orientation_read(const uint8_t* p, size_t length)
{
    // Six signature bytes and the eight-byte TIFF header, which the fixed reads at 0 to 7 below
    // rely on.
    if (length < 6 + 8 || std::memcmp(p, "Exif\0\0", 6) != 0)
        return 0;
    const uint8_t* tiff = p + 6;
    const size_t size = length - 6;
    bool little = false;
    if (tiff[0] == 'I' && tiff[1] == 'I')
        little = true;
    else if (!(tiff[0] == 'M' && tiff[1] == 'M'))
        return 0;
    const auto u16 = [&](size_t at) -> uint32_t {
        return little ? uint32_t(tiff[at] | tiff[at + 1] << 8) : uint32_t(tiff[at] << 8 | tiff[at + 1]);
    };
    const auto u32 = [&](size_t at) -> uint32_t {
        return little ? (u16(at) | u16(at + 2) << 16) : (u16(at) << 16 | u16(at + 2));
    };
    if (u16(2) != 42)
        return 0;
    // Offsets count from the TIFF header, not from the start of the payload.
    const size_t ifd = u32(4);
    if (ifd > size || size - ifd < 2)
        return 0;
    const uint32_t count = u16(ifd);
    // Dividing the room left by the 12-byte entry size avoids an overflowing product. With size 26
    // and ifd 8, (26 - 8 - 2) / 12 leaves room for one entry.
    if (count > IFD_ENTRIES_MAX || (size - ifd - 2) / 12 < count)
        return 0;
    for (uint32_t i = 0; i < count; ++i) {
        const size_t entry = ifd + 2 + 12 * size_t { i };
        if (u16(entry) == TAG_ORIENTATION && u16(entry + 2) == TYPE_SHORT && u32(entry + 4) >= 1)
            return int32_t(u16(entry + 8));
    }
    return 0;
}

bool jpeg_metadata_strip(const uint8_t* bytes, size_t length, String& out, int32_t& orientation)
{
    orientation = 0;
    out.clear();
    // The upper bound keeps the int32_t lengths passed to append_bytes below in range.
    if (!bytes || length < 4 || length > 0x7FFFFFFF || bytes[0] != 0xFF || bytes[1] != MARKER_SOI)
        return false;
    out.append_bytes(bytes, 2);
    size_t at = 2;
    while (at < length) {
        if (bytes[at] != 0xFF)
            return false;
        while (at < length && bytes[at] == 0xFF) // fill bytes
            ++at;
        if (at >= length)
            return false;
        const uint8_t marker = bytes[at++];
        if (marker == MARKER_EOI) {
            out.append_bytes(bytes + at - 2, 2);
            return true;
        }
        if (is_standalone(marker)) {
            out.append_bytes(bytes + at - 2, 2);
            continue;
        }
        if (length - at < 2)
            return false;
        // The stored length includes its own two bytes, so 2 means an empty payload.
        const size_t segment = size_t(bytes[at] << 8 | bytes[at + 1]);
        if (segment < 2 || segment > length - at)
            return false;
        if (marker == MARKER_SOS) {
            // The scan data and everything after it go to the decoder unchanged.
            out.append_bytes(bytes + at - 2, int32_t(length - at + 2));
            return true;
        }
        const uint8_t* payload = bytes + at + 2;
        // An APP1 without an orientation, such as XMP, yields 0, so a later one is still tried;
        // the first nonzero value stays.
        if (marker == MARKER_APP1 && orientation == 0)
            orientation = exif_orientation_read(payload, segment - 2);
        const bool dropped = marker == MARKER_APP1 || marker == MARKER_APP2 || marker == MARKER_APP13
            || marker == MARKER_COM;
        if (!dropped)
            out.append_bytes(bytes + at - 2, int32_t(segment + 2));
        at += segment;
    }
    // The data ended before a scan or an end marker; `out` may already hold part of the stream.
    return false;
}

} // namespace image_file_internal
