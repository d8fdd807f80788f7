#pragma once
// The interface colour table: the 88 colours with which the framework paints its windows, controls,
// menus and captions. Each entry names its default colour, the system colour it matches, its name in
// the colour editor, its key in skin files, the boolean setting that must be on for the editor to
// offer it, and its flags. The table is constant.
//
// The current colour of each entry is kept beside the table. The skin layer, which holds each
// entry's full surface, installs its own store at start-up (`interface_color_store_install`); until
// then the current colours are kept here, starting at the defaults.

#include "framework/drawing/color.h"

#include <cstdint>

inline constexpr int32_t INTERFACE_COLOR_COUNT = 88;

// Entry flags.
inline constexpr uint32_t INTERFACE_COLOR_BACKGROUND = 0x1; // a full surface; otherwise a plain colour
inline constexpr uint32_t INTERFACE_COLOR_MATCH_WINDOW = 0x8; // "Match window background" / "text"
inline constexpr uint32_t INTERFACE_COLOR_MATCH_BUTTON = 0x20; // "Match button background" / "text"
inline constexpr uint32_t INTERFACE_COLOR_MATCH_DISABLED = 0x40; // "Match disabled background" / "text"
inline constexpr uint32_t INTERFACE_COLOR_DRAWER = 0x80; // the drawer/tabbed pair
inline constexpr uint32_t INTERFACE_COLOR_FIXED = 0x100; // not skinned, not listed

// Entries the drawing code names.
inline constexpr int32_t INTERFACE_COLOR_WINDOW_BACKGROUND = 0;
inline constexpr int32_t INTERFACE_COLOR_WINDOW_TEXT = 1;
inline constexpr int32_t INTERFACE_COLOR_FIXED_BLACK = 58;
inline constexpr int32_t INTERFACE_COLOR_FIXED_WHITE = 59;

struct InterfaceColorEntry {
    Color default_color;
    int32_t system_color = -1; // the system colour index it matches, or -1
    const char* display_name = nullptr; // null for the fixed entries
    const char* key = nullptr; // key in a skin's [Colors] section; null for the fixed entries
    int32_t required_setting = -1; // boolean setting that must be on to offer the entry, or -1
    uint32_t flags = 0;
};

// The entry for 0..87, null otherwise.
const InterfaceColorEntry* interface_color_entry_get(int32_t index);
// True when the colour editor lists the entry: not fixed, and its required setting (if any) is on.
bool interface_color_is_offered(int32_t index);

// Where the current colours are kept.
class InterfaceColorStore {
public:
    virtual ~InterfaceColorStore() = default;
    virtual Color current_get(int32_t index) = 0;
    virtual void current_set(int32_t index, Color color) = 0;
};
// The store is borrowed and must outlive its use; null goes back to the built-in one.
void interface_color_store_install(InterfaceColorStore* store);

// An entry's current colour; no colour for an index outside 0..87.
Color interface_color_get(int32_t index);
// Sets an entry's current colour; false for an index outside 0..87 or a fixed entry.
bool interface_color_set(int32_t index, Color color);
// Each entry with a system colour takes the colour the system gives for it.
void interface_colors_match_system();
// Every entry back to its default (the fixed entries never change).
void interface_colors_reset();
