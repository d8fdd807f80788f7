#pragma once
// A laid-out page kept as a list of drawing items rather than pixels: help pages and print previews
// are laid out once and replayed on the screen, a printer or a scaled preview, and the text a user
// selects is taken back out of the same items.
//
// Text items carry narrow text (the ANSI code page) or UTF-16 text in an inclusive rectangle; fonts are
// made on the target context from the item's FontSpec.
//
// A layout records the list through the `_add` operations: each appends one item at the end and
// returns it (items keep their address while the list lives), so that the caller can fill in what
// it learns later, a run's link number or a cell's background. The help layout and the rendition view
// know the list as ArtifactList or Rendition and its items as Artifacts: the names below say so.

#include "framework/containers/deque.h"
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
    DRAW_NOTHING = 0, // skipped (a cell background that got no colour)
    DRAW_FONT = 1,
    DRAW_BACKGROUND = 2,
    DRAW_TEXT_COLOR = 3,
    DRAW_PEN = 4,
    DRAW_BRUSH = 5,
    DRAW_KEEP_ON = 6, // keep together from here (a marker, not drawn)
    DRAW_KEEP_OFF = 7,
    DRAW_LINE_BREAK = 8, // end of a paragraph, or of the last cell of a table row
    DRAW_TAB = 9, // end of a table cell that is not the last of its row
    DRAW_TEXT = 100,
    DRAW_BITMAP = 101,
    DRAW_LINE = 102,
    DRAW_RECT_OUTLINE = 103,
    DRAW_RECT = 104,
    DRAW_ELLIPSE_OUTLINE = 105,
    DRAW_ELLIPSE = 106,
    DRAW_FILL = 107,
    DRAW_BULLET = 108,
    DRAW_TEXT_JUSTIFIED = 109, // text fitted to its rectangle's width when painted
};
using ArtifactKind = DrawItemKind;

// Text flags of text items: horizontal alignment in the rectangle.
inline constexpr int32_t DRAW_TEXT_CENTRE = 0x8;
inline constexpr int32_t DRAW_TEXT_RIGHT = 0x10;
// Item flags: a text run recorded by text_add.
inline constexpr uint8_t DRAW_ITEM_RECORDED_TEXT = 0x1;
// The right edge of an item that is not there.
inline constexpr int32_t DRAW_NO_RIGHT_EDGE = 0x7FFFFFFF;

struct DrawItem {
    String text; // narrow; for a UTF-16 item the same characters unit for unit, '?' where the ANSI code
                 // page has none, so that selections, searches and positions read it as before
    std::u16string wide; // a UTF-16 item's text, which is what is drawn; empty for a narrow item
    FontSpec font; // font items
    int32_t kind = 0;
    Rect rect;
    int32_t text_flags = 0;
    PenSpec pen;
    Color color;
    BrushSpec brush; // brush items; a pattern brush's packed DIB is `brush_pattern`
    String brush_pattern;
    String dib; // bitmap items: a packed DIB
    std::vector<int32_t> widths; // per-character advances, empty unless laid out explicitly
    int32_t link = 1; // the hyperlink a text run belongs to; 1 when none
    uint8_t flags = 0; // DRAW_ITEM_ flags

    // One advance per byte of the text (per unit of a UTF-16 item), copied from `advances`; none
    // (empty) without advances or text.
    void widths_set(const int32_t* advances);
    bool is_wide() const { return !wide.empty(); }
};
CONTAINER_ELEMENT_NAME(DrawItem, "Artifact");
using Artifact = DrawItem;

// A place in the text of an item.
struct DrawPosition {
    int32_t item = -1;
    int32_t offset = 0;
};

class RecordedDrawing {
public:
    RecordedDrawing() { clear(); }

    // Removes every item and zeroes the content bottom and the extent; the defaults: "Arial" 10 points,
    // black text, no background, no strict clipping.
    void clear();
    DrawItem* item_add(const DrawItem& item) { return m_items.add(item); }
    // The most recent item of the kind, or null.
    DrawItem* last_of_kind(int32_t kind);
    const DrawItem* last_of_kind(int32_t kind) const
    {
        return const_cast<RecordedDrawing*>(this)->last_of_kind(kind);
    }
    int32_t item_count() const { return m_items.count(); }
    // A bad index is a fatal error.
    const DrawItem& item_get(int32_t index) const { return *const_cast<Deque<DrawItem>&>(m_items).at(index); }
    DrawItem& item_get(int32_t index) { return *m_items.at(index); }
    // The right coordinate of the item's rectangle; DRAW_NO_RIGHT_EDGE for an index outside the list.
    int32_t right_edge_get(int32_t index) const;

