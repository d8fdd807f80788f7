// The bar drawer: one scrolling row of tabs with arrows and icons, its painting and its slide.

#include "framework/dialogs/bars/bar_drawer.h"

#include "framework/controls/groupbox.h"
#include "framework/controls/push_button.h"
#include "framework/controls/window.h"
#include "framework/drawing/bevels.h"
#include "framework/drawing/canvas.h"
#include "framework/drawing/color.h"
#include "framework/drawing/glyph_table.h"
#include "framework/drawing/interface_colors.h"
#include "framework/drawing/interface_settings.h"
#include "framework/drawing/pen.h"
#include "framework/drawing/shapes.h"
#include "framework/os/window/clock.h"
#include "framework/os/window/window_system.h"
#include "framework/skins/skin_colors.h"

#include <algorithm>
#include <cmath>

namespace {

constexpr int32_t COLOR_HIGHLIGHT_BACKGROUND = 10;
constexpr int32_t COLOR_HIGHLIGHT_TEXT = 11;
constexpr int32_t COLOR_DRAWER_BAR_BACKGROUND = 71;
constexpr int32_t COLOR_DRAWER_BAR_TEXT = 72;
constexpr int32_t SETTING_BLACK_CONTROL_EDGE = 29;
constexpr GlyphId GLYPH_BAR_LEFT = 73;
constexpr GlyphId GLYPH_BAR_RIGHT = 69;
// Separate bits for the two reasons to receive ticks: a held arrow that repeats and a hot tab
// whose outline moves. Clearing one leaves the other running.
constexpr uint32_t TICK_ARROW = 0x1;
constexpr uint32_t TICK_HOT = 0x2;
constexpr uint32_t ANTS_STEP_MS = 150;

// Rects here include their right and bottom edges, so a width is right - left + 1. A rect from 10
// to 19 is 10 wide and contains x = 19.
bool inside(const Rect& r, int32_t x, int32_t y)
{
    return x >= r.left && x <= r.right && y >= r.top && y <= r.bottom;
}

uint64_t now_ms()
{
    return os::clock_get().now_ms();
}

Color colour_of(int32_t index)
{
    return interface_color_get(index);
}

} // namespace

BarDrawerControl::BarDrawerControl()
{
    // mouse_move tracks the tab under the pointer only while DRAWER_HOT_TRACKING is set. The
    // animation value is what folder_opened hands to panels_slide.
    drawer_flags = DRAWER_SINGLE_ROW | DRAWER_HOT_TRACKING | DRAWER_NO_SHRINK;
    animation = 1;
}

BarDrawerControl::~BarDrawerControl() = default;

// Takes ownership of the button and answers its index, or -1 for null. A drawer that already has a
// window or is shown passes that state on here, because window_attached reaches only the icons
// present when it runs.
int32_t BarDrawerControl::icon_add(std::unique_ptr<ButtonControl> button)
{
    if (!button)
        return -1;
    subcontrol_add(button.get());
    if (window_get() != nullptr)
        button->window_set(window_get());
    if (state_has(control_state::SHOWN))
        button->shown_set(true);
    m_icons.push_back(BarDrawerIcon { std::move(button), false });
    layout_request();
    return icon_count() - 1;
}

// The flag is kept beside the button because layout and icons_width_get read it to close the gap a
// hidden icon would leave. An index out of range is ignored.
void BarDrawerControl::icon_hidden_set(int32_t index, bool hidden)
{
    if (index < 0 || index >= icon_count())
        return;
    m_icons[size_t(index)].hidden = hidden;
    m_icons[size_t(index)].button->hidden_set(hidden);
    layout_request();
}

ButtonControl* BarDrawerControl::icon_get(int32_t index) const
{
    return index >= 0 && index < icon_count() ? m_icons[size_t(index)].button.get() : nullptr;
}

// The unit the bar's proportions are built from. Without a window it falls back to the control's
// own line height, and it is at least 1 so that sizes derived from it don't collapse.
int32_t BarDrawerControl::em_get() const
{
    Window* window = window_get();
    return window != nullptr ? std::max(1, window->control_font_height_get())
                             : std::max(1, line_height_get());
}

