/*
 * Reads and writes separated text in 8-bit and UTF-16 encodings. Reading has two stages: the raw
 * text of one record is cut out of the stream with its quotes and escapes left in, then that text
 * is cut into fields, which are trimmed and unescaped. UnitSource and CsvRecordReader serve the
 * first stage, record_fields_find and field_unescape_into the second. Both readers fetch ahead and
 * give the surplus back in their destructors, so the stream position is right only once they are
 * gone. Writing goes the other way: a field is checked for units that need quotes, then put out
 * with its double quotes doubled.
 */
#include "framework/platform/codecs/csv.h"

#include "framework/containers/collection.h"
#include "framework/core/byte_stream.h"
#include "framework/core/code_page.h"

#include <algorithm>
#include <array>
#include <cstddef>
#include <cstring>
#include <type_traits>
#include <vector>

#if defined(__SSE2__)
#include <emmintrin.h>
#endif

namespace {

constexpr int32_t RECORD_RESERVE = 1024;

bool is_break(uint32_t u)
{
    return u == '\r' || u == '\n';
}

// Zero and units above 0x7F match no separator, so the bytes of a longer UTF-8 sequence are ruled
// out, and so is a wide unit such as 0x012C, whose low byte equals a comma.
bool is_separator(uint32_t u, const char* separators)
{
    if (u == 0 || u > 0x7F)
        return false;
    for (const char* p = separators; *p; ++p) {
        if (uint8_t(*p) == u)
            return true;
    }
    return false;
}

// Reads the stream in the encoding's units, with one unit of look-ahead. Bytes are taken from the
// stream a block at a time; whatever was read but not used goes back to the stream when the reading
// ends, so the stream stands right after the last unit used.
class UnitSource {
public:
    UnitSource(ByteReader& reader, int encoding)
        : m_reader(reader)
        , m_wide(csv_encoding_is_utf16(encoding))
        , m_big_endian(encoding == CSV_UTF16_BE)
    {
    }
    UnitSource(const UnitSource&) = delete;
    UnitSource& operator=(const UnitSource&) = delete;
    // Moves the stream back over what was fetched but not used, counting a held unit too, since
    // next() had already gone past it. With 256 bytes fetched and 40 used it skips by -216. Until
    // this runs the reader stands too far ahead, so nothing else may read from it while a
    // UnitSource is alive.
    ~UnitSource()
    {
        const int32_t unused = (m_end - m_position) + (m_held ? unit_size() : 0);
        if (unused > 0)
            m_reader.skip(-unused);
    }

    bool next(uint32_t& unit)
    {
        if (m_held) {
            m_held = false;
            unit = m_held_unit;
            return true;
        }
        if (m_end - m_position < unit_size() && !refill())
            return false;
        const uint8_t* bytes = m_block + m_position;
        m_position += unit_size();
        unit = !m_wide     ? bytes[0]
            : m_big_endian ? uint32_t(bytes[0] << 8 | bytes[1])
                           : uint32_t(bytes[1] << 8 | bytes[0]);
        return true;
    }
    // Holds one unit: a second call before next() would overwrite the first, and the destructor
    // would give back too little.
    void put_back(uint32_t unit)
    {
        m_held = true;
        m_held_unit = unit;
    }
    // Appends the unit to a record: a byte, or a little-endian UTF-16 unit.
    void append(String& record, uint32_t unit) const
    {
        const uint8_t bytes[2] = { uint8_t(unit), uint8_t(unit >> 8) };
        record.append_bytes(bytes, m_wide ? 2 : 1);
    }
    // After a CR or LF: takes its partner of a CR LF or LF CR pair.
    void take_partner(uint32_t line_break)
    {
        uint32_t unit;
        // Two equal breaks are two line ends, so in LF LF the second is put back and
        // csv_record_text_read later skips it as a blank line; in CR LF the LF is swallowed here.
        if (next(unit) && !(is_break(unit) && unit != line_break))
            put_back(unit);
    }

private:
    // A block small enough that a short record does not copy much more than itself.
    static constexpr int32_t BLOCK = 256;

    int32_t unit_size() const { return m_wide ? 2 : 1; }
    // Moves what is left (less than a unit) to the start and reads on; false when no whole unit came.
    bool refill()
    {
        const int32_t left = m_end - m_position;
        for (int32_t i = 0; i < left; ++i)
            m_block[i] = m_block[m_position + i];
        m_position = 0;
        m_end = left;
        // Loops because a read may bring one byte of a two-byte unit. An odd last byte of a UTF-16
        // stream makes no unit: it counts as the end, and the destructor returns it.
        while (m_end < unit_size()) {
            int32_t got = m_reader.read_some(m_block + m_end, BLOCK - m_end);
            // A reader that only reads whole requests gives nothing for a block that runs past its end:
            // it is then read unit by unit.
            if (got <= 0)
                got = m_reader.read(m_block + m_end, unit_size() - m_end) ? unit_size() - m_end : 0;
            if (got <= 0)
                return false;
            m_end += got;
        }
        return true;
    }

