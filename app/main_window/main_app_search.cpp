// The main window's Search, Search and Replace, Search/Next and Search/Previous over the Song Table's File
// column, and the lookup of a playlist line in the table. The engine is song_search_replace_run; this
// file opens the search window, gives the engine the table, the files and the playlists, and reports.

#include "app/library/song_files.h"
#include "app/library/song_text.h"
#include "app/main_window/main_app.h"
#include "app/main_window/song_search.h"
#include "app/playlist/stored_playlists.h"
#include "framework/containers/hash_table.h"
#include "framework/controls/check_box.h"
#include "framework/controls/message_window.h"
#include "framework/dialogs/text/search_replace_window.h"
#include "framework/dialogs/windows/wait_window.h"
#include "framework/platform/last_error.h"
#include "framework/platform/ticks.h"

#include <string>

namespace {

// Each way into a search prepares a SearchSpec and ends in search_replace_run, which drives the
// engine through hooks and then shows the result. The search window, the quick search and
// Next/Previous work on the one spec of search_spec_get, while the playlist lookup builds its own.
// They share search_row, the display position a run starts after, with -1 for a start at the top.
// m_search_running bars a second run while the hooks pump messages, and it has to be cleared
// before a retry.
constexpr int32_t SEARCH_COMMAND = 1017;
// A run that ends sooner than this opens no progress window.
constexpr int32_t PROGRESS_DELAY_MS = 500;

// The line of a text (lines end in LF, CR LF or CR) at a zero-based index; empty past the end.
std::u16string line_at(std::u16string_view text, int32_t index)
{
    size_t start = 0;
    // The test is <= so that a text ending in a line end still yields its empty last line.
    for (int32_t line = 0; start <= text.size(); ++line) {
        size_t end = text.find_first_of(u"\r\n", start);
        if (end == std::u16string_view::npos)
            end = text.size();
        if (line == index)
            return std::u16string(text.substr(start, end - start));
        if (end == text.size())
            break;
        // CR LF counts as one line end: in "a\r\nb" the first end is at 1, the next line starts at
        // 3, and index 1 gives "b".
        start = end + (text[end] == u'\r' && end + 1 < text.size() && text[end + 1] == u'\n' ? 2 : 1);
    }
    return std::u16string();
}

// Takes over the texts and options but no regex; the target's own is freed because its search text
// has just changed.
void spec_copy(const SearchSpec& from, SearchSpec& to)
{
    to.search_text = from.search_text;
    to.replacement = from.replacement;
    to.case_sensitive = from.case_sensitive;
    to.whole_word = from.whole_word;
    to.advanced_mode = from.advanced_mode;
    to.prompt_on_replace = from.prompt_on_replace;
    to.replace_all = from.replace_all;
    to.replace = from.replace;
    to.wide = from.wide;
    to.direction = from.direction;
    to.option1 = from.option1;
    to.regex_free();
}

std::u16string decimal(int32_t value)
{
    const std::string digits = std::to_string(value);
    return std::u16string(digits.begin(), digits.end());
}

} // namespace

// One spec for the whole program run, so the options last from one search to the next and
// search_continue repeats the latest one.
SearchSpec& MainApp::search_spec_get()
{
    static SearchSpec spec;
    return spec;
}

