#pragma once
// WindowBase: the framework object behind one platform window, and the canvas it draws through. It
// carries the window's identity, its options, its place among other windows (owner, modal child,
// child windows) and the virtual operations through which the message handlers reach it.
//
// Life: constructed without a handle -> open (open/handle_create make the platform window) -> closed
// (close: the handle is destroyed, the object may be opened again) -> destroyed (forced close, the live
// tag cleared). `is_valid` answers through the registry of live windows whether a pointer kept across
// a nested loop still names a live window. The close, show and minimise/maximise operations each
// refuse to re-enter themselves.
//
// The defaults of the virtual operations do nothing or report "not handled", so a derived window
// overrides only what it needs. Everything here runs on the GUI thread.

#include "framework/containers/hash_table.h"
#include "framework/core/geometry.h"
#include "framework/core/string.h"
#include "framework/drawing/canvas.h"
#include "framework/os/types.h"
#include "framework/os/window/window_system.h"
#include "framework/window/keyboard.h"
#include "framework/window/window_frame.h"

#include <cstdint>
#include <memory>
#include <vector>

// State flags of a window (first word).
enum WindowState : uint32_t {
    WINDOW_STATE_MODAL = 0x1,            // runs modally: its owner is disabled
    WINDOW_STATE_CARET = 0x2,            // the window shows a caret
    WINDOW_STATE_CARET_SHOWN = 0x4,      // the caret is shown
    WINDOW_STATE_POPUP_OPEN = 0x8,       // a popup menu of this window is open
    WINDOW_STATE_CLOSING = 0x10,         // closing or closed
    WINDOW_STATE_PINNED = 0x20,          // fixed rectangle: never moved, maximised, minimised or sized
    WINDOW_STATE_CAPTION_ACTIVE = 0x40,  // the caption is always drawn as active
    WINDOW_STATE_NO_EXIT = 0x80,         // the window has no Exit item: Alt+F4 and Ctrl+F4 do not close it
    WINDOW_STATE_CLOSE_HANDLED = 0x100,  // the window handles the system close itself
    WINDOW_STATE_NO_MINIMIZE = 0x200,    // minimising is forbidden
    WINDOW_STATE_NO_MAXIMIZE = 0x400,    // maximising is forbidden
    WINDOW_STATE_NO_ENLARGE = 0x800,     // enlarging by steps is forbidden
    WINDOW_STATE_NO_SHRINK = 0x1000,     // shrinking by steps is forbidden
    WINDOW_STATE_HOVER_TIP_DUE = 0x2000, // the hover tip of the caption buttons is due
    WINDOW_STATE_NO_ACTIVATE = 0x8000,   // never takes activation (popup menus, toolbars, balloon help)
    WINDOW_STATE_NO_FOCUS = 0x10000,     // never takes the keyboard focus
    WINDOW_STATE_MINIMIZED = 0x20000,    // minimised by the framework (taskbar or notification area)
    WINDOW_STATE_MAXIMIZED = 0x40000,    // maximised by the framework
    WINDOW_STATE_HOVER = 0x80000,        // hover tracking runs
    WINDOW_STATE_CAPTION_PULSE = 0x200000,   // the caption highlight pulses
    WINDOW_STATE_NO_RECENT_ITEMS = 0x800000, // no recent-items section in the first menu-bar menu
    WINDOW_STATE_MOUSE_TRANSPARENT = 0x1000000, // every point hits nothing
    WINDOW_STATE_OWN_DC = 0x2000000,     // the window class has its own device context
    WINDOW_STATE_WINDOW_MENU = 0x40000000, // the window menu is being shown
    WINDOW_STATE_LAYOUT_PENDING = 0x80000000, // a layout pass is pending
};

// Further state flags of a window.
enum WindowState2 : uint32_t {
    WINDOW_STATE2_PARTLY_UNPAINTED = 0x1,       // a paint left the window partly unpainted
    WINDOW_STATE2_DIALOG = 0x2,                 // a dialog (set by the dialog defaults)
    WINDOW_STATE2_ESCAPE_CLOSES = 0x2,          // dialogs close on Escape
    WINDOW_STATE2_NO_CLOSE_KEYS = 0x4,          // Alt+F4 and Ctrl+F4 do not close the window
    WINDOW_STATE2_MENU_BAR_SCROLLS = 0x8,       // the menu bar overflows and scrolls
    WINDOW_STATE2_NO_MAXIMIZE_OFFER = 0x10,     // maximising is not offered
    WINDOW_STATE2_RIGHT_CLICK_MENU = 0x40,      // a right click in the client area opens the window menu
    WINDOW_STATE2_NO_BALLOON_OFFER = 0x80,      // the balloon-help option is not offered
    WINDOW_STATE2_NO_ABOVE_ALL_OFFER = 0x100,   // the above-all option is not offered
    WINDOW_STATE2_ACTIVITY_TIMER = 0x400,       // the 30-second activity timer runs
    WINDOW_STATE2_CREATED_ONCE = 0x800,         // the platform window has been created once
    WINDOW_STATE2_FRAME_CHANGE_PENDING = 0x1000, // the frame is recomputed once the window shows
    WINDOW_STATE2_PAINTED_ONCE = 0x2000,        // the window has been painted once
    WINDOW_STATE2_COMPOSITED = 0x4000,          // the window is composited (WS_EX_COMPOSITED)
    WINDOW_STATE2_RENDERING = 0x8000,           // the window is being rendered into a canvas
    WINDOW_STATE2_AFTER_LAYOUT = 0x10000,       // the after-layout work is queued
};

