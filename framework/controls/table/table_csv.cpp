// TableControl: the whole table as the control's value in CSV form (value mode 1).

#include "framework/controls/table/table.h"

#include "framework/containers/deque.h"
#include "framework/controls/dialog_hooks.h"
#include "framework/controls/window.h"
#include "framework/core/code_page.h"
#include "framework/core/memory_stream.h"
#include "framework/platform/codecs/csv.h"
#include "framework/platform/codecs/html_text.h"
#include "framework/platform/file_object.h"
#include "framework/platform/file_result.h"
#include "framework/window/decoration.h"

#include <cstring>
#include <functional>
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
    explicit BufferedFileWriter(FileObject& file) : m_file(file) {}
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

// A line gathered in memory; clearing keeps the room for the next one.
class UnitBuffer : public ByteWriter {
public:
    bool write(const void* buffer, int32_t n) override
    {
        const char* bytes = static_cast<const char*>(buffer);
        if (n > 0)
            m_bytes.insert(m_bytes.end(), bytes, bytes + n);
        return true;
    }
    const std::vector<char>& bytes() const { return m_bytes; }
    void clear() { m_bytes.clear(); }

private:
    std::vector<char> m_bytes;
};

// "," and CR LF in an encoding's units.
bool csv_text_write(ByteWriter& writer, const char* ascii, int32_t encoding)
{
    const int32_t n = int32_t(strlen(ascii));
    if (!csv_encoding_is_utf16(encoding))
        return writer.write(ascii, n);
    char units[8];
    for (int32_t i = 0; i < n; ++i) {
        units[2 * i] = encoding == CSV_UTF16_BE ? 0 : ascii[i];
        units[2 * i + 1] = encoding == CSV_UTF16_BE ? ascii[i] : 0;
    }
    return writer.write(units, 2 * n);
}

} // namespace

bool TableControl::csv_export_write(ByteWriter& writer, int32_t encoding, uint32_t options)
{
    static const char* const marks[] = {"", "\xEF\xBB\xBF", "\xFF\xFE", "\xFE\xFF"};
    if (encoding < CSV_ANSI || encoding > CSV_UTF16_BE)
        encoding = CSV_ANSI;
    const char* mark = marks[encoding];
    if (!writer.write(mark, int32_t(strlen(mark))))
        return false;
    // A password column's texts are secrets: they never leave the table in clear.
    std::vector<int32_t> columns;
    for (int32_t c = 0; c < column_count_get(); ++c)
        if (!(column_get(c)->flags & (table_column_flag::NOT_IN_VALUE | table_column_flag::PASSWORD)))
            columns.push_back(c);
    // UTF-16 stays and the code page is converted field by field. A UTF-8 line is gathered in UTF-16
    // and converted once: every character that decides the quoting is ASCII, so the fields are quoted
    // alike in both forms. Buffers are reused and a UTF-16 cell is read in place, so a field costs no
    // allocation of its own.
    const bool utf8 = encoding == CSV_UTF8;
    UnitBuffer line_wide;
    String converted;
    ByteWriter& field_writer = utf8 ? static_cast<ByteWriter&>(line_wide) : writer;
    const int32_t field_encoding = utf8 ? CSV_UTF16_LE : encoding;
    auto field_write = [&](const String& wide) {
        if (encoding != CSV_ANSI)
            return csv_field_write(field_writer, wide, field_encoding, 0, nullptr);
        converted = narrow_from_wide(wide);
        return csv_field_write(writer, converted, encoding, 0, nullptr);
    };
    auto line = [&](auto&& text_write) {
        for (size_t i = 0; i < columns.size(); ++i) {
            if (i > 0 && !csv_text_write(field_writer, ",", field_encoding))
                return false;
            if (!text_write(columns[i]))
                return false;
        }
        if (!csv_text_write(field_writer, "\r\n", field_encoding))
            return false;
        if (!utf8)
            return true;
        const std::vector<char>& units = line_wide.bytes();
        wide_to_multibyte(reinterpret_cast<const char16_t*>(units.data()), int32_t(units.size() / 2), converted,
                          CODE_PAGE_UTF8, nullptr, 0);
        line_wide.clear();
        return writer.write(converted.data(), converted.length());
    };
    if (!(options & 0x8) && !line([&](int32_t c) { return field_write(column_title_get(c)); }))
        return false;
    std::vector<bool> checkbox(columns.size());
    for (size_t i = 0; i < columns.size(); ++i)
        checkbox[i] = column_is_checkbox(columns[i]);
    const String checked_text(u"X");
    const String unchecked_text;
    for (int32_t r = 0; r < row_count_get(); ++r) {
        if (row_hidden_get(r))
            continue;
        size_t index = 0;
        const bool written = line([&](int32_t c) {
            if (checkbox[index++]) {
                Var value;
                const bool checked = cell_value_get(r, c, value) && value.to_int() != 0;
                return field_write(checked ? checked_text : unchecked_text);
            }
            const TableCell* cell = cell_get(r, c);
            if (cell && cell->wide_is())
                return field_write(cell->text);
            return field_write(cell_text_get_wide(r, c));
        });
        if (!written)
            return false;
    }
    return true;
}

