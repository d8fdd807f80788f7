// The push button: caption and mnemonic, pressing by mouse and keys, auto-repeat, the hover animation,
// layout, sizes and painting.

#include "framework/controls/push_button.h"

#include "framework/controls/balloon_request.h"
#include "framework/controls/measure_context.h"
#include "framework/controls/window.h"
#include "framework/core/code_page.h"
#include "framework/desktop/clipboard.h"
#include "framework/desktop/message_pumps.h"
#include "framework/desktop/window_services.h"
#include "framework/drawing/bevels.h"
#include "framework/drawing/canvas.h"
#include "framework/drawing/command_image.h"
#include "framework/drawing/glyph_table.h"
#include "framework/drawing/image_drawing.h"
#include "framework/drawing/interface_colors.h"
#include "framework/drawing/interface_settings.h"
#include "framework/drawing/shapes.h"
#include "framework/drawing/stock_images.h"
#include "framework/drawing/surface.h"
#include "framework/os/window/clock.h"
#include "framework/os/window/window_system.h"
#include "framework/skins/skin_colors.h"
#include "framework/window/framework_worker.h"
#include "framework/window/keyboard.h"

#include <algorithm>
#include <cmath>
#include <cstring>
#include <string>

using namespace control_state;
using namespace button_flags;

namespace {

constexpr uint32_t MODS = 7;
constexpr uint32_t PUSH_BUTTON_MOD_SHIFT = 1;
constexpr uint32_t PUSH_BUTTON_MOD_CTRL = 2;
constexpr uint32_t PUSH_BUTTON_MOD_ALT = 4;
constexpr int32_t SETTING_BLACK_CONTROL_EDGE = 29;
constexpr int32_t SETTING_NO_BUTTON_ICONS = 86;
constexpr int32_t COLOR_DEFAULT_BUTTON_BORDER = 78;
constexpr int32_t COLOR_BUTTON_TEXT = 24;
constexpr uint32_t PRESS_HOLD_MS = 100;

bool ascii_alnum(uint32_t c)
{
    return (c >= '0' && c <= '9') || (c >= 'A' && c <= 'Z') || (c >= 'a' && c <= 'z');
}

// The caption's mnemonic: the first backquote followed by an ASCII letter or digit. The markup has the
// backquote removed and the letter wrapped in "\U" .. "\u"; the plain text has every backquote removed.
template <typename Ch>
int32_t mnemonic_parse(
    const std::basic_string<Ch>& caption, std::basic_string<Ch>& markup, std::basic_string<Ch>& plain)
{
    int32_t accelerator = 0;
    markup = caption;
    const size_t mark = caption.find(Ch('`'));
    if (mark != std::basic_string<Ch>::npos && mark + 1 < caption.size()
        && ascii_alnum(uint32_t(caption[mark + 1]))) {
        Ch c = caption[mark + 1];
        accelerator = (c >= 'a' && c <= 'z') ? int32_t(c - 'a' + 'A') : int32_t(c);
        markup = caption.substr(0, mark);
        markup += Ch('\\');
        markup += Ch('U');
        markup += c;
        markup += Ch('\\');
        markup += Ch('u');
        markup += caption.substr(mark + 2);
    }
    plain.clear();
    for (Ch c : caption)
        if (c != Ch('`'))
            plain += c;
    return accelerator;
}

std::u16string wide_of(const String& s)
{
    return std::u16string(s.data_wide(), size_t(s.length_wide()));
}

} // namespace

int32_t caption_mnemonic_parse(const String& caption, bool wide, String& markup, String& plain)
{
    // The flag must match how the caption is stored, because it decides whether the bytes are read
    // as UTF-16 or as narrow text.
    if (wide) {
        std::u16string m, p;
        const int32_t accelerator = mnemonic_parse(wide_of(caption), m, p);
        markup = String(m.c_str());
        plain = String(p.c_str());
        return accelerator;
    }
    std::string m, p;
    // A std::string must not be built from a null pointer, so a caption without data is parsed as
    // an empty one.
    const int32_t accelerator = mnemonic_parse(std::string(caption.data() ? caption.data() : ""), m, p);
    markup = String(m.c_str());
    plain = String(p.c_str());
    return accelerator;
}

bool caption_mnemonic_matches(int32_t accelerator, char letter)
{
    // The accelerator is stored in upper case, so only the typed letter needs folding. An
    // accelerator of 0 means no mnemonic and matches nothing.
    const char upper = (letter >= 'a' && letter <= 'z') ? char(letter - 'a' + 'A') : letter;
    return accelerator != 0 && upper == char(accelerator);
}

