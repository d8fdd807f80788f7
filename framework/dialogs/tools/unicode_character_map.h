#pragma once
// The Unicode character map: the characters of the Basic Multilingual Plane in a scrollable grid,
// filtered by Unicode ranges, with a second grid of favourite characters kept in a file of their own
// ("unicode_favorites.dat": the codes as 16-bit little-endian units, nothing else). Double-clicked
// characters collect in a text that the caller's accept operation may insert.

#include "framework/controls/control.h"
#include "framework/controls/scrollbar.h"
#include "framework/dialogs/builder/dialog_window.h"
#include "framework/drawing/font_spec.h"

#include <cstdint>
#include <vector>

class BarDrawerControl;
class CheckboxControl;
class EditboxControl;
class ListboxControl;
class Menu;
struct FontCoverage;

namespace unicode_map_command {
inline constexpr int32_t INSERT = 11021;
inline constexpr int32_t EXIT = 11022;
inline constexpr int32_t FAVORITE_TOGGLE = 11111;
inline constexpr int32_t INSERT_CHARACTER = 11386;
inline constexpr int32_t GO_TO = 11524;
} // namespace unicode_map_command

// The favourites file: n bytes give n / 2 codes (an odd last byte is ignored); a missing or unreadable
// file gives none.
std::vector<char16_t> unicode_favorites_read(const String& path);
// Writes the codes, whole; false when the file cannot be written.
bool unicode_favorites_write(const String& path, const std::vector<char16_t>& codes);

// The characters a grid lists: with a coverage, every code of its ranges from 32 up, without surrogates;
// without one, 32..D7FF and F900..FFFD. The private-use area is never listed.
std::vector<char16_t> unicode_character_list(const FontCoverage* coverage);

// A grid of characters: cells with the character (and its code when asked), a vertical scroll bar, a
// selected and a hovered cell. It shows the characters of its list that its range checklist lets
// through, in list order.
class UnicodeCharGrid : public Control {
public:
    UnicodeCharGrid();
    ~UnicodeCharGrid() override;

    // ---- Data ----
    const String& face_get() const { return m_face; }
    void face_set(const String& face);
    // The font the characters are drawn in: the face at twice the control font's size.
    FontSpec character_font_get() const;
    void characters_set(std::vector<char16_t> characters);
    const std::vector<char16_t>& characters_get() const { return m_characters; }
    // The checklist of ranges whose checked entries (carrying their first code as id) filter the list.
    void filter_set(ListboxControl* ranges) { m_filter = ranges; }
    void filter_apply();
    int32_t visible_count() const { return int32_t(m_visible.size()); }
    char16_t visible_at(int32_t index) const { return m_characters[size_t(m_visible[size_t(index)])]; }
    // Selects a character's cell and scrolls it into view; false when it is not visible.
    bool character_select(char16_t code);
    // The selected character, 0 for none.
    char16_t selected_get() const;
    int32_t selected_index_get() const { return m_selected; }
    // The character of the cell at a point of the window, -1 for none.
    int32_t character_at(int32_t x, int32_t y) const;
    Rect cell_rect_get(int32_t index) const;
    void empty_text_set(const String& text) { m_empty_text = text; }

    bool show_hex = false;
    bool show_decimal = false;
    bool present_only = false;
    // Called with the character of a double-clicked cell (-1 when none was there).
    void (*on_double_click)(UnicodeCharGrid& grid, int32_t code, void* data) = nullptr;
    // Called on a right click on a character with the context menu to fill.
    void (*on_context)(UnicodeCharGrid& grid, char16_t code, Menu& menu, void* data) = nullptr;
    void* callback_data = nullptr;
    int32_t columns_get() const { return m_columns; }
    int32_t first_row_get() const { return m_first_row; }

    // ---- Control ----
    void layout() override;
    void paint(Canvas& canvas) override;
    int32_t height_preferred_get(int32_t width) override;
    int32_t width_preferred_get() override;
    bool key_down(int32_t key, uint32_t modifiers) override;
    bool mouse_left_down(int32_t x, int32_t y, uint32_t modifiers) override;
    bool mouse_left_double_click(int32_t x, int32_t y, uint32_t modifiers) override;
    bool mouse_move(int32_t x, int32_t y, uint32_t modifiers) override;
    void mouse_leave() override;
    bool wheel(int32_t x, int32_t y, double delta) override;
    bool context_menu_options(Menu& menu, Point point, int32_t request) override;
    void child_scrolled(ScrollbarControl* bar, int32_t value) override;
    void window_attached() override;
    void window_detached() override;

private:
    void metrics_update();
    void selection_move(int32_t index);
    int32_t rows_get() const;
    int32_t page_get() const;

