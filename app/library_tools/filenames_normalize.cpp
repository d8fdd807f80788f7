/*
 * Cleans up song file names in two passes: the first builds proposals from the visible song rows
 * without changing anything, the second renames the files of the proposals not ignored and brings
 * the library into line. A path is split at its last slash, so only the name part is rewritten and
 * the folder is joined back on unaltered. Each proposal refers to its row by index, so rows must
 * keep their positions between the two passes.
 */
#include "app/library_tools/filenames_normalize.h"

#include "app/library/song_files.h"
#include "app/library/song_library.h"
#include "app/library/song_text.h"
#include "app/playlist/stored_playlists.h"
#include "framework/platform/file_operations.h"
#include "framework/platform/last_error.h"

#include <string>

namespace {

std::u16string spaces_reduce(std::u16string_view text)
{
    std::u16string out;
    // A space is dropped only when the last unit kept is also a space, so "a   b" becomes "a b"
    // and one leading space survives. Tabs and other blanks pass through unchanged.
    for (char16_t unit : text)
        if (unit != u' ' || out.empty() || out.back() != u' ')
            out += unit;
    return out;
}

String path_join_slash(const String& folder, const String& name)
{
    // The slash is always added, so an empty folder, as split from "/x.mp3", joins back to
    // "/x.mp3".
    std::u16string path(wide_view(folder));
    path += u'/';
    path += wide_view(name);
    return wide_string(path);
}

} // namespace

String filename_normalize(const String& name_wide, const NormalizeOptions& options)
{
    const std::u16string_view name = wide_view(name_wide);
    // The last dot splits the name: "a.b.MP3" gives the base "a.b" and the extension "MP3". The
    // steps below treat the two apart, so case styles never reach the extension.
    const size_t dot = name.rfind(u'.');
    const bool has_extension = dot != std::u16string_view::npos;
    String base = wide_string(has_extension ? name.substr(0, dot) : name);
    std::u16string extension(has_extension ? wide_trim(name.substr(dot + 1)) : std::u16string_view());
    // This runs before the underscores are replaced, so song_name_normalize sees them as they
    // stand in the name.
    if (options.no_tracks)
        base = song_name_normalize(base);
    std::u16string text(wide_view(base));
    if (options.underscores)
        for (char16_t& unit : text)
            if (unit == u'_')
                unit = u' ';
    // Trimming comes after the replacement so that outer underscores go too: with underscores and
    // reduce_spaces on, "_My__Song_.MP3" passes through "My  Song" and ends as "My Song.mp3".
    base = wide_string(wide_trim(text));
    if (options.change_case)
        base.change_case_wide(options.case_style);
    text = std::u16string(wide_view(base));
    if (options.reduce_spaces)
        text = spaces_reduce(text);
    if (options.lower_extension)
        extension = wide_lower(extension);
    // The dot returns even when nothing follows it, so a name ending in a dot keeps it.
    if (has_extension) {
        text += u'.';
        text += extension;
    }
    return wide_string(text);
}

std::vector<RenameProposal> filenames_normalize_propose(const SongLibrary& library,
    const NormalizeOptions& options, const std::vector<bool>* selected, const NormalizeProgress& progress)
{
    std::vector<RenameProposal> proposals;
    const SongTable& table = library.songs;
    const int32_t count = table.count();
    for (int32_t i = 0; i < count; ++i) {
        const SongRow& row = table.row(i);
        if (row.hidden)
            continue;
        // An abort keeps the proposals found so far. The fraction counts rows passed, not
        // proposals, and stays below 1; the division is sound because the loop body needs a count
        // above zero.
        if (progress && !progress(double(i) / double(count)))
            break;
        // A null list takes in all visible rows, while a row past the end of a shorter list counts
        // as not selected.
        if (selected && (size_t(i) >= selected->size() || !(*selected)[size_t(i)]))
            continue;
        const std::u16string_view file = wide_view(row.file);
        if (file.find(u';') != std::u16string_view::npos)
            continue;
        const std::u16string_view path = wide_trim_unquote(file);
        const size_t slash = path.rfind(u'/');
        // Both a bare name and a path ending in a slash are passed over, since one has no folder
        // and the other no name.
        if (slash == std::u16string_view::npos || slash + 1 == path.size())
            continue;
        RenameProposal proposal;
        proposal.row = i;
        proposal.folder = wide_string(path.substr(0, slash));
        proposal.old_name = wide_string(path.substr(slash + 1));
        proposal.new_name = filename_normalize(proposal.old_name, options);
        if (!proposal.new_name.equals(proposal.old_name))
            proposals.push_back(std::move(proposal));
    }
    return proposals;
}

