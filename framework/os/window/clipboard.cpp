/*
 * Puts the rules of the two text formats on top of the backend, which does the storing and the
 * exchange. Setting, clearing and adding all end in clipboard_set, which completes the text pair,
 * hands the backend the whole new content and then tells the listeners. Reading asks the backend
 * and makes narrow text from Unicode when only that is offered. The listeners are kept in the
 * shared State, so adding and removing them needs a running window system too.
 */
#include "framework/os/window/clipboard.h"

#include "framework/os/utf16_bytes.h"
#include "framework/os/window/message_registry.h"
#include "framework/os/window/window_system_internal.h"

#include <algorithm>

namespace os {

using namespace detail;

namespace {

    // Windows-1252 bytes 0x80-0x9F; the five bytes the code page leaves undefined map to the C1 control
    // of the same value. Every other byte is its own code point.
    constexpr char16_t CP1252_HIGH[32] = {
        0x20AC,
        0x0081,
        0x201A,
        0x0192,
        0x201E,
        0x2026,
        0x2020,
        0x2021,
        0x02C6,
        0x2030,
        0x0160,
        0x2039,
        0x0152,
        0x008D,
        0x017D,
        0x008F,
        0x0090,
        0x2018,
        0x2019,
        0x201C,
        0x201D,
        0x2022,
        0x2013,
        0x2014,
        0x02DC,
        0x2122,
        0x0161,
        0x203A,
        0x0153,
        0x009D,
        0x017E,
        0x0178,
    };

    std::u16string cp1252_to_utf16(std::string_view bytes)
    {
        std::u16string out;
        out.reserve(bytes.size());
        for (char c : bytes) {
            unsigned char b = static_cast<unsigned char>(c);
            // Only 0x80-0x9F needs the table: byte 0x80 becomes U+20AC, while 0xE9 stays U+00E9.
            out += (b >= 0x80 && b < 0xA0) ? CP1252_HIGH[b - 0x80] : char16_t(b);
        }
        return out;
    }

    // Reverses the table by searching it: U+2019 is entry 18, so it becomes byte 0x80 + 18 = 0x92.
    // The undefined bytes map to themselves, which lets them survive a round trip. Characters the
    // code page lacks become a question mark.
    std::string utf16_to_cp1252(std::u16string_view text)
    {
        std::string out;
        out.reserve(text.size());
        for (std::size_t i = 0; i < text.size(); ++i) {
            char16_t c = text[i];
            if (c < 0x80 || (c >= 0xA0 && c <= 0xFF)) {
                out += char(c);
                continue;
            }
            auto found = std::find(std::begin(CP1252_HIGH), std::end(CP1252_HIGH), c);
            if (found != std::end(CP1252_HIGH)) {
                out += char(0x80 + (found - std::begin(CP1252_HIGH)));
            } else {
                out += '?';
                // A lone surrogate also gives one mark. The length is tested first, so a high
                // surrogate at the very end reads nothing beyond the text.
                if (c >= 0xD800 && c <= 0xDBFF && i + 1 < text.size() && text[i + 1] >= 0xDC00
                    && text[i + 1] <= 0xDFFF)
                    ++i; // one character, one question mark
            }
        }
        return out;
    }

} // namespace

namespace detail {

    std::u16string ansi_to_utf16(std::string_view bytes)
    {
        return cp1252_to_utf16(bytes);
    }

    std::string utf16_to_ansi(std::u16string_view text)
    {
        return utf16_to_cp1252(text);
    }

