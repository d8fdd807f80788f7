#pragma once
// Window: the WindowBase that hosts controls. It keeps its controls in one list in attach order and on
// that list builds the keyboard focus among controls, the tab order, the default button, the mouse
// capture stack, hover tracking, the routing of keys, mouse buttons, the wheel and drops to the right
// control, painting of the controls, the 75 ms tick, the enabling of dependent controls and the exchange
// of control values with a SettingsArchive.
//
// The controls belong to whoever created them (the derived window's members); the window only links
// them. The many hooks below let an application window hear what its controls do: a hook answering a
// bool is asked before the control acts (true stops it), one without a result is told afterwards.
//
// Layers built above this one reach the window through virtual operations with safe defaults: the row
// layout (layout_rows), popup menus (popup_menu_track), message boxes (control_message_show) and the
// spell check of help texts.

#include "framework/controls/control.h"
#include "framework/controls/row_layout.h"
#include "framework/window/window_base.h"

#include <memory>
#include <unordered_set>
#include <vector>

class SettingsArchive;
class MenuOption;
class DibBitmap;

// A picture across the top of the client area: its image (whose natural size gives the ratio), the
// rectangle it was last drawn in, and its top and bottom row.
struct HeaderPicture {
    HeaderPicture();
    ~HeaderPicture();
    std::unique_ptr<DibBitmap> image;
    Rect rect { 0, 0, 0, 0 };
    int32_t top = 0;
    int32_t bottom = 0;
};

inline constexpr int32_t COMMAND_FOCUS_NEXT = 11128;
inline constexpr int32_t COMMAND_FOCUS_PREVIOUS = 11129;
inline constexpr int32_t COMMAND_DEFAULT_BUTTON = 11195;
inline constexpr int32_t COMMAND_CONSUMED_NOTHING = 11229;
inline constexpr int32_t COMMAND_FOCUS_RESTORE = 11533;
inline constexpr int32_t COMMAND_POINTER_REEVALUATE = 11550;
inline constexpr uint32_t CONTROL_TICK_MS = 75;

// Flags of Window::state_exchange.
inline constexpr uint32_t STATE_SKIP_OPTIONS = 0x1;
inline constexpr uint32_t STATE_SKIP_POSITION = 0x2;
inline constexpr uint32_t STATE_SKIP_CONTROLS = 0x4;
inline constexpr uint32_t STATE_POSITIONED = 0x8;
inline constexpr uint32_t STATE_CONTENTS = 0x20;

// Mouse event bits of the button routing (the low bits carry the key modifiers).
inline constexpr uint32_t MOUSE_EVENT_RIGHT = 0x10;
inline constexpr uint32_t MOUSE_EVENT_MIDDLE = 0x100;
inline constexpr uint32_t MOUSE_EVENT_RELEASED = 0x20;
inline constexpr uint32_t MOUSE_EVENT_CLICK = 0x40;
inline constexpr uint32_t MOUSE_EVENT_DOUBLE = 0x80;

class Window : public WindowBase {
public:
    Window();
    ~Window() override;

    // ---- Control list ----
    void control_attach(Control* control);
    void control_detach(Control* control);
    bool control_owns(const Control* control) const;
    Control* first_control_get() const { return m_first; }
    Control* last_control_get() const { return m_last; }
    std::vector<Control*> controls_get() const;
    // The controls as the pointer meets them: the popup control first, then the others in order.
    std::vector<Control*> controls_pointer_order() const;
    // The innermost shown control under a point of the client area (the one a click there is meant
    // for), null when there is none.
    Control* control_at(Point point) const;
    void controls_release();
    // For the destructors of windows that own their controls: the controls leave the window, then a
    // window still open is closed at once.
    void controls_release_and_close();
    void controls_show(bool show);
    void release_on_close_set(bool on) { m_release_on_close = on; }

