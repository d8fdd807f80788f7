// Drawers: the arrangement of the tab strip, folders and their panels, opening a folder and the keys.

#include "framework/dialogs/bars/drawer.h"

#include "framework/controls/groupbox.h"
#include "framework/controls/row_layout.h"
#include "framework/controls/window.h"
#include "framework/core/numeric.h"
#include "framework/drawing/canvas.h"
#include "framework/drawing/color.h"
#include "framework/drawing/interface_settings.h"
#include "framework/drawing/shapes.h"
#include "framework/window/keyboard.h"
#include "framework/window/message_table.h"

#include <algorithm>
#include <cmath>

// Works in three passes: count and fill the rows, shrink a single overflowing row, then give each
// tab its rectangle. The rectangles start at 0,0, and layout() moves them to the drawer's place.
int32_t drawer_tabs_arrange(std::vector<DrawerTab>& tabs, int32_t width, uint32_t flags, int32_t current,
    int32_t row_height, int32_t border, int32_t* current_row)
{
    if (current_row != nullptr)
        *current_row = 0;
    // Past this point width is at least 1, which the clamp of the tab widths and the divisions by
    // width rely on.
    if (tabs.empty() || width <= 0)
        return 0;
    // 64 bits wide, so that adding up many wide tabs cannot overflow.
    int64_t sum = 0;
    for (DrawerTab& tab : tabs) {
        tab.width = std::clamp(tab.width, 1, width);
        sum += tab.width;
    }
    // The sum divided by the width, rounded up: four tabs of 40 in a strip of 100 give (160 + 99)
    // / 100 = 2 rows. It is a first estimate that the filling below may raise.
    int32_t rows = (flags & DRAWER_SINGLE_ROW)
        ? 1
        : static_cast<int32_t>(std::max<int64_t>(1, (sum + width - 1) / width));
    // Fill the rows in order, each about as full as the others.
    int32_t row = 0;
    int64_t row_width = 0;
    int64_t remaining = sum;
    // The strip's width less each row's share of the free space. Twelve tabs of 10 in a strip of
    // 100 need 2 rows with 80 pixels free, so the threshold is 100 - 80 / 2 = 60.
    int64_t threshold = width - (static_cast<int64_t>(rows) * width - sum) / rows;
    int32_t in_row = 0;
    for (DrawerTab& tab : tabs) {
        // A row ends once it has passed the threshold or when the next tab would not fit. With
        // twelve tabs of 10 and a threshold of 60, the seventh tab still goes in at exactly 60,
        // and the eighth starts the second row. The in_row test keeps a row from being closed
        // while it is empty.
        const bool full = row_width > threshold || (in_row > 0 && row_width + tab.width > width);
        if (full && !(flags & DRAWER_SINGLE_ROW)) {
            ++row;
            // Whole tabs may need more rows than the estimate: three tabs of 60 in a strip of 100
            // are estimated at 2 rows, but no two fit side by side, so the count grows to 3.
            rows = std::max(rows, row + 1);
            const int32_t rows_left = rows - row;
            // The threshold is worked out again from the tabs still to be placed, so that an
            // uneven earlier row is made up for by the later ones. rows_left is at least 1 because
            // rows was just raised above row.
            threshold = width - (static_cast<int64_t>(rows_left) * width - remaining) / rows_left;
            row_width = 0;
            in_row = 0;
        }
        tab.row = row;
        tab.index_in_row = in_row++;
        row_width += tab.width;
        remaining -= tab.width;
    }
    // One row that overflows: every tab gives up its share of the deficit.
    if (rows == 1 && sum > width && !(flags & DRAWER_NO_SHRINK)) {
        // Reached only with DRAWER_SINGLE_ROW, since otherwise a sum above the width gives at
        // least two rows. Three tabs adding up to 130 in a strip of 100 share a deficit of 30, and
        // each keeps at least one pixel.
        EvenDivider divider;
        divider.start(static_cast<int32_t>(sum - width), static_cast<int32_t>(tabs.size()));
        for (DrawerTab& tab : tabs)
            tab.width = std::max(1, tab.width - divider.next());
    }
    // Without a valid current tab, row 0 counts as the open one and is drawn at the bottom.
    const int32_t open_row
        = (current >= 0 && current < static_cast<int32_t>(tabs.size())) ? tabs[size_t(current)].row : 0;
    if (current_row != nullptr)
        *current_row = open_row;
    // Place the rows: the open row at the bottom; lower rows are inset by the border; with several rows
    // each row's free width is spread over its tabs.
    for (int32_t r = 0; r < rows; ++r) {
        // Turns the rows round so that the open one comes last. With 3 rows and row 1 open, row 1
        // is drawn at 2 (the bottom), row 0 at 0 and row 2 at 1.
        const int32_t drawn = (open_row + rows - r - 1) % rows;
        const int32_t top = drawn * row_height;
        const int32_t inset = drawn == 0 ? 0 : border;
        const int32_t row_span = width - 2 * inset;
        std::vector<DrawerTab*> members;
        int32_t used = 0;
        for (DrawerTab& tab : tabs)
            if (tab.row == r) {
                members.push_back(&tab);
                used += tab.width;
            }
        if (members.empty())
            continue;
        EvenDivider spread;
        // A single row keeps its tabs at their own widths; several rows are stretched so that
        // their ends line up.
        const bool spreads = rows > 1 && row_span > used;
        if (spreads)
            spread.start(row_span - used, static_cast<int32_t>(members.size()));
        int32_t x = inset;
        for (DrawerTab* tab : members) {
            if (spreads)
                tab->width += spread.next();
            // The rectangle is inclusive: the next tab starts one pixel past its right edge, and a
            // row of height 21 has tabs 20 pixels high, from top to top + 19.
            tab->rect = Rect(x, top, x + tab->width - 1, top + row_height - 2);
            x += tab->width;
        }
    }
    return rows;
}

