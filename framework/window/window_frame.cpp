// The frame a window draws itself: its sizes, the zones of a point, the caption's layout and painting,
// and the changes of frame (own or the system's) and style.
//
//   hit_test: transparent window -> client area -> menu bar / caption buttons, icon, caption -> the
//             sizing border of a sizable window -> inside the window (1) or outside (0).

#include "framework/window/window_frame.h"

#include "framework/drawing/bevels.h"
#include "framework/drawing/canvas.h"
#include "framework/drawing/command_image.h"
#include "framework/drawing/glyph_table.h"
#include "framework/drawing/interface_colors.h"
#include "framework/drawing/interface_measures.h"
#include "framework/drawing/interface_scaling.h"
#include "framework/drawing/interface_settings.h"
#include "framework/drawing/shapes.h"
#include "framework/os/window/system_metrics.h"
#include "framework/os/window/window_system.h"
#include "framework/persistence/settings_store.h"
#include "framework/window/window_base.h"
#include "framework/window/window_base_internal.h"

#include <algorithm>
#include <cmath>

namespace {

// Works out and draws the frame around a window, and tells which part of it a point falls on.
// WindowBase gathers its style, state and settings in caption_layout_get, which feeds the pure
// caption_layout_compute; hit_test and frame_draw_into both use that result, so what is drawn and
// what reacts to the mouse agree. Layout rectangles exclude their right and bottom edges, while
// the drawing calls take inclusive ones, so they are converted just before drawing. Painting reads
// m_hover_zone and m_pressed_zone to shade the buttons. A change of frame runs through
// custom_frame_set, which updates the system's decorations before the position and region.
enum FrameSetting : int32_t {
    SETTING_SHOW_SIZE_BUTTONS = 23,
    SETTING_BLACK_WINDOW_EDGE = 36,
    SETTING_CAPTION_JUSTIFY = 51,
    SETTING_LARGE_CAPTION_ICON = 54,
    SETTING_CAPTION_BUTTON_WIDTH = 57,
    SETTING_BORDER_TYPE_SIZABLE = 95,
    SETTING_BORDER_TYPE_STATIC = 96,
    SETTING_MENUBAR_DIVIDER = 103,
    SETTING_CAPTION_BUTTON_TRANSPARENT = 119,
};

// Indexes handed to interface_color_get. Border, caption and title have an active and an inactive
// entry, and the close button has a face and a glyph colour apart from the other buttons.
enum FrameColor : int32_t {
    COLOR_BORDER_ACTIVE = 2,
    COLOR_BORDER_INACTIVE = 3,
    COLOR_CAPTION_ACTIVE = 4,
    COLOR_CAPTION_INACTIVE = 5,
    COLOR_TITLE_ACTIVE = 6,
    COLOR_TITLE_INACTIVE = 7,
    COLOR_MENU_BAR_DIVIDER = 29,
    COLOR_BUTTON_FACE = 50,
    COLOR_BUTTON_GLYPH = 51,
    COLOR_CLOSE_FACE = 66,
    COLOR_CLOSE_GLYPH = 67,
    COLOR_GLYPH_ACTIVE = 86,
};

// Asks the platform on every call and keeps no copy, so a style changed elsewhere is seen at the
// next test. The unsigned result keeps the mask tests free of sign trouble.
uint32_t window_style(os::WindowHandle handle)
{
    return uint32_t(os::window_long_get(handle, os::GWL_STYLE));
}

// WS_CAPTION is made of two bits, one of which is WS_BORDER, so the full mask must be compared; a
// plain non-zero test would also accept a window that has just a border.
bool has_whole_caption(uint32_t style)
{
    return (style & os::WS_CAPTION) == os::WS_CAPTION;
}

// Turns exclusive edges into the inclusive ones the canvas calls take: { 4, 4, 196, 24 } becomes
// 4..195 by 4..23. An empty rectangle comes out with right one less than left, which is why
// buttons and glyphs are tested for extent before they are drawn.
Rect inclusive(const os::Rect& r)
{
    return Rect(r.left, r.top, r.right - 1, r.bottom - 1);
}

// A factor of exactly 1.0 gives the configured colour back untouched instead of sending it through
// the lightness calculation.
Color brightness_applied(Color color, double factor)
{
    return factor == 1.0 ? color : color.lightness_scaled(factor);
}

// The system's hit-test answer as a zone.
int32_t zone_from_system(os::LResult hit)
{
    switch (hit) {
    case os::HTCAPTION:
        return FRAME_ZONE_CAPTION;
    case os::HTSYSMENU:
        return FRAME_ZONE_ICON;
    case os::HTMINBUTTON:
        return FRAME_ZONE_MINIMIZE;
    case os::HTMAXBUTTON:
        return FRAME_ZONE_MAXIMIZE;
    case os::HTCLOSE:
        return FRAME_ZONE_CLOSE;
    // Border codes of the system land here too; hit_test then goes on to its own border test
    // instead of stopping.
    default:
        return FRAME_ZONE_NONE;
    }
}

} // namespace

