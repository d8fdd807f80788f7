// The main window's Normalize Filenames (with its rename preview), Multiply Ratings and Set Rating For
// Selected Songs. The work itself is in filenames_normalize and rating_tools.

#include "app/library/song_text.h"
#include "app/library_tools/filenames_normalize.h"
#include "app/library_tools/rating_tools.h"
#include "app/main_window/command_images.h"
#include "app/main_window/main_app.h"
#include "app/tools/library_windows.h"
#include "app/tools/rename_preview_window.h"
#include "framework/controls/check_box.h"
#include "framework/controls/editbox/combobox.h"
#include "framework/controls/message_window.h"
#include "framework/controls/row_layout.h"
#include "framework/controls/text_view_window.h"
#include "framework/core/format.h"
#include "framework/dialogs/builder/dialog_window.h"
#include "framework/platform/operation_log.h"
#include "framework/window/framework_worker.h"

#include <cstdlib>
#include <iterator>

namespace {

// Serves as the title of the options dialog, the message boxes, the rename preview and the final
// log window. The operation log's header spells the same words in its own wide literal, so a
// change of wording has to be made in both places.
constexpr const char* NORMALIZE_CAPTION = "Normalize Filenames";

// Puts a checkbox at the start of a new dialog row. A control added after it with 0 instead of
// ROW_NEW, such as the case style list, joins that row. The dialog keeps the box; the returned
// pointer is for reading its state once the dialog has run.
CheckboxControl* check_add(
    DialogBuilder& builder, const char* caption, const char* title, const char* tip, bool on)
{
    CheckboxControl* box = builder.checkbox_add(ROW_NEW, caption);
    box->balloon_help_set(title, tip, nullptr, 0);
    box->checked_set(on, 0);
    return box;
}

// A dialog of these tools; tests reach it through the library tools' dialog hook.
class ToolDialog : public DialogWindow {
public:
    void before_modal() override { library_dialog_hook_run(*this); }
};

// Enter in a field of these dialogs presses their OK or Begin button.
int32_t dialog_begin_run(DialogWindow& dialog, WindowBase* owner, const char* title, uint32_t buttons)
{
    // The callers' `buttons` come on top of a default OK button, and the Begin button of the other
    // dialogs ends with the same DIALOG_RESULT_OK. Callers leave their command on every other
    // result, Escape included.
    dialog.buttons_standard_add(buttons | standard_buttons::OK_DEFAULT);
    dialog.escape_closes_set(true);
    // The callers read their controls after run_modal has returned, so the entered values have to
    // outlast the modal run.
    dialog.keep_values_set(true);
    return dialog.run_modal(owner, String(title));
}

// Turns the table's list of selected rows into one flag per song, so the tools can test a row by
// its index. With 5 songs and rows 1 and 3 selected the result is false, true, false, true, false.
std::vector<bool> selected_mask(TableControl& table, int32_t rows)
{
    // The mask is as long as the song list, whatever the table returns. The range test below drops
    // a row that has no song behind it, which would otherwise write outside the vector.
    std::vector<bool> mask(size_t(rows), false);
    for (int32_t row : table.selected_rows_get(table_collect::FOCUS_ROW | table_collect::STORAGE_ORDER))
        if (row >= 0 && row < rows)
            mask[size_t(row)] = true;
    return mask;
}

} // namespace

