#pragma once
// Image files (PNG, JPEG, GIF, BMP, TIFF, ICO and whatever else the image library reads), decoded into
// and encoded from `DibBitmap`s through the FreeImage library, which stays behind this interface.
//
// Loading takes a wanted width, height and depth: 0 keeps the image's own, a width or height of -1
// follows the other side's scale, depth 48 and 64 become 24 and 32. Images over the pixel limit (as
// decoded or as asked for: IMAGE_PIXELS_DEFAULT unless the caller asks for more, up to IMAGE_PIXELS_MAX)
// are refused before their pixels are decoded, and so are compressed images whose header declares more
// pixels than their data could make (a run-length BMP, a PNG, a GIF or a JPEG of a few bytes that
// announces a huge picture). Every operation reports failure by false (or 0, or an empty text) and shows
// nothing.

#include "framework/core/geometry.h"
#include "framework/core/string.h"
#include "framework/drawing/dib_bitmap.h"

#include <cstddef>
#include <cstdint>
#include <vector>

// The program's image format codes; 0 is "default" (PNG) when asked for and "unknown" when reported.
enum ImageFormat : int32_t {
    IMAGE_FORMAT_UNKNOWN = 0,
    IMAGE_FORMAT_BMP = 1,
    IMAGE_FORMAT_JPEG = 2,
    IMAGE_FORMAT_GIF = 3,
    IMAGE_FORMAT_PNG = 4,
    IMAGE_FORMAT_TIFF = 5,
    IMAGE_FORMAT_PCX = 7,
};

// 64 megapixels: the largest picture decoded unless the caller asks for more (the `pixels_most` of the
// loading functions).
inline constexpr int64_t IMAGE_PIXELS_DEFAULT = int64_t { 64 } * 1024 * 1024;
// 256 megapixels: the most a caller may ask for.
inline constexpr int64_t IMAGE_PIXELS_MAX = int64_t { 256 } * 1024 * 1024;
// Sets the process's limit (for a process that must stay small); values at or below 0 mean
// IMAGE_PIXELS_DEFAULT, values above IMAGE_PIXELS_MAX mean IMAGE_PIXELS_MAX.
void image_pixels_limit_set(int64_t pixels);
// The caller's flag value that has a PNG quantised to 8 bits before it is written.
inline constexpr int32_t IMAGE_PNG_QUANTIZE = -101;

int32_t image_format_to_library(int32_t code); // -1 for an unknown code
int32_t image_format_from_library(int32_t format); // 0 for a format without a code

// The width and height a load produces from the image's own size and the wanted one; true when that
// is the image's own size.
bool image_size_resolve(Size image, int32_t& width, int32_t& height);

// The directory of an icon or cursor file, with the bytes of each image. Each entry's bytes must lie
// inside the data.
struct IconDirectoryEntry {
    uint8_t width = 0; // 0 = 256
    uint8_t height = 0; // 0 = 256
    uint8_t color_count = 0;
    uint16_t planes = 0;
    uint16_t bit_count = 0;
    uint32_t byte_size = 0;
    uint32_t file_offset = 0;
};
struct IconDirectory {
    static constexpr int32_t COUNT_MAX = 1000;
    uint16_t type = 0; // 1 icon, 2 cursor
    std::vector<IconDirectoryEntry> entries;
    std::vector<String> images;

    [[nodiscard]] bool read(const void* bytes, size_t length);
    // The entry with the largest (bit count or 32) + width x height; the first of equal scores. -1 when
    // empty.
    int32_t best_entry_get() const;
};

// ---- Loading ----
// `pixels_most` above 0 is the caller's own pixel limit for this load (at most IMAGE_PIXELS_MAX); 0 keeps
// the process's (IMAGE_PIXELS_DEFAULT unless image_pixels_limit_set changed it).
[[nodiscard]] bool image_load_file(const String& path, DibBitmap& bitmap, int32_t width = 0,
    int32_t height = 0, int32_t depth = 0, int64_t pixels_most = 0);
[[nodiscard]] bool image_load_file_wide(const String& path, DibBitmap& bitmap, int32_t width = 0,
    int32_t height = 0, int32_t depth = 0, int64_t pixels_most = 0);
[[nodiscard]] bool image_load_page(const String& path_wide, int32_t page, DibBitmap& bitmap,
    int32_t width = 0, int32_t height = 0, int32_t depth = 0, int64_t pixels_most = 0);
// `format`, when given, receives the program's code of the format found.
[[nodiscard]] bool image_load_memory(const void* bytes, size_t length, DibBitmap& bitmap, int32_t width = 0,
    int32_t height = 0, int32_t depth = 0, int32_t* format = nullptr, int64_t pixels_most = 0);
[[nodiscard]] bool image_load_memory(const String& bytes, DibBitmap& bitmap, int32_t width = 0,
    int32_t height = 0, int32_t depth = 0, int32_t* format = nullptr, int64_t pixels_most = 0);
// An image file among the program's "BINARY" resources.
[[nodiscard]] bool image_resource_load(
    int32_t id, DibBitmap& bitmap, int32_t width = 0, int32_t height = 0, int32_t depth = 0);
// An icon file's image of the given square size at 32 bits, the icon's mask turned into alpha: the
// entry of exactly that size with the most colours, else the best entry rescaled.
[[nodiscard]] bool image_icon_load_memory(const void* bytes, size_t length, int32_t size, DibBitmap& bitmap);
// Pages or frames, read with headers only; 0 on failure.
int32_t image_page_count(const void* bytes, size_t length);
int32_t image_page_count_wide(const String& path_wide);
String image_library_version();

// ---- Encoding and saving ----
// Encodes in the format of `name`'s extension (or of `name` itself); "html" gives an image tag with a
// PNG data: URI. `flags` is the JPEG quality, or IMAGE_PNG_QUANTIZE for PNG.
[[nodiscard]] bool image_encode(String& out, const DibBitmap& bitmap, const char* name, int32_t flags = 0);
[[nodiscard]] bool image_encode_wide(
    String& out, const DibBitmap& bitmap, const String& name_wide, int32_t flags = 0);
[[nodiscard]] bool image_save(const String& path, const DibBitmap& bitmap, int32_t flags = 0);
[[nodiscard]] bool image_save_wide(const String& path_wide, const DibBitmap& bitmap, int32_t flags = 0);
// "data:image/<subtype>;base64,..." in format `code` (0 = PNG); formats without a subtype fail.
[[nodiscard]] bool image_data_uri(const DibBitmap& bitmap, String& out, int32_t code = 0, int32_t flags = 0);
// <img src="data:..." border=0 width=%d height=%d attributes>; a negative width or height is left out.
[[nodiscard]] bool image_html_tag(const DibBitmap& bitmap, String& out, int32_t code = 0, int32_t flags = 0,
    int32_t width = -1, int32_t height = -1, const char* attributes = nullptr);

bool image_is_extension(const char* extension);
bool image_is_extension_wide(const String& extension_wide);