bool TableControl::csv_export_file(const String& path, uint32_t options)
{
    FileObject file;
    if (file.open(path, FILE_CREATE_ALWAYS) != FILE_OK)
        return false;
    BufferedFileWriter writer(file);
    const bool ok = csv_export_write(writer, m_text_encoding, options) && writer.flush();
    return file.close() && ok;
}

bool TableControl::export_file_wide(const String& path_wide, bool html, String& error_text)
{
    FileObject file;
    if (file.open_wide(path_wide, FILE_CREATE_ALWAYS) != FILE_OK) {
        error_text = file.error_text_get();
        return false;
    }
    BufferedFileWriter writer(file);
    const bool ok = (html ? html_export_write(writer, 0x18, 2) : csv_export_write(writer, m_text_encoding, 0))
        && writer.flush();
    error_text = file.error_text_get();
    return file.close() && ok;
}

bool TableControl::html_export_write(ByteWriter& writer, uint32_t options, int32_t cell_padding)
{
    static const char* const rules[] = {"none", "rows", "cols", "all"};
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
bool TableControl::csv_import_header_read(ByteReader& reader, int code_page, CsvImportFormat& format,
                                          Deque<String>& fields)
{
    format.encoding = csv_encoding_detect(reader);
    format.code_page = code_page == 0 ? ansi_code_page_get() : code_page;
    // Comment lines are recognised when the file's first character is '#'.
    const char16_t first = csv_encoding_is_utf16(format.encoding) ? reader.peek_wide() : char16_t(reader.peek_byte());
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

int32_t TableControl::csv_import_read(ByteReader& reader, uint32_t flags, int code_page,
                                      const std::vector<int32_t>* mapping)
{
    CsvImportFormat format;
    Deque<String> fields;
    if (!csv_import_header_read(reader, code_page, format, fields))
        return -1;
    const int encoding = format.encoding;
    const uint32_t comments = format.comments;
    const char* separator = format.separator;
    code_page = format.code_page;
    String record;
    String comment;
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
    if (flags & 0x2)
        row_count_set(0, 3);
    int32_t added = 0;
    std::vector<String> record_fields; // reused from record to record
    while (csv_record_text_read(reader, record, encoding, comments, nullptr, &comment)) {
        if (record.is_empty())
            continue;
        if (csv_record_split_wide(record, record_fields, separator, encoding, code_page) != field_count)
            continue;
        const int32_t row = row_count_get();
        row_count_set(row + 1, 3);
        ++added;
        for (int32_t i = 0; i < field_count; ++i) {
            const int32_t column = columns[size_t(i)];
            if (column < 0 || column >= column_count_get())
                continue;
            cell_text_set_wide(row, column, record_fields[size_t(i)]);
        }
    }
    rows_changed();
    return added;
}

bool TableControl::csv_value_write(ByteWriter& writer)
{
    if (row_count_get() == 0)
        return true;
    const int32_t encoding = m_text_encoding == 1 ? CSV_UTF8 : (m_text_encoding == 2 ? CSV_UTF16_LE : CSV_ANSI);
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
