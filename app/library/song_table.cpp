#include "app/library/song_table.h"

#include "app/library/song_text.h"
#include "framework/core/code_page.h"
#include "framework/core/fatal_error.h"
#include "framework/core/large_block_prefault.h"
#include "framework/core/settings_archive.h"
#include "framework/core/var.h"
#include "framework/persistence/record_file.h"
#include "framework/persistence/user_notice.h"
#include "framework/platform/path.h"

#include <algorithm>
#include <cstring>
#include <string>
#include <sys/mman.h>
#include <unistd.h>

namespace {

SongTablePump s_pump = nullptr;

void pump()
{
    if (s_pump)
        s_pump();
}

void error_show(const char* text)
{
    user_notice_show(String(text), String("Error"), NOTICE_ERROR);
}

} // namespace

void song_table_pump_set(SongTablePump pump_function)
{
    s_pump = pump_function;
}

// ---- SongFile ----

SongFile::SongFile(const String& text_wide)
    : m_units(text_wide.length() / 2)
{
    if (m_units == 0)
        return;
    std::shared_ptr<char16_t[]> block(new char16_t[size_t(m_units) + 1]);
    char16_t* text = block.get();
    std::memcpy(text, text_wide.data(), size_t(m_units) * 2);
    text[m_units] = 0;
    m_text = std::shared_ptr<const char16_t>(std::move(block), text);
}

bool SongFile::equals(const String& text_wide) const
{
    return view() == wide_view(text_wide);
}

String SongFile::string() const
{
    String text;
    if (m_units > 0)
        text.assign_wide(data_wide(), m_units);
    return text;
}

std::u16string_view wide_view(const SongFile& file)
{
    return file.view();
}

// ---- SongTable ----

SongRow& SongTable::row(int32_t index)
{
    if (index < 0 || index >= count())
        fatal_error_raise("SongTable[%d]\r\nmax_index = %d", index, count() - 1);
    return m_rows[size_t(index)];
}

const SongRow& SongTable::row(int32_t index) const
{
    return const_cast<SongTable*>(this)->row(index);
}

SongRow& SongTable::add(const String& file_wide, int32_t rating1, int32_t rating2, bool bad, int32_t picks)
{
    SongRow& added = m_rows.emplace_back();
    added.file = file_wide;
    added.rating1 = rating1;
    added.rating2 = rating2;
    added.bad = bad;
    added.picks = picks;
    return added;
}

int32_t SongTable::rating_raw_get(int32_t index, SongColumn column) const
{
    const SongRow& r = row(index);
    return column == SONG_COLUMN_RATING2 ? r.rating2 : r.rating1;
}

int32_t SongTable::rating_get(int32_t index, SongColumn column) const
{
    const int32_t value = rating_raw_get(index, column);
    return value == SONG_NUMBER_EMPTY ? 0 : std::clamp(value, 0, 100);
}

int32_t SongTable::picks_get(int32_t index) const
{
    const int32_t value = row(index).picks;
    return value == SONG_NUMBER_EMPTY || value < 0 ? 0 : value;
}

String SongTable::rating_text_get(int32_t index, bool one_rating) const
{
    const SongRow& r = row(index);
    std::u16string text;
    if (r.rating1 != SONG_NUMBER_EMPTY)
        for (char c : std::to_string(r.rating1))
            text += char16_t(c);
    if (!one_rating && r.rating2 != SONG_NUMBER_EMPTY) {
        text += u'/';
        for (char c : std::to_string(r.rating2))
            text += char16_t(c);
    }
    return wide_string(text.empty() ? u"None" : text);
}

void SongTable::picks_increment(int32_t index)
{
    row(index).picks = std::min(picks_get(index) + 1, SONG_PICKS_MAX);
}

int32_t SongTable::row_find(const String& path_wide) const
{
    const std::u16string_view path = wide_view(path_wide);
    for (size_t i = 0; i < m_rows.size(); ++i)
        if (wide_equals_nocase(m_rows[i].file.view(), path))
            return int32_t(i);
    return -1;
}

void SongTable::filter_apply(bool on, const String& text_wide)
{
    const std::u16string needle = wide_lower(wide_view(text_wide));
    for (SongRow& r : m_rows)
        r.hidden = on && !song_filter_passes(r.file.view(), needle);
}

bool song_filter_passes(std::u16string_view file, std::u16string_view filter_lower)
{
    return filter_lower.empty() || wide_lower(file).find(filter_lower) != std::u16string::npos;
}

// ---- Method 2 ----

