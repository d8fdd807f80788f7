// The table's file transfers: the file dialog for the path (remembered in section "Table" of the
// global INI file), then the CSV export, the HTML export or the CSV import with its column mapping.

#include "framework/dialogs/windows/table_file_commands.h"

#include "framework/containers/deque.h"
#include "framework/controls/message_window.h"
#include "framework/controls/table/table.h"
#include "framework/controls/table/table_commands.h"
#include "framework/core/code_page.h"
#include "framework/core/memory_stream.h"
#include "framework/dialogs/pickers/file_prompts.h"
#include "framework/dialogs/windows/csv_export_window.h"
#include "framework/dialogs/windows/csv_import_window.h"
#include "framework/persistence/framework_folders.h"
#include "framework/platform/file_object.h"
#include "framework/platform/file_result.h"
#include "framework/platform/shell.h"

namespace {

// Takes a transfer from its menu command to the finished file or the added rows: a file dialog
// settles the path, CSV transfers ask further questions, and the table itself does the writing and
// parsing. Commands enter through table_file_command; a caller that already has a path can use
// table_export_path, table_csv_export_path or table_import_path directly and skip the file dialog.
// Paths travel as UTF-16 and become UTF-8 only for the INI file and the error messages. A
// cancelled export counts as success, while a cancelled import gives -1.
constexpr const char* SECTION = "Table";

String utf8_of(const String& wide)
{
    String out;
    string_wide_to_multibyte(wide, out, CODE_PAGE_UTF8, "?", 0);
    return out;
}

String wide_of_utf8(const String& utf8)
{
    String out;
    string_multibyte_to_wide(utf8, out, CODE_PAGE_UTF8);
    return out;
}

// The file dialog, starting from and storing the remembered path; false when cancelled.
bool path_choose(TableControl& table, uint32_t flags, const char* key, const char* filter,
    const char* extension, const char* caption, String& path_wide)
{
    // The INI holds the path as UTF-8, so it is widened before the dialog starts from it and the
    // chosen path is narrowed again for storing.
    String stored;
    global_ini_read_string(SECTION, key, stored);
    path_wide = wide_of_utf8(stored);
    if (!file_dialog_show(table.window_get(), flags, path_wide, wide_of_utf8(String(filter)),
            wide_of_utf8(String(extension)), wide_of_utf8(String(caption))))
        return false;
    // Reached only once the dialog was accepted, so cancelling leaves the remembered path as it
    // was.
    global_ini_write_string(SECTION, key, utf8_of(path_wide));
    return true;
}

void failure_show(TableControl& table, const char* format, const String& path_wide, const String& error,
    const char* caption)
{
    String message;
    // The path is an argument and not part of the format, so a percent sign in a file name is
    // printed as it stands.
    message.assign_format(format, utf8_of(path_wide).data());
    message.append(String("\r\n"));
    message.append(error);
    message_box_show(String(caption), message, 0, table.window_get(), message_flags::ICON_ERROR);
}

bool export_to(TableControl& table, bool html)
{
    const char* caption = html ? "Export To HTML File" : "Export To CSV File";
    String path_wide;
    // HTML and CSV remember their paths under separate keys. Cancelling returns true, because the
    // command was still handled.
    if (!path_choose(table, FILE_DIALOG_SAVE, html ? "ExportHTMLFP" : "ExportFP",
            html ? "HTML Files (*.htm;*.html)|*.htm;*.html" : "CSV Files (*.csv)|*.csv", html ? "htm" : "csv",
            caption, path_wide))
        return true;
    if (!html)
        return table_csv_export_path(table, path_wide, 0x20);
    return table_export_path(table, path_wide, html);
}

// True when the bytes begin with a byte-order mark of UTF-8 or UTF-16.
bool byte_order_mark_is(const String& bytes)
{
    // Compared as unsigned bytes: where char is signed, 0xEF would read as -17 and never match.
    // Each length test stands before its indexing, so empty and one-byte files give false.
    const auto* b = reinterpret_cast<const uint8_t*>(bytes.data());
    const int32_t n = bytes.length();
    return (n >= 3 && b[0] == 0xEF && b[1] == 0xBB && b[2] == 0xBF)
        || (n >= 2 && ((b[0] == 0xFF && b[1] == 0xFE) || (b[0] == 0xFE && b[1] == 0xFF)));
}

} // namespace

