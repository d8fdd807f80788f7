// The main window's two option tables and what hangs on them: the Keystroke tab's table with the
// keystroke buttons it makes and the keys they send to the media player, a known player's default keys
// taken from "Media Players.INI", the window chooser of its two "List" buttons, the Commercials tab's
// table with its disabled rows greyed, and the sound device the volume features use.

#include "app/library/song_finder.h"
#include "app/main_window/help_document.h"
#include "app/main_window/main_app.h"
#include "app/main_window/song_search.h"
#include "app/remote/media_player_keys.h"
#include "app/remote/media_players.h"
#include "app/remote/remote_protocol.h"
#include "framework/controls/balloon_help.h"
#include "framework/controls/check_box.h"
#include "framework/controls/editbox/combobox.h"
#include "framework/controls/message_window.h"
#include "framework/controls/row_layout.h"
#include "framework/controls/sound_device_combo.h"
#include "framework/desktop/message_pumps.h"
#include "framework/dialogs/windows/table_window.h"
#include "framework/os/utf.h"
#include "framework/platform/product_identity.h"

#include <algorithm>
#include <cstring>
#include <functional>

namespace {

// Keeps two grids, keystrokes and commercials, in step with their CellTable copies in
// project.library, using one list of cell kinds per grid to copy each column by its type. A
// keystroke button collects the grids, checks the window text and the row's keys, then passes them
// through keystrokes_dispatch, which sends them locally or to the remote side. The window fields
// can be filled from a chooser of open windows, and a player's preset can replace both those
// fields and the keystroke table. Table edits come back through the change handlers, which refresh
// whatever depends on the table.
enum class CellKind { TEXT, NUMBER, CHECK };

// One entry per column, in the order in which option_tables_build adds the columns. A column
// added, removed or moved there needs the same change here, or cells will be read and written as
// the wrong type.
constexpr CellKind KEYSTROKE_CELLS[] = { CellKind::TEXT, CellKind::TEXT, CellKind::NUMBER, CellKind::CHECK };
constexpr CellKind COMMERCIAL_CELLS[] = { CellKind::TEXT, CellKind::NUMBER, CellKind::CHECK };
// The same column index serves the stored table, the grid and the balloon that points at a cell.
constexpr int32_t KEYSTROKE_COLUMN_KEYS = 1;
// What the chooser answers for OK and for a double click on a row.
constexpr int32_t CHOOSER_OK = -2;
constexpr int32_t CHOOSER_ROW_ACTIVATED = 1;

// Replaces all rows of the grid with those of the stored table. N is deduced from the list of
// kinds, so the list alone sets how many columns are copied: 5 rows with KEYSTROKE_CELLS make 20
// cells.
template <size_t N> void cell_table_show(const CellTable& from, TableControl& to, const CellKind (&kinds)[N])
{
    // Ends an open cell edit while its row still exists; the rows are deleted on the next line.
    to.cell_edit_commit();
    to.rows_delete_all();
    to.row_count_set(from.count());
    for (int32_t row = 0; row < from.count(); ++row)
        for (int32_t column = 0; column < int32_t(N); ++column) {
            switch (kinds[column]) {
            case CellKind::TEXT:
                to.cell_text_set_wide(row, column, from.text_get_wide(row, column));
                break;
            case CellKind::NUMBER:
                to.cell_number_set(row, column, from.number_get(row, column));
                break;
            case CellKind::CHECK:
                to.cell_checked_set(row, column, from.checked_get(row, column));
                break;
            }
        }
    to.invalidate();
}

// The reverse of cell_table_show: the stored table is emptied and built again from the grid, so
// anything the grid does not hold is gone afterwards.
template <size_t N> void cell_table_collect(TableControl& from, CellTable& to, const CellKind (&kinds)[N])
{
    // Text still in the cell editor has to reach its cell first, or the old value would be
    // collected.
    from.cell_edit_commit();
    to.clear();
    for (int32_t row = 0; row < from.row_count_get(); ++row) {
        const int32_t at = to.add();
        for (int32_t column = 0; column < int32_t(N); ++column) {
            switch (kinds[column]) {
            case CellKind::TEXT:
                to.text_set_wide(at, column, from.cell_text_get_wide(row, column));
                break;
            case CellKind::NUMBER: {
                const int32_t number = from.cell_number_get(row, column);
                // The grid marks a blank number with a sentinel. It is stored as an empty Var so
                // that the sentinel never lands in the project, while a typed 0 stays a real 0.
                to.cell(at, column) = number == TABLE_NUMBER_EMPTY ? Var() : Var(number);
                break;
            }
            case CellKind::CHECK:
                to.checked_set(at, column, from.cell_checked_get(row, column));
                break;
            }
        }
    }
}

std::string utf8_text(const String& wide)
{
    return os::utf16_to_utf8(std::u16string(wide_view(wide)));
}

// The player chosen in the list (empty when none is).
std::string player_chosen_get(const ComboboxControl& list, const std::vector<std::string>& names)
{
    // The list index is used directly in names, so the two must have the same order;
    // player_list_load fills both from one vector. An index of -1 or one past the end gives the
    // empty string.
    const int32_t index = list.current_index_get();
    return index >= 0 && index < int32_t(names.size()) ? names[size_t(index)] : std::string();
}

// The window chooser keeps the row in focus when it ends (closing the window lets the table go).
class WindowChooser : public TableWindow {
public:
    // Stays -1 when no row was in focus or selected, which the caller takes as no choice.
    int32_t chosen = -1;
    std::function<void(TableWindow&)> on_shown;
    void shown() override
    {
        if (on_shown)
            on_shown(*this);
    }
    bool command(int32_t id, os::LParam argument) override
    {
        chosen_keep();
        return TableWindow::command(id, argument);
    }
    bool table_mouse(Control* control, int32_t row, int32_t column) override
    {
        chosen_keep();
        return TableWindow::table_mouse(control, row, column);
    }

private:
    // The focus row, else the selected row (the cells are read-only, so a row may be chosen without a
    // focus cell).
    void chosen_keep()
    {
        // Reads the table afresh each time, so a later event overwrites an earlier choice, even
        // with -1 when nothing is chosen any more.
        TableControl& table = table_get();
        int32_t selected = -1;
        chosen = table.focus_row_get();
        if (chosen < 0 && table.selected_rows_count(&selected) > 0)
            chosen = selected;
    }
};

} // namespace

