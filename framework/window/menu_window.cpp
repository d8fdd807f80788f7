// The popup menu window: starting, placing, painting, keys, mouse, choosing and closing.
//
// Flow: WindowBase::menu_popup makes the top MenuWindow, opens it (start -> measure -> show_at) and runs
// its modal loop. Hovering a submenu option, Right or Enter on it opens a child MenuWindow in the same
// loop. A choice sets the top window's result and closes the chain; the loop ends when the top window
// has no handle any more. Keys reach the chain through the key chain's popup target: the deepest
// window that holds the keyboard (the mouse was last in it, or it was opened from the keyboard).

#include "framework/window/menu_window.h"

#include "framework/core/code_page.h"
#include "framework/desktop/message_pumps.h"
#include "framework/drawing/command_image.h"
#include "framework/drawing/display_monitors.h"
#include "framework/drawing/font_data.h"
#include "framework/drawing/interface_colors.h"
#include "framework/drawing/interface_scaling.h"
#include "framework/drawing/interface_settings.h"
#include "framework/drawing/shapes.h"
#include "framework/window/framework_gui.h"
#include "framework/window/framework_worker.h"
#include "framework/window/message_table.h"
#include "framework/window/window_class.h"

#include <algorithm>

namespace {

// Interface colours of the popup menu.
constexpr int32_t COLOR_MENU_BACKGROUND = 25;
constexpr int32_t COLOR_MENU_TEXT = 26;
constexpr int32_t COLOR_MENU_TEXT_DISABLED = 27;
constexpr int32_t COLOR_MENU_BORDER = 65;
constexpr int32_t COLOR_MENU_GUTTER = 64;
constexpr int32_t COLOR_HOT_BACKGROUND = 69;
constexpr int32_t COLOR_HOT_TEXT = 70;
constexpr int32_t COLOR_SCROLL_STRIP = 23;
constexpr int32_t COLOR_SCROLL_ARROW = 24;

// These factors go through em_pixels_get. TEXT_MARGIN_X_EM is read both when measuring and when
// painting, and the two must agree or texts no longer fit the measured width.
constexpr double TEXT_MARGIN_X_EM = 0.3;
constexpr double TEXT_MARGIN_Y_EM = 0.09;
constexpr double OUTER_MARGIN_EM = 0.5;
constexpr double SHORTCUT_GAP_EM = 1.2;
constexpr double BORDER_FACTOR = 0.9;
constexpr double DISABLED_BRIGHTNESS = 0.5;
constexpr int32_t BORDER_MAX = 80;

// The top window of the open chain, borrowed; child windows are reached through it. close() and
// the destructor clear it, so it does not outlive its window.
MenuWindow* g_open = nullptr;
// Optional: while it is null the balloon timer fires without showing anything.
MenuOptionBalloonShow g_balloon_show = nullptr;

// Folds only a to z; other letters compare exactly as they are.
char16_t upper_ascii(char16_t c)
{
    return (c >= u'a' && c <= u'z') ? char16_t(c - u'a' + u'A') : c;
}

bool is_letter_or_digit(int32_t key)
{
    return (key >= '0' && key <= '9') || (key >= 'a' && key <= 'z') || (key >= 'A' && key <= 'Z')
        || (key >= 0xC0 && key < 0x10000);
}

// System rectangles exclude their right and bottom edges while Rect includes them: 0, 0, 200, 100
// becomes 0, 0, 199, 99.
Rect rect_of(const os::Rect& r)
{
    return Rect(r.left, r.top, r.right - 1, r.bottom - 1);
}

// An empty Rect(0, 0, -1, -1) contains no point, since no x is both at least 0 and at most -1;
// option_at relies on this for rows without a place.
bool contains(const Rect& rect, Point point)
{
    return point.x >= rect.left && point.x <= rect.right && point.y >= rect.top && point.y <= rect.bottom;
}

// The window that holds the keyboard: down the chain while the child has it.
MenuWindow* keyboard_window_get()
{
    MenuWindow* window = g_open;
    // Stops at the first child that is closed or lacks the keyboard flag, so a submenu opened by
    // hovering leaves the keys with its parent.
    while (window && window->child_get() && WindowBase::is_valid(window->child_get())
        && window->child_get()->has_handle() && window->child_get()->flags_get() & MENU_WINDOW_KEYBOARD)
        window = window->child_get();
    return window;
}

WindowBase* key_target()
{
    return keyboard_window_get();
}

bool popup_close_hook()
{
    return menu_window_open_close();
}

void popup_close_at_exit()
{
    (void)menu_window_open_close();
}

} // namespace

// ---- The open popup ------------------------------------------------------------------------------------

void menu_window_open_set(MenuWindow* window)
{
    g_open = window;
}
MenuWindow* menu_window_open_get()
{
    return g_open;
}
bool menu_window_is_open()
{
    return g_open != nullptr;
}

bool menu_window_open_close()
{
    if (!g_open)
        return false;
    // close() clears g_open before the messages are pumped, so a nested call in the pump finds no
    // popup and returns false instead of closing twice.
    g_open->close();
    wnd::messages_pump_noninput();
    return true;
}

MenuWindow* menu_window_deepest_get()
{
    // Follows every open child, whether or not it has the keyboard, unlike keyboard_window_get.
    MenuWindow* window = g_open;
    while (window && window->child_get())
        window = window->child_get();
    return window;
}

WindowBase* menu_window_owner_get()
{
    return g_open ? g_open->menu_owner_get() : nullptr;
}

bool menu_window_shows(const Menu* menu)
{
    // Compares the top menu only; a menu shown as a submenu in the chain gives false.
    return menu && g_open && g_open->menu_get() == menu;
}

void menu_option_balloon_hook_set(MenuOptionBalloonShow show)
{
    g_balloon_show = show;
}

void menu_window_hooks_install()
{
    // The current hooks are read, changed and written back so that hooks set by others stay in
    // place. start() calls this for each popup, and repeating it changes nothing.
    WindowBaseHooks hooks = window_base_hooks_get();
    hooks.popup_menu_close = popup_close_hook;
    window_base_hooks_set(hooks);
    KeyPopupHooks keys = key_popup_hooks_get();
    keys.popup_menu_target = key_target;
    keys.popup_menu_close = popup_close_hook;
    key_popup_hooks_set(keys);
}

void menu_window_shutdown_hook_fill(FrameworkGuiHooks& hooks)
{
    hooks.popup_menu_close = popup_close_at_exit;
}

// ---- MenuWindow -----------------------------------------------------------------------------------------

MenuWindow::MenuWindow()
{
    window_kind_set(WINDOW_KIND_POPUP_MENU);
    class_name_set(MENU_CLASS);
    state_set(WINDOW_STATE_NO_ACTIVATE | WINDOW_STATE_NO_FOCUS, true);
}

