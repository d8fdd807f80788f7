// TableControl: the whole table as the control's value in CSV form (value mode 1).

#include "framework/controls/table/table.h"

#include "framework/containers/deque.h"
#include "framework/core/code_page.h"
#include "framework/core/memory_stream.h"
#include "framework/platform/codecs/csv.h"

#include <vector>

namespace {

String utf8_from_wide(const String& wide)
{
    String out;
    wide_to_multibyte(wide.data_wide(), wide.length_wide(), out, CODE_PAGE_UTF8, nullptr, 0);
    return out;
}

} // namespace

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
