/*
 * Reads and writes image files through the FreeImage library, which is loaded at first use.
 * Loading goes from a path or bytes through format detection, header and size checks and the
 * decoder to an owned library image, which image_to_dib then converts in depth and size into a
 * DibBitmap. Encoding goes the other way: the bitmap becomes a BMP in memory, is read back by the
 * library and saved in the wanted format, optionally wrapped as a data URI or an HTML tag. The
 * function table and the pixel limit are shared by the process, and library_start must have
 * answered true before the table is used.
 */
#include "framework/drawing/image_file.h"

#include "framework/core/code_page.h"
#include "framework/core/memory_stream.h"
#include "framework/drawing/dib_bitmap_internal.h"
#include "framework/drawing/image_file_internal.h"
#include "framework/drawing/program_resources.h"
#include "framework/os/shared_object.h"
#include "framework/platform/codecs/transfer_encoding.h"
#include "framework/platform/file_operations.h"
#include "framework/platform/path.h"

#include <FreeImage.h>
#include <algorithm>
#include <atomic>
#include <cstring>
#include <memory>
#include <mutex>

using namespace dib_internal;

namespace {

// Makes the library turn an icon's mask into an alpha channel, giving a 32-bit picture.
constexpr int LIBRARY_FLAG_ICO_MAKEALPHA = 1;

// The image library, loaded at its first use (framework/os/shared_object.h): a run that reads or writes
// no image file never loads it, nor the many format libraries it brings with it. Each function is
// bound by its name to a pointer of its declared type.
#define IMAGE_LIBRARY_FUNCTIONS(F)                                                                           \
    F(AcquireMemory)                                                                                         \
    F(Clone)                                                                                                 \
    F(CloseMemory)                                                                                           \
    F(CloseMultiBitmap)                                                                                      \
    F(ColorQuantize)                                                                                         \
    F(ConvertTo16Bits555)                                                                                    \
    F(ConvertTo24Bits)                                                                                       \
    F(ConvertTo32Bits)                                                                                       \
    F(ConvertToStandardType)                                                                                 \
    F(FIFSupportsReading)                                                                                    \
    F(FIFSupportsWriting)                                                                                    \
    F(FlipHorizontal)                                                                                        \
    F(FlipVertical)                                                                                          \
    F(GetBPP)                                                                                                \
    F(GetBits)                                                                                               \
    F(GetColorsUsed)                                                                                         \
    F(GetFIFFromFilename)                                                                                    \
    F(GetFIFFromFormat)                                                                                      \
    F(GetFileTypeFromMemory)                                                                                 \
    F(GetHeight)                                                                                             \
    F(GetImageType)                                                                                          \
    F(GetPageCount)                                                                                          \
    F(GetPalette)                                                                                            \
    F(GetPitch)                                                                                              \
    F(GetScanLine)                                                                                           \
    F(GetTransparentIndex)                                                                                   \
    F(GetVersion)                                                                                            \
    F(GetWidth)                                                                                              \
    F(HasPixels)                                                                                             \
    F(Initialise)                                                                                            \
    F(IsTransparent)                                                                                         \
    F(LoadFromMemory)                                                                                        \
    F(LoadMultiBitmapFromMemory)                                                                             \
    F(LockPage)                                                                                              \
    F(OpenMemory)                                                                                            \
    F(Rescale)                                                                                               \
    F(Rotate)                                                                                                \
    F(SaveToMemory)                                                                                          \
    F(SeekMemory)                                                                                            \
    F(SetOutputMessage)                                                                                      \
    F(SetTransparentIndex)                                                                                   \
    F(Unload)                                                                                                \
    F(UnlockPage)

// The one list above expands to the members here and to the bindings in library_start, so a new
// library function needs one added line. decltype takes each pointer's type from the FreeImage
// header, which keeps calls type-checked.
struct ImageLibrary {
#define IMAGE_LIBRARY_MEMBER(name) decltype(&FreeImage_##name) name = nullptr;
    IMAGE_LIBRARY_FUNCTIONS(IMAGE_LIBRARY_MEMBER)
#undef IMAGE_LIBRARY_MEMBER
};

// Filled by library_start; used only after it answered true.
ImageLibrary g_library;

// Loads and starts the library once; false when it cannot be loaded (no image is then read or written).
bool library_start()
{
    // A static local is initialised once even when several threads arrive together. A failure is
    // remembered as well: later calls answer false without trying again.
    static const bool loaded = [] {
        void* library = os::shared_object_load("libfreeimage.so.3");
        // Binding stops at the first name that is not found, which leaves the remaining pointers
        // null. That is why the table counts as usable only when the whole list was bound.
        bool bound = library != nullptr;
#define IMAGE_LIBRARY_BIND(name)                                                                             \
    bound = bound && os::shared_object_bind(library, "FreeImage_" #name, g_library.name);
        IMAGE_LIBRARY_FUNCTIONS(IMAGE_LIBRARY_BIND)
#undef IMAGE_LIBRARY_BIND
        if (!bound)
            return false;
        g_library.Initialise(FALSE);
        // The library's own messages are not shown: failures come back as results.
        g_library.SetOutputMessage([](FREE_IMAGE_FORMAT, const char*) {});
        return true;
    }();
    return loaded;
}

// Frees through the function table. unique_ptr does not call its deleter for a null pointer, so an
// empty Image can be returned and destroyed even when the library did not load.
struct ImageDeleter {
    void operator()(FIBITMAP* image) const { g_library.Unload(image); }
};
using Image = std::unique_ptr<FIBITMAP, ImageDeleter>;

struct MemoryDeleter {
    void operator()(FIMEMORY* memory) const { g_library.CloseMemory(memory); }
};
using Memory = std::unique_ptr<FIMEMORY, MemoryDeleter>;

Memory memory_open(const void* bytes, size_t length)
{
    // The library counts bytes in a DWORD and the strings here in int32_t, so lengths above 2 GiB
    // - 1 are refused. An empty input is refused too, because opening a null buffer would create a
    // writable stream, as library_encode does on purpose.
    if (!bytes || length == 0 || length > 0x7FFFFFFF)
        return Memory {};
    // The stream reads the caller's buffer in place, so the bytes must outlive the returned
    // handle. The const is cast away just to fit the library's signature.
    return Memory(
        g_library.OpenMemory(static_cast<BYTE*>(const_cast<void*>(bytes)), static_cast<DWORD>(length)));
}

// Replaces the held image by a converted one; false (and the image kept) when the conversion failed.
bool image_replace(Image& image, FIBITMAP* converted)
{
    if (!converted)
        return false;
    // A conversion may hand back the very image it was given. Resetting to the same pointer would
    // free it and leave the holder dangling.
    if (converted != image.get())
        image.reset(converted);
    return true;
}

// The process's limit (image_pixels_limit_set); a caller's own limit replaces it for one load.
std::atomic<int64_t> g_pixels_limit { IMAGE_PIXELS_DEFAULT };

int64_t pixels_limit_for(int64_t asked)
{
    // A positive request is capped at IMAGE_PIXELS_MAX but may exceed the process's limit; zero or
    // less selects the process's limit.
    return asked > 0 ? std::min(asked, IMAGE_PIXELS_MAX) : g_pixels_limit.load();
}

bool size_allowed(int64_t width, int64_t height, int64_t limit)
{
    // The product is taken in 64 bits: 70000 x 70000 is 4,900,000,000, which would wrap in 32 bits
    // and could slip under the limit.
    return width > 0 && height > 0 && width * height <= limit;
}

// Decodes from memory, after reading the header alone to refuse pictures too large to decode.
Image memory_decode(FREE_IMAGE_FORMAT format, FIMEMORY* memory, int flags, int64_t limit)
{
    // The caller may have read from the stream already, for instance to detect the format, so
    // decoding starts with a rewind.
    g_library.SeekMemory(memory, 0, SEEK_SET);
    Image header(g_library.LoadFromMemory(format, memory, flags | FIF_LOAD_NOPIXELS));
    // The usual case: the format honoured the header-only request, so an oversized picture is
    // turned away before its pixels are allocated.
    if (header && !g_library.HasPixels(header.get())
        && !size_allowed(g_library.GetWidth(header.get()), g_library.GetHeight(header.get()), limit))
        return Image {};
    if (header && g_library.HasPixels(header.get())) {
        // The format reads everything at once: the size is checked afterwards.
        if (!size_allowed(g_library.GetWidth(header.get()), g_library.GetHeight(header.get()), limit))
            return Image {};
        // The pixels are already here, so a second decode would be wasted, unless the caller
        // wanted the header alone.
        if (!(flags & FIF_LOAD_NOPIXELS))
            return header;
    }
    // The header pass moved the stream position, so the full decode has to begin at the start
    // again.
    g_library.SeekMemory(memory, 0, SEEK_SET);
    Image image(g_library.LoadFromMemory(format, memory, flags));
    // Checked once more, because a header pass that failed gave no size to judge by.
    if (image && !size_allowed(g_library.GetWidth(image.get()), g_library.GetHeight(image.get()), limit))
        return Image {};
    return image;
}

int format_flags(FREE_IMAGE_FORMAT format, int flags)
{
    // JPEG is decoded with the accurate transform rather than the fast one, and PNG without gamma
    // correction, so that stored values come through unchanged. File and page loads pass through
    // here; memory_read hands its flags on as they are.
    if (format == FIF_JPEG)
        return flags | JPEG_ACCURATE;
    if (format == FIF_PNG)
        return flags | PNG_IGNOREGAMMA;
    return flags;
}

// The library format of a name's extension, or of the name itself ("png").
FREE_IMAGE_FORMAT format_of_name(const char* name)
{
    if (!name || !*name)
        return FIF_UNKNOWN;
    // The file name lookup works on the extension; the second lookup accepts a format name on its
    // own.
    FREE_IMAGE_FORMAT format = g_library.GetFIFFromFilename(name);
    if (format == FIF_UNKNOWN)
        format = g_library.GetFIFFromFormat(name);
    return format;
}

// The ASCII form of a UTF-16 text, other characters as '?'.
String ascii_of_wide(const String& wide)
{
    String out;
    const int32_t n = wide.length_wide();
    char* p = out.set_length(n);
    for (int32_t i = 0; i < n; ++i) {
        const char16_t unit = wide.wide_at(i);
        // Works on single UTF-16 units, so a character outside the basic plane gives two question
        // marks. A zero unit is replaced too, which keeps the text from ending early when read as
        // a C string.
        p[i] = unit > 0 && unit < 128 ? static_cast<char>(unit) : '?';
    }
    return out;
}

// An entry's image is a PNG file or a BITMAPINFOHEADER (double height: colour rows, then mask rows)
// with its palette and both sets of rows inside the entry's bytes, and the same size and depth as
// the entry announces. The library trusts these fields, so nothing else is handed on.
bool icon_image_valid(const IconDirectoryEntry& entry, const uint8_t* image)
{
    static const uint8_t png_signature[8] = { 0x89, 'P', 'N', 'G', '\r', '\n', 0x1A, '\n' };
    // The length is tested first so that the comparison does not read past a very short entry. A
    // PNG entry is accepted by its signature alone.
    if (entry.byte_size >= 8 && std::memcmp(image, png_signature, 8) == 0)
        return true;
    if (entry.byte_size < INFO_HEADER_SIZE || read32(image) != INFO_HEADER_SIZE)
        return false;
    // Offsets within the BITMAPINFOHEADER: width at 4, height at 8, planes at 12, bits at 14,
    // compression at 16 and colours used at 32.
    const auto width = static_cast<int32_t>(read32(image + 4));
    const auto height = static_cast<int32_t>(read32(image + 8));
    const int32_t bits = read16(image + 14);
    const uint32_t colors_used = read32(image + 32);
    // An entry stores each side in one byte, where 0 stands for 256.
    const int32_t entry_width = entry.width ? entry.width : 256,
                  entry_height = entry.height ? entry.height : 256;
    // One plane and no compression are required. The height must be twice the entry's, as it
    // counts colour rows and mask rows together. An entry bit count of 0 means unstated and is not
    // compared.
    if (read16(image + 12) != 1 || read32(image + 16) != 0 || !bits_valid(bits) || colors_used > 256
        || width != entry_width || height != 2 * entry_height
        || (entry.bit_count != 0 && entry.bit_count != bits))
        return false;
    // A palette with no stated count is full. For 16 x 16 at 4 bits: 40 header bytes, 16 colours
    // of 4 bytes, 128 bytes of colour rows and 64 of mask rows, 296 in all.
    const int64_t palette = bits <= 8 ? (colors_used ? colors_used : (int64_t { 1 } << bits)) : 0;
    const int64_t needed = int64_t { INFO_HEADER_SIZE } + 4 * palette
        + dib_image_size(width, entry_height, bits) + dib_image_size(width, entry_height, 1);
    return needed <= entry.byte_size;
}

int32_t icon_score(const IconDirectoryEntry& e)
{
    // Area plus depth: 32 x 32 at 32 bits scores 1056, 48 x 48 at 8 bits scores 2312. Among
    // entries of one size the depth alone decides. An unstated depth counts as 32 bits.
    return (e.bit_count < 1 ? 32 : e.bit_count) + (e.width ? e.width : 256) * (e.height ? e.height : 256);
}

// A page of a multi-page image held in memory, copied out.
Image page_decode(FREE_IMAGE_FORMAT format, FIMEMORY* memory, int32_t page, int flags, int64_t limit)
{
    g_library.SeekMemory(memory, 0, SEEK_SET);
    FIMULTIBITMAP* multi = g_library.LoadMultiBitmapFromMemory(format, memory, flags);
    if (!multi)
        return Image {};
    Image copy;
    // A page outside the document gives an empty image, and the multi-page handle is still closed
    // below.
    if (page >= 0 && page < g_library.GetPageCount(multi)) {
        // A locked page belongs to the multi-page handle, so it is cloned for the caller. It must
        // be unlocked, here as unchanged, before the handle is closed.
        if (FIBITMAP* locked = g_library.LockPage(multi, page)) {
            if (size_allowed(g_library.GetWidth(locked), g_library.GetHeight(locked), limit))
                copy.reset(g_library.Clone(locked));
            g_library.UnlockPage(multi, locked, FALSE);
        }
    }
    g_library.CloseMultiBitmap(multi, 0);
    return copy;
}

Image data_decode(
    FREE_IMAGE_FORMAT format, const void* bytes, size_t length, int flags, bool orient, int64_t limit);

// Reads an image file: by its extension, icons through their directory (the best entry).
Image file_read(const String& path_wide, int flags, int64_t limit)
{
    if (!library_start())
        return Image {};
    String bytes;
    // An empty file is refused here along with an unreadable one.
    if (file_read_all_wide(path_wide, bytes) != 0 || bytes.is_empty())
        return Image {};
    const int32_t dot = extension_index_wide(path_wide);
    const String extension = dot >= 0 ? ascii_of_wide(path_wide.mid_wide(dot, 0x7FFFFFFF)) : String();
    // The extension text still carries its dot, which the + 1 skips. Without an extension the
    // format stays unknown and is found from the contents below.
    FREE_IMAGE_FORMAT format = format_of_name(extension.is_empty() ? "" : extension.data() + 1);
    const Memory memory = memory_open(bytes.data(), static_cast<size_t>(bytes.length()));
    if (!memory)
        return Image {};
    if (format == FIF_UNKNOWN)
        format = g_library.GetFileTypeFromMemory(memory.get(), 0);
    if (format == FIF_UNKNOWN || !g_library.FIFSupportsReading(format))
        return Image {};
    // The false leaves a photograph as it is stored: loading by path does not apply the EXIF
    // orientation, whereas memory_read asks for it.
    if (format != FIF_ICO)
        return data_decode(
            format, bytes.data(), size_t(bytes.length()), format_flags(format, flags), false, limit);
    // The directory is checked before the library sees the icon data, and the index of the best
    // entry serves as the page number.
    IconDirectory directory;
    if (!directory.read(bytes.data(), static_cast<size_t>(bytes.length())))
        return Image {};
    const int32_t best = directory.best_entry_get();
    if (best < 0)
        return Image {};
    return page_decode(format, memory.get(), best, flags, limit);
}

// A palette's transparent index, or -1.
int32_t library_transparent_index(FIBITMAP* image)
{
    // The library's transparent index refers to a palette entry, so deeper images give -1.
    return g_library.GetBPP(image) <= 8 && g_library.IsTransparent(image)
        ? g_library.GetTransparentIndex(image)
        : -1;
}

// The average colour of the pixels that are not of the transparent index, written into that entry.
void palette_average_apply(FIBITMAP* image, int32_t index)
{
    RGBQUAD* palette = g_library.GetPalette(image);
    const unsigned colors = g_library.GetColorsUsed(image);
    // Reading one byte per pixel below is right for 8-bit rows only, so other depths are left
    // alone, as is an index outside the palette.
    if (!palette || index < 0 || unsigned(index) >= colors || g_library.GetBPP(image) != 8)
        return;
    double red = 0, green = 0, blue = 0, count = 0;
    for (unsigned y = 0; y < g_library.GetHeight(image); ++y) {
        const BYTE* row = g_library.GetScanLine(image, int(y));
        for (unsigned x = 0; x < g_library.GetWidth(image); ++x) {
            // Pixel values beyond the palette are skipped, since they would read past its end.
            if (row[x] == index || row[x] >= colors)
                continue;
            red += palette[row[x]].rgbRed;
            green += palette[row[x]].rgbGreen;
            blue += palette[row[x]].rgbBlue;
            count += 1;
        }
    }
    // With no opaque pixel there is no average; the entry keeps its colour and the division by
    // zero is avoided.
    if (count == 0)
        return;
    palette[index].rgbRed = BYTE(std::clamp(red / count, 0.0, 255.0));
    palette[index].rgbGreen = BYTE(std::clamp(green / count, 0.0, 255.0));
    palette[index].rgbBlue = BYTE(std::clamp(blue / count, 0.0, 255.0));
}

// Brings any image type to a standard bitmap of 8 to 32 bits.
bool standard_type_make(Image& image)
{
    // Types with alpha go to 32 bits and those without to 24. The remaining ones, such as 16-bit
    // or floating-point grey, are scaled to fit 8 bits per sample.
    switch (g_library.GetImageType(image.get())) {
    case FIT_BITMAP:
        return true;
    case FIT_RGBA16:
    case FIT_RGBAF:
        return image_replace(image, g_library.ConvertTo32Bits(image.get()));
    case FIT_RGB16:
    case FIT_RGBF:
        return image_replace(image, g_library.ConvertTo24Bits(image.get()));
    default:
        return image_replace(image, g_library.ConvertToStandardType(image.get(), TRUE));
    }
}

bool depth_convert(Image& image, int32_t depth)
{
    // A depth of zero or less asks for no change.
    if (depth <= 0)
        return true;
    const unsigned own = g_library.GetBPP(image.get());
    switch (depth) {
    case 8: {
        if (own == 8)
            return true;
        // The quantizers are tried in turn: the lossless one gives nothing when the picture has
        // more colours than a palette holds, and the others then approximate. Depths other than 24
        // and 32 fall through the loop untouched.
        for (const FREE_IMAGE_QUANTIZE q : { FIQ_LFPQUANT, FIQ_NNQUANT, FIQ_WUQUANT })
            if (own == 24 || own == 32)
                if (image_replace(image, g_library.ColorQuantize(image.get(), q)))
                    return true;
        // Quantizing needs 24 or 32 bits, so shallower and 16-bit pictures take a detour through
        // 24 bits.
        if (own == 16 || own < 8) {
            Image wide(g_library.ConvertTo24Bits(image.get()));
            return wide && image_replace(image, g_library.ColorQuantize(wide.get(), FIQ_WUQUANT));
        }
        return false;
    }
    case 16:
        return image_replace(image, g_library.ConvertTo16Bits555(image.get()));
    case 24:
        return own == 24 || image_replace(image, g_library.ConvertTo24Bits(image.get()));
    case 32:
        if (own == 32)
            return true;
        // Must come before the conversion, after which the palette is gone. Transparent pixels
        // then carry the picture's mean colour instead of an arbitrary palette colour that could
        // show at edges when blended or rescaled.
        if (own == 8)
            palette_average_apply(image.get(), library_transparent_index(image.get()));
        return image_replace(image, g_library.ConvertTo32Bits(image.get()));
    default:
        return false;
    }
}

// One-bit mask rows (bottom-up, 4-byte rows) marking the transparent pixels of the unconverted image.
String mask_rows_make(FIBITMAP* image, bool from_alpha, int32_t index)
{
    const int32_t width = int32_t(g_library.GetWidth(image)), height = int32_t(g_library.GetHeight(image));
    const int32_t stride = dib_stride(width, 1);
    String rows;
    // The allocation may fail. The empty string returned then reads as "no mask" in image_to_dib.
    char* out = rows.try_set_length(dib_image_size(width, height, 1));
    if (!out)
        return String();
    std::memset(out, 0, size_t(rows.length()));
    for (int32_t y = 0; y < height; ++y) {
        const BYTE* row = g_library.GetScanLine(image, y); // scan line 0 is the bottom row
        for (int32_t x = 0; x < width; ++x) {
            // Alpha is cut at the middle: 127 counts as transparent, 128 as opaque.
            const bool transparent = from_alpha ? row[4 * x + FI_RGBA_ALPHA] < 128 : row[x] == index;
            // The leftmost pixel of a byte is its highest bit: x = 10 falls in byte 1 with the bit
            // 0x80 >> 2 = 0x20. The offset is computed in 64 bits for large pictures.
            if (transparent)
                out[int64_t { y } * stride + x / 8]
                    = char(uint8_t(out[int64_t { y } * stride + x / 8]) | (0x80 >> (x % 8)));
        }
    }
    return rows;
}

bool image_to_dib(Image image, DibBitmap& bitmap, int32_t width, int32_t height, int32_t depth, int64_t limit)
{
    // An image without pixels is a success with an empty bitmap, not a failure.
    if (!image || !g_library.HasPixels(image.get()) || g_library.GetWidth(image.get()) == 0) {
        bitmap.clear();
        return true;
    }
    // Has to come first: the depth, palette and scan lines used below have their usual meaning for
    // standard bitmaps only.
    if (!standard_type_make(image))
        return false;
    const int32_t own_bits = int32_t(g_library.GetBPP(image.get()));
    // Depth 0 keeps the picture's own. 48 and 64 bits are brought down to 24 and 32, the same
    // channels at 8 bits each.
    if (depth == 0)
        depth = own_bits;
    else if (depth == 48)
        depth = 24;
    else if (depth == 64)
        depth = 32;
    // Besides 8, 16, 24 and 32 only the picture's own depth is accepted, so a 4-bit image can stay
    // at 4 bits but a 24-bit one cannot be brought to 4.
    if (depth > 32 || (depth != 8 && depth != 16 && depth != 24 && depth != 32 && depth != own_bits))
        return false;
    Color transparent = COLOR_NONE;
    // The transparent colour is read now, because the conversions below can replace the palette it
    // comes from.
    const int32_t index = library_transparent_index(image.get());
    if (index >= 0 && unsigned(index) < g_library.GetColorsUsed(image.get())) {
        const RGBQUAD& q = g_library.GetPalette(image.get())[index];
        transparent = color_pack(q.rgbRed, q.rgbGreen, q.rgbBlue);
    }
    const Size own { int32_t(g_library.GetWidth(image.get())), int32_t(g_library.GetHeight(image.get())) };
    // Turns 0 and -1 in width and height into real sizes, so the limit on the next line is applied
    // to the size that will be allocated.
    const bool same_size = image_size_resolve(own, width, height);
    if (!size_allowed(width, height, limit))
        return false;
    String mask;
    // A mask matches the picture pixel for pixel, so it is made only when the size stays. At 32
    // bits the alpha channel carries the transparency and no mask is needed.
    if (same_size && depth <= 24) {
        if (own_bits == 32 && depth < 32)
            mask = mask_rows_make(image.get(), true, -1);
        else if (own_bits <= 8 && depth != own_bits && index >= 0)
            mask = mask_rows_make(image.get(), false, index);
    }
    // Depth is raised before rescaling, so the filter works with the richer colours, and lowered
    // after it, so a palette is built from the final pixels.
    if (own_bits < depth && !depth_convert(image, depth))
        return false;
    if (!same_size && !image_replace(image, g_library.Rescale(image.get(), width, height, FILTER_CATMULLROM)))
        return false;
    // Rescaling may change the depth by itself, for instance from a palette to full colours, so it
    // is compared again rather than assumed.
    if (int32_t(g_library.GetBPP(image.get())) != depth && !depth_convert(image, depth))
        return false;
    DibBitmap result;
    if (!result.create(width, height, depth))
        return false;
    // Library and bitmap rows are copied as one block, which is right only when both use the same
    // row length. The comparison also keeps the copy within both buffers.
    const int64_t library_size = int64_t { g_library.GetPitch(image.get()) } * height;
    if (library_size != result.pixels_length() || int32_t(g_library.GetWidth(image.get())) != width)
        return false;
    std::memcpy(result.pixels(), g_library.GetBits(image.get()), size_t(library_size));
    if (const RGBQUAD* palette = g_library.GetPalette(image.get())) {
        // Takes the smaller of the two palette sizes, so neither the library's palette nor the
        // bitmap's is overrun.
        const int32_t entries
            = std::min<int32_t>(int32_t(g_library.GetColorsUsed(image.get())), result.header().palette_count);
        for (int32_t i = 0; i < entries; ++i)
            result.palette_set(i, color_pack(palette[i].rgbRed, palette[i].rgbGreen, palette[i].rgbBlue));
    }
    // The index means something only while the pixels are still unblended palette numbers; after
    // rescaling or at a greater depth it is dropped. The transparent colour is kept in either
    // case.
    result.transparent_index_set(same_size && depth <= 8 ? index : -1);
    result.transparent_color_set(transparent);
    if (!mask.is_empty())
        result.mask_take(mask);
    // The result is handed over as the last step, so a failure on the way leaves the caller's
    // bitmap as it was.
    bitmap = std::move(result);
    return true;
}

Image image_from_dib(const DibBitmap& bitmap)
{
    if (bitmap.is_empty() || !bitmap.is_complete())
        return Image {};
    if (!library_start())
        return Image {};
    // Works on a copy, since the conversion to a BMP file changes the bytes it is given.
    String file = bitmap.dib();
    if (!dib_to_bmp_file(file))
        return Image {};
    const Memory memory = memory_open(file.data(), size_t(file.length()));
    if (!memory)
        return Image {};
    Image image(g_library.LoadFromMemory(FIF_BMP, memory.get(), 0));
    // The BMP carries no transparent index, so it is set again on the loaded image. It applies to
    // palettes only.
    if (image && bitmap.transparent_index_get() >= 0 && bitmap.bits() <= 8)
        g_library.SetTransparentIndex(image.get(), bitmap.transparent_index_get());
    return image;
}

bool library_encode(FIBITMAP* source, String& out, FREE_IMAGE_FORMAT format, int32_t flags)
{
    out.clear();
    // Conversions below work on a clone, which leaves the caller's image untouched.
    Image image(g_library.Clone(source));
    if (!image)
        return false;
    const unsigned bits = g_library.GetBPP(image.get());
    int save_flags = 0;
    if (format == FIF_JPEG) {
        // JPEG is saved from 24-bit colour here, so alpha is dropped and 16-bit pixels are
        // widened.
        if ((bits == 16 || bits == 32) && !image_replace(image, g_library.ConvertTo24Bits(image.get())))
            return false;
        // For JPEG the caller's flags go to the library, where they can carry the quality. For PNG
        // they only select quantizing, and for the other formats they have no effect.
        save_flags = flags | JPEG_OPTIMIZE | JPEG_BASELINE;
    } else if (format == FIF_PNG || format == FIF_TIFF) {
        if (bits == 16 && !image_replace(image, g_library.ConvertTo24Bits(image.get())))
            return false;
        if (format == FIF_PNG) {
            save_flags = PNG_Z_BEST_COMPRESSION;
            if (flags == IMAGE_PNG_QUANTIZE && !depth_convert(image, 8))
                return false;
        }
    } else if (format == FIF_GIF) {
        // GIF holds at most 256 colours, so deeper pictures are quantized.
        if (!depth_convert(image, 8))
            return false;
    }
    // A null buffer opens a stream that the library allocates and grows as it writes.
    Memory memory(g_library.OpenMemory(nullptr, 0));
    if (!memory || !g_library.SaveToMemory(format, image.get(), memory.get(), save_flags))
        return false;
    BYTE* data = nullptr;
    DWORD size = 0;
    // The pointer obtained here leads into the stream's own memory, so the bytes are copied out
    // before the stream closes at return.
    if (!g_library.AcquireMemory(memory.get(), &data, &size) || size == 0 || size > 0x7FFFFFFF)
        return false;
    out.assign_bytes(data, int32_t(size));
    return true;
}

const char* data_uri_subtype(int32_t code)
{
    // Code 0 means PNG. Codes without a case here, TIFF and PCX among them, give null, and
    // image_data_uri refuses them.
    switch (code) {
    case 0:
    case IMAGE_FORMAT_PNG:
        return "png";
    case IMAGE_FORMAT_BMP:
        return "bmp";
    case IMAGE_FORMAT_JPEG:
        return "jpeg";
    case IMAGE_FORMAT_GIF:
        return "gif";
    default:
        return nullptr;
    }
}

// Turns a decoded photograph upright by its EXIF orientation; returns the orientation applied (0 for
// none). The metadata itself was removed before decoding, so nothing can turn it twice.
int32_t image_orientation_apply(Image& image, int32_t orientation)
{
    if (!image)
        return 0;
    bool ok = true;
    // Positive angles turn counterclockwise, so orientation 6, which needs a clockwise quarter
    // turn, uses -90. The mirrored cases 5 and 7 are a quarter turn followed by a vertical flip:
    // for 5, pixel (x, y) goes to (y, width - 1 - x) and then to (y, x). Value 1 and unknown
    // values change nothing.
    switch (orientation) {
    case 2:
        ok = g_library.FlipHorizontal(image.get());
        break;
    case 3:
        ok = image_replace(image, g_library.Rotate(image.get(), 180, nullptr));
        break;
    case 4:
        ok = g_library.FlipVertical(image.get());
        break;
    case 5:
        ok = image_replace(image, g_library.Rotate(image.get(), 90, nullptr))
            && g_library.FlipVertical(image.get());
        break;
    case 6:
        ok = image_replace(image, g_library.Rotate(image.get(), -90, nullptr));
        break;
    case 7:
        ok = image_replace(image, g_library.Rotate(image.get(), -90, nullptr))
            && g_library.FlipVertical(image.get());
        break;
    case 8:
        ok = image_replace(image, g_library.Rotate(image.get(), 90, nullptr));
        break;
    default:
        return 0;
    }
    return ok ? orientation : 0;
}

// Decodes data of a known format. JPEG data loses its metadata segments first (their orientation is
// applied afterwards when asked for); icon data must pass the directory checks.
Image data_decode(
    FREE_IMAGE_FORMAT format, const void* bytes, size_t length, int flags, bool orient, int64_t limit)
{
    // An icon directory may be well formed and still hold no entries, which is refused here as
    // well.
    if (format == FIF_ICO) {
        IconDirectory directory;
        if (!directory.read(bytes, length) || directory.entries.empty())
            return Image {};
    }
    // Checked here, before the library allocates the pixels: the size the header declares must be within
    // the limit, and compressed data must be able to make that many pixels at all (the library would
    // allocate them and fill what the data lacks).
    const auto* data = static_cast<const uint8_t*>(bytes);
    image_file_internal::DeclaredSize declared;
    if (format == FIF_BMP)
        declared = image_file_internal::bmp_declared_size(data, length);
    else if (format == FIF_PNG)
        declared = image_file_internal::png_declared_size(data, length);
    else if (format == FIF_GIF)
        declared = image_file_internal::gif_declared_size(data, length);
    else if (format == FIF_JPEG)
        declared = image_file_internal::jpeg_declared_size(data, length);
    // A format whose declared size can be read must also yield one within the limit. Formats
    // without a reader above go on with the default value and depend on the checks in
    // memory_decode.
    if (declared.is_known && (!declared.is_present || !size_allowed(declared.width, declared.height, limit)))
        return Image {};
    // Holds the rewritten data for the rest of the function. The memory stream reads it in place,
    // so it has to live until decoding is done.
    String stripped;
    int32_t orientation = 0;
    if (format == FIF_JPEG) {
        // JPEG data whose metadata cannot be stripped is refused, not decoded as it came.
        if (!image_file_internal::jpeg_metadata_strip(
                static_cast<const uint8_t*>(bytes), length, stripped, orientation))
            return Image {};
        bytes = stripped.data();
        length = size_t(stripped.length());
    }
    // When the rewriting answers false, the BMP is decoded from its original bytes.
    if (format == FIF_BMP
        && image_file_internal::bmp_bitfields_to_plain(
            static_cast<const uint8_t*>(bytes), length, stripped)) {
        bytes = stripped.data();
        length = size_t(stripped.length());
    }
    const Memory memory = memory_open(bytes, length);
    if (!memory)
        return Image {};
    Image image = memory_decode(format, memory.get(), flags, limit);
    if (image && orient && orientation != 0)
        image_orientation_apply(image, orientation);
    return image;
}

Image memory_read(const void* bytes, size_t length, int flags, FREE_IMAGE_FORMAT* found, int64_t limit)
{
    if (!library_start())
        return Image {};
    const Memory memory = memory_open(bytes, length);
    if (!memory)
        return Image {};
    const FREE_IMAGE_FORMAT format = g_library.GetFileTypeFromMemory(memory.get(), 0);
    // The detected format is reported even if reading fails afterwards. It stays untouched when
    // the library did not start or the bytes were refused.
    if (found)
        *found = format;
    if (format == FIF_UNKNOWN || !g_library.FIFSupportsReading(format))
        return Image {};
    return data_decode(format, bytes, length, flags, true, limit);
}

} // namespace

// ---- Formats and sizes ---------------------------------------------------------------------------

void image_pixels_limit_set(int64_t pixels)
{
    // Zero or a negative number brings back the default; larger requests are capped at
    // IMAGE_PIXELS_MAX. The value is atomic, so it can be set while other threads load.
    g_pixels_limit = pixels <= 0 ? IMAGE_PIXELS_DEFAULT : std::min(pixels, IMAGE_PIXELS_MAX);
}

int32_t image_format_to_library(int32_t code)
{
    switch (code) {
    case IMAGE_FORMAT_BMP:
        return FIF_BMP;
    case IMAGE_FORMAT_JPEG:
        return FIF_JPEG;
    case IMAGE_FORMAT_GIF:
        return FIF_GIF;
    case IMAGE_FORMAT_PNG:
        return FIF_PNG;
    case IMAGE_FORMAT_TIFF:
        return FIF_TIFF;
    case IMAGE_FORMAT_PCX:
        return FIF_PCX;
    default:
        // The same number as the library's FIF_UNKNOWN, so the result can be cast to its format
        // type directly.
        return -1;
    }
}

int32_t image_format_from_library(int32_t format)
{
    switch (format) {
    case FIF_BMP:
        return IMAGE_FORMAT_BMP;
    case FIF_JPEG:
        return IMAGE_FORMAT_JPEG;
    case FIF_GIF:
        return IMAGE_FORMAT_GIF;
    case FIF_PNG:
        return IMAGE_FORMAT_PNG;
    case FIF_TIFF:
        return IMAGE_FORMAT_TIFF;
    case FIF_PCX:
        return IMAGE_FORMAT_PCX;
    default:
        return IMAGE_FORMAT_UNKNOWN;
    }
}

bool image_size_resolve(Size image, int32_t& width, int32_t& height)
{
    // A zero side is replaced first, so that a -1 on the other side then scales from the picture's
    // own measure.
    if (width == 0)
        width = image.width;
    if (height == 0)
        height = image.height;
    // Products are formed in 64 bits and capped at INT32_MAX, so an extreme shape cannot wrap
    // around.
    const uint64_t w = uint32_t(image.width), h = uint32_t(image.height);
    if (width == -1 && height == -1) {
        width = image.width;
        height = image.height;
    } else if (width == -1) {
        // The side given as -1 follows the proportions, rounded down. For a 400 x 300 picture and
        // a width of 200, the height becomes 300 * 200 / 400 = 150. A very flat picture can come
        // out as 0, which size_allowed later refuses.
        width = h ? int32_t(std::min<uint64_t>(w * uint32_t(height) / h, INT32_MAX)) : 0;
    } else if (height == -1) {
        height = w ? int32_t(std::min<uint64_t>(h * uint32_t(width) / w, INT32_MAX)) : 0;
    }
    // True means that no rescaling is needed.
    return width == image.width && height == image.height;
}

// ---- Icon directories ----------------------------------------------------------------------------

bool IconDirectory::read(const void* bytes, size_t length)
{
    // Both lists are emptied first and again on a bad entry, so a failed read leaves none from
    // this or an earlier call.
    entries.clear();
    images.clear();
    const auto* p = static_cast<const uint8_t*>(bytes);
    if (!p || length < 6)
        return false;
    type = read16(p + 2);
    const uint16_t count = read16(p + 4);
    // The first word must be 0 and the type 1 (icon) or 2 (cursor). The whole table must lie
    // within the data: 3 entries need 6 + 3 * 16 = 54 bytes.
    if (read16(p) != 0 || (type != 1 && type != 2) || count > COUNT_MAX || 6 + size_t { count } * 16 > length)
        return false;
    for (uint16_t i = 0; i < count; ++i) {
        const uint8_t* e = p + 6 + size_t { i } * 16;
        IconDirectoryEntry entry;
        entry.width = e[0];
        entry.height = e[1];
        entry.color_count = e[2];
        entry.planes = read16(e + 4);
        entry.bit_count = read16(e + 6);
        entry.byte_size = read32(e + 8);
        entry.file_offset = read32(e + 12);
        // The offset is checked before the subtraction, which then cannot go below zero. Adding
        // offset and size instead could wrap in 32 bits. One bad entry rejects the whole
        // directory.
        if (entry.byte_size == 0 || entry.file_offset > length || entry.byte_size > length - entry.file_offset
            || entry.byte_size > 0x7FFFFFFF || !icon_image_valid(entry, p + entry.file_offset)) {
            entries.clear();
            images.clear();
            return false;
        }
        String image;
        // Each image is copied, so the directory does not depend on the input bytes afterwards.
        // The two lists run in step: images[i] belongs to entries[i].
        image.assign_bytes(p + entry.file_offset, int32_t(entry.byte_size));
        entries.push_back(entry);
        images.push_back(std::move(image));
    }
    return true;
}

int32_t IconDirectory::best_entry_get() const
{
    int32_t best = -1, best_score = -1;
    for (size_t i = 0; i < entries.size(); ++i) {
        const int32_t score = icon_score(entries[i]);
        // The strict comparison lets the first of several equal entries win. An empty directory
        // gives -1.
        if (score > best_score) {
            best_score = score;
            best = int32_t(i);
        }
    }
    return best;
}

// ---- Loading -------------------------------------------------------------------------------------

bool image_load_file(
    const String& path, DibBitmap& bitmap, int32_t width, int32_t height, int32_t depth, int64_t pixels_most)
{
    String wide;
    return path_to_wide(path, wide) && image_load_file_wide(wide, bitmap, width, height, depth, pixels_most);
}

bool image_load_file_wide(
    const String& path, DibBitmap& bitmap, int32_t width, int32_t height, int32_t depth, int64_t pixels_most)
{
    const int64_t limit = pixels_limit_for(pixels_most);
    int flags = 0;
    const int32_t dot = extension_index_wide(path);
    // The alpha flag is set for icons asked for at 32 bits. At other depths the library's plain
    // decoding is kept.
    if (depth == 32 && dot >= 0) {
        String extension = ascii_of_wide(path.mid_wide(dot + 1, 0x7FFFFFFF));
        extension.lowercase_ascii();
        if (std::strcmp(extension.data(), "ico") == 0)
            flags |= LIBRARY_FLAG_ICO_MAKEALPHA;
    }
    Image image = file_read(path, flags, limit);
    // When reading fails, image_to_dib is not reached and the bitmap keeps its former contents.
    return image && image_to_dib(std::move(image), bitmap, width, height, depth, limit);
}

bool image_load_page(const String& path_wide, int32_t page, DibBitmap& bitmap, int32_t width, int32_t height,
    int32_t depth, int64_t pixels_most)
{
    const int64_t limit = pixels_limit_for(pixels_most);
    if (!library_start())
        return false;
    String bytes;
    if (file_read_all_wide(path_wide, bytes) != 0)
        return false;
    const Memory memory = memory_open(bytes.data(), size_t(bytes.length()));
    if (!memory)
        return false;
    // The format comes from the contents here; the file's extension plays no part, unlike in
    // file_read.
    const FREE_IMAGE_FORMAT format = g_library.GetFileTypeFromMemory(memory.get(), 0);
    if (format == FIF_UNKNOWN)
        return false;
    // The directory is read only as a check on the data; the page number goes to the library as
    // given, counted from 0.
    if (format == FIF_ICO) {
        IconDirectory directory;
        if (!directory.read(bytes.data(), size_t(bytes.length())))
            return false;
    }
    Image image = page_decode(format, memory.get(), page, format_flags(format, 0), limit);
    return image && image_to_dib(std::move(image), bitmap, width, height, depth, limit);
}

bool image_load_memory(const void* bytes, size_t length, DibBitmap& bitmap, int32_t width, int32_t height,
    int32_t depth, int32_t* format, int64_t pixels_most)
{
    const int64_t limit = pixels_limit_for(pixels_most);
    FREE_IMAGE_FORMAT found = FIF_UNKNOWN;
    Image image = memory_read(bytes, length, 0, &found, limit);
    // Reported before the result is known, so a caller can learn the format of a picture that
    // failed to decode. Unrecognised data gives IMAGE_FORMAT_UNKNOWN.
    if (format)
        *format = image_format_from_library(found);
    return image && image_to_dib(std::move(image), bitmap, width, height, depth, limit);
}

bool image_icon_load_memory(const void* bytes, size_t length, int32_t size, DibBitmap& bitmap)
{
    if (!library_start())
        return false;
    IconDirectory directory;
    // Cursors are refused; only type 1 is an icon.
    if (size <= 0 || !directory.read(bytes, length) || directory.type != 1)
        return false;
    int32_t chosen = -1;
    for (size_t i = 0; i < directory.entries.size(); ++i) {
        const IconDirectoryEntry& e = directory.entries[i];
        // Looks for an entry of exactly the wanted size. Candidates then share one area, so the
        // score picks the deepest, and the first of equals stays.
        if ((e.width ? e.width : 256) == size && (e.height ? e.height : 256) == size
            && (chosen < 0 || icon_score(e) > icon_score(directory.entries[size_t(chosen)])))
            chosen = int32_t(i);
    }
    // Without an exact match the best entry is taken and scaled: asked for 24 with 16 and 48 at
    // hand, the 48 is reduced.
    if (chosen < 0)
        chosen = directory.best_entry_get();
    if (chosen < 0)
        return false;
    const Memory memory = memory_open(bytes, length);
    if (!memory)
        return false;
    const int64_t limit = pixels_limit_for(0);
    Image image = page_decode(FIF_ICO, memory.get(), chosen, LIBRARY_FLAG_ICO_MAKEALPHA, limit);
    return image && image_to_dib(std::move(image), bitmap, size, size, 32, limit);
}

bool image_load_memory(const String& bytes, DibBitmap& bitmap, int32_t width, int32_t height, int32_t depth,
    int32_t* format, int64_t pixels_most)
{
    return image_load_memory(
        bytes.data(), size_t(bytes.length()), bitmap, width, height, depth, format, pixels_most);
}

bool image_resource_load(int32_t id, DibBitmap& bitmap, int32_t width, int32_t height, int32_t depth)
{
    const uint8_t* bytes = nullptr;
    size_t length = 0;
    // The short-circuit keeps the loader from running on the null pointer when the resource is not
    // found.
    return program_resource_find(RESOURCE_TYPE_BINARY, id, &bytes, &length)
        && image_load_memory(bytes, length, bitmap, width, height, depth);
}

int32_t image_page_count(const void* bytes, size_t length)
{
    if (!library_start())
        return 0;
    const Memory memory = memory_open(bytes, length);
    if (!memory)
        return 0;
    const FREE_IMAGE_FORMAT format = g_library.GetFileTypeFromMemory(memory.get(), 0);
    if (format == FIF_UNKNOWN)
        return 0;
    // Icon data has to pass the directory checks before the library opens it, just as it does for
    // loading.
    if (format == FIF_ICO) {
        IconDirectory directory;
        if (!directory.read(bytes, length))
            return 0;
    }
    // Format detection read from the stream, so it is rewound first. Counting needs no pixels,
    // hence the header-only flag.
    g_library.SeekMemory(memory.get(), 0, SEEK_SET);
    FIMULTIBITMAP* multi = g_library.LoadMultiBitmapFromMemory(format, memory.get(), FIF_LOAD_NOPIXELS);
    if (!multi)
        return 0;
    const int32_t count = g_library.GetPageCount(multi);
    g_library.CloseMultiBitmap(multi, 0);
    return std::max(0, count);
}

int32_t image_page_count_wide(const String& path_wide)
{
    String bytes;
    if (file_read_all_wide(path_wide, bytes) != 0)
        return 0;
    return image_page_count(bytes.data(), size_t(bytes.length()));
}

String image_library_version()
{
    if (!library_start())
        return String();
    return String(g_library.GetVersion());
}

// ---- Encoding ------------------------------------------------------------------------------------

bool image_encode(String& out, const DibBitmap& bitmap, const char* name, int32_t flags)
{
    out.clear();
    if (bitmap.is_empty() || !name)
        return false;
    if (!library_start())
        return false;
    const FREE_IMAGE_FORMAT format = format_of_name(name);
    // Formats the library can write come first. The name is used only to choose the format, so a
    // full path and a bare "png" both work.
    if (format != FIF_UNKNOWN && g_library.FIFSupportsWriting(format)) {
        const Image image = image_from_dib(bitmap);
        return image && library_encode(image.get(), out, format, flags);
    }
    // Not a writable library format: the text after the last dot, or the whole name, is compared
    // with "html", and the picture is then written as an img tag with an embedded PNG.
    const char* dot = std::strrchr(name, '.');
    String extension(dot ? dot + 1 : name);
    extension.lowercase_ascii();
    if (std::strcmp(extension.data(), "html") == 0)
        return image_html_tag(bitmap, out, IMAGE_FORMAT_PNG, 0);
    return false;
}

bool image_encode_wide(String& out, const DibBitmap& bitmap, const String& name_wide, int32_t flags)
{
    String name;
    wide_to_path(name_wide, name, 0);
    return image_encode(out, bitmap, name.data(), flags);
}

bool image_save_wide(const String& path_wide, const DibBitmap& bitmap, int32_t flags)
{
    String bytes;
    // The picture is encoded completely before the file is written, so a failed encoding leaves an
    // existing file alone.
    return image_encode_wide(bytes, bitmap, path_wide, flags) && file_write_all_wide(path_wide, bytes) == 0;
}

bool image_save(const String& path, const DibBitmap& bitmap, int32_t flags)
{
    String wide;
    return path_to_wide(path, wide) && image_save_wide(wide, bitmap, flags);
}

bool image_data_uri(const DibBitmap& bitmap, String& out, int32_t code, int32_t flags)
{
    out.clear();
    const char* subtype = data_uri_subtype(code);
    if (!subtype)
        return false;
    if (!library_start())
        return false;
    const Image image = image_from_dib(bitmap);
    String bytes;
    // Code 0 becomes PNG here as it does in data_uri_subtype, so the announced type and the
    // encoded bytes agree.
    const auto format = FREE_IMAGE_FORMAT(image_format_to_library(code == 0 ? IMAGE_FORMAT_PNG : code));
    if (!image || !library_encode(image.get(), bytes, format, flags))
        return false;
    // Line breaks do not belong inside a data URI, so the text is kept in one piece.
    base64_encode_in_place(bytes, Base64Lines::Unbroken);
    out = "data:image/";
    out.append_format("%s;base64,", subtype);
    out.append_bytes(bytes.data(), bytes.length());
    return true;
}

bool image_html_tag(const DibBitmap& bitmap, String& out, int32_t code, int32_t flags, int32_t width,
    int32_t height, const char* attributes)
{
    String uri;
    if (!image_data_uri(bitmap, uri, code, flags)) {
        // On failure the output is emptied, so that text from an earlier use does not pass for a
        // tag.
        out.clear();
        return false;
    }
    out = "<img src=\"";
    out.append_bytes(uri.data(), uri.length());
    out.append_format("\" border=0");
    // A negative size leaves the attribute out. The numbers affect only how the tag is shown; the
    // embedded picture keeps its own size.
    if (width >= 0)
        out.append_format(" width=%d", width);
    if (height >= 0)
        out.append_format(" height=%d", height);
    // Inserted as given, so the caller has to supply complete, already quoted attributes.
    if (attributes && *attributes)
        out.append_format(" %s", attributes);
    out.append_format(">");
    return true;
}

bool image_is_extension(const char* extension)
{
    if (!extension)
        return false;
    // Accepts "png" and ".png" alike, in upper or lower case.
    if (*extension == '.')
        ++extension;
    String lower(extension);
    lower.lowercase_ascii();
    // A fixed list, so the question can be answered without loading the library; a match does not
    // promise that the library can read the file.
    for (const char* known :
        { "jpg", "jpeg", "gif", "bmp", "png", "ico", "tif", "tiff", "pcx", "tga", "pcc", "mng" })
        if (std::strcmp(lower.data(), known) == 0)
            return true;
    return false;
}

bool image_is_extension_wide(const String& extension_wide)
{
    // Characters outside ASCII become question marks, which match none of the known names.
    return image_is_extension(ascii_of_wide(extension_wide).data());
}

#undef IMAGE_LIBRARY_FUNCTIONS
