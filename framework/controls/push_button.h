#pragma once
// ButtonControl: the push button. A caption (a backquote marks its mnemonic, "~!~" splits off the
// balloon text), an optional picture (a CommandImage or a glyph), up to five commands chosen by the
// modifiers of the click, optional auto-repeat while held, a hover animation and the default-button
// frame. CompactButtonControl differs only in its fixed two-pixel padding.

#include "framework/controls/control.h"
#include "framework/drawing/text_box.h"

#include <cstdint>

class CommandImage;

// Button flags.
namespace button_flags {
inline constexpr uint32_t COPY_TEXT_OPTION = 0x1;
inline constexpr uint32_t DEFAULT = 0x2;
inline constexpr uint32_t DOWN = 0x4;
inline constexpr uint32_t CLICK_TAKES_FOCUS = 0x8;
inline constexpr uint32_t STAYS_DOWN = 0x10;
inline constexpr uint32_t OPENS_HELP = 0x20;
inline constexpr uint32_t PICTURE_ALWAYS = 0x40;
inline constexpr uint32_t MOUSE_KEEPS_DOWN = 0x200;
inline constexpr uint32_t BACKGROUND_WHEN_HOT = 0x400;
inline constexpr uint32_t BACKGROUND_HIGHLIGHT_WHEN_HOT = 0x800;
inline constexpr uint32_t NO_HOVER_ANIMATION = 0x1000;
} // namespace button_flags

// Which command a click sends, by its modifiers.
enum ButtonCommandSlot : int32_t {
    BUTTON_CLICK = 0,
    BUTTON_SHIFT_CLICK = 1,
    BUTTON_CTRL_CLICK = 2,
    BUTTON_ALT_CLICK = 3,
    BUTTON_DOUBLE_CLICK = 4,
};

inline constexpr int32_t COMMAND_COPY_TEXT = 11219;
// The OK command of dialogs (the window layer's COMMAND_OK, whose header clashes with COMMAND_NONE here).
inline constexpr int32_t COMMAND_DIALOG_OK = 11021;

// The reasons a button asks for the window's ticks.
inline constexpr uint32_t BUTTON_TICK_HOVER = 0x1;
inline constexpr uint32_t BUTTON_TICK_ANIMATION = 0x2;
inline constexpr uint32_t BUTTON_TICK_REPEAT = 0x4;

// Splits a button text at its first "~!~": the label before, the balloon text after (empty when there
// is no separator).
void button_text_split(const String& text, String& label, String& balloon);
// The mnemonic of a caption (narrow, or UTF-16 when `wide`): the first backquote followed by an ASCII
// letter or digit marks it. `markup` is the caption with that backquote removed and the letter wrapped
// in "\U" .. "\u"; `plain` the caption without backquotes. Answers the upper-cased letter, 0 for none.
int32_t caption_mnemonic_parse(const String& caption, bool wide, String& markup, String& plain);
// Whether a typed letter is the mnemonic (compared upper-cased); never for mnemonic 0.
bool caption_mnemonic_matches(int32_t accelerator, char letter);
// The width of a caption laid out on one line in the control's font on the window (0 without one).
int32_t caption_unwrapped_width(TextBox& layout, const Control& control);

class ButtonControl : public Control {
public:
    ButtonControl();
    ButtonControl(const ButtonControl& other);
    ButtonControl& operator=(const ButtonControl& other);
    ~ButtonControl() override;

    // ---- Appended operations ----
    virtual int32_t picture_gap_get();
    virtual int32_t picture_size_get();
    virtual bool click_override() { return false; }

    // ---- Caption ----
    bool text_set(const char* text) override;
    bool text_set_wide(const char16_t* text) override;
    String text_get() const override { return m_caption; }
    String text_get_narrow();
    String text_get_wide();
    // The caption as drawn: the mnemonic mark turned into underline markup.
    const String& caption_markup_get() const { return m_layout.text_string(); }
    int32_t accelerator_get() const { return m_accelerator; }
    int32_t text_kind_get() const { return m_text_kind; }
    void setup(const char* caption, CommandImage* image, int32_t command, const char* tip);
    void wide_margins_set();

    // ---- Look ----
    void brightness_set(double factor);
    double brightness_get() const { return m_brightness; }
    void icon_set(int32_t glyph);
    void image_set(CommandImage* image) { m_image = image; }
    void icon_style_set();
    bool picture_shown_is();
    void pressed_look_set(int32_t look) { m_pressed_look = look; }
    // Pressed, the face is painted in a deeper shade of its colour that stands out from the face of the
    // same button unpressed (as a selection does), with a caption colour that reads on it: for buttons
    // that stay pressed to mark a choice, whose slightly darker pressed face alone would hardly show.
    void pressed_marked_set(bool marked) { m_pressed_marked = marked; }
    bool pressed_marked_get() const { return m_pressed_marked; }
    void lines_set(int32_t lines) { m_lines = lines; }
    void picture_position_set(int32_t position) { m_picture_position = position; }
    void layout_mode_set(int32_t mode) { m_layout_mode = mode; }
    void glow_set(double glow) { m_glow = glow; }
    const Rect& picture_rect_get() const { return m_picture_rect; }
    const Rect& text_rect_get() const { return m_text_rect; }
    int32_t hover_state_get() const { return m_hover_state; }
    // The hover animation's brightness factor at `now` (a tick count); advances the state when done.
    double hover_factor_get(uint32_t now);

