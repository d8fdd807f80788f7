// The main window's toolbar, its keystroke button bar, the quick search below the Song Table, the About
// box, the welcome window and the start-up sound.

#include "app/audio/codecs/lame_encoder.h"
#include "app/audio/tags/song_tag_file.h"
#include "app/main_window/command_images.h"
#include "app/main_window/help_document.h"
#include "app/main_window/main_app.h"
#include "app/main_window/main_remote.h"
#include "app/main_window/main_toolbar.h"
#include "app/main_window/song_search.h"
#include "app/remote/remote_client.h"
#include "framework/controls/image_control.h"
#include "framework/controls/row_layout.h"
#include "framework/core/format.h"
#include "framework/desktop/message_pumps.h"
#include "framework/dialogs/builder/dialog_window.h"
#include "framework/dialogs/windows/about_window.h"
#include "framework/drawing/font_spec.h"
#include "framework/drawing/interface_scaling.h"
#include "framework/interface_editor/skin_browser.h"
#include "framework/os/window/clock.h"
#include "framework/platform/path.h"
#include "framework/platform/product_identity.h"
#include "framework/platform/sound.h"
#include "framework/window/framework_worker.h"

#include <algorithm>
#include <functional>

namespace {

// The named rectangle of the window's client area that the toolbar covers.
constexpr int32_t TOOLBAR_RECT_ID = 1;
constexpr int32_t KEYSTROKE_REBUILD_DELAY_MS = 700;
constexpr const char* HELP_TOPIC_COMMAND_LINE = "command line parameters";
constexpr uint32_t MODIFIERS = 0x7;
// The Welcome window's two pictures, in control-font sizes (drawn to fill their square), and its width in
// average character widths: so that the window fits a 1080-pixel screen with its row of buttons at 144
// dots per inch too.
constexpr double WELCOME_PICTURE_EM = 2.5;
constexpr double WELCOME_WIDTH_CHARACTERS = 120;
constexpr double WELCOME_HEIGHT_LINES = 24;

bool text_is_blank(const String& text_wide)
{
    return song_search_text_is_blank(text_wide);
}

// The welcome window: tells its owner when its modal run starts.
class WelcomeDialog : public DialogWindow {
public:
    std::function<void(DialogWindow&)> on_start;
    void before_modal() override
    {
        if (on_start)
            on_start(*this);
    }
};

} // namespace

// ---- The toolbar ----

void MainApp::toolbar_build()
{
    app_images_load();
    Toolbar& bar = toolbar_window.toolbar();
    bar.customizable = true;
    bar.appearance_selectable = true;
    bar.display_toolbar = &project.user.toolbar_shown;
    main_toolbar_fill(bar);
    toolbar_window.help_topic_set(String(HELP_DOCUMENT_NAME), String("toolbar"));
}

int32_t MainApp::toolbar_place()
{
    if (!toolbar_window.has_handle())
        return 0;
    // The toolbar sits at the top of the content, below the menu bar; the content less the toolbar's
    // room is what the window last cut away.
    // (A refresh of the window forgets the cut: then the content starts where the toolbar goes.)
    const int32_t top = content_rect_get().top - (named_rect_has(TOOLBAR_RECT_ID) ? m_toolbar_height : 0);
    toolbar_window.displayed = project.user.toolbar_shown;
    toolbar_window.attach(this, top);
    // The embedded controls (the Volume slider) join the toolbar's window once it exists.
    Toolbar& bar = toolbar_window.toolbar();
    for (int32_t i = 0; i < bar.item_count(); ++i)
        if (Control* control = bar.item_at(i)->control.get();
            control && control->window_get() != &toolbar_window)
            control->window_set(&toolbar_window);
    const int32_t width = client_size_get().width;
    const int32_t height = toolbar_window.displayed ? toolbar_window.place(width) : 0;
    m_toolbar_height = std::max(0, height);
    if (height <= 0) {
        if (os::window_is_visible(toolbar_window.handle_get()))
            toolbar_window.hide_all();
        named_rect_remove(TOOLBAR_RECT_ID);
        return 0;
    }
    named_rect_set(TOOLBAR_RECT_ID, Rect(0, top, width - 1, top + height - 1));
    return height;
}

