#pragma once

#include "app/commands/command_ids.h"
#include "app/commands/command_line.h"
#include "app/commands/command_states.h"
#include "app/library/tembrola_project.h"
#include "app/main_window/option_controls.h"
#include "app/remote/media_player_keys.h"
#include "framework/controls/check_box.h"
#include "framework/controls/divider.h"
#include "framework/controls/editbox/editbox.h"
#include "framework/controls/editbox/history_combobox.h"
#include "framework/controls/editbox/scrolled_editbox.h"
#include "framework/controls/editbox/static_editbox.h"
#include "framework/controls/push_button.h"
#include "framework/controls/table/table.h"
#include "framework/controls/window.h"
#include "framework/dialogs/bars/button_drawer.h"
#include "framework/dialogs/bars/toolbar_window.h"
#include "framework/dialogs/builder/dialog_window.h"
#include "framework/dialogs/pickers/file_table.h"
#include "framework/dialogs/text/search_spec.h"
#include "framework/dialogs/windows/project_window.h"
#include "framework/window/menu.h"

#include <cstdint>
#include <deque>
#include <functional>
#include <memory>
#include <string>
#include <vector>

inline constexpr const char* MAIN_WINDOW_CLASS = "Tembrola Window Class";
inline constexpr uint32_t TIMER_KEYSTROKE_BAR = 1098;
// The window's own message that tells the other running copies to reload the per-user data.
inline constexpr const char* PEER_MESSAGE_NAME = "Ostrevane.osync.73105";
// The code of the string message that hands a second copy's command line to the running copy: the
// working folder on the first line, then one argument a line.
inline constexpr uint32_t HANDOVER_CODE = 73105;

// The generate message: the main window's F9, and any other window that passes F9 on (the toolbar's),
// post it to the main window with the key's modifiers as its value. The value's low three bits choose:
// 0 generate, 1 (Shift) generate, play and save, 2 (Ctrl) generate and append to the playlist; any other
// value goes to the base window.
inline constexpr uint32_t GENERATE_MESSAGE = 0x10000013;
inline constexpr uint32_t GENERATE_MODE_MASK = 0x7;

// The tabs of the drawer, in their order.
enum MainTab : int32_t {
    TAB_PLAYLIST,
    TAB_SONGS,
    TAB_DETAILS,
    TAB_REPETITION,
    TAB_KEYSTROKE,
    TAB_REMOTE,
    TAB_COMMERCIALS
};

class MainApp;
class CommandImage;
enum class TableCheckMode : int32_t;
class MainRemote;
struct RenameProposal;
class ScrollbarControl;
class TableWindow;
struct Mp3ConversionRequest;
struct GenerateResult;

// The Song Table control: files dropped on it become rows, except (while "DropSongsOnly" is on) the
// side files of a music folder. Its rows are the library's, provided: a row takes its cells from the
// library's row when it is first shown or changed, so the texts of a large library are not held twice.
class SongTableControl : public FileTableControl {
public:
    const bool* drop_songs_only = nullptr;
    // The rows the table was filled from (borrowed).
    const SongTable* library = nullptr;
    bool file_drop_row_fill_wide(int32_t row, const String& path_wide, bool& filled) override;
    void cell_provide(int32_t source, int32_t column, TableCell& cell) const override;
    // The row's "File" text (UTF-16), from the library while the row waits for its cells.
    String file_text_get(int32_t row) const;
    // The CSV import refuses the rows the table cannot hold (song_import_file_accept) and names them
    // when it is done.
    bool csv_import_row_accept(int32_t row) override;
    bool command_handle(int32_t id) override;
    SongsLeftOut import_refused; // the "File" texts refused by the import under way
    // Files dropped, browsed or pasted that the table cannot hold as one song each (song_path_fault) are
    // left out, and named once the others are rows.
    bool files_drop_hook_wide(const std::vector<String>& paths_wide) override;
};

// The caption of the message that names the files a drop, Browse or Paste left out.
inline constexpr const char16_t* SONG_TABLE_LEFT_OUT_CAPTION = u"Song Table";

// Dispatches up to `limit` pending messages of the thread.
void messages_pump(int32_t limit);

