// The window menu: built each time it opens from the window's state, shown as a popup menu, and its
// build taken away again when it closes so that the options a window added for good stay. Also the
// dynamic submenus filled by their ids when they open, and the wrappers over a window's menu.

#include "framework/window/window_menu.h"

#include "framework/core/c_string.h"
#include "framework/os/window/capabilities.h"
#include "framework/os/window/screen.h"
#include "framework/os/window/window_system.h"
#include "framework/persistence/framework_folders.h"
#include "framework/persistence/settings_store.h"
#include "framework/skins/skin_files.h"
#include "framework/window/command_dispatch.h"
#include "framework/window/keyboard.h"
#include "framework/window/menu.h"
#include "framework/window/menu_window.h"
#include "framework/window/window_base.h"
#include "framework/window/window_class.h"

#include <algorithm>
#include <map>
#include <string>
#include <utility>
#include <vector>

namespace {

// Second-word flags the window menu reads.
constexpr uint32_t STATE2_NO_MINIMIZE_OFFER = 0x20;
// With this flag the check options keep the order in which window_menu_build added them; without
// it they are sorted by options_sort.
constexpr uint32_t STATE2_WINDOW_MENU_UNSORTED = 0x200;

// Popup styles of the window menu.
constexpr uint32_t WINDOW_MENU_STYLE = MENU_POPUP_RUN_CHOSEN;
constexpr uint32_t WINDOW_MENU_STYLE_MINIMIZED = MENU_POPUP_NO_SHORTCUTS;
constexpr uint32_t WINDOW_MENU_STYLE_TRAY = 0x70;

// One set for the whole process. A hook may be unset, so the build tests debug_mode_get before
// calling it.
WindowMenuHooks g_hooks;

// The table is handed to radio_submenu_add without a count, so the row with the null label has to
// stay last. Its value 0 cannot mark the end, because "none" has the value 0 too.
const MenuRadioChoice TRANSPARENCY_CHOICES[] = {
    { "none", 0 },
    { "10%", 10 },
    { "20%", 20 },
    { "30%", 30 },
    { "40%", 40 },
    { "50%", 50 },
    { "60%", 60 },
    { "70%", 70 },
    { "80%", 80 },
    { "90%", 90 },
    { nullptr, 0 },
};

// Removing from the end means no remaining option changes its position on the way. An empty menu
// is left as it is.
void menu_clear(Menu& menu)
{
    while (menu.count() > 0)
        (void)menu.option_remove(menu.count() - 1);
}

// The skins list fills a framework menu.
class SkinsMenuAdapter : public SkinsMenu {
public:
    explicit SkinsMenuAdapter(Menu& menu)
        : m_menu(menu)
    {
    }
    void item_append(const String& text, int32_t command) override
    {
        (void)m_menu.option_add(text, command, nullptr, 0);
    }
    void separator_append() override { m_menu.separator_add(); }
    // Offers no nested menu: the caller gets null and nothing is added for the request.
    SkinsMenu* submenu_append(const String&, int32_t) override { return nullptr; }

private:
    // Only borrowed, so the menu has to outlive the adapter. submenu_prepare keeps the adapter
    // just for the length of one fill.
    Menu& m_menu;
};

} // namespace

