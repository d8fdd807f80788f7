/*
 * Replays a recorded list of drawing items on a canvas and reads text back out of the same list.
 * Some items only change state (font, colours, pen, brush) and others draw with the state in
 * force, so the order of the list matters. Replay remembers what is requested and what is really
 * set in the device context, and applies a change only when an item that needs it is about to be
 * drawn. The text methods work on the recorded rectangles, without the scroll offset that replay
 * subtracts.
 */
#include "framework/drawing/recorded_drawing.h"

#include "framework/containers/flat_vector.h"
#include "framework/drawing/canvas.h"
#include "framework/drawing/font_data.h"
#include "framework/os/drawing/gdi.h"
#include "framework/os/drawing/gdi_constants.h"

#include <algorithm>
#include <cmath>
#include <cstring>
#include <memory>

namespace {

// A middle dot in the narrow Latin code pages, then a space; it stands for a drawn bullet in
// extracted text.
const char BULLET_TEXT[] = "\xB7 ";

bool same_pen(const PenSpec& a, const PenSpec& b)
{
    return a.style == b.style && a.width == b.width && a.color == b.color;
}

void text_item_draw(Canvas& canvas, const Rect& r, const DrawItem& item, const int32_t* advances)
{
    if (item.is_wide())
        canvas.text_draw_wide(
            r, item.wide.data(), uint32_t(item.text_flags), int32_t(item.wide.size()), advances);
    else
        canvas.text_draw(r, item.text.data(), uint32_t(item.text_flags), item.text.length(), advances);
}

// How many characters of an item's text its widths cover, with their left edges.
int32_t laid_out_count(const DrawItem& item)
{
    // Widths and text may differ in length: 3 widths for 5 characters give 3, so a walk over the
    // count stays inside both.
    return int32_t(std::min(item.widths.size(), size_t(item.text.length())));
}

bool is_text(int32_t kind)
{
    return kind == DRAW_TEXT || kind == DRAW_TEXT_JUSTIFIED;
}

bool rects_meet(const Rect& a, const Rect& b)
{
    // Edges count as part of the rectangles, so one that ends at 10 meets one that starts at 10.
    return a.left <= b.right && b.left <= a.right && a.top <= b.bottom && b.top <= a.bottom;
}

} // namespace

void RecordedDrawing::clear()
{
    m_items.clear();
    offset = Point {};
    content_bottom = 0;
    extent = 0;
    default_font = FontSpec {};
    default_font.face = String("Arial");
    default_font.size = 10;
    default_font.flags = 0;
    default_text_color = Color(0);
    default_background = Color(Color::NONE);
    strict_clipping = false;
}

DrawItem* RecordedDrawing::last_of_kind(int32_t kind)
{
    // Searches from the end, so the item found is the most recently recorded of its kind; null
    // when there is none.
    for (int32_t i = m_items.count() - 1; i >= 0; --i)
        if (m_items.at(i)->kind == kind)
            return m_items.at(i);
    return nullptr;
}

int32_t RecordedDrawing::right_edge_get(int32_t index) const
{
    // An index that names no item gives the DRAW_NO_RIGHT_EDGE marker instead of a coordinate.
    return is_item(index) ? item_get(index).rect.right : DRAW_NO_RIGHT_EDGE;
}

bool brush_specs_differ(
    const BrushSpec& a, const String& pattern_a, const BrushSpec& b, const String& pattern_b)
{
    // Only the fields that matter for the kind are compared: two null brushes are equal whatever
    // their colours, and pattern brushes are compared by the pattern's content, not by the pointer
    // in the spec.
    if (a.kind != b.kind)
        return true;
    if (a.kind == BRUSH_KIND_NULL)
        return false;
    if (a.kind == BRUSH_KIND_PATTERN)
        return !(pattern_a == pattern_b);
    return a.color != b.color;
}

