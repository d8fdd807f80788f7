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
#include "framework/window/menu_bar.h"
#include "framework/window/window_frame.h"

#include <cstdint>
#include <map>
#include <memory>
#include <vector>

// State flags of a window (first word).
enum WindowState : uint32_t {
    WINDOW_STATE_MODAL = 0x1, // runs modally: its owner is disabled
    WINDOW_STATE_CARET = 0x2, // the window shows a caret
    WINDOW_STATE_CARET_SHOWN = 0x4, // the caret is shown
    WINDOW_STATE_POPUP_OPEN = 0x8, // a popup menu of this window is open
    WINDOW_STATE_CLOSING = 0x10, // closing or closed
    WINDOW_STATE_PINNED = 0x20, // fixed rectangle: never moved, maximised, minimised or sized
    WINDOW_STATE_CAPTION_ACTIVE = 0x40, // the caption is always drawn as active
    WINDOW_STATE_NO_EXIT = 0x80, // the window has no Exit item: Alt+F4 and Ctrl+F4 do not close it
    WINDOW_STATE_CLOSE_HANDLED = 0x100, // the window handles the system close itself
    WINDOW_STATE_NO_MINIMIZE = 0x200, // minimising is forbidden
    WINDOW_STATE_NO_MAXIMIZE = 0x400, // maximising is forbidden
    WINDOW_STATE_NO_ENLARGE = 0x800, // enlarging by steps is forbidden
    WINDOW_STATE_NO_SHRINK = 0x1000, // shrinking by steps is forbidden
    WINDOW_STATE_HOVER_TIP_DUE = 0x2000, // the hover tip of the caption buttons is due
    WINDOW_STATE_CARET_ON_PARENT = 0x4000, // the caret is made on the parent window
    WINDOW_STATE_NO_ACTIVATE = 0x8000, // never takes activation (popup menus, toolbars, balloon help)
    WINDOW_STATE_NO_FOCUS = 0x10000, // never takes the keyboard focus
    WINDOW_STATE_MINIMIZED = 0x20000, // minimised by the framework (taskbar or notification area)
    WINDOW_STATE_MAXIMIZED = 0x40000, // maximised by the framework
    WINDOW_STATE_HOVER = 0x80000, // hover tracking runs
    WINDOW_STATE_CAPTION_PULSE = 0x200000, // the caption highlight pulses
    WINDOW_STATE_NO_RECENT_ITEMS = 0x800000, // no recent-items section in the first menu-bar menu
    WINDOW_STATE_MOUSE_TRANSPARENT = 0x1000000, // every point hits nothing
    WINDOW_STATE_OWN_DC = 0x2000000, // the window class has its own device context
    WINDOW_STATE_WINDOW_MENU = 0x40000000, // the window menu is being shown
    WINDOW_STATE_LAYOUT_PENDING = 0x80000000, // a layout pass is pending
};

// Further state flags of a window.
enum WindowState2 : uint32_t {
    WINDOW_STATE2_PARTLY_UNPAINTED = 0x1, // a paint left the window partly unpainted
    WINDOW_STATE2_DIALOG = 0x2, // a dialog (set by the dialog defaults)
    WINDOW_STATE2_ESCAPE_CLOSES = 0x2, // dialogs close on Escape
    WINDOW_STATE2_NO_CLOSE_KEYS = 0x4, // Alt+F4 and Ctrl+F4 do not close the window
    WINDOW_STATE2_MENU_BAR_SCROLLS = 0x8, // the menu bar overflows and scrolls
    WINDOW_STATE2_NO_MAXIMIZE_OFFER = 0x10, // maximising is not offered
    WINDOW_STATE2_RIGHT_CLICK_MENU = 0x40, // a right click in the client area opens the window menu
    WINDOW_STATE2_NO_BALLOON_OFFER = 0x80, // the balloon-help option is not offered
    WINDOW_STATE2_NO_ABOVE_ALL_OFFER = 0x100, // the above-all option is not offered
    WINDOW_STATE2_ACTIVITY_TIMER = 0x400, // the 30-second activity timer runs
    WINDOW_STATE2_CREATED_ONCE = 0x800, // the platform window has been created once
    WINDOW_STATE2_FRAME_CHANGE_PENDING = 0x1000, // the frame is recomputed once the window shows
    WINDOW_STATE2_PAINTED_ONCE = 0x2000, // the window has been painted once
    WINDOW_STATE2_COMPOSITED = 0x4000, // the window is composited (WS_EX_COMPOSITED)
    WINDOW_STATE2_RENDERING = 0x8000, // the window is being rendered into a canvas
    WINDOW_STATE2_AFTER_LAYOUT = 0x10000, // the after-layout work is queued
    WINDOW_STATE2_SIZE_UNAPPLIED = 0x20000, // sized while being made, not yet laid out for it
};

// The framework's style bits given to WindowBase::open.
enum WindowOpenStyle : uint32_t {
    OPEN_CAPTION = 0x1, // WS_CAPTION
    OPEN_SYSTEM_MENU = 0x2, // with OPEN_CAPTION: WS_SYSMENU
    OPEN_MAXIMIZE_BOX = 0x4, // with OPEN_CAPTION: WS_MAXIMIZEBOX
    OPEN_MINIMIZE_BOX = 0x8, // with OPEN_CAPTION: WS_MINIMIZEBOX
    OPEN_SIZABLE = 0x10, // WS_THICKFRAME and WS_BORDER
    OPEN_MODAL = 0x20, // modal; cleared without an owner
    OPEN_CHILD = 0x100, // WS_CHILD
    OPEN_DISABLED = 0x400, // WS_DISABLED
    OPEN_NOT_POPUP = 0x800, // keeps OPEN_POPUP from making a popup
    OPEN_POPUP = 0x1000, // WS_POPUP (without OPEN_NOT_POPUP)
    OPEN_BORDER = 0x2000, // WS_BORDER
    OPEN_SHOW = 0x4000, // shown when opened
    OPEN_ACTIVATE = 0x8000, // shown and activated when opened
    OPEN_NO_MAXIMIZE = 0x10000, // no maximise, enlarge or shrink
    OPEN_NO_EXIT = 0x20000, // no Exit item, system Close greyed
    OPEN_NO_POSITION_RESTORE = 0x40000, // the stored position is not restored on opening
    OPEN_UNICODE = 0x80000, // the UTF-16 class and creation call
    OPEN_NO_POSITION_APPLY = 0x100000, // the position is not applied once after creation
    OPEN_STYLE_DEFAULT
    = 0x803F, // captioned, sizable, system menu, both boxes, modal with an owner, activated
};