    // ---- Flags and commands ----
    uint32_t flags_get() const { return m_flags; }
    void flags_set(uint32_t bits, bool on) { m_flags = on ? (m_flags | bits) : (m_flags & ~bits); }
    void command_set(ButtonCommandSlot slot, int32_t id) { m_commands[slot] = id; }
    int32_t command_get(ButtonCommandSlot slot) const { return m_commands[slot]; }
    void blocked_modifiers_set(int32_t mask) { m_blocked = mask; }
    void repeat_set(int32_t delay_ms, int32_t interval_ms)
    {
        m_repeat_delay = delay_ms;
        m_repeat_interval = interval_ms;
    }
    void hover_tick_set(bool on) { m_hover_tick = on; }

    // ---- Pressing ----
    bool down_get() const { return m_flags & button_flags::DOWN; }
    void down_set(bool down, uint32_t modifiers);
    void click(uint32_t modifiers);
    void fire(uint32_t modifiers);

    // ---- Control operations ----
    bool key_down(int32_t key, uint32_t modifiers) override;
    bool hotkey_pressed(char letter) override;
    bool mouse_left_down(int32_t x, int32_t y, uint32_t modifiers) override;
    bool mouse_left_up(int32_t x, int32_t y, uint32_t modifiers) override;
    bool mouse_left_click(int32_t x, int32_t y, uint32_t modifiers) override;
    bool mouse_left_double_click(int32_t x, int32_t y, uint32_t modifiers) override;
    void mouse_enter(int32_t x, int32_t y, uint32_t modifiers) override;
    void mouse_leave() override;
    bool mouse_move(int32_t x, int32_t y, uint32_t modifiers) override;
    void focus_changed(bool gained) override;
    void enabled_changed(bool enable) override;
    void tick() override;
    void layout() override;
    int32_t height_preferred_get(int32_t width) override;
    int32_t width_preferred_get() override;
    void paint(Canvas& canvas) override;
    void font_changed(int32_t flags) override;
    bool context_menu_options(Menu& menu, Point point, int32_t request) override;
    bool command_handle(int32_t id) override;
    bool balloon_request_fill(BalloonHelpRequest& request) override;
    bool value_is_default() override { return true; }
    void hot_state_set(bool hot);

    // ---- Dialogs: the stock buttons (COMMAND_DIALOG_OK, COMMAND_CANCEL) ----
    // "OK" with the OK command (11021) and the Accept image; "Cancel" with the Cancel command (11022) and
    // the Cancel image; "Help" opening a help topic (empty: the window's), with the Help image.
    void ok_setup();
    void cancel_setup();
    void help_setup(const String& topic);

    // ---- Table feature buttons: the caption layout's margins (table commands) ----
    void caption_margins_set(double left, double top, double right, double bottom)
    {
        m_layout.margins.left = left;
        m_layout.margins.top = top;
        m_layout.margins.right = right;
        m_layout.margins.bottom = bottom;
    }
    const Margins& caption_margins_get() const { return m_layout.margins; }

protected:
    bool transparent_look() const;
    bool pressed_shown() const;
    void caption_apply(const String& markup);
    bool caption_finish();

    String m_caption;
    double m_brightness = 1.0;
    uint32_t m_flags = 0;
    int32_t m_lines = 1;
    TextBox m_layout;
    int32_t m_text_kind = 1;
    int32_t m_commands[5] = { COMMAND_NONE, COMMAND_NONE, COMMAND_NONE, COMMAND_NONE, COMMAND_NONE };
    int32_t m_blocked = 7;
    int32_t m_accelerator = 0;
    double m_glow = 0;
    int32_t m_repeat_delay = 400;
    int32_t m_repeat_interval = 0;
    bool m_hover_tick = false;
    int32_t m_layout_mode = 1;
    float m_picture_margin = 0.04f;
    int32_t m_picture_position = 0;
    float m_picture_width_scale = 1.0f;
    float m_picture_height_scale = 1.0f;
    CommandImage* m_image = nullptr;
    int32_t m_glyph = 0;
    Rect m_picture_rect;
    Rect m_text_rect;
    uint32_t m_last_repeat = 0;
    int32_t m_text_width = -1;
    int32_t m_pressed_look = 1;
    bool m_pressed_marked = false;
    uint32_t m_animation_start = 0;
    int32_t m_hover_state = 0;
};

class CompactButtonControl : public ButtonControl {
public:
    CompactButtonControl() = default;
    int32_t padding_update() override;
    int32_t padding_left_get() const override { return 2; }
    int32_t padding_top_get() const override { return 2; }
    int32_t padding_right_get() const override { return 2; }
    int32_t padding_bottom_get() const override { return 2; }
};