MenuWindow::~MenuWindow()
{
    // Cleared first, so that code run by the destruction below does not find a half-destroyed
    // popup through g_open.
    if (g_open == this)
        g_open = nullptr;
    // m_child points into m_children, so it is dropped before the owning list is emptied; the
    // child windows go before this window's own handle.
    m_child = nullptr;
    m_children.clear();
    if (has_handle())
        handle_destroy();
}

Color MenuWindow::border_color_get()
{
    // The stock menu border has the menu's own background colour, so a menu over a window of the same
    // grey showed no edge; a border that does not stand out is drawn halfway to the menu's text colour.
    const Color background = interface_color_get(COLOR_MENU_BACKGROUND);
    const Color border = interface_color_get(COLOR_MENU_BORDER);
    if (color_contrast(border, background) >= 1.5)
        return border;
    return color_interpolate(0.5, background, interface_color_get(COLOR_MENU_TEXT));
}

int32_t MenuWindow::border_width_get()
{
    const double thickness = interface_setting_number_get(SETTING_STATIC_BORDER_THICKNESS);
    // At least one pixel, so a thickness setting of 0 still leaves a visible edge.
    return std::clamp(em_pixels_get(thickness * BORDER_FACTOR, nullptr), 1, BORDER_MAX);
}

// Prepares and creates the window but does not show it; show_at must follow. Every false return
// means no popup, and the checks after each owner call are there because that call may close this
// window or destroy the owner.
bool MenuWindow::start(WindowBase* owner, Menu* menu, uint32_t style)
{
    if ((m_flags & MENU_WINDOW_CLOSING) || has_handle() || !is_valid(owner) || !Menu::is_valid(menu))
        return false;
    menu_window_hooks_install();
    m_result = nullptr;
    m_current = -1;
    m_menu = menu;
    // The style replaces all flags, so nothing is left over from an earlier use; this comes before
    // the owner's hooks, which may already look at this window.
    m_flags = style;
    m_menu_owner = owner;
    if (owner->popup_starting(this) || !is_valid(owner))
        return false;
    // The filler runs before the owner's own preparation and before the test for emptiness, so a
    // menu that is empty until it opens can still be shown.
    if (menu->command_id != 0 && menu->submenu_filler && menu->submenu_filler->menu_fill(this, menu))
        return false;
    if (owner->submenu_prepare(this, menu) || !is_valid(owner) || (m_flags & MENU_WINDOW_CLOSING)
        || menu->is_empty())
        return false;
    // The variable may have changed since the last popup, so the marks of group 0 are brought up
    // to date from it before the menu is painted.
    if (menu->radio_variable)
        (void)menu->radio_check(*menu->radio_variable, 0, false);

    WindowCreateOptions options;
    options.class_name = MENU_CLASS;
    options.style = os::WS_POPUP;
    options.ex_style = os::WS_EX_TOOLWINDOW | os::WS_EX_TOPMOST;
    if (!(style & MENU_WINDOW_TAKE_FOCUS))
        options.ex_style |= os::WS_EX_NOACTIVATE;
    // A placeholder: the real size needs measure(), which in turn needs this window's device
    // context. show_at sets the final place.
    options.position = { 0, 0 };
    options.size = { 1, 1 };
    options.parent = owner->handle_get();
    if (!create(options))
        return false;
    measure();
    if (menu->count() == 0)
        return false;
    if (!(style & MENU_WINDOW_FROM_POPUP))
        owner->menu_shown(this);
    // menu_shown can run code that closes this popup.
    if (!is_valid(this) || !has_handle())
        return false;
    // With the capture, mouse events outside the popup arrive here too. mouse_move uses them to
    // reach parent menus and the menu bar, and mouse_button to close on an outside press.
    os::mouse_capture_set(handle_get());
    return true;
}

FontSpec MenuWindow::bold_font_spec_get() const
{
    FontSpec spec;
    // Uses the same scale as the regular menu font, so bold rows match the others in size.
    menu_font_spec_fill(spec, m_menu ? m_menu->scale : 1.0);
    spec.flags |= FONT_BOLD;
    return spec;
}

// Rebuilds m_layout from the menu's present options. It must run again whenever options are added
// or removed, because row positions are looked up by option index.
void MenuWindow::measure()
{
    if (!has_handle() || !m_menu)
        return;
    if (!window_dc_get(handle_get()))
        return;
    FontData* font = menu_font_push(m_menu->scale);
    MenuWindowMetrics metrics;
    metrics.font_height = font ? font->height : 0;
    metrics.text_margin_x = em_pixels_get(TEXT_MARGIN_X_EM, nullptr);
    metrics.text_margin_y = em_pixels_get(TEXT_MARGIN_Y_EM, nullptr);
    metrics.outer_margin_x = em_pixels_get(OUTER_MARGIN_EM, nullptr);
    metrics.outer_margin_y = metrics.outer_margin_x;
    metrics.border = border_width_get();
    metrics.shortcut_gap = em_pixels_get(SHORTCUT_GAP_EM, nullptr);
    metrics.gutter_always = interface_setting_bool_get(SETTING_MENU_GUTTER);
    metrics.no_shortcuts = (m_flags & MENU_WINDOW_NO_SHORTCUTS) != 0;
    if (font) {
        FontDataTitleMeasurer measurer(*font, hdc_get());
        FontData* bold = font_push(bold_font_spec_get(), true);
        std::unique_ptr<FontDataTitleMeasurer> bold_measurer;
        if (bold)
            bold_measurer = std::make_unique<FontDataTitleMeasurer>(*bold, hdc_get());
        // Fonts are pushed like a stack: the bold one goes on top of the menu font, so it is
        // popped first, and each pop happens only if its push gave a font.
        m_layout = menu_window_measure(*m_menu, measurer, metrics, bold_measurer.get());
        if (bold)
            font_pop();
        font_pop();
    }
    window_dc_release(handle_get());
    // Only the flags that describe the contents are replaced by the new layout's; behaviour flags
    // such as the keyboard or scrolling ones stay.
    m_flags = (m_flags
                  & ~uint32_t(MENU_WINDOW_HAS_SHORTCUTS | MENU_WINDOW_HAS_CHECKS | MENU_WINDOW_HAS_SUBMENUS
                      | MENU_WINDOW_HAS_ICONS | MENU_WINDOW_CHECK_AND_ICON | MENU_WINDOW_VALUE_IMAGES))
        | m_layout.flags;
}

