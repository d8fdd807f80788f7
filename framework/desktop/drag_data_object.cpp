/*
 * Builds the data a window drags out, runs the drag and answers the drag loop's questions. Callers
 * fill a DragDataObject and pass it to drag_run, which turns each distinct format into its
 * receiver form through data_get and gives the result to os::drag_source_run. While that call
 * runs, the loop asks the single DragDropSource whether to go on. The source and drag_run share
 * g_drag_permitted: Escape clears it, and drag_run refuses to start until
 * drag_permission_set(true) is called.
 */
#include "framework/desktop/drag_data_object.h"

#include "framework/os/window/messages.h"

#include <string>
#include <utility>

namespace {

constexpr uint32_t FORMAT_TEXT = 1;
constexpr uint32_t FORMAT_UNICODETEXT = 13;
constexpr uint32_t FORMAT_HDROP = 15;
constexpr uint32_t DRAG_DATA_OBJECT_EFFECT_BITS
    = os::DROPEFFECT_COPY | os::DROPEFFECT_MOVE | os::DROPEFFECT_LINK;

bool g_drag_permitted = true;

// Writes the lowest byte first whatever the host's byte order: 20 becomes 14 00 00 00 in hex.
void append32(String& out, uint32_t value)
{
    const uint8_t bytes[4]
        = { uint8_t(value), uint8_t(value >> 8), uint8_t(value >> 16), uint8_t(value >> 24) };
    out.append_bytes(bytes, 4);
}

} // namespace

// ---- DragDataObject -----------------------------------------------------------------------------------

DragFormat* DragDataObject::format_find(uint32_t format)
{
    for (int32_t i = 0; i < formats.count(); ++i)
        if (formats.at(i)->format == format)
            return formats.at(i);
    return nullptr;
}

const DragFormat* DragDataObject::format_find(uint32_t format) const
{
    return const_cast<DragDataObject*>(this)->format_find(format);
}

DragFormat* DragDataObject::format_add(uint32_t format, const String& bytes, bool wide)
{
    DragFormat* entry = format_new();
    entry->format = format;
    entry->data = bytes;
    entry->wide = wide;
    return entry;
}

DragFormat* DragDataObject::format_new()
{
    return formats.add(DragFormat {});
}

bool DragDataObject::data_get(uint32_t format, String& out) const
{
    // Emptied before the lookup, so a format that is not offered leaves `out` empty. `out` must
    // not be an entry's own data, which this would wipe.
    out.clear();
    const DragFormat* entry = format_find(format);
    if (!entry)
        return false;
    switch (format) {
    case FORMAT_HDROP:
        // Five 32-bit values make up the 20 bytes of DRAG_FILE_LIST_HEADER: offset, x, y,
        // non-client flag, wide flag. The offset has to change with any field added here.
        append32(out, uint32_t(DRAG_FILE_LIST_HEADER)); // where the names start
        append32(out, 0); // the drop point
        append32(out, 0);
        append32(out, 1); // non-client point
        append32(out, entry->wide ? 1 : 0);
        out.append(entry->data);
        break;
    case FORMAT_TEXT:
        out = entry->data;
        out.append_bytes("", 1);
        break;
    case FORMAT_UNICODETEXT:
        out = entry->data;
        out.append_bytes("\0", 2);
        break;
    default:
        out = entry->data;
        break;
    }
    return true;
}

// ---- The drag source ------------------------------------------------------------------------------------

int32_t DragDropSource::query_continue(bool escape_pressed, uint32_t key_state)
{
    // Tested before the buttons, so Escape pressed as the button is let go cancels instead of
    // dropping.
    if (escape_pressed) {
        cancelled = true;
        drag_permission_set(false);
        return os::DRAGDROP_S_CANCEL;
    }
    if ((key_state & (os::MK_LBUTTON | os::MK_RBUTTON)) == 0)
        return os::DRAGDROP_S_DROP;
    return os::DRAG_CONTINUE;
}

int32_t DragDropSource::give_feedback(uint32_t) const
{
    return DRAGDROP_S_USEDEFAULTCURSORS;
}

DragDropSource& drag_drop_source_get()
{
    static DragDropSource source;
    return source;
}

bool drag_permission_get()
{
    return g_drag_permitted;
}

void drag_permission_set(bool allowed)
{
    g_drag_permitted = allowed;
}

bool drag_run(DragDataObject& object)
{
    const uint32_t allowed = object.allowed_effects & DRAG_DATA_OBJECT_EFFECT_BITS;
    if (allowed == 0 || object.formats.count() == 0 || os::drag_source_is_running() || !drag_permission_get())
        return false;
    try {
        std::vector<os::ClipboardItem> items;
        items.reserve(size_t(object.formats.count()));
        for (int32_t i = 0; i < object.formats.count(); ++i) {
            const uint32_t format = object.formats.at(i)->format;
            // format_find returns the first entry of a format, so a different pointer means that
            // this one is a duplicate.
            if (object.format_find(format) != object.formats.at(i))
                continue; // a later entry of a format is never read
            String bytes;
            object.data_get(format, bytes);
            items.push_back(os::ClipboardItem { format, std::string(bytes.data(), size_t(bytes.length())) });
        }
        os::DragImage image;
        // The pixel count has to match the size exactly; otherwise the drag runs without an image.
        const bool has_image = object.image_size.width > 0 && object.image_size.height > 0
            && object.image_pixels.size()
                == size_t(object.image_size.width) * size_t(object.image_size.height);
        if (has_image) {
            image.size = os::Size { object.image_size.width, object.image_size.height };
            image.pixels = object.image_pixels;
            const Point& spot = object.image_hot_spot;
            // Fractions apply only while both coordinates are unset: a 32 x 20 image at 0.5 and
            // 0.5 gives (16, 10). The conversion cuts off any remainder.
            image.hot_spot = spot.x == DRAG_HOT_SPOT_UNSET && spot.y == DRAG_HOT_SPOT_UNSET
                ? os::Point { int32_t(float(image.size.width) * object.hot_spot_fraction_x),
                      int32_t(float(image.size.height) * object.hot_spot_fraction_y) }
                : os::Point { spot.x, spot.y };
        }
        DragDropSource& source = drag_drop_source_get();
        source.cancelled = false;
        uint32_t effect = os::DROPEFFECT_NONE;
        const int32_t result
            = os::drag_source_run(items, allowed, effect, has_image ? &image : nullptr, &source);
        // Overwrites the effects offered. If the result is 0, drag_run refuses the same object
        // until the caller sets allowed_effects again. An exception before this line leaves them
        // as they were.
        object.allowed_effects = effect;
        return result == os::DRAGDROP_S_DROP;
    } catch (...) {
        return false;
    }
}
