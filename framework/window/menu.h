#pragma once
// The framework's own menus: a `Menu` is a list of `MenuOption`s (commands, checks, radio choices,
// keystrokes, separators and submenus); a `MenuBar` is a list of menus shown in a window's frame.
// Popups of menus are shown by the popup menu window; this file holds the data, the building
// operations, the lookups and changes by command id and the sorting. Main thread only.
//
// Ownership: a menu owns its options, an option owns its submenu, a menu bar owns its menus. Images
// are borrowed (stock images live for the whole run). A pointer to a menu kept across a user action
// is checked with Menu::is_valid before use.

#include "framework/containers/deque.h"
#include "framework/core/geometry.h"
#include "framework/core/string.h"

#include <cstdint>
#include <memory>
#include <vector>

class CommandImage;
class Control;
class Menu;
class MenuWindow;

// Option flags.
inline constexpr uint32_t MENU_OPTION_DISABLED = 0x1;
inline constexpr uint32_t MENU_OPTION_CHECK = 0x2;
inline constexpr uint32_t MENU_OPTION_CHECKED = 0x4; // when no variable is bound
inline constexpr uint32_t MENU_OPTION_DELETABLE = 0x10; // the user may delete it from the popup
inline constexpr uint32_t MENU_OPTION_RENUMBER_NEXT = 0x20; // removing it lowers the ids after it
inline constexpr uint32_t MENU_OPTION_RADIO_COMMAND = 0x80; // a radio option whose value is its id
inline constexpr uint32_t MENU_OPTION_INVERSE = 0x100; // the check shows the inverse value
inline constexpr uint32_t MENU_OPTION_WIDE = 0x1000; // the text was given in UTF-16
inline constexpr uint32_t MENU_OPTION_BOLD = 0x2000; // drawn in the alternative font

// Option kinds.
inline constexpr int32_t MENU_OPTION_KIND_NONE = 0; // separator, submenu or bound option
inline constexpr int32_t MENU_OPTION_KIND_COMMAND = 1;
inline constexpr int32_t MENU_OPTION_KIND_KEYSTROKE = 2;

// The radio value of an option that is no radio option.
inline constexpr int32_t MENU_NOT_RADIO = INT32_MIN;

inline constexpr uint32_t MENU_LIVE_TAG = 0xE752CA49;
inline constexpr int32_t MENU_RENAME_LIMIT_DEFAULT = 80;
inline constexpr int32_t COMMAND_WINDOW_MENU = 11248;

// Stock option commands.
inline constexpr int32_t COMMAND_MENU_ABOUT = 11378;
inline constexpr int32_t COMMAND_MENU_CONTACT = 11348;
inline constexpr int32_t COMMAND_MENU_EXIT = 11140;
inline constexpr int32_t COMMAND_MENU_FAQ = 11389;
inline constexpr int32_t COMMAND_MENU_HELP = 11377;
inline constexpr int32_t COMMAND_MENU_HISTORY = 11276;
inline constexpr int32_t COMMAND_MENU_WEBSITE = 11349;
inline constexpr int32_t COMMAND_MENU_PRINT = 11467;
inline constexpr int32_t COMMAND_MENU_UPDATE = 11123;

// Styles of a menu popup and the popup menu window's style they become.
inline constexpr uint32_t MENU_POPUP_RUN_CHOSEN = 0x1; // run the chosen option after the popup closes
inline constexpr uint32_t MENU_POPUP_KEEP_CARET = 0x2; // the caller keeps the caret
inline constexpr uint32_t MENU_POPUP_NO_SHORTCUTS = 0x4;
inline constexpr uint32_t MENU_POPUP_MENU_BAR = 0x8; // a menu of the menu bar
inline constexpr uint32_t MENU_POPUP_ANCHOR_MONITOR = 0x10; // kept within the anchor's monitor
inline constexpr uint32_t MENU_POPUP_TAKE_FOCUS = 0x40;
inline constexpr uint32_t MENU_POPUP_POPUP_RUNS = 0x80; // the popup itself carries out the choice
// Base 0x80000 (0x90000 without shortcuts); 0x8 adds 0x820000, 0x10 0x40000, 0x20 0x100000, 0x40
// 0x400000, 0x80 1 and 0x100 0x1000000.
uint32_t menu_popup_window_style_get(uint32_t style);

// The code page of the narrow option texts, for the whole process (1252 until changed).
int32_t menu_code_page_get();
void menu_code_page_set(int32_t code_page);

// Fills a menu with a command id when its popup starts; true refuses the popup.
class MenuFiller {
public:
    virtual ~MenuFiller() = default;
    virtual bool menu_fill(MenuWindow* window, Menu* menu) = 0;
};

