#pragma once
// ListboxControl: the framework's own list control. A vertical list of text entries (narrow text in
// the control's code page, or UTF-16 text with its narrow conversion beside it), each with an id, an
// alias (a second text used as a key), an optional glyph, image and colour swatch, and flag bits for
// selection and exclusion from the contents value. The list has a current (focus) entry, single or
// multiple selection, a value whose form the storage mode chooses, sorting, and a view of rows one
// control-font line high with an embedded vertical scroll bar that keeps the current entry visible.
//
// Selection changes that carry a reason are reported first to the list and each parent control
// (Control::child_selection_changing / child_selection_changed), then to the window's list hooks.
// Keyboard and mouse input, the context menu, the feature buttons' commands, search, the clipboard
// and in-place renaming are in listbox_input.cpp.

#include "framework/containers/deque.h"
#include "framework/containers/element_traits.h"
#include "framework/containers/pointer_holder.h"
#include "framework/controls/control.h"
#include "framework/controls/control_caption.h"
#include "framework/controls/push_button.h"
#include "framework/controls/scrollbar.h"
#include "framework/drawing/command_image.h"
#include "framework/drawing/text_box.h"

#include <cstdint>
#include <functional>
#include <memory>
#include <string>
#include <vector>

class EditboxControl;

// Entry flag bits.
namespace listbox_entry {
inline constexpr uint32_t SELECTED = 0x1;
inline constexpr uint32_t EXCLUDED = 0x2;
} // namespace listbox_entry

struct ListboxEntry {
    uint32_t flags = 0;
    int32_t id = 0;
    int32_t glyph = 0;
    String text; // narrow, in the control's code page
    String text_wide; // UTF-16; when not empty it is the entry's text and `text` its conversion
    String alias;
    PointerHolder<CommandImage> image;
    Color color = Color(0xFFFFFFFFu); // a swatch while no bit above 0xFFFFFF is set

    bool selected() const { return flags & listbox_entry::SELECTED; }
    bool has_wide() const { return text_wide.length_wide() > 0; }
};
CONTAINER_ELEMENT_NAME(ListboxEntry, "struct ListboxEntry");

// Enabling rules of a feature button.
namespace listbox_feature {
inline constexpr uint32_t WHILE_FOCUSED = 0x1;
inline constexpr uint32_t WHILE_ENTRIES = 0x2;
inline constexpr uint32_t WHILE_SELECTION = 0x4;
inline constexpr uint32_t HIDDEN = 0x400;
} // namespace listbox_feature

struct ListboxFeatureButton {
    uint32_t rule = 0;
    ButtonControl button;
};
CONTAINER_ELEMENT_NAME(ListboxFeatureButton, "struct ListboxFeatureButton");

// Option bits.
namespace listbox_option {
inline constexpr uint32_t SORTED = 0x1;
inline constexpr uint32_t MULTIPLE = 0x2;
inline constexpr uint32_t ALIAS_CASE = 0x4;
inline constexpr uint32_t TEXT_CASE = 0x8;
inline constexpr uint32_t IN_ORDER = 0x10;
inline constexpr uint32_t EDITED_IS_NEW = 0x20;
inline constexpr uint32_t USER_ADDS = 0x40;
inline constexpr uint32_t USER_DELETES = 0x80;
inline constexpr uint32_t USER_INSERTS = 0x100;
inline constexpr uint32_t USER_MOVES = 0x200;
inline constexpr uint32_t USER_RENAMES = 0x400;
inline constexpr uint32_t SELECT_ON_PRESS = 0x800;
inline constexpr uint32_t NO_HOVER = 0x1000;
inline constexpr uint32_t USER_PASTES = 0x2000;
inline constexpr uint32_t ESCAPE_TO_OWNER = 0x4000;
inline constexpr uint32_t RIGHT_CLICK_KEEPS = 0x8000;
inline constexpr uint32_t FIRST_ON_SHOW = 0x10000;
inline constexpr uint32_t DOUBLE_CLICK_RENAMES = 0x20000;
inline constexpr uint32_t MENU_CLEAR = 0x80000;
inline constexpr uint32_t CHECKLIST = 0x100000;
inline constexpr uint32_t CLICK_KEEPS_OTHERS = 0x200000;
inline constexpr uint32_t MENU_DELETE_ALL = 0x400000;
inline constexpr uint32_t VALUE_ADDS = 0x800000;
inline constexpr uint32_t MENU_ALPHABETIZE = 0x1000000;
inline constexpr uint32_t NO_SCROLLBAR = 0x2000000;
inline constexpr uint32_t FULL_ROWS_ONLY = 0x4000000;
inline constexpr uint32_t DOUBLE_CLICK_UNSELECTED = 0x8000000;
inline constexpr uint32_t KEYS_CARRY_SELECTION = 0x10000000;
inline constexpr uint32_t NO_SEARCH = 0x20000000;
inline constexpr uint32_t NO_SELECT_ALL = 0x40000000;
inline constexpr uint32_t NO_TOOLS = 0x80000000;
} // namespace listbox_option