// Flags of WindowBase::close.
enum WindowCloseFlag : uint32_t {
    CLOSE_FORCED = 0x1, // close_query is not asked
    CLOSE_DEFERRED = 0x2, // command 11140 is posted and the call returns true at once
    CLOSE_NO_FADE = 0x4, // no fade-out
    CLOSE_QUERY = 0x8, // added to the flags close_query hears
};

// Flags of the minimise, maximise and restore operations.
enum WindowShowFlag : uint32_t {
    SHOW_FLAG_QUIET = 0x1, // no sound
    SHOW_FLAG_LEFT_HALF = 0x2, // maximised to the left half of the monitor's work area
    SHOW_FLAG_RIGHT_HALF = 0x4, // maximised to the right half
    SHOW_FLAG_FULL_HEIGHT = 0x8, // full height at the current horizontal extent
    SHOW_FLAG_FULL_WIDTH = 0x10, // full width at the current vertical extent
    SHOW_FLAG_BY_KEY = 0x20, // asked for by the window menu, the caption, a shortcut or command
};
inline constexpr uint32_t SHOW_FLAG_MODES
    = SHOW_FLAG_LEFT_HALF | SHOW_FLAG_RIGHT_HALF | SHOW_FLAG_FULL_HEIGHT | SHOW_FLAG_FULL_WIDTH;

// Flags of WindowBase::modal_run. Keys and clicks waiting as the run starts are kept: typed ahead while
// the window opened, they are the person's first input to it.
enum ModalRunFlag : uint32_t {
    MODAL_HIDE_OWNER = 0x2, // the owner is hidden during the run, restored and activated after it
};

// Kinds of window.
enum WindowKind : int32_t {
    WINDOW_KIND_ORDINARY = 0,
    WINDOW_KIND_POPUP_MENU = 1,
    WINDOW_KIND_DROP_DOWN = 2,
    WINDOW_KIND_BALLOON = 3,
};

class Control;
class Menu;
class MenuBar;
class MenuOption;
class MenuWindow;
class WindowBase;
class Decoration;
class WindowDropTarget;
class CommandImage;
class SettingsArchive;
struct DropInfo;
struct TrayImageList;

// The window system's own drop target and stored position, the defaults of the hooks below.
void window_drop_target_register(WindowBase& window);
void window_drop_target_revoke(WindowBase& window);
String window_position_text_get(WindowBase& window);
void window_position_save(WindowBase& window);

// What the window's life needs of parts built above it (balloon help, the popup menu, the drop target,
// the stored position, the tray). Each may be null; none is called without a window that has a handle.
struct WindowBaseHooks {
    // Hides the balloon help when it belongs to the window (any balloon help for null).
    void (*balloon_help_hide)(const WindowBase* owner) = nullptr;
    // Whether the balloon help belongs to the window.
    bool (*balloon_help_belongs_to)(const WindowBase* window) = nullptr;
    // Closes an open popup menu window; false when none was open.
    bool (*popup_menu_close)() = nullptr;
    // Registers and revokes the window as a drop target.
    void (*drop_target_register)(WindowBase& window) = window_drop_target_register;
    void (*drop_target_revoke)(WindowBase& window) = window_drop_target_revoke;
    // The window's current position as stored text, and saving it under its section and key.
    String (*position_text_get)(WindowBase& window) = window_position_text_get;
    void (*position_save)(WindowBase& window) = window_position_save;
    // The framework's work after a window minimised (memory canvases released and the like).
    void (*after_minimize)() = nullptr;
};
void window_base_hooks_set(const WindowBaseHooks& hooks);
const WindowBaseHooks& window_base_hooks_get();

// The windows opened without an owner, in the order they were opened.
const std::vector<WindowBase*>& top_level_windows_get();

// Mouse buttons of the button operations.
enum class MouseButton : int32_t { Left, Right, Middle };

// What a control's WM_NOTIFY carries in lParam: the sender, its id and the event's code.
struct NotifyHeader {
    os::WindowHandle from {};
    uintptr_t id = 0;
    uint32_t code = 0;
};

struct WindowCreateOptions {
    String class_name = "Corvane Window/W"; // narrow class name
    String title_wide; // UTF-16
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
    [[nodiscard]] bool create(const WindowCreateOptions& options);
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
    // Called with every window whose modal loop is about to start (null: none). A documentation run uses
    // it to picture tool windows; the hook may close the window, which then ends its run at once.
    using ModalStartHook = void (*)(WindowBase& window, void* data);
    static void modal_start_hook_set(ModalStartHook hook, void* data);
    // Calls the hook for this window (runs that start their own modal loop call it just before).
    void modal_start_notify();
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
    const std::vector<WindowBase*>& child_windows_get() const { return m_child_windows; }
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
    const String& class_name_get() const { return m_class_name; }
    void class_name_set(const String& name) { m_class_name = name; }
    // The title: setting one width clears the other.
    void title_set(const String& title);
    void title_set_wide(const String& title_wide);
    const String& title_get() const { return m_title; }
    const String& title_wide_get() const { return m_title_wide; }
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
    const void* tray_image_get() const { return m_tray_image; }
    const void* tray_image_list_get() const { return m_tray_image_list; }
    void tray_image_set(const void* image, const void* image_list);
    int32_t tray_icon_id_get() const { return m_tray_icon_id; }
    void tray_icon_id_set(int32_t id) { m_tray_icon_id = id; }
    const String& last_position_get() const { return m_last_position; }
    const String& position_section_get() const { return m_position_section; }
    const String& position_key_get() const { return m_position_key; }
    void position_place_set(const String& section, const String& key);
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
    const String& help_caption_get() const { return m_help_caption; }
    void help_caption_set(const String& caption) { m_help_caption = caption; }
    // Sets the cursor again for the point under the mouse.
    void cursor_refresh();

