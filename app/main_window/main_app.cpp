#include "app/main_window/main_app.h"

#include "app/audio/windows/cd_ripper_dialogs.h"
#include "app/audio/windows/cd_ripper_window.h"
#include "app/library/song_files.h"
#include "app/library/song_text.h"
#include "app/main_window/command_images.h"
#include "app/main_window/help_document.h"
#include "app/main_window/main_remote.h"
#include "app/main_window/main_toolbar.h"
#include "app/main_window/song_search.h"
#include "app/playlist/playing.h"
#include "app/playlist/playlist_generator.h"
#include "app/playlist/stored_playlists.h"
#include "framework/controls/message_window.h"
#include "framework/controls/row_layout.h"
#include "framework/desktop/message_pumps.h"
#include "framework/interface_editor/interface_menu.h"
#include "framework/os/window/clock.h"
#include "framework/os/window/window_system.h"
#include "framework/persistence/glob_table.h"
#include "framework/platform/file_dialog.h"
#include "framework/platform/file_operations.h"
#include "framework/platform/path.h"
#include "framework/platform/shell.h"
#include "framework/window/framework_worker.h"
#include "framework/window/keyboard.h"
#include "framework/window/message_table.h"
#include "framework/window/registered_messages.h"
#include "framework/window/window_class.h"

#include <algorithm>
#include <cstdlib>

namespace {

constexpr const char* UNAVAILABLE_TEXT = "This command is not available in this version of Tembrola.";

// Empty number cells of the table and of the Song Table are the same value.
static_assert(TABLE_NUMBER_EMPTY == SONG_NUMBER_EMPTY);

} // namespace

void messages_pump(int32_t limit)
{
    os::Message message;
    for (int32_t i = 0; i < limit && os::message_peek(message, os::WindowHandle {}, 0, 0, os::PM_REMOVE);
         ++i) {
        if (message.message == os::WM_QUIT) {
            os::thread_message_post(os::WM_QUIT, message.wparam, message.lparam);
            break;
        }
        os::message_translate(message);
        os::message_dispatch(message);
    }
}

// ---- MainProject ----

void MainProject::command_states_update()
{
    m_app.command_states_refresh();
}

void MainProject::window_caption_set(const String& caption_wide)
{
    if (m_app.has_handle())
        m_app.title_set_wide(caption_wide);
}

void MainProject::on_project_opening(const String& path)
{
    TembrolaProject::on_project_opening(path);
    m_app.filter_check.checked_set(false, CHECK_QUIET);
}

void MainProject::on_project_loaded(const String& path, SettingsArchive* archive)
{
    TembrolaProject::on_project_loaded(path, archive);
    // A project that opened fills the Song Table once its file is read and closed (below); one that
    // failed is closed by now and shows the empty table.
    if (!project_open_flag)
        m_app.song_table_fill();
    m_app.playlist_show();
    m_app.remote->server_ip_watch();
    m_app.option_tables_show();
    m_app.keystroke_buttons_rebuild();
    m_app.remote->project_loaded();
}

void MainProject::on_project_open_finished(const String& path, bool opened)
{
    TembrolaProject::on_project_open_finished(path, opened);
    // The read record's memory is given back before the table takes its rows, which then reuse it:
    // a large project's blocks would otherwise wait for a next read that seldom comes soon.
    glob_arena_cache_release();
    m_app.song_table_fill();
}

void MainProject::on_project_closed()
{
    TembrolaProject::on_project_closed();
    // Server Mode needs its project: closing it ends serving.
    if (m_app.remote->in_server_mode())
        m_app.stop_flag = true;
    m_app.song_table_fill();
    m_app.playlist_show();
    m_app.option_tables_show();
    m_app.keystroke_buttons_rebuild();
}

void MainProject::project_new_reset()
{
    TembrolaProject::project_new_reset();
    m_app.song_table_fill();
    m_app.song_table_filter_set(false);
    m_app.playlist_show();
    m_app.option_tables_show();
    m_app.keystroke_buttons_rebuild();
}

void MainProject::on_globals_keys_done(SettingsArchive& archive)
{
    TembrolaProject::on_globals_keys_done(archive);
    m_app.toolbar_window.toolbar().settings_exchange(archive, String(main_toolbar::SETTINGS_PREFIX));
}

void MainProject::project_controls_reset()
{
    TembrolaProject::project_controls_reset();
    options = AppOptions {};
    m_app.options_collect();
}

bool MainProject::project_keys_exchange(SettingsArchive& archive, uint32_t flags)
{
    m_app.options_collect();
    const bool result = TembrolaProject::project_keys_exchange(archive, flags);
    if (!archive.is_storing())
        if (Control* prevent = m_app.option_controls.control_get("PreventRepetition"))
            prevent->value_set(Var(options.prevent_repetition));
    return result;
}

bool MainProject::on_project_saving(const String* path, uint32_t flags)
{
    m_app.song_table_collect();
    m_app.playlist_collect();
    m_app.option_tables_collect();
    return TembrolaProject::on_project_saving(path, flags);
}

void MainProject::project_controls_exchange(SettingsArchive& archive)
{
    if (archive.is_storing())
        m_app.playlist_collect();
    else
        library.playlist_box = String();
    archive.exchange_wide_text("Playlist", library.playlist_box);
    if (!archive.is_storing())
        m_app.playlist_show();
    TembrolaProject::project_controls_exchange(archive);
}

bool MainProject::project_save_as_path_ask(String& path)
{
    return m_app.ProjectWindow::project_save_as_path_ask(path);
}