// Works in three stages: the dialog fills NormalizeOptions, filenames_normalize_propose turns them
// into a list of proposed renames, and renames_apply carries out that list after the user has
// confirmed the preview. Leaving at the dialog or the preview renames nothing.
void MainApp::filenames_normalize()
{
    if (!project_check())
        return;
    // The table and the playlist are read into the project before anything is proposed, because
    // the later steps work on project.library and both views are refilled from it at the end.
    song_table_collect();
    playlist_collect();
    if (project.library.songs.is_empty()) {
        message_box_show(String(NORMALIZE_CAPTION), String("The Song Table is empty."), 0, this,
            message_flags::ICON_ERROR);
        return;
    }
    ToolDialog dialog;
    DialogBuilder& builder = dialog.builder_get();
    builder.description_add(
        "This tool is useful for cleaning up the filenames of the songs in the Song Table.");
    builder.group_begin(ROW_NEW, String("Actions"));
    CheckboxControl* change_case = check_add(builder, "Normalize case:", "Normalize Case",
        "If checked, the case of the filename is normalized.", false);
    // Added with 0 so that it stands beside the "Normalize case:" box. The style is read even when
    // that box is clear; options.change_case tells whether it counts.
    ComboboxControl* case_style = builder.combobox_fixed_add(0);
    case_style->entry_add(String("Lower case"), NAME_CASE_LOWER, String(), 0);
    case_style->entry_add(String("Upper case"), NAME_CASE_UPPER, String(), 0);
    case_style->entry_add(String("Title case"), NAME_CASE_TITLE, String(), 0);
    case_style->entry_add(String("Sentence case"), NAME_CASE_SENTENCE, String(), 0);
    // Index 2 is the third entry added above, "Title case", which is also the fallback used when
    // the dialog is read.
    case_style->entry_select(2);
    case_style->balloon_help_set(
        "Normalize Case", "Choose how the case of each song's filename is normalized.", nullptr, 0);
    CheckboxControl* underscores
        = check_add(builder, "Replace underscores with spaces", "Replace Underscores With Spaces",
            "If checked, all underscores in a song's filename are replaced with spaces.",
            project.library.normalize_underscores);
    CheckboxControl* tracks = check_add(builder, "Remove track numbers", "Remove Track Numbers",
        "If checked, when a song's filename begins with a track number, it is removed.", false);
    CheckboxControl* extension
        = check_add(builder, "Convert extension to lower case", "Convert Extension To Lower Case",
            "If checked, the filename extension is converted to lower case.", true);
    CheckboxControl* spaces = check_add(builder, "Reduce spaces", "Reduce Spaces",
        "If checked, any runs of more than one space character will be reduced to a "
        "single space.",
        true);
    builder.container_end();
    builder.group_begin(ROW_NEW, String("Options"));
    CheckboxControl* selected_only
        = check_add(builder, "Apply only to selected songs", "Apply Only to Selected Songs",
            "If checked, the operation only applies to selected songs.  Otherwise, it "
            "applies to the entire Song Table.",
            false);
    builder.container_end();
    if (dialog_begin_run(dialog, this, NORMALIZE_CAPTION, standard_buttons::HELP) != DIALOG_RESULT_OK)
        return;
    NormalizeOptions options;
    options.change_case = change_case->checked_get();
    // Repeats the order in which the entries were added to the list, since the list reports an
    // index and not the id. Index 3, for example, gives NAME_CASE_SENTENCE. An entry added or
    // moved above must be added or moved here, and the bound of 4 below must follow.
    const int32_t styles[] = { NAME_CASE_LOWER, NAME_CASE_UPPER, NAME_CASE_TITLE, NAME_CASE_SENTENCE };
    const int32_t style = case_style->current_index_get();
    // With no current entry the index is negative; the range test then picks title case instead of
    // reading outside the array.
    options.case_style = style >= 0 && style < 4 ? styles[style] : NAME_CASE_TITLE;
    options.underscores = underscores->checked_get();
    options.no_tracks = tracks->checked_get();
    options.lower_extension = extension->checked_get();
    options.reduce_spaces = spaces->checked_get();
    // The underscore choice is the one option kept in the project, and it presets the checkbox
    // next time. It is stored here, so it stays even if no change is found or the preview is
    // cancelled.
    project.library.normalize_underscores = options.underscores;
    // Built in either case but passed on only when "Apply only to selected songs" is checked; a
    // null mask stands for the entire Song Table.
    const std::vector<bool> mask = selected_mask(song_table, project.library.songs.count());
    std::vector<RenameProposal> proposals = filenames_normalize_propose(
        project.library, options, selected_only->checked_get() ? &mask : nullptr, nullptr);
    // No proposals means that the chosen options leave the names as they are, so neither the
    // preview nor the log is opened.
    if (proposals.empty()) {
        message_box_show(String(NORMALIZE_CAPTION), String("No changes were detected."), 0, this,
            message_flags::ICON_INFORMATION);
        return;
    }
    RenamePreviewWindow preview(proposals, project.user.remove_tracks_column_widths,
        app_image_get(1054).get(), String("normalize filenames"));
    if (!preview.run_for(this, String(NORMALIZE_CAPTION), proposals))
        return;
    String log;
    operation_log_header_append(u"Normalize Filenames", log, 0);
    // The second argument is the length in UTF-16 units: a space, the nine letters of "Operation"
    // and two line breaks of two units each make 14. It must be changed together with the text.
    log.append_wide(u" Operation\r\n\r\n", 14);
    (void)renames_apply(project.library, proposals, nullptr, log);
    log.append_wide(u"\r\n", 2);
    // The footer closes the text begun by operation_log_header_append, so it has to come after
    // renames_apply has added its lines. The finished text is then shown to the user.
    operation_log_footer_append_now(log, OPERATION_LOG_NO_BLANK_LINES);
    // Renaming works on the library, so the song table and the playlist are both shown anew from
    // it before the Songs folder is brought forward.
    song_table_fill();
    playlist_show();
    drawer.folder_set(TAB_SONGS);
    (void)text_view_show(this, String(NORMALIZE_CAPTION), log, nullptr, text_view_flags::WIDE_TEXT);
}

