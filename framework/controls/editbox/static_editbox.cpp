// The static text: a read-only editbox that sizes itself to its text.

#include "framework/controls/editbox/static_editbox.h"

#include "framework/controls/measure_context.h"
#include "framework/controls/window.h"
#include "framework/drawing/interface_colors.h"
#include "framework/window/keyboard.h"

#include <algorithm>

using namespace control_state;
using namespace editbox_flags;

namespace {

constexpr uint32_t MOD_SHIFT_BIT = 0x1;
constexpr uint32_t MOD_CTRL_BIT = 0x2;
constexpr uint32_t MOD_ALT_BIT = 0x4;
constexpr uint32_t MODS = MOD_SHIFT_BIT | MOD_CTRL_BIT | MOD_ALT_BIT;
constexpr int32_t UNCUT_HEIGHT = 10000;
constexpr int32_t INTERFACE_COLOR_TEXT = 1;

int32_t points_to_pixels(const Window* window, double points)
{
    return int32_t(window ? window->points_to_pixels(points) + 0.5 : points * 96.0 / 72.0 + 0.5);
}

} // namespace

StaticEditbox::StaticEditbox()
{
    type_set(CONTROL_TYPE_STATIC_EDITBOX);
    padding_fixed_set(true);
    tabstop_set(false);
    edit_flags |= READ_ONLY;
    multi_line_set(true);
    transparent_set(true);
    // Viewer without a caret, a dotted focus outline, no scroll bars.
    edit_flags = (edit_flags & ~SELECT_ON_TAB) | VIEWER | FOCUS_OUTLINE | NO_HORIZONTAL_BAR | NO_VERTICAL_BAR;
    // The label above belongs to editable multi-line boxes only.
    edit_flags &= ~LABEL_ABOVE;
    cursor_set(0);
    state_set(VERTICAL, false);
    state_set(ALWAYS_ENABLED, true);
    // Nothing selectable, no fixed-pitch option or saving, Tab taken as a character.
    edit_flags |= NO_SELECTION | FIXED_PITCH_NOT_SAVED | TAB_INSERTS;
    edit_flags2 |= editbox_flags2::NO_SEARCH | editbox_flags2::NO_FRAME;
    // A static text is never saved, printed or spoken from its menu.
    save_mode = 2;
    edit_flags |= editbox_flags::NO_PRINT;
    edit_flags2 |= editbox_flags2::NO_SPEAK_VIEWER;
    state_set(ACCEPTS_FILES, false);
    rows = 1;
    text_box.line_spacing_set(1.0);
    text_box.margins = Margins {};
    text_box.scrollable_set(false);
    color_pair_set(COLOR_PAIR_NORMAL, color_id_get(COLOR_PAIR_NORMAL, false), INTERFACE_COLOR_TEXT);
    color_pair_set(COLOR_PAIR_FOCUS, color_id_get(COLOR_PAIR_FOCUS, false), INTERFACE_COLOR_TEXT);
}

StaticEditbox::~StaticEditbox() = default;

void StaticEditbox::description_style_set()
{
    font_scale_set(1.12);
    text_box.alignment_set(97);
    const double points = font_get().size > 0 ? font_get().size : 10;
    text_box.margins.top = 0.68 * points;
    text_box.margins.bottom = 0.75 * points;
}

void StaticEditbox::height_limit_restore()
{
    const Rect& text = text_rect_get();
    text_box.height_limit_set(std::max(1, text.bottom - text.top + 1));
}

int32_t StaticEditbox::natural_text_width()
{
    MeasureContext context(window_get());
    const int32_t saved_width = text_box.width_get();
    text_box.width_set(INT32_MAX);
    text_box.height_limit_set(UNCUT_HEIGHT);
    const int32_t width = text_box.natural_width_get();
    text_box.width_set(saved_width);
    height_limit_restore();
    return width;
}

