// editbox_files: inserting dropped or pasted files as contents, paths, names or links.

#include "framework/controls/editbox/editbox.h"
#include "framework/core/code_page.h"
#include "framework/core/format.h"
#include "framework/desktop/clipboard.h"
#include "framework/desktop/drop_info.h"
#include "framework/platform/codecs/transfer_encoding.h"
#include "framework/platform/file_operations.h"
#include "framework/platform/last_error.h"

#include <algorithm>
#include <filesystem>
#include <system_error>

namespace {

// Turns a list of file paths into text for the editbox. Drops and clipboard pastes both end in
// files_insert, which settles the caret, picks a mode (asking the g_choose callback when the mode
// is 9), builds UTF-16 text and hands it to contents_place in the editbox's own width. Modes 0 to
// 2 insert contents, 3 to 5 paths, 6 to 8 names and 10 to 12 links. g_choose is shared by all
// editboxes and has to be set before mode 9 can insert anything.
EditboxFilesInsertChoose g_choose = nullptr;

// Compares whole path components, so "/a/b" holds "/a/b/c" but not "/a/bc". Both paths should be
// canonical, since ".." and links are not resolved here.
bool inside(const std::filesystem::path& folder, const std::filesystem::path& target)
{
    auto f = folder.begin(), t = target.begin();
    for (; f != folder.end(); ++f, ++t)
        if (t == target.end() || *f != *t)
            return false;
    return true;
}

} // namespace

void editbox_files_insert_chooser_set(EditboxFilesInsertChoose choose)
{
    g_choose = choose;
}

// Lists the regular files directly in the folder, without descending into subfolders. A folder
// that cannot be resolved gives an empty list.
std::vector<String> editbox_folder_files(const String& folder)
{
    namespace fs = std::filesystem;
    std::vector<String> files;
    std::error_code error;
    const fs::path real_folder = fs::canonical(fs::path(folder.data() ? folder.data() : ""), error);
    if (error)
        return files;
    std::vector<std::string> names;
    for (const fs::directory_entry& entry : fs::directory_iterator(real_folder, error)) {
        std::error_code entry_error;
        if (!entry.is_regular_file(entry_error))
            continue;
        // A link is taken only when what it names lies inside the folder.
        const fs::path target = fs::canonical(entry.path(), entry_error);
        if (entry_error || !inside(real_folder, target))
            continue;
        names.push_back(entry.path().string());
    }
    // Directory iteration has no defined order. Sorting makes the result repeatable, by character
    // code: "10.txt" comes before "9.txt".
    std::sort(names.begin(), names.end());
    for (const std::string& name : names)
        files.emplace_back(name.c_str());
    return files;
}

// Once the editbox can take files the drop counts as handled, even if files_insert then inserts
// nothing, for instance because the chooser gave no valid mode.
bool EditboxControl::files_drop(DropInfo&, const std::vector<String>& paths)
{
    if (read_only_is() || !usable_get() || !(edit_flags & editbox_flags::MULTI_LINE_MARK))
        return false;
    const int32_t count = int32_t(paths.size());
    (void)files_insert(paths, String("Drop Files"),
        string_format("You have dropped %d file%s on an editbox.", count, count > 1 ? "s" : ""));
    return true;
}

void EditboxControl::files_pasted_notice()
{
    Deque<String> list;
    if (read_only_is() || !wnd::clipboard_files_get(list, 0))
        return;
    std::vector<String> paths;
    for (int32_t i = 0; i < list.count(); ++i)
        paths.push_back(*list.at(i));
    const int32_t count = int32_t(paths.size());
    (void)files_insert(paths, String("Paste Files"),
        string_format("You have pasted %d file%s into an editbox.", count, count > 1 ? "s" : ""));
}

