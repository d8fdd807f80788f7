#pragma once
// The X11 backend's class, shared by backend_x11.cpp and x11_clipboard.cpp.

#include "framework/os/window/window_system_internal.h"
#include "framework/os/x11/x11_selection_values.h"
#include "framework/os/x11/xsettings.h"

#include <X11/Xlib.h>
#include <array>
#include <atomic>
#include <chrono>
#include <functional>
#include <map>
#include <mutex>
#include <optional>
#include <set>
#include <unordered_map>

namespace os::detail {

// The code of the last X error reported (errors are expected and do not stop the program).
// Read and reset under X11Backend's table lock.
extern std::atomic<int> g_last_error;

enum AtomIndex {
    Atom_WM_PROTOCOLS,
    Atom_WM_DELETE_WINDOW,
    Atom_NET_WM_NAME,
    Atom_UTF8_STRING,
    Atom_MOTIF_WM_HINTS,
    Atom_NET_WM_PID,
    Atom_NET_ACTIVE_WINDOW,
    Atom_NET_WM_STATE,
    Atom_NET_WM_STATE_ABOVE,
    Atom_NET_WM_WINDOW_OPACITY,
    Atom_NET_WORKAREA,
    Atom_NET_SUPPORTING_WM_CHECK,
    Atom_CLIPBOARD,
    Atom_TARGETS,
    Atom_CORVANE_CLASS,
    Atom_CORVANE_MESSAGE,
    Atom_CORVANE_SELECTION,
    Atom_INCR,
    Atom_WM_STATE,
    Atom_NET_CLIENT_LIST,
    Atom_TEXT_PLAIN_UTF8,
    Atom_WM_CLASS,
    ATOM_COUNT
};

class X11Backend final : public Backend {
public:
    X11Backend() = default;
    ~X11Backend() override;
    X11Backend(const X11Backend&) = delete;
    X11Backend& operator=(const X11Backend&) = delete;

    bool open(const std::string& display_name);

    int event_fd() const override;
    void events_read() override;
    bool events_buffered() override;

    bool window_created(WindowRecord& record) override;
    void window_destroyed(WindowRecord& record) override;
    void window_geometry_changed(WindowRecord& record) override;
    void window_visibility_changed(WindowRecord& record) override;
    void window_title_changed(WindowRecord& record) override;
    void window_opacity_changed(WindowRecord& record) override;
    void window_decorations_changed(WindowRecord& record) override;
    void window_raised(WindowRecord& record) override;
    void window_topmost_changed(WindowRecord& record) override;
    void surface_present(WindowRecord& record, const Rect& rect) override;
    std::unique_ptr<SurfaceStore> surface_store_create(Size capacity) override;
    void activation_changed(WindowRecord* record) override;
    void capture_changed(WindowRecord* record) override;
    void cursor_changed(CursorHandle cursor) override;
    void caret_changed() override;

    std::vector<Monitor> monitors() override;
    ScreenFacts screen_facts() override;
    DesktopSettings desktop_settings() override;
    void settings_change_announce() override;
    void window_shape_changed(WindowRecord& record) override;
    bool pointer_position(Point& out) override;
    bool pointer_warp(Point screen) override;

    bool key_send(std::uint32_t virtual_key, bool up) override;
    bool pointer_move_send(Point screen) override;
    bool button_send(int button, bool up) override;
    bool wheel_send(int notches, bool horizontal) override;

    bool foreign_is_valid(WindowHandle window) override;
    bool foreign_post(WindowHandle window, std::uint32_t message, WParam wparam, LParam lparam) override;
    void broadcast_post(std::uint32_t message, WParam wparam, LParam lparam) override;
    WindowHandle foreign_find(const char16_t* class_name, const char16_t* title) override;
    std::vector<WindowHandle> foreign_windows(WindowHandle parent) override;
    std::u16string foreign_text(WindowHandle window) override;
    std::u16string foreign_class(WindowHandle window) override;
    std::int32_t foreign_process_id(WindowHandle window) override;
    std::uint32_t capabilities() override; // x11_capabilities.cpp
    bool foreground_set(WindowHandle window) override;
    WindowHandle foreground_get() override;
    bool keystrokes_send(WindowHandle target, const std::vector<KeyInput>& keys) override;

    bool clipboard_set(const std::vector<ClipboardItem>& items) override;
    std::optional<std::string> clipboard_get(std::uint32_t format) override;
    bool clipboard_has(std::uint32_t format) override;
    std::vector<std::uint32_t> clipboard_formats() override;

    // The desktop's settings (x11_settings.cpp).
    std::uint32_t caret_blink_time() override;

    // The keyboard layout from the server's keymap (x11_keys.cpp).
    char32_t key_character(std::uint32_t virtual_key, const KeyModifiers& state) override;
    std::int16_t character_key(char32_t character) override;

    void drop_target_changed(WindowRecord& top_level, bool any) override;

