// TableControl: the tools that work on a whole column or the whole table without a dialog of their
// own: finding rows, column sums and date ranges, the statistics report, copying a column, pasting
// lines as rows, jumping to a row, trimming, filling and resetting a column, dates in cells.

#include "framework/controls/dialog_hooks.h"
#include "framework/controls/message_window.h"
#include "framework/controls/table/table.h"
#include "framework/controls/table/table_commands.h"
#include "framework/controls/text_view_window.h"
#include "framework/controls/window.h"
#include "framework/core/date_time.h"
#include "framework/core/format.h"
#include "framework/core/number_text.h"
#include "framework/desktop/clipboard.h"
#include "framework/desktop/message_pumps.h"
#include "framework/platform/com_instance.h"
#include "framework/platform/locale_info.h"

#include <string>

namespace {

// Column and table operations built on the cell accessors of TableControl. Two row numberings run
// through them: r is a logical row, which the cell accessors take, while p is a display position,
// which row_at turns into a logical row; mixing them up hits the wrong row once the table is
// sorted. The sums go through counted_rows_visit, and statistics_text_get builds its report from
// those sums and from column_date_range. Trimming passes from column_trim through cell_trim to
// text_trim, with command_before and command_after closing and reopening the cell editor around
// it. Tools that must ask the user call a dialog hook and do nothing when none is installed.
template <typename Char> bool is_blank(Char c)
{
    return c == ' ' || c == '\t' || c == '\r' || c == '\n';
}

// Leaves out CR and LF, unlike is_blank, so trimming a line cannot eat its line break.
template <typename Char> bool is_line_blank(Char c)
{
    return c == ' ' || c == '\t';
}

// Trims a text by the trim flags; the characters removed.
template <typename Char> int32_t text_trim(std::basic_string<Char>& text, uint32_t flags)
{
    // The steps below run in a fixed order, each on the result of the one before, so the return
    // value is the total over them, counted in Char units: bytes for narrow text, UTF-16 units for
    // wide.
    const size_t before = text.size();
    if (flags & table_trim::CELL_LEADING) {
        size_t i = 0;
        while (i < text.size() && is_blank(text[i]))
            ++i;
        text.erase(0, i);
    }
    if (flags & table_trim::CELL_TRAILING) {
        size_t n = text.size();
        while (n > 0 && is_blank(text[n - 1]))
            --n;
        text.resize(n);
    }
    // Rebuilds the text line by line. With both line flags "  a \r\n b" (8 characters) becomes
    // "a\r\nb" (4), so 4 are removed.
    if (flags & (table_trim::LINE_LEADING | table_trim::LINE_TRAILING)) {
        std::basic_string<Char> out;
        size_t start = 0;
        // The bound includes text.size(): after a closing LF, start equals the size and one last
        // empty line is handled, which then leaves through the break. An empty text takes the same
        // way out.
        while (start <= text.size()) {
            size_t end = text.find(Char('\n'), start);
            const bool last = end == std::basic_string<Char>::npos;
            if (last)
                end = text.size();
            size_t line_end = end;
            // The CR is set aside before trimming, as is_line_blank does not match it and it would
            // shield the blanks in front of it from LINE_TRAILING.
            if (line_end > start && text[line_end - 1] == Char('\r'))
                --line_end;
            size_t a = start;
            size_t b = line_end;
            if (flags & table_trim::LINE_LEADING)
                while (a < b && is_line_blank(text[a]))
                    ++a;
            if (flags & table_trim::LINE_TRAILING)
                while (b > a && is_line_blank(text[b - 1]))
                    --b;
            out.append(text, a, b - a);
            out.append(text, line_end, end - line_end); // the CR of a CR LF
            if (last)
                break;
            out.push_back(Char('\n'));
            start = end + 1;
        }
        text = out;
    }
    // Only runs of the plain space shrink, to one space each: "a   b" becomes "a b". Tabs stay,
    // and a space after a line break is kept because the character before it is not a space.
    if (flags & table_trim::REDUCE_SPACES) {
        std::basic_string<Char> out;
        for (Char c : text)
            if (!(c == Char(' ') && !out.empty() && out.back() == Char(' ')))
                out.push_back(c);
        text = out;
    }
    return int32_t(before - text.size());
}

// Looks for ASCII digits only. column_bytes_sum uses it to leave out cells whose text holds no
// number.
bool text_has_digit(const String& text)
{
    for (int32_t i = 0; i < text.length(); ++i)
        if (text.data()[i] >= '0' && text.data()[i] <= '9')
            return true;
    return false;
}

// Widens byte by byte without decoding a code page, which suits the plain ASCII of numbers and
// GUIDs that column_fill_apply passes. The cast to uint8_t prevents sign extension: byte 0xE9
// becomes 0x00E9, not 0xFFE9.
String wide_of(const char* narrow)
{
    String out;
    for (const char* p = narrow; *p; ++p)
        out.append_wide_char(char16_t(uint8_t(*p)));
    return out;
}

} // namespace

