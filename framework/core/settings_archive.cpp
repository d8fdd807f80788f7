/*
 * Carries typed values, texts, tables and lists to and from an archive by wrapping each one in a
 * Var and passing it to the virtual exchange, whose direction follows the storing flag. Boolean,
 * integer and text loads work on a temporary, and the caller's variable is written only once
 * exchange has succeeded. The read and write wrappers force the flag for a single call and then
 * put it back. Collections are spread over a count key and numbered keys, and a count read back is
 * clamped before it drives a loop. Moving between groups is left to derived archives, apart from
 * enter_path, which walks a path through root and group_enter.
 */
#include "framework/core/settings_archive.h"

#include "framework/containers/deque.h"
#include "framework/containers/hash_table.h"
#include "framework/core/code_page.h"
#include "framework/core/format.h"
#include "framework/core/number_text.h"
#include "framework/core/var.h"

#include <algorithm>
#include <charconv>
#include <cstring>

namespace {

bool is_blank_char(char c)
{
    return c == ' ' || c == '\t' || c == '\r' || c == '\n';
}

// A null text counts as blank, so path_append turns it away before it reaches strlen.
bool is_blank_text(const char* text)
{
    if (!text)
        return true;
    for (; *text; ++text) {
        if (!is_blank_char(*text))
            return false;
    }
    return true;
}

// Sets the storing flag for the life of the object and restores the previous one.
class DirectionScope {
public:
    DirectionScope(bool& flag, bool storing)
        : m_flag(flag)
        , m_saved(flag)
    {
        // The old value is already in m_saved, because the initialisers run before the body;
        // nested scopes therefore unwind to the right value.
        m_flag = storing;
    }
    ~DirectionScope() { m_flag = m_saved; }
    // A copy would restore the flag a second time, possibly in the middle of another scope.
    DirectionScope(const DirectionScope&) = delete;
    DirectionScope& operator=(const DirectionScope&) = delete;

private:
    bool& m_flag;
    bool m_saved;
};

// Clamps a stored count to 0..LOADED_COUNT_MAX before a loop or a table uses it: -5 gives 0 and
// 2000000 gives 1000000.
int32_t loaded_count(const Var& value)
{
    const int32_t count = value.to_int();
    if (count < 0)
        return 0;
    return count > SettingsArchive::LOADED_COUNT_MAX ? SettingsArchive::LOADED_COUNT_MAX : count;
}

} // namespace

IndexedKey::IndexedKey(const char* name, const char* part, int32_t index)
{
    const size_t name_length = std::strlen(name), part_length = std::strlen(part);
    // An int32_t takes at most 11 characters ("-2147483648"), so to_chars cannot run out of room
    // and its error code needs no test.
    char number[16];
    const std::to_chars_result end = std::to_chars(number, number + sizeof number, index);
    const size_t number_length = size_t(end.ptr - number);
    // The strict comparison keeps one byte for the terminator: 63 characters still fit into
    // m_text, 64 go to m_long.
    if (name_length + part_length + number_length < sizeof m_text) {
        char* at = m_text;
        at = std::copy_n(name, name_length, at);
        at = std::copy_n(part, part_length, at);
        at = std::copy_n(number, number_length, at);
        *at = 0;
        return;
    }
    // From here data() answers with m_long, which holds at least 64 bytes and so is not taken for
    // empty.
    m_text[0] = 0;
    m_long.append_bytes(name, int32_t(name_length));
    m_long.append_bytes(part, int32_t(part_length));
    m_long.append_bytes(number, int32_t(number_length));
}

// The escaped form of exchange_escaped: every byte below 32 as "\%02X", every backslash doubled.
String escape_control_bytes(const String& text)
{
    static const char HEX[] = "0123456789ABCDEF";
    String out;
    // The bytes are read as unsigned; as signed chars, those from 0x80 up would be negative, pass
    // the test for below 32 and be escaped too.
    const auto* bytes = reinterpret_cast<const uint8_t*>(text.data());
    const int32_t length = text.length();
    for (int32_t i = 0; i < length; ++i) {
        const uint8_t c = bytes[i];
        if (c < 32) {
            // The high digit comes first: a line feed (10) becomes "\0A".
            const char escape[3] = { '\\', HEX[c >> 4], HEX[c & 0xF] };
            out.append_bytes(escape, 3);
        } else if (c == '\\') {
            // Doubling keeps the form reversible: the literal text \41 is stored as \\41 and comes
            // back as \41, not as the letter A.
            out.append_bytes("\\\\", 2);
        } else {
            out.append_bytes(reinterpret_cast<const char*>(&c), 1);
        }
    }
    return out;
}