    ByteReader& m_reader;
    bool m_wide = false;
    bool m_big_endian = false;
    bool m_held = false;
    uint32_t m_held_unit = 0;
    int32_t m_position = 0;
    int32_t m_end = 0;
    uint8_t m_block[BLOCK];
};

// Reads to the end of the line; the line break is consumed.
void read_line_rest(UnitSource& source, String& line)
{
    uint32_t unit;
    while (source.next(unit)) {
        if (is_break(unit)) {
            source.take_partner(unit);
            return;
        }
        source.append(line, unit);
    }
}

void collect_comment(String& line, int encoding, String* comment)
{
    // UTF-8 comments are collected as wide text, which is why the joining line break below is in
    // bytes for CSV_ANSI alone.
    if (encoding == CSV_UTF8)
        string_multibyte_to_wide_in_place(line, CODE_PAGE_UTF8);
    if (!comment)
        return;
    if (!comment->is_empty()) {
        if (encoding == CSV_ANSI)
            comment->append_bytes("\r\n", 2);
        else
            comment->append_wide(u"\r\n", 2);
    }
    comment->append(line);
}

// Gathers a record's units in a block and appends them to its String a block at a time.
class UnitCollector {
public:
    UnitCollector(String& text, bool wide)
        : m_text(text)
        , m_wide(wide)
    {
    }
    UnitCollector(const UnitCollector&) = delete;
    UnitCollector& operator=(const UnitCollector&) = delete;
    // The String lacks the last units until this runs, so the record may be used only after the
    // collector is gone; in csv_record_text_read that is on return.
    ~UnitCollector() { flush(); }

