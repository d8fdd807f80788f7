#pragma once

#include "app/library/song_text.h"
#include "framework/core/memory.h"
#include "framework/core/string.h"

#include <cstdint>
#include <memory>
#include <string_view>
#include <vector>

class SettingsArchive;

// The Song Table: the library, one row per song. A row's "File" text is one path or several joined by
// ';' (one song in several files); "Rating1" (Personal) and "Rating2" (Party) are 0 to 100; "Pix" counts
// how often the song was picked. Empty number cells hold SONG_NUMBER_EMPTY. Rows hidden by the Song
// Table filter stay in the table; the generator and the play commands skip them.
//
// The table is saved in the project as three keys: "STV" (the storage method, always 2 when saving),
// "FileTableCount" and "Songs", a byte blob of one record per row:
//   int16 n (path bytes, at most 32,760), int16 Pix (-32768 empty), int8 Rating1 (-128 empty),
//   int8 Rating2, uint8 Bad (1 checked), then n bytes of the path as UTF-16LE.
// Older projects use method 1 (narrow records ending in zero bytes) or method 0 (one key per cell,
// "File0", "Rating10" ...); both still load.

inline constexpr int32_t SONG_NUMBER_EMPTY = INT32_MIN;
inline constexpr int32_t SONG_RATING_MAX = 100;
inline constexpr int32_t SONG_PATH_BYTES_MAX = 32760;
inline constexpr int32_t SONG_PICKS_MAX = 32767;
inline constexpr int32_t SONG_RECORD_HEADER = 7;

// A rating held to 0-100, as the table's editor holds a typed one; an empty cell stays empty. Every
// rating read from a file passes through it.
constexpr int32_t song_rating_limited(int32_t rating)
{
    return rating == SONG_NUMBER_EMPTY ? rating
        : rating < 0                   ? 0
        : rating > SONG_RATING_MAX     ? SONG_RATING_MAX
                                       : rating;
}

enum SongColumn : int32_t {
    SONG_COLUMN_FILE = 0,
    SONG_COLUMN_RATING1 = 1,
    SONG_COLUMN_RATING2 = 2,
    SONG_COLUMN_BAD = 3,
    SONG_COLUMN_PIX = 4,
};

// A row's "File" text, UTF-16 and followed by a 16-bit zero. The rows of a loaded table keep their texts
// side by side in one block they share; a text set later has a block of its own. A text keeps its block
// for as long as it (or a copy) lives, whatever becomes of the table it was loaded into.
class SongFile {
public:
    SongFile() = default;
    SongFile(const String& text_wide); // NOLINT(google-explicit-constructor): a cheap conversion
    // The units of a text that lie, followed by a zero, in a block shared with others.
    SongFile(std::shared_ptr<const char16_t[]> block, const char16_t* text, int32_t units)
        : m_text(std::move(block), text)
        , m_units(units)
    {
    }

    std::u16string_view view() const { return { data_wide(), size_t(m_units) }; }
    const char16_t* data_wide() const { return m_units ? m_text.get() : String::empty_text; }
    const char* data() const { return reinterpret_cast<const char*>(data_wide()); }
    int32_t length() const { return m_units * 2; } // bytes, as String counts them
    int32_t length_wide() const { return m_units; }
    bool is_empty() const { return m_units == 0; }
    bool equals(const String& text_wide) const;
    // A String of its own holding the text.
    String string() const;
    operator String() const { return string(); } // NOLINT(google-explicit-constructor)

private:
    std::shared_ptr<const char16_t> m_text;
    int32_t m_units = 0;
};

std::u16string_view wide_view(const SongFile& file);
// The text operations a row's text is given to as it lies.
inline String song_paths_split(const SongFile& file, std::vector<String>& paths)
{
    return song_paths_split(file.view(), paths);
}
inline String song_first_path(const SongFile& file)
{
    return song_first_path(file.view());
}

struct SongRow {
    SongFile file;
    int32_t rating1 = SONG_NUMBER_EMPTY;
    int32_t rating2 = SONG_NUMBER_EMPTY;
    int32_t picks = SONG_NUMBER_EMPTY;
    bool bad = false;
    bool hidden = false;
};

// The rows of a table: a large table's lie in a block the system may back with large pages.
using SongRows = std::vector<SongRow, LargeBlockAllocator<SongRow>>;

class SongTable {
public:
    int32_t count() const { return int32_t(m_rows.size()); }
    bool is_empty() const { return m_rows.empty(); }
    // A bad index is a programming error and ends the program.
    SongRow& row(int32_t index);
    const SongRow& row(int32_t index) const;
    SongRows& rows() { return m_rows; }
    const SongRows& rows() const { return m_rows; }

