// Map of a rip: rip_all checks its preconditions, sets the drive speed and runs track_rip for every
// checked row. track_rip streams the reader straight into the encoder when nothing needs the whole track
// at once; otherwise it copies one or two passes into temporary files beside the destination, verifies
// the second against the first, filters spikes in the mapped file and encodes from it. Every encoder
// writes under a temporary name and renames only a complete file, so nothing partial is left behind.
#include "app/audio/cd_ripper.h"

#include "app/audio/cd_track_reader.h"
#include "app/audio/flac_file_codec.h"
#include "app/audio/lame_encoder.h"
#include "app/audio/rip_wav_writer.h"
#include "app/audio/song_tag_file.h"
#include "app/audio/temporary_output.h"
#include "framework/core/format.h"
#include "framework/core/number_text.h"
#include "framework/os/utf.h"
#include "framework/platform/directory.h"
#include "framework/platform/file_object.h"
#include "framework/platform/file_operations.h"
#include "framework/platform/last_error.h"
#include "framework/platform/operation_log.h"
#include "framework/platform/path.h"
#include "framework/platform/ticks.h"
#include "framework/platform/folders.h"
#include "framework/persistence/ini_archive.h"

#include <algorithm>
#include <atomic>
#include <cstdlib>
#include <cstring>
#include <string>
#include <unistd.h>

namespace {

// One read's worth of bytes. It is a multiple of 4, so a full block holds 4096 whole 16-bit stereo
// frames; verify_pass relies on this to keep a frame from straddling two blocks.
constexpr int32_t COPY_BLOCK = 16384;
constexpr int32_t DEFAULT_SPIKE_THRESHOLD = 6000;
constexpr int32_t NAME_LIMIT_DEFAULT = 255;
// A fraction, not a percentage: in a track of 10,000,000 samples, 70,000 mismatches reach it.
constexpr double EXCESSIVE_MISMATCH_RATE = 0.007;
// Counted in successfully ripped tracks, added up in options.total_rips across rips.
constexpr int32_t JITTER_PROMPT_RIPS = 40;

// One value for the whole process, shared by every CdRipper: constructing a ripper, loading its
// settings or resetting its defaults sets it for the others too.
std::atomic<int32_t> g_spike_threshold {DEFAULT_SPIKE_THRESHOLD};

std::u16string u16_of(const String& wide)
{
    return std::u16string(wide.data_wide(), size_t(wide.length_wide()));
}

String wide_of(const std::u16string& text)
{
    String out;
    out.assign_wide(text.data(), int32_t(text.size()));
    return out;
}

String wide_of_utf8(const String& utf8)
{
    return wide_of(os::utf8_to_utf16(std::string_view(utf8.data(), size_t(utf8.length()))));
}

bool is_blank(char16_t c)
{
    return c == u' ' || c == u'\t' || c == u'\r' || c == u'\n';
}

// The end is trimmed first, so a text of blanks is already empty when the scan from the start
// begins.
void trim(std::u16string& text)
{
    while (!text.empty() && is_blank(text.back()))
        text.pop_back();
    size_t start = 0;
    while (start < text.size() && is_blank(text[start]))
        ++start;
    text.erase(0, start);
}

// The search resumes after the inserted text, so a replacement that contains the search text is
// not replaced again and the loop ends. The search text must not be empty: an empty one is found
// at each position, and inserting a non-empty text would then go on forever.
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
    // Both kinds of slash become '-', and characters below 0x20 go together with ';': "A/B; C"
    // becomes "A-B C".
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
    // Stops at the first character that is not a dot: ".." becomes "__" and "..a.b" becomes
    // "__a.b".
    for (size_t i = 0; i < part.size() && part[i] == u'.'; ++i)
        part[i] = u'_';
}

// Cuts a name to `limit` bytes of UTF-8 without splitting a character.
void cut_to_bytes(std::u16string& part, size_t limit)
{
    // The limit counts UTF-8 bytes while the text is UTF-16, so the length is converted anew after
    // each cut. With limit 4, "abcé" takes 5 bytes and is cut to "abc".
    while (!part.empty() && os::utf16_to_utf8(part).size() > limit) {
        part.pop_back();
        // A high surrogate at the end has just lost its low half, so it goes too; alone it would
        // not be a valid character.
        if (!part.empty() && part.back() >= 0xD800 && part.back() <= 0xDBFF)
            part.pop_back();
    }
}

// Asks the file system for its longest file name in bytes. pathconf fails for a folder that does
// not exist yet, which is normal before a first rip, so the search climbs to the nearest parent
// that answers. It gives up before the root, or when a relative path has no slash left, and then
// uses the default.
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

// An unknown encoder gets an empty extension; encode() fails for the same values, so no file is
// written under such a name.
const char16_t* extension_of(int32_t encoder)
{
    switch (encoder) {
    case RIP_ENCODER_WAV: return u".wav";
    case RIP_ENCODER_MP3: return u".mp3";
    case RIP_ENCODER_FLAC: return u".flac";
    default: return u"";
    }
}

String default_destination()
{
    // An unset HOME and an empty one are treated alike, and both lead to /tmp/Music.
    const char* home = std::getenv("HOME");
    return wide_of(os::utf8_to_utf16(std::string(home && *home ? home : "/tmp") + "/Music"));
}