// Reads a factor, a scope and a rounding from the dialog and hands them to ratings_multiply, which
// changes the songs in the library; the table is refilled afterwards. An unusable factor ends the
// command before a rating is touched.
void MainApp::ratings_multiply_command()
{
    if (!project_check())
        return;
    song_table_collect();
    ToolDialog dialog;
    DialogBuilder& builder = dialog.builder_get();
    builder.description_add("This tool will multiply each rating in the Song Table by the specified factor.");
    builder.label_add(ROW_NEW, "Factor:");
    EditboxControl* factor = builder.editbox_add(0);
    factor->text_set("1.0");
    factor->balloon_help_set("Factor",
        "The factor by which each rating is multiplied.  Fractional values (such as \"1.5\") are "
        "permitted.",
        nullptr, 0);
    builder.label_add(ROW_NEW, "Scope:");
    ComboboxControl* scope = builder.combobox_fixed_add(0);
    scope->entries_set_array({ String("Both"), String("Personal"), String("Party") });
    // In one-rating mode the scope is fixed to index 1, "Personal", and the list is disabled,
    // because there is no second ratings column to choose. Otherwise it starts at "Both".
    scope->entry_select(project.user.one_rating ? 1 : 0);
    scope->enabled_set(!project.user.one_rating);
    scope->balloon_help_set("Scope", "Determines which ratings columns are affected.", nullptr, 0);
    builder.label_add(ROW_NEW, "Rounding:");
    ComboboxControl* rounding = builder.combobox_fixed_add(0);
    rounding->entries_set_array({ String("Nearest"), String("Up"), String("Down") });
    rounding->entry_select(0);
    rounding->balloon_help_set("Rounding", "Determines how the result is rounded.", nullptr, 0);
    CheckboxControl* selections = check_add(builder, "Selections only", "Selections Only",
        "If checked, only selected songs are affected.", false);
    if (dialog_begin_run(dialog, this, "Multiply Ratings", standard_buttons::BEGIN | standard_buttons::HELP)
        != DIALOG_RESULT_OK)
        return;
    const String text = factor->text_get();
    // strtod leaves `end` at the start of the text when it finds no number, which tells "abc" or
    // an empty field from a real 0. Text after a number is ignored: "1.5x" gives 1.5.
    char* end = nullptr;
    const double value = std::strtod(text.data(), &end);
    // Besides its own rules in rating_factor_is_valid, the factor has to lie between 0.1 and 100,
    // both included. So 0.05 and 150 are refused, while 1.5 goes through.
    if (end == text.data() || !rating_factor_is_valid(value) || value < 0.1 || value > 100) {
        message_box_show(
            String("Multiply Ratings"), String(FACTOR_INVALID_TEXT), 0, this, message_flags::ICON_ERROR);
        return;
    }
    // The list positions below are cast straight to RatingScope and RatingRounding, so the entries
    // must keep the order of those enums. A negative index, meaning no current entry, becomes 0:
    // "Both" and "Nearest".
    const std::vector<bool> mask = selected_mask(song_table, project.library.songs.count());
    (void)ratings_multiply(project.library.songs, value, RatingScope(std::max(0, scope->current_index_get())),
        RatingRounding(std::max(0, rounding->current_index_get())),
        selections->checked_get() ? &mask : nullptr);
    song_table_fill();
    song_table.focus_set(true, true);
}

