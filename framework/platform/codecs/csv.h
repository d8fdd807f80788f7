#pragma once

#include "framework/core/string.h"

#include <cstdint>
#include <string>
#include <vector>

class ByteReader;
class ByteWriter;
template <typename T> class Collection;

// Delimited text records (comma, tab, semicolon or bar separated) in ANSI, UTF-8 and both UTF-16 byte
// orders: one logical record read from a stream (quoted fields may hold line breaks), split into fields,
// the separator guessed, and one field written with the quoting the reader understands.
//
// A record String holds the raw text (quotes and escapes still in place); for UTF-16 input it is
// little-endian UTF-16 whatever the file's byte order. Fields of UTF-16 and UTF-8 records are UTF-16;
// fields of ANSI records stay in their code page (csv_fields_to_wide converts them).

enum CsvEncoding : int {
    CSV_ANSI = 0,
    CSV_UTF8 = 1,
    CSV_UTF16_LE = 2,
    CSV_UTF16_BE = 3,
};

inline constexpr uint32_t CSV_COMMENTS = 0x1; // lines starting with "#" are comments
inline constexpr uint32_t CSV_APPEND = 0x2; // append fields instead of clearing the list first
inline constexpr uint32_t CSV_BACKSLASH = 0x8; // backslash escapes; "\n" and "\r" in fields
inline constexpr uint32_t CSV_ALWAYS_QUOTE = 0x20; // writing: every field in double quotes
inline constexpr uint32_t CSV_NO_TRIM = 0x40; // fields keep their leading and trailing blanks

// Reads a byte-order mark at the position (consumed); without one: CSV_ANSI and the position unchanged.
int csv_encoding_detect(ByteReader& reader);
bool csv_encoding_is_utf16(int encoding);

// Reads one record; separators are ASCII characters (null or empty: the record runs to the first line
// break outside double quotes). With CSV_COMMENTS, comment lines are skipped and, when comment is given,
// collected into it (one line each, CR LF between). False only when no character could be read.
bool csv_record_text_read(ByteReader& reader, String& record, int encoding, uint32_t flags,
    const char* separators, String* comment);
// Reads and splits one record; false when none was read.
bool csv_record_read(ByteReader& reader, Collection<String>& fields, int encoding, uint32_t flags,
    const char* separators, String* comment);
// Reads a record with trimming on, guesses its separator (stored as a one-character text in separator,
// which holds at least two bytes) and splits it; true when at least one field is not empty.
bool csv_record_read_auto(
    ByteReader& reader, Collection<String>& fields, int encoding, char* separator, String* comment);
// The most frequent of comma, tab, semicolon and bar; ties (and none at all) go to the earlier one.
char csv_separator_detect(const String& record, int encoding);
void csv_record_split(
    const String& record, Collection<String>& fields, const char* separators, int encoding, uint32_t flags);
// Splits as csv_record_split does without flags and gives every field in UTF-16 (ANSI fields converted
// from the code page). The first fields of the list are overwritten, reusing their room, so a reader of
// many records allocates for a field only when it outgrows the one before; the list may hold more
// entries than the record's field count, which is returned.
int32_t csv_record_split_wide(
    const String& record, std::vector<String>& fields, const char* separators, int encoding, int code_page);

// One record's fields in UTF-16, end to end in one block kept from record to record: splitting many
// records allocates only while they grow, and a field that needs no unescaping goes from the record's
// units to its place in one step.
class CsvWideFields {
public:
    // Splits a record's units (bytes, or little-endian UTF-16 units for the UTF-16 encodings; length in
    // bytes) as csv_record_split does without flags, every field in UTF-16 (ANSI fields converted from the
    // code page); the field count.
    int32_t split(const char* record, int32_t length, const char* separators, int encoding, int code_page);

