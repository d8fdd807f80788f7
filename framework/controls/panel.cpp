// Panels and spacers.

#include "framework/controls/panel.h"

#include "framework/controls/window.h"
#include "framework/drawing/interface_settings.h"

#include <cmath>

PanelControl::PanelControl()
{
    type_set(CONTROL_TYPE_PANEL);
    tabstop_set(false);
    hot_mode_set(0);
}

bool PanelControl::mouse_left_click(int32_t, int32_t, uint32_t)
{
    // PANEL_NO_COMMAND marks a panel without a command; its clicks are reported as unhandled.
    if (m_click_command == PANEL_NO_COMMAND)
        return false;
    command_dispatch(m_click_command, COMMAND_TO_WINDOW);
    return true;
}

SpacerControl::SpacerControl()
{
    type_set(CONTROL_TYPE_PLAIN);
    state_set(control_state::TRANSPARENT, true);
    tabstop_set(false);
    no_capture_option_set(true);
}

int32_t SpacerControl::height_preferred_get(int32_t width)
{
    // Collapsing wins over a fixed height.
    if (m_collapsed)
        return 0;
    if (m_height > 0) {
        Window* window = window_get();
        // The factor is 0 without a window, and so is the height. With a font size of 13 pixels, a
        // height of 1.5 gives 19.5, rounded to 20.
        const double em
            = window ? window->points_to_pixels(setting_get_double(SETTING_CONTROL_FONT_SIZE)) : 0;
        return int32_t(std::lround(m_height * em));
    }
    return Control::height_preferred_get(width);
}