namespace {

// Maps the address of each window menu to its window, so that code holding only a Menu pointer can
// find the window. WindowMenuState adds its entry when constructed and erases it when destroyed.
std::map<const Menu*, WindowBase*>& window_menu_owners()
{
    static std::map<const Menu*, WindowBase*> owners;
    return owners;
}

// Builds, shows and takes down the window menu at a screen point.
void window_menu_run(WindowBase& window, os::Point screen, bool from_tray)
{
    // The menu opens only while modal_child_get names the window itself; when it answers anything
    // else, the request is dropped.
    if (!window.has_handle() || window.modal_child_get() != &window)
        return;
    // Closing a popup that is already open can run other code, which may destroy this window or
    // open its menu. That is why validity, handle and the menu state are all tested after it and
    // not only before.
    if (auto close_popup = window_base_hooks_get().popup_menu_close)
        (void)close_popup();
    if (!WindowBase::is_valid(&window) || !window.has_handle() || window.state_has(WINDOW_STATE_WINDOW_MENU))
        return;
    // Taken before the transients are closed, and used further down for the popup style. Either
    // the framework's own state or the system's is enough to count as minimized.
    const bool minimized = window.is_minimized() || os::window_is_minimized(window.handle_get());
    // Set before anything is shown, so that a nested request for the same menu stops at the test
    // above. It is cleared at the end, unless the window is gone by then.
    window.state_set(WINDOW_STATE_WINDOW_MENU, true);
    window.transients_close();
    if (!WindowBase::is_valid(&window))
        return;
    Menu& menu = window.window_menu_get();
    // The options present now were added for good and stand first, since the build appends after
    // them. With 2 kept and 12 built the count is 14, and the removal below takes positions 13
    // down to 2, leaving 0 and 1.
    const int32_t kept = menu.count();
    // A true result means the window dealt with the request itself, so nothing is built. After a
    // false result the window is checked again, because the call may have ended it.
    if (!window.window_menu_replace(screen, from_tray) && WindowBase::is_valid(&window)) {
        window.window_menu_build(menu, !window.state_has(WINDOW_STATE_NO_EXIT));
        uint32_t style = WINDOW_MENU_STYLE;
        if (minimized)
            style |= WINDOW_MENU_STYLE_MINIMIZED;
        if (from_tray)
            style |= WINDOW_MENU_STYLE_TRAY;
        // The window may show the menu in its own way; only when it declines is the ordinary popup
        // opened, at the same point and with the same style.
        if (!window.window_menu_popup(menu, screen, style) && WindowBase::is_valid(&window)) {
            const Point at { screen.x, screen.y };
            (void)window.menu_popup(&at, Rect {}, &menu, style, nullptr);
        }
    }
    // A command run from the popup can destroy the window. The menu lives in the window's state,
    // so the reference is dead as well and must not be touched after this test fails.
    if (!WindowBase::is_valid(&window))
        return;
    while (menu.count() > kept)
        (void)menu.option_remove(menu.count() - 1);
    window.state_set(WINDOW_STATE_WINDOW_MENU, false);
}

} // namespace

// The menu, the window that owns it, and which no-exit states greying the close option set.
struct WindowBase::WindowMenuState {
    explicit WindowMenuState(WindowBase* window)
        : owner(window)
    {
        // The key is the address of the member, which stays the same because the state is
        // allocated once on the heap and held by pointer. Keeping this object by value in
        // something that moves would break the lookup.
        window_menu_owners()[&menu] = window;
    }
    ~WindowMenuState() { window_menu_owners().erase(&menu); }
    Menu menu;
    WindowBase* owner;
    // Holds just the bits that window_close_enable(false) added itself, so that enabling again
    // leaves alone those the window already had.
    uint32_t close_states_set = 0;
};

// Defined here because WindowMenuState is complete only in this file; deleting it also takes its
// menu out of the owners map.
void WindowBase::WindowMenuStateDelete::operator()(WindowMenuState* state) const
{
    delete state;
}

void window_menu_hooks_set(const WindowMenuHooks& hooks)
{
    g_hooks = hooks;
}

const WindowMenuHooks& window_menu_hooks_get()
{
    return g_hooks;
}

// A pure map lookup: the pointer is compared but not followed, so a menu that belongs to no window
// simply gives null. So does one whose window is no longer valid.
WindowBase* WindowBase::window_menu_owner_get(const Menu* menu)
{
    const auto found = window_menu_owners().find(menu);
    return found != window_menu_owners().end() && is_valid(found->second) ? found->second : nullptr;
}

// The state is created on first use, so a window that is never asked for its menu has none. Later
// calls return the same menu, with the options added before still in it.
Menu& WindowBase::window_menu_get()
{
    if (!m_window_menu_state)
        m_window_menu_state.reset(new WindowMenuState(this));
    return m_window_menu_state->menu;
}

// Empty text and ids outside 1 to WINDOW_MENU_ID_LAST are ignored without notice to the caller.
void WindowBase::window_menu_option_add(const String& text, int32_t id, CommandImage* image, uint32_t flags)
{
    if (text.is_empty() || id < 1 || id > WINDOW_MENU_ID_LAST)
        return;
    (void)window_menu_get().option_add(text, id, image, flags);
}