// ---- Layout ----

CaptionLayout caption_layout_compute(const CaptionLayoutInput& in)
{
    CaptionLayout layout;
    const int32_t f = in.frame_width;
    const int32_t right = in.window.width - f;
    // A window narrower than its two borders gets an empty caption at f, not one with a negative
    // width. For a 200 pixel window with a 4 pixel border and a 20 pixel caption this gives { 4,
    // 4, 196, 24 }.
    layout.caption = { f, f, std::max(f, right), f + in.caption_height };
    if (in.menu_bar_height > 0)
        layout.menu_bar
            = { f, layout.caption.bottom, std::max(f, right), layout.caption.bottom + in.menu_bar_height };
    // Without a caption the icon, title and buttons keep their default rectangles and the count
    // stays 0; the menu bar is already set by now, so it survives this return.
    if (in.caption_height <= 0)
        return layout;
    // The icon cell is as wide as the caption is high, and a large icon adds the menu bar's
    // height: 20 + 18 = 38 pixels. It is cut at the caption's right edge, so the room for buttons
    // computed below can't be negative.
    if (in.has_icon) {
        const int32_t width = in.caption_height + (in.large_icon ? in.menu_bar_height : 0);
        layout.icon = { f, f, std::min(layout.caption.right, f + width), layout.caption.bottom };
    } else {
        // The empty icon cell still has its right edge at f, because the title and the button room
        // are measured from there.
        layout.icon = { f, f, f, layout.caption.bottom };
    }
    // Both arrays run from the right edge leftwards and must keep the same order, since the loop
    // below pairs them by index.
    const bool shown[5]
        = { in.show_close, in.show_maximize, in.show_enlarge, in.show_shrink, in.show_minimize };
    os::Rect* rects[5]
        = { &layout.close, &layout.maximize, &layout.enlarge, &layout.shrink, &layout.minimize };
    int32_t count = 0;
    for (bool on : shown)
        count += on ? 1 : 0;
    // With the default setting of 0.25 the factor is 0.25 * 3 + 0.25 = 1, so the buttons are
    // square: 20 pixels wide in a 20 pixel caption.
    int32_t width = int32_t(in.caption_height * (in.button_width_setting * 3 + 0.25));
    const int32_t room = layout.caption.right - layout.icon.right;
    // The product is taken in 64 bits so that a huge width setting can't overflow it. The share
    // each button loses is rounded up, so the row fits afterwards: five buttons of 20 in a room of
    // 88 overflow by 12, lose (12 + 4) / 5 = 3 each and take 85.
    if (count > 0 && int64_t(width) * count > room) {
        const int32_t overflow = int32_t(int64_t(width) * count - room);
        width = std::max(0, width - (overflow + count - 1) / count);
    }
    int32_t x = layout.caption.right;
    for (int32_t i = 0; i < 5; ++i) {
        // A hidden button gets an empty rectangle at the current x and takes no room, so painting
        // skips it and the next button closes the gap.
        if (!shown[i]) {
            *rects[i] = { x, layout.caption.top, x, layout.caption.top };
            continue;
        }
        *rects[i] = { x - width, layout.caption.top, x, layout.caption.bottom };
        x -= width;
    }
    // x has stopped at the left edge of the last button shown. Five buttons of 20 pixels from 196
    // end at 96, so with the icon ending at 24 the title runs from 24 to 96.
    layout.buttons = { x, layout.caption.top, layout.caption.right, layout.caption.bottom };
    layout.title
        = { layout.icon.right, layout.caption.top, std::max(layout.icon.right, x), layout.caption.bottom };
    layout.button_width = width;
    layout.button_count = count;
    return layout;
}

