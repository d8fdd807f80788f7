// The default window procedure, and the loop that moves or sizes a window while the user drags its
// caption or border (the window draws its own frame; its WM_NCHITTEST answers say which part is where).

#include "framework/os/window/window_system_internal.h"

#include <algorithm>
#include <cstring>

namespace os {

using namespace detail;

namespace {

    // The smallest width and height, in pixels, that dragging a border can leave.
    constexpr std::int32_t TRACK_SIZE_MIN = 16;

    // The casts to 16 bits keep the sign, as screen positions left of or above the origin are
    // negative: 0xFFF6 is -10.
    Point point_from_lparam(LParam lparam)
    {
        return { std::int16_t(lparam & 0xFFFF), std::int16_t((lparam >> 16) & 0xFFFF) };
    }

    int standard_cursor_for_hit(int hit)
    {
        switch (hit) {
        case HTLEFT:
        case HTRIGHT:
            return IDC_SIZEWE;
        case HTTOP:
        case HTBOTTOM:
            return IDC_SIZENS;
        case HTTOPLEFT:
        case HTBOTTOMRIGHT:
            return IDC_SIZENWSE;
        case HTTOPRIGHT:
        case HTBOTTOMLEFT:
            return IDC_SIZENESW;
        default:
            return IDC_ARROW;
        }
    }

