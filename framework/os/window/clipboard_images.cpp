// Clipboard images between the framework's device-independent bitmaps (a header, its masks and palette,
// then the pixel rows) and what other programs exchange: BMP files (the same bytes after a 14-byte file
// header) and PNG files (through Cairo).

#include "framework/os/drawing/gdi_internal.h"
#include "framework/os/window/window_system_internal.h"

#include <algorithm>
#include <cairo.h>
#include <cstring>

namespace os::detail {

namespace {

    constexpr std::size_t FILE_HEADER_SIZE = 14;
    constexpr std::size_t INFO_HEADER_SIZE = 40;

    // Little-endian on any host. The cast to unsigned char stops bytes from 0x80 up being
    // sign-extended into the higher ones. The caller must make sure that four bytes exist at the
    // offset.
    std::uint32_t read32(std::string_view bytes, std::size_t at)
    {
        auto b = [&](std::size_t i) { return std::uint32_t(static_cast<unsigned char>(bytes[at + i])); };
        return b(0) | b(1) << 8 | b(2) << 16 | b(3) << 24;
    }

    void write32(std::string& out, std::uint32_t value)
    {
        for (int i = 0; i < 4; ++i)
            out += char((value >> (8 * i)) & 0xFF);
    }

    void write16(std::string& out, std::uint16_t value)
    {
        out += char(value & 0xFF);
        out += char(value >> 8);
    }

    // The format of a whole DIB, checked to hold all its rows.
    bool dib_parse(std::string_view dib, gdi::DibFormat& format)
    {
        // After this check callers read up to pixel_offset + image_size() without testing again.
        // Bytes after the rows are allowed and ignored.
        return gdi::dib_format_parse(dib.data(), dib.size(), format) && format.height > 0
            && format.pixel_offset + format.image_size() <= dib.size();
    }

    // Cairo delivers the PNG in pieces, one call each, so every piece is appended to the string
    // behind closure.
    cairo_status_t png_write(void* closure, const unsigned char* data, unsigned int length)
    {
        static_cast<std::string*>(closure)->append(reinterpret_cast<const char*>(data), length);
        return CAIRO_STATUS_SUCCESS;
    }

    // The read position never passes the end of bytes, so the subtraction in png_read cannot wrap.
    struct PngSource {
        std::string_view bytes;
        std::size_t at = 0;
    };

