// The CD ripper's window. The engine (CdRipper) holds the fields, the rows and the options; the window
// copies its controls into the engine before each step (fields_collect) and shows the engine's state
// afterwards (fields_show, table_show). The check boxes of the "Rip" column are read back into the rows
// before the table is refilled and before a rip, so a row the user unchecked stays unchecked.
#include "app/audio/windows/cd_ripper_window.h"

#include "app/audio/tags/song_tag_file.h"
#include "app/audio/windows/cd_ripper_dialogs.h"
#include "framework/controls/editbox/combobox.h"
#include "framework/controls/editbox/history_combobox.h"
#include "framework/controls/message_window.h"
#include "framework/controls/push_button.h"
#include "framework/controls/table/table.h"
#include "framework/desktop/message_pumps.h"
#include "framework/dialogs/pickers/file_prompts.h"
#include "framework/dialogs/pickers/path_field.h"
#include "framework/dialogs/windows/choice_windows.h"
#include "framework/dialogs/windows/wait_window.h"
#include "framework/os/utf.h"
#include "framework/persistence/ini_archive.h"
#include "framework/platform/file_operations.h"
#include "framework/window/keyboard.h"

#include <algorithm>
#include <string>
#include <vector>

namespace {

// Passed to size_default_fraction_set() in the constructor. A window place stored in the settings
// file is loaded later, in window_sections_load(), once the window is open.
constexpr double WINDOW_SIZE_FRACTION = 0.8;
// UTF-16 text for the wide title call and the wide message boxes. DialogWindow::open() and the
// narrow message boxes take a plain "Rip CD" literal, so a change of wording has to be made in
// those places too.
constexpr const char16_t* CAPTION = u"Rip CD";

// Shared by all ripper windows of the process. open_ripper() calls it twice: with false before the
// settings are read, and with true once the window is open and still exists. Null means no hook.
CdRipperWindowHook g_hook = nullptr;

String wide_text_of(EditboxControl* box)
{
    String text;
    box->text_wide_get(text);
    return text;
}

} // namespace

// Sets up what must exist before open_ripper(): the controls, the menus and the settings path. The
// path is only stored here, so it can still be changed until open_ripper() reads the file.
CdRipperWindow::CdRipperWindow()
{
    icon_set(ripper_picture_get(RipperPicture::RipCd));
    size_default_fraction_set(WINDOW_SIZE_FRACTION);
    keep_values_set(true);
    settings_file = CdRipper::settings_path();
    controls_build();
    menus_build();
    menu_bar_set(&m_menu_bar);
    // F5 starts the FreeDB search, not the plain "Refresh CD" command. It sends the same id as the
    // menu entry and the button, so all three run cddb_search(false).
    hotkey_add(key_function(5), 0, ripper_command::CDDB_SEARCH);
    // A tool window: Escape closes it, as its close button does.
    escape_closes_set(true);
}

// The controls are closed in this body because the window's own members, such as the menu bar,
// still exist here. They are destroyed only after the body ends.
CdRipperWindow::~CdRipperWindow()
{
    progress_window_close();
    controls_release_and_close();
}

