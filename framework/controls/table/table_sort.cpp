// TableControl: sorting by one or two columns (keys per sort kind, the comparator, the display order
// rebuilt from it), header clicks, the saved state (sort, widths, hidden columns, display options)
// and whole rows in a settings archive.

#include "framework/controls/table/table.h"
#include "framework/controls/window.h"
#include "framework/core/date_time.h"
#include "framework/core/memory_stream.h"
#include "framework/core/settings_archive.h"
#include "framework/desktop/message_pumps.h"
#include "framework/persistence/settings_cipher.h"
#include "framework/persistence/settings_store.h"
#include "framework/platform/locale_info.h"

#include <algorithm>
#include <cctype>

namespace {

// Builds the display order of the rows and keeps the sort state that a header click or a settings
// archive changes. rows_sort settles which columns count and either sets plain storage order or
// has order_sorted_set take one key per row and column, sort by them and write m_order. Header
// clicks and restored settings reach it through sort_set and sort_clear, which also update the
// header icons and tell the window. The secondary column's direction is held relative to the
// primary's, a rule shared by the comparator, the icons and the click handling. The rest saves and
// loads widths, hidden columns, options and whole rows.
constexpr double KEY_LOW = -1.7e308;
// These bounds stand in for keys that have no number of their own: KEY_LOW puts texts without a
// usable value before the others in ascending order, KEY_HIGH is given to hidden rows.
constexpr double KEY_HIGH = 1.7e308;

constexpr int32_t SETTING_SORT_ASCENDING = 79;
constexpr int32_t SETTING_SORT_DESCENDING = 80;
constexpr int32_t SETTING_SORT_ASCENDING_2 = 117;
constexpr int32_t SETTING_SORT_DESCENDING_2 = 118;

bool kind_is_text(int32_t kind)
{
    return kind == TABLE_SORT_TEXT || kind == TABLE_SORT_TEXT_CASE;
}

// The keys of one row, worked out once before sorting so that the comparator reads no cells. Of
// each text and number pair only the one that fits the column's sort kind is filled.
struct SortObject {
    int32_t row = 0;
    String text;
    double number = 0;
    String text2;
    double number2 = 0;
};

// The first number in the text: from the first digit, sign or point.
bool number_find(const String& narrow, double& out)
{
    // For "Size: 12.5" the number is read from the 1 on. A sign or point counts as a start even
    // without a digit after it. When there is no such character, the result is false and out keeps
    // its value.
    const char* p = narrow.data();
    const char* start = p;
    while (*start && !std::isdigit(static_cast<unsigned char>(*start)) && *start != '-' && *start != '+'
        && *start != '.')
        ++start;
    if (!*start)
        return false;
    out = narrow.find_double(int32_t(start - p));
    return true;
}

// Turns a size into bytes: "1.5 KB" gives 1.5 * 1024 = 1536 and "2 MB" gives 2097152. A unit
// counts only when its second letter is b, in either case, so "512 bytes" stays 512.
double memory_key(const String& narrow)
{
    double number = 0;
    if (!number_find(narrow, number))
        return KEY_LOW;
    // The unit follows the number, past blanks.
    const char* p = narrow.data();
    // Stops at the same characters as number_find, so the unit is looked for behind the number
    // that was read.
    while (*p && !std::isdigit(static_cast<unsigned char>(*p)) && *p != '-' && *p != '+' && *p != '.')
        ++p;
    while (*p
        && (std::isdigit(static_cast<unsigned char>(*p)) || *p == '-' || *p == '+' || *p == '.' || *p == 'e'
            || *p == 'E'))
        ++p;
    while (*p == ' ' || *p == '\t' || *p == '\r' || *p == '\n')
        ++p;
    const char unit = char(std::tolower(static_cast<unsigned char>(p[0])));
    // The first character is tested before the second is read, which keeps the read inside the
    // text when nothing follows the number.
    if (p[0] && std::tolower(static_cast<unsigned char>(p[1])) == 'b') {
        switch (unit) {
        case 'k':
            return number * 1024.0;
        case 'm':
            return number * 1048576.0;
        case 'g':
            return number * 1073741824.0;
        case 't':
            return number * 1099511627776.0;
        default:
            break;
        }
    }
    return number;
}

// Gives seconds, so that date and time fit in one number: the day number times 86400 plus the time
// of day, where 14:05 adds 50400 + 300 = 50700. Without a readable time the key is the start of
// the day, and without a readable date it is KEY_LOW. Whether the day or the month comes first
// follows the locale.
double date_key(const String& narrow)
{
    Date date;
    const char* p = date.parse_resolved(narrow.data(), locale_date_is_day_first());
    if (!p || date.is_invalid())
        return KEY_LOW;
    double key = double(date.day_number) * 86400.0;
    while (*p == ' ' || *p == ',' || *p == ':' || *p == '\t')
        ++p;
    TimeOfDay time;
    // The seconds are held at 0 or above, so a negative value in that field cannot pull the key
    // back.
    if (*p && time.parse(&p) && !time.is_invalid())
        key += time.hour * 3600.0 + time.minute * 60.0 + std::max(0, time.second);
    return key;
}

int32_t text_compare(const String& a, const String& b, int32_t kind)
{
    const bool a_empty = a.length_wide() == 0;
    const bool b_empty = b.length_wide() == 0;
    // Empty texts are equal to each other and come before any other text. The comparator turns the
    // result round for descending order, which puts them last.
    if (a_empty || b_empty)
        return a_empty == b_empty ? 0 : (a_empty ? -1 : 1);
    const int32_t result = kind == TABLE_SORT_TEXT ? a.compare_wide_nocase(b) : a.compare_wide(b);
    return result < 0 ? -1 : (result > 0 ? 1 : 0);
}

int32_t number_compare(double a, double b)
{
    return a < b ? -1 : (a > b ? 1 : 0);
}

} // namespace

