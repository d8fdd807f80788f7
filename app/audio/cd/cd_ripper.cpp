// The ripper's table of tracks and its file names, the album fields and "ripper.ini".
#include "app/audio/cd/cd_ripper.h"

#include "app/audio/cd/cd_drive_report.h"
#include "app/audio/cd/cd_ripper_internal.h"
#include "framework/core/format.h"
#include "framework/core/number_text.h"
#include "framework/os/utf.h"
#include "framework/persistence/ini_archive.h"
#include "framework/platform/file_operations.h"
#include "framework/platform/folders.h"
#include "framework/platform/last_error.h"
#include "framework/platform/path.h"

#include <algorithm>
#include <atomic>
#include <cstdlib>
#include <string>
#include <unistd.h>

using namespace cd_ripper_internal;

namespace {

constexpr int32_t DEFAULT_SPIKE_THRESHOLD = 6000;
// Used when neither the destination nor a folder above it reports a limit of its own.
constexpr int32_t NAME_LIMIT_DEFAULT = 255;

// One value for the whole process, shared by every CdRipper; atomic so that it can be read and set
// from different threads.
std::atomic<int32_t> g_spike_threshold { DEFAULT_SPIKE_THRESHOLD };

// The search goes on behind the inserted text, so a replacement that contains `from` is not
// expanded again and the loop ends. `from` must not be empty.
void replace_all(std::u16string& text, const std::u16string& from, const std::u16string& to)
{
    for (size_t at = text.find(from); at != std::u16string::npos; at = text.find(from, at + to.size()))
        text.replace(at, from.size(), to);
}

// A text from outside (CDDB, the fields) as part of a file name: it may not add folders, and the
// Song Table's path separator ';' and line breaks are left out.
std::u16string value_for_name(const String& value)
{
    std::u16string out;
    for (char16_t c : u16_of(value)) {
        if (c == u'/' || c == u'\\')
            out.push_back(u'-');
        else if (c != u';' && c >= 0x20)
            out.push_back(c);
    }
    return out;
}

// Leading dots would make "." and ".." or a hidden file: they become '_'.
void leading_dots_replace(std::u16string& part)
{
    for (size_t i = 0; i < part.size() && part[i] == u'.'; ++i)
        part[i] = u'_';
}

// Cuts a name to `limit` bytes of UTF-8 without splitting a character.
void cut_to_bytes(std::u16string& part, size_t limit)
{
    // The size is measured again after each character because UTF-16 units take one to three bytes
    // in UTF-8. When the unit removed was the second half of a surrogate pair, the first half now
    // at the end goes too. A limit of 0 empties the name.
    while (!part.empty() && os::utf16_to_utf8(part).size() > limit) {
        part.pop_back();
        if (!part.empty() && part.back() >= 0xD800 && part.back() <= 0xDBFF)
            part.pop_back();
    }
}

// The destination may not exist yet, and pathconf fails for a missing path, so the last part is
// dropped until a folder answers: "/home/u/Music/New" is followed by "/home/u/Music". The walk
// stops before the root and then falls back to the default.
size_t name_limit_of(const String& folder)
{
    std::string path = os::utf16_to_utf8(u16_of(folder));
    while (!path.empty()) {
        const long limit = pathconf(path.c_str(), _PC_NAME_MAX);
        if (limit > 0)
            return size_t(limit);
        const size_t slash = path.find_last_of('/');
        if (slash == std::string::npos || slash == 0)
            break;
        path.erase(slash);
    }
    return NAME_LIMIT_DEFAULT;
}

// The result includes the dot, and its length is taken off the room for the name. An unknown
// encoder gives a file name with no extension.
const char16_t* extension_of(int32_t encoder)
{
    switch (encoder) {
    case RIP_ENCODER_WAV:
        return u".wav";
    case RIP_ENCODER_MP3:
        return u".mp3";
    case RIP_ENCODER_FLAC:
        return u".flac";
    default:
        return u"";
    }
}

String default_destination()
{
    // An empty HOME is treated like a missing one, which gives "/tmp/Music" rather than "/Music"
    // at the root.
    const char* home = std::getenv("HOME");
    return wide_of(os::utf8_to_utf16(std::string(home && *home ? home : "/tmp") + "/Music"));
}

} // namespace