// Measures the caption as one unbroken run by lifting the wrap width for the moment and putting it
// back afterwards. Without a window there is nothing to measure with and the answer is 0, which is
// why width_preferred_get asks only when it has a window.
int32_t caption_unwrapped_width(TextBox& layout, const Control& control)
{
    Window* window = control.window_get();
    if (!window)
        return 0;
    MeasureContext context(window);
    layout.canvas_set(window);
    FontSpec spec;
    control.font_spec_get(spec);
    layout.font_set(spec);
    const int32_t wrap = layout.width_get();
    layout.width_set(INT32_MAX);
    const int32_t width = layout.natural_width_get();
    layout.width_set(wrap);
    return width;
}

void button_text_split(const String& text, String& label, String& balloon)
{
    const char* data = text.data();
    const char* sep = data ? std::strstr(data, "~!~") : nullptr;
    if (!sep) {
        label = text;
        balloon = String();
        return;
    }
    // "Keep~!~Keeps the file" becomes the label "Keep" and the balloon "Keeps the file"; the 3
    // skips the separator. Only the first separator splits, a later one stays in the balloon text.
    label = String(std::string(data, size_t(sep - data)).c_str());
    balloon = String(sep + 3);
}

// ---- Construction ----

ButtonControl::ButtonControl()
{
    type_set(CONTROL_TYPE_BUTTON);
    state_set(HIT_WHOLE_BOUNDS, true);
    cursor_set(os::IDC_HAND);
    hot_mode_set(2);
    // A button keeps its measured width; a row does not stretch it across the window.
    state_set(WIDTH_MAXIMUM, true);
    color_pair_set(COLOR_PAIR_NORMAL, 23, 24);
    color_pair_set(COLOR_PAIR_HOT, 23, 24);
    m_layout.alignment_set(97);
    // The layout must use the same escape character that mnemonic_parse writes around the
    // mnemonic.
    m_layout.escape_char_set('\\');
    // The horizontal margins are multiples of the line height: at a line height of 16,
    // width_preferred_get turns 0.25 + 0.25 into 8 pixels.
    m_layout.margins = Margins { 0.25, 0.09, 0.25, 0.09 };
}

ButtonControl::ButtonControl(const ButtonControl& other) = default;

ButtonControl& ButtonControl::operator=(const ButtonControl& other) = default;

ButtonControl::~ButtonControl() = default;

int32_t CompactButtonControl::padding_update()
{
    // The base version is run for its effects; its result is dropped in favour of a fixed padding
    // of 2.
    Control::padding_update();
    return 2;
}

// ---- Sizes of the picture ----

int32_t ButtonControl::picture_gap_get()
{
    if (!window_get())
        return 1;
    // Half a line height, rounded up: 15 gives 8.
    return (line_height_get() + 1) / 2;
}

int32_t ButtonControl::picture_size_get()
{
    // A picture beside the text (positions 0 and 2) spans all the caption's lines, one above or
    // below it is measured by a single line. With a line height of 16, two lines and scale 1, the
    // side is 32; at position 1 with scale 2.5 it is 40.
    const int32_t lines = (m_picture_position == 0 || m_picture_position == 2) ? m_lines : 1;
    return int32_t(std::lround(double(line_height_get()) * lines * m_picture_height_scale));
}

// ---- Caption ----

bool ButtonControl::caption_finish()
{
    // Expects m_caption and m_text_kind to be set already, since the kind decides how the caption
    // is parsed. The balloon title is filled in only while it is empty, so a title that is already
    // there survives a new caption.
    String markup, plain;
    m_accelerator = caption_mnemonic_parse(m_caption, m_text_kind == 2, markup, plain);
    if (balloon_title_get().is_empty())
        balloon_title_set(plain);
    caption_apply(markup);
    return true;
}

void ButtonControl::caption_apply(const String& markup)
{
    m_layout.encoding_set(m_text_kind == 2 ? TEXT_BOX_WIDE : TEXT_BOX_NARROW);
    m_layout.text_set(markup);
    // The cached width belongs to the old text; -1 makes width_preferred_get measure again. It has
    // to be dropped before layout, which asks for that width when it centres picture and text.
    m_text_width = -1;
    if (visible_get()) {
        layout();
        invalidate();
    }
}

bool ButtonControl::text_set(const char* text)
{
    String label, balloon;
    button_text_split(String(text ? text : ""), label, balloon);
    m_caption = label;
    m_text_kind = 1;
    // A label without a balloon part leaves an earlier balloon text in place.
    if (!balloon.is_empty())
        m_balloon_text = balloon;
    return caption_finish();
}

