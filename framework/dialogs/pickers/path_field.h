#pragma once
// FolderField and FileField: drop-downs that remember the paths typed into them, with a "Browse" button
// inside their frame. The folder field asks for a folder through the folder chooser; the file field asks
// for a file through the file chooser, checks a typed path against rules its owner chooses and offers
// file commands on its context menu. Both take a single dropped item, expand environment variables
// (names between percent signs) and keep their text either narrow, in the narrow path form, or UTF-16.

#include "framework/controls/editbox/history_combobox.h"

#include <cstdint>
#include <vector>

inline constexpr int32_t COMMAND_PATH_EXPLORE = 11102;
inline constexpr int32_t COMMAND_FILE_EDIT = 11263;
inline constexpr int32_t COMMAND_FILE_VIEW_LOG = 11275;
inline constexpr int32_t COMMAND_FILE_COPY = 11329;
inline constexpr int32_t COMMAND_PATH_BROWSE = 11350;
inline constexpr int32_t COMMAND_FILE_PREVIEW = 11383;
inline constexpr int32_t COMMAND_FILE_DELETE = 11387;
inline constexpr int32_t COMMAND_FILE_OPEN = 11410;

// FileField::command_flags
inline constexpr int32_t FILE_FIELD_DELETE = 0x1;
inline constexpr int32_t FILE_FIELD_EDIT = 0x2;
inline constexpr int32_t FILE_FIELD_OPEN = 0x4;
inline constexpr int32_t FILE_FIELD_NO_COPY = 0x10;
inline constexpr int32_t FILE_FIELD_PREVIEW = 0x20;
inline constexpr int32_t FILE_FIELD_KEEP_FOLDER = 0x40;
inline constexpr int32_t FILE_FIELD_EDIT_CREATES = 0x80;
inline constexpr int32_t FILE_FIELD_OPEN_MATCHING = 0x400;

// FileField::validate flags (1 and 2 allow the wildcards, as for path_is_valid_wide)
inline constexpr uint32_t FILE_VALIDATE_EXTENSION = 0x10;
inline constexpr uint32_t FILE_VALIDATE_ABSOLUTE = 0x20;
inline constexpr uint32_t FILE_VALIDATE_BLANK_OK = 0x100;
inline constexpr uint32_t FILE_VALIDATE_FOLDER_OK = 0x200;
inline constexpr uint32_t FILE_VALIDATE_EXISTS = 0x400;

inline constexpr const char* FOLDER_FIELD_TITLE_DEFAULT = "Please select a folder.";
inline constexpr const char* FILE_FIELD_FILTER_DEFAULT = "All Files (*.*)|*";

// The folder the file chooser starts in for a typed text (UTF-16): trimmed, variables expanded, a file
// URL turned into its path, a wildcard name cut off (a bare pattern dropped); an empty result gives the
// browse folder, else the default folder, with a trailing separator.
String file_field_browse_start_wide(
    const String& text, const String& browse_folder, const String& default_folder);
// Climbs from a dropped path (UTF-16) to the nearest existing folder; false when nothing is left to cut.
bool folder_field_existing_wide(String& path);

// Makes the path relative to the folder when it lies inside it, the prefix compared without regard to
// case; false, the path untouched, otherwise.
bool path_relative_nocase_wide(String& path, const String& folder);
// The text of a path editbox as UTF-16 (narrow text is in the narrow path form).
String editbox_path_text_wide(EditboxControl& box);

// The chooser's filter: the UTF-16 text, else the narrow one widened, else all files.
String path_filter_text_wide(const String* filter, const String* filter_wide);
// A text widened unit for unit (ASCII captions and filters).
String path_text_widened(const char* text);
// Narrow path forms as UTF-16.
std::vector<String> paths_widened(const std::vector<String>& paths);
// Ctrl alone, without Shift or Alt: the path controls' Ctrl+B and Ctrl+E.
bool path_ctrl_only(uint32_t modifiers);

// Adds one feature button (kind 2) to a path editbox and answers it.
ButtonControl* folder_explore_button_add(EditboxControl& editbox, int32_t style);
ButtonControl* file_explore_button_add(EditboxControl& editbox, int32_t style);

class FolderField : public HistoryCombobox {
public:
    FolderField();
    ComboboxControl* clone() const override { return new FolderField(*this); }

