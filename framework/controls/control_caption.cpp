// The caption strip of editboxes, listboxes and trees.

#include "framework/controls/control_caption.h"

#include "framework/controls/control.h"
#include "framework/controls/window.h"
#include "framework/drawing/canvas.h"
#include "framework/drawing/command_image.h"
#include "framework/drawing/interface_colors.h"
#include "framework/drawing/interface_settings.h"
#include "framework/drawing/surface.h"
#include "framework/skins/skin_colors.h"

#include <algorithm>
#include <cmath>

namespace {

// Converts a multiple of the control font size to whole canvas pixels, rounding once at the end:
// with a font of 16 pixels, 0.1 gives 1.6 and so 2.
int32_t em_pixels(const Canvas& canvas, double em)
{
    return int32_t(std::lround(canvas.points_to_pixels(setting_get_double(SETTING_CONTROL_FONT_SIZE)) * em));
}

} // namespace

ControlCaption::ControlCaption(ControlCaptionKind kind)
{
    // A kind outside these three keeps the editbox ids that the member initialisers supply.
    switch (kind) {
    case CAPTION_EDITBOX:
        m_background_id = 84;
        m_text_id = 85;
        break;
    case CAPTION_LISTBOX:
        m_background_id = 34;
        m_text_id = 35;
        break;
    case CAPTION_TREE:
        m_background_id = 38;
        m_text_id = 39;
        break;
    }
}

Color ControlCaption::text_color_get() const
{
    return interface_color_get(m_text_id);
}

Surface* ControlCaption::background_get() const
{
    return colour_surface_get(m_background_id);
}

int32_t ControlCaption::height_get(const Control& control) const
{
    Window* window = control.window_get();
    if (m_text.is_empty() || !window)
        return 0;
    return control.line_height_get() + em_pixels(*window, m_padding_top)
        + em_pixels(*window, m_padding_bottom) + 2 * control.padding_get();
}

void ControlCaption::paint(Canvas& canvas, const Rect& rect, int32_t padding, double color_factor)
{
    if (Surface* surface = background_get())
        surface_fill(canvas, rect, *surface, 1.0, 0);
    // The insets mirror the paddings that height_get adds up, so the two must change together.
    // Edges are inclusive, hence the + 1 wherever a width or height is taken.
    Rect strip(rect.left + padding, rect.top + padding + em_pixels(canvas, m_padding_top),
        rect.right - padding, rect.bottom - padding - em_pixels(canvas, m_padding_bottom));
    // When the paddings use up the whole rectangle, only the background is painted.
    if (strip.right < strip.left || strip.bottom < strip.top)
        return;
    const int32_t text_width
        = m_text.is_empty() ? 0 : canvas.text_width_gdi_get(m_text.data(), m_text.length());
    int32_t image_side = 0;
    int32_t gap = 0;
    if (m_image) {
        // The image is drawn as a square as high as the strip.
        image_side = strip.bottom - strip.top + 1;
        gap = (canvas.gap_size_get().width + 1) / 2 + 1;
    }
    const int32_t total = image_side + gap + text_width;
    // Image, gap and text are centred as one block; a block wider than the strip starts at its
    // left edge, so the overflow is on the right. In a strip from 10 to 109, a total of 60 starts
    // at 10 + (100 - 60) / 2 = 30.
    const int32_t left = std::max(strip.left, strip.left + (strip.right - strip.left + 1 - total) / 2);
    if (m_image)
        image_draw(
            canvas, *m_image, Rect(left, strip.top, left + image_side, strip.top + image_side), 0, 2, 1.0);
    Color color = text_color_get();
    if (color_factor != 1.0)
        color.lightness_scale(color_factor);
    const Color previous = canvas.text_color_set(color);
    canvas.text_draw(Rect(left + image_side + gap, strip.top, strip.right + 1, strip.bottom + 1),
        m_text.data(), TEXT_CENTER_VERTICAL, m_text.length(), nullptr);
    // The canvas belongs to the caller, so its text colour is put back.
    canvas.text_color_set(previous);
}
