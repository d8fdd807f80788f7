// Single INI values over the file itself.
//
// Map: every operation converts its texts to UTF-16 and works on the file's text as UTF-16 lines
// (ini_lines_*). Reads take the file as it is (renames are atomic, so a reader never sees half a file).
// Writes go through ini_file_edit: lock the file, check that the locked file still has the name (a writer
// that renamed a new file over it in the meantime makes the lock worthless), read, edit, write a
// temporary file beside it and rename that over the name while the lock is held.
#include "framework/persistence/ini_profile.h"

#include "framework/core/code_page.h"
#include "framework/core/number_text.h"
#include "framework/platform/file_object.h"
#include "framework/platform/file_operations.h"
#include "framework/platform/last_error.h"
#include "framework/platform/path.h"

#include <errno.h>
#include <fcntl.h>
#include <string>
#include <sys/file.h>
#include <sys/stat.h>
#include <unistd.h>
#include <vector>

namespace {

constexpr int FILE_CODE_PAGE = CODE_PAGE_WINDOWS_1252;
// Attempts to lock a file that other writers keep replacing.
constexpr int LOCK_ATTEMPTS_MAX = 1000;

bool is_blank(char16_t c)
{
    return c == u' ' || c == u'\t';
}

// The case folding of names: ASCII and the Latin-1 letters, which is all a Windows-1252 file can hold.
char16_t fold(char16_t c)
{
    if (c >= u'A' && c <= u'Z')
        return char16_t(c + 32);
    if (c >= 0xC0 && c <= 0xDE && c != 0xD7)
        return char16_t(c + 32);
    return c;
}

bool equal_nocase(const char16_t* a, size_t a_length, const std::u16string& b)
{
    if (a_length != b.size())
        return false;
    for (size_t i = 0; i < a_length; ++i) {
        if (fold(a[i]) != fold(b[i]))
            return false;
    }
    return true;
}

std::u16string u16_of(const String& wide)
{
    return std::u16string(wide.data_wide(), size_t(wide.length_wide()));
}

String string_of(const std::u16string& text)
{
    String out;
    out.assign_wide(text.data(), int32_t(text.size()));
    return out;
}

std::u16string ini_profile_trimmed(const std::u16string& text)
{
    size_t start = 0;
    size_t end = text.size();
    while (start < end && (is_blank(text[start]) || text[start] == u'\r' || text[start] == u'\n'))
        ++start;
    while (end > start && (is_blank(text[end - 1]) || text[end - 1] == u'\r' || text[end - 1] == u'\n'))
        --end;
    return text.substr(start, end - start);
}

// One line of the file: [start, end) without its line break, [end, next) the break.
struct Line {
    size_t start;
    size_t end;
    size_t next;
};

bool line_next(const std::u16string& text, size_t at, Line& line)
{
    if (at >= text.size())
        return false;
    size_t end = at;
    while (end < text.size() && text[end] != u'\r' && text[end] != u'\n')
        ++end;
    size_t next = end;
    if (next < text.size()) {
        const char16_t first = text[next++];
        if (next < text.size() && (text[next] == u'\r' || text[next] == u'\n') && text[next] != first)
            ++next;
    }
    line = { at, end, next };
    return true;
}

// The trimmed content of a line as a span.
void line_content(const std::u16string& text, const Line& line, size_t& start, size_t& end)
{
    start = line.start;
    end = line.end;
    while (start < end && is_blank(text[start]))
        ++start;
    while (end > start && is_blank(text[end - 1]))
        --end;
}

// A section line: "[name]"; the name without its blanks. False for any other line.
bool line_section(const std::u16string& text, const Line& line, size_t& name_start, size_t& name_end)
{
    size_t start;
    size_t end;
    line_content(text, line, start, end);
    if (start >= end || text[start] != u'[')
        return false;
    name_start = start + 1;
    name_end = name_start;
    while (name_end < end && text[name_end] != u']')
        ++name_end;
    while (name_start < name_end && is_blank(text[name_start]))
        ++name_start;
    while (name_end > name_start && is_blank(text[name_end - 1]))
        --name_end;
    return true;
}

// A key line: "key = value"; both trimmed. Comment lines (';') and lines without '=' are not keys.
bool line_key(const std::u16string& text, const Line& line, size_t& key_start, size_t& key_end,
    size_t& value_start, size_t& value_end)
{
    size_t start;
    size_t end;
    line_content(text, line, start, end);
    if (start >= end || text[start] == u';' || text[start] == u'[')
        return false;
    size_t equal = start;
    while (equal < end && text[equal] != u'=')
        ++equal;
    if (equal >= end)
        return false;
    key_start = start;
    key_end = equal;
    while (key_end > key_start && is_blank(text[key_end - 1]))
        --key_end;
    value_start = equal + 1;
    value_end = end;
    while (value_start < value_end && is_blank(text[value_start]))
        ++value_start;
    return true;
}

// Where a section and a key stand in a text.
struct Place {
    bool section_found = false;
    size_t section_line = 0; // start of the section line
    size_t section_end = 0; // start of the next section's line, or the end of the text
    size_t after_last_content = 0; // just behind the last non-blank line of the section (its break included)
    bool last_content_has_break = true;
    bool key_found = false;
    Line key_line {};
    size_t value_start = 0;
    size_t value_end = 0;
};

Place place_find(const std::u16string& text, const std::u16string& section, const std::u16string* key)
{
    Place place;
    Line line;
    bool inside = false;
    for (size_t at = 0; line_next(text, at, line); at = line.next) {
        size_t a;
        size_t b;
        if (line_section(text, line, a, b)) {
            if (inside) {
                place.section_end = line.start;
                return place;
            }
            if (equal_nocase(text.data() + a, b - a, section)) {
                inside = true;
                place.section_found = true;
                place.section_line = line.start;
                place.after_last_content = line.next;
                place.last_content_has_break = line.next > line.end;
            }
            continue;
        }
        if (!inside)
            continue;
        size_t c;
        size_t d;
        line_content(text, line, c, d);
        if (c < d) {
            place.after_last_content = line.next;
            place.last_content_has_break = line.next > line.end;
        }
        size_t value_start;
        size_t value_end;
        if (key && !place.key_found && line_key(text, line, a, b, value_start, value_end)
            && equal_nocase(text.data() + a, b - a, *key)) {
            place.key_found = true;
            place.key_line = line;
            place.value_start = value_start;
            place.value_end = value_end;
        }
    }
    place.section_end = text.size();
    return place;
}

// ---- Files ----

bool native_path_of(const String& path_wide, std::string& native)
{
    String bytes;
    if (path_wide.is_empty() || !path_wide_to_native(path_wide, bytes))
        return false;
    native.assign(bytes.data(), size_t(bytes.length()));
    return true;
}

// A leading UTF-8 byte-order mark (an editor's) is no part of the first line; a rewrite drops it.
std::u16string text_of_bytes(const char* bytes, int32_t length)
{
    if (length >= 3 && uint8_t(bytes[0]) == 0xEF && uint8_t(bytes[1]) == 0xBB && uint8_t(bytes[2]) == 0xBF) {
        bytes += 3;
        length -= 3;
    }
    String wide;
    multibyte_to_wide(bytes, length, wide, FILE_CODE_PAGE);
    return u16_of(wide);
}

bool file_text_read(const String& path_wide, std::u16string& text)
{
    text.clear();
    if (path_wide.is_empty())
        return false;
    String bytes;
    if (file_read_all_wide(path_wide, bytes) != 0)
        return false;
    text = text_of_bytes(bytes.data(), bytes.length());
    return true;
}

bool descriptor_read_all(int fd, std::string& bytes)
{
    bytes.clear();
    if (lseek(fd, 0, SEEK_SET) < 0)
        return false;
    char block[65536];
    for (;;) {
        const ssize_t n = ::read(fd, block, sizeof block);
        if (n < 0) {
            if (errno == EINTR)
                continue;
            return false;
        }
        if (n == 0)
            return true;
        bytes.append(block, size_t(n));
    }
}

bool descriptor_write_all(int fd, const char* bytes, size_t length)
{
    while (length > 0) {
        const ssize_t n = ::write(fd, bytes, length);
        if (n < 0) {
            if (errno == EINTR)
                continue;
            return false;
        }
        bytes += n;
        length -= size_t(n);
    }
    return true;
}

// Writes the text into a temporary file beside the target (the owner's alone while it is written), gives
// it the target's permissions and renames it over the target. The rename is atomic for every other process;
// the file is not synced to the disk, as a settings file is written many times in a row and each sync costs
// milliseconds.
bool file_text_replace(const String& path_wide, const std::u16string& text, mode_t mode)
{
    String bytes;
    if (!wide_to_multibyte(text.data(), int32_t(text.size()), bytes, FILE_CODE_PAGE, "?", 0))
        return false;
    // Written through the descriptor that made the new file: its name is not looked up again until it
    // replaces the target (the target exists, so the new file is the owner's alone until then).
    FileObject file;
    if (file.open_wide(path_wide, FILE_NAME_TEMP_BESIDE | FILE_NO_READ) != FILE_OK)
        return false;
    const String temporary = file.path_wide();
    const int fd = file.handle();
    bool written
        = descriptor_write_all(fd, bytes.data(), size_t(bytes.length())) && fchmod(fd, mode & 07777) == 0;
    if (!written)
        last_error_set_from_errno();
    // The move does not refuse a link as a replacement does: the name must still be the file written.
    struct stat made { };
    struct stat named { };
    std::string temporary_native;
    if (written
        && (::fstat(fd, &made) != 0 || !native_path_of(temporary, temporary_native)
            || ::lstat(temporary_native.c_str(), &named) != 0 || made.st_ino != named.st_ino
            || made.st_dev != named.st_dev)) {
        last_error_set(ERROR_CANT_RESOLVE_FILENAME);
        written = false;
    }
    if (!file.close() && written) {
        last_error_set(ERROR_WRITE_FAULT);
        written = false;
    }
    if (written)
        written = file_move_wide(temporary, path_wide, 0);
    if (!written) {
        const uint32_t error = last_error_get();
        file_delete_wide(temporary, 0);
        last_error_set(error);
    }
    return written;
}

// The locked read-edit-replace cycle. edit returns false when the text needs no change.
template <typename Edit> bool ini_file_edit(const String& path_wide, Edit edit)
{
    std::string native;
    if (!native_path_of(path_wide, native)) {
        last_error_set(ERROR_INVALID_NAME);
        return false;
    }
    for (int attempt = 0; attempt < LOCK_ATTEMPTS_MAX; ++attempt) {
        bool created = false;
        int fd = ::open(native.c_str(), O_RDWR | O_CLOEXEC);
        if (fd < 0 && errno == ENOENT) {
            fd = ::open(native.c_str(), O_RDWR | O_CREAT | O_EXCL | O_CLOEXEC, 0600);
            created = fd >= 0;
            if (fd < 0 && errno == EEXIST)
                continue; // another writer made it first
        }
        if (fd < 0) {
            last_error_set_from_errno();
            return false;
        }
        while (flock(fd, LOCK_EX) != 0) {
            if (errno != EINTR) {
                last_error_set_from_errno();
                ::close(fd);
                return false;
            }
        }
        struct stat locked;
        struct stat named;
        if (fstat(fd, &locked) != 0 || stat(native.c_str(), &named) != 0 || locked.st_ino != named.st_ino
            || locked.st_dev != named.st_dev) {
            ::close(fd); // another writer replaced the file: lock the new one
            continue;
        }
        std::string bytes;
        if (!descriptor_read_all(fd, bytes)) {
            last_error_set_from_errno();
            ::close(fd);
            return false;
        }
        std::u16string text = text_of_bytes(bytes.data(), int32_t(bytes.size()));
        bool result = true;
        if (edit(text))
            result = file_text_replace(path_wide, text, locked.st_mode);
        if (!result && created) {
            // A file this write created stays only when the write succeeded.
            const uint32_t error = last_error_get();
            unlink(native.c_str());
            last_error_set(error);
        }
        ::close(fd); // releases the lock, after the new file has the name
        return result;
    }
    last_error_set(ERROR_SHARING_VIOLATION);
    return false;
}

String narrow_to_wide(const char* text)
{
    String wide;
    if (text)
        multibyte_to_wide(text, 0x7fffffff, wide, ansi_code_page_get());
    return wide;
}

String wide_to_narrow(const String& wide)
{
    String narrow;
    wide_to_multibyte(wide.data_wide(), wide.length_wide(), narrow, ansi_code_page_get(), "?", 0);
    return narrow;
}

String path_wide_of(const String& path)
{
    String wide;
    if (!path.is_empty() && !path_to_wide(path, wide))
        wide.clear();
    return wide;
}

bool is_empty_text(const char* text)
{
    return !text || !*text;
}

// The stored text of a key, as a read gives it back: one pair of surrounding quotes taken off.
std::u16string value_of(const std::u16string& text, const Place& place)
{
    size_t start = place.value_start;
    size_t end = place.value_end;
    if (end - start >= 2 && (text[start] == u'"' || text[start] == u'\'') && text[end - 1] == text[start]) {
        ++start;
        --end;
    }
    return text.substr(start, end - start);
}

// A name written into a line must read back as the same name and nothing else: a line break would start
// a new line, ']' ends a section's name, '=' ends a key's, and a key line that begins with '[' or ';'
// reads as a section or a comment.
bool is_name_writable(const String& name, bool is_key)
{
    const char16_t* units = name.data_wide();
    int32_t first = 0;
    while (first < name.length_wide() && is_blank(units[first]))
        ++first;
    if (is_key && first < name.length_wide() && (units[first] == u'[' || units[first] == u';'))
        return false;
    for (int32_t i = 0; i < name.length_wide(); ++i) {
        const char16_t c = units[i];
        if (c == u'\r' || c == u'\n' || c == u']' || (is_key && c == u'='))
            return false;
    }
    return true;
}

} // namespace