// The reverse: two backslashes become one, a backslash with two hexadecimal digits that byte; any other
// backslash stays as it is.
String unescape_control_bytes(const String& text)
{
    String out;
    const auto* bytes = reinterpret_cast<const uint8_t*>(text.data());
    const int32_t length = text.length();
    for (int32_t i = 0; i < length; ++i) {
        const uint8_t c = bytes[i];
        // The index is tested before the byte behind it is read, so a lone backslash at the end is
        // copied as it stands.
        if (c == '\\' && i + 1 < length && bytes[i + 1] == '\\') {
            out.append_bytes("\\", 1);
            // Skips the second backslash, which would otherwise be seen as the start of a new
            // escape.
            i += 1;
        } else if (c == '\\' && i + 2 < length && hex_pair_value(bytes[i + 1], bytes[i + 2]) >= 0) {
            const char byte = static_cast<char>(hex_pair_value(bytes[i + 1], bytes[i + 2]));
            out.append_bytes(&byte, 1);
            // Together with the loop's own step this passes all three bytes of the escape.
            i += 2;
        } else {
            out.append_bytes(reinterpret_cast<const char*>(&c), 1);
        }
    }
    return out;
}

// ---- Virtual operations ----

bool SettingsArchive::enter_path(const char* path)
{
    if (!path)
        return false;
    if (*path == 0)
        return root();
    const char* cursor = path;
    if (*cursor == m_separator) {
        if (!root())
            return false;
        ++cursor;
    }
    String component;
    // With a backslash as separator, "\Tools\Main\rest" goes to the root, enters Tools, then Main,
    // and returns true with "rest" ignored. When a component fails, this walk does not leave the
    // groups it has already entered.
    for (;;) {
        const char* end = std::strchr(cursor, m_separator);
        if (!end)
            return true; // text after the last separator is not entered
        component.assign_bytes(cursor, static_cast<int32_t>(end - cursor));
        if (!group_enter(component.data()))
            return false;
        cursor = end + 1;
    }
}

bool SettingsArchive::root()
{
    return false;
}

void SettingsArchive::group_leave() { }

bool SettingsArchive::child_remove(const char*)
{
    return false;
}

bool SettingsArchive::group_enter(const char*)
{
    return false;
}

void SettingsArchive::children_clear() { }

// ---- Group path text ----

bool SettingsArchive::path_append(const char* name)
{
    if (is_blank_text(name))
        return false;
    const int32_t length = m_path.length();
    // Appending "A" to an empty path gives "A", and then "B" gives "A\B".
    if (length > 0 && m_path.byte_at(length - 1) != static_cast<uint8_t>(m_separator))
        m_path.append_bytes(&m_separator, 1);
    // The name is not searched for separators: "B\C" adds two components, of which one
    // path_remove_last takes off only the C.
    m_path.append_bytes(name, static_cast<int32_t>(std::strlen(name)));
    return true;
}

void SettingsArchive::path_remove_last()
{
    // "A\B" is cut at index 1 and leaves "A"; a path whose only separator is at index 0 becomes
    // empty.
    const int32_t at = m_path.find_last_char(m_separator);
    if (at < 0)
        m_path.clear();
    else
        m_path.set_length(at);
}

// ---- Typed exchanges ----
// The temporary Var starts with the caller's current value, so an archive that keeps a missing value's
// old text (or reports a missing name as found) hands the current value back unchanged.