// The framework's style bits given to WindowBase::open.
enum WindowOpenStyle : uint32_t {
    OPEN_CAPTION = 0x1,           // WS_CAPTION
    OPEN_SYSTEM_MENU = 0x2,       // with OPEN_CAPTION: WS_SYSMENU
    OPEN_MAXIMIZE_BOX = 0x4,      // with OPEN_CAPTION: WS_MAXIMIZEBOX
    OPEN_MINIMIZE_BOX = 0x8,      // with OPEN_CAPTION: WS_MINIMIZEBOX
    OPEN_SIZABLE = 0x10,          // WS_THICKFRAME and WS_BORDER
    OPEN_MODAL = 0x20,            // modal; cleared without an owner
    OPEN_CHILD = 0x100,           // WS_CHILD
    OPEN_DISABLED = 0x400,        // WS_DISABLED
    OPEN_NOT_POPUP = 0x800,       // keeps OPEN_POPUP from making a popup
    OPEN_POPUP = 0x1000,          // WS_POPUP (without OPEN_NOT_POPUP)
    OPEN_BORDER = 0x2000,         // WS_BORDER
    OPEN_SHOW = 0x4000,           // shown when opened
    OPEN_ACTIVATE = 0x8000,       // shown and activated when opened
    OPEN_NO_MAXIMIZE = 0x10000,   // no maximise, enlarge or shrink
    OPEN_NO_EXIT = 0x20000,       // no Exit item, system Close greyed
    OPEN_NO_POSITION_RESTORE = 0x40000, // the stored position is not restored on opening
    OPEN_UNICODE = 0x80000,       // the UTF-16 class and creation call
    OPEN_NO_POSITION_APPLY = 0x100000,  // the position is not applied once after creation
    OPEN_STYLE_DEFAULT = 0x803F,  // captioned, sizable, system menu, both boxes, modal with an owner, activated
};

// Flags of WindowBase::close.
enum WindowCloseFlag : uint32_t {
    CLOSE_FORCED = 0x1,   // close_query is not asked
    CLOSE_DEFERRED = 0x2, // command 11140 is posted and the call returns true at once
    CLOSE_NO_FADE = 0x4,  // no fade-out
    CLOSE_QUERY = 0x8,    // added to the flags close_query hears
};

// Flags of the minimise, maximise and restore operations.
enum WindowShowFlag : uint32_t {
    SHOW_FLAG_QUIET = 0x1,         // no sound
    SHOW_FLAG_LEFT_HALF = 0x2,     // maximised to the left half of the monitor's work area
    SHOW_FLAG_RIGHT_HALF = 0x4,    // maximised to the right half
    SHOW_FLAG_FULL_HEIGHT = 0x8,   // full height at the current horizontal extent
    SHOW_FLAG_FULL_WIDTH = 0x10,   // full width at the current vertical extent
    SHOW_FLAG_BY_KEY = 0x20,       // asked for by the window menu, the caption, a shortcut or command
};
inline constexpr uint32_t SHOW_FLAG_MODES = SHOW_FLAG_LEFT_HALF | SHOW_FLAG_RIGHT_HALF | SHOW_FLAG_FULL_HEIGHT | SHOW_FLAG_FULL_WIDTH;

// Flags of WindowBase::modal_run.
enum ModalRunFlag : uint32_t {
    MODAL_HIDE_OWNER = 0x2,   // the owner is hidden during the run, restored and activated after it
    MODAL_KEEP_INPUT = 0x4,   // waiting keyboard and mouse input is not discarded first
};

// Kinds of window.
enum WindowKind : int32_t {
    WINDOW_KIND_ORDINARY = 0,
    WINDOW_KIND_POPUP_MENU = 1,
    WINDOW_KIND_DROP_DOWN = 2,
    WINDOW_KIND_BALLOON = 3,
};

class WindowBase;

// What the window's life needs of parts built above it (balloon help, the popup menu, the drop target,
// the stored position, the tray). Each may be null; none is called without a window that has a handle.
struct WindowBaseHooks {
    // Hides the balloon help when it belongs to the window (any balloon help for null).
    void (*balloon_help_hide)(WindowBase const* owner) = nullptr;
    // Whether the balloon help belongs to the window.
    bool (*balloon_help_belongs_to)(WindowBase const* window) = nullptr;
    // Closes an open popup menu window; false when none was open.
    bool (*popup_menu_close)() = nullptr;
    // Registers and revokes the window as a drop target.
    void (*drop_target_register)(WindowBase& window) = nullptr;
    void (*drop_target_revoke)(WindowBase& window) = nullptr;
    // The window's current position as stored text, and saving it under its section and key.
    String (*position_text_get)(WindowBase& window) = nullptr;
    void (*position_save)(WindowBase& window) = nullptr;
    // The framework's work after a window minimised (memory canvases released and the like).
    void (*after_minimize)() = nullptr;
};
void window_base_hooks_set(WindowBaseHooks const& hooks);
WindowBaseHooks const& window_base_hooks_get();

// The windows opened without an owner, in the order they were opened.
std::vector<WindowBase*> const& top_level_windows_get();

// Mouse buttons of the button operations.
enum class MouseButton : int32_t { Left, Right, Middle };

// What a control's WM_NOTIFY carries in lParam: the sender, its id and the event's code.
struct NotifyHeader {
    os::WindowHandle from {};
    uintptr_t id = 0;
    uint32_t code = 0;
};

struct WindowCreateOptions {
    String class_name = "Corvane Window/W";   // narrow class name
    String title_wide;                         // UTF-16
    uint32_t style = 0;
    uint32_t ex_style = 0;
    os::Point position;
    os::Size size;
    os::WindowHandle parent {};
};

class WindowBase : public Canvas {
public:
    static constexpr uint32_t LIVE_TAG = 0xBEEEC001;