// ---- UTF-16 cores ----

bool ini_profile_string_probe(String* out, const String& section, const String& key, const String& path_wide)
{
    if (section.is_empty() || key.is_empty() || !is_name_writable(section, false)
        || !is_name_writable(key, true))
        return false;
    std::u16string text;
    if (!file_text_read(path_wide, text))
        return false;
    const std::u16string section_name = ini_profile_trimmed(u16_of(section));
    const std::u16string key_name = ini_profile_trimmed(u16_of(key));
    const Place place = place_find(text, section_name, &key_name);
    if (!place.key_found)
        return false;
    if (out)
        *out = string_of(value_of(text, place));
    return true;
}

String ini_profile_string_get(
    const String& section, const String& key, const String& default_value, const String& path_wide)
{
    if (section.is_empty())
        return String();
    if (key.is_empty())
        return default_value;
    String value;
    if (ini_profile_string_probe(&value, section, key, path_wide))
        return value;
    return default_value;
}

int32_t ini_profile_int_get(
    const String& section, const String& key, int32_t default_value, const String& path_wide)
{
    String value;
    if (key.is_empty() || !ini_profile_string_probe(&value, section, key, path_wide))
        return default_value;
    const char16_t* units = value.data_wide();
    int32_t i = 0;
    bool negative = false;
    if (units[i] == u'-' || units[i] == u'+')
        negative = units[i++] == u'-';
    uint32_t number = 0;
    for (; units[i] >= u'0' && units[i] <= u'9'; ++i)
        number = number * 10 + uint32_t(units[i] - u'0');
    return negative ? int32_t(0u - number) : int32_t(number);
}

