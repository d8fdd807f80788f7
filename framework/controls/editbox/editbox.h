#pragma once
// EditboxControl: the framework's own text editor control, a single-line field or a multi-line text
// area. The text lives in the embedded TextBox, narrow in the control's code page (storage mode 1) or
// UTF-16 (mode 2); every position counts units of that storage (bytes or 16-bit units).
//
// Files: editbox_text.cpp (storage, setters and getters, values, modes), editbox_edit.cpp (typing,
// inserting, deleting, clipboard, undo), editbox_caret.cpp (caret, selection, navigation),
// editbox_input.cpp (keys, mouse, focus, ticks), editbox_view.cpp (layout, painting, scrolling),
// editbox_operation.cpp (whole-text transformations, save text), editbox_drag.cpp (drag and drop).
//
// Features that live elsewhere (scroll bar controls, feature and spin buttons, input masks, macros,
// spell check, the context menu, search) are reached through the virtual operations below whose
// defaults do nothing or refuse.

#include "framework/containers/deque.h"
#include "framework/containers/element_traits.h"
#include "framework/controls/control.h"
#include "framework/controls/editbox/editbox_mask.h"
#include "framework/controls/editbox/editbox_text_tools.h"
#include "framework/controls/push_button.h"
#include "framework/core/memory.h"
#include "framework/drawing/text_box.h"
#include "framework/window/keyboard.h"

#include <cstdint>
#include <string>

// The first flag word (edit_flags).
namespace editbox_flags {
inline constexpr uint32_t SELECT_ON_TAB = 0x1;
inline constexpr uint32_t SELECTION_ALWAYS_VISIBLE = 0x2;
inline constexpr uint32_t TAB_INSERTS = 0x4;
inline constexpr uint32_t LABEL_ABOVE = 0x8;
inline constexpr uint32_t VIEWER = 0x10;
inline constexpr uint32_t FOCUS_OUTLINE = 0x20;
inline constexpr uint32_t LOWER_CASE = 0x40;
inline constexpr uint32_t UPPER_CASE = 0x80;
inline constexpr uint32_t MOUSE_SELECTING = 0x100;
inline constexpr uint32_t MULTI_LINE = 0x200;
inline constexpr uint32_t READ_ONLY = 0x400;
inline constexpr uint32_t NO_HORIZONTAL_BAR = 0x800;
inline constexpr uint32_t NO_VERTICAL_BAR = 0x1000;
inline constexpr uint32_t OVERWRITE_ONLY = 0x2000;
inline constexpr uint32_t NO_PRINT = 0x8000;
inline constexpr uint32_t RIGHT_CLICK_MOVES_CARET = 0x10000;
inline constexpr uint32_t NO_CHARACTER_MAP = 0x100000;
inline constexpr uint32_t NO_STATISTICS = 0x200000;
inline constexpr uint32_t WORD_WRAP_SAVED = 0x400000;
inline constexpr uint32_t NO_SELECTION = 0x800000;
inline constexpr uint32_t FIXED_PITCH_NOT_SAVED = 0x1000000;
inline constexpr uint32_t MULTI_LINE_MARK = 0x8000000;
} // namespace editbox_flags

// The second flag word (edit_flags2).
namespace editbox_flags2 {
inline constexpr uint32_t NO_SPELL_CHECK = 0x100;
inline constexpr uint32_t NO_DRAG_AWAY = 0x200; // the text cannot be dragged away
inline constexpr uint32_t NO_SEARCH = 0x400;
inline constexpr uint32_t BREAKS_AS_GIVEN = 0x1000;
inline constexpr uint32_t UNICODE_OPTION = 0x10000;
inline constexpr uint32_t NO_INTEGER_STEP = 0x40000;
inline constexpr uint32_t TRIM_PASTED = 0x80000;
inline constexpr uint32_t BLINKING = 0x200000;
inline constexpr uint32_t BLINK_DIM = 0x400000;
inline constexpr uint32_t WORD_SCAN_OPTION = 0x800000;
inline constexpr uint32_t VALUE_UTF16 = 0x1000000;
inline constexpr uint32_t RULED_LINES = 0x2000000;
inline constexpr uint32_t NO_SPEAK_VIEWER = 0x4000000;
inline constexpr uint32_t DATE_TIME_OFFER = 0x8000000;
inline constexpr uint32_t TEXT_RAISED = 0x10000000;
inline constexpr uint32_t NO_FRAME = 0x20000000; // the background without its frame line
} // namespace editbox_flags2

inline constexpr int32_t EDITBOX_NARROW = TEXT_BOX_NARROW;
inline constexpr int32_t EDITBOX_WIDE = TEXT_BOX_WIDE;
inline constexpr int32_t EDITBOX_CARET_POSITION = int32_t(0x80000000); // "at the caret" / "the caret's line"

// Selection modes.
enum EditboxSelectionMode : int32_t {
    EDITBOX_SELECT_NONE = 0,
    EDITBOX_SELECT_STREAM = 1,
    EDITBOX_SELECT_WORDS = 2,
    EDITBOX_SELECT_BLOCK = 3,
};

// The caret and selection as one block: undo records and drags save and restore it whole.
struct EditboxSelection {
    int32_t caret = 0;
    int32_t selection_mode = EDITBOX_SELECT_NONE;
    int32_t anchor = -1;
    Point block_start { 0, 0 };
    Point block_end { 0, 0 };
};