    // ---- Focus ----
    Control* focus_control_get() const { return m_focus; }
    Control* remembered_focus_get() const { return m_remembered; }
    Control* capture_control_get() const { return m_capture; }
    bool focus_set(Control* control, bool notify);
    void focus_clear(bool notify);
    void focus_drop(Control* control);
    void focus_move(bool forward);
    void focus_remember(Control* control) { m_remembered = control; }
    void focus_restore();
    void initial_focus_set(Control* control) { m_initial_focus = control; }
    // The control that lies over the others while it is open (a list dropped from a control): it is
    // painted after them and offered the pointer before them.
    void popup_control_set(Control* control) { m_popup = control; }
    Control* popup_control_get() const { return m_popup; }
    Control* default_button_get() const;
    bool default_button_press();
    uint32_t mnemonic_modifiers_get() const { return m_mnemonic_modifiers; }
    void mnemonic_modifiers_set(uint32_t modifiers) { m_mnemonic_modifiers = modifiers; }
    // Alt with an underlined letter presses its control as well (for a window without a menu bar).
    void mnemonic_alt_set(bool on) { m_mnemonic_alt = on; }

    // ---- Capture, hover, ticks ----
    void capture_push(Control* control);
    void capture_pop();
    void controls_hover_reset();
    void hover_add(Control* control) { m_hover.insert(control); }
    void hover_remove(Control* control) { m_hover.erase(control); }
    void tick_add(Control* control);
    void tick_remove(Control* control);
    void ticks_stop();
    void ticks_start();
    bool ticks_running() const { return m_ticks_running; }
    // One tick of timer 11114: every ticking control hears it.
    void controls_tick();

    // ---- Commands in progress ----
    bool command_begin(int32_t id, uint32_t flags);
    void command_end(int32_t id);
    int32_t tracked_command_get() const { return m_tracked_command; }

    // ---- Value exchange ----
    void controls_exchange(SettingsArchive& archive);
    void contents_exchange(SettingsArchive& archive, int32_t group);

    // ---- Header picture and state files ----
    HeaderPicture* header_picture_create();
    // Loads the program's BINARY resource of that id; none (and no header picture) for an id of 0 or
    // less or when it cannot be read.
    HeaderPicture* header_picture_load(int32_t resource_id);
    HeaderPicture* header_picture_get() const { return m_header.get(); }
    // Loads or saves the window's state as an XML file (flags: STATE_...); nothing for an empty path or
    // a file that cannot be opened.
    void state_file_exchange(const String& path, bool load, uint32_t flags);

    // ---- Gaps and padding ----
    // The window gap in pixels: max(1, ceil(control font pixels x GapFactor x 1.2)).
    int32_t gap_get() const;
    // The padding of a control and of a control hosted in its own unclipped window.
    virtual int32_t control_padding_get() const { return m_control_padding; }
    virtual int32_t unclipped_padding_get() const { return m_unclipped_padding; }
    void control_padding_set(int32_t pixels) { m_control_padding = pixels; }
    // The point size at which the control's text fits the width; 0 keeps the size (the row layout
    // engine measures it).
    virtual double font_size_fit(Control&, int32_t) { return 0; }
    void relayout();
    // A rectangle in the window's unscaled layout units to window pixels: the origin shift, then the
    // canvas scale.
    Rect rect_to_window(const Rect& rect) const;

    // ---- Key and mouse helpers ----
    bool control_key_handle(Control* control, int32_t key, uint32_t modifiers);
    // A right click on a control that its own click handling left alone: focus, then the context menu.
    bool right_click_route(Control* control, int32_t x, int32_t y);
    bool mouse_move_route(int32_t x, int32_t y, uint32_t modifiers);
    bool mouse_button_route(int32_t x, int32_t y, uint32_t event) override;
    bool wheel_route(Point point, double delta, bool horizontal, uint32_t modifiers);