bool ButtonControl::text_set_wide(const char16_t* text)
{
    std::u16string all = text ? text : u"";
    std::u16string label = all, balloon;
    if (const size_t sep = all.find(u"~!~"); sep != std::u16string::npos) {
        label = all.substr(0, sep);
        balloon = all.substr(sep + 3);
    }
    m_caption = String(label.c_str());
    m_text_kind = 2;
    if (!balloon.empty())
        m_balloon_text = String(balloon.c_str());
    return caption_finish();
}

String ButtonControl::text_get_narrow()
{
    // Both getters return the stored label, with its backquotes but without the balloon part. They
    // convert through the current code page when the other encoding is asked for; here "?" is
    // passed as the replacement character.
    if (m_text_kind != 2)
        return m_caption;
    String out;
    string_wide_to_multibyte(m_caption, out, code_page_get(), "?", 0);
    return out;
}

String ButtonControl::text_get_wide()
{
    if (m_text_kind == 2)
        return m_caption;
    String out;
    string_multibyte_to_wide(m_caption, out, code_page_get());
    return out;
}

void ButtonControl::setup(const char* caption, CommandImage* image, int32_t command, const char* tip)
{
    text_set(caption);
    m_image = image;
    m_commands[BUTTON_CLICK] = command;
    // Assigned after text_set, so a tip wins over a balloon text split off the caption; null keeps
    // the latter.
    if (tip)
        m_balloon_text = tip;
}

void ButtonControl::wide_margins_set()
{
    state_set(WIDTH_MAXIMUM, true);
    // A full line height on either side: at a line height of 16 the margins take 32 pixels instead
    // of the usual 8.
    m_layout.margins.left = 1.0;
    m_layout.margins.right = 1.0;
}

// ---- Look ----

void ButtonControl::brightness_set(double factor)
{
    if (factor == m_brightness)
        return;
    m_brightness = factor;
    invalidate();
}

void ButtonControl::icon_set(int32_t glyph)
{
    m_glyph = glyph;
    // The image must go, because paint prefers it to the glyph. A glyph of 0 therefore leaves the
    // button without any picture.
    m_image = nullptr;
    if (glyph)
        m_picture_margin = 0.2f;
    if (visible_get()) {
        layout();
        invalidate();
    }
}

// Turns the button into a large picture with a smaller caption below it. PICTURE_ALWAYS keeps the
// picture even when the settings switch button icons off.
void ButtonControl::icon_style_set()
{
    m_picture_position = 1;
    m_picture_width_scale = 2.5f;
    m_picture_height_scale = 2.5f;
    font_scale_set(0.85);
    padding_fixed_set(true);
    m_flags |= PICTURE_ALWAYS;
    hot_mode_set(0);
    transparent_set(true);
    color_pair_set(COLOR_PAIR_NORMAL, color_id_get(COLOR_PAIR_NORMAL, false), 58);
    color_pair_set(COLOR_PAIR_FOCUS, color_id_get(COLOR_PAIR_FOCUS, false), 58);
}

bool ButtonControl::picture_shown_is()
{
    if (m_glyph)
        return true;
    if (!m_image)
        return false;
    // The setting hides an image only when a caption remains to identify the button; without a
    // caption the image stays. Glyphs were accepted above and are not affected.
    if (setting_get_bool(SETTING_NO_BUTTON_ICONS) && !(m_flags & PICTURE_ALWAYS) && !m_caption.is_empty())
        return false;
    return !m_image->is_empty();
}

bool ButtonControl::transparent_look() const
{
    return state_has(TRANSPARENT) || state_has(MARKED);
}

bool ButtonControl::pressed_shown() const
{
    // With a pressed look of 2 the button is drawn pressed all the time, with 1 only while it is
    // down, and with other values not at all.
    return m_pressed_look == 2 || (m_pressed_look == 1 && down_get());
}

// Answers the brightness factor and also ends a finished animation, so calling it can change
// m_hover_state. State 0 is at rest, 1 fully lit, 2 brightening over 250 ms and 3 fading over 500
// ms. After 125 ms, state 2 gives x = 0.5 and a factor of 1.07, state 3 gives x = 0.25 and 1.105.
// The unsigned difference stays right when the tick count wraps.
double ButtonControl::hover_factor_get(uint32_t now)
{
    switch (m_hover_state) {
    case 1:
        return 1.14;
    case 2:
    case 3: {
        const double elapsed = double(now - m_animation_start);
        const double x = elapsed * (m_hover_state == 2 ? 0.004 : 0.002);
        if (x >= 1.0) {
            m_hover_state = m_hover_state == 2 ? 1 : 0;
            tick_reason_clear(BUTTON_TICK_ANIMATION);
            return m_hover_state == 1 ? 1.14 : 1.0;
        }
        return m_hover_state == 2 ? 1 + 0.14 * x : 1 + 0.14 * (1 - x);
    }
    default:
        return 1.0;
    }
}

