#pragma once
// ScrollbarControl: the framework's own scroll bar. It keeps a value within a range, a thumb whose
// length shows the visible part (the "button size"), two arrow buttons, line and page steps, optional
// notches, and answers the mouse (with auto-repeat on the window's control tick), the keyboard and
// the wheel. Every movement goes through an action number that the parent control may take over
// (Control::child_scroll_action); a changed value is told to the parent control (child_scrolled) and
// to the window (Window::scrollbar_changed).

#include "framework/controls/control.h"

#include <cstdint>
#include <functional>

// The actions of a scroll bar; the parts of a bar under the pointer carry the same numbers.
enum ScrollAction : int32_t {
    SCROLL_NONE = 0,
    SCROLL_THUMB = 1, // a part, not an action
    SCROLL_LINE_BACK = 2,
    SCROLL_LINE_FORWARD = 3,
    SCROLL_PAGE_BACK = 4,
    SCROLL_PAGE_FORWARD = 5,
    SCROLL_PAGES_BACK = 6, // five pages
    SCROLL_PAGES_FORWARD = 7,
    SCROLL_TO_MINIMUM = 8, // never offered to the parent
    SCROLL_TO_MAXIMUM = 9, // never offered to the parent
    SCROLL_WHEEL_DOWN = 12,
    SCROLL_WHEEL_UP = 13,
};

// Bar flags.
inline constexpr uint32_t SCROLLBAR_NOTCH_SNAP = 0x1;
inline constexpr uint32_t SCROLLBAR_TRACK_JUMPS = 0x2;
inline constexpr uint32_t SCROLLBAR_BLINK_PHASE = 0x4;
inline constexpr uint32_t SCROLLBAR_HORIZONTAL = 0x8;
inline constexpr uint32_t SCROLLBAR_PRESSED = 0x10;
inline constexpr uint32_t SCROLLBAR_SHORT_ARROWS = 0x20;
inline constexpr uint32_t SCROLLBAR_NO_ARROWS = 0x40;
inline constexpr uint32_t SCROLLBAR_WHEEL_REVERSED = 0x80;

// Auto-repeat starts this long after the press; the focus blink toggles at this period.
inline constexpr uint32_t SCROLLBAR_REPEAT_DELAY_MS = 201;
inline constexpr uint32_t SCROLLBAR_BLINK_MS = 400;

// The share of its track that a slider's thumb takes: a slider marks a position, and a scroll bar's
// default thumb (the whole track while no button size is set) would leave nothing to slide.
inline constexpr float SLIDER_THUMB_FRACTION = 0.125f;

// Where the thumb lies in a track of `track` pixels: its start (from the track's start) and length.
struct ThumbPlace {
    int32_t start = 0;
    int32_t length = 0;
};

// The thumb for a value: an unset button size (below 0) makes the thumb `fraction` of the track;
// otherwise it is button size x track / (range + 1), at least `minimum_length`, at most the track.
ThumbPlace scrollbar_thumb_place(int32_t track, int32_t minimum, int32_t maximum, int32_t button_size,
    int32_t value, double fraction, int32_t minimum_length);
// The value whose thumb starts `offset` pixels into the track (the inverse of the above, rounded to
// the nearest value and clamped to the range).
int32_t scrollbar_value_at(int32_t offset, int32_t track, int32_t minimum, int32_t maximum,
    int32_t button_size, double fraction, int32_t minimum_length);

class ScrollbarControl : public Control {
public:
    using Clock = std::function<uint32_t()>;

    ScrollbarControl();
    ScrollbarControl(const ScrollbarControl& other) = default;
    ScrollbarControl& operator=(const ScrollbarControl& other) = default;
    ~ScrollbarControl() override;

    using Control::state_set;
    using Control::value_set;

    // ---- Values ----
    int32_t value_get() const { return m_value; }
    int32_t minimum_get() const { return m_minimum; }
    int32_t maximum_get() const { return m_maximum; }
    int32_t button_size_get() const { return m_button_size; }
    int32_t line_distance_get() const { return m_line_distance; }
    int32_t page_distance_get() const { return m_page_distance; }
    void line_distance_set(int32_t distance) { m_line_distance = distance; }
    void page_distance_set(int32_t distance) { m_page_distance = distance; }
    int32_t notches_get() const { return m_notches; }
    uint32_t bar_flags_get() const { return m_bar_flags; }
    void bar_flags_set(uint32_t bits, bool on);
    // Clamps (and snaps) the value; false when it did not change. With notify the parent control and
    // the window hear of the change.
    bool value_set(int32_t value, bool notify);
    void range_set(int32_t minimum, int32_t maximum);
    // All four at once; a shown bar repaints and tells of a changed value, a hidden one takes it silently.
    void state_set(int32_t minimum, int32_t maximum, int32_t button_size, int32_t value);
    void button_size_set(int32_t size, bool update);
    void distances_update();
    void notches_set(int32_t count);
    void vertical_set(bool vertical);
    bool vertical_is() const { return !(m_bar_flags & SCROLLBAR_HORIZONTAL); }
    bool scrollable_is() const;
    bool usable_is() const { return scrollable_is() && enabled_get(); }
    int32_t value_from_point(int32_t x, int32_t y);
    void value_reapply();
    void thickness_factor_set(float factor);
    void thumb_fraction_set(float fraction) { m_thumb_fraction = fraction; }
    void thickness_override_set(float em) { m_thickness_override = em; }
    void wheel_mode_set(int32_t mode) { m_wheel_mode = mode; }
    int32_t wheel_mode_get() const { return m_wheel_mode; }
    // The pixels of the thickness override, else the standard scroll bar size for the bar's direction.
    int32_t thickness_get();

