#include "framework/platform/path.h"

#include <strings.h>
#include <unistd.h>

#include <cerrno>
#include <climits>
#include <cstring>
#include <string>
#include <vector>

#include "framework/containers/deque.h"
#include "framework/core/code_page.h"
#include "framework/platform/file_operations.h"
#include "framework/platform/path_internal.h"

using namespace path_detail;

namespace {

template <typename S> using Unit = typename S::value_type;

template <typename U> bool is_blank(U c)
{
    return c == U(' ') || c == U('\t');
}

template <typename S> void trim(S& s)
{
    size_t start = 0;
    while (start < s.size() && is_blank(s[start]))
        ++start;
    size_t end = s.size();
    while (end > start && is_blank(s[end - 1]))
        --end;
    s = s.substr(start, end - start);
}

template <typename S> bool is_blank_text(const S& s)
{
    for (auto c : s)
        if (!is_blank(c))
            return false;
    return true;
}

template <typename S> bool unquote(S& s)
{
    if (s.size() >= 2 && s.front() == Unit<S>('"') && s.back() == Unit<S>('"')) {
        s = s.substr(1, s.size() - 2);
        return true;
    }
    return false;
}

template <typename S> int32_t last_separator_of(const S& s)
{
    size_t end = s.size();
    bool quoted = false;
    for (size_t i = 0; i < s.size(); ++i) {
        if (s[i] == Unit<S>('"'))
            quoted = !quoted;
        else if (s[i] == Unit<S>(';') && !quoted) {
            end = i;
            break;
        }
    }
    for (size_t i = end; i > 0; --i)
        if (s[i - 1] == Unit<S>('/'))
            return int32_t(i - 1);
    return -1;
}

template <typename S> int32_t file_name_start_of(const S& s)
{
    size_t at = s.rfind(Unit<S>('/'));
    return at == S::npos ? 0 : int32_t(at + 1);
}

template <typename S> int32_t extension_index_of(const S& s)
{
    size_t dot = s.rfind(Unit<S>('.'));
    if (dot == S::npos)
        return -1;
    size_t slash = s.rfind(Unit<S>('/'));
    if (slash != S::npos && slash > dot)
        return -1;
    return int32_t(dot);
}

// The marker of a narrow path; wide paths have none.
inline size_t marker_length(const std::string& s)
{
    return !s.empty() && s[0] == PATH_UTF8_MARKER ? 1 : 0;
}
inline size_t marker_length(const std::u16string&)
{
    return 0;
}

template <typename S> S directory_of(const S& s)
{
    int32_t sep = last_separator_of(s);
    if (sep < 0)
        return S();
    // The root keeps its separator ("/x" gives "/").
    if (size_t(sep) == marker_length(s))
        return s.substr(0, size_t(sep) + 1);
    return s.substr(0, size_t(sep));
}

template <typename S> S file_name_of(const S& s)
{
    size_t start = size_t(file_name_start_of(s));
    size_t marker = marker_length(s);
    if (start < marker)
        start = marker;
    S name = s.substr(start);
    if (marker && start > 0)
        name.insert(name.begin(), Unit<S>(PATH_UTF8_MARKER));
    return name;
}

template <typename S> S title_of(const S& s)
{
    S name = file_name_of(s);
    int32_t dot = extension_index_of(name);
    return dot < 0 ? name : name.substr(0, size_t(dot));
}

template <typename S> S extension_of(const S& s, bool with_dot)
{
    int32_t dot = extension_index_of(s);
    if (dot < 0)
        return S();
    return s.substr(size_t(dot) + (with_dot ? 0 : 1));
}

template <typename S> bool parent_of(S& s)
{
    size_t marker = marker_length(s);
    size_t root = s.size() > marker && s[marker] == Unit<S>('/') ? marker + 1 : marker;
    S work = s;
    if (work.size() > root && work.back() == Unit<S>('/'))
        work.pop_back();
    if (work.size() == root) {
        if (root == marker)
            return false; // empty or only the marker
        s = work;         // a root stays a root
        return true;
    }
    size_t at = work.rfind(Unit<S>('/'));
    if (at != S::npos && at >= root) {
        s = work.substr(0, at);
        return true;
    }
    if (root > marker) {
        s = work.substr(0, root);
        return true;
    }
    return false;
}

template <typename S> void append_plain(S& directory, const S& name)
{
    if (name.empty())
        return;
    if (name[0] == Unit<S>('/')) {
        if (!directory.empty() && directory.back() == Unit<S>('/'))
            directory.pop_back();
    } else if (!directory.empty() && directory.back() != Unit<S>('/')) {
        directory.push_back(Unit<S>('/'));
    }
    directory += name;
}

std::string ansi_to_utf8(const std::string& text)
{
    String wide;
    multibyte_to_wide(text.data(), int(text.size()), wide, CODE_PAGE_WINDOWS_1252);
    String utf8;
    wide_to_multibyte(wide.data_wide(), wide.length_wide(), utf8, CODE_PAGE_UTF8, nullptr, 0);
    return narrow_of(utf8);
}

bool utf8_is_valid(const char* bytes, size_t n)
{
    const unsigned char* p = reinterpret_cast<const unsigned char*>(bytes);
    size_t i = 0;
    while (i < n) {
        unsigned char c = p[i];
        if (c < 0x80) {
            ++i;
            continue;
        }
        size_t extra;
        uint32_t value;
        if (c >= 0xC2 && c <= 0xDF) {
            extra = 1;
            value = c & 0x1F;
        } else if (c >= 0xE0 && c <= 0xEF) {
            extra = 2;
            value = c & 0x0F;
        } else if (c >= 0xF0 && c <= 0xF4) {
            extra = 3;
            value = c & 0x07;
        } else {
            return false;
        }
        for (size_t k = 1; k <= extra; ++k) {
            if (i + k >= n || (p[i + k] & 0xC0) != 0x80)
                return false;
            value = (value << 6) | (p[i + k] & 0x3F);
        }
        if ((extra == 2 && (value < 0x800 || (value >= 0xD800 && value <= 0xDFFF))) ||
            (extra == 3 && (value < 0x10000 || value > 0x10FFFF)))
            return false;
        i += extra + 1;
    }
    return true;
}

// Splits a narrow path into its marker flag and its bytes without the marker.
bool unmark(std::string& s)
{
    if (!s.empty() && s[0] == PATH_UTF8_MARKER) {
        s.erase(0, 1);
        return true;
    }
    return false;
}

template <typename S> bool resolve_plain(S& path, S base, uint32_t flags)
{
    trim(path);
    if (path.empty())
        return false;
    trim(base);
    if (base.empty())
        return false;
    if (!(flags & 1) && base[0] != Unit<S>('/'))
        return false;
    if (path[0] == Unit<S>('/'))
        return false; // already absolute
    const Unit<S> up[] = {Unit<S>('.'), Unit<S>('.'), Unit<S>('/')};
    while (path.size() >= 3 && path.compare(0, 3, up, 3) == 0 && parent_of(base))
        path.erase(0, 3);
    if (base.back() != Unit<S>('/'))
        base.push_back(Unit<S>('/'));
    path = base + path;
    return true;
}

template <typename S> bool canonicalize_plain(S& s)
{
    if (s.empty())
        return false;
    bool absolute = s[0] == Unit<S>('/');
    bool trailing = s.size() > 1 && s.back() == Unit<S>('/');
    std::basic_string<Unit<S>> out;
    std::vector<S> parts;
    size_t i = 0;
    while (i <= s.size()) {
        size_t next = s.find(Unit<S>('/'), i);
        if (next == S::npos)
            next = s.size();
        S part = s.substr(i, next - i);
        const Unit<S> dot[] = {Unit<S>('.')};
        const Unit<S> dots[] = {Unit<S>('.'), Unit<S>('.')};
        if (part.empty() || part.compare(0, S::npos, dot, 1) == 0) {
            // skip
        } else if (part.compare(0, S::npos, dots, 2) == 0) {
            if (!parts.empty() && parts.back().compare(0, S::npos, dots, 2) != 0)
                parts.pop_back();
            else if (!absolute)
                parts.push_back(part);
        } else {
            parts.push_back(part);
        }
        i = next + 1;
    }
    if (absolute)
        out.push_back(Unit<S>('/'));
    for (size_t k = 0; k < parts.size(); ++k) {
        if (k)
            out.push_back(Unit<S>('/'));
        out += parts[k];
    }
    if (trailing && !parts.empty())
        out.push_back(Unit<S>('/'));
    if (out.empty())
        out.push_back(Unit<S>('.'));
    if (out == s)
        return false;
    s = out;
    return true;
}

template <typename S> void separators_normalise(S& s)
{
    trim(s);
    if (unquote(s))
        trim(s);
    bool changed = true;
    while (changed) {
        changed = false;
        for (size_t i = 1; i + 1 < s.size(); ++i) {
            if (s[i] == Unit<S>('/') && s[i + 1] == Unit<S>('/')) {
                s.erase(i, 1);
                changed = true;
                break;
            }
        }
        for (size_t i = 0; i < s.size(); ++i) {
            if (s[i] != Unit<S>('/'))
                continue;
            if (i + 1 < s.size() && is_blank(s[i + 1])) {
                s.erase(i + 1, 1);
                changed = true;
                break;
            }
            if (i > 0 && is_blank(s[i - 1])) {
                s.erase(i - 1, 1);
                changed = true;
                break;
            }
        }
    }
}

template <typename S> void clean(S& s)
{
    size_t semicolon = s.find(Unit<S>(';'));
    if (semicolon != S::npos)
        s.erase(semicolon);
    separators_normalise(s);
    int32_t dot = extension_index_of(s);
    if (dot < 0)
        return;
    size_t after = size_t(dot) + 1;
    while (after < s.size() && is_blank(s[after]))
        s.erase(after, 1);
    size_t before = size_t(dot);
    while (before > 0 && is_blank(s[before - 1])) {
        s.erase(before - 1, 1);
        --before;
    }
}

// The characters a name may not hold, by flags & 3 (1 allows '*', 2 allows '?').
template <typename U> bool in_name_set(U c, uint32_t flags)
{
    switch (c) {
    case U('\\'): case U('/'): case U('"'): case U('<'): case U('>'): case U('|'): case U(':'):
    case U(';'): case U('\r'): case U('\n'): return true;
    case U('*'): return !(flags & 1);
    case U('?'): return !(flags & 2);
    default: return false;
    }
}

// The characters a path may not hold: as for names, but '/' separates and ':' is an ordinary
// character (there are no drive letters).
template <typename U> bool in_path_set(U c, uint32_t flags)
{
    switch (c) {
    case U('\\'): case U('"'): case U('<'): case U('>'): case U('|'): case U(';'): return true;
    case U('*'): return !(flags & 1);
    case U('?'): return !(flags & 2);
    default: return false;
    }
}

template <typename S> bool is_valid_path(S s, uint32_t flags)
{
    if (flags & 4)
        trim(s);
    else if (!s.empty() && (is_blank(s.front()) || is_blank(s.back())))
        return false;
    if (s.empty())
        return false;
    if (!(flags & 0x80) && s.back() == Unit<S>('/'))
        return false;
    unquote(s);
    if (s.empty())
        return false;
    if (flags & 0x20 && s[0] != Unit<S>('/'))
        return false;
    for (size_t i = 0; i < s.size(); ++i) {
        if (in_path_set(s[i], flags))
            return false;
        if (i >= 1 && s[i] == Unit<S>('/') && i + 1 < s.size() && s[i + 1] == Unit<S>('/'))
            return false;
    }
    return true;
}

template <typename S> int32_t number_name(S& name, int32_t number, uint32_t flags)
{
    S directory;
    size_t start = size_t(file_name_start_of(name));
    directory = name.substr(0, start);
    S file = name.substr(start);
    int32_t dot = extension_index_of(file);
    S title = dot < 0 ? file : file.substr(0, size_t(dot));
    S extension = dot < 0 ? S() : file.substr(size_t(dot));
    auto digits_end_at = [&](size_t end) {
        size_t begin = end;
        while (begin > 0 && title[begin - 1] >= Unit<S>('0') && title[begin - 1] <= Unit<S>('9'))
            --begin;
        return begin;
    };
    auto write_number = [](int64_t value, size_t width) {
        std::string digits = std::to_string(value);
        while (digits.size() < width)
            digits.insert(digits.begin(), '0');
        return S(digits.begin(), digits.end());
    };
    int32_t used = number;
    if (!(flags & 1)) {
        size_t begin = digits_end_at(title.size());
        if (begin < title.size() && title.size() - begin < 10) {
            int64_t value = 0;
            for (size_t i = begin; i < title.size(); ++i)
                value = value * 10 + (title[i] - Unit<S>('0'));
            ++value;
            used = int32_t(value);
            title = title.substr(0, begin) + write_number(value, title.size() - begin);
        } else {
            title += write_number(number, 0);
        }
    } else {
        size_t close = title.size();
        size_t begin = close > 0 && title[close - 1] == Unit<S>(')') ? digits_end_at(close - 1) : close;
        if (close > 0 && title[close - 1] == Unit<S>(')') && begin < close - 1 && begin > 0 &&
            title[begin - 1] == Unit<S>('(') && close - 1 - begin < 10) {
            int64_t value = 0;
            for (size_t i = begin; i < close - 1; ++i)
                value = value * 10 + (title[i] - Unit<S>('0'));
            ++value;
            used = int32_t(value);
            title = title.substr(0, begin) + write_number(value, 0) + S(1, Unit<S>(')'));
        } else {
            title += S(1, Unit<S>('(')) + write_number(number, 0) + S(1, Unit<S>(')'));
        }
    }
    name = directory + title + extension;
    return used;
}

bool equals_nocase_wide(const std::u16string& a, const std::u16string& b)
{
    return string_of(a).equals_wide_nocase(string_of(b));
}

} // namespace

