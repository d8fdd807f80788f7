// The window's own scroll bars: a horizontal bar along the bottom of the content rectangle and a vertical
// bar along its right edge, held by the window (owned or borrowed) and hosted like its other controls.

#include "framework/controls/scrollbar.h"
#include "framework/controls/window.h"
#include "framework/os/window/system_metrics.h"

void Window::ScrollbarHolder::release()
{
    if (bar) {
        if (bar->window_get())
            bar->window_set(nullptr);
        if (owned)
            delete bar;
    }
    bar = nullptr;
    owned = true;
}

ScrollbarControl* Window::scrollbar_install(
    ScrollbarHolder& holder, ScrollbarControl* bar, bool owned, bool vertical)
{
    if (holder.bar == bar)
        return bar;
    holder.release();
    if (bar) {
        holder.bar = bar;
        holder.owned = owned;
        bar->vertical_set(vertical);
        if (bar->window_get() != this)
            bar->window_set(this);
        bar->shown_set(true);
    }
    relayout();
    return bar;
}

ScrollbarControl* Window::scrollbar_horizontal_set(bool on)
{
    if (!on)
        return scrollbar_install(m_scrollbar_h, nullptr, true, false);
    return m_scrollbar_h.bar ? m_scrollbar_h.bar
                             : scrollbar_install(m_scrollbar_h, new ScrollbarControl, true, false);
}

ScrollbarControl* Window::scrollbar_vertical_set(bool on)
{
    if (!on)
        return scrollbar_install(m_scrollbar_v, nullptr, true, true);
    return m_scrollbar_v.bar ? m_scrollbar_v.bar
                             : scrollbar_install(m_scrollbar_v, new ScrollbarControl, true, true);
}

void Window::scrollbar_horizontal_borrow(ScrollbarControl* bar)
{
    scrollbar_install(m_scrollbar_h, bar, false, false);
}

void Window::scrollbar_vertical_borrow(ScrollbarControl* bar)
{
    scrollbar_install(m_scrollbar_v, bar, false, true);
}

namespace {

bool bar_shown(const ScrollbarControl* bar)
{
    return bar && bar->visible_get();
}

// A bar's thickness: its current height or width, or the system's scroll bar size before it has one.
int32_t bar_thickness(const ScrollbarControl& bar, bool vertical)
{
    const Rect& r = bar.bounds_get();
    // A bar never placed still has the empty default bounds (0, 0, 0, 0).
    const int32_t current = vertical ? r.width() : r.height();
    if (current > 1)
        return current;
    return os::system_metric_get(vertical ? os::SM_CXVSCROLL : os::SM_CYHSCROLL);
}

} // namespace

void Window::scrollbars_exclude(os::Rect& rect) const
{
    if (bar_shown(m_scrollbar_v.bar))
        rect.right -= bar_thickness(*m_scrollbar_v.bar, true);
    if (bar_shown(m_scrollbar_h.bar))
        rect.bottom -= bar_thickness(*m_scrollbar_h.bar, false);
}

void Window::scrollbars_place(const os::Rect& rect)
{
    // The rectangle's right and bottom edges are exclusive; control bounds are inclusive.
    int32_t bottom = rect.bottom - 1;
    if (ScrollbarControl* bar = m_scrollbar_h.bar; bar_shown(bar)) {
        const int32_t thickness = bar_thickness(*bar, false);
        bar->rect_set(Rect(rect.left, rect.bottom - thickness, rect.right - 1, rect.bottom - 1));
        bottom = rect.bottom - thickness - 1;
    }
    if (ScrollbarControl* bar = m_scrollbar_v.bar; bar_shown(bar)) {
        const int32_t thickness = bar_thickness(*bar, true);
        bar->rect_set(Rect(rect.right - thickness, rect.top, rect.right - 1, bottom));
    }
}
