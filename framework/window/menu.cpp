/*
 * Keeps menus as trees: a bar owns menus, a menu owns a list of options, and an option may own a
 * submenu that is itself a menu. The builder methods append options and return them for further
 * set-up; the lookups, state changes and sorts then work on the same lists, mainly by command id.
 * Option texts are held in a narrow and a wide form, converted through one process-wide code page,
 * so that page has to be set before the texts are. A process-wide set of living menus lets a
 * stored menu pointer be tested before use.
 */
#include "framework/window/menu.h"

#include "framework/core/code_page.h"
#include "framework/desktop/file_history.h"
#include "framework/drawing/command_image.h"
#include "framework/platform/path.h"
#include "framework/platform/product_identity.h"

#include <algorithm>
#include <unordered_set>
#include <utility>

namespace {

int32_t g_menu_code_page = CODE_PAGE_WINDOWS_1252;

// Every menu alive, so that is_valid never has to read a destroyed menu's memory.
std::unordered_set<const Menu*>& live_menus()
{
    // Built inside the first Menu constructor to run, so it is complete before that menu is and
    // outlives menus with static storage, whose destructors still erase themselves from it.
    static std::unordered_set<const Menu*> menus;
    return menus;
}

// The item of the recent-items section: 11023 + index.
constexpr int32_t RECENT_FIRST = COMMAND_FILE_HISTORY_FIRST;
constexpr int32_t RECENT_LAST = COMMAND_FILE_HISTORY_LAST;
constexpr uint32_t RECENT_FLAGS = 0x210;

// Replaces the recent-items section at the end of the menu and tells whether it has entries. The
// accessor parameter lets the Deque and vector overloads share this code.
template <typename Items> bool recent_items_rebuild(Menu& menu, Items& recent, int32_t count)
{
    // The inner loop repeats because one id can match again after a removal: by a duplicate, or
    // because option_remove renumbered the followers. With MENU_OPTION_RENUMBER_NEXT set on ids
    // 11023, 11024 and 11025, removing the first turns the others into 11023 and 11024, and the
    // same pass removes them too.
    for (int32_t id = RECENT_FIRST; id <= RECENT_LAST; ++id)
        while (menu.option_remove_id(id)) { }
    if (count <= 0)
        return false;
    // The clean-up removes by id and leaves the old separator in place. If that is now the last
    // option, separator_add adds no second one.
    menu.separator_add();
    // The cap must not exceed the span from RECENT_FIRST to RECENT_LAST; the clean-up above would
    // not find entries with higher ids.
    const int32_t shown = std::min(count, FILE_HISTORY_SHOWN);
    for (int32_t i = 0; i < shown; ++i) {
        String wide;
        path_to_wide(recent(i), wide, 0);
        menu.option_add_wide(file_history_option_text_wide(i, wide), RECENT_FIRST + i, nullptr, RECENT_FLAGS);
    }
    return true;
}

} // namespace

// Translates popup style bits into window style bits. 0x80000 is always set and each matching row
// adds its bits, so the 0x20 row turns 0x80000 into 0x180000. Style bits without a row are
// dropped.
uint32_t menu_popup_window_style_get(uint32_t style)
{
    static constexpr struct {
        uint32_t style;
        uint32_t added;
    } TRANSLATION[] = { { MENU_POPUP_NO_SHORTCUTS, 0x10000 }, { MENU_POPUP_MENU_BAR, 0x820000 },
        { MENU_POPUP_ANCHOR_MONITOR, 0x40000 }, { 0x20, 0x100000 }, { MENU_POPUP_TAKE_FOCUS, 0x400000 },
        { MENU_POPUP_POPUP_RUNS, 0x1 }, { 0x100, 0x1000000 } };
    uint32_t window_style = 0x80000;
    for (const auto& row : TRANSLATION)
        if (style & row.style)
            window_style |= row.added;
    return window_style;
}

int32_t menu_code_page_get()
{
    return g_menu_code_page;
}