    // ---- Overrides of WindowBase ----
    bool command(int32_t id, os::LParam argument) override;
    bool key_char(int32_t key, uint32_t modifiers) override;
    bool focus_take() override;
    void close_prepare() override;
    void closing_done() override;
    bool keyboard_hook_wanted() const override { return true; }
    void activate_on_open() override;
    void controls_enable_update() override;
    void transients_close() override;
    void hover_clear() override;
    void paint(Canvas& canvas, const Rect& area) override;
    void broadcast(os::WParam code, os::LParam argument) override;
    void minimized_changed(bool minimized, uint32_t flags) override;
    bool suspend_refuse() override { return is_busy(); }
    void settings_changed() override;
    void moved() override;
    void mouse_move(int32_t x, int32_t y, uint32_t flags) override;
    void mouse_leave() override;
    void text_entries_collect(std::vector<String>& list) override;
    void content_rect_adjust(os::Rect& rect) override;
    void refresh() override;
    int32_t cursor_update(os::Point point) override;
    void position_restore_request() override;
    bool focus_notify(bool gained, os::WindowHandle other) override;
    void mouse_button(MouseButton button, bool down, os::Point point, uint32_t flags) override;
    void wheel_vertical(int32_t notches, os::Point point, uint32_t flags) override;
    void wheel_horizontal(int32_t notches, os::Point point, uint32_t flags) override;

    // ---- Operations added by the control host ----
    virtual bool is_busy() const { return m_tracked_command != COMMAND_NONE && (m_tracked_flags & 1); }
    virtual Control* control_find(const String& name);
    virtual void controls_paint(Canvas& canvas);
    virtual bool control_focus(Control* control);
    virtual bool button_pressed(Control*) { return false; }
    virtual void button_down(Control*) { }
    virtual void button_up(Control*) { }
    virtual void checkbox_changed(Control*, bool) { }
    virtual void dropdown_list_shown(Control*, bool) { }
    virtual bool dropdown_choice_changing(Control*, int32_t) { return false; }
    virtual void dropdown_choice_changed(Control*, int32_t) { }
    virtual bool control_command(Control*, int32_t) { return false; }
    virtual void control_error_report(
        Control* control, const String& message, const String& details, int32_t icon);
    virtual void control_error_report_wide(
        Control* control, const String& message, const String& details, int32_t icon);
    // A control's drag over it (the window's own drag_over of a drop stays as the window base has it).
    using WindowBase::drag_over;
    virtual bool drag_over(Control*, DropInfo&) { return false; }
    virtual bool tree_drop_before(Control*, DropInfo&) { return false; }
    virtual bool tree_drop_after(Control*, DropInfo&) { return false; }
    virtual bool files_drop_before(Control*, DropInfo&, const std::vector<String>&) { return false; }
    virtual bool folders_drop_before(Control*, DropInfo&, const std::vector<String>&) { return false; }
    virtual bool files_drop_after(Control*, DropInfo&, const std::vector<String>&) { return false; }
    virtual bool folders_drop_after(Control*, DropInfo&, const std::vector<String>&) { return false; }
    virtual bool data_drop_before(Control*, DropInfo&, const String&, int32_t) { return false; }
    virtual bool data_drop_after(Control*, DropInfo&, const String&, int32_t) { return false; }
    virtual bool control_clicked(Control*, int32_t, uint32_t) { return false; }
    virtual void control_focus_changing(Control*, bool) { }
    virtual void control_focus_changed(Control*, bool) { }
    virtual bool control_key(Control*, int32_t, uint32_t) { return false; }
    virtual bool left_down_filter(Control*, int32_t, int32_t, uint32_t) { return false; }
    virtual bool left_up_filter(Control*, int32_t, int32_t, uint32_t) { return false; }
    virtual bool left_click_filter(Control*, int32_t, int32_t, uint32_t) { return false; }
    virtual bool left_double_click_filter(Control*, int32_t, int32_t, uint32_t) { return false; }
    virtual bool context_menu_opening(Control*, Menu&, Point) { return false; }
    virtual void context_menu_filled(Control*, Menu&) { }
    virtual bool middle_down_filter(Control*, int32_t, int32_t, uint32_t) { return false; }
    virtual bool middle_up_filter(Control*, int32_t, int32_t, uint32_t) { return false; }
    virtual bool middle_click_filter(Control*, int32_t, int32_t, uint32_t) { return false; }
    virtual bool middle_double_click_filter(Control*, int32_t, int32_t, uint32_t) { return false; }
    virtual bool right_down_filter(Control*, int32_t, int32_t, uint32_t) { return false; }
    virtual bool right_up_filter(Control*, int32_t, int32_t, uint32_t) { return false; }
    virtual bool right_click_filter(Control*, int32_t, int32_t, uint32_t) { return false; }
    virtual bool right_double_click_filter(Control*, int32_t, int32_t, uint32_t) { return false; }
    virtual void editbox_changing(Control*) { }
    virtual void editbox_changed(Control*) { }
    // The whole window state in the sections "Window", "Controls" and "States" (flags STATE_...).
    virtual void state_exchange(SettingsArchive& archive, uint32_t flags);
    virtual bool control_help(Control*, const String& help_file, const String& topic);
    virtual void help_text_append(String&) { }
    virtual void radio_changed(Control*, int32_t) { controls_enable_update(); }
    virtual void control_update(Control* control);
    virtual void controls_remeasure();
    virtual bool balloon_request_filter(Control*) { return false; }

