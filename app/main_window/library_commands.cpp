// The main window's imports and library tools: iTunes, another project, the clipboard, Find All Songs,
// Find Duplicate Songs and the table check. The work itself is song_imports and song_finder's; this
// side asks, shows progress and messages, and moves the rows between the library and the Song Table.

#include "app/library/song_finder.h"
#include "app/library/song_imports.h"
#include "app/library/song_text.h"
#include "app/main_window/main_app.h"
#include "app/tools/library_windows.h"
#include "framework/containers/deque.h"
#include "framework/controls/message_window.h"
#include "framework/controls/table/table_commands.h"
#include "framework/controls/text_view_window.h"
#include "framework/desktop/clipboard.h"
#include "framework/dialogs/windows/wait_window.h"
#include "framework/platform/file_dialog.h"
#include "framework/platform/operation_log.h"
#include "framework/platform/path.h"
#include "framework/platform/shell.h"
#include "framework/platform/ticks.h"
#include "framework/window/framework_worker.h"

#include <chrono>
#include <thread>

namespace {

// WIDE_TEXT has to stay in the set, because report_show passes its text as UTF-16.
constexpr uint32_t LIBRARY_COMMANDS_REPORT_FLAGS = text_view_flags::WIDE_TEXT | text_view_flags::NO_WORD_WRAP
    | text_view_flags::COPY_BUTTON | text_view_flags::SAVE_AS_BUTTON | text_view_flags::EXIT_BUTTON;

// "1,234,567".
std::u16string thousands(int64_t n)
{
    const std::string digits = std::to_string(n);
    std::u16string out;
    for (size_t i = 0; i < digits.size(); ++i) {
        // A comma goes in where the digits still to come are a multiple of three: in 1234567
        // before the 2 and before the 5. The test for the minus sign keeps -123456 from becoming
        // -,123,456.
        if (i > 0 && (digits.size() - i) % 3 == 0 && digits[i - 1] != '-')
            out += u',';
        out += char16_t(digits[i]);
    }
    return out;
}

// A report in a text window: the title is narrow (the windows' captions are), the text UTF-16.
void report_show(WindowBase* owner, const char* title, const std::u16string& text)
{
    text_view_show(owner, String(title), wide_string(text), nullptr, LIBRARY_COMMANDS_REPORT_FLAGS);
}

} // namespace

// Settings texts in the narrow path form ('|' and UTF-8 when not plain ASCII).
String setting_wide(const String& stored)
{
    // A stored text that cannot be converted reads as empty, so songs_find_all replaces it with
    // its defaults just as it does a setting that was never filled in.
    String wide;
    if (!path_to_wide(stored, wide))
        return String(u"");
    return wide;
}

String setting_narrow(const String& wide)
{
    String stored;
    wide_to_path(wide, stored, PATH_CODE_PAGE_MARKED);
    return stored;
}

// An ignored file is turned away before the base class sees it, with both the result and filled
// set to false. drop_songs_only is read through its pointer at each call, so a changed setting
// counts from the next file on; while the pointer is null the check gets false.
bool SongTableControl::file_drop_row_fill_wide(int32_t row, const String& path_wide, bool& filled)
{
    if (song_drop_is_ignored(path_wide, drop_songs_only && *drop_songs_only)) {
        filled = false;
        return false;
    }
    return FileTableControl::file_drop_row_fill_wide(row, path_wide, filled);
}

// Fills one cell straight from the library, where source is the library's row and not the row on
// the screen. Without a library, or past its last row, the cell is left as it came.
void SongTableControl::cell_provide(int32_t source, int32_t column, TableCell& cell) const
{
    if (!library || source >= library->count())
        return;
    const SongRow& song = library->row(source);
    switch (column) {
    case SONG_COLUMN_FILE:
        // The path is handed over as plain bytes, so the WIDE flag has to go with it to tell how
        // they are to be read.
        cell.text.assign_bytes(song.file.data(), song.file.length());
        cell.flags |= table_cell_flag::WIDE;
        break;
    case SONG_COLUMN_RATING1:
        cell.data = song.rating1;
        break;
    case SONG_COLUMN_RATING2:
        cell.data = song.rating2;
        break;
    case SONG_COLUMN_BAD:
        cell.checked_set(song.bad);
        break;
    case SONG_COLUMN_PIX:
        cell.data = song.picks;
        break;
    default:
        break;
    }
}

