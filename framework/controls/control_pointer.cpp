// The control root's pointer side: hover marks and enter/leave routing, the mouse capture, cursors,
// balloon-help requests, help topics and images of a control.

#include "framework/controls/balloon_request.h"
#include "framework/controls/control.h"
#include "framework/controls/window.h"
#include "framework/core/format.h"
#include "framework/desktop/drag_data_object.h"
#include "framework/desktop/message_pumps.h"
#include "framework/drawing/canvas.h"
#include "framework/drawing/dib_bitmap.h"
#include "framework/drawing/image_file.h"
#include "framework/drawing/interface_settings.h"
#include "framework/persistence/settings_store.h"
#include "framework/window/framework_worker.h"
#include "framework/window/keyboard.h"
#include "framework/window/message_table.h"

#include <algorithm>
#include <cmath>
#include <string>

using namespace control_state;

namespace {

// Every hook is tested before it is called, so a null one just drops its step. Asked with nullptr,
// shown_for tells whether a balloon shows for any control at all; asked with a control, whether it
// shows for that one.
BalloonHelpHooks s_balloon_hooks;
CaptureDialogShow s_capture_dialog = nullptr;
// Set only while drag_run is running, so it serves both as the answer of drag_source_get and as
// the guard against a nested drag.
Control* s_drag_source = nullptr;

// A bit in the mods of a move. Such a move still updates hover marks and reaches the subcontrols,
// but it never asks for a balloon for this control and always makes mouse_enter_route answer
// false.
constexpr uint32_t MOVE_SYNTHETIC = 0x800;
// Used as left/top with EMPTY_HIGH as right/bottom, these give an inverted rectangle that no point
// can pass in rect_holds.
constexpr int32_t EMPTY_LOW = 2147483647;
constexpr int32_t EMPTY_HIGH = int32_t(0x80000000);

// All four edges belong to the rectangle, so left 10 and right 19 cover ten pixels. Sizes taken
// from such rectangles need the + 1 seen in image_render.
bool rect_holds(const Rect& r, Point p)
{
    return p.x >= r.left && p.x <= r.right && p.y >= r.top && p.y <= r.bottom;
}

// Half-away-from-zero rounding of a scaled side, at least one pixel.
int32_t scaled_side(int32_t side, double scale)
{
    return std::max(1, int32_t(std::lround(side * scale)));
}

// A UTF-16 text stored behind a byte-order mark, which marks it as UTF-16 for the balloon window.
String marked_wide(const char16_t* text)
{
    std::u16string wide = u"\uFEFF";
    wide += text;
    return String(wide.c_str());
}

} // namespace

void balloon_help_hooks_set(const BalloonHelpHooks& hooks)
{
    s_balloon_hooks = hooks;
}
const BalloonHelpHooks& balloon_help_hooks_get()
{
    return s_balloon_hooks;
}
void capture_dialog_set(CaptureDialogShow show)
{
    s_capture_dialog = show;
}

// ---- Hover and routing ----

void Control::hover_mark(bool inside)
{
    // Only a real change gets past this test, so the window hears of each enter and leave once,
    // however often the routes run.
    if (state_has(MOUSE_INSIDE) == inside)
        return;
    state_set(MOUSE_INSIDE, inside);
    if (!m_window)
        return;
    if (inside)
        m_window->hover_add(this);
    else
        m_window->hover_remove(this);
}