namespace {

// The bytes of a row's path that go into the blob: whole UTF-16 units, at most SONG_PATH_BYTES_MAX.
int32_t blob_path_bytes(const SongRow& row)
{
    return std::min(row.file.length() & ~1, SONG_PATH_BYTES_MAX);
}

// A rating's byte: held to 0-100, so that a rating above the range is not wrapped into a negative number.
uint8_t rating_byte(int32_t rating)
{
    return rating == SONG_NUMBER_EMPTY ? 0x80 : uint8_t(song_rating_limited(rating));
}

} // namespace

namespace {

// The blob's records of rows from next on into out, as many whole ones as room holds; the bytes written.
int32_t blob_records_put(const SongRows& rows, size_t& next, uint8_t* out, int64_t room)
{
    int64_t used = 0;
    for (; next < rows.size(); ++next) {
        const SongRow& r = rows[next];
        const int32_t n = blob_path_bytes(r);
        if (used + SONG_RECORD_HEADER + n > room)
            break;
        uint8_t* at = out + used;
        // A typed-in count beyond the 16-bit field is kept at its largest value, not wrapped.
        const int32_t picks
            = r.picks == SONG_NUMBER_EMPTY ? -32768 : std::clamp(r.picks, -SONG_PICKS_MAX, SONG_PICKS_MAX);
        const int16_t header[2] = { int16_t(n), int16_t(picks) };
        std::memcpy(at, header, 4);
        at[4] = rating_byte(r.rating1);
        at[5] = rating_byte(r.rating2);
        at[6] = r.bad ? 1 : 0;
        if (n > 0)
            std::memcpy(at + SONG_RECORD_HEADER, r.file.data(), size_t(n));
        used += SONG_RECORD_HEADER + n;
    }
    return int32_t(used);
}

int64_t blob_size(const SongRows& rows)
{
    int64_t size = 0;
    for (const SongRow& r : rows)
        size += SONG_RECORD_HEADER + blob_path_bytes(r);
    return size;
}

// The blob made piece by piece where the archive writes it.
class BlobPieces : public RecordFileArchive::TextPieces {
public:
    explicit BlobPieces(const SongRows& rows)
        : m_rows(rows)
    {
    }
    int32_t fill(char* out, int32_t room) override
    {
        return blob_records_put(m_rows, m_next, reinterpret_cast<uint8_t*>(out), room);
    }

private:
    const SongRows& m_rows;
    size_t m_next = 0;
};

} // namespace

String song_table_blob_encode(const SongRows& rows)
{
    // The blob is made in a block of its exact size, in one pass.
    const int64_t size = std::min<int64_t>(blob_size(rows), INT32_MAX - 4096);
    String blob;
    size_t next = 0;
    char* at = blob.set_length_exact(int32_t(size));
    if (at)
        blob.set_length_exact(blob_records_put(rows, next, reinterpret_cast<uint8_t*>(at), size));
    return blob;
}

bool song_table_blob_decode(const String& blob, int32_t count, SongRows& rows)
{
    return song_table_blob_decode(SongTableBytes { blob.data(), blob.length() }, count, rows);
}

namespace {

// A rating's byte as it is read: -128 is an empty cell; any other value outside 0-100 (a damaged byte,
// or a file of another program) is held to the range, as a typed rating is.
int32_t rating_of_byte(uint8_t byte)
{
    const int8_t rating = int8_t(byte);
    return rating == -128 ? SONG_NUMBER_EMPTY : song_rating_limited(rating);
}

// Mapped file pages the decode has read are given back this many bytes at a time.
constexpr int64_t FILE_PAGES_RELEASED_AT_A_TIME = 4 << 20;

// Gives back the whole pages of mapped file bytes from done up to at (both offsets into the bytes); done
// moves on to the first page not given back.
void file_pages_release(const uint8_t* data, int64_t& done, int64_t at)
{
    static const uintptr_t page = uintptr_t(sysconf(_SC_PAGESIZE));
    const uintptr_t first = (uintptr_t(data + done) + page - 1) / page * page;
    const uintptr_t end = uintptr_t(data + at) / page * page;
    if (end <= first)
        return;
    (void)madvise(reinterpret_cast<void*>(first), size_t(end - first), MADV_DONTNEED);
    done = int64_t(end - uintptr_t(data));
}

// A block of units for the texts of a loaded table, filled as the table is read (from a megabyte on it
// may be backed by large pages).
std::shared_ptr<char16_t[]> text_block_make(size_t units)
{
    const size_t bytes = units * sizeof(char16_t);
    return std::shared_ptr<char16_t[]>(static_cast<char16_t*>(memory_filled_block_allocate(bytes)),
        [bytes](char16_t* block) { memory_filled_block_free(block, bytes); });
}

} // namespace

