#pragma once
// The window system: window classes and procedures, windows and their geometry, the message queue
// with its retrieval order, timers, painting, focus and activation, mouse capture, cursors, the caret
// and synthetic input. It reproduces the message model the framework was designed against:
//
// - One GUI thread owns every window: the thread that started the window system. Posting is
//   thread-safe and wakes a loop blocked in message_get; sending from another thread waits until the
//   GUI thread has handled the message; sending on the GUI thread calls the procedure directly.
// - message_get takes, in this order: messages sent from other threads (handled on the spot), posted
//   messages, input, WM_QUIT, WM_PAINT for a window with an invalid area, WM_TIMER for a due timer.
//   WM_PAINT and WM_TIMER are made when asked for, so a window has at most one of each pending.
// - Message times come from our own clock (clock.h).
//
// Two backends sit behind this interface, chosen when the system starts: headless (no display; a
// virtual screen, clock and clipboard) and X11. Window handles are opaque; a handle of a window of
// another process (found with window_find) accepts only posted registered messages.
//
// Rectangles here have exclusive right and bottom edges; screen coordinates have their origin at the
// top-left corner of the whole screen.

#include "framework/os/drawing/region.h"
#include "framework/os/types.h"
#include "framework/os/window/clock.h"
#include "framework/os/window/messages.h"

#include <cstdint>
#include <optional>
#include <string>
#include <string_view>
#include <vector>

