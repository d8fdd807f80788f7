#pragma once
// Control: the base of every control drawn by the framework inside a Window. A control keeps its
// bounds, its 64-bit state word, its colour ids, font adjustments, name (its settings key), default
// value, dependency on another control and its subcontrols; the window hands it mouse, keyboard,
// paint and tick events through the virtual operations below, whose defaults do nothing or answer
// "not handled" so that the window's own handling applies.
//
// Notifications walk up: a control tells itself, then each parent control (the child_ operations),
// then a hook of its Window. An operation named with a present participle (changing, deleting) is a
// query: true refuses or consumes.
//
// Life: a control is constructed unattached; Control::window_set attaches it to a window, detach (or
// destruction) takes it out again. Code that keeps a control pointer across a user action tests
// Control::is_valid, which never reads the memory of a destroyed control.

#include "framework/containers/deque.h"
#include "framework/core/geometry.h"
#include "framework/core/string.h"
#include "framework/core/var.h"
#include "framework/drawing/color.h"
#include "framework/drawing/font_spec.h"
#include "framework/os/types.h"
#include "framework/window/menu.h"

#include <cstdint>
#include <vector>

class Canvas;
class Region;
class SettingsArchive;
struct Surface;
class Window;
struct DropInfo;
class DibBitmap;
class DragDataObject;
struct BalloonHelpRequest;

// Type codes (set by the class constructor, never changed).
enum ControlType : int32_t {
    CONTROL_TYPE_PLAIN = 0,
    CONTROL_TYPE_BUTTON = 1,
    CONTROL_TYPE_CHECKBOX = 2,
    CONTROL_TYPE_RADIO = 3,
    CONTROL_TYPE_EDITBOX = 4,
    CONTROL_TYPE_LISTBOX = 5,
    CONTROL_TYPE_COMBOBOX = 6,
    CONTROL_TYPE_SCROLLBAR = 7,
    CONTROL_TYPE_STATIC_EDITBOX = 8,
    CONTROL_TYPE_TABLE = 9,
    CONTROL_TYPE_DRAWER = 10,
    CONTROL_TYPE_PANEL = 11,
    CONTROL_TYPE_SPLITTER = 12,
    CONTROL_TYPE_WINDOWED = 14,
    CONTROL_TYPE_TREE = 15,
    CONTROL_TYPE_SPLIT_PANEL = 16,
    CONTROL_TYPE_GROUPBOX = 17,
    CONTROL_TYPE_SPLIT_PANEL_B = 18,
    CONTROL_TYPE_COLOR = 19,
    CONTROL_TYPE_RENDITION = 20,
    CONTROL_TYPE_GLYPH_COMBOBOX = 23,
    CONTROL_TYPE_IMAGE = 26,
    CONTROL_TYPE_BUTTON_DRAWER = 28,
    CONTROL_TYPE_LIST_HOST = 30,
    CONTROL_TYPE_TEXTURE = 34,
    CONTROL_TYPE_DIVIDER = 36,
    CONTROL_TYPE_RICH_EDIT = 37,
    CONTROL_TYPE_TEXT_STRIP = 38,
};

// Dependency kinds: which earlier control (or named or parent control) enables this one.
enum ControlDependency : int32_t {
    DEPEND_NONE = 0,
    DEPEND_CHECKBOX = 2,
    DEPEND_RADIO = 3,
    DEPEND_EDITBOX = 4,
    DEPEND_COMBOBOX = 6,
    DEPEND_PARENT = 33,
    DEPEND_NAMED = 35,
};

