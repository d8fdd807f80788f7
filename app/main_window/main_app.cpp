#include "app/main_window/main_app.h"

#include "app/audio/windows/cd_ripper_dialogs.h"
#include "app/audio/windows/cd_ripper_window.h"
#include "app/library/song_files.h"
#include "app/library/song_finder.h"
#include "app/library/song_text.h"
#include "app/main_window/command_images.h"
#include "app/main_window/help_document.h"
#include "app/main_window/main_commands.h"
#include "app/main_window/main_remote.h"
#include "app/main_window/main_toolbar.h"
#include "app/main_window/song_search.h"
#include "app/playlist/playing.h"
#include "app/playlist/playlist_generator.h"
#include "app/playlist/stored_playlists.h"
#include "framework/controls/message_window.h"
#include "framework/controls/row_layout.h"
#include "framework/core/format.h"
#include "framework/desktop/message_pumps.h"
#include "framework/interface_editor/interface_menu.h"
#include "framework/os/text_shown.h"
#include "framework/os/window/clock.h"
#include "framework/os/window/window_system.h"
#include "framework/persistence/glob_table.h"
#include "framework/persistence/user_notice.h"
#include "framework/platform/file_dialog.h"
#include "framework/platform/file_operations.h"
#include "framework/platform/path.h"
#include "framework/platform/shell.h"
#include "framework/window/framework_gui.h"
#include "framework/window/framework_worker.h"
#include "framework/window/keyboard.h"
#include "framework/window/message_table.h"
#include "framework/window/registered_messages.h"
#include "framework/window/window_class.h"

#include <algorithm>
#include <cstdio>
#include <cstdlib>
#include <cstring>

namespace {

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
    m_app.option_tables_show();
    m_app.keystroke_buttons_rebuild();
    m_app.consent_project_loaded(path);
    m_app.remote->project_loaded();
}

void MainProject::on_project_open_finished(const String& path, bool opened)
{
    TembrolaProject::on_project_open_finished(path, opened);
    // The read record's memory is given back before the table takes its rows, which then reuse it:
    // a large project's blocks would otherwise wait for a next read that seldom comes soon.
    glob_arena_cache_release();
    m_app.song_table_fill();
    if (!opened)
        return;
    // Asked once the file is read and closed: the settings it brought that reach beyond it.
    m_app.consent_ask();
    m_app.remote->server_on_open();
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
    m_app.consent_project_loaded(String());
}

