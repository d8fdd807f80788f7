// What others ask of the frame (the narrowest caption, the shadow, the edge gap, the controls' border
// thickness), the window region that rounds the frame's corners, and the caption pulse.

#include "framework/desktop/window_services.h"
#include "framework/drawing/canvas.h"
#include "framework/drawing/interface_measures.h"
#include "framework/drawing/interface_settings.h"
#include "framework/os/window/system_metrics.h"
#include "framework/os/window/window_placement.h"
#include "framework/persistence/settings_store.h"
#include "framework/window/window_base.h"
#include "framework/window/window_timers.h"

#include <algorithm>
#include <cmath>
#include <optional>

namespace {

constexpr double SHADOW_EDGE_GAP_INCH = 0.08;
constexpr double PLAIN_EDGE_GAP_INCH = 0.01;
// At 0.1 a step the phase needs eight steps to reach 0.8 and eight to fall back, so a full cycle
// takes 16 timer intervals of 50 ms, about 0.8 seconds.
constexpr double PULSE_STEP = 0.1;
constexpr double PULSE_TOP = 0.8;
constexpr uint32_t PULSE_INTERVAL_MS = 50;

// The window gap: the control font in screen pixels times the gap factor, at least one pixel.
int32_t window_gap_pixels()
{
    const double font_pixels = Canvas::points_to_screen_pixels(control_font_size_get());
    // The product carries a further factor of 1.2 and is rounded up: 12 font pixels at a gap
    // factor of 0.25 give 3.6, so 4 pixels.
    return std::max(
        1, int32_t(std::ceil(font_pixels * interface_setting_number_get(SETTING_GAP_FACTOR) * 1.2)));
}

// A wide title wins over the narrow one. Without a screen context the width is 0, and the caller
// then counts only the room beside the title.
int32_t title_width(const String& title, const String& title_wide)
{
    Canvas canvas;
    if (!canvas.screen_dc_get())
        return 0;
    canvas.caption_font_push();
    const int32_t width = title_wide.length_wide() > 0
        ? canvas.text_width_gdi_wide_get(title_wide.data_wide(), title_wide.length_wide())
        : canvas.text_width_gdi_get(title.data(), title.length());
    canvas.font_pop();
    canvas.release();
    return width;
}

} // namespace

// Adds room for the buttons to the measured title. With the system's frame that room is four
// caption heights and a tenth of an inch: captions of 23 pixels at 96 dpi give 92 + 9 = 101
// pixels.
int32_t WindowBase::caption_width_min_get()
{
    const int32_t title = title_width(m_title, m_title_wide);
    if (!has_own_frame()) {
        const int32_t caption = os::system_metric_get(os::SM_CYCAPTION);
        return title + 3 * caption + caption + int32_t(0.1 * os::system_metrics_get().dpi);
    }
    const CaptionLayout layout = caption_layout_get();
    int32_t width = layout.button_width;
    if (width <= 0)
        width = int32_t(caption_height_get() * (setting_get_double(57) * 3 + 0.25));
    // Leaves room for one button more than the layout counts: three buttons of 30 pixels with gaps
    // of 4 add 4 * 30 + 8 = 128 to the title.
    return title + (layout.button_count + 1) * width + 2 * window_gap_pixels();
}

bool WindowBase::system_shadow_has() const
{
    if (has_own_frame() || !has_handle())
        return false;
    if (uint32_t(os::window_long_get(m_handle, os::GWL_STYLE)) & os::WS_CHILD)
        return false;
    return os::system_metrics_get().drop_shadow;
}

int32_t WindowBase::edge_gap_get() const
{
    const double inches = system_shadow_has() ? SHADOW_EDGE_GAP_INCH : PLAIN_EDGE_GAP_INCH;
    return int32_t(std::lround(inches * os::system_metrics_get().dpi));
}

// ---- The window region ----

void WindowBase::region_rebuild()
{
    // A window nobody sees (a job's, on the headless window system) has no shape to cut.
    if (!has_handle() || os::window_system_is_unseen())
        return;
    const uint32_t style = uint32_t(os::window_long_get(m_handle, os::GWL_STYLE));
    // Kind 0 means undecided. The choice is made from the styles at the first call and then kept.
    // Kind 1 wants no region, so the switch leaves it empty and a region already set is taken off
    // below.
    if (m_region_kind == 0)
        m_region_kind = !(style & os::WS_BORDER) ? 2 : has_own_frame() ? 3 : 1;
    if (m_region_kind == 4 && is_in_size_move())
        return;
    os::Rect const rect = os::window_rect_get(m_handle);
    os::Rect const whole { 0, 0, rect.width(), rect.height() };
    std::optional<os::Region> wanted;
    switch (m_region_kind) {
    case 2:
        wanted = os::Region(whole);
        break;
    case 3:
        if (!has_own_frame())
            break;
        if (is_maximized()) {
            const int32_t x = os::system_metric_get(os::SM_CXFRAME),
                          y = os::system_metric_get(os::SM_CYFRAME);
            // Cuts the system's frame thickness off all four sides: with 8 pixel frames a window
            // of 1936 by 1056 keeps the part from 8, 8 to 1928, 1048.
            wanted = os::Region(os::Rect { x, y, whole.right - x, whole.bottom - y });
        } else {
            const int32_t corner = int32_t(1.5 * border_width_get());
            // A rounded rectangle region leaves out its right and bottom edge: one pixel more each way.
            os::Rect const box { 0, 0, whole.right + 1, whole.bottom + 1 };
            wanted = corner > 0 ? os::Region::round_rect(box, corner, corner) : os::Region(whole);
        }
        break;
    case 4: {
        os::Region custom;
        if (region_custom_get(custom))
            wanted = custom;
        break;
    }
    default:
        break;
    }
    os::Region current;
    const bool has_current = os::window_region_get(m_handle, current);
    if (!wanted) {
        if (has_current)
            os::window_region_set(m_handle, nullptr, true);
        return;
    }
    // An equal region is left in place, which spares the window a needless redraw.
    if (has_current && current == *wanted)
        return;
    os::window_region_set(m_handle, &*wanted, true);
}

// ---- The caption pulse ----

void WindowBase::caption_pulse_step()
{
    // Clearing the state bit is how a pulse ends: the next step kills the timer, resets the phase
    // and redraws the frame once more.
    if (!state_has(WINDOW_STATE_CAPTION_PULSE)) {
        timer_kill(TIMER_CAPTION_PULSE);
        m_pulse_phase = 0;
        m_pulse_falling = false;
        if (has_handle())
            os::window_frame_redraw(m_handle);
        return;
    }
    if (!m_pulse_falling) {
        m_pulse_phase += PULSE_STEP;
        // The small tolerance absorbs binary rounding. Eight additions of 0.1 come out just under
        // 0.8, and an exact test would take a ninth step. The blink flag flips once a cycle, at
        // the top.
        if (m_pulse_phase >= PULSE_TOP - 1e-9) {
            m_pulse_phase = PULSE_TOP;
            m_pulse_blink = !m_pulse_blink;
            m_pulse_falling = true;
        }
    } else {
        m_pulse_phase -= PULSE_STEP;
        if (m_pulse_phase <= 1e-9) {
            m_pulse_phase = 0;
            m_pulse_falling = false;
        }
    }
    if (has_handle())
        os::window_frame_redraw(m_handle);
}

void WindowBase::caption_pulse_start()
{
    state_set(WINDOW_STATE_CAPTION_PULSE, true);
    timer_set(PULSE_INTERVAL_MS, TIMER_CAPTION_PULSE);
}