// Decides on one row of a CSV import. Files turned down are gathered in import_refused, which
// command_handle shows in a single message once the import is over.
bool SongTableControl::csv_import_row_accept(int32_t row)
{
    return song_import_file_accept(cell_text_get_wide(row, SONG_COLUMN_FILE), import_refused);
}

bool SongTableControl::command_handle(int32_t id)
{
    if (id != table_command::CSV_IMPORT)
        return FileTableControl::command_handle(id);
    // Starts with an empty list, so the message tells only of this import and not of rows refused
    // outside it.
    import_refused = SongsLeftOut();
    const bool handled = FileTableControl::command_handle(id);
    if (!import_refused.empty()) {
        // The list is moved out and the member emptied before the message opens, so nothing that
        // happens while the message is on the screen can find or add to the old list.
        const SongsLeftOut refused = std::move(import_refused);
        import_refused = SongsLeftOut();
        message_box_show_wide(wide_from_utf8(SONG_IMPORT_CSV_CAPTION), refused.text(), 0, window_get(),
            message_flags::ICON_WARNING);
    }
    return handled;
}

// Steps in only when some of the dropped paths cannot be held. With nothing refused it returns
// false and leaves the whole drop to the caller; otherwise it drops the remaining paths itself,
// tells which were left out, and returns true so that they are not dropped a second time.
bool SongTableControl::files_drop_hook_wide(const std::vector<String>& paths_wide)
{
    SongsLeftOut refused;
    const std::vector<String> kept = song_paths_holdable(paths_wide, refused);
    if (refused.empty())
        return false;
    (void)paths_drop_wide(kept);
    message_box_show_wide(
        String(SONG_TABLE_LEFT_OUT_CAPTION), refused.text(), 0, window_get(), message_flags::ICON_WARNING);
    return true;
}

// Maps the shown row to its library row and reads the path there. The cell's own text serves when
// the row has no source, no library is set, or the source lies past the library's end.
String SongTableControl::file_text_get(int32_t row) const
{
    const int32_t source = row_source_get(row);
    if (source >= 0 && library && source < library->count())
        return library->row(source).file;
    return cell_text_get_wide(row, SONG_COLUMN_FILE);
}

bool MainApp::project_required()
{
    return project_open_check();
}

// Brings one row into view as the only selected one. A row outside the table, such as the -1 an
// import leaves when it added nothing, is ignored and even the tab stays as it was, so callers
// need not check first.
void MainApp::song_rows_show(int32_t row, int32_t column)
{
    if (row < 0 || row >= song_table.row_count_get())
        return;
    drawer.folder_set(TAB_SONGS);
    song_table.focus_set(true, false);
    song_table.rows_select_all(false, false);
    song_table.row_selected_set(row, true);
    song_table.focus_cell_scroll_set(row, column);
}

// Ends a tool at the cell it stopped on. The cell is shown before the message, so the user sees it
// behind the text; an empty message gives just a sound.
void MainApp::tool_finish_wide(
    int32_t row, int32_t column, const String& caption_wide, const String& message_wide)
{
    song_rows_show(row, column);
    if (message_wide.is_empty())
        (void)interface_sound_play(String("SystemHand"));
    else
        message_show_wide(caption_wide, message_wide, 0, 0);
    command_states_refresh();
}

// Adds paths to the library and returns the row of the first one. The table is collected into the
// library before the append and filled from it afterwards; appending without the collect would
// lose edits that so far exist only in the table. Paths that cannot be held are left out and told
// last, when the new rows are already on the screen.
int32_t MainApp::song_paths_add_wide(const std::vector<String>& paths_wide)
{
    song_table_collect();
    SongsLeftOut refused;
    const int32_t first = song_paths_append(project.library.songs, song_paths_holdable(paths_wide, refused));
    song_table_fill();
    song_rows_show(first, SONG_COLUMN_FILE);
    command_states_refresh();
    if (!refused.empty())
        message_show_wide(
            String(SONG_TABLE_LEFT_OUT_CAPTION), refused.text(), 0, message_flags::ICON_WARNING);
    return first;
}

int32_t MainApp::song_paths_add(const std::vector<String>& narrow_paths)
{
    // A narrow path marked with '|' holds UTF-8 here, which converts without loss: it is taken like
    // any other rather than left out.
    std::vector<String> wide;
    for (const String& path : narrow_paths) {
        String converted;
        if (path_to_wide(path, converted))
            wide.push_back(converted);
    }
    return song_paths_add_wide(wide);
}

// ---- iTunes ----

