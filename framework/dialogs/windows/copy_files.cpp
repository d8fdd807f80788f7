// Copy Files: the copy loop and its log.

#include "framework/dialogs/windows/copy_files.h"

#include "framework/core/code_page.h"
#include "framework/platform/directory.h"
#include "framework/platform/file_operations.h"
#include "framework/platform/file_time.h"
#include "framework/platform/last_error.h"
#include "framework/platform/path.h"

#include <algorithm>
#include <filesystem>
#include <system_error>

namespace {

// Copies by explicit length, so the result owns its units and doesn't depend on a terminator or on
// the String staying alive.
std::u16string units_of(const String& s)
{
    return std::u16string(s.data_wide(), size_t(s.length_wide()));
}

String string_of(const std::u16string& s)
{
    String out;
    out.assign_wide(s.data(), int32_t(s.size()));
    return out;
}

// Goes through UTF-8 because a POSIX path is a string of bytes, which std::filesystem takes over
// unchanged.
std::filesystem::path fs_path(const std::u16string& s)
{
    String utf8;
    wide_to_multibyte(s.data(), int32_t(s.size()), utf8, CODE_PAGE_UTF8, nullptr, 0);
    return std::filesystem::path(std::string(utf8.data(), size_t(utf8.length())));
}

// The result has no trailing slash: "/a/b.txt" gives "/a". Both "/b.txt" and a name without a
// slash give an empty string, so empty also stands for the root folder.
std::u16string folder_of(const std::u16string& path)
{
    const size_t slash = path.rfind(u'/');
    return slash == std::u16string::npos ? std::u16string() : path.substr(0, slash);
}

std::u16string name_of(const std::u16string& path)
{
    const size_t slash = path.rfind(u'/');
    return slash == std::u16string::npos ? path : path.substr(slash + 1);
}

// The same file: the same name, or two names of one file on disk.
bool same_file(const std::u16string& a, const std::u16string& b)
{
    if (a == b)
        return true;
    // The error_code overload reports failure instead of throwing. A target that does not exist
    // yet, the usual case for a first copy, therefore counts as a different file.
    std::error_code error;
    return std::filesystem::equivalent(fs_path(a), fs_path(b), error) && !error;
}

void append(std::u16string& log, const char* ascii)
{
    // The cast to uint8_t stops sign extension where char is signed: byte 0xE9 becomes 0x00E9, not
    // 0xFFE9.
    while (*ascii)
        log.push_back(char16_t(uint8_t(*ascii++)));
}

void append_format(std::u16string& log, const char* format, int32_t value)
{
    String text;
    text.assign_format(format, value);
    append(log, text.data());
}

} // namespace

String files_common_root(const std::vector<String>& files)
{
    if (files.empty())
        return String();
    // Starts with the first file's folder and only ever shortens it, so the answer is that folder
    // or one of its parents.
    std::u16string root = folder_of(units_of(files[0]));
    for (const String& file : files) {
        const std::u16string folder = folder_of(units_of(file));
        // The slash test keeps a match on whole folder names. For "/a/b/x" and "/a/bc/y" the root
        // "/a/b" is a prefix of "/a/bc", but the next unit is "c", so the root shrinks to "/a",
        // which fits. Each step shortens the root, so the loop ends at the latest when it is
        // empty.
        while (!root.empty()
            && !(folder == root
                || (folder.size() > root.size() && folder.compare(0, root.size(), root) == 0
                    && folder[root.size()] == u'/')))
            root = folder_of(root);
    }
    return string_of(root);
}

