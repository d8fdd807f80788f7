/*
 * Resolves, canonicalizes, tests, compares and cleans paths and file names, in a narrow form and a
 * UTF-16 form of the same String type. Functions that rewrite a path copy its text out, change the
 * copy with the path_detail helpers and assign it back after success, so a false result leaves the
 * caller's path as it was. Narrow text may carry PATH_UTF8_MARKER, which tells UTF-8 bytes from
 * code page bytes and has to be taken off before the text is worked on. Link following, case
 * correction and unique naming ask the file system; the comparisons work on the text alone.
 */
#include "framework/containers/deque.h"
#include "framework/core/code_page.h"
#include "framework/platform/file_finder.h"
#include "framework/platform/file_operations.h"
#include "framework/platform/last_error.h"
#include "framework/platform/path.h"
#include "framework/platform/path_internal.h"

#include <cerrno>
#include <climits>
#include <cstdarg>
#include <cstdlib>
#include <cstring>
#include <memory>
#include <string>
#include <strings.h>
#include <sys/stat.h>
#include <unistd.h>
#include <vector>

using namespace path_detail;

namespace {

// As many links as the system follows in one path before it gives up with ELOOP.
constexpr int32_t SYMLOOP_MAX_FOLLOWED = 40;

} // namespace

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
    // When one text is UTF-8 and the other is not, the unmarked one is converted first; joined as
    // they are, the bytes would mix two encodings.
    if (path_marked != base_marked) {
        if (path_marked)
            b = ansi_to_utf8(b);
        else
            s = ansi_to_utf8(s);
    }
    if (!resolve_plain(s, b, flags))
        return false;
    // If either input was marked, s is UTF-8 by now and needs its marker back, even when the
    // caller's path came in without one.
    if (path_marked || base_marked)
        s.insert(s.begin(), PATH_UTF8_MARKER);
    assign_narrow(path, s);
    return true;
}

bool path_resolve_from_program(String& path)
{
    return path_resolve(path, program_directory_get(), 0);
}
bool path_resolve_from_program_wide(String& path)
{
    return path_resolve_wide(path, program_directory_get_wide(), 0);
}
bool path_resolve_from_current(String& path)
{
    return path_resolve(path, current_directory_get(), 0);
}
bool path_resolve_from_current_wide(String& path)
{
    return path_resolve_wide(path, current_directory_get_wide(), 0);
}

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
    // The work is done on a UTF-16 copy, so CANONICAL_LIMIT counts UTF-16 units here too, not
    // bytes.
    String wide;
    if (!path_to_wide(path, wide) || !path_canonicalize_wide(wide))
        return false;
    wide_to_path(wide, path, PATH_CODE_PAGE_MARKED);
    return true;
}

// ---- Following links ----

PathLink path_link_follow_wide(const String& path, String& file)
{
    // Set first, so that None hands back the path itself.
    file = path;
    std::string name;
    struct stat info;
    // lstat looks at the link, where stat would look through it and never report one. The test
    // concerns the last component: a plain file inside a linked folder gives None.
    if (!native_of(path, name) || name.empty() || lstat(name.c_str(), &info) != 0 || !S_ISLNK(info.st_mode))
        return PathLink::None;
    // Given a null buffer, realpath allocates the result with malloc, hence the free as deleter.
    // It resolves links in the folders of the path as well.
    const std::unique_ptr<char, decltype(&std::free)> real(realpath(name.c_str(), nullptr), &std::free);
    if (real) {
        file = wide_of_native(real.get(), std::strlen(real.get()));
        return PathLink::Followed;
    }
    // Saved at once, because the readlink and lstat calls below overwrite errno.
    const int reason = errno;
    // Which name the chain stops at, for the one who reads the error: each link's target is read as the
    // system reads it, a relative one from the link's folder.
    std::vector<char> target(PATH_MAX);
    // The bound ends a circle such as a -> b -> a, which would otherwise be followed for ever.
    for (int32_t links = 0; links < SYMLOOP_MAX_FOLLOWED; ++links) {
        const ssize_t length = readlink(name.c_str(), target.data(), target.size());
        // readlink adds no terminating NUL and cuts a long target silently, so a length that fills
        // the buffer may be a cut name and is not followed.
        if (length <= 0 || size_t(length) >= target.size())
            break;
        std::string next(target.data(), size_t(length));
        const size_t slash = name.rfind('/');
        // A target "c" read from the link "/a/b" becomes "/a/c": slash + 1 keeps the separator. A
        // link name without any slash lies in the current folder, and its target is used as read.
        if (next.front() != '/' && slash != std::string::npos)
            next = name.substr(0, slash + 1) + next;
        name = next;
        // The walk stops at the first name that is missing or is no link; that name is the one
        // reported.
        if (lstat(name.c_str(), &info) != 0 || !S_ISLNK(info.st_mode))
            break;
    }
    file = wide_of_native(name.data(), name.size());
    last_error_set(last_error_from_errno(reason));
    return PathLink::Unreachable;
}