// Marks this control as entered, offers it the move, and passes the move on to the subcontrols
// when mouse_move declines it. The answer is true only when a balloon request was taken, here or
// further down; it does not say whether the move was handled.
bool Control::mouse_enter_route(int32_t x, int32_t y, uint32_t mods)
{
    if (state_has(IGNORES_POINTER) || !m_window)
        return false;
    const bool synthetic = mods & MOVE_SYNTHETIC;
    // The handlers called below may destroy this control. The serial is compared after them, and
    // the method returns before touching a member if the control is gone.
    const int32_t serial = m_serial;
    bool entered = false;
    if (!state_has(MOUSE_INSIDE)) {
        entered = true;
        hover_mark(true);
        if (!synthetic || state_has(BALLOON_ON_SYNTHETIC_MOVE))
            balloon_armed_set(true);
        // A balloon that belongs to another control is taken down on entry; one already showing
        // for this control stays.
        if (!m_no_balloon && s_balloon_hooks.shown_for && s_balloon_hooks.shown_for(nullptr)
            && !s_balloon_hooks.shown_for(this) && s_balloon_hooks.hide)
            s_balloon_hooks.hide();
        // mark_update may flip MARKED, so the state is compared before and after, and the control
        // repaints only if it changed or always repaints on hover.
        const bool marked = state_has(MARKED);
        mark_update(false);
        if (marked != state_has(MARKED) || state_has(REPAINT_ON_HOVER))
            invalidate();
        mouse_enter(x, y, mods);
        if (!is_same(this, serial))
            return false;
    }
    bool child_answer = false;
    bool child_handled = false;
    if (!mouse_move(x, y, mods)) {
        if (!is_same(this, serial))
            return false;
        // The loop runs over a copy because handlers may add or remove subcontrols meanwhile;
        // is_valid then skips those that were destroyed.
        for (Control* child : std::vector<Control*>(m_subcontrols)) {
            if (!is_valid(child) || !child->visible_get())
                continue;
            if (child->point_in_extent({ x, y })) {
                child_handled = true;
                if (child->mouse_enter_route(x, y, mods))
                    child_answer = true;
            } else {
                // Siblings the pointer has moved off get their leave here, in the same pass that
                // enters the new one. For a control that was not marked inside, the call does
                // nothing.
                child->mouse_leave_route();
            }
            if (!is_same(this, serial))
                return false;
        }
    }
    if (!child_handled) {
        // With no subcontrol under the pointer, a capture holder in this subtree decides the
        // cursor before this control does. The cursor is set here only if the target or one of its
        // ancestors is unclipped.
        Control* holder = capture_holder_find();
        Control* target = holder ? holder : this;
        bool unclipped = false;
        for (Control* c = target; c; c = c->m_parent)
            unclipped = unclipped || c->state_has(UNCLIPPED);
        if (unclipped && target->visible_get())
            target->cursor_apply({ x, y });
    }
    if (synthetic)
        return false;
    if (child_answer)
        return true;
    // Normally only the move that enters the control asks for a balloon, and a balloon given to a
    // subcontrol has already won above.
    if (entered || state_has(BALLOON_ON_SYNTHETIC_MOVE))
        return balloon_hover_check(x, y);
    return false;
}

void Control::mouse_leave_route()
{
    if (!state_has(MOUSE_INSIDE))
        return;
    // The mark is cleared before any handler runs, so a nested leave returns at the top.
    // Subcontrols then leave before this control's own mouse_leave.
    hover_mark(false);
    const int32_t serial = m_serial;
    for (Control* child : std::vector<Control*>(m_subcontrols))
        if (is_valid(child))
            child->mouse_leave_route();
    if (!is_same(this, serial))
        return;
    mouse_leave();
    if (!is_same(this, serial))
        return;
    const bool marked = state_has(MARKED);
    mark_update(true);
    if (marked != state_has(MARKED) || state_has(REPAINT_ON_HOVER))
        invalidate();
}

// ---- Capture ----

bool Control::mouse_capture_take()
{
    if (!m_window)
        return false;
    if (state_has(HOLDS_CAPTURE))
        return true;
    m_window->capture_push(this);
    state_set(HOLDS_CAPTURE, true);
    if (hot_look_is())
        invalidate();
    return true;
}

bool Control::mouse_capture_release()
{
    if (!m_window || !state_has(HOLDS_CAPTURE))
        return false;
    // The window keeps captures as a stack, so it is popped only when this control is on top;
    // otherwise another control's capture would be lost.
    if (m_window->capture_control_get() == this)
        m_window->capture_pop();
    state_set(HOLDS_CAPTURE, false);
    if (hot_look_is())
        invalidate();
    return true;
}

// Searches upwards from this control through its parents, whereas capture_holder_find searches
// downwards and skips hidden subtrees.
Control* Control::capture_holder_get()
{
    for (Control* c = this; c; c = c->m_parent)
        if (c->state_has(HOLDS_CAPTURE))
            return c;
    return nullptr;
}

Control* Control::capture_holder_find()
{
    if (!visible_get())
        return nullptr;
    if (state_has(HOLDS_CAPTURE))
        return this;
    for (Control* child : m_subcontrols)
        if (Control* found = child->capture_holder_find())
            return found;
    return nullptr;
}

// ---- Coordinates ----

void Control::point_to_window(Point& point) const
{
    if (!m_window)
        return;
    // An unclipped control's points are only shifted by the window's origin; for other controls
    // the window's scaling is applied.
    if (state_has(UNCLIPPED)) {
        const Point origin = m_window->window_origin_get();
        point = { point.x - origin.x, point.y - origin.y };
    } else {
        point = scale_point_apply(*m_window, point);
    }
}

void Control::point_offset_remove(Point& point) const
{
    point = { point.x - m_bounds.left, point.y - m_bounds.top };
}

