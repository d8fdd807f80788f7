// Fonts are pushed and popped again at once: the canvas's font table keeps the measured font. Topics
// switch between a handful of fonts many times, so the fonts measured are remembered by their specs.

#include "framework/help/yrf_drawing_canvas.h"

#include "framework/drawing/canvas.h"
#include "framework/drawing/dib_bitmap.h"
#include "framework/drawing/font_data.h"
#include "framework/drawing/font_resource.h"
#include "framework/drawing/font_table.h"
#include "framework/drawing/image_file.h"
#include "framework/help/yrf_document.h"

#include <cmath>

bool YRFDrawingCanvas::font_face_installed(const String& face)
{
    return font_installed(face);
}

// Rounds to the nearest integer, so 143.6 becomes 144. YRFDocument::format_begin takes half of
// this value as the tab distance.
int32_t YRFDrawingCanvas::dpi_x_scaled()
{
    return int32_t(std::lround(m_canvas.dpi_x_scaled_get()));
}

bool YRFDrawingCanvas::image_dib_to_png(const String& dib, String& png)
{
    DibBitmap bitmap;
    if (!bitmap.memory_load(dib.data(), size_t(dib.length())))
        return false;
    return image_encode(png, bitmap, "png");
}

YRFImageResult YRFDrawingCanvas::image_file_png(const String& path, bool reduce, String& png)
{
    DibBitmap bitmap;
    // A file that cannot be loaded at first is reported as unreadable; failures after that point
    // count as not converted.
    if (!image_load_file(path, bitmap))
        return YRF_IMAGE_UNREADABLE;
    if (reduce) {
        int32_t width = 0;
        int32_t height = 0;
        yrf_image_reduced_size(bitmap.width(), bitmap.height(), width, height);
        if (width != bitmap.width() || height != bitmap.height()) {
            DibBitmap reduced;
            // The file is loaded a second time at the target size, and only when that size differs
            // from the image's own.
            if (!image_load_file(path, reduced, width, height))
                return YRF_IMAGE_NOT_CONVERTED;
            // A reduced image with 32 bits per pixel is flattened onto white. An image that keeps
            // its size is encoded as loaded.
            if (reduced.bits() == 32) {
                DibBitmap flat;
                if (!reduced.flatten(&flat, Color(0xFFFFFF)))
                    return YRF_IMAGE_NOT_CONVERTED;
                reduced = std::move(flat);
            }
            bitmap = std::move(reduced);
        }
    }
    return image_encode(png, bitmap, "png") ? YRF_IMAGE_OK : YRF_IMAGE_NOT_CONVERTED;
}

bool YRFDrawingCanvas::image_to_dib(const String& image, String& dib)
{
    DibBitmap bitmap;
    if (!image_load_memory(image, bitmap))
        return false;
    dib = bitmap.dib();
    return true;
}

// Faces are compared byte by byte, so "Arial" and "arial" count as different fonts. That costs at
// most a second measurement.
bool yrf_same_font(const FontSpec& a, const FontSpec& b)
{
    return a.size == b.size && a.flags == b.flags && a.charset == b.charset && a.orientation == b.orientation
        && a.escapement == b.escapement && string_bytes_equal(a.face, b.face);
}

// Must run before m_measured is read, since its pointers belong to the font table. Going from 5
// fonts to 3 drops the list, while growing from 5 to 6 keeps it. A canvas without a table counts
// as null with 0 fonts.
void YRFDrawingCanvas::measured_check()
{
    const FontTable* table = m_canvas.font_table_count() > 0 ? &m_canvas.font_table_current() : nullptr;
    const int32_t count = table ? table->count() : 0;
    if (table != m_table || count < m_table_count)
        m_measured.clear();
    m_table = table;
    m_table_count = count;
}

const FontData* YRFDrawingCanvas::font_measure(const FontSpec& spec)
{
    measured_check();
    for (const Measured& measured : m_measured) {
        if (yrf_same_font(measured.spec, spec))
            return measured.font;
    }
    FontData* font = m_canvas.font_push(spec, true);
    if (!font)
        return nullptr;
    m_canvas.font_pop();
    // The push may have made the table or changed its count, so the state is recorded again before
    // the font is remembered. Otherwise the next call could see a new table and drop the entry
    // just added.
    measured_check();
    // A font without metrics is not remembered, so a later call with the same spec tries again.
    if (!font->metrics_filled)
        return nullptr;
    m_measured.push_back(Measured { spec, font });
    return font;
}