bool MenuWindow::show_at(const Rect& anchor, bool beside)
{
    // The limits come from the monitor of the anchor, not of the owner window, so a popup near
    // another screen opens there.
    const Rect bounds
        = (m_flags & MENU_WINDOW_WORK_AREA) ? monitor_work_rect_for(anchor) : monitor_rect_for(anchor);
    const Rect placed = menu_window_place(
        { m_layout.content_width, m_layout.content_height }, anchor, beside, bounds, &m_side);
    os::WindowHandle handle = handle_get();
    os::window_position_set(handle, os::HWND_TOPMOST, placed.left, placed.top, placed.width(),
        placed.height(), os::SWP_NOACTIVATE);
    // Uses the height actually given, which may be less than the content. It comes before
    // current_set because scrolling the first option into view needs the strip height and range.
    scroll_setup(placed.height());
    // A submenu opened by hovering starts with no current option, so that nothing lights up before
    // the pointer gets there; a top menu or one opened by key starts on its first usable option.
    if (!(m_flags & MENU_WINDOW_SUBMENU) || (m_flags & MENU_WINDOW_KEYBOARD))
        current_set(usable_first());
    os::window_show(handle, (m_flags & MENU_WINDOW_TAKE_FOCUS) ? os::SW_SHOW : os::SW_SHOWNOACTIVATE);
    // Showing the window delivers messages whose handlers may close it, so the handle is checked
    // before focus is set.
    if (!is_valid(this) || !has_handle())
        return false;
    if (m_flags & MENU_WINDOW_TAKE_FOCUS)
        os::window_focus_set(handle);
    (void)interface_sound_play(String("MenuPopup"));
    return true;
}

bool MenuWindow::open_at(WindowBase* owner, Menu* menu, uint32_t style, const Rect& anchor)
{
    if (!start(owner, menu, style | MENU_WINDOW_AT_ANCHOR))
        return false;
    // Submenus open next to their anchor row; the below flag overrides this and drops the popup
    // under the anchor.
    const bool beside
        = (style & (MENU_WINDOW_SUBMENU | MENU_WINDOW_RUNS_CHOICE)) && !(style & MENU_WINDOW_BELOW);
    return show_at(anchor, beside);
}

bool MenuWindow::open_at_point(WindowBase* owner, Menu* menu, uint32_t style, int32_t x, int32_t y)
{
    if (!start(owner, menu, style))
        return false;
    // The pointer position becomes an anchor of a single pixel.
    return show_at(Rect(x, y, x, y), false);
}

// ---- Options ----------------------------------------------------------------------------------------

int32_t MenuWindow::usable_scan(int32_t from, int32_t step) const
{
    if (!m_menu)
        return -1;
    // Does not wrap: a start outside the menu, such as -1 or the count, ends the loop at once with
    // -1. The step must not be 0.
    for (int32_t i = from; i >= 0 && i < m_menu->count(); i += step)
        if (m_menu->is_selectable(i))
            return i;
    return -1;
}

int32_t MenuWindow::usable_first() const
{
    return usable_scan(0, 1);
}

int32_t MenuWindow::usable_last() const
{
    return m_menu ? usable_scan(m_menu->count() - 1, -1) : -1;
}

int32_t MenuWindow::usable_next(int32_t from, int32_t step) const
{
    return usable_scan(from + step, step);
}

Rect MenuWindow::option_rect_get(int32_t index) const
{
    // The layout can be older than the menu, for example when a hook added options after
    // measuring; a row without a stored position gets an empty rectangle.
    if (!m_menu || index < 0 || index >= m_menu->count() || size_t(index) >= m_layout.row_tops.size())
        return Rect(0, 0, -1, -1);
    int32_t top = m_layout.row_tops[size_t(index)];
    // In a scrolling menu the rows start right below the upper strip. With a first row at 8, a
    // strip of 26 and offset 10, that row lands at 8 + 26 - 10 - 8 = 16, partly under the strip.
    if ((m_flags & MENU_WINDOW_SCROLLS) && !m_layout.row_tops.empty())
        top += m_arrow_height - m_scroll_offset - m_layout.row_tops.front();
    const int32_t height = m_menu->is_separator(index) ? m_layout.separator_height : m_layout.item_height;
    // The side margin is split evenly: content 200 wide with rows of 180 puts a row at 10..189.
    const int32_t inset = m_layout.content_width - m_layout.text_width;
    const int32_t left = inset / 2;
    return Rect(left, top, left + m_layout.text_width - 1, top + height - 1);
}

int32_t MenuWindow::option_at(Point client) const
{
    if (!m_menu)
        return -1;
    if ((m_flags & MENU_WINDOW_SCROLLS) && has_handle()) {
        // Rows scrolled under a strip still have rectangles there, so points on the strips are
        // refused before the rows are searched.
        const int32_t height = os::window_client_rect_get(handle_get()).bottom;
        if (client.y < m_arrow_height || client.y >= height - m_arrow_height)
            return -1;
    }
    for (int32_t i = 0; i < m_menu->count(); ++i)
        if (contains(option_rect_get(i), client))
            return i;
    return -1;
}

void MenuWindow::scroll_setup(int32_t height)
{
    // All scroll state is reset first, because after a deletion the menu may fit again and must
    // then be drawn without strips.
    m_flags &= ~uint32_t(MENU_WINDOW_SCROLLS);
    m_scroll_offset = 0;
    m_scroll_range = 0;
    m_arrow_height = 0;
    if (height >= m_layout.content_height)
        return;
    m_flags |= MENU_WINDOW_SCROLLS;
    m_arrow_height = m_layout.item_height + 2 * border_width_get();
    // The rows scroll between the two strips, from the first row at the top to the last at the bottom.
    const int32_t rows
        = m_layout.content_height - 2 * (m_layout.row_tops.empty() ? 0 : m_layout.row_tops.front());
    // Example: content 500 with the first row at 8 has 484 of rows. A window 300 high with strips
    // of 26 shows 248 of them, so the range is 484 - 248 = 236.
    m_scroll_range = std::max(0, rows - (height - 2 * m_arrow_height));
}

void MenuWindow::scroll_offset_set(int32_t offset)
{
    if (!(m_flags & MENU_WINDOW_SCROLLS))
        return;
    offset = std::clamp(offset, 0, m_scroll_range);
    // Nothing is repainted when the offset stays the same, as at either end.
    if (offset == m_scroll_offset)
        return;
    m_scroll_offset = offset;
    if (has_handle())
        os::window_invalidate(handle_get(), nullptr, false);
}

void MenuWindow::scroll_into_view(int32_t index)
{
    const Rect row = option_rect_get(index);
    if (!(m_flags & MENU_WINDOW_SCROLLS) || !row.is_valid() || !has_handle())
        return;
    const int32_t top = m_arrow_height;
    const int32_t bottom = os::window_client_rect_get(handle_get()).bottom - m_arrow_height - 1;
    // Moves by just the hidden part: a row starting at 10 under a strip of 26 lowers the offset by
    // 16. A row already in view does not move the menu.
    if (row.top < top)
        scroll_offset_set(m_scroll_offset - (top - row.top));
    else if (row.bottom > bottom)
        scroll_offset_set(m_scroll_offset + (row.bottom - bottom));
}

void MenuWindow::wheel_vertical(int32_t notches, os::Point, uint32_t)
{
    // One notch moves by one option row; the range is kept by scroll_offset_set, which also
    // ignores the wheel in a menu that does not scroll.
    scroll_offset_set(m_scroll_offset + notches * m_layout.item_height);
}