void ButtonControl::hot_state_set(bool hot)
{
    if (hot) {
        if (!enabled_get())
            return;
        // A button that is lit or brightening is left alone, so repeated calls do not restart the
        // animation. NO_HOVER_ANIMATION goes straight to the end state and needs no ticks.
        if (m_hover_state == 0 || m_hover_state == 3) {
            m_hover_state = (m_flags & NO_HOVER_ANIMATION) ? 1 : 2;
            m_animation_start = os::tick_count_get();
            if (m_hover_state == 2)
                tick_reasons_add(BUTTON_TICK_ANIMATION);
        }
    } else if (m_hover_state == 1 || m_hover_state == 2) {
        m_hover_state = (m_flags & NO_HOVER_ANIMATION) ? 0 : 3;
        m_animation_start = os::tick_count_get();
        if (m_hover_state == 3)
            tick_reasons_add(BUTTON_TICK_ANIMATION);
    }
    hot_set(hot);
}

// ---- Pressing ----

void ButtonControl::down_set(bool down, uint32_t modifiers)
{
    // Acting only on a change keeps repeated key-down messages from firing a repeating button
    // again; further firings come from tick.
    if (down_get() == down)
        return;
    flags_set(DOWN, down);
    if (!transparent_look())
        invalidate();
    if (!m_repeat_interval)
        return;
    if (!down) {
        tick_reason_clear(BUTTON_TICK_REPEAT);
        return;
    }
    // Without an interval this changes the look only and the click fires later. A repeating button
    // fires at once on the press, and since the command may destroy the button, its serial is
    // taken first and checked before any member is touched again.
    const int32_t serial = serial_get();
    fire(modifiers);
    if (!is_same(this, serial))
        return;
    // The first repetition comes after the delay, the later ones after each interval.
    m_last_repeat = os::tick_count_get() + uint32_t(m_repeat_delay) - uint32_t(m_repeat_interval);
    tick_reasons_add(BUTTON_TICK_REPEAT);
}

// Presses the button from code or by keyboard: shows it down, then up, and fires last. Nothing
// happens without a window or while the button is already down.
void ButtonControl::click(uint32_t modifiers)
{
    Window* window = window_get();
    if (!window || down_get())
        return;
    if (m_repeat_interval) {
        const uint32_t now = os::tick_count_get();
        // A repeating button drops clicks that follow the previous one sooner than its interval.
        if (now - m_last_repeat < uint32_t(m_repeat_interval))
            return;
        m_last_repeat = now;
    }
    const int32_t serial = serial_get();
    // Shows the look, paints at once and holds it; false when the button went away meanwhile.
    const auto show_held = [&](bool down) {
        flags_set(DOWN, down);
        invalidate();
        if (window->has_handle())
            os::window_update(window->handle_get());
        // The pump dispatches messages while the look is held, and one of them may destroy the
        // button. The serial comparison detects that, and click then returns without touching a
        // member.
        wnd::messages_pump_noninput_for(PRESS_HOLD_MS);
        return is_same(this, serial);
    };
    if (!transparent_look()) {
        if (!show_held(true))
            return;
        // Buttons that stay down skip the release phase and fire with the down look still set.
        if (!(m_flags & (STAYS_DOWN | MOUSE_KEEPS_DOWN)) && !show_held(false))
            return;
    }
    fire(modifiers);
}

// Offers the click to one receiver after another until one takes it: the override, the help, the
// direct parent's command handling, the chain of parents, the window's button_pressed and at last
// the window's command. A handler may destroy the button even when it does not take the click, so
// the serial is checked before going on.
void ButtonControl::fire(uint32_t modifiers)
{
    if (click_override())
        return;
    if (m_flags & OPENS_HELP) {
        help_open();
        return;
    }
    const uint32_t mods = modifiers & MODS;
    int32_t id = m_commands[BUTTON_CLICK];
    // The modifiers must match exactly. Shift alone picks the shift command, but Shift and Ctrl
    // together (3) match none of the cases and send the plain click command.
    if (mods == PUSH_BUTTON_MOD_SHIFT)
        id = m_commands[BUTTON_SHIFT_CLICK];
    else if (mods == PUSH_BUTTON_MOD_CTRL)
        id = m_commands[BUTTON_CTRL_CLICK];
    else if (mods == PUSH_BUTTON_MOD_ALT)
        id = m_commands[BUTTON_ALT_CLICK];
    const int32_t serial = serial_get();
    Window* window = window_get();
    Control* parent = parent_control_get();
    if (parent && id != COMMAND_NONE && parent->command_dispatch(id, 0, this))
        return;
    if (!is_same(this, serial))
        return;
    for (Control* p = parent_control_get(); p; p = p->parent_control_get()) {
        if (p->child_button_clicked(this))
            return;
        if (!is_same(this, serial))
            return;
    }
    if (window && window->button_pressed(this))
        return;
    if (!is_same(this, serial))
        return;
    if (id != COMMAND_NONE)
        window_command(id, this);
}