void MainProject::error_sound_play()
{
    sound_system_hand_play();
}

void MainProject::peers_notify()
{
    m_app.peer_instances_notify();
}

WindowBase* MainProject::owner_window_get()
{
    return m_app.has_handle() ? &m_app : nullptr;
}

// ---- MainApp ----

MainApp::MainApp()
    : project(*this)
{
    class_name_set(String(MAIN_WINDOW_CLASS));
    project.application_name_wide = String(u"Tembrola");
    project.file_type_description_wide = String(u"Tembrola Project");
    project.extension_wide = String(u"qvp");
    project_attach(project);
    remote = std::make_unique<MainRemote>(*this);
}

MainApp::~MainApp()
{
    remote->window_closing();
    controls_release_and_close();
}

void MainApp::scrollbar_changed(ScrollbarControl* control, int32_t value)
{
    if (control && control == remote->volume_slider_get()) {
        remote->volume_apply();
        return;
    }
    ProjectWindow::scrollbar_changed(control, value);
}

bool MainApp::main_window_open()
{
    // The other copies tell this one through the window's own message that the per-user data changed,
    // and a second copy hands its command line over through the framework's string message.
    (void)own_message_register(PEER_MESSAGE_NAME);
    string_messages_register();
    if (!window_class_is_registered(MAIN_WINDOW_CLASS))
        window_class_register_wide(
            window_procedure, MAIN_WINDOW_CLASS, os::IconHandle {}, CLASS_STYLE_DEFAULT);
    interface_build_all();
    // The program's icon on the window and in the notification area (minimising to the tray), with the
    // product name as the tray's tip.
    CommandImage* icon = app_image_get(app_image::ICON).get();
    tray_image_set(icon);
    tray_tip_set(String(u"Tembrola"));
    if (!open(31))
        return false;
    icon_set(icon);
    title_set_wide(String(u"Tembrola"));
    toolbar_window.attach(this, 0);
    timer_set(699, TIMER_KEYSTROKE_BAR);
    // The per-user data now; the start-up project step runs when messages are next dispatched, after
    // the command line has had its say.
    project.global_data_exchange(true, 0);
    rating_layout_apply();
    project.caption_update();
    relayout();
    command_states_refresh();
    command_post(main_command::STARTUP_PROJECT, 0);
    return true;
}

void MainApp::interface_build_all()
{
    if (m_built)
        return;
    m_built = true;
    toolbar_build();
    tabs_build();
    menus_build();
    menu_bar_set(&menu_bar);
    hotkey_add(key_function(1), 0, main_command::HELP);
    hotkey_add(key_function(5), 0, main_command::PLAY);
    hotkey_add(key_function(8), 0, main_command::DELETE_FIRST_LINE);
    hotkey_add(key_function(8), INPUT_SHIFT, main_command::CLEAR_PLAYLIST);
    hotkey_add(KEY_ESCAPE, INPUT_ALT, main_command::EXIT);
    for (const auto& [key, modifiers, id] : std::initializer_list<std::tuple<int32_t, uint32_t, int32_t>> {
             { key_function(2), 0, 1112 }, { key_function(4), 0, 1135 },
             { key_function(5), INPUT_SHIFT, 1137 }, { key_function(6), 0, 1015 },
             { key_function(6), INPUT_SHIFT, 1016 }, { key_function(6), INPUT_CTRL, 1017 },
             { key_function(6), INPUT_ALT, 1019 }, { key_function(6), INPUT_SHIFT | INPUT_ALT, 1113 },
             { key_function(7), 0, 1045 }, { key_function(10), 0, 1057 },
             { key_function(10), INPUT_CTRL, 1125 }, { KEY_DELETE, INPUT_ALT, 1053 } })
        hotkey_add(key, modifiers, id);
}