// Affects only conversions made afterwards; options that already hold both text forms are not
// converted again.
void menu_code_page_set(int32_t code_page)
{
    g_menu_code_page = code_page;
}

// ---- MenuOption ----------------------------------------------------------------------------------

SubmenuHolder::SubmenuHolder(const SubmenuHolder& other)
{
    *this = other;
}

// Copies the whole submenu tree, so two options never share a submenu. The copy is finished before
// the old submenu is destroyed, which keeps it correct even when the source lies inside that old
// submenu.
SubmenuHolder& SubmenuHolder::operator=(const SubmenuHolder& other)
{
    if (this != &other)
        m_menu = other.m_menu ? std::make_unique<Menu>(*other.m_menu) : nullptr;
    return *this;
}

SubmenuHolder::~SubmenuHolder() = default;

// Destroys any submenu held before, so earlier pointers to it become invalid. The holder keeps
// ownership of the returned menu.
Menu* SubmenuHolder::reset_new()
{
    m_menu = std::make_unique<Menu>();
    return m_menu.get();
}

// Use this or text_wide_set rather than writing one field: sorting compares the wide form, and a
// narrow text changed alone would leave it stale.
void MenuOption::text_set(const String& narrow)
{
    text = narrow;
    string_multibyte_to_wide(text, text_wide, g_menu_code_page);
}

void MenuOption::text_wide_set(const String& wide)
{
    text_wide = wide;
    string_wide_to_multibyte(text_wide, text, g_menu_code_page, "?", 0);
}

// An id of 0 or less is stored but leaves the kind as it was, whereas option_add sets the kind to
// none for such an id.
void MenuOption::command_set(int32_t id)
{
    command_id = id;
    if (id > 0)
        kind = MENU_OPTION_KIND_COMMAND;
}

// A bound variable takes precedence over the MENU_OPTION_CHECKED flag. MENU_OPTION_INVERSE flips
// whichever was read, so a bound variable that is true then shows as unchecked.
bool MenuOption::is_checked() const
{
    const bool on = bound_bool ? *bound_bool : (flags & MENU_OPTION_CHECKED) != 0;
    return (flags & MENU_OPTION_INVERSE) ? !on : on;
}

// The reverse of is_checked: the inversion is applied before storing, so reading back gives the
// value passed in. With a bound variable only that variable changes and the flag keeps its old
// value.
void MenuOption::checked_set(bool checked)
{
    const bool stored = (flags & MENU_OPTION_INVERSE) ? !checked : checked;
    if (bound_bool)
        *bound_bool = stored;
    else if (stored)
        flags |= MENU_OPTION_CHECKED;
    else
        flags &= ~MENU_OPTION_CHECKED;
}

// Descends through the submenu as well, so one call on the top menu reaches the images of the
// whole tree.
void MenuOption::renderings_release()
{
    if (image)
        image->caches_clear();
    if (submenu)
        submenu->renderings_release();
}

// ---- Menu: life ----------------------------------------------------------------------------------

Menu::Menu()
{
    // The copy constructor delegates here, so copies are registered too.
    live_menus().insert(this);
}

Menu::Menu(const Menu& other)
    : Menu()
{
    *this = other;
}

// The live tag and the registration belong to the object and are not assigned. The radio variable
// is copied as a pointer, so both menus afterwards write to the same variable.
Menu& Menu::operator=(const Menu& other)
{
    if (this == &other)
        return *this;
    command_id = other.command_id;
    title = other.title;
    owner_control = other.owner_control;
    submenu_filler = other.submenu_filler;
    mnemonic = other.mnemonic;
    rename_length_limit = other.rename_length_limit;
    radio_variable = other.radio_variable;
    bar_rect = other.bar_rect;
    scale = other.scale;
    bar_width = other.bar_width;
    // Copied before the old options go: the source may be a submenu of this menu.
    Deque<MenuOption> copied(other.options);
    options = std::move(copied);
    return *this;
}

Menu::~Menu()
{
    live_menus().erase(this);
    m_live_tag = 0;
}

