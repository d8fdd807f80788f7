/*
 * Helpers for UTF-16 song texts: conversion to and from bytes, case folding, text made fit to
 * show, and the taking apart of "File" texts and song paths. Most of the work runs on borrowed
 * std::u16string_view pieces, and wide_string() makes the owning String at the end, so a view must
 * not outlive the String it was cut from. A "File" text is cut at ';' by file_text_parts_each(),
 * and its later parts are resolved against the folder of the first. A single path then goes
 * through song_path_split() for its file name, album and artist, which song_path_parts() tidies
 * for display. No state is kept between calls.
 */
#include "app/library/song_text.h"

#include "framework/core/char_class.h"
#include "framework/core/code_page.h"
#include "framework/os/text_shown.h"
#include "framework/os/utf.h"
#include "framework/platform/path.h"

#include <algorithm>

// Borrows the String's units without a copy: the view is good only while the String lives and is
// not changed.
std::u16string_view wide_view(const String& text)
{
    return std::u16string_view(text.data_wide(), size_t(text.length_wide()));
}

String wide_string(std::u16string_view text)
{
    String out;
    if (!text.empty())
        out.assign_wide(text.data(), int32_t(text.size()));
    return out;
}

String wide_from_utf8(std::string_view text)
{
    return wide_string(os::utf8_to_utf16(text));
}

String wide_from_path_bytes(std::string_view bytes)
{
    return wide_string(os::file_name_to_utf16(bytes));
}

// The way back from wide_from_path_bytes(). The file name conversion is tried first, and plain
// UTF-8 serves only when it declines the text.
std::string utf8_from_wide(const String& text)
{
    // File names that were not UTF-8 on disk come back as their own bytes.
    std::string out;
    if (os::file_name_to_bytes(wide_view(text), out))
        return out;
    return os::utf16_to_utf8(wide_view(text));
}

// Each line is converted on its own, so the bytes of one path have no say in how another is read.
// Blank lines and mixed line endings come through unchanged.
String wide_from_path_lines(const String& text_narrow)
{
    const std::string_view text(text_narrow.data(), size_t(text_narrow.length()));
    std::u16string out;
    size_t start = 0;
    while (start < text.size()) {
        // Without a further line break find_first_of gives npos, which min turns into the end of
        // the text, so a last line without a break is still converted.
        const size_t end = std::min(text.find_first_of("\r\n", start), text.size());
        String line;
        line.assign_bytes(text.data() + start, int32_t(end - start));
        line.form_set(TextForm::narrow);
        String wide;
        path_to_wide(line, wide, CODE_PAGE_WINDOWS_1252);
        out += wide_view(wide);
        // The line breaks stay as they are.
        for (start = end; start < text.size() && (text[start] == '\r' || text[start] == '\n'); ++start)
            out += char16_t(text[start]);
    }
    return wide_string(out);
}

bool wide_is_blank_char(char16_t unit)
{
    return unit == u' ' || unit == u'\t' || unit == u'\r' || unit == u'\n';
}

// Makes control characters visible for messages. A backslash already in the text is not escaped,
// so the result is for showing and cannot be turned back without doubt.
std::u16string wide_controls_escaped(std::u16string_view text)
{
    std::u16string out;
    out.reserve(text.size());
    for (char16_t unit : text) {
        if (unit == u'\t')
            out += u"\\t";
        else if (unit == u'\n')
            out += u"\\n";
        else if (unit == u'\r')
            out += u"\\r";
        else if (unit < 0x20 || (unit >= 0x7F && unit <= 0x9F)) {
            // Units that get here are at most 0x9F, so two hex digits are enough: 0x1B becomes
            // \x1b and 0x85 becomes \x85.
            const char16_t* digits = u"0123456789abcdef";
            out += u"\\x";
            out += digits[unit >> 4];
            out += digits[unit & 0xF];
        } else {
            out += unit;
        }
    }
    return out;
}

bool path_breaks_line(std::u16string_view path)
{
    return path.find_first_of(u"\r\n") != std::u16string_view::npos;
}

