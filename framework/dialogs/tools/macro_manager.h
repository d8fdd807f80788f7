#pragma once
// MacroManagerWindow: the editbox's keystroke macros in a table (slot, keystrokes, play and record
// hotkeys) to see, edit, add and delete them, or to pick one to play or to record. OK stores the
// table; Play and Record store it too and end the window with the slot + 1 (play) or the bitwise
// complement of the slot (record); OK and Cancel end with 0.

#include "framework/dialogs/windows/table_window.h"

#include <cstdint>

class MacroManagerWindow : public TableWindow {
public:
    static constexpr int32_t COMMAND_ADD = 11004;
    static constexpr int32_t COMMAND_DELETE = 11005;
    static constexpr int32_t COMMAND_PLAY = 11286;
    static constexpr int32_t COMMAND_RECORD = 11284;

    MacroManagerWindow();
    // Opens the window over the owner, runs it and answers its result (see above).
    int32_t run(WindowBase* owner);
    // Rows from the macro store; the table's macro texts back into it.
    void rows_fill();
    void macros_store();

    bool command(int32_t id, os::LParam argument) override;
    bool control_command(Control* control, int32_t id) override;

    // Tests: called once the window is shown, before its modal loop runs.
    using ShownHook = void (*)(MacroManagerWindow& window);
    static void shown_hook_set(ShownHook hook);

protected:
    void shown() override;

private:
    void rows_renumber();
    int32_t m_result = 0;
};

// The macro manager the editbox opens: the window's result.
int32_t macro_manager_run(Window* owner);