    WindowBase();
    virtual ~WindowBase();
    WindowBase(const WindowBase&) = delete;
    WindowBase& operator=(const WindowBase&) = delete;

    // ---- Queries ----
    // True when the pointer names a live WindowBase; never reads the object unless the registry holds it.
    static bool is_valid(const WindowBase* window);
    // Whether the canvas is still alive.
    using Canvas::is_valid;
    os::WindowHandle handle_get() const { return m_handle; }
    bool has_handle() const { return !os::is_null(m_handle); }
    bool is_unicode() const { return m_unicode; }
    uint32_t state_get() const { return m_state; }
    bool state_has(uint32_t bits) const { return (m_state & bits) != 0; }
    void state_set(uint32_t bits, bool on);
    bool is_closing() const { return state_has(WINDOW_STATE_CLOSING); }
    // The height of the caption: 0 without a caption (the whole WS_CAPTION), the framework's caption
    // height when the window draws its own frame, else the system's.
    int32_t caption_height_get() const;
    uint32_t state2_get() const { return m_state2; }
    bool state2_has(uint32_t bits) const { return (m_state2 & bits) != 0; }
    void state2_set(uint32_t bits, bool on);
    // The registered number of the window's peer message; 0 when none.
    uint32_t own_message_get() const { return m_own_message; }

    // The screen position of the client area's top-left corner; (0, 0) without a handle.
    Point client_origin_screen_get() const;
    // The width and height of the client area; 0 x 0 without a handle.
    Size client_size_get() const;

    // ---- Opening and closing ----
    // Makes the window of a registered class and ties it to this object, bypassing the framework's
    // style bits. False when the class is unknown or the window system refused.
    [[nodiscard]] bool create(WindowCreateOptions const& options);
    // Stores the open style and opens with it (open_stored); false when the window could not be made.
    [[nodiscard]] bool open(uint32_t style = OPEN_STYLE_DEFAULT);
    [[nodiscard]] bool open_stored();
    // Makes the platform window for a platform style and extended style.
    [[nodiscard]] bool handle_create(uint32_t style, uint32_t ex_style);
    // The close protocol (flags: WindowCloseFlag): true when the window is closed or was not open,
    // false when a modal child, close_blocked or close_query refused, or during a close of the window.
    bool close(uint32_t flags = 0);
    bool close_now(uint32_t flags);
    // Destroys the platform window directly (the object stays, without a handle).
    void handle_destroy();
    // Runs the window modally on an owner (opened with the style when it has no handle) and returns
    // its modal result. Flags: ModalRunFlag.
    int32_t modal_run(WindowBase* owner, uint32_t style = OPEN_STYLE_DEFAULT, uint32_t flags = 0);
    // The system's behaviour for a message the window does not handle: nothing (0) without a handle.
    os::LResult default_process(uint32_t message, os::WParam wparam, os::LParam lparam);

    // ---- Showing and activating ----
    void show(bool visible);
    // Shows or hides the window and every window down its modal-child chain; returns the last one.
    WindowBase* show_chain(bool visible);
    // Shows each window down the modal-child chain and activates the last; false at a window without
    // handle or a closing one.
    bool activate();
    void activate_unowned();
    void open_activate();
    // 1 open_activate, 2 activate, 3 restore_and_activate, others nothing.
    void activate_by_kind(int32_t kind);
    bool foreground_bring();
    bool is_foreground_chain() const;
    // The end of the modal-child chain: the window the user must answer first.
    WindowBase* modal_child_get();
    WindowBase* root_owner_get() { return modal_child_get(); }
    os::WindowHandle modal_child_handle_get();
    // The topmost owner (the window itself without one).
    WindowBase* owner_top_get();
    WindowBase* owner_get() const { return m_owner; }
    // Makes the window a child of another; ignored for an owner that is not valid or the window itself.
    void parent_set(WindowBase* owner);
    std::vector<WindowBase*> const& child_windows_get() const { return m_child_windows; }
    void disabled_set(bool disabled);
    void above_all_set(bool on);
    bool above_all_get() const { return m_above_all; }
    // Fraction 0 opaque to 1 invisible; false without a display that can, without a handle, or for a
    // window with its own device context.
    bool transparency_apply(double fraction);
    void transparency_set(double fraction);
    int32_t transparency_get() const { return m_transparency; }

    // ---- Minimising and maximising (flags: WindowShowFlag) ----
    bool minimize_set(bool minimized, uint32_t flags);
    bool maximize_set(bool maximized, uint32_t flags);
    bool maximize_toggle(uint32_t flags);
    // Minimises into the notification area; false when it could not (the window then minimises normally).
    bool minimize_to_tray(uint32_t flags);
    // True when no window along the modal-child chain from the topmost owner is minimising or maximising.
    bool chain_minmax_idle();
    uint32_t maximize_mode_get() const { return m_maximize_mode; }
    os::Rect normal_rect_get() const { return m_normal_rect; }
    bool is_minimized() const { return state_has(WINDOW_STATE_MINIMIZED); }
    bool is_maximized() const { return state_has(WINDOW_STATE_MAXIMIZED); }
    // Forgets the framework's maximised state and mode (the system or the user moved the window off it).
    void maximize_state_clear();
    // The rectangle of the window's maximise mode on its monitor now (screen coordinates).
    os::Rect maximize_rect_current_get();

    // ---- Fading ----
    int32_t fade_state_get() const { return m_fade_state; }
    // One tick of the fade timer.
    void fade_step();
    // Pumps messages until the fade in progress ends, the window dies or its time passed.
    void fade_wait();