// Gives one rating to several songs at once. The rows are taken before the dialog opens, and the
// same rows are used after it closes.
void MainApp::rating_set_command()
{
    if (!project_check())
        return;
    song_table_collect();
    const std::vector<int32_t> rows = song_table.selected_rows_get(table_collect::STORAGE_ORDER);
    // The command is for groups, so a selection of no row or a single row is refused with a
    // message, after the focus has been put back on the table.
    if (rows.size() < 2) {
        song_table.focus_set(true, true);
        message_box_show(String("Set Rating For Selected Songs"), String(RATING_SET_TWO_ROWS_TEXT), 0, this,
            message_flags::ICON_ERROR);
        return;
    }
    ToolDialog dialog;
    DialogBuilder& builder = dialog.builder_get();
    builder.description_add("This will set the rating for all selected songs.");
    builder.label_add(ROW_NEW, "Rating: ");
    EditboxControl* rating = builder.editbox_add(0);
    rating->limit_set(3);
    rating->text_set("0");
    // These stay null in one-rating mode, where the two boxes are not created. The tests further
    // down then yield false for both, and rating_set goes by its last argument instead.
    CheckboxControl* personal = nullptr;
    CheckboxControl* party = nullptr;
    if (!project.user.one_rating) {
        personal = builder.checkbox_add(ROW_NEW, "Set 'Personal' rating");
        personal->checked_set(true, 0);
        party = builder.checkbox_add(ROW_NEW, "Set 'Party' rating");
        party->checked_set(true, 0);
    }
    if (dialog_begin_run(dialog, this, "Set Rating For Selected Songs", standard_buttons::BEGIN)
        != DIALOG_RESULT_OK)
        return;
    // atoi yields 0 for an empty field or one that does not begin with a number. The field holds
    // at most three characters, so the value cannot overflow.
    const int32_t value = std::atoi(rating->text_get().data());
    rating_set(project.library.songs, rows, value, personal && personal->checked_get(),
        party && party->checked_get(), project.user.one_rating);
    song_table_fill();
}

// ---- Select Certain Songs ----

