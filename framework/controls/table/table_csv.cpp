// TableControl: the whole table as the control's value in CSV form (value mode 1).

#include "framework/containers/deque.h"
#include "framework/controls/dialog_hooks.h"
#include "framework/controls/table/table.h"
#include "framework/controls/window.h"
#include "framework/core/code_page.h"
#include "framework/core/memory_stream.h"
#include "framework/platform/codecs/csv.h"
#include "framework/platform/codecs/html_text.h"
#include "framework/platform/file_object.h"
#include "framework/platform/file_result.h"
#include "framework/window/decoration.h"

#include <algorithm>
#include <cstring>
#include <functional>
#include <string>
#include <vector>

namespace {

String utf8_from_wide(const String& wide)
{
    String out;
    wide_to_multibyte(wide.data_wide(), wide.length_wide(), out, CODE_PAGE_UTF8, nullptr, 0);
    return out;
}

// Gathers output and hands it to the file in large blocks.
class BufferedFileWriter : public ByteWriter {
public:
    explicit BufferedFileWriter(FileObject& file)
        : m_file(file)
    {
    }
    bool write(const void* buffer, int32_t n) override
    {
        if (n <= 0)
            return true;
        if (m_buffer.size() + size_t(n) > BLOCK && !flush())
            return false;
        if (size_t(n) >= BLOCK)
            return m_file.write_block(buffer, n);
        const char* bytes = static_cast<const char*>(buffer);
        m_buffer.insert(m_buffer.end(), bytes, bytes + n);
        return true;
    }
    bool flush()
    {
        if (m_buffer.empty())
            return true;
        const bool ok = m_file.write_block(m_buffer.data(), int32_t(m_buffer.size()));
        m_buffer.clear();
        return ok;
    }

private:
    static constexpr size_t BLOCK = 1 << 16;
    FileObject& m_file;
    std::vector<char> m_buffer;
};

// Asks the processor to start loading the memory at `address` (g++ drops __builtin_prefetch in some loops).
void memory_prefetch(const void* address)
{
#if defined(__x86_64__) || defined(__i386__)
    asm volatile("prefetcht0 %0" : : "m"(*static_cast<const char*>(address)));
#else
    __builtin_prefetch(address);
#endif
}

} // namespace

std::vector<int32_t> TableControl::csv_export_columns() const
{
    // A password column's texts are secrets: they never leave the table in clear.
    std::vector<int32_t> columns;
    for (int32_t c = 0; c < column_count_get(); ++c)
        if (!(column_get(c)->flags & (table_column_flag::NOT_IN_VALUE | table_column_flag::PASSWORD)))
            columns.push_back(c);
    return columns;
}