// ---- Input ----

bool ButtonControl::key_down(int32_t key, uint32_t modifiers)
{
    // With Shift, Ctrl or Alt held, the key is left unhandled. A repeating button goes through
    // down_set, so it fires at once and tick repeats it while the key is held.
    if ((key != KEY_ENTER && key != KEY_SPACE) || (modifiers & MODS))
        return false;
    if (m_repeat_interval)
        down_set(true, 0);
    else
        click(0);
    return true;
}

bool ButtonControl::hotkey_pressed(char letter)
{
    if (!usable_get() || !caption_mnemonic_matches(m_accelerator, letter))
        return false;
    click(0);
    return true;
}

bool ButtonControl::mouse_left_down(int32_t, int32_t, uint32_t modifiers)
{
    if (!enabled_get()) {
        sound_system_hand_play();
        return true;
    }
    const bool stays_down = m_flags & STAYS_DOWN;
    // A button that stays down toggles: a press while it is down releases it. The others always go
    // down here.
    down_set(stays_down && down_get() ? false : true, modifiers);
    const int32_t serial = serial_get();
    if (Window* window = window_get())
        window->button_down(this);
    for (Control* p = is_same(this, serial) ? parent_control_get() : nullptr; p && is_same(this, serial);
         p = p->parent_control_get())
        p->child_button_pressed(this);
    return true;
}

bool ButtonControl::mouse_left_up(int32_t, int32_t, uint32_t modifiers)
{
    // Releasing only restores the look and stops the repetition; the command is sent by
    // mouse_left_click. Buttons that stay down keep their state.
    if (!enabled_get() || (m_flags & (STAYS_DOWN | MOUSE_KEEPS_DOWN)))
        return true;
    if (Window* window = window_get())
        window->button_up(this);
    down_set(false, modifiers);
    return true;
}

bool ButtonControl::mouse_left_click(int32_t x, int32_t y, uint32_t modifiers)
{
    // A release away from the button is no click, whoever reports it.
    if (!enabled_get() || !hit_test(x, y))
        return true;
    // m_blocked is a mask of modifiers: a click with any of them held is swallowed without a
    // command.
    if (m_blocked & int32_t(modifiers & MODS))
        return true;
    if (m_flags & CLICK_TAKES_FOCUS)
        focus_request(true);
    // A repeating button already fired when it was pressed; firing here too would send the command
    // twice.
    if (!m_repeat_interval)
        fire(modifiers);
    return true;
}

bool ButtonControl::mouse_left_double_click(int32_t, int32_t, uint32_t modifiers)
{
    const int32_t id = m_commands[BUTTON_DOUBLE_CLICK];
    if (id == COMMAND_NONE || !enabled_get() || (m_blocked & int32_t(modifiers & MODS)))
        return false;
    // Goes directly to the window and bypasses the chain of receivers that fire walks through.
    window_command(id, this);
    return true;
}

void ButtonControl::mouse_enter(int32_t, int32_t, uint32_t)
{
    // Repaints the button on every tick while the pointer is over it, for buttons that ask for it.
    if (m_hover_tick)
        tick_reasons_add(BUTTON_TICK_HOVER);
    hot_state_set(true);
}

void ButtonControl::mouse_leave()
{
    tick_reason_clear(BUTTON_TICK_HOVER);
    hot_state_set(false);
    invalidate();
    // Leaving ends the press, and with it the repetition of a repeating button.
    if (!(m_flags & (STAYS_DOWN | MOUSE_KEEPS_DOWN)))
        down_set(false, 0);
}

bool ButtonControl::mouse_move(int32_t, int32_t, uint32_t modifiers)
{
    // Without a held button the press is over (the release happened elsewhere).
    if (!(modifiers & 0x8) && down_get() && !(m_flags & (STAYS_DOWN | MOUSE_KEEPS_DOWN)))
        down_set(false, 0);
    return false;
}

void ButtonControl::focus_changed(bool gained)
{
    if (!gained && down_get() && !(m_flags & (STAYS_DOWN | MOUSE_KEEPS_DOWN)))
        down_set(false, 0);
}

void ButtonControl::enabled_changed(bool enable)
{
    Control::enabled_changed(enable);
    if (!enable) {
        // The animation is cut off instead of faded, so a disabled button is at its normal
        // brightness immediately.
        m_hover_state = 0;
        tick_reason_clear(BUTTON_TICK_ANIMATION | BUTTON_TICK_REPEAT | BUTTON_TICK_HOVER);
    }
}