namespace {

// The relational operators in their list order, with their ids.
constexpr struct {
    const char* text;
    int32_t id;
} RELATIONS[] = { { "=", REL_EQUAL }, { "<>", REL_DIFFERENT }, { ">", REL_GREATER },
    { ">=", REL_GREATER_EQUAL }, { "<", REL_LESS }, { "<=", REL_LESS_EQUAL } };

// The three controls of one criterion line: whether it applies, the operator and the number
// compared with. They belong to the dialog. A default row holds null pointers, and
// songs_select_command uses that to see that the Party line was not added.
struct RelationRow {
    CheckboxControl* check = nullptr;
    ComboboxControl* op = nullptr;
    EditboxControl* value = nullptr;
};

// Builds one line of the selection dialog. The first box starts the row and the operator list and
// number field follow on it, so a line reads like "Picks > 0".
RelationRow relation_row_add(DialogBuilder& builder, const char* caption, const char* title, const char* tip,
    const char* op_tip, const char* value_tip)
{
    RelationRow row;
    row.check = check_add(builder, caption, title, tip, false);
    row.op = builder.combobox_fixed_add(0);
    for (const auto& relation : RELATIONS)
        row.op->entry_add(String(relation.text), relation.id, String(), 0);
    // Index 2 in RELATIONS is ">", the same operator relation_read falls back to.
    row.op->entry_select(2);
    row.op->balloon_help_set("Relational Operator", op_tip, nullptr, 0);
    row.value = builder.editbox_add(0);
    row.value->limit_set(5);
    row.value->text_set("0");
    row.value->balloon_help_set("Rating", value_tip, nullptr, 0);
    return row;
}

// Copies one line of the dialog into the matching fields of SelectCriteria. Operator and number
// are filled in even when the box is clear; `on` carries whether they count.
void relation_read(const RelationRow& row, bool& on, int32_t& op, int32_t& value)
{
    on = row.check->checked_get();
    const int32_t index = row.op->current_index_get();
    // The list was filled from RELATIONS in order, so its index leads back to the id: index 3 is
    // ">=" and gives REL_GREATER_EQUAL. An index outside the array gives REL_GREATER.
    op = index >= 0 && index < int32_t(std::size(RELATIONS)) ? RELATIONS[index].id : REL_GREATER;
    value = std::atoi(row.value->text_get().data());
}

} // namespace