namespace path_detail {

bool native_of(const String& wide, std::string& out)
{
    const char16_t* units = wide.data_wide();
    int32_t n = wide.length_wide();
    out.clear();
    out.reserve(size_t(n) + 8);
    for (int32_t i = 0; i < n; ++i) {
        uint32_t c = units[i];
        if (c == 0)
            return false;
        if (c >= 0xD800 && c <= 0xDBFF) {
            if (i + 1 >= n || units[i + 1] < 0xDC00 || units[i + 1] > 0xDFFF)
                return false;
            c = 0x10000 + ((c - 0xD800) << 10) + (units[i + 1] - 0xDC00);
            ++i;
        } else if (c >= 0xDC00 && c <= 0xDFFF) {
            return false;
        }
        if (c < 0x80) {
            out.push_back(char(c));
        } else if (c < 0x800) {
            out.push_back(char(0xC0 | (c >> 6)));
            out.push_back(char(0x80 | (c & 0x3F)));
        } else if (c < 0x10000) {
            out.push_back(char(0xE0 | (c >> 12)));
            out.push_back(char(0x80 | ((c >> 6) & 0x3F)));
            out.push_back(char(0x80 | (c & 0x3F)));
        } else {
            out.push_back(char(0xF0 | (c >> 18)));
            out.push_back(char(0x80 | ((c >> 12) & 0x3F)));
            out.push_back(char(0x80 | ((c >> 6) & 0x3F)));
            out.push_back(char(0x80 | (c & 0x3F)));
        }
    }
    return true;
}

String wide_of_native(const char* bytes, size_t length)
{
    String out;
    bool ascii = true;
    for (size_t i = 0; i < length && ascii; ++i)
        ascii = static_cast<unsigned char>(bytes[i]) < 0x80;
    if (ascii) {
        char16_t* units = out.set_length_exact_wide(int32_t(length));
        for (size_t i = 0; i < length; ++i)
            units[i] = char16_t(bytes[i]);
        return out;
    }
    multibyte_to_wide(bytes, int(length), out, CODE_PAGE_UTF8);
    return out;
}

} // namespace path_detail