// Bits of the state word.
namespace control_state {
inline constexpr uint64_t bit(int n)
{
    return uint64_t(1) << n;
}
inline constexpr uint64_t DISABLED = bit(0);
inline constexpr uint64_t SHOWN = bit(1);
inline constexpr uint64_t HIDDEN = bit(2);
inline constexpr uint64_t NEVER_SHOWN = bit(3);
inline constexpr uint64_t NOT_TAB_STOP = bit(4);
inline constexpr uint64_t TRANSPARENT = bit(5);
inline constexpr uint64_t VERTICAL = bit(6);
inline constexpr uint64_t HIGHLIGHTED = bit(7);
// Sliding its subcontrols (children_slide): they show only inside it meanwhile.
inline constexpr uint64_t SLIDING = bit(8);
inline constexpr uint64_t FOCUSED = bit(10);
inline constexpr uint64_t TICKING = bit(11);
inline constexpr uint64_t WHEEL_TILT_TO_SCROLLBARS = bit(12);
inline constexpr uint64_t NO_CLICK_FOCUS = bit(13);
inline constexpr uint64_t DOUBLE_CLICKS = bit(14);
inline constexpr uint64_t MARK_ON_BLUR = bit(15);
inline constexpr uint64_t MARKED = bit(16);
inline constexpr uint64_t OWNS_CARET = bit(17);
inline constexpr uint64_t BEING_FOCUSED = bit(18);
inline constexpr uint64_t NO_FONT_MENU = bit(19);
inline constexpr uint64_t REPAINT_ON_HOVER = bit(20);
inline constexpr uint64_t ALWAYS_ENABLED = bit(21);
inline constexpr uint64_t KEYS_TO_FOCUS_CHILD = bit(22);
inline constexpr uint64_t WIDTH_MAXIMUM = bit(23);
inline constexpr uint64_t MOUSE_INSIDE = bit(24);
inline constexpr uint64_t REMEMBERS_FOCUS_CHILD = bit(25);
inline constexpr uint64_t FONT_FITS_WIDTH = bit(26);
inline constexpr uint64_t BALLOON_ARMED = bit(27);
inline constexpr uint64_t NO_PARENT_MENU = bit(28);
inline constexpr uint64_t ACCEPTS_FILES = bit(29);
inline constexpr uint64_t PADDING_FIXED = bit(30);
inline constexpr uint64_t KEYS_TO_PARENT = bit(31);
inline constexpr uint64_t IGNORES_PARENT_EXTRAS = bit(32);
inline constexpr uint64_t HOLDS_CAPTURE = bit(33);
inline constexpr uint64_t LAYOUT_PENDING = bit(34);
inline constexpr uint64_t DRAWS_OUTSIDE = bit(35);
inline constexpr uint64_t FIXED_PITCH = bit(36);
inline constexpr uint64_t NO_OPTIONS_EXCHANGE = bit(37);
inline constexpr uint64_t OUTSIDE_FOCUS_CHAIN = bit(38);
inline constexpr uint64_t FOCUS_ROOT = bit(39);
inline constexpr uint64_t NO_HOTKEYS = bit(40);
inline constexpr uint64_t MENU_OPEN = bit(41);
inline constexpr uint64_t NO_FOCUS_LOOK = bit(42);
inline constexpr uint64_t FULL_COLOR_FACTOR = bit(43);
inline constexpr uint64_t OFFERS_DEFAULT_VALUE = bit(44);
inline constexpr uint64_t CENTERED_IN_ROW = bit(45);
inline constexpr uint64_t ROUND = bit(46);
inline constexpr uint64_t HIT_WHOLE_BOUNDS = bit(47);
inline constexpr uint64_t IGNORES_WHEEL = bit(48);
inline constexpr uint64_t CONTENTS_UTF8 = bit(49);
inline constexpr uint64_t KEPT_HIDDEN = bit(50);
inline constexpr uint64_t NOT_IN_TAB_ORDER = bit(51);
inline constexpr uint64_t FONT_STEP_ADJUSTABLE = bit(52);
inline constexpr uint64_t FONT_STEP_OWN = bit(53);
inline constexpr uint64_t CONTENTS_CHANGED = bit(54);
inline constexpr uint64_t NOT_DEPENDENCY_SOURCE = bit(55);
inline constexpr uint64_t FONT_FIXED = bit(56);
inline constexpr uint64_t DEPENDENCY_INVERTED = bit(57);
inline constexpr uint64_t BALLOON_ON_SYNTHETIC_MOVE = bit(58);
inline constexpr uint64_t IGNORES_POINTER = bit(59);
inline constexpr uint64_t UNCLIPPED = bit(60);
inline constexpr uint64_t NO_GROUP_EXCHANGE = bit(61);
inline constexpr uint64_t FORCED_HIDDEN = bit(62);
} // namespace control_state

// Control::font_changed flags.
inline constexpr int32_t FONT_CHANGED_FIT = 0x1; // the size was fitted to the control's width
inline constexpr int32_t FONT_CHANGED_RESOLUTION = 0x2; // the screen's resolution changed

// The five colour pairs a control keeps, by state.
enum ControlColorPair : int32_t {
    COLOR_PAIR_NORMAL = 0,
    COLOR_PAIR_DISABLED = 1,
    COLOR_PAIR_FOCUS = 2,
    COLOR_PAIR_HOT = 3,
    COLOR_PAIR_HIGHLIGHT = 4,
};

// Command ids the control root answers.
inline constexpr int32_t COMMAND_NONE = 11000;
inline constexpr int32_t COMMAND_CONTROL_MENU = 11082;
inline constexpr int32_t COMMAND_LOAD_DEFAULT_VALUE = 11154;
inline constexpr int32_t COMMAND_MENU_BUTTON = 11214;
inline constexpr int32_t COMMAND_CONTROL_IMAGE_COPY = 11312;
inline constexpr int32_t COMMAND_CONTROL_IMAGE_CAPTURE = 11372;
inline constexpr int32_t COMMAND_CONTROL_HELP = 11377;
inline constexpr int32_t COMMAND_FONT_SIZE_MENU = 11497;
inline constexpr int32_t COMMAND_FONT_STEP_FIRST = 12900; // step -2 ("Tiny")
inline constexpr int32_t COMMAND_FONT_STEP_NORMAL = 12902;
inline constexpr int32_t COMMAND_FONT_STEP_LAST = 12905; // step 3 ("Huge")

// Flags of Control::command_dispatch.
inline constexpr uint32_t COMMAND_TO_WINDOW = 0x1; // an unhandled command goes on to the window
inline constexpr uint32_t COMMAND_NO_WINDOW_FIRST = 0x2; // the window's control_command is not asked