String files_copy_run(std::vector<String> files, const String& destination, int32_t mode, bool keep_structure,
    CopyFilesCounts& counts, bool (*abort_asked)(int32_t done, int32_t total))
{
    // Sorts the function's own copy of the list, by UTF-16 unit values; the caller's order stays
    // as it was.
    std::sort(files.begin(), files.end(),
        [](const String& a, const String& b) { return units_of(a) < units_of(b); });
    const std::u16string root = units_of(files_common_root(files));
    // With an empty root, cutting it off would leave the full source path to be rebuilt under the
    // destination, so such a list is copied flat.
    keep_structure = keep_structure && !root.empty();
    std::u16string target_folder = units_of(destination);
    // Targets are joined with a slash of their own. The size test leaves a destination of "/" as
    // it is.
    while (target_folder.size() > 1 && target_folder.back() == u'/')
        target_folder.pop_back();
    counts = CopyFilesCounts {};
    // Groups by source folder, in the order the folders first appear.
    std::vector<std::pair<std::u16string, std::u16string>> groups;
    bool aborted = false;
    const int32_t total = int32_t(files.size());
    for (int32_t i = 0; i < total; ++i) {
        // Asked with the number of files already handled, so the first call passes 0. Stopping
        // keeps the files copied so far, and their log is still returned.
        if (abort_asked && abort_asked(i, total)) {
            aborted = true;
            break;
        }
        const std::u16string source = units_of(files[size_t(i)]);
        std::u16string target;
        if (keep_structure) {
            // The remainder begins with a slash, so none is added: root "/src", source
            // "/src/a/x.txt" and destination "/dst" give "/dst/a/x.txt". The subfolder is created
            // before the checks below, hence also for a file that is then skipped.
            target = target_folder + source.substr(root.size());
            directory_create_wide(string_of(folder_of(target)));
        } else {
            // Equal names from different folders meet in one target: "/src/a/x" and "/src/b/x"
            // both become "/dst/x". The second then finds the first one there and the replacement
            // mode decides.
            target = target_folder + u"/" + name_of(source);
        }
        const std::u16string folder = folder_of(source);
        // Searches all groups, since sorting does not keep a folder's files together: "/a/c/d"
        // falls between "/a/b.txt" and "/a/e.txt".
        auto group
            = std::find_if(groups.begin(), groups.end(), [&](const auto& g) { return g.first == folder; });
        if (group == groups.end()) {
            groups.emplace_back(folder, std::u16string());
            // Adding a group can move the vector's storage, so the iterator is taken anew. For the
            // same reason the reference below is valid for this file only.
            group = groups.end() - 1;
        }
        std::u16string& line = group->second;
        line += name_of(source) + u": ";
        // Tested before the mode, so that even "always" cannot copy a file over itself. The skip
        // is logged but enters no count.
        if (same_file(source, target)) {
            append(line, "SAME FILE!\r\n");
            continue;
        }
        if (mode != COPY_REPLACE_ALWAYS && file_exists_wide(string_of(target))) {
            if (mode == COPY_REPLACE_NEVER) {
                append(line, "already exists\r\n");
                continue;
            }
            FileTime source_time;
            FileTime target_time;
            // Without a source date nothing can be compared, so the file is skipped. An unreadable
            // target date, in contrast, falls through to the copy.
            if (!file_modified_filetime_get_wide(string_of(source), source_time, 1)) {
                append(line, "failed to determine source file date\r\n");
                continue;
            }
            if (file_modified_filetime_get_wide(string_of(target), target_time, 1)) {
                // With a target at 100 ticks, a source at 100 is unchanged, one at 90 is older and
                // one at 110 goes on to be copied.
                if (source_time.ticks == target_time.ticks) {
                    append(line, "unchanged\r\n");
                    ++counts.unchanged;
                    continue;
                }
                if (source_time.ticks < target_time.ticks) {
                    append(line, "source file is older\r\n");
                    ++counts.target_newer;
                    continue;
                }
            }
        }
        // Clears what the queries above may have left, so that the error text logged after a
        // failure belongs to this copy.
        last_error_clear();
        if (file_copy_wide(string_of(source), string_of(target), 0)) {
            append(line, "ok\r\n");
            ++counts.copied;
        } else {
            // A failure is logged and counted, and the run goes on with the next file.
            append(line, "COPY FAILED!\r\n");
            line += units_of(last_error_text_get_wide());
            append(line, "\r\n\r\n");
            ++counts.errors;
        }
    }
    std::u16string log;
    for (const auto& [folder, lines] : groups) {
        append(log, "\r\nFolder: ");
        // The slash is added here because group names carry none; files directly in the root have
        // an empty name and show as "/".
        log += folder + u"/\r\n" + lines;
    }
    if (aborted)
        append(log, "ABORTED BY USER\r\n");
    append(log, "\r\n\r\n");
    append_format(log, "Files copied: %d\r\n", counts.copied);
    // The number copied is always printed, while these three lines appear only when their count is
    // not zero.
    if (counts.errors)
        append_format(log, "Errors: %d\r\n", counts.errors);
    if (counts.unchanged)
        append_format(log, "Total unchanged: %d\r\n", counts.unchanged);
    if (counts.target_newer)
        append_format(log, "Target file was newer: %d\r\n", counts.target_newer);
    return string_of(log);
}
