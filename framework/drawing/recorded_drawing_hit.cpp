// Finding the laid-out item under a point, or the nearest one before or after it, and the character
// of a text run under the point.

#include "framework/drawing/recorded_drawing.h"

#include <climits>

namespace {

bool is_candidate(int32_t kind, bool text_only)
{
    if (kind < DRAW_TEXT)
        return false;
    return !text_only || kind == DRAW_TEXT || kind == DRAW_TEXT_JUSTIFIED;
}

// How far the item lies from the point in the direction: on the point's rows the columns count,
// elsewhere the rows, 256 times over, so that any item on the point's rows comes before the others.
// Negative when the item lies the other way.
int64_t distance_get(const Rect& r, Point p, int32_t direction)
{
    const bool on_rows = r.top <= p.y && p.y <= r.bottom;
    if (direction == LAYOUT_HIT_FORWARD)
        return on_rows ? int64_t { r.left } - p.x : (int64_t { r.top } - p.y) * 256;
    return on_rows ? int64_t { p.x } - r.right : (int64_t { p.y } - r.bottom) * 256;
}

} // namespace

bool layout_item_hit_test(
    const RecordedDrawing& items, Point point, int32_t direction, bool text_only, LayoutHit* hit)
{
    int32_t found = -1;
    bool inside = false;
    int64_t best = INT32_MAX;
    for (int32_t i = 0; i < items.item_count(); ++i) {
        const DrawItem& item = items.item_get(i);
        if (!is_candidate(item.kind, text_only))
            continue;
        if (item.rect.contains(point)) {
            found = i;
            inside = true;
            break;
        }
        if (direction != LAYOUT_HIT_FORWARD && direction != LAYOUT_HIT_BACKWARD)
            continue;
        const int64_t distance = distance_get(item.rect, point, direction);
        if (distance < 0)
            continue;
        // Forward keeps the first of equally near items, backward takes the last.
        if (distance < best || (direction == LAYOUT_HIT_BACKWARD && distance == best)) {
            best = distance;
            found = i;
        }
    }
    if (found < 0)
        return false;
    if (hit == nullptr)
        return true;
    const DrawItem& item = items.item_get(found);
    *hit = LayoutHit { found, &item, 0, 0 };
    if (inside && item.kind == DRAW_TEXT) {
        // A point past the run's advances (a rectangle wider than its text) lies after its last
        // character.
        const int32_t dx = point.x - item.rect.left;
        int64_t sum = 0;
        hit->character = int32_t(item.widths.size());
        for (size_t c = 0; c < item.widths.size(); ++c) {
            const int32_t width = item.widths[c];
            sum += width;
            if (sum > dx) {
                hit->character = int32_t(c);
                if (direction == LAYOUT_HIT_BACKWARD) {
                    ++hit->character;
                    hit->offset += width;
                }
                break;
            }
            hit->offset += width;
        }
    } else if (!inside && direction == LAYOUT_HIT_BACKWARD) {
        hit->character = int32_t(item.widths.size());
        hit->offset = item.rect.right - item.rect.left + 1;
    }
    return true;
}