// The line break is looked for first, so a path that holds both a line break and a ';' counts as
// LINE_BREAK and is reported once.
SongPathFault song_path_fault(std::u16string_view path)
{
    if (path_breaks_line(path))
        return SongPathFault::LINE_BREAK;
    if (path.find(u';') != std::u16string_view::npos)
        return SongPathFault::SEPARATOR;
    return SongPathFault::NONE;
}

// Appends to text, so several reports can follow one another in one message; an empty list adds
// nothing. The limit is for the listed paths alone and is counted in UTF-16 units after escaping,
// not in paths.
void songs_left_out_report(std::u16string& text, const std::vector<String>& paths, const char16_t* one,
    const char16_t* many, size_t limit)
{
    if (paths.empty())
        return;
    if (paths.size() == 1) {
        text += u"1 song";
        text += one;
    } else {
        const std::string count = std::to_string(paths.size());
        text += std::u16string(count.begin(), count.end()) + u" songs" + many;
    }
    size_t listed = 0;
    for (const String& path : paths) {
        const std::u16string shown = wide_controls_escaped(wide_view(path));
        // The two units of each earlier line's end are counted as well. With a limit of 10 and
        // paths of 6 and 4 units, the first brings listed to 8, and 8 + 4 is over the limit, so
        // the second gives way to the truncation note.
        if (listed + shown.size() > limit) {
            text += u"(list truncated)\r\n";
            break;
        }
        listed += shown.size() + 2;
        text += shown;
        text += u"\r\n";
    }
    // An empty line closes the report and parts it from the next one; report_closed() takes it off
    // the end of a finished message.
    text += u"\r\n";
}

void songs_line_break_report(std::u16string& text, const std::vector<String>& paths, size_t limit)
{
    songs_left_out_report(text, paths,
        u" was left out: its path holds a line break, which would split it into two lines of a playlist.\r\n",
        u" were left out: their paths hold a line break, which would split each into two lines of a "
        u"playlist.\r\n",
        limit);
}

void songs_separator_report(std::u16string& text, const std::vector<String>& paths, size_t limit)
{
    songs_left_out_report(text, paths,
        u" was left out: its path holds a \";\", which separates the files of one song in the Song "
        u"Table.\r\n",
        u" were left out: their paths hold a \";\", which separates the files of one song in the Song "
        u"Table.\r\n",
        limit);
}

namespace {

// A message holds a list of this many units at most.
constexpr size_t MESSAGE_LIST_MAX = 20000;

String report_closed(std::u16string text)
{
    while (!text.empty() && (text.back() == u'\r' || text.back() == u'\n'))
        text.pop_back();
    return wide_string(text);
}

} // namespace

String songs_line_break_text(const std::vector<String>& paths)
{
    std::u16string text;
    songs_line_break_report(text, paths, MESSAGE_LIST_MAX);
    return report_closed(std::move(text));
}

// A path with the fault NONE goes into neither list, so callers may pass on the result of
// song_path_fault() untested.
void SongsLeftOut::add(const String& text, SongPathFault fault)
{
    if (fault == SongPathFault::SEPARATOR)
        separator.push_back(text);
    else if (fault == SongPathFault::LINE_BREAK)
        line_break.push_back(text);
}

// With both lists empty neither report writes anything, and the result is an empty String.
String SongsLeftOut::text() const
{
    std::u16string out;
    songs_separator_report(out, separator, MESSAGE_LIST_MAX);
    songs_line_break_report(out, line_break, MESSAGE_LIST_MAX);
    return report_closed(std::move(out));
}

// Moves the paths that hold a line break out of paths and returns them. The partition is stable,
// so both the kept and the taken paths stay in their order.
std::vector<String> paths_breaking_lines_take(std::vector<String>& paths)
{
    std::vector<String> taken;
    const auto kept = std::stable_partition(
        paths.begin(), paths.end(), [](const String& path) { return !path_breaks_line(wide_view(path)); });
    // The tail is moved out before the erase, which destroys those elements and makes the kept
    // iterator invalid.
    taken.assign(std::make_move_iterator(kept), std::make_move_iterator(paths.end()));
    paths.erase(kept, paths.end());
    return taken;
}