    // Hooks of the control classes built on the root: buttons, drawers, pickers, editboxes, lists,
    // tables, trees and panels. Queries answer false (go on) unless noted; notifications do nothing.
    virtual bool drawer_page_changing(Control*, int32_t, int32_t) { return false; }
    virtual void drawer_page_changed(Control*, int32_t, Control*) { }
    virtual void color_control_changed(Control*) { }
    virtual bool picker_value_changing(Control*, const Var&, const Var&, uint32_t) { return false; }
    virtual void picker_value_changed(Control*, const Var&, const Var&, uint32_t) { }
    virtual bool picker_text_changing(Control*, const String&) { return false; }
    virtual bool picker_text_changed(Control*, const String&) { return false; }
    virtual bool editbox_width_restoring(Control*) { return false; }
    virtual bool caret_moving(Control*, int32_t&) { return false; }
    virtual void caret_moved(Control*) { }
    virtual void control_scrolled(Control*) { }
    virtual void editbox_selection_changed(Control*) { }
    virtual void list_menu_begin(Control*) { }
    virtual void list_menu_middle(Control*) { }
    virtual void list_menu_end(Control*) { }
    virtual bool list_entry_deleting(Control*, int32_t) { return false; }
    virtual void list_entry_deleted(Control*, int32_t) { }
    virtual bool list_entry_renaming(Control*, int32_t) { return false; }
    virtual void list_rename_started(Control*, int32_t) { }
    virtual bool list_rename_ending(Control*, int32_t, const String&, bool, bool&) { return false; }
    virtual void list_entry_renamed(Control*, int32_t, bool) { }
    virtual bool list_entry_inserting(Control*, int32_t) { return false; }
    virtual bool list_entry_moving(Control*, int32_t, int32_t) { return false; }
    virtual void list_entry_inserted(Control*, int32_t) { }
    virtual void list_selection_changing(Control*, int32_t) { }
    virtual bool list_notification(Control*, int32_t) { return false; }
    virtual void path_field_filter(Control*, String&) { }
    virtual bool splitter_moving(Control*, double, int32_t, int32_t) { return false; }
    virtual void table_cell_button_clicked(Control*, Control*, int32_t, int32_t) { }
    virtual bool table_cell_clicked(Control*, int32_t, int32_t, Point) { return false; }
    virtual void table_cell_committed(Control*, int32_t, int32_t, const String&) { }
    virtual bool table_cell_changing(Control*, int32_t, int32_t, int32_t) { return false; }
    virtual void table_cell_changed(Control*, int32_t, int32_t, int32_t) { }
    virtual void table_cell_value_changed(Control*, Control*, int32_t, int32_t) { }
    virtual void table_header_clicked(Control*, Control*, int32_t) { }
    virtual void table_choice_changing(Control*, Control*, int32_t) { }
    virtual void table_choice_changed(Control*, Control*, int32_t) { }
    virtual void table_cell_list_shown(Control*, Control*, bool, int32_t, int32_t) { }
    virtual void table_menu_cells(Control*) { }
    virtual void table_menu_rows(Control*) { }
    virtual void table_menu_options(Control*) { }
    virtual void table_menu_end(Control*) { }
    virtual bool table_csv_write(Control*, uint32_t&, int32_t&, char, const String&) { return false; }
    virtual bool table_rows_deleting(Control*, int32_t, int32_t) { return false; }
    virtual bool table_row_inserting(Control*, int32_t) { return false; }
    virtual void table_row_inserted(Control*, int32_t, int32_t) { }
    virtual void table_rows_deleted(Control*, int32_t, int32_t) { }
    virtual bool table_mouse(Control*, int32_t, int32_t) { return false; }
    virtual void table_editor_changing(Control*, Control*) { }
    virtual void table_editor_changed(Control*, Control*) { }
    virtual bool table_cell_image_clicked(Control*, int32_t, int32_t) { return false; }
    virtual void table_cell_radio_changed(Control*, Control*, int32_t, int32_t) { }
    virtual bool table_row_appending(Control*) { return false; }
    virtual void table_row_appended(Control*, int32_t) { }
    virtual bool table_import_beginning(Control*) { return false; }
    virtual bool table_import_file(Control*, const String&, int64_t, int32_t, int32_t) { return false; }
    virtual bool table_import_starting(Control*) { return false; }
    virtual void table_import_done(Control*) { }
    virtual bool table_selection_changed(Control*, int32_t, int32_t, bool) { return false; }
    virtual bool table_range_selecting(int32_t&, int32_t&) { return false; }
    virtual void table_range_selected(int32_t, int32_t) { }
    virtual bool table_row_count_changing(Control*, int32_t) { return false; }
    virtual void table_row_count_changed(Control*, int32_t) { }
    virtual void table_sorted(Control*) { }
    virtual bool table_rows_moving(Control*, int32_t, int32_t) { return false; }
    virtual void table_rows_moved(Control*, int32_t, int32_t) { }
    virtual void static_text_clicked(Control*, int32_t, int32_t, uint32_t) { }
    virtual void tree_menu_begin(Control*, void*, Menu&) { }
    virtual bool tree_branch_deleting(Control*, void*) { return false; }
    virtual void tree_branch_deleted(Control*, const String&) { }
    virtual bool tree_drag_beginning(Control*, void*) { return false; }
    virtual bool tree_branch_dropping(Control*, DropInfo&, uint32_t, const String&, const String&)
    {
        return false;
    }
    virtual void tree_branch_dropped(Control*, DropInfo&, uint32_t, const String&, const String&) { }
    virtual void tree_rename_started(Control*, Control*) { }
    virtual bool tree_branch_created(Control*, void*, bool) { return false; }
    virtual bool tree_branch_added(Control*, void*) { return false; }
    virtual bool tree_branch_renaming(void*, const String&) { return false; }
    virtual void tree_branch_renamed(void*, const String&) { }
    virtual void tree_menu_branch_options(Control*, Menu&) { }
    virtual void tree_menu_tree_options(Control*, Menu&) { }
    virtual void tree_menu_branch_tools(Control*, void*, Menu&) { }
    virtual void tree_menu_tree_tools(Control*, Menu&) { }
    virtual bool tree_menu_wanted(Control*) { return false; }
    virtual bool tree_menu_filled(Control*) { return false; }
    virtual bool panel_page_changing(Control*, int32_t, uint32_t) { return true; } // false keeps the page
    virtual void panel_page_changed(Control*, int32_t, uint32_t) { }
    virtual void tree_pasted(Control*, void*) { }
    virtual bool tree_middle_click(Control*, int32_t, int32_t, uint32_t, void*) { return false; }
    virtual void tree_printing(Control*) { }
    virtual bool tree_branch_selecting(Control*, void*, uint32_t&) { return true; } // false refuses
    virtual bool tree_event_query(Control*, int32_t, void*, uint32_t) { return true; } // false refuses
    virtual bool tree_event_notify(Control*, int32_t, void*, uint32_t) { return false; }