// Called in two steps because controls stack in a tab in the order they are added. With
// before_options true it builds the Commercials tab and the player row at the top of the Keystroke
// tab; with false it adds the keystroke table, which thus lands below the options placed between
// the two calls.
void MainApp::option_tables_build(bool before_options)
{
    using namespace table_column_flag;
    if (before_options) {
        commercials_table.name_set(String("ComTab"));
        commercials_table.help_topic_set(String(), String("commercials"));
        commercials_table.column_text_add(String("Filename"), 0, 256, 6.0);
        // TABLE_NUMBER_EMPTY is the value of a blank cell here, the one cell_table_collect looks
        // for.
        commercials_table.column_number_add(String("Frequency"), RIGHT, 3, 1.0, TABLE_NUMBER_EMPTY);
        commercials_table.column_checkbox_add(String("Disable"), 0, 0, 1.0);
        commercials_table.column_tip_set(0, String("The path and filename of the commercial."));
        commercials_table.column_tip_set(
            1, String("A rating (0-100) of how often the commercial should be played."));
        commercials_table.column_tip_set(
            2, String("If checked, the commercial will be disabled and never chosen for a playlist."));
        commercials_table.table_flags_set(
            table_flag::ADD_ROWS | table_flag::DELETE_ROWS | table_flag::ENTER_ENDS_EDIT, true);
        commercials_table.file_column_set(0);
        commercials_table.filter = &song_files_filter();
        // Names the checkbox column that commercial_rows_grey applies, so ticking Disable greys
        // the row.
        commercials_table.disabling_column_set(COMMERCIAL_DIS);
        if (ButtonControl* add = commercials_table.browse_button_add())
            add->text_set("Add Commercial");
        drawer.controls_add(TAB_COMMERCIALS, { { &commercials_table, ROW_NEW | ROW_STRETCH_VERTICAL } });
        // The Keystroke tab's first row, before the window options: a player's default keys.
        player_keys_button.name_set(String("AddDefaultKeys"));
        player_keys_button.setup(" Use default settings for: ", nullptr, main_command::PLAYER_KEYS,
            "Use the default settings for the selected media player.  This will overwrite all of "
            "the settings in the Keystroke tab.");
        player_keys_button.balloon_help_set("Use Default Settings",
            "Use the default settings for the selected media player.  This will "
            "overwrite all of the settings in the Keystroke tab.",
            nullptr, 0);
        player_keys_button.help_topic_set(String(), String("default keystroke settings"));
        player_list.name_set(String("MediaPlayers"));
        // The list takes no free text, so its choice is always an index that player_chosen_get can
        // look up.
        player_list.list_only_set();
        player_list.wide_storage_set();
        player_list.combo_flags_value |= combo_flags::LIST_ONLY_BUILT;
        player_list.balloon_help_set("Use Default Settings",
            "Choose the media player that you would like to use the default keystrokes for.", nullptr, 0);
        player_list.help_topic_set(String(), String("default keystroke settings"));
        player_list.menu_option_add(
            String("Edit configuration file"), main_command::PLAYERS_FILE_EDIT, nullptr, 0);
        drawer.controls_add(
            TAB_KEYSTROKE, { { &player_keys_button, ROW_NEW | ROW_KEEP_PREFERRED }, { &player_list, 0 } });
        return;
    }
    keystroke_table.name_set(String("KeyTable"));
    keystroke_table.help_topic_set(String(), String("keystroke table"));
    keystroke_table.column_text_add(String("Function name"), 0, 256, 2.0);
    keystroke_table.column_text_add(String("Keystroke(s)"), 0, 256, 2.0);
    keystroke_table.column_number_add(String("Icon"), RIGHT, 5, 1.0, TABLE_NUMBER_EMPTY);
    keystroke_table.column_checkbox_add(String("Ignore"), 0, 0, 1.0);
    keystroke_table.column_tip_set(0, String("The text of the button."));
    keystroke_table.column_tip_set(1,
        String("The keystroke(s) that are sent to the media player when the button is "
               "clicked.  See the help file for details."));
    keystroke_table.column_tip_set(2, String("This glyph appears on the button."));
    keystroke_table.column_tip_set(3, String("If checked, the row will be ignored."));
    keystroke_table.table_flags_set(
        table_flag::ADD_ROWS | table_flag::DELETE_ROWS | table_flag::MOVE_ROWS | table_flag::ENTER_ENDS_EDIT,
        true);
    drawer.controls_add(TAB_KEYSTROKE, { { &keystroke_table, ROW_NEW | ROW_STRETCH_VERTICAL } });
}