namespace {

// The blanks that wide_shown_whole() counts. Unlike wide_is_blank_char() it leaves out tabs and
// line breaks, which therefore reach os::text_escaped() with the rest of the text.
bool wide_is_space(char16_t unit)
{
    return unit == u' ' || unit == 0x00A0 || unit == 0x1680 || (unit >= 0x2000 && unit <= 0x200A)
        || unit == 0x202F || unit == 0x205F || unit == 0x3000;
}

// 30000 as "30,000".
std::u16string wide_count_grouped(size_t count)
{
    const std::string digits = std::to_string(count);
    std::u16string out;
    for (size_t i = 0; i < digits.size(); ++i) {
        // A comma goes in where the digits still to come are a multiple of three: for 30000 that
        // is at i = 2, with three left. The test for i > 0 keeps 300 from starting with one.
        if (i > 0 && (digits.size() - i) % 3 == 0)
            out += u',';
        out += char16_t(digits[i]);
    }
    return out;
}

bool wide_is_high_surrogate(char16_t unit)
{
    return unit >= 0xD800 && unit <= 0xDBFF;
}

bool wide_is_low_surrogate(char16_t unit)
{
    return unit >= 0xDC00 && unit <= 0xDFFF;
}

} // namespace

// Works in two steps: the whole text is first rendered with its long blank runs counted and its
// odd characters escaped, then the middle is cut out if the rendering is longer than limit. The
// limit thus holds for what is shown, not for the length of the input.
std::u16string wide_shown_whole(std::u16string_view text, size_t limit)
{
    constexpr size_t BLANKS_KEPT = 3;
    std::u16string out;
    for (size_t at = 0; at < text.size();) {
        if (wide_is_space(text[at])) {
            size_t end = at;
            while (end < text.size() && wide_is_space(text[end]))
                ++end;
            // Up to three blanks stay as they are; four become "[4 blanks]". A run may mix
            // different kinds of space.
            if (end - at > BLANKS_KEPT)
                out += u"[" + wide_count_grouped(end - at) + u" blanks]";
            else
                out.append(text.substr(at, end - at));
            at = end;
            continue;
        }
        // The characters up to the next blank, each control character and each one that draws nothing
        // or turns the writing direction as its escape (os::text_escaped, as every line of standard
        // error shows them).
        size_t end = at;
        while (end < text.size() && !wide_is_space(text[end]))
            ++end;
        out += os::text_escaped(text.substr(at, end - at));
        at = end;
    }
    if (out.size() <= limit || limit < 3)
        return out;
    // The start and the end, the end a little the longer: where a value ends tells most.
    size_t head = (limit - 1) / 2;
    // One unit is set aside for the ellipsis: a limit of 10 gives a head of 4 and a tail of 5.
    size_t tail = limit - 1 - head;
    // A cut between the two halves of a surrogate pair would leave a broken character, so the head
    // gives up a lone high half and the tail below skips a lone low one. The result may then be a
    // little shorter than limit.
    if (head > 0 && wide_is_high_surrogate(out[head - 1]))
        --head;
    size_t tail_start = out.size() - tail;
    if (wide_is_low_surrogate(out[tail_start]))
        ++tail_start;
    return out.substr(0, head) + u"\u2026" + out.substr(tail_start);
}

// A path that holds a '/' is split at '/' only, since a backslash may be part of a Linux file
// name: in "a/b\c" the last component is "b\c". Without any '/' the backslash separates, as in a
// Windows text. Callers that cut a path down step by step choose the set once, from the whole
// path, because a shortened piece may have lost its '/'.
std::u16string_view song_path_separators(std::u16string_view path)
{
    return path.find(u'/') != std::u16string_view::npos ? std::u16string_view(u"/")
                                                        : std::u16string_view(u"\\/");
}

