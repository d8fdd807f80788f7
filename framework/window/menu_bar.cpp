/*
 * Places a window's menu-bar titles in a strip, finds the title or arrow under a point, and
 * scrolls the strip when the titles do not fit. Layout stores a width in each menu and the placing
 * fields in the shared MenuBarState; a second pass turns those into one rectangle per menu.
 * Scrolling changes only the offset and repeats that second pass, so nothing is measured again.
 * Hit tests, hot-item changes and arrow presses read these stored results, so a layout must come
 * first and must be repeated when titles, padding or the bar's size change.
 */
#include "framework/window/menu_bar.h"

#include "framework/core/code_page.h"
#include "framework/drawing/font_data.h"
#include "framework/drawing/interface_scaling.h"
#include "framework/drawing/interface_settings.h"
#include "framework/window/menu.h"

#include <algorithm>
#include <cmath>

namespace {

bool contains(const Rect& rect, Point point)
{
    // All four edges belong to the rectangle: left 0 and right 9 cover ten columns.
    return rect.is_valid() && point.x >= rect.left && point.x <= rect.right && point.y >= rect.top
        && point.y <= rect.bottom;
}

int32_t title_width_measure(MenuTitleMeasurer* measurer, const String& title)
{
    // Without a measurer a title counts as 0 wide, so each item becomes just its two paddings.
    if (!measurer)
        return 0;
    // Titles are stored narrow, so the markers are stripped first and the rest is converted with
    // the menu code page before measuring.
    String shown;
    string_multibyte_to_wide(menu_title_display_text(title), shown, menu_code_page_get());
    return measurer->text_width_wide(shown.data_wide(), shown.length_wide());
}

} // namespace

int32_t FontDataTitleMeasurer::text_width_wide(const char16_t* text, int32_t units)
{
    return m_font.text_width_wide_get(text, units, m_hdc);
}

int32_t menu_bar_item_padding_get(double gap_factor, int32_t control_font_pixels)
{
    // Rounded up: a gap factor of 0.4 with a 13 pixel font gives 0.4 x 1.2 x 13 = 6.24, so 7. The
    // clamp comes before the cast because converting a double outside the int32_t range is
    // undefined.
    const double padding = std::ceil(gap_factor * 1.2 * control_font_pixels);
    return std::max(3, static_cast<int32_t>(std::clamp(padding, 0.0, 1.0e6)));
}

int32_t menu_bar_item_padding_get()
{
    return menu_bar_item_padding_get(
        interface_setting_number_get(SETTING_GAP_FACTOR), control_font_pixels_get());
}

int32_t menu_bar_justify_get()
{
    return int32_t(interface_setting_number_get(SETTING_MENUBAR_JUSTIFY));
}

void menu_bar_layout(MenuBar& bar, MenuBarState& state, const Rect& bar_rect, const MenuBarLayoutInput& input)
{
    state.bar = bar_rect;
    state.total_width = 0;
    for (int32_t i = 0; i < bar.count(); ++i) {
        Menu* menu = bar.menu_get(i);
        // The width is kept in the menu itself, where menu_bar_items_place reads it later without
        // measuring.
        menu->bar_width = title_width_measure(input.measurer, menu->title) + 2 * input.item_padding;
        state.total_width += menu->bar_width;
    }
    const int32_t bar_width = bar_rect.width();
    if (state.total_width > bar_width) {
        // Scroll mode: square arrows at both ends, at most half the bar wide each.
        const int32_t arrow = std::max(0, std::min(bar_rect.height(), bar_width / 2));
        state.scroll_mode = true;
        state.left_arrow = Rect(bar_rect.left, bar_rect.top, bar_rect.left + arrow - 1, bar_rect.bottom);
        state.right_arrow = Rect(bar_rect.right - arrow + 1, bar_rect.top, bar_rect.right, bar_rect.bottom);
        state.item_area = Rect(bar_rect.left + arrow, bar_rect.top, bar_rect.right - arrow, bar_rect.bottom);
        // With a bar of 0..199, 20 high, the arrows take 0..19 and 180..199 and the items 20..179.
        // Titles of 300 in all then leave 300 - 160 = 140 to scroll.
        state.scroll_max = std::max(0, state.total_width - std::max(0, state.item_area.width()));
        // The old offset survives a new layout but may exceed the new range, for instance after
        // the window grew.
        state.scroll_offset = std::clamp(state.scroll_offset, 0, state.scroll_max);
        state.items_left = state.item_area.left;
    } else {
        state.scroll_mode = false;
        state.scroll_offset = 0;
        state.scroll_max = 0;
        state.left_arrow = Rect(0, 0, -1, -1);
        state.right_arrow = Rect(0, 0, -1, -1);
        state.item_area = bar_rect;
        // Not negative here, because the titles fit; the justification below shares out this rest.
        const int32_t room = bar_width - state.total_width;
        if (input.justify == MENU_BAR_JUSTIFY_CENTER) {
            const Rect& area = input.title_area.is_valid() ? input.title_area : bar_rect;
            const int32_t left = area.left + (area.width() - state.total_width) / 2;
            // A title area off the bar's middle could push the items past an end, so the start is
            // held between the left edge and the last position where all titles fit.
            state.items_left = std::clamp(left, bar_rect.left, bar_rect.left + room);
        } else if (input.justify == MENU_BAR_JUSTIFY_RIGHT) {
            state.items_left = bar_rect.left + room;
        } else {
            state.items_left = bar_rect.left;
        }
    }
    menu_bar_items_place(bar, state);
}