// ---- The narrow path form ----

void wide_to_path(const String& text, String& out, int code_page)
{
    if (text.is_ascii_wide()) {
        String copy;
        const char16_t* units = text.data_wide();
        char* bytes = copy.set_length_exact(text.length_wide());
        for (int32_t i = 0; i < text.length_wide(); ++i)
            bytes[i] = char(units[i]);
        out.take(copy);
        return;
    }
    if (code_page != PATH_CODE_PAGE_MARKED) {
        String narrow;
        String back;
        wide_to_multibyte(text.data_wide(), text.length_wide(), narrow, code_page, nullptr, WIDE_NO_BEST_FIT);
        multibyte_to_wide(narrow.data(), narrow.length(), back, code_page);
        if (back.equals(text)) {
            out.take(narrow);
            return;
        }
    }
    String utf8;
    wide_to_multibyte(text.data_wide(), text.length_wide(), utf8, CODE_PAGE_UTF8, nullptr, 0);
    utf8.prepend_cstrs("|", nullptr);
    out.take(utf8);
}

bool path_to_wide(const String& path, String& out, int code_page)
{
    String result;
    if (path.byte_at(0) == PATH_UTF8_MARKER && path.length() > 0) {
        if (!utf8_is_valid(path.data() + 1, size_t(path.length() - 1))) {
            out.clear();
            return false;
        }
        multibyte_to_wide(path.data() + 1, path.length() - 1, result, CODE_PAGE_UTF8);
    } else {
        multibyte_to_wide(path.data(), path.length(), result, code_page);
    }
    out.take(result);
    return true;
}