void MainApp::tabs_build()
{
    drawer.name_set(String("Drawer"));
    drawer.help_topic = String("interface");
    const char* const names[]
        = { "Playlist", "Songs", "Details", "Repetition", "Keystroke", "Remote", "Commercials" };
    const char* const topics[] = { "playlist tab", "songs tab", "details tab", "repetition tab",
        "keystroke tab", "remote tab", "commercials tab" };
    for (int32_t i = 0; i < 7; ++i)
        drawer.folder_add(String(names[i]), String(topics[i]), i == TAB_SONGS ? &song_table : nullptr);

    // Playlist tab.
    m_playlist_title.name_set(String("PlaylistTitle"));
    m_playlist_title.text_set("The Playlist");
    m_playlist_title.font_scale_set(1.4);
    playlist_box.name_set(String("Playlist"));
    playlist_box.text_set_as_wide("");
    playlist_box.multi_line_set(true);
    playlist_box.help_topic_set(String(), String("playlist"));
    m_generate_button.setup("Generate", nullptr, main_command::GENERATE, "Generate a new playlist.");
    m_play_button.setup("Play", nullptr, main_command::PLAY, "Play the current playlist.");
    drawer.controls_add(TAB_PLAYLIST,
        { { &m_playlist_title, ROW_CENTER }, { &playlist_box, ROW_NEW | ROW_STRETCH_VERTICAL },
            { &m_generate_button, ROW_NEW }, { &m_play_button, 0 } });

    // Songs tab.
    m_songs_title.name_set(String("SongsTitle"));
    m_songs_title.text_set("The Song Table");
    m_songs_title.font_scale_set(1.4);
    song_table.name_set(String("FileTable"));
    song_table.help_topic_set(String(), String("songs tab"));
    song_table.selection_mode_rows_set();
    // A rating or path typed into a cell is kept by Enter, as by moving on.
    song_table.table_flags_set(table_flag::ENTER_ENDS_EDIT, true);
    song_table.drop_songs_only = &project.user.drop_songs_only;
    song_table.column_text_add(String("Song Filepath"), 0, 256, 4.0);
    song_table.column_number_add(String("Personal"), table_column_flag::RIGHT, 3, 1.0, SONG_NUMBER_EMPTY);
    song_table.column_number_add(String("Party"), table_column_flag::RIGHT, 3, 1.0, SONG_NUMBER_EMPTY);
    song_table.column_checkbox_add(String("Bad"), 0, 0, 1.0);
    song_table.column_number_add(String("Picks"), table_column_flag::RIGHT, 5, 1.0, SONG_NUMBER_EMPTY);
    song_table.column_tip_set(0, String("The path and filename of the song."));
    song_table.column_tip_set(1, String("The rating of the song (0-100)."));
    song_table.column_tip_set(2, String("The rating of the song (0-100) used when you have guests."));
    song_table.column_tip_set(3,
        String("Check this box to indicate that the song is not a good recording and needs to "
               "be replaced."));
    song_table.column_tip_set(4, String("The number of times the song was chosen for a playlist."));
    song_table.file_drop_column_set(SONG_COLUMN_FILE);
    rating_layout_apply();
    m_quick_search_label.text_set("Quick search:");
    quick_search.name_set(String("QuickSearch"));
    quick_search.wide_storage_set();
    quick_search.limits_set(256, 20);
    quick_search.balloon_help_set(
        "Quick Search", "Enter some text and press Enter to quickly search for a song.", nullptr, 0);
    quick_search.help_topic_set(String(), String("quick search"));
    quick_search.feature_button_add(String(), main_command::QUICK_SEARCH,
        String("Search for the next matching song."), 0, app_image_get(app_image::FIND_NEXT).get(),
        String("Continue Quick Search"));
    quick_search_spec.wide_set(true, 0);
    filter_controls_build();
    drawer.controls_add(TAB_SONGS,
        { { &m_songs_title, ROW_CENTER }, { &song_table, ROW_NEW | ROW_STRETCH_VERTICAL },
            { &m_quick_search_label, ROW_NEW | ROW_CENTER_VERTICAL | ROW_KEEP_PREFERRED },
            { &quick_search, 0 }, { &filter_check, ROW_CENTER_VERTICAL }, { &filter_box, 0 } });

    tab_placeholder_add(TAB_KEYSTROKE,
        "This tab is used to create custom buttons that will send keystrokes to the media player.  The "
        "buttons appear at the bottom of this window, and can perform any function that has a hotkey.  "
        "This feature is especially useful when using a remote server.");
    // The option tabs: every option control, bound to the project under its key.
    option_tables_build(true);
    option_controls.build(drawer, project);
    option_tables_build(false);
    repetition_buttons_build();
    drawer.window_set(this);
    option_controls.window_attach(*this);
    options_collect();
}

void MainApp::tab_placeholder_add(int32_t tab, const char* text)
{
    auto label = std::make_unique<StaticEditbox>();
    label->text_set(text);
    drawer.controls_add(tab, { { label.get(), 0 } });
    m_owned.push_back(std::move(label));
}

