#pragma once
// The rename preview: a table window of proposed new file names ("Ignore", "Location", "Old Filename",
// "New Filename"), each row carrying the index of the proposal it shows. Its column widths live in a
// settings text ("w0,w1,w2,w3") that the caller keeps: applied when the window is shown, the columns
// sized to their contents while that text is empty, and stored back whatever closed the window.

#include "app/library_tools/filenames_normalize.h"
#include "framework/dialogs/windows/table_window.h"

#include <vector>

class CommandImage;

class RenamePreviewWindow : public TableWindow {
public:
    enum Column : int32_t { IGNORE = 0, LOCATION = 1, OLD_NAME = 2, NEW_NAME = 3 };

    // column_widths is read when the window is shown and written when it closes; it must outlive the window.
    RenamePreviewWindow(const std::vector<RenameProposal>& proposals, String& column_widths,
        CommandImage* icon, const String& help_topic);
    // Shows the window over the owner; true on OK, when "Ignore" and "New Filename" of each row have been
    // copied back into the proposals.
    bool run_for(WindowBase* owner, const String& title, std::vector<RenameProposal>& proposals);

    bool settings_exchange(bool loading) override;

protected:
    void shown() override;

private:
    String& m_column_widths;
};

// Tests drive the window: called once it is shown, before its modal loop (null: none).
using RenamePreviewShownHook = void (*)(RenamePreviewWindow& window);
void rename_preview_shown_hook_set(RenamePreviewShownHook hook);
