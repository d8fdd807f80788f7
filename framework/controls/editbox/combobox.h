#pragma once
// ComboboxControl: the framework's drop-down list. An editbox whose drop button opens an embedded
// listbox below (or above) the edit part; editable (the user types a text and may pick from the list)
// or list-only (the text can only be chosen). Its value is the chosen entry's position, id, text or
// alias, or the list's own value, by storage mode.
//
// The open list is shown in a popup window of its own (placed within the screen's work area), so it may
// reach beyond the edit part's window; the keyboard focus stays with the edit part, which hands the
// list's keys to it.
//
// Files: combobox.cpp (construction, entries, choosing, values), combobox_list.cpp (opening, placing,
// closing, committing a choice, keys and mouse).

#include "framework/controls/editbox/editbox.h"
#include "framework/controls/list/listbox.h"
#include "framework/controls/push_button.h"
#include "framework/controls/window.h"

#include <cstdint>
#include <memory>
#include <vector>

namespace combo_flags {
inline constexpr uint32_t LIST_ONLY_BUILT = 0x1; // the drop button stays visible with an empty list
inline constexpr uint32_t DELETE_CLEARS = 0x2; // list-only: Delete clears the choice
inline constexpr uint32_t BUSY = 0x4; // the list is being opened or closed
inline constexpr uint32_t KEEP_TEXT = 0x8; // choosing does not change the text
inline constexpr uint32_t WRITE_TEXT = 0x10; // opening writes the typed text into the current entry
inline constexpr uint32_t FREE_TEXT = 0x20; // list-only: a text matching no entry is still shown
inline constexpr uint32_t NO_DOWN_OPEN = 0x40; // the Down arrow does not open the list
inline constexpr uint32_t WIDEST_ENTRY = 0x80; // the preferred width allows for the widest entry
inline constexpr uint32_t AUTO_COMPLETE_OPTION = 0x100;
inline constexpr uint32_t CLEAR_LIST_OPTION = 0x200;
inline constexpr uint32_t NO_TYPING = 0x400; // list-only: the text cannot be typed
inline constexpr uint32_t POSITION_KEEPS_TEXT = 0x800; // with KEEP_TEXT: selecting by position copies no text
} // namespace combo_flags

// Storage modes of the value.
enum ComboboxStorage : int32_t {
    COMBO_STORE_POSITION = 0,
    COMBO_STORE_ID = 1,
    COMBO_STORE_TEXT = 2,
    COMBO_STORE_ALIAS = 3,
    COMBO_STORE_LIST = 6,
};

inline constexpr int32_t COMMAND_COMBO_APPEND_OPEN = 11084;
inline constexpr int32_t COMMAND_COMBO_CLEAR_LIST = 11119;
inline constexpr int32_t COMMAND_COMBO_OPEN = 11233;
inline constexpr int32_t COMMAND_COMBO_CLEAR_CHOICE = 11318;
inline constexpr int32_t COMMAND_COMBO_CLOSED = 11550;

// Where the open list goes for an edit part at `edit` (screen pixels, inclusive): as wide as the edit
// part and `height` high, below it; above it when the room below within the work area is too small and
// there is more room above. Kept inside the work area; an empty rectangle when it cannot be placed.
Rect combobox_list_place(const Rect& edit, int32_t height, const Rect& work_area);

class ComboboxControl;

// The popup window the open list is shown in: never activated, owned by the drop-down's window.
class ComboboxDropWindow : public Window {
public:
    // Creates the window owned by `owner` on first use; false when it cannot be had.
    bool ready(Window& owner);
    void show_at(const Rect& screen);
    void hide();
};