// ---- The keystroke button bar ----

void MainApp::keystroke_buttons_rebuild_later()
{
    keystroke_rebuild_at = os::clock_get().now_ms() + KEYSTROKE_REBUILD_DELAY_MS;
}

void MainApp::keystroke_buttons_rebuild()
{
    const bool had_buttons = !keystroke_buttons.empty();
    for (auto& button : keystroke_buttons)
        button->window_set(nullptr);
    keystroke_buttons.clear();
    const CellTable& table = project.library.keystrokes;
    for (int32_t row = 0;
         row < table.count() && row <= main_command::KEYSTROKE_LAST - main_command::KEYSTROKE_FIRST; ++row) {
        if (table.checked_get(row, 3))
            continue;
        const String name = table.text_get_wide(row, 0);
        if (text_is_blank(name))
            continue;
        auto button = std::make_unique<ButtonControl>();
        button->text_set_wide(std::u16string(wide_view(name)).c_str());
        button->command_set(BUTTON_CLICK, main_command::KEYSTROKE_FIRST + row);
        const int32_t icon = table.number_get(row, 2);
        if (icon > 0 && icon != SONG_NUMBER_EMPTY)
            button->icon_set(icon);
        if (has_handle())
            button->window_set(this);
        keystroke_buttons.push_back(std::move(button));
    }
    keystroke_rebuild_at = 0;
    if (keystroke_buttons.empty() && !had_buttons)
        return;
    if (keystroke_buttons.empty())
        m_keystroke_divider.shown_set(false);
    // Laid out at once: the buttons are placed by this window's own layout.
    if (has_handle())
        layout();
    invalidate();
}

// ---- Quick search ----

int32_t MainApp::quick_search_continue(bool plain_edit)
{
    if (!plain_edit)
        quick_search.text_commit();
    String text;
    quick_search.text_wide_get(text);
    if (text_is_blank(text)) {
        if (!plain_edit) {
            control_focus(&quick_search);
            (void)interface_sound_play(String("SystemHand"));
        }
        return -1;
    }
    quick_search_spec.search_text_set_wide(text);
    quick_search_spec.offer_revise = !plain_edit;
    // The Song Table comes into view first.
    if (drawer.current_get() != TAB_SONGS) {
        drawer.folder_set(TAB_SONGS);
        layout_if_needed();
    }
    song_table.cell_edit_commit();
    Control* typing_in = focus_control_get();
    int32_t found = -1;
    if (plain_edit) {
        // Typing looks at the focus row first, so a row that still matches keeps the focus; a text that
        // matches nothing only beeps.
        SongSearchRows rows;
        rows.count = song_table.row_count_get();
        rows.text
            = [this](int32_t position) { return song_table.file_text_get(song_table.row_at(position)); };
        rows.hidden
            = [this](int32_t position) { return song_table.row_hidden_get(song_table.row_at(position)); };
        const int32_t current = song_table.focus_row_get() >= 0 ? song_table.focus_row_display_get() - 1 : -1;
        found = song_search_next(quick_search_spec, rows, current, 1);
        if (found < 0) {
            (void)interface_sound_play(String("SystemHand"));
            return -1;
        }
        const int32_t column = std::max(0, song_table.focus_column_get());
        song_table.focus_cell_set(song_table.row_at(found), column, table_focus::NO_EDIT);
        song_table.focus_row_scroll_into_view();
        song_table.invalidate();
    } else {
        // Enter, F10 or a choice: the search engine from the row after the focus row, with Revise (and
        // No Filter while the filter hides rows) when nothing matches.
        search_row = song_table.focus_row_get() >= 0 ? song_table.focus_row_display_get() : -1;
        if (!search_replace_run(quick_search_spec, 1, SearchOrigin::QuickSearch) || !is_valid(this))
            return -1;
        found = search_row;
    }
    // The table's focus row moves without opening the cell for editing; the typing goes on in the field.
    if (typing_in == &quick_search && focus_control_get() != &quick_search)
        control_focus(&quick_search);
    return found;
}

