#pragma once
// WindowBase: the framework object behind one platform window, and the canvas it draws through. It owns its window (made by `create`,
// destroyed with the object), answers whether it is still alive (`is_valid`, through the registry of
// live windows), runs the modal message loop with idle work, keeps the window's timers from re-entering
// themselves and receives the framework's registered messages.
//
// The message handlers of the message table turn raw messages into the virtual operations below; each
// default does nothing and reports "not handled", so a derived window overrides only what it needs.
// Everything here runs on the GUI thread.

#include "framework/containers/hash_table.h"
#include "framework/core/geometry.h"
#include "framework/core/string.h"
#include "framework/drawing/canvas.h"
#include "framework/os/types.h"
#include "framework/os/window/window_system.h"
#include "framework/window/keyboard.h"

#include <cstdint>
#include <memory>
#include <vector>

// State flags of a window.
enum WindowState : uint32_t {
    WINDOW_STATE_CARET = 0x2,            // the window shows a caret
    WINDOW_STATE_CLOSING = 0x10,         // closing or closed
    WINDOW_STATE_NO_EXIT = 0x80,         // the window has no Exit item: Alt+F4 and Ctrl+F4 do not close it
    WINDOW_STATE_CLOSE_HANDLED = 0x100,  // the window handles the system close itself
    WINDOW_STATE_NO_MINIMIZE = 0x200,    // minimising is forbidden
    WINDOW_STATE_NO_MAXIMIZE = 0x400,    // maximising is forbidden
    WINDOW_STATE_NO_ENLARGE = 0x800,     // enlarging by steps is forbidden
    WINDOW_STATE_NO_SHRINK = 0x1000,     // shrinking by steps is forbidden
    WINDOW_STATE_MINIMIZED = 0x20000,    // minimised by the framework
    WINDOW_STATE_MAXIMIZED = 0x40000,    // maximised by the framework
    WINDOW_STATE_HOVER = 0x80000,        // hover tracking runs
};

// Further state flags of a window.
enum WindowState2 : uint32_t {
    WINDOW_STATE2_ESCAPE_CLOSES = 0x2,          // Escape closes the window
    WINDOW_STATE2_NO_CLOSE_KEYS = 0x4,          // Alt+F4 and Ctrl+F4 do not close the window
    WINDOW_STATE2_FRAME_CHANGE_PENDING = 0x1000, // the frame is recomputed once the window shows
    WINDOW_STATE2_AFTER_LAYOUT = 0x10000,       // the after-layout work is queued
};

