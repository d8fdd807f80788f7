#pragma once
// The framework's in-memory image: a packed device-independent bitmap (a BMP file without its 14-byte
// file header) in one byte buffer, with an optional one-bit transparency mask, a transparent pixel value
// and a transparent colour. Image files, command images, skin images and captures of platform bitmaps
// all pass through it.
//
// Pixel (x, y) counts y from the top: it lies in stored row |height| - y - 1 for a positive height
// (bottom-up) and in row y for a negative one. Raw values are palette indexes at 8 bits or fewer, the
// stored 5-5-5 word at 16, a `Color` (blue << 16 | green << 8 | red) at 24 and 0xAABBGGRR at 32.
//
// Every read and write checks its position against the buffer: a pixel outside the bitmap reads 0 (or
// -1 below 8 bits) and is not written. Pasting between bitmaps of different depths converts through
// the pixels' colours.

#include "framework/core/geometry.h"
#include "framework/core/string.h"
#include "framework/drawing/color.h"
#include "framework/os/drawing/gdi_handles.h"

#include <cstddef>
#include <cstdint>

// The parsed header at the start of a packed DIB.
struct DibHeader {
    int32_t width = 0;
    int32_t height = 0; // positive: bottom-up rows; negative: top-down
    uint32_t bits_per_pixel = 0;
    int32_t palette_count = 0;
    int32_t palette_entry_size = 0;
    int32_t pixel_offset = 0;

    // Understands the 12-byte core header and the 40- and 124-byte info headers; anything else, too
    // few bytes or a null pointer clears the header and fails.
    bool parse(const void* bytes, size_t length);
    void clear() { *this = DibHeader {}; }
    int32_t rows() const { return height < 0 ? -height : height; }
};

inline constexpr int32_t DIB_SIZE_UNSET = INT32_MIN;
// A packed DIB's header takes this many bytes, two palette entries included, in a one-bit mask.
inline constexpr int32_t DIB_MASK_OFFSET = 48;
// The key colour of the keyed 24-bit conversion when none is given: RGB(247, 8, 221).
inline constexpr uint32_t DIB_DEFAULT_KEY = 0xDD08F7;

int32_t dib_stride(int32_t width, int32_t bits);
// 0 when the size does not fit in 32 bits.
int32_t dib_image_size(int32_t width, int32_t height, int32_t bits);
// Writes a 40-byte BITMAPINFOHEADER at `out` (the image size computed when 0 is passed).
void dib_info_header_write(int32_t width, int32_t height, int32_t bits, void* out, int32_t image_size = 0);
// The pixel offset of a packed DIB; 0 when its header is not understood.
int32_t dib_pixel_offset(const void* bytes, size_t length);
// Width and height of a packed DIB or a BMP file image (the 14-byte file header skipped when the data
// begins with "BM"). Only the 40- and 12-byte headers are understood; anything else, or data too short
// for the header it announces, gives 0 x 0.
Size dib_size_get(const void* bytes, size_t length);
// Turns a packed DIB into a BMP file image in place; nothing when it already begins with "BM".
bool dib_to_bmp_file(String& buffer);

class DibBitmap {
public:
    DibBitmap() = default;
    DibBitmap(const DibBitmap& other);
    DibBitmap(DibBitmap&& other) noexcept;
    DibBitmap& operator=(const DibBitmap& other);
    DibBitmap& operator=(DibBitmap&& other) noexcept;
    ~DibBitmap() = default;

    // ---- Queries ----
    const DibHeader& header() const { return m_header; }
    int32_t width() const { return m_header.width; }
    int32_t height() const { return m_header.rows(); }
    int32_t bits() const { return static_cast<int32_t>(m_header.bits_per_pixel); }
    bool is_empty() const { return m_header.width <= 0; }
    int32_t stride() const { return dib_stride(m_header.width, bits()); }
    const String& dib() const { return m_dib; }
    const String& mask() const { return m_mask; }
    bool has_mask() const { return !m_mask.is_empty(); }
    int32_t mask_offset_get() const { return m_mask_offset; }
    int32_t transparent_index_get() const { return m_transparent_index; }
    Color transparent_color_get() const { return m_transparent_color; }
    bool transparency_applied_get() const { return m_transparency_applied; }
    int32_t header_size() const;
    // The pixel rows and their byte count; null when empty.
    const uint8_t* pixels() const;
    uint8_t* pixels();
    int32_t pixels_length() const;
    // The buffer holds every pixel row its header announces, at a depth the accessors understand.
    bool is_complete() const;