void MenuWindow::scroll_step()
{
    // Shared by the first press on a strip and by each timer tick while the button is held.
    if (m_flags & MENU_WINDOW_SCROLLING_UP)
        scroll_offset_set(m_scroll_offset - m_layout.item_height);
    else if (m_flags & MENU_WINDOW_SCROLLING_DOWN)
        scroll_offset_set(m_scroll_offset + m_layout.item_height);
}

void MenuWindow::scrolling_end()
{
    // Callers need not know whether a strip was pressed: without a direction flag there is no
    // timer to stop.
    if (!(m_flags & (MENU_WINDOW_SCROLLING_UP | MENU_WINDOW_SCROLLING_DOWN)))
        return;
    m_flags &= ~uint32_t(MENU_WINDOW_SCROLLING_UP | MENU_WINDOW_SCROLLING_DOWN);
    timer_kill(TIMER_MENU_SCROLL);
}

void MenuWindow::row_repaint(int32_t index)
{
    const Rect row = option_rect_get(index);
    if (!has_handle() || !row.is_valid())
        return;
    // Adds 1 to the inclusive right and bottom because the system's rectangle excludes them;
    // otherwise the last column and row would keep the old colour.
    os::Rect area { row.left, row.top, row.right + 1, row.bottom + 1 };
    os::window_invalidate(handle_get(), &area, false);
}

// Moves the highlight; -1 clears it. False means the index was refused, and setting the current
// index again returns true without closing its submenu or telling the owner.
bool MenuWindow::current_set(int32_t index)
{
    if ((m_flags & MENU_WINDOW_CLOSING) || !m_menu || (index >= 0 && !m_menu->is_selectable(index))
        || index >= m_menu->count())
        return false;
    if (index == m_current)
        return true;
    const int32_t old = m_current;
    m_current = index;
    // The old row is repainted before scrolling, while its rectangle still shows where it was
    // drawn.
    row_repaint(old);
    scroll_into_view(index);
    row_repaint(index);
    // The open submenu belongs to the old option, so it goes when the highlight moves.
    if (m_child)
        submenu_close();
    if (index < 0)
        return true;
    if (is_valid(m_menu_owner))
        m_menu_owner->popup_option_hovered(this, m_menu->option_get(index));
    // The owner's hover hook just ran and may have closed this window, so it is checked again
    // before the balloon timer starts.
    if (is_valid(this) && has_handle())
        timer_set(MENU_OPTION_BALLOON_DELAY_MS, TIMER_MENU_OPTION_BALLOON);
    return true;
}

MenuWindow* MenuWindow::root_get()
{
    MenuWindow* window = this;
    // A window without a parent is its own root. Result and keep-open decisions are taken from the
    // root, whatever the depth of the choice.
    while (window->m_parent)
        window = window->m_parent;
    return window;
}

void MenuWindow::chosen_take(MenuOption* option)
{
    // The option menu is a member of the parent window, so its address shows that this child was
    // opened by a right click and not as a submenu.
    if (m_parent && m_menu == &m_parent->m_option_menu) {
        // A choice in an option's own menu acts on that option of the parent menu.
        MenuWindow* parent = m_parent;
        const int32_t id = option->command_id;
        parent->submenu_close();
        (void)parent->command(id, parent->m_option_index);
        return;
    }
    MenuWindow* root = root_get();
    // Owners are asked from the nearest outwards. The first that handles the option itself closes
    // the chain, and m_result stays null so that the choice is not carried out a second time.
    for (WindowBase* owner = m_menu_owner; owner && is_valid(owner); owner = owner->owner_get()) {
        if (owner->popup_option_chosen(this, option)) {
            root->close();
            return;
        }
    }
    (void)interface_sound_play(String("MenuCommand"));
    // A keep-open menu runs the option at once and closes only the submenus, unless the option
    // itself asks to close everything.
    if ((root->m_flags & MENU_WINDOW_KEEP_OPEN) && !(option->flags & MENU_OPTION_CLOSES_ALL)) {
        root->submenu_close();
        if (is_valid(m_menu_owner))
            m_menu_owner->menu_option_run(*option);
        return;
    }
    // The result is stored before closing, because the popup's loop ends once the top window has
    // no handle and the result has to be there by then.
    root->m_result = option;
    root->close();
}

bool MenuWindow::option_choose(int32_t index, uint32_t flags)
{
    if (!m_menu || index < 0 || index >= m_menu->count() || m_menu->is_separator(index)
        || (m_flags & MENU_WINDOW_CLOSING))
        return false;
    MenuOption* option = m_menu->option_get(index);
    // A disabled option only gives the warning sound; the menu stays open.
    if (option->flags & MENU_OPTION_DISABLED) {
        (void)sound_system_hand_play();
        return false;
    }
    // An option with a submenu is not a choice in itself: it becomes current and opens, and the
    // flags decide whether the submenu gets the keyboard.
    if (option->submenu) {
        (void)current_set(index);
        return submenu_open(index, flags);
    }
    // Marks and bound variables are updated before chosen_take, so the code that handles the
    // choice already sees the new state.
    if (option->is_radio()) {
        (void)m_menu->radio_check(option->radio_value, option->radio_group, false);
        if (is_valid(m_menu_owner))
            (void)m_menu_owner->popup_radio_chosen(this, option);
    } else if (option->flags & MENU_OPTION_CHECK) {
        option->checked_set(!option->is_checked());
    }
    chosen_take(option);
    return true;
}

bool MenuWindow::option_delete(int32_t index)
{
    // The owner does the actual removal and may refuse it. A missing or non-deletable option, a
    // dead owner and a refusal all end in the warning sound with the menu unchanged.
    MenuOption* option = m_menu ? m_menu->option_get(index) : nullptr;
    if (!option || !(option->flags & MENU_OPTION_DELETABLE) || !is_valid(m_menu_owner)
        || !m_menu_owner->menu_option_user_delete(m_menu, index)) {
        (void)sound_system_hand_play();
        return false;
    }
    // The owner may have closed the popup while deleting; the deletion still counts as done, so
    // the answer is true.
    if (!is_valid(this) || !has_handle())
        return true;
    os::Rect const before = os::window_rect_get(handle_get());
    // Stored row positions no longer match the option indexes after the removal.
    measure();
    if (m_menu->count() == 0 || m_menu->is_empty()) {
        close();
        return true;
    }
    int32_t height = m_layout.content_height;
    // A scrolling popup keeps its height unless the content is now shorter: with a window of 300,
    // content falling to 285 gives 285 and the strips disappear.
    if (m_flags & MENU_WINDOW_SCROLLS)
        height = std::min(height, before.bottom - before.top);
    os::window_position_set(handle_get(), {}, before.left, before.top, m_layout.content_width, height,
        os::SWP_NOACTIVATE | os::SWP_NOZORDER);
    scroll_setup(height);
    os::window_invalidate(handle_get(), nullptr, false);
    // The next option may have the very index that was just deleted; without this reset
    // current_set would take it as unchanged and skip the repaint, the owner's hook and the
    // balloon.
    m_current = -1;
    // Deleting the last of five options (index 4) leaves four and moves to index 3. If that one is
    // not selectable, the search goes upwards and then starts from the top.
    int32_t next = std::min(index, m_menu->count() - 1);
    if (!m_menu->is_selectable(next))
        next = usable_next(next, -1) >= 0 ? usable_next(next, -1) : usable_first();
    (void)current_set(next);
    return true;
}

