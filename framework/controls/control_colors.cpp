// The control root's colours, fonts, padding and background.

#include "framework/controls/control.h"
#include "framework/controls/window.h"
#include "framework/core/code_page.h"
#include "framework/drawing/canvas.h"
#include "framework/drawing/drawing_region.h"
#include "framework/drawing/interface_colors.h"
#include "framework/drawing/interface_settings.h"
#include "framework/skins/skin_colors.h"

#include <algorithm>
#include <cmath>

using namespace control_state;

namespace {

// Framework settings the control root reads, by their numbers.
constexpr int32_t SETTING_FIXED_FONT_FACE = 5;
constexpr int32_t SETTING_FIXED_FONT_BOLD = 6;
constexpr int32_t SETTING_FIXED_FONT_ITALICS = 7;
constexpr int32_t SETTING_SCROLLBAR_SIZE = 27;
constexpr int32_t SETTING_SEPARATE_FOCUS = 58;
constexpr int32_t SETTING_FOCUS_BRIGHTNESS = 121;

} // namespace

// ---- Colours ----

void Control::color_pair_set(ControlColorPair pair, int32_t background, int32_t text)
{
    // Each pair takes two neighbouring slots, background first: pair 4 fills slots 8 and 9, which
    // the highlight getters read by index. Reordering the pairs would break those getters.
    m_colors[pair * 2] = background;
    m_colors[pair * 2 + 1] = text;
}

bool Control::hot_look_is() const
{
    // Mode 0 turns the hot look off and mode 2 turns it on; any other mode leaves the choice to
    // the user's setting.
    switch (m_hot_mode) {
    case 0:
        return false;
    case 2:
        return true;
    default:
        return setting_get_bool(SETTING_SEPARATE_HOT);
    }
}

bool Control::focus_look_is() const
{
    return setting_get_bool(SETTING_SEPARATE_FOCUS) && focus_chain_is() && !state_has(NO_FOCUS_LOOK);
}

// The order of the tests is the precedence: a highlighted control looks highlighted even when
// disabled, and a disabled one shows neither focus nor hot colours.
ControlColorPair Control::state_pair_get() const
{
    if (state_has(HIGHLIGHTED))
        return COLOR_PAIR_HIGHLIGHT;
    if (state_has(DISABLED))
        return COLOR_PAIR_DISABLED;
    if (focus_look_is())
        return COLOR_PAIR_FOCUS;
    if (m_hot)
        return COLOR_PAIR_HOT;
    return COLOR_PAIR_NORMAL;
}

double Control::color_factor_get() const
{
    // Brightness marks the focus only when the settings give it no colours of its own; with
    // separate focus colours on, state_pair_get already shows it and scaling as well would mark it
    // twice.
    if (state_has(DISABLED) || !focus_chain_is() || state_has(HIGHLIGHTED) || state_has(FULL_COLOR_FACTOR)
        || setting_get_bool(SETTING_SEPARATE_FOCUS))
        return 1.0;
    // The clamp keeps an extreme setting from turning the text almost black or washing it out.
    return std::clamp(setting_get_double(SETTING_FOCUS_BRIGHTNESS), 0.2, 2.0);
}

Surface* Control::state_background_get() const
{
    return colour_surface_get(state_background_id_get());
}

Color Control::state_text_color_raw_get() const
{
    return interface_color_get(state_text_id_get());
}

Color Control::state_text_color_get() const
{
    Color color = state_text_color_raw_get();
    const double factor = color_factor_get();
    if (factor != 1.0)
        color.lightness_scale(factor);
    return color;
}

Color Control::background_color_get() const
{
    return interface_color_get(m_colors[0]);
}

Color Control::text_color_get() const
{
    return interface_color_get(m_colors[1]);
}

// ---- Fonts ----

