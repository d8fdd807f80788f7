/*
 * Turns a multi-line text of file specifications into a list of file names, and copies such lists
 * into a folder. Each line may carry a folder, several specs separated by semicolons and a
 * trailing " /s" for recursion; every spec is resolved to a path and handed to the directory scan.
 * Names are gathered first, then sorted and shortened, and only then put into the caller's list.
 * Problems with single specs become sentences in an optional report and do not stop the expansion.
 * The narrow and wide entry points share one UTF-16 implementation, and the copy functions build
 * on the narrow one.
 */
#include "framework/platform/file_spec_list.h"

#include "framework/platform/directory.h"
#include "framework/platform/environment.h"
#include "framework/platform/file_finder.h"
#include "framework/platform/file_operations.h"
#include "framework/platform/last_error.h"
#include "framework/platform/path.h"
#include "framework/platform/path_internal.h"

#include <algorithm>
#include <cstdlib>
#include <cstring>
#include <string>
#include <unordered_set>
#include <vector>

using namespace path_detail;

namespace {

// The only caller flags that reach the directory scan; the others are handled in expand. A flag
// the scan should honour has to be added here, or it is silently dropped.
constexpr uint32_t PASSED_TO_SCAN = 0x1 | 0x2 | 0x4 | 0x4000 | 0x80000;

bool is_blank(char16_t c)
{
    return c == u' ' || c == u'\t';
}

// Strips only spaces and tabs, so a carriage return or line feed stays. For an all-blank string
// start reaches the end, the second loop does not run and the result is empty.
void trim(std::u16string& s)
{
    size_t start = 0;
    while (start < s.size() && is_blank(s[start]))
        ++start;
    size_t end = s.size();
    while (end > start && is_blank(s[end - 1]))
        --end;
    s = s.substr(start, end - start);
}

// Folds only A to Z, by adding 32, so "*.c /S" matches the tail " /s": the comparison starts at
// index 6 - 3 = 3.
bool ends_with_nocase(const std::u16string& s, const char16_t* tail)
{
    std::u16string t(tail);
    if (s.size() < t.size())
        return false;
    for (size_t i = 0; i < t.size(); ++i) {
        char16_t a = s[s.size() - t.size() + i];
        char16_t b = t[i];
        if ((a >= u'A' && a <= u'Z' ? a + 32 : a) != (b >= u'A' && b <= u'Z' ? b + 32 : b))
            return false;
    }
    return true;
}

// %NAME% becomes the value of the environment variable (or its Linux counterpart); unknown names
// stay as written. A line whose expansion would not fit stays as written.
std::u16string environment_expand(const std::u16string& text)
{
    String expanded = string_of(text);
    return environment_expand_wide(expanded) ? wide_of(expanded) : text;
}

// Report messages are narrow text even in the wide variant, so names pass through here before they
// are quoted in one.
std::string narrow_text(const std::u16string& text)
{
    String out;
    wide_to_path(string_of(text), out, 0);
    return narrow_of(out);
}

void expand(const String& spec_text, Deque<String>& names, const String& default_given, String* report,
    FlatVector<int32_t>* line_indices, int64_t* total_size, uint32_t flags, Deque<String>* bases, bool wide)
{
    // Everything below works on UTF-16; narrow names are converted at both ends.
    String text;
    String default_folder;
    if (wide) {
        text = spec_text;
        default_folder = default_given;
    } else {
        path_to_wide(spec_text, text, 0);
        path_to_wide(default_given, default_folder, 0);
    }
    if (report && (flags & FILE_SPEC_CLEAR_REPORT))
        report->clear();
    // A missing default folder is only reported; the expansion goes on, since lines may name
    // folders of their own.
    if (report && !default_folder.is_empty() && !directory_exists_wide(default_folder))
        report->append_cstrs("The default path \"", narrow_text(wide_of(default_folder)).c_str(),
            "\" does not exist.\r\n", nullptr);
    std::u16string all = wide_of(text);
    std::u16string blank_check = all;
    trim(blank_check);
    bool only_blank = blank_check.find_first_not_of(u" \t\r\n") == std::u16string::npos;
    // This return comes before the clearing below, so names, line_indices and total_size keep what
    // the caller had in them. Without the flag, blank text runs through and simply adds no names.
    if ((flags & FILE_SPEC_REPORT_EMPTY) && only_blank) {
        if (report)
            report->append_cstrs("No files were specified.\r\n", nullptr);
        return;
    }
    if (!(flags & FILE_SPEC_APPEND))
        names.clear();
    if (line_indices && (flags & FILE_SPEC_CLEAR_LINE_INDICES))
        line_indices->clear();
    if (total_size)
        *total_size = 0;
    if (!default_folder.is_empty())
        path_resolve_from_current_wide(default_folder);
    else
        default_folder = current_directory_get_wide();

    std::unordered_set<std::u16string> seen;
    std::vector<std::u16string> lines;
    // The <= lets the text after the last line feed count as a line even when it is empty: "a\n"
    // gives "a" and "", and empty text gives one empty line.
    for (size_t start = 0; start <= all.size();) {
        size_t end = all.find(u'\n', start);
        if (end == std::u16string::npos)
            end = all.size();
        std::u16string line = all.substr(start, end - start);
        if (!line.empty() && line.back() == u'\r')
            line.pop_back();
        lines.push_back(line);
        start = end + 1;
    }
    // Dropping trailing blank lines keeps "a.txt\r\n" a single line, so its messages carry no line
    // number. Blank lines in the middle stay, because they count in the numbering.
    while (!lines.empty() && lines.back().find_first_not_of(u" \t") == std::u16string::npos)
        lines.pop_back();

    std::vector<String> found_names;
    for (size_t index = 0; index < lines.size(); ++index) {
        std::u16string line = lines[index];
        trim(line);
        if (line.empty() || ((flags & FILE_SPEC_COMMENTS) && line[0] == u';'))
            continue;
        uint32_t scan_flags = flags & PASSED_TO_SCAN;
        // The switch is looked for before environment variables are expanded, so a " /s" inside a
        // variable's value is not taken for it. The leading blank is required: a line holding just
        // "/s" is treated as a path.
        if (ends_with_nocase(line, u" /s")) {
            line.resize(line.size() - 3);
            trim(line);
            scan_flags |= SCAN_RECURSIVE;
        }
        line = environment_expand(line);
        std::u16string folder;
        std::u16string rest;
        // With this flag a line such as "/data/logs/" is itself the spec, so it is kept whole
        // instead of being split into folder and name. A semicolon means several specs, which take
        // the normal split.
        if ((flags & FILE_SPEC_DIRECTORIES) && !line.empty() && line.back() == u'/'
            && line.find(u';') == std::u16string::npos) {
            rest = line;
        } else {
            String split = string_of(line);
            folder = wide_of(path_directory_split_off_wide(split));
            rest = wide_of(split);
        }
        // The folder split off the line applies to all its specs: with folder "src/" and rest
        // "a.c;b.c", both names are looked up in src. A relative folder is resolved against the
        // default folder first.
        String line_folder = folder.empty() ? default_folder : string_of(folder);
        if (!folder.empty())
            path_resolve_wide(line_folder, default_folder, 0);
        // Messages count lines from 1, while line_indices receives the index counted from 0. A
        // text of one line gets no mention, as the number would tell the user nothing.
        int32_t line_number = int32_t(index) + 1;
        bool more_follow = index + 1 < lines.size();
        std::string mention;
        if (!(flags & FILE_SPEC_NO_LINE_NUMBERS) && (line_number >= 2 || more_follow))
            mention = "on line " + std::to_string(line_number) + " ";

        size_t piece_start = 0;
        // Empty pieces are skipped, so "a;;b" and a trailing semicolon are harmless. The second
        // trim below removes blanks that stood inside the quotes.
        while (piece_start <= rest.size()) {
            size_t piece_end = rest.find(u';', piece_start);
            if (piece_end == std::u16string::npos)
                piece_end = rest.size();
            std::u16string spec = rest.substr(piece_start, piece_end - piece_start);
            piece_start = piece_end + 1;
            trim(spec);
            if (spec.size() >= 2 && spec.front() == u'"' && spec.back() == u'"')
                spec = spec.substr(1, spec.size() - 2);
            trim(spec);
            if (spec.empty())
                continue;
            String full = string_of(spec);
            // Without any folder to resolve against, only an absolute spec can be used; a relative
            // one is reported and skipped.
            if (line_folder.is_empty()) {
                if (!path_is_absolute_wide(full)) {
                    if (report)
                        report->append_cstrs("The file specification \"", narrow_text(spec).c_str(), "\" ",
                            mention.c_str(),
                            "is not an absolute path.  Please include the drive and directory.\r\n", nullptr);
                    continue;
                }
            } else {
                path_resolve_wide(full, line_folder, 0);
            }
            Deque<String> listed;
            int64_t total = directory_list_filtered_wide(full, listed, scan_flags, nullptr, nullptr);
            // A total of -2 ends the whole expansion, not just this spec: found_names is discarded
            // and nothing is added to names.
            if (total == -2)
                return;
            if (listed.count() > 0) {
                if (total_size && total > 0)
                    *total_size += total;
                for (int32_t i = 0; i < listed.count(); ++i) {
                    const String& name = *listed.at(i);
                    // The comparison is exact and covers this call only; names kept through
                    // FILE_SPEC_APPEND are not checked. The first occurrence stays and later ones
                    // are reported.
                    if (!(flags & FILE_SPEC_ALLOW_DUPLICATES) && !seen.insert(wide_of(name)).second) {
                        if (report)
                            report->append_cstrs("The file \"", narrow_text(wide_of(name)).c_str(),
                                "\" occurs more than once.\r\n", nullptr);
                        continue;
                    }
                    found_names.push_back(name);
                    if (line_indices)
                        line_indices->add(int32_t(index));
                    // One base is added per accepted name, in the order found. It is the folder
                    // the spec was resolved against, so with recursion the file itself may lie
                    // deeper. The list is never cleared here.
                    if (bases)
                        bases->add(wide ? line_folder : [&] {
                            String narrow;
                            wide_to_path(line_folder, narrow, 0);
                            return narrow;
                        }());
                }
            } else if (report && !(flags & FILE_SPEC_QUIET_NO_MATCH)) {
                bool wildcard = spec.find_first_of(u"*?") != std::u16string::npos;
                report->append_cstrs(spec.back() == u'/' ? "The folder" : "The file",
                    wildcard ? " specification" : "", " \"", narrow_text(spec).c_str(), "\" ",
                    mention.c_str(), wildcard ? "does not match any files.\r\n" : "does not exist.\r\n",
                    nullptr);
            }
        }
    }

    // Sorting, then the cuts.
    Deque<String> sorted;
    for (String& name : found_names)
        sorted.add(name);
    // Sorting by date has to come before the cuts, while the names still carry their folders.
    // Sorting by name comes after them and so compares what the caller will see. With neither mode
    // the names stay in the order found.
    if ((flags & SCAN_SORT_MASK) == SCAN_BY_DATE)
        name_list_sort_by_date_wide(sorted, flags & FILE_SPEC_ASCENDING);
    std::vector<String> final_names;
    for (int32_t i = 0; i < sorted.count(); ++i) {
        String name = *sorted.at(i);
        if (flags & FILE_SPEC_BARE_NAMES)
            path_directory_strip_wide(name);
        if (flags & FILE_SPEC_NO_EXTENSIONS)
            path_extension_remove_wide(name);
        final_names.push_back(name);
    }
    if ((flags & SCAN_SORT_MASK) == SCAN_BY_NAME) {
        bool ascending = flags & FILE_SPEC_ASCENDING;
        // The stable sort leaves names that compare equal in the order found, which matters once
        // bare names from different folders coincide.
        std::stable_sort(
            final_names.begin(), final_names.end(), [ascending](const String& a, const String& b) {
                int32_t c = path_compare_wide(a, b);
                return ascending ? c < 0 : c > 0;
            });
    }
    for (String& name : final_names) {
        if (wide) {
            names.add(name);
        } else {
            String narrow;
            wide_to_path(name, narrow, 0);
            names.add(narrow);
        }
    }
}

} // namespace