RenameRunCounts renames_apply(SongLibrary& library, const std::vector<RenameProposal>& proposals,
    const NormalizeProgress& progress, String& log_wide)
{
    RenameRunCounts counts;
    std::u16string log;
    for (size_t j = 0; j < proposals.size(); ++j) {
        const RenameProposal& proposal = proposals[j];
        if (proposal.ignore)
            continue;
        if (progress && !progress(double(j) / double(proposals.size()))) {
            log += u"Aborted by the user\r\n";
            counts.aborted = true;
            break;
        }
        const String old_path = path_join_slash(proposal.folder, proposal.old_name);
        const String new_path = path_join_slash(proposal.folder, proposal.new_name);
        // A name holding a separator would move the file elsewhere: a new name is a name only.
        const bool plain_name = !proposal.new_name.is_empty()
            && wide_view(proposal.new_name).find(u'/') == std::u16string_view::npos;
        // The name check comes first, so a rejected name never reaches the drive.
        if (plain_name && song_file_move_wide(old_path, new_path, 0)) {
            log += wide_view(old_path);
            log += u" >>> ";
            log += wide_view(proposal.new_name);
            log += u"\r\n";
            // The file has already moved by now, so a row index out of range skips only the table;
            // the playlists below still follow the file. Updating after each move keeps the
            // library in step if a later proposal is aborted.
            if (proposal.row >= 0 && proposal.row < library.songs.count())
                library.songs.row(proposal.row).file = new_path;
            stored_playlists_path_replace(library, old_path, new_path);
            playlist_box_path_replace(library, old_path, new_path);
            ++counts.renamed;
            continue;
        }
        // No move was tried in this case, so the error is set here to keep the text read below
        // from describing some earlier failure.
        if (!plain_name)
            last_error_set(ERROR_INVALID_NAME);
        String error = last_error_text_get_wide();
        // When there is no error text, the drive is asked: both paths present means the name is
        // taken, and otherwise the file is reported as not found.
        if (wide_is_blank(wide_view(error)))
            error = file_exists_wide(old_path) && file_exists_wide(new_path)
                ? String(u"The file already exists.")
                : error_text_get_wide(ERROR_FILE_NOT_FOUND);
        log += u"Failed to rename: ";
        log += wide_view(old_path);
        log += u"\r\n";
        log += wide_trim(wide_view(error));
        log += u"\r\n";
        ++counts.failed;
    }
    std::u16string text(wide_trim(log));
    text += u"\r\n\r\nSuccessfully renamed ";
    text += wide_view(wide_from_utf8(std::to_string(counts.renamed)));
    text += u" songs.\r\n";
    if (counts.failed) {
        text += u"Failed to rename ";
        text += wide_view(wide_from_utf8(std::to_string(counts.failed)));
        text += u" songs.\r\n";
    }
    // Only the front is cut: the offset of the trimmed view says how many blanks lead the text,
    // and the tail is kept so that the log still ends with its line break. With an empty log this
    // removes the two line breaks before "Successfully".
    const std::u16string_view trimmed = wide_trim(text);
    std::u16string out(text.substr(size_t(trimmed.data() - text.data())));
    log_wide.append_wide(out.data(), int32_t(out.size()));
    return counts;
}