void MainApp::menus_build()
{
    Menu* file = file_menu_build(menu_bar, FILE_MENU_SEPARATOR);
    file->separator_add();
    file->option_add(String("Auto-start project"), 1143, nullptr, 0);
    file->separator_add();
    file->option_add(String("E&xit\tAlt+F4"), main_command::EXIT, nullptr, 0);

    struct Entry {
        const char* text;
        int32_t id; // 0: a separator
    };
    auto menu_fill = [this](const char* title, std::initializer_list<Entry> entries) {
        Menu* menu = menu_bar.menu_add(String(title), nullptr);
        for (const Entry& entry : entries) {
            if (entry.id == 0)
                menu->separator_add();
            else
                menu->option_add(String(entry.text), entry.id, nullptr, 0);
        }
        return menu;
    };
    menu_fill("I&mport",
        { { "&Browse for songs\tF2", 1112 }, { "&Find all songs", 1035 }, { "&Paste songs", 1150 }, { "", 0 },
            { "Import songs from iTunes", 1024 }, { "&Import songs from project", 1023 }, { "", 0 },
            { "Help - Import Menu", 1167 } });
    Menu* options = options_menu_build(menu_bar);
    options->separator_add();
    const struct {
        const char* text;
        int32_t id;
        bool* value;
    } toggles[] = { { "Confirm server shutdown", 1129, &project.user.confirm_shutdown },
        { "Drop: ignore non-audio files", 1154, &project.user.drop_songs_only },
        { "Generate appends", 1169, &project.user.gen_appends },
        { "Minimize on Gen/Play/Save", 1002, &project.user.minimize_on_asterisk },
        { "One instance only", 1001, &project.user.one_instance },
        { "One rating column", 1164, &project.user.one_rating },
        { "Play Album increments picks", 1155, &project.user.play_album_picks },
        { "Play Selections affects repetition", 1157, &project.user.play_affects_repetition },
        { "Play Selections increments picks", 1156, &project.user.play_increments_picks },
        { "Play sound at startup", 1029, &project.user.play_startup_sound },
        { "Show 'Bad' column", 1030, &project.user.show_bad },
        { "Show toolbar", 11529, &project.user.toolbar_shown } };
    for (const auto& toggle : toggles)
        options->check_option_add(String(toggle.text), toggle.id, toggle.value, 0);
    options->separator_add();
    options->option_add(String("Customize toolbar"), 11367, nullptr, 0);
    options->option_add(String("Shell integration"), 1141, nullptr, 0);
    options->separator_add();
    options->option_add(String("Help - Options Menu"), 1121, nullptr, 0);
    menu_fill("&Playlist",
        { { "&Generate playlist\tF9", 1007 }, { "&Play playlist\tF5", 1005 },
            { "Generate, play, and save\tShift+F9", 1075 }, { "Generate from artist", 1131 },
            { "Generate from decade", 1168 }, { "Generate from year", 1172 }, { "&Shuffle playlist", 1069 },
            { "&Clear playlist\tShift+F8", 1106 }, { "&Validate playlist", 1148 }, { "", 0 },
            { "&Load playlist", 1073 }, { "&Store playlist", 1071 }, { "&Delete stored playlist", 1077 },
            { "&Edit stored playlist", 1152 }, { "Add selections to stored playlist", 1126 }, { "", 0 },
            { "&Help - Playlist Menu", 1107 } });
    menu_fill("&Song",
        { { "Append selections to playlist", 1043 }, { "Copy selected songs", 1089 },
            { "Copy song list to clipboard", 1118 }, { "Delete file\tAlt+Delete", 1053 },
            { "Deselect all", 1147 }, { "Edit tags\tF4", 1135 }, { "Open containing folder", 1111 },
            { "Play selections", 1011 }, { "Set rating for selected songs", 1110 }, { "", 0 },
            { "&Help - Song Menu", 1144 } });
    menu_fill("S&earch",
        { { "Search\tCtrl+F6", 1017 }, { "Search and replace\tAlt+F6", 1019 }, { "Search/next\tF6", 1015 },
            { "Search/previous\tShift+F6", 1016 }, { "", 0 }, { "Continue quick search\tF10", 1057 },
            { "", 0 }, { "&Help - Search Menu", 1108 } });
    menu_fill("&Remote",
        { { "&Enter server mode", 1027 }, { "Report &free space (on server)", 1063 },
            { "Terminate server Tembrola", 1097 }, { "&Test server", 1055 }, { "&Wake On LAN", 1079 },
            { "", 0 }, { "Hibernate server", 1127 }, { "&Reboot server", 1095 }, { "&Shutdown server", 1039 },
            { "Suspend server", 1128 }, { "", 0 }, { "&Help - Remote Menu", 1109 } });
    menu_fill("&Tools",
        { { "Artist stats", 1149 }, { "Check Song Table for &errors", 1021 }, { "Convert to MP3", 1173 },
            { "Copy ratings", 1025 }, { "Discard nonexistent songs", 1022 }, { "Find duplicate songs", 1115 },
            { "List all bad songs", 1081 }, { "Multiply ratings", 1124 }, { "Normalize filenames", 1065 },
            { "&Play album", 1117 }, { "Play fresh song\tShift+F5", 1137 },
            { "Play unrated song\tCtrl+F10", 1125 }, { "Play zero rated song", 1170 },
            { "Print song list", 1093 }, { "&Rename/move folder\tF7", 1045 },
            { "Report free space (locally)", 1061 }, { "Rip CD", 1139 }, { "Select certain songs", 1114 },
            { "Song table &statistics", 1083 }, { "&Top 25 artists/albums", 1087 }, { "", 0 },
            { "&Help - Tools Menu", 1105 } });
    (void)interface_menu_add(menu_bar);
    menu_bar.window_menu_add();
    menu_fill("&Help",
        { { "&Help\tF1", 11377 }, { "&About", 11378 }, { "View revision history", 11276 },
            { "Contact us", 11348 }, { "&Check for update", 11123 }, { "Ostrevane website", 11349 },
            { "FAQ's", 11389 } });
}

void MainApp::rating_layout_apply()
{
    const bool one = project.user.one_rating;
    song_table.column_hidden_set(SONG_COLUMN_RATING2, one);
    song_table.column_title_set(SONG_COLUMN_RATING1, String(one ? "Rating" : "Personal"));
    song_table.column_tip_set(SONG_COLUMN_RATING1,
        String(one ? "The rating of the song (0-100)."
                   : "The rating of the song (0-100) used when you are alone."));
    song_table.column_hidden_set(SONG_COLUMN_BAD, !project.user.show_bad);
    project.user.options_apply(project.options);
}

// ---- Data between the library and the controls ----

void MainApp::song_table_fill()
{
    const SongTable& songs = project.library.songs;
    const int32_t count = songs.count();
    song_table.rows_delete_all();
    song_table.row_count_set(count);
    for (int32_t row = 0; row < count; ++row) {
        const SongRow& song = songs.row(row);
        song_table.cell_text_set_wide(row, SONG_COLUMN_FILE, song.file);
        song_table.cell_number_set(row, SONG_COLUMN_RATING1, song.rating1);
        song_table.cell_number_set(row, SONG_COLUMN_RATING2, song.rating2);
        song_table.cell_checked_set(row, SONG_COLUMN_BAD, song.bad);
        song_table.cell_number_set(row, SONG_COLUMN_PIX, song.picks);
        if (song.hidden)
            song_table.row_hidden_set(row, true);
    }
    song_table.invalidate();
}

