#pragma once
// TableControl: the framework's grid control. A row of column headers (push buttons) over rows of
// cells, with a vertical scroll bar stepping by rows and a horizontal one stepping by pixels.
//
// Rows are addressed by their storage index (their place in the row and cell lists) everywhere an
// argument is not said to be a display position. What the user sees is the display order: the
// visible rows first (sorted by up to two columns, or in storage order), the summary row last among
// them, then the hidden rows. The order map (display position -> row) and each row's display position
// (row -> display position) always agree; rows_sort rebuilds both after every change of rows,
// sorting or hiding.
//
// Structural changes are asked of the owner window and each enclosing control first (a true answer
// refuses) and told to them afterwards. Bad indexes never fail: operations answer false, -1, null or
// do nothing.

#include "framework/containers/deque.h"
#include "framework/containers/element_traits.h"
#include "framework/controls/control.h"
#include "framework/controls/push_button.h"
#include "framework/controls/scrollbar.h"
#include "framework/controls/table/table_row_order.h"
#include "framework/controls/table/table_row_store.h"
#include "framework/controls/table/table_text.h"

#include <algorithm>
#include <cstdint>
#include <functional>
#include <memory>
#include <vector>

enum TableColumnType : int32_t {
    TABLE_COLUMN_UNSET = 0,
    TABLE_COLUMN_CONTROL = 1,
    TABLE_COLUMN_TEXT = 2,
    TABLE_COLUMN_CHECKBOX = 3,
    TABLE_COLUMN_GLYPH = 4,
    TABLE_COLUMN_NUMBER = 5,
};

// Sort kinds of a column.
enum TableSortKind : int32_t {
    TABLE_SORT_TEXT = 0, // case insensitive
    TABLE_SORT_NUMERIC = 1, // blanks = 0
    TABLE_SORT_DATE = 2, // date and time
    TABLE_SORT_NUMERIC_LOW = 3, // blanks first
    TABLE_SORT_TEXT_CASE = 4, // UTF-16 code units
    TABLE_SORT_MEMORY = 5, // "3.1 KB"
    TABLE_SORT_STORED_NUMBER = 6,
};

inline constexpr int32_t TABLE_NUMBER_EMPTY = int32_t(0x80000000);
inline constexpr int32_t TABLE_ROW_VALUE_NONE = 2147483647;
inline constexpr int32_t TABLE_ROW_VALUE_COLUMN = 2147483647; // rows_exchange: the row value

// Column flags.
namespace table_column_flag {
inline constexpr uint32_t RIGHT = 0x1;
inline constexpr uint32_t SELECT_ONE = 0x2;
inline constexpr uint32_t SELECT_MANY = 0x4;
inline constexpr uint32_t PASSWORD = 0x40;
inline constexpr uint32_t DEPENDENCIES
    = 0x80; // a change makes the owner re-evaluate its control dependencies
inline constexpr uint32_t READ_ONLY_TEXT = 0x100;
inline constexpr uint32_t MULTI_LINE = 0x200;
inline constexpr uint32_t NOT_IN_VALUE = 0x800;
inline constexpr uint32_t OWNER_PAINTS = 0x2000;
inline constexpr uint32_t CHECKBOX_KIND = 0x20000;
inline constexpr uint32_t BLANKS_LOW = 0x40000;
inline constexpr uint32_t COLLAPSED = 0x80000;
inline constexpr uint32_t NO_SEARCH = 0x8;
inline constexpr uint32_t NO_FILL = 0x20;
inline constexpr uint32_t NO_COPY = 0x400;
inline constexpr uint32_t CHECKBOX_IMAGE = 0x4000;
inline constexpr uint32_t CTRL_CLICK_EDITS = 0x8000;
inline constexpr uint32_t SELECTED_CLICK_FOCUSES = 0x100000;
inline constexpr uint32_t NOT_DUPLICATED = 0x200000;
inline constexpr uint32_t SORT_METHOD_MENU = 0x800000;
inline constexpr uint32_t NO_STATISTICS = 0x4000000;
inline constexpr uint32_t ALIGNMENT_MENU = 0x10000000;
inline constexpr uint32_t RESETTABLE = 0x40000000;
inline constexpr uint32_t ENCIPHERED = 0x400000;
inline constexpr uint32_t READ_ONLY = 0x1000000;
inline constexpr uint32_t WIDE = 0x2000000;
inline constexpr uint32_t CENTER = 0x8000000;
inline constexpr uint32_t CHECKED_DEFAULT = 0x20000000;
} // namespace table_column_flag

// Cell flags.
namespace table_cell_flag {
inline constexpr uint32_t SELECTED = 0x1;
inline constexpr uint32_t DISABLED = 0x2;
inline constexpr uint32_t CHECKED = 0x4;
inline constexpr uint32_t BOLD = 0x8;
inline constexpr uint32_t METER = 0x10;
inline constexpr uint32_t GLYPH = 0x20;
inline constexpr uint32_t WIDE = 0x40;
inline constexpr uint32_t CONTROL = 0x80;
inline constexpr uint32_t IMAGE = 0x100;
} // namespace table_cell_flag

// Table flags (set by the table's owner).
namespace table_flag {
inline constexpr uint32_t NO_FOCUS_HEADER = 0x1;
inline constexpr uint32_t DROP_FOLDER_FILES = 0x2;
inline constexpr uint32_t ADD_ROWS = 0x4;
inline constexpr uint32_t DELETE_ROWS = 0x8;
inline constexpr uint32_t DUPLICATE_ROWS = 0x10;
inline constexpr uint32_t DROP_SUBFOLDERS = 0x20;
inline constexpr uint32_t DUAL_SORT_OPTION = 0x40;
inline constexpr uint32_t MOVE_ROWS = 0x200;
inline constexpr uint32_t PASTE_ROWS = 0x800;
inline constexpr uint32_t NO_CSV_EXPORT = 0x1000;
inline constexpr uint32_t CSV_IMPORT = 0x2000;
inline constexpr uint32_t CHECK_CLICK_SELECTS_ROW = 0x80000;
inline constexpr uint32_t FEATURE_FOCUSABLE = 0x100000;
inline constexpr uint32_t NO_DESELECT_ALL = 0x400000;
inline constexpr uint32_t NO_SEARCH_KEYS = 0x800000;
inline constexpr uint32_t COLUMN_OPTIONS_INLINE = 0x4000000;
inline constexpr uint32_t NO_HTML_EXPORT = 0x8000000;
inline constexpr uint32_t ARROW_CURSOR = 0x10000000;
inline constexpr uint32_t WIDTHS_RESTORED = 0x80;
inline constexpr uint32_t NO_TAB_THROUGH_OPTION = 0x100;
inline constexpr uint32_t FOCUS_LOOK_ALWAYS = 0x400;
inline constexpr uint32_t KEYS_MOVE_SELECTION = 0x10000;
inline constexpr uint32_t PLAIN_ROW_DIVIDERS = 0x20000;
inline constexpr uint32_t PLAIN_COLUMN_DIVIDERS = 0x40000;
inline constexpr uint32_t HIDE_COLUMNS = 0x200000;
inline constexpr uint32_t PICK_CELLS = 0x1000000;
inline constexpr uint32_t ENTER_ENDS_EDIT = 0x40000000; // Enter in the cell editor commits the edit
inline constexpr uint32_t KEEPS_ENCODING = 0x80000000; // the CSV export offers no encoding choice
} // namespace table_flag

