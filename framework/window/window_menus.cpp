// A window's menus: showing a popup menu and running its choice, the recent-items section, deleting
// options from a popup, and the menu bar's painting, hot item, scrolling, opening and stepping.
//
// A bar menu opened while another popup of the window runs (stepping with Left and Right, a mnemonic,
// the mouse moving onto another item) cannot open inside the running popup's loop: the running one is
// closed and command 11419 is posted with the item's index, which opens it once the loop has ended.

#include "framework/core/code_page.h"
#include "framework/desktop/message_pumps.h"
#include "framework/drawing/font_data.h"
#include "framework/drawing/interface_colors.h"
#include "framework/drawing/shapes.h"
#include "framework/window/command_dispatch.h"
#include "framework/window/menu.h"
#include "framework/window/menu_bar.h"
#include "framework/window/menu_window.h"
#include "framework/window/window_base.h"

#include <memory>

namespace {

// Runs a window's popup menus and its menu bar. A bar item opens through menu_bar_open, which ends
// in menu_popup; that call blocks in the popup's own loop and afterwards runs the chosen option or
// hands it back. The popup-open state bit stays set for that whole time, which is how a second
// popup of the same window is recognised and refused. Painting lays the bar out, so the item
// rectangles and arrow zones that clicks, hovering and opening read come from the last paint.
// Messages are handled inside these calls and can destroy the window, so its validity is checked
// again before members are touched.
constexpr int32_t COLOR_BAR_BACKGROUND = 28;
constexpr int32_t COLOR_BAR_TEXT = 29;
constexpr int32_t COLOR_BAR_HOT_BACKGROUND = 69;
constexpr int32_t COLOR_BAR_HOT_TEXT = 70;

// Nine ids count as recent items: COMMAND_RECENT_FIRST plus 0 to 8. The offset from the first id
// is also the index into m_recent_items.
bool is_recent_id(int32_t id)
{
    return id >= COMMAND_RECENT_FIRST && id < COMMAND_RECENT_FIRST + 9;
}

} // namespace

// ---- Popups ---------------------------------------------------------------------------------------------

MenuOption* WindowBase::menu_popup(
    const Point* point, const Rect& anchor, Menu* menu, uint32_t style, Control* control)
{
    if (!menu || !Menu::is_valid(menu) || !has_handle())
        return nullptr;
    // A popup that is open for a different control gives way to the new one. A popup for the same
    // control is left open here, and the state check below then refuses the new one if this window
    // owns it.
    if (MenuWindow* open = menu_window_open_get();
        open && (!open->menu_get() || open->menu_get()->owner_control != control))
        (void)menu_window_open_close();
    // Closing the other popup can run code that destroys this window. The state bit can also still
    // be set after the close, because it is cleared only once the earlier menu_popup call has left
    // its loop.
    if (!is_valid(this) || state_has(WINDOW_STATE_POPUP_OPEN))
        return nullptr;
    // The flag is added to style itself because menu_option_chosen tests the same value later: a
    // caret that was not hidden here must not be shown there.
    if (is_minimized())
        style |= MENU_POPUP_KEEP_CARET;
    if (!(style & MENU_POPUP_KEEP_CARET) && state_has(WINDOW_STATE_CARET))
        os::caret_hide(m_handle);
    const WindowBaseHooks& hooks = window_base_hooks_get();
    // The balloon stays only if the belongs-to hook says it is this window's; without that hook it
    // is hidden in each case.
    if (hooks.balloon_help_hide && !(hooks.balloon_help_belongs_to && hooks.balloon_help_belongs_to(this)))
        hooks.balloon_help_hide(nullptr);

    state_set(WINDOW_STATE_POPUP_OPEN, true);
    auto popup = std::make_unique<MenuWindow>();
    // The style is passed on by reference, so menu_prepare may change it as well as the menu's
    // content. Both have to be final before the popup is opened and measured.
    uint32_t popup_style = menu_popup_window_style_get(style);
    menu_prepare(menu, popup_style);
    const bool opened = point ? popup->open_at_point(this, menu, popup_style, point->x, point->y)
                              : popup->open_at(this, menu, popup_style | MENU_WINDOW_AT_ANCHOR, anchor);
    // A failed opening must clear the state bit again, or this window could not show another
    // popup. If the window itself is gone there is no state left to clear.
    if (!opened || !is_valid(this)) {
        if (is_valid(this))
            state_set(WINDOW_STATE_POPUP_OPEN, false);
        return nullptr;
    }
    menu_window_open_set(popup.get());
    menu_shown(popup.get());
    // Keyboard use starts on a usable row: when the current row cannot be selected, the first
    // usable one is taken.
    if (popup->has_handle() && !menu->is_selectable(popup->current_get()))
        (void)popup->current_set(popup->usable_first());
    // Handling the waiting messages may already close the popup, so its loop runs only if it still
    // has a handle.
    wnd::messages_pump();
    if (popup->has_handle())
        popup->modal_loop_run();
    // The registered pointer is a plain one and would dangle once the popup is destroyed. It is
    // cleared only if it still names this popup, since another may have been registered meanwhile.
    if (menu_window_open_get() == popup.get())
        menu_window_open_set(nullptr);
    if (!is_valid(this))
        return nullptr;
    state_set(WINDOW_STATE_POPUP_OPEN, false);
    // The result is read while the popup still exists; the popup is then destroyed before the
    // choice is acted on, so a command does not run with the old menu window still around.
    MenuOption* chosen = popup->result_get();
    popup.reset();
    // A true answer withholds the option from the caller. The implementation below answers false
    // throughout, so with MENU_POPUP_RUN_CHOSEN the caller also receives an option that has
    // already been run and must not run it again.
    if (menu_option_chosen(menu, chosen, style))
        return nullptr;
    return chosen;
}