void ButtonControl::tick()
{
    const uint32_t reasons = tick_reasons_get();
    if (reasons & BUTTON_TICK_HOVER)
        invalidate();
    if (reasons & BUTTON_TICK_ANIMATION) {
        // Called for its side effect: it moves a finished animation to its end state and clears
        // the tick reason. The factor itself is worked out again in paint.
        hover_factor_get(os::tick_count_get());
        invalidate();
    }
    if (!(reasons & BUTTON_TICK_REPEAT))
        return;
    // The keys are polled, so a release that never reached the button still ends the repetition:
    // the code at the end clears the tick reason and lets the button up.
    const bool held = (os::key_async_state_get(os::VK_LBUTTON) & 0x8000)
        || (os::key_async_state_get(0x20) & 0x8000) || (os::key_async_state_get(0x0D) & 0x8000);
    if (down_get() && m_repeat_interval && enabled_get() && held) {
        const uint32_t now = os::tick_count_get();
        // The difference is signed because the last repetition may lie in the future. With a delay
        // of 400 and an interval of 50, a press at 1000 stores 1350; at 1100 the difference is
        // -250 and nothing fires, at 1400 it is 50 and the first repetition does.
        if (int32_t(now - m_last_repeat) >= m_repeat_interval) {
            m_last_repeat = now;
            // Nothing is touched after this call, because the command may destroy the button.
            fire((os::key_async_state_get(0x10) & 0x8000) ? PUSH_BUTTON_MOD_SHIFT : 0);
        }
        return;
    }
    tick_reason_clear(BUTTON_TICK_REPEAT);
    down_set(false, 0);
}

// ---- Layout and sizes ----

void ButtonControl::layout()
{
    Control::layout();
    const Rect& b = bounds_get();
    const int32_t pad = padding_left_get();
    // Right and bottom edges are inclusive here, hence the many "- 1" and "+ 1" below.
    Rect content(b.left + pad, b.top + pad, b.right - pad, b.bottom - pad);
    content_rect_set(content);
    if (Window* window = window_get())
        m_layout.canvas_set(window);
    {
        FontSpec spec;
        font_spec_get(spec);
        m_layout.font_set(spec);
    }
    if (!picture_shown_is()) {
        m_text_rect = content;
        // A right edge left of the left edge marks the rectangle as empty; paint tests for that.
        m_picture_rect = Rect(0, 0, -1, -1);
    } else {
        const int32_t side = picture_size_get();
        const bool text = !m_caption.is_empty() && m_layout_mode == 1;
        const int32_t gap = text ? picture_gap_get() : 0;
        // Centres the square: a content from 0 to 99 and a side of 20 give 40, so the picture
        // covers 40 to 59.
        const int32_t cx = (content.left + content.right - side + 1) / 2;
        const int32_t cy = (content.top + content.bottom - side + 1) / 2;
        m_text_rect = content;
        // The picture takes the left edge (0 and other values), the top (1), the right (2) or the
        // bottom (3); the text gets what remains beyond the gap.
        switch (m_picture_position) {
        case 1:
            m_picture_rect = Rect(cx, content.top, cx + side - 1, content.top + side - 1);
            m_text_rect.top = m_picture_rect.bottom + 1 + gap;
            break;
        case 2:
            m_picture_rect = Rect(content.right - side + 1, cy, content.right, cy + side - 1);
            m_text_rect.right = m_picture_rect.left - 1 - gap;
            break;
        case 3:
            m_picture_rect = Rect(cx, content.bottom - side + 1, cx + side - 1, content.bottom);
            m_text_rect.bottom = m_picture_rect.top - 1 - gap;
            break;
        default:
            m_picture_rect = Rect(content.left, cy, content.left + side - 1, cy + side - 1);
            m_text_rect.left = m_picture_rect.right + 1 + gap;
            break;
        }
        // Without a visible caption the position does not matter and the picture goes to the
        // middle.
        if (!text) {
            m_picture_rect = Rect(cx, cy, cx + side - 1, cy + side - 1);
        } else if (m_layout.alignment_get() == 97 && (m_picture_position == 0 || m_picture_position == 2)) {
            // Centre picture and text together.
            const int32_t text_width = std::min(
                width_preferred_get() - 2 * pad - side - gap, m_text_rect.right - m_text_rect.left + 1);
            // The text width includes its margins, as it is derived from the preferred width. For
            // a content from 0 to 199, side 16, gap 8 and text 60, the pair is 84 and the shift
            // 58: the picture covers 58 to 73, the text 82 to 141, with 58 pixels free on both
            // sides.
            const int32_t pair = side + gap + std::max(0, text_width);
            const int32_t shift = std::max(0, (content.right - content.left + 1 - pair) / 2);
            if (m_picture_position == 0) {
                m_picture_rect.left += shift;
                m_picture_rect.right += shift;
                m_text_rect.left = m_picture_rect.right + 1 + gap;
                m_text_rect.right = m_text_rect.left + text_width - 1;
            } else {
                m_picture_rect.left -= shift;
                m_picture_rect.right -= shift;
                m_text_rect.right = m_picture_rect.left - 1 - gap;
                m_text_rect.left = m_text_rect.right - text_width + 1;
            }
        }
    }
    // Clamped because a picture larger than the content would leave the text a negative width.
    m_layout.width_set(std::max(0, m_text_rect.right - m_text_rect.left + 1));
}