// The menu of a right-clicked option: Delete for a deletable one, Rename for a renamable one, as the
// owners, nearest first, change it; shown at the pointer as a submenu that has the keyboard.
bool MenuWindow::option_menu_open(int32_t index, os::Point client)
{
    MenuOption* option = m_menu ? m_menu->option_get(index) : nullptr;
    if (!option || option->is_separator() || (m_flags & (MENU_WINDOW_SUBMENU_BUSY | MENU_WINDOW_CLOSING)))
        return false;
    if (m_child)
        submenu_close();
    // The same menu object serves every right click, so what the last one left is removed first.
    while (m_option_menu.count() > 0)
        (void)m_option_menu.option_remove(0);
    if (option->flags & MENU_OPTION_DELETABLE)
        (void)m_option_menu.option_add("Delete\tDel", COMMAND_MENU_OPTION_DELETE, nullptr, 0);
    if (option->flags & MENU_OPTION_RENAMABLE)
        (void)m_option_menu.option_add("Rename\tCtrl+R", COMMAND_MENU_OPTION_RENAME, nullptr, 0);
    // Each owner may add or remove entries. A true answer ends the search, and then no menu is
    // opened here.
    for (WindowBase* owner = m_menu_owner; owner && is_valid(owner); owner = owner->owner_get())
        if (owner->popup_option_menu(this, m_option_menu, index))
            return true;
    if (!is_valid(this) || !has_handle() || m_option_menu.is_empty())
        return false;
    // Kept until a choice is made: chosen_take passes it to the parent's command, because the
    // highlight is not necessarily on the clicked option.
    m_option_index = index;
    os::Point const screen = os::window_client_to_screen(handle_get(), client);
    return child_open(&m_option_menu,
        MENU_WINDOW_SUBMENU | MENU_WINDOW_KEYBOARD | (m_flags & MENU_WINDOW_WORK_AREA),
        Rect(screen.x, screen.y, screen.x, screen.y), true);
}

bool MenuWindow::child_open(Menu* menu, uint32_t style, const Rect& anchor, bool at_point)
{
    auto child = std::make_unique<MenuWindow>();
    child->m_parent = this;
    // Opening runs owner hooks; the busy flag keeps them from opening a second child of this
    // window meanwhile.
    m_flags |= MENU_WINDOW_SUBMENU_BUSY;
    const bool opened = at_point ? child->open_at_point(m_menu_owner, menu, style, anchor.left, anchor.top)
                                 : child->open_at(m_menu_owner, menu, style, anchor);
    m_flags &= ~uint32_t(MENU_WINDOW_SUBMENU_BUSY);
    if (!opened)
        return false;
    // Closed children stay in m_children until this window is destroyed. A child may close itself
    // from within one of its own methods, and deleting it there would leave that method running on
    // freed memory.
    m_child = child.get();
    m_children.push_back(std::move(child));
    return true;
}

// ---- Submenus and closing ---------------------------------------------------------------------------

bool MenuWindow::submenu_open(int32_t index, uint32_t flags)
{
    MenuOption* option = m_menu ? m_menu->option_get(index) : nullptr;
    if (!option || !option->submenu || (m_flags & (MENU_WINDOW_SUBMENU_BUSY | MENU_WINDOW_CLOSING)))
        return false;
    // Already open: Right or Enter only hands the keyboard to the submenu and picks its first
    // option, while hovering leaves it alone.
    if (m_child && m_child->menu_get() == option->submenu.get()) {
        if (flags & MENU_WINDOW_KEYBOARD) {
            m_child->m_flags |= MENU_WINDOW_KEYBOARD;
            (void)m_child->current_set(m_child->usable_first());
        }
        return true;
    }
    // Set already here because closing the old submenu can run other code too; child_open clears
    // it again on success and on failure.
    m_flags |= MENU_WINDOW_SUBMENU_BUSY;
    if (m_child)
        submenu_close();
    Rect row = option_rect_get(index);
    os::Point const top_left = os::window_client_to_screen(handle_get(), { row.left, row.top });
    const int32_t border = border_width_get();
    // The row in screen coordinates, widened by the border on all sides so that the submenu lines
    // up with the frame: a row 180 wide at x 110 with border 1 becomes 109..290.
    Rect anchor(top_left.x - border, top_left.y - border, top_left.x + row.width() - 1 + border,
        top_left.y + row.height() - 1 + border);
    // Keeping open and the work-area limit are inherited, so a whole chain behaves alike.
    uint32_t style = MENU_WINDOW_SUBMENU | (flags & MENU_WINDOW_KEYBOARD)
        | (m_flags & (MENU_WINDOW_KEEP_OPEN | MENU_WINDOW_WORK_AREA));
    return child_open(option->submenu.get(), style, anchor, false);
}

void MenuWindow::submenu_close()
{
    if (!m_child)
        return;
    MenuWindow* child = m_child;
    // Cleared before the child closes, so that a nested call finds no child and returns.
    m_child = nullptr;
    child->close_self();
    // The current row has an extra frame while its window holds the keyboard, which has just come
    // back from the child.
    row_repaint(m_current);
    // The child had taken the mouse capture, so it returns here; when the whole chain is closing
    // it must not be taken again.
    if (!(root_get()->m_flags & MENU_WINDOW_CLOSING) && has_handle())
        os::mouse_capture_set(handle_get());
}

// Takes down this window and its children without telling the parent or the owner. Parents reach
// it through submenu_close, the top window through close(). With no handle left a repeated call
// does nothing more.
void MenuWindow::close_self()
{
    m_flags |= MENU_WINDOW_CLOSING;
    if (m_child)
        submenu_close();
    if (!has_handle())
        return;
    timer_kill(TIMER_MENU_OPTION_BALLOON);
    timer_kill(TIMER_MENU_SCROLL);
    m_closed_tick = os::tick_count_get();
    // Released only when it is this window's own, so a capture already taken by another window is
    // kept.
    if (os::mouse_capture_get() == handle_get())
        os::mouse_capture_release();
    handle_destroy();
}

void MenuWindow::close()
{
    // A child goes through its parent, which forgets it, repaints and takes the capture back; the
    // menus above stay open.
    if (m_parent) {
        m_parent->submenu_close();
        return;
    }
    if (m_flags & MENU_WINDOW_CLOSING)
        return;
    m_flags |= MENU_WINDOW_CLOSING;
    if (m_child)
        submenu_close();
    // Cleared before the owner is told, so that popup_closed no longer sees this popup as open and
    // may register another one.
    if (g_open == this)
        g_open = nullptr;
    // The owner is told while the window handle still exists; close_self destroys it afterwards.
    if (is_valid(m_menu_owner))
        m_menu_owner->popup_closed(this);
    close_self();
}

