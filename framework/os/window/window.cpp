// The window table: start and stop, classes, creation and destruction, geometry, showing, text,
// focus and activation, capture, cursors, the caret, and the default window procedure.

#include "framework/os/window/message_registry.h"
#include "framework/os/window/screen.h"
#include "framework/os/window/window_system_internal.h"

#include <algorithm>
#include <cstdlib>
#include <cstring>
#include <sys/eventfd.h>
#include <unistd.h>

namespace os {

using namespace detail;

namespace detail {

    namespace {

        // The state is made and destroyed on the GUI thread under the exclusive lock; other threads read it
        // under the shared lock (StateHold), so that stopping never frees what a posting thread still uses.
        std::unique_ptr<State> g_state;
        std::shared_mutex g_state_lifetime;
        // Atomic because other threads compare themselves with it while start and stop write it.
        // While the system is stopped it holds the default id, which no running thread has.
        std::atomic<std::thread::id> g_gui_thread {};

    } // namespace

    // Takes no lock, so the pointer is good only on the GUI thread, which is the one that replaces
    // the state. Other threads go through StateHold. Null while the system is stopped.
    State* state_get()
    {
        return g_state.get();
    }

    bool is_gui_thread()
    {
        return std::this_thread::get_id() == g_gui_thread.load();
    }

    StateHold::StateHold()
    {
        // The GUI thread skips the lock because it is the one that later asks for the exclusive
        // lock; holding a shared one at that moment would make it wait for itself. Before a start
        // no thread counts as the GUI thread, so the lock is taken and m_state may come out null.
        if (!is_gui_thread())
            m_lock = std::shared_lock(g_state_lifetime);
        m_state = g_state.get();
    }

    // The lock covers the lookup, not the use of the result. The pointer stays good until
    // destroy_one takes the record out of the table, which a handler can bring about during any
    // sent message. That is why callers look the handle up again after message_send and treat null
    // as "destroyed meanwhile".
    WindowRecord* record_get(WindowHandle window)
    {
        State* s = g_state.get();
        if (!s)
            return nullptr;
        std::lock_guard guard(s->windows_lock);
        auto it = s->windows.find(handle_value(window));
        return it == s->windows.end() ? nullptr : it->second.get();
    }

    // A child's rectangle is relative to its parent's client area, so each step up adds the
    // parent's position and the offset of its client area. A child at left 10, in a top-level
    // window at left 100 whose client area starts at 4, ends up at 10 + 100 + 4 = 114.
    Rect window_screen_rect(const WindowRecord& record)
    {
        Rect rect = record.rect;
        WindowHandle parent = record.parent;
        while (WindowRecord* p = record_get(parent)) {
            rect.left += p->rect.left + p->client.left;
            rect.right += p->rect.left + p->client.left;
            rect.top += p->rect.top + p->client.top;
            rect.bottom += p->rect.top + p->client.top;
            parent = p->parent;
        }
        return rect;
    }

} // namespace detail

// A window's own WS_VISIBLE is not enough: a child keeps the bit while its parent is hidden. One
// ancestor without the bit makes the answer false.
bool detail::is_visible_chain(const WindowRecord* record)
{
    while (record) {
        if (!(record->style & WS_VISIBLE))
            return false;
        record = record_get(record->parent);
    }
    return true;
}

// Lists run from front to back, with the topmost window at index 0. The reference is to the live
// list, so a caller that sends messages while walking it must work on a copy.
std::vector<WindowHandle>& detail::sibling_list(State& s, WindowRecord& record)
{
    if (WindowRecord* parent = record_get(record.parent))
        return parent->children;
    return s.top_levels;
}

// Removes the handle before inserting it again, so it is never listed twice. Top-level windows
// with WS_EX_TOPMOST form a block at the front, and an ordinary one goes just behind it: with
// topmost T1 and T2, raising B in T1, T2, A, B gives T1, T2, B, A. Topmost windows and children go
// to the very front.
void detail::stacking_raise(State& s, WindowRecord& record)
{
    auto& list = sibling_list(s, record);
    list.erase(std::remove(list.begin(), list.end(), record.handle), list.end());
    auto position = list.begin();
    if (is_null(record.parent) && !(record.ex_style & WS_EX_TOPMOST)) {
        while (position != list.end()) {
            WindowRecord* other = record_get(*position);
            if (!other || !(other->ex_style & WS_EX_TOPMOST))
                break;
            ++position;
        }
    }
    list.insert(position, record.handle);
}

namespace {

    // Sends WM_NCCALCSIZE for the window's current rectangle and stores the client rectangle.
    void client_rect_compute(WindowRecord& record, WindowPosition* position)
    {
        NonClientSize size;
        size.rects[0] = record.rect;
        size.position = position;
        // The procedure edits rects[0] in place, turning the window rectangle into the client
        // rectangle in the same coordinates. If it leaves the rectangle alone, the client area
        // covers the whole window and there is no frame.
        message_send(record.handle, WM_NCCALCSIZE, 1, LParam(&size));
        WindowRecord* again = record_get(record.handle);
        if (!again)
            return;
        Rect client = size.rects[0];
        // Whatever the procedure answered is forced inside the window. The right and bottom edges
        // are limited from below by the left and top just clamped, so an inverted answer gives an
        // empty client area and not a negative size.
        client.left = std::clamp(client.left, record.rect.left, record.rect.right);
        client.right = std::clamp(client.right, client.left, record.rect.right);
        client.top = std::clamp(client.top, record.rect.top, record.rect.bottom);
        client.bottom = std::clamp(client.bottom, client.top, record.rect.bottom);
        // Stored relative to the window's corner, so that moving the window leaves it valid. A
        // window from 100 to 300 with an answered client from 104 to 296 stores 4 to 196.
        record.client = { client.left - record.rect.left, client.top - record.rect.top,
            client.right - record.rect.left, client.bottom - record.rect.top };
    }