void Control::font_standard_get(FontSpec& out) const
{
    const bool fixed = state_has(FIXED_PITCH);
    // Only the face and the bold and italic styles have fixed-pitch settings; size and character
    // set come from the control font in both cases.
    out.face = setting_text_get(fixed ? SETTING_FIXED_FONT_FACE : SETTING_CONTROL_FONT_FACE);
    uint32_t style = 0;
    if (setting_get_bool(fixed ? SETTING_FIXED_FONT_BOLD : SETTING_CONTROL_FONT_BOLD))
        style |= FONT_BOLD;
    if (setting_get_bool(fixed ? SETTING_FIXED_FONT_ITALICS : SETTING_CONTROL_FONT_ITALICS))
        style |= FONT_ITALIC;
    out.flags = style;
    out.size = font_size_clamp(setting_get_double(SETTING_CONTROL_FONT_SIZE));
    out.charset = setting_get_int(SETTING_CONTROL_FONT_CHARSET);
}

// Lays the control's own overrides over the standard font: an empty face, a scale of 1 and a
// character set of -1 each leave the standard value as it is.
void Control::font_spec_get(FontSpec& out) const
{
    font_standard_get(out);
    if (!m_font_face.is_empty())
        out.face = m_font_face;
    out.size = font_size_clamp(out.size * m_font_scale * font_step_factor(m_font_step));
    // The mask says which style bits the control decides itself. With a bold standard font, a mask
    // of bold and italic and only italic in the bits, the result is italic and not bold; bits
    // outside the mask follow the settings.
    out.flags = (out.flags & ~uint32_t(m_font_style_mask))
        | (uint32_t(m_font_style_bits) & uint32_t(m_font_style_mask));
    if (m_charset_override != -1)
        out.charset = m_charset_override;
}

void Control::font_spec_set(const FontSpec& spec)
{
    if (state_has(FONT_FIXED))
        return;
    // An unchanged font stops here, which spares the measuring and repainting in font_changed.
    if (spec.face == m_font.face && spec.size == m_font.size && spec.flags == m_font.flags
        && spec.charset == m_font.charset)
        return;
    m_font.face = spec.face;
    m_font.size = spec.size;
    m_font.flags = spec.flags;
    m_font.charset = spec.charset;
    font_changed(0);
}

void Control::font_update()
{
    if (state_has(FONT_FIXED))
        return;
    FontSpec spec;
    font_spec_get(spec);
    font_spec_set(spec);
}

// While the flag is set, font_update and font_spec_set do nothing, so releasing it has to catch
// up. The flag is cleared before those calls because font_changed also returns early for a fixed
// font that has been measured.
void Control::font_fixed_set(bool fixed)
{
    if (state_has(FONT_FIXED) == fixed)
        return;
    state_set(FONT_FIXED, fixed);
    if (!fixed && m_window) {
        m_window->control_update(this);
        font_changed(0);
    }
}

void Control::font_exact_set(const FontSpec& spec)
{
    FontSpec standard;
    font_standard_get(standard);
    m_font_face = spec.face;
    // Divides out what font_spec_get multiplies in again, so the requested size comes back. With a
    // standard size of 10 and a step factor of 1.2, a request for 18 stores 18 / 12 = 1.5, and 10
    // * 1.5 * 1.2 is 18. The scale still follows later changes of the standard size or the step.
    m_font_scale = standard.size > 0 ? spec.size / (standard.size * font_step_factor(m_font_step)) : 1.0;
    const uint32_t styles = FONT_BOLD | FONT_ITALIC | FONT_UNDERLINE;
    // All three styles go into the mask, so a style missing from the spec is forced off instead of
    // being inherited from the settings.
    m_font_style_mask = int32_t(uint32_t(m_font_style_mask) | styles);
    m_font_style_bits = int32_t((uint32_t(m_font_style_bits) & ~styles) | (spec.flags & styles));
    if (spec.charset >= 0)
        charset_override_set(spec.charset);
    font_update();
}

void Control::font_style_add(int32_t bits)
{
    m_font_style_bits |= bits;
    m_font_style_mask |= bits;
}

// Only stores the size. A return of true tells the caller that the font differs and that
// font_changed is due, as font_fit_width does it.
bool Control::font_size_set(double points)
{
    const double size = font_size_clamp(points);
    if (size == m_font.size)
        return false;
    m_font.size = size;
    return true;
}

// Only sets the overrides; they reach the font in use with the next font_update. A standard size
// of 10 becomes 14 at a step factor of 1.
void Control::heading_font_set()
{
    m_font_face = "Arial Black";
    font_style_add(FONT_HEAVY);
    m_font_scale = 1.4;
}