int32_t ButtonControl::height_preferred_get(int32_t)
{
    const int32_t line = line_height_get();
    int32_t margins = 0;
    if (window_get()) {
        m_layout.canvas_set(window_get());
        // The layout's margins in pixels, found as the difference of its two heights. That needs a
        // canvas, so without a window they count as 0.
        margins = m_layout.text_height_with_margins() - m_layout.text_height_get();
    }
    if (m_layout_mode == 2 || m_layout_mode == 4)
        return line + margins;
    int32_t h = line * m_lines;
    const bool shown = picture_shown_is();
    // A picture beside the text raises the height only when it is taller than the lines; one above
    // or below adds its whole size further down.
    if (shown && (m_picture_position == 0 || m_picture_position == 2))
        h = std::max(h, picture_size_get());
    h += margins + 2 * padding_left_get();
    if (shown && (m_picture_position == 1 || m_picture_position == 3))
        h += picture_size_get();
    return h;
}

int32_t ButtonControl::width_preferred_get()
{
    if (m_layout_mode == 2 || m_layout_mode == 4)
        return line_height_get();
    // Measured once and cached until the text or the font changes. Without a window the value
    // stays -1, counts as 0 for now and is measured on a later call.
    if (m_text_width < 0 && window_get())
        m_text_width = caption_unwrapped_width(m_layout, *this);
    const int32_t text_width = std::max(0, m_text_width);
    const double em = line_height_get();
    const int32_t margins = int32_t(std::lround((m_layout.margins.left + m_layout.margins.right) * em));
    int32_t w = text_width + margins;
    if (picture_shown_is()) {
        // For example, text 60, margins 8, picture 16, gap 8 and padding 2 on each side give 96. A
        // picture above or below the text widens the button only when it is the wider of the two.
        const int32_t side = picture_size_get();
        if (m_picture_position == 0 || m_picture_position == 2)
            w += side + (m_caption.is_empty() ? 0 : picture_gap_get());
        else
            w = std::max(w, side);
    }
    return w + 2 * padding_left_get();
}

void ButtonControl::font_changed(int32_t flags)
{
    Control::font_changed(flags);
    {
        FontSpec spec;
        font_spec_get(spec);
        m_layout.font_set(spec);
    }
    // Must precede layout, which would otherwise place the text by its width in the old font.
    m_text_width = -1;
    layout();
}

// ---- Painting ----

