// The message queue: posting and sending, the retrieval order, timers, paint synthesis, waiting, and
// the turning of raw input into mouse and key messages.
//
// Retrieval (message_peek, message_get) looks, in this order, at: messages sent from other threads
// (handled at once, never returned), posted messages, input, the quit request, windows with an invalid
// area (WM_PAINT), due timers (WM_TIMER). Input is kept raw until it is retrieved: only then is its
// window found (capture, hit test with WM_NCHITTEST), as the pointer may have moved over another window
// since the event was queued.

#include "framework/os/window/message_registry.h"
#include "framework/os/window/window_system_internal.h"

#include <algorithm>
#include <cerrno>
#include <cstdlib>
#include <poll.h>
#include <unistd.h>

namespace os {

using namespace detail;

namespace {

    constexpr std::uint32_t TIMER_ELAPSE_MIN_MS = 10;
    // The limit for messages posted to a window, ten thousand times that for thread messages.
    constexpr std::size_t POSTED_MESSAGES_MAX = 100000000;
    // A thread message is refused once this many posted messages wait, as the system the message model
    // comes from refuses them.
    constexpr std::size_t THREAD_MESSAGES_MAX = 10000;

    // Packs two signed 16-bit values into one. The masks keep a negative low half from spilling
    // into the high one: (-1, 5) gives 0x0005FFFF. A reader must take each half as signed to get
    // negative coordinates back, as they occur left of or above the origin.
    LParam make_lparam(std::int32_t low, std::int32_t high)
    {
        return LParam(std::uint32_t(low & 0xFFFF) | (std::uint32_t(high & 0xFFFF) << 16));
    }

    bool in_range(std::uint32_t message, std::uint32_t first, std::uint32_t last)
    {
        // Both ends 0 mean no filter. With first 0 and another last the range is taken as written.
        return (first == 0 && last == 0) || (message >= first && message <= last);
    }

    // True when the message's window is the filter window or one of its descendants.
    bool window_matches(WindowHandle window, WindowHandle filter)
    {
        // No filter takes messages of any window, and those without a window too. With a filter, a
        // message without a window never matches, as the walk below does not start.
        if (is_null(filter))
            return true;
        for (WindowHandle w = window; !is_null(w); w = window_parent_get(w)) {
            if (w == filter)
                return true;
        }
        return false;
    }

    // Reads the asynchronous state, so the flags are those of the moment an event is queued, not
    // of the moment its message is taken.
    std::uint32_t mouse_key_flags(State& s)
    {
        std::uint32_t flags = 0;
        if (s.async_key_state[VK_LBUTTON] & 0x80)
            flags |= MK_LBUTTON;
        if (s.async_key_state[VK_RBUTTON] & 0x80)
            flags |= MK_RBUTTON;
        if (s.async_key_state[VK_MBUTTON] & 0x80)
            flags |= MK_MBUTTON;
        if (s.async_key_state[VK_SHIFT] & 0x80)
            flags |= MK_SHIFT;
        if (s.async_key_state[VK_CONTROL] & 0x80)
            flags |= MK_CONTROL;
        return flags;
    }

    // Handles the sends waiting from other threads; false when a procedure stopped the system meanwhile.
    bool process_sent_messages(State& s)
    {
        // Takes one send at a time and gives the lock up while the procedure runs, since the
        // procedure may post or send itself. Sends that arrive meanwhile are handled before the
        // loop ends.
        for (;;) {
            SentMessage* sent = nullptr;
            {
                std::lock_guard guard(s.queue_lock);
                if (s.sent.empty())
                    return true;
                // The entry is a local of message_send on the sender's stack. It lives until done
                // is set, as the sender leaves only then; it must not be touched afterwards.
                sent = s.sent.front();
                s.sent.pop_front();
                // Once off the list, the send can be found only through this pointer.
                // sent_messages_release uses it to free the sender if the system stops during the
                // procedure.
                s.sent_handling = sent;
            }
            LResult result = 0;
            // A window that is gone by now gives the result 0, and the sender is still released.
            if (WindowRecord* r = record_get(sent->window))
                result = r->procedure(sent->window, sent->message, sent->wparam, sent->lparam);
            if (state_get() != &s)
                return false; // the procedure stopped the system, which released the sender
            {
                std::lock_guard guard(s.queue_lock);
                s.sent_handling = nullptr;
                if (!sent->done) {
                    sent->result = result;
                    sent->done = true;
                }
            }
            // Senders from several threads share this condition; each one wakes and looks at its
            // own done flag.
            s.sent_done.notify_all();
        }
    }

    // ---- Cooking raw input ---------------------------------------------------------------------------

    // The window under a screen point that does not answer HTTRANSPARENT, with its hit-test code.
    WindowHandle mouse_target(State& s, Point screen, int& hit)
    {
        // Walks a copy of the list, because the hit test runs window procedures that may create,
        // destroy or reorder windows. For the same reason the record is looked up afresh for each
        // entry.
        for (WindowHandle top : std::vector<WindowHandle>(s.top_levels)) {
            WindowRecord* r = record_get(top);
            if (!r || !(r->style & WS_VISIBLE) || r->minimized || !window_covers(*r, screen))
                continue;
            WindowHandle window = window_from_point(screen);
            if (window_top_level_get(window) != top) {
                // A window above this one answered transparent: look inside this one directly.
                window = top;
            }
            hit = int(message_send(window, WM_NCHITTEST, 0, make_lparam(screen.x, screen.y)));
            // The window lets the point through, so the next top-level window below it is tried.
            if (hit == HTTRANSPARENT)
                continue;
            return window;
        }
        hit = HTNOWHERE;
        return {};
    }

    void set_cursor_message(WindowHandle window, int hit, std::uint32_t message)
    {
        message_send(
            window, WM_SETCURSOR, WParam(handle_value(window)), make_lparam(hit, std::int32_t(message)));
    }

