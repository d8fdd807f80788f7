/*
 * Draws a ring of coloured dots that run around a figure-eight curve over a window. Starting it
 * places a centred square, sets the frame interval and attaches it to the window; from then on
 * each timer step only asks for a repaint, and the paint itself moves the animation on. The shared
 * state is the phase, which grows by the elapsed time whenever a frame's dots are computed.
 */
#include "framework/dialogs/bars/busy_swirl.h"

#include "framework/drawing/shapes.h"
#include "framework/window/window_base.h"

#include <cmath>

namespace {

constexpr double PI = 3.14159265358979323846;
constexpr double TURNS_PER_MS = 0.0005; // two seconds a turn
constexpr uint8_t DOT_COLORS[BusySwirl::DOT_COUNT][3] = {
    { 248, 8, 8 },
    { 248, 149, 8 },
    { 205, 248, 8 },
    { 65, 248, 8 },
    { 8, 248, 93 },
    { 8, 248, 234 },
    { 8, 121, 248 },
    { 37, 8, 248 },
    { 177, 8, 248 },
    { 248, 8, 177 },
};

} // namespace

void BusySwirl::start(WindowBase& window)
{
    const int32_t side = 8 * window.control_font_height_get();
    const Size client = window.client_size_get();
    const int32_t left = (client.width - side) / 2, top = (client.height - side) / 2;
    rect_set(Rect(left, top, left + side - 1, top + side - 1));
    duration_set(FRAME_INTERVAL_MS);
    attach(&window);
    redraw();
}

void BusySwirl::tick_step(uint32_t)
{
    redraw();
}

void BusySwirl::draw_step(Canvas& canvas, const Rect& rect, uint32_t elapsed_ms)
{
    frame_paint(canvas, rect.left, rect.top, rect.right, rect.bottom, elapsed_ms);
}

Color BusySwirl::dot_color(int32_t k)
{
    const uint8_t* c = DOT_COLORS[k < 0 ? 0 : k % DOT_COUNT];
    return Color(int32_t(c[0]), int32_t(c[1]), int32_t(c[2]));
}

Point BusySwirl::curve_point(double u, Point centre, int32_t h)
{
    const double t = 2 * PI * u;
    // The divisor runs from 2 at the curve's ends to 4 at the crossing, so u = 0 gives cos 1 * 2 /
    // 2 * h, exactly h right of the centre.
    const double d = 3 - std::cos(2 * t);
    return Point { centre.x + int32_t(std::trunc(std::cos(t) * 2 / d * h)),
        centre.y + int32_t(std::trunc(std::sin(2 * t) * 2 / d * 0.5 * h)) };
}

void BusySwirl::frame_dots(
    int32_t left, int32_t top, int32_t right, int32_t bottom, uint32_t elapsed_ms, Dot (&dots)[DOT_COUNT])
{
    const Point centre { (left + right) / 2, (top + bottom) / 2 };
    phase += double(elapsed_ms) * TURNS_PER_MS;
    const double size = (right - left + 1) * 0.09;
    // The travel leaves room for the largest dot: a square 100 wide gives a size of 9, a travel of
    // 91 and h = 45.
    const int32_t travel = right - left + 1 - int32_t(std::ceil(size));
    const int32_t h = travel / 2;
    for (int32_t k = 0; k < DOT_COUNT; ++k) {
        // Each dot trails the one before by 0.05 turns, or 100 ms.
        dots[k].centre = curve_point(phase - 0.05 * k, centre, h);
        dots[k].diameter = size * std::pow(0.9, k);
        dots[k].color = dot_color(k);
    }
}

void BusySwirl::frame_paint(
    Canvas& canvas, int32_t left, int32_t top, int32_t right, int32_t bottom, uint32_t elapsed_ms)
{
    Dot dots[DOT_COUNT];
    frame_dots(left, top, right, bottom, elapsed_ms, dots);
    for (const Dot& dot : dots) {
        const int32_t r = int32_t(std::lround(dot.diameter / 2));
        (void)ellipse_fill(
            canvas, Rect(dot.centre.x - r, dot.centre.y - r, dot.centre.x + r, dot.centre.y + r), dot.color);
    }
}