void MainApp::itunes_import()
{
    // The import pumps messages while it works, so the command can be chosen again before the
    // first run has ended; the second call stops here.
    if (itunes_running)
        return;
    itunes_running = true;
    // Clears the flag at whichever return ends the import. It is set up after the test above, so a
    // call turned away there does not clear the flag of the run still going on.
    struct Done {
        bool& flag;
        ~Done() { flag = false; }
    } done { itunes_running };
    if (!project_required())
        return;
    std::vector<ITunesTrack> tracks;
    const ITunesRead read = itunes_library_read(itunes_folder_get(), tracks);
    switch (read) {
    case ITunesRead::CORRUPT:
        message_show(String("Import iTunes"), String("The iTunes library is corrupt."), 0, 0);
        return;
    case ITunesRead::NOT_FOUND: {
        // iTunes does not run on Linux: its library can only come as a file copied from another computer.
        std::u16string text = u"The iTunes library was not found in \"";
        text += wide_view(itunes_folder_get());
        text += u"\".\r\n\r\niTunes does not run on Linux.  To import its songs, copy its library file (\"";
        text += u"iTunes Music Library.xml\" or \"iTunes Library.xml\") from the computer where iTunes runs "
                u"into that folder, then choose \"Import iTunes\" again.";
        message_show_wide(String(u"Import iTunes"), wide_string(text), 0, message_flags::ICON_INFORMATION);
        return;
    }
    case ITunesRead::NO_SONGS:
        message_show(
            String("Import iTunes"), String("The iTunes library does not appear to contain songs."), 0, 0);
        return;
    case ITunesRead::EMPTY:
        message_show(String("Import iTunes"), String("The iTunes library is empty."), 0, 0);
        return;
    case ITunesRead::OK:
        break;
    }
    // Everything up to here only reads and asks, so a user who declines leaves both the library
    // and the table untouched.
    if (!itunes_ratings_ask(this, int32_t(tracks.size()), "Tembrola", project.user.itunes_ratings))
        return;
    song_table_collect();
    // The callback keeps the windows alive during a long import. The ratings choices are those the
    // user has just confirmed in project.user.
    const int32_t first = itunes_tracks_import(
        project.library.songs, tracks, project.user.itunes_ratings, [] { messages_pump(50); });
    song_table_fill();
    drawer.folder_set(TAB_SONGS);
    song_rows_show(first, SONG_COLUMN_FILE);
}

// ---- Another project ----

void MainApp::project_songs_import()
{
    if (!project_required())
        return;
    // An edit still open in a cell is committed first, so that the later collect includes it.
    song_table.cell_edit_commit();
    // The question comes only while no import path is stored. The start folder is stored before
    // the file dialog opens, so cancelling that dialog does not bring the question back next time.
    if (project.user.import_filepath.is_empty()) {
        if (!message_box_yes_no(String("Import Songs From Project"),
                String("This feature imports all of the songs in another project.  Do you wish to "
                       "proceed?"),
                0, 0))
            return;
        // The program's folder is read-only here: the search starts where projects are kept.
        String start = project.project_dir_get();
        // The closing slash makes the text a folder with no file name after it. An empty project
        // folder becomes "/", and the test for empty has to come first because the last character
        // is read at length minus one.
        if (start.is_empty() || start.data()[start.length() - 1] != '/')
            start.append("/");
        project.user.import_filepath = start;
    }
    String path = setting_wide(project.user.import_filepath);
    if (!file_dialog_run(handle_get(), 0, path, String(u"Project Files (*.qvp)|*.qvp"), String(u"qvp"),
            String(u"Import Songs From Project")))
        return;
    // The choice is stored before the import runs, so the dialog starts from it next time even
    // when the project could not be opened.
    project.user.import_filepath = setting_narrow(path);
    song_table_collect();
    int32_t first = -1;
    SongsLeftOut refused;
    // The leading :: selects the free function; without it the name would find this method.
    const int32_t result = ::project_songs_import(path, project.library.songs, first, refused);
    // The table is filled before the result is looked at, so it matches the library after a
    // failure too.
    song_table_fill();
    if (result == 0) {
        message_show_wide(String(u"Import Songs From Project"),
            wide_string(u"Unable to open the project file:\r\n\r\n" + std::u16string(wide_view(path))), 0, 0);
        return;
    }
    // first is still -1 if the import set no row, and song_rows_show then does nothing.
    song_rows_show(first, SONG_COLUMN_FILE);
    command_states_refresh();
    if (!refused.empty())
        message_show_wide(
            String(u"Import Songs From Project"), refused.text(), 0, message_flags::ICON_WARNING);
}