    // Runs the message loop until the window closes, the framework shuts down or WM_QUIT arrives; the
    // result is WM_QUIT's code when it ended on it, else 0.
    int32_t message_loop_run();
    // The modal loop of a window that waits for the user: the same loop.
    virtual int32_t modal_loop_run() { return message_loop_run(); }
    // How many message loops (message_loop_run) run now in the process: the main loop, and one more
    // for each modal window that waits for its answer above it.
    static int32_t message_loops_running_get();
    // Asks the window's own loop to call idle() again once it runs next, even when a message loop of
    // another window (a modal one) runs first: a posted End-Idle message would be taken by that loop.
    void idle_request() { m_idle_requested = true; }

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
    void help_topic_set(const String& document, const String& topic);
    const String& help_document_get() const { return m_help_document; }
    const String& help_topic_get() const { return m_help_topic; }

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
    virtual void timer(uint32_t) { }
    // A command (WM_COMMAND, or a hotkey's): a derived window handles its own ids and passes the rest
    // down; the default runs the framework's window commands (command_default). True when handled.
    virtual bool command(int32_t id, os::LParam)
    {
        command_default(id);
        return true;
    }
    // Opens recent item n (command 11023 + n) by its text.
    virtual void recent_item_open(const String&) { }
    virtual bool app_command(int32_t, uint32_t) { return false; }
    // Activation changed; the default hands the focus back to the child window that last had it.
    virtual void activated(bool active);
    virtual void transients_close() { }
    virtual void enabled_changed(bool) { }
    // The user starts or ends moving or sizing the window.
    virtual void size_move_begin();
    virtual void size_move_end();
    virtual bool sizing(int32_t, os::Rect&) { return false; }
    // The client area's new size; the default asks for a layout pass.
    virtual void client_size_changed(int32_t width, int32_t height);
    virtual void moved() { }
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
    virtual void mouse_enter() { }
    // The pointer left the window (hover tracking ended): hover states end, the balloon help goes.
    virtual void mouse_leave();
    // The default watches for a drag start (drag_watch).
    virtual void mouse_move(int32_t x, int32_t y, uint32_t flags);
    // A button went down or up at a client point; the default is mouse_button_process.
    virtual void mouse_button(MouseButton button, bool down, os::Point point, uint32_t flags);
    virtual void wheel_vertical(int32_t, os::Point, uint32_t) { }
    virtual void wheel_horizontal(int32_t, os::Point, uint32_t) { }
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
    virtual bool menu_bar_mnemonic_open(char32_t letter);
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
    // The window's scale changed: transparency off where offered, then scale_change_done.
    virtual void scale_changed();
    // Copies an image of the window to the clipboard at a scale; opens the window capture dialog.
    virtual void image_to_clipboard(double scale);
    virtual void capture_dialog_show();
    // Shows the window's help (F1, command 11377): the default shows its help topic.
    virtual void help_default_show();
    // Operations of the framework's window commands that the window's own parts carry out; the defaults
    // do what the window system offers, or nothing where the window has no such part.
    virtual void frame_repaint();
    // Applies the transparency option.
    virtual void transparency_apply() { transparency_apply(m_transparency / 100.0); }
    virtual void layout() { }
    virtual void layout_if_needed();
    virtual void after_layout() { }
    // Minimises into the notification area; the default minimises normally.
    virtual void tray_minimize() { minimize_to_tray(SHOW_FLAG_BY_KEY); }
    virtual void image_print();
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

