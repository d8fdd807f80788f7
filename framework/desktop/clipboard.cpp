/*
 * Moves data between the clipboard of the os layer and String buffers, one format number at a
 * time. The readers go through clipboard_get, which opens, copies the bytes, closes and cuts text
 * at its terminator; the writers go through clipboard_set, which puts the terminator back. Bitmaps
 * must also pass packed_dib_is_sane on the way in, and dropped or copied files are turned into
 * path lists by drop_files_expand. Each successful clipboard_open needs one clipboard_close,
 * counted in g_open_count. To store several formats together, write the first one plainly and add
 * the others with CLIPBOARD_KEEP.
 */
#include "framework/desktop/clipboard.h"

#include "framework/core/code_page.h"
#include "framework/desktop/message_pumps.h"
#include "framework/drawing/color.h"
#include "framework/os/window/clipboard.h"
#include "framework/os/window/drop.h"
#include "framework/os/window/message_registry.h"
#include "framework/os/window/window_system.h"
#include "framework/platform/directory.h"
#include "framework/platform/file_finder.h"
#include "framework/platform/path.h"

#include <cstring>
#include <string>

namespace wnd {

namespace {

    int32_t g_open_count = 0;

    // The index is the format number minus one, so the order matters; clipboard_format_name relies
    // on there being 17 entries.
    const char* const STANDARD_NAMES[] = { "CF_TEXT", "CF_BITMAP", "CF_METAFILEPICT", "CF_SYLK", "CF_DIF",
        "CF_TIFF", "CF_OEMTEXT", "CF_DIB", "CF_PALETTE", "CF_PENDATA", "CF_RIFF", "CF_WAVE", "CF_UNICODETEXT",
        "CF_ENHMETAFILE", "CF_HDROP", "CF_LOCALE", "CF_DIBV5" };

    // The target is emptied first, so data must not point into out.
    void string_assign(String& out, const char* data, size_t length)
    {
        out.empty();
        if (length == 0)
            return;
        char* p = out.set_length(static_cast<int32_t>(length));
        if (p != nullptr)
            std::memcpy(p, data, length);
    }

    std::string bytes_of(const String& s)
    {
        return std::string(s.data(), size_t(s.length()));
    }

    String wide_of(const std::u16string& text)
    {
        // String counts bytes: three UTF-16 units become a length of 6.
        String out;
        string_assign(out, reinterpret_cast<const char*>(text.data()), text.size() * 2);
        return out;
    }

    uint32_t read_u32(const char* p)
    {
        // Copied bytewise because a field inside a clipboard block need not be aligned.
        uint32_t v;
        std::memcpy(&v, p, 4);
        return v;
    }

