#pragma once
// Multi-line boxes that collect folders or files by dropping, pasting and browsing, one per line.
// FolderDropBox holds folders; FileListDropBox holds a file specification (paths and patterns, one per
// line) that its owner expands into the files it names.

#include "framework/containers/deque.h"
#include "framework/controls/editbox/editbox.h"

#include <cstdint>
#include <vector>

// FileListDropBox::command_flags
inline constexpr int32_t FILE_LIST_EDIT = 0x2;
inline constexpr int32_t FILE_LIST_PREVIEW = 0x8;
inline constexpr int32_t FILE_LIST_NO_COPY = 0x10;
inline constexpr int32_t FILE_LIST_EDIT_CREATES = 0x100;
inline constexpr int32_t FILE_LIST_RELATIVE = 0x200;
// FileListDropBox::browse flags
inline constexpr uint32_t FILE_LIST_BROWSE_DISABLED = 0x1;
inline constexpr uint32_t FILE_LIST_BROWSE_REPLACE = 0x2;

inline constexpr int32_t COMMAND_FILE_LIST_PREVIEW = 11008;

// The preview report of a file list: problems (narrow) first, then each file (UTF-16 paths) with its size
// and, when asked, its line count, then the totals.
String file_list_report_wide(Deque<String>& files, const String& problems, bool count_lines);

class FolderDropBox : public EditboxControl {
public:
    FolderDropBox();

    String browse_title;
    String browse_title_wide;
    int32_t browse_mode = 2;
    int32_t browser_flags = 0;

    void browse_title_set(const String& title);
    bool browse();
    // One folder as a new line, as one undoable step (narrow path form / UTF-16).
    void folder_add(const String& path);
    void folder_add_wide(const String& path);
    // Every dropped path becomes a line; nothing is checked.
    bool files_dropped_wide(const std::vector<String>& paths);

    bool files_drop(DropInfo&, const std::vector<String>& paths) override;
    bool folders_drop(DropInfo&, const std::vector<String>& paths) override
    {
        return files_dropped_wide(paths);
    }
    int32_t editbox_kind_get() const override { return 9; }
    bool command_handle(int32_t id) override;
    bool context_menu_options(Menu& menu, Point point, int32_t flags) override;
    bool key_down(int32_t key, uint32_t modifiers) override;
};

class FileListDropBox : public EditboxControl {
public:
    FileListDropBox();

    int32_t command_flags = 0;
    uint32_t expand_flags = 0x40080;
    String caption;
    String caption_wide;
    String folder;
    String folder_wide;
    bool count_lines = false;
    int32_t browse_mode = 2;
    const String* filter = nullptr;
    const String* filter_wide = nullptr;

    void caption_set(const String& text);
    void browse_button_show();
    // Flags FILE_LIST_BROWSE_; false when nothing was added.
    bool browse(uint32_t flags);
    // Expands the text into full paths (UTF-16 for UTF-16 storage, else the narrow path form); the
    // default folder is `folder` when null; problems are collected in the report text.
    void files_get(
        Deque<String>& files, const String* default_folder, String* problems, uint32_t extra_flags);
    // Dropped paths (UTF-16) are added at the end, one per line.
    bool files_dropped_wide(const std::vector<String>& paths);
    bool files_edit();
    // Copy files: the listed files (with the problems of the list) to a folder the user chooses; false
    // when nothing was copied.
    bool files_copy_run();
    // Reports every file of the list with its size (and lines with `count_lines`), then the totals.
    bool list_preview();

    // Hooks an owner's subclass may answer; true takes over.
    virtual bool before_browse(String&) { return false; }
    virtual bool after_browse(String&) { return false; }
    virtual bool before_copy() { return false; }
    // The expanded list before it is copied (UTF-16 paths for UTF-16 storage, else narrow).
    virtual bool copy_files_ready(Deque<String>&) { return false; }
    virtual void prepare() { }
    virtual bool before_edit() { return false; }
    virtual bool edit_each(Deque<String>&) { return false; }
    virtual void before_expansion() { prepare(); }
    virtual void after_expansion() { }
    virtual bool before_preview() { return false; }
    virtual bool preview_files_ready(Deque<String>&) { return false; }
    // The finished preview report (UTF-16), before it is shown.
    virtual void report_ready(const String&) { }

    bool files_drop(DropInfo&, const std::vector<String>& paths) override;
    bool folders_drop(DropInfo&, const std::vector<String>& paths) override
    {
        return files_dropped_wide(paths);
    }
    int32_t editbox_kind_get() const override { return 7; }
    // A file list on the clipboard: the owner finishes pending input first, then the paste goes on.
    bool paste_hook() override;
    bool command_handle(int32_t id) override;
    bool context_menu_options(Menu& menu, Point point, int32_t flags) override;
    bool key_down(int32_t key, uint32_t modifiers) override;

protected:
    // A failure report to the owner window (an error box with the caption).
    virtual void message(const String& text, const char* caption);
    // Asks whether the missing file (narrow path form) is to be created: true for "Create".
    virtual bool create_offer(const String& path);

private:
    // The path relative to `folder_wide` when it lies inside it (case ignored), else as it is.
    String relative_to_folder(const String& path) const;
    void lines_take(const String& lines, bool replace);
};
