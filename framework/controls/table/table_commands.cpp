// TableControl: the commands a user can send outside direct editing, the context menu with its column,
// options and tools parts, bookmarks, and the feature buttons below the grid with the help button.

#include "framework/controls/table/table_commands.h"

#include "framework/controls/dialog_hooks.h"
#include "framework/controls/table/table.h"
#include "framework/controls/window.h"
#include "framework/desktop/clipboard.h"
#include "framework/drawing/stock_images.h"
#include "framework/window/menu.h"

#include <climits>
#include <string>

using namespace table_command;

namespace {

// Menu building and command handling meet in the context cell. context_menu_options works out
// which cell or column header lies under the point, stores it in m_context_row and
// m_context_column, and fills the menu by calling the column, options and tools builders. A chosen
// entry comes back as an id to command_handle, which reads the stored column and passes the work
// on. Feature buttons send the same ids, so a button and a menu entry run the same code. The table
// owns its buttons and keeps their enabled state in step with selection, rows and focus through
// feature_buttons_update.
bool point_given(Point point)
{
    return point.x != POINT_NONE && point.y != POINT_NONE;
}

// Works from the end and stops at the first option that is not a separator, so separators between
// groups stay. A menu holding only separators ends up empty.
void trailing_separators_remove(Menu& menu)
{
    while (menu.count() > 0 && menu.is_separator(menu.count() - 1))
        menu.option_remove(menu.count() - 1);
}

// Removes the submenu option at the index when its submenu holds nothing; true when it was removed.
bool empty_submenu_remove(Menu& menu, int32_t index)
{
    MenuOption* option = menu.option_get(index);
    // An index without an option, or an option without a submenu, leaves the menu unchanged.
    if (!option || !option->submenu || option->submenu->count() > 0)
        return false;
    menu.option_remove(index);
    return true;
}

} // namespace

// ---- Bookmarks, clipboard, dividers ----

void TableControl::bookmark_set()
{
    // Without a valid focus cell the earlier bookmark is kept rather than cleared.
    if (!focus_cell_valid())
        return;
    m_bookmark_row = m_focus_row;
    m_bookmark_column = m_focus_column;
}

// Returns false without moving when the bookmark no longer names a cell in the table, for instance
// after its row was deleted and the table became shorter.
bool TableControl::bookmark_return()
{
    if (!cell_in_range(m_bookmark_row, m_bookmark_column))
        return false;
    // The focus is already on the bookmark, but the user may have scrolled away from it, so the
    // cell is only brought back into view.
    if (m_bookmark_row == m_focus_row && m_bookmark_column == m_focus_column) {
        cell_scroll_into_view(m_bookmark_row, m_bookmark_column, 0);
        return true;
    }
    return focus_cell_set(m_bookmark_row, m_bookmark_column, 0);
}

void TableControl::cell_text_copy_to_clipboard()
{
    // m_context_row holds the position that cell_at_point reported, not a row index, so row_at
    // must translate it before the cell is fetched. In a sorted table the two can differ.
    const int32_t row = row_at(m_context_row);
    const TableCell* cell = cell_get(row, m_context_column);
    if (!cell)
        return;
    // Wide and narrow text are stored differently in the cell, so each goes to its matching
    // clipboard call. The results are dropped, and a failed copy goes unreported.
    if (cell->wide_is())
        (void)wnd::clipboard_unicode_text_set(cell->text.string_get(), 0);
    else
        (void)wnd::clipboard_text_set(cell->text.string_get(), 0);
}

// The layout has to come first, so that scrolling to the focus row works with the new row
// geometry. The repaint then shows the final state.
void TableControl::row_dividers_apply()
{
    relayout(0);
    focus_row_scroll_into_view(0);
    invalidate();
}

// ---- Commands ----