    bool drag_source_begin(
        const std::vector<ClipboardItem>& items, const DragImage* image, std::uint32_t allowed) override;
    bool drag_source_move(Point screen, std::uint32_t key_state, std::uint32_t allowed) override;
    std::uint32_t drag_source_effect() override;
    std::uint32_t drag_source_drop() override;
    void drag_source_cancel() override;
    void drag_source_end() override;
    void window_icon_changed(WindowRecord& record) override;
    bool tray_icon_add(TrayIcon& icon) override;
    void tray_icon_changed(TrayIcon& icon) override;
    void tray_icon_remove(TrayIcon& icon) override;

private:
    void decorations_apply(::Window native, bool decorated);
    // Maps a withdrawn top-level window, shown or iconic (ICCCM's initial state in WM_HINTS).
    void withdrawn_map(::Window native, const WindowRecord& record, bool iconic);
    Atom atom(AtomIndex index) const { return m_atoms[index]; }
    // An atom by name, interned once.
    Atom atom_named(const char* name);
    // The atoms that TARGETS lists and drag type lists are read against.
    SelectionAtoms selection_atoms();
    WindowHandle handle_of(::Window native) const;
    bool window_manager_present();
    void input_method_open();
    void input_method_focus(::Window native, bool focused);
    void input_method_commit(XKeyEvent& event);
    void input_method_key_taken();
    void lock_state_read();
    // The modifier keys held as the server has them: from an event's state (as it stood before the
    // event), or read now.
    void modifiers_follow_server(unsigned int state);
    void modifiers_read();
    void event_handle(XEvent& event);
    void key_event(XKeyEvent& event);
    // The character a key press types (x11_keys.cpp): from the input method when the window has one,
    // else the key symbol's; 0 for none.
    char32_t key_event_character(XKeyEvent& event);
    void client_message(XClientMessageEvent& event);
    void focus_native(::Window native);
    // Whether the server shows the window (mapped, with all its ancestors).
    bool window_viewable(::Window native);
    Cursor cursor_for(int shape);
    void caret_draw();

    ::Window foreign_native(WindowHandle window) const;
    WindowHandle foreign_handle(::Window native) const;
    std::optional<std::string> property_text(::Window native, Atom property);
    bool is_framework_window(::Window native);
    std::vector<::Window> client_windows();
    bool send_client_message(::Window native, std::uint32_t message, WParam wparam, LParam lparam);
    bool focus_is_in(::Window native);

    // The clipboard (x11_clipboard.cpp).
    void selection_request(XSelectionRequestEvent& request);
    // Sends the next piece of an answer going out in increments once its requestor has deleted the one
    // before; true when the event belonged to such a transfer.
    bool increment_continue(const XPropertyEvent& event);
    // Whether a ConfigureNotify answers a request older than the window's last one (then the place it
    // tells of is no longer the window's).
    bool configure_outdated(const XConfigureEvent& event, bool decorated);
    Atom format_target(std::uint32_t format);
    // The targets under which items are offered, in their order.
    std::vector<Atom> targets_of(const std::vector<ClipboardItem>& items);
    // Converts a selection (None: CLIPBOARD) into a property of our selection window and waits for it:
    // for the owner's first answer at most `first_answer_ms`, then a second for each further piece.
    std::optional<std::string> selection_convert(
        Atom target, Atom selection = None, Time time = CurrentTime, int first_answer_ms = 1000);
    // Whether the clipboard's owner answers within the time (x11_clipboard_owner.cpp).
    bool clipboard_owner_answers(int timeout_ms) override;

    // Drags from other programs (x11_drop.cpp).
    bool xdnd_client_message(XClientMessageEvent& event);
    std::optional<std::string> xdnd_fetch(std::uint32_t format);
    // An XDND client message (format 32) to a window of any program.
    void xdnd_message_send(::Window to, const char* name, const std::array<long, 5>& data);
    // A property of atoms (at most 1024); empty when the window has none.
    std::vector<Atom> atom_list_property(::Window window, Atom property);

    // Our drags into other programs (x11_drag.cpp).
    bool xdnd_source_message(XClientMessageEvent& event);
    ::Window xdnd_aware_at(Point screen, int& version, bool& ours);
    void xdnd_source_send(const char* name, long l1, long l2, long l3, long l4);
    void xdnd_position_send();
    Atom xdnd_action_of(std::uint32_t effect) const;
    std::uint32_t xdnd_effect_of(Atom action) const;
    // Handles events until `done` holds or the time is up.
    bool events_until(const std::function<bool()>& done, int timeout_ms);

    // The notification area (x11_tray.cpp).
    bool tray_event(XEvent& event);
    void tray_icon_draw(::Window native);
    bool selection_is_ours();