void MainProject::project_new_reset()
{
    TembrolaProject::project_new_reset();
    m_app.song_table_fill();
    m_app.song_table_filter_set(false);
    m_app.playlist_show();
    m_app.option_tables_show();
    m_app.keystroke_buttons_rebuild();
    m_app.consent_project_loaded(String());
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

bool MainProject::song_table_loss_confirm(const String& path, uint32_t flags)
{
    if (framework_unattended_get() || m_app.command_line_action || (flags & PROJECT_SILENT))
        return TembrolaProject::song_table_loss_confirm(path, flags);
    const String question = string_format(
        "Part of the Song Table of \"%s\" could not be read when the project was opened.  Saving replaces "
        "the file with only the part that was read: the songs that could not be read are lost from "
        "it.\r\n\r\n"
        "Save anyway?",
        path_shown(path).data());
    return user_notice_show(question, String("Save Project"), NOTICE_YES_NO_CANCEL) == NOTICE_ANSWER_YES;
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
    // A refused value that its field shows in its shown form is written as the project brought it.
    if (archive.is_storing())
        m_app.option_controls.consent_fields_values_put(true);
    TembrolaProject::project_controls_exchange(archive);
    if (archive.is_storing())
        m_app.option_controls.consent_fields_values_put(false);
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
    consent.on_changed = [this] { consent_marks_refresh(); };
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

void MainApp::window_class_register()
{
    if (!window_class_is_registered(MAIN_WINDOW_CLASS))
        window_class_register_wide(
            window_procedure, MAIN_WINDOW_CLASS, os::IconHandle {}, CLASS_STYLE_DEFAULT);
}

bool MainApp::main_window_open()
{
    // The other copies tell this one through the window's own message that the per-user data changed,
    // and a second copy hands its command line over through the framework's string message.
    (void)own_message_register(PEER_MESSAGE_NAME);
    string_messages_register();
    window_class_register();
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
    // The toolbar is made in every run: the per-user data keeps its layout and its fields' histories.
    toolbar_build();
    tabs_build();
    // Without a display nobody opens a menu or presses a key: neither the menus nor the hotkeys are made.
    if (framework_unattended_get())
        return;
    menus_build();
    menu_bar_set(&menu_bar);
    // The hotkeys are the table's; F9 and its modifiers are the key hook's (key_char).
    for (const MainCommand& command : main_commands()) {
        std::vector<KeyStroke> keys;
        if (command.key_kind == CommandKeys::HOTKEY && key_list_parse(keys, String(command.keys)) == 1)
            hotkey_add(keys.front().code, keys.front().modifiers, command.id);
    }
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
    song_table.library = &project.library.songs;
    song_table.column_text_add(String("Song Filepath"), 0, 256, 4.0);
    song_table.column_number_add(String("Personal"), table_column_flag::RIGHT, 3, 1.0, SONG_NUMBER_EMPTY);
    song_table.column_number_add(String("Party"), table_column_flag::RIGHT, 3, 1.0, SONG_NUMBER_EMPTY);
    song_table.column_checkbox_add(String("Bad"), 0, 0, 1.0);
    song_table.column_number_add(String("Picks"), table_column_flag::RIGHT, 5, 1.0, SONG_NUMBER_EMPTY);
    // A rating is 0 to 100 and a pick count 0 to 99999: a number typed beyond is refused, the cell
    // keeping its value.
    for (const SongColumn column : { SONG_COLUMN_RATING1, SONG_COLUMN_RATING2 })
        song_table.column_number_range_set(column, 0, SONG_RATING_MAX);
    song_table.column_number_range_set(SONG_COLUMN_PIX, 0, 99999);
    song_table.column_tip_set(0, String("The path and filename of the song."));
    song_table.column_tip_set(1, String("The rating of the song (0-100)."));
    song_table.column_tip_set(2, String("The rating of the song (0-100) used when you have guests."));
    song_table.column_tip_set(3,
        String("Check this box to indicate that the song is not a good recording and needs to "
               "be replaced."));
    song_table.column_tip_set(4, String("The number of times the song was chosen for a playlist."));
    // Dropped and browsed song files become rows.
    song_table.file_column_set(SONG_COLUMN_FILE);
    song_table.filter = &song_files_filter();
    if (ButtonControl* browse = song_table.browse_button_add()) {
        browse->text_set("Browse For Songs");
        browse->balloon_help_set(
            "Browse For Songs", "Browse the hard drive for songs to add to the Song Table.", nullptr, 0);
    }
    const struct {
        const char* caption;
        int32_t id;
        const char* tip;
        const char* help_topic;
        const char* keys;
    } table_buttons[] = {
        { "Play Selections", main_command::PLAY_SELECTIONS, "", "play selections", "" },
        { "Append Selections", main_command::APPEND_SELECTIONS, "Append the selected songs to the playlist.",
            "append selections", "" },
        { "Delete File", main_command::DELETE_FILE,
            "Permanently delete the selected song files and rows of the table.", "", "Alt+Delete" },
        { "Edit tags", main_command::TABLE_TAGS_EDIT, "Edit the song's meta tags.", "", "F4" },
    };
    for (const auto& button : table_buttons)
        song_table.feature_button_add(String(button.caption), button.id, String(button.tip),
            String(button.help_topic), 0, nullptr, String(button.keys));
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
    // The control each tab gives the focus to when it first opens.
    drawer.folder_focus_set(TAB_PLAYLIST, &playlist_box);
    drawer.folder_focus_set(TAB_DETAILS, option_controls.control_get("Personal"));
    drawer.folder_focus_set(TAB_REPETITION, option_controls.control_get("PreventRepetition"));
    drawer.folder_focus_set(TAB_KEYSTROKE, &player_keys_button);
    drawer.folder_focus_set(TAB_REMOTE, option_controls.control_get("UseRemote"));
    drawer.folder_focus_set(TAB_COMMERCIALS, &commercials_table);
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
    for (const MainMenu& layout : main_menus()) {
        Menu* menu = nullptr;
        switch (layout.source) {
        case MenuSource::FILE_MENU:
            menu = file_menu_build(menu_bar, FILE_MENU_SEPARATOR);
            break;
        case MenuSource::OPTIONS_MENU:
            menu = options_menu_build(menu_bar);
            break;
        case MenuSource::INTERFACE_MENU:
            menu = interface_menu_add(menu_bar);
            break;
        case MenuSource::WINDOW_MENU:
            menu_bar.window_menu_add();
            break;
        case MenuSource::OWN:
            menu = menu_bar.menu_add(String(layout.title), nullptr);
            break;
        }
        if (!menu)
            continue;
        for (int32_t id : layout.ids) {
            const MainCommand* command = main_command_find(id);
            if (id == MENU_SEPARATOR || !command) {
                menu->separator_add();
            } else if (command->toggle) {
                menu->check_option_add(String(command->menu_text), id, &(project.user.*command->toggle), 0);
            } else {
                // The pictures live as long as the program.
                static std::vector<std::shared_ptr<CommandImage>> images;
                CommandImage* image = nullptr;
                if (command->image) {
                    images.push_back(app_image_get(command->image));
                    image = images.back().get();
                }
                menu->option_add(String(command->menu_text), id, image, 0);
            }
        }
    }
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
    if (song_table_detached)
        return;
    // The rows are the library's: each takes its cells from its library row when first shown or changed.
    const SongTable& songs = project.library.songs;
    const int32_t count = songs.count();
    song_table.rows_provided_set(count);
    for (int32_t row = 0; row < count; ++row)
        if (songs.row(row).hidden)
            song_table.row_hidden_set(row, true);
    song_table.invalidate();
}

void MainApp::song_table_picks_show()
{
    if (song_table_detached)
        return;
    // Generating changes nothing of the library but the picks of the songs it chose, and the table was
    // collected into the library just before: its rows are the library's, so only the Pix cells that
    // differ are written (filling 10,000 rows again would give the same table). A row still waiting for
    // its cells reads the library's picks when it is filled.
    const SongTable& songs = project.library.songs;
    const int32_t count = songs.count();
    if (song_table.row_count_get() != count) {
        song_table_fill();
        return;
    }
    for (int32_t row = 0; row < count; ++row) {
        if (song_table.row_source_get(row) >= 0)
            continue;
        const int32_t picks = songs.row(row).picks;
        if (song_table.cell_number_get(row, SONG_COLUMN_PIX) != picks)
            song_table.cell_number_set(row, SONG_COLUMN_PIX, picks);
    }
    song_table.invalidate();
}

void MainApp::song_table_collect()
{
    if (song_table_detached)
        return;
    song_table.cell_edit_commit();
    // The rows are brought up to date in place: a path that the row already holds as the table shows it
    // is neither copied nor allocated again (a save collects the table more than once). A row still
    // waiting for its cells is its library row as it stands.
    SongRows& rows = project.library.songs.rows();
    const int32_t count = song_table.row_count_get();
    bool in_place = true;
    for (int32_t row = 0; row < count && in_place && song_table.rows_waiting_count() > 0; ++row) {
        const int32_t source = song_table.row_source_get(row);
        in_place = source < 0 || source == row;
    }
    // Rows were added, deleted or moved since the table was filled: the waiting rows' library rows move
    // to their places in the table's order.
    SongRows moved;
    if (!in_place) {
        moved.resize(size_t(count));
        for (int32_t row = 0; row < count; ++row) {
            const int32_t source = song_table.row_source_get(row);
            if (source >= 0 && size_t(source) < rows.size())
                moved[size_t(row)] = std::move(rows[size_t(source)]);
        }
    }
    SongRows& target = in_place ? rows : moved;
    target.resize(size_t(count));
    for (int32_t row = 0; row < count; ++row) {
        SongRow& song = target[size_t(row)];
        song.hidden = song_table.row_hidden_get(row);
        if (song_table.row_source_get(row) >= 0)
            continue;
        const TableCell* cell = song_table.cell_get(row, SONG_COLUMN_FILE);
        const bool same_file = cell && cell->wide_is() && cell->text.length() == song.file.length()
            && std::memcmp(cell->text.data(), song.file.data(), size_t(song.file.length())) == 0;
        if (!same_file)
            song.file = song_table.cell_text_get_wide(row, SONG_COLUMN_FILE);
        song.rating1 = song_table.cell_number_get(row, SONG_COLUMN_RATING1);
        song.rating2 = song_table.cell_number_get(row, SONG_COLUMN_RATING2);
        song.bad = song_table.cell_checked_get(row, SONG_COLUMN_BAD);
        song.picks = song_table.cell_number_get(row, SONG_COLUMN_PIX);
    }
    if (!in_place) {
        rows = std::move(moved);
        song_table.row_sources_rebase();
    }
}

void MainApp::playlist_show()
{
    if (song_table_detached)
        return;
    playlist_box.text_set_wide(project.library.playlist_box.data_wide());
}

void MainApp::playlist_collect()
{
    if (song_table_detached)
        return;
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
    project.options.player_allowed = [this] { return setting_allowed(ConsentKind::Player); };
    project.options.job_project = job_project;
}

void MainApp::menu_prepare(Menu* menu, uint32_t& popup_style)
{
    // The commands' own rules first, then the project layer's states of its commands.
    if (menu) {
        const CommandConditions c = conditions_get();
        for (int32_t i = 0; i < menu->count(); ++i) {
            MenuOption* option = menu->option_get(i);
            if (!option || option->kind != MENU_OPTION_KIND_COMMAND)
                continue;
            if (const MainCommand* command = main_command_find(option->command_id))
                menu->option_enable(option->command_id, command_rule_holds(command->menu_rule, c));
        }
    }
    ProjectWindow::menu_prepare(menu, popup_style);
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
    GenerateResult result;
    const bool produced = playlist_generate_into_box(
        project.library, project.options, GenerateFilters {}, GENERATE_LIST_LENGTH, append, &result);
    if (produced) {
        song_table_picks_show();
        playlist_show();
        drawer.folder_set(TAB_PLAYLIST);
    }
    command_states_refresh();
    generate_shortfall_report(result);
    return produced;
}

void MainApp::generate_shortfall_report(const GenerateResult& result)
{
    if (!result.produced)
        return;
    const String text = generate_shortfall_text(result);
    if (text.is_empty())
        return;
    ++notes_shown;
    message_box_show_wide(
        wide_from_utf8(GENERATE_SHORTFALL_CAPTION), text, 0, this, message_flags::ICON_WARNING);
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
    if (id >= main_command::KEYSTROKE_FIRST && id <= main_command::KEYSTROKE_LAST) {
        keystroke_button_run(id - main_command::KEYSTROKE_FIRST);
    } else {
        const MainCommand* command = main_command_find(id);
        // An id the table does not hold, and the project layer's commands, go to the project layer.
        if (!command || command->run == project_layer_command)
            return ProjectWindow::command(id, argument);
        command->run(*this, id);
    }
    if (is_valid(this))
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

void MainApp::layout_rows()
{
    ProjectWindow::layout_rows();
    // A window nobody sees (a job's) is laid out once with the toolbar it has: placing the toolbar again
    // resizes its window, which would load the drawing libraries for nothing.
    if (!os::window_is_visible(handle_get()))
        return;
    const int32_t before = m_toolbar_height;
    if (toolbar_place() != before)
        WindowBase::relayout();
}

void MainApp::layout()
{
    // The window of a job without a display is never shown: nobody would see where anything went.
    if (framework_unattended_get() && !os::window_is_visible(handle_get()))
        return;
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
        bool changed = false;
        auto width_set = [&](int32_t column, int32_t wanted) {
            if (song_table.column_width_get(column) == wanted)
                return;
            song_table.column_width_set(column, wanted);
            changed = true;
        };
        int32_t rest = width - 2 * unit;
        for (int32_t column :
            { SONG_COLUMN_RATING1, SONG_COLUMN_RATING2, SONG_COLUMN_BAD, SONG_COLUMN_PIX }) {
            const int32_t wanted = column == SONG_COLUMN_BAD ? 3 * unit : 5 * unit;
            width_set(column, wanted);
            if (!song_table.column_hidden_get(column))
                rest -= wanted;
        }
        width_set(SONG_COLUMN_FILE, rest);
        // The table has placed its headers and its cell editor for the widths it had: again for these.
        if (changed)
            song_table.relayout(0);
    }
}

void MainApp::timer(uint32_t id)
{
    remote->timer(id);
    if (id == TIMER_KEYSTROKE_BAR && keystroke_rebuild_at != 0
        && os::clock_get().now_ms() >= keystroke_rebuild_at)
        keystroke_buttons_rebuild();
}

void MainApp::activated(bool active)
{
    ProjectWindow::activated(active);
    if (active && is_valid(this))
        consent_marks_refresh();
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
    if (m_handovers.empty() && handover_may_run_now()) {
        handover_run(text_wide);
        return 1;
    }
    // Carried out here, it would open its project under the window that waits: that window's answer
    // (a question naming the project open now, a dialog's OK) would then go to the other project. It
    // waits for the main loop instead, and the window that waits comes to the front.
    m_handovers.push_back(text_wide);
    idle_request();
    if (has_handle() && modal_child_get() != this) {
        // A copy minimised meanwhile (one started with "-m", Server Mode among them) comes back at once,
        // even while its hand-overs are held; without a window manager nothing else can show it.
        if (state_has(WINDOW_STATE_MINIMIZED) || os::window_is_minimized(handle_get()))
            os::window_show(handle_get(), os::SW_RESTORE);
        if (!m_handovers_held)
            activate();
    }
    return 1;
}

bool MainApp::handover_may_run_now() const
{
    if (m_handovers_held || m_handover_running)
        return false;
    // Handled by the main loop itself: the message it took from the queue, or its idle step. Without
    // the main loop (a window driven by whoever pumps its messages) no loop may run at all.
    return os::message_dispatch_depth_get() <= 1
        && message_loops_running_get() <= (m_main_loop_running ? 1 : 0);
}

bool MainApp::idle()
{
    if (m_handovers.empty() || !handover_may_run_now())
        return ProjectWindow::idle();
    const String text = m_handovers.front();
    m_handovers.pop_front();
    handover_run(text);
    return is_valid(this) && !m_handovers.empty();
}

void MainApp::handover_run(const String& text_wide)
{
    // The bytes the other copy was given, whatever they are.
    const std::vector<std::string> lines = command_line_handover_split(utf8_from_wide(text_wide));
    if (lines.empty() || lines.front().empty() || lines.front().front() != '/')
        return;
    if (state_has(WINDOW_STATE_MINIMIZED) || os::window_is_minimized(handle_get()))
        os::window_show(handle_get(), os::SW_RESTORE);
    activate();
    const std::vector<std::string> tokens(lines.begin() + 1, lines.end());
    if (tokens.empty())
        return;
    // A line that would end this copy is not obeyed: neither a fatal error nor a close. "-allow" asks on
    // the terminal of the copy it was typed in, never here.
    CommandLine line = command_line_parse(tokens, lines.front());
    if (!line.fatal.empty() || line.help || line.action == CommandLineAction::ALLOW)
        return;
    line.close = false;
    // The sending copy does not wait: Server Mode is entered afterwards, from the queue.
    const bool listen = line.action == CommandLineAction::LISTEN && !line.project_path.empty();
    if (listen)
        line.action = CommandLineAction::NONE;
    // Another hand-over that comes meanwhile (while this one's project asks its question) waits.
    m_handover_running = true;
    command_line_run(line);
    if (!is_valid(this))
        return;
    m_handover_running = false;
    if (listen && project.project_open_flag)
        command_post(remote_command::SERVER_MODE, 0);
    // Only the project this command line opened is kept out of Server Mode.
    command_line_action = false;
}

bool MainApp::project_job_save(uint32_t flags)
{
    if (project.project_save(flags))
        return true;
    command_line_exit = COMMAND_LINE_EXIT_FAILED;
    if (project.song_table_refused)
        project.project_close(0);
    return false;
}

void MainApp::main_loop_start()
{
    command_line_action = false;
    m_main_loop_running = true;
    // What came while the program started is carried out once the loop runs.
    m_handovers_held = false;
    if (!m_handovers.empty())
        idle_request();
    remote->main_loop_start();
}

namespace {

// A job that goes on without its turn at the project says so on one line of standard error.
void job_turn_missing_print(const String& project_file)
{
    String project_wide, project_native, folder_native;
    path_to_wide(project_file, project_wide);
    path_wide_to_native(project_wide, project_native);
    const String lock = FileTurn::lock_path_get_wide(project_wide);
    // The paths are shown as text: a control character in a name is an escape, never the terminal's.
    const std::string project_shown
        = os::text_line_shown(std::string_view(project_native.data(), size_t(project_native.length())));
    if (lock.is_empty() || !path_wide_to_native(path_directory_get_wide(lock), folder_native)) {
        std::fprintf(stderr,
            "Tembrola: The project \"%s\" is used without its turn: there is no folder to keep its lock in.  "
            "Another copy of Tembrola may work on it at the same time.\n",
            project_shown.c_str());
        return;
    }
    std::fprintf(stderr,
        "Tembrola: The project \"%s\" is used without its turn: its lock cannot be kept in \"%s\", which "
        "must be a folder of this user's alone (not a link).  Another copy of Tembrola may work on it at "
        "the same time.\n",
        project_shown.c_str(),
        os::text_line_shown(std::string_view(folder_native.data(), size_t(folder_native.length()))).c_str());
}

} // namespace

bool MainApp::command_line_run(const CommandLine& line)
{
    command_line_exit = COMMAND_LINE_EXIT_DONE;
    // A job without a display ends before anybody could see its window: the window is never shown, so
    // never laid out either. (Server Mode keeps its window, which its status follows.)
    const bool window_unseen = framework_unattended_get() && line.action != CommandLineAction::LISTEN;
    const auto window_show = [&] {
        if (!window_unseen)
            activate();
    };
    if (line.new_version) {
        project.ProjectApplication::options &= ~PROJECT_OPTION_NO_AUTO_OPEN;
        project.project_startup_open();
    }
    if (line.action == CommandLineAction::SHELL_INTEGRATION) {
        // A project named with it is ignored: the last one opens as at any start.
        startup_sound_done = true;
        project.ProjectApplication::options &= ~PROJECT_OPTION_NO_AUTO_OPEN;
        project.project_startup_open();
        command_post(main_command::SHELL_INTEGRATION, 0);
        return true;
    }
    if (line.action == CommandLineAction::UNINSTALL) {
        // What the program put on the desktop goes; the per-user data is left as it was.
        shell_verb_register();
        project.globals_save_skipped = true;
        return false;
    }
    if (line.project_path.empty()) {
        // With nobody at a display, "-c" alone names no project to close after either.
        const bool close_alone
            = line.action == CommandLineAction::NONE && line.close && framework_unattended_get();
        if (line.action != CommandLineAction::NONE || close_alone) {
            window_show();
            std::string text(COMMAND_LINE_NO_PROJECT_TEXT);
            text.replace(text.find("%s"), 2, close_alone ? std::string("C") : line.action_name);
            message_show(String("Tembrola"), String(text.c_str()), 0, 0);
            command_line_exit = COMMAND_LINE_EXIT_NO_PROJECT;
            return line.action != CommandLineAction::PLAY_SONG && !close_alone;
        }
        if (line.minimise)
            minimize(SHOW_FLAG_QUIET);
        else
            activate();
        return true;
    }
    // The actions that generate, shuffle or play the playlist.
    const bool playlist_job = line.action == CommandLineAction::GENERATE_PLAY
        || line.action == CommandLineAction::PLAY || line.action == CommandLineAction::SHUFFLE_PLAY
        || line.action == CommandLineAction::GENERATE_PLAY_SAVE;
    if (line.action != CommandLineAction::NONE) {
        startup_sound_done = true;
        command_line_action = true;
    }
    // Without a display the program ends with a playlist job: its songs and its list need not pass through
    // the window's controls.
    song_table_detached = framework_unattended_get() && playlist_job;
    // A job (a command line that ends the program) has the project's turn from before it reads the
    // project until it has saved it, so that two jobs at once (overlapping cron jobs) work one after
    // the other and neither loses the other's picks. Server Mode, which runs until it is told to end,
    // takes the turn only for each save.
    FileTurn job_turn;
    const bool job = (line.close || framework_unattended_get()) && line.action != CommandLineAction::LISTEN;
    // Jobs on other projects may run at the same time: each hands its player a playlist file of its own
    // project, which no other project's job replaces meanwhile.
    job_project = job ? wide_from_path_bytes(line.project_path) : String();
    // "-allow" waits for a person's answer: it reads the project without the turn (it changes nothing in
    // the project file), so that jobs on the project run meanwhile, and takes the turn only to store the
    // answer (consent_terminal_ask).
    if (job && line.action != CommandLineAction::ALLOW) {
        String given;
        wide_to_path(wide_from_path_bytes(line.project_path), given, PATH_CODE_PAGE_MARKED);
        const String project_file = project.project_path_of(given);
        if (!project.project_turn_take(job_turn, project_file, 0)) {
            command_line_exit = COMMAND_LINE_EXIT_FAILED;
            return !line.close;
        }
        // Without a turn the job still runs (a job from cron that did nothing would be missed more), but
        // whoever reads its output learns that another copy could work on the project meanwhile.
        if (!job_turn.is_held())
            job_turn_missing_print(project_file);
    }
    if (project.project_open_wide(wide_from_path_bytes(line.project_path), 0) != PROJECT_OPENED) {
        window_show();
        command_line_exit = COMMAND_LINE_EXIT_NO_PROJECT;
        return true;
    }
    // Server Mode minimises the window itself.
    if (!window_unseen && !line.minimise)
        activate();
    else if (!window_unseen && line.action != CommandLineAction::LISTEN)
        minimize(SHOW_FLAG_QUIET);
    // A job that closes the program ends with the project closed as it was: neither saved nor made the
    // project the next start opens.
    const auto project_drop = [&] {
        const String last = project.last_open_project;
        project.project_close(PROJECT_CLOSE_NO_NOTICE);
        project.last_open_project = last;
        project.globals_save_skipped = true;
    };
    // The question a window would ask, on the terminal; the project is left as it is.
    if (line.action == CommandLineAction::ALLOW) {
        if (!consent_terminal_ask())
            command_line_exit = COMMAND_LINE_EXIT_FAILED;
        project_drop();
        return false;
    }
    // Only part of the Song Table could be read (the load said so): a job would draw its playlist from
    // that part, play and save it. It is refused whole and ends in failure.
    if (project.song_table_refused && line.action != CommandLineAction::NONE
        && line.action != CommandLineAction::LISTEN) {
        message_show(
            String("Tembrola"), string_format(COMMAND_LINE_PARTLY_READ_TEXT, line.action_name.c_str()), 0, 0);
        command_line_exit = COMMAND_LINE_EXIT_FAILED;
        if (!line.close)
            return true;
        project_drop();
        return false;
    }
    // Every failure of the job's steps (generating, writing the playlist, starting the player, saving)
    // is reported in a message: one shown from here on means the job met an error.
    const int32_t messages_before = message_windows_run_count();
    // Notes (a playlist shorter than asked) are told but are no failure.
    const int32_t notes_before = notes_shown;
    // The settings the job would use that came with the project and this user never allowed are refused,
    // all named in one message: a server does not start, and a playlist job does nothing at all (below).
    options_collect();
    std::vector<ConsentKind> used;
    if (line.action == CommandLineAction::LISTEN) {
        used = { ConsentKind::Peers, ConsentKind::Power, ConsentKind::Player, ConsentKind::PlayerWindow };
    } else if (playlist_job || line.action == CommandLineAction::PLAY_SONG) {
        // What it plays goes to the remote tembrola, or to the player with the keys typed into its window.
        if (project.options.use_remote)
            used = { ConsentKind::RemoteServer };
        else if (line.keys.empty())
            used = { ConsentKind::Player };
        else
            used = { ConsentKind::Player, ConsentKind::PlayerWindow };
    }
    const bool consented = consent_job_check(used);
    // A refused job does nothing of its own: no playlist is generated, played or saved, and the project
    // file stays as it was. A job that ends the program closes the project unsaved.
    if (!consented && line.action != CommandLineAction::LISTEN) {
        command_line_exit = COMMAND_LINE_EXIT_FAILED;
        if (!line.close && !framework_unattended_get())
            return true;
        project_drop();
        return false;
    }
    // Whether the steps that hand the list over went well (the posted ones tell by their messages).
    bool handed = true;
    switch (line.action) {
    case CommandLineAction::LISTEN:
        // Serves until Server Mode ends; a close switch cannot come with it.
        if (!consented) {
            command_line_exit = COMMAND_LINE_EXIT_FAILED;
            return is_valid(this) && has_handle() && !is_closing();
        }
        (void)wnd::messages_pump_noninput();
        if (!is_valid(this))
            return false;
        remote->server_mode_enter(line.minimise);
        if (remote->server_start_failed())
            command_line_exit = COMMAND_LINE_EXIT_FAILED;
        return is_valid(this) && has_handle() && !is_closing();
    case CommandLineAction::GENERATE_PLAY:
        // A generator that gave no list leaves nothing to play: the list in the box is the one before,
        // whose songs it has just refused.
        handed = generate(false) && play();
        break;
    case CommandLineAction::PLAY:
        command_post(main_command::PLAY, 0);
        break;
    case CommandLineAction::SHUFFLE_PLAY:
        command_post(main_command::SHUFFLE, 0);
        command_post(main_command::PLAY, 0);
        break;
    case CommandLineAction::GENERATE_PLAY_SAVE:
        // Saved below, once the list has reached its player.
        handed = generate(false) && play();
        break;
    case CommandLineAction::PLAY_SONG: {
        options_collect();
        Playback playback(project.library, project.options);
        if (!playback.song_file_play(wide_from_path_bytes(line.song_path)))
            command_line_exit = COMMAND_LINE_EXIT_FAILED;
        if (line.close) {
            // A song handed to the remote tembrola counts once it has reached it.
            remote->sends_finish();
            if (message_windows_run_count() != messages_before)
                command_line_exit = COMMAND_LINE_EXIT_FAILED;
            project_drop();
            return false;
        }
        break;
    }
    default:
        break;
    }
    const auto failure_shown
        = [&] { return message_windows_run_count() - messages_before != notes_shown - notes_before; };
    messages_pump(100);
    // For a job, and before "-gps" saves, what went to the remote tembrola counts once it has reached it:
    // a failure is told like any other. In a window the person is told whenever it comes.
    const bool saves = line.close || line.action == CommandLineAction::GENERATE_PLAY_SAVE;
    if (job || saves)
        remote->sends_finish();
    // A list that reached no player (nothing generated, no file written, no player started, the remote
    // tembrola down or refusing) was heard by nobody: its picks, memory and count are not saved, and the
    // project stays as it was.
    const bool handed_over = handed && !failure_shown();
    if (line.action == CommandLineAction::GENERATE_PLAY_SAVE && handed_over)
        (void)project.project_save(0);
    // The keys follow the list: it is played first, then the keys reach the player.
    if (playlist_job && !line.keys.empty()) {
        (void)wnd::messages_pump_noninput_for(1000);
        keystrokes_to_player(line.keys);
        messages_pump(100);
        if (job)
            remote->sends_finish();
    }
    if (line.close && !handed_over) {
        command_line_exit = COMMAND_LINE_EXIT_FAILED;
        project_drop();
        return false;
    }
    if (line.close) {
        song_table_collect();
        playlist_collect();
        // A project that saved and checked is closed at once: closing the window would only compare it
        // with its file again.
        if (project_job_save(PROJECT_NO_SAVE_AS))
            project.project_close(0);
    }
    if (failure_shown())
        command_line_exit = COMMAND_LINE_EXIT_FAILED;
    return !line.close;
}