// One undo record: a full copy of the text and the view around it.
struct EditboxUndo {
    int32_t kind = 0; // 0 while being filled, 1 complete
    String text;
    EditboxSelection selection;
    int32_t first_line = 0;
    int32_t storage_mode = EDITBOX_NARROW;
};
CONTAINER_ELEMENT_NAME(EditboxUndo, "EditboxUndo");

// The text a whole-text transformation works on.
struct EditboxTextOperation {
    int32_t kind = 0; // 0 nothing, 1 a stream range (the whole text is 0..length-1), 3 a block
    int32_t start = 0; // first unit
    int32_t end = -1; // last unit (inclusive)
    String text;
    bool wide = false; // the work text is UTF-16
    bool caret_first = false; // the range was given caret-first
    bool break_added = false; // a final line break was added to the work text
};

// A text tool: changes the work text (UTF-16 when `wide`); a negative answer fails.
using EditboxTextTool = int32_t (*)(String& text, bool wide, int32_t argument);

// Flags of clipboard_copy.
namespace editbox_copy {
inline constexpr uint32_t WHOLE = 0x1;
inline constexpr uint32_t ONLY_SELECTION = 0x2;
inline constexpr uint32_t EVEN_EMPTY = 0x4;
inline constexpr uint32_t NO_FALLBACK = 0x8;
inline constexpr uint32_t CUT = 0x10;
inline constexpr uint32_t LINE = 0x20;
} // namespace editbox_copy

// Flags of text_insert.
namespace editbox_insert {
inline constexpr uint32_t NO_NOTIFY = 0x1;
inline constexpr uint32_t NO_UNDO = 0x2;
inline constexpr uint32_t WIDE = 0x4;
inline constexpr uint32_t OWN_WIDTH = 0x8;
} // namespace editbox_insert

// The strip across the top of an editbox that shows a caption.
struct EditboxCaption {
    String text;
    double padding_above = 0.1; // control-font sizes
    double padding_below = 0.1;
};

// ---- Numbers, spin buttons, feature buttons and the context menu ----
// Entry flags of a feature button.
namespace editbox_feature {
inline constexpr uint32_t WITH_FOCUS = 0x1; // enabled only while the editbox has the focus
inline constexpr uint32_t WITH_TEXT = 0x2; // enabled only while the text is not empty
inline constexpr uint32_t HIDDEN = 0x4; // left out of the layout
inline constexpr uint32_t OUTSIDE_CHAIN = 0x8; // a tab stop outside the focus chain
inline constexpr uint32_t OWN_SIZE = 0x10; // keeps its own size in a button row
inline constexpr uint32_t FONT_STEP = 0x100; // follows the editbox's font size step
inline constexpr uint32_t NO_MARGINS = 0x200; // no left and right caption margins
inline constexpr uint32_t HIDDEN_IN_ROWS = 0x400;
inline constexpr uint32_t SHOWN_WITH_EDITBOX = 0x4000000;
} // namespace editbox_feature

// A small button attached to an editbox, a subcontrol of it.
struct EditboxFeatureButton {
    uint32_t flags = 0;
    ButtonControl button;
};
CONTAINER_ELEMENT_NAME(EditboxFeatureButton, "struct EditboxFeatureButton");

namespace editbox_flags2 {
inline constexpr uint32_t TOOLS_IN_MENU = 0x2;
inline constexpr uint32_t NO_CALCULATOR = 0x4;
inline constexpr uint32_t KEEP_UNIT = 0x10;
inline constexpr uint32_t CALENDAR_OFFER = 0x80;
inline constexpr uint32_t SPIN_BUTTONS = 0x40;
inline constexpr uint32_t NO_OPTIONS_MENU = 0x800;
inline constexpr uint32_t NEXT_BUTTON_OWN_SIZE = 0x4000;
inline constexpr uint32_t NO_MACROS = 0x8000;
inline constexpr uint32_t NO_UNICODE_OPTION = 0x20000;
inline constexpr uint32_t OPEN_FROM_FILE_IN_EDIT = 0x2000; // "Open from file" among the edit entries
inline constexpr uint32_t NO_STATISTICS_KEY = 0x20; // Ctrl+S is not the statistics key
} // namespace editbox_flags2

struct DateTime;
class Window;
// The stock calculator and calendar windows, installed by the stock tools; without them the editbox's
// calculator and calendar are unavailable. The calculator shows `seed` over `owner` and answers true
// with its result when it closed with OK; the calendar starts at `start` and answers the chosen date
// as the calendar formats it.
using EditboxCalculatorRun = bool (*)(Window* owner, double seed, bool editable, double& result);
using EditboxCalendarRun = bool (*)(Window* owner, const DateTime& start, bool read_only, String& chosen);
void editbox_calculator_set(EditboxCalculatorRun run);
void editbox_calendar_set(EditboxCalendarRun run);
bool editbox_calculator_available();
bool editbox_calendar_available();
// The macro manager over `owner`: 0 closed, slot + 1 to play a slot, ~slot to record into one.
using EditboxMacroManagerRun = int32_t (*)(Window* owner);
// The statistics window over `owner`: the report lines (name, tab, value) under the caption.
using EditboxStatisticsShow = void (*)(Window* owner, const String& report, const String& caption);
void editbox_macro_manager_set(EditboxMacroManagerRun run);
void editbox_statistics_window_set(EditboxStatisticsShow show);
// The character map for an editbox, run modally, starting at `initial` (0 for none): true when
// characters went into the editbox.
class EditboxControl;
using EditboxCharacterMapRun = bool (*)(EditboxControl& box, char16_t initial);
void editbox_character_map_set(EditboxCharacterMapRun run);
// Whether the stock tools installed the macro manager, the statistics window and the character map.
bool editbox_macro_manager_available();
bool editbox_statistics_window_available();
bool editbox_character_map_available();
// The choice of how dropped or pasted files go in (mode 0-12 but 9), -1 when cancelled.
using EditboxFilesInsertChoose = int32_t (*)(
    Window* owner, const String& caption, const String& message, bool has_selection, bool empty);