namespace {

// Whether the control is the container or lies within it.
bool control_within(const Control* control, const Control* container)
{
    // The walk starts at the control itself, so a container counts as lying within itself, and a
    // null control lies in nothing.
    for (const Control* c = control; c != nullptr; c = c->parent_control_get())
        if (c == container)
            return true;
    return false;
}

} // namespace

DrawerControl::DrawerControl()
{
    type_set(CONTROL_TYPE_DRAWER);
    color_pair_set(COLOR_PAIR_HIGHLIGHT, COLOR_HIGHLIGHT2_BACKGROUND, COLOR_HIGHLIGHT2_TEXT);
}

DrawerControl::~DrawerControl() = default;

// The folder stays owned by the drawer. Each one is allocated separately, so the pointer holds
// when more folders are added.
DrawerFolder* DrawerControl::folder_get(int32_t index) const
{
    if (index < 0 || index >= folder_count())
        return nullptr;
    return m_folders[size_t(index)].get();
}

// The new folder never becomes the open one by being added, except that the first folder matches
// the initial m_current of 0 and so starts out visible.
int32_t DrawerControl::folder_add(const String& name, const String& topic, Control* focus)
{
    auto folder = std::make_unique<DrawerFolder>();
    folder->name = name;
    folder->help_topic = topic.is_empty() ? help_topic : topic;
    folder->focus = focus;
    // Both focus fields start out equal; folder_focus_set takes that as the sign that no other
    // control has been remembered yet.
    folder->first_focus = focus;
    folder->panel = std::make_unique<GroupboxControl>();
    subcontrol_add(folder->panel.get());
    if (window_get() != nullptr)
        folder->panel->window_set(window_get());
    // Before the push below, folder_count() is the index the new folder is about to get. Moved
    // after the push, the comparison would be off by one.
    folder->panel->hidden_set(folder_count() != m_current);
    // A folder added to a drawer on show is shown with it.
    if (state_has(control_state::SHOWN))
        folder->panel->shown_set(true);
    m_folders.push_back(std::move(folder));
    // Called once the folder is in the list, so that a derived drawer can fetch it by its index.
    folder_added(folder_count() - 1);
    return folder_count() - 1;
}

// A control remembered from the last visit is kept; the remembered one moves along only while it
// is still the old first choice.
bool DrawerControl::folder_focus_set(int32_t index, Control* control)
{
    DrawerFolder* folder = folder_get(index);
    if (folder == nullptr)
        return false;
    if (folder->focus == folder->first_focus)
        folder->focus = control;
    folder->first_focus = control;
    return true;
}

