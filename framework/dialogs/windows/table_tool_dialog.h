#pragma once
// The dialog window of the table's tools (trim, fill, jump, search prompts): a DialogWindow whose OK can
// be checked by the tool before the dialog ends. TableControl::tool_dialog_make makes one; a derived
// table (or a test) may give a subclass that drives the dialog.

#include "framework/dialogs/builder/dialog_window.h"

#include <functional>

class TableToolDialog : public DialogWindow {
public:
    // Asked when OK is pressed: true keeps the dialog open.
    std::function<bool()> ok_check;

    bool ok_pressed() override { return ok_check && ok_check(); }
};