// ---- Showing ----

void WindowBase::window_menu_show(os::Point screen, bool at_default)
{
    // A window minimised into the notification area is reached only through its icon there.
    const bool from_tray = is_minimized() && m_tray_icon_id != 0;
    if (at_default)
        window_menu_show_default();
    else
        window_menu_show_at(screen, from_tray);
}

void WindowBase::window_menu_show_default()
{
    if (!has_handle())
        return;
    const CaptionLayout layout = caption_layout_get();
    os::Rect const rect = os::window_rect_get(m_handle);
    // The caption layout is measured from the window's corner and the popup wants screen
    // coordinates. For a window at 100, 50 with an icon whose left is 4 and bottom 24, the menu
    // opens at 104, 74.
    window_menu_run(*this, { rect.left + layout.icon.left, rect.top + layout.icon.bottom }, false);
}

void WindowBase::window_menu_show_at(os::Point screen, bool from_tray)
{
    if (!has_handle())
        return;
    const bool minimized = is_minimized() || os::window_is_minimized(m_handle);
    // A point inside the client area opens nothing, unless the window asked for a right-click menu
    // or is minimized. The right and bottom edges are outside: a client area starting at x 100 and
    // 200 wide covers 100 to 299.
    if (!minimized && !state2_has(WINDOW_STATE2_RIGHT_CLICK_MENU)) {
        const Point client = client_origin_screen_get();
        const Size size = client_size_get();
        if (screen.x >= client.x && screen.y >= client.y && screen.x < client.x + size.width
            && screen.y < client.y + size.height)
            return;
    }
    // A point on the caption icon opens the menu below the icon.
    if (!minimized) {
        os::Rect const rect = os::window_rect_get(m_handle);
        const CaptionLayout layout = caption_layout_get();
        // Turned into window coordinates, since that is what the caption layout uses.
        os::Point const local { screen.x - rect.left, screen.y - rect.top };
        if (layout.icon.width() > 0 && local.x >= layout.icon.left && local.x < layout.icon.right
            && local.y >= layout.icon.top && local.y < layout.icon.bottom) {
            window_menu_show_default();
            return;
        }
    }
    window_menu_run(*this, screen, from_tray);
}

// ---- Building ----