void editbox_files_insert_chooser_set(EditboxFilesInsertChoose choose);
// The files a dropped folder stands for: its regular files in name order, without those whose real
// place is outside the folder (a link to elsewhere).
std::vector<String> editbox_folder_files(const String& folder);

// What the spin buttons and the '+' and '-' keys change.
enum EditboxSpinKind : int32_t {
    EDITBOX_SPIN_NONE = 0,
    EDITBOX_SPIN_NUMBER = 1,
    EDITBOX_SPIN_TRAILING_INTEGER = 2,
    EDITBOX_SPIN_DATE = 3,
};

// The editbox's own commands (the context menu, the feature buttons).
namespace editbox_command {
inline constexpr int32_t DESELECT = 11006;
inline constexpr int32_t INTEGER_DECREMENT = 11056;
inline constexpr int32_t INTEGER_INCREMENT = 11057;
inline constexpr int32_t CONVERT_CASE_MENU = 11072;
inline constexpr int32_t CALCULATOR = 11155;
inline constexpr int32_t CALENDAR = 11156;
inline constexpr int32_t REDO = 11132;
inline constexpr int32_t SELECT_ALL = 11184;
inline constexpr int32_t BOOKMARK_RETURN = 11185;
inline constexpr int32_t BOOKMARK_SET = 11186;
inline constexpr int32_t PASTE = 11196;
inline constexpr int32_t COPY = 11219;
inline constexpr int32_t PRINT_MENU = 11012; // "&Print" of the tools menu
inline constexpr int32_t CLEAR = 11075; // the "Reset" feature button
inline constexpr int32_t SAVE_AS = 11394;
inline constexpr int32_t PRINT = 11467; // the "Print" feature button
inline constexpr int32_t CUT = 11221;
inline constexpr int32_t UNDO = 11222;
inline constexpr int32_t WORD_WRAP = 11227;
inline constexpr int32_t INDENT_TAB = 11249;
inline constexpr int32_t UNINDENT = 11251;
inline constexpr int32_t INSERT_MODE = 11343;
inline constexpr int32_t FIXED_PITCH = 11346;
inline constexpr int32_t SPIN_DOWN = 11363;
inline constexpr int32_t SPIN_UP = 11364;
inline constexpr int32_t LINE_DELETE = 11400;
inline constexpr int32_t UNICODE = 11447;
inline constexpr int32_t LOWER_CASE = 11473;
inline constexpr int32_t UPPER_CASE = 11475;
inline constexpr int32_t MACRO_MANAGER = 11120;
inline constexpr int32_t OPEN_FROM_FILE = 11160;
inline constexpr int32_t CHARACTER_MAP = 11161;
inline constexpr int32_t SEARCH_CONTINUE = 11173;
inline constexpr int32_t SEARCH = 11182;
inline constexpr int32_t SEARCH_REPLACE = 11224;
inline constexpr int32_t HYPERLINK_VISIT = 11228;
inline constexpr int32_t SPELL_CHECK = 11257;
inline constexpr int32_t MACRO_RECORD = 11284;
inline constexpr int32_t MACRO_PLAY = 11286;
inline constexpr int32_t STATISTICS = 11380;
} // namespace editbox_command

class EditboxControl : public Control {
public:
    EditboxControl();
    EditboxControl(const EditboxControl& other);
    ~EditboxControl() override;
    EditboxControl& operator=(const EditboxControl&) = delete;

