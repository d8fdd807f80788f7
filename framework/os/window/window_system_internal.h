#pragma once
// Shared state of the window system and the interface its backends implement. Only framework/os
// includes this header.
//
// Map of the window system's files:
//   window.cpp            the window table: start and stop, classes, creation, geometry, text
//   window_focus.cpp      focus, activation, capture, cursors, the caret, monitors
//   window_support.cpp    text conversion at the system boundary, rectangle intersection
//   window_surface.cpp    each window's pixel store, grown with slack
//   window_dc.cpp         drawing contexts on windows and painting through them
//   screen.cpp            the screen's facts, display and settings notices, the session's end
//   system_metrics.cpp    sizes of window parts and the desktop's settings
//   window_placement.cpp  restored rectangles and window regions
//   default_procedure.cpp the default window procedure and the interactive move and size loop
//   message_queue.cpp     posting, sending, retrieval order, timers, paint synthesis, waiting, and the
//                         cooking of raw input into mouse and key messages
//   drop.cpp              drop targets, the drag from outside, the file-list formats
//   drag.cpp              the drag source's modal loop
//   key_layout.cpp        key and character lookups for the layout in use
//   notify_icon.cpp       window icons and the notification area's records
//   clipboard_images.cpp  clipboard bitmaps as BMP and PNG files
//   backend_headless.cpp  the backend without a display
//   backend_x11.cpp       the X11 backend; x11_clipboard.cpp its selections, x11_drop.cpp XDND,
//                         x11_drag.cpp our drags over XDND, x11_keys.cpp the input method and the
//                         keymap, x11_tray.cpp window icons and the system tray, x11_present.cpp showing
//                         pixels (MIT-SHM), x11_screen.cpp RandR, resources, XSETTINGS and shapes

#include "framework/os/utf.h"
#include "framework/os/window/clipboard.h"
#include "framework/os/window/drag.h"
#include "framework/os/window/drop.h"
#include "framework/os/window/keyboard.h"
#include "framework/os/window/notify_icon.h"
#include "framework/os/window/window_system.h"

#include <atomic>
#include <condition_variable>
#include <deque>
#include <memory>
#include <mutex>
#include <optional>
#include <shared_mutex>
#include <thread>
#include <unordered_map>
#include <vector>

namespace os::detail {

// A blink time that keeps the caret lit.
constexpr std::uint32_t INFINITE_BLINK = 0xFFFFFFFF;

struct Timer {
    std::uintptr_t id = 0;
    std::uint32_t elapse_ms = 0;
    std::uint64_t due_ms = 0;
    // The caret's blink: handled inside the queue, never delivered as a message.
    bool caret_blink = false;
};

// A window's pixels: rows of `capacity.width` pixels, of which the window's size is used from the
// top-left corner. Once the window has changed size the store is larger than it, so that most resizes
// keep it (window_surface.cpp). The backend makes it: shared memory with the X server where it can.
struct SurfaceStore {
    virtual ~SurfaceStore() = default;
    std::uint32_t* pixels = nullptr;
    Size capacity;
};

struct WindowRecord {
    WindowHandle handle {};
    std::u16string class_name;
    WindowProcedure procedure = nullptr;
    std::uint32_t class_style = 0;
    CursorHandle class_cursor {};
    bool unicode = true;
    std::u16string title;
    std::uint32_t style = 0;
    std::uint32_t ex_style = 0;
    std::int32_t child_id = 0;
    std::intptr_t user_data = 0;
    WindowHandle parent {}; // child windows
    WindowHandle owner {}; // top-level windows
    WindowHandle last_active_popup {}; // the last active of this window and the windows it owns
    std::vector<WindowHandle> children; // topmost first
    Rect rect; // parent client coordinates (screen for top-level windows)
    Rect client; // window coordinates
    Rect normal_rect;
    bool minimized = false;
    bool maximized = false;
    bool destroying = false;
    bool created = false;
    std::uint8_t alpha = 255;
    bool decorated = false; // the window manager frames the window
    Region invalid; // client coordinates
    bool erase = false;
    std::unique_ptr<SurfaceStore> surface;
    std::int32_t surface_width = 0;
    std::int32_t surface_height = 0;
    std::int32_t surface_stride() const { return surface ? surface->capacity.width : 0; } // pixels
    std::vector<Timer> timers;
    std::optional<Region> shape; // the window region (window coordinates); none: the whole rectangle
    std::uintptr_t native = 0; // the backend's window (an X window id)
    DropTarget* drop_target = nullptr; // borrowed; see drop_target_register
    IconImage icon; // the small icon
    IconImage icon_large; // the large icon
    FontHandle font {}; // borrowed; what WM_SETFONT gave the window
};

// An input event as the backend or synthetic input reports it; it becomes a message when retrieved.
struct RawInput {
    // KeyState: a modifier key the system holds otherwise than the keys read so far said (its press or
    // release went to another client); it brings the thread's key state in line without a message.
    enum class Kind { PointerMove, Button, Wheel, Key, KeyState };
    Kind kind = Kind::PointerMove;
    Point point; // screen
    int button = 0; // 0 left, 1 right, 2 middle
    bool up = false;
    int wheel_delta = 0; // multiples of WHEEL_DELTA
    bool horizontal = false;
    std::uint32_t virtual_key = 0;
    std::uint32_t scan_code = 0;
    bool extended = false;
    char32_t character = 0;
    std::uint32_t time = 0;
    std::uint32_t mouse_keys = 0; // MK_* flags at the time of the event
    bool alt = false; // Alt held at the time of the event
    std::uint32_t keyboard_grabs = 0; // the keyboard grabs by others read before the event
};

struct InputEntry {
    RawInput raw;
    bool cooked = false;
    bool dropped = false;
    Message message;
};

// An icon of ours in the notification area.
struct TrayIcon {
    NotifyIconData data;
    std::uintptr_t native = 0; // the backend's icon window
};

// A message sent from another thread, waiting for the GUI thread.
struct SentMessage {
    WindowHandle window {};
    std::uint32_t message = 0;
    WParam wparam = 0;
    LParam lparam = 0;
    LResult result = 0;
    bool done = false;
};

// The screen's facts beside the monitors, and the desktop settings the system metrics report.
struct ScreenFacts {
    int dpi = 96;
    int bits_per_pixel = 32;
};
struct DesktopSettings {
    bool buttons_swapped = false;
    int wheel_lines = 3;
    int double_click_ms = 500;
    int double_click_distance = 2; // pixels either way
    bool font_smoothing = true;
    bool font_smoothing_subpixel = false;
    bool drop_shadow = false;
};

// What each backend provides. Every call except wake and the synthetic-input calls comes from the GUI
// thread.
class Backend {
public:
    virtual ~Backend() = default;