// The order of the tests matters: the tag is read only after the set has confirmed that the
// address belongs to a living menu.
bool Menu::is_valid(const Menu* menu)
{
    return menu && live_menus().count(menu) && menu->m_live_tag == MENU_LIVE_TAG;
}

// ---- Menu: building ------------------------------------------------------------------------------

MenuOption* Menu::option_new(const String& text, bool wide, uint32_t flags)
{
    MenuOption* option = options.add_new();
    option->flags = flags;
    if (wide)
        option->text_wide_set(text);
    else
        option->text_set(text);
    return option;
}

// An absent image is not stored, so it does not make needs_icon_column reserve space.
MenuOption* Menu::option_add(const String& text, int32_t id, CommandImage* image, uint32_t flags)
{
    MenuOption* option = option_new(text, (flags & MENU_OPTION_WIDE) != 0, flags);
    option->command_id = id;
    option->kind = id > 0 ? MENU_OPTION_KIND_COMMAND : MENU_OPTION_KIND_NONE;
    if (image && !image->is_absent())
        option->image = image;
    return option;
}

MenuOption* Menu::option_add_wide(const String& text, int32_t id, CommandImage* image, uint32_t flags)
{
    return option_add(text, id, image, flags | MENU_OPTION_WIDE);
}

// A value other than 0 also makes needs_icon_column answer true.
MenuOption* Menu::value_option_add(const String& text, int32_t id, int32_t value, uint32_t flags)
{
    MenuOption* option = option_add(text, id, nullptr, flags);
    option->value = value;
    return option;
}

// The key code is stored in command_id and only the kind marks it as a key. Lookups compare
// command_id without checking the kind, so a Tab keystroke option is found under id 9.
MenuOption* Menu::keystroke_option_add(
    const String& text, int32_t key_code, uint32_t modifiers, CommandImage* image, uint32_t flags)
{
    MenuOption* option = option_add(text, 0, image, flags);
    option->kind = MENU_OPTION_KIND_KEYSTROKE;
    option->command_id = key_code;
    option->key_modifiers = modifiers;
    return option;
}

// The variable is not owned and must outlive the option and its copies. With null the checked
// state lives in the option's flags.
MenuOption* Menu::check_option_add(const String& text, int32_t id, bool* variable, uint32_t flags)
{
    MenuOption* option = option_add(text, id, nullptr, flags | MENU_OPTION_CHECK);
    option->bound_bool = variable;
    return option;
}

MenuOption* Menu::check_option_add_plain(const String& text, int32_t id)
{
    return check_option_add(text, id, nullptr, 0);
}

// The value becomes the command id as well only with MENU_OPTION_RADIO_COMMAND; otherwise the
// caller has to set a command if the option needs one.
MenuOption* Menu::radio_option_add(const String& text, int32_t value, int32_t group, uint32_t flags)
{
    MenuOption* option = option_new(text, (flags & MENU_OPTION_WIDE) != 0, flags);
    option->radio_value = value;
    option->radio_group = group;
    if (flags & MENU_OPTION_RADIO_COMMAND) {
        option->command_id = value;
        option->kind = value > 0 ? MENU_OPTION_KIND_COMMAND : MENU_OPTION_KIND_NONE;
    }
    return option;
}

// The list of choices ends at the first null or empty text, and a null list gives an empty
// submenu. Every choice gets the same command id, so a handler must tell them apart by radio_value
// or by the variable. The variable sets the initial check mark here and is written later by
// radio_check, so it must outlive the submenu.
Menu* Menu::radio_submenu_add(
    const String& title, int32_t* variable, int32_t id, CommandImage* image, const MenuRadioChoice* choices)
{
    Menu* submenu = submenu_add(title, image, id);
    submenu->radio_variable = variable;
    for (const MenuRadioChoice* choice = choices; choice && choice->text && *choice->text; ++choice) {
        MenuOption* option = submenu->radio_option_add(choice->text, choice->value, 0, 0);
        option->command_id = id;
        option->kind = id > 0 ? MENU_OPTION_KIND_COMMAND : MENU_OPTION_KIND_NONE;
        if (variable && *variable == choice->value)
            option->flags |= MENU_OPTION_CHECKED;
    }
    return submenu;
}