    // Interface measures that follow the control font. The border thickness is kept by the window and
    // recomputed on request; while the canvas scales, the screen's control border stands in.
    int32_t border_thickness_update();
    int32_t border_thickness_get();
    // The control font's height in pixels (20 when it cannot be made) and its typical character width
    // (0.38 em when the font gives none), measured on this window or, without a handle, on the main one.
    // The canvas that measures text for the window and its controls, also before it has a handle.
    Canvas& measuring_canvas_get();
    int32_t control_font_height_get();
    double control_char_width_get();
    // A control's height: the font height plus twice the border and a small gap.
    int32_t control_height_get();
    int32_t control_height_for_font(const FontSpec& spec);
    // The part of the screen the window may use: its own rectangle; when that is empty, its parent's
    // (or owner's) visible rectangle; without either, the work area (of the monitor of `near` when given).
    Rect visible_rect_get();
    Rect parent_visible_rect_get(const Rect* near);
    // The parent's visible rectangle, else this window's.
    Rect container_visible_rect_get();
    virtual void focus_release();
    virtual void restore_and_activate();
    virtual void client_size_refresh() { }
    virtual void client_size_apply();
    virtual void position_restore_request() { position_restore(); }
    // Loads the stored position, else applies the default placement (half the primary work area,
    // centred).
    virtual void position_restore();
    // Activates the window unless it has a modal child.
    virtual void activate_on_open() { activate_unowned(); }
    // Gives the window the region of its kind (rounded corners for its own frame); see region_kind_get.
    virtual void region_rebuild();
    virtual void menu_bar_item_open(int32_t index);
    // Moves the window fully inside the work area of its monitor.
    virtual void fit_on_screen();
    // Opens the window menu at a screen point, or below the caption icon (at_default).
    virtual void window_menu_show(os::Point screen, bool at_default);
    virtual bool device_changed(os::WParam, os::LParam) { return true; }
    virtual void system_colors_changed();
    virtual void settings_changed();
    // Shown or hidden (cause: 0 a show call, 1 other unzoomed, 2 other zoomed, 3 parent closing, 4
    // parent opening); true when handled.
    virtual bool shown(bool visible, int32_t cause);
    virtual void power_event(os::WParam) { }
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
    virtual void clipboard_changed() { }
    virtual void focus_changed(bool) { }
    // The caret of a window that shows one (state 0x2): made again when the focus comes back, its
    // position remembered and the system caret destroyed when the focus goes.
    virtual void caret_restore();
    virtual void caret_suspend();
    // Paints the whole window into a device context (WM_PRINT).
    virtual void print(os::DeviceContextHandle dc);
    // The window is being dragged: may change the rectangle (screen coordinates); true when it did.
    virtual bool moving(os::Rect&) { return false; }
    // The frame the window draws itself: how far the client area lies inside the window on each side.
    virtual os::Rect frame_thickness_get() const;
    // A control of the window reports an event; true when handled, with the result in result.
    virtual bool notify(const NotifyHeader&, os::LResult&) { return false; }
    // The window's position, size or visibility changed (WM_WINDOWPOSCHANGED).
    virtual void position_changed(const os::WindowPosition&) { }
    // The focus came or went; a child window that gains it becomes its owner's focus child. True lets
    // focus_changed run.
    virtual bool focus_notify(bool gained, os::WindowHandle other);
    virtual void tray_mouse_move(os::WParam) { }
    virtual void tray_left_down(os::WParam) { }
    // Left button up restores the window from the tray; right button up opens the window menu there.
    virtual void tray_left_up(os::WParam);
    virtual void tray_right_down(os::WParam) { }
    virtual void tray_right_up(os::WParam);
    virtual void broadcast(os::WParam code, os::LParam argument);
    virtual void interface_changed() { }
    // The notification area restarted: the tray icon is added again.
    virtual void taskbar_created();
    virtual void taskbar_button_created() { }
    virtual os::LResult string_message(os::WParam, const String&) { return 0; }
    virtual os::LResult string_message_wide(os::WParam, const String&) { return 0; }
    virtual void peer_sync(bool, char) { }
    virtual void peer_message_received() { }
    // The window was destroyed from outside the close protocol (its handle is already forgotten).
    virtual void destroyed() { }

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
    virtual void text_entries_collect(std::vector<String>&) { }
    virtual void content_rect_adjust(os::Rect&) { }
    virtual void diagnostics_write() { }
    // The screenshot hooks of the debug window's "Take screenshots": prepare, then (after the window has
    // painted) make. By default make offers the capture dialog; an application may write pictures of its
    // own and answer an error code (0: done).
    virtual void screenshots_prepare() { }
    virtual int32_t screenshots_make()
    {
        capture_show();
        return 0;
    }
    virtual void scrollbars_place(const os::Rect&) { }
    virtual void client_size_reapply() { client_size_apply(); }
    virtual void debug_report_append(String&) { }
    virtual void position_reset() { }
    virtual void scale_change_done() { }
    virtual void hover_clear() { }
    virtual void hot_state_clear() { }
    virtual bool key_unhandled(int32_t, uint32_t) { return false; }
    // Kept for derived windows; the framework never calls them.
    virtual void spare_notify_a() { }
    virtual void spare_notify_b() { }
    virtual void spare_notify_c() { }
    virtual void spare_notify_d() { }
    virtual void spare_notify_e() { }
    virtual void spare_notify_f() { }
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
    virtual void fade_in_wait() { }
    virtual bool fade_out_begin();
    virtual void fade_out_wait() { fade_wait(); }
    virtual void before_create() { }
    virtual void created() { }
    // After creation, before the first show.
    virtual void build() { }
    virtual void opened() { }
    // Whether the window may close (flags: the close flags with CLOSE_QUERY); false refuses.
    virtual bool close_query(uint32_t) { return true; }
    // True makes every close fail.
    virtual bool close_blocked() { return false; }
    virtual void close_prepare() { on_close(); }
    virtual void on_close() { }
    virtual void closing_done() { m_focus_child = nullptr; }
    // After the platform window was destroyed by the close protocol.
    virtual void closed() { }
    virtual void maximize_changed(bool, uint32_t) { }
    // WM_SIZE has redrawn the frame.
    virtual void frame_resized() { }
    // For each window of the chain whose framework minimised state changed.
    virtual void minimized_changed(bool, uint32_t) { }
    virtual void background_update() { }
    // Enables or disables the window's controls to match its state (before a modal run).
    virtual void controls_enable_update() { }
    // The notification-area icon: added when the window minimises into the tray (false when there
    // is no tray or it refused), removed when it comes back.
    virtual bool tray_icon_add() { return tray_icon_show(); }
    virtual void tray_icon_remove();