// A point whose x is this stands for "no point given".
inline constexpr int32_t POINT_NONE = int32_t(0x80000000);
inline constexpr int32_t ITEM_VALUE_NONE = int32_t(0x80000000);
inline constexpr int32_t CONTROL_GROUP_ALL = int32_t(0x80000000);
inline const Rect EXTRA_RECT_NONE(int32_t(0x80000000), int32_t(0x80000000), 2147483647, 2147483647);

class Control {
public:
    static constexpr uint32_t LIVE_TAG = 0x4E97C25A;

    Control();
    Control(const Control& other);
    Control& operator=(const Control& other);
    virtual ~Control();

    // ---- Queries ----
    // True when the pointer names a live control (the registry holds it and its tag is intact).
    static bool is_valid(const Control* control);
    // True when the pointer names a live control that still carries the serial number.
    static bool is_same(const Control* control, int32_t serial);
    int32_t serial_get() const { return m_serial; }
    int32_t type_get() const { return m_type; }
    uint64_t state_get() const { return m_state; }
    bool state_has(uint64_t bits) const { return (m_state & bits) != 0; }
    void state_set(uint64_t bits, bool on) { m_state = on ? (m_state | bits) : (m_state & ~bits); }
    Window* window_get() const { return m_window; }
    Control* next_get() const { return m_next; }
    Control* previous_get() const { return m_previous; }
    const String& name_get() const { return m_name; }
    const Rect& bounds_get() const { return m_bounds; }
    const Rect& content_rect_get() const { return m_content_rect; }
    int32_t padding_get() const { return m_padding; }
    int32_t line_height_get() const { return m_line_height; }
    const Var& default_value_get() const { return m_default_value; }
    bool default_value_has() const { return m_default_value_set; }
    bool visible_get() const { return state_has(control_state::SHOWN) && !state_has(control_state::HIDDEN); }
    bool enabled_get() const { return !state_has(control_state::DISABLED); }
    bool usable_get() const { return visible_get() && enabled_get(); }
    bool has_focus() const { return state_has(control_state::FOCUSED); }
    bool is_default_button() const { return m_default_button; }
    void default_set(bool is_default) { m_default_button = is_default; }
    void type_set(int32_t type) { m_type = type; }
    void hot_mode_set(int32_t mode) { m_hot_mode = mode; }
    bool hot_get() const { return m_hot; }

    // ---- Dependencies ----
    int32_t dependency_kind_get() const { return m_dependency_kind; }
    int32_t dependency_value_get() const { return m_dependency_value; }
    const String& dependency_name_get() const { return m_dependency_name; }
    void dependency_set(int32_t kind, int32_t value = ITEM_VALUE_NONE)
    {
        m_dependency_kind = kind;
        m_dependency_value = value;
    }
    // A non-empty name makes the dependency kind 35, an empty one 0.
    void depend_name_set(const String& name);

    // ---- Groups ----
    void group_add(int32_t group);
    bool group_has(int32_t group) const;

    // ---- Subcontrols and parents ----
    void subcontrol_add(Control* child);
    void subcontrol_remove(Control* child);
    const std::vector<Control*>& subcontrols_get() const { return m_subcontrols; }
    Control* parent_control_get() const { return m_parent; }
    bool ancestor_is(const Control* control) const;
    bool descendant_is(const Control* control) const;
    bool subtree_contains(const Control* control) const { return control == this || descendant_is(control); }
    Control* top_control_get();
    // The lowest row of the control that shows: its bottom, or the bottom of a control that holds it
    // where that ends higher.
    int32_t bottom_shown_get() const;
    // The part of the bounds that shows: cut by every control that holds this one (child_clip_get).
    Rect shown_rect_get() const;
    // Whether no control that holds this one cuts the point away (the pointer reaches the control there).
    bool point_shown(int32_t x, int32_t y) const;
    Control* focus_child_get() const { return m_focus_child; }
    void focus_child_set(Control* child, bool take);
    void focus_child_clear(bool notify);

    // ---- Window ----
    // Attaches the control to a window (null detaches it).
    void window_set(Window* window);

    // ---- Value ----
    void setting_bind(const String& name, const Var& default_value);
    // The value goes into archives through the settings cipher (a secret never stored in clear).
    void contents_enciphered_set(bool on) { m_contents_enciphered = on; }
    bool contents_enciphered_get() const { return m_contents_enciphered; }
    bool options_exchange_named(SettingsArchive& archive, const String& name);
    bool contents_exchange_named(SettingsArchive& archive, const String& name);
    // Options of the control and every subcontrol, skipping subtrees with state bit 37.
    void options_broadcast(SettingsArchive& archive);
    bool options_exchange_key(SettingsArchive& archive, const String& key);

    // ---- Focus ----
    bool focus_set(bool take, bool notify);
    // Whether the window's focus control is this control or one of its containers up to its focus root.
    bool window_focus_holds() const;
    bool focus_chain_is() const;
    void mark_update(bool value);
    void click_focus_set(bool allowed, bool deep);
    void focus_pass_to(Control* control);
    void focus_release(bool notify);
    void tabstop_set(bool tab_stop);