void Control::font_changed(int32_t flags)
{
    // A fixed font keeps its size in points, not its height in pixels.
    if (state_has(FONT_FIXED) && m_line_height > 0 && !(flags & FONT_CHANGED_RESOLUTION))
        return;
    if (!m_window)
        return;
    FontSpec spec;
    font_spec_get(spec);
    // Measured where the window measures, also before it has a handle.
    Canvas& canvas = m_window->measuring_canvas_get();
    // At least 1, because font_changed takes a line height of 0 to mean that nothing has been
    // measured yet.
    m_line_height = std::max(1, canvas.font_height_get(spec));
    padding_update();
    invalidate();
}

void Control::font_step_set(int32_t step, bool refresh)
{
    // A grouped control hands the step to its leader, which spreads it to the whole group, so the
    // members stay at one size whichever of them was asked.
    if (m_font_leader && is_valid(m_font_leader)) {
        m_font_leader->font_step_apply(step, refresh);
        return;
    }
    font_step_apply(step, refresh);
}

void Control::font_step_apply(int32_t step, bool refresh)
{
    // The range matches the six entries of the font size menu, from Tiny at -2 to Huge at 3.
    step = std::clamp(step, -2, 3);
    if (step == m_font_step)
        return;
    // Stored before the step is passed on: a leader listed among its own members then returns at
    // the comparison above instead of recursing without end.
    m_font_step = step;
    for (Control* member : m_font_members)
        if (is_valid(member))
            member->font_step_apply(step, refresh);
    // A control with FONT_STEP_OWN takes the step itself but does not hand it down to its
    // subcontrols.
    if (!state_has(FONT_STEP_OWN))
        for (Control* child : m_subcontrols)
            child->font_step_apply(step, refresh);
    if (refresh)
        font_update();
    font_step_changed();
}

void Control::group_make(Control* leader, const std::vector<Control*>& members)
{
    if (!leader)
        return;
    leader->m_font_members.clear();
    leader->state_set(FONT_STEP_ADJUSTABLE, true);
    for (Control* member : members) {
        // A null entry ends the list; members after it are not added to the group.
        if (!member)
            break;
        leader->m_font_members.push_back(member);
        member->state_set(FONT_STEP_ADJUSTABLE, true);
        member->m_font_leader = leader;
    }
}

// ---- Padding and layout ----

int32_t Control::padding_update()
{
    // A fixed padding means none at all, and without a window there is no value to ask for.
    if (state_has(PADDING_FIXED) || !m_window)
        m_padding = 0;
    else if (state_has(UNCLIPPED))
        m_padding = m_window->unclipped_padding_get();
    else
        m_padding = m_window->control_padding_get();
    return m_padding;
}

void Control::padding_fixed_set(bool fixed)
{
    state_set(PADDING_FIXED, fixed);
    padding_update();
}

void Control::layout()
{
    // The content rectangle is derived from the bounds and paddings, so it is stale until this
    // runs again after either changes.
    m_content_rect = Rect(m_bounds.left + padding_left_get(), m_bounds.top + padding_top_get(),
        m_bounds.right - padding_right_get(), m_bounds.bottom - padding_bottom_get());
}

int32_t Control::height_preferred_get(int32_t)
{
    const double em
        = m_window ? m_window->points_to_pixels(setting_get_double(SETTING_CONTROL_FONT_SIZE)) : 0;
    // The inner margin is rounded before it is doubled, so top and bottom are equal. With a line
    // height of 19, an em of 16 and a padding of 2, this is 19 + 2 * 1 + 2 * 2 = 25.
    return m_line_height + 2 * int32_t(std::lround(0.09 * em)) + 2 * m_padding;
}

int32_t Control::scrollbar_size_get()
{
    const double em
        = m_window ? m_window->points_to_pixels(setting_get_double(SETTING_CONTROL_FONT_SIZE)) : 0;
    // A setting of 0.5 with an em of 16 gives 1.3 * 16 = 20.8 and so 21 pixels. The floor of 5
    // also covers a control without a window, where em is 0.
    return std::max(5, int32_t(std::lround((setting_get_double(SETTING_SCROLLBAR_SIZE) * 2 + 0.3) * em)));
}