// ---- Long, short and true-case names ----

namespace {

// True when the path names a directory entry exactly as written (a dangling link counts).
bool entry_exists(const String& path)
{
    std::string native;
    struct stat info;
    if (!native_of(path, native) || native.empty()) {
        last_error_set(ERROR_INVALID_NAME);
        return false;
    }
    // lstat does not follow a link in the last component, which is why a dangling one counts as
    // existing.
    if (lstat(native.c_str(), &info) != 0) {
        last_error_set(last_error_from_errno(errno));
        return false;
    }
    return true;
}

// Long and short names are the path as given. The lookup's answer is dropped: it is made for the
// last error it sets when the entry is missing.
String name_on_disk(const String& path)
{
    if (!path.is_empty())
        entry_exists(path);
    return path;
}

// The name of the one entry of the folder that equals the name ignoring case; false when none or
// several do.
bool entry_ignoring_case(const std::u16string& directory, const String& name, std::u16string& found)
{
    FileFinder finder;
    FileInfoW entry;
    int matches = 0;
    String pattern = path_join_wide(string_of(directory), String(u"*"));
    for (bool more = finder.find_first_wide(pattern, &entry); more; more = finder.find_next_wide(&entry)) {
        if (!entry.name.equals_wide_nocase(name))
            continue;
        // With "Readme" and "README" in the folder, "readme" is ambiguous and the search gives up.
        // The output then still holds the first match, so callers must go by the return value.
        if (++matches > 1)
            return false;
        found = wide_of(entry.name);
    }
    return matches == 1;
}

} // namespace

String path_long_name_get_wide(const String& path)
{
    return name_on_disk(path);
}

String path_short_name_get_wide(const String& path)
{
    return name_on_disk(path);
}

// True means that the path was changed; false covers both a path that needs no change and one that
// could not be matched.
bool path_true_case_wide(String& path, uint32_t flags)
{
    std::u16string s = wide_of(path);
    if (s.empty())
        return false;
    if (s[0] != u'/') {
        // A relative path is not looked up on disk. Flag 1 asks for lower case instead, and true
        // is returned only if that altered the text.
        if (!(flags & 1))
            return false;
        String lower = path;
        lower.to_lower_wide();
        if (lower.equals_wide(path))
            return false;
        path = lower;
        return true;
    }
    if (s.size() >= CANONICAL_LIMIT)
        return false;
    canonicalize_plain(s);
    // The rebuilt path has no trailing slash, so one left here would count as a difference in the
    // final comparison. The root's own slash stays.
    while (s.size() > 1 && s.back() == u'/')
        s.pop_back();

    std::u16string rebuilt;
    // Walks down from the root, looking up each component in the folder already corrected. For
    // "/HOME/bob" with "/home/bob" on disk, "/HOME" is missing, "home" is its one match, and then
    // "/home/bob" exists as written. An exact name is tried first, so it wins where a folder also
    // holds the name in another case.
    size_t start = 1;
    while (start < s.size()) {
        size_t end = s.find(u'/', start);
        if (end == std::u16string::npos)
            end = s.size();
        std::u16string component = s.substr(start, end - start);
        std::u16string candidate = rebuilt + u'/' + component;
        std::u16string found;
        if (entry_exists(string_of(candidate)))
            rebuilt = candidate;
        else if (entry_ignoring_case(rebuilt.empty() ? u"/" : rebuilt, string_of(component), found))
            rebuilt += u'/' + found;
        else
            return false;
        start = end + 1;
    }
    // The path was the root alone, so the loop had no component to add.
    if (rebuilt.empty())
        rebuilt = u"/";
    if (rebuilt == s)
        return false;
    assign_wide(path, rebuilt);
    return true;
}

// ---- Tests and comparisons ----

bool path_is_absolute(const String& path)
{
    // Leading blanks and then one marker may stand before the slash.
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

// A null extension equals nothing, not even another null. One leading dot is dropped on either
// side, so ".TXT" equals "txt".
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
    // An empty extension or a lone dot matches no path, rather than matching names that end in a
    // dot.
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
    // The dot is skipped here because the wanted extension has lost its own above.
    return String(path.data_wide() + dot + 1).equals_wide_nocase(String(extension));
}