MenuOption* WindowBase::menu_popup_below(const Rect& anchor, Menu* menu, uint32_t style, Control* control)
{
    return menu_popup(nullptr, anchor, menu, style, control);
}

// Ends a popup: the caret comes back first, even when nothing was chosen, and the option is run
// only if the style asks for it. The control that owns the menu is offered the option before the
// window handles it.
bool WindowBase::menu_option_chosen(Menu* menu, MenuOption* option, uint32_t style)
{
    if (!(style & MENU_POPUP_KEEP_CARET) && state_has(WINDOW_STATE_CARET) && has_handle())
        os::caret_show(m_handle);
    if (!option || !(style & MENU_POPUP_RUN_CHOSEN))
        return false;
    // Pending work other than input is finished before the option runs. That work can destroy the
    // window or the menu, hence the checks that follow.
    wnd::messages_pump_noninput();
    if (!is_valid(this))
        return false;
    if (menu && Menu::is_valid(menu) && menu->owner_control
        && menu_option_control_run(menu->owner_control, *option))
        return false;
    menu_option_run(*option);
    return false;
}

// A command is posted and so runs after the current call stack has unwound, while a keystroke
// option is processed at once, as if the key had been pressed. Other kinds do nothing.
void WindowBase::menu_option_run(const MenuOption& option)
{
    if (option.kind == MENU_OPTION_KIND_COMMAND)
        (void)command_post(option.command_id, option.command_argument);
    else if (option.kind == MENU_OPTION_KIND_KEYSTROKE)
        (void)key_process(option.command_id, option.key_modifiers);
}

void WindowBase::popup_closed(MenuWindow*)
{
    if (m_menu_bar && m_menu_bar_state.hot_item >= 0)
        frame_repaint();
}

// ---- Recent items and deleting options ---------------------------------------------------------------

void WindowBase::menu_prepare(Menu* menu, uint32_t&)
{
    // WINDOW_STATE_NO_RECENT_ITEMS works as a latch: once an empty bar or a failed rebuild has set
    // it, this method no longer tries.
    if (state_has(WINDOW_STATE_NO_RECENT_ITEMS) || !m_menu_bar)
        return;
    if (m_menu_bar->count() == 0) {
        state_set(WINDOW_STATE_NO_RECENT_ITEMS, true);
        return;
    }
    // The recent items live in the bar's first menu, so they are rebuilt just before that menu is
    // shown and other popups skip the work.
    if (menu != m_menu_bar->menu_get(0))
        return;
    if (!menu_recent_items_rebuild(*menu, m_recent_items))
        state_set(WINDOW_STATE_NO_RECENT_ITEMS, true);
}