bool TableControl::csv_export_write(
    ByteWriter& writer, int32_t encoding, uint32_t options, const CsvExportChoice* choice)
{
    static const char* const marks[] = { "", "\xEF\xBB\xBF", "\xFF\xFE", "\xFE\xFF" };
    if (encoding < CSV_ANSI || encoding > CSV_UTF16_BE)
        encoding = CSV_ANSI;
    const char* mark = marks[encoding];
    if (!writer.write(mark, int32_t(strlen(mark))))
        return false;
    const std::vector<int32_t> allowed = csv_export_columns();
    std::vector<int32_t> columns;
    if (!choice) {
        columns = allowed;
    } else {
        for (int32_t c : choice->columns)
            if (std::find(allowed.begin(), allowed.end(), c) != allowed.end())
                columns.push_back(c);
    }
    const bool selected_only = choice && choice->selected_rows_only;
    // The lines go into one output block handed to the writer when it is full. ANSI and UTF-8 fields are
    // written into it directly: UTF-8 converted as it goes (every character that decides the quoting is
    // ASCII, so a field is quoted alike in both forms), ANSI converted to the code page's bytes before
    // its quoting is decided. A UTF-16 line is gathered in one reused text and its bytes put out in the
    // encoding's order. UTF-16 cells are read in place and plain narrow ones converted into a reused
    // text, so a field costs no allocation.
    const bool ansi = encoding == CSV_ANSI;
    const bool utf16 = encoding == CSV_UTF16_LE || encoding == CSV_UTF16_BE;
    const int code_page = code_page_get();
    std::u16string line_wide;
    String converted;
    String narrow_cell;
    std::string out;
    constexpr size_t OUT_BLOCK = 1 << 16;
    out.reserve(OUT_BLOCK + 4096);
    auto field_add = [&](const char16_t* units, int32_t n) {
        if (utf16) {
            csv_field_append(line_wide, units, n);
        } else if (!ansi) {
            csv_field_append_utf8(out, units, n);
        } else if (n > 0) {
            // (an empty field is nothing, and the conversion would give up the buffer's room)
            wide_to_multibyte(units, n, converted, code_page, "?", 0);
            csv_field_append(out, converted.data(), converted.length());
        }
    };
    auto line = [&](auto&& text_add) {
        for (size_t i = 0; i < columns.size(); ++i) {
            if (i > 0) {
                if (utf16)
                    line_wide.push_back(u',');
                else
                    out.push_back(',');
            }
            text_add(columns[i]);
        }
        if (utf16) {
            line_wide.append(u"\r\n");
            const bool big_endian = encoding == CSV_UTF16_BE;
            for (char16_t unit : line_wide) {
                const char low = char(uint8_t(unit));
                const char high = char(uint8_t(unit >> 8));
                out.push_back(big_endian ? high : low);
                out.push_back(big_endian ? low : high);
            }
            line_wide.clear();
        } else {
            out.append("\r\n");
        }
        if (out.size() < OUT_BLOCK)
            return true;
        const bool written = writer.write(out.data(), int32_t(out.size()));
        out.clear();
        return written;
    };
    auto text_add = [&](const String& wide) { field_add(wide.data_wide(), wide.length_wide()); };
    if (!(options & 0x8) && !line([&](int32_t c) { text_add(column_title_get(c)); }))
        return false;
    std::vector<bool> checkbox(columns.size());
    std::vector<bool> number(columns.size());
    std::vector<bool> stored_value(columns.size());
    for (size_t i = 0; i < columns.size(); ++i) {
        checkbox[i] = column_is_checkbox(columns[i]);
        number[i] = column_get(columns[i])->type == TABLE_COLUMN_NUMBER;
        stored_value[i] = column_stores_dropdown_value(columns[i]);
    }
    // The cells of a row and their texts lie apart in memory: those of the rows ahead are fetched while
    // this one is written (the cells two rows ahead, the texts of the next row's cells).
    constexpr int32_t AHEAD = 2;
    auto fetch_ahead = [&](int32_t r) {
        for (const int32_t c : columns) {
            if (r + AHEAD < row_count_get())
                if (const TableCell* ahead = cell_get(r + AHEAD, c))
                    memory_prefetch(ahead);
            if (r + 1 < row_count_get())
                if (const TableCell* next = cell_get(r + 1, c))
                    memory_prefetch(next->text.data());
        }
    };
    for (int32_t r = 0; r < row_count_get(); ++r) {
        fetch_ahead(r);
        if (row_hidden_get(r) || (selected_only && !row_selected_get(r)))
            continue;
        size_t index = 0;
        const bool written = line([&](int32_t c) {
            const size_t i = index++;
            if (checkbox[i]) {
                field_add(u"X", cell_checked_get(r, c) ? 1 : 0);
                return;
            }
            const TableCell* cell = cell_get(r, c);
            if (stored_value[i] && cell && !cell->control_get()) {
                // The entry's position, id or alias, as the column stores it; nothing for a text that is
                // no entry.
                Var value;
                (void)dropdown_value_get(r, c, value);
                const String text = value.to_string();
                multibyte_to_wide(text.data(), text.length(), narrow_cell, code_page);
                text_add(narrow_cell);
                return;
            }
            if (cell && cell->wide_is()) {
                field_add(cell->text.data_wide(), cell->text.length_wide());
            } else if (cell && cell->text.is_empty() && !number[i] && !cell->control_get()) {
                return;
            } else if (cell && !number[i] && !cell->control_get()) {
                multibyte_to_wide(cell->text.data(), cell->text.length(), narrow_cell, code_page);
                text_add(narrow_cell);
            } else {
                text_add(cell_text_get_wide(r, c));
            }
        });
        if (!written)
            return false;
    }
    return out.empty() || writer.write(out.data(), int32_t(out.size()));
}