// The list ends with a null pointer; a null list counts as empty.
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
    // Blanks go first, since one after the last slash would hide that slash from the steps below.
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
    // The closing slash on both sides makes the prefix end at a component: "/a/b/" is no prefix of
    // "/a/bc/", while "/a/b" would be one of "/a/bc".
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
        // Paths without a directory part are passed over and do not empty the result.
        std::u16string directory = directory_of(wide_of(*paths.at(i)));
        if (directory.empty())
            continue;
        if (!have) {
            result = directory;
            have = true;
            continue;
        }
        // The longer of the two is cut to its parent until both agree. With "/a/b" and "/a/cd" the
        // second is cut first, then the first, and they meet at "/a". Case is ignored, and the
        // spelling kept is that of the first path with a directory.
        while (!equals_nocase_wide(result, directory)) {
            std::u16string& longer = result.size() >= directory.size() ? result : directory;
            if (!parent_of(longer) || longer.empty())
                return String();
        }
    }
    return string_of(result);
}

// Ignores case, so 0 does not mean the same file; path_equals_wide decides that.
int32_t path_compare_wide(const String& a, const String& b)
{
    int32_t c = a.compare_wide_nocase(b);
    return c < 0 ? -1 : c > 0 ? 1 : 0;
}

int32_t path_compare(const String& a, const String& b)
{
    String x;
    String y;
    // Both sides go to UTF-16 first, so a marked UTF-8 text and a code page text can be compared.
    path_to_wide(a, x);
    path_to_wide(b, y);
    return path_compare_wide(x, y);
}

bool path_text_equals_wide(const String& a, const String& b)
{
    return a.equals_wide_nocase(b);
}

bool path_text_equals(const String& a, const String& b)
{
    String x;
    String y;
    path_to_wide(a, x);
    path_to_wide(b, y);
    return x.equals_wide_nocase(y);
}

namespace {

// True when the test holds for one text of an argument list that ends with a null pointer.
template <typename Ch, typename Test> bool any_in_list(const Ch* first, va_list more, Test test)
{
    // The first text comes separately because va_arg yields only what follows it. Callers must
    // close their list with a null pointer of the text's own type; without it the loop reads past
    // the arguments.
    for (const Ch* candidate = first; candidate; candidate = va_arg(more, const Ch*))
        if (test(candidate))
            return true;
    return false;
}

} // namespace

bool path_text_equals_any(const String& name, const char* first, ...)
{
    va_list more;
    va_start(more, first);
    bool found
        = any_in_list(first, more, [&](const char* other) { return path_text_equals(name, String(other)); });
    va_end(more);
    return found;
}

bool path_text_equals_any_wide(const String& name, const char16_t* first, ...)
{
    va_list more;
    va_start(more, first);
    bool found = any_in_list(
        first, more, [&](const char16_t* other) { return path_text_equals_wide(name, String(other)); });
    va_end(more);
    return found;
}

bool extension_equals_any(const char* extension, const char* first, ...)
{
    va_list more;
    va_start(more, first);
    bool found
        = any_in_list(first, more, [&](const char* other) { return extension_equals(extension, other); });
    va_end(more);
    return found;
}

bool path_is_valid(const String& path, uint32_t flags)
{
    std::string s = narrow_of(path);
    if (flags & 0x800)
        for (char& c : s)
            if (c == '\\')
                c = '/';
    // This copy serves only to see whether a marker stands first once quotes, and with flag 4
    // blanks, are gone. The check itself runs on s, which keeps them.
    std::string check = s;
    if (flags & 4)
        trim(check);
    unquote(check);
    if (!check.empty() && check[0] == PATH_UTF8_MARKER) {
        if (flags & 0x40)
            return false;
        // Searched for, not taken from position 0: in a quoted path the marker follows the quote,
        // at position 1.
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
    // Without flag 4 a name may not begin or end with a blank.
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
    // With flag 8 the text up to the last separator of either kind is a folder and is kept as it
    // is. In "a/b\c" the backslash at 3 is the later one, so cleaning starts at 4. Blanks right
    // after the separator go here, as the trim below reaches only the ends of the whole text.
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
    // Besides the ends, blanks around the extension's dot go: "a . txt" becomes "a .txt", then
    // "a.txt". The side after the dot comes first, because erasing before the dot would shift its
    // index.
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

// The path is numbered again for as long as a file of that name exists, each attempt starting from
// the previous one's result. Nothing is created, so the name is known to be free only at the
// moment of the test.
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