// Builds the rows from top to bottom. ROW_NEW starts a row, and a control added without it joins
// the current one, as the FreeDB and exit buttons do beside "Rip CD". The names given here are
// separate from the visible labels.
void CdRipperWindow::controls_build()
{
    DialogBuilder& builder = builder_get();
    m_source = builder.combobox_fixed_add(ROW_NEW);
    m_source->name_set("Source");
    m_source->label_set("Source:");
    m_source->balloon_help_set("Source", "The drive that contains the CD that you wish to rip.", nullptr, 0);
    m_source->feature_button_add("Eject", ripper_command::EJECT, "Eject the CD tray.", 0, nullptr, String());
    m_source->feature_button_add("Load", ripper_command::LOAD, "Close the CD tray.", 0, nullptr, String());

    m_artist = builder.editbox_wide_add(ROW_NEW);
    m_artist->name_set("Artist");
    m_artist->label_set("Artist:");
    m_artist->limit_set(80);
    m_album = builder.editbox_wide_add(ROW_NEW);
    m_album->name_set("Album");
    m_album->label_set("Album:");
    m_album->limit_set(80);
    m_year = builder.editbox_wide_add(ROW_NEW);
    m_year->name_set("Year");
    m_year->label_set("Year:");
    m_year->limit_set(4);
    m_genre = builder.combobox_add(ROW_NEW);
    m_genre->name_set("Genre");
    m_genre->label_set("Genre:");
    m_genre->wide_storage_set();
    // The genre list has no count: ids run up from 0 until genre_name() returns an empty name, so
    // a gap in the names would cut the list short at that point.
    for (int32_t i = 0;; ++i) {
        const String name = SongTagFile::genre_name(i);
        if (name.is_empty())
            break;
        m_genre->entry_add(name, i, String(), 0);
    }

    m_table = builder.table_add(ROW_NEW | ROW_STRETCH_VERTICAL);
    m_table->name_set("Tracks");
    // The columns are addressed by position through the RIP_COLUMN_ constants, so the order of
    // these calls must agree with them. Only the "Rip" boxes are read back into the rows; the text
    // columns are read-only because table_show() rewrites them from the engine.
    m_table->column_checkbox_add("Rip", 0, 0, 1.0);
    m_table->column_text_add("Track", table_column_flag::READ_ONLY_TEXT, 0, 1.0);
    m_table->column_text_add("Title", table_column_flag::WIDE | table_column_flag::READ_ONLY_TEXT, 0, 4.0);
    m_table->column_text_add("Duration", table_column_flag::READ_ONLY_TEXT, 0, 1.0);
    m_table->column_text_add(
        "Destination", table_column_flag::WIDE | table_column_flag::READ_ONLY_TEXT, 0, 4.0);

    m_encoder = builder.combobox_fixed_add(ROW_NEW);
    m_encoder->name_set("Encoder");
    m_encoder->label_set("Encoder:");
    // The entry ids are the engine's own encoder numbers, so fields_collect() and fields_show()
    // pass them across without a translation table.
    m_encoder->entry_add("MP3", RIP_ENCODER_MP3, String(), 0);
    m_encoder->entry_add("FLAC", RIP_ENCODER_FLAC, String(), 0);
    m_encoder->entry_add("WAV", RIP_ENCODER_WAV, String(), 0);
    m_encoder->entry_select_by_id(RIP_ENCODER_MP3);
    m_encoder->balloon_help_set("Encoder", "The encoder used to compress the audio data.", nullptr, 0);
    m_encoder->feature_button_add(
        "Settings", ripper_command::ENCODER_SETTINGS, "Change the encoder settings.", 0, nullptr, String());

    m_destination = new FolderField();
    builder.control_add(m_destination, ROW_NEW);
    m_destination->name_set("Target");
    m_destination->label_set("Destination:");
    m_destination->unicode_set(LIST_TEXT_UTF8); // the history list is saved as UTF-8
    m_destination->limits_set(260, 16);
    m_destination->balloon_help_set(
        "Destination", "The directory where the ripped files are created.", nullptr, 0);

    m_format = builder.history_add(ROW_NEW);
    m_format->name_set("Filename");
    m_format->label_set("Filename format:");
    m_format->unicode_set(LIST_TEXT_UTF8); // the history list is saved as UTF-8
    m_format->limits_set(256, 16);
    m_format->balloon_help_set(
        "Filename Format", "When a ripped file is created, this determines the filename.", nullptr, 0);
    m_format->feature_button_add("Insert", ripper_command::VARIABLE_INSERT,
        "Insert a variable into the filename format.", 0, nullptr, String());

    builder.button_divider_add(ROW_NEW);
    m_rip = builder.button_add(ROW_NEW | ROW_CENTER, "Rip CD");
    m_rip->setup("Rip CD", nullptr, ripper_command::RIP, "Convert the tracks on the CD to files.");
    m_cddb = builder.button_add(0, "FreeDB");
    m_cddb->setup("FreeDB", nullptr, ripper_command::CDDB_SEARCH,
        "Search the FreeDB database for album and track information.");
    m_exit = builder.exit_button_add(0);
    builder.focus_control_set(m_source);
}

