#pragma once
// A laid-out page kept as a list of drawing items rather than pixels: help pages and print previews
// are laid out once and replayed on the screen, a printer or a scaled preview, and the text a user
// selects is taken back out of the same items.
//
// Text items carry narrow text (the ANSI code page) in an inclusive rectangle; fonts are made on the
// target context from the item's FontSpec.

#include "framework/core/geometry.h"
#include "framework/core/string.h"
#include "framework/drawing/brush.h"
#include "framework/drawing/color.h"
#include "framework/drawing/font_spec.h"
#include "framework/drawing/pen.h"
#include "framework/os/drawing/gdi_handles.h"

#include <cstdint>
#include <string>
#include <vector>

class Canvas;

enum DrawItemKind : int32_t {
    DRAW_FONT = 1,
    DRAW_BACKGROUND = 2,
    DRAW_TEXT_COLOR = 3,
    DRAW_PEN = 4,
    DRAW_BRUSH = 5,
    DRAW_LINE_BREAK = 8,
    DRAW_TAB = 9,
    DRAW_TEXT = 100,
    DRAW_BITMAP = 101,
    DRAW_LINE = 102,
    DRAW_RECT_OUTLINE = 103,
    DRAW_RECT = 104,
    DRAW_ELLIPSE_OUTLINE = 105,
    DRAW_ELLIPSE = 106,
    DRAW_FILL = 107,
    DRAW_BULLET = 108,
    DRAW_TEXT_JUSTIFIED = 109,
};

// Text flags of text items: horizontal alignment in the rectangle.
inline constexpr int32_t DRAW_TEXT_CENTRE = 0x8;
inline constexpr int32_t DRAW_TEXT_RIGHT = 0x10;

struct DrawItem {
    String text;
    FontSpec font; // font items
    int32_t kind = 0;
    Rect rect;
    int32_t text_flags = 0;
    PenSpec pen;
    Color color;
    BrushSpec brush;       // brush items; a pattern brush's packed DIB is `brush_pattern`
    String brush_pattern;
    String dib;                  // bitmap items: a packed DIB
    std::vector<int32_t> widths; // per-character advances, empty unless laid out explicitly
};

// A place in the text of an item.
struct DrawPosition {
    int32_t item = -1;
    int32_t offset = 0;
};

class RecordedDrawing {
public:
    RecordedDrawing() { clear(); }

    // Removes every item; the defaults: "Arial" 10 points, black text, no background, no strict clipping.
    void clear();
    void item_add(const DrawItem& item) { m_items.push_back(item); }
    // Appends a font item unless the last font item holds the same FontSpec.
    void font_add(const FontSpec& font);
    const DrawItem* last_item_of_kind(int32_t kind) const;
    int32_t item_count() const { return int32_t(m_items.size()); }
    const DrawItem& item_get(int32_t index) const { return m_items[size_t(index)]; }

    Point offset;
    FontSpec default_font;
    PenSpec default_pen;
    BrushSpec default_brush;
    Color default_text_color;
    Color default_background { Color::NONE };
    bool strict_clipping = false;

    // Replays the items on the canvas's context.
    void play(Canvas* canvas);
    // How many fonts the last replay made and selected (the first one included).
    int32_t font_selections_get() const { return m_font_selections; }

    // Appends the text of the items meeting the rectangle.
    void text_in_rect_get(const Rect& rect, std::string& text) const;
    // The text between two positions, in reading order; false unless both have items.
    bool selection_text_get(DrawPosition start, DrawPosition end, std::string& text) const;
    // Appends one line per top of the text items overlapping the vertical range.
    void lines_in_range_get(int32_t top, int32_t bottom, std::vector<std::string>& lines) const;
    // Puts two positions in reading order; false when either has no item.
    bool positions_order(DrawPosition& a, DrawPosition& b) const;

private:
    bool is_item(int32_t index) const { return index >= 0 && index < int32_t(m_items.size()); }

    std::vector<DrawItem> m_items;
    int32_t m_font_selections = 0;
};