    // ---- Actions and parts ----
    // Runs an action (offering it to the parent control first, except 8 and 9); true when handled.
    bool action_run(int32_t action);
    // The part under a point with the key modifiers (1 Shift, 2 Ctrl); 0 for none.
    int32_t part_at(int32_t x, int32_t y, uint32_t modifiers);
    int32_t active_part_get() const { return m_active_part; }
    const Rect& first_arrow_get() const { return m_first_arrow; }
    const Rect& second_arrow_get() const { return m_second_arrow; }
    const Rect& track_get() const { return m_track; }
    // The thumb's rectangle in window coordinates.
    Rect thumb_rect_get();
    // Pixels of 0.8 control-font sizes: the shortest thumb for a set button size.
    int32_t thumb_minimum_get() const;
    // Ends a press or drag: clears the active part, releases the mouse and tells the window.
    void press_end();

    // The clock that times auto-repeat, the blink and the hover animation (the window system's tick
    // count unless replaced).
    void clock_set(Clock clock) { m_clock = std::move(clock); }
    // The hover animation's value now: 0 none .. 1 fully hot.
    double hover_value_get();

    // ---- Overrides of Control ----
    void value_get(Var& out) override;
    bool value_set(const Var& value) override;
    bool value_is_default() override;
    void clear() override;
    int32_t height_preferred_get(int32_t width) override;
    int32_t width_preferred_get() override;
    void layout() override;
    void paint(Canvas& canvas) override;
    bool mouse_left_down(int32_t x, int32_t y, uint32_t modifiers) override;
    bool mouse_left_up(int32_t x, int32_t y, uint32_t modifiers) override;
    bool mouse_move(int32_t x, int32_t y, uint32_t modifiers) override;
    void mouse_enter(int32_t x, int32_t y, uint32_t modifiers) override;
    void mouse_leave() override;
    bool key_down(int32_t key, uint32_t modifiers) override;
    bool wheel(int32_t x, int32_t y, double delta) override;
    bool hwheel(int32_t x, int32_t y, double delta, uint32_t modifiers) override;
    bool cursor_apply(Point point) override;
    void focus_changed(bool gained) override;
    void tick() override;
    String diagnostics_get() const;

private:
    uint32_t now() const;
    int32_t clamp_value(int32_t value) const;
    int32_t snap(int32_t value) const;
    int32_t notch_step() const;
    int32_t positions_get() const;
    int32_t track_length_get() const;
    int32_t along(int32_t x, int32_t y) const { return vertical_is() ? y : x; }
    void changed_tell();
    void drag_to(int32_t x, int32_t y);
    void balloon_hide();
    void hover_state_set(int32_t state);

    int32_t m_value = 0;
    int32_t m_minimum = 0;
    int32_t m_maximum = 100;
    int32_t m_line_distance = 1;
    int32_t m_page_distance = 10;
    int32_t m_notches = 0;
    uint32_t m_bar_flags = 0;
    float m_thickness_factor = 1.0f;
    float m_thumb_fraction = 1.0f;
    float m_thickness_override = 0.0f;
    int32_t m_wheel_mode = 2;
    int32_t m_button_size = -1;
    int32_t m_active_part = 0;
    Point m_press_point { 0, 0 };
    Point m_pointer { 0, 0 }; // the last pointer position seen during a press
    uint32_t m_press_modifiers = 0;
    int32_t m_grab_offset = 0;
    Rect m_first_arrow { 0, 0, -1, -1 };
    Rect m_second_arrow { 0, 0, -1, -1 };
    Rect m_track { 0, 0, -1, -1 };
    uint32_t m_blink_time = 0;
    uint32_t m_press_time = 0;
    uint32_t m_animation_start = 0;
    int32_t m_hover_state = 0;
    Clock m_clock;
};