os::Rect caption_button_rect_get(const CaptionLayout& layout, int32_t zone)
{
    switch (zone) {
    case FRAME_ZONE_CLOSE:
        return layout.close;
    case FRAME_ZONE_MAXIMIZE:
        return layout.maximize;
    case FRAME_ZONE_MINIMIZE:
        return layout.minimize;
    case FRAME_ZONE_ENLARGE:
        return layout.enlarge;
    case FRAME_ZONE_SHRINK:
        return layout.shrink;
    default:
        return {};
    }
}

int32_t frame_border_zone(os::Size window, int32_t border, int32_t corner, os::Point p)
{
    // A zero border, or a point outside the window, has no sizing zone; the tests below rely on
    // the point being inside.
    if (border <= 0 || p.x < 0 || p.y < 0 || p.x >= window.width || p.y >= window.height)
        return FRAME_ZONE_NONE;
    // The corner reach is usually larger than the border, which makes the diagonal zones easier to
    // grab. In a 100 by 80 window with border 4 and corner 24, (10, 2) is top left, (50, 2) is top
    // and (2, 70) is bottom left. Where corners overlap in a small window, left wins over right
    // and top over bottom.
    const bool near_left = p.x < corner;
    const bool near_right = p.x >= window.width - corner;
    const bool near_top = p.y < corner;
    const bool near_bottom = p.y >= window.height - corner;
    if (p.y < border)
        return near_left ? FRAME_ZONE_TOP_LEFT : near_right ? FRAME_ZONE_TOP_RIGHT : FRAME_ZONE_TOP;
    if (p.y >= window.height - border)
        return near_left ? FRAME_ZONE_BOTTOM_LEFT : near_right ? FRAME_ZONE_BOTTOM_RIGHT : FRAME_ZONE_BOTTOM;
    if (p.x < border)
        return near_top ? FRAME_ZONE_TOP_LEFT : near_bottom ? FRAME_ZONE_BOTTOM_LEFT : FRAME_ZONE_LEFT;
    if (p.x >= window.width - border)
        return near_top ? FRAME_ZONE_TOP_RIGHT : near_bottom ? FRAME_ZONE_BOTTOM_RIGHT : FRAME_ZONE_RIGHT;
    return FRAME_ZONE_NONE;
}

int32_t frame_corner_size_get()
{
    // 96 dpi gives 24 pixels. The lower bound keeps a corner at least one pixel wide.
    return std::max(1, os::system_metrics_get().dpi / 4);
}

bool sizing_rect_clamp(os::Rect& rect, int32_t edge, os::Size minimum, os::Size maximum)
{
    // Bottom left (7) is not next to the other left-hand codes, so the left edge is tested by
    // value, while the codes that move the top, 3 to 5, form a range.
    const bool moves_left = edge == 1 || edge == 4 || edge == 7;
    const bool moves_top = edge >= 3 && edge <= 5;
    os::Rect const before = rect;
    // The minimum is applied first and also raises a smaller maximum, so it wins when the two
    // contradict each other.
    int32_t width = std::max(rect.width(), minimum.width);
    if (maximum.width > 0)
        width = std::min(width, std::max(maximum.width, minimum.width));
    int32_t height = std::max(rect.height(), minimum.height);
    if (maximum.height > 0)
        height = std::min(height, std::max(maximum.height, minimum.height));
    // The edge opposite the dragged one stays as the anchor. Dragging the left edge of 100..150
    // with a minimum width of 80 gives 70..150; moving the right edge instead would make the
    // window creep away under the mouse. Codes that move neither left nor top adjust right and
    // bottom.
    if (moves_left)
        rect.left = rect.right - width;
    else
        rect.right = rect.left + width;
    if (moves_top)
        rect.top = rect.bottom - height;
    else
        rect.bottom = rect.top + height;
    return !(rect == before);
}