namespace {

// A value is one line: a line break would end it early and make a key of the rest.
std::u16string one_line(const String& value)
{
    std::u16string line = u16_of(value);
    for (char16_t& c : line) {
        if (c == u'\r' || c == u'\n')
            c = u' ';
    }
    return line;
}

// Sets a key in the text: an existing key keeps its line, a new key goes after the last line of its
// section, a missing section is added at the end.
void key_set_in_text(std::u16string& text, const std::u16string& section_name, const std::u16string& key_name,
    const std::u16string& value)
{
    const Place place = place_find(text, section_name, &key_name);
    const std::u16string line = key_name + u"=" + value;
    if (place.key_found) {
        text.replace(place.key_line.start, place.key_line.end - place.key_line.start, line);
        return;
    }
    if (place.section_found) {
        size_t at = place.after_last_content;
        if (!place.last_content_has_break) {
            text.insert(at, u"\r\n");
            at += 2;
        }
        text.insert(at, line + u"\r\n");
        return;
    }
    if (!text.empty() && text.back() != u'\n' && text.back() != u'\r')
        text += u"\r\n";
    text += u"[" + section_name + u"]\r\n" + line + u"\r\n";
}

} // namespace

bool ini_profile_string_set(
    const String& section, const String* key, const String* value, const String& path_wide)
{
    if (section.is_empty() || (key && key->is_empty()) || !is_name_writable(section, false)
        || (key && !is_name_writable(*key, true))) {
        last_error_set(ERROR_INVALID_PARAMETER);
        return false;
    }
    const std::u16string section_name = ini_profile_trimmed(u16_of(section));
    const std::u16string key_name = key ? ini_profile_trimmed(u16_of(*key)) : std::u16string();
    const std::u16string new_value = value ? one_line(*value) : std::u16string();
    return ini_file_edit(path_wide, [&](std::u16string& text) {
        if (!key) {
            const Place place = place_find(text, section_name, nullptr);
            if (!place.section_found)
                return false;
            text.erase(place.section_line, place.section_end - place.section_line);
            return true;
        }
        if (!value) {
            const Place place = place_find(text, section_name, &key_name);
            if (!place.key_found)
                return false;
            text.erase(place.key_line.start, place.key_line.next - place.key_line.start);
            return true;
        }
        key_set_in_text(text, section_name, key_name, new_value);
        return true;
    });
}