// Flags of a feature button below the grid.
namespace table_feature {
inline constexpr uint32_t HAS_ROWS = 0x2; // enabled only while the table has rows
inline constexpr uint32_t SELECTION = 0x4; // only while a row is focused or selected
inline constexpr uint32_t REPEATS = 0x40; // repeats its command every 180 ms while held
inline constexpr uint32_t FOCUS_CELL = 0x80; // only while the focus cell is valid
inline constexpr uint32_t NO_MARGINS = 0x200;
inline constexpr uint32_t NOT_ARRANGED = 0x400;
inline constexpr uint32_t NARROW_MARGINS = 0x800;
} // namespace table_feature

// Trim flags of cell_trim and column_trim.
namespace table_trim {
inline constexpr uint32_t CELL_LEADING = 0x1;
inline constexpr uint32_t CELL_TRAILING = 0x2;
inline constexpr uint32_t LINE_LEADING = 0x4;
inline constexpr uint32_t LINE_TRAILING = 0x8;
inline constexpr uint32_t REDUCE_SPACES = 0x10;
} // namespace table_trim

// Flags of columns_fit_content.
inline constexpr uint32_t TABLE_FIT_SHARE_ROOM = 0x4;

// How a table's column widths came about.
enum TableWidthsOrigin : int32_t {
    TABLE_WIDTHS_DEFAULT = 0, // each column its default width (its title's width times its factor)
    TABLE_WIDTHS_FITTED = 1, // each column as wide as its contents, the view's spare room shared out
    TABLE_WIDTHS_CHOSEN = 2, // set by the user, the program or the stored settings: kept as they are
};

// Row deletion flags.
namespace table_delete {
inline constexpr uint32_t NO_WINDOW = 0x1;
inline constexpr uint32_t NO_PARENTS = 0x2;
inline constexpr uint32_t NO_REBUILD = 0x4;
inline constexpr uint32_t DESELECT = 0x8;
inline constexpr uint32_t ASK = 0x10;
inline constexpr uint32_t KEEP_FOCUS = 0x20;
} // namespace table_delete

// Focus flags of focus_cell_set.
namespace table_focus {
inline constexpr uint32_t NO_EDIT = 0x1;
inline constexpr uint32_t ROW_ONLY = 0x2;
inline constexpr uint32_t CLAMP_COLUMN = 0x4;
} // namespace table_focus

// Selection flags.
namespace table_select {
inline constexpr uint32_t NO_REPAINT = 0x1;
inline constexpr uint32_t QUIET = 0x20;
inline constexpr uint32_t DISPLAY = 0x200;
} // namespace table_select

// Flags of selected_rows_collect.
namespace table_collect {
inline constexpr uint32_t FOCUS_ROW = 0x1;
inline constexpr uint32_t ALL_ROWS = 0x2;
inline constexpr uint32_t STORAGE_ORDER = 0x4;
inline constexpr uint32_t HIDDEN_TOO = 0x8;
inline constexpr uint32_t SINGLE_ROW = 0x10;
} // namespace table_collect

// Directions of key_move.
enum TableDirection : int32_t { TABLE_UP = 1, TABLE_RIGHT = 2, TABLE_DOWN = 3, TABLE_LEFT = 4 };

class ComboboxControl;

struct TableColumn {
    int32_t type = TABLE_COLUMN_UNSET;
    uint32_t flags = 0;
    int32_t parameter = 0; // bit 3: no room for the sort indicator
    int32_t control_type = 0;
    int32_t width = 0;
    int32_t selected_row = -1;
    ButtonControl header; // caption = title, control name = name
    int32_t sort_kind = TABLE_SORT_TEXT;
    String default_text;
    double width_factor = 1.0;
    // The width was set or measured in a window's fonts, not guessed before the table had a window.
    bool width_measured = false;
    // While the widths follow the contents: the column's title and widest text, measured.
    int32_t fitted_width = 0;
    bool hidden = false;
    uint32_t code_page = 0;
    int32_t clear_mode = 0;
    // The drop-down editor the column's cells are edited with (copied for each edit); none: an editbox.
    std::shared_ptr<ComboboxControl> dropdown;
    // Control columns: the control copied into every new cell (borrowed; null: a new control of the
    // column's control type).
    Control* control_template = nullptr;
    // Number columns: the range a typed number must lie in; one beyond it is refused.
    int32_t number_minimum = INT32_MIN;
    int32_t number_maximum = INT32_MAX;

    // 96 left, 97 centre, 98 right.
    int32_t alignment_get() const;
    bool all_wide_is() const { return flags & table_column_flag::WIDE; }
    bool shown_is() const { return !hidden && !(flags & table_column_flag::COLLAPSED); }
};
CONTAINER_ELEMENT_NAME(TableColumn, "struct TableColumn");

struct TableRow {
    String tag; // first: the fields after it then fill its alignment's room
    int32_t value = 0;
    int32_t display_position = 0;
    Color text_color = Color(0xFFFFFFFFu); // 0x1000000 and above: the table's text colour
    bool selected = false;
    bool hidden = false;
};
CONTAINER_ELEMENT_NAME(TableRow, "struct TableRow");

class CommandImage;

struct TableCell {
    uint32_t flags = 0;
    int32_t data = 0; // number columns: the number; glyph flag: the glyph
    TableText text; // narrow, or UTF-16 with table_cell_flag::WIDE
    std::unique_ptr<Control> control; // control columns: the cell's own control (flag CONTROL)
    CommandImage* image = nullptr; // borrowed; drawn with flag IMAGE
    float meter = 0.0f; // the bar's fraction with flag METER
    bool wide_is() const { return flags & table_cell_flag::WIDE; }

    Control* control_get() const { return (flags & table_cell_flag::CONTROL) ? control.get() : nullptr; }
    // Takes the control (null: none) and sets or clears the flag.
    void control_set(std::unique_ptr<Control> owned);
    CommandImage* image_get() const { return (flags & table_cell_flag::IMAGE) ? image : nullptr; }
    float meter_get() const { return (flags & table_cell_flag::METER) ? meter : 0.0f; }
    // The check bit, or the state of the cell's check box or radio control (another control: unchecked).
    bool checked_get() const;
    void checked_set(bool checked);
    // The control's text, or the cell's own.
    String text_get() const;
    // Narrow text; a control cell passes it to its control and keeps no text of its own. A single-line
    // cell loses the line breaks at both ends, each other one becoming a blank.
    void text_set(const String& narrow, bool single_line);
    void text_wide_set(const String& wide);
};

inline TableRow* TableRowStore::record_of(const Slot& slot)
{
    Block& block = m_blocks[size_t(slot.block)];
    if (!block.records)
        provided_records_make(block);
    return block.records + slot.index();
}

inline TableCell* TableRowStore::cells_of(const Slot& slot) const
{
    return slot.has_cells() ? m_blocks[size_t(slot.block)].cells + size_t(slot.index()) * size_t(m_width)
                            : nullptr;
}

class ByteReader;
class ByteWriter;
class TableToolDialog;
// Owns a tool dialog of the table. Its type belongs to the dialogs above the controls, so deleting one goes
// through them (ControlDialogHooks::table_tool_dialog_delete, which dialogs_install fills).
struct TableToolDialogDelete {
    void operator()(TableToolDialog* dialog) const;
};
using TableToolDialogPtr = std::unique_ptr<TableToolDialog, TableToolDialogDelete>;
struct DropInfo;
class Menu;
struct DateTime;

