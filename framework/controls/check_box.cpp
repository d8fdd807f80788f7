// Check boxes and radio buttons: checking and its notifications, handing on the focus, radio groups,
// keys and clicks, style and padding, layout and painting.

#include "framework/controls/check_box.h"

#include "framework/controls/push_button.h"
#include "framework/controls/window.h"
#include "framework/drawing/bevels.h"
#include "framework/drawing/canvas.h"
#include "framework/drawing/control_faces.h"
#include "framework/drawing/interface_colors.h"
#include "framework/drawing/interface_scaling.h"
#include "framework/drawing/surface.h"
#include "framework/os/window/window_system.h"
#include "framework/persistence/settings_store.h"
#include "framework/skins/skin_colors.h"
#include "framework/window/framework_worker.h"
#include "framework/window/keyboard.h"

#include <algorithm>
#include <cmath>

using namespace control_state;
using namespace check_flags;

namespace {

constexpr uint32_t MODS = 7;
constexpr int32_t SETTING_BLACK_CONTROL_EDGE = 29;
constexpr int32_t SETTING_BORDERLESS_CHECKBOXES = 31;
constexpr int32_t SETTING_BORDERLESS_RADIOS = 32;
constexpr int32_t COLOR_DISABLED_CHECKBOX_TEXT = 76;
// Marks a box size that has not been set; layout() and width_preferred_get() then use 0.0 for
// style 2 and 0.5 for the others.
constexpr double BOX_SIZE_UNSET = -1.7e308;

} // namespace

// ---- Construction ----

CheckboxControl::CheckboxControl()
{
    type_set(CONTROL_TYPE_CHECKBOX);
    cursor_set(os::IDC_HAND);
    default_value_set(Var(false));
    state_set(CENTERED_IN_ROW | HIT_WHOLE_BOUNDS | FONT_STEP_OWN, true);
    color_pair_set(COLOR_PAIR_NORMAL, 40, 41);
    m_label.escape_char_set('\\');
    m_label.single_line_set(true);
    m_label.margins = Margins { 0.175, 0.09, 0.175, 0.09 };
}

CheckboxControl& CheckboxControl::operator=(const CheckboxControl& other) = default;

CheckboxControl::~CheckboxControl() = default;

RadioControl::RadioControl()
{
    // The base constructor has already run, so type and colours set here replace those of a check
    // box. USER_CANNOT_UNCHECK makes toggle() ignore a radio button that is already checked; it
    // loses its mark when another member of its group is checked.
    m_check_flags |= ROUND_MARK | USER_CANNOT_UNCHECK;
    type_set(CONTROL_TYPE_RADIO);
    color_pair_set(COLOR_PAIR_NORMAL, 42, 43);
}

// ---- Style and colours ----

int32_t CheckboxControl::style_get()
{
    // Children force style 2 over both the control's own style and the setting. Otherwise -1 means
    // that the setting decides.
    if (!m_children.empty())
        return 2;
    return m_box_style != -1 ? m_box_style : setting_get_int(SETTING_BORDERLESS_CHECKBOXES);
}

// Same order of choice as for a check box, but with the radio buttons' own setting.
int32_t RadioControl::style_get()
{
    if (!m_children.empty())
        return 2;
    return m_box_style != -1 ? m_box_style : setting_get_int(SETTING_BORDERLESS_RADIOS);
}

Color CheckboxControl::mark_background_get()
{
    return interface_color_get((m_check_flags & ROUND_MARK) ? 73 : 56);
}

Color CheckboxControl::mark_color_get()
{
    return interface_color_get((m_check_flags & ROUND_MARK) ? 74 : 57);
}

void CheckboxControl::box_style_set(int32_t style)
{
    m_box_style = style;
    padding_update();
}

// Turns the style into control states: any style but 0 fixes the padding, and style 2 also makes
// the control transparent and without a background of its own. The base call comes last, after
// those states are in place.
int32_t CheckboxControl::padding_update()
{
    const int32_t style = style_get();
    if (style != 0)
        state_set(PADDING_FIXED, true);
    if (style == 2 || !m_children.empty())
        transparent_set(true);
    if (style == 2) {
        state_set(NO_FOCUS_LOOK | FULL_COLOR_FACTOR, true);
        // paint() then leaves m_background_drawn false, so the focus is shown by the frame round
        // the label.
        m_draws_background = false;
    }
    return Control::padding_update();
}