bool EditboxControl::files_insert(
    const std::vector<String>& paths, const String& caption, const String& message)
{
    if (!(edit_flags & editbox_flags::MULTI_LINE_MARK) || paths.empty())
        return false;
    // A drop inside the selection or right behind it keeps the selection: with 5 to 9 selected,
    // positions 5 to 10 do. Elsewhere the selection is cleared and the caret moves to the drop.
    // The position is then reset so that a later paste does not reuse it.
    if (drop_caret >= 0) {
        int32_t first = 0, last = -1;
        if (stream_selection_exists())
            selection_ordered_get(first, last);
        if (!(stream_selection_exists() && drop_caret >= first && drop_caret <= last + 1)) {
            selection_clear();
            caret_move(drop_caret, true);
        }
        drop_caret = -1;
    }
    int32_t mode = files_insert_mode;
    if (mode == 9) {
        if (!g_choose)
            return false;
        mode = g_choose(window_get(), caption, message, stream_selection_exists(), length_get() == 0);
    }
    // Also catches the chooser's answer: a negative value can serve as a cancel, and 9 is refused
    // because it only means to ask.
    if (mode < 0 || mode > 12 || mode == 9)
        return false;
    const auto own = [this](const String& wide) {
        if (wide_is())
            return wide;
        String narrow;
        wide_to_narrow(wide, narrow);
        return narrow;
    };
    if (mode <= 2) {
        String joined; // UTF-16
        for (size_t i = 0; i < paths.size(); ++i) {
            String bytes;
            String part;
            // A file that cannot be read leaves its error message in the text at its place, and
            // the remaining files are still inserted.
            if (const int32_t code = file_read_all(paths[i], bytes); code != 0) {
                String text("\r\n\r\nFailed to open file \"");
                text.append(paths[i]);
                text.append(String("\"\r\nError code "));
                text.append(String(std::to_string(code).c_str()));
                text.append(String(": "));
                text.append(last_error_text(uint32_t(code)));
                text.append(String("\r\n\r\n"));
                string_multibyte_to_wide(text, part, 0);
            } else {
                const auto* b = reinterpret_cast<const uint8_t*>(bytes.data());
                const int32_t n = bytes.length();
                // The byte order mark decides the decoding and is not inserted. FE FF 00 41 and FF
                // FE 41 00 both give "A"; an odd last byte is dropped. EF BB BF means UTF-8, and
                // without a mark narrow_to_wide converts the bytes.
                if (n >= 2 && ((b[0] == 0xFE && b[1] == 0xFF) || (b[0] == 0xFF && b[1] == 0xFE))) {
                    const bool big = b[0] == 0xFE;
                    std::u16string units;
                    for (int32_t k = 2; k + 1 < n; k += 2)
                        units += big ? char16_t(b[k] << 8 | b[k + 1]) : char16_t(b[k] | b[k + 1] << 8);
                    part.assign_wide(units.data(), int32_t(units.size()));
                } else if (n >= 3 && b[0] == 0xEF && b[1] == 0xBB && b[2] == 0xBF) {
                    String utf8;
                    utf8.assign_bytes(bytes.data() + 3, n - 3);
                    string_multibyte_to_wide(utf8, part, CODE_PAGE_UTF8);
                } else {
                    narrow_to_wide(bytes, part);
                }
            }
            joined.append(part);
            if (i + 1 < paths.size())
                joined.append_wide(u"\r\n", 2);
        }
        return contents_place(own(joined), mode);
    }
    // Splits the mode into a kind and a position: mode 7 gives kind 6 (names) and position 1
    // (after the present text), mode 12 gives links and position 2.
    const int32_t what = mode < 6 ? 3 : mode < 9 ? 6 : 10;
    const int32_t where = mode - what;
    std::vector<String> files;
    for (const String& path : paths) {
        std::error_code error;
        if (std::filesystem::is_directory(std::filesystem::path(path.data() ? path.data() : ""), error)) {
            const std::vector<String> listed = editbox_folder_files(path);
            files.insert(files.end(), listed.begin(), listed.end());
        } else {
            files.push_back(path);
        }
    }
    String lines;
    for (size_t i = 0; i < files.size(); ++i) {
        const std::string path = files[i].data() ? files[i].data() : "";
        std::string line;
        if (what == 3)
            line = path;
        else if (what == 6)
            line = path.substr(path.find_last_of('/') + 1);
        else
            line = std::string("file:///")
                + url_encode(String(path.c_str() + (!path.empty() && path[0] == '/' ? 1 : 0)), URL_KEEP_SLASH)
                      .data();
        if (i)
            lines.append(String("\r\n"));
        lines.append(String(line.c_str()));
    }
    String wide_lines;
    narrow_to_wide(lines, wide_lines);
    if (where == 0)
        return contents_place(own(wide_lines), 0);
    String whole;
    if (where == 1) {
        String text;
        text_wide_get(text);
        std::u16string current(text.data_wide(), size_t(text.length_wide()));
        // Trailing blanks and line ends go first, so the list starts on the very next line:
        // "one\r\n\r\n" becomes "one\r\n" plus the list. If nothing is left, no line break is put
        // in front.
        while (!current.empty()
            && (current.back() == u' ' || current.back() == u'\t' || current.back() == u'\r'
                || current.back() == u'\n'))
            current.pop_back();
        if (!current.empty())
            current += u"\r\n";
        whole.assign_wide(current.data(), int32_t(current.size()));
    }
    whole.append(wide_lines);
    // Position 1 is passed on as 2 as well, because whole already carries the present text.
    const bool placed = contents_place(own(whole), 2);
    caret_move(length_get(), true);
    return placed;
}