void WindowBase::window_menu_build(Menu& menu, bool with_exit)
{
    // Only appends to the menu, so what was in it before stays in front. It serves both the
    // window's own menu and the submenu filled by submenu_prepare, which passes false for the exit
    // option.
    const bool handle = has_handle();
    const bool minimized = is_minimized() || (handle && os::window_is_minimized(m_handle));
    const bool maximized = is_maximized();
    const bool pinned = state_has(WINDOW_STATE_PINNED);
    // Maximized over the whole area, as opposed to a half: none of the mode bits is set.
    const bool maximized_whole = maximized && (m_maximize_mode & SHOW_FLAG_MODES) == 0;
    const bool sizing_border
        = handle && (uint32_t(os::window_long_get(m_handle, os::GWL_STYLE)) & os::WS_THICKFRAME);
    // No tablet mode on this desktop: the half-screen options are always offered with the block.
    const bool maximize_block = handle && sizing_border && m_maximize_allowed && !minimized && !pinned
        && !state2_has(WINDOW_STATE2_NO_MAXIMIZE_OFFER);
    // The appearance travels in the option's value. A null option is passed over, so a failed add
    // does no harm here.
    auto add = [&](const char* text, int32_t id, int32_t appearance = 0, uint32_t flags = 0) {
        MenuOption* option = menu.option_add(String(text), id, nullptr, flags);
        if (option)
            option->value = appearance;
        return option;
    };
    // A shortcut is named only where the key does it: not where the window's own key table (or the
    // process-wide one) gives the key to another command, as the key chain asks those first.
    auto with_shortcut = [this](const char* text, const char* shortcut, bool shown) {
        // Adding 1 skips the tab, so "\tShift+F6" is parsed as "Shift+F6". The key tables are
        // asked only if the text gives exactly one key; otherwise the shortcut is shown as
        // requested.
        std::vector<KeyStroke> keys;
        if (shown && key_list_parse(keys, String(shortcut + 1)) == 1
            && (hotkey_find(keys[0].code, keys[0].modifiers) != 0
                || hotkey_global_find(keys[0].code, keys[0].modifiers) != 0))
            shown = false;
        return shown ? String(text) + shortcut : String(text);
    };

    menu.separator_add();
    if (handle && !minimized && !maximized && !pinned)
        add("&Center window", COMMAND_CENTRE);
    if (!minimized)
        add("Ca&pture window image\tPrtSc", COMMAND_CAPTURE);
    if (m_placement.kind != PLACEMENT_NONE) {
        const bool there = is_at_default_position();
        add(there ? "Default position (already there)" : "Default position", COMMAND_POSITION_RESTORE, 0,
            there ? MENU_OPTION_DISABLED : 0);
    }
    // with_shortcut returns a temporary String, whose data stays valid until this add call ends.
    // The lambda makes its own String from it, so the pointer must not be stored for later.
    if (can_enlarge())
        add(with_shortcut("&Enlarge window", "\tShift+F6", has_size_shortcuts()).data(), COMMAND_ENLARGE,
            enlarge_button_appearance_get());
    // For a window maximized to the left half, maximized is true and maximized_whole false. This
    // option is then offered without Ctrl+F6, the left option is left out, the right one is
    // offered, and the unmaximize option below also appears without the shortcut.
    if (maximize_block && !maximized_whole)
        add(with_shortcut("M&aximize window", "\tCtrl+F6", !maximized).data(), COMMAND_MAXIMIZE,
            maximize_button_appearance_get());
    if (maximize_block && !(maximized && (m_maximize_mode & SHOW_FLAG_LEFT_HALF)))
        add("Maximize/left\tCtrl+Alt+F6", COMMAND_MAXIMIZE_LEFT);
    if (maximize_block && !(maximized && (m_maximize_mode & SHOW_FLAG_RIGHT_HALF)))
        add("Maximize/right\tCtrl+Alt+F7", COMMAND_MAXIMIZE_RIGHT);
    if (handle && !minimized && !pinned && !state2_has(STATE2_NO_MINIMIZE_OFFER))
        add(with_shortcut("M&inimize window", "\tCtrl+F5", has_minimize_shortcut()).data(), COMMAND_MINIMIZE,
            minimize_button_appearance_get());
    if (handle) {
        os::Monitor const monitor = os::monitor_from_rect(os::window_rect_get(m_handle));
        if (!monitor.primary)
            add("Move window to primary monitor", COMMAND_TO_PRIMARY_MONITOR);
    }
    if (!minimized)
        add("Re&fresh window\tAlt+F5", COMMAND_REFRESH);
    if (can_shrink())
        add(with_shortcut("&Shrink window", "\tShift+F7", has_size_shortcuts()).data(), COMMAND_SHRINK,
            shrink_button_appearance_get());
    if (minimized)
        add("&Unminimize window", COMMAND_UNMINIMIZE, restore_button_appearance_get());
    if (maximized && !minimized)
        add(with_shortcut("&Unmaximize window", "\tCtrl+F6", maximized_whole).data(), COMMAND_UNMAXIMIZE,
            restore_button_appearance_get());

    if (g_hooks.debug_mode_get && g_hooks.debug_mode_get()) {
        menu.separator_add();
        add("DEBUG: statistics", COMMAND_DEBUG_STATISTICS);
        add("DEBUG: simulate shutdown", COMMAND_END_SESSION);
        if (!minimized) {
            add("DEBUG: move inside desktop", COMMAND_FIT_ON_SCREEN);
            add("DEBUG: render speed test", COMMAND_RENDER_SPEED_TEST);
        }
    }

    menu.separator_add();
    // Position of the first option after the separator, where the sorting further down begins.
    const int32_t checks_first = menu.count();
    // These options are given pointers to the window's own fields, so they must not outlive the
    // window.
    if (!minimized && !state2_has(WINDOW_STATE2_NO_ABOVE_ALL_OFFER))
        (void)menu.check_option_add(String("Above all"), COMMAND_ABOVE_ALL, &m_above_all, 0);
    if (!minimized && !state2_has(WINDOW_STATE2_NO_BALLOON_OFFER))
        (void)menu.check_option_add(
            String("Balloon help disabled"), COMMAND_PEERS_NOTIFY, &m_balloon_disabled, 0);
    if (!minimized && m_edge_gap_offered)
        (void)menu.check_option_add(
            String("Edge gap disabled"), COMMAND_NOTIFY_AND_LAYOUT, &m_edge_gap_disabled, 0);
    // Needs a tray image and no owner window. Unlike its neighbours it is offered while the window
    // is minimized too.
    if ((m_tray_image || m_tray_image_list) && !m_owner)
        (void)menu.check_option_add(
            String("Minimize to tray"), COMMAND_RESTORE_AND_NOTIFY, &m_minimize_to_tray, 0);
    if (!minimized && m_transparency_offered && (os::display_capabilities_get() & os::DISPLAY_OPACITY))
        (void)menu.radio_submenu_add(String("Transparency"), &m_transparency, COMMAND_TRANSPARENCY_APPLY,
            nullptr, TRANSPARENCY_CHOICES);
    // The extension may destroy the window, so the fields are not read again before the check.
    // Options it adds directly after the checks, with no separator between, are sorted along with
    // them.
    window_menu_extend(menu);
    if (!is_valid(this))
        return;
    // The sort range includes its last position and stops before the next separator. With checks
    // at 9 to 12 and a separator at 13, last ends at 12. The count test skips the sort when
    // nothing was added.
    if (!state2_has(STATE2_WINDOW_MENU_UNSORTED) && checks_first < menu.count()) {
        int32_t last = checks_first;
        while (last + 1 < menu.count() && !menu.is_separator(last + 1))
            ++last;
        menu.options_sort(checks_first, last);
    }
    if (with_exit && !state_has(WINDOW_STATE_NO_EXIT | WINDOW_STATE_CLOSE_HANDLED)) {
        menu.separator_add();
        // The flag against close keys wins over the dialog flag, so a dialog with both names no
        // shortcut.
        const char* shortcut = state2_has(WINDOW_STATE2_NO_CLOSE_KEYS) ? ""
            : state2_has(WINDOW_STATE2_DIALOG)                         ? "\tEsc"
                                                                       : "\tCtrl+F4";
        const int32_t appearance = close_button_appearance_get();
        add((String("E&xit") + shortcut).data(), COMMAND_EXIT, appearance == 1 ? 0 : appearance);
    }
}