void wide_to_path_in_place(String& text, int code_page)
{
    String copy(text);
    wide_to_path(copy, text, code_page);
}

bool path_to_wide_in_place(String& path, int code_page)
{
    String copy(path);
    return path_to_wide(copy, path, code_page);
}

bool path_wide_to_native(const String& path, String& out)
{
    std::string native;
    if (!native_of(path, native)) {
        out.clear();
        return false;
    }
    assign_narrow(out, native);
    return true;
}

// ---- Separators and indices ----

int32_t last_separator(const String& path) { return last_separator_of(narrow_of(path)); }
int32_t last_separator_wide(const String& path) { return last_separator_of(wide_of(path)); }
int32_t file_name_start(const String& path) { return file_name_start_of(narrow_of(path)); }
int32_t file_name_start_wide(const String& path) { return file_name_start_of(wide_of(path)); }
int32_t extension_index(const String& path) { return extension_index_of(narrow_of(path)); }
int32_t extension_index_wide(const String& path) { return extension_index_of(wide_of(path)); }

// ---- Program and current directory ----

String program_directory_get_wide()
{
    char buffer[PATH_MAX + 1];
    ssize_t n = readlink("/proc/self/exe", buffer, PATH_MAX);
    if (n <= 0)
        return String();
    std::u16string path = wide_of(wide_of_native(buffer, size_t(n)));
    return string_of(directory_of(path));
}

String program_directory_get()
{
    String out;
    wide_to_path(program_directory_get_wide(), out, PATH_CODE_PAGE_MARKED);
    return out;
}

String current_directory_get_wide()
{
    std::string buffer(256, '\0');
    while (!getcwd(buffer.data(), buffer.size())) {
        if (errno != ERANGE || buffer.size() > (1u << 20))
            return String();
        buffer.resize(buffer.size() * 2);
    }
    return wide_of_native(buffer.data(), strlen(buffer.data()));
}

String current_directory_get()
{
    String out;
    wide_to_path(current_directory_get_wide(), out, PATH_CODE_PAGE_MARKED);
    return out;
}

bool current_directory_set_wide(const String& path)
{
    std::u16string text = wide_of(path);
    if (is_blank_text(text))
        return false;
    std::string native;
    if (!native_of(path, native))
        return false;
    return chdir(native.c_str()) == 0;
}

bool current_directory_set(const String& path)
{
    String wide;
    return path_to_wide(path, wide) && current_directory_set_wide(wide);
}

String program_path_join(const String& name) { return path_join(program_directory_get(), name); }
String program_path_join_wide(const String& name) { return path_join_wide(program_directory_get_wide(), name); }

// ---- Joining ----

void path_append(String& directory, const String& name)
{
    if (name.is_empty())
        return;
    std::string dir = narrow_of(directory);
    std::string part = narrow_of(name);
    bool dir_marked = unmark(dir);
    bool name_marked = unmark(part);
    if (name_marked && !dir_marked)
        dir = ansi_to_utf8(dir);
    else if (dir_marked && !name_marked)
        part = ansi_to_utf8(part);
    append_plain(dir, part);
    if (dir_marked || name_marked)
        dir.insert(dir.begin(), PATH_UTF8_MARKER);
    assign_narrow(directory, dir);
}

void path_append_wide(String& directory, const String& name)
{
    std::u16string dir = wide_of(directory);
    append_plain(dir, wide_of(name));
    assign_wide(directory, dir);
}

String path_join(const String& directory, const String& name)
{
    if (directory.is_empty())
        return name;
    String out(directory);
    path_append(out, name);
    return out;
}

String path_join_wide(const String& directory, const String& name)
{
    if (directory.is_empty())
        return name;
    String out(directory);
    path_append_wide(out, name);
    return out;
}

