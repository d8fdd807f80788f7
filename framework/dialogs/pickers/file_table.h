#pragma once
// FileTableControl: a table whose rows hold files. Files come in by dropping, browsing and pasting; with
// `relative` set, paths inside the table's base folder are kept relative to it.

#include "framework/controls/table/table.h"

inline constexpr int32_t COMMAND_FILES_PASTE = 11087;

class FileTableControl : public TableControl {
public:
    FileTableControl();

    String caption;
    String caption_wide;
    const String* filter = nullptr;
    const String* filter_wide = nullptr;
    int32_t file_column = -1;
    bool relative = false;

    // The column that holds the paths (-1: none); dropped and browsed files fill it.
    void file_column_set(int32_t column);
    // Asks for files and adds them; false when cancelled or nothing was added.
    bool browse();
    // Adds the files on the clipboard (folders by the files in them); false without a file list.
    bool paste_files();
    // The base folder, narrow (the narrow path form) and UTF-16, each filled from the other when the
    // query answers only one.
    void base_folder_get(String& narrow, String& wide);
    // The base folder a derived table keeps; nothing by default.
    virtual void base_folder_query(String&, String&) { }
    ButtonControl* browse_button_add();

    bool command_handle(int32_t id) override;
    bool context_menu_options(Menu& menu, Point point, int32_t flags) override;
    bool key_down(int32_t key, uint32_t modifiers) override;
    bool file_drop_row_fill_wide(int32_t row, const String& path_wide, bool& filled) override;
};
