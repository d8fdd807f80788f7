/*
 * Writes named, typed values as entries of the record being built, and looks values up by name in
 * the table loaded last. An entry is a header followed by its elements; small ones are laid
 * straight into the record's write buffer, others go through the buffered write path. Each
 * completed entry raises the entry count of the table being written. Groups and tables start with
 * a zero count that is patched when they close, so begin and end calls must pair up and nest, with
 * stacks holding the outer levels' counts.
 */
#include "framework/core/var.h"
#include "framework/persistence/record_file.h"

#include <algorithm>
#include <cstring>

// ---- Entry writers ----

namespace {

// The longest entry header: name length, 255 name bytes, type code and count.
constexpr int32_t ENTRY_HEADER_MAX = 1 + 255 + 1 + 4;

int32_t entry_header_size(int32_t name_length, int32_t count)
{
    // A single element needs no count field. With a 4-byte name, one element gives 1 + 4 + 1 = 6
    // bytes, while three elements give 1 + 4 + 5 = 10.
    return 1 + name_length + (count == 1 ? 1 : 5);
}

// Puts the header of an entry at out; the name length is already cut to 255.
void entry_header_put(uint8_t* out, const char* name, int32_t name_length, int32_t type, int32_t count)
{
    out[0] = uint8_t(name_length);
    glob_bytes_move(out + 1, name, size_t(name_length));
    out += 1 + name_length;
    // Only a count of 1 takes the short form. A count of 0 still writes four count bytes, which
    // group_write_begin relies on for its placeholder.
    if (count == 1) {
        out[0] = uint8_t(type | GLOB_SINGLE_FLAG);
    } else {
        out[0] = uint8_t(type);
        std::memcpy(out + 1, &count, 4);
    }
}

// The length of a name as written (cut to 255 bytes), 0 for a missing or empty name.
int32_t entry_name_length(const char* name)
{
    // Names are short: a loop that stops at 255 beats a call to strlen.
    int32_t length = 0;
    if (name)
        while (length < 255 && name[length] != '\0')
            ++length;
    return length;
}

// The length form of a text of code 103: two bytes, or 0xFFFF and four bytes from 65,535 bytes on.
int32_t text_prefix_size(int32_t length)
{
    // 0xFFFF is itself the marker of the long form, so a text of exactly 65,535 bytes can't use
    // the short one: 65,534 bytes take a 2-byte prefix, 65,535 take 6.
    return length < 0xFFFF ? 2 : 6;
}

void text_prefix_put(uint8_t* out, int32_t length)
{
    if (length < 0xFFFF) {
        const uint16_t short_length = uint16_t(length);
        std::memcpy(out, &short_length, 2);
    } else {
        out[0] = out[1] = 0xFF;
        std::memcpy(out + 2, &length, 4);
    }
}

} // namespace

// Doesn't touch the entry count: the caller raises it once the elements have followed.
bool RecordFileArchive::entry_header_write(const char* name, int32_t type, int32_t count)
{
    const int32_t name_length = entry_name_length(name);
    if (name_length == 0)
        return false;
    const int32_t size = entry_header_size(name_length, count);
    // record_room reserves the whole size or nothing, so when it returns null the header can be
    // built afresh in a local array and sent through record_bytes_write.
    if (uint8_t* room = m_file.record_room(size)) {
        entry_header_put(room, name, name_length, type, count);
        return true;
    }
    uint8_t header[ENTRY_HEADER_MAX];
    entry_header_put(header, name, name_length, type, count);
    return m_file.record_bytes_write(header, size);
}