String path_join3(const String& a, const String& b, const String& c) { return path_join(a, path_join(b, c)); }
String path_join3_wide(const String& a, const String& b, const String& c)
{
    return path_join_wide(a, path_join_wide(b, c));
}

void path_extension_append(String& path, const char* extension)
{
    if (!extension)
        return;
    if (extension[0] != '.')
        path.append_bytes(".", 1);
    path.append_bytes(extension, int32_t(strlen(extension)));
}

void path_extension_append_wide(String& path, const char16_t* extension)
{
    if (!extension)
        return;
    if (extension[0] != u'.')
        path.append_wide(u".", 1);
    path.append_wide(extension, int32_t(std::char_traits<char16_t>::length(extension)));
}

// ---- Taking paths apart ----

String path_directory_get(const String& path) { return string_of(directory_of(narrow_of(path))); }
String path_directory_get_wide(const String& path) { return string_of(directory_of(wide_of(path))); }
String path_file_name_get(const String& path) { return string_of(file_name_of(narrow_of(path))); }
String path_file_name_get_wide(const String& path) { return string_of(file_name_of(wide_of(path))); }
String path_file_title_get(const String& path) { return string_of(title_of(narrow_of(path))); }
String path_file_title_get_wide(const String& path) { return string_of(title_of(wide_of(path))); }
String path_extension_get(const String& path) { return string_of(extension_of(narrow_of(path), true)); }
String path_extension_get_bare(const String& path) { return string_of(extension_of(narrow_of(path), false)); }
String path_extension_get_wide(const String& path) { return string_of(extension_of(wide_of(path), false)); }
String path_extension_get_dot_wide(const String& path) { return string_of(extension_of(wide_of(path), true)); }

bool path_split(const String& path, String& directory, String& name)
{
    std::string s = narrow_of(path);
    bool marked = unmark(s);
    size_t at = s.rfind('/');
    std::string dir = at == std::string::npos ? std::string() : s.substr(0, at + 1);
    std::string file = at == std::string::npos ? s : s.substr(at + 1);
    if (marked) {
        if (!dir.empty())
            dir.insert(dir.begin(), PATH_UTF8_MARKER);
        file.insert(file.begin(), PATH_UTF8_MARKER);
    }
    assign_narrow(directory, dir);
    assign_narrow(name, file);
    return !file.empty() && !(marked && file.size() == 1);
}

bool path_split_dir_name_wide(const String& path, String& directory, String& name)
{
    std::u16string s = wide_of(path);
    size_t at = s.rfind(u'/');
    std::u16string file = at == std::u16string::npos ? s : s.substr(at + 1);
    assign_wide(directory, at == std::u16string::npos ? std::u16string() : s.substr(0, at + 1));
    assign_wide(name, file);
    return !file.empty();
}

bool file_name_split_wide(const String& name, String& title, String& extension)
{
    std::u16string s = wide_of(name);
    size_t dot = s.rfind(u'.');
    assign_wide(title, dot == std::u16string::npos ? s : s.substr(0, dot));
    assign_wide(extension, dot == std::u16string::npos ? std::u16string() : s.substr(dot + 1));
    return !s.empty();
}

bool path_split_three_wide(const String& path, String& directory, String& title, String& extension)
{
    String name;
    path_split_dir_name_wide(path, directory, name);
    return file_name_split_wide(name, title, extension);
}

namespace {

template <typename S> S directory_split_off(S& s)
{
    int32_t sep = last_separator_of(s);
    size_t marker = marker_length(s);
    if (sep < 0 || size_t(sep) == marker) {
        if (sep < 0)
            return S();
        // The separator is first: the directory is the root.
        S rest = s.substr(size_t(sep) + 1);
        if (marker)
            rest.insert(rest.begin(), Unit<S>(PATH_UTF8_MARKER));
        S root = s.substr(0, size_t(sep) + 1);
        s = rest;
        return root;
    }
    S directory = s.substr(0, size_t(sep));
    S rest = s.substr(size_t(sep) + 1);
    if (marker)
        rest.insert(rest.begin(), Unit<S>(PATH_UTF8_MARKER));
    s = rest;
    return directory;
}

template <typename S> S name_split_off(S& s)
{
    size_t start = size_t(file_name_start_of(s));
    S name = s.substr(start);
    S directory = s.substr(0, start);
    if (directory.size() > 1 && directory.back() == Unit<S>('/'))
        directory.pop_back();
    s = directory;
    return name;
}

} // namespace

String path_directory_split_off(String& path)
{
    std::string s = narrow_of(path);
    std::string directory = directory_split_off(s);
    assign_narrow(path, s);
    return string_of(directory);
}

String path_directory_split_off_wide(String& path)
{
    std::u16string s = wide_of(path);
    std::u16string directory = directory_split_off(s);
    assign_wide(path, s);
    return string_of(directory);
}

String path_name_split_off(String& path)
{
    std::string s = narrow_of(path);
    bool marked = unmark(s);
    std::string name = name_split_off(s);
    if (marked) {
        name.insert(name.begin(), PATH_UTF8_MARKER);
        if (!s.empty())
            s.insert(s.begin(), PATH_UTF8_MARKER);
    }
    assign_narrow(path, s);
    return string_of(name);
}

String path_split_wide(String& path)
{
    std::u16string s = wide_of(path);
    std::u16string name = name_split_off(s);
    assign_wide(path, s);
    return string_of(name);
}