// The project life cycle of the main window: the window's side of loading, saving and closing.
class MainProject : public TembrolaProject {
public:
    explicit MainProject(MainApp& app)
        : m_app(app)
    {
    }

    void command_states_update() override;
    void window_caption_set(const String& caption_wide) override;
    // The Song Table filter goes off: a project opens with every row shown.
    void on_project_opening(const String& path) override;
    void on_project_loaded(const String& path, SettingsArchive* archive) override;
    void on_project_open_finished(const String& path, bool opened) override;
    void on_project_closed() override;
    void project_new_reset() override;
    // A new project starts from the options' defaults (the per-user ones stay the user's).
    void project_controls_reset() override;
    // An old project's "NorepeatIgnore" reaches the "Prevent repetition" box.
    bool project_keys_exchange(SettingsArchive& archive, uint32_t flags) override;
    bool on_project_saving(const String* path, uint32_t flags) override;
    // A save keeps the settings allowed now as allowed for that file.
    void on_project_save_finished(const String& path, bool saved) override;
    // The toolbar's layout with the per-user settings.
    void on_globals_keys_done(SettingsArchive& archive) override;
    // The playlist box under "Playlist".
    void project_controls_exchange(SettingsArchive& archive) override;
    bool project_save_as_path_ask(String& path) override;
    WindowBase* owner_window_get() override;
    void error_sound_play() override;
    void peers_notify() override;

protected:
    // A person at the window is asked; a job, or a run with nobody at a display, reports and refuses.
    bool song_table_loss_confirm(const String& path, uint32_t flags) override;

private:
    MainApp& m_app;
};

// The main window: the menus, the seven tabs with the Song Table and the playlist, and the commands.
class MainApp : public ProjectWindow {
public:
    MainApp();
    ~MainApp() override;

    MainProject project;

    // Registers the main window's class "Tembrola Window Class" (nothing when it is registered).
    static void window_class_register();
    // Registers the window class (once per process) and opens the window with its interface.
    bool main_window_open();

    // Carries out a parsed command line after the window was opened (posted commands run at the next
    // dispatch). Answers false when the program should end now; command_line_exit then tells how the
    // job went (the program's exit code when it ends with the job).
    bool command_line_run(const CommandLine& line);
    CommandLineExit command_line_exit = COMMAND_LINE_EXIT_DONE;
    // Set while a command line's action runs against the project it named: loading that project does
    // not enter Server Mode by itself ("ListenImmediately"). Cleared before the message loop.
    bool command_line_action = false;
    // The project of a command-line job that ends the program when done (UTF-16), empty otherwise: its
    // playlists are written under that project's own name (AppOptions::job_project).
    String job_project;
    // Saves the project for a job. A project whose file must stay as it was (part of its Song Table
    // could not be read, and nobody said yes) is closed unsaved instead, so that nothing asks again, and
    // the job's exit code says it failed. False when the project was not saved.
    bool project_job_save(uint32_t flags);
    // Just before the message loop runs.
    void main_loop_start();

    // ---- The data and its controls ----
    // While set, the library's rows are the only copy of the songs and its playlist text the only copy of
    // the playlist: neither the Song Table control nor the playlist box is filled from them or read back
    // (a job without a display, which nobody sees, ends with the project).
    bool song_table_detached = false;
    void song_table_fill(); // the Song Table control from the library
    void song_table_picks_show(); // the Pix column from the library, after generating
    void song_table_collect(); // the library from the Song Table control
    void playlist_show(); // the playlist box from the library
    void playlist_collect(); // the library's playlist text from the box
    CommandConditions conditions_get();
    void command_states_refresh();
    // The per-user "One rating column" and "Show 'Bad' column" applied to the Song Table.
    void rating_layout_apply();

