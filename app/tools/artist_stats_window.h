#pragma once
// The Artist Stats window: every artist of the Song Table in a list on the left and, beside a splitter,
// the chosen artist's report in a read-only text pane with a Copy button. Its position, size and split
// are kept in "ArtistStats.xml" in the program's per-user data folder.

#include "app/library_tools/reports.h"
#include "app/tools/tool_window_state.h"

#include <vector>

class ButtonControl;
class ListSplitterPanel;

inline constexpr const char* ARTIST_STATS_STATE_FILE = "ArtistStats.xml";

class ArtistStatsWindow : public StateFileDialog {
public:
    ArtistStatsWindow();

    // The reports, in the list's order; the artist named (case ignored) is chosen, else the first.
    void reports_set(const std::vector<ArtistReport>& reports, const String& artist_wide);
    // The artist whose report the pane shows (UTF-16; empty without one).
    String current_artist_get();
    // The text the pane shows (UTF-16).
    String pane_text_get();

    ListSplitterPanel* panel = nullptr; // the builder's
    ButtonControl* copy_button = nullptr; // the pane's

    // Tests watch the window once it shows (null: none).
    using ShownHook = void (*)(ArtistStatsWindow& window);
    static void shown_hook_set(ShownHook hook);

protected:
    void before_modal() override;
};