size_t song_path_last_separator(std::u16string_view path, size_t at_or_before)
{
    return path.find_last_of(song_path_separators(path), at_or_before);
}

std::u16string_view wide_trim(std::u16string_view text)
{
    while (!text.empty() && wide_is_blank_char(text.front()))
        text.remove_prefix(1);
    while (!text.empty() && wide_is_blank_char(text.back()))
        text.remove_suffix(1);
    return text;
}

// Takes off at most one quote at each end, and the two need not pair up. The second trim removes
// blanks that stood inside the quotes.
std::u16string_view wide_trim_unquote(std::u16string_view text)
{
    text = wide_trim(text);
    if (!text.empty() && text.front() == u'"')
        text.remove_prefix(1);
    if (!text.empty() && text.back() == u'"')
        text.remove_suffix(1);
    return wide_trim(text);
}

bool wide_is_blank(std::u16string_view text)
{
    return wide_trim(text).empty();
}

// Lowers unit by unit, so the text keeps its length and positions in it still match those of the
// original.
std::u16string wide_lower(std::u16string_view text)
{
    std::u16string out(text);
    for (char16_t& unit : out)
        unit = char16_t(wchar_to_lower(unit));
    return out;
}

String wide_lower(const String& text)
{
    return wide_string(wide_lower(wide_view(text)));
}

// Folding replaces one unit by one unit, so texts of different length can never be equal and are
// turned away first. Equal units skip the folding.
bool wide_equals_nocase(std::u16string_view a, std::u16string_view b)
{
    if (a.size() != b.size())
        return false;
    for (size_t i = 0; i < a.size(); ++i)
        if (a[i] != b[i] && wchar_to_lower(a[i]) != wchar_to_lower(b[i]))
            return false;
    return true;
}

// Orders by folded units, then by length, and only then by exact units, so the result is 0 for
// identical texts alone. "abc" and "ABC" tie in the first two steps and are set apart by the last.
int wide_compare_nocase_then_exact(std::u16string_view a, std::u16string_view b)
{
    const size_t n = std::min(a.size(), b.size());
    for (size_t i = 0; i < n; ++i) {
        const int x = wchar_to_lower(a[i]);
        const int y = wchar_to_lower(b[i]);
        if (x != y)
            return x < y ? -1 : 1;
    }
    if (a.size() != b.size())
        return a.size() < b.size() ? -1 : 1;
    return a.compare(b);
}

std::vector<String> wide_names_sorted_unique(std::vector<std::u16string>& names)
{
    std::sort(names.begin(), names.end(), [](const std::u16string& a, const std::u16string& b) {
        return wide_compare_nocase_then_exact(a, b) < 0;
    });
    // std::unique drops only neighbours. The sort puts identical names side by side because its
    // comparison calls nothing else equal; names that differ in case both stay. The caller's
    // vector is left sorted and thinned out too.
    names.erase(std::unique(names.begin(), names.end()), names.end());
    std::vector<String> out;
    for (const std::u16string& name : names)
        out.push_back(wide_string(name));
    return out;
}