    // ---- Drops: offered to the visible controls under the drop point ----
    bool tree_drop_route(DropInfo& drop);
    bool files_drop_route(DropInfo& drop, const std::vector<String>& paths, bool wide, Control* drag_source);
    bool data_drop_route(DropInfo& drop, const String& text, const String& text_wide);

    // ---- Error messages about a control ----
    void control_error_show(Control* control, int32_t icon, const String& message, const String& details);
    void control_error_show_default(Control* control, const String& message, const String& details);
    void control_error_showf(Control* control, const char* format, ...);

    // ---- Seams to parts built above the control host (safe defaults) ----
    // The window's own options and its position under "WindowPosition" (the placement part).
    virtual void window_options_exchange(SettingsArchive&) { }
    virtual void window_position_exchange(SettingsArchive&) { }
    // Tracks a popup menu opened at a point of the window (a control's context menu) in the popup
    // menu window; answers the chosen option or null when the menu was closed without a choice.
    virtual const MenuOption* popup_menu_track(Menu& menu, Point point, Point second, uint32_t flags);
    // Whether a popup menu window is open anywhere.
    virtual bool popup_menu_is_open() const;
    // Shows a message about a control in a message window (error_box.cpp): with flags 0 the message
    // under the caption given second; otherwise a UTF-16 error report (message, details) under "Error"
    // with those message-window flags. Answers the answer chosen.
    virtual int32_t control_message_show(
        Control* control, const String& message, const String& second, int32_t icon, uint32_t flags);
    // The window's own icon for error messages.
    virtual int32_t window_icon_get() const { return 0; }
    // Opens or closes the unclipped window that hosts a control; false when none can be made.
    virtual bool unclipped_window_set(Control& control, bool show, os::WindowHandle native);
    // Checks the spelling of every balloon-help text (the debug window asks); needs the spelling engine.
    virtual void help_texts_spell_check() { }
    // The debug window (Ctrl+Alt+G).
    virtual void debug_window_show();
    // ---- Lists and trees: drags that a control offered through drag_watch (the data is the control) ----
    void drag_begin(int32_t x, int32_t y, int32_t button, void* data) override;

