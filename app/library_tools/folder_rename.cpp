/*
 * Plans a folder rename, then carries it out in separate steps on the drive and in the library.
 * The preview gathers everything into a plan, and the later steps work from that plan alone
 * instead of reading the folder texts again. The caller should confirm that the plan is still
 * current before using it, because applying it writes to rows by index with no check of its own.
 * The move touches only the drive and the apply only the library, so the caller has to look at the
 * move's code before going on.
 */
#include "app/library_tools/folder_rename.h"

#include "app/library/song_library.h"
#include "app/library/song_table.h"
#include "app/library/song_text.h"
#include "app/playlist/stored_playlists.h"
#include "framework/platform/directory.h"
#include "framework/platform/file_operations.h"
#include "framework/platform/path.h"

#include <string>

namespace {

std::u16string folder_clean(const String& text)
{
    std::u16string folder(wide_trim(wide_view(text)));
    // The size test keeps a lone "/" from being emptied, while "/Music//" becomes "/Music". Blank
    // text gives an empty folder.
    while (folder.size() > 1 && folder.back() == u'/')
        folder.pop_back();
    return folder;
}

// Whether the inner path lies inside the outer folder (exact comparison).
bool is_inside(std::u16string_view inner, std::u16string_view outer)
{
    // The length test comes first, so the index after the outer path is in range and at least one
    // character follows the slash. "/Music/Rock" is inside "/Music", but "/Music2" and "/Music"
    // itself are not.
    return inner.size() > outer.size() + 1 && inner.substr(0, outer.size()) == outer
        && inner[outer.size()] == u'/';
}

// Each "%s" takes the next value in order. Only the pattern is scanned, so a folder whose name
// contains "%s" is copied literally, and once the values run out a "%s" stays as text.
void text_put(
    std::u16string& text, const char16_t* pattern, std::initializer_list<std::u16string_view> values)
{
    auto value = values.begin();
    for (const char16_t* p = pattern; *p; ++p) {
        if (p[0] == u'%' && p[1] == u's' && value != values.end()) {
            text += *value++;
            ++p;
        } else {
            text += *p;
        }
    }
}

} // namespace

FolderPreviewResult folder_rename_preview(
    const SongTable& table, const String& old_text_wide, const String& new_text_wide, FolderRenamePlan& plan)
{
    // Clearing the plan first means a Same or Illegal result leaves nothing behind from an earlier
    // preview.
    plan = FolderRenamePlan {};
    const std::u16string old_folder = folder_clean(old_text_wide), new_folder = folder_clean(new_text_wide);
    // Compared after cleaning, so "/Music/" and "/Music" are the same folder. This comes before
    // the syntax check, so two equal but illegal texts also give Same.
    if (old_folder == new_folder)
        return FolderPreviewResult::Same;
    const String new_path = wide_string(new_folder);
    // An embedded null is refused because a system path ends at the first one, which would name a
    // different folder.
    if (new_folder.empty() || !path_is_absolute_wide(new_path)
        || new_folder.find(u'\0') != std::u16string::npos)
        return FolderPreviewResult::Illegal;
    plan.old_folder = wide_string(old_folder);
    plan.new_folder = new_path;
    // The slash belongs to the prefix so that a match ends at a whole folder name.
    const std::u16string old_prefix = old_folder + u'/', new_prefix = new_folder + u'/';
    for (int32_t i = 0; i < table.count(); ++i) {
        const std::u16string_view file = wide_view(table.row(i).file);
        if (file.size() > old_prefix.size() && file.substr(0, old_prefix.size()) == old_prefix) {
            // Only the leading prefix is exchanged: moving "/Music" to "/Audio" turns
            // "/Music/Rock/x.mp3" into "/Audio/Rock/x.mp3".
            std::u16string changed = new_prefix;
            changed += file.substr(old_prefix.size());
            plan.changes.push_back({ i, table.row(i).file, wide_string(changed) });
        }
    }
    plan.old_exists = !old_folder.empty() && directory_exists_wide(plan.old_folder);
    plan.new_inside_old = is_inside(new_folder, old_folder);
    plan.old_inside_new = is_inside(old_folder, new_folder);
    std::u16string text = u"EXTERNAL CHANGES:\n";
    // The missing folder is tested first because the nesting flags compare text only and can be
    // set for a folder that is not on the drive.
    if (!plan.old_exists)
        text_put(text, u"None (the folder \"%s\" does not exist)", { old_folder });
    else if (plan.new_inside_old)
        text_put(text, u"The folder \"%s\" will be created\nAll files in \"%s\" will be moved here",
            { new_folder, old_folder });
    else if (plan.old_inside_new)
        text_put(text, u"All files in \"%s\" will be moved to \"%s\", and \"%s\" will be deleted",
            { old_folder, new_folder, old_folder });
    else
        text_put(text, u"The folder \"%s\" will be renamed/moved to \"%s\"", { old_folder, new_folder });
    text += u"\n\nINTERNAL CHANGES:\n";
    for (const FolderChange& change : plan.changes)
        text_put(text, u"The song \"%s\" will be renamed \"%s\"\n",
            { wide_view(change.old_file), wide_view(change.new_file) });
    if (plan.changes.empty())
        text_put(text, u"None (the folder \"%s\" does not appear in the Song Table)", { old_folder });
    plan.text = wide_string(text);
    // The plan and its text are complete even here. Rows that name a folder gone from the drive
    // still give Ready, so the table can be corrected without a move.
    if (!plan.old_exists && plan.changes.empty())
        return FolderPreviewResult::Missing;
    return FolderPreviewResult::Ready;
}

