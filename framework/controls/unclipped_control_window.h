#pragma once
// UnclippedControlWindow: a borderless window that carries one control of another window, so that the
// control can draw beyond its window's clip while it shows a part that overflows (an open list and the
// like). The window lies over the control's place on the screen, never takes the keyboard focus and
// paints only its control and the control's subcontrols. Control::unclipped_set opens and closes it.

#include "framework/controls/window.h"

class UnclippedControlWindow : public Window {
public:
    explicit UnclippedControlWindow(Control& control);
    ~UnclippedControlWindow() override;

    // The control the window carries; null once that control is gone.
    Control* root_control_get() const;
    // Opens the window as a child of the control's window, over the control; false when it cannot be made.
    bool open_for(Window& host);
    // Moves the window over the control's place on the screen.
    void place();

    void controls_paint(Canvas& canvas) override;
    // Always placed by its control: no stored position.
    void position_restore() override { }

private:
    Control* m_root = nullptr;
    int32_t m_root_serial = 0;
    Window* m_host = nullptr;
};

// The unclipped window that carries a control now; null when it has none.
UnclippedControlWindow* unclipped_window_get(const Control& control);