namespace {

bool is_separator_of(std::u16string_view separators, char16_t unit)
{
    return separators.find(unit) != std::u16string_view::npos;
}

// The folder of a path with its trailing separator; empty without a separator.
std::u16string_view folder_of(std::u16string_view path)
{
    const size_t at = song_path_last_separator(path);
    return at == std::u16string_view::npos ? std::u16string_view() : path.substr(0, at + 1);
}

// A relative part made absolute against a folder that ends with its separator. The folder's form (a Linux
// path, or a Windows text) decides which characters of the part separate folders.
std::u16string resolve_against(std::u16string_view folder, std::u16string_view part)
{
    const std::u16string_view separators = song_path_separators(folder);
    const auto is_separator = [&](char16_t unit) { return is_separator_of(separators, unit); };
    if (!part.empty() && is_separator(part.front())) {
        // From the root of the first path: a drive of a Windows text, else the file system's root.
        if (folder.size() >= 2 && folder[1] == u':')
            return std::u16string(folder.substr(0, 2)) + std::u16string(part);
        return std::u16string(part);
    }
    // A part with a drive of its own is already absolute, so the folder is not put before it.
    if (part.size() >= 2 && part[1] == u':')
        return std::u16string(part);
    std::u16string base(folder);
    // Only "." and ".." at the front of the part are worked off; those further in are left as they
    // are. "/m/a/" with "../b/x.mp3" climbs to "/m/" and gives "/m/b/x.mp3".
    for (;;) {
        if (part.size() >= 3 && part.substr(0, 2) == u".." && is_separator(part[2])) {
            part.remove_prefix(3);
            // Climb one folder: cut the base's last component, keeping its separator.
            if (base.size() > 1) {
                // The search starts before the base's closing separator, or it would find that one
                // and never climb. At a root such as "/" or "C:\" there is nothing left to cut,
                // and the base stays.
                const size_t at = base.find_last_of(separators, base.size() - 2);
                if (at != std::u16string::npos)
                    base.resize(at + 1);
            }
            continue;
        }
        if (part.size() >= 2 && part[0] == u'.' && is_separator(part[1])) {
            part.remove_prefix(2);
            continue;
        }
        break;
    }
    return base + std::u16string(part);
}

} // namespace

namespace {

// Hands each part of a "File" text between ';', trimmed and unquoted, to visit until it answers false;
// empty parts are skipped.
template <typename Visit> void file_text_parts_each(std::u16string_view text, Visit visit)
{
    size_t start = 0;
    // With <= an empty last part, as after a closing ';', is still looked at and then skipped.
    // When no ';' is left, end is the text's size, so start moves past it and the loop ends.
    while (start <= text.size()) {
        size_t end = text.find(u';', start);
        if (end == std::u16string_view::npos)
            end = text.size();
        // A part of blanks alone (line breaks too) names nothing; any other keeps its line breaks.
        const std::u16string_view raw = text.substr(start, end - start);
        if (!wide_trim_unquote(raw).empty() && !visit(song_path_part_trim(raw)))
            return;
        start = end + 1;
    }
}

} // namespace

std::u16string_view song_path_part_trim(std::u16string_view part)
{
    // A line break is no blank here: a name that holds one, even at its end, is never taken for the
    // name without it.
    const auto trim = [](std::u16string_view text) {
        while (!text.empty() && (text.front() == u' ' || text.front() == u'\t'))
            text.remove_prefix(1);
        while (!text.empty() && (text.back() == u' ' || text.back() == u'\t'))
            text.remove_suffix(1);
        return text;
    };
    part = trim(part);
    if (!part.empty() && part.front() == u'"')
        part.remove_prefix(1);
    if (!part.empty() && part.back() == u'"')
        part.remove_suffix(1);
    return trim(part);
}

String song_paths_split(const String& text, std::vector<String>& paths)
{
    return song_paths_split(wide_view(text), paths);
}

// The first path is taken as it stands and each later one is resolved against its folder, which is
// also the return value: "/m/a/1.mp3;2.mp3" gives "/m/a/1.mp3" and "/m/a/2.mp3" and returns
// "/m/a/". The text must not be a view of a String in paths, since paths is cleared before the
// text is read.
String song_paths_split(std::u16string_view text, std::vector<String>& paths)
{
    paths.clear();
    file_text_parts_each(text, [&](std::u16string_view part) {
        if (paths.empty())
            paths.push_back(wide_string(part));
        else
            paths.push_back(wide_string(resolve_against(folder_of(wide_view(paths.front())), part)));
        return true;
    });
    return paths.empty() ? String() : wide_string(folder_of(wide_view(paths.front())));
}

// Answers false at the first part that is not empty, which stops the walk. The result points into
// text, and it is not made absolute.
std::u16string_view song_first_path_view(std::u16string_view text)
{
    std::u16string_view first;
    file_text_parts_each(text, [&](std::u16string_view part) {
        first = part;
        return false;
    });
    return first;
}