bool ini_profile_strings_set(
    const String& section, const String* keys, const String* values, int32_t count, const String& path_wide)
{
    if (section.is_empty() || count < 0 || !is_name_writable(section, false)) {
        last_error_set(ERROR_INVALID_PARAMETER);
        return false;
    }
    for (int32_t i = 0; i < count; ++i) {
        if (keys[i].is_empty() || !is_name_writable(keys[i], true)) {
            last_error_set(ERROR_INVALID_PARAMETER);
            return false;
        }
    }
    const std::u16string section_name = ini_profile_trimmed(u16_of(section));
    return ini_file_edit(path_wide, [&](std::u16string& text) {
        for (int32_t i = 0; i < count; ++i)
            key_set_in_text(text, section_name, ini_profile_trimmed(u16_of(keys[i])), one_line(values[i]));
        return count > 0;
    });
}

// ---- Narrow forms ----

String ini_read_string(const char* section, const char* key, const char* default_value, const String& path)
{
    if (is_empty_text(section))
        return String();
    if (is_empty_text(key))
        return String(default_value ? default_value : "");
    return wide_to_narrow(ini_profile_string_get(
        narrow_to_wide(section), narrow_to_wide(key), narrow_to_wide(default_value), path_wide_of(path)));
}

bool ini_read_string_if_present(String* out, const char* section, const char* key, const String& path)
{
    if (is_empty_text(section) || is_empty_text(key))
        return false;
    String value;
    if (!ini_profile_string_probe(&value, narrow_to_wide(section), narrow_to_wide(key), path_wide_of(path)))
        return false;
    if (out)
        *out = wide_to_narrow(value);
    return true;
}

