#pragma once
// The state of a drag over one of our windows, and the conversions between the dragged data and a
// String. The window's drop target keeps a DropInfo while a drag is over it; its handlers ask which
// formats the data offers and fetch them. A drag source fills a storage medium from a String.
// Also the set-up callback of the folder chooser: when the dialog is ready it is given its instruction
// text and the folder to select.

#include "framework/core/geometry.h"
#include "framework/core/string.h"
#include "framework/os/types.h"

#include <cstdint>

namespace os {
class DropData;
}

inline constexpr int32_t DROP_POSITION_UNKNOWN = INT32_MIN;
// Only this many of the offered formats are looked at.
inline constexpr int32_t DROP_FORMATS_MAX = 100;

struct DropInfo {
    const os::DropData* data_object = nullptr; // borrowed from the drop target's call
    Point position { DROP_POSITION_UNKNOWN, DROP_POSITION_UNKNOWN };
    int32_t index = -1;
    uint32_t* effect = nullptr;
    bool allowed = true;
    uint32_t drop_effect = 0;
    Rect drop_rect;

    void reset();
    // Stores the effect through `effect` when there is one; returns the value.
    uint32_t effect_set(uint32_t value);
    // False without data or for format 0; only the first DROP_FORMATS_MAX formats are looked at.
    bool format_available(uint32_t format) const;
    bool data_get(uint32_t format, String& out) const;
    // The values of the current drop.
    void set(uint32_t effect_value, const Rect& rect, const os::DropData* data);
};

bool data_object_get(const os::DropData* data_object, uint32_t format, String& out);

// A storage medium: the bytes of one format, in a memory block or a stream.
inline constexpr uint32_t MEDIUM_NONE = 0;
inline constexpr uint32_t MEDIUM_MEMORY = 1;
inline constexpr uint32_t MEDIUM_STREAM = 4;

struct StorageMedium {
    uint32_t kind = MEDIUM_NONE; // before medium_from_string: the acceptable kinds
    String bytes;
};

bool medium_to_string(const StorageMedium& medium, String& out);
// Memory when acceptable, else a stream; kind 0 and false when neither is.
bool medium_from_string(StorageMedium& medium, const String& data);

// ---- Folder chooser set-up -------------------------------------------------------------------------------

// What the folder chooser hands its set-up callback.
inline constexpr uint32_t FOLDER_BROWSE_WIDE = 0x100000; // the dialog and the texts are UTF-16
inline constexpr uint32_t FOLDER_BROWSE_INITIALIZED = 1; // the dialog is ready
inline constexpr uint32_t FOLDER_BROWSE_SELECT = 0x466; // wParam TRUE, lParam the narrow path
inline constexpr uint32_t FOLDER_BROWSE_SELECT_WIDE = 0x467; // wParam TRUE, lParam the UTF-16 path
inline constexpr int32_t FOLDER_BROWSE_INSTRUCTION_ID = 14146;

struct FolderBrowseRequest {
    uint32_t code_page = 0; // of `instruction`; 0 leaves the dialog's text as it is
    String instruction; // narrow
    uint32_t flags = 0;
    String initial_folder; // narrow, or UTF-16 with FOLDER_BROWSE_WIDE
};

// Acts only when the dialog is ready: shows the instruction in its own code page, takes away the
// context-help button and selects the initial folder. Always 0.
intptr_t folder_browse_callback(
    os::WindowHandle dialog, uint32_t message, intptr_t parameter, const FolderBrowseRequest* request);
