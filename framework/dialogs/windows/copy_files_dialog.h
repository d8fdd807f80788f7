#pragma once
// The Copy Files operation around the copying of copy_files.h: the dialog that asks for the
// destination, the replacement rule and whether the folder structure is kept, the file list editor,
// the progress window and the log.

#include "framework/dialogs/builder/dialog_window.h"

#include <cstdint>
#include <vector>

class CheckboxControl;
class ComboboxControl;
class CommandImage;
class FolderField;

class CopyFilesDialog : public DialogWindow {
public:
    explicit CopyFilesDialog(CommandImage* icon);
    ~CopyFilesDialog() override;
    // Loads or stores the destination, its history, the mode and the structure choice.
    void settings_exchange(bool loading);
    int32_t mode_get() const;
    void before_modal() override;

    FolderField* destination = nullptr;
    ComboboxControl* replacement_mode = nullptr;
    CheckboxControl* keep_structure = nullptr;
    ButtonControl* edit_list = nullptr;
    int32_t edit_list_result = 0; // the run's result when "Edit File List" closed the dialog
};

// Copies the files (UTF-16 full paths) into a folder the user chooses; the number copied, or -1 when
// nothing was done. A problems text (UTF-16) is shown first; the list may be edited in place.
int32_t files_copy(WindowBase* owner, std::vector<String>& files, const String& problems, CommandImage* icon,
    const String& destination_preset, const String& help_document, const String& help_topic);

// A hook tests use to drive the dialog: called each time it is shown, before its modal loop starts.
using CopyFilesShownHook = void (*)(CopyFilesDialog& dialog);
void copy_files_shown_hook_set(CopyFilesShownHook hook);