    // A descriptor that becomes readable when events are waiting, or -1.
    virtual int event_fd() const { return -1; }
    // Reads waiting events and hands them to the core (raw input, exposure, configuration).
    virtual void events_read() { }
    // Sends what is buffered and tells whether events wait in the backend's own buffer, where
    // polling the descriptor would not see them.
    virtual bool events_buffered() { return false; }

    virtual bool window_created(WindowRecord&) { return true; }
    virtual void window_destroyed(WindowRecord&) { }
    virtual void window_geometry_changed(WindowRecord&) { }
    virtual void window_visibility_changed(WindowRecord&) { }
    virtual void window_title_changed(WindowRecord&) { }
    virtual void window_opacity_changed(WindowRecord&) { }
    virtual void window_decorations_changed(WindowRecord&) { }
    virtual void window_raised(WindowRecord&) { }
    virtual void window_topmost_changed(WindowRecord&) { }
    virtual void surface_present(WindowRecord&, const Rect&) { }
    // A pixel store of at least that size; null when memory runs out.
    virtual std::unique_ptr<SurfaceStore> surface_store_create(Size capacity);
    // The active top-level window of this process changed (null: none of ours is active).
    virtual void activation_changed(WindowRecord*) { }
    virtual void capture_changed(WindowRecord*) { }
    virtual void cursor_changed(CursorHandle) { }
    virtual void caret_changed() { }
    // A window of this top-level window became a drop target or stopped being one; `any` tells whether
    // one of the tree still is.
    virtual void drop_target_changed(WindowRecord& /*top_level*/, bool /*any*/) { }
    virtual void window_icon_changed(WindowRecord&) { }
    // The notification area (notify_icon.cpp keeps the records). Adding fails without one.
    virtual bool tray_icon_add(TrayIcon&) { return false; }
    virtual void tray_icon_changed(TrayIcon&) { }
    virtual void tray_icon_remove(TrayIcon&) { }

    virtual std::vector<Monitor> monitors() = 0;
    virtual ScreenFacts screen_facts() { return {}; }
    virtual DesktopSettings desktop_settings() { return {}; }
    // Tells every framework process on the display that the settings changed.
    virtual void settings_change_announce() { }
    // Replaces the virtual screen (headless only).
    virtual bool virtual_screen_set(const std::vector<Monitor>&, int) { return false; }
    // The window's region changed (WindowRecord::shape).
    virtual void window_shape_changed(WindowRecord&) { }
    // The pointer position; the core keeps its own when the backend has none.
    virtual bool pointer_position(Point&) { return false; }
    virtual bool pointer_warp(Point) { return false; }