    // ---- Fields ----
    uint32_t open_style_get() const { return m_open_style; }
    void open_style_set(uint32_t style) { m_open_style = style; }
    int32_t window_kind_get() const { return m_window_kind; }
    void window_kind_set(int32_t kind) { m_window_kind = kind; }
    String const& class_name_get() const { return m_class_name; }
    void class_name_set(String const& name) { m_class_name = name; }
    // The title: setting one width clears the other.
    void title_set(String const& title);
    void title_set_wide(String const& title_wide);
    String const& title_get() const { return m_title; }
    String const& title_wide_get() const { return m_title_wide; }
    int32_t child_id_get() const { return m_child_id; }
    void child_id_set(int32_t id) { m_child_id = id; }
    int32_t modal_result_get() const { return m_result_code; }
    void modal_result_set(int32_t result) { m_result_code = result; }
    int32_t end_session_result_get() const { return m_end_session_result; }
    void end_session_result_set(int32_t result) { m_end_session_result = result; }
    bool is_created() const { return m_created; }
    bool custom_frame_get() const { return m_custom_frame; }
    bool maximize_allowed_get() const { return m_maximize_allowed; }
    void maximize_allowed_set(bool allowed) { m_maximize_allowed = allowed; }
    bool open_maximized_get() const { return m_open_maximized; }
    void open_maximized_set(bool on) { m_open_maximized = on; }
    bool minimize_to_tray_get() const { return m_minimize_to_tray; }
    void minimize_to_tray_set(bool on) { m_minimize_to_tray = on; }
    // The tray's images are owned by the tray part; the window only knows whether it has one.
    void const* tray_image_get() const { return m_tray_image; }
    void const* tray_image_list_get() const { return m_tray_image_list; }
    void tray_image_set(void const* image, void const* image_list);
    int32_t tray_icon_id_get() const { return m_tray_icon_id; }
    void tray_icon_id_set(int32_t id) { m_tray_icon_id = id; }
    String const& last_position_get() const { return m_last_position; }
    String const& position_section_get() const { return m_position_section; }
    String const& position_key_get() const { return m_position_key; }
    void position_place_set(String const& section, String const& key);
    bool is_in_size_move() const { return m_in_size_move; }
    bool restore_owner_cursor_get() const { return m_restore_owner_cursor; }
    void restore_owner_cursor_set(bool on) { m_restore_owner_cursor = on; }
    WindowBase* focus_child_get() const { return m_focus_child; }
    // Options and what the window offers of them.
    bool balloon_disabled_get() const { return m_balloon_disabled; }
    void balloon_disabled_set(bool on) { m_balloon_disabled = on; }
    bool edge_gap_disabled_get() const { return m_edge_gap_disabled; }
    void edge_gap_disabled_set(bool on) { m_edge_gap_disabled = on; }
    bool edge_gap_offered_get() const { return m_edge_gap_offered; }
    void edge_gap_offered_set(bool on) { m_edge_gap_offered = on; }
    bool transparency_offered_get() const { return m_transparency_offered; }
    void transparency_offered_set(bool on) { m_transparency_offered = on; }
    // The smallest width and height while the user sizes the window.
    os::Size minimum_size_get() const { return m_minimum_size; }
    void minimum_size_set(os::Size size) { m_minimum_size = size; }
    String const& help_caption_get() const { return m_help_caption; }
    void help_caption_set(String const& caption) { m_help_caption = caption; }
    // Sets the cursor again for the point under the mouse.
    void cursor_refresh();

    // Runs the message loop until the window closes, the framework shuts down or WM_QUIT arrives; the
    // result is WM_QUIT's code when it ended on it, else 0.
    int32_t message_loop_run();
    // The modal loop of a window that waits for the user: the same loop.
    virtual int32_t modal_loop_run() { return message_loop_run(); }

    // Saves the clip and narrows it to a rectangle given in device pixels (converted to the window's
    // units while its canvas is scaling).
    bool clip_push_rect_scaled(const Rect& rect);

    void timer_set(uint32_t elapse_ms, uint32_t id);
    void timer_kill(uint32_t id);
    // The ids whose handlers are running now (created on first use with 5 buckets).
    HashTable<bool, uint32_t>& running_timers_get();

    // ---- Commands ----
    // The WM_COMMAND handler's body: a recent item's id opens it; any other id is stored with its
    // argument and goes to command. The result is the command result the handler set, or 0 when the
    // window was destroyed meanwhile.
    int32_t command_run(int32_t id, os::LParam argument);
    // The framework's own window commands (11000-11560); any other id goes to the extra command handlers.
    void command_default(int32_t id);
    os::LParam command_argument_get() const { return m_command_argument; }
    int32_t command_result_get() const { return m_command_result; }
    void command_result_set(int32_t result) { m_command_result = result; }
    // The window's result code (1 for OK, 0 for Cancel): its modal result.
    int32_t result_code_get() const { return m_result_code; }
    void result_code_set(int32_t code) { m_result_code = code; }
    // The texts of the recent items: command 11023 + n opens item n.
    std::vector<String>& recent_items_get() { return m_recent_items; }

    // Posts a command to the window itself (WM_COMMAND), so that it runs after the current message.
    bool command_post(int32_t id, os::LParam argument);

    // ---- Keys ----
    // The key chain: the window's key_char, its hotkeys, the process-wide hotkeys (posted), then the
    // built-in window shortcuts; true when a step used the key. A closing window uses nothing.
    bool key_process(int32_t code, uint32_t modifiers);
    // WM_KEYDOWN, WM_SYSKEYDOWN and the framework's key-down message: true when used (or closing).
    bool key_down_process(uint32_t virtual_key);
    // WM_KEYUP and the framework's key-up message: Print Screen runs the key chain on its release,
    // other keys go to key_up.
    bool key_up_process(uint32_t virtual_key, os::LParam lparam);
    // WM_SYSKEYUP: never used (the default procedure handles it) unless the window is closing.
    bool sys_key_up_process(uint32_t virtual_key);
    // The window's own hotkeys: the command that key_process runs for a key.
    void hotkey_add(int32_t code, uint32_t modifiers, int32_t command);
    int32_t hotkey_find(int32_t code, uint32_t modifiers) const;

