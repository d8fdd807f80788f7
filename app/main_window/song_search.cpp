/*
 * Finds and replaces text in table rows, leaving the matching to SearchSpec and reaching the table
 * through the callbacks in SongSearchRows and SongReplaceHooks. song_search_next and
 * song_search_replace_run walk alike: one step at a time from the current row, wrapping at both
 * ends and passing hidden rows. The flags in the spec are shared state: the helpers switch them
 * for one call and put them back, because the run reads them again on later rows.
 */
#include "app/main_window/song_search.h"

#include "framework/dialogs/text/search_spec.h"

bool song_search_text_is_blank(const String& text_wide)
{
    for (int32_t i = 0; i < text_wide.length_wide(); ++i) {
        const char16_t c = text_wide.data_wide()[i];
        if (c != u' ' && c != u'\t' && c != u'\r' && c != u'\n')
            return false;
    }
    // An empty text skips the loop and counts as blank.
    return true;
}

bool song_search_matches(SearchSpec& spec, const String& text_wide)
{
    // The execute call can rewrite the string it is given, so it gets a copy.
    String text = text_wide;
    int32_t position = 0, length = 0;
    const bool replace = spec.replace;
    // With replace off this only tests for a match. Left off, it would turn a running replacement
    // into a plain search at the next row.
    spec.replace = false;
    const bool found = spec.string_wide_execute(text, &position, 0, &length) == SEARCH_FOUND;
    spec.replace = replace;
    return found;
}

int32_t song_search_next(SearchSpec& spec, const SongSearchRows& rows, int32_t current, int32_t step)
{
    String wanted;
    spec.search_text_get_wide(wanted, 0);
    if (rows.count <= 0 || wanted.length_wide() == 0 || (step != 1 && step != -1))
        return -1;
    int32_t row = current;
    for (int32_t tried = 0; tried < rows.count; ++tried) {
        // With 5 rows, going forwards from 2 tries 3, 4, 0, 1, 2, so the starting row comes last.
        // Going backwards from -1 gives -2, which wraps to 4.
        row += step;
        if (row >= rows.count)
            row = 0;
        else if (row < 0)
            row = rows.count - 1;
        if (rows.hidden && rows.hidden(row))
            continue;
        if (song_search_matches(spec, rows.text(row)))
            return row;
    }
    return -1;
}

// ---- Search and Replace over the Song Table ----

namespace {

std::u16string_view view_of(const String& text)
{
    return std::u16string_view(text.data_wide(), size_t(text.length_wide()));
}

// Every occurrence in the text replaced; false when nothing was.
bool text_replace_all(SearchSpec& spec, const String& text_wide, String& out)
{
    out = text_wide;
    const bool replace_all = spec.replace_all, replace = spec.replace;
    // Both flags are forced so that every occurrence in this row changes, even when the request
    // stops after one row.
    spec.replace_all = true;
    spec.replace = true;
    int32_t position = 0, length = 0;
    const int32_t result = spec.string_wide_execute(out, &position, 0, &length);
    spec.replace_all = replace_all;
    spec.replace = replace;
    // Replacing a text by itself counts as no change, so the row is not written and no file is
    // moved.
    return result == SEARCH_FOUND && view_of(out) != view_of(text_wide);
}

} // namespace

std::u16string song_rename_failure_text(
    const String& from_wide, const String& to_wide, const String& error_wide)
{
    std::u16string error(view_of(error_wide));
    // The error's own line end is trimmed so that each failure takes exactly one line when they
    // are joined.
    while (!error.empty() && (error.back() == u'\r' || error.back() == u'\n' || error.back() == u' '))
        error.pop_back();
    return u"Failed to change \"" + std::u16string(view_of(from_wide)) + u"\" to \""
        + std::u16string(view_of(to_wide)) + u"\": " + error + u"\r\n";
}

SongReplaceOutcome song_search_replace_run(SearchSpec& spec, const SongSearchRows& rows, int32_t& current,
    int32_t step, bool auto_rename, const SongReplaceHooks& hooks)
{
    SongReplaceOutcome outcome;
    String wanted;
    spec.search_text_get_wide(wanted, 0);
    if (rows.count <= 0 || wanted.length_wide() == 0 || (step != 1 && step != -1))
        return outcome;
    const bool prompting = spec.replace && spec.prompt_on_replace && hooks.prompt;
    // A changed row: the file follows when asked; a move that fails puts the old text back.
    auto changed = [&](int32_t position, const String& old_text, const String& new_text, bool& end_run) {
        // Counted before the move, so a row whose move fails still counts and can be last_row.
        ++outcome.count;
        outcome.last_row = position;
        if (hooks.text_set)
            hooks.text_set(position, new_text);
        if (auto_rename && hooks.file_move) {
            String error;
            if (!hooks.file_move(old_text, new_text, error)) {
                const std::u16string line = song_rename_failure_text(old_text, new_text, error);
                outcome.failed_moves.emplace_back(old_text, new_text);
                if (hooks.text_set)
                    hooks.text_set(position, old_text);
                if (prompting) {
                    String message;
                    message.assign_wide(line.data(), int32_t(line.size()));
                    end_run = hooks.failure_show && hooks.failure_show(message, spec.replace_all);
                } else {
                    outcome.failures += line;
                }
                return;
            }
        }
        // Reached only when no move failed. An unprompted Replace all does not call this hook for
        // any row.
        if (hooks.playlists_follow && (prompting || !spec.replace_all))
            hooks.playlists_follow(old_text, new_text);
    };
    int32_t row = current;
    for (int32_t done = 0; done < rows.count; ++done) {
        row += step;
        if (row >= rows.count)
            row = 0;
        else if (row < 0)
            row = rows.count - 1;
        current = row;
        // Asked at rows done 0, 64, 128 and so on, so a run can be aborted before its first row.
        if (hooks.progress && done % 64 == 0 && !hooks.progress(done, rows.count)) {
            outcome.aborted = true;
            break;
        }
        if (rows.hidden && rows.hidden(row))
            continue;
        const String text = rows.text(row);
        if (!spec.replace) {
            if (song_search_matches(spec, text)) {
                ++outcome.count;
                outcome.last_row = row;
                break;
            }
            continue;
        }
        bool end_run = false;
        if (prompting) {
            if (!song_search_matches(spec, text))
                continue;
            String edited = text;
            const int32_t result = hooks.prompt(row, edited);
            // Asked after every prompt, whatever the row number; an abort here drops the edited
            // text before anything is written.
            if (hooks.progress && !hooks.progress(done, rows.count)) {
                outcome.aborted = true;
                break;
            }
            if (result == SEARCH_FOUND || result == SEARCH_STOPPED) {
                changed(row, text, edited, end_run);
                // Set after changed(), which may assign end_run from failure_show and would
                // overwrite it.
                if (result == SEARCH_STOPPED)
                    end_run = true;
            } else if (result == SEARCH_ALL_DECLINED) {
                // A declined row counts although its text stays.
                ++outcome.count;
                outcome.last_row = row;
            } else if (result != SEARCH_NOT_FOUND) {
                end_run = true;
            }
            // Without Replace all, the first prompted row ends the run whatever the answer was.
            if (end_run || !spec.replace_all)
                break;
            continue;
        }
        String replaced;
        if (!text_replace_all(spec, text, replaced))
            continue;
        // end_run stays false here, since changed() sets it only when prompting.
        changed(row, text, replaced, end_run);
        if (!spec.replace_all)
            break;
    }
    return outcome;
}