// Copies library to screen. The greying comes last because the copy has just made new rows, which
// do not yet show their Disable state.
void MainApp::option_tables_show()
{
    cell_table_show(project.library.keystrokes, keystroke_table, KEYSTROKE_CELLS);
    cell_table_show(project.library.commercials, commercials_table, COMMERCIAL_CELLS);
    commercial_rows_grey();
}

// Copies screen to library, for both tables. Code that reads project.library.keystrokes or
// commercials needs this first if the user may have edited the grids.
void MainApp::option_tables_collect()
{
    cell_table_collect(keystroke_table, project.library.keystrokes, KEYSTROKE_CELLS);
    cell_table_collect(commercials_table, project.library.commercials, COMMERCIAL_CELLS);
}

void MainApp::commercial_rows_grey()
{
    if (!commercials_table.enabled_get())
        return;
    commercials_table.disabling_column_apply();
    commercials_table.feature_buttons_update();
}

// Shared end of both change handlers. A keystroke edit asks for the buttons to be rebuilt later,
// as the call comes from inside the table's own handling; a commercial edit greys rows at once.
// Command states are refreshed only when the number of rows changed, and other tables are ignored.
void MainApp::option_table_changed(Control* table, bool rows_changed)
{
    if (table == &keystroke_table) {
        keystroke_buttons_rebuild_later();
    } else if (table == &commercials_table) {
        commercial_rows_grey();
    } else {
        return;
    }
    if (rows_changed)
        command_states_refresh();
}

