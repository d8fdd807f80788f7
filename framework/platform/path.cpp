/*
 * Converts file names between UTF-16, the narrow path form and the system's bytes, and joins,
 * splits and edits paths in both widths. A narrow path is either code-page text or, after a
 * leading '|', the bytes of the name; whoever cuts or joins narrow paths has to take that marker
 * off or give it to each part. The editing functions mostly copy the String into a standard
 * string, run a template shared by both widths on it and assign the result back, so a refused edit
 * leaves the path as it was. The functions for the current directory work on state of the whole
 * process.
 */
#include "framework/platform/path.h"

#include "framework/containers/deque.h"
#include "framework/core/code_page.h"
#include "framework/os/utf.h"
#include "framework/platform/file_operations.h"
#include "framework/platform/path_internal.h"

#include <cerrno>
#include <climits>
#include <cstring>
#include <string>
#include <strings.h>
#include <unistd.h>
#include <vector>

using namespace path_detail;

namespace path_detail {

// File names cross to the system here, both ways, losslessly: a name's bytes that are not UTF-8 travel
// in UTF-16 as the lone surrogates U+DC80..U+DCFF.
bool native_of(const String& wide, std::string& out)
{
    std::u16string_view units(wide.data_wide(), size_t(wide.length_wide()));
    // A zero unit would end the name early in a system call and so name another file; such text is
    // refused.
    if (units.find(u'\0') != std::u16string_view::npos) {
        out.clear();
        return false;
    }
    return os::file_name_to_bytes(units, out);
}

String wide_of_native(const char* bytes, size_t length)
{
    String out;
    // Plain ASCII, the common case, has the same value in both forms and is copied without the
    // decoder; the loop stops at the first byte of 0x80 or more.
    bool ascii = true;
    for (size_t i = 0; i < length && ascii; ++i)
        ascii = static_cast<unsigned char>(bytes[i]) < 0x80;
    if (ascii) {
        char16_t* units = out.set_length_exact_wide(int32_t(length));
        for (size_t i = 0; i < length; ++i)
            units[i] = char16_t(bytes[i]);
        return out;
    }
    assign_wide(out, os::file_name_to_utf16(std::string_view(bytes, length)));
    return out;
}

} // namespace path_detail

// ---- The narrow path form ----

namespace {

void wide_to_path_unmarked(const String& text, String& out, int code_page)
{
    // A name of its own starting with '|' would read as the marker: it takes the marked form.
    const bool marker_led = text.length_wide() > 0 && text.wide_at(0) == u'|';
    // ASCII text reads the same in every form used here, so it stays unmarked even when the caller
    // asks for PATH_CODE_PAGE_MARKED.
    if (text.is_ascii_wide() && !marker_led) {
        String copy;
        const char16_t* units = text.data_wide();
        char* bytes = copy.set_length_exact(text.length_wide());
        for (int32_t i = 0; i < text.length_wide(); ++i)
            bytes[i] = char(units[i]);
        out.take(copy);
        return;
    }
    if (code_page != PATH_CODE_PAGE_MARKED && !marker_led) {
        String narrow;
        String back;
        // The code page is accepted only if converting back gives the same text. A character it
        // cannot hold comes back different, and the name takes the marked form instead of being
        // altered.
        wide_to_multibyte(text.data_wide(), text.length_wide(), narrow, code_page, nullptr, WIDE_NO_BEST_FIT);
        multibyte_to_wide(narrow.data(), narrow.length(), back, code_page);
        if (back.equals(text)) {
            out.take(narrow);
            return;
        }
    }
    // The marked form carries the name's bytes as the system takes them; text that is no name (a zero
    // unit, a lone surrogate that stands for no byte) is converted as any other text.
    std::string bytes;
    String marked;
    if (native_of(text, bytes))
        assign_narrow(marked, bytes);
    else
        wide_to_multibyte(text.data_wide(), text.length_wide(), marked, CODE_PAGE_UTF8, nullptr, 0);
    // The name "|a" becomes "||a"; path_to_wide takes off one marker and gets "|a" back.
    marked.prepend_cstrs("|", nullptr);
    out.take(marked);
}

} // namespace

void wide_to_path(const String& text, String& out, int code_page)
{
    text.form_expect(TextForm::wide, CV_TEXT_CALLER);
    wide_to_path_unmarked(text, out, code_page);
    out.form_set(TextForm::narrow, CV_TEXT_CALLER);
}

// Returns true for every input; the result lets callers chain it with steps that can fail.
bool path_to_wide(const String& path, String& out, int code_page)
{
    path.form_expect(TextForm::narrow, CV_TEXT_CALLER);
    String result;
    if (path.byte_at(0) == PATH_UTF8_MARKER && path.length() > 0) {
        // The name's bytes: UTF-8, and any byte that is not part of it kept as itself.
        result = wide_of_native(path.data() + 1, size_t(path.length() - 1));
    } else {
        // Unmarked text does not say which code page it is in, so code_page has to be the one it
        // was written with.
        multibyte_to_wide(path.data(), path.length(), result, code_page);
    }
    out.take(result);
    out.form_set(TextForm::wide, CV_TEXT_CALLER);
    return true;
}