void MenuWindow::on_close()
{
    m_closed_tick = os::tick_count_get();
}

void MenuWindow::settings_changed()
{
    // Fonts, colours and margins were measured with the old settings, so the whole chain closes
    // rather than being laid out again.
    root_get()->close();
}

bool MenuWindow::command(int32_t id, os::LParam argument)
{
    switch (id) {
    case COMMAND_MENU_CLOSE:
    case COMMAND_MENU_CLOSE_LATER:
        close();
        return true;
    case COMMAND_MENU_SUBMENU_CLOSE:
        submenu_close();
        return true;
    case COMMAND_MENU_CLOSE_SELF:
        close_self();
        return true;
    case COMMAND_MENU_OPTION_DELETE:
        (void)option_delete(int32_t(argument));
        return true;
    case COMMAND_MENU_OPTION_RENAME:
        (void)option_rename(m_current);
        return true;
    // Unknown commands count as handled too, so they go no further than the popup.
    default:
        return true;
    }
}

void MenuWindow::timer(uint32_t id)
{
    if (id == TIMER_MENU_SCROLL) {
        // The high bit means the button is down now. Asking for it on each tick also ends
        // scrolling when the release was not delivered to this window.
        if (os::key_async_state_get(os::VK_LBUTTON) & 0x8000)
            scroll_step();
        else
            scrolling_end();
        return;
    }
    if (id != TIMER_MENU_OPTION_BALLOON)
        return;
    // One shot: current_set starts it again when the highlight moves.
    timer_kill(id);
    MenuOption* option = m_menu ? m_menu->option_get(m_current) : nullptr;
    // No balloon while a submenu holds the keyboard, since the user is then busy in the submenu
    // and the balloon would belong to the row behind it.
    if (!option || option->balloon_text.is_empty() || !g_balloon_show || keyboard_window_get() != this)
        return;
    const Rect row = option_rect_get(m_current);
    os::Point const a = os::window_client_to_screen(handle_get(), { row.left, row.top });
    g_balloon_show(*this, *option, Rect(a.x, a.y, a.x + row.width() - 1, a.y + row.height() - 1));
}

// ---- Keys -------------------------------------------------------------------------------------------

bool MenuWindow::letter_press(char16_t letter)
{
    const char16_t wanted = upper_ascii(letter);
    for (int32_t i = 0; i < m_menu->count(); ++i)
        if (m_menu->is_selectable(i) && m_menu->option_get(i)->mnemonic_letter == wanted)
            return option_choose(i, MENU_WINDOW_KEYBOARD);
    const int32_t count = m_menu->count();
    for (int32_t step = 1; step <= count; ++step) {
        // Starts after the current option and wraps, ending on the current one itself. With 5
        // options and current 3 the order is 4, 0, 1, 2, 3; with none current it starts at 0.
        // Pressing the letter again thus goes through all matches.
        const int32_t i = ((m_current < 0 ? -1 : m_current) + step + count) % count;
        const MenuOption* option = m_menu->option_get(i);
        if (m_menu->is_selectable(i) && option->display_text_wide.length_wide() > 0
            && upper_ascii(option->display_text_wide.wide_at(0)) == wanted)
            return current_set(i);
    }
    return false;
}

// Returns true for every key, used or not, so that no key typed while a menu is open reaches the
// window behind it.
bool MenuWindow::key_unhandled(int32_t key, uint32_t modifiers)
{
    if (!m_menu || (m_flags & MENU_WINDOW_CLOSING))
        return true;
    MenuWindow* root = root_get();
    WindowBase* owner = m_menu_owner;
    switch (modifiers & KEY_MODIFIER_MASK) {
    case INPUT_CTRL:
        if (key == 'r' || key == 'R')
            (void)option_rename(m_current);
        else if (key == key_function(4))
            root->close();
        return true;
    case INPUT_ALT:
        // Alt+F4 closes the menu chain and not the window behind it; Ctrl+F4 above does the same.
        if (key == key_function(4)) {
            // Other Alt keys go to the owner's menu bar, so Alt with a title's mnemonic works
            // while a popup is open.
            root->close();
        } else if (key < KEY_PAUSE && is_valid(owner)) {
            (void)owner->menu_bar_mnemonic(char32_t(key));
        }
        return true;
    case 0:
        break;
    default:
        return true;
    }
    switch (key) {
    case KEY_ENTER:
    case KEY_SPACE:
        (void)option_choose(m_current, MENU_WINDOW_KEYBOARD);
        return true;
    // Closes one level: in a submenu close() goes through the parent, and only in the top menu
    // does the chain end.
    case KEY_ESCAPE:
        close();
        return true;
    case KEY_DELETE:
        (void)option_delete(m_current);
        return true;
    case KEY_HOME:
        (void)current_set(usable_first());
        return true;
    case KEY_END:
        (void)current_set(usable_last());
        return true;
    case KEY_UP:
    case KEY_DOWN: {
        const int32_t step = key == KEY_UP ? -1 : 1;
        // With no current option Down starts at the first and Up at the last. At the ends
        // usable_next gives -1 and the highlight stays, without wrapping.
        int32_t next
            = m_current < 0 ? (step > 0 ? usable_first() : usable_last()) : usable_next(m_current, step);
        if (next >= 0)
            (void)current_set(next);
        return true;
    }
    // In a submenu Left goes back one level; in a top menu of the menu bar it moves to the
    // previous bar item.
    case KEY_LEFT:
        if (m_parent)
            close();
        else if ((m_flags & MENU_WINDOW_MENU_BAR) && is_valid(owner))
            (void)owner->menu_bar_step(-1);
        return true;
    // Opens a submenu if there is one, otherwise moves to the next bar item. The root's flag is
    // asked because this window may be a submenu several levels below the bar.
    case KEY_RIGHT: {
        MenuOption* option = m_menu->option_get(m_current);
        if (option && option->submenu && m_menu->is_selectable(m_current))
            (void)submenu_open(m_current, MENU_WINDOW_KEYBOARD);
        else if ((root->m_flags & MENU_WINDOW_MENU_BAR) && is_valid(owner))
            (void)owner->menu_bar_step(1);
        return true;
    }
    default:
        if (is_letter_or_digit(key))
            (void)letter_press(char16_t(key));
        return true;
    }
}

// ---- Mouse ------------------------------------------------------------------------------------------