bool TableControl::command_handle(int32_t id)
{
    // This is the column from the last context menu, not the focus column. It is -1 when that menu
    // was opened away from cells and headers, so the column methods called below can be handed -1.
    const int32_t column = m_context_column;
    switch (id) {
    // For rows_select_all the first argument picks selecting or clearing. The second is true just
    // for the commands whose ids name both directions, here and at SELECT_OR_DESELECT_ALL, and
    // false for the plain ones.
    case DESELECT_OR_SELECT_ALL:
        rows_select_all(false, true);
        return true;
    case WIDTHS_DEFAULT:
        columns_autosize(0);
        return true;
    case BOOKMARK_RETURN:
        bookmark_return();
        return true;
    case BOOKMARK_SET:
        bookmark_set();
        return true;
    case SORT_ASCENDING:
        sort_set(column, true, true);
        return true;
    case SORT_DESCENDING:
        sort_set(column, false, true);
        return true;
    case WIDTH_MINIMIZE:
        column_width_reset(column, 0);
        return true;
    case WIDTHS_MINIMIZE:
        column_widths_reset(0);
        return true;
    case UNSORT:
        sort_clear(0);
        return true;
    case UNSORT_COLUMN:
        // Clears only the sort level this column holds: 0x80 goes with the primary sort and 0x100
        // with the secondary. A column that holds neither, or a context column of -1, falls
        // through to the general sort_clear(0). The test for -1 matters because a sort field may
        // itself be -1 when unset.
        if (column >= 0 && column == m_primary_sort)
            sort_clear(0x80);
        else if (column >= 0 && column == m_secondary_sort)
            sort_clear(0x100);
        else
            sort_clear(0);
        return true;
    case ROW_ADD:
        // A hidden table adds no row, yet the command still counts as handled and is not passed
        // on.
        if (visible_get())
            row_add();
        return true;
    case ROW_DELETE:
        selected_rows_delete(0);
        return true;
    case ROWS_DELETE_ALL:
        rows_delete_all(table_delete::ASK);
        return true;
    case STATISTICS:
        statistics_show();
        return true;
    case DESELECT_ALL:
        rows_select_all(false, false);
        return true;
    case COLUMN_HIDE_TOGGLE:
        // The menu's check options are bound to the columns' hidden fields and have already toggled
        // them; carry the change out for each column that differs from its header.
        for (int32_t c = 0; c < column_count_get(); ++c) {
            TableColumn* record = m_columns.at(c);
            // The field already holds the new state, so it is put back before the change is made.
            // If the user just ticked a column, hidden reads true, is reset to false, and
            // column_hidden_set(c, true) then finds a real change to carry out.
            const bool wanted = record->hidden;
            record->hidden = !wanted;
            column_hidden_set(c, wanted);
        }
        return true;
    case CELL_COPY:
        cell_text_copy_to_clipboard();
        return true;
    case CHECK_ALL:
        // The second argument of column_check_all is the action: 2 checks, 0 unchecks and 1, used
        // by TOGGLE_ALL, inverts.
        column_check_all(column, 2);
        return true;
    case UNCHECK_ALL:
        column_check_all(column, 0);
        return true;
    case SELECT_OR_DESELECT_ALL:
    case SELECT_OR_DESELECT_ALL_2:
        rows_select_all(true, true);
        return true;
    case SELECT_ALL:
        rows_select_all(true, false);
        return true;
    case COLUMN_FILL:
        column_fill(column);
        return true;
    case CSV_IMPORT:
    case CSV_EXPORT:
    case HTML_EXPORT:
        // The file transfers ask for a file through the dialogs; without them the owner window
        // receives the command next.
        if (const auto transfer = control_dialog_hooks().table_file_command)
            return transfer(*this, id);
        return false;
    case ROW_MOVE_UP:
        focus_row_move_up();
        return true;
    case ROW_MOVE_DOWN:
        focus_row_move_down();
        return true;
    case ROW_JUMP:
        row_jump();
        return true;
    case ROW_DUPLICATE:
        focus_row_duplicate();
        return true;
    case COLUMN_COPY:
        column_copy_to_clipboard(column);
        return true;
    case TOGGLE_ALL:
        column_check_all(column, 1);
        return true;
    case COLUMN_SEARCH:
        column_search(column, false);
        return true;
    case COLUMN_SEARCH_CONTINUE:
        column_search(column, true);
        return true;
    case ALTERNATING_ROWS:
        // The radio menu is bound to m_alternating_rows and has stored the choice already, so a
        // repaint is all that remains.
        invalidate();
        return true;
    case ROW_DIVIDERS:
        row_dividers_apply();
        return true;
    case TABLE_SEARCH:
        table_search(true);
        return true;
    case TABLE_SEARCH_CONTINUE:
        table_search(false);
        return true;
    case WIDTH_MAXIMIZE:
        column_autosize(column, 0);
        return true;
    case COLUMN_TRIM:
        column_trim_dialog(column);
        return true;
    case WIDTHS_MAXIMIZE:
        columns_fit_content(12);
        return true;
    case DUAL_SORTING:
        // The check option has already flipped m_dual_sorting, so false here means the user just
        // turned it off. The flag is raised again while sort_clear(0x100) drops the secondary
        // sort, so that call still runs under dual sorting, and is lowered afterwards. Turning the
        // option on needs no work.
        if (!m_dual_sorting) {
            m_dual_sorting = true;
            sort_clear(0x100);
            m_dual_sorting = false;
        }
        return true;
    case ROWS_PASTE:
        rows_paste(column);
        return true;
    case ALIGN_LEFT:
        // The codes 96, 97 and 98 for left, center and right must match the choices table in
        // column_options_menu_add, which uses them to mark the current alignment.
        column_alignment_set(column, 96);
        return true;
    case ALIGN_RIGHT:
        column_alignment_set(column, 98);
        return true;
    case ALIGN_CENTER:
        column_alignment_set(column, 97);
        return true;
    case COLUMN_RESET:
        column_reset(column);
        return true;
    case COMMAND_MENU_BUTTON:
        menu_button_show();
        return true;
    case FOCUS_CLEAR:
        // Only the row is dropped. m_focus_column keeps its value, and menu_button_show and
        // help_topic_adjust go on reading it.
        m_focus_row = -1;
        rows_select_all(false, false);
        invalidate();
        return true;
    default:
        break;
    }
    if (id >= SORT_KIND_FIRST && id <= SORT_KIND_LAST) {
        // The sort kind is the distance from SORT_KIND_FIRST, mirroring how
        // column_options_menu_add numbers its entries: SORT_KIND_FIRST + 1 comes back as kind 1,
        // "Numeric".
        column_sort_kind_set(column, id - SORT_KIND_FIRST);
        return true;
    }
    if (id >= FIT_FIRST && id <= FIT_LAST) {
        // The count starts at one, so FIT_FIRST passes 1 and FIT_FIRST + 2 passes 3.
        columns_fit(id - FIT_FIRST + 1, 0);
        return true;
    }
    // Ids the table does not know go to the base class, whose answer decides whether the command
    // counts as handled.
    return Control::command_handle(id);
}

