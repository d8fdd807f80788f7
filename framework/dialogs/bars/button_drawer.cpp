// The button drawer: a row of folder buttons over the folder panels.

#include "framework/dialogs/bars/button_drawer.h"

#include "framework/controls/groupbox.h"
#include "framework/controls/push_button.h"
#include "framework/controls/window.h"
#include "framework/core/numeric.h"
#include "framework/drawing/interface_colors.h"
#include "framework/drawing/shapes.h"

#include <algorithm>
#include <cmath>

namespace {

constexpr int32_t COLOR_CONTROL_BOX = 20;
// Counted on both sides: a gap of 4 gives lround(2 * 0.2 * 4) = 2 extra pixels per button.
constexpr double BUTTON_PADDING = 0.2; // in gap units

// A folder's button: the open folder's button stays pressed whatever the pointer does to it.
class FolderButton : public ButtonControl {
public:
    bool open = false;
    void open_set(bool is_open)
    {
        open = is_open;
        flags_set(button_flags::DOWN, is_open);
        invalidate();
    }
    // Wherever a push button lets go of its press (the mouse released, moved without a button or
    // gone, the focus gone), the open folder's button is pressed again.
    bool mouse_left_up(int32_t x, int32_t y, uint32_t modifiers) override
    {
        const bool handled = ButtonControl::mouse_left_up(x, y, modifiers);
        open_keep();
        return handled;
    }
    bool mouse_move(int32_t x, int32_t y, uint32_t modifiers) override
    {
        const bool handled = ButtonControl::mouse_move(x, y, modifiers);
        open_keep();
        return handled;
    }
    void mouse_leave() override
    {
        ButtonControl::mouse_leave();
        open_keep();
    }
    void focus_changed(bool gained) override
    {
        ButtonControl::focus_changed(gained);
        open_keep();
    }

private:
    // Runs after the base class has handled an event, because that handling may clear DOWN. It
    // repaints only when the flag was really lost, so plain pointer moves cost nothing.
    void open_keep()
    {
        if (open && !down_get()) {
            flags_set(button_flags::DOWN, true);
            invalidate();
        }
    }
};

} // namespace

ButtonDrawerControl::ButtonDrawerControl()
{
    type_set(CONTROL_TYPE_BUTTON_DRAWER);
}

ButtonDrawerControl::~ButtonDrawerControl() = default;

// Relies on folder_add having reached folder_added, which appends the button, so the returned
// index is valid in m_buttons too.
int32_t ButtonDrawerControl::folder_add_with_image(
    const String& name, const String& help_topic, Control* focus, CommandImage* image)
{
    const int32_t index = folder_add(name, help_topic, focus);
    m_buttons[size_t(index)]->image_set(image);
    return index;
}

// Keeps m_buttons parallel to m_folders: one button is appended per folder, and the same index
// addresses both. The drawer owns the button through m_buttons; subcontrol_add receives the bare
// pointer.
void ButtonDrawerControl::folder_added(int32_t index)
{
    DrawerFolder* folder = folder_get(index);
    auto button = std::make_unique<FolderButton>();
    button->setup(folder->name.data(), nullptr, 0, folder->help_topic.data());
    button->color_pair_set(COLOR_PAIR_NORMAL, COLOR_HIGHLIGHT2_BACKGROUND, COLOR_HIGHLIGHT2_TEXT);
    // Every button wears the same colours: the open folder's must read as pressed at a glance.
    button->pressed_marked_set(true);
    button->open_set(index == current_get());
    subcontrol_add(button.get());
    // A folder can be added before or after the drawer is attached or shown, so a late button
    // catches up here; an early one gets its window from window_attached.
    if (window_get() != nullptr)
        button->window_set(window_get());
    if (state_has(control_state::SHOWN))
        button->shown_set(true);
    m_buttons.push_back(std::move(button));
    layout_request();
}

ButtonControl* ButtonDrawerControl::folder_button_get(int32_t index) const
{
    return index >= 0 && size_t(index) < m_buttons.size() ? m_buttons[size_t(index)].get() : nullptr;
}

int32_t ButtonDrawerControl::separator_width_get() const
{
    Window* window = window_get();
    return no_separator ? 0 : std::max(1, window != nullptr ? window->border_thickness_get() : 1);
}