    // ---- Showing, hiding, enabling, bounds ----
    void shown_set(bool show);
    void hidden_set(bool hide);
    void subcontrols_show(bool show);
    void enabled_set(bool enable);
    void rect_set(const Rect& rect);
    // Moves the bounds (and the subcontrols' bounds) by an offset.
    void move_by(int32_t dx, int32_t dy);
    // Slides the subcontrols over the bounds: direction 1 up, 2 right, 3 down, 4 left; arriving (from
    // outside to their place) or leaving (from their place to outside), eased at both ends. Controls that
    // leave are put back in their places afterwards, unpainted, for the caller to hide or replace.
    void children_slide(int32_t direction, int32_t duration_ms, bool arrive, Control* notify);
    // Hosts the control in its own unclipped window while it draws outside its parent's clip (a
    // native handle, when given, becomes that window's own); the window records it as its popup control.
    void unclipped_set(bool on, os::WindowHandle native = {});
    // Whether the control shows hot under the pointer.
    bool hot_test(Point point);
    void highlight_set(bool on, int32_t flags = 0);
    void hot_set(bool hot);
    void invalidate();

    // Bounds one row high (the preferred height for the screen width), and bounds in the window's
    // unscaled units converted first (false without a window).
    void rect_set_row(int32_t left, int32_t top, int32_t right);
    bool rect_set_converted(const Rect& rect);
    void relayout();
    void extent_reset(bool deep);
    // An extra rectangle of the extent, keyed by its owner, for the control and its subcontrols;
    // EXTRA_RECT_NONE removes the owner's rectangle.
    void extra_rect_set(const void* owner, const Rect& rect);
    Control* default_child_find();
    void subcontrols_link_deep();
    bool text_format_set(const char* format, ...);
    MenuOption* menu_value_option_add(const String& text, int32_t command, int32_t value, uint32_t flags);

    // ---- Ticks ----
    void tick_reasons_add(uint32_t bits);
    void tick_reason_clear(uint32_t bits);
    uint32_t tick_reasons_get() const { return m_tick_reasons; }
    void tick_start();
    void tick_stop();

    // ---- Notifications to parents and window ----
    void list_shown_notify(bool shown);
    bool choice_changing_notify(int32_t kind);
    void choice_changed_notify(int32_t kind);

    // ---- Error reports ----
    void error_report(const String& message, const String& details);
    void error_report_wide(int32_t icon, const String& message_wide);

    // ---- Keys, commands and the context menu ----
    void hotkey_add(int32_t key, uint32_t modifiers, int32_t command);
    int32_t hotkey_find(int32_t key, uint32_t modifiers) const;
    bool key_press(int32_t key, uint32_t modifiers);
    bool command_dispatch(int32_t id, uint32_t flags, Control* source = nullptr);
    bool window_command(int32_t id, Control* source = nullptr);
    Menu& menu_get() { return m_menu; }
    MenuOption* menu_option_add(const String& text, int32_t command, CommandImage* image, uint32_t flags);
    MenuOption* menu_keystroke_add(
        const String& text, int32_t key, int32_t modifiers, CommandImage* image, uint32_t flags);
    void menu_separator_add();
    bool context_menu_build(Menu& menu, int32_t request_flags, Point point);
    bool context_menu_show(Point point, Point second, uint32_t flags);
    void menu_choice_run(const MenuOption* option);
    int32_t menu_request_get() const { return m_menu_request; }
    void menu_anchor_set(int32_t anchor) { m_menu_anchor = anchor; }
    void no_capture_option_set(bool on) { m_no_capture_option = on; }
    void help_topic_set(const String& document, const String& topic);

    // ---- Colours (the five pairs of interface colour ids) ----
    void color_pair_set(ControlColorPair pair, int32_t background, int32_t text);
    int32_t color_id_get(ControlColorPair pair, bool text) const
    {
        return m_colors[pair * 2 + (text ? 1 : 0)];
    }
    // The pair in force for the current state: highlight, disabled, focus look, hot, normal.
    ControlColorPair state_pair_get() const;
    int32_t state_background_id_get() const { return color_id_get(state_pair_get(), false); }
    int32_t state_text_id_get() const { return color_id_get(state_pair_get(), true); }
    double color_factor_get() const;
    Surface* state_background_get() const;
    Color state_text_color_raw_get() const;
    Color state_text_color_get() const;
    Color background_color_get() const;
    Color text_color_get() const;
    bool hot_look_is() const;