// ---- The context menu ----

bool TableControl::context_menu_options(Menu& menu, Point point, int32_t request_flags)
{
    // A hidden table adds nothing and leaves the stored context cell as it was.
    if (!visible_get())
        return false;
    menu.separator_add();
    // Counts what the menu held before the table's own entries, leaving out a separator at the
    // end. With three earlier options and a new separator the count is 4 and before is 3; an empty
    // menu gives 0 whether or not a separator was added.
    const int32_t before
        = menu.count() > 0 && menu.is_separator(menu.count() - 1) ? menu.count() - 1 : menu.count();
    // Cleared first, so that a menu opened without a point, or over empty space, cannot act on the
    // cell of an earlier menu.
    m_context_row = -1;
    m_context_column = -1;
    bool on_header = false;
    bool on_cell = false;
    if (point_given(point)) {
        int32_t position = -1;
        int32_t column = -1;
        // Cells are tried first. Only a point that hits no cell is tested against the header band.
        if (cell_at_point(point, position, column)) {
            m_context_row = position;
            m_context_column = column;
            on_cell = true;
        } else {
            const Rect& content = content_rect_get();
            column = column_at_point(point);
            // The band includes its top edge and excludes its bottom: with content.top at 50 and a
            // header height of 20, y from 50 to 69 counts as header.
            if (column >= 0 && point.y >= content.top && point.y < content.top + m_header_height) {
                m_context_column = column;
                on_header = true;
            }
        }
    }
    // Decides whether the tools go straight into this menu or into a submenu. Layout 2 puts them
    // inline in any case. Layout 1 does so only when the menu was empty beforehand and the point
    // is not on a header, which keeps long menus short. Request flags of 0 also put them inline,
    // whatever the layout.
    const bool tools_inline = m_context_menu_layout == 2
        || (m_context_menu_layout == 1 && before == 0 && !on_header) || request_flags == 0;
    Window* window = window_get();
    // The window is called at four points, before the cell, row and options parts and at the end,
    // so the order of these calls fixes where in the sequence it can act.
    if (window)
        window->table_menu_cells(this);
    if (on_header) {
        column_menu_add(menu, m_context_column);
        menu.separator_add();
    }
    if (window)
        window->table_menu_rows(this);
    // Null when the point gave no column, so each use below tests it first.
    const TableColumn* context = column_get(m_context_column);
    if (on_cell && context && context->type == TABLE_COLUMN_TEXT
        && (context->flags & table_column_flag::READ_ONLY_TEXT))
        menu.option_add("Copy cell text", CELL_COPY, nullptr, 0);
    if (enabled_get()) {
        const int32_t selected = selected_rows_count();
        if (m_table_flags & table_flag::ADD_ROWS)
            menu.option_add("Add row", ROW_ADD, nullptr, 0);
        // The wording follows the selection: one selected row gives "Delete row", two or more give
        // "Delete rows".
        if ((m_table_flags & table_flag::DELETE_ROWS) && selection_exists())
            menu.option_add(selected >= 2 ? "Delete rows" : "Delete row", ROW_DELETE, nullptr, 0);
        if (!on_header && m_primary_sort >= 0)
            menu.option_add("Don't sort rows", UNSORT, nullptr, 0);
        if ((m_table_flags & table_flag::DUPLICATE_ROWS) && focus_cell_valid())
            menu.option_add("Duplicate row", ROW_DUPLICATE, nullptr, 0);
        // Moving is offered only while no primary sort is set, because a sort decides the row
        // order itself.
        if ((m_table_flags & table_flag::MOVE_ROWS) && m_primary_sort < 0 && focus_cell_valid()) {
            menu.option_add("Move row up\tAlt+Up", ROW_MOVE_UP, nullptr, 0);
            menu.option_add("Move row down\tAlt+Down", ROW_MOVE_DOWN, nullptr, 0);
        }
        if (row_count_get() > 1
            && (m_selection_mode == 2 || (context && (context->flags & table_column_flag::SELECT_MANY)))) {
            // Each entry appears only when it would change something. With 10 visible rows, none
            // selected offers just "Select all rows", 3 selected offers both, and all 10 selected
            // offers just "Deselect all rows", unless NO_DESELECT_ALL suppresses it.
            if (selected > 0 && !(m_table_flags & table_flag::NO_DESELECT_ALL))
                menu.option_add("Deselect all rows", DESELECT_ALL, nullptr, 0);
            if (selected < m_visible_row_count)
                menu.option_add("Select all rows", SELECT_ALL, nullptr, 0);
        }
        if (tools_inline) {
            table_tools_menu_add(menu);
            trailing_separators_remove(menu);
        }
    }
    if (window)
        window->table_menu_options(this);
    menu.separator_add();
    Menu* options = menu.submenu_add("Table options", nullptr, 0);
    if (options) {
        table_options_menu_add(*options);
        // The submenu is the last option at this point, since its builder adds to the submenu and
        // not to the outer menu. Adding to the outer menu in between would make count() - 1 name
        // the wrong option.
        empty_submenu_remove(menu, menu.count() - 1);
    }
    if (!tools_inline) {
        Menu* tools = menu.submenu_add("Table tools", nullptr, 0);
        if (tools) {
            table_tools_menu_add(*tools);
            // The tools pointer may be used only if the submenu was kept, because removal takes
            // away the option that holds it.
            if (!empty_submenu_remove(menu, menu.count() - 1))
                tools->sort(1, INT32_MAX, nullptr, false);
        }
    }
    if (window)
        window->table_menu_end(this);
    return false;
}