// ---- Dynamic submenus ----

void interface_options_fill(Menu& menu)
{
    // Filled afresh each time, so the check marks show the settings as they are at this moment.
    menu_clear(menu);
    std::vector<std::pair<std::string, int32_t>> entries;
    for (int32_t number = 0; number < settings_count(); ++number) {
        const Corvane_Setting* setting = setting_get(number);
        if (!setting || !(setting->flags & SETTING_MENU_TOGGLE) || !setting->caption)
            continue;
        std::string caption(setting->caption);
        (void)cstr_title_case(caption.data(), int(caption.size()));
        // The setting's number goes along with its caption because the command is computed from
        // it, not from the sorted position: setting 7 gets COMMAND_SETTING_TOGGLE_FIRST + 7 even
        // if it ends up first in the menu.
        entries.emplace_back(std::move(caption), number);
    }
    // Compares the captions after their case was changed; settings with equal captions stay in the
    // order of their numbers.
    std::stable_sort(
        entries.begin(), entries.end(), [](const auto& a, const auto& b) { return a.first < b.first; });
    for (const auto& [caption, number] : entries)
        if (MenuOption* option
            = menu.check_option_add_plain(String(caption.c_str()), COMMAND_SETTING_TOGGLE_FIRST + number))
            option->checked_set(setting_get_bool(number));
}

