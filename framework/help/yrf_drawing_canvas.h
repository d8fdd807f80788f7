#pragma once

#include "framework/drawing/font_spec.h"
#include "framework/help/yrf_canvas.h"

#include <vector>

class Canvas;
class FontTable;

// The measuring canvas of a help document over a drawing-layer canvas: fonts are made and measured on
// it in its current mapping (the owner maps it to layout units first), images go through the image
// library. The canvas is borrowed and must outlive this object.
class YRFDrawingCanvas final : public YRFCanvas {
public:
    explicit YRFDrawingCanvas(Canvas& canvas)
        : m_canvas(canvas)
    {
    }

    Canvas& canvas() const { return m_canvas; }

    bool font_face_installed(const String& face) override;
    int32_t dpi_x_scaled() override;
    bool image_dib_to_png(const String& dib, String& png) override;
    YRFImageResult image_file_png(const String& path, bool reduce, String& png) override;
    bool image_to_dib(const String& image, String& dib) override;
    const FontData* font_measure(const FontSpec& spec) override;

private:
    // The fonts measured so far, found again without building their keys. The canvas's font table owns
    // them; the list is dropped when that table is another one or holds fewer fonts than last seen
    // (cleared, or trimmed when fonts ran out).
    struct Measured {
        FontSpec spec;
        const FontData* font = nullptr;
    };
    void measured_check();

    Canvas& m_canvas;
    std::vector<Measured> m_measured;
    const FontTable* m_table = nullptr;
    int32_t m_table_count = 0;
};