// Tries the remembered control, then the named one, then searches the panel. A named control must
// still exist, lie within this panel and accept the focus, for it may have been destroyed or moved
// since it was noted.
Control* DrawerControl::folder_focus_target(const DrawerFolder& folder) const
{
    const Control* panel = folder.panel.get();
    for (Control* named : { folder.focus, folder.first_focus })
        if (named != nullptr && Control::is_valid(named) && control_within(named, panel)
            && named->focus_accept())
            return named;
    // The first item of the panel, or of a group within it, that takes the focus.
    std::vector<const GroupboxControl*> groups { static_cast<const GroupboxControl*>(panel) };
    // A position for each group on the stack, kept in step with groups: both are pushed and popped
    // together. This walks nested groups depth first without recursion.
    std::vector<int32_t> next { 0 };
    while (!groups.empty()) {
        const ControlPositionList& items = groups.back()->items_get();
        // The position moves on before a nested group is entered, so that the search goes on after
        // that group when it comes back empty-handed.
        const int32_t i = next.back()++;
        if (i >= items.count()) {
            groups.pop_back();
            next.pop_back();
            continue;
        }
        Control* item = items.data()[i].control;
        // An unusable group is passed over with everything in it.
        if (item == nullptr || !Control::is_valid(item) || !item->usable_get())
            continue;
        if (item->type_get() == CONTROL_TYPE_GROUPBOX) {
            groups.push_back(static_cast<const GroupboxControl*>(item));
            next.push_back(0);
        } else if (item->focus_accept()) {
            return item;
        }
    }
    return nullptr;
}

// Stops at the first null control, but the controls before it stay in the panel.
bool DrawerControl::controls_add(int32_t index, const std::vector<std::pair<Control*, uint32_t>>& controls)
{
    DrawerFolder* folder = folder_get(index);
    if (folder == nullptr)
        return false;
    for (auto [control, flags] : controls) {
        if (control == nullptr)
            return false;
        if (folder->panel->items_get().count() == 0)
            flags &= ~ROW_NEW;
        folder->panel->item_add(control, flags);
        // Controls added late catch up with the panel: they join the drawer's window and are shown
        // if the panel already is.
        if (window_get() != nullptr)
            control->window_set(window_get());
        if (folder->panel->state_has(control_state::SHOWN))
            control->shown_set(true);
    }
    return true;
}

// Works in a fixed order: the window may refuse, the old folder notes its focus and is hidden, the
// new one is shown, the focus moves, and the derived drawer and then the window are told.
bool DrawerControl::folder_set(int32_t index, uint32_t flags)
{
    // The count is tested too, since an empty drawer has m_current 0 and asking for folder 0 must
    // then fail.
    if (index == m_current && index < folder_count())
        return true;
    if (index < 0 || index >= folder_count())
        return false;
    Window* window = window_get();
    const int32_t old = m_current;
    // Asked before anything has changed, so a refusal has nothing to undo.
    if (window != nullptr && window->drawer_page_changing(this, old, index))
        return false;
    // The control that has the focus is remembered in the folder it leaves.
    Control* focused = window != nullptr ? window->focus_control_get() : nullptr;
    DrawerFolder* leaving = folder_get(old);
    // Worked out while the old panel is still in view; it decides below whether the focus has to
    // be taken away from the hidden folder.
    const bool focus_inside
        = focused != nullptr && leaving != nullptr && control_within(focused, leaving->panel.get());
    if (leaving != nullptr) {
        if (focus_inside)
            leaving->focus = focused;
        leaving->panel->hidden_set(true);
    }
    m_current = index;
    DrawerFolder* opened = folder_get(index);
    opened->panel->hidden_set(false);
    layout_request();
    invalidate();
    // Unless told to keep it, or held by the drawer itself, the focus moves into the opened folder
    // (wherever it was before, outside the drawer too), and never stays on a control of the folder that
    // was hidden.
    if (window != nullptr && !(flags & 1) && focused != this) {
        // Laid out at once instead of waiting for the request above, so that the opened panel has
        // its place before a control in it is given the focus.
        layout();
        Control* target = folder_focus_target(*opened);
        if (!window->has_focus()) {
            // Not active: the control takes the focus when the window gets it back.
            if (target != nullptr)
                window->focus_remember(target);
            // The hidden control must not get the focus back with the window. A focus elsewhere in
            // the window is left alone.
            if (focus_inside)
                window->focus_drop(focused);
        } else if ((target == nullptr || !target->focus_request(true)) && focus_inside) {
            (void)focus_request(true);
        }
    }
    // The hook gets the old index and the flags because panels_slide needs both. It may run other
    // code, hence the check that the window still exists before it is told.
    folder_opened(old, flags);
    if (window != nullptr && WindowBase::is_valid(window))
        window->drawer_page_changed(this, index, opened->panel.get());
    return true;
}