// One step for an arrow press, an arrow repeat or a wheel event: 1.7 em, so an em of 12 gives 20
// pixels.
int32_t BarDrawerControl::scroll_step_get() const
{
    return std::max(1, static_cast<int32_t>(std::lround(1.7 * em_get())));
}

// Must run before tab_widths_measure and icons_width_get, which read the gap and icon sizes set
// here. With an em of 12, a line of 16 and a border of 1, the gap is 3, the row 21 + 1 = 22 (the
// 21.28 is cut, not rounded), the icon inset 2, the icon size 18 and the icon gap 2.
void BarDrawerControl::metrics_measure()
{
    Window* window = window_get();
    m_border = window == nullptr || (drawer_flags & DRAWER_NO_FRAME_INSET)
        ? 0
        : std::max(0, window->border_thickness_get());
    m_gap = std::max(1, static_cast<int32_t>(std::lround(0.25 * em_get())));
    const int32_t line = std::max(1, line_height_get());
    m_row_height = static_cast<int32_t>((line + 2 * m_border + 1) * 1.12)
        + static_cast<int32_t>(std::lround(0.4 * m_gap));
    // Icons are square, inset vertically by 8 %.
    m_icon_inset = static_cast<int32_t>(std::lround(0.08 * m_row_height));
    m_icon_size = std::max(1, m_row_height - 2 * m_icon_inset);
    m_icon_gap = static_cast<int32_t>(std::lround(0.15 * em_get()));
}

// One width per folder in folder order, or an empty list without a window; layout indexes the list
// by folder, so it checks for the window first. The padding is 4 gaps plus 1.5 gaps rounded: with
// a gap of 3, a 40 pixel caption gives 40 + 12 + 5 = 57.
std::vector<int32_t> BarDrawerControl::tab_widths_measure()
{
    std::vector<int32_t> widths;
    Window* window = window_get();
    if (window == nullptr)
        return widths;
    Canvas& canvas = window->measuring_canvas_get();
    const bool pushed = canvas.font_push(font_get(), true) != nullptr;
    for (const auto& folder : m_folders) {
        const Size text = canvas.text_size_gdi_get(folder->name.data(), folder->name.length());
        widths.push_back(
            std::max(1, text.width + 4 * m_gap + static_cast<int32_t>(std::lround(1.5 * m_gap))));
    }
    // Popped only if the push succeeded, otherwise a font pushed by someone else would be taken
    // off the canvas.
    if (pushed)
        canvas.font_pop();
    return widths;
}

// Every visible icon counts one gap, the leftmost included, which matches the step layout takes
// per icon.
int32_t BarDrawerControl::icons_width_get() const
{
    int32_t width = 0;
    for (const BarDrawerIcon& icon : m_icons)
        if (!icon.hidden)
            width += m_icon_size + m_icon_gap;
    return width;
}

// The narrowest width at which the tabs, beside the icons, need no arrows and the widest panel
// still fits. It is 0 without a window or folders. The sum is kept in 64 bits and capped, so the
// cast back to 32 bits can't overflow.
int32_t BarDrawerControl::width_minimum_get()
{
    if (window_get() == nullptr || m_folders.empty())
        return 0;
    metrics_measure();
    int64_t tabs = 0;
    for (const int32_t width : tab_widths_measure())
        tabs += width;
    const int64_t least
        = std::max<int64_t>(tabs + icons_width_get(), panels_width_least()) + 2 * int64_t(m_border);
    return static_cast<int32_t>(std::min<int64_t>(least, INT32_MAX / 2));
}