class TableControl : public Control {
public:
    using RowCollector = std::function<void(int32_t row)>;

    TableControl();
    TableControl(const TableControl&) = delete;
    TableControl& operator=(const TableControl&) = delete;
    ~TableControl() override;

    // ---- Settings ----
    uint32_t table_flags_get() const { return m_table_flags; }
    void table_flags_set(uint32_t bits, bool on)
    {
        m_table_flags = on ? (m_table_flags | bits) : (m_table_flags & ~bits);
    }
    int32_t selection_mode_get() const { return m_selection_mode; }
    void selection_mode_rows_set() { m_selection_mode = 2; }
    void selection_mode_row_set() { m_selection_mode = 1; }
    int32_t rows_wanted_get() const { return m_rows_wanted; }
    void rows_wanted_set(int32_t rows) { m_rows_wanted = rows; }
    void empty_text_set(const String& text, bool wide);
    // 0 off, 1 as the framework setting says, 2 on.
    void alternating_rows_set(int32_t mode) { m_alternating_rows = mode; }
    int32_t alternating_rows_get() const { return m_alternating_rows; }
    void row_dividers_set(int32_t mode);
    int32_t row_dividers_get() const { return m_row_dividers; }
    void column_dividers_set(int32_t mode) { m_column_dividers = mode; }
    // A fixed gap in pixels; 2147483647 = from the setting "TableDividerWidth".
    void column_gap_set(int32_t pixels) { m_column_gap = pixels; }
    int32_t column_gap_get();
    int32_t summary_row_get() const { return m_summary_row; }
    void summary_row_set(int32_t row);
    void new_row_value_set(int32_t value) { m_new_row_value = value; }
    void save_widths_set(bool on) { m_save_widths = on; }
    bool dual_sorting_get() const { return m_dual_sorting; }
    void dual_sorting_set(bool on);
    void fallback_secondary_set(int32_t column) { m_fallback_secondary = column; }
    void type_ahead_column_set(int32_t column) { m_type_ahead_column = column; }
    void tab_through_set(bool on) { m_tab_through = on; }
    bool tab_through_get() const { return m_tab_through; }
    void disabling_column_set(int32_t column) { m_disabling_column = column; }
    int32_t disabling_column_get() const { return m_disabling_column; }
    void double_click_command_set(int32_t command) { m_double_click_command = command; }
    void auto_refresh_set(bool on) { m_auto_refresh = on; }
    void new_row_focus_column_set(int32_t column) { m_new_row_focus_column = column; }
    void duplicate_placement_set(int32_t placement) { m_duplicate_placement = placement; }
    // 1: the control's value is its whole content as CSV text; 0: the control has no value.
    void value_mode_set(int32_t mode) { m_value_mode = mode; }
    // Encoding of the CSV value: 1 UTF-8, 2 UTF-16, others the control's code page.
    void text_encoding_set(int32_t encoding) { m_text_encoding = encoding; }
    int32_t text_encoding_get() const { return m_text_encoding; }

    // ---- Columns ----
    int32_t column_count_get() const { return m_columns.count(); }
    TableColumn* column_insert(
        int32_t index, const String& name, uint32_t flags, int32_t parameter, double width_factor);
    TableColumn* column_add(const String& name, uint32_t flags, int32_t parameter, double width_factor);
    TableColumn* column_checkbox_add(
        const String& name, uint32_t flags, int32_t parameter, double width_factor);
    TableColumn* column_glyph_add(const String& name, uint32_t flags, int32_t parameter, double width_factor);
    TableColumn* column_text_add(const String& name, uint32_t flags, int32_t parameter, double width_factor);
    TableColumn* column_text_insert(
        int32_t index, const String& name, uint32_t flags, int32_t parameter, double width_factor);
    TableColumn* column_number_add(
        const String& name, uint32_t flags, int32_t parameter, double width_factor, int32_t default_number);
    // The range of a number column's typed numbers: a number typed beyond it is refused (the cell keeps
    // its value) and the range is said when the edit ends. False for a column that holds no numbers.
    bool column_number_range_set(int32_t column, int32_t minimum, int32_t maximum);
    TableColumn* column_text_add_wide(
        const String& title_wide, uint32_t flags, int32_t parameter, double width_factor);
    // A control column at the end: every row's cell holds its own control, a copy of the template or
    // (without one) a new control of the control type.
    TableColumn* column_control_add(const String& name, uint32_t flags, int32_t parameter,
        double width_factor, int32_t control_type, Control* control_template);
    TableColumn* column_get(int32_t column);
    const TableColumn* column_get(int32_t column) const;
    bool column_hidden_get(int32_t column) const;
    bool column_hidden_set(int32_t column, bool hidden);
    bool column_hidden_toggle(int32_t column)
    {
        return column_hidden_set(column, !column_hidden_get(column));
    }
    bool column_collapsed_set(int32_t column, bool collapsed);
    bool column_alignment_set(int32_t column, int32_t code);
    int32_t column_sort_kind_get(int32_t column) const;
    bool column_sort_kind_set(int32_t column, int32_t kind);
    bool column_tip_set(int32_t column, const String& text);
    bool column_help_topic_set(int32_t column, const String& document, const String& topic);
    String column_title_get(int32_t column) const; // UTF-16
    bool column_title_set(int32_t column, const String& text);
    int32_t column_find(const String& name, bool case_sensitive) const;
    int32_t column_find_wide(const String& name_wide, bool case_sensitive) const;
    bool column_is_checkbox(int32_t column) const;
    bool column_is_editable(int32_t column) const;
    bool column_is_text_like(int32_t column) const;
    bool column_rect_get(int32_t column, Rect& out);
    void column_repaint(int32_t column);
    int32_t column_at_point(Point point);
    String column_widths_text_get() const;
    void columns_clear();

    // ---- Rows (storage indexes unless said otherwise) ----
    int32_t row_count_get() const { return m_rows.count(); }
    void row_count_set(int32_t count, uint32_t flags = 0, uint32_t delete_flags = 0);
    // Replaces every row by count provided rows: the owner's data holds their cells, which the table asks
    // of cell_provide (row i's source being i) when a row is first used, shown or changed. Sorting reads
    // a waiting row's keys without filling it.
    void rows_provided_set(int32_t count);
    // The source of a row still waiting for its cells; -1 for a row that holds them.
    int32_t row_source_get(int32_t row) const
    {
        return row >= 0 && row < row_count_get() ? m_rows.source(row) : -1;
    }
    // The rows still waiting for their cells.
    int32_t rows_waiting_count() const { return m_rows.provided_count(); }
    // Every waiting row takes its storage index as its source, once the owner's data is in that order.
    void row_sources_rebase() { m_rows.sources_rebase(); }
    // Writes one cell of a provided row from the owner's data; the cell holds its column's default.
    virtual void cell_provide(int32_t source, int32_t column, TableCell& cell) const
    {
        (void)source;
        (void)column;
        (void)cell;
    }
    int32_t rows_append(int32_t n, uint32_t flags = 0);
    bool row_count_at_least(int32_t count, uint32_t flags = 0);
    bool row_count_at_most(int32_t count, uint32_t flags = 0);
    int32_t row_insert(int32_t position, uint32_t flags = 0);
    int32_t row_add();
    int32_t row_duplicate(int32_t row, int32_t position, uint32_t flags);
    int32_t focus_row_duplicate();
    bool rows_delete(int32_t first, int32_t last, uint32_t flags = 0);
    void rows_delete_all(uint32_t flags = 0);
    bool focus_row_delete(uint32_t flags = 0);
    void selected_rows_delete(uint32_t flags = 0);
    bool rows_move(int32_t from, int32_t to, uint32_t flags = 0);
    bool focus_row_move_up() { return key_move(TABLE_UP, 0, 0x1); }
    bool focus_row_move_down() { return key_move(TABLE_DOWN, 0, 0x1); }
    bool row_hidden_get(int32_t row) const;
    bool row_hidden_set(int32_t row, bool hidden, uint32_t flags = 0);
    int32_t row_value_get(int32_t row) const;
    bool row_value_set(int32_t row, int32_t value);
    String row_tag_get(int32_t row) const;
    bool row_tag_set(int32_t row, const String& text);
    bool row_text_color_set(int32_t row, Color color);
    void row_cells_copy(int32_t from, int32_t to);
    TableRow* row_record_get(int32_t row);
    int32_t row_at(int32_t display_position) const;
    int32_t row_display_position(int32_t row) const;
    int32_t visible_row_count_get() const { return m_visible_row_count; }