bool RecordFileArchive::fixed_array_write(const char* name, int32_t type, const void* elements, int32_t count)
{
    if (count <= 0)
        return true;
    // Multiplied in 64 bits so that a large count can't wrap before the check: 300,000,000
    // elements of eight bytes make 2,400,000,000 bytes, past INT32_MAX, and are refused before
    // anything is written.
    const int64_t bytes = int64_t(glob_type_width(type)) * count;
    if (!elements || bytes > INT32_MAX)
        return false;
    const int32_t name_length = entry_name_length(name);
    if (name_length == 0)
        return false;
    // The header and the elements in one piece when they fit the buffer.
    const int32_t header_size = entry_header_size(name_length, count);
    // The limit on bytes keeps this path to small entries and the sum of both sizes far from
    // overflow. Larger arrays write header and elements separately.
    if (uint8_t* room
        = bytes <= ENTRY_HEADER_MAX ? m_file.record_room(header_size + int32_t(bytes)) : nullptr) {
        entry_header_put(room, name, name_length, type, count);
        std::memcpy(room + header_size, elements, size_t(bytes));
    } else if (!entry_header_write(name, type, count)
        || !m_file.record_bytes_write(elements, int32_t(bytes))) {
        return false;
    }
    // Counted only after header and elements were both accepted, and once per entry, however many
    // elements it holds.
    ++m_file.m_entry_count;
    return true;
}

bool RecordFileArchive::int8_array_write(const char* name, const int8_t* elements, int32_t count)
{
    return fixed_array_write(name, GLOB_INT8, elements, count);
}

bool RecordFileArchive::uint8_array_write(const char* name, const uint8_t* elements, int32_t count)
{
    return fixed_array_write(name, GLOB_UINT8, elements, count);
}

bool RecordFileArchive::int16_array_write(const char* name, const int16_t* elements, int32_t count)
{
    return fixed_array_write(name, GLOB_INT16, elements, count);
}

bool RecordFileArchive::uint16_array_write(const char* name, const uint16_t* elements, int32_t count)
{
    return fixed_array_write(name, GLOB_UINT16, elements, count);
}

bool RecordFileArchive::int32_array_write(const char* name, const int32_t* elements, int32_t count)
{
    return fixed_array_write(name, GLOB_INT32, elements, count);
}

bool RecordFileArchive::float_array_write(const char* name, const float* elements, int32_t count)
{
    return fixed_array_write(name, GLOB_FLOAT, elements, count);
}

bool RecordFileArchive::double_array_write(const char* name, const double* elements, int32_t count)
{
    return fixed_array_write(name, GLOB_DOUBLE, elements, count);
}

bool RecordFileArchive::string_array_write(const char* name, const String* elements, int32_t count)
{
    return texts_write(name, elements, count);
}

// The body of string_array_write, inlined into text_store as well, where the count is a known 1: a
// project stores most of its values one text at a time.
inline __attribute__((always_inline)) bool RecordFileArchive::texts_write(
    const char* name, const String* elements, int32_t count)
{
    if (count <= 0)
        return true;
    if (!elements)
        return false;
    const int32_t name_length = entry_name_length(name);
    if (name_length == 0)
        return false;
    // Number of elements already written; 1 makes the loop below skip the single text that went
    // out in one piece.
    int32_t first = 0;
    if (count == 1) {
        // The common single text: header, length and bytes in one piece when they fit the buffer.
        const int32_t length = elements[0].length();
        const int32_t header_size = entry_header_size(name_length, 1);
        const int32_t prefix_size = text_prefix_size(length);
        if (uint8_t* room = m_file.record_room(header_size + prefix_size + length)) {
            entry_header_put(room, name, name_length, GLOB_TEXT, 1);
            text_prefix_put(room + header_size, length);
            glob_bytes_move(room + header_size + prefix_size, elements[0].data(), size_t(length));
            first = 1;
        }
    }
    // Reached by arrays and by a single text that found no room. The failed reservation took no
    // bytes, so the header starts where the entry should.
    if (first == 0 && !entry_header_write(name, GLOB_TEXT, count))
        return false;
    // Elements follow one another without names or padding, each with its own length prefix, so a
    // reader has to walk them in order.
    for (int32_t i = first; i < count; ++i) {
        const int32_t length = elements[i].length();
        const int32_t prefix_size = text_prefix_size(length);
        if (uint8_t* room = m_file.record_room(prefix_size + length)) {
            text_prefix_put(room, length);
            glob_bytes_move(room + prefix_size, elements[i].data(), size_t(length));
            continue;
        }
        // With no room for the whole text, prefix and bytes go out separately. An empty text is
        // its prefix alone, since record_room refuses a size of 0 and the write is skipped.
        uint8_t prefix[6];
        text_prefix_put(prefix, length);
        if (!m_file.record_bytes_write(prefix, prefix_size)
            || (length > 0 && !m_file.record_bytes_write(elements[i].data(), length)))
            return false;
    }
    ++m_file.m_entry_count;
    return true;
}