    // Raw values: outside the bitmap 0 at 8 bits and more, -1 below.
    int64_t pixel_get(int32_t x, int32_t y) const;
    Color pixel_color_get(int32_t x, int32_t y) const;
    // Row y (from the top) decoded: raw values into `raw` and colours (0xBBGGRR, at 32 bits with the
    // alpha byte on top, none for an index outside the palette) into `colors`, width entries each.
    // False, with nothing written, for a row outside the buffer.
    bool row_decode(int32_t y, uint32_t* raw, uint32_t* colors) const;
    // 0xAABBGGRR: the raw value at 32 bits, else the colour with alpha 0xFF, or 0 when transparent.
    uint32_t pixel_argb_get(int32_t x, int32_t y) const;
    Color value_color_get(int64_t value) const;
    // The first palette entry, null without a palette.
    const uint8_t* palette_get() const;
    Color palette_transparent_get() const;
    Color average_color_get();
    bool mask_bit_get(int32_t x, int32_t y) const;

    // ---- Loading ----
    void reset();
    void clear();
    [[nodiscard]] bool create(int32_t width, int32_t height, int32_t bits);
    [[nodiscard]] bool parse();
    [[nodiscard]] bool memory_load(const void* bytes, size_t length);
    [[nodiscard]] bool buffer_take(String& buffer);
    [[nodiscard]] bool bmp_file_load(const void* bytes, size_t length);
    // A BMP file among the program's "BINARY" resources, or a packed DIB among its bitmaps.
    [[nodiscard]] bool binary_resource_load(int32_t id);
    [[nodiscard]] bool bitmap_resource_load(int32_t id);
    // Reads a platform bitmap at the requested depth (the screen's context when none is given).
    [[nodiscard]] bool hbitmap_load(os::BitmapHandle bitmap, os::DeviceContextHandle dc, int32_t bits);
    // A DIB section holding a copy of the pixels; none for an empty bitmap. The caller owns it.
    os::BitmapHandle hbitmap_create() const;
    // Puts the packed DIB on the clipboard (CF_DIB), the transparent index's palette entry white while
    // it is copied.
    bool clipboard_copy();

    // ---- Pixels and palette ----
    // Outside the bitmap nothing is written and the result is false.
    bool pixel_set(int32_t x, int32_t y, int64_t value);
    bool palette_grow(int32_t count);
    bool palette_set(int32_t index, Color color);
    void palette_copy(const DibBitmap& other);
    void transparent_index_set(int32_t index);
    void transparent_color_set(Color color) { m_transparent_color = color; }
    void value_replace(int64_t from, int64_t to);
    void pixels_clear();
    bool low_alpha_fill(Color color, int32_t threshold);

    // ---- Conversions (into `target` when given, else this bitmap) ----
    bool to_24_keyed(DibBitmap* target, int32_t threshold, Color key);
    bool flatten(DibBitmap* target, Color background);
    bool resample(int32_t width, int32_t height, int32_t bits, double gain, DibBitmap* target);
    bool resample_argb(int32_t width, int32_t height, double gain, DibBitmap* target, bool premultiply);
    bool checkerboard(int32_t square);

    // ---- Pasting and cropping ----
    bool blit(const DibBitmap& source, int32_t source_x, int32_t source_y, int32_t x, int32_t y,
        int32_t width, int32_t height, bool transparent);
    bool crop_to(const Rect& rect, DibBitmap& target) const;
    bool crop(const Rect& rect);

    // ---- Masks ----
    uint8_t* mask_create();
    // Takes rows of one-bit mask pixels (the bitmap's width and height) and puts the header in front.
    bool mask_take(String& rows);
    bool mask_fill(bool transparent);
    // Outside the bitmap or without a mask nothing is written and the result is false.
    bool mask_bit_set(int32_t x, int32_t y, bool transparent);
    bool mask_build();
    bool transparency_apply();

    // ---- Drawing on a device context (inclusive rectangles) ----
    bool stretch(os::DeviceContextHandle dc, const Rect& dest, uint32_t rop) const;
    bool draw(os::DeviceContextHandle dc, const Rect& dest, const Rect& source);
    bool draw_all(os::DeviceContextHandle dc, const Rect& dest);

private:
    // Byte offset of stored row r (0-based within the buffer's rows) or -1.
    int64_t row_offset(int32_t y) const;
    void mask_drop();

    DibHeader m_header;
    int32_t m_mask_offset = 0;
    int32_t m_transparent_index = -1;
    String m_dib;
    String m_mask;
    Color m_average_color { Color::NONE };
    Color m_transparent_color { Color::NONE };
    bool m_transparency_applied = false;
};