// Names and bases come back narrow here, converted from UTF-16 after the work is done.
void file_spec_list_expand(const String& spec_text, Deque<String>& names, const String& default_folder,
    String* report, FlatVector<int32_t>* line_indices, int64_t* total_size, uint32_t flags,
    Deque<String>* bases)
{
    expand(spec_text, names, default_folder, report, line_indices, total_size, flags, bases, false);
}

void file_spec_list_expand_wide(const String& spec_text, Deque<String>& names, const String& default_folder,
    String* report, FlatVector<int32_t>* line_indices, int64_t* total_size, uint32_t flags,
    Deque<String>* bases)
{
    expand(spec_text, names, default_folder, report, line_indices, total_size, flags, bases, true);
}

// Copies each name into target_folder under its file name alone, so the source folders are not
// recreated and equal file names share one target. The bits 0x2 and 0x10 are handled here and
// masked out before file_copy sees the flags. An empty list returns true.
bool file_list_copy(Deque<String>& names, const String& target_folder, uint32_t flags, String* report)
{
    if (flags & 0x2) {
        directory_create(target_folder);
        flags &= ~uint32_t(0x2);
    }
    bool all = true;
    for (int32_t i = 0; i < names.count(); ++i) {
        String name = *names.at(i);
        // Works on a copy, so the caller's list keeps its blanks and quotes. Trimming on both
        // sides of the unquoting turns `" a.txt "` into `a.txt`.
        name.trim_start();
        name.trim_end();
        name.strip_enclosing('"');
        name.trim_start();
        name.trim_end();
        String target = path_join(target_folder, path_file_name_get(name));
        if (file_copy(name, target, flags & ~uint32_t(0x10)))
            continue;
        all = false;
        if (report)
            report->append_cstrs(
                "Failed to copy \"", name.data(), "\": \r\n", last_error_text_get().data(), "\r\n", nullptr);
        // With 0x10 the first failure ends the loop; otherwise the remaining files are still tried
        // and the result is false.
        if (flags & 0x10)
            break;
    }
    return all;
}

bool file_spec_list_copy(const String& spec_text, const String& target_folder, uint32_t copy_flags,
    const String& default_folder, String* report, uint32_t expansion_flags)
{
    Deque<String> names;
    String own_report;
    // The 0x8 check needs the messages even when the caller wants no report, hence the local one.
    // Any message then prevents copying, even one about a duplicate, as does text already in the
    // caller's report unless the expansion flags clear it.
    String* used = report ? report : &own_report;
    file_spec_list_expand(spec_text, names, default_folder, used, nullptr, nullptr, expansion_flags, nullptr);
    if (!used->is_empty() && (copy_flags & 0x8))
        return false;
    return file_list_copy(names, target_folder, copy_flags & ~uint32_t(0x8), report);
}
