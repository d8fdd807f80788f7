// The main window's Convert To MP3: the dialog that chooses the files, then the conversion (mp3_conversion)
// under the progress window, and its log.

#include "app/library/song_text.h"
#include "app/library_tools/mp3_conversion.h"
#include "app/library_tools/song_copy.h"
#include "app/main_window/main_app.h"
#include "app/tools/tool_window_state.h"
#include "framework/containers/deque.h"
#include "framework/controls/check_box.h"
#include "framework/controls/message_window.h"
#include "framework/controls/row_layout.h"
#include "framework/controls/text_view_window.h"
#include "framework/dialogs/builder/dialog_window.h"
#include "framework/dialogs/pickers/path_field.h"
#include "framework/dialogs/windows/wait_window.h"
#include "framework/platform/directory.h"
#include "framework/platform/file_finder.h"
#include "framework/platform/file_spec_list.h"
#include "framework/platform/operation_log.h"
#include "framework/platform/path.h"

namespace {

// Runs a conversion in two stages: convert_to_mp3_command turns the dialog's fields into a
// Mp3ConversionRequest, and convert_to_mp3 carries that request out against the project's song
// list. The dialog is opened again after each rejected input, so the second stage starts only with
// at least one source. The song table on screen and project.library.songs are kept in step around
// the run: the table is collected into the library first and refilled from it afterwards if a row
// changed.
constexpr const char* CAPTION = "Convert To MP3";

// Compares the whole extension after lower-casing it, so "Take.FLAC" passes as flac, while
// "take.flac.bak" yields bak and is left out. Only the folder branch of the command uses this
// test.
bool is_convertible(const String& name)
{
    const std::u16string extension = wide_lower(wide_view(path_extension_get_wide(name)));
    return extension == u"flac" || extension == u"wav";
}

} // namespace