// ---- Checking ----

bool CheckboxControl::shown_checked_get() const
{
    // The two DISABLED flags change just what is painted while the control is disabled;
    // checked_get() and the value stay as they are. If both are set, the checked look wins.
    if (enabled_get())
        return checked_get();
    if (m_check_flags & DISABLED_CHECKED)
        return true;
    if (m_check_flags & DISABLED_UNCHECKED)
        return false;
    return checked_get();
}

// The way in for space, hotkey and click. Code that must uncheck despite USER_CANNOT_UNCHECK calls
// checked_set() directly, as radio groups do.
void CheckboxControl::toggle(uint32_t flags)
{
    if (checked_get() && (m_check_flags & USER_CANNOT_UNCHECK))
        return;
    checked_set(!checked_get(), flags);
}

void CheckboxControl::changed_notify(bool checked)
{
    // Any of the handlers below may delete this control, so the serial is taken first and
    // is_same() is asked again before each further step.
    const int32_t serial = serial_get();
    // The control itself hears of the change first, then its parents from the inside out, then the
    // window, and last the window's message handler if a change message is set.
    for (Control* c = this; c && is_same(this, serial); c = c->parent_control_get())
        c->child_checked_changed(this, checked);
    Window* window = window_get();
    if (!is_same(this, serial) || !window)
        return;
    window->checkbox_changed(this, checked);
    // The window's own handler may have closed it, so the window is checked as well as the control
    // before the message is sent.
    if (m_change_message && is_same(this, serial) && WindowBase::is_valid(window) && window->has_handle())
        os::message_send(window->handle_get(), uint32_t(m_change_message), 0, 0);
}

// Answers whether the state changed: false if it was already so, or if CHECK_IF_ENABLED meets a
// disabled control. It is also true when a handler deleted the control on the way, so a caller
// must not take true to mean that the control still exists.
bool CheckboxControl::checked_set(bool checked, uint32_t flags)
{
    if (checked_get() == checked || ((flags & CHECK_IF_ENABLED) && !enabled_get()))
        return false;
    // Stored before anything is notified, so that handlers calling checked_get() see the new
    // state.
    check_flags_set(CHECKED, checked);
    const int32_t serial = serial_get();
    // A control that is not visible just changes its state and highlight; notification, layout,
    // repainting and focus are left out.
    if (visible_get()) {
        if ((m_check_flags & CHILDREN_WHILE_CHECKED) && !m_children.empty()) {
            for (auto& [child, layout_flags] : m_children)
                child->hidden_set(!checked);
            layout_request();
        }
        if (!(flags & CHECK_QUIET)) {
            changed_notify(checked);
            if (!is_same(this, serial))
                return true;
        }
        // The alternative text is shown while checked and replaced by spaces while unchecked, so
        // the label has to be rebuilt on each change.
        if (m_check_flags & ALTERNATIVE_TEXT)
            label_prepare();
        if (!(flags & CHECK_NO_REPAINT))
            invalidate();
        // Comes after the notifications, so a handler can still change the focus target or enable
        // the control that is to receive the focus.
        if (flags & CHECK_BY_USER)
            focus_hand_on();
        if (!is_same(this, serial))
            return true;
    }
    // Without a box there is no mark to paint, so the highlight shows the state instead.
    if (m_check_flags & NO_BOX)
        highlight_set(checked);
    return true;
}

// Picks who gets the focus after a user's change. On checking, that is the set target, or with
// FOCUS_NEXT_ON_CHECK the next usable tab stop. If there is none, or on unchecking, the control
// takes the focus itself unless KEEP_FOCUS leaves it where it is.
void CheckboxControl::focus_hand_on()
{
    Window* window = window_get();
    if (!window)
        return;
    Control* target = nullptr;
    if (checked_get()) {
        target = m_focus_target;
        // The search runs to the end of the window's controls and does not wrap round to the
        // first.
        if (!target && (m_check_flags & FOCUS_NEXT_ON_CHECK))
            for (Control* c = next_get(); c; c = c->next_get())
                if (c->usable_get() && !c->state_has(NOT_TAB_STOP)) {
                    target = c;
                    break;
                }
    }
    if (!target) {
        if (m_check_flags & KEEP_FOCUS)
            return;
        target = this;
    }
    // Moving the focus can run handlers that delete the target, hence the check before it is told.
    if (window->control_focus(target) && is_valid(target))
        target->group_focus_taken();
}