// Adds the entries for one column, each limited by the column's type, its flags and the number of
// visible rows. Bulk entries such as fill, trim and reset need at least two visible rows. An
// invalid column adds nothing.
void TableControl::column_menu_add(Menu& menu, int32_t column)
{
    const TableColumn* record = column_get(column);
    if (!record)
        return;
    const int32_t visible = m_visible_row_count;
    const uint32_t flags = record->flags;
    const int32_t type = record->type;
    const bool text = type == TABLE_COLUMN_TEXT;
    const bool number = type == TABLE_COLUMN_NUMBER;
    // READ_ONLY_TEXT is looked at only for text columns; a number column counts as editable here
    // whatever its flags.
    const bool editable_text = (text && !(flags & table_column_flag::READ_ONLY_TEXT)) || number;
    menu.separator_add();
    if (visible > 0) {
        if (column_sortable(column)) {
            if (MenuOption* up = menu.option_add("Sort ascending", SORT_ASCENDING, nullptr, 0))
                up->value = 49;
            if (MenuOption* down = menu.option_add("Sort descending", SORT_DESCENDING, nullptr, 0))
                down->value = 45;
        }
        // The secondary sort counts only while dual sorting is on. UNSORT_COLUMN then clears just
        // the level this column holds.
        if (column == m_primary_sort || (m_dual_sorting && column == m_secondary_sort))
            menu.option_add("Don't sort rows", UNSORT_COLUMN, nullptr, 0);
    }
    if (type != TABLE_COLUMN_CHECKBOX && type != TABLE_COLUMN_GLYPH)
        menu.option_add("Column width: maximize", WIDTH_MAXIMIZE, nullptr, 0);
    menu.option_add("Column width: minimize", WIDTH_MINIMIZE, nullptr, 0);
    if (visible > 0 && !(flags & table_column_flag::NO_COPY) && (text || number))
        menu.option_add("Copy entire column to clipboard", COLUMN_COPY, nullptr, 0);
    if (column_is_checkbox(column) && visible > 0) {
        menu.option_add("Check all", CHECK_ALL, nullptr, 0);
        menu.option_add("Uncheck all", UNCHECK_ALL, nullptr, 0);
        menu.option_add("Toggle all", TOGGLE_ALL, nullptr, 0);
    }
    if (editable_text && (m_table_flags & table_flag::PASTE_ROWS) && wnd::clipboard_text_available())
        menu.option_add("Paste new rows", ROWS_PASTE, nullptr, 0);
    const bool read_only = text && (flags & table_column_flag::READ_ONLY_TEXT);
    // A read-only text column can be searched only when the table has a selection mode other than
    // 0. Editable text columns have no such condition.
    if (text && !(flags & table_column_flag::NO_SEARCH) && (!read_only || m_selection_mode != 0)
        && visible > 1) {
        menu.option_add("Search column", COLUMN_SEARCH, nullptr, 0);
        // Continuing is offered only when an earlier search has left a position to go on from.
        if (m_search_position >= 0) {
            const char* keys = (m_table_flags & table_flag::NO_SEARCH_KEYS) ? "" : "\tCtrl+N";
            menu.option_add(String("Search column/continue") + keys, COLUMN_SEARCH_CONTINUE, nullptr, 0);
        }
    }
    if (editable_text && visible > 1) {
        if (!(flags & table_column_flag::NO_FILL))
            menu.option_add("Set entire column", COLUMN_FILL, nullptr, 0);
        // Number columns and columns whose dropdown accepts only listed values are left out, as
        // trimming applies to freely typed text.
        if (!number && !column_dropdown_list_only(column))
            menu.option_add("Trim column whitespace", COLUMN_TRIM, nullptr, 0);
    }
    if ((flags & table_column_flag::RESETTABLE) && visible > 1)
        menu.option_add("Reset entire column", COLUMN_RESET, nullptr, 0);
    column_menu_hook(menu, column);
    // With this flag the options go directly into the column menu, so there is no submenu to check
    // for emptiness.
    if (m_table_flags & table_flag::COLUMN_OPTIONS_INLINE) {
        column_options_menu_add(menu, column);
        return;
    }
    if (Menu* options = menu.submenu_add("Column options", nullptr, 0)) {
        column_options_menu_add(*options, column);
        empty_submenu_remove(menu, menu.count() - 1);
    }
}