// Folders are separated by '/' as the system separates them; a format stored with '\' (as the program
// wrote it on Windows) is read with '/' in its place.
const char* CdRipper::DEFAULT_FILENAME_FORMAT = "[artist]/[album] ([year])/[track] - [title]";

// Constructing a ripper also puts the process-wide spike threshold back to its default, so stored
// settings have to be loaded afterwards.
CdRipper::CdRipper(CdRipperHost& host)
    : m_host(host)
{
    filename_format = wide_of(os::utf8_to_utf16(DEFAULT_FILENAME_FORMAT));
    destination_folder = default_destination();
    spike_threshold_set(DEFAULT_SPIKE_THRESHOLD);
}

CdRipper::~CdRipper() = default;

int32_t CdRipper::spike_threshold()
{
    return g_spike_threshold.load();
}

void CdRipper::spike_threshold_set(int32_t value)
{
    // Values outside the range are moved to its nearest end: 50 becomes 1000 and 40000 becomes
    // 32000.
    g_spike_threshold = std::clamp(value, 1000, 32000);
}

// Resets the format, encoder, options and spike threshold, but keeps the source device, the CDDB
// settings and a destination that is already set. The rows are not rebuilt, so their destinations
// follow the new format and encoder only after the next table_fill.
void CdRipper::defaults_load()
{
    filename_format = wide_of(os::utf8_to_utf16(DEFAULT_FILENAME_FORMAT));
    encoder = RIP_ENCODER_MP3;
    if (destination_folder.is_empty())
        destination_folder = default_destination();
    // The count of rips is a running total rather than a preference, so it is carried across the
    // reset.
    const int32_t total = options.total_rips;
    options = CdRipperOptions();
    options.total_rips = total;
    spike_threshold_set(DEFAULT_SPIKE_THRESHOLD);
}

// ---- The CD and the table --------------------------------------------------------------------------

void CdRipper::clear()
{
    m_cd_read = false;
    m_album.valid = false;
    artist.clear();
    album.clear();
    genre.clear();
    year.clear();
    m_rows.clear();
}

bool CdRipper::cd_read(bool silent)
{
    // The old album is dropped first; otherwise table_fill would give the new disc the titles of
    // the previous one.
    m_album.valid = false;
    m_cd_read = false;
    if (device.is_empty())
        return false;
    bool ok = m_drive.open(device) && m_drive.address_ensure();
    if (ok) {
        (void)m_drive.timeout_set(30);
        ok = m_drive.toc_read(m_toc);
    }
    if (!ok) {
        // The error text is fetched before anything else runs that might replace it, and even in
        // silent mode, where it is not shown.
        const String reason = last_error_text_get_wide();
        if (!silent)
            m_host.error_show(string_format_wide(u"Unable to read the CD.\r\n\r\n%s", reason.data_wide()));
        m_rows.clear();
        return false;
    }
    m_cd_read = true;
    table_fill();
    return true;
}

// The disc is read first because the lookup works from its table of contents. That read already
// fills the rows with "Track1", "Track2" and so on, so a failed lookup leaves a usable table with
// plain titles.
bool CdRipper::cddb_search(bool silent, CddbSession& session)
{
    if (!cd_read(silent))
        return false;
    m_host.messages_pump();
    CddbAlbum record;
    if (!cddb_lookup(session, m_toc, record, silent, cddb))
        return false;
    album_apply(record);
    return true;
}