    // ---- Commands ----
    bool command(int32_t id, os::LParam argument) override;
    // F9 (with Shift: generate, play and save; with Ctrl: append) for the whole window.
    bool key_char(int32_t key, uint32_t modifiers) override;
    bool message_other(uint32_t message, os::WParam value, os::LParam argument) override;
    // A second copy's command line: the window comes to the front and runs it. One that comes while
    // the program is not back in its main loop (a question or a modal window waits for its answer,
    // another message is being handled, or the program is still starting with its own command line)
    // waits for it: it is carried out once that is over (idle), in the order the hand-overs came.
    os::LResult string_message_wide(os::WParam code, const String& text_wide) override;
    // Hand-overs wait until main_loop_start (the program starts with a command line of its own); called
    // again once the main loop has ended, none is carried out any more.
    void handovers_hold() { m_handovers_held = true; }
    // The hand-overs that waited, one at a time, once the main loop is back.
    bool idle() override;
    bool generate(bool append);
    // Says what a produced playlist lacks (fewer songs than asked, songs left out), when anything. It is
    // a note, not a failure: a job that plays the playlist still ends as done.
    void generate_shortfall_report(const GenerateResult& result);
    // The notes shown so far (message windows that tell, but do not report a failure).
    int32_t notes_shown = 0;
    bool play();
    // "Rip CD": the CD ripper window, then the offer to add the files it made to the Song Table.
    void cd_rip();

    // ---- Imports and library tools (library_commands.cpp) ----
    // Appends one row per path that is not blank, shows and selects the first new one; its index or -1.
    int32_t song_paths_add_wide(const std::vector<String>& paths_wide);
    int32_t song_paths_add(const std::vector<String>& narrow_paths);
    // Focuses the Song Table on the cell (nothing for a row out of range).
    void song_rows_show(int32_t row, int32_t column);
    // The common end of a library tool: the cell selected, the message in an error box (none: the
    // error sound), the command states refreshed.
    void tool_finish_wide(
        int32_t row, int32_t column, const String& caption_wide, const String& message_wide);
    void itunes_import();
    void project_songs_import();
    void clipboard_songs_add();
    void songs_find_all();
    void duplicates_find();
    void song_table_check(TableCheckMode mode);
    bool itunes_running = false;
    int32_t table_check_position = -1; // where the last table check stopped

    // A File cell of the Song Table was edited: with "Auto-rename" on, the song's file moves to the new
    // path, and the stored playlists and the playlist follow. A rename that cannot be carried out beeps
    // and puts the old text back, so the cell never names a file that is not there.
    void table_cell_committed(Control* table, int32_t row, int32_t column, const String& old) override;
    bool auto_rename = true; // "AutoRename"
    int32_t directory_deletion = 2; // "DirectoryDeletion": 0 always, 1 never, 2 prompt

    // ---- The audio tools on songs of the table (main_app_audio_tools.cpp) ----
    // Edit Tags: the tag editor on the focus song of the Song Table or the caret's line of the playlist.
    void tags_edit();
    // The tag editor on a path (nothing for a blank one); the window is redrawn after a save.
    void tags_edit_for(const String& path_wide);
    // Test MPEG Analysis: every MP3/MP2 of the table through the analyser, from where the last run ended;
    // the files it finds fault with in a text window.
    void mpeg_analyzer_test();
    String mpeg_test_resume_path; // UTF-16

    // ---- Search and Search and Replace over the Song Table (main_app_search.cpp) ----
    enum class SearchOrigin { Window, QuickSearch, Continue, Lookup };
    // The program-wide request of Search, Search and Replace and Search/Next and Previous.
    static SearchSpec& search_spec_get();
    // Search (1017), Search and Replace (1019), and the search window from the quick search (1146).
    void search_start(bool replace, bool from_quick_search);
    // Search/Next (+1) and Search/Previous (-1); the search window while no search was ever set.
    void search_continue(int32_t step);
    // The first row of the Song Table holding the text (a playlist line), from the top.
    void search_in_table(const String& text_wide);
    // A line of the playlist box (the caret's for -1), trimmed; command 1041 and a double click on a
    // line without a modifier key look it up in the Song Table.
    String playlist_line_get(int32_t line);
    bool left_double_click_filter(Control* control, int32_t x, int32_t y, uint32_t event) override;
    // The engine run with the table, the files and the playlists, then its report; true when it found
    // or replaced something. When nothing matched while the filter hides rows, "No Filter" shows every
    // row and runs the same search again.
    bool search_replace_run(SearchSpec& spec, int32_t step, SearchOrigin origin);
    bool auto_rename_get(const SearchSpec& spec) const;
    // Selects the row (an index) alone and makes its File cell the focus cell, in view.
    void search_row_show(int32_t row);
    bool search_ever_set = false;
    int32_t search_row = -1; // the current search row, a display position; -1 before the first