// ---- Keys ----

bool TableControl::column_sortable(int32_t column) const
{
    // An index outside the columns, -1 included, gives no record and so counts as not sortable;
    // callers use this as their range check.
    const TableColumn* record = column_get(column);
    return record && !(record->flags & table_column_flag::PASSWORD);
}

String TableControl::sort_text_get(int32_t row, int32_t column, int32_t kind) const
{
    const TableColumn* record = column_get(column);
    // Declared beside the pointer so that it lives as long as whatever cell_peek returns through
    // it.
    TableCell scratch;
    const TableCell* cell = cell_peek(row, column, scratch);
    String text;
    if (!record || !cell)
        return text;
    if (column_is_checkbox(column)) {
        // A checked box sorts as 0 and an unchecked one as 1, which puts the checked rows first in
        // ascending order.
        text = cell->checked_get() ? "0" : "1";
    } else if (record->type == TABLE_COLUMN_NUMBER) {
        int32_t number = cell->data;
        // An empty number counts as 0 for the plain numeric kind. For the NUMERIC_LOW kind the
        // text stays empty, and the key step turns that into KEY_LOW, so empty cells come before
        // negative numbers.
        if (kind == TABLE_SORT_NUMERIC && number == TABLE_NUMBER_EMPTY)
            number = 0;
        if (!(kind == TABLE_SORT_NUMERIC_LOW && number == TABLE_NUMBER_EMPTY))
            text.append_int(number);
    } else if (kind_is_text(kind))
        return cell->wide_is() ? cell->text.string_get() : wide_from_narrow(cell->text);
    else
        text = cell->wide_is() ? narrow_from_wide(cell->text) : cell->text.string_get();
    // Text kinds are compared as wide text, while the number, date and memory keys walk narrow
    // characters; the result is converted to suit the kind, not the cell.
    return kind_is_text(kind) ? wide_from_narrow(text) : text;
}

// ---- Sorting ----

