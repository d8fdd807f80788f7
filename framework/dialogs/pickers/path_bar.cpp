/*
 * Clicks on the button row become paths, and an index's parity decides how: odd buttons go
 * straight to path_chosen, even ones to level_open, which shows one shared list under the button.
 * A pick in that list comes back through child_selection_changed and choice_made to choice_apply,
 * which joins it to the elements on its left. m_open_child is the state they share: -1 means
 * closed, otherwise it is the index of the drop-down button that owns the list. m_busy masks the
 * notifications that opening and closing the list cause. Focus loss, hiding, disabling and
 * detaching all end in list_close.
 */
#include "framework/dialogs/pickers/path_bar.h"

#include "framework/controls/editbox/editbox.h"
#include "framework/controls/push_button.h"
#include "framework/controls/window.h"

#include <algorithm>

namespace {

constexpr char PATH_BAR_SEPARATOR = '/';

} // namespace

PathBarControl::PathBarControl()
{
    type_set(CONTROL_TYPE_LIST_HOST);
    state_set(control_state::NOT_TAB_STOP, true);
    color_pair_set(COLOR_PAIR_NORMAL, 81, 82);
    color_pair_set(COLOR_PAIR_HOT, 69, 70);
    m_list.preferred_rows_set(PATH_BAR_LIST_ROWS);
    m_list.hidden_set(true);
    subcontrol_add(&m_list);
}

PathBarControl::~PathBarControl()
{
    subcontrol_remove(&m_list);
    for (auto& button : m_buttons)
        subcontrol_remove(button.get());
}

ButtonControl* PathBarControl::button_get(int32_t index) const
{
    return index >= 0 && index < button_count() ? m_buttons[size_t(index)].get() : nullptr;
}

ButtonControl* PathBarControl::button_add()
{
    auto button = std::make_unique<ButtonControl>();
    ButtonControl* raw = button.get();
    raw->transparent_set(true);
    raw->padding_fixed_set(true);
    raw->tabstop_set(false);
    // The unique_ptr moves into the vector but the button itself stays put, so raw remains valid,
    // also when the vector grows later.
    m_buttons.push_back(std::move(button));
    // The list stays the last subcontrol, so that it paints over the buttons.
    subcontrol_remove(&m_list);
    subcontrol_add(raw);
    subcontrol_add(&m_list);
    // A bar that is already attached gets no further window_attached call for this button, so the
    // window is handed over here.
    if (window_get())
        raw->window_set(window_get());
    relayout();
    return raw;
}

ButtonControl* PathBarControl::dropdown_add()
{
    ButtonControl* button = button_add();
    button->icon_set(PATH_BAR_GLYPH_CLOSED);
    return button;
}

ButtonControl* PathBarControl::element_add(const String& text)
{
    ButtonControl* button = button_add();
    button->text_set(text.data());
    return button;
}

void PathBarControl::clear()
{
    if (levels.empty() && m_buttons.empty())
        return;
    // The list closes while the buttons still exist, because list_close looks up the open button
    // to restore its icon.
    list_close();
    levels.clear();
    for (auto& button : m_buttons) {
        // Each button leaves its window and the subcontrol list before m_buttons.clear() destroys
        // it, so neither keeps a dangling pointer.
        button->window_set(nullptr);
        subcontrol_remove(button.get());
    }
    m_buttons.clear();
    invalidate();
}

String PathBarControl::path_up_to(int32_t index) const
{
    String path;
    // Steps over the odd positions only. With drop-down, A, drop-down, B, index 3 gives "/A/B",
    // index 2 gives "/A" and index 0 an empty path.
    for (int32_t i = 1; i <= index && i < button_count(); i += 2) {
        path.append_bytes(&PATH_BAR_SEPARATOR, 1);
        path.append(m_buttons[size_t(i)]->text_get());
    }
    return path;
}

void PathBarControl::button_press(int32_t index)
{
    if (index < 0 || index >= button_count())
        return;
    const String path = path_up_to(index);
    if (index % 2 == 1)
        path_chosen(path);
    else
        level_open_request(index, path);
}

void PathBarControl::path_chosen(const String& path)
{
    if (!associated_editbox)
        return;
    associated_editbox->focus_request(true);
    associated_editbox->text_set(path.data());
}

void PathBarControl::level_open(int32_t index)
{
    list_close();
    // Two buttons share a level, so drop-down button 2 opens levels[1]. An owner that has not
    // filled that level yet gets no list.
    if (index < 0 || index >= button_count() || size_t(index / 2) >= levels.size())
        return;
    const std::vector<String>& choices = levels[size_t(index / 2)];
    if (choices.empty())
        return;
    // Filling the list, selecting a row and moving the focus can notify this bar. While m_busy is
    // set, such calls are neither taken as a pick nor allowed to close the list.
    m_busy = true;
    m_open_child = index;
    m_open_level = index / 2;
    m_list.entries_set(choices, 0);
    // The element to the right of the drop-down button is the current choice of this level, so its
    // row is preselected if the list has it.
    if (ButtonControl* element = button_get(index + 1)) {
        const int32_t found = m_list.entry_find(element->text_get());
        if (found >= 0)
            m_list.current_set(found, LIST_REASON_PROGRAM);
    }
    // Under the drop-down button, at least as wide as the button, at most ten rows high.
    ButtonControl* button = m_buttons[size_t(index)].get();
    const Rect b = button->bounds_get();
    const int32_t rows = std::min<int32_t>(PATH_BAR_LIST_ROWS, int32_t(choices.size()));
    const int32_t width = std::max(b.width(), m_list.width_preferred_get());
    const int32_t row_height = window_get() ? window_get()->control_font_height_get() + 4 : 16;
    // Right and bottom are inclusive, hence the -1. With 4 choices and 16-pixel rows the bottom
    // lies 4 * 16 + 6 = 70 below the button's bottom.
    m_list_rect = Rect(b.left, b.bottom + 1, b.left + width - 1, b.bottom + rows * row_height + 6);
    m_list.rect_set(m_list_rect);
    m_list.hidden_set(false);
    // The list hangs below the bar over whatever the window placed there.
    if (Window* window = window_get())
        window->popup_control_set(&m_list);
    m_list.focus_request(true);
    button->icon_set(PATH_BAR_GLYPH_OPEN);
    m_busy = false;
    invalidate();
}