// ---- The Song Table filter ----

void MainApp::filter_controls_build()
{
    filter_check.text_set("Table filter:");
    filter_check.balloon_help_set("Table Filter",
        "If checked, you may enter some text, and only rows containing this text will be "
        "visible.",
        nullptr, 0);
    filter_check.help_topic_set(String(), String("table filter"));
    filter_box.name_set(String("Filter"));
    filter_box.wide_storage_set();
    filter_box.limits_set(256, 20);
    filter_box.balloon_help_set(
        "Filter", "Only rows that contain this text will be visible.  Press Enter to apply.", nullptr, 0);
    filter_box.help_topic_set(String(), String("table filter"));
    // The picture lives as long as the program.
    static const std::shared_ptr<CommandImage> filter_image = app_image_get(2923);
    filter_box.icon_image_set(filter_image.get());
}

void MainApp::song_table_filter_set(bool on, bool input_discard)
{
    filter_check.checked_set(on, CHECK_QUIET);
    song_table_filter_apply(input_discard);
}

void MainApp::song_table_filter_apply(bool input_discard)
{
    wnd::wait_cursor_begin();
    const bool on = filter_check.checked_get();
    std::u16string filter;
    if (on) {
        filter_box.text_commit();
        String text;
        filter_box.text_wide_get(text);
        filter = wide_lower(wide_view(text));
    }
    song_table.cell_edit_commit();
    const int32_t count = song_table.row_count_get();
    for (int32_t row = 0; row < count; ++row) {
        const bool hidden = on && !song_filter_passes(wide_view(song_table.file_text_get(row)), filter);
        // Sorted once at the end.
        song_table.row_hidden_set(row, hidden, 1);
    }
    song_table.rows_sort(7);
    if (song_table.focus_row_get() >= 0 && !song_table.row_hidden_get(song_table.focus_row_get()))
        song_table.focus_row_scroll_into_view();
    song_table.invalidate();
    wnd::wait_cursor_end();
    // The table was filtered under the wait cursor: clicks and keys made then were aimed at rows that
    // have moved since.
    if (input_discard)
        (void)wnd::input_messages_discard();
}

// ---- Start-up: welcome window and sound ----

void MainApp::startup_checks_run()
{
    (void)appearance_first_run_offer(this);
    if (!is_valid(this))
        return;
    if (!project.has_run)
        welcome_show();
}

