#pragma once
// Where the library tools' windows keep their state between runs: some in a window-state XML file of
// the program's per-user data folder ("CopySongs.xml", "ConvertToMP3.xml"), others only as a position
// text among the per-user settings ("KillDialogPos", "RenameDialogPos").

#include "framework/core/string.h"
#include "framework/dialogs/builder/dialog_window.h"

#include <cstdint>

// The path of a window-state file in the program's per-user data folder: UTF-16, and in the narrow path
// form the window-state exchange takes.
String tool_state_file_path(const char* file_name);
String tool_state_file_path_narrow(const char* file_name);

// A dialog that opens at a position kept in a per-user text and writes its position back there when it
// closes, whatever closed it. The text is borrowed and must outlive the dialog.
class PositionKeptDialog : public DialogWindow {
public:
    explicit PositionKeptDialog(String& position_text)
        : m_position(position_text)
    {
    }
    // Opens over the owner and moves to the kept position (the default placement without one).
    bool open_at(WindowBase* owner, const String& title);

protected:
    void on_close() override;

private:
    String& m_position;
};

// A dialog whose position, options and keyed controls' values live in a window-state file: loaded when
// it opens, saved when it closes.
class StateFileDialog : public DialogWindow {
public:
    explicit StateFileDialog(const char* file_name)
        : m_file_name(file_name)
    {
    }
    bool open_with_state(WindowBase* owner, const String& title);

protected:
    void on_close() override;
    void window_position_exchange(SettingsArchive& archive) override;

private:
    const char* m_file_name;
};