// The fields must be set before table_fill, since file_name_build takes artist, album, year and
// genre from them and not from the record. A year of 0 means unknown and becomes an empty text.
void CdRipper::album_apply(const CddbAlbum& record)
{
    m_album = record;
    artist = wide_of_utf8(record.artist);
    album = wide_of_utf8(record.album);
    genre = wide_of_utf8(record.genre);
    year = record.year ? string_from_int_wide(record.year) : String();
    table_fill();
}

void CdRipper::disc_describe(const std::vector<int32_t>& lengths, const CddbAlbum& record)
{
    // A CD has at most 99 tracks; further lengths are ignored.
    const size_t count = std::min(lengths.size(), size_t(99));
    m_toc = CDROM_TOC {};
    m_toc.FirstTrack = 1;
    m_toc.LastTrack = uint8_t(count);
    int32_t frame = 150; // the lead-in
    // Runs one step past the tracks to write the lead-out entry, numbered 0xAA, whose address
    // marks the end of the last track. Lengths of 300 and 450 frames put the tracks at 150 and 450
    // and the lead-out at 900. A negative length counts as 0, so addresses never go backwards.
    for (size_t i = 0; i <= count; ++i) {
        TRACK_DATA& entry = m_toc.TrackData[i];
        entry.Control_Adr = 0x10;
        entry.TrackNumber = i < count ? uint8_t(i + 1) : uint8_t(0xAA);
        CDROM_TOC::address_set(entry, frame);
        if (i < count)
            frame += std::max(lengths[i], 0);
    }
    // The length field counts the bytes after itself, high byte first: two for the first and last
    // track numbers and eight for each entry, lead-out included. Two tracks give 2 + 8 * 3 = 26.
    const int32_t length = 2 + 8 * int32_t(count + 1);
    m_toc.Length[0] = uint8_t(length >> 8);
    m_toc.Length[1] = uint8_t(length);
    m_rows.clear();
    // row_fill ignores every track while this is false, so it has to be set before the album is
    // applied.
    m_cd_read = true;
    album_apply(record);
}

// Titles come from the album when there is a valid one, otherwise from the track numbers. Rows are
// updated in place rather than rebuilt, so the user's choice of which tracks to rip survives a
// refill.
void CdRipper::table_fill()
{
    if (m_album.valid) {
        int32_t n = 0;
        for (int32_t i = 0; i < m_album.titles.count(); ++i)
            row_fill(++n, wide_of_utf8(*m_album.titles.at(i)));
        // Rows beyond the album's last title are dropped.
        if (int32_t(m_rows.size()) > n)
            m_rows.resize(size_t(n));
        return;
    }
    if (!m_cd_read) {
        m_rows.clear();
        return;
    }
    for (int32_t n = 1; n <= m_toc.LastTrack - m_toc.FirstTrack + 1; ++n)
        row_fill(n, string_format_wide(u"Track%d", n));
}

// Adds or updates the row of one audio track. Data tracks, the lead-out and titles that are blank
// after trimming are skipped, which leaves an existing row as it was. The lookup goes by track
// number, not by position in the table.
void CdRipper::row_fill(int32_t track, const String& title)
{
    if (!m_cd_read || !m_toc.is_audio(track) || m_toc.is_lead_out(track))
        return;
    std::u16string text = u16_of(title);
    trim(text);
    if (text.empty())
        return;
    auto row
        = std::find_if(m_rows.begin(), m_rows.end(), [&](const CdRipRow& r) { return r.track == track; });
    if (row == m_rows.end()) {
        const size_t at = std::min(size_t(std::max(track - 1, 0)), m_rows.size());
        row = m_rows.insert(m_rows.begin() + ptrdiff_t(at), CdRipRow());
        row->rip = true;
    }
    // Kept as an index because the resize below can move the rows in memory and make the iterator
    // invalid.
    const size_t index = size_t(row - m_rows.begin());
    if (m_rows.size() < size_t(track)) {
        // Filler rows have track 0 and are not marked for ripping.
        CdRipRow empty;
        empty.rip = false;
        m_rows.resize(size_t(track), empty);
    }
    CdRipRow& filled = m_rows[index];
    filled.track = track;
    filled.title = title;
    const int32_t seconds = m_toc.length_seconds(track);
    // Whole minutes and two-digit seconds: 185 seconds gives "3:05".
    filled.duration = string_format_wide(u"%d:%02d", seconds / 60, seconds % 60);
    // The path is fixed at this moment from the current fields, encoder and format; after a change
    // to any of them the table must be filled again.
    filled.destination = file_name_build(track, title);
}