void MainApp::table_cell_value_changed(Control* table, Control* editor, int32_t row, int32_t column)
{
    // The base class handles the change first, so the follow-up work sees the table after it.
    ProjectWindow::table_cell_value_changed(table, editor, row, column);
    option_table_changed(table, false);
}

// Every change of a table's row count, whatever made it (the table's own commands, files dropped, browsed
// for or pasted, an import), comes here.
void MainApp::table_row_count_changed(Control* table, int32_t old_count)
{
    ProjectWindow::table_row_count_changed(table, old_count);
    option_table_changed(table, true);
}

// ---- Keystroke buttons ----

void MainApp::keystroke_button_run(int32_t row)
{
    if (!project_check())
        return;
    // The button must send what the table shows now, including an edit not yet stored in the
    // library.
    option_tables_collect();
    const Control* by_class_box = option_controls.control_get("UsePlayerClass");
    // A missing checkbox counts as unchecked, so the caption is the fallback way to find the
    // player.
    const bool by_class = by_class_box && by_class_box->checked_is();
    Control* field = option_controls.control_get(by_class ? "PlayerClass" : "PlayerCaption");
    const String window_wide = option_controls.value_text_wide(by_class ? "PlayerClass" : "PlayerCaption");
    // The window is checked before the keys, so when both are blank the user hears about the
    // window first.
    if (song_search_text_is_blank(window_wide)) {
        control_error_showf(field, "No window %s is defined.", by_class ? "class" : "caption");
        return;
    }
    const CellTable& table = project.library.keystrokes;
    // A row outside the table gives an empty string and takes the same path as a blank Key cell:
    // with 4 rows, row 4 ends in the report below.
    const String keys
        = row >= 0 && row < table.count() ? table.text_get_wide(row, KEYSTROKE_COLUMN_KEYS) : String();
    if (song_search_text_is_blank(keys)) {
        keystroke_key_cell_report(row);
        return;
    }
    keystrokes_dispatch(row, utf8_text(window_wide), utf8_text(keys), by_class);
}

// Tries to point at the exact cell and falls back to an error on the whole table when the row does
// not exist, the cell is not visible or the balloon is refused.
void MainApp::keystroke_key_cell_report(int32_t row)
{
    static const char* const text = "No keystrokes are defined for that function.";
    if (row >= 0 && row < keystroke_table.row_count_get()) {
        // The tab has to be in front and the cell focused before its rectangle is taken, since a
        // cell scrolled out or on a hidden tab has no usable place on screen.
        drawer.folder_set(TAB_KEYSTROKE);
        keystroke_table.focus_cell_set(row, KEYSTROKE_COLUMN_KEYS, table_focus::NO_EDIT);
        // The balloon points at the row's Key cell; it goes with the next input.
        const Rect cell = keystroke_table.cell_rect_get(row, KEYSTROKE_COLUMN_KEYS);
        if (has_handle() && cell.is_valid() && cell.width() > 1 && keystroke_table.visible_get()) {
            const Point origin = client_origin_screen_get();
            BalloonShowRequest request;
            request.title = String("Keystroke(s)");
            request.text = String(text);
            // The cell rectangle is in client coordinates and the balloon wants screen ones, so
            // the client origin is added to each edge: left 40 with an origin of 300 becomes 340.
            request.target = Rect(
                cell.left + origin.x, cell.top + origin.y, cell.right + origin.x, cell.bottom + origin.y);
            request.owner = this;
            request.flags = BALLOON_REQUEST_AT_ONCE | BALLOON_REQUEST_KEEP | BALLOON_ABOVE_ALL;
            request.mode = BALLOON_MODE_FULL;
            request.control = &keystroke_table;
            request.force = true;
            if (balloon_help_request(request)) {
                balloon_help_timer_step(true);
                return;
            }
        }
    }
    control_error_showf(&keystroke_table, "%s", text);
}