// The embedded list: its clicks and keys are the drop-down's choices.
class ComboboxList : public ListboxControl {
public:
    explicit ComboboxList(ComboboxControl& owner)
        : m_owner(owner)
    {
    }
    bool key_down(int32_t key, uint32_t modifiers) override;
    bool mouse_left_down(int32_t x, int32_t y, uint32_t flags) override;
    bool mouse_left_up(int32_t x, int32_t y, uint32_t flags) override;
    // Type-ahead: the typed letters so far find the first entry they begin; a letter that finds nothing
    // so starts a new search.
    bool type_ahead(uint32_t character);
    void type_ahead_reset() { m_typed.clear(); }
    // No current entry (the text no longer counts as a choice).
    void current_forget();
    // Makes an entry current without a report, also while the list is reporting.
    void current_put(int32_t index);
    // The list lives in its own popup window: its reports go to the drop-down.
    void child_selection_changing(Control* child, int32_t reason) override;
    bool child_selection_changed(Control* child, int32_t reason) override;
    // Entries deleted from the list are reported to the drop-down's window as deleted from it.
    void child_entries_deleted(Control* child, int32_t index) override;
    // ---- Listbox input: the drop-down's list chooses by press and release only; the listbox's own
    // clicks, double clicks, right clicks and context menu stay out of it ----
    bool mouse_left_click(int32_t, int32_t, uint32_t) override { return false; }
    bool mouse_left_double_click(int32_t, int32_t, uint32_t) override { return false; }
    bool mouse_right_click(int32_t, int32_t, uint32_t) override { return false; }
    bool context_menu_options(Menu&, Point, int32_t) override { return false; }

private:
    ComboboxControl& m_owner;
    std::u16string m_typed;
};

class ComboboxControl : public EditboxControl {
public:
    // Editable; `list_only` builds the choice-only form.
    explicit ComboboxControl(bool list_only = false);
    // A copy of the editbox part, the list's entries and settings and every own field; not shown, not
    // on a window, the list closed.
    ComboboxControl(const ComboboxControl& other);
    ComboboxControl& operator=(const ComboboxControl&) = delete;
    // A new drop-down made as a copy of this one (the table copies its column editors so).
    virtual ComboboxControl* clone() const { return new ComboboxControl(*this); }
    ~ComboboxControl() override;

    // ---- Set-up ----
    void editable_set(bool editable);
    bool editable_is() const { return !(combo_flags_value & combo_flags::NO_TYPING); }
    void list_only_set();
    void storage_set(int32_t mode);
    int32_t storage_get() const { return storage_mode; }
    void unicode_set(int32_t encoding);
    ListboxControl& list_get() { return list; }
    ButtonControl& drop_button_get() { return drop_button; }

    // ---- Entries ----
    ListboxEntry* entry_add(const String& text, int32_t id, const String& alias, uint32_t flags);
    ListboxEntry* entry_add_wide(const String& text, int32_t id, const String& alias, uint32_t flags);
    void entries_set(const std::vector<String>& texts, uint32_t flags);
    // Texts with ids 0, 1, 2 ..., sorting suspended meanwhile.
    void entries_set_array(const std::vector<String>& texts);
    // One block of zero-terminated texts that ends with an empty text.
    void entries_set_multi(const char* block, uint32_t flags);
    void entries_changed();
    void list_clear();
    void case_choices_fill();
    void comparisons_fill();
    void entries_copy_from(const ComboboxControl& other);
    // Every Windows character set of the character-set table: its description, id its number.
    void charsets_fill();
    // Encodings by code page (id the code page): flag 1 "System Default", 4 the UTF-16 pair, 8 the
    // UTF-32 pair, 0x10 no UTF-8, 0x20 no UTF-7, then the named code pages; flag 2 selects id 0.
    void encodings_fill(uint32_t flags);
    // The installed font families passing the filter (FONT_FAMILIES_ bits).
    void fonts_fill(uint32_t filter);
    // The named colours, each entry's id and swatch its colour.
    void colours_fill();
    ListboxEntry* text_add_as_entry(uint32_t flags);

    // ---- Choosing ----
    bool entry_select(int32_t position);
    bool entry_select_notify(int32_t position, int32_t kind);
    bool entry_select_by_id(int32_t id);
    bool entry_select_by_text(const String& text);
    bool entry_select_by_text_wide(const String& text);
    bool entry_select_by_alias(const String& alias);
    bool entry_select_by_text_notify(const String& text, int32_t kind);
    int32_t matching_entry_find();
    void selection_clear(int32_t kind);
    bool fixed_text_set(const String& text);
    int32_t current_index_get() const { return list.current_index_get(); }

