// Painting and layout of a window: the content rectangle, invalidation, the paint into the window's
// pixel store, WM_PRINT, the layout pass and the client-size chain.

#include "framework/drawing/interface_colors.h"
#include "framework/drawing/shapes.h"
#include "framework/os/drawing/gdi.h"
#include "framework/os/drawing/gdi_constants.h"
#include "framework/window/command_dispatch.h"
#include "framework/window/window_base.h"
#include "framework/window/window_coordinates.h"

#include <algorithm>

namespace {

// frame_change_apply() passes zeros for place and size, so these flags are what keeps the window
// where it is while its frame is worked out again.
constexpr uint32_t WINDOW_PAINT_FRAME_CHANGE_FLAGS
    = 0x337; // no size, move, order or activation; frame changed

// A framework Rect includes its right and bottom pixel, a platform one stops before them: {0, 0,
// 99, 49} becomes {0, 0, 100, 50}, both 100 by 50 pixels.
os::Rect exclusive_of(const Rect& rect)
{
    return { rect.left, rect.top, rect.right + 1, rect.bottom + 1 };
}
// The reverse step. An empty platform rectangle comes back with its right one below its left, so
// test the result before drawing with it.
Rect inclusive_of(const os::Rect& rect)
{
    return { rect.left, rect.top, rect.right - 1, rect.bottom - 1 };
}

// Rectangles that do not meet give an inverted result: columns 0 to 9 and 20 to 29 give left 20,
// right 9. Callers therefore ask is_valid() before they use it.
Rect intersection_of(const Rect& a, const Rect& b)
{
    return { std::max(a.left, b.left), std::max(a.top, b.top), std::min(a.right, b.right),
        std::min(a.bottom, b.bottom) };
}

// Cuts the part of `rect` that `cut` overlaps away from the side where that part is thinnest.
void cut_away(Rect& rect, const Rect& cut)
{
    Rect overlap = intersection_of(rect, cut);
    if (!overlap.is_valid())
        return;
    // Each of the four values is the number of columns or rows lost if the cut were made from that
    // side.
    const int32_t from_left = overlap.right - rect.left + 1;
    const int32_t from_right = rect.right - overlap.left + 1;
    const int32_t from_top = overlap.bottom - rect.top + 1;
    const int32_t from_bottom = rect.bottom - overlap.top + 1;
    // A bar across the top shows the choice: from 0,0,799,599 the cut 0,0,799,29 would cost 800
    // from the left or right, 600 from the bottom and 30 from the top, so top becomes 30. On a tie
    // the order of the tests below decides: left, right, top, bottom. A cut that covers everything
    // leaves an inverted rectangle, which later cuts no longer change.
    const int32_t least = std::min({ from_left, from_right, from_top, from_bottom });
    if (least == from_left)
        rect.left = overlap.right + 1;
    else if (least == from_right)
        rect.right = overlap.left - 1;
    else if (least == from_top)
        rect.top = overlap.bottom + 1;
    else
        rect.bottom = overlap.top - 1;
}

} // namespace

// Both the system's minimised state and the window's own are asked, since either one alone is
// enough to stop invalidation and drawing.
bool WindowBase::is_shown_unminimized() const
{
    return has_handle() && os::window_is_visible(m_handle) && !os::window_is_minimized(m_handle)
        && !is_minimized();
}

// The result is cached with the client size it was computed for. A changed client size or
// m_content_stale forces a new computation, so code that changes what is cut away must set that
// flag.
Rect WindowBase::content_rect_get()
{
    if (!has_handle())
        return {};
    const Size client = client_size_get();
    if (!m_content_stale && client.width == m_content_client.width
        && client.height == m_content_client.height)
        return m_content_rect;
    Rect rect { 0, 0, client.width - 1, client.height - 1 };
    // Each cut works on what the earlier ones left, so the order in which the named rectangles
    // were added can change the result.
    for (const auto& [id, named] : m_named_rects)
        cut_away(rect, named);
    // Scroll bars are placed only when the rectangle is recomputed, not when the cached one is
    // returned.
    scrollbars_place(exclusive_of(rect));
    // An inverted rectangle is returned but not cached, so the last good one stays stored.
    if (rect.is_valid()) {
        m_content_rect = rect;
        m_content_client = client;
        m_content_stale = false;
    }
    return rect;
}

