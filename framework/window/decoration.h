#pragma once
// A decoration: something drawn over a window's content for a while, such as the busy indicator of a
// long operation. It is attached to one window at a time, which keeps it in its decoration table and
// paints it after the content; a timed one (duration above 0) gets ticks from the window's decoration
// timer. A derived decoration draws in draw_step and moves in tick_step.

#include "framework/core/geometry.h"

#include <cstdint>

class Canvas;
class WindowBase;

class Decoration {
public:
    static constexpr int32_t UNSET = INT32_MIN;

    Decoration() = default;
    virtual ~Decoration();
    Decoration(const Decoration&) = delete;
    Decoration& operator=(const Decoration&) = delete;

    // The draw step with the rectangle and the milliseconds since the previous paint; the paint time
    // is recorded after it.
    virtual void paint(Canvas& canvas);
    virtual void draw_step(Canvas&, const Rect&, uint32_t) { }
    virtual void tick_step(uint32_t) { }
    // Nothing while the previous tick is less than the duration ago; else the tick step with the
    // elapsed milliseconds (0 the first time).
    virtual void tick(uint32_t now);

    // Detaches from any previous window, then joins the window's decoration table.
    void attach(WindowBase* window);
    // Closes the owned window, leaves the window's table (its rectangle is repainted) and forgets both.
    void detach();
    // Repaints the decoration's rectangle in its window; nothing while detached.
    void invalidate();
    // Let waiting messages run (all, or all but input) when more than 25 ms passed since the last run;
    // long operations that show a decoration call them in their loops.
    void pump_throttled();
    void pump_throttled_noninput();

    WindowBase* window_get() const { return m_window; }
    Rect rect_get() const { return m_rect; }
    void rect_set(const Rect& rect) { m_rect = rect; }
    int32_t id_get() const { return m_id; }
    uint32_t duration_get() const { return m_duration; }
    // Set before attaching: the window counts its timed decorations as they come and go.
    void duration_set(uint32_t duration_ms) { m_duration = duration_ms; }
    uint32_t last_tick_get() const { return m_last_tick; }
    void owned_window_set(WindowBase* window) { m_owned_window = window; }
    WindowBase* owned_window_get() const { return m_owned_window; }
    uint8_t flag_get() const { return m_flag; }
    void flag_set(uint8_t flag) { m_flag = flag; }

private:
    friend class WindowBase;
    bool pump_due();

    WindowBase* m_window = nullptr;
    Rect m_rect { UNSET, UNSET, UNSET, UNSET };
    int32_t m_id = 0;
    uint32_t m_duration = 0;
    uint32_t m_last_tick = 0;
    uint32_t m_pump_stamp = 0;
    uint32_t m_last_paint = 0;
    WindowBase* m_owned_window = nullptr;
    uint8_t m_flag = 1;
};