    // The window's help: a document and a topic of it (narrow texts).
    void help_topic_set(String const& document, String const& topic);
    String const& help_document_get() const { return m_help_document; }
    String const& help_topic_get() const { return m_help_topic; }

    // Registers the window's peer message under a name of its choosing and maps it to the peer handler.
    uint32_t own_message_register(const char* name);
    // Tells the other running copies (through the peer message) that this one opened such a window.
    void peer_instances_notify();
    // Posts a broadcast code to every child window.
    void broadcast_children(os::WParam code, os::LParam argument);

    // ---- Operations a derived window overrides ----
    // Idle work between messages: true while more remains. The default has none.
    virtual bool idle() { return false; }
    // Every message the table has no handler for; true when handled (the result is then 0).
    virtual bool message_other(uint32_t, os::WParam, os::LParam) { return false; }
    // A timer that is not one of the framework's own.
    virtual void timer(uint32_t) {}
    // A command (WM_COMMAND, or a hotkey's): a derived window handles its own ids and passes the rest
    // down; the default runs the framework's window commands (command_default). True when handled.
    virtual bool command(int32_t id, os::LParam)
    {
        command_default(id);
        return true;
    }
    // Opens recent item n (command 11023 + n) by its text.
    virtual void recent_item_open(String const&) {}
    virtual bool app_command(int32_t, uint32_t) { return false; }
    // Activation changed; the default hands the focus back to the child window that last had it.
    virtual void activated(bool active);
    virtual void transients_close() {}
    virtual void enabled_changed(bool) {}
    // The user starts or ends moving or sizing the window.
    virtual void size_move_begin();
    virtual void size_move_end();
    virtual bool sizing(int32_t, os::Rect&) { return false; }
    virtual void client_size_changed(int32_t, int32_t) {}
    virtual void moved() {}
    virtual void paint();
    // The zone of a point in window coordinates (FrameZone, window_frame.h).
    virtual int32_t hit_test(os::Point point);
    // True when the window draws its own frame and caption.
    virtual bool has_own_frame() const { return m_custom_frame; }
    // Paints frame, caption and menu bar (whole: the whole frame was asked for).
    virtual void frame_paint(bool whole);
    // The frame's mouse operations: points in window coordinates, except nc_double_click's screen
    // point. True when the press or move was handled and must not reach the default procedure.
    virtual void nc_double_click(os::Point screen);
    virtual bool nc_mouse_move(os::Point point);
    virtual bool nc_left_down(os::Point point);
    virtual bool nc_left_up(os::Point point);
    virtual bool nc_right_down(os::Point) { return false; }
    virtual bool nc_right_up(os::Point point);
    virtual void mouse_enter() {}
    virtual void mouse_leave() {}
    virtual void mouse_move(int32_t, int32_t, uint32_t) {}
    virtual void mouse_button(MouseButton, bool, os::Point, uint32_t) {}
    virtual void wheel_vertical(int32_t, os::Point, uint32_t) {}
    virtual void wheel_horizontal(int32_t, os::Point, uint32_t) {}
    // Keys: true when the key was used. A key press arrives at key_down (the default runs
    // key_down_process), a printable character at character (the default runs key_process), a key
    // release at key_up, a system key release at system_key_up (the default runs sys_key_up_process).
    virtual bool key_down(uint32_t virtual_key, os::LParam) { return key_down_process(virtual_key); }
    virtual bool key_up(uint32_t, os::LParam) { return false; }
    virtual bool system_key_up(uint32_t virtual_key, os::LParam) { return sys_key_up_process(virtual_key); }
    virtual bool character(char32_t c, uint32_t modifiers) { return key_process(int32_t(c), modifiers); }
    // The first step of the key chain: the window's own use of a framework key; the default offers it
    // to key_unhandled.
    virtual bool key_char(int32_t key, uint32_t modifiers) { return key_unhandled(key, modifiers); }
    // The last step of the key chain, for keys no shortcut took.
    virtual bool function_key(int32_t, uint32_t) { return false; }
    // Whether function keys and Delete that land in a foreign child window come to this window.
    virtual bool keyboard_hook_wanted() const { return false; }
    // Whether the window's focus control takes a key forwarded by the keyboard hook.
    virtual bool focus_control_claims_key(uint32_t) { return false; }
    // Opens the menu-bar item with that mnemonic; false when the window has no menu bar or no such item.
    virtual bool menu_bar_mnemonic_open(char32_t) { return false; }
    virtual bool has_minimize_shortcut() const { return true; }
    virtual bool has_size_shortcuts() const { return true; }
    // Window operations the shortcuts and commands ask for (flags: WindowShowFlag). The defaults are the
    // framework's own minimise, maximise and restore.
    virtual void refresh();
    virtual void minimize(uint32_t flags);
    virtual void maximize(uint32_t flags);
    virtual void unmaximize(uint32_t flags);
    virtual void unminimize(uint32_t flags);
    // Grows (positive) or shrinks (negative) the window by a fraction of its size around its centre.
    virtual void size_step(double fraction);
    virtual void scale_changed() {}
    // Copies an image of the window to the clipboard at a scale; opens the window capture dialog.
    virtual void image_to_clipboard(double) {}
    virtual void capture_dialog_show() {}
    // Shows the window's help (F1, command 11377): the default shows its help topic.
    virtual void help_default_show();
    // Operations of the framework's window commands that the window's own parts carry out; the defaults
    // do what the window system offers, or nothing where the window has no such part.
    virtual void frame_repaint();
    // Applies the transparency option.
    virtual void transparency_apply() { transparency_apply(m_transparency / 100.0); }
    virtual void layout() {}
    virtual void layout_if_needed() {}
    virtual void after_layout() {}
    // Minimises into the notification area; the default minimises normally.
    virtual void tray_minimize() { minimize_to_tray(SHOW_FLAG_BY_KEY); }
    virtual void image_print() {}
    virtual void above_all_apply() { above_all_set(m_above_all); }
    // Gives the focus through the modal child when there is one; false without a handle, for a window
    // that never takes the focus or while it is disabled.
    virtual bool focus_take();
    // Whether the window holds the keyboard focus: it is the framework's focus window, or no framework
    // window holds it and the system's focus is on this window.
    bool has_focus() const;
    // Whether the focus is on this window or inside it: on the window itself, through its parent chain
    // (for a child or a window that does not run modally), on one of its owners, or on a window within
    // the first 50 levels below it.
    bool has_focus_within() const;
    virtual void focus_release();
    virtual void restore_and_activate();
    virtual void client_size_refresh() {}
    virtual void client_size_apply() {}
    virtual void position_restore_request() { position_restore(); }
    // Loads the stored position, else applies the default placement (half the primary work area,
    // centred).
    virtual void position_restore();
    // Activates the window unless it has a modal child.
    virtual void activate_on_open() { activate_unowned(); }
    // Gives the window the region of its kind (rounded corners for its own frame); see region_kind_get.
    virtual void region_rebuild();
    virtual void menu_bar_item_open(int32_t) {}
    // Moves the window fully inside the work area of its monitor.
    virtual void fit_on_screen();
    virtual void window_menu_show(os::Point, bool) {}
    virtual bool device_changed(os::WParam, os::LParam) { return true; }
    virtual void system_colors_changed() {}
    virtual void settings_changed() {}
    // Shown or hidden (cause: 0 a show call, 1 other unzoomed, 2 other zoomed, 3 parent closing, 4
    // parent opening); true when handled.
    virtual bool shown(bool visible, int32_t cause);
    virtual void power_event(os::WParam) {}
    virtual bool suspend_refuse() { return false; }
    virtual bool screen_saver_query() { return false; }
    // True when the system Close command is ignored.
    virtual bool close_command_handled() { return state_has(WINDOW_STATE_CLOSE_HANDLED); }
    // 0: the cursor was set; 1: let the system set it; other values: the default.
    virtual int32_t cursor_update(os::Point screen);
    virtual bool end_session_refuse() { return false; }
    // The session ends: the end-session result becomes the modal result, the window closes (forced)
    // and the loop is told to quit.
    virtual void end_session();
    virtual void clipboard_changed() {}
    virtual void focus_changed(bool) {}
    // The caret of a window that shows one (state 0x2): made again when the focus comes back, its
    // position remembered and the system caret destroyed when the focus goes.
    virtual void caret_restore() {}
    virtual void caret_suspend() {}
    // Paints the whole window into a device context (WM_PRINT).
    virtual void print(os::DeviceContextHandle) {}
    // The window is being dragged: may change the rectangle (screen coordinates); true when it did.
    virtual bool moving(os::Rect&) { return false; }
    // The frame the window draws itself: how far the client area lies inside the window on each side.
    virtual os::Rect frame_thickness_get() const;
    // A control of the window reports an event; true when handled, with the result in result.
    virtual bool notify(NotifyHeader const&, os::LResult&) { return false; }
    // The window's position, size or visibility changed (WM_WINDOWPOSCHANGED).
    virtual void position_changed(os::WindowPosition const&) {}
    // The focus came or went; a child window that gains it becomes its owner's focus child. True lets
    // focus_changed run.
    virtual bool focus_notify(bool gained, os::WindowHandle other);
    virtual void tray_mouse_move(os::WParam) {}
    virtual void tray_left_down(os::WParam) {}
    virtual void tray_left_up(os::WParam) {}
    virtual void tray_right_down(os::WParam) {}
    virtual void tray_right_up(os::WParam) {}
    virtual void broadcast(os::WParam code, os::LParam argument);
    virtual void interface_changed() {}
    virtual void taskbar_created() {}
    virtual void taskbar_button_created() {}
    virtual os::LResult string_message(os::WParam, String const&) { return 0; }
    virtual os::LResult string_message_wide(os::WParam, String const&) { return 0; }
    virtual void peer_sync(bool, char) {}
    virtual void peer_message_received() {}
    // The window was destroyed from outside the close protocol (its handle is already forgotten).
    virtual void destroyed() {}

