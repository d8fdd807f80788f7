// TableControl: the tools that ask the user first: the jump prompt, the table and column searches, the
// trim dialog and the fill dialog. The table reaches them through the controls' dialog hooks, which
// dialogs_install fills.

#include "framework/controls/check_box.h"
#include "framework/controls/editbox/combobox.h"
#include "framework/controls/editbox/editbox.h"
#include "framework/controls/editbox/static_editbox.h"
#include "framework/controls/groupbox.h"
#include "framework/controls/message_window.h"
#include "framework/controls/table/table.h"
#include "framework/controls/table/table_commands.h"
#include "framework/controls/text_view_window.h"
#include "framework/core/format.h"
#include "framework/core/number_text.h"
#include "framework/core/text_search.h"
#include "framework/desktop/clipboard.h"
#include "framework/desktop/message_pumps.h"
#include "framework/dialogs/builder/dialog_builder.h"
#include "framework/dialogs/text/search_replace_window.h"
#include "framework/dialogs/text/search_spec.h"
#include "framework/dialogs/windows/table_tool_dialog.h"
#include "framework/persistence/framework_folders.h"
#include "framework/persistence/ini_profile.h"
#include "framework/window/framework_worker.h"

#include <climits>

namespace {

// Asks the user for what a table tool needs, then runs the tool on the table and reports the
// outcome. The jump and the table search use text_prompt; trim and fill build their own dialogs,
// and all of these end in dialog_run, which adds the buttons and runs the window. The column
// search instead uses the shared search window and request. It keeps its place in
// m_search_position, m_search_match_row and m_search_offset, so that a later continuation goes on
// after the last match.
constexpr int32_t SEARCH_TEXT_MAX = 256;
constexpr int32_t FILL_TEXT_MAX = 4096;

String editbox_text_wide(const EditboxControl& box, const TableControl& table)
{
    (void)table;
    if (box.wide_is())
        return box.text_get();
    String out;
    const String narrow = box.text_get();
    // Each byte becomes one UTF-16 unit of the same value. The cast to uint8_t matters where char
    // is signed: byte 0xE9 becomes 0x00E9, while a sign-extended one would become 0xFFE9.
    for (int32_t i = 0; i < narrow.length(); ++i)
        out.append_wide_char(char16_t(uint8_t(narrow.data()[i])));
    return out;
}

// Ends the set-up every tool dialog shares (OK and Cancel, Escape cancels, no remembered values) and
// runs it; its result.
int32_t dialog_run(TableToolDialog& dialog, Control* focus, WindowBase* owner, const char* title)
{
    // Callers add their controls first, so the focus control exists by now and the standard
    // buttons come after the tool's own rows.
    dialog.builder_get().focus_control_set(focus);
    dialog.buttons_standard_add(standard_buttons::OK_DEFAULT);
    dialog.escape_closes_set(true);
    dialog.keep_values_set(true);
    return dialog.run_modal(owner, title);
}

// A "Leading:" or "Trailing:" choice of the trim dialog, starting at the stored choice.
ComboboxControl* trim_choice_add(
    DialogBuilder& builder, const char* label, const char* name, const char* side, int32_t stored)
{
    builder.label_add(ROW_NEW, label);
    ComboboxControl* choice = builder.combobox_fixed_add(0);
    choice->name_set(name);
    // The order of the entries is the meaning of the stored number: 0 ignore, 1 whole cell, 2 each
    // line. column_trim_ask turns the same numbers into trim flags, so both must change together.
    choice->entries_set_array({ "Ignore", string_format("Trim %s whitespace from each cell", side),
        string_format("Trim %s whitespace from each line of each cell", side) });
    // An INI value outside the list is pulled to its nearest end: 7 selects entry 2, -1 selects
    // entry 0.
    choice->entry_select(std::clamp(stored, 0, 2));
    return choice;
}

// The table's own dialog (a derived table or a test may give one), else a plain tool dialog.
TableToolDialogPtr tool_dialog_get(TableControl& table)
{
    TableToolDialogPtr dialog = table.tool_dialog_make();
    return dialog ? std::move(dialog) : TableToolDialogPtr(new TableToolDialog());
}

} // namespace