    void add(uint32_t unit)
    {
        if (m_count + 2 > BLOCK)
            flush();
        m_bytes[m_count++] = uint8_t(unit);
        if (m_wide)
            m_bytes[m_count++] = uint8_t(unit >> 8);
    }
    void flush()
    {
        if (m_count > 0)
            m_text.append_bytes(m_bytes, m_count);
        m_count = 0;
    }

private:
    static constexpr int32_t BLOCK = 256;
    String& m_text;
    bool m_wide = false;
    int32_t m_count = 0;
    uint8_t m_bytes[BLOCK];
};

// The record after its first unit: up to a line break outside double quotes.
void read_record_unsplit(UnitSource& source, UnitCollector& record, uint32_t unit, uint32_t flags)
{
    // A double quote flips this wherever it stands, unless a backslash escapes it; a doubled one
    // flips it twice and so changes nothing. After a"b the reading goes on across line breaks
    // until another quote, unlike in read_record_fields, where a quote in mid-field is an ordinary
    // unit.
    bool inside = false;
    for (;;) {
        if (unit == '"')
            inside = !inside;
        // The unit after the backslash goes straight to the add below without being looked at, so
        // an escaped quote or line break neither flips the state nor ends the record.
        if ((flags & CSV_BACKSLASH) && unit == '\\') {
            record.add(unit);
            if (!source.next(unit))
                return;
        } else if (!inside && is_break(unit)) {
            source.take_partner(unit);
            return;
        }
        record.add(unit);
        if (!source.next(unit))
            return;
    }
}

// The record after its first unit, field by field.
void read_record_fields(
    UnitSource& source, UnitCollector& record, uint32_t unit, uint32_t flags, const char* separators)
{
    const bool backslash = flags & CSV_BACKSLASH;
    // Each turn starts with unit holding the first unit of a field, read but not yet added. For
    // "a,b",c the first turn copies the quoted part with its comma, meets the separator after the
    // closing quote, loads c and leaves it to the next turn.
    for (;;) { // one field
        while (unit == ' ') {
            record.add(unit);
            if (!source.next(unit))
                return;
        }
        if (unit == '"') {
            record.add(unit);
            for (;;) {
                if (!source.next(unit))
                    return;
                if (backslash && unit == '\\') {
                    record.add(unit);
                    if (!source.next(unit))
                        return;
                    record.add(unit);
                    continue;
                }
                record.add(unit);
                if (unit != '"')
                    continue;
                // A second quote right after the first is a doubled quote, and the field stays
                // open. Both are kept, as unescaping comes later.
                if (!source.next(unit))
                    return;
                if (unit != '"')
                    break; // the closing quote; unit is what follows it
                record.add(unit);
            }
        }
        for (;;) { // the rest of the field
            if (is_break(unit)) {
                source.take_partner(unit);
                return;
            }
            record.add(unit);
            const bool escaped = backslash && unit == '\\';
            // Tested before the next unit is fetched, because by the time of the break below unit
            // already holds the start of the next field.
            const bool separator = !escaped && is_separator(unit, separators);
            if (escaped) {
                if (!source.next(unit))
                    return;
                record.add(unit);
            }
            if (!source.next(unit))
                return;
            if (separator)
                break;
        }
    }
}

template <typename Unit> const Unit* units_of(const String& text);
template <> const uint8_t* units_of<uint8_t>(const String& text)
{
    return reinterpret_cast<const uint8_t*>(text.data());
}
template <> const char16_t* units_of<char16_t>(const String& text)
{
    return text.data_wide();
}

template <typename Unit> int32_t count_of(const String& text)
{
    return sizeof(Unit) == 1 ? text.length() : text.length_wide();
}

template <typename Unit> void assign_units(String& text, const Unit* units, int32_t count)
{
    if constexpr (sizeof(Unit) == 1)
        text.assign_bytes(units, count);
    else
        text.assign_wide(units, count);
}

template <typename Unit> void append_unit(String& text, Unit unit)
{
    if constexpr (sizeof(Unit) == 1)
        text.append_bytes(&unit, 1);
    else
        text.append_wide_char(unit);
}

bool is_trimmed(uint32_t u)
{
    return u == ' ' || u == '\t' || u == '\r' || u == '\n';
}

// Unescapes a field's units into out, which must not hold them; out is overwritten, reusing its room.
template <typename Unit> void field_unescape_into(const Unit* p, int32_t count, String& out, uint32_t flags)
{
    int32_t start = 0;
    int32_t end = count;
    // Trimming comes first so that quotes with spaces outside them reach the ends and are
    // recognised below; spaces inside the quotes survive.
    if (!(flags & CSV_NO_TRIM)) {
        while (start < end && is_trimmed(p[start]))
            ++start;
        while (end > start && is_trimmed(p[end - 1]))
            --end;
    }
    // Quotes come off only as a pair around the whole field. A lone quote and text such as "a"x
    // keep theirs; two quotes and nothing else leave an empty field.
    if (end - start >= 2 && p[start] == Unit('"') && p[end - 1] == Unit('"')) {
        ++start;
        --end;
    }
    if (end <= start) {
        out.empty(); // keeps the room for the next field
        return;
    }
    // Sized for the worst case, since an input unit yields at most one output unit, and cut at the
    // end to what was written. For "a""b" the inner a""b asks for 4 units and 3 are kept.
    Unit* w = reinterpret_cast<Unit*>(out.set_length((end - start) * int32_t(sizeof(Unit))));
    int32_t n = 0;
    for (int32_t i = start; i < end; ++i) {
        const Unit c = p[i];
        if (c == Unit('"') && i + 1 < end && p[i + 1] == Unit('"')) {
            w[n++] = c;
            ++i;
        } else if ((flags & CSV_BACKSLASH) && c == Unit('\\') && i + 1 < end) {
            // An n or r after the backslash becomes a line break, and a doubled backslash a single
            // one. For other units the widths differ: wide text drops the backslash, while 8-bit
            // text keeps it and looks at the next unit on its own. A backslash at the very end
            // stays.
            const Unit next = p[i + 1];
            if (next == Unit('n') || next == Unit('r') || next == Unit('\\')) {
                w[n++] = next == Unit('n') ? Unit('\n') : next == Unit('r') ? Unit('\r') : next;
                ++i;
            } else if constexpr (sizeof(Unit) == 2) {
                w[n++] = next;
                ++i;
            } else {
                w[n++] = c;
            }
        } else {
            w[n++] = c;
        }
    }
    out.set_length(n * int32_t(sizeof(Unit)));
}

template <typename Unit> void field_unescape(String& field, uint32_t flags)
{
    String out;
    field_unescape_into<Unit>(units_of<Unit>(field), count_of<Unit>(field), out, flags);
    field.take(out);
}

// Finds the fields of a record's units and hands each one's raw units to field_found (units, count,
// plain), plain telling that none of them is a double quote or an escaping backslash.
template <typename Unit, typename FieldFound>
void record_fields_find(
    const Unit* p, int32_t n, const char* separators, uint32_t flags, FieldFound&& field_found)
{
    const bool backslash = flags & CSV_BACKSLASH;
    // One ASCII separator (the usual case) is compared directly.
    const uint8_t first = uint8_t(separators[0]);
    // Zero sends the loop below down its general path. The list "," gives 0x2C and the direct
    // comparison; ",;" gives 0, and so does backslash mode, where the unit after a backslash has
    // to be stepped over.
    const Unit single = !backslash && separators[1] == 0 && first <= 0x7F ? Unit(first) : Unit(0);
    int32_t pos = 0;
    for (;;) {
        if (!(flags & CSV_NO_TRIM)) {
            while (pos < n && p[pos] == Unit(' '))
                ++pos;
        }
        const int32_t start = pos;
        bool plain = true;
        if (pos < n && p[pos] == Unit('"')) {
            plain = false;
            // Steps over separators inside the quotes. A doubled quote advances by two and stays
            // inside, a single one ends the part. A backslash in the last place pushes pos past n,
            // which is set right further down before the field is handed out.
            for (++pos; pos < n; ++pos) {
                if (backslash && p[pos] == Unit('\\')) {
                    ++pos;
                } else if (p[pos] == Unit('"')) {
                    if (pos + 1 < n && p[pos + 1] == Unit('"'))
                        ++pos;
                    else
                        break;
                }
            }
            if (pos < n)
                ++pos; // the closing quote
        }
        if (single) {
            for (; pos < n && p[pos] != single; ++pos)
                plain &= p[pos] != Unit('"');
        } else {
            while (pos < n && !is_separator(p[pos], separators)) {
                plain &= p[pos] != Unit('"');
                if (backslash && p[pos] == Unit('\\')) {
                    plain = false;
                    ++pos;
                }
                ++pos;
            }
        }
        if (pos > n)
            pos = n;
        field_found(p + start, pos - start, plain);
        if (pos >= n)
            return;
        ++pos; // the separator
        // A separator as the last unit means one more, empty field: "a," gives a and an empty one.
        // An empty record gives one empty field through the call above.
        if (pos == n) {
            field_found(p + n, 0, true);
            return;
        }
    }
}

template <typename Unit>
void record_split(
    const String& record, Collection<String>& fields, const char* separators, int encoding, uint32_t flags)
{
    record_fields_find<Unit>(units_of<Unit>(record), count_of<Unit>(record), separators, flags,
        [&](const Unit* units, int32_t count, bool) {
            // Unescaped as bytes first and converted afterwards, which works because quotes,
            // spaces and backslashes do not occur inside a longer UTF-8 sequence. CSV_ANSI fields
            // stay in bytes; csv_fields_to_wide can convert them later.
            String field;
            field_unescape_into<Unit>(units, count, field, flags);
            if (encoding == CSV_UTF8)
                string_multibyte_to_wide_in_place(field, CODE_PAGE_UTF8);
            fields.add(field);
        });
}

// The first byte from `from` on (before end) that is a double quote, a line break or, with backslash, a
// backslash; end when there is none.
int32_t record_special_find(const char* bytes, int32_t from, int32_t end, bool backslash)
{
#if defined(__SSE2__)
    const __m128i quote = _mm_set1_epi8('"');
    const __m128i cr = _mm_set1_epi8('\r');
    const __m128i lf = _mm_set1_epi8('\n');
    // Without backslash mode this repeats the quote, so the fourth comparison finds nothing new
    // and the loop needs no branch.
    const __m128i escape = _mm_set1_epi8(backslash ? '\\' : '"');
    while (end - from >= 16) {
        const __m128i chunk = _mm_loadu_si128(reinterpret_cast<const __m128i*>(bytes + from));
        const __m128i hits
            = _mm_or_si128(_mm_or_si128(_mm_cmpeq_epi8(chunk, quote), _mm_cmpeq_epi8(chunk, escape)),
                _mm_or_si128(_mm_cmpeq_epi8(chunk, cr), _mm_cmpeq_epi8(chunk, lf)));
        const int mask = _mm_movemask_epi8(hits);
        // Bit i of the mask stands for byte i of the chunk, so the lowest set bit is the first
        // hit: a mask of 0x28 has bits 3 and 5 set and gives from + 3.
        if (mask != 0)
            return from + __builtin_ctz(unsigned(mask));
        from += 16;
    }
#endif
    for (; from < end; ++from) {
        const char c = bytes[from];
        if (c == '"' || c == '\r' || c == '\n' || (backslash && c == '\\'))
            return from;
    }
    return end;
}

// The units that make a field quoted wherever they stand.
constexpr std::array<bool, 128> QUOTED_BY = [] {
    std::array<bool, 128> table {};
    // Includes the four candidates of csv_separator_detect, so a field stays whole whichever of
    // them separates the record.
    for (const char c : { ',', '"', '\t', '\r', '\n', ';', '|' })
        table[size_t(c)] = true;
    return table;
}();

template <typename Unit> bool needs_quotes(const Unit* units, int32_t n)
{
    if (n == 0)
        return false;
    for (int32_t i = 0; i < n; ++i) {
        const uint32_t c = std::make_unsigned_t<Unit>(units[i]);
        if (c < QUOTED_BY.size() && QUOTED_BY[c])
            return true;
    }
    // These count only at the ends of a field. Edge spaces would be lost to trimming, and a
    // leading # could turn the record into a comment under CSV_COMMENTS; inside quotes both come
    // back as written.
    return units[0] == Unit(' ') || units[0] == Unit('\'') || units[0] == Unit('#')
        || units[n - 1] == Unit(' ');
}

// Appends a field's units to a text, quoted where needed and with its double quotes doubled; the runs
// between double quotes go in whole through `append` (units, count).
template <typename Text, typename Unit, typename Append>
void field_append(Text& out, const Unit* units, int32_t n, Append&& append)
{
    using Out = typename Text::value_type;
    const bool quoted = needs_quotes(units, n);
    if (quoted)
        out.push_back(Out('"'));
    // Each run ends with the quote it met, and a second quote follows it. For a"b the pieces are
    // a" then " then b, which with the outer quotes gives "a""b".
    int32_t run = 0;
    for (int32_t i = 0; i < n; ++i) {
        if (units[i] != Unit('"'))
            continue;
        append(units + run, i + 1 - run);
        out.push_back(Out('"'));
        run = i + 1;
    }
    append(units + run, n - run);
    if (quoted)
        out.push_back(Out('"'));
}

template <typename Text, typename Unit> void field_append(Text& out, const Unit* units, int32_t n)
{
    field_append(out, units, n, [&](const Unit* from, int32_t count) { out.append(from, size_t(count)); });
}

// Gathers a field's bytes in a block of its own and hands them to the writer a block at a time, so
// writing a field allocates nothing.
class FieldOutput {
public:
    FieldOutput(ByteWriter& writer, int encoding)
        : m_writer(writer)
        , m_wide(csv_encoding_is_utf16(encoding))
        , m_big_endian(encoding == CSV_UTF16_BE)
    {
    }
    void put(uint32_t unit)
    {
        if (m_used + 2 > BLOCK)
            flush();
        if (!m_wide) {
            m_block[m_used++] = char(uint8_t(unit));
        } else if (m_big_endian) {
            m_block[m_used++] = char(uint8_t(unit >> 8));
            m_block[m_used++] = char(uint8_t(unit));
        } else {
            m_block[m_used++] = char(uint8_t(unit));
            m_block[m_used++] = char(uint8_t(unit >> 8));
        }
    }
    // False when a block could not be written.
    bool flush()
    {
        // One failed write marks the output as failed for good, though later blocks are still
        // tried. No destructor flushes, so the last call on a FieldOutput must be this one, or the
        // bytes left in the block are lost.
        if (m_used > 0 && !m_writer.write(m_block, m_used))
            m_ok = false;
        m_used = 0;
        return m_ok;
    }

private:
    static constexpr int32_t BLOCK = 512;
    ByteWriter& m_writer;
    bool m_wide = false;
    bool m_big_endian = false;
    bool m_ok = true;
    int32_t m_used = 0;
    char m_block[BLOCK];
};

template <typename Unit>
bool field_write(
    ByteWriter& writer, const Unit* units, int32_t n, int encoding, uint32_t flags, const String* line_break)
{
    const bool wide = csv_encoding_is_utf16(encoding);
    const bool quoted = (flags & CSV_ALWAYS_QUOTE) || needs_quotes(units, n);
    const bool replace_breaks = line_break && !line_break->is_empty();
    FieldOutput out(writer, encoding);
    if (quoted)
        out.put('"');
    for (int32_t i = 0; i < n; ++i) {
        const uint32_t c = units[i];
        // Both are doubled so that field_unescape_into, given the same CSV_BACKSLASH flag, gets
        // the single one back.
        if (c == '"' || ((flags & CSV_BACKSLASH) && c == '\\')) {
            out.put(c);
            out.put(c);
        } else if (replace_breaks && is_break(c)) {
            // A CR LF or LF CR pair is replaced once, as one break, while CR CR counts as two. The
            // replacement must already be in the units of the field's encoding.
            if (i + 1 < n && is_break(units[i + 1]) && units[i + 1] != units[i])
                ++i;
            const int32_t count = wide ? line_break->length_wide() : line_break->length();
            for (int32_t k = 0; k < count; ++k)
                out.put(wide ? line_break->data_wide()[k] : uint8_t(line_break->data()[k]));
        } else {
            out.put(c);
        }
    }
    if (quoted)
        out.put('"');
    return out.flush();
}

} // namespace