// The format's parts are folders and the file name, separated by '/' or '\'. Texts put in for the
// variables cannot add folders or climb out of the destination; each part is cut to the file system's
// limit on names.
String CdRipper::file_name_build(int32_t track, const String& title) const
{
    std::u16string format = u16_of(filename_format);
    // Everything from the first ';' on is ignored; without one, find gives npos and the whole
    // format is kept.
    format = format.substr(0, format.find(u';'));
    // The format is split before the variables are filled in, so only its own separators make
    // folders. With the default format, artist "AC/DC", album "Live", year 1992 and track 3 titled
    // "Jam" give "AC-DC/Live (1992)/03 - Jam".
    std::vector<std::u16string> parts(1);
    for (char16_t c : format) {
        if (c == u'/' || c == u'\\')
            parts.emplace_back();
        else
            parts.back().push_back(c);
    }
    const std::u16string number = u16_of(string_format_wide(u"%02d", track));
    const std::u16string values[] = { value_for_name(title), value_for_name(artist), value_for_name(album),
        value_for_name(year), value_for_name(genre) };
    for (std::u16string& part : parts) {
        replace_all(part, u"[track]", number);
        replace_all(part, u"[title]", values[0]);
        replace_all(part, u"[artist]", values[1]);
        replace_all(part, u"[album]", values[2]);
        replace_all(part, u"[year]", values[3]);
        replace_all(part, u"[genre]", values[4]);
    }

    const size_t limit = name_limit_of(destination_folder);
    std::u16string path = u16_of(destination_folder);
    // Trailing slashes go, since one is added before each part; a lone "/" is kept.
    while (path.size() > 1 && path.back() == u'/')
        path.pop_back();
    for (size_t i = 0; i + 1 < parts.size(); ++i) {
        std::u16string& folder = parts[i];
        trim(folder);
        // Empty parts, from a doubled separator or a variable with no value, add no folder level.
        if (folder.empty())
            continue;
        leading_dots_replace(folder);
        cut_to_bytes(folder, limit);
        path += u'/';
        path += folder;
    }
    // Literal text of the format can also hold characters that are unwelcome in file names, so the
    // last part is filtered again after the variables are in.
    std::u16string name;
    for (char16_t c : parts.back())
        if (std::u16string_view(u"\\/\"<>|*?:;\r\n").find(c) == std::u16string_view::npos)
            name.push_back(c);
    trim(name);
    leading_dots_replace(name);
    const std::u16string extension = extension_of(encoder);
    // The extension must fit within the limit as well: with 255 bytes and ".flac", 250 remain for
    // the name. The second trim removes a space that the cut may have left at the end.
    cut_to_bytes(name, limit - os::utf16_to_utf8(extension).size());
    trim(name);
    // With nothing left of the name, "_" keeps the file from being called just ".mp3".
    if (name.empty())
        name = u"_";
    path += u'/';
    path += name + extension;
    return wide_of(path);
}

// The fields and rows are emptied even if the drive cannot be opened or refuses to eject; neither
// failure is reported.
void CdRipper::eject()
{
    if (m_drive.open(device))
        (void)m_drive.eject();
    artist.clear();
    album.clear();
    year.clear();
    genre.clear();
    m_rows.clear();
    m_host.messages_pump();
}