    // ---- Storage and text ----
    int32_t storage_mode_get() const { return text_box.encoding_get(); }
    bool wide_is() const { return storage_mode_get() == EDITBOX_WIDE; }
    int32_t length_get() const { return text_box.text_length_get(); }
    // The unit at a position (byte or UTF-16 unit), 0 outside the text.
    uint32_t unit_at(int32_t position) const { return text_box.unit_at(position); }
    String text_get() const override { return text_box.text_string(); }
    bool text_set(const char* text) override;
    bool text_set_wide(const char16_t* text) override;
    bool text_set_wide_units(const char16_t* text, int32_t units);
    bool text_empty_is() const override { return length_get() == 0; }
    bool text_blank_is() const override;
    bool text_equals(const String& text) const override;
    bool text_equals_nocase(const String& text) const override;
    int32_t text_length_get() const override { return length_get(); }
    void text_narrow_get(String& out);
    void text_wide_get(String& out);
    void text_utf8_get(String& out);
    void selection_text_get(String& out);
    void selection_text_wide_get(String& out);
    int32_t selected_character_get();
    void text_truncate(int32_t length);
    void limit_set(int32_t length);
    void wide_storage_set();
    bool text_set_in_width(const String& narrow);
    bool text_set_in_width_wide(const String& wide);
    bool text_take(const String& text, bool text_is_wide);
    bool text_set_decoded(const String& bytes);
    bool text_set_wide_notify(const String& wide, bool undo);
    bool text_set_wide_reset(const String& wide);
    bool text_set_notify(const String& narrow, bool undo);
    bool text_set_own_width(const String& narrow);
    bool text_copy_from(EditboxControl& other);
    int32_t integer_get(int32_t index) const;
    void lines_get(Deque<String>& out) const;
    bool right_aligned_text_set(const char* text);
    bool text_append(const String& narrow, uint32_t flags);
    bool text_append_wide(const String& wide, uint32_t flags);
    void upper_case_set(bool on);
    void label_set(const String& text);
    bool text_set_as_wide(const char* narrow);
    // Places text inside the change notifications: 0 at the caret (replacing a selection), 1 appended
    // on a new line, 2 in place of the whole text.
    virtual bool contents_place(const String& text, int32_t where);
    // Adds a step to the integer at or before the caret.
    bool integer_step(int32_t step);
    void password_set();
    bool read_only_is() const { return (edit_flags & editbox_flags::READ_ONLY) != 0; }
    bool multi_line_is() const { return (edit_flags & editbox_flags::MULTI_LINE) != 0; }
    uint32_t selection_visible_set(bool on);
    bool fixed_pitch_set(bool on);
    // Converts between this control's code page and UTF-16 ('?' for what the code page lacks).
    void narrow_to_wide(const String& narrow, String& wide);
    void wide_to_narrow(const String& wide, String& narrow);

    // ---- Values ----
    void value_get(Var& out) override;
    bool value_set(const Var& value) override;
    bool value_is_default() override;
    bool value_reset() override;
    void clear() override;
    bool options_exchange(SettingsArchive& archive) override;
    bool contents_exchange(SettingsArchive& archive) override;

    // ---- Modes ----
    int32_t multi_line_set(bool on);
    void word_wrap_set(bool on);
    void storage_width_toggle();

    // ---- Caret and selection ----
    bool selection_allowed() const { return (edit_flags & editbox_flags::NO_SELECTION) == 0; }
    bool stream_selection_exists() const;
    bool selection_exists() const
    {
        return stream_selection_exists() || selection_mode == EDITBOX_SELECT_BLOCK;
    }
    void selection_clear();
    bool selection_set(int32_t new_anchor, int32_t new_caret);
    int32_t selection_start_get() const;
    int32_t selection_end_get() const;
    bool selection_get(int32_t& anchor_out, int32_t& caret_out) const;
    void selection_ordered_get(int32_t& first, int32_t& last) const;
    int32_t caret_column_get();
    int32_t anchor_line_get();
    bool select_all(bool caret_at_end);
    bool whole_text_selected() const;
    bool whole_text_selected_loose() const;
    void selection_blink_set(bool on);
    EditboxSelection selection_block_get() const;
    void selection_block_set(const EditboxSelection& block);
    void block_select(Point first, Point second); // corners in text coordinates

    static bool insert_mode_global;
    void insert_mode_toggle();
    bool insert_mode_get() const;

    bool caret_move(int32_t position, bool update);
    bool caret_move_in_line(int32_t line, int32_t position, bool update);
    bool caret_to_line(int32_t line, uint32_t flags);
    bool caret_left(uint32_t flags);
    bool caret_right(uint32_t flags);
    bool word_left(uint32_t flags);
    bool word_right(uint32_t flags);
    bool caret_to_line_start(uint32_t flags);
    bool caret_to_line_end(uint32_t flags);
    bool caret_up(uint32_t flags);
    bool caret_down(uint32_t flags);
    bool page_up(uint32_t flags);
    bool page_down(uint32_t flags);
    bool caret_to_start(uint32_t flags);
    bool caret_to_end(uint32_t flags);
    bool caret_to_point(Point point);
    bool caret_step(int32_t count);
    bool position_clamp(int32_t& position) const;
    int32_t caret_line_get();
    void caret_update(bool remember_x);
    void caret_show(int32_t x, int32_t y, bool remember_x);
    void caret_hide();
    int32_t caret_x_get(int32_t position);
    // The x the caret keeps to on up and down moves (its own x unless a move set another).
    int32_t desired_x_get();
    int32_t caret_y_get(int32_t line);
    bool bookmark_set();
    bool bookmark_return();

    // ---- Editing ----
    virtual bool change_begin(bool undo);
    virtual void change_end();
    bool character_insert(uint32_t character);
    bool character_overwrite(uint32_t character);
    virtual bool enter_key_handle();
    bool text_insert(const String& text, uint32_t flags, int32_t select_mode);
    bool text_replace_at(const String& narrow, int32_t position, int32_t count, bool notify);
    bool text_replace_at_wide(const String& wide, int32_t position, int32_t count, bool notify);
    bool selection_replace(const String& narrow);
    bool selection_replace_wide(const String& wide);
    bool string_insert(const String& text, int32_t position, bool notify);
    virtual void inserted_text_filter(String& narrow);
    virtual void inserted_text_filter_wide(String& wide);
    bool character_delete(bool backward);
    bool range_delete(int32_t first, int32_t last, bool notify);
    bool word_delete_forward();
    bool word_delete_backward();
    bool selection_delete();
    bool line_delete(int32_t line, uint32_t flags);
    virtual void text_clear_notify();
    virtual void clear_narrow();
    virtual void clear_wide();

