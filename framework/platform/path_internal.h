/*
 * Cuts, joins, resolves, checks and numbers paths purely as text, without touching the disk or
 * keeping state. A String is copied out with narrow_of or wide_of, worked on as a standard string,
 * and written back with the assign functions or string_of. directory_of, file_name_of and
 * parent_of step over the '|' marker themselves through marker_length. append_plain,
 * resolve_plain, canonicalize_plain and is_valid_path read the first unit as path text, so a
 * marked narrow path has to go through unmark first and get its marker back afterwards.
 */
#pragma once

#include "framework/core/code_page.h"
#include "framework/core/string.h"
#include "framework/platform/path.h"

#include <cstdint>
#include <string>
#include <vector>

// The path algorithms for path.cpp and path_resolve.cpp: each is written once over a standard string of
// its unit type (char for the narrow form, char16_t for UTF-16), with the conversions from and to String.
namespace path_detail {

// Copies by length rather than up to a terminator, so a zero inside the text survives.
inline std::string narrow_of(const String& text)
{
    return std::string(text.data(), size_t(text.length()));
}

inline std::u16string wide_of(const String& text)
{
    return std::u16string(text.data_wide(), size_t(text.length_wide()));
}

inline void assign_narrow(String& out, const std::string& text)
{
    out.assign_bytes(text.data(), int32_t(text.size()));
}

inline void assign_wide(String& out, const std::u16string& text)
{
    out.assign_wide(text.data(), int32_t(text.size()));
}

inline String string_of(const std::string& text)
{
    String out;
    assign_narrow(out, text);
    return out;
}

inline String string_of(const std::u16string& text)
{
    String out;
    assign_wide(out, text);
    return out;
}

// A UTF-16 String as the native (UTF-8) bytes; false for an unpaired surrogate or a zero unit.
bool native_of(const String& wide, std::string& out);
// Native bytes as a UTF-16 String (bytes that are not UTF-8 become U+FFFD).
String wide_of_native(const char* bytes, size_t length);

// ---- The path algorithms, written once over the unit type ----

template <typename S> using Unit = typename S::value_type;

template <typename U> bool is_blank(U c)
{
    return c == U(' ') || c == U('\t');
}

// A text of blanks alone ends up empty: start reaches the end and the second loop has nothing left
// to drop.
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

// An empty text counts as blank too.
template <typename S> bool is_blank_text(const S& s)
{
    for (auto c : s)
        if (!is_blank(c))
            return false;
    return true;
}

// Takes off one outer pair only. A lone quote stays, while a text of just two quotes becomes empty
// and still returns true, so callers that index the result must test for empty again.
template <typename S> bool unquote(S& s)
{
    if (s.size() >= 2 && s.front() == Unit<S>('"') && s.back() == Unit<S>('"')) {
        s = s.substr(1, s.size() - 2);
        return true;
    }
    return false;
}

// Searches only the part before the first unquoted ';' and returns -1 when it holds no '/'.
// "/a/b;/c/d" gives 2. After an opening quote that is never closed, no ';' ends the search.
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

// Unlike last_separator_of this takes no notice of ';': for "/a/b;/c/d" directory_of gives "/a"
// but the name starts at 'd'.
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
    // A dot before the last separator belongs to a folder: "dir.d/file" has no extension.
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
// Lets the templates ask for the marker in either form; in UTF-16 text a leading '|' is simply
// part of the name.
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

// Cuts after the last '/' and puts the marker back, so the piece is still read as UTF-8: "|/a/b"
// gives "|b". With no separator the start moves past the marker first, so that "|b" does not come
// back as "||b".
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

// Only the last extension goes: "a.tar.gz" gives "a.tar", and ".x" gives an empty title.
template <typename S> S title_of(const S& s)
{
    S name = file_name_of(s);
    int32_t dot = extension_index_of(name);
    return dot < 0 ? name : name.substr(0, size_t(dot));
}

// The result never includes the path's marker, so a caller must remember whether the bytes came
// from a marked path. "a." gives "." with the dot and an empty text without it.
template <typename S> S extension_of(const S& s, bool with_dot)
{
    int32_t dot = extension_index_of(s);
    if (dot < 0)
        return S();
    return s.substr(size_t(dot) + (with_dot ? 0 : 1));
}

// Drops the last component, ignoring one trailing separator: "/a/b/" gives "/a", "/a" gives "/".
// The root is its own parent and returns true. A relative path of one component returns false and
// stays as it was, which is what stops the loop in resolve_plain.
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
        s = work; // a root stays a root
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

// Joins with a single '/' between the sides: "a/" and "/b" give "a/b". A name starting with '/'
// does not replace the directory, and an empty directory adds no separator, so a relative name
// stays relative. Both sides must be in the same encoding, without marker.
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

// Goes through UTF-16, the common step between the two code pages.
inline std::string ansi_to_utf8(const std::string& text)
{
    String wide;
    multibyte_to_wide(text.data(), int(text.size()), wide, CODE_PAGE_WINDOWS_1252);
    String utf8;
    wide_to_multibyte(wide.data_wide(), wide.length_wide(), utf8, CODE_PAGE_UTF8, nullptr, 0);
    return narrow_of(utf8);
}

inline bool utf8_is_valid(const char* bytes, size_t n)
{
    // Plain char may be signed, which would make bytes from 0x80 up negative and break the range
    // tests below.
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
        // C0 and C1 could only start an overlong form of an ASCII character, and F5 and above
        // would exceed U+10FFFF, so none of them is accepted as a lead byte.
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
            // The length test comes first, so a sequence cut off at the end is refused without
            // reading past it.
            if (i + k >= n || (p[i + k] & 0xC0) != 0x80)
                return false;
            value = (value << 6) | (p[i + k] & 0x3F);
        }
        // The lead byte alone does not rule out overlong forms, surrogates or values that are too
        // large. E0 80 AF assembles to 0x2F, below 0x800, and is refused; ED A0 80 gives the
        // surrogate 0xD800.
        if ((extra == 2 && (value < 0x800 || (value >= 0xD800 && value <= 0xDFFF)))
            || (extra == 3 && (value < 0x10000 || value > 0x10FFFF)))
            return false;
        i += extra + 1;
    }
    return true;
}