    // ---- Starting from the desktop (shell_integration_window.cpp) ----
    // "Shell integration" (and the switch "SI"): the "Play with Tembrola" entry for the chosen
    // extensions. It is the user's own entry, so no other rights are ever asked for.
    void restart_as_admin();
    // Removes the entry written for the stored extensions.
    void shell_verb_register();
    // "Auto-start project": the window, then the autostart entry written or deleted.
    void autostart_command();
    void autostart_shortcut_set(
        bool enable, const String& project_wide, int32_t action, bool minimize, bool terminate);
    void autostart_shortcut_path(String& out);

    // ---- Library tools on the songs' files and ratings (main_app_tools.cpp) ----
    // Without an open project: "Project Not Open" and false.
    bool project_check();
    // The focus row's "File" text with the Song Table open; empty otherwise.
    String current_song_text_get();
    void folder_rename(); // Rename/Move Folder
    void songs_delete_command(); // Delete File
    void ratings_copy_command(); // Copy Ratings
    bool songs_copy(); // Copy Selected Songs: true when it ran
    // (main_app_name_tools.cpp)
    void filenames_normalize(); // Normalize Filenames
    void ratings_multiply_command(); // Multiply Ratings
    void rating_set_command(); // Set Rating For Selected Songs
    void songs_select_command(); // Select Certain Songs
    // (main_app_convert.cpp) Convert To MP3: the dialog, then the conversion with its log.
    void convert_to_mp3_command();
    void convert_to_mp3(const Mp3ConversionRequest& request);
    // The empty-folder rule for the folder of a song file that was deleted or moved away.
    void folder_empty_check(const String& path_wide);

    // ---- The toolbar, the keystroke bar and quick search (main_window_parts.cpp) ----
    ToolbarWindow toolbar_window;
    // Lays the toolbar out for the window's width; the height it takes (0 while it is hidden).
    int32_t toolbar_place();
    // The keystroke buttons again from the project's keystroke table: one per row that is not ignored
    // and has a function name, command 2000 + the row's index, the row's icon.
    void keystroke_buttons_rebuild();
    // The keystroke table changed: the bar is rebuilt 700 ms from now by the window's timer.
    void keystroke_buttons_rebuild_later();
    std::vector<std::unique_ptr<ButtonControl>> keystroke_buttons;
    // A per-user option changed: the per-user data is saved and the other running copies are told,
    // through the window's own message, to reload theirs.
    void peers_tell();
    // Another copy changed the per-user data: it is read again and shown.
    void peer_message_received() override;
    uint64_t keystroke_rebuild_at = 0; // a tick count in ms; 0 when nothing waits
    HistoryCombobox quick_search;
    SearchSpec quick_search_spec;
    // Enter, F10 or a choice in the quick-search field: the next matching song after the focus row. A
    // plain edit (typing) looks from the focus row itself and only beeps when nothing matches. Answers
    // the row found (a display position), -1 for none.
    int32_t quick_search_continue(bool plain_edit = false);
    // The Song Table filter: while "Table filter:" is checked only the rows whose File text holds the
    // filter text (case ignored) show; the generator, the play commands and the search see only those.
    CheckboxControl filter_check; // "Table filter:"
    HistoryCombobox filter_box; // "Filter"
    // Pending keyboard and mouse input is dropped afterwards, except while the filter follows the typing
    // in its field (the keys typed meanwhile are the rest of the text).
    void song_table_filter_apply(bool input_discard = true);
    // Checks or unchecks "Table filter:" and applies the filter.
    void song_table_filter_set(bool on, bool input_discard = true);
    bool song_table_filter_on() const { return filter_check.checked_get(); }
    // The first-run steps: the welcome window while the per-user data has never been saved.
    void startup_checks_run();
    void welcome_show();
    // Called when the welcome window's modal run starts (the display test answers it from there).
    std::function<void(DialogWindow&)> welcome_started;
    // "STARTUP.WAV" of the program's folder, at most once per run and only with "Play sound at startup".
    void startup_sound_play();
    bool startup_sound_done = false;
    void about_show();
    // The application's lines of the debug window's report: the MP3 encoder's and the tag library's
    // versions and the remote senders.
    void debug_report_append(String& report) override;
    // A topic of the program's help document; a message when no viewer could be started.
    void help_show(const char* topic);
    // ---- The demonstration pictures (demo_screenshots.cpp) ----
    // The debug window's screenshot hook: opens "demo.qvp" of the demonstration folder and writes the
    // pictures of the drawer folders and the tool windows under it; the open's error code when the
    // project cannot be opened, else 0.
    int32_t screenshots_make() override;
    // Opens one drawer folder, sizes the window to it and saves the next numbered JPEG.
    void folder_screenshot_save(int32_t folder);
    // The twelve tool windows with sample content, each saved as its bitmap in help-graphics/.
    void tool_screenshots_save();
    // "$HOME/Tembrola Demo" unless set: demo.qvp, help-graphics/ (bitmaps), web-images/ (JPEGs).
    void demo_paths_default();
    String demo_folder;
    int32_t screenshot_counter = 0;
    // The help topic "command line parameters" in the program's help document; false when no viewer
    // could be started.
    bool command_line_help_show();
    // The project options from their controls (read when an option is needed).
    void options_collect();