void TableControl::rows_sort(uint32_t refresh_flags)
{
    const int32_t count = row_count_get();
    if (count == 0) {
        m_order.clear();
        refresh(refresh_flags);
        return;
    }
    // An open edit is committed before the keys are read, so its value takes part in the sort.
    cell_edit_commit();
    int32_t primary = column_sortable(m_primary_sort) ? m_primary_sort : -1;
    int32_t secondary = -1;
    if (m_dual_sorting && primary >= 0) {
        secondary = m_secondary_sort;
        // A column cannot be its own tie-breaker. With primary 2, secondary 2 and fallback 4 the
        // ties are settled by column 4; with a fallback of 2 there is no secondary column.
        if (secondary == primary)
            secondary = m_fallback_secondary == primary ? -1 : m_fallback_secondary;
        if (!column_get(secondary))
            secondary = -1;
    }
    // No column sorts the rows, none is hidden and none is the summary row: they stand in storage
    // order. A table of a million rows is not walked row by row when its order is that already.
    if (primary < 0 && m_visible_row_count == count && (m_summary_row < 0 || m_summary_row >= count)) {
        if (!order_is_storage_order())
            order_storage_set();
    } else {
        order_sorted_set(primary, secondary);
    }
    refresh(refresh_flags);
    if (m_focus_row >= 0)
        focus_row_scroll_into_view(refresh_flags);
}

void TableControl::order_sorted_set(int32_t primary, int32_t secondary)
{
    const int32_t count = row_count_get();
    // The rows in their sorted order; in storage order while no column sorts them.
    std::vector<int32_t> sorted(static_cast<size_t>(count));
    for (int32_t r = 0; r < count; ++r)
        sorted[size_t(r)] = r;
    // Works out one key. Hidden rows get the same key without a look at their cells; they are
    // moved behind the visible ones further down, so the key only makes them equal among
    // themselves.
    auto keys = [&](int32_t row, int32_t column, String& text, double& number) {
        const int32_t kind = column_get(column)->sort_kind;
        if (m_rows.at(row)->hidden) {
            if (kind_is_text(kind))
                text.assign_wide(u"~", 1);
            else
                number = KEY_HIGH;
            return;
        }
        // Takes the stored number directly, with no detour through text.
        if (kind == TABLE_SORT_STORED_NUMBER) {
            TableCell scratch;
            number = double(cell_peek(row, column, scratch)->data);
            return;
        }
        const String source = sort_text_get(row, column, kind);
        switch (kind) {
        case TABLE_SORT_TEXT:
        case TABLE_SORT_TEXT_CASE:
            text = source;
            break;
        case TABLE_SORT_DATE:
            number = date_key(source);
            break;
        case TABLE_SORT_MEMORY:
            number = memory_key(source);
            break;
        case TABLE_SORT_NUMERIC_LOW:
            if (source.is_empty()) {
                number = KEY_LOW;
                break;
            }
            // Text without any number counts as 0 here, unlike an empty cell, which was given
            // KEY_LOW above.
            if (!number_find(source, number))
                number = 0;
            break;
        default:
            if (!number_find(source, number))
                number = 0;
            break;
        }
    };
    if (primary >= 0) {
        std::vector<SortObject> objects(static_cast<size_t>(count));
        for (int32_t r = 0; r < count; ++r) {
            SortObject& object = objects[r];
            object.row = r;
            keys(r, primary, object.text, object.number);
            if (secondary >= 0)
                keys(r, secondary, object.text2, object.number2);
        }
        const int32_t kind = column_get(primary)->sort_kind;
        const int32_t kind2 = secondary >= 0 ? column_get(secondary)->sort_kind : 0;
        const bool ascending = m_primary_ascending;
        // The flag is relative to the primary direction: the secondary column runs ascending when
        // exactly one of m_primary_ascending and m_secondary_flag is true. Reversing the primary
        // column thus reverses the secondary one with it.
        const bool secondary_negated = m_primary_ascending == m_secondary_flag;
        std::sort(objects.begin(), objects.end(), [&](const SortObject& a, const SortObject& b) {
            int32_t result = kind_is_text(kind) ? text_compare(a.text, b.text, kind)
                                                : number_compare(a.number, b.number);
            if (result != 0)
                return (ascending ? result : -result) < 0;
            // The secondary column is consulted only when the primary keys are equal. When it ties
            // as well, the storage index decides, because std::sort promises no order among equal
            // elements.
            if (secondary >= 0) {
                result = kind_is_text(kind2) ? text_compare(a.text2, b.text2, kind2)
                                             : number_compare(a.number2, b.number2);
                if (result == 0)
                    result = a.row < b.row ? -1 : (a.row > b.row ? 1 : 0);
                return (secondary_negated ? -result : result) < 0;
            }
            result = a.row < b.row ? -1 : 1;
            return (ascending ? result : -result) < 0;
        });
        for (int32_t i = 0; i < count; ++i)
            sorted[size_t(i)] = objects[size_t(i)].row;
    }
    // The visible rows, the summary row last among them, then the hidden rows in their order.
    m_order.clear();
    m_order.reserve(count);
    for (int32_t row : sorted)
        if (!m_rows.at(row)->hidden && row != m_summary_row)
            m_order.push_back(row);
    // A hidden summary row is left out here and joins the hidden rows below. Each row must enter
    // the map exactly once, as order_reset_checked gives positions only to the rows it finds
    // there.
    if (m_summary_row >= 0 && m_summary_row < count && !m_rows.at(m_summary_row)->hidden)
        m_order.push_back(m_summary_row);
    for (int32_t row : sorted)
        if (m_rows.at(row)->hidden)
            m_order.push_back(row);
    order_reset_checked();
}