String song_first_path(const String& text)
{
    return song_first_path(wide_view(text));
}

// Takes what stands before the first ';' even when that is empty: ";b.mp3" gives an empty String
// here, while song_first_path_view() gives "b.mp3".
String song_first_path(std::u16string_view all)
{
    return wide_string(song_path_part_trim(all.substr(0, all.find(u';'))));
}

namespace {

// The last component of a directory (after its last separator, else after a drive's colon, else the
// whole text); the directory keeps the rest, without the separator unless that leaves a root.
std::u16string_view last_component(std::u16string_view& directory, std::u16string_view separators)
{
    size_t at = directory.find_last_of(separators);
    std::u16string_view name;
    if (at != std::u16string_view::npos) {
        name = directory.substr(at + 1);
        directory = directory.substr(0, at + 1);
    } else if ((at = directory.find(u':')) != std::u16string_view::npos) {
        name = directory.substr(at + 1);
        directory = directory.substr(0, at + 1);
    } else {
        name = directory;
        directory = std::u16string_view();
    }
    // Under four units the directory may be a root such as "C:\", whose separator belongs to it,
    // so it is kept. Short folders such as "/a/" keep theirs as well, which is why
    // song_path_split() calls separator_drop() before it takes the next component.
    if (directory.size() >= 4 && is_separator_of(separators, directory.back()))
        directory.remove_suffix(1);
    return name;
}

void separator_drop(std::u16string_view& directory, std::u16string_view separators)
{
    if (!directory.empty() && is_separator_of(separators, directory.back()))
        directory.remove_suffix(1);
}

} // namespace

// Peels the path from its end: file name, then album, then artist; folders that do not exist give
// empty texts. The path must not be one of the three outputs, because it is still being read
// through a view after file_name is written.
void song_path_split(const String& path, String& file_name, String& album, String& artist)
{
    std::u16string_view text = wide_view(path);
    const std::u16string_view separators = song_path_separators(text);
    std::u16string_view directory;
    size_t at = text.find_last_of(separators);
    // A drive without a separator still ends the directory: "C:x.mp3" gives the file name "x.mp3"
    // and the directory "C:", which yields neither album nor artist.
    if (at == std::u16string_view::npos && text.size() >= 2 && text[1] == u':')
        at = 1;
    if (at != std::u16string_view::npos) {
        file_name = wide_string(text.substr(at + 1));
        directory = text.substr(0, at + 1);
    } else {
        file_name = wide_string(text);
    }
    separator_drop(directory, separators);
    album = wide_string(last_component(directory, separators));
    // For "/a/Album/x.mp3" the directory is now "/a/". With its separator left on, the next
    // component would be the empty text after it and not "a".
    separator_drop(directory, separators);
    artist = wide_string(last_component(directory, separators));
}

// Strips a leading track number with its punctuation: "01 - Song" becomes "Song". A name made up
// of such characters alone, like "1999", stays whole instead of becoming empty, and a comma after
// the digits marks a number that belongs to the name, as in "10,000 Days".
String song_name_normalize(const String& name)
{
    const std::u16string_view text = wide_view(name);
    const size_t at = text.find_first_not_of(u" -_.)0123456789");
    if (at == 0 || at == std::u16string_view::npos || text[at] == u',')
        return name;
    return wide_string(text.substr(at));
}

String wide_title_case(const String& text)
{
    std::u16string out(wide_view(text));
    bool word_start = true;
    for (char16_t& unit : out) {
        const bool letter = wchar_is_letter(unit);
        if (letter)
            unit = char16_t(word_start ? wchar_to_upper(unit) : wchar_to_lower(unit));
        // An apostrophe does not start a new word, so "don't stop" becomes "Don't Stop" and not
        // "Don'T Stop".
        word_start = !letter && unit != u'\'';
    }
    return wide_string(out);
}