void MainApp::song_table_collect()
{
    song_table.cell_edit_commit();
    std::vector<SongRow> rows;
    const int32_t count = song_table.row_count_get();
    rows.reserve(size_t(count));
    for (int32_t row = 0; row < count; ++row) {
        SongRow song;
        song.file = song_table.cell_text_get_wide(row, SONG_COLUMN_FILE);
        song.rating1 = song_table.cell_number_get(row, SONG_COLUMN_RATING1);
        song.rating2 = song_table.cell_number_get(row, SONG_COLUMN_RATING2);
        song.bad = song_table.cell_checked_get(row, SONG_COLUMN_BAD);
        song.picks = song_table.cell_number_get(row, SONG_COLUMN_PIX);
        song.hidden = song_table.row_hidden_get(row);
        rows.push_back(std::move(song));
    }
    project.library.songs.rows() = std::move(rows);
}

void MainApp::playlist_show()
{
    playlist_box.text_set_wide(project.library.playlist_box.data_wide());
}

void MainApp::playlist_collect()
{
    playlist_box.text_wide_get(project.library.playlist_box);
}

CommandConditions MainApp::conditions_get()
{
    CommandConditions c;
    c.open = project.project_open_flag;
    c.songs = c.open && song_table.row_count_get() > 0;
    c.playlist = c.open && playlist_box.length_get() > 0;
    c.stored = c.open && project.library.playlists.count() > 0;
    String quick;
    quick_search.text_wide_get(quick);
    c.quick_search = !song_search_text_is_blank(quick);
    return c;
}

void MainApp::command_states_refresh()
{
    const CommandConditions c = conditions_get();
    song_table.enabled_set(c.open);
    playlist_box.enabled_set(c.open);
    m_generate_button.enabled_set(c.songs);
    m_play_button.enabled_set(c.playlist);
    quick_search.enabled_set(c.open);
    filter_check.enabled_set(c.open);
    filter_box.enabled_set(c.open);
    main_toolbar_states_apply(toolbar_window.toolbar(), c, project.options.use_remote);
    if (toolbar_window.has_handle())
        toolbar_window.invalidate();
    keystroke_table.enabled_set(c.open);
    commercials_table.enabled_set(c.open);
    option_controls.states_update(c.open, commercials_table.row_count_get());
    commercial_rows_grey();
}

void MainApp::options_collect()
{
    option_controls.options_read(project.options);
    project.user.options_apply(project.options);
}

void MainApp::menu_prepare(Menu* menu, uint32_t& popup_style)
{
    ProjectWindow::menu_prepare(menu, popup_style);
    if (!menu)
        return;
    const CommandConditions c = conditions_get();
    const std::string title(menu->title.data(), size_t(menu->title.length()));
    for (int32_t i = 0; i < menu->count(); ++i)
        if (MenuOption* option = menu->option_get(i); option && option->kind == MENU_OPTION_KIND_COMMAND)
            menu->option_enable(option->command_id, menu_command_enabled(title, option->command_id, c));
}

// ---- Commands ----

bool MainApp::generate(bool append)
{
    if (!project_open_check())
        return false;
    song_table_collect();
    playlist_collect();
    option_tables_collect();
    options_collect();
    const bool produced = playlist_generate_into_box(
        project.library, project.options, GenerateFilters {}, GENERATE_LIST_LENGTH, append);
    if (produced) {
        song_table_fill();
        playlist_show();
        drawer.folder_set(TAB_PLAYLIST);
    }
    command_states_refresh();
    return produced;
}

bool MainApp::play()
{
    playlist_collect();
    if (project.library.playlist_box.is_empty())
        return false;
    options_collect();
    Playback playback(project.library, project.options);
    return playback.play_text(project.library.playlist_box);
}

void MainApp::cd_rip()
{
    // The ripper's windows show the program's own pictures.
    ripper_picture_source_set([](RipperPicture picture) {
        static const std::shared_ptr<CommandImage> rip = app_image_get(2800);
        static const std::shared_ptr<CommandImage> settings = app_image_get(app_image::SETTINGS);
        return picture == RipperPicture::RipCd ? rip.get() : settings.get();
    });
    std::vector<std::u16string> paths;
    {
        CdRipperWindow ripper;
        ripper.help_topic = String("rip cd");
        if (ripper.open_ripper(this))
            (void)ripper.run();
        const Deque<String>& created = ripper.created_files();
        for (int32_t i = 0; i < created.count(); ++i)
            paths.emplace_back(wide_view(*const_cast<Deque<String>&>(created).at(i)));
    }
    if (paths.empty() || !Window::is_valid(this))
        return;
    std::sort(paths.begin(), paths.end());
    paths.erase(std::unique(paths.begin(), paths.end()), paths.end());
    std::u16string list;
    for (const std::u16string& path : paths)
        list += path + u"\r\n";
    LongMessageWindow question;
    question.answer_yes_no_add();
    if (question.run_wide(this, String(u"Rip CD"),
            String(u"Would you like to add these ripped songs to the Song Table?"), wide_string(list),
            message_flags::CANCELLABLE | message_flags::ICON_QUESTION)
        != 0)
        return;
    song_table_collect();
    const int32_t first = project.library.songs.count();
    for (const std::u16string& path : paths)
        project.library.songs.add(wide_string(path));
    song_table_fill();
    drawer.folder_set(TAB_SONGS);
    song_table.focus_row_set(first);
}

