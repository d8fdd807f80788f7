#pragma once
// CheckboxControl: a two-state box with a label, optionally carrying child controls that it lays out
// under itself (shown only while checked with check flag 0x800). RadioControl adds a group number:
// checking one radio button unchecks the others of its group in the window.

#include "framework/controls/control.h"
#include "framework/drawing/text_box.h"

#include <cstdint>
#include <utility>
#include <vector>

namespace check_flags {
inline constexpr uint32_t CHECKED = 0x1;
inline constexpr uint32_t NO_BOX = 0x2;
inline constexpr uint32_t ROUND_MARK = 0x4;
inline constexpr uint32_t DISABLED_UNCHECKED = 0x8;
inline constexpr uint32_t DISABLED_CHECKED = 0x10;
inline constexpr uint32_t ALTERNATIVE_TEXT = 0x20;
inline constexpr uint32_t CAPTION_FIRST = 0x40;
inline constexpr uint32_t USER_CANNOT_UNCHECK = 0x80;
inline constexpr uint32_t FOCUS_NEXT_ON_CHECK = 0x100;
inline constexpr uint32_t CAPTION_WIDE = 0x200;
inline constexpr uint32_t KEEP_FOCUS = 0x400;
inline constexpr uint32_t CHILDREN_WHILE_CHECKED = 0x800;
} // namespace check_flags

// Flags of CheckboxControl::checked_set.
inline constexpr uint32_t CHECK_QUIET = 0x1; // no notifications
inline constexpr uint32_t CHECK_NO_REPAINT = 0x2;
inline constexpr uint32_t CHECK_BY_USER = 0x4; // the focus is handed on afterwards
inline constexpr uint32_t CHECK_IF_ENABLED = 0x8;

inline constexpr int32_t RADIO_GROUP_NONE_CHECKED = int32_t(0x80000000);

class CheckboxControl : public Control {
public:
    CheckboxControl();
    CheckboxControl(const CheckboxControl& other) = default;
    CheckboxControl& operator=(const CheckboxControl& other);
    ~CheckboxControl() override;

    // ---- Appended operations ----
    virtual int32_t style_get();
    virtual Color mark_background_get();
    virtual Color mark_color_get();
    virtual bool checked_set(bool checked, uint32_t flags);

    bool checked_get() const { return m_check_flags & check_flags::CHECKED; }
    bool checked_is() const override { return checked_get(); }
    bool shown_checked_get() const;
    void toggle(uint32_t flags);
    uint32_t check_flags_get() const { return m_check_flags; }
    void check_flags_set(uint32_t bits, bool on)
    {
        m_check_flags = on ? (m_check_flags | bits) : (m_check_flags & ~bits);
    }
    void alternative_text_set(const String& text) { m_alternative = text; }
    void change_message_set(int32_t message) { m_change_message = message; }
    void focus_target_set(Control* target) { m_focus_target = target; }
    void label_side_set(int32_t side) { m_label_side = side; }
    int32_t label_side_get() const { return m_label_side; }
    void right_align_set() { m_label.alignment_set(98); }
    void box_style_set(int32_t style);
    int32_t accelerator_get() const { return m_accelerator; }
    // The label as prepared for drawing (markup included).
    const String& label_get() const { return m_label.text_string(); }
    const Rect& box_rect_get() const { return m_box_rect; }
    // Appends (control, layout flags) pairs; each becomes a subcontrol attached to the window.
    void children_add(const std::vector<std::pair<Control*, uint32_t>>& children);
    const std::vector<std::pair<Control*, uint32_t>>& children_get() const { return m_children; }

    // ---- Control operations ----
    String text_get() const override { return m_caption; }
    bool text_set(const char* text) override;
    bool text_set_wide(const char16_t* text) override;
    void value_get(Var& out) override;
    bool value_set(const Var& value) override;
    bool value_reset() override;
    bool value_is_default() override;
    bool key_down(int32_t key, uint32_t modifiers) override;
    bool hotkey_pressed(char letter) override;
    bool mouse_left_click(int32_t x, int32_t y, uint32_t modifiers) override;
    int32_t padding_update() override;
    void layout() override;
    int32_t height_preferred_get(int32_t width) override;
    int32_t width_preferred_get() override;
    // The box and the whole caption on one line: the caption does not wrap.
    int32_t width_minimum_get() override { return width_preferred_get(); }
    void paint(Canvas& canvas) override;

protected:
    // The notifications of a change (the radio button has its own).
    virtual void changed_notify(bool checked);
    void label_prepare();
    void focus_hand_on();
    int32_t box_side_get() const;
    int32_t box_gap_pixels_get(Window* window) const;

    String m_caption;
    TextBox m_label;
    uint32_t m_check_flags = 0;
    int32_t m_label_side = 0;
    String m_alternative;
    int32_t m_accelerator = 0;
    int32_t m_change_message = 0;
    int32_t m_layout_kind = 1;
    std::vector<std::pair<Control*, uint32_t>> m_children;
    Rect m_label_rect1;
    Rect m_label_rect2;
    Rect m_box_rect;
    int32_t m_box_style = -1;
    double m_box_size = -1.7e308;
    double m_box_gap = 0.2;
    bool m_draws_background = true;
    bool m_background_drawn = false;
    int32_t m_children_gap = 0;
    int32_t m_box_alignment = 0;
    Control* m_focus_target = nullptr;
};

class RadioControl : public CheckboxControl {
public:
    RadioControl();
    RadioControl(const RadioControl& other) = default;
    RadioControl& operator=(const RadioControl& other) = default;

    int32_t group_get() const { return m_group; }
    void group_set(int32_t group) { m_group = group; }
    int32_t style_get() override;
    bool checked_set(bool checked, uint32_t flags) override;
    bool key_down(int32_t key, uint32_t modifiers) override;

    // The radio buttons of a group in a window, in the window's control order.
    static std::vector<RadioControl*> group_members(Window* window, int32_t group);
    // The item value of the group's checked radio button; RADIO_GROUP_NONE_CHECKED when none is.
    static int32_t group_value_get(Window* window, int32_t group);
    static bool group_value_set(Window* window, int32_t value, int32_t group, uint32_t flags);
    static RadioControl* group_checked_find(Window* window, int32_t group);

protected:
    void changed_notify(bool checked) override;

private:
    int32_t m_group = 0;
};