// The id goes to the submenu, while the option that opens it keeps command id 0. Such an entry is
// therefore found with submenu_find, not with option_find.
Menu* Menu::submenu_add(const String& title, CommandImage* image, int32_t id)
{
    MenuOption* option = option_add(title, 0, image, 0);
    Menu* submenu = option->submenu.reset_new();
    submenu->command_id = id;
    submenu->title_set(title, nullptr);
    return submenu;
}

MenuOption* Menu::option_copy_add(const MenuOption& option)
{
    return options.add(option);
}

// A separator is a newly made option without text. None is added directly after another, but an
// empty menu does get one.
void Menu::separator_add()
{
    const MenuOption* last = options.count() ? options.at(options.count() - 1) : nullptr;
    if (last && last->is_separator())
        return;
    options.add_new();
}

// Changing the title field directly would leave the stored mnemonic, which MenuBar::mnemonic_find
// compares, on the old letter.
void Menu::title_set(const String& text, Control* control)
{
    title = text;
    mnemonic = menu_title_mnemonic_get(text);
    owner_control = control;
}

MenuOption* Menu::stock_option_add(const char* caption, int32_t id)
{
    // The framework has no stock pictures for these commands yet: the options carry no image.
    return option_add(caption, id, nullptr, 0);
}

MenuOption* Menu::about_option_add()
{
    return stock_option_add("&About", COMMAND_MENU_ABOUT);
}
MenuOption* Menu::contact_option_add()
{
    return stock_option_add("Contact us", COMMAND_MENU_CONTACT);
}
MenuOption* Menu::exit_option_add()
{
    return stock_option_add("E&xit\tCtrl+F4", COMMAND_MENU_EXIT);
}
MenuOption* Menu::faq_option_add()
{
    return stock_option_add("FAQ's", COMMAND_MENU_FAQ);
}
MenuOption* Menu::help_option_add()
{
    return stock_option_add("&Help\tF1", COMMAND_MENU_HELP);
}
MenuOption* Menu::history_option_add()
{
    return stock_option_add("View revision history", COMMAND_MENU_HISTORY);
}
MenuOption* Menu::print_option_add()
{
    return stock_option_add("&Print", COMMAND_MENU_PRINT);
}
MenuOption* Menu::update_option_add()
{
    return stock_option_add("&Check for update", COMMAND_MENU_UPDATE);
}

// Without a maker name the caption is just " website".
MenuOption* Menu::website_option_add()
{
    const char* maker = product_identity().maker_name;
    String caption;
    caption.assign_format("%s website", maker ? maker : "");
    return stock_option_add(caption.data(), COMMAND_MENU_WEBSITE);
}

// ---- Menu: lookups -------------------------------------------------------------------------------

MenuOption* Menu::option_find(int32_t id, Menu** out_menu, int32_t* out_index)
{
    // Searches depth first, testing an option before its submenu, and the first match wins. The
    // outputs describe the menu that directly holds the option and the position in it; they stay
    // untouched when nothing is found.
    for (int32_t i = 0; i < options.count(); ++i) {
        MenuOption* option = options.at(i);
        if (option->command_id == id) {
            if (out_menu)
                *out_menu = this;
            if (out_index)
                *out_index = i;
            return option;
        }
        if (option->submenu)
            if (MenuOption* found = option->submenu->option_find(id, out_menu, out_index))
                return found;
    }
    return nullptr;
}