// Flags of the minimise, maximise and restore operations.
enum WindowShowFlag : uint32_t {
    SHOW_FLAG_ACTIVATE = 0x1,      // un-minimising activates the window
    SHOW_FLAG_LEFT_HALF = 0x2,     // maximised to the left half of the monitor
    SHOW_FLAG_RIGHT_HALF = 0x4,    // maximised to the right half
    SHOW_FLAG_BY_KEY = 0x20,       // asked for by a shortcut or command
};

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

    // ---- Commands ----
    // Makes the window of a registered class and ties it to this object. False when the class is unknown
    // or the window system refused.
    [[nodiscard]] bool create(WindowCreateOptions const& options);
    // Destroys the window (the object stays, without a handle).
    void handle_destroy();
    // Closes the window: the default marks it closing and destroys it. Reason 0: the user or the system.
    virtual void close(int32_t reason);
    // The system's behaviour for a message the window does not handle: nothing (0) without a handle.
    os::LResult default_process(uint32_t message, os::WParam wparam, os::LParam lparam);

    // Runs the message loop until the window closes, the framework shuts down or WM_QUIT arrives; the
    // result is WM_QUIT's code when it ended on it, else 0.
    int32_t message_loop_run();
    // The modal loop of a window that waits for the user: the same loop.
    int32_t modal_loop_run() { return message_loop_run(); }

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
    // The window's result code (1 for OK, 0 for Cancel).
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
    virtual void activated(bool) {}
    virtual void transients_close() {}
    virtual void enabled_changed(bool) {}
    virtual void size_move_begin() {}
    virtual void size_move_end() {}
    virtual bool sizing(int32_t, os::Rect&) { return false; }
    virtual void client_size_changed(int32_t, int32_t) {}
    virtual void moved() {}
    virtual void paint();
    virtual int32_t hit_test(os::Point) { return 1; }
    // True when the window draws its own frame and caption.
    virtual bool has_own_frame() const { return false; }
    virtual void frame_paint(bool) {}
    virtual void nc_double_click(os::Point) {}
    virtual bool nc_mouse_move(os::Point) { return false; }
    virtual bool nc_left_down(os::Point) { return false; }
    virtual bool nc_left_up(os::Point) { return false; }
    virtual bool nc_right_down(os::Point) { return false; }
    virtual bool nc_right_up(os::Point) { return false; }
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
    // The first step of the key chain: the window's own use of a framework key.
    virtual bool key_char(int32_t, uint32_t) { return false; }
    // The last step of the key chain, for keys no shortcut took.
    virtual bool function_key(int32_t, uint32_t) { return false; }
    // Whether function keys and Delete that land in a foreign child window come to this window.
    virtual bool keyboard_hook_wanted() const { return false; }
    // Whether the window's focus control takes a key forwarded by the keyboard hook.
    virtual bool focus_control_claims_key(uint32_t) { return false; }
    // The end of the modal-child chain: the window the user must answer first.
    virtual WindowBase* modal_child_get() { return this; }
    // Opens the menu-bar item with that mnemonic; false when the window has no menu bar or no such item.
    virtual bool menu_bar_mnemonic_open(char32_t) { return false; }
    virtual bool has_minimize_shortcut() const { return true; }
    virtual bool has_size_shortcuts() const { return true; }
    // Window operations the shortcuts and commands ask for (flags: WindowShowFlag). The defaults do what
    // the window system offers.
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
    virtual void transparency_apply() {}
    virtual void layout() {}
    virtual void layout_if_needed() {}
    virtual void after_layout() {}
    // Minimises into the notification area; the default minimises normally.
    virtual void tray_minimize() { minimize(SHOW_FLAG_BY_KEY); }
    virtual void image_print() {}
    virtual void above_all_apply() {}
    virtual void focus_take();
    virtual void restore_and_activate();
    virtual void client_size_refresh() {}
    virtual void client_size_apply() {}
    virtual void position_restore_request() {}
    virtual void activate_on_open() {}
    virtual void region_rebuild() {}
    virtual void menu_bar_item_open(int32_t) {}
    // Moves the window fully inside the work area of its monitor.
    virtual void fit_on_screen();
    virtual void window_menu_show(os::Point, bool) {}
    virtual bool device_changed(os::WParam, os::LParam) { return true; }
    virtual void system_colors_changed() {}
    virtual void settings_changed() {}
    virtual bool shown(bool, int32_t) { return false; }
    virtual void power_event(os::WParam) {}
    virtual bool suspend_refuse() { return false; }
    virtual bool screen_saver_query() { return false; }
    virtual bool close_command_handled() { return false; }
    // 0: the cursor was set; 1: let the system set it; other values: the default.
    virtual int32_t cursor_update(os::Point) { return 2; }
    virtual bool end_session_refuse() { return false; }
    virtual void end_session() {}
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
    virtual os::Rect frame_thickness_get() const { return {}; }
    // A control of the window reports an event; true when handled, with the result in result.
    virtual bool notify(NotifyHeader const&, os::LResult&) { return false; }
    // The window's position, size or visibility changed (WM_WINDOWPOSCHANGED).
    virtual void position_changed(os::WindowPosition const&) {}
    virtual bool focus_notify(bool, os::WindowHandle) { return true; }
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
    // The window was destroyed (its handle is already forgotten).
    virtual void destroyed() {}

    // Called by the destroy handler: forgets the handle of a window that is gone.
    void handle_forget();

private:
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
};

// Milliseconds from the program's start tick to the first run of a message loop; 0 until then.
uint32_t startup_duration_get();