// Same rectangle moved by the window's origin, which is the coordinate system paint() and print()
// draw in.
Rect WindowBase::content_rect_canvas_get()
{
    return rect_origin_add(*this, content_rect_get());
}

// An id occurs at most once: a known id has its rectangle replaced, a new one is appended.
void WindowBase::named_rect_set(int32_t id, const Rect& rect)
{
    for (auto& [key, named] : m_named_rects) {
        if (key != id)
            continue;
        // Setting the same rectangle again ends here and costs no layout pass.
        if (named == rect)
            return;
        named = rect;
        // Set here and not left to relayout(), which returns before marking the content stale when
        // a layout is already pending or frozen.
        m_content_stale = true;
        relayout();
        return;
    }
    m_named_rects.emplace_back(id, rect);
    m_content_stale = true;
    relayout();
}

bool WindowBase::named_rect_has(int32_t id) const
{
    return std::any_of(
        m_named_rects.begin(), m_named_rects.end(), [id](const auto& e) { return e.first == id; });
}

// An unknown id changes nothing. Otherwise the space goes back to the content the next time
// content_rect_get() recomputes.
void WindowBase::named_rect_remove(int32_t id)
{
    auto found = std::find_if(
        m_named_rects.begin(), m_named_rects.end(), [id](const auto& e) { return e.first == id; });
    if (found == m_named_rects.end())
        return;
    m_named_rects.erase(found);
    m_content_stale = true;
    relayout();
}

void WindowBase::invalidate()
{
    // The state bit means the whole content is already waiting to be painted, so repeated calls
    // are dropped until paint() clears it.
    if (!is_shown_unminimized() || state2_has(WINDOW_STATE2_PARTLY_UNPAINTED))
        return;
    const Rect content = content_rect_get();
    if (!content.is_valid())
        return;
    // Set only once there is a valid rectangle to invalidate. Set any earlier, it could stay on
    // with no paint due to clear it, and later invalidations would be lost.
    state2_set(WINDOW_STATE2_PARTLY_UNPAINTED, true);
    os::Rect const rect = exclusive_of(content);
    os::window_invalidate(m_handle, &rect, false);
}

void WindowBase::invalidate_rect(const Rect& rect)
{
    if (!is_shown_unminimized() || state2_has(WINDOW_STATE2_PARTLY_UNPAINTED))
        return;
    const Size client = client_size_get();
    // The rectangle arrives in canvas coordinates. Subtracting the origin gives client
    // coordinates, which are then cut to the client area.
    const Rect shifted = intersection_of(
        rect_origin_subtract(*this, rect), Rect { 0, 0, client.width - 1, client.height - 1 });
    if (!shifted.is_valid())
        return;
    os::Rect const area = exclusive_of(shifted);
    os::window_invalidate(m_handle, &area, false);
}

void WindowBase::invalidate_rect_scaled(const Rect& rect)
{
    invalidate_rect(rect_scale(*this, rect));
}

void WindowBase::update_now()
{
    // The guard is on while paint() draws, so a handler that asks for an update from there does
    // not start a second paint inside the first.
    if (m_paint_freeze || m_paint_guard || !is_shown_unminimized())
        return;
    os::window_update(m_handle);
}

void WindowBase::frame_refresh()
{
    // The frame is repainted through a posted command, so the caller goes on before any drawing
    // happens.
    if (is_shown_unminimized() && has_own_frame())
        command_post(COMMAND_FRAME_REPAINT, 0);
}

void WindowBase::frame_change_apply(bool force)
{
    if (!has_handle())
        return;
    // A window that is hidden or minimised only records that the change is due, unless the caller
    // forces it.
    if (force || is_shown_unminimized())
        os::window_position_set(m_handle, {}, 0, 0, 0, 0, WINDOW_PAINT_FRAME_CHANGE_FLAGS);
    else
        state2_set(WINDOW_STATE2_FRAME_CHANGE_PENDING, true);
}

// ---- Painting ----

void WindowBase::paint(Canvas& canvas, const Rect&)
{
    decorations_paint(canvas);
}

Color WindowBase::background_color_get()
{
    // When this returns COLOR_NONE, paint_into() calls background_paint() in place of the plain
    // fill.
    return interface_color_get(INTERFACE_COLOR_WINDOW_BACKGROUND);
}