// ---- Radio groups ----

std::vector<RadioControl*> RadioControl::group_members(Window* window, int32_t group)
{
    // A copy of the group in the window's control order, empty without a window. Callers that
    // notify while walking it must check each pointer, since a handler may have deleted a later
    // member.
    std::vector<RadioControl*> members;
    if (!window)
        return members;
    for (Control* c = window->first_control_get(); c; c = c->next_get())
        if (c->type_get() == CONTROL_TYPE_RADIO)
            if (auto* radio = dynamic_cast<RadioControl*>(c); radio && radio->m_group == group)
                members.push_back(radio);
    return members;
}

bool RadioControl::checked_set(bool checked, uint32_t flags)
{
    if (checked_get() == checked || ((flags & CHECK_IF_ENABLED) && !enabled_get()))
        return false;
    // The other members are unchecked before this one is checked, so handlers never see this
    // button checked beside one that is still to be cleared. Unchecking skips this block, which
    // ends the recursion.
    if (checked) {
        const int32_t serial = serial_get();
        for (RadioControl* other : group_members(window_get(), m_group)) {
            // CHECK_BY_USER is removed because it would make the button losing its mark take the
            // focus.
            if (other != this && Control::is_valid(other))
                other->checked_set(false, flags & ~CHECK_BY_USER);
            if (!is_same(this, serial))
                return false;
        }
    }
    return CheckboxControl::checked_set(checked, flags);
}

// Replaces the check box's notification: it begins at the parent, not at the control itself, and
// sends no change message. Moving the mark from one visible button to another tells the window
// twice, first with 0 for the old one, then with 1 for the new one, unless CHECK_QUIET is given.
void RadioControl::changed_notify(bool checked)
{
    const int32_t serial = serial_get();
    for (Control* c = parent_control_get(); c && is_same(this, serial); c = c->parent_control_get())
        c->child_radio_changed(this);
    Window* window = window_get();
    if (is_same(this, serial) && window)
        window->radio_changed(this, checked ? 1 : 0);
}

int32_t RadioControl::group_value_get(Window* window, int32_t group)
{
    RadioControl* checked = group_checked_find(window, group);
    return checked ? checked->item_value_get() : RADIO_GROUP_NONE_CHECKED;
}

// True means that a member with this value exists, even if checked_set() changed nothing because
// it was already checked. An unknown value leaves the group as it is. With duplicate values the
// first member in window order is taken.
bool RadioControl::group_value_set(Window* window, int32_t value, int32_t group, uint32_t flags)
{
    for (RadioControl* radio : group_members(window, group))
        if (radio->item_value_get() == value) {
            radio->checked_set(true, flags);
            return true;
        }
    return false;
}

RadioControl* RadioControl::group_checked_find(Window* window, int32_t group)
{
    for (RadioControl* radio : group_members(window, group))
        if (radio->checked_get())
            return radio;
    return nullptr;
}

// ---- Value and text ----

void CheckboxControl::value_get(Var& out)
{
    out = Var(checked_get());
}

bool CheckboxControl::value_set(const Var& value)
{
    // Setting a value from code neither notifies nor repaints, so the caller sees to both if
    // needed. value_reset() passes no flags and does both.
    checked_set(value.to_bool(), CHECK_QUIET | CHECK_NO_REPAINT);
    return true;
}

bool CheckboxControl::value_reset()
{
    checked_set(default_value_get().to_bool(), 0);
    return true;
}

bool CheckboxControl::value_is_default()
{
    return checked_get() == default_value_get().to_bool();
}

bool CheckboxControl::text_set(const char* text)
{
    m_caption = String(text ? text : "");
    // The flag has to be right before label_prepare(), which reads it to parse the caption as wide
    // or narrow.
    check_flags_set(CAPTION_WIDE, false);
    label_prepare();
    invalidate();
    return true;
}

bool CheckboxControl::text_set_wide(const char16_t* text)
{
    m_caption = String(text ? text : u"");
    check_flags_set(CAPTION_WIDE, true);
    label_prepare();
    invalidate();
    return true;
}