    // ---- Recording (recorded_drawing_record.cpp) ----
    // A new item of the kind, without a rectangle.
    DrawItem* artifact_add(int32_t kind);
    // A new item with the rectangle; the content bottom grows to the rectangle's bottom.
    DrawItem* shape_add(int32_t kind, const Rect& rect);
    // A text run of `length` bytes (TEXT_LENGTH_TO_TERMINATOR: up to the terminating zero) with its
    // advances (may be null) and text_draw flags; null, recording nothing, for an empty text.
    DrawItem* text_add(
        const Rect& rect, const char* text, int32_t length, const int32_t* advances, int32_t text_flags);
    // A text run of `length` UTF-16 units (TEXT_LENGTH_TO_TERMINATOR: up to the terminating zero), drawn
    // as UTF-16; its narrow text is the ANSI code page's counterpart of each unit. Null, recording
    // nothing, for an empty text.
    DrawItem* text_add_wide(
        const Rect& rect, const char16_t* text, int32_t length, const int32_t* advances, int32_t text_flags);
    // A packed DIB stretched into the rectangle.
    DrawItem* image_add(const Rect& rect, const String& packed_dib);
    DrawItem* line_add(const Rect& rect) { return shape_add(DRAW_LINE, rect); }
    DrawItem* rectangle_add(const Rect& rect) { return shape_add(DRAW_RECT_OUTLINE, rect); }
    DrawItem* block_add(const Rect& rect) { return shape_add(DRAW_RECT, rect); }
    DrawItem* ellipse_add(const Rect& rect) { return shape_add(DRAW_ELLIPSE_OUTLINE, rect); }
    DrawItem* oval_add(const Rect& rect) { return shape_add(DRAW_ELLIPSE, rect); }
    DrawItem* circle_add(Point centre, int32_t radius);
    DrawItem* disk_add(Point centre, int32_t radius);
    DrawItem* fill_add(const Rect& rect, Color color);
    DrawItem* bullet_add(const Rect& rect, Color color);
    // Null, recording nothing, when the most recent font item holds an equal FontSpec.
    DrawItem* font_add(const FontSpec& font);
    DrawItem* background_color_add(Color color);
    DrawItem* text_color_add(Color color);
    DrawItem* pen_add(int32_t style, Color color, int32_t width);
    DrawItem* brush_add(int32_t kind, Color color);
    DrawItem* pattern_brush_add(const String& packed_dib);
    DrawItem* keep_add(bool on) { return artifact_add(on ? DRAW_KEEP_ON : DRAW_KEEP_OFF); }
    DrawItem* paragraph_end_add() { return artifact_add(DRAW_LINE_BREAK); }
    DrawItem* cell_end_add() { return artifact_add(DRAW_TAB); }

    Point offset;
    // The largest bottom of the rectangles recorded since the list was cleared; 0 when cleared.
    int32_t content_bottom = 0;
    // Kept for the layout that owns the list; zeroed by clear.
    int32_t extent = 0;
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
    bool is_item(int32_t index) const { return index >= 0 && index < m_items.count(); }

    Deque<DrawItem> m_items;
    int32_t m_font_selections = 0;
};
using ArtifactList = RecordedDrawing;
using Rendition = RecordedDrawing;

// Brush descriptions of kind 0 never differ; of the pattern kind they differ by their pattern bytes;
// of the other kinds by their colours.
bool brush_specs_differ(
    const BrushSpec& a, const String& pattern_a, const BrushSpec& b, const String& pattern_b);

// ---- Hit testing laid-out items (recorded_drawing_hit.cpp) ----

enum LayoutHitDirection : int32_t {
    LAYOUT_HIT_EXACT = 0, // only an item under the point
    LAYOUT_HIT_FORWARD = 1, // else the nearest item after the point
    LAYOUT_HIT_BACKWARD = 2, // else the nearest item before it
};

struct LayoutHit {
    int32_t index = -1;
    const DrawItem* item = nullptr;
    int32_t character = 0; // within a text run
    int32_t offset = 0; // of that character from the item's left edge
};

// The drawn item (kind 100 or above; with text_only, kinds 100 and 109) under the point, else the
// nearest in the direction: on the point's rows the horizontal distance counts, elsewhere the vertical
// distance times 256. Forward keeps the first of equally near items, backward the last. A point in
// a text run gives the character under it (backward: the place after it), or the run's end past its
// advances; an item reached backward from outside gives its end. False when none is found.
bool layout_item_hit_test(
    const RecordedDrawing& items, Point point, int32_t direction, bool text_only, LayoutHit* hit);
