#pragma once
// The CD ripper's window: the drive, the album fields, the track table, the encoder, the destination and
// the file-name format, with the menus and the three large buttons. The engine (CdRipper) keeps the
// data and rips; this window shows it, answers the engine's questions with message and progress
// windows, and keeps the list of files the rips created for the caller. It runs on the main thread.

#include "app/audio/cd/cd_media_watch.h"
#include "app/audio/cd/cd_ripper.h"
#include "app/audio/cd/cddb.h"
#include "framework/dialogs/builder/dialog_window.h"
#include "framework/window/menu.h"

#include <cstdint>

class ButtonControl;
class ComboboxControl;
class EditboxControl;
class FolderField;
class HistoryCombobox;
class INI_Archive;
class TableControl;

// Command ids of the ripper window.
namespace ripper_command {
inline constexpr int32_t EJECT = 100;
inline constexpr int32_t LOAD = 101;
inline constexpr int32_t ENCODER_SETTINGS = 102;
inline constexpr int32_t VARIABLE_INSERT = 103;
inline constexpr int32_t DEFAULTS_LOAD = 104;
inline constexpr int32_t RIP = 105;
inline constexpr int32_t CDDB_SEARCH = 106;
inline constexpr int32_t OPTIONS = 107;
inline constexpr int32_t DRIVE_INFO = 108;
inline constexpr int32_t REFRESH = 109;
inline constexpr int32_t DRIVES_FILL = 110;
inline constexpr int32_t EXIT_MENU = 11140;
inline constexpr int32_t HELP = 11377;
} // namespace ripper_command

// Columns of the track table.
inline constexpr int32_t RIP_COLUMN_RIP = 0;
inline constexpr int32_t RIP_COLUMN_TRACK = 1;
inline constexpr int32_t RIP_COLUMN_TITLE = 2;
inline constexpr int32_t RIP_COLUMN_DURATION = 3;
inline constexpr int32_t RIP_COLUMN_DESTINATION = 4;

inline constexpr uint32_t TIMER_CD_MEDIA = 100;

// A hook tests use to drive the window its caller runs: called as open_ripper begins (opened false,
// before the settings are read) and once the window is open and has read the CD (opened true).
class CdRipperWindow;
using CdRipperWindowHook = void (*)(CdRipperWindow& window, bool opened);
void cd_ripper_window_hook_set(CdRipperWindowHook hook);

class CdRipperWindow;

// The CDDB lookup's side of the window: its errors in a box captioned "CDDB", the choice among several
// albums in a list.
class CddbWindowSession : public CddbSession {
public:
    explicit CddbWindowSession(CdRipperWindow& window)
        : m_window(window)
    {
    }
    void error_show(const String& text) override;
    int32_t album_choose(const char* caption, const char* text, const Deque<String>& entries) override;
    void messages_pump() override;

private:
    CdRipperWindow& m_window;
};

class CdRipperWindow : public DialogWindow, public CdRipperHost {
public:
    CdRipperWindow();
    ~CdRipperWindow() override;

    // Opens the window (owned by the owner when one is given) with the settings of "ripper.ini",
    // fills the drive list and, the first time, reads the CD. The caller then runs it (run()) and
    // afterwards reads created_files().
    bool open_ripper(WindowBase* owner);
    // The help topic the Help menu opens; without one the window has no Help menu.
    String help_topic;

    CdRipper& ripper() { return m_ripper; }
    const Deque<String>& created_files() const { return m_ripper.created_files(); }
    // Where the window keeps its settings (the user's "ripper.ini" unless a caller chose another).
    String settings_file;

    // ---- The window's operations ----
    void refresh() override;
    void clear();
    bool cd_read(bool silent);
    bool cddb_search(bool silent);
    void table_fill();
    void drives_fill();
    // Tells the user that no CD drive was found.
    void no_drive_report();
    // Copies the controls into the engine's fields, and the engine's fields into the controls.
    void fields_collect();
    void fields_show();
    // Shows a disc given by the caller (CdRipper::disc_describe) in the fields and the table.
    void disc_show(const std::vector<int32_t>& lengths, const CddbAlbum& record);

    // ---- Controls (found by the tests as well) ----
    ComboboxControl* source_list() const { return m_source; }
    EditboxControl* artist_field() const { return m_artist; }
    EditboxControl* album_field() const { return m_album; }
    EditboxControl* year_field() const { return m_year; }
    ComboboxControl* genre_list() const { return m_genre; }
    TableControl* track_table() const { return m_table; }
    ComboboxControl* encoder_list() const { return m_encoder; }
    FolderField* destination_field() const { return m_destination; }
    HistoryCombobox* format_field() const { return m_format; }
    ButtonControl* rip_button() const { return m_rip; }
    ButtonControl* cddb_button() const { return m_cddb; }
    ButtonControl* exit_button() const { return m_exit; }

    // ---- Operations of the dialog window ----
    bool command(int32_t id, os::LParam argument) override;
    bool button_pressed(Control* control) override;
    void dropdown_choice_changed(Control* control, int32_t choice) override;
    void editbox_changed(Control* control) override;
    void layout() override;
    void timer(uint32_t id) override;
    bool close_query(uint32_t flags) override;
    void on_close() override;

    // ---- What the engine asks of its window ----
    void error_show(const String& text) override;
    void destination_error_show(const String& text) override;
    bool overwrite_confirm(const String& list) override;
    void progress_open() override;
    void progress_text_set(const String& text, const String& second_text) override;
    void progress_bar_set(double fraction) override;
    bool is_progress_aborted() override;
    void progress_close() override;
    void visualizer_show(const uint8_t* data, int64_t bytes, const char* stage) override;
    void folder_explore(const String& folder) override;
    RipReportAnswer report_show(
        const String& summary, const String& log, bool warning, bool can_explore) override;
    bool jitter_off_ask(int32_t total_rips) override;
    void jitter_off_told() override;
    void messages_pump() override;

private:
    void controls_build();
    void menus_build();
    void table_show();
    void checks_collect();
    void rip_all();
    void eject();
    void load();
    void defaults_ask();
    void settings_save();
    void window_sections_load();
    void window_sections_exchange(INI_Archive& archive);
    void source_select(const String& device);

    CdRipper m_ripper { *this };
    CdMediaWatch m_watch;
    MenuBar m_menu_bar;
    bool m_busy = false;
    bool m_ripping = false;
    bool m_refresh_on_open = true;
    bool m_labels_aligned = false;
    bool m_showing = false; // the controls are being filled: their change notices are not the user's
    ComboboxControl* m_source = nullptr;
    EditboxControl* m_artist = nullptr;
    EditboxControl* m_album = nullptr;
    EditboxControl* m_year = nullptr;
    ComboboxControl* m_genre = nullptr;
    TableControl* m_table = nullptr;
    ComboboxControl* m_encoder = nullptr;
    FolderField* m_destination = nullptr;
    HistoryCombobox* m_format = nullptr;
    ButtonControl* m_rip = nullptr;
    ButtonControl* m_cddb = nullptr;
    ButtonControl* m_exit = nullptr;
};
