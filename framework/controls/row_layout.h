#pragma once
// The row layout engine: a list of controls, each with a word of layout flags, poured into rows that
// fill a rectangle. The engine measures the controls (preferred width, maximum width, height for a
// width), breaks rows where the flags ask or where the controls no longer fit, shares out the spare
// width and height, honours width groups, indents, stacked controls, splitters and a right-aligned row
// of buttons, and sets each control's rectangle and its hidden and shown state. It answers the height
// the content needs, so a window can fit itself to it.
//
// The entry points are Window members (Window::arrange_rows and its wrappers, row_layout.cpp).

#include "framework/containers/element_traits.h"
#include "framework/containers/flat_vector.h"
#include "framework/core/geometry.h"

#include <cstdint>
#include <initializer_list>
#include <vector>

class Control;
class Window;

// One entry of a layout list: the control and its layout flags (ROW_...).
struct ControlPosition {
    Control* control = nullptr;
    uint32_t flags = 0;
};

CONTAINER_ELEMENT_NAME(ControlPosition, "struct ControlPosition");

using ControlPositionList = FlatVector<ControlPosition>;

// Appends entries up to (not including) the first null control.
void control_positions_add_many(ControlPositionList& list, std::initializer_list<ControlPosition> entries);

// Layout flags of an entry.
inline constexpr uint32_t ROW_NO_ATTACH = 0x1;
inline constexpr uint32_t ROW_HIDE = 0x2;
inline constexpr uint32_t ROW_NO_GAP_BEFORE = 0x4;
inline constexpr uint32_t ROW_NO_ROW_GAP = 0x8;
inline constexpr uint32_t ROW_NO_GAP_BEFORE_END = 0x10;
inline constexpr uint32_t ROW_NO_ROW_GAP_END = 0x20;
inline constexpr uint32_t ROW_NO_WRAP = 0x40;
inline constexpr uint32_t ROW_CENTER = 0x80;
inline constexpr uint32_t ROW_CENTER_VERTICAL = 0x100;
inline constexpr uint32_t ROW_KEEP_HIDDEN_STATE = 0x1000;
inline constexpr uint32_t ROW_RESTART_POINT = 0x4000;
inline constexpr uint32_t ROW_WIDTH_GROUP_MASK = 0x70000;
inline constexpr uint32_t ROW_KEEP_PREFERRED = 0x100000;
inline constexpr uint32_t ROW_NEW = 0x400000;
inline constexpr uint32_t ROW_SKIP = 0x800000;
inline constexpr uint32_t ROW_FIXED_WIDTH = 0x1000000;
inline constexpr uint32_t ROW_FIXED_HEIGHT = 0x2000000;
inline constexpr uint32_t ROW_STRETCH_VERTICAL = 0x4000000;
inline constexpr uint32_t ROW_INDENT = 0x8000000;
inline constexpr uint32_t ROW_STACKED = 0x10000000;
inline constexpr uint32_t ROW_RESTART_DROPS_KEEP = 0x20000000;
inline constexpr uint32_t ROW_ALWAYS_STRETCHES = 0x40000000;
inline constexpr uint32_t ROW_COLLECT_BUTTONS = 0x80000000;

inline constexpr uint32_t row_width_group(int32_t group)
{
    return uint32_t(group & 7) << 16;
}

// Flags of the engine itself.
inline constexpr uint32_t ARRANGE_NO_ATTACH = 0x1;
inline constexpr uint32_t ARRANGE_HIDE = 0x2;
inline constexpr uint32_t ARRANGE_NO_GAP_BEFORE = 0x4; // the window wrapper: no left and right margin
inline constexpr uint32_t ARRANGE_NO_ROW_GAP = 0x8; // the window wrapper: no top margin
inline constexpr uint32_t ARRANGE_NO_WRAP = 0x40;
inline constexpr uint32_t ARRANGE_GROW_WINDOW = 0x200;
inline constexpr uint32_t ARRANGE_FIT_WINDOW = 0x400;
inline constexpr uint32_t ARRANGE_NO_STRETCH = 0x800;
inline constexpr uint32_t ARRANGE_KEEP_HIDDEN_STATES = 0x1000;
inline constexpr uint32_t ARRANGE_SPREAD = 0x2000;
inline constexpr uint32_t ARRANGE_NO_LAST_GAP = 0x80000;
inline constexpr uint32_t ARRANGE_MEASURE = 0x200000;

inline constexpr int32_t ROW_WIDTH_UNLIMITED = 0x7fffffff;
inline constexpr int32_t ROW_WIDTH_UNASSIGNED = int32_t(0x80000000);

// One placed control.
struct ArrangeControlsEntity {
    Control* control = nullptr;
    uint32_t flags = 0;
    int32_t gap_before = 0;
    int32_t indent = 0;
    int32_t width_preferred = 0;
    int32_t width_maximum = ROW_WIDTH_UNLIMITED;
    int32_t width = ROW_WIDTH_UNASSIGNED;
    int32_t height = 0;
    int32_t width_group = -1;
    bool stretches = true;
    int32_t above = -1; // a stacked entity: the index of the entity it goes below
    Rect rect; // placement result
};

// One row.
struct ArrangeControlsRow {
    std::vector<ArrangeControlsEntity> entities;
    Control* splitter = nullptr;
    int32_t height = 0;
    int32_t gap_below = 0;
    uint32_t flags = 0;
    bool stretches = false;
};

// Makes the collected buttons one row inside the rectangle (alignment 96 left, 97 centred, 98 right),
// keeping their tops and bottoms; hidden buttons are left out. Nothing moves when no visible button has
// text or when the row is wider than the rectangle.
void buttons_row_align(
    int32_t alignment, const Rect& rect, Window& window, const std::vector<Control*>& buttons);