// Works from the outside in: the icons claim the right end, the tabs get what remains, and only
// then is it known whether arrows are needed. With no window, no folders or empty bounds it
// returns early and the earlier geometry stays.
void BarDrawerControl::layout()
{
    Window* window = window_get();
    const Rect bounds = bounds_get();
    if (window == nullptr || m_folders.empty() || bounds.right <= bounds.left || bounds.bottom <= bounds.top)
        return;
    metrics_measure();
    // A row count other than 0 tells paint and folder_at_point that the bar has been laid out.
    m_rows = 1;
    m_bar = Rect(bounds.left, bounds.top, bounds.right, bounds.top + m_row_height - 1);

    // Icons stand right-aligned in the bar.
    const int32_t top = m_bar.top + m_icon_inset;
    // x is the right edge of the next icon. Walking the list backwards puts the last icon added
    // rightmost. With x = 298, a size of 18 and a gap of 2, the icon covers 281 to 298 and x moves
    // to 278, which becomes the right end of the tab row if no icon follows.
    int32_t x = m_bar.right - m_border;
    for (auto it = m_icons.rbegin(); it != m_icons.rend(); ++it) {
        if (it->hidden)
            continue;
        it->button->rect_set(Rect(x - m_icon_size + 1, top, x, top + m_icon_size - 1));
        x -= m_icon_size + m_icon_gap;
    }
    m_icon_left = x + 1;

    // Tab widths; the bar never shrinks them: they scroll instead.
    const std::vector<int32_t> widths = tab_widths_measure();
    int64_t sum = 0;
    for (const int32_t width : widths)
        sum += width;
    const int32_t row_left = m_bar.left + m_border;
    const int32_t row_right = m_icon_left - 1;
    const int32_t row_width = std::max(1, row_right - row_left + 1);
    // Compared with the row before any arrows are taken off, so tabs that fit exactly get none.
    m_overflow = sum > row_width;
    if (m_overflow) {
        m_arrow_width = std::max(1, static_cast<int32_t>(std::lround(0.85 * m_row_height)));
        m_arrow_left
            = Rect(row_left, m_bar.top + m_border, row_left + m_arrow_width - 1, m_bar.bottom - m_border);
        m_arrow_right
            = Rect(row_right - m_arrow_width + 1, m_bar.top + m_border, row_right, m_bar.bottom - m_border);
        m_tab_area = Rect(m_arrow_left.right + 1, m_bar.top, m_arrow_right.left - 1, m_bar.bottom);
        // The arrows take their width from the row, so the reachable offset grows by both. Tabs of
        // 400 in a row of 300 with arrows of 20 leave an area of 260 and a largest offset of 140,
        // which brings the last tab's right edge to the end of the area.
        m_max_scroll = static_cast<int32_t>(sum - row_width) + 2 * m_arrow_width;
    } else {
        m_arrow_width = 0;
        m_arrow_left = Rect();
        m_arrow_right = Rect();
        m_tab_area = Rect(row_left, m_bar.top, row_right, m_bar.bottom);
        m_max_scroll = 0;
        // The arrow under the pointer has just vanished. Without the release, a held one would
        // keep the mouse capture and its tick reason.
        if (m_arrow_state != BAR_ARROW_NONE)
            arrow_release();
    }
    // Left edges as if the row started at 0 and were not scrolled: widths 57, 60 and 40 give 0, 57
    // and 117. Scrolling then needs only tabs_place, with no new text measuring.
    m_tab_lefts.clear();
    int32_t left = 0;
    for (size_t i = 0; i < m_folders.size(); ++i) {
        DrawerTab& tab = m_folders[i]->tab;
        tab.width = widths[i];
        tab.row = 0;
        tab.index_in_row = static_cast<int32_t>(i);
        m_tab_lefts.push_back(left);
        left += widths[i];
    }
    // A wider window lowers the largest offset; an old offset beyond it would leave a blank
    // stretch after the last tab.
    m_scroll_offset = std::clamp(m_scroll_offset, 0, m_max_scroll);
    tabs_place();

    const Rect content(
        bounds.left + m_border, m_bar.bottom + 1, bounds.right - m_border, bounds.bottom - m_border);
    // Hidden panels get the content rect too, so a panel already has its size when it is opened.
    // Only the current one is left visible.
    for (int32_t i = 0; i < folder_count(); ++i) {
        GroupboxControl& panel = *m_folders[size_t(i)]->panel;
        panel.rect_set(content);
        panel.hidden_set(i != m_current);
    }
}