void menu_bar_items_place(MenuBar& bar, MenuBarState& state)
{
    // Scrolling shifts the whole row left, so items can lie partly under the arrows or outside the
    // bar; menu_bar_item_at sorts that out.
    int32_t x = state.items_left - state.scroll_offset;
    for (int32_t i = 0; i < bar.count(); ++i) {
        Menu* menu = bar.menu_get(i);
        menu->bar_rect = Rect(x, state.bar.top, x + menu->bar_width - 1, state.bar.bottom);
        x += menu->bar_width;
    }
}

bool menu_bar_scroll(MenuBar& bar, MenuBarState& state, int32_t delta, uint32_t now_ms)
{
    // Added in 64 bits so that a large delta cannot overflow before the clamp.
    const int64_t wanted = int64_t(state.scroll_offset) + delta;
    const int32_t offset = int32_t(std::clamp<int64_t>(wanted, 0, state.scroll_max));
    // At an end of the range nothing is recorded, so scroll_tick keeps the time of the last step
    // that really moved.
    if (offset == state.scroll_offset)
        return false;
    state.scroll_offset = offset;
    state.scroll_tick = now_ms;
    menu_bar_items_place(bar, state);
    return true;
}

void menu_bar_hot_set(MenuBar& bar, MenuBarState& state, int32_t index, uint32_t now_ms)
{
    Menu* menu = bar.menu_get(index);
    state.hot_item = menu ? index : -1;
    if (!menu || !state.scroll_mode)
        return;
    // Scrolls by just the hidden part: an item starting 15 pixels left of the area moves the
    // offset by -15. For an item wider than the area the left edge is tested first.
    const Rect& item = menu->bar_rect;
    if (item.left < state.item_area.left)
        menu_bar_scroll(bar, state, item.left - state.item_area.left, now_ms);
    else if (item.right > state.item_area.right)
        menu_bar_scroll(bar, state, item.right - state.item_area.right, now_ms);
}

int32_t menu_bar_step(const MenuBarState& state, int32_t count, int32_t delta)
{
    if (count <= 0)
        return -1;
    // The remainder keeps the sign of its left side, so stepping -1 from item 0 of 5 gives -1, and
    // adding the count makes it 4.
    const int64_t next = (int64_t(state.hot_item) + delta) % count;
    return int32_t(next < 0 ? next + count : next);
}

int32_t menu_bar_zone_at(const MenuBarState& state, Point point)
{
    if (!state.scroll_mode)
        return MENU_BAR_ZONE_NONE;
    if (contains(state.left_arrow, point))
        return MENU_BAR_ZONE_LEFT_ARROW;
    if (contains(state.right_arrow, point))
        return MENU_BAR_ZONE_RIGHT_ARROW;
    return MENU_BAR_ZONE_NONE;
}

int32_t menu_bar_item_at(MenuBar& bar, const MenuBarState& state, Point point)
{
    // Items scrolled under an arrow still have rectangles there, so the area is tested first and
    // the arrow wins.
    if (!contains(state.item_area, point))
        return -1;
    for (int32_t i = 0; i < bar.count(); ++i)
        if (contains(bar.menu_get(i)->bar_rect, point))
            return i;
    return -1;
}

bool menu_bar_arrow_press(MenuBar& bar, MenuBarState& state, Point point, uint32_t now_ms)
{
    const int32_t zone = menu_bar_zone_at(state, point);
    if (zone == MENU_BAR_ZONE_NONE)
        return false;
    // Remembered so that menu_bar_scroll_tick can repeat the step without knowing where the
    // pointer is.
    state.pressed_zone = zone;
    const int32_t step = state.bar.height();
    menu_bar_scroll(bar, state, zone == MENU_BAR_ZONE_LEFT_ARROW ? -step : step, now_ms);
    return true;
}

bool menu_bar_scroll_tick(MenuBar& bar, MenuBarState& state, bool button_down, uint32_t now_ms)
{
    const bool on_arrow
        = state.pressed_zone == MENU_BAR_ZONE_LEFT_ARROW || state.pressed_zone == MENU_BAR_ZONE_RIGHT_ARROW;
    if (!button_down || !on_arrow) {
        state.pressed_zone = MENU_BAR_ZONE_NONE;
        return false;
    }
    // The unsigned difference stays right when the tick count wraps to 0. With exact 66 ms ticks
    // the first repeat comes on the fourth, at 264 ms, since 198 is still short of 200.
    if (now_ms - state.scroll_tick >= uint32_t(MENU_BAR_SCROLL_REPEAT_MS)) {
        const int32_t step = state.bar.height();
        menu_bar_scroll(bar, state, state.pressed_zone == MENU_BAR_ZONE_LEFT_ARROW ? -step : step, now_ms);
    }
    // Also true when nothing moved, so the timer runs on until the button is up.
    return true;
}