// text_wide is both the starting text and the result; it is overwritten only on OK, so a cancelled
// prompt leaves the caller's text alone. With a null label the edit box gets a row of its own
// instead of standing beside the label.
bool TableControl::text_prompt(const char* title, const char* prompt, const char* label, String& text_wide)
{
    TableToolDialogPtr dialog = tool_dialog_get(*this);
    DialogBuilder& builder = dialog->builder_get();
    builder.text_add(ROW_NEW, prompt);
    if (label)
        builder.label_add(ROW_NEW, label);
    EditboxControl* box = builder.editbox_wide_add(label ? 0 : ROW_NEW);
    box->name_set("text");
    box->limit_set(SEARCH_TEXT_MAX);
    box->text_set_wide(text_wide.data_wide());
    if (dialog_run(*dialog, box, window_get(), title) != DIALOG_RESULT_OK)
        return false;
    text_wide = editbox_text_wide(*box, *this);
    return true;
}

// ---- Jumping ----

void TableControl::row_jump_ask()
{
    const int32_t rows = row_count_get();
    if (rows == 0)
        return;
    // Repeats until a row in range is given or the prompt is cancelled. The text is declared
    // inside the loop, so each attempt starts empty.
    for (;;) {
        String text;
        if (!text_prompt("Jump To Row",
                string_format("Which row do you want to jump to (1-%d)?", rows).data(), "Row:", text))
            return;
        const int32_t value = text.to_int_wide();
        if (value >= 1 && value <= rows) {
            row_jump_to(value);
            return;
        }
        tool_message_show("Jump To Row", string_format_wide(u"The row must be between 1 and %d.", rows),
            message_flags::ICON_ERROR);
    }
}

// ---- Searching the table ----

int32_t TableControl::table_search_ask(bool new_search)
{
    // A reference to the table's own search text, so what is typed here is kept for the next call.
    // Accepting an empty text clears it, and the next call then asks again.
    String& search = table_search_text();
    bool ask = new_search || search.length_wide() == 0;
    for (;;) {
        if (ask) {
            if (!text_prompt("Search Table", "Enter the text to search for:", nullptr, search)
                || search.length_wide() == 0)
                return -1;
        }
        // The first pass may reuse the stored text without asking; a pass after "Revise" has to
        // show the prompt.
        ask = true;
        const int32_t rows = row_count_get();
        int32_t position = 0;
        int32_t column = 0;
        // Flag 0x1 searches by selected row and starts on the row after it. Otherwise the search
        // starts in the cell right after the focus cell, so repeating it moves on instead of
        // finding the same cell again.
        if (m_search_flags & 0x1) {
            position = selected_row_display_get() + 1;
        } else if (focus_cell_valid()) {
            position = row_display_position(m_focus_row);
            column = m_focus_column + 1;
        }
        // After the last column the search goes on in the next row. With 4 columns and the focus
        // in column 3, column becomes 4 and turns into column 0 one row down.
        if (column >= column_count_get()) {
            column = 0;
            ++position;
        }
        if (position >= rows || position < 0)
            position = 0;
        // Runs one step more than there are rows, so that the start row is visited again from
        // column 0 for the cells before the starting column. With 5 rows, position 3 and column 2
        // the order is 3 (from column 2), 4, 0, 1, 2, 3 (from column 0). The test on rows also
        // keeps an empty table away from the modulo.
        for (int32_t step = 0; step <= rows && rows > 0; ++step) {
            const int32_t p = (position + step) % rows;
            // p is a position in the display order and row is the record shown there; the cell
            // calls and the return value use row.
            const int32_t row = row_at(p);
            if (row_hidden_get(row))
                continue;
            for (int32_t c = step == 0 ? column : 0; c < column_count_get(); ++c) {
                // Flag 0x2 looks in text columns; without it only editable columns are searched.
                const bool looked_at = (m_search_flags & 0x2) ? m_columns.at(c)->type == TABLE_COLUMN_TEXT
                                                              : column_is_editable(c);
                if (!looked_at)
                    continue;
                if (!cell_text_get_wide(row, c).contains_wide_nocase(search))
                    continue;
                if (m_search_flags & 0x1)
                    selected_row_set(row);
                else
                    focus_cell_scroll_set(row, c, 0);
                return row;
            }
        }
        const std::vector<String> answers { "`Revise~!~Change the search text and try again.", "OK" };
        const String message
            = string_format_wide(u"No occurrences of \"%s\" were found.", search.data_wide());
        // Answer 0 is the first button, "Revise", which goes round the loop again; the other
        // answers end the search with -1.
        if (tool_message_show("Search", message, message_flags::ICON_INFORMATION, answers) != 0)
            return -1;
    }
}

// ---- Searching a column ----