// The entries use the same command ids as the buttons, so menu, button and hotkey all end in
// command(). The Help menu is not made here: open_ripper() adds it when a help topic is set.
void CdRipperWindow::menus_build()
{
    using namespace ripper_command;
    Menu* file = m_menu_bar.menu_add(String("&File"), nullptr);
    file->option_add(String("Rip CD"), RIP, nullptr, 0);
    file->option_add(String("Refresh CD"), REFRESH, nullptr, 0);
    file->option_add(String("FreeDB search"), CDDB_SEARCH, nullptr, 0);
    file->separator_add();
    file->option_add(String("E&xit"), EXIT_MENU, nullptr, 0);
    Menu* source = m_menu_bar.menu_add(String("&Source"), nullptr);
    source->option_add(String("Eject tray"), EJECT, nullptr, 0);
    source->option_add(String("Load tray"), LOAD, nullptr, 0);
    source->option_add(String("Source info"), DRIVE_INFO, nullptr, 0);
    Menu* options = m_menu_bar.menu_add(String("&Options"), nullptr);
    options->option_add(String("Ripper options"), OPTIONS, nullptr, 0);
    options->option_add(String("Encoder settings"), ENCODER_SETTINGS, nullptr, 0);
    options->option_add(String("Load defaults"), DEFAULTS_LOAD, nullptr, 0);
    m_menu_bar.window_menu_add();
}

// Replaces the earlier hook; null removes it. A window reads the hook at the moment of each call,
// so a change between the two calls of open_ripper() takes effect on the second.
void cd_ripper_window_hook_set(CdRipperWindowHook hook)
{
    g_hook = hook;
}

// Opens the window and returns whether it still exists at the end. The order matters: the engine's
// settings are read first, because drives_fill() selects the drive they name and fields_show()
// copies them to the controls. The window's own sections follow once it is open.
bool CdRipperWindow::open_ripper(WindowBase* owner)
{
    if (g_hook)
        g_hook(*this, false);
    if (!help_topic.is_empty()) {
        help_topic_set(String(), help_topic);
        Menu* help = m_menu_bar.menu_add(String("&Help"), nullptr);
        help->option_add(String("Help"), ripper_command::HELP, nullptr, 0);
    }
    (void)m_ripper.settings_exchange(true, settings_file);
    drives_fill();
    fields_show();
    if (!DialogWindow::open(owner, String("Rip CD")))
        return false;
    title_set_wide(String(CAPTION));
    window_sections_load();
    show_step();
    wnd::messages_pump();
    // Pumping messages can run a close, so the object or its handle may be gone by now. Nothing
    // below may touch a member before this test has passed.
    if (!is_valid(this) || !has_handle())
        return false;
    timer_set(CD_MEDIA_POLL_MS, TIMER_CD_MEDIA);
    // Without a drive the window would stay empty without a word: the user is told why.
    if (m_source->list_get().count_get() == 0)
        no_drive_report();
    // The test is repeated because the message box above may have let the window close. The flag
    // is cleared before the refresh, so one request leads to one refresh.
    if (m_refresh_on_open && is_valid(this) && has_handle()) {
        m_refresh_on_open = false;
        refresh();
    }
    // The refresh can pump messages as well, so the window is tested again before the hook and for
    // the result.
    if (g_hook && is_valid(this))
        g_hook(*this, true);
    return is_valid(this);
}

// ---- Fields between the controls and the engine ----------------------------------------------------

void CdRipperWindow::fields_collect()
{
    // The alias of a list entry is the device itself; the visible text is only a description made
    // by source_text(). With nothing selected the device becomes empty.
    if (const ListboxEntry* entry = m_source->list_get().current_record_get())
        m_ripper.device = entry->alias;
    else
        m_ripper.device.clear();
    m_ripper.artist = wide_text_of(m_artist);
    m_ripper.album = wide_text_of(m_album);
    m_ripper.year = wide_text_of(m_year);
    m_ripper.genre = wide_text_of(m_genre);
    // An id of zero or less is no encoder, so the engine gets MP3 instead.
    const int32_t encoder = m_encoder->list_get().current_id_get();
    m_ripper.encoder = encoder > 0 ? encoder : RIP_ENCODER_MP3;
    m_ripper.destination_folder = wide_text_of(m_destination);
    m_ripper.filename_format = wide_text_of(m_format);
}

// Copies the engine's fields to the controls. m_showing stays set throughout, because a change
// notice in the middle would collect half-shown fields: after the new artist is set, table_fill()
// would read the old album from its control and overwrite the new one in the engine.
void CdRipperWindow::fields_show()
{
    m_showing = true;
    m_artist->text_set_wide(m_ripper.artist.data_wide());
    m_album->text_set_wide(m_ripper.album.data_wide());
    m_year->text_set_wide(m_ripper.year.data_wide());
    m_genre->text_set_wide(m_ripper.genre.data_wide());
    // An encoder number that is not in the list, for instance from a settings file, falls back to
    // MP3 so that the box is not left without a choice.
    if (!m_encoder->entry_select_by_id(m_ripper.encoder))
        m_encoder->entry_select_by_id(RIP_ENCODER_MP3);
    m_destination->text_set_wide(m_ripper.destination_folder.data_wide());
    m_format->text_set_wide(m_ripper.filename_format.data_wide());
    source_select(m_ripper.device);
    m_showing = false;
}