    // Turns a raw pointer event into a message in a fixed order: target, cursor, activation,
    // coordinates, double click. The sends on the way run window procedures that may destroy the
    // target, so it is looked up again after them. False means that the event is dropped.
    bool cook_mouse(State& s, InputEntry& entry)
    {
        const RawInput& raw = entry.raw;
        Message& m = entry.message;
        m.time = raw.time;
        m.point = raw.point;
        if (raw.kind == RawInput::Kind::Wheel) {
            // The wheel goes to the focus window, then to the active one, and only without both to
            // the window under the pointer. It sets no cursor and activates nothing.
            WindowHandle target = s.focus;
            if (is_null(target))
                target = s.active;
            if (is_null(target)) {
                int hit = 0;
                target = mouse_target(s, raw.point, hit);
            }
            if (is_null(target))
                return false;
            m.window = target;
            m.message = raw.horizontal ? WM_MOUSEHWHEEL : WM_MOUSEWHEEL;
            // The signed turn goes into the high half: -120 becomes 0xFF88, so the value is
            // 0xFF880000 plus the key flags. Unlike the other client messages, the wheel carries
            // screen coordinates.
            m.wparam = WParam((std::uint32_t(raw.wheel_delta & 0xFFFF) << 16) | raw.mouse_keys);
            m.lparam = make_lparam(raw.point.x, raw.point.y);
            return true;
        }

        std::uint32_t client_message = WM_MOUSEMOVE;
        // The messages of a button lie three apart, in the order down, up, double click. Button 1
        // (right) going up gives 0x201 + 3 + 1 = 0x205, WM_RBUTTONUP.
        if (raw.kind == RawInput::Kind::Button)
            client_message = std::uint32_t(WM_LBUTTONDOWN + 3 * raw.button + (raw.up ? 1 : 0));

        WindowHandle target {};
        int hit = HTCLIENT;
        // A capture takes pointer events wherever they happen. No hit test and no cursor message
        // are sent, and hit stays HTCLIENT, so the message carries client coordinates that may lie
        // outside the window.
        if (!is_null(s.capture) && record_get(s.capture)) {
            target = s.capture;
        } else {
            target = mouse_target(s, raw.point, hit);
            if (is_null(target))
                return false;
            // Only the top-level window's disabled style is tested here, whichever child lies
            // under the pointer.
            WindowRecord* top = record_get(window_top_level_get(target));
            if (!top || (top->style & WS_DISABLED)) {
                // Input to a disabled window is dropped; the cursor is still set, and a press brings
                // the modal window that blocks it forward.
                if (top) {
                    // The handle is copied first: the cursor message runs a procedure that may
                    // destroy the window, after which top must not be read.
                    const WindowHandle blocked = top->handle;
                    set_cursor_message(target, HTERROR, client_message);
                    const WindowHandle popup = blocked_window_popup_get(blocked);
                    if (raw.kind == RawInput::Kind::Button && !raw.up && !is_null(popup))
                        window_active_set(popup);
                }
                return false;
            }
            // Sent before the mouse message itself, so the cursor is right by the time the window
            // handles the event.
            set_cursor_message(target, hit, client_message);
            if (!record_get(target))
                return false;
        }

        // Only a press asks about activation, and only without a capture, when another top-level
        // window is active and this one does not refuse activation by its style.
        if (raw.kind == RawInput::Kind::Button && !raw.up && is_null(s.capture)) {
            WindowHandle top = window_top_level_get(target);
            WindowRecord* t = record_get(top);
            if (t && s.active != top && !(t->ex_style & WS_EX_NOACTIVATE)) {
                LResult answer = message_send(target, WM_MOUSEACTIVATE, WParam(handle_value(top)),
                    make_lparam(hit, std::int32_t(client_message)));
                // Two questions are answered by one number: 1 and 2 activate, 2 and 4 drop the
                // press. Thus 2 passes both tests, and the window comes forward without seeing the
                // click.
                if (answer == MA_ACTIVATE || answer == 2 /* activate and eat */)
                    window_active_set(top);
                if (answer == 2 || answer == 4 /* no activate and eat */)
                    return false;
            }
            // Activation runs procedures as well, and the target may be gone after it.
            if (!record_get(target))
                return false;
        }

        m.window = target;
        // In the client area the message carries key flags and client coordinates; on the frame it
        // carries the hit-test code and screen coordinates.
        if (hit == HTCLIENT) {
            Point client = window_screen_to_client(target, raw.point);
            m.message = client_message;
            m.wparam = raw.mouse_keys;
            m.lparam = make_lparam(client.x, client.y);
        } else {
            // The non-client messages mirror the client ones at a constant distance, 0x200 - 0xA0
            // = 0x160. WM_LBUTTONDOWN, 0x201, becomes 0xA1, WM_NCLBUTTONDOWN.
            m.message = client_message - (WM_MOUSEMOVE - WM_NCMOUSEMOVE);
            m.wparam = WParam(hit);
            m.lparam = make_lparam(raw.point.x, raw.point.y);
        }

        if (raw.kind == RawInput::Kind::Button && !raw.up) {
            bool non_client = hit != HTCLIENT;
            auto& last = s.last_press;
            // The desktop's double-click time and distance (the distance is half the rectangle's width).
            const DesktopSettings& settings = desktop_settings_get();
            bool near = std::abs(raw.point.x - last.point.x) <= settings.double_click_distance
                && std::abs(raw.point.y - last.point.y) <= settings.double_click_distance;
            // The second press must meet the same window, button and kind of area, close in place
            // and time. The times are those of the raw events, so a press that waited in the queue
            // is judged by when it happened.
            bool double_click = last.window == target && last.button == raw.button
                && last.non_client == non_client && near
                && raw.time - last.time < std::uint32_t(settings.double_click_ms);
            WindowRecord* r = record_get(target);
            // In the client area the window class must ask for double clicks, otherwise the second
            // press is an ordinary one. On the frame they are always made.
            if (double_click && (non_client || (r && (r->class_style & CS_DBLCLKS)))) {
                // The double click lies two above the press: 0x201 becomes 0x203,
                // WM_LBUTTONDBLCLK. Forgetting the window makes a third quick press start a new
                // pair and not count as another double click.
                m.message += 2;
                last.window = {};
            } else {
                last.window = target;
                last.button = raw.button;
                last.time = raw.time;
                last.point = raw.point;
                last.non_client = non_client;
            }
        }
        return true;
    }

    // Finds the window for a key and builds the message's bits. Nothing is sent here, so the
    // target cannot vanish on the way.
    bool cook_key(State& s, InputEntry& entry)
    {
        const RawInput& raw = entry.raw;
        Message& m = entry.message;
        // The modifiers as they were when the key came: a key that waited in the queue is cooked
        // after its modifiers' releases were read.
        bool alt = raw.alt;
        bool ctrl = (raw.mouse_keys & MK_CONTROL) != 0;
        WindowHandle target = s.focus;
        // Alt makes a system key, but not together with Ctrl, since that is AltGr and types
        // characters. F10 and Alt itself are system keys in any case.
        bool system = (alt && !ctrl) || raw.virtual_key == VK_F10 || raw.virtual_key == VK_MENU;
        if (is_null(target) || !record_get(target)) {
            // Without a focus window the active window gets the key, and always as a system key,
            // so that it is not taken for typing.
            target = s.active;
            system = true;
        }
        if (is_null(target) || !record_get(target))
            return false;
        // The low half is the repeat count, always 1, and the scan code sits in bits 16 to 23: the
        // A key, 0x1E, gives 0x001E0001.
        std::uint32_t bits = 1 | (raw.scan_code & 0xFF) << 16;
        if (raw.extended)
            bits |= KF_EXTENDED_BIT;
        if (alt && !ctrl)
            bits |= KF_ALTDOWN_BIT;
        // A release always says that the key was down before. For a press this comes from the
        // thread's key state, which follows the messages taken so far, so an automatic repeat is
        // marked once the first press was taken.
        if (raw.up)
            bits |= KF_REPEAT_BIT | KF_UP_BIT;
        else if (s.key_state[raw.virtual_key & 0xFF] & 0x80)
            bits |= KF_REPEAT_BIT;
        m.window = target;
        m.message = system ? (raw.up ? WM_SYSKEYUP : WM_SYSKEYDOWN) : (raw.up ? WM_KEYUP : WM_KEYDOWN);
        m.wparam = raw.virtual_key;
        // Going through the signed 32-bit type makes the value negative when the top bit is set,
        // also where LParam is wider.
        m.lparam = LParam(std::int32_t(bits));
        m.time = raw.time;
        // A key event brings no position of its own, so the last known pointer position is used.
        m.point = s.pointer;
        // message_translate makes the character message from this. A release carries 0 and so
        // types nothing.
        m.character = raw.up ? 0 : raw.character;
        return true;
    }