    // ---- The canvas: font quality ----
    // The "Antialias3" setting; its automatic value 255 is 5 (ClearType) where the desktop smooths
    // fonts by subpixels, else 4 (antialiased).
    int32_t font_quality_get() const override;

    // ---- Caption button glyphs: the "BA_" settings ----
    virtual int32_t close_button_appearance_get();
    virtual int32_t enlarge_button_appearance_get();
    virtual int32_t maximize_button_appearance_get();
    virtual int32_t minimize_button_appearance_get();
    virtual int32_t shrink_button_appearance_get();
    virtual int32_t restore_button_appearance_get();

    // ---- Hooks with no default work ----
    virtual void text_entries_collect(std::vector<String>&) {}
    virtual void content_rect_adjust(os::Rect&) {}
    virtual void diagnostics_write() {}
    virtual void scrollbars_place(os::Rect const&) {}
    virtual void client_size_reapply() { client_size_apply(); }
    virtual void debug_report_append(String&) {}
    virtual void position_reset() {}
    virtual void scale_change_done() {}
    virtual void hover_clear() {}
    virtual void hot_state_clear() {}
    virtual bool key_unhandled(int32_t, uint32_t) { return false; }
    // Kept for derived windows; the framework never calls them.
    virtual void spare_notify_a() {}
    virtual void spare_notify_b() {}
    virtual void spare_notify_c() {}
    virtual void spare_notify_d() {}
    virtual void spare_notify_e() {}
    virtual void spare_notify_f() {}
    virtual bool spare_query() { return false; }