    // ---- Placement, stored position, drop target, window icon and notification area ----
    // The position text: an optional mode word ("max ", "left ", "right ", "horizontal ",
    // "vertical ") and the normal rectangle in screen pixels, "%d,%d,%d,%d" with inclusive right and
    // bottom. Empty without a handle.
    String position_text_get();
    // Fits the text's rectangle onto the monitors there are now and applies it (maximising by the
    // mode word); false for an empty or malformed text, a pinned window or one without a handle.
    bool position_text_apply(const String& text);
    // Saves or loads the position under a name ("WindowPosition" when empty) by the archive's direction.
    bool position_exchange(SettingsArchive& archive, const String& name);
    bool position_save(SettingsArchive& archive, const String& name);
    bool position_load(SettingsArchive& archive, const String& name);
    // The same against a registry path (a root key name and a key path).
    bool position_save_path(const String& path, const String& name);
    bool position_load_path(const String& path, const String& name);
    bool position_restored_get() const { return m_position_restored; }
    // The options stored beside the position ("AboveAll", "BalloonDisabled", "MinimizeToTray",
    // "EdgeGapDisabled", "Transparency").
    void options_exchange(SettingsArchive& archive);
    // The default placement.
    enum PlacementKind : int32_t {
        PLACEMENT_NONE = 0,
        PLACEMENT_PIXELS = 1,
        PLACEMENT_FRACTION = 2,
        PLACEMENT_RECT = 3,
        PLACEMENT_ANCHOR = 4,
        PLACEMENT_TEXT = 5,
        PLACEMENT_EM = 6,
    };
    // Anchor flags of PLACEMENT_ANCHOR.
    enum AnchorFlag : uint32_t {
        ANCHOR_SWAP = 0x1,
        ANCHOR_RIGHT_OF = 0x4,
        ANCHOR_KEEP_HORIZONTAL = 0x8,
        ANCHOR_KEEP_VERTICAL = 0x10,
        ANCHOR_RIGHT_ALIGNED = 0x20,
        ANCHOR_CENTRED = 0x40,
    };
    struct DefaultPlacement {
        int32_t kind = PLACEMENT_FRACTION; // half the work area each way
        Rect anchor;
        Size pixel_size { 0, 0 }; // 0: half the screen each way
        double value_x = 0.5;
        double value_y = 0.5;
        String position_text;
        Size maximum_size { 0x7FFFFFFF, 0x7FFFFFFF };
        bool maximize = false;
        uint32_t anchor_flags = 0;
    };
    DefaultPlacement& placement_default_get() { return m_placement; }
    void size_default_set(double width_em, double height_em);
    void size_default_fraction_set(double fraction) { size_default_fractions_set(fraction, fraction); }
    void size_default_fractions_set(double fx, double fy);
    void placement_anchor_set(const Rect& rect, uint32_t anchor_flags = 0);
    void placement_default_apply();
    // The rectangle the default placement gives (screen pixels, inclusive).
    Rect placement_default_compute();
    bool is_at_default_position();
    // Centres the window at a size on its owner while the owner is shown (a tool window or a message
    // opens over the window it belongs to), else in its monitor's work area, and keeps it inside that
    // work area; nothing without a handle, for a pinned or maximised window.
    void center(int32_t width, int32_t height);
    void center_current();
    void center_doubled(int32_t width, int32_t height) { center(width * 2, height * 2); }
    // Moves the window (and its owner) onto a monitor's work area; the index of the monitor it is on.
    void monitor_move(int32_t index);
    int32_t monitor_index_get();
    // The work area of the window's monitor (of its owner's for a child window), inclusive.
    Rect work_area_get();
    // The rectangle of a size centred as `center` centres it, within the work area given.
    Rect centred_rect_get(int32_t width, int32_t height, const Rect& area);
    // Moves and sizes the window (screen pixels, inclusive): a framework-maximised window only keeps
    // it as its normal rectangle unless flags has 1; a minimised one gets it as its restored place.
    void rect_set(const Rect& rect, uint32_t flags);
    // The same from screen coordinates for a child window too (made relative to its parent).
    void screen_rect_set(const Rect& rect);
    // Fixes the window on a rectangle: it is then neither moved, sized, maximised nor minimised.
    void pin(const Rect& rect);
    Rect pinned_rect_get() const { return m_pinned_rect; }
    // Enlarges (positive) or shrinks (negative) the window on every side by the factor times its size.
    void scale_by(double factor);
    // The smallest size (0x80000000 keeps a dimension), clamped to the work area; a smaller window grows.
    void minimum_size_set(int32_t width, int32_t height);
    // Centres the window at the window size that gives this client size.
    void client_size_center(int32_t width, int32_t height);
    // WM_SIZING: the window's sizing operation (rect_set meanwhile changes the dragged rectangle),
    // then the rectangle held at the minimum size from the dragged edge (WMSZ_*); a maximised window
    // keeps its maximised rectangle, a pinned one its pinned rectangle. True when handled.
    bool sizing_run(int32_t edge, os::Rect& rect);

    // The drag over the window and the drop: every drop goes to drop first, then to files_drop_wide
    // with the UTF-16 paths of a file list, to files_drop with the same in the framework's path form,
    // or to text_drop with the narrow and the UTF-16 text. True when taken.
    virtual void drag_enter(DropInfo&) { }
    virtual void drag_leave() { }
    virtual bool drag_over(DropInfo&) { return false; }
    virtual bool drop(DropInfo&) { return false; }
    virtual bool files_drop(DropInfo&, const std::vector<String>&) { return false; }
    virtual bool files_drop_wide(DropInfo&, const std::vector<String>&) { return false; }
    virtual bool text_drop(DropInfo&, const String&, const String&) { return false; }
    // The window's drop target (made on first use).
    WindowDropTarget& drop_target_get();

    // The window icon: an empty image counts as none. icon_apply gives it to the window system at the
    // small and the large icon size.
    void icon_set(CommandImage* image);
    CommandImage* icon_get() const { return m_icon; }
    int32_t icon_kind_get() const { return m_icon_kind; }
    void icon_mode_set(int32_t mode) { m_icon_mode = mode; }
    void icon_apply();
    // The notification-area icons of the window: ids from the application, -1 the single tray
    // image, -2 the animated tray image list. The tip is UTF-16 (at most 127 units are kept).
    bool tray_icon_set(int32_t id, CommandImage* image, const String& tip_wide);
    bool tray_icon_image_set(int32_t id, CommandImage* image);
    bool tray_icon_delete(int32_t id);
    bool tray_animation_start(int32_t id, TrayImageList* list, const String& tip_wide);
    void tray_animation_stop(int32_t id);
    bool tray_icon_show();
    // The tray image used when the window minimises to the tray (borrowed, as the list).
    void tray_image_set(CommandImage* image);
    void tray_image_list_set(TrayImageList* list);
    void tray_tip_set(const String& tip_wide) { m_tray_tip = tip_wide; }
    // One tick of the animation timer.
    void tray_animation_tick();
    const std::vector<std::pair<int32_t, TrayImageList*>>& tray_animations_get() const
    {
        return m_tray_animations;
    }

    // Called by the destroy handler: forgets the handle of a window that is gone.
    void handle_forget();

    // ---- Painting, layout, caret and interface changes ----
    // The window has a handle, is visible and is not minimised.
    bool is_shown_unminimized() const;
    // Draws the client content into a canvas (canvas coordinates, inclusive rectangle); the background
    // is already drawn. The default paints the timed decorations.
    virtual void paint(Canvas& canvas, const Rect& area);
    // Before a paint: the region (client coordinates) that is about to be painted.
    virtual void paint_region_prepare(const os::Region&) { }
    // The background: a plain colour (the default: the interface's window background), or COLOR_NONE
    // for background_paint to draw it.
    virtual Color background_color_get();
    virtual void background_paint(Canvas&, const Rect&) { }
    // The frame's share of a paint and of WM_PRINT: painted after the client when it is still unpainted,
    // and into a whole-window canvas (window coordinates).
    virtual void frame_paint_after_client() { }
    virtual void frame_print(Canvas&) { }
    // Posts the frame's repaint (command 11011) for a shown window that draws its own frame.
    virtual void frame_refresh();
    // Recomputes the frame now (forced, or when shown and not minimised), else when it next shows.
    void frame_change_apply(bool force);
    // The client area less the named rectangles (client coordinates, inclusive); kept until the client
    // area changes or relayout marks it stale. The canvas form adds the canvas origin.
    Rect content_rect_get();
    Rect content_rect_canvas_get();
    void named_rect_set(int32_t id, const Rect& rect);
    void named_rect_remove(int32_t id);
    // Whether the rectangle is cut away from the content (a refresh forgets them all).
    bool named_rect_has(int32_t id) const;
    // Asks for a repaint of the content; once until the next paint clears the partly-unpainted mark.
    void invalidate();
    // A rectangle in canvas coordinates (inclusive); the scaled form is in layout units.
    void invalidate_rect(const Rect& rect);
    void invalidate_rect_scaled(const Rect& rect);
    // Paints what is invalid now, unless painting is frozen, a paint runs or the window is not shown.
    void update_now();
    void paint_freeze_set(bool frozen) { m_paint_freeze = frozen; }
    // Requests a layout pass (command 11112); layout_if_needed runs a pending one.
    void relayout();
    bool layout_pending() const { return state_has(WINDOW_STATE_LAYOUT_PENDING); }
    bool layout_needed_get() const { return m_layout_needed; }
    void layout_needed_set(bool needed) { m_layout_needed = needed; }
    void layout_frozen_set(bool frozen) { m_layout_frozen = frozen; }
    // Makes the client area the size (the window's top-left corner kept); the height alone.
    void client_size_set(Size size);
    void client_height_set(int32_t height);