void MainApp::welcome_show()
{
    startup_sound_done = true;
    if (!is_maximized())
        maximize_set(true, SHOW_FLAG_QUIET);
    wnd::messages_pump_noninput();
    update_now();
    for (;;) {
        WelcomeDialog dialog;
        dialog.on_start = welcome_started;
        // Escape closes the window as OK does.
        dialog.escape_closes_set(true);
        // Alt with an underlined letter presses its button, as Ctrl with it does.
        dialog.mnemonic_alt_set(true);
        dialog.size_default_set(WELCOME_WIDTH_CHARACTERS, WELCOME_HEIGHT_LINES);
        dialog.class_name_set(String(MAIN_WINDOW_CLASS));
        dialog.position_place_set(String("Welcome"), String("WindowPosition"));
        DialogBuilder& b = dialog.builder_get();
        b.image_add(ROW_NEW | ROW_CENTER, app_image_get(1049).get(), 0, true)
            ->fixed_size_set(em_pixels_get(WELCOME_PICTURE_EM, nullptr));
        const ProductIdentity& identity = product_identity();
        String heading;
        heading.assign_format("Welcome to %s %s", identity.product_name ? identity.product_name : "Tembrola",
            identity.version ? identity.version : "");
        b.text_centered_add(ROW_NEW, heading)->font_scale_set(1.6);
        b.text_add(ROW_NEW,
            String("Tembrola helps you manage your song library and generate playlists.  Please "
                   "follow these steps to get started:"));
        const char* const steps[][2] = {
            { "Step 1:  Populate the Song Table",
                "Tembrola needs to know which songs are in your song library.  Launch the \"Find All Songs\" "
                "tool "
                "(located on the Import menu).  Specify the drive or folder where the song library is "
                "located, and "
                "click \"Begin\"." },
            { "Step 2:  Generate a Playlist",
                "On the Playlist tab, click the \"Generate\" button (below the playlist).  Tembrola will "
                "randomly choose "
                "songs from the Song Table and add them to the playlist." },
            { "Step 3:  Play the Playlist",
                "On the Playlist tab, click the \"Play\" button.  Tembrola will hand the playlist over to "
                "the default "
                "media player (whichever one is associated with .M3U files).  If desired, the default media "
                "player can "
                "be overridden on the Details tab using the \"Use Non-Default Media Player\" setting." },
            { "Step 4:  Save the Project",
                "Open the File menu and choose \"Save Project\".  Enter a filename for the project and click "
                "\"Save\".  "
                "This will create a project file that contains all settings including the contents of the "
                "Song Table.  "
                "The project will be automatically reopened whenever Tembrola is launched." },
        };
        for (const auto& step : steps) {
            b.text_add(ROW_NEW, String(step[0]))->font_style_add(FONT_BOLD);
            b.text_add(ROW_NEW, String(step[1]));
        }
        b.divider_add(ROW_NEW)->color_set(0xDCDCDC);
        b.text_add(ROW_NEW,
            String("In the future, you can simply click on the \"Generate, Play, Save\" toolbar icon to "
                   "accomplish these last three steps."));
        b.image_add(ROW_NEW | ROW_CENTER, app_image_get(1053).get(), 0, true)
            ->fixed_size_set(em_pixels_get(WELCOME_PICTURE_EM, nullptr));
        b.divider_add(ROW_NEW)->color_set(0xDCDCDC);
        b.text_add(ROW_NEW,
            String("If you require assistance, we're happy to help!  Please use the \"Contact Us\" tool "
                   "on the Help menu."));
        b.divider_add(ROW_NEW);
        ButtonControl* ok = b.button_image_add(
            ROW_NEW | ROW_COLLECT_BUTTONS, String("`OK"), app_image_get(app_image::ACCEPT).get());
        ok->balloon_help_set("OK", "Begin using Tembrola.", nullptr, 0);
        ok->default_set(true);
        ButtonControl* find = b.button_image_add(0, String("`Find All Songs"), app_image_get(1017).get());
        find->balloon_help_set(
            "Find All Songs", "Find all songs on the hard drive and add them to the Song Table.", nullptr, 0);
        ButtonControl* itunes
            = b.button_image_add(0, String("`Import From iTunes"), app_image_get(1109).get());
        itunes->balloon_help_set("Import From iTunes", "Import the song list from iTunes.", nullptr, 0);
        ButtonControl* help = b.button_image_add(0, String("`Help"), app_image_get(app_image::HELP).get());
        help->balloon_help_set("Help", "Open the help file.", nullptr, 0);
        b.focus_control_set(ok);
        const int32_t result = dialog.run_modal(this, String("Welcome"));
        if (result == b.control_index(find) + 1) {
            project.project_new();
            command_post(main_command::FIND_ALL_SONGS, 0);
        } else if (result == b.control_index(itunes) + 1) {
            command_post(main_command::IMPORT_ITUNES, 0);
        } else if (result == b.control_index(help) + 1) {
            command_post(main_command::HELP, 0);
            continue;
        }
        break;
    }
}

void MainApp::startup_sound_play()
{
    messages_pump(100);
    if (startup_sound_done)
        return;
    startup_sound_done = true;
    if (!project.user.play_startup_sound)
        return;
    String path = program_directory_get_wide();
    path_append_wide(path, wide_string(u"STARTUP.WAV"));
    // Asynchronous, and silent when the file is missing or unreadable.
    (void)::sound_play(path.data_wide(), SOUND_FILE_WIDE, 0);
}

// ---- Help and About ----

bool MainApp::command_line_help_show()
{
    return help_topic_show(this, HELP_TOPIC_COMMAND_LINE);
}

void MainApp::help_show(const char* topic)
{
    if (!help_topic_show(this, topic))
        message_show(String("Help"), String("The help viewer could not be started."), 0, 0);
}

