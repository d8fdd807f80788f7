#pragma once
// The framework's own window for choosing one file or several: the folder tree on the left, the files of
// the selected folder on the right (name, type, size, date), a field with the current choice, Accept
// and Cancel. It also creates and deletes folders, copies the chosen names to the clipboard and shows
// file times in universal time on request.

#include "framework/controls/divider.h"
#include "framework/controls/editbox/editbox.h"
#include "framework/controls/table/table.h"
#include "framework/dialogs/pickers/directory_picker.h"
#include "framework/platform/file_finder.h"

#include <vector>

class CommandImage;

namespace file_picker_mode {
inline constexpr uint32_t SEVERAL = 0x1; // several files may be chosen
inline constexpr uint32_t FILL_PENDING = 0x2; // the table fill is posted
inline constexpr uint32_t NETWORK_DONE = 0x4; // the network was searched (no "Network" button)
inline constexpr uint32_t ALWAYS_UTC = 0x8; // file times always in universal time, no option
inline constexpr uint32_t WIDE = 0x10; // the caller's text is UTF-16
} // namespace file_picker_mode

inline constexpr int32_t COMMAND_FOLDER_DELETE = 11095;
inline constexpr int32_t COMMAND_FOLDER_CREATE = 11096;
inline constexpr int32_t COMMAND_FILES_DESELECT_ALL = 11152;
inline constexpr int32_t COMMAND_FILES_SELECT_ALL = 11212;
inline constexpr int32_t COMMAND_FILE_LIST_COPY = 11216;
inline constexpr int32_t COMMAND_FILE_TABLE_FILL = 11332;
inline constexpr int32_t COMMAND_UNIVERSAL_TIME = 11443;

enum FilePickerColumn : int32_t {
    FILE_COLUMN_NAME = 0,
    FILE_COLUMN_TYPE = 1,
    FILE_COLUMN_SIZE = 2,
    FILE_COLUMN_DATE = 3,
};

class FilePickerTable : public TableControl {
public:
    FilePickerTable();
};

class FilePicker : public DialogWindow {
public:
    FilePicker();
    ~FilePicker() override;

    // Stores the mode and the caller's text, opens the window (title by default "Choose Files" or
    // "Choose File") and activates it.
    bool open(WindowBase* owner, String* result, const String& title, uint32_t mode, CommandImage* icon);
    using DialogWindow::open;
    void settings_exchange(bool saving);

    uint32_t mode_get() const { return m_mode; }
    bool universal_time_get() const { return m_universal_time; }
    void universal_time_set(bool on) { m_universal_time = on; }
    DirectoryTree& tree_get() { return m_tree; }
    FilePickerTable& table_get() { return m_table; }
    EditboxControl& path_field_get() { return m_path_field; }
    StaticEditbox& status_get() { return m_status; }
    ButtonControl& ok_get() { return m_ok; }
    const std::vector<FileInfoW>& entries_get() const { return m_entries; }

    // The folder of the tree's selection (UTF-16 units; empty without one).
    std::u16string folder_get() const;
    // The chosen file names (the focus row, or the marked rows with several files), UTF-16.
    std::vector<std::u16string> chosen_names_get() const;
    // The clipboard text of the chosen files: names, or full paths, each followed by CR LF.
    String file_list_text(bool full_paths) const;

    void build() override;
    void before_modal() override;
    void controls_enable_update() override;
    bool command(int32_t id, os::LParam argument) override;
    bool ok_pressed() override;
    bool key_unhandled(int32_t key, uint32_t modifiers) override;
    bool tree_event_notify(Control* control, int32_t event, void* branch, uint32_t flags) override;
    void table_cell_changed(Control* control, int32_t row, int32_t column, int32_t entering) override;
    bool table_selection_changed(Control* control, int32_t row, int32_t column, bool selected) override;
    void closing_done() override;
    void tree_menu_begin(Control* control, void* branch, Menu& menu) override;
    void context_menu_filled(Control* control, Menu& menu) override;

private:
    bool several() const { return m_mode & file_picker_mode::SEVERAL; }
    bool utc() const { return m_universal_time || (m_mode & file_picker_mode::ALWAYS_UTC); }
    void layout_prepare();
    void path_field_update();
    void folder_list();
    void table_fill();
    void date_title_update();
    void accept();
    void table_room_make();
    void folder_create();
    void folder_delete();
    void file_list_copy();

    String* m_result = nullptr;
    uint32_t m_mode = 0;
    bool m_universal_time = false;
    std::u16string m_preselect_name;
    std::vector<FileInfoW> m_entries;
    StaticEditbox m_path_label;
    EditboxControl m_path_field;
    ButtonControl m_ok;
    ButtonControl m_cancel;
    DirectoryTree m_tree;
    FilePickerTable m_table;
    StaticEditbox m_status;
    SplitterControl m_splitter;
    // The fraction the picker gave the splitter itself (the tree's room less what the table's columns
    // need); below 0 once the user's fraction holds (stored or dragged).
    double m_splitter_fitted = -1;
    ButtonControl* m_network_button = nullptr; // the tree's "Network" button
};

// Runs a file picker for the owner; `text` holds the start (a folder or a file) and receives the choice
// (several files: one full path per line, each followed by CR LF). True when the user accepted.
bool file_picker_run(WindowBase* owner, String& text, const String& title, bool several, CommandImage* icon);
bool file_picker_run_wide(
    WindowBase* owner, String& text_wide, const String& title, bool several, CommandImage* icon);

// A hook tests use: called with each picker as its modal loop is about to start (null: none).
using FilePickerStartHook = void (*)(FilePicker& picker);
void file_picker_start_hook_set(FilePickerStartHook hook);
