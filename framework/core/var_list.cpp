// The text form of a VarList, in two syntaxes:
//
//   default  name=value;name2='text';flag       ';' or a line break between items; values are numbers
//            (1, -2, 1.5, .5), '+' and '-' for true and false, 'quoted text' (backslash escapes, \0A for
//            a line feed), or #date and time#; a bare name is a set flag.
//   comma    realm="x", qop=auth, nonce="n"      ',' between items (optional); a value that does not
//            start with '"' is text up to the next ','; '"' quotes with backslash escapes.
//
// Parsing walks a MemoryStream scanner: blanks, a name, an optional '=' and value, then the separator.
// Writing appends the entries in insertion order.

#include "framework/core/var_list.h"

#include "framework/core/c_string_escape.h"
#include "framework/core/memory_stream.h"
#include "framework/core/number_text.h"

namespace {

// The text transform schemes a VarList escapes its texts with.
constexpr int32_t ESCAPE_SCHEME_SINGLE_QUOTE = 8;
constexpr int32_t ESCAPE_SCHEME_DOUBLE_QUOTE = 13;
constexpr uint32_t ESCAPE_READING = 0x10;

constexpr int32_t INITIAL_NAMES = 32; // the table gets (32 + 1) * 1.25 = 41 buckets on first use

// Moments are written with the four-digit year, so that a date of another century reads back as itself
// (the reader takes both forms), and a time without a date as the time alone, which reads back as a time.
constexpr const char* MOMENT_PATTERN = "m/d/yy h:ii:ssap";
constexpr const char* TIME_PATTERN = "h:ii:ssap";

constexpr const char* REAL_PATTERN = "o('+'|'-')#*'.'#+";
constexpr const char* INTEGER_PATTERN = "o('+'|'-')#+";

bool var_list_is_blank(uint8_t c)
{
    return c == ' ' || c == '\t' || c == '\r' || c == '\n';
}

// Skips blanks; true when a line break was among them.
bool skip_blanks_noting_break(MemoryStream& scanner)
{
    bool line_break = false;
    while (!scanner.at_end()) {
        const uint8_t c = scanner.peek_byte();
        if (!var_list_is_blank(c))
            break;
        if (c == '\r' || c == '\n')
            line_break = true;
        scanner.skip(1);
    }
    return line_break;
}

bool match_text(MemoryStream& scanner, const String& text)
{
    return text.length() > 0 && scanner.match_cstr(text.data());
}

} // namespace

const char* var_list_error_text(int32_t code)
{
    switch (code) {
    case VAR_LIST_OK:
        return "Success";
    case VAR_LIST_NAME_EXPECTED:
        return "Value name expected";
    case VAR_LIST_VALUE_EXPECTED:
        return "Value expected after equal sign";
    case VAR_LIST_SEPARATOR_EXPECTED:
        return "Separator expected after value";
    default:
        return "!ERROR!";
    }
}

VarList::VarList()
    : m_item_separator(";")
    , m_assign_mark("=")
    , m_false_marker("-")
    , m_true_marker("+")
{
}

VarList::~VarList()
{
    m_table.clear();
}

void VarList::use_comma_syntax()
{
    m_item_separator = String(",");
    m_assign_mark = String("=");
    m_escape_scheme = ESCAPE_SCHEME_DOUBLE_QUOTE;
    m_escape_flags = C_ESCAPE_STRIP_QUOTES;
    m_false_marker = String("-");
    m_true_marker = String("+");
    m_join_separator = String(" ");
    m_quote = '"';
    m_date_mark = '#';
    m_line_breaks_separate = false;
    m_unquoted_values_are_text = true;
}

// ---- Queries ----

const Var* VarList::find(const String& name) const
{
    return const_cast<HashTable<Var, String>&>(m_table).find(name);
}

const String* VarList::find_text(const String& name) const
{
    const Var* value = find(name);
    return value ? &value->text_string() : nullptr;
}