// ---- Finding rows ----

int32_t TableControl::row_find(int32_t column, const String& text, int32_t length) const
{
    // The length counts bytes of the narrow text, so the cut is made before the conversion;
    // afterwards the length is taken anew, since the number of UTF-16 units can differ from the
    // number of bytes.
    String prefix;
    prefix.append_bytes(text.data(), std::min(length, text.length()));
    const String wide = wide_from_narrow(prefix);
    return row_find_wide(column, wide, wide.length_wide());
}

// Returns the first logical row whose whole cell equals the first length units of the text, or -1.
// It is no prefix search: "abc" with length 2 finds a cell "ab" but not "abc". A length beyond the
// text is cut to the text, and a length of 0 finds the first empty cell. Hidden rows are searched
// too.
int32_t TableControl::row_find_wide(int32_t column, const String& text_wide, int32_t length) const
{
    if (!column_get(column))
        return -1;
    const int32_t n = std::min(length, text_wide.length_wide());
    for (int32_t r = 0; r < row_count_get(); ++r) {
        const String cell = cell_text_get_wide(r, column);
        if (cell.length_wide() == n
            && std::equal(cell.data_wide(), cell.data_wide() + n, text_wide.data_wide()))
            return r;
    }
    return -1;
}

// Also returns -1 when a row was found but the selection refused it, so a result of 0 or more
// means found and selected.
int32_t TableControl::row_find_select(int32_t column, const String& text_wide, int32_t length)
{
    const int32_t row = row_find_wide(column, text_wide, length);
    if (row < 0 || !selected_set(row, column, true))
        return -1;
    return row;
}

// ---- Sums and ranges ----

void TableControl::counted_rows_visit(const std::function<void(int32_t row)>& visit) const
{
    // Passes logical rows in storage order. The summary row is left out so that a total shown
    // there is not added to the sum once more.
    for (int32_t r = 0; r < row_count_get(); ++r)
        if (!row_hidden_get(r) && r != m_summary_row)
            visit(r);
}

double TableControl::column_sum(int32_t column) const
{
    double sum = 0.0;
    if (column_get(column))
        counted_rows_visit([&](int32_t row) { sum += cell_double_get(row, column); });
    return sum;
}

// The sum is kept as a double; statistics_text_get cuts it to whole bytes for display.
double TableControl::column_bytes_sum(int32_t column) const
{
    double sum = 0.0;
    if (!column_get(column))
        return sum;
    counted_rows_visit([&](int32_t row) {
        const String text = cell_text_get(row, column);
        if (text_has_digit(text))
            sum += text.to_byte_size();
    });
    return sum;
}

int32_t TableControl::column_checked_sum(int32_t column) const
{
    int32_t sum = 0;
    if (column_get(column))
        counted_rows_visit([&](int32_t row) { sum += cell_checked_get(row, column) ? 1 : 0; });
    return sum;
}