// ---- Sizes ----

int32_t WindowBase::border_width_get() const
{
    if (!has_handle())
        return 0;
    const uint32_t style = window_style(m_handle);
    if (!(style & os::WS_BORDER))
        return 0;
    // A maximised window is measured by the system's sizing frame whatever its own border settings
    // say. Both the framework's state and the platform's are asked, as either may report it.
    if (is_maximized() || os::window_is_maximized(m_handle))
        return os::system_metric_get(os::SM_CXFRAME);
    // The configured border widths count just for a frame the window draws itself; otherwise the
    // system metric for that kind of border is used.
    if (style & os::WS_THICKFRAME)
        return has_own_frame() ? sizable_border_pixels() : os::system_metric_get(os::SM_CXFRAME);
    return has_own_frame() ? static_border_pixels() : os::system_metric_get(os::SM_CXDLGFRAME);
}

int32_t WindowBase::menu_bar_height_get() const
{
    return has_menu_bar() ? frame_menubar_height_get() : 0;
}

// The platform layer gives a window no frame of its own (the X11 windows carry no decorations), so a
// window that leaves its frame to the system has its whole rectangle as client area.
os::Rect WindowBase::frame_thickness_get() const
{
    if (!has_handle() || !has_own_frame())
        return {};
    // The rectangle holds four thicknesses, not a position. With a border of 4, a caption of 20
    // and a menu bar of 18 it is { 4, 42, 4, 4 }, which frame_size_get sums up to 8 by 46.
    const int32_t side = border_width_get();
    return { side, side + caption_height_get() + menu_bar_height_get(), side, side };
}

os::Size WindowBase::frame_size_get() const
{
    os::Rect const t = frame_thickness_get();
    return { t.left + t.right, t.top + t.bottom };
}

bool WindowBase::point_in_border(os::Point p) const
{
    if (!has_handle())
        return false;
    // Only the size of the screen rectangle is used, since p is already relative to the window's
    // corner. With a border of 0 no point passes the last test.
    os::Rect const rect = os::window_rect_get(m_handle);
    const int32_t border = border_width_get();
    const int32_t w = rect.width(), h = rect.height();
    if (p.x < 0 || p.y < 0 || p.x > w || p.y > h)
        return false;
    return p.x < border || p.y < border || w - p.x < border || h - p.y < border;
}

CaptionLayout WindowBase::caption_layout_get()
{
    CaptionLayoutInput in;
    // Without a handle there is nothing to measure, and the default input has no caption, so the
    // result holds no buttons.
    if (!has_handle())
        return caption_layout_compute(in);
    os::Rect const rect = os::window_rect_get(m_handle);
    in.window = { rect.width(), rect.height() };
    in.frame_width = border_width_get();
    in.caption_height = caption_height_get();
    in.menu_bar_height = menu_bar_height_get();
    // Any kind of icon reserves the cell, even one that caption_icon_paint does not draw.
    in.has_icon = m_icon_kind != 0;
    // The large icon takes its extra width from the menu bar's height, so it needs both a caption
    // and a menu bar, in a frame the window draws itself.
    in.large_icon = in.has_icon && has_own_frame() && in.menu_bar_height > 0 && in.caption_height > 0
        && setting_get_bool(SETTING_LARGE_CAPTION_ICON);
    in.button_width_setting = setting_get_double(SETTING_CAPTION_BUTTON_WIDTH);
    const bool top_level = !(window_style(m_handle) & os::WS_CHILD);
    const bool size_buttons = setting_get_bool(SETTING_SHOW_SIZE_BUTTONS);
    in.show_close = !state_has(WINDOW_STATE_CLOSE_HANDLED);
    // Tablet mode is always off here, so a top-level window offers maximising like any other.
    in.show_maximize = can_maximize() || (top_level && is_maximized());
    // Enlarge and shrink need three things at once: the user's setting, no state bit that forbids
    // them, and a window that can still change in that direction.
    in.show_enlarge = size_buttons && !state_has(WINDOW_STATE_NO_ENLARGE) && can_enlarge();
    in.show_shrink = size_buttons && !state_has(WINDOW_STATE_NO_SHRINK) && can_shrink();
    in.show_minimize = can_minimize();
    return caption_layout_compute(in);
}