// The submenu an option owns; copying an option copies its submenu deeply.
class SubmenuHolder {
public:
    SubmenuHolder() = default;
    SubmenuHolder(const SubmenuHolder& other);
    SubmenuHolder& operator=(const SubmenuHolder& other);
    ~SubmenuHolder();

    Menu* get() const { return m_menu.get(); }
    Menu* operator->() const { return m_menu.get(); }
    explicit operator bool() const { return m_menu != nullptr; }
    // Owns a new empty menu and returns it.
    Menu* reset_new();

private:
    std::unique_ptr<Menu> m_menu;
};

class MenuOption {
public:
    // Narrow and UTF-16 text together: the other form is converted with the menu code page.
    void text_set(const String& narrow);
    void text_wide_set(const String& wide);
    const String& text_get() const { return text; }
    const String& text_wide_get() const { return text_wide; }
    // The option's balloon help.
    const String& hint_get() const { return balloon_text; }
    // Stores the id; the option carries a command (kind 1) when the id is above 0.
    void command_set(int32_t id);
    bool has_text() const { return !text.is_empty() || !text_wide.is_empty(); }
    bool is_separator() const { return !has_text() && !submenu; }
    bool is_radio() const { return radio_value != MENU_NOT_RADIO; }
    // The check as shown: the bound bool (or flag 0x4), inverted by flag 0x100.
    bool is_checked() const;
    void checked_set(bool checked);
    // Drops the renderings of its image and of the images of its submenu.
    void renderings_release();

    uint32_t flags = 0;
    int32_t kind = MENU_OPTION_KIND_NONE;
    int32_t command_id = 0; // the key code for a keystroke option
    int32_t command_argument = 0;
    int32_t radio_group = 0;
    int32_t radio_value = MENU_NOT_RADIO;
    uint32_t key_modifiers = 0;
    SubmenuHolder submenu;
    String text;
    String text_wide; // a tab separates the shortcut text
    bool* bound_bool = nullptr; // borrowed
    int32_t value = 0;
    CommandImage* image = nullptr; // borrowed
    String balloon_text;

    // Layout cache of the popup menu window.
    String display_text_wide;
    int32_t text_width = 0;
    int32_t shortcut_width = 0;
    int32_t mnemonic_position = -1;
    char16_t mnemonic_letter = 0;
};
CONTAINER_ELEMENT_NAME(MenuOption, "class MenuOption");

// A (text, value) pair of Menu::radio_submenu_add; a null or empty text ends the list.
struct MenuRadioChoice {
    const char* text = nullptr;
    int32_t value = 0;
};

class Menu {
public:
    Menu();
    Menu(const Menu& other); // deep: submenus are copied too
    Menu& operator=(const Menu& other);
    ~Menu();

    // True when the menu is alive: registered among the live menus and holding the live tag. Never
    // reads the memory of a menu that was destroyed.
    static bool is_valid(const Menu* menu);

    // ---- Building ----
    // A command option (kind 1 when the id is positive); the text is UTF-16 with flag 0x1000. An empty
    // image is not attached.
    MenuOption* option_add(const String& text, int32_t id, CommandImage* image, uint32_t flags);
    MenuOption* option_add_wide(const String& text, int32_t id, CommandImage* image, uint32_t flags);
    MenuOption* value_option_add(const String& text, int32_t id, int32_t value, uint32_t flags);
    MenuOption* keystroke_option_add(
        const String& text, int32_t key_code, uint32_t modifiers, CommandImage* image, uint32_t flags);
    MenuOption* check_option_add(const String& text, int32_t id, bool* variable, uint32_t flags);
    MenuOption* check_option_add_plain(const String& text, int32_t id);
    // With flag 0x80 the value is the command id as well (a command option when above 0).
    MenuOption* radio_option_add(const String& text, int32_t value, int32_t group, uint32_t flags);
    // A submenu of radio options in group 0, each a command option with the submenu's id; the one
    // whose value equals *variable is checked, and the variable is bound to the submenu.
    Menu* radio_submenu_add(const String& title, int32_t* variable, int32_t id, CommandImage* image,
        const MenuRadioChoice* choices);
    Menu* submenu_add(const String& title, CommandImage* image, int32_t id);
    MenuOption* option_copy_add(const MenuOption& option);
    // Nothing when the last option already is a separator.
    void separator_add();
    void title_set(const String& text, Control* control);