void CheckboxControl::label_prepare()
{
    bool wide = m_check_flags & CAPTION_WIDE;
    String markup, plain;
    // The caption is parsed even when the alternative text takes its place, so its accelerator key
    // keeps working.
    m_accelerator = caption_mnemonic_parse(m_caption, wide, markup, plain);
    if (m_check_flags & ALTERNATIVE_TEXT) {
        // The alternative text while checked, as many spaces while unchecked.
        String alt = m_alternative;
        if (!checked_get()) {
            // One space for each unit of the alternative text, so an alternative of "ON" leaves
            // two spaces while unchecked.
            std::string spaces(size_t(std::max(0, m_alternative.length())), ' ');
            alt = String(spaces.c_str());
        }
        if (m_check_flags & CAPTION_FIRST)
            markup = m_label_side == 1 ? markup + " " + alt : markup + alt;
        else
            markup = alt;
        wide = false;
    }
    m_label.encoding_set(wide ? TEXT_BOX_WIDE : TEXT_BOX_NARROW);
    m_label.text_set(markup);
}

// ---- Input ----

bool CheckboxControl::key_down(int32_t key, uint32_t modifiers)
{
    // Space counts only without the modifiers in MODS; other keys are answered with false and left
    // to the caller.
    if (key != KEY_SPACE || (modifiers & MODS))
        return false;
    toggle(CHECK_BY_USER);
    return true;
}

bool RadioControl::key_down(int32_t key, uint32_t modifiers)
{
    // Space is handled first and is used up even if the button is already checked and toggle()
    // does nothing.
    if (CheckboxControl::key_down(key, modifiers))
        return true;
    if (modifiers & MODS)
        return false;
    const bool back = key == KEY_UP || key == KEY_LEFT;
    const bool forward = key == KEY_DOWN || key == KEY_RIGHT;
    if (!back && !forward)
        return false;
    std::vector<RadioControl*> usable;
    size_t at = 0;
    for (RadioControl* radio : group_members(window_get(), m_group)) {
        if (radio == this)
            at = usable.size();
        // This button is listed even if it is not usable itself, so that "at" always points at it
        // and the step has a starting place.
        if (radio == this || radio->usable_get())
            usable.push_back(radio);
    }
    if (usable.size() < 2)
        return true;
    // Steps through the group as a ring. With three buttons, going back from the first gives (0 +
    // 3 - 1) % 3 = 2, the last. Adding the size first keeps the unsigned index from going below
    // zero.
    const size_t next = forward ? (at + 1) % usable.size() : (at + usable.size() - 1) % usable.size();
    RadioControl* target = usable[next];
    // No CHECK_BY_USER here, since the focus is moved explicitly below, after making sure that the
    // notifications have not deleted the target.
    target->checked_set(true, 0);
    if (Control::is_valid(target) && target->window_get())
        target->window_get()->control_focus(target);
    return true;
}

bool CheckboxControl::hotkey_pressed(char letter)
{
    // False tells the caller that the letter was not for this control. A match is answered with
    // true even when toggle() leaves a checked radio button alone.
    if (!usable_get() || !caption_mnemonic_matches(m_accelerator, letter))
        return false;
    toggle(CHECK_BY_USER);
    return true;
}

bool CheckboxControl::mouse_left_click(int32_t x, int32_t y, uint32_t modifiers)
{
    // A click outside the control's hit area is used up without changing anything, whereas a
    // disabled control or a held modifier also plays the system sound.
    if (!hit_test(x, y))
        return true;
    if (!enabled_get() || (modifiers & MODS)) {
        sound_system_hand_play();
        return true;
    }
    toggle(CHECK_BY_USER);
    return true;
}

// ---- Layout ----

int32_t CheckboxControl::box_side_get() const
{
    const int32_t line = line_height_get();
    // Four fifths of the line height, rounded down to an even number: a line of 20 gives 16, a
    // line of 16 gives 13 and then 12.
    int32_t side = line - line / 5;
    side -= side % 2;
    return std::max(0, side);
}

int32_t CheckboxControl::box_gap_pixels_get(Window* window) const
{
    // The box gap in gap units alone comes to a pixel or two, so the label would touch the box; a
    // third of the line height keeps them apart at every font size.
    return std::max(gap_pixels_get(m_box_gap, window), (line_height_get() + 2) / 3);
}