bool TableControl::sort_set(int32_t column, bool ascending, bool apply)
{
    if (!column_sortable(column))
        return false;
    // Asking for the sort already in force succeeds without sorting or telling the window. A
    // caller that needs the rows sorted again calls rows_sort.
    if (column == m_primary_sort && ascending == m_primary_ascending)
        return true;
    m_primary_sort = column;
    m_primary_ascending = ascending;
    sort_icons_update();
    // Without apply only the state and the icons change; the rows keep their places until the next
    // rows_sort.
    if (apply) {
        rows_sort(0);
        feature_buttons_update();
        if (window_get())
            window_get()->table_sorted(this);
    }
    return true;
}

void TableControl::sort_clear(uint32_t flags)
{
    // A primary column that no longer exists is just forgotten, with no sort and no report.
    if (m_primary_sort >= column_count_get() || m_primary_sort < -1) {
        m_primary_sort = -1;
        return;
    }
    // Flag 0x80 puts the secondary column in the primary's place and 0x100 keeps the primary. Both
    // make sense only with dual sorting; without it they are dropped and the primary sort is
    // cleared. Flags 0x20, 0x40 and 1 leave out the sort, the button update and the report.
    if (!m_dual_sorting)
        flags &= ~0x180u;
    if (flags & 0x80) {
        // With secondary column 1 and its flag set, column 1 becomes the primary, descending. With
        // no secondary column this gives -1 and ascending, the same as clearing.
        m_primary_sort = m_secondary_sort;
        m_primary_ascending = !m_secondary_flag;
    } else if (!(flags & 0x100)) {
        m_primary_sort = -1;
        m_primary_ascending = true;
    }
    if (m_dual_sorting) {
        m_secondary_sort = -1;
        m_secondary_flag = false;
    }
    sort_icons_update();
    if (!(flags & 0x20))
        rows_sort(0);
    if (!(flags & 0x40))
        feature_buttons_update();
    if (!(flags & 0x1) && window_get())
        window_get()->table_sorted(this);
}

void TableControl::dual_sorting_set(bool on)
{
    if (m_dual_sorting == on)
        return;
    m_dual_sorting = on;
    // Turning dual sorting on sorts nothing by itself; turning it off has to sort, since the
    // secondary column may have decided ties until now.
    if (!on) {
        m_secondary_sort = -1;
        m_secondary_flag = false;
        sort_icons_update();
        rows_sort(0);
    }
}