    // ---- Balloon help window ----
    // Shakes a visible control by random offsets within 0.3 control-font sizes every 20 ms for the
    // time given, then puts it back (an attention effect).
    void control_shake(Control* control, int32_t milliseconds);

    // ---- Row layout (row_layout.cpp) ----
    // The engine: pours the list into rows that fill the rectangle (flags ARRANGE_...); answers the
    // content height, or -1 without a handle, while closing, for an empty list or a rectangle narrower
    // than one pixel.
    int32_t arrange_rows(uint32_t flags, const ControlPositionList& list, const Rect& rect);
    int32_t controls_arrange(uint32_t flags, const ControlPositionList& list, const Rect& rect);
    // The least width the list's rows need so that no control is cut (Control::width_minimum_get).
    int32_t arrange_width_least(uint32_t flags, const ControlPositionList& list);
    // The engine on the client area less the margins and the header picture; fits the window height
    // to the content with ARRANGE_GROW_WINDOW or ARRANGE_FIT_WINDOW, and with either widens a window
    // narrower than the least width of its content (within the work area).
    int32_t arrange_in_window(uint32_t flags, const ControlPositionList& list);
    // arrange_in_window, once at a time: a layout asked for during it follows it.
    int32_t rows_arrange_whole(uint32_t flags, const ControlPositionList& list);
    // arrange_in_window on a list the window keeps for its later layout passes.
    int32_t controls_arrange_list(uint32_t flags, const ControlPositionList& list);
    int32_t control_row_arrange(uint32_t flags, std::initializer_list<ControlPosition> entries);
    // A control asks to be laid out again: the kept list is arranged anew.
    virtual void layout_rows();
    // The window's layout pass arranges the kept list too.
    void layout() override;