    // ---- Settings a project brings that reach beyond it (main_app_consent.cpp, project_consent.h) ----
    ProjectConsent consent;
    ConsentOptions consent_options_get() const;
    // A project was read (or none is open, or a new one started): the values it brought.
    void consent_project_loaded(const String& path);
    // A project opened in the window, not for a job: the settings it brought that this user never
    // answered for are named in one question, whose answer is kept for the project and those values
    // (Esc keeps nothing: the next open asks again).
    void consent_ask();
    // Whether the kind's current value may take effect. When not, the refusal is told: in the window
    // each time, in a job once (consent_job_check).
    bool setting_allowed(ConsentKind kind);
    // A job's settings of the kinds: false, after one message naming those that may not take effect and
    // how to allow them.
    bool consent_job_check(const std::vector<ConsentKind>& kinds);
    // A job, or a run with nobody at a display: nobody is asked.
    bool consent_is_job() const;
    // "-allow": the settings the open project brought that may not take effect, named on the terminal
    // with the question; the answer typed is kept as the window's would be (none at the end of input).
    // The question is asked without the project's turn, which is taken only to store the answer: false
    // when another copy kept it for the whole wait (said in a message; nothing stored).
    bool consent_terminal_ask();
    // The marks beside the refused settings on their tabs, and their fields (a refused value in its
    // shown form), as the consent now stands.
    void consent_marks_refresh();
    // The person set a field of the kind on its tab: what its fields show is chosen, and allowed.
    void consent_chosen(ConsentKind kind);