// Returns the option that opens the submenu, not the submenu itself; out_menu and out_index
// likewise refer to the parent menu.
MenuOption* Menu::submenu_find(int32_t id, Menu** out_menu, int32_t* out_index)
{
    for (int32_t i = 0; i < options.count(); ++i) {
        MenuOption* option = options.at(i);
        if (!option->submenu)
            continue;
        if (option->submenu->command_id == id) {
            if (out_menu)
                *out_menu = this;
            if (out_index)
                *out_index = i;
            return option;
        }
        if (MenuOption* found = option->submenu->submenu_find(id, out_menu, out_index))
            return found;
    }
    return nullptr;
}

// Looks at this menu's own options only, because the index is meant for this list. The result -1
// may be passed on to option_remove, which rejects it.
int32_t Menu::index_of(int32_t id)
{
    for (int32_t i = 0; i < options.count(); ++i)
        if (options.at(i)->command_id == id)
            return i;
    return -1;
}

bool Menu::is_separator(int32_t index)
{
    const MenuOption* option = options.get_or_null(index);
    return option && option->is_separator();
}

// An index out of range gives false, so callers stepping through the options need no bounds check
// of their own.
bool Menu::is_selectable(int32_t index)
{
    const MenuOption* option = options.get_or_null(index);
    return option && !option->is_separator() && !(option->flags & MENU_OPTION_DISABLED);
}

int32_t Menu::last_separator_index()
{
    for (int32_t i = options.count() - 1; i >= 0; --i)
        if (options.at(i)->is_separator())
            return i;
    return -1;
}

// Check options count even while unchecked. Submenus are not examined, since each menu answers for
// its own options.
bool Menu::needs_icon_column()
{
    for (int32_t i = 0; i < options.count(); ++i) {
        const MenuOption& o = *options.at(i);
        if ((o.flags & MENU_OPTION_CHECK) || o.image || o.value != 0)
            return true;
    }
    return false;
}

// A menu holding only separators counts as empty.
bool Menu::is_empty()
{
    for (int32_t i = 0; i < options.count(); ++i)
        if (options.at(i)->has_text())
            return false;
    return true;
}

// ---- Menu: changes -------------------------------------------------------------------------------

bool Menu::option_enable(int32_t id, bool enabled)
{
    // Only the first option with this id in search order changes; further options sharing the id
    // keep their state.
    MenuOption* option = option_find(id);
    if (!option)
        return false;
    if (enabled)
        option->flags &= ~MENU_OPTION_DISABLED;
    else
        option->flags |= MENU_OPTION_DISABLED;
    return true;
}

bool Menu::option_check(int32_t id, bool checked)
{
    MenuOption* option = option_find(id);
    if (!option)
        return false;
    option->checked_set(checked);
    return true;
}

// Checks the option with this value and unchecks the rest of its group. It works on the flag
// directly, so bound variables and MENU_OPTION_INVERSE play no part. If no option has the value,
// the whole group ends up unchecked.
bool Menu::radio_check(int32_t value, int32_t group, bool recursive)
{
    bool matched = false;
    for (int32_t i = 0; i < options.count(); ++i) {
        MenuOption* option = options.at(i);
        // In a recursive call an option with a submenu only passes the call on; its own radio
        // state is not touched.
        if (recursive && option->submenu) {
            matched |= option->submenu->radio_check(value, group, true);
            continue;
        }
        if (!option->is_radio() || option->radio_group != group)
            continue;
        if (option->radio_value == value) {
            option->flags |= MENU_OPTION_CHECKED;
            matched = true;
        } else {
            option->flags &= ~MENU_OPTION_CHECKED;
        }
    }
    // A match inside a submenu counts here too, so each menu on the path to it updates its own
    // variable. Without a match the variable keeps its value.
    if (matched && radio_variable)
        *radio_variable = value;
    return matched;
}

bool Menu::option_remove(int32_t index)
{
    MenuOption* option = options.get_or_null(index);
    if (!option)
        return false;
    // Closes the gap in a run of consecutive ids: removing 501 from 501, 502, 503 leaves 501 and
    // 502. The run ends at the first option without text, and every option before that is
    // decremented whatever its id, so unrelated commands must be kept behind a separator.
    if (option->flags & MENU_OPTION_RENUMBER_NEXT)
        for (int32_t i = index + 1; i < options.count() && options.at(i)->has_text(); ++i)
            --options.at(i)->command_id;
    return options.remove_at(index);
}