void Control::point_to_control(Point& point) const
{
    // The conversion must come first, since m_bounds is subtracted in the window's coordinates and
    // not in those of the raw point.
    point_to_window(point);
    point_offset_remove(point);
}

Rect Control::rect_unscale(const Rect& rect) const
{
    if (!m_window)
        return rect;
    const Point a = scale_point_unapply(*m_window, { rect.left, rect.top });
    const Point b = scale_point_unapply(*m_window, { rect.right, rect.bottom });
    return Rect(a.x, a.y, b.x, b.y);
}

void Control::bounds_unscaled_get(Rect& out) const
{
    out = rect_unscale(m_bounds);
}

void Control::rect_on_screen_get(Rect& out) const
{
    bounds_unscaled_get(out);
    if (!m_window)
        return;
    const Point client = m_window->client_origin_screen_get();
    const Point origin = m_window->window_origin_get();
    // The unscaled bounds count from the window's origin, so the shift is the client origin less
    // that origin. With client 100 and origin 20, a left of 30 becomes 110 on screen.
    const int32_t dx = client.x - origin.x;
    const int32_t dy = client.y - origin.y;
    out = Rect(out.left + dx, out.top + dy, out.right + dx, out.bottom + dy);
}

bool Control::cursor_inside_is() const
{
    if (!visible_get())
        return false;
    Rect r;
    rect_on_screen_get(r);
    const os::Point p = os::cursor_position_get();
    return rect_holds(r, { p.x, p.y });
}

void Control::content_visible_rect_get(Rect& out)
{
    if (!visible_get()) {
        out = Rect(EMPTY_LOW, EMPTY_LOW, EMPTY_HIGH, EMPTY_HIGH);
        return;
    }
    const Rect e = extent_rect_get();
    // When the two rectangles do not meet, the result is inverted rather than zeroed: content 0 to
    // 50 and extent 60 to 90 give left 60, right 50.
    out = Rect(std::max(m_content_rect.left, e.left), std::max(m_content_rect.top, e.top),
        std::min(m_content_rect.right, e.right), std::min(m_content_rect.bottom, e.bottom));
}

void Control::hover_refresh()
{
    if (!m_window || !m_window->has_handle())
        return;
    // Runs the enter route with the cursor's present position, so hover marks catch up after a
    // change that came without a mouse move.
    const os::Point at = os::window_screen_to_client(m_window->handle_get(), os::cursor_position_get());
    mouse_enter_route(at.x, at.y, key_modifiers_get());
}

// ---- Drag source ----

bool Control::drag_run(DragDataObject& object)
{
    if (s_drag_source)
        return false;
    s_drag_source = this;
    // The :: picks the free function; without it the call would resolve to this member and be
    // refused by the guard above.
    const bool result = ::drag_run(object);
    s_drag_source = nullptr;
    return result;
}

Control* Control::drag_source_get()
{
    return s_drag_source;
}

// ---- Hit tests ----

bool Control::point_in_extent(Point point)
{
    if (!visible_get())
        return false;
    return rect_holds(extent_rect_get(), point);
}

bool Control::frame_hit(Point point) const
{
    return rect_holds(m_bounds, point) && !rect_holds(m_content_rect, point);
}

Control* Control::subcontrol_at(Point point)
{
    for (Control* child : m_subcontrols) {
        if (!child->visible_get())
            continue;
        // A subcontrol that holds the point is returned itself, without looking deeper. Its own
        // subcontrols are searched only when it misses, which finds those reaching outside its
        // extent. The first match in list order wins.
        if (child->point_in_extent(point))
            return child;
        if (Control* inner = child->subcontrol_at(point))
            return inner;
    }
    return nullptr;
}

// ---- Cursor ----

int32_t Control::cursor_set(int32_t cursor)
{
    const int32_t previous = m_cursor;
    m_cursor = cursor;
    if (cursor != previous)
        cursor_changed();
    return previous;
}

bool Control::cursor_apply(Point)
{
    // Being disabled overrides the control's own cursor. Below, a zero m_cursor answers false,
    // which tells the caller that no cursor was set.
    if (!enabled_get()) {
        os::cursor_set(os::cursor_load(os::IDC_NO));
        return true;
    }
    if (!m_cursor)
        return false;
    os::cursor_set(os::cursor_load(m_cursor));
    return true;
}

bool Control::cursor_update(Point point)
{
    if (hit_test(point.x, point.y))
        return cursor_apply(point);
    for (Control* child : m_subcontrols)
        if (child->visible_get() && child->hit_test(point.x, point.y))
            return child->cursor_apply(point);
    return false;
}