// Turns the unscrolled left edges into tab rects; to be called after a change to the offset, the
// tab area or the left edges. With the area starting at 21 and an offset of 20, a tab at 57 lands
// at 58. Rects may reach outside the tab area, so painting clips and hit testing checks the area
// first.
void BarDrawerControl::tabs_place()
{
    for (size_t i = 0; i < m_folders.size() && i < m_tab_lefts.size(); ++i) {
        DrawerTab& tab = m_folders[i]->tab;
        const int32_t x = m_tab_area.left + m_tab_lefts[i] - m_scroll_offset;
        tab.rect = Rect(x, m_bar.top, x + tab.width - 1, m_bar.bottom);
    }
}

// Callers may pass an offset out of range. When clamping yields the present offset nothing is
// repainted, as with an arrow held at the end of the row.
void BarDrawerControl::scroll_set(int32_t offset)
{
    const int32_t clamped = std::clamp(offset, 0, m_max_scroll);
    if (clamped == m_scroll_offset)
        return;
    m_scroll_offset = clamped;
    tabs_place();
    invalidate();
}

// Scrolls by the least that shows the tab. With an area of 260 and an offset of 0, a tab from 250
// to 310 moves the offset to 50; a tab already in view moves nothing. It relies on the left edges
// and widths of the latest layout.
void BarDrawerControl::scroll_into_view(int32_t index)
{
    if (!m_overflow || index < 0 || size_t(index) >= m_tab_lefts.size())
        return;
    const int32_t area = m_tab_area.right - m_tab_area.left + 1;
    const int32_t left = m_tab_lefts[size_t(index)];
    const int32_t right = left + m_folders[size_t(index)]->tab.width;
    int32_t offset = m_scroll_offset;
    if (left < offset)
        offset = left;
    else if (right > offset + area)
        offset = right - area;
    scroll_set(offset);
}

// Scrolled tabs keep rects that can lie under the arrows or icons. Refusing points outside the tab
// area first keeps such a covered tab from being found there.
int32_t BarDrawerControl::folder_at_point(Point point) const
{
    if (m_rows == 0 || !inside(m_tab_area, point.x, point.y))
        return -1;
    return DrawerControl::folder_at_point(point);
}

// Any state but the left held one steps right, so callers pass only the two held states.
void BarDrawerControl::arrow_step(int32_t state)
{
    scroll_set(m_scroll_offset + (state == BAR_ARROW_LEFT_HELD ? -1 : 1) * scroll_step_get());
}

// Ends a held or hot arrow. Whether it was held is noted before the state is cleared, because only
// a held arrow took the mouse capture and has one to give back.
void BarDrawerControl::arrow_release()
{
    const bool held = m_arrow_state == BAR_ARROW_LEFT_HELD || m_arrow_state == BAR_ARROW_RIGHT_HELD;
    m_arrow_state = BAR_ARROW_NONE;
    tick_reason_clear(TICK_ARROW);
    if (held && window_get() != nullptr)
        mouse_capture_release();
    invalidate();
}

// A press on an arrow scrolls one step at once; further steps come from tick, the first after
// ARROW_DELAY_MS. The capture keeps mouse messages coming so that the release is noticed. Presses
// elsewhere go to the base drawer.
bool BarDrawerControl::mouse_left_down(int32_t x, int32_t y, uint32_t flags)
{
    if (m_overflow && (inside(m_arrow_left, x, y) || inside(m_arrow_right, x, y))) {
        m_arrow_state = inside(m_arrow_left, x, y) ? BAR_ARROW_LEFT_HELD : BAR_ARROW_RIGHT_HELD;
        arrow_step(m_arrow_state);
        m_repeat_due = now_ms() + ARROW_DELAY_MS;
        if (window_get() != nullptr)
            mouse_capture_take();
        tick_reasons_add(TICK_ARROW);
        invalidate();
        return true;
    }
    return DrawerControl::mouse_left_down(x, y, flags);
}