void PathBarControl::list_close()
{
    if (m_open_child < 0)
        return;
    m_busy = true;
    m_list.hidden_set(true);
    if (ButtonControl* button = button_get(m_open_child))
        button->icon_set(PATH_BAR_GLYPH_CLOSED);
    // Reset only after the icon was restored through it; from here on list_is_open reports false
    // and a second list_close does nothing.
    m_open_child = -1;
    m_open_level = -1;
    if (Window* window = window_get()) {
        // Another control may have become the popup meanwhile, so it is cleared only if it is
        // still this list.
        if (window->popup_control_get() == &m_list)
            window->popup_control_set(nullptr);
        window->invalidate_rect(m_list_rect);
    }
    m_busy = false;
    invalidate();
}

void PathBarControl::choice_apply(const String& choice)
{
    // The elements before the open level, then the choice.
    String path = path_up_to(m_open_child - 1);
    path.append_bytes(&PATH_BAR_SEPARATOR, 1);
    path.append(choice);
    path_chosen(path);
    // Closing comes last because it sets m_open_child to -1, and the path above needs it. Picking
    // C under drop-down button 2 gives path_up_to(1) = "/A" and then "/A/C".
    list_close();
}

void PathBarControl::layout()
{
    const Rect b = bounds_get();
    int32_t total = 0;
    std::vector<int32_t> widths;
    for (auto& button : m_buttons) {
        widths.push_back(std::max(1, button->width_preferred_get()));
        total += widths.back();
    }
    // A row wider than the bar is shifted left so that its last elements stay visible.
    int32_t x = b.left - std::max(0, total - b.width());
    // For a bar at left 10, 100 wide, with buttons totalling 130, x starts at -20 and the last
    // button ends at 109, the bar's right edge.
    for (size_t i = 0; i < m_buttons.size(); ++i) {
        m_buttons[i]->rect_set(Rect(x, b.top, x + widths[i] - 1, b.bottom));
        x += widths[i];
    }
    // An open list keeps the rectangle computed in level_open; it does not follow its button when
    // the row moves.
    if (m_open_child >= 0)
        m_list.rect_set(m_list_rect);
}

int32_t PathBarControl::height_preferred_get(int32_t width)
{
    int32_t height = 0;
    for (auto& button : m_buttons)
        height = std::max(height, button->height_preferred_get(width));
    // An empty row still needs a height, so it is taken from the window's font; without a window
    // the result is 0.
    if (height == 0 && window_get())
        height = int32_t(window_get()->control_font_height_get() * 1.8);
    return height;
}

bool PathBarControl::child_button_clicked(Control* child)
{
    for (int32_t i = 0; i < button_count(); ++i)
        if (m_buttons[size_t(i)].get() == child) {
            button_press(i);
            return true;
        }
    return false;
}

bool PathBarControl::child_selection_changed(Control* child, int32_t reason)
{
    if (child != &m_list || m_busy || m_open_child < 0)
        return false;
    // A click picks, as in any drop-down list; Enter and a double click do too.
    if (reason == LIST_REASON_CLICK || reason == LIST_REASON_DOUBLE_CLICK || reason == LIST_REASON_ENTER) {
        const int32_t current = m_list.current_index_get();
        // With no current row the event is consumed, but nothing is chosen and the list stays
        // open.
        if (current >= 0)
            choice_made(m_list.entry_text_get(current));
        return true;
    }
    if (reason == LIST_REASON_ESCAPE) {
        list_close();
        return true;
    }
    return false;
}

void PathBarControl::child_focus_changed(Control* child, bool gained)
{
    if (child == &m_list && !gained && !m_busy)
        list_close();
}

void PathBarControl::hidden_changed(bool hide)
{
    Control::hidden_changed(hide);
    if (hide)
        list_close();
}

void PathBarControl::enabled_changed(bool enable)
{
    Control::enabled_changed(enable);
    if (!enable)
        list_close();
}

void PathBarControl::window_attached()
{
    Control::window_attached();
    for (auto& button : m_buttons)
        button->window_set(window_get());
    m_list.window_set(window_get());
}

void PathBarControl::window_detached()
{
    // Closing comes before the window pointers are cleared, so that list_close can still withdraw
    // the list as the window's popup.
    list_close();
    m_list.window_set(nullptr);
    for (auto& button : m_buttons)
        button->window_set(nullptr);
    Control::window_detached();
}