// Drops the entry behind a recent-item option: id COMMAND_RECENT_FIRST + 2 erases entry 2, and an
// index past the end erases nothing. The false result is deliberate, as it tells
// menu_option_user_delete to remove the option from the menu itself.
bool WindowBase::menu_option_delete(Menu* menu, int32_t index)
{
    MenuOption* option = menu ? menu->option_get(index) : nullptr;
    if (!option || !is_recent_id(option->command_id))
        return false;
    const size_t entry = size_t(option->command_id - COMMAND_RECENT_FIRST);
    if (entry < m_recent_items.size())
        m_recent_items.erase(m_recent_items.begin() + std::ptrdiff_t(entry));
    return false;
}

// Deletes an option at the user's request. False means only that the option does not exist or is
// not deletable; the other outcomes count as handled, even when the menu or window disappeared on
// the way.
bool WindowBase::menu_option_user_delete(Menu* menu, int32_t index)
{
    MenuOption* option = menu && Menu::is_valid(menu) ? menu->option_get(index) : nullptr;
    if (!option || !(option->flags & MENU_OPTION_DELETABLE))
        return false;
    const size_t recent_before = m_recent_items.size();
    if (menu_option_delete(menu, index))
        return true;
    if (!is_valid(this) || !Menu::is_valid(menu) || !menu->option_get(index))
        return true;
    (void)menu->option_remove(index);
    menu_option_deleted(menu, index);
    // Recent ids are list positions, so erasing one entry shifts those behind it: with four
    // entries, deleting entry 1 turns entries 2 and 3 into 1 and 2. The section is rebuilt so that
    // the remaining options name the right entries. The changed size is what shows that a recent
    // entry was erased.
    if (is_valid(this) && m_recent_items.size() != recent_before && m_menu_bar && m_menu_bar->count() > 0
        && !state_has(WINDOW_STATE_NO_RECENT_ITEMS)) {
        if (!menu_recent_items_rebuild(*m_menu_bar->menu_get(0), m_recent_items))
            state_set(WINDOW_STATE_NO_RECENT_ITEMS, true);
    }
    return true;
}

// ---- The menu bar -------------------------------------------------------------------------------------

void WindowBase::menu_bar_set(MenuBar* bar)
{
    if (bar == m_menu_bar)
        return;
    // The window keeps a plain pointer and does not destroy the old bar. Swapping one bar for
    // another only needs a repaint, while gaining or losing a bar changes the frame's layout and
    // posts COMMAND_FRAME_CHANGED.
    MenuBar* const old = m_menu_bar;
    m_menu_bar = bar;
    m_menu_bar_state.hot_item = -1;
    if (!has_handle())
        return;
    if (old && bar)
        frame_repaint();
    else
        (void)command_post(COMMAND_FRAME_CHANGED, 0);
}

Menu* WindowBase::menu_bar_menu_find(int32_t id)
{
    if (!m_menu_bar)
        return nullptr;
    // Id 0 never matches, so a menu without a command id cannot be found by accident.
    for (int32_t i = 0; i < m_menu_bar->count(); ++i)
        if (m_menu_bar->menu_get(i)->command_id == id && id != 0)
            return m_menu_bar->menu_get(i);
    return nullptr;
}

// Looks for a bar menu with this id first, then for an option inside the menus. A match on a menu
// returns null as well, with out_menu set and the index at -1, so a caller has to look at out_menu
// to tell it from a failed search.
MenuOption* WindowBase::menu_bar_option_find(int32_t id, Menu** out_menu, int32_t* out_index)
{
    if (!m_menu_bar)
        return nullptr;
    if (Menu* menu = menu_bar_menu_find(id)) {
        if (out_menu)
            *out_menu = menu;
        if (out_index)
            *out_index = -1;
        return nullptr;
    }
    return m_menu_bar->option_find(id, out_menu, out_index);
}