// Names of up to three units are put in capitals throughout: "abc" becomes "ABC", while "abba"
// becomes "Abba".
String folder_name_capitalise(const String& name)
{
    if (name.length_wide() <= 3) {
        std::u16string out(wide_view(name));
        for (char16_t& unit : out)
            unit = char16_t(wchar_to_upper(unit));
        return wide_string(out);
    }
    return wide_title_case(name);
}

// Reads a year in brackets at the very end of a folder name: "Album (1999)" gives 1999. Anything
// else gives 0, which callers must take as no year.
int32_t album_year_get(const String& folder)
{
    std::u16string_view text = wide_view(folder);
    while (!text.empty() && (text.back() == u' ' || text.back() == u'\t'))
        text.remove_suffix(1);
    if (text.empty() || (text.back() != u')' && text.back() != u']'))
        return 0;
    text.remove_suffix(1);
    size_t digits = 0;
    while (digits < text.size() && text[text.size() - 1 - digits] >= u'0'
        && text[text.size() - 1 - digits] <= u'9')
        ++digits;
    // A text of digits alone has no room for an opening bracket; without the last test the index
    // below would wrap around under zero. The cap of four digits also keeps the sum far from
    // overflow.
    if (digits == 0 || digits > 4 || digits == text.size())
        return 0;
    const char16_t open = text[text.size() - 1 - digits];
    if (open != u'(' && open != u'[')
        return 0;
    int32_t year = 0;
    for (size_t i = text.size() - digits; i < text.size(); ++i)
        year = year * 10 + (text[i] - u'0');
    return year >= 1500 && year <= 9999 ? year : 0;
}

// Integer division drops the last digit: 1987 becomes 198 and then 1980. A folder without a year
// stays 0.
int32_t album_decade_get(const String& folder)
{
    return album_year_get(folder) / 10 * 10;
}

namespace {

// True for a text without letters as well. "ABBA" and "abba" pass, "McCartney" does not.
bool letters_of_one_case(std::u16string_view text)
{
    bool upper = false;
    bool lower = false;
    for (char16_t unit : text) {
        upper = upper || wchar_is_upper(unit);
        lower = lower || wchar_is_lower(unit);
    }
    return !(upper && lower);
}

// Mixed case is taken as intended spelling and left alone unless forced; a text in one case
// throughout is put in title case.
void title_case_when(String& part, bool forced)
{
    if (forced || letters_of_one_case(wide_view(part)))
        part = wide_title_case(part);
}

} // namespace

void song_path_parts(const String& path, uint32_t options, String& artist, String& album, String& title)
{
    song_path_split(path, title, album, artist);
    // With a single folder above the file, song_path_split() reports it as the album; here it
    // moves over to the artist, so "/Name/x.mp3" has the artist "Name" and no album.
    if (artist.is_empty()) {
        artist = album;
        album = String();
    }
    // The extension has to go before the track number: "07.mp3" becomes "07", which
    // song_name_normalize() then leaves whole. The other way round the digits and the dot would be
    // stripped and "mp3" would be left.
    if (options & PATH_PARTS_NO_EXTENSION) {
        const std::u16string_view name = wide_view(title);
        const size_t dot = name.find_last_of(u'.');
        if (dot != std::u16string_view::npos)
            title = wide_string(name.substr(0, dot));
    }
    if (options & PATH_PARTS_NO_TRACK)
        title = song_name_normalize(title);
    title_case_when(artist, options & PATH_PARTS_ARTIST_TITLE_CASE);
    title_case_when(album, options & PATH_PARTS_ALBUM_TITLE_CASE);
    title_case_when(title, false);
}

std::string ordinal_text(int32_t n)
{
    const int32_t tens = n % 100;
    const char* suffix = "th";
    // 11, 12 and 13 take "th" in every hundred, so the last two digits are tested before the last
    // one: 111 gives "111th", 121 gives "121st".
    if (tens < 11 || tens > 13) {
        switch (n % 10) {
        case 1:
            suffix = "st";
            break;
        case 2:
            suffix = "nd";
            break;
        case 3:
            suffix = "rd";
            break;
        default:
            break;
        }
    }
    return std::to_string(n) + suffix;
}