    // Synthetic input; may be called from any thread.
    virtual bool key_send(std::uint32_t virtual_key, bool up) = 0;
    virtual bool pointer_move_send(Point screen) = 0;
    virtual bool button_send(int button, bool up) = 0;
    virtual bool wheel_send(int notches, bool horizontal) = 0;

    // Windows of other processes.
    virtual bool foreign_is_valid(WindowHandle) { return false; }
    virtual bool foreign_post(WindowHandle, std::uint32_t, WParam, LParam) { return false; }
    virtual void broadcast_post(std::uint32_t, WParam, LParam) { }
    virtual WindowHandle foreign_find(const char16_t*, const char16_t*) { return {}; }
    virtual std::vector<WindowHandle> foreign_windows(WindowHandle /*parent*/) { return {}; }
    virtual std::u16string foreign_text(WindowHandle) { return {}; }
    virtual std::u16string foreign_class(WindowHandle) { return {}; }
    virtual std::int32_t foreign_process_id(WindowHandle) { return 0; }
    // What the display offers (DISPLAY_* of capabilities.h).
    virtual std::uint32_t capabilities() { return 0; }
    virtual bool foreground_set(WindowHandle) { return false; }
    virtual WindowHandle foreground_get() { return {}; }
    virtual bool keystrokes_send(WindowHandle, const std::vector<KeyInput>&) { return false; }

    // The drag source (drag.cpp), all on the GUI thread. begin: hold the pointer and keyboard for the
    // drag and show the image (may be null); false when the drag cannot start. move: the pointer moved;
    // true when it is over a window of another program that takes drags, which the backend then talks
    // to (the window system follows its own windows itself). effect: what that window accepts now.
    // drop: drops on it and waits for its answer, the effect it took. cancel leaves it; end lets go.
    virtual bool drag_source_begin(
        const std::vector<ClipboardItem>&, const DragImage*, std::uint32_t /*allowed*/)
    {
        return true;
    }
    virtual bool drag_source_move(Point, std::uint32_t /*key_state*/, std::uint32_t /*allowed*/)
    {
        return false;
    }
    virtual std::uint32_t drag_source_effect() { return 0; }
    virtual std::uint32_t drag_source_drop() { return 0; }
    virtual void drag_source_cancel() { }
    virtual void drag_source_end() { }

    // How long each phase of the caret's blink lasts by the desktop's settings (INFINITE_BLINK: it
    // does not blink).
    virtual std::uint32_t caret_blink_time() { return 530; }

    // The keyboard layout (key_layout.cpp has the US layout's answers, which headless keeps).
    virtual char32_t key_character(std::uint32_t virtual_key, const KeyModifiers& state);
    virtual std::int16_t character_key(char32_t character);

    // The clipboard: items with both text formats already made.
    virtual bool clipboard_set(const std::vector<ClipboardItem>& items) = 0;
    virtual std::optional<std::string> clipboard_get(std::uint32_t format) = 0;
    virtual bool clipboard_has(std::uint32_t format) = 0;
    // The formats on the clipboard in the order offered, without the text format made from the other.
    virtual std::vector<std::uint32_t> clipboard_formats() = 0;
    // Whether the clipboard's owner answers a request within the time; one in this process always does.
    virtual bool clipboard_owner_answers(int timeout_ms) { return timeout_ms >= 0; }
};

std::unique_ptr<Backend> headless_backend_create(const StartOptions& options);
std::unique_ptr<Backend> x11_backend_create(const std::string& display_name);

struct State {
    BackendKind kind = BackendKind::Headless;
    std::unique_ptr<Backend> backend;
    bool unseen = false; // StartOptions::unseen, on the headless backend only
    std::thread::id gui_thread;
    std::unique_ptr<VirtualClock> own_clock;
    Clock* previous_clock = nullptr;

    // Windows: the table is only changed on the GUI thread, under the lock so that other threads
    // can check a handle when they post.
    std::mutex windows_lock;
    std::unordered_map<std::uintptr_t, std::unique_ptr<WindowRecord>> windows;
    std::vector<WindowHandle> top_levels; // topmost first
    std::uintptr_t next_handle = 0x10000;
    std::vector<WindowClass> classes;