    void destroy_one(State& s, WindowHandle window);

} // namespace

// Sends WM_NCPAINT when there is a frame that can be seen. The handler may destroy the window, so
// callers must look the record up again before using it.
void detail::paint_frame(WindowRecord& record)
{
    if (State* s = state_get(); s && s->unseen)
        return;
    // A client area as large as the window leaves no frame to paint.
    if (record.client == Rect { 0, 0, record.rect.width(), record.rect.height() })
        return;
    if (!is_visible_chain(&record))
        return;
    message_send(record.handle, WM_NCPAINT, 1, 0);
}

void detail::child_frames_paint(WindowHandle window)
{
    WindowRecord* record = record_get(window);
    if (!record)
        return;
    // A copy: painting may create or destroy windows.
    const std::vector<WindowHandle> children = record->children;
    // Looked up again for each handle, since painting an earlier sibling may have destroyed this
    // one. A hidden child ends the descent there: nothing below it is on a visible chain either.
    for (WindowHandle child : children) {
        WindowRecord* r = record_get(child);
        if (!r || !(r->style & WS_VISIBLE))
            continue;
        paint_frame(*r);
        child_frames_paint(child);
    }
}

// ---- Starting and stopping -----------------------------------------------------------------------

bool window_system_start(BackendKind kind, const StartOptions& options)
{
    // There is one state per process; a second start fails and leaves the running system
    // untouched.
    if (state_get())
        return false;
    auto s = std::make_unique<State>();
    s->kind = kind;
    s->unseen = kind == BackendKind::Headless && options.unseen;
    s->gui_thread = std::this_thread::get_id();
    // Nonblocking, so draining the descriptor when nothing was signalled returns at once, and
    // closed on exec so that child programs do not inherit it.
    s->wake_fd = eventfd(0, EFD_CLOEXEC | EFD_NONBLOCK);
    if (s->wake_fd < 0)
        return false;
    Clock* clock = options.clock;
    // Headless without a clock from the caller runs on a virtual clock that the state owns. X11
    // without one keeps the clock already installed.
    if (!clock && kind == BackendKind::Headless) {
        s->own_clock = std::make_unique<VirtualClock>();
        clock = s->own_clock.get();
    }
    // Must be read before the new clock goes in, or stopping would put back the very clock it is
    // about to free.
    s->previous_clock = &clock_get();
    if (clock)
        clock_install(clock);
    // The state must exist before the backend starts: the backend reports into it.
    {
        std::unique_lock exclusive(detail::g_state_lifetime);
        detail::g_state = std::move(s);
        detail::g_gui_thread.store(std::this_thread::get_id());
    }
    State& state = *detail::g_state;
    state.backend = kind == BackendKind::Headless ? headless_backend_create(options)
                                                  : x11_backend_create(options.display_name);
    // Undoes the start. The earlier clock is put back before the state is reset, because the state
    // may own the clock now installed. The state itself goes under the exclusive lock, as in
    // window_system_stop.
    if (!state.backend) {
        clock_install(state.previous_clock);
        close(state.wake_fd);
        std::unique_lock exclusive(detail::g_state_lifetime);
        detail::g_state.reset();
        detail::g_gui_thread.store({});
        return false;
    }
    screen_facts_refresh();
    session_signals_install(options.session_end_on_sigterm);
    Size screen = screen_size_get();
    // The pointer starts in the middle of the screen until something moves it: on a 1920 by 1080
    // screen at 960, 540.
    state.pointer = { screen.width / 2, screen.height / 2 };
    state.cursor = cursor_load(IDC_ARROW);
    return true;
}

BackendKind window_system_start_auto()
{
    const char* display = std::getenv("DISPLAY");
    // An unset or empty DISPLAY skips X11, and an X11 start that fails falls through to headless.
    if (display && *display && window_system_start(BackendKind::X11))
        return BackendKind::X11;
    // Also fails when a system is already running; the answer is then the kind of that one, so a
    // second call reports the backend really in use.
    if (!window_system_start(BackendKind::Headless))
        return window_system_backend_get();
    return BackendKind::Headless;
}

void window_system_stop()
{
    State* s = state_get();
    if (!s)
        return;
    session_signals_install(false);
    // Takes the front window anew each time instead of iterating, because window_destroy edits the
    // list and may remove several windows at once, such as those the front one owns.
    while (!s->top_levels.empty())
        window_destroy(s->top_levels.front());
    // Threads waiting in a send get their failure now; then the state goes once no other thread
    // holds it (posters finish what they started, later ones find the system stopped).
    sent_messages_release(*s);
    // The state is moved out under the exclusive lock but torn down after it is released, so other
    // threads are held up only for the move. From then on state_get returns null, also for code
    // that runs while the backend shuts down.
    std::unique_ptr<State> gone;
    {
        std::unique_lock exclusive(detail::g_state_lifetime);
        gone = std::move(detail::g_state);
        detail::g_gui_thread.store({});
    }
    // The backend goes while the rest of the state still exists. The clock is switched back before
    // gone leaves scope, since gone may own the virtual clock.
    gone->backend.reset();
    clock_install(gone->previous_clock);
    close(gone->wake_fd);
}

bool window_system_is_running()
{
    return state_get() != nullptr;
}

bool window_system_is_unseen()
{
    const State* s = state_get();
    return s && s->unseen;
}

BackendKind window_system_backend_get()
{
    State* s = state_get();
    return s ? s->kind : BackendKind::Headless;
}

// Null unless the state made its own clock: on X11, and also in a headless run given a clock
// through the options.
VirtualClock* window_system_virtual_clock_get()
{
    State* s = state_get();
    return s ? s->own_clock.get() : nullptr;
}

// ---- Classes -------------------------------------------------------------------------------------

bool window_class_register(const WindowClass& window_class)
{
    State* s = state_get();
    // The name check goes through window_class_find and so ignores ASCII case: with "Panel"
    // registered, "PANEL" is refused.
    if (!s || window_class.name.empty() || !window_class.procedure || window_class_find(window_class.name))
        return false;
    s->classes.push_back(window_class);
    return true;
}

// Returns a copy, so the result outlives later registrations that may move the stored classes.
std::optional<WindowClass> window_class_find(std::u16string_view name)
{
    State* s = state_get();
    if (!s)
        return std::nullopt;
    for (const WindowClass& c : s->classes) {
        if (ascii_equal_nocase(c.name, name))
            return c;
    }
    return std::nullopt;
}

// ---- Creation and destruction --------------------------------------------------------------------

WindowHandle window_create(const WindowCreate& create)
{
    State* s = state_get();
    // Windows are made on the GUI thread only; a call from another thread gets a null handle.
    if (!s || !is_gui_thread())
        return {};
    std::optional<WindowClass> window_class = window_class_find(create.class_name);
    if (!window_class)
        return {};
    bool child = (create.style & WS_CHILD) != 0;
    WindowRecord* parent = record_get(create.parent);
    // A child needs a living parent. A top-level window may do without one, but a handle that is
    // given must name a window of this process.
    if (child && !parent)
        return {};
    if (!is_null(create.parent) && !parent)
        return {};

    auto record = std::make_unique<WindowRecord>();
    WindowRecord& r = *record;
    r.handle = WindowHandle(s->next_handle++);
    r.class_name = window_class->name;
    r.procedure = window_class->procedure;
    r.class_style = window_class->style;
    r.class_cursor = window_class->cursor;
    r.unicode = window_class->unicode;
    r.title = create.title;
    // The record starts hidden whatever the caller asked for. The window_show at the end then sees
    // a real change from hidden to visible, and so sends WM_SHOWWINDOW, tells the backend and
    // activates the window.
    r.style = create.style & ~WS_VISIBLE;
    r.ex_style = create.ex_style;
    r.child_id = create.child_id;
    if (child) {
        r.parent = create.parent;
    } else if (parent) {
        // The owner of a top-level window is always a top-level window.
        r.owner = window_top_level_get(create.parent);
    }
    // Negative sizes count as zero, which keeps right and bottom from falling below left and top;
    // the clamping in client_rect_compute relies on that.
    r.rect = { create.position.x, create.position.y, create.position.x + std::max(0, create.size.width),
        create.position.y + std::max(0, create.size.height) };
    // Until WM_NCCALCSIZE is answered the client area is taken to be the whole window, so handlers
    // that run earlier see a usable rectangle.
    r.client = { 0, 0, r.rect.width(), r.rect.height() };
    r.normal_rect = r.rect;
    WindowHandle handle = r.handle;
    {
        // From here the table owns the record, and record has been moved from. Code below goes
        // through the handle.
        std::lock_guard guard(s->windows_lock);
        s->windows.emplace(handle_value(handle), std::move(record));
    }
    WindowRecord* rec = record_get(handle);
    if (parent)
        parent = record_get(create.parent);
    // New windows go to the front of their list. For a top-level window stacking_raise then moves
    // the handle behind the topmost block if it does not belong there.
    if (child)
        parent->children.insert(parent->children.begin(), handle);
    else
        s->top_levels.insert(s->top_levels.begin(), handle);
    if (!child)
        stacking_raise(*s, *rec);
    surface_resize(*rec);
    // No message has reached the procedure yet, so the record is removed with destroy_one alone: a
    // WM_DESTROY without a WM_CREATE would confuse it.
    if (!s->backend->window_created(*rec)) {
        destroy_one(*s, handle);
        return {};
    }

    // The strings are borrowed from the caller's request and from the local class copy, so a
    // handler that wants them after creation must copy them. The style is the requested one,
    // including WS_VISIBLE, unlike the record's at this point.
    CreateStruct cs;
    cs.create_parameter = create.create_parameter;
    cs.parent = create.parent;
    cs.child_id = create.child_id;
    cs.position = create.position;
    cs.size = create.size;
    cs.style = create.style;
    cs.ex_style = create.ex_style;
    cs.title = create.title.c_str();
    cs.class_name = window_class->name.c_str();

    if (!child) {
        MinMaxInfo info;
        Size screen = screen_size_get();
        info.max_size = { screen.width, screen.height };
        info.max_track_size = info.max_size;
        message_send(handle, WM_GETMINMAXINFO, 0, LParam(&info));
    }
    // Zero from WM_NCCREATE refuses the window. The record is checked first because the message
    // before may have destroyed it.
    if (record_get(handle) && !message_send(handle, WM_NCCREATE, 0, LParam(&cs))) {
        window_destroy(handle);
        return {};
    }
    if (!(rec = record_get(handle)))
        return {};
    client_rect_compute(*rec, nullptr);
    // Minus one from WM_CREATE refuses the window, and here the full window_destroy runs. If the
    // window is already gone, that call just returns false.
    if (!record_get(handle) || message_send(handle, WM_CREATE, 0, LParam(&cs)) == -1) {
        window_destroy(handle);
        return {};
    }
    if (!(rec = record_get(handle)))
        return {};
    rec->created = true;
    // Width goes in the low 16 bits and height above them: 300 by 200 gives 200 * 65536 + 300 =
    // 13107500.
    message_send(handle, WM_SIZE, SIZE_RESTORED,
        LParam((rec->client.width() & 0xFFFF) | (rec->client.height() << 16)));
    if (!(rec = record_get(handle)))
        return {};
    Point origin { rec->rect.left + rec->client.left, rec->rect.top + rec->client.top };
    // Both halves are masked because a position may be negative: x = -8 becomes 0xFFF8, and
    // without the mask its sign bits would overwrite y.
    message_send(handle, WM_MOVE, 0, LParam((origin.x & 0xFFFF) | ((origin.y & 0xFFFF) << 16)));
    if (!record_get(handle))
        return {};
    // Showing comes last, once the client area is known and the procedure has set itself up in
    // WM_CREATE.
    if (create.style & WS_VISIBLE)
        window_show(handle, SW_SHOW);
    // The window may have been destroyed by its own handlers while being shown; the caller then
    // gets a null handle and not a stale one.
    return record_get(handle) ? handle : WindowHandle {};
}

namespace {