namespace {

// Creates (or replaces) a file named in UTF-16 and hands `write` a buffered writer on it; false with
// the system's error text when the file cannot be made or written.
template <typename Write> bool file_write_wide(const String& path_wide, String& error_text, Write&& write)
{
    FileObject file;
    if (file.open_wide(path_wide, FILE_CREATE_ALWAYS) != FILE_OK) {
        error_text = file.error_text_get();
        return false;
    }
    BufferedFileWriter writer(file);
    const bool ok = write(writer) && writer.flush();
    error_text = file.error_text_get();
    return file.close() && ok;
}

} // namespace

bool TableControl::csv_export_file(const String& path, uint32_t options)
{
    FileObject file;
    if (file.open(path, FILE_CREATE_ALWAYS) != FILE_OK)
        return false;
    BufferedFileWriter writer(file);
    const bool ok = csv_export_write(writer, m_text_encoding, options) && writer.flush();
    return file.close() && ok;
}

bool TableControl::csv_export_file_wide(
    const String& path_wide, uint32_t options, const CsvExportChoice& choice, String& error_text)
{
    return file_write_wide(path_wide, error_text,
        [&](ByteWriter& writer) { return csv_export_write(writer, m_text_encoding, options, &choice); });
}

bool TableControl::export_file_wide(const String& path_wide, bool html, String& error_text)
{
    return file_write_wide(path_wide, error_text, [&](ByteWriter& writer) {
        return html ? html_export_write(writer, 0x18, 2) : csv_export_write(writer, m_text_encoding, 0);
    });
}

bool TableControl::html_export_write(ByteWriter& writer, uint32_t options, int32_t cell_padding)
{
    static const char* const rules[] = { "none", "rows", "cols", "all" };
    // The busy animation turns over the window while the rows are written, unless the caller asked
    // for a quiet export (option 0x4); the loop lets the window paint it now and then.
    const std::unique_ptr<Decoration> swirl = (options & 0x4) ? nullptr : busy_animation_start(window_get());
    const int32_t serial = serial_get();
    String out;
    out.assign_format("<table width=\"100%%\" cellpadding=%d cellspacing=0 rules=%s border=2 frame=box "
                      "align=center>\r\n",
        cell_padding, rules[(options >> 3) & 3]);
    std::vector<int32_t> columns;
    for (int32_t c = 0; c < column_count_get(); ++c)
        if (!(column_get(c)->flags & table_column_flag::PASSWORD)) {
            columns.push_back(c);
            out.append_format("<col width=\"%d*\">\r\n", column_get(c)->width);
        }
    auto html_of = [](String text) {
        text_to_html(text, 331, nullptr);
        return text;
    };
    out.append_format("<thead style=\"font-weight: bold; font-size: 1.1em%s\"><tr>\r\n",
        (options & 0x28) == 0x20 ? "; border-bottom: solid black 1px" : "");
    for (int32_t c : columns) {
        out.append_bytes("<td>", int32_t(strlen("<td>")));
        out.append(html_of(column_title_get(c)));
        out.append_bytes("</td>\r\n", int32_t(strlen("</td>\r\n")));
    }
    out.append_bytes("</tr></thead>\r\n", int32_t(strlen("</tr></thead>\r\n")));
    for (int32_t r = 0; r < row_count_get(); ++r) {
        if (row_hidden_get(r))
            continue;
        out.append_bytes("<tr>\r\n", int32_t(strlen("<tr>\r\n")));
        for (int32_t c : columns) {
            out.append_bytes("<td>", int32_t(strlen("<td>")));
            out.append(html_of(cell_text_get_wide(r, c)));
            out.append_bytes("</td>\r\n", int32_t(strlen("</td>\r\n")));
        }
        out.append_bytes("</tr>\r\n", int32_t(strlen("</tr>\r\n")));
        if (swirl) {
            swirl->pump_throttled_noninput();
            if (!is_same(this, serial))
                return false;
        }
        if (out.length() >= 25000) {
            if (!writer.write(out.data(), out.length()))
                return false;
            out.empty();
        }
    }
    out.append_bytes("</table>\r\n", int32_t(strlen("</table>\r\n")));
    return writer.write(out.data(), out.length());
}