    SongRow& add(const String& file_wide, int32_t rating1 = SONG_NUMBER_EMPTY,
        int32_t rating2 = SONG_NUMBER_EMPTY, bool bad = false, int32_t picks = SONG_NUMBER_EMPTY);
    void clear() { m_rows.clear(); }

    // The value of a rating column as stored (SONG_NUMBER_EMPTY when empty).
    int32_t rating_raw_get(int32_t index, SongColumn column) const;
    // The rating clamped into 0..100; an empty cell reads 0.
    int32_t rating_get(int32_t index, SongColumn column) const;
    // "Pix", negative and empty read as 0.
    int32_t picks_get(int32_t index) const;
    // The ratings as lists and reports show them: "Rating1", then '/' and "Rating2" when the two-rating
    // layout is on and it is not empty; "None" when that leaves nothing. UTF-16.
    String rating_text_get(int32_t index, bool one_rating) const;
    // Pix + 1, at most SONG_PICKS_MAX.
    void picks_increment(int32_t index);
    // The first row whose "File" text equals the path, ignoring case; -1 when none.
    int32_t row_find(const String& path_wide) const;

    // The filter: with on, every row whose "File" text does not contain the text (case ignored) is
    // hidden; with off every row shows.
    void filter_apply(bool on, const String& text_wide);

private:
    SongRows m_rows;
};

// Whether a "File" text passes the filter: it holds the filter text, which is given in lower case (an
// empty filter text is held by every text).
bool song_filter_passes(std::u16string_view file, std::u16string_view filter_lower);

// Every path of every row (hidden rows too unless visible_only), each taken apart: visit(path, file name,
// album folder, artist folder) for the paths that have an artist folder.
template <typename Visit> void song_table_paths_each(const SongTable& table, bool visible_only, Visit visit);

// ---- The "Songs" blob ----
// Method 2: every row in table order. Pix beyond the 16-bit field is clamped into -32767..32767 and a
// rating is held to 0-100 (neither is wrapped), a path beyond SONG_PATH_BYTES_MAX bytes is cut there (at a
// whole unit).
String song_table_blob_encode(const SongRows& rows);
// Method 2: up to count records appended to rows, their texts in one block the new rows share. False at
// the first record whose length is negative, odd or runs past the data (the rows read before it are
// kept). Never reserves more rows than the data can hold.
// The bytes of a stored blob where they lie (a loaded record keeps them without a String of their own).
struct SongTableBytes {
    const char* data = nullptr;
    int32_t length = 0;
    // The bytes are a file's pages mapped privately and never written: the decode gives the pages it has
    // read back to the system as it goes (a later read maps them from the file again).
    bool file_pages = false;
};
bool song_table_blob_decode(const String& blob, int32_t count, SongRows& rows);
bool song_table_blob_decode(SongTableBytes blob, int32_t count, SongRows& rows);
// Method 1: narrow records ("File" text, zero, Rating1, Rating2, Bad as 'Y', Pix as decimal text, zero)
// appended to rows until no further zero byte follows.
void song_table_blob_decode_narrow(const String& blob, SongRows& rows);
void song_table_blob_decode_narrow(SongTableBytes blob, SongRows& rows);

// ---- The section in a project ----
inline constexpr uint32_t SONG_TABLE_APPEND = 0x2;
inline constexpr const char* SONG_TABLE_UNKNOWN_METHOD_TEXT
    = "This project uses an unknown method for storing the Song Table.  Either the project is corrupt, or "
      "you "
      "need to upgrade to the latest version.";
inline constexpr const char* SONG_TABLE_CORRUPT_TEXT = "The project is corrupt.";
// Loads or saves the Song Table section by the archive's direction; SONG_TABLE_APPEND makes a load add
// the stored rows after the table's own. An unknown method leaves the table as it was and says so; a
// damaged blob keeps the rows read before the damage and says so. False after either message.
// A load may be given the stored blob where the archive keeps it (blob_in_place), so that a large table
// is decoded without a copy of its bytes.
bool song_table_serialize(SettingsArchive& archive, SongTable& table, uint32_t flags,
    const SongTableBytes* blob_in_place = nullptr);

// Called every few thousand rows while a large table loads, so a window can keep itself painted.
using SongTablePump = void (*)();
void song_table_pump_set(SongTablePump pump);

// ---- Templates ----

template <typename Visit> void song_table_paths_each(const SongTable& table, bool visible_only, Visit visit)
{
    std::vector<String> paths;
    String file, album, artist;
    for (const SongRow& row : table.rows()) {
        if (visible_only && row.hidden)
            continue;
        song_paths_split(row.file, paths);
        for (const String& path : paths) {
            song_path_split(path, file, album, artist);
            if (!artist.is_empty())
                visit(path, file, album, artist);
        }
    }
}