// Looks for a byte order mark and leaves the stream right behind it. Without one the position goes
// back to where it was and the answer is CSV_ANSI, so UTF-8 text with no mark is reported as
// CSV_ANSI too.
int csv_encoding_detect(ByteReader& reader)
{
    uint8_t mark[3] = {};
    const int32_t start = reader.tell();
    const int32_t got = reader.read_some(mark, 2);
    if (got == 2 && mark[0] == 0xFF && mark[1] == 0xFE)
        return CSV_UTF16_LE;
    if (got == 2 && mark[0] == 0xFE && mark[1] == 0xFF)
        return CSV_UTF16_BE;
    // The third byte is read only after EF BB; asking for three at once would take the first byte
    // of text from a UTF-16 stream.
    if (got == 2 && mark[0] == 0xEF && mark[1] == 0xBB) {
        if (reader.read_some(mark + 2, 1) == 1 && mark[2] == 0xBF)
            return CSV_UTF8;
        reader.seek(start);
        return CSV_ANSI;
    }
    if (got > 0)
        reader.seek(start);
    return CSV_ANSI;
}

bool csv_encoding_is_utf16(int encoding)
{
    return encoding == CSV_UTF16_LE || encoding == CSV_UTF16_BE;
}

// Skips blank lines and, with CSV_COMMENTS, lines that start with #, then gathers one record
// without its line break. False means the stream ended before a record began; comments met on the
// way have been collected even so. A last record with no line break still counts.
bool csv_record_text_read(
    ByteReader& reader, String& record, int encoding, uint32_t flags, const char* separators, String* comment)
{
    UnitSource source(reader, encoding);
    record.empty();
    record.reserve(RECORD_RESERVE);
    uint32_t unit;
    for (;;) {
        do {
            if (!source.next(unit))
                return false;
        } while (is_break(unit));
        if (!((flags & CSV_COMMENTS) && unit == '#'))
            break;
        String line;
        source.append(line, unit);
        read_line_rest(source, line);
        collect_comment(line, encoding, comment);
    }
    UnitCollector collected(record, csv_encoding_is_utf16(encoding));
    // With known separators a quote opens a quoted part only at the start of a field; without them
    // field starts cannot be told, so quotes count anywhere.
    if (separators && *separators)
        read_record_fields(source, collected, unit, flags, separators);
    else
        read_record_unsplit(source, collected, unit, flags);
    return true;
}