    // ---- Whole-text transformations ----
    bool operation_begin(EditboxTextOperation& operation, uint32_t flags);
    bool operation_end(EditboxTextOperation& operation, uint32_t flags);
    bool text_tool_apply(EditboxTextTool tool, uint32_t flags, int32_t* result, int32_t argument);
    // The bytes Save to file writes at a path (flag 1: only the selection), with their byte-order mark.
    virtual bool save_text_get(const String& path, uint32_t flags, String& out);

    // ---- Clipboard ----
    virtual bool clipboard_copy(uint32_t flags);
    bool cut();
    bool paste();
    bool paste_text(const String& narrow);
    bool paste_text_wide(const String& wide);
    virtual bool paste_hook() { return false; }
    virtual bool paste_text_hook(const String&) { return false; }
    virtual bool paste_available();
    // Files on the clipboard without text: inserted by files_insert as "Paste Files".
    virtual void files_pasted_notice();

    // ---- Undo ----
    bool undo_record_push();
    bool undo();
    bool redo();
    void undo_clear();
    bool undo_record_apply(const EditboxUndo& record);
    bool undo_available() const { return undo_index >= 0 && undo_index < undo_list.count(); }
    bool redo_available() const { return undo_index >= -2 && undo_index < undo_list.count() - 2; }
    int32_t undo_count() const { return undo_list.count(); }

    // ---- Layout, painting, scrolling ----
    void layout() override;
    // One layout of the pieces, with the vertical bar's strip when allowed and needed.
    void layout_pass(bool vertical_bar);
    // Whether the multi-line text has more lines than the view shows.
    bool text_overflows();
    void paint(Canvas& canvas) override;
    virtual bool background_paint(Canvas& canvas);
    // The colour the text is painted in; a box with a colour of its own answers it.
    // The text and background colours the box is painted in: those of its state (normal, disabled,
    // focus, highlight).
    virtual Color text_paint_color_get() const { return state_text_color_get(); }
    Color background_paint_color_get() const;
    // The colour of the field's frame line.
    Color frame_color_get() const;
    int32_t height_preferred_get(int32_t width) override;
    int32_t width_preferred_get() override;
    virtual void line_spacing_update();
    virtual void tab_distance_update();
    void tab_distance_set(double inches);
    void tab_distance_chars_set(double characters);
    void fixed_pitch_force();
    void group_focus_taken() override { focus_tabbed_in(); }
    // The UTF-16 text itself, or an empty text for a narrow editbox.
    String text_wide_data_get() const { return wide_is() ? text_get() : String(); }
    void selection_colours_update();
    bool scroll_to_line(int32_t line, bool refresh_bars);
    bool scroll_lines(int32_t count);
    void caret_into_view();
    void position_into_view(int32_t position);
    void selection_into_view();
    virtual void scroll_bars_update() { }
    // Where the scroll bars go (null: not shown); the bar controls live with the scroll bar's code.
    virtual void scroll_bars_place(const Rect*, const Rect*) { }
    // The thickness the scroll bars take; 0 while no bar controls are attached.
    virtual int32_t scroll_bar_size_get() { return 0; }
    void layout_request() override;
    int32_t caption_height_get();
    int32_t label_width_get();
    static void dotted_rect_paint(Canvas& canvas, const Rect& rect, Color color);
    // A dotted outline round the content in the colour; above 0xFFFFFF none.
    void outline_set(uint32_t color);
    void refresh();
    Point point_to_text(Point control) const;
    Point point_from_text(Point text) const;
    int32_t position_at_point(int32_t x, int32_t y, bool clamp, int32_t* line_out = nullptr);
    void selection_area_invalidate();
    const Rect& text_rect_get() const { return text_rect; }
    // A picture at the left of the text, a square of the font's height (borrowed; null: none). A
    // drop-down shows it in its edit part whatever entry is chosen.
    void icon_image_set(CommandImage* image);
    CommandImage* icon_image_get() const { return icon_image; }
    const Rect& icon_rect_get() const { return icon_rect; }

    // ---- Input ----
    bool key_down(int32_t key, uint32_t modifiers) override;
    bool wheel(int32_t x, int32_t y, double delta) override;
    bool mouse_left_down(int32_t x, int32_t y, uint32_t flags) override;
    bool mouse_left_up(int32_t x, int32_t y, uint32_t flags) override;
    bool mouse_left_double_click(int32_t x, int32_t y, uint32_t flags) override;
    bool mouse_move(int32_t x, int32_t y, uint32_t flags) override;
    bool mouse_right_down(int32_t x, int32_t y, uint32_t flags) override;
    void focus_changed(bool gained) override;
    void focus_tabbed_in() override;
    void tick() override;
    void window_attached() override;
    void window_detached() override;
    void font_changed(int32_t flags) override;
    void mouse_selection_end();
    // A key that cannot act: the system's default sound.
    virtual void beep();

    // ---- Dragging and dropping text ----
    bool drag_start(int32_t x, int32_t y, uint32_t flags) override;
    bool drop_accept_query(DropInfo& drop) override;
    bool drop(DropInfo& drop, const String& text, const String& text_wide) override;
    // Files dropped on a multi-line editbox go to files_insert as "Drop Files".
    bool files_drop(DropInfo& drop, const std::vector<String>& paths) override;
    // Drops text of the editbox's width at a position; a move applies only to its own dragged text.
    bool text_drop(int32_t position, const String& own, bool move);
    bool text_drag_enabled() const;