    // ---- The keystroke and commercials tables (main_app_keystrokes.cpp) ----
    TableControl keystroke_table; // "KeyTable": function name, keys, icon, ignore
    FileTableControl commercials_table; // "ComTab": file, frequency, disable
    // Adds the tables to their tabs: the commercials table before the tab's options, the keystroke
    // table after them.
    void option_tables_build(bool before_options);
    // The tables from the project's data, and back.
    void option_tables_show();
    void option_tables_collect();
    // Each commercial whose Disable box is checked shows its file and frequency greyed (nothing while
    // the table is disabled).
    void commercial_rows_grey();
    // A keystroke button: the row's keys to the media player's window, here or (with "Use remote
    // tembrola") on the server. Reports a missing window text or key text at its field.
    void keystroke_button_run(int32_t row);
    void keystrokes_dispatch(
        int32_t row, const std::string& window_text, const std::string& keys, bool by_class);
    // Finds the player's window on this display and types the keys into it. With a row (not -1) a
    // failure is shown to the user; keystroke_message keeps the text of the last one either way.
    KeystrokeResult keystrokes_send(
        int32_t row, const std::string& window_text, const std::string& keys, bool by_class);
    std::string keystroke_message;
    // The command line's keys to the player named on the Keystroke tab.
    void keystrokes_to_player(const std::string& keys);
    // Sends a "<KEYSTROKE>" argument to the server; installed by the remote client.
    std::function<void(const std::string& argument)> keystrokes_remote_send;
    // "List" of the Keystroke tab: the open windows, and the chosen one's class or caption into its field.
    void window_chooser_fill(bool by_class);
    // Called when the chooser is shown, before its modal run (the display test answers it from there).
    std::function<void(TableWindow&)> window_chooser_started;
    // "AddDefaultKeys" and the media-player list on its row: the list is read from "Media Players.INI"
    // as it opens; the button (1051) takes the chosen player's window and keys into the tab, and the
    // list's "Edit configuration file" (1130) opens the file with the user's editor.
    ButtonControl player_keys_button;
    ComboboxControl player_list;
    std::vector<std::string> player_names; // the list's entries, in order
    // The file of known players (empty: the program's own, beside it or in its share folder).
    std::string media_players_path;
    std::string media_players_path_get() const;
    bool player_list_load();
    void player_keystrokes_import();
    // "Edit configuration file": the players' file with the user's editor.
    void players_file_edit();
    void dropdown_list_shown(Control* control, bool shown) override;
    // The sound device the volume features use: the one chosen in "Device" while "DeviceUsed" is on,
    // else the first.
    int32_t volume_device_get();

    // ---- Play commands, stored playlists, repetition memory and reports (main_app_playlists.cpp) ----
    // Play: the playlist box's text, or (while it is empty) the offer to generate one first.
    void playlist_play();
    // Play Selected (1011), Play Unrated Song (1125), Play Zero Rated Song (1170), Play Fresh Song (1137).
    void song_play_command(int32_t id);
    // Play Selected's one song is missing: "The song ... does not exist." with OK and "Explore", which
    // opens the song's folder in the file manager.
    void song_missing_report(const String& path_wide);
    // "Please select one or more songs first. ..." with the Song Table tab open.
    void selection_none_report();
    void repetition_reset_command();
    // "View Repetition": the memory of recently chosen songs in a text window.
    void repetition_view();
    // Append Selections To Playlist: the selected songs (or the focus row's) at the end of the playlist.
    void selections_append();
    // "Set rating to 0" of the playlist: the song on the caret's line.
    void playlist_line_rating_zero();
    // "Reset Repetition" and "View Repetition" under the Repetition tab's options.
    void repetition_buttons_build();
    std::vector<std::unique_ptr<ButtonControl>> repetition_buttons;
    void playlist_store_command();
    // With a project open and a stored playlist; otherwise the message that says which is missing.
    bool stored_playlists_ready();
    void playlist_load_command();
    // Delete Stored Playlist (1077) and Add Selections To Stored Playlist (1126).
    void stored_playlist_choose_command(int32_t id);
    void stored_playlist_edit_command();
    void playlist_validate_command();
    // The artist folder of the current song: the Song Table's focus row, or the playlist's caret line.
    String current_song_artist_get();
    void artist_stats_show();
    // Top 25 (1087), Print Song List (1093), List All Bad Songs (1081).
    void report_command(int32_t id);
    // Generate From Artist (1131), Decade (1168) and Year (1172): the chooser, then the generator.
    void generate_from_command(int32_t id);
    // "There are no artists. ..." at the Song Table.
    void artists_none_report();
    // Play Album: the artist and album chooser, then the album's songs in track order.
    void album_play_command();
    // Song Table Statistics: the table's own figures, the ratings' distribution and the file types.
    void statistics_report_show();

