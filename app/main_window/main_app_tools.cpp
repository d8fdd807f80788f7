// The main window's library tools on the songs' files and ratings: Rename/Move Folder, Delete File and
// Copy Ratings. The work itself is in the window-free cores (folder_rename, song_files, rating_tools).

#include "app/library/song_files.h"
#include "app/library/song_text.h"
#include "app/library_tools/rating_tools.h"
#include "app/main_window/main_app.h"
#include "app/tools/copy_songs_window.h"
#include "app/tools/folder_rename_window.h"
#include "app/tools/tool_window_state.h"
#include "framework/controls/message_window.h"
#include "framework/controls/row_layout.h"
#include "framework/controls/text_view_window.h"
#include "framework/core/number_text.h"
#include "framework/dialogs/builder/dialog_window.h"
#include "framework/dialogs/windows/wait_window.h"
#include "framework/platform/file_operations.h"
#include "framework/platform/last_error.h"
#include "framework/platform/locale_info.h"
#include "framework/platform/operation_log.h"
#include "framework/platform/path.h"
#include "framework/window/framework_worker.h"

namespace {

// Shared by Delete File and Copy Songs for the case where selected_rows_get returns no rows at
// all.
constexpr const char* SELECT_FIRST_TEXT
    = "Please select one or more songs first.  You may select multiple songs by "
      "holding down the CTRL or SHIFT key while clicking.";

} // namespace

bool MainApp::project_check()
{
    return project_open_check();
}

// Gives the File cell of the focused row, read from the table and not from the library. On another
// tab, or when the focused row is outside 0 to row count - 1, the result is an empty string.
String MainApp::current_song_text_get()
{
    if (drawer.current_get() == TAB_SONGS) {
        // A cell still being edited is committed first, so the text read below includes what was
        // just typed.
        song_table.cell_edit_commit();
        const int32_t row = song_table.focus_row_get();
        return row >= 0 && row < song_table.row_count_get()
            ? song_table.cell_text_get_wide(row, SONG_COLUMN_FILE)
            : String();
    }
    return String();
}

// The window works on the library, not on the controls. So the table and the playlist are
// collected into the project before it opens, and both are filled again from the project once it
// reports a change.
void MainApp::folder_rename()
{
    if (!project_check())
        return;
    song_table_collect();
    playlist_collect();
    // Kept as a row number, because refilling the table can lose the focus. The table may also
    // have another number of rows by then, hence the range check before the focus is put back.
    const int32_t focus = song_table.focus_row_get();
    const String first = song_first_path(current_song_text_get());
    // The folder of the focused song is the window's starting value; without a focused song it
    // starts empty.
    FolderRenameWindow window(project.library, first.is_empty() ? String() : path_directory_get_wide(first));
    window.position_text = &project.user.rename_dialog_pos;
    if (window.open_at(this))
        (void)window.run();
    // applied_get decides, not the result of run(): a window closed without applying leaves the
    // table and playlist as they are.
    if (!window.applied_get())
        return;
    song_table_fill();
    playlist_show();
    drawer.folder_set(TAB_SONGS);
    if (focus >= 0 && focus < song_table.row_count_get())
        song_table.focus_row_set(focus);
}