// The column search runs the shared search request (the one every editbox's continue-search repeats)
// over the column's cells: a search focuses the first hit, a replacement asks in each cell's editor or
// rewrites the cells at once. Positions are in UTF-16 units: the cells are searched as UTF-16 texts.
int32_t TableControl::column_search_ask(int32_t column, bool continue_search)
{
    const TableColumn* record = column_get(column);
    if (!visible_get() || !record || row_count_get() == 0)
        return -1;
    const bool read_only
        = (record->type == TABLE_COLUMN_TEXT && (record->flags & table_column_flag::READ_ONLY_TEXT))
        || record->type == TABLE_COLUMN_NUMBER;
    const bool wide_column = record->all_wide_is() || column_has_wide(column);
    SearchSpec& spec = editbox_search_spec();
    String search_wide;
    spec.search_text_get_wide(search_wide, 0);
    // A continuation needs a text to look for and a position from an earlier search; without
    // either, the window opens as for a new search.
    const bool continuing = continue_search && search_wide.length_wide() > 0 && m_search_position >= 0;
    m_search_column = column;
    if (continuing) {
        // The request is shared and may last have served a column of the other kind, so its width
        // is set again for this one.
        spec.wide_set(wide_column, 0);
    } else {
        // The window starts as a plain search, whatever the last use of the shared request was.
        spec.replace = false;
        uint32_t flags = search_open::NO_DIRECTION;
        if (read_only)
            flags |= search_open::READ_ONLY;
        if (wide_column)
            flags |= search_open::WIDE;
        // With nothing searched for yet, the clipboard offers a start.
        String initial;
        if (search_wide.length_wide() == 0) {
            String clipboard;
            wnd::clipboard_unicode_text_get(clipboard);
            initial = wide_column ? clipboard : narrow_from_wide(clipboard);
        }
        SearchReplaceWindow window;
        if (!window.run(window_get(), spec, flags, "Search Column", initial))
            return -2;
        // A new request makes the old match meaningless, so its row and offset are dropped before
        // the start is worked out.
        m_search_offset = 0;
        m_search_match_row = -1;
    }
    // A request may still ask for replacement when it is continued on a read-only column; there it
    // only searches.
    const bool replacing = spec.replace && !read_only;
    const bool saved_replace = spec.replace;
    const bool saved_report = spec.report;
    const bool saved_wrap = spec.wrap_around;
    const int32_t saved_direction = spec.direction;
    // The table walks its cells forward and wraps around itself; each cell is one run without messages.
    spec.report = false;
    spec.wrap_around = false;
    spec.direction = SEARCH_FORWARD;
    // Puts the changed settings back on every way out of the function, because the request is
    // shared with the editboxes.
    struct Restore {
        SearchSpec& spec;
        bool replace, report, wrap;
        int32_t direction;
        ~Restore()
        {
            spec.replace = replace;
            spec.report = report;
            spec.wrap_around = wrap;
            spec.direction = direction;
        }
    } restore { spec, saved_replace, saved_report, saved_wrap, saved_direction };

    const int32_t rows = row_count_get();
    int32_t start = row_display_position(m_focus_row);
    // A read-only column starts one row below the focus, so a repeated search does not stay on the
    // same row. Past the last row it starts at the top.
    if (start >= 0 && read_only)
        ++start;
    if (start < 0 || start >= rows)
        start = 0;
    // A continuation in the row of the last match goes on after that match; a new search in the focus
    // cell starts at the editor's caret, unless it rewrites everything at once.
    int32_t offset = 0;
    // Holds only while the focus is still on the last match; once the user has moved, the offset
    // no longer belongs to that cell.
    if (continuing && m_focus_column == column && m_search_match_row == m_focus_row && m_focus_row >= 0) {
        start = row_display_position(m_focus_row);
        offset = m_search_offset;
    } else if (m_focus_column == column && m_focus_row >= 0
        && !(replacing && spec.replace_all && !spec.prompt_on_replace)) {
        // The caret has to be read before cell_edit_end below closes the editor.
        if (auto* editbox = dynamic_cast<EditboxControl*>(editor_get())) {
            int32_t anchor = 0;
            int32_t caret = 0;
            editbox->selection_get(anchor, caret);
            start = row_display_position(m_focus_row);
            offset = caret;
        }
    }
    m_search_position = start;
    // Done before the loop reads any cell, so the search sees the text just typed and not the old
    // one.
    cell_edit_end(false); // commits an edit in progress
    int32_t changes = 0;
    int32_t cells = 0;
    int64_t skipped = 0;
    // Finds the next hit in a cell's text from the offset, replace switched off: its position, or -1.
    auto hit_find = [&](String& text, int32_t from, int32_t& length) {
        // With replace off this run only locates the hit and leaves the text as it is; the setting
        // is put back for the replacing run that may follow.
        spec.replace = false;
        int32_t position = from;
        length = 0;
        const int32_t result = spec.string_wide_execute(text, &position, 0, &length);
        spec.replace = saved_replace;
        return result == SEARCH_FOUND ? position : -1;
    };
    auto cell_write = [&](int32_t row, const String& text) {
        // Text goes in as UTF-16 if the cell or the whole column is wide, and is narrowed for the
        // rest.
        if (cell_is_wide(row, column) || record->all_wide_is())
            cell_text_set_wide(row, column, text);
        else
            cell_text_set(row, column, narrow_from_wide(text));
        changed_mark();
    };
    // With 4 rows, start 2 and offset 5 the order is 2 (from 5), 3, 0, 1 and 2 again, where only a
    // hit ending at or before 5 counts. With offset 0 the first visit covered the whole cell, so
    // the extra step is dropped.
    for (int32_t step = 0; step <= rows; ++step) {
        // The round ends where it began: the start row once more, up to the first place looked at.
        if (step == rows && offset == 0)
            break;
        const int32_t p = (start + step) % rows;
        const int32_t row = row_at(p);
        if (row_hidden_get(row))
            continue;
        String text = cell_text_get_wide(row, column);
        const int32_t limit = step == rows ? offset : INT32_MAX;
        const int32_t from = step == 0 ? offset : 0;
        int32_t length = 0;
        const int32_t found = hit_find(text, from, length);
        if (found < 0 || found + length > limit)
            continue;
        // Kept as a display position; being 0 or more, it also allows the next call to continue.
        m_search_position = p;
        if (!replacing) {
            // In selection mode 2 a read-only column shows its hit by selecting the row.
            if (m_selection_mode == 2 && read_only) {
                rows_select_all(false, false);
                row_selected_set(row, true, 0);
            }
            row_scroll_into_view(p, 0x1);
            focus_cell_set(row, column, table_focus::NO_EDIT);
            if (auto* editbox = dynamic_cast<EditboxControl*>(editor_get()))
                editbox->selection_set(found, found + length);
            m_search_match_row = row;
            // A hit at 3 with length 4 stores 7, so the continuation does not find it again.
            m_search_offset = found + length;
            return 0;
        }
        if (!spec.prompt_on_replace) {
            // Everything in the cell from the hit on (or the hit alone) is rewritten at once.
            int32_t position = found;
            int32_t inserted = 0;
            // Now runs with replace on, starting at the hit already found, and changes text in
            // place before it is written back.
            if (spec.string_wide_execute(text, &position, 0, &inserted) != SEARCH_FOUND)
                continue;
            changes += spec.replaced_count;
            ++cells;
            cell_write(row, text);
            if (!spec.replace_all) {
                focus_cell_set(row, column, table_focus::NO_EDIT);
                m_search_match_row = row;
                // Points behind the inserted text, so a continuation does not search the
                // replacement itself.
                m_search_offset = position + inserted;
                return changes;
            }
            continue;
        }
        // Asked for each hit in the cell's own editor.
        row_scroll_into_view(p, 0x1);
        focus_cell_set(row, column, 0);
        auto* editbox = dynamic_cast<EditboxControl*>(editor_get());
        if (!editbox)
            continue;
        // An empty selection at the hit makes the editor's run begin there.
        editbox->selection_set(found, found);
        const int32_t result = spec.editbox_execute(editbox, nullptr, false, nullptr);
        changes += spec.replaced_count;
        skipped += spec.skipped_count;
        if (spec.replaced_count > 0)
            ++cells;
        int32_t anchor = 0;
        int32_t caret = 0;
        editbox->selection_get(anchor, caret);
        m_search_match_row = row;
        // The far end of the selection is where a continuation resumes. It is read before the edit
        // is ended, while the editor is still there.
        m_search_offset = std::max(anchor, caret);
        cell_edit_end(false); // commits what was replaced
        // The user stopped or took everything back, so the remaining rows are left alone and no
        // summary appears.
        if (result == SEARCH_STOPPED_AFTER_REPLACING || result == SEARCH_STOPPED
            || result == SEARCH_UNDONE_ALL)
            return changes;
        // Without replace-all, one replacement or a declined one ends the call; otherwise the
        // search goes on to the next row.
        if (!spec.replace_all && (result == SEARCH_ALL_DECLINED || spec.replaced_count > 0))
            return changes;
    }
    // The round is complete, so the match is forgotten and the next continuation does not resume
    // at an offset.
    m_search_match_row = -1;
    m_search_offset = 0;
    String message;
    // Skipped hits are tested first, so declining 3 hits reports 0 changes and 3 skipped instead
    // of "No occurrences found."
    if (replacing && skipped > 0)
        message = string_format_wide(u"%d changes in %d cells, %hs occurrences skipped.", changes, cells,
            string_from_int64_grouped(skipped).data());
    else if (changes == 0)
        message = String(u"No occurrences found.");
    else
        message = string_format_wide(u"%d changes in %d cells were made.", changes, cells);
    tool_message_show("Search Column", message, message_flags::ICON_INFORMATION);
    return changes;
}