// The background (the content rectangle within the area) and then the content. Text is drawn over
// what lies under it: the context starts transparent (a device context starts opaque, in white), and
// its mode is given back afterwards.
void WindowBase::paint_into(Canvas& canvas, const Rect& area)
{
    const bool was_transparent = canvas.background_transparent_set(true);
    // content_rect_adjust() works on the platform's exclusive form, so the rectangle is converted
    // for the call and converted back for the fill.
    os::Rect content = exclusive_of(content_rect_canvas_get());
    content_rect_adjust(content);
    const Rect fill = intersection_of(inclusive_of(content), area);
    if (fill.is_valid()) {
        const Color background = background_color_get();
        if (background != COLOR_NONE)
            rect_fill(canvas, fill, background);
        else
            background_paint(canvas, fill);
    }
    // The calls above can end the window, so it is checked again before its content is painted.
    // The canvas belongs to the caller, which is why its mode can still be given back below.
    if (is_valid(this))
        paint(canvas, area);
    canvas.background_transparent_set(was_transparent);
}

void WindowBase::paint()
{
    if (!has_handle() || m_paint_guard)
        return;
    // A frozen layout is painted as it stands: layout_pass() would return at once, and leaving
    // here each time would mean nothing gets drawn.
    if (state_has(WINDOW_STATE_LAYOUT_PENDING) && !m_layout_frozen) {
        // The pass invalidates what it moved; the next WM_PAINT paints it.
        layout_pass();
        return;
    }
    os::PaintInfo info;
    if (!os::window_paint_begin(m_handle, info))
        return;
    // Set only after painting has begun, so a failed start leaves no guard behind that would block
    // every later paint.
    m_paint_guard = true;
    state2_set(WINDOW_STATE2_PAINTED_ONCE, true);
    const Size client = client_size_get();
    // A window that cannot be drawn still passes through begin and end, so the system takes the
    // area as dealt with.
    if (is_shown_unminimized() && !m_paint_freeze && client.width > 0 && client.height > 0) {
        Point top_left { info.rect.left, info.rect.top };
        Point bottom_right { info.rect.right, info.rect.bottom };
        if (scaling_get()) {
            top_left = scale_point_unapply(*this, top_left);
            bottom_right = scale_point_unapply(*this, bottom_right);
        }
        // The area is one pixel larger on every side, which leaves room for the rounding of the
        // scale: 10,10,50,50 from the system covers pixels 10 to 49 and becomes 9 to 50. The
        // client area then limits it.
        Rect area = intersection_of(Rect { top_left.x - 1, top_left.y - 1, bottom_right.x, bottom_right.y },
            Rect { 0, 0, client.width - 1, client.height - 1 });
        if (area.is_valid()) {
            paint_region_prepare(os::Region(exclusive_of(area)));
            const Point origin = window_origin_device_get();
            Rect canvas_area = area;
            canvas_area.offset(origin.x, origin.y);
            // The paint context draws into the window's own pixel store, which the window system shows
            // only when painting ends: that store is the back buffer, so the window paints straight into
            // it, clipped as a copy of its area would be, with no second buffer to copy from.
            if (is_valid(this)) {
                Canvas direct;
                direct.hdc_set(info.dc);
                direct.font_quality_set(font_quality_get());
                // The origin goes on before the clip because canvas_area already includes it. Both
                // come off in reverse order.
                direct.origin_push(origin);
                direct.clip_push_rect(canvas_area);
                paint_into(direct, canvas_area);
                direct.clip_pop();
                direct.origin_pop();
                // The context belongs to the paint information and is given back by
                // window_paint_end(), so the canvas has to let go of it first.
                direct.dc_detach();
            }
        }
    }
    // A handler may have destroyed the window while it painted. From then on no member may be
    // touched, not even to clear the guard.
    if (!is_valid(this))
        return;
    os::window_paint_end(m_handle, info);
    m_paint_guard = false;
    frame_paint_after_client();
    // Cleared last, so from here on invalidate() can ask for a new paint.
    if (is_valid(this))
        state2_set(WINDOW_STATE2_PARTLY_UNPAINTED, false);
}