// The header line of a CSV import: the encoding (by byte-order mark), whether '#' starts comments,
// the separator the header uses most, and its fields in UTF-16. False when the file ends first.
bool TableControl::csv_import_header_read(
    ByteReader& reader, int code_page, CsvImportFormat& format, Deque<String>& fields)
{
    format.encoding = csv_encoding_detect(reader);
    format.code_page = code_page == 0 ? ansi_code_page_get() : code_page;
    // Without a byte-order mark, a UTF-16 character set switches the reader to 16-bit units.
    if (format.encoding == CSV_ANSI && (code_page == CODE_PAGE_UTF16_LE || code_page == CODE_PAGE_UTF16_BE))
        format.encoding = code_page == CODE_PAGE_UTF16_LE ? CSV_UTF16_LE : CSV_UTF16_BE;
    // Comment lines are recognised when the file's first character is '#'.
    const char16_t first
        = csv_encoding_is_utf16(format.encoding) ? reader.peek_wide() : char16_t(reader.peek_byte());
    const bool hash = format.encoding == CSV_UTF16_BE ? first == 0x2300 : first == u'#';
    format.comments = hash ? CSV_COMMENTS : 0u;
    // The header line decides the separator; blank lines before it are skipped.
    String record;
    String comment;
    for (;;) {
        if (!csv_record_text_read(reader, record, format.encoding, format.comments, nullptr, &comment))
            return false;
        if (!record.is_empty())
            break;
    }
    format.separator[0] = csv_separator_detect(record, format.encoding);
    format.separator[1] = 0;
    fields.clear();
    csv_record_split(record, fields, format.separator, format.encoding, 0);
    csv_fields_to_wide(fields, format.encoding, format.code_page);
    return true;
}

int32_t TableControl::csv_import_read(
    ByteReader& reader, uint32_t flags, int code_page, const std::vector<int32_t>* mapping)
{
    CsvImportFormat format;
    Deque<String> fields;
    if (!csv_import_header_read(reader, code_page, format, fields))
        return -1;
    const int encoding = format.encoding;
    const uint32_t comments = format.comments;
    const char* separator = format.separator;
    code_page = format.code_page;
    const int32_t field_count = fields.count();
    if (field_count == 0)
        return -1;
    std::vector<int32_t> columns;
    if (mapping) {
        columns = *mapping;
        columns.resize(size_t(field_count), -1);
    } else {
        for (int32_t i = 0; i < field_count; ++i)
            columns.push_back(column_find_wide(*fields.at(i), false));
    }
    // Columns out of the table's range take nothing.
    for (int32_t& column : columns)
        if (column >= column_count_get())
            column = -1;
    if (flags & 0x2)
        row_count_set(0, 3);
    // Rows are made a batch at a time and the unused ones of the last batch removed at the end.
    constexpr int32_t ROW_BATCH = 256;
    const int32_t first = row_count_get();
    int32_t added = 0;
    // The records are read in large blocks and each one's fields converted into one reused block, from
    // which the cells take their texts.
    CsvRecordReader records(reader, encoding, comments);
    CsvWideFields record_fields;
    const char* record = nullptr;
    int32_t length = 0;
    while (records.next(record, length, nullptr)) {
        if (length == 0)
            continue;
        if (record_fields.split(record, length, separator, encoding, code_page) != field_count)
            continue;
        const int32_t row = first + added;
        if (row >= row_count_get())
            row_count_set(row + ROW_BATCH, 3);
        ++added;
        for (int32_t i = 0; i < field_count; ++i) {
            const int32_t column = columns[size_t(i)];
            if (column < 0)
                continue;
            if (column_is_checkbox(column) || column_stores_dropdown_value(column)) {
                // The export's "X" (or any true text) ticks the box: a check box holds no text; a
                // drop-down column's stored value (position, id or alias) chooses its entry.
                String wide;
                wide.assign_wide(record_fields.units(i), record_fields.length(i));
                cell_value_set(row, column, Var(narrow_from_wide(wide)));
                continue;
            }
            cell_text_set_units(row, column, record_fields.units(i), record_fields.length(i));
        }
        // A refused row is filled again by the next record: every record sets the same columns.
        if (!csv_import_row_accept(row))
            --added;
    }
    if (row_count_get() > first + added)
        row_count_set(first + added, 3, table_delete::NO_WINDOW | table_delete::NO_PARENTS);
    rows_changed();
    return added;
}