    // ---- Cells ----
    bool cell_in_range(int32_t row, int32_t column) const;
    TableCell* cell_get(int32_t row, int32_t column);
    const TableCell* cell_get(int32_t row, int32_t column) const;
    // The text narrow (UTF-16 text converted, '?' for what the code page lacks) or UTF-16.
    String cell_text_get(int32_t row, int32_t column) const;
    String cell_text_get_wide(int32_t row, int32_t column) const;
    bool cell_text_set(int32_t row, int32_t column, const String& text);
    bool cell_text_set_wide(int32_t row, int32_t column, const String& text_wide);
    int32_t cell_number_get(int32_t row, int32_t column) const;
    bool cell_number_set(int32_t row, int32_t column, int64_t number);
    // The cell's value: a checked check box "X" (unchecked: left empty), a number column the number
    // (empty: left empty), the others the text. False when there is no cell.
    bool cell_value_get(int32_t row, int32_t column, Var& out) const;
    bool cell_value_set(int32_t row, int32_t column, const Var& value);
    // Back to the column default (text, number, check state).
    void cell_reset(int32_t row, int32_t column);
    // A cell's content set to the column's default (text, number, check state).
    void cell_default_apply(int32_t column, TableCell& cell) const;
    bool cell_enabled_is(int32_t row, int32_t column) const;
    bool cell_enabled_set(int32_t row, int32_t column, bool enabled);
    bool cell_bold_set(int32_t row, int32_t column, bool bold);
    bool cell_glyph_set(int32_t row, int32_t column, int32_t glyph);
    // The image drawn at the cell's left (borrowed; null: none); setting it drops the glyph.
    bool cell_image_set(int32_t row, int32_t column, CommandImage* image);
    // A bar under the text of a text cell over the fraction (0..1) of the cell's width; 0: none.
    bool cell_meter_set(int32_t row, int32_t column, float fraction);
    // The control of a control column's cell; null for other cells.
    Control* cell_control_get(int32_t row, int32_t column) const;
    // The cell holding the control, or false.
    bool cell_of_control(const Control* control, int32_t& row, int32_t& column) const;
    bool cell_focusable(int32_t row, int32_t column) const;
    TableCell* cell_get_display(int32_t display_position, int32_t column)
    {
        return cell_get(row_at(display_position), column);
    }
    bool cell_text_is_empty(int32_t row, int32_t column) const
    {
        return cell_text_get(row, column).is_empty();
    }
    bool cell_is_wide(int32_t row, int32_t column) const;
    bool cell_wide_set(int32_t row, int32_t column, bool wide);
    // The text read as an integer (a leading number, 0 when none) / stored as decimal text.
    int32_t cell_int_get(int32_t row, int32_t column) const;
    bool cell_int_set(int32_t row, int32_t column, int32_t value);
    // The first number found in the text; 0.0 when none.
    double cell_double_get(int32_t row, int32_t column) const;
    bool cell_text_copy(int32_t from_row, int32_t from_column, int32_t to_row, int32_t to_column);
    // Swaps the texts of two cells of editable columns of the same type; false otherwise.
    bool cells_swap(int32_t row1, int32_t column1, int32_t row2, int32_t column2);

    // ---- Check boxes ----
    bool cell_checked_get(int32_t row, int32_t column) const;
    bool cell_checked_set(int32_t row, int32_t column, bool checked);
    bool cell_checked_set_notify(int32_t row, int32_t column, bool checked);
    bool cell_checked_toggle(int32_t row, int32_t column);
    // After the user changed a cell (row -1: every row of the column): the parent controls of the table
    // are asked in turn (child_cell_editor_event; true ends the report), then the window hears
    // table_cell_value_changed, and a column with DEPENDENCIES has the window re-evaluate its control
    // dependencies. The caller has marked the table changed.
    void cell_changed_notify(int32_t row, int32_t column, Control* control);
    // The row whose radio control is checked in a column of radio controls; -1 when none.
    int32_t column_selected_row_get(int32_t column) const;
    bool column_check_all(int32_t column, int32_t mode);
    int32_t column_checked_count(int32_t column) const;
    bool row_disabled_is(int32_t row) const;
    void disabling_column_apply();

    // ---- Focus ----
    bool focus_cell_set(int32_t row, int32_t column, uint32_t flags = 0);
    bool focus_cell_set_display(int32_t display_position, int32_t column);
    bool focus_cell_scroll_set(int32_t row, int32_t column, uint32_t scroll_flags = 0);
    bool focus_row_set(int32_t row);
    bool focus_row_set_display(int32_t display_position);
    bool focus_leave(uint32_t flags = 0);
    bool focus_cell_edit_begin() { return cell_edit_begin(m_focus_row, m_focus_column); }
    bool cell_editing_is(int32_t row, int32_t column) const
    {
        return m_editing && row == m_focus_row && column == m_focus_column;
    }
    void editor_place();
    // Gives the keyboard focus to the editor, or else to the focus cell's control.
    void editor_focus();
    // While above 0, in-place editing does not start.
    void edit_lock_add(int32_t step) { m_edit_lock += step; }
    int32_t focus_row_get() const { return m_focus_row; }
    int32_t focus_column_get() const { return m_focus_column; }
    int32_t focus_row_display_get() const { return row_display_position(m_focus_row); }
    bool focus_cell_get(int32_t& row, int32_t& column) const;
    bool focus_cell_valid() const { return cell_in_range(m_focus_row, m_focus_column); }
    void focus_row_scroll_into_view(uint32_t flags = 0)
    {
        row_scroll_into_view(focus_row_display_get(), flags);
    }
    int32_t row_first_usable_column(int32_t row) const;
    bool focus_changing_query(int32_t row, int32_t column, int32_t entering);
    void focus_changed_notify(int32_t row, int32_t column, int32_t entering);