    // Removes the record and what refers to it, without sending WM_DESTROY or WM_NCDESTROY;
    // destroy_tree sends those first. References go while the record still exists, because
    // sibling_list and the backend need it.
    void destroy_one(State& s, WindowHandle window)
    {
        WindowRecord* r = record_get(window);
        if (!r)
            return;
        if (s.capture == window) {
            s.capture = {};
            s.backend->capture_changed(nullptr);
        }
        if (s.caret.window == window)
            s.caret.window = {};
        auto& siblings = sibling_list(s, *r);
        siblings.erase(std::remove(siblings.begin(), siblings.end(), window), siblings.end());
        s.clipboard_listeners.erase(
            std::remove(s.clipboard_listeners.begin(), s.clipboard_listeners.end(), window),
            s.clipboard_listeners.end());
        tray_icons_of_window_remove(window);
        window_dcs_forget(window);
        s.backend->window_destroyed(*r);
        messages_of_window_drop(window);
        // Declared outside the locked block so that the record is freed after windows_lock is
        // released; its destructor then does not run under the lock.
        std::unique_ptr<WindowRecord> doomed;
        {
            std::lock_guard guard(s.windows_lock);
            auto it = s.windows.find(handle_value(window));
            doomed = std::move(it->second);
            s.windows.erase(it);
        }
    }