void TableControl::sort_icons_update()
{
    for (int32_t c = 0; c < column_count_get(); ++c) {
        // Glyph 0 goes to the columns outside the sort, which clears an icon left from before. The
        // secondary test is the comparator's rule, so the icon shows the direction really used.
        int32_t glyph = 0;
        if (c == m_primary_sort)
            glyph = setting_get_int(m_primary_ascending ? SETTING_SORT_ASCENDING : SETTING_SORT_DESCENDING);
        else if (m_dual_sorting && c == m_secondary_sort)
            glyph = setting_get_int((m_primary_ascending != m_secondary_flag) ? SETTING_SORT_ASCENDING_2
                                                                              : SETTING_SORT_DESCENDING_2);
        m_columns.at(c)->header.icon_set(glyph);
    }
}

int32_t TableControl::sort_state_get() const
{
    if (m_primary_sort < 0)
        return 0;
    // Puts column and direction in one number, with 0 kept for no sort. The column is counted from
    // 1 because 0 has no sign: column 0 gives 1 or -1, and column 3 descending gives -4.
    return m_primary_ascending ? m_primary_sort + 1 : -(m_primary_sort + 1);
}

int32_t TableControl::sort2_state_get() const
{
    if (m_primary_sort < 0 || !column_get(m_secondary_sort))
        return 0;
    // The sign here carries the secondary flag as it stands, not a direction; state_exchange reads
    // it back the same way.
    return m_secondary_flag ? m_secondary_sort + 1 : -(m_secondary_sort + 1);
}

// ---- Header clicks ----

bool TableControl::child_button_clicked(Control* button)
{
    // The help button in the corner: the derived table's help first, else the table's menu.
    if (m_help_button && button == m_help_button.get()) {
        if (!help_button_clicked())
            menu_button_show();
        return true;
    }
    if (!window_get() || column_count_get() == 0)
        return false;
    int32_t c = -1;
    for (int32_t i = 0; i < column_count_get(); ++i)
        if (&m_columns.at(i)->header == button)
            c = i;
    if (c < 0)
        return false;
    if (!column_sortable(c))
        return true;
    // Clicks on the primary column go from ascending to descending and then to sort_clear. There
    // the secondary column moves up, or without dual sorting the rows end up unsorted.
    if (c == m_primary_sort) {
        if (m_primary_ascending) {
            if (!sort_set(c, false, true))
                return true;
        } else
            sort_clear(0x80);
    } else if (m_dual_sorting && c == m_secondary_sort) {
        // Only the flag is turned round, so the primary column and its direction stay as they are.
        m_secondary_flag = !m_secondary_flag;
        sort_icons_update();
        rows_sort(0);
        feature_buttons_update();
        window_get()->table_sorted(this);
    } else if (m_dual_sorting) {
        // The old primary becomes the secondary and keeps its direction. If column 2 was
        // descending and column 5 is clicked, 5 becomes the ascending primary and the flag is set
        // to true, which against an ascending primary means descending for column 2.
        const int32_t old = m_primary_sort;
        const bool old_ascending = m_primary_ascending;
        if (!column_sortable(c))
            return true;
        m_secondary_sort = old;
        m_secondary_flag = !old_ascending;
        m_primary_sort = -1; // sort_set must not take the click for "unchanged"
        if (!sort_set(c, true, true))
            return true;
    } else if (!sort_set(c, true, true))
        return true;
    if (Window* window = window_get())
        window->table_header_clicked(this, button, c);
    // Clicks made while a long table sorted (more clicks on the header, as a person does when nothing
    // seems to happen) would sort it again and again: they are dropped. Keys typed meanwhile are kept.
    wnd::mouse_messages_discard();
    return true;
}

// ---- Saved state ----

