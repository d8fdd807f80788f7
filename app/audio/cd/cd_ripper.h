#pragma once

#include "app/audio/cd/cd_drive.h"
#include "app/audio/cd/cddb.h"
#include "app/audio/cd/cdrom_toc.h"
#include "framework/containers/deque.h"
#include "framework/core/byte_stream.h"
#include "framework/core/string.h"

#include <cstdint>
#include <vector>

class CdTrackReader;
class SettingsArchive;

// Encoder ids of the ripper's encoder list.
inline constexpr int32_t RIP_ENCODER_WAV = 1;
inline constexpr int32_t RIP_ENCODER_MP3 = 2;
inline constexpr int32_t RIP_ENCODER_FLAC = 3;

// Answers of the end-of-run report.
enum class RipReportAnswer { Close, Eject, Explore };

// What the ripper needs of the window around it: boxes, the progress window, the visualizer, the file
// manager. The base shows nothing, never aborts and answers "Continue" to the overwrite question, so the
// ripper runs headless (tests, command-line jobs).
class CdRipperHost {
public:
    virtual ~CdRipperHost() = default;
    virtual void error_show(const String& text) { }
    virtual void destination_error_show(const String& text) { }
    virtual bool overwrite_confirm(const String& list) { return true; }
    virtual void progress_open() { }
    virtual void progress_text_set(const String& text, const String& second_text) { }
    virtual void progress_bar_set(double fraction) { }
    virtual bool is_progress_aborted() { return false; }
    virtual void progress_close() { }
    virtual void visualizer_show(const uint8_t* data, int64_t bytes, const char* stage) { }
    virtual void folder_explore(const String& folder) { }
    virtual RipReportAnswer report_show(
        const String& summary, const String& log, bool warning, bool can_explore)
    {
        return RipReportAnswer::Close;
    }
    virtual bool jitter_off_ask(int32_t total_rips) { return false; }
    virtual void jitter_off_told() { }
    virtual void messages_pump() { }
};

// The options the ripper keeps in "ripper.ini" (section and key names in cd_ripper.cpp).
struct CdRipperOptions {
    int32_t speed_limit = 0; // times 1X; 0 = none
    bool jitter = true;
    bool auto_cddb = true;
    bool auto_explore = false;
    bool auto_eject = false;
    bool verify = true;
    bool remove_spikes = true;
    bool visualize_before = false;
    bool visualize_after = false;
    int32_t total_rips = 0;
    bool jitter_prompt_done = false;
    int32_t mp3_bitrate = 320;
    int32_t mp3_stereo = 1;
    int32_t mp3_bitmode = -1;
    int32_t mp3_quality = 0;
    int32_t mp3_vbr_quality = 0;
    bool mp3_compatibility = false;
};

// One row of the track table.
struct CdRipRow {
    bool rip = true;
    int32_t track = 0;
    String title; // UTF-16
    String duration; // "m:ss"
    String destination; // UTF-16 path
};

// The CD ripper's engine: the album fields, the track table with its file names, and ripping the
// checked rows through the reader, the optional second pass, verification and spike filter, and the
// WAV, MP3 or FLAC encoder, with the log of the run. Texts and paths are UTF-16. Runs on one thread;
// each track's reader thread is started and stopped inside track_rip.
class CdRipper {
public:
    explicit CdRipper(CdRipperHost& host);
    ~CdRipper();
    CdRipper(const CdRipper&) = delete;
    CdRipper& operator=(const CdRipper&) = delete;

    // ---- Fields (the window's controls) ----
    String device; // "/dev/sr0"
    String artist;
    String album;
    String year; // up to 4 characters of text
    String genre;
    int32_t encoder = RIP_ENCODER_MP3;
    String destination_folder;
    String filename_format;
    CdRipperOptions options;
    CddbSettings cddb;

    static int32_t spike_threshold(); // process-wide, 1,000 .. 32,000
    static void spike_threshold_set(int32_t value);
    static const char* DEFAULT_FILENAME_FORMAT;

    // ---- The CD and the table ----
    void clear();
    bool cd_read(bool silent);
    bool cddb_search(bool silent, CddbSession& session);
    void album_apply(const CddbAlbum& record);
    // A disc given by the caller instead of read from a drive (the documentation pictures): one audio
    // track per length (in frames, 75 a second), each placed after the one before, then the album.
    void disc_describe(const std::vector<int32_t>& lengths, const CddbAlbum& record);
    void table_fill();
    void row_fill(int32_t track, const String& title);
    String file_name_build(int32_t track, const String& title) const;
    void defaults_load();
    void eject();
    // The source list's text of a drive: "/dev/sr0: " and its vendor, product and revision.
    static String source_text(const String& device);
    // The drive report of the selected drive. False with an empty error when the drive cannot be
    // opened (nothing is shown), or with the error box's text when its capabilities cannot be read.
    bool drive_info(String& report, String& error);

    // ---- "ripper.ini" ----
    // Loads or saves the fields and options in sections "Settings", "RipOptions", "Other" and "MP3".
    // Loading from a file that does not exist returns false and changes nothing.
    bool settings_exchange(bool loading, const String& ini_path);
    // The same sections through an archive the caller has opened (after sections of its own).
    void options_exchange(SettingsArchive& archive);
    static String settings_path(); // "ripper.ini" in the user's framework folder

    bool is_cd_read() const { return m_cd_read; }
    const CDROM_TOC& toc() const { return m_toc; }
    std::vector<CdRipRow>& rows() { return m_rows; }

    // ---- Ripping ----
    void rip_all();
    bool track_rip(CdRipRow& row);
    bool progress_report(int64_t done, int64_t total);

    const String& log() const { return m_log; }
    const String& summary() const { return m_summary; }
    const Deque<String>& created_files() const { return m_created; }
    int64_t bytes_processed() const { return m_bytes_processed; }
    int32_t run_jitter_errors() const { return m_jitter_errors; }
    int32_t run_jitter_corrections() const { return m_jitter_corrections; }

    // Replaces spikes (a sample at least T above or below both neighbours) by the mean of its
    // neighbours, in 16-bit stereo data; the number replaced.
    static int32_t spikes_remove(uint8_t* data, int64_t bytes, int32_t threshold);

private:
    bool encode(ByteReader& source, int64_t bytes, const CdRipRow& row);
    bool wav_encode(ByteReader& source, int64_t bytes, const String& destination);
    bool mp3_encode(ByteReader& source, int64_t bytes, const CdRipRow& row);
    bool flac_encode(ByteReader& source, int64_t bytes, const CdRipRow& row);
    void tags_apply(const CdRipRow& row);
    bool pass_copy(CdTrackReader& reader, const String& temporary, bool& aborted);
    bool verify_pass(
        const CdRipRow& row, const String& first, const String& second, bool& use_second, bool& aborted);
    void log_append(const String& text);
    void stage_set(double base, double span);
    void progress_text(const char16_t* format, int32_t track);

    CdRipperHost& m_host;
    AspiCdDrive m_drive;
    CDROM_TOC m_toc {};
    bool m_cd_read = false;
    CddbAlbum m_album;
    std::vector<CdRipRow> m_rows;
    String m_log;
    String m_summary;
    Deque<String> m_created;
    int64_t m_bytes_processed = 0;
    int64_t m_elapsed_ms = 0;
    int32_t m_jitter_errors = 0;
    int32_t m_jitter_corrections = 0;
    double m_track_offset = 0;
    double m_track_share = 1;
    double m_stage_base = 0;
    double m_stage_span = 1;
    bool m_aborted = false;
};
