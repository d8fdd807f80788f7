#pragma once
// BusySwirl: a small busy animation drawn over a window while a long operation runs on the main thread:
// ten coloured dots of decreasing size chase each other along a figure eight (a lemniscate of Bernoulli),
// one pass every two seconds. Its host calls frame_paint with the time since the previous frame.

#include <cstdint>

#include "framework/core/geometry.h"
#include "framework/drawing/color.h"

class Canvas;
class WindowBase;

class BusySwirl {
public:
    static constexpr int32_t DOT_COUNT = 10;
    static constexpr int32_t FRAME_INTERVAL_MS = 50;

    struct Dot {
        Point centre;
        double diameter = 0;
        Color color = 0;
    };

    // A square of 8 control-font sizes centred in the window's client area (it may reach beyond a small
    // client area); the frame interval is 50 ms.
    void start(WindowBase& window);
    // Asks the window to repaint the animation's square.
    void redraw();
    const Rect& rect_get() const { return m_rect; }

    // Advances the phase by the elapsed time and draws the frame into the rectangle.
    void frame_paint(Canvas& canvas, int32_t left, int32_t top, int32_t right, int32_t bottom, uint32_t elapsed_ms);
    // The same frame's dots without drawing (the phase advances as well).
    void frame_dots(int32_t left, int32_t top, int32_t right, int32_t bottom, uint32_t elapsed_ms,
                    Dot (&dots)[DOT_COUNT]);
    // The point of the curve for the value u (in turns), around the centre with half the travel h.
    static Point curve_point(double u, Point centre, int32_t h);
    // The colour of dot k (0..9).
    static Color dot_color(int32_t k);

    double phase = 0; // the position along the curve in turns; grows without bound

private:
    WindowBase* m_window = nullptr;
    Rect m_rect;
};