void Control::transparent_set(bool transparent)
{
    if (state_has(TRANSPARENT) == transparent)
        return;
    state_set(TRANSPARENT, transparent);
    // A control that is not shown only records the flag.
    if (state_has(SHOWN)) {
        layout();
        invalidate();
    }
}

Color Control::disabled_text_color_get() const
{
    return interface_color_get(m_colors[3]);
}
Color Control::focus_text_color_get() const
{
    return interface_color_get(m_colors[5]);
}
Color Control::highlight_background_color_get() const
{
    return interface_color_get(m_colors[8]);
}
Color Control::highlight_text_color_get() const
{
    return interface_color_get(m_colors[9]);
}
Surface* Control::highlight_background_get() const
{
    return colour_surface_get(m_colors[8]);
}

// ---- Character set and code page ----

bool Control::charset_override_set(int32_t charset)
{
    if (charset == m_charset_override)
        return false;
    m_charset_override = charset;
    // The cached code page was derived from the old character set; -1 makes code_page_get work it
    // out again.
    m_code_page = -1;
    return true;
}

int32_t Control::charset_effective_get() const
{
    // The override wins over the font's character set. Only the value 1 is resolved further,
    // through the system's ANSI code page; if no set in the table matches it, the result is 0.
    const int32_t charset = m_charset_override != -1 ? m_charset_override : m_font.charset;
    if (charset != 1)
        return charset;
    // The character set whose code page is the system's ANSI code page.
    static const int32_t s_sets[] = { 0, 238, 204, 161, 162, 177, 178, 186, 163, 222, 128, 129, 134, 136 };
    const int32_t ansi = ansi_code_page_get();
    for (int32_t set : s_sets)
        if (gdi_charset_code_page_get(set) == ansi)
            return set;
    return 0;
}

int32_t Control::code_page_get()
{
    if (m_code_page != -1)
        return m_code_page;
    const int32_t charset = m_charset_override != -1 ? m_charset_override : m_font.charset;
    m_code_page
        = charset == -1 ? control_font_code_page_get() : gdi_charset_code_page_get(charset_effective_get());
    return m_code_page;
}

void Control::font_copy(const Control* other)
{
    if (!other || state_has(FONT_FIXED))
        return;
    const FontSpec& f = other->m_font;
    if (f.face == m_font.face && f.size == m_font.size && f.flags == m_font.flags
        && f.charset == m_font.charset)
        return;
    m_font = f;
    font_changed(0);
}

void Control::font_fit_width(bool refresh)
{
    // Below two pixels of content width there is nothing useful to fit, and the font stays as it
    // is.
    if (!m_window || content_width_get() < 2)
        return;
    const double size = m_window->font_size_fit(*this, content_width_get());
    if (size > 0 && font_size_set(size) && refresh)
        font_changed(FONT_CHANGED_FIT);
}

// Adds the part of the control that surely covers what lies behind it. Transparent and unclipped
// controls add nothing and return false.
bool Control::opaque_region_add(Region& region)
{
    if (state_has(TRANSPARENT) || state_has(UNCLIPPED))
        return false;
    Rect r = m_bounds;
    if (state_has(ROUND)) {
        // With fully round ends the corners show what is behind, so the rectangle shrinks on all
        // sides. At a height of 20, c is 10 and the inset is 14.14 - 10, cut to 4, plus the
        // padding; a square inside a circle of that radius needs only about 3.
        const double c = (r.bottom - r.top + 1) / 2.0;
        const int32_t inset = m_padding + int32_t(std::sqrt(2 * c * c) - c);
        r = Rect(r.left + inset, r.top + inset, r.right - inset, r.bottom - inset);
    }
    const Rect e = extent_rect_get();
    // Cut to the extent rectangle; an empty remainder is not added.
    r = Rect(std::max(r.left, e.left), std::max(r.top, e.top), std::min(r.right, e.right),
        std::min(r.bottom, e.bottom));
    if (r.right < r.left || r.bottom < r.top)
        return false;
    return region.rect_add(r);
}