void TableControl::state_exchange(SettingsArchive& archive)
{
    const String& name = name_get();
    // The name is the prefix of the settings keys, so a table without one has nowhere to keep its
    // state.
    if (name.is_empty())
        return;
    const String sort2_key = name + "Sort2";
    const String sort_key = name + "Sort";
    const String widths_key = name + "Widths";
    const String hide_key = name + "Hide";
    if (archive.is_storing()) {
        if (m_dual_sorting) {
            int32_t value = sort2_state_get();
            archive.int_exchange(sort2_key.data(), value);
        }
        int32_t value = sort_state_get();
        archive.int_exchange(sort_key.data(), value);
        if (m_save_widths) {
            // Only widths someone chose are kept: others follow the contents and the screen next time.
            String widths = m_widths_origin == TABLE_WIDTHS_CHOSEN ? column_widths_text_get() : String();
            archive.string_exchange(widths_key.data(), widths);
        }
        if (m_table_flags & table_flag::HIDE_COLUMNS) {
            String hide;
            for (int32_t c = 0; c < column_count_get(); ++c) {
                if (c > 0)
                    hide.append(",");
                hide.append_int(m_columns.at(c)->hidden ? 1 : 0);
            }
            archive.string_exchange(hide_key.data(), hide);
        }
        return;
    }
    if (m_dual_sorting) {
        // The value starts at 0, so a key that is not in the archive reads as no sort.
        int32_t value = 0;
        archive.int_exchange(sort2_key.data(), value);
        // Clears the secondary column but keeps the primary, which is read next. The secondary
        // comes first so that the sort started by sort_set already takes it into account.
        if (value == 0)
            sort_clear(0x100);
        else if (column_get(std::abs(value) - 1)) {
            m_secondary_sort = std::abs(value) - 1;
            m_secondary_flag = value > 0;
        }
    }
    int32_t value = 0;
    archive.int_exchange(sort_key.data(), value);
    if (value != 0)
        sort_set(std::abs(value) - 1, value > 0, true);
    else
        sort_clear(0x80);
    if (m_save_widths) {
        String widths;
        archive.string_exchange(widths_key.data(), widths);
        if (!widths.is_empty())
            column_widths_restore(widths);
        // Records whether the archive held any widths; an empty text, as stored for widths nobody
        // chose, switches the flag off.
        table_flags_set(table_flag::WIDTHS_RESTORED, !widths.is_empty());
    }
    if (m_table_flags & table_flag::HIDE_COLUMNS) {
        String hide;
        archive.string_exchange(hide_key.data(), hide);
        const char* p = hide.data();
        // The list reads like "0,1,0", one entry per column. When it is shorter than the table,
        // the remaining columns keep their state.
        for (int32_t c = 0; c < column_count_get() && *p; ++c) {
            char* end = nullptr;
            const long flag = std::strtol(p, &end, 10);
            column_hidden_set(c, flag != 0);
            p = end;
            while (*p == ',' || *p == ' ')
                ++p;
            if (end == nullptr)
                break;
        }
    }
}

bool TableControl::table_options_exchange(SettingsArchive& archive)
{
    const String& name = name_get();
    archive.int_exchange((name + "AltRows").data(), m_alternating_rows);
    // Read into a local first, so that a changed value goes through row_dividers_set and its
    // effects instead of being written straight to the member. The dual sorting option below is
    // handled alike.
    int32_t grid = m_row_dividers;
    archive.int_exchange((name + "Grid").data(), grid);
    if (!archive.is_storing() && grid != m_row_dividers)
        row_dividers_set(grid);
    if (!(m_table_flags & table_flag::NO_TAB_THROUGH_OPTION))
        archive.bool_exchange((name + "TabThru").data(), m_tab_through);
    if (m_table_flags & table_flag::DUAL_SORT_OPTION) {
        bool dual = m_dual_sorting;
        archive.bool_exchange((name + "DualSort").data(), dual);
        if (!archive.is_storing())
            dual_sorting_set(dual);
    }
    return Control::options_exchange(archive);
}

bool TableControl::options_exchange(SettingsArchive& archive)
{
    if (name_get().is_empty())
        return false;
    state_exchange(archive);
    table_options_exchange(archive);
    return true;
}

bool TableControl::contents_exchange(SettingsArchive& archive)
{
    // Only in value mode 1 do the rows count as the control's value. In other modes there is
    // nothing to exchange, and that is reported as success.
    if (m_value_mode == 1)
        return Control::contents_exchange(archive);
    return true;
}

void TableControl::value_get(Var& out)
{
    // Commits an open edit so that the CSV text includes it. Outside value mode 1, out is left as
    // the caller passed it.
    cell_edit_commit();
    if (m_value_mode != 1)
        return;
    MemoryStream stream;
    csv_value_write(stream);
    out = Var(stream.buffer());
}

