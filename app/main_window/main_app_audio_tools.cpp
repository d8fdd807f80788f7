// The main window's entries to the audio tools that work on songs of the table: the tag editor on the
// chosen song (Edit Tags) and the MP3 analyser over the whole table (Test MPEG Analysis).

#include "app/audio/codecs/mp3_analyzer.h"
#include "app/audio/windows/tag_editor_window.h"
#include "app/library/song_text.h"
#include "app/main_window/main_app.h"
#include "framework/controls/message_window.h"
#include "framework/controls/text_view_window.h"
#include "framework/dialogs/windows/wait_window.h"
#include "framework/platform/path.h"

#include <string>

namespace {

// Widening char by char is enough here, because std::to_string yields only ASCII digits and a
// minus sign.
std::u16string wide_of_int(int32_t value)
{
    const std::string digits = std::to_string(value);
    return std::u16string(digits.begin(), digits.end());
}

// The extension is lowercased before the comparison, so "MP3" and "mp3" both pass; it is compared
// without a dot.
bool is_mpeg_file(const String& path_wide)
{
    const std::u16string extension = wide_lower(wide_view(path_extension_get_wide(path_wide)));
    return extension == u"mp3" || extension == u"mp2";
}

} // namespace

void MainApp::tags_edit()
{
    String path;
    if (drawer.current_get() == TAB_SONGS) {
        path = current_song_text_get();
    } else if (drawer.current_get() == TAB_PLAYLIST) {
        path = playlist_line_get(-1);
    } else {
        message_box_show(String("Edit Tags"),
            String("Before using this tool, please click on a song in the Song Table, or a line in the "
                   "Playlist."),
            0, this, message_flags::ICON_INFORMATION);
        return;
    }
    tags_edit_for(path);
}

// A blank path ends the call silently. The song is loaded only once the editor is open, so a
// failed load has to close the window before returning. The song table and playlist are redrawn
// only when the dialog ends with OK.
void MainApp::tags_edit_for(const String& path_wide)
{
    if (wide_is_blank(wide_view(path_wide)))
        return;
    TagEditorWindow editor;
    if (!editor.open(this, String("ID3 Tag Editor")))
        return;
    if (!editor.song_load_wide(this, path_wide)) {
        editor.close(0);
        return;
    }
    if (editor.run() == DIALOG_RESULT_OK) {
        song_table.invalidate();
        playlist_box.invalidate();
    }
}

void MainApp::mpeg_analyzer_test()
{
    song_table_collect();
    const SongTable& rows = project.library.songs;
    const int32_t count = rows.count();
    // Stays 0 when no row matches the remembered path, so the test then begins at the top of the
    // table.
    int32_t start = 0;
    for (int32_t i = 0; i < count; ++i)
        if (rows.row(i).file.equals(mpeg_test_resume_path)) {
            start = i;
            break;
        }
    (void)progress_window_open(
        this, String("Test MPEG Analysis"), String("Testing the MPEG analyer..."), nullptr, 0);
    std::u16string report;
    int32_t bad = 0;
    for (int32_t visited = 0; visited < count; ++visited) {
        // Wraps round so that each row is visited once: with 5 rows and start 3 the order is 3, 4,
        // 0, 1, 2. With no rows the loop body never runs, so there is no modulo by zero.
        const SongRow& row = rows.row((start + visited) % count);
        // Stored before the row is filtered or scanned. A cancel below therefore leaves the path
        // of a row not yet analysed, and the next run begins with it.
        mpeg_test_resume_path = row.file;
        if (row.bad || wide_view(row.file).find(u';') != std::u16string_view::npos || !is_mpeg_file(row.file))
            continue;
        progress_window_subtext_set_wide(wide_string(u"(" + wide_of_int(bad) + u" bad / "
            + wide_of_int(visited) + u" tested) " + std::u16string(wide_view(row.file))));
        messages_pump(50);
        if (progress_window_fraction(visited, count))
            break;
        Mp3Analyzer analyzer;
        const bool scanned = analyzer.file_scan(row.file);
        if (scanned && analyzer.problems().length_wide() == 0)
            continue;
        // Counts both files with reported problems and files that could not be scanned.
        ++bad;
        report += wide_view(row.file);
        report += u"\r\n";
        report += scanned ? wide_view(analyzer.problems()) : std::u16string_view(u"The file cannot be read.");
        report += u"\r\n";
    }
    // Reached after a cancel too, so problems found up to then are still shown.
    progress_window_close();
    if (!report.empty())
        (void)text_view_show(
            this, String("Test MPEG Analysis"), wide_string(report), nullptr, text_view_flags::WIDE_TEXT);
}