// Reads a date with an optional time after it. False means the cell is out of range or does not
// start with a valid date, and out is then untouched. Text after the date that is no valid time
// does not fail the call.
bool TableControl::cell_date_get(int32_t row, int32_t column, DateTime& out) const
{
    if (!cell_in_range(row, column))
        return false;
    const String text = cell_text_get(row, column);
    Date date;
    // The result points just past the date, or is null when none could be read. The locale decides
    // the order of day and month, so 3/4 may be 3 April or 4 March.
    const char* p = date.parse_resolved(text.data(), locale_date_is_day_first());
    if (!p || date.is_invalid())
        return false;
    out = DateTime();
    out.date = date;
    // Steps over what separates date and time, so in "3/4/2024, 10:30" the time is parsed from
    // "10:30".
    while (*p == ' ' || *p == ',' || *p == '\t')
        ++p;
    TimeOfDay time;
    if (*p && time.parse(&p) && !time.is_invalid())
        out.time = time;
    else {
        // Without a readable time the value stands for midnight, so cells with only a date compare
        // evenly in column_date_range.
        out.time.hour = 0;
        out.time.minute = 0;
        out.time.second = 0;
    }
    return true;
}

// An invalid date empties the cell instead of failing. Otherwise the text is written in the
// locale's own pattern, or in the default of format when the locale gives none.
bool TableControl::cell_date_set(int32_t row, int32_t column, const DateTime& value)
{
    if (!cell_in_range(row, column))
        return false;
    if (value.date.is_invalid())
        return cell_text_set(row, column, String());
    String pattern;
    locale_datetime_format_get(pattern);
    return cell_text_set(row, column, value.format(pattern.is_empty() ? nullptr : pattern.data()));
}

// Cells that hold no date are passed over. When none holds one the result is false and earliest
// and latest keep what the caller put there, so they may be read only after true.
bool TableControl::column_date_range(int32_t column, DateTime& earliest, DateTime& latest) const
{
    bool found = false;
    for (int32_t r = 0; r < row_count_get(); ++r) {
        DateTime value;
        if (row_hidden_get(r) || !cell_date_get(r, column, value))
            continue;
        // The found flag makes the first date set both ends, whatever the two variables held
        // before. Equal dates keep the one met first.
        if (!found || value.total_seconds() < earliest.total_seconds())
            earliest = value;
        if (!found || value.total_seconds() > latest.total_seconds())
            latest = value;
        found = true;
    }
    return found;
}

// Hidden rows count as well; the scan stops at the first wide cell.
bool TableControl::column_has_wide(int32_t column) const
{
    if (!column_get(column))
        return false;
    for (int32_t r = 0; r < row_count_get(); ++r)
        if (cell_is_wide(r, column))
            return true;
    return false;
}

// ---- Copying and pasting ----

bool TableControl::column_texts_get(int32_t column, String& out_wide)
{
    if (!column_get(column))
        return false;
    // Commits an open edit first, so that the text being typed is part of the copy.
    cell_edit_commit();
    // Rows go out in display order, hidden ones included. The texts are appended to out_wide,
    // which is not cleared here, and each row ends in CR LF, the last one too.
    for (int32_t p = 0; p < row_count_get(); ++p) {
        const String text = cell_text_get_wide(row_at(p), column);
        out_wide.append_wide(text.data_wide(), text.length_wide());
        out_wide.append_wide(u"\r\n", 2);
    }
    return true;
}

void TableControl::column_copy_to_clipboard(int32_t column)
{
    String text;
    // Each row adds at least its CR LF, so the text is empty only for a table without rows; the
    // clipboard then keeps what it had.
    if (column_texts_get(column, text) && !text.is_empty())
        (void)wnd::clipboard_unicode_text_set(text, 0);
}