// ---- Trimming ----

void TableControl::column_trim_ask(int32_t column)
{
    const String& ini = settings_ini_path();
    TableToolDialogPtr dialog = tool_dialog_get(*this);
    DialogBuilder& builder = dialog->builder_get();
    builder.text_add(ROW_NEW,
        "This tool will remove spaces, tabs, and newlines from the beginning and end of the "
        "column's cells.");
    builder.label_add(ROW_NEW, "Column:");
    ComboboxControl* columns = builder.combobox_fixed_add(0);
    columns->name_set("column");
    columns->balloon_help_set("Column", "This is the column that will be trimmed.", nullptr, 0);
    // Maps a list entry to its table column, because columns that are not text-like are left out.
    // If column 1 of 0 to 2 is left out, choices is {0, 2} and entry 1 means column 2.
    std::vector<int32_t> choices;
    for (int32_t c = 0; c < column_count_get(); ++c) {
        if (!column_is_text_like(c))
            continue;
        columns->entry_add_wide(column_title_get(c), c, String(), 0);
        // Taken before the push, the size is the index of the entry just added. If the given
        // column is not listed, nothing is preselected here.
        if (c == column)
            columns->entry_select(int32_t(choices.size()));
        choices.push_back(c);
    }
    builder.group_begin(ROW_NEW, "Options");
    ComboboxControl* leading = trim_choice_add(
        builder, "Leading:", "leading", "leading", ini_read_int("Table", "TrimColumnLeading", 1, ini));
    ComboboxControl* trailing = trim_choice_add(
        builder, "Trailing:", "trailing", "trailing", ini_read_int("Table", "TrimColumnTrailing", 1, ini));
    CheckboxControl* reduce = builder.checkbox_add(ROW_NEW, "Reduce spaces");
    reduce->name_set("reduce");
    reduce->balloon_help_set("Reduce Spaces",
        "If checked, runs of multiple spaces will be reduced to a single space.", nullptr, 0);
    reduce->checked_set(ini_read_int("Table", "TrimColumnReduce", 0, ini) != 0, 0);
    builder.container_end();
    // Captures the locals by reference, which works because it is called while dialog_run below is
    // still running. Returning true keeps the dialog open after the error.
    dialog->ok_check = [&]() {
        const int32_t index = columns->current_index_get();
        if (index >= 0 && index < int32_t(choices.size()))
            return false;
        columns->error_report("You must choose the column to be trimmed.", String());
        return true;
    };
    if (dialog_run(*dialog, columns, window_get(), "Trim Whitespace") != DIALOG_RESULT_OK)
        return;
    const int32_t index = columns->current_index_get();
    // Checked again before indexing choices, since ok_pressed is virtual and a table's own dialog
    // may end with OK without the check above.
    if (index < 0 || index >= int32_t(choices.size()))
        return;
    // No selection counts as entry 0, "Ignore". The choices are stored only from here on, so a
    // cancelled dialog does not change them.
    const int32_t lead = std::max(0, leading->current_index_get());
    const int32_t trail = std::max(0, trailing->current_index_get());
    const bool reduce_spaces = reduce->checked_get();
    (void)ini_write_int("Table", "TrimColumnLeading", lead, ini);
    (void)ini_write_int("Table", "TrimColumnTrailing", trail, ini);
    (void)ini_write_string("Table", "TrimColumnReduce", reduce_spaces ? "1" : "0", ini);
    // Leading as 2, trailing as 1 and the box ticked give LINE_LEADING, CELL_TRAILING and
    // REDUCE_SPACES together; a 0 adds no flag.
    uint32_t flags = 0;
    flags |= lead == 1 ? table_trim::CELL_LEADING : (lead == 2 ? table_trim::LINE_LEADING : 0);
    flags |= trail == 1 ? table_trim::CELL_TRAILING : (trail == 2 ? table_trim::LINE_TRAILING : 0);
    if (reduce_spaces)
        flags |= table_trim::REDUCE_SPACES;
    int32_t removed = 0;
    // Returns the number of cells trimmed and fills removed with the characters taken out; both go
    // into the message.
    const int32_t cells = column_trim(choices[size_t(index)], removed, flags);
    const String message = cells > 0
        ? string_format_wide(u"%hs characters were trimmed from %hs cells.",
            string_from_int64_grouped(removed).data(), string_from_int64_grouped(cells).data())
        : String(u"No cells were trimmed.");
    tool_message_show("Trim Column Whitespace", message, message_flags::ICON_INFORMATION);
}