void RecordedDrawing::play(Canvas* canvas)
{
    // Counts the font pushes of one replay: one for the defaults plus one for each real change. It
    // is reset before the early return, so a replay that draws nothing leaves 0.
    m_font_selections = 0;
    if (canvas == nullptr || m_items.count() == 0 || os::is_null(canvas->hdc_get()))
        return;
    const os::DeviceContextHandle dc = canvas->hdc_get();

    // 1. The defaults, requested and selected.
    os::stretch_mode_set(dc, os::HALFTONE);
    // Each setting exists twice: "requested" follows the state items, "current" mirrors the device
    // context. A run of state items with no drawing between them therefore costs nothing, and code
    // that changes the context directly must put it back or the mirror no longer holds.
    FontSpec font_requested = default_font;
    FontSpec font_current = default_font;
    PenSpec pen_requested = default_pen;
    PenSpec pen_current = default_pen;
    BrushSpec brush_requested = default_brush;
    BrushSpec brush_current = default_brush;
    String pattern_requested;
    String pattern_current;
    Color text_requested = default_text_color;
    Color background_requested = default_background;
    Color text_current(Color::NONE);
    Color background_current(0xFEFEFEFE); // neither a colour nor none: applied on first use
    auto pen = std::make_unique<Pen>();
    pen->from_spec(pen_current);
    auto brush = std::make_unique<Brush>();
    brush->from_spec(brush_current);
    // The previous pen and brush are kept to be selected again at the end, before the local ones
    // are destroyed.
    const os::ObjectHandle pen_before = os::object_select(dc, os::object_of(pen->handle_get()));
    const os::ObjectHandle brush_before = os::object_select(dc, os::object_of(brush->handle_get()));
    FontData* font = canvas->font_push(font_current, true);
    ++m_font_selections;

    auto font_apply = [&] {
        // The old font is popped before the new one is pushed, so the canvas never holds more than
        // one font of this replay. The pop is skipped when the last push gave no font.
        if (font_requested != font_current) {
            if (font != nullptr)
                canvas->font_pop();
            font = canvas->font_push(font_requested, true);
            font_current = font_requested;
            ++m_font_selections;
        }
        if (text_requested != text_current) {
            os::text_color_set(dc, text_requested.value());
            text_current = text_requested;
        }
        if (background_requested != background_current) {
            // No background colour means transparent text; any other value switches to opaque mode
            // and sets the colour behind the glyphs.
            if (background_requested.is_none()) {
                os::bk_mode_set(dc, os::TRANSPARENT);
            } else {
                os::bk_mode_set(dc, os::OPAQUE);
                os::bk_color_set(dc, background_requested.value());
            }
            background_current = background_requested;
        }
    };
    auto pen_apply = [&] {
        if (same_pen(pen_requested, pen_current))
            return;
        auto next = std::make_unique<Pen>();
        next->from_spec(pen_requested);
        // The new pen is selected while the old one still exists, because GDI does not delete an
        // object that is selected in a context.
        os::object_select(dc, os::object_of(next->handle_get()));
        pen = std::move(next); // the old pen is deleted once replaced in the context
        pen_current = pen_requested;
    };
    auto brush_apply = [&] {
        // The patterns are compared through the two strings, which hold the content that the specs
        // only point to.
        if (!brush_specs_differ(brush_requested, pattern_requested, brush_current, pattern_current))
            return;
        auto next = std::make_unique<Brush>();
        next->from_spec(brush_requested);
        os::object_select(dc, os::object_of(next->handle_get()));
        brush = std::move(next);
        brush_current = brush_requested;
        pattern_current = pattern_requested;
    };
    font_apply();

    // 2. The vertical range that is drawn.
    os::Rect clip;
    const bool bounded = os::clip_box_get(dc, clip) > 0 && clip.right > clip.left;
    const int32_t clip_top = bounded ? clip.top : INT32_MIN;
    // The clip box excludes its bottom row while item rectangles include theirs, hence the 1: a
    // box from 0 to 100 gives limits 0 and 99. Without a usable box the limits span the whole
    // int32 range and nothing is skipped.
    const int32_t clip_bottom = bounded ? clip.bottom - 1 : INT32_MAX;

    // 3. The items.
    for (int32_t index = 0; index < m_items.count(); ++index) {
        const DrawItem& item = item_get(index);
        switch (item.kind) {
        case DRAW_FONT:
            font_requested = item.font;
            continue;
        case DRAW_BACKGROUND:
            background_requested = item.color;
            continue;
        case DRAW_TEXT_COLOR:
            text_requested = item.color;
            continue;
        case DRAW_PEN:
            pen_requested = item.pen;
            continue;
        case DRAW_BRUSH:
            brush_requested = item.brush;
            pattern_requested = item.brush_pattern;
            // The spec carries only a pointer, so it is aimed at the local copy, which lives until
            // the replay ends. For other kinds it is cleared.
            brush_requested.pattern
                = item.brush.kind == BRUSH_KIND_PATTERN ? pattern_requested.data() : nullptr;
            continue;
        default:
            break;
        }
        // Only kinds from DRAW_TEXT to DRAW_TEXT_JUSTIFIED are drawn, so the numbering of the
        // kinds matters here: a new drawable kind must fall inside this range.
        if (item.kind < DRAW_TEXT || item.kind > DRAW_TEXT_JUSTIFIED)
            continue;
        Rect r = item.rect;
        r -= offset;
        if (r.bottom < clip_top || r.top > clip_bottom)
            continue;
        // Strict clipping drops items that are cut at the top or bottom instead of drawing part of
        // them. With limits 0 and 99, an item from 90 to 105 is left out here but drawn otherwise.
        if (strict_clipping && (r.top < clip_top || r.bottom > clip_bottom))
            continue;
        switch (item.kind) {
        case DRAW_TEXT:
            font_apply();
            // Recorded widths are passed on only when they cover the whole text; otherwise null is
            // passed in place of the advances.
            text_item_draw(*canvas, r, item,
                item.widths.size() >= size_t(item.text.length()) ? item.widths.data() : nullptr);
            break;
        case DRAW_TEXT_JUSTIFIED: {
            font_apply();
            if (font == nullptr)
                break;
            // Only narrow runs are stretched to their width; a UTF-16 run keeps its own advances.
            if (item.is_wide()) {
                text_item_draw(*canvas, r, item, nullptr);
                break;
            }
            FlatVector<int32_t> stretched;
            // Works out an advance for each character so that the run fills the rectangle's width,
            // using the font just applied; this is why the case stops when there is no font.
            font->widths_list_stretch(stretched, r.width(), item.text.data(), item.text.length());
            text_item_draw(*canvas, r, item, stretched.data());
            break;
        }
        case DRAW_BITMAP: {
            // 40 bytes is the size of a BITMAPINFOHEADER, whose fields are read below. They are
            // copied out with memcpy because the byte block need not be aligned for them.
            if (item.dib.length() < 40)
                break;
            uint32_t header = 0;
            std::memcpy(&header, item.dib.data(), 4);
            int32_t w = 0;
            int32_t h = 0;
            std::memcpy(&w, item.dib.data() + 4, 4);
            std::memcpy(&h, item.dib.data() + 8, 4);
            if (header < 40 || header >= uint32_t(item.dib.length()))
                break;
            uint16_t bits = 0;
            std::memcpy(&bits, item.dib.data() + 14, 2);
            uint32_t colours = 0;
            std::memcpy(&colours, item.dib.data() + 32, 4);
            // Up to 8 bits per pixel a colour table of 4-byte entries follows the header, and a
            // count of 0 means the full table. An 8-bit image with a 40-byte header and count 0
            // has 256 * 4 = 1024 bytes of table, so its pixels start at 1064.
            const size_t palette = bits <= 8 ? size_t(colours != 0 ? colours : (1u << bits)) * 4 : 0;
            // Capped at the block's length, so that the pixel length computed from it below cannot
            // wrap around.
            const size_t info_length = std::min(size_t(item.dib.length()), header + palette);
            // A negative height marks a top-down image; the source height is passed as its
            // magnitude, while the header passed along keeps the sign.
            os::dib_stretch(dc, r.left, r.top, r.width(), r.height(), 0, 0, w, h < 0 ? -h : h,
                item.dib.data() + info_length, size_t(item.dib.length()) - info_length, item.dib.data(),
                info_length, os::SRCCOPY);
            break;
        }
        case DRAW_LINE:
            pen_apply();
            os::move_to(dc, r.left, r.top);
            os::line_to(dc, r.right, r.bottom);
            break;
        case DRAW_RECT_OUTLINE: {
            pen_apply();
            // The null brush leaves the inside unpainted. The previous brush is put back at once,
            // so brush_current still describes the context.
            const os::ObjectHandle previous = os::object_select(dc, os::stock_object_get(os::NULL_BRUSH));
            // The rectangle call excludes its right and bottom edges, so 1 is added to cover the
            // item's inclusive ones.
            os::rectangle(dc, r.left, r.top, r.right + 1, r.bottom + 1);
            os::object_select(dc, previous);
            break;
        }
        case DRAW_RECT:
            pen_apply();
            brush_apply();
            os::rectangle(dc, r.left, r.top, r.right + 1, r.bottom + 1);
            break;
        case DRAW_ELLIPSE_OUTLINE:
            pen_apply();
            // An arc whose start and end points coincide is drawn as the full ellipse, and an arc
            // is never filled, so no brush has to be applied.
            os::arc(dc, r.left, r.top, r.right + 1, r.bottom + 1, r.left, r.top, r.left, r.top);
            break;
        case DRAW_ELLIPSE:
            pen_apply();
            brush_apply();
            os::ellipse(dc, r.left, r.top, r.right + 1, r.bottom + 1);
            break;
        case DRAW_FILL: {
            Rect fill = r;
            // The fill is cut to the clip box in inclusive coordinates: with a box from 0 to 100,
            // a fill from 50 to 200 becomes 50 to 99, and fill_rect gets 100 as its exclusive
            // edge. Nothing is left to paint when the result is not valid.
            if (bounded) {
                fill.left = std::max(fill.left, clip.left);
                fill.top = std::max(fill.top, clip.top);
                fill.right = std::min(fill.right, clip.right - 1);
                fill.bottom = std::min(fill.bottom, clip.bottom - 1);
            }
            if (!fill.is_valid())
                break;
            const os::BrushHandle solid = os::brush_solid_create(item.color.value());
            os::fill_rect(dc, os::Rect { fill.left, fill.top, fill.right + 1, fill.bottom + 1 }, solid);
            os::object_delete(os::object_of(solid));
            break;
        }
        case DRAW_BULLET: {
            pen_apply();
            const os::BrushHandle solid = os::brush_solid_create(item.color.value());
            const os::PenHandle none = os::pen_create(os::PS_NULL, 0, 0);
            const os::ObjectHandle old_brush = os::object_select(dc, os::object_of(solid));
            const os::ObjectHandle old_pen = os::object_select(dc, os::object_of(none));
            os::ellipse(dc, r.left, r.top, r.right + 1, r.bottom + 1);
            // Both old objects are selected again before the temporary ones are deleted, since a
            // selected object cannot be deleted; it also keeps the tracked pen and brush true.
            os::object_select(dc, old_pen);
            os::object_select(dc, old_brush);
            os::object_delete(os::object_of(none));
            os::object_delete(os::object_of(solid));
            break;
        }
        default:
            break;
        }
    }

    // 4. What was selected before comes back.
    if (font != nullptr)
        canvas->font_pop();
    // This must come before the return, where the local pen and brush are destroyed and must no
    // longer be selected.
    os::object_select(dc, brush_before);
    os::object_select(dc, pen_before);
}