void ButtonDrawerControl::layout()
{
    Window* window = window_get();
    const Rect bounds = bounds_get();
    // Without a window there is no font to measure, and without folders or area nothing to place;
    // the earlier rectangles then stay as they were.
    if (window == nullptr || m_folders.empty() || bounds.right <= bounds.left || bounds.bottom <= bounds.top)
        return;
    // A quarter of the control font height: a height of 16 gives a gap of 4.
    m_gap = std::max(
        1, static_cast<int32_t>(std::lround(0.25 * std::max(1, window->control_font_height_get()))));
    const int32_t left = bounds.left + (no_gap_left ? 0 : m_gap);
    const int32_t right = bounds.right - (no_gap_right ? 0 : m_gap);
    const int32_t top = bounds.top + (no_gap_top ? 0 : m_gap);
    const int32_t padding = static_cast<int32_t>(std::lround(2 * BUTTON_PADDING * m_gap));
    std::vector<int32_t> widths;
    int32_t used = 0;
    int32_t height = 0;
    for (const auto& button : m_buttons) {
        widths.push_back(std::max(1, button->width_preferred_get() + padding));
        used += widths.back();
        height = std::max(height, button->height_preferred_get(widths.back()));
    }
    // Spread the free width (or the shortfall) over the buttons.
    const int32_t span = std::max(1, right - left + 1);
    // Buttons wanting 270 pixels in a span of 300 share out the 30 left over, 10 each for three
    // buttons. A negative difference narrows them instead, but not below one pixel, so a very
    // narrow drawer can have a row that runs past its right edge.
    EvenDivider divider;
    divider.start(span - used, static_cast<int32_t>(widths.size()));
    int32_t x = left;
    for (size_t i = 0; i < m_buttons.size(); ++i) {
        const int32_t w = std::max(1, widths[i] + divider.next());
        m_buttons[i]->rect_set(Rect(x, top, x + w - 1, top + height - 1));
        // The folder's tab rectangle follows the button, so code working from the tab finds the
        // same place.
        m_folders[i]->tab.rect = m_buttons[i]->bounds_get();
        x += w;
    }
    m_row = Rect(left, top, right, top + height - 1);
    m_rows = 1;
    m_row_height = height;
    // With a gap of 4, a separator of 1 and a row ending at 29, the line is drawn at 32 and the
    // content starts at 35. With no_gap_top the last half gap is dropped and it starts at 33.
    const int32_t content_top
        = m_row.bottom + 1 + m_gap / 2 + separator_width_get() + (no_gap_top ? 0 : m_gap / 2);
    const Rect content(left, content_top, right, bounds.bottom - (no_gap_bottom ? 0 : m_gap));
    // The closed folders' panels get the same rectangle while hidden, so any of them is already in
    // place when it opens.
    for (int32_t i = 0; i < folder_count(); ++i) {
        GroupboxControl& panel = *m_folders[size_t(i)]->panel;
        panel.rect_set(content);
        panel.hidden_set(i != m_current);
    }
}

void ButtonDrawerControl::paint(Canvas& canvas)
{
    if (m_folders.empty() || m_rows == 0 || no_separator)
        return;
    // Must match the first terms of content_top in layout, or the line would run into the row or
    // the panels.
    const int32_t y = m_row.bottom + 1 + m_gap / 2;
    rect_fill(canvas, Rect(m_row.left, y, m_row.right, y + separator_width_get() - 1),
        interface_color_get(COLOR_CONTROL_BOX));
}

// Edges count as inside, since the rectangles are inclusive; -1 means no button is there.
int32_t ButtonDrawerControl::folder_at_point(Point point) const
{
    for (size_t i = 0; i < m_buttons.size(); ++i) {
        const Rect r = m_buttons[i]->bounds_get();
        if (point.x >= r.left && point.x <= r.right && point.y >= r.top && point.y <= r.bottom)
            return static_cast<int32_t>(i);
    }
    return -1;
}

// Matches the child by address and opens the folder of the same index. A child that is not a
// folder button returns false, leaving the click unhandled here.
bool ButtonDrawerControl::child_button_clicked(Control* child)
{
    for (size_t i = 0; i < m_buttons.size(); ++i)
        if (m_buttons[i].get() == child) {
            folder_set(static_cast<int32_t>(i));
            return true;
        }
    return false;
}

// Releases the old button before pressing the new one. An old index with no button, such as -1, is
// skipped, while m_current must name an existing button. The casts hold because folder_added puts
// nothing but FolderButton objects into m_buttons.
void ButtonDrawerControl::folder_opened(int32_t old, uint32_t flags)
{
    if (ButtonControl* was = folder_button_get(old))
        static_cast<FolderButton*>(was)->open_set(false);
    ButtonControl* now = folder_button_get(m_current);
    static_cast<FolderButton*>(now)->open_set(true);
    // Without a focused control (or with the focus on a folder button) the open folder's button takes it,
    // in a window that has the keyboard.
    Window* window = window_get();
    Control* focused = window != nullptr ? window->focus_control_get() : nullptr;
    const bool on_button = std::any_of(
        m_buttons.begin(), m_buttons.end(), [focused](const auto& b) { return b.get() == focused; });
    if (window != nullptr && window->has_focus() && (focused == nullptr || on_button))
        now->focus_request(true);
    // The layout comes before the slide because it is what places the panels and switches which
    // one is hidden.
    layout();
    panels_slide(animation, old, flags);
}

void ButtonDrawerControl::window_attached()
{
    DrawerControl::window_attached();
    for (const auto& button : m_buttons)
        button->window_set(window_get());
}

// Mirrors window_attached: the buttons let go of the window before the base class does.
void ButtonDrawerControl::window_detached()
{
    for (const auto& button : m_buttons)
        button->window_set(nullptr);
    DrawerControl::window_detached();
}