    // Cooks the entry if needed; false when it has no window and is dropped.
    bool cook(State& s, InputEntry& entry)
    {
        // Cooking happens once for an entry, as it sends messages and may activate a window. Later
        // looks at the same entry reuse the answer, unless waiting_keys_refocus has cleared the
        // flag.
        if (entry.cooked)
            return !entry.dropped;
        entry.cooked = true;
        bool kept = entry.raw.kind == RawInput::Kind::Key ? cook_key(s, entry) : cook_mouse(s, entry);
        entry.dropped = !kept;
        return kept;
    }

    // The thread's key state follows the key and button messages as they are taken; `grabs` is the
    // count of keyboard grabs by others when the input was read.
    void key_state_follow(State& s, const Message& m, std::uint32_t grabs)
    {
        // Bit 0x80 says that the key is down, bit 0x01 is the toggle. The toggle flips only on the
        // change from up to down, so a held Caps Lock that repeats does not switch back and forth.
        auto set = [&](std::uint32_t vk, bool down) {
            std::uint8_t& state = s.key_state[vk & 0xFF];
            bool was_down = (state & 0x80) != 0;
            state = std::uint8_t((state & 0x01) | (down ? 0x80 : 0));
            if (down && !was_down && (vk == VK_CAPITAL || vk == VK_NUMLOCK || vk == VK_SCROLL))
                state ^= 0x01;
        };
        switch (m.message) {
        case WM_KEYDOWN:
        case WM_SYSKEYDOWN:
        case WM_KEYUP:
        case WM_SYSKEYUP: {
            bool down = m.message == WM_KEYDOWN || m.message == WM_SYSKEYDOWN;
            set(std::uint32_t(m.wparam), down);
            // Alt alone (down and up with no other key between) asks for the window menu; the flag is
            // cleared by the default procedure when it handles the release. A key between that another
            // client grabbed counts as a key: Alt+F4 bound by the window manager is no Alt alone.
            if (m.wparam == VK_MENU) {
                // The grab count at the press is kept for comparison at the release. If it was 3
                // and is 4 by then, another client took a key in between.
                if (down) {
                    s.alt_alone = true;
                    s.alt_down_grabs = grabs;
                } else if (grabs != s.alt_down_grabs) {
                    s.alt_alone = false;
                }
            } else if (down) {
                s.alt_alone = false;
            }
            // Any other key going down ends the memory of menu_key_down; repeats of the same key
            // leave it alone.
            if (down && m.wparam != s.menu_key_down)
                s.menu_key_down = 0;
            break;
        }
        // A double click stands in place of the second press, so it sets the button down as a
        // press does.
        case WM_LBUTTONDOWN:
        case WM_NCLBUTTONDOWN:
        case WM_LBUTTONDBLCLK:
        case WM_NCLBUTTONDBLCLK:
            set(VK_LBUTTON, true);
            break;
        case WM_LBUTTONUP:
        case WM_NCLBUTTONUP:
            set(VK_LBUTTON, false);
            break;
        case WM_RBUTTONDOWN:
        case WM_NCRBUTTONDOWN:
        case WM_RBUTTONDBLCLK:
        case WM_NCRBUTTONDBLCLK:
            set(VK_RBUTTON, true);
            break;
        case WM_RBUTTONUP:
        case WM_NCRBUTTONUP:
            set(VK_RBUTTON, false);
            break;
        case WM_MBUTTONDOWN:
        case WM_NCMBUTTONDOWN:
        case WM_MBUTTONDBLCLK:
        case WM_NCMBUTTONDBLCLK:
            set(VK_MBUTTON, true);
            break;
        case WM_MBUTTONUP:
        case WM_NCMBUTTONUP:
            set(VK_MBUTTON, false);
            break;
        default:
            break;
        }
    }

    // A modifier key the system holds otherwise than the keys taken so far said: the thread's key state
    // follows, with no message (no window saw the press or the release). An Alt that was not seen
    // going up ends no Alt alone.
    void key_state_restore(State& s, const RawInput& raw)
    {
        // The toggle bit is kept; only the down bit follows the event.
        std::uint8_t& state = s.key_state[raw.virtual_key & 0xFF];
        state = std::uint8_t((state & 0x01) | (raw.up ? 0 : 0x80));
        if (raw.virtual_key == VK_MENU)
            s.alt_alone = false;
    }

    bool is_input_kind(std::uint32_t kinds, RawInput::Kind kind)
    {
        // KeyState entries count as key input, so a retrieval that leaves keys out passes over
        // them too and keeps their order among the keys.
        if (kind == RawInput::Kind::Key || kind == RawInput::Kind::KeyState)
            return (kinds & QS_KEY) != 0;
        if (kind == RawInput::Kind::PointerMove)
            return (kinds & QS_MOUSEMOVE) != 0;
        return (kinds & QS_MOUSEBUTTON) != 0;
    }

    // ---- Paint and timers ----------------------------------------------------------------------------

    WindowRecord* paint_candidate(WindowRecord* r, WindowHandle filter)
    {
        // A hidden or minimized window ends the search for its whole subtree, as none of its
        // children can be seen.
        if (!r || !(r->style & WS_VISIBLE) || r->minimized)
            return nullptr;
        if (!r->invalid.is_empty() && window_matches(r->handle, filter))
            return r;
        // The children are searched even when this window does not match the filter, because the
        // filter may be one of them. A parent with an invalid area is found before its children.
        for (WindowHandle child : r->children) {
            if (WindowRecord* found = paint_candidate(record_get(child), filter))
                return found;
        }
        return nullptr;
    }

    // Points into a window's own timer list, so it holds only until a timer is added or removed or
    // the window goes. Both pointers are null when no timer was found.
    struct TimerChoice {
        WindowRecord* window = nullptr;
        Timer* timer = nullptr;
    };

    void timers_collect(
        WindowRecord* r, WindowHandle filter, std::uint64_t& earliest, TimerChoice& choice, bool with_blink)
    {
        if (!r)
            return;
        if (window_matches(r->handle, filter)) {
            for (Timer& t : r->timers) {
                if (t.caret_blink && !with_blink)
                    continue;
                // The strict comparison lets the timer found first win among those due at the same
                // time.
                if (t.due_ms < earliest) {
                    earliest = t.due_ms;
                    choice = { r, &t };
                }
            }
        }
        for (WindowHandle child : r->children)
            timers_collect(record_get(child), filter, earliest, choice, with_blink);
    }

    // The timer due first; the caret's blink counts only for the wait, as it makes no message.
    TimerChoice timer_earliest(State& s, WindowHandle filter, bool with_blink = false)
    {
        std::uint64_t earliest = UINT64_MAX;
        TimerChoice choice;
        for (WindowHandle top : s.top_levels)
            timers_collect(record_get(top), filter, earliest, choice, with_blink);
        return choice;
    }

    // ---- Retrieval -----------------------------------------------------------------------------------