// Collects the table, lists the chosen files in a dialog, hands the rows to songs_delete and fills
// the table again. Nothing is deleted unless the dialog ends with OK.
void MainApp::songs_delete_command()
{
    if (!project_check())
        return;
    song_table_collect();
    // These numbers index project.library.songs below and in songs_delete, so the table must have
    // been collected first and the rows must not change in between.
    std::vector<int32_t> rows
        = song_table.selected_rows_get(table_collect::FOCUS_ROW | table_collect::STORAGE_ORDER);
    if (rows.empty()) {
        message_box_show(String("Error"), String(SELECT_FIRST_TEXT), 0, this, message_flags::ICON_ERROR);
        drawer.folder_set(TAB_SONGS);
        song_table.focus_set(true, true);
        return;
    }
    std::u16string listed;
    // Stays true as long as the files seen so far are blank. With the rows "" and "a.mp3" it is
    // true after the first and false after the second, so the dialog opens; with two blank rows
    // only the sound is played.
    bool all_blank = true;
    for (int32_t row : rows) {
        const String& file = project.library.songs.row(row).file;
        all_blank = all_blank && wide_is_blank(wide_view(file));
        listed += wide_view(file);
        listed += u"\r\n";
    }
    if (all_blank) {
        (void)interface_sound_play(String("SystemHand"));
        return;
    }
    PositionKeptDialog dialog(project.user.kill_dialog_pos);
    DialogBuilder& builder = dialog.builder_get();
    const int32_t count = int32_t(rows.size());
    // The question is worded for permanent deletion, which is what happens while the Trash
    // checkbox below stays unticked.
    builder.description_wide_add(songs_delete_question(count, SongDeletion::Permanent));
    EditboxControl* list = builder.editbox_wide_add(ROW_NEW | ROW_STRETCH_VERTICAL);
    list->multi_line_set(true);
    list->edit_flags |= editbox_flags::READ_ONLY;
    list->text_set_wide(listed.c_str());
    CheckboxControl* trash = builder.checkbox_add(
        ROW_NEW, count == 1 ? "Move the file to the Trash instead" : "Move the files to the Trash instead");
    trash->balloon_help_set("Move To Trash",
        "If checked, the files are moved to the Trash, where they can be restored.", nullptr, 0);
    ButtonControl* ok = dialog.buttons_standard_add(0);
    if (ok)
        ok->text_set("Delete");
    dialog.escape_closes_set(true);
    // The Trash checkbox is read after run() has returned, so its value has to outlast the
    // dialog's closing.
    dialog.keep_values_set(true);
    if (!dialog.open_at(this, String("Delete File")) || dialog.run() != DIALOG_RESULT_OK)
        return;
    const SongDeletion how = trash->checked_get() ? SongDeletion::Trash : SongDeletion::Permanent;
    // The callback passes a path on to folder_empty_check, which may ask about the folder while
    // the deletion is still under way.
    const SongsDeleteResult result = songs_delete(
        project.library.songs, rows, how, [this](const String& path) { folder_empty_check(path); });
    // Filled again even when some files failed, because others in the same run may be gone. The
    // failures are reported after that.
    song_table_fill();
    if (!result.failures.is_empty()) {
        std::u16string text = u"The following files could not be deleted:\r\n\r\n";
        text += wide_view(result.failures);
        message_box_show_wide(String(u"Delete File"), wide_string(text), 0, this, message_flags::ICON_ERROR);
    }
}

// folder_empty_rule_apply decides what happens, from the directory_deletion setting and the
// question supplied here as a callback. This method adds the wording and reports a failed removal.
void MainApp::folder_empty_check(const String& path_wide)
{
    const EmptyFolderOutcome outcome
        = folder_empty_rule_apply(path_wide, directory_deletion, [this](const String& folder) {
              std::u16string question = u"The folder \"";
              question += wide_view(folder);
              question += u"\" is now empty.  Would you like to delete it?";
              return ::message_box_yes_no_wide(String(u"Delete empty folder?"), wide_string(question), 0,
                  this, message_flags::ICON_QUESTION);
          });
    if (outcome == EmptyFolderOutcome::Failed) {
        // Read before another call can replace the system's last error. A blank reason shows no
        // box.
        const String reason = last_error_text_get_wide();
        if (!wide_is_blank(wide_view(reason)))
            message_box_show_wide(
                String(u"Folder Deletion Failed"), reason, 0, this, message_flags::ICON_ERROR);
    }
}

// Both early checks come before the table is collected; the copy then works on the library and the
// table is filled from it.
void MainApp::ratings_copy_command()
{
    if (!project_check())
        return;
    if (project.user.one_rating) {
        message_box_show(String("Copy Ratings"),
            String("This tool does not apply when the \"One Rating Column\" option is used."), 0, this, 0);
        return;
    }
    song_table_collect();
    const int32_t answer = message_box_choose(String("Copy Ratings"),
        String("This tool copies all of the ratings from one column to the other."),
        { String("Copy Personal column to Party column"), String("Copy Party column to Personal column"),
            String("Cancel") },
        0, this, 0);
    // The answer is the index in the list above: 0 is Personal to Party, 1 is Party to Personal, 2
    // is Cancel. Cancel and a box closed without an answer both leave the ratings alone.
    if (answer != 0 && answer != 1)
        return;
    ratings_copy(project.library.songs,
        answer == 0 ? RatingsCopyDirection::PersonalToParty : RatingsCopyDirection::PartyToPersonal);
    song_table_fill();
}

// ---- Copy Selected Songs ----

