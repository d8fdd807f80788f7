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
bool table_export_path(TableControl& table, const String& path_wide, bool html);
// Reads the file's header, asks for the column mapping and imports the records as new rows; the rows
// added, or -1 when the file could not be read or the import was cancelled.
int32_t table_import_path(TableControl& table, const String& path_wide);