void MainApp::search_start(bool replace, bool from_quick_search)
{
    if (!project_check())
        return;
    SearchSpec& spec = search_spec_get();
    String initial;
    if (from_quick_search) {
        // The quick search goes into the shared spec, so a later Search/Next carries on with it.
        spec_copy(quick_search_spec, spec);
    } else if (song_table.cell_editing_is(song_table.focus_row_get(), SONG_COLUMN_FILE)) {
        // Text selected in the File cell being edited becomes the window's initial search text.
        if (auto* editor = dynamic_cast<EditboxControl*>(song_table.editor_get()))
            editor->selection_text_wide_get(initial);
    }
    drawer.folder_set(TAB_SONGS);
    SearchReplaceWindow window;
    window.option1_set(String("Auto-rename files"),
        String("If checked, for each song that is modified, the corresponding file on the hard drive "
               "will be renamed as well."),
        String("Auto-Rename Files"));
    window.help_topic_set(String(), String("search and replace"));
    spec.wide = true;
    const uint32_t flags = search_open::WIDE | search_open::OPTION1 | (replace ? search_open::REPLACE : 0);
    // Leaving the window without a search keeps search_ever_set and search_row as they were.
    if (!window.run(this, spec, flags, replace ? "Search and Replace" : "Search", initial))
        return;
    search_ever_set = true;
    // A run starts after search_row, so one less than the focus row's display position makes that
    // row the first one tried: focus at 5 gives 4. Without a focus row, -1 starts at the top.
    search_row = song_table.focus_row_get() >= 0 ? song_table.focus_row_display_get() - 1 : -1;
    search_replace_run(spec, 1, from_quick_search ? SearchOrigin::QuickSearch : SearchOrigin::Window);
}

// Runs on from the present search_row with the shared spec; step gives the direction. Before any
// search has been made it opens the search window instead.
void MainApp::search_continue(int32_t step)
{
    if (!search_ever_set) {
        search_start(false, false);
        return;
    }
    if (!project_check())
        return;
    search_replace_run(search_spec_get(), step, SearchOrigin::Continue);
}

void MainApp::search_in_table(const String& text_wide)
{
    if (wide_is_blank(wide_view(text_wide)) || !project_check())
        return;
    // A local spec keeps the lookup from changing the options and text that Search/Next uses;
    // search_row is still overwritten.
    SearchSpec spec;
    spec.wide = true;
    spec.search_text_set_wide(wide_string(wide_trim(wide_view(text_wide))));
    const int32_t focus = song_table.focus_row_get();
    search_row = -1;
    search_replace_run(spec, 1, SearchOrigin::Lookup);
    if (song_table.focus_row_get() != focus && song_table.focus_row_get() >= 0)
        song_table.focus_cell_scroll_set(song_table.focus_row_get(), 1);
}

// A negative line means the line with the caret.
String MainApp::playlist_line_get(int32_t line)
{
    String text;
    playlist_box.text_wide_get(text);
    return wide_string(wide_trim(line_at(wide_view(text), line < 0 ? playlist_box.caret_line_get() : line)));
}

// Every double click that names no playlist line goes on to the base class. Once a lookup has run
// the result is true, whether or not the song was found.
bool MainApp::left_double_click_filter(Control* control, int32_t x, int32_t y, uint32_t event)
{
    // Locate Song: a double click on a playlist line without a modifier key.
    if (control != &playlist_box || (event & KEY_MODIFIER_MASK) || playlist_box.length_get() == 0)
        return ProjectWindow::left_double_click_filter(control, x, y, event);
    int32_t line = -1;
    if (playlist_box.position_at_point(x, y, false, &line) < 0 || line < 0)
        return ProjectWindow::left_double_click_filter(control, x, y, event);
    const String text = playlist_line_get(line);
    if (wide_is_blank(wide_view(text)))
        return ProjectWindow::left_double_click_filter(control, x, y, event);
    search_in_table(text);
    return true;
}