    // The caret (one per thread, owned by the window with the focus). False when it cannot be made.
    bool caret_create(int32_t width, int32_t height);
    bool caret_create_at(const Rect& rect);
    void caret_destroy();
    void caret_move(int32_t x, int32_t y);
    void caret_show(bool shown);
    Point caret_position_get() const { return m_caret_position; }
    Size caret_size_get() const { return m_caret_size; }

    // Mouse buttons: the press, release, click and double-click classification, then
    // mouse_button_route, then the button's operations. Times come from the message clock unless a
    // clock is given (tests); the nearness tolerance is the screen resolution / 10.
    void mouse_button_process(MouseButton button, bool down, uint32_t flags, os::Point point);
    void click_clock_set(os::Clock* clock) { m_click_clock = clock; }
    uint32_t click_time_get() const;
    static int32_t click_tolerance_get();
    // Sees every button event first; true stops it.
    virtual bool mouse_button_route(int32_t, int32_t, uint32_t) { return false; }
    virtual void left_down(int32_t, int32_t, uint32_t) { }
    virtual void left_up(int32_t, int32_t, uint32_t) { }
    virtual void left_click(int32_t, int32_t, uint32_t) { }
    virtual void left_double_click(int32_t, int32_t, uint32_t) { }
    virtual void right_down(int32_t, int32_t, uint32_t) { }
    virtual void right_up(int32_t, int32_t, uint32_t) { }
    virtual void right_click(int32_t, int32_t, uint32_t) { }
    virtual void right_double_click(int32_t, int32_t, uint32_t) { }
    virtual void middle_down(int32_t, int32_t, uint32_t) { }
    virtual void middle_up(int32_t, int32_t, uint32_t) { }
    virtual void middle_click(int32_t, int32_t, uint32_t) { }
    virtual void middle_double_click(int32_t, int32_t, uint32_t) { }
    // A drag may start from a press: watched until the pointer leaves the rectangle (client
    // coordinates) 200 ms or more after the press, then drag_begin runs. Button: 0 left, 1 right,
    // 2 middle.
    void drag_watch(int32_t button, const Rect& rect, void* data);
    void drag_watch_clear();
    int32_t drag_watch_button_get() const { return m_drag_button; }
    virtual bool drag_allowed() { return true; }
    virtual void drag_begin(int32_t, int32_t, int32_t, void*) { }

    // The wheel (screen point): offered to the child windows under the point, depth first, until one
    // takes it; else the window's own wheel_vertical or wheel_horizontal.
    void wheel_process(bool horizontal, int32_t notches, os::Point screen, uint32_t flags);
    virtual bool wheel_offer_vertical(int32_t, os::Point, uint32_t) { return false; }
    virtual bool wheel_offer_horizontal(int32_t, os::Point, uint32_t) { return false; }

    // The decorations drawn over the content (ids count up from 0 per window); the timed ones tick on
    // the decoration timer, whose interval is the first timed one's duration, at most 50 ms.
    int32_t decoration_add(Decoration* item);
    void decoration_remove(int32_t id);
    void decorations_tick();
    void decorations_paint(Canvas& canvas);
    int32_t timed_decorations_count() const { return m_timed_decorations; }
    // The pointer: mouse_move again at the cursor when it lies in the client area (flags given, or the
    // current ones), and nc_mouse_move at the cursor for a shown window.
    void mouse_move_resend(uint32_t flags);
    void mouse_move_resend_current();
    void nc_mouse_move_resend();
    bool mouse_inside() const;
    void mouse_capture();
    // Places another window directly behind this one.
    void z_order_behind(os::WindowHandle other);
    // The title followed by " - " and the subtitle (each part left out when empty).
    void title_set_wide_parts(const String& title, const String& subtitle);
    // The help caption: the product name and " Help".
    void help_caption_init();
    // Posts a message to every window in the child list.
    void children_post(uint32_t message, os::WParam wparam, os::LParam lparam);
    // Applies a framework setting by its flags (the setting broadcast).
    void setting_apply(uint32_t setting_flags);

    // ---- Message windows (the controls layer installs what shows them) ----
    // Message windows owned by this window (the end of its modal-child chain) with a caption, text,
    // message-window flags and an icon kind. Until a display is installed nothing is shown and the
    // questions answer no (false, or -1 for yes/no/cancel).
    void message_show(const String& caption, const String& text, uint32_t flags, uint32_t icon);
    void message_show_wide(
        const String& caption_wide, const String& text_wide, uint32_t flags, uint32_t icon);
    bool message_box_ok_cancel(const String& message, const String& caption, uint32_t flags, uint32_t icon);
    bool message_box_ok_cancel_wide(
        const String& message, const String& caption, uint32_t flags, uint32_t icon);
    bool message_box_retry_abort(const String& caption, const String& message, uint32_t flags, uint32_t icon);
    bool message_box_yes_no(const String& caption, const String& message, uint32_t flags, uint32_t icon);
    bool message_box_yes_no_wide(const String& caption, const String& message, uint32_t flags, uint32_t icon);
    // 1 for Yes, 0 for No, -2 when the session ends, -1 otherwise.
    int32_t message_box_yes_no_cancel_wide(
        const String& caption, const String& message, uint32_t flags, uint32_t icon);
    // The kinds of message the display shows.
    enum MessageKind : int32_t {
        MESSAGE_OK,
        MESSAGE_OK_CANCEL,
        MESSAGE_RETRY_ABORT,
        MESSAGE_YES_NO,
        MESSAGE_YES_NO_CANCEL
    };
    // Icon kinds of the messages (the message windows' own values).
    static constexpr uint32_t MESSAGE_ICON_ERROR = 0x800000;
    static constexpr uint32_t MESSAGE_ICON_INFORMATION = 0x1000000;
    // The display: the owner, the kind, caption, text, flags, icon kind, and whether the texts are
    // UTF-16; answers as the operation of that kind (true as 1).
    using MessageShowDisplay = int32_t (*)(WindowBase& owner, MessageKind kind, const String& caption,
        const String& text, uint32_t flags, uint32_t icon, bool wide);
    static void message_show_display_set(MessageShowDisplay display);

private:
    void layout_pass();
    void paint_into(Canvas& canvas, const Rect& area);
    bool wheel_offer_children(bool horizontal, int32_t notches, os::Point screen, uint32_t flags);