    bool retrieve(State& s, Message& out, WindowHandle filter, std::uint32_t first, std::uint32_t last,
        std::uint32_t flags)
    {
        bool remove = (flags & PM_REMOVE) != 0;
        // The upper half of the flags limits the kinds of message to look at; 0 there means all of
        // them.
        std::uint32_t kinds = flags >> 16;
        if (kinds == 0)
            kinds = QS_INPUT | QS_POSTMESSAGE | QS_PAINT | QS_TIMER | QS_SENDMESSAGE | QS_HOTKEY;

        // A false answer means that the state is no longer the current one, so it must not be
        // touched again, not even to look at the queues.
        if (!process_sent_messages(s))
            return false;
        // The backend reads its events before the queues are searched, so this retrieval can
        // already find what has just come in.
        if (s.backend)
            s.backend->events_read();
        session_end_dispatch();

        if (kinds & QS_POSTMESSAGE) {
            std::lock_guard guard(s.queue_lock);
            for (auto it = s.posted.begin(); it != s.posted.end(); ++it) {
                bool window_ok
                    = is_null(filter) || (!is_null(it->window) && window_matches(it->window, filter));
                // The caller wants posted key and mouse messages to wait: they are passed over and
                // keep their place in the queue.
                if ((flags & PM_INPUT_WAITS) && message_is_key_or_mouse(it->message))
                    continue;
                if (window_ok && in_range(it->message, first, last)) {
                    out = *it;
                    // The iterator is invalid after the erase, so the message was copied out first
                    // and the function returns at once.
                    if (remove)
                        s.posted.erase(it);
                    return true;
                }
            }
        }

        if (kinds & QS_INPUT) {
            // Counts the entries passed over. Those that do not fit the filter stay queued in
            // their order for a later retrieval.
            std::size_t index = 0;
            for (;;) {
                InputEntry entry;
                {
                    std::lock_guard guard(s.queue_lock);
                    if (index >= s.input.size())
                        break;
                    entry = s.input[index];
                }
                if (!is_input_kind(kinds, entry.raw.kind)) {
                    ++index;
                    continue;
                }
                if (entry.raw.kind == RawInput::Kind::KeyState) {
                    // Taken in its turn: once all input before it is taken, never ahead of it.
                    std::lock_guard guard(s.queue_lock);
                    // The front is checked again because the lock was given up since the entry was
                    // copied. A look without removal leaves the entry in place, so the key state
                    // changes only when input is really taken.
                    if (remove && index == 0 && !s.input.empty()
                        && s.input.front().raw.kind == RawInput::Kind::KeyState) {
                        key_state_restore(s, s.input.front().raw);
                        s.input.pop_front();
                        continue;
                    }
                    ++index;
                    continue;
                }
                // Cooking sends messages (hit test, cursor), so it runs outside the lock on a copy.
                bool kept = cook(s, entry);
                {
                    std::lock_guard guard(s.queue_lock);
                    // Window procedures ran during the cooking and may have taken or dropped
                    // input, so the size is tested again.
                    if (index >= s.input.size())
                        break;
                    // The cooked copy goes back into the queue, so that a look without removal
                    // followed by a real one finds the same window and message and does not send
                    // the hit test twice.
                    s.input[index] = entry;
                    if (!kept) {
                        // A dropped event goes even when the caller only looks. The next entry
                        // moves to this index, so index is not raised.
                        s.input.erase(s.input.begin() + std::ptrdiff_t(index));
                        continue;
                    }
                    if (window_matches(entry.message.window, filter)
                        && in_range(entry.message.message, first, last)) {
                        out = entry.message;
                        if (remove) {
                            // Removal and key state go together: the key state answers as of the
                            // last input message taken, not of the last one seen.
                            s.input.erase(s.input.begin() + std::ptrdiff_t(index));
                            key_state_follow(s, out, entry.raw.keyboard_grabs);
                        }
                    } else {
                        ++index;
                        continue;
                    }
                }
                // The keyboard hook sees a key message as it is taken, outside the lock (it may post).
                bool is_key = out.message >= WM_KEYDOWN && out.message <= WM_SYSKEYUP;
                // A true answer from the hook swallows the key. It is already off the queue and in
                // the key state, and the search goes on with the next entry.
                if (remove && is_key && s.keyboard_hook && s.keyboard_hook(out))
                    continue;
                return true;
            }
        }

        // The quit request is a flag and not a queue entry, so posted messages and input that
        // match are handed out first. The window filter has no say in it.
        if ((kinds & QS_POSTMESSAGE) && s.quit_pending && in_range(WM_QUIT, first, last)) {
            out = {};
            out.message = WM_QUIT;
            out.wparam = WParam(s.quit_code);
            out.time = tick_count_get();
            out.point = s.pointer;
            if (remove)
                s.quit_pending = false;
            return true;
        }

        // WM_PAINT is made from the invalid area and never queued. Taking it does not clear the
        // area: until the window validates it, the next retrieval gives WM_PAINT again.
        if (kinds & QS_PAINT) {
            for (WindowHandle top : s.top_levels) {
                if (WindowRecord* r = paint_candidate(record_get(top), filter)) {
                    out = {};
                    out.window = r->handle;
                    out.message = WM_PAINT;
                    out.time = tick_count_get();
                    out.point = s.pointer;
                    if (in_range(WM_PAINT, first, last))
                        return true;
                    // The message range leaves painting out, so the search goes on to the timers.
                    break;
                }
            }
        }

        caret_blink_step(s);
        if ((kinds & QS_TIMER) && in_range(WM_TIMER, first, last)) {
            TimerChoice choice = timer_earliest(s, filter);
            std::uint64_t now = clock_get().now_ms();
            // Only the timer due first needs a test: if it is not due, none is.
            if (choice.timer && choice.timer->due_ms <= now) {
                out = {};
                out.window = choice.window->handle;
                out.message = WM_TIMER;
                out.wparam = choice.timer->id;
                out.time = std::uint32_t(now);
                out.point = s.pointer;
                // The next time counts from now and not from the time that was missed, so a late
                // timer does not fire in a burst. One of 100 ms due at 1000 and taken at 1250 is
                // next due at 1350.
                if (remove)
                    choice.timer->due_ms = now + choice.timer->elapse_ms;
                return true;
            }
        }
        return false;
    }

    // Blocks until the wake descriptor or the backend's descriptor is readable, or until the timeout
    // (milliseconds, -1 for none). A virtual clock is moved to the deadline instead of sleeping.
    void wait_for(State& s, std::int64_t timeout_ms, std::uint64_t arrivals_seen)
    {
        Clock& clock = clock_get();
        pollfd fds[2] = { { s.wake_fd, POLLIN, 0 }, { s.backend ? s.backend->event_fd() : -1, POLLIN, 0 } };
        int count = fds[1].fd >= 0 ? 2 : 1;
        // The cap keeps the value within poll's int. It ends a very long wait early, which does no
        // harm to message_get, as that looks again and waits for what remains.
        int wait_ms = timeout_ms < 0 ? -1 : int(std::min<std::int64_t>(timeout_ms, 1 << 30));
        // Events the backend has already read from its descriptor would not make poll return, so
        // there must be no sleep while some are buffered.
        if (s.backend && s.backend->events_buffered())
            return;
        // Announce the wait, then look once more: a poster either sees the flag and writes to wake_fd, or
        // pushed before the flag was set, and then its message is seen here.
        s.waiting.store(true);
        {
            std::lock_guard guard(s.queue_lock);
            // arrivals_seen was read before the caller searched the queues. A different count
            // means that something came since, perhaps just after its queue was searched.
            if (s.arrivals != arrivals_seen || !s.sent.empty()) {
                s.waiting.store(false);
                return;
            }
        }
        // Under a virtual clock time passes only here: if nothing is readable now, the clock jumps
        // to the deadline. Without a deadline there is nowhere to jump to, and the wait is a real
        // one.
        if (clock.is_virtual() && timeout_ms >= 0) {
            if (poll(fds, nfds_t(count), 0) == 0)
                clock.advance_to(clock.now_ms() + std::uint64_t(timeout_ms));
        } else {
            // A signal interrupts poll without an event; the wait is started again.
            while (poll(fds, nfds_t(count), wait_ms) < 0 && errno == EINTR) { }
        }
        s.waiting.store(false);
        // Reading empties the wake descriptor; left readable, it would end the next wait at once.
        if (fds[0].revents & POLLIN) {
            std::uint64_t value = 0;
            ssize_t got = read(s.wake_fd, &value, sizeof value);
            (void)got;
        }
    }

