// The balloon window: its text panes (title bold, text, third text italic and right-aligned), their
// fonts from "BalloonHelpFontSize", measuring, placement, the rounded shape with its tail, painting.

#include "framework/controls/balloon_help.h"
#include "framework/core/code_page.h"
#include "framework/drawing/display_monitors.h"
#include "framework/drawing/interface_colors.h"
#include "framework/drawing/interface_scaling.h"
#include "framework/drawing/interface_settings.h"
#include "framework/drawing/shapes.h"
#include "framework/window/window_arithmetic.h"
#include "framework/window/window_class.h"

#include <algorithm>
#include <cmath>

namespace {

constexpr int32_t SETTING_BALLOON_FONT_SIZE = 19;
constexpr int32_t COLOR_BALLOON_BACKGROUND = 15;
constexpr int32_t COLOR_BALLOON_TEXT = 16;
constexpr int32_t COLOR_BALLOON_BORDER = 68;
constexpr double PADDING_SHARE = 0.9;
// Lines wrap at about 80 average characters (an average character is 0.38 control-font sizes): wider
// balloons read as a band across the screen.
constexpr double WRAP_EM = 30;
// Caps the wrap width that measure() derives from WRAP_EM: on a screen 1000 pixels wide, lines
// wrap at 750 pixels at the latest.
constexpr double WRAP_SCREEN_SHARE = 0.75;

// A setting of zero or below counts as 0.9, and the result is then held between 0.1 and 3.0, so 5
// gives 3.0. The font factors and the tail height both scale with it.
double balloon_scale_get()
{
    const double scale = setting_get_double(SETTING_BALLOON_FONT_SIZE);
    return std::clamp(scale > 0 ? scale : 0.9, 0.1, 3.0);
}

// The face and character set come from the control font; the factor scales its size before the
// clamp, so a change of control font carries over to the balloon at the next fonts_apply().
FontSpec font_base(double factor, uint32_t style)
{
    FontSpec spec;
    spec.face = setting_text_get(SETTING_CONTROL_FONT_FACE);
    spec.size = font_size_clamp(setting_get_double(SETTING_CONTROL_FONT_SIZE) * factor);
    spec.flags = style;
    spec.charset = setting_get_int(SETTING_CONTROL_FONT_CHARSET);
    return spec;
}

// Narrow texts may carry a UTF-16 byte-order mark (the control's UTF-16 texts) or a UTF-8 one.
String wide_of(const String& text)
{
    String wide;
    if (!text.is_empty() && !string_bom_text_to_wide(text, wide, CP_ACP))
        wide = String(u"");
    return wide;
}

// The boxes are set to TEXT_BOX_WIDE in the constructor, so the text is converted before it is
// handed over. texts_equal() converts the same way, which is what makes its comparison meaningful.
void pane_text_set(TextBox& box, const String& text)
{
    const String wide = wide_of(text);
    box.text_set_wide(wide.data_wide(), wide.length_wide());
}

struct OwnFont {
    bool set = false;
    FontSpec spec;
    int32_t alignment = TEXT_BOX_LEFT;
    WindowBase* owner = nullptr;
};

// One font shared by every balloon window. It stays until the next balloon_help_font_set() and
// takes effect in windows shown with BALLOON_OWN_FONT.
OwnFont g_own_font;

// The system's rectangle excludes its right and bottom edges while Rect includes them: 0 to 1920
// becomes 0 to 1919.
Rect rect_from(const os::Rect& r)
{
    return Rect(r.left, r.top, r.right - 1, r.bottom - 1);
}

} // namespace

BalloonHelpWindow::BalloonHelpWindow()
{
    window_kind_set(WINDOW_KIND_BALLOON);
    class_name_set(BALLOON_HELP_CLASS);
    balloon_disabled_set(true);
    state_set(WINDOW_STATE_NO_ACTIVATE | WINDOW_STATE_NO_FOCUS, true);
    for (TextBox* box : { &m_title, &m_text, &m_third }) {
        box->encoding_set(TEXT_BOX_WIDE);
        box->word_wrap_set(true);
    }
    m_third.alignment_set(TEXT_BOX_RIGHT);
}

BalloonHelpWindow::~BalloonHelpWindow()
{
    // measure() and paint() leave the boxes pointing at this window as their canvas, so they are
    // detached before the window part of the object goes away.
    for (TextBox* box : { &m_title, &m_text, &m_third })
        box->canvas_set(nullptr);
}

void BalloonHelpWindow::texts_set(const String& title, const String& text, const String& third)
{
    pane_text_set(m_title, title);
    pane_text_set(m_text, text);
    pane_text_set(m_third, third);
}

bool BalloonHelpWindow::texts_equal(const String& title, const String& text, const String& third) const
{
    auto same = [](const TextBox& box, const String& s) {
        String const wide = wide_of(s);
        // The lengths are compared first because this form of std::equal reads as many units from
        // the box as the new text holds.
        return box.text_string().length_wide() == wide.length_wide()
            && std::equal(
                wide.data_wide(), wide.data_wide() + wide.length_wide(), box.text_string().data_wide());
    };
    return same(m_title, title) && same(m_text, text) && same(m_third, third);
}