bool TableControl::rows_paste(int32_t column)
{
    if (!column_get(column))
        return false;
    String clip;
    wnd::clipboard_unicode_text_get(clip);
    std::vector<String> lines;
    const char16_t* text = clip.data_wide();
    const int32_t length = clip.length_wide();
    int32_t start = 0;
    // Runs one step past the last character so that a final line without a break is taken too. CR
    // and LF each end a line; the empty piece between the two of a pair is dropped below, as are
    // blank lines. "a\r\n\r\n b" gives the two rows "a" and "b".
    for (int32_t i = 0; i <= length; ++i) {
        if (i < length && text[i] != u'\n' && text[i] != u'\r')
            continue;
        String line;
        line.append_wide(text + start, i - start);
        line.trim_wide();
        if (line.length_wide() > 0)
            lines.push_back(line);
        start = i + 1;
    }
    if (lines.empty())
        return false;
    // The rows are appended in one call and filled by counting up from the first new index, so the
    // sort must wait until the texts are in.
    const int32_t first = rows_append(int32_t(lines.size()));
    if (first < 0)
        return false;
    for (size_t i = 0; i < lines.size(); ++i)
        cell_text_set_wide(first + int32_t(i), column, lines[i]);
    rows_sort(0);
    return true;
}

// ---- Statistics ----

String TableControl::statistics_text_get()
{
    // A text still in the editor must reach its cell before the sums are taken.
    cell_edit_commit();
    String out;
    auto line = [&](const String& text) {
        out.append_wide(text.data_wide(), text.length_wide());
        out.append_wide(u"\r\n", 2);
    };
    const int32_t rows = row_count_get();
    const int32_t visible = m_visible_row_count;
    // %hs takes a narrow string inside the wide format, %s a wide one. The temporary strings
    // behind data() live until the end of the full expression, so they may be passed like this but
    // not stored as pointers.
    line(string_format_wide(u"Number of rows:\t%hs", string_from_int64_grouped(rows).data()));
    if (visible < rows)
        line(string_format_wide(u"Number of visible/hidden rows:\t%hs / %hs",
            string_from_int64_grouped(visible).data(), string_from_int64_grouped(rows - visible).data()));
    if (row_display_position(m_focus_row) >= 0 && m_focus_column >= 0)
        line(string_format_wide(u"Input focus on row/column (1-based):\t%hs / %hs",
            string_from_int64_grouped(row_display_position(m_focus_row) + 1).data(),
            string_from_int64_grouped(m_focus_column + 1).data()));
    const int32_t selected = selected_rows_count();
    if (selected > 1)
        line(string_format_wide(u"Number of selected rows:\t%d", selected));
    line(string_format_wide(u"Completely visible rows:\t%d", m_full_rows_visible));
    line(string_format_wide(u"Partially visible rows:\t%d", m_rows_visible));
    // Leaves before the column part, where the averages divide by the number of visible rows.
    if (visible == 0)
        return out;
    auto counted = [&](int32_t c) {
        const TableColumn* record = m_columns.at(c);
        // Columns that opt out of statistics or are not shown get no line, here and in the count
        // of empty cells.
        return !(record->flags & table_column_flag::NO_STATISTICS) && record->shown_is();
    };
    for (int32_t c = 0; c < column_count_get(); ++c) {
        if (!counted(c))
            continue;
        const String title = column_title_get(c);
        if (column_is_checkbox(c)) {
            const int32_t checked = column_checked_sum(c);
            line(string_format_wide(u"Column \"%s\" checked/unchecked:\t%hs / %hs", title.data_wide(),
                string_from_int64_grouped(checked).data(), string_from_int64_grouped(rows - checked).data()));
            continue;
        }
        const int32_t kind = m_columns.at(c)->sort_kind;
        if (kind == TABLE_SORT_NUMERIC || kind == TABLE_SORT_NUMERIC_LOW) {
            const double sum = column_sum(c);
            line(string_format_wide(u"Column \"%s\" total/avg:\t%hs / %hs", title.data_wide(),
                string_from_double(sum, -1).data(), string_from_double(sum / visible, 2).data()));
        } else if (kind == TABLE_SORT_DATE) {
            DateTime earliest;
            DateTime latest;
            // A column without a readable date gets no date lines, as the two values would be
            // unset.
            if (column_date_range(c, earliest, latest)) {
                line(string_format_wide(u"Column \"%s\" earliest date:\t%hs", title.data_wide(),
                    earliest.format_locale(nullptr, nullptr, 0).data()));
                line(string_format_wide(u"Column \"%s\" latest date:\t%hs", title.data_wide(),
                    latest.format_locale(nullptr, nullptr, 0).data()));
            }
        } else if (kind == TABLE_SORT_MEMORY) {
            // Whole bytes from here on: the average is an integer division, so 10 bytes over 4
            // rows show as 2.
            const int64_t sum = int64_t(column_bytes_sum(c));
            line(string_format_wide(u"Column \"%s\" total/avg:\t%hs / %hs", title.data_wide(),
                string_from_byte_size(sum).data(), string_from_byte_size(sum / visible).data()));
        }
    }
    // A second pass, so that the counts of empty cells stand together after the totals. Checkbox
    // columns are skipped, their checked and unchecked counts having been given above.
    for (int32_t c = 0; c < column_count_get(); ++c) {
        if (!counted(c) || column_is_checkbox(c))
            continue;
        int32_t empty = 0;
        counted_rows_visit(
            [&](int32_t row) { empty += cell_text_get_wide(row, c).length_wide() == 0 ? 1 : 0; });
        if (empty > 0)
            line(string_format_wide(u"Column \"%s\" empty cells:\t%hs", column_title_get(c).data_wide(),
                string_from_int64_grouped(empty).data()));
    }
    return out;
}

