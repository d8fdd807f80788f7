/*
 * Carries out file operations for songs: moving a file without overwriting another one, removing a
 * folder that has become empty, and deleting songs from both disk and table. The functions do not
 * call each other; a caller combines them, for example by passing songs_delete a callback that
 * applies the empty-folder rule after each deleted file. Failed moves and deletions leave their
 * reason in the platform's last error, which songs_delete gathers into its result.
 */
#include "app/library/song_files.h"

#include "app/library/song_table.h"
#include "app/library/song_text.h"
#include "framework/platform/directory.h"
#include "framework/platform/file_operations.h"
#include "framework/platform/last_error.h"
#include "framework/platform/path.h"

#include <algorithm>

bool song_file_move_wide(const String& from_wide, const String& to_wide, uint32_t options)
{
    const uint32_t create = (options & SONG_MOVE_CREATE_FOLDERS) ? FILE_MOVE_CREATE_DIRECTORY : 0;
    if (file_exists_wide(to_wide) && !from_wide.equals(to_wide)) {
        // Only the file itself may stand at the new name: another spelling of its own name.
        if (!wide_equals_nocase(wide_view(from_wide), wide_view(to_wide))
            || !file_is_same_wide(from_wide, to_wide)) {
            last_error_set(ERROR_FILE_EXISTS);
            return false;
        }
        // Moves without FILE_MOVE_FAIL_IF_EXISTS, since the file found at the new name is the one
        // being renamed.
        return file_move_wide(from_wide, to_wide, create);
    }
    // The flag still matters after the check above: a file that appears at the new name in between
    // makes the move fail instead of being replaced.
    return file_move_wide(from_wide, to_wide, FILE_MOVE_FAIL_IF_EXISTS | create);
}

EmptyFolderOutcome folder_empty_rule_apply(
    const String& file_path_wide, int32_t mode, const EmptyFolderAsk& ask)
{
    // Call this after the file has left: while it is still there the folder is not empty and the
    // outcome is Left.
    const String folder = path_directory_get_wide(file_path_wide);
    if (folder.is_empty() || !directory_exists_wide(folder) || !directory_is_empty_wide(folder))
        return EmptyFolderOutcome::Left;
    if (mode == FOLDER_DELETION_NEVER)
        return EmptyFolderOutcome::Left;
    // Prompt mode without a callback counts as a no. A mode other than never or prompt goes
    // straight to the removal.
    if (mode == FOLDER_DELETION_PROMPT && (!ask || !ask(folder)))
        return EmptyFolderOutcome::Declined;
    return directory_remove_wide(folder, 1) ? EmptyFolderOutcome::Removed : EmptyFolderOutcome::Failed;
}

String songs_delete_question(int32_t rows, SongDeletion how)
{
    const bool one = rows == 1;
    std::u16string text = u"Are you sure you want to delete ";
    text += one ? u"this song" : u"these songs";
    text += u" from both the Song Table and the hard drive?\r\n";
    if (how == SongDeletion::Trash) {
        text += one ? u"The file" : u"The files";
        text += u" will be moved to the Trash.";
    } else {
        text += one ? u"Warning:  the file" : u"Warning:  the files";
        text += u" will be permanently deleted, not moved to the Trash.";
    }
    return wide_string(text);
}

// Rows are flagged first and taken out at the end, so the indexes stay valid while files are
// deleted. after_file must not add or remove table rows, because the loop holds a reference into
// them and the flags are sized beforehand.
SongsDeleteResult songs_delete(SongTable& table, std::vector<int32_t> rows, SongDeletion how,
    const std::function<void(const String& path_wide)>& after_file)
{
    SongsDeleteResult result;
    std::sort(rows.begin(), rows.end());
    // A row listed twice would be tried again after its files were gone and reported as a failure.
    rows.erase(std::unique(rows.begin(), rows.end()), rows.end());
    const uint32_t options = how == SongDeletion::Trash ? FILE_DELETE_TO_TRASH : 0;
    std::vector<bool> remove(size_t(table.count()), false);
    std::vector<String> paths;
    std::u16string failures;
    for (int32_t index : rows) {
        if (index < 0 || index >= table.count())
            continue;
        SongRow& row = table.row(index);
        song_paths_split(row.file, paths);
        std::u16string kept; // the paths whose files are still there
        int32_t deleted_here = 0;
        for (const String& path : paths) {
            if (file_delete_wide(path, options)) {
                ++result.files_deleted;
                ++deleted_here;
                if (after_file)
                    after_file(path);
                continue;
            }
            failures += wide_view(path);
            failures += u" : ";
            failures += wide_trim(wide_view(last_error_text_get_wide()));
            failures += u"\r\n\r\n";
            if (!kept.empty())
                kept += u';';
            kept += wide_view(path);
        }
        // Of "a.mp3;b.mp3" with b.mp3 failing, the row stays and names b.mp3 alone. If neither
        // could be deleted its text is left untouched; a row that yields no paths is removed.
        if (kept.empty())
            remove[size_t(index)] = true;
        else if (deleted_here > 0)
            row.file = wide_string(kept); // the row names the files that stayed, each by its full path
    }
    SongRows& all = table.rows();
    size_t out = 0;
    // Closes the gaps in one pass, keeping the order: with row 1 of four flagged, rows 2 and 3
    // move to 1 and 2 and the size becomes 3. The out != i test avoids moving a row onto itself.
    for (size_t i = 0; i < all.size(); ++i) {
        if (remove[i]) {
            ++result.rows_removed;
            continue;
        }
        if (out != i)
            all[out] = std::move(all[i]);
        ++out;
    }
    all.resize(out);
    result.failures = wide_string(failures);
    return result;
}