    // ---- The debug window (debug_window.cpp) ----
    // The details it shows: the program, the process, the focus control, the screen and the framework's
    // measures, the standard window sizes, the system and the libraries, then the window's own lines.
    String debug_info_get();
    // Carries out an answer of the debug window (DEBUG_ANSWER_*); false for any other.
    bool debug_answer_run(int32_t answer);

protected:
    ControlPositionList m_row_list;
    uint32_t m_row_flags = 0;

private:
    void control_fields_reset();
    bool input_ready() const;
    bool per_control_dispatch(Control* control, int32_t x, int32_t y, uint32_t event);

    Control* m_first = nullptr;
    Control* m_last = nullptr;
    Control* m_focus = nullptr;
    Control* m_capture = nullptr;
    Control* m_remembered = nullptr;
    Control* m_popup = nullptr;
    Control* m_initial_focus = nullptr;
    Control* m_status_bar = nullptr;
    uint32_t m_mnemonic_modifiers = 2;
    bool m_mnemonic_alt = false;
    std::vector<Control*> m_ticks;
    std::vector<Control*> m_capture_stack;
    int32_t m_tracked_command = COMMAND_NONE;
    uint32_t m_tracked_flags = 0;
    bool m_release_on_close = false;
    bool m_layout_guard = false;
    // The rows are being arranged; a control asked for another pass meanwhile.
    bool m_rows_arranging = false;
    bool m_rows_again = false;
    bool m_ticks_running = false;
    bool m_ticks_paused = false;
    std::unordered_set<Control*> m_hover;
    std::unique_ptr<HeaderPicture> m_header;
    int32_t m_control_padding = 1;
    int32_t m_unclipped_padding = 1;

    // ---- The window's own scroll bars (scrollbar_window.cpp) ----
public:
    // The horizontal bar along the bottom edge and the vertical bar along the right edge; null while
    // the window has none.
    class ScrollbarControl* scrollbar_horizontal_get() const { return m_scrollbar_h.bar; }
    class ScrollbarControl* scrollbar_vertical_get() const { return m_scrollbar_v.bar; }
    // Gives the window its own bar (created, owned, attached and shown) or takes it away; answers the bar.
    class ScrollbarControl* scrollbar_horizontal_set(bool on);
    class ScrollbarControl* scrollbar_vertical_set(bool on);
    // Uses a bar that belongs to someone else (null: none); the window attaches it but never deletes it.
    void scrollbar_horizontal_borrow(class ScrollbarControl* bar);
    void scrollbar_vertical_borrow(class ScrollbarControl* bar);
    void scrollbars_place(const os::Rect& rect) override;
    // Takes the shown bars' thickness off the right and the bottom of a rectangle.
    void scrollbars_exclude(os::Rect& rect) const;
    // A scroll bar of the window or of a control changed its value (after the parent control heard
    // it), and a press or drag on a scroll bar ended.
    virtual void scrollbar_changed(class ScrollbarControl*, int32_t) { }
    virtual void scrolling_ended(class ScrollbarControl*) { }

private:
    struct ScrollbarHolder {
        class ScrollbarControl* bar = nullptr;
        bool owned = true;
        ScrollbarHolder() = default;
        ScrollbarHolder(const ScrollbarHolder&) = delete;
        ScrollbarHolder& operator=(const ScrollbarHolder&) = delete;
        ~ScrollbarHolder() { release(); }
        // Detaches the bar from its window and deletes it when owned; the holder is then empty.
        void release();
    };
    ScrollbarControl* scrollbar_install(
        ScrollbarHolder& holder, class ScrollbarControl* bar, bool owned, bool vertical);
    ScrollbarHolder m_scrollbar_h;
    ScrollbarHolder m_scrollbar_v;
};