// Splits a narrow path into its marker flag and its bytes without the marker.
inline bool unmark(std::string& s)
{
    // Only one '|' comes off: "||a" becomes "|a", whose remaining '|' belongs to the name.
    if (!s.empty() && s[0] == PATH_UTF8_MARKER) {
        s.erase(0, 1);
        return true;
    }
    return false;
}

// Puts a relative path behind base, which must be absolute unless flags bit 0 is set. False means
// nothing was joined, though path may have been trimmed. Other "." and ".." components stay for
// canonicalize_plain.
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
    const Unit<S> up[] = { Unit<S>('.'), Unit<S>('.'), Unit<S>('/') };
    // Each leading "../" is removed only once base has gone up a level. "../../x" on "/a/b" gives
    // "/x", and surplus ones vanish at the root. On the relative base "a", "../x" gives "a/../x",
    // because "a" has no parent to cut to.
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
    // Running up to and including s.size() handles the last component; after a trailing '/' that
    // is an empty part, which is skipped just like the one between doubled separators.
    while (i <= s.size()) {
        size_t next = s.find(Unit<S>('/'), i);
        if (next == S::npos)
            next = s.size();
        S part = s.substr(i, next - i);
        const Unit<S> dot[] = { Unit<S>('.') };
        const Unit<S> dots[] = { Unit<S>('.'), Unit<S>('.') };
        if (part.empty() || part.compare(0, S::npos, dot, 1) == 0) {
            // skip
        } else if (part.compare(0, S::npos, dots, 2) == 0) {
            // A ".." removes the component before it, unless that is itself a kept "..". With
            // nothing to remove it is dropped in an absolute path and kept in a relative one:
            // "/../a" gives "/a", "a/../../b" gives "../b".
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
    // A relative path that folds away completely, such as "a/..", becomes "." rather than an empty
    // text.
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
    // Starts over after each removal, since dropping a blank can bring two separators together:
    // "a/ /b" becomes "a//b", then "a/b". Every round shortens the text, so the loop ends.
    bool changed = true;
    while (changed) {
        changed = false;
        // Starting at 1 leaves a leading "//" in place.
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
    // Blanks after the dot go first, as erasing there leaves the dot's index valid; each one
    // erased before it moves the dot left, which the second loop follows. "song . mp3" becomes
    // "song.mp3".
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
    case U('\\'):
    case U('/'):
    case U('"'):
    case U('<'):
    case U('>'):
    case U('|'):
    case U(':'):
    case U(';'):
    case U('\r'):
    case U('\n'):
        return true;
    case U('*'):
        return !(flags & 1);
    case U('?'):
        return !(flags & 2);
    default:
        return false;
    }
}

// The characters a path may not hold: as for names, but '/' separates and ':' is an ordinary
// character (there are no drive letters).
template <typename U> bool in_path_set(U c, uint32_t flags)
{
    switch (c) {
    case U('\\'):
    case U('"'):
    case U('<'):
    case U('>'):
    case U('|'):
    case U(';'):
        return true;
    case U('*'):
        return !(flags & 1);
    case U('?'):
        return !(flags & 2);
    default:
        return false;
    }
}

// Works on its own copy, so trimming and unquoting do not reach the caller.
template <typename S> bool is_valid_path(S s, uint32_t flags)
{
    if (flags & 4)
        trim(s);
    else if (!s.empty() && (is_blank(s.front()) || is_blank(s.back())))
        return false;
    if (s.empty())
        return false;
    // This also refuses the bare root "/" unless 0x80 is given.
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
        // As in separators_normalise, a leading "//" is let through.
        if (i >= 1 && s[i] == Unit<S>('/') && i + 1 < s.size() && s[i + 1] == Unit<S>('/'))
            return false;
    }
    return true;
}