    struct ButtonClicks {
        uint32_t press_time = 0;
        os::Point press_point;
        uint32_t click_time = 0;
        os::Point click_point;
    };
    bool m_layout_needed = false;
    bool m_layout_frozen = false;
    bool m_paint_guard = false;
    bool m_paint_freeze = false;
    bool m_settings_guard = false;
    Rect m_content_rect {};
    Size m_content_client {};
    bool m_content_stale = true;
    std::vector<std::pair<int32_t, Rect>> m_named_rects;
    Size m_caret_size {};
    Point m_caret_position {};
    os::Clock* m_click_clock = nullptr;
    ButtonClicks m_clicks[3];
    std::map<int32_t, Decoration*> m_decorations;
    int32_t m_decoration_next_id = 0;
    int32_t m_timed_decorations = 0;
    int32_t m_drag_button = -1;
    Rect m_drag_rect {};
    void* m_drag_data = nullptr;

public:
    // ---- Menus and the menu bar ----
    // The menu bar shown in the frame (borrowed: its creator keeps it); null for none. Setting it
    // resets the hot item and repaints or re-applies the frame.
    void menu_bar_set(MenuBar* bar);
    MenuBar* menu_bar_get() const { return m_menu_bar; }
    MenuBarState& menu_bar_state_get() { return m_menu_bar_state; }
    // Shows a menu in a popup at a screen point, or without one next to an anchor (screen
    // coordinates), and runs it; the chosen option, or null when none was chosen or
    // menu_option_chosen handled it. Style bits: MENU_POPUP_* (menu.h).
    MenuOption* menu_popup(
        const Point* point, const Rect& anchor, Menu* menu, uint32_t style, Control* control);
    MenuOption* menu_popup_below(const Rect& anchor, Menu* menu, uint32_t style, Control* control);
    // After a popup closed: shows the caret again (unless MENU_POPUP_KEEP_CARET) and, with
    // MENU_POPUP_RUN_CHOSEN, runs the option. True when the choice was handled.
    virtual bool menu_option_chosen(Menu* menu, MenuOption* option, uint32_t style);
    // A command option posts WM_COMMAND (id, argument); a keystroke option runs the window's key chain.
    void menu_option_run(const MenuOption& option);
    // A control's menu option: true when the control carried it out.
    virtual bool menu_option_control_run(Control*, const MenuOption&) { return false; }
    // Before a popup opens: rebuilds the recent-items section of the first menu-bar menu.
    virtual void menu_prepare(Menu* menu, uint32_t& popup_style);
    // The user deletes an option from a popup: true takes it over. The default removes a recent
    // item's entry from the recent list and returns false.
    virtual bool menu_option_delete(Menu* menu, int32_t index);
    virtual void menu_option_deleted(Menu*, int32_t) { }
    // The whole deletion: menu_option_delete, else the option removed, menu_option_deleted and the
    // recent items rebuilt when an entry went. False for an option that is not deletable.
    bool menu_option_user_delete(Menu* menu, int32_t index);
    // First the menu-bar menus' own ids (the out index is then -1), then their options.
    MenuOption* menu_bar_option_find(int32_t id, Menu** out_menu = nullptr, int32_t* out_index = nullptr);
    Menu* menu_bar_menu_find(int32_t id);
    // Lays out and paints the menu bar into the frame's bar rectangle (window coordinates).
    virtual void menu_bar_paint(Canvas& canvas, const Rect& bar);
    void menu_bar_hot_set(int32_t index);
    bool menu_bar_scroll(int32_t delta);
    // One tick of the arrow timer (TIMER_MENU_BAR_SCROLL).
    void menu_bar_scroll_timer();
    bool menu_bar_open(int32_t index);
    virtual bool menu_bar_click(int32_t x, int32_t y);
    bool menu_bar_mnemonic(char32_t letter);
    bool menu_bar_step(int32_t delta);
    bool menu_bar_menu_open() const;
    // The owner's part in a popup's life (the popup menu window calls them); true refuses or takes over.
    virtual void menu_shown(MenuWindow*) { }
    virtual bool popup_starting(MenuWindow*) { return false; }
    virtual bool submenu_prepare(MenuWindow* window, Menu* menu);
    virtual bool popup_option_chosen(MenuWindow*, MenuOption*) { return false; }
    virtual bool popup_radio_chosen(MenuWindow*, MenuOption*) { return false; }
    virtual void popup_option_hovered(MenuWindow*, MenuOption*) { }
    // A right-clicked option's menu (Delete, Rename) may be changed or shown by the window itself.
    virtual bool popup_option_menu(MenuWindow*, Menu&, int32_t) { return false; }
    // The popup closed: the menu bar may be drawn without its open item.
    virtual void popup_closed(MenuWindow*);

private:
    MenuBar* m_menu_bar = nullptr;
    MenuBarState m_menu_bar_state;

public:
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
    // The icon the caption shows: 0 none, 1 the class icon, 2 an icon handle, 3 an image of its own.
    void icon_kind_set(int32_t kind) { m_icon_kind = kind; }
    // The menu bar's part of the frame: whether the window shows one, the zone of a point in it (9, or 10
    // and 11 for its scroll arrows), a press on it (window coordinates; true when handled), a step of
    // scrolling by a zone's arrow and the pointer moving over it (its hot item follows it).
    virtual bool has_menu_bar() const;
    virtual int32_t menu_bar_hit_test(os::Point point);
    virtual bool menu_bar_press(os::Point point) { return menu_bar_click(point.x, point.y); }
    virtual void menu_bar_scroll_zone(int32_t zone);
    virtual void menu_bar_hover(os::Point point);
    // Shows a caption button's tip (balloon help) at a rectangle in screen coordinates.
    virtual void caption_tip_show(const String& text, const os::Rect& button);
    // A caption button's rectangle in screen coordinates.
    os::Rect caption_button_screen_rect(int32_t zone);
    // A window whose frame follows "NCAppearance" takes the frame the setting asks for now.
    void frame_setting_follow();
    // Draws the caption icon into its rectangle: the picture given to icon_set, nothing otherwise.
    virtual void caption_icon_paint(Canvas& canvas, const os::Rect& rect);
    // The narrowest window width at which the caption shows its title and its buttons.
    int32_t caption_width_min_get();
    // Whether the system draws a drop shadow under the window (system frame, not a child window).
    bool system_shadow_has() const;
    // The gap popups keep from a screen edge, in pixels.
    int32_t edge_gap_get() const;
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
    // ---- Balloon help window ----
    // What caption_tip_show does by default: installed by the balloon help; nothing without one.
    using CaptionTipHook = void (*)(WindowBase& window, const String& text, const os::Rect& button);
    static void caption_tip_hook_set(CaptionTipHook hook);