    // ---- Fonts ----
    void font_standard_get(FontSpec& out) const;
    void font_spec_get(FontSpec& out) const;
    const FontSpec& font_get() const { return m_font; }
    void font_spec_set(const FontSpec& spec);
    void font_update();
    void font_fixed_set(bool fixed);
    // Shows the control in this face, size, bold, italics, underline and character set, whatever the
    // interface's font is (the size kept as a factor of the interface's size).
    void font_exact_set(const FontSpec& spec);
    void font_style_add(int32_t bits);
    void font_scale_set(double scale) { m_font_scale = scale; }
    void font_face_set(const String& face) { m_font_face = face; }
    bool font_size_set(double points);
    void heading_font_set();
    int32_t font_step_get() const { return m_font_step; }
    void font_step_set(int32_t step, bool refresh);
    void font_step_apply(int32_t step, bool refresh);
    Control* font_leader_get() const { return m_font_leader; }
    // Forms a font group: the leader and members follow the leader's step.
    static void group_make(Control* leader, const std::vector<Control*>& members);
    // Stores a character-set override; false when unchanged. The code page is worked out again.
    bool charset_override_set(int32_t charset);
    int32_t charset_get() const { return m_font.charset; }
    // DEFAULT_CHARSET (1) stands for the character set of the system's ANSI code page.
    int32_t charset_effective_get() const;
    bool charset_ansi_is() const { return charset_effective_get() == 0; }
    int32_t code_page_get();
    void font_copy(const Control* other);
    bool font_fit_is() const { return state_has(control_state::FONT_FITS_WIDTH); }
    void font_fit_width(bool refresh);
    // Adds the control's opaque area to the region the window background leaves unpainted.
    bool opaque_region_add(Region& region);

    // ---- Padding and layout ----
    void padding_fixed_set(bool fixed);
    void content_rect_set(const Rect& rect) { m_content_rect = rect; }
    int32_t content_width_get() const { return m_content_rect.right - m_content_rect.left + 1; }
    void transparent_set(bool transparent);
    Rect extent_rect_get();