bool SettingsArchive::bool_exchange(const char* name, bool& value)
{
    Var temporary;
    temporary.set_bool(value ? 1 : 0);
    if (!exchange(name, temporary))
        return false;
    // While storing, the caller's variable stays untouched, whatever exchange did to the
    // temporary.
    if (!m_storing)
        value = temporary.to_bool();
    return true;
}

bool SettingsArchive::int_exchange(const char* name, int32_t& value)
{
    Var temporary;
    temporary.set_int(value);
    if (!exchange(name, temporary))
        return false;
    if (!m_storing)
        value = temporary.to_int();
    return true;
}

bool SettingsArchive::text_store(const char* name, String& value)
{
    if (!m_storing)
        return false;
    // Storing only reads the value: the text is lent to the Var for the call and taken back, so nothing
    // is copied.
    Var temporary;
    // During the exchange the caller's String is empty, so nothing called from there may rely on
    // its text.
    temporary.take_string(value);
    const bool stored = exchange(name, temporary);
    // Runs after a failed exchange as well; otherwise the caller's text would end with the
    // temporary.
    value.take(temporary.convert_to_string());
    return stored;
}

bool SettingsArchive::text_load(const char* name, String& value)
{
    Var temporary;
    temporary.set_string(value);
    if (!exchange(name, temporary))
        return false;
    if (!m_storing)
        temporary.text_into(value);
    return true;
}

bool SettingsArchive::exchange_wide_text(const char* name, String& value)
{
    Var temporary;
    String utf8;
    // The current text is converted for a load too, as the starting value of the temporary. If
    // that conversion fails, the load returns false before anything is read.
    if (!string_wide_to_multibyte(value, utf8, CODE_PAGE_UTF8, "?", 0))
        return false;
    temporary.take_string(utf8);
    if (!exchange(name, temporary))
        return false;
    if (m_storing)
        return true;
    String wide;
    // Converting into a separate String leaves value as it was when the stored bytes cannot be
    // converted.
    if (!string_multibyte_to_wide(temporary.text_string(), wide, CODE_PAGE_UTF8))
        return false;
    value.take(wide);
    return true;
}

bool SettingsArchive::exchange_escaped(const char* name, Var& value)
{
    if (m_storing) {
        if (value.kind() != VAR_STRING)
            return exchange(name, value);
        // The escaped text goes into its own Var, so the caller's value keeps the plain text.
        Var escaped;
        escaped.set_string(escape_control_bytes(value.text_string()));
        return exchange(name, escaped);
    }
    if (!exchange(name, value))
        return false;
    // The kind is looked at after the load, because the loaded value, not the one passed in,
    // decides whether there is text to unescape.
    if (value.kind() == VAR_STRING)
        value.set_string(unescape_control_bytes(value.text_string()));
    return true;
}

bool SettingsArchive::bool_read(const char* name, bool& value)
{
    // The scope's destructor also restores the flag when the exchange throws, for example for lack
    // of memory.
    DirectionScope scope(m_storing, false);
    return bool_exchange(name, value);
}

bool SettingsArchive::int_read(const char* name, int32_t& value)
{
    DirectionScope scope(m_storing, false);
    return int_exchange(name, value);
}

bool SettingsArchive::string_read(const char* name, String& value)
{
    DirectionScope scope(m_storing, false);
    return string_exchange(name, value);
}

bool SettingsArchive::bool_write(const char* name, bool value)
{
    DirectionScope scope(m_storing, true);
    return bool_exchange(name, value);
}

bool SettingsArchive::int_write(const char* name, int32_t value)
{
    DirectionScope scope(m_storing, true);
    return int_exchange(name, value);
}

bool SettingsArchive::string_write(const char* name, const String& value)
{
    DirectionScope scope(m_storing, true);
    // The source is const and cannot be lent as text_store does, so it is set into a temporary and
    // goes straight to exchange; an override of text_store is not called on this path.
    Var temporary;
    temporary.set_string(value);
    return exchange(name, temporary);
}

// ---- Collections ----

