/*
 * Holds what a drop target knows about the drag over it and turns the dragged data into strings. A
 * query by format goes through data_object_get, which wraps the bytes in a memory medium and hands
 * that to medium_to_string. medium_from_string goes the other way. DropInfo only borrows the data
 * object and the effect pointer, so both must outlive their use here.
 */
#include "framework/drawing/drop_info.h"

#include "framework/os/window/drop.h"

#include <algorithm>
#include <cstring>

void DropInfo::reset()
{
    data_object = nullptr;
    position = Point { DROP_POSITION_UNKNOWN, DROP_POSITION_UNKNOWN };
    index = -1;
    effect = nullptr;
    allowed = true;
}

// Returns the value even when no effect pointer is set, so a caller can pass it straight on.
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
    const size_t n = std::min(formats.size(), size_t(DROP_FORMATS_MAX));
    for (size_t i = 0; i < n; ++i)
        if (formats[i] == format)
            return true;
    return false;
}

bool DropInfo::data_get(uint32_t format, String& out) const { return data_object_get(data_object, format, out); }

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
    const std::optional<std::string> bytes = data_object->get(format);
    if (!bytes)
        return false;
    StorageMedium medium;
    medium.kind = MEDIUM_MEMORY;
    // Emptied only once the data has been found, so out keeps its old text when the format is
    // missing.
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
        std::memcpy(out.set_length(medium.bytes.length()), medium.bytes.data(), size_t(medium.bytes.length()));
    return true;
}

// On entry medium.kind is a mask of the kinds the caller accepts; on return it is the one chosen.
// Memory wins when both are accepted.
bool medium_from_string(StorageMedium& medium, const String& data)
{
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