void MainApp::unavailable_report(int32_t id)
{
    (void)id;
    message_show(String("Tembrola"), String(UNAVAILABLE_TEXT), 0, 0);
}

bool MainApp::key_char(int32_t key, uint32_t modifiers)
{
    // F9 belongs to the whole window, whichever control has the focus: it becomes the generate message.
    if (key == key_function(9) && (modifiers & GENERATE_MODE_MASK) <= INPUT_CTRL) {
        os::message_post(handle_get(), GENERATE_MESSAGE, os::WParam(modifiers & GENERATE_MODE_MASK), 0);
        return true;
    }
    return ProjectWindow::key_char(key, modifiers);
}

bool MainApp::message_other(uint32_t message, os::WParam value, os::LParam argument)
{
    if (message != GENERATE_MESSAGE)
        return ProjectWindow::message_other(message, value, argument);
    switch (value & GENERATE_MODE_MASK) {
    case 0:
        command(main_command::GENERATE, 0);
        return true;
    case 1:
        command(main_command::GENERATE_PLAY_SAVE, 0);
        return true;
    case 2:
        command(main_command::GENERATE_APPEND, 0);
        return true;
    default:
        return ProjectWindow::message_other(message, value, argument);
    }
}

bool MainApp::command(int32_t id, os::LParam argument)
{
    using namespace main_command;
    if (parts_command(id) || keystroke_command(id) || playlist_command(id)) {
        command_states_refresh();
        return true;
    }
    switch (id) {
    case GENERATE:
        generate(false);
        break;
    case GENERATE_APPEND:
        generate(true);
        break;
    case GENERATE_PLAY_SAVE:
        if (generate(false) && play())
            project.project_save(0);
        break;
    case SHUFFLE: {
        playlist_collect();
        options_collect();
        Playback(project.library, project.options).playlist_shuffle();
        playlist_show();
        break;
    }
    case CLEAR_PLAYLIST:
        if (playlist_box.length_get() > 0)
            playlist_box.text_set_wide(u"");
        break;
    case DELETE_FIRST_LINE:
        if (drawer.current_get() == TAB_PLAYLIST) {
            playlist_collect();
            std::u16string text(wide_view(project.library.playlist_box));
            const size_t end = text.find(u'\n');
            text.erase(0, end == std::u16string::npos ? text.size() : end + 1);
            project.library.playlist_box = wide_string(text);
            playlist_show();
        } else {
            drawer.folder_set(TAB_PLAYLIST);
        }
        break;
    case 1164:
        rating_layout_apply();
        relayout();
        break;
    case 1030:
        song_table.column_hidden_set(SONG_COLUMN_BAD, !project.user.show_bad);
        relayout();
        peers_tell();
        break;
    case 1037: // "Set to current automatic value" of the no-repeat count
        if (!project_open_check())
            break;
        option_controls.norepeat_automatic_set(song_table.row_count_get());
        break;
    case 1001:
    case 1002:
    case 1029:
    case 1129:
    case 1154:
    case 1155:
    case 1156:
    case 1157:
    case 1169:
        peers_tell();
        break;
    case 11529:
        break;
    case RIP_CD:
        cd_rip();
        break;
    case 1045:
        folder_rename();
        break;
    case 1053:
        songs_delete_command();
        break;
    case 1025:
        ratings_copy_command();
        break;
    case 1089:
        songs_copy();
        break;
    case 1173:
        convert_to_mp3_command();
        break;
    case 1065:
        filenames_normalize();
        break;
    case 1124:
        ratings_multiply_command();
        break;
    case 1110:
        rating_set_command();
        break;
    case 1114:
        songs_select_command();
        break;
    case 1021:
        song_table_check(0);
        break;
    case 1022:
        song_table_check(1);
        break;
    case 1023:
        project_songs_import();
        break;
    case 1024:
        itunes_import();
        break;
    case 1035:
        songs_find_all();
        break;
    case 1115:
        duplicates_find();
        break;
    case 1150:
        clipboard_songs_add();
        break;
    case 1141:
        restart_as_admin();
        break;
    case 1143:
        autostart_command();
        break;
    case 1135:
        tags_edit();
        break;
    case 1017:
        search_start(false, false);
        break;
    case 1041: // Locate Song
        search_in_table(playlist_line_get(-1));
        break;
    case 1019:
        search_start(true, false);
        break;
    case main_command::SEARCH_FROM_QUICK:
        search_start(false, true);
        break;
    case 1015:
        search_continue(1);
        break;
    case 1016:
        search_continue(-1);
        break;
    case 1138:
        mpeg_analyzer_test();
        break;
    default:
        if (remote->command(id))
            break;
        if ((id >= 1001 && id <= 1175) || (id >= 2000 && id <= 2099) || id == 11123 || id == 11389) {
            unavailable_report(id);
            break;
        }
        return ProjectWindow::command(id, argument);
    }
    command_states_refresh();
    return true;
}

// ---- Renaming song files from the Song Table ----

namespace {

// A new path as typed: cut at ';' and cleaned.
String song_path_normalise(const String& text_wide)
{
    std::u16string text(wide_view(text_wide));
    const size_t cut = text.find(u';');
    if (cut != std::u16string::npos)
        text.erase(cut);
    String path = wide_string(wide_trim_unquote(text));
    path_clean_wide(path);
    return path;
}

} // namespace

