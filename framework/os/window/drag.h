#pragma once
// The drag source: a window of ours drags data out, to another of our windows or to another program.
//
// drag_source_run is modal, as the system call it stands in for: it returns when the user lets go of
// the mouse button (the drop) or presses Escape (the cancel). Meanwhile sent, posted, paint and timer
// messages keep flowing to every window; the input belongs to the drag. The pointer decides where
// the data goes: over a registered window of this process the drop.h target is told directly; under
// X11, over another program's window, the drag speaks XDND (version 5) and serves the data from the
// XdndSelection in the formats the clipboard offers (text/uri-list, UTF-8 text, images, registered
// names). Shift asks to move, Ctrl to copy; without them the first allowed of copy, move, link.

#include "framework/os/types.h"
#include "framework/os/window/clipboard.h"

#include <cstdint>
#include <vector>

namespace os {

// Results of drag_source_run.
constexpr std::int32_t DRAGDROP_S_DROP = 0x00040100;
constexpr std::int32_t DRAGDROP_S_CANCEL = 0x00040101;
constexpr std::int32_t DRAGDROP_E_UNEXPECTED = std::int32_t(0x8000FFFF);
// The answers of DragSource::query_continue besides these two: the drag goes on.
constexpr std::int32_t DRAG_CONTINUE = 0;

// The program's say in a running drag. After every key and button change (and after input that
// moved the pointer) the loop asks whether the drag goes on (DRAG_CONTINUE), drops where the pointer
// is (DRAGDROP_S_DROP) or ends without a drop (DRAGDROP_S_CANCEL; any other answer too).
// `key_state` holds the MK_* bits of the buttons and of Shift and Ctrl.
class DragSource {
public:
    virtual ~DragSource() = default;
    virtual std::int32_t query_continue(bool escape_pressed, std::uint32_t key_state) = 0;
};

// An image shown under the pointer while dragging (X11: an override-redirect window).
struct DragImage {
    Size size;
    std::vector<std::uint32_t> pixels; // 0x00RRGGBB, top-down rows of size.width
    Point hot_spot; // the pixel of the image under the pointer
};

// Runs a drag of `items` (clipboard formats and bytes, clipboard.h) allowing the DROPEFFECT_* bits of
// `allowed_effects`, on the GUI thread. DRAGDROP_S_DROP when a target took the drop, with `effect`
// the one it took; DRAGDROP_S_CANCEL when the user pressed Escape or dropped where nobody accepted
// (effect DROPEFFECT_NONE); DRAGDROP_E_UNEXPECTED when no drag can start (not the GUI thread, a drag
// already running, no items or no allowed effect). A WM_QUIT taken during the drag cancels it and is
// posted again. Without a `source` Escape cancels and the release of the last of the left and right
// buttons drops.
[[nodiscard]] std::int32_t drag_source_run(const std::vector<ClipboardItem>& items,
    std::uint32_t allowed_effects, std::uint32_t& effect, const DragImage* image = nullptr,
    DragSource* source = nullptr);
bool drag_source_is_running();

} // namespace os