    // ---- Seams kept for the other parts of the editbox (safe defaults) ----
    virtual bool value_is_path() const { return false; }
    virtual int32_t editbox_kind_get() const { return 0; }
    virtual void character_typed(uint32_t, uint32_t) { }
    virtual bool mask_active() const { return !mask.empty_is(); }
    // The input mask's snap of a caret position; -1 refuses.
    virtual int32_t mask_snap(int32_t position) const;
    // The input mask takes a typed character; true when it did.
    virtual bool mask_character(uint32_t) { return false; }
    virtual void feature_buttons_update();
    // The macro hotkeys (Ctrl+Shift+R and P, Shift+Alt and Alt with a digit) and the recording of every
    // other key while a macro is recorded; true when the key was a macro hotkey.
    virtual bool macro_key(int32_t key, uint32_t modifiers);
    virtual bool tool_key(int32_t key, uint32_t modifiers);
    virtual void selection_speak();
    // Indent, unindent and case conversion of the selection or text; false refuses (beeps).
    virtual bool lines_indent(bool unindent);
    virtual bool case_convert(bool upper);

    // ---- Fields ----
    TextBox text_box;
    int32_t caret = 0;
    int32_t selection_mode = EDITBOX_SELECT_NONE;
    int32_t anchor = -1;
    Point block_start { 0, 0 };
    Point block_end { 0, 0 };
    int32_t bookmark_caret = -1;
    int32_t bookmark_scroll_x = -1;
    int32_t bookmark_first_line = -1;
    int32_t enter_command = 0;
    // The x the caret keeps to when it moves up and down; DESIRED_X_AT_CARET for where the caret stands,
    // measured only when a move asks for it (desired_x_get).
    static constexpr int32_t DESIRED_X_AT_CARET = INT32_MIN;
    int32_t desired_x = DESIRED_X_AT_CARET;
    int32_t caret_line_cache = -1;
    uint32_t edit_flags = editbox_flags::SELECT_ON_TAB;
    uint32_t edit_flags2 = 0;
    EditboxCaption caption;
    Rect caption_rect { 0, 0, -1, -1 };
    Rect label_rect { 0, 0, -1, -1 };
    bool auto_vertical_bar = false; // the vertical bar shows only while the text has more lines than fit
    bool tab_distance_fixed = false;
    int64_t outline_color = -1;
    String label;
    int32_t label_width = -1;
    int32_t label_alignment = 96;
    int32_t max_length = 0x7fffffff;
    int32_t rows = 4;
    int32_t first_editable = 0;
    int32_t autoscroll_countdown = 0;
    Rect text_rect { 0, 0, -1, -1 };
    CommandImage* icon_image = nullptr;
    Rect icon_rect { 0, 0, -1, -1 };
    Deque<EditboxUndo> undo_list;
    int32_t undo_index = 0;
    int32_t undo_lock = 0;
    String copy_text;
    int32_t input_type = 0;
    String cue_text;
    bool cue_text_wide = false;
    uint32_t blink_tick = 0;
    bool password_is = false;
    EditboxSelection drag_saved_selection;
    int32_t drop_caret = -1;
    int32_t drag_first = 0; // the dragged range
    int32_t drag_last = 0;
    bool dragging = false;
    bool horizontal_bar_shown = false;
    bool vertical_bar_shown = false;

    // ---- Numbers, spin buttons, feature buttons and the context menu (editbox_number.cpp,
    // editbox_feature_buttons.cpp, editbox_menu.cpp) ----
    // Which characters typing accepts (0 any .. 7); other types also drop tools that make no sense.
    void input_type_set(int32_t type);
    void number_type_set(int32_t type) { input_type_set(type); }
    // A number field with a range (spin kind 1), without and with spin buttons.
    void number_range_set(double new_minimum, double new_maximum);
    void range_set(double new_minimum, double new_maximum);
    // Whether a digit typed at the caret (over the selection, or over the next character when
    // overwriting) would take the number of a field with a range beyond its largest value; such a digit
    // is refused and the range is said (number_range_say).
    bool typed_number_exceeds_range(uint32_t c, bool overwrite) const;
    void number_range_say();
    // Sets the spin kind and adds the two spin buttons once.
    void spin_buttons_add(int32_t kind);
    // Changes the text by delta by the spin kind, as one undoable change; false when nothing changed.
    bool spin(double delta);
    // The spun text of a text (in units) by the spin kind; false when the kind changes nothing.
    bool spin_text_get(const std::u16string& text, double delta, std::u16string& out) const;
    double number_at_get(int32_t position) const;
    double number_get() const;
    bool integer_add(int32_t delta);
    // The calculator on the number of the text, the calendar on the date of the selection; false when
    // refused, unavailable or cancelled.
    virtual bool calculator_show();
    virtual bool calendar_show();
    ButtonControl* feature_button_add(const String& caption, int32_t command, const String& tips,
        uint32_t flags, CommandImage* image, const String& tips_title);
    // The stock feature buttons: Copy, Paste, Print, Reset (empties the editbox) and Save (to a file of
    // the user's choosing). Style 3 leaves the caption empty; styles 1 and 3 ask for the stock picture.
    ButtonControl* copy_button_add(int32_t style);
    ButtonControl* paste_button_add();
    ButtonControl* print_button_add();
    ButtonControl* reset_button_add(int32_t style);
    ButtonControl* save_button_add();
    int32_t feature_button_count() const { return feature_buttons.count(); }
    ButtonControl* feature_button_get(int32_t index) const;
    void feature_buttons_refresh();
    void feature_buttons_copy_from(const EditboxControl& other);
    // Places the shown buttons inside the content rectangle and takes their room off it.
    void feature_buttons_place(Rect& content);
    int32_t feature_buttons_width_get();
    int32_t feature_buttons_height_get();
    ButtonControl* feature_button_at(int32_t x, int32_t y);
    ButtonControl* feature_button_down();
    bool mouse_left_click(int32_t x, int32_t y, uint32_t flags) override;
    void subcontrols_link() override;
    void enabled_changed(bool enable) override;
    // A framework setting changed (the window's broadcast code, the setting's index).
    void setting_changed(int32_t code, int32_t setting) override;
    bool command_handle(int32_t id) override;
    bool context_menu_options(Menu& menu, Point point, int32_t flags) override;
    virtual void menu_edit_options_add(Menu& menu);
    virtual void options_menu_fill(Menu& menu);
    virtual void menu_tools_add(Menu& menu);
    virtual void menu_more_tools_add(Menu& menu);
    virtual void options_menu_head_add(Menu&) { }
    virtual void options_menu_tail_add(Menu&) { }
    virtual void tools_menu_head_add(Menu&) { }
    virtual void context_menu_tail_add(Menu&) { }