bool DrawerControl::folder_step(int32_t step)
{
    if (folder_count() == 0)
        return false;
    // Stops at the ends: a step back from folder 0 asks for folder 0 again, which succeeds without
    // doing anything. The clamp needs a non-empty drawer, which the test above ensures.
    return folder_set(std::clamp(m_current + step, 0, folder_count() - 1));
}

// Asks each panel in turn; a null control belongs to no folder.
int32_t DrawerControl::folder_of_control(const Control* control) const
{
    for (int32_t i = 0; i < folder_count(); ++i)
        if (control != nullptr && m_folders[size_t(i)]->panel->item_find(control) != nullptr)
            return i;
    return -1;
}

// Returns whether the key was used, not whether a folder was opened: a refused change or a step
// past the end still uses up the key.
bool DrawerControl::key_down(int32_t key, uint32_t modifiers)
{
    // Other state bits are masked out, so that the exact comparisons below see modifiers alone.
    const uint32_t mods = modifiers & KEY_MODIFIER_MASK;
    if (folder_count() == 0)
        return false;
    if (mods == 0) {
        switch (key) {
        case KEY_HOME:
            folder_first();
            return true;
        case KEY_END:
            folder_last();
            return true;
        case KEY_UP:
        case KEY_LEFT:
            folder_step(-1);
            return true;
        case KEY_DOWN:
        case KEY_RIGHT:
            folder_step(1);
            return true;
        default:
            return false;
        }
    }
    // Ctrl+Tab and Ctrl+PageDown turn to the next folder, Ctrl+Shift+Tab and Ctrl+PageUp to the one
    // before, round from the last to the first and back.
    const bool forward = (mods == INPUT_CTRL && (key == KEY_TAB || key == KEY_PAGE_DOWN));
    const bool backward = (mods == (INPUT_CTRL | INPUT_SHIFT) && key == KEY_TAB)
        || (mods == INPUT_CTRL && key == KEY_PAGE_UP);
    if (forward || backward) {
        const int32_t count = folder_count();
        // Going back is written as count - 1 steps forward, which keeps the remainder from going
        // negative: from folder 0 of 3, (0 + 2) % 3 = 2.
        folder_set((m_current + (forward ? 1 : count - 1)) % count);
        return true;
    }
    // The digits count from 1 and folders from 0. A digit beyond the last folder is used up
    // without effect, such as Ctrl+5 with three folders.
    if (mods == INPUT_CTRL && key >= '1' && key <= '9') {
        const int32_t index = key - '1';
        if (index < folder_count())
            folder_set(index);
        return true;
    }
    return false;
}

namespace {

constexpr int32_t DRAWER_BORDER = 1;
constexpr int32_t SETTING_SLIDE_ANIMATION = 123;
// The time of a whole slide; panels_slide gives half to the leaving controls and half to the
// arriving ones.
constexpr int32_t SLIDE_MS = 100;

} // namespace