// The remote way needs both the checked option and a sender in keystrokes_remote_send; if either
// is lacking, the keys go to a window on this computer. Window text and keys arrive in UTF-8 and
// are turned into ANSI for the remote request only.
void MainApp::keystrokes_dispatch(
    int32_t row, const std::string& window_text, const std::string& keys, bool by_class)
{
    const Control* remote = option_controls.control_get("UseRemote");
    if (remote && remote->checked_is() && keystrokes_remote_send) {
        RemoteKeystrokes request;
        request.by_class = by_class;
        request.keys = remote_utf8_to_ansi(keys);
        request.window = remote_utf8_to_ansi(window_text);
        keystrokes_remote_send(remote_keystroke_argument_build(request));
        return;
    }
    (void)keystrokes_send(row, window_text, keys, by_class);
}

// The row decides who reports a failure. A button passes its row and gets a message or a balloon
// here; a caller with no row passes -1 and nothing is shown for a failed send. In both cases
// keystroke_message holds the text and the result is returned.
KeystrokeResult MainApp::keystrokes_send(
    int32_t row, const std::string& window_text, const std::string& keys, bool by_class)
{
    // Keystrokes go only into a window this user chose or allowed.
    if (!setting_allowed(ConsentKind::PlayerWindow)) {
        keystroke_message = "The media player's window was not allowed on this computer.";
        return KeystrokeResult::WindowNotFound;
    }
    std::string message;
    // The callback fills the waits between keys by pumping non-input messages, so windows keep
    // working while the user's own keys and clicks are held back.
    const KeystrokeResult result = media_player_keystrokes_send(
        window_text, by_class, keys, message, [](uint32_t ms) { (void)wnd::messages_pump_noninput_for(ms); });
    keystroke_message = message;
    if (result == KeystrokeResult::NoKeys && row >= 0)
        keystroke_key_cell_report(row);
    else if (result == KeystrokeResult::WindowNotFound && row >= 0)
        message_show(String("Error"), String(message.c_str()), 0, 0);
    return result;
}

// Sends keys that belong to no table row, hence the -1. Unlike keystroke_button_run it neither
// collects the tables nor checks for blank text, so those cases are left to the sending code.
void MainApp::keystrokes_to_player(const std::string& keys)
{
    const Control* by_class_box = option_controls.control_get("UsePlayerClass");
    const bool by_class = by_class_box && by_class_box->checked_is();
    const String window_wide = option_controls.value_text_wide(by_class ? "PlayerClass" : "PlayerCaption");
    keystrokes_dispatch(-1, utf8_text(window_wide), keys, by_class);
}

// ---- The window chooser ----

