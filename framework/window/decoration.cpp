/*
 * Ties things drawn over a window to that window's table, timer and paint pass. attach enters a
 * decoration in the table and keeps the id it gets; the window's timer then drives
 * decorations_tick, which reaches tick_step through tick, while decorations_paint reaches
 * draw_step through paint. The count of timed decorations starts the timer when it leaves zero and
 * stops it when it returns there, so a duration must not change while attached.
 */
#include "framework/window/decoration.h"

#include "framework/desktop/message_pumps.h"
#include "framework/window/window_base.h"
#include "framework/window/window_timers.h"

#include <algorithm>
#include <vector>

namespace {

constexpr uint32_t PUMP_INTERVAL_MS = 25;
constexpr uint32_t DECORATION_TICK_MAX_MS = 50;

} // namespace

Decoration::~Decoration()
{
    if (WindowBase::is_valid(m_window))
        m_window->decoration_remove(m_id);
}

void Decoration::paint(Canvas& canvas)
{
    const uint32_t now = os::tick_count_get();
    draw_step(canvas, m_rect, now - m_last_paint);
    m_last_paint = os::tick_count_get();
}

void Decoration::tick(uint32_t now)
{
    // With a duration of 200, a first tick at 1000 runs with 0 elapsed, one at 1150 is skipped and
    // one at 1200 runs with 200.
    if (m_last_tick != 0 && now - m_last_tick < m_duration)
        return;
    const uint32_t elapsed = m_last_tick == 0 ? 0 : now - m_last_tick;
    tick_step(elapsed);
    m_last_tick = now;
}

void Decoration::attach(WindowBase* window)
{
    detach();
    if (!WindowBase::is_valid(window))
        return;
    m_window = window;
    // Zero marks "not ticked yet", so a re-attached decoration starts again with 0 elapsed.
    m_last_tick = 0;
    m_id = window->decoration_add(this);
    m_pump_stamp = os::tick_count_get();
    m_last_paint = m_pump_stamp;
}

void Decoration::detach()
{
    if (m_owned_window && WindowBase::is_valid(m_owned_window))
        m_owned_window->close(CLOSE_FORCED | CLOSE_NO_FADE);
    m_owned_window = nullptr;
    if (WindowBase::is_valid(m_window))
        m_window->decoration_remove(m_id);
    m_id = 0;
    m_window = nullptr;
}

void Decoration::invalidate()
{
    if (WindowBase::is_valid(m_window) && m_rect.left != UNSET)
        m_window->invalidate_rect_scaled(m_rect);
}

bool Decoration::pump_due()
{
    const uint32_t now = os::tick_count_get();
    // Unsigned subtraction stays right when the tick counter wraps. With a stamp of 1000, 1025 is
    // still too early and 1026 is due.
    if (now - m_pump_stamp <= PUMP_INTERVAL_MS)
        return false;
    m_pump_stamp = now;
    return true;
}

void Decoration::pump_throttled()
{
    if (pump_due())
        wnd::messages_pump();
}

void Decoration::pump_throttled_noninput()
{
    if (pump_due())
        wnd::messages_pump_noninput();
}

// ---- The window's decoration table ----

int32_t WindowBase::decoration_add(Decoration* item)
{
    const int32_t id = m_decoration_next_id++;
    m_decorations[id] = item;
    // Only the first timed decoration sets the timer, at its duration capped at 50 ms: 200 gives
    // 50, 30 gives 30.
    if (item->duration_get() > 0 && m_timed_decorations++ == 0)
        timer_set(std::min(item->duration_get(), DECORATION_TICK_MAX_MS), TIMER_TICK_LISTENERS);
    return id;
}

void WindowBase::decoration_remove(int32_t id)
{
    auto found = m_decorations.find(id);
    // An id already removed is ignored, so the timed count is not lowered twice.
    if (found == m_decorations.end())
        return;
    Decoration* item = found->second;
    m_decorations.erase(found);
    if (item->duration_get() > 0 && --m_timed_decorations == 0)
        timer_kill(TIMER_TICK_LISTENERS);
    if (item->rect_get().left != Decoration::UNSET)
        invalidate_rect_scaled(item->rect_get());
}

void WindowBase::decorations_tick()
{
    if (m_timed_decorations == 0) {
        timer_kill(TIMER_TICK_LISTENERS);
        return;
    }
    const uint32_t now = os::tick_count_get();
    // Ticks run from a copy, since a tick may attach or detach decorations and so change the map
    // being walked.
    std::vector<Decoration*> items;
    for (const auto& [id, item] : m_decorations)
        items.push_back(item);
    for (Decoration* item : items) {
        if (!is_valid(this))
            return;
        // A decoration detached by an earlier one's tick is no longer in the table.
        if (m_decorations.count(item->id_get()) && m_decorations[item->id_get()] == item)
            item->tick(now);
    }
}

void WindowBase::decorations_paint(Canvas& canvas)
{
    std::vector<Decoration*> items;
    for (const auto& [id, item] : m_decorations) {
        if (item->duration_get() > 0)
            items.push_back(item);
    }
    for (Decoration* item : items)
        item->paint(canvas);
}