bool ini_read_string_unescaped(String* out, const char* section, const char* key, const String& path)
{
    String value;
    if (!ini_read_string_if_present(&value, section, key, path))
        return false;
    percent_decode(value);
    if (out)
        out->take(value);
    return true;
}

int32_t ini_read_int(const char* section, const char* key, int32_t default_value, const String& path)
{
    if (is_empty_text(key))
        return default_value;
    return ini_profile_int_get(
        narrow_to_wide(section), narrow_to_wide(key), default_value, path_wide_of(path));
}

bool ini_read_bool(const char* section, const char* key, bool default_value, const String& path)
{
    return ini_read_string(section, key, default_value ? "1" : "0", path).equals_cstr("1");
}

bool ini_write_string(const char* section, const char* key, const char* value, const String& path)
{
    if (is_empty_text(section) || is_empty_text(key)) {
        last_error_set(ERROR_INVALID_PARAMETER);
        return false;
    }
    const String key_wide = narrow_to_wide(key);
    const String value_wide = narrow_to_wide(value);
    return ini_profile_string_set(
        narrow_to_wide(section), &key_wide, value ? &value_wide : nullptr, path_wide_of(path));
}

bool ini_write_string_escaped(const char* section, const char* key, const char* value, const String& path)
{
    String encoded(value ? value : "");
    const int32_t length = encoded.length();
    const auto edge_blank = [](uint8_t c) { return c == ' ' || c == '\t' || c == '\r' || c == '\n'; };
    const bool quoted
        = length > 0 && (edge_blank(encoded.byte_at(0)) || edge_blank(encoded.byte_at(length - 1)));
    percent_encode(encoded);
    if (quoted) {
        encoded.replace_bytes(0, 0, "\"", 1);
        encoded.append_bytes("\"", 1);
    }
    return ini_write_string(section, key, encoded.data(), path);
}