void MainApp::convert_to_mp3_command()
{
    StateFileDialog dialog("ConvertToMP3.xml");
    DialogBuilder& builder = dialog.builder_get();
    builder.description_add("This tool converts FLAC and WAV files to MP3.");
    RadioControl* folder_used = builder.radio_add(ROW_NEW, "All files in folder:");
    folder_used->name_set("FolderUsed");
    folder_used->balloon_help_set("All Files In Folder",
        "If checked, the conversion will affect all files in the chosen folder.  This does "
        "not include sub-folders.",
        nullptr, 0);
    // A folder field: typed, dropped, or chosen with its Browse button; its text is kept in UTF-16.
    FolderField* folder = builder.folder_field_add(ROW_NEW | ROW_INDENT);
    folder->wide_storage_set();
    folder->name_set("Folder");
    folder->balloon_help_set(
        "Folder", "The conversion is performed on all FLAC and WAV files in this folder.", nullptr, 0);
    RadioControl* files_used = builder.radio_add(ROW_NEW, "Specific files:");
    files_used->name_set("FilespecUsed");
    files_used->balloon_help_set("Specific Files",
        "If checked, the conversion is performed on the files specified below.", nullptr, 0);
    EditboxControl* files = builder.editbox_wide_add(ROW_NEW | ROW_INDENT | ROW_STRETCH_VERTICAL);
    files->multi_line_set(true);
    files->name_set("Filespec");
    files->balloon_help_set("Files", "The conversion is performed on the files listed here.", nullptr, 0);
    CheckboxControl* replace = builder.checkbox_add(ROW_NEW, "Replace in Song Table");
    replace->balloon_help_set("Replace In Song Table",
        "If checked, the FLAC/WAV will be replaced in the Song Table with the MP3.  If the FLAC/WAV "
        "is not present, the MP3 will be added to the Song Table.",
        nullptr, 0);
    // Gives the two radio buttons a definite start for a run with no saved state; open_with_state
    // may then replace it.
    folder_used->checked_set(true, 0);
    // Enter in the folder field begins; the list of files keeps Enter for its lines.
    dialog.buttons_standard_add(standard_buttons::BEGIN | standard_buttons::OK_DEFAULT);
    dialog.escape_closes_set(true);
    dialog.keep_values_set(true);
    // Lives outside the loop, so whatever a rejected pass put into it is still there when the next
    // pass begins.
    Mp3ConversionRequest request;
    // Each pass opens the dialog, runs it and checks the answer. An error message is followed by
    // continue, which opens the dialog again; a failed open or any result but OK leaves without
    // converting; break is reached only with sources in hand.
    for (;;) {
        // The state of the last run comes back first; the focus then goes to the field of the chosen way.
        if (!dialog.open_with_state(this, String(CAPTION)))
            return;
        builder.focus_control_set(folder_used->checked_get() ? folder : files);
        (folder_used->checked_get() ? folder : files)->focus_set(true, true);
        if (dialog.run() != DIALOG_RESULT_OK)
            return;
        // Without this, files gathered in an earlier pass would be added to those of the new
        // choice.
        request.sources.clear();
        request.specific_files = !folder_used->checked_get();
        request.replace_in_table = replace->checked_get();
        if (!request.specific_files) {
            const String path = folder->path_get_wide();
            // The empty path is tested on its own first, so a blank field gets the same message as
            // a missing folder and is never listed.
            if (path.is_empty() || !directory_exists_wide(path)) {
                message_box_show_wide(String(u"Error"),
                    wide_string(u"The folder \"" + std::u16string(wide_view(path)) + u"\" does not exist."),
                    0, this, message_flags::ICON_ERROR);
                continue;
            }
            Deque<String> names;
            (void)directory_list_relative_wide(path, String(u"*"), names, 2);
            // The listing gives names relative to the folder, so each accepted one is joined to
            // the path: "a.wav" in "D:\Music" becomes "D:\Music\a.wav".
            for (int32_t i = 0; i < names.count(); ++i)
                if (is_convertible(*names.at(i)))
                    request.sources.push_back(path_join_wide(path, *names.at(i)));
            // Puts the sources in a settled order instead of the one in which the directory
            // happened to list them.
            copy_list_sort(request.sources);
            if (request.sources.empty()) {
                message_box_show(String("Error"),
                    String("The folder does not contain any convertible files."), 0, this,
                    message_flags::ICON_ERROR);
                continue;
            }
        } else {
            String text;
            files->text_wide_get(text);
            Deque<String> names;
            String report;
            // Expands the typed text into file names and collects its complaints in report. The
            // names go into the request as they come, without the extension test of the folder
            // branch, and report is shown only when nothing at all was found.
            file_spec_list_expand_wide(text, names, String(), &report, nullptr, nullptr, 0, nullptr);
            for (int32_t i = 0; i < names.count(); ++i)
                request.sources.push_back(*names.at(i));
            if (request.sources.empty()) {
                message_box_show(String("Error"), report.is_empty() ? String("No files detected.") : report,
                    0, this, message_flags::ICON_ERROR);
                continue;
            }
        }
        break;
    }
    convert_to_mp3(request);
}

void MainApp::convert_to_mp3(const Mp3ConversionRequest& request)
{
    // Must come before the run, which works on project.library.songs: edits still held only by the
    // table would otherwise be missing there and be lost when the table is refilled.
    song_table_collect();
    (void)progress_window_open(this, String(CAPTION), String("Converting..."), nullptr, 0);
    String log;
    // The first callback pumps messages so that the progress window stays alive during the work,
    // then hands the window's answer back to the conversion. The second shows the path in hand.
    const Mp3ConversionCounts counts = mp3_conversion_run_logged(
        request, &project.library.songs,
        [](double fraction) {
            messages_pump(50);
            return progress_window_update(fraction);
        },
        [](const String& path) { progress_window_subtext_set_wide(path); }, log);
    progress_window_close();
    // Row 0 is a valid first change, so only a negative value means that the Song Table was left
    // alone; then neither the tab nor the focus moves.
    if (counts.first_changed_row >= 0) {
        song_table_fill();
        drawer.folder_set(TAB_SONGS);
        song_table.focus_set(true, true);
        song_table.focus_row_set(counts.first_changed_row);
    }
    (void)text_view_show(this, String(CAPTION), log, nullptr, text_view_flags::WIDE_TEXT);
}