void MainApp::table_cell_committed(Control* table, int32_t row, int32_t column, const String& old)
{
    option_table_changed(table, false);
    const Control* auto_rename = option_controls.control_get("AutoRename");
    if (table != &song_table || column != SONG_COLUMN_FILE || (auto_rename && !auto_rename->checked_is())
        || !song_table.cell_is_wide(row, column) || wide_is_blank(wide_view(old)))
        return;
    const String typed = song_table.cell_text_get_wide(row, column);
    bool moved = false, failed = false;
    String actual; // the paths as they are on disk after the moves, joined with ';'
    auto move = [&](const String& from, const String& to) {
        if (!path_is_absolute_wide(to) || !song_file_move_wide(from, to, SONG_MOVE_CREATE_FOLDERS)) {
            failed = true;
            return;
        }
        moved = true;
        playlist_collect();
        stored_playlists_path_replace(project.library, from, to);
        playlist_box_path_replace(project.library, from, to);
        playlist_show();
    };
    const std::u16string_view old_view = wide_view(old), typed_view = wide_view(typed);
    if (old_view.find(u';') != std::u16string_view::npos
        || typed_view.find(u';') != std::u16string_view::npos) {
        std::vector<String> old_paths, new_paths;
        song_paths_split(old, old_paths);
        song_paths_split(typed, new_paths);
        if (old_paths.size() != new_paths.size()) {
            failed = true;
        } else {
            std::u16string joined;
            for (size_t i = 0; i < old_paths.size(); ++i) {
                const String to = song_path_normalise(new_paths[i]);
                const bool before = failed;
                if (!failed && to.compare_wide(old_paths[i]) != 0)
                    move(old_paths[i], to);
                const bool here = !before && !failed && to.compare_wide(old_paths[i]) != 0;
                if (i)
                    joined += u';';
                joined += wide_view(here ? to : old_paths[i]);
            }
            actual = wide_string(joined);
        }
    } else {
        const String to = song_path_normalise(typed);
        if (!path_is_absolute_wide(to)) {
            failed = true;
        } else {
            if (to.compare_wide(typed) != 0)
                song_table.cell_text_set_wide(row, column, to);
            if (to.compare_wide(old) != 0) {
                move(old, to);
            }
        }
    }
    if (!failed)
        return;
    (void)interface_sound_play(String("SystemHand"));
    // The cell names the files as they are: the old text when nothing moved, else the moved paths
    // followed by the ones that stayed.
    song_table.cell_text_set_wide(row, column, moved && !actual.is_empty() ? actual : old);
}

// ---- Window operations ----

void MainApp::layout()
{
    toolbar_place();
    Rect area = content_rect_get();
    // The keystroke buttons in one row at the bottom, each at its own width, under a divider line; they
    // are placed after the framework's layout, which knows nothing of them.
    std::vector<Rect> button_rects;
    Rect divider_rect;
    if (!keystroke_buttons.empty()) {
        int32_t height = 0;
        for (const auto& button : keystroke_buttons)
            height = std::max(height, button->height_preferred_get(button->width_preferred_get()));
        const int32_t gap = std::max(2, control_font_height_get() / 4);
        const int32_t top = area.bottom - height - gap + 1;
        int32_t x = area.left + gap;
        for (const auto& button : keystroke_buttons) {
            const int32_t width = button->width_preferred_get();
            button_rects.push_back(Rect(x, top, x + width - 1, top + height - 1));
            x += width + gap;
        }
        const int32_t line = std::max(2, gap);
        divider_rect = Rect(area.left, top - gap - line, area.right, top - gap - 1);
        area.bottom = top - gap - line - 1;
    }
    drawer.rect_set(area);
    drawer.shown_set(true);
    drawer.layout();
    ProjectWindow::layout();
    for (size_t i = 0; i < button_rects.size() && i < keystroke_buttons.size(); ++i) {
        keystroke_buttons[i]->rect_set(button_rects[i]);
        keystroke_buttons[i]->shown_set(true);
    }
    if (!button_rects.empty()) {
        if (m_keystroke_divider.window_get() != this)
            m_keystroke_divider.window_set(this);
        m_keystroke_divider.rect_set(divider_rect);
        m_keystroke_divider.shown_set(true);
    }
    // The song's path takes what the number columns leave.
    const int32_t unit = std::max(8, control_font_height_get());
    const int32_t width = song_table.bounds_get().width();
    if (width > 30 * unit) {
        int32_t rest = width - 2 * unit;
        for (int32_t column :
            { SONG_COLUMN_RATING1, SONG_COLUMN_RATING2, SONG_COLUMN_BAD, SONG_COLUMN_PIX }) {
            const int32_t wanted = column == SONG_COLUMN_BAD ? 3 * unit : 5 * unit;
            song_table.column_width_set(column, wanted);
            if (!song_table.column_hidden_get(column))
                rest -= wanted;
        }
        song_table.column_width_set(SONG_COLUMN_FILE, rest);
    }
}

void MainApp::timer(uint32_t id)
{
    remote->timer(id);
    if (id == TIMER_KEYSTROKE_BAR && keystroke_rebuild_at != 0
        && os::clock_get().now_ms() >= keystroke_rebuild_at)
        keystroke_buttons_rebuild();
}

void MainApp::close_prepare()
{
    stop_flag = true;
    song_table_collect();
    playlist_collect();
    ProjectWindow::close_prepare();
}

bool MainApp::close_query(uint32_t flags)
{
    (void)flags;
    stop_flag = true;
    song_table_collect();
    playlist_collect();
    return ProjectWindow::close_query(flags);
}

void MainApp::destroyed()
{
    remote->window_closing();
    ProjectWindow::destroyed();
}