String path_extension_split_off_wide(String& path)
{
    std::u16string s = wide_of(path);
    int32_t dot = extension_index_of(s);
    if (dot < 0)
        return String();
    std::u16string extension = s.substr(size_t(dot));
    s.erase(size_t(dot));
    assign_wide(path, s);
    return string_of(extension);
}

void path_file_title_in_place_wide(String& path) { path = path_file_title_get_wide(path); }
void path_file_name_in_place_wide(String& path) { path = path_file_name_get_wide(path); }

// ---- Editing ----

void path_extension_replace(String& path, const char* extension)
{
    if (!extension || is_blank_text(narrow_of(path)))
        return;
    int32_t dot = extension_index(path);
    if (dot >= 0)
        path.remove_end(path.length() - dot);
    path_extension_append(path, extension);
}

void path_extension_replace_wide(String& path, const char16_t* extension)
{
    if (!extension || is_blank_text(wide_of(path)))
        return;
    int32_t dot = extension_index_wide(path);
    if (dot >= 0)
        path.remove_end_wide(path.length_wide() - dot);
    path_extension_append_wide(path, extension);
}

bool path_extension_remove(String& path)
{
    int32_t dot = extension_index(path);
    if (dot < 0)
        return false;
    path.remove_end(path.length() - dot);
    return true;
}

bool path_extension_remove_wide(String& path)
{
    int32_t dot = extension_index_wide(path);
    if (dot < 0)
        return false;
    path.remove_end_wide(path.length_wide() - dot);
    return true;
}

bool path_default_extension_add(String& path, const char* extension)
{
    std::string s = narrow_of(path);
    if (!extension || is_blank_text(s) || s.back() == '/' || extension_index_of(s) >= 0)
        return false;
    path_extension_append(path, extension);
    return true;
}

bool path_default_extension_add_wide(String& path, const char16_t* extension)
{
    std::u16string s = wide_of(path);
    if (!extension || is_blank_text(s) || s.back() == u'/' || extension_index_of(s) >= 0)
        return false;
    path_extension_append_wide(path, extension);
    return true;
}

void path_file_title_replace_wide(String& path, const String& title)
{
    std::u16string s = wide_of(path);
    size_t start = size_t(file_name_start_of(s));
    int32_t dot = extension_index_of(s);
    size_t end = dot < 0 ? s.size() : size_t(dot);
    s.replace(start, end - start, wide_of(title));
    assign_wide(path, s);
}

void path_file_name_replace_wide(String& path, const String& name)
{
    std::u16string s = wide_of(path);
    s.erase(size_t(file_name_start_of(s)));
    s += wide_of(name);
    assign_wide(path, s);
}

bool path_directory_strip(String& path)
{
    std::string s = narrow_of(path);
    if (s.rfind('/') == std::string::npos)
        return false;
    assign_narrow(path, file_name_of(s));
    return true;
}

bool path_directory_strip_wide(String& path)
{
    std::u16string s = wide_of(path);
    if (s.rfind(u'/') == std::u16string::npos)
        return false;
    assign_wide(path, file_name_of(s));
    return true;
}

bool path_file_name_remove(String& path)
{
    std::string s = narrow_of(path);
    int32_t sep = last_separator_of(s);
    if (sep < 0 || size_t(sep) + 1 == s.size())
        return false;
    s.erase(size_t(sep) + 1);
    assign_narrow(path, s);
    return true;
}

bool path_file_name_remove_wide(String& path)
{
    std::u16string s = wide_of(path);
    int32_t sep = last_separator_of(s);
    if (sep < 0 || size_t(sep) + 1 == s.size())
        return false;
    s.erase(size_t(sep) + 1);
    assign_wide(path, s);
    return true;
}

bool path_parent(String& path)
{
    std::string s = narrow_of(path);
    if (!parent_of(s))
        return false;
    assign_narrow(path, s);
    return true;
}

bool path_parent_wide(String& path)
{
    std::u16string s = wide_of(path);
    if (!parent_of(s))
        return false;
    assign_wide(path, s);
    return true;
}

void path_separators_normalise(String& path)
{
    std::string s = narrow_of(path);
    separators_normalise(s);
    assign_narrow(path, s);
}

void path_separators_normalise_wide(String& path)
{
    std::u16string s = wide_of(path);
    separators_normalise(s);
    assign_wide(path, s);
}

void path_clean(String& path)
{
    std::string s = narrow_of(path);
    clean(s);
    assign_narrow(path, s);
}

void path_clean_wide(String& path)
{
    std::u16string s = wide_of(path);
    clean(s);
    assign_wide(path, s);
}

bool path_relative_make_wide(String& path, const String& directory)
{
    std::u16string dir = wide_of(directory);
    trim(dir);
    if (dir.empty())
        return false;
    if (dir.back() != u'/')
        dir.push_back(u'/');
    std::u16string s = wide_of(path);
    if (s.compare(0, dir.size(), dir) != 0)
        return false;
    assign_wide(path, s.substr(dir.size()));
    return true;
}