// Measures the captions in the drawer's font, has drawer_tabs_arrange place the tabs, and gives
// the rest to the panels. The results kept in m_rows, m_row_height, m_gap and each folder's tab
// are what paint and folder_at_point work from.
void DrawerControl::layout()
{
    Window* window = window_get();
    const Rect bounds = bounds_get();
    if (window == nullptr || m_folders.empty() || bounds.right <= bounds.left || bounds.bottom <= bounds.top)
        return;
    Canvas& canvas = window->measuring_canvas_get();
    const bool pushed = canvas.font_push(font_get(), true) != nullptr;
    const int32_t line = std::max(1, line_height_get());
    // With a line height of 16 the gap is 1 + 4 = 5 and the row height is 19 * 1.12 = 21.28, cut
    // to 21. A tab is then its caption plus 20 pixels wide.
    m_gap = DRAWER_BORDER + static_cast<int32_t>(std::lround(0.25 * line));
    m_row_height = static_cast<int32_t>((line + 2 * DRAWER_BORDER + 1) * 1.12);
    std::vector<DrawerTab> tabs;
    for (const auto& folder : m_folders) {
        const Size text = canvas.text_size_gdi_get(folder->name.data(), folder->name.length());
        DrawerTab tab;
        tab.width = text.width + 4 * m_gap;
        tabs.push_back(tab);
    }
    if (pushed)
        canvas.font_pop();
    // The bounds are inclusive, hence the extra pixel.
    const int32_t width = bounds.right - bounds.left + 1;
    int32_t current_row = 0;
    m_rows = drawer_tabs_arrange(
        tabs, width, drawer_flags, m_current, m_row_height, DRAWER_BORDER, &current_row);
    // From strip coordinates to the drawer's own, since the arrangement starts at 0,0.
    for (size_t i = 0; i < tabs.size(); ++i) {
        DrawerTab& tab = tabs[i];
        tab.rect = Rect(tab.rect.left + bounds.left, tab.rect.top + bounds.top, tab.rect.right + bounds.left,
            tab.rect.bottom + bounds.top);
        m_folders[i]->tab = tab;
    }
    const Rect content(bounds.left + DRAWER_BORDER, bounds.top + m_rows * m_row_height,
        bounds.right - DRAWER_BORDER, bounds.bottom - DRAWER_BORDER);
    // Hidden panels get the same rectangle, so a folder already has its place when it is opened.
    for (int32_t i = 0; i < folder_count(); ++i) {
        GroupboxControl& panel = *m_folders[size_t(i)]->panel;
        panel.rect_set(content);
        panel.hidden_set(i != m_current);
    }
}

// Paints from what layout() left behind; m_rows is 0 until the first layout has run, and there is
// nothing to place then.
void DrawerControl::paint(Canvas& canvas)
{
    if (m_folders.empty() || m_rows == 0)
        return;
    const Rect bounds = bounds_get();
    const Color background = background_color_get();
    const Color text = text_color_get();
    const Color light = background.shade_get(0.15);
    const Color dark = background.shade_get(-0.15);
    rect_fill(canvas, Rect(bounds.left, bounds.top, bounds.right, bounds.top + m_rows * m_row_height - 1),
        background);
    const int32_t content_top = bounds.top + m_rows * m_row_height;
    // The content area's border; the open tab joins it without a line.
    line_colored_draw(canvas, bounds.left, content_top, bounds.left, bounds.bottom + 1, light);
    line_colored_draw(canvas, bounds.right, content_top, bounds.right, bounds.bottom + 1, dark);
    line_colored_draw(canvas, bounds.left, bounds.bottom, bounds.right + 1, bounds.bottom, dark);
    // The top line is drawn in two pieces, left and right of the open tab; a piece is left out
    // where that tab reaches the edge.
    const Rect& open = m_folders[size_t(m_current)]->tab.rect;
    if (open.left > bounds.left)
        line_colored_draw(canvas, bounds.left, content_top, open.left, content_top, light);
    if (open.right < bounds.right)
        line_colored_draw(canvas, open.right + 1, content_top, bounds.right + 1, content_top, light);
    const bool pushed = canvas.font_push(font_get(), false) != nullptr;
    // The open tab wears the selection colours and the others a shade darker than the strip, so that
    // which tab is open shows also where the strip's own edge shades vanish in its colour (on white).
    // Selection colours too close to the strip's are made to stand out from it, under a caption that
    // reads on them.
    const Color closed_face = background.shade_get(-0.07);
    // Passed in as the wanted caption colour and also as the place for the one to use, which may
    // differ if the fill had to be changed.
    Color open_text = highlight_text_color_get();
    const Color open_face
        = color_selection_fill(highlight_background_color_get(), closed_face, open_text, text, &open_text);
    const Color previous = canvas.text_color_set(text);
    for (int32_t i = 0; i < folder_count(); ++i) {
        const DrawerFolder& folder = *m_folders[size_t(i)];
        const Rect& r = folder.tab.rect;
        const int32_t slant = std::max(1, m_gap / 2);
        const bool is_open = i == m_current;
        // The open tab reaches down to the content's top line. With one row 21 high the tab's
        // rectangle ends at 19, so the open tab goes to 21 and a closed one stops at 20.
        const int32_t bottom = is_open ? r.bottom + 2 : r.bottom + 1;
        // The face between the slanted sides, one pixel row at a time.
        const int32_t height = std::max(1, bottom - r.top);
        for (int32_t y = r.top + 1; y < bottom; ++y) {
            // The inset shrinks from nearly the full slant at the top to 0 at the bottom. With a
            // slant of 2 and a height of 20 it is 2 * 19 / 20 = 1 in the first row and 0 from row
            // 11 on.
            const int32_t inset = slant * (bottom - y) / height;
            rect_fill(canvas, Rect(r.left + inset + 1, y, r.right - inset - 1, y),
                is_open ? open_face : closed_face);
        }
        line_colored_draw(canvas, r.left, bottom, r.left + slant, r.top, is_open ? dark : light);
        line_colored_draw(canvas, r.left + slant, r.top, r.right - slant, r.top, is_open ? dark : light);
        line_colored_draw(canvas, r.right - slant, r.top, r.right, bottom, dark);
        canvas.text_color_set(is_open ? open_text : text);
        canvas.text_draw(Rect(r.left, r.top, r.right + 1, r.bottom + 1), folder.name.data(),
            TEXT_CENTER | TEXT_CENTER_VERTICAL, folder.name.length(), nullptr);
    }
    canvas.text_color_set(previous);
    if (pushed)
        canvas.font_pop();
}