// Shows a disc from given track lengths and an album record, without reading a drive. The fields
// are collected first because fields_show() writes all of them back: a destination typed a moment
// ago would otherwise be replaced by the engine's older value.
void CdRipperWindow::disc_show(const std::vector<int32_t>& lengths, const CddbAlbum& record)
{
    fields_collect();
    m_ripper.disc_describe(lengths, record);
    fields_show();
    table_show();
}

// Selects the entry whose alias equals the device. With /dev/sr0 and /dev/sr1 in the list and
// "/dev/sr1" wanted, entry 1 is selected. A device that is no longer there falls back to the first
// entry, and an empty list is left alone. The callers hold m_showing, so the selection does not
// start a refresh.
void CdRipperWindow::source_select(const String& device)
{
    ListboxControl& list = m_source->list_get();
    for (int32_t i = 0; i < list.count_get(); ++i)
        if (list.entry_get(i)->alias == device) {
            m_source->entry_select(i);
            return;
        }
    if (list.count_get() > 0)
        m_source->entry_select(0);
}

// Rows and table lines are matched by index, so this must run while the table still shows the
// engine's present rows, before a step that rebuilds them.
void CdRipperWindow::checks_collect()
{
    std::vector<CdRipRow>& rows = m_ripper.rows();
    // The two counts can differ, so only the lines that both have are copied. With 12 rows and an
    // empty table nothing is read and the rows keep their marks.
    const int32_t count = std::min<int32_t>(int32_t(rows.size()), m_table->row_count_get());
    for (int32_t i = 0; i < count; ++i)
        rows[size_t(i)].rip = m_table->cell_checked_get(i, RIP_COLUMN_RIP);
}

// Rebuilds the whole table from the engine's rows. A check box the user changed since the last
// checks_collect() is lost here, so callers that want to keep it collect first.
void CdRipperWindow::table_show()
{
    const std::vector<CdRipRow>& rows = m_ripper.rows();
    m_table->rows_delete_all();
    m_table->row_count_set(int32_t(rows.size()));
    for (int32_t i = 0; i < int32_t(rows.size()); ++i) {
        const CdRipRow& row = rows[size_t(i)];
        m_table->cell_checked_set(i, RIP_COLUMN_RIP, row.rip);
        m_table->cell_text_set(
            i, RIP_COLUMN_TRACK, row.track > 0 ? String(std::to_string(row.track).c_str()) : String());
        m_table->cell_text_set_wide(i, RIP_COLUMN_TITLE, row.title);
        m_table->cell_text_set_wide(i, RIP_COLUMN_DURATION, row.duration);
        m_table->cell_text_set_wide(i, RIP_COLUMN_DESTINATION, row.destination);
    }
    m_table->invalidate();
}

// ---- The CD and the table ----------------------------------------------------------------------------

void CdRipperWindow::drives_fill()
{
    Deque<String> devices;
    cd_devices_list(devices);
    m_showing = true;
    m_source->list_clear();
    for (int32_t i = 0; i < devices.count(); ++i) {
        const String& device = *devices.at(i);
        m_source->entry_add(CdRipper::source_text(device), i, device, 0);
    }
    source_select(m_ripper.device);
    m_showing = false;
}

// Empties the engine first and then shows the result. The check boxes are not collected, since the
// rows they belong to are being dropped.
void CdRipperWindow::clear()
{
    m_ripper.clear();
    fields_show();
    table_show();
}

// The automatic path, used at opening, for a new source, after the tray is loaded and when the
// media watch reports a disc. It runs silently, while the menu command REFRESH calls
// cd_read(false) and the search command cddb_search(false).
void CdRipperWindow::refresh()
{
    clear();
    if (m_ripper.options.auto_cddb)
        cddb_search(true);
    else
        cd_read(true);
}