void MainApp::window_chooser_fill(bool by_class)
{
    // The window list is taken once, before the chooser opens. Table row i is filled from rows[i],
    // which is what lets the chosen row number index this vector afterwards.
    const std::vector<WindowChooserRow> rows
        = window_chooser_rows_get(by_class ? WINDOW_CHOOSER_CLASSES : WINDOW_CHOOSER_CAPTIONS);
    WindowChooser chooser;
    chooser.class_name_set(String(MAIN_WINDOW_CLASS));
    TableControl& table = chooser.table_get();
    table.name_set(String("WindowList"));
    table.selection_mode_rows_set();
    table.column_text_add(String("Class"), table_column_flag::READ_ONLY, 256, 2.0);
    table.column_text_add(String("Caption"), table_column_flag::READ_ONLY, 256, 3.0);
    table.column_text_add(String("Application"), table_column_flag::READ_ONLY, 256, 1.5);
    table.row_count_set(int32_t(rows.size()));
    for (int32_t i = 0; i < int32_t(rows.size()); ++i) {
        const WindowChooserRow& row = rows[size_t(i)];
        table.cell_text_set_wide(i, 0, wide_from_utf8(row.class_name));
        table.cell_text_set_wide(i, 1, wide_from_utf8(row.caption));
        table.cell_text_set_wide(i, 2, wide_from_utf8(row.application));
    }
    if (ButtonControl* ok = chooser.ok_button_add())
        ok->balloon_help_set("OK", "Choose the selected window.", nullptr, 0);
    chooser.cancel_button_add();
    chooser.enter_is_ok();
    chooser.activation_result_set(CHOOSER_ROW_ACTIVATED);
    chooser.settings_set(String("WindowChooser"), String());
    // Lets other code act on the chooser once it is up; an empty function is skipped by shown().
    chooser.on_shown = window_chooser_started;
    if (!chooser.open(this, String(by_class ? "List Window Classes" : "List Window Captions")))
        return;
    const int32_t result = chooser.run(1, 0);
    const int32_t chosen = chooser.chosen;
    // Cancelling may still leave a row in chosen, so the result is tested as well as the row. The
    // range check guards the vector access below.
    if ((result != CHOOSER_OK && result != CHOOSER_ROW_ACTIVATED) || chosen < 0
        || chosen >= int32_t(rows.size()))
        return;
    Control* field = option_controls.control_get(by_class ? "PlayerClass" : "PlayerCaption");
    // If the option is missing or is not an edit box, the cast gives null and the choice is
    // dropped without a message.
    if (auto* box = dynamic_cast<EditboxControl*>(field)) {
        const std::string& text = by_class ? rows[size_t(chosen)].class_name : rows[size_t(chosen)].caption;
        box->text_set_wide(os::utf8_to_utf16(text).c_str());
        control_focus(box);
    }
}

// ---- The media players' default keys ----

std::string MainApp::media_players_path_get() const
{
    // A path set in media_players_path wins; an empty one means the standard file in the program
    // data folder. Loading, importing and editing all ask here, so they work on the same file.
    return media_players_path.empty() ? program_data_path_get(MEDIA_PLAYERS_FILE_NAME) : media_players_path;
}

// Reads the names before touching the list, so a file that cannot be read leaves the old entries
// and choice in place and returns false.
bool MainApp::player_list_load()
{
    std::vector<std::string> names;
    std::string message;
    if (!MediaPlayerCatalog(media_players_path_get()).names_load(names, message)) {
        message_show_wide(wide_from_utf8("Error"), wide_from_utf8(message), 0, message_flags::ICON_ERROR);
        return false;
    }
    // The chosen player stays chosen when it is still listed.
    const std::string chosen = player_chosen_get(player_list, player_names);
    player_list.list_clear();
    player_names = names;
    for (int32_t i = 0; i < int32_t(names.size()); ++i)
        player_list.entry_add_wide(wide_from_utf8(names[size_t(i)]), i, String(), 0);
    player_list.entries_changed();
    // Looks the player up by name, since its index may have moved: a player at 1 is found at 2
    // after a new entry is put in front of it. If the name is gone, nothing is selected.
    const auto kept = std::find(names.begin(), names.end(), chosen);
    if (!chosen.empty() && kept != names.end())
        (void)player_list.entry_select(int32_t(kept - names.begin()));
    return true;
}