// Gathers the dialog's lines into SelectCriteria, lets songs_matching find the rows and marks them
// in the table. The criteria are combined, so a song has to meet every one that is switched on.
void MainApp::songs_select_command()
{
    if (!project_check())
        return;
    song_table_collect();
    playlist_collect();
    if (project.library.songs.is_empty()) {
        (void)interface_sound_play(String("SystemHand"));
        return;
    }
    const bool one = project.user.one_rating;
    DialogWindow dialog;
    DialogBuilder& builder = dialog.builder_get();
    builder.description_add("This tool selects all songs that meet all of the specified criteria.");
    CheckboxControl* contains = check_add(builder, "Filepath contains", "Filepath Contains",
        "If checked, only songs that contain the specified substring in their "
        "filepath will be selected.",
        false);
    EditboxControl* contains_text = builder.editbox_wide_add(0);
    contains_text->limit_set(1024);
    contains_text->balloon_help_set("Required Text",
        "The text that must appear in the song's filepath (path and "
        "filename).",
        nullptr, 0);
    // With a single rating this line stands for that rating under neutral wording, and its values
    // still travel in the `personal` fields of the criteria.
    const RelationRow personal = relation_row_add(builder, one ? "Rating" : "Personal rating",
        one ? "Rating" : "Personal Rating",
        one ? "If checked, songs are only selected if the rating meets the specified requirement."
            : "If checked, songs are only selected if the Personal rating meets the specified requirement.",
        one ? "The relational operator that is used to compare the song's rating."
            : "The relational operator that is used to compare the song's Personal rating.",
        one ? "The value that the song's rating is compared to."
            : "The value that the song's Personal rating is "
              "compared to.");
    RelationRow party;
    if (!one)
        party = relation_row_add(builder, "Party rating", "Party Rating",
            "If checked, songs are only selected if the Party rating meets the specified "
            "requirement.",
            "The relational operator that is used to compare the song's Party rating.",
            "The value that the song's Party rating is compared to.");
    const RelationRow picks = relation_row_add(builder, "Picks", "Picks",
        "If checked, songs are only selected if the 'Picks' column meets the specified "
        "requirement.",
        "The relational operator that is used to compare the song's number of Picks.",
        "The value that the song's number of Picks is compared to.");
    // This criterion is on from the start with the list at index 1, so a user who changes nothing
    // in it gets only songs without the Bad mark.
    CheckboxControl* bad = check_add(builder, "Bad songs", "Bad Songs",
        "If checked, songs are only selected if the 'Bad' column matches the specified "
        "value.",
        true);
    ComboboxControl* bad_choice = builder.combobox_fixed_add(0);
    bad_choice->entries_set_array({ String("Checked"), String("Unhecked") });
    bad_choice->entry_select(1);
    bad_choice->balloon_help_set("Bad Songs",
        "Determines whether or not the song must have a check mark in the 'Bad' column.", nullptr, 0);
    CheckboxControl* extension = check_add(builder, "Extension", "Extension",
        "If checked, songs are only selected if the file extension is a match.", false);
    ComboboxControl* extension_choice = builder.combobox_add(0);
    extension_choice->entries_set_array(
        { String("MP3"), String("M4A"), String("FLAC"), String("WMA"), String("OGG") });
    extension_choice->balloon_help_set(
        "Extension", "Songs are only selected if they have this extension.", nullptr, 0);
    CheckboxControl* in_playlist = check_add(builder, "Select songs in playlist", "Select Songs In Playlist",
        "If checked, all songs in the playlist will be selected in the Song Table.", false);
    CheckboxControl* keep = check_add(builder, "Keep existing selections", "Keep Existing Selections",
        "If checked, the current selections are left alone.  If unchecked, all current "
        "selections are deselected before the operation begins.",
        true);
    if (dialog_begin_run(
            dialog, this, "Select Certain Songs", standard_buttons::BEGIN | standard_buttons::HELP)
        != DIALOG_RESULT_OK)
        return;
    SelectCriteria criteria;
    criteria.path_contains = contains->checked_get();
    contains_text->text_wide_get(criteria.path_text);
    relation_read(personal, criteria.personal, criteria.personal_op, criteria.personal_value);
    // In one-rating mode there is no Party line and its pointers are null, so the criteria keep
    // their initial party values.
    if (party.check)
        relation_read(party, criteria.party, criteria.party_op, criteria.party_value);
    relation_read(picks, criteria.picks, criteria.picks_op, criteria.picks_value);
    criteria.bad = bad->checked_get();
    // Index 0 is "Checked". Every other index, including none, asks for songs without the mark.
    criteria.bad_checked = bad_choice->current_index_get() == 0;
    criteria.extension = extension->checked_get();
    extension_choice->text_wide_get(criteria.extension_text);
    // An extension made of nothing but blanks cannot be matched. This test stands before the
    // selection is cleared, so a refused entry leaves the selected rows as they were.
    if (criteria.extension && wide_is_blank(wide_view(criteria.extension_text))) {
        extension_choice->error_report(SELECT_EXTENSION_MISSING_TEXT, String());
        return;
    }
    criteria.in_playlist = in_playlist->checked_get();
    // Taken from the library's copy of the playlist text, which is why playlist_collect runs
    // before the dialog opens.
    criteria.playlist_text = project.library.playlist_box;
    // The old selection is dropped before the matches are marked; in the reverse order it would
    // take the new marks away too.
    if (!keep->checked_get())
        song_table.rows_select_all(false, false);
    // The returned numbers serve directly as table rows. They are marked without repainting, and
    // the single invalidate after the loop draws them together.
    const std::vector<int32_t> rows = songs_matching(project.library.songs, criteria);
    for (int32_t row : rows)
        song_table.row_selected_set(row, true, table_select::NO_REPAINT);
    song_table.focus_set(true, true);
    song_table.invalidate();
    // The number counts matching rows, not all that are now selected. If 3 other rows stay
    // selected and 5 match, the message says 5.
    message_box_show(String("Select Certain Songs"),
        string_format("%d rows were selected.", int32_t(rows.size())), 0, this,
        message_flags::ICON_INFORMATION);
}