    // ---- Selection ----
    bool cell_selected_get(int32_t row, int32_t column) const;
    bool cell_selected_set(int32_t row, int32_t column, bool selected, uint32_t flags = 0);
    bool cell_selected_toggle(int32_t row, int32_t column);
    bool column_select_all(int32_t column, bool selected);
    bool row_selected_get(int32_t row) const;
    bool row_selected_set(int32_t row, bool selected, uint32_t flags = 0);
    bool row_selected_toggle(int32_t row) { return row_selected_set(row, !row_selected_get(row), 0); }
    bool rows_select_all(bool selected, bool toggle);
    bool rows_all_in_state(bool selected) const;
    int32_t selected_rows_count(int32_t* row = nullptr) const;
    bool selection_any() const;
    bool selection_exists() const;
    // Selection mode 1: the focus row; -1 otherwise.
    int32_t selected_row_get() const { return m_selection_mode == 1 ? m_focus_row : -1; }
    int32_t selected_row_display_get() const { return row_display_position(selected_row_get()); }
    bool selected_row_set(int32_t row) { return m_selection_mode == 1 && focus_row_set(row); }
    bool selected_row_set_display(int32_t position) { return selected_row_set(row_at(position)); }
    bool selected_is(int32_t row, int32_t column) const;
    bool selected_set(int32_t row, int32_t column, bool selected);
    void selected_toggle(int32_t row, int32_t column);
    void rows_range_select(int32_t from, int32_t to, bool selected);
    bool rows_extend_select(int32_t display_position, int32_t column, bool move_focus);
    int32_t selected_rows_collect(const RowCollector& collector, uint32_t flags);
    std::vector<int32_t> selected_rows_get(uint32_t flags);
    void selection_changed_notify(int32_t row, int32_t column, bool selected);

    // ---- Keyboard ----
    bool key_move(int32_t direction, int32_t amount, uint32_t flags);
    int32_t row_step(int32_t display_position, int32_t direction, int32_t amount, bool usable_only) const;
    bool type_ahead(int32_t character, int32_t column);

    // ---- Geometry, widths and scrolling ----
    int32_t row_height_get();
    int32_t header_height_get() const { return m_header_height; }
    int32_t top_row_get() const { return m_top_row; }
    int32_t scroll_x_get() const { return m_scroll_x; }
    int32_t full_rows_visible_get() const { return m_full_rows_visible; }
    int32_t rows_visible_get() const { return m_rows_visible; }
    Rect rows_area_get();
    Rect cell_rect_get(int32_t row, int32_t column);
    Rect row_rect_get(int32_t row);
    void cell_repaint(int32_t row, int32_t column);
    void row_repaint(int32_t row);
    void header_brightness_update();
    void focus_column_highlight_set(bool on);
    int32_t column_width_default_get(int32_t column);
    // The room kept free at each side of a cell's text, in pixels.
    int32_t cell_text_inset_get();
    // Whether the shown columns are wider than the rows area, so that the horizontal bar is shown.
    bool horizontal_bar_needed();
    void column_width_default_apply(int32_t column);
    void columns_autosize(uint32_t flags = 0);
    int32_t column_width_get(int32_t column) const;
    bool column_width_set(int32_t column, int32_t width);
    bool column_width_set_doubled(int32_t column, int32_t width)
    {
        return column_width_set(column, 2 * width);
    }
    void column_width_reset(int32_t column, uint32_t flags = 0);
    void column_widths_reset(uint32_t flags = 0);
    int32_t column_content_width_get(int32_t column);
    void column_autosize(int32_t column, uint32_t flags = 0);
    // The width that shows the column's title and every text of its shown rows whole.
    int32_t column_width_to_fit_get(int32_t column, uint32_t flags = 0);
    // Every column as wide as its title and widest text; with TABLE_FIT_SHARE_ROOM the room left in the
    // rows area is shared out among them.
    void columns_fit_content(uint32_t flags = 0);
    // Every column as wide as its title and widest text, and kept so: the room the view has to spare
    // goes to the text columns (again whenever the view's width changes), and only columns that cannot
    // all be shown whole leave a horizontal scroll bar. Widths the user, the program or the stored
    // settings chose are kept as they are: false then. Called again after the rows changed, the
    // contents are measured anew.
    bool columns_fit_view();
    TableWidthsOrigin widths_origin_get() const { return m_widths_origin; }
    bool columns_fit(int32_t mode, uint32_t flags = 0);
    void column_widths_restore(const String& text);
    int32_t column_left_x(int32_t column);
    int32_t column_right_x(int32_t column);
    int32_t columns_shown_width() const;
    int32_t content_width_get();
    int32_t scroll_range_get();
    void scrollbars_update();
    void top_row_set(int32_t display_position, uint32_t flags = 0);
    void scroll_x_set(int32_t x, uint32_t flags = 0);
    bool scroll_home();
    void row_scroll_into_view(int32_t display_position, uint32_t flags = 0);
    void column_scroll_into_view(int32_t column, uint32_t flags = 0);
    void cell_scroll_into_view(int32_t row, int32_t column, uint32_t flags = 0);
    int32_t page_rows_get() const { return std::max(2, m_full_rows_visible - 1); }
    int32_t row_at_point(Point point);
    ScrollbarControl& vertical_bar_get() { return m_vertical_bar; }
    ScrollbarControl& horizontal_bar_get() { return m_horizontal_bar; }

    // ---- Sorting and persistence ----
    bool sort_set(int32_t column, bool ascending, bool apply = true);
    void sort_clear(uint32_t flags = 0);
    void sort_icons_update();
    void rows_sort(uint32_t refresh_flags = 0);
    bool column_sortable(int32_t column) const;
    int32_t sort_column_get() const { return m_primary_sort; }
    bool sort_ascending_get() const { return m_primary_ascending; }
    int32_t secondary_sort_column_get() const { return m_secondary_sort; }
    bool secondary_flag_get() const { return m_secondary_flag; }
    int32_t sort_state_get() const;
    int32_t sort2_state_get() const;
    void state_exchange(SettingsArchive& archive);
    bool table_options_exchange(SettingsArchive& archive);
    struct RowsExchangePair {
        int32_t column;
        const char* prefix;
    };
    bool rows_exchange(SettingsArchive& archive, uint32_t flags, const char* count_key,
        const std::vector<RowsExchangePair>& pairs);
    // The whole table as CSV text (a header line of titles, then every row in storage order) and back:
    // reading maps the header's titles to columns and appends one row per record of as many fields.
    bool csv_value_write(ByteWriter& writer);
    void csv_value_read(ByteReader& reader);
    // The CSV export: a header line of the exported columns' titles (unless options 0x8), then each row
    // that is not hidden, in storage order. encoding is a CsvEncoding (byte-order mark, units, "," and
    // CR LF in that encoding). Columns with flag 0x800 and password columns are never written.
    // choice, when given, names the columns to write (in that order) and whether only the selected
    // rows go out.
    struct CsvExportChoice {
        std::vector<int32_t> columns;
        bool selected_rows_only = false;
    };
    bool csv_export_write(
        ByteWriter& writer, int32_t encoding, uint32_t options, const CsvExportChoice* choice = nullptr);
    // The columns an export may write, in order: all but those with flag 0x800 and password columns.
    std::vector<int32_t> csv_export_columns() const;
    // The same into a file (created or replaced) in the table's remembered encoding; false with the
    // file left incomplete when it cannot be written.
    bool csv_export_file(const String& path, uint32_t options);
    // The same into a file named in UTF-16; false with the system's error text when it fails.
    bool csv_export_file_wide(
        const String& path_wide, uint32_t options, const CsvExportChoice& choice, String& error_text);
    // The menu's export into a file named in UTF-16: CSV in the remembered encoding, or HTML with the
    // row rules and a cell padding of 2; false with the system's error text when it fails.
    bool export_file_wide(const String& path_wide, bool html, String& error_text);
    // The HTML export: the table alone (a <table> with a header row and one row per row that is not
    // hidden), UTF-16 texts as character references where needed. options 0x8 / 0x10 the rules.
    bool html_export_write(ByteWriter& writer, uint32_t options, int32_t cell_padding);
    // The CSV import into new rows: the byte-order mark gives the encoding, the header line's most frequent
    // of ",", tab, ";" and "|" the separator; header fields map to the table's columns of that name, or
    // through mapping (file column -> table column or -1) when it is given. Records with another number
    // of fields than the header are skipped, and so are those csv_import_row_accept refuses. flags 0x2
    // deletes every row first. The rows added, or -1 when the file has no header line.
    int32_t csv_import_read(
        ByteReader& reader, uint32_t flags, int code_page, const std::vector<int32_t>* mapping = nullptr);
    // Each row an import has filled, before the next record: false refuses it (the row takes the next
    // record instead, and is not counted). Every row is kept by default.
    virtual bool csv_import_row_accept(int32_t /*row*/) { return true; }
    // What the header line of an import says about the rest of the file.
    struct CsvImportFormat {
        int encoding = 0;
        int code_page = 0;
        uint32_t comments = 0;
        char separator[2] = { ',', 0 };
    };
    // Reads the header line (the import's first step): its format and its fields in UTF-16; false when
    // the file has no header line.
    bool csv_import_header_read(
        ByteReader& reader, int code_page, CsvImportFormat& format, Deque<String>& fields);