// ---- The clipboard ----

void MainApp::clipboard_songs_add()
{
    Deque<String> files;
    if (!wnd::clipboard_files_get(files, 0x2) || files.count() == 0) {
        message_show(String("Error"), String("The clipboard does not contain files."), 0, 0);
        return;
    }
    std::vector<String> paths;
    for (int32_t i = 0; i < files.count(); ++i)
        paths.push_back(*files.at(i));
    // Switches to the tab here because song_rows_show does so only for a valid row; the user then
    // lands on the Song Table even if no path could be added.
    drawer.folder_set(TAB_SONGS);
    song_paths_add_wide(paths);
}

// ---- Find All Songs ----

void MainApp::songs_find_all()
{
    if (!project_required())
        return;
    song_table.cell_edit_commit();
    String folders = setting_wide(project.user.find_all_locations2);
    String types = setting_wide(project.user.find_all_types2);
    if (wide_is_blank(wide_view(folders)))
        folders = find_all_default_locations();
    if (wide_is_blank(wide_view(types)))
        types = wide_from_utf8(FIND_ALL_TYPES_DEFAULT);
    // Asks until both texts hold something. folders and types keep what the user typed, so a
    // refused entry comes back for correction, and declining the dialog leaves before any setting
    // is stored.
    for (;;) {
        if (!find_all_ask(this, folders, types))
            return;
        if (wide_is_blank(wide_view(folders))) {
            message_show(String("Find All Songs"),
                String("You must specify at least one location to search for songs."), 0, 0);
            continue;
        }
        if (wide_is_blank(wide_view(types))) {
            message_show(String("Find All Songs"), String("You must specify at least one file type."), 0, 0);
            continue;
        }
        break;
    }
    project.user.find_all_locations2 = setting_narrow(folders);
    project.user.find_all_types2 = setting_narrow(types);

    // The program closes it forced: a plain close is the user's request to abort, which the window
    // refuses and stays on the screen.
    WaitWindow wait;
    wait.open(this, String("Find All Songs"), String("Finding all songs..."),
        wait_flags::ABORT_BUTTON | wait_flags::ABORT_AT_ONCE);
    // Looks at the state anew at each call: the abort button, this window losing its handle, or
    // the stop flag. It has to be asked after messages are pumped, since that is when these
    // change.
    auto stopped = [&] { return wait.aborted_get() || !has_handle() || stop_flag; };
    // Collected first so that known_fill gets the songs as the table shows them now.
    song_table_collect();
    FindAllTask* task = new FindAllTask;
    // The task is given up through release() and not deleted, because the abort path below returns
    // without waiting for the worker, which may still be using it.
    struct Release {
        FindAllTask* task;
        ~Release() { task->release(); }
    } release { task };
    // Returning false from the callback asks known_fill to give up; a false result ends the
    // command before the search has started.
    if (!task->known_fill(project.library.songs, [&] {
            messages_pump(50);
            return !stopped();
        })) {
        wait.close(CLOSE_FORCED | CLOSE_NO_FADE);
        return;
    }
    String failed_server;
    if (!find_all_folders_expand(folders, task->folders, failed_server)) {
        wait.close(CLOSE_FORCED | CLOSE_NO_FADE);
        message_show_wide(String(u"Find All Songs"),
            wide_string(
                u"Failed to determine the shared folders of " + std::u16string(wide_view(failed_server))),
            0, 0);
        return;
    }
    // The folders and types have to be in the task before start, as the worker runs beside this
    // code from then on.
    task->types_set(types);
    if (!task->start(0)) {
        wait.close(CLOSE_FORCED | CLOSE_NO_FADE);
        return;
    }
    uint32_t shown_at = tick_count_get();
    int64_t examined = 0, already = 0;
    while (!task->finished.load()) {
        GenericCommand reply;
        bool any = false;
        // Takes all waiting replies in one go and keeps the last pair of counts, so the display
        // does not lag behind a fast search.
        while (task->reply_take(reply)) {
            any = true;
            if (reply.code == FIND_ALL_PROGRESS_CODE) {
                examined = reply.value;
                already = reply.value2;
            }
        }
        messages_pump(100);
        if (stopped()) {
            // Tells the worker to stop and leaves at once; songs found so far are not added. The
            // wait window may have gone while messages were pumped, hence the check before closing
            // it.
            task->abort = true;
            if (WindowBase::is_valid(&wait))
                wait.close(CLOSE_FORCED | CLOSE_NO_FADE);
            return;
        }
        // Sleeps only when no reply came, so that waiting does not keep the processor busy.
        if (!any)
            std::this_thread::sleep_for(std::chrono::milliseconds(100));
        // Renews the text at most once in 200 milliseconds. With 1500 examined and 1200 of them
        // already known it reads "Added 300 of 1,500 songs"; with none known, "Examined 1,500
        // songs".
        if (tick_count_get() - shown_at >= 200) {
            shown_at = tick_count_get();
            // The wait window shows narrow text; the counts are digits and commas.
            const std::u16string text = already > 0
                ? u"Added " + thousands(examined - already) + u" of " + thousands(examined) + u" songs"
                : u"Examined " + thousands(examined) + u" songs";
            String narrow;
            narrow.assign_narrowed(text.data(), int32_t(text.size()));
            wait.text_replace(narrow);
        }
    }
    wait.close(CLOSE_FORCED | CLOSE_NO_FADE);
    // The results are read only after finished was seen; until then they belong to the worker.
    if (task->found.empty() && !task->has_notes()) {
        message_show_wide(String(u"Find All Songs"), task->nothing_found_text(), 0, 0);
        return;
    }
    // A folder that was not searched, or songs that were left out, are told in the report even when
    // nothing was added.
    if (!task->found.empty()) {
        // Goes the same way as other added paths, so a song that cannot be held gets its message
        // here, before the report opens.
        song_paths_add_wide(task->found);
        drawer.folder_set(TAB_SONGS);
    }
    report_show(this, "Find All Songs", std::u16string(wide_view(task->report_text())));
}