    int32_t spin_kind = EDITBOX_SPIN_NONE;
    double minimum = -1.7e308;
    double maximum = 1.7e308;
    double step = 1.0;
    int32_t button_rows = 1;
    Rect buttons_rect { 0, 0, -1, -1 };
    int32_t buttons_place = 0; // 0 and 3 a column at the right / left, 1 rows below, 2 rows above
    int32_t save_mode = 0;
    Deque<EditboxFeatureButton> feature_buttons;
    ButtonControl* spin_up = nullptr;
    ButtonControl* spin_down = nullptr;
    // ---- Input masks, commands and text tools (editbox_mask.cpp, editbox_commands.cpp,
    // editbox_text_tools.cpp) ----
    EditboxMask mask;
    // Takes a copy of the mask, makes the editbox single-line and formats its text (else the template).
    void mask_set(const EditboxMask& new_mask);
    bool mask_sign_set(bool negative);
    // A masked value against a reference: an empty reference equals a blank mask.
    bool mask_equals(const String& reference) const;
    // Backspace (backward) and Delete in a masked editbox: the editable position shows its blank again.
    bool mask_delete(bool backward);
    // Typing into a masked editbox (the character input calls it while a mask is set).
    bool mask_type(uint32_t c);
    bool mask_text_set(const std::u16string& text);
    // The editbox's command operation: its menus', feature buttons' and shortcuts' ids; any other id
    // goes to Control::command_handle.
    virtual bool command_execute(int32_t id);
    // The text tools by command id (case, paragraphs, spaces, reversing, indenting with a blank).
    bool text_tool_command(int32_t id);
    bool encoding_apply(int32_t id);
    bool paragraphs_discard_run(const editbox_tools::DiscardRequest& request, int32_t& discarded);
    bool paragraphs_discard_ask();
    bool print();
    bool web_address_open();
    bool date_time_insert();
    bool date_format_choose(String& pattern);
    bool jump_to_line();
    bool jump_to_offset();
    // Mode 0x1 no error message, 0x2 replaces the text, 0x4 reads a byte-order mark.
    bool file_insert(const String& path, uint32_t mode);
    bool file_save(const String& path, bool selection_only);
    bool file_open_ask();
    bool file_save_ask();
    // ---- Keystroke macros and statistics (editbox_tool_windows.cpp) ----
    void macro_record(int32_t number);
    bool macro_play(int32_t number);
    // Types the keystrokes into the owner window as one undo step.
    bool macro_keys_play(const std::vector<KeyStroke>& keystrokes);
    bool macro_manager_show();
    // The statistics report of the whole text and of the selection; empty for a hidden or empty editbox.
    String statistics_text_get();
    void statistics_show(const String& report, const String& caption);
    virtual bool statistics_menu_show();
    // Ctrl+M and command 11161: the character map over the editbox's window, starting at the single
    // selected character or the one at the caret (none in a password field); nothing unless usable.
    virtual bool character_map_show();
    // ---- Hyperlinks (editbox_hyperlinks.cpp) ----
    // Opens the selected hyperlink, or the one at (or just before) the caret; flag 1 silent.
    bool hyperlink_visit(uint32_t flags);
    // Whether a hyperlink lies at (or just before) the caret, as hyperlink_visit finds it without a
    // selection.
    bool hyperlink_at_caret();
    // Whether a link starts at the position of the UTF-16 text (0x2 mailto, 0x4 bare e-mail, 0x8 file,
    // 0x20 www; http, https and ftp always).
    virtual bool hyperlink_starts_at(const String& wide_text, int32_t position, uint32_t flags);
    // The link around a position of the text (0x40: the text is UTF-16 already), its text into out.
    virtual bool hyperlink_at(const String& text, int32_t position, String* out, uint32_t flags);
    // Opens the link (narrow text) with the desktop's handler; false, and unless flag 1 a message, when
    // it could not be opened.
    virtual bool hyperlink_open(const String& link, uint32_t flags);
    // ---- Inserting files (editbox_files.cpp) ----
    // Dropped or pasted files (narrow paths) into a multi-line editbox, by files_insert_mode: 0-2 their
    // contents, 3-5 their paths, 6-8 their names, 10-12 "file:///" links, each at the caret (+0), at the
    // end (+1) or replacing everything (+2); 9 asks through the installed chooser. A folder stands for the
    // files it lists (for paths, names and links); an entry that leads out of the folder is left out.
    bool files_insert(const std::vector<String>& paths, const String& caption, const String& message);
    int32_t files_insert_mode = 9;
    // ---- Spell check (editbox_spell.cpp) ----
    // Walks the text from the caret through the spelling engine and offers each misspelled word; flags
    // 0x2 no closing report, 0x4 no wrap-around to the start, 0x8 keep the counters. 12914 stopped by
    // the user, 12915 the engine is not available, 12916 finished.
    int32_t spell_check(uint32_t flags);
    // Command 11257: 12915 at once for a password field, a read-only editbox or without spell checking.
    int32_t spell_check_command();
    // Asked before each search; true ends the check as finished.
    virtual bool spell_check_hook(int32_t position, int32_t end);
    // Shows the spell check window for the selected word; its answer (12910-12914), with the word field's
    // text in `field`.
    virtual int32_t spell_check_window_run(
        const String& word, const std::vector<String>& suggestions, String& field);
    // A command that could not act: the system's error sound.
    virtual void error_sound();
    // Hooks for what is built elsewhere; the defaults do nothing and refuse, unless said otherwise.
    virtual void tool_message_show(const String& caption, const String& text); // a message box
    // The windows of statistics, macros, character map, hyperlinks, spell check, calculator, calendar.
    virtual bool tool_window_open(int32_t id);
    virtual bool search_show(bool replace);
    virtual bool search_continue(bool backward);
    virtual bool print_hook();
    virtual bool print_dialog_run();
    virtual bool discard_dialog_hook(editbox_tools::DiscardRequest& request);
    // The number prompt of the jumps: true with the value on OK.
    virtual bool number_prompt_hook(
        const String& title, const String& text, const String& label, int32_t& value, int32_t maximum);
    // The date format prompt (ask: the setting says to ask); the default takes the default pattern.
    virtual bool date_format_prompt_hook(String& pattern, bool ask);
    // Speaks the text; the default hands it to the speech service.
    virtual bool speak_hook(const String& text, bool wide);
    virtual bool file_open_hook(const String& path, uint32_t mode);
    virtual bool file_read_hook(const String& path, uint32_t mode, const String& bytes);
    virtual void file_saved_hook(const String& path, bool selection_only, const String& bytes);
    // Context menu entries of the tools (editbox_tools_menu.cpp), for the menu builder to call: the
    // sentence, title and toggle case entries of "Convert case"; the "Convert encoding" submenu; the
    // text tools of "Editbox tools" (a "Convert case" submenu when there is none yet, encodings, indent
    // with space, open from file, print, speak); and the text tools of "More tools".
    void menu_case_options_add(Menu& cases);
    void menu_encoding_add(Menu& tools);
    void menu_text_tools_add(Menu& tools);
    void menu_more_text_tools_add(Menu& more);
    // Characters a tool works on: the stream selection, else the text; a block counts as unlimited.
    int64_t tool_characters_concerned() const;
    String file_filter { "Text Files (*.txt)|*.txt" };
    String file_extension { "txt" };

private:
    ButtonControl* stock_feature_button_add(
        const char* caption, int32_t command, const char* tips, uint32_t flags, int32_t style);

