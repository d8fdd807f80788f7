#pragma once
// The gallery's table of 100 songs (titles long and short, a sparse column), which the x11 tests also
// open to check that every column shows its texts whole.

#include "framework/controls/table/table.h"
#include "framework/core/format.h"
#include "framework/dialogs/builder/dialog_builder.h"

// Adds the table on a row of its own, filled, with the focus on its third row.
inline TableControl* sample_songs_table_add(DialogBuilder& builder)
{
    TableControl* table = builder.table_add(ROW_NEW);
    table->column_add(String("Title"), 0, 0, 3.0);
    table->column_add(String("Artist"), 0, 0, 2.0);
    table->column_add(String("Length"), 0, 0, 1.0);
    table->column_add(String("Bad"), 0, 0, 0.5);
    table->row_count_set(100);
    const char* const titles[] = { "A Long Walk Home Through the Rain", "Evening", "Intro", "Morning Light" };
    for (int32_t row = 0; row < 100; ++row) {
        (void)table->cell_text_set(row, 0, string_format("%s (%d)", titles[row % 4], row + 1));
        (void)table->cell_text_set(row, 1, String(row % 3 ? "The Quiet Orchestra" : "Nina"));
        (void)table->cell_text_set(row, 2, string_format("%d:%02d", 2 + row % 5, (row * 7) % 60));
        (void)table->cell_text_set(row, 3, String(row % 9 ? "" : "yes"));
    }
    (void)table->focus_cell_set(2, 0);
    return table;
}