namespace os {

// ---- Starting and stopping -------------------------------------------------------------------------

enum class BackendKind { Headless, X11 };

// A monitor as the X server's RandR reports it (screen.h has more facts of the screen).
struct Monitor {
    Rect area;
    Rect work_area; // the area less panels and docks
    bool primary = false;
    std::u16string device_name; // the output's name ("DP-1"); the virtual screen's is "HEADLESS"
    Size dpi { 96, 96 }; // logical pixels per inch, the same for every monitor (screen_dpi_get)
    Size dpi_raw; // from the monitor's physical size; 0 x 0 when it reports none
};

struct StartOptions {
    // The clock for message times and timers; null for the backend's default (a VirtualClock of the
    // window system's own for headless, the steady clock for X11). Borrowed.
    Clock* clock = nullptr;
    // The headless backend's screen: one monitor of `screen_size`, or the monitors given.
    Size screen_size { 1920, 1080 };
    std::vector<Monitor> monitors;
    int screen_dpi = 96;
    // Whether SIGTERM asks the windows to end the session (WM_QUERYENDSESSION, WM_ENDSESSION) through
    // the message loop. A program that runs no message loop turns it off.
    bool session_end_on_sigterm = true;
    // Whether the headless backend has a notification area (notify_icon.h).
    bool notification_area = true;
    // Whether the headless backend's windows are seen by nobody (a job run without a display): they
    // then keep no pixels and are never painted (no WM_PAINT, no WM_NCPAINT); drawing on them through
    // a context draws nothing. Sizes, layout and messages are as always.
    bool unseen = false;
    // The X display to open; empty for $DISPLAY.
    std::string display_name;
};

// Starts the window system on the calling thread, which becomes the GUI thread. False when the
// backend cannot start (no display for X11) or a system is already running.
[[nodiscard]] bool window_system_start(BackendKind kind, const StartOptions& options = {});
// Starts X11 when a display is reachable, else headless.
BackendKind window_system_start_auto();
// Destroys every window and stops the backend. Nothing when not started.
void window_system_stop();
bool window_system_is_running();
// Whether the running system's windows are seen by nobody (StartOptions::unseen on the headless
// backend): drawing on them can be left out.
bool window_system_is_unseen();
BackendKind window_system_backend_get();
// The virtual clock of the headless backend when it runs on its own; null otherwise.
VirtualClock* window_system_virtual_clock_get();

// ---- Window classes --------------------------------------------------------------------------------

using WindowProcedure = LResult (*)(WindowHandle window, std::uint32_t message, WParam wparam, LParam lparam);

struct WindowClass {
    std::u16string name;
    WindowProcedure procedure = nullptr;
    std::uint32_t style = 0;
    IconHandle icon {};
    CursorHandle cursor {};
    // A class registered for UTF-16 text; window_is_unicode answers it for the class's windows.
    bool unicode = true;
};

// Registers a class of this process. False when the name is empty, the procedure is missing or a class
// of that name (ASCII case ignored) exists.
[[nodiscard]] bool window_class_register(const WindowClass& window_class);
// The registered class of that name, if any.
std::optional<WindowClass> window_class_find(std::u16string_view name);

// ---- Windows ----------------------------------------------------------------------------------------

// The broadcast address of message_post: every top-level window of this process and every top-level
// framework window of the other processes on the same display.
inline constexpr WindowHandle HWND_BROADCAST = WindowHandle(HWND_BROADCAST_VALUE);
// Insert-after values of window_position_set.
inline constexpr WindowHandle HWND_TOP = WindowHandle(0);
inline constexpr WindowHandle HWND_BOTTOM = WindowHandle(1);
inline constexpr WindowHandle HWND_TOPMOST = WindowHandle(std::uintptr_t(-1));
inline constexpr WindowHandle HWND_NOTOPMOST = WindowHandle(std::uintptr_t(-2));

struct WindowCreate {
    std::u16string class_name;
    std::u16string title;
    std::uint32_t style = 0;
    std::uint32_t ex_style = 0;
    // Position and size of the whole window; a child window's position is relative to its parent's
    // client area.
    Point position;
    Size size;
    // The parent of a child window (WS_CHILD), or the owner of a top-level window.
    WindowHandle parent {};
    std::int32_t child_id = 0;
    void* create_parameter = nullptr;
};

// What WM_NCCREATE and WM_CREATE carry in lParam (a pointer to it, valid during the call).
struct CreateStruct {
    void* create_parameter = nullptr;
    WindowHandle parent {};
    std::int32_t child_id = 0;
    Point position;
    Size size;
    std::uint32_t style = 0;
    std::uint32_t ex_style = 0;
    const char16_t* title = nullptr;
    const char16_t* class_name = nullptr;
};

// What WM_WINDOWPOSCHANGING and WM_WINDOWPOSCHANGED carry in lParam; the first may change it.
struct WindowPosition {
    WindowHandle window {};
    WindowHandle insert_after {};
    std::int32_t x = 0;
    std::int32_t y = 0;
    std::int32_t width = 0;
    std::int32_t height = 0;
    std::uint32_t flags = 0;
};

// What WM_NCCALCSIZE carries in lParam: rects[0] is the proposed window rectangle (parent client
// coordinates) on entry and the client rectangle on return.
struct NonClientSize {
    Rect rects[3];
    WindowPosition* position = nullptr;
};

// What WM_GETMINMAXINFO carries in lParam.
struct MinMaxInfo {
    Point reserved;
    Point max_size;
    Point max_position;
    Point min_track_size;
    Point max_track_size;
};

// Creates a window: sends WM_GETMINMAXINFO, WM_NCCREATE, WM_NCCALCSIZE and WM_CREATE, then WM_SIZE
// and WM_MOVE, and shows it when the style has WS_VISIBLE. Null when the class is unknown, the parent
// is not a window of this process or the procedure refuses creation.
WindowHandle window_create(const WindowCreate& create);
// Destroys a window of this process with its children and owned windows (WM_DESTROY parent first,
// WM_NCDESTROY children first). False for a handle that is not a live window of this process.
bool window_destroy(WindowHandle window);
// True for a live window of this process, or a framework window of another process on the display.
bool window_is_valid(WindowHandle window);
bool window_is_local(WindowHandle window);

// Shows, hides, minimises, maximises or restores (SW_*); returns whether the window was visible.
bool window_show(WindowHandle window, int command);
// Moves, sizes, orders, shows or hides (SWP_* flags), sending WM_WINDOWPOSCHANGING, WM_NCCALCSIZE when
// the size or frame changes, and WM_WINDOWPOSCHANGED (whose default sends WM_MOVE and WM_SIZE).
bool window_position_set(WindowHandle window, WindowHandle insert_after, std::int32_t x, std::int32_t y,
    std::int32_t width, std::int32_t height, std::uint32_t flags);
// A child window's rectangle is in its parent's client coordinates, a top-level window's on the screen.
bool window_move(WindowHandle window, const Rect& rect);
// Gives the whole window a new size and leaves it where it is (a child window too, whose place
// window_rect_get's screen rectangle does not give).
bool window_size_set(WindowHandle window, Size size);

Rect window_rect_get(WindowHandle window); // screen coordinates
Rect window_client_rect_get(WindowHandle window); // client coordinates: left and top are 0
Point window_client_to_screen(WindowHandle window, Point point);
Point window_screen_to_client(WindowHandle window, Point point);
// The screen rectangle of the client area.
Rect window_client_screen_rect_get(WindowHandle window);

WindowHandle window_parent_get(WindowHandle window); // parent of a child window, null otherwise
WindowHandle window_owner_get(WindowHandle window); // owner of a top-level window
WindowHandle window_parent_set(WindowHandle window, WindowHandle parent);
std::vector<WindowHandle> window_children_get(WindowHandle window);
// Top-level windows of this process, topmost first.
std::vector<WindowHandle> windows_top_level_get();
// The deepest visible, enabled window of this process under a screen point; null when none.
WindowHandle window_from_point(Point screen);
// The root of a window's parent chain (the top-level window that holds it).
WindowHandle window_top_level_get(WindowHandle window);

bool window_is_visible(WindowHandle window); // the window and all its parents have WS_VISIBLE
bool window_is_minimized(WindowHandle window);
bool window_is_maximized(WindowHandle window);
bool window_is_enabled(WindowHandle window);
bool window_is_unicode(WindowHandle window);
// Enables or disables (WM_ENABLE); returns whether it was disabled before.
bool window_enable(WindowHandle window, bool enabled);

// GWL_STYLE, GWL_EXSTYLE, GWL_ID, GWL_USERDATA. Setting the style does not redraw the frame: call
// window_position_set with SWP_FRAMECHANGED.
std::intptr_t window_long_get(WindowHandle window, int index);
std::intptr_t window_long_set(WindowHandle window, int index, std::intptr_t value);

// The title, through WM_SETTEXT and WM_GETTEXT for windows of this process.
bool window_text_set(WindowHandle window, std::u16string_view text);
std::u16string window_text_get(WindowHandle window);
std::u16string window_class_name_get(WindowHandle window);
std::int32_t window_process_id_get(WindowHandle window);

// The first top-level window of any process on the display whose class and title match (ASCII case
// ignored for the class, the title exact); a null pointer matches anything.
WindowHandle window_find(const char16_t* class_name, const char16_t* title);
// Windows of other programs on the display: with a null parent the top-level client windows (the
// window manager's frames looked through; without a window manager the root's children), topmost
// first; else the child windows of such a window. Empty on the headless backend.
std::vector<WindowHandle> windows_foreign_get(WindowHandle parent);

// The opacity of a top-level window from 0 (invisible) to 255 (opaque). Only a top-level window of
// this process has one; the getter answers 255 for any other handle.
bool window_opacity_set(WindowHandle window, std::uint8_t alpha);
std::uint8_t window_opacity_get(WindowHandle window);

// Whether the window manager puts its own frame (title bar, borders, buttons) around a top-level window
// of this process, outside the window's rectangle. Off when a window is made: the framework draws its
// own frame inside the window; a window that leaves its frame to the system turns it on. False for a
// handle that is not a top-level window of this process.
bool window_decorations_set(WindowHandle window, bool on);
bool window_decorations_get(WindowHandle window);

// ---- Messages ---------------------------------------------------------------------------------------

struct Message {
    WindowHandle window {};
    std::uint32_t message = 0;
    WParam wparam = 0;
    LParam lparam = 0;
    std::uint32_t time = 0;
    Point point; // the pointer's screen position when the message was queued
    // Key messages: the character the key produces with the modifiers of the moment, which
    // message_translate turns into WM_CHAR; 0 for none.
    char32_t character = 0;
};

// Registers a message name shared by every process of the user (message_registry.h); 0 on failure.
std::uint32_t message_register(std::string_view name);

// Posts to a window's queue; thread-safe. A window of another process accepts only registered
// messages; HWND_BROADCAST reaches every top-level window here and elsewhere. False for an invalid
// window or a refused message.
bool message_post(WindowHandle window, std::uint32_t message, WParam wparam, LParam lparam);
// Posts a message without a window to the GUI thread's queue; thread-safe.
bool thread_message_post(std::uint32_t message, WParam wparam, LParam lparam);
// Asks the innermost message loop to end: the next retrieval returns WM_QUIT with the code.
void quit_post(int exit_code);
// Calls the window's procedure (directly on the GUI thread; from another thread it waits until the
// GUI thread has handled it). 0 for an invalid or foreign window.
LResult message_send(WindowHandle window, std::uint32_t message, WParam wparam, LParam lparam);

// Waits for and takes the next message in the retrieval order, for a window (and its children) or for
// all (null), within [first, last] (0, 0 for all). 1 for a message, 0 for WM_QUIT, -1 for an error
// (called on another thread than the GUI thread, or a filter window that is not valid).
int message_get(Message& out, WindowHandle window = {}, std::uint32_t first = 0, std::uint32_t last = 0);
// As message_get without waiting; flags PM_REMOVE or PM_NOREMOVE plus PM_QS_* kinds.
bool message_peek(
    Message& out, WindowHandle window, std::uint32_t first, std::uint32_t last, std::uint32_t flags);
// Blocks until a message may be there (a new one arrived, a timer is due or input came). With PM_QS_*
// kinds, only messages of those kinds that wait already end the wait at once: a loop that leaves the
// input queued for later waits for the rest.
void message_wait(std::uint32_t kinds = 0);
// Turns a key-down message that produces a character into WM_CHAR (WM_SYSCHAR with Alt), posted so
// that it comes next; UTF-16 surrogate pairs arrive as two messages. True when it posted.
bool message_translate(const Message& message);
// Calls the procedure of the message's window; 0 for a message without one.
LResult message_dispatch(const Message& message);
// How many message_dispatch calls of this thread are running now: 1 while a message that a loop took
// from the queue is handled, more while it is handled by a loop or pump that runs inside the handling
// of another message (a modal window's loop, a wait that keeps the windows painted).
int message_dispatch_depth_get();
// The time and pointer position of the message last retrieved.
std::uint32_t message_time_get();
Point message_position_get();

// The behaviour of messages a window procedure does not handle itself.
LResult default_window_procedure(WindowHandle window, std::uint32_t message, WParam wparam, LParam lparam);

// A procedure that sees every key message (WM_KEYDOWN to WM_SYSKEYUP) of the GUI thread as it is taken
// from the queue, before anyone else; returning true swallows the message. Null removes it.
using KeyboardHook = bool (*)(const Message& message);
void keyboard_hook_set(KeyboardHook hook);

// ---- Timers -----------------------------------------------------------------------------------------

// Starts or restarts a timer of the window; each (window, id) has one timer and at most one WM_TIMER
// pending. Elapse below 10 ms counts as 10. False for an invalid window.
bool timer_set(WindowHandle window, std::uintptr_t id, std::uint32_t elapse_ms);
bool timer_kill(WindowHandle window, std::uintptr_t id);

// ---- Painting ---------------------------------------------------------------------------------------

// Adds a client rectangle (null: the whole client area) to the window's invalid area.
bool window_invalidate(WindowHandle window, const Rect* rect, bool erase = false);
bool window_invalidate_region(WindowHandle window, const Region& region, bool erase = false);
// Removes a client rectangle (null: all) from the invalid area.
bool window_validate(WindowHandle window, const Rect* rect);
bool window_validate_region(WindowHandle window, const Region& region);
// A copy of the invalid area (client coordinates).
Region window_update_region_get(WindowHandle window);
// The bounding rectangle of the invalid area; false when nothing is invalid.
bool window_update_rect_get(WindowHandle window, Rect& out);
// Sends WM_PAINT now when the window has an invalid area.
void window_update(WindowHandle window);
// Asks the window to paint its frame now (WM_NCPAINT with wParam 1), for a window with a frame.
void window_frame_redraw(WindowHandle window);

struct PaintInfo {
    Rect rect; // bounding rectangle of the area to paint, client coordinates
    Region region; // the area itself; painting may clip to it
    bool erase = false;
    // A client context clipped to the area (window_dc.h); window_paint_end gives it back.
    DeviceContextHandle dc {};
};

// Takes the invalid area for painting and validates it, and hands out a context clipped to it
// (WM_ERASEBKGND, when asked for, carries that context in wParam); window_paint_end gives the context
// back, which shows the painted rectangles of the client area. Whoever paints the frame (on
// WM_NCPAINT) shows it with window_frame_dc_get and window_dc_release, or window_surface_present.
bool window_paint_begin(WindowHandle window, PaintInfo& out);
void window_paint_end(WindowHandle window, const PaintInfo& info);

// The pixel buffer of a window: 32-bit pixels 0x00RRGGBB (BGRA bytes in memory), top-down, covering the
// whole window including the frame the framework draws itself; rows are `stride` bytes apart (the
// buffer has room to grow). Valid until the window's size changes or it is destroyed. The drawing layer
// paints into it (window_dc.h); window_surface_present shows a part of it.
struct WindowSurface {
    std::uint8_t* pixels = nullptr;
    std::int32_t width = 0;
    std::int32_t height = 0;
    std::int32_t stride = 0; // bytes per row
};
WindowSurface window_surface_get(WindowHandle window);
// Shows a rectangle of the surface (window coordinates, null for all) on the screen.
void window_surface_present(WindowHandle window, const Rect* rect);

// ---- Focus, activation, capture ---------------------------------------------------------------------

// Gives the keyboard focus to a window of this process (WM_KILLFOCUS, WM_SETFOCUS), activating its
// top-level window first; null takes the focus away. Returns the previous focus.
WindowHandle window_focus_set(WindowHandle window);
WindowHandle window_focus_get();
// Makes a top-level window of this process the active one (WM_NCACTIVATE, WM_ACTIVATE, and
// WM_ACTIVATEAPP when the application's activation changes). Returns the previous active window.
WindowHandle window_active_set(WindowHandle window);
WindowHandle window_active_get();
// Brings a window of any process to the front and activates it.
bool window_foreground_set(WindowHandle window);
WindowHandle window_foreground_get();

// The window that was active last among `owner` and the windows it owns (directly or through other
// owned windows), as long as it is still visible and enabled; else `owner` itself. Null for a handle
// that is not a window of this process.
WindowHandle window_last_active_popup_get(WindowHandle owner);

WindowHandle mouse_capture_set(WindowHandle window);
bool mouse_capture_release();
WindowHandle mouse_capture_get();

// ---- Cursors, pointer and keyboard state ----------------------------------------------------------

CursorHandle cursor_load(int standard_cursor); // IDC_*; null for an unknown one
CursorHandle cursor_set(CursorHandle cursor); // returns the previous cursor
CursorHandle cursor_get();
Point cursor_position_get();
bool cursor_position_set(Point screen);

// The state of a key as of the message last retrieved: bit 0x8000 down, bit 0x1 toggled.
std::int16_t key_state_get(std::uint32_t virtual_key);
// The state of a key now: bit 0x8000 down.
std::int16_t key_async_state_get(std::uint32_t virtual_key);

// ---- Caret ------------------------------------------------------------------------------------------

// One caret for the GUI thread, owned by a window. It starts hidden; caret_show shows it.
bool caret_create(WindowHandle window, std::int32_t width, std::int32_t height);
bool caret_destroy();
bool caret_position_set(Point client);
Point caret_position_get();
bool caret_show(WindowHandle window);
bool caret_hide(WindowHandle window);
bool caret_is_visible();
// The caret blinks while it is visible: lit and dark in turn for the blink time each. The time comes
// from the desktop's settings (under X11 the XSETTINGS Net/CursorBlinkTime, half of it for each
// phase, and Net/CursorBlink 0 for none; else 530 ms) until the program sets one; 0 or 0xFFFFFFFF
// keeps it lit. The blink runs on a timer of the queue, so a waiting loop sleeps.
std::uint32_t caret_blink_time_get();
bool caret_blink_time_set(std::uint32_t milliseconds);
// True while the caret is visible and in the lit half of its blink.
bool caret_is_lit();

// ---- Screens ----------------------------------------------------------------------------------------

// Monitor: see "Starting and stopping".
std::vector<Monitor> monitors_get();
// The size of the smallest rectangle from 0, 0 that holds every monitor.
Size screen_size_get();

// ---- Synthetic input --------------------------------------------------------------------------------

// Types into the system's input stream, as a user would: the key reaches whichever window has the
// keyboard focus. Headless: the focus window of this process. X11: XTest.
bool input_key_send(std::uint32_t virtual_key, bool up);
// Moves the pointer, presses or releases a button (0 left, 1 right, 2 middle), turns the wheel
// (in notches of WHEEL_DELTA; positive away from the user).
bool input_mouse_move_send(Point screen);
bool input_mouse_button_send(int button, bool up);
bool input_wheel_send(int notches, bool horizontal);

struct KeyInput {
    std::uint32_t virtual_key = 0;
    bool up = false;
};
// Types keys into one named window, of this or another process: the window is brought to the front
// first, and each key is typed only while that window holds the keyboard focus. False, with the rest
// of the keys dropped, when the window is not valid or does not hold the focus.
bool keystrokes_send(WindowHandle target, const std::vector<KeyInput>& keys);

} // namespace os