bool song_table_blob_decode(SongTableBytes blob, int32_t count, SongRows& rows)
{
    const uint8_t* data = reinterpret_cast<const uint8_t*>(blob.data);
    const int64_t size = blob.length;
    // No more rows than whole headers fit in the data, whatever the count says.
    const int64_t possible = size / SONG_RECORD_HEADER;
    const int64_t expected = std::clamp<int64_t>(count, 0, possible);
    rows.reserve(rows.size() + size_t(expected));
    // One block for every text, each followed by a zero: a text and its zero take no more room than its
    // record, so the block never needs more than the blob's size. Pages that end up unused are never
    // touched and cost no memory.
    std::shared_ptr<char16_t[]> block;
    if (expected > 0)
        block = text_block_make(size_t(size) / 2 + 1);
    char16_t* next = block.get();
    // Clearing the fresh pages of the texts is most of a large table's reading: other cores fault them
    // in a little ahead of the copy (no further than the copy is about to go, so the peak stays that of
    // the texts taken while the file's pages are given back).
    LargeBlockPrefault texts_ahead(next, size_t(std::max<int64_t>(size - 5 * expected, 0)));
    int64_t at = 0;
    int64_t released = 0;
    bool whole = true;
    for (int32_t i = 0; i < count; ++i) {
        if (at + SONG_RECORD_HEADER > size) {
            whole = false;
            break;
        }
        int16_t header[2];
        std::memcpy(header, data + at, 4);
        const int32_t n = header[0];
        if (n < 0 || (n & 1) || at + SONG_RECORD_HEADER + n > size) {
            whole = false;
            break;
        }
        SongRow& r = rows.emplace_back();
        r.picks = header[1] == -32768 ? SONG_NUMBER_EMPTY : header[1];
        r.rating1 = rating_of_byte(data[at + 4]);
        r.rating2 = rating_of_byte(data[at + 5]);
        r.bad = data[at + 6] == 1;
        if (n > 0) {
            std::memcpy(next, data + at + SONG_RECORD_HEADER, size_t(n));
            next[n / 2] = 0;
            r.file = SongFile(block, next, n / 2);
            next += n / 2 + 1;
        }
        at += SONG_RECORD_HEADER + n;
        if (at - released >= FILE_PAGES_RELEASED_AT_A_TIME) {
            texts_ahead.filled_set(size_t(next - block.get()) * sizeof(char16_t));
            if (blob.file_pages)
                file_pages_release(data, released, at);
            else
                released = at;
        }
        if ((i & 0x3FFF) == 0 && i > 0)
            pump();
    }
    return whole;
}

// ---- Method 1 ----

namespace {

int32_t narrow_rating(uint8_t byte)
{
    return (byte & 0x80) ? SONG_NUMBER_EMPTY : std::min<int32_t>(byte, 100);
}

String narrow_text_to_wide(const char* text, int32_t n)
{
    String narrow;
    narrow.assign_bytes(text, n);
    String wide;
    if (!path_to_wide(narrow, wide, CODE_PAGE_WINDOWS_1252))
        multibyte_to_wide(text, n, wide, CODE_PAGE_WINDOWS_1252);
    return wide;
}

} // namespace

void song_table_blob_decode_narrow(const String& blob, SongRows& rows)
{
    song_table_blob_decode_narrow(SongTableBytes { blob.data(), blob.length() }, rows);
}

void song_table_blob_decode_narrow(SongTableBytes blob, SongRows& rows)
{
    const char* data = blob.data;
    const int32_t size = blob.length;
    int32_t at = 0;
    int32_t read = 0;
    while (at < size) {
        const void* zero = std::memchr(data + at, 0, size_t(size - at));
        if (!zero)
            break;
        const int32_t text_end = int32_t(static_cast<const char*>(zero) - data);
        const int32_t pix_start = text_end + 4;
        if (pix_start > size)
            break;
        const void* pix_zero = std::memchr(data + pix_start, 0, size_t(size - pix_start));
        if (!pix_zero)
            break;
        const int32_t pix_end = int32_t(static_cast<const char*>(pix_zero) - data);
        SongRow& r = rows.emplace_back();
        r.file = narrow_text_to_wide(data + at, text_end - at);
        r.rating1 = narrow_rating(uint8_t(data[text_end + 1]));
        r.rating2 = narrow_rating(uint8_t(data[text_end + 2]));
        r.bad = data[text_end + 3] == 'Y';
        if (pix_end > pix_start) {
            String pix;
            pix.assign_bytes(data + pix_start, pix_end - pix_start);
            r.picks = std::clamp(pix.to_int(), -SONG_PICKS_MAX, SONG_PICKS_MAX);
        }
        at = pix_end + 1;
        if ((++read & 0xFFF) == 0)
            pump();
    }
}

