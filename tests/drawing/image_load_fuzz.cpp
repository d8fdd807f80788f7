// Feeds arbitrary bytes to the image loader: BMP, PNG, GIF, JPEG and ICO data (and whatever else the
// content looks like) at the image's own size and depth, resized and converted, to the icon
// directory reader and to the icon loader. Nothing may crash or read outside the data; a loaded bitmap must
// be complete.
#include "framework/drawing/image_file.h"

#include <cstddef>
#include <cstdint>
#include <cstdlib>

extern "C" int LLVMFuzzerTestOneInput(const uint8_t* data, size_t size)
{
    // The program's own limit (64 megapixels) stands: a header that declares more than its data can
    // hold must be refused before the pixels are allocated, within the fuzzer's 2 GB.
    DibBitmap bitmap;
    if (image_load_memory(data, size, bitmap) && !bitmap.is_empty() && !bitmap.is_complete())
        std::abort();
    if (size > 0 && (data[size - 1] & 1) && image_load_memory(data, size, bitmap, 7, -1, 24)
        && (bitmap.width() != 7 || bitmap.bits() != 24 || !bitmap.is_complete()))
        std::abort();
    if (image_icon_load_memory(data, size, 32, bitmap)
        && (bitmap.width() != 32 || bitmap.height() != 32 || bitmap.bits() != 32 || !bitmap.is_complete()))
        std::abort();
    IconDirectory directory;
    if (directory.read(data, size))
        for (size_t i = 0; i < directory.entries.size(); ++i)
            if (directory.images[i].length() != int32_t(directory.entries[i].byte_size))
                std::abort();
    return 0;
}
