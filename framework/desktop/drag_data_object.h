#pragma once
// What a window drags out, and the program's part in the drag while it runs.
//
// A DragDataObject holds the dragged data as clipboard formats with their bytes, in the order they
// were added, with the effects it allows and an optional image shown under the pointer. drag_run hands
// it to the platform layer's drag loop, which offers it to our own windows directly and to other
// programs over XDND (the XdndSelection serves each format as the clipboard does). The receivers get
// each format in its clipboard form: text with its terminating zero, a file list as a DROPFILES block.
//
// DragDropSource is asked by the loop after every key and button change: Escape cancels, letting go of
// both the left and the right button drops. After a cancel no drag starts until a mouse button is
// pressed again (DragState::press), so that the button still held cannot start the same drag at once.

#include "framework/containers/deque.h"
#include "framework/core/geometry.h"
#include "framework/core/string.h"
#include "framework/os/window/drag.h"
#include "framework/os/window/drop.h"

#include <cstdint>
#include <vector>

// One offered format. A file list (clipboard format 15) holds the names only, each ending in a zero
// (a 16-bit zero when `wide`), with one more zero after the last; the DROPFILES header is put in front
// when the data is handed out.
struct DragFormat {
    uint32_t format = 0;
    String data;
    bool wide = false;

    int32_t length() const { return data.length(); }
};
CONTAINER_ELEMENT_NAME(DragFormat, "struct DragFormat");

// The size of the DROPFILES header in front of a file list.
inline constexpr int32_t DRAG_FILE_LIST_HEADER = 20;
// Both coordinates of an unset hot spot: the fractions of the image size place the pointer.
inline constexpr int32_t DRAG_HOT_SPOT_UNSET = INT32_MIN;

class DragDataObject {
public:
    // The first entry of the format, or null.
    DragFormat* format_find(uint32_t format);
    const DragFormat* format_find(uint32_t format) const;
    // Appends an entry with a copy of the bytes. An earlier entry of the same format stays, and being
    // first it is the one readers get.
    DragFormat* format_add(uint32_t format, const String& bytes, bool wide = false);
    // Appends an empty entry for the caller to fill.
    DragFormat* format_new();

    // The bytes a receiver gets for the format: text (1) with a terminating zero byte, UTF-16 text (13)
    // with a terminating zero unit, a file list (15) after its DROPFILES header (names at offset 20,
    // point (0, 0), non-client flag 1, the entry's wide flag), anything else as stored. False when the
    // format is not offered.
    bool data_get(uint32_t format, String& out) const;

    Deque<DragFormat> formats;
    // The DROPEFFECT bits offered; after drag_run, the effect that happened (0 for none).
    uint32_t allowed_effects = os::DROPEFFECT_COPY;
    // The image under the pointer: 0x00RRGGBB pixels, top-down rows; none when empty.
    Size image_size;
    std::vector<uint32_t> image_pixels;
    Point image_hot_spot { DRAG_HOT_SPOT_UNSET, DRAG_HOT_SPOT_UNSET };
    float hot_spot_fraction_x = 0.5f;
    float hot_spot_fraction_y = 0.5f;
};

// Answers of DragDropSource::give_feedback.
inline constexpr int32_t DRAGDROP_S_USEDEFAULTCURSORS = 0x00040102;

// The process-wide drag source of the framework.
class DragDropSource final : public os::DragSource {
public:
    // Escape: cancelled, no more drags until the next button press, DRAGDROP_S_CANCEL. Neither the left
    // nor the right button held: DRAGDROP_S_DROP. Otherwise the drag goes on (os::DRAG_CONTINUE).
    int32_t query_continue(bool escape_pressed, uint32_t key_state) override;
    // The drag keeps the pointer's own cursor whatever the effect.
    int32_t give_feedback(uint32_t effect) const;

    bool cancelled = false; // the last drag was cancelled with Escape
};

DragDropSource& drag_drop_source_get();
// Whether a drag may start: cleared by a cancel, set again by the next button press.
bool drag_permission_get();
void drag_permission_set(bool allowed);

// Runs the drag of the object (modal). Nothing happens, and false, when the object allows no effect
// or offers no format, a drag is running or drags are not permitted. True only when a target took the
// drop; the object's allowed effects become the effect taken.
bool drag_run(DragDataObject& object);