// ---- SettingsArchive ----

bool RecordFileArchive::exchange(const char* name, Var& value)
{
    if (!is_storing())
        return value_read(name, value);
    // The kind of the value picks the stored type, and several kinds share one: a bool is stored
    // as an int8, so the entry no longer tells it from a char.
    switch (value.kind()) {
    case VAR_BOOL:
    case VAR_CHAR: {
        const int8_t v = value.to_char();
        return int8_array_write(name, &v, 1);
    }
    case VAR_BYTE: {
        const uint8_t v = value.to_byte();
        return uint8_array_write(name, &v, 1);
    }
    case VAR_SHORT: {
        const int16_t v = value.to_short();
        return int16_array_write(name, &v, 1);
    }
    case VAR_USHORT: {
        const uint16_t v = uint16_t(value.to_uint());
        return uint16_array_write(name, &v, 1);
    }
    case VAR_INT:
    case VAR_UINT:
    case VAR_INT64: {
        // Keeps the low 32 bits. An unsigned 4,000,000,000 is stored as the int32 with the same
        // bits, -294,967,296.
        const int32_t v = int32_t(uint32_t(uint64_t(value.to_int64())));
        return int32_array_write(name, &v, 1);
    }
    case VAR_FLOAT: {
        const float v = value.to_float();
        return float_array_write(name, &v, 1);
    }
    case VAR_DOUBLE: {
        const double v = value.to_double();
        return double_array_write(name, &v, 1);
    }
    case VAR_STRING:
        return string_array_write(name, &value.text_string(), 1);
    case VAR_DATE: {
        // Dates are stored as text entries, so the type code on disk doesn't tell them from
        // ordinary strings.
        const String text = value.to_date_time().format_date();
        return string_array_write(name, &text, 1);
    }
    case VAR_DATE_TIME: {
        const String text = value.to_date_time().format();
        return string_array_write(name, &text, 1);
    }
    // These kinds have no entry form here; false is returned with nothing written.
    case VAR_NULL:
    case VAR_UINT64:
    case VAR_TIME:
    case VAR_IP_ADDRESS:
    case VAR_TERNARY:
        return false;
    }
    return false;
}

bool RecordFileArchive::text_store(const char* name, String& value)
{
    return is_storing() && texts_write(name, &value, 1);
}

bool RecordFileArchive::text_store_pieces(const char* name, int32_t length, TextPieces& pieces)
{
    // The pieces are made directly in the write buffer, so a record must be open. Checking first
    // means a refused call writes no header.
    if (!is_storing() || length < 0 || !m_file.m_record_writing)
        return false;
    uint8_t prefix[6];
    text_prefix_put(prefix, length);
    if (!entry_header_write(name, GLOB_TEXT, 1)
        || !m_file.record_bytes_write(prefix, text_prefix_size(length)))
        return false;
    // Each piece goes into the free rest of the write buffer; a piece that does not fit there gets a
    // flushed, empty buffer, and one that does not fit that either is refused.
    m_file.record_room_expect(length);
    // wanted is the least room the next offer must have. A length of 0 skips the loop and leaves a
    // complete empty text.
    for (int32_t done = 0, wanted = 1; done < length;) {
        int32_t room = 0;
        uint8_t* at = m_file.record_room_rest(wanted, room);
        if (!at)
            return false;
        // The offer is capped at what remains of the announced length, which is already in the
        // prefix.
        const int32_t filled = pieces.fill(reinterpret_cast<char*>(at), std::min(room, length - done));
        if (filled <= 0) {
            // A larger offer can't help once the room was the buffer's maximum or covered the
            // whole remainder. Otherwise one byte more is asked for: with 100 bytes left and a
            // room of 40 refused, wanted becomes 41, which makes record_room_rest flush and offer
            // more.
            if (room >= m_file.record_room_most() || room >= length - done)
                return false;
            wanted = room + 1;
            continue;
        }
        m_file.record_room_taken(filled);
        done += filled;
        wanted = 1;
    }
    ++m_file.m_entry_count;
    return true;
}