    // ---- The Song menu's tools on the selected songs, and the Song Table's context menu
    // (main_app_song_menu.cpp) ----
    // The files of the selected rows in display order (the focus row's when none is selected), each
    // row's paths split. Without a file, and when asked, the selection report. True when the list holds
    // a file.
    bool selection_files_collect(std::vector<String>& files, bool report);
    // "Please select a song first." with the picture, the Songs tab open.
    void selection_missing_report(CommandImage* image);
    // The File text of the Song Table's focus row; without one the report above (with the picture of
    // the number) and an empty text.
    String focus_song_get(int32_t image);
    // Open Containing Folder: the focus row's song's folder in the file manager.
    void containing_folder_open();
    // Browse For Songs: the Song Table's browse (song files chosen in the file dialog become rows).
    void songs_browse();
    // Copy Song List To Clipboard: the selected songs' files on the clipboard as a file list.
    void song_list_copy();
    // Deselect all: no visible row of the Song Table stays selected.
    void songs_deselect();
    // The Song Table's "Edit tags": the tag editor on the focus row's song.
    void table_song_tags_edit();
    // The application's options in the context menus of the Song Table and the playlist box.
    bool context_menu_opening(Control* control, Menu& menu, Point point) override;

    // ---- The Help menu's pages and the program's folders (main_app_song_menu.cpp) ----
    // The program's revision history in a text window.
    void revision_history_show();
    // The revision history's file (empty: the program's own "rh73105.txt", beside it or in its share
    // folder).
    std::string revision_history_path;
    // Check For Update: the framework's update check with its windows on this one.
    void update_check();
    // FAQ's: the product's support page in the browser, or a message that no browser was found for it.
    void faq_show();
    // The iTunes folder, and the folder of the per-user data file, in the file manager.
    void itunes_folder_open();
    void data_folder_open();

    // ---- Window operations ----
    void layout() override;
    // Also a toolbar whose height changed (its labels or its items) is placed again, and the window
    // laid out round it.
    void layout_rows() override;
    void timer(uint32_t id) override;
    // Coming back to the window: the marks of refused settings as the answers kept now say (one may
    // have been given on a terminal meanwhile).
    void activated(bool active) override;
    void close_prepare() override;
    bool close_query(uint32_t flags) override;
    void destroyed() override;
    void menu_prepare(Menu* menu, uint32_t& popup_style) override;
    void minimized_changed(bool minimized, uint32_t flags) override;
    bool control_key(Control* control, int32_t key, uint32_t modifiers) override;
    void editbox_changed(Control* control) override;
    void dropdown_choice_changed(Control* control, int32_t choice) override;
    void checkbox_changed(Control* control, bool checked) override;
    void radio_changed(Control* control, int32_t group) override;
    void table_cell_value_changed(Control* table, Control* editor, int32_t row, int32_t column) override;
    void table_row_count_changed(Control* table, int32_t old_count) override;

    // The remote control: Server Mode, the client's commands and the window chooser (main_remote.cpp).
    std::unique_ptr<MainRemote> remote;
    // The toolbar's Volume slider moved.
    void scrollbar_changed(ScrollbarControl* control, int32_t value) override;

    SongTableControl song_table;
    ScrolledEditbox playlist_box; // with a scroll bar while the playlist is longer than the box
    ButtonDrawerControl drawer;
    OptionControls option_controls;
    MenuBar menu_bar;
    bool stop_flag = false;

private:
    void interface_build_all();
    void menus_build();
    void tabs_build();
    void tab_placeholder_add(int32_t tab, const char* text);
    void toolbar_build();
    void option_table_changed(Control* table, bool rows_changed);
    void keystroke_key_cell_report(int32_t row);

    StaticEditbox m_quick_search_label;
    void filter_controls_build();
    int32_t m_toolbar_height = 0; // the room the toolbar takes at the top of the content
    DividerControl m_keystroke_divider;

    StaticEditbox m_playlist_title, m_songs_title;
    ButtonControl m_generate_button, m_play_button;
    std::vector<std::unique_ptr<Control>> m_owned;
    bool m_built = false;
    bool m_search_running = false;
    bool m_consent_told = false; // a job's refusal was told
    // Whether a hand-over may be carried out now: in the main loop, handling the message it took
    // from the queue itself or idle, with no modal loop above it and no other hand-over running.
    bool handover_may_run_now() const;
    void handover_run(const String& text_wide);
    std::deque<String> m_handovers; // waiting for the main loop
    bool m_handovers_held = false;
    bool m_main_loop_running = false;
    bool m_handover_running = false;
    // Whether a project is open; otherwise the "Project Not Open" report.
    bool project_required();
};