    int32_t count() const { return m_count; }
    const char16_t* units(int32_t field) const { return m_units.data() + start(field); }
    int32_t length(int32_t field) const { return m_ends[size_t(field)] - start(field); }

private:
    template <typename Unit>
    void split_units(const Unit* units, int32_t count, const char* separators, int encoding, int code_page);
    // Converts (8-bit units) or copies a field's text to its place after the fields so far.
    template <typename Unit> void field_add(const Unit* units, int32_t count, int encoding, int code_page);
    // Room for n units after the fields so far (valid until the next call).
    char16_t* room(int32_t n);
    int32_t start(int32_t field) const { return field == 0 ? 0 : m_ends[size_t(field) - 1]; }
    int32_t used() const { return start(m_count); }

    std::vector<char16_t> m_units; // only grown, so its size is the room
    std::vector<int32_t> m_ends; // where each field ends; the first count() are the record's
    int32_t m_count = 0;
    String m_unescaped; // a field that needs unescaping, unescaped
    String m_wide; // a field converted from a code page, before it takes its place
};

// Reads a stream's records one after another as repeated calls of csv_record_text_read without
// separators do. ANSI and UTF-8 text is read a large block at a time and a record lying whole in the
// block is handed out in place; UTF-16 records are read one by one. Whatever was read ahead but not used
// goes back to the stream when the reader is destroyed.
class CsvRecordReader {
public:
    // block: the bytes read at a time (the block grows for a longer record).
    CsvRecordReader(ByteReader& reader, int encoding, uint32_t flags, int32_t block = 1 << 16);
    CsvRecordReader(const CsvRecordReader&) = delete;
    CsvRecordReader& operator=(const CsvRecordReader&) = delete;
    ~CsvRecordReader();

    // The next record (its units as CsvWideFields::split takes them, valid until the next call), its
    // comment lines collected as csv_record_text_read does; false when no character was left.
    bool next(const char*& record, int32_t& length, String* comment);

private:
    // Keeps the bytes from keep on (moved to the block's start) and reads more after them; false when
    // nothing more came.
    bool fill(int32_t keep);
    int32_t read_more(char* to, int32_t room);
    void comment_read(String* comment);

    ByteReader& m_reader;
    int m_encoding = 0;
    uint32_t m_flags = 0;
    std::vector<char> m_block;
    int32_t m_position = 0;
    int32_t m_end = 0;
    // The line break that ended the last record when the block ended right after it: the partner of a
    // CR LF or LF CR pair is still to be taken.
    char m_partner = 0;
    String m_record; // a UTF-16 record
};

// Trims (unless CSV_NO_TRIM), removes one enclosing pair of double quotes and reads doubled quotes; with
// CSV_BACKSLASH "\n" and "\r" become LF and CR and a doubled backslash one backslash. Another backslash
// stays in the narrow form and is dropped (keeping the next character) in the UTF-16 form.
void csv_field_unescape(String& field, uint32_t flags);
void csv_field_unescape_wide(String& field, uint32_t flags);
// ANSI fields to UTF-16 in place; nothing for the other encodings.
void csv_fields_to_wide(Collection<String>& fields, int encoding, int code_page);
void csv_field_to_wide(String& field, int encoding, int code_page);

// Appends a field as csv_field_write writes it with flags 0 and no line-break replacement, to UTF-16
// units or to narrow bytes gathered by the caller (no allocation once the text has room).
void csv_field_append(std::u16string& out, const char16_t* units, int32_t n);
void csv_field_append(std::string& out, const char* bytes, int32_t n);
// The same for UTF-16 units appended to out in UTF-8.
void csv_field_append_utf8(std::string& out, const char16_t* units, int32_t n);
// Writes one field, quoted where needed; line breaks become line_break (UTF-16 for the UTF-16 encodings)
// when it is given and not empty. The caller writes separators and the record's line break.
bool csv_field_write(
    ByteWriter& writer, const String& field, int encoding, uint32_t flags, const String* line_break);