namespace {

// Joins the file's modification time, in the user's locale format, and its size with a space, so
// that the old and new file can be compared in the Duplicate prompt.
String file_stamp_text(const String& path)
{
    String pattern;
    locale_datetime_format_get(pattern);
    std::u16string text(wide_view(file_modified_datetime_get_wide(path, 0).format_wide(pattern.data())));
    text += u' ';
    text += wide_view(string_from_byte_size_wide(file_size_get_wide(path)));
    return wide_string(text);
}

} // namespace

// Returns false when the copy window could not be shown: no project, no selected row, or a failed
// open. Once the window has run the result is true, even if the user cancelled it.
bool MainApp::songs_copy()
{
    if (!project_check())
        return false;
    song_table_collect();
    const std::vector<int32_t> rows = song_table.selected_rows_get(table_collect::FOCUS_ROW);
    if (rows.empty()) {
        message_box_show(String("Error"), String(SELECT_FIRST_TEXT), 0, this, message_flags::ICON_ERROR);
        drawer.folder_set(TAB_SONGS);
        song_table.focus_set(true, true);
        return false;
    }
    CopySongsWindow window;
    for (int32_t row : rows)
        window.paths.push_back(project.library.songs.row(row).file);
    UserSettings& user = project.user;
    // The window edits a copy of the options. They are loaded from the user's settings here and
    // written back after run().
    CopySongsOptions options;
    options.album = user.cs_album;
    options.artist = user.cs_artist;
    options.artist_added = user.cs_artist_added;
    options.overwrite = user.cs_overwrite;
    options.no_tracks = user.cs_no_tracks;
    window.options_set(options, user.cs_target);
    if (!window.open(this))
        return false;
    const int32_t result = window.run();
    // The choices are kept whatever closed the window.
    options = window.options_get();
    user.cs_album = options.album;
    user.cs_artist = options.artist;
    user.cs_artist_added = options.artist_added;
    user.cs_overwrite = options.overwrite;
    user.cs_no_tracks = options.no_tracks;
    // Must be stored before the copy starts, as songs_copy_run takes its target folder from this
    // setting.
    user.cs_target = window.target_get();
    if (result != DIALOG_RESULT_OK)
        return true;
    (void)progress_window_open(this, String("Copy Songs"), String("Copying songs..."), nullptr, 0);
    String log;
    operation_log_header_append(u"Copy Songs Operation", log, 0);
    // The 4 is the length in UTF-16 units of the two line breaks.
    log.append_wide(u"\r\n\r\n", 4);
    CopySongsCounts counts;
    // The run calls back for two things: what to do about a file that already exists, and showing
    // its progress. It also fills the log shown at the end.
    songs_copy_run(
        window.paths, user.cs_target, options,
        [this](const String& source, const String& target, bool& always) {
            std::u16string text = u"The file \"";
            text += wide_view(path_file_name_get_wide(source));
            text += u"\" already exists in the destination folder.\r\n\r\nOld file: ";
            text += wide_view(file_stamp_text(target));
            text += u"\r\nNew file: ";
            text += wide_view(file_stamp_text(source));
            MessageWindow prompt;
            prompt.answers_from_list(
                { String("`Skip"), String("`Overwrite"), String("`Keep Both"), String("`Abort") });
            // The tick is written through the reference that songs_copy_run passed in, so the run
            // itself can repeat the choice without asking again.
            prompt.check_box_add(String("Always make this choice"), &always,
                String("If checked, when this situation occurs again, the same choice will be "
                       "repeated automatically."));
            // The answer is the button's index and is cast straight to DuplicateAnswer, so the
            // order of the buttons above must match the order of that enum's values.
            const int32_t answer = prompt.run_wide(this, String(u"Duplicate"), wide_string(text), 0);
            // A prompt closed without an answer replaces nothing.
            return answer >= 0 && answer <= 3 ? DuplicateAnswer(answer) : DuplicateAnswer::Skip;
        },
        [](const String& name, double fraction) {
            progress_window_subtext_set_wide(name);
            // The copy runs on this thread, so the progress window can repaint and take clicks
            // only when messages are pumped here.
            messages_pump(50);
            return !progress_window_update(fraction);
        },
        log, counts);
    // The footer completes the log before the report window displays it.
    operation_log_footer_append_now(log, 0);
    progress_window_close();
    TextViewWindow report;
    report.size_fraction_set(0.65);
    (void)text_report_show(report, this, String("Copy Songs"), log, text_view_flags::WIDE_TEXT);
    return true;
}
