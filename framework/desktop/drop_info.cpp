/*
 * Tracks a drag over a window, moves dragged bytes between drop data, storage media and Strings,
 * and sets up the folder chooser. DropInfo keeps only a borrowed pointer to the drop data, so its
 * queries are valid between set and the end of the drop target's call. Its data_get goes through
 * data_object_get, which wraps the bytes in a memory medium and lets medium_to_string copy them
 * out. The folder callback is independent of the drag code and keeps no state between messages.
 */
#include "framework/desktop/drop_info.h"

#include "framework/drawing/window_wrappers.h"
#include "framework/os/window/drop.h"
#include "framework/os/window/window_system.h"

#include <algorithm>
#include <cstring>
#include <string>

// Lets go of both borrowed pointers, after which format_available and data_get return false and
// effect_set stores nothing. drop_effect and drop_rect keep their last values until set writes
// them.
void DropInfo::reset()
{
    data_object = nullptr;
    position = Point { DROP_POSITION_UNKNOWN, DROP_POSITION_UNKNOWN };
    index = -1;
    effect = nullptr;
    allowed = true;
}

uint32_t DropInfo::effect_set(uint32_t value)
{
    if (effect != nullptr)
        *effect = value;
    return value;
}

bool DropInfo::format_available(uint32_t format) const
{
    if (data_object == nullptr || format == 0)
        return false;
    const std::vector<uint32_t>& formats = data_object->formats();
    // The limit applies to this search alone: data_get asks the data object directly, whatever the
    // format's place in the list.
    const size_t n = std::min(formats.size(), size_t(DROP_FORMATS_MAX));
    for (size_t i = 0; i < n; ++i)
        if (formats[i] == format)
            return true;
    return false;
}

bool DropInfo::data_get(uint32_t format, String& out) const
{
    return data_object_get(data_object, format, out);
}

void DropInfo::set(uint32_t effect_value, const Rect& rect, const os::DropData* data)
{
    drop_effect = effect_value;
    drop_rect = rect;
    data_object = data;
}

bool data_object_get(const os::DropData* data_object, uint32_t format, String& out)
{
    if (data_object == nullptr || format == 0)
        return false;
    // An absent format differs from one with no bytes: the first returns false and leaves `out`
    // untouched, the second returns true.
    const std::optional<std::string> bytes = data_object->get(format);
    if (!bytes)
        return false;
    StorageMedium medium;
    medium.kind = MEDIUM_MEMORY;
    out.empty();
    if (!bytes->empty())
        std::memcpy(medium.bytes.set_length(int32_t(bytes->size())), bytes->data(), bytes->size());
    return medium_to_string(medium, out);
}

bool medium_to_string(const StorageMedium& medium, String& out)
{
    if (medium.kind != MEDIUM_MEMORY && medium.kind != MEDIUM_STREAM)
        return false;
    out.empty();
    if (medium.bytes.length() > 0)
        std::memcpy(
            out.set_length(medium.bytes.length()), medium.bytes.data(), size_t(medium.bytes.length()));
    return true;
}

bool medium_from_string(StorageMedium& medium, const String& data)
{
    // `kind` is both input and output, so the accepted kinds are saved before it is overwritten.
    // Accepting 5 (memory and stream) gives 1, accepting 4 gives 4, and accepting 2 gives 0 and
    // false.
    const uint32_t acceptable = medium.kind;
    medium.bytes.empty();
    if ((acceptable & (MEDIUM_MEMORY | MEDIUM_STREAM)) == 0) {
        medium.kind = MEDIUM_NONE;
        return false;
    }
    medium.kind = (acceptable & MEDIUM_MEMORY) != 0 ? MEDIUM_MEMORY : MEDIUM_STREAM;
    if (data.length() > 0)
        std::memcpy(medium.bytes.set_length(data.length()), data.data(), size_t(data.length()));
    return true;
}

// ---- Folder chooser set-up -------------------------------------------------------------------------------

namespace {

constexpr uint32_t WS_EX_CONTEXTHELP = 0x400; // the caption's help button

} // namespace

intptr_t folder_browse_callback(
    os::WindowHandle dialog, uint32_t message, intptr_t, const FolderBrowseRequest* request)
{
    if (message != FOLDER_BROWSE_INITIALIZED || !request || !os::window_is_valid(dialog))
        return 0;
    const bool wide = (request->flags & FOLDER_BROWSE_WIDE) != 0;
    // A narrow instruction with a known code page is the only one set here; in the other cases the
    // dialog keeps its text.
    if (request->code_page != 0 && !wide) {
        // The child that shows the instruction (by its text), else the usual instruction control.
        int32_t id = FOLDER_BROWSE_INSTRUCTION_ID;
        for (os::WindowHandle child : os::window_children_get(dialog)) {
            String text;
            wnd::window_text_get(text, child);
            // Matching by text finds the control whatever its id. The first match wins, and with
            // none the fixed id above is used.
            if (text.equals(request->instruction)) {
                id = wnd::window_id_get(child);
                break;
            }
        }
        wnd::dialog_item_text_set_in_code_page(dialog, id, request->instruction, int(request->code_page));
    }
    wnd::window_style_change(dialog, 0, 0x2000);
    wnd::window_exstyle_change(dialog, 0, WS_EX_CONTEXTHELP);
    // The path travels as a zero-terminated copy: the receiver reads up to the terminator.
    if (wide) {
        // The pointer sent is good only until this block ends, so the receiver must not keep it.
        const std::u16string path(
            request->initial_folder.data_wide(), size_t(request->initial_folder.length_wide()));
        os::message_send(dialog, FOLDER_BROWSE_SELECT_WIDE, 1, os::LParam(path.c_str()));
    } else {
        const std::string path(request->initial_folder.data(), size_t(request->initial_folder.length()));
        os::message_send(dialog, FOLDER_BROWSE_SELECT, 1, os::LParam(path.c_str()));
    }
    return 0;
}