void MainApp::dropdown_list_shown(Control* control, bool shown)
{
    // The file is read again on each drop-down, so edits made through the configuration menu
    // appear without a restart. The base class is told even if the load failed.
    if (control == &player_list && shown)
        (void)player_list_load();
    ProjectWindow::dropdown_list_shown(control, shown);
}

// Loads the preset first and returns on failure, so the current options and keystrokes change only
// when there is something to replace them. The comments are shown before anything is changed.
void MainApp::player_keystrokes_import()
{
    const std::string name = player_chosen_get(player_list, player_names);
    MediaPlayerPreset preset;
    std::string message;
    if (!MediaPlayerCatalog(media_players_path_get()).preset_load(name, preset, message)) {
        // With no player chosen the error points at the list, where the user can put it right;
        // with a name, the trouble lies in loading that player and gets a message box.
        if (remote_trim(name).empty())
            control_error_show(
                &player_list, int32_t(message_flags::ICON_ERROR), String(message.c_str()), String());
        else
            message_show_wide(wide_from_utf8("Error"), wide_from_utf8(message), 0, message_flags::ICON_ERROR);
        return;
    }
    if (!remote_trim(preset.comments).empty())
        message_show_wide(wide_from_utf8("Comments - " + preset.name), wide_from_utf8(preset.comments), 0,
            message_flags::ICON_INFORMATION);
    KeystrokeSettings settings;
    keystroke_settings_import(settings, preset);
    // The pairs hold references to the strings in settings, which outlives the loop. Both fields
    // are written even when a text is empty, so nothing of the previous player stays behind.
    for (const auto& [key, text] :
        { std::pair<const char*, const std::string&> { "PlayerCaption", settings.caption },
            { "PlayerClass", settings.class_name } })
        if (auto* box = dynamic_cast<EditboxControl*>(option_controls.control_get(key)))
            box->text_set_wide(os::utf8_to_utf16(text).c_str());
    // The caption's choice first, then the class's, so the class wins when both are given.
    if (auto* by_caption = dynamic_cast<CheckboxControl*>(option_controls.control_get("UsePlayerCaption")))
        by_caption->checked_set(settings.use_caption, 0);
    if (auto* by_class = dynamic_cast<CheckboxControl*>(option_controls.control_get("UsePlayerClass")))
        by_class->checked_set(settings.use_class, 0);
    // Here the library is written first and the grid filled from it, the opposite of collecting.
    // Collecting in between would bring the old rows back. Column 3, Ignore, is not set and keeps
    // whatever a new row starts with.
    CellTable& table = project.library.keystrokes;
    table.clear();
    for (const MediaPlayerKey& key : settings.table) {
        const int32_t row = table.add();
        table.text_set_wide(row, 0, wide_from_utf8(key.function));
        table.text_set_wide(row, KEYSTROKE_COLUMN_KEYS, wide_from_utf8(key.keys));
        table.cell(row, 2) = Var(key.icon);
    }
    cell_table_show(table, keystroke_table, KEYSTROKE_CELLS);
    // The buttons are rebuilt at once, whereas an edit in the table puts this off: no cell is
    // being changed here.
    keystroke_buttons_rebuild();
    command_states_refresh();
}

void MainApp::players_file_edit()
{
    const std::string path = media_players_path_get();
    if (!shell_open_wide(wide_from_utf8(path), String()))
        message_show_wide(wide_from_utf8("Error"),
            wide_from_utf8("The file \"" + path + "\" could not be opened."), 0, message_flags::ICON_ERROR);
}

// ---- Volume device ----

int32_t MainApp::volume_device_get()
{
    const Control* used = option_controls.control_get("DeviceUsed");
    if (!used || !used->checked_is())
        return 0;
    if (auto* devices = dynamic_cast<SoundDeviceCombo*>(option_controls.control_get("Device")))
        return std::max(0, devices->device_index_get());
    const auto* list = dynamic_cast<const ComboboxControl*>(option_controls.control_get("Device"));
    return list ? std::max(0, list->current_index_get()) : 0;
}
