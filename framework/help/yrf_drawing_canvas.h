#pragma once

#include "framework/help/yrf_canvas.h"

class Canvas;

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
    Canvas& m_canvas;
};