    int32_t read_i32(const char* p)
    {
        return static_cast<int32_t>(read_u32(p));
    }
    uint16_t read_u16(const char* p)
    {
        uint16_t v;
        std::memcpy(&v, p, 2);
        return v;
    }

} // namespace

// On false the count is unchanged, so the caller must not call clipboard_close.
bool clipboard_open()
{
    // The owner must answer within the time another program may hold the clipboard.
    if (!os::window_system_is_running() || !os::clipboard_owner_answers(CLIPBOARD_OPEN_WAIT_MS))
        return false;
    ++g_open_count;
    return true;
}

void clipboard_close()
{
    if (g_open_count > 0)
        --g_open_count;
}

bool clipboard_format_available(uint32_t format)
{
    return format != 0 && os::window_system_is_running() && os::clipboard_has(format);
}
bool clipboard_files_available()
{
    return clipboard_format_available(CLIPBOARD_HDROP);
}
bool clipboard_text_available()
{
    return clipboard_format_available(CLIPBOARD_TEXT);
}

// out is emptied before anything can fail, so a false result leaves it empty.
bool clipboard_get(String& out, uint32_t format)
{
    out.empty();
    if (format == 0 || format == CLIPBOARD_BITMAP || !clipboard_open())
        return false; // a device bitmap handle has no counterpart: bitmaps travel as DIBs
    std::optional<std::string> data = os::clipboard_get(format);
    // Closed before the data is judged, so the returns below need no close of their own.
    clipboard_close();
    if (!data || data->size() > size_t(CLIPBOARD_DATA_MAX))
        return false;
    size_t length = data->size();
    if (format == CLIPBOARD_TEXT || format == CLIPBOARD_OEMTEXT) {
        const size_t zero = data->find('\0');
        if (zero != std::string::npos)
            length = zero;
    } else if (format == CLIPBOARD_UNICODETEXT) {
        // An odd last byte is dropped, then whole units are compared. The bytes 41 00 00 01 hold
        // two adjacent zeros, but in different units, so they do not end the text.
        length &= ~size_t(1);
        for (size_t i = 0; i + 1 < length; i += 2)
            if ((*data)[i] == 0 && (*data)[i + 1] == 0) {
                length = i;
                break;
            }
    }
    string_assign(out, data->data(), length);
    return true;
}

// Checks that a packed DIB (header, masks, palette and pixels in one block) really holds the
// pixels its header promises. Sizes are computed in 64 bits, since the largest accepted picture
// would overflow 32.
bool packed_dib_is_sane(const char* data, int32_t length)
{
    if (data == nullptr || length < 12)
        return false;
    const uint32_t header = read_u32(data);
    int64_t width = 0;
    int64_t height = 0;
    uint32_t bits = 0;
    uint32_t compression = 0;
    uint32_t colours = 0;
    // The 12-byte header has 16-bit sizes and neither a compression nor a colour count, so those
    // two stay 0.
    if (header == 12) {
        width = read_u16(data + 4);
        height = read_u16(data + 6);
        bits = read_u16(data + 10);
    } else if (header == 40 || header == 52 || header == 56 || header == 108 || header == 124) {
        // Must come before the reads below, which reach up to byte 36 while only 12 bytes are
        // assured so far.
        if (length < int32_t(header))
            return false;
        width = read_i32(data + 4);
        height = read_i32(data + 8);
        if (read_u16(data + 12) != 1)
            return false;
        bits = read_u16(data + 14);
        compression = read_u32(data + 16);
        colours = read_u32(data + 32);
    } else {
        return false;
    }
    // A negative height means rows stored from the top down and is valid; only its magnitude
    // counts for the size.
    if (width <= 0 || height == 0 || width > 65535 || height > 65535 || height < -65535)
        return false;
    if (bits != 1 && bits != 4 && bits != 8 && bits != 16 && bits != 24 && bits != 32)
        return false;
    if (colours > 256 || (bits > 8 && colours > 0 && compression != 0 && compression != 3 && colours > 256))
        return false;
    // Up to 8 bits, a colour count of 0 means the full palette: 8 bits give 256 * 4 = 1024 bytes,
    // and 4 bits under the 12-byte header give 16 * 3 = 48. Above 8 bits only the stated colours
    // take up space.
    const int64_t palette
        = bits <= 8 ? (colours != 0 ? colours : (1u << bits)) * (header == 12 ? 3 : 4) : colours * 4;
    // With the 40-byte header, three 4-byte colour masks follow it; the longer headers contain
    // them.
    const int64_t masks = header == 40 && compression == 3 ? 12 : 0;
    const int64_t offset = int64_t(header) + masks + palette;
    if (compression == 1 || compression == 2) // run-length encoded: the pixels need only be there
        return offset < length;
    if (compression != 0 && compression != 3)
        return false;
    // Rows are padded to 4 bytes. Width 3 at 24 bits gives (72 + 31) / 32 * 4 = 12, so with a
    // 40-byte header and height 2 the block needs at least 64 bytes. Extra bytes at the end are
    // accepted.
    const int64_t stride = (width * bits + 31) / 32 * 4;
    return offset + stride * (height < 0 ? -height : height) <= length;
}

bool clipboard_dib_get(String& out)
{
    if (!clipboard_get(out, CLIPBOARD_DIB))
        return false;
    if (packed_dib_is_sane(out.data(), out.length()))
        return true;
    out.empty();
    return false;
}

bool clipboard_dibv5_get(String& out)
{
    if (!clipboard_get(out, CLIPBOARD_DIBV5))
        return false;
    if (packed_dib_is_sane(out.data(), out.length()))
        return true;
    out.empty();
    return false;
}

// Returns 0 when there is no locale or its data is not exactly four bytes.
uint32_t clipboard_locale_get()
{
    String data;
    if (!clipboard_get(data, CLIPBOARD_LOCALE) || data.length() != 4)
        return 0;
    return read_u32(data.data());
}

// The result is dropped: a failed read and an empty text both leave out empty.
void clipboard_text_get(String& out)
{
    clipboard_get(out, CLIPBOARD_TEXT);
}
void clipboard_unicode_text_get(String& out)
{
    clipboard_get(out, CLIPBOARD_UNICODETEXT);
}

} // namespace wnd