int32_t StaticEditbox::height_preferred_get(int32_t width)
{
    int32_t result = 0;
    if (preferred_height_pre(width, result))
        return result;
    Window* window = window_get();
    MeasureContext context(window);
    const int32_t vertical_margins
        = points_to_pixels(window, text_box.margins.top) + points_to_pixels(window, text_box.margins.bottom);
    if (rows >= 2) {
        result = EditboxControl::height_preferred_get(width);
    } else if (static_flags & static_flags::ONE_LINE) {
        text_box.layout_to(0, INT32_MAX);
        result = std::max(1, text_box.line_height_get()) + vertical_margins + 2 * padding_get();
    } else if (!state_has(VERTICAL) && length_get() > 0 && width > 0) {
        const int32_t saved_width = text_box.width_get();
        const int32_t horizontal_margins = points_to_pixels(window, text_box.margins.left)
            + points_to_pixels(window, text_box.margins.right);
        text_box.width_set(std::max(1, width - horizontal_margins - 2 * padding_get()));
        text_box.height_limit_set(UNCUT_HEIGHT);
        result = text_box.text_height_get() + vertical_margins + 2 * padding_get();
        text_box.width_set(saved_width);
        height_limit_restore();
    }
    preferred_height_post(width, result);
    return result;
}

int32_t StaticEditbox::width_preferred_get()
{
    Window* window = window_get();
    if (!window)
        return 0;
    return natural_text_width() + points_to_pixels(window, text_box.margins.left)
        + points_to_pixels(window, text_box.margins.right) + 2 * padding_get();
}

bool StaticEditbox::hit_test(int32_t x, int32_t y)
{
    if (!(static_flags & static_flags::TEXT_HIT_ONLY))
        return EditboxControl::hit_test(x, y);
    Rect text = text_rect_get();
    text.right = std::min(text.right, text.left + natural_text_width() - 1);
    const Rect& bounds = bounds_get();
    text.left = std::max(text.left, bounds.left);
    text.top = std::max(text.top, bounds.top);
    text.right = std::min(text.right, bounds.right);
    text.bottom = std::min(text.bottom, bounds.bottom);
    return x >= text.left && x <= text.right && y >= text.top && y <= text.bottom;
}

bool StaticEditbox::mouse_left_click(int32_t x, int32_t y, uint32_t modifiers)
{
    if (Window* window = window_get())
        window->static_text_clicked(this, x, y, modifiers + 8);
    return true;
}

bool StaticEditbox::key_down(int32_t key, uint32_t modifiers)
{
    const bool navigation = key == KEY_HOME || key == KEY_END || key == KEY_UP || key == KEY_DOWN
        || key == KEY_LEFT || key == KEY_RIGHT;
    if (!read_only_is() || (!(edit_flags & VIEWER) && navigation))
        return EditboxControl::key_down(key, modifiers);
    const uint32_t mods = modifiers & MODS;
    if (mods & MOD_ALT_BIT)
        return false;
    if (key == KEY_SPACE && mods == 0) {
        if (Window* window = window_get())
            window->static_text_clicked(this, -1, -1, modifiers);
        return true;
    }
    if ((key == 'C' || key == 'c' || key == 3 || key == KEY_INSERT) && mods == MOD_CTRL_BIT) {
        clipboard_copy(0);
        return true;
    }
    if (key == KEY_PAGE_UP || key == KEY_PAGE_DOWN) {
        const bool up = key == KEY_PAGE_UP;
        const int32_t before = text_box.first_line_get();
        if (mods)
            scroll_to_line(up ? 0 : std::max(0, text_box.lines_count() - 1), true);
        else
            scroll_lines(
                up ? -std::max(1, text_box.page_lines_get()) : std::max(1, text_box.page_lines_get()));
        if (text_box.first_line_get() == before)
            beep();
        return true;
    }
    if (key == KEY_UP || key == KEY_DOWN) {
        const int32_t step = mods ? std::max(1, text_box.page_lines_get()) : 1;
        scroll_lines(key == KEY_UP ? -step : step);
        return true;
    }
    return false;
}