    // Moves (HTCAPTION) or sizes (a border code) the window while the left button is held. The loop takes
    // and dispatches every other message meanwhile; it ends on the button's release, on Escape (which puts
    // the window back), or when the capture is lost.
    void size_move_track(WindowHandle window, int hit, Point start)
    {
        State* s = state_get();
        if (!s || !record_get(window))
            return;
        bool moving = hit == HTCAPTION;
        // This relies on the eight border codes being consecutive from HTLEFT to HTBOTTOMRIGHT.
        bool sizing = hit >= HTLEFT && hit <= HTBOTTOMRIGHT;
        if (!moving && !sizing)
            return;
        // Every step is computed from this rectangle and the total mouse movement, not from the
        // previous step. Limits and changes made by handlers therefore do not add up, and Escape
        // can restore it exactly.
        const Rect original = window_rect_get(window);
        Rect parent_offset {};
        // Window rectangles are in screen coordinates, but a child is positioned relative to its
        // parent's client area. With that area at (100, 50), a child dragged to screen position
        // (130, 90) is placed at (30, 40).
        if (WindowHandle parent = window_parent_get(window); !is_null(parent)) {
            Rect client = window_client_screen_rect_get(parent);
            parent_offset = { client.left, client.top, client.left, client.top };
        }
        message_send(window, WM_ENTERSIZEMOVE, 0, 0);
        mouse_capture_set(window);
        Message m;
        bool cancelled = false;
        // Both conditions are tested again each round, because a dispatched message can destroy
        // the window or move the capture elsewhere.
        while (record_get(window) && s->capture == window) {
            if (message_get(m) <= 0) {
                if (m.message == WM_QUIT)
                    quit_post(int(m.wparam)); // leave it for the loop that is waiting for it
                break;
            }
            // Escape and the button's release are used up by the loop and not dispatched to the
            // window.
            if (m.message == WM_KEYDOWN && m.wparam == VK_ESCAPE) {
                cancelled = true;
                break;
            }
            if (m.message == WM_LBUTTONUP || m.message == WM_NCLBUTTONUP)
                break;
            if (m.message != WM_MOUSEMOVE && m.message != WM_NCMOUSEMOVE) {
                message_translate(m);
                message_dispatch(m);
                continue;
            }
            // Both points are in screen coordinates, so the difference stays right while the
            // window moves under the pointer.
            std::int32_t dx = m.point.x - start.x;
            std::int32_t dy = m.point.y - start.y;
            Rect rect = original;
            if (moving) {
                rect = { original.left + dx, original.top + dy, original.right + dx, original.bottom + dy };
            } else {
                // Only the dragged edge moves, and it stops 16 pixels before the opposite one.
                // With left 100 and right 300, a drag of 250 to the right gives min(350, 284) =
                // 284. A corner code matches one horizontal and one vertical test.
                if (hit == HTLEFT || hit == HTTOPLEFT || hit == HTBOTTOMLEFT)
                    rect.left = std::min(original.left + dx, original.right - TRACK_SIZE_MIN);
                if (hit == HTRIGHT || hit == HTTOPRIGHT || hit == HTBOTTOMRIGHT)
                    rect.right = std::max(original.right + dx, original.left + TRACK_SIZE_MIN);
                if (hit == HTTOP || hit == HTTOPLEFT || hit == HTTOPRIGHT)
                    rect.top = std::min(original.top + dy, original.bottom - TRACK_SIZE_MIN);
                if (hit == HTBOTTOM || hit == HTBOTTOMLEFT || hit == HTBOTTOMRIGHT)
                    rect.bottom = std::max(original.bottom + dy, original.top + TRACK_SIZE_MIN);
                // The edge codes of the sizing message: 1 left, 2 right, 3 top, 4 top left, 5 top right,
                // 6 bottom, 7 bottom left, 8 bottom right.
                message_send(window, WM_SIZING, WParam(hit - HTLEFT + 1), LParam(&rect));
            }
            // The handler gets a pointer to the rectangle and may change it, as with WM_SIZING
            // above; whatever it leaves there is applied below.
            if (moving)
                message_send(window, WM_MOVING, 0, LParam(&rect));
            // The handler may also have destroyed the window.
            if (!record_get(window))
                break;
            window_position_set(window, {}, rect.left - parent_offset.left, rect.top - parent_offset.top,
                rect.width(), rect.height(), SWP_NOZORDER | SWP_NOACTIVATE);
        }
        // A destroyed window gets neither its old place back nor WM_EXITSIZEMOVE.
        if (!record_get(window))
            return;
        if (cancelled)
            window_position_set(window, {}, original.left - parent_offset.left,
                original.top - parent_offset.top, original.width(), original.height(),
                SWP_NOZORDER | SWP_NOACTIVATE);
        // If the loop ended because another window took the capture, that window keeps it.
        if (s->capture == window)
            mouse_capture_release();
        message_send(window, WM_EXITSIZEMOVE, 0, 0);
    }

} // namespace

// Many answers here are further messages to the window, so it can step in at each stage: a press
// on the close button becomes WM_SYSCOMMAND, then WM_CLOSE, and only then window_destroy. Messages
// without a case, and handles without a record, give 0.
LResult default_window_procedure(WindowHandle window, std::uint32_t message, WParam wparam, LParam lparam)
{
    State* s = state_get();
    WindowRecord* r = record_get(window);
    if (!s || !r)
        return 0;
    switch (message) {
    case WM_NCCREATE:
        // Zero would refuse the creation of the window.
        return 1;
    case WM_NCCALCSIZE:
        // No frame of the system's own: the client area is the whole window unless the window says so.
        return 0;
    case WM_NCHITTEST: {
        Point p = point_from_lparam(lparam);
        Rect client = window_client_screen_rect_get(window);
        if (client.contains(p))
            return HTCLIENT;
        // HTBORDER is not one of the sizing codes, so a press on such an edge starts no drag.
        return window_rect_get(window).contains(p) ? HTBORDER : HTNOWHERE;
    }
    case WM_NCACTIVATE:
        return 1;
    case WM_ACTIVATE:
        // The low word holds the kind of activation. A minimized window is left without the focus.
        if ((wparam & 0xFFFF) != WA_INACTIVE && !r->minimized)
            window_focus_set(window);
        return 0;
    case WM_MOUSEACTIVATE:
        // The parent is asked first and any nonzero answer of its own stands. When it also ends up
        // here, the question climbs on to the top-level window.
        if (WindowHandle parent = r->parent; !is_null(parent)) {
            LResult answer = message_send(parent, WM_MOUSEACTIVATE, wparam, lparam);
            if (answer)
                return answer;
        }
        return MA_ACTIVATE;
    case WM_SETCURSOR: {
        // A parent that returns nonzero has chosen the cursor, and the child must not replace it.
        if (WindowHandle parent = r->parent; !is_null(parent)) {
            if (message_send(parent, WM_SETCURSOR, wparam, lparam))
                return 1;
        }
        int hit = std::int16_t(lparam & 0xFFFF);
        // In the client area without a class cursor, the current cursor is left alone.
        if (hit == HTCLIENT && !is_null(r->class_cursor))
            cursor_set(r->class_cursor);
        else if (hit != HTCLIENT)
            cursor_set(cursor_load(standard_cursor_for_hit(hit)));
        return 0;
    }
    case WM_PAINT: {
        PaintInfo info;
        window_paint_begin(window, info);
        window_paint_end(window, info);
        return 0;
    }
    case WM_ERASEBKGND:
    case WM_NCPAINT:
        return 0;
    case WM_SETTEXT: {
        const char16_t* text = reinterpret_cast<const char16_t*>(lparam);
        // The record is changed first, since the backend is handed the record to read the new
        // title from. A null text clears the title.
        r->title = text ? std::u16string(text) : std::u16string();
        s->backend->window_title_changed(*r);
        return 1;
    }
    case WM_GETTEXT: {
        char16_t* buffer = reinterpret_cast<char16_t*>(lparam);
        if (!buffer || wparam == 0)
            return 0;
        // The size in wparam includes the terminating zero: with the title Hello and room for 4,
        // three characters and the zero are written and 3 is returned. Size 0 was turned away
        // above, as subtracting one from it would wrap.
        std::size_t count = std::min<std::size_t>(r->title.size(), std::size_t(wparam) - 1);
        std::memcpy(buffer, r->title.data(), count * sizeof(char16_t));
        buffer[count] = 0;
        return LResult(count);
    }
    case WM_SETFONT:
        // The window keeps the font for WM_GETFONT; the caller keeps owning it.
        r->font = FontHandle(wparam);
        // The low word of lparam says whether to redraw at once.
        if (lparam & 0xFFFF)
            window_invalidate(window, nullptr, true);
        return 0;
    case WM_GETFONT:
        return LResult(handle_value(r->font));
    case WM_GETTEXTLENGTH:
        // The terminating zero is not counted, so a buffer for WM_GETTEXT needs one more.
        return LResult(r->title.size());
    case WM_CLOSE:
        // A window that wants to ask before closing must handle WM_CLOSE itself and not pass it
        // on.
        window_destroy(window);
        return 0;
    case WM_QUERYENDSESSION:
        return 1;
    case WM_WINDOWPOSCHANGED: {
        const auto* position = reinterpret_cast<const WindowPosition*>(lparam);
        if (!position)
            return 0;
        // WM_MOVE and WM_SIZE are sent from here, so a window that keeps WM_WINDOWPOSCHANGED to
        // itself does not get them from this procedure. The client rectangle is relative to the
        // window's, hence the sum. Masking x to 16 bits keeps a negative value from overwriting y.
        if (!(position->flags & SWP_NOMOVE)) {
            Point origin { r->rect.left + r->client.left, r->rect.top + r->client.top };
            message_send(window, WM_MOVE, 0, LParam((origin.x & 0xFFFF) | ((origin.y & 0xFFFF) << 16)));
        }
        // The handler of WM_MOVE may have destroyed the window, so the record is fetched again
        // before its size is read.
        if ((r = record_get(window)) && !(position->flags & SWP_NOSIZE)) {
            WParam kind = r->minimized ? SIZE_MINIMIZED : r->maximized ? SIZE_MAXIMIZED : SIZE_RESTORED;
            message_send(
                window, WM_SIZE, kind, LParam((r->client.width() & 0xFFFF) | (r->client.height() << 16)));
        }
        return 0;
    }
    case WM_SYSCOMMAND:
        // The low four bits are not part of the command; SC_SIZE carries the edge in them.
        switch (wparam & 0xFFF0) {
        case SC_CLOSE:
            message_send(window, WM_CLOSE, 0, 0);
            return 0;
        case SC_MINIMIZE:
            window_show(window, SW_MINIMIZE);
            return 0;
        case SC_MAXIMIZE:
            window_show(window, SW_MAXIMIZE);
            return 0;
        case SC_RESTORE:
            window_show(window, SW_RESTORE);
            return 0;
        case SC_MOVE:
            size_move_track(window, HTCAPTION, cursor_position_get());
            return 0;
        case SC_SIZE: {
            // The edges are numbered as in WM_SIZING: 1 is HTLEFT, and 4 gives HTLEFT + 3, which
            // is HTTOPLEFT. Without an edge nothing happens.
            int edge = int(wparam & 0xF);
            if (edge >= 1 && edge <= 8)
                size_move_track(window, HTLEFT + edge - 1, cursor_position_get());
            return 0;
        }
        default:
            return 0;
        }
    case WM_NCLBUTTONDOWN: {
        int hit = int(wparam);
        WindowHandle top = window_top_level_get(window);
        if (hit == HTCAPTION || (hit >= HTLEFT && hit <= HTBOTTOMRIGHT)) {
            // Activation has to come first, because size_move_track returns only when the drag is
            // over. A child window does not activate its top-level window here.
            if (s->active != top && r->parent == WindowHandle {})
                window_active_set(top);
            size_move_track(window, hit, point_from_lparam(lparam));
        } else if (hit == HTCLOSE) {
            message_send(window, WM_SYSCOMMAND, SC_CLOSE, lparam);
        }
        return 0;
    }
    case WM_NCLBUTTONDBLCLK:
        // A double click on the caption switches between maximized and restored, but only for
        // windows that have a maximize box.
        if (wparam == HTCAPTION && (r->style & WS_MAXIMIZEBOX))
            message_send(window, WM_SYSCOMMAND, r->maximized ? SC_RESTORE : SC_MAXIMIZE, lparam);
        return 0;
    case WM_RBUTTONUP: {
        // WM_RBUTTONUP carries client coordinates and WM_CONTEXTMENU screen coordinates.
        // WM_NCRBUTTONUP below is in screen coordinates already and passes its lparam on
        // unchanged.
        Point screen = window_client_to_screen(window, point_from_lparam(lparam));
        message_send(window, WM_CONTEXTMENU, WParam(handle_value(window)),
            LParam((screen.x & 0xFFFF) | ((screen.y & 0xFFFF) << 16)));
        return 0;
    }
    case WM_NCRBUTTONUP:
        message_send(window, WM_CONTEXTMENU, WParam(handle_value(window)), lparam);
        return 0;
    case WM_CONTEXTMENU:
    case WM_MOUSEWHEEL:
    case WM_MOUSEHWHEEL:
        // Children pass these on to their parent.
        if (WindowHandle parent = r->parent; !is_null(parent))
            return message_send(parent, message, wparam, lparam);
        return 0;
    case WM_KEYDOWN:
        // The media and browser keys are application commands.
        if (wparam >= VK_BROWSER_BACK && wparam <= VK_LAUNCH_APP2) {
            // Keys and commands run in the same order, so the distance from the first key gives
            // the command: VK_VOLUME_MUTE is 7 after VK_BROWSER_BACK, and 7 + 1 is
            // APPCOMMAND_VOLUME_MUTE.
            std::uint32_t command = std::uint32_t(wparam) - VK_BROWSER_BACK + APPCOMMAND_BROWSER_BACKWARD;
            std::uint32_t keys = (key_state_get(VK_SHIFT) & 0x8000 ? MK_SHIFT : 0)
                | (key_state_get(VK_CONTROL) & 0x8000 ? MK_CONTROL : 0);
            // The high word holds the command, marked as coming from a key, and the low word the
            // modifier keys held.
            message_send(window, WM_APPCOMMAND, WParam(handle_value(window)),
                LParam(std::int32_t(((command | FAPPCOMMAND_KEY) << 16) | keys)));
        }
        return 0;
    case WM_APPCOMMAND:
        // Children pass commands they leave on to their parent.
        if (WindowHandle parent = r->parent; !is_null(parent))
            return message_send(parent, message, wparam, lparam);
        return 0;
    case WM_SYSKEYDOWN:
        // Alt+F4 closes the top-level window even when a child has the focus, and goes through
        // SC_CLOSE like the close button.
        if (wparam == VK_F4 && (lparam & KF_ALTDOWN_BIT))
            message_send(window_top_level_get(window), WM_SYSCOMMAND, SC_CLOSE, 0);
        // A press of F10 or Alt comes here only when no window used it (a hotkey, a control's own key):
        // its release will ask for the window menu. Shift+F10 is the context-menu key, never the menu's.
        if (wparam == VK_MENU || (wparam == VK_F10 && !(key_state_get(VK_SHIFT) & 0x8000)))
            s->menu_key_down = std::uint32_t(wparam);
        return 0;
    case WM_SYSKEYUP:
        // Alt pressed and released alone, or F10, asks for the window menu, when its press came here.
        if (wparam == s->menu_key_down && (wparam == VK_F10 || s->alt_alone))
            message_send(window_top_level_get(window), WM_SYSCOMMAND, SC_KEYMENU, 0);
        // Both are reset after every release, so a later release whose press was used elsewhere
        // finds no remembered key and opens no menu.
        s->alt_alone = false;
        s->menu_key_down = 0;
        return 0;
    default:
        return 0;
    }
}

} // namespace os
