// The colour field: value formats, undo list, clipboard, keys, context menu, layout and painting.

#include "framework/dialogs/pickers/color_control.h"

#include "framework/controls/window.h"
#include "framework/core/char_class.h"
#include "framework/core/settings_archive.h"
#include "framework/desktop/clipboard.h"
#include "framework/dialogs/builder/dialog_builder.h"
#include "framework/dialogs/pickers/color_picker.h"
#include "framework/drawing/bevels.h"
#include "framework/drawing/canvas.h"
#include "framework/drawing/pen.h"
#include "framework/drawing/shapes.h"
#include "framework/window/keyboard.h"
#include "framework/window/menu.h"
#include "framework/window/message_table.h"

#include <algorithm>

namespace {

// Holds one colour and lets the user change it through the picker, the clipboard, undo or a swap
// with another field. Keys, menu commands and the button lead to the same few operations, and
// these store their result through color_set, which checks the range, remembers the old colour,
// notifies the window and repaints. Values are exchanged as a number, hex text or decimal text,
// depending on the field's format. The button is a member control that must follow the field's
// window and layout.
constexpr int32_t BUTTON_GLYPH = 31;

// A field's hex text is six digits, or three that each stand for a pair, and nothing else: read by
// its leading digits, "40,90,160" would pass for a dark blue of 0x40.
bool hex_text_is_whole(const String& text)
{
    // "40A" and "4400AA" pass; empty text and "#4400AA" fail on their length.
    const int32_t length = text.length();
    if (length != 3 && length != 6)
        return false;
    for (int32_t i = 0; i < length; ++i)
        if (!char_is_hex_digit(static_cast<unsigned char>(text.data()[i])))
            return false;
    return true;
}

} // namespace

ColorControl::ColorControl()
{
    type_set(CONTROL_TYPE_COLOR);
    cursor_set(os::IDC_ARROW);
    m_button.icon_set(BUTTON_GLYPH);
    m_button.tabstop_set(false);
    subcontrol_add(&m_button);
}

ColorControl::~ColorControl()
{
    // The button is a member and is destroyed right after this body, so the base class must no
    // longer list it.
    subcontrol_remove(&m_button);
}

void ColorControl::window_attached()
{
    Control::window_attached();
    // The base call comes first so that window_get already gives the new window; detaching goes in
    // the reverse order.
    m_button.window_set(window_get());
}

void ColorControl::window_detached()
{
    m_button.window_set(nullptr);
    Control::window_detached();
}

// ---- Value ----

void ColorControl::remember(Color color)
{
    // A colour is listed once, at its latest position: remembering A in the list A, B, C gives B,
    // C, A. When an eleventh colour is added the oldest drops out at the front.
    auto found = std::find(m_undo.begin(), m_undo.end(), color);
    if (found != m_undo.end())
        m_undo.erase(found);
    m_undo.push_back(color);
    if (int32_t(m_undo.size()) > UNDO_MAX)
        m_undo.erase(m_undo.begin(), m_undo.end() - UNDO_MAX);
}

void ColorControl::color_set(Color color, uint32_t flags)
{
    if (color.value() > 0xFFFFFF)
        color = Color(0u);
    if (!(flags & color_set_flags::NO_UNDO))
        remember(m_color);
    m_color = color;
    if (!(flags & color_set_flags::NO_NOTIFY)) {
        // The colour is already stored here, so a handler that reads the field sees the new value.
        // The command is posted and arrives later, while the window's hook is called directly; a
        // command id of 0 posts nothing.
        Window* window = window_get();
        if (window && m_change_command > 0)
            window->command_post(m_change_command, 0);
        if (window)
            window->color_control_changed(this);
    }
    invalidate();
}

Color ColorControl::text_parse(const String& text, int32_t format)
{
    Color color;
    bool parsed = false;
    if (format == COLOR_VALUE_DECIMAL)
        parsed = color.decimal_parse(text.data());
    else if (format == COLOR_VALUE_HEX)
        parsed = hex_text_is_whole(text) && color.hex_parse(text.data());
    else
        parsed = color.parse(text.data());
    // Callers cannot tell a failed parse from real black, so value_set with unreadable hex or
    // decimal text turns the field black.
    return parsed && !color.is_none() ? color : Color(0u);
}

String ColorControl::text_format(Color color, int32_t format)
{
    if (format == COLOR_VALUE_DECIMAL)
        return color.decimal_get();
    return color.hex_get();
}

void ColorControl::value_get(Var& out)
{
    if (m_value_format == COLOR_VALUE_HEX || m_value_format == COLOR_VALUE_DECIMAL)
        out.set_string(text_format(m_color, m_value_format));
    else
        out.set_int(int32_t(m_color.value()));
}

bool ColorControl::value_set(const Var& value)
{
    // Only a string in a text format is parsed; anything else is read as a colour number, even
    // when the field's format is hex.
    if (value.kind() == VAR_STRING
        && (m_value_format == COLOR_VALUE_HEX || m_value_format == COLOR_VALUE_DECIMAL))
        color_set(text_parse(value.to_string(), m_value_format));
    else
        color_set(Color(value.to_uint()));
    return true;
}

bool ColorControl::contents_exchange(SettingsArchive& archive)
{
    if (name_get().is_empty())
        return false;
    // The current colour goes in, to be written when storing and replaced when loading. A loaded
    // -1 becomes 0xFFFFFFFF, which color_set turns into black.
    int32_t number = int32_t(m_color.value());
    const bool result = archive.int_exchange(name_get().data(), number);
    if (!archive.is_storing() && result)
        color_set(Color(uint32_t(number)));
    return result;
}