// Reads the selected drive and rebuilds the table. Only the table is shown again afterwards, not
// the fields. The result is the engine's; the table is refilled on failure too, so it matches
// whatever rows the engine has left.
bool CdRipperWindow::cd_read(bool silent)
{
    fields_collect();
    checks_collect();
    wnd::BusyIndicator busy;
    busy.start();
    // Stops the timer from polling the drive, and so from starting a second read inside this one,
    // should messages be handled during the read.
    m_busy = true;
    const bool read = m_ripper.cd_read(silent);
    m_busy = false;
    busy.stop();
    // The watch is pointed at the drive just used, whether or not the read succeeded, so later
    // polls concern the drive the user sees selected.
    m_watch.device_set(m_ripper.device);
    table_show();
    return read;
}

// Works like cd_read(), but gives the engine a session through which the lookup shows errors,
// pumps messages and lets the user choose between several albums.
bool CdRipperWindow::cddb_search(bool silent)
{
    fields_collect();
    checks_collect();
    wnd::BusyIndicator busy;
    busy.start();
    m_busy = true;
    CddbWindowSession session(*this);
    const bool found = m_ripper.cddb_search(silent, session);
    m_busy = false;
    busy.stop();
    m_watch.device_set(m_ripper.device);
    // The search ran with the busy cursor up: what was pressed meanwhile was pressed at fields that
    // the search result has just filled.
    wnd::input_messages_discard();
    // The fields are rewritten only when an album was found. After a failed or cancelled search
    // the user's own artist, album and titles in the fields stay as typed.
    if (found)
        fields_show();
    table_show();
    return found;
}

// Recomputes the rows after a field has changed, without reading the disc. Both collects come
// first: the engine needs the new fields, and the rows need the current check boxes before
// table_show() redraws them.
void CdRipperWindow::table_fill()
{
    fields_collect();
    checks_collect();
    m_ripper.table_fill();
    table_show();
}

// The fields are collected first so that the engine ejects the drive now selected. Fields and
// table are then shown again to follow the engine's state.
void CdRipperWindow::eject()
{
    fields_collect();
    m_ripper.eject();
    fields_show();
    table_show();
    wnd::input_messages_discard(); // pressed while the drive ejected, at fields now emptied
}

void CdRipperWindow::load()
{
    fields_collect();
    m_busy = true;
    AspiCdDrive drive;
    // The tray is closed through a drive object of its own, not through the engine. If opening
    // fails, load() is not tried, and a failure of either leaves fields and table untouched.
    const bool closed = drive.open(m_ripper.device) && drive.load();
    if (closed) {
        refresh();
        wnd::input_messages_discard(); // pressed while the drive loaded, at fields now refilled
    }
    m_busy = false;
}

// Asks first and changes nothing unless the answer is yes.
void CdRipperWindow::defaults_ask()
{
    if (!::message_box_yes_no(String("Load Defaults"),
            String("Are you sure you want to reset all options and settings, including encoder settings, to "
                   "their defaults?"),
            0, this, message_flags::ICON_QUESTION))
        return;
    fields_collect();
    m_ripper.defaults_load();
    // The defaults must reach the controls before table_fill(), which starts by collecting the
    // controls: in the other order the old values would overwrite the defaults in the engine.
    fields_show();
    table_fill();
}

// While the rip runs, messages are pumped for the progress window: nothing may change the rows the rip
// walks, so the window's own commands, change notices and the media watch wait until it ends.
void CdRipperWindow::rip_all()
{
    fields_collect();
    checks_collect();
    m_busy = true;
    // m_busy holds back the media timer, while m_ripping holds back the commands and change
    // notices and makes close_query() refuse. Both must be set before the engine starts, because
    // it calls back into the window and pumps messages.
    m_ripping = true;
    m_ripper.rip_all();
    // The window may have been destroyed while messages were pumped. In that case no member may be
    // touched, not even to reset the two flags.
    if (!is_valid(this))
        return;
    m_ripping = false;
    m_busy = false;
    fields_show();
    table_show();
}

// Setting the aborted flag is how the request reaches the engine, which reads it through
// is_progress_aborted(). The user has to close the window again after the rip has ended, as the
// refused close is not remembered.
bool CdRipperWindow::close_query(uint32_t flags)
{
    // Closing while ripping aborts the rip; the window stays until the rip has ended.
    if (m_ripping) {
        progress_window_aborted_set(true);
        return false;
    }
    return DialogWindow::close_query(flags);
}

// ---- Commands and notices ------------------------------------------------------------------------------