// Removes the first match in this menu only. An unknown id gives false, which is what ends the
// removal loop for the recent items.
bool Menu::option_remove_id(int32_t id)
{
    return option_remove(index_of(id));
}

// Sorts the options whose ids lie in the range by text, ignoring case, while all others keep their
// positions. The bounds may come in either order.
void Menu::sort(int32_t first_id, int32_t last_id, int32_t* index_variable, bool renumber)
{
    if (first_id > last_id)
        std::swap(first_id, last_id);
    // The positions of the options in the range; neighbours in this list are swapped.
    std::vector<int32_t> places;
    for (int32_t i = 0; i < options.count(); ++i) {
        const int32_t id = options.at(i)->command_id;
        if (id >= first_id && id <= last_id)
            places.push_back(i);
    }
    // Bubble sort over the collected positions, repeated until a pass swaps nothing. Equal texts
    // are not swapped, which keeps their order and guarantees that the loop ends.
    for (bool swapped = true; swapped;) {
        swapped = false;
        for (size_t k = 0; k + 1 < places.size(); ++k) {
            const int32_t a = places[k];
            const int32_t b = places[k + 1];
            if (options.at(a)->text_wide.compare_wide_nocase(options.at(b)->text_wide) <= 0)
                continue;
            options.swap(a, b);
            swapped = true;
            // The variable holds an index into the options and follows the option it points at: if
            // it is 0 and options 0 and 1 swap, it becomes 1.
            if (index_variable && *index_variable == a)
                *index_variable = b;
            else if (index_variable && *index_variable == b)
                *index_variable = a;
        }
    }
    // Ids are handed out again by position from the lower bound: "b" with 10 before "a" with 11
    // becomes "a" with 10 before "b" with 11. Gaps in the old numbering disappear.
    if (renumber)
        for (size_t k = 0; k < places.size(); ++k)
            options.at(places[k])->command_id = first_id + int32_t(k);
}

// Both bounds are inclusive and clamped to the list. Separators get no special treatment and are
// moved like other options, so the range should not span groups. The comparison is compare_wide,
// not the caseless one that sort uses.
void Menu::options_sort(int32_t from, int32_t to)
{
    from = std::max(from, 0);
    to = std::min(to, options.count() - 1);
    if (to - from < 1)
        return;
    // Insertion by neighbour swaps: stable, and menus are short.
    for (int32_t i = from + 1; i <= to; ++i)
        for (int32_t j = i;
             j > from && options.at(j - 1)->text_wide.compare_wide(options.at(j)->text_wide) > 0; --j)
            options.swap(j - 1, j);
}

void Menu::options_sort_all()
{
    options_sort(0, options.count() - 1);
}

// Without a separator the index is -1 and the sort starts at 0, covering the whole menu. With a
// separator at the very end the range is empty and nothing happens.
void Menu::last_group_sort()
{
    options_sort(last_separator_index() + 1, options.count() - 1);
}

void Menu::renderings_release()
{
    for (int32_t i = 0; i < options.count(); ++i)
        options.at(i)->renderings_release();
}

// ---- Titles --------------------------------------------------------------------------------------

char menu_title_mnemonic_get(const String& title)
{
    // Finds the letter after the first single '&', in upper case: "Save && E&xit" gives 'X', since
    // the "&&" pair is skipped. A control character or a byte from 0x80 up gives 0 without
    // searching further. A trailing '&' has no letter and is ignored.
    const char* text = title.data();
    for (int32_t i = 0; i + 1 < title.length(); ++i) {
        if (text[i] != '&')
            continue;
        if (text[i + 1] == '&') {
            ++i;
            continue;
        }
        const unsigned char letter = static_cast<unsigned char>(text[i + 1]);
        if (letter >= 0x80 || letter < 0x20)
            return 0;
        return letter >= 'a' && letter <= 'z' ? char(letter - 'a' + 'A') : char(letter);
    }
    return 0;
}