    // Presenting (x11_present.cpp): whether the server shares memory with us (MIT-SHM).
    void present_open();
    bool m_has_shm = false;
    // Puts a part of the window's store on the screen without waiting; true when the server reads it
    // from shared memory (then a round trip must pass before the store is drawn into again).
    bool surface_put(WindowRecord& record, const Rect& rect);
    // The presents asked for while a batch of events is read (exposures, maps) are put together once
    // the batch is done, with one round trip for all: a window of many child windows is exposed piece
    // by piece, and a round trip for each piece is a visible wait on a slow link.
    void presents_flush();
    int m_events_reading = 0;
    std::map<WindowHandle, Rect> m_presents_pending;

    // The screen and the settings (x11_screen.cpp): RandR and property events mark what changed while
    // events are read; the windows hear of it once the batch is done.
    void screen_open();
    bool screen_event(XEvent& event);
    void screen_events_flush();
    std::optional<std::string> root_resources();
    ::Window xsettings_owner();
    std::optional<XSettings> xsettings_read();
    int m_randr_event_base = 0;
    bool m_has_shape = false;
    bool m_display_dirty = false;
    bool m_settings_dirty = false;
    ::Window m_xsettings_window = 0;
    // The monitors as last read from the server (three round trips and more), kept until RandR or the
    // window manager's work area says they changed: windows ask for them at every placement.
    std::optional<std::vector<Monitor>> m_monitors;

    Display* m_display = nullptr;
    int m_screen = 0;
    ::Window m_root = 0;
    Visual* m_visual = nullptr;
    int m_depth = 24;
    Colormap m_colormap = 0;
    GC m_gc = nullptr;
    Atom m_atoms[ATOM_COUNT] = {};
    bool m_has_fixes = false;
    bool m_has_randr = false;
    int m_fixes_event_base = 0;
    XIM m_input_method = nullptr;
    XIC m_input_context = nullptr;
    std::unordered_map<::Window, XIC> m_contexts;
    // Guards m_natives and the g_last_error sequences: posting threads read them (recursive, as the
    // foreign-window helpers call each other).
    mutable std::recursive_mutex m_table_lock;
    std::unordered_map<::Window, WindowHandle> m_natives;
    std::unordered_map<::Window, Rect> m_geometry;
    // The places asked of the server for a top-level window whose ConfigureNotify has not come yet,
    // oldest first. A window manager carries out each request some time after it is made: the notify of
    // an older one tells of a place the window has already been asked to leave.
    struct ConfiguresAsked {
        std::vector<Rect> waiting;
        // The place (when told) and size of the server's notify that answered one of them last, while
        // a window manager's own notify of the same request may follow.
        std::optional<Rect> server_answer;
        bool server_answer_placed = false;
    };
    std::unordered_map<::Window, ConfiguresAsked> m_configures_asked;
    // The top-level windows a window manager has put into a frame of its own: the place in their real
    // ConfigureNotify is the frame's, not the screen's.
    std::set<::Window> m_reparented;
    std::set<::Window> m_mapped;
    // The top-level windows out of the withdrawn state: mapped by us, shown or iconic, and not unmapped
    // by us since (a window manager knows only these), each with whether it was last asked to be iconic.
    std::map<::Window, bool> m_managed;
    ::Window m_pending_focus = 0;
    ::Window m_focus_native = 0; // the window this program last gave the server's focus
    // The key codes held down that came as VK_PACKET (keys whose symbol has no virtual key).
    std::set<unsigned int> m_packet_keys;
    std::map<int, Cursor> m_cursors;
    int m_cursor_shape = -1;
    struct {
        WindowHandle window {};
        Rect rect;
    } m_caret_drawn;
    ::Window m_selection_window = 0;
    std::vector<ClipboardItem> m_clipboard;
    // Answers too large for one request, on their way in increments (INCR).
    struct OutgoingIncrements {
        ::Window requestor = 0;
        Atom property = None;
        Atom target = None;
        std::string data;
        std::size_t sent = 0;
        std::size_t piece_bytes = 0;
        std::chrono::steady_clock::time_point last;
    };
    std::vector<OutgoingIncrements> m_increments;
    std::unordered_map<std::string, Atom> m_named_atoms;
    // The drag we are the source of.
    struct {
        bool active = false;
        std::vector<ClipboardItem> items;
        ::Window image = 0;
        Point hot_spot;
        ::Window target = 0; // the other program's XdndAware window under the pointer
        int version = 0;
        Point point;
        std::uint32_t key_state = 0;
        std::uint32_t allowed = 0;
        bool status_waiting = false; // a position went out and its status has not come back
        bool position_pending = false;
        bool accepted = false;
        Atom action = None;
        bool finished = false;
        bool finished_accepted = false;
        Atom finished_action = None;
    } m_drag;
    // The XDND drag over one of our windows.
    struct {
        ::Window source = 0;
        ::Window window = 0; // our top-level window the source talks to
        int version = 0;
        std::vector<Atom> types;
        std::vector<Atom> actions; // XdndActionList of the source
        bool entered = false; // the window system has been told of the drag
        Point point;
        std::uint32_t key_state = 0;
        std::uint32_t allowed = 0;
        Time time = CurrentTime;
    } m_xdnd;
};

} // namespace os::detail