// Appends narrow lines to out. The logical row is the index the cell accessors take, the physical
// one its place on display.
void TableControl::diagnostics_write(String& out) const
{
    out.append(string_format("Focus row (logical): %d\r\n", m_focus_row));
    out.append(string_format("Focus row (physical): %d\r\n", row_display_position(m_focus_row)));
    out.append(string_format("Focus column: %d\r\n", m_focus_column));
    out.append(string_format("Row height: %d\r\n", m_row_height));
    out.append(string_format("Top row: %d\r\n", m_top_row));
}

// ---- Jumping ----

void TableControl::row_jump_to(int32_t row_number)
{
    // The number is the 1-based place on display as a user counts it: 1 is display position 0. A
    // number outside the table changes nothing.
    const int32_t p = row_number - 1;
    const int32_t row = row_at(p);
    if (row < 0 || p >= row_count_get())
        return;
    // In mode 2 the selection follows the jump only when the keys move it too and at most one row
    // is selected; a selection of several rows is kept.
    if (m_selection_mode == 1)
        selected_row_set_display(p);
    else if (m_selection_mode == 2 && (m_table_flags & table_flag::KEYS_MOVE_SELECTION)
        && selected_rows_count() <= 1) {
        rows_select_all(false, false);
        row_selected_set(row, true, 0);
    }
    // Stays in the focus column unless it is missing or read-only. Then the first column without
    // READ_ONLY_TEXT is taken, or column 0 if there is none.
    int32_t column = m_focus_column;
    const TableColumn* record = column_get(column);
    if (!record || (record->flags & table_column_flag::READ_ONLY_TEXT)) {
        column = 0;
        for (int32_t c = 0; c < column_count_get(); ++c)
            if (!(m_columns.at(c)->flags & table_column_flag::READ_ONLY_TEXT)) {
                column = c;
                break;
            }
    }
    row_scroll_into_view(p, 0x1);
    if (focus_cell_set(row, column, 0))
        return;
    // The preferred cell refused the focus, so the first cell in the row that accepts it is used.
    for (int32_t c = 0; c < column_count_get(); ++c)
        if (focus_cell_set(row, c, 0))
            return;
}

// ---- Trimming, filling, resetting ----