void WindowBase::print(os::DeviceContextHandle dc)
{
    if (!has_handle() || os::is_null(dc))
        return;
    Canvas canvas;
    canvas.hdc_set(dc);
    canvas.font_quality_set(font_quality_get());
    // The frame is drawn first, in the coordinates of the whole window and before any origin or
    // clip is set for the client area.
    frame_print(canvas);
    os::Rect const window = os::window_rect_get(m_handle);
    os::Point const client = os::window_client_to_screen(m_handle, os::Point { 0, 0 });
    const Size size = client_size_get();
    const Point origin = window_origin_device_get();
    // The client area lies at its offset in the window; canvas coordinates stay the window's own.
    canvas.origin_push(Point { origin.x - (client.x - window.left), origin.y - (client.y - window.top) });
    // With the window's left at 100 and its client area at 108, the origin pushed above is 8 less
    // than the window's own, so the first client column lands on column 8 of the context.
    Rect area { origin.x, origin.y, origin.x + size.width - 1, origin.y + size.height - 1 };
    if (area.is_valid()) {
        canvas.clip_push_rect(area);
        paint_into(canvas, area);
        canvas.clip_pop();
    }
    canvas.origin_pop();
    // The context is the caller's, so the canvas gives it up without releasing it.
    canvas.dc_detach();
}

// ---- Layout ----

void WindowBase::relayout()
{
    if (!has_handle())
        return;
    // Requests are gathered: while one layout is pending, further calls only post the command
    // again, and layout_if_needed() runs no second pass once the first has cleared the state.
    if (state_has(WINDOW_STATE_LAYOUT_PENDING)) {
        command_post(COMMAND_LAYOUT_IF_NEEDED, 0);
        return;
    }
    if (m_layout_frozen)
        return;
    // Set before the command is posted, because layout_if_needed() does nothing without it.
    state_set(WINDOW_STATE_LAYOUT_PENDING, true);
    m_layout_needed = true;
    m_content_stale = true;
    // If the command cannot be posted, the pass runs at once, or the pending state would wait for
    // a command that never comes.
    if (!command_post(COMMAND_LAYOUT_IF_NEEDED, 0))
        layout_pass();
}

void WindowBase::layout_if_needed()
{
    if (state_has(WINDOW_STATE_LAYOUT_PENDING))
        layout_pass();
}

void WindowBase::layout_pass()
{
    if (m_layout_frozen)
        return;
    // Frozen until the end, so changes that layout() or after_layout() make do not start another
    // pass from within this one.
    m_layout_frozen = true;
    // Borders are brought up to date before layout(), which can then rely on the client area they
    // leave.
    border_thickness_update();
    if (is_valid(this))
        layout();
    if (!is_valid(this))
        return;
    if (is_shown_unminimized()) {
        invalidate();
        if (is_valid(this))
            after_layout();
        // A window destroyed by one of the calls must not have its flags written.
        if (!is_valid(this))
            return;
    }
    m_layout_needed = false;
    m_layout_frozen = false;
    state_set(WINDOW_STATE_LAYOUT_PENDING, false);
}

// Both sizes are ignored here, as content_rect_get() reads the current client size itself.
void WindowBase::client_size_changed(int32_t, int32_t)
{
    m_layout_needed = true;
    relayout();
}

void WindowBase::client_size_apply()
{
    // Cleared before the tests, so the bit goes even when a minimised or empty window ends the
    // call early.
    m_state2 &= ~uint32_t(WINDOW_STATE2_SIZE_UNAPPLIED);
    if (!has_handle() || is_minimized() || os::window_is_minimized(m_handle))
        return;
    const Size client = client_size_get();
    if (client.width > 0 && client.height > 0) {
        client_size_changed(client.width, client.height);
        if (is_valid(this))
            region_rebuild();
    }
}

void WindowBase::client_size_set(Size size)
{
    if (!has_handle())
        return;
    os::Rect const window = os::window_rect_get(m_handle);
    const Size client = client_size_get();
    // The frame is the difference between window and client: a window 816 wide with a client of
    // 800 has 16, so asking for a client width of 400 sets the window to 416.
    const int32_t width = size.width + (window.width() - client.width);
    const int32_t height = size.height + (window.height() - client.height);
    os::window_size_set(m_handle, os::Size { width, height });
}

void WindowBase::client_height_set(int32_t height)
{
    // A maximised or pinned window has its size ruled by that state, so the request is dropped.
    if (!has_handle() || is_maximized() || os::window_is_maximized(m_handle)
        || state_has(WINDOW_STATE_PINNED))
        return;
    client_size_set(Size { client_size_get().width, height });
}
