#pragma once
// Small composite controls over a panel: a line of outlined letters, a bar meter with marks, and a
// swatch of a skin surface that reports clicks.

#include "framework/controls/panel.h"
#include "framework/core/string.h"
#include "framework/drawing/surface.h"

#include <cstdint>
#include <vector>

// A line of text drawn as outlined letters in a heavy face, 1.4 times the control font.
class FancyTextControl : public PanelControl {
public:
    // Horizontal alignments: left, centred, right.
    static constexpr int32_t ALIGN_LEFT = 0;
    static constexpr int32_t ALIGN_CENTER = 97;
    static constexpr int32_t ALIGN_RIGHT = 98;

    FancyTextControl();

    String text_get() const override { return m_text; }
    bool text_set(const char* text) override;
    int32_t alignment_get() const { return m_alignment; }
    void alignment_set(int32_t alignment) { m_alignment = alignment; }
    // The outline's width for a window scale: max(1, ceil(0.5 x scale)), at most 2000.
    static int32_t outline_width_for(double scale);

    int32_t height_preferred_get(int32_t width) override;
    int32_t width_preferred_get() override;
    int32_t width_maximum_get() override { return 0x7fffffff; }
    void paint(Canvas& canvas) override;

private:
    String m_text;
    int32_t m_alignment = ALIGN_LEFT;
};

// A bar meter: the part given by the value (0..1) filled from the left, or from the bottom when
// vertical, with a 2-pixel line across the meter at each mark.
class MeterControl : public PanelControl {
public:
    MeterControl();

    double meter_value_get() const { return m_value; }
    // Stores the value clamped to 0..1.
    void meter_value_set(double value);
    bool vertical = false;
    std::vector<double> marks;

    // The filled part of a meter drawn in `box` (inclusive; empty right < left for nothing).
    Rect fill_rect_get(const Rect& box) const;
    // Where a mark at the fraction stands: its x (horizontal meter) or y (vertical).
    int32_t mark_position_get(const Rect& box, double fraction) const;

    void paint(Canvas& canvas) override;

private:
    double m_value = 0;
};

// A box filled with a skin surface; a click asks the window's click hook with command 11240.
class SurfaceSwatchControl : public PanelControl {
public:
    static constexpr int32_t COMMAND_SWATCH_CLICK = 11240;
    static constexpr int32_t HEIGHT_FROM_PANEL = static_cast<int32_t>(0x80000000u);

    SurfaceSwatchControl();

    // Copies the whole surface description and repaints.
    void surface_set(const Surface& surface);
    const Surface& surface_get() const { return m_surface; }
    int32_t height_px = HEIGHT_FROM_PANEL;
    double height_factor = 1.0;

    int32_t height_preferred_get(int32_t width) override;
    bool mouse_left_click(int32_t x, int32_t y, uint32_t flags) override;
    void paint(Canvas& canvas) override;

private:
    Surface m_surface;
};
