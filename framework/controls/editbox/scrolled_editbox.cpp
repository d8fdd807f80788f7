// The scrolled editbox's vertical bar: placed by the editbox's layout, kept on the first visible line.

#include "framework/controls/editbox/scrolled_editbox.h"

#include <algorithm>

ScrolledEditbox::ScrolledEditbox()
{
    auto_vertical_bar = true;
    edit_flags |= editbox_flags::NO_HORIZONTAL_BAR;
    m_vertical_bar.vertical_set(true);
    // A wheel notch over the bar moves the text as far as one over the text does.
    m_vertical_bar.wheel_mode_set(1);
    subcontrol_add(&m_vertical_bar);
}

ScrolledEditbox::~ScrolledEditbox()
{
    subcontrol_remove(&m_vertical_bar);
}

int32_t ScrolledEditbox::scroll_bar_size_get()
{
    return m_vertical_bar.thickness_get();
}

void ScrolledEditbox::scroll_bars_place(const Rect* vertical, const Rect*)
{
    m_vertical_bar.hidden_set(!vertical);
    m_vertical_bar.shown_set(visible_get());
    m_vertical_bar.rect_set(vertical ? *vertical : Rect(0, 0, -1, -1));
}

void ScrolledEditbox::scroll_bars_update()
{
    if (!vertical_bar_shown)
        return;
    // Range: every line; page: the lines the view holds; value: the first visible line.
    m_bar_updating = true;
    m_vertical_bar.state_set(0, std::max(0, text_box.lines_count() - 1),
        std::max(1, text_box.page_lines_get()), text_box.first_line_get());
    m_bar_updating = false;
    m_vertical_bar.line_distance_set(1);
    m_vertical_bar.page_distance_set(std::max(1, text_box.page_lines_get()));
}

void ScrolledEditbox::child_scrolled(ScrollbarControl* bar, int32_t value)
{
    if (bar == &m_vertical_bar && !m_bar_updating)
        scroll_to_line(value, false);
}

bool ScrolledEditbox::point_test(int32_t x, int32_t y)
{
    if (m_vertical_bar.visible_get() && m_vertical_bar.point_test(x, y))
        return false;
    return EditboxControl::point_test(x, y);
}

void ScrolledEditbox::window_attached()
{
    EditboxControl::window_attached();
    m_vertical_bar.window_set(window_get());
}

void ScrolledEditbox::window_detached()
{
    EditboxControl::window_detached();
    m_vertical_bar.window_set(nullptr);
}

void ScrolledEditbox::subcontrols_link()
{
    EditboxControl::subcontrols_link();
    subcontrol_add(&m_vertical_bar);
}