void BalloonHelpWindow::texts_clear()
{
    for (TextBox* box : { &m_title, &m_text, &m_third })
        box->text_set_wide(u"", 0);
}

// The padding around the texts: the static border's thickness x 0.9, in pixels of 1 to 80.
int32_t BalloonHelpWindow::margin_get() const
{
    return std::clamp(
        em_pixels_get(setting_get_double(SETTING_STATIC_BORDER_THICKNESS) * PADDING_SHARE, this), 1, 80);
}

int32_t BalloonHelpWindow::tail_height_get() const
{
    // Just the full mode has a tail, of at least 4 pixels. measure() adds this height to the
    // window and paint() and region_custom_get() take it off again, so the three must use the same
    // value.
    return m_mode == BALLOON_MODE_FULL ? std::max(4, em_pixels_get(2 * balloon_scale_get(), this)) : 0;
}

void balloon_help_font_set(
    const String& face, double size, uint32_t style, int32_t alignment, int32_t charset, WindowBase* owner)
{
    g_own_font.set = true;
    g_own_font.spec.face = face;
    g_own_font.spec.size = font_size_clamp(size);
    // The alignment travels in its own parameter, so its bits are stripped from the style before
    // it becomes font flags.
    g_own_font.spec.flags = style & ~FONT_ALIGN_MASK;
    g_own_font.spec.charset = charset;
    g_own_font.alignment = alignment;
    g_own_font.owner = owner;
}

void BalloonHelpWindow::fonts_apply()
{
    const double scale = balloon_scale_get();
    // The own font replaces that of the middle text alone. Title and third text keep the control
    // font: at a scale of 0.9 the title gets 1.08 times its size and the third text 0.81 times.
    const bool own = (m_flags & BALLOON_OWN_FONT) && g_own_font.set;
    m_text.font_set(own ? g_own_font.spec : font_base(scale, 0));
    m_text.alignment_set(own ? g_own_font.alignment : TEXT_BOX_LEFT);
    m_title.font_set(font_base(scale * 1.2, FONT_BOLD));
    m_third.font_set(font_base(scale * 0.9, FONT_ITALIC));
}

Size BalloonHelpWindow::measure()
{
    // Fonts come first, since the widths and heights below depend on them. Each pane is laid out
    // at the wrap width; the widest pane gives the width and the heights add up. The tail is added
    // last, at the return.
    fonts_apply();
    const int32_t wrap = std::max(
        1, std::min(int32_t(os::screen_size_get().width * WRAP_SCREEN_SHARE), em_pixels_get(WRAP_EM, this)));
    int32_t width = 0, height = 0;
    for (TextBox* box : { &m_title, &m_text, &m_third }) {
        box->canvas_set(this);
        box->width_set(wrap);
        // Canvas and width are set even for a skipped pane, but it adds no size. paint() skips by
        // the same test; if the two differed, the drawn texts would no longer fit the measured
        // height.
        if ((box == &m_title && !m_title_shown) || box->text_length_get() == 0)
            continue;
        width = std::max(width, box->natural_width_get());
        height += box->text_height_get();
    }
    const int32_t margin = margin_get();
    const int32_t line = m_text.line_height_get();
    const double scale = balloon_scale_get();
    width += 2 * margin;
    height += 2 * margin;
    if (m_mode == BALLOON_MODE_FULL) {
        // A full balloon holds at least two text lines: with a line of 20 and a margin of 5 it is
        // no lower than 50 pixels before the tail.
        height = std::max(height, 2 * line + 2 * margin);
        width = std::max(width, em_pixels_get(4 * scale, this));
    } else if (m_mode == BALLOON_MODE_TIP) {
        // With a line of 20 pixels a tip becomes 14 pixels higher than its texts and margins, and
        // at least 40 wide.
        height += int32_t(std::lround(0.7 * line));
        width = std::max(width, 2 * line);
    }
    // A fixed height overrides the measured one but not the tail: 100 with a tail of 8 gives a
    // window of 108.
    if (m_fixed_height > 0)
        height = m_fixed_height;
    // The panes share the inner width: the third text aligns right within it.
    for (TextBox* box : { &m_title, &m_text, &m_third })
        box->width_set(std::max(1, width - 2 * margin));
    return Size { width, height + tail_height_get() };
}