namespace {

// The table walk shared by the string and boolean tables; ValueExchange exchanges one value.
template <typename T, typename ValueExchange>
bool table_exchange(SettingsArchive& archive, const char* name, HashTable<T, String>& table, uint32_t flags,
    ValueExchange value_exchange)
{
    if (!name || *name == 0)
        return false;
    const bool keys_only = (flags & SettingsArchive::TABLE_KEYS_ONLY) != 0;
    String count_name = string_format("%sCount", name);

    if (archive.is_storing()) {
        Var count;
        count.set_int(table.count());
        // The count goes out before the entries. A later failure returns at once, and nothing here
        // takes back what has already been passed on.
        if (!archive.exchange(count_name.data(), count))
            return false;
        IterationState state;
        int32_t i = 0;
        for (Bucket<T, String>* bucket = table.bucket_first(state); bucket;
             bucket = table.bucket_next(state), ++i) {
            Var key;
            key.set_string(bucket->key);
            if (!archive.exchange(IndexedKey(name, "_key", i).data(), key))
                return false;
            if (!keys_only) {
                if (!value_exchange(IndexedKey(name, "_data", i).data(), bucket->value))
                    return false;
            }
        }
        return true;
    }

    Var count;
    count.set_int(0);
    // The result is ignored on purpose: with no stored count the preset 0 remains, no entry is
    // read and the load still reports true.
    archive.exchange(count_name.data(), count);
    const int32_t n = loaded_count(count);
    // The reservation uses the clamped count, so a damaged archive cannot ask for an arbitrary
    // number of buckets.
    if (!(flags & SettingsArchive::TABLE_KEEP_BUCKETS))
        table.bucket_count_reserve(n);
    for (int32_t i = 0; i < n; ++i) {
        Var key;
        // A missing key is looked up as the empty text, so several missing keys lead to the same
        // bucket.
        key.set_empty_string();
        archive.exchange(IndexedKey(name, "_key", i).data(), key);
        Bucket<T, String>* bucket = table.find_or_add(key.text_string());
        if (!bucket || keys_only)
            continue;
        // A failed value exchange is not reported; the entry stays in the table with the value its
        // bucket already had.
        value_exchange(IndexedKey(name, "_data", i).data(), bucket->value);
    }
    return true;
}

} // namespace

bool SettingsArchive::string_table_exchange(
    const char* name, HashTable<String, String>& table, uint32_t flags)
{
    // Going through string_exchange means that a derived archive's text_store is used for the
    // values when storing.
    return table_exchange(*this, name, table, flags,
        [this](const char* key, String& value) { return string_exchange(key, value); });
}

bool SettingsArchive::bool_table_exchange(const char* name, HashTable<bool, String>& table, uint32_t flags)
{
    return table_exchange(*this, name, table, flags,
        [this](const char* key, bool& value) { return bool_exchange(key, value); });
}

bool SettingsArchive::string_list_exchange(const char* name, Deque<String>& list)
{
    if (!name || *name == 0)
        return false;
    const String count_name = string_format("%sCount", name);

    if (m_storing) {
        Var count;
        count.set_int(list.count());
        bool all_written = exchange(count_name.data(), count);
        for (int32_t i = 0; i < list.count(); ++i) {
            Var element;
            element.set_string(*list.at(i));
            if (!exchange(IndexedKey(name, i).data(), element))
                all_written = false; // the other elements are still written
        }
        return all_written;
    }

    list.clear();
    Var count;
    count.set_int(0);
    exchange(count_name.data(), count);
    const int32_t n = loaded_count(count);
    // Missing elements after the last stored one are not added: a count beyond the stored elements (a
    // damaged or made-up one) would otherwise make a list of up to a million empty texts, which the next
    // save would write out whole.
    int32_t missing = 0;
    // With a count of 5 and only elements 0 and 2 stored, element 1 raises missing to 1; element 2
    // first adds one empty text and then itself. Elements 3 and 4 only raise missing, so the list
    // ends with 3 texts.
    for (int32_t i = 0; i < n; ++i) {
        Var element;
        element.set_empty_string();
        if (!exchange(IndexedKey(name, i).data(), element)) {
            ++missing;
            continue;
        }
        for (; missing > 0; --missing)
            list.add(String());
        String text;
        element.text_into(text);
        list.add(text);
    }
    return true;
}