// Tests the full rectangle, slanted corners included, with inclusive edges. Before the first
// layout no tab has a place, so nothing is hit.
int32_t DrawerControl::folder_at_point(Point point) const
{
    for (int32_t i = 0; i < folder_count(); ++i) {
        const Rect& r = m_folders[size_t(i)]->tab.rect;
        if (m_rows > 0 && point.x >= r.left && point.x <= r.right && point.y >= r.top && point.y <= r.bottom)
            return i;
    }
    return -1;
}

// A click on the open tab is used up too; one beside the tabs is left for others to handle.
bool DrawerControl::mouse_left_down(int32_t x, int32_t y, uint32_t flags)
{
    (void)flags;
    const int32_t index = folder_at_point(Point { x, y });
    if (index < 0)
        return false;
    if (index != m_current)
        folder_set(index);
    return true;
}

void DrawerControl::window_attached()
{
    Control::window_attached();
    for (const auto& folder : m_folders)
        folder->panel->window_set(window_get());
}

// The reverse of attaching: the panels leave first, while the drawer itself is still on the
// window.
void DrawerControl::window_detached()
{
    for (const auto& folder : m_folders)
        folder->panel->window_set(nullptr);
    Control::window_detached();
}

// Does not depend on the folders: a line height of 16 gives 96.
int32_t DrawerControl::height_preferred_get(int32_t width)
{
    (void)width;
    return 6 * std::max(1, line_height_get());
}

int32_t DrawerControl::panels_width_least() const
{
    int32_t least = 0;
    for (const auto& folder : m_folders)
        least = std::max(least, folder->panel->width_minimum_get());
    return least;
}

// The border is added only when a panel asks for some width: 200 becomes 202, while 0 stays 0.
int32_t DrawerControl::width_minimum_get()
{
    const int32_t panels = panels_width_least();
    return panels > 0 ? panels + 2 * DRAWER_BORDER : 0;
}

// Meant to run after folder_set has switched, for instance from folder_opened: the old panel is
// already hidden and is brought back just while its controls slide out.
void DrawerControl::panels_slide(int32_t animation, int32_t old, uint32_t flags)
{
    const bool animate
        = animation == 2 || (animation == 1 && interface_setting_bool_get(SETTING_SLIDE_ANIMATION));
    if (!animate || (flags & 2) || window_get() == nullptr || !visible_get())
        return;
    DrawerFolder* leaving = folder_get(old);
    DrawerFolder* opened = folder_get(m_current);
    if (leaving == nullptr || opened == nullptr)
        return;
    // Leftwards when a later folder opens, rightwards for an earlier one: the old panel's controls
    // leave, then the new panel's arrive, each over half the time.
    const int32_t direction = m_current > old ? 4 : 2;
    // Other code can run during a slide and may destroy the drawer. The serial number tells
    // whether this is still the same object before its members are touched again.
    const int32_t serial = serial_get();
    GroupboxControl& out = *leaving->panel;
    out.hidden_set(false);
    out.layout();
    out.children_slide(direction, SLIDE_MS / 2, false, nullptr);
    if (!is_same(this, serial))
        return;
    out.hidden_set(true);
    opened->panel->layout();
    opened->panel->children_slide(direction, SLIDE_MS / 2, true, nullptr);
}
