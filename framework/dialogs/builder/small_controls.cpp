// The fancy text, meter and surface swatch controls.

#include "framework/dialogs/builder/small_controls.h"

#include "framework/controls/window.h"
#include "framework/drawing/bevels.h"
#include "framework/drawing/brush.h"
#include "framework/drawing/canvas.h"
#include "framework/drawing/interface_colors.h"
#include "framework/drawing/interface_settings.h"
#include "framework/drawing/pen.h"
#include "framework/drawing/shapes.h"
#include "framework/skins/skin_colors.h"

#include <algorithm>
#include <cmath>

namespace {

// Measures and paints three small controls: outlined text, a bar filled to a fraction with marks
// on it, and a box showing one surface. Setters store a value and invalidate; the paint methods
// then work everything out again from the current bounds, colours and settings. Rectangles include
// their right and bottom pixels, which is where the +1 and -1 in the arithmetic come from. The
// numbers below select entries of the interface colours and settings.
constexpr int32_t COLOR_HIGHLIGHT_BACKGROUND = 10;
constexpr int32_t COLOR_HIGHLIGHT_TEXT = 11;
constexpr int32_t COLOR_METER_BACKGROUND = 79;
constexpr int32_t COLOR_METER_FOREGROUND = 80;
constexpr int32_t SETTING_BLACK_CONTROL_EDGE = 29;
constexpr uint32_t FONT_STYLE_HEAVY = 0x20;

// Read at every paint, so a changed setting shows the next time a control is drawn.
uint32_t edge_flags()
{
    return interface_setting_bool_get(SETTING_BLACK_CONTROL_EDGE) ? uint32_t(BORDER_BLACK_EDGE) : 0u;
}

} // namespace

// ---- Fancy text ----

FancyTextControl::FancyTextControl()
{
    state_set(control_state::PADDING_FIXED, true);
    state_set(control_state::TRANSPARENT, true);
    font_face_set("Arial Black");
    font_style_add(FONT_STYLE_HEAVY);
    font_scale_set(1.4);
}

// A null text is stored as an empty one, for which paint draws nothing.
bool FancyTextControl::text_set(const char* text)
{
    m_text = text != nullptr ? String(text) : String();
    invalidate();
    return true;
}

// Half the scale, rounded up and kept from 1 to 2000: scale 1 or 2 gives 1, scale 3 gives 2.
// Measuring and painting both use it, so the width asked for matches the outline drawn.
int32_t FancyTextControl::outline_width_for(double scale)
{
    return std::clamp(static_cast<int32_t>(std::ceil(0.5 * scale)), 1, 2000);
}

// The text is a single line, so the offered width plays no part.
int32_t FancyTextControl::height_preferred_get(int32_t)
{
    return std::max(1, line_height_get());
}

// Measuring needs the window's canvas, so the width is 0 until the control has a window. The
// outline is added on both sides: a text 100 wide at scale 3 asks for 104.
int32_t FancyTextControl::width_preferred_get()
{
    Window* window = window_get();
    if (window == nullptr)
        return 0;
    Canvas& canvas = window->measuring_canvas_get();
    // A null from font_push means nothing was pushed, and then nothing may be popped.
    const bool pushed = canvas.font_push(font_get(), true) != nullptr;
    const int32_t width = canvas.text_width_gdi_get(m_text.data(), m_text.length());
    if (pushed)
        canvas.font_pop();
    return width + 2 * outline_width_for(canvas.scale_get());
}

void FancyTextControl::paint(Canvas& canvas)
{
    if (m_text.is_empty())
        return;
    const Rect b = bounds_get();
    const bool pushed = canvas.font_push(font_get(), false) != nullptr;
    const Size size = canvas.text_size_gdi_get(m_text.data(), m_text.length());
    const int32_t outline = outline_width_for(canvas.scale_get());
    const int32_t width = b.right - b.left + 1;
    // In a box from 0 to 99 with a text 60 wide and an outline of 2, x is 2 at the left, 20
    // centred and 38 at the right, where the text ends at 97 and leaves two pixels for the
    // outline.
    int32_t x = b.left + outline;
    if (m_alignment == ALIGN_CENTER)
        x = b.left + (width - size.width) / 2;
    else if (m_alignment == ALIGN_RIGHT)
        x = b.right - outline - size.width + 1;
    const int32_t y = b.top + (b.bottom - b.top + 1 - size.height) / 2;
    // The letters as a path, filled with the highlight text colour and outlined in the highlight colour.
    Pen pen;
    pen.geometric_create(interface_color_get(COLOR_HIGHLIGHT_BACKGROUND), outline);
    Brush brush;
    BrushSpec spec;
    spec.color = interface_color_get(COLOR_HIGHLIGHT_TEXT);
    brush.from_spec(spec);
    canvas.object_select(os::object_of(pen.handle_get()));
    canvas.brush_select(brush.handle_get());
    canvas.path_begin();
    // Between path_begin and path_end this call adds the letter shapes to the path instead of
    // drawing them; path_stroke_fill is what puts them on the canvas.
    canvas.text_out_at(x, y, m_text.data(), m_text.length());
    canvas.path_end();
    canvas.path_stroke_fill();
    // The brush and pen are locals, so the canvas must let go of them before they are destroyed at
    // the end of the method.
    canvas.brush_restore();
    canvas.object_restore();
    if (pushed)
        canvas.font_pop();
}