bool CdRipperWindow::command(int32_t id, os::LParam argument)
{
    using namespace ripper_command;
    // The command is swallowed, reported as handled but not run. The test relies on the numeric
    // order of the ids: a new command that must wait for the rip needs a value between EJECT and
    // DRIVES_FILL.
    if (m_ripping && id >= EJECT && id <= DRIVES_FILL)
        return true;
    switch (id) {
    case EJECT:
        eject();
        return true;
    case LOAD:
        load();
        return true;
    case ENCODER_SETTINGS:
        // The encoder choice is copied to the engine before the dialog opens, so that the dialog
        // works with the encoder now selected and not with the one of the last step.
        fields_collect();
        encoder_settings_show(*this, m_ripper);
        return true;
    case VARIABLE_INSERT:
        variable_insert(*this, *m_format);
        return true;
    case DEFAULTS_LOAD:
        defaults_ask();
        return true;
    case RIP:
        rip_all();
        return true;
    case CDDB_SEARCH:
        cddb_search(false);
        return true;
    case OPTIONS:
        ripper_options_show(*this, m_ripper);
        return true;
    case DRIVE_INFO:
        fields_collect();
        drive_info_show(*this, m_ripper);
        return true;
    case REFRESH:
        // Unlike refresh(), this reads the disc without a FreeDB search, whatever the auto_cddb
        // option says, and without the silent flag.
        clear();
        cd_read(false);
        return true;
    case DRIVES_FILL:
        drives_fill();
        return true;
    case EXIT_MENU:
        close();
        return true;
    default:
        return DialogWindow::command(id, argument);
    }
}

// The rip and FreeDB buttons send the id they were set up with through command(), so they act
// exactly like their menu entries and meet the same test for a running rip.
bool CdRipperWindow::button_pressed(Control* control)
{
    if (control == m_rip || control == m_cddb) {
        command(static_cast<ButtonControl*>(control)->command_get(BUTTON_CLICK), 0);
        return true;
    }
    if (control == m_exit) {
        close();
        return true;
    }
    return DialogWindow::button_pressed(control);
}

// The base class sees the notice first in every case. A new source means another disc and a full
// refresh; the other lists only affect the computed rows, so refilling the table is enough.
void CdRipperWindow::dropdown_choice_changed(Control* control, int32_t choice)
{
    DialogWindow::dropdown_choice_changed(control, choice);
    // While the window fills its own controls, or a rip walks the rows, a notice must not collect
    // fields or rebuild rows.
    if (m_showing || m_ripping)
        return;
    if (control == m_source)
        refresh();
    else if (control == m_encoder || control == m_destination || control == m_format || control == m_genre)
        table_fill();
}

// Typing refills the table at each change, so the destination column follows the text. Genre,
// destination and format appear here and in dropdown_choice_changed() because they can be typed as
// well as picked.
void CdRipperWindow::editbox_changed(Control* control)
{
    DialogWindow::editbox_changed(control);
    if (m_showing || m_ripping)
        return;
    if (control == m_artist || control == m_album || control == m_year || control == m_genre
        || control == m_destination || control == m_format)
        table_fill();
}

void CdRipperWindow::layout()
{
    // The fields start in one column: every label takes the widest label's room.
    if (!m_labels_aligned) {
        EditboxControl* const boxes[]
            = { m_source, m_artist, m_album, m_year, m_genre, m_encoder, m_destination, m_format };
        int32_t widest = 0;
        for (EditboxControl* box : boxes)
            widest = std::max(widest, box->label_width_get());
        if (widest > 0) {
            for (EditboxControl* box : boxes)
                box->label_width = widest;
            m_labels_aligned = true;
        }
    }
    DialogWindow::layout();
}

// Other timers belong to the base class. For the media timer m_busy is tested first, so the drive
// is not even polled while it is in use.
void CdRipperWindow::timer(uint32_t id)
{
    if (id != TIMER_CD_MEDIA) {
        DialogWindow::timer(id);
        return;
    }
    // A disc put into the selected drive refreshes the window, unless the window is reading or closing
    // the tray itself.
    if (!m_busy && m_watch.poll())
        refresh();
}

// "ripper.ini" holds, in this order, the window's place and its own settings ("Window"), the controls'
// values with the history lists of the destination and the file-name format ("ControlGlobals"), and
// the engine's sections. The first two are loaded once the window is open; a missing file changes
// nothing.
void CdRipperWindow::window_sections_load()
{
    if (!file_exists_wide(settings_file))
        return;
    INI_Archive archive;
    archive.file_set_wide(settings_file);
    archive.storing_set(false);
    window_sections_exchange(archive);
}