void RecordedDrawing::text_in_rect_get(const Rect& rect, std::string& text) const
{
    bool bullet_pending = false;
    int32_t previous_top = 0;
    for (int32_t index = 0; index < m_items.count(); ++index) {
        const DrawItem& item = item_get(index);
        if (item.kind < DRAW_TEXT || !rects_meet(item.rect, rect))
            continue;
        // A bullet is only remembered here and written in front of the next text that is taken,
        // after any line breaks.
        if (item.kind == DRAW_BULLET) {
            bullet_pending = true;
            continue;
        }
        if (!is_text(item.kind))
            continue;
        int32_t first = 0;
        int32_t last = item.text.length(); // one past
        const int32_t n = laid_out_count(item);
        // With widths, the text is cut to the characters the rectangle touches; without them the
        // whole text is taken. For an item at 10 with four widths of 5 and a rectangle from 17 to
        // 22, first becomes 1 and last 3, so characters 1 and 2 are taken.
        if (n > 0) {
            int32_t x = item.rect.left;
            first = n;
            last = n;
            bool first_found = false;
            for (int32_t i = 0; i < n; ++i) {
                const int32_t left = x;
                const int32_t right = x + item.widths[size_t(i)];
                if (!first_found && right >= rect.left) {
                    first = i;
                    first_found = true;
                }
                if (left >= rect.right) {
                    last = i;
                    break;
                }
                x = right;
            }
            if (!first_found)
                continue;
        }
        if (!text.empty() && item.rect.top != previous_top) {
            // The gap between the tops is turned into a number of rows, at least one, even when
            // the item lies higher up. The extra 2% makes up for slightly tight spacing: a gap of
            // 100 with a height of 51 gives 102 / 51 = 2 breaks, not 1. The divisor is at least
            // 10, so small or zero heights do no harm.
            const int32_t breaks = std::max(1,
                int32_t(std::trunc((item.rect.top - previous_top) * 1.02))
                    / std::max(10, item.rect.height()));
            for (int32_t i = 0; i < breaks; ++i)
                text += "\r\n";
        }
        previous_top = item.rect.top;
        if (bullet_pending) {
            text += BULLET_TEXT;
            bullet_pending = false;
        }
        if (last > first)
            text.append(item.text.data() + first, size_t(last - first));
    }
}