    // ---- Virtual operations ----
    // Value and text.
    virtual void default_value_set(const Var& value);
    virtual void name_set(const String& name) { m_name = name; }
    virtual void value_get(Var& out);
    virtual bool value_set(const Var& value);
    virtual bool value_exchange(Var& value, bool store);
    virtual bool value_reset();
    virtual bool value_is_default();
    virtual String text_get() const { return String(); }
    virtual bool text_set(const char*) { return false; }
    virtual bool text_set_wide(const char16_t*) { return false; }
    virtual bool text_empty_is() const { return text_get().is_empty(); }
    virtual bool text_blank_is() const;
    virtual String tips_get() const { return m_balloon_text; }
    virtual bool text_equals(const String& text) const { return text_get() == text; }
    virtual bool text_equals_nocase(const String& text) const;
    virtual int32_t text_length_get() const { return text_get().length(); }
    virtual void clear() { }
    virtual bool history_is() const { return false; }
    virtual bool folder_container_is() const { return false; }
    virtual bool child_focus_show(Control* child) { return child && child->focus_request(true); }
    virtual int32_t child_window_id_get() const { return 0; }
    virtual void subcontrols_link() { }
    virtual void focus_frame_color_set(int32_t color) { m_focus_frame_color = color; }
    virtual Color disabled_text_color_get() const;
    virtual Color focus_text_color_get() const;
    virtual Color highlight_text_color_get() const;
    virtual Color highlight_background_color_get() const;
    virtual Surface* highlight_background_get() const;
    // Whether a check box or radio button is checked; the drop-down's current value (dependencies).
    virtual bool checked_is() const { return false; }
    virtual int32_t choice_value_get() const { return ITEM_VALUE_NONE; }
    // Options and contents through an archive.
    virtual bool options_exchange(SettingsArchive& archive);
    virtual bool contents_exchange(SettingsArchive& archive);
    virtual void contents_exchange_prepare() { }
    // Input: false means "not handled".
    virtual bool key_down(int32_t, uint32_t) { return false; }
    virtual bool hotkey_pressed(char) { return false; }
    virtual bool mouse_left_down(int32_t, int32_t, uint32_t) { return false; }
    virtual bool mouse_left_up(int32_t, int32_t, uint32_t) { return false; }
    virtual bool mouse_left_click(int32_t, int32_t, uint32_t) { return false; }
    virtual bool mouse_left_double_click(int32_t, int32_t, uint32_t) { return false; }
    virtual bool mouse_middle_down(int32_t, int32_t, uint32_t) { return false; }
    virtual bool mouse_middle_up(int32_t, int32_t, uint32_t) { return false; }
    virtual bool mouse_middle_click(int32_t, int32_t, uint32_t) { return false; }
    virtual bool mouse_middle_double_click(int32_t, int32_t, uint32_t) { return false; }
    virtual bool mouse_right_down(int32_t, int32_t, uint32_t) { return false; }
    virtual bool mouse_right_up(int32_t, int32_t, uint32_t) { return false; }
    virtual bool mouse_right_click(int32_t, int32_t, uint32_t) { return false; }
    virtual bool mouse_right_double_click(int32_t, int32_t, uint32_t) { return false; }
    // A button press or release outside the window while the control holds the capture.
    virtual void mouse_hover(int32_t, int32_t) { }
    // A click outside the window while the control holds the capture; passes to every subcontrol.
    virtual void broadcast(int32_t x, int32_t y);
    virtual void mouse_enter(int32_t, int32_t, uint32_t) { }
    virtual void mouse_leave() { }
    virtual bool mouse_move(int32_t, int32_t, uint32_t) { return false; }
    virtual bool wheel(int32_t, int32_t, double) { return false; }
    virtual bool wheel_handle(Point point, double delta);
    virtual bool hwheel_handle(Point point, double delta, uint32_t mods);
    virtual bool hwheel_to_scrollbar(Point point, double delta, uint32_t mods);
    virtual bool hwheel(int32_t, int32_t, double, uint32_t) { return false; }
    virtual bool hit_test(int32_t x, int32_t y);
    virtual bool point_test(int32_t x, int32_t y) { return hit_test(x, y); }
    // Where the child (a subcontrol, or a control it holds) shows and takes the pointer: false when this
    // control does not cut its children. A sliding control cuts them at its bounds; a control that
    // scrolls its children cuts them where they scroll.
    virtual bool child_clip_get(const Control* child, Rect& clip) const;
    // Whether the control scrolls the controls it holds now (a page taller than its room): the wheel
    // over one of them that does not hold the keys scrolls this control instead.
    virtual bool children_scroll_get() const { return false; }
    virtual bool cursor_apply(Point point);
    virtual bool point_hit(Point point);
    virtual void slide_step_done() { }
    virtual bool drag_start(int32_t, int32_t, uint32_t) { return false; }
    virtual void drag_end(int32_t) { }
    virtual bool drop_accept_query(DropInfo&) { return false; }
    virtual bool tree_branch_drop(DropInfo&) { return false; }
    virtual bool files_drop(DropInfo&, const std::vector<String>&) { return false; }
    virtual bool folders_drop(DropInfo&, const std::vector<String>&) { return false; }
    virtual bool drop(DropInfo&, const String&, const String&) { return false; }
    // Focus.
    virtual bool focus_accept() const;
    virtual bool focus_keep_is() const { return false; }
    virtual void focus_changed(bool) { }
    virtual void focus_tabbed_in() { }
    virtual void group_focus_taken() { }
    virtual bool focus_look_is() const;
    virtual bool focus_request(bool take);
    // State changes.
    virtual void enabled_changed(bool enable);
    virtual void hidden_changed(bool hide);
    virtual void shown_changed(bool) { }
    virtual void shown_applied(bool) { }
    virtual void marked_changed() { }
    virtual void window_attached() { }
    virtual void window_attached_after() { }
    // Editbox: the control has left its window (the editbox's text layout lets go of the window's
    // canvas). Nothing by default.
    virtual void window_detached() { }
    virtual void window_closing() { }
    virtual void transients_close() { }
    virtual void tick() { }
    virtual void broadcast_received(int32_t, int32_t) { }
    virtual void setting_changed(int32_t, int32_t) { }
    virtual void font_step_changed() { }
    virtual void metrics_changed() { }
    // Painting, fonts and layout.
    virtual void paint(Canvas&) { }
    // flags: FONT_CHANGED_RESOLUTION when the screen's resolution changed (a fixed font is measured
    // again too: its line height is kept in pixels).
    virtual void font_changed(int32_t flags);
    virtual int32_t padding_update();
    virtual int32_t padding_left_get() const { return m_padding; }
    virtual int32_t padding_top_get() const { return m_padding; }
    virtual int32_t padding_right_get() const { return m_padding; }
    virtual int32_t padding_bottom_get() const { return m_padding; }
    virtual void layout();
    virtual void layout_request();
    virtual int32_t height_preferred_get(int32_t width);
    virtual int32_t width_preferred_get() { return 0; }
    // The width below which the control's content is cut (0: it shrinks, wraps or scrolls instead).
    virtual int32_t width_minimum_get() { return 0; }
    virtual int32_t width_maximum_get();
    virtual int32_t scrollbar_size_get();
    // Commands and the context menu.
    virtual bool command_handle(int32_t id);
    virtual bool context_menu_options(Menu&, Point, int32_t) { return false; }
    virtual bool help_open();
    virtual void text_entries_collect(std::vector<String>& list);
    // Notifications from subcontrols; bool results: true claims or refuses.
    virtual void child_focus_changed(Control*, bool) { }
    virtual bool child_key_down(Control*, int32_t, uint32_t) { return false; }
    virtual void child_list_shown(Control*, bool) { }
    virtual void child_choice_changing(Control*, int32_t) { }
    virtual void child_choice_changed(Control*, int32_t) { }
    virtual void child_checked_changed(Control*, bool) { }
    virtual bool child_button_clicked(Control*) { return false; }
    virtual void child_radio_changed(Control*) { }
    virtual void child_menu_begin(int32_t value);
    virtual void child_menu_end(int32_t value);
    // Splitters: a double click on a splitter inside this control; true takes it.
    virtual bool child_splitter_clicked(Control*, int32_t, int32_t, uint32_t) { return false; }