bool VarList::get_text(const String& name, String& out) const
{
    const Var* value = find(name);
    if (!value)
        return false;
    out = value->text_string();
    return true;
}

// ---- Commands ----

bool VarList::set(const String& name, const Var& value)
{
    if (m_table.bucket_count() <= 0)
        m_table.ensure_bucket_count(INITIAL_NAMES);
    if (m_join_separator.length() > 0 && value.kind() == VAR_STRING) {
        Var* stored = m_table.find(name);
        if (stored) {
            if (value.text_string().length() == 0) {
                *stored = value;
            } else {
                String joined = stored->text_string();
                joined.append(m_join_separator);
                joined.append(value.text_string());
                stored->take_string(joined);
            }
            return false;
        }
    }
    const bool added = m_table.set(name, value);
    // The table starts small; a long list is rehashed as it grows so that lookups stay short. The
    // insertion order, and so the text form, is not affected.
    if (added)
        m_table.grow_if_needed(4.0, 2.5);
    return added;
}

void VarList::clear()
{
    m_table.clear();
}

bool VarList::escape_text(String& text, bool reading) const
{
    const uint32_t flags = m_escape_flags | (reading ? ESCAPE_READING : 0);
    switch (m_escape_scheme) {
    case ESCAPE_SCHEME_SINGLE_QUOTE:
        return reading ? c_string_unescape_single(text, flags) : c_string_escape_single(text, flags);
    case ESCAPE_SCHEME_DOUBLE_QUOTE:
        return reading ? c_string_unescape(text, flags) : c_string_escape(text, flags);
    default:
        return false;
    }
}

// ---- Parsing ----

bool VarList::value_read(MemoryStream& scanner, Var& value)
{
    String text;

    // Comma syntax: a value that does not start with the quote is text up to the next separator.
    if (m_unquoted_values_are_text && scanner.peek_byte() != m_quote) {
        if (!scanner.find(m_item_separator.data(), &text, MemoryStream::FIND_TO_MATCH_START)) {
            text.empty();
            scanner.read_rest(text);
        }
        escape_text(text, true);
        value.take_string(text);
        return true;
    }

    // Quoted text: up to the next quote; a backslash keeps the byte after it, so an escaped quote does
    // not end the value. A missing closing quote ends the value at the end of the text.
    if (scanner.match_char(m_quote)) {
        const uint8_t* bytes = scanner.data();
        const int32_t size = scanner.size();
        const int32_t start = scanner.position();
        int32_t end = start;
        while (end < size && bytes[end] != m_quote)
            end += (bytes[end] == '\\' && end + 1 < size) ? 2 : 1;
        text.assign_bytes(bytes + start, end - start);
        scanner.seek(end < size ? end + 1 : size); // behind the closing quote
        escape_text(text, true);
        value.take_string(text);
        return true;
    }

    // Both number patterns begin with a sign, a digit or a point.
    const uint8_t first = scanner.peek_byte();
    if (first == '+' || first == '-' || first == '.' || (first >= '0' && first <= '9')) {
        if (scanner.read_pattern(text, REAL_PATTERN)) {
            value.set_double(cstr_to_double(text.data(), 0));
            return true;
        }
        if (scanner.read_pattern(text, INTEGER_PATTERN)) {
            value.set_int64(cstr_to_int64(text.data(), 0));
            return true;
        }
    }
    if (match_text(scanner, m_true_marker)) {
        value.set_bool(1);
        return true;
    }
    if (match_text(scanner, m_false_marker)) {
        value.set_bool(0);
        return true;
    }
    if (scanner.peek_byte() == m_date_mark && !scanner.at_end()) {
        if (!scanner.read_quoted(
                m_date_mark, text, MemoryStream::DELIMITED_DOUBLED_CLOSE | MemoryStream::DELIMITED_STRIP))
            return false;
        DateTime moment;
        (void)moment.parse(text.data(), false);
        // A time written without a date comes back as a time; everything else as a date and time,
        // whatever the parse reported.
        if (moment.date.is_invalid() && !moment.time.is_invalid())
            value.set_time(moment.time);
        else
            value.set_date_time(moment);
        return true;
    }
    return false;
}