String CdRipper::source_text(const String& device)
{
    String text = device;
    text.append(String(": "));
    text.append(AspiCdDrive::description_of_device(device));
    return text;
}

// Both texts are cleared first, so an empty `error` after a false result can only mean that the
// drive did not open.
bool CdRipper::drive_info(String& report, String& error)
{
    report.clear();
    error.clear();
    if (!m_drive.open(device) || !m_drive.address_ensure())
        return false;
    (void)m_drive.timeout_set(30);
    int32_t status = SS_COMP;
    if (!cd_drive_report_build(m_drive, source_text(device), report, status)) {
        error = string_format(
            "Failed to obtain information about the drive, code %d: %s", status, aspi_status_text(status));
        return false;
    }
    return true;
}

// ---- "ripper.ini" ------------------------------------------------------------------------------------

String CdRipper::settings_path()
{
    String wide;
    path_to_wide(path_join(user_data_directory_get(), String("ripper.ini")), wide);
    return wide;
}

// One sequence of calls serves both directions: each exchange writes the variable when storing and
// fills it when loading. Keys belong to the section entered last, so moving a line past an
// enter_path changes where its value is stored.
void CdRipper::options_exchange(SettingsArchive& archive)
{
    archive.enter_path("Settings");
    archive.string_exchange("Source", device);
    archive.exchange_wide_text("Target", destination_folder);
    archive.int_exchange("Encoder", encoder);
    archive.exchange_wide_text("Filename", filename_format);
    if (!archive.is_storing()) {
        std::u16string format = u16_of(filename_format);
        std::replace(format.begin(), format.end(), u'\\', u'/');
        filename_format = wide_of(format);
    }
    // The server is kept as UTF-8 but exchanged as wide text, so it passes through a local that is
    // converted back afterwards.
    String server = wide_of_utf8(cddb.server);
    archive.exchange_wide_text("CddbServer", server);
    cddb.server = os::utf16_to_utf8(u16_of(server)).c_str();

    archive.enter_path("RipOptions");
    archive.int_exchange("SpeedLimit", options.speed_limit);
    archive.bool_exchange("Jitter", options.jitter);
    archive.bool_exchange("AutoCDDB", options.auto_cddb);
    archive.bool_exchange("AutoExplore", options.auto_explore);
    archive.bool_exchange("AutoEject", options.auto_eject);
    archive.bool_exchange("VerifyData", options.verify);
    archive.bool_exchange("RemoveSpikes", options.remove_spikes);
    // The threshold is reached only through its accessors, so a local carries it. Setting it again
    // clamps what was loaded: a stored 500 becomes 1000.
    int32_t threshold = spike_threshold();
    archive.int_exchange("SpikeSensitivity", threshold);
    spike_threshold_set(threshold);
    archive.bool_exchange("VizBefore", options.visualize_before);
    archive.bool_exchange("VizAfter", options.visualize_after);

    archive.enter_path("Other");
    archive.int_exchange("TotalRips", options.total_rips);
    archive.bool_exchange("JitterPrompt", options.jitter_prompt_done);

    archive.enter_path("MP3");
    archive.int_exchange("Bitrate", options.mp3_bitrate);
    archive.int_exchange("Stereo", options.mp3_stereo);
    archive.int_exchange("Bitmode", options.mp3_bitmode);
    archive.int_exchange("QualityLevel", options.mp3_quality);
    archive.int_exchange("VBRQuality", options.mp3_vbr_quality);
    archive.bool_exchange("Compatibility", options.mp3_compatibility);
}

bool CdRipper::settings_exchange(bool loading, const String& ini_path)
{
    // Checked up front so that a missing file leaves the current fields and options alone; when
    // saving, the file need not exist.
    if (loading && !file_exists_wide(ini_path))
        return false;
    INI_Archive archive;
    archive.file_set_wide(ini_path);
    archive.storing_set(!loading);
    options_exchange(archive);
    return true;
}