void MainApp::about_show()
{
    AboutWindow box;
    box.class_name_set(String(MAIN_WINDOW_CLASS));
    DialogBuilder& b = box.builder_get();
    const ProductIdentity& identity = product_identity();
    String title;
    title.assign_format("%s %s", identity.product_name ? identity.product_name : "Tembrola",
        identity.version ? identity.version : "");
    b.text_centered_add(ROW_NEW, title)->font_scale_set(1.6);
    // The picture fills its band of seven control-font sizes: drawn at its own 32 pixels it stood small
    // in the corner of an empty square.
    b.image_add(ROW_NEW | ROW_CENTER, app_image_get(1049).get(), 7, true)->options |= IMAGE_STRETCH;
    box.text_add(String("Written by the Tembrola developers.\r\nMade by Ostrevane.\r\n"
                        "Built on the Corvane application framework."));
    about_box_run(this, box);
}

void MainApp::debug_report_append(String& report)
{
    LameEncoder encoder;
    report.append(string_format("LAME: %s\r\n", encoder.version_text().data()));
    report.append(string_format("Taglib: %s\r\n", SongTagFile::taglib_version_text().data()));
    const RemoteSenderPool* senders = remote->sender_pool_get();
    report.append(string_format("\r\nTembrola thread pool: idle=%d total=%d",
        senders ? senders->idle_count_get() : 0, senders ? senders->sender_count_get() : 0));
}

// ---- Notifications of these parts ----

bool MainApp::control_key(Control* control, int32_t key, uint32_t modifiers)
{
    if (control == &quick_search && key == KEY_ENTER && (modifiers & MODIFIERS) == 0) {
        quick_search_continue(false);
        return true;
    }
    if (control == &filter_box && key == KEY_ENTER && (modifiers & MODIFIERS) == 0) {
        song_table_filter_set(true);
        return true;
    }
    return Window::control_key(control, key, modifiers);
}

void MainApp::editbox_changed(Control* control)
{
    if (const std::optional<ConsentKind> kind = option_controls.consent_kind_of(control))
        consent_chosen(*kind);
    if (control == &quick_search) {
        quick_search_continue(true);
        return;
    }
    if (control == &filter_box) {
        song_table_filter_set(true, false);
        return;
    }
    Window::editbox_changed(control);
}

void MainApp::dropdown_choice_changed(Control* control, int32_t choice)
{
    if (const std::optional<ConsentKind> kind = option_controls.consent_kind_of(control))
        consent_chosen(*kind);
    if (control == &quick_search) {
        quick_search_continue(false);
        return;
    }
    if (control == &filter_box) {
        song_table_filter_set(true);
        return;
    }
    Window::dropdown_choice_changed(control, choice);
}

// ---- The other running copies ----

void MainApp::peers_tell()
{
    // Saved first, so that what the others read is what this copy shows.
    if (!project.global_data_exchange(false, 0))
        return;
    peer_instances_notify();
}

void MainApp::peer_message_received()
{
    if (!project.global_data_exchange(true, 0))
        return;
    rating_layout_apply();
    relayout();
    invalidate();
    command_states_refresh();
}

void MainApp::checkbox_changed(Control* control, bool checked)
{
    if (const std::optional<ConsentKind> kind = option_controls.consent_kind_of(control))
        consent_chosen(*kind);
    Window::checkbox_changed(control, checked);
    if (control == &filter_check) {
        song_table_filter_apply();
        return;
    }
    command_states_refresh();
}

void MainApp::radio_changed(Control* control, int32_t group)
{
    if (const std::optional<ConsentKind> kind = option_controls.consent_kind_of(control))
        consent_chosen(*kind);
    Window::radio_changed(control, group);
    command_states_refresh();
}

void MainApp::minimized_changed(bool minimized, uint32_t flags)
{
    Window::minimized_changed(minimized, flags);
    if (minimized)
        timer_kill(TIMER_KEYSTROKE_BAR);
    else
        timer_set(350, TIMER_KEYSTROKE_BAR);
}