void wide_to_path_in_place(String& text, int code_page)
{
    // text is both source and target, so the source is copied before it is overwritten and its
    // form changes.
    String copy(text);
    wide_to_path(copy, text, code_page);
}

bool path_to_wide_in_place(String& path, int code_page)
{
    String copy(path);
    return path_to_wide(copy, path, code_page);
}

// Gives the bytes for a system call, without the marker that wide_to_path may add. Text that
// native_of refuses leaves out empty.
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

// Tests only for empty text and control characters; separators, ".." and bytes that are not UTF-8
// pass.
bool path_text_is_safe(std::string_view text)
{
    if (text.empty())
        return false;
    for (size_t i = 0; i < text.size(); ++i) {
        const auto byte = static_cast<unsigned char>(text[i]);
        if (byte < 0x20 || byte == 0x7F)
            return false;
        // U+0080..U+009F in UTF-8: 0xC2 and a second byte of 0x80..0x9F.
        if (byte == 0xC2 && i + 1 < text.size() && static_cast<unsigned char>(text[i + 1]) <= 0x9F
            && static_cast<unsigned char>(text[i + 1]) >= 0x80)
            return false;
    }
    return true;
}

bool path_text_is_safe_wide(std::u16string_view text)
{
    if (text.empty())
        return false;
    for (char16_t unit : text)
        if (unit < 0x20 || (unit >= 0x7F && unit <= 0x9F))
            return false;
    return true;
}

// ---- Separators and indices ----

int32_t last_separator(const String& path)
{
    // The index counts from the start of the stored text, marker included, so it can be applied to
    // path directly; it is negative when there is no separator.
    return last_separator_of(narrow_of(path));
}
int32_t last_separator_wide(const String& path)
{
    return last_separator_of(wide_of(path));
}
int32_t file_name_start(const String& path)
{
    return file_name_start_of(narrow_of(path));
}
int32_t file_name_start_wide(const String& path)
{
    return file_name_start_of(wide_of(path));
}
int32_t extension_index(const String& path)
{
    return extension_index_of(narrow_of(path));
}
int32_t extension_index_wide(const String& path)
{
    return extension_index_of(wide_of(path));
}

// ---- Program and current directory ----

String program_directory_get_wide()
{
    char buffer[PATH_MAX + 1];
    // readlink does not end its result with a zero, so n alone tells where the name ends.
    ssize_t n = readlink("/proc/self/exe", buffer, PATH_MAX);
    if (n <= 0)
        return String();
    std::u16string path = wide_of(wide_of_native(buffer, size_t(n)));
    return string_of(directory_of(path));
}

String program_directory_get()
{
    String out;
    // With this code page a non-ASCII directory comes out marked, so reading it back does not
    // depend on the ANSI code page.
    wide_to_path(program_directory_get_wide(), out, PATH_CODE_PAGE_MARKED);
    return out;
}