// ---- Meter ----

MeterControl::MeterControl() = default;

// NaN becomes 0 because clamp would let it through to the integer conversions in fill_rect_get.
// Other values are limited to 0 to 1, so 1.7 is stored as 1, and an unchanged value causes no
// repaint.
void MeterControl::meter_value_set(double value)
{
    const double clamped = std::isnan(value) ? 0.0 : std::clamp(value, 0.0, 1.0);
    if (clamped == m_value)
        return;
    m_value = clamped;
    invalidate();
}

// A vertical meter fills from the bottom, a horizontal one from the left. For a box from 0 to 99
// and the value 0.25, the fill covers 75 to 99 or 0 to 24. At 0 the rectangle is empty, its far
// edge one pixel before its near edge, which paint tests for.
Rect MeterControl::fill_rect_get(const Rect& box) const
{
    if (vertical) {
        const int32_t height = box.bottom - box.top + 1;
        return Rect(box.left, box.bottom - static_cast<int32_t>(height * m_value) + 1, box.right, box.bottom);
    }
    const int32_t width = box.right - box.left + 1;
    return Rect(box.left, box.top, box.left + static_cast<int32_t>(width * m_value) - 1, box.bottom);
}

// Uses the same rounding as the fill, so a mark sits at the edge the fill has at that value. In a
// box from 0 to 99, 0.25 gives 24 horizontally, the last filled column, and 74 vertically, just
// above the fill. The max keeps a horizontal mark at 0 inside the box.
int32_t MeterControl::mark_position_get(const Rect& box, double fraction) const
{
    if (vertical)
        return box.bottom - static_cast<int32_t>((box.bottom - box.top + 1) * fraction);
    return std::max(box.left, box.left + static_cast<int32_t>((box.right - box.left + 1) * fraction) - 1);
}

void MeterControl::paint(Canvas& canvas)
{
    const Rect b = bounds_get();
    const Surface* back = colour_surface_get(COLOR_METER_BACKGROUND);
    const Surface* front = colour_surface_get(COLOR_METER_FOREGROUND);
    // A disabled meter dims its two surfaces; the marks keep their full colour.
    const double brightness = enabled_get() ? 1.0 : 0.8;
    const int32_t border = std::max(0, padding_left_get());
    if (back != nullptr)
        surface_box_draw(canvas, b, *back, border, edge_flags(), brightness);
    const Rect box(b.left + border, b.top + border, b.right - border, b.bottom - border);
    const Rect fill = fill_rect_get(box);
    if (front != nullptr && fill.right >= fill.left && fill.bottom >= fill.top)
        surface_box_draw(canvas, fill, *front, 0, 0, brightness);
    const Color line = interface_color_get(INTERFACE_COLOR_WINDOW_TEXT);
    // Marks are drawn after the fill so that it does not cover them, each two pixels thick.
    for (double mark : marks) {
        const double f = std::clamp(mark, 0.0, 1.0);
        const int32_t at = mark_position_get(box, f);
        if (vertical)
            rect_fill(canvas, Rect(box.left, at - 1, box.right, at), line);
        else
            rect_fill(canvas, Rect(at, box.top, at + 1, box.bottom), line);
    }
}

// ---- Surface swatch ----

SurfaceSwatchControl::SurfaceSwatchControl() = default;

void SurfaceSwatchControl::surface_set(const Surface& surface)
{
    m_surface = surface;
    invalidate();
}

int32_t SurfaceSwatchControl::height_preferred_get(int32_t width)
{
    // HEIGHT_FROM_PANEL selects the panel's own preferred height, any other value is the height
    // itself. The factor applies to both and the result is rounded up: 21 with a factor of 1.25
    // gives 27.
    const double height
        = height_px == HEIGHT_FROM_PANEL ? PanelControl::height_preferred_get(width) : height_px;
    return static_cast<int32_t>(std::ceil(height * height_factor));
}

bool SurfaceSwatchControl::mouse_left_click(int32_t x, int32_t y, uint32_t flags)
{
    (void)x, (void)y;
    // The swatch passes itself along so that the window can tell which one was clicked. The click
    // counts as handled even without a window.
    if (Window* window = window_get())
        window->control_clicked(this, COMMAND_SWATCH_CLICK, flags);
    return true;
}

void SurfaceSwatchControl::paint(Canvas& canvas)
{
    // A negative padding is drawn as no border. The brightness is fixed at 1, so unlike the meter
    // a disabled swatch is not dimmed.
    surface_box_draw(canvas, bounds_get(), m_surface, std::max(0, padding_left_get()), edge_flags(), 1.0);
}