    // ---- The window menu and the window's image ----
    // The window menu: the options added permanently; the build adds the framework's options each time
    // it opens and removes them when it closes.
    Menu& window_menu_get();
    // The window whose window menu the menu is; null for any other menu.
    static WindowBase* window_menu_owner_get(const Menu* menu);
    // Opens the window menu at a screen point (from_tray: opened from the notification area), or below
    // the caption icon.
    void window_menu_show_at(os::Point screen, bool from_tray);
    void window_menu_show_default();
    // Appends the framework's window options to a menu, with Exit when asked.
    void window_menu_build(Menu& menu, bool with_exit);
    // Adds an option permanently; ignored for an empty text or an id outside 1 to 18025.
    void window_menu_option_add(const String& text, int32_t id, CommandImage* image, uint32_t flags);
    // Take over showing the whole menu, or only its popup (the built menu at the point, popup style);
    // true when taken over. window_menu_extend adds a window's own options to each build.
    virtual bool window_menu_replace(os::Point, bool) { return false; }
    virtual bool window_menu_popup(Menu&, os::Point, uint32_t) { return false; }
    virtual void window_menu_extend(Menu&) { }
    // The close option of the window menu: disabling it also takes away Exit, Alt+F4 and the caption's
    // close button (states 0x80 and 0x100); enabling gives back only what disabling took.
    void window_close_enable(bool enable);
    bool window_close_enabled_get() const;
    // The capture dialog (command 11371); the image to the clipboard, a file or the printer (flags:
    // CaptureFlag, window_menu.h); each false when nothing was rendered or the target refused.
    void capture_show();
    bool capture_to_clipboard(uint32_t flags, double scale);
    bool capture_to_file(const String& path, uint32_t flags, int32_t quality, double scale);
    bool capture_print(int32_t copies, const String& document_name, uint32_t flags);
    // Renders the whole window (frame included) into a 24-bit bitmap; false when the bitmap cannot be
    // made. capture_bitmap_render renders into a canvas the window's size and gives the client area's
    // rectangle in it.
    bool capture_render(DibBitmap& bitmap, uint32_t flags, double scale);
    bool capture_bitmap_render(MemoryCanvas& canvas, uint32_t flags, Rect& client_rect);
    // Draws the whole window at a point of a canvas; nothing without a handle, while closing or while
    // another rendering runs.
    void render(Canvas& canvas, int32_t x, int32_t y, uint32_t flags);
    virtual void render_begin() { }
    virtual void render_end() { }
    // Draws the frame, caption and menu bar into a canvas in window coordinates.
    void frame_draw_into(Canvas& canvas);

private:
    struct WindowMenuState;
    struct WindowMenuStateDelete {
        void operator()(WindowMenuState* state) const;
    };
    std::unique_ptr<WindowMenuState, WindowMenuStateDelete> m_window_menu_state;

public:
private:
    int32_t m_hover_zone = 0;
    int32_t m_pressed_zone = 0;
    uint32_t m_press_time = 0;
    uint32_t m_hover_start = 0;
    int32_t m_frame_paint_state = 0; // 1 active, 2 inactive
    int32_t m_fixed_frame_kind = 0;
    os::Size m_maximum_size {};
    int32_t m_region_kind = 0;
    double m_pulse_phase = 0;
    bool m_pulse_falling = false;
    bool m_pulse_blink = false;

private:
    os::WindowHandle native_create(const os::WindowCreate& create);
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
    const void* m_tray_image = nullptr;
    const void* m_tray_image_list = nullptr;
    WindowBase* m_modal_child = nullptr;
    WindowBase* m_focus_child = nullptr;
    bool m_idle_requested = false;
    std::vector<WindowBase*> m_child_windows;
    os::WindowHandle m_parent_handle {};
    int32_t m_border_thickness = 0; // 0 until first computed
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
    // ---- Placement, stored position, drop target, window icon and notification area ----
    DefaultPlacement m_placement;
    Rect m_pinned_rect;
    os::Rect* m_sizing_rect = nullptr; // the dragged rectangle while sizing_run runs
    std::shared_ptr<WindowDropTarget> m_drop_target;
    CommandImage* m_icon = nullptr; // borrowed
    int32_t m_icon_kind = 0; // 0 none, 1 class icon, 2 icon handle, 3 image
    int32_t m_icon_mode = 1; // 0 never told to the window system, 1 default, 2 always
    String m_tray_tip; // UTF-16; empty: the product name
    std::vector<std::pair<int32_t, TrayImageList*>> m_tray_animations;
};

// Milliseconds from the program's start tick to the first run of a message loop; 0 until then.
uint32_t startup_duration_get();