    // The queue.
    std::mutex queue_lock;
    std::condition_variable sent_done;
    std::deque<Message> posted;
    std::deque<InputEntry> input;
    std::deque<SentMessage*> sent;
    // The sent message the GUI thread is handling now, so that stopping can release its sender too.
    SentMessage* sent_handling = nullptr;
    // Set (under queue_lock) when the system starts stopping: sends fail from then on.
    bool stopping = false;
    bool quit_pending = false;
    int quit_code = 0;
    int wake_fd = -1;
    // Set while the GUI thread is about to block; only then does a poster write to wake_fd.
    std::atomic<bool> waiting { false };
    // Counts every arrival in the queue (under queue_lock), so that a wait can tell whether anything
    // came since the last look.
    std::uint64_t arrivals = 0;

    // Focus, activation, capture, cursor.
    WindowHandle focus {};
    WindowHandle active {};
    WindowHandle capture {};
    CursorHandle cursor {};
    Point pointer;
    std::uint8_t key_state[256] = {};
    std::atomic<std::uint8_t> async_key_state[256] = {};
    std::uint32_t message_time = 0;
    Point message_point;
    bool alt_alone = false; // Alt went down and no other key followed yet
    // Keys another client grabbed (a window manager's Alt+F4): counted as read, so that an Alt whose
    // companion key went there is not taken for Alt alone.
    std::atomic<std::uint32_t> keyboard_grabs { 0 };
    std::uint32_t alt_down_grabs = 0; // keyboard_grabs when the Alt that set alt_alone was read
    // The menu key (F10, or Alt) whose press reached the default window procedure, no window having
    // used it: its release asks for the window menu. Another key's press ends it.
    std::uint32_t menu_key_down = 0;

    // Double-click detection.
    struct {
        WindowHandle window {};
        int button = -1;
        std::uint32_t time = 0;
        Point point;
        bool non_client = false;
    } last_press;

    // The caret.
    struct {
        WindowHandle window {};
        Size size;
        Point position;
        int hide_count = 1;
        bool lit = true; // the shown half of the blink
        std::optional<std::uint32_t> blink_ms; // set by the program; else the desktop's setting
    } caret;

    std::vector<WindowHandle> clipboard_listeners;

    std::vector<std::unique_ptr<TrayIcon>> tray_icons;