    // ---- The window's life: queries and hooks of opening, closing, minimising and fading ----
    virtual bool can_maximize();
    virtual bool can_minimize();
    virtual bool can_enlarge();
    virtual bool can_shrink() { return can_enlarge(); }
    virtual uint32_t fade_in_time_get() { return 0; }
    virtual uint32_t fade_out_time_get() { return 0; }
    // True when the fade is done at once (no fade time or no display that can fade); false when it
    // started.
    virtual bool fade_in_begin();
    virtual void fade_in_wait() {}
    virtual bool fade_out_begin();
    virtual void fade_out_wait() { fade_wait(); }
    virtual void before_create() {}
    virtual void created() {}
    // After creation, before the first show.
    virtual void build() {}
    virtual void opened() {}
    // Whether the window may close (flags: the close flags with CLOSE_QUERY); false refuses.
    virtual bool close_query(uint32_t) { return true; }
    // True makes every close fail.
    virtual bool close_blocked() { return false; }
    virtual void close_prepare() { on_close(); }
    virtual void on_close() {}
    virtual void closing_done() { m_focus_child = nullptr; }
    // After the platform window was destroyed by the close protocol.
    virtual void closed() {}
    virtual void maximize_changed(bool, uint32_t) {}
    // WM_SIZE has redrawn the frame.
    virtual void frame_resized() {}
    // For each window of the chain whose framework minimised state changed.
    virtual void minimized_changed(bool, uint32_t) {}
    virtual void background_update() {}
    // Enables or disables the window's controls to match its state (before a modal run).
    virtual void controls_enable_update() {}
    // The notification-area icon: added when the window minimises into the tray (false when there
    // is no tray or it refused), removed when it comes back.
    virtual bool tray_icon_add() { return false; }
    virtual void tray_icon_remove() { m_tray_icon_id = 0; }

    // Called by the destroy handler: forgets the handle of a window that is gone.
    void handle_forget();

    // ---- Frame, caption and hit testing ----
    // The sizing or static border of the window's style (0 without WS_BORDER); the system's sizing
    // border while maximised.
    int32_t border_width_get() const;
    // The menu bar's height: the framework's with a menu bar, else 0.
    int32_t menu_bar_height_get() const;
    // The caption's layout for the window's size, style and state now.
    CaptionLayout caption_layout_get();
    // The frame around the client area: horizontal total (both sides) and vertical total (top, with the
    // caption and menu bar, plus bottom).
    os::Size frame_size_get() const;
    // Whether a point (window coordinates) lies inside the window and less than one border width from
    // one of its edges.
    bool point_in_border(os::Point point) const;
    // Draws its own frame (on) or leaves the frame to the system; applies the change to an open window.
    void custom_frame_set(bool on);
    // 0: the frame follows the setting "NCAppearance"; 1: always its own; 2: always the system's.
    void frame_kind_fix(int32_t kind) { m_fixed_frame_kind = kind; }
    int32_t frame_kind_fixed_get() const { return m_fixed_frame_kind; }
    // Recomputes the client area after a change of style or frame: at once for a visible window, else
    // when it is next shown.
    void frame_apply();
    // The system's frame here is the window manager's: a top-level window with a caption or border that
    // does not draw its own frame asks the window manager for one.
    void system_frame_apply();
    // The hovered and the pressed zone of the frame (0 when none).
    int32_t hover_zone_get() const { return m_hover_zone; }
    int32_t pressed_zone_get() const { return m_pressed_zone; }
    // The pointer is over a zone of the frame: hover, tips and repaint follow it.
    void nc_hover(os::Point point, int32_t zone);
    // Ends the frame hover (the pointer left the frame).
    void frame_hover_end();
    // A press or release that no button logic took: runs the zone's action; true when handled.
    bool zone_action(int32_t zone, os::Point point);
    // Whether the window is drawn as active (caption colours).
    bool caption_is_active();
    // The largest size while the user sizes the window (0: no limit on that side).
    os::Size maximum_size_get() const { return m_maximum_size; }
    void maximum_size_set(os::Size size) { m_maximum_size = size; }
    // The size limits of WM_SIZING applied to a rectangle being sized by an edge; true when changed.
    bool sizing_clamp(int32_t edge, os::Rect& rect);
    // The icon the caption shows: 0 none, 1 the class icon, 2 an icon handle, 3 an image of its own.
    int32_t icon_kind_get() const { return m_icon_kind; }
    void icon_kind_set(int32_t kind) { m_icon_kind = kind; }
    // The menu bar's part of the frame; the defaults have no menu bar.
    virtual bool has_menu_bar() const { return false; }
    // Paints the menu bar into its rectangle (window coordinates) on the frame's canvas.
    virtual void menu_bar_paint(Canvas&, os::Rect const&) {}
    // The zone of a point in the menu bar: 9, or 10 and 11 for its scroll arrows.
    virtual int32_t menu_bar_hit_test(os::Point) { return 9; }
    // A press on the menu bar (zone 9); true when handled.
    virtual bool menu_bar_click(os::Point) { return false; }
    // Scrolls the menu bar by a step: zone 10 to the left, 11 to the right.
    virtual void menu_bar_scroll(int32_t) {}
    // The pointer moves over the menu bar (its hot item follows it).
    virtual void menu_bar_hover(os::Point) {}
    // One tick of a held scroll arrow of the menu bar: another step while the primary button is down,
    // at most one per 200 ms; the end of scrolling once it is up.
    void menu_bar_scroll_step();
    // Shows a caption button's tip (balloon help) at a rectangle in screen coordinates.
    virtual void caption_tip_show(String const&, os::Rect const&) {}
    // A caption button's rectangle in screen coordinates.
    os::Rect caption_button_screen_rect(int32_t zone);
    // A window whose frame follows "NCAppearance" takes the frame the setting asks for now.
    void frame_setting_follow();
    // Draws the caption icon into its rectangle.
    virtual void caption_icon_paint(Canvas&, os::Rect const&) {}
    // The narrowest window width at which the caption shows its title and its buttons.
    int32_t caption_width_min_get();
    // Whether the system draws a drop shadow under the window (system frame, not a child window).
    bool system_shadow_has() const;
    // The gap popups keep from a screen edge, in pixels.
    int32_t edge_gap_get() const;
    // The border thickness of the window's controls, from the control font and "BorderThickness".
    void border_thickness_update();
    int32_t control_border_thickness_get();
    // The window region's kind: 0 not decided yet, 1 none, 2 the rectangle, 3 the own frame's rounded
    // rectangle, 4 the window's own (region_custom_get).
    int32_t region_kind_get() const { return m_region_kind; }
    void region_kind_set(int32_t kind) { m_region_kind = kind; }
    virtual bool region_custom_get(os::Region&) { return false; }
    // One tick of the caption pulse (state 0x200000); stops once the state bit is cleared.
    void caption_pulse_step();
    // Sets the state and starts the pulse's timer; clearing the state ends it at the next tick.
    void caption_pulse_start();
    double caption_pulse_phase_get() const { return m_pulse_phase; }

private:
    int32_t m_hover_zone = 0;
    int32_t m_pressed_zone = 0;
    uint32_t m_press_time = 0;
    uint32_t m_hover_start = 0;
    int32_t m_frame_paint_state = 0; // 1 active, 2 inactive
    int32_t m_fixed_frame_kind = 0;
    int32_t m_icon_kind = 0;
    os::Size m_maximum_size {};
    int32_t m_region_kind = 0;
    int32_t m_scroll_zone = 0;
    uint32_t m_scroll_last = 0;
    int32_t m_control_border_thickness = 0;
    double m_pulse_phase = 0;
    bool m_pulse_falling = false;
    bool m_pulse_blink = false;

private:
    os::WindowHandle native_create(os::WindowCreate const& create);
    void chain_minimized_mark(bool minimized, uint32_t flags);
    void minimize_normally(uint32_t flags);
    void minimized_finish(uint32_t flags);
    void maximized_place();
    void owner_relations_drop();
    void fade_begin(int32_t state, bool first_step_transparent);
    void fade_stop();
    void sound_play(const char* name, uint32_t flags);