bool path_relative_make(String& path, const String& directory)
{
    if (path.byte_at(0) == PATH_UTF8_MARKER || directory.byte_at(0) == PATH_UTF8_MARKER) {
        String wide_path;
        String wide_directory;
        if (!path_to_wide(path, wide_path) || !path_to_wide(directory, wide_directory))
            return false;
        if (!path_relative_make_wide(wide_path, wide_directory))
            return false;
        wide_to_path(wide_path, path, PATH_CODE_PAGE_MARKED);
        return true;
    }
    std::string dir = narrow_of(directory);
    trim(dir);
    if (dir.empty())
        return false;
    if (dir.back() != '/')
        dir.push_back('/');
    std::string s = narrow_of(path);
    if (s.compare(0, dir.size(), dir) != 0)
        return false;
    assign_narrow(path, s.substr(dir.size()));
    return true;
}

namespace {

template <typename Relative> int32_t lines_make_relative(String& text, bool wide, Relative relative)
{
    // Lines end in LF or CR LF; the breaks are kept as they are.
    String out;
    int32_t changed = 0;
    int32_t unit = wide ? 2 : 1;
    int32_t count = wide ? text.length_wide() : text.length();
    int32_t start = 0;
    while (start < count) {
        int32_t end = start;
        while (end < count && (wide ? text.wide_at(end) : text.byte_at(end)) != '\n')
            ++end;
        int32_t content_end = end;
        if (content_end > start && (wide ? text.wide_at(content_end - 1) : text.byte_at(content_end - 1)) == '\r')
            --content_end;
        String line;
        line.assign_bytes(text.data() + start * unit, (content_end - start) * unit);
        if (relative(line))
            ++changed;
        out.append(line);
        int32_t break_end = end < count ? end + 1 : end;
        out.append_bytes(text.data() + content_end * unit, (break_end - content_end) * unit);
        start = break_end;
    }
    text.take(out);
    return changed;
}

} // namespace

int32_t text_paths_make_relative(String& text, const String& directory)
{
    return lines_make_relative(text, false, [&](String& line) { return path_relative_make(line, directory); });
}

int32_t text_paths_make_relative_wide(String& text, const String& directory)
{
    return lines_make_relative(text, true, [&](String& line) { return path_relative_make_wide(line, directory); });
}

// ---- Resolving and canonical names ----

bool path_resolve_wide(String& path, const String& base, uint32_t flags)
{
    std::u16string s = wide_of(path);
    if (!resolve_plain(s, wide_of(base), flags))
        return false;
    assign_wide(path, s);
    return true;
}

bool path_resolve(String& path, const String& base, uint32_t flags)
{
    std::string s = narrow_of(path);
    std::string b = narrow_of(base);
    bool path_marked = unmark(s);
    bool base_marked = unmark(b);
    if (path_marked != base_marked) {
        if (path_marked)
            b = ansi_to_utf8(b);
        else
            s = ansi_to_utf8(s);
    }
    if (!resolve_plain(s, b, flags))
        return false;
    if (path_marked || base_marked)
        s.insert(s.begin(), PATH_UTF8_MARKER);
    assign_narrow(path, s);
    return true;
}

bool path_resolve_from_program(String& path) { return path_resolve(path, program_directory_get(), 0); }
bool path_resolve_from_program_wide(String& path) { return path_resolve_wide(path, program_directory_get_wide(), 0); }
bool path_resolve_from_current(String& path) { return path_resolve(path, current_directory_get(), 0); }
bool path_resolve_from_current_wide(String& path) { return path_resolve_wide(path, current_directory_get_wide(), 0); }

// Canonical names are at most this many units long; longer paths stay as they are.
constexpr size_t CANONICAL_LIMIT = 32000;

bool path_canonicalize_wide(String& path)
{
    std::u16string s = wide_of(path);
    if (s.size() >= CANONICAL_LIMIT || !canonicalize_plain(s))
        return false;
    assign_wide(path, s);
    return true;
}

bool path_canonicalize(String& path)
{
    String wide;
    if (!path_to_wide(path, wide) || !path_canonicalize_wide(wide))
        return false;
    wide_to_path(wide, path, PATH_CODE_PAGE_MARKED);
    return true;
}

// ---- Tests and comparisons ----

bool path_is_absolute(const String& path)
{
    int32_t i = 0;
    while (i < path.length() && is_blank(path.byte_at(i)))
        ++i;
    if (path.byte_at(i) == PATH_UTF8_MARKER)
        ++i;
    return i < path.length() && path.byte_at(i) == '/';
}

bool path_is_absolute_wide(const String& path)
{
    int32_t i = 0;
    while (i < path.length_wide() && is_blank(path.wide_at(i)))
        ++i;
    return i < path.length_wide() && path.wide_at(i) == u'/';
}

bool extension_equals(const char* a, const char* b)
{
    if (!a || !b)
        return false;
    if (*a == '.')
        ++a;
    if (*b == '.')
        ++b;
    return strcasecmp(a, b) == 0;
}

bool path_has_extension(const String& path, const char* extension)
{
    if (!extension || !*extension || (extension[0] == '.' && !extension[1]))
        return false;
    int32_t dot = extension_index(path);
    return dot >= 0 && extension_equals(path.data() + dot, extension);
}

bool path_has_extension_wide(const String& path, const char16_t* extension)
{
    if (!extension || !*extension)
        return false;
    if (*extension == u'.')
        ++extension;
    if (!*extension)
        return false;
    int32_t dot = extension_index_wide(path);
    if (dot < 0)
        return false;
    return String(path.data_wide() + dot + 1).equals_wide_nocase(String(extension));
}