    bool drag_source_running = false; // drag.cpp
    // The drag from outside that is over one of our windows (drop.cpp).
    struct {
        bool active = false;
        WindowHandle target {}; // the registered window under the pointer, or none
        std::uint32_t effect = 0; // what it accepted last
        std::shared_ptr<DropData> data;
    } drag;
    KeyboardHook keyboard_hook = nullptr;
};

// The running system's state; null when not running. On the GUI thread the pointer stays valid until
// the GUI thread stops the system; other threads hold a StateHold instead.
State* state_get();

// Keeps the running system alive while a thread other than the GUI thread uses it: stopping waits
// until every holder has let go. On the GUI thread it takes no lock.
class StateHold {
public:
    StateHold();
    StateHold(const StateHold&) = delete;
    StateHold& operator=(const StateHold&) = delete;
    State* get() const { return m_state; }

private:
    std::shared_lock<std::shared_mutex> m_lock;
    State* m_state = nullptr;
};

// Window table helpers (GUI thread).
WindowRecord* record_get(WindowHandle window);
bool is_gui_thread();
Rect window_screen_rect(const WindowRecord& record);

// Called by backends on the GUI thread.
void raw_input_queue(const RawInput& input); // also thread-safe
void wake(); // thread-safe
void system_activation(WindowHandle top_level); // the system activated one of ours, or none
// The enabled window that a disabled top-level window owns and that was active last (its modal
// window); null when the window is not blocked so.
WindowHandle blocked_window_popup_get(WindowHandle top_level);
void system_configure(WindowHandle window, const Rect& screen_rect);
// The window manager iconified a top-level window of ours (minimized) or gave it back; the window
// hears it as WM_SIZE, as if window_show had done it.
void system_minimized(WindowHandle window, bool minimized);
void system_expose(WindowHandle window, const Rect& window_rect);
void system_close_request(WindowHandle window);
void system_pointer_moved(Point screen);
void foreign_message_received(WindowHandle window, std::uint32_t message, WParam wparam, LParam lparam);
void clipboard_changed_notify();

// A drag from outside, as the backend sees it (drop.cpp): each call finds the registered window under
// the point and tells it, leaving the previous one; the results are the effect the target accepted.
std::uint32_t drag_enter(
    std::shared_ptr<DropData> data, Point screen, std::uint32_t key_state, std::uint32_t allowed);
std::uint32_t drag_over(Point screen, std::uint32_t key_state, std::uint32_t allowed);
void drag_leave();
std::uint32_t drag_drop(Point screen, std::uint32_t key_state, std::uint32_t allowed);

// The notification area (notify_icon.cpp): a mouse message on an icon, posted to its window; a tray that
// started (our icons are gone: the windows hear "TaskbarCreated"); a window that goes away with its icons.
void tray_mouse(WindowHandle window, std::uint32_t id, std::uint32_t mouse_message);
void tray_manager_started();
void tray_icons_of_window_remove(WindowHandle window);

// Clipboard images (clipboard_images.cpp): a device-independent bitmap as a BMP or PNG file and back;
// nothing for bytes that do not hold a whole image.
std::optional<std::string> dib_to_bmp_file(std::string_view dib);
std::optional<std::string> bmp_file_to_dib(std::string_view file);
std::optional<std::string> dib_to_png(std::string_view dib);
std::optional<std::string> png_to_dib(std::string_view png);

// Windows-1252 text, the narrow text of the clipboard (clipboard.cpp).
std::u16string ansi_to_utf16(std::string_view bytes);
std::string utf16_to_ansi(std::u16string_view text);
// The items with each text format made from the other when only one is there, as the clipboard and
// the drag source offer them.
std::vector<ClipboardItem> clipboard_items_complete(const std::vector<ClipboardItem>& items);

// Key state bookkeeping shared by the backends' input.
KeyModifiers modifiers_async();
void async_key_update(std::uint32_t virtual_key, bool up);
// The modifier keys (Shift, Ctrl, Alt) as the system holds them now. A press or release that went to
// another client (a window manager's grab, another program's window) was never read here; the key
// state follows the system's word, and the keys still queued see it changed in their order.
void modifiers_follow(bool shift, bool ctrl, bool alt);
// Another client took the keyboard for a while (a window manager's key binding): the key pressed went
// there.
void keyboard_grabbed_elsewhere();

// Rectangle arithmetic.
Rect rect_intersect(const Rect& a, const Rect& b);
// The smallest rectangle holding both (an empty one counts as nothing).
Rect rect_union(const Rect& a, const Rect& b);

// Text comparison at the system boundary (conversions: utf.h).
bool ascii_equal_nocase(std::u16string_view a, std::u16string_view b);

// Whether a screen point lies on the window: inside its rectangle and its region, if it has one
// (window_placement.cpp).
bool window_covers(const WindowRecord& record, Point screen);

// Window-table helpers shared by window.cpp and window_focus.cpp.
bool is_visible_chain(const WindowRecord* record);
std::vector<WindowHandle>& sibling_list(State& s, WindowRecord& record);
// Moves a window to the top of its siblings (below topmost windows unless it is topmost itself).
void stacking_raise(State& s, WindowRecord& record);
// Moves the keyboard focus (WM_KILLFOCUS to the old window, WM_SETFOCUS to the new one).
void focus_change(State& s, WindowHandle to);

// The screen (screen.cpp): its facts are read again and the drawing layer told; the windows hear of a
// change of the display or the settings; a signal asks for the session's end (safe in a handler), and
// the loop then asks the windows.
void screen_facts_refresh();
// The desktop settings as last read (at start and at each settings change); GUI thread.
const DesktopSettings& desktop_settings_get();
void system_display_changed();
void system_settings_changed();
void session_signals_install(bool on);
void session_end_dispatch();

// The window's pixel store follows its size (window_surface.cpp); window contexts follow the store and
// are let go with the window (window_dc.cpp).
void surface_resize(WindowRecord& record);
void window_dcs_surface_changed(WindowRecord& record);
void window_dcs_forget(WindowHandle window);

// The queue helpers used by window.cpp.
void messages_of_window_drop(WindowHandle window);
// The keys still waiting in the queue go to the window that holds the focus when they are taken: called
// when the focus or the active window changes, it lets keys already given a window find it afresh.
void waiting_keys_refocus(State& s);
void paint_frame(WindowRecord& record);
// Paints the frames of the window's visible children and theirs in turn.
void child_frames_paint(WindowHandle window);
// Turns the caret's blink when its time has come (window_focus.cpp; called as the queue is read).
void caret_blink_step(State& s);
// Fails every send that waits for the GUI thread (window_system_stop).
void sent_messages_release(State& s);
// Waits until something arrives in the queue, the backend has events or the next timer is due
// (the drag loop's wait).
void queue_wait(State& s);

} // namespace os::detail