bool TableControl::value_set(const Var& value)
{
    cell_edit_end(false);
    if (m_value_mode == 1) {
        // The old rows are removed before the CSV text is read, so the new value replaces them.
        row_count_set(0);
        MemoryStream stream;
        stream.buffer() = value.to_string();
        csv_value_read(stream);
    }
    refresh(0);
    return true;
}

bool TableControl::value_is_default()
{
    if (m_value_mode == 1 && default_value_has())
        return Control::value_is_default();
    return row_count_get() == 0;
}

// ---- Rows in an archive ----

bool TableControl::rows_exchange(SettingsArchive& archive, uint32_t flags, const char* count_key,
    const std::vector<RowsExchangePair>& pairs)
{
    if (archive.is_storing()) {
        cell_edit_commit();
        for (int32_t r = 0; r < row_count_get(); ++r) {
            for (const RowsExchangePair& pair : pairs) {
                // A negative column ends the list of pairs. While storing, a cell without a value
                // ends its row in the same way.
                if (pair.column < 0)
                    break;
                Var value;
                if (pair.column == TABLE_ROW_VALUE_COLUMN)
                    value = Var(row_value_get(r));
                else if (!cell_value_get(r, pair.column, value))
                    break;
                if (pair.column != TABLE_ROW_VALUE_COLUMN
                    && (column_get(pair.column)->flags & table_column_flag::ENCIPHERED)) {
                    String text = value.to_string();
                    setting_value_encipher(text, 0);
                    value = Var(text);
                }
                // With flag 1 empty values are not written. On loading, the missing key is passed
                // over and the cell keeps its fresh contents.
                if ((flags & 1) && value.to_string().is_empty())
                    continue;
                archive.exchange(IndexedKey(pair.prefix, r).data(), value);
            }
        }
        int32_t count = row_count_get();
        return archive.int_exchange(count_key, count);
    }
    cell_edit_end(true);
    int32_t count = 0;
    archive.int_exchange(count_key, count);
    // The count comes from the archive and is bounded before rows are made from it, so a damaged
    // number cannot ask for an unlimited table.
    count = std::clamp(count, 0, int32_t(SettingsArchive::LOADED_COUNT_MAX));
    // Flag 2 adds the loaded rows after those present. With 10 rows in the table, the archive's
    // entry 0 goes to row 10; the keys count from 0 in either case.
    const int32_t existing = (flags & 2) ? row_count_get() : 0;
    const bool refresh_was = m_auto_refresh;
    // Automatic refresh is off while the cells are filled and gets its earlier value back at the
    // end. There is no return in between, and one added there would have to restore both members.
    m_auto_refresh = false;
    m_background_only = true;
    if (!(flags & 2))
        row_count_set(0, (flags & 4) ? 1 : 0);
    row_count_set(existing + count, (flags & 4) ? 1 : 0);
    // The row count is checked too, because the window may have refused the new rows.
    for (int32_t k = 0; k < count && existing + k < row_count_get(); ++k) {
        for (const RowsExchangePair& pair : pairs) {
            if (pair.column < 0)
                break;
            Var value;
            if (!archive.exchange(IndexedKey(pair.prefix, k).data(), value))
                continue;
            if (pair.column == TABLE_ROW_VALUE_COLUMN) {
                row_value_set(existing + k, value.to_int());
                continue;
            }
            if (!column_get(pair.column))
                break;
            if (column_get(pair.column)->flags & table_column_flag::ENCIPHERED) {
                String text = value.to_string();
                // When deciphering fails, the value is used as it was read.
                if (setting_value_decipher(text, 0))
                    value = Var(text);
            }
            if (!cell_value_set(existing + k, pair.column, value))
                break;
        }
    }
    // The new rows were sorted while still blank, so the order is built again now that their
    // values are in place.
    rows_sort(0);
    top_row_set(0, 0);
    disabling_column_apply();
    m_auto_refresh = refresh_was;
    m_background_only = false;
    invalidate();
    return true;
}
