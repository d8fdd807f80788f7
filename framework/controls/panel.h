#pragma once
// PanelControl: an empty rectangle whose click can send a command; the base of dividers and group boxes.
// SpacerControl: an empty transparent placeholder in a row layout that can collapse to no height.

#include "framework/controls/control.h"

inline constexpr int32_t PANEL_NO_COMMAND = int32_t(0x80000000);

class PanelControl : public Control {
public:
    PanelControl();

    int32_t click_command_get() const { return m_click_command; }
    void click_command_set(int32_t command) { m_click_command = command; }

    bool value_is_default() override { return true; }
    // With a click command the command is dispatched (on to the window) and the click is handled.
    bool mouse_left_click(int32_t x, int32_t y, uint32_t modifiers) override;

private:
    int32_t m_click_command = PANEL_NO_COMMAND;
};

class SpacerControl : public Control {
public:
    SpacerControl();

    bool collapsed_get() const { return m_collapsed; }
    void collapsed_set(bool collapsed) { m_collapsed = collapsed; }

    int32_t height_preferred_get(int32_t width) override;

    // ---- Dialog builder: a spacer of a fixed height ----
    // The height in control-font sizes; above 0 it is the preferred height (the font's size in pixels
    // times the height), 0 leaves the ordinary height of a control.
    double height_get() const { return m_height; }
    void height_set(double height) { m_height = height; }

private:
    bool m_collapsed = false;
    double m_height = 0;
};
