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

// A bitmap with a fourth or fifth version header whose 32-bit pixels are laid out by bit fields (as image
// editors write one with alpha), rewritten as a plain 32-bit bitmap with the same pixels in blue, green,
// red, alpha order: the image library reads that form only. False when the bitmap is not of this kind or
// its sizes do not fit the bytes present.
bool bmp_bitfields_to_plain(const uint8_t* bytes, size_t length, String& out);

// The size an image header declares, read before the library allocates anything for it.
struct DeclaredSize {
    bool is_known = false; // the header was there and of this format
    bool is_present = false; // the data is long enough to hold (or, compressed, to make) that many pixels
    int64_t width = 0;
    int64_t height = 0;
};
// BMP: uncompressed rows must all lie in the data; run-length rows cannot make more than 255 pixels of
// each two bytes.
DeclaredSize bmp_declared_size(const uint8_t* bytes, size_t length);
// PNG: the rows cannot come from fewer bytes than deflate's best ratio needs.
DeclaredSize png_declared_size(const uint8_t* bytes, size_t length);
// GIF: the larger of the logical screen and the frames' image descriptors (the library sizes each frame
// by its descriptor), as far as the block structure can be walked; no frame can be larger than LZW codes
// of at most 4,096 pixels each make of the data.
DeclaredSize gif_declared_size(const uint8_t* bytes, size_t length);
// JPEG: the frame header's size; every 8 x 8 block of Huffman-coded data takes at least one bit.
// Arithmetic-coded frames are bounded by the pixel limit alone.
DeclaredSize jpeg_declared_size(const uint8_t* bytes, size_t length);

} // namespace image_file_internal