    // Scroll bars (ScrollbarControl): a parent may take over a bar's action (true: it performed it)
    // and hears of a bar's new value; the bar thicknesses for horizontal and vertical bars.
    virtual bool child_scroll_action(class ScrollbarControl*, int32_t) { return false; }
    virtual void child_scrolled(class ScrollbarControl*, int32_t) { }
    virtual int32_t scrollbar_height_get() { return scrollbar_size_get(); }
    virtual int32_t scrollbar_width_get() { return scrollbar_size_get(); }
    // ---- Pointer, capture, cursor, balloon help, help and control images ----
    // The hover mark (state bit 24) and the window's hover set follow it.
    void hover_mark(bool inside);
    // A move at (x, y) reaches the control: enter, balloon arming, subcontrols; true when a balloon
    // was requested. Bit 0x800 of mods marks a synthetic move.
    bool mouse_enter_route(int32_t x, int32_t y, uint32_t mods);
    void mouse_leave_route();
    bool mouse_capture_take();
    bool mouse_capture_release();
    Control* capture_holder_get();
    Control* capture_holder_find();
    bool point_in_extent(Point point);
    bool frame_hit(Point point) const;
    Control* subcontrol_at(Point point);
    // The control's mouse cursor, a standard cursor id (os::IDC_*); 0 = none. Answers the previous one.
    int32_t cursor_set(int32_t cursor);
    int32_t cursor_get() const { return m_cursor; }
    virtual void cursor_changed() { }
    // Shows the cursor of the control (hit) or of its first hit subcontrol.
    bool cursor_update(Point point);
    // Balloon texts: narrow, or UTF-16 stored behind a byte-order mark.
    void balloon_help_set(const char* title, const char* text, const char* extra, int32_t value);
    void balloon_help_set_wide(
        const char16_t* title, const char16_t* text, const char16_t* extra, int32_t value);
    const String& balloon_title_get() const { return m_balloon_title; }
    void balloon_title_set(const String& title) { m_balloon_title = title; }
    const String& balloon_extra_get() const { return m_balloon_extra; }
    int32_t balloon_value_get() const { return m_balloon_value; }
    void balloon_own_set(bool own) { m_no_balloon = !own; }
    bool balloon_help_show(uint32_t request_flags);
    void balloon_armed_set(bool armed) { state_set(control_state::BALLOON_ARMED, armed); }
    bool balloon_hover_check(int32_t x, int32_t y);
    void balloon_help_hide_for();
    // Asked of the control and each parent before a balloon request goes out; true stops it.
    virtual bool balloon_request_fill(BalloonHelpRequest&) { return false; }
    bool painted_get() const { return m_painted; }
    String help_topic_get() const { return m_help_topic; }
    const String& help_document_get() const { return m_help_document; }
    bool help_show(const String& topic);
    // Asked of the control and each parent before a topic opens; true means handled.
    virtual bool help_topic_adjust(String& document, String& topic);
    void help_menu_option_add(Menu& menu, bool with_image);
    // Renders the control into a bitmap (flag 4: without sub-pixel anti-aliasing), resampled by scale.
    bool image_render(DibBitmap& bitmap, uint32_t flags, double scale);
    bool image_capture(uint32_t flags, double scale);
    bool image_save(const String& path, uint32_t flags, int32_t quality, double scale);
    virtual void image_capture_begin() { }
    virtual void image_capture_end(DibBitmap&) { }
    // Asks what to do with the control's image (the capture dialog, when one is installed).
    bool capture_ask();
    // Coordinates: window points to the control's own, rectangles without the window's scale, on the
    // screen; the content rectangle within the extent (empty while invisible).
    void point_to_window(Point& point) const;
    void point_offset_remove(Point& point) const;
    void point_to_control(Point& point) const;
    Rect rect_unscale(const Rect& rect) const;
    void bounds_unscaled_get(Rect& out) const;
    void rect_on_screen_get(Rect& out) const;
    bool cursor_inside_is() const;
    void content_visible_rect_get(Rect& out);
    // Runs the enter routing again at the cursor's position (the control moved under a still pointer).
    void hover_refresh();
    // Runs the framework's drag of the data with the control as the drag source; false at once while
    // another drag runs.
    bool drag_run(DragDataObject& object);
    static Control* drag_source_get();
    // The value a radio button stands for in its group; a pressed button tells its parents.
    int32_t item_value_get() const { return m_item_value; }
    void item_value_set(int32_t value) { m_item_value = value; }
    virtual void child_button_pressed(Control*) { }
    // ---- Balloon help window ----
    // The balloon this control asked for went away.
    virtual void balloon_hidden() { }
    // Highlights the control (with the highlight flags) and takes the highlight away again, count
    // times, holding each state for the time given; then drops the input that came meanwhile.
    void flash(int32_t count, int32_t milliseconds, int32_t highlight_flags);

private:
    int32_t m_cursor = 0;
    String m_balloon_extra;
    int32_t m_balloon_value = 0;

public:
    // ---- Lists: entry deletion and selection reports of a list control (ListboxControl) ----
    // Asked of the list itself and each parent control: true from deleting refuses the deletion, true
    // from selection_changed consumes the report (the window does not hear it).
    virtual bool child_entries_deleting(Control*, int32_t) { return false; }
    virtual void child_entries_deleted(Control*, int32_t) { }
    virtual void child_selection_changing(Control*, int32_t) { }
    virtual bool child_selection_changed(Control*, int32_t) { return false; }