    // Stock options, each sending its framework command to the window.
    MenuOption* about_option_add();
    MenuOption* contact_option_add();
    MenuOption* exit_option_add();
    MenuOption* faq_option_add();
    MenuOption* help_option_add();
    MenuOption* history_option_add();
    MenuOption* website_option_add();
    MenuOption* print_option_add();
    MenuOption* update_option_add();

    // ---- Lookups ----
    int32_t count() const { return options.count(); }
    MenuOption* option_get(int32_t index) { return options.get_or_null(index); }
    // Depth first, into submenus; the menu holding the option and its index go to the outs.
    MenuOption* option_find(int32_t id, Menu** out_menu = nullptr, int32_t* out_index = nullptr);
    // The option whose submenu has the command id.
    MenuOption* submenu_find(int32_t id, Menu** out_menu = nullptr, int32_t* out_index = nullptr);
    // In this menu only; -1 when none.
    int32_t index_of(int32_t id);
    bool is_separator(int32_t index);
    bool is_selectable(int32_t index);
    int32_t last_separator_index();
    // True when a popup of the menu needs the column for check marks and pictures: an option is a
    // check option, has an image or has a picture value.
    bool needs_icon_column();
    // True when no option has a text.
    bool is_empty();

    // ---- Changes ----
    bool option_enable(int32_t id, bool enabled);
    bool option_check(int32_t id, bool checked);
    static bool option_checked(const MenuOption& option) { return option.is_checked(); }
    // Checks the radio options of the group whose value equals value and clears the others; true and
    // the radio variable set when one matched. Recursive: options with a submenu are searched inside.
    bool radio_check(int32_t value, int32_t group, bool recursive);
    // With flag 0x20 the ids of the options after it drop by one, up to the next separator.
    bool option_remove(int32_t index);
    bool option_remove_id(int32_t id);
    // Sorts the options with ids in [first_id, last_id] (either order) by their UTF-16 text ignoring
    // case; *index_variable, an option index, follows its option; renumber gives them first_id, ....
    void sort(int32_t first_id, int32_t last_id, int32_t* index_variable, bool renumber);
    // Sorts options from..to (clamped) by UTF-16 code units, stable.
    void options_sort(int32_t from, int32_t to);
    void options_sort_all();
    // The options after the last separator.
    void last_group_sort();
    void renderings_release();

    int32_t command_id = 0;
    String title; // narrow; '&' marks the mnemonic, "&&" is a literal '&'
    Control* owner_control = nullptr;
    MenuFiller* submenu_filler = nullptr;
    Deque<MenuOption> options;
    char mnemonic = 0; // upper-case ASCII, 0 for none
    int32_t rename_length_limit = MENU_RENAME_LIMIT_DEFAULT;
    int32_t* radio_variable = nullptr;
    Rect bar_rect;
    double scale = 1.0;
    int32_t bar_width = 0;

private:
    MenuOption* option_new(const String& text, bool wide, uint32_t flags);
    MenuOption* stock_option_add(const char* caption, int32_t id);

    uint32_t m_live_tag = MENU_LIVE_TAG;
};
CONTAINER_ELEMENT_NAME(Menu, "class Menu");

// The mnemonic of a title: the upper-cased ASCII character after the first single '&' ("&&" is a
// literal ampersand); 0 without one.
char menu_title_mnemonic_get(const String& title);
// The title as shown: mnemonic markers removed, "&&" shown as '&'.
String menu_title_display_text(const String& title);
// Where the character after the first single '&' stands in the title as shown, in bytes; -1 without one.
int32_t menu_title_mnemonic_index(const String& title);

class MenuBar {
public:
    Menu* menu_add(const String& title, Control* control);
    Menu* menu_insert(int32_t index, const String& title, Control* control);
    // "&Window" with command id 11248, filled with the window menu when it opens.
    Menu* window_menu_add();

    int32_t count() const { return menus.count(); }
    Menu* menu_get(int32_t index) { return menus.get_or_null(index); }
    MenuOption* option_find(int32_t id, Menu** out_menu = nullptr, int32_t* out_index = nullptr);
    bool option_enable(int32_t id, bool enabled);
    // The index of the menu whose mnemonic is the letter (case ignored); -1 when none.
    int32_t mnemonic_find(char16_t letter);

    Deque<Menu> menus;
};

// The recent-items section of a window's first menu: options 11023 to 11031 are removed; then, when
// there are recent items, a separator and up to nine options "&1  path" (ids 11023 + index, deletable).
// False when the list is empty (the window then stops rebuilding the section).
bool menu_recent_items_rebuild(Menu& menu, const Deque<String>& recent);
bool menu_recent_items_rebuild(Menu& menu, const std::vector<String>& recent);