// Raises the number at the end of the title, or adds the given one, and returns the number
// written. Directory and extension stay. Flags bit 0 selects the form in parentheses: "a(3).txt"
// becomes "a(4).txt", and "a.txt" with number 1 becomes "a(1).txt".
template <typename S> int32_t number_name(S& name, int32_t number, uint32_t flags)
{
    S directory;
    size_t start = size_t(file_name_start_of(name));
    directory = name.substr(0, start);
    S file = name.substr(start);
    int32_t dot = extension_index_of(file);
    S title = dot < 0 ? file : file.substr(0, size_t(dot));
    S extension = dot < 0 ? S() : file.substr(size_t(dot));
    // Walks back over the digits that end just before end and returns where they start, or end
    // itself when there are none.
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
        // At most nine digits are counted up, so the result, 1000000000 at the highest, fits
        // int32_t. A longer run is treated as part of the name and gets the number appended.
        if (begin < title.size() && title.size() - begin < 10) {
            int64_t value = 0;
            for (size_t i = begin; i < title.size(); ++i)
                value = value * 10 + (title[i] - Unit<S>('0'));
            ++value;
            used = int32_t(value);
            // The old digit count is the least width, which keeps leading zeros: "track009"
            // becomes "track010", while "track99" grows to "track100".
            title = title.substr(0, begin) + write_number(value, title.size() - begin);
        } else {
            title += write_number(number, 0);
        }
    } else {
        size_t close = title.size();
        size_t begin = close > 0 && title[close - 1] == Unit<S>(')') ? digits_end_at(close - 1) : close;
        // Needs at least one digit between the parentheses, so "a()" becomes "a()(1)"; begin > 0
        // guards the look at the unit before the digits.
        if (close > 0 && title[close - 1] == Unit<S>(')') && begin < close - 1 && begin > 0
            && title[begin - 1] == Unit<S>('(') && close - 1 - begin < 10) {
            int64_t value = 0;
            for (size_t i = begin; i < close - 1; ++i)
                value = value * 10 + (title[i] - Unit<S>('0'));
            ++value;
            used = int32_t(value);
            // Width 0 drops leading zeros here: "a(007)" becomes "a(8)".
            title = title.substr(0, begin) + write_number(value, 0) + S(1, Unit<S>(')'));
        } else {
            title += S(1, Unit<S>('(')) + write_number(number, 0) + S(1, Unit<S>(')'));
        }
    }
    name = directory + title + extension;
    return used;
}

// Converts both sides to String so that its own case-insensitive comparison decides.
inline bool equals_nocase_wide(const std::u16string& a, const std::u16string& b)
{
    return string_of(a).equals_wide_nocase(string_of(b));
}

} // namespace path_detail