    std::uint64_t arrivals_get(State& s)
    {
        std::lock_guard guard(s.queue_lock);
        return s.arrivals;
    }

    // Puts a message at the end of the posted queue; false when `limit` messages wait already.
    bool message_queue_append(State& s, Message m, std::size_t limit)
    {
        {
            std::lock_guard guard(s.queue_lock);
            if (s.posted.size() >= limit)
                return false;
            // The position is the one at the time of posting, so message_position_get later tells
            // where the pointer was then, not where it is when the message is handled.
            m.point = s.pointer;
            s.posted.push_back(m);
            // Raised under the same lock as the push, which is what the second look in wait_for
            // relies on.
            ++s.arrivals;
        }
        wake();
        return true;
    }

    std::int64_t time_to_next_timer(State& s)
    {
        // The caret's blink is included, so the wait also ends when the caret has to change,
        // although no message comes of it.
        TimerChoice choice = timer_earliest(s, {}, true);
        if (!choice.timer)
            return -1;
        std::uint64_t now = clock_get().now_ms();
        // An overdue timer gives 0, which also avoids an unsigned difference below zero. Due at
        // 1500 and now 1200 gives a wait of 300.
        return choice.timer->due_ms <= now ? 0 : std::int64_t(choice.timer->due_ms - now);
    }

} // namespace

// ---- Called by backends --------------------------------------------------------------------------

void detail::wake()
{
    // Writes only while the GUI thread has announced a wait, which spares the system call for the
    // rest. Call it after the queue has been changed, not before, or the waiter may look too
    // early.
    State* s = state_get();
    if (!s || !s->waiting.load())
        return;
    std::uint64_t one = 1;
    ssize_t written = write(s->wake_fd, &one, sizeof one);
    (void)written;
}

KeyModifiers detail::modifiers_async()
{
    KeyModifiers m;
    State* s = state_get();
    if (!s)
        return m;
    m.shift = (s->async_key_state[VK_SHIFT] & 0x80) != 0;
    m.ctrl = (s->async_key_state[VK_CONTROL] & 0x80) != 0;
    m.alt = (s->async_key_state[VK_MENU] & 0x80) != 0;
    m.caps_lock = (s->async_key_state[VK_CAPITAL] & 0x01) != 0;
    m.num_lock = (s->async_key_state[VK_NUMLOCK] & 0x01) != 0;
    return m;
}

// Keeps the state of the keys as they are now, ahead of the messages. The toggle bit of a lock key
// flips on the first press only, not on its repeats.
void detail::async_key_update(std::uint32_t virtual_key, bool up)
{
    State* s = state_get();
    if (!s)
        return;
    auto update = [&](std::uint32_t vk) {
        std::uint8_t old = s->async_key_state[vk & 0xFF].load();
        std::uint8_t next = std::uint8_t((old & 0x01) | (up ? 0 : 0x80));
        if (!up && !(old & 0x80) && (vk == VK_CAPITAL || vk == VK_NUMLOCK || vk == VK_SCROLL))
            next ^= 0x01;
        s->async_key_state[vk & 0xFF].store(next);
    };
    update(virtual_key);
    // Messages and modifier tests use the shared key, so a left or right key carries it along in
    // both directions.
    switch (virtual_key) {
    case VK_LSHIFT:
    case VK_RSHIFT:
        update(VK_SHIFT);
        break;
    case VK_LCONTROL:
    case VK_RCONTROL:
        update(VK_CONTROL);
        break;
    case VK_LMENU:
    case VK_RMENU:
        update(VK_MENU);
        break;
    default:
        break;
    }
}

// Compares the modifiers the system reports with those known here and corrects each one that
// differs, for presses and releases that were never seen.
void detail::modifiers_follow(bool shift, bool ctrl, bool alt)
{
    State* s = state_get();
    if (!s)
        return;
    struct Modifier {
        std::uint32_t key;
        std::uint32_t left;
        std::uint32_t right;
        bool held;
    };
    const Modifier modifiers[] = { { VK_SHIFT, VK_LSHIFT, VK_RSHIFT, shift },
        { VK_CONTROL, VK_LCONTROL, VK_RCONTROL, ctrl }, { VK_MENU, VK_LMENU, VK_RMENU, alt } };
    for (const Modifier& m : modifiers) {
        if (((s->async_key_state[m.key].load() & 0x80) != 0) == m.held)
            continue;
        if (m.held) {
            async_key_update(m.left, false); // which of the two keys is not known: the left one
        } else {
            // Either side may have been the one held, so both are released; each also releases the
            // shared key.
            async_key_update(m.left, true);
            async_key_update(m.right, true);
        }
        // The asynchronous state is right from here on. The thread's own state must follow in the
        // order of the input, so the change is queued as an entry that makes no message.
        RawInput raw;
        raw.kind = RawInput::Kind::KeyState;
        raw.virtual_key = m.key;
        raw.up = !m.held;
        raw_input_queue(raw);
    }
}

// Only counts. key_state_follow compares the count at Alt's press with that at its release to find
// a key that went to another client.
void detail::keyboard_grabbed_elsewhere()
{
    if (State* s = state_get())
        ++s->keyboard_grabs;
}

void detail::raw_input_queue(const RawInput& input)
{
    State* s = state_get();
    if (!s)
        return;
    RawInput raw = input;
    if (raw.time == 0)
        raw.time = tick_count_get();
    if (raw.kind == RawInput::Kind::Button) {
        static constexpr std::uint32_t BUTTON_KEYS[] = { VK_LBUTTON, VK_RBUTTON, VK_MBUTTON };
        // Updated before the flags are read below, so a press carries its own button's flag and a
        // release no longer does. The clamp keeps the index within the table.
        async_key_update(BUTTON_KEYS[std::clamp(raw.button, 0, 2)], raw.up);
    }
    // The modifiers are stored with the event, because by the time it is cooked the keys may have
    // been released.
    raw.mouse_keys = mouse_key_flags(*s);
    raw.alt = (s->async_key_state[VK_MENU] & 0x80) != 0;
    raw.keyboard_grabs = s->keyboard_grabs.load();
    {
        std::lock_guard guard(s->queue_lock);
        if (raw.kind != RawInput::Kind::Key && raw.kind != RawInput::Kind::KeyState)
            s->pointer = raw.point;
        ++s->arrivals;
        // Pointer moves are merged: only the latest position of a run of moves is kept.
        if (raw.kind == RawInput::Kind::PointerMove && !s->input.empty() && !s->input.back().cooked
            && s->input.back().raw.kind == RawInput::Kind::PointerMove) {
            // Only an uncooked move is overwritten, since a cooked one already has its window and
            // message. Moves to (10, 10) and (20, 20) leave one entry with the second point and
            // time.
            s->input.back().raw = raw;
        } else {
            InputEntry entry;
            entry.raw = raw;
            s->input.push_back(entry);
        }
    }
    // After the lock is released, so the woken thread does not run straight into it.
    wake();
}

// Records the position only; no input entry is made and the waiting thread is not woken.
void detail::system_pointer_moved(Point screen)
{
    if (State* s = state_get()) {
        std::lock_guard guard(s->queue_lock);
        s->pointer = screen;
    }
}

void detail::system_configure(WindowHandle window, const Rect& screen_rect)
{
    WindowRecord* r = record_get(window);
    if (!r || !is_null(r->parent))
        return;
    // A report of the rectangle already known changes nothing, so it does not start another round
    // of position messages.
    if (r->rect == screen_rect)
        return;
    window_position_set(window, {}, screen_rect.left, screen_rect.top, screen_rect.width(),
        screen_rect.height(), SWP_NOZORDER | SWP_NOACTIVATE);
}

void detail::system_minimized(WindowHandle window, bool minimized)
{
    WindowRecord* r = record_get(window);
    // Nothing is done when the state already agrees, which also covers the report that follows a
    // change made from this side. Hidden windows and children are left out.
    if (!r || !is_null(r->parent) || r->minimized == minimized || !(r->style & WS_VISIBLE))
        return;
    window_show(window, minimized ? SW_SHOWMINNOACTIVE : SW_RESTORE);
}

// Shows the surface that is there already. Nothing is marked invalid, so an expose makes no
// WM_PAINT here.
void detail::system_expose(WindowHandle window, const Rect& window_rect)
{
    State* s = state_get();
    if (WindowRecord* r = record_get(window); s && r)
        s->backend->surface_present(*r, window_rect);
}

void detail::system_close_request(WindowHandle window)
{
    // Posted as the window menu's close command and not carried out, so the window's procedure
    // decides what becomes of it.
    if (record_get(window))
        message_post(window, WM_SYSCOMMAND, SC_CLOSE, 0);
}

void detail::foreign_message_received(
    WindowHandle window, std::uint32_t message, WParam wparam, LParam lparam)
{
    State* s = state_get();
    // Another process may only deliver registered messages, and only to our top-level windows: the
    // system messages carry pointers and meanings that must not come from outside.
    if (!s || message < REGISTERED_MESSAGE_FIRST || message > REGISTERED_MESSAGE_LAST
        || !is_registered(message))
        return;
    // Posting runs no window procedure, so the list of top-level windows does not change under the
    // loop.
    if (is_null(window) || window == HWND_BROADCAST) {
        for (WindowHandle top : s->top_levels)
            message_post(top, message, wparam, lparam);
        return;
    }
    WindowRecord* r = record_get(window);
    if (r && is_null(r->parent))
        message_post(window, message, wparam, lparam);
}

void detail::clipboard_changed_notify()
{
    State* s = state_get();
    if (!s)
        return;
    for (WindowHandle w : s->clipboard_listeners)
        message_post(w, WM_CLIPBOARDUPDATE, 0, 0);
}

// Frees the threads blocked in message_send when the system stops; each gets the result 0. The
// flag is set under the lock, so a send either is on the list and released here or sees the flag
// and never waits.
void detail::sent_messages_release(State& s)
{
    {
        std::lock_guard guard(s.queue_lock);
        s.stopping = true;
        for (SentMessage* sent : s.sent) {
            sent->result = 0;
            sent->done = true;
        }
        // The pointers lead into the senders' stacks, which are gone once the senders wake, so
        // none may remain.
        s.sent.clear();
        if (s.sent_handling) {
            s.sent_handling->result = 0;
            s.sent_handling->done = true;
            s.sent_handling = nullptr;
        }
    }
    s.sent_done.notify_all();
}

// Starts from the arrivals of this moment, so posted messages queued before the call do not end
// the wait. The caller must have searched the queues first.
void detail::queue_wait(State& s)
{
    wait_for(s, time_to_next_timer(s), arrivals_get(s));
}

void detail::messages_of_window_drop(WindowHandle window)
{
    State* s = state_get();
    if (!s)
        return;
    std::lock_guard guard(s->queue_lock);
    s->posted.erase(std::remove_if(s->posted.begin(), s->posted.end(),
                        [&](const Message& m) { return m.window == window; }),
        s->posted.end());
    // Keys are never given to a window that has lost the focus (waiting_keys_refocus takes them back
    // as the focus leaves it); what goes here is a click or move aimed at this window, which lands
    // nowhere once it is gone, as the server drops the events of a destroyed window.
    s->input.erase(std::remove_if(s->input.begin(), s->input.end(),
                       [&](const InputEntry& e) { return e.cooked && e.message.window == window; }),
        s->input.end());
    // A send to this window stays listed without its window. process_sent_messages then finds no
    // record and answers 0; taking it off the list would leave its sender waiting for good.
    for (SentMessage* sent : s->sent) {
        if (sent->window == window)
            sent->window = {};
    }
}

void detail::waiting_keys_refocus(State& s)
{
    std::lock_guard guard(s.queue_lock);
    for (InputEntry& entry : s.input) {
        // Keys already given a window become raw again, so the next retrieval gives them to the
        // window that has the focus then. Mouse entries keep their target.
        if (entry.raw.kind == RawInput::Kind::Key && entry.cooked) {
            entry.cooked = false;
            entry.dropped = false;
        }
    }
}

// ---- Posting and sending -------------------------------------------------------------------------

std::uint32_t message_register(std::string_view name)
{
    return name_register(name);
}

bool message_post(WindowHandle window, std::uint32_t message, WParam wparam, LParam lparam)
{
    StateHold hold;
    State* s = hold.get();
    if (!s)
        return false;
    Message m { window, message, wparam, lparam, tick_count_get() };
    if (window == HWND_BROADCAST) {
        std::vector<WindowHandle> tops;
        {
            // The handles are gathered under the windows lock and posted to after it is released,
            // so that lock and the queue lock are not held together.
            std::lock_guard guard(s->windows_lock);
            for (const auto& [value, record] : s->windows) {
                if (is_null(record->parent))
                    tops.push_back(record->handle);
            }
        }
        for (WindowHandle top : tops) {
            m.window = top;
            // A window can go between the gathering and the post.
            if (record_get(top))
                message_queue_append(*s, m, POSTED_MESSAGES_MAX);
        }
        // Only registered numbers leave this process, as these are the only ones
        // foreign_message_received accepts.
        if (message >= REGISTERED_MESSAGE_FIRST && message <= REGISTERED_MESSAGE_LAST)
            s->backend->broadcast_post(message, wparam, lparam);
        return true;
    }
    if (!record_get(window)) {
        // No window makes it a thread message, with the smaller limit. A handle that is unknown
        // here may belong to another process and gets registered messages only.
        if (is_null(window))
            return message_queue_append(*s, m, THREAD_MESSAGES_MAX);
        if (message < REGISTERED_MESSAGE_FIRST || message > REGISTERED_MESSAGE_LAST)
            return false;
        return s->backend->foreign_post(window, message, wparam, lparam);
    }
    return message_queue_append(*s, m, POSTED_MESSAGES_MAX);
}

bool thread_message_post(std::uint32_t message, WParam wparam, LParam lparam)
{
    StateHold hold;
    State* s = hold.get();
    if (!s)
        return false;
    return message_queue_append(
        *s, Message { {}, message, wparam, lparam, tick_count_get() }, THREAD_MESSAGES_MAX);
}

void quit_post(int exit_code)
{
    StateHold hold;
    State* s = hold.get();
    if (!s)
        return;
    {
        std::lock_guard guard(s->queue_lock);
        // A second request before the first is taken replaces the exit code; WM_QUIT still comes
        // once.
        s->quit_pending = true;
        s->quit_code = exit_code;
        ++s->arrivals;
    }
    wake();
}

LResult message_send(WindowHandle window, std::uint32_t message, WParam wparam, LParam lparam)
{
    StateHold hold;
    State* s = hold.get();
    if (!s)
        return 0;
    WindowRecord* r = record_get(window);
    if (!r)
        return 0;
    if (is_gui_thread()) {
        // The procedure is copied out of the record, as the window may be destroyed during the
        // call.
        WindowProcedure procedure = r->procedure;
        return procedure(window, message, wparam, lparam);
    }
    // The entry stays on this stack while the GUI thread works with a pointer to it, so the
    // function must not return before done is set.
    SentMessage sent { window, message, wparam, lparam, 0, false };
    std::unique_lock lock(s->queue_lock);
    if (s->stopping)
        return 0;
    s->sent.push_back(&sent);
    ++s->arrivals;
    // The lock is dropped for the wake-up and taken again for the wait. An answer that comes in
    // between is not lost, because the wait tests done before it sleeps.
    lock.unlock();
    wake();
    lock.lock();
    s->sent_done.wait(lock, [&] { return sent.done; });
    return sent.result;
}

// ---- Retrieval -----------------------------------------------------------------------------------

bool message_peek(
    Message& out, WindowHandle window, std::uint32_t first, std::uint32_t last, std::uint32_t flags)
{
    State* s = state_get();
    if (!s || !is_gui_thread())
        return false;
    if (!retrieve(*s, out, window, first, last, flags))
        return false;
    // A message only looked at is not yet the current one, so the time and position stay those of
    // the last message taken.
    if (flags & PM_REMOVE) {
        s->message_time = out.time;
        s->message_point = out.point;
    }
    return true;
}

int message_get(Message& out, WindowHandle window, std::uint32_t first, std::uint32_t last)
{
    State* s = state_get();
    // Answers -1 off the GUI thread, without a state or for an unknown window, so a loop that
    // tests only for non-zero would run on; test for a value above 0.
    if (!s || !is_gui_thread() || (!is_null(window) && !record_get(window)))
        return -1;
    for (;;) {
        // Must be read before the search. A message that comes after its queue was searched raises
        // the count, and wait_for then returns at once instead of sleeping over it.
        std::uint64_t arrivals = arrivals_get(*s);
        if (retrieve(*s, out, window, first, last, PM_REMOVE)) {
            s->message_time = out.time;
            s->message_point = out.point;
            return out.message == WM_QUIT ? 0 : 1;
        }
        if (state_get() != s)
            return -1; // a procedure stopped the system
        wait_for(*s, time_to_next_timer(*s), arrivals);
    }
}

void message_wait(std::uint32_t kinds)
{
    State* s = state_get();
    if (!s || !is_gui_thread())
        return;
    Message probe;
    std::uint64_t arrivals = arrivals_get(*s);
    // Looks without removing, so the message found is still there for the caller. The wait can
    // also end with nothing to take, as for a caret blink, so the caller has to look again itself.
    if (retrieve(*s, probe, {}, 0, 0, PM_NOREMOVE | kinds) || state_get() != s)
        return;
    wait_for(*s, time_to_next_timer(*s), arrivals);
}

bool message_translate(const Message& message)
{
    if (message.message != WM_KEYDOWN && message.message != WM_SYSKEYDOWN)
        return false;
    char32_t c = message.character;
    // Surrogate values and numbers beyond Unicode are no characters and make no message.
    if (c == 0 || c > 0x10FFFF || (c >= 0xD800 && c <= 0xDFFF))
        return false;
    std::uint32_t char_message = message.message == WM_KEYDOWN ? WM_CHAR : WM_SYSCHAR;
    State* s = state_get();
    if (!s)
        return false;
    // The characters go to the front of the queue, so they come directly after their key and
    // before messages posted earlier. A pair goes in with one insert, which keeps its halves
    // together and in order.
    auto post_front = [&](const std::vector<Message>& chars) {
        std::lock_guard guard(s->queue_lock);
        s->posted.insert(s->posted.begin(), chars.begin(), chars.end());
        ++s->arrivals;
    };
    Message m = message;
    m.message = char_message;
    m.character = 0;
    std::vector<Message> chars;
    if (c >= 0x10000) {
        // A character beyond 16 bits goes out as two messages. For U+1F600 the rest is 0xF600: the
        // upper ten bits, 0x3D, give 0xD83D, the lower ten, 0x200, give 0xDE00.
        m.wparam = 0xD800 + ((c - 0x10000) >> 10);
        chars.push_back(m);
        m.wparam = 0xDC00 + ((c - 0x10000) & 0x3FF);
        chars.push_back(m);
    } else {
        m.wparam = c;
        chars.push_back(m);
    }
    post_front(chars);
    wake();
    return true;
}

namespace {
    thread_local int g_dispatch_depth = 0;
} // namespace

LResult message_dispatch(const Message& message)
{
    WindowRecord* r = record_get(message.window);
    if (!r)
        return 0;
    WindowProcedure procedure = r->procedure;
    // The destructor counts down however the procedure is left, so nested dispatches, as in a
    // modal loop, keep the depth right.
    struct Depth {
        Depth() { ++g_dispatch_depth; }
        ~Depth() { --g_dispatch_depth; }
        Depth(const Depth&) = delete;
        Depth& operator=(const Depth&) = delete;
    } depth;
    return procedure(message.window, message.message, message.wparam, message.lparam);
}

int message_dispatch_depth_get()
{
    return g_dispatch_depth;
}

std::uint32_t message_time_get()
{
    State* s = state_get();
    return s ? s->message_time : 0;
}

Point message_position_get()
{
    State* s = state_get();
    return s ? s->message_point : Point {};
}

// ---- Timers --------------------------------------------------------------------------------------

bool timer_set(WindowHandle window, std::uintptr_t id, std::uint32_t elapse_ms)
{
    WindowRecord* r = record_get(window);
    if (!r || !is_gui_thread())
        return false;
    // Short intervals, 0 included, are raised to 10 ms, so a timer cannot be due at every
    // retrieval.
    elapse_ms = std::max(elapse_ms, TIMER_ELAPSE_MIN_MS);
    std::uint64_t due = clock_get().now_ms() + elapse_ms;
    for (Timer& t : r->timers) {
        // An equal id restarts the timer with the new interval instead of adding a second one. The
        // caret's blink timer is left alone even if its id is the same.
        if (t.id == id && !t.caret_blink) {
            t.elapse_ms = elapse_ms;
            t.due_ms = due;
            wake();
            return true;
        }
    }
    r->timers.push_back({ id, elapse_ms, due });
    wake();
    return true;
}

bool timer_kill(WindowHandle window, std::uintptr_t id)
{
    WindowRecord* r = record_get(window);
    if (!r)
        return false;
    auto it = std::find_if(
        r->timers.begin(), r->timers.end(), [&](const Timer& t) { return t.id == id && !t.caret_blink; });
    if (it == r->timers.end())
        return false;
    r->timers.erase(it);
    return true;
}

// ---- Painting ------------------------------------------------------------------------------------

bool window_invalidate(WindowHandle window, const Rect* rect, bool erase)
{
    WindowRecord* r = record_get(window);
    if (!r)
        return false;
    if (State* s = state_get(); s && s->unseen)
        return true; // nobody would see the paint (and no region is made for it)
    // The rectangle is in client coordinates and is cut to the client area; none means the whole
    // of it.
    Rect whole { 0, 0, r->client.width(), r->client.height() };
    return window_invalidate_region(window, Region(rect ? rect_intersect(*rect, whole) : whole), erase);
}

bool window_invalidate_region(WindowHandle window, const Region& region, bool erase)
{
    WindowRecord* r = record_get(window);
    if (!r)
        return false;
    if (!(r->style & WS_VISIBLE))
        return true; // a hidden window is painted whole when it is shown
    if (State* s = state_get(); s && s->unseen)
        return true; // nobody would see the paint
    Region area = region;
    area.intersect({ 0, 0, r->client.width(), r->client.height() });
    // An area wholly outside the client area is a success that changes nothing and wakes nobody.
    if (area.is_empty())
        return true;
    // Areas add up until the window is painted, so several calls lead to one WM_PAINT for their
    // union.
    r->invalid.combine(r->invalid, area, RGN_OR);
    // One request to erase is enough: a later call without it does not take it back. Only an empty
    // invalid area resets it.
    r->erase = r->erase || erase;
    wake();
    return true;
}

bool window_validate(WindowHandle window, const Rect* rect)
{
    WindowRecord* r = record_get(window);
    if (!r)
        return false;
    if (rect)
        r->invalid.subtract(*rect);
    else
        r->invalid.clear();
    // With nothing left to paint, the wish to erase must not carry over to the next area.
    if (r->invalid.is_empty())
        r->erase = false;
    return true;
}

bool window_validate_region(WindowHandle window, const Region& region)
{
    WindowRecord* r = record_get(window);
    if (!r)
        return false;
    r->invalid.combine(r->invalid, region, RGN_DIFF);
    if (r->invalid.is_empty())
        r->erase = false;
    return true;
}

Region window_update_region_get(WindowHandle window)
{
    WindowRecord* r = record_get(window);
    return r ? r->invalid : Region();
}

bool window_update_rect_get(WindowHandle window, Rect& out)
{
    WindowRecord* r = record_get(window);
    if (!r || r->invalid.is_empty()) {
        out = {};
        return false;
    }
    // The rectangle encloses the whole area and may cover valid parts: (0, 0, 10, 10) and (50, 50,
    // 60, 60) give (0, 0, 60, 60).
    out = r->invalid.bounds_get();
    return true;
}

// There is one hook; a new one replaces it and a null one ends it. retrieve calls it for keys that
// are taken, not for those only looked at.
void keyboard_hook_set(KeyboardHook hook)
{
    if (State* s = state_get())
        s->keyboard_hook = hook;
}

void window_frame_redraw(WindowHandle window)
{
    if (WindowRecord* r = record_get(window))
        paint_frame(*r);
}

void window_update(WindowHandle window)
{
    WindowRecord* r = record_get(window);
    // Sends WM_PAINT straight to the procedure, ahead of everything queued. Without an invalid
    // area nothing is sent.
    if (r && !r->invalid.is_empty() && window_is_visible(window) && !r->minimized)
        message_send(window, WM_PAINT, 0, 0);
}

// ---- Keyboard state and synthetic input ----------------------------------------------------------

std::int16_t key_state_get(std::uint32_t virtual_key)
{
    State* s = state_get();
    if (!s)
        return 0;
    std::uint32_t vk = virtual_key & 0xFF;
    auto from = [&](std::uint32_t k) { return s->key_state[k]; };
    std::uint8_t state = from(vk);
    // The side-specific keys answer from the shared key, which is the one messages carry.
    if (vk == VK_LSHIFT || vk == VK_RSHIFT)
        state = from(VK_SHIFT);
    if (vk == VK_LCONTROL || vk == VK_RCONTROL)
        state = from(VK_CONTROL);
    if (vk == VK_LMENU || vk == VK_RMENU)
        state = from(VK_MENU);
    // The down bit is the sign bit of the result, so a test for a negative value finds a held key.
    std::int16_t result = (state & 0x80) ? std::int16_t(0x8000) : 0;
    // Lock keys report their toggle state as the system reports it, even before any key message.
    std::uint8_t toggles = s->async_key_state[vk].load() & 0x01;
    if ((vk == VK_CAPITAL || vk == VK_NUMLOCK || vk == VK_SCROLL) ? toggles : (state & 0x01))
        result |= 0x0001;
    return result;
}

std::int16_t key_async_state_get(std::uint32_t virtual_key)
{
    StateHold hold;
    State* s = hold.get();
    if (!s)
        return 0;
    // The state of the key at this moment, which may be ahead of the messages; key_state_get
    // answers as of the last input taken.
    std::uint8_t state = s->async_key_state[virtual_key & 0xFF].load();
    return std::int16_t(((state & 0x80) ? 0x8000 : 0) | (state & 0x01));
}

bool input_key_send(std::uint32_t virtual_key, bool up)
{
    StateHold hold;
    State* s = hold.get();
    return s && s->backend->key_send(virtual_key, up);
}

bool input_mouse_move_send(Point screen)
{
    StateHold hold;
    State* s = hold.get();
    return s && s->backend->pointer_move_send(screen);
}

bool input_mouse_button_send(int button, bool up)
{
    StateHold hold;
    State* s = hold.get();
    return s && button >= 0 && button <= 2 && s->backend->button_send(button, up);
}

bool input_wheel_send(int notches, bool horizontal)
{
    StateHold hold;
    State* s = hold.get();
    return s && s->backend->wheel_send(notches, horizontal);
}

bool keystrokes_send(WindowHandle target, const std::vector<KeyInput>& keys)
{
    State* s = state_get();
    if (!s || is_null(target) || target == HWND_BROADCAST)
        return false;
    if (record_get(target)) {
        // A window of this process: make it the focus, then type while it keeps the focus.
        window_focus_set(target);
        // The focus change may not have come about, and the keys would then go to another window.
        if (s->focus != target)
            return false;
        for (const KeyInput& key : keys) {
            // Tested before each key, as the window may lose the focus midway. False can therefore
            // mean that the first keys have been sent already.
            if (s->focus != target || !s->backend->key_send(key.virtual_key, key.up))
                return false;
        }
        return true;
    }
    return s->backend->keystrokes_send(target, keys);
}

} // namespace os