bool path_has_extension_in_list_wide(const String& path, const char16_t* const* list)
{
    for (; list && *list; ++list)
        if (path_has_extension_wide(path, *list))
            return true;
    return false;
}

// Identity of files is the exact name: the comparisons below ignore only trailing separators (and,
// for the UTF-16 form, blanks and "." or ".." components).
bool path_equals(const String& a, const String& b)
{
    std::string x = narrow_of(a);
    std::string y = narrow_of(b);
    while (x.size() > 1 && x.back() == '/')
        x.pop_back();
    while (y.size() > 1 && y.back() == '/')
        y.pop_back();
    return x == y;
}

bool path_equals_wide(const String& a, const String& b)
{
    std::u16string x = wide_of(a);
    std::u16string y = wide_of(b);
    trim(x);
    trim(y);
    canonicalize_plain(x);
    canonicalize_plain(y);
    if (x.size() > 1 && x.back() == u'/')
        x.pop_back();
    if (y.size() > 1 && y.back() == u'/')
        y.pop_back();
    return x == y;
}

bool path_is_below(const String& directory, const String& path)
{
    if (path_equals_wide(directory, path))
        return false;
    std::u16string d = wide_of(directory);
    std::u16string p = wide_of(path);
    if (d.empty() || d.back() != u'/')
        d.push_back(u'/');
    if (p.empty() || p.back() != u'/')
        p.push_back(u'/');
    return p.compare(0, d.size(), d) == 0;
}

String path_common_directory_wide(Deque<String>& paths)
{
    std::u16string result;
    bool have = false;
    for (int32_t i = 0; i < paths.count(); ++i) {
        std::u16string directory = directory_of(wide_of(*paths.at(i)));
        if (directory.empty())
            continue;
        if (!have) {
            result = directory;
            have = true;
            continue;
        }
        while (!equals_nocase_wide(result, directory)) {
            std::u16string& longer = result.size() >= directory.size() ? result : directory;
            if (!parent_of(longer) || longer.empty())
                return String();
        }
    }
    return string_of(result);
}

int32_t path_compare_wide(const String& a, const String& b)
{
    int32_t c = a.compare_wide_nocase(b);
    return c < 0 ? -1 : c > 0 ? 1 : 0;
}

int32_t path_compare(const String& a, const String& b)
{
    String x;
    String y;
    path_to_wide(a, x);
    path_to_wide(b, y);
    return path_compare_wide(x, y);
}

bool path_text_equals_wide(const String& a, const String& b) { return a.equals_wide_nocase(b); }

bool path_text_equals(const String& a, const String& b)
{
    String x;
    String y;
    path_to_wide(a, x);
    path_to_wide(b, y);
    return x.equals_wide_nocase(y);
}

bool path_is_valid(const String& path, uint32_t flags)
{
    std::string s = narrow_of(path);
    if (flags & 0x800)
        for (char& c : s)
            if (c == '\\')
                c = '/';
    std::string check = s;
    if (flags & 4)
        trim(check);
    unquote(check);
    if (!check.empty() && check[0] == PATH_UTF8_MARKER) {
        if (flags & 0x40)
            return false;
        size_t marker = s.find(PATH_UTF8_MARKER);
        s.erase(marker, 1);
    }
    return is_valid_path(s, flags);
}

bool path_is_valid_wide(const String& path, uint32_t flags)
{
    return is_valid_path(wide_of(path), flags);
}

bool file_name_is_valid_wide(const String& name, uint32_t flags)
{
    std::u16string s = wide_of(name);
    if (s.empty())
        return false;
    if (!(flags & 4) && (is_blank(s.front()) || is_blank(s.back())))
        return false;
    for (char16_t c : s)
        if (in_name_set(c, flags))
            return false;
    return true;
}

void file_name_sanitize(String& name, uint32_t flags)
{
    std::string s = narrow_of(name);
    size_t start = 0;
    if (flags & 8) {
        size_t at = s.rfind('\\');
        size_t slash = s.rfind('/');
        if (slash != std::string::npos && (at == std::string::npos || slash > at))
            at = slash;
        start = at == std::string::npos ? 0 : at + 1;
        if (!(flags & 4))
            while (start < s.size() && is_blank(s[start]))
                s.erase(start, 1);
    }
    std::string out = s.substr(0, start);
    for (size_t i = start; i < s.size(); ++i)
        if (!in_name_set(s[i], flags))
            out.push_back(s[i]);
    if (!(flags & 4)) {
        trim(out);
        int32_t dot = extension_index_of(out);
        if (dot >= 0) {
            size_t after = size_t(dot) + 1;
            while (after < out.size() && is_blank(out[after]))
                out.erase(after, 1);
            size_t before = size_t(dot);
            while (before > 0 && is_blank(out[before - 1]))
                out.erase(--before, 1);
        }
    }
    assign_narrow(name, out);
}

int32_t file_name_number(String& name, int32_t number, uint32_t flags)
{
    std::string s = narrow_of(name);
    int32_t used = number_name(s, number, flags);
    assign_narrow(name, s);
    return used;
}

bool file_name_make_unique(String& path, uint32_t flags)
{
    bool changed = false;
    // A bound on the attempts: a folder cannot hold more numbered names than this in practice.
    for (int attempt = 0; attempt < 100000 && file_exists(path); ++attempt) {
        file_name_number(path, 2, flags);
        changed = true;
    }
    return changed;
}