// ---- Zones ----

int32_t WindowBase::hit_test(os::Point p)
{
    // Comes before the handle test and all geometry, so a transparent window gives this answer for
    // any point.
    if (state_has(WINDOW_STATE_MOUSE_TRANSPARENT))
        return FRAME_ZONE_TRANSPARENT;
    if (!has_handle())
        return FRAME_ZONE_NONE;
    os::Rect const rect = os::window_rect_get(m_handle);
    os::Rect client = os::window_client_screen_rect_get(m_handle);
    // Both rectangles are in screen coordinates while p counts from the window's corner, so the
    // client area is shifted to match. A window at (100, 50) with its client at (104, 92) gets a
    // client origin of (4, 42).
    client = { client.left - rect.left, client.top - rect.top, client.right - rect.left,
        client.bottom - rect.top };
    if (client.contains(p))
        return FRAME_ZONE_CLIENT;
    const uint32_t style = window_style(m_handle);
    if (has_menu_bar() && has_own_frame()) {
        const CaptionLayout layout = caption_layout_get();
        if (layout.menu_bar.contains(p))
            return menu_bar_hit_test(p);
    }
    if (has_whole_caption(style)) {
        if (!has_own_frame()) {
            // WM_NCHITTEST wants screen coordinates packed as two 16-bit halves, x low and y high.
            // The uint16_t casts keep a negative coordinate, as on a monitor left of the main one,
            // from spreading into the other half: -5 becomes 0xFFFB.
            os::LParam const screen
                = os::LParam(uint16_t(p.x + rect.left)) | (os::LParam(uint16_t(p.y + rect.top)) << 16);
            const int32_t zone = zone_from_system(default_process(os::WM_NCHITTEST, 0, screen));
            if (zone != FRAME_ZONE_NONE)
                return zone;
        } else {
            const CaptionLayout layout = caption_layout_get();
            // The caption's rectangle covers the whole strip, icon and buttons included, so it
            // must be last or it would hide them. The entries refer into layout, which therefore
            // has to outlive the loop.
            struct {
                const os::Rect& rect;
                int32_t zone;
            } const order[] = {
                { layout.minimize, FRAME_ZONE_MINIMIZE },
                { layout.maximize, FRAME_ZONE_MAXIMIZE },
                { layout.close, FRAME_ZONE_CLOSE },
                { layout.enlarge, FRAME_ZONE_ENLARGE },
                { layout.shrink, FRAME_ZONE_SHRINK },
                { layout.icon, FRAME_ZONE_ICON },
                { layout.caption, FRAME_ZONE_CAPTION },
            };
            for (const auto& entry : order) {
                if (entry.rect.contains(p))
                    return entry.zone;
            }
        }
    }
    os::Size const size { rect.width(), rect.height() };
    // A maximised window has no sizing zones, so its edges can't be dragged.
    if ((style & os::WS_THICKFRAME) && !is_maximized() && !os::window_is_maximized(m_handle)) {
        if (int32_t zone = frame_border_zone(size, border_width_get(), frame_corner_size_get(), p))
            return zone;
    }
    // What is left inside the window, such as the border of a window that can't be sized, counts
    // as client area.
    return os::Rect { 0, 0, size.width, size.height }.contains(p) ? FRAME_ZONE_CLIENT : FRAME_ZONE_NONE;
}

// ---- Frame changes ----

void WindowBase::frame_apply()
{
    if (!has_handle())
        return;
    // Changing the frame can run handlers that destroy this window, so is_valid comes first and
    // guards the member access in has_handle.
    os::window_position_set(m_handle, {}, 0, 0, 0, 0, FRAME_CHANGE_FLAGS);
    if (is_valid(this) && has_handle())
        client_size_apply();
}