bool csv_record_read(ByteReader& reader, Collection<String>& fields, int encoding, uint32_t flags,
    const char* separators, String* comment)
{
    // Done before reading, so at the end of the stream the fields are left empty unless CSV_APPEND
    // is set.
    if (!(flags & CSV_APPEND))
        fields.clear();
    String record;
    if (!csv_record_text_read(reader, record, encoding, flags, separators, comment))
        return false;
    csv_record_split(record, fields, separators, encoding, flags);
    return true;
}

// separator must have room for two chars. The record is read without separators, since the
// separator is worked out from its text. A record whose fields are all empty, such as ",,",
// returns false just like the end of the stream, although it has been consumed.
bool csv_record_read_auto(
    ByteReader& reader, Collection<String>& fields, int encoding, char* separator, String* comment)
{
    String record;
    if (!csv_record_text_read(reader, record, encoding, 0, nullptr, comment))
        return false;
    separator[0] = csv_separator_detect(record, encoding);
    separator[1] = 0;
    fields.clear();
    csv_record_split(record, fields, separator, encoding, 0);
    String* field = nullptr;
    IterationState state;
    for (field = fields.iterate_first(state); field; field = fields.iterate_next(state)) {
        if (!field->is_empty())
            return true;
    }
    return false;
}

// Counts over the whole record, quoted parts included. On a tie the earlier candidate stays, so a
// record with none of them gives a comma; a;b;c,d has two semicolons to one comma and gives a
// semicolon.
char csv_separator_detect(const String& record, int encoding)
{
    static const char candidates[] = { ',', '\t', ';', '|' };
    int32_t counts[4] = {};
    const bool wide = csv_encoding_is_utf16(encoding);
    const int32_t n = wide ? record.length_wide() : record.length();
    for (int32_t i = 0; i < n; ++i) {
        const uint32_t unit = wide ? record.data_wide()[i] : uint8_t(record.data()[i]);
        for (int k = 0; k < 4; ++k)
            counts[k] += unit == uint8_t(candidates[k]);
    }
    int best = 0;
    for (int k = 1; k < 4; ++k) {
        if (counts[k] > counts[best])
            best = k;
    }
    return candidates[best];
}