// ---- Find Duplicate Songs ----

void MainApp::duplicates_find()
{
    if (!project_required())
        return;
    song_table.cell_edit_commit();
    song_table_collect();
    // A reference and not a copy: the entries' row numbers index this table, and marked_delete
    // later works on it.
    SongTable& songs = project.library.songs;
    ProgressWindow progress;
    progress.open(this, String("Find Duplicate Songs"), String("Examining songs..."), 0, String());
    DuplicateSearch search;
    // progress_set answers true when the user wants to stop, so its result is turned round to mean
    // "go on". Row 250 of 1000 gives 0.25, and zero rows give 1.0 instead of a division by zero.
    const bool built = search.groups_build(songs, [&](int32_t row, int32_t rows) {
        return !progress.progress_set(rows > 0 ? double(row) / rows : 1.0);
    });
    if (!built) {
        progress.close();
        return;
    }
    progress.text_set(String("Comparing potential duplicates..."));
    const bool one = project.user.one_rating;
    const bool whole = search.compare(
        [&](const DuplicateEntry& file1, const DuplicateEntry& file2) {
            // Exploring a file decides nothing, so the same pair is asked about again. Every other
            // answer leaves the loop, and one not listed counts as a closed dialog. Files are only
            // marked here; deletion waits until the whole list has been confirmed.
            for (;;) {
                const int32_t answer = duplicate_pair_ask(this, file1.path,
                    songs.rating_text_get(file1.row, one), file2.path, songs.rating_text_get(file2.row, one));
                switch (answer) {
                case DUPLICATE_EXPLORE_1:
                case DUPLICATE_EXPLORE_2:
                    folder_explore((answer == DUPLICATE_EXPLORE_1 ? file1 : file2).path,
                        FOLDER_EXPLORE_REMOVE_FILE_NAME);
                    continue;
                case DUPLICATE_DELETE_1:
                    return DuplicateChoice::DELETE_1;
                case DUPLICATE_DELETE_2:
                    return DuplicateChoice::DELETE_2;
                case DUPLICATE_SKIP:
                    return DuplicateChoice::SKIP;
                case DUPLICATE_STOP:
                    return DuplicateChoice::STOP;
                default:
                    return DuplicateChoice::CLOSED;
                }
            }
        },
        [&](int32_t group, int32_t groups) {
            return !progress.progress_set(groups > 0 ? double(group) / groups : 1.0);
        });
    // The window may have been closed during the comparison, while questions were on the screen.
    if (WindowBase::is_valid(&progress))
        progress.close();
    // A false result ends the command without a word. A search marked as aborted is another case:
    // it goes on, and files marked before the abort are still offered for deletion.
    if (!whole)
        return;
    const std::u16string outcome = search.aborted ? u"Operation aborted." : u"Operation complete.";
    // Two cases end here, no identical files at all, or some met but none chosen. Past this point
    // marked is not empty, which the division by total below relies on.
    if (!search.identical_met || search.marked.empty()) {
        message_show_wide(String(u"Find Duplicate Songs"),
            wide_string(outcome
                + (search.identical_met ? u"  No files were selected for deletion."
                                        : u"  No duplicates found.")),
            0, 0);
        return;
    }
    std::u16string question;
    for (const DuplicateEntry& entry : search.marked)
        question += std::u16string(wide_view(entry.path)) + u"\r\n";
    question
        += u"\r\nDo you wish to delete all of the following files?  They will be permanently deleted (not "
           u"stored in the Trash).  There is no \"undo\" feature.";
    if (!message_box_yes_no_wide(String(u"Find Duplicate Songs"), wide_string(question), 0, 0))
        return;
    ProgressWindow deleting;
    deleting.open(this, String("Find Duplicate Songs"), String("Deleting duplicates..."), 0, String());
    String log;
    // The log helpers work on a String while marked_delete extends a UTF-16 string, so the text is
    // copied over after the header and turned back before the footer.
    operation_log_header_append(u"Find Duplicate Songs Operation\r\n", log, 0);
    std::u16string lines(wide_view(log));
    lines += u"\r\n";
    int32_t deleted = 0, failed = 0, done = 0;
    const int32_t total = int32_t(search.marked.size());
    // done counts the callback's own calls, starting from zero: with four files the bar gets 0,
    // 0.25, 0.5 and so on. A stop request ends the deleting, but the table is still filled and the
    // report shown for what was done.
    search.marked_delete(
        songs, lines, deleted, failed, [&] { return !deleting.progress_set(double(done++) / total); });
    deleting.close();
    song_table_fill();
    command_states_refresh();
    lines += u"\r\n\r\n" + thousands(deleted) + u" files deleted successfully.\r\n";
    if (failed > 0)
        lines += thousands(failed) + u" files could not be deleted.\r\n";
    String text = wide_string(lines);
    operation_log_footer_append_now(text, 0);
    report_show(this, "Find Duplicate Songs", std::u16string(wide_view(text)));
}