void TableControl::column_options_menu_add(Menu& menu, int32_t column)
{
    const TableColumn* record = column_get(column);
    if (!record)
        return;
    if (record->flags & table_column_flag::ALIGNMENT_MENU) {
        if (Menu* alignment = menu.submenu_add("Alignment", nullptr, 0)) {
            const int32_t code = record->alignment_get();
            // The current code is compared with each choice, so at most one entry is marked. An
            // alignment outside 96 to 98 leaves all three unmarked.
            static const struct {
                const char* text;
                int32_t id;
                int32_t code;
            } choices[] = { { "Left", ALIGN_LEFT, 96 }, { "Center", ALIGN_CENTER, 97 },
                { "Right", ALIGN_RIGHT, 98 } };
            for (const auto& choice : choices)
                if (MenuOption* option
                    = alignment->radio_option_add(choice.text, choice.id, 0, MENU_OPTION_RADIO_COMMAND))
                    option->checked_set(choice.code == code);
        }
    }
    if (record->flags & table_column_flag::SORT_METHOD_MENU) {
        if (Menu* kinds = menu.submenu_add("Sort method", nullptr, 0)) {
            // The position in this list is the sort kind itself. Reordering the names would attach
            // them to the wrong kinds, and a new name also needs the loop limit raised and an id
            // within the range command_handle accepts.
            static const char* const names[] = { "Alphabetical", "Numeric", "Date/time",
                "Numeric, blanks first", "Case sensitive", "Memory size" };
            for (int32_t kind = 0; kind < 6; ++kind)
                if (MenuOption* option = kinds->radio_option_add(
                        names[kind], SORT_KIND_FIRST + kind, 0, MENU_OPTION_RADIO_COMMAND))
                    option->checked_set(kind == record->sort_kind);
        }
    }
    // Runs last, so its additions follow the built-in options. It can also fill a submenu that
    // would otherwise be empty and be removed by column_menu_add.
    column_options_hook(menu, column);
}

void TableControl::table_options_menu_add(Menu& menu)
{
    if (m_table_flags & table_flag::HIDE_COLUMNS) {
        if (Menu* hide = menu.submenu_add("Hide columns", nullptr, 0)) {
            for (int32_t c = 0; c < column_count_get(); ++c) {
                TableColumn* record = m_columns.at(c);
                if (record->flags & table_column_flag::COLLAPSED)
                    continue;
                // The option is bound to the column's own hidden field, so the menu changes that
                // field before the command arrives. The column record therefore has to outlive the
                // menu.
                if (MenuOption* option = hide->check_option_add(
                        column_title_get(c), COLUMN_HIDE_TOGGLE, &record->hidden, MENU_OPTION_WIDE))
                    option->command_argument = c;
            }
        }
    }
    // The second value of each pair is what gets stored in the bound field, so the order shown is
    // not numeric: choosing "Enabled" stores 2 and "Disabled" stores 0. The entry with a null text
    // ends the list.
    static const MenuRadioChoice alternating[]
        = { { "Default", 1 }, { "Enabled", 2 }, { "Disabled", 0 }, { nullptr, 0 } };
    menu.radio_submenu_add("Alternating rows", &m_alternating_rows, ALTERNATING_ROWS, nullptr, alternating);
    static const MenuRadioChoice dividers[]
        = { { "Default", 1 }, { "Visible", 2 }, { "Hidden", 0 }, { nullptr, 0 } };
    menu.radio_submenu_add("Row dividers", &m_row_dividers, ROW_DIVIDERS, nullptr, dividers);
    if (!(m_table_flags & table_flag::NO_TAB_THROUGH_OPTION))
        menu.check_option_add("Tab through cells", TAB_THROUGH, &m_tab_through, 0);
    if (m_table_flags & table_flag::DUAL_SORT_OPTION)
        menu.check_option_add("Dual column sorting", DUAL_SORTING, &m_dual_sorting, 0);
}