    class UndoRelease : public MemoryReleaseListener {
    public:
        explicit UndoRelease(EditboxControl& owner)
            : m_owner(owner)
        {
        }
        bool release_memory() override;

    private:
        EditboxControl& m_owner;
    };

    void text_settle();
    bool caret_sideways(bool right, uint32_t flags);
    bool paste_units(String text, bool text_is_wide);
    void tab_stops_apply(double value, int32_t kind);
    void autoscroll_step(int32_t x);
    bool text_append_in(const String& text, bool text_is_wide, uint32_t flags);
    void caret_line_forget() { caret_line_cache = -1; }
    int32_t step_left(int32_t position) const;
    int32_t step_right(int32_t position) const;
    bool line_break_at(int32_t position) const;
    void line_break_unit(String& out) const;
    bool extend_or_collapse(uint32_t flags, int32_t target);
    bool vertical_boundary(bool at_edge, uint32_t flags);
    bool block_delete();
    void block_rows(int32_t& first_line, int32_t& last_line, int32_t& left, int32_t& right);
    bool character_accepted(uint32_t& character, bool typing) const;
    void line_breaks_normalise(String& text, bool wide) const;
    bool text_replace_units(const String& units, int32_t position, int32_t count, bool notify);
    void convert_to_own_width(const String& text, bool text_is_wide, String& out);
    void word_bounds_at(int32_t position, int32_t& start, int32_t& end) const;
    bool focus_has() const { return has_focus(); }
    bool mask_units_store(const std::u16string& text, int32_t new_caret, bool undo);
    bool jump_prompt(bool to_line);
    String wide_of(const String& narrow);

    UndoRelease m_memory_listener { *this };
    bool m_drag_moved_here = false; // a move of the dragged text was dropped into this editbox
    bool m_drag_armed = false; // a press inside the selection that may become a drag
    int32_t m_word_start = 0; // the word a double click selected
    int32_t m_word_end = 0;
};