bool BarDrawerControl::mouse_left_up(int32_t x, int32_t y, uint32_t flags)
{
    (void)flags;
    if (m_arrow_state != BAR_ARROW_LEFT_HELD && m_arrow_state != BAR_ARROW_RIGHT_HELD)
        return false;
    arrow_release();
    // The release left no arrow state, so the move is replayed to light whatever now lies under
    // the pointer.
    mouse_move(x, y, 0);
    return true;
}

bool BarDrawerControl::mouse_move(int32_t x, int32_t y, uint32_t flags)
{
    (void)flags;
    // A held arrow ends when the pointer leaves it.
    if (m_arrow_state == BAR_ARROW_LEFT_HELD && !inside(m_arrow_left, x, y))
        arrow_release();
    if (m_arrow_state == BAR_ARROW_RIGHT_HELD && !inside(m_arrow_right, x, y))
        arrow_release();
    // A held arrow must not be turned into a hot one, which would stop its repeat. One released
    // just above falls through, so the pointer may light the other arrow in the same call.
    if (m_arrow_state != BAR_ARROW_LEFT_HELD && m_arrow_state != BAR_ARROW_RIGHT_HELD) {
        const int32_t hot = !m_overflow   ? BAR_ARROW_NONE
            : inside(m_arrow_left, x, y)  ? BAR_ARROW_LEFT_HOT
            : inside(m_arrow_right, x, y) ? BAR_ARROW_RIGHT_HOT
                                          : BAR_ARROW_NONE;
        if (hot != m_arrow_state) {
            m_arrow_state = hot;
            invalidate();
        }
    }
    if (drawer_flags & DRAWER_HOT_TRACKING) {
        const int32_t tab = folder_at_point(Point { x, y });
        if (tab != m_hot_tab) {
            m_hot_tab = tab;
            invalidate();
        }
        if (m_hot_tab >= 0) {
            // The hand marks a tab that a click would open; the open tab keeps the plain arrow.
            cursor_set(m_hot_tab == m_current ? os::IDC_ARROW : os::IDC_HAND);
            tick_reasons_add(TICK_HOT);
        }
    }
    return m_arrow_state != BAR_ARROW_NONE || m_hot_tab >= 0;
}

// Clears only hot states. A held arrow stays, since it owns the capture and ends through
// mouse_left_up or mouse_move.
void BarDrawerControl::mouse_leave()
{
    if (m_arrow_state == BAR_ARROW_LEFT_HOT || m_arrow_state == BAR_ARROW_RIGHT_HOT) {
        m_arrow_state = BAR_ARROW_NONE;
        invalidate();
    }
    if (m_hot_tab >= 0) {
        m_hot_tab = -1;
        tick_reason_clear(TICK_HOT);
        invalidate();
    }
}

// A positive delta scrolls left, a negative one right, one step per event whatever its size. It
// answers true even at the end of the row, and false only when there is no overflow or no delta.
bool BarDrawerControl::wheel(int32_t x, int32_t y, double delta)
{
    (void)x, (void)y;
    if (!m_overflow || delta == 0)
        return false;
    scroll_set(m_scroll_offset + (delta > 0 ? -1 : 1) * scroll_step_get());
    return true;
}

void BarDrawerControl::tick()
{
    const uint64_t now = now_ms();
    if (m_arrow_state == BAR_ARROW_LEFT_HELD || m_arrow_state == BAR_ARROW_RIGHT_HELD) {
        // Catch up every step that fell due since the last tick.
        while (now >= m_repeat_due) {
            arrow_step(m_arrow_state);
            // Advances from the due time rather than from now, so late ticks don't slow the repeat
            // rate.
            m_repeat_due += ARROW_REPEAT_MS;
        }
    }
    if (m_hot_tab >= 0) {
        Window* window = window_get();
        // The real cursor position is polled, so the hot tab ends even if no mouse_leave arrives.
        // Screen coordinates become client ones by subtracting the client origin: 640 with an
        // origin of 600 gives 40.
        Point pointer { -1, -1 };
        if (window != nullptr && window->has_handle()) {
            const os::Point screen = os::cursor_position_get();
            const os::Point origin = os::window_client_to_screen(window->handle_get(), os::Point { 0, 0 });
            pointer = Point { screen.x - origin.x, screen.y - origin.y };
        }
        if (!inside(m_bar, pointer.x, pointer.y)) {
            m_hot_tab = -1;
            tick_reason_clear(TICK_HOT);
            invalidate();
        } else if (now >= m_ants_due) {
            // The marching ants take their next phase when they are drawn again.
            m_ants_due = now + ANTS_STEP_MS;
            invalidate();
        }
    }
}

