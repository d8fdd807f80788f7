#pragma once
// DividerControl: a horizontal or vertical line with margins (in gap units) whose ratio also places the
// line. SplitterControl: a divider the user drags to set the fraction between the two areas of a row
// layout; the fraction is kept with the window's options under the control's name.

#include "framework/controls/panel.h"
#include "framework/drawing/text_box.h"

enum DividerStyle : int32_t {
    DIVIDER_ETCHED = 0,
    DIVIDER_RAISED = 1,
    DIVIDER_SOLID = 2,
    DIVIDER_BAR = 3,
};

class DividerControl : public PanelControl {
public:
    DividerControl();

    int32_t style_get() const { return m_style; }
    void style_set(int32_t style) { m_style = style; }
    int32_t thickness_get() const { return m_thickness; }
    // A fixed thickness in pixels (the automatic thickness is turned off).
    void thickness_set(int32_t pixels)
    {
        m_thickness = pixels;
        m_thickness_automatic = false;
    }
    void color_set(int32_t color) { m_color = color; }
    bool vertical_get() const { return m_vertical; }
    // Stores the orientation, sets the vertical state bit and resets the margins to the orientation's
    // defaults (0 left and right, 0.4 top and bottom across; all 0 upright).
    virtual void vertical_set(bool vertical);
    const Margins& margins_get() const { return m_margins; }
    void margins_set(const Margins& margins) { m_margins = margins; }
    // The rectangle the line takes inside the bounds.
    Rect line_rect_get() const;

    int32_t padding_update() override;
    int32_t padding_left_get() const override { return m_thickness / 3; }
    int32_t padding_top_get() const override { return m_thickness / 3; }
    int32_t padding_right_get() const override { return m_thickness / 3; }
    int32_t padding_bottom_get() const override { return m_thickness / 3; }
    int32_t height_preferred_get(int32_t width) override;
    int32_t width_preferred_get() override;
    int32_t width_maximum_get() override;
    void layout() override;
    void paint(Canvas& canvas) override;

protected:
    int32_t margin_pixels(double gaps) const;

private:
    int32_t m_style = DIVIDER_ETCHED;
    int32_t m_thickness = 4;
    int32_t m_color = -1;
    bool m_vertical = false;
    bool m_thickness_automatic = true;
    Margins m_margins { 0, 0.4, 0, 0.4 };
};

class SplitterControl : public DividerControl {
public:
    SplitterControl();

    double fraction_get() const { return m_fraction; }
    // Clamps to the limits; a changed fraction of an attached, visible splitter lays the window out
    // again. True when the fraction changed.
    bool fraction_set(double fraction);
    double fraction_minimum_get() const { return m_fraction_minimum; }
    double fraction_maximum_get() const { return m_fraction_maximum; }
    void fraction_limits_set(double minimum, double maximum)
    {
        m_fraction_minimum = minimum;
        m_fraction_maximum = maximum;
    }
    // The pixels over which the fraction goes from 0 to 1 while dragging (the row layout gives it the
    // size of the area the splitter divides).
    int32_t drag_span_get() const { return m_drag_span; }
    void drag_span_set(int32_t pixels) { m_drag_span = pixels; }
    void double_click_command_set(int32_t command) { m_double_click_command = command; }
    bool is_dragging() const { return m_dragging; }

    void vertical_set(bool vertical) override;
    void value_get(Var& out) override;
    bool value_set(const Var& value) override;
    bool value_reset() override;
    bool value_is_default() override;
    bool options_exchange(SettingsArchive& archive) override;
    bool mouse_left_down(int32_t x, int32_t y, uint32_t modifiers) override;
    bool mouse_left_up(int32_t x, int32_t y, uint32_t modifiers) override;
    bool mouse_move(int32_t x, int32_t y, uint32_t modifiers) override;
    bool mouse_left_double_click(int32_t x, int32_t y, uint32_t modifiers) override;
    // The sizing cursor across the splitter: west-east upright, north-south across.
    bool cursor_apply(Point point) override;

private:
    void drag_finish();
    double default_fraction_get() const;

    int32_t m_drag_span = 100;
    Point m_press_point { 0, 0 };
    double m_press_fraction = 0.5;
    double m_fraction = 0.5;
    double m_fraction_minimum = 0.05;
    double m_fraction_maximum = 0.95;
    int32_t m_double_click_command = COMMAND_NONE;
    bool m_dragging = false;
};
