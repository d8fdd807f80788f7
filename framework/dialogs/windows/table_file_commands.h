#pragma once
// The table's file transfers behind its menu commands: export to CSV or HTML and import from CSV
// with the column mapping window. Paths are UTF-16.

#include "framework/core/string.h"

#include <cstdint>

class TableControl;

// The table's command (import from CSV, export to CSV or HTML): the file dialog, then the transfer;
// false for another command.
bool table_file_command(TableControl& table, int32_t command);
// Writes the table to the file (created or replaced) and reports the created file; failures are shown.
// A CSV export first asks its choices (columns, rows, encoding) as table_csv_export_path with options 0.
bool table_export_path(TableControl& table, const String& path_wide, bool html);
// The CSV export: asks the columns, rows and encoding (options 0x20 also the column-names line, 0x40
// starting unticked; 0x8 writes no column names), then writes and reports the file. True when written
// or cancelled; false with the failure shown.
bool table_csv_export_path(TableControl& table, const String& path_wide, uint32_t options);
// Reads the file's header, asks for the column mapping and imports the records as new rows; the rows
// added, or -1 when the file could not be read or the import was cancelled. A file without a
// byte-order mark is first asked its character set, starting from code_page (0: the system's).
int32_t table_import_path(TableControl& table, const String& path_wide, int32_t code_page = 0);