bool ini_write_int(const char* section, const char* key, int32_t value, const String& path)
{
    return ini_write_string(section, key, std::to_string(value).c_str(), path);
}

bool ini_write_bool(const char* section, const char* key, bool value, const String& path)
{
    return ini_write_string(section, key, value ? "1" : "0", path);
}

bool ini_write_strings(const char* section, const char* const* keys, const char* const* values, int32_t count,
    const String& path)
{
    if (is_empty_text(section) || count < 0) {
        last_error_set(ERROR_INVALID_PARAMETER);
        return false;
    }
    std::vector<String> wide_keys;
    std::vector<String> wide_values;
    for (int32_t i = 0; i < count; ++i) {
        if (is_empty_text(keys[i])) {
            last_error_set(ERROR_INVALID_PARAMETER);
            return false;
        }
        wide_keys.push_back(narrow_to_wide(keys[i]));
        wide_values.push_back(narrow_to_wide(values[i]));
    }
    return ini_profile_strings_set(
        narrow_to_wide(section), wide_keys.data(), wide_values.data(), count, path_wide_of(path));
}

bool ini_key_delete(const char* section, const char* key, const String& path)
{
    return ini_write_string(section, key, nullptr, path);
}

void ini_flush(const String&) { }
bool ini_write_string_whole(const char* section, const char* key, const char* value, const String& path)
{
    if (!value)
        return ini_write_string(section, key, value, path);
    String text(value);
    const int32_t length = text.length();
    if (length > 0) {
        const uint8_t first = text.byte_at(0);
        const uint8_t last = text.byte_at(length - 1);
        const bool in_quotes = length >= 2 && (first == '"' || first == '\'') && last == first;
        if (in_quotes || is_blank(first) || is_blank(last)) {
            text.replace_bytes(0, 0, "\"", 1);
            text.append_bytes("\"", 1);
        }
    }
    return ini_write_string(section, key, text.data(), path);
}

// ---- Escaping ----

void percent_encode(String& text)
{
    static const char HEX[] = "0123456789ABCDEF";
    String out;
    const int32_t length = text.length();
    for (int32_t i = 0; i < length; ++i) {
        const uint8_t c = text.byte_at(i);
        if (c < 32 || c == '%' || c == '"' || c == '\'') {
            const char escape[3] = { '%', HEX[c >> 4], HEX[c & 0xF] };
            out.append_bytes(escape, 3);
        } else {
            out.append_bytes(&c, 1);
        }
    }
    text.take(out);
}

void percent_decode(String& text)
{
    String out;
    const int32_t length = text.length();
    for (int32_t i = 0; i < length; ++i) {
        const uint8_t c = text.byte_at(i);
        const int32_t byte
            = c == '%' && i + 2 < length ? hex_pair_value(text.byte_at(i + 1), text.byte_at(i + 2)) : -1;
        if (byte >= 0) {
            const char decoded = char(byte);
            out.append_bytes(&decoded, 1);
            i += 2;
        } else {
            out.append_bytes(&c, 1);
        }
    }
    text.take(out);
}