// A reader over bytes in memory (the mapped track).
class MemoryReader : public ByteReader {
public:
    // Only the pointer is kept, so the mapping has to stay in place until the last read. track_rip
    // therefore unmaps the file after encode() has returned.
    MemoryReader(const uint8_t* data, int64_t size) : m_data(data), m_size(size) {}
    bool read(void* buffer, int32_t n) override { return read_some(buffer, n) == n; }
    int32_t read_some(void* buffer, int32_t n) override
    {
        // A negative count reads nothing, and near the end the read is shortened to what is left:
        // with 10 bytes remaining, a request for 16 returns 10 and the next one returns 0. read()
        // reports such a short read as a failure, though the bytes are consumed.
        const int64_t take = std::min<int64_t>(std::max(n, 0), m_size - m_at);
        if (take > 0)
            std::memcpy(buffer, m_data + m_at, size_t(take));
        m_at += take;
        return int32_t(take);
    }

private:
    const uint8_t* m_data;
    int64_t m_size;
    int64_t m_at = 0;
};

// Bridges the encoders' plain function pointer to the object. The user pointer registered with it
// must be the CdRipper itself; a true result asks the encoder to abort.
bool progress_thunk(int64_t done, int64_t total, void* user)
{
    return static_cast<CdRipper*>(user)->progress_report(done, total);
}

// The index counts 16-bit samples, not bytes: frame f, channel c is at f * 2 + c, so the same
// channel's neighbours are at index - 2 and index + 2. Bytes are little-endian: 34 12 reads as
// 0x1234, and FF FF as -1.
int16_t sample_at(const uint8_t* data, int64_t index)
{
    return int16_t(data[index * 2] | data[index * 2 + 1] << 8);
}

// Stores the low 16 bits without clamping. Both callers pass an average of 16-bit samples, which
// cannot leave the range.
void sample_put(uint8_t* data, int64_t index, int32_t value)
{
    data[index * 2] = uint8_t(value);
    data[index * 2 + 1] = uint8_t(uint32_t(value) >> 8);
}

// A count with ',' between groups of three digits.
String grouped(int64_t value)
{
    std::string digits = std::to_string(value < 0 ? -value : value);
    // Works from the right so that inserted commas do not shift the positions still to come:
    // 1234567 becomes 1234,567 and then 1,234,567. The sign is added afterwards so that it is not
    // counted as a digit.
    for (int64_t at = int64_t(digits.size()) - 3; at > 0; at -= 3)
        digits.insert(size_t(at), ",");
    if (value < 0)
        digits.insert(0, "-");
    return wide_of(os::utf8_to_utf16(digits));
}

// The pointer belongs to the string passed in, so it must not be kept beyond that string's life.
const char16_t* path_text(const String& wide)
{
    return wide.data_wide();
}

} // namespace

// The backslashes separate folders and file_name_build turns them into '/'. A variable without a
// value leaves its surroundings standing: with no year, the album folder ends in " ()".
const char* CdRipper::DEFAULT_FILENAME_FORMAT = "[artist]\\[album] ([year])\\[track] - [title]";

CdRipper::CdRipper(CdRipperHost& host) : m_host(host)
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
    // Values out of range are pulled to the nearest end, also when they come from the settings
    // file: 500 becomes 1000.
    g_spike_threshold = std::clamp(value, 1000, 32000);
}