    // WM_DESTROY goes to a window before its children; WM_NCDESTROY after them.
    void destroy_tree(State& s, WindowHandle window)
    {
        WindowRecord* r = record_get(window);
        if (!r)
            return;
        // For a parent P with a child C the order is WM_DESTROY to P, WM_DESTROY to C,
        // WM_NCDESTROY to C, WM_NCDESTROY to P.
        message_send(window, WM_DESTROY, 0, 0);
        if (!(r = record_get(window)))
            return;
        // A copy, because destroy_one takes each child out of its parent's list while this loop
        // runs.
        std::vector<WindowHandle> children = r->children;
        for (WindowHandle child : children) {
            WindowRecord* c = record_get(child);
            if (c && !c->destroying) {
                // Set before the child hears of it, so that a handler calling window_destroy on
                // the same child is turned away and the child is not destroyed twice.
                c->destroying = true;
                destroy_tree(s, child);
            }
        }
        message_send(window, WM_NCDESTROY, 0, 0);
        destroy_one(s, window);
    }

} // namespace

bool window_destroy(WindowHandle window)
{
    State* s = state_get();
    WindowRecord* r = record_get(window);
    if (!s || !r || !is_gui_thread() || r->destroying)
        return false;
    // Set before the first message, so that a handler calling window_destroy on this window again
    // gets false and does not start over.
    r->destroying = true;
    // Windows it owns go first.
    std::vector<WindowHandle> owned;
    // Collected first and destroyed afterwards, since destroying changes top_levels. The call for
    // each owned window takes its own owned windows along in turn.
    for (WindowHandle top : s->top_levels) {
        WindowRecord* t = record_get(top);
        if (t && t->owner == window)
            owned.push_back(top);
    }
    for (WindowHandle w : owned)
        window_destroy(w);
    // Hidden by the normal route while the record is whole, so the backend and the procedure learn
    // of it like any other hiding.
    if ((r = record_get(window)) && (r->style & WS_VISIBLE))
        window_position_set(window, {}, 0, 0, 0, 0, SWP_HIDEWINDOW | SWP_NOMOVE | SWP_NOSIZE | SWP_NOZORDER);
    // Focus and activation leave the window and everything inside it.
    for (WindowHandle f = s->focus; !is_null(f); f = window_parent_get(f)) {
        // The walk starts at the focused window and climbs, so it meets this window also when the
        // focus is on a descendant.
        if (f == window) {
            focus_change(*s, {});
            break;
        }
    }
    // Hiding has usually passed the activation on; this covers a window that is still the active
    // one, for instance because it was hidden already. An owner that is itself being destroyed is
    // passed over.
    if (s->active == window) {
        WindowHandle next {};
        if (WindowRecord* o = record_get(r ? r->owner : WindowHandle {});
            o && (o->style & WS_VISIBLE) && !o->destroying)
            next = o->handle;
        window_active_set(next);
    }
    destroy_tree(*s, window);
    return true;
}

bool window_is_local(WindowHandle window)
{
    return record_get(window) != nullptr;
}

// Also accepts windows of other processes if the backend knows them. HWND_BROADCAST is an address
// for messages and not a window, so it is refused.
bool window_is_valid(WindowHandle window)
{
    if (record_get(window))
        return true;
    State* s = state_get();
    return s && !is_null(window) && window != HWND_BROADCAST && s->backend->foreign_is_valid(window);
}

// ---- Geometry ------------------------------------------------------------------------------------

bool window_position_set(WindowHandle window, WindowHandle insert_after, std::int32_t x, std::int32_t y,
    std::int32_t width, std::int32_t height, std::uint32_t flags)
{
    State* s = state_get();
    WindowRecord* r = record_get(window);
    if (!s || !r || !is_gui_thread())
        return false;
    WindowPosition position { window, insert_after, x, y, std::max(0, width), std::max(0, height), flags };
    // With SWP_NOMOVE or SWP_NOSIZE the caller's numbers are ignored and the present ones filled
    // in, so that the WM_WINDOWPOSCHANGING handler sees the full position.
    if (flags & SWP_NOMOVE) {
        position.x = r->rect.left;
        position.y = r->rect.top;
    }
    if (flags & SWP_NOSIZE) {
        position.width = r->rect.width();
        position.height = r->rect.height();
    }
    if (!(flags & SWP_NOMOVE) || !(flags & SWP_NOSIZE) || (flags & (SWP_SHOWWINDOW | SWP_HIDEWINDOW)))
        message_send(window, WM_WINDOWPOSCHANGING, 0, LParam(&position));
    if (!(r = record_get(window)))
        return false;
    // The handler may have changed the position, the size and the flags, so what follows uses its
    // version. A move that it turned back shows up below as neither moved nor sized.
    flags = position.flags;
    Rect old_rect = r->rect;
    Rect old_client = r->client;
    Rect new_rect { position.x, position.y, position.x + std::max(0, position.width),
        position.y + std::max(0, position.height) };
    bool moved = new_rect.left != old_rect.left || new_rect.top != old_rect.top;
    bool sized = new_rect.width() != old_rect.width() || new_rect.height() != old_rect.height();
    r->rect = new_rect;
    if (sized || (flags & SWP_FRAMECHANGED)) {
        // The new rectangle must be in the record already, because client_rect_compute offers it
        // to the procedure and clamps the answer to it.
        client_rect_compute(*r, &position);
        if (!(r = record_get(window)))
            return false;
    }
    if (sized)
        surface_resize(*r);
    bool was_visible = (r->style & WS_VISIBLE) != 0;
    if ((flags & SWP_SHOWWINDOW) && !was_visible)
        r->style |= WS_VISIBLE;
    if ((flags & SWP_HIDEWINDOW) && was_visible)
        r->style &= ~WS_VISIBLE;
    // Compares the bit before and after, so that showing a window already visible, or hiding a
    // hidden one, counts as no change.
    bool visibility_changed = was_visible != ((r->style & WS_VISIBLE) != 0);

    if (!(flags & SWP_NOZORDER)) {
        // The topmost bit changes before the raise below, because stacking_raise reads it to
        // choose the place in the list. Children have no topmost state.
        if (insert_after == HWND_TOPMOST && is_null(r->parent)) {
            r->ex_style |= WS_EX_TOPMOST;
            s->backend->window_topmost_changed(*r);
        } else if (insert_after == HWND_NOTOPMOST && is_null(r->parent)) {
            r->ex_style &= ~WS_EX_TOPMOST;
            s->backend->window_topmost_changed(*r);
        }
        // HWND_BOTTOM moves the window to the end of its list; other values, a null handle
        // included, raise it.
        if (insert_after == HWND_BOTTOM) {
            auto& list = sibling_list(*s, *r);
            list.erase(std::remove(list.begin(), list.end(), window), list.end());
            list.push_back(window);
        } else {
            stacking_raise(*s, *r);
            s->backend->window_raised(*r);
        }
    }
    if (moved || sized)
        s->backend->window_geometry_changed(*r);
    if (visibility_changed)
        s->backend->window_visibility_changed(*r);

    bool client_changed
        = r->client.width() != old_client.width() || r->client.height() != old_client.height();
    if ((r->style & WS_VISIBLE) && !(flags & SWP_NOREDRAW)) {
        // The whole client area is repainted when the window has just appeared, when its frame
        // changed, or when its class asks for a full redraw on a size change.
        if (visibility_changed || (sized && (r->class_style & (CS_HREDRAW | CS_VREDRAW)))
            || (flags & SWP_FRAMECHANGED)) {
            window_invalidate(window, nullptr, true);
        } else if (client_changed) {
            // Only the newly uncovered parts need painting.
            Rect whole { 0, 0, r->client.width(), r->client.height() };
            if (!s->unseen) {
                // A strip on the right and one along the bottom: growing from 100 by 80 to 120 by
                // 90 adds 100,0 to 120,90 and 0,80 to 120,90. What was already painted stays as it
                // is.
                r->invalid.unite({ old_client.width(), 0, whole.right, whole.bottom });
                r->invalid.unite({ 0, old_client.height(), whole.right, whole.bottom });
            }
            if (!r->invalid.is_empty())
                wake();
        }
        if (visibility_changed || sized || (flags & SWP_FRAMECHANGED))
            paint_frame(*r);
        // Child windows shown while this one was hidden had their frames left unpainted (a frame is
        // painted only on a visible chain): now that they can be seen, they get them.
        if (visibility_changed)
            child_frames_paint(window);
        // Frame painting sends messages, so the window may be gone by now.
        if (!(r = record_get(window)))
            return false;
    }
    if (visibility_changed && !(r->style & WS_VISIBLE)) {
        // A hidden window has nothing to paint, so pending areas are dropped; showing it again
        // invalidates the whole client area.
        r->invalid.clear();
        if (s->capture == window)
            mouse_capture_release();
    }
    position.flags = flags;
    if (!(flags & SWP_NOMOVE) || !(flags & SWP_NOSIZE) || visibility_changed || (flags & SWP_FRAMECHANGED)) {
        // The flags now tell what happened, not what was asked: a move to the same place is
        // reported with SWP_NOMOVE.
        if (!moved)
            position.flags |= SWP_NOMOVE;
        // A frame change that gives the client area another size is told as a size change, whatever
        // the caller asked: the size message follows, and the window is laid out for it.
        if (!sized && !client_changed)
            position.flags |= SWP_NOSIZE;
        else
            position.flags &= ~SWP_NOSIZE;
        message_send(window, WM_WINDOWPOSCHANGED, 0, LParam(&position));
    }
    if (!(r = record_get(window)))
        return false;
    // Activation comes after WM_WINDOWPOSCHANGED, when the geometry is settled. Only top-level
    // windows that have just appeared are activated, and neither the flag nor the extended style
    // may forbid it.
    if (visibility_changed && (r->style & WS_VISIBLE) && is_null(r->parent) && !(flags & SWP_NOACTIVATE)
        && !(r->ex_style & WS_EX_NOACTIVATE))
        window_active_set(window);
    // A hidden window cannot stay active: its owner takes over if visible, otherwise no window is
    // active.
    if (visibility_changed && !(r->style & WS_VISIBLE) && s->active == window) {
        WindowHandle next {};
        if (WindowRecord* o = record_get(r->owner); o && (o->style & WS_VISIBLE))
            next = o->handle;
        window_active_set(next);
    }
    return true;
}

bool window_move(WindowHandle window, const Rect& rect)
{
    return window_position_set(
        window, {}, rect.left, rect.top, rect.width(), rect.height(), SWP_NOZORDER | SWP_NOACTIVATE);
}

bool window_size_set(WindowHandle window, Size size)
{
    return window_position_set(
        window, {}, 0, 0, size.width, size.height, SWP_NOMOVE | SWP_NOZORDER | SWP_NOACTIVATE);
}

// Returns whether the window was visible before, not whether the call worked; false also stands
// for an unknown window or a call from another thread.
bool window_show(WindowHandle window, int command)
{
    State* s = state_get();
    WindowRecord* r = record_get(window);
    if (!s || !r || !is_gui_thread())
        return false;
    bool was_visible = (r->style & WS_VISIBLE) != 0;
    auto size_message = [&](int kind) {
        if (WindowRecord* x = record_get(window))
            message_send(window, WM_SIZE, WParam(kind),
                LParam((x->client.width() & 0xFFFF) | (x->client.height() << 16)));
    };
    // Sent before the style bit changes, and only if the visibility really does, so showing a
    // visible window sends no WM_SHOWWINDOW.
    auto show_message = [&](bool show) {
        if (show != was_visible)
            message_send(window, WM_SHOWWINDOW, show ? 1 : 0, 0);
    };
    std::uint32_t no_activate = 0;
    switch (command) {
    case SW_HIDE:
        show_message(false);
        window_position_set(
            window, {}, 0, 0, 0, 0, SWP_HIDEWINDOW | SWP_NOMOVE | SWP_NOSIZE | SWP_NOZORDER | SWP_NOACTIVATE);
        break;
    case SW_SHOWMINIMIZED:
    case SW_MINIMIZE:
    case SW_SHOWMINNOACTIVE:
        if (!r->minimized) {
            // The normal rectangle is saved only when leaving the normal state. In a maximized
            // window it already holds the place to return to, and saving again would replace that
            // with the maximized one.
            if (!r->maximized)
                r->normal_rect = r->rect;
            r->minimized = true;
            r->style |= WS_MINIMIZE;
            show_message(true);
            if ((r = record_get(window)) && !(r->style & WS_VISIBLE))
                window_position_set(window, {}, 0, 0, 0, 0,
                    SWP_SHOWWINDOW | SWP_NOMOVE | SWP_NOSIZE | SWP_NOZORDER | SWP_NOACTIVATE);
            // Told separately because minimizing a visible window leaves WS_VISIBLE set, so
            // window_position_set would not see a change to report.
            if ((r = record_get(window)))
                s->backend->window_visibility_changed(*r);
            size_message(SIZE_MINIMIZED);
            if (s->active == window)
                window_active_set({});
        }
        break;
    case SW_SHOWMAXIMIZED: {
        if (r->minimized) {
            r->minimized = false;
            r->style &= ~WS_MINIMIZE;
        }
        if (!r->maximized)
            r->normal_rect = r->rect;
        r->maximized = true;
        r->style |= WS_MAXIMIZE;
        // The work area of the window's own monitor.
        Rect area = monitor_from_rect(r->rect).work_area;
        show_message(true);
        // Without SWP_NOZORDER and SWP_NOACTIVATE this also raises the window, and activates it if
        // it was hidden. SWP_FRAMECHANGED has the client area worked out again even when the size
        // stays the same.
        window_position_set(
            window, {}, area.left, area.top, area.width(), area.height(), SWP_SHOWWINDOW | SWP_FRAMECHANGED);
        size_message(SIZE_MAXIMIZED);
        break;
    }
    case SW_RESTORE:
    case SW_SHOWNORMAL: {
        // Both states are noted before they are cleared, since they decide the target rectangle
        // and the messages below.
        bool was_minimized = r->minimized;
        bool was_maximized = r->maximized;
        r->minimized = false;
        r->maximized = false;
        r->style &= ~(WS_MINIMIZE | WS_MAXIMIZE);
        show_message(true);
        // A window maximized from 640 by 480 goes back to that size and place; one that was
        // neither minimized nor maximized keeps its present rectangle.
        Rect target = (was_minimized || was_maximized) ? r->normal_rect : r->rect;
        window_position_set(window, {}, target.left, target.top, target.width(), target.height(),
            SWP_SHOWWINDOW | SWP_FRAMECHANGED);
        // As in minimizing, the backend has to be told even when WS_VISIBLE did not change.
        if ((r = record_get(window)) && was_minimized)
            s->backend->window_visibility_changed(*r);
        if (was_minimized || was_maximized)
            size_message(SIZE_RESTORED);
        break;
    }
    case SW_SHOWNOACTIVATE:
    case SW_SHOWNA:
        // Shares the SW_SHOW path below and only adds the flag that keeps window_position_set from
        // activating the window.
        no_activate = SWP_NOACTIVATE;
        [[fallthrough]];
    case SW_SHOW:
    default:
        show_message(true);
        window_position_set(
            window, {}, 0, 0, 0, 0, SWP_SHOWWINDOW | SWP_NOMOVE | SWP_NOSIZE | SWP_NOZORDER | no_activate);
        break;
    }
    return was_visible;
}

Rect window_rect_get(WindowHandle window)
{
    if (WindowRecord* r = record_get(window))
        return window_screen_rect(*r);
    return {};
}

Rect window_client_rect_get(WindowHandle window)
{
    if (WindowRecord* r = record_get(window))
        return { 0, 0, r->client.width(), r->client.height() };
    return {};
}

Rect window_client_screen_rect_get(WindowHandle window)
{
    WindowRecord* r = record_get(window);
    if (!r)
        return {};
    Rect screen = window_screen_rect(*r);
    // The client area is stored relative to the window's corner, so one shift by the screen
    // position is enough: a window at 100, 100 with its client area at 4, 27 has it at 104, 127 on
    // the screen.
    return { screen.left + r->client.left, screen.top + r->client.top, screen.left + r->client.right,
        screen.top + r->client.bottom };
}

Point window_client_to_screen(WindowHandle window, Point point)
{
    Rect client = window_client_screen_rect_get(window);
    return { point.x + client.left, point.y + client.top };
}

Point window_screen_to_client(WindowHandle window, Point point)
{
    Rect client = window_client_screen_rect_get(window);
    return { point.x - client.left, point.y - client.top };
}

WindowHandle window_parent_get(WindowHandle window)
{
    WindowRecord* r = record_get(window);
    return r ? r->parent : WindowHandle {};
}

WindowHandle window_owner_get(WindowHandle window)
{
    WindowRecord* r = record_get(window);
    return r ? r->owner : WindowHandle {};
}

// Returns the former parent, or the former owner if there was no parent. Null can mean a refusal
// as well as a window that had neither.
WindowHandle window_parent_set(WindowHandle window, WindowHandle parent)
{
    State* s = state_get();
    WindowRecord* r = record_get(window);
    if (!s || !r || window == parent)
        return {};
    WindowHandle old = !is_null(r->parent) ? r->parent : r->owner;
    if (r->style & WS_CHILD) {
        WindowRecord* p = record_get(parent);
        if (!p)
            return {};
        // Climbs from the new parent to the root. Were this window found on the way, the parent
        // chain would form a ring and loops such as the one in window_screen_rect would never end.
        for (WindowHandle up = parent; !is_null(up); up = window_parent_get(up)) {
            if (up == window)
                return {}; // a window cannot become its own descendant
        }
        // Must come before the parent field changes, because sibling_list follows that field to
        // find the list to remove the window from.
        auto& siblings = sibling_list(*s, *r);
        siblings.erase(std::remove(siblings.begin(), siblings.end(), window), siblings.end());
        r->parent = parent;
        // The child lands in front of its new siblings. Its rectangle is kept and now counts from
        // the new parent's client area, so its place on the screen can change, which the backend
        // is told next.
        p->children.insert(p->children.begin(), window);
        s->backend->window_geometry_changed(*r);
    } else {
        // A window without WS_CHILD gets an owner instead, and always a top-level one: given a
        // button inside a dialog, the dialog becomes the owner.
        r->owner = is_null(parent) ? WindowHandle {} : window_top_level_get(parent);
    }
    return old;
}

std::vector<WindowHandle> window_children_get(WindowHandle window)
{
    WindowRecord* r = record_get(window);
    return r ? r->children : std::vector<WindowHandle> {};
}

std::vector<WindowHandle> windows_top_level_get()
{
    State* s = state_get();
    return s ? s->top_levels : std::vector<WindowHandle> {};
}

// Climbs through parents only and does not cross to owners, so an owned dialog is its own top
// level. An unknown handle gives null.
WindowHandle window_top_level_get(WindowHandle window)
{
    WindowRecord* r = record_get(window);
    while (r && !is_null(r->parent)) {
        WindowRecord* p = record_get(r->parent);
        if (!p)
            break;
        r = p;
    }
    return r ? r->handle : WindowHandle {};
}

namespace {

