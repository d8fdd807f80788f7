/*
 * Gathers what a song copy needs: a target folder, five switches and a list of file texts the user
 * can edit; no method here copies a song. The caller fills paths before open, which sorts them and
 * shows the window with its stored position. ok_pressed then decides whether the folder is usable,
 * and options_get, target_get and paths hold the result. The position is read from the state file
 * in open and written back to it in on_close.
 */
#include "app/tools/copy_songs_window.h"

#include "app/library/song_text.h"
#include "app/tools/tool_window_state.h"
#include "framework/controls/check_box.h"
#include "framework/controls/editbox/editbox.h"
#include "framework/controls/message_window.h"
#include "framework/controls/push_button.h"
#include "framework/controls/row_layout.h"
#include "framework/dialogs/windows/choice_windows.h"
#include "framework/platform/directory.h"
#include "framework/platform/file_operations.h"

namespace {

// One hook serves every window of this class, and it stays in force until shown_hook_set replaces
// it or clears it with null.
CopySongsWindow::ShownHook g_copy_songs_window_shown_hook = nullptr;

CheckboxControl* choice_add(DialogBuilder& builder, const char* caption, const char* title, const char* tip)
{
    CheckboxControl* box = builder.checkbox_add(ROW_NEW, caption);
    box->balloon_help_set(title, tip, nullptr, 0);
    return box;
}

} // namespace

void CopySongsWindow::shown_hook_set(ShownHook hook)
{
    g_copy_songs_window_shown_hook = hook;
}

CopySongsWindow::CopySongsWindow()
{
    DialogBuilder& builder = builder_get();
    builder.description_add("This tool copies all songs that are selected in the Song Table to a folder.");
    builder.label_add(ROW_NEW, "Target location: ");
    target = builder.editbox_wide_add(0);
    target->name_set("CS_target");
    target->limit_set(1024);
    target->balloon_help_set(
        "Target Location", "The path of the folder where the songs will be copied to.", nullptr, 0);
    album = choice_add(builder, "Retain album folder", "Retain Album Folder",
        "If checked, songs are copied to separate sub-folders based on the album name.");
    artist = choice_add(builder, "Retain artist folder", "Retain Artist Folder",
        "If checked, songs are copied to separate sub-folders based on the artist name.");
    artist_added = choice_add(builder, "Add artist to filename", "Add Artist To Filename",
        "If checked, the artist is appended to the end of the filename.");
    overwrite = choice_add(builder, "Overwrite existing files", "Overwrite Existing Files",
        "If checked, if the target file already exists, it will be overwritten.  If unchecked, files "
        "are never replaced.");
    no_tracks = choice_add(builder, "Remove track numbers", "Remove Track Numbers",
        "If checked, the track number is removed from the beginning of each song's filename.");
    edit_list_button = builder.button_add(ROW_NEW, "Edit File List");
    edit_list_button->balloon_help_set(
        "Edit File List", "Edit the list of songs that are going to be copied.", nullptr, 0);
    buttons_standard_add(standard_buttons::OK_DEFAULT | standard_buttons::HELP);
    builder.focus_control_set(target);
    keep_values_set(true);
    escape_closes_set(true);
}

void CopySongsWindow::options_set(const CopySongsOptions& options, const String& target_wide)
{
    album->checked_set(options.album, 0);
    artist->checked_set(options.artist, 0);
    artist_added->checked_set(options.artist_added, 0);
    overwrite->checked_set(options.overwrite, 0);
    no_tracks->checked_set(options.no_tracks, 0);
    target->text_set_wide(target_wide.data_wide());
}

CopySongsOptions CopySongsWindow::options_get() const
{
    CopySongsOptions options;
    options.album = album->checked_get();
    options.artist = artist->checked_get();
    options.artist_added = artist_added->checked_get();
    options.overwrite = overwrite->checked_get();
    options.no_tracks = no_tracks->checked_get();
    return options;
}

String CopySongsWindow::target_get()
{
    String text;
    target->text_wide_get(text);
    // Blanks around the typed path are cut off, so a field holding nothing but blanks counts as
    // empty in ok_pressed.
    return wide_string(wide_trim(wide_view(text)));
}

bool CopySongsWindow::open(WindowBase* main_window)
{
    parent_set(main_window);
    // The member itself is sorted, before the window opens, so the new order remains even when
    // opening fails, and it is also the order the Edit File List window starts from.
    copy_list_sort(paths);
    if (!DialogWindow::open(main_window, String("Copy Songs")))
        return false;
    // True reads the state here, while on_close passes false to write it; both calls must name the
    // same file and skip the controls, whose values come through options_set instead.
    state_file_exchange(tool_state_file_path_narrow("CopySongs.xml"), true, STATE_SKIP_CONTROLS);
    // Shown here rather than when it runs: without a position in its state file (none is kept while the
    // window stands at its default place) it takes its default placement first, or it would show with
    // no size at all.
    if (!position_restored_get())
        position_restore();
    activate();
    target->focus_set(true, true);
    return true;
}

// Returning true keeps the window open so the user can correct the target; false lets OK go
// through. It goes through when the folder exists already or has just been created. A blank
// target, a declined question and a failed creation all leave the window standing.
bool CopySongsWindow::ok_pressed()
{
    const String folder = target_get();
    if (folder.is_empty()) {
        target->error_report("You must specify the target folder.", String());
        return true;
    }
    // An existing folder is accepted without a question; only a missing one leads to the offer
    // below.
    if (directory_exists_wide(folder))
        return false;
    std::u16string question = u"The folder \"";
    question += wide_view(folder);
    question += u"\" does not exist.\r\n\r\nDo you want to create it?";
    if (!::message_box_yes_no_wide(
            String(u"Folder Does Not Exist"), wide_string(question), 0, this, message_flags::ICON_QUESTION))
        return true;
    if (directory_create_wide(folder))
        return false;
    std::u16string failure = u"Failed to create folder:\r\n";
    failure += wide_view(folder);
    message_box_show_wide(String(u"Error"), wide_string(failure), 0, this, message_flags::ICON_ERROR);
    return true;
}

bool CopySongsWindow::button_pressed(Control* control)
{
    // Every other button, OK among them, is left to the base class.
    if (control != edit_list_button)
        return DialogWindow::button_pressed(control);
    // The list window works on a copy, which replaces paths only when check_list_run reports
    // success. Otherwise the copy is discarded and the songs to be copied stay as they were.
    std::vector<String> entries = paths;
    CheckListWindow list;
    if (list.check_list_run(this, String(u"Edit File List"), String(u"The following files will be copied."),
            entries,
            choice_flags::KEEP_CHECKED | choice_flags::WIDE | choice_flags::ALL_SELECTED
                | choice_flags::SIZING))
        paths = std::move(entries);
    return true;
}

// Sets the focus again when the window runs modally, since open may have done so some time before.
// The hook comes last and so finds the window active with the focus already requested for the
// target.
void CopySongsWindow::before_modal()
{
    DialogWindow::before_modal();
    activate();
    target->focus_set(true, true);
    if (g_copy_songs_window_shown_hook)
        g_copy_songs_window_shown_hook(*this);
}

void CopySongsWindow::on_close()
{
    // The state is written before the base class does its own closing work, while the window still
    // has its position to record.
    state_file_exchange(tool_state_file_path_narrow("CopySongs.xml"), false, STATE_SKIP_CONTROLS);
    DialogWindow::on_close();
}

// Only the position passes through here, in both directions: the archive decides whether it is
// being read or written.
void CopySongsWindow::window_position_exchange(SettingsArchive& archive)
{
    (void)position_exchange(archive, String());
}