// Flags of ListboxControl::entry_insert and entries_add.
namespace listbox_insert {
inline constexpr uint32_t UNIQUE_TEXT = 0x1;
inline constexpr uint32_t UNIQUE_ID = 0x2;
inline constexpr uint32_t UNIQUE_ALIAS = 0x4;
inline constexpr uint32_t NUMBER_TEXT = 0x8;
inline constexpr uint32_t DEFER_SORT = 0x10;
inline constexpr uint32_t CLEAR_FIRST = 0x40; // entries_add
inline constexpr uint32_t ALIAS_IN_BRACES = 0x80; // entries_add
inline constexpr uint32_t ID_IN_BRACKETS = 0x100; // entries_add
inline constexpr uint32_t COMMAS_SPLIT = 0x200; // entries_from_text
inline constexpr uint32_t KEEP_DOUBLE_COMMAS = 0x400;
inline constexpr uint32_t SELECTED = 0x800;
inline constexpr uint32_t AT_TOP = 0x1000;
inline constexpr uint32_t FIRST_LINE = 0x2000; // entries_add
inline constexpr uint32_t WIDE = 0x4000;
inline constexpr uint32_t UTF8 = 0x8000;
inline constexpr uint32_t EXCLUDED = 0x10000;
inline constexpr uint32_t TRIM_START = 0x20000;
inline constexpr uint32_t TRIM_END = 0x40000;
} // namespace listbox_insert

// Flags of ListboxControl::entry_delete.
namespace listbox_delete {
inline constexpr uint32_t QUIET = 0x1;
inline constexpr uint32_t NO_CURRENT = 0x2;
inline constexpr uint32_t NO_BUTTONS = 0x4;
inline constexpr uint32_t NO_REPAINT = 0x8;
} // namespace listbox_delete

// Reasons of a selection change.
enum ListboxReason : int32_t {
    LIST_REASON_NONE = 0,
    LIST_REASON_PROGRAM = 1,
    LIST_REASON_KEY = 2,
    LIST_REASON_CLICK = 3,
    LIST_REASON_DOUBLE_CLICK = 4,
    LIST_REASON_DRAG = 6,
    LIST_REASON_ENTER = 7,
    LIST_REASON_ESCAPE = 8,
    LIST_REASON_RIGHT_CLICK = 9,
    LIST_REASON_SELECT_ALL = 10,
    LIST_REASON_CLEAR = 11,
    LIST_REASON_HOME_END = 12,
    LIST_REASON_SEARCH = 13,
};

// What the control's value is.
enum ListboxStorage : int32_t {
    LIST_STORE_INDEX = 0,
    LIST_STORE_ID = 1,
    LIST_STORE_TEXT = 2,
    LIST_STORE_ALIAS = 3,
    LIST_STORE_LINES = 4,
    LIST_STORE_QUOTED = 5,
    LIST_STORE_SELECTION = 6,
};

// Text forms of the contents value (storage modes 4 and 5).
enum ListboxEncoding : int32_t {
    LIST_TEXT_NARROW = 0,
    LIST_TEXT_UTF8 = 1,
    LIST_TEXT_UTF16 = 2,
};

// Raises the trailing number of a text by one, keeping at least its number of digits ("-" before the
// digits is its sign); a text without a trailing digit gets "1". Lists and trees make names unique so.
std::u16string text_number_raise(const std::u16string& text);