bool RecordFileArchive::value_read(const char* name, Var& value)
{
    // Only the reader's current table is searched, not the tables enclosing it.
    GlobTable* table = m_file.m_current_table;
    if (!table || !name || !*name)
        return false;
    const GlobBucket* bucket = table->find(name, int32_t(std::strlen(name)));
    if (!bucket)
        return false;
    return bucket->element_to_var(value);
}

// ---- Nested tables, written here beside the entry writers they call ----

bool RecordFile::group_write_begin(const char* name)
{
    // The count of 0 forces the long header, whose last four bytes are the count; that is why the
    // placeholder lies 4 bytes before the write position.
    if (!m_archive.entry_header_write(name, GLOB_TABLES, 0))
        return false;
    // entry_header_write wrote a count; it is the placeholder for the table count.
    m_table_placeholder_stack.push_back(record_write_position() - 4);
    m_table_count_stack.push_back(m_table_count);
    m_table_count = 0;
    return true;
}

bool RecordFile::table_write_begin()
{
    // The position is taken before the placeholder is written, since that is where the count will
    // lie. The outer table's count is put aside so that this table counts from zero.
    m_entry_placeholder_stack.push_back(record_write_position());
    m_entry_count_stack.push_back(m_entry_count);
    m_entry_count = 0;
    const int32_t placeholder = 0;
    return record_bytes_write(&placeholder, 4);
}

// Both stacks must hold a level; the callers check for that. The count is patched before the outer
// one replaces it, and the outer one is restored even when the patch fails, so the levels stay in
// step.
bool RecordFile::count_level_close(
    std::vector<int32_t>& placeholders, std::vector<int32_t>& counts, int32_t& count)
{
    const int32_t placeholder = placeholders.back();
    placeholders.pop_back();
    const bool written = record_int32_patch(placeholder, count);
    count = counts.back();
    counts.pop_back();
    return written;
}

bool RecordFile::table_write_end()
{
    if (m_entry_placeholder_stack.empty())
        return false;
    // Checked before the close replaces the count, and kept once set, so an oversized inner table
    // is still known when the outer ones close.
    m_entry_count_over |= m_entry_count > GLOB_ENTRY_COUNT_MAX;
    const bool written = count_level_close(m_entry_placeholder_stack, m_entry_count_stack, m_entry_count);
    ++m_table_count;
    return written;
}

bool RecordFile::group_write_end()
{
    if (m_table_placeholder_stack.empty())
        return false;
    const bool written = count_level_close(m_table_placeholder_stack, m_table_count_stack, m_table_count);
    // The closed group is one entry of the table around it. If that table had 3 entries, a group
    // with one table of two values patches 2 into the table and 1 into the group, then brings the
    // outer count back to 3 and raises it to 4.
    ++m_entry_count;
    return written;
}

bool RecordFileArchive::group_enter(const char* name)
{
    if (!is_storing())
        return m_file.group_read_enter(name);
    // Each stored group entered this way holds a single table, opened right after the group
    // header; the values that follow are counted in it.
    return m_file.group_write_begin(name) && m_file.table_write_begin();
}

void RecordFileArchive::group_leave()
{
    if (!is_storing()) {
        m_file.group_read_leave();
        return;
    }
    // The table closes before the group, the reverse of group_enter: its end raises the table
    // count that the group's end then patches in.
    m_file.table_write_end();
    m_file.group_write_end();
}