bool RecordedDrawing::positions_order(DrawPosition& a, DrawPosition& b) const
{
    if (!is_item(a.item) || !is_item(b.item))
        return false;
    bool a_first;
    // Positions in one item are ordered by offset, others by place on the page: top first, then
    // left. The index in the list plays no part, and the arguments are swapped in place when b
    // comes first.
    if (a.item == b.item) {
        a_first = a.offset < b.offset;
    } else {
        const Rect& ra = item_get(a.item).rect;
        const Rect& rb = item_get(b.item).rect;
        a_first = ra.top < rb.top || (ra.top == rb.top && ra.left < rb.left);
    }
    if (!a_first && !(a.item == b.item && a.offset == b.offset))
        std::swap(a, b);
    return true;
}

bool RecordedDrawing::selection_text_get(DrawPosition start, DrawPosition end, std::string& text) const
{
    // The positions are passed by value, so this swap does not reach the caller.
    if (!positions_order(start, end))
        return false;
    const int32_t span_top = item_get(start.item).rect.top;
    const int32_t span_bottom = item_get(end.item).rect.bottom;
    // The list may be recorded in another order than it reads, so the index range is taken
    // separately from the reading order.
    const int32_t from = std::min(start.item, end.item);
    const int32_t to = std::max(start.item, end.item);
    std::string out;
    bool any_text = false;
    for (int32_t i = 0; i < m_items.count() && i <= to; ++i) {
        const DrawItem& item = item_get(i);
        if (item.kind == DRAW_LINE_BREAK || item.kind == DRAW_TAB) {
            // Breaks and tabs count only after some text or bullet was taken, so the result never
            // starts with them.
            if (any_text)
                out += item.kind == DRAW_LINE_BREAK ? "\r\n" : "\t";
            continue;
        }
        if (i < from || (!is_text(item.kind) && item.kind != DRAW_BULLET))
            continue;
        // Items between the two in the list but outside their vertical span are not part of the
        // selection.
        if (item.rect.bottom < span_top || item.rect.top > span_bottom)
            continue;
        if (item.kind == DRAW_BULLET) {
            out += BULLET_TEXT;
            any_text = true;
            continue;
        }
        // Only the end items are cut, at offsets clamped to their text; when both ends lie in one
        // item, both cuts apply to it.
        int32_t first = i == start.item ? std::clamp(start.offset, 0, item.text.length()) : 0;
        int32_t last = i == end.item ? std::clamp(end.offset, 0, item.text.length()) : item.text.length();
        if (last > first)
            out.append(item.text.data() + first, size_t(last - first));
        any_text = true;
    }
    bool removed = false;
    // Any run of tabs and line breaks at the end shrinks to a single line break: "ab\t\r\n\r\n"
    // becomes "ab\r\n", while "ab" stays as it is. Working on a separate string keeps the trimming
    // away from text the caller already had.
    for (;;) {
        if (!out.empty() && out.back() == '\t') {
            out.pop_back();
            removed = true;
        } else if (out.size() >= 2 && out.compare(out.size() - 2, 2, "\r\n") == 0) {
            out.resize(out.size() - 2);
            removed = true;
        } else {
            break;
        }
    }
    if (removed)
        out += "\r\n";
    text += out;
    return true;
}

void RecordedDrawing::lines_in_range_get(int32_t top, int32_t bottom, std::vector<std::string>& lines) const
{
    if (top > bottom)
        std::swap(top, bottom);
    bool have_previous = false;
    int32_t previous_top = 0;
    for (int32_t index = 0; index < m_items.count(); ++index) {
        const DrawItem& item = item_get(index);
        if (!is_text(item.kind) || item.rect.bottom < top || item.rect.top > bottom)
            continue;
        const std::string piece(item.text.data(), size_t(item.text.length()));
        // Consecutive pieces with exactly the same top form one line and are joined without a
        // separator. The flag keeps the first piece from being added to a line the caller already
        // had in the list.
        if (have_previous && item.rect.top == previous_top && !lines.empty())
            lines.back() += piece;
        else
            lines.push_back(piece);
        have_previous = true;
        previous_top = item.rect.top;
    }
}