inline constexpr int32_t LIST_ID_NONE = int32_t(0x80000000);

class ListboxControl : public Control {
public:
    using Validator = bool (*)(ListboxControl& list, const String& text, bool wide);

    ListboxControl();
    ListboxControl(const ListboxControl&) = delete;
    ListboxControl& operator=(const ListboxControl&) = delete;
    ~ListboxControl() override;

    // ---- Settings ----
    uint32_t options_get() const { return m_options; }
    void options_set(uint32_t bits, bool on) { m_options = on ? (m_options | bits) : (m_options & ~bits); }
    bool multiple_is() const { return m_options & listbox_option::MULTIPLE; }
    // Selection mode 1 single, 2 multiple.
    void selection_mode_set(int32_t mode);
    uint32_t flags2_get() const { return m_flags2; }
    void flags2_set(uint32_t bits, bool on) { m_flags2 = on ? (m_flags2 | bits) : (m_flags2 & ~bits); }
    int32_t storage_mode_get() const { return m_storage_mode; }
    void storage_mode_set(int32_t mode) { m_storage_mode = mode; }
    int32_t contents_encoding_get() const { return m_contents_encoding; }
    void contents_encoding_set(int32_t encoding) { m_contents_encoding = encoding; }
    int32_t text_rule_get() const { return m_text_rule; }
    void text_rule_set(int32_t rule) { m_text_rule = rule; }
    void validate_set(Validator validate) { m_validate = validate; }
    int32_t preferred_rows_get() const { return m_preferred_rows; }
    void preferred_rows_set(int32_t rows) { m_preferred_rows = rows; }
    int32_t double_click_command_get() const { return m_double_click_command; }
    void double_click_command_set(int32_t command) { m_double_click_command = command; }
    int32_t current_glyph_get() const { return m_current_glyph; }
    void current_glyph_set(int32_t glyph) { m_current_glyph = glyph; }
    void image_inset_set(float inset) { m_image_inset = inset; }
    const Margins& frame_margins_get() const { return m_frame_margins; }
    void frame_margins_set(const Margins& margins) { m_frame_margins = margins; }
    const Margins& text_padding_get() const { return m_text_padding; }
    void text_padding_set(const Margins& margins) { m_text_padding = margins; }
    ControlCaption& heading_get() { return m_heading; }
    void heading_set(const String& text) { m_heading.text_set(text); }
    int32_t owner_length_get() const { return m_owner_length; }
    bool owner_length_set(int32_t pixels);
    bool owner_length_set_inches(double inches);
    // Multiple selection, a check box before each entry, the clear option and the check colours.
    void checklist_style_set();
    bool busy_is() const { return m_busy; }
    ScrollbarControl& scrollbar_get() { return m_scrollbar; }

    // ---- Entry creation ----
    ListboxEntry* entry_insert(const String& text, int32_t id, const String& alias, uint32_t flags);
    ListboxEntry* entry_insert_wide(const String& text, int32_t id, const String& alias, uint32_t flags);
    // A null-terminated array of texts (UTF-16 texts with 0x4000).
    void entries_add(const void* const* texts, uint32_t flags);
    void entries_set(const std::vector<String>& texts, uint32_t flags);
    void entries_add_texts(const char* text, ...);
    void entries_from_text(const String& text, uint32_t flags);
    void entries_copy(const ListboxControl& other);
    ListboxEntry* entry_insert_at(const String& text, int32_t position, int32_t id, const String& alias);
    bool text_acceptable(const String& text, bool wide);

    // ---- Entry access (bad indexes give empty texts, false or -1) ----
    int32_t count_get() const { return m_entries.count(); }
    ListboxEntry* entry_get(int32_t index);
    const ListboxEntry* entry_get(int32_t index) const;
    String entry_text_get(int32_t index) const;
    String entry_text_wide_get(int32_t index) const;
    String entry_text_wide_raw_get(int32_t index) const;
    bool entry_text_set(int32_t index, const String& text);
    bool entry_text_wide_set(int32_t index, const String& text);
    bool entry_text_replace(int32_t index, const String& text);
    String entry_alias_get(int32_t index) const;
    bool entry_alias_set(int32_t index, const String& alias);
    int32_t entry_id_get(int32_t index) const;
    bool entry_glyph_set(int32_t index, int32_t glyph);
    bool entry_color_set(int32_t index, Color color);
    bool entry_image_set(int32_t index, CommandImage* image, bool owned);
    bool entry_selected_get(int32_t index) const;
    bool entry_move(int32_t from, int32_t to);
    int32_t current_index_get() const { return m_current; }
    String selection_text_get() const { return entry_text_get(m_current); }
    String current_text_get() const { return entry_text_wide_get(m_current); }
    int32_t current_id_get() const { return entry_id_get(m_current); }
    String current_alias_get() const { return entry_alias_get(m_current); }
    ListboxEntry* current_record_get() { return entry_get(m_current); }
    void for_each_text(const std::function<void(const String&)>& callback) const;

