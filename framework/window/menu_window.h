#pragma once
// MenuWindow: the framework's own popup menu. A borderless top-level window of class "Corvane Menu"
// that shows one Menu, measures and paints its options, follows the mouse and the keyboard, opens
// submenus as further MenuWindows chained to it and hands the chosen option back. It never takes the
// activation unless its style asks for it (0x400000). WindowBase::menu_popup creates the top window of
// a chain and runs its modal loop; submenus live in the same loop.
//
// Ownership: the menu is borrowed (it must outlive the window); a window owns the submenu windows it
// opened. Main thread only.

#include "framework/core/geometry.h"
#include "framework/window/menu.h"
#include "framework/window/menu_bar.h"
#include "framework/window/window_base.h"

#include <cstdint>
#include <memory>
#include <vector>

// Flags of a popup menu window: the low part comes from WindowBase::menu_popup (menu.h gives the
// translation), the rest is the window's own state.
enum MenuWindowFlag : uint32_t {
    MENU_WINDOW_RUNS_CHOICE = 0x1, // the chosen option is carried out; placed beside the anchor
    MENU_WINDOW_SUBMENU = 0x2, // a submenu of another menu window
    MENU_WINDOW_AT_ANCHOR = 0x4, // placed next to an anchor rectangle
    MENU_WINDOW_CLOSING = 0x8,
    MENU_WINDOW_SUBMENU_BUSY = 0x10, // a submenu is being opened or closed
    MENU_WINDOW_HAS_SHORTCUTS = 0x20,
    MENU_WINDOW_HAS_CHECKS = 0x40,
    MENU_WINDOW_HAS_SUBMENUS = 0x80,
    MENU_WINDOW_SCROLLS = 0x200, // taller than the screen: scroll arrows at top and bottom
    MENU_WINDOW_SCROLLING_UP = 0x400, // an arrow is held
    MENU_WINDOW_SCROLLING_DOWN = 0x800,
    MENU_WINDOW_KEYBOARD = 0x1000, // opened from the keyboard (option_choose)
    MENU_WINDOW_KEEP_OPEN = 0x2000, // choosing applies the option and the menu stays
    MENU_WINDOW_HAS_ICONS = 0x4000,
    MENU_WINDOW_CHECK_AND_ICON = 0x8000,
    MENU_WINDOW_NO_SHORTCUTS = 0x10000,
    MENU_WINDOW_BELOW = 0x20000, // a bar menu: below its item, flipped above when it must
    MENU_WINDOW_WORK_AREA = 0x40000, // within the work area of the anchor's monitor
    MENU_WINDOW_FROM_POPUP = 0x80000, // started by WindowBase::menu_popup
    MENU_WINDOW_VALUE_IMAGES = 0x200000,
    MENU_WINDOW_TAKE_FOCUS = 0x400000,
    MENU_WINDOW_MENU_BAR = 0x800000, // a menu of the menu bar: Left and Right step along the bar
};

// Option flags that only the popup menu window reads.
inline constexpr uint32_t MENU_OPTION_RENAMABLE = 0x40;
inline constexpr uint32_t MENU_OPTION_AT_LEFT_EDGE = 0x200; // text at the left edge, not after the gutter
inline constexpr uint32_t MENU_OPTION_CLOSES_ALL = 0x400; // closes the whole menu even when kept open

// Commands and timers of the popup menu window.
inline constexpr int32_t COMMAND_MENU_CLOSE = 11285;
inline constexpr int32_t COMMAND_MENU_SUBMENU_CLOSE = 11307;
inline constexpr int32_t COMMAND_MENU_OPTION_DELETE = 11311;
inline constexpr int32_t COMMAND_MENU_OPTION_RENAME = 11313;
inline constexpr int32_t COMMAND_MENU_CLOSE_SELF = 11543;
inline constexpr int32_t COMMAND_MENU_CLOSE_LATER = 11546;
inline constexpr uint32_t TIMER_MENU_OPTION_BALLOON = 11418;
inline constexpr uint32_t MENU_OPTION_BALLOON_DELAY_MS = 150;
inline constexpr uint32_t TIMER_MENU_SCROLL = 11118;
inline constexpr uint32_t MENU_SCROLL_REPEAT_MS = 100;

