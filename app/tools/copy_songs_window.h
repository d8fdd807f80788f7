#pragma once

#include "app/library_tools/song_copy.h"
#include "framework/dialogs/builder/dialog_window.h"

#include <vector>

class CheckboxControl;
class EditboxControl;
class WindowBase;

// The Copy Songs window: the target folder, the five choices and the list of songs to copy (one whole
// "File" text each). OK refuses a blank target and offers to create a missing one.
class CopySongsWindow : public DialogWindow {
public:
    CopySongsWindow();

    std::vector<String> paths; // UTF-16, one per song
    EditboxControl* target = nullptr; // the builder's
    CheckboxControl* album = nullptr;
    CheckboxControl* artist = nullptr;
    CheckboxControl* artist_added = nullptr;
    CheckboxControl* overwrite = nullptr;
    CheckboxControl* no_tracks = nullptr;
    ButtonControl* edit_list_button = nullptr;

    // Opens the window over the main window: owned by it, the list sorted (ignoring case first), the
    // window active with the focus in the target folder. False when it could not be opened.
    bool open(WindowBase* main_window);

    void options_set(const CopySongsOptions& options, const String& target_wide);
    CopySongsOptions options_get() const;
    String target_get();

    // Tests watch the window once it shows (null: none).
    using ShownHook = void (*)(CopySongsWindow& window);
    static void shown_hook_set(ShownHook hook);

protected:
    bool ok_pressed() override;
    bool button_pressed(Control* control) override;
    void before_modal() override;
    // The window's position and options go to "CopySongs.xml"; its choices are per-user settings.
    void on_close() override;
    void window_position_exchange(SettingsArchive& archive) override;
};