    String m_face;
    std::vector<char16_t> m_characters;
    std::vector<int32_t> m_visible;
    ListboxControl* m_filter = nullptr;
    ScrollbarControl m_scrollbar;
    String m_empty_text;
    int32_t m_columns = 2;
    int32_t m_cell_width = 1;
    int32_t m_row_height = 1;
    int32_t m_label_room = 0;
    int32_t m_first_row = 0;
    int32_t m_selected = -1;
    int32_t m_hovered = -1;
    Rect m_area;
};

class UnicodeCharacterMapWindow : public DialogWindow {
public:
    // With `insert`, the "Insert" button is laid out and hands the collected text to `accept`.
    explicit UnicodeCharacterMapWindow(bool insert = false);
    ~UnicodeCharacterMapWindow() override;

    // ---- Parts ----
    BarDrawerControl& drawer_get() { return *m_drawer; }
    UnicodeCharGrid& characters_get() { return *m_characters; }
    UnicodeCharGrid& favorites_grid_get() { return *m_favorites_grid; }
    EditboxControl& characters_text_get() { return *m_characters_text; }
    EditboxControl& favorites_text_get() { return *m_favorites_text; }
    ListboxControl& ranges_get() { return *m_ranges; }
    CheckboxControl& show_hex_get() { return *m_show_hex; }
    CheckboxControl& show_decimal_get() { return *m_show_decimal; }
    CheckboxControl& show_present_get() { return *m_show_present; }
    ButtonControl* insert_button_get() { return m_insert; }
    const std::vector<char16_t>& favorites_get() const { return m_favorites; }
    bool is_favorite(char16_t code) const;

    // ---- Operations ----
    // The character list again (the font or the present-only option changed).
    void characters_build();
    // Checks the range holding a code, re-filters, selects the code and shows the "Characters" folder.
    void character_go_to(char16_t code);
    // Checks a range (by list index), re-filters and goes to its first code.
    void range_go_to(int32_t index);
    // Inserts a character at the caret of the current folder's editbox.
    void character_insert(char16_t code);
    // The character the favourite toggle and "Insert character" act on (the last right click's).
    void context_character_set(char16_t code) { m_context = code; }
    void favorites_grid_rebuild();
    // The text the accept operation receives; the default does nothing with it.
    virtual void accept(const String& text_wide) { (void)text_wide; }
    void settings_exchange(bool loading);

    bool command(int32_t id, os::LParam argument) override;
    bool button_pressed(Control* control) override;
    void checkbox_changed(Control* control, bool checked) override;
    bool list_notification(Control* control, int32_t reason) override;
    void editbox_changed(Control* control) override;
    bool drawer_page_changing(Control* drawer, int32_t old_index, int32_t new_index) override;
    void controls_enable_update() override;
    bool key_unhandled(int32_t key, uint32_t modifiers) override;
    void before_modal() override;
    void on_close() override;

private:
    EditboxControl* current_text() const;
    void options_apply();

    bool m_insert_shown = false;
    BarDrawerControl* m_drawer = nullptr; // the controls belong to the builder
    UnicodeCharGrid* m_characters = nullptr;
    UnicodeCharGrid* m_favorites_grid = nullptr;
    EditboxControl* m_characters_text = nullptr;
    EditboxControl* m_favorites_text = nullptr;
    ListboxControl* m_ranges = nullptr;
    ButtonControl* m_go_to = nullptr;
    CheckboxControl* m_show_hex = nullptr;
    CheckboxControl* m_show_decimal = nullptr;
    CheckboxControl* m_show_present = nullptr;
    ButtonControl* m_insert = nullptr;
    ButtonControl* m_exit = nullptr;
    std::vector<char16_t> m_favorites;
    bool m_favorites_changed = false;
    bool m_favorites_stale = true;
    char16_t m_context = 0;
    bool m_built = false;
};

// The editbox's map: both grids in the editbox's font face, "Insert" laid out, and the collected text
// inserted at the editbox's caret.
class EditboxUnicodeCharacterMap : public UnicodeCharacterMapWindow {
public:
    explicit EditboxUnicodeCharacterMap(EditboxControl& box);
    void accept(const String& text_wide) override;

private:
    EditboxControl& m_box;
    int32_t m_serial = 0;
};

// A hook called with each map as its modal loop is about to start (tests drive it from there).
using UnicodeCharacterMapStartHook = void (*)(UnicodeCharacterMapWindow& window);
void unicode_character_map_start_hook_set(UnicodeCharacterMapStartHook hook);

// Opens the map owned by the caller ("Unicode Character Map") and runs it; a non-zero initial character
// is selected, its range checked.
void unicode_character_map_run(WindowBase* caller, char16_t initial);
// Opens the editbox's map over the editbox's window, the initial character (0 none) selected; true
// when text was inserted.
bool unicode_character_map_insert_run(EditboxControl& box, char16_t initial = 0);