void ButtonControl::paint(Canvas& canvas)
{
    const Rect& b = bounds_get();
    const bool pressed = pressed_shown();
    double factor = m_brightness * color_factor_get();
    if (pressed)
        factor *= m_hover_state == 1 ? 1.14 * 0.96 : 0.96;
    else if (hot_get())
        factor *= hover_factor_get(os::tick_count_get());
    // With either of the two "when hot" flags the face is drawn only while the button is hot or
    // pressed; without them it is always drawn.
    const bool background
        = !(m_flags & (BACKGROUND_WHEN_HOT | BACKGROUND_HIGHLIGHT_WHEN_HOT)) || hot_get() || pressed;
    Color text = state_text_color_get();
    if (background) {
        Surface* surface
            = (m_flags & BACKGROUND_HIGHLIGHT_WHEN_HOT) ? highlight_background_get() : state_background_get();
        // Declared outside the inner block because surface may point to it until the box has been
        // drawn. The marked fill can also replace the text colour, so it has to be worked out
        // before picture and caption are painted.
        Surface marked;
        if (surface && pressed && m_pressed_marked) {
            const Color face = surface->average_color_get();
            marked.solid_set(color_selection_fill(face, face, text, text, &text));
            surface = &marked;
        }
        if (surface)
            surface_box_draw(
                canvas, b, *surface, padding_left_get(), state_has(ROUND) ? SURFACE_ROUND_ENDS : 0, factor);
        if (setting_get_bool(SETTING_BLACK_CONTROL_EDGE) && !state_has(TRANSPARENT))
            frame_draw(canvas, b, 0, Color(0), 1, 0);
    }
    Window* window = window_get();
    if ((m_flags & DEFAULT || is_default_button())
        && (state_text_id_get() == COLOR_BUTTON_TEXT || state_text_id_get() == 80)) {
        // The border gives way while another button has the focus, so that two buttons do not look
        // like the default at once.
        Control* focus = window ? window->focus_control_get() : nullptr;
        if (!focus || focus == this || focus->type_get() != CONTROL_TYPE_BUTTON)
            frame_draw(canvas, b, 0, interface_color_get(COLOR_DEFAULT_BUTTON_BORDER),
                std::max(1, padding_left_get()), 0);
    }
    // A pressed button moves its picture and caption by one pixel; the face and the frames stay in
    // place.
    const int32_t shift = pressed ? 1 : 0;
    if (picture_shown_is() && m_picture_rect.right >= m_picture_rect.left) {
        // A picture from 10 to 29 with a margin of 0.2 has an inset of 4 and is drawn from 14 to
        // 26, where 26 is exclusive.
        const int32_t inset
            = int32_t(std::lround((m_picture_rect.right - m_picture_rect.left + 1) * m_picture_margin));
        Rect pic(m_picture_rect.left + inset + shift, m_picture_rect.top + inset + shift,
            m_picture_rect.right - inset + 1 + shift, m_picture_rect.bottom - inset + 1 + shift);
        // The picture stands on the face, greyed while disabled.
        const uint32_t picture_flags
            = IMAGE_DRAW_TRANSPARENT | (enabled_get() ? 0u : uint32_t(IMAGE_DRAW_DIMMED));
        if (m_image)
            image_draw(canvas, *m_image, pic, picture_flags, 2, 1.0);
        else if (m_glyph)
            glyph_draw(canvas, m_glyph, pic, text);
    }
    if (!m_caption.is_empty() && m_text_rect.right >= m_text_rect.left) {
        m_layout.canvas_set(&canvas);
        m_layout.colors[0] = text;
        const int32_t height = m_layout.text_height_with_margins();
        // Centres the caption vertically: 18 pixels of text in 24 start 3 pixels down. Text taller
        // than its rectangle starts at the top edge.
        const int32_t top
            = m_text_rect.top + std::max(0, (m_text_rect.bottom - m_text_rect.top + 1 - height) / 2);
        m_layout.paint(canvas, m_text_rect.left + shift, top + shift);
        // The layout outlives this paint call, so it is pointed back at the window for later
        // measuring.
        if (window)
            m_layout.canvas_set(window);
    }
    if (has_focus() && !focus_look_is()) {
        const Rect focus(b.left + padding_left_get() + 1, b.top + padding_left_get() + 1,
            b.right - padding_left_get() - 1, b.bottom - padding_left_get() - 1);
        frame_draw(canvas, focus, 0, text, 1, 0);
    }
}

// ---- Menu, commands, balloon ----

bool ButtonControl::context_menu_options(Menu& menu, Point, int32_t)
{
    if (m_flags & COPY_TEXT_OPTION)
        menu.option_add("Copy text to clipboard", COMMAND_COPY_TEXT, nullptr, 0);
    return false;
}

bool ButtonControl::command_handle(int32_t id)
{
    if (id == COMMAND_COPY_TEXT) {
        // The stored caption is handed over unconverted, so the clipboard call has to match its
        // encoding.
        if (m_text_kind == 2)
            wnd::clipboard_unicode_text_set(m_caption, 0);
        else
            wnd::clipboard_text_set(m_caption, 0);
        return true;
    }
    return Control::command_handle(id);
}

bool ButtonControl::balloon_request_fill(BalloonHelpRequest& request)
{
    // Fills in the picture for this button's own balloon, with the glyph only when there is no
    // image.
    if (request.control == this) {
        request.image = m_image;
        if (!m_image)
            request.glyph = m_glyph;
    }
    return false;
}

// ---- Dialogs: the stock buttons ----

void ButtonControl::ok_setup()
{
    setup("OK", stock_image_named("Accept"), COMMAND_DIALOG_OK, nullptr);
}

void ButtonControl::cancel_setup()
{
    setup("Cancel", stock_image_named("Cancel"), COMMAND_CANCEL, nullptr);
}

void ButtonControl::help_setup(const String& topic)
{
    // No command is needed: fire sees OPENS_HELP and opens the help before it looks at the
    // commands. An empty topic leaves the button's help topic unchanged.
    setup("Help", stock_image_named("Help"), COMMAND_NONE, nullptr);
    m_flags |= button_flags::OPENS_HELP;
    if (!topic.is_empty())
        help_topic_set(String(), topic);
}