    // Works on a copy and appends the made format last, so the caller's order is kept. With both
    // text formats or neither, the list comes back unchanged; an empty list therefore stays empty,
    // which clipboard_clear relies on.
    std::vector<ClipboardItem> clipboard_items_complete(const std::vector<ClipboardItem>& items)
    {
        std::vector<ClipboardItem> full = items;
        auto find = [&](std::uint32_t format) {
            return std::find_if(
                full.begin(), full.end(), [&](ClipboardItem const& i) { return i.format == format; });
        };
        auto unicode = find(CF_UNICODETEXT);
        auto narrow = find(CF_TEXT);
        if (unicode != full.end() && narrow == full.end()) {
            // The text is built before push_back, because growing the vector invalidates the
            // iterators found above.
            std::string text = utf16_to_cp1252(utf16_from_le_bytes(unicode->data));
            text += '\0';
            full.push_back({ CF_TEXT, text });
        } else if (narrow != full.end() && unicode == full.end()) {
            // Narrow text ends at its first zero byte; without one, find gives npos and substr
            // takes all the data.
            std::string bytes = narrow->data.substr(0, narrow->data.find('\0'));
            full.push_back({ CF_UNICODETEXT, utf16_to_le_bytes(cp1252_to_utf16(bytes)) });
        }
        return full;
    }

} // namespace detail

bool clipboard_set(const std::vector<ClipboardItem>& items)
{
    State* s = state_get();
    if (!s)
        return false;
    if (!s->backend->clipboard_set(clipboard_items_complete(items)))
        return false;
    // Listeners hear of a change only after the backend has accepted it.
    clipboard_changed_notify();
    return true;
}

bool clipboard_clear()
{
    // Clearing is setting nothing, so listeners are told of it in the same way.
    return clipboard_set({});
}

std::vector<std::uint32_t> clipboard_formats_get()
{
    State* s = state_get();
    if (!s)
        return {};
    std::vector<std::uint32_t> formats = s->backend->clipboard_formats();
    auto has = [&](std::uint32_t format) {
        return std::find(formats.begin(), formats.end(), format) != formats.end();
    };
    // clipboard_set stores both text formats; this covers content that came to the backend another
    // way.
    if (has(CF_UNICODETEXT) && !has(CF_TEXT))
        formats.push_back(CF_TEXT);
    else if (has(CF_TEXT) && !has(CF_UNICODETEXT))
        formats.push_back(CF_UNICODETEXT);
    return formats;
}

bool clipboard_item_add(const ClipboardItem& item)
{
    State* s = state_get();
    if (!s)
        return false;
    // The text format made from the other is made again from the new text.
    auto replaced = [&](std::uint32_t format) {
        return format == item.format || (item.format == CF_UNICODETEXT && format == CF_TEXT)
            || (item.format == CF_TEXT && format == CF_UNICODETEXT);
    };
    std::vector<ClipboardItem> items;
    // The backend replaces its content as a whole, so what should stay is read out first and set
    // again with the new item. With CF_UNICODETEXT, CF_TEXT and a bitmap present, adding CF_TEXT
    // keeps only the bitmap, and clipboard_set then makes the Unicode form from the new text. A
    // format whose data cannot be read is dropped.
    for (std::uint32_t format : s->backend->clipboard_formats()) {
        if (replaced(format))
            continue;
        if (std::optional<std::string> data = s->backend->clipboard_get(format))
            items.push_back({ format, std::move(*data) });
    }
    items.push_back(item);
    return clipboard_set(items);
}

std::optional<std::string> clipboard_get(std::uint32_t format)
{
    State* s = state_get();
    if (!s)
        return std::nullopt;
    std::optional<std::string> data = s->backend->clipboard_get(format);
    if (!data && format == CF_TEXT) {
        // Other programs offer text only as Unicode: the narrow form is made from it.
        if (std::optional<std::string> unicode = s->backend->clipboard_get(CF_UNICODETEXT)) {
            data = utf16_to_cp1252(utf16_from_le_bytes(*unicode));
            *data += '\0';
        }
    }
    return data;
}

bool clipboard_has(std::uint32_t format)
{
    State* s = state_get();
    if (!s)
        return false;
    // Matches the fallback in clipboard_get: narrow text counts as present when it can be made
    // from Unicode.
    if (format == CF_TEXT)
        return s->backend->clipboard_has(CF_TEXT) || s->backend->clipboard_has(CF_UNICODETEXT);
    return s->backend->clipboard_has(format);
}

std::uint32_t clipboard_format_register(std::string_view name)
{
    return name_register(name);
}

bool clipboard_text_set(std::u16string_view text)
{
    return clipboard_set({ { CF_UNICODETEXT, utf16_to_le_bytes(text) } });
}

std::optional<std::u16string> clipboard_text_get()
{
    std::optional<std::string> bytes = clipboard_get(CF_UNICODETEXT);
    if (!bytes)
        return std::nullopt;
    return utf16_from_le_bytes(*bytes);
}

bool clipboard_listener_add(WindowHandle window)
{
    State* s = state_get();
    if (!s || !record_get(window))
        return false;
    // Adding a window twice succeeds but leaves one entry, so one removal is enough.
    if (std::find(s->clipboard_listeners.begin(), s->clipboard_listeners.end(), window)
        == s->clipboard_listeners.end())
        s->clipboard_listeners.push_back(window);
    return true;
}

bool clipboard_listener_remove(WindowHandle window)
{
    State* s = state_get();
    if (!s)
        return false;
    // The window itself is not looked up, so a handle can still be removed after its window is
    // gone.
    auto it = std::find(s->clipboard_listeners.begin(), s->clipboard_listeners.end(), window);
    if (it == s->clipboard_listeners.end())
        return false;
    s->clipboard_listeners.erase(it);
    return true;
}

} // namespace os