void WindowBase::system_frame_apply()
{
    if (!has_handle())
        return;
    const uint32_t style = window_style(m_handle);
    // Decorations are asked for just when the style has a caption or border, the window is no
    // child and it does not draw its own frame; otherwise two frames would show.
    const bool framed = (style & (os::WS_CAPTION | os::WS_BORDER)) != 0 && !(style & os::WS_CHILD);
    os::window_decorations_set(m_handle, framed && !has_own_frame());
}

void WindowBase::custom_frame_set(bool on)
{
    if (m_custom_frame == on)
        return;
    // The choice is kept even without a handle, so a window created later starts with it.
    m_custom_frame = on;
    if (!has_handle())
        return;
    // Every region kind but 4 is reset here, and region_rebuild at the end works from the result,
    // so this must happen before it.
    if (m_region_kind != 4)
        m_region_kind = 0;
    system_frame_apply();
    if (os::window_is_visible(m_handle)) {
        frame_apply();
    } else {
        // The client area follows at once; the frame is painted when the window shows.
        os::window_position_set(m_handle, {}, 0, 0, 0, 0, FRAME_CHANGE_FLAGS);
        state2_set(WINDOW_STATE2_FRAME_CHANGE_PENDING, true);
    }
    // The frame change above can end the window's life, so the object is tested before the region
    // is rebuilt.
    if (is_valid(this))
        region_rebuild();
}

void WindowBase::frame_setting_follow()
{
    // A window with a fixed frame kind ignores the user's choice; the others take it over, and
    // custom_frame_set does nothing when it is unchanged.
    if (m_fixed_frame_kind == 0)
        custom_frame_set(own_frame_drawing_get());
}

// ---- Painting ----

bool WindowBase::caption_is_active()
{
    if (state_has(WINDOW_STATE_CAPTION_ACTIVE))
        return true;
    if (!has_handle())
        return false;
    os::WindowHandle const active = os::window_active_get();
    if (os::is_null(active))
        return false;
    // Being the active window is not enough: the caption stays inactive when modal_child_get gives
    // another window, or when the window takes no focus.
    if (active == m_handle)
        return modal_child_get() == this && !state_has(WINDOW_STATE_NO_FOCUS);
    // An active child window keeps its parent's caption lit. Each entry is checked before use, as
    // the list may hold a window that has gone.
    for (WindowBase* child : m_child_windows) {
        if (is_valid(child) && child->handle_get() == active)
            return true;
    }
    return false;
}

void WindowBase::frame_paint(bool)
{
    // A window nobody sees keeps no pixels: its caption is neither laid out nor drawn.
    if (!has_handle() || !has_own_frame() || !os::window_is_visible(m_handle)
        || os::window_system_is_unseen())
        return;
    os::Rect const rect = os::window_rect_get(m_handle);
    if (rect.width() <= 0 || rect.height() <= 0)
        return;
    // The window's drawing context is borrowed here and must be given back below; the early return
    // comes only when none was obtained.
    Canvas canvas;
    if (!canvas.window_frame_dc_get(m_handle, {}))
        return;
    // The caption's title is drawn with the window's font quality, as its client area is.
    canvas.font_quality_set(font_quality_get());
    frame_draw_into(canvas);
    canvas.window_dc_release(m_handle);
}