// One routine serves both directions, so reading and writing cannot drift apart in names or order.
// The archive's storing flag decides, and only the window's place needs separate calls for the
// two.
void CdRipperWindow::window_sections_exchange(INI_Archive& archive)
{
    archive.enter_path("Window");
    if (archive.is_storing())
        (void)position_save(archive, String());
    else
        (void)position_load(archive, String());
    window_options_exchange(archive);
    // A history list is one value of several lines: escaped, so that it stays on its line of the file.
    archive.enter_path("ControlGlobals");
    // Escaping is switched off again because settings_save() passes the same archive on to the
    // engine, whose sections are written without it.
    archive.escape_set(true);
    controls_exchange(archive);
    archive.escape_set(false);
}

// The settings go into a new file beside the old one, which then takes the old one's place: the
// sections keep their order whatever the old file held, and a save that breaks off leaves the old file.
// Where no such file can be made, the old file is written in place.
void CdRipperWindow::settings_save()
{
    fields_collect();
    m_destination->text_commit();
    m_format->text_commit();
    // An empty name means that no file could be made beside the settings file. The archive then
    // points at the real file, and the first pass is already the whole save.
    const String fresh = temp_file_beside_get_wide(settings_file);
    INI_Archive archive;
    archive.file_set_wide(fresh.is_empty() ? settings_file : fresh);
    archive.storing_set(true);
    window_sections_exchange(archive);
    m_ripper.options_exchange(archive);
    // Reached with the real file written, or with the new file now in its place. Otherwise the
    // replacement failed: the new file is removed and everything is written a second time,
    // straight into the settings file.
    if (fresh.is_empty() || file_replace_wide(settings_file, fresh, nullptr, 0))
        return;
    (void)file_delete_wide(fresh, 0);
    archive.file_set_wide(settings_file);
    window_sections_exchange(archive);
    m_ripper.options_exchange(archive);
}

// The timer goes first so that no poll can start a refresh during the save. The handle is tested
// because the window can get here without one.
void CdRipperWindow::on_close()
{
    if (has_handle())
        timer_kill(TIMER_CD_MEDIA);
    settings_save();
    DialogWindow::on_close();
}

// ---- What the engine asks ---------------------------------------------------------------------------

void CdRipperWindow::no_drive_report()
{
    message_box_show_wide(String(CAPTION),
        String(u"No CD drive was found.\r\n\r\nRip CD reads audio CDs from the computer's CD and DVD drives "
               u"(/dev/sr0 and on).  Connect a drive, or make sure that you may read it, and open Rip "
               u"CD again."),
        0, this, message_flags::ICON_WARNING);
}

void CdRipperWindow::error_show(const String& text)
{
    message_box_show_wide(String(u"Error"), text, 0, this, message_flags::ICON_ERROR);
}

// Reports at the destination field itself instead of in a general error box, since that is the
// field the user has to correct.
void CdRipperWindow::destination_error_show(const String& text)
{
    control_error_report_wide(m_destination, text, String(), message_flags::ICON_ERROR);
}

// The answers are numbered in the order of the list: Continue is 0 and Cancel is 1. Only 0 lets
// the rip overwrite files, so dismissing the question counts as a refusal.
bool CdRipperWindow::overwrite_confirm(const String& list)
{
    LongMessageWindow question;
    question.answers_from_list({ String("Continue"), String("`Cancel") });
    const int32_t answer = question.run_wide(this, String(CAPTION),
        String(
            u"The following destination files already exist.  Do you wish to continue?  These files will be "
            u"overwritten."),
        list, message_flags::CANCELLABLE | message_flags::ICON_WARNING);
    return answer == 0;
}

void CdRipperWindow::progress_open()
{
    progress_window_open(this, String("Rip CD"), String("Ripping..."), nullptr, 0);
    // Lets the new window be drawn before the engine starts work that may keep the thread busy.
    wnd::messages_pump();
}

void CdRipperWindow::progress_text_set(const String& text, const String& second_text)
{
    // The progress window may not exist, in which case the texts are dropped. Messages are pumped
    // either way, which gives a click on its cancel button or a close of the ripper window the
    // chance to be seen.
    if (ProgressWindow* window = progress_window_get()) {
        window->text_set_wide(text);
        window->subtext_set_wide(second_text);
    }
    wnd::messages_pump();
}

