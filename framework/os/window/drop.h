#pragma once
// Windows as drop targets: files and text dragged from other programs (or simulated in the headless
// backend) reach the window registered for them, or the nearest registered window up its parent chain.
//
// A drag is told to the target in four calls, all on the GUI thread: drag_enter when the pointer comes
// over the window, drag_over as it moves, then drag_leave or drop. Each call except drag_leave carries
// the pointer in screen coordinates, the MK_* state of the mouse buttons and modifier keys, and the
// effect: on entry the DROPEFFECT_* bits the source allows, on return the one the target accepts
// (DROPEFFECT_NONE refuses).
//
// The data arrive as clipboard formats with the bytes the clipboard uses (clipboard.h): CF_HDROP as a
// DROPFILES block of UTF-16 names, CF_UNICODETEXT as UTF-16 text with its terminating zero. Under X11
// the drag is the XDND protocol: text/uri-list becomes CF_HDROP (local file:// names only), UTF-8 text
// becomes CF_UNICODETEXT.

#include "framework/os/types.h"
#include "framework/os/window/clipboard.h"

#include <cstdint>
#include <functional>
#include <map>
#include <optional>
#include <string>
#include <string_view>
#include <vector>

namespace os {

constexpr std::uint32_t DROPEFFECT_NONE = 0;
constexpr std::uint32_t DROPEFFECT_COPY = 1;
constexpr std::uint32_t DROPEFFECT_MOVE = 2;
constexpr std::uint32_t DROPEFFECT_LINK = 4;

// Results of drop_target_register and drop_target_revoke.
constexpr std::int32_t DROP_S_OK = 0;
constexpr std::int32_t DRAGDROP_E_NOTREGISTERED = std::int32_t(0x80040100);
constexpr std::int32_t DRAGDROP_E_ALREADYREGISTERED = std::int32_t(0x80040101);
constexpr std::int32_t DRAGDROP_E_INVALIDHWND = std::int32_t(0x80040102);

// The dragged data. Formats are listed at once; their bytes are fetched from the source on first ask
// and kept.
class DropData {
public:
    using Fetch = std::function<std::optional<std::string>(std::uint32_t format)>;

    DropData() = default;
    explicit DropData(const std::vector<ClipboardItem>& items);
    DropData(std::vector<std::uint32_t> formats, Fetch fetch);

    const std::vector<std::uint32_t>& formats() const { return m_formats; }
    bool has(std::uint32_t format) const;
    // The bytes of an offered format; nothing when it is not offered or the source did not deliver.
    std::optional<std::string> get(std::uint32_t format) const;

private:
    std::vector<std::uint32_t> m_formats;
    Fetch m_fetch;
    mutable std::map<std::uint32_t, std::optional<std::string>> m_cache;
};

class DropTarget {
public:
    virtual ~DropTarget() = default;
    virtual void drag_enter(
        const DropData& data, std::uint32_t key_state, Point screen, std::uint32_t& effect)
        = 0;
    virtual void drag_over(std::uint32_t key_state, Point screen, std::uint32_t& effect) = 0;
    virtual void drag_leave() = 0;
    virtual void drop(const DropData& data, std::uint32_t key_state, Point screen, std::uint32_t& effect) = 0;
};

// Makes a window of this process a drop target (the target is borrowed until revoked or the window is
// destroyed). DRAGDROP_E_ALREADYREGISTERED when it already is one; DRAGDROP_E_INVALIDHWND for a
// handle that is not a window of this process.
std::int32_t drop_target_register(WindowHandle window, DropTarget* target);
std::int32_t drop_target_revoke(WindowHandle window);

// Headless backend: a drag from outside the program, as a user would make it: the pointer enters at
// the first point, moves through the others and is released at the last one (or the drag is cancelled
// there with `cancel`). Returns the effect of the drop, DROPEFFECT_NONE when nobody took it.
std::uint32_t drop_simulate(const std::vector<Point>& path, const std::vector<ClipboardItem>& items,
    std::uint32_t key_state, std::uint32_t allowed_effects, bool cancel = false);

// ---- File lists ---------------------------------------------------------------------------------------

// A DROPFILES block: a 20-byte header (offset of the names, point, non-client flag, wide flag) followed by
// the UTF-16 names, each with its terminating zero, and one more zero at the end.
std::string file_list_to_drop_files(const std::vector<std::u16string>& paths);
// The names of a DROPFILES block, narrow (Windows-1252) or wide. Nothing when the block is 20 bytes or
// less, its offset points outside it or a name runs past its end.
std::optional<std::vector<std::u16string>> drop_files_to_file_list(std::string_view block);

// A text/uri-list: one file:// address per line, CR LF after each, reserved bytes percent-encoded.
std::string file_list_to_uri_list(const std::vector<std::u16string>& paths);
// The local paths of a text/uri-list: comment lines are skipped, only file:// addresses with an empty
// host or "localhost" count, and names that decode to a zero byte or to invalid UTF-8 are left out.
std::vector<std::u16string> uri_list_to_file_list(std::string_view list);

} // namespace os