void csv_record_split(
    const String& record, Collection<String>& fields, const char* separators, int encoding, uint32_t flags)
{
    if (!separators || !*separators)
        separators = ",";
    if (csv_encoding_is_utf16(encoding))
        record_split<char16_t>(record, fields, separators, encoding, flags);
    else
        record_split<uint8_t>(record, fields, separators, encoding, flags);
}

int32_t csv_record_split_wide(
    const String& record, std::vector<String>& fields, const char* separators, int encoding, int code_page)
{
    CsvWideFields split;
    const int32_t count = split.split(record.data(), record.length(), separators, encoding, code_page);
    // The vector grows but does not shrink: after a record of 5 fields, one of 3 leaves two old
    // entries behind, so the caller must go by the returned count.
    if (fields.size() < size_t(count))
        fields.resize(size_t(count));
    for (int32_t i = 0; i < count; ++i) {
        if (split.length(i) == 0)
            fields[size_t(i)].empty(); // keeps the room for the next field
        else
            fields[size_t(i)].assign_wide(split.units(i), split.length(i));
    }
    return count;
}

// ---- CsvWideFields ----

int32_t CsvWideFields::split(
    const char* record, int32_t length, const char* separators, int encoding, int code_page)
{
    if (!separators || !*separators)
        separators = ",";
    // Resets the count but not the buffers, whose room is used again; the fields of the record
    // before are overwritten.
    m_count = 0;
    if (csv_encoding_is_utf16(encoding))
        split_units(reinterpret_cast<const char16_t*>(record), length / 2, separators, encoding, code_page);
    else
        split_units(reinterpret_cast<const uint8_t*>(record), length, separators, encoding, code_page);
    return m_count;
}

template <typename Unit>
void CsvWideFields::split_units(
    const Unit* units, int32_t count, const char* separators, int encoding, int code_page)
{
    record_fields_find<Unit>(units, count, separators, 0, [&](const Unit* field, int32_t n, bool plain) {
        // A field with no double quote and nothing to trim is its own text.
        if (plain && (n == 0 || (!is_trimmed(field[0]) && !is_trimmed(field[n - 1])))) {
            field_add(field, n, encoding, code_page);
            return;
        }
        // m_unescaped serves one field after another, which works because field_add copies or
        // converts its units before the next field overwrites them.
        field_unescape_into<Unit>(field, n, m_unescaped, 0);
        field_add(units_of<Unit>(m_unescaped), count_of<Unit>(m_unescaped), encoding, code_page);
    });
}