// ---- Balloon help ----

void Control::balloon_help_set(const char* title, const char* text, const char* extra, int32_t value)
{
    // The text is always replaced, and null clears it. A null title or extra and a zero value
    // leave the earlier ones in place.
    m_balloon_text = text ? String(text) : String();
    if (title)
        m_balloon_title = title;
    if (extra)
        m_balloon_extra = extra;
    if (value)
        m_balloon_value = value;
}

void Control::balloon_help_set_wide(
    const char16_t* title, const char16_t* text, const char16_t* extra, int32_t value)
{
    m_balloon_text = marked_wide(text ? text : u"");
    if (title)
        m_balloon_title = marked_wide(title);
    if (extra)
        m_balloon_extra = marked_wide(extra);
    if (value)
        m_balloon_value = value;
}

bool Control::balloon_hover_check(int32_t x, int32_t y)
{
    if (!state_has(BALLOON_ARMED) || !m_window)
        return false;
    const Point p = scale_point_apply(*m_window, { x, y });
    if (!rect_holds(m_bounds, p) && !point_in_extent(p))
        return false;
    return balloon_help_show(0);
}

bool Control::balloon_help_show(uint32_t request_flags)
{
    Window* window = m_window;
    if (!window || window->balloon_disabled_get() || window->is_closing())
        return false;
    // Without the replace flag, a balloon showing for any control blocks this request.
    if (!(request_flags & BALLOON_REQUEST_REPLACE) && s_balloon_hooks.shown_for
        && s_balloon_hooks.shown_for(nullptr))
        return false;
    if (!m_painted || m_no_balloon)
        return false;
    BalloonHelpRequest request;
    const Rect extent = extent_rect_get();
    request.target = m_bounds;
    request.target.left = std::max(request.target.left, extent.left);
    request.target.top = std::max(request.target.top, extent.top);
    request.target.right = std::min(request.target.right, extent.right);
    request.target.bottom = std::min(request.target.bottom, extent.bottom);
    request.placement = m_bounds;
    if (state_has(bit(8)) && m_parent) {
        const Rect& pr = m_parent->m_bounds;
        // The placement grows to cover parent and control together: a parent spanning 0 to 100 and
        // a control spanning 80 to 120 give 0 to 120.
        request.placement = Rect(std::min(pr.left, m_bounds.left), std::min(pr.top, m_bounds.top),
            std::max(pr.right, m_bounds.right), std::max(pr.bottom, m_bounds.bottom));
    }
    request.text = tips_get();
    request.title = m_balloon_title;
    request.extra = m_balloon_extra;
    request.owner = window;
    request.flags = (state_has(bit(9)) ? BALLOON_REQUEST_PARENT_AREA : 0)
        | (request_flags & (BALLOON_REQUEST_AT_ONCE | BALLOON_REQUEST_KEEP | BALLOON_REQUEST_KEYBOARD));
    request.value = m_balloon_value;
    request.control = this;
    const int32_t serial = m_serial;
    // This control and then each ancestor may change the request, or cancel it by answering true.
    for (Control* c = this; c; c = c->m_parent) {
        if (c->balloon_request_fill(request))
            return false;
        if (!is_same(this, serial))
            return false;
    }
    if (window->balloon_request_filter(this) || !is_same(this, serial))
        return false;
    if (request.text.is_empty() || !s_balloon_hooks.take || !s_balloon_hooks.take(request))
        return false;
    // The request was already taken, so the answer is true even though the control is gone and its
    // flags can no longer be touched.
    if (!is_same(this, serial))
        return true;
    // Disarming stops further requests until the control is armed again, while arming the parent
    // lets it ask for its own balloon next.
    if (!state_has(BALLOON_ON_SYNTHETIC_MOVE))
        balloon_armed_set(false);
    if (m_parent)
        m_parent->balloon_armed_set(true);
    if ((request_flags & BALLOON_REQUEST_AT_ONCE) && s_balloon_hooks.timer_run)
        s_balloon_hooks.timer_run();
    return true;
}

void Control::balloon_help_hide_for()
{
    if (s_balloon_hooks.shown_for && s_balloon_hooks.hide && s_balloon_hooks.shown_for(this))
        s_balloon_hooks.hide();
}

// ---- Help ----

bool Control::help_topic_adjust(String&, String& topic)
{
    // The walk in help_show goes upwards and only an empty topic is filled, so the innermost
    // control with a topic wins. False lets the walk go on.
    if (topic.is_empty())
        topic = help_topic_get();
    return false;
}