void WindowBase::menu_bar_paint(Canvas& canvas, const Rect& bar)
{
    if (!m_menu_bar || !bar.is_valid())
        return;
    (void)rect_fill(canvas, bar, interface_color_get(COLOR_BAR_BACKGROUND));
    FontData* font = canvas.menubar_font_push();
    if (!font)
        return;
    // The measurer uses the font just pushed, so the widths in the layout agree with the text
    // drawn below.
    FontDataTitleMeasurer measurer(*font, canvas.hdc_get());
    MenuBarLayoutInput input;
    input.measurer = &measurer;
    input.item_padding = menu_bar_item_padding_get();
    input.justify = menu_bar_justify_get();
    menu_bar_layout(*m_menu_bar, m_menu_bar_state, bar, input);
    state2_set(WINDOW_STATE2_MENU_BAR_SCROLLS, m_menu_bar_state.scroll_mode);
    const Color text = interface_color_get(COLOR_BAR_TEXT);
    (void)canvas.background_transparent_set(true);
    // Draws each scroll arrow that has a valid rectangle as two lines meeting at the tip. For a
    // left arrow spanning 0 to 16 across and 0 to 20 down, the inset is 4, the tip is at (4, 10)
    // and the lines run from (12, 4) and to (12, 16).
    for (const Rect* arrow : { &m_menu_bar_state.left_arrow, &m_menu_bar_state.right_arrow }) {
        if (!arrow->is_valid())
            continue;
        const bool pressed = m_menu_bar_state.pressed_zone
            == (arrow == &m_menu_bar_state.left_arrow ? MENU_BAR_ZONE_LEFT_ARROW : MENU_BAR_ZONE_RIGHT_ARROW);
        const Color glyph = pressed ? interface_color_get(COLOR_BAR_HOT_TEXT) : text;
        if (pressed)
            (void)rect_fill(canvas, *arrow, interface_color_get(COLOR_BAR_HOT_BACKGROUND));
        const int32_t inset = arrow->width() / 4;
        const int32_t middle = (arrow->top + arrow->bottom) / 2;
        const bool left = arrow == &m_menu_bar_state.left_arrow;
        const int32_t tip = left ? arrow->left + inset : arrow->right - inset;
        const int32_t back = left ? arrow->right - inset : arrow->left + inset;
        (void)line_colored_draw(canvas, back, arrow->top + inset, tip, middle, glyph);
        (void)line_colored_draw(canvas, tip, middle, back, arrow->bottom - inset, glyph);
    }
    (void)canvas.clip_push_rect(m_menu_bar_state.item_area);
    for (int32_t i = 0; i < m_menu_bar->count(); ++i) {
        Menu* menu = m_menu_bar->menu_get(i);
        const Rect& item = menu->bar_rect;
        const bool hot = i == m_menu_bar_state.hot_item;
        if (hot)
            (void)rect_fill(canvas, item, interface_color_get(COLOR_BAR_HOT_BACKGROUND));
        const Color color = hot ? interface_color_get(COLOR_BAR_HOT_TEXT) : text;
        (void)canvas.text_color_set(color);
        const String display = menu_title_display_text(menu->title);
        String shown;
        string_multibyte_to_wide(display, shown, menu_code_page_get());
        const int32_t width = measurer.text_width_wide(shown.data_wide(), shown.length_wide());
        // Centres the text in the item: an item at 100 that is 60 wide with 40 wide text starts at
        // 110.
        const int32_t x = item.left + (item.width() - width) / 2;
        const int32_t y = item.top + (item.height() - font->height) / 2;
        (void)canvas.text_out_plain_wide(x, y, shown.data_wide(), shown.length_wide());
        // The mnemonic letter is underlined, as in the menus, so that its Alt key can be seen.
        if (const int32_t marked = menu_title_mnemonic_index(menu->title); marked >= 0) {
            // The marked index counts bytes of the narrow title, while drawing needs an index in
            // UTF-16 units. Converting just the part before the letter gives it: after two
            // double-byte characters the byte index is 4 and the wide index 2.
            String before;
            string_multibyte_to_wide(display.mid(0, marked), before, menu_code_page_get());
            const int32_t at = before.length_wide();
            if (at < shown.length_wide()) {
                const char16_t first = shown.wide_at(at);
                // A letter stored as a surrogate pair takes two units; measuring only the first
                // would give a wrong underline width.
                const int32_t units
                    = first >= 0xD800 && first <= 0xDBFF && at + 1 < shown.length_wide() ? 2 : 1;
                const int32_t left = x + measurer.text_width_wide(shown.data_wide(), at);
                const int32_t letter = measurer.text_width_wide(shown.wide_pointer_at(at), units);
                const int32_t base = y + font->height - 1;
                (void)line_colored_draw(canvas, left, base, left + letter, base, color);
            }
        }
    }
    (void)canvas.clip_pop();
    canvas.font_pop();
}