bool MainApp::search_replace_run(SearchSpec& spec, int32_t step, SearchOrigin origin)
{
    // The pump below and the progress hook dispatch messages, so another search command can arrive
    // in the middle of a run.
    if (m_search_running)
        return false;
    // The row the run starts after, as a row of the table: its display position changes when the
    // filter goes.
    const int32_t start_row = song_table.row_at(search_row);
    m_search_running = true;
    drawer.folder_set(TAB_SONGS);
    // An open edit is committed first, so the engine reads the File text as the user left it.
    song_table.cell_edit_commit();
    messages_pump(100);
    const bool replace_mode = spec.replace;
    const char* caption = replace_mode ? "Search and Replace" : "Search";
    const String caption_wide = String(replace_mode ? u"Search and Replace" : u"Search");
    SongSearchRows rows;
    rows.count = song_table.row_count_get();
    // The engine counts in display positions; row_at turns each into a table row, here and in the
    // hooks.
    rows.text = [this](int32_t at) { return song_table.file_text_get(song_table.row_at(at)); };
    rows.hidden = [this](int32_t at) { return song_table.row_hidden_get(song_table.row_at(at)); };
    const uint64_t started = tick_count_get();
    bool progress_shown = false;
    SongReplaceHooks hooks;
    hooks.text_set = [this](int32_t at, const String& text) {
        song_table.cell_text_set_wide(song_table.row_at(at), SONG_COLUMN_FILE, text);
    };
    hooks.file_move = [](const String& from, const String& to, String& error) {
        if (song_file_move_wide(from, to, SONG_MOVE_CREATE_FOLDERS))
            return true;
        // The error text is read straight after the failed move, before another system call can
        // replace it.
        error = last_error_text_get_wide();
        return false;
    };
    // The box is collected into the project before the paths change and shown again afterwards, so
    // edits not yet collected are not lost.
    hooks.playlists_follow = [this](const String& from, const String& to) {
        playlist_collect();
        stored_playlists_path_replace(project.library, from, to);
        playlist_box_path_replace(project.library, from, to);
        playlist_show();
    };
    // Returns true to go on. Until the window is up it pumps no messages, which keeps short runs
    // quick.
    hooks.progress = [&](int32_t done, int32_t total) {
        if (!progress_shown && tick_count_get() - started >= PROGRESS_DELAY_MS) {
            (void)progress_window_open(this, String(caption), String("Searching Song Table..."), nullptr, 0);
            progress_shown = true;
        }
        if (!progress_shown)
            return true;
        messages_pump(50);
        return !progress_window_fraction(done, total);
    };
    hooks.prompt = [&](int32_t at, String& text) {
        const int32_t row = song_table.row_at(at);
        search_row_show(row);
        if (progress_shown) {
            progress_window_close();
            // The start time stays the same, so the next progress call after the delay opens the
            // window again.
            progress_shown = false;
        }
        auto* editor = song_table.cell_edit_begin(row, SONG_COLUMN_FILE)
            ? dynamic_cast<EditboxControl*>(song_table.editor_get())
            : nullptr;
        if (!editor)
            return int32_t(SEARCH_STOPPED);
        int32_t hits = 0, length = 0;
        const int32_t result = spec.editbox_execute(editor, &hits, false, &length);
        // A stop also commits, so replacements made before it stay in the cell. The text is read
        // before the commit closes the editor.
        if (result == SEARCH_FOUND || result == SEARCH_STOPPED) {
            editor->text_wide_get(text);
            song_table.cell_edit_commit();
        } else {
            song_table.cell_edit_end(true);
        }
        return result;
    };
    // Here true means stop, the reverse of the progress hook: answer 0 is "Stop". A single
    // replacement offers no choice and returns false.
    hooks.failure_show = [this](const String& message, bool replace_all) {
        if (!replace_all) {
            message_box_show_wide(String(u"Search and Replace"), message, 0, this, message_flags::ICON_ERROR);
            return false;
        }
        return message_box_choose_wide(String(u"Search and Replace"), message,
                   { String("Stop"), String("Continue") }, 0, this, message_flags::ICON_ERROR)
            == 0;
    };
    const SongReplaceOutcome outcome
        = song_search_replace_run(spec, rows, search_row, step, auto_rename_get(spec), hooks);
    if (progress_shown)
        progress_window_close();
    // Cleared before any message box, and before the No Filter retry, which would otherwise return
    // at once.
    m_search_running = false;
    if (outcome.aborted)
        return false;
    String searched;
    spec.search_text_get_wide(searched, 0);
    if (outcome.count > 0) {
        search_row_show(song_table.row_at(outcome.last_row));
        if (replace_mode && spec.replace_all && !spec.prompt_on_replace) {
            // The playlists take the same replacement as the table, as one change.
            playlist_collect();
            // Works on a copy, stored back only when something was found.
            String text = project.library.playlist_box;
            String replaced;
            const bool all = spec.replace_all;
            spec.replace_all = true;
            int32_t position = 0, length = 0;
            if (spec.string_wide_execute(text, &position, 0, &length) == SEARCH_FOUND)
                project.library.playlist_box = text;
            IterationState state;
            for (auto* bucket = project.library.playlists.bucket_first(state); bucket;
                 bucket = project.library.playlists.bucket_next(state)) {
                // The call writes the position back, so each playlist has to start again from 0.
                position = 0;
                (void)spec.string_wide_execute(bucket->value, &position, 0, &length);
            }
            spec.replace_all = all;
            // A song whose file could not be moved keeps its old path in the playlists as in the table.
            for (const auto& [from, to] : outcome.failed_moves) {
                // The paths are swapped to undo the replacement: if moving a.mp3 to b.mp3 failed,
                // b.mp3 in the playlists becomes a.mp3 again.
                stored_playlists_path_replace(project.library, to, from);
                playlist_box_path_replace(project.library, to, from);
            }
            playlist_show();
            // The number is the engine's count for the table; replacements in the playlists are
            // not added.
            std::u16string message = decimal(outcome.count) + u" occurrences were replaced.";
            if (!outcome.failures.empty())
                message += u"\r\n\r\n" + outcome.failures;
            message_box_show_wide(caption_wide, wide_string(message), 0, this,
                outcome.failures.empty() ? message_flags::ICON_INFORMATION : message_flags::ICON_WARNING);
        }
        return true;
    }
    search_row = -1;
    std::vector<String> answers { String("OK") };
    // -1 marks an answer that is not offered. A lookup with the filter on has OK at 0, No Filter
    // at 1 and revise at -1, hence the answer >= 0 tests below.
    int32_t revise = -1, no_filter = -1;
    if (origin == SearchOrigin::Window || origin == SearchOrigin::QuickSearch) {
        revise = int32_t(answers.size());
        answers.push_back(String("Revise~!~Edit the search options and try again."));
    }
    if (song_table_filter_on()) {
        no_filter = int32_t(answers.size());
        answers.push_back(String("No Filter~!~Disable the row filter and retry the search."));
    }
    const std::u16string message
        = u"No occurrences of \"" + std::u16string(wide_view(searched)) + u"\" were found.";
    // Escape answers as OK does: the box is gone and nothing else changes (Revise and No Filter act).
    const int32_t answer = message_box_choose_wide(caption_wide, wide_string(message), answers,
        message_flags::CANCELLABLE, this, message_flags::ICON_INFORMATION);
    // The window can be destroyed while the box is open, so no member may be touched before this
    // check.
    if (!is_valid(this))
        return false;
    // Posted rather than called, so the search window opens after this run has returned.
    if (answer >= 0 && answer == revise)
        command_post(
            origin == SearchOrigin::QuickSearch ? main_command::SEARCH_FROM_QUICK : SEARCH_COMMAND, 0);
    if (answer >= 0 && answer == no_filter) {
        song_table_filter_set(false);
        // Removing the filter shifts display positions: a row shown at 2 may now be at 7, so the
        // start is worked out again from the table row.
        search_row = start_row >= 0 ? song_table.row_display_position(start_row) : -1;
        return search_replace_run(spec, step, origin);
    }
    return false;
}

void MainApp::search_row_show(int32_t row)
{
    song_table.rows_select_all(false, false);
    song_table.row_selected_set(row, true);
    // A table not on the screen takes no focus cell; its focus row still follows.
    if (!song_table.focus_cell_set(row, SONG_COLUMN_FILE, table_focus::NO_EDIT))
        song_table.focus_row_set(row);
    song_table.focus_row_scroll_into_view();
    song_table.invalidate();
}

// The option stays set in the shared spec, so a plain search has to be ruled out here or it would
// ask for renaming too.
bool MainApp::auto_rename_get(const SearchSpec& spec) const
{
    return spec.replace && spec.option1;
}