void WindowBase::frame_draw_into(Canvas& canvas)
{
    if (!has_handle())
        return;
    os::Rect const rect = os::window_rect_get(m_handle);
    const bool active = caption_is_active();
    // Remembers which look was painted, 1 for active and 2 for inactive.
    m_frame_paint_state = active ? 1 : 2;
    const bool enabled = os::window_is_enabled(m_handle);
    const CaptionLayout layout = caption_layout_get();
    const uint32_t style = window_style(m_handle);
    const int32_t border = border_width_get();

    if (border > 0 && !is_maximized()) {
        const bool sizable = (style & os::WS_THICKFRAME) != 0;
        const int32_t type
            = setting_get_int(sizable ? SETTING_BORDER_TYPE_SIZABLE : SETTING_BORDER_TYPE_STATIC);
        const uint32_t flags = setting_get_bool(SETTING_BLACK_WINDOW_EDGE) ? uint32_t(BORDER_BLACK_EDGE) : 0u;
        const Color color = interface_color_get(active ? COLOR_BORDER_ACTIVE : COLOR_BORDER_INACTIVE);
        const Rect whole(0, 0, rect.width() - 1, rect.height() - 1);
        // border_fill is the fallback when frame_draw reports that it did not draw the chosen
        // border type, so the border is not left unpainted.
        if (!frame_draw(canvas, whole, type, color, border, flags))
            border_fill(canvas, whole, color, border);
    }

    if (layout.caption.height() > 0) {
        rect_fill(canvas, inclusive(layout.caption),
            interface_color_get(active ? COLOR_CAPTION_ACTIVE : COLOR_CAPTION_INACTIVE));
        // The window's state and the button's state multiply: a pressed button in an inactive
        // window is drawn at 0.85 * 0.96 = 0.816 of its lightness, a hovered one in an active
        // window at 1.14.
        double factor = !enabled ? 0.65 : active ? 1.0 : 0.85;
        const bool transparent = setting_get_bool(SETTING_CAPTION_BUTTON_TRANSPARENT);
        struct {
            int32_t zone;
            int32_t glyph;
        } const buttons[] = {
            { FRAME_ZONE_CLOSE, close_button_appearance_get() },
            { FRAME_ZONE_MAXIMIZE, maximize_button_appearance_get() },
            { FRAME_ZONE_ENLARGE, enlarge_button_appearance_get() },
            { FRAME_ZONE_SHRINK, shrink_button_appearance_get() },
            { FRAME_ZONE_MINIMIZE, minimize_button_appearance_get() },
        };
        for (const auto& button : buttons) {
            os::Rect r = caption_button_rect_get(layout, button.zone);
            // Hidden buttons, and buttons squeezed to nothing in a narrow caption, arrive here as
            // empty rectangles.
            if (r.width() <= 0 || r.height() <= 0)
                continue;
            const bool pressed = m_pressed_zone == button.zone;
            const bool hot = m_hover_zone == button.zone;
            const double brightness = factor * (pressed ? 0.96 : hot ? 1.14 : 1.0);
            // With transparent buttons the face appears only under the mouse or while pressed.
            // Without a face the glyph itself takes the brightness, as nothing else would show the
            // state.
            const bool face = !transparent || hot || pressed;
            const bool close = button.zone == FRAME_ZONE_CLOSE;
            Color glyph_color;
            if (face) {
                const Color face_color = interface_color_get(close ? COLOR_CLOSE_FACE : COLOR_BUTTON_FACE);
                rect_fill(canvas, inclusive(r), brightness_applied(face_color, brightness));
                glyph_color = interface_color_get(close ? COLOR_CLOSE_GLYPH : COLOR_BUTTON_GLYPH);
            } else {
                glyph_color = interface_color_get(active ? COLOR_GLYPH_ACTIVE : COLOR_TITLE_INACTIVE);
                glyph_color = brightness_applied(glyph_color, brightness);
            }
            // The face is already filled, so only the glyph moves by one pixel, which makes the
            // button look pushed in.
            if (pressed)
                r = { r.left + 1, r.top + 1, r.right + 1, r.bottom + 1 };
            // A 20 pixel button leaves int(3.2) = 3 pixels around the glyph on a face and int(5.5)
            // = 5 without one.
            const int32_t inset = int32_t(std::min(r.width(), r.height()) * (face ? 0.16 : 0.275));
            os::Rect const glyph_rect { r.left + inset, r.top + inset, r.right - inset, r.bottom - inset };
            if (glyph_rect.width() > 0 && glyph_rect.height() > 0)
                glyph_draw(canvas, button.glyph, inclusive(glyph_rect), glyph_color);
        }

        if (layout.title.width() > 0) {
            // This font must be popped again after the title is drawn, or the canvas would go on
            // with the caption's font.
            canvas.caption_font_push();
            canvas.background_transparent_set(true);
            const int32_t justify = setting_get_int(SETTING_CAPTION_JUSTIFY);
            // Values other than 97 and 98 fall back to 'l'.
            const char alignment = justify == 97 ? 'a' : justify == 98 ? 'b' : 'l';
            // A 20 pixel caption gives a pad of 3, so a title cell of 24..96 is drawn in 27..92
            // with inclusive edges.
            const int32_t pad = std::max(1, layout.caption.height() / 6);
            os::Rect const t = layout.title;
            const Rect title_rect(t.left + pad, t.top, t.right - 1 - pad, t.bottom - 1);
            const Color text = interface_color_get(active ? COLOR_TITLE_ACTIVE : COLOR_TITLE_INACTIVE);
            // Shared by the shadow and the title so both show the same text. The wide title wins
            // when it has any length; with both empty nothing is drawn.
            auto draw = [&](const Rect& at, Color color) {
                canvas.text_color_set(color);
                if (m_title_wide.length_wide() > 0)
                    canvas.text_draw_aligned_wide(
                        at, m_title_wide.data_wide(), alignment, m_title_wide.length_wide(), nullptr);
                else if (m_title.length() > 0)
                    canvas.text_draw_aligned(at, m_title.data(), alignment, m_title.length(), nullptr);
            };
            // The shadow goes first, one pixel right and down, so that the title covers it.
            if (caption_shadow_get()) {
                Rect shadow = title_rect;
                shadow.left += 1;
                shadow.top += 1;
                shadow.right += 1;
                shadow.bottom += 1;
                draw(shadow, text.lightness_scaled(0.75));
            }
            draw(title_rect, text);
            canvas.font_pop();
        }

        if (layout.icon.width() > 0) {
            const int32_t inset = int32_t(
                layout.icon.height() * (layout.icon.width() > layout.caption.height() ? 0.075 : 0.05));
            os::Rect icon { layout.icon.left + inset, layout.icon.top + inset, layout.icon.right - inset,
                layout.icon.bottom - inset };
            if (state_has(WINDOW_STATE_CAPTION_PULSE) && m_pulse_phase > 0) {
                // The pulsing icon shrinks by the phase and swaps sides with each blink.
                const int32_t shrink = int32_t(icon.width() * m_pulse_phase * 0.5);
                // At phase 0.5 an 18 pixel icon loses int(18 * 0.5 * 0.5) = 4 pixels, and at most
                // half its width at phase 1.
                if (m_pulse_blink)
                    icon.left += shrink;
                else
                    icon.right -= shrink;
            }
            caption_icon_paint(canvas, icon);
        }
    }

    if (layout.menu_bar.height() > 0) {
        os::Rect const bar = layout.menu_bar;
        menu_bar_paint(canvas, Rect(bar.left, bar.top, bar.right - 1, bar.bottom - 1));
        if (setting_get_bool(SETTING_MENUBAR_DIVIDER)) {
            os::Rect const m = layout.menu_bar;
            // Top and bottom are the same row, so this is a line one pixel high; it comes after
            // menu_bar_paint, which would otherwise cover it.
            rect_fill(canvas, Rect(m.left, m.bottom - 1, m.right - 1, m.bottom - 1),
                interface_color_get(COLOR_MENU_BAR_DIVIDER));
        }
    }
}

void WindowBase::caption_icon_paint(Canvas& canvas, const os::Rect& rect)
{
    // Only icon kind 3 with a loaded picture is drawn here. The size test catches a rectangle that
    // the inset or the pulse has used up.
    if (!m_icon || m_icon_kind != 3 || rect.right <= rect.left || rect.bottom <= rect.top)
        return;
    const Rect dest(rect.left, rect.top, rect.right - 1, rect.bottom - 1);
    // A picture with an alpha channel is blended onto the caption; others go through their transparent
    // colour.
    if (m_icon->bitmap.bits() == 32)
        (void)image_alpha_draw(canvas, *m_icon, dest, 0, 1.0);
    else
        (void)image_draw(canvas, *m_icon, dest, 0, 2, 1.0);
}