// Changing the hot item may also scroll the bar, so both values are compared and the frame is
// repainted only if one of them moved. An index of -1 removes the highlight.
void WindowBase::menu_bar_hot_set(int32_t index)
{
    if (!m_menu_bar)
        return;
    const int32_t before = m_menu_bar_state.hot_item;
    const int32_t offset = m_menu_bar_state.scroll_offset;
    ::menu_bar_hot_set(*m_menu_bar, m_menu_bar_state, index, os::tick_count_get());
    if (before != m_menu_bar_state.hot_item || offset != m_menu_bar_state.scroll_offset)
        frame_repaint();
}

bool WindowBase::menu_bar_scroll(int32_t delta)
{
    if (!m_menu_bar || !::menu_bar_scroll(*m_menu_bar, m_menu_bar_state, delta, os::tick_count_get()))
        return false;
    frame_repaint();
    return true;
}

void WindowBase::menu_bar_scroll_timer()
{
    const int32_t offset = m_menu_bar_state.scroll_offset;
    // The high bit tells whether the button is down at this moment, so a release that went to
    // another window also ends the scrolling.
    const bool held = (os::key_async_state_get(os::VK_LBUTTON) & 0x8000) != 0;
    const bool go_on
        = m_menu_bar && menu_bar_scroll_tick(*m_menu_bar, m_menu_bar_state, held, os::tick_count_get());
    // When scrolling ends, or the bar is gone, the timer stops and the pressed zone is reset; the
    // repaint below then draws the arrow unpressed even if the offset did not change.
    if (!go_on) {
        timer_kill(TIMER_MENU_BAR_SCROLL);
        m_menu_bar_state.pressed_zone = MENU_BAR_ZONE_NONE;
    }
    if (!go_on || offset != m_menu_bar_state.scroll_offset)
        frame_repaint();
}

// Separates a menu of the bar from any other popup the window may own, such as a context menu.
bool WindowBase::menu_bar_menu_open() const
{
    if (!m_menu_bar || menu_window_owner_get() != this)
        return false;
    for (int32_t i = 0; i < m_menu_bar->count(); ++i)
        if (menu_window_shows(m_menu_bar->menu_get(i)))
            return true;
    return false;
}

// Opens an item's menu and, unless it has to be posted, returns only after the menu has closed.
// True means the request was accepted, also when the menu was already showing.
bool WindowBase::menu_bar_open(int32_t index)
{
    Menu* menu = m_menu_bar ? m_menu_bar->menu_get(index) : nullptr;
    if (!menu || !has_handle())
        return false;
    if (menu_window_shows(menu))
        return true;
    (void)menu_window_open_close();
    if (!is_valid(this))
        return false;
    transients_close();
    menu_bar_hot_set(index);
    if (state_has(WINDOW_STATE_POPUP_OPEN)) {
        // A popup of this window is still unwinding: open once its loop has ended.
        return command_post(COMMAND_MENU_BAR_ITEM, index);
    }
    os::Rect const frame = os::window_rect_get(m_handle);
    // The item rectangle is relative to the window's corner and the popup needs screen
    // coordinates: an item at 8 in a window at 100 anchors at 108.
    Rect anchor = menu->bar_rect;
    anchor.offset(frame.left, frame.top);
    (void)menu_popup_below(anchor, menu, MENU_POPUP_RUN_CHOSEN | MENU_POPUP_MENU_BAR, nullptr);
    // The highlight is removed only if it still belongs to this item. Stepping to a neighbour has
    // by now made that one hot and posted its opening, and its highlight must stay.
    if (is_valid(this) && !menu_bar_menu_open() && m_menu_bar_state.hot_item == index)
        menu_bar_hot_set(-1);
    return true;
}

