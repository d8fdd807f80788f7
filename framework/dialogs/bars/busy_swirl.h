#pragma once
// BusySwirl: a small busy animation drawn over a window while a long operation runs on the main thread:
// ten coloured dots of decreasing size chase each other along a figure eight (a lemniscate of Bernoulli),
// one pass every two seconds. It is one of the window's timed decorations: the window's decoration
// timer asks for a new frame every 50 ms, and each paint of the window draws the frame for the time
// elapsed since the previous one.

#include "framework/core/geometry.h"
#include "framework/drawing/color.h"
#include "framework/window/decoration.h"

#include <cstdint>

class Canvas;
class WindowBase;

class BusySwirl : public Decoration {
public:
    static constexpr int32_t DOT_COUNT = 10;
    static constexpr int32_t FRAME_INTERVAL_MS = 50;

    struct Dot {
        Point centre;
        double diameter = 0;
        Color color = 0;
    };

    // A square of 8 control-font sizes centred in the window's client area (it may reach beyond a small
    // client area); the frame interval is 50 ms. The window runs the frames until stop (or the
    // swirl's end).
    void start(WindowBase& window);
    void stop() { detach(); }
    // Asks the window to repaint the animation's square.
    void redraw() { invalidate(); }

    // The window's decoration timer: time for the next frame.
    void tick_step(uint32_t elapsed_ms) override;
    // The window's paint: the frame for the time since the previous one.
    void draw_step(Canvas& canvas, const Rect& rect, uint32_t elapsed_ms) override;

    // Advances the phase by the elapsed time and draws the frame into the rectangle.
    void frame_paint(
        Canvas& canvas, int32_t left, int32_t top, int32_t right, int32_t bottom, uint32_t elapsed_ms);
    // The same frame's dots without drawing (the phase advances as well).
    void frame_dots(int32_t left, int32_t top, int32_t right, int32_t bottom, uint32_t elapsed_ms,
        Dot (&dots)[DOT_COUNT]);
    // The point of the curve for the value u (in turns), around the centre with half the travel h.
    static Point curve_point(double u, Point centre, int32_t h);
    // The colour of dot k (0..9).
    static Color dot_color(int32_t k);

    double phase = 0; // the position along the curve in turns; grows without bound
};
