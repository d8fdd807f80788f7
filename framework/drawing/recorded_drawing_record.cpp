// Recording a drawing list: every operation appends one item and hands it back.

#include "framework/core/code_page.h"
#include "framework/drawing/canvas.h"
#include "framework/drawing/recorded_drawing.h"

#include <algorithm>
#include <cstring>
#include <string>

// The count is taken from the narrow text, so the text has to be in place before this is called,
// and `advances` must hold at least that many values. A UTF-16 item's narrow text has one byte per
// unit, so the same count fits it.
void DrawItem::widths_set(const int32_t* advances)
{
    if (advances == nullptr || text.length() <= 0) {
        widths.clear();
        return;
    }
    widths.assign(advances, advances + text.length());
}

DrawItem* RecordedDrawing::artifact_add(int32_t kind)
{
    DrawItem* item = m_items.add_new();
    item->kind = kind;
    return item;
}

DrawItem* RecordedDrawing::shape_add(int32_t kind, const Rect& rect)
{
    DrawItem* item = artifact_add(kind);
    item->rect = rect;
    // Only ever grows: bottoms of 40, 90 and 60 recorded in that order leave it at 90.
    content_bottom = std::max(content_bottom, rect.bottom);
    return item;
}

DrawItem* RecordedDrawing::text_add(
    const Rect& rect, const char* text, int32_t length, const int32_t* advances, int32_t text_flags)
{
    // The sentinel is resolved before the emptiness test, and a null text counts as length 0
    // there. The limit keeps the conversion from size_t inside the int32_t range.
    if (length == TEXT_LENGTH_TO_TERMINATOR)
        length = text != nullptr ? int32_t(std::min(std::strlen(text), size_t(INT32_MAX - 1))) : 0;
    if (length <= 0 || text == nullptr)
        return nullptr;
    DrawItem* item = shape_add(DRAW_TEXT, rect);
    item->text.assign_bytes(text, length);
    item->widths_set(advances);
    item->flags |= DRAW_ITEM_RECORDED_TEXT;
    item->text_flags = text_flags;
    return item;
}

DrawItem* RecordedDrawing::text_add_wide(
    const Rect& rect, const char16_t* text, int32_t length, const int32_t* advances, int32_t text_flags)
{
    if (length == TEXT_LENGTH_TO_TERMINATOR && text != nullptr)
        length = int32_t(std::min(std::char_traits<char16_t>::length(text), size_t(INT32_MAX - 1)));
    if (length <= 0 || text == nullptr)
        return nullptr;
    DrawItem* item = shape_add(DRAW_TEXT, rect);
    item->wide.assign(text, size_t(length));
    // One narrow byte for each unit, even for the two halves of a surrogate pair, so that one
    // index serves `wide`, `text` and `widths` alike. widths_set below relies on this length.
    char* narrow = item->text.set_length(length);
    for (int32_t i = 0; i < length; ++i)
        (void)wide_char_to_char(text[i], narrow + i, ansi_code_page_get()); // '?' where it has none
    item->widths_set(advances);
    item->flags |= DRAW_ITEM_RECORDED_TEXT;
    item->text_flags = text_flags;
    return item;
}

DrawItem* RecordedDrawing::image_add(const Rect& rect, const String& packed_dib)
{
    DrawItem* item = shape_add(DRAW_BITMAP, rect);
    item->dib = packed_dib;
    return item;
}

DrawItem* RecordedDrawing::circle_add(Point centre, int32_t radius)
{
    // Rectangles include their right and bottom edges, so the box is 2 * radius + 1 wide: centre
    // 50 and radius 10 give 40 to 60, which is 21 columns.
    return ellipse_add(Rect(centre.x - radius, centre.y - radius, centre.x + radius, centre.y + radius));
}

DrawItem* RecordedDrawing::disk_add(Point centre, int32_t radius)
{
    return oval_add(Rect(centre.x - radius, centre.y - radius, centre.x + radius, centre.y + radius));
}

DrawItem* RecordedDrawing::fill_add(const Rect& rect, Color color)
{
    DrawItem* item = shape_add(DRAW_FILL, rect);
    item->color = color;
    return item;
}

DrawItem* RecordedDrawing::bullet_add(const Rect& rect, Color color)
{
    DrawItem* item = shape_add(DRAW_BULLET, rect);
    item->color = color;
    return item;
}

DrawItem* RecordedDrawing::font_add(const FontSpec& font)
{
    // Compares with the latest font item only: fonts A, A, B, A record A, B, A. The first font
    // after clear is recorded even if it equals `default_font`, because no font item exists yet.
    const DrawItem* last = last_of_kind(DRAW_FONT);
    if (last != nullptr && last->font == font)
        return nullptr;
    DrawItem* item = artifact_add(DRAW_FONT);
    item->font = font;
    return item;
}

DrawItem* RecordedDrawing::background_color_add(Color color)
{
    DrawItem* item = artifact_add(DRAW_BACKGROUND);
    item->color = color;
    return item;
}

DrawItem* RecordedDrawing::text_color_add(Color color)
{
    DrawItem* item = artifact_add(DRAW_TEXT_COLOR);
    item->color = color;
    return item;
}

DrawItem* RecordedDrawing::pen_add(int32_t style, Color color, int32_t width)
{
    DrawItem* item = artifact_add(DRAW_PEN);
    item->pen = PenSpec { style, color, width };
    return item;
}

DrawItem* RecordedDrawing::brush_add(int32_t kind, Color color)
{
    DrawItem* item = artifact_add(DRAW_BRUSH);
    item->brush.kind = kind;
    item->brush.color = color;
    return item;
}

DrawItem* RecordedDrawing::pattern_brush_add(const String& packed_dib)
{
    DrawItem* item = artifact_add(DRAW_BRUSH);
    // Pattern brushes are told apart by the bytes in `brush_pattern`, not by colour, so the colour
    // keeps its default.
    item->brush.kind = BRUSH_KIND_PATTERN;
    item->brush_pattern = packed_dib;
    return item;
}
