/*
 * Builds a dialog that pairs a list of artists with a read-only text pane and fills both from
 * finished reports. The constructor creates the controls, and reports_set then hands the panel a
 * table of names and texts and selects the entry to show first. The getters read back from the
 * controls, so they follow whatever the user has selected since.
 */
#include "app/tools/artist_stats_window.h"

#include "app/library/song_text.h"
#include "framework/controls/editbox/editbox.h"
#include "framework/controls/push_button.h"
#include "framework/controls/row_layout.h"
#include "framework/dialogs/bars/splitter_panels.h"

namespace {

ArtistStatsWindow::ShownHook g_shown_hook = nullptr;

// The list takes this share of the width until the user moves the splitter.
constexpr double LIST_SHARE = 0.37;

} // namespace

void ArtistStatsWindow::shown_hook_set(ShownHook hook)
{
    g_shown_hook = hook;
}

ArtistStatsWindow::ArtistStatsWindow()
    : StateFileDialog(ARTIST_STATS_STATE_FILE)
{
    DialogBuilder& builder = builder_get();
    panel = new ListSplitterPanel();
    builder.control_add(panel, ROW_NEW | ROW_STRETCH_VERTICAL);
    panel->wide_names_set(true);
    panel->list_editable_set(false);
    panel->list_get().name_set("Artists");
    panel->splitter_get().name_set("Splitter");
    panel->splitter_get().fraction_set(LIST_SHARE);
    EditboxControl& pane = panel->editor_get();
    pane.wide_storage_set();
    pane.edit_flags |= editbox_flags::READ_ONLY;
    // The report's columns line up in a fixed-pitch font.
    (void)pane.fixed_pitch_set(true);
    copy_button = pane.copy_button_add(0);
    buttons_standard_add(standard_buttons::NO_CANCEL | standard_buttons::HELP);
    builder.focus_control_set(&panel->list_get());
    size_default_fraction_set(0.8);
    help_topic_set(String(), String("artist stats"));
    escape_closes_set(true);
}

void ArtistStatsWindow::reports_set(const std::vector<ArtistReport>& reports, const String& artist_wide)
{
    NamedTextTable table;
    // The extra one keeps the bucket count above zero when there are no reports.
    table.set_bucket_count(int32_t(reports.size()) + 1);
    int32_t wanted = 0;
    const std::u16string artist = wide_lower(wide_view(artist_wide));
    for (size_t i = 0; i < reports.size(); ++i) {
        table.set(reports[i].artist, reports[i].text);
        // The index in reports is used as the list position, so the table must keep the entries in
        // the order they were set. If several names differ only in case, the last one wins;
        // without a match, or with an empty artist, entry 0 stays chosen.
        if (!artist.empty() && wide_lower(wide_view(reports[i].artist)) == artist)
            wanted = int32_t(i);
    }
    panel->entries_set(table);
    if (!reports.empty())
        panel->entry_select(wanted);
}

String ArtistStatsWindow::current_artist_get()
{
    ListboxControl& list = panel->list_get();
    const int32_t current = list.current_index_get();
    // An index outside the list, such as a negative one or any index into an empty list, gives an
    // empty string.
    return current >= 0 && current < list.count_get() ? list.entry_text_wide_get(current) : String();
}

String ArtistStatsWindow::pane_text_get()
{
    String text;
    panel->editor_get().text_wide_get(text);
    return text;
}

void ArtistStatsWindow::before_modal()
{
    // The base class prepares the window first, so the hook is called after that work.
    StateFileDialog::before_modal();
    if (g_shown_hook)
        g_shown_hook(*this);
}