// The result of the update is ignored, because the engine asks for an abort separately through
// is_progress_aborted().
void CdRipperWindow::progress_bar_set(double fraction)
{
    (void)progress_window_update(fraction);
}

bool CdRipperWindow::is_progress_aborted()
{
    return progress_window_aborted_get();
}

void CdRipperWindow::progress_close()
{
    progress_window_close();
}

void CdRipperWindow::visualizer_show(const uint8_t* data, int64_t bytes, const char* stage)
{
    audio_visualizer_show(*this, data, bytes, stage);
}

void CdRipperWindow::folder_explore(const String& folder)
{
    (void)folder_explore_checked(this, folder, 0);
}

// Shows the summary with the log below it and turns the button number into an answer. The caller
// carries out the eject or the exploring; nothing is done here but asking.
RipReportAnswer CdRipperWindow::report_show(
    const String& summary, const String& log, bool warning, bool can_explore)
{
    LongMessageWindow report;
    std::vector<String> answers { String("`Eject~!~Eject the CD tray.") };
    if (can_explore)
        answers.push_back(String("E`xplore~!~Open the destination folder in the file manager."));
    answers.push_back(String("`OK"));
    report.answers_from_list(answers);
    const Rect screen = work_area_get();
    // The middle half of the work area in both directions. For an area of 1920 by 1080 at 0,0 the
    // window spans 480 to 1440 across and 270 to 810 down.
    report.position_set(Rect { screen.left + screen.width() / 4, screen.top + screen.height() / 4,
        screen.left + screen.width() * 3 / 4, screen.top + screen.height() * 3 / 4 });
    const uint32_t icon = warning ? message_flags::ICON_WARNING : message_flags::ICON_INFORMATION;
    const int32_t answer
        = report.run_wide(this, String(CAPTION), summary, log, message_flags::CANCELLABLE | icon);
    if (answer == 0)
        return RipReportAnswer::Eject;
    // Button 1 is Explore only when that button was added. Without it the list is Eject, OK, so 1
    // means OK and must fall through to Close; with it OK is 2.
    if (answer == 1 && can_explore)
        return RipReportAnswer::Explore;
    return RipReportAnswer::Close;
}

// True only for the first button. Any other result, including a dismissed question, keeps jitter
// detection on.
bool CdRipperWindow::jitter_off_ask(int32_t total_rips)
{
    const std::string text = "So far you have ripped " + std::to_string(total_rips)
        + " tracks, and no problems with CDROM jitter have been detected.  Chances are your drive does not "
          "suffer from jitter.\r\n\r\nWould you like to turn off jitter detection to improve ripping speed?";
    return message_box_choose(String(CAPTION), String(text.c_str()),
               { String("Disable Jitter Detection"), String("Keep Jitter Detection") }, 0, this,
               message_flags::ICON_QUESTION)
        == 0;
}

void CdRipperWindow::jitter_off_told()
{
    message_box_show(String("Rip CD"),
        String(
            "Jitter detection has been turned off.  In the future, if tracks are not ripping correctly, try "
            "turning it back on (Options menu > Rip Options)."),
        0, this, message_flags::ICON_INFORMATION);
}

void CdRipperWindow::messages_pump()
{
    wnd::messages_pump();
}

// ---- What the CDDB lookup asks ---------------------------------------------------------------------------

void CddbWindowSession::error_show(const String& text)
{
    message_box_show(String("CDDB"), text, 0, &m_window, message_flags::ICON_ERROR);
}

void CddbWindowSession::messages_pump()
{
    wnd::messages_pump();
}

// Returns the index of the chosen entry in the lookup's own order, or -1 when the user cancels.
// The copy keeps that order, so the index fits the original list as well.
int32_t CddbWindowSession::album_choose(const char* caption, const char* text, const Deque<String>& entries)
{
    // The lookup's list is only read here; the container gives its elements through non-const access.
    Deque<String>& readable = const_cast<Deque<String>&>(entries);
    std::vector<String> list;
    for (int32_t i = 0; i < readable.count(); ++i)
        list.push_back(*readable.at(i));
    int32_t chosen = -1;
    if (!list_choice_show(&m_window, String(caption), String(text), list, chosen))
        return -1;
    return chosen;
}