    // ---- Finders (first index or -1) ----
    int32_t entry_find(const String& text, int32_t skip = -1) const;
    int32_t entry_find_text(const String& text_wide, int32_t skip = -1) const;
    int32_t entry_find_alias(const String& alias) const;
    int32_t entry_find_id(int32_t id) const;
    int32_t entry_find_prefix(const String& text) const;
    int32_t entry_find_prefix_wide(const String& text_wide) const;
    int32_t entry_find_number(int32_t number) const;
    String text_by_alias(const String& alias) const { return entry_text_get(entry_find_alias(alias)); }
    String text_by_id(int32_t id) const { return entry_text_get(entry_find_id(id)); }
    bool selected_by_id(int32_t id) const { return entry_selected_get(entry_find_id(id)); }
    int32_t id_by_text(const String& text) const;
    bool select_by_text(const String& text, bool state, int32_t reason);

    // ---- Selection ----
    bool current_set(int32_t index, int32_t reason);
    bool current_set_at_point(int32_t x, int32_t y, int32_t reason);
    bool entry_selected_set(int32_t index, bool state);
    bool entry_selected_set_by_id(int32_t id, bool state);
    bool entry_selected_set_notify(int32_t index, bool state, int32_t reason);
    bool entry_selected_toggle(int32_t index, int32_t reason);
    void selection_scroll_into_view() { scroll_to(m_current, 1); }
    bool select_all(bool silent);
    bool selection_clear(bool silent);
    int32_t selection_count() const;
    int32_t next_selected(int32_t index) const;
    int32_t previous_selected(int32_t index) const;
    bool best_prefix_select(const String& text);

    // ---- Deletion ----
    bool entry_delete(int32_t index, uint32_t flags);
    int32_t selection_delete();
    void entries_delete_all();
    int32_t duplicates_remove();
    void entries_truncate(int32_t count);

    // ---- Sorting ----
    void sorted_set(bool on);
    void sort();
    void sort_if_needed();

    // ---- Notifications ----
    bool entry_delete_query(int32_t index);
    void entry_deleted_notify(int32_t index);
    void selection_change_begin(int32_t reason);
    bool selection_change_end(int32_t reason);
    bool notify(int32_t reason);

    // ---- In-place renaming: an editbox on the entry's row (listbox_input.cpp) ----
    virtual bool entry_edit_begin(int32_t index, uint32_t flags, int32_t reason);
    virtual bool entry_edit_end(bool cancel, uint32_t flags);
    // Inserts an empty entry (after the window's new-entry query) and starts renaming it; an entry that
    // cannot be renamed is taken out again.
    bool entry_new(int32_t position);
    bool entry_add_interactive();
    bool editing_is() const { return m_edited_index >= 0; }
    int32_t edited_index_get() const { return m_edited_index; }

    // ---- View ----
    int32_t top_get() const { return m_top; }
    int32_t hot_get() const { return m_hot; }
    int32_t rows_full_get() const { return m_rows_full; }
    int32_t rows_partial_get() const { return m_rows_partial; }
    int32_t scrollbar_width_current_get() const { return m_scrollbar_width; }
    void scroll_to(int32_t index, int32_t mode);
    void current_scroll(int32_t mode) { scroll_to(m_current, mode); }
    void top_set(int32_t top);
    int32_t entry_at_point(int32_t x, int32_t y);
    Rect entry_rect_get(int32_t index);
    Rect rows_rect_get();
    int32_t rows_fit(int32_t height);
    int32_t rows_fit_partial(int32_t height);
    int32_t height_for_rows(int32_t rows);
    void hot_set(int32_t index);
    void entry_repaint(int32_t index);
    int32_t widest_entry_get(Canvas& canvas);
    int32_t preferred_width_get(Window* window);
    void scroll_distances_update();
    int32_t page_up_index_get() const;
    int32_t page_down_index_get() const;
    int32_t heading_height_get() const;
    int32_t feature_bar_height_get();