// ---- Operations ----

void ColorControl::choose()
{
    if (m_picker_open)
        return;
    m_picker_open = true;
    // The picker works on a copy, so a cancelled run leaves the field without a new undo entry or
    // notification.
    Color chosen = m_color;
    const bool accepted = color_picker_run(window_get(), chosen, 0, this);
    m_picker_open = false;
    if (accepted) {
        color_set(chosen);
        focus_request(true);
    }
}

void ColorControl::copy()
{
    (void)wnd::clipboard_text_set(m_color.hex_get(), 0);
}

void ColorControl::paste()
{
    // Text that is not a colour leaves the colour as it is.
    Color pasted;
    if (pasted.from_clipboard_text())
        color_set(pasted);
}

void ColorControl::undo_last()
{
    if (m_undo.empty())
        return;
    const Color last = m_undo.back();
    m_undo.pop_back();
    // NO_UNDO keeps the colour being replaced out of the list; otherwise a second undo would bring
    // it back instead of going further back. The window is still notified.
    color_set(last, color_set_flags::NO_UNDO);
}

void ColorControl::swap(ColorControl& other)
{
    // Saved first because the next call overwrites it. Each field remembers its own old colour and
    // notifies its window, so a swap is undone in each field separately.
    const Color mine = m_color;
    color_set(other.m_color);
    other.color_set(mine);
}

// ---- Input ----

bool ColorControl::key_down(int32_t key, uint32_t modifiers)
{
    // Tested before the modifiers, so these two keys open the picker with Shift, Ctrl or Alt held
    // as well.
    if (key == KEY_SPACE || key == KEY_DOWN) {
        choose();
        return true;
    }
    const uint32_t mods = modifiers & (INPUT_SHIFT | INPUT_CTRL | INPUT_ALT);
    // The letter keys need Ctrl alone; Ctrl+Shift+C, for one, is left unhandled.
    if (mods != INPUT_CTRL)
        return false;
    switch (key) {
    case 'C':
        copy();
        return true;
    case 'V':
        paste();
        return true;
    case 'Z':
        undo_last();
        return true;
    default:
        return false;
    }
}

bool ColorControl::context_menu_options(Menu& menu, Point, int32_t)
{
    menu.separator_add();
    menu.option_add(String("Choose color\tSpacebar"), COMMAND_COLOR_CHOOSE, nullptr, 0);
    menu.option_add(String("Copy color\tCtrl+C"), COMMAND_COLOR_COPY, nullptr, 0);
    menu.option_add(String("Paste color\tCtrl+V"), COMMAND_COLOR_PASTE, nullptr, 0);
    if (!m_undo.empty())
        menu.option_add(String("Undo\tCtrl+Z"), COMMAND_COLOR_UNDO, nullptr, 0);
    return false;
}

bool ColorControl::command_handle(int32_t id)
{
    switch (id) {
    case COMMAND_COLOR_CHOOSE:
        choose();
        return true;
    case COMMAND_COLOR_COPY:
        copy();
        return true;
    case COMMAND_COLOR_PASTE:
        paste();
        return true;
    case COMMAND_COLOR_UNDO:
        undo_last();
        return true;
    default:
        return Control::command_handle(id);
    }
}

bool ColorControl::child_button_clicked(Control* button)
{
    if (button != &m_button)
        return false;
    choose();
    return true;
}

// ---- Layout and painting ----

void ColorControl::layout()
{
    const Rect& area = bounds_get();
    // Edges are inclusive: in an area from 0 to 99 a 20-pixel button covers 80 to 99 and the
    // swatch 0 to 79. In an area narrower than the button, the button takes the full width and the
    // swatch's right edge falls one below its left, which paint treats as empty.
    const int32_t button_width = std::min(m_button.width_preferred_get(), area.right - area.left + 1);
    m_button.rect_set(Rect(area.right - button_width + 1, area.top, area.right, area.bottom));
    m_button.shown_set(true);
    m_button.layout();
    m_swatch = Rect(area.left, area.top, area.right - button_width, area.bottom);
    content_rect_set(m_swatch);
}

void ColorControl::paint(Canvas& canvas)
{
    if (m_swatch.right < m_swatch.left || m_swatch.bottom < m_swatch.top)
        return;
    // Border and focus line use the opposite of the colour actually painted, so they stand out on
    // any fill, including the shade of a disabled field.
    const Color fill = enabled_get() ? m_color : m_color.shade_get(-0.15);
    (void)rect_fill_bordered(canvas, m_swatch, fill, fill.opposite_get(), m_border_width);
    if (has_focus()) {
        // One pixel is left between border and focus line: with a border of 1, a swatch from 0 to
        // 79 gets its dotted line at 2 and 77.
        const int32_t in = m_border_width + 1;
        Pen pen;
        pen.dotted_create(fill.opposite_get(), &canvas);
        rect_outline_draw(canvas,
            Rect(m_swatch.left + in, m_swatch.top + in, m_swatch.right - in, m_swatch.bottom - in), pen);
    }
}

// ---- The dialog builder's colour field ----

ColorControl* DialogBuilder::color_add(uint32_t flags)
{
    auto* control = new ColorControl();
    control_add(control, flags);
    return control;
}