    // ---- Dialog builder: the font's size factor (font_scale_set) ----
    double font_scale_get() const { return m_font_scale; }
    // ---- Tables: reports of a table control (TableControl) inside this control ----
    // Asked of each parent control of the table (the row moves and range selections of the table
    // itself too): true from a query (deleting, moving, changing, selecting) refuses; true from
    // child_table_event consumes the selection report (the window does not hear it).
    virtual bool child_table_rows_deleting(Control*, int32_t, int32_t) { return false; }
    virtual void child_table_rows_deleted(Control*, int32_t, int32_t) { }
    virtual bool child_table_row_moving(Control*, int32_t, int32_t) { return false; }
    virtual void child_table_row_moved(Control*, int32_t, int32_t) { }
    virtual bool child_cell_changing(Control*, int32_t, int32_t, int32_t) { return false; }
    virtual void child_cell_changed(Control*, int32_t, int32_t, int32_t) { }
    // The user changed the value of a table's cell (table, the cell's control or null, row, column):
    // asked of each parent control of the table in turn; true ends the report before the window's.
    virtual bool child_cell_editor_event(Control*, Control*, int32_t, int32_t) { return false; }
    virtual bool child_table_event(Control*, int32_t, int32_t, bool) { return false; }
    virtual bool child_range_selecting(Control*, int32_t, int32_t) { return false; }
    virtual void child_range_selected(Control*, int32_t, int32_t) { }
    virtual void child_column_hidden(Control*, int32_t, bool) { }
    // ---- Trees: reports of a tree control (TreeControl), asked of the tree itself and each parent ----
    // Queries answer true to let the event happen (false refuses); the other bool results consume.
    virtual bool child_tree_event_query(Control*, int32_t, void*, uint32_t) { return true; }
    virtual bool child_tree_event(Control*, int32_t, void*, uint32_t) { return false; }
    virtual bool child_branch_created(Control*, void*) { return false; }
    virtual bool child_branch_added(Control*, void*) { return false; }
    virtual bool child_branch_delete_query(Control*, void*) { return true; }
    virtual void child_branch_deleted(Control*, const String&) { }
    virtual bool child_branch_drag_query(Control*, void*) { return true; }

    // ---- File and folder prompts: a system dialog (the file chooser) is about to run for the window ----
    virtual void system_dialog_starting() { }
    // ---- Tables: mouse reports of a table control inside this control (table mouse) ----
    // Asked of the table and each parent control in turn, true ending the round: a click on a cell's
    // image (point_event) and a double click on a cell.
    virtual bool point_event(Control*, int32_t, int32_t) { return false; }
    virtual bool child_cell_double_clicked(Control*, int32_t, int32_t) { return false; }

protected:
    // Repaint of the whole extent is pending (1) or of the content rectangle (2); 0 none.
    int32_t m_repaint_pending = 0;
    String m_balloon_text;

private:
    friend class Window;
    void copy_from(const Control& other);
    void detach();
    void font_steps_apply_members(int32_t step, bool refresh);

    uint32_t m_live_tag = LIVE_TAG;
    std::vector<std::pair<int64_t, int32_t>> m_hotkeys; // (key | modifiers << 32, command)
    Control* m_next = nullptr;
    Control* m_previous = nullptr;
    String m_balloon_title;
    Rect m_extent;
    std::vector<std::pair<const void*, Rect>> m_extra_rects;
    bool m_extent_stale = true;
    int32_t m_dependency_kind = DEPEND_NONE;
    int32_t m_dependency_value = ITEM_VALUE_NONE;
    String m_dependency_name;
    int32_t m_menu_anchor = 6;
    int32_t m_menu_flags = 0;
    int32_t m_menu_request = 0;
    uint64_t m_state = 0;
    uint32_t m_extra_flags = 0;
    int32_t m_line_height = 0;
    int32_t m_charset_override = -1;
    int32_t m_code_page = -1;
    String m_font_face;
    double m_font_scale = 1.0;
    int32_t m_font_style_bits = 0;
    int32_t m_font_style_mask = 0;
    int32_t m_item_value = ITEM_VALUE_NONE;
    Rect m_bounds;
    int32_t m_type = CONTROL_TYPE_PLAIN;
    std::vector<int32_t> m_groups;
    String m_help_document;
    String m_help_topic;
    int32_t m_hot_mode = 1;
    Rect m_content_rect;
    int32_t m_alignment = 96;
    int32_t m_label_alignment = 96;
    Control* m_remembered_focus_child = nullptr;
    Control* m_focus_child = nullptr;
    int32_t m_focus_frame_color = -1;
    bool m_contents_enciphered = false;
    bool m_painted = false;
    bool m_no_balloon = false;
    bool m_no_capture_option = false;
    bool m_hot = false;
    bool m_default_button = false;
    bool m_default_value_set = false;
    uint32_t m_tick_reasons = 0;
    int32_t m_font_step = 0;
    Control* m_font_leader = nullptr;
    std::vector<Control*> m_font_members;
    int32_t m_padding = 0;
    FontSpec m_font;
    String m_name;
    Var m_default_value;
    Menu m_menu;
    int32_t m_serial = 0;
    int32_t m_colors[10] = { 54, 55, 8, 9, 13, 14, 21, 22, 10, 11 };
    std::vector<Control*> m_subcontrols;
    Control* m_parent = nullptr;
    Window* m_window = nullptr;
};

// The factor of a font size step (-2..3): 0.65, 0.85, 1, 1.2, 1.4, 1.7.
double font_step_factor(int32_t step);
