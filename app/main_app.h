#pragma once

#include <cstdint>
#include <memory>
#include <string>
#include <vector>

#include "app/command_line.h"
#include "app/command_states.h"
#include "app/option_controls.h"
#include "app/tembrola_project.h"
#include "framework/controls/check_box.h"
#include "framework/controls/editbox/editbox.h"
#include "framework/controls/editbox/static_editbox.h"
#include "framework/controls/push_button.h"
#include "framework/controls/table/table.h"
#include "framework/controls/window.h"
#include "framework/dialogs/drawer.h"
#include "framework/window/menu.h"

inline constexpr const char* MAIN_WINDOW_CLASS = "Tembrola Window Class";
inline constexpr uint32_t TIMER_KEYSTROKE_BAR = 1098;
// The code of the string message that hands a second copy's command line to the running copy: the
// working folder on the first line, then one argument a line.
inline constexpr uint32_t HANDOVER_CODE = 73105;

// Command ids of the main window.
namespace main_command {
inline constexpr int32_t ONE_INSTANCE = 1001;
inline constexpr int32_t PLAY = 1005;
inline constexpr int32_t GENERATE = 1007;
inline constexpr int32_t DELETE_FIRST_LINE = 1067;
inline constexpr int32_t SHUFFLE = 1069;
inline constexpr int32_t GENERATE_PLAY_SAVE = 1075;
inline constexpr int32_t CLEAR_PLAYLIST = 1106;
inline constexpr int32_t GENERATE_APPEND = 1176; // Ctrl+F9: the key hook's own
inline constexpr int32_t PROJECT_SAVE_AS = 11158;
inline constexpr int32_t STARTUP_PROJECT = 11178;
inline constexpr int32_t PROJECT_NEW = 11373;
inline constexpr int32_t PROJECT_OPEN = 11374;
inline constexpr int32_t PROJECT_SAVE = 11375;
inline constexpr int32_t PROJECT_CLOSE = 11376;
inline constexpr int32_t HELP = 11377;
inline constexpr int32_t ABOUT = 11378;
inline constexpr int32_t EXIT = 11140;
} // namespace main_command

// The tabs of the drawer, in their order.
enum MainTab : int32_t { TAB_PLAYLIST, TAB_SONGS, TAB_DETAILS, TAB_REPETITION, TAB_KEYSTROKE, TAB_REMOTE, TAB_COMMERCIALS };

class MainApp;

// Dispatches up to `limit` pending messages of the thread.
void messages_pump(int32_t limit);

// The project life cycle of the main window: the window's side of loading, saving and closing.
class MainProject : public TembrolaProject {
public:
    explicit MainProject(MainApp& app) : m_app(app) {}

    void command_states_update() override;
    void window_caption_set(const String& caption_wide) override;
    void on_project_loaded(const String& path, SettingsArchive* archive) override;
    void on_project_closed() override;
    void project_new_reset() override;
    // A new project starts from the options' defaults (the per-user ones stay the user's).
    void project_controls_reset() override;
    // An old project's "NorepeatIgnore" reaches the "Prevent repetition" box.
    bool project_keys_exchange(SettingsArchive& archive, uint32_t flags) override;
    bool on_project_saving(const String* path, uint32_t flags) override;
    // The playlist box under "Playlist".
    void project_controls_exchange(SettingsArchive& archive) override;
    bool project_save_as_path_ask(String& path) override;
    WindowBase* owner_window_get() override;

private:
    MainApp& m_app;
};

// The main window: the menus, the seven tabs with the Song Table and the playlist, and the commands.
class MainApp : public Window {
public:
    MainApp();
    ~MainApp() override;

    MainProject project;

    // Registers the window class (once per process) and opens the window with its interface.
    bool main_window_open();

    // Carries out a parsed command line after the window was opened (posted commands run at the next
    // dispatch). Answers false when the program should end now.
    bool command_line_run(const CommandLine& line);

    // ---- The data and its controls ----
    void song_table_fill();    // the Song Table control from the library
    void song_table_collect(); // the library from the Song Table control
    void playlist_show();      // the playlist box from the library
    void playlist_collect();   // the library's playlist text from the box
    CommandConditions conditions_get();
    void command_states_refresh();
    // The per-user "One rating column" and "Show 'Bad' column" applied to the Song Table.
    void rating_layout_apply();

    // ---- Commands ----
    bool command(int32_t id, os::LParam argument) override;
    // A second copy's command line: the window comes to the front and runs it.
    os::LResult string_message_wide(os::WParam code, const String& text_wide) override;
    bool generate(bool append);
    bool play();

    // A File cell of the Song Table was edited: with "Auto-rename" on, the song's file moves to the new
    // path, and the stored playlists and the playlist follow. A rename that cannot be carried out beeps
    // and puts the old text back, so the cell never names a file that is not there.
    void table_cell_committed(Control* table, int32_t row, int32_t column, const String& old) override;
    // The project options from their controls (read when an option is needed).
    void options_collect();

    // ---- Window operations ----
    void layout() override;
    void timer(uint32_t id) override;
    void close_prepare() override;
    bool close_query(uint32_t flags) override;
    void destroyed() override;
    void menu_prepare(Menu* menu, uint32_t& popup_style) override;

    TableControl song_table;
    EditboxControl playlist_box;
    DrawerControl drawer;
    OptionControls option_controls;
    MenuBar menu_bar;
    bool stop_flag = false;

private:
    void interface_build_all();
    void menus_build();
    void tabs_build();
    void tab_placeholder_add(int32_t tab, const char* text);
    void unavailable_report(int32_t id);

    StaticEditbox m_playlist_title, m_songs_title;
    ButtonControl m_generate_button, m_play_button;
    std::vector<std::unique_ptr<Control>> m_owned;
    bool m_built = false;
};