// ---- Method 0: one key per cell ----

namespace {

bool keyed_number_read(SettingsArchive& archive, const char* prefix, int32_t k, int32_t& out)
{
    Var value;
    if (!archive.exchange(IndexedKey(prefix, k).data(), value) || value.is_null())
        return false;
    out = value.is_empty() ? SONG_NUMBER_EMPTY : value.to_int();
    return true;
}

void keyed_rows_load(SettingsArchive& archive, SongRows& rows)
{
    int32_t count = 0;
    archive.int_exchange("FileTableCount", count);
    count = std::clamp(count, 0, SettingsArchive::LOADED_COUNT_MAX);
    const size_t existing = rows.size();
    for (int32_t k = 0; k < count; ++k) {
        SongRow r;
        bool used = false;
        Var value;
        if (archive.exchange(IndexedKey("File", k).data(), value) && !value.is_null()) {
            const String text = value.to_string();
            r.file = narrow_text_to_wide(text.data(), text.length());
            used = true;
        }
        used |= keyed_number_read(archive, "Rating1", k, r.rating1);
        used |= keyed_number_read(archive, "Rating2", k, r.rating2);
        r.rating1 = song_rating_limited(r.rating1);
        r.rating2 = song_rating_limited(r.rating2);
        value.clear();
        if (archive.exchange(IndexedKey("Bad", k).data(), value) && !value.is_null()) {
            const String text = value.to_string();
            r.bad = !text.is_empty() && (text.equals_cstr("X") || value.to_bool());
            used = true;
        }
        used |= keyed_number_read(archive, "Pix", k, r.picks);
        if (r.picks != SONG_NUMBER_EMPTY)
            r.picks = std::clamp(r.picks, -SONG_PICKS_MAX, SONG_PICKS_MAX);
        // Rows only as far as the last one a key fills: a damaged count adds no empty rows.
        if (used) {
            rows.resize(existing + size_t(k));
            rows.push_back(std::move(r));
        }
    }
}

} // namespace

bool song_table_serialize(
    SettingsArchive& archive, SongTable& table, uint32_t flags, const SongTableBytes* blob_in_place)
{
    SongRows& rows = table.rows();
    if (archive.is_storing()) {
        archive.int_write("STV", 2);
        archive.int_write("FileTableCount", table.count());
        // A record file takes the blob where it writes it, as it is made: a large table needs no second
        // copy of its texts in memory.
        if (auto* record = dynamic_cast<RecordFileArchive*>(&archive)) {
            const int64_t size = blob_size(rows);
            BlobPieces pieces(rows);
            return size <= INT32_MAX && record->text_store_pieces("Songs", int32_t(size), pieces);
        }
        String blob = song_table_blob_encode(rows);
        return archive.string_exchange("Songs", blob);
    }
    int32_t method = 0;
    archive.int_read("STV", method);
    if (method < 0 || method > 2) {
        error_show(SONG_TABLE_UNKNOWN_METHOD_TEXT);
        return false;
    }
    if (!(flags & SONG_TABLE_APPEND))
        rows.clear();
    if (method == 0) {
        keyed_rows_load(archive, rows);
        return true;
    }
    int32_t count = 0;
    archive.int_read("FileTableCount", count);
    // The blob is read where the archive's value holds it: a large table is not copied once more.
    Var songs;
    if (!blob_in_place) {
        songs.set_empty_string();
        archive.exchange("Songs", songs);
    }
    // One call for the text: a value that is not text renders its text form anew at each call, and the
    // pointer of an earlier call would point at freed memory.
    SongTableBytes blob = blob_in_place ? *blob_in_place : SongTableBytes {};
    if (!blob_in_place) {
        const String& text = songs.text_string();
        blob = SongTableBytes { text.data(), text.length() };
    }
    pump();
    if (method == 1) {
        song_table_blob_decode_narrow(blob, rows);
        return true;
    }
    if (!song_table_blob_decode(blob, count, rows)) {
        // The rows read so far stay; no empty rows stand in for the damaged rest.
        error_show(SONG_TABLE_CORRUPT_TEXT);
        return false;
    }
    return true;
}