os::LResult MainApp::string_message_wide(os::WParam code, const String& text_wide)
{
    if (code != HANDOVER_CODE)
        return ProjectWindow::string_message_wide(code, text_wide);
    const std::string text = utf8_from_wide(text_wide);
    std::vector<std::string> lines;
    size_t start = 0;
    while (start <= text.size()) {
        const size_t end = text.find('\n', start);
        lines.push_back(text.substr(start, end == std::string::npos ? std::string::npos : end - start));
        if (end == std::string::npos)
            break;
        start = end + 1;
    }
    if (lines.empty() || lines.front().empty() || lines.front().front() != '/')
        return 0;
    if (state_has(WINDOW_STATE_MINIMIZED) || os::window_is_minimized(handle_get()))
        os::window_show(handle_get(), os::SW_RESTORE);
    activate();
    const std::vector<std::string> tokens(lines.begin() + 1, lines.end());
    if (tokens.empty())
        return 1;
    // A line that would end this copy is not obeyed: neither a fatal error nor a close.
    CommandLine line = command_line_parse(tokens, lines.front());
    if (!line.fatal.empty() || line.help)
        return 0;
    line.close = false;
    // The sending copy waits for this answer: Server Mode is entered afterwards, from the queue.
    const bool listen = line.action == CommandLineAction::LISTEN && !line.project_path.empty();
    if (listen)
        line.action = CommandLineAction::NONE;
    command_line_run(line);
    if (listen && is_valid(this) && project.project_open_flag)
        command_post(remote_command::SERVER_MODE, 0);
    // Only the project this command line opened is kept out of Server Mode.
    command_line_action = false;
    return 1;
}

void MainApp::main_loop_start()
{
    command_line_action = false;
    remote->main_loop_start();
}

bool MainApp::command_line_run(const CommandLine& line)
{
    if (line.new_version) {
        project.ProjectApplication::options &= ~PROJECT_OPTION_NO_AUTO_OPEN;
        project.project_startup_open();
    }
    if (line.action == CommandLineAction::SHELL_INTEGRATION) {
        // A project named with it is ignored: the last one opens as at any start.
        startup_sound_done = true;
        project.ProjectApplication::options &= ~PROJECT_OPTION_NO_AUTO_OPEN;
        project.project_startup_open();
        command_post(1141, 0);
        return true;
    }
    if (line.action == CommandLineAction::UNINSTALL) {
        // What the program put on the desktop goes; the per-user data is left as it was.
        shell_verb_register();
        project.globals_save_skipped = true;
        return false;
    }
    if (line.project_path.empty()) {
        if (line.action != CommandLineAction::NONE) {
            std::string text(COMMAND_LINE_NO_PROJECT_TEXT);
            text.replace(text.find("%s"), 2, line.action_name);
            message_show(String("Tembrola"), String(text.c_str()), 0, 0);
            return line.action != CommandLineAction::PLAY_SONG;
        }
        if (line.minimise)
            minimize(SHOW_FLAG_QUIET);
        return true;
    }
    if (line.action != CommandLineAction::NONE) {
        startup_sound_done = true;
        command_line_action = true;
    }
    if (project.project_open_wide(wide_from_utf8(line.project_path), 0) != PROJECT_OPENED)
        return true;
    // Server Mode minimises the window itself.
    if (line.minimise && line.action != CommandLineAction::LISTEN)
        minimize(SHOW_FLAG_QUIET);
    switch (line.action) {
    case CommandLineAction::LISTEN:
        // Serves until Server Mode ends; a close switch cannot come with it.
        (void)wnd::messages_pump_noninput();
        if (!is_valid(this))
            return false;
        remote->server_mode_enter(line.minimise);
        return is_valid(this) && has_handle() && !is_closing();
    case CommandLineAction::GENERATE_PLAY:
        command_post(main_command::GENERATE, 0);
        command_post(main_command::PLAY, 0);
        break;
    case CommandLineAction::PLAY:
        command_post(main_command::PLAY, 0);
        break;
    case CommandLineAction::SHUFFLE_PLAY:
        command_post(main_command::SHUFFLE, 0);
        command_post(main_command::PLAY, 0);
        break;
    case CommandLineAction::GENERATE_PLAY_SAVE:
        command_post(main_command::GENERATE_PLAY_SAVE, 0);
        break;
    case CommandLineAction::PLAY_SONG: {
        options_collect();
        Playback playback(project.library, project.options);
        playback.song_text_play(wide_from_utf8(line.song_path));
        if (line.close) {
            const String last = project.last_open_project;
            project.project_close(PROJECT_CLOSE_NO_NOTICE);
            project.last_open_project = last;
            project.globals_save_skipped = true;
            return false;
        }
        break;
    }
    default:
        break;
    }
    // The keys follow the posted commands: they run first, then the keys reach the player.
    const bool keys_follow = line.action == CommandLineAction::GENERATE_PLAY
        || line.action == CommandLineAction::PLAY || line.action == CommandLineAction::SHUFFLE_PLAY
        || line.action == CommandLineAction::GENERATE_PLAY_SAVE;
    if (keys_follow && !line.keys.empty()) {
        (void)wnd::messages_pump_noninput_for(1000);
        keystrokes_to_player(line.keys);
    }
    messages_pump(100);
    if (line.close) {
        song_table_collect();
        playlist_collect();
        project.project_save(PROJECT_NO_SAVE_AS);
        return false;
    }
    return true;
}