bool Color::from_clipboard_text()
{
    String text;
    wnd::clipboard_text_get(text);
    return parse(text.data());
}

namespace wnd {

// Appends the names in a drop block to list; entries already there are not touched. Flag 0x2 keeps
// the names in UTF-16 instead of converting them to narrow paths, and flag 0x1 replaces each
// directory with the files found below it.
bool drop_files_expand(const String& block, Deque<String>& list, uint32_t flags)
{
    if (block.is_empty())
        return false;
    const std::optional<std::vector<std::u16string>> names
        = os::drop_files_to_file_list(std::string_view(block.data(), size_t(block.length())));
    if (!names)
        return false;
    const int32_t first_new = list.count();
    for (const std::u16string& name : *names) {
        // An empty name ends the list; names after it are ignored.
        if (name.empty())
            break;
        String wide = wide_of(name);
        if ((flags & 0x2) != 0) {
            list.add(wide);
        } else {
            String narrow;
            wide_to_path(wide, narrow, 0);
            list.add(narrow);
        }
    }
    if ((flags & 0x1) == 0)
        return true;
    // The index stays put after a removal because the next entry moves into its place. Scan
    // results go to the end, so a.txt, dir, b.txt becomes a.txt, b.txt, dir's files, and the loop
    // visits those too.
    for (int32_t i = first_new; i < list.count();) {
        // A copy, because the entry is taken out of the list before its path is used for the scan.
        const String entry = *list.at(i);
        const bool wide = (flags & 0x2) != 0;
        if (!(wide ? directory_exists_wide(entry) : directory_exists(entry))) {
            ++i;
            continue;
        }
        list.take_at(i);
        if (wide) {
            String pattern = entry;
            path_append_wide(pattern, String(u"*.*"));
            directory_list_filtered_wide(pattern, list, SCAN_RECURSIVE | SCAN_APPEND, nullptr, nullptr);
        } else {
            String pattern = entry;
            path_append(pattern, String("*.*"));
            directory_list_filtered(pattern, list, SCAN_RECURSIVE | SCAN_APPEND, nullptr, nullptr);
        }
    }
    return true;
}

bool clipboard_files_get(Deque<String>& list, uint32_t flags)
{
    String block;
    return clipboard_get(block, CLIPBOARD_HDROP) && drop_files_expand(block, list, flags);
}

uint32_t clipboard_format_register(const String& name)
{
    if (name.is_empty())
        return 0;
    return os::clipboard_format_register(std::string_view(name.data(), size_t(name.length())));
}

uint32_t clipboard_csv_format()
{
    return clipboard_format_register(String("Csv"));
}
uint32_t clipboard_html_format()
{
    return clipboard_format_register(String("HTML Format"));
}
uint32_t clipboard_rtf_format()
{
    return clipboard_format_register(String("Rich Text Format"));
}
uint32_t clipboard_xml_spreadsheet_format()
{
    return clipboard_format_register(String("XML Spreadsheet"));
}

// A registered name wins over the standard table and is cut at 512 bytes. Otherwise 13 gives entry
// 12, CF_UNICODETEXT; a number outside 1 to 17 leaves out empty.
void clipboard_format_name(String& out, uint32_t format)
{
    out.empty();
    if (std::optional<std::string> name = os::registered_name_get(format)) {
        string_assign(out, name->data(), std::min<size_t>(name->size(), 512));
        return;
    }
    if (format >= 1 && format <= 17)
        out = String(STANDARD_NAMES[format - 1]);
}

void clipboard_formats_enumerate(const std::function<void(uint32_t format)>& visitor)
{
    if (!clipboard_open())
        return;
    for (uint32_t format : os::clipboard_formats_get())
        visitor(format);
    clipboard_close();
}

void clipboard_clear()
{
    if (!clipboard_open())
        return;
    (void)os::clipboard_clear();
    clipboard_close();
}

// Callers pass text without a terminator, as clipboard_get returns it: "ab" is stored as 3 bytes,
// or as 6 in UTF-16. Without CLIPBOARD_KEEP the item is set as the sole content.
bool clipboard_set(const String& data, uint32_t format, uint32_t flags)
{
    if (format == 0)
        return false;
    // Also decides the close below, so a caller that passes CLIPBOARD_ALREADY_OPEN keeps its own
    // open.
    const bool open_here = (flags & CLIPBOARD_ALREADY_OPEN) == 0;
    if (open_here && !clipboard_open())
        return false;
    std::string bytes = bytes_of(data);
    if (format == CLIPBOARD_TEXT || format == CLIPBOARD_OEMTEXT)
        bytes.push_back('\0');
    else if (format == CLIPBOARD_UNICODETEXT)
        bytes.append(2, '\0');
    const os::ClipboardItem item { format, std::move(bytes) };
    const bool done
        = (flags & CLIPBOARD_KEEP) != 0 ? os::clipboard_item_add(item) : os::clipboard_set({ item });
    if (open_here)
        clipboard_close();
    return done;
}

bool clipboard_dib_set(const String& dib)
{
    return !dib.is_empty() && clipboard_set(dib, CLIPBOARD_DIB, 0);
}

bool clipboard_text_set(const String& text, uint32_t flags, uint32_t locale)
{
    if (locale == 0)
        return clipboard_set(text, CLIPBOARD_TEXT, flags);
    // One open spans both writes, which is why each is told that the clipboard is already open.
    const bool open_here = (flags & CLIPBOARD_ALREADY_OPEN) == 0;
    if (open_here && !clipboard_open())
        return false;
    // The text goes first: without CLIPBOARD_KEEP it replaces the content, and would discard a
    // locale stored before it.
    bool done = clipboard_set(text, CLIPBOARD_TEXT, flags | CLIPBOARD_ALREADY_OPEN);
    // done is tested last so that the locale is written even if the text failed.
    done = clipboard_locale_set(locale, CLIPBOARD_KEEP | CLIPBOARD_ALREADY_OPEN) && done;
    if (open_here)
        clipboard_close();
    return done;
}

// Stores the number as four raw bytes, the form clipboard_locale_get reads back.
bool clipboard_locale_set(uint32_t locale, uint32_t flags)
{
    String data;
    string_assign(data, reinterpret_cast<const char*>(&locale), 4);
    return clipboard_set(data, CLIPBOARD_LOCALE, flags);
}

bool clipboard_unicode_text_set(const String& text, uint32_t flags)
{
    return clipboard_set(text, CLIPBOARD_UNICODETEXT, flags);
}

// The names must hold UTF-16 text; clipboard_file_set converts a narrow path before it calls this.
bool clipboard_files_set(const Deque<String>& names)
{
    std::vector<std::u16string> paths;
    Deque<String>& list = const_cast<Deque<String>&>(names);
    for (int32_t i = 0; i < list.count(); ++i) {
        const String* name = list.at(i);
        paths.emplace_back(name->data_wide(), size_t(name->length_wide()));
    }
    const std::string block = os::file_list_to_drop_files(paths);
    String data;
    string_assign(data, block.data(), block.size());
    return clipboard_set(data, CLIPBOARD_HDROP, 0);
}

bool clipboard_file_set(const String& path)
{
    if (path.is_empty())
        return false;
    String wide;
    if (!path_to_wide(path, wide, 0))
        return false;
    Deque<String> names;
    names.add(wide);
    return clipboard_files_set(names);
}

bool clipboard_listener_add(os::WindowHandle window)
{
    return os::clipboard_listener_add(window);
}

// Replaces byte by byte, so the text must use one byte per character. An all-blank text is still
// stored, as an empty one.
bool clipboard_text_clean_set(const String& text)
{
    std::string s = bytes_of(text);
    for (char& c : s) {
        // Plain char may be signed, and then 160 would compare as -96.
        const auto b = static_cast<unsigned char>(c);
        if (b == 150 || b == 173)
            c = '-';
        else if (b == 160)
            c = ' ';
    }
    // Trimming follows the replacement, so a byte 160 at either end, now a blank, is removed as
    // well.
    const char* const blanks = " \r\n\t";
    const size_t first = s.find_first_not_of(blanks);
    // For " a b\r\n" first is 1 and the last non-blank is 3, so 3 characters remain: "a b".
    s = first == std::string::npos ? std::string() : s.substr(first, s.find_last_not_of(blanks) - first + 1);
    String clean;
    string_assign(clean, s.data(), s.size());
    return clipboard_set(clean, CLIPBOARD_TEXT, 0);
}

} // namespace wnd