// Fills either the context menu itself or the "Table tools" submenu, as context_menu_options
// decides. It adds no separators, and tidying up is left to the caller.
void TableControl::table_tools_menu_add(Menu& menu)
{
    // The same range test as in bookmark_return, so the entry is offered only when the jump has a
    // cell to go to.
    if (cell_in_range(m_bookmark_row, m_bookmark_column))
        menu.option_add("Bookmark-return", BOOKMARK_RETURN, nullptr, 0);
    if (focus_cell_valid())
        menu.option_add("Bookmark-set", BOOKMARK_SET, nullptr, 0);
    if (enabled_get() && !(m_more_flags & 0x1) && m_visible_row_count > 1)
        menu.option_add("Jump to row", ROW_JUMP, nullptr, 0);
    menu.option_add("Column widths: default", WIDTHS_DEFAULT, nullptr, 0);
    menu.option_add("Column widths: maximize", WIDTHS_MAXIMIZE, nullptr, 0);
    menu.option_add("Column widths: minimize", WIDTHS_MINIMIZE, nullptr, 0);
    if (row_count_get() > 0)
        menu.option_add("Statistics", STATISTICS, nullptr, 0);
    // Everything above leaves the rows as they are and is available in a disabled table too.
    // Deleting, importing and exporting below are kept for an enabled one.
    if (!enabled_get())
        return;
    if ((m_table_flags & table_flag::DELETE_ROWS) && row_count_get() > 1)
        menu.option_add("Delete all rows", ROWS_DELETE_ALL, nullptr, 0);
    if (m_table_flags & table_flag::CSV_IMPORT)
        menu.option_add("Import from CSV file", CSV_IMPORT, nullptr, 0);
    if (row_count_get() > 0) {
        if (!(m_table_flags & table_flag::NO_CSV_EXPORT))
            menu.option_add("Export to CSV file", CSV_EXPORT, nullptr, 0);
        if (!(m_table_flags & table_flag::NO_HTML_EXPORT))
            menu.option_add("Export to HTML file", HTML_EXPORT, nullptr, 0);
    }
}

bool TableControl::menu_button_show()
{
    // In selection mode 0 with a valid focus column, the menu opens at the middle of that column's
    // header: edges 100 and 199 give x = 149 by integer division. Otherwise it opens at the
    // table's lower right corner with POINT_NONE, the value point_given treats as no position.
    if (m_selection_mode == 0 && column_get(m_focus_column)) {
        const Rect& header = m_columns.at(m_focus_column)->header.bounds_get();
        const Point centre { (header.left + header.right) / 2, (header.top + header.bottom) / 2 };
        return context_menu_show(centre, centre, 0);
    }
    return context_menu_show({ POINT_NONE, POINT_NONE }, { bounds_get().right, bounds_get().bottom }, 0x180);
}

bool TableControl::help_topic_adjust(String& document, String& topic)
{
    if (const TableColumn* record = column_get(m_focus_column)) {
        const String& own = record->header.help_topic_get();
        // The focused column's own topic replaces only an empty topic or the table's general one.
        // A more specific topic chosen elsewhere is left alone and goes on to the base class.
        if (!own.is_empty() && (topic.is_empty() || topic == help_topic_get())) {
            topic = own;
            return false;
        }
    }
    return Control::help_topic_adjust(document, topic);
}

// ---- Feature buttons ----