const char* folder_preview_result_text(FolderPreviewResult result)
{
    switch (result) {
    case FolderPreviewResult::Ready:
        return "";
    case FolderPreviewResult::Same:
        return FOLDER_SAME_TEXT;
    case FolderPreviewResult::Illegal:
        return FOLDER_ILLEGAL_TEXT;
    case FolderPreviewResult::Missing:
        return FOLDER_MISSING_TEXT;
    }
    // Reached only by a value outside the enum, as the four cases above all return.
    return "";
}

bool folder_rename_plan_is_current(const SongTable& table, const FolderRenamePlan& plan)
{
    // The row count is tested first so that a table that has since shrunk is not read past its
    // end. A plan without changes is current by definition, and the drive is not looked at again.
    for (const FolderChange& change : plan.changes)
        if (change.row >= table.count() || !table.row(change.row).file.equals(change.old_file))
            return false;
    return true;
}

int32_t folder_rename_move(const FolderRenamePlan& plan)
{
    if (!plan.new_inside_old)
        return directory_move_wide(plan.old_folder, plan.new_folder, 0);
    // The old folder steps aside under a fresh name beside it, then takes the new name inside a new
    // folder of the old name.
    String aside;
    // The name must be free both as a file and as a folder. Clearing it after each taken one
    // leaves it empty if all 1000 are in use, which the test below relies on.
    for (int32_t i = 0; i < 1000; ++i) {
        std::u16string name(wide_view(plan.old_folder));
        name += u".moving-";
        name += wide_view(wide_from_utf8(std::to_string(i)));
        aside = wide_string(name);
        if (!file_exists_wide(aside) && !directory_exists_wide(aside))
            break;
        aside = String();
    }
    if (aside.is_empty())
        return 1;
    const int32_t stepped = directory_move_wide(plan.old_folder, aside, 2);
    if (stepped != 0)
        return stepped;
    // Only the parent is created, since the move itself supplies the last folder. For "/Music" to
    // "/Music/Rock/All", the old folder waits as "/Music.moving-0" while "/Music/Rock" is made. On
    // failure, whatever was made under the old name is removed first so that the folder can move
    // back to it.
    if (!directory_create_wide(path_directory_get_wide(plan.new_folder))) {
        (void)directory_remove_wide(plan.old_folder, 1);
        (void)directory_move_wide(aside, plan.old_folder, 2);
        return 3;
    }
    const int32_t moved = directory_move_wide(aside, plan.new_folder, 2);
    if (moved != 0)
        (void)directory_move_wide(aside, plan.old_folder, 2);
    return moved;
}

void folder_rename_apply(SongLibrary& library, const FolderRenamePlan& plan)
{
    // The rows are written without comparing their present text, so a row that changed after the
    // preview would be overwritten.
    for (const FolderChange& change : plan.changes)
        library.songs.row(change.row).file = change.new_file;
    std::vector<String> old_paths, new_paths;
    for (const FolderChange& change : plan.changes) {
        song_paths_split(change.old_file, old_paths);
        song_paths_split(change.new_file, new_paths);
        // A row's text can hold several paths while a playlist line is matched against one, so old
        // and new paths are paired by position. The double bound stops at the shorter list.
        for (size_t i = 0; i < old_paths.size() && i < new_paths.size(); ++i) {
            stored_playlists_path_replace(library, old_paths[i], new_paths[i]);
            playlist_box_path_replace(library, old_paths[i], new_paths[i]);
        }
    }
}
