#pragma once
// The clipboard: one set of formats owned by whoever set it last. Under X11 it is the CLIPBOARD
// selection, shared with every program on the display; headless it lives in this process.
//
// Data is kept as the bytes the framework's formats define: CF_UNICODETEXT is UTF-16 (little-endian
// code units) and CF_TEXT is Windows-1252, both with their terminating zero. Each text format is made
// from the other when only one was set. Other programs see the text as UTF-8, a CF_HDROP file list
// (a DROPFILES block, drop.h) as text/uri-list, a CF_DIB bitmap as image/bmp or image/png (a PNG of
// theirs arrives as a 32-bit bitmap); registered formats travel under their registered name.

#include "framework/os/types.h"

#include <cstdint>
#include <optional>
#include <string>
#include <string_view>
#include <vector>

namespace os {

struct ClipboardItem {
    std::uint32_t format = 0;
    std::string data;
};

// Replaces the clipboard's content. False when the window system is not running or the selection could
// not be taken.
[[nodiscard]] bool clipboard_set(const std::vector<ClipboardItem>& items);
[[nodiscard]] bool clipboard_clear();
// Adds one format to what the clipboard holds, replacing only an earlier item of that format (and the
// text format that was made from it). When another program holds the clipboard, the formats of its
// data that we can read are taken over with it. False as clipboard_set.
[[nodiscard]] bool clipboard_item_add(const ClipboardItem& item);
// The formats on the clipboard in the order they are offered; the text format made from the other
// comes after them. Empty when the clipboard is empty or the window system is not running.
std::vector<std::uint32_t> clipboard_formats_get();
// The data of a format; waits for another program's answer for at most a second under X11.
std::optional<std::string> clipboard_get(std::uint32_t format);
bool clipboard_has(std::uint32_t format);

// Whether the clipboard's owner answers within `timeout_ms` (it asks the owner for its formats): a
// program that holds the clipboard but does not answer makes readers wait no longer than that. True
// when the clipboard is ours or has no owner; false when the window system is not running.
bool clipboard_owner_answers(int timeout_ms);

// A format number shared by every process (0xC000 and up), from its name; 0 on failure.
std::uint32_t clipboard_format_register(std::string_view name);

// Text in UTF-16 without the terminating zero.
[[nodiscard]] bool clipboard_text_set(std::u16string_view text);
std::optional<std::u16string> clipboard_text_get();

// Windows that receive WM_CLIPBOARDUPDATE whenever the clipboard's content changes.
bool clipboard_listener_add(WindowHandle window);
bool clipboard_listener_remove(WindowHandle window);

} // namespace os