void CheckboxControl::layout()
{
    Control::layout();
    const Rect& b = bounds_get();
    const int32_t pad = padding_get();
    Rect content(b.left + pad, b.top + pad, b.right - pad, b.bottom - pad);
    content_rect_set(content);
    Window* window = window_get();
    if (window) {
        m_label.canvas_set(window);
        m_children_gap = window->gap_get();
    }
    m_label.font_set(font_get());
    const bool no_box = m_check_flags & NO_BOX;
    const int32_t side = no_box ? 0 : box_side_get();
    // width_preferred_get() repeats this choice of lead, side and gap; change both together, or
    // the preferred width no longer fits what is laid out here.
    const double size_units = m_box_size != BOX_SIZE_UNSET ? m_box_size : (style_get() == 2 ? 0.0 : 0.5);
    const int32_t lead = no_box ? 0 : gap_pixels_get(size_units, window);
    const int32_t gap = no_box ? 0 : box_gap_pixels_get(window);
    const int32_t row_height = std::max(line_height_get(), side);
    const int32_t row_bottom = std::min(content.bottom, content.top + row_height - 1);
    // Centres the box in the row: with a line of 20 and a side of 16 it starts 2 pixels down.
    const int32_t box_top = content.top + (row_height - side) / 2;
    if (m_layout_kind == 2 || m_layout_kind == 4) {
        // In these layouts the box stands centred above the label. With the content from 0 to 99
        // and a side of 16 it covers 42 to 57; the 1 is there because the right edge is inclusive.
        const int32_t cx = (content.left + content.right + 1 - side) / 2;
        m_box_rect = Rect(cx, content.top, cx + side - 1, content.top + side - 1);
        m_label_rect1 = Rect(content.left, m_box_rect.bottom + 1 + gap, content.right, content.bottom);
    } else if (m_label_side == 1) {
        // The box sits at the right and the label fills the space to its left. With a right edge
        // of 99, a lead of 2 and a side of 16 the box covers 82 to 97.
        m_box_rect = Rect(content.right - lead - side + 1, box_top, content.right - lead, box_top + side - 1);
        m_label_rect1 = Rect(content.left, content.top, m_box_rect.left - gap - 1, row_bottom);
    } else {
        int32_t left = content.left;
        if (m_label_side == 2) {
            // Box and label are centred as a pair: a pair of 60 pixels in a width of 100 moves 20
            // to the right. A pair wider than the content starts at the left edge.
            const int32_t pair = lead + side + gap + m_label.natural_width_get();
            left += std::max(0, (content.right - content.left + 1 - pair) / 2);
        }
        m_box_rect = Rect(left + lead, box_top, left + lead + side - 1, box_top + side - 1);
        m_label_rect1 = Rect(m_box_rect.right + 1 + gap, content.top, content.right, row_bottom);
    }
    // The first rectangle places the label text, the second the focus frame.
    m_label_rect2 = m_label_rect1;
    m_label.width_set(std::max(0, m_label_rect1.right - m_label_rect1.left + 1));
    // The children below the box row are arranged by the window's row layout.
    if (!m_children.empty()) {
        const bool hide = (m_check_flags & CHILDREN_WHILE_CHECKED) && !checked_get();
        for (auto& [child, layout_flags] : m_children) {
            // Children added before the control had a window get it here.
            if (window && child->window_get() != window)
                child->window_set(window);
            child->hidden_set(hide);
        }
    }
}

int32_t CheckboxControl::height_preferred_get(int32_t)
{
    const int32_t side = (m_check_flags & NO_BOX) ? 0 : box_side_get();
    int32_t h = std::max(line_height_get(), side);
    if (window_get()) {
        m_label.canvas_set(window_get());
        // The text's own height is already counted by the line height, so just the label's margins
        // are added.
        h += m_label.text_height_with_margins() - m_label.text_height_get();
    }
    // With the box above the label, its height comes on top of the row: a line of 20 and a side of
    // 16 give 36 before margins and padding.
    if (m_layout_kind == 2 || m_layout_kind == 4)
        h += side;
    return h + 2 * padding_get();
}