ButtonControl* TableControl::feature_button_add(const String& caption, int32_t command, const String& tip,
    const String& help_topic, uint32_t flags, CommandImage* image, const String& extra_tip)
{
    if (flags & table_feature::NARROW_MARGINS)
        flags |= 0x20;
    FeatureButton record;
    record.flags = flags;
    record.button = std::make_unique<ButtonControl>();
    // The raw pointer stays valid after the record is moved into the vector, and when the vector
    // grows, because only the unique_ptr moves and not the button. Callers may keep using the
    // returned button but do not own it.
    ButtonControl* button = record.button.get();
    button->window_set(window_get());
    button->text_set(caption.data());
    button->command_set(BUTTON_CLICK, command);
    if (!help_topic.is_empty())
        button->help_topic_set(String(), help_topic);
    button->state_set(control_state::OUTSIDE_FOCUS_CHAIN | control_state::FOCUS_ROOT, true);
    // Read once, when the button is created, so FEATURE_FOCUSABLE must be set on the table before
    // its buttons are added.
    if (m_table_flags & table_flag::FEATURE_FOCUSABLE)
        button->state_set(control_state::FOCUS_ROOT, false);
    if (image)
        button->image_set(image);
    button->font_scale_set(m_feature_font_scale);
    button->font_update();
    if (flags & table_feature::REPEATS)
        button->repeat_set(400, 180);
    // Only the left and right margins are replaced; top and bottom keep their values. NO_MARGINS
    // wins when both margin flags are given.
    const Margins& margins = button->caption_margins_get();
    if (flags & table_feature::NO_MARGINS)
        button->caption_margins_set(0, margins.top, 0, margins.bottom);
    else if (flags & table_feature::NARROW_MARGINS)
        button->caption_margins_set(0.25, margins.top, 0.25, margins.bottom);
    if (!tip.is_empty()) {
        // The balloon title is the caption without its backquote characters, so "`Add" is titled
        // "Add".
        std::string title;
        for (int32_t i = 0; i < caption.length(); ++i)
            if (caption.data()[i] != '`')
                title.push_back(caption.data()[i]);
        button->balloon_help_set(
            title.c_str(), tip.data(), extra_tip.is_empty() ? nullptr : extra_tip.data(), 0);
    }
    button->hidden_set(!visible_get());
    subcontrol_add(button);
    // The record has to be in the list before the update, which walks that list, or the new button
    // would start without its proper enabled state. The layout request then makes room for it.
    m_feature_buttons.push_back(std::move(record));
    feature_buttons_update();
    layout_request();
    return button;
}

void TableControl::add_row_button_add(int32_t kind)
{
    ButtonControl* button
        = feature_button_add("Add", ROW_ADD, "Add a new row to the table.", String(), 0, nullptr, String());
    if (kind == 1 || kind == 2)
        button->icon_set(2);
    m_table_flags |= 0x2804;
}

// The SELECTION flag keeps the button disabled while nothing is selected. Setting DELETE_ROWS also
// turns on the delete entries in the context and tools menus.
void TableControl::delete_row_button_add(int32_t kind)
{
    ButtonControl* button
        = feature_button_add("Delete", ROW_DELETE, "Delete the row with input focus from the table.",
            String(), table_feature::SELECTION, nullptr, String());
    if (kind == 1 || kind == 2)
        button->icon_set(3);
    m_table_flags |= table_flag::DELETE_ROWS;
}

// Kind 0 gives captions without icons, kinds 3 to 5 icons without captions, and other kinds both.
// Kind 5 also narrows the side margins. MOVE_ROWS makes the context menu offer the same two moves.
void TableControl::move_buttons_add(int32_t kind, uint32_t flags)
{
    const bool small = kind >= 3 && kind <= 5;
    const uint32_t button_flags = flags + (small ? 0x264u : 0x44u);
    ButtonControl* up = feature_button_add(small ? "" : "Move Up", ROW_MOVE_UP, "Move the current row up.",
        String(), button_flags, nullptr, String());
    ButtonControl* down = feature_button_add(small ? "" : "Move Down", ROW_MOVE_DOWN,
        "Move the current row down.", String(), button_flags, nullptr, String());
    if (kind != 0) {
        up->icon_set(35);
        down->icon_set(39);
    }
    if (kind == 5)
        for (ButtonControl* button : { up, down }) {
            const Margins& margins = button->caption_margins_get();
            button->caption_margins_set(0.25, margins.top, 0.25, margins.bottom);
        }
    m_table_flags |= table_flag::MOVE_ROWS;
}

void TableControl::help_feature_button_add(const String& topic)
{
    // The topic is set on the table as well as on the button, and help_topic_adjust compares
    // against it when deciding whether a focused column's topic may take over.
    help_topic_set(String(), topic);
    feature_button_add(
        "Help", COMMAND_CONTROL_HELP, "Open the help file.", topic, 0, stock_image_named("Help"), String());
}

void TableControl::menu_feature_button_add()
{
    ButtonControl* button
        = feature_button_add("", COMMAND_MENU_BUTTON, String(), String(), 0, nullptr, String());
    button->icon_set(77);
    button->state_set(control_state::WIDTH_MAXIMUM, true);
    const Margins& margins = button->caption_margins_get();
    button->caption_margins_set(0.2, margins.top, 0.2, margins.bottom);
}