    // ---- The list ----
    bool list_shown() const { return m_list_shown; }
    void list_open(bool appending);
    void list_open_appending() { list_open(true); }
    void list_close();
    void list_cancel();
    void list_toggle();
    void selection_commit(int32_t kind);
    const Rect& list_screen_rect_get() const { return m_list_screen; }
    // The popup window showing the open list (null before the list first opened).
    Window* list_window_get() const;
    int32_t index_at_open_get() const { return index_at_open; }
    // The list's keys while it is open (Up, Down, pages, Home, End, Enter, Escape, letters).
    bool list_key(int32_t key, uint32_t modifiers);

    // ---- Control and editbox operations ----
    void value_get(Var& out) override;
    bool value_set(const Var& value) override;
    bool value_is_default() override;
    bool value_reset() override;
    bool text_set(const char* text) override;
    void clear() override;
    bool options_exchange(SettingsArchive& archive) override;
    void font_changed(int32_t flags) override;
    void setting_changed(int32_t setting, int32_t value) override;
    int32_t width_preferred_get() override;
    void layout() override;
    void shown_changed(bool shown) override;
    void shown_applied(bool hidden) override;
    void enabled_changed(bool enable) override;
    void broadcast(int32_t x, int32_t y) override;
    void transients_close() override { list_cancel(); }
    void child_button_pressed(Control* child) override;
    bool child_selection_changed(Control* child, int32_t reason) override;
    void child_selection_changing(Control* child, int32_t reason) override;
    bool command_handle(int32_t id) override;
    bool context_menu_options(Menu& menu, Point point, int32_t flags) override;
    bool key_down(int32_t key, uint32_t modifiers) override;
    bool mouse_left_down(int32_t x, int32_t y, uint32_t flags) override;
    bool wheel(int32_t x, int32_t y, double amount) override;
    void window_attached() override;
    void window_detached() override;
    void group_focus_taken() override;
    void focus_changed(bool gained) override;
    int32_t editbox_kind_get() const override { return 2; }
    void change_end() override;
    void character_typed(uint32_t character, uint32_t flags) override;
    void text_clear_notify() override;
    void feature_buttons_update() override;

    // ---- Fields ----
    uint32_t combo_flags_value = 0;
    bool number_entries = false;
    bool append_mode = false;
    int32_t index_at_open = -1;
    int32_t storage_mode = COMBO_STORE_TEXT;
    String separator { ", " };
    String quote;
    String quote_characters;
    int32_t pick_command = COMMAND_NONE;
    int32_t visible_rows = 10;
    bool auto_complete = false;

    // ---- Additions to the editbox's context menu (combobox_list.cpp) ----
    void options_menu_head_add(Menu& menu) override;
    void context_menu_tail_add(Menu& menu) override;

protected:
    // Asked before "Clear list" empties a list that has entries; true goes ahead.
    virtual bool list_clear_confirm();
    // The edit part in screen pixels and the work area the list must stay in.
    virtual Rect edit_screen_rect_get();
    virtual Rect list_work_area_get();

private:
    friend class ComboboxList;
    bool list_place();
    template <typename Fill> void unsorted_fill(Fill fill);
    bool in_table() const;
    void entry_show(const ListboxEntry& entry);
    bool text_set_quiet(const String& text, bool wide);
    ListboxEntry* entry_add_in(
        const String& text, int32_t id, const String& alias, uint32_t flags, bool wide);
    // The selected entries' texts joined by the separator.
    String selected_texts_joined() const;
    Rect drop_button_rect_get() const;

    ComboboxList list { *this };
    ButtonControl drop_button;
    bool m_list_shown = false;
    bool m_setting_text = false; // the text is being set from the list: not a typed change
    Rect m_list_screen { 0, 0, -1, -1 };
    std::unique_ptr<ComboboxDropWindow> m_popup;
};