    // Cairo expects exactly the length it asks for. A truncated PNG therefore fails here instead
    // of leaving part of the buffer unfilled.
    cairo_status_t png_read(void* closure, unsigned char* data, unsigned int length)
    {
        auto* source = static_cast<PngSource*>(closure);
        if (source->bytes.size() - source->at < length)
            return CAIRO_STATUS_READ_ERROR;
        std::memcpy(data, source->bytes.data() + source->at, length);
        source->at += length;
        return CAIRO_STATUS_SUCCESS;
    }

} // namespace

std::optional<std::string> dib_to_bmp_file(std::string_view dib)
{
    gdi::DibFormat format;
    if (!dib_parse(dib, format))
        return std::nullopt;
    // A 2 by 2 bitmap of 32 bits with a 40-byte header and no palette gives 14 + 40 + 16 = 70
    // bytes, with its pixels at 54. The size field has 32 bits, so a larger file is refused.
    std::size_t size = FILE_HEADER_SIZE + format.pixel_offset + format.image_size();
    if (size > 0xFFFFFFFFu)
        return std::nullopt;
    std::string file = "BM";
    write32(file, std::uint32_t(size));
    write32(file, 0);
    write32(file, std::uint32_t(FILE_HEADER_SIZE + format.pixel_offset));
    file.append(dib.substr(0, format.pixel_offset + format.image_size()));
    return file;
}

std::optional<std::string> bmp_file_to_dib(std::string_view file)
{
    // The length test comes first: it also covers the four bytes read at offset 10 below.
    if (file.size() < FILE_HEADER_SIZE || file.substr(0, 2) != "BM")
        return std::nullopt;
    std::size_t pixels_at = read32(file, 10);
    std::string_view info = file.substr(FILE_HEADER_SIZE);
    gdi::DibFormat format;
    if (!gdi::dib_format_parse(info.data(), info.size(), format) || format.height <= 0)
        return std::nullopt;
    // The rows start where the file header says, which may leave a gap after the palette.
    if (pixels_at < FILE_HEADER_SIZE + format.pixel_offset || pixels_at > file.size()
        || file.size() - pixels_at < format.image_size())
        return std::nullopt;
    // The rows are moved up against the palette, because a DIB has no field for where they start.
    // If the header and palette end at 54 and the file puts the pixels at 64, the ten bytes
    // between are left out.
    std::string dib(info.substr(0, format.pixel_offset));
    dib.append(file.substr(pixels_at, format.image_size()));
    return dib;
}

std::optional<std::string> dib_to_png(std::string_view dib)
{
    gdi::DibFormat format;
    if (!dib_parse(dib, format))
        return std::nullopt;
    cairo_surface_t* surface = cairo_image_surface_create(CAIRO_FORMAT_ARGB32, format.width, format.height);
    // Cairo reports failure through the status of the surface and does not return null; the failed
    // surface is still released.
    if (cairo_surface_status(surface) != CAIRO_STATUS_SUCCESS) {
        cairo_surface_destroy(surface);
        return std::nullopt;
    }
    // Alpha counts only when some pixel has it; bitmaps without alpha leave the fourth byte zero.
    bool has_alpha = false;
    std::vector<std::uint32_t> row(std::size_t(format.width));
    // The first pass only looks for alpha and stops after the first row that has some. It has to
    // finish before any pixel is written, since the answer decides how every pixel of the image is
    // treated.
    for (int y = 0; y < format.height && !has_alpha; ++y) {
        gdi::dib_row_decode(
            format, gdi::dib_row(format, dib.data() + format.pixel_offset, y), row.data(), 0, format.width);
        for (std::uint32_t pixel : row)
            has_alpha = has_alpha || (pixel >> 24) != 0;
    }
    // Cairo requires a flush before its pixels are touched directly and cairo_surface_mark_dirty
    // afterwards.
    cairo_surface_flush(surface);
    unsigned char* data = cairo_image_surface_get_data(surface);
    int stride = cairo_image_surface_get_stride(surface);
    for (int y = 0; y < format.height; ++y) {
        gdi::dib_row_decode(
            format, gdi::dib_row(format, dib.data() + format.pixel_offset, y), row.data(), 0, format.width);
        // The stride counts bytes, so the row address is worked out before the cast to 32-bit
        // pixels.
        auto* out = reinterpret_cast<std::uint32_t*>(data + std::ptrdiff_t(y) * stride);
        for (int x = 0; x < format.width; ++x) {
            std::uint32_t pixel = row[std::size_t(x)];
            std::uint32_t alpha = has_alpha ? pixel >> 24 : 0xFF;
            // Cairo stores colours multiplied by alpha; adding 127 rounds to the nearest value.
            // Channel 200 with alpha 128 gives (25600 + 127) / 255 = 100, and alpha 255 leaves the
            // channel as it was.
            auto premultiply
                = [&](int shift) { return (((pixel >> shift) & 0xFF) * alpha + 127) / 255 << shift; };
            out[x] = alpha << 24 | premultiply(16) | premultiply(8) | premultiply(0);
        }
    }
    cairo_surface_mark_dirty(surface);
    std::string png;
    cairo_status_t status = cairo_surface_write_to_png_stream(surface, png_write, &png);
    cairo_surface_destroy(surface);
    if (status != CAIRO_STATUS_SUCCESS)
        return std::nullopt;
    return png;
}

std::optional<std::string> png_to_dib(std::string_view png)
{
    PngSource source { png, 0 };
    cairo_surface_t* surface = cairo_image_surface_create_from_png_stream(png_read, &source);
    if (cairo_surface_status(surface) != CAIRO_STATUS_SUCCESS) {
        cairo_surface_destroy(surface);
        return std::nullopt;
    }
    // Whatever the PNG holds, Cairo gives 32-bit pixels; they become a bottom-up 32-bit bitmap with
    // straight alpha in the fourth byte.
    cairo_surface_t* argb = surface;
    // A PNG without alpha may arrive in another format. Painting it onto an ARGB32 surface with
    // the SOURCE operator copies the pixels and makes them opaque. The first surface is then
    // released and argb is the only one left to destroy.
    if (cairo_image_surface_get_format(surface) != CAIRO_FORMAT_ARGB32) {
        argb = cairo_image_surface_create(CAIRO_FORMAT_ARGB32, cairo_image_surface_get_width(surface),
            cairo_image_surface_get_height(surface));
        cairo_t* cr = cairo_create(argb);
        cairo_set_source_surface(cr, surface, 0, 0);
        cairo_set_operator(cr, CAIRO_OPERATOR_SOURCE);
        cairo_paint(cr);
        cairo_destroy(cr);
        cairo_surface_destroy(surface);
    }
    cairo_surface_flush(argb);
    int width = cairo_image_surface_get_width(argb), height = cairo_image_surface_get_height(argb);
    int stride = cairo_image_surface_get_stride(argb);
    const unsigned char* data = cairo_image_surface_get_data(argb);
    std::string dib;
    // The data pointer is null if the converted surface could not be made; dib then stays empty
    // and the result is nullopt.
    if (data && width > 0 && height > 0) {
        dib.reserve(INFO_HEADER_SIZE + std::size_t(width) * std::size_t(height) * 4);
        write32(dib, std::uint32_t(INFO_HEADER_SIZE));
        write32(dib, std::uint32_t(width));
        write32(dib, std::uint32_t(height));
        write16(dib, 1); // planes
        write16(dib, 32); // bits per pixel
        write32(dib, BI_RGB);
        write32(dib, std::uint32_t(std::size_t(width) * std::size_t(height) * 4));
        for (int i = 0; i < 4; ++i)
            write32(dib, 0); // resolution, colours
        // The positive height in the header means bottom-up rows, so the last row is written
        // first.
        for (int y = height - 1; y >= 0; --y) {
            const auto* in = reinterpret_cast<const std::uint32_t*>(data + std::ptrdiff_t(y) * stride);
            for (int x = 0; x < width; ++x) {
                std::uint32_t pixel = in[x];
                std::uint32_t alpha = pixel >> 24;
                // Undoes the multiplication: 100 with alpha 128 gives (25500 + 64) / 128 = 199, so
                // a round trip may lose one step. Alpha 0 is answered separately to avoid dividing
                // by zero, and the limit of 255 keeps a channel larger than its alpha from
                // spilling into the next one.
                auto straight = [&](int shift) {
                    std::uint32_t c = (pixel >> shift) & 0xFF;
                    return alpha == 0 ? 0u
                                      : std::min<std::uint32_t>(255, (c * 255 + alpha / 2) / alpha) << shift;
                };
                write32(dib, alpha << 24 | straight(16) | straight(8) | straight(0));
            }
        }
    }
    cairo_surface_destroy(argb);
    if (dib.empty())
        return std::nullopt;
    return dib;
}

} // namespace os::detail