// ---- Filling ----

void TableControl::column_fill_ask(int32_t column)
{
    const TableColumn* record = column_get(column);
    if (!record)
        return;
    TableToolDialogPtr dialog = tool_dialog_get(*this);
    DialogBuilder& builder = dialog->builder_get();
    builder.text_add(ROW_NEW, "Choose how the column will be filled.");
    builder.text_add(
        ROW_NEW, "Warning:  the contents of the column will be overwritten, and there is no undo feature.");
    builder.group_begin(ROW_NEW, "Content");
    RadioControl* fill_text = builder.radio_add(ROW_NEW, "Fill with text");
    fill_text->name_set("fill_text");
    fill_text->checked_set(true, 0);
    builder.label_add(ROW_NEW | ROW_INDENT, "Text: ");
    ComboboxControl* text = builder.combobox_add(0);
    text->name_set("text");
    if (record->all_wide_is())
        text->unicode_set(2);
    text->limit_set(FILL_TEXT_MAX);
    RadioControl* fill_numbers = builder.radio_add(ROW_NEW, "Fill with sequential numbers");
    fill_numbers->name_set("fill_numbers");
    builder.label_add(ROW_NEW | ROW_INDENT, "Starting number: ");
    EditboxControl* first = builder.editbox_add(0);
    first->name_set("first");
    first->text_set("1");
    RadioControl* fill_guids = builder.radio_add(ROW_NEW, "Fill with GUID's");
    fill_guids->name_set("fill_guids");
    // The column's drop-down offers its entries; a list-only one allows nothing else.
    if (const ComboboxControl* dropdown = column_dropdown_get(column)) {
        text->entries_copy_from(*dropdown);
        // A list-only drop-down restricts the column to its entries, so numbers and GUIDs, which
        // could fall outside the list, are switched off and the first entry is preselected.
        if (!dropdown->editable_is()) {
            text->list_only_set();
            text->entry_select(0);
            fill_numbers->enabled_set(false);
            fill_guids->enabled_set(false);
        }
    }
    builder.container_end();
    builder.group_begin(ROW_NEW, "Options");
    builder.label_add(ROW_NEW, "Scope:");
    ComboboxControl* scope = builder.combobox_fixed_add(0);
    scope->name_set("scope");
    scope->entries_set_array({ "All cells", "Blank cells", "Non-blank cells" });
    scope->entry_select(0);
    scope->balloon_help_set("Scope", "This determines which cells are overwritten.", nullptr, 0);
    builder.container_end();
    if (dialog_run(*dialog, text, window_get(), "Set Entire Column") != DIALOG_RESULT_OK)
        return;
    // Asked after OK but before any cell is touched; a true answer ends the fill here, and
    // command_after is then not called.
    if (command_before(table_command::COLUMN_FILL, column, "Set Entire Column"))
        return;
    // 0 is text, 1 sequential numbers, 2 GUIDs. The scope number follows its list in the same way:
    // 0 all, 1 blank, 2 non-blank cells, with no selection counting as all.
    const int32_t content = fill_numbers->checked_get() ? 1 : (fill_guids->checked_get() ? 2 : 0);
    const int32_t changed = column_fill_apply(column, content, editbox_text_wide(*text, *this),
        first->integer_get(0), std::max(0, scope->current_index_get()));
    // Follows each fill that was applied and passes on the number that column_fill_apply returned.
    command_after(table_command::COLUMN_FILL, column, changed);
}