// Resets the format, encoder, options and threshold, but keeps a destination folder that is
// already set and the running count of ripped tracks. The flag for the jitter question is reset
// with the other options, so that question can come up again.
void CdRipper::defaults_load()
{
    filename_format = wide_of(os::utf8_to_utf16(DEFAULT_FILENAME_FORMAT));
    encoder = RIP_ENCODER_MP3;
    if (destination_folder.is_empty())
        destination_folder = default_destination();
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

// Reads the table of contents and fills the table with generic titles. Without a device it fails
// silently and leaves the rows alone; a failed read empties them. The album record is invalidated
// first, so titles from the disc before are not applied to this one.
bool CdRipper::cd_read(bool silent)
{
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
        // Fetched before the host is called, because later system calls may replace the last
        // error.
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

// The lookup needs the table of contents, so the CD is read afresh first. If the lookup then
// fails, the table keeps the generic titles that cd_read put in.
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

void CdRipper::album_apply(const CddbAlbum& record)
{
    // The record and the four text fields must be in place before table_fill, because
    // file_name_build reads the fields for each row's destination. A year of 0 means none and
    // leaves the field empty.
    m_album = record;
    artist = wide_of_utf8(record.artist);
    album = wide_of_utf8(record.album);
    genre = wide_of_utf8(record.genre);
    year = record.year ? string_from_int_wide(record.year) : String();
    table_fill();
}

// Takes titles from the album record if it is valid, otherwise numbers the tracks from the table
// of contents, and without either empties the table. Rows that already exist are updated in place,
// so their check marks survive a refill.
void CdRipper::table_fill()
{
    if (m_album.valid) {
        int32_t n = 0;
        for (int32_t i = 0; i < m_album.titles.count(); ++i)
            row_fill(++n, wide_of_utf8(*m_album.titles.at(i)));
        // Rows beyond the record's last title are dropped; with 10 titles, a table of 12 rows is
        // cut to 10.
        if (int32_t(m_rows.size()) > n)
            m_rows.resize(size_t(n));
        return;
    }
    if (!m_cd_read) {
        m_rows.clear();
        return;
    }
    // Both ends count: first track 1 and last track 12 give n from 1 to 12.
    for (int32_t n = 1; n <= m_toc.LastTrack - m_toc.FirstTrack + 1; ++n)
        row_fill(n, string_format_wide(u"Track%d", n));
}

// Adds or updates the row of one track. Data tracks, the lead-out and blank titles are skipped,
// leaving an existing row as it was. An update replaces title, duration and destination but not
// the rip mark, which is set only when the row is new.
void CdRipper::row_fill(int32_t track, const String& title)
{
    if (!m_cd_read || !m_toc.is_audio(track) || m_toc.is_lead_out(track))
        return;
    // The trimmed copy serves only the blank test; the row keeps the title as it was given.
    std::u16string text = u16_of(title);
    trim(text);
    if (text.empty())
        return;
    auto row = std::find_if(m_rows.begin(), m_rows.end(), [&](const CdRipRow& r) { return r.track == track; });
    if (row == m_rows.end()) {
        // The preferred place is track - 1, limited to the current end because insertion beyond
        // the end is not allowed.
        const size_t at = std::min(size_t(std::max(track - 1, 0)), m_rows.size());
        row = m_rows.insert(m_rows.begin() + ptrdiff_t(at), CdRipRow());
        row->rip = true;
    }
    // The position is kept as an index because the resize below may move the rows and invalidate
    // the iterator.
    const size_t index = size_t(row - m_rows.begin());
    if (m_rows.size() < size_t(track)) {
        // Filler rows bring the table up to at least `track` rows. They are unchecked and have no
        // destination, so rip_all passes over them.
        CdRipRow empty;
        empty.rip = false;
        m_rows.resize(size_t(track), empty);
    }
    CdRipRow& filled = m_rows[index];
    filled.track = track;
    filled.title = title;
    const int32_t seconds = m_toc.length_seconds(track);
    // The seconds are padded to two digits: 245 seconds give "4:05".
    filled.duration = string_format_wide(u"%d:%02d", seconds / 60, seconds % 60);
    filled.destination = file_name_build(track, title);
}

// The format's parts are folders and the file name, separated by '/' or '\'. Texts put in for the
// variables cannot add folders or climb out of the destination; each part is cut to the file system's
// limit on names.
String CdRipper::file_name_build(int32_t track, const String& title) const
{
    std::u16string format = u16_of(filename_format);
    // Whatever follows the first ';' in the format is ignored; without one, find returns npos and
    // the whole format is kept.
    format = format.substr(0, format.find(u';'));
    std::vector<std::u16string> parts(1);
    // The format is split before the variables are filled in, so the number of folders depends on
    // the format alone. With the default format, artist "A/B", album "C", year 1992, track 3 and
    // title "Who?", a destination of /music gives /music/A-B/C (1992)/03 - Who.mp3 for MP3.
    for (char16_t c : format) {
        if (c == u'/' || c == u'\\')
            parts.emplace_back();
        else
            parts.back().push_back(c);
    }
    const std::u16string number = u16_of(string_format_wide(u"%02d", track));
    const std::u16string values[] = {value_for_name(title), value_for_name(artist), value_for_name(album),
        value_for_name(year), value_for_name(genre)};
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
    while (path.size() > 1 && path.back() == u'/')
        path.pop_back();
    // The last part is the file name, so the loop stops before it. Blank parts are skipped: a
    // doubled separator, or a variable without a value standing alone, adds no folder.
    for (size_t i = 0; i + 1 < parts.size(); ++i) {
        std::u16string& folder = parts[i];
        trim(folder);
        if (folder.empty())
            continue;
        leading_dots_replace(folder);
        cut_to_bytes(folder, limit);
        path += u'/';
        path += folder;
    }
    std::u16string name;
    // This stricter filter applies to the file name only; folder parts keep characters such as ':'
    // and '?'.
    for (char16_t c : parts.back())
        if (std::u16string_view(u"\\/\"<>|*?:;\r\n").find(c) == std::u16string_view::npos)
            name.push_back(c);
    trim(name);
    leading_dots_replace(name);
    const std::u16string extension = extension_of(encoder);
    // Room for the extension is set aside first, so the cut never touches it: a limit of 255
    // leaves 250 bytes before ".flac".
    cut_to_bytes(name, limit - os::utf16_to_utf8(extension).size());
    // The cut may have ended the name on a blank, hence the second trim. A name with nothing left
    // becomes "_", so that the file is not named by its extension alone.
    trim(name);
    if (name.empty())
        name = u"_";
    path += u'/';
    path += name + extension;
    return wide_of(path);
}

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

// ---- "ripper.ini" ------------------------------------------------------------------------------------

String CdRipper::settings_path()
{
    String wide;
    path_to_wide(path_join(user_data_directory_get(), String("ripper.ini")), wide);
    return wide;
}

// One list of keys serves loading and saving; the archive's storing flag decides the direction.
// Keys belong to the path entered before them, so a new key must stand below the right enter_path
// call.
void CdRipper::options_exchange(SettingsArchive& archive)
{
    archive.enter_path("Settings");
    archive.string_exchange("Source", device);
    archive.exchange_wide_text("Target", destination_folder);
    archive.int_exchange("Encoder", encoder);
    archive.exchange_wide_text("Filename", filename_format);
    // Values that are not plain wide or integer fields go through a local copy: current value out,
    // exchange, result back in. When saving, this puts back the value it started from.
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
    // A missing file is no error when loading: the current values stay and the false result tells
    // the caller that nothing was read.
    if (loading && !file_exists_wide(ini_path))
        return false;
    INI_Archive archive;
    archive.file_set_wide(ini_path);
    archive.storing_set(!loading);
    options_exchange(archive);
    return true;
}

// ---- Ripping ---------------------------------------------------------------------------------------

void CdRipper::log_append(const String& text)
{
    m_log.append(text);
}

// Base and span are fractions of one track's part of the bar. With verification the stages run 0
// to 0.35 for pass 1, to 0.7 for pass 2, to 0.75 for verifying, to 0.8 for spikes and to 1 for
// encoding; without it, the single pass takes 0 to 0.7.
void CdRipper::stage_set(double base, double span)
{
    m_stage_base = base;
    m_stage_span = span;
}

void CdRipper::progress_text(const char16_t* format, int32_t track)
{
    m_host.progress_text_set(string_format_wide(format, track), String());
}

// Maps a step's progress onto the whole bar and passes on the user's abort. Example: the second of
// 4 tracks has offset 0.25 and share 0.25; halfway through encoding this gives (0.5 * 0.2 + 0.8) *
// 0.25 + 0.25 = 0.475.
bool CdRipper::progress_report(int64_t done, int64_t total)
{
    if (m_host.is_progress_aborted()) {
        // Remembered in the object because an encoder reports an abort merely as a failure;
        // rip_all reads this flag to stop instead of going on to the next track.
        m_aborted = true;
        return true;
    }
    const double share = total > 0 ? double(done) * m_stage_span / double(total) : 0;
    m_host.progress_bar_set((share + m_stage_base) * m_track_share + m_track_offset);
    return false;
}

// Needs a successful cd_read. Checks that can refuse the rip come before the progress window opens
// and before the counters are reset. One track's failure does not stop the others; only an abort
// does.
void CdRipper::rip_all()
{
    if (!m_cd_read)
        return;
    m_log.clear();
    m_summary.clear();
    if (destination_folder.is_empty()) {
        m_host.destination_error_show(String(u"Please specify the directory where the files should be written."));
        return;
    }
    if (!m_drive.open(device) || !m_drive.address_ensure()) {
        m_host.error_show(string_format_wide(u"Unable to access drive %s", device.is_empty() ? u"" : wide_of_utf8(device).data_wide()));
        return;
    }
    (void)m_drive.timeout_set(30);
    int32_t checked = 0;
    String existing;
    for (const CdRipRow& row : m_rows) {
        if (!row.rip)
            continue;
        ++checked;
        // Existing files are gathered over all checked rows, so the user is asked once, before
        // ripping starts, and a refusal leaves every file as it is.
        if (!row.destination.is_empty() && file_exists_wide(row.destination)) {
            existing.append(row.destination);
            existing.append(String(u"\r\n"));
        }
    }
    if (checked == 0) {
        m_host.error_show(String(u"No tracks are selected for ripping."));
        return;
    }
    if (!existing.is_empty() && !m_host.overwrite_confirm(existing))
        return;

    // A limit of 0 or less means full speed. A refused speed is logged but does not stop the rip.
    if (options.speed_limit > 0) {
        log_append(string_format_wide(u"Setting drive speed to %dX...", options.speed_limit));
        const int32_t status = m_drive.set_speed(options.speed_limit * CD_SPEED_1X, CD_SPEED_MAXIMUM);
        if (status != SS_COMP)
            log_append(string_format_wide(u"FAILED, code %d: %hs\r\n\r\n", status, aspi_status_text(status)));
        else
            log_append(string_format_wide(u"OK (actual speed=%dX)\r\n\r\n", m_drive.read_speed_current() / CD_SPEED_1X));
    } else {
        (void)m_drive.set_speed(CD_SPEED_MAXIMUM, CD_SPEED_MAXIMUM);
    }

    m_host.progress_open();
    m_bytes_processed = 0;
    m_elapsed_ms = 0;
    m_jitter_errors = 0;
    m_jitter_corrections = 0;
    m_aborted = false;
    int32_t succeeded = 0;
    int32_t failed = 0;
    int32_t k = 0;
    bool aborted = false;
    for (CdRipRow& row : m_rows) {
        if (!row.rip)
            continue;
        // The bar is divided evenly by track count, not by length: with 4 checked tracks, each
        // takes a quarter.
        m_track_share = 1.0 / checked;
        m_track_offset = double(k++) / checked;
        stage_set(0, 1);
        if (track_rip(row))
            ++succeeded;
        else
            ++failed;
        // Checked after counting, so the aborted track is already in the succeeded or failed
        // total. The host is asked as well, since the user may abort after the last progress
        // report.
        if (m_aborted || m_host.is_progress_aborted()) {
            aborted = true;
            break;
        }
    }
    m_host.progress_close();
    if (aborted)
        m_summary.append(String(u"Rip aborted.\r\n\r\n"));
    // The throughput below divides by this, and a rip whose tracks fail at once can take 0 ms.
    m_elapsed_ms = std::max<int64_t>(m_elapsed_ms, 1);
    (void)m_drive.set_speed(CD_SPEED_MAXIMUM, CD_SPEED_MAXIMUM);

    // Taken before a possible eject, which empties the rows. If the first row has no usable
    // folder, the destination folder stands in.
    String result_folder = m_rows.empty() ? String() : path_directory_get_wide(m_rows.front().destination);
    if (result_folder.is_empty() || !directory_exists_wide(result_folder))
        result_folder = destination_folder;
    const bool folder_exists = directory_exists_wide(result_folder);
    if (options.auto_explore && folder_exists)
        m_host.folder_explore(result_folder);
    if (options.auto_eject)
        eject();

    if (succeeded)
        m_summary.append(string_format_wide(u"%d tracks were ripped successfully.\r\n", succeeded));
    if (failed)
        m_summary.append(string_format_wide(u"%d tracks could not be ripped.\r\n", failed));
    log_append(string_format_wide(u"\r\nElapsed time: %s\r\nAudio bytes processed: %s\r\nThroughput: %s/sec",
        duration_text_format_wide(m_elapsed_ms).data_wide(), string_from_byte_size_wide(m_bytes_processed).data_wide(),
        string_from_byte_size_wide(m_bytes_processed * 1000 / m_elapsed_ms).data_wide()));
    // A rip that met jitter settles the question below, which suggests turning the correction off;
    // setting the flag here keeps it from being asked.
    if (m_jitter_errors || m_jitter_corrections)
        options.jitter_prompt_done = true;
    std::u16string trimmed = u16_of(m_log);
    trim(trimmed);
    m_log = wide_of(trimmed);

    const bool warning = !m_log.is_empty() || failed || m_jitter_errors || m_jitter_corrections;
    // The report comes back after ejecting or opening the folder, and any other answer ends the
    // loop. The folder's existence is checked anew each time.
    for (;;) {
        const RipReportAnswer answer = m_host.report_show(m_summary, m_log, warning, directory_exists_wide(result_folder));
        if (answer == RipReportAnswer::Eject)
            eject();
        else if (answer == RipReportAnswer::Explore)
            m_host.folder_explore(result_folder);
        else
            break;
    }

    options.total_rips += succeeded;
    if (!options.jitter_prompt_done && options.total_rips >= JITTER_PROMPT_RIPS) {
        // Set before asking, so the question is not repeated if the drive does not qualify or the
        // user declines.
        options.jitter_prompt_done = true;
        CdCapabilities capabilities;
        // The order matters: the drive is queried only if jitter correction is on, and the user is
        // asked only after the drive has answered and the tested capability bit is set.
        if (options.jitter && m_drive.open(device) && m_drive.capabilities(capabilities) == SS_COMP
            && (capabilities.page()[5] & 0x02) && m_host.jitter_off_ask(options.total_rips)) {
            options.jitter = false;
            m_host.jitter_off_told();
        }
    }
}

// Copies one pass of a started reader into a temporary file and stops the reader on every way out,
// so track_rip can start it again for pass 2. On an abort it returns false, sets `aborted` and
// discards the file itself; after a write error the file is left to track_rip's cleanup.
bool CdRipper::pass_copy(CdTrackReader& reader, const String& temporary, bool& aborted)
{
    FileObject file;
    if (temporary.is_empty() || file.open_wide(temporary, FILE_CREATE_ALWAYS | FILE_WIDE_PATH) != 0) {
        log_append(string_format_wide(u"Failed to create file \"%s\"\r\n\r\n%s", path_text(temporary),
            file.error_text_get_wide().data_wide()));
        reader.stop();
        return false;
    }
    const int64_t total = reader.total_bytes();
    int64_t done = 0;
    std::vector<uint8_t> block(COPY_BLOCK);
    bool ok = true;
    for (int32_t got; (got = reader.read_some(block.data(), COPY_BLOCK)) > 0;) {
        if (!file.write(block.data(), got)) {
            log_append(string_format_wide(u"Failed to write audio data\r\n%s\r\n\r\n", last_error_text_get_wide().data_wide()));
            ok = false;
            break;
        }
        done += got;
        if (progress_report(done, total)) {
            aborted = true;
            break;
        }
    }
    reader.stop();
    // Closed before a possible discard and before the next step opens the file by name.
    file.close();
    if (aborted)
        temporary_output_discard(temporary);
    return ok && !aborted;
}

// Compares pass 2 with pass 1 sample by sample and repairs differences directly in the mapped
// first file; the second is opened without write access and stays as read. False means a file
// could not be opened. An abort returns true with `aborted` set, so the caller must test both.
bool CdRipper::verify_pass(const CdRipRow& row, const String& first, const String& second, bool& use_second, bool& aborted)
{
    progress_text(u"Verifying track %d", row.track);
    FileObject one;
    if (one.open_wide(first, FILE_OPEN_EXISTING | FILE_WIDE_PATH) != 0 || one.size64() <= 0 || !one.map()) {
        log_append(string_format_wide(u"Failed to open temporary file #1\r\n\r\n%s", one.error_text_get_wide().data_wide()));
        return false;
    }
    FileObject two;
    if (two.open_wide(second, FILE_OPEN_EXISTING | FILE_NO_WRITE | FILE_WIDE_PATH) != 0) {
        log_append(string_format_wide(u"Failed to open temporary file #2\r\n\r\n%s", two.error_text_get_wide().data_wide()));
        return false;
    }
    uint8_t* data = static_cast<uint8_t*>(one.map());
    // The passes may differ in length, so only the common part counts, rounded down to whole
    // 4-byte frames: 1003 bytes become 1000.
    const int64_t length = std::min(one.size64(), two.size64()) & ~int64_t(3);
    const int64_t frames = length / 4;
    stage_set(0.7, 0.05);
    int64_t mismatches = 0;
    std::vector<uint8_t> block(COPY_BLOCK);
    int64_t block_start = 0;
    int64_t block_end = 0;
    uint32_t last_report = tick_count_get();
    // The first and last frames are left out because a repair needs a neighbour on each side.
    for (int64_t frame = 1; frame + 1 < frames; ++frame) {
        const int64_t at = frame * 4;
        // The block is refilled when the current frame lies beyond it. Both ends start at 0, which
        // forces the first read at frame 1: it covers bytes 4 to 16387, and the next refill comes
        // at 16388.
        if (at + 4 > block_end) {
            two.seek(int32_t(at));
            const int32_t want = int32_t(std::min<int64_t>(COPY_BLOCK, length - at));
            if (!two.read(block.data(), want))
                break;
            block_start = at;
            block_end = at + want;
            // The host is called at most about five times a second, and only at a refill.
            if (ticks_elapsed(last_report) >= 200) {
                last_report = tick_count_get();
                if (progress_report(at, length)) {
                    aborted = true;
                    return true;
                }
            }
        }
        for (int32_t channel = 0; channel < 2; ++channel) {
            const int64_t index = frame * 2 + channel;
            const int32_t p1 = sample_at(data, index);
            const int32_t p2 = sample_at(block.data() + (at - block_start), channel);
            if (p1 == p2)
                continue;
            const int32_t previous = sample_at(data, index - 2);
            const int32_t next = sample_at(data, index + 2);
            // The reading closer to the previous sample wins, a tie keeps pass 1, and the result
            // is averaged with both neighbours. Example: previous 100, next 120, readings 900 and
            // 110: 110 is chosen and (100 + 120 + 110) / 3 = 110 is stored. The previous sample
            // may itself already be repaired.
            const int32_t chosen = std::abs(p2 - previous) < std::abs(p1 - previous) ? p2 : p1;
            sample_put(data, index, (previous + next + chosen) / 3);
            ++mismatches;
        }
    }
    if (mismatches > 0) {
        const int64_t samples = length / 2;
        const double percent = 100.0 * double(mismatches) / double(samples);
        char percent_text[32];
        std::snprintf(percent_text, sizeof percent_text, "%.3f", percent);
        log_append(string_format_wide(u"%s of %s samples (%hs%%) were mismatched during the verification of track %d.\r\n",
            grouped(mismatches).data_wide(), grouped(samples).data_wide(),
            percent_text, row.track));
        if (double(mismatches) / double(samples) >= EXCESSIVE_MISMATCH_RATE) {
            log_append(string_format_wide(u"The mismatch rate on track %d is excessive, probably due to misalignment.  "
                                          u"One pass will be used without modification.\r\n",
                row.track));
            // By now the first file carries the averaged repairs, so only the second still holds a
            // pass exactly as it was read.
            use_second = true;
        }
    }
    return true;
}

// Rips one row, either straight from the drive or through temporary files, and reports whether a
// finished file exists. Failures are logged here or further down, except an empty destination,
// which just returns false.
bool CdRipper::track_rip(CdRipRow& row)
{
    if (row.destination.is_empty())
        return false;
    const uint32_t start_tick = tick_count_get();
    m_host.progress_text_set(string_format_wide(u"Ripping track %d...", row.track), row.destination);
    m_host.messages_pump();

    CdTrackReader reader;
    reader.jitter_set(options.jitter);
    if (!reader.start(device, row.track)) {
        log_append(string_format_wide(u"Failed to open track %d\r\n%s\r\n\r\n", row.track, last_error_text_get_wide().data_wide()));
        return false;
    }
    (void)directory_create_for_file_wide(row.destination);

    bool ok = false;
    int32_t spikes = 0;
    int32_t unreadable = 0;
    // Verification needs two passes to compare, and the spike filter and visualizers work on the
    // whole track in memory; any one of them rules out streaming.
    const bool buffered = options.verify || options.remove_spikes || options.visualize_before || options.visualize_after;
    if (!buffered) {
        ok = encode(reader, reader.total_bytes(), row);
        reader.stop();
        unreadable = reader.unreadable_sectors();
    } else {
        const String folder = path_directory_get_wide(row.destination);
        const String first = temp_file_name_get_wide(folder, String(u".tmp"), 1);
        String second;
        bool aborted = false;
        bool use_second = false;
        if (options.verify)
            progress_text(u"Reading track %d pass 1", row.track);
        stage_set(0, options.verify ? 0.35 : 0.7);
        ok = pass_copy(reader, first, aborted);
        // Pass 2 overwrites this count rather than adding to it, so the log tells the unreadable
        // sectors of the last pass copied.
        unreadable = reader.unreadable_sectors();
        if (ok && options.verify) {
            progress_text(u"Reading track %d pass 2", row.track);
            // pass_copy has stopped the reader, so the second pass begins with a fresh start on
            // the same track.
            if (!reader.start(device, row.track)) {
                log_append(string_format_wide(u"Failed to open track %d\r\n%s\r\n\r\n", row.track,
                    last_error_text_get_wide().data_wide()));
                ok = false;
            } else {
                second = temp_file_name_get_wide(folder, String(u".tmp"), 1);
                stage_set(0.35, 0.35);
                ok = pass_copy(reader, second, aborted);
                unreadable = reader.unreadable_sectors();
                if (ok)
                    ok = verify_pass(row, first, second, use_second, aborted);
            }
        }
        if (ok && !aborted) {
            FileObject file;
            const String& chosen = use_second ? second : first;
            void* view = nullptr;
            // At least one whole frame is required; an empty track file counts as a failure.
            if (file.open_wide(chosen, FILE_OPEN_EXISTING | FILE_WIDE_PATH) == 0 && file.size64() >= 4)
                view = file.map();
            if (!view) {
                log_append(string_format_wide(u"Failed to open temporary file #1\r\n\r\n%s", file.error_text_get_wide().data_wide()));
                ok = false;
            } else {
                uint8_t* data = static_cast<uint8_t*>(view);
                const int64_t bytes = file.size64() & ~int64_t(3);
                // Shows the track after any verification repairs but before the spike filter,
                // which changes the same memory in place.
                if (options.visualize_before)
                    m_host.visualizer_show(data, bytes, "Pre-Processing");
                stage_set(0.75, 0.05);
                if (options.remove_spikes) {
                    progress_text(u"Removing spikes from track %d", row.track);
                    spikes = spikes_remove(data, bytes, spike_threshold());
                }
                if (options.visualize_after)
                    m_host.visualizer_show(data, bytes, "Post-Processing");
                progress_text(u"Encoding track %d", row.track);
                stage_set(0.8, 0.2);
                MemoryReader source(data, bytes);
                ok = encode(source, bytes, row);
                // Must follow encode(), since `source` reads from this view.
                file.unmap();
            }
            file.close();
        }
        if (aborted)
            ok = false;
        // Reached after success, failure and abort alike; the earlier returns happen before a
        // temporary name exists. `second` is still empty if no second pass was begun.
        temporary_output_discard(first);
        temporary_output_discard(second);
    }

    if (unreadable)
        log_append(string_format_wide(u"%d sectors could not be read on track %d.  The audio may be damaged.\r\n", unreadable, row.track));
    if (reader.jitter_errors())
        log_append(string_format_wide(u"%d jitter errors occurred while reading track %d.  The audio may be damaged.\r\n",
            reader.jitter_errors(), row.track));
    if (reader.jitter_corrections())
        log_append(string_format_wide(u"%d jitter corrections were necessary on track %d.\r\n", reader.jitter_corrections(), row.track));
    if (spikes)
        log_append(string_format_wide(u"%d spikes fixed on track %d.\r\n", spikes, row.track));
    // Summed over the tracks for rip_all, which uses the totals for the report and for the jitter
    // question.
    m_jitter_errors += reader.jitter_errors();
    m_jitter_corrections += reader.jitter_corrections();
    m_elapsed_ms += ticks_elapsed(start_tick);
    return ok;
}

// Smooths single samples that stand out from both neighbours of their channel, in the same
// direction, by at least the threshold; returns how many were changed. Fewer than 3 frames have no
// inner sample to test, and the first and last frames are never altered.
int32_t CdRipper::spikes_remove(uint8_t* data, int64_t bytes, int32_t threshold)
{
    const int64_t frames = bytes / 4;
    if (frames < 3)
        return 0;
    int32_t spikes = 0;
    for (int64_t frame = 1; frame + 1 < frames; ++frame)
        for (int32_t channel = 0; channel < 2; ++channel) {
            const int64_t index = frame * 2 + channel;
            const int32_t s = sample_at(data, index);
            const int32_t d = sample_at(data, index - 2);
            const int32_t n = sample_at(data, index + 2);
            // Both differences must point the same way, so a steep step is spared. At threshold
            // 6000, the run 100, 7000, 200 is a spike (6900 and 6800) and its middle becomes 150,
            // while 100, 7000, 7100 stays because the next sample is not lower.
            const bool spike = s - d >= 0 ? (s - d >= threshold && s - n >= threshold)
                                          : (s - d <= -threshold && s - n <= -threshold);
            if (spike) {
                sample_put(data, index, (d + n) >> 1);
                ++spikes;
            }
        }
    return spikes;
}

// ---- Encoders --------------------------------------------------------------------------------------

bool CdRipper::encode(ByteReader& source, int64_t bytes, const CdRipRow& row)
{
    // Counted before encoding, so a failed encode still adds to the processed bytes in the report.
    m_bytes_processed += bytes;
    bool ok = false;
    switch (encoder) {
    case RIP_ENCODER_WAV: ok = wav_encode(source, bytes, row.destination); break;
    case RIP_ENCODER_MP3: ok = mp3_encode(source, bytes, row); break;
    case RIP_ENCODER_FLAC: ok = flac_encode(source, bytes, row); break;
    default: break;
    }
    // Tags are written only to a finished file, as the destination name does not exist before
    // that. A tagging failure is logged but leaves the track a success.
    if (ok) {
        m_created.add(row.destination);
        tags_apply(row);
    }
    return ok;
}

bool CdRipper::wav_encode(ByteReader& source, int64_t bytes, const String& destination)
{
    // The writer appends its failure reports directly to m_log, so nothing is logged here, unlike
    // in the other two encoders.
    return rip_wav_write(source, bytes, destination, &progress_thunk, this, m_log);
}

bool CdRipper::mp3_encode(ByteReader& source, int64_t bytes, const CdRipRow& row)
{
    LameEncoder lame;
    (void)lame.dll_load();
    lame.progress_set(&progress_thunk, this);
    const int32_t rate = options.mp3_bitrate;
    // The same bitrate option plays a different part in each mode: the fixed rate for -1, the
    // upper bound for 1 and 3, the average for 4. Other modes set no rate here.
    switch (options.mp3_bitmode) {
    case -1:
        lame.cbr_bitrate_set(rate);
        break;
    case 1:
    case 3:
        lame.max_bitrate_set(rate);
        // The lower bound follows from the upper one: 64 gives 32, 128 gives 80 and 192 gives 128.
        // For rates from 32 up it never exceeds the maximum.
        lame.min_bitrate_set(rate <= 80 ? 32 : rate <= 128 ? 80 : 128);
        break;
    case 4:
        lame.abr_bitrate_set(rate);
        break;
    default:
        break;
    }
    lame.vbr_method_set(options.mp3_bitmode);
    lame.quality_set(options.mp3_quality);
    lame.vbr_quality_set(options.mp3_vbr_quality);
    // -1 means no choice, so the encoder's own stereo setting is left untouched.
    if (options.mp3_stereo != -1)
        lame.stereo_mode_set(options.mp3_stereo);
    lame.strict_iso_set(options.mp3_compatibility);
    const int32_t result = lame.encode(source, bytes, WaveFormat(), row.destination);
    if (result == LAME_OK)
        return true;
    log_append(string_format_wide(u"Failed to encode track %d, code %d: %hs\r\n", row.track, result, lame_result_text(result)));
    log_append(string_format_wide(u"Destination: %s\r\n\r\n", path_text(row.destination)));
    return false;
}

bool CdRipper::flac_encode(ByteReader& source, int64_t bytes, const CdRipRow& row)
{
    FlacFileCodec codec;
    codec.progress_set(&progress_thunk, this);
    // The length is passed in stereo frames of 4 bytes: 1,764,000 bytes are 441,000 frames, or ten
    // seconds at 44,100 Hz.
    if (codec.flac_encode(source, row.destination, WaveFormat(), bytes / 4))
        return true;
    std::u16string message = os::utf8_to_utf16(std::string_view(codec.messages().data(), size_t(codec.messages().length())));
    // The codec's text may end in line breaks; they are removed because the log line adds its own.
    trim(message);
    log_append(string_format_wide(u"Failed to encode track %d: %s\r\n", row.track, wide_of(message).data_wide()));
    log_append(string_format_wide(u"Destination: %s\r\n\r\n", path_text(row.destination)));
    return false;
}

// Opens the file under its final name, so it must run after the encoder has finished. Texts come
// from the ripper's current fields and the row, not from the album record.
void CdRipper::tags_apply(const CdRipRow& row)
{
    SongTagFile tags;
    if (!tags.open_wide(row.destination)) {
        log_append(string_format_wide(u"Failed to apply meta tags to %s\r\n\r\n", path_text(row.destination)));
        return;
    }
    tags.album_set_wide(album);
    tags.artist_set_wide(artist);
    const std::string year_text = os::utf16_to_utf8(u16_of(year));
    // atoi takes the leading digits and yields 0 without any, and negatives are raised to 0: "1999
    // live" gives 1999, "unknown" gives 0.
    tags.year_set(uint32_t(std::max(0, std::atoi(year_text.c_str()))));
    tags.track_set(uint32_t(row.track));
    tags.genre_set_wide(genre);
    tags.title_set_wide(row.title);
    if (!tags.save())
        log_append(string_format_wide(u"Failed to apply meta tags to %s\r\n\r\n", path_text(row.destination)));
    tags.close();
}