// The order matters: layout shows the new panel and rebuilds the tab positions, scroll_into_view
// reads those positions, and the slide starts once the panels have their places. The cursor is set
// first because the tab under a resting pointer may just have become the open one.
void BarDrawerControl::folder_opened(int32_t old, uint32_t flags)
{
    if (m_hot_tab >= 0)
        cursor_set(m_hot_tab == m_current ? os::IDC_ARROW : os::IDC_HAND);
    layout();
    scroll_into_view(m_current);
    panels_slide(animation, old, flags);
}

void BarDrawerControl::window_attached()
{
    DrawerControl::window_attached();
    for (const BarDrawerIcon& icon : m_icons)
        icon.button->window_set(window_get());
}

void BarDrawerControl::window_detached()
{
    // Done while the window is still attached, because arrow_release gives the capture back only
    // if there is one.
    if (m_arrow_state != BAR_ARROW_NONE)
        arrow_release();
    for (const BarDrawerIcon& icon : m_icons)
        icon.button->window_set(nullptr);
    DrawerControl::window_detached();
}

// Draws the bar, then the tabs clipped to their area, then the arrows, which lie outside that
// clip. It uses the rects of the last layout and draws nothing before there is one.
void BarDrawerControl::paint(Canvas& canvas)
{
    if (m_folders.empty() || m_rows == 0)
        return;
    const int32_t em = em_get();
    const Surface* bar = colour_surface_get(COLOR_DRAWER_BAR_BACKGROUND);
    const uint32_t edge
        = interface_setting_bool_get(SETTING_BLACK_CONTROL_EDGE) ? uint32_t(BORDER_BLACK_EDGE) : 0u;
    if (bar != nullptr)
        surface_box_draw(canvas, m_bar, *bar, m_border, edge, color_factor_get());
    const Color bar_colour = colour_of(COLOR_DRAWER_BAR_BACKGROUND);
    const Color caption = colour_of(COLOR_DRAWER_BAR_TEXT);
    // The open tab wears the selection colours, made to stand out from the bar where the skin's are
    // too close to it (as a selection does on its list), under a caption that reads on them.
    const Color highlight = colour_of(COLOR_HIGHLIGHT2_BACKGROUND);
    Color open_caption = colour_of(COLOR_HIGHLIGHT2_TEXT);
    const Color open_colour
        = color_selection_fill(highlight, bar_colour, open_caption, caption, &open_caption);
    // The skin's surface fits only while the colour is unchanged. Once the fill was adjusted to
    // stand out, the surface would bring the old colour back, so a plain fill is used.
    const Surface* open_fill
        = open_colour == highlight ? colour_surface_get(COLOR_HIGHLIGHT2_BACKGROUND) : nullptr;

    canvas.clip_push_rect(m_tab_area);
    const bool pushed = canvas.font_push(font_get(), false) != nullptr;
    const Color previous = canvas.text_color_get();
    const int32_t strip = std::max(1, static_cast<int32_t>(std::lround(0.06 * em)));
    const int32_t strip_inset = static_cast<int32_t>(std::lround(0.07 * m_row_height));
    for (int32_t i = 0; i < folder_count(); ++i) {
        const DrawerFolder& folder = *m_folders[size_t(i)];
        const Rect& r = folder.tab.rect;
        // Skips tabs scrolled wholly out of view; the clip trims those partly visible.
        if (r.right < m_tab_area.left || r.left > m_tab_area.right)
            continue;
        if (i == m_current) {
            // The fill is inset by 4 % on each side: a tab 100 wide gets 4 pixels left and right
            // and a fill of 92.
            const int32_t dx = static_cast<int32_t>(std::lround(0.04 * (r.right - r.left + 1)));
            const int32_t dy = static_cast<int32_t>(std::lround(0.04 * (r.bottom - r.top + 1)));
            const Rect fill(r.left + dx, r.top + dy, r.right - dx, r.bottom - dy);
            if (open_fill != nullptr)
                surface_box_draw(canvas, fill, *open_fill, 0, 0, 1.0);
            else
                rect_fill(canvas, fill, open_colour);
            if (state_has(control_state::FOCUSED)) {
                const int32_t f = std::max(1, m_row_height / 16);
                Pen dotted;
                dotted.dotted_create(open_caption, &canvas);
                rect_outline_pen_draw(
                    canvas, Rect(fill.left + f, fill.top + f, fill.right - f, fill.bottom - f), dotted);
            }
        } else if (separators && i + 1 != m_current) {
            // A separator is two strips side by side in different shades of the bar colour, ending
            // at the tab's right edge. With a strip of 2 and a right edge of 99 they cover 96 to
            // 97 and 98 to 99. The open tab and the one before it get none, so its fill stands
            // free on both sides.
            const Rect first(
                r.right - 2 * strip + 1, r.top + strip_inset, r.right - strip, r.bottom - strip_inset);
            rect_fill(canvas, first, bar_colour.shade_get(-0.10));
            rect_fill(
                canvas, Rect(first.right + 1, first.top, r.right, first.bottom), bar_colour.shade_get(0.15));
        }
        canvas.text_color_set(i == m_current ? open_caption : caption);
        canvas.text_draw(Rect(r.left, r.top, r.right + 1, r.bottom + 1), folder.name.data(),
            TEXT_CENTER | TEXT_CENTER_VERTICAL, folder.name.length(), nullptr);
        // The open tab gets no ants, as there is nothing to open. tick asks for the repaints that
        // move them.
        if (i == m_hot_tab && i != m_current) {
            const int32_t f = std::max(1, m_row_height / 16);
            Pen ants;
            ants.marching_ants_create(caption, 1);
            rect_outline_pen_draw(canvas, Rect(r.left + f, r.top + f, r.right - f, r.bottom - f), ants);
        }
    }
    // Colour, font and clip go back in the reverse order of their setting, so the canvas is left
    // as it was found.
    canvas.text_color_set(previous);
    if (pushed)
        canvas.font_pop();
    canvas.clip_pop();

    if (!m_overflow)
        return;
    const Surface* hot_fill = colour_surface_get(COLOR_HIGHLIGHT_BACKGROUND);
    const Color hot_glyph = colour_of(COLOR_HIGHLIGHT_TEXT);
    for (int side = 0; side < 2; ++side) {
        const Rect& r = side == 0 ? m_arrow_left : m_arrow_right;
        const bool lit = side == 0
            ? (m_arrow_state == BAR_ARROW_LEFT_HELD || m_arrow_state == BAR_ARROW_LEFT_HOT)
            : (m_arrow_state == BAR_ARROW_RIGHT_HELD || m_arrow_state == BAR_ARROW_RIGHT_HOT);
        if (lit && hot_fill != nullptr)
            surface_box_draw(canvas, r, *hot_fill, 0, 0, 1.0);
        // The glyph square, inset by 18 %.
        const int32_t w = r.right - r.left + 1, h = r.bottom - r.top + 1;
        // An inset of 18 % on both sides leaves 64 % of the shorter edge. An arrow of 19 by 20
        // gives a glyph of 12, placed 3 pixels from the left and 4 from the top.
        const int32_t size = std::max(1, static_cast<int32_t>(std::lround(0.64 * std::min(w, h))));
        const int32_t x = r.left + (w - size) / 2, y = r.top + (h - size) / 2;
        glyph_draw(canvas, side == 0 ? GLYPH_BAR_LEFT : GLYPH_BAR_RIGHT,
            Rect(x, y, x + size - 1, y + size - 1), lit ? hot_glyph : caption);
    }
}