    String browse_title;
    String browse_title_wide;
    int32_t browse_mode = 2;
    int32_t browser_flags = 0;

    void browse_title_set(const String& title);
    // The text trimmed, variables expanded, in the narrow path form or UTF-16.
    String path_get();
    String path_get_wide();
    void path_set(const String& path);
    void path_set_wide(const String& path);
    // False when cancelled or when the chooser could not run.
    bool browse();
    bool explore();
    // A dropped list (narrow path form / UTF-16); true when the drop was handled.
    bool files_dropped(const std::vector<String>& paths);
    bool files_dropped_wide(const std::vector<String>& paths);

    bool files_drop(DropInfo&, const std::vector<String>& paths) override { return files_dropped(paths); }
    bool folders_drop(DropInfo&, const std::vector<String>& paths) override
    {
        return files_dropped_wide(paths);
    }
    int32_t editbox_kind_get() const override { return 8; }
    // A file list on the clipboard is taken as a drop (a narrow field takes exactly one file).
    bool paste_hook() override;
    bool paste_available() override;
    bool command_handle(int32_t id) override;
    bool context_menu_options(Menu& menu, Point point, int32_t flags) override;
    bool key_down(int32_t key, uint32_t modifiers) override;

protected:
    // A failure report to the owner window (an error box).
    virtual void message(const String& text, const char* caption);

private:
    bool folder_take_wide(String path);
};

class FileField : public HistoryCombobox {
public:
    FileField();
    ComboboxControl* clone() const override { return new FileField(*this); }

    int32_t command_flags = 0;
    int32_t dialog_flags = 64;
    int32_t choose_flags = 0;
    String caption;
    String caption_wide;
    String browse_folder;
    String browse_folder_wide;
    // Kept alive by the owner; the UTF-16 one wins.
    const String* filter = nullptr;
    const String* filter_wide = nullptr;
    String extension;
    String extension_wide;
    String default_folder;
    String default_folder_wide;
    int32_t after_browse_command = COMMAND_NONE;
    bool relative_to_default = false;
    bool strip_extension = false;

    void caption_set(const String& text);
    void browse_folder_set(const String& folder);
    void browse_folder_set_wide(const String& folder);
    void extension_set(const String& text);
    void extension_set_wide(const String& text);
    void default_folder_set_wide(const String& folder);
    void filter_set(const String* text) { filter = text; }
    void filter_set_wide(const String* text) { filter_wide = text; }
    void dialog_flags_set(int32_t flags) { dialog_flags = flags; }
    void open_setup(const String* filter_text, const String& extension_text, const String& folder);
    void open_setup_wide(const String* filter_text, const String& extension_text, const String& folder);
    void save_setup(const String* filter_text, const String& extension_text, const String& folder);

    // The full path: trimmed, adjusted (variables, default extension), absolute against the folder.
    String path_get_wide();
    String path_get();
    String path_get_wide_from(const String& folder_wide);
    String path_get_from(const String& folder);
    void path_set(const String& path);
    bool validate(uint32_t flags);
    // Flag 1 browses even when the control is disabled.
    bool browse(uint32_t flags);
    bool files_dropped_wide(const std::vector<String>& paths);
    bool files_drop(DropInfo&, const std::vector<String>& paths) override;
    bool folders_drop(DropInfo&, const std::vector<String>& paths) override
    {
        return files_dropped_wide(paths);
    }

    // Adjusts a trimmed UTF-16 path before it is made absolute: variables, the default extension.
    virtual void path_adjust(String& path);
    // Shows the file: an image in the image preview, any other file as text. False when it failed (and
    // said so).
    virtual bool preview();
    // The image preview window; false (not shown) by default.
    virtual bool image_preview_show(const String&) { return false; }
    // Hooks around the chooser; true takes over.
    virtual bool before_browse(String&) { return false; }
    virtual bool after_browse(String&) { return false; }

    bool command_handle(int32_t id) override;
    bool context_menu_options(Menu& menu, Point point, int32_t flags) override;
    bool key_down(int32_t key, uint32_t modifiers) override;
    bool options_exchange(SettingsArchive& archive) override;

protected:
    // A failure report to the owner window (an error box with the caption, "Error" when null).
    virtual void message(const String& text, const char* caption);

private:
    bool explore();
    bool edit();
    bool open(const char* caption);
    bool copy();
    bool remove();
};