int32_t VarList::parse(MemoryStream& scanner)
{
    String name;
    while (!scanner.at_end()) {
        skip_blanks_noting_break(scanner);
        if (match_text(scanner, m_item_separator))
            continue; // empty items are allowed
        if (scanner.at_end())
            break; // blanks after the last item
        if (!scanner.read_identifier(name))
            return VAR_LIST_NAME_EXPECTED;

        Var value;
        skip_blanks_noting_break(scanner);
        if (match_text(scanner, m_assign_mark)) {
            skip_blanks_noting_break(scanner);
            if (!value_read(scanner, value))
                return VAR_LIST_VALUE_EXPECTED;
        } else {
            value.set_bool(1); // a bare name is a set flag
        }
        set(name, value);

        const bool line_break = skip_blanks_noting_break(scanner);
        if (scanner.at_end())
            return VAR_LIST_OK;
        if (m_unquoted_values_are_text)
            continue; // the separator is optional here
        if (match_text(scanner, m_item_separator))
            continue;
        if (m_line_breaks_separate && line_break)
            continue;
        return VAR_LIST_SEPARATOR_EXPECTED;
    }
    return VAR_LIST_OK;
}

int32_t VarList::parse_text(String& text)
{
    MemoryStream scanner;
    scanner.take_string(text);
    const int32_t result = parse(scanner);
    text.take(scanner.buffer());
    return result;
}

// ---- Writing ----

void VarList::to_text(String& out)
{
    IterationState state;
    for (Bucket<Var, String>* bucket = m_table.bucket_first(state); bucket;
         bucket = m_table.bucket_next(state)) {
        Var& value = bucket->value;
        // A null value has no text form; it is left out and the entries after it are still written.
        if (value.kind() == VAR_NULL)
            continue;
        if (out.length() > 0 && !out.ends_with(m_item_separator.data(), m_item_separator.length()))
            out.append(m_item_separator);
        out.append(bucket->key);
        out.append(m_assign_mark);

        switch (value.storage()) {
        case VAR_STORAGE_INTEGER:
            if (value.kind() == VAR_BOOL)
                out.append(value.to_bool() ? m_true_marker : m_false_marker);
            else
                out.append(string_from_int64(value.to_int64()));
            break;
        case VAR_STORAGE_REAL:
            out.append(string_from_double(value.to_double(), -1));
            break;
        case VAR_STORAGE_TEXT: {
            String text = value.text_string();
            escape_text(text, false);
            // In the comma syntax the escape step already encloses a text that needs it; the escaped
            // text can begin with the quote only then, since every quote inside gets a backslash.
            const bool enclosed = text.length() > 0 && text.byte_at(0) == m_quote;
            if (!enclosed)
                out.append_bytes(reinterpret_cast<const char*>(&m_quote), 1);
            out.append(text);
            if (!enclosed)
                out.append_bytes(reinterpret_cast<const char*>(&m_quote), 1);
            break;
        }
        case VAR_STORAGE_MOMENT: {
            const DateTime moment = value.to_date_time();
            const bool time_only = moment.date.is_invalid() && !moment.time.is_invalid();
            out.append_bytes(reinterpret_cast<const char*>(&m_date_mark), 1);
            out.append(moment.format(time_only ? TIME_PATTERN : MOMENT_PATTERN));
            out.append_bytes(reinterpret_cast<const char*>(&m_date_mark), 1);
            break;
        }
        case VAR_STORAGE_NONE:
            break;
        }
    }
}

// ---- Settings archive ----

bool VarList::exchange(const char* name, Var& value)
{
    const String key(name);
    if (m_storing) {
        set(key, value);
        return true;
    }
    const Var* stored = find(key);
    if (stored)
        value = *stored;
    return true;
}
