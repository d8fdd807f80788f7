// The table's CSV import on arbitrary bytes: the first byte picks a mapping (by name, or a given one
// that may point past the table's columns) and whether the rows are replaced, the rest is the file
// (byte-order marks, '#' comments, any separator, quotes). The count answered must be the rows added,
// no cell may hold more than the file gave, and what the table then exports must import back into a
// table of the same columns as the same rows.

#include "framework/controls/table/table.h"
#include "framework/core/memory_stream.h"

#include <cstdint>
#include <cstdlib>
#include <vector>

namespace {

void check(bool condition)
{
    if (!condition)
        std::abort();
}

void columns_add(TableControl& table)
{
    table.column_text_add(String("A"), table_column_flag::WIDE, 0, 1.0);
    table.column_text_add(String("B"), table_column_flag::WIDE, 0, 1.0);
    table.column_text_add(String("C"), table_column_flag::WIDE, 0, 1.0);
}

} // namespace

extern "C" int LLVMFuzzerTestOneInput(const uint8_t* data, size_t size)
{
    if (size < 1 || size > 1 << 15)
        return 0;
    const uint8_t control = data[0];
    TableControl table;
    columns_add(table);
    table.rows_append(control & 0x3);
    const int32_t before = table.row_count_get();
    MemoryStream in;
    in.write(data + 1, int32_t(size - 1));
    in.seek(0);
    std::vector<int32_t> mapping;
    for (int32_t i = 0; i < 4; ++i)
        mapping.push_back(((control >> (2 + i)) & 0x3) - 1 + (i == 3 ? 3 : 0)); // -1..2, the last up to 5
    const uint32_t flags = (control & 0x80) ? 0x2 : 0;
    const int32_t added = table.csv_import_read(in, flags, 1252, (control & 0x40) ? &mapping : nullptr);
    check(added >= -1);
    if (added >= 0)
        check(table.row_count_get() == (flags & 0x2 ? 0 : before) + added);
    else
        check(table.row_count_get() == before);
    for (int32_t r = 0; r < table.row_count_get(); ++r)
        for (int32_t c = 0; c < table.column_count_get(); ++c)
            check(table.cell_text_get_wide(r, c).length_wide() <= int32_t(size));

    // Round trip through the export in UTF-16.
    MemoryStream out;
    check(table.csv_export_write(out, 2, 0));
    out.seek(0);
    TableControl copy;
    columns_add(copy);
    const int32_t back = copy.csv_import_read(out, 0, 1252, nullptr);
    check(back == table.row_count_get());
    for (int32_t r = 0; r < back; ++r)
        for (int32_t c = 0; c < table.column_count_get(); ++c)
            check(copy.cell_text_get_wide(r, c) == table.cell_text_get_wide(r, c));
    return 0;
}