    uint32_t m_live_tag = LIVE_TAG;
    os::WindowHandle m_handle {};
    bool m_unicode = true;
    uint32_t m_state = 0;
    uint32_t m_state2 = 0;
    std::vector<Hotkey> m_hotkeys;
    String m_help_document;
    os::LParam m_command_argument = 0;
    int32_t m_command_result = 0;
    int32_t m_result_code = 0;
    std::vector<String> m_recent_items;
    String m_help_topic;
    uint32_t m_own_message = 0;
    std::unique_ptr<HashTable<bool, uint32_t>> m_running_timers;
    String m_title;
    String m_title_wide;
    uint32_t m_open_style = OPEN_STYLE_DEFAULT;
    int32_t m_window_kind = WINDOW_KIND_ORDINARY;
    String m_class_name;
    bool m_created = false;
    int32_t m_minmax_guard = 0; // 1 minimising, 2 maximising
    bool m_in_size_move = false;
    bool m_close_guard = false;
    bool m_position_restored = false;
    bool m_custom_frame = true;
    bool m_maximize_allowed = true;
    bool m_open_maximized = false;
    int32_t m_end_session_result = INT32_MIN;
    int32_t m_fade_state = 0; // 0 none, 1 fading in, 2 fading out
    uint32_t m_fade_start = 0;
    bool m_shown_once = false;
    bool m_show_guard = false;
    bool m_above_all = false;
    bool m_minimize_to_tray = false;
    int32_t m_transparency = 0; // percent, 0 to 99
    uint32_t m_maximize_mode = 0;
    os::Rect m_normal_rect {};
    int32_t m_tray_icon_id = 0; // 0 none, -1 single image, -2 animated
    void const* m_tray_image = nullptr;
    void const* m_tray_image_list = nullptr;
    WindowBase* m_modal_child = nullptr;
    WindowBase* m_focus_child = nullptr;
    std::vector<WindowBase*> m_child_windows;
    os::WindowHandle m_parent_handle {};
    WindowBase* m_owner = nullptr;
    int32_t m_child_id = 0;
    String m_last_position;
    String m_position_section;
    String m_position_key;
    bool m_restore_owner_cursor = true;
    bool m_balloon_disabled = false;
    bool m_edge_gap_disabled = false;
    bool m_edge_gap_offered = false;
    bool m_transparency_offered = false;
    os::Size m_minimum_size {};
    String m_help_caption;
    mutable int32_t m_cleartype_state = 1; // 1 unknown, 2 ClearType, 0 other
};

// Milliseconds from the program's start tick to the first run of a message loop; 0 until then.
uint32_t startup_duration_get();