// What the measuring needs besides the option texts, all in pixels.
struct MenuWindowMetrics {
    int32_t font_height = 0;
    int32_t text_margin_x = 0; // left and right of every option's text
    int32_t text_margin_y = 0; // above and below
    int32_t outer_margin_x = 0; // inside the border, around all options
    int32_t outer_margin_y = 0;
    int32_t border = 1;
    int32_t shortcut_gap = 0; // between a text and its shortcut, and before a submenu arrow
    bool gutter_always = false; // "MenuGutter"
    bool icons_disabled = false; // "DisableMenuIcons"
    bool no_shortcuts = false;
};

// The measured layout of a menu. Row tops are in client coordinates, one per option.
struct MenuWindowLayout {
    int32_t item_height = 0;
    int32_t separator_line = 1;
    int32_t separator_height = 4;
    int32_t gutter_width = 0;
    int32_t text_width = 0; // the widest option row
    int32_t content_width = 0;
    int32_t content_height = 0;
    uint32_t flags = 0; // the MENU_WINDOW_HAS_* and image bits found
    std::vector<int32_t> row_tops;
};

// Fills each option's display text (the text before the tab, '&' markers removed), its mnemonic and
// the widths; removes separators that are first, last or doubled; measures the menu.
// Options drawn in the alternative font (MENU_OPTION_BOLD) are measured with `bold` when given.
MenuWindowLayout menu_window_measure(Menu& menu, MenuTitleMeasurer& measurer,
    const MenuWindowMetrics& metrics, MenuTitleMeasurer* bold = nullptr);

// The shortcut text of an option: what follows the tab of its UTF-16 text.
String menu_option_shortcut_text(const MenuOption& option);

// Sides a popup opened on.
inline constexpr int32_t MENU_SIDE_FORWARD = 1; // below, or to the right
inline constexpr int32_t MENU_SIDE_BACKWARD = 3; // above, or to the left

// Places a menu of a size next to an anchor (inclusive screen rectangle; a point is an anchor of one
// pixel) inside bounds: beside it (to the right, else to the left) or below it (else above), then
// shifted to lie within bounds; a menu taller than bounds gets the bounds' height. The side goes to
// *side when given.
Rect menu_window_place(
    Size size, const Rect& anchor, bool beside, const Rect& bounds, int32_t* side = nullptr);

class MenuWindow : public WindowBase {
public:
    MenuWindow();
    ~MenuWindow() override;

    // Starts the window, places it next to the anchor (screen coordinates, inclusive) or at a screen
    // point, and shows it. False when it could not start (refused, empty menu, no handle).
    [[nodiscard]] bool open_at(WindowBase* owner, Menu* menu, uint32_t style, const Rect& anchor);
    [[nodiscard]] bool open_at_point(WindowBase* owner, Menu* menu, uint32_t style, int32_t x, int32_t y);
    // Closes the whole chain without a choice (a submenu passes it to its parent).
    void close();

    // Highlights an option; false for a separator, a disabled option or a bad index.
    bool current_set(int32_t index);
    // Chooses an option (flags: MENU_WINDOW_KEYBOARD when chosen from the keyboard); false when refused.
    bool option_choose(int32_t index, uint32_t flags);
    // Deletes a deletable option (flag 0x10) through the owner's deletion; false (and a beep) otherwise.
    bool option_delete(int32_t index);
    // Renames an option in place. Renaming needs an editbox over the option's row; this window has
    // none, so the default refuses.
    virtual bool option_rename(int32_t) { return false; }
    virtual int32_t border_width_get();
    // The colour of the menu's edge: the stock border colour, unless it does not stand out.
    static Color border_color_get();