    // ---- Feature buttons (their commands are answered by the list's input) ----
    ButtonControl* feature_button_add(const String& caption, int32_t command, uint32_t rule);
    Deque<ListboxFeatureButton>& feature_buttons_get() { return m_feature_buttons; }
    void feature_buttons_update();

    // ---- Added virtual operations ----
    virtual int32_t row_height_get();
    virtual bool drag_data_fill(DragDataObject&) { return false; }
    virtual void drag_started() { }
    virtual bool entry_drag_text_get(int32_t index, String& out);
    virtual bool drag_refused() { return false; }
    virtual void entries_paint(Canvas& canvas, const Rect& rect);
    virtual void entry_paint(Canvas& canvas, int32_t index, const Rect& rect);
    virtual void hover_frame_paint(Canvas& canvas, const Rect& rect);
    virtual void entry_added(ListboxEntry&) { }
    virtual void scrolled() { }
    virtual void statistics_show();

    // ---- Control operations ----
    void value_get(Var& out) override;
    bool value_set(const Var& value) override;
    bool value_reset() override;
    bool value_is_default() override;
    String text_get() const override { return selection_text_get(); }
    void clear() override;
    void subcontrols_link() override;
    int32_t height_preferred_get(int32_t width) override;
    int32_t width_preferred_get() override { return preferred_width_get(window_get()); }
    void shown_changed(bool shown) override;
    void font_changed(int32_t flags) override;
    void layout() override;
    void tick() override;
    void paint(Canvas& canvas) override;
    void window_attached() override;
    void child_scrolled(ScrollbarControl* bar, int32_t value) override;

    // ---- Dialog window: a double click on an entry chooses it and ends the dialog ----
    bool double_click_chooses_get() const { return m_double_click_chooses; }
    void double_click_chooses_set(bool on) { m_double_click_chooses = on; }