bool Control::help_show(const String& topic_given)
{
    Window* window = m_window;
    if (!window)
        return false;
    String document = m_help_document;
    String topic = topic_given;
    const int32_t serial = m_serial;
    // True from an override means the help was dealt with. A control destroyed on the way also
    // ends it with true, before its window or members are used.
    for (Control* c = this; c; c = c->m_parent) {
        if (c->help_topic_adjust(document, topic))
            return true;
        if (!is_same(this, serial))
            return true;
    }
    if (topic.is_empty())
        topic = window->help_topic_get();
    if (document.is_empty())
        document = window->help_document_get();
    return window->control_help(this, document, topic);
}

bool Control::help_open()
{
    return help_show(help_topic_get());
}

void Control::help_menu_option_add(Menu& menu, bool)
{
    // The help image belongs to the stock images of the menus; the option works without it.
    menu.option_add("Help\tF1", COMMAND_CONTROL_HELP, nullptr, 0);
}

// ---- Images ----

bool Control::image_render(DibBitmap& bitmap, uint32_t flags, double scale)
{
    if (!visible_get() || !m_window)
        return false;
    Window* window = m_window;
    wnd::messages_pump_noninput_for(10);
    // The messages pumped above may have destroyed the control or its window, so both are checked
    // before anything is laid out or painted.
    if (!is_valid(this) || !WindowBase::is_valid(window))
        return false;
    layout();
    const int32_t quality = setting_get_int(SETTING_ANTIALIAS);
    // Flag 4 switches the shared antialias setting to 4 for the painting only. The old value is
    // written back below before any return, so a new early exit in between must restore it too.
    const bool plain = (flags & 4) && quality != 4;
    if (plain)
        setting_write(SETTING_ANTIALIAS, Var(int32_t(4)), SETTING_WRITE_NO_ANNOUNCE);
    image_capture_begin();
    const Rect& b = m_bounds;
    const Size size { b.right - b.left + 1, b.bottom - b.top + 1 };
    bool ok = size.width > 0 && size.height > 0;
    if (ok) {
        MemoryCanvas canvas;
        ok = canvas.create_for(screen_canvas_get(), size);
        if (ok) {
            canvas.window_origin_set({ b.left, b.top });
            // The list grows while it is walked, hence the index. Parents come before their
            // subcontrols, so the subcontrols paint on top.
            std::vector<Control*> order { this };
            for (size_t i = 0; i < order.size(); ++i)
                for (Control* child : order[i]->m_subcontrols)
                    if (child->visible_get())
                        order.push_back(child);
            for (Control* c : order)
                c->paint(canvas);
            canvas.window_origin_set({ 0, 0 });
            ok = bitmap.hbitmap_load(canvas.bitmap_get(), canvas.hdc_get(), 24);
        }
    }
    if (ok)
        image_capture_end(bitmap);
    if (plain)
        setting_write(SETTING_ANTIALIAS, Var(quality), SETTING_WRITE_NO_ANNOUNCE);
    if (!ok)
        return false;
    // At scale 0.25 an image of 200 by 50 becomes 50 by 13, since 12.5 rounds up.
    if (scale != 1.0) {
        DibBitmap resampled;
        if (!bitmap.resample(
                scaled_side(bitmap.width(), scale), scaled_side(bitmap.height(), scale), 24, 1.0, &resampled))
            return false;
        bitmap = std::move(resampled);
    }
    return true;
}

bool Control::image_capture(uint32_t flags, double scale)
{
    DibBitmap bitmap;
    return image_render(bitmap, flags, scale) && bitmap.clipboard_copy();
}

// Flag 1 asks for a message on success and flag 2 silences the one on failure; the flags also go
// on to image_render.
bool Control::image_save(const String& path, uint32_t flags, int32_t, double scale)
{
    wnd::wait_cursor_begin();
    DibBitmap bitmap;
    const bool ok = image_render(bitmap, flags, scale) && ::image_save(path, bitmap, 0);
    wnd::wait_cursor_end();
    Window* window = m_window;
    if (window && ok && (flags & 1))
        window->control_message_show(
            this, "The control's image was saved successfully.", "Save Control Image", 0, 0);
    if (window && !ok && !(flags & 2))
        window->control_message_show(this,
            string_format("Failed to save control image to \"%s\".", path.data()), "Save Control Image", 3,
            0);
    return ok;
}

bool Control::capture_ask()
{
    // The order of the tests matters: the dialog is called only when one is set and the control
    // has a window.
    return s_capture_dialog && m_window && s_capture_dialog(*this);
}