bool TableControl::csv_value_write(ByteWriter& writer)
{
    if (row_count_get() == 0)
        return true;
    const int32_t encoding
        = m_text_encoding == 1 ? CSV_UTF8 : (m_text_encoding == 2 ? CSV_UTF16_LE : CSV_ANSI);
    const bool wide = encoding == CSV_UTF16_LE;
    if (encoding == CSV_UTF8 && !writer.write("\xEF\xBB\xBF", 3))
        return false;
    if (wide && !writer.write("\xFF\xFE", 2))
        return false;
    std::vector<int32_t> columns;
    for (int32_t c = 0; c < column_count_get(); ++c)
        if (!(column_get(c)->flags & (table_column_flag::READ_ONLY_TEXT | table_column_flag::NOT_IN_VALUE)))
            columns.push_back(c);
    String separator;
    String line_end;
    if (wide) {
        separator.assign_wide(u",", 1);
        line_end.assign_wide(u"\r\n", 2);
    } else {
        separator = ",";
        line_end = "\r\n";
    }
    auto field = [&](const String& text) { return csv_field_write(writer, text, encoding, 0, nullptr); };
    auto line = [&](const std::function<String(int32_t)>& text_of) {
        for (size_t i = 0; i < columns.size(); ++i) {
            if (i > 0 && !writer.write(separator.data(), separator.length()))
                return false;
            if (!field(text_of(columns[i])))
                return false;
        }
        return writer.write(line_end.data(), line_end.length());
    };
    const bool ok = line([&](int32_t c) {
        const String title = column_title_get(c);
        if (wide)
            return title;
        return encoding == CSV_UTF8 ? utf8_from_wide(title) : narrow_from_wide(title);
    });
    if (!ok)
        return false;
    for (int32_t r = 0; r < row_count_get(); ++r) {
        const bool written = line([&](int32_t c) {
            if (wide)
                return cell_text_get_wide(r, c);
            if (encoding == CSV_UTF8)
                return utf8_from_wide(cell_text_get_wide(r, c));
            Var value;
            return cell_value_get(r, c, value) ? value.to_string() : String();
        });
        if (!written)
            return false;
    }
    return true;
}

void TableControl::csv_value_read(ByteReader& reader)
{
    const int encoding = csv_encoding_detect(reader);
    const bool wide = encoding != CSV_ANSI;
    Deque<String> fields;
    if (!csv_record_read(reader, fields, encoding, 0, ",\t", nullptr))
        return;
    std::vector<int32_t> columns;
    for (int32_t i = 0; i < fields.count(); ++i)
        columns.push_back(wide ? column_find_wide(*fields.at(i), false) : column_find(*fields.at(i), false));
    while (csv_record_read(reader, fields, encoding, 0, ",\t", nullptr)) {
        if (fields.count() != int32_t(columns.size()))
            break;
        const int32_t row = row_count_get();
        row_count_set(row + 1, 3);
        for (int32_t i = 0; i < fields.count(); ++i) {
            if (columns[size_t(i)] < 0)
                continue;
            if (wide)
                cell_text_set_wide(row, columns[size_t(i)], *fields.at(i));
            else
                cell_value_set(row, columns[size_t(i)], Var(*fields.at(i)));
        }
    }
    rows_changed();
}