    // ---- Virtual operations of the table ----
    virtual Control* editor_get();
    virtual int32_t column_header_width_get(int32_t column, uint32_t flags = 0);
    virtual void relayout(uint32_t flags = 0);
    virtual void rows_changed();
    virtual void refresh(uint32_t flags = 0);
    virtual bool help_button_clicked() { return false; }
    virtual bool cell_paint_hook(Canvas&, const Rect&, int32_t, int32_t) { return false; }
    virtual bool checkbox_paint_hook(Canvas&, const Rect&, int32_t, int32_t, Color, Color) { return false; }
    // Colours of a cell by state: background colour id (-1 none) and text colour.
    virtual void cell_colors_get(Color& text, int32_t& background, int32_t row, int32_t column,
        const TableCell& cell, int32_t column_type);
    // In-place editing of text and number cells: begin at a cell (false where it cannot edit), write
    // the editor's text into the focus cell, end it (cancel: without writing; false when not editing).
    virtual bool cell_edit_begin(int32_t row, int32_t column);
    virtual void cell_edit_commit();
    virtual bool cell_edit_end(bool cancel);
    // The editor of a text or number cell (an editbox here); editor_created is told once it is placed.
    virtual Control* editor_create(int32_t row, int32_t column);
    virtual void editor_created(int32_t, int32_t, Control*) { }
    // The feature buttons below the grid follow the rows and selection; none here.
    virtual void feature_buttons_update();

    // ---- Control operations ----
    void clear() override;
    void subcontrols_link() override;
    void window_attached() override;
    void layout() override;
    int32_t height_preferred_get(int32_t width) override;
    void paint(Canvas& canvas) override;
    void font_changed(int32_t flags) override;
    void enabled_changed(bool enable) override;
    void child_scrolled(ScrollbarControl* bar, int32_t value) override;
    bool wheel(int32_t x, int32_t y, double delta) override;
    bool key_down(int32_t key, uint32_t modifiers) override;
    bool mouse_left_down(int32_t x, int32_t y, uint32_t modifiers) override;
    bool mouse_left_double_click(int32_t x, int32_t y, uint32_t modifiers) override;
    bool child_button_clicked(Control* button) override;
    bool child_key_down(Control* child, int32_t key, uint32_t modifiers) override;
    // The cell controls' reports: a check box or radio changed, a drop-down's list opened or closed,
    // a choice or an editbox's text changing and changed, a control took the keyboard focus.
    void child_checked_changed(Control* control, bool checked) override;
    void child_radio_changed(Control* control) override;
    void child_list_shown(Control* control, bool shown) override;
    void child_choice_changing(Control* control, int32_t kind) override;
    void child_choice_changed(Control* control, int32_t kind) override;
    void child_focus_changed(Control* control, bool gained) override;
    void focus_changed(bool gained) override;
    void shown_changed(bool shown) override;
    void setting_changed(int32_t setting, int32_t value) override;
    bool options_exchange(SettingsArchive& archive) override;
    bool contents_exchange(SettingsArchive& archive) override;
    void value_get(Var& out) override;
    bool value_set(const Var& value) override;
    bool value_is_default() override;

    // ---- Commands, menus and feature buttons (table_commands.cpp) ----
    struct FeatureButton {
        std::unique_ptr<ButtonControl> button;
        uint32_t flags = 0;
    };
    // The cell or header under the pointer when the last context menu was built (-1: none).
    int32_t context_row_get() const { return m_context_row; }
    int32_t context_column_get() const { return m_context_column; }
    void context_cell_set(int32_t display_position, int32_t column)
    {
        m_context_row = display_position;
        m_context_column = column;
    }
    // 0: the tools go into a "Table tools" submenu; 1: straight in when the menu was empty; 2: always.
    void context_menu_layout_set(int32_t layout) { m_context_menu_layout = layout; }
    uint32_t more_flags_get() const { return m_more_flags; }
    void more_flags_set(uint32_t bits, bool on)
    {
        m_more_flags = on ? (m_more_flags | bits) : (m_more_flags & ~bits);
    }
    void bookmark_set();
    bool bookmark_return();
    int32_t bookmark_row_get() const { return m_bookmark_row; }
    int32_t bookmark_column_get() const { return m_bookmark_column; }
    void cell_text_copy_to_clipboard();
    void row_dividers_apply();
    void column_menu_add(Menu& menu, int32_t column);
    void column_options_menu_add(Menu& menu, int32_t column);
    void table_options_menu_add(Menu& menu);
    void table_tools_menu_add(Menu& menu);
    bool menu_button_show();
    ButtonControl* feature_button_add(const String& caption, int32_t command, const String& tip,
        const String& help_topic, uint32_t flags, CommandImage* image, const String& extra_tip);
    void add_row_button_add(int32_t kind);
    void delete_row_button_add(int32_t kind);
    void row_buttons_add(int32_t kind)
    {
        add_row_button_add(kind);
        delete_row_button_add(kind);
    }
    void move_buttons_add(int32_t kind, uint32_t flags);
    void help_feature_button_add(const String& topic);
    void menu_feature_button_add();
    int32_t feature_button_count() const { return int32_t(m_feature_buttons.size()); }
    ButtonControl* feature_button_get(int32_t index) const;
    uint32_t feature_button_flags_get(int32_t index) const;
    void feature_button_font_scale_set(double scale) { m_feature_font_scale = scale; }
    ButtonControl* help_button_add();
    ButtonControl* help_button_get();
    void help_button_remove();
    void help_button_balloon_text_set(const String& text);
    // The column options hooks of derived tables: more options for a column's menu.
    virtual void column_menu_hook(Menu&, int32_t) { }
    virtual void column_options_hook(Menu&, int32_t) { }
    bool command_handle(int32_t id) override;
    bool context_menu_options(Menu& menu, Point point, int32_t request_flags) override;
    bool help_topic_adjust(String& document, String& topic) override;