template <typename Unit>
void CsvWideFields::field_add(const Unit* units, int32_t count, int encoding, int code_page)
{
    int32_t n = 0;
    if constexpr (sizeof(Unit) == 2) {
        if (count > 0)
            std::memcpy(room(count), units, size_t(count) * 2);
        n = count;
    } else if (count > 0) {
        // UTF-8 text that is all ASCII is its bytes widened.
        bool ascii = false;
        // Widens and tests in one pass, gathering the bits of the bytes in high. For abc the top
        // bit stays clear and the field is done; a byte such as 0xC3 sets it, and the converted
        // text is then written over the widened bytes, as m_count has not moved on yet.
        if (encoding == CSV_UTF8) {
            char16_t* out = room(count);
            uint8_t high = 0;
            for (int32_t i = 0; i < count; ++i) {
                out[i] = units[i];
                high |= units[i];
            }
            ascii = !(high & 0x80);
            n = count;
        }
        if (!ascii) {
            multibyte_to_wide(reinterpret_cast<const char*>(units), count, m_wide,
                encoding == CSV_UTF8 ? CODE_PAGE_UTF8 : code_page);
            n = m_wide.length_wide();
            if (n > 0)
                std::memcpy(room(n), m_wide.data_wide(), size_t(n) * 2);
        }
    }
    if (m_ends.size() <= size_t(m_count))
        m_ends.resize(size_t(m_count) + 1);
    // Fields lie end to end in m_units and their ends are recorded: fields of 2 and 3 units give 2
    // and 5.
    m_ends[size_t(m_count)] = used() + n;
    ++m_count;
}

char16_t* CsvWideFields::room(int32_t n)
{
    // Growing may move m_units, so a pointer from an earlier call must not be used after this one.
    const size_t need = size_t(used()) + size_t(n);
    if (m_units.size() < need)
        m_units.resize(std::max(need, m_units.size() * 2));
    return m_units.data() + used();
}

// ---- CsvRecordReader ----

CsvRecordReader::CsvRecordReader(ByteReader& reader, int encoding, uint32_t flags, int32_t block)
    : m_reader(reader)
    , m_encoding(encoding)
    , m_flags(flags)
    , m_block(csv_encoding_is_utf16(encoding) ? 0 : size_t(std::max(block, 1)))
{
}

CsvRecordReader::~CsvRecordReader()
{
    // Bytes fetched past the last record go back to the stream. If the block ended exactly at a
    // line break, its partner may still be unread, so one byte is read and stays consumed if it
    // completes the pair; otherwise it is returned.
    const int32_t unused = m_end - m_position;
    if (unused > 0) {
        m_reader.skip(-unused);
    } else if (m_partner) {
        char next = 0;
        if (read_more(&next, 1) == 1 && !(is_break(uint8_t(next)) && next != m_partner))
            m_reader.skip(-1);
    }
}

int32_t CsvRecordReader::read_more(char* to, int32_t room)
{
    // With 100 bytes left and room for 256, a reader of whole requests fails at 256 and at 128,
    // then delivers 64.
    int32_t got = m_reader.read_some(to, room);
    // A reader that only reads whole requests gives nothing for one that runs past its end: smaller
    // requests then take what is left.
    for (int32_t n = room / 2; got <= 0 && n > 0; n /= 2)
        got = m_reader.read(to, n) ? n : 0;
    return std::max(got, 0);
}

// Drops the first keep bytes, moves the rest to the front and reads more behind them. Offsets the
// caller holds must be lowered by keep, as next() does with scan. In a full block of 256 with keep
// 200, 56 bytes move down and up to 200 are read.
bool CsvRecordReader::fill(int32_t keep)
{
    const int32_t kept = m_end - keep;
    if (kept > 0 && keep > 0)
        std::memmove(m_block.data(), m_block.data() + keep, size_t(kept));
    m_position -= keep;
    m_end = kept;
    // Still full after the move, so the record is longer than the block. The constructor gives the
    // block at least one byte for 8-bit encodings, since doubling an empty one would add no room.
    if (size_t(m_end) == m_block.size())
        m_block.resize(m_block.size() * 2);
    const int32_t got = read_more(m_block.data() + m_end, int32_t(m_block.size()) - m_end);
    m_end += got;
    return got > 0;
}

void CsvRecordReader::comment_read(String* comment)
{
    // To the line break; the caller skips it with the blank lines.
    String line;
    for (;;) {
        int32_t at = m_position;
        while (at < m_end && !is_break(uint8_t(m_block[size_t(at)])))
            ++at;
        if (comment)
            line.append_bytes(m_block.data() + m_position, at - m_position);
        m_position = at;
        // At a break the comment is complete. Otherwise the part just scanned is dropped from the
        // block, so a long comment does not make the block grow.
        if (at < m_end || !fill(m_position))
            break;
    }
    if (comment)
        collect_comment(line, m_encoding, comment);
}