bool TableControl::command_before(int32_t, int32_t, const String&)
{
    // Notes whether an editor was open before closing it, since command_after needs that to open
    // it again. The state must be read first, as ending the edit changes it. False lets the
    // command go on; on true column_trim would stop without calling command_after.
    m_edit_before_command = m_editing;
    cell_edit_end(false);
    return false;
}

void TableControl::command_after(int32_t, int32_t, int32_t)
{
    // Reopens the editor only if the focus still lies on a valid cell. The flag is cleared either
    // way, so one command cannot reopen an editor for the next.
    if (m_edit_before_command && focus_cell_valid())
        focus_cell_edit_begin();
    m_edit_before_command = false;
}

// Returns the number of characters removed, 0 when the text was already trimmed, or -1 when there
// is no such cell.
int32_t TableControl::cell_trim(int32_t row, int32_t column, uint32_t trim_flags)
{
    const TableCell* cell = cell_get(row, column);
    if (!cell)
        return -1;
    if (cell->wide_is()) {
        // Works on a copy and writes back only when something was removed, so unchanged cells are
        // not set again. length_wide is half the byte length, as the cell stores its text in
        // bytes.
        std::u16string text(cell->text.data_wide(), size_t(cell->text.length_wide()));
        const int32_t removed = text_trim(text, trim_flags);
        if (removed > 0) {
            String out;
            out.append_wide(text.data(), int32_t(text.size()));
            cell_text_set_wide(row, column, out);
        }
        return removed;
    }
    std::string text(cell->text.data(), size_t(cell->text.length()));
    const int32_t removed = text_trim(text, trim_flags);
    if (removed > 0)
        cell_text_set(row, column, String(text.c_str()));
    return removed;
}

// Returns the number of changed cells and puts the characters removed into removed. With both cell
// flags, " a", "b" and "c  " give 2 cells and 3 characters. Hidden rows are not touched.
int32_t TableControl::column_trim(int32_t column, int32_t& removed, uint32_t trim_flags)
{
    removed = 0;
    if (!column_get(column) || command_before(table_command::COLUMN_TRIM, column, "Trim Column"))
        return 0;
    int32_t cells = 0;
    for (int32_t r = 0; r < row_count_get(); ++r) {
        if (row_hidden_get(r))
            continue;
        const int32_t count = cell_trim(r, column, trim_flags);
        // Also passes over the -1 that cell_trim gives for a missing cell, which would otherwise
        // lower the total.
        if (count > 0) {
            ++cells;
            removed += count;
        }
    }
    command_after(table_command::COLUMN_TRIM, column, cells);
    return cells;
}

int32_t TableControl::column_fill_apply(
    int32_t column, int32_t content, const String& text_wide, int64_t first_number, int32_t scope)
{
    if (!column_get(column))
        return 0;
    int64_t number = first_number;
    int32_t changed = 0;
    // Goes by display position so that numbers run down the column in the order shown.
    for (int32_t p = 0; p < row_count_get(); ++p) {
        const int32_t row = row_at(p);
        if (row_hidden_get(row))
            continue;
        const bool blank = cell_text_get_wide(row, column).length_wide() == 0;
        // Scope 1 fills only empty cells, scope 2 only those with text, and other values fill
        // both. Skipped rows use up no number.
        if ((scope == 1 && !blank) || (scope == 2 && blank))
            continue;
        String value;
        if (content == 0) {
            value = text_wide;
        } else if (content == 1) {
            value = wide_of(string_from_int64(number).data());
            // Counts up before the comparison below, so a cell that already holds its number still
            // uses it. Starting at 5 with three rows, the second already "6", the column reads 5,
            // 6, 7 and the result is 2.
            ++number;
        } else {
            String guid;
            guid_create(guid);
            value = wide_of(guid.data());
        }
        if (cell_text_get_wide(row, column).compare_wide(value) == 0)
            continue;
        // Keeps a wide cell wide and fills an all-wide column with wide text; only the remaining
        // cells are converted to narrow.
        if (column_get(column)->all_wide_is() || cell_is_wide(row, column))
            cell_text_set_wide(row, column, value);
        else
            cell_text_set(row, column, narrow_from_wide(value));
        ++changed;
    }
    return changed;
}