ButtonControl* TableControl::feature_button_get(int32_t index) const
{
    return index >= 0 && index < feature_button_count() ? m_feature_buttons[size_t(index)].button.get()
                                                        : nullptr;
}

// An index out of range gives 0, the same answer as a button added without flags.
uint32_t TableControl::feature_button_flags_get(int32_t index) const
{
    return index >= 0 && index < feature_button_count() ? m_feature_buttons[size_t(index)].flags : 0;
}

void TableControl::feature_buttons_update()
{
    // While the table is disabled the buttons keep their last state; the rules are applied at the
    // next call after it is enabled again.
    if (!enabled_get() || m_feature_buttons.empty())
        return;
    const bool selection = selection_exists();
    const bool rows = row_count_get() > 0;
    const bool focus = focus_cell_valid();
    for (FeatureButton& record : m_feature_buttons) {
        // All conditions a button carries must hold together, and a button with none of the three
        // flags is enabled. A state set directly on a button from elsewhere lasts only until the
        // next call.
        bool enable = true;
        if ((record.flags & table_feature::SELECTION) && !selection)
            enable = false;
        if ((record.flags & table_feature::HAS_ROWS) && !rows)
            enable = false;
        if ((record.flags & table_feature::FOCUS_CELL) && !focus)
            enable = false;
        if (record.button->enabled_get() != enable)
            record.button->enabled_set(enable);
    }
}

// The tallest arranged button sets the height for the whole row. The result is 0 when there are no
// buttons or none is arranged.
int32_t TableControl::feature_row_height_get()
{
    int32_t height = 0;
    for (FeatureButton& record : m_feature_buttons)
        if (!(record.flags & table_feature::NOT_ARRANGED))
            height = std::max(height, record.button->height_preferred_get(0));
    return height;
}

void TableControl::feature_buttons_place()
{
    const Rect& b = bounds_get();
    const int32_t height = feature_row_height_get();
    int32_t x = b.left;
    for (FeatureButton& record : m_feature_buttons) {
        ButtonControl& button = *record.button;
        button.hidden_set(!visible_get());
        button.shown_set(visible_get());
        // Such a button follows the table's visibility but gets no rectangle and takes no space in
        // the row.
        if (record.flags & table_feature::NOT_ARRANGED)
            continue;
        // A button is at least as wide as the row is high, so one with only an icon does not
        // become narrower than a square.
        const int32_t width = std::max(height, button.width_preferred_get());
        // Edges are inclusive. With b.left at 10, a width of 50 and a padding of 4, the first
        // button covers x 10 to 59 and the next starts at 65. With a bottom of 299 and a height of
        // 20 it covers y 280 to 299.
        button.rect_set(Rect(x, b.bottom - height + 1, x + width - 1, b.bottom));
        x += width + padding_get() + 1;
    }
}

// ---- The help button ----

ButtonControl* TableControl::help_button_get()
{
    // Created on first request and then reused, so repeated calls return the same button. A button
    // made here alone has no icon or window yet; help_button_add supplies those.
    if (!m_help_button) {
        m_help_button = std::make_unique<ButtonControl>();
        m_help_button->state_set(
            control_state::FONT_FITS_WIDTH | control_state::OUTSIDE_FOCUS_CHAIN | control_state::FOCUS_ROOT,
            true);
        subcontrol_add(m_help_button.get());
        subcontrols_link_headers();
    }
    return m_help_button.get();
}

ButtonControl* TableControl::help_button_add()
{
    // Noted before help_button_get, which would create the button. One that already exists is
    // returned unchanged, so settings made on it since are not overwritten.
    const bool had = m_help_button != nullptr;
    ButtonControl* button = help_button_get();
    if (had)
        return button;
    // Its click reaches child_button_clicked, which asks help_button_clicked before opening the menu.
    button->icon_set(77);
    button->caption_margins_set(0, 0, 0, 0);
    button->window_set(window_get());
    button->hidden_set(!visible_get());
    button->shown_set(visible_get());
    layout_request();
    return button;
}

void TableControl::help_button_remove()
{
    if (!m_help_button)
        return;
    // The button leaves the subcontrol list before it is destroyed, so the list is not left
    // pointing at a dead object. The headers are linked again once it is gone, and the layout
    // reclaims its place.
    subcontrol_remove(m_help_button.get());
    m_help_button.reset();
    subcontrols_link_headers();
    layout_request();
}

// The text is not remembered when there is no help button, so the button has to be added first.
// Removing the button loses the text with it.
void TableControl::help_button_balloon_text_set(const String& text)
{
    if (m_help_button)
        m_help_button->balloon_help_set(nullptr, text.data(), nullptr, 0);
}