// Chooses the filling by the submenu's command id. Each case clears the menu first, as options
// from an earlier opening would otherwise pile up. The result is false on every path, so it does
// not tell whether the menu was filled.
bool WindowBase::submenu_prepare(MenuWindow*, Menu* menu)
{
    if (!menu || !Menu::is_valid(menu))
        return false;
    switch (menu->command_id) {
    case COMMAND_INTERFACE_OPTIONS:
        interface_options_fill(*menu);
        return false;
    case SKIN_COMMAND_SUBMENU: {
        menu_clear(*menu);
        SkinsMenuAdapter adapter(*menu);
        skins_menu_fill(adapter);
        return false;
    }
    case COMMAND_WINDOW_MENU:
        menu_clear(*menu);
        // Builds into the submenu and not into the window's own menu, so options added with
        // window_menu_option_add are not part of it, and neither is the exit option.
        window_menu_build(*menu, false);
        return false;
    default:
        return false;
    }
}

void skins_menu_current_highlight(MenuWindow* window, Menu* menu)
{
    if (!window || !menu || !Menu::is_valid(menu) || menu->command_id != SKIN_COMMAND_SUBMENU)
        return;
    String name;
    if (!global_ini_read_string("ConfigEditor", "SkinName", name))
        return;
    // Cuts the extension only if the last dot comes after the last backslash. "Blue.ext" becomes
    // "Blue", while "a.b\Blue" stays whole because its dot belongs to the folder.
    const int32_t dot = name.find_last_char('.');
    if (dot >= 0 && name.find_last_char('\\') < dot)
        name = name.mid(0, dot);
    // The text has to match exactly and the first match wins. Without a match the window's current
    // option is left alone.
    for (int32_t i = 0; i < menu->count(); ++i) {
        const MenuOption* option = menu->option_get(i);
        if (option && option->text_get() == name) {
            (void)window->current_set(i);
            return;
        }
    }
}

// ---- The close option ----

void WindowBase::window_close_enable(bool enable)
{
    // The call on the left of the comma creates the state if there is none yet, so the pointer on
    // the right can be followed.
    WindowMenuState& state = (window_menu_get(), *m_window_menu_state);
    constexpr uint32_t CLOSE_STATES = WINDOW_STATE_NO_EXIT | WINDOW_STATE_CLOSE_HANDLED;
    if (enable) {
        // Clears only the recorded bits. Enabling without an earlier disable clears nothing, since
        // the record is then 0.
        state_set(state.close_states_set, false);
        state.close_states_set = 0;
    } else {
        // Must run before state_set, while m_state still shows what the window had. If NO_EXIT was
        // already set, only CLOSE_HANDLED is recorded and later cleared. A second disable in a row
        // finds both bits set and adds nothing to the record.
        state.close_states_set |= CLOSE_STATES & ~m_state;
        state_set(CLOSE_STATES, true);
    }
    // The caption's close button follows the states.
    if (has_handle())
        frame_change_apply(false);
}

bool WindowBase::window_close_enabled_get() const
{
    return !state_has(WINDOW_STATE_NO_EXIT | WINDOW_STATE_CLOSE_HANDLED);
}

namespace wnd {

// The menu belongs to the window, so callers must not delete it or keep it longer than the window.
// Asking creates it if needed; a handle without a valid framework window gives null.
Menu* system_menu_get(os::WindowHandle window)
{
    WindowBase* base = window_from_handle(window);
    return base && WindowBase::is_valid(base) ? &base->window_menu_get() : nullptr;
}

bool menu_item_enable(Menu* menu, int32_t id, bool enable)
{
    if (!menu || !Menu::is_valid(menu))
        return false;
    // The exit option is in a window menu only while that menu is built, so enabling or disabling
    // it has to change the window's states, which the next build reads. In a menu that belongs to
    // no window the id is treated like any other.
    if (id == SYSTEM_COMMAND_CLOSE || id == COMMAND_EXIT) {
        if (WindowBase* owner = WindowBase::window_menu_owner_get(menu)) {
            owner->window_close_enable(enable);
            return true;
        }
    }
    return menu->option_enable(id, enable);
}

// False means that the handle has no valid framework window; true does not say whether the state
// changed.
bool window_close_enable(os::WindowHandle window, bool enable)
{
    WindowBase* base = window_from_handle(window);
    if (!base || !WindowBase::is_valid(base))
        return false;
    base->window_close_enable(enable);
    return true;
}

} // namespace wnd