    // ---- Input, the context menu, tools and feature buttons (listbox_input.cpp) ----
    bool key_down(int32_t key, uint32_t modifiers) override;
    bool type_ahead(char ch);
    int32_t select_at_point(int32_t x, int32_t y, uint32_t modifiers, int32_t reason);
    bool entry_move_key(int32_t key, uint32_t modifiers);
    bool mouse_left_down(int32_t x, int32_t y, uint32_t modifiers) override;
    bool mouse_left_up(int32_t x, int32_t y, uint32_t modifiers) override;
    bool mouse_left_click(int32_t x, int32_t y, uint32_t modifiers) override;
    bool mouse_left_double_click(int32_t x, int32_t y, uint32_t modifiers) override;
    bool mouse_right_down(int32_t x, int32_t y, uint32_t modifiers) override;
    bool mouse_right_click(int32_t x, int32_t y, uint32_t modifiers) override;
    void mouse_enter(int32_t x, int32_t y, uint32_t modifiers) override;
    void mouse_leave() override;
    bool mouse_move(int32_t x, int32_t y, uint32_t modifiers) override;
    bool wheel(int32_t x, int32_t y, double delta) override;
    bool hit_test(int32_t x, int32_t y) override;
    bool text_set(const char* text) override;
    void focus_changed(bool focused) override;
    bool drag_start(int32_t x, int32_t y, uint32_t flags) override;
    void drag_end(int32_t effect) override;
    bool drop_accept_query(DropInfo& drop) override;
    bool context_menu_options(Menu& menu, Point point, int32_t flags) override;
    bool command_handle(int32_t id) override;
    // The diagnostic lines of the current entry (index, id, alias).
    String diagnostics_text_get() const;
    void context_menu_fill(Menu& menu);
    bool command_execute(int32_t id);
    // The drag data of the selected entries in drag_format (1 text lines, 15 a file list).
    bool drag_data_fill_entries(DragDataObject& object);
    void drag_format_set(int32_t format, bool wide, int32_t effects)
    {
        m_drag_format = format;
        m_drag_wide = wide;
        m_drag_effects = effects;
    }
    void paste_separators_set(const String& separators) { m_paste_separators = separators; }
    ButtonControl* feature_button_add(
        const String& caption, int32_t command, const String& tip, uint32_t rule, CommandImage* image);
    ButtonControl* check_all_button_add(int32_t style);
    ButtonControl* uncheck_all_button_add(int32_t style);
    ButtonControl* add_button_add(int32_t style);
    ButtonControl* menu_button_add();
    ButtonControl* delete_button_add(int32_t style);
    void move_buttons_add(int32_t style);
    ButtonControl* rename_button_add(int32_t style);
    // Asks for a text (unless continuing after an earlier search) and makes the next entry holding it
    // current; false when nothing was found or the question was cancelled.
    bool search(bool continuing);
    bool entry_copy();
    bool list_copy(const String& separator);
    bool clipboard_paste();
    void entries_insert_list(const std::vector<String>& texts);
    String duplicates_text_get() const;
    void duplicates_show();
    String statistics_text_get() const;
    // The process-wide search text and whether a search ran in this process.
    static String& search_text_get();
    static bool& search_made_get();
    // The in-place editor's Enter stores and Escape cancels.
    bool child_key_down(Control* child, int32_t key, uint32_t modifiers) override;
    EditboxControl* editor_get() const { return m_editor.get(); }

private:
    bool m_double_click_chooses = false;
    std::unique_ptr<EditboxControl> m_editor;

protected:
    // Converted to the control's code page ('?' for what it lacks), and back.
    String narrow_from_wide(const String& wide);
    String wide_from_narrow(const String& narrow) const;
    // The key a text is compared by (lower-cased unless texts compare by case).
    std::string text_key(const ListboxEntry& entry) const;
    std::string text_key_of(const String& text, bool wide) const;
    void scrollbar_range_update();
    void changed_mark();
    int32_t em_to_pixels(double em) const;
    bool selected_bit_change(int32_t index, int32_t change, int32_t reason);
    int32_t rows_room_get(int32_t height);

    ControlCaption m_heading { CAPTION_LISTBOX };
    Margins m_frame_margins;
    Margins m_text_padding { 0.15, 0.1, 0.15, 0.1 };
    int32_t m_edited_index = -1;
    int32_t m_text_rule = 2;
    Deque<ListboxEntry> m_entries;
    uint32_t m_options = 0;
    uint32_t m_flags2 = 0;
    int32_t m_rows_full = 0;
    int32_t m_rows_partial = 0;
    int32_t m_preferred_rows = 4;
    int32_t m_scrollbar_width = 0;
    int32_t m_current = -1;
    int32_t m_storage_mode = LIST_STORE_LINES;
    int32_t m_owner_length = 100;
    int32_t m_top = 0;
    int32_t m_hot = -1;
    Validator m_validate = nullptr;
    int32_t m_double_click_command = COMMAND_NONE;
    bool m_pending_select = false;
    bool m_animated_hover = true;
    int32_t m_current_glyph = 0;
    int32_t m_contents_encoding = LIST_TEXT_NARROW;
    bool m_busy = false;
    float m_image_inset = 0;
    String m_paste_separators;
    int32_t m_press_index = -1;
    int32_t m_drag_format = -32768;
    int32_t m_drag_effects = 1;
    bool m_drag_wide = false;
    Deque<ListboxFeatureButton> m_feature_buttons;
    ScrollbarControl m_scrollbar;
    bool m_bar_updating = false; // the bar's own report of a value the list gave it is not taken back
    // Filled at each paint: text left and top offsets, row height, check inset, check style, the two
    // check colours, the text colour and the selected-text colour.
    struct PaintCache {
        int32_t text_left = -1;
        int32_t text_top = -1;
        int32_t row_height = -1;
        int32_t check_inset = -1;
        int32_t check_style = -1;
        Color check_background = Color(0xFFFFFFFFu);
        Color check_mark = Color(0xFFFFFFFFu);
        Color text = Color(0xFFFFFFFFu);
        Color selected_text = Color(0xFFFFFFFFu);
    } m_cache;
};