String current_directory_get_wide()
{
    std::string buffer(256, '\0');
    while (!getcwd(buffer.data(), buffer.size())) {
        // The buffer doubles from 256 bytes while getcwd finds it too small; 2 MiB is the last
        // size tried. Any other error, such as a deleted working directory, gives an empty string
        // at once.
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
    // The working directory belongs to the process, so relative paths change their meaning in all
    // threads.
    return chdir(native.c_str()) == 0;
}

bool current_directory_set(const String& path)
{
    String wide;
    return path_to_wide(path, wide) && current_directory_set_wide(wide);
}

String program_path_join(const String& name)
{
    // If the program's directory cannot be read, path_join returns the name alone, which is then
    // relative to the current directory.
    return path_join(program_directory_get(), name);
}
String program_path_join_wide(const String& name)
{
    return path_join_wide(program_directory_get_wide(), name);
}

// ---- Joining ----

void path_append(String& directory, const String& name)
{
    if (name.is_empty())
        return;
    std::string dir = narrow_of(directory);
    std::string part = narrow_of(name);
    bool dir_marked = unmark(dir);
    bool name_marked = unmark(part);
    // Both parts must be in one encoding before they are joined: when just one is marked, the
    // other is turned from ANSI into UTF-8. The marker then goes back once, at the front, and
    // never stands in the middle.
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

String path_join3(const String& a, const String& b, const String& c)
{
    // Joined from the right, so an empty b drops out: "/x", "" and "y" join as "/x" and "y".
    return path_join(a, path_join(b, c));
}
String path_join3_wide(const String& a, const String& b, const String& c)
{
    return path_join_wide(a, path_join_wide(b, c));
}

void path_extension_append(String& path, const char* extension)
{
    if (!extension)
        return;
    // "txt" and ".txt" both add ".txt", and an empty extension adds a lone dot. The bytes are
    // appended unconverted, so for a marked path a non-ASCII extension has to be UTF-8.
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

String path_directory_get(const String& path)
{
    return string_of(directory_of(narrow_of(path)));
}
String path_directory_get_wide(const String& path)
{
    return string_of(directory_of(wide_of(path)));
}
String path_file_name_get(const String& path)
{
    return string_of(file_name_of(narrow_of(path)));
}
String path_file_name_get_wide(const String& path)
{
    return string_of(file_name_of(wide_of(path)));
}
String path_file_title_get(const String& path)
{
    return string_of(title_of(narrow_of(path)));
}
String path_file_title_get_wide(const String& path)
{
    return string_of(title_of(wide_of(path)));
}
String path_extension_get(const String& path)
{
    return string_of(extension_of(narrow_of(path), true));
}
String path_extension_get_bare(const String& path)
{
    return string_of(extension_of(narrow_of(path), false));
}
String path_extension_get_wide(const String& path)
{
    // The widths differ here: this form leaves the dot off while the narrow path_extension_get
    // keeps it; path_extension_get_dot_wide is the match for that one.
    return string_of(extension_of(wide_of(path), false));
}
String path_extension_get_dot_wide(const String& path)
{
    return string_of(extension_of(wide_of(path), true));
}

// The directory keeps its trailing separator: "/a/b" gives "/a/" and "b", and the marked "|/a/b"
// gives "|/a/" and "|b". Without a separator the directory is empty and the name is the whole
// path.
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
    // For "|a/" the name is the marker alone, which counts as no name.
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

// Cuts at the last dot wherever it stands: "a.tar.gz" gives "a.tar" and "gz", ".profile" an empty
// title and "profile". "a" and "a." give the same two parts, so the dot cannot be restored from
// them.
bool file_name_split_wide(const String& name, String& title, String& extension)
{
    std::u16string s = wide_of(name);
    size_t dot = s.rfind(u'.');
    assign_wide(title, dot == std::u16string::npos ? s : s.substr(0, dot));
    assign_wide(extension, dot == std::u16string::npos ? std::u16string() : s.substr(dot + 1));
    return !s.empty();
}

// The result tells whether there was a file name: "/a/b.txt" gives "/a/", "b" and "txt", while
// "/a/" gives false.
bool path_split_three_wide(const String& path, String& directory, String& title, String& extension)
{
    String name;
    path_split_dir_name_wide(path, directory, name);
    return file_name_split_wide(name, title, extension);
}

namespace {

// Returns the directory and leaves the rest in s: "/a/b" gives "/a" and "b", with the separator
// between them dropped. Without a separator s stays whole and the directory is empty. It deals
// with the marker itself, so callers pass narrow text as it is.
template <typename S> S directory_split_off(S& s)
{
    int32_t sep = last_separator_of(s);
    size_t marker = marker_length(s);
    // With a marker the root separator stands at index 1, so the comparison is with the marker's
    // length: "|/b" gives "|/" and "|b".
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
    // The directory kept the marker from the start of s; the rest needs one of its own to be read
    // the same way.
    if (marker)
        rest.insert(rest.begin(), Unit<S>(PATH_UTF8_MARKER));
    s = rest;
    return directory;
}

// The reverse of directory_split_off: returns the name and leaves the directory in s. Narrow
// callers have to take the marker off first.
template <typename S> S name_split_off(S& s)
{
    size_t start = size_t(file_name_start_of(s));
    S name = s.substr(start);
    S directory = s.substr(0, start);
    // The separator goes, except when it is the whole directory: "/a/b" leaves "/a", but "/b"
    // leaves "/". A marker still in place would make the root two units long and cost it its
    // separator.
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
        // An empty directory stays empty, so that a later is_empty test still holds; the name is
        // marked in any case.
        if (!s.empty())
            s.insert(s.begin(), PATH_UTF8_MARKER);
    }
    assign_narrow(path, s);
    return string_of(name);
}

// Returns the file name and leaves the directory in path, as path_name_split_off does for narrow
// text.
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
    // The dot goes with the extension, so appending the returned text restores the path.
    std::u16string extension = s.substr(size_t(dot));
    s.erase(size_t(dot));
    assign_wide(path, s);
    return string_of(extension);
}

void path_file_title_in_place_wide(String& path)
{
    path = path_file_title_get_wide(path);
}
void path_file_name_in_place_wide(String& path)
{
    path = path_file_name_get_wide(path);
}

// ---- Editing ----

void path_extension_replace(String& path, const char* extension)
{
    // A null extension or a blank path changes nothing.
    if (!extension || is_blank_text(narrow_of(path)))
        return;
    int32_t dot = extension_index(path);
    // The dot is removed too: for "a.txt" the count is 5 - 1 = 4. path_extension_append then puts
    // a dot back even for an empty extension, giving "a."; path_extension_remove is the call that
    // leaves none.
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
    // The blank test has to come before s.back(), which must not be called on an empty string. A
    // path ending in '/' names a directory and gets no extension.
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
    // For "/a/b.txt" and the title "c", start is 3 and end is 4, which gives "/a/c.txt"; without
    // an extension the whole name is replaced.
    s.replace(start, end - start, wide_of(title));
    assign_wide(path, s);
}

void path_file_name_replace_wide(String& path, const String& name)
{
    std::u16string s = wide_of(path);
    // Everything from the name on goes, extension included, so an empty name leaves just the
    // directory part.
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
    // False when there is no separator or nothing after the last one. Otherwise the separator
    // stays: "/a/b" becomes "/a/".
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
    // parent_of works on the copy, so a path without a parent is left as it was.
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
    // The closing separator makes the comparison end at a whole component: "/home/ab/x" is not
    // below "/home/a". The directory itself, written without a trailing separator, is not below
    // itself either.
    if (dir.back() != u'/')
        dir.push_back(u'/');
    std::u16string s = wide_of(path);
    // A plain comparison of units: case counts, and "." or ".." are not resolved.
    if (s.compare(0, dir.size(), dir) != 0)
        return false;
    assign_wide(path, s.substr(dir.size()));
    return true;
}

bool path_relative_make(String& path, const String& directory)
{
    // Marked and unmarked text may hold the same name in different bytes, so both are compared as
    // UTF-16. An ASCII remainder comes back without a marker.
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

// Calls each (content_start, content_end, break_end) for every line of a text, in units: lines end in
// LF or CR LF, and the break runs from content_end to break_end.
template <typename Each> void lines_walk(const String& text, bool wide, Each each)
{
    int32_t count = wide ? text.length_wide() : text.length();
    int32_t start = 0;
    while (start < count) {
        int32_t end = start;
        while (end < count && (wide ? text.wide_at(end) : text.byte_at(end)) != '\n')
            ++end;
        int32_t content_end = end;
        // The '\r' belongs to the break, also when it ends the text without a line feed; elsewhere
        // in a line it is content. "ab\r\ncd" gives (0, 2, 4) and (4, 6, 6).
        if (content_end > start
            && (wide ? text.wide_at(content_end - 1) : text.byte_at(content_end - 1)) == '\r')
            --content_end;
        int32_t break_end = end < count ? end + 1 : end;
        each(start, content_end, break_end);
        // break_end lies beyond start in every round, so the walk ends. A text that ends in a line
        // feed gives no further, empty line.
        start = break_end;
    }
}

template <typename Relative> int32_t lines_make_relative(String& text, bool wide, Relative relative)
{
    // The breaks are kept as they are.
    String out;
    int32_t changed = 0;
    int32_t unit = wide ? 2 : 1;
    lines_walk(text, wide, [&](int32_t start, int32_t content_end, int32_t break_end) {
        String line;
        // The walk counts in units but data() is addressed in bytes, hence the factor: unit 3 of
        // wide text starts at byte 6.
        line.assign_bytes(text.data() + start * unit, (content_end - start) * unit);
        if (relative(line))
            ++changed;
        out.append(line);
        out.append_bytes(text.data() + content_end * unit, (break_end - content_end) * unit);
    });
    text.take(out);
    return changed;
}

} // namespace

int32_t text_paths_make_relative(String& text, const String& directory)
{
    // Each line is taken as one whole path; a path further inside a line is not found. The result
    // is the number of lines shortened.
    return lines_make_relative(
        text, false, [&](String& line) { return path_relative_make(line, directory); });
}

int32_t text_paths_make_relative_wide(String& text, const String& directory)
{
    return lines_make_relative(
        text, true, [&](String& line) { return path_relative_make_wide(line, directory); });
}

void text_lines_to_path(String& text, int code_page)
{
    String out;
    // Converted line by line because each path needs its own marker; one conversion of the whole
    // text could mark only the first line.
    lines_walk(text, true, [&](int32_t start, int32_t content_end, int32_t break_end) {
        String line;
        line.assign_wide(text.data_wide() + start, content_end - start);
        String narrow;
        wide_to_path(line, narrow, code_page);
        out.append(narrow);
        // The break holds nothing but '\r' and '\n' units, and each becomes one byte, so the kind
        // of line ending is kept.
        for (int32_t i = content_end; i < break_end; ++i)
            out.append_bytes(text.wide_at(i) == u'\r' ? "\r" : "\n", 1);
    });
    text.take(out);
}
