#pragma once

#include "app/library_tools/folder_rename.h"
#include "framework/dialogs/builder/dialog_window.h"

class ButtonControl;
class EditboxControl;
class SongLibrary;

// The Rename/Move Folder window: the two folder fields, "Preview Changes" with the preview box, and OK,
// which checks the plan against the table, moves the folder and rewrites the rows and playlists. Any
// change to a folder field throws the preview away, so a preview always belongs to the texts shown.
class FolderRenameWindow : public DialogWindow {
public:
    inline static constexpr int32_t COMMAND_PREVIEW = 11383;

    FolderRenameWindow(SongLibrary& library, const String& folder_wide);

    // Empties the preview box and the plan.
    void preview_reset();
    // Builds the plan and shows it; false after its message.
    bool preview();
    const FolderRenamePlan& plan_get() const { return m_plan; }
    bool applied_get() const { return m_applied; }

    EditboxControl* old_field = nullptr;
    EditboxControl* new_field = nullptr;
    EditboxControl* preview_box = nullptr;
    ButtonControl* preview_button = nullptr;
    ButtonControl* ok_button = nullptr;

    // The per-user position text the window opens at and writes back when it closes (null: none).
    String* position_text = nullptr;
    // Opens over the owner at the kept position.
    bool open_at(WindowBase* owner);

    // Tests watch the window once it shows (null: none).
    using ShownHook = void (*)(FolderRenameWindow& window);
    static void shown_hook_set(ShownHook hook);

protected:
    bool ok_pressed() override;
    bool button_pressed(Control* control) override;
    void editbox_changed(Control* control) override;
    void before_modal() override;
    void on_close() override;

private:
    void states_update();

    SongLibrary& m_library;
    FolderRenamePlan m_plan;
    bool m_applied = false;
};