bool MenuWindow::move_to_ancestor(Point screen)
{
    // Nearest parent first, since popups overlap and the deeper one lies on top. The parent
    // handles the move as its own and so takes the keyboard back.
    for (MenuWindow* window = m_parent; window; window = window->m_parent) {
        if (!window->has_handle() || !contains(rect_of(os::window_rect_get(window->handle_get())), screen))
            continue;
        os::Point const client = os::window_screen_to_client(window->handle_get(), { screen.x, screen.y });
        window->mouse_move(client.x, client.y, 0);
        return true;
    }
    MenuWindow* root = root_get();
    WindowBase* owner = m_menu_owner;
    // Moving along the bar switches menus only when the chain was opened from it; a context menu
    // ignores the bar.
    if (!(root->m_flags & MENU_WINDOW_MENU_BAR) || !is_valid(owner) || !owner->menu_bar_get())
        return false;
    os::Rect const frame = os::window_rect_get(owner->handle_get());
    // Bar rectangles are in the owner's window coordinates, counted from the frame's corner and
    // not from the client area.
    const Point inside { screen.x - frame.left, screen.y - frame.top };
    const int32_t item = menu_bar_item_at(*owner->menu_bar_get(), owner->menu_bar_state_get(), inside);
    // The hot item's menu is already showing, so only another item opens one; opening it again on
    // each move would make the menu flicker.
    if (item >= 0 && item != owner->menu_bar_state_get().hot_item)
        (void)owner->menu_bar_open(item);
    return item >= 0;
}

void MenuWindow::mouse_move(int32_t x, int32_t y, uint32_t)
{
    if (!m_menu || !has_handle() || (m_flags & MENU_WINDOW_CLOSING) || m_menu->count() == 0)
        return;
    const Point client { x, y };
    os::Rect const area = os::window_client_rect_get(handle_get());
    // Points outside arrive because this window holds the mouse capture, even when they lie over a
    // parent menu or the menu bar.
    if (!contains(rect_of(area), client)) {
        os::Point const screen = os::window_client_to_screen(handle_get(), { x, y });
        if (!move_to_ancestor(Point { screen.x, screen.y }))
            os::cursor_set(os::cursor_load(os::IDC_ARROW));
        return;
    }
    // The mouse is here: this menu takes the keyboard back from an open child.
    if (m_parent)
        m_flags |= MENU_WINDOW_KEYBOARD;
    if (m_child)
        m_child->m_flags &= ~uint32_t(MENU_WINDOW_KEYBOARD);
    const int32_t index = option_at(client);
    if (index < 0 || !m_menu->is_selectable(index)) {
        // Strips and margins show the arrow; a separator or another option that cannot be selected
        // shows the refusing cursor. The highlight stays where it was in both cases.
        os::cursor_set(os::cursor_load(index < 0 ? os::IDC_ARROW : os::IDC_NO));
        return;
    }
    os::cursor_set(os::cursor_load(os::IDC_HAND));
    // Acts only on a change of row, so small moves within a row neither reopen a submenu closed by
    // key nor restart the balloon delay.
    if (index != m_current) {
        (void)current_set(index);
        // current_set calls the owner, who may have destroyed this window. The submenu opens
        // without the keyboard flag, so the keys stay here until the pointer enters it.
        if (is_valid(this) && m_menu->option_get(index)->submenu)
            (void)submenu_open(index, 0);
    }
}

void MenuWindow::mouse_button(MouseButton button, bool down, os::Point point, uint32_t flags)
{
    // Clicks with a modifier key held are ignored altogether, presses outside included.
    if (!m_menu || (m_flags & MENU_WINDOW_CLOSING) || (flags & KEY_MODIFIER_MASK))
        return;
    const Point client { point.x, point.y };
    const bool inside = contains(rect_of(os::window_client_rect_get(handle_get())), client);
    if (down) {
        if (inside) {
            const int32_t height = os::window_client_rect_get(handle_get()).bottom;
            const bool up = client.y < m_arrow_height;
            if (button == MouseButton::Left && (m_flags & MENU_WINDOW_SCROLLS)
                && (up || client.y >= height - m_arrow_height)) {
                m_flags |= up ? MENU_WINDOW_SCROLLING_UP : MENU_WINDOW_SCROLLING_DOWN;
                // The first step comes at once and the timer repeats it, so a short click scrolls
                // exactly one row.
                scroll_step();
                timer_set(MENU_SCROLL_REPEAT_MS, TIMER_MENU_SCROLL);
            }
            // A press on an option does nothing yet; the choice is made on release, which lets the
            // user press, drag to another row and let go.
            return;
        }
        os::Point const screen = os::window_client_to_screen(handle_get(), point);
        // Pressing on the parent menu closes just this submenu; pressing anywhere else closes the
        // whole chain.
        if (m_parent && m_parent->has_handle()
            && contains(rect_of(os::window_rect_get(m_parent->handle_get())), Point { screen.x, screen.y })) {
            m_parent->submenu_close();
            return;
        }
        root_get()->close();
        return;
    }
    if (button == MouseButton::Right && inside) {
        scrolling_end();
        const int32_t index = option_at(client);
        if (index >= 0)
            (void)option_menu_open(index, point);
        return;
    }
    // A release that ends scrolling must not also choose the row that happens to be under the
    // pointer.
    if (button == MouseButton::Left && (m_flags & (MENU_WINDOW_SCROLLING_UP | MENU_WINDOW_SCROLLING_DOWN))) {
        scrolling_end();
        return;
    }
    // While a submenu is open, a click here chooses nothing.
    if (button != MouseButton::Left || !inside || m_child)
        return;
    const int32_t index = option_at(client);
    if (index >= 0)
        (void)option_choose(index, 0);
}

// ---- Painting ---------------------------------------------------------------------------------------

// The two arrow strips of a scrolling menu, each greyed at its end of the range.
void MenuWindow::scroll_arrows_paint(const Rect& all)
{
    const int32_t border = border_width_get();
    for (const bool up : { true, false }) {
        const Rect strip = up
            ? Rect(border, border, all.right - border, m_arrow_height - 1)
            : Rect(border, all.bottom - m_arrow_height + 1, all.right - border, all.bottom - border);
        (void)rect_fill(*this, strip, interface_color_get(COLOR_SCROLL_STRIP));
        // At the top the offset is 0 and at the bottom it equals the range, so the arrow that can
        // go no further is greyed.
        const bool at_end = up ? m_scroll_offset == 0 : m_scroll_offset == m_scroll_range;
        const Color color = interface_color_get(at_end ? COLOR_MENU_TEXT_DISABLED : COLOR_SCROLL_ARROW);
        const int32_t middle = (strip.left + strip.right) / 2;
        const int32_t size = std::max(2, strip.height() / 4);
        const int32_t centre = (strip.top + strip.bottom) / 2;
        // Draws the triangle line by line from its tip: line k reaches k pixels to each side of
        // the middle. A strip 24 high gives 24 / 4 = 6 lines, and in a very low strip at least 2
        // are drawn.
        for (int32_t k = 0; k < size; ++k) {
            const int32_t y = up ? centre - size / 2 + k : centre + size / 2 - k;
            (void)line_colored_draw(*this, middle - k, y, middle + k + 1, y, color);
        }
    }
}