bool BalloonHelpWindow::show_for(WindowBase* owner, const Rect& preferred, uint32_t flags)
{
    // The middle text is required: a title or third text alone shows no balloon.
    if (!owner || !is_valid(owner) || !owner->has_handle() || m_text.text_length_get() == 0)
        return false;
    // Flags and title state are stored before measure(), because fonts_apply() reads the flags and
    // the pane loop reads m_title_shown.
    m_flags = flags;
    m_title_shown
        = m_title.text_length_get() > 0 && ((flags & BALLOON_TITLE_ALWAYS) || m_mode != BALLOON_MODE_PLAIN);
    // An existing window is reused. A new one starts at 1 by 1 because its real size is known only
    // after measuring, which needs the handle.
    if (!has_handle()) {
        WindowCreateOptions options;
        options.class_name = BALLOON_HELP_CLASS;
        options.style = os::WS_POPUP;
        options.ex_style = os::WS_EX_TOOLWINDOW | os::WS_EX_NOACTIVATE;
        if (flags & BALLOON_ABOVE_ALL)
            options.ex_style |= os::WS_EX_TOPMOST;
        options.size = { 1, 1 };
        options.parent = owner->handle_get();
        if (!create(options) || !has_handle())
            return false;
    }
    if (!window_dc_get(handle_get()))
        return false;
    m_size = measure();
    window_dc_release(handle_get());
    const Rect area = (flags & BALLOON_MONITOR_OF_POINT)
        ? monitor_work_rect_for(preferred)
        : rect_from(monitor_work_area_of(os::window_rect_get(owner->handle_get())));
    // The call also fills m_below, which puts the tail at the top edge when true and at the bottom
    // otherwise. The region is rebuilt afterwards because its shape depends on m_placed and
    // m_below.
    m_placed = balloon_help_place(m_size, preferred, area, flags, &m_below);
    region_kind_set(m_mode == BALLOON_MODE_FULL ? 4 : 2);
    os::window_position_set(handle_get(), (flags & BALLOON_ABOVE_ALL) ? os::HWND_TOPMOST : os::HWND_TOP,
        m_placed.left, m_placed.top, m_placed.width(), m_placed.height(), os::SWP_NOACTIVATE);
    region_rebuild();
    os::window_show(handle_get(), os::SW_SHOWNOACTIVATE);
    // Showing a window sends messages whose handlers may destroy it, so it is checked again before
    // being repainted.
    if (!is_valid(this) || !has_handle())
        return false;
    invalidate();
    return true;
}

Color BalloonHelpWindow::background_color_get()
{
    return interface_color_get(COLOR_BALLOON_BACKGROUND);
}

bool BalloonHelpWindow::region_custom_get(os::Region& region)
{
    if (m_mode != BALLOON_MODE_FULL || !has_handle())
        return false;
    const int32_t w = m_placed.width(), h = m_placed.height(), tail = tail_height_get();
    const int32_t top = m_below ? tail : 0, bottom = m_below ? h : h - tail;
    const int32_t corner = std::max(4, margin_get() * 2);
    os::Region body = os::Region::round_rect(os::Rect { 0, top, w + 1, bottom + 1 }, corner, corner);
    // The tail: its tip over the target's centre, kept within the body's width.
    const int32_t half = std::max(2, tail / 4);
    // The target's centre in window coordinates: a target from 100 to 140 and a window at 50 put
    // the tip at 70.
    int32_t tip_x = (m_target.left + m_target.right) / 2 - m_placed.left;
    // The inner maximum keeps the upper bound from falling below the lower one in a narrow
    // balloon, which std::clamp does not allow. With a corner of 12, a half of 4 and a width of
    // 200 the tip stays within 10 to 190.
    tip_x = std::clamp(tip_x, corner / 2 + half, std::max(corner / 2 + half, w - corner / 2 - half));
    // The base of the triangle lies one pixel inside the body, so that the two regions join
    // without a gap.
    os::Point const points[3] = { { tip_x - half, m_below ? top + 1 : bottom - 1 },
        { tip_x, m_below ? 0 : h }, { tip_x + half, m_below ? top + 1 : bottom - 1 } };
    os::Region const arrow = os::Region::polygon(points, 3, os::WINDING);
    region.combine(body, arrow, os::RGN_OR);
    return true;
}

void BalloonHelpWindow::paint(Canvas& canvas, const Rect& area)
{
    (void)area;
    const int32_t tail = tail_height_get();
    const Size client = client_size_get();
    // The background covers the whole client area, tail included, while border and texts keep to
    // the body. Without a tail the two are the same.
    Rect body(0, 0, client.width - 1, client.height - 1);
    if (m_below)
        body.top += tail;
    else
        body.bottom -= tail;
    (void)rect_fill(canvas, Rect(0, 0, client.width - 1, client.height - 1), background_color_get());
    (void)border_fill(canvas, body, interface_color_get(COLOR_BALLOON_BORDER), 1);
    const int32_t margin = margin_get();
    const Color text_color = interface_color_get(COLOR_BALLOON_TEXT);
    int32_t y = body.top + margin;
    for (TextBox* box : { &m_title, &m_text, &m_third }) {
        if ((box == &m_title && !m_title_shown) || box->text_length_get() == 0)
            continue;
        box->colors[0] = text_color;
        box->canvas_set(&canvas);
        box->paint(canvas, body.left + margin, y);
        y += box->text_height_get();
        // The box goes back to the window as its canvas, so that it keeps no pointer to the
        // painting canvas after this call.
        box->canvas_set(this);
    }
}