// ---- The table check ----

void MainApp::song_table_check(TableCheckMode mode)
{
    if (!project_required())
        return;
    // One method serves both commands. Discarding may remove rows and ends in a report; validating
    // ends at the first problem cell or with a short message.
    const bool discard = mode == TableCheckMode::DISCARD;
    const char* title = discard ? "Discard Nonexistent Songs" : "Validate Table";
    song_table.cell_edit_commit();
    song_table_collect();
    ProgressWindow progress;
    progress.open(this, String(title),
        String(discard ? "Looking for nonexistent songs..." : "Validating song table..."), 0, String());
    const TableCheckResult result = ::song_table_check(project.library.songs, mode, project.options.play_bad,
        project.user.one_rating, table_check_position, [&](int32_t visited, int32_t rows) {
            return !progress.progress_set(rows > 0 ? double(visited) / rows : 1.0);
        });
    if (WindowBase::is_valid(&progress))
        progress.close();
    // Filling the table again is needed only when rows have left the library; validation and a
    // fruitless search leave the table as it is.
    if (discard && result.removed > 0) {
        song_table_fill();
        command_states_refresh();
    }
    if (!discard) {
        // A stop means a problem was found, and the user is taken to its cell. An aborted check
        // says nothing, because "No problems were detected." would claim more than was examined.
        if (result.stopped) {
            String title_wide;
            title_wide.assign_widened_cstr(title);
            tool_finish_wide(result.row, result.column, title_wide, wide_string(result.message));
        } else if (!result.aborted)
            message_show(String("Validate Table"), String("No problems were detected."), 0, 0);
        return;
    }
    // An abort before anything was removed needs no report. After removals the report is shown
    // despite the abort, since those rows are already gone from the table.
    if (result.aborted && result.removed == 0)
        return;
    String log;
    operation_log_header_append(u"Discard Nonexistent Songs Operation\r\n", log, 0);
    std::u16string text(wide_view(log));
    text += u"\r\n" + result.log;
    text += result.removed > 0
        ? u"\r\n\r\n" + thousands(result.removed) + u" nonexistent songs were removed from the Song Table."
        : u"No nonexistent songs were found in the Song Table.";
    String full = wide_string(text);
    operation_log_footer_append_now(full, 0);
    report_show(this, title, std::u16string(wide_view(full)));
}
