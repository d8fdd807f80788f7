#pragma once
// JPEG metadata handling of the image file layer: the image library's own metadata readers are not
// trusted with outside files, so the segments they would parse are removed before decoding, and the
// one value the program uses, the EXIF orientation, is read here.

#include "framework/core/string.h"

#include <algorithm>
#include <cstddef>
#include <cstdint>
#include <cstring>

namespace image_file_internal {

// Copies a JPEG stream into `out` without its APP1 (EXIF, XMP), APP2 (ICC), APP13 (IPTC) and comment
// segments; `orientation` receives the EXIF orientation (0 when there is none). False when the
// segments before the scan data are malformed.
bool jpeg_metadata_strip(const uint8_t* bytes, size_t length, String& out, int32_t& orientation);

// The orientation value of an APP1 payload ("Exif\0\0" and a TIFF structure); 0 when there is none.
int32_t exif_orientation_read(const uint8_t* payload, size_t length);

// The largest area (width x height) of a GIF's logical screen and of its frames' image descriptors,
// as far as the block structure can be walked; the library sizes each frame by its descriptor.
int64_t gif_largest_frame(const uint8_t* bytes, size_t length);

// A bitmap with a fourth or fifth version header whose 32-bit pixels are laid out by bit fields (as image
// editors write one with alpha), rewritten as a plain 32-bit bitmap with the same pixels in blue, green,
// red, alpha order: the image library reads that form only. False when the bitmap is not of this kind or
// its sizes do not fit the bytes present.
bool bmp_bitfields_to_plain(const uint8_t* bytes, size_t length, String& out);

// The size a BMP or PNG header declares, read before the library allocates anything for it.
struct DeclaredSize {
    bool is_known = false; // the header was there and of this format
    bool is_present = false; // the data is long enough to hold (or, compressed, to make) that many pixels
    int64_t width = 0;
    int64_t height = 0;
};
// BMP: uncompressed rows must all lie in the data.
DeclaredSize bmp_declared_size(const uint8_t* bytes, size_t length);
// PNG: the rows cannot come from fewer bytes than deflate's best ratio needs.
DeclaredSize png_declared_size(const uint8_t* bytes, size_t length);

} // namespace image_file_internal
