/*
 * Turns the text of an INI file into a table of sections, each a table of values, so that later
 * lookups touch no file. load converts its path and passes it to load_wide, which reads the bytes
 * and hands them to parse; parse fills the tables through section_add and value_set. Within one
 * parse a repeated section header continues the earlier section, and a repeated key takes the
 * later value. Case sensitivity has to be chosen before loading, since keys are folded as they are
 * stored.
 */
#include "framework/persistence/ini_file.h"

#include "framework/persistence/ini_profile.h"
#include "framework/platform/file_operations.h"
#include "framework/platform/path.h"

namespace {

bool is_trim_char(uint8_t c)
{
    return c == ' ' || c == '\t' || c == '\r' || c == '\n';
}

String trimmed(const char* bytes, int32_t length)
{
    int32_t start = 0;
    while (start < length && is_trim_char(uint8_t(bytes[start])))
        ++start;
    // length acts as the end index here; stopping at start leaves a text of nothing but blanks
    // with a length of zero.
    while (length > start && is_trim_char(uint8_t(bytes[length - 1])))
        --length;
    String out;
    out.assign_bytes(bytes + start, length - start);
    return out;
}

String trimmed(const String& text)
{
    return trimmed(text.data(), text.length());
}

String lowered(const String& text)
{
    String out = text;
    out.lowercase_ascii();
    return out;
}

} // namespace

// ---- INI_Section ----

String INI_Section::key_of(const String& key) const
{
    String out = trimmed(key);
    if (!m_case_sensitive)
        out.lowercase_ascii();
    return out;
}

bool INI_Section::value_get(const String& key, String* out)
{
    // The key is not trimmed here, unlike in value_set, so a caller must pass it without
    // surrounding blanks.
    const String* value = find(m_case_sensitive ? key : lowered(key));
    if (!value)
        return false;
    if (out)
        *out = *value;
    return true;
}

void INI_Section::value_set(const String& key, const String& value)
{
    const String name = key_of(key);
    if (name.is_empty())
        return;
    ensure_bucket_count(50);
    set(name, value);
}

// ---- INI_File ----

INI_Section* INI_File::section_add(const String& name)
{
    ensure_bucket_count(20);
    const String key = lowered(trimmed(name));
    Bucket<INI_Section, String>* bucket = find_or_add(key);
    if (!bucket)
        return nullptr;
    // The section holds its own copy of the flag; a later change on the file reaches it only when
    // the section is added again.
    bucket->value.case_sensitive_set(m_case_sensitive);
    return &bucket->value;
}

INI_Section* INI_File::section_find(const String& name)
{
    return find(lowered(name));
}

bool INI_File::value_get(const String& section, const String& key, String& out)
{
    INI_Section* found = section_find(section);
    return found && found->value_get(key, &out);
}

void INI_File::parse(const String& text, uint32_t flags)
{
    set_bucket_count(63);
    const char* bytes = text.data();
    int32_t length = text.length();
    int32_t at = 0;
    // A UTF-8 byte-order mark is skipped, or a '[' right behind it would not be the first byte of
    // its line and that section would be missed.
    if (length >= 3 && uint8_t(bytes[0]) == 0xEF && uint8_t(bytes[1]) == 0xBB && uint8_t(bytes[2]) == 0xBF)
        at = 3;
    INI_Section* section = nullptr;
    while (at < length) {
        int32_t end = at;
        while (end < length && bytes[end] != '\r' && bytes[end] != '\n')
            ++end;
        int32_t next = end;
        if (next < length) {
            const char first = bytes[next++];
            // Two different break characters count as one break, two equal ones as two: "a\r\nb"
            // continues at index 3, while "a\n\nb" has an empty line between.
            if (next < length && (bytes[next] == '\r' || bytes[next] == '\n') && bytes[next] != first)
                ++next;
        }
        if (bytes[at] == '[') {
            int32_t close = at + 1;
            while (close < length && bytes[close] != ']')
                ++close;
            if (close >= length)
                return; // no closing bracket anywhere in the rest: the parse ends here
            String name;
            name.assign_bytes(bytes + at + 1, close - at - 1);
            section = section_add(name);
        } else if (section) {
            const String line = trimmed(bytes + at, end - at);
            // The first '=' splits the line: " a = b=c " is trimmed to "a = b=c" and gives the key
            // "a ", which value_set trims, and the value " b=c", which keeps its leading blank.
            const int32_t equal = line.find_char('=');
            if (equal >= 0) {
                String key;
                key.assign_bytes(line.data(), equal);
                String value;
                value.assign_bytes(line.data() + equal + 1, line.length() - equal - 1);
                // Decoding comes after the trimming, so an encoded blank at the edge of a value,
                // such as "%20x", survives as " x".
                if (flags & LOAD_DECODE)
                    percent_decode(value);
                section->value_set(key, value);
            }
        }
        at = next;
    }
}

bool INI_File::load_wide(const String& path, uint32_t flags)
{
    String name = path;
    if (extension_index_wide(name) < 0)
        path_extension_append_wide(name, u"ini");
    ini_flush(name);
    String text;
    bool read = file_read_all_wide(name, text) == 0;
    if (!read) {
        String resolved = name;
        if (path_resolve_from_program_wide(resolved))
            read = file_read_all_wide(resolved, text) == 0;
    }
    if (!read) {
        clear();
        return false;
    }
    if ((flags & LOAD_EMPTY_FAILS) && text.is_empty())
        return false;
    parse(text, flags);
    return true;
}

bool INI_File::load(const String& path, uint32_t flags)
{
    String wide;
    if (!path_to_wide(path, wide)) {
        clear();
        return false;
    }
    return load_wide(wide, flags);
}