bool table_export_path(TableControl& table, const String& path_wide, bool html)
{
    // CSV leaves here, so html is true for the rest of the function.
    if (!html)
        return table_csv_export_path(table, path_wide, 0);
    const char* caption = "Export To HTML File";
    String error;
    if (!table.export_file_wide(path_wide, html, error)) {
        failure_show(table, "Failed to create export file \"%s\".", path_wide, error, caption);
        return false;
    }
    file_created_report(table.window_get(), path_wide, String(caption), String(), nullptr, 0);
    return true;
}

bool table_csv_export_path(TableControl& table, const String& path_wide, uint32_t options)
{
    const char* caption = "Export To CSV File";
    TableControl::CsvExportChoice choice;
    // Asked before the export call, so cancelling here leaves an existing file at the path
    // untouched.
    if (!csv_export_options_ask(table, options, choice))
        return true;
    String error;
    if (!table.csv_export_file_wide(path_wide, options, choice, error)) {
        failure_show(table, "Failed to create export file \"%s\".", path_wide, error, caption);
        return false;
    }
    file_created_report(table.window_get(), path_wide, String(caption), String(), nullptr, 0);
    return true;
}

int32_t table_import_path(TableControl& table, const String& path_wide, int32_t code_page)
{
    const char* caption = "Import From CSV File";
    FileObject file;
    String bytes;
    // One message serves a failed open and a failed read; its reason comes from the same file
    // object.
    if (file.open_wide(path_wide, FILE_OPEN_EXISTING) != FILE_OK || !file.read_all(bytes)) {
        failure_show(table, "Failed to open import file \"%s\".", path_wide, file.error_text_get(), caption);
        return -1;
    }
    // The whole content is in memory by now, so the file is not held open while the user answers
    // the questions.
    file.close();
    // A byte-order mark already tells the encoding, so the question is skipped. Both passes below
    // get the same code_page, which keeps the header and the records decoded alike.
    if (!byte_order_mark_is(bytes) && !csv_import_charset_ask(table.window_get(), code_page))
        return -1;
    MemoryStream in;
    // Writing leaves the stream at its end, so it has to be rewound before the header can be read.
    in.write(bytes.data(), bytes.length());
    in.seek(0);
    TableControl::CsvImportFormat format;
    Deque<String> names;
    if (!table.csv_import_header_read(in, code_page, format, names) || names.count() == 0) {
        message_box_show(String(caption),
            String("The CSV data does not contain column names on the first line."), 0, table.window_get(),
            message_flags::ICON_ERROR);
        return -1;
    }
    std::vector<int32_t> mapping;
    bool reset = false;
    if (!csv_import_mapping_ask(table, names, mapping, reset))
        return -1;
    // The header pass moved the stream; the import pass starts again from the first byte.
    in.seek(0);
    return table.csv_import_read(in, reset ? 0x2 : 0, code_page, &mapping);
}

bool table_file_command(TableControl& table, int32_t command)
{
    switch (command) {
    case table_command::CSV_EXPORT:
        return export_to(table, false);
    case table_command::HTML_EXPORT:
        return export_to(table, true);
    case table_command::CSV_IMPORT: {
        String path_wide;
        // Shares its key with the CSV export, so an import starts from the file last exported, and
        // the reverse.
        if (path_choose(table, FILE_DIALOG_MUST_EXIST, "ExportFP", "CSV Files (*.csv)|*.csv", "csv",
                "Import From CSV File", path_wide))
            table_import_path(table, path_wide);
        return true;
    }
    default:
        return false;
    }
}