void MenuWindow::paint()
{
    os::PaintInfo info;
    if (!os::window_paint_begin(handle_get(), info))
        return;
    // The drawing calls below work through the window's device context, so it is set for the
    // length of this paint only.
    hdc_set(info.dc);
    if (m_menu) {
        os::Rect const client = os::window_client_rect_get(handle_get());
        const Rect all = rect_of(client);
        const int32_t border = border_width_get();
        (void)rect_fill(*this, all, interface_color_get(COLOR_MENU_BACKGROUND));
        (void)border_fill(*this, all, border_color_get(), border);
        FontData* font = menu_font_push(m_menu->scale);
        (void)background_transparent_set(true);
        const int32_t h = m_layout.item_height;
        const int32_t margin_x = em_pixels_get(TEXT_MARGIN_X_EM, nullptr);
        const bool gutter_always = interface_setting_bool_get(SETTING_MENU_GUTTER);
        const bool scrolls = (m_flags & MENU_WINDOW_SCROLLS) != 0;
        // Rows are drawn at their scrolled places, so half-hidden ones must be cut off at the
        // strips.
        if (scrolls)
            (void)clip_push_rect(Rect(0, m_arrow_height, all.right, all.bottom - m_arrow_height));
        for (int32_t i = 0; i < m_menu->count(); ++i) {
            const Rect row = option_rect_get(i);
            // Rows scrolled wholly out of the window are skipped.
            if (row.bottom < 0 || row.top > all.bottom)
                continue;
            const MenuOption& option = *m_menu->option_get(i);
            if (gutter_always && m_layout.gutter_width > 0)
                (void)rect_fill(*this,
                    Rect(row.left, row.top, row.left + m_layout.gutter_width - 1, row.bottom),
                    interface_color_get(COLOR_MENU_GUTTER));
            if (option.is_separator()) {
                // Centres the line: a separator row of 9 with a line of 1 draws it 4 below the
                // row's top.
                const int32_t y = row.top + (row.height() - m_layout.separator_line) / 2;
                (void)rect_fill(*this, Rect(row.left, y, row.right, y + m_layout.separator_line - 1),
                    interface_color_get(COLOR_MENU_BORDER));
                continue;
            }
            const bool hot = i == m_current;
            const bool disabled = (option.flags & MENU_OPTION_DISABLED) != 0;
            if (hot) {
                (void)rect_fill(*this, row, interface_color_get(COLOR_HOT_BACKGROUND));
                // The thin frame marks the window that receives the keys; a highlighted parent row
                // without it shows that its submenu has them.
                if (keyboard_window_get() == this)
                    (void)border_fill(*this, row, interface_color_get(COLOR_HOT_TEXT), 1);
            }
            // The hot colour goes before the disabled one, so the text stays readable on the hot
            // background.
            const Color color = interface_color_get(hot ? COLOR_HOT_TEXT
                    : disabled                          ? COLOR_MENU_TEXT_DISABLED
                                                        : COLOR_MENU_TEXT);
            (void)text_color_set(color);
            if (m_layout.gutter_width > 0 && option.is_checked()) {
                // Leaves a quarter of the row height free on each side: with a row of 20 the mark
                // covers 5 to 14, ten pixels square. Radio options get a dot, others a tick of two
                // lines.
                Rect mark(row.left + h / 4, row.top + h / 4, row.left + h - h / 4 - 1, row.bottom - h / 4);
                if (option.is_radio())
                    (void)ellipse_fill(*this, mark, color);
                else {
                    (void)line_colored_draw(*this, mark.left, (mark.top + mark.bottom) / 2,
                        (mark.left + mark.right) / 2, mark.bottom, color);
                    (void)line_colored_draw(
                        *this, (mark.left + mark.right) / 2, mark.bottom, mark.right, mark.top, color);
                }
            }
            if (option.image && (m_layout.flags & MENU_WINDOW_HAS_ICONS)) {
                // When the menu has both checks and pictures the gutter holds two squares, and the
                // picture goes into the second so that it does not cover the mark.
                const int32_t left = row.left + ((m_layout.flags & MENU_WINDOW_CHECK_AND_ICON) ? h : 0);
                const int32_t inset = h / 16;
                const Rect icon(left + inset, row.top + inset, left + h - 1 - inset, row.bottom - inset);
                (void)image_draw(*this, *option.image, icon, 0, 2, disabled ? DISABLED_BRIGHTNESS : 1.0);
            }
            int32_t x = row.left + margin_x;
            // An option set to the left edge skips the gutter, except when the gutter is painted
            // for all rows, where its text would lie on the gutter's colour.
            if (!(option.flags & MENU_OPTION_AT_LEFT_EDGE) || gutter_always)
                x += m_layout.gutter_width;
            FontData* row_font = font;
            // Pushed for this row alone and popped after its text and underline; the next row
            // needs the regular font again.
            if (option.flags & MENU_OPTION_BOLD)
                row_font = font_push(bold_font_spec_get(), true);
            const int32_t y = row.top + (h - (row_font ? row_font->height : 0)) / 2;
            const String& text = option.display_text_wide;
            (void)text_out_plain_wide(x, y, text.data_wide(), text.length_wide());
            if (row_font && option.mnemonic_position >= 0 && option.mnemonic_position < text.length_wide()) {
                // The underline starts after the measured width of the text before the mnemonic
                // and is as wide as that one letter, both in the font of this row.
                const int32_t before
                    = row_font->text_width_wide_get(text.data_wide(), option.mnemonic_position, hdc_get());
                const int32_t letter = row_font->text_width_wide_get(
                    text.wide_pointer_at(option.mnemonic_position), 1, hdc_get());
                const int32_t base = y + row_font->height - 1;
                (void)line_colored_draw(*this, x + before, base, x + before + letter, base, color);
            }
            if (row_font != font)
                font_pop();
            int32_t right = row.right - margin_x;
            if (option.submenu) {
                const int32_t arrow = h / 3;
                const int32_t middle = (row.top + row.bottom) / 2;
                // A triangle pointing right, drawn in columns that shrink: with a row of 21 there
                // are 7 columns, the first reaching 3 pixels above and below the middle, the last
                // none.
                for (int32_t k = 0; k < arrow; ++k)
                    (void)line_colored_draw(*this, right - arrow + k, middle - (arrow - k) / 2,
                        right - arrow + k, middle + (arrow - k) / 2 + 1, color);
                // Keeps a square of the row height free for the arrow, so a shortcut text of the
                // same row ends before it.
                right -= h;
            }
            if (!(m_flags & MENU_WINDOW_NO_SHORTCUTS) && option.shortcut_width > 0) {
                const String shortcut = menu_option_shortcut_text(option);
                (void)text_out_plain_wide(
                    right - option.shortcut_width, y, shortcut.data_wide(), shortcut.length_wide());
            }
        }
        // The clip is removed first because the strips lie outside it and would not be drawn
        // otherwise.
        if (scrolls) {
            (void)clip_pop();
            scroll_arrows_paint(all);
        }
        if (font)
            font_pop();
    }
    // The context is valid only until the paint ends, so the window must not keep it.
    hdc_set(os::DeviceContextHandle {});
    os::window_paint_end(handle_get(), info);
}