    // Finds the deepest window under a screen point. A point on the frame belongs to the window
    // itself. Children are tried front to back, so of two that overlap the front one wins, and
    // hidden or disabled ones are passed over, leaving the point to whatever lies behind them or
    // to the parent.
    WindowHandle child_from_point(WindowRecord& r, Point screen)
    {
        Rect client = window_client_screen_rect_get(r.handle);
        if (!client.contains(screen))
            return r.handle;
        for (WindowHandle child : r.children) {
            WindowRecord* c = record_get(child);
            if (!c || !(c->style & WS_VISIBLE) || (c->style & WS_DISABLED))
                continue;
            if (window_covers(*c, screen))
                return child_from_point(*c, screen);
        }
        return r.handle;
    }

} // namespace

WindowHandle window_from_point(Point screen)
{
    State* s = state_get();
    if (!s)
        return {};
    for (WindowHandle top : s->top_levels) {
        WindowRecord* r = record_get(top);
        // A minimized window keeps WS_VISIBLE and its old rectangle, so it has to be left out
        // explicitly or it would still catch the pointer there.
        if (!r || !(r->style & WS_VISIBLE) || r->minimized)
            continue;
        if (window_covers(*r, screen))
            return child_from_point(*r, screen);
    }
    return {};
}

bool window_is_visible(WindowHandle window)
{
    return is_visible_chain(record_get(window));
}

bool window_is_minimized(WindowHandle window)
{
    WindowRecord* r = record_get(window);
    return r && r->minimized;
}

bool window_is_maximized(WindowHandle window)
{
    WindowRecord* r = record_get(window);
    return r && r->maximized;
}

bool window_is_enabled(WindowHandle window)
{
    WindowRecord* r = record_get(window);
    return r && !(r->style & WS_DISABLED);
}

bool window_is_unicode(WindowHandle window)
{
    WindowRecord* r = record_get(window);
    return r && r->unicode;
}

// Returns whether the window was disabled before the call, not whether the call worked.
bool window_enable(WindowHandle window, bool enabled)
{
    State* s = state_get();
    WindowRecord* r = record_get(window);
    if (!s || !r)
        return false;
    bool was_disabled = (r->style & WS_DISABLED) != 0;
    // Already in the wanted state, so no message is sent: a disabled window with enabled = false
    // compares true with true.
    if (was_disabled == !enabled)
        return was_disabled;
    if (enabled) {
        r->style &= ~WS_DISABLED;
    } else {
        r->style |= WS_DISABLED;
        // A disabled window loses the focus and the capture.
        for (WindowHandle f = s->focus; !is_null(f); f = window_parent_get(f)) {
            if (f == window) {
                focus_change(*s, {});
                break;
            }
        }
        if (s->capture == window)
            mouse_capture_release();
    }
    message_send(window, WM_ENABLE, enabled ? 1 : 0, 0);
    return was_disabled;
}

std::intptr_t window_long_get(WindowHandle window, int index)
{
    WindowRecord* r = record_get(window);
    if (!r)
        return 0;
    switch (index) {
    case GWL_STYLE:
        return std::intptr_t(r->style);
    case GWL_EXSTYLE:
        return std::intptr_t(r->ex_style);
    case GWL_ID:
        return r->child_id;
    case GWL_USERDATA:
        return r->user_data;
    default:
        return 0;
    }
}

std::intptr_t window_long_set(WindowHandle window, int index, std::intptr_t value)
{
    State* s = state_get();
    WindowRecord* r = record_get(window);
    if (!s || !r)
        return 0;
    std::intptr_t old = window_long_get(window, index);
    switch (index) {
    case GWL_STYLE: {
        // Visibility changes go through showing, as with the system the framework was designed for.
        std::uint32_t visible = r->style & WS_VISIBLE;
        // The window's present visibility wins over the bit in the value: writing a style without
        // WS_VISIBLE to a visible window leaves it visible, and the other bits are replaced.
        r->style = (std::uint32_t(value) & ~WS_VISIBLE) | visible;
        break;
    }
    case GWL_EXSTYLE: {
        bool was_topmost = (r->ex_style & WS_EX_TOPMOST) != 0;
        r->ex_style = std::uint32_t(value);
        // The backend hears only of a change in the topmost bit; the other extended bits are just
        // stored.
        if (was_topmost != ((r->ex_style & WS_EX_TOPMOST) != 0))
            s->backend->window_topmost_changed(*r);
        break;
    }
    case GWL_ID:
        r->child_id = std::int32_t(value);
        break;
    case GWL_USERDATA:
        r->user_data = value;
        break;
    default:
        break;
    }
    // The old value, read before the change. Zero can also mean an unknown window or index.
    return old;
}

bool window_text_set(WindowHandle window, std::u16string_view text)
{
    if (!record_get(window))
        return false;
    // A string view need not end in a null character, but the WM_SETTEXT handler gets only a
    // pointer, so a terminated copy is made. It lives until the message returns, and the handler
    // must copy what it keeps.
    std::u16string copy(text);
    return message_send(window, WM_SETTEXT, 0, LParam(copy.c_str())) != 0;
}

std::u16string window_text_get(WindowHandle window)
{
    // Windows of other processes cannot be sent WM_GETTEXT through this table, so the backend is
    // asked for their title.
    if (!record_get(window)) {
        State* s = state_get();
        return s && !is_null(window) ? s->backend->foreign_text(window) : std::u16string();
    }
    LResult length = message_send(window, WM_GETTEXTLENGTH, 0, 0);
    if (length <= 0)
        return {};
    // One more than the length, for the terminator: a text of 5 characters gets a buffer of 6, and
    // the count passed with WM_GETTEXT includes it.
    std::u16string text(std::size_t(length) + 1, u'\0');
    LResult got = message_send(window, WM_GETTEXT, WParam(text.size()), LParam(text.data()));
    // The procedure may report fewer characters than it announced, or a senseless count. Clamping
    // to 0 up to the length cuts off the terminator and unused space.
    text.resize(std::size_t(std::clamp<LResult>(got, 0, length)));
    return text;
}

std::u16string window_class_name_get(WindowHandle window)
{
    if (WindowRecord* r = record_get(window))
        return r->class_name;
    State* s = state_get();
    return s && !is_null(window) ? s->backend->foreign_class(window) : std::u16string();
}

std::int32_t window_process_id_get(WindowHandle window)
{
    if (record_get(window))
        return std::int32_t(getpid());
    State* s = state_get();
    return s && !is_null(window) ? s->backend->foreign_process_id(window) : 0;
}

// A null class name or title matches anything. Classes are compared without regard to ASCII case,
// titles exactly. Our own top-level windows are tried first, front to back, and the backend is
// asked only if none fits.
WindowHandle window_find(const char16_t* class_name, const char16_t* title)
{
    State* s = state_get();
    if (!s)
        return {};
    for (WindowHandle top : s->top_levels) {
        WindowRecord* r = record_get(top);
        if (!r || (class_name && !ascii_equal_nocase(r->class_name, class_name))
            || (title && r->title != title))
            continue;
        return top;
    }
    return s->backend->foreign_find(class_name, title);
}

std::vector<WindowHandle> windows_foreign_get(WindowHandle parent)
{
    State* s = state_get();
    // A window of this process has no foreign children to list; window_children_get serves those.
    if (!s || record_get(parent))
        return {};
    return s->backend->foreign_windows(parent);
}

bool window_opacity_set(WindowHandle window, std::uint8_t alpha)
{
    State* s = state_get();
    WindowRecord* r = record_get(window);
    // Opacity belongs to top-level windows, so a child is refused and keeps its value.
    if (!s || !r || !is_null(r->parent))
        return false;
    r->alpha = alpha;
    s->backend->window_opacity_changed(*r);
    return true;
}

bool window_decorations_set(WindowHandle window, bool on)
{
    State* s = state_get();
    WindowRecord* r = record_get(window);
    if (!s || !r || !is_null(r->parent))
        return false;
    // The backend is told only on a real change, so repeating the call costs nothing and still
    // returns true.
    if (r->decorated != on) {
        r->decorated = on;
        s->backend->window_decorations_changed(*r);
    }
    return true;
}

bool window_decorations_get(WindowHandle window)
{
    WindowRecord* r = record_get(window);
    return r && is_null(r->parent) && r->decorated;
}

std::uint8_t window_opacity_get(WindowHandle window)
{
    WindowRecord* r = record_get(window);
    // Children and unknown windows report 255, fully opaque.
    return r && is_null(r->parent) ? r->alpha : 255;
}

} // namespace os