// Gives the raw bytes of the next record, quotes and escapes still in them. record points into
// m_block, or into m_record for UTF-16, and holds only until the next call, which may move or
// overwrite those bytes.
bool CsvRecordReader::next(const char*& record, int32_t& length, String* comment)
{
    if (csv_encoding_is_utf16(m_encoding)) {
        if (!csv_record_text_read(m_reader, m_record, m_encoding, m_flags, nullptr, comment))
            return false;
        record = m_record.data();
        length = m_record.length();
        return true;
    }
    m_partner = 0; // taken with the blank lines, if it is there
    for (;;) {
        if (m_position == m_end && !fill(m_position))
            return false;
        const char first = m_block[size_t(m_position)];
        if (is_break(uint8_t(first)))
            ++m_position;
        else if ((m_flags & CSV_COMMENTS) && first == '#')
            comment_read(comment);
        else
            break;
    }
    // Up to a line break outside double quotes; the unit after a backslash (with CSV_BACKSLASH) is
    // taken as it is.
    const bool backslash = m_flags & CSV_BACKSLASH;
    bool inside = false;
    int32_t scan = m_position;
    for (;;) {
        if (scan >= m_end) {
            // fill() moves the record so far to the front of the block, so scan is lowered by the
            // old start to stay on the same byte. Nothing is scanned twice, and inside carries
            // over.
            const int32_t start = m_position;
            if (!fill(m_position)) { // the stream ended: the record is the rest
                record = m_block.data() + m_position;
                length = m_end - m_position;
                m_position = m_end;
                return true;
            }
            scan -= start;
            continue;
        }
        const int32_t at = record_special_find(m_block.data(), scan, m_end, backslash);
        if (at == m_end) {
            scan = at;
            continue;
        }
        const char unit = m_block[size_t(at)];
        if (unit == '"')
            inside = !inside;
        // record_special_find stops at a backslash only in backslash mode. When the backslash is
        // the last byte, scan lands beyond m_end; the check at the top then fetches more before
        // scanning goes on.
        if (unit == '\\') {
            scan = at + 2;
            continue;
        }
        scan = at + 1;
        // A quote, or a break inside quotes, does not end the record.
        if (inside || unit == '"')
            continue;
        record = m_block.data() + m_position;
        length = at - m_position;
        // When the block ends here, the partner may still be in the stream. m_partner remembers
        // the break: the next call skips the partner as a blank line, and the destructor looks for
        // it if no call follows.
        m_position = at + 1;
        // The partner of a CR LF or LF CR pair goes with the line break.
        if (m_position == m_end)
            m_partner = unit;
        else if (is_break(uint8_t(m_block[size_t(m_position)])) && m_block[size_t(m_position)] != unit)
            ++m_position;
        return true;
    }
}

void csv_field_unescape(String& field, uint32_t flags)
{
    field_unescape<uint8_t>(field, flags);
}

void csv_field_unescape_wide(String& field, uint32_t flags)
{
    field_unescape<char16_t>(field, flags);
}

void csv_field_to_wide(String& field, int encoding, int code_page)
{
    // Splitting has already widened UTF-8 fields, and UTF-16 ones are wide from the start, so
    // converting either again would garble them.
    if (encoding == CSV_ANSI)
        string_multibyte_to_wide_in_place(field, code_page);
}

void csv_fields_to_wide(Collection<String>& fields, int encoding, int code_page)
{
    IterationState state;
    for (String* field = fields.iterate_first(state); field; field = fields.iterate_next(state))
        csv_field_to_wide(*field, encoding, code_page);
}

// Writes the field alone: separators and the record's line end are up to the caller. False means
// the writer refused a block, and part of the field may have gone out by then.
bool csv_field_write(
    ByteWriter& writer, const String& field, int encoding, uint32_t flags, const String* line_break)
{
    if (csv_encoding_is_utf16(encoding))
        return field_write(writer, field.data_wide(), field.length_wide(), encoding, flags, line_break);
    return field_write(
        writer, reinterpret_cast<const uint8_t*>(field.data()), field.length(), encoding, flags, line_break);
}

void csv_field_append(std::u16string& out, const char16_t* units, int32_t n)
{
    field_append(out, units, n);
}

void csv_field_append(std::string& out, const char* bytes, int32_t n)
{
    field_append(out, bytes, n);
}

void csv_field_append_utf8(std::string& out, const char16_t* units, int32_t n)
{
    // A field of ASCII (most fields) goes in one pass, each unit checked as it is narrowed and a double
    // quote doubled, the quotes put around it afterwards where it needs them; a field with other
    // characters is taken back and appended through the conversion.
    if (n <= 0)
        return;
    const size_t at = out.size();
    // Room for the worst case, in which each unit is a doubled quote and two more go around them:
    // 3 units get 8 chars. The surplus is cut off below.
    out.resize(at + size_t(n) * 2 + 2);
    char* const start = out.data() + at;
    char* narrow = start;
    bool quoted = units[0] == u' ' || units[0] == u'\'' || units[0] == u'#' || units[n - 1] == u' ';
    int32_t i = 0;
    for (; i < n; ++i) {
        const char16_t c = units[i];
        if (c >= QUOTED_BY.size())
            break;
        quoted = quoted || QUOTED_BY[c];
        *narrow++ = char(c);
        if (c == u'"')
            *narrow++ = '"';
    }
    if (i == n) {
        size_t length = size_t(narrow - start);
        if (quoted) {
            // Shifts the text up by one for the opening quote. For a"b the pass wrote a""b, 4
            // chars; with the quotes it is 6, and out is cut to at + 6.
            std::memmove(start + 1, start, length);
            start[0] = '"';
            start[length + 1] = '"';
            length += 2;
        }
        out.resize(at + length);
        return;
    }
    // Removes the part already narrowed; the field is appended again from its first unit, and its
    // beginning would otherwise appear twice.
    out.resize(at);
    // Runs are cut only after a double quote, so a surrogate pair reaches utf8_append in one
    // piece.
    field_append(out, units, n, [&](const char16_t* from, int32_t count) { utf8_append(out, from, count); });
}