    // ---- Queries ----
    Menu* menu_get() const { return m_menu; }
    MenuOption* result_get() const { return m_result; }
    int32_t current_get() const { return m_current; }
    uint32_t flags_get() const { return m_flags; }
    WindowBase* menu_owner_get() const { return m_menu_owner; }
    MenuWindow* child_get() const { return m_child; }
    MenuWindow* parent_menu_get() const { return m_parent; }
    const MenuWindowLayout& layout_get() const { return m_layout; }
    // The first and last usable options, and the next usable one from an index in a direction; -1 when
    // none.
    int32_t usable_first() const;
    int32_t usable_last() const;
    int32_t usable_next(int32_t from, int32_t step) const;
    // The row of an option in client coordinates; empty for a bad index.
    Rect option_rect_get(int32_t index) const;
    // The option under a client point; -1 when none.
    int32_t option_at(Point client) const;
    // Vertical scrolling of a menu taller than the screen (MENU_WINDOW_SCROLLS): the offset of the
    // rows, 0 to the range, and the height of each arrow strip.
    int32_t scroll_offset_get() const { return m_scroll_offset; }
    int32_t scroll_range_get() const { return m_scroll_range; }
    int32_t scroll_arrow_height_get() const { return m_arrow_height; }
    void scroll_offset_set(int32_t offset);
    // Scrolls so that the option's row is fully visible.
    void scroll_into_view(int32_t index);

protected:
    void paint() override;
    bool key_unhandled(int32_t key, uint32_t modifiers) override;
    void mouse_move(int32_t x, int32_t y, uint32_t flags) override;
    void mouse_button(MouseButton button, bool down, os::Point point, uint32_t flags) override;
    void wheel_vertical(int32_t notches, os::Point, uint32_t) override;
    void mouse_leave() override { scrolling_end(); }
    bool command(int32_t id, os::LParam argument) override;
    void timer(uint32_t id) override;
    void settings_changed() override;
    void background_update() override { }
    void on_close() override;

private:
    bool start(WindowBase* owner, Menu* menu, uint32_t style);
    void measure();
    bool show_at(const Rect& anchor, bool beside);
    void row_repaint(int32_t index);
    bool submenu_open(int32_t index, uint32_t flags);
    void submenu_close();
    void close_self();
    MenuWindow* root_get();
    void chosen_take(MenuOption* option);
    bool letter_press(char16_t letter);
    bool move_to_ancestor(Point screen);
    int32_t usable_scan(int32_t from, int32_t step) const;
    void scrolling_end();
    void scroll_setup(int32_t height);
    bool option_menu_open(int32_t index, os::Point client);
    // Opens a child window for a menu next to an anchor or at its top-left point, and keeps it.
    bool child_open(Menu* menu, uint32_t style, const Rect& anchor, bool at_point);
    FontSpec bold_font_spec_get() const;
    void scroll_arrows_paint(const Rect& all);
    void scroll_step();

    Menu* m_menu = nullptr;
    WindowBase* m_menu_owner = nullptr;
    uint32_t m_flags = 0;
    MenuWindow* m_child = nullptr;
    MenuWindow* m_parent = nullptr;
    MenuOption* m_result = nullptr;
    int32_t m_current = -1;
    MenuWindowLayout m_layout;
    int32_t m_side = MENU_SIDE_FORWARD;
    // The menu of a right-clicked option (Delete, Rename) and that option's index.
    Menu m_option_menu;
    int32_t m_option_index = -1;
    int32_t m_scroll_offset = 0;
    int32_t m_scroll_range = 0;
    int32_t m_arrow_height = 0;
    uint32_t m_closed_tick = 0;
    // Submenu windows this one opened; a closed one is kept until this window goes, since its own
    // handler may still be running when it closes.
    std::vector<std::unique_ptr<MenuWindow>> m_children;
};

// ---- The open popup menu ----
// The top window of the popup menu chain that runs now; set by WindowBase::menu_popup.
void menu_window_open_set(MenuWindow* window);
MenuWindow* menu_window_open_get();
bool menu_window_is_open();
// Closes the open popup menu and processes the waiting non-input messages; false when none was open.
bool menu_window_open_close();
// The last open submenu window down the chain; null when no popup is open.
MenuWindow* menu_window_deepest_get();
// The window that owns the open popup; null when none.
WindowBase* menu_window_owner_get();
// Whether the open popup shows that menu (false for null).
bool menu_window_shows(const Menu* menu);

// Balloon help of a highlighted option: shown beside its row (screen coordinates) once the option
// stayed highlighted for a while. The balloon-help window installs it; without one nothing shows.
using MenuOptionBalloonShow = void (*)(MenuWindow& window, const MenuOption& option, const Rect& row_screen);
void menu_option_balloon_hook_set(MenuOptionBalloonShow show);

// The shutdown step that closes a popup menu still open at exit.
struct FrameworkGuiHooks;
void menu_window_shutdown_hook_fill(FrameworkGuiHooks& hooks);

// Installs the popup menu's part of the window hooks (closing an open popup on deactivation, a press
// elsewhere, moving, minimising or shutdown; the key chain's popup target). The other hooks stay.
void menu_window_hooks_install();