int32_t CheckboxControl::width_preferred_get()
{
    Window* window = window_get();
    const bool no_box = m_check_flags & NO_BOX;
    const double size_units = m_box_size != BOX_SIZE_UNSET ? m_box_size : (style_get() == 2 ? 0.0 : 0.5);
    const int32_t box
        = no_box ? 0 : gap_pixels_get(size_units, window) + box_side_get() + box_gap_pixels_get(window);
    const int32_t label = caption_unwrapped_width(m_label, *this);
    const int32_t margins
        = int32_t(std::lround((m_label.margins.left + m_label.margins.right) * line_height_get()));
    // The label margins are shares of the line height: 0.175 on each side of a line of 20 makes 7
    // pixels together. The control asks for at least one line height plus padding.
    return std::max(line_height_get(), box + label + margins) + 2 * padding_get();
}

// ---- Painting ----

void CheckboxControl::paint(Canvas& canvas)
{
    const Rect& b = bounds_get();
    // Cleared on every painting, since the focus frame below depends on whether a background was
    // drawn this time.
    m_background_drawn = false;
    if (m_draws_background && (state_background_get() || state_has(HIGHLIGHTED)) && !state_has(TRANSPARENT)) {
        Surface* surface = state_has(HIGHLIGHTED) ? highlight_background_get() : state_background_get();
        if (surface) {
            surface_fill(canvas, b, *surface, color_factor_get(), 0);
            m_background_drawn = true;
        }
        if (setting_get_bool(SETTING_BLACK_CONTROL_EDGE))
            frame_draw(canvas, b, 0, Color(0), 1, 0);
    }
    // A box with a side of 0 has its right edge left of its left edge and is skipped.
    if (!(m_check_flags & NO_BOX) && m_box_rect.right >= m_box_rect.left) {
        Color fill = mark_background_get();
        Color mark = mark_color_get();
        if (!enabled_get()) {
            fill.lightness_scale(0.8);
            mark.lightness_scale(0.6);
        }
        const uint32_t face = shown_checked_get() ? FACE_CHECKED : 0;
        if (m_check_flags & ROUND_MARK)
            radio_face_draw(canvas, m_box_rect, fill, mark, face);
        else
            checkbox_face_draw(canvas, m_box_rect, fill, mark, face);
    }
    Color text = enabled_get() ? state_text_color_get() : interface_color_get(COLOR_DISABLED_CHECKBOX_TEXT);
    // Stays at -1 if no label is drawn; the focus frame then takes the whole label rectangle.
    int32_t label_width = -1;
    if (m_label_rect1.right >= m_label_rect1.left && !m_label.text_string().is_empty()) {
        m_label.canvas_set(&canvas);
        m_label.colors[0] = text;
        const int32_t height = m_label.text_height_with_margins();
        const int32_t top
            = m_label_rect1.top + std::max(0, (m_label_rect1.bottom - m_label_rect1.top + 1 - height) / 2);
        m_label.paint(canvas, m_label_rect1.left, top);
        label_width = m_label.visible_width_get();
        if (window_get())
            m_label.canvas_set(window_get());
    }
    // The focus frame goes round the label unless the focus colours show it; those show only where
    // the control paints its background. (State bit 42 turns off the focus colours, not the frame.)
    if (has_focus() && (!focus_look_is() || !m_background_drawn)) {
        Rect mark = m_label_rect2;
        if (label_width > 0) {
            // Half the box gap, so the frame reaches into the gap without touching the box: a gap
            // of 7 gives 3 pixels. On the right it ends at the label rectangle at the latest.
            const int32_t inset = std::max(1, box_gap_pixels_get(window_get()) / 2);
            mark.left -= inset;
            mark.right = std::min(m_label_rect2.right, m_label_rect2.left + label_width + inset);
        }
        frame_draw(canvas, mark, 0, text, 1, 0);
    }
}

// ---- Children ----

void CheckboxControl::children_add(const std::vector<std::pair<Control*, uint32_t>>& children)
{
    for (const auto& [child, layout_flags] : children) {
        // A null child ends the list; entries after it are not added.
        if (!child)
            break;
        m_children.emplace_back(child, layout_flags);
        if (window_get())
            child->window_set(window_get());
        subcontrol_add(child);
        child->state_set(OUTSIDE_FOCUS_CHAIN | FOCUS_ROOT, true);
    }
    // The first child switches style_get() to 2, so the states and padding that follow from the
    // style are worked out again.
    padding_update();
}
