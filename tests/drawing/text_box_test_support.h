#pragma once
// Made-up fonts for the text box tests.

#include "framework/drawing/canvas.h"
#include "framework/drawing/font_data.h"
#include "framework/drawing/text_box.h"
#include "tests/os/gdi_test_support.h"

namespace drawing_test {

// A canvas whose font table already holds made-up fonts for the box's face: every character 10 pixels
// wide (12 in bold), a space 5, line height 20. The box finds them by their keys and never realises a
// real font, so the layout is exact.
class FakeFonts {
public:
    explicit FakeFonts(int width = 8, int height = 8)
        : surface(width, height)
    {
        canvas.hdc_set(surface.dc());
        for (uint32_t flags = 0; flags <= (FONT_BOLD | FONT_ITALIC | FONT_UNDERLINE); ++flags)
            for (double size : { 11.0, 11.0 * 0.75, 11.0 * 1.25 })
                add(flags, size);
    }
    FontData* add(uint32_t flags, double size)
    {
        FontSpec spec(String("Fake"), size, flags);
        FontData* f = canvas.font_table_get().add(spec.key_get(false, canvas.font_quality_get()));
        f->spec = spec;
        f->metrics_filled = true;
        f->height = 20;
        f->ave_char_width = 10;
        const int32_t w = (flags & FONT_BOLD) ? 12 : 10;
        for (int i = 0; i < 256; ++i) {
            f->abc[i] = AbcWidth { 0, w, 0 };
            f->widths[i] = w;
        }
        f->abc[' '] = AbcWidth { 0, 5, 0 };
        f->widths[' '] = 5;
        return f;
    }
    void attach(TextBox& box) const
    {
        box.canvas_set(const_cast<Canvas*>(&canvas));
        box.font_set(FontSpec(String("Fake"), 11, 0));
    }

    os::test::TestSurface surface;
    Canvas canvas;
};

} // namespace drawing_test