    // ---- Mouse, drag and drop (table_mouse.cpp) ----
    // The cell under a point (window coordinates): its display position and column; null elsewhere.
    TableCell* cell_at_point(Point point, int32_t& display_position, int32_t& column);
    bool point_in_editor(Point point);
    int32_t column_border_hit(Point point);
    int32_t resized_column_get() const { return m_resized_column; }
    void column_resize_end();
    bool hot_cell_set(int32_t row, int32_t column);
    void hot_cell_clear();
    void hot_cell_at_point(Point point);
    int32_t hot_row_get() const { return m_hot_row; }
    int32_t hot_column_get() const { return m_hot_column; }
    bool checkbox_cell_click(Point point, int32_t row, int32_t column);
    // 0 nothing, 1 focus the cell, 2 add the row to the selection, 3 focus and select the row alone.
    void right_click_action_set(int32_t action) { m_right_click_action = action; }
    // Rows can be dragged out when the format is not -32768 (1 text, 15 a file list); -1: any column.
    void drag_format_set(int32_t format, int32_t column)
    {
        m_drag_format = format;
        m_drag_column = column;
    }
    int32_t drag_row_get() const { return m_drag_row; }
    int32_t drag_selection_end_get() const { return m_drag_selection_end; }
    void file_drop_column_set(int32_t column);
    int32_t file_drop_column_get() const { return m_file_drop_column; }
    // The text one row offers to a drag; its file path for format 15.
    virtual String drag_text_get(int32_t row);
    // Fills a dragged row's data: format 1 the selected rows' texts one per line, 15 their paths.
    virtual bool drag_data_fill(String& text_wide);
    virtual bool drag_start_hook() { return false; }
    // Dropped paths (UTF-16): true takes them over entirely.
    virtual bool files_drop_hook_wide(const std::vector<String>&) { return false; }
    // Writes a dropped path into a new row; true stops the drop after this row.
    virtual bool file_drop_row_fill_wide(int32_t row, const String& path_wide, bool& filled);
    bool mouse_left_up(int32_t x, int32_t y, uint32_t modifiers) override;
    bool mouse_left_click(int32_t x, int32_t y, uint32_t modifiers) override;
    bool mouse_move(int32_t x, int32_t y, uint32_t modifiers) override;
    void mouse_leave() override;
    bool mouse_right_down(int32_t x, int32_t y, uint32_t modifiers) override;
    bool mouse_right_click(int32_t x, int32_t y, uint32_t modifiers) override;
    bool cursor_apply(Point point) override;
    void tick() override;
    bool drag_start(int32_t x, int32_t y, uint32_t modifiers) override;
    void drag_end(int32_t effect) override;
    bool files_drop(DropInfo& info, const std::vector<String>& paths) override;
    bool folders_drop(DropInfo& info, const std::vector<String>& paths) override;
    bool drop_accept_query(DropInfo& drop) override;
    // The cursor a point shows (a standard cursor id), 0 for the control's own.
    int32_t cursor_at_point(Point point);
    void drag_effects_set(uint32_t effects) { m_drag_effects = effects; }

    // ---- Tools: search, statistics, jump, fill and trim (table_tools.cpp, table_tool_dialogs.cpp) ----
    int32_t row_find(int32_t column, const String& text, int32_t length) const;
    int32_t row_find_wide(int32_t column, const String& text_wide, int32_t length) const;
    int32_t row_find_select(int32_t column, const String& text_wide, int32_t length);
    double column_sum(int32_t column) const;
    double column_bytes_sum(int32_t column) const;
    int32_t column_checked_sum(int32_t column) const;
    bool column_date_range(int32_t column, DateTime& earliest, DateTime& latest) const;
    bool column_texts_get(int32_t column, String& out_wide);
    void column_copy_to_clipboard(int32_t column);
    bool column_has_wide(int32_t column) const;
    bool rows_paste(int32_t column);
    String statistics_text_get();
    void statistics_show();
    void row_jump();
    void row_jump_to(int32_t row_number);
    int32_t column_trim(int32_t column, int32_t& removed, uint32_t trim_flags);
    void column_trim_dialog(int32_t column);
    void column_fill(int32_t column);
    // Fills the column with text, sequential numbers or GUIDs (content 0, 1, 2) in scope 0 all, 1 blank,
    // 2 non-blank cells; the number of cells changed.
    int32_t column_fill_apply(
        int32_t column, int32_t content, const String& text_wide, int64_t first_number, int32_t scope);
    void column_reset(int32_t column);
    int32_t table_search(bool new_search);
    void search_flags_set(uint32_t flags) { m_search_flags = flags; }
    static String& table_search_text();
    int32_t column_search(int32_t column, bool continue_search);
    int32_t search_column_get() const { return m_search_column; }
    int32_t search_position_get() const { return m_search_position; }
    // The asking side of row_jump, table_search, column_search, column_trim_dialog and column_fill: defined
    // by the dialogs (table_tool_dialogs.cpp), which reach them through the dialog hooks.
    void row_jump_ask();
    int32_t table_search_ask(bool new_search);
    int32_t column_search_ask(int32_t column, bool continue_search);
    void column_trim_ask(int32_t column);
    void column_fill_ask(int32_t column);
    // Removes white space from a cell's text by the trim flags; the characters removed.
    int32_t cell_trim(int32_t row, int32_t column, uint32_t trim_flags);
    // ---- Drop-down cell editors (table_dropdown.cpp) ----
    // Gives the column a drop-down editor (the table owns the template; null removes it).
    bool column_dropdown_set(int32_t column, std::unique_ptr<ComboboxControl> dropdown);
    ComboboxControl* column_dropdown_get(int32_t column) const;
    // The column's drop-down editor takes only its entries (no typing).
    bool column_dropdown_list_only(int32_t column) const;
    // The column is a text column whose drop-down stores its entries' positions, ids or aliases rather
    // than their texts: its cells' values (and CSV fields) are those.
    bool column_stores_dropdown_value(int32_t column) const;
    // The id of the drop-down entry whose text is the cell's text; -1 without a cell, editor or match.
    int32_t cell_list_value_get(int32_t row, int32_t column) const;
    // The cell read as a date and time; false when it holds no valid date.
    bool cell_date_get(int32_t row, int32_t column, DateTime& out) const;
    bool cell_date_set(int32_t row, int32_t column, const DateTime& value);
    // Asked before a tool changes a column (true refuses; a running edit ends with commit) and told the
    // number of cells it changed (the edit starts again at the focus cell).
    virtual bool command_before(int32_t command, int32_t column, const String& name);
    virtual void command_after(int32_t command, int32_t column, int32_t changed);
    // The tools' dialogs and messages go through these, so a derived table (or a test) can drive them.
    // tool_dialog_make gives null for the dialogs' own tool dialog.
    virtual TableToolDialogPtr tool_dialog_make();
    // Shows a message (UTF-16) under a narrow caption with the answers given (none: OK alone); the index
    // of the answer chosen.
    virtual int32_t tool_message_show(const String& caption, const String& text_wide, uint32_t icon_flags,
        const std::vector<String>& answers = {});
    void diagnostics_write(String& out) const;

protected:
    // The fitted widths for a view of the width (measured first when they are stale).
    void columns_fitted_apply(int32_t view_width);
    // The widest text of the column and the margins at its sides.
    int32_t column_text_room_get(int32_t column);
    bool window_refuses(const std::function<bool(Window&)>& query);
    bool parents_refuse(const std::function<bool(Control&)>& query);
    void parents_tell(const std::function<void(Control&)>& tell);
    void changed_mark() { state_set(control_state::CONTENTS_CHANGED, true); }
    void order_reset_checked();
    // True when the order map holds every row in storage order.
    bool order_is_storage_order() const;
    // Puts every row in storage order, display positions too.
    void order_storage_set();
    // The order map from the sort columns given (-1: none), the summary row last among the visible
    // rows and the hidden rows after them; display positions too.
    void order_sorted_set(int32_t primary, int32_t secondary);
    String sort_text_get(int32_t row, int32_t column, int32_t kind) const;
    // The cell as it is or, for a row waiting for its cells, as the owner would fill it (in scratch).
    const TableCell* cell_peek(int32_t row, int32_t column, TableCell& scratch) const;
    // Makes a provided row's cells: the columns' defaults, then the owner's data.
    void row_provided_fill(int32_t row, int32_t source);
    // cell_text_set_wide for count UTF-16 units that need not be a String's.
    bool cell_text_set_units(int32_t row, int32_t column, const char16_t* units, int32_t count);
    String narrow_from_wide(const String& wide) const;
    String wide_from_narrow(const String& narrow) const;
    String narrow_from_wide(const TableText& wide) const;
    String wide_from_narrow(const TableText& narrow) const;
    void headers_place();
    // Gives every cell control its cell's rectangle, or an empty one out of view.
    void cell_controls_place();
    void cell_control_make(int32_t row, int32_t column);
    // The cell of the table's control that holds control (itself or one of its subcontrols).
    bool cell_of_inner_control(const Control* control, int32_t& row, int32_t& column) const;
    // A radio control of a control column was checked or unchecked: the column keeps one checked row.
    void radio_column_follow(int32_t row, int32_t column, bool checked);
    void subcontrols_link_headers();
    bool column_dividers_on() const;
    bool row_dividers_on() const;
    bool alternating_rows_on() const;
    int32_t row_divider_height_get();
    void row_select_notify(int32_t row, bool selected);