// Gives the title as shown: "E&xit" becomes "Exit" and "A && B" becomes "A & B". A lone '&' at the
// end is dropped.
String menu_title_display_text(const String& title)
{
    String shown;
    const char* text = title.data();
    for (int32_t i = 0; i < title.length(); ++i) {
        if (text[i] == '&') {
            if (i + 1 >= title.length())
                break;
            ++i; // "&&" shows one '&'; a single '&' shows the letter after it
        }
        shown.append_bytes(text + i, 1);
    }
    return shown;
}

int32_t menu_title_mnemonic_index(const String& title)
{
    const char* text = title.data();
    int32_t shown = 0;
    // Counts positions as menu_title_display_text produces them, in bytes, so a "&&" pair counts
    // once. "A && B&c" is shown as "A & Bc" and gives 5, the place of the 'c'. The result is -1
    // without a single '&' that has something after it.
    for (int32_t i = 0; i + 1 < title.length(); ++i, ++shown) {
        if (text[i] != '&')
            continue;
        if (text[i + 1] != '&')
            return shown;
        ++i;
    }
    return -1;
}

// ---- MenuBar -------------------------------------------------------------------------------------

Menu* MenuBar::menu_add(const String& title, Control* control)
{
    return menu_insert(menus.count(), title, control);
}

// An index below 0 inserts at the front and one past the end appends. The bar owns the returned
// menu.
Menu* MenuBar::menu_insert(int32_t index, const String& title, Control* control)
{
    Menu* menu = menus.insert_new(std::clamp(index, 0, menus.count()));
    menu->title_set(title, control);
    return menu;
}

// The menu is added empty and marked by its own command id, which the bar's option_find does not
// compare.
Menu* MenuBar::window_menu_add()
{
    Menu* menu = menu_add("&Window", nullptr);
    menu->command_id = COMMAND_WINDOW_MENU;
    return menu;
}

MenuOption* MenuBar::option_find(int32_t id, Menu** out_menu, int32_t* out_index)
{
    for (int32_t i = 0; i < menus.count(); ++i)
        if (MenuOption* found = menus.at(i)->option_find(id, out_menu, out_index))
            return found;
    return nullptr;
}

// Stops at the first menu that contains the id, so the same id in a later menu is not changed.
bool MenuBar::option_enable(int32_t id, bool enabled)
{
    for (int32_t i = 0; i < menus.count(); ++i)
        if (menus.at(i)->option_enable(id, enabled))
            return true;
    return false;
}

// Only a to z are folded to upper case, matching how menu_title_mnemonic_get stores them.
int32_t MenuBar::mnemonic_find(char16_t letter)
{
    if (letter >= u'a' && letter <= u'z')
        letter = char16_t(letter - u'a' + u'A');
    for (int32_t i = 0; i < menus.count(); ++i) {
        const char mnemonic = menus.at(i)->mnemonic;
        // The test for 0 keeps menus without a mnemonic from matching a letter of 0. The cast
        // through unsigned char prevents sign extension.
        if (mnemonic && char16_t(static_cast<unsigned char>(mnemonic)) == letter)
            return i;
    }
    return -1;
}

// ---- Recent items --------------------------------------------------------------------------------

bool menu_recent_items_rebuild(Menu& menu, const Deque<String>& recent)
{
    // The cast is needed only to call at on a const list; the lambda hands out const references,
    // so the list is not modified.
    auto item = [&](int32_t i) -> const String& { return *const_cast<Deque<String>&>(recent).at(i); };
    return recent_items_rebuild(menu, item, recent.count());
}

bool menu_recent_items_rebuild(Menu& menu, const std::vector<String>& recent)
{
    auto item = [&](int32_t i) -> const String& { return recent[size_t(i)]; };
    return recent_items_rebuild(menu, item, int32_t(recent.size()));
}