void TableControl::column_reset(int32_t column)
{
    const TableColumn* record = column_get(column);
    // A clear_mode of 0 means the column cannot be reset. Mode 1 hands each cell to cell_reset,
    // and other modes set an empty text.
    if (!record || record->clear_mode == 0)
        return;
    // An editor open in this column still holds the old text, so it is ended before the cells
    // change. An edit in another column goes on.
    if (m_editing && m_focus_column == column)
        cell_edit_end(true);
    const bool wide = record->all_wide_is();
    for (int32_t r = 0; r < row_count_get(); ++r) {
        if (row_hidden_get(r))
            continue;
        if (record->clear_mode == 1)
            cell_reset(r, column);
        else if (wide)
            cell_text_set_wide(r, column, String(u""));
        else
            cell_text_set(r, column, String());
    }
    invalidate();
}

// ---- The tools that ask first: through the dialog hooks (dialogs_install) ----

// Null: the dialogs' own tool dialog. A derived table (or a test) gives one that it drives.
TableToolDialogPtr TableControl::tool_dialog_make()
{
    return nullptr;
}

// Destruction goes through the hook, so the side that supplies the dialogs also destroys them.
// Without the hook nothing is done.
void TableToolDialogDelete::operator()(TableToolDialog* dialog) const
{
    if (auto destroy = control_dialog_hooks().table_tool_dialog_delete)
        destroy(dialog);
}

void TableControl::row_jump()
{
    if (auto hook = control_dialog_hooks().table_row_jump)
        hook(*this);
}

// Returns -1 when no hook is installed, otherwise what the hook returns.
int32_t TableControl::table_search(bool new_search)
{
    auto hook = control_dialog_hooks().table_search;
    return hook ? hook(*this, new_search) : -1;
}

int32_t TableControl::column_search(int32_t column, bool continue_search)
{
    auto hook = control_dialog_hooks().table_column_search;
    return hook ? hook(*this, column, continue_search) : -1;
}

void TableControl::column_trim_dialog(int32_t column)
{
    if (auto hook = control_dialog_hooks().table_column_trim_dialog)
        hook(*this, column);
}

void TableControl::column_fill(int32_t column)
{
    if (auto hook = control_dialog_hooks().table_column_fill)
        hook(*this, column);
}

// Without answers this is a plain message and the result is 0. With answers it is a question and
// the result comes from message_box_choose, so 0 tells a caller something only if it passed
// answers.
int32_t TableControl::tool_message_show(
    const String& caption, const String& text_wide, uint32_t icon_flags, const std::vector<String>& answers)
{
    if (answers.empty()) {
        message_box_show_wide(wide_from_narrow(caption), text_wide, 0, window_get(), icon_flags);
        return 0;
    }
    // Escape closes the question with -1, which no caller takes for an answer that acts.
    return message_box_choose(
        caption, narrow_from_wide(text_wide), answers, message_flags::CANCELLABLE, window_get(), icon_flags);
}

// Hands out a reference to the one string, so a search text written through it by one table is
// what the others read next.
String& TableControl::table_search_text()
{
    static String s_text; // UTF-16, shared by every table of the process
    return s_text;
}

// ---- Statistics ----

void TableControl::statistics_show()
{
    if (!visible_get())
        return;
    String report;
    {
        // The wait cursor covers only the gathering of the report and is stopped before the text
        // window opens.
        wnd::WaitCursor busy;
        busy.start();
        report = statistics_text_get();
        busy.stop();
    }
    // Drops the CR LF that statistics_text_get puts after its last line, so the window shows no
    // empty line at the end.
    report.trim_end_wide();
    text_view_show(window_get(), "Table Statistics", report, nullptr, text_view_flags::WIDE_TEXT);
}