    Deque<TableColumn> m_columns;
    TableRowStore m_rows; // each row's record and cells
    TableRowOrder m_order; // display position -> row
    ScrollbarControl m_vertical_bar;
    ScrollbarControl m_horizontal_bar;

    bool m_auto_refresh = true;
    double m_text_margin = 0.1;
    int32_t m_column_dividers = 1;
    bool m_save_widths = true;
    TableWidthsOrigin m_widths_origin = TABLE_WIDTHS_DEFAULT;
    bool m_fitted_stale = true; // the fitted widths are measured again at the next layout
    int32_t m_fitted_view_width = -1; // the view's width the fitted widths were shared out for
    int32_t m_rows_wanted = 4;
    int32_t m_double_click_command = 0;
    int32_t m_pressed_row = -1;
    bool m_background_only = false;
    int32_t m_duplicate_placement = 1;
    int32_t m_focus_row = -1;
    int32_t m_focus_column = -1;
    int32_t m_header_height = 0;
    int32_t m_hot_row = -1;
    int32_t m_hot_column = -1;
    int32_t m_disabling_column = -1;
    int32_t m_new_row_focus_column = 0;
    int32_t m_type_ahead_column = -1;
    int32_t m_file_drop_column = -1;
    int32_t m_full_rows_visible = 0;
    int32_t m_rows_visible = 0;
    int32_t m_row_divider_height = 0;
    int32_t m_row_height = 1;
    int32_t m_new_row_value = int32_t(0x80000000);
    int32_t m_visible_row_count = 0;
    int32_t m_scroll_x = 0;
    int32_t m_selection_mode = 0;
    int32_t m_column_gap = 2147483647;
    bool m_primary_ascending = true;
    bool m_secondary_flag = false;
    int32_t m_primary_sort = -1;
    int32_t m_secondary_sort = -1;
    int32_t m_fallback_secondary = -1;
    bool m_dual_sorting = false;
    bool m_tab_through = false;
    int32_t m_value_mode = 0;
    int32_t m_text_encoding = 0;
    uint32_t m_table_flags = 0;
    int32_t m_top_row = 0;
    int32_t m_alternating_rows = 1;
    int32_t m_row_dividers = 1;
    int32_t m_summary_row = -1;
    String m_empty_text;
    bool m_empty_text_wide = false;
    int32_t m_picked_row = -1;
    int32_t m_picked_column = -1;
    bool m_bars_updating = false;
    bool m_in_focus_set = false;
    bool m_in_cell_select = false;
    std::unique_ptr<Control> m_editor; // kept between edits; in use while m_editing
    const ComboboxControl* m_editor_template = nullptr; // the drop-down m_editor was copied from
    bool m_editing = false;
    bool m_range_to_say = false; // the edit's number was refused: its column's range is said
    bool m_refused = false; // the last commit refused the typed number and left the cell as it was
    String m_refused_text; // what was typed, for the editor that Enter opens again
    int32_t m_edit_lock = 0;

    // Commands, menus, feature buttons, mouse and tools.
    int32_t m_context_row = -1;
    int32_t m_context_column = -1;
    int32_t m_context_menu_layout = 0;
    uint32_t m_more_flags = 0;
    int32_t m_bookmark_row = -1;
    int32_t m_bookmark_column = -1;
    std::vector<FeatureButton> m_feature_buttons;
    double m_feature_font_scale = 1.0;
    std::unique_ptr<ButtonControl> m_help_button;
    int32_t m_resized_column = -1;
    int32_t m_resize_anchor_x = 0;
    int32_t m_cursor_before_resize = -1;
    int32_t m_right_click_action = 0;
    int32_t m_drag_format = -32768;
    int32_t m_drag_column = -1;
    int32_t m_drag_row = -1;
    int32_t m_drag_selection_end = -1;
    uint32_t m_drag_tick = 0;
    uint32_t m_search_flags = 0;
    int32_t m_search_column = -1;
    int32_t m_search_position = -1;
    int32_t m_search_match_row = -1;
    int32_t m_search_offset = 0; // the end of the last match in its row
    bool m_edit_before_command = false;
    bool m_left_held = false;
    bool m_drag_armed = false;
    bool m_drag_sweep = false;
    uint32_t m_drag_effects = 1; // copy
    Point m_pointer { 0, 0 };
    int32_t feature_row_height_get();
    void feature_buttons_place();
    int32_t position_at_y(int32_t y);
    void ticks_release();
    // Writes a committed narrow text into a cell and tells the owner, when it changed.
    void narrow_text_commit(int32_t row, int32_t column, const String& text);
    // Enter in the editor: the edit ends with commit; a number the column refused is typed again over
    // its text, which the editor opens with, selected, after the range has been said.
    void cell_edit_enter();
    void drag_selection_follow(int32_t position);
    // A one-field prompt (UTF-16 text in and out); false when cancelled.
    bool text_prompt(const char* title, const char* prompt, const char* label, String& text_wide);
    // Each row that counts in the column tools: neither hidden nor the summary row.
    void counted_rows_visit(const std::function<void(int32_t row)>& visit) const;
    // The value of a text cell through its column's drop-down by the drop-down's storage mode; false
    // when the column has none or stores text.
    bool dropdown_value_get(int32_t row, int32_t column, Var& out) const;
    bool dropdown_value_set(int32_t row, int32_t column, const Var& value);

protected:
    // The tick count the drag selection's scrolling steps by.
    virtual uint32_t tick_now() const;
    // Adds dropped (or browsed, or pasted) files as rows, folders by the files in them; a derived
    // table's files_drop_hook_wide may call it with the files it keeps.
    bool paths_drop_wide(const std::vector<String>& paths_wide);
};