void WindowBase::menu_bar_item_open(int32_t index)
{
    (void)menu_bar_open(index);
}

bool WindowBase::menu_bar_click(int32_t x, int32_t y)
{
    if (!m_menu_bar)
        return false;
    const Point point { x, y };
    // The arrows are tried before the items. The press counts at once, and the timer then repeats
    // the scrolling while the button is held.
    if (menu_bar_arrow_press(*m_menu_bar, m_menu_bar_state, point, os::tick_count_get())) {
        timer_set(MENU_BAR_SCROLL_TIMER_MS, TIMER_MENU_BAR_SCROLL);
        frame_repaint();
        return true;
    }
    const int32_t item = menu_bar_item_at(*m_menu_bar, m_menu_bar_state, point);
    // Clicking the item whose menu is showing closes it, so a second click acts as a toggle. A
    // click on empty bar space also closes an open popup but reports false.
    if (item < 0 || menu_window_shows(m_menu_bar->menu_get(item))) {
        (void)menu_window_open_close();
        return item >= 0;
    }
    return menu_bar_open(item);
}

bool WindowBase::menu_bar_mnemonic(char32_t letter)
{
    // Larger code points would be cut by the conversion to char16_t and match a wrong letter:
    // 0x10041 would become 0x41, an A.
    if (!m_menu_bar || letter > 0xFFFF)
        return false;
    const int32_t index = m_menu_bar->mnemonic_find(char16_t(letter));
    if (index < 0)
        return false;
    if (menu_window_shows(m_menu_bar->menu_get(index))) {
        (void)menu_window_open_close();
        return true;
    }
    return menu_bar_open(index);
}

bool WindowBase::menu_bar_mnemonic_open(char32_t letter)
{
    return menu_bar_mnemonic(letter);
}

bool WindowBase::menu_bar_step(int32_t delta)
{
    if (!m_menu_bar || m_menu_bar->count() == 0)
        return false;
    // A negative index means there is no item to step to; nothing is opened then.
    const int32_t index = ::menu_bar_step(m_menu_bar_state, m_menu_bar->count(), delta);
    return index >= 0 && menu_bar_open(index);
}

// ---- The menu bar in the frame ----

bool WindowBase::has_menu_bar() const
{
    return m_menu_bar && m_menu_bar->count() > 0;
}

// Uses the zones of the last layout. Items and empty space both give the plain bar zone; which
// item was hit is worked out separately.
int32_t WindowBase::menu_bar_hit_test(os::Point point)
{
    switch (menu_bar_zone_at(m_menu_bar_state, Point { point.x, point.y })) {
    case MENU_BAR_ZONE_LEFT_ARROW:
        return FRAME_ZONE_MENU_BAR_LEFT;
    case MENU_BAR_ZONE_RIGHT_ARROW:
        return FRAME_ZONE_MENU_BAR_RIGHT;
    default:
        return FRAME_ZONE_MENU_BAR;
    }
}

void WindowBase::menu_bar_scroll_zone(int32_t zone)
{
    // One step is the bar's height, and at least 1 so that a height of zero still moves. With a
    // height of 20 the left zone scrolls by -20 and the right one by 20.
    const int32_t step = std::max(1, menu_bar_height_get());
    (void)menu_bar_scroll(zone == FRAME_ZONE_MENU_BAR_LEFT ? -step : step);
}

void WindowBase::menu_bar_hover(os::Point point)
{
    // While one of the bar's menus is open, moving onto another item opens that one instead.
    if (!m_menu_bar || !menu_bar_menu_open())
        return;
    const int32_t item = menu_bar_item_at(*m_menu_bar, m_menu_bar_state, Point { point.x, point.y });
    // Movement within the item that is already hot is ignored; otherwise each mouse move would
    // close and reopen its menu.
    if (item < 0 || item == m_menu_bar_state.hot_item)
        return;
    (void)menu_window_open_close();
    if (is_valid(this))
        command_post(COMMAND_MENU_BAR_ITEM, item);
}
